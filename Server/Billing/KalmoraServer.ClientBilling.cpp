// The client billing requests the screens' shared actions make: invoice
// batches, the count of services an incident or party has to invoice and
// taking back a batch of services. Invoices themselves are made by the
// invoicing area (KalmoraServer.Invoices.cpp), payments kept by the payment
// ledger (KalmoraServer.Payments.cpp).
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.PostingRights.h"
#include "Core/KalmoraServerRows.h"

#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerClientBillingArea {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
using TCall = TKalmoraServer::TCall;

using KalmoraServerAreaHelpers::Value;

// "CreateInvoiceBatch" ("", kind): a new batch number.
TSOAReply CreateInvoiceBatch(TKalmoraServer &server, TCall &)
{
    qint64 id = 0;
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_INVOICEBATCH', 0)"));
        SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'SEQ_INVOICEBATCH'"));
        id = SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_INVOICEBATCH'")).toLongLong();
    });
    return Value(id);
}

// "GetUnbilledServiceCountByIncident" (incident, fee lines or ""): the
// incident's posted services with a live fee line not on an invoice yet (what
// an invoice run bills), of the named fee lines when named.
TSOAReply UnbilledByIncident(TKalmoraServer &server, TCall &call)
{
    const QList<int> ids = KalmoraServerAreaHelpers::PositiveIDList(call.Arg(1));
    QString sql = QStringLiteral("SELECT COUNT(DISTINCT F.TRANSACTION_ID) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION "
                                 "T ON T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ? AND NOT (%1) AND %2")
                      .arg(KalmoraInvoicedFeeCondition(), KalmoraPaymentLedger::LiveChargeLineCondition());
    QVariantList binds{VarToInt(call.Arg(0))};
    if (!ids.isEmpty()) {
        sql += QStringLiteral(" AND F.ID IN (%1)").arg(KalmoraServerAreaHelpers::IDsIn());
        binds << KalmoraServerAreaHelpers::IDArray(ids);
    }
    return Value(server.Scalar(sql, binds).toInt());
}

// "GetUnbilledServiceCountByParty" (party): the posted services with a live
// fee line billed to the party (a client's own share, or a payor's) not
// invoiced yet.
TSOAReply UnbilledByParty(TKalmoraServer &server, TCall &call)
{
    return Value(server
                     .Scalar(QStringLiteral("SELECT COUNT(DISTINCT F.TRANSACTION_ID) FROM TRANSACTION_FEE F JOIN "
                                            "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                                            "T.INCIDENT_ID WHERE F.PARTY_ID = ? AND COALESCE(I.DELETED, 'N') <> 'Y' AND "
                                            "NOT (%1) AND %2")
                                 .arg(KalmoraInvoicedFeeCondition(), KalmoraPaymentLedger::LiveChargeLineCondition()),
                             {VarToInt(call.Arg(0))})
                     .toInt());
}

// The services of a batch that a roll-back removes: those not invoiced.
QString RolledBackSql()
{
    return QStringLiteral("SELECT ID FROM SERVICE_TRANSACTION WHERE BATCH_ID = ? AND NOT EXISTS (SELECT 1 FROM "
                          "TRANSACTION_FEE F WHERE F.TRANSACTION_ID = SERVICE_TRANSACTION.ID AND %1) ORDER BY ID")
        .arg(KalmoraInvoicedFeeCondition());
}

// "RollbackTransactions" (batch): the services just entered are taken back,
// by whoever may post them (a stopped quick service entry takes back its own).
// Overpayments the entry applied to them become unapplied money again (the
// ledger's removal of a service), rather than stay applied to lines that go.
TSOAReply RollbackTransactions(TKalmoraServer &server, TCall &call)
{
    server.CheckMayPostServices(call.Session);
    const int batch = VarToInt(call.Arg(0));
    if (batch <= 0)
        return Value(0);
    int removed = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const QList<int> services = KalmoraServerRows::SQLIntColumn(db, RolledBackSql(), {batch});
        for (int service : services)
            removed += KalmoraPaymentLedger::RemoveService(db, service);
    });
    return Value(removed);
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Operation, "CreateInvoiceBatch", CreateInvoiceBatch,
         WriteRight({KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing, KalmoraActionRights::ProduceInvoices}, KalmoraRightBits::Access)},
        {Operation, "GetUnbilledServiceCountByIncident", UnbilledByIncident,
         ReadRight(KalmoraScreens::InvoiceViews())},
        {Operation, "GetUnbilledServiceCountByParty", UnbilledByParty, ReadRight(KalmoraScreens::InvoiceViews())},
        {Operation, "RollbackTransactions", RollbackTransactions,
         KalmoraServicePosting::ServicesWrite(PostingWrite(),
                                              [](QSqlDatabase &db, const QVariantList &AArgs) {
                                                  return KalmoraServicePosting::StoredOwners(db, RolledBackSql(),
                                                                                             {VarToInt(AArgs.value(0))});
                                              })},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CreateInvoiceBatch"),
                            KalmoraServerArguments::Declared({"-", "-"}));
    server.DeclareArguments(Operation, QStringLiteral("RollbackTransactions"),
                            KalmoraServerArguments::Declared({"Batch=id"}));
}

} // namespace KalmoraServerClientBillingArea

namespace {
const TKalmoraServerAreaRegistrar ClientBillingArea({"ClientBilling", nullptr,
                                                     KalmoraServerClientBillingArea::Register, nullptr});
} // namespace
