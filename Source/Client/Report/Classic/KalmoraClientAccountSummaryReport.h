// The printed client account summary: the figures of the account summary
// screen (the client's and the insurers' money, aging, appointments and
// charges) under the client's profile, for one incident or all of them.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class TKalmoraClientAccountSummaryReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraClientAccountSummaryReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QString ReportName(int) override { return QStringLiteral("ClientAccountSummary"); }
    bool PrepareData(int AMode) override;
    QString GetFaxRecipientList() override;

private:
    int ClientID() const;
    int IncidentID() const;
    // The summaries' parameters; false when one of them answered nothing.
    bool AddAmounts();
    bool AddAppointments();
    bool AddCharges();
};

class TKalmoraClientAccountSummaryReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return KalmoraScreens::ClientAccountSummaryReport; }
    static QString ModuleName() { return QStringLiteral("ClientAccountSummary"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Client Account Summary Options"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraClientAccountSummaryReportForm>(); }

    int FClientID = 0;
};
