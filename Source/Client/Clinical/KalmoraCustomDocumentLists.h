// The designer lists of customized documents: document names, sections,
// tables and fields, one code-table list each under the designer's module
// (10032). Each list opens the dialog that composes or lays out its current
// row; the field list sorts by ID, description or caption and searches by
// ID or description in boxes under its header.
#pragma once

#include "Practice/KalmoraCodeTableLists.h"
#include "Catalogue/KalmoraModules.h"

#include <initializer_list>
#include <utility>

class QLineEdit;

// What the four lists share: their own table, the delete question and the
// extra action of the screen.
class TKalmoraCustomDocumentListForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraCustomDocumentListForm(QObject *AOwner, QWidget *AParent, const TKalmoraCodeTable &ATable,
                                   const QString &AUnit);

    TCustomAction *actExtra = nullptr;
    // Asks "Are you sure you want to delete selected <unit>?" first.
    bool DeleteRecords(const QString &AIDs) override;

protected:
    // The current row's ID and a field of it ("" without rows).
    int CurrentID() const;
    QString CurrentField(const QString &AField) const;
    // Adds the screen's extra action (runs with pending changes sent).
    void AddExtraAction(const QString &AName, const QString &ACaption, std::function<bool()> AEnabled,
                        std::function<void()> ARun);
    // Widths of columns by field, wide enough for their headers and usual texts.
    void SetWidths(std::initializer_list<std::pair<const char *, int>> AWidths);
    // The style columns B, U and I under the group title "Label".
    void GroupLabelStyles();
    // Enabled for the composition actions: rows, the grid focused, access on the module.
    bool MayCompose() const;

private:
    QString FUnit;
};

class TKalmoraDocumentNameListModuleForm : public TKalmoraCustomDocumentListForm
{
    Q_OBJECT
public:
    explicit TKalmoraDocumentNameListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    void BeforeLoad() override;
};

class TKalmoraSectionListModuleForm : public TKalmoraCustomDocumentListForm
{
    Q_OBJECT
public:
    explicit TKalmoraSectionListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraTableListModuleForm : public TKalmoraCustomDocumentListForm
{
    Q_OBJECT
public:
    explicit TKalmoraTableListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    // Runs the layout dialog for the current row and keeps what it answers.
    void SetupFields();
};

class TKalmoraFieldListModuleForm : public TKalmoraCustomDocumentListForm
{
    Q_OBJECT
public:
    explicit TKalmoraFieldListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtID = nullptr;
    QLineEdit *edtDescription = nullptr;

    void LoadList() override;
    void grdListEditAccept(int ACol, int ARow, QString &AValue, bool &AAccept) override;
    // The searches of the two boxes; false (focus kept in the box) without a hit.
    bool SearchByID(const QString &AText);
    bool SearchByDescription(const QString &AText);
    // The caption cell's button on the current row.
    void EditCaption();
    // The list's sort order: 0 description, 1 ID, 2 caption.
    int OrderBy() const;

protected:
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void HeaderClicked(int ACol);
    bool Search(int ASearchBy, const QString &AFunc, const QString &AText);
    void SearchBoxDone(QLineEdit *ABox);
};

#define KALMORA_DESIGN_LIST_MODULE_BODY(Name, ModuleNameText, Index, CaptionText, Unit)                               \
public:                                                                                                                \
    explicit Name##Module(QObject *AOwner = nullptr) : TKalmoraListModule(AOwner) { FUnitName = QStringLiteral(Unit); } \
    static int ID() { return KalmoraScreens::DocumentNames; }                                                                                  \
    static int GroupID() { return 5; }                                                                                 \
    static int GroupIndex() { return Index; }                                                                          \
    static QString ModuleName() { return QStringLiteral(ModuleNameText); }                                             \
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }                                               \
    static QString Caption() { return QStringLiteral("Customized Document\\" CaptionText); }                           \
    static int LargeImageIndex() { return -1; }                                                                        \
    static int SmallImageIndex() { return -1; }                                                                        \
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<Name##ModuleForm>(); }

class TKalmoraDocumentNameListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_DESIGN_LIST_MODULE_BODY(TKalmoraDocumentNameList, "M_3_1", 1, "Document Names", "document(s)")
};
class TKalmoraSectionListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_DESIGN_LIST_MODULE_BODY(TKalmoraSectionList, "M_3_3", 2, "Sections", "section(s)")
};
class TKalmoraTableListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_DESIGN_LIST_MODULE_BODY(TKalmoraTableList, "M_3_4", 3, "Tables", "table(s)")
};

#undef KALMORA_DESIGN_LIST_MODULE_BODY

class TKalmoraFieldListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The field list's order: 0 description, 1 ID, 2 caption.
    Q_PROPERTY(int OrderBy MEMBER FOrderBy)

public:
    explicit TKalmoraFieldListModule(QObject *AOwner = nullptr) : TKalmoraListModule(AOwner)
    {
        FUnitName = QStringLiteral("field(s)");
    }
    static int ID() { return KalmoraScreens::DocumentNames; }
    static int GroupID() { return 5; }
    static int GroupIndex() { return 4; }
    static QString ModuleName() { return QStringLiteral("M_3_2"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Customized Document\\Fields"); }
    static int LargeImageIndex() { return -1; }
    static int SmallImageIndex() { return -1; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraFieldListModuleForm>(); }

    int FOrderBy = 0;
};
