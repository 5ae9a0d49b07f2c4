// Gives the diagnoses of an incident still coded in ICD-9 an ICD-10 code
// (with its 7th letter where the code has one) and stores the conversions,
// beside the old codes or in their place.
#pragma once

#include "Colors.h"
#include "Grid/OrbelColumns.h"
#include "Shell/KalmoraDialog.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBTextColumn;
class TStrings;

class TKalmoraICD9ToICD10DialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraICD9ToICD10DialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraICD9ToICD10DialogForm() override;

    // True when the dialog ended with OK and at least one conversion was sent.
    bool Execute(int IncidentID);

    TKDBGrid *grdDiagnosis = nullptr;
    TDataSource *dsDiagnosis = nullptr;
    TKDBTextColumn *colCode = nullptr;
    TKDBTextColumn *colDiagnosisDescription = nullptr;
    TKDBComboBoxColumn *colICD10 = nullptr;
    TKDBTextColumn *col7thLetter = nullptr;
    QLabel *lblNote = nullptr;
    QCheckBox *chkReplace = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();
    void chkReplaceClick();
    void colICD10BeforeEdit(int ARow, bool &Accept);
    void colICD10CellColoring(int ARow, TColor &CellColor, TColor &GridColor, TKCellState CellState);
    void colICD10ListSource(TStrings *AListSource);
    void grdDiagnosisAfterEdit(int ACol, int ARow, const QString &Value);
    void col7thLetterCellClick(int ARow);
    // The rows while the dialog runs.
    TDataSet *Rows() const { return FRows.get(); }

    // Replacements for tests: the modal run (answers the modal result) and
    // the 7th-letter dialog.
    std::function<int(TKalmoraICD9ToICD10DialogForm *)> OnShowModal;
    std::function<void(int ADiagnosisID, int &AID, QString &ALetter)> OnRecurrenceDialog;

private:
    void ChooseRecurrence(int ARow, int ADiagnosisID, int ARecurrenceID);
    std::unique_ptr<TDataSet> FRows;
    int FIncidentID = -1;
};
