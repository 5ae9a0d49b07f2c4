// The dialogs of the document designer: the sections of a document name and
// the fields and tables of a section (composition: link rows are marked
// deleted, never removed; a move exchanges everything but ID and ORDINAL),
// and the layout of a user-defined table (row descriptions and field columns).
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QList>
#include <QString>
#include <memory>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class TCustomAction;
class TCustomActionList;
class TDataSet;
class TDataSource;
class TKDBGrid;
class TKGrid;
class TKCustomColumn;
class TKalmoraWarningHint;
class QComboBox;
class TStringList;

// One list of items the owner can take in.
struct TKalmoraDesignItemList
{
    const char *Caption;   // "Available Section(s):"
    const char *Lookup;    // "SERVICE_LOOKUP" function, called with the owner ID
    const char *Button;    // "<<-  Add"
    const char *Member;    // the link's column of the item: SECTION_ID, FIELD_ID, TABLE_ID
    const char *Suffix;    // appended to a new link's name: " (Table)"
};

// What tells the two composition dialogs apart.
struct TKalmoraDesignLinks
{
    const char *Function;  // "DOCUMENT_SECTIONS"
    const char *Param;     // "DocumentNameID"
    const char *Sequence;  // "SEQ_DOCUMENT_SECTION"
    const char *Owner;     // "DOCUMENTNAME_ID"
    const char *Name;      // "SECTION"
    const char *Number;    // the "#" column: SECTION_ID or FLD_ID
    QList<TKalmoraDesignItemList> Lists;
    // Delete, the four flag actions, up, down.
    QStringList Captions;
    bool SameLine;
};

class TKalmoraDesignLinkDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    TKalmoraDesignLinkDialogForm(QObject *AOwner, QWidget *AParent, const TKalmoraDesignLinks &ALinks);
    ~TKalmoraDesignLinkDialogForm() override;

    QLabel *lblTitle = nullptr;
    TKDBGrid *grdLinks = nullptr;
    QList<QListWidget *> lstAvailable;
    QList<QPushButton *> btnAdd;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TCustomActionList *actLinks = nullptr;
    TCustomAction *actDelete = nullptr;
    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actMoveDown = nullptr;

    // The link rows while the dialog runs (null otherwise).
    TDataSet *Links() const { return FRows.get(); }
    TStringList *Selections() const { return FSelections.get(); }
    // Takes the chosen item of list AIndex in as a new link.
    void AddItem(int AIndex);
    // Toggles the deletion mark of every flagged row.
    void DeleteFlagged();
    void Move(bool ADown);

protected:
    bool Run(int AOwnerID, const QString &ATitle);

private:
    void BuildActions(QVBoxLayout *ALeft);
    void BuildLists(QHBoxLayout *ARow);
    void FillLists();
    void Changed();
    bool CanMove(bool ADown) const;

    const TKalmoraDesignLinks &FLinks;
    int FOwnerID = 0;
    std::unique_ptr<TDataSet> FRows;
    std::unique_ptr<TStringList> FSelections;
    TDataSource *dsLinks = nullptr;
};

class TKalmoraDocumentSectionDialogForm : public TKalmoraDesignLinkDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDocumentSectionDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    bool Execute(int ADocumentNameID, const QString &AName);
};

class TKalmoraSectionFieldTableDialogForm : public TKalmoraDesignLinkDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSectionFieldTableDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    bool Execute(int ASectionID, const QString &AName);
};

class TKalmoraTableFieldDialgForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraTableFieldDialgForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraTableFieldDialgForm() override;
    bool Execute(int ATableID, const QString &ATableName, const QString &ADescriptionHeading, int &ALabelWidth,
                 int &ARows, int &AColumns);

    QLabel *lblTitle = nullptr;
    TKGrid *grdTable = nullptr;
    QComboBox *cmbField = nullptr;
    QPushButton *btnCreate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TCustomActionList *actRows = nullptr;
    TCustomAction *actNewRow = nullptr;
    TCustomAction *actDeleteRows = nullptr;
    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actMoveDown = nullptr;

    // The row IDs in grid order, the flagged ones and those deleted.
    const QList<int> &RowIDs() const { return FRowIDs; }
    QList<int> &Flagged() { return FFlagged; }
    // The field column of a field (null when none); its field ID.
    TKCustomColumn *FieldColumn(int AFieldID) const;
    int ColumnField(TKCustomColumn *AColumn) const;
    // Adds a column for the chosen field, or shows its hidden one again.
    void CreateColumn();
    // Hides a field column after asking.
    void HideColumn(TKCustomColumn *AColumn);
    void NewRow();
    void DeleteFlaggedRows();
    void MoveRow(bool ADown);
    // Whether a header press at (X, Y) falls in the column's close square.
    static bool InCloseSquare(const QRect &AHeader, int X, int Y);
    // A width shown at AScale as stored, at 96 dots per inch (integer
    // multiply-divide by 100 and the scale times 100, rounded).
    static int WidthAt96(int AShown, double AScale);

private:
    void BuildActions(QVBoxLayout *ARoot);
    void BuildSentence(QVBoxLayout *ARoot);
    void BuildGrid(QVBoxLayout *ARoot);
    void AddFieldColumn(int AFieldID, const QString &AType, const QString &ADropDown, const QString &ACaption,
                        int AWidth);
    void AddRowLine(const QString &ADescription, int AID);
    void Save(int ATableID, int &ALabelWidth, int &ARows, int &AColumns);
    void Changed();
    bool Editable() const;
    int Scaled(int AWidth) const;
    int Unscaled(int AWidth) const;

    QList<int> FRowIDs;
    QList<int> FFlagged;
    QList<int> FDeleted;
    QList<QPair<TKCustomColumn *, int>> FFieldColumns;
    std::unique_ptr<TKalmoraWarningHint> FHint;
    bool FFilling = false;
};
