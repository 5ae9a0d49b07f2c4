// The rows the invoice output prints: the invoice of one client, the list of
// invoices, the invoice of several clients with its payor, the group
// attendance, the e-mail of an invoice, and the claim-form rows with their
// submission listing. Invoices are named by number (a comma list) or by an
// ID queue the client opened.
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "KalmoraClaimUpload.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace KalmoraServerInvoiceRowsArea {

using TCall = TKalmoraServer::TCall;
using TRow = QHash<QString, QVariant>;
using KalmoraServerAreaHelpers::CheckParams;
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);

QList<TRow> Rows(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds = {})
{
    return KalmoraInvoiceRows(db, ASql, ABinds);
}

TSOAReply Answer(const QString &AFunc, const QList<TRow> &ARows)
{
    return KalmoraInvoiceRowsAnswer(Invoice, AFunc, ARows);
}

// The invoice numbers a call names: a number or comma list in AParam, or the
// items of the queue in "InvoiceQueueID".
QList<int> Numbers(QSqlDatabase &db, const TCall &call, const QString &AParam)
{
    if (!AParam.isEmpty() && call.HasParam(AParam))
        return KalmoraServerAreaHelpers::IDList(call.Param(AParam));
    QList<int> items;
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ? ORDER BY rowid"),
                          {call.Param(QStringLiteral("InvoiceQueueID")).toInt()});
    while (q.next())
        items << q.value(0).toInt();
    return items;
}

QString InList(const QList<int> &ANumbers)
{
    return KalmoraInvoiceNumberList(ANumbers);
}

QString Name(const char *AAlias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), NULLIF(TRIM(COALESCE(%1.FIRST_NAME, '') || ' ' || "
                          "COALESCE(%1.LAST_NAME, '')), ''), %1.COMPANY_NAME)")
        .arg(QLatin1String(AAlias));
}

// One row per service line of the invoices, with the client, the billed
// party and the billing office; dates as dates, amounts as money.
QList<TRow> InvoiceLines(QSqlDatabase &db, const QList<int> &ANumbers)
{
    const QString sql = QStringLiteral(
        "SELECT V.ID AS INVOICEHEADER_ID, V.INVOICE_NO AS INVOICE_NUMBER, V.INVOICE_DATE, V.INVOICESTYLE_ID, "
        "V.AMOUNT AS INVOICE_AMOUNT, V.CLIENT_ID, V.PARTY_ID, V.INCIDENT_ID, %1 AS CLIENT_NAME, C.STREET AS CLIENT_STREET, "
        "C.CITY AS CLIENT_CITY, (SELECT R.CODE FROM REGIONS R WHERE R.ID = C.REGION_ID) AS CLIENT_REGIONCODE, C.POSTAL_CODE AS CLIENT_POSTALCODE, C.COUNTRY_ID AS "
        "CLIENT_COUNTRYID, C.HOME_PHONE AS CLIENT_PHONE, %2 AS PARTY_NAME, P.STREET AS PARTY_STREET, P.CITY AS "
        "PARTY_CITY, (SELECT R.CODE FROM REGIONS R WHERE R.ID = P.REGION_ID) AS PARTY_REGIONCODE, P.POSTAL_CODE AS PARTY_POSTALCODE, P.COUNTRY_ID AS PARTY_COUNTRYID, "
        "P.WORK_PHONE AS PARTY_PHONE, P.FAX AS PARTY_FAX, COALESCE(NULLIF(P.WORK_EMAIL, ''), P.HOME_EMAIL) AS "
        "PARTY_EMAIL, O.COMPANY_NAME AS OFFICE_NAME, O.STREET AS OFFICE_STREET, O.CITY AS OFFICE_CITY, O.REGION AS "
        "OFFICE_REGIONCODE, O.POSTAL_CODE AS OFFICE_POSTALCODE, L.ID AS LINE_ID, L.TRANSACTIONFEE_ID, L.SERVICE_DATE, L.DESCRIPTION AS "
        "FEE_DESCRIPTION, L.AMOUNT AS LINE_AMOUNT, (SELECT %4 FROM SERVICE_TRANSACTION T JOIN FEE F ON F.ID = "
        "T.FEE_ID WHERE T.ID = L.TRANSACTION_ID) AS FEE_CODE FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID = V.ID "
        "LEFT JOIN CONTACT C ON C.ID = V.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = V.PARTY_ID LEFT JOIN LOCATIONS O ON "
        "O.ID = V.BILLINGLOCATION_ID WHERE V.INVOICE_NO IN (%3) AND COALESCE(V.DELETED, 'N') <> 'Y' ORDER BY V.ID, "
        "L.SERVICE_DATE, L.ID")
                            .arg(Name("C"), Name("P"), InList(ANumbers),
                                 // A payor's invoice shows the code his rate shows for the fee.
                                 KalmoraServerAreaHelpers::PayorFeeCodeSql(QStringLiteral("V"), QStringLiteral("T.FEE_ID"),
                                                                           QStringLiteral("V.CLIENT_ID"), QStringLiteral("F.CODE")));
    QList<TRow> rows = Rows(db, sql);
    KalmoraInvoiceRowsTyped(rows, {"INVOICE_DATE", "SERVICE_DATE"}, {"INVOICE_AMOUNT", "LINE_AMOUNT"});
    return rows;
}

void Copy(TRow &ARow, std::initializer_list<std::pair<const char *, const char *>> AFields)
{
    for (const auto &[to, from] : AFields)
        ARow[QLatin1String(to)] = ARow.value(QLatin1String(from));
}

// What the ledger says of an invoice's charge lines: received on them
// (payments and write-offs) and still owed.
struct TInvoiceMoney
{
    Currency Received, Owed;
};

QHash<int, TInvoiceMoney> InvoiceMoney(QSqlDatabase &db, const QList<TRow> &ARows)
{
    QHash<int, TInvoiceMoney> money;
    QHash<int, QSet<int>> counted;
    for (const TRow &row : ARows) {
        const int invoice = row.value(QStringLiteral("INVOICEHEADER_ID")).toInt();
        const int fee = row.value(QStringLiteral("TRANSACTIONFEE_ID")).toInt();
        if (fee <= 0 || counted[invoice].contains(fee))
            continue;
        counted[invoice].insert(fee);
        const KalmoraPaymentLedger::TLineFigures f = KalmoraPaymentLedger::LineFigures(db, fee);
        money[invoice].Received += f.Paid + f.WrittenOff;
        money[invoice].Owed += f.Due;
    }
    return money;
}

// "GenericInvoiceReceipt" (INVOICE_NO, UsingInvoiceStyleID): a line per
// service, with what was received on the invoice's services and what they
// still owe.
TSOAReply GenericInvoiceReceipt(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"INVOICE_NO", "UsingInvoiceStyleID"});
    QList<TRow> rows;
    QHash<int, TInvoiceMoney> money;
    server.Run([&](QSqlDatabase &db) {
        rows = InvoiceLines(db, Numbers(db, call, QStringLiteral("INVOICE_NO")));
        money = InvoiceMoney(db, rows);
    });
    for (TRow &row : rows) {
        const TInvoiceMoney m = money.value(row.value(QStringLiteral("INVOICEHEADER_ID")).toInt());
        Copy(row, {{"TOTAL_AMOUNT", "LINE_AMOUNT"}, {"TOTAL_NEWCHARGE", "INVOICE_AMOUNT"}});
        row[QStringLiteral("TOTAL_RECEIVEDPAYMENT")] = QVariant::fromValue(m.Received);
        row[QStringLiteral("YOUR_PORTION")] = QVariant::fromValue(m.Owed);
        row[QStringLiteral("PAYOR_IS_CLIENT")] =
            BoolToYN(row.value(QStringLiteral("CLIENT_ID")) == row.value(QStringLiteral("PARTY_ID")));
    }
    return Answer(QStringLiteral("GenericInvoiceReceipt"), rows);
}

// "ListOnlyInvoice" (InvoiceQueueID): one row per invoice.
TSOAReply ListOnlyInvoice(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        for (TRow row : InvoiceLines(db, Numbers(db, call, QString())))
            if (rows.isEmpty() || rows.last().value(QStringLiteral("INVOICEHEADER_ID")) != row.value(QStringLiteral("INVOICEHEADER_ID"))) {
                Copy(row, {{"RESPONSIBLE_PARTY", "PARTY_NAME"}, {"AMOUNT", "INVOICE_AMOUNT"}});
                rows << row;
            }
    });
    return Answer(QStringLiteral("ListOnlyInvoice"), rows);
}

// "GenericInvoiceMultipleClients", "GenericCondensedInvoices",
// "GenericInvoiceMultipleClientsFlatRate" (INVOICE_NO, UsingInvoiceStyleID[,
// IsVelmara]): the lines of every client on the invoices.
TSOAReply MultipleClients(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"INVOICE_NO", "UsingInvoiceStyleID", "IsVelmara"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) { rows = InvoiceLines(db, Numbers(db, call, QStringLiteral("INVOICE_NO"))); });
    int rowID = 0;
    for (TRow &row : rows) {
        Copy(row, {{"AMOUNT", "LINE_AMOUNT"}, {"TOTAL_NEWCHARGE", "INVOICE_AMOUNT"}});
        row[QStringLiteral("ROW_ID")] = ++rowID;
    }
    return Answer(QStringLiteral("GenericInvoiceMultipleClients"), rows);
}

// "InvoicePayor" (INVOICE_NO): the billed party of each invoice.
TSOAReply InvoicePayor(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"INVOICE_NO"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        for (const TRow &row : InvoiceLines(db, Numbers(db, call, QStringLiteral("INVOICE_NO"))))
            if (rows.isEmpty() || rows.last().value(QStringLiteral("INVOICE_NUMBER")) != row.value(QStringLiteral("INVOICE_NUMBER")))
                rows << row;
    });
    return Answer(QStringLiteral("InvoicePayor"), rows);
}

// "GroupAttendees" (InvoiceNumber or INVOICENUMBER[, GroupAttendance]): who
// attended the group sessions an invoice bills.
TSOAReply GroupAttendees(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceNumber", "GroupAttendance"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        rows = Rows(db,
                    QStringLiteral("SELECT A.GROUP_ID, A.MEMBER_ID, A.MEMBER_NAME, A.ATTENDANCE_DATE FROM "
                                   "INVOICE_GROUP_ATTENDANCE A JOIN INVOICE V ON V.ID = A.INVOICE_ID WHERE V.INVOICE_NO IN "
                                   "(%1) ORDER BY A.GROUP_ID, A.MEMBER_ID, A.ATTENDANCE_DATE")
                        .arg(InList(KalmoraServerAreaHelpers::IDList(call.Param(QStringLiteral("InvoiceNumber"))))));
    });
    for (TRow &row : rows)
        row[QStringLiteral("ATTENDANCE_DATE")] = KalmoraServerRows::StoredDate(row.value(QStringLiteral("ATTENDANCE_DATE")));
    return Answer(QStringLiteral("GroupAttendees"), rows);
}

// "EmailInfo" (InvoiceNo): the billed party's address and the invoice
// template of the billing office (its sender, words and greeting), plain
// words where the office keeps none, for one invoice; no row for a comma
// list or a party without one.
TSOAReply EmailInfo(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceNo"});
    QList<TRow> rows;
    bool ok = false;
    const int number = VarToStr(call.Param(QStringLiteral("InvoiceNo"))).trimmed().toInt(&ok);
    server.Run([&](QSqlDatabase &db) {
        if (!ok)
            return;
        rows = InvoiceLines(db, {number}).mid(0, 1);
        for (TRow &row : rows) {
            Copy(row, {{"HELLO_NAME", "PARTY_NAME"}, {"TO_FULLNAME", "PARTY_NAME"}, {"TO_ADDRESS", "PARTY_EMAIL"},
                       {"FROM_FULLNAME", "OFFICE_NAME"}});
            row[QStringLiteral("FROM_ADDRESS")] = QStringLiteral("billing@clinic.example");
            row[QStringLiteral("EMAIL_SUBJECT")] =
                QStringLiteral("Invoice %1").arg(row.value(QStringLiteral("INVOICE_NUMBER")).toInt());
            row[QStringLiteral("EMAIL_HEADER")] = QStringLiteral("Please find your invoice attached.");
            // Null where the office keeps no text of its own: the words above stay.
            const QHash<QString, QString> kept =
                KalmoraServerAreaHelpers::OfficeMailTemplate(QStringLiteral("INVOICE"), QStringLiteral("LT"), {});
            QStringList select;
            for (auto it = kept.begin(); it != kept.end(); ++it)
                select << it.value() + QStringLiteral(" AS ") + it.key();
            const QList<TRow> office =
                Rows(db,
                     QStringLiteral("SELECT %1 FROM INVOICE V JOIN LOCATION_SCHEDULE LT ON LT.LOCATION_ID = "
                                    "V.BILLINGLOCATION_ID WHERE V.ID = ?")
                         .arg(select.join(QStringLiteral(", "))),
                     {row.value(QStringLiteral("INVOICEHEADER_ID"))});
            for (const TRow &o : office)
                for (auto it = o.begin(); it != o.end(); ++it)
                    if (!it.value().isNull())
                        row[it.key()] = it.value();
        }
    });
    return Answer(QStringLiteral("EmailInfo"), rows);
}

// The values of a service line in the submission listing of claim forms.
void ClaimFields(TRow &ARow)
{
    Copy(ARow, {{"PAYOR_NAME", "PARTY_NAME"}, {"PAYOR_STREET", "PARTY_STREET"}, {"PAYOR_CITY", "PARTY_CITY"},
                {"PAYOR_REGIONCODE", "PARTY_REGIONCODE"}, {"PAYOR_POSTALCODE", "PARTY_POSTALCODE"},
                {"POLICYHOLDER_NAME", "CLIENT_NAME"}, {"SERVICE_CHARGE", "LINE_AMOUNT"}, {"BALANCE_DUE", "LINE_AMOUNT"},
                {"HCFA_FEECODE", "FEE_CODE"}, {"SERVICEOFFICE_NAME", "OFFICE_NAME"}, {"SERVICEOFFICE_STREET", "OFFICE_STREET"},
                {"SERVICEOFFICE_CITY", "OFFICE_CITY"}, {"SERVICEOFFICE_REGIONCODE", "OFFICE_REGIONCODE"},
                {"SERVICEOFFICE_POSTALCODE", "OFFICE_POSTALCODE"}, {"BILLINGOFFICE_NAME", "OFFICE_NAME"},
                {"BILLINGOFFICE_STREET", "OFFICE_STREET"}, {"BILLINGOFFICE_CITY", "OFFICE_CITY"},
                {"BILLINGOFFICE_REGIONCODE", "OFFICE_REGIONCODE"}, {"BILLINGOFFICE_POSTALCODE", "OFFICE_POSTALCODE"},
                {"CHARGED_AMOUNT", "LINE_AMOUNT"}, {"BILLED_AMOUNT", "LINE_AMOUNT"}});
    ARow[QStringLiteral("PAYOR_CATEGORY")] = QStringLiteral("GROUP HEALTH PLAN");
    ARow[QStringLiteral("UNITS_OR_VISITS")] = 1;
    ARow[QStringLiteral("PAID_AMOUNT")] = QStringLiteral("0");
    ARow[QStringLiteral("INCLUDE_TIMEINOUT")] = QStringLiteral("N");
    ARow[QStringLiteral("INCLUDE_DESCRIPTION")] = true;
    ARow[QStringLiteral("ACCEPT_ASSIGNMENT")] = QStringLiteral("Y");
    ARow[QStringLiteral("HCFA_SERVICECODEPLACE")] = QStringLiteral("11");
    ARow[QStringLiteral("DIAGNOSIS_POINTERS")] = 1;
    ARow[QStringLiteral("HCFA_ENABLE_BOX30")] = QStringLiteral("Y");
}

// "HCFARedForm", "HCFARedForm2" (InvoiceQueueID, UsingInvoiceStyleID): the
// claims' boxes, made from the records the claim files are made from; the
// print-image styles (8 and 20) read them for their files.
template <bool A2014>
TSOAReply ClaimRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID", "UsingInvoiceStyleID"});
    const int style = call.Param(QStringLiteral("UsingInvoiceStyleID")).toInt();
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        rows = KalmoraClaimFormRows(db, Numbers(db, call, QString()), A2014, style == 8 || style == 20);
    });
    return Answer(A2014 ? QStringLiteral("HCFARedForm2") : QStringLiteral("HCFARedForm"), rows);
}

// "HCFAeBill", "HCFAeBill2" (InvoiceQueueID): the submission listing.
TSOAReply SubmissionRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) { rows = InvoiceLines(db, Numbers(db, call, QString())); });
    for (TRow &row : rows)
        ClaimFields(row);
    return Answer(QStringLiteral("HCFAeBill"), rows);
}

// "I837PClearingHouse" (InvoiceQueueID, BatchID): the clearing houses of the
// payors billed by the batch's invoices (or the queue's), once each; a payor
// without one answers a row with CLEARINGHOUSE_ID 0, so a batch that mixes
// them is not sent. The SFTP password stays here: the server uploads the
// claim files ("UploadClaimFile"), so its field answers Null to everyone.
TSOAReply ClearingHouse(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID", "BatchID"});
    const int batch = call.Param(QStringLiteral("BatchID")).toInt();
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        // Only the 5010 claims of a batch are sent; other styles' invoices
        // of the same run do not make it a mixed batch.
        const QString invoices = batch > 0 ? QStringLiteral("V.BATCH_ID = %1 AND V.INVOICESTYLE_ID = 17").arg(batch)
                                           : QStringLiteral("V.INVOICE_NO IN (%1)").arg(InList(Numbers(db, call, QString())));
        rows = Rows(db, QStringLiteral("SELECT DISTINCT COALESCE(H.ID, 0) AS CLEARINGHOUSE_ID, H.DESCRIPTION AS "
                                       "CLEARINGHOUSE_DESCRIPTION, H.SFTP_ADDRESS, H.SFTP_PORT, H.SFTP_USERNAME, "
                                       "NULL AS SFTP_PASSWORD, H.SFTP_UPLOADFOLDER, H.SFTP_FILEEXT, H.SFTP_DOWNLOADFOLDER FROM "
                                       "INVOICE V LEFT JOIN PAYOR P ON P.ID = V.PARTY_ID LEFT JOIN CLEARING_HOUSE H ON "
                                       "H.ID = P.CLEARINGHOUSE_ID AND COALESCE(H.DELETED, 'N') <> 'Y' WHERE %1 AND "
                                       "COALESCE(V.DELETED, 'N') <> 'Y' ORDER BY 1")
                              .arg(invoices));
    });
    return Answer(QStringLiteral("I837PClearingHouse"), rows);
}

// "UploadClaimFile" (ClearingHouseID, FileName, Content, AcceptedKey,
// RequestID): uploads a claim file the invoice screen composed to the
// clearing house's SFTP folder with the clinic's account there, which never
// leaves the server. Answers the outcome (TKalmoraClaimUploadResult); a host
// key seen for the first time is trusted only when the call names its
// fingerprint, and kept for the house, so a changed key is refused.
TSOAReply UploadClaimFile(TKalmoraServer &server, TCall &call)
{
    // Claim files are sent when invoices are posted.
    server.CheckWriteRight(call.Session, QStringLiteral("INVOICE"), 2);
    const QVariantList values{VarToInt(call.Arg(0)), VarToStr(call.Arg(1)), VarToStr(call.Arg(2)), VarToStr(call.Arg(3))};
    return server.ActOnce(call, VarToStr(call.Arg(4)), values, [&] {
        QList<TRow> rows;
        server.Run([&](QSqlDatabase &db) {
            rows = Rows(db,
                        QStringLiteral("SELECT H.SFTP_ADDRESS, H.SFTP_PORT, H.SFTP_USERNAME, H.SFTP_PASSWORD, "
                                       "H.SFTP_UPLOADFOLDER, K.KNOWN_HOSTS FROM CLEARING_HOUSE H LEFT JOIN "
                                       "CLEARING_HOUSE_HOST_KEYS K ON K.CLEARINGHOUSE_ID = H.ID WHERE H.ID = ? AND "
                                       "COALESCE(H.DELETED, 'N') <> 'Y'"),
                        {values[0]});
        });
        if (rows.isEmpty())
            return TSOAReply::Error(QStringLiteral("The clearing house does not exist."));
        const auto text = [&rows](const char *AField) { return VarToStr(rows.first().value(QLatin1String(AField))); };
        TKalmoraClaimUploadTarget house;
        house.Host = text("SFTP_ADDRESS");
        house.Port = text("SFTP_PORT").toInt() > 0 ? text("SFTP_PORT").toInt() : 22;
        house.UserName = text("SFTP_USERNAME");
        house.Password = text("SFTP_PASSWORD");
        house.Folder = text("SFTP_UPLOADFOLDER");
        house.KnownHosts = text("KNOWN_HOSTS");
        const TKalmoraClaimUploadResult result =
            KalmoraUploadClaimFile(house, values[1].toString(), values[2].toString().toUtf8(), values[3].toString());
        if (result.KnownHosts != house.KnownHosts)
            server.Run([&](QSqlDatabase &db) {
                SQLExec(db,
                        QStringLiteral("INSERT OR REPLACE INTO CLEARING_HOUSE_HOST_KEYS (CLEARINGHOUSE_ID, KNOWN_HOSTS) "
                                       "VALUES (?, ?)"),
                        {values[0], result.KnownHosts});
            });
        return KalmoraServerAreaHelpers::Value(result.Encode());
    });
}

} // namespace KalmoraServerInvoiceRowsArea

void KalmoraInvoiceOutputRegisterRows(TKalmoraServer &server)
{
    using namespace KalmoraServerInvoiceRowsArea;
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Invoice, "GenericInvoiceReceipt", GenericInvoiceReceipt,
                     ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "ListOnlyInvoice", ListOnlyInvoice, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "GenericInvoiceMultipleClients", MultipleClients,
                     ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "GenericCondensedInvoices", MultipleClients, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "GenericInvoiceMultipleClientsFlatRate", MultipleClients,
                     ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "InvoicePayor", InvoicePayor, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "GroupAttendees", GroupAttendees, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "EmailInfo", EmailInfo, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "HCFARedForm", ClaimRows<false>, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "HCFARedForm2", ClaimRows<true>, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "HCFAeBill", SubmissionRows, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "HCFAeBill2", SubmissionRows, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "I837PClearingHouse", ClearingHouse, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Invoice, "UploadClaimFile", UploadClaimFile,
                     TableWrite(QStringLiteral("INVOICE"), KalmoraRightBits::Edit)},
                });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Invoice, QStringLiteral("UploadClaimFile"),
                            KalmoraServerArguments::Declared({"ClearingHouse=id!@CLEARING_HOUSE", "-", "-", "-", "-"}));
}
