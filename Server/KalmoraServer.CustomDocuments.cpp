// Customized documents on the development server: a document made from a
// design (its values filled from defaults, earlier documents and the client's
// record, its system tables from the incident), the flat detail its editor
// lays out, one stored value per field or table cell, and the note
// assistant's transcript history of a document.
#include "KalmoraServer.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace KalmoraServerCustomDocumentsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// Service name of this area's handlers, and also the key under which their result fields are
// looked up in the catalogue.
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
// The module Register assigns to the three tables this area creates.
constexpr int DocumentModule = 10017;
// Spliced into queries as a condition, so each of them must name DOCUMENT as D. A null DELETED
// counts as live.
const char *const LiveDocument = "COALESCE(D.DELETED, 'N') <> 'Y'";

// ------------------------------------------------------------------ values from the client's record

enum class TValueKind { Text, Date, Age };

// A code the server fills: its query (%1 client, %2 incident, %3 the
// session's office) and how its answer reads. A query the schema cannot
// run answers empty, as do the codes without a query.
struct TRecordCode
{
    // Compared exactly, case included, with a field's FIELD_TYPE. Codes must be unique, because
    // FindRecordCode takes the first match.
    const char *Code;
    // Must answer one value in one column. The markers are replaced as text, not bound, and a
    // query may use one several times or not at all. A null pointer means the code has no value
    // here.
    const char *Query;
    // Entries that name no kind are plain text. Date and Age need a value that begins with an ISO
    // day.
    TValueKind Kind = TValueKind::Text;
};

// ID is a subquery that gives a contact's ID. DISPLAY_NAME wins; when it is null or empty, first
// and last name are joined, and TRIM drops the blank left by a missing one. No contact gives no
// row, which RecordValue turns into an empty text.
#define KALMORA_CONTACT_NAME(ID)                                                                                      \
    "SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), TRIM(COALESCE(FIRST_NAME, '') || ' ' || COALESCE(LAST_NAME, ''))) "    \
    "FROM CONTACT WHERE ID = (" ID ")"
// N is how many payors to skip, as a string literal. The client's own billing rule does not count:
// with rules for the client, insurer A and insurer B in that order, "0" gives A and "1" gives B.
// The result is a bare SELECT, so users put parentheses around it.
#define KALMORA_PAYOR(N)                                                                                              \
    "SELECT PARTY_ID FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = %2 AND PARTY_ID <> %1 AND COALESCE(DELETED, 'N') " \
    "<> 'Y' ORDER BY ORDINAL, ID LIMIT 1 OFFSET " N
// "ASC" takes the incident's first note, "DESC" its latest. ORDER is applied to the ID as well, so
// that among notes of one day the first or the last entered is taken accordingly.
#define KALMORA_NOTE(COLUMN, ORDER)                                                                                   \
    "SELECT " COLUMN " FROM PROGRESS_NOTE WHERE INCIDENT_ID = %2 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY "         \
    "SERVICE_DATE " ORDER ", ID " ORDER " LIMIT 1"

// The codes must stay apart from the types in InputKind and from "A", since FillDocument tests
// those first and would never reach an entry here. Where a query reads both CLIENT and CONTACT,
// the CLIENT value wins, and the LEFT JOIN keeps contacts without a CLIENT row. "B" and "G" run
// the same query and differ only in kind: one gives the birth date, the other the age.
const TRecordCode RecordCodes[] = {
    {"CF", "SELECT FIRST_NAME FROM CONTACT WHERE ID = %1"},
    {"CL", "SELECT LAST_NAME FROM CONTACT WHERE ID = %1"},
    {"B", "SELECT COALESCE(L.BIRTH_DATE, C.BIRTH_DATE) FROM CONTACT C LEFT JOIN CLIENT L ON L.ID = C.ID WHERE C.ID = %1",
     TValueKind::Date},
    {"E", "SELECT COALESCE(L.GENDER, C.GENDER) FROM CONTACT C LEFT JOIN CLIENT L ON L.ID = C.ID WHERE C.ID = %1"},
    {"G", "SELECT COALESCE(L.BIRTH_DATE, C.BIRTH_DATE) FROM CONTACT C LEFT JOIN CLIENT L ON L.ID = C.ID WHERE C.ID = %1",
     TValueKind::Age},
    {"Z", "SELECT TRIM(TRIM(COALESCE(STREET, '') || ', ' || COALESCE(CITY, ''), ', ') || ' ' || COALESCE(POSTAL_CODE, "
          "'')) FROM CONTACT WHERE ID = %1"},
    {"H", "SELECT HOME_PHONE FROM CONTACT WHERE ID = %1"},
    {"W", "SELECT WORK_PHONE FROM CONTACT WHERE ID = %1"},
    {"O", "SELECT OTHER_PHONE FROM CONTACT WHERE ID = %1"},
    {"HE", "SELECT HOME_EMAIL FROM CONTACT WHERE ID = %1"},
    {"U", "SELECT MARITAL_STATUS FROM CLIENT WHERE ID = %1"},
    {"F", "SELECT COALESCE(L.FILE_NUMBER, C.FILE_NUMBER) FROM CONTACT C LEFT JOIN CLIENT L ON L.ID = C.ID WHERE C.ID = %1"},
    {"N", "SELECT HEALTH_NUMBER FROM CLIENT WHERE ID = %1"},
    {"K", "SELECT OCCUPATION FROM CLIENT WHERE ID = %1"},
    {"LN", "SELECT PREFER_LANGUAGE FROM CLIENT WHERE ID = %1"},
    {"EL", "SELECT EMERGENCY_CONTACT_LASTNAME FROM CLIENT WHERE ID = %1"},
    {"EF", "SELECT EMERGENCY_CONTACT_FIRSTNAME FROM CLIENT WHERE ID = %1"},
    {"EP", "SELECT EMERGENCY_PHONE FROM CLIENT WHERE ID = %1"},
    {"Y", "SELECT INJURY_DATE FROM INCIDENT WHERE ID = %2", TValueKind::Date},
    {"J", "SELECT ASSESSMENT_DATE FROM INCIDENT WHERE ID = %2", TValueKind::Date},
    {"Q", "SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = %2", TValueKind::Date},
    {"I", KALMORA_CONTACT_NAME("SELECT FAMILY_DOCTORID FROM CLIENT WHERE ID = %1")},
    {"FC", "SELECT COMPANY_NAME FROM CONTACT WHERE ID = (SELECT FAMILY_DOCTORID FROM CLIENT WHERE ID = %1)"},
    {"FP", "SELECT WORK_PHONE FROM CONTACT WHERE ID = (SELECT FAMILY_DOCTORID FROM CLIENT WHERE ID = %1)"},
    {"F3", "SELECT FAX FROM CONTACT WHERE ID = (SELECT FAMILY_DOCTORID FROM CLIENT WHERE ID = %1)"},
    {"P", KALMORA_CONTACT_NAME("SELECT INCIDENT_DOCTORID FROM INCIDENT WHERE ID = %2")},
    {"C", "SELECT FAX FROM CONTACT WHERE ID = (SELECT INCIDENT_DOCTORID FROM INCIDENT WHERE ID = %2)"},
    {"R", "SELECT COMPANY_NAME FROM CONTACT WHERE ID = (SELECT INCIDENT_DOCTORID FROM INCIDENT WHERE ID = %2)"},
    {"V", KALMORA_CONTACT_NAME("SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = %2")},
    {"DD", "SELECT NEXT_EVALUATION_DUEDATE FROM INCIDENT WHERE ID = %2", TValueKind::Date},
    {"CV", "SELECT COUNT(*) FROM PROGRESS_NOTE WHERE INCIDENT_ID = %2 AND COALESCE(DELETED, 'N') <> 'Y'"},
    {"RS", KALMORA_CONTACT_NAME("SELECT REFERRALSOURCE_ID FROM INCIDENT WHERE ID = %2")},
    {"CC", "SELECT COMPANY_NAME FROM CONTACT WHERE ID = %3"},
    {"CT", "SELECT BUSINESS_NUMBER FROM LOCATION WHERE ID = %3"},
    {"CN", "SELECT PAYOR_NO FROM LOCATION WHERE ID = %3"},
    {"GF", "SELECT FIRST_NAME FROM CONTACT WHERE ID = (SELECT ID FROM CLIENT_GUARDIAN WHERE CLIENT_ID = %1 AND "
           "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1)"},
    {"GL", "SELECT LAST_NAME FROM CONTACT WHERE ID = (SELECT ID FROM CLIENT_GUARDIAN WHERE CLIENT_ID = %1 AND "
           "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1)"},
    {"P1", KALMORA_CONTACT_NAME(KALMORA_PAYOR("0"))},
    {"P3", "SELECT WORK_PHONE FROM CONTACT WHERE ID = (" KALMORA_PAYOR("0") ")"},
    {"P4", "SELECT FAX FROM CONTACT WHERE ID = (" KALMORA_PAYOR("0") ")"},
    {"I1", "SELECT REFERENCE_NO FROM CLIENT_CONTACT WHERE CLIENT_ID = %1 AND CONTACT_ID = (" KALMORA_PAYOR("0") ") AND "
           "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1"},
    {"P2", KALMORA_CONTACT_NAME(KALMORA_PAYOR("1"))},
    {"P5", "SELECT WORK_PHONE FROM CONTACT WHERE ID = (" KALMORA_PAYOR("1") ")"},
    {"P6", "SELECT FAX FROM CONTACT WHERE ID = (" KALMORA_PAYOR("1") ")"},
    {"I2", "SELECT REFERENCE_NO FROM CLIENT_CONTACT WHERE CLIENT_ID = %1 AND CONTACT_ID = (" KALMORA_PAYOR("1") ") AND "
           "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1"},
    // Policy, group and claim numbers and adjusters are not kept per client here.
    {"N1", nullptr}, {"G1", nullptr}, {"C1", nullptr}, {"A1", nullptr}, {"F1", nullptr},
    {"N2", nullptr}, {"G2", nullptr}, {"C2", nullptr}, {"A2", nullptr}, {"F2", nullptr},
    {"R0", KALMORA_NOTE("SUBJECTIVE", "ASC")},
    {"R1", KALMORA_NOTE("OBJECTIVE", "ASC")},
    {"R2", KALMORA_NOTE("ASSESSMENT", "ASC")},
    {"R3", KALMORA_NOTE("PLAN_NOTE", "ASC")},
    {"R4", KALMORA_NOTE("SUBJECTIVE", "DESC")},
    {"R5", KALMORA_NOTE("OBJECTIVE", "DESC")},
    {"R6", KALMORA_NOTE("ASSESSMENT", "DESC")},
    {"R7", KALMORA_NOTE("PLAN_NOTE", "DESC")},
};

#undef KALMORA_CONTACT_NAME
#undef KALMORA_PAYOR
#undef KALMORA_NOTE

// What FillDocument and its helpers need to know about the document being made. CreateCustom and
// LoadDemo set every member before the filling starts; Client, Incident and Location are the
// numbers put in for %1, %2 and %3.
struct TDocumentSource
{
    int Document = 0, DocumentName = 0, Client = 0, Incident = 0, Location = 0;
};

// Only the first ten characters are read, so "2024-03-05" and "2024-03-05 14:30:00" give the same
// day. A null, empty or unreadable value gives an empty text.
QString ReadDay(const QVariant &AValue)
{
    const QDate day = QDate::fromString(AValue.toString().left(10), Qt::ISODate);
    return day.isValid() ? ClientDateText(day, QString()) : QString();
}

QString RecordValue(QSqlDatabase &db, const TRecordCode &ACode, const TDocumentSource &ASource)
{
    // Codes such as "N1" are listed without a query, so a design may use them and simply gets an
    // empty value.
    if (!ACode.Query)
        return QString();
    QVariant value;
    // QString::arg would not do here: it fills the lowest marker present, so a query that names
    // only %2 would get the client's ID as its incident. Replacing by name avoids that and also
    // serves queries that use a marker twice, such as "I1". Only integers are put into the text.
    try {
        // Each query names only the markers it needs.
        value = SQLScalar(db, QString::fromLatin1(ACode.Query)
                                  .replace(QStringLiteral("%1"), QString::number(ASource.Client))
                                  .replace(QStringLiteral("%2"), QString::number(ASource.Incident))
                                  .replace(QStringLiteral("%3"), QString::number(ASource.Location)));
    } catch (const Exception &) {
        return QString(); // the schema keeps no such value
    }
    if (ACode.Kind == TValueKind::Date)
        return ReadDay(value);
    if (ACode.Kind == TValueKind::Age) {
        const QDate born = QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (!born.isValid())
            return QString();
        const QDate today = QDate::currentDate();
        // The difference in years is one too many until this year's birthday: born 2000-08-20, on
        // 2024-03-05 it gives 24, but the 24th birthday is still ahead, so the age is 23. For a
        // birth on 29 February, addYears gives 28 February in common years. FillDocument stores
        // the result, so the age is that of the day the document was made.
        int age = today.year() - born.year();
        if (today < born.addYears(age))
            --age;
        return QString::number(age);
    }
    return value.isNull() ? QString() : value.toString().trimmed();
}

// Gives a pointer into the static table, so the caller neither frees it nor needs to copy it. A
// type not listed gives nullptr, and FillDocument then stores a null value.
const TRecordCode *FindRecordCode(const QString &AType)
{
    for (const TRecordCode &c : RecordCodes)
        if (AType == QLatin1String(c.Code))
            return &c;
    return nullptr;
}

// The types a user fills in. FillDocument starts them from a carried value or the design's
// default, while other types are looked up among the record codes.
bool InputKind(const QString &AType)
{
    static const QStringList kinds{QStringLiteral("D"), QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("X"),
                                   QStringLiteral("M"), QStringLiteral("T")};
    return kinds.contains(AType);
}

// ------------------------------------------------------------------ making a document

void StoreValue(QSqlDatabase &db, int ADocument, int ASection, int AField, int ATable, int ARow, const QVariant &AValue)
{
    // The table's primary key spans the first five columns, so storing the same place again
    // replaces its value instead of failing. Plain fields pass -1 as table and row: the columns
    // are NOT NULL, and the queries look for -1 to tell plain fields from table cells.
    SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO CUSTOM_DOCUMENT_VALUE (DOCUMENT_ID, SECTION_ID, FIELD_ID, "
                               "TABLE_ID, ROW_ID, FIELD_VALUE) VALUES (?, ?, ?, ?, ?, ?)"),
            {ADocument, ASection, AField, ATable, ARow, AValue});
}

// What a carried-forward field held last in the client's other documents
// ("A": any, "D": of this design); Null when none held it.
QVariant CarriedValue(QSqlDatabase &db, const TDocumentSource &ASource, int AField, const QString &AMode)
{
    // Any other mode, an empty one included, carries nothing. The invalid variant tells
    // FillDocument to use the default.
    if (AMode != QLatin1String("A") && AMode != QLatin1String("D"))
        return QVariant();
    // The latest other live document wins, by date and then by ID. Only plain fields are carried,
    // never table cells, and the section is not compared, so a field is found even if it stood in
    // another section. With mode "A" the last condition holds for any design; with "D" the design
    // must be the same.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT V.FIELD_VALUE FROM CUSTOM_DOCUMENT_VALUE V JOIN DOCUMENT D ON D.ID = "
                                         "V.DOCUMENT_ID WHERE D.CONTACT_ID = ? AND D.ID <> ? AND %1 AND V.FIELD_ID = ? AND "
                                         "V.TABLE_ID = -1 AND (? = 'A' OR D.DOCUMENTNAME_ID = ?) ORDER BY D.DOC_DATE DESC, "
                                         "D.ID DESC LIMIT 1")
                              .arg(QLatin1String(LiveDocument)),
                          {ASource.Client, ASource.Document, AField, AMode, ASource.DocumentName});
    // A row that was found always gives a valid variant, even for a null or empty value. So a
    // field left blank in the latest document stays blank and does not fall back to the default.
    return q.next() ? QVariant(q.value(0).toString()) : QVariant();
}

// The design's members, in display order.
QSqlQuery DesignMembers(QSqlDatabase &db, int ADocumentName)
{
    // A member is either a field or a table, hence the LEFT JOINs and a 0 for the ID that is
    // missing. Section order comes first, then the order inside the section; the link IDs settle
    // equal ordinals, so the order is the same on each call. FillDocument reads the columns by
    // position.
    return SQLExec(db, QStringLiteral("SELECT SF.SECTION_ID, COALESCE(SF.FIELD_ID, 0), COALESCE(SF.TABLE_ID, 0), "
                                      "F.FIELD_TYPE, F.DEFAULT_TEXT, F.CARRY_FORWARD, T.TABLE_TYPE FROM DOCUMENT_SECTIONS DS "
                                      "JOIN SECTION_FIELDS SF ON SF.SECTION_ID = DS.SECTION_ID AND COALESCE(SF.DELETED, "
                                      "'N') <> 'Y' LEFT JOIN FIELDS F ON F.ID = SF.FIELD_ID LEFT JOIN TABLES T ON T.ID = "
                                      "SF.TABLE_ID WHERE DS.DOCUMENTNAME_ID = ? AND COALESCE(DS.DELETED, 'N') <> 'Y' "
                                      "ORDER BY DS.ORDINAL, DS.ID, SF.ORDINAL, SF.ID"),
                   {ADocumentName});
}

// The rows a table of the document starts with: a user-defined table's
// designed rows, else what the incident holds (goals of its latest goal
// sheet, "O" without those met already; diagnoses; results of its latest
// test sheet).
QString TableRowsQuery(const QString &AType)
{
    // Each query returns the source row's ID and its text, in that order, because CopyTableRows
    // reads them by position. The names :incident and :table are not bound; CopyTableRows replaces
    // them with numbers.
    if (AType == QLatin1String("G") || AType == QLatin1String("O"))
        return QStringLiteral("SELECT G.ID, G.DESCRIPTION FROM INCIDENT_GOAL G WHERE G.INCIDENTGOALHEADER_ID = (SELECT "
                              "H.ID FROM INCIDENT_GOAL_HEADER H WHERE H.INCIDENT_ID = :incident AND COALESCE(H.DELETED, "
                              "'N') <> 'Y' ORDER BY H.SERVICE_DATE DESC, H.ID DESC LIMIT 1) AND COALESCE(G.DELETED, 'N') "
                              "<> 'Y'%1 ORDER BY G.ORDINAL, G.ID")
            .arg(AType == QLatin1String("O") ? QStringLiteral(" AND COALESCE(G.MET, 'N') <> 'Y'") : QString());
    if (AType == QLatin1String("C"))
        return QStringLiteral("SELECT D.ID, TRIM(COALESCE(G.CODE, '') || ' ' || COALESCE(G.DESCRIPTION, '')) FROM "
                              "INCIDENT_DIAGNOSIS D JOIN DIAGNOSIS G ON G.ID = D.DIAGNOSIS_ID WHERE D.INCIDENT_ID = "
                              ":incident AND COALESCE(D.DELETED, 'N') <> 'Y' ORDER BY D.ORDINAL, D.ID");
    // The LEFT JOIN keeps a result whose test is not found; its text then begins with ": ".
    if (AType == QLatin1String("T"))
        return QStringLiteral("SELECT T.ID, COALESCE(F.DESCRIPTION, '') || ': ' || COALESCE(T.SCORE, '') FROM "
                              "INCIDENT_TEST T LEFT JOIN FUNCTIONAL_TEST F ON F.ID = T.FUNCTIONALTEST_ID WHERE "
                              "T.INCIDENTTESTHEADER_ID = (SELECT H.ID FROM INCIDENT_TEST_HEADER H WHERE H.INCIDENT_ID = "
                              ":incident AND COALESCE(H.DELETED, 'N') <> 'Y' ORDER BY H.SERVICE_DATE DESC, H.ID DESC "
                              "LIMIT 1) AND COALESCE(T.DELETED, 'N') <> 'Y' ORDER BY T.ID");
    // Every other type lands here, a null or empty one and the demo design's "X" included.
    return QStringLiteral("SELECT R.ID, R.DESCRIPTION FROM TABLE_ROW R WHERE R.TABLE_ID = :table AND COALESCE(R.DELETED, "
                          "'N') <> 'Y' ORDER BY R.ORDINAL, R.ID");
}

// Gives the document its own copy of a table's rows. DetailQuery shows the copied text, so a goal
// reworded later, or a row added to the design, does not change documents already made.
void CopyTableRows(QSqlDatabase &db, const TDocumentSource &ASource, int ATable, const QString &AType)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CUSTOM_DOCUMENT_ROW WHERE DOCUMENT_ID = ? AND TABLE_ID = ?"),
                  {ASource.Document, ATable})
            .toInt()
        > 0)
        return; // a table met in a second section keeps one set of rows
    // Replacing a name the query lacks does nothing, so both replacements can be applied to each
    // type.
    const QString sql = TableRowsQuery(AType)
                            .replace(QStringLiteral(":incident"), QString::number(ASource.Incident))
                            .replace(QStringLiteral(":table"), QString::number(ATable));
    QSqlQuery rows = SQLExec(db, sql);
    // Read to the end first, so that no SELECT is still running while the rows are inserted.
    QList<std::pair<int, QString>> found;
    while (rows.next())
        found.append({rows.value(0).toInt(), rows.value(1).toString()});
    // Rows are numbered anew from 1 in query order, whatever the source held: ordinals 10, 20, 20
    // become 1, 2, 3. ROW_ID keeps the source row's ID, and cell values are stored under it.
    int ordinal = 0;
    for (const auto &[id, text] : found)
        SQLExec(db, QStringLiteral("INSERT INTO CUSTOM_DOCUMENT_ROW (DOCUMENT_ID, TABLE_ID, ROW_ID, ORDINAL, DESCRIPTION) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                {ASource.Document, ATable, id, ++ordinal, text});
}

// Fills a new document from its design: defaults, carried values, values
// from the client's record and the rows of its tables.
void FillDocument(QSqlDatabase &db, const TDocumentSource &ASource)
{
    struct TMember
    {
        // Field or Table is 0 when the member is of the other sort.
        int Section, Field, Table;
        // Type and the two texts after it come from FIELDS and are empty for a table; TableType
        // comes from TABLES and is empty for a field.
        QString Type, Default, Carry, TableType;
    };
    // The whole design is read before any value is stored, because the loop below runs further
    // queries and inserts on the same connection.
    QList<TMember> members;
    QSqlQuery q = DesignMembers(db, ASource.DocumentName);
    while (q.next())
        members.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString().trimmed(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    for (const TMember &m : members) {
        // A table only gets its rows here. Its cells have no stored value until SetFieldValue
        // writes one, and DetailQuery shows them empty until then.
        if (m.Table > 0) {
            CopyTableRows(db, ASource, m.Table, m.TableType);
            continue;
        }
        // A field of type "A" holds no value, so none is stored. It still appears in the editor,
        // since DetailQuery does not require a stored value.
        if (m.Field <= 0 || m.Type == QLatin1String("A"))
            continue;
        QVariant value;
        // A carried value goes before the default. The demo design's "Affected side" has carry
        // mode "D" and default "Right": if the client's latest other knee assessment says "Left",
        // the new one starts with "Left"; without such a document it starts with "Right".
        if (InputKind(m.Type)) {
            value = CarriedValue(db, ASource, m.Field, m.Carry);
            if (!value.isValid())
                value = m.Default;
        } else if (const TRecordCode *code = FindRecordCode(m.Type)) {
            value = RecordValue(db, *code, ASource);
        }
        // Runs even when no value was found: an invalid variant is stored as NULL. LoadDemo counts
        // on these rows being there. The section is part of the key, so a field used in two
        // sections gets a value in each.
        StoreValue(db, ASource.Document, m.Section, m.Field, -1, -1, value);
    }
}

// Makes a document of a design for an incident; answers as the built-in
// forms' "CreateDocument" does (0: no such incident or design; -1: another
// provider's document without the right; -2: no provider).
int CreateCustom(QSqlDatabase &db, const TKalmoraServerSession &ASession, bool AForOthers, int AIncident,
                 int AProvider, int ADocumentName)
{
    QSqlQuery incident = SQLExec(db, QStringLiteral("SELECT CLIENT_ID, PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = ?"),
                                 {AIncident});
    QSqlQuery design = SQLExec(db, QStringLiteral("SELECT DESCRIPTION, DOCTYPE_ID FROM DOCUMENT_NAMES WHERE ID = ? AND "
                                                  "COALESCE(DELETED, 'N') <> 'Y'"),
                               {ADocumentName});
    // An unknown incident, an unknown design and a design marked deleted give the same answer.
    if (!incident.next() || !design.next())
        return 0;
    TDocumentSource source;
    source.Client = incident.value(0).toInt();
    source.Incident = AIncident;
    source.DocumentName = ADocumentName;
    source.Location = ASession.LocationID;
    // Any provider below 1 means the incident's primary provider, which may be missing as well.
    const int provider = AProvider > 0 ? AProvider : incident.value(1).toInt();
    // A user with no provider reads as 0, which equals no valid provider, so such a user needs the
    // right to make documents for others.
    const int own = SQLScalar(db, QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?"), {ASession.UserID})
                        .toInt();
    // Must come before the ownership test: with no provider at all, 0 would equal the 0 of a user
    // without a provider and pass as the user's own.
    if (provider < 1)
        return -2;
    if (provider != own && !AForOthers)
        return -1;
    // Taken only after all the refusals, so a refused request uses up no number.
    source.Document = int(KalmoraServerSecuritySequences::NextSequenceValue(db, QStringLiteral("SEQ_DOCUMENT"), 1));
    // The design's description and type are copied, so renaming the design later leaves this
    // document's title alone. Both statuses start as 'X', which SetFieldValue accepts; it refuses
    // 'C'.
    SQLExec(db, QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                               "DOCTYPE_ID, STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, OLD_STYLE, "
                               "USER_ID, CREATE_DATE, DELETED) VALUES (?, ?, ?, ?, ?, ?, ?, 'X', 'X', ?, 'N', 'N', 'N', ?, "
                               "?, 'N')"),
            {source.Document, source.Client, AIncident, provider, design.value(0), QDate::currentDate().toString(Qt::ISODate),
             design.value(1), ADocumentName, ASession.UserID,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    FillDocument(db, source);
    return source.Document;
}

// "CreateCustomDocument" (document name, incident, provider or -1 for the
// incident's).
TSOAReply CreateCustomDocument(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 1);
    // Asked for in any case, but it matters only when the provider turns out not to be the user's
    // own.
    const bool forOthers = server.HasRight(call.Session, {21503}, 0x8000);
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        // The request sends design, incident, provider, while CreateCustom takes incident,
        // provider, design. All are plain integers, so the compiler would not notice a swap.
        answer = CreateCustom(db, call.Session, forOthers, VarToInt(call.Arg(1)), VarToInt(call.Arg(2)),
                              VarToInt(call.Arg(0)));
    });
    return Value(answer);
}

// ------------------------------------------------------------------ the editor's detail and values

// One record per plain field, per table row (its description) and per table
// cell, grouped by section, table and row in the design's order. A note's
// text that is still rich text goes as "RV".
const char *const DetailQuery = R"(
WITH M AS (
  SELECT DS.ORDINAL AS S_ORD, DS.ID AS S_LINK, S.ID AS SECTION_ID, S.DESCRIPTION AS SECTION_NAME,
         S.CAPTION AS SECTION_LABEL, S.BOLD AS SB, S.UNDER_LINE AS SU, S.ITALIC AS SI, SF.ORDINAL AS M_ORD,
         SF.ID AS MEMBER_ID, COALESCE(SF.FIELD_ID, 0) AS M_FIELD, COALESCE(SF.TABLE_ID, 0) AS M_TABLE,
         SF.SAMELINE_AS_PREVIOUS AS SAME
  FROM DOCUMENT D
  JOIN DOCUMENT_SECTIONS DS ON DS.DOCUMENTNAME_ID = D.DOCUMENTNAME_ID AND COALESCE(DS.DELETED, 'N') <> 'Y'
  JOIN SECTIONS S ON S.ID = DS.SECTION_ID
  JOIN SECTION_FIELDS SF ON SF.SECTION_ID = S.ID AND COALESCE(SF.DELETED, 'N') <> 'Y'
  WHERE D.ID = :doc AND COALESCE(D.DELETED, 'N') <> 'Y' AND COALESCE(D.DOCUMENTNAME_ID, 0) > 0),
R AS (
  SELECT M.*, 0 AS R_ORD, -1 AS ROW_ID, 0 AS C_ORD, 0 AS TABLE_ID, NULL AS TABLE_NAME, NULL AS TABLE_CAPTION,
         NULL AS TABLE_ROWS, NULL AS TABLE_COLUMNS, NULL AS TB, NULL AS TU, NULL AS TI, F.ID AS FIELD_ID,
         F.DESCRIPTION AS FIELD_NAME, F.CAPTION AS FIELD_LABEL,
         CASE WHEN F.FIELD_TYPE IN ('R0', 'R1', 'R2', 'R3', 'R4', 'R5', 'R6', 'R7') AND V.FIELD_VALUE LIKE '{\rtf%'
              THEN 'RV' ELSE F.FIELD_TYPE END AS FIELD_TYPE,
         F.DROPDOWN_TEXT, F.WIDTH AS FIELD_WIDTH, V.FIELD_VALUE, F.MIN_VISIBLE_ROWS AS MIN_LINES, F.BOLD AS FB,
         F.UNDER_LINE AS FU, F.ITALIC AS FI, COALESCE(F.READ_ONLY, 'N') AS READ_ONLY
  FROM M JOIN FIELDS F ON F.ID = M.M_FIELD
  LEFT JOIN CUSTOM_DOCUMENT_VALUE V ON V.DOCUMENT_ID = :doc AND V.SECTION_ID = M.SECTION_ID AND V.FIELD_ID = F.ID
       AND V.TABLE_ID = -1 AND V.ROW_ID = -1
  UNION ALL
  SELECT M.*, W.ORDINAL, W.ROW_ID, 0, T.ID, T.DESCRIPTION, T.TABLE_LABEL, T.TABLE_ROWS, T.TABLE_COLUMNS, T.BOLD,
         T.UNDER_LINE, T.ITALIC, 0, NULL, T.DESCRIPTION_HEADING, 'S', NULL, T.LABEL_WIDTH, W.DESCRIPTION, 0, NULL,
         NULL, NULL, COALESCE(T.READ_ONLY, 'N')
  FROM M JOIN TABLES T ON T.ID = M.M_TABLE
  JOIN CUSTOM_DOCUMENT_ROW W ON W.DOCUMENT_ID = :doc AND W.TABLE_ID = T.ID
  UNION ALL
  SELECT M.*, W.ORDINAL, W.ROW_ID, 1 + COALESCE(TF.ORDINAL, 0), T.ID, T.DESCRIPTION, T.TABLE_LABEL, T.TABLE_ROWS,
         T.TABLE_COLUMNS, T.BOLD, T.UNDER_LINE, T.ITALIC, F.ID, F.DESCRIPTION, F.CAPTION, F.FIELD_TYPE,
         F.DROPDOWN_TEXT, TF.WIDTH, V.FIELD_VALUE, 0, F.BOLD, F.UNDER_LINE, F.ITALIC,
         CASE WHEN COALESCE(T.READ_ONLY, 'N') = 'Y' OR COALESCE(F.READ_ONLY, 'N') = 'Y' THEN 'Y' ELSE 'N' END
  FROM M JOIN TABLES T ON T.ID = M.M_TABLE
  JOIN CUSTOM_DOCUMENT_ROW W ON W.DOCUMENT_ID = :doc AND W.TABLE_ID = T.ID
  JOIN TABLE_FIELD TF ON TF.TABLE_ID = T.ID AND COALESCE(TF.VISIBLE, 'Y') <> 'N'
  JOIN FIELDS F ON F.ID = TF.FIELD_ID
  LEFT JOIN CUSTOM_DOCUMENT_VALUE V ON V.DOCUMENT_ID = :doc AND V.SECTION_ID = M.SECTION_ID AND V.FIELD_ID = F.ID
       AND V.TABLE_ID = T.ID AND V.ROW_ID = W.ROW_ID)
SELECT ROW_NUMBER() OVER (ORDER BY S_ORD, S_LINK, M_ORD, MEMBER_ID, R_ORD, ROW_ID, C_ORD, FIELD_ID), SECTION_ID,
       SECTION_NAME, SECTION_LABEL, TABLE_ID, TABLE_NAME, TABLE_CAPTION, TABLE_ROWS, TABLE_COLUMNS, TB, TU, TI,
       FIELD_ID, ROW_ID, FIELD_NAME, FIELD_LABEL, FIELD_TYPE, DROPDOWN_TEXT, FIELD_WIDTH, FIELD_VALUE, SAME, MIN_LINES,
       SB, SU, SI, FB, FU, FI, READ_ONLY
FROM R ORDER BY S_ORD, S_LINK, M_ORD, MEMBER_ID, R_ORD, ROW_ID, C_ORD, FIELD_ID
)";

// "CUSTOM_DOCUMENTDETAIL" ("DocumentID", "CountryID").
TSOAReply CustomDocumentDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID"), QStringLiteral("CountryID")});
    const int document = VarToInt(call.Param(QStringLiteral("DocumentID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        // The query names :doc in several places, so the number is put into the text; it is an int
        // and can add only digits. Sections, fields and tables are read from the design as it is
        // now, and only rows and values belong to the document, so a link marked deleted also
        // vanishes from older documents. A deleted document, or one without a design, gives no
        // records. Change the columns together with the catalogue's list of fields.
        r.ResultStream = server.QueryStream(
            db, QString::fromLatin1(DetailQuery).replace(QStringLiteral(":doc"), QString::number(document)), {},
            CatalogueFunctionFields(Documentation, QStringLiteral("CUSTOM_DOCUMENTDETAIL")), call.DefinitionsOnly());
    });
    return r;
}

// "SetFieldValue" ("DocumentID", "SectionID", "FieldID", "TableID",
// "RowID", "Value"): stores one value of an open document. A value the
// design marks read-only is kept as it is (RESULT 0); a signed document
// takes none.
TSOAReply SetFieldValue(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID"), QStringLiteral("SectionID"), QStringLiteral("FieldID"),
                       QStringLiteral("TableID"), QStringLiteral("RowID"), QStringLiteral("Value")});
    server.CheckWriteRight(call.Session, QStringLiteral("CUSTOM_DOCUMENT_VALUE"), 2);
    const auto id = [&call](const char *AName) { return VarToInt(call.Param(QLatin1String(AName))); };
    const int document = id("DocumentID"), section = id("SectionID"), field = id("FieldID");
    // Any table ID of 0 or less becomes -1 and the row then -1 too, whatever the caller sent. That
    // is the key FillDocument uses for plain fields; under another one the value would be stored
    // as a second row that DetailQuery does not show.
    const int table = id("TableID") > 0 ? id("TableID") : -1;
    const int row = table > 0 ? id("RowID") : -1;
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        // The COALESCE ends in 'X', so a missing status still reads as open. An empty text is
        // taken to mean that no live document made from a design has this ID.
        const QString status = SQLScalar(db, QStringLiteral("SELECT COALESCE(D.STATUS, D.STATUS_PRIMARY, 'X') FROM "
                                                            "DOCUMENT D WHERE D.ID = ? AND COALESCE(D.DOCUMENTNAME_ID, 0) "
                                                            "> 0 AND %1")
                                                  .arg(QLatin1String(LiveDocument)),
                                          {document})
                                   .toString();
        if (status.isEmpty())
            throw Exception(QStringLiteral("The document is not there."));
        // Checked on each write inside the same Run as the store, so an editor opened before the
        // signing is refused as well.
        if (status == QLatin1String("C"))
            throw Exception(QStringLiteral("A signed document cannot be changed."));
        // One mark is enough, the field's or the table's: the demo's goals table is read-only
        // whatever its fields say. For a plain field the table is -1, which matches no table, so
        // only the field's own mark counts. The table is bound first because its mark stands
        // first, in the join.
        const bool readOnly =
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM FIELDS F LEFT JOIN TABLES T ON T.ID = ? WHERE F.ID = ? AND "
                                         "(COALESCE(F.READ_ONLY, 'N') = 'Y' OR COALESCE(T.READ_ONLY, 'N') = 'Y')"),
                      {table, field})
                .toInt()
            > 0;
        // This leaves only the lambda: result stays 0 and the caller still gets a regular answer.
        // A field ID of 0 is what DetailQuery gives for a table row's description, which therefore
        // cannot be overwritten here.
        if (readOnly || field <= 0)
            return;
        StoreValue(db, document, section, field, table, row, VarToStr(call.Param(QStringLiteral("Value"))));
        result = 1;
    });
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        // Sends the 0 or 1 as a set of one row and one column, in the stream form the other
        // readers here use.
        r.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ?"), {result},
                                            CatalogueFunctionFields(Documentation, QStringLiteral("SetFieldValue")),
                                            call.DefinitionsOnly());
    });
    return r;
}

// "DOCUMENT_TRANSCRIPTS" ("DocumentID"): the note assistant's history of the
// document, a zlib stream carried as a memo of one character per byte.
TSOAReply DocumentTranscripts(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID")});
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        // The join leaves out transcripts of deleted documents. The text is passed on as stored,
        // without unpacking, and a document without a transcript gives an empty set.
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT T.TRANSCRIPTS FROM DOCUMENT_TRANSCRIPT T JOIN DOCUMENT D ON D.ID = T.DOCUMENT_ID WHERE "
                           "T.DOCUMENT_ID = ? AND %1")
                .arg(QLatin1String(LiveDocument)),
            {VarToInt(call.Param(QStringLiteral("DocumentID")))},
            CatalogueFunctionFields(Documentation, QStringLiteral("DOCUMENT_TRANSCRIPTS")), call.DefinitionsOnly());
    });
    return r;
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // The five key columns are what StoreValue's INSERT OR REPLACE relies on; with a narrower
        // key, one section's or row's value would overwrite another's.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CUSTOM_DOCUMENT_VALUE (DOCUMENT_ID INTEGER NOT NULL, "
                                   "SECTION_ID INTEGER NOT NULL, FIELD_ID INTEGER NOT NULL, TABLE_ID INTEGER NOT NULL, "
                                   "ROW_ID INTEGER NOT NULL, FIELD_VALUE VARCHAR(4000), PRIMARY KEY (DOCUMENT_ID, "
                                   "SECTION_ID, FIELD_ID, TABLE_ID, ROW_ID))"));
        // ROW_ID comes from different source tables (goals, diagnoses, tests, designed rows), so
        // the same number can occur twice in a document. It is unique only together with TABLE_ID.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CUSTOM_DOCUMENT_ROW (DOCUMENT_ID INTEGER NOT NULL, "
                                   "TABLE_ID INTEGER NOT NULL, ROW_ID INTEGER NOT NULL, ORDINAL INTEGER, DESCRIPTION "
                                   "VARCHAR(2048), PRIMARY KEY (DOCUMENT_ID, TABLE_ID, ROW_ID))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_TRANSCRIPT (ID INTEGER PRIMARY KEY, DOCUMENT_ID "
                                   "INTEGER, TRANSCRIPTS TEXT)"));
    });
}

void Register(TKalmoraServer &server)
{
    // The quoted names are what clients call. The handlers that return a stream repeat theirs when
    // they look up their fields in the catalogue, so change both together.
    RegisterHandlers(server, {
                                 {Documentation, "CreateCustomDocument", CreateCustomDocument},
                                 {Documentation, "CUSTOM_DOCUMENTDETAIL", CustomDocumentDetail},
                                 {Documentation, "SetFieldValue", SetFieldValue},
                                 {Documentation, "DOCUMENT_TRANSCRIPTS", DocumentTranscripts},
                             });
    for (const char *table : {"CUSTOM_DOCUMENT_VALUE", "CUSTOM_DOCUMENT_ROW", "DOCUMENT_TRANSCRIPT"})
        server.SetTableModules(QLatin1String(table), {DocumentModule});
}

// Paul Anderson's knee assessment (document 60400, incident 301, Claire
// Adams), made from the demo design as a new document is, then given a few
// values of its own.
void LoadDemo(TKalmoraServer &server)
{
    // Needs the demo design and the demo incident, and does nothing when either is missing. The
    // test for document 60400 makes it repeatable: a demo document edited since is left as it is.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_NAMES WHERE ID = 60300")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 301")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID = 60400")).toInt() > 0)
        return;
    server.Run([](QSqlDatabase &db) {
        // The ID is fixed instead of taken from the sequence, because the test above recognizes
        // the document by it.
        SQLExec(db, QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                                   "DOCTYPE_ID, STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, OLD_STYLE, "
                                   "USER_ID, DELETED) VALUES (60400, 101, 301, 221, 'Knee Assessment', ?, 60399, 'X', 'X', "
                                   "60300, 'N', 'N', 'N', 1, 'N')"),
                {QDate::currentDate().addDays(-2).toString(Qt::ISODate)});
        // The same members CreateCustom sets. There is no session to take the office from, so the
        // location is fixed.
        TDocumentSource source;
        source.Document = 60400;
        source.DocumentName = 60300;
        source.Client = 101;
        source.Incident = 301;
        source.Location = 1;
        // Has to run before the changes below, since the UPDATE only reaches value rows that
        // already exist.
        FillDocument(db, source);
        const std::pair<int, const char *> own[] = {{60318, "Twisted the right knee stepping off a ladder."},
                                                    {60320, "Y"}};
        // An UPDATE needs no section, unlike StoreValue; the document, the field and table -1 find
        // the row FillDocument stored.
        for (const auto &[field, value] : own)
            SQLExec(db, QStringLiteral("UPDATE CUSTOM_DOCUMENT_VALUE SET FIELD_VALUE = ? WHERE DOCUMENT_ID = 60400 AND "
                                       "FIELD_ID = ? AND TABLE_ID = -1"),
                    {QString::fromLatin1(value), field});
        // Row, field and text of each cell. Flexion gets 110 degrees and "Firm"; Extension gets -5
        // degrees and is marked painful. The cells not listed, with the whole Hyperextension row,
        // stay without a value.
        const std::tuple<int, int, const char *> cells[] = {
            {60340, 60323, "110"}, {60340, 60324, "Firm"}, {60341, 60323, "-5"}, {60341, 60325, "Y"}};
        // FillDocument makes no value rows for cells, so these are inserted. 60303 is the section
        // that holds table 60330; under another section DetailQuery would not find them.
        for (const auto &[row, field, value] : cells)
            StoreValue(db, 60400, 60303, field, 60330, row, QString::fromLatin1(value));
    });
}

// Constructed during static initialization. LoadDemo builds on the design that the CustomDesigns
// area loads, so it adds nothing if it runs before that one.
const TKalmoraServerAreaRegistrar Registrar({"CustomDocuments", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerCustomDocumentsArea
