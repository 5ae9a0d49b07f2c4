// The "Incident Statistics" dialog: an incident's diagnoses edited on their
// own (the service entry dialogs open it). Deleting here only marks rows,
// and a second delete restores them; "OK" sends the rows.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <functional>
#include <memory>

class QPushButton;
class TCustomAction;
class TCustomActionList;
class TDataSet;
class TDataSource;
class TKDBGrid;
class TKalmoraDiagnosisGrid;
class TStringList;

class TKalmoraNewIncidentStatisticsDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewIncidentStatisticsDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewIncidentStatisticsDialogForm() override;

    // True when "OK" was pressed and the rows were sent.
    bool Execute(int AIncidentID);

    int FIncidentID = -1;
    std::unique_ptr<TStringList> FSelections;
    TKDBGrid *grdDiagnoses = nullptr;
    TDataSource *dsDiagnoses = nullptr;
    TKalmoraDiagnosisGrid *Diagnoses = nullptr;
    TCustomActionList *actDiagnoses = nullptr;
    TCustomAction *actNewDiagnosis = nullptr;
    TCustomAction *actSelectDiagnosis = nullptr;
    TCustomAction *actDeselectDiagnosis = nullptr;
    TCustomAction *actSelectAllDiagnosis = nullptr;
    TCustomAction *actDeselectAllDiagnosis = nullptr;
    TCustomAction *actMoveDownDiagnosis = nullptr;
    TCustomAction *actMoveUpDiagnosis = nullptr;
    TCustomAction *actDeleteIncidentDiagnosis = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // The rows while the dialog runs.
    TDataSet *Rows() const { return FRows.get(); }
    // Marks the flagged rows deleted, or restores those marked already.
    void DeleteSelected();
    // Replaces the modal run (tests): answers the modal result.
    std::function<int(TKalmoraNewIncidentStatisticsDialogForm *)> OnShowModal;

private:
    std::unique_ptr<TDataSet> FRows;
};
