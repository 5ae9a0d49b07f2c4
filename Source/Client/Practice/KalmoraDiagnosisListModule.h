// Diagnosis codes: the code-table list with a code and a description search,
// delisted codes drawn grey, and the dialog of the 7th letters that may
// follow the current code (marked deleted and unmarked in the dialog, sent
// on OK).
#pragma once

#include "KalmoraCodeTableLists.h"
#include "Shell/KalmoraDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>
#include <memory>

class TDataSource;
class TKDBGrid;
class TKDBImageColumn;
class TKDBTextColumn;
class TCustomAction;
class TCustomActionList;
class QPushButton;
class QVBoxLayout;

class TKalmoraDiagnosisRecurrenceListDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDiagnosisRecurrenceListDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDiagnosisRecurrenceListDialogForm() override;

    static constexpr int RightID = KalmoraScreens::DiagnosisList;

    TKDBGrid *grdList = nullptr;
    TDataSource *dsList = nullptr;
    TKDBImageColumn *colFlags = nullptr;
    TKDBTextColumn *colLetter = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    TCustomActionList *actList = nullptr;
    TCustomAction *actNew = nullptr;
    TCustomAction *actDelete = nullptr;
    TCustomAction *actSelectCurrent = nullptr;
    TCustomAction *actDeselectCurrent = nullptr;
    TCustomAction *actSelectAll = nullptr;
    TCustomAction *actDeselectAll = nullptr;
    QPushButton *btnOK = nullptr;

    // True when closed with OK and the changes were sent.
    bool Execute(int ADiagnosisID);

    const QString &CodeText() const { return FCode; }
    const QStringList &Flags() const { return FFlags; }
    void SetFlag(int ARow, bool AFlagged);
    bool IsFlagged(int ARow) const;
    // Toggles the deletion mark of every flagged row, then clears the flags.
    void DeleteFlagged();
    TDataSet *Letters() const { return FLetters.get(); }

protected:
    // Sends the letters' changes (tests keep them instead).
    virtual void SendChanges(TDataSet *ADataSet);
    bool Allowed(int APermission) const;
    QString RowID(int ARow) const;

private:
    void BuildActions();
    void BuildGrid(QVBoxLayout *ARoot);
    void WireGrid();

    QString FCode;
    QStringList FFlags;
    std::unique_ptr<TDataSet> FLetters;
};

class TKalmoraDiagnosisListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDiagnosisListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtDescription = nullptr;
    TCustomAction *actRecurrence = nullptr;

    bool SearchByDescription(const QString &AText);
    void ResetSearch() override;
    // The 7th letters of the current code; the list reloads after OK.
    void EditRecurrenceCodes();
    bool RecurrenceEnabled() const;

protected:
    QVariant CallSearch(const QString &AFunc, const QString &AText) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // The dialog (tests answer it themselves).
    virtual bool RunRecurrenceDialog(int ADiagnosisID);
};

class TKalmoraDiagnosisListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraDiagnosisListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::DiagnosticCodes; }
    static QString ModuleName() { return QStringLiteral("M_1_2"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Clinical\\Diagnostic Codes"); }
    static int LargeImageIndex() { return 16; }
    static int SmallImageIndex() { return 32; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDiagnosisListModuleForm>(); }
};
