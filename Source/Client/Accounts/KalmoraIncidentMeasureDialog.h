// Which quality and functional measures an incident reports: a flagged
// list whose rows are archived rather than removed, sent back as one delta
// on OK.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QSet>
#include <memory>

class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TCustomAction;
class TCustomActionList;
class TDataSet;
class TDataSource;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBImageColumn;
class TKalmoraIncidentListGrid;
class TStringList;

class TKalmoraIncidentMeasureDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraIncidentMeasureDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraIncidentMeasureDialogForm() override;

    TCustomActionList *actMeasures = nullptr;
    TCustomAction *actNewMeasure = nullptr;
    TCustomAction *actSelectCurrent = nullptr;
    TCustomAction *actDeselectCurrent = nullptr;
    TCustomAction *actSelectAll = nullptr;
    TCustomAction *actDeselectAll = nullptr;
    TCustomAction *actImportMeasures = nullptr;
    TCustomAction *actDeleteMeasures = nullptr;
    TDataSource *dsMeasures = nullptr;
    TKDBGrid *grdMeasures = nullptr;
    TKDBImageColumn *colMeasureFlag = nullptr;
    TKDBComboBoxColumn *colMeasure = nullptr;
    TKalmoraIncidentListGrid *Measures = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // True after OK; the changes are then sent.
    bool Execute(int IncidentID);

    TDataSet *Rows() const { return FRows.get(); }
    TStringList *Selections() const { return FSelections.get(); }
    void ImportDefaultMeasures();
    void DeleteSelected();

private:
    // The form's parts, built by the constructor in this order.
    void CreateToolBar(QGroupBox *AGroup, QVBoxLayout *ALayout);
    void CreateMeasureGrid(QGroupBox *AGroup, QVBoxLayout *ALayout);
    void ConnectActions();

    int FIncidentID = -1;
    std::unique_ptr<TStringList> FSelections;
    std::unique_ptr<TDataSet> FRows;
    // Measures no longer used: shown on their rows, never offered.
    QSet<QString> FRetired;
};
