// Customized documents on the development server: a document made from a
// design (its values filled from defaults, earlier documents and the client's
// record, its system tables from the incident), the flat detail its editor
// lays out, one stored value per field or table cell, and the note
// assistant's transcript history of a document.
#include "Core/KalmoraServer.h"

#include "Clinical/KalmoraServer.ClinicalIntegrity.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "RichTextConvert.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QTextDocument>

namespace KalmoraServerCustomDocumentsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// Four of the five handlers in Register are listed under this service name; the printed document
// goes under the report service instead.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int DocumentModule = KalmoraScreens::DocumentEditor;
// Pasted into larger statements through .arg, so those statements must give DOCUMENT the alias D.
// A DELETED of NULL counts as live, which a bare D.DELETED <> 'Y' would not give, since NULL <>
// 'Y' is not true in SQL.
const char *const LiveDocument = "COALESCE(D.DELETED, 'N') <> 'Y'";

// ------------------------------------------------------------------ values from the client's record

enum class TValueKind { Text, Date, Age };

// A code the server fills: its query (%1 client, %2 incident, %3 the
// session's office) and how its answer reads. A query the schema cannot
// run answers empty, as do the codes without a query.
struct TRecordCode
{
    // Compared exactly, capitals included, with a design field's trimmed FIELD_TYPE.
    const char *Code;
    // The markers are replaced as text rather than bound, so only numbers may stand in for them.
    // Only a single value of the answer is used.
    const char *Query;
    // Text is the default, so only the date and age entries of the table need to name a kind.
    TValueKind Kind = TValueKind::Text;
};

// ID is the text of a subquery, joined in by the compiler as adjacent string literals, so it must
// be a literal itself. An empty DISPLAY_NAME falls back to the first and last names: with first
// name 'Ann' and no last name the join gives 'Ann ', and TRIM makes it 'Ann'.
#define KALMORA_CONTACT_NAME(ID)                                                                                      \
    "SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), TRIM(COALESCE(FIRST_NAME, '') || ' ' || COALESCE(LAST_NAME, ''))) "    \
    "FROM CONTACT WHERE ID = (" ID ")"
// N is a string literal used as the OFFSET: "0" is the first payor, "1" the second. The client as
// their own payor is skipped before counting. ID breaks ties of ORDINAL, so the same payor is
// picked by each code that asks for it. With too few payors the subquery yields NULL, the
// comparison around it matches nothing, and the field comes out empty.
#define KALMORA_PAYOR(N)                                                                                              \
    "SELECT PARTY_ID FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = %2 AND PARTY_ID <> %1 AND COALESCE(DELETED, 'N') " \
    "<> 'Y' ORDER BY ORDINAL, ID LIMIT 1 OFFSET " N
// The incident's policy with the Nth payor (its number, group, claim, adjuster).
#define KALMORA_POLICY(COLUMN, N)                                                                                     \
    "SELECT " COLUMN " FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = %2 AND PAYOR_ID = (" KALMORA_PAYOR(N) ")"
// ORDER applies to both the date and the ID, so ASC picks the incident's first note and DESC its
// last, also when several notes share a SERVICE_DATE.
#define KALMORA_NOTE(COLUMN, ORDER)                                                                                   \
    "SELECT " COLUMN " FROM PROGRESS_NOTE WHERE INCIDENT_ID = %2 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY "         \
    "SERVICE_DATE " ORDER ", ID " ORDER " LIMIT 1"

// The codes are unique, and none of them is "A" or one of the types InputKind lists. A new entry
// must keep to that, because FillDocument asks InputKind first and would not reach a record code
// with the same letters. Where both tables hold a value, such as the birth date, the CLIENT row
// wins over the CONTACT row.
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
    {"N1", KALMORA_POLICY("POLICY_NUMBER", "0")},
    {"G1", KALMORA_POLICY("GROUP_NUMBER", "0")},
    {"C1", KALMORA_POLICY("CLAIM_NUMBER", "0")},
    {"A1", KALMORA_CONTACT_NAME(KALMORA_POLICY("ADJUSTER_ID", "0"))},
    {"F1", "SELECT FAX FROM CONTACT WHERE ID = (" KALMORA_POLICY("ADJUSTER_ID", "0") ")"},
    {"N2", KALMORA_POLICY("POLICY_NUMBER", "1")},
    {"G2", KALMORA_POLICY("GROUP_NUMBER", "1")},
    {"C2", KALMORA_POLICY("CLAIM_NUMBER", "1")},
    {"A2", KALMORA_CONTACT_NAME(KALMORA_POLICY("ADJUSTER_ID", "1"))},
    {"F2", "SELECT FAX FROM CONTACT WHERE ID = (" KALMORA_POLICY("ADJUSTER_ID", "1") ")"},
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
#undef KALMORA_POLICY
#undef KALMORA_NOTE

// The numbers every step of filling a document needs, passed along together. They are plain
// integers, which is what lets RecordValue and CopyTableRows write them straight into SQL text.
struct TDocumentSource
{
    int Document = 0, DocumentName = 0, Client = 0, Incident = 0, Location = 0;
};

// Turns a stored date into the text form the client shows; a NULL or unreadable date gives an
// empty string rather than an error.
QString ReadDay(const QVariant &AValue)
{
    // Only the first ten characters are read, so a stored "2024-03-05 10:30:00" still parses, as
    // 2024-03-05.
    const QDate day = QDate::fromString(AValue.toString().left(10), Qt::ISODate);
    return day.isValid() ? ClientDateText(day, QString()) : QString();
}

// Runs one code's query for the document's client, incident and office, then words the answer by
// the code's kind. The result is text that FillDocument stores, so a later change to the client's
// record does not alter a document already made.
QString RecordValue(QSqlDatabase &db, const TRecordCode &ACode, const TDocumentSource &ASource)
{
    if (!ACode.Query)
        return QString();
    QVariant value;
    // A failing query must cost only its own field. Without this catch, one column the schema
    // lacks would stop the whole document from being made.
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
    // The age is reckoned on the day the document is filled and stored as a number, so it does not
    // grow with the document.
    if (ACode.Kind == TValueKind::Age) {
        const QDate born = QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (!born.isValid())
            return QString();
        const QDate today = QDate::currentDate();
        // The difference in years is one too many until this year's birthday. Born 2000-06-15 and
        // read on 2024-03-01: 2024 - 2000 = 24, the 24th birthday falls on 2024-06-15, which is
        // still ahead, so the age is 23. For a birth on 29 February, addYears gives 28 February in
        // a common year.
        int age = today.year() - born.year();
        if (today < born.addYears(age))
            --age;
        return QString::number(age);
    }
    return value.isNull() ? QString() : value.toString().trimmed();
}

// Answers a pointer into the static table, so the caller neither frees it nor has to worry about
// its lifetime. Null means the type is not a record code, as for input fields, labels and unknown
// types.
const TRecordCode *FindRecordCode(const QString &AType)
{
    for (const TRecordCode &c : RecordCodes)
        if (AType == QLatin1String(c.Code))
            return &c;
    return nullptr;
}

// Tells the types that start from a carried value or a default text from those worked out from the
// client's record. FillDocument and FillTableCells both rely on it, so a new type that users fill
// in must be added here to get its default.
bool InputKind(const QString &AType)
{
    static const QStringList kinds{QStringLiteral("D"), QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("X"),
                                   QStringLiteral("M"), QStringLiteral("T")};
    return kinds.contains(AType);
}

// ------------------------------------------------------------------ making a document

void StoreValue(QSqlDatabase &db, int ADocument, int ASection, int AField, int ATable, int ARow, const QVariant &AValue)
{
    // The five numbers are the table's primary key, so storing again overwrites the earlier value
    // instead of adding a second one. A plain field uses -1 for both table and row; the key
    // columns do not accept NULL, and readers look for exactly that -1.
    SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO CUSTOM_DOCUMENT_VALUE (DOCUMENT_ID, SECTION_ID, FIELD_ID, "
                               "TABLE_ID, ROW_ID, FIELD_VALUE) VALUES (?, ?, ?, ?, ?, ?)"),
            {ADocument, ASection, AField, ATable, ARow, AValue});
}

// What a carried-forward field (or a table's cell of it, by its row) held
// last in the client's other documents ("A": any, "D": of this design);
// Null when none held it.
QVariant CarriedValue(QSqlDatabase &db, const TDocumentSource &ASource, int AField, const QString &AMode, int ATable = -1,
                      int ARow = -1)
{
    // An empty or unknown mode means the field does not carry forward. The invalid QVariant sends
    // the caller on to the default text.
    if (AMode != QLatin1String("A") && AMode != QLatin1String("D"))
        return QVariant();
    // The section is not part of the match, so a value is still found after its field moved to
    // another section. The newest document holding a row for the field wins, with ID deciding
    // between documents of one day. The new document is excluded by its ID, because its own row is
    // already in DOCUMENT by the time it is filled.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT V.FIELD_VALUE FROM CUSTOM_DOCUMENT_VALUE V JOIN DOCUMENT D ON D.ID = "
                                         "V.DOCUMENT_ID WHERE D.CONTACT_ID = ? AND D.ID <> ? AND %1 AND V.FIELD_ID = ? AND "
                                         "V.TABLE_ID = ? AND V.ROW_ID = ? AND (? = 'A' OR D.DOCUMENTNAME_ID = ?) ORDER BY "
                                         "D.DOC_DATE DESC, D.ID DESC LIMIT 1")
                              .arg(QLatin1String(LiveDocument)),
                          {ASource.Client, ASource.Document, AField, ATable, ARow, AMode, ASource.DocumentName});
    // A row that is found gives a valid QVariant even when its value is NULL or empty. That tells
    // "left blank last time" apart from "not held before": if the last document had the field
    // blank and the default is "None", the new one starts blank.
    return q.next() ? QVariant(q.value(0).toString()) : QVariant();
}

// The design's members, in display order.
QSqlQuery DesignMembers(QSqlDatabase &db, int ADocumentName)
{
    // FillDocument reads these columns by position, so the order here and there must change
    // together. A member points to either a field or a table; the left joins keep both sorts, and
    // 0 stands for the side that is missing.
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
    // The statement carries the names :incident and :table, which CopyTableRows replaces with
    // numbers; they are not bound parameters. Each variant must answer the row's ID first and its
    // text second. For "O" the extra condition drops goals with MET 'Y'; a MET of NULL counts as
    // not met.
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
    // The left join keeps a result whose test definition is gone. Its text then starts with the
    // colon: no description and a score of 12 read ": 12".
    if (AType == QLatin1String("T"))
        return QStringLiteral("SELECT T.ID, COALESCE(F.DESCRIPTION, '') || ': ' || COALESCE(T.SCORE, '') FROM "
                              "INCIDENT_TEST T LEFT JOIN FUNCTIONAL_TEST F ON F.ID = T.FUNCTIONALTEST_ID WHERE "
                              "T.INCIDENTTESTHEADER_ID = (SELECT H.ID FROM INCIDENT_TEST_HEADER H WHERE H.INCIDENT_ID = "
                              ":incident AND COALESCE(H.DELETED, 'N') <> 'Y' ORDER BY H.SERVICE_DATE DESC, H.ID DESC "
                              "LIMIT 1) AND COALESCE(T.DELETED, 'N') <> 'Y' ORDER BY T.ID");
    // Every other type, an empty one included, falls through to the rows designed for the table
    // itself, so these do not depend on the incident.
    return QStringLiteral("SELECT R.ID, R.DESCRIPTION FROM TABLE_ROW R WHERE R.TABLE_ID = :table AND COALESCE(R.DELETED, "
                          "'N') <> 'Y' ORDER BY R.ORDINAL, R.ID");
}

void CopyTableRows(QSqlDatabase &db, const TDocumentSource &ASource, int ATable, const QString &AType)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CUSTOM_DOCUMENT_ROW WHERE DOCUMENT_ID = ? AND TABLE_ID = ?"),
                  {ASource.Document, ATable})
            .toInt()
        > 0)
        return; // a table met in a second section keeps one set of rows
    // Both names are replaced whatever the type; the one a statement does not contain is simply
    // not found.
    const QString sql = TableRowsQuery(AType)
                            .replace(QStringLiteral(":incident"), QString::number(ASource.Incident))
                            .replace(QStringLiteral(":table"), QString::number(ATable));
    QSqlQuery rows = SQLExec(db, sql);
    // The source rows are collected in full first, so no insert runs while the query that reads
    // them is still being stepped through.
    QList<std::pair<int, QString>> found;
    while (rows.next())
        found.append({rows.value(0).toInt(), rows.value(1).toString()});
    // Rows are numbered afresh in the order read, so designed ordinals of 10, 20, 30 become 1, 2,
    // 3. ROW_ID keeps the ID of the goal, diagnosis, test or designed row it came from: carried
    // cells are matched by it, and the detail uses it to look up whether a goal was worked on
    // today.
    int ordinal = 0;
    // The description is copied into the document, so rewording the goal or designed row
    // afterwards leaves this document's text as it was.
    for (const auto &[id, text] : found)
        SQLExec(db, QStringLiteral("INSERT INTO CUSTOM_DOCUMENT_ROW (DOCUMENT_ID, TABLE_ID, ROW_ID, ORDINAL, DESCRIPTION) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                {ASource.Document, ATable, id, ++ordinal, text});
}

// A table's cells start as plain fields do: each input column's value of
// the same row carried from an earlier document, else its default text.
void FillTableCells(QSqlDatabase &db, const TDocumentSource &ASource, int ASection, int ATable)
{
    struct TColumn
    {
        int Field;
        QString Type, Default, Carry;
    };
    QList<TColumn> columns;
    // Takes only the columns that are not hidden, by the same test the detail query uses, so no
    // value is stored for a column that would not be laid out.
    QSqlQuery c = SQLExec(db, QStringLiteral("SELECT F.ID, TRIM(COALESCE(F.FIELD_TYPE, '')), F.DEFAULT_TEXT, F.CARRY_FORWARD "
                                             "FROM TABLE_FIELD TF JOIN FIELDS F ON F.ID = TF.FIELD_ID WHERE TF.TABLE_ID = ? "
                                             "AND COALESCE(TF.VISIBLE, 'Y') <> 'N' ORDER BY TF.ORDINAL"),
                          {ATable});
    while (c.next())
        columns.append({c.value(0).toInt(), c.value(1).toString(), c.value(2).toString(), c.value(3).toString()});
    // Read back from the document itself, so CopyTableRows must have run for this table first;
    // otherwise there are no rows and no cell is filled.
    const QList<int> rows = KalmoraServerRows::SQLIntColumn(
        db, QStringLiteral("SELECT ROW_ID FROM CUSTOM_DOCUMENT_ROW WHERE DOCUMENT_ID = ? AND TABLE_ID = ? ORDER BY ORDINAL"),
        {ASource.Document, ATable});
    for (const int row : rows)
        for (const TColumn &column : columns) {
            // Columns of other types, record codes among them, get no starting value inside a
            // table.
            if (!InputKind(column.Type))
                continue;
            // The row's ID is part of the match. Designed rows keep their IDs, so their cells
            // carry from one document to the next, while goals of a newer goal sheet are other
            // records and start from the default.
            QVariant value = CarriedValue(db, ASource, column.Field, column.Carry, ATable, row);
            if (!value.isValid())
                value = column.Default;
            // Blank cells get no row at all, unlike plain fields. The detail joins values from the
            // left, so a cell without a row still appears, with no value. Anything that updates a
            // cell must therefore be able to insert it, as StoreValue does.
            if (!value.toString().isEmpty())
                StoreValue(db, ASource.Document, ASection, column.Field, ATable, row, value);
        }
}

// Fills a new document from its design: defaults, carried values, values
// from the client's record and the rows of its tables.
void FillDocument(QSqlDatabase &db, const TDocumentSource &ASource)
{
    // One line of the design, as DesignMembers answers it. Field or Table is 0 when the member is
    // of the other sort.
    struct TMember
    {
        int Section, Field, Table;
        QString Type, Default, Carry, TableType;
    };
    QList<TMember> members;
    QSqlQuery q = DesignMembers(db, ASource.DocumentName);
    // The members are read to the end before any is filled, because filling runs further queries
    // and inserts on the same connection.
    while (q.next())
        members.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString().trimmed(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    for (const TMember &m : members) {
        // A member with a table is treated as a table whatever its field says. Its rows must be
        // there before its cells are filled. The rows are shared by all sections showing the
        // table, but the cells are keyed by section, so they are filled for each one.
        if (m.Table > 0) {
            CopyTableRows(db, ASource, m.Table, m.TableType);
            FillTableCells(db, ASource, m.Section, m.Table);
            continue;
        }
        // Type "A" is a label: it has only a caption, so it gets no stored value.
        if (m.Field <= 0 || m.Type == QLatin1String("A"))
            continue;
        QVariant value;
        if (InputKind(m.Type)) {
            // Order matters: the carried value comes first, and the default is used only when no
            // earlier document held the field, not when it was held blank.
            value = CarriedValue(db, ASource, m.Field, m.Carry);
            if (!value.isValid())
                value = m.Default;
        } else if (const TRecordCode *code = FindRecordCode(m.Type)) {
            value = RecordValue(db, *code, ASource);
        }
        // Stored even when empty or of an unknown type, so each plain field other than a label has
        // its row from the start. LoadDemo counts on this, as it changes such fields with a plain
        // UPDATE.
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
    // Both rows must exist before anything is written. A deleted design counts as missing, so it
    // can no longer start new documents.
    if (!incident.next() || !design.next())
        return 0;
    TDocumentSource source;
    source.Client = incident.value(0).toInt();
    source.Incident = AIncident;
    source.DocumentName = ADocumentName;
    source.Location = ASession.LocationID;
    // Any provider number below 1, such as -1, stands for the incident's primary provider; a NULL
    // there reads as 0.
    const int provider = AProvider > 0 ? AProvider : incident.value(1).toInt();
    // A user without a provider of their own gets 0 here, which no valid provider number equals.
    const int own = SQLScalar(db, QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?"), {ASession.UserID})
                        .toInt();
    // Must come before the ownership test. With an incident that has no provider and a user who
    // has none either, both numbers are 0; they would count as equal and a document without a
    // provider would be made.
    if (provider < 1)
        return -2;
    if (provider != own && !AForOthers)
        return -1;
    // The number is drawn only after all checks, so a refused request uses none up.
    source.Document = int(KalmoraServerSecuritySequences::NextSequenceValue(db, QStringLiteral("SEQ_DOCUMENT"), 1));
    // The design's description and document type are copied into the document, so they stay as
    // they were when it was made. The row goes in before its values, under the number that the
    // values, the table rows and the carry-forward search all use.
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
// incident's, request ID): a resent request answers the document its first
// one made.
TSOAReply CreateCustomDocument(TKalmoraServer &server, TCall &call)
{
    // Held in the order the client sends them: design, incident, provider. CreateCustom takes
    // incident, provider, design, which is why the call below picks 1, 2, 0.
    const QVariantList values{VarToInt(call.Arg(0)), VarToInt(call.Arg(1)), VarToInt(call.Arg(2))};
    return server.ActOnce(call, VarToStr(call.Arg(3)), values, [&] {
        // Checked inside the action, before the transaction opens, so a user without the right
        // causes no write.
        server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 1);
        const bool forOthers = server.HasRight(call.Session, {KalmoraActionRights::OtherProvidersDocuments}, 0x8000);
        int answer = 0;
        // The document, its table rows and its values are written in one transaction, so a failure
        // midway does not leave a half-filled document. The answers 0, -1 and -2 are ordinary
        // results, returned before anything has been written.
        RunInTransaction(server, [&](QSqlDatabase &db) {
            answer = CreateCustom(db, call.Session, forOthers, values[1].toInt(), values[2].toInt(), values[0].toInt());
        });
        return Value(answer);
    });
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
  JOIN CUSTOM_DOCUMENT_ROW W ON W.DOCUMENT_ID = :doc AND W.TABLE_ID = T.ID AND (:today = 0 OR
       COALESCE(T.TABLE_TYPE, '') NOT IN ('G', 'O') OR EXISTS (SELECT 1 FROM INCIDENT_GOAL G WHERE G.ID = W.ROW_ID AND
       COALESCE(G.TODAY, 'N') = 'Y'))
  UNION ALL
  SELECT M.*, W.ORDINAL, W.ROW_ID, 1 + COALESCE(TF.ORDINAL, 0), T.ID, T.DESCRIPTION, T.TABLE_LABEL, T.TABLE_ROWS,
         T.TABLE_COLUMNS, T.BOLD, T.UNDER_LINE, T.ITALIC, F.ID, F.DESCRIPTION, F.CAPTION, F.FIELD_TYPE,
         F.DROPDOWN_TEXT, TF.WIDTH, V.FIELD_VALUE, 0, F.BOLD, F.UNDER_LINE, F.ITALIC,
         CASE WHEN COALESCE(T.READ_ONLY, 'N') = 'Y' OR COALESCE(F.READ_ONLY, 'N') = 'Y' THEN 'Y' ELSE 'N' END
  FROM M JOIN TABLES T ON T.ID = M.M_TABLE
  JOIN CUSTOM_DOCUMENT_ROW W ON W.DOCUMENT_ID = :doc AND W.TABLE_ID = T.ID AND (:today = 0 OR
       COALESCE(T.TABLE_TYPE, '') NOT IN ('G', 'O') OR EXISTS (SELECT 1 FROM INCIDENT_GOAL G WHERE G.ID = W.ROW_ID AND
       COALESCE(G.TODAY, 'N') = 'Y'))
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

// The detail of document ADocument; with ATodayGoals a goal table keeps only
// the goals worked on today. The values are numbers the caller checked.
QString DetailSql(int ADocument, bool ATodayGoals)
{
    // The names recur throughout the query, so they are replaced as text and no parameters are
    // bound. A table row's description record has field 0 and column order 0, while its cells
    // start at 1 plus their ordinal, so the description leads its row. TPrintedDocument depends on
    // that order. The sort is spelled out twice and must stay alike, or the record numbers would
    // no longer follow the output. A deleted document, or one without a design, yields no records.
    return QString::fromLatin1(DetailQuery)
        .replace(QStringLiteral(":doc"), QString::number(ADocument))
        .replace(QStringLiteral(":today"), ATodayGoals ? QStringLiteral("1") : QStringLiteral("0"));
}

// "CUSTOM_DOCUMENTDETAIL" ("DocumentID", "CountryID").
TSOAReply CustomDocumentDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID"), QStringLiteral("CountryID")});
    const int document = VarToInt(call.Param(QStringLiteral("DocumentID")));
    // The editor gets every goal row; only the printed form can be narrowed to today's goals.
    return CatalogueRows(server, call, Documentation, QStringLiteral("CUSTOM_DOCUMENTDETAIL"),
                         DetailSql(document, false), {});
}

// ------------------------------------------------------------------ the printed document

// What a stored value prints as: rich text as its text, a date field's day
// number as a date, a tick as "Yes" or "No".
QString PrintedValue(const QString &AType, const QString &AValue)
{
    // Judged by the value and not by the field's type, so rich text is turned into plain text
    // wherever it turns up, in a table cell too.
    if (AValue.trimmed().startsWith(QLatin1String("{\\rtf"))) {
        try {
            QTextDocument text;
            RichText::ReadRTF(AValue.toUtf8(), text);
            return text.toPlainText().trimmed();
        } catch (const Exception &) {
            return QString(); // rich text that cannot be read prints nothing
        }
    }
    // Three outcomes: an empty value was not answered and prints nothing, "Y" prints "Yes", and
    // anything else prints "No".
    if (AType == QLatin1String("X"))
        return AValue.isEmpty() ? QString() : AValue == QLatin1String("Y") ? QStringLiteral("Yes") : QStringLiteral("No");
    if (AType == QLatin1String("M")) {
        // The flag is set only when the entire text is a whole number. A value such as
        // "2024-03-05", or a day number out of range, falls through and prints as it was typed.
        bool whole = false;
        const qlonglong day = AValue.trimmed().toLongLong(&whole);
        if (whole && DayNumberInRange(double(day)))
            return ClientDateText(DayNumberToDate(double(day)), QString());
    }
    return AValue.trimmed();
}

// The rows of the printed document, as the document report reads them: a
// "T" row per section heading; per line of plain fields a "W" row declaring
// each column (T its type, "L" for long text the report wraps, W the width
// it wraps at), a "C" row of captions, an "H" row of values (none on a line
// of labels only) and an empty "B" row that ends the line (the report puts a
// long text's further lines before it); per table a "C" row of its caption,
// a "C" row of its headings and a "D" row per table row. A blank field
// marked DO_NOT_PRINT_IFBLANK is left out, and so is a table row whose field
// columns are all blank when its table's SHOW_BLANKS is "N".
class TPrintedDocument
{
public:
    // The two sets hold the IDs of fields and of tables. They are fixed for the object's life, so
    // the caller loads them before the first record.
    TPrintedDocument(QSet<int> AHideBlankFields, QSet<int> AHideBlankRows)
        : FHideBlankFields(std::move(AHideBlankFields)), FHideBlankRows(std::move(AHideBlankRows))
    {
    }

    // One detail record, in the detail's order.
    void Add(const TServerRow &ARecord)
    {
        const int section = ARecord.Int(QStringLiteral("SECTION_ID")), table = ARecord.Int(QStringLiteral("TABLE_ID"));
        // The open line or table is closed before FSection changes, because Row stamps the current
        // section on what it writes; the other way round, the last rows of a section would appear
        // under the next one. At most one of the two is open, since AddField closes the table and
        // AddCell closes the line.
        if (section != FSection) {
            EndLine();
            EndTable();
            FSection = section;
            const QString heading = ARecord.Str(QStringLiteral("SECTION_LABEL")).trimmed();
            if (!heading.isEmpty())
                Row("T", {}, heading);
        }
        // A plain field's record has table 0. Anything else is a table row's description or one of
        // its cells.
        if (table != 0)
            AddCell(ARecord, table);
        else
            AddField(ARecord);
    }

    // Call once after the last record. A line or table is written only when something follows it,
    // so without this the end of the document would be lost.
    QList<QHash<QString, QVariant>> Finish()
    {
        EndLine();
        EndTable();
        return FRows;
    }

private:
    struct TCell
    {
        QString Type, Caption, Value;
    };
    // Cells are kept by field ID, so a value lands under its own column however the records
    // arrive, and a cell that was not given prints blank.
    struct TTableRow
    {
        QString Description;
        QHash<int, QString> Values;
    };

    void AddField(const TServerRow &ARecord)
    {
        EndTable();
        const QString type = ARecord.Str(QStringLiteral("FIELD_TYPE")).trimmed();
        // The previous line is closed before the blank test below, so a left-out field still
        // breaks the line. If a blank field starts a new line and the next one is marked SAME,
        // that next field opens the line itself and does not slip back onto the one before.
        if (ARecord.Str(QStringLiteral("SAME")) != QLatin1String("Y"))
            EndLine();
        // The caption's line breaks and repeated spaces are squeezed to single spaces. A label
        // gets no value, so on a mixed line it fills its column with a blank.
        TCell cell{type, ARecord.Str(QStringLiteral("FIELD_LABEL")).simplified(),
                   type == QLatin1String("A") ? QString() : PrintedValue(type, ARecord.Str(QStringLiteral("FIELD_VALUE")))};
        // Labels have no value by nature, so they are exempt from the blank test and stay even if
        // their field is marked.
        if (type != QLatin1String("A") && cell.Value.isEmpty()
            && FHideBlankFields.contains(ARecord.Int(QStringLiteral("FIELD_ID"))))
            return;
        FLine << cell;
    }

    void AddCell(const TServerRow &ARecord, int ATable)
    {
        EndLine();
        const int field = ARecord.Int(QStringLiteral("FIELD_ID")), row = ARecord.Int(QStringLiteral("ROW_ID"));
        // Also true when the same table returns in a later section, since the change of section
        // has reset FTable to -1; the table is then printed again with its own caption and
        // headings.
        if (ATable != FTable) {
            EndTable();
            FTable = ATable;
            FCaption = ARecord.Str(QStringLiteral("TABLE_CAPTION")).trimmed();
            // The first record of a table is a row's description, and its label is the heading of
            // the description column. The field columns' headings are appended after it.
            FHeadings = {ARecord.Str(QStringLiteral("FIELD_LABEL")).simplified()};
        }
        // Each row is led by its description record.
        if (FTableRows.isEmpty() || row != FRowID) {
            // A new entry opens whenever the row ID changes, so the records of one row must arrive
            // together, as the detail's order ensures.
            FRowID = row;
            FTableRows.append({field <= 0 ? ARecord.Str(QStringLiteral("FIELD_VALUE")) : QString(), {}});
        }
        if (field <= 0)
            return;
        // The first row names the columns.
        if (FTableRows.size() == 1 && !FColumns.contains(field)) {
            // FColumns and FColumnTypes grow together and share their positions, while FHeadings
            // is one longer because it starts with the description's heading. Later rows add no
            // columns.
            FColumns << field;
            FColumnTypes << ARecord.Str(QStringLiteral("FIELD_TYPE")).trimmed();
            FHeadings << ARecord.Str(QStringLiteral("FIELD_LABEL")).simplified();
        }
        const int column = int(FColumns.indexOf(field));
        // The column's type decides how the value reads, so ticks and day numbers print in a table
        // as they do in plain fields. A field that is not among the first row's columns is passed
        // over.
        if (column >= 0)
            FTableRows.last().Values.insert(field, PrintedValue(FColumnTypes.at(column),
                                                                ARecord.Str(QStringLiteral("FIELD_VALUE"))));
    }

    void EndLine()
    {
        // Nothing to write for an empty line, which happens before the first field, after a table,
        // or when every field of the line was left out. This makes the call harmless wherever a
        // line might be open.
        if (FLine.isEmpty())
            return;
        // A text alone on its line wraps across the page, else within its column.
        const int width = FLine.size() == 1 ? 700 : 117;
        QStringList declared, captions, values;
        // Stays true only while each cell is a label; one field with a value column is enough to
        // bring the values row.
        bool labelsOnly = true;
        for (const TCell &c : std::as_const(FLine)) {
            labelsOnly = labelsOnly && c.Type == QLatin1String("A");
            // Besides "L" and "RV", these are the codes of "R" and one digit, such as "R0" or
            // "R7", which hold note text. "R" alone fails the length test and "RS" the digit test,
            // so the doctor's company and the referral source stay short text.
            const bool longText = c.Type == QLatin1String("L") || c.Type == QLatin1String("RV")
                                  || (c.Type.size() == 2 && c.Type.startsWith(QLatin1Char('R')) && c.Type.at(1).isDigit());
            // For a line of one note field this gives "T=L,W=700"; for a note beside a date,
            // "T=L,W=117" and "T=S,W=117".
            declared << QStringLiteral("T=%1,W=%2").arg(longText ? QStringLiteral("L") : QStringLiteral("S")).arg(width);
            captions << c.Caption;
            values << c.Value;
        }
        // The widths must come first, since they declare the columns the following rows fill. All
        // rows of the line have one cell per field, so captions and values stay under each other.
        Row("W", declared);
        Row("C", captions);
        // Labels have no values to print under them.
        if (!labelsOnly)
            Row("H", values);
        Row("B", QStringList(FLine.size()));
        FLine.clear();
    }

    void EndTable()
    {
        // With no table open there is nothing to write, so the callers need not check first.
        if (FTable == -1)
            return;
        const bool hideBlank = FHideBlankRows.contains(FTable);
        if (!FCaption.isEmpty())
            Row("C", {FCaption});
        // Table columns are all declared as short text without a width, one for the description
        // and one for each field column.
        Row("W", QStringList(FHeadings.size(), QStringLiteral("T=S")));
        Row("C", FHeadings);
        for (const TTableRow &r : std::as_const(FTableRows)) {
            QStringList cells{r.Description};
            // The description is not counted. A row "Flexion" with no values is blank, and is left
            // out when its table hides blank rows.
            bool blank = true;
            for (const int field : std::as_const(FColumns)) {
                cells << r.Values.value(field);
                blank = blank && cells.last().trimmed().isEmpty();
            }
            // A table without field columns has nothing but its rows to show.
            if (!(blank && hideBlank && !FColumns.isEmpty()))
                Row("D", cells);
        }
        Row("B", QStringList(FHeadings.size()));
        // Reset only now, as the rows above still needed FTable for their ENTITY_ID and the lists
        // for their cells. All of it must go: AddCell starts a new row list and new columns only
        // when it finds these empty.
        FTable = FRowID = -1;
        FCaption.clear();
        FHeadings.clear();
        FColumns.clear();
        FColumnTypes.clear();
        FTableRows.clear();
    }

    // Every printed row is made here, so all carry the same fields whatever their type. The
    // heading is given only for a section's "T" row, and ENTITY_ID is the open table or 0 outside
    // one.
    void Row(const char *AType, const QStringList &ACells, const QString &AHeading = QString())
    {
        QHash<QString, QVariant> row{{QStringLiteral("SECTION_ID"), FSection},
                                     {QStringLiteral("SECTION_LABEL"), AHeading},
                                     {QStringLiteral("LINE_TYPE"), QLatin1String(AType)},
                                     {QStringLiteral("ENTITY_ID"), FTable > 0 ? FTable : 0},
                                     {QStringLiteral("ENTITY_COUNT"), int(ACells.size())},
                                     {QStringLiteral("TOTAL_COLUMNS"), int(ACells.size())}};
        // Column names are padded to two digits: the first cell goes to COL01, the tenth to COL10,
        // the last possible one to COL24. Cells past the 24th get no column.
        for (int n = 0; n < ACells.size() && n < 24; ++n)
            row.insert(QStringLiteral("COL%1").arg(n + 1, 2, 10, QLatin1Char('0')), ACells.at(n));
        FRows << row;
    }

    const QSet<int> FHideBlankFields, FHideBlankRows;
    QList<QHash<QString, QVariant>> FRows;
    // -1 means nothing is open yet. The first record's section then differs from it, which is what
    // brings the first section's heading.
    int FSection = -1, FTable = -1, FRowID = -1;
    QList<TCell> FLine;
    QString FCaption;
    QStringList FHeadings, FColumnTypes;
    QList<int> FColumns;
    QList<TTableRow> FTableRows;
};

// "SERVICE_REPORT" "CustomizedDocument" ("DocumentID", "CountryID",
// "TodayGoalsOnly"): the printed rows of a document, in its detail's order;
// "Y" leaves the goals not worked on today out of its goal tables.
TSOAReply CustomizedDocumentRows(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("DocumentID"), QStringLiteral("CountryID"), QStringLiteral("TodayGoalsOnly")});
    const int document = VarToInt(call.Param(QStringLiteral("DocumentID")));
    const bool todayGoals = ParamYes(call, QStringLiteral("TodayGoalsOnly"));
    // The rows are the same in either country's build; a country neither
    // build knows is the caller's mistake.
    if (const int country = ParamID(call, QStringLiteral("CountryID"), 2); country != 1 && country != 2)
        throw Exception(QStringLiteral("Unknown country <%1>.").arg(country));
    QList<QHash<QString, QVariant>> rows;
    // The sets of hidden fields and tables are read on the same connection just before the detail,
    // and the rows are gathered outside so the reply can be built once the database work is done.
    server.Run([&](QSqlDatabase &db) {
        const auto ids = [&db](const char *ASql) {
            const QList<int> list = KalmoraServerRows::SQLIntColumn(db, QLatin1String(ASql));
            return QSet<int>(list.begin(), list.end());
        };
        // Only an explicit 'Y' hides a blank field and only an explicit 'N' hides blank rows; a
        // NULL in either column leaves everything printed.
        TPrintedDocument printed(ids("SELECT ID FROM FIELDS WHERE DO_NOT_PRINT_IFBLANK = 'Y'"),
                                 ids("SELECT ID FROM TABLES WHERE SHOW_BLANKS = 'N'"));
        QSqlQuery q = SQLExec(db, DetailSql(document, todayGoals));
        // Made once on the query and handed over for each row it steps to, so a record must be
        // read before the next step; TPrintedDocument copies what it keeps.
        const TServerRow record(q);
        while (q.next())
            printed.Add(record);
        rows = printed.Finish();
    });
    return CatalogueRowsReply(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("CustomizedDocument"), rows,
                              call.DefinitionsOnly());
}

// "SetFieldValue" ("DocumentID", "SectionID", "FieldID", "TableID",
// "RowID", "Value"): stores one value of an open document. A value the
// design marks read-only is kept as it is (RESULT 0); a signed document's
// values stay as they were signed.
TSOAReply SetFieldValue(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID"), QStringLiteral("SectionID"), QStringLiteral("FieldID"),
                       QStringLiteral("TableID"), QStringLiteral("RowID"), QStringLiteral("Value")});
    server.CheckWriteRight(call.Session, QStringLiteral("CUSTOM_DOCUMENT_VALUE"), 2);
    const auto id = [&call](const char *AName) { return VarToInt(call.Param(QLatin1String(AName))); };
    const int document = id("DocumentID"), section = id("SectionID"), field = id("FieldID");
    // Brings the client's numbers to the stored key. The detail gives a plain field table 0, while
    // its value is stored under table -1 and row -1. So TableID 0 with RowID 7 becomes -1 and -1,
    // and the field's one row is found instead of a second one being made.
    const int table = id("TableID") > 0 ? id("TableID") : -1;
    const int row = table > 0 ? id("RowID") : -1;
    const QString value = VarToStr(call.Param(QStringLiteral("Value")));
    const TKalmoraServer::TRowGuard guard = server.RowGuard(QStringLiteral("CUSTOM_DOCUMENT_VALUE"), call.Session);
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        // Besides being live, the document must come from a design; one without a design has no
        // such values and is refused with the same message.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DOCUMENT D WHERE D.ID = ? AND COALESCE(D.DOCUMENTNAME_ID, "
                                         "0) > 0 AND %1")
                              .arg(QLatin1String(LiveDocument)),
                      {document})
                .toInt()
            == 0)
            throw Exception(QStringLiteral("The document is not there."));
        // Either the field or its table can be read-only. For a plain field the table is -1, which
        // joins no row, so only the field's own mark counts.
        const bool readOnly =
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM FIELDS F LEFT JOIN TABLES T ON T.ID = ? WHERE F.ID = ? AND "
                                         "(COALESCE(F.READ_ONLY, 'N') = 'Y' OR COALESCE(T.READ_ONLY, 'N') = 'Y')"),
                      {table, field})
                .toInt()
            > 0;
        // Field 0 is the description of a table row, which the detail shows as text but which is
        // not a stored value. Both cases leave the result at 0.
        if (readOnly || field <= 0)
            return;
        const QVariant stored = SQLScalar(db, QStringLiteral("SELECT FIELD_VALUE FROM CUSTOM_DOCUMENT_VALUE WHERE "
                                                             "DOCUMENT_ID = ? AND SECTION_ID = ? AND FIELD_ID = ? AND "
                                                             "TABLE_ID = ? AND ROW_ID = ?"),
                                          {document, section, field, table, row});
        // Set before the comparison, so sending the value already stored also answers 1: to the
        // client it is stored either way, and neither the guard nor the write runs.
        result = 1;
        if (KalmoraServerClinicalIntegrity::SameValue(stored, value))
            return; // nothing to change
        // The guard must see the full key and the new value before the write, so that it can stop
        // it by throwing. A blank cell may have no row yet and is announced as an Update all the
        // same; StoreValue then inserts it.
        if (guard)
            guard(db, {TKalmoraServer::TRowWrite::TKind::Update, QStringLiteral("CUSTOM_DOCUMENT_VALUE"),
                       QStringList{QStringLiteral("DOCUMENT_ID"), QStringLiteral("SECTION_ID"), QStringLiteral("FIELD_ID"),
                                   QStringLiteral("TABLE_ID"), QStringLiteral("ROW_ID")},
                       QVariantList{document, section, field, table, row}, QStringList{QStringLiteral("FIELD_VALUE")},
                       QVariantList{value}});
        StoreValue(db, document, section, field, table, row, value);
    });
    return CatalogueRows(server, call, Documentation, QStringLiteral("SetFieldValue"), QStringLiteral("SELECT ?"),
                         {result});
}

// "DOCUMENT_TRANSCRIPTS" ("DocumentID"): the note assistant's history of the
// document, a zlib stream carried as a memo of one character per byte.
TSOAReply DocumentTranscripts(TKalmoraServer &server, TCall &call)
{
    // Joined to the document so that the history of a deleted document is no longer handed out.
    return CatalogueRowsOfID(
        server, call, Documentation, QStringLiteral("DOCUMENT_TRANSCRIPTS"), QStringLiteral("DocumentID"),
        QStringLiteral("SELECT T.TRANSCRIPTS FROM DOCUMENT_TRANSCRIPT T JOIN DOCUMENT D ON D.ID = T.DOCUMENT_ID WHERE "
                       "T.DOCUMENT_ID = ? AND %1")
            .arg(QLatin1String(LiveDocument)));
}

void CreateSchema(TKalmoraServer &server)
{
    // Each table is made only if it is missing, so running this on an existing database keeps the
    // stored documents.
    server.Run([](QSqlDatabase &db) {
        // StoreValue's INSERT OR REPLACE works through this primary key. Without it, each save
        // would add another row, and the detail's join would show the field several times.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CUSTOM_DOCUMENT_VALUE (DOCUMENT_ID INTEGER NOT NULL, "
                                   "SECTION_ID INTEGER NOT NULL, FIELD_ID INTEGER NOT NULL, TABLE_ID INTEGER NOT NULL, "
                                   "ROW_ID INTEGER NOT NULL, FIELD_VALUE VARCHAR(4000), PRIMARY KEY (DOCUMENT_ID, "
                                   "SECTION_ID, FIELD_ID, TABLE_ID, ROW_ID))"));
        // The section is not in this key: a document keeps one set of rows per table, which is why
        // CopyTableRows stops when it finds some.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CUSTOM_DOCUMENT_ROW (DOCUMENT_ID INTEGER NOT NULL, "
                                   "TABLE_ID INTEGER NOT NULL, ROW_ID INTEGER NOT NULL, ORDINAL INTEGER, DESCRIPTION "
                                   "VARCHAR(2048), PRIMARY KEY (DOCUMENT_ID, TABLE_ID, ROW_ID))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_TRANSCRIPT (ID INTEGER PRIMARY KEY, DOCUMENT_ID "
                                   "INTEGER, TRANSCRIPTS TEXT)"));
    });
}

void Register(TKalmoraServer &server)
{
    // Making a document needs the right to add to DOCUMENT, changing a value the right to edit
    // CUSTOM_DOCUMENT_VALUE. The three readers ask for a view right, and the printed document also
    // accepts the documents report's.
    RegisterHandlers(server, {
                                 {Documentation, "CreateCustomDocument", CreateCustomDocument,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Add)},
                                 {Documentation, "CUSTOM_DOCUMENTDETAIL", CustomDocumentDetail,
                                  ReadRight(KalmoraScreens::ClinicalViews())},
                                 {Documentation, "SetFieldValue", SetFieldValue,
                                  TableWrite(QStringLiteral("CUSTOM_DOCUMENT_VALUE"), KalmoraRightBits::Edit)},
                                 {Documentation, "DOCUMENT_TRANSCRIPTS", DocumentTranscripts,
                                  ReadRight(KalmoraScreens::ClinicalViews())},
                                 {QLatin1String(KalmoraServiceNames::Report), "CustomizedDocument", CustomizedDocumentRows,
                                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::DocumentsReport}))},
                             });
    for (const char *table : {"CUSTOM_DOCUMENT_VALUE", "CUSTOM_DOCUMENT_ROW", "DOCUMENT_TRANSCRIPT"})
        server.SetTableModules(QLatin1String(table), {DocumentModule});
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Documentation, QStringLiteral("CreateCustomDocument"),
                            KalmoraServerArguments::Declared({"Design=id!@DOCUMENT_NAMES", "Incident=id!@INCIDENT",
                                                              "Provider=id", "-"}));
    // The limit of 4000 characters is the declared size of FIELD_VALUE, so the two should change
    // together.
    server.DeclareArguments(Documentation, QStringLiteral("SetFieldValue"),
                            KalmoraServerArguments::Declared({"DocumentID=id!@DOCUMENT", "SectionID=id", "FieldID=id",
                                                              "TableID=id", "RowID=integer", "Value=text:4000"}));
}

// Paul Anderson's knee assessment (document 60400, incident 301, Claire
// Adams), made from the demo design as a new document is, then given a few
// values of its own.
void LoadDemo(TKalmoraServer &server)
{
    // Needs the demo design and the incident, and stops if the document is already there, so
    // loading again does not undo changes made to it since.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_NAMES WHERE ID = 60300")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 301")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID = 60400")).toInt() > 0)
        return;
    server.Run([](QSqlDatabase &db) {
        // Dated two days back, so a document made today for this client sorts after it and can
        // carry values forward from it. The fixed number is what the check above looks for.
        SQLExec(db, QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                                   "DOCTYPE_ID, STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, OLD_STYLE, "
                                   "USER_ID, DELETED) VALUES (60400, 101, 301, 221, 'Knee Assessment', ?, 60399, 'X', 'X', "
                                   "60300, 'N', 'N', 'N', 1, 'N')"),
                {QDate::currentDate().addDays(-2).toString(Qt::ISODate)});
        TDocumentSource source;
        source.Document = 60400;
        source.DocumentName = 60300;
        source.Client = 101;
        source.Incident = 301;
        // There is no session here to take the office from, so it is named outright for the codes
        // that read the office's record.
        source.Location = 1;
        // Must come before the values below: they overwrite rows this call makes, and filling
        // afterwards would replace them again.
        FillDocument(db, source);
        const std::pair<int, const char *> own[] = {{60318, "Twisted the right knee stepping off a ladder."},
                                                    {60320, "Y"}};
        // An UPDATE without a section changes the field wherever the document shows it. It relies
        // on the row FillDocument stored for each plain field, even a blank one.
        for (const auto &[field, value] : own)
            SQLExec(db, QStringLiteral("UPDATE CUSTOM_DOCUMENT_VALUE SET FIELD_VALUE = ? WHERE DOCUMENT_ID = 60400 AND "
                                       "FIELD_ID = ? AND TABLE_ID = -1"),
                    {QString::fromLatin1(value), field});
        const std::tuple<int, int, const char *> cells[] = {
            {60340, 60323, "110"}, {60340, 60324, "Firm"}, {60341, 60323, "-5"}, {60341, 60325, "Y"}};
        // Cells go through StoreValue because a blank cell has no row an UPDATE could change; for
        // that the section must be named.
        for (const auto &[row, field, value] : cells)
            StoreValue(db, 60400, 60303, field, 60330, row, QString::fromLatin1(value));
    });
}

// Constructed while the program starts, before any request, which hands the server this area's
// schema, handlers and demo data without a call from elsewhere.
const TKalmoraServerAreaRegistrar Registrar({"CustomDocuments", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerCustomDocumentsArea
