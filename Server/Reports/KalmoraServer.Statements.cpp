// Statements on the development server: the practice's statement settings
// (print option and margins, date format, header, footer, note and the
// e-mail text), the address each client's statements are mailed to, and the
// statement rows: per paying party the posted services of a date range with
// what the insurers and the client paid, adjusted and still owe, numbered
// from 1 per statement, with the statement's aging (by days before the end
// date) and its e-mail fields.
// Its demo needs the clients and payments of the accounts areas, so this
// unit registers after them (areas register in link order).
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerStatementsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int ClientStatementsID = KalmoraScreens::ClientStatementsReport;
constexpr int AccountStatementsID = KalmoraScreens::AccountStatementsReport;

const QStringList ClientStatementParams{
    QStringLiteral("CrossIncident"),       QStringLiteral("StartDate"),          QStringLiteral("EndDate"),
    QStringLiteral("IncidentID"),          QStringLiteral("OverDueDaysFrom"),    QStringLiteral("OverDueDaysTo"),
    QStringLiteral("ClientQueueID"),       QStringLiteral("LocationType"),       QStringLiteral("ProviderInfo"),
    QStringLiteral("OnlyVisitHistory"),    QStringLiteral("ShowDiagnosticDetails"), QStringLiteral("OnlyDayTotals"),
    QStringLiteral("DayVisitPhrase"),      QStringLiteral("NoZeroCreditStatements"), QStringLiteral("NoFullPaidItems"),
    QStringLiteral("UseBillingProvider"),  QStringLiteral("ShowPayorPaymentDetail"), QStringLiteral("OnlyClientCharges"),
    QStringLiteral("IncludeModifiers"),    QStringLiteral("DivisionID"),         QStringLiteral("LocationID"),
    QStringLiteral("ActionID"),            QStringLiteral("UserID")};

const QStringList AccountStatementParams{
    QStringLiteral("StatementType"),       QStringLiteral("CrossIncident"),      QStringLiteral("StartDate"),
    QStringLiteral("EndDate"),             QStringLiteral("IncidentID"),         QStringLiteral("OverDueDaysFrom"),
    QStringLiteral("OverDueDaysTo"),       QStringLiteral("PayorQueueID"),       QStringLiteral("ClientQueueID"),
    QStringLiteral("LocationType"),        QStringLiteral("OnlyVisitHistory"),   QStringLiteral("OnlyInvoicedServices"),
    QStringLiteral("ShowFeeDetails"),      QStringLiteral("ShowDiagnosticDetails"), QStringLiteral("OnlyDayTotals"),
    QStringLiteral("DayVisitPhrase"),      QStringLiteral("OnlyYourPortion"),    QStringLiteral("NotShowAdjustments"),
    QStringLiteral("NotShowPayments"),     QStringLiteral("ShowFullSplitInfo"),  QStringLiteral("NotZeroStatements"),
    QStringLiteral("NoFullPaidItems"),     QStringLiteral("NoProviderLicense"),  QStringLiteral("IncludeModifiers"),
    QStringLiteral("DivisionID"),          QStringLiteral("LocationID"),         QStringLiteral("ActionID"),
    QStringLiteral("UserID")};

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("STATEMENT_SETTINGS"),
                    {{"PRINT_OPTION", "VARCHAR(1)"},    {"TOP_MARGIN", "CURRENCY"},      {"BOTTOM_MARGIN", "CURRENCY"},
                     {"DATE_FORMAT", "VARCHAR(64)"},    {"HEADER", "TEXT"},              {"FOOTER", "TEXT"},
                     {"NOTE", "TEXT"},                  {"FROM_ADDRESS", "VARCHAR(64)"}, {"FROM_FULLNAME", "VARCHAR(1024)"},
                     {"EMAIL_SUBJECT", "VARCHAR(1024)"}, {"EMAIL_HEADER", "TEXT"},       {"EMAIL_FOOTER", "TEXT"}});
        // Where a contact's statements are mailed, when not to its own e-mail.
        EnsureTable(db, QStringLiteral("STATEMENT_EMAIL"),
                    {{"EMAIL", "VARCHAR(64)"}, {"CC_EMAIL", "VARCHAR(64)"}}, "CONTACT_ID INTEGER PRIMARY KEY");
    });
}

TSOAReply StatementSettings(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, QStringList{});
    return ReportRows(server, call, QStringLiteral("SELECT PRINT_OPTION, TOP_MARGIN, BOTTOM_MARGIN, DATE_FORMAT, HEADER, FOOTER FROM "
            "STATEMENT_SETTINGS ORDER BY ID LIMIT 1"),
        {});
}

// "StatementsNote": the note the options screens offer for the statements.
TSOAReply StatementsNote(TKalmoraServer &server, TCall &)
{
    return Value(server.Scalar(QStringLiteral("SELECT COALESCE(NOTE, '') FROM STATEMENT_SETTINGS ORDER BY ID LIMIT 1")));
}

// The e-mail columns of a statement whose paying party is PC, for client C:
// the statement template of the office joined as ST where it keeps one, else
// the practice's statement settings (or the senders given).
QHash<QString, QString> EmailColumns(const QString &AFromAddress = QStringLiteral("SS.FROM_ADDRESS"),
                                     const QString &AFromName = QStringLiteral("SS.FROM_FULLNAME"))
{
    QHash<QString, QString> c = OfficeMailTemplate(
        QStringLiteral("STATEMENT"), QStringLiteral("ST"),
        {{QStringLiteral("HELLO_NAME"), QStringLiteral("TRIM(COALESCE(PC.FIRST_NAME, '') || ' ' || COALESCE(PC.LAST_NAME, ''))")},
         {QStringLiteral("FROM_ADDRESS"), AFromAddress},
         {QStringLiteral("FROM_FULLNAME"), AFromName},
         {QStringLiteral("EMAIL_SUBJECT"), QStringLiteral("SS.EMAIL_SUBJECT")},
         {QStringLiteral("EMAIL_HEADER"), QStringLiteral("SS.EMAIL_HEADER")},
         {QStringLiteral("EMAIL_FOOTER"), QStringLiteral("SS.EMAIL_FOOTER")}});
    c.insert(QStringLiteral("TO_FULLNAME"), PersonNameSql(QStringLiteral("PC")));
    c.insert(QStringLiteral("TO_ADDRESS"),
             QStringLiteral("COALESCE(SE.EMAIL, NULLIF(PC.HOME_EMAIL, ''), SEC.EMAIL, NULLIF(C.HOME_EMAIL, ''))"));
    c.insert(QStringLiteral("CC_ADDRESS"), QStringLiteral("COALESCE(SE.CC_EMAIL, SEC.CC_EMAIL)"));
    return c;
}

// The joins of the e-mail columns: the party PC, its and the client's mail
// addresses, the settings, the statement template of the office AOffice
// (the statement's header office).
QString EmailJoins(const QString &AOffice)
{
    return QStringLiteral("LEFT JOIN STATEMENT_EMAIL SE ON SE.CONTACT_ID = PC.ID LEFT JOIN STATEMENT_EMAIL SEC ON "
                          "SEC.CONTACT_ID = C.ID LEFT JOIN (SELECT * FROM STATEMENT_SETTINGS ORDER BY ID LIMIT 1) SS ON "
                          "1 = 1 LEFT JOIN LOCATION_SCHEDULE ST ON ST.LOCATION_ID = ") +
           AOffice;
}

// The party that pays a client's own charges: the guardian when there is one.
QString GuardianOrClient()
{
    return QStringLiteral("COALESCE((SELECT MAX(G.ID) FROM CLIENT_GUARDIAN G WHERE G.CLIENT_ID = C.ID AND "
                          "COALESCE(G.DELETED, 'N') <> 'Y'), C.ID)");
}

QString PartyJoin()
{
    return QStringLiteral("LEFT JOIN CONTACT PC ON PC.ID = ") + GuardianOrClient();
}

// "StatementEmailInfo"(PartyID, ClientID, IncidentID, LocationType): where the
// statement of one client goes; PartyID 0 or the client: its paying party.
// An incident above 0 must be the client's (no row otherwise). The mail is
// sent from the practice's statement sender, or where that is blank from the
// office the statement's header names (LocationType "S" the office of the
// first service, of the incident when one is given; else the client's office).
TSOAReply StatementEmailInfo(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("PartyID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
                       QStringLiteral("LocationType")});
    const QString locationType = VarToStr(call.Param(QStringLiteral("LocationType"))).trimmed().toUpper();
    if (!locationType.isEmpty() && locationType != QLatin1String("B") && locationType != QLatin1String("S"))
        throw Exception(QStringLiteral("Invalid value <%1> of LocationType.").arg(locationType));
    const int incident = ParamID(call, QStringLiteral("IncidentID"));
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    QHash<QString, QString> known =
        EmailColumns(QStringLiteral("COALESCE(NULLIF(SS.FROM_ADDRESS, ''), NULLIF(HL.EMAIL, ''))"),
                     QStringLiteral("COALESCE(NULLIF(SS.FROM_FULLNAME, ''), NULLIF(HL.COMPANY_NAME, ''))"));
    known.insert(QStringLiteral("PARTY_ID"), QStringLiteral("PC.ID"));
    known.insert(QStringLiteral("CLIENT_ID"), QStringLiteral("C.ID"));
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    const int party = ParamID(call, QStringLiteral("PartyID"));
    const int client = ParamID(call, QStringLiteral("ClientID"));
    const QString partyJoin = party > 0 && party != client ? QStringLiteral("LEFT JOIN CONTACT PC ON PC.ID = ?")
                                                           : PartyJoin();
    const QString headerLocation =
        locationType == QLatin1String("S")
            ? QStringLiteral("(SELECT S.SERVICELOCATION_ID FROM SERVICE_TRANSACTION S JOIN INCIDENT SI ON SI.ID = "
                             "S.INCIDENT_ID WHERE SI.CLIENT_ID = C.ID AND (? <= 0 OR SI.ID = ?) AND "
                             "S.SERVICELOCATION_ID IS NOT NULL ORDER BY S.SERVICE_DATE, S.ID LIMIT 1)")
            : QStringLiteral("C.LOCATION_ID");
    QVariantList binds;
    if (party > 0 && party != client)
        binds << party;
    if (locationType == QLatin1String("S"))
        binds << incident << incident;
    binds << client << incident << incident;
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM CONTACT C %2 LEFT JOIN LOCATIONS HL ON HL.ID = %4 %3 WHERE C.ID = ? AND (? <= 0 OR "
                       "EXISTS (SELECT 1 FROM INCIDENT EI WHERE EI.ID = ? AND EI.CLIENT_ID = C.ID))")
            .arg(columns, partyJoin, EmailJoins(QStringLiteral("HL.ID")), headerLocation),
        binds);
}

// The services of the statements, one row per service with its money: the
// scope (a client queue, an incident or a queue of incidents), the range and
// the division and location chosen.
// A payor queue of its own makes payor statements: the payors' charge lines,
// each payor's statement per client; else the clients' own statements.
int PayorQueue(const TCall &call)
{
    const int payors = ParamID(call, QStringLiteral("PayorQueueID"));
    return payors > 0 && payors != ParamID(call, QStringLiteral("ClientQueueID")) ? payors : 0;
}

// The provider of a service line as the statement names it: the billing
// provider when the client statement asks for it, the licence (NPI) number
// unless suppressed; empty when no provider is to be shown.
QString ProviderInfoSql(const TCall &call)
{
    const QString mode = call.HasParam(QStringLiteral("ProviderInfo"))
                             ? VarToStr(call.Param(QStringLiteral("ProviderInfo"))).trimmed().toUpper()
                             : BoolToYN(ParamYes(call, QStringLiteral("NoProviderLicense")));
    if (mode == QLatin1String("X"))
        return QString();
    const QString id = ParamYes(call, QStringLiteral("UseBillingProvider")) ? QStringLiteral("COALESCE(S.BILLINGPROVIDER_ID, S.PROVIDER_ID)")
                                                                              : QStringLiteral("S.PROVIDER_ID");
    const QString name = QStringLiteral("(SELECT TRIM(COALESCE(PV.LAST_NAME, '') || COALESCE(', ' || NULLIF(PV.FIRST_NAME, ''), '') "
                                        "|| COALESCE(', ' || NULLIF(PV.CREDENTIALS, ''), '')) FROM CONTACT PV WHERE PV.ID = %1)")
                             .arg(id);
    const QString npi = mode == QLatin1String("Y")
                            ? QString()
                            : QStringLiteral(" || COALESCE(', NPI# ' || NULLIF((SELECT PL.LICENSE FROM PROVIDER PL WHERE PL.ID = %1), ''), '')")
                                  .arg(id);
    return QStringLiteral("NULLIF(COALESCE(%1, '')%2, '')").arg(name, npi);
}

// A service line's text: the fee code with fee details, the modifiers, and
// under it the provider, the incident's diagnoses and the other parties'
// shares, each only when asked for.
QString ServiceDescriptionSql(const TCall &call, const QString &AParty, const QString &AProvider)
{
    QString text = QStringLiteral("COALESCE(S.DESCRIPTION, FE.DESCRIPTION, '')");
    if (ParamYes(call, QStringLiteral("ShowFeeDetails")))
        text = QStringLiteral("COALESCE(NULLIF(FE.CODE, '') || ' ', '') || ") + text;
    if (ParamYes(call, QStringLiteral("IncludeModifiers")))
        text += QStringLiteral(" || COALESCE(' [' || NULLIF(TRIM(COALESCE(S.MODIFIER1, '') || ' ' || COALESCE(S.MODIFIER2, '') || ' ' "
                               "|| COALESCE(S.MODIFIER3, '') || ' ' || COALESCE(S.MODIFIER4, '')), '') || ']', '')");
    if (!AProvider.isEmpty())
        text += QStringLiteral(" || COALESCE(CHAR(10) || 'Provider: ' || %1, '')").arg(AProvider);
    if (ParamYes(call, QStringLiteral("ShowDiagnosticDetails")))
        text += QStringLiteral(
            " || COALESCE(CHAR(10) || 'Diagnosis: ' || (SELECT GROUP_CONCAT(CODE, ', ') FROM (SELECT DG.CODE FROM "
            "INCIDENT_DIAGNOSIS XD JOIN DIAGNOSIS DG ON DG.ID = XD.DIAGNOSIS_ID WHERE XD.INCIDENT_ID = I.ID AND "
            "COALESCE(XD.DELETED, 'N') <> 'Y' ORDER BY XD.ORDINAL, XD.ID)), '')");
    if (ParamYes(call, QStringLiteral("ShowFullSplitInfo")))
        text += QStringLiteral(
                    " || COALESCE((SELECT GROUP_CONCAT(LINE, '') FROM (SELECT CHAR(10) || 'Split: ' || COALESCE(OC.DISPLAY_NAME, "
                    "TRIM(COALESCE(OC.LAST_NAME, '') || COALESCE(', ' || NULLIF(OC.FIRST_NAME, ''), ''))) || ' ' || "
                    "printf('%.2f', %2) AS LINE FROM TRANSACTION_FEE O JOIN CONTACT OC ON OC.ID = "
                    "O.PARTY_ID WHERE O.TRANSACTION_ID = S.ID AND O.PARTY_ID <> %1 AND COALESCE(O.DELETED, 'N') <> 'Y' "
                    "ORDER BY O.ID)), '')")
                    .arg(AParty, KalmoraPaymentLedger::LineChargedSql(QStringLiteral("O")));
    return text;
}

// An invoice-based statement ("StatementType" 2) lists the invoices dated in
// the range, one line each with what their services were charged, instead of
// the services: only invoiced lines count, each under the live invoice that
// holds it, and it ages from the invoice's date.
bool InvoiceBased(const TCall &call)
{
    return call.HasParam(QStringLiteral("StatementType")) && ParamID(call, QStringLiteral("StatementType"), 1) == 2;
}

QString ServiceSelection(const TCall &call, QVariantList &ABinds)
{
    using namespace KalmoraPaymentLedger;
    const int incident = ParamID(call, QStringLiteral("IncidentID"));
    const int payors = PayorQueue(call);
    const int clients = ParamID(call, QStringLiteral("ClientQueueID"));
    const bool invoices = InvoiceBased(call);
    const QString queue = QStringLiteral("(SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ?)");
    const QString dated = invoices ? QStringLiteral("V.INVOICE_DATE") : QStringLiteral("S.SERVICE_DATE");
    QStringList where{LiveChargeLineCondition(QStringLiteral("F"), QStringLiteral("S")), dated + QStringLiteral(" >= ?"),
                      dated + QStringLiteral(" <= ?")};
    ABinds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
    if (payors > 0) {
        where << QStringLiteral("F.PARTY_ID IN ") + queue;
        ABinds << payors;
    }
    if (incident > 0) {
        where << QStringLiteral("I.ID = ?");
        ABinds << incident;
    } else if (incident == -2 || payors == 0 || clients > 0) {
        where << (incident == -2 ? QStringLiteral("I.ID IN ") : QStringLiteral("I.CLIENT_ID IN ")) + queue;
        ABinds << clients;
    }
    if (ParamYes(call, QStringLiteral("OnlyInvoicedServices")))
        where << BilledLineCondition(QStringLiteral("F"));
    if (invoices)
        where << QStringLiteral("V.ID IS NOT NULL");
    for (const auto &[param, column] : {std::pair{"DivisionID", "I.DIVISION_ID"}, {"LocationID", "S.SERVICELOCATION_ID"}}) {
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(param), QLatin1String(column) + QStringLiteral(" = ?"),
                                                 where, ABinds);
    }
    const QString party = payors > 0 ? QStringLiteral("F.PARTY_ID") : QStringLiteral("I.CLIENT_ID");
    const QString provider = ProviderInfoSql(call);
    const QString invoiceJoin = invoices ? QStringLiteral(
                                               "LEFT JOIN INVOICE V ON V.ID = (SELECT MAX(L.INVOICE_ID) FROM INVOICE_LINE L "
                                               "JOIN INVOICE X ON X.ID = L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = F.ID AND "
                                               "COALESCE(X.DELETED, 'N') <> 'Y')")
                                         : QString();
    return QStringLiteral(
               "SELECT S.ID AS SID, F.ID AS FID, I.CLIENT_ID AS CID, %5 AS PID, I.ID AS IID, I.DESCRIPTION AS IDESC, "
               "%8 AS SDATE, %6 AS SDESC, %7 AS PINFO, S.SERVICELOCATION_ID AS "
               "SLOC, F.PARTY_ID = %5 AS OWN, %3 AS AMT, %1 AS PAID, %2 AS ADJ, %9 AS INVID FROM "
               "SERVICE_TRANSACTION S JOIN INCIDENT I ON I.ID = S.INCIDENT_ID JOIN TRANSACTION_FEE F ON "
               "F.TRANSACTION_ID = S.ID LEFT JOIN FEE FE ON FE.ID = S.FEE_ID %10 WHERE %4")
        .arg(LineAppliedSql(TApplied::Payments, QStringLiteral("F")), LineAppliedSql(TApplied::WriteOffs, QStringLiteral("F")),
             LineChargedSql(QStringLiteral("F")),
             where.join(QStringLiteral(" AND ")), party,
             invoices ? QStringLiteral("'Invoice #' || V.INVOICE_NO") : ServiceDescriptionSql(call, party, provider),
             provider.isEmpty() || invoices ? QStringLiteral("NULL") : provider, dated)
        .arg(invoices ? QStringLiteral("V.ID") : QStringLiteral("NULL"), invoiceJoin);
}

// The payments and adjustments on a statement's services, one row each
// after the services (GROUP_ID 2, the amount as a credit in CHARGE): the
// paying party's own, on a client statement also the insurers' when their
// detail is asked for; none for a visit history, where left out, or on a
// service the statement does not show.
QString ActivitySelection(const TCall &call, bool AAnyOfTheDay)
{
    if (ParamYes(call, QStringLiteral("OnlyVisitHistory")))
        return QStringLiteral("SELECT SID, SKEY0, SDATE, SDESC, AMT AS CHARGE FROM FL WHERE 0");
    // Only on the services the statement shows.
    QStringList where{KalmoraPaymentLedger::LiveLineCondition(),
                      QStringLiteral("EXISTS (SELECT 1 FROM TF WHERE TF.SKEY = FL.SKEY0 AND TF.SDATE = FL.SDATE AND "
                                     "(TF.SID = FL.SID OR %1))")
                          .arg(AAnyOfTheDay ? QStringLiteral("1") : QStringLiteral("0"))};
    if (!ParamYes(call, QStringLiteral("ShowPayorPaymentDetail")))
        where << QStringLiteral("FL.OWN");
    if (ParamYes(call, QStringLiteral("NotShowPayments")))
        where << QStringLiteral("COALESCE(H.WRITE_OFF, 'N') = 'Y'");
    if (ParamYes(call, QStringLiteral("NotShowAdjustments")))
        where << QStringLiteral("COALESCE(H.WRITE_OFF, 'N') <> 'Y'");
    return QStringLiteral(
               "SELECT -P.ID AS SID, FL.SKEY0 AS SKEY0, H.PAYMENT_DATE AS SDATE, CASE WHEN COALESCE(H.WRITE_OFF, 'N') "
               "= 'Y' THEN 'Adjustment' ELSE 'Payment' END || COALESCE(' - ' || NULLIF(PM.DESCRIPTION, ''), '') || "
               "CASE WHEN FL.OWN THEN '' ELSE COALESCE(' (' || COALESCE(PP.DISPLAY_NAME, TRIM(COALESCE(PP.LAST_NAME, "
               "'') || COALESCE(', ' || NULLIF(PP.FIRST_NAME, ''), ''))) || ')', '') END AS SDESC, -CAST(P.AMOUNT AS "
               "REAL) AS CHARGE FROM FL JOIN PAYMENT P ON P.TRANSACTIONFEE_ID = FL.FID JOIN PAYMENT_HEADER H ON H.ID = "
               "P.PAYMENTHEADER_ID LEFT JOIN PAYMENTMETHOD PM ON PM.ID = H.PAYMENTMETHOD_ID LEFT JOIN CONTACT PP ON "
               "PP.ID = H.PARTY_ID WHERE %1")
        .arg(where.join(QStringLiteral(" AND ")));
}

// The services summed per service (per day with day totals, under the day
// visit phrase), the statement filters applied, numbered per statement with
// the statement's totals and aging, then the statements' payment rows.
QString NumberedServices(const TCall &call, const QString &AFees, QVariantList &ABinds)
{
    // Binds in statement order: the services' (already in ABinds), the day
    // phrase, two end dates, the overdue range.
    // An invoice's services are one line, as a day's are with day totals.
    const bool invoices = InvoiceBased(call);
    const bool dayTotals = ParamYes(call, QStringLiteral("OnlyDayTotals")) && !ParamYes(call, QStringLiteral("OnlyVisitHistory")) &&
                           !invoices;
    const QString phrase = VarToStr(call.Param(QStringLiteral("DayVisitPhrase"))).trimmed();
    if (dayTotals)
        ABinds << phrase;
    const QString end = ParamDay(call, QStringLiteral("EndDate"));
    ABinds << end << end;
    const QString key = ParamYes(call, QStringLiteral("CrossIncident"))
                            ? QStringLiteral("PID || '-' || CID")
                            : QStringLiteral("PID || '-' || CID || '-' || IID");
    QStringList serviceFilter{QStringLiteral("1 = 1")};
    if (ParamYes(call, QStringLiteral("OnlyClientCharges")) || ParamYes(call, QStringLiteral("OnlyYourPortion")))
        serviceFilter << QStringLiteral("PAT_PORTION <> 0");
    if (ParamYes(call, QStringLiteral("NoFullPaidItems")))
        serviceFilter << QStringLiteral("(ROUND(PAT_BALANCE, 2) <> 0 OR ROUND(INS_PORTION - INS_PAID - INS_ADJ, 2) <> 0)");
    QStringList statementFilter{QStringLiteral("1 = 1")};
    if (ParamYes(call, QStringLiteral("NoZeroCreditStatements")) || ParamYes(call, QStringLiteral("NotZeroStatements")))
        statementFilter << QStringLiteral("ROUND(STMT_BALANCE, 2) > 0");
    const int from = ParamID(call, QStringLiteral("OverDueDaysFrom")), to = ParamID(call, QStringLiteral("OverDueDaysTo"));
    if (from > 0 || to > 0) {
        statementFilter << QStringLiteral("OVERDUE BETWEEN ? AND ?");
        ABinds << qMax(from, 0) << qMax(to, 0);
    }
    const auto exact = [](const char *AAmount) { return KalmoraPaymentLedger::ExactSumSql(QLatin1String(AAmount)); };
    // The statement's totals and aging beside each row, summed as exactly.
    const auto total = [](const char *AAmount) {
        return KalmoraPaymentLedger::ExactSumOverSql(QLatin1String(AAmount), QStringLiteral("W"));
    };
    const QString age = QStringLiteral("(julianday(?) - julianday(SDATE))");
    const QString aging = total("CASE WHEN %1 THEN PAT_BALANCE ELSE 0 END");
    // A day's services are one line: the day's first service stands for them.
    const QString perService =
        invoices    ? QStringLiteral("MIN(SID) AS SID, CID, PID, IID, MAX(IDESC) AS IDESC, SDATE, MAX(SDESC) AS SDESC, NULL AS "
                                     "PINFO, MIN(SLOC) AS SLOC, INVID")
        : dayTotals ? QStringLiteral("MIN(SID) AS SID, CID, PID, IID, MAX(IDESC) AS IDESC, SDATE, ? AS "
                                     "SDESC, NULL AS PINFO, MIN(SLOC) AS SLOC, NULL AS INVID")
                    : QStringLiteral("SID, CID, PID, IID, IDESC, SDATE, SDESC, PINFO, SLOC, INVID");
    const QString grouping = invoices    ? QStringLiteral("PID, CID, IID, INVID")
                             : dayTotals ? QStringLiteral("PID, CID, IID, SDATE")
                                         : QStringLiteral("SID, PID");
    const QString columns = QStringLiteral(
        "SID, CID, PID, IID, IDESC, SDATE, SDESC, PINFO, SLOC, CHARGE, INS_PORTION, INS_PAID, INS_ADJ, PAT_PORTION, "
        "PAT_PAID, PAT_BALANCE, GROUP_ID, SKEY, AGE, STMT_BALANCE, STMT_CHARGE, STMT_PAID, OVERDUE, AMOUNT0, AMOUNT1, "
        "AMOUNT2, AMOUNT3, FIRST_LOC, INVID");
    return QStringLiteral(
               "WITH FL0 AS (%1), FL AS (SELECT FL0.*, %2 AS SKEY0 FROM FL0), SV AS (SELECT %10, %14 AS CHARGE, %15 AS "
               "INS_PORTION, %16 AS INS_PAID, %17 AS INS_ADJ, %18 AS PAT_PORTION, %19 AS PAT_PAID, %20 AS PAT_BALANCE, 1 AS "
               "GROUP_ID FROM FL GROUP BY %11), K AS (SELECT SV.*, %2 AS SKEY, "
               "%3 AS AGE FROM SV WHERE %4), T AS (SELECT K.*, %21 AS STMT_BALANCE, %22 AS STMT_CHARGE, %23 AS STMT_PAID, "
               "MAX(CASE WHEN PAT_BALANCE > 0 THEN "
               "CAST(%3 AS INTEGER) END) OVER W AS OVERDUE, %5 AS AMOUNT0, %6 AS AMOUNT1, %7 AS AMOUNT2, %8 AS AMOUNT3, "
               "FIRST_VALUE(SLOC) OVER (PARTITION BY SKEY ORDER BY SDATE, SID) AS FIRST_LOC FROM K WINDOW W AS "
               "(PARTITION BY SKEY)), TF AS (SELECT %12 FROM T WHERE %9), A AS (%13) SELECT * FROM TF UNION ALL "
               "SELECT A.SID, X.CID, X.PID, X.IID, X.IDESC, A.SDATE, A.SDESC, NULL, X.SLOC, A.CHARGE, NULL, NULL, NULL, "
               "NULL, NULL, NULL, 2, X.SKEY, NULL, X.STMT_BALANCE, X.STMT_CHARGE, X.STMT_PAID, X.OVERDUE, X.AMOUNT0, "
               "X.AMOUNT1, X.AMOUNT2, X.AMOUNT3, X.FIRST_LOC, NULL FROM A JOIN (SELECT * FROM TF GROUP BY SKEY) X ON "
               "X.SKEY = A.SKEY0")
        .arg(AFees, key, age, serviceFilter.join(QStringLiteral(" AND ")), aging.arg(QStringLiteral("AGE <= 30")),
             aging.arg(QStringLiteral("AGE > 30 AND AGE <= 60")), aging.arg(QStringLiteral("AGE > 60 AND AGE <= 90")),
             aging.arg(QStringLiteral("AGE > 90")), statementFilter.join(QStringLiteral(" AND ")))
        .arg(perService, grouping, columns, ActivitySelection(call, dayTotals || invoices))
        // Each service's money summed exactly: a balance left of float sums was "overdue".
        .arg(exact("AMT"), exact("CASE WHEN OWN THEN 0 ELSE AMT END"), exact("CASE WHEN OWN THEN 0 ELSE PAID END"),
             exact("CASE WHEN OWN THEN 0 ELSE ADJ END"), exact("CASE WHEN OWN THEN AMT ELSE 0 END"),
             exact("CASE WHEN OWN THEN PAID ELSE 0 END"), exact("CASE WHEN OWN THEN AMT - PAID - ADJ ELSE 0 END"))
        .arg(total("PAT_BALANCE"), total("CHARGE"), total("PAT_PAID + INS_PAID"));
}

// The columns of both statement functions by name; a declared field not
// named here is empty.
QHash<QString, QString> StatementColumns(const QString &ALocationType, bool AInsurerDetail, bool ACrossIncident)
{
    const QString headerLocation = ALocationType == QLatin1String("S") ? QStringLiteral("N.FIRST_LOC")
                                                                       : QStringLiteral("COALESCE(C.LOCATION_ID, N.FIRST_LOC)");
    // The paying party's money for the client not applied yet, as the ledger
    // counts it: of the statement's incident (and hers tied to none), or of
    // all her incidents on a cross-incident statement.
    const QString unapplied = KalmoraPaymentLedger::UnappliedSql(
        QStringLiteral("H.CLIENT_ID = N.CID AND COALESCE(H.PARTY_ID, H.CLIENT_ID) = N.PID") +
        (ACrossIncident ? QString() : QStringLiteral(" AND ") + KalmoraPaymentLedger::IncidentUnappliedCondition(QStringLiteral("N.IID"))));
    QHash<QString, QString> c = EmailColumns();
    const std::pair<const char *, QString> columns[] = {
        {"COMPANY_NAME", QStringLiteral("L.COMPANY_NAME")},
        {"HAS_LOGO", QStringLiteral("'N'")},
        {"STATEMENT_ID", QStringLiteral("N.STATEMENT_ID")},
        {"PARTY_ID", QStringLiteral("PC.ID")},
        {"PARTY_NAME", PersonNameSql(QStringLiteral("PC"))},
        {"PARTY_STREET", QStringLiteral("PC.STREET")},
        {"PARTY_CITY", QStringLiteral("PC.CITY")},
        {"PARTY_REGIONCODE", QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = PC.REGION_ID)")},
        {"PARTY_POSTALCODE", QStringLiteral("PC.POSTAL_CODE")},
        {"PARTY_COUNTRYID", QStringLiteral("PC.COUNTRY_ID")},
        {"CLIENT_ID", QStringLiteral("N.CID")},
        {"CLIENT_NAME", PersonNameSql(QStringLiteral("C"))},
        {"CLIENT_STREET", QStringLiteral("C.STREET")},
        {"CLIENT_CITY", QStringLiteral("C.CITY")},
        {"CLIENT_REGIONCODE", QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = C.REGION_ID)")},
        {"CLIENT_POSTALCODE", QStringLiteral("C.POSTAL_CODE")},
        {"CLIENT_COUNTRYID", QStringLiteral("C.COUNTRY_ID")},
        {"FILE_NUMBER", QStringLiteral("CL.FILE_NUMBER")},
        {"AMOUNT0", QStringLiteral("ROUND(N.AMOUNT0, 2)")},
        {"AMOUNT1", QStringLiteral("ROUND(N.AMOUNT1, 2)")},
        {"AMOUNT2", QStringLiteral("ROUND(N.AMOUNT2, 2)")},
        {"AMOUNT3", QStringLiteral("ROUND(N.AMOUNT3, 2)")},
        {"SERVICE_DATE", QStringLiteral("N.SDATE")},
        {"FEE_DESCRIPTION", QStringLiteral("N.SDESC")},
        {"SERVICE_CHARGE", QStringLiteral("ROUND(N.CHARGE, 2)")},
        {"INSURER_PORTION", QStringLiteral("ROUND(N.INS_PORTION, 2)")},
        {"INSURER_PAIDAMT", QStringLiteral("ROUND(N.INS_PAID, 2)")},
        {"INSURER_ADJUSTEDAMT", QStringLiteral("ROUND(N.INS_ADJ, 2)")},
        {"INSURER_PAID", AInsurerDetail ? QStringLiteral("ROUND(N.INS_PAID, 2)") : QStringLiteral("NULL")},
        {"INSURER_ADJUSTED", AInsurerDetail ? QStringLiteral("ROUND(N.INS_ADJ, 2)") : QStringLiteral("NULL")},
        {"PATIENT_PORTION", QStringLiteral("ROUND(N.PAT_PORTION, 2)")},
        {"PATIENT_BALANCE", QStringLiteral("ROUND(N.PAT_BALANCE, 2)")},
        {"GROUP_ID", QStringLiteral("N.GROUP_ID")},
        {"PROVIDER_INFO", QStringLiteral("N.PINFO")},
        {"ROW_ID", QStringLiteral("N.ROW_ID")},
        {"SHOW_CLIENTINFO", QStringLiteral("CASE WHEN PC.ID <> C.ID THEN 'Y' ELSE 'N' END")},
        {"TOTAL_CHARGE", QStringLiteral("ROUND(N.STMT_CHARGE, 2)")},
        {"TOTAL_PAYMENT", QStringLiteral("ROUND(N.STMT_PAID, 2)")},
        {"TOTAL_UNAPPLIED", QStringLiteral("ROUND(%1, 2)").arg(unapplied)},
        {"DUE_AMOUNT", QStringLiteral("ROUND(N.STMT_BALANCE - %1, 2)").arg(unapplied)},
        {"HEADERLOCATION_ID", headerLocation},
        {"INCIDENT_DESCRIPTION", QStringLiteral("N.IDESC")},
        {"INVOICEHEADER_ID", QStringLiteral("N.INVID")},
        {"TOTAL_AMOUNT", QStringLiteral("ROUND(N.CHARGE, 2)")},
        {"YOUR_PORTION", QStringLiteral("ROUND(N.PAT_PORTION, 2)")},
        {"DISPLAY_DATE", QStringLiteral("CASE WHEN N.ROW_ID = 1 OR N.SDATE <> LAG(N.SDATE) OVER (PARTITION BY N.SKEY "
                                        "ORDER BY N.ROW_ID) THEN 'Y' ELSE 'N' END")},
        {"TOTAL_TREATMENTCOST", QStringLiteral("ROUND(N.STMT_CHARGE, 2)")},
        {"TOTAL_PAYMENTS", QStringLiteral("ROUND(N.STMT_PAID, 2)")},
        {"HIDE_ZERO", QStringLiteral("'N'")},
        {"PAYOR_IS_GUARDIAN", QStringLiteral("CASE WHEN PC.ID <> C.ID AND PC.ID = %1 THEN 'Y' ELSE 'N' END").arg(GuardianOrClient())}};
    for (const auto &[name, expression] : columns)
        c.insert(QLatin1String(name), expression);
    return c;
}

// The statement rows of either report: the parties' statements numbered
// from 1 by party name, client and incident, each with its rows in date order.
TSOAReply StatementRows(TKalmoraServer &server, TCall &call, const QStringList &AParams, int AReportID)
{
    DeclareParams(call, AParams);
    QVariantList all;
    const QString fees = ServiceSelection(call, all);
    const QString numbered = NumberedServices(call, fees, all);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    const QHash<QString, QString> known = StatementColumns(VarToStr(call.Param(QStringLiteral("LocationType"))),
                                                              ParamYes(call, QStringLiteral("ShowPayorPaymentDetail")),
                                                              ParamYes(call, QStringLiteral("CrossIncident")));
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    const QString party = PayorQueue(call) > 0 ? QStringLiteral("Q.PID") : QStringLiteral("Q.CID");
    const QString partyJoin = PayorQueue(call) > 0 ? QStringLiteral("LEFT JOIN CONTACT PC ON PC.ID = N.PID") : PartyJoin();
    const QString sql =
        QStringLiteral("WITH Q AS (%1), N AS (SELECT Q.*, DENSE_RANK() OVER (ORDER BY COALESCE(PN.DISPLAY_NAME, "
                       "PN.LAST_NAME || PN.FIRST_NAME) COLLATE NOCASE, CN.LAST_NAME COLLATE NOCASE, CN.FIRST_NAME "
                       "COLLATE NOCASE, Q.SKEY) AS STATEMENT_ID, ROW_NUMBER() OVER (PARTITION BY Q.SKEY ORDER BY "
                       "Q.GROUP_ID, Q.SDATE, Q.SID) AS ROW_ID FROM Q JOIN CONTACT CN ON CN.ID = Q.CID JOIN CONTACT PN ON PN.ID = "
                       "%6) SELECT %2 FROM N JOIN CONTACT C ON C.ID = N.CID LEFT JOIN CLIENT CL ON CL.ID = N.CID %3 %4 "
                       "LEFT JOIN LOCATIONS L ON L.ID = %5 ORDER BY N.STATEMENT_ID, N.ROW_ID")
            .arg(numbered, columns, partyJoin, EmailJoins(known.value(QStringLiteral("HEADERLOCATION_ID"))),
                 known.value(QStringLiteral("HEADERLOCATION_ID")), party);
    return FieldRows(server, call, fields, sql, all);
}

TSOAReply ClientStatements(TKalmoraServer &server, TCall &call)
{
    return StatementRows(server, call, ClientStatementParams, ClientStatementsID);
}

TSOAReply AccountStatements(TKalmoraServer &server, TCall &call)
{
    return StatementRows(server, call, AccountStatementParams, AccountStatementsID);
}

// "StatementsPayorList"(client, incident): "name=ID" of the parties billed
// for the client's services (the incident's when above 0), the client too.
TSOAReply StatementsPayorList(TKalmoraServer &server, TCall &call)
{
    const int client = VarToInt(call.Arg(0));
    const int incident = VarToInt(call.Arg(1));
    return Value(NameValueLines(
        server,
        QStringLiteral("SELECT DISTINCT COALESCE(P.DISPLAY_NAME, TRIM(COALESCE(P.LAST_NAME, '') || COALESCE(', ' || "
                       "NULLIF(P.FIRST_NAME, ''), ''))), P.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID "
                       "= F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = S.INCIDENT_ID JOIN CONTACT P ON P.ID = F.PARTY_ID "
                       "WHERE I.CLIENT_ID = ? AND (? <= 0 OR I.ID = ?) AND COALESCE(F.DELETED, 'N') <> 'Y' ORDER BY 1"),
        {client, incident, incident}));
}

void Register(TKalmoraServer &server)
{
    // The statement screens and the account views that print one client's.
    const TKalmoraAccess statementScreens =
        ReadRight(KalmoraScreens::With(KalmoraScreens::AccountViews(), {ClientStatementsID, AccountStatementsID}));
    RegisterHandlers(server, {{Report, "StatementSettings", StatementSettings, statementScreens},
                              {Lookup, "StatementsNote", StatementsNote, statementScreens},
                              {Report, "StatementEmailInfo", StatementEmailInfo, statementScreens},
                              {Report, "ClientStatements", ClientStatements,
                               ReportRight(KalmoraScreens::With(KalmoraScreens::AccountViews(), {ClientStatementsID}))},
                              {Report, "AccountStatements", AccountStatements,
                               ReportRight(KalmoraScreens::With(KalmoraScreens::AccountViews(), {AccountStatementsID}))},
                              {Lookup, "StatementsPayorList", StatementsPayorList, statementScreens}});
}

// The practice's statement settings and the mail addresses of two clients'
// statements: Rachel Dawson pays for Emily, Mia Larsen has her own.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 104")).toInt() == 0 ||
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM STATEMENT_SETTINGS")).toInt() > 0)
            return;
        SQLExec(db, QStringLiteral(
                        "INSERT INTO STATEMENT_SETTINGS (ID, PRINT_OPTION, TOP_MARGIN, BOTTOM_MARGIN, DATE_FORMAT, HEADER, "
                        "FOOTER, NOTE, FROM_ADDRESS, FROM_FULLNAME, EMAIL_SUBJECT, EMAIL_HEADER, EMAIL_FOOTER) VALUES (1, "
                        "'N', '0', '0', '', 'Thank you for choosing Kalmora Demo Clinic.', 'Please return the reply "
                        "section with your payment.', 'Payment is due within 30 days.', 'billing@kalmora-demo.example', "
                        "'Kalmora Demo Clinic Billing', 'Your statement from Kalmora Demo Clinic', 'Please find your "
                        "statement attached.', 'Kalmora Demo Clinic, 100 Main Street, Springfield')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO STATEMENT_EMAIL (CONTACT_ID, EMAIL, CC_EMAIL) VALUES (104, "
                                   "'rachel.dawson@example.com', NULL), (112, 'mia.l@example.com', NULL)"));
    });
}

} // namespace KalmoraServerStatementsArea

namespace {
const TKalmoraServerAreaRegistrar StatementsArea({"Statements", KalmoraServerStatementsArea::CreateSchema,
                                                  KalmoraServerStatementsArea::Register,
                                                  KalmoraServerStatementsArea::LoadDemo});
} // namespace
