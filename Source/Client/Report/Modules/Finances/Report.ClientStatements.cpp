/*
 * Supplies what sets client statements apart from the base statements report. StatementParams
 * describes the server query, AddVariables the values the template sees, and WriteOptions the
 * settings saved with the report. The members read here are plain options set beforehand; apart
 * from the two lists it fills, StatementParams changes nothing. An option that must affect both
 * the rows and the saved settings has to appear in StatementParams as well as in WriteOptions.
 */
#include "Modules/Finances/Report.ClientStatements.h"

#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Modules.h"

#include <QDomElement>

// The ID comes from the module table's row for this name; StatementParams sends the same number as
// "ActionID".
int TKalmoraCustomClientStatementsReport::ReportID()
{
    return KalmoraReportModuleRow(u"ClientStatements").ID;
}

QString TKalmoraCustomClientStatementsReport::StatementsName() const
{
    return QStringLiteral("ClientStatements");
}

// Names and values are paired by position, 23 of each, so an entry added, removed or moved in one
// list needs the same change in the other. Resources() must be set by the time this is called,
// because the session's user is read from it.
void TKalmoraCustomClientStatementsReport::StatementParams(QStringList &ANames, QVariantList &AValues) const
{
    ANames = QStringList{QStringLiteral("CrossIncident"),        QStringLiteral("StartDate"),
                         QStringLiteral("EndDate"),              QStringLiteral("IncidentID"),
                         QStringLiteral("OverDueDaysFrom"),      QStringLiteral("OverDueDaysTo"),
                         QStringLiteral("ClientQueueID"),        QStringLiteral("LocationType"),
                         QStringLiteral("ProviderInfo"),         QStringLiteral("OnlyVisitHistory"),
                         QStringLiteral("ShowDiagnosticDetails"), QStringLiteral("OnlyDayTotals"),
                         QStringLiteral("DayVisitPhrase"),       QStringLiteral("NoZeroCreditStatements"),
                         QStringLiteral("NoFullPaidItems"),      QStringLiteral("UseBillingProvider"),
                         QStringLiteral("ShowPayorPaymentDetail"), QStringLiteral("OnlyClientCharges"),
                         QStringLiteral("IncludeModifiers"),     QStringLiteral("DivisionID"),
                         QStringLiteral("LocationID"),           QStringLiteral("ActionID"),
                         QStringLiteral("UserID")};
    // Flags travel as Y/N texts. Both dates are sent as midnight at the start of the day, so an
    // EndDate of 31 March goes out as 31 March 00:00. The const_cast is needed because ReportID is
    // not const; here it only looks up a row.
    AValues = QVariantList{BoolToYN(CrossIncident),
                           QDateTime(StartDate, QTime(0, 0)),
                           QDateTime(EndDate, QTime(0, 0)),
                           IncidentID,
                           OverDueDaysFrom,
                           OverDueDaysTo,
                           FClientQueueID,
                           LocationType,
                           ProviderInfo,
                           BoolToYN(OnlyVisitHistory),
                           BoolToYN(ShowDiagnosticDetails),
                           BoolToYN(OnlyDayTotals),
                           DayVisitPhrase,
                           BoolToYN(NoZeroCreditStatements),
                           BoolToYN(NoFullPaidItems),
                           BoolToYN(UseBillingProvider),
                           BoolToYN(ShowPayorPaymentDetail),
                           BoolToYN(OnlyClientCharges),
                           BoolToYN(IncludeModifiers),
                           DivisionID,
                           LocationID,
                           const_cast<TKalmoraCustomClientStatementsReport *>(this)->ReportID(),
                           Resources()->Session().UserID};
}

void TKalmoraCustomClientStatementsReport::AddVariables()
{
    AddParam(QStringLiteral("ProviderInfo"), rptString, ProviderInfo);
    AddStatementVariables();
}

// The base writes its options first and its answer is not used; the result is true in each case.
bool TKalmoraCustomClientStatementsReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomStatementsReport::WriteOptions(Node);
    WriteFlag(Node, "printvisithistoryonly", OnlyVisitHistory);
    WriteFlag(Node, "showdiagnosticdetails", ShowDiagnosticDetails);
    WriteFlag(Node, "showdaytotalonly", OnlyDayTotals);
    WriteOption(&Node, QStringLiteral("dayvisitphrase"), DayVisitPhrase);
    WriteFlag(Node, "crossincidents", CrossIncident);
    WriteFlag(Node, "notshowzeroorcredit", NoZeroCreditStatements);
    WriteFlag(Node, "notshowfullpaidservices", NoFullPaidItems);
    // The five flags from here to the client file number are saved but are not query parameters,
    // so changing one leaves the server request as it was.
    WriteFlag(Node, "printtearoff", PrintTearOffSection);
    WriteFlag(Node, "notshowfooter", NotShowFooter);
    WriteFlag(Node, "fitwindowenvelope", FitWindowEnvelope);
    WriteFlag(Node, "notshowagingsummary", NoAging);
    WriteFlag(Node, "showclientfilenumber", ShowClientFileNumber);
    WriteContactLogOptions(Node);
    WriteOption(&Node, QStringLiteral("providerinfo"), ProviderInfo);
    WriteFlag(Node, "usebillingprovider", UseBillingProvider);
    WriteFlag(Node, "showpayorpaymentdetail", ShowPayorPaymentDetail);
    WriteFlag(Node, "onlyclientcharges", OnlyClientCharges);
    WriteFlag(Node, "includemodifiers", IncludeModifiers);
    return true;
}
