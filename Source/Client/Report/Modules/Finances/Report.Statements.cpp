/*
 * Loads client statements, completes their rows for the template and records what was issued.
 * BeforePrepare opens the queues and fetches all statements at once; a print run hands them over
 * as a single batch, an e-mail run cuts out one statement per batch through local SQL.
 * PrepareDatasets fills addresses, location data and logo into the rows and collects a summary per
 * statement if contact logging is on. Once Print has succeeded, those summaries become contact
 * logs, in an e-mail run only for statements reported as sent. The e-mail entry helpers at the
 * centre also serve the payment receipts.
 */
#include "Modules/Finances/Report.Statements.h"

#include "FieldValue.h"
#include "DB.h"
#include "Kit/KalmoraEmailReport.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "KalmoraSMTPClient.h"
#include "LocaleFormat.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDomElement>

namespace ReportStatementsLocal {

using FieldValue::Money;
using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
constexpr int MaxLogText = 4096;

// A missing column reads as 0, so the callers' comparisons with row or statement 1 simply fail.
int Number(TDataSet &ARow, const char *AField)
{
    const TField *f = ARow.FindField(QLatin1String(AField));
    return f ? f->AsInteger() : 0;
}

// A missing column counts as null, which makes BatchRows drop a statement whose rows carry no
// address column.
bool IsNull(TDataSet &ARow, const char *AField)
{
    const TField *f = ARow.FindField(QLatin1String(AField));
    return !f || f->IsNull();
}

// A column the dataset lacks is passed over, so rows of differing shape can go through the same
// filling code.
void Set(TDataSet &ARow, const char *AField, const QVariant &AValue)
{
    if (TField *f = ARow.FindField(QLatin1String(AField)))
        f->SetValue(AValue);
}

// The single parts that FillRow empties once they have been joined into the two address blocks.
const char *const AddressParts[] = {"CLIENT_STREET", "CLIENT_CITY",      "CLIENT_REGIONCODE", "CLIENT_COUNTRYID",
                                    "CLIENT_POSTALCODE", "PARTY_STREET", "PARTY_CITY",        "PARTY_REGIONCODE",
                                    "PARTY_COUNTRYID",   "PARTY_POSTALCODE"};

} // namespace ReportStatementsLocal

TKalmoraCustomStatementsReport::TKalmoraCustomStatementsReport(QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
{
}

TKalmoraCustomStatementsReport::~TKalmoraCustomStatementsReport()
{
    // A run that ended without its own logging (a closed screen) still
    // leaves no queue behind; the summaries of a run are logged by the run.
    if (Resources())
        EndQueues();
}

QString TKalmoraCustomStatementsReport::ReportName(int)
{
    return StatementsName();
}

// Opens only the client queue; any number from 0 up counts as success, and a negative one makes
// LoadStatements stop without data.
bool TKalmoraCustomStatementsReport::BeginQueues()
{
    FClientQueueID = Resources()->BeginQueue(ClientIDs);
    return FClientQueueID >= 0;
}

// The payor queue may be the same as the client queue, and the comparison keeps a shared one from
// being ended twice. Both numbers go back to -1 so that a later call does not end the same queues
// again.
void TKalmoraCustomStatementsReport::EndQueues()
{
    if (FPayorQueueID > 0 && FPayorQueueID != FClientQueueID)
        Resources()->EndQueue(FPayorQueueID);
    Resources()->EndQueue(FClientQueueID);
    FClientQueueID = -1;
    FPayorQueueID = -1;
}

// Everything is reset first, so a missing settings row leaves defaults and not the values of the
// run before. Margins are read only for print option "L"; with other options they stay at -1.
void TKalmoraCustomStatementsReport::LoadSettings()
{
    using namespace ReportStatementsLocal;
    FTopMargin = Currency(-1);
    FBottomMargin = Currency(-1);
    FPrintOption.clear();
    FDateFormat.clear();
    FHeader.clear();
    FFooter.clear();
    const std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, QStringLiteral("StatementSettings"), {}, {}));
    if (!ds || ds->IsEmpty())
        return;
    FPrintOption = Text(*ds, "PRINT_OPTION");
    if (FPrintOption == QLatin1String("L")) {
        FTopMargin = Money(*ds, "TOP_MARGIN");
        FBottomMargin = Money(*ds, "BOTTOM_MARGIN");
    }
    FDateFormat = Text(*ds, "DATE_FORMAT");
    FHeader = Text(*ds, "HEADER");
    FFooter = Text(*ds, "FOOTER");
}

void TKalmoraCustomStatementsReport::LoadStatements()
{
    using namespace ReportStatementsLocal;
    // A new preparation's queues replace the last one's, which end here.
    EndQueues();
    // Both datasets are emptied before anything can fail. If no queue opens they stay null, which
    // gives BeforePrepare no batches and makes PrepareDatasets return false.
    FdsStatements.reset();
    FdsLocation.reset();
    if (!BeginQueues())
        return;
    LoadSettings();
    FdsLocation.reset(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ReportTitleInfo"),
                                {QStringLiteral("LocationID")}, {-1}));
    QStringList names;
    QVariantList values;
    StatementParams(names, values);
    FdsStatements.reset(OpenQuery(ServiceReport, StatementsName(), names, values));
}

bool TKalmoraCustomStatementsReport::BeforePrepare()
{
    using namespace ReportStatementsLocal;
    SetBatchCount(0);
    FEmailEntities.clear();
    FSent.clear();
    // Remembers the mode the run was prepared in, because the contact logs are written only after
    // printing.
    FEmailRun = IsEmailing;
    if (!Resources())
        return false;
    LoadStatements();
    if (FdsStatements && !FdsStatements->IsEmpty()) {
        FdsStatements->Last();
        // The batch count of an e-mail run is the statement number in the last row, so the rows
        // must arrive with the highest number last and numbering must start at 1. A last row of
        // statement 7 gives seven batches. A print run puts everything into one.
        SetBatchCount(IsEmailing ? Number(*FdsStatements, "STATEMENT_ID") : 1);
        FdsStatements->First();
    }
    return TKalmoraCustomReport::BeforePrepare();
}

// Returns the rows of one batch, owned by the caller, or null if there is nothing to issue. After
// a print batch FdsStatements is null, so another PrepareDatasets needs a fresh BeforePrepare
// first.
std::unique_ptr<TDataSet> TKalmoraCustomStatementsReport::BatchRows(int ABatchIndex)
{
    using namespace ReportStatementsLocal;
    if (!IsEmailing) {
        // The job takes the rows; the next preparation loads them again.
        return std::move(FdsStatements);
    }
    TSOALocalSQL *sql = Resources()->LocalSQL();
    if (!sql)
        return nullptr;
    sql->Clear();
    // Batches count from 0 and statements from 1, hence the added 1: batch 0 selects statement 1.
    // A gap in the numbering selects no rows and ends as null below.
    std::unique_ptr<TDataSet> rows = sql->ExecSQL(
        StatementsName(), FdsStatements.get(),
        QStringLiteral("select * from %1 where STATEMENT_ID = %2 order by GROUP_ID, SERVICE_DATE, ROW_ID")
            .arg(StatementsName())
            .arg(ABatchIndex + 1));
    if (!rows || rows->IsEmpty())
        return nullptr;
    rows->First();
    // Only the first row in the sorted order is tested for the two addresses.
    if (IsNull(*rows, "TO_ADDRESS") || IsNull(*rows, "FROM_ADDRESS"))
        return nullptr; // the statement is not sent
    return rows;
}

bool TKalmoraCustomStatementsReport::PrepareDatasets(int ABatchIndex)
{
    if (!FdsLocation || !FdsStatements || !Resources())
        return false;
    std::unique_ptr<TDataSet> rows = BatchRows(ABatchIndex);
    if (!rows)
        return false;
    if (IsEmailing)
        AddEmailEntries(*rows);
    // No statement has the number -1, so the first row always counts as the start of a new
    // statement.
    int previous = -1;
    for (rows->First(); !rows->Eof(); rows->Next())
        FillRow(*rows, previous);
    // The loop leaves the cursor at the end, so it is set back before the report takes over the
    // rows.
    rows->First();
    AddDataSet(StatementsName(), rows.release());
    AddVariables();
    return TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
}

void TKalmoraCustomStatementsReport::AddEmailEntries(TDataSet &ARows)
{
    using namespace ReportStatementsLocal;
    for (ARows.First(); !ARows.Eof(); ARows.Next()) {
        const int statement = Number(ARows, "STATEMENT_ID");
        // Takes the entry from a statement's row 1 and keeps the first one found. An entry may be
        // null because of an implausible address; it is stored all the same and marks the
        // statement as one to skip.
        if (Number(ARows, "ROW_ID") != 1 || FEmailEntities.contains(statement))
            continue;
        const std::shared_ptr<TKalmoraReportEmailEntry> entry = TKalmoraReportEmailEntry::FromRow(ARows);
        FEmailEntities.insert(statement, entry);
    }
}

// Edit and Post enclose all changes to the row, including those FillLocation makes. APrevious
// carries the last summarised statement from row to row.
void TKalmoraCustomStatementsReport::FillRow(TDataSet &ARows, int &APrevious)
{
    using namespace ReportStatementsLocal;
    const TKalmoraCustomReportResources &r = *Resources();
    ARows.Edit();
    const bool clientInfo = Text(ARows, "SHOW_CLIENTINFO") == QLatin1String("Y");
    if (Number(ARows, "ROW_ID") == 1) {
        if (clientInfo)
            Set(ARows, "CLIENT_ADDRESS",
                r.GetAddress(Text(ARows, "CLIENT_STREET"), Text(ARows, "CLIENT_CITY"), Text(ARows, "CLIENT_REGIONCODE"),
                             Text(ARows, "CLIENT_POSTALCODE"), Number(ARows, "CLIENT_COUNTRYID"), 1));
        Set(ARows, "PARTY_ADDRESS",
            r.GetAddress(Text(ARows, "PARTY_STREET"), Text(ARows, "PARTY_CITY"), Text(ARows, "PARTY_REGIONCODE"),
                         Text(ARows, "PARTY_POSTALCODE"), Number(ARows, "PARTY_COUNTRYID"), 1));
        // The parts are emptied only after both blocks are built from them. The client parts go
        // even when the client block was not wanted.
        for (const char *field : AddressParts)
            Set(ARows, field, QVariant());
    }
    const int statement = Number(ARows, "STATEMENT_ID");
    // One summary is taken per run of equal numbers: rows of statements 1, 1, 2 give two. The rows
    // of a statement must therefore be adjacent, or it would be logged more than once.
    if (EnableContactLog && statement != APrevious) {
        FStatementList.push_back({statement, Number(ARows, "CLIENT_ID"), Summary(ARows, clientInfo).trimmed()});
        APrevious = statement;
    }
    FillLocation(ARows);
    ARows.Post();
}

QString TKalmoraCustomStatementsReport::Summary(TDataSet &ARow, bool AClientInfo) const
{
    using namespace ReportStatementsLocal;
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = SummaryKind() + QStringLiteral(" Statement summary:") + lineBreak + QStringLiteral("Period: From ") +
                   HeaderDate(StartDate) + QStringLiteral(" to ") + HeaderDate(EndDate) + lineBreak +
                   QStringLiteral("Issued to: %1").arg(Text(ARow, "PARTY_NAME")) + lineBreak +
                   QStringLiteral("Incident Description: %1").arg(Text(ARow, "INCIDENT_DESCRIPTION"));
    if (AClientInfo)
        text += lineBreak + QStringLiteral("On behalf of: %1").arg(Text(ARow, "CLIENT_NAME"));
    // The balance is the sum of the four amount columns: 100, 50, 0 and 25 print as 175 with two
    // decimals.
    const Currency balance =
        Money(ARow, "AMOUNT0") + Money(ARow, "AMOUNT1") + Money(ARow, "AMOUNT2") + Money(ARow, "AMOUNT3");
    // The user's comment closes the text after a blank line. If it is empty, the caller's trim
    // removes the line breaks left at the end.
    return text + lineBreak + QStringLiteral("Balance: %1").arg(LocaleFormat::FormatMoney(balance, 2)) + lineBreak +
           lineBreak + ContactLogComment;
}

void TKalmoraCustomStatementsReport::FillLocation(TDataSet &ARow)
{
    using namespace ReportStatementsLocal;
    // A header location the title data do not know leaves the row as the
    // server sent it, rather than another statement's clinic.
    if (!FdsLocation->FindField(QStringLiteral("ID")) ||
        !FdsLocation->Locate(QStringLiteral("ID"), Number(ARow, "HEADERLOCATION_ID")))
        return;
    TDataSet &l = *FdsLocation;
    if (Number(ARow, "ROW_ID") == 1) {
        // The company name is written only if the logo does not already contain it; otherwise the
        // row keeps what the server sent.
        if (Text(l, "NAME_INCLUDED_IN_LOGO") == QLatin1String("N"))
            Set(ARow, "COMPANY_NAME", Text(l, "COMPANY_NAME"));
        Set(ARow, "LOCATION_ADDRESS",
            Resources()->GetReportHeaderAddress(Text(l, "STREET"), Text(l, "CITY"), Text(l, "REGION"),
                                                Text(l, "POSTAL_CODE"), Number(l, "COUNTRY_ID"), Text(l, "WORK_PHONE"),
                                                Text(l, "FAX"), Text(l, "EMAIL"), Text(l, "WEBSITE"), true, 6));
        Set(ARow, "HAS_LOGO", Text(l, "HAS_LOGO"));
        Set(ARow, "NAME_INCLUDED_IN_LOGO", Text(l, "NAME_INCLUDED_IN_LOGO"));
    }
    // Unlike the texts above, which go into row 1 only, the logo is copied into every row whose
    // location has one.
    const TField *logo = l.FindField(QStringLiteral("LOGO"));
    if (Text(l, "HAS_LOGO") == QLatin1String("Y") && logo)
        if (TField *target = ARow.FindField(QStringLiteral("LOGO")))
            target->SetAsBytes(logo->AsBytes());
}

// Both addresses are trimmed before the check, and the trimmed form is what gets stored. Null
// means that no message can be addressed from this row.
std::shared_ptr<TKalmoraReportEmailEntry> TKalmoraReportEmailEntry::FromRow(TDataSet &ARow)
{
    using namespace ReportStatementsLocal;
    const QString to = Text(ARow, "TO_ADDRESS").trimmed();
    const QString from = Text(ARow, "FROM_ADDRESS").trimmed();
    if (!IsPlausibleEmailAddress(to) || !IsPlausibleEmailAddress(from))
        return nullptr;
    // The values are assigned by position, so their order must follow the order of the struct's
    // fields.
    return std::make_shared<TKalmoraReportEmailEntry>(TKalmoraReportEmailEntry{
        Text(ARow, "HELLO_NAME"), to, Text(ARow, "CC_ADDRESS"), from, Text(ARow, "FROM_FULLNAME"),
        Text(ARow, "EMAIL_SUBJECT"), Text(ARow, "EMAIL_HEADER"), Text(ARow, "EMAIL_FOOTER")});
}

// For a null entry only Skip is set and the other outputs keep what the caller put there.
void TKalmoraReportEmailEntry::Fill(const TKalmoraReportEmailEntry *AEntry, QString &FromAddress, QString &FromFullName,
                                    QString &ToAddress, QString &CcAddress, QString &Subject, QStringList &ABody,
                                    bool &Skip)
{
    Skip = !AEntry;
    if (!AEntry)
        return;
    FromAddress = AEntry->FromAddress;
    FromFullName = AEntry->FromFullName;
    ToAddress = AEntry->ToAddress;
    CcAddress = AEntry->CcAddress;
    Subject = AEntry->Subject;
    ABody = Body(AEntry->HelloName, AEntry->Header, AEntry->Footer);
}

// Always ten lines: greeting, two blank, header, five blank, footer. An empty or blank name
// changes the greeting to "Hello!" instead of leaving "Dear ,".
QStringList TKalmoraReportEmailEntry::Body(const QString &AHelloName, const QString &AHeader, const QString &AFooter)
{
    const QString hello = AHelloName.trimmed();
    const QString greeting = hello.isEmpty() ? QStringLiteral("Hello!") : QStringLiteral("Dear %1,").arg(hello);
    return {greeting, QString(), QString(), AHeader, QString(), QString(), QString(), QString(), QString(), AFooter};
}

// Converts an attached PDF back to its statement by the same shift of one that BatchRows uses, so
// batch 4 is statement 5. 0 stands for no match, as statements of an e-mail run begin at 1.
int TKalmoraCustomStatementsReport::StatementOfPdf(TKalmoraCustomEmailReport *Sender, int AIndex) const
{
    const int batch = Sender ? Sender->AttachedBatch(AIndex) : -1;
    return batch >= 0 ? batch + 1 : 0;
}

void TKalmoraCustomStatementsReport::UpdateEmailBatch(TKalmoraCustomEmailReport *Sender, int AIndex,
                                                      QString &FromAddress, QString &FromFullName, QString &ToAddress,
                                                      QString &CcAddress, QString &Subject, QStringList &Body,
                                                      bool &Skip)
{
    const std::shared_ptr<TKalmoraReportEmailEntry> entry = FEmailEntities.value(StatementOfPdf(Sender, AIndex));
    TKalmoraReportEmailEntry::Fill(entry.get(), FromAddress, FromFullName, ToAddress, CcAddress, Subject, Body, Skip);
}

// An unknown PDF adds 0 to the set, which matches no e-mailed statement and so causes no log.
void TKalmoraCustomStatementsReport::EmailSent(TKalmoraCustomEmailReport *Sender, int AIndex)
{
    FSent.insert(StatementOfPdf(Sender, AIndex));
}

// The list is emptied before the run so that only statements prepared by this print are logged,
// and again afterwards so that a failed run leaves none for later.
bool TKalmoraCustomStatementsReport::Print()
{
    FStatementList.clear();
    const bool printed = TKalmoraCustomReport::Print();
    if (printed)
        CreateContactLogs();
    FStatementList.clear();
    return printed;
}

void TKalmoraCustomStatementsReport::CreateContactLogs()
{
    using namespace ReportStatementsLocal;
    std::vector<TStatementSummary> summaries;
    // Swapping empties the member before any call is made, so each summary is handled once, even
    // if this method is entered again.
    summaries.swap(FStatementList);
    if (!Resources())
        return;
    for (const TStatementSummary &s : summaries) {
        // Summaries without a client are passed over. An e-mail run also requires EmailSent to
        // have reported the statement; a print run logs them all.
        if (s.ClientID <= 0 || (FEmailRun && !FSent.contains(s.Statement)))
            continue;
        // The text is cut to its first 4096 characters, so a long comment loses its end while the
        // period and balance at the front remain.
        Resources()->CallFunc(ServiceReport, QStringLiteral("CreateFaxContactLog"),
                              {s.ClientID, ContactLogCategoryID, QDateTime::currentDateTime(), s.Text.left(MaxLogText),
                               Resources()->Session().UserID, FollowUpDate, BoolToYN(MarkedAsCompleted)});
    }
}

// Depends on LoadSettings having run; the margins reach the template as -1 unless the print option
// is "L".
void TKalmoraCustomStatementsReport::AddSettingVariables()
{
    AddParam(QStringLiteral("PrintOption"), rptString, FPrintOption);
    AddParam(QStringLiteral("TopMargin"), rptCurrency, QVariant::fromValue(FTopMargin));
    AddParam(QStringLiteral("BottomMargin"), rptCurrency, QVariant::fromValue(FBottomMargin));
    AddParam(QStringLiteral("DateFormat"), rptString, FDateFormat);
    AddParam(QStringLiteral("Header"), rptString, FHeader);
    AddParam(QStringLiteral("Footer"), rptString, FFooter);
}

// Combines the period and the switches of this run with the stored settings, which
// AddSettingVariables adds last.
void TKalmoraCustomStatementsReport::AddStatementVariables()
{
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("PrintVisitHistoryOnly"), rptBoolean, OnlyVisitHistory);
    AddParam(QStringLiteral("FitWindowEnvelope"), rptBoolean, FitWindowEnvelope);
    AddParam(QStringLiteral("NotShowFooter"), rptBoolean, NotShowFooter);
    AddParam(QStringLiteral("PrintTearOffSection"), rptBoolean, PrintTearOffSection);
    AddParam(QStringLiteral("ShowNote"), rptBoolean, ShowNote);
    AddParam(QStringLiteral("NoAging"), rptBoolean, NoAging);
    AddParam(QStringLiteral("ShowClientFileNumber"), rptBoolean, ShowClientFileNumber);
    AddParam(QStringLiteral("NoCreditCardInfo"), rptBoolean, NoCreditCardInfo);
    AddParam(QStringLiteral("StatementNote"), rptString, StatementNote);
    AddSettingVariables();
}

// The category number is written as decimal text, while the switches go through WriteFlag as
// booleans.
void TKalmoraCustomStatementsReport::WriteContactLogOptions(QDomElement &ANode)
{
    WriteOption(&ANode, QStringLiteral("statementheader"), LocationType);
    WriteFlag(ANode, "enablecontactlog", EnableContactLog);
    WriteOption(&ANode, QStringLiteral("contactlogcategory"), QString::number(ContactLogCategoryID));
    WriteOption(&ANode, QStringLiteral("contactlogcomment"), ContactLogComment);
    WriteFlag(ANode, "markedascompleted", MarkedAsCompleted);
    WriteFlag(ANode, "nocreditcardinfo", NoCreditCardInfo);
}

void TKalmoraCustomStatementsReport::WriteFlag(QDomElement &ANode, const char *AName, bool AValue)
{
    WriteOption(&ANode, QLatin1String(AName), AValue);
}
