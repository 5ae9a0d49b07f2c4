// The records the outside-service connectors relay: the texting service's
// client and staff records and accounts, the virtual-care booking of an
// appointment, the outcomes registry's registration and the home-exercise
// platform's location settings; plus the deployment's addresses and
// credentials of those services (rows of CONNECTOR_SETTINGS, never code).
//
// Client and provider data come from the catalogue's CONTACT, CLIENT,
// INCIDENT, LOCATION, PROVIDER and KALMORA tables; a column another area has
// not created yet reads as Null instead of failing the call.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Catalogue/KalmoraSecretColumns.h"

#include "Encoding.h"
#include "Exceptions.h"
#include "Kalmora3rdPartyClients.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonObject>
#include <QUrl>
#include <QSqlQuery>
#include <QThreadPool>

namespace KalmoraServerConnectorsArea {

using TCall = TKalmoraServer::TCall;

// The registrations and argument declarations at the end of the file name their service through
// these three. They are constructed before ConnectorsArea, because the globals of one source file
// are initialised from top to bottom.
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);

// Handlers that reply with a plain value go through this alias. The two that reply with a table,
// WiredClientAccount and PhysiotecConfig, fill ResultStream themselves.
constexpr auto Answer = KalmoraServerAreaHelpers::Value;

// One row of a table by a column's value, as column name -> value; the
// columns asked for that the table lacks are absent. Empty when no row.
QVariantMap Row(QSqlDatabase &db, const QString &ATable, const QString &AWhereColumn, const QVariant &AValue,
                const QStringList &AColumns)
{
    QVariantMap row;
    // The column list is read first because naming an absent column in the SELECT would fail the
    // whole statement. An empty list is treated as a table that does not exist.
    const QStringList have = TKalmoraServer::TableColumns(db, ATable);
    if (have.isEmpty() || !have.contains(AWhereColumn))
        return row;
    QStringList select;
    QStringList names;
    for (const QString &c : AColumns)
        if (have.contains(c)) {
            // Table and column names are put into the SQL as text, as identifiers cannot be bound.
            // They must therefore come from literals in the code, as they do for the callers here,
            // while the value looked for is bound as a parameter.
            select << QLatin1Char('"') + c + QLatin1Char('"');
            names << c;
        }
    // With none of the wanted columns present, the query still has to tell whether the row exists.
    // Asking LOCATION for WC_BRANCH_ACCT when that column is absent selects the constant 1, and
    // the result then holds just the "#" mark.
    if (select.isEmpty())
        select << QStringLiteral("1");
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\" = ?").arg(select.join(QStringLiteral(", ")), ATable,
                                                                              AWhereColumn);
    // A row marked as deleted counts as not found, so a deleted contact, incident or location is
    // treated like an unknown ID. COALESCE keeps rows whose DELETED is NULL, which the bare
    // comparison would drop.
    if (have.contains(QLatin1String("DELETED")))
        sql += QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'");
    // There is no ORDER BY, so if several rows share the value, which of them comes back is not
    // defined. Look up by a unique column where that matters.
    sql += QStringLiteral(" LIMIT 1");
    QSqlQuery q = SQLExec(db, sql, {AValue});
    if (!q.next())
        return row;
    row.insert(QStringLiteral("#"), true); // found, even without any column asked for
    // names and select were filled side by side, so position i means the same column in both.
    // After the fallback to the constant 1, names is empty and nothing is copied.
    for (int i = 0; i < names.size(); ++i)
        row.insert(names[i], q.value(i));
    return row;
}

// A key the map lacks gives an invalid QVariant, so a column missing from the table passes through
// VarToStr just like one that was read. Callers need no separate test for it.
QString Str(const QVariantMap &ARow, const QString &AName)
{
    return VarToStr(ARow.value(AName)).trimmed();
}

// Callers take a result of 0 or less for an ID as "not set" and move on to their next source.
int Int(const QVariantMap &ARow, const QString &AName)
{
    return VarToInt(ARow.value(AName));
}

// The practice-wide texting settings (first row of the global settings).
QVariantMap Practice(QSqlDatabase &db)
{
    const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA"));
    QVariantMap row;
    if (have.isEmpty())
        return row;
    // Unlike in Row, an absent column is selected as NULL and not left out. That keeps the account
    // at position 0 and the confirmation flag at position 1, which the reads below depend on.
    QStringList select;
    for (const char *c : {"WC_BUSINESS_ACCT", "WC_CONFIRM_IS_REQUIRED"})
        select << (have.contains(QLatin1String(c)) ? QStringLiteral("\"%1\"").arg(QLatin1String(c)) : QStringLiteral("NULL"));
    // The row with the lowest ID holds the settings; further rows are ignored. When the table is
    // empty, the map stays empty and both settings are absent.
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1 FROM KALMORA ORDER BY ID LIMIT 1").arg(select.join(QStringLiteral(", "))));
    if (q.next()) {
        row.insert(QStringLiteral("WC_BUSINESS_ACCT"), q.value(0));
        row.insert(QStringLiteral("WC_CONFIRM_IS_REQUIRED"), q.value(1));
    }
    return row;
}

// Just the first letter counts, after trimming and upper-casing: " yes " becomes "YES" and is
// true, as is "T". "N", "0" and also "1" are false, so a numeric flag must not be passed through
// here.
bool Yes(const QVariant &AValue)
{
    const QString s = VarToStr(AValue).trimmed().toUpper();
    return s.startsWith(QLatin1Char('Y')) || s.startsWith(QLatin1Char('T'));
}

// A column that is not in this list reads as blank from a person's map, even if CONTACT has it, so
// anything new that a record needs must be added here. ID has to stay, because Client uses it to
// find the matching CLIENT row.
const QStringList PersonColumns{QStringLiteral("ID"),           QStringLiteral("FIRST_NAME"),
                                QStringLiteral("LAST_NAME"),    QStringLiteral("DISPLAY_NAME"),
                                QStringLiteral("HOME_PHONE"),   QStringLiteral("WORK_PHONE"),
                                QStringLiteral("OTHER_PHONE"),  QStringLiteral("AUTOTEXT_PHONE"),
                                QStringLiteral("HOME_EMAIL"),   QStringLiteral("WORK_EMAIL"),
                                QStringLiteral("STREET"),       QStringLiteral("CITY"),
                                QStringLiteral("POSTAL_CODE"),  QStringLiteral("REGION"),
                                QStringLiteral("COUNTRY_ID"),   QStringLiteral("CREDENTIALS"),
                                QStringLiteral("JOB_TITLE"),    QStringLiteral("GENDER"),
                                QStringLiteral("BIRTH_DATE"),   QStringLiteral("LOCATION_ID"),
                                QStringLiteral("WC_ID"),        QStringLiteral("PREFER_LANGUAGE"),
                                QStringLiteral("FILE_NUMBER"),  QStringLiteral("FOTO_ID")};

// The mobile number texts go to: the texting phone, else the other phone.
QString MobilePhone(const QVariantMap &APerson)
{
    // The home and work numbers are not used as a fallback, so the result is blank when both of
    // these are.
    const QString texting = Str(APerson, QStringLiteral("AUTOTEXT_PHONE"));
    return texting.isEmpty() ? Str(APerson, QStringLiteral("OTHER_PHONE")) : texting;
}

// Writes the fields that client and staff records have in common into the caller's object. An
// insert replaces an existing key, so a caller that wants another value under one of these names
// must set it after this call.
void AddPerson(QJsonObject &AObject, const QVariantMap &APerson)
{
    AObject.insert(QStringLiteral("first_name"), Str(APerson, QStringLiteral("FIRST_NAME")));
    AObject.insert(QStringLiteral("last_name"), Str(APerson, QStringLiteral("LAST_NAME")));
    AObject.insert(QStringLiteral("mobile_phone"), MobilePhone(APerson));
    AObject.insert(QStringLiteral("home_phone"), Str(APerson, QStringLiteral("HOME_PHONE")));
    AObject.insert(QStringLiteral("work_phone"), Str(APerson, QStringLiteral("WORK_PHONE")));
    // The private address comes first and the work address is the fallback. The registry and
    // virtual-visit records do not use this method and send the private address alone.
    AObject.insert(QStringLiteral("email"), Str(APerson, QStringLiteral("HOME_EMAIL")).isEmpty()
                                                ? Str(APerson, QStringLiteral("WORK_EMAIL"))
                                                : Str(APerson, QStringLiteral("HOME_EMAIL")));
}

// A client's row: the contact, with the client record's columns when
// the contact lacks them.
QVariantMap Client(QSqlDatabase &db, const QString &AColumn, const QVariant &AValue)
{
    // AColumn is ID or WC_ID, depending on which side's number the caller holds. The person is
    // found through CONTACT in both cases, so a client without a CONTACT row is unknown here even
    // if CLIENT has one.
    QVariantMap person = Row(db, QStringLiteral("CONTACT"), AColumn, AValue, PersonColumns);
    if (person.isEmpty())
        return person;
    // CLIENT shares its ID with CONTACT. The ID is taken from the contact just found and not from
    // AValue, which may be the texting service's number.
    const QVariantMap client = Row(db, QStringLiteral("CLIENT"), QStringLiteral("ID"), person.value(QStringLiteral("ID")),
                                   {QStringLiteral("BIRTH_DATE"), QStringLiteral("GENDER"),
                                    QStringLiteral("PREFER_LANGUAGE"), QStringLiteral("LOCATION_ID"),
                                    QStringLiteral("FILE_NUMBER")});
    // The contact's value wins and CLIENT fills the blanks: with GENDER blank in CONTACT and "F"
    // in CLIENT, the result is "F". The test is for blank text, so a stored 0 counts as filled.
    // Without a CLIENT row the contact stays as it is, which lets WiredAccount use this method for
    // providers too.
    for (auto it = client.constBegin(); it != client.constEnd(); ++it)
        if (Str(person, it.key()).isEmpty())
            person.insert(it.key(), it.value());
    return person;
}

QString LocationName(QSqlDatabase &db, int ALocationID)
{
    return VarToStr(SQLScalar(db, QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = ?"), {ALocationID}));
}

// NAME is the primary key of CONNECTOR_SETTINGS, so there is at most one value to find.
QString Setting(QSqlDatabase &db, const QString &AName)
{
    return VarToStr(SQLScalar(db, QStringLiteral("SELECT VALUE FROM CONNECTOR_SETTINGS WHERE NAME = ?"), {AName}));
}

// ---------------------------------------------------------------- functions

// "NAME=VALUE" lines of the deployment's outside-service settings; their
// passwords, keys and tokens masked for a user without the security right.
TSOAReply ConnectorSettings(TKalmoraServer &server, TCall &call)
{
    // The settings are read in full, secrets included, whoever is asking. The masking below is
    // what holds the secrets back, so another way out of this method would have to apply it as
    // well.
    const QString lines = KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT NAME, VALUE FROM CONNECTOR_SETTINGS ORDER BY NAME"));
    return Answer(server.MaySeeSecrets(call) ? lines : KalmoraMaskSecretSettings(lines));
}

// The client record for the texting service: by the client's ID there
// (updates) or by the client ID (registration).
TSOAReply WiredClient(TKalmoraServer &server, TCall &call)
{
    const int wcid = VarToInt(call.Arg(0));
    const int clientID = VarToInt(call.Arg(1));
    const int locationID = VarToInt(call.Arg(2));
    const int minute = VarToInt(call.Arg(3));
    QString answer;
    // The lambda fills answer by reference. A return inside it leaves just the lambda, so for an
    // unknown client answer is still empty and the caller gets an empty text, not an error.
    server.Run([&](QSqlDatabase &db) {
        // The client ID is tried first and decides alone when it is above 0, even if the service's
        // ID came along. With neither above 0, the map is empty and nothing is answered.
        const QVariantMap person = clientID > 0 ? Client(db, QStringLiteral("ID"), clientID)
                                   : wcid > 0   ? Client(db, QStringLiteral("WC_ID"), wcid)
                                                : QVariantMap();
        if (person.isEmpty())
            return;
        // A location passed by the caller overrides the client's own. It decides both the branch
        // account and the location name in the record.
        const int location = locationID > 0 ? locationID : Int(person, QStringLiteral("LOCATION_ID"));
        const QVariantMap office =
            Row(db, QStringLiteral("LOCATION"), QStringLiteral("ID"), location, {QStringLiteral("WC_BRANCH_ACCT")});
        QJsonObject client;
        // "id" is the person's number at the texting service, while "client_id" further down is
        // the ID in this database. Swapping them would address another person.
        client.insert(QStringLiteral("id"), Int(person, QStringLiteral("WC_ID")));
        // Clients belong to the account of a branch, whereas WiredStaff uses the practice-wide
        // business account.
        client.insert(QStringLiteral("account_number"), Str(office, QStringLiteral("WC_BRANCH_ACCT")));
        client.insert(QStringLiteral("client_id"), Int(person, QStringLiteral("ID")));
        AddPerson(client, person);
        client.insert(QStringLiteral("birth_date"), Str(person, QStringLiteral("BIRTH_DATE")));
        client.insert(QStringLiteral("gender"), Str(person, QStringLiteral("GENDER")));
        client.insert(QStringLiteral("language"), Str(person, QStringLiteral("PREFER_LANGUAGE")));
        client.insert(QStringLiteral("location"), LocationName(db, location));
        // The minute is handed through from the caller unchanged and is not looked up in a
        // booking.
        client.insert(QStringLiteral("time_of_day"), minute);
        QJsonObject record;
        // The flag sits beside the client object, not in it, because it describes the practice and
        // not the person.
        record.insert(QStringLiteral("api_sync"), Yes(Practice(db).value(QStringLiteral("WC_CONFIRM_IS_REQUIRED"))));
        record.insert(QStringLiteral("client"), client);
        answer = CompactJson(record);
    });
    return Answer(answer);
}

// A provider's staff record under the practice's business account.
TSOAReply WiredStaff(TKalmoraServer &server, TCall &call)
{
    const int providerID = VarToInt(call.Arg(0));
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        // Reads CONTACT directly and not through Client, so no values from a CLIENT row are mixed
        // into a staff record.
        const QVariantMap person = Row(db, QStringLiteral("CONTACT"), QStringLiteral("ID"), providerID, PersonColumns);
        if (person.isEmpty())
            return;
        QJsonObject staff;
        staff.insert(QStringLiteral("id"), Int(person, QStringLiteral("WC_ID")));
        staff.insert(QStringLiteral("account_number"), Str(Practice(db), QStringLiteral("WC_BUSINESS_ACCT")));
        staff.insert(QStringLiteral("staff_id"), providerID);
        AddPerson(staff, person);
        staff.insert(QStringLiteral("credentials"), Str(person, QStringLiteral("CREDENTIALS")));
        staff.insert(QStringLiteral("job_title"), Str(person, QStringLiteral("JOB_TITLE")));
        answer = CompactJson(QJsonObject{{QStringLiteral("staff"), staff}});
    });
    return Answer(answer);
}

// A contact's accounts and ID at the texting service.
struct TWiredAccount
{
    // Tells an unknown contact from a known one whose accounts are blank. WiredClientAccount
    // returns no row for the first and a row with blank numbers for the second.
    bool Found = false;
    // Business comes from the practice-wide settings and Branch from the chosen location.
    // WiredMessaging sends staff texts under the first and client texts under the second.
    QString Business, Branch;
    // Stays 0 for an unknown contact, which is enough for WiredMessaging to send nothing without
    // looking at Found.
    int WCID = 0;
    bool ConfirmRequired = false;
};

// The branch is the given location's, else the incident's service location,
// else the contact's own.
TWiredAccount WiredAccount(QSqlDatabase &db, int AContactID, int AIncidentID, int ALocationID)
{
    TWiredAccount a;
    const QVariantMap person = Client(db, QStringLiteral("ID"), AContactID);
    if (person.isEmpty())
        return a;
    int locationID = ALocationID;
    // The incident is looked up just when no location was given. With location 0 and an incident
    // whose SERVICELOCATION_ID is 3, the branch of location 3 is used. If the incident is unknown,
    // deleted or has no service location, the number is still not above 0 and the contact's own
    // location is taken next.
    if (locationID <= 0 && AIncidentID > 0)
        locationID = Int(Row(db, QStringLiteral("INCIDENT"), QStringLiteral("ID"), AIncidentID,
                             {QStringLiteral("SERVICELOCATION_ID")}),
                         QStringLiteral("SERVICELOCATION_ID"));
    if (locationID <= 0)
        locationID = Int(person, QStringLiteral("LOCATION_ID"));
    // If no location could be settled or it has no row, the map is empty and the branch account
    // ends up blank. The other fields are still filled, as they do not depend on the location.
    const QVariantMap office =
        Row(db, QStringLiteral("LOCATION"), QStringLiteral("ID"), locationID, {QStringLiteral("WC_BRANCH_ACCT")});
    const QVariantMap practice = Practice(db);
    a.Found = true;
    a.Business = Str(practice, QStringLiteral("WC_BUSINESS_ACCT"));
    a.Branch = Str(office, QStringLiteral("WC_BRANCH_ACCT"));
    a.WCID = Int(person, QStringLiteral("WC_ID"));
    a.ConfirmRequired = Yes(practice.value(QStringLiteral("WC_CONFIRM_IS_REQUIRED")));
    return a;
}

// The accounts and the contact's ID at the texting service: one row, none
// for an unknown contact.
TSOAReply WiredClientAccount(TKalmoraServer &server, TCall &call)
{
    // The list is built once and shared by later calls, so it must stay constant. The values given
    // to AddRow below have to follow its order, since nothing but the position ties them to their
    // names.
    static const QList<TSOAFieldInfo> fields{
        {QStringLiteral("WC_BUSINESS_NUMBER"), ftString, 64, QString(), false, false},
        {QStringLiteral("WC_BRANCH_NUMBER"), ftString, 64, QString(), false, false},
        {QStringLiteral("WC_ID"), ftInteger, 0, QString(), false, false},
        {QStringLiteral("WC_CONFIRM_IS_REQUIRED"), ftString, 1, QString(), false, false}};
    TSOADataStreamWriter w(fields);
    // A caller that asks for the definitions alone gets the field list without rows, and the
    // database is not touched.
    if (!call.DefinitionsOnly()) {
        TWiredAccount a;
        server.Run([&](QSqlDatabase &db) {
            a = WiredAccount(db, VarToInt(call.Param(QStringLiteral("ContactID"))),
                             VarToInt(call.Param(QStringLiteral("IncidentID"))),
                             VarToInt(call.Param(QStringLiteral("LocationID"))));
        });
        if (a.Found)
            w.AddRow(QVariantList{a.Business, a.Branch, a.WCID,
                                  BoolToYN(a.ConfirmRequired)});
    }
    TSOAReply reply;
    reply.ResultStream = w.Finish();
    return reply;
}

// The screens that text: clients from the client record and the book,
// providers also from the provider record.
const QList<int> ClientTexting{KalmoraScreens::ClientRecord, KalmoraScreens::Schedule};
// The registration of WiredMessaging lists the same three screens, so a screen added here belongs
// there as well.
const QList<int> StaffTexting{KalmoraScreens::ClientRecord, KalmoraScreens::Schedule, KalmoraScreens::ProviderDetail};

// "WiredMessaging"(Staff, ContactID, IncidentID, LocationID, Message,
// RequestID): texts a client (or, with Staff, a provider) through the texting
// service with the service's access keys, which never leave the server. The
// account and the recipient's ID are the ones "WiredClientAccount" names.
// Answers the service's reply as it came; "" when nothing was sent (no
// account of 32 characters, a recipient the service does not know, no text)
// and when the practice needs no confirmation: then the text goes out after
// the answer.
// A failed request (no service address among them) is the error. A request resent under its
// request ID answers as the first did and texts nothing again.
TSOAReply WiredMessaging(TKalmoraServer &server, TCall &call)
{
    const bool staff = Yes(call.Arg(0));
    // The registration admits the screens of both kinds of text, because it does not look at the
    // Staff flag. This check narrows them: the provider record allows texting staff but not
    // clients. It comes before ActOnce, so a refused caller sends nothing and is not given an
    // earlier answer either.
    if (!server.HasRight(call.Session, staff ? StaffTexting : ClientTexting, 0x8000, 0))
        throw Exception(QStringLiteral("You have no right to send text messages."));
    // The lambda below reads its inputs from this list and not from the call, so the values
    // ActOnce is given and the values that are sent stay the same. The positions matter: 1 is the
    // contact, 2 the incident, 3 the location and 4 the message.
    const QVariantList values{staff, VarToInt(call.Arg(1)), VarToInt(call.Arg(2)), VarToInt(call.Arg(3)),
                              VarToStr(call.Arg(4))};
    return server.ActOnce(call, VarToStr(call.Arg(5)), values, [&] {
        TWiredAccount account;
        QString url, key, password;
        // Everything needed from the database is copied out here, so the request to the service is
        // made after Run has returned and not while its connection is in use.
        server.Run([&](QSqlDatabase &db) {
            // Incident and location serve to choose a branch. Staff texts go out under the
            // business account, so both are passed as 0 for them.
            account = WiredAccount(db, values[1].toInt(), staff ? 0 : values[2].toInt(), staff ? 0 : values[3].toInt());
            url = Setting(db, QStringLiteral("WIREDCLIENT_URL"));
            key = Setting(db, QStringLiteral("WIREDCLIENT_API_KEY"));
            password = Setting(db, QStringLiteral("WIREDCLIENT_API_PASSWORD"));
        });
        const QString number = staff ? account.Business : account.Branch;
        const QString message = values[4].toString();
        // The account number must have exactly the expected length, so one that is a character
        // short stops the text just as a blank one does. Trimming is for this test alone; the
        // message is sent with its spaces as typed.
        if (account.WCID <= 0 || number.size() != TKalmoraWiredClient::AccountLength || message.trimmed().isEmpty())
            return Answer(QString());
        QJsonObject body;
        body.insert(QStringLiteral("api_key"), key);
        body.insert(QStringLiteral("api_password"), password);
        // The recipient's number is sent as text here, while WiredClient and WiredStaff write "id"
        // as a JSON number.
        body.insert(QStringLiteral("id"), QString::number(account.WCID));
        body.insert(QStringLiteral("account_number"), number);
        body.insert(QStringLiteral("message"), message);
        const QString text = CompactJson(body);
        // The captures are copies because the lambda may still be running on a pool thread after
        // this method has returned, when references to its locals would be dangling. The connector
        // is made inside it, so it is created and used on the same thread.
        const auto send = [staff, url, text] {
            TKalmoraWiredClient connector(url);
            connector.SetTimeout(180);
            return staff ? connector.SendStaffMsg(text) : connector.SendClientMsg(text);
        };
        if (!account.ConfirmRequired) {
            // Nobody waits for an unconfirmed text: the caller is answered at
            // once, and the service may take its time (or fail) on its own.
            QThreadPool::globalInstance()->start([send] {
                // An exception that escaped from a pool thread would end the whole server process,
                // so all of them are stopped here. The caller has its empty answer by then, so a
                // failure on this path is not reported to anyone.
                try {
                    send();
                } catch (...) {
                }
            });
            return Answer(QString());
        }
        // With confirmation required, the request runs on the calling thread and the caller waits
        // for the service's reply. A failure is returned as an error reply and not thrown through
        // ActOnce.
        try {
            return Answer(send());
        } catch (const Exception &e) {
            return TSOAReply::Error(e.Message());
        }
    });
}

// The home-exercise platform's settings of a location.
TSOAReply PhysiotecConfig(TKalmoraServer &server, TCall &call)
{
    static const QList<TSOAFieldInfo> fields{{QStringLiteral("USER_NAME"), ftString, 32, QString(), false, false},
                                             {QStringLiteral("PW"), ftString, 32, QString(), false, false},
                                             {QStringLiteral("FACILITY_NUMBER"), ftString, 64, QString(), false, false}};
    TSOADataStreamWriter w(fields);
    if (!call.DefinitionsOnly()) {
        const int locationID = VarToInt(call.Param(QStringLiteral("LocationID")));
        server.Run([&](QSqlDatabase &db) {
            const QVariantMap row = Row(db, QStringLiteral("PHYSIOTEC"), QStringLiteral("LOCATION_ID"), locationID,
                                        {QStringLiteral("USER_NAME"), QStringLiteral("PW"),
                                         QStringLiteral("FACILITY_NUMBER")});
            // A location without settings gives a table with no rows, while one whose settings are
            // blank gives a row of blanks. The order of the values must match the field list
            // above.
            if (!row.isEmpty())
                w.AddRow(QVariantList{Str(row, QStringLiteral("USER_NAME")), Str(row, QStringLiteral("PW")),
                                      Str(row, QStringLiteral("FACILITY_NUMBER"))});
        });
    }
    TSOAReply reply;
    reply.ResultStream = w.Finish();
    return reply;
}

// The outcomes registry's view of an incident's client: the location's key,
// the reference when already registered, and the registration to send.
TSOAReply FotoClient(TKalmoraServer &server, TCall &call)
{
    const int incidentID = VarToInt(call.Arg(0));
    const int countryID = VarToInt(call.Arg(1));
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        // An unknown incident, or one whose client is not found, leaves answer empty. A missing
        // key or reference does not: the record is still built, with that value blank.
        const QVariantMap incident = Row(db, QStringLiteral("INCIDENT"), QStringLiteral("ID"), incidentID,
                                         {QStringLiteral("CLIENT_ID"), QStringLiteral("SERVICELOCATION_ID")});
        if (incident.isEmpty())
            return;
        const int clientID = Int(incident, QStringLiteral("CLIENT_ID"));
        const QVariantMap person = Client(db, QStringLiteral("ID"), clientID);
        if (person.isEmpty())
            return;
        // The key belongs to a location, so the place where the incident is treated comes first
        // and the client's own location is the fallback.
        int location = Int(incident, QStringLiteral("SERVICELOCATION_ID"));
        if (location <= 0)
            location = Int(person, QStringLiteral("LOCATION_ID"));
        const QString apiKey = Str(Row(db, QStringLiteral("LOCATION"), QStringLiteral("ID"), location,
                                       {QStringLiteral("FOTO_API_KEY")}),
                                   QStringLiteral("FOTO_API_KEY"));
        // CONNECTOR-side registrations win over the contact's own column. RegisterFotoPatient
        // writes FOTO_REGISTRATION in every case but CONTACT just where that column exists; the
        // fallback serves contacts whose reference is held in CONTACT alone.
        QString fotoID = VarToStr(SQLScalar(db, QStringLiteral("SELECT FOTO_ID FROM FOTO_REGISTRATION WHERE CLIENT_ID = ?"),
                                            {clientID}));
        if (fotoID.isEmpty())
            fotoID = Str(person, QStringLiteral("FOTO_ID"));
        // The client's ID in this database goes out as text under "PatientExternalID". The country
        // is the one the caller passed, not the contact's COUNTRY_ID.
        QJsonObject registration{{QStringLiteral("ApiKey"), apiKey},
                                 {QStringLiteral("PatientExternalID"), QString::number(clientID)},
                                 {QStringLiteral("FirstName"), Str(person, QStringLiteral("FIRST_NAME"))},
                                 {QStringLiteral("LastName"), Str(person, QStringLiteral("LAST_NAME"))},
                                 {QStringLiteral("BirthDate"), Str(person, QStringLiteral("BIRTH_DATE"))},
                                 {QStringLiteral("Gender"), Str(person, QStringLiteral("GENDER"))},
                                 {QStringLiteral("Email"), Str(person, QStringLiteral("HOME_EMAIL"))},
                                 {QStringLiteral("Language"), Str(person, QStringLiteral("PREFER_LANGUAGE"))},
                                 {QStringLiteral("MedicalRecordNumber"), Str(person, QStringLiteral("FILE_NUMBER"))},
                                 {QStringLiteral("CountryID"), countryID}};
        // "foto_text" holds the registration as a string of JSON inside the outer JSON. A reader
        // gets it back as finished text after parsing the outer record, and must parse it again to
        // reach a single field.
        QJsonObject record{{QStringLiteral("api_key"), apiKey},
                           {QStringLiteral("location"), LocationName(db, location)},
                           {QStringLiteral("foto_id"), fotoID},
                           {QStringLiteral("foto_text"), CompactJson(registration)},
                           {QStringLiteral("clientid"), clientID},
                           {QStringLiteral("url"), Setting(db, QStringLiteral("FOTO_URL"))}};
        answer = CompactJson(record);
    });
    return Answer(answer);
}

// Keeps the registry's reference of a client.
TSOAReply RegisterFotoPatient(TKalmoraServer &server, TCall &call)
{
    const int clientID = VarToInt(call.Arg(0));
    const QString reference = VarToStr(call.Arg(1)).trimmed();
    // Refusing a blank reference matters because the write below replaces what is stored: a blank
    // would wipe out a valid registration.
    if (clientID <= 0 || reference.isEmpty())
        return TSOAReply::Error(QStringLiteral("A client and the registry's reference are required."));
    // It changes the client's record.
    server.CheckWriteRight(call.Session, QStringLiteral("CONTACT"), 2);
    server.Run([&](QSqlDatabase &db) {
        // CLIENT_ID is the primary key, so registering a client again replaces the old reference
        // and does not add a second row.
        SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO FOTO_REGISTRATION (CLIENT_ID, FOTO_ID) VALUES (?, ?)"),
                {clientID, reference});
        // CONTACT may lack this column, and the update would then fail. Where it exists, the copy
        // is kept in step with FOTO_REGISTRATION, which FotoClient reads first.
        if (TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QLatin1String("FOTO_ID")))
            SQLExec(db, QStringLiteral("UPDATE CONTACT SET FOTO_ID = ? WHERE ID = ?"), {reference, clientID});
    });
    return Answer(QVariant());
}

// The booking of a virtual visit as the booking service takes it; "" when
// the appointment is unknown.
TSOAReply GetInsigAppointment(TKalmoraServer &server, TCall &call)
{
    const int apptID = VarToInt(call.Arg(0));
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT CLIENT_ID, PROVIDER_ID, START_DATE, START_TIME, END_TIME FROM "
                                             "VIRTUAL_APPOINTMENT WHERE ID = ?"),
                              {apptID});
        if (!q.next())
            return;
        // Goes through Client so that a birth date or gender held just in CLIENT reaches the
        // booking. If the client or provider is no longer found, the booking is still answered,
        // with blanks in their fields.
        const QVariantMap client = Client(db, QStringLiteral("ID"), q.value(0));
        const QVariantMap provider = Row(db, QStringLiteral("CONTACT"), QStringLiteral("ID"), q.value(1), PersonColumns);
        // The provider's ID is the key in both CONTACT and PROVIDER: the name comes from the
        // first, the account at the booking service from the second.
        const QVariantMap insig = Row(db, QStringLiteral("PROVIDER"), QStringLiteral("ID"), q.value(1),
                                      {QStringLiteral("INSIG_USERNAME"), QStringLiteral("INSIG_APITOKEN")});
        QJsonObject patient{{QStringLiteral("firstName"), Str(client, QStringLiteral("FIRST_NAME"))},
                            {QStringLiteral("lastName"), Str(client, QStringLiteral("LAST_NAME"))},
                            {QStringLiteral("gender"), Str(client, QStringLiteral("GENDER"))},
                            {QStringLiteral("birthDate"), Str(client, QStringLiteral("BIRTH_DATE"))},
                            {QStringLiteral("email"), Str(client, QStringLiteral("HOME_EMAIL"))},
                            {QStringLiteral("phone"), MobilePhone(client)}};
        // "email" is the provider's user name at the booking service, not an address from the
        // contact record.
        QJsonObject doctor{{QStringLiteral("email"), Str(insig, QStringLiteral("INSIG_USERNAME"))},
                           {QStringLiteral("firstName"), Str(provider, QStringLiteral("FIRST_NAME"))},
                           {QStringLiteral("lastName"), Str(provider, QStringLiteral("LAST_NAME"))},
                           {QStringLiteral("apiToken"), Str(insig, QStringLiteral("INSIG_APITOKEN"))}};
        // The times are integer columns and are passed on as numbers without conversion, while the
        // date goes out as text.
        QJsonObject booking{{QStringLiteral("appointmentId"), apptID},
                            {QStringLiteral("date"), q.value(2).toString()},
                            {QStringLiteral("startTime"), q.value(3).toInt()},
                            {QStringLiteral("endTime"), q.value(4).toInt()},
                            {QStringLiteral("patient"), patient},
                            {QStringLiteral("provider"), doctor}};
        answer = CompactJson(booking);
    });
    return Answer(answer);
}

// Stores the virtual-visit address the booking service answered.
TSOAReply UpdateInsigUrl(TKalmoraServer &server, TCall &call)
{
    const int apptID = VarToInt(call.Arg(0));
    const QString url = VarToStr(call.Arg(1)).trimmed();
    // The booking service answers a web address; nothing else is a visit's link.
    const QUrl link(url, QUrl::StrictMode);
    // The host test turns away relative text such as "room/42", which parses as a valid URL
    // without a host. QUrl returns the scheme in lower case, so an address typed with "HTTPS"
    // passes too. What gets stored is the trimmed text, not QUrl's own form of it.
    if (!link.isValid() || link.host().isEmpty()
        || (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")))
        return TSOAReply::Error(QStringLiteral("<%1> is no web address of a virtual visit.").arg(url));
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        // The row count is the test for an unknown appointment, which saves a SELECT beforehand.
        // SQLite counts the rows matched, so storing the same link a second time still counts as a
        // change and succeeds.
        changed = SQLExec(db, QStringLiteral("UPDATE VIRTUAL_APPOINTMENT SET VIRTUAL_LINK = ? WHERE ID = ?"),
                          {url, apptID})
                      .numRowsAffected();
    });
    if (changed == 0)
        return TSOAReply::Error(QStringLiteral("Appointment %1 not found.").arg(apptID));
    return Answer(QVariant());
}

void CreateConnectorsSchema(TKalmoraServer &server)
{
    // IF NOT EXISTS makes this repeatable and leaves stored rows alone. It also means that a
    // column added to one of these statements does not reach a table that already exists; that
    // needs a step of its own.
    server.Run([](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CONNECTOR_SETTINGS (NAME VARCHAR(64) PRIMARY KEY, "
                                   "VALUE VARCHAR(1024))"));
        // Appointments booked as virtual visits, with the visit's address.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS VIRTUAL_APPOINTMENT (ID INTEGER PRIMARY KEY, CLIENT_ID "
                                   "INTEGER, PROVIDER_ID INTEGER, START_DATE DATE, START_TIME INTEGER, END_TIME "
                                   "INTEGER, VIRTUAL_LINK VARCHAR(1024))"));
        // The length of FOTO_ID equals the limit of 32 declared for the Reference argument of
        // RegisterFotoPatient, so change both together.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS FOTO_REGISTRATION (CLIENT_ID INTEGER PRIMARY KEY, "
                                   "FOTO_ID VARCHAR(32))"));
    });
}

void RegisterConnectors(TKalmoraServer &server)
{
    // Each entry ties a service and method name to its handler and the right it asks for. Some
    // handlers go further themselves: ConnectorSettings masks secrets, WiredMessaging checks the
    // screens by kind of recipient, and RegisterFotoPatient checks the right to change the
    // contact.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "ConnectorSettings", ConnectorSettings,
         SessionRead("the outside services' addresses the connectors use; secrets stay masked")},
        {Lookup, "WiredClient", WiredClient,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule})},
        {Lookup, "WiredStaff", WiredStaff, ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::Schedule, KalmoraScreens::ProviderDetail})},
        // The waiting list texts its clients too.
        {Lookup, "WiredClientAccount", WiredClientAccount,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule, KalmoraScreens::ProviderDetail,
                    KalmoraScreens::WaitingList})},
        {Lookup, "PHYSIOTEC_CONFIG", PhysiotecConfig,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ProviderDetail}))},
        {Lookup, "FotoClient", FotoClient,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule})},
        {Contact, "RegisterFotoPatient", RegisterFotoPatient,
         WriteRight({KalmoraScreens::ClientRecord}, KalmoraRightBits::Edit)},
        {Contact, "WiredMessaging", WiredMessaging,
         WriteRight({KalmoraScreens::ClientRecord, KalmoraScreens::Schedule, KalmoraScreens::ProviderDetail}, KalmoraRightBits::Access)},
        {Schedule, "GetInsigAppointment", GetInsigAppointment, ReadRight({KalmoraScreens::Schedule})},
        {Schedule, "UpdateInsigUrl", UpdateInsigUrl, WriteRight({KalmoraScreens::Schedule}, KalmoraRightBits::Access)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("RegisterFotoPatient"),
                            KalmoraServerArguments::Declared({"Client=id!@CONTACT", "Reference=text:32"}));
    // The six entries stand for Arg(0) to Arg(5) in order, with dashes in the places of the Staff
    // flag, the message and the request ID. Leaving one out would shift the checks onto the wrong
    // arguments.
    server.DeclareArguments(Contact, QStringLiteral("WiredMessaging"),
                            KalmoraServerArguments::Declared({"-", "Contact=id", "Incident=id", "Location=id", "-",
                                                              "-"}));
    // The limit of 1024 matches the length of VIRTUAL_LINK in the table, so the two should change
    // together.
    server.DeclareArguments(Schedule, QStringLiteral("UpdateInsigUrl"),
                            KalmoraServerArguments::Declared({"Appointment=id!", "Url=text:1024"}));
}

// The second office keeps home-exercise programs on the platform; the main
// office is left without settings, so both ways of the documents show.
void LoadConnectorsDemo(TKalmoraServer &server)
{
    // CreateConnectorsSchema does not create PHYSIOTEC, so the table has to exist before this
    // runs. OR IGNORE skips the row when it would break a unique key, leaving the stored settings
    // in place.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO PHYSIOTEC (LOCATION_ID, USER_NAME, PW, FACILITY_NUMBER) VALUES "
                               "(2, 'eastside.clinic', 'demo-exercise', 'F-60500')"));
}

// Constructed at program start, this hands the area's functions to the server. The three share one
// signature, so the compiler would accept them in the wrong order: schema, registration, demo
// data. It stands last because the registration uses the names defined above.
const TKalmoraServerAreaRegistrar ConnectorsArea({"Connectors", CreateConnectorsSchema, RegisterConnectors,
                                                  LoadConnectorsDemo});

} // namespace
