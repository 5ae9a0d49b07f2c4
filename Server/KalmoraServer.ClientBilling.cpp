// The client billing requests the screens' shared actions make: invoice
// batches, the count of services an incident or party has to invoice,
// taking back a batch of services, incident payments with their commit, and
// the client's unapplied payments offered after service entry. Invoices
// themselves are made by the invoicing area (KalmoraServer.Invoices.cpp).
#include "KalmoraServer.h"
#include "KalmoraServer.Invoices.h"

#include "KalmoraServerDB.h"
#include "Currency.h"
#include "Variants.h"

#include <QDateTime>
#include <QSqlQuery>
#include <utility>

namespace KalmoraServerClientBillingArea {

// First half of the key under which Register files each handler of this area; the second half is
// the function name.
const QString Operation = QStringLiteral("SERVICE_OPERATION");
using TCall = TKalmoraServer::TCall;

// Wraps one scalar as a whole reply. Handlers with nothing to tell, such as CommitPayment, pass a
// null variant.
TSOAReply Value(const QVariant &AValue)
{
    TSOAReply r;
    r.Value = AValue;
    return r;
}

// A comma list of IDs as numbers; anything else in it is dropped.
QList<int> IDList(const QString &AText)
{
    QList<int> ids;
    // An empty text gives an empty list, which the callers take as "no fee lines named" and so as
    // no restriction.
    for (const QString &part : AText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // Zero and negative numbers go too: "12, x,0,-3,7" gives 12 and 7. Duplicates stay, which
        // changes nothing inside an IN list.
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}

// Placeholders for an IN list, so that IDs are bound and not written into the SQL: 3 gives "?, ?,
// ?". Zero gives an empty text, so callers test for an empty list first and then bind exactly
// ACount values.
QString Marks(qsizetype ACount)
{
    QStringList marks;
    for (qsizetype i = 0; i < ACount; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// "CreateInvoiceBatch" ("", kind): a new batch number.
TSOAReply CreateInvoiceBatch(TKalmoraServer &server, TCall &)
{
    qint64 id = 0;
    server.Run([&](QSqlDatabase &db) {
        // The first batch on a new database finds no counter; this seeds it with 0, so that the
        // update below has a row to raise. OR IGNORE relies on a unique key on NAME to leave an
        // existing counter alone.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_INVOICEBATCH', 0)"));
        SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'SEQ_INVOICEBATCH'"));
        // Read after the increment: a stored 41 becomes 42, and 42 is the answer.
        id = SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_INVOICEBATCH'")).toLongLong();
    });
    return Value(id);
}

// "GetUnbilledServiceCountByIncident" (incident, fee lines or ""): the
// incident's services with a fee line not on an invoice yet, of the named
// fee lines when named.
TSOAReply UnbilledByIncident(TKalmoraServer &server, TCall &call)
{
    const QList<int> ids = IDList(VarToStr(call.Arg(1)));
    // DISTINCT counts services, not fee lines: a service with an open client line and an open
    // payor line counts once, and one open line is enough even if its others are invoiced. The
    // queries that take this condition name TRANSACTION_FEE as F; keep the alias when changing
    // one.
    QString sql = QStringLiteral("SELECT COUNT(DISTINCT F.TRANSACTION_ID) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION "
                                 "T ON T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ? AND NOT (%1)")
                      .arg(KalmoraInvoicedFeeCondition());
    QVariantList binds{VarToInt(call.Arg(0))};
    if (!ids.isEmpty()) {
        sql += QStringLiteral(" AND F.ID IN (%1)").arg(Marks(ids.size()));
        for (int id : ids)
            binds << id;
    }
    return Value(server.Scalar(sql, binds).toInt());
}

// "GetUnbilledServiceCountByParty" (party): the services with a fee line
// billed to the party (a client's own share, or a payor's) not invoiced yet.
TSOAReply UnbilledByParty(TKalmoraServer &server, TCall &call)
{
    // The party is matched on the fee line, so one service can count for the client and again for
    // a payor when each is asked about. Services of deleted incidents are left out here; a null
    // DELETED means not deleted.
    return Value(server
                     .Scalar(QStringLiteral("SELECT COUNT(DISTINCT F.TRANSACTION_ID) FROM TRANSACTION_FEE F JOIN "
                                            "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                                            "T.INCIDENT_ID WHERE F.PARTY_ID = ? AND COALESCE(I.DELETED, 'N') <> 'Y' AND "
                                            "NOT (%1)")
                                 .arg(KalmoraInvoicedFeeCondition()),
                             {VarToInt(call.Arg(0))})
                     .toInt());
}

// "RollbackTransactions" (batch): the services just entered are taken back.
TSOAReply RollbackTransactions(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("SERVICE_TRANSACTION"), 4);
    const int batch = VarToInt(call.Arg(0));
    // Without a positive batch number nothing is deleted and the answer is 0.
    if (batch <= 0)
        return Value(0);
    int removed = 0;
    server.Run([&](QSqlDatabase &db) {
        // A service with even one invoiced fee line stays, so a batch can be taken back in part:
        // of 5 services with 2 invoiced, 3 go and the answer is 3.
        SQLExec(db, QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE BATCH_ID = ? AND NOT EXISTS (SELECT 1 FROM "
                                   "TRANSACTION_FEE F WHERE F.TRANSACTION_ID = SERVICE_TRANSACTION.ID AND %1)")
                        .arg(KalmoraInvoicedFeeCondition()),
                {batch});
        // changes() reports on the last INSERT, UPDATE or DELETE of this connection, so no other
        // such statement may come between. Rows removed by triggers or foreign key actions are not
        // in the number.
        removed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    return Value(removed);
}

// "ApplyIncidentPayment" (17 values): the payment is kept uncommitted;
// answers "<payment header>=<balance>".
TSOAReply ApplyIncidentPayment(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_PAYMENT"), 1);
    const Currency amount = VarToCurrency(call.Arg(6));
    qint64 id = 0;
    server.Run([&](QSqlDatabase &db) {
        // COMMITTED is the literal 'N' between RECEIPT_ID and USER_ID, so the 14 columns have 13
        // marks; count them again when adding a column. Argument 10 keeps the payment unapplied
        // only when it is exactly "Y".
        SQLExec(db,
                QStringLiteral("INSERT INTO INCIDENT_PAYMENT (LOCATION_ID, CLIENT_ID, INCIDENT_ID, TRANSACTION_FEES, "
                               "PARTY_ID, AMOUNT, PAYMENT_DATE, PAYMENTTYPE_ID, DESCRIPTION, UNAPPLIED, RECEIPT_ID, "
                               "COMMITTED, USER_ID, CREATE_STAMP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', ?, ?)"),
                {call.Arg(1), call.Arg(2), call.Arg(3), VarToStr(call.Arg(4)), call.Arg(5), amount.ToString(),
                 VarToStr(call.Arg(7)), call.Arg(8), VarToStr(call.Arg(9)), VarToStr(call.Arg(10)) == QLatin1String("Y")
                 ? QStringLiteral("Y") : QStringLiteral("N"), call.Arg(14), call.Session.UserID,
                 QDateTime::currentDateTime().toString(Qt::ISODate)});
        // last_insert_rowid() belongs to the connection, so it has to be read in the same Run,
        // right after the insert.
        id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    });
    return Value(QStringLiteral("%1=%2").arg(id).arg(amount.ToString()));
}

// "CommitPayment" (payment header): the payment counts from now on. Unless
// it is kept unapplied, it pays the payer's open invoices of the incident,
// those of the named fee lines when named, oldest first.
TSOAReply CommitPayment(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_PAYMENT"), 2);
    const int id = VarToInt(call.Arg(0));
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery payment = SQLExec(db,
                                    QStringLiteral("SELECT AMOUNT, PARTY_ID, INCIDENT_ID, TRANSACTION_FEES, UNAPPLIED, "
                                                   "COMMITTED FROM INCIDENT_PAYMENT WHERE ID = ?"),
                                    {id});
        // An unknown payment and one already committed both end here without an error, so a commit
        // sent twice does not pay the invoices twice.
        if (!payment.next() || payment.value(5).toString() == QLatin1String("Y"))
            return;
        Currency left = VarToCurrency(payment.value(0).toString());
        const QVariant party = payment.value(1), incident = payment.value(2);
        const QList<int> fees = IDList(payment.value(3).toString());
        const bool unapplied = payment.value(4).toString() == QLatin1String("Y");
        // All values are copied out by now; this closes the SELECT before the transaction starts.
        payment.finish();
        db.transaction();
        // An unapplied payment is marked too; from then on IncidentClientOverpayment counts it.
        SQLExec(db, QStringLiteral("UPDATE INCIDENT_PAYMENT SET COMMITTED = 'Y' WHERE ID = ?"), {id});
        if (!unapplied) {
            // The cast compares the balance as a number even where it is stored as text.
            QString sql = QStringLiteral("SELECT ID, BALANCE FROM INVOICE WHERE PARTY_ID = ? AND INCIDENT_ID = ? AND "
                                         "COALESCE(DELETED, 'N') <> 'Y' AND CAST(BALANCE AS REAL) > 0");
            QVariantList binds{party, incident};
            // The named fee lines choose whole invoices: one that holds any of them can be paid up
            // to its full balance, not just that line's share.
            if (!fees.isEmpty()) {
                sql += QStringLiteral(" AND ID IN (SELECT INVOICE_ID FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID IN (%1))")
                           .arg(Marks(fees.size()));
                for (int fee : fees)
                    binds << fee;
            }
            // Read to the end first, since the updates below change the BALANCE this query filters
            // on.
            QList<std::pair<int, Currency>> open;
            QSqlQuery q = SQLExec(db, sql + QStringLiteral(" ORDER BY INVOICE_DATE, ID"), binds);
            while (q.next())
                open.append({q.value(0).toInt(), VarToCurrency(q.value(1).toString())});
            // With 100 to spend on balances of 60, 30 and 50, the invoices get 60, 30 and 10; the
            // last keeps a balance of 40.
            for (const auto &[invoice, balance] : open) {
                // Also stops a zero or negative amount before it touches an invoice.
                if (left <= Currency())
                    break;
                const Currency paid = balance < left ? balance : left;
                SQLExec(db, QStringLiteral("UPDATE INVOICE SET BALANCE = ? WHERE ID = ?"),
                        {(balance - paid).ToString(), invoice});
                left -= paid;
            }
        }
        db.commit();
    });
    return Value(QVariant());
}

// "GetIncidentClientOverpayment" (incident, services): the client's
// committed payments left unapplied.
TSOAReply IncidentClientOverpayment(TKalmoraServer &server, TCall &call)
{
    Currency sum;
    server.Run([&](QSqlDatabase &db) {
        // The payments are found through the incident's client as payer, so those made for the
        // client's other incidents count as well.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT P.AMOUNT FROM INCIDENT_PAYMENT P JOIN INCIDENT I ON I.CLIENT_ID = "
                                             "P.PARTY_ID WHERE I.ID = ? AND P.UNAPPLIED = 'Y' AND P.COMMITTED = 'Y'"),
                              {VarToInt(call.Arg(0))});
        // Added up as Currency, because SQLite's SUM would add fractions in floating point. No
        // payments give zero.
        while (q.next())
            sum += VarToCurrency(q.value(0).toString());
    });
    return Value(sum.ToString());
}

// "ApplyEntryOverpayment" (incident, services, order): the client's unapplied
// payments go to the services, oldest ("Z": newest) first.
TSOAReply ApplyEntryOverpayment(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_PAYMENT"), 2);
    // One statement takes all the committed unapplied payments of the incident's client;
    // uncommitted ones keep their mark. Afterwards IncidentClientOverpayment no longer finds the
    // payments taken.
    server.Exec(QStringLiteral("UPDATE INCIDENT_PAYMENT SET UNAPPLIED = 'N', TRANSACTION_FEES = ? WHERE UNAPPLIED = 'Y' "
                               "AND COMMITTED = 'Y' AND PARTY_ID = (SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?)"),
                {VarToStr(call.Arg(1)), VarToInt(call.Arg(0))});
    return Value(QVariant());
}

void CreateSchema(TKalmoraServer &server)
{
    // IF NOT EXISTS makes this repeatable, but a column added to the list does not reach a table
    // that already exists. AUTOINCREMENT keeps the ID of a deleted payment from being given out
    // again.
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS INCIDENT_PAYMENT (ID INTEGER PRIMARY KEY AUTOINCREMENT, LOCATION_ID INTEGER, "
        "CLIENT_ID INTEGER, INCIDENT_ID INTEGER, TRANSACTION_FEES TEXT, PARTY_ID INTEGER, AMOUNT CURRENCY, "
        "PAYMENT_DATE DATE, PAYMENTTYPE_ID INTEGER, DESCRIPTION VARCHAR(256), UNAPPLIED VARCHAR(1), RECEIPT_ID "
        "INTEGER, COMMITTED VARCHAR(1), USER_ID INTEGER, CREATE_STAMP DATETIME)"));
}

void Register(TKalmoraServer &server)
{
    // The quoted names are what clients call; they need not match the handler's own name, as with
    // UnbilledByIncident.
    server.RegisterFunction(Operation, QStringLiteral("CreateInvoiceBatch"), CreateInvoiceBatch);
    server.RegisterFunction(Operation, QStringLiteral("GetUnbilledServiceCountByIncident"), UnbilledByIncident);
    server.RegisterFunction(Operation, QStringLiteral("GetUnbilledServiceCountByParty"), UnbilledByParty);
    server.RegisterFunction(Operation, QStringLiteral("RollbackTransactions"), RollbackTransactions);
    server.RegisterFunction(Operation, QStringLiteral("ApplyIncidentPayment"), ApplyIncidentPayment);
    server.RegisterFunction(Operation, QStringLiteral("CommitPayment"), CommitPayment);
    server.RegisterFunction(Operation, QStringLiteral("GetIncidentClientOverpayment"), IncidentClientOverpayment);
    server.RegisterFunction(Operation, QStringLiteral("ApplyEntryOverpayment"), ApplyEntryOverpayment);
}

} // namespace KalmoraServerClientBillingArea

namespace {
// Constructed during static initialization, which is how the area makes itself known. The last
// entry is the place for a demo loader; this area has none.
const TKalmoraServerAreaRegistrar ClientBillingArea({"ClientBilling", KalmoraServerClientBillingArea::CreateSchema,
                                                     KalmoraServerClientBillingArea::Register, nullptr});
} // namespace
