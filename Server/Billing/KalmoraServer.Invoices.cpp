// The invoicing area of the development server: the three invoice runs
// (a client's, an incident's, a payor's), which gather the fee lines not yet
// invoiced into one invoice per incident, billed party and service office (per
// service date or treating provider too for a payor that takes one claim
// each), and the style lookup of an invoice. A new invoice carries a negative
// number until the invoice screen posts it; the runs answer one line
// "<number>=<style>" per invoice made, which is what the screens hand to the
// invoice output.
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.PostingRights.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Currency.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <tuple>
#include <utility>

// The schedule area's reader of date arguments (dates, day numbers or ISO text).
namespace KalmoraServerScheduleLocal {
QDate ArgDate(const QVariant &v);
}

namespace KalmoraServerInvoicesArea {

using TCall = TKalmoraServer::TCall;
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);
constexpr int AccessRight = 0x8000;
// Without a style of the party's own: the generic invoice.
constexpr int GenericInvoiceStyle = 2;

using KalmoraServerAreaHelpers::Value;

// An ID argument: above 0 filters, anything else means all.
int Filter(const QVariant &AValue)
{
    const int id = VarToInt(AValue);
    return id > 0 ? id : 0;
}

// What one run takes: the filters the caller chose.
struct TRun
{
    int BatchID = 0;
    int RightID = KalmoraActionRights::ClientInvoicing;
    int ClientID = 0, IncidentID = 0, PartyID = 0;
    int DivisionID = 0, ProviderID = 0, FeeTypeID = 0;
    int ServiceLocationID = 0, BillingLocationID = 0;
    // 0 every date; 1 and 2 services dated up to / within the dates; 3
    // services entered within them.
    int DateOption = 0;
    QDate StartDate, EndDate, InvoiceDate;
    int InvoiceStyleID = 0; // above 0: every invoice in this style
    QString TransactionFees; // fee line IDs joined by ","; empty: all
    // A run of the client's screens: a payor that "can't bill from client
    // screen" is left to the payor's own run.
    bool FromClientScreen = false;
    QString Note;
};

struct TLine
{
    int FeeID, TransactionID, IncidentID, ClientID, PartyID, StyleID, Division, BillingLocation, ServiceLocation;
    QString ServiceDate, Description;
    Currency Amount;
    int ProviderID;
};

// The style a party's invoices take: the fee line's own, else the payor's
// primary style, else the generic invoice.
int StyleOf(QSqlDatabase &db, const TLine &ALine)
{
    if (ALine.StyleID > 0)
        return ALine.StyleID;
    if (ALine.PartyID != ALine.ClientID) {
        const int payor = SQLScalar(db, QStringLiteral("SELECT PRIMARY_INVOICESTYLEID FROM PAYOR WHERE ID = ?"),
                                    {ALine.PartyID})
                              .toInt();
        if (payor > 0)
            return payor;
    }
    return GenericInvoiceStyle;
}

// The statement of a run's posted charge lines not invoiced yet, each at what
// the ledger says it is charged (a line whose balance moved on entirely is
// nothing to bill), with its binds.
struct TRunStatement
{
    QString Sql;
    QVariantList Binds;
};

TRunStatement RunStatement(const TRun &ARun, const QDate &AInvoiceDate)
{
    TRunStatement st;
    st.Sql = QStringLiteral(
        "SELECT F.ID, F.TRANSACTION_ID, T.INCIDENT_ID, I.CLIENT_ID, F.PARTY_ID, F.INVOICESTYLE_ID, I.DIVISION_ID, "
        "I.BILLINGLOCATION_ID, %5, T.SERVICE_DATE, T.DESCRIPTION, %2, T.PROVIDER_ID FROM TRANSACTION_FEE F JOIN "
        "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
        "JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE COALESCE(I.DELETED, 'N') <> 'Y' AND F.PARTY_ID > 0 AND "
        "NOT (%1) AND T.SERVICE_DATE <= ? AND %3 AND (%2 <> 0 OR COALESCE(CAST(F.AMOUNT AS REAL), 0) = 0) AND NOT "
        "(F.PARTY_ID <> I.CLIENT_ID AND %4)")
                      .arg(KalmoraInvoicedFeeCondition(), KalmoraPaymentLedger::LineChargedSql(QStringLiteral("F")),
                           KalmoraPaymentLedger::LiveChargeLineCondition(QStringLiteral("F"), QStringLiteral("T")),
                           KalmoraServicePosting::ClientOnlyFeeCondition(QStringLiteral("T")),
                           KalmoraPaymentLedger::ServiceOfficeSql(QStringLiteral("T"), QStringLiteral("I")));
    st.Binds = {AInvoiceDate.toString(Qt::ISODate)};
    // A payor billed only when the daily notes of the service's day are done:
    // a note of the incident that day not completed holds its lines back.
    st.Sql += QStringLiteral(
        " AND NOT (F.PARTY_ID <> I.CLIENT_ID AND EXISTS (SELECT 1 FROM PAYOR PY WHERE PY.ID = F.PARTY_ID AND "
        "PY.NOT_BILL_IFEXISTS_OPENED_PNOTES = 'Y') AND EXISTS (SELECT 1 FROM PROGRESS_NOTE N WHERE N.INCIDENT_ID = "
        "T.INCIDENT_ID AND SUBSTR(N.SERVICE_DATE, 1, 10) = SUBSTR(T.SERVICE_DATE, 1, 10) AND COALESCE(N.DELETED, 'N') "
        "<> 'Y' AND COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY, 'X') <> 'C'))");
    if (ARun.FromClientScreen)
        st.Sql += QStringLiteral(" AND NOT (F.PARTY_ID <> I.CLIENT_ID AND EXISTS (SELECT 1 FROM PAYOR PY WHERE PY.ID = "
                                 "F.PARTY_ID AND PY.NOTBILL_FROM_CLIENT = 'Y'))");
    const auto add = [&](const char *ACondition, const QVariant &AValue) {
        st.Sql += QStringLiteral(" AND ") + QLatin1String(ACondition);
        st.Binds << AValue;
    };
    // Each ID filter applies when it names one.
    const std::pair<const char *, int> filters[] = {
        {"I.CLIENT_ID = ?", ARun.ClientID},
        {"T.INCIDENT_ID = ?", ARun.IncidentID},
        {"F.PARTY_ID = ?", ARun.PartyID},
        {"I.DIVISION_ID = ?", ARun.DivisionID},
        {"T.PROVIDER_ID = ?", ARun.ProviderID},
        {"T.FEE_ID IN (SELECT ID FROM FEE WHERE FEE_TYPEID = ?)", ARun.FeeTypeID},
        {"COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID) = ?", ARun.ServiceLocationID},
        {"I.BILLINGLOCATION_ID = ?", ARun.BillingLocationID},
    };
    for (const auto &[condition, id] : filters)
        if (id > 0)
            add(condition, id);
    const char *day = ARun.DateOption == 3 ? "date(COALESCE(T.CREATED_AT, T.SERVICE_DATE))" : "T.SERVICE_DATE";
    if (ARun.DateOption != 0 && ARun.StartDate.isValid())
        add(qPrintable(QStringLiteral("%1 >= ?").arg(QLatin1String(day))), ARun.StartDate.toString(Qt::ISODate));
    if (ARun.DateOption != 0 && ARun.EndDate.isValid())
        add(qPrintable(QStringLiteral("%1 <= ?").arg(QLatin1String(day))), ARun.EndDate.toString(Qt::ISODate));
    if (!ARun.TransactionFees.trimmed().isEmpty()) {
        QVariantList fees;
        for (const QString &part : ARun.TransactionFees.split(QLatin1Char(','), Qt::SkipEmptyParts))
            fees << part.trimmed().toLongLong();
        st.Sql += QStringLiteral(" AND F.ID IN (%1)").arg(KalmoraServerAreaHelpers::IDsIn());
        st.Binds << KalmoraServerAreaHelpers::IDArray(fees);
    }
    st.Sql += QStringLiteral(" ORDER BY T.INCIDENT_ID, F.PARTY_ID, T.SERVICE_DATE, F.ID");
    return st;
}

QList<TLine> RunLines(QSqlDatabase &db, const TRunStatement &AStatement)
{
    QList<TLine> lines;
    QSqlQuery q = SQLExec(db, AStatement.Sql, AStatement.Binds);
    while (q.next())
        lines << TLine{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                       q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(), q.value(7).toInt(),
                       q.value(8).toInt(), q.value(9).toString(), q.value(10).toString(),
                       VarToCurrency(q.value(11).toString()), q.value(12).toInt()};
    return lines;
}

// The number of a new invoice: negative until the invoice screen posts it.
int NewInvoiceNumber(QSqlDatabase &db)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_INVOICE', 0)"));
    SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'SEQ_INVOICE'"));
    return -SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_INVOICE'")).toInt();
}

// One invoice of the lines ALines (of one incident and billed party) with a
// line each; answers its line "<number>=<style>".
QString MakeInvoice(QSqlDatabase &db, const TKalmoraServerSession &ASession, const TRun &ARun,
                    const QDate &AInvoiceDate, const QString &AStamp, const QList<TLine> &ALines)
{
    Currency total;
    for (const TLine &line : ALines)
        total += line.Amount;
    const TLine &head = ALines.first();
    const int style = ARun.InvoiceStyleID > 0 ? ARun.InvoiceStyleID : StyleOf(db, head);
    const int number = NewInvoiceNumber(db);
    // A division or office the lines name none of is stored as none, so the
    // invoice's office falls back to its billing office.
    SQLExec(db,
            QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                           "PARTY_ID, INVOICESTYLE_ID, DIVISION_ID, BILLINGLOCATION_ID, SERVICELOCATION_ID, "
                           "INVOICE_NOTE, AMOUNT, BALANCE, POSTED, DELETED, CREATED_BY, CREATE_STAMP) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', 'N', ?, ?)"),
            {number, ARun.BatchID, AInvoiceDate.toString(Qt::ISODate), head.ClientID, head.IncidentID,
             head.PartyID, style, KalmoraServerAreaHelpers::IDOrNull(head.Division),
             KalmoraServerAreaHelpers::IDOrNull(head.BillingLocation), KalmoraServerAreaHelpers::IDOrNull(head.ServiceLocation),
             ARun.Note,
             total.ToString(), total.ToString(), ASession.UserID, AStamp});
    const QVariant invoice = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
    for (const TLine &line : ALines)
        SQLExec(db,
                QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                               "SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES (?, ?, ?, ?, ?, ?)"),
                {invoice, line.TransactionID, line.FeeID, line.ServiceDate, line.Description,
                 line.Amount.ToString()});
    return QStringLiteral("%1=%2").arg(number).arg(style);
}

// The lines of one incident and billed party split into one invoice per
// service office (the invoice stands at that office on every report, so the
// services of two offices never share one), and for a payor into the claims
// it takes: one per service date and/or per treating provider where it asks
// for that; each in the lines' order.
QList<QList<TLine>> ClaimsOf(QSqlDatabase &db, const QList<TLine> &ALines, QHash<int, std::pair<bool, bool>> &ASplits)
{
    const TLine &head = ALines.first();
    if (head.PartyID != head.ClientID && !ASplits.contains(head.PartyID)) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT ONE_DATE_PER_CLAIM_FORM, ONE_PROVIDER_PER_CLAIM_FORM FROM PAYOR WHERE ID = ?"),
                              {head.PartyID});
        const bool found = q.next();
        ASplits.insert(head.PartyID, {found && q.value(0).toString() == QLatin1String("Y"),
                                      found && q.value(1).toString() == QLatin1String("Y")});
    }
    const auto [byDate, byProvider] = ASplits.value(head.PartyID); // the client's own: neither
    QList<QList<TLine>> claims;
    QHash<std::pair<int, std::pair<QString, int>>, qsizetype> claimOf;
    for (const TLine &line : ALines) {
        const std::pair<int, std::pair<QString, int>> key{
            line.ServiceLocation, {byDate ? line.ServiceDate.left(10) : QString(), byProvider ? line.ProviderID : 0}};
        auto it = claimOf.find(key);
        if (it == claimOf.end()) {
            it = claimOf.insert(key, claims.size());
            claims.append(QList<TLine>());
        }
        claims[*it] << line;
    }
    return claims;
}

// Makes the invoices of one run and answers their lines.
QString RunInvoices(TKalmoraServer &server, const TKalmoraServerSession &ASession, const TRun &ARun)
{
    // Without the right nothing is invoiced; the screens list that among the reasons.
    if (!server.HasRight(ASession, {ARun.RightID}, AccessRight))
        return QString();
    const QDate invoiceDate = ARun.InvoiceDate.isValid() ? ARun.InvoiceDate : QDate::currentDate();
    const TRunStatement statement = RunStatement(ARun, invoiceDate);
    QStringList answer;
    server.Run([&](QSqlDatabase &db) {
        const QList<TLine> lines = RunLines(db, statement);
        if (lines.isEmpty())
            return;
        db.transaction();
        try {
            const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
            QList<int> invoiced;
            QHash<int, std::pair<bool, bool>> splits;
            for (qsizetype first = 0; first < lines.size();) {
                // One invoice per incident and billed party, or per claim
                // where its payor takes a claim per date or provider.
                qsizetype last = first;
                while (last < lines.size() && lines[last].IncidentID == lines[first].IncidentID
                       && lines[last].PartyID == lines[first].PartyID)
                    invoiced << lines[last++].FeeID;
                for (const QList<TLine> &claim : ClaimsOf(db, lines.mid(first, last - first), splits))
                    answer << MakeInvoice(db, ASession, ARun, invoiceDate, stamp, claim);
                first = last;
            }
            // What was paid on a line before it was invoiced is not owed on the invoice.
            KalmoraPaymentLedger::RefreshInvoiceBalances(db, invoiced);
        } catch (...) {
            db.rollback();
            answer.clear();
            throw;
        }
        CommitTransaction(db);
    });
    return answer.join(QStringLiteral("\r\n"));
}

// Where each run finds its values among its arguments; -1: not given.
struct TRunArgs
{
    int Batch, Client, Incident, Party, Division, Provider, Fees, DateOption, Start, End, InvoiceDate, Style,
        BillingLocation, ServiceLocation, Right, Note, FeeType;
    int DefaultRight;
};

TRun ReadRun(const TCall &call, const TRunArgs &AAt)
{
    const auto arg = [&call](int AIndex) { return AIndex >= 0 ? call.Arg(AIndex) : QVariant(); };
    const auto date = [&arg](int AIndex) { return KalmoraServerScheduleLocal::ArgDate(arg(AIndex)); };
    TRun run;
    run.BatchID = VarToInt(arg(AAt.Batch));
    run.ClientID = Filter(arg(AAt.Client));
    run.IncidentID = Filter(arg(AAt.Incident));
    run.PartyID = Filter(arg(AAt.Party));
    run.DivisionID = Filter(arg(AAt.Division));
    run.ProviderID = Filter(arg(AAt.Provider));
    run.TransactionFees = VarToStr(arg(AAt.Fees));
    run.DateOption = VarToInt(arg(AAt.DateOption));
    run.StartDate = date(AAt.Start);
    run.EndDate = date(AAt.End);
    run.InvoiceDate = date(AAt.InvoiceDate);
    run.InvoiceStyleID = Filter(arg(AAt.Style));
    run.BillingLocationID = Filter(arg(AAt.BillingLocation));
    run.ServiceLocationID = Filter(arg(AAt.ServiceLocation));
    run.RightID = Filter(arg(AAt.Right)) > 0 ? Filter(arg(AAt.Right)) : AAt.DefaultRight;
    run.Note = VarToStr(arg(AAt.Note));
    run.FeeTypeID = Filter(arg(AAt.FeeType));
    return run;
}

// "ProcessClientInvoice" (batch, client, division, provider, date option,
// start, end, invoice date, location, right, note, fee type): the client's
// own share of his services.
TSOAReply ProcessClientInvoice(TKalmoraServer &server, TCall &call)
{
    TRun run = ReadRun(call, {0, 1, -1, -1, 2, 3, -1, 4, 5, 6, 7, -1, -1, 8, 9, 10, 11, KalmoraActionRights::ClientInvoicing});
    if (run.ClientID <= 0)
        return Value(QString());
    run.PartyID = run.ClientID;
    return Value(RunInvoices(server, call.Session, run));
}

// "ProcessIncidentInvoice" (batch, incident, division, provider, -, fee
// lines, party, date option, start, end, invoice date, style, -, note, fee
// type): an incident's fee lines, of one party or of all.
TSOAReply ProcessIncidentInvoice(TKalmoraServer &server, TCall &call)
{
    TRun run = ReadRun(call, {0, -1, 1, 6, 2, 3, 5, 7, 8, 9, 10, 11, -1, -1, -1, 13, 14, KalmoraActionRights::ClientInvoicing});
    run.FromClientScreen = true;
    return Value(run.IncidentID > 0 ? RunInvoices(server, call.Session, run) : QString());
}

// "ProcessPayorInvoice" (batch, payor, incident, division, provider, fee
// lines, date option, start, end, invoice date, style, billing location,
// service location, right, note, fee type): what a payor is billed.
TSOAReply ProcessPayorInvoice(TKalmoraServer &server, TCall &call)
{
    const TRun run = ReadRun(call, {0, -1, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, KalmoraActionRights::PayorInvoicing});
    return Value(run.PartyID > 0 ? RunInvoices(server, call.Session, run) : QString());
}

// "InvoiceStyle" (invoice number): the invoice's style, -1 for no such invoice.
TSOAReply InvoiceStyle(TKalmoraServer &server, TCall &call)
{
    bool ok = false;
    const int number = VarToStr(call.Arg(0)).trimmed().toInt(&ok);
    if (!ok || number == 0)
        return Value(-1);
    const QVariant style = server.Scalar(
        QStringLiteral("SELECT INVOICESTYLE_ID FROM INVOICE WHERE INVOICE_NO = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
        {number});
    return Value(style.isNull() ? -1 : style.toInt());
}

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS INVOICE (ID INTEGER PRIMARY KEY AUTOINCREMENT, INVOICE_NO INTEGER, BATCH_ID "
        "INTEGER, INVOICE_DATE DATE, CLIENT_ID INTEGER, INCIDENT_ID INTEGER, PARTY_ID INTEGER, INVOICESTYLE_ID "
        "INTEGER, DIVISION_ID INTEGER, BILLINGLOCATION_ID INTEGER, SERVICELOCATION_ID INTEGER, INVOICE_NOTE "
        "VARCHAR(1024), AMOUNT CURRENCY, BALANCE CURRENCY, POSTED VARCHAR(1), DELETED VARCHAR(1), CREATED_BY "
        "INTEGER, CREATE_STAMP DATETIME)"));
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS INVOICE_LINE (ID INTEGER PRIMARY KEY AUTOINCREMENT, INVOICE_ID INTEGER, "
        "TRANSACTION_ID INTEGER, TRANSACTIONFEE_ID INTEGER, SERVICE_DATE DATE, DESCRIPTION VARCHAR(128), AMOUNT "
        "CURRENCY)"));
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS INVOICE_LINE_FEE ON INVOICE_LINE (TRANSACTIONFEE_ID)"));
    // Who attended the group sessions an invoice bills.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS INVOICE_GROUP_ATTENDANCE (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "INVOICE_ID INTEGER, GROUP_ID INTEGER, MEMBER_ID INTEGER, MEMBER_NAME VARCHAR(128), "
                               "ATTENDANCE_DATE DATE)"));
    // The SFTP host keys accepted for each clearing house (a known-hosts
    // file's text), kept by "UploadClaimFile".
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS CLEARING_HOUSE_HOST_KEYS (CLEARINGHOUSE_ID INTEGER PRIMARY "
                               "KEY, KNOWN_HOSTS TEXT)"));
    // Invoices are made by the client invoicing and the payor invoicing screens.
    server.SetTableModules(QStringLiteral("INVOICE"), {KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing});
    server.SetTableModules(QStringLiteral("INVOICE_LINE"), {KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing});
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Invoice, "ProcessClientInvoice", ProcessClientInvoice,
         WriteRight({KalmoraActionRights::ClientInvoicing, KalmoraActionRights::ProduceInvoices}, KalmoraRightBits::Access)},
        {Invoice, "ProcessIncidentInvoice", ProcessIncidentInvoice,
         WriteRight({KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing, KalmoraActionRights::ProduceInvoices}, KalmoraRightBits::Access)},
        {Invoice, "ProcessPayorInvoice", ProcessPayorInvoice,
         WriteRight({KalmoraActionRights::PayorInvoicing, KalmoraActionRights::ProduceInvoices}, KalmoraRightBits::Access)},
        {QLatin1String(KalmoraServiceNames::Lookup), "InvoiceStyle", InvoiceStyle, ReadRight(KalmoraScreens::InvoiceViews())},
    });
    KalmoraInvoiceOutputRegister(server);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Invoice, QStringLiteral("ProcessClientInvoice"),
                            KalmoraServerArguments::Declared({"Batch=id", "Client=id", "Division=id", "Provider=id",
                                                              "DateOption=integer", "Start=date", "End=date",
                                                              "InvoiceDate=date", "Location=id", "Right=integer", "-",
                                                              "FeeType=id"}));
    server.DeclareArguments(Invoice, QStringLiteral("ProcessIncidentInvoice"),
                            KalmoraServerArguments::Declared({"Batch=id", "Incident=id", "Division=id", "Provider=id",
                                                              "-", "-", "Party=id", "DateOption=integer", "Start=date",
                                                              "End=date", "InvoiceDate=date", "Style=id", "-", "-",
                                                              "FeeType=id"}));
    server.DeclareArguments(Invoice, QStringLiteral("ProcessPayorInvoice"),
                            KalmoraServerArguments::Declared({"Batch=id", "Payor=id", "Incident=id", "Division=id",
                                                              "Provider=id", "-", "DateOption=integer", "Start=date",
                                                              "End=date", "InvoiceDate=date", "Style=id",
                                                              "BillingLocation=id", "ServiceLocation=id",
                                                              "Right=integer", "-", "FeeType=id"}));
}

// A posted group invoice whose sessions two members attended, and the
// client invoice's format with a closing line. The invoice bills the group's
// own services, as the invoice run makes it: each line holds its charge line,
// so the receivables and the account views find what it owes.
void LoadOutputDemo(QSqlDatabase &db)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, STREET, CITY, "
                               "COUNTRY_ID, POSTAL_CODE, WORK_EMAIL, DELETED) VALUES (245, 'GP', 'Tuesday Balance Class', "
                               "'Tuesday Balance Class', '12 Elm Street', 'Springfield', 2, '62704', "
                               "'balance.class@example.org', 'N')"));
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INVOICE_NO = 901")).toInt() == 0) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, "
                                   "BILLINGLOCATION_ID, DELETED) VALUES (2451, 245, 'Balance class', 1, 1, 'N')"));
        SQLExec(db, QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                   "PARTY_ID, INVOICESTYLE_ID, BILLINGLOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED) "
                                   "VALUES (901, 0, '2026-11-20', 245, 2451, 245, 2, 1, '60', '60', 'Y', 'N')"));
        const QVariant invoice = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
        for (const auto &[service, fee, date] : {std::tuple{5006, 6021, "2026-11-10"}, std::tuple{5007, 6022, "2026-11-17"}}) {
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                       "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, VISITS, QUANTITY, UNITS, AMOUNT, "
                                       "CHARGED) VALUES (?, 2451, ?, (SELECT MIN(ID) FROM FEE WHERE CODE = 'GRP-VISIT'), "
                                       "'Balance class', 221, 1, 1, 1, 1, '30', '30')"),
                    {service, QString::fromLatin1(date)});
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) "
                                       "VALUES (?, ?, 245, '30', 'Y')"),
                    {fee, service});
            SQLExec(db, QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                                       "SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES (?, ?, ?, ?, 'Balance class', '30')"),
                    {invoice, service, fee, QString::fromLatin1(date)});
        }
        const struct { int Member; const char *Name, *Date; } attended[] = {
            {246, "Ann Lee", "2026-11-10"}, {247, "Bob Moss", "2026-11-10"}, {246, "Ann Lee", "2026-11-17"}};
        for (const auto &a : attended)
            SQLExec(db, QStringLiteral("INSERT INTO INVOICE_GROUP_ATTENDANCE (INVOICE_ID, GROUP_ID, MEMBER_ID, MEMBER_NAME, "
                                       "ATTENDANCE_DATE) VALUES (?, 245, ?, ?, ?)"),
                    {invoice, a.Member, QString::fromLatin1(a.Name), QString::fromLatin1(a.Date)});
    }
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_FORMAT (ID, PRINT_OPTION, TOP_MARGIN, BOTTOM_MARGIN, "
                               "BOTTOM_MESSAGE, SHOW_INCIDENT, SHOW_CPT, DATE_FORMAT) VALUES (0, 'P', 0.5, 0.5, 'Thank "
                               "you for your visit.', 'Y', 'Y', 'mm/dd/yyyy')"));
}

// A payor and services on two demo incidents: Diego Castillo's knee is
// billed 80 % to his insurer, Yusuf Ibrahim pays his elbow himself. None of
// it is invoiced yet.
// The demo clearing house takes claim files over SFTP (the address leads
// nowhere); the eligibility demo adds its envelope codes to the same row.
void LoadClearingHouseDemo(QSqlDatabase &db)
{
    SQLExec(db, QStringLiteral("INSERT INTO CLEARING_HOUSE (INVOICESETTING_ID, DESCRIPTION, DELETED) SELECT 8, 'Prairie "
                               "Claims Exchange', 'N' WHERE NOT EXISTS (SELECT 1 FROM CLEARING_HOUSE WHERE DESCRIPTION = "
                               "'Prairie Claims Exchange')"));
    SQLExec(db, QStringLiteral("UPDATE CLEARING_HOUSE SET SFTP_ADDRESS = 'sftp.prairie-claims.invalid', SFTP_PORT = 22, "
                               "SFTP_USERNAME = 'kalmorademo', SFTP_UPLOADFOLDER = '/inbound/837', SFTP_FILEEXT = '.837', "
                               "SFTP_DOWNLOADFOLDER = '/outbound' WHERE DESCRIPTION = 'Prairie Claims Exchange' AND "
                               "COALESCE(SFTP_ADDRESS, '') = ''"));
}

void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        db.transaction();
        try {
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, "
                                       "STREET, CITY, COUNTRY_ID, POSTAL_CODE, WORK_PHONE, FAX, DELETED) VALUES (241, "
                                       "'PA', 'Prairie Mutual Insurance', 'Prairie Mutual Insurance', '400 Capitol "
                                       "Avenue', 'Springfield', 2, '62701', '2175550401', '2175550402', 'N')"));
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PAYOR (ID, PRIMARY_INVOICESTYLEID) VALUES (241, 19)"));
            const struct
            {
                int ID, Incident, Client;
                const char *Date, *Code;
                const char *Amount;
                int Provider, Office;
                const char *Payor; // the insurer's share, empty: the client pays all
            } services[] = {
                {5001, 303, 103, "2026-11-05", "97161", "110.00", 221, 1, "88.00"},
                {5002, 303, 103, "2026-11-12", "97110", "45.00", 221, 1, "36.00"},
                {5003, 303, 103, "2026-11-19", "97140", "48.00", 221, 1, "38.40"},
                {5004, 308, 109, "2026-11-02", "97161", "110.00", 221, 2, ""},
                {5005, 308, 109, "2026-11-09", "97530", "46.00", 221, 2, ""},
            };
            int fee = 6001;
            for (const auto &s : services) {
                const QString code = QString::fromLatin1(s.Code);
                SQLExec(db,
                        QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                       "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED) "
                                       "VALUES (?, ?, ?, (SELECT MIN(ID) FROM FEE WHERE CODE = ?), COALESCE((SELECT "
                                       "DESCRIPTION FROM FEE WHERE CODE = ?), ?), ?, ?, 1, 1, ?, ?)"),
                        {s.ID, s.Incident, QString::fromLatin1(s.Date), code, code, code, s.Provider, s.Office,
                         QString::fromLatin1(s.Amount), QString::fromLatin1(s.Amount)});
                const Currency amount = Currency::Parse(QString::fromLatin1(s.Amount));
                const Currency payor = *s.Payor ? Currency::Parse(QString::fromLatin1(s.Payor)) : Currency();
                if (*s.Payor)
                    SQLExec(db,
                            QStringLiteral("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, "
                                           "POSTED) VALUES (?, ?, 241, ?, 'Y')"),
                            {fee++, s.ID, payor.ToString()});
                SQLExec(db,
                        QStringLiteral("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, "
                                       "POSTED) VALUES (?, ?, ?, ?, 'Y')"),
                        {fee++, s.ID, s.Client, (amount - payor).ToString()});
            }
            LoadOutputDemo(db);
            LoadClearingHouseDemo(db);
        } catch (...) {
            db.rollback();
            throw;
        }
        CommitTransaction(db);
    });
}

} // namespace KalmoraServerInvoicesArea

QString KalmoraInvoicedFeeCondition()
{
    return KalmoraPaymentLedger::BilledLineCondition(QStringLiteral("F"));
}

bool KalmoraAnyOwingInvoice(QSqlDatabase &db, const QString &AColumn, int AID)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT BALANCE FROM INVOICE WHERE %1 = ? AND COALESCE(DELETED, 'N') <> 'Y'")
                              .arg(AColumn),
                          {AID});
    const TServerRow row(q);
    while (q.next())
        if (row.Money(QStringLiteral("BALANCE")) > Currency())
            return true;
    return false;
}

TKalmoraOpenBilling KalmoraOpenBilling(QSqlDatabase &db, const QString &AColumn, int AID)
{
    TKalmoraOpenBilling open;
    const bool byClient = AColumn == QLatin1String("CLIENT_ID");
    const QString incidents = byClient ? QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?")
                                       : QStringLiteral("SELECT ?");
    open.UnbilledServices =
        SQLScalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                 "F.TRANSACTION_ID WHERE T.INCIDENT_ID IN (%1) AND NOT (%2)")
                      .arg(incidents, KalmoraInvoicedFeeCondition()),
                  {AID})
            .toInt()
        > 0;
    const QString column = byClient ? QStringLiteral("CLIENT_ID") : QStringLiteral("INCIDENT_ID");
    open.UnpaidInvoices = KalmoraAnyOwingInvoice(db, column, AID);
    open.Overpayments = KalmoraPaymentLedger::Unapplied(db, column, AID) != Currency();
    return open;
}

namespace {
const TKalmoraServerAreaRegistrar InvoicesArea({"Invoices", KalmoraServerInvoicesArea::CreateSchema,
                                                KalmoraServerInvoicesArea::Register,
                                                KalmoraServerInvoicesArea::LoadDemo});
} // namespace
