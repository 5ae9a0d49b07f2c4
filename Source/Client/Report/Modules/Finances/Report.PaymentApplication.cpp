/*
 * Prepares the payments applied in a period, in one batch or one per provider, and exports the
 * same data as text. BeforePrepare builds ProviderList, whose "name=ID" lines set the number of
 * batches; PrepareDatasets reads its provider back from the line at the batch index. QueryParams
 * builds the filters for each server query, so the batches, the provider list and the export share
 * one set of options. The detail rows are also registered in a local SQL engine, from which
 * AddLocalSummaries derives its totals.
 */
#include "Modules/Finances/Report.PaymentApplication.h"

#include "FieldValue.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.Modules.h"
#include "Modules/Finances/Report.PaymentJournal.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <array>

namespace ReportPaymentApplicationLocal {

using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// One text serves as report name, server query, dataset name and local SQL table. The statements
// in AddLocalSummaries spell the table name out, so a change here must be made there too.
const QString Application = QStringLiteral("PaymentApplication");

// A free function, so that the const QueryParams can use it; ReportID is not const.
int ModuleID()
{
    return KalmoraReportModuleRow(u"M_404").ID;
}

// The export's columns: names and descriptions quoted, dates and amounts bare.
constexpr auto Q = TKalmoraExportQuoting::Quoted;
constexpr auto B = TKalmoraExportQuoting::Bare;
// The order is that of the values ExportData lists for each line; a column added or moved here
// needs the same change there.
const std::array<TKalmoraExportColumn, 13> Columns{{{QStringLiteral("Payor Name"), Q, Q},
                                                    {QStringLiteral("Client Name"), Q, Q},
                                                    {QStringLiteral("Invoice #"), Q, B},
                                                    {QStringLiteral("Invoice Date"), Q, B},
                                                    {QStringLiteral("Service Date"), Q, B},
                                                    {QStringLiteral("Fee Code"), Q, Q},
                                                    {QStringLiteral("Provider Name"), Q, Q},
                                                    {QStringLiteral("Payment Method"), Q, Q},
                                                    {QStringLiteral("Payment Date"), Q, B},
                                                    {QStringLiteral("Applied Date"), Q, B},
                                                    {QStringLiteral("Original Fee"), Q, B},
                                                    {QStringLiteral("Amount Applied"), Q, B},
                                                    {QStringLiteral("Discrepancy"), Q, B}}};

} // namespace ReportPaymentApplicationLocal

TKalmoraCustomPaymentApplicationReport::TKalmoraCustomPaymentApplicationReport(QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
{
}

int TKalmoraCustomPaymentApplicationReport::ReportID()
{
    return ReportPaymentApplicationLocal::ModuleID();
}

QString TKalmoraCustomPaymentApplicationReport::ReportName(int)
{
    return ReportPaymentApplicationLocal::Application;
}

// Shares the payment journal's pattern builder but passes this report's own set of characters.
QString TKalmoraCustomPaymentApplicationReport::PaymentDescPattern(const QString &ADescription)
{
    return TKalmoraCustomPaymentJournalReport::BuildDescriptionPattern(ADescription, u" !#%,./");
}

// AProvider selects both the query and the provider. With -2 the parameters are those of the
// provider list, and any negative value sends the chosen Provider.ID; 0 or more is sent as it
// stands. With Provider.ID 12, for example, -1 sends 12, while 0 sends 0, the ID of the unassigned
// batch. Both lists are assigned afresh, so a caller can reuse them for the next query.
void TKalmoraCustomPaymentApplicationReport::QueryParams(int AProvider, bool AEndBeforeStart, QStringList &ANames,
                                                         QVariantList &AValues) const
{
    const bool providers = AProvider == -2;
    // A valid date with an empty QTime becomes midnight at the start of that day.
    ANames = QStringList{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType")};
    // Date-time 0 (30 December 1899) ends the range before it starts.
    AValues = {QDateTime(StartDate, QTime()), QDateTime(AEndBeforeStart ? QDate(1899, 12, 30) : EndDate, QTime()), DateType};
    // The provider list query goes without this parameter, so name and value are both skipped to
    // keep the lists in step: 28 entries for it, 29 for the others.
    if (!providers) {
        ANames << QStringLiteral("SplitTaxes");
        AValues << BoolToYN(SplitTaxes);
    }
    ANames << QStringLiteral("IncludeUnappliedPayments") << QStringLiteral("PerformedFrom")
           << QStringLiteral("PerformedTo") << QStringLiteral("PaymentDesc") << QStringLiteral("PayorRange")
           << QStringLiteral("PayorID") << QStringLiteral("BillingKindID") << QStringLiteral("ClientID")
           << QStringLiteral("LedgerAccountID") << QStringLiteral("FeeTypeID") << QStringLiteral("ServiceID")
           << QStringLiteral("ProviderTypeID") << QStringLiteral("PaymentMethodID") << QStringLiteral("IncludeAdjustments")
           << QStringLiteral("UsePredictiveValues") << QStringLiteral("ProviderID") << QStringLiteral("CollectionStatusID")
           << QStringLiteral("DivisionID") << QStringLiteral("NetworkID") << QStringLiteral("LocationID")
           << QStringLiteral("ZoneID") << QStringLiteral("TreatmentLocationID") << QStringLiteral("ActionID")
           << QStringLiteral("SecurityUserID") << QStringLiteral("UserID");
    // The order must follow the names above. "SecurityUserID" is the session's user, or 0 without
    // resources, while "UserID" is the entering user chosen as a filter.
    AValues << BoolToYN(IncludeUnappliedPayments) << QDateTime(PerformedFrom, QTime()) << QDateTime(PerformedTo, QTime())
            << PaymentDescPattern(PaymentDescription) << PayorRange() << Payor.ID << PayorBillingKind.ID << Client.ID
            << LedgerAccount.ID << FeeType.ID << Service.ID << ProviderType.ID << PaymentMethod.ID
            << BoolToYN(IncludeAdjustments) << BoolToYN(UsePredictiveValues) << (AProvider < 0 ? Provider.ID : AProvider)
            << CollectionStatus.ID << Division.ID << Network.ID << Location.ID << Zone.ID << TreatmentLocation.ID
            << ReportPaymentApplicationLocal::ModuleID() << (Resources() ? Resources()->Session().UserID : 0) << User.ID;
}

// Fills ProviderList and sets one batch per line. PrepareDatasets and AddDescriptions index the
// same list, so it must stay unchanged until the last batch is done.
bool TKalmoraCustomPaymentApplicationReport::BeforePrepare()
{
    using namespace ReportPaymentApplicationLocal;
    if (!Resources())
        return false;
    TKalmoraCustomReport::BeforePrepare();
    ProviderList.Clear();
    if (ProviderIndividually) {
        QStringList names;
        QVariantList values;
        // -2 still sends Provider.ID, so a chosen provider narrows the list too.
        QueryParams(-2, false, names, values);
        const std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, QStringLiteral("PaymentApplicationProviders"), names, values));
        // A null result skips the loop and leaves no batches.
        for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next()) {
            TField *id = ds->FieldByName(QStringLiteral("PROVIDER_ID"));
            // Rows without a provider get a batch of their own: the line "<Unassigned>=0" makes
            // PrepareDatasets query provider 0 and the heading read "Provider: <Unassigned>".
            // Other lines look like "Smith=12".
            ProviderList.Add(id->IsNull() ? QStringLiteral("<Unassigned>=0")
                                          : ds->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString() + u'=' +
                                                QString::number(id->AsInteger()));
        }
    } else {
        // A single batch for the chosen provider; with all providers the ID in the line is -1,
        // which QueryParams turns back into Provider.ID.
        ProviderList.Add(QStringLiteral("%1=%2").arg(Provider.Name).arg(Provider.ID));
    }
    SetBatchCount(ProviderList.Count());
    return TKalmoraCustomReport::BeforePrepare();
}

// Writes the chosen filters as heading texts. ProviderList must be filled already, because the
// provider's name is taken from its line.
void TKalmoraCustomPaymentApplicationReport::AddDescriptions(int ABatchIndex, int AProvider)
{
    // An ID of -1 normally reads "All Payors", but if the name is "All Clients" that name is kept
    // and the line reads "Payor: All Clients".
    const QString payor = Payor.ID == -1 && Payor.Name != QLatin1String("All Clients")
                              ? QStringLiteral("All Payors")
                              : QStringLiteral("Payor: ") + Payor.Name;
    // -1 means no filter and gives the "all" text; any other ID, 0 included, gives the prefix and
    // the name.
    const auto desc = [](const TChoice &AChoice, const char *AAll, const char *APrefix) {
        return AChoice.ID == -1 ? QLatin1String(AAll) : QLatin1String(APrefix) + AChoice.Name;
    };
    // Service differs from the rest in that 0 also counts as all, not just -1.
    const std::pair<const char *, QString> texts[] = {
        {"PayorDesc", payor},
        {"ClientDesc", desc(Client, "All Clients", "Client: ")},
        {"LedgerAccountDesc", desc(LedgerAccount, "All Ledger Accounts", "Ledger Account: ")},
        {"FeeTypeDesc", desc(FeeType, "All Fee Types", "Fee Type: ")},
        {"ServiceDesc", Service.ID < 1 ? QStringLiteral("All Services") : QStringLiteral("Service: ") + Service.Name},
        {"ProviderTypeDesc", desc(ProviderType, "All Provider Types", "Provider Type: ")},
        {"PaymentMethodDesc", desc(PaymentMethod, "All Payment Methods", "Payment Method: ")},
    };
    for (const auto &[name, text] : texts)
        AddParam(QLatin1String(name), rptString, text);
    AddParam(QStringLiteral("ShowSummaryByDesc"), rptBoolean, ShowSummaryByDescription);
    AddParam(QStringLiteral("ProviderSummaryOnly"), rptBoolean, ShowProviderSummaryOnly);
    AddParam(QStringLiteral("OnlySubTotals"), rptBoolean, OnlySubTotals);
    // "All Providers" appears only for batch 0 with ID -1. A location of -1 without a name gives a
    // blank line instead of "All Locations".
    const std::pair<const char *, QString> places[] = {
        {"ProviderDesc", ABatchIndex == 0 && AProvider == -1
                             ? QStringLiteral("All Providers")
                             : QStringLiteral("Provider: ") + ProviderList.Names(ABatchIndex)},
        {"CollectionStatusDesc", desc(CollectionStatus, "All Collection Status", "Collection Status: ")},
        {"DivisionDesc", desc(Division, "All Divisions", "Division: ")},
        {"NetworkDesc", desc(Network, "All Networks", "Network: ")},
        {"LocationDesc", Location.ID == -1 ? (Location.Name.isEmpty() ? QString() : QStringLiteral("All Locations"))
                                           : QStringLiteral("Location: ") + Location.Name},
        {"TreatmentLocationDesc", desc(TreatmentLocation, "All Treatment Locations", "Treatment Location: ")},
        {"ZoneDesc", desc(Zone, "All Zones", "Zone: ")},
        {"UserDesc", desc(User, "All Users", "Entered by: ")},
    };
    for (const auto &[name, text] : places)
        AddParam(QLatin1String(name), rptString, text);
}

// The division, payment-method and description summaries of the details,
// the provider summary of the provider-summary mode; the others empty.
void TKalmoraCustomPaymentApplicationReport::AddLocalSummaries()
{
    // A condition that is never true still yields a dataset with its columns, so the template
    // finds each summary by name in both modes. The trailing space matters, since the statements
    // put "group by" directly after %1.
    const QString w = ShowProviderSummaryOnly ? QStringLiteral("where 1 = 0 ") : QString();
    const QString v = ShowProviderSummaryOnly ? QString() : QStringLiteral("where 1 = 0 ");
    // The summary by description depends on ShowSummaryByDescription alone, not on the provider
    // summary mode. In the summary by provider, styles P and A have sums of their own and the
    // total takes every row: a payment of 80 and an adjustment of -20 give 80, -20 and 60.
    const std::pair<const char *, QString> summaries[] = {
        {"DivisionSummary", QStringLiteral("select DIVISION_ID, DIVISION_NAME, sum(AMOUNT) as TOTAL_AMOUNT from "
                                           "PaymentApplication %1group by DIVISION_ID, DIVISION_NAME order by "
                                           "DIVISION_NAME, DIVISION_ID")
                                .arg(w)},
        {"SummaryByPaymentMethod", QStringLiteral("select PAYMENTMETHOD_ID, PAYMENTMETHOD_CODE, "
                                                  "PAYMENTMETHOD_DESCRIPTION,   sum(AMOUNT) as AMOUNT from "
                                                  "PaymentApplication %1group by 1, 2, 3 order by PAYMENTMETHOD_CODE")
                                       .arg(w)},
        {"SummaryByPaymentDesc",
         ShowSummaryByDescription
             ? QStringLiteral("select PAYOR_NAME, PAYMENT_DESCRIPTION, sum(AMOUNT) as AMOUNT from PaymentApplication "
                              "group by PAYOR_NAME, PAYMENT_DESCRIPTION order by PAYOR_NAME, PAYMENT_DESCRIPTION")
             : QStringLiteral("select PAYOR_NAME, PAYMENT_DESCRIPTION, AMOUNT from PaymentApplication where 1 = 2")},
        {"SummaryByProvider",
         QStringLiteral("select PROVIDER_ID, PROVIDER_NAME, sum(if(PAYMENT_STYLE = 'P', AMOUNT, 0.0)) as "
                        "PAYMENT_AMOUNT, sum(if(PAYMENT_STYLE = 'A', AMOUNT, 0.0)) as ADJUSTMENT_AMOUNT, sum(AMOUNT) as "
                        "TOTAL_AMOUNT, sum(RVU) as TOTAL_RVU from PaymentApplication %1group by PROVIDER_ID, "
                        "PROVIDER_NAME order by PROVIDER_NAME")
             .arg(v)},
    };
    // The statements read the PaymentApplication table in FLocalSQL, so the batch's detail rows
    // must be registered before this runs.
    for (const auto &[name, sql] : summaries)
        AddDataSet(QLatin1String(name), FLocalSQL.Query(sql).release());
}

// The result is the base's answer: unlike the invoice journal, a batch without detail rows is not
// turned away here.
bool TKalmoraCustomPaymentApplicationReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportPaymentApplicationLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    bool ok = false;
    // Takes the ID after the equals sign, so "Smith=12" gives 12. Text that is not a number gives
    // 0, the same ID as the unassigned batch.
    int provider = ProviderList.ValueFromIndex(ABatchIndex).toInt(&ok);
    if (!ok)
        provider = 0;
    UseChosenTitleLocation(Location.ID, false);
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("IncludePerformedServices"), rptBoolean, IncludePerformedServices);
    AddParam(QStringLiteral("PerformedFrom"), rptString, HeaderDate(PerformedFrom));
    AddParam(QStringLiteral("PerformedTo"), rptString, HeaderDate(PerformedTo));
    AddParam(QStringLiteral("BillingKindDesc"), rptString,
             PayorBillingKind.ID == -1 ? QStringLiteral("All Billing Kinds")
                                       : QStringLiteral("Payor Billing Kind: ") + PayorBillingKind.Name);
    AddParam(QStringLiteral("PayorRange"), rptInteger, PayorRange());
    AddParam(QStringLiteral("PaymentDesc"), rptString, PaymentDescription);
    AddDescriptions(ABatchIndex, provider);
    AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, UsePredictiveValues);
    AddParam(QStringLiteral("UseRVU"), rptBoolean, false);
    // Removes the previous batch's rows, so that the summaries cover this provider alone.
    FLocalSQL.Clear();
    QStringList names;
    QVariantList values;
    QueryParams(provider, false, names, values);
    TDataSet *lines = CreateQuery(ServiceReport, Application, names, values);
    AddDataSet(Application, lines);
    FLocalSQL.AddDataset(Application, lines);
    // In provider summary mode the end date is moved before the start, so these two summaries
    // match no dates; the datasets are still added under their names. The detail query above keeps
    // the real period, because the summary by provider is computed from it.
    QueryParams(provider, ShowProviderSummaryOnly, names, values);
    // The dataset is named after the summary alone, while the server query has the report name in
    // front, as in "PaymentApplicationSummaryByServices".
    for (const char *func : {"SummaryByServices", "SummaryByFeeTypes"})
        AddDataSet(QLatin1String(func),
                   CreateQuery(ServiceReport, Application + QLatin1String(func), names, values));
    AddLocalSummaries();
    return answer;
}

// Exports the chosen period and filters in one go, whatever the batches: -1 sends Provider.ID, so
// ProviderList is not needed and BeforePrepare need not have run. Without resources or a query
// result, Dta keeps only what the base put there.
QString TKalmoraCustomPaymentApplicationReport::ExportData(TStrings &Dta)
{
    using namespace ReportPaymentApplicationLocal;
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    if (!Resources())
        return name;
    QStringList names;
    QVariantList values;
    QueryParams(-1, false, names, values);
    const std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, Application, names, values));
    if (!ds)
        return name;
    // Added once the query has succeeded, so a failed query leaves no lone header line, while an
    // empty result gives the header without lines.
    Dta.Add(KalmoraExportHeader(Columns));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // The invoice number is left blank if the column is missing or its value is null, 0 or
        // negative.
        TField *invoice = ds->FindField(QStringLiteral("INVOICE_NUMBER"));
        // Thirteen values in the order of Columns, which decides how each one is quoted.
        Dta.Add(KalmoraExportLine(
            Columns, {Text(*ds, "PAYOR_NAME"), Text(*ds, "CLIENT_NAME"),
                      invoice && invoice->AsInteger() > 0 ? invoice->AsString() : QString(), Text(*ds, "INVOICE_DATE"),
                      Text(*ds, "SERVICE_DATE"), Text(*ds, "FEE_CODE"), Text(*ds, "PROVIDER_NAME"),
                      Text(*ds, "PAYMENTMETHOD_DESCRIPTION"), Text(*ds, "PAYMENT_DATE"), Text(*ds, "APPLICATION_DATE"),
                      Text(*ds, "FEE_AMOUNT"), Text(*ds, "AMOUNT"), Text(*ds, "DISCREP_AMOUNT")}));
    }
    return name;
}
