// Payment receipts on the development server: the distinct payment headers
// of lists of headers and payments, the receipt settings (the practice's
// invoice format), where a receipt is mailed, and the receipt rows: the
// paying party, the client, the payment and, with details, the services it
// paid.
// It reads the payments area's tables, so it registers after it (areas
// register in link order).
#include "Exceptions.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerReceiptsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// "GetDistinctPaymentHeaderIDs"(header IDs, payment IDs): the headers of
// both lists ("-1" for none), each once, in ID order.
TSOAReply GetDistinctPaymentHeaderIDs(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::DeclareParams(call, {});
    const QList<int> headers = IDList(call.Arg(0));
    const QList<int> payments = IDList(call.Arg(1));
    return ReportRows(server, call, QStringLiteral("SELECT DISTINCT H.ID FROM PAYMENT_HEADER H WHERE H.ID IN (%1) OR H.ID IN (SELECT "
            "P.PAYMENTHEADER_ID FROM PAYMENT P WHERE P.ID IN (%1)) ORDER BY H.ID")
            .arg(IDsIn()),
        {IDArray(headers), IDArray(payments)});
}

// "GenericReceiptSettings": the receipt settings of the practice's invoice
// format; a column the format lacks is empty.
TSOAReply GenericReceiptSettings(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, QStringList{});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Lookup, call.Request.Func);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("INVOICE_FORMAT"));
        QStringList columns;
        for (const TSOAFieldInfo &f : fields)
            columns << (have.contains(f.Name) ? f.Name : QStringLiteral("NULL AS ") + f.Name);
        reply.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT %1 FROM INVOICE_FORMAT ORDER BY ID LIMIT 1").arg(columns.join(QStringLiteral(", "))),
            {}, fields, call.DefinitionsOnly());
    });
    return reply;
}

// The header of "PaymentHeaderID": a negative value names a payment line.
QString HeaderOf()
{
    return QStringLiteral("CASE WHEN ? < 0 THEN (SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = -?) ELSE ? END");
}

// "ReceiptEmailInfo"(PaymentHeaderID): where the receipt of a payment goes:
// the paying party's statement address or its own e-mail, with the receipt
// template of the payment's office.
TSOAReply ReceiptEmailInfo(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("PaymentHeaderID")});
    const int header = ParamID(call, QStringLiteral("PaymentHeaderID"));
    // The receipt template of the payment's office, where one is kept; the
    // statements' sender and plain words otherwise.
    QHash<QString, QString> known = KalmoraServerAreaHelpers::OfficeMailTemplate(
        QStringLiteral("RECEIPT"), QStringLiteral("LT"),
        {{QStringLiteral("HELLO_NAME"), QStringLiteral("TRIM(COALESCE(PC.FIRST_NAME, '') || ' ' || COALESCE(PC.LAST_NAME, ''))")},
         {QStringLiteral("FROM_ADDRESS"), QStringLiteral("SS.FROM_ADDRESS")},
         {QStringLiteral("FROM_FULLNAME"), QStringLiteral("SS.FROM_FULLNAME")},
         {QStringLiteral("EMAIL_SUBJECT"), QStringLiteral("'Your payment receipt'")},
         {QStringLiteral("EMAIL_HEADER"), QStringLiteral("'Thank you for your payment. Please find your receipt attached.'")},
         {QStringLiteral("EMAIL_FOOTER"), QStringLiteral("SS.EMAIL_FOOTER")}});
    known.insert(QStringLiteral("PARTY_ID"), QStringLiteral("PC.ID"));
    known.insert(QStringLiteral("CLIENT_ID"), QStringLiteral("H.CLIENT_ID"));
    known.insert(QStringLiteral("TO_FULLNAME"), PersonNameSql(QStringLiteral("PC")));
    known.insert(QStringLiteral("TO_ADDRESS"),
                 QStringLiteral("COALESCE(SE.EMAIL, NULLIF(PC.HOME_EMAIL, ''), NULLIF(PC.WORK_EMAIL, ''))"));
    known.insert(QStringLiteral("CC_ADDRESS"), QStringLiteral("SE.CC_EMAIL"));
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM PAYMENT_HEADER H JOIN CONTACT PC ON PC.ID = COALESCE(H.PARTY_ID, H.CLIENT_ID) "
            "LEFT JOIN STATEMENT_EMAIL SE ON SE.CONTACT_ID = PC.ID LEFT JOIN (SELECT * FROM "
            "STATEMENT_SETTINGS ORDER BY ID LIMIT 1) SS ON 1 = 1 LEFT JOIN LOCATION_SCHEDULE LT ON LT.LOCATION_ID = "
            "H.LOCATION_ID WHERE H.ID = %2")
            .arg(columns, HeaderOf()),
        {header, header, header});
}

// "PaymentReceipt"(PaymentHeaderID, IncidentID, WithPayment): one row for the
// payment, or with details one row per service line it paid (one without a
// service when it paid none).
TSOAReply PaymentReceipt(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PaymentHeaderID"), QStringLiteral("IncidentID"), QStringLiteral("WithPayment")});
    const bool details = ParamYes(call, QStringLiteral("WithPayment"));
    const auto address = [](const char *APrefix, const QString &AAlias) {
        return QList<std::pair<QString, QString>>{
            {QLatin1String(APrefix) + QStringLiteral("NAME"), PersonNameSql(AAlias)},
            {QLatin1String(APrefix) + QStringLiteral("STREET"), AAlias + QStringLiteral(".STREET")},
            {QLatin1String(APrefix) + QStringLiteral("CITY"), AAlias + QStringLiteral(".CITY")},
            {QLatin1String(APrefix) + QStringLiteral("REGIONCODE"),
             QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = %1.REGION_ID)").arg(AAlias)},
            {QLatin1String(APrefix) + QStringLiteral("POSTALCODE"), AAlias + QStringLiteral(".POSTAL_CODE")},
            {QLatin1String(APrefix) + QStringLiteral("COUNTRYID"), AAlias + QStringLiteral(".COUNTRY_ID")}};
    };
    QHash<QString, QString> known{
        {QStringLiteral("PARTY_ID"), QStringLiteral("H.PARTY_ID")},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("H.CLIENT_ID")},
        {QStringLiteral("FILE_NUMBER"), QStringLiteral("CL.FILE_NUMBER")},
        {QStringLiteral("PAYMENT_DATE"), QStringLiteral("H.PAYMENT_DATE")},
        {QStringLiteral("PAYMENT_DESCRIPTION"),
         QStringLiteral("TRIM(COALESCE(M.DESCRIPTION, '') || COALESCE(' - ' || NULLIF(H.DESCRIPTION, ''), ''))")},
        {QStringLiteral("PAYMENT_AMOUNT"), QStringLiteral("H.AMOUNT")},
        {QStringLiteral("SERVICE_DATE"), QStringLiteral("S.SERVICE_DATE")},
        {QStringLiteral("FEE_DESCRIPTION"), QStringLiteral("S.DESCRIPTION")},
        {QStringLiteral("AMOUNT"), details ? QStringLiteral("P.AMOUNT") : QStringLiteral("H.AMOUNT")},
        {QStringLiteral("ROW_ID"), details ? QStringLiteral("ROW_NUMBER() OVER (ORDER BY S.SERVICE_DATE, P.ID)")
                                           : QStringLiteral("1")},
        {QStringLiteral("INCIDENT_DESCRIPTION"), QStringLiteral("I.DESCRIPTION")},
        {QStringLiteral("XC_RESULT"), QStringLiteral("H.XC_RESULT")}};
    for (const auto &[name, expression] : address("PARTY_", QStringLiteral("PC")) + address("CLIENT_", QStringLiteral("C")))
        known.insert(name, expression);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, call.Request.Func);
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    // Details name the services the payment paid; money it left unapplied
    // paid none, so a payment that paid nothing keeps its one row, without a service.
    const QString lines = details ? QStringLiteral("LEFT JOIN PAYMENT P ON P.PAYMENTHEADER_ID = H.ID AND "
                                                   "P.TRANSACTIONFEE_ID IS NOT NULL AND %1 LEFT JOIN "
                                                   "TRANSACTION_FEE F ON F.ID = P.TRANSACTIONFEE_ID LEFT JOIN "
                                                   "SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID")
                                        .arg(KalmoraPaymentLedger::LiveLineCondition())
                                  : QStringLiteral("LEFT JOIN SERVICE_TRANSACTION S ON 1 = 0");
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM PAYMENT_HEADER H %2 LEFT JOIN CONTACT PC ON PC.ID = COALESCE(H.PARTY_ID, "
            "H.CLIENT_ID) LEFT JOIN CONTACT C ON C.ID = H.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = "
            "H.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = H.INCIDENT_ID LEFT JOIN PAYMENTMETHOD M ON M.ID = "
            "H.PAYMENTMETHOD_ID WHERE H.ID = ?")
            .arg(columns, lines),
        {ParamID(call, QStringLiteral("PaymentHeaderID"))});
}

// "GenericReceipt"(InvoiceNo): the receipt of one invoice: one row for each
// live payment header that paid its lines (the amount it paid on them), or
// one row without payment when nothing was paid; the billed party's address
// and the client's next appointment from today on.
TSOAReply GenericReceipt(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("InvoiceNo")});
    const QHash<QString, QString> known{
        {QStringLiteral("INVOICE_NUMBER"), QStringLiteral("V.INVOICE_NO")},
        {QStringLiteral("INVOICEHEADER_ID"), QStringLiteral("V.ID")},
        {QStringLiteral("INVOICE_DATE"), QStringLiteral("V.INVOICE_DATE")},
        {QStringLiteral("INVOICE_AMOUNT"), QStringLiteral("V.AMOUNT")},
        {QStringLiteral("PAYMENT_DATE"), QStringLiteral("H.PAYMENT_DATE")},
        {QStringLiteral("PAYMENT_DESCRIPTION"),
         QStringLiteral("TRIM(COALESCE(M.DESCRIPTION, '') || COALESCE(' - ' || NULLIF(H.DESCRIPTION, ''), ''))")},
        {QStringLiteral("PAYMENT_AMOUNT"), QStringLiteral("PAID.AMOUNT")},
        {QStringLiteral("FOR_NAME"), QStringLiteral("COALESCE(NULLIF(PC.COMPANY_NAME, ''), %1)").arg(PersonNameSql(QStringLiteral("PC")))},
        {QStringLiteral("FOR_STREET"), QStringLiteral("PC.STREET")},
        {QStringLiteral("FOR_CITY"), QStringLiteral("PC.CITY")},
        {QStringLiteral("FOR_REGIONCODE"), QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = PC.REGION_ID)")},
        {QStringLiteral("FOR_POSTALCODE"), QStringLiteral("PC.POSTAL_CODE")},
        {QStringLiteral("FOR_COUNTRYID"), QStringLiteral("PC.COUNTRY_ID")},
        {QStringLiteral("NEXTVISIT_DATE"), QStringLiteral("NA.APPOINTMENT_DATE")},
        {QStringLiteral("NEXTVISIT_TIME"), QStringLiteral("NA.START_TIME")},
        {QStringLiteral("NEXTVISIT_PROVIDER"), QStringLiteral("RS.DESCRIPTION")}};
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, call.Request.Func);
    const QString columns = DeclaredSelect(fields, known, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    const int number = ParamID(call, QStringLiteral("InvoiceNo"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    return FieldRows(server, call, fields,
        QStringLiteral("WITH LIVE AS (SELECT * FROM INVOICE WHERE INVOICE_NO = ? AND COALESCE(DELETED, 'N') <> 'Y'), "
            "PAID AS (SELECT P.PAYMENTHEADER_ID AS HEADER_ID, %3 AS AMOUNT FROM PAYMENT P JOIN "
            "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE %2 AND P.TRANSACTIONFEE_ID IN (SELECT "
            "L.TRANSACTIONFEE_ID FROM INVOICE_LINE L JOIN LIVE ON LIVE.ID = L.INVOICE_ID) GROUP BY "
            "P.PAYMENTHEADER_ID) "
            "SELECT %1 FROM LIVE V LEFT JOIN PAID ON 1 = 1 LEFT JOIN PAYMENT_HEADER H ON H.ID = "
            "PAID.HEADER_ID LEFT JOIN PAYMENTMETHOD M ON M.ID = H.PAYMENTMETHOD_ID LEFT JOIN CONTACT PC "
            "ON PC.ID = COALESCE(V.PARTY_ID, V.CLIENT_ID) LEFT JOIN APPOINTMENT NA ON NA.ID = (SELECT A.ID "
            "FROM APPOINTMENT A WHERE A.CLIENT_ID = V.CLIENT_ID AND A.APPOINTMENT_DATE >= ? AND "
            "COALESCE(A.DELETED, 'N') <> 'Y' AND A.STATUS NOT IN ('X', 'R') ORDER BY A.APPOINTMENT_DATE, "
            "A.START_TIME LIMIT 1) LEFT JOIN RESOURCE RS ON RS.ID = NA.RESOURCE_ID ORDER BY H.PAYMENT_DATE, "
            "H.ID")
            .arg(columns, KalmoraPaymentLedger::LiveLineCondition(), KalmoraPaymentLedger::ExactSumSql(QStringLiteral("P.AMOUNT"))),
        {number, today});
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {{Report, "GetDistinctPaymentHeaderIDs", GetDistinctPaymentHeaderIDs,
                               ReadRight(KalmoraScreens::AccountViews())},
                              {Lookup, "GenericReceiptSettings", GenericReceiptSettings,
                               ReadRight(KalmoraScreens::AccountViews())},
                              {Report, "ReceiptEmailInfo", ReceiptEmailInfo,
                               ReadRight(KalmoraScreens::AccountViews())},
                              {Operation, "PaymentReceipt", PaymentReceipt, ReadRight(KalmoraScreens::AccountViews())},
                              {Operation, "GenericReceipt", GenericReceipt,
                               ReadRight(KalmoraScreens::AccountViews())}});
}

void CreateSchema(TKalmoraServer &) {}

void LoadDemo(TKalmoraServer &) {}

} // namespace KalmoraServerReceiptsArea

namespace {
const TKalmoraServerAreaRegistrar ReceiptsArea({"Receipts", KalmoraServerReceiptsArea::CreateSchema,
                                                KalmoraServerReceiptsArea::Register,
                                                KalmoraServerReceiptsArea::LoadDemo});
} // namespace
