// The report framework on the development server: report templates (kept in
// REPORT_TEMPLATES, seeded from the program's own templates), each user's
// stored report options, the report run log, the fax account and fax
// recipients, mail sent through the practice's and the fax account, and the
// title block of an office that heads every report.
#include "Core/KalmoraServer.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "KalmoraServerMail.h"
#include "KalmoraSMTPClient.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>


namespace KalmoraServerReportsArea {

using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::FieldRows;
using TCall = TKalmoraServer::TCall;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
// The program's own templates, compiled into the server.
const QString TemplateFolder = QStringLiteral(":/kalmora/templates");

QList<TSOAFieldInfo> DeclaredFields(const QString &AService, const QString &AFunc)
{
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
        if (fn.Service.compare(AService, Qt::CaseInsensitive) == 0
            && fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0)
            return fn.Fields;
    throw Exception(QStringLiteral("Function <%1.%2> is not declared.").arg(AService, AFunc));
}

// The entry of a call about one report (its first argument, the report's
// number): the access right of that report's screen.
TKalmoraRightResolver ReportOfFirstArgument()
{
    return [](TKalmoraServer &, const TSOARequest &ARequest,
              const TKalmoraServerSession &) -> std::optional<std::vector<TKalmoraRight>> {
        // Its values come by position: a named one is refused as its handler would.
        if (!ARequest.Params.isEmpty())
            throw Exception(
                QStringLiteral("Unknown parameter <%1> of %2.").arg(ARequest.Params.first().Name, ARequest.Func));
        const int report = VarToInt(ARequest.Args.value(0));
        if (report <= 0)
            throw Exception(QStringLiteral("Report options need a report number."));
        return std::vector<TKalmoraRight>{{report, KalmoraRightBits::Access}};
    };
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS REPORT_TEMPLATES (NAME VARCHAR(128) PRIMARY KEY "
                                   "COLLATE NOCASE, TEMPLATE BLOB, MODIFIED_BY INTEGER, MODIFIED_DATE DATETIME)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS REPORT_OPTIONS (REPORT_ID INTEGER NOT NULL, USER_ID "
                                   "INTEGER NOT NULL, REPORT_NAME VARCHAR(128), OPTIONS TEXT, MODIFIED_DATE DATETIME, "
                                   "PRIMARY KEY (REPORT_ID, USER_ID))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS REPORT_LOG (ID INTEGER PRIMARY KEY, REPORT_ID INTEGER, "
                                   "USER_ID INTEGER, LOCATION_ID INTEGER, ACCESS_TIME DATETIME, ACCESS_MODE INTEGER)"));
        // LOCATION_ID and USER_ID 0: the practice-wide account.
        SQLExec(db, QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS FAX_SETTINGS (ID INTEGER PRIMARY KEY, LOCATION_ID INTEGER DEFAULT 0, "
                        "USER_ID INTEGER DEFAULT 0, ARCHIVE_FAXES VARCHAR(1) DEFAULT 'N', FAX_DIRECTORY VARCHAR(256), "
                        "SMTP_HOST VARCHAR(128), SMTP_PORT INTEGER, FAX_DESTINATION_DOMAIN VARCHAR(64), SMTP_USERNAME "
                        "VARCHAR(64), SMTP_PASSWORD VARCHAR(32), SMTP_SSL_TYPE VARCHAR(1), FROM_ADDRESS VARCHAR(64), "
                        "FAX_FOOTER VARCHAR(1024))"));
        // RECORD_ID of the kind ID_TYPE (1 incident, 2 client, 4 payment, 6
        // document, 8 progress note, 11 payor).
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS FAX_RECIPIENTS (ID INTEGER PRIMARY KEY, RECORD_ID "
                                   "INTEGER, ID_TYPE INTEGER, CONTACT_ID INTEGER, RECIPIENT_NAME VARCHAR(128), FAX "
                                   "VARCHAR(32))"));
        // One row per faxed report, with the contact-log entry it asks for.
        SQLExec(db, QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS FAX_LOG (ID INTEGER PRIMARY KEY, JOB_ID VARCHAR(64), FAX_DATE DATE, "
                        "SENT_TIME DATETIME, RECIPIENT_FAX VARCHAR(32), COMMENTS VARCHAR(4096), INCIDENT_ID INTEGER, "
                        "REPORT_ID INTEGER, ADD_TO_CONTACT_LOG VARCHAR(1), CONTACT_ID INTEGER, CONTACT_LOG_CATEGORY_ID "
                        "INTEGER, LOG_TIME DATETIME, RECIPIENT_NAME VARCHAR(256), RESPONSIBLE_PARTY_ID INTEGER, "
                        "FOLLOWUP_DATE DATE, COMPLETED VARCHAR(1), REMINDER_TIME DATETIME, USER_ID INTEGER, "
                        "LOCATION_ID INTEGER)"));
    });
    // What the title block reads of an office beyond its name and address;
    // a new database has them from the start, an older one gains them here.
    const std::pair<const char *, const char *> titleColumns[] = {
        {"WORK_PHONE", "VARCHAR(32)"}, {"FAX", "VARCHAR(32)"},  {"LOGO", "BLOB"},
        {"NAME_INCLUDED_IN_LOGO", "VARCHAR(1)"}, {"WEBSITE", "VARCHAR(128)"}, {"EMAIL", "VARCHAR(64)"},
        {"COUNTRY_ID", "INTEGER"}};
    for (const auto &c : titleColumns)
        server.EnsureColumn(QStringLiteral("LOCATIONS"), QLatin1String(c.first), QLatin1String(c.second));

    // The program's templates: a template added since the database was made
    // comes in, one already there (perhaps edited in the designer) stays.
    server.Run([](QSqlDatabase &db) {
        const QStringList files = QDir(TemplateFolder).entryList({QStringLiteral("*.xml")}, QDir::Files);
        if (files.isEmpty())
            return;
        db.transaction();
        for (const QString &file : files) {
            QFile f(TemplateFolder + u'/' + file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO REPORT_TEMPLATES (NAME, TEMPLATE) VALUES (?, ?)"),
                    {file.chopped(4), f.readAll()});
        }
        CommitTransaction(db);
    });
}

// "LoadReport"(name): the template as the result stream; none for a name
// the server does not know.
TSOAReply LoadReport(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    TSOAReply reply;
    const QString name = call.Arg(0).toString().trimmed();
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT TEMPLATE FROM REPORT_TEMPLATES WHERE NAME = ?"), {name});
        if (q.next())
            reply.ResultStream = q.value(0).toByteArray();
    });
    return reply;
}

// "SaveReport"(name, bytes): the designer's edited template.
TSOAReply SaveReport(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    const QString name = call.Arg(0).toString().trimmed();
    const QByteArray text = call.Arg(1).toByteArray();
    if (name.isEmpty())
        throw Exception(QStringLiteral("A report template needs a name."));
    if (text.isEmpty())
        throw Exception(QStringLiteral("The report template <%1> is empty.").arg(name));
    server.CheckWriteRight(call.Session, QStringLiteral("REPORT_TEMPLATES"), 2);
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO REPORT_TEMPLATES (NAME, TEMPLATE, MODIFIED_BY, MODIFIED_DATE) "
                                   "VALUES (?, ?, ?, ?) ON CONFLICT(NAME) DO UPDATE SET TEMPLATE = excluded.TEMPLATE, "
                                   "MODIFIED_BY = excluded.MODIFIED_BY, MODIFIED_DATE = excluded.MODIFIED_DATE"),
                {name, text, call.Session.UserID, QDateTime::currentDateTime().toString(Qt::ISODate)});
    });
    return TSOAReply();
}

// "UpdateReportOptions"(ReportID, ReportName, text): the caller's last
// options of a report he may run.
TSOAReply UpdateReportOptions(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    const int reportID = call.Arg(0).toInt();
    const QString name = call.Arg(1).toString();
    const QString text = call.Arg(2).toString();
    if (reportID <= 0)
        throw Exception(QStringLiteral("Report options need a report number."));
    if (text.size() > 4096)
        throw Exception(QStringLiteral("Report options are longer than 4096 characters."));
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO REPORT_OPTIONS (REPORT_ID, USER_ID, REPORT_NAME, OPTIONS, "
                                   "MODIFIED_DATE) VALUES (?, ?, ?, ?, ?) ON CONFLICT(REPORT_ID, USER_ID) DO UPDATE "
                                   "SET REPORT_NAME = excluded.REPORT_NAME, OPTIONS = excluded.OPTIONS, "
                                   "MODIFIED_DATE = excluded.MODIFIED_DATE"),
                {reportID, call.Session.UserID, name, text, QDateTime::currentDateTime().toString(Qt::ISODate)});
    });
    TSOAReply reply;
    reply.Value = 1;
    return reply;
}

// "ReportOptions"(ReportID): the caller's stored options text, empty when none.
TSOAReply ReportOptions(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    TSOAReply reply;
    const int reportID = call.Arg(0).toInt();
    QString text;
    server.Run([&](QSqlDatabase &db) {
        text = SQLScalar(db, QStringLiteral("SELECT OPTIONS FROM REPORT_OPTIONS WHERE REPORT_ID = ? AND USER_ID = ?"),
                         {reportID, call.Session.UserID})
                   .toString();
        reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ? WHERE ? <> ''"), {text, text},
                                                DeclaredFields(ServiceReport, QStringLiteral("ReportOptions")),
                                                call.DefinitionsOnly());
    });
    reply.Value = text;
    return reply;
}

// "LogReport"(ReportID, time, access mode): one access-log line. The log is
// the practice's record of who saw what, so it is written for every signed-in
// caller; refusing it would lose the trace, not protect data.
TSOAReply LogReport(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    const int reportID = call.Arg(0).toInt();
    if (reportID <= 0)
        return TSOAReply();
    QDateTime when = call.Arg(1).toDateTime();
    if (!when.isValid())
        when = QDateTime::currentDateTime();
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO REPORT_LOG (REPORT_ID, USER_ID, LOCATION_ID, ACCESS_TIME, ACCESS_MODE) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                {reportID, call.Session.UserID, call.Session.LocationID, when.toString(Qt::ISODate),
                 call.Arg(2).toInt()});
    });
    return TSOAReply();
}

// "CreateFaxLog"(16 values): one fax log row per faxed report. Like the
// report log it is the practice's trace of what left the office, so every
// signed-in caller writes it.
TSOAReply CreateFaxLog(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    if (call.Request.Args.size() != 16)
        throw Exception(QStringLiteral("CreateFaxLog expects 16 values, got %1.").arg(call.Request.Args.size()));
    auto time = [&](int i) {
        const QDateTime t = call.Arg(i).toDateTime();
        return t.isValid() ? QVariant(t.toString(Qt::ISODateWithMs)) : QVariant();
    };
    auto date = [&](int i) {
        const QDate d = call.Arg(i).toDate();
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    };
    // A reminder of 0 (no reminder) stays empty.
    const QVariant reminder = call.Arg(15).toDateTime().date().year() > 1900 ? time(15) : QVariant();
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("INSERT INTO FAX_LOG (JOB_ID, FAX_DATE, SENT_TIME, RECIPIENT_FAX, COMMENTS, INCIDENT_ID, "
                               "REPORT_ID, ADD_TO_CONTACT_LOG, CONTACT_ID, CONTACT_LOG_CATEGORY_ID, LOG_TIME, "
                               "RECIPIENT_NAME, RESPONSIBLE_PARTY_ID, FOLLOWUP_DATE, COMPLETED, REMINDER_TIME, USER_ID, "
                               "LOCATION_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {call.Arg(0).toString(), date(1), time(2), call.Arg(3).toString(), call.Arg(4).toString().left(4096),
                 call.Arg(5).toInt(), call.Arg(6).toInt(), call.Arg(7).toString(), call.Arg(8).toInt(),
                 call.Arg(9).toInt(), time(10), call.Arg(11).toString(), call.Arg(12).toInt(), date(13),
                 call.Arg(14).toString(), reminder, call.Session.UserID, call.Session.LocationID});
    });
    return TSOAReply();
}

// "CreateFaxContactLog"(contact, category, contact date, comment, responsible
// party, follow-up date, completed Y/N, user): the contact-log row of a fax.
// The statements send seven values: the fifth is the user, and there is no
// responsible party. The entry's author is the signed-in user: the user sent
// is his own (0 sends none), and another user's is refused, as the reports'
// "UserID" is, so that no one files an entry in another user's name.
TSOAReply CreateFaxContactLog(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    const qsizetype count = call.Request.Args.size();
    if (count != 8 && count != 7)
        throw Exception(QStringLiteral("CreateFaxContactLog expects 7 or 8 values, got %1.").arg(count));
    server.CheckWriteRight(call.Session, QStringLiteral("CONTACT_LOG"), 1);
    auto date = [&](int i) {
        const QDate d = call.Arg(i).toDate();
        return d.isValid() && d.year() > 1900 ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    };
    if (const int given = call.Arg(count == 8 ? 7 : 4).toInt(); given > 0 && given != call.Session.UserID)
        throw Exception(QStringLiteral("CreateFaxContactLog names another user than the one signed in."));
    const int user = call.Session.UserID;
    const int responsible = count == 8 ? call.Arg(4).toInt() : 0;
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("INSERT INTO CONTACT_LOG (ID, CONTACT_ID, COMMENTCATEGORY_ID, CONTACT_DATE, COMMENT, "
                               "RESPONSIBLE_PARTY, FOLLOWUP_DATE, COMPLETED, USER_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("CONTACT_LOG")), call.Arg(0).toInt(), call.Arg(1).toInt() > 0 ? call.Arg(1) : QVariant(), date(2),
                 call.Arg(3).toString().left(4096), responsible > 0 ? QVariant(responsible) : QVariant(), date(5),
                 BoolToYN(call.Arg(6).toString() == QLatin1String("Y")), user});
    });
    return TSOAReply();
}

// "CommentCategory": the contact-log categories a fax entry can be filed under;
// as rows to a query, as "description=ID" lines to a plain call (the fax panels).
TSOAReply CommentCategory(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    TSOAReply reply;
    if (call.Request.Kind != TSOARequest::rkQuery) {
        QStringList lines;
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT DESCRIPTION, ID FROM COMMENT_CATEGORY WHERE COALESCE(DELETED, 'N') <> "
                                                     "'Y' ORDER BY DESCRIPTION, ID"));
            while (q.next())
                lines << q.value(0).toString() + u'=' + q.value(1).toString();
        });
        reply.Value = lines.join(QStringLiteral("\r\n"));
        return reply;
    }
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT ID, DESCRIPTION FROM COMMENT_CATEGORY WHERE COALESCE(DELETED, 'N') <> 'Y' "
                           "ORDER BY DESCRIPTION, ID"), {},
            DeclaredFields(ServiceLookup, QStringLiteral("CommentCategory")), call.DefinitionsOnly());
        // Called as a function (the contact log's combos) it answers "name=ID" lines.
        QStringList lines;
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT DESCRIPTION, ID FROM COMMENT_CATEGORY WHERE COALESCE(DELETED, "
                                                 "'N') <> 'Y' ORDER BY DESCRIPTION, ID"));
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        reply.Value = lines.join(QStringLiteral("\r\n"));
    });
    return reply;
}

// "FaxSettings"(UserID, LoginLocationID): the most particular account: the
// user's at the office, the office's, then the practice's.
// The fax account row of a user at an office: his own there, the office's,
// then the practice's (binds: user, office).
const QString FaxAccountRow = QStringLiteral(
    " FROM FAX_SETTINGS WHERE COALESCE(USER_ID, 0) IN (?, 0) AND COALESCE(LOCATION_ID, 0) IN (?, 0) "
    "ORDER BY COALESCE(USER_ID, 0) DESC, COALESCE(LOCATION_ID, 0) DESC, ID LIMIT 1");

TSOAReply FaxSettings(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"UserID", "LoginLocationID"});
    const int user = call.Param(QStringLiteral("UserID")).toInt();
    int location = call.Param(QStringLiteral("LoginLocationID")).toInt();
    if (location <= 0)
        location = call.Session.LocationID;
    return FieldRows(server, call, DeclaredFields(ServiceReport, QStringLiteral("FaxSettings")),
        QStringLiteral("SELECT ARCHIVE_FAXES, FAX_DIRECTORY, SMTP_HOST, SMTP_PORT, FAX_DESTINATION_DOMAIN, "
            "SMTP_USERNAME, SMTP_PASSWORD, SMTP_SSL_TYPE, FROM_ADDRESS, FAX_FOOTER") + FaxAccountRow,
        {user, location});
}

// A mail account as the server keeps it, password included.
struct TMailAccountRow
{
    QString Host, SslType, User, Password;
    int Port = 0;
};

TMailAccountRow ReadMailAccount(QSqlDatabase &db, const QString &AFromWhere, const QVariantList &ABinds)
{
    TMailAccountRow a;
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT SMTP_HOST, SMTP_PORT, SMTP_SSL_TYPE, SMTP_USERNAME, SMTP_PASSWORD")
                                  + AFromWhere, ABinds);
    if (q.next()) {
        a.Host = VarToStr(q.value(0)).trimmed();
        a.Port = VarToInt(q.value(1));
        a.SslType = VarToStr(q.value(2));
        a.User = VarToStr(q.value(3));
        a.Password = VarToStr(q.value(4));
    }
    return a;
}

// The practice's account (its settings, or the fax account's when they name
// no mail server) or the caller's fax account.
TMailAccountRow MailAccount(TKalmoraServer &server, const TCall &call, TKalmoraMailAccountKind AKind)
{
    TMailAccountRow a;
    server.Run([&](QSqlDatabase &db) {
        if (AKind == TKalmoraMailAccountKind::Practice)
            a = ReadMailAccount(db, QStringLiteral(" FROM KALMORA ORDER BY ID LIMIT 1"), {});
        if (a.Host.isEmpty())
            a = ReadMailAccount(db, FaxAccountRow, {call.Session.UserID, call.Session.LocationID});
    });
    return a;
}

// "SendMail"(Account, From, Recipients, Message, RequestID): sends a message
// the client composed (its whole text, attachments encoded) to the recipients
// (one a line) through an account ("PRACTICE" or "FAX") whose password never
// leaves the server, so a user who reads it masked still mails. Without a
// message it only signs in to the mail server, as a connection check. Answers
// the mail server's error, empty when the message was taken. A request resent
// under its request ID (its reply was lost) answers as the first did and
// sends nothing again.
TSOAReply SendMail(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"Account", "From", "Recipients", "Message", "RequestID"});
    using KalmoraServerAreaHelpers::ParamOrArg;
    const QVariantList values{ParamOrArg(call, QStringLiteral("Account"), 0), ParamOrArg(call, QStringLiteral("From"), 1),
                              ParamOrArg(call, QStringLiteral("Recipients"), 2),
                              ParamOrArg(call, QStringLiteral("Message"), 3)};
    return server.ActOnce(call, VarToStr(ParamOrArg(call, QStringLiteral("RequestID"), 4)), values, [&] {
        const TMailAccountRow account = MailAccount(server, call, KalmoraMailAccountKindOf(VarToStr(values[0])));
        const QString from = VarToStr(values[1]).trimmed();
        const QStringList recipients = VarToStr(values[2]).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QByteArray message = values[3].toByteArray();
        TSOAReply reply;
        if (account.Host.isEmpty()) {
            reply.Value = QStringLiteral("The Email Account settings are incomplete!");
            return reply;
        }
        TKalmoraSMTPClient client;
        client.WaitInEventLoop = false; // this worker serves nothing else meanwhile
        client.Host = account.Host;
        client.Port = QString::number(account.Port > 0 ? account.Port : 25);
        client.SslType = KalmoraSslTypeOf(account.SslType);
        if (!client.Connect(account.User, account.Password)) {
            reply.Value = client.ErrorMessage().isEmpty() ? QStringLiteral("The mail server could not be reached.")
                                                          : client.ErrorMessage();
            return reply;
        }
        if (!message.isEmpty())
            reply.Value = recipients.isEmpty() ? QStringLiteral("The email has no recipient.")
                                               : client.MailMessage(from, recipients, message);
        client.Disconnect();
        return reply;
    });
}

// "FaxRecipientList"(ID, IDType): the fax numbers kept for a record; for a
// client (2), a payment header (4, its paying party) or a payor (11) without
// any kept, the contact's own fax number.
TSOAReply FaxRecipientList(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"ID", "IDType"});
    const int id = call.Param(QStringLiteral("ID")).toInt();
    const int type = call.Param(QStringLiteral("IDType")).toInt();
    return FieldRows(server, call, DeclaredFields(ServiceReport, QStringLiteral("FaxRecipientList")),
        QStringLiteral(
            "SELECT CONTACT_ID, RECIPIENT_NAME, FAX FROM (SELECT 0 AS K, ID AS O, CONTACT_ID, RECIPIENT_NAME, FAX "
            "FROM FAX_RECIPIENTS WHERE RECORD_ID = ? AND ID_TYPE = ? UNION ALL SELECT 1, C.ID, C.ID, "
            "COALESCE(NULLIF(C.DISPLAY_NAME, ''), NULLIF(C.COMPANY_NAME, ''), TRIM(COALESCE(C.FIRST_NAME, '') || ' ' "
            "|| COALESCE(C.LAST_NAME, ''))), C.FAX FROM CONTACT C WHERE ? IN (2, 4, 11) AND C.ID = CASE WHEN ? = 4 "
            "THEN (SELECT COALESCE(H.PARTY_ID, H.CLIENT_ID) FROM PAYMENT_HEADER H WHERE H.ID = ?) ELSE ? END AND "
            "COALESCE(C.FAX, '') <> '' AND NOT EXISTS (SELECT 1 FROM FAX_RECIPIENTS R WHERE R.RECORD_ID = ? AND "
            "R.ID_TYPE = ?)) ORDER BY K, O"),
        {id, type, type, type, id, id, id, type});
}

// "ReportTitleInfo"(LocationID): the office's name, address, phones, logo
// and fax footer; the caller's office when none is given. -1 answers every
// office, the caller's first, so a report that reads one row still heads
// with the caller's.
TSOAReply TitleInfo(TKalmoraServer &server, TCall &call, int ALocation);

// The office marked "Always use this location as billing location", 0 when
// none is.
int ForcedBillingLocation(TKalmoraServer &server)
{
    int office = 0;
    server.Run([&](QSqlDatabase &db) {
        const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("LOCATION"));
        if (!columns.contains(QLatin1String("USED_FOR_BILLINGLOCATION")))
            return;
        office = SQLScalar(db, QStringLiteral("SELECT MIN(L.ID) FROM LOCATION L JOIN LOCATIONS O ON O.ID = L.ID WHERE "
                                              "L.USED_FOR_BILLINGLOCATION = 'Y' AND COALESCE(O.DELETED, 'N') <> 'Y'%1")
                                   .arg(columns.contains(QLatin1String("DELETED"))
                                            ? QStringLiteral(" AND COALESCE(L.DELETED, 'N') <> 'Y'")
                                            : QString()))
                     .toInt();
    });
    return office;
}

TSOAReply ReportTitleInfo(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"LocationID", "UseForcedBillingLocation"});
    int location = call.Param(QStringLiteral("LocationID")).toInt();
    // Billing papers (claims, invoice submissions) head with the practice's
    // billing office when one is marked to be used always.
    if (KalmoraServerAreaHelpers::ParamYes(call, QStringLiteral("UseForcedBillingLocation")))
        if (const int billing = ForcedBillingLocation(server); billing > 0)
            location = billing;
    return TitleInfo(server, call, location);
}

// The title of a note or document (ATable row named by the parameter
// AParam): the office where its incident is served when the practice heads
// these reports with the service location, else (and when the incident names
// none) the caller's office, as every other report heads.
TSOAReply IncidentOfficeTitleInfo(TKalmoraServer &server, TCall &call, const char *AParam, const QString &ATable)
{
    DeclareParams(call, {AParam, "UserID"});
    bool serviceOffice = false;
    server.Run([&](QSqlDatabase &db) {
        serviceOffice = KalmoraServerAreaHelpers::PracticeFlag(db, "REPORT_DOC_USE_SERVICELOCATION");
    });
    const int location = serviceOffice ? VarToInt(server.Scalar(QStringLiteral("SELECT I.SERVICELOCATION_ID FROM %1 N JOIN "
                                                                                "INCIDENT I ON I.ID = N.INCIDENT_ID WHERE N.ID = ?")
                                                                     .arg(ATable),
                                                                 {call.Param(QLatin1String(AParam)).toInt()}))
                                       : 0;
    return TitleInfo(server, call, location > 0 ? location : 0);
}

// "NoteReportTitleInfo"(NoteID, UserID).
TSOAReply NoteReportTitleInfo(TKalmoraServer &server, TCall &call)
{
    return IncidentOfficeTitleInfo(server, call, "NoteID", QStringLiteral("PROGRESS_NOTE"));
}

// "DocReportTitleInfo"(DocumentID, UserID).
TSOAReply DocReportTitleInfo(TKalmoraServer &server, TCall &call)
{
    return IncidentOfficeTitleInfo(server, call, "DocumentID", QStringLiteral("DOCUMENT"));
}

TSOAReply TitleInfo(TKalmoraServer &server, TCall &call, int ALocation)
{
    const bool every = ALocation == -1;
    int location = ALocation;
    if (location <= 0)
        location = call.Session.LocationID;
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("LOCATIONS"));
        auto col = [&](const char *AName) {
            return have.contains(QLatin1String(AName)) ? QStringLiteral("L.") + QLatin1String(AName)
                                                       : QStringLiteral("NULL");
        };
        const QStringList kalmora = TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA"));
        const QString edition = kalmora.contains(QLatin1String("EDITION"))
                                    ? QStringLiteral("(SELECT EDITION FROM KALMORA ORDER BY ID LIMIT 1)")
                                    : QStringLiteral("0");
        // The practice's own country when the office names none.
        const QString country = QStringLiteral("COALESCE(%1, 2)").arg(col("COUNTRY_ID"));
        const QString sql =
            (QStringLiteral(
                "SELECT L.ID, L.COMPANY_NAME, L.STREET, L.CITY, NULL, L.REGION, %1, NULL, L.POSTAL_CODE, "
                "(SELECT P.POSTALCODE_FORMAT FROM POSTALCODE_FORMATS P WHERE P.ID = %1), %2, %3, %4, "
                "CASE WHEN %4 IS NULL THEN 'N' ELSE 'Y' END, COALESCE(%5, 'N'), %6, %7, "
                "(SELECT S.FROM_ADDRESS FROM FAX_SETTINGS S WHERE COALESCE(S.LOCATION_ID, 0) IN (L.ID, 0) "
                "ORDER BY COALESCE(S.LOCATION_ID, 0) DESC, S.ID LIMIT 1), "
                "(SELECT S.FAX_FOOTER FROM FAX_SETTINGS S WHERE COALESCE(S.LOCATION_ID, 0) IN (L.ID, 0) "
                "ORDER BY COALESCE(S.LOCATION_ID, 0) DESC, S.ID LIMIT 1), %8, NULL FROM LOCATIONS L ")
             + (every ? QStringLiteral("ORDER BY L.ID = ? DESC, L.ID") : QStringLiteral("WHERE L.ID = ?")))
                .arg(country, col("WORK_PHONE"), col("FAX"), col("LOGO"), col("NAME_INCLUDED_IN_LOGO"),
                     col("WEBSITE"), col("EMAIL"), edition);
        reply.ResultStream = server.QueryStream(db, sql, {location},
                                                DeclaredFields(ServiceLookup, QStringLiteral("ReportTitleInfo")),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// "PaymentReportTitleInfo"(PaymentHeaderID, UserID): the title block of the
// office where the payment was taken, the caller's when it names none.
TSOAReply PaymentReportTitleInfo(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"PaymentHeaderID", "UserID"});
    const int location = server.Scalar(QStringLiteral("SELECT COALESCE(LOCATION_ID, 0) FROM PAYMENT_HEADER WHERE ID = ?"),
                                       {call.Param(QStringLiteral("PaymentHeaderID")).toInt()})
                             .toInt();
    TSOARequest request = call.Request;
    request.Params = {TSOAParam{QStringLiteral("LocationID"), ftInteger, location}};
    TCall office{request, call.Session};
    office.Parts = call.Parts;
    return ReportTitleInfo(server, office);
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {ServiceLookup, "PaymentReportTitleInfo", PaymentReportTitleInfo,
         SessionRead("an office's heading every printed page carries").NamingCaller()},
        {ServiceReport, "LoadReport", LoadReport, SessionRead("a report's template, which every printout needs")},
        {ServiceReport, "SaveReport", SaveReport,
         TableWrite(QStringLiteral("REPORT_TEMPLATES"), KalmoraRightBits::Edit)},
        {ServiceReport, "UpdateReportOptions", UpdateReportOptions,
         ResolvedRight(TKalmoraFunctionKind::Write, ReportOfFirstArgument())},
        {ServiceReport, "ReportOptions", ReportOptions, SessionRead("the caller's own last options of a report")},
        {ServiceReport, "LogReport", LogReport, SessionWrite("logs the report the caller ran")},
        {ServiceReport, "FaxSettings", FaxSettings,
         SessionRead("the fax account a report is faxed through; its password stays masked")},
        {ServiceReport, "SendMail", SendMail, WriteRight(KalmoraScreens::MailingViews(), KalmoraRightBits::Access)},
        {ServiceReport, "FaxRecipientList", FaxRecipientList,
         ReadRight(KalmoraScreens::With(KalmoraScreens::MailingViews(), KalmoraScreens::ContactViews()))},
        {ServiceLookup, "ReportTitleInfo", ReportTitleInfo,
         SessionRead("an office's heading every printed page carries")},
        {ServiceLookup, "NoteReportTitleInfo", NoteReportTitleInfo,
         SessionRead("the heading of a note's office").NamingCaller()},
        {ServiceLookup, "DocReportTitleInfo", DocReportTitleInfo,
         SessionRead("the heading of a document's office").NamingCaller()},
        {ServiceReport, "CreateFaxLog", CreateFaxLog, SessionWrite("logs the fax the caller sent")},
        {ServiceReport, "CreateFaxContactLog", CreateFaxContactLog,
         TableWrite(QStringLiteral("CONTACT_LOG"), KalmoraRightBits::Add)},
        {ServiceLookup, "CommentCategory", CommentCategory, SessionRead("a code list the screens pick from")},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(ServiceReport, QStringLiteral("SaveReport"),
                            KalmoraServerArguments::Declared({"Name=text:128", "-"}));
    server.DeclareArguments(ServiceReport, QStringLiteral("UpdateReportOptions"),
                            KalmoraServerArguments::Declared({"Report=integer", "-", "-"}));
    server.DeclareArguments(ServiceReport, QStringLiteral("LogReport"),
                            KalmoraServerArguments::Declared({"Report=integer", "-", "Mode=integer"}));
    server.DeclareArguments(ServiceReport, QStringLiteral("SendMail"), KalmoraServerArguments::Declared({"-"}));
    server.DeclareArguments(ServiceReport, QStringLiteral("CreateFaxLog"),
                            KalmoraServerArguments::Declared({"Job=text:64", "FaxDate=date", "-", "-", "-",
                                                              "Incident=id", "Report=integer", "-", "Contact=id",
                                                              "Category=id", "-", "-", "Responsible=id",
                                                              "FollowUp=date"}));
    server.DeclareArguments(ServiceReport, QStringLiteral("CreateFaxContactLog"),
                            KalmoraServerArguments::Declared({"Contact=id!@CONTACT", "Category=id", "Date=date", "-",
                                                              "Responsible=id", "FollowUp=date", "-", "User=id"}));
}

// The demo office's logo: a plain mark, drawn here so the demo needs no file.
QByteArray DemoLogo()
{
    QImage image(240, 80, QImage::Format_RGB32);
    image.fill(QColor(0xff, 0xff, 0xff));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x6f, 0x8b));
    p.drawEllipse(QRectF(8, 8, 64, 64));
    p.setBrush(QColor(0x99, 0xc2, 0x4d));
    p.drawRoundedRect(QRectF(88, 24, 144, 32), 8, 8);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM COMMENT_CATEGORY")).toInt() == 0)
        server.Exec(QStringLiteral("INSERT INTO COMMENT_CATEGORY (DESCRIPTION) VALUES ('Fax sent'), ('Phone call'), "
                                   "('Letter'), ('Follow-up')"));
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_SETTINGS")).toInt() > 0)
        return;
    const int office = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
    if (office <= 0)
        return;
    server.Exec(QStringLiteral("UPDATE LOCATIONS SET WORK_PHONE = '2175550100', FAX = '2175550199', LOGO = ?, "
                               "NAME_INCLUDED_IN_LOGO = 'N', WEBSITE = 'www.kalmora-demo.example', "
                               "EMAIL = 'front.desk@kalmora-demo.example', COUNTRY_ID = 2 WHERE ID = ?"),
                {DemoLogo(), office});
    server.Exec(QStringLiteral("INSERT INTO FAX_SETTINGS (LOCATION_ID, USER_ID, ARCHIVE_FAXES, FAX_DIRECTORY, "
                               "SMTP_HOST, SMTP_PORT, FAX_DESTINATION_DOMAIN, SMTP_USERNAME, SMTP_PASSWORD, "
                               "SMTP_SSL_TYPE, FROM_ADDRESS, FAX_FOOTER) VALUES (?, 0, 'N', '', 'localhost', 2525, "
                               "'fax.kalmora-demo.example', 'fax', '', 'N', 'fax@kalmora-demo.example', "
                               "'This fax may hold health information. If you are not its addressee, please call "
                               "us and destroy it.')"),
                {office});
    // Two recipients of the demo's first client.
    int client = 1;
    server.Run([&](QSqlDatabase &db) {
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).isEmpty())
            client = SQLScalar(db, QStringLiteral("SELECT COALESCE(MIN(ID), 1) FROM CONTACT")).toInt();
    });
    server.Exec(QStringLiteral("INSERT INTO FAX_RECIPIENTS (RECORD_ID, ID_TYPE, CONTACT_ID, RECIPIENT_NAME, FAX) "
                               "VALUES (?, 2, 0, 'Springfield Family Medicine', '2175550142'), "
                               "(?, 2, 0, 'Lakeside Orthopedics', '2175550187')"),
                {client, client});
}

const TKalmoraServerAreaRegistrar Registrar({"Reports", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerReportsArea
