/*
 * Prepares the invoice journal, either as one batch or as one batch per provider. BeforePrepare
 * settles the number of batches and, for a per-provider run, the provider list; PrepareDatasets
 * then uses the batch index to find its provider. The journal rows come from the server and are
 * registered in a local SQL engine, which works out the invoice count and two of the summaries
 * without asking the server again. The fee type summary is a second server query with the same
 * filters.
 */
#include "Modules/Finances/Report.InvoiceJournal.h"

#include "DB.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportInvoiceJournalLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// Also the table name written out in the local SQL below, so the two have to change together.
const QString Journal = QStringLiteral("InvoiceJournal");

} // namespace ReportInvoiceJournalLocal

// Names and values match by position. AProvider stands in for the ProviderID member, so one batch
// can be narrowed to its provider while the other filters stay the same. "UserID" is the entering
// user chosen as a filter, "SecurityUserID" the user of the session. The caller takes charge of
// the dataset returned.
TDataSet *TKalmoraCustomInvoiceJournalReport::Open(const QString &AFunc, int AProvider)
{
    const QStringList names{QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DateType"),
                            QStringLiteral("PayorID"),    QStringLiteral("ClientID"),   QStringLiteral("InvoiceStyleID"),
                            QStringLiteral("ProviderID"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
                            QStringLiteral("ZoneID"),     QStringLiteral("UserID"),     QStringLiteral("ActionID"),
                            QStringLiteral("SecurityUserID")};
    const QVariantList values{StartDate, EndDate,    DateType,   PayorID, ClientID, InvoiceStyleID,
                              AProvider, DivisionID, LocationID, ZoneID,  UserID,   ReportID(),
                              Resources()->Session().UserID};
    return OpenQuery(ReportInvoiceJournalLocal::ServiceReport, AFunc, names, values);
}

bool TKalmoraCustomInvoiceJournalReport::BeforePrepare()
{
    if (!Resources())
        return false;
    if (PerProviderRun()) {
        // Without this a second run would add its providers to those of the first.
        FProviderList.Clear();
        std::unique_ptr<TDataSet> providers(Open(QStringLiteral("InvoiceJournalProviders"), ProviderID));
        // A null or empty result leaves the list empty and the batch count at 0. Each line has the
        // form "name=ID", such as "Smith=12".
        for (providers ? providers->First() : void(); providers && !providers->Eof(); providers->Next())
            FProviderList.Add(QStringLiteral("%1=%2").arg(providers->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(),
                                                          QString::number(providers->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger())));
        SetBatchCount(FProviderList.Count());
    } else {
        SetBatchCount(1);
    }
    return TKalmoraCustomReport::BeforePrepare();
}

// The list is passed only for a per-provider run, since it may still hold lines from an earlier
// one; otherwise null is passed with the chosen provider.
std::pair<int, QString> TKalmoraCustomInvoiceJournalReport::BatchProvider(int ABatchIndex) const
{
    return BatchProviderOf(PerProviderRun() ? &FProviderList : nullptr, ABatchIndex, ProviderID, ProviderName);
}

void TKalmoraCustomInvoiceJournalReport::AddHeaderParams(const QString &AProviderDesc)
{
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("ShowIndividualServices"), rptBoolean, ShowIndividualServices);
    // For -1 the line is "All Locations" only if a name was set too, and blank without one; any
    // other ID gives "Location: " and the name.
    QString location = QStringLiteral("Location: ") + LocationName;
    if (LocationID == -1)
        location = LocationName.isEmpty() ? QString() : QStringLiteral("All Locations");
    const std::pair<const char *, QString> texts[] = {
        {"PayorDesc", FilterText(PayorID, QStringLiteral("All Payors"), QStringLiteral("Payor: "), PayorName)},
        {"ClientDesc", FilterText(ClientID, QStringLiteral("All Clients"), QStringLiteral("Client: "), ClientName)},
        {"InvoiceStyleDesc", FilterText(InvoiceStyleID, QStringLiteral("All Invoice Styles"), QStringLiteral("Invoice Style: "), InvoiceStyleName)},
        {"ProviderDesc", AProviderDesc},
        {"DivisionDesc", FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName)},
        {"LocationDesc", location},
        {"UserDesc", FilterText(UserID, QStringLiteral("All Users"), QStringLiteral("Entered by: "), UserName)},
        {"ZoneDesc", FilterText(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName)},
    };
    for (const auto &[name, text] : texts)
        AddParam(QLatin1String(name), rptString, text);
}

bool TKalmoraCustomInvoiceJournalReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportInvoiceJournalLocal;
    if (!Resources())
        return false;
    const auto [provider, providerDesc] = BatchProvider(ABatchIndex);
    TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    // Every batch shows the chosen office in its header, not only the first.
    UseChosenTitleLocation(LocationID, false);
    AddHeaderParams(providerDesc);
    // Drops the previous batch's journal before the new one is registered under the same name.
    FLocalSQL.Clear();
    TDataSet *journal = Open(Journal, provider);
    AddDataSet(Journal, journal);
    if (!journal || journal->IsEmpty())
        return false;
    // The local queries below read the table InvoiceJournal, so it must be registered before they
    // run.
    FLocalSQL.AddDataset(Journal, journal);
    // An invoice can fill several rows, so distinct numbers are counted: rows for 101, 101 and 102
    // give 2.
    AddParam(QStringLiteral("TotalInvoices"), rptInteger,
             FLocalSQL.Query(QStringLiteral("select distinct INVOICE_NUMBER from InvoiceJournal"))->RecordCount());
    // Only rows with a nonzero REVENUE_FLAG count, so the sum can differ from that of all journal
    // rows. A fee code with two descriptions gives two lines.
    AddDataSet(QStringLiteral("SummaryByServices"),
               FLocalSQL
                   .Query(QStringLiteral(
                       "select FEE_CODE, FEE_DESCRIPTION, sum(AMOUNT) as AMOUNT,   sum(U_QUANTITY) as U_QUANTITY, "
                       "sum(V_QUANTITY) as V_QUANTITY,   sum(I_QUANTITY) as I_QUANTITY, sum(DURATION) as DURATION,   "
                       "min(RECORD_ID) as RECORD_ID from InvoiceJournal where REVENUE_FLAG <> 0 group by FEE_CODE, "
                       "FEE_DESCRIPTION order by FEE_DESCRIPTION, FEE_CODE"))
                   .release());
    // Rows without a ledger code are left out as well, so this total need not equal the summary by
    // services.
    AddDataSet(QStringLiteral("SummaryByLedgerAccount"),
               FLocalSQL
                   .Query(QStringLiteral("select LEDGER_CODE, LEDGER_ACCOUNT, sum(AMOUNT) as AMOUNT from InvoiceJournal "
                                         "where LEDGER_CODE is not null and REVENUE_FLAG <> 0 group by LEDGER_CODE, "
                                         "LEDGER_ACCOUNT order by LEDGER_CODE"))
                   .release());
    AddDataSet(QStringLiteral("SumByFeeType"), Open(QStringLiteral("InvoiceJournalFeeType"), provider));
    return true;
}
