// The main window's side panels on the development server: the key facts of
// a contact, the short notes of a contact (the strip under the screen
// caption), its allergy note, and writing and removing one note.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Records/KalmoraServer.Clients.h"

#include "Core/KalmoraServerDB.h"
#include "SOADataStream.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>

#include <iterator>

namespace KalmoraServerNotesArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ValueAndRows;

// These strings are defined above NotesArea because objects in one source file are initialised in
// the order they are written.
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// Note type of the allergy note of a client.
constexpr int AllergyNoteType = 11;

// Builds one field description from a Latin-1 name. A size of 0 is used for dates, integers and
// blobs, which have no text length.
TSOAFieldInfo F(const char *AName, TFieldType AType, int ASize = 0)
{
    return {QString::fromLatin1(AName), AType, ASize, QString(), false, false};
}

const QList<TSOAFieldInfo> &NoteFields()
{
    // The order follows the SELECT list in Notes, whose first column is called ID there and
    // NOTE_ID here. A column added to one must be added to the other at the same place.
    static const QList<TSOAFieldInfo> fields{F("NOTE_ID", ftInteger),     F("NOTE_TYPE", ftInteger),
                                             F("NOTE_ORDINAL", ftInteger), F("NOTE", ftString, 1024),
                                             F("NOTE_DATE", ftDate),       F("USER_NAME", ftString, 32)};
    return fields;
}

// The key facts in the order the client's declaration lists them; the
// column each is read from when the contact table has it.
struct TKeyColumn
{
    const char *Name;
    TFieldType Type;
    int Size;
};
// Position matters here: ContactKeyInformation builds its fields, its SELECT list and its row by
// walking this table, so one index means the same column in all three. It also uses 4
// (BIRTH_DATE), 16 (AGE) and 17 (MONTHS) as plain numbers, so an entry inserted before those
// shifts them and the numbers must change too.
const TKeyColumn KeyColumns[] = {
    {"HOME_PHONE", ftString, 32},       {"WORK_PHONE", ftString, 32},
    {"OTHER_PHONE", ftString, 32},      {"FAX", ftString, 32},
    {"BIRTH_DATE", ftDate, 0},          {"FILE_NUMBER", ftString, 32},
    {"PHOTO", ftBlob, 0},               {"CARD_ON_FILE", ftString, 1},
    {"FUTURE_VISITS", ftInteger, 0},    {"NEXT_APPOINTMENT", ftDate, 0},
    {"PROVIDER", ftString, 128},        {"LAST_SERVICE_DATE", ftDate, 0},
    {"DIVISION", ftString, 128},        {"NEXT_EVALUATION_DUEDATE", ftDate, 0},
    {"INCIDENT_DOCTOR", ftString, 128}, {"AUTOCALL_PHONE", ftString, 1},
    {"AGE", ftInteger, 0},              {"MONTHS", ftInteger, 0},
    {"CONTACT_TYPE", ftString, 2},      {"GENDER", ftString, 1},
    {"FOTO_ID", ftString, 32},          {"WC_ID", ftInteger, 0},
    {"PHYSIOTEC_ID", ftInteger, 0},     {"WEB_SHOWCLIENTPHOTO", ftString, 1},
    {"CLIENT_PORTAL", ftString, 1},
};

// Age in whole years and the months past them on a day.
void AgeOn(const QDate &ABirth, const QDate &AToday, int &AYears, int &AMonths)
{
    // Counts calendar months first, then takes one off if the day of the month has not come yet.
    // Born 20 March 2015, on 5 June 2024: 9 * 12 + 6 - 3 = 111, less one is 110, which gives 9
    // years and 2 months.
    int months = (AToday.year() - ABirth.year()) * 12 + AToday.month() - ABirth.month();
    if (AToday.day() < ABirth.day())
        --months;
    // A birth date after today would give a negative count; it reads as 0 years and 0 months
    // instead.
    months = qMax(0, months);
    AYears = months / 12;
    AMonths = months % 12;
}

// Finds a column's position by its exact, case-sensitive name. AddClientCare uses the answer as a
// list index without testing for -1, so a name passed here must stand in KeyColumns.
int KeyIndex(const char *AName)
{
    for (int i = 0; i < int(std::size(KeyColumns)); ++i)
        if (qstrcmp(KeyColumns[i].Name, AName) == 0)
            return i;
    return -1;
}

// A client's care, which no contact column holds: her visits to come and the
// next one, her last service, and of the incident asked for (else her active
// one) the provider, division, next evaluation and incident doctor.
void AddClientCare(QSqlDatabase &db, int AClient, int AIncident, QVariantList &ARow)
{
    // A table counts as present when it has columns, so a database without one of these tables
    // leaves the related facts as they were read.
    const auto has = [&](const char *ATable) { return !TKalmoraServer::TableColumns(db, QString::fromLatin1(ATable)).isEmpty(); };
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    if (has("APPOINTMENT")) {
        // An aggregate query gives a row even when no appointment matches, so a client without
        // visits gets a count of 0 and not an empty value. MIN is null in that case, which is why
        // the date is set only for a count above 0.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT COUNT(*), MIN(APPOINTMENT_DATE) FROM APPOINTMENT WHERE CLIENT_ID = ? "
                                             "AND APPOINTMENT_DATE > ? AND COALESCE(DELETED, 'N') <> 'Y' AND "
                                             "STATUS NOT IN ('X', 'R')"),
                              {AClient, today});
        if (q.next()) {
            ARow[KeyIndex("FUTURE_VISITS")] = q.value(0).toInt();
            if (q.value(0).toInt() > 0)
                ARow[KeyIndex("NEXT_APPOINTMENT")] = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
        }
    }
    // The remaining facts hang on an incident. When its provider column or the DIVISION table is
    // absent, the work stops here and the appointment facts set above stay in the row.
    const QStringList incidentColumns = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
    if (!incidentColumns.contains(QStringLiteral("PRIMARY_PROVIDERID")) || !has("DIVISION"))
        return;
    // The incident asked for is accepted only if it belongs to this client and is not deleted.
    // Otherwise the result is 0 and the active incident is looked up below, so another client's
    // incident never supplies the facts.
    int incident = AIncident > 0 ? SQLScalar(db,
                                             QStringLiteral("SELECT ID FROM INCIDENT WHERE ID = ? AND CLIENT_ID = ? "
                                                            "AND COALESCE(DELETED, 'N') <> 'Y'"),
                                             {AIncident, AClient})
                                       .toInt()
                                 : 0;
    // The SQL fragment is given a placeholder as the client's ID and the ID is bound twice, so the
    // number of binds must follow the number of times the fragment uses it.
    if (incident <= 0)
        incident = SQLScalar(db, QStringLiteral("SELECT ") + KalmoraClientActiveIncidentSql(QStringLiteral("?")),
                             {AClient, AClient})
                       .toInt();
    if (incident <= 0)
        return;
    if (has("SERVICE_TRANSACTION")) {
        // MAX is null for an incident without services; the column then keeps the value it came
        // with.
        const QVariant last = SQLScalar(db,
                                        QStringLiteral("SELECT MAX(SERVICE_DATE) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID "
                                                       "= ?"),
                                        {incident});
        if (!last.isNull())
            ARow[KeyIndex("LAST_SERVICE_DATE")] = QDate::fromString(last.toString().left(10), Qt::ISODate);
    }
    // LEFT JOIN keeps the incident's row when it has no provider, division or doctor. CONTACT is
    // joined twice, as P for the provider and as D for the incident doctor.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT P.DISPLAY_NAME, V.DESCRIPTION, I.NEXT_EVALUATION_DUEDATE, D.DISPLAY_NAME "
                                         "FROM INCIDENT I LEFT JOIN CONTACT P ON P.ID = I.PRIMARY_PROVIDERID "
                                         "LEFT JOIN DIVISION V ON V.ID = I.DIVISION_ID "
                                         "LEFT JOIN CONTACT D ON D.ID = I.INCIDENT_DOCTORID WHERE I.ID = ?"),
                          {incident});
    if (!q.next())
        return;
    // Provider, division and doctor replace what the contact row held, even with null. The
    // evaluation date replaces it only when it can be read as a date.
    ARow[KeyIndex("PROVIDER")] = q.value(0);
    ARow[KeyIndex("DIVISION")] = q.value(1);
    const QDate due = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
    if (due.isValid())
        ARow[KeyIndex("NEXT_EVALUATION_DUEDATE")] = due;
    ARow[KeyIndex("INCIDENT_DOCTOR")] = q.value(3);
}

// Answers at most one row: the contact's own columns, then age and months, then the care facts for
// a client. Only the columns the CONTACT table really has are selected, so the reply keeps its
// full shape on a table with fewer of them.
TSOAReply ContactKeyInformation(TKalmoraServer &server, TCall &call)
{
    const int contactID = call.Param(QStringLiteral("ContactID")).toInt();
    QList<TSOAFieldInfo> fields;
    for (const TKeyColumn &c : KeyColumns)
        fields << F(c.Name, c.Type, c.Size);
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        QStringList select;
        // A column the table lacks is selected as NULL to hold its place, so q.value(i) still
        // matches field i. AGE and MONTHS are NULL even if the table has them, because they are
        // calculated below.
        for (const TKeyColumn &c : KeyColumns) {
            const QString name = QString::fromLatin1(c.Name);
            if (name == QLatin1String("AGE") || name == QLatin1String("MONTHS"))
                select << QStringLiteral("NULL");
            else
                select << (have.contains(name) ? QStringLiteral("C.") + name : QStringLiteral("NULL"));
        }
        const QString sql = QStringLiteral("SELECT %1 FROM CONTACT C WHERE C.ID = ?%2")
                                .arg(select.join(QStringLiteral(", ")),
                                     have.contains(QStringLiteral("DELETED"))
                                         ? QStringLiteral(" AND COALESCE(C.DELETED, 'N') <> 'Y'")
                                         : QString());
        // A request for definitions, a missing contact ID or a missing table gets the field list
        // without rows. The return leaves only the lambda; the reply goes back through r.
        if (call.DefinitionsOnly() || contactID <= 0 || have.isEmpty()) {
            r = ValueAndRows(QVariant(), TSOADataStreamWriter(fields).Finish());
            return;
        }
        QSqlQuery q = SQLExec(db, sql, {contactID});
        TSOADataStreamWriter w(fields);
        if (q.next()) {
            QVariantList row;
            for (int i = 0; i < fields.size(); ++i)
                row << q.value(i);
            // Age and months are worked out from the birth date today.
            const QDate birth = QDate::fromString(q.value(4).toString().left(10), Qt::ISODate);
            // Without a readable birth date both columns stay null, so an unknown age is not shown
            // as 0.
            if (birth.isValid()) {
                int years = 0, months = 0;
                AgeOn(birth, QDate::currentDate(), years, months);
                row[16] = years;
                row[17] = months;
            }
            // This runs after the row is filled, since AddClientCare overwrites entries by index
            // and needs them to exist.
            if (q.value(KeyIndex("CONTACT_TYPE")).toString() == QLatin1String("PT"))
                AddClientCare(db, contactID, call.Param(QStringLiteral("IncidentID")).toInt(), row);
            w.AddRow(row);
        }
        r = ValueAndRows(QVariant(), w.Finish());
    });
    return r;
}

// Serves both note lists. The contact's ID arrives as ClientID for the allergy note and as
// ContactID for the others.
TSOAReply Notes(TKalmoraServer &server, TCall &call, bool AAllergies)
{
    const int contactID =
        (AAllergies ? call.Param(QStringLiteral("ClientID")) : call.Param(QStringLiteral("ContactID"))).toInt();
    const QVariant incident = call.Param(QStringLiteral("IncidentID"));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        QString sql = QStringLiteral("SELECT ID, NOTE_TYPE, NOTE_ORDINAL, NOTE, NOTE_DATE, USER_NAME FROM CONTACT_NOTES "
                                     "WHERE CONTACT_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'");
        // Binds are added in the order their placeholders join the SQL. For incident 7 the list
        // holds notes with incident 7, null or 0, but not those of incident 8; without an incident
        // it holds the contact's notes of every incident.
        QVariantList binds{contactID};
        if (AAllergies) {
            sql += QStringLiteral(" AND NOTE_TYPE = ?");
            binds << AllergyNoteType;
        } else if (incident.isValid() && incident.toInt() > 0) {
            // The contact's own notes and those of the incident shown.
            sql += QStringLiteral(" AND (COALESCE(INCIDENT_ID, -1) <= 0 OR INCIDENT_ID = ?)");
            binds << incident.toInt();
        }
        // Notes with the same ordinal run from newest to oldest, and the ID settles the order
        // within one day.
        sql += QStringLiteral(" ORDER BY NOTE_ORDINAL, NOTE_DATE DESC, ID DESC");
        r = ValueAndRows(QVariant(), server.QueryStream(db, sql, binds, NoteFields(), call.DefinitionsOnly()));
    });
    return r;
}

TSOAReply ContactNote(TKalmoraServer &server, TCall &call)
{
    const int noteID = call.Param(QStringLiteral("NoteID")).toInt();
    static const QList<TSOAFieldInfo> fields{F("DISPLAY_NAME", ftString, 128), F("NOTE", ftString, 8092)};
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        // LEFT JOIN returns the note even when its contact row is gone; the name is then null.
        r = ValueAndRows(QVariant(), server.QueryStream(db,
                                                  QStringLiteral("SELECT C.DISPLAY_NAME, N.NOTE FROM CONTACT_NOTES N "
                                                                 "LEFT JOIN CONTACT C ON C.ID = N.CONTACT_ID "
                                                                 "WHERE N.ID = ? AND COALESCE(N.DELETED, 'N') <> 'Y'"),
                                                  {noteID}, fields, call.DefinitionsOnly()));
    });
    return r;
}

// [ContactID, NoteID, text]: the note's ID, or 0 when nothing was written.
TSOAReply SetContactNote(TKalmoraServer &server, TCall &call)
{
    const int contactID = call.Arg(0).toInt();
    const int noteID = call.Arg(1).toInt();
    // Cut to the width of the NOTE column before the blank test, so text whose first 1024
    // characters are all spaces counts as blank.
    const QString text = call.Arg(2).toString().left(1024);
    int result = 0;
    // Blank text writes nothing and answers 0, so an existing note cannot be emptied this way;
    // DeleteNote removes it.
    if (contactID > 0 && !text.trimmed().isEmpty()) {
        server.Run([&](QSqlDatabase &db) {
            if (noteID > 0) {
                // Only the text changes; the date and user name stay those of the insert. The
                // contact ID in the WHERE clause means a note of another contact matches no row
                // and the answer is 0.
                QSqlQuery q = SQLExec(db,
                                      QStringLiteral("UPDATE CONTACT_NOTES SET NOTE = ? WHERE ID = ? AND CONTACT_ID = ? "
                                                     "AND COALESCE(DELETED, 'N') <> 'Y'"),
                                      {text, noteID, contactID});
                result = q.numRowsAffected() > 0 ? noteID : 0;
                return;
            }
            // The new note has type 0, so it does not appear in the allergy list. INCIDENT_ID is
            // left out and stays null, so Notes shows it whichever incident is chosen.
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE_TYPE, NOTE_ORDINAL, NOTE, "
                                                 "NOTE_DATE, USER_NAME, DELETED) VALUES (?, 0, 0, ?, ?, ?, 'N')"),
                                  {contactID, text, QDate::currentDate().toString(Qt::ISODate), call.Session.UserName});
            result = q.lastInsertId().toInt();
        });
    }
    return Value(result);
}

TSOAReply DeleteNote(TKalmoraServer &server, TCall &call)
{
    const int noteID = call.Arg(0).toInt();
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        // The row is only marked, and the queries above leave marked rows out. The answer is the
        // number of rows changed, not the note's ID as in SetContactNote.
        QSqlQuery q = SQLExec(db, QStringLiteral("UPDATE CONTACT_NOTES SET DELETED = 'Y' WHERE ID = ?"), {noteID});
        result = q.numRowsAffected();
    });
    return Value(result);
}

void CreateNotesSchema(TKalmoraServer &server)
{
    // An existing table is left as it is, so a column added to this text does not reach a database
    // that already has the table.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS CONTACT_NOTES (ID INTEGER PRIMARY KEY, CONTACT_ID INTEGER "
                               "NOT NULL, INCIDENT_ID INTEGER, NOTE_TYPE INTEGER DEFAULT 0, NOTE_ORDINAL INTEGER "
                               "DEFAULT 0, NOTE VARCHAR(1024), NOTE_DATE DATE, USER_NAME VARCHAR(32), DELETED "
                               "VARCHAR(1) DEFAULT 'N')"));
}

void RegisterNotes(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // The panel shows any contact: a client, payor, doctor, other contact or provider.
        {Lookup, "CONTACTKEYINFORMATION", ContactKeyInformation,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(),
                                        {KalmoraScreens::PayorList, KalmoraScreens::PayorRecord, KalmoraScreens::DoctorList, KalmoraScreens::DoctorRecord, KalmoraScreens::OtherContactList, KalmoraScreens::OtherContactRecord, KalmoraScreens::Providers, KalmoraScreens::ProviderDetail}))},
    });
    // The two names share one function; each lambda fixes the flag that chooses between all notes
    // and the allergy note.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "NOTES", [](TKalmoraServer &s, TCall &c) { return Notes(s, c, false); },
         ReadRight({KalmoraScreens::Notes, KalmoraScreens::ClientRecord})},
        {Lookup, "ALLEGIES_NOTE", [](TKalmoraServer &s, TCall &c) { return Notes(s, c, true); },
         ReadRight({KalmoraScreens::Notes, KalmoraScreens::ClientRecord})},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Operation, "CONTACT_NOTE", ContactNote, ReadRight({KalmoraScreens::Notes, KalmoraScreens::ClientRecord})},
        // The notes strip, and the note typed with a new client.
        {Operation, "SetContactNote", SetContactNote,
         WriteAny({{KalmoraScreens::Notes, KalmoraRightBits::AddOrEdit},
                   {KalmoraScreens::ClientRecord, KalmoraRightBits::Add}})},
        {Operation, "DeleteNote", DeleteNote, WriteRight({KalmoraScreens::Notes}, KalmoraRightBits::Delete)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("SetContactNote"),
                            KalmoraServerArguments::Declared({"Contact=id!@CONTACT", "Note=id", "Text=text:1024"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteNote"), KalmoraServerArguments::Declared({"Note=id!"}));
}

const TKalmoraServerAreaRegistrar NotesArea({"Notes", CreateNotesSchema, RegisterNotes, nullptr});

} // namespace
