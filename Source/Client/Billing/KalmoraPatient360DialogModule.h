// "Submit MIPS to Patient 360...": the clinic's quality-measure encounters
// sent to the outside registry, one JSON request per encounter, each posted
// by the server with the clinic's registry account.
#pragma once

#include "KalmoraPatient360.h"
#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QString>

class QLabel;
class QPushButton;
class TDataSet;
class TKCalendarEdit;
class TKComboBox;

class TKalmoraPatient360DialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPatient360DialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void btnSubmitClick();
    // The log file the submission appends to.
    static QString LogFileName();
    // The last hint shown at a control (empty once an input changed).
    QString LastHint() const { return FLastHint; }

    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKComboBox *cbxBillingLocations = nullptr;
    QLabel *lblWaiting = nullptr;
    QLabel *lblProgress = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void ViewInitialize();
    bool CheckEntries();
    void Hint(QWidget *AControl, const QString &AText);
    void HideHint();
    // Sends every row; true when at least one was accepted.
    bool SubmitRows(TDataSet *ARows);
    // Sends the current row; true when the registry accepted it.
    bool SubmitRow(TDataSet *ARow);
    void SetStatus(TDataSet *ARow, const QString &AStatus, int ARegistryID);
    void WriteLog(TDataSet *ARow);

    QString FLastHint;
    bool FShowingHint = false;
};

class TKalmoraPatient360Module : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_C_C"); }
    static int ID() { return KalmoraActionRights::SubmitMIPSToPatient360; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Submit MIPS to Patient 360..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPatient360DialogModuleForm>(); }
};
