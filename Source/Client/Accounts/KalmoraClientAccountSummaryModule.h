// One client's (or group's) account at a glance, for one incident or all of
// them: what the client and the insurers were billed, paid and owe, how old
// the debt is, the total charged, the appointment statistics and the charge
// history; the account views, service entry, invoices, payments and the
// printed summary are one action away.
#pragma once

#include "Accounts/KalmoraClientAccountView.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QTabWidget;
class QWidget;
class TDataSet;
class TKGrid;

class TKalmoraClientAccountSummaryModuleForm : public TKalmoraEmbeddedModuleForm, public TKalmoraClientJumpActions
{
    Q_OBJECT
public:
    explicit TKalmoraClientAccountSummaryModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientAccountSummaryModuleForm() override;

    // ---- controls -------------------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QComboBox *cbxIncidents = nullptr;
    QTabWidget *pgcSummary = nullptr;
    QWidget *tshSummary = nullptr;
    QLabel *lblAccountSummary = nullptr;
    QLabel *lblAgingSummary = nullptr;
    QLabel *lblAppointmentStatistics = nullptr;
    QLabel *lblChargeHistory = nullptr;
    TKGrid *grdAccountSummary = nullptr;
    TKGrid *grdAgingSummary = nullptr;
    TKGrid *grdTotalSummary = nullptr;
    TKGrid *grdAppointmentStatistics = nullptr;
    TKGrid *grdChargeHistory = nullptr;
    // The column the statistics and the charge history stand in: the right
    // one beside the money, the left one without it.
    QWidget *pnlMoney = nullptr;

    // ---- actions ----------------------------------------------------------------------
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actPayment = nullptr;
    TCustomAction *actPrint = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    // The jumps' actions come with TKalmoraClientJumpActions.

    QString FClientName;
    QString FContactType;

    void LoadAccountSummary(int AIncidentID);

    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void EventOccurred(int AEventID, int AEventResult) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreatePage();
    void CreateActions();
    void FillIncidents();
    void IncidentChosen();
    // The money grids from "INCIDENT_ACCOUNTSUMMARY"; false when no answer came.
    bool LoadMoney(int AIncidentID);
    bool LoadAppointments(int AIncidentID);
    void LoadCharges(int AIncidentID);
    void UpdateModule();
    // A refresh with the incident an action reports.
    void ShowIncident(int AIncidentID);
    bool Access(int ARight) const;
    int ClientID() const;
    int IncidentContext() const;
    int SelectedIncident() const;
    bool FUpdating = false;
};

class TKalmoraClientAccountSummaryModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
public:
    explicit TKalmoraClientAccountSummaryModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ClientAccountSummary; }
    static QString ModuleName() { return QStringLiteral("M_X_1"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static int LargeImageIndex() { return 27; }
    static int SmallImageIndex() { return -1; }
    static QString DisplayFormat() { return QStringLiteral("%s (Account Summary)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraClientAccountSummaryModuleForm>(); }

    int FClientID = 0;
    int FIncidentID = -1;
};
