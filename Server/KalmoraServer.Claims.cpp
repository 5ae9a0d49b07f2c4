// The rows of the 837P claim files: one per service line of the batch's
// invoices, an invoice's rows together, every claim value repeated on each
// of its rows. The client lays them out as segments; the values come from
// the invoice, its client (who is also the insured here), the billed payor
// and the billing office.
#include "KalmoraServer.Invoices.h"
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"

#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"

#include <QSqlQuery>

namespace KalmoraServerClaimsArea {

using TCall = TKalmoraServer::TCall;
using TRow = QHash<QString, QVariant>;
using KalmoraServerAreaHelpers::CheckParams;
const QString Invoice = QStringLiteral("SERVICE_INVOICE");

// The claims of a call: the invoice numbers of its queue, or without a queue
// the batch's invoices of the claim style.
QList<int> ClaimNumbers(QSqlDatabase &db, const TCall &call, int AStyle)
{
    // Only a positive number selects a queue: -1, 0 and text that is no number (read as 0) all
    // fall through to the batch.
    const int queue = call.Param(QStringLiteral("InvoiceQueueID")).toInt();
    // The queue branch filters by neither style nor DELETED. ClaimLines drops deleted invoices
    // later and sorts by invoice number itself, so the queue's order does not decide the order of
    // the claim rows.
    QSqlQuery q = queue > 0
                      ? SQLExec(db, QStringLiteral("SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ? ORDER BY rowid"), {queue})
                      : SQLExec(db,
                                QStringLiteral("SELECT INVOICE_NO FROM INVOICE WHERE BATCH_ID = ? AND INVOICESTYLE_ID = ? "
                                               "AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY INVOICE_NO"),
                                {call.Param(QStringLiteral("BatchID")).toInt(), AStyle});
    QList<int> items;
    while (q.next())
        items << q.value(0).toInt();
    return items;
}

// Gives one row per invoice line, with the invoice's own values repeated on each. Lines of 80 and
// 40 give two rows with SERVICE_CHARGE 80 and 40, both with TOTAL_CHARGE 120. An invoice without
// lines yields no row, because INVOICE_LINE is joined with a plain JOIN, while a missing client,
// payor or office only leaves its columns Null.
QList<TRow> ClaimLines(QSqlDatabase &db, const QList<int> &ANumbers)
{
    // The fallbacks are settled in the statement: the billing location stands in for a Null
    // service location, the contact's ID for an empty or Null file number, and the display name
    // for an empty or Null company name. Sorting by invoice number first keeps an invoice's rows
    // together, and L.ID settles the order of lines with the same date.
    const QString sql = QStringLiteral(
        "SELECT V.INVOICE_NO AS INVOICE_NUMBER, V.INVOICE_DATE, V.CREATE_STAMP AS INVOICE_STAMP, V.BATCH_ID, "
        "V.AMOUNT AS INVOICE_AMOUNT, V.PARTY_ID, V.BILLINGLOCATION_ID AS BILLINGOFFICE_ID, "
        "COALESCE(V.SERVICELOCATION_ID, V.BILLINGLOCATION_ID) AS SERVICEOFFICE_ID, "
        "(SELECT SUM(X.AMOUNT) FROM INVOICE_LINE X WHERE X.INVOICE_ID = V.ID) AS TOTAL_CHARGE, "
        "C.FIRST_NAME AS CLIENT_FIRSTNAME, C.LAST_NAME AS CLIENT_LASTNAME, C.STREET AS CLIENT_STREET, "
        "C.CITY AS CLIENT_CITY, (SELECT R.CODE FROM REGIONS R WHERE R.ID = C.REGION_ID) AS CLIENT_REGIONCODE, "
        "C.POSTAL_CODE AS CLIENT_POSTALCODE, C.BIRTH_DATE AS CLIENT_BIRTHDAY, C.GENDER AS CLIENT_GENDER, "
        "COALESCE(NULLIF(C.FILE_NUMBER, ''), C.ID) AS CLIENT_FILENUMBER, C.ID AS INSURED_IDNUMBER, "
        "COALESCE(NULLIF(P.COMPANY_NAME, ''), P.DISPLAY_NAME) AS PAYOR_NAME, P.STREET AS PAYOR_STREET, "
        "P.CITY AS PAYOR_CITY, (SELECT R.CODE FROM REGIONS R WHERE R.ID = P.REGION_ID) AS PAYOR_REGIONCODE, "
        "P.POSTAL_CODE AS PAYOR_POSTALCODE, P.ID AS PAYOR_IDENTIFIER, O.COMPANY_NAME AS BILLINGPROVIDER_LASTNAME, "
        "O.CODE AS OFFICE_CODE, O.STREET AS BILLINGOFFICE_STREET, O.CITY AS BILLINGOFFICE_CITY, "
        "O.REGION AS BILLINGOFFICE_REGIONCODE, O.POSTAL_CODE AS BILLINGOFFICE_POSTALCODE, "
        "O.WORK_PHONE AS BILLINGOFFICE_PHONE, L.ID AS SERVICE_ID, L.TRANSACTION_ID, L.SERVICE_DATE, "
        "L.DESCRIPTION AS FEE_DESCRIPTION, L.AMOUNT AS SERVICE_CHARGE, (SELECT F.CODE FROM SERVICE_TRANSACTION T "
        "JOIN FEE F ON F.ID = T.FEE_ID WHERE T.ID = L.TRANSACTION_ID) AS FEE_CODE FROM INVOICE V "
        "JOIN INVOICE_LINE L ON L.INVOICE_ID = V.ID LEFT JOIN CONTACT C ON C.ID = V.CLIENT_ID "
        "LEFT JOIN CONTACT P ON P.ID = V.PARTY_ID LEFT JOIN LOCATIONS O ON O.ID = V.BILLINGLOCATION_ID "
        "WHERE V.INVOICE_NO IN (%1) AND COALESCE(V.DELETED, 'N') <> 'Y' ORDER BY V.INVOICE_NO, L.SERVICE_DATE, L.ID")
                            .arg(KalmoraInvoiceNumberList(ANumbers));
    QList<TRow> rows = KalmoraInvoiceRows(db, sql);
    // These are the column names the statement gives its results, dates first and then amounts, so
    // a column renamed there has to be renamed here as well.
    KalmoraInvoiceRowsTyped(rows, {"INVOICE_DATE", "SERVICE_DATE", "CLIENT_BIRTHDAY"},
                            {"INVOICE_AMOUNT", "TOTAL_CHARGE", "SERVICE_CHARGE"});
    return rows;
}

// The values the practice has no record of yet: the envelope's identities
// and the claim's fixed codes, the client as the insured.
void ClaimDefaults(TRow &ARow)
{
    // Overwrites whatever the row already holds. If the statement comes to select one of the
    // fields set below, its default has to go or the stored value is lost.
    const auto set = [&ARow](const char *AField, const QVariant &AValue) { ARow[QLatin1String(AField)] = AValue; };
    const int batch = ARow.value(QStringLiteral("BATCH_ID")).toInt();
    // All rows of a batch share one control number: batch 42 gives 42 on every row. Without a
    // batch each invoice uses its own number, so a queue of such invoices carries several.
    const int control = batch > 0 ? batch : ARow.value(QStringLiteral("INVOICE_NUMBER")).toInt();
    const QString office = ARow.value(QStringLiteral("OFFICE_CODE")).toString();
    // The constants are kept as text, not numbers, so that "00" does not lose its leading zero.
    for (const auto &[field, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"SECURITY_INFO_QUALIFIER", "00"}, {"SENDER_QUALIFIER", "ZZ"}, {"RECEIVER_QUALIFIER", "ZZ"},
             {"RECEIVER_CODE", "CLAIMS"}, {"RECEIVER_DUNS", "CLAIMS"}, {"RUNNING_MODE", "T"}, {"RECEIVER_ID", "CLAIMS"},
             {"BILLINGOFFICE_ENTITYTYPE", "2"}, {"SSN_EIN", "EI"}, {"PAYOR_SEQUENCECODE", "P"},
             {"INSURED_RELATIONCODE", "18"}, {"INSURED_INSTYPECODE", "CI"}, {"SERVICE_PLACE", "11"},
             {"CLAIMFREQUENCY_TYPECODE", "1"}, {"ACCEPT_ASSIGNMENT", "A"}, {"INSURED_SIGNATURE", "Y"},
             {"MEASUREMENT_CODE", "UN"}, {"DIAGNOSIS_POINTER", "1"}, {"INCLUDE_TIMEINOUT", "N"}})
        set(field, QString::fromLatin1(value));
    set("SENDER_CODE", office);
    set("SENDER_DUNS", office);
    set("SUBMITTER_ID", office);
    set("INTERCHANGE_CONTROLNUMBER", control);
    set("GROUP_CONTROLNUMBER", control);
    set("SERVICEOFFICE_NAME", ARow.value(QStringLiteral("BILLINGPROVIDER_LASTNAME")));
    set("UNITS_OR_VISITS", 1);
    // Copies each CLIENT_ value to the INSURED_ field of the same ending, CLIENT_CITY to
    // INSURED_CITY for one. INSURED_IDNUMBER is not in the list because the statement already
    // selects it. The pointer from qPrintable lives until the end of the full expression, which is
    // long enough for set to build its key.
    for (const char *part : {"FIRSTNAME", "LASTNAME", "STREET", "CITY", "REGIONCODE", "POSTALCODE", "BIRTHDAY", "GENDER"})
        set(qPrintable(QStringLiteral("INSURED_") + QLatin1String(part)), ARow.value(QStringLiteral("CLIENT_") + QLatin1String(part)));
    // What the remittance import matches payments against.
    set("LINE_CONTROLNUMBER", QStringLiteral("V%1P%2S%3")
                                  .arg(ARow.value(QStringLiteral("INVOICE_NUMBER")).toInt())
                                  .arg(ARow.value(QStringLiteral("PARTY_ID")).toInt())
                                  .arg(ARow.value(QStringLiteral("TRANSACTION_ID")).toInt()));
}

// "I837P5010", "I837P4010" (InvoiceQueueID, BatchID): a queue of invoice
// numbers, or -1 and the batch.
template <bool A5010>
TSOAReply ClaimRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID", "BatchID"});
    QList<TRow> rows;
    // The flag picks the style here and the function name in the answer below, and the two must
    // stay paired: 17 with I837P5010, 9 with I837P4010. The style matters only when the call names
    // no queue.
    server.Run([&](QSqlDatabase &db) { rows = ClaimLines(db, ClaimNumbers(db, call, A5010 ? 17 : 9)); });
    // The defaults come from the row alone and need no database, so they are filled in after Run.
    for (TRow &row : rows)
        ClaimDefaults(row);
    return KalmoraInvoiceRowsAnswer(Invoice, A5010 ? QStringLiteral("I837P5010") : QStringLiteral("I837P4010"), rows);
}

// "EDI837P" (InvoiceQueueID, InvoiceStyleID, BatchID): the submission listing
// printed with the claim file.
TSOAReply SubmissionRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID", "InvoiceStyleID", "BatchID"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        // Here the style comes from the call, where ClaimRows fixes it by format. As there, it has
        // no effect when a queue is given.
        rows = ClaimLines(db, ClaimNumbers(db, call, call.Param(QStringLiteral("InvoiceStyleID")).toInt()));
    });
    // ClaimDefaults is not applied, so these rows carry no envelope or control values, only the
    // statement's columns and the three set here.
    for (TRow &row : rows) {
        // Trimming removes the stray space when one of the names is missing; with both missing the
        // result is empty.
        row[QStringLiteral("CLIENT_NAME")] =
            (row.value(QStringLiteral("CLIENT_FIRSTNAME")).toString() + QLatin1Char(' ') +
             row.value(QStringLiteral("CLIENT_LASTNAME")).toString()).trimmed();
        // Both amounts are the line's own charge, not the invoice's, so adding them up over an
        // invoice's rows gives its total once.
        row[QStringLiteral("CHARGED_AMOUNT")] = row.value(QStringLiteral("SERVICE_CHARGE"));
        row[QStringLiteral("BILLED_AMOUNT")] = row.value(QStringLiteral("SERVICE_CHARGE"));
    }
    return KalmoraInvoiceRowsAnswer(Invoice, QStringLiteral("EDI837P"), rows);
}

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

// The declared fields of a lookup, each read from its own column.
QString DeclaredColumns(const QString &AFunc)
{
    QStringList columns;
    // The names go straight into the SELECT, so every field the catalogue declares for the
    // function must exist as a column of the table, or the statement fails. Their order matches
    // the field list that the callers hand to QueryStream.
    for (const TSOAFieldInfo &f : CatalogueFunctionFields(Lookup, AFunc))
        columns << f.Name.toUpper();
    return columns.join(QStringLiteral(", "));
}

// "INVOICE_SETTING" (SettingID): the practice's record of an invoice
// setting, made empty on first read so that the dialog saves a change.
TSOAReply InvoiceSetting(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"SettingID"});
    const int setting = call.Param(QStringLiteral("SettingID")).toInt();
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // A request for the definitions alone writes nothing, and neither does a setting of 0 or
        // less. OR IGNORE leaves an existing record as it is, so reading a setting again never
        // resets it.
        if (!call.DefinitionsOnly() && setting > 0)
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_SETTING (ID) VALUES (?)"), {setting});
        // Runs on the same connection after the insert, so a first read already finds the new
        // empty record.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM INVOICE_SETTING WHERE ID = ?").arg(DeclaredColumns(QStringLiteral("INVOICE_SETTING"))),
            {setting}, CatalogueFunctionFields(Lookup, QStringLiteral("INVOICE_SETTING")), call.DefinitionsOnly());
    });
    return reply;
}

// "CLEARING_HOUSE" (SettingID): the clearing houses of an invoice setting
// still in use, by description.
TSOAReply ClearingHouses(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"SettingID"});
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // A Null DELETED counts as still in use. The ID after the description keeps houses with
        // equal descriptions in a steady order.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM CLEARING_HOUSE WHERE INVOICESETTING_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' "
                           "ORDER BY DESCRIPTION, ID")
                .arg(DeclaredColumns(QStringLiteral("CLEARING_HOUSE"))),
            {call.Param(QStringLiteral("SettingID")).toInt()}, CatalogueFunctionFields(Lookup, QStringLiteral("CLEARING_HOUSE")),
            call.DefinitionsOnly());
    });
    return reply;
}

} // namespace KalmoraServerClaimsArea

// Connects the five functions to their handlers. Each handler repeats its function name when it
// builds its answer, so a name changed here must be changed there too.
void KalmoraClaimsRegister(TKalmoraServer &server)
{
    using namespace KalmoraServerClaimsArea;
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Invoice, "I837P5010", ClaimRows<true>},
                                                           {Invoice, "I837P4010", ClaimRows<false>},
                                                           {Invoice, "EDI837P", SubmissionRows},
                                                           {Lookup, "INVOICE_SETTING", InvoiceSetting},
                                                           {Lookup, "CLEARING_HOUSE", ClearingHouses},
                                                       });
    // These are the two tables the lookup handlers read. The invoice tables behind the claim rows
    // are not opened to changes here.
    for (const char *table : {"INVOICE_SETTING", "CLEARING_HOUSE"})
        server.AllowChanges(QString::fromLatin1(table));
}
