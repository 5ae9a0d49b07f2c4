// The account statements options: the statements screen with the statement
// type, the payor (shown for one client's statements), the fee, split,
// your-portion, payment, adjustment and licence switches; the overdue row
// only for several clients; Email only without payors.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Finances/Report.UI.Statements.h"

class QRadioButton;

// The control pointers are null until the constructor has called BuildPages, which fills them
// through the overrides AddTopGroups, AddDetails and AddShowRows. A control added here needs
// creating in one of those before any other method may use it.
class TKalmoraAccountStatementsReportModuleForm : public TKalmoraStatementsReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraAccountStatementsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QRadioButton *rbxServiceBased = nullptr;
    QRadioButton *rbxInvoiceBased = nullptr;
    QCheckBox *chkShowInvoicedServicesOnly = nullptr;
    QCheckBox *chkShowFullSplitInformation = nullptr;
    QCheckBox *chkShowYourPortionOnly = nullptr;
    QCheckBox *chkShowFeeDetails = nullptr;
    QCheckBox *chkNotShowPayments = nullptr;
    QCheckBox *chkNotShowAdjustments = nullptr;
    QCheckBox *chkSuppressProviderLicense = nullptr;
    QCheckBox *chkNotZeroStatements = nullptr;
    QLabel *lblPayor = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;
    void LoadOptions(const QDomDocument &AXml) override;

    // Serves both type buttons, so choosing invoice-based ends up here too.
    void rbxServiceBasedClick() { UpdateControls(); }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void AddTopGroups(QVBoxLayout *ARows) override;
    void AddDetails(QVBoxLayout *ARows) override;
    void AddShowRows(QGridLayout *AGrid, int &ARow) override;
    std::vector<std::pair<const char *, QWidget *>> OwnOptions() const override;
    void UpdateControls() override;

private:
    void ReadContexts();
    // Called only while the payor row is shown; a default of 0 or less asks for no particular
    // payor.
    void FillPayors(int ADefaultPayorID);
};

// Carries the context for the form, which splits the IDs into lists when it initialises but reads
// FPayorIDs again, as plain text, when the options are applied.
class TKalmoraAccountStatementsReportModule
    : public TKalmoraTableReportModule<"AccountStatements", TKalmoraAccountStatementsReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(QString PayorIDs MEMBER FPayorIDs)
    Q_PROPERTY(QString ClientIDs MEMBER FClientIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int DefaultPayorID MEMBER FDefaultPayorID)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
    QString FPayorIDs, FClientIDs;
    // The default of -1 still allows the payor row, while 0 hides it even for a single client.
    int FIncidentID = -1;
    int FDefaultPayorID = -1;
};
