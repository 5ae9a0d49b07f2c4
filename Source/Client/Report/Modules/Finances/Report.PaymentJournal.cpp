/*
 * Builds the server queries and template parameters of a payment journal run. PrepareDatasets
 * drives it: the filters go out as header texts and switches, then the journal is fetched and
 * handed to a local SQL engine that totals it by division, while the other summaries are fetched
 * from the server. QueryParams supplies the one parameter list behind these queries, so the
 * summaries follow the same filters as the journal. Report type 3 turns this round: the journal
 * and most summaries become empty tables and the provider summary is queried instead.
 */
#include "Modules/Finances/Report.PaymentJournal.h"

#include "DB.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Kit/Report.Modules.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportPaymentJournalLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString Journal = QStringLiteral("PaymentJournal");
// Counts the leading "%" but not the closing one, so a finished pattern can reach 256 characters.
constexpr int MaxPattern = 255;


// "All ..." for -1, else the prefix and the name.
QString Described(int AID, const char *AAll, const char *APrefix, const QString &AName)
{
    return TKalmoraCustomReport::FilterText(AID, QLatin1String(AAll), QLatin1String(APrefix), AName);
}

} // namespace ReportPaymentJournalLocal

// A typed "_" splits words here and does not reach the pattern, where SQL LIKE would read it as
// any single character.
QString TKalmoraCustomPaymentJournalReport::BuildDescriptionPattern(const QString &AText)
{
    return BuildDescriptionPattern(AText, u" !%,-./?_");
}

// Copies letters and turns separators into "%", skipping one that would open the text or follow
// another "%". For example "visa - june" becomes "VISA%JUNE" and leaves as "%VISA%JUNE%". A text
// of separators only, such as "--", gives an empty string, which is not the same as the match-all
// "%" of an empty text.
QString TKalmoraCustomPaymentJournalReport::BuildDescriptionPattern(const QString &AText, QStringView ASeparators)
{
    using namespace ReportPaymentJournalLocal;
    const QString text = AText.trimmed().toUpper();
    if (text.isEmpty())
        return QStringLiteral("%");
    QString out;
    for (const QChar c : text) {
        if (!ASeparators.contains(c))
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'%'))
            out += u'%';
    }
    if (out.isEmpty())
        return out;
    // The text can already start with "%" only when ASeparators lacks that character, because a
    // leading separator is dropped in the loop.
    if (!out.startsWith(u'%'))
        out.prepend(u'%');
    // The cut comes before the closing "%", so a shortened text still matches as a beginning: 300
    // letters make 301 characters with the leading "%", of which 255 are kept and one "%" is
    // added.
    if (out.size() > MaxPattern)
        out = out.left(MaxPattern) + u'%';
    else if (!out.endsWith(u'%'))
        out += u'%';
    return out;
}

void TKalmoraCustomPaymentJournalReport::AddDescriptions()
{
    using ReportPaymentJournalLocal::Described;
    QString payor = QStringLiteral("Payor: ") + PayorName;
    // Without a single chosen payor the text comes from the payor range. The clamp keeps an
    // unexpected range inside the four entries, and range 0 prints nothing.
    if (PayorID < 1) {
        static const char *const ranges[] = {"", "Client Payments Only", "Payor Payments Only", "All Payors"};
        payor = QLatin1String(ranges[std::clamp(PayorRange, 0, 3)]);
    }
    QString location = QStringLiteral("Location: ") + LocationName;
    // "All Locations" appears only if LocationName is filled; with -1 and no name the line stays
    // blank, unlike the other filters.
    if (LocationID == -1)
        location = LocationName.isEmpty() ? QString() : QStringLiteral("All Locations");
    const std::pair<const char *, QString> texts[] = {
        {"PayorDesc", payor},
        {"ClientDesc", Described(ClientID, "All Clients", "Client: ", ClientName)},
        {"LedgerAccountDesc", Described(LedgerAccountID, "All Ledger Accounts", "Ledger Account: ", LedgerAccountName)},
        {"PaymentMethodDesc",
         Described(PaymentMethodID, "All Payment Methods", "Payment Method: ", PaymentMethodName)},
        {"ProviderDesc", Described(ProviderID, "All Providers", "Provider: ", ProviderName)},
        {"CollectionStatusDesc",
         Described(CollectionStatusID, "All Collection Status", "Collection Status: ", CollectionStatusName)},
        {"DivisionDesc", Described(DivisionID, "All Divisions", "Division: ", DivisionName)},
        {"LocationDesc", location},
        {"NetworkDesc", Described(NetworkID, "All Networks", "Network: ", NetworkName)},
        {"ZoneDesc", Described(ZoneID, "All Zones", "Zone: ", ZoneName)},
        {"UserDesc", Described(UserID, "All Users", "Entered by: ", UserName)},
    };
    for (const auto &[name, text] : texts)
        AddParam(QLatin1String(name), rptString, text);
}

// Names and values are two parallel lists, so each addition must be made to both at the same
// position. The two deleted-payment entries are inserted into both lists together or into neither.
void TKalmoraCustomPaymentJournalReport::QueryParams(bool AMain, bool AWithDeletedFlags, QStringList &ANames,
                                                      QVariantList &AValues) const
{
    ANames << QStringLiteral("StartDate") << QStringLiteral("EndDate") << QStringLiteral("DateType")
           << QStringLiteral("StartFrom") << QStringLiteral("EndTo") << QStringLiteral("PayorRange")
           << QStringLiteral("PaymentMethodStyleID");
    AValues << StartDate << EndDate << DateType << StartFrom << EndTo << PayorRange << PaymentMethodStyleID;
    if (AWithDeletedFlags) {
        ANames << QStringLiteral("ShowDeletedPayments") << QStringLiteral("ShowUserAndStamp");
        AValues << BoolToYN(AMain && ShowDeletedPayments) << BoolToYN(AMain && ShowUserAndStamp);
    }
    ANames << QStringLiteral("ShowReversalsOnly") << QStringLiteral("PaymentDesc") << QStringLiteral("PayorID")
           << QStringLiteral("ClientID") << QStringLiteral("LedgerAccountID") << QStringLiteral("PaymentMethodID")
           << QStringLiteral("ProviderID") << QStringLiteral("CollectionStatusID") << QStringLiteral("DivisionID")
           << QStringLiteral("LocationID") << QStringLiteral("NetworkID") << QStringLiteral("ZoneID")
           << QStringLiteral("ActionID") << QStringLiteral("SecurityUserID") << QStringLiteral("UserID");
    // Two users travel here: SecurityUserID is the user of the session, UserID the filter on who
    // entered the payment. ActionID is looked up under M_405, the key the report class itself is
    // built on.
    AValues << BoolToYN(ShowReversalsOnly) << BuildDescriptionPattern(PaymentDesc) << PayorID << ClientID
            << LedgerAccountID << PaymentMethodID << ProviderID << CollectionStatusID << DivisionID << LocationID
            << NetworkID << ZoneID << KalmoraReportModuleRow(u"M_405").ID << Resources()->Session().UserID << UserID;
}

TDataSet *TKalmoraCustomPaymentJournalReport::Query(const QString &AFunc, bool AMain, bool AWithDeletedFlags)
{
    QStringList names;
    QVariantList values;
    QueryParams(AMain, AWithDeletedFlags, names, values);
    return CreateQuery(ReportPaymentJournalLocal::ServiceReport, AFunc, names, values);
}

// The result of the base preparation is kept and returned at the end; a false one does not stop
// the parameters and datasets below from being added.
bool TKalmoraCustomPaymentJournalReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportPaymentJournalLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("StartFrom"), rptString, HeaderDate(StartFrom));
    AddParam(QStringLiteral("EndTo"), rptString, HeaderDate(EndTo));
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("ShowDeletedPayments"), rptBoolean, ShowDeletedPayments);
    AddParam(QStringLiteral("ShowSummaryByDesc"), rptBoolean, ShowSummaryByDesc);
    AddParam(QStringLiteral("ShowUserAndStamp"), rptBoolean, ShowUserAndStamp);
    AddParam(QStringLiteral("ShowPaymentMethodTotals"), rptBoolean, ShowPaymentMethodTotals);
    AddParam(QStringLiteral("PaymentDesc"), rptString, PaymentDesc);
    AddDescriptions();
    // Drops the journal registered by an earlier batch before the new one is registered under the
    // same name.
    FLocalSQL.Clear();

    const bool providerOnly = ReportType == 3;
    // A summary that is not wanted is still added under its name, as a table without a query.
    // AMain is false for all of them, so only the journal itself can ask for deleted payments.
    const auto queryOrEmpty = [&](const QString &AFunc, bool AWanted, bool AWithDeletedFlags) {
        return AWanted ? Query(AFunc, false, AWithDeletedFlags) : CreateTable(ServiceReport, AFunc);
    };
    TDataSet *journal = providerOnly ? CreateTable(ServiceReport, Journal) : Query(Journal, true, true);
    AddDataSet(Journal, journal);
    if (journal) {
        // The division statement reads from "PaymentJournal", so the journal must be registered
        // under that name before the query runs.
        FLocalSQL.AddDataset(Journal, journal);
        // Totals the journal already fetched, counting only rows with FLAG 1: amounts of 40 and 60
        // in one division give one row of 100. Because of the grouping, the "1 = 0" condition
        // leaves no rows at all rather than a single empty total.
        const QString division =
            QStringLiteral("select DIVISION_ID, DIVISION_NAME, sum(AMOUNT) as TOTAL_AMOUNT from PaymentJournal "
                           "where FLAG = 1 ") +
            (providerOnly ? QStringLiteral("and 1 = 0 ") : QString()) +
            QStringLiteral("group by DIVISION_ID, DIVISION_NAME order by DIVISION_NAME, DIVISION_ID");
        AddDataSet(QStringLiteral("DivisionSummary"), FLocalSQL.Query(division).release());
    }
    AddDataSet(QStringLiteral("SummaryByMethod"), queryOrEmpty(QStringLiteral("PaymentJournalSummaryByMethod"), !providerOnly, true));
    AddDataSet(QStringLiteral("AgingSummary"), queryOrEmpty(QStringLiteral("PaymentJournalSummaryByAge"), !providerOnly, false));
    AddDataSet(QStringLiteral("SummaryByLedgerAccount"),
               queryOrEmpty(QStringLiteral("PaymentJournalSummaryByLedgerAccount"), !providerOnly, true));
    AddDataSet(QStringLiteral("SummaryByProvider"), queryOrEmpty(QStringLiteral("PaymentJournalSummaryByProvider"), providerOnly, true));
    AddDataSet(QStringLiteral("SummaryByPaymentDesc"),
               queryOrEmpty(QStringLiteral("PaymentJournalSummaryByPaymentDescription"), ShowSummaryByDesc, true));
    return answer;
}
