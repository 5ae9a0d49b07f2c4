/*
 * Offers the choices for a printed client profile and turns them into report parameters and seven
 * datasets. The module supplies a comma-separated list of clients and an optional incident; each
 * call of PrepareData handles the one client at the current batch index. The check boxes made in
 * the constructor are read again at every call, so each batch follows their state at that moment.
 */
#include "Classic/KalmoraClientProfileReport.h"

#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace KalmoraClientProfileReportLocal {

const TKalmoraModuleRegistrar<TKalmoraClientProfileReportModule> Registrar;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

} // namespace KalmoraClientProfileReportLocal

TKalmoraClientProfileReportForm::TKalmoraClientProfileReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraClientProfileReportLocal;
    setObjectName(QStringLiteral("KalmoraClientProfileReportForm"));
    setWindowTitle(QStringLiteral("Client Profile Options"));
    SetModuleID(TKalmoraClientProfileReportModule::ID());
    // The boxes are kept in members because PrepareData reads them later.
    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *boxes = new QVBoxLayout(details);
    chkIncludeClientApprovalLine =
        AddCheck(boxes, QStringLiteral(" Include client approval line "), "chkIncludeClientApprovalLine", false);
    chkIncludeIntakeInfo = AddCheck(boxes, QStringLiteral(" Include Intake info"), "chkIncludeIntakeInfo", false);
    chkIncludeComments = AddCheck(boxes, QStringLiteral(" Include client comments"), "chkIncludeComments", true);
    chkIncludeGoals = AddCheck(boxes, QStringLiteral(" Include goals"), "chkIncludeGoals", false);
    chkIncludeDischarge = AddCheck(boxes, QStringLiteral(" Include Discharge info"), "chkIncludeDischarge", false);
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();
}

// Empty parts are dropped before trimming, so "12, 15,,18" gives 12, 15 and 18. A part holding
// only a space survives as an empty entry and keeps its place in the batch order.
QStringList TKalmoraClientProfileReportForm::Clients() const
{
    const auto *m = qobject_cast<const TKalmoraClientProfileReportModule *>(Module());
    QStringList ids;
    for (const QString &id : m ? m->FClientID.split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList())
        ids << id.trimmed();
    return ids;
}

// Zero, negative numbers and a missing module all become -1, so the queries see a single value for
// "no incident".
int TKalmoraClientProfileReportForm::IncidentID() const
{
    const auto *m = qobject_cast<const TKalmoraClientProfileReportModule *>(Module());
    return m && m->FIncidentID > 0 ? m->FIncidentID : -1;
}

// The incident decides first. Without one, recipients are looked up only when exactly one client
// is listed; for none or several the list is empty.
QString TKalmoraClientProfileReportForm::GetFaxRecipientList()
{
    if (IncidentID() > 0)
        return GetFaxRecipients(IncidentID(), 1);
    const QStringList clients = Clients();
    return clients.size() == 1 ? GetFaxRecipients(clients.first().toInt(), 2) : QString();
}

bool TKalmoraClientProfileReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClientProfileReportLocal;
    const int incidentID = IncidentID();
    // A hidden intake box counts as unticked, whatever its state. In Qt isHidden is true only for
    // a widget hidden itself, while isVisible would also be false whenever the dialog is not on
    // screen.
    const bool intake = !chkIncludeIntakeInfo->isHidden() && chkIncludeIntakeInfo->isChecked();
    AddParam(QStringLiteral("IncidentID"), rptInteger, incidentID);
    AddParam(QStringLiteral("IncludeClientApprovalLine"), rptBoolean, chkIncludeClientApprovalLine->isChecked());
    AddParam(QStringLiteral("IncludeIntakeInfo"), rptBoolean, intake);
    AddParam(QStringLiteral("IncludeComments"), rptBoolean, chkIncludeComments->isChecked());
    AddParam(QStringLiteral("IncludeGoals"), rptBoolean, chkIncludeGoals->isChecked());
    AddParam(QStringLiteral("IncludeDischarge"), rptBoolean, chkIncludeDischarge->isChecked());
    bool number = false;
    // An index past the end yields an empty string, which fails to convert just as a non-numeric
    // entry does; both become -1 rather than 0. With "12,15", index 1 gives client 15 and index 2
    // gives -1.
    int client = Clients().value(CurrentBatchIndex()).toInt(&number);
    if (!number)
        client = -1;
    const QString incident = QStringLiteral("IncidentID"), clientID = QStringLiteral("ClientID"),
                  velmara = QStringLiteral("IsVelmara");
    // Each row holds the query's function, the dataset name given to the report, and parameter
    // names with their values, which must match in order and number. Unticked goals or comments do
    // not remove a row: the query is created for client -1, so the Goals and Notes datasets are
    // added either way.
    const struct
    {
        const char *Func, *DataSet;
        QStringList Names;
        QVariantList Values;
    } queries[] = {
        {"ClientProfile", "ClientProfile",
         {clientID, incident, QStringLiteral("IncludeIntakeInfo"), QStringLiteral("IncludeDischarge"), velmara},
         {client, incidentID, BoolToYN(intake), BoolToYN(chkIncludeDischarge->isChecked()), IsVelmara()}},
        {"ClientProfileDiagnosis", "Diagnosis", {clientID, incident}, {client, incidentID}},
        {"ClientProfileGoal", "Goals", {clientID, incident}, {chkIncludeGoals->isChecked() ? client : -1, incidentID}},
        {"ClientProfilePayorList", "PayorList", {clientID, incident}, {client, incidentID}},
        {"ClientProfileTask", "Tasks", {clientID, incident}, {client, incidentID}},
        {"ClientProfileTrPlan", "Plan", {clientID, incident}, {client, incidentID}},
        {"ClientProfileNotes", "Notes", {clientID}, {chkIncludeComments->isChecked() ? client : -1}},
    };
    for (const auto &q : queries)
        AddDataSet(QLatin1String(q.DataSet), CreateQuery(ServiceReport, QLatin1String(q.Func), q.Names, q.Values));
    // The base class takes over last, once all parameters and datasets have been added.
    return TKalmoraReportDialog::PrepareData(AMode);
}
