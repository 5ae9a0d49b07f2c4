// The client profile: for each client of a comma list, the client with its
// diagnoses, goals, payors, tasks, treatment plan and comments, one batch
// per client, optionally limited to one incident.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;

class TKalmoraClientProfileReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraClientProfileReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkIncludeClientApprovalLine = nullptr;
    QCheckBox *chkIncludeIntakeInfo = nullptr;
    QCheckBox *chkIncludeComments = nullptr;
    QCheckBox *chkIncludeGoals = nullptr;
    QCheckBox *chkIncludeDischarge = nullptr;

    QString ReportName(int) override { return QStringLiteral("ClientProfile"); }
    int BatchCount() override { return int(Clients().size()); }
    bool PrepareData(int AMode) override;
    QString GetFaxRecipientList() override;

    // The client IDs of the context, one per batch, and its incident (-1 for none).
    QStringList Clients() const;
    int IncidentID() const;
};

class TKalmoraClientProfileReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    // A comma list; the client record passes a single number, which reads as one.
    Q_PROPERTY(QString ClientID MEMBER FClientID)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return KalmoraScreens::ClientProfileReport; }
    static QString ModuleName() { return QStringLiteral("ClientProfile"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraClientProfileReportForm>(); }

    QString FClientID;
};
