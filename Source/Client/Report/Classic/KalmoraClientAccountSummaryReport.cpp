/*
 * Gathers the parameters and the dataset for a client's printed account summary. PrepareData
 * drives the work: it adds the fixed captions and the profile dataset, then calls the three Add
 * methods, which each open one query and turn its fields into parameters. The name tables in the
 * local namespace link a report parameter to its caption or query field, so the loops need no
 * knowledge of single figures. The client and incident numbers are read from the module whenever
 * they are needed; the form keeps no copy.
 */
#include "Classic/KalmoraClientAccountSummaryReport.h"

#include "DB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QVBoxLayout>

#include <memory>

namespace KalmoraClientAccountSummaryReportLocal {

// A namespace-scope object, so its constructor runs during static initialisation and no other code
// here has to call it.
const TKalmoraModuleRegistrar<TKalmoraClientAccountSummaryReportModule> Registrar;

// The three summary queries go to this service; the profile dataset uses the Report service
// instead.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// The captions the template prints beside the figures.
const char *const Labels[][2] = {
    {"Label_TotalBilled", "Total Billed"},
    {"Label_TotalPaid", "Total Paid"},
    {"Label_TotalAdjustments", "Total Adjustments"},
    {"Label_TotalOverPayments", "Total Overpayments"},
    {"Label_Balance", "Balance"},
    {"Label_ARCurrent", "Current"},
    {"Label_AR30days", "30 days"},
    {"Label_AR60days", "60 days"},
    {"Label_AR90days", "90 days"},
    {"Label_AR120days", "120+ days"},
    {"Label_Unbilled", "Unbilled"},
    {"Label_TotalChargeToDate", "Total charges to-date"},
    {"Label_FirstVisitDate", "First visit date"},
    {"Label_LastVisitDate", "Last visit date"},
    {"Label_NextVisitDate", "Next visit date"},
    {"Label_FutureAppointments", "# of Future appointments booked"},
    {"Label_AttendedCompletedAppointments", "# of Attended/Completed to-date"},
    {"Label_ClientCancelledAppointments", "# of Client Cancels to-date"},
    {"Label_TherapistCancelledAppointments", "# of Therapist Cancels to-date"},
    {"Label_NoShowAppointments", "# of No Shows to-date"},
    {"Label_VisitsCharged", "Visits charged to-date"},
    {"Label_UnitsCharged", "Units charged to-date"},
    {"Label_HoursCharged", "Hours charged to-date"},
    {"Label_ItemsCharged", "Items charged to-date"},
};

// Parameter name (after "Client_" or "Payor_") and the summary's field.
const char *const Amounts[][2] = {
    {"TotalBilled", "TOTAL_BILLED"},       {"TotalPaid", "TOTAL_PAID"},     {"TotalAdjustments", "TOTAL_ADJUSTMENTS"},
    {"TotalOverPayments", "TOTAL_OVERPAYMENTS"}, {"Balance", "BALANCE"}, {"ARCurrent", "AR_CURRENT"},
    {"AR30days", "AR_30DAYS"},             {"AR60days", "AR_60DAYS"},       {"AR90days", "AR_90DAYS"},
    {"AR120days", "AR_120DAYS"},           {"Unbilled", "TOTAL_UNBILLED"},  {"TotalChargeToDate", "TOTAL_CHARGED"},
};

// These names already carry their full "Value_" prefix, while the amounts get "Client_" or
// "Payor_" put in front. Dates and counts alike are passed on as text.
const char *const Appointments[][2] = {
    {"Value_FirstVisitDate", "FIRST_VISIT_DATE"},
    {"Value_LastVisitDate", "LAST_VISIT_DATE"},
    {"Value_NextVisitDate", "NEXT_VISIT_DATE"},
    {"Value_FutureAppointments", "FUTURE_APPOINTMENTS"},
    {"Value_AttendedCompletedAppointments", "ATTEND_APPOINTMENTS"},
    {"Value_ClientCancelledAppointments", "CLIENT_CANCEL_APPOINTMENTS"},
    {"Value_TherapistCancelledAppointments", "THERAPIST_CANCEL_APPOINTMENTS"},
    {"Value_NoShowAppointments", "NOSHOW_APPOINTMENTS"},
};

} // namespace KalmoraClientAccountSummaryReportLocal

// There is nothing to choose on the general page, so it gets only a stretch; what is printed
// depends on the module's numbers.
TKalmoraClientAccountSummaryReportForm::TKalmoraClientAccountSummaryReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraClientAccountSummaryReportForm"));
    setWindowTitle(QStringLiteral("Client Account Summary Options"));
    SetModuleID(TKalmoraClientAccountSummaryReportModule::ID());
    GeneralLayout->addStretch();
}

// The cast gives null for a missing module or one of another class, and the client is then 0,
// which GetFaxRecipientList treats as no client.
int TKalmoraClientAccountSummaryReportForm::ClientID() const
{
    const auto *m = qobject_cast<const TKalmoraClientAccountSummaryReportModule *>(Module());
    return m ? m->FClientID : 0;
}

// The module's number is passed on as it stands, zero included; -1 is the answer when there is no
// matching module.
int TKalmoraClientAccountSummaryReportForm::IncidentID() const
{
    const auto *m = qobject_cast<const TKalmoraClientAccountSummaryReportModule *>(Module());
    return m ? m->FIncidentID : -1;
}

// An incident takes precedence over the client. The second argument goes with the kind of number
// passed: 1 with an incident, 2 with a client. With incident 0 and client 57 the call is
// GetFaxRecipients(57, 2); with neither above zero the list is empty.
QString TKalmoraClientAccountSummaryReportForm::GetFaxRecipientList()
{
    if (IncidentID() > 0)
        return GetFaxRecipients(IncidentID(), 1);
    return ClientID() > 0 ? GetFaxRecipients(ClientID(), 2) : QString();
}

bool TKalmoraClientAccountSummaryReportForm::PrepareData(int AMode)
{
    namespace L = KalmoraClientAccountSummaryReportLocal;
    for (const auto &label : L::Labels)
        AddParam(QLatin1String(label[0]), rptString, QLatin1String(label[1]));
    // Intake and discharge details are fixed at "N" here, whereas the client profile report asks
    // the same query with the user's choices.
    AddDataSet(QStringLiteral("ClientProfile"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ClientProfile"),
                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("IncludeIntakeInfo"),
                            QStringLiteral("IncludeDischarge"), QStringLiteral("IsVelmara")},
                           {ClientID(), IncidentID(), QStringLiteral("N"), QStringLiteral("N"), IsVelmara()}));
    // The chain stops at the first summary that fails, so later queries are not opened and the
    // base class is not reached. What was added before that point is not taken back here.
    if (!AddAmounts() || !AddAppointments() || !AddCharges())
        return false;
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Works in two passes: zeros for both sides first, then the figures of the rows that came back.
bool TKalmoraClientAccountSummaryReportForm::AddAmounts()
{
    namespace L = KalmoraClientAccountSummaryReportLocal;
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_ACCOUNTSUMMARY"),
                                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                           {ClientID(), IncidentID()}));
    if (!ds)
        return false;
    // Twelve amounts for two sides make 24 parameters, all set to zero, so a client without any
    // payor row still has every "Payor_" figure defined. This must run before the row loop, or it
    // would overwrite real figures.
    for (const char *side : {"Client_", "Payor_"})
        for (const auto &amount : L::Amounts)
            AddParam(QLatin1String(side) + QLatin1String(amount[0]), rptCurrency, QVariant::fromValue(Currency()));
    // A later row of a side replaces an earlier one.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // Only "PT" marks the client's own row; any other contact type lands on the payor side. A
        // "PT" row with TOTAL_PAID 40.00 sets Client_TotalPaid to 40.00.
        const bool client = ds->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString() == QLatin1String("PT");
        for (const auto &amount : L::Amounts)
            AddParam(QLatin1String(client ? "Client_" : "Payor_") + QLatin1String(amount[0]), rptCurrency,
                     QVariant::fromValue(VarToCurrency(ds->FieldByName(QLatin1String(amount[1]))->Value())));
    }
    return true;
}

bool TKalmoraClientAccountSummaryReportForm::AddAppointments()
{
    namespace L = KalmoraClientAccountSummaryReportLocal;
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_APPOINTMENTSUMMARY"),
                                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                           {ClientID(), IncidentID()}));
    if (!ds)
        return false;
    ds->First();
    // Only the first row is used. Without one, the eight parameters are still added as empty text,
    // and the test for emptiness keeps the fields from being read.
    for (const auto &value : L::Appointments)
        AddParam(QLatin1String(value[0]), rptString,
                 ds->IsEmpty() ? QString() : ds->FieldByName(QLatin1String(value[1]))->AsString());
    return true;
}

bool TKalmoraClientAccountSummaryReportForm::AddCharges()
{
    namespace L = KalmoraClientAccountSummaryReportLocal;
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_CHARGESUMMARY"),
                                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                           {ClientID(), IncidentID()}));
    if (!ds)
        return false;
    ds->First();
    // Decided once and tested before each field is read, so an empty answer still yields all four
    // parameters.
    const bool rows = !ds->IsEmpty();
    const auto field = [&ds](const char *AName) { return ds->FieldByName(QLatin1String(AName)); };
    AddParam(QStringLiteral("Value_VisitsCharged"), rptInteger, rows ? field("TOTAL_VISITS")->AsInteger() : 0);
    // Units are cut to a whole number, not rounded: 12.75 becomes 12. Being text, the value is
    // blank when there is no row, while visits, hours and items fall back to zero.
    AddParam(QStringLiteral("Value_UnitsCharged"), rptString,
             rows ? VarToCurrency(field("TOTAL_UNITS")->Value()).Truncate(0).ToString() : QString());
    // Passed as currency, which keeps a fraction such as 1.5 hours that an integer parameter would
    // lose.
    AddParam(QStringLiteral("Value_HoursCharged"), rptCurrency,
             QVariant::fromValue(rows ? VarToCurrency(field("TOTAL_DURATIONS")->Value()) : Currency()));
    AddParam(QStringLiteral("Value_ItemsCharged"), rptInteger, rows ? field("TOTAL_QUANTITY")->AsInteger() : 0);
    return true;
}
