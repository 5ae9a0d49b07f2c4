// What the payment dialog reads before a payment is recorded: who pays the
// chosen services and how much is still due from them, the incidents those
// services belong to, a contact's name and kind, the payer's stored cards,
// a payment method's ledger account and the total of payments to reverse.
// Dues come from the payment ledger (KalmoraServer.Payments.h), summed in
// Currency.
//
// PARTY_XCACCOUNT  the cards a party keeps with the card processor: the
//                  brand (matched against the card method's XC), the masked
//                  number shown, the processor's alias and whether it is the
//                  party's default card for that brand.
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"

#include "Currency.h"
#include "Exceptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <algorithm>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerPaymentEntryArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);

// A contact as the payment screens name it.
const QString PartyName = QStringLiteral(
    "COALESCE(NULLIF(TRIM(C.DISPLAY_NAME), ''), NULLIF(TRIM(C.COMPANY_NAME), ''), TRIM(COALESCE(C.LAST_NAME, '') || "
    "CASE WHEN COALESCE(C.LAST_NAME, '') <> '' AND COALESCE(C.FIRST_NAME, '') <> '' THEN ', ' ELSE '' END || "
    "COALESCE(C.FIRST_NAME, '')))");

struct TFeeLine
{
    int ID = 0;
    int PartyID = 0;
    int IncidentID = 0;
};

// The charge lines a payment is for: the named ones, or, with none named,
// every charge line of the incident (incident above 0) or of the party
// (party above 0). Lines of archived incidents never count.
QList<TFeeLine> FeeLines(QSqlDatabase &db, const QList<int> &AFees, int AIncidentID, int APartyID)
{
    QString sql = QStringLiteral("SELECT F.ID, F.PARTY_ID, T.INCIDENT_ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION "
                                 "T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE "
                                 "COALESCE(I.DELETED, 'N') <> 'Y'");
    QVariantList binds;
    if (!AFees.isEmpty()) {
        sql += QStringLiteral(" AND F.ID IN (%1)").arg(IDsIn());
        binds << IDArray(AFees);
    } else if (AIncidentID <= 0 && APartyID <= 0) {
        return {};
    }
    if (AIncidentID > 0) {
        sql += QStringLiteral(" AND T.INCIDENT_ID = ?");
        binds << AIncidentID;
    }
    if (APartyID > 0) {
        sql += QStringLiteral(" AND F.PARTY_ID = ?");
        binds << APartyID;
    }
    QList<TFeeLine> lines;
    QSqlQuery q = SQLExec(db, sql + QStringLiteral(" ORDER BY T.SERVICE_DATE, F.ID"), binds);
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    return lines;
}

// "IncidentTransactionParty" (incident, charge lines or ""): the parties the
// lines are charged to, "name=ID"; the first is the one to pay now: a party
// still owed money before one that is not, an insurer before the client.
TSOAReply IncidentTransactionParty(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    const QList<int> fees = IDList(call.Arg(1));
    QStringList lines;
    if (incident <= 0 && fees.isEmpty())
        return Value(QString());
    server.Run([&](QSqlDatabase &db) {
        struct TParty
        {
            int ID = 0;
            Currency Due;
            int FirstLine = 0;
        };
        QList<TParty> parties;
        for (const TFeeLine &line : FeeLines(db, fees, incident, -1)) {
            auto it = std::find_if(parties.begin(), parties.end(), [&](const TParty &p) { return p.ID == line.PartyID; });
            if (it == parties.end()) {
                parties.append({line.PartyID, Currency(), line.ID});
                it = parties.end() - 1;
            }
            const Currency due = KalmoraPaymentLedger::FeeLineDue(db, line.ID);
            if (due > Currency())
                it->Due += due;
        }
        struct TNamed
        {
            TParty Party;
            QString Name;
            bool Client = false;
        };
        QList<TNamed> named;
        for (const TParty &p : parties) {
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1, C.CONTACT_TYPE FROM CONTACT C WHERE C.ID = ?").arg(PartyName),
                                  {p.ID});
            if (q.next())
                named.append({p, q.value(0).toString(), q.value(1).toString() == QLatin1String("PT")});
        }
        std::stable_sort(named.begin(), named.end(), [](const TNamed &a, const TNamed &b) {
            const bool owedA = a.Party.Due > Currency(), owedB = b.Party.Due > Currency();
            if (owedA != owedB)
                return owedA;
            if (a.Client != b.Client)
                return !a.Client;
            return a.Party.FirstLine < b.Party.FirstLine;
        });
        for (const TNamed &n : named)
            lines << n.Name + QLatin1Char('=') + QString::number(n.Party.ID);
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// "PartyIncidentAmountDue" (incident or -1, charge lines or "", payer): what
// the payer still owes on those lines, as exact decimal text. Lines paid in
// excess do not lower what is owed on the others.
TSOAReply PartyIncidentAmountDue(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    const QList<int> fees = IDList(call.Arg(1));
    const int party = VarToInt(call.Arg(2));
    Currency due;
    if (party > 0)
        server.Run([&](QSqlDatabase &db) {
            for (const TFeeLine &line : FeeLines(db, fees, incident, party)) {
                const Currency left = KalmoraPaymentLedger::FeeLineDue(db, line.ID);
                if (left > Currency())
                    due += left;
            }
        });
    return Value(due.ToString());
}

// "PartyIncidents" (charge lines or "", party, live only "Y"/"N", with client
// name "Y"/"N", date format): the incidents of the party's lines,
// "<contact date> <description>=ID" (the client's name first when asked),
// newest first. Live only leaves out discharged incidents.
TSOAReply PartyIncidents(TKalmoraServer &server, TCall &call)
{
    const QList<int> fees = IDList(call.Arg(0));
    const int party = VarToInt(call.Arg(1));
    const bool liveOnly = VarToStr(call.Arg(2)) == QLatin1String("Y");
    const bool withClient = VarToStr(call.Arg(3)) == QLatin1String("Y");
    const QString format = VarToStr(call.Arg(4)).isEmpty() ? QStringLiteral("M/d/yyyy") : VarToStr(call.Arg(4));
    QStringList lines;
    if (party <= 0)
        return Value(QString());
    server.Run([&](QSqlDatabase &db) {
        QList<int> incidents;
        for (const TFeeLine &line : FeeLines(db, fees, -1, party))
            if (!incidents.contains(line.IncidentID))
                incidents << line.IncidentID;
        if (incidents.isEmpty())
            return;
        const QVariantList binds{IDArray(incidents)};
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT I.ID, I.CONTACT_DATE, I.DESCRIPTION, I.DISCHARGE_DATE, %1 FROM "
                                             "INCIDENT I LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE I.ID IN (%2) "
                                             "ORDER BY I.CONTACT_DATE DESC, I.ID DESC")
                                  .arg(PartyName, IDsIn()),
                              binds);
        while (q.next()) {
            if (liveOnly && !VarToStr(q.value(3)).isEmpty())
                continue;
            const QDate date = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
            QString caption = KalmoraServerAreaHelpers::IncidentCaption(date, format, q.value(2).toString());
            if (withClient)
                caption = q.value(4).toString() + QStringLiteral(" - ") + caption;
            lines << caption + QLatin1Char('=') + q.value(0).toString();
        }
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// "DisplayName": asked with "ContactID", the contact's row (ID, name, kind);
// called with the ID alone, the name as text.
TSOAReply DisplayName(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ContactID")});
    const int contact = VarToInt(ParamOrArg(call, QStringLiteral("ContactID"), 0));
    const QString sql = QStringLiteral("SELECT C.ID, %1, C.CONTACT_TYPE FROM CONTACT C WHERE C.ID = ?").arg(PartyName);
    TSOAReply reply;
    if (!call.HasParam(QStringLiteral("ContactID"))) {
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = SQLExec(db, sql, {contact});
            reply.Value = q.next() ? q.value(1).toString() : QString();
        });
        return reply;
    }
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Lookup, QStringLiteral("DisplayName"));
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(db, sql, {contact}, fields, call.DefinitionsOnly());
    });
    return reply;
}

// "PARTY_XCACCOUNTS" ("PartyID", "PaymentMethodID"): the party's stored cards
// of the method's card brand; none for a method that is no credit card.
TSOAReply PartyXCAccounts(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PartyID"), QStringLiteral("PaymentMethodID")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, QStringLiteral("PARTY_XCACCOUNTS"));
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT A.XC_ACCOUNT, A.XC_ACCOUNTID, CASE WHEN A.IS_DEFAULT = 'Y' THEN 'Y' ELSE 'N' END FROM "
            "PARTY_XCACCOUNT A JOIN PAYMENTMETHOD M ON UPPER(TRIM(M.XC)) = UPPER(TRIM(A.CARD_TYPE)) WHERE "
            "A.PARTY_ID = ? AND M.ID = ? AND M.XC <> 'XCDebitCard' AND COALESCE(A.DELETED, 'N') <> 'Y' "
            "ORDER BY A.ID"),
        {VarToInt(call.Param(QStringLiteral("PartyID"))), VarToInt(call.Param(QStringLiteral("PaymentMethodID")))});
}

// "PAYMENT_METHOD" ("PaymentMethodID"): the method's code, name, style and
// ledger account; no row for an unknown method.
TSOAReply PaymentMethod(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PaymentMethodID")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Housekeeping, QStringLiteral("PAYMENT_METHOD"));
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT CODE, DESCRIPTION, STYLE, LEDGERACCOUNT_ID FROM PAYMENTMETHOD WHERE ID = ?"),
        {VarToInt(call.Param(QStringLiteral("PaymentMethodID")))});
}

// "PaymentAmount" ("Payments": payment line IDs joined by ","): one row with
// the lines' total, their payer and method, each 0 when the lines have
// several; no row when none of the lines is live.
TSOAReply PaymentAmount(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("Payments")});
    const QList<int> ids = IDList(call.Param(QStringLiteral("Payments")));
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, QStringLiteral("PaymentAmount"));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        Currency total;
        QSet<int> parties, methods;
        if (!ids.isEmpty()) {
            const QVariantList binds{IDArray(ids)};
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT P.AMOUNT, H.PARTY_ID, H.PAYMENTMETHOD_ID FROM PAYMENT P JOIN "
                                                 "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE P.ID IN (%1) AND "
                                                 "COALESCE(P.DELETED, 'N') <> 'Y' AND COALESCE(H.VOIDED, 'N') <> 'Y'")
                                      .arg(IDsIn()),
                                  binds);
            while (q.next()) {
                total += VarToCurrency(q.value(0).toString());
                parties << q.value(1).toInt();
                methods << q.value(2).toInt();
            }
        }
        const bool found = !parties.isEmpty();
        reply.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT ?, ?, ? WHERE ?"),
            {total.ToString(), parties.size() == 1 ? *parties.begin() : 0, methods.size() == 1 ? *methods.begin() : 0,
             found ? 1 : 0},
            fields, call.DefinitionsOnly());
    });
    return reply;
}

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PARTY_XCACCOUNT (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "PARTY_ID INTEGER NOT NULL, CARD_TYPE VARCHAR(32), XC_ACCOUNT VARCHAR(32), XC_ACCOUNTID "
                               "VARCHAR(16), IS_DEFAULT VARCHAR(1), DELETED VARCHAR(1))"));
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS PARTY_XCACCOUNT_PARTY ON PARTY_XCACCOUNT (PARTY_ID)"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Lookup, "IncidentTransactionParty", IncidentTransactionParty, ReadRight(KalmoraScreens::AccountViews())},
        {Lookup, "DisplayName", DisplayName, ReadRight(KalmoraScreens::ContactViews())},
        {Lookup, "PartyIncidents", PartyIncidents, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PartyIncidentAmountDue", PartyIncidentAmountDue, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PARTY_XCACCOUNTS", PartyXCAccounts, ReadRight(KalmoraScreens::AccountViews())},
        {Operation, "PaymentAmount", PaymentAmount, ReadRight(KalmoraScreens::AccountViews())},
        {Housekeeping, "PAYMENT_METHOD", PaymentMethod, SessionRead("the payment methods a payment picks from")},
    });
}

// Cash and cheque go to the cash ledger account, and so do the demo's card
// methods, whichever area made them first; Yusuf Ibrahim keeps two Visa
// cards, the second his default. Every row is added unless it is there.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO LEDGERACCOUNT (CODE, DESCRIPTION, REVENUE_ACCOUNT, USE_SUFFIX, DELETED) "
                                   "SELECT '1000', 'Cash', 'N', 'N', 'N' WHERE NOT EXISTS (SELECT 1 FROM LEDGERACCOUNT "
                                   "WHERE CODE = '1000')"));
        const QString cash = QStringLiteral("(SELECT MIN(ID) FROM LEDGERACCOUNT WHERE CODE = '1000')");
        SQLExec(db, QStringLiteral("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID, LEDGERACCOUNT_ID) "
                                   "SELECT V.CODE, V.DESCRIPTION, 'P', 0, %1 FROM (SELECT 'CASH' AS CODE, 'Cash' AS "
                                   "DESCRIPTION UNION ALL SELECT 'CHEQUE', 'Cheque') V WHERE NOT EXISTS (SELECT 1 "
                                   "FROM PAYMENTMETHOD M WHERE M.CODE = V.CODE)")
                        .arg(cash));
        SQLExec(db, QStringLiteral("UPDATE PAYMENTMETHOD SET LEDGERACCOUNT_ID = %1 WHERE LEDGERACCOUNT_ID IS NULL AND "
                                   "CODE IN ('CASH', 'CHEQUE', 'VISA', 'MC', 'AMEX', 'DEBIT')")
                        .arg(cash));
        SQLExec(db, QStringLiteral("INSERT INTO PARTY_XCACCOUNT (PARTY_ID, CARD_TYPE, XC_ACCOUNT, XC_ACCOUNTID, "
                                   "IS_DEFAULT) SELECT 109, 'VISA', V.ACCOUNT, V.ALIAS, V.DEF FROM (SELECT "
                                   "'XXXXXXXXXXXX1111' AS ACCOUNT, 'XAW9911' AS ALIAS, 'N' AS DEF UNION ALL SELECT "
                                   "'XXXXXXXXXXXX4242', 'XAW9912', 'Y') V WHERE NOT EXISTS (SELECT 1 FROM PARTY_XCACCOUNT WHERE PARTY_ID = 109)"));
    });
}

const TKalmoraServerAreaRegistrar Registrar({"PaymentEntry", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerPaymentEntryArea
