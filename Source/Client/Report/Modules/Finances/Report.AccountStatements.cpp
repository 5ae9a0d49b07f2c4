/*
 * Turns the options of an account statement into what the server, the printed report and the saved
 * options each need. BeginQueues puts the client and payor IDs into queues, and StatementParams
 * then sends the two queue IDs with the filters and flags, so the queues have to exist first.
 * AddVariables passes on the settings the report itself reads, and WriteOptions stores the choices
 * under their own option names. The parts common to other statements come from the base class.
 */
#include "Modules/Finances/Report.AccountStatements.h"

#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Modules.h"

#include <QDomElement>

// Looked up by name in the module table; StatementParams sends the same ID as ActionID.
int TKalmoraCustomAccountStatementsReport::ReportID()
{
    return KalmoraReportModuleRow(u"AccountStatements").ID;
}

QString TKalmoraCustomAccountStatementsReport::StatementsName() const
{
    return QStringLiteral("AccountStatements");
}

// The base runs first because FClientQueueID is read right after it; if it fails, no payor queue
// is begun. The two lists are compared as text, so the same IDs in another order get a queue of
// their own. A negative payor queue ID counts as failure.
bool TKalmoraCustomAccountStatementsReport::BeginQueues()
{
    if (!TKalmoraCustomStatementsReport::BeginQueues())
        return false;
    FPayorQueueID = PayorIDs == ClientIDs ? FClientQueueID : Resources()->BeginQueue(PayorIDs);
    return FPayorQueueID >= 0;
}

void TKalmoraCustomAccountStatementsReport::StatementParams(QStringList &ANames, QVariantList &AValues) const
{
    // Names and values are matched by position: the eighth name, PayorQueueID, takes the eighth
    // value, FPayorQueueID. A parameter added or moved in one list needs the same change at the
    // same place in the other, or the later values land under wrong names.
    ANames = QStringList{QStringLiteral("StatementType"),     QStringLiteral("CrossIncident"),
                         QStringLiteral("StartDate"),         QStringLiteral("EndDate"),
                         QStringLiteral("IncidentID"),        QStringLiteral("OverDueDaysFrom"),
                         QStringLiteral("OverDueDaysTo"),     QStringLiteral("PayorQueueID"),
                         QStringLiteral("ClientQueueID"),     QStringLiteral("LocationType"),
                         QStringLiteral("OnlyVisitHistory"),  QStringLiteral("OnlyInvoicedServices"),
                         QStringLiteral("ShowFeeDetails"),    QStringLiteral("ShowDiagnosticDetails"),
                         QStringLiteral("OnlyDayTotals"),     QStringLiteral("DayVisitPhrase"),
                         QStringLiteral("OnlyYourPortion"),   QStringLiteral("NotShowAdjustments"),
                         QStringLiteral("NotShowPayments"),   QStringLiteral("ShowFullSplitInfo"),
                         QStringLiteral("NotZeroStatements"), QStringLiteral("NoFullPaidItems"),
                         QStringLiteral("NoProviderLicense"), QStringLiteral("IncludeModifiers"),
                         QStringLiteral("DivisionID"),        QStringLiteral("LocationID"),
                         QStringLiteral("ActionID"),          QStringLiteral("UserID")};
    // The period goes out as date-times at midnight, so EndDate marks the start of the last day,
    // not its end. Flags are sent in the form BoolToYN gives.
    AValues = QVariantList{StatementType,
                           BoolToYN(CrossIncident),
                           QDateTime(StartDate, QTime(0, 0)),
                           QDateTime(EndDate, QTime(0, 0)),
                           IncidentID,
                           OverDueDaysFrom,
                           OverDueDaysTo,
                           FPayorQueueID,
                           FClientQueueID,
                           LocationType,
                           BoolToYN(OnlyVisitHistory),
                           BoolToYN(OnlyInvoicedServices),
                           BoolToYN(ShowFeeDetails),
                           BoolToYN(ShowDiagnosticDetails),
                           BoolToYN(OnlyDayTotals),
                           DayVisitPhrase,
                           BoolToYN(OnlyYourPortion),
                           BoolToYN(NotShowAdjustments),
                           BoolToYN(NotShowPayments),
                           BoolToYN(ShowFullSplitInfo),
                           BoolToYN(NotZeroStatements),
                           BoolToYN(NoFullPaidItems),
                           BoolToYN(NoProviderLicense),
                           BoolToYN(IncludeModifiers),
                           DivisionID,
                           LocationID,
                           KalmoraReportModuleRow(u"AccountStatements").ID,
                           Resources()->Session().UserID};
}

void TKalmoraCustomAccountStatementsReport::AddVariables()
{
    AddParam(QStringLiteral("StatementType"), rptInteger, StatementType);
    AddParam(QStringLiteral("NotShowPayments"), rptBoolean, NotShowPayments);
    AddParam(QStringLiteral("OnlyYourPortion"), rptBoolean, OnlyYourPortion);
    AddStatementVariables();
}

bool TKalmoraCustomAccountStatementsReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomStatementsReport::WriteOptions(Node);
    // Saved counting from zero: service-based, type 1, is written as "0" and invoice-based, type
    // 2, as "1". Reading it back has to add the 1 again.
    WriteOption(&Node, QStringLiteral("reporttype"), QString::number(StatementType - 1));
    // The option names do not follow the field names: OnlyVisitHistory is saved as
    // printvisithistoryonly, and NotZeroStatements below as notshowzeroorcredit. They are the keys
    // of stored options, so a renamed key no longer matches options saved before.
    const std::pair<const char *, bool> flags[] = {
        {"printvisithistoryonly", OnlyVisitHistory}, {"showinvoicedserviceonly", OnlyInvoicedServices},
        {"showfeedetails", ShowFeeDetails},          {"showdiagnosticdetails", ShowDiagnosticDetails},
        {"showdaytotalonly", OnlyDayTotals},         {"showyourportiononly", OnlyYourPortion}};
    for (const auto &[name, value] : flags)
        WriteFlag(Node, name, value);
    // A text, so it cannot stand in the flag tables; writing it between them keeps its place in
    // the order of the options.
    WriteOption(&Node, QStringLiteral("dayvisitphrase"), DayVisitPhrase);
    const std::pair<const char *, bool> more[] = {
        {"notshowadjustments", NotShowAdjustments}, {"notshowpayments", NotShowPayments},
        {"showfullsplitinof", ShowFullSplitInfo},   {"crossincidents", CrossIncident},
        {"notshowzeroorcredit", NotZeroStatements}, {"suppressproviderlicense", NoProviderLicense},
        {"notshowfullpaidservices", NoFullPaidItems}, {"printtearoff", PrintTearOffSection},
        {"notshowfooter", NotShowFooter},           {"fitwindowenvelope", FitWindowEnvelope},
        {"notshowagingsummary", NoAging},           {"showclientfilenumber", ShowClientFileNumber}};
    for (const auto &[name, value] : more)
        WriteFlag(Node, name, value);
    WriteContactLogOptions(Node);
    WriteFlag(Node, "includemodifiers", IncludeModifiers);
    return true;
}
