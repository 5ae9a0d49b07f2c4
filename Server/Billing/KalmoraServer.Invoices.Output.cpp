// The invoice output of the development server: posting and removing the
// invoices a run made, the settings of the invoice formats and claim forms,
// and the rows the invoice, list and claim-form templates print. A posted
// invoice gets a positive number of its own sequence; removing an unposted
// invoice frees its fee lines for the next run.
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Currency.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace KalmoraServerInvoiceOutputArea {

using TCall = TKalmoraServer::TCall;
using TRow = QHash<QString, QVariant>;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::Value;
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

QList<TRow> Rows(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds = {})
{
    return KalmoraInvoiceRows(db, ASql, ABinds);
}

TSOAReply Answer(const QString &AFunc, const QList<TRow> &ARows, const QString &AService = Invoice)
{
    return KalmoraInvoiceRowsAnswer(AService, AFunc, ARows);
}

// The invoice numbers of an argument: one number or a comma list.
QList<int> Numbers(const QVariant &AValue)
{
    return KalmoraServerAreaHelpers::IDList(AValue);
}

// ------------------------------------------------------------------ posting

// Posts one unposted invoice under a new positive number: "number=style",
// or empty when there is no such unposted invoice.
QString CommitOne(QSqlDatabase &db, int ANumber, int ALocation)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT ID, INVOICESTYLE_ID FROM INVOICE WHERE INVOICE_NO = ? AND "
                                         "COALESCE(POSTED, 'N') <> 'Y' AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {ANumber});
    if (!q.next())
        return QString();
    const int id = q.value(0).toInt();
    const int style = q.value(1).toInt();
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_INVOICENO', 1000)"));
    SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'SEQ_INVOICENO'"));
    const int number = SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_INVOICENO'")).toInt();
    SQLExec(db,
            QStringLiteral("UPDATE INVOICE SET INVOICE_NO = ?, POSTED = 'Y', BILLINGLOCATION_ID = COALESCE(?, "
                           "BILLINGLOCATION_ID) WHERE ID = ?"),
            {number, ALocation > 0 ? QVariant(ALocation) : QVariant(), id});
    return QStringLiteral("%1=%2").arg(number).arg(style);
}

using KalmoraServerPaymentsArea::InTransaction;

// "CommitInvoice" (invoice number, location): "number=style" of the posted
// invoice, empty when the number names no unposted invoice.
TSOAReply CommitInvoice(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INVOICE"), 2);
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        InTransaction(db, [&] { answer = CommitOne(db, VarToInt(call.Arg(0)), VarToInt(call.Arg(1))); });
    });
    return Value(answer);
}

// "CommitInvoices" (batch, location): one "number=style" line per invoice
// of the batch posted now.
TSOAReply CommitInvoices(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INVOICE"), 2);
    QStringList lines;
    const int batch = VarToInt(call.Arg(0));
    RunInTransaction(server, [&](QSqlDatabase &db) {
        for (const TRow &row : Rows(db,
                                    QStringLiteral("SELECT INVOICE_NO FROM INVOICE WHERE BATCH_ID = ? AND BATCH_ID > 0 "
                                                   "AND COALESCE(POSTED, 'N') <> 'Y' AND COALESCE(DELETED, 'N') <> 'Y' "
                                                   "ORDER BY ID"),
                                    {batch}))
            if (const QString line = CommitOne(db, row.value(QStringLiteral("INVOICE_NO")).toInt(), VarToInt(call.Arg(1)));
                !line.isEmpty())
                lines << line;
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// Removes unposted invoices and their lines; posted ones stay.
void RemoveWhere(TKalmoraServer &server, const QString &ACondition, const QVariant &AValue)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const QString unposted =
            QStringLiteral("SELECT ID FROM INVOICE WHERE %1 AND COALESCE(POSTED, 'N') <> 'Y'").arg(ACondition);
        SQLExec(db, QStringLiteral("DELETE FROM INVOICE_LINE WHERE INVOICE_ID IN (%1)").arg(unposted), {AValue});
        SQLExec(db, QStringLiteral("DELETE FROM INVOICE_GROUP_ATTENDANCE WHERE INVOICE_ID IN (%1)").arg(unposted), {AValue});
        SQLExec(db, QStringLiteral("DELETE FROM INVOICE WHERE ID IN (%1)").arg(unposted), {AValue});
    });
}

// "RemoveInvoice" (invoice number): an unposted invoice goes.
TSOAReply RemoveInvoice(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INVOICE"), 4);
    RemoveWhere(server, QStringLiteral("INVOICE_NO = ?"), VarToInt(call.Arg(0)));
    return Value(QVariant());
}

// "RemoveInvoices" (batch): the batch's unposted invoices go.
TSOAReply RemoveInvoices(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INVOICE"), 4);
    const int batch = VarToInt(call.Arg(0));
    if (batch > 0)
        RemoveWhere(server, QStringLiteral("BATCH_ID = ?"), batch);
    return Value(QVariant());
}

// "InvoiceBatchs" (comma list): the list as one batch line.
TSOAReply InvoiceBatchs(TKalmoraServer &, TCall &call)
{
    const QList<int> numbers = Numbers(call.Arg(0));
    return Value(numbers.isEmpty() ? QString() : KalmoraInvoiceNumberList(numbers));
}

// ----------------------------------------------------------------- settings

// The invoice-format record a style prints with: the receipt's, the
// multiple-client invoice's, else the client's or the payor's invoice.
int FormatOfStyle(int AStyle, bool AClientPays)
{
    if (AStyle == 1)
        return 4;
    if (AStyle == 15 || AStyle == 18)
        return 6;
    return AClientPays ? 0 : 2;
}

// Every declared field that the table has as a column, from one row.
void CopyColumns(QSqlDatabase &db, TRow &ARow, const QString &ATable, const QString &AWhere, const QVariantList &ABinds)
{
    const QList<TRow> rows = Rows(db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(ATable, AWhere), ABinds);
    if (rows.isEmpty())
        return;
    for (auto it = rows.first().cbegin(); it != rows.first().cend(); ++it)
        if (!ARow.contains(it.key()))
            ARow.insert(it.key(), it.value());
}

// "InvoiceStyleSettings" (INVOICE_NO, UsingInvoiceStyleID): the heading of
// the invoice's billing office and the options of its invoice format.
TSOAReply InvoiceStyleSettings(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"INVOICE_NO", "UsingInvoiceStyleID"});
    const QList<int> numbers = Numbers(call.Param(QStringLiteral("INVOICE_NO")));
    const int style = call.Param(QStringLiteral("UsingInvoiceStyleID")).toInt();
    TRow row;
    server.Run([&](QSqlDatabase &db) {
        const QList<TRow> invoice =
            Rows(db, QStringLiteral("SELECT ID, BILLINGLOCATION_ID, CLIENT_ID = PARTY_ID AS CLIENT_PAYS FROM INVOICE WHERE "
                                    "INVOICE_NO = ?"),
                 {numbers.value(0)});
        const bool clientPays = invoice.isEmpty() || invoice.first().value(QStringLiteral("CLIENT_PAYS")).toInt() != 0;
        const int location = invoice.isEmpty() ? 0 : invoice.first().value(QStringLiteral("BILLINGLOCATION_ID")).toInt();
        row.insert(QStringLiteral("INVOICESTYLE_ID"), style);
        row.insert(QStringLiteral("UNAPPLIED_AMOUNT"), QStringLiteral("0"));
        const bool attendance =
            !invoice.isEmpty() && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INVOICE_GROUP_ATTENDANCE WHERE INVOICE_ID = ?"),
                                            {invoice.first().value(QStringLiteral("ID"))})
                                          .toInt() > 0;
        row.insert(QStringLiteral("SHOW_GROUP_ATTENDEES"), BoolToYN(attendance));
        CopyColumns(db, row, QStringLiteral("INVOICE_FORMAT"), QStringLiteral("ID = ?"), {FormatOfStyle(style, clientPays)});
        CopyColumns(db, row, QStringLiteral("LOCATIONS"), QStringLiteral("ID = ?"),
                    {location > 0 ? location : call.Session.LocationID});
    });
    return Answer(QStringLiteral("InvoiceStyleSettings"), {row}, Lookup);
}

// The user's record of an invoice setting; one never saved reads as the
// defaults, and its first save stores it (a listed row).
TRow UserSetting(QSqlDatabase &db, int AUserID, int ASettingID)
{
    const QList<TRow> stored =
        Rows(db, QStringLiteral("SELECT * FROM USER_INVOICESETTING WHERE USER_ID = ? AND INVOICESETTING_ID = ?"),
             {AUserID, ASettingID});
    if (!stored.isEmpty())
        return stored.first();
    return {{QStringLiteral("USER_ID"), AUserID},
            {QStringLiteral("INVOICESETTING_ID"), ASettingID},
            {QStringLiteral("HORZ_OFFSET"), 0},
            {QStringLiteral("VERT_OFFSET"), 0},
            {QStringLiteral("PAYOR_ADDRESS_MARGIN"), 0},
            {QStringLiteral("SUPPRESS_SUBMISSION_REPORT"), QStringLiteral("N")},
            {QStringLiteral("SUPPRESS_SUBMISSION_EREPORT"), QStringLiteral("N")},
            {QStringLiteral("PREVIEW_TYPE"), QStringLiteral("F")},
            {QStringLiteral("EPREVIEW_TYPE"), QStringLiteral("F")}};
}

// "USER_INVOICESETTING" (UserID, SettingID): the user's record.
TSOAReply UserInvoiceSetting(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"UserID", "SettingID"});
    TRow row;
    server.Run([&](QSqlDatabase &db) {
        row = UserSetting(db, call.Param(QStringLiteral("UserID")).toInt(), call.Param(QStringLiteral("SettingID")).toInt());
    });
    return Answer(QStringLiteral("USER_INVOICESETTING"), {row}, Lookup);
}

// "HCFASettings" (UserID): the user's claim-form record (setting 7).
TSOAReply HCFASettings(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"UserID"});
    TRow row;
    server.Run([&](QSqlDatabase &db) { row = UserSetting(db, call.Param(QStringLiteral("UserID")).toInt(), 7); });
    return Answer(QStringLiteral("HCFASettings"), {row}, Lookup);
}

// "Invoice837IPSettings" (UserID): the user's claim-file record (setting 8),
// with the practice's "Auto Assign File Name" of the claim-file settings,
// which the user's record does not keep.
TSOAReply Invoice837IPSettings(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"UserID"});
    TRow row;
    server.Run([&](QSqlDatabase &db) {
        row = UserSetting(db, call.Param(QStringLiteral("UserID")).toInt(), 8);
        row.insert(QStringLiteral("AUTO_ASSIGN_FILENAME"),
                   SQLScalar(db, QStringLiteral("SELECT AUTO_ASSIGN_FILENAME FROM INVOICE_SETTING WHERE ID = 8")));
    });
    return Answer(QStringLiteral("Invoice837IPSettings"), {row}, Lookup);
}

// "INVOICE_FORMAT" (ID optional): the seven format records (client invoice,
// client invoice/receipt, payor invoice, payor invoice/receipt, receipt,
// statement, several clients), each made with its defaults when missing.
TSOAReply InvoiceFormat(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"ID"});
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        for (int id = 0; id <= 6; ++id)
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_FORMAT (ID, PRINT_OPTION, TOP_MARGIN, BOTTOM_MARGIN, "
                                       "DATE_FORMAT) VALUES (?, 'P', 0, 0, '')"),
                    {id});
        // Keyed by ID, so the settings screen saves the rows back.
        const bool one = call.HasParam(QStringLiteral("ID"));
        reply.ResultStream = server.QueryStream(
            db, one ? QStringLiteral("SELECT * FROM INVOICE_FORMAT WHERE ID = ?") : QStringLiteral("SELECT * FROM INVOICE_FORMAT ORDER BY ID"),
            one ? QVariantList{call.Param(QStringLiteral("ID"))} : QVariantList{}, call.DefinitionsOnly(),
            QStringLiteral("INVOICE_FORMAT"), QStringLiteral("ID"));
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Operation, "CommitInvoice", CommitInvoice,
                     TableWrite(QStringLiteral("INVOICE"), KalmoraRightBits::Edit)},
                    {Operation, "CommitInvoices", CommitInvoices,
                     TableWrite(QStringLiteral("INVOICE"), KalmoraRightBits::Edit)},
                    {Operation, "RemoveInvoice", RemoveInvoice,
                     TableWrite(QStringLiteral("INVOICE"), KalmoraRightBits::Delete)},
                    {Operation, "RemoveInvoices", RemoveInvoices,
                     TableWrite(QStringLiteral("INVOICE"), KalmoraRightBits::Delete)},
                    {Lookup, "InvoiceBatchs", InvoiceBatchs, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Lookup, "InvoiceStyleSettings", InvoiceStyleSettings, ReadRight(KalmoraScreens::InvoiceViews())},
                    {Lookup, "USER_INVOICESETTING", UserInvoiceSetting,
                     ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::HCFAInvoiceSettings, KalmoraScreens::EDI837InvoiceSettings, KalmoraScreens::GenericInvoiceSettings}))},
                    {Lookup, "HCFASettings", HCFASettings,
                     ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::HCFAInvoiceSettings}))},
                    {Lookup, "Invoice837IPSettings", Invoice837IPSettings,
                     ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::EDI837InvoiceSettings}))},
                    {Lookup, "INVOICE_FORMAT", InvoiceFormat,
                     ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::CustomizeInvoiceFormatSettings, KalmoraScreens::GenericInvoiceSettings}))},
                });
    server.StoreListedRows(QStringLiteral("USER_INVOICESETTING"));
    KalmoraInvoiceOutputRegisterRows(server);
    KalmoraClaimsRegister(server);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CommitInvoice"),
                            KalmoraServerArguments::Declared({"Invoice=integer", "Location=id"}));
    server.DeclareArguments(Operation, QStringLiteral("CommitInvoices"),
                            KalmoraServerArguments::Declared({"Batch=id", "Location=id"}));
    server.DeclareArguments(Operation, QStringLiteral("RemoveInvoice"),
                            KalmoraServerArguments::Declared({"Invoice=integer"}));
    server.DeclareArguments(Operation, QStringLiteral("RemoveInvoices"),
                            KalmoraServerArguments::Declared({"Batch=id"}));
}

} // namespace KalmoraServerInvoiceOutputArea

QList<QHash<QString, QVariant>> KalmoraInvoiceRows(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
{
    QList<QHash<QString, QVariant>> rows;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    const QSqlRecord record = q.record();
    while (q.next()) {
        QHash<QString, QVariant> row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toUpper(), q.value(i));
        rows << row;
    }
    return rows;
}

void KalmoraInvoiceRowsTyped(QList<QHash<QString, QVariant>> &ARows, std::initializer_list<const char *> ADates,
                             std::initializer_list<const char *> AMoney)
{
    for (QHash<QString, QVariant> &row : ARows) {
        for (const char *date : ADates)
            row[QLatin1String(date)] = KalmoraServerRows::StoredDate(row.value(QLatin1String(date)));
        for (const char *money : AMoney)
            row[QLatin1String(money)] = QVariant::fromValue(KalmoraServerRows::StoredMoney(row.value(QLatin1String(money))));
    }
}

TSOAReply KalmoraInvoiceRowsAnswer(const QString &AService, const QString &AFunc,
                                   const QList<QHash<QString, QVariant>> &ARows)
{
    TKalmoraCatalogueRowsWriter writer(AService, AFunc);
    for (const auto &row : ARows)
        writer.Add(row);
    TSOAReply reply;
    reply.ResultStream = writer.Finish();
    return reply;
}

QString KalmoraInvoiceNumberList(const QList<int> &ANumbers)
{
    // One array SQLite reads in one pass, however many numbers: a list of
    // literals costs the parser an expression each. Only digits go in.
    return QStringLiteral("SELECT value FROM json_each('%1')").arg(KalmoraServerAreaHelpers::IDArray(ANumbers));
}

void KalmoraInvoiceOutputRegister(TKalmoraServer &server)
{
    KalmoraServerInvoiceOutputArea::Register(server);
}
