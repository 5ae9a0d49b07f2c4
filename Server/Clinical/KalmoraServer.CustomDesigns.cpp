// The designs of customized documents on the development server: document
// names, sections, fields and tables, the links that put sections into a
// document name and fields and tables into a section, and the rows and
// columns of user-defined tables. Link rows are never removed: the designer
// marks them deleted, and every reader leaves marked rows out except the
// designer's own lists of links.
#include "Core/KalmoraServer.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerCustomDesignsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// The designer screens' module: every design table is written through it.
constexpr int DesignModule = KalmoraScreens::DocumentNames;

using TColumns = QList<std::pair<const char *, const char *>>;

// Each design table created through EnsureTable gets these three columns. TABLE_FIELD has none of
// them: a column of a table is hidden through VISIBLE instead of being marked deleted.
const TColumns ArchiveMarks{{"DELETED", "VARCHAR(1)"}, {"DELETE_STAMP", "DATETIME"}, {"DELETED_BY", "INTEGER"}};

// Takes the list by value, so the marks are appended to a copy and come after the table's own
// columns. DOCUMENT_NAMES, for example, passes two columns and gets five back.
TColumns WithArchiveMarks(TColumns AColumns)
{
    return AColumns << ArchiveMarks;
}

// The catalogue declares the master and link tables; these make them whole
// on any database and add what the designer and the document editor read
// beside the declared fields.
void CreateTables(QSqlDatabase &db)
{
    // The column lists leave out ID, yet nearly every query below selects, joins or sorts by it,
    // so it has to come from EnsureTable or from the table already there.
    EnsureTable(db, QStringLiteral("DOCUMENT_NAMES"),
                WithArchiveMarks({{"DESCRIPTION", "VARCHAR(128)"}, {"DOCTYPE_ID", "INTEGER"}}));
    EnsureTable(db, QStringLiteral("SECTIONS"),
                WithArchiveMarks({{"DESCRIPTION", "VARCHAR(128)"}, {"CAPTION", "VARCHAR(128)"}, {"BOLD", "VARCHAR(1)"},
                                  {"UNDER_LINE", "VARCHAR(1)"}, {"ITALIC", "VARCHAR(1)"}}));
    // READ_ONLY: a field whose value a document shows but never takes (the
    // designer lists do not offer it; a design sets it directly).
    EnsureTable(db, QStringLiteral("FIELDS"),
                WithArchiveMarks({{"DESCRIPTION", "VARCHAR(128)"}, {"CAPTION", "VARCHAR(4096)"},
                                  {"FIELD_TYPE", "VARCHAR(2)"}, {"DROPDOWN_TEXT", "VARCHAR(1024)"},
                                  {"DEFAULT_TEXT", "VARCHAR(4096)"}, {"WIDTH", "INTEGER"},
                                  {"MIN_VISIBLE_ROWS", "INTEGER"}, {"BOLD", "VARCHAR(1)"}, {"UNDER_LINE", "VARCHAR(1)"},
                                  {"ITALIC", "VARCHAR(1)"}, {"DO_NOT_PRINT_IFBLANK", "VARCHAR(1)"},
                                  {"CARRY_FORWARD", "VARCHAR(1)"}, {"READ_ONLY", "VARCHAR(1)"}}));
    // TABLE_TYPE decides what may be written later: CheckUserTable lets rows and columns be set
    // only where it is 'X' or Null. LABEL_WIDTH belongs to the table but is sent with each column
    // by TableColumns.
    EnsureTable(db, QStringLiteral("TABLES"),
                WithArchiveMarks({{"DESCRIPTION", "VARCHAR(128)"}, {"LABEL_WIDTH", "INTEGER"}, {"TABLE_ROWS", "INTEGER"},
                                  {"TABLE_COLUMNS", "INTEGER"}, {"TABLE_LABEL", "VARCHAR(128)"},
                                  {"TABLE_TYPE", "VARCHAR(1)"}, {"DESCRIPTION_HEADING", "VARCHAR(128)"},
                                  {"SHOW_BLANKS", "VARCHAR(1)"}, {"BOLD", "VARCHAR(1)"}, {"UNDER_LINE", "VARCHAR(1)"},
                                  {"ITALIC", "VARCHAR(1)"}, {"READ_ONLY", "VARCHAR(1)"}}));
    // A link is a row of its own with its own ID and marks, so taking a section out of one
    // document name touches neither the section nor its links to other names.
    EnsureTable(db, QStringLiteral("DOCUMENT_SECTIONS"),
                WithArchiveMarks({{"DOCUMENTNAME_ID", "INTEGER"}, {"SECTION_ID", "INTEGER"}, {"ORDINAL", "INTEGER"}}));
    // One link table serves both kinds of member: FIELD_ID above 0 makes the link a field,
    // otherwise TABLE_ID names a table (see MemberIsField). The demo leaves the unused one of the
    // two Null.
    EnsureTable(db, QStringLiteral("SECTION_FIELDS"),
                WithArchiveMarks({{"SECTION_ID", "INTEGER"}, {"ORDINAL", "INTEGER"},
                                  {"SAMELINE_AS_PREVIOUS", "VARCHAR(1)"}, {"FIELD_ID", "INTEGER"},
                                  {"TABLE_ID", "INTEGER"}}));
    // The row descriptions of a user-defined table, in ORDINAL order.
    EnsureTable(db, QStringLiteral("TABLE_ROW"),
                WithArchiveMarks({{"TABLE_ID", "INTEGER"}, {"DESCRIPTION", "VARCHAR(128)"}, {"ORDINAL", "INTEGER"}}));
    // The field columns of a user-defined table: position among the
    // columns, shown or hidden, width in pixels at 96 dots per inch.
    SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS TABLE_FIELD (TABLE_ID INTEGER NOT NULL, FIELD_ID INTEGER "
                               "NOT NULL, ORDINAL INTEGER, VISIBLE VARCHAR(1), WIDTH INTEGER, PRIMARY KEY (TABLE_ID, "
                               "FIELD_ID))"));
    // The indexes follow the columns the link and row queries filter by, the owner's ID. They have
    // to come after the tables they are built on, and IF NOT EXISTS lets the schema step run again
    // on a database that already has them.
    SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS SECTION_FIELDS_SECTION ON SECTION_FIELDS (SECTION_ID)"));
    SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS DOCUMENT_SECTIONS_NAME ON DOCUMENT_SECTIONS "
                               "(DOCUMENTNAME_ID)"));
    SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS TABLE_ROW_TABLE ON TABLE_ROW (TABLE_ID)"));
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) { CreateTables(db); });
}

// ---------------------------------------------------------------- lists

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
// %1 takes an alias with its dot, or nothing. COALESCE makes a Null mark count as live; a plain
// DELETED <> 'Y' would be Null for such rows and drop them, among them the demo's fields and
// sections, which are inserted without a mark.
const QString Live = QStringLiteral("COALESCE(%1DELETED, 'N') <> 'Y'");

// LiveIn() gives COALESCE(DELETED, 'N') <> 'Y' and LiveIn("L") gives COALESCE(L.DELETED, 'N') <>
// 'Y'. Queries that join several design tables need the alias, because each of those tables has a
// DELETED column and the bare name would be ambiguous.
QString LiveIn(const QString &AAlias = QString())
{
    return Live.arg(AAlias.isEmpty() ? QString() : AAlias + QLatin1Char('.'));
}

// Runs a query for the list functions of the documentation service. The function name of the
// request goes along with the SQL, so one helper serves them all; ABinds fills the question marks
// in their order.
TSOAReply Rows(TKalmoraServer &server, const TCall &call, const QString &ASql, const QVariantList &ABinds = {})
{
    return CatalogueRows(server, call, Documentation, call.Request.Func, ASql, ABinds);
}

// A master list (document names, sections, tables: each function is named
// after its table): its live rows under the catalogue's fields, by ID.
TSOAReply MasterRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    QStringList columns;
    // The column list is built from the catalogue's fields, so a field declared there must also
    // exist as a column in the table, or the SELECT fails.
    for (const TSOAFieldInfo &f : CatalogueFunctionFields(Documentation, call.Request.Func))
        columns << Quoted(f.Name);
    // The table name is the function name in upper case, which works only because the three
    // functions registered for this handler are named after their tables. A function under another
    // name needs a handler of its own, as the field list has.
    return Rows(server, call,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY ID")
                    .arg(columns.join(QStringLiteral(", ")), Quoted(call.Request.Func.toUpper()), LiveIn()));
}

// The field list's sort orders: 0 description, 1 ID, 2 caption.
QString FieldOrder(const QVariant &AOrder)
{
    // The caller's value only picks one of three fixed texts and never enters the SQL itself.
    // Values outside the three, 7 or -1 for instance, sort by description. ID as the last key
    // keeps rows with equal descriptions or captions in a steady order.
    switch (VarToInt(AOrder)) {
    case 1:
        return QStringLiteral("ID");
    case 2:
        return QStringLiteral("UPPER(CAPTION), ID");
    default:
        return QStringLiteral("UPPER(DESCRIPTION), ID");
    }
}

// The field list's order: named, a value without a name, or the first argument.
QVariant OrderValue(const TCall &call)
{
    // The named parameter wins over the nameless one, and that over the first argument, so a
    // request carrying several of them is sorted by the first in this sequence.
    if (call.HasParam(QStringLiteral("OrderBy")))
        return call.Param(QStringLiteral("OrderBy"));
    return call.HasParam(QString()) ? call.Param(QString()) : call.Arg(0);
}

// Differs from MasterRows only in the order the caller may choose; the columns again come from the
// catalogue and marked fields are left out.
TSOAReply Fields(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("OrderBy"), QString()}); // the order comes as a value without a name
    QStringList columns;
    for (const TSOAFieldInfo &f : CatalogueFunctionFields(Documentation, call.Request.Func))
        columns << Quoted(f.Name);
    return Rows(server, call,
                QStringLiteral("SELECT %1 FROM FIELDS WHERE %2 ORDER BY %3")
                    .arg(columns.join(QStringLiteral(", ")), LiveIn(), FieldOrder(OrderValue(call))));
}

// The links of a document name, marked ones included: the designer shows
// them struck out and may take the mark back.
TSOAReply DocumentSections(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentNameID")});
    // The LEFT JOIN keeps a link whose section row does not exist, with a Null description; an
    // inner join would hide it from the designer. The section's own deleted mark is not looked at
    // either. L.ID settles the order of links with the same ORDINAL.
    return Rows(server, call,
                QStringLiteral("SELECT L.ID, L.DOCUMENTNAME_ID, L.SECTION_ID, L.ORDINAL, L.DELETED, L.DELETE_STAMP, "
                               "L.DELETED_BY, S.DESCRIPTION FROM DOCUMENT_SECTIONS L LEFT JOIN SECTIONS S ON S.ID = "
                               "L.SECTION_ID WHERE L.DOCUMENTNAME_ID = ? ORDER BY L.ORDINAL, L.ID"),
                {VarToInt(ParamOrArg(call, QStringLiteral("DocumentNameID"), 0))});
}

// A member's name and number: its field's, or its table's with " (Table)".
const QString MemberIsField = QStringLiteral("COALESCE(L.FIELD_ID, 0) > 0");

// Lists the members of a section, marked links included, with a name and number worked out per
// link. In the demo, link 60365 has FIELD_ID 60317 and gives "Knee: chief complaint" and 60317;
// link 60372 has no field but TABLE_ID 60330 and gives "Knee ROM (Table)" and 60330.
TSOAReply SectionFields(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("SectionID")});
    // A link fills only one of the two joins, so both must be LEFT JOINs or every member would
    // drop out. The single arg call replaces both %1, which keeps the name and the number deciding
    // by the same test.
    return Rows(server, call,
                QStringLiteral("SELECT L.ID, L.SECTION_ID, L.ORDINAL, L.SAMELINE_AS_PREVIOUS, L.FIELD_ID, L.TABLE_ID, "
                               "L.DELETED, L.DELETE_STAMP, L.DELETED_BY, CASE WHEN %1 THEN F.DESCRIPTION ELSE "
                               "T.DESCRIPTION || ' (Table)' END, CASE WHEN %1 THEN L.FIELD_ID ELSE L.TABLE_ID END FROM "
                               "SECTION_FIELDS L LEFT JOIN FIELDS F ON F.ID = L.FIELD_ID LEFT JOIN TABLES T ON T.ID = "
                               "L.TABLE_ID WHERE L.SECTION_ID = ? ORDER BY L.ORDINAL, L.ID")
                    .arg(MemberIsField),
                {VarToInt(ParamOrArg(call, QStringLiteral("SectionID"), 0))});
}

// ---------------------------------------------------------------- tables

int TableArg(const TCall &call)
{
    // Reads the table's ID for both TableColumns and TableRows, by name or as the first argument.
    return VarToInt(ParamOrArg(call, QStringLiteral("TableID"), 0));
}

// The shown columns of a user-defined table in their order, each with the
// table's label width.
TSOAReply TableColumns(TKalmoraServer &server, TCall &call)
{
    // For the demo table 60330 this gives three rows, each with label width 120: field 60323 at
    // 70, 60324 at 90 and 60325 at 60. A table with no shown column gives no row, and so no label
    // width.
    CheckParams(call, {QStringLiteral("TableID")});
    // Null in VISIBLE counts as shown. The inner joins drop a column whose field or table row does
    // not exist, and the live test on F drops one whose field is marked deleted, although its
    // TABLE_FIELD row stays stored.
    return Rows(server, call,
                QStringLiteral("SELECT T.LABEL_WIDTH, C.FIELD_ID, C.WIDTH, F.FIELD_TYPE, F.DROPDOWN_TEXT, F.CAPTION FROM "
                               "TABLE_FIELD C JOIN TABLES T ON T.ID = C.TABLE_ID JOIN FIELDS F ON F.ID = C.FIELD_ID WHERE "
                               "C.TABLE_ID = ? AND COALESCE(C.VISIBLE, 'Y') = 'Y' AND %1 ORDER BY C.ORDINAL, C.FIELD_ID")
                    .arg(LiveIn(QStringLiteral("F"))),
                {TableArg(call)});
}

// Has no live test, so a field marked deleted still answers with its type, choices and caption; an
// ID that is not there gives no row.
TSOAReply FieldDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("FieldID")});
    return Rows(server, call, QStringLiteral("SELECT FIELD_TYPE, DROPDOWN_TEXT, CAPTION FROM FIELDS WHERE ID = ?"),
                {VarToInt(ParamOrArg(call, QStringLiteral("FieldID"), 0))});
}

// "description=row ID" per live row; a "=" of a description travels as "~~".
TSOAReply TableRows(TKalmoraServer &server, TCall &call)
{
    // Filled by the lambda through a reference and read after the database run, which therefore
    // has to be finished when Run returns.
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT DESCRIPTION, ID FROM TABLE_ROW WHERE TABLE_ID = ? AND %1 ORDER "
                                                 "BY ORDINAL, ID")
                                      .arg(LiveIn()),
                              {TableArg(call)});
        // The description is rewritten before the separator is added, so each line holds exactly
        // one "=". Row 60340 becomes "Flexion=60340"; a description "A=B" with ID 7 becomes
        // "A~~B=7".
        while (q.next())
            lines << q.value(0).toString().replace(QLatin1Char('='), QStringLiteral("~~")) + QLatin1Char('=')
                         + q.value(1).toString();
    });
    // The line break stands between lines, not after the last; a table without live rows gives an
    // empty text.
    return Value(lines.join(QStringLiteral("\r\n")));
}

// Raises for a table that is not there as well as for one of another type, since the count is 0 in
// both cases. Demo table 60330 has type 'X' and passes, 60331 has type 'G' and is refused. Callers
// ask it inside their database run, ahead of any write.
void CheckUserTable(QSqlDatabase &db, int ATable)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM TABLES WHERE ID = ? AND COALESCE(TABLE_TYPE, 'X') = 'X'"),
                  {ATable})
            .toInt()
        == 0)
        throw Exception(QStringLiteral("Table %1 is not a user-defined table.").arg(ATable));
}

// The width of TABLE_ROW.DESCRIPTION as CreateTables declares it; the two have to change together.
constexpr int TableRowDescriptionWidth = 128;

// Stores one row description: a new row goes after the table's others.
TSOAReply SetTableRow(TKalmoraServer &server, TCall &call)
{
    // Asked before the database run and not inside it, because reading a right needs the database
    // thread itself.
    server.CheckAnyWriteRight(call.Session, QStringLiteral("TABLE_ROW"));
    // The caller supplies the row's ID for new rows too; nothing here makes one up. That is why 0
    // and below are refused further down, and why an ID not yet stored means "insert" rather than
    // an error.
    const int table = VarToInt(call.Arg(0)), row = VarToInt(call.Arg(1));
    const QString text = VarToStr(call.Arg(2));
    // A description the designer typed is refused whole, never stored cut.
    if (text.size() > TableRowDescriptionWidth)
        throw Exception(QStringLiteral("Cannot apply changes: <DESCRIPTION> of <TABLE_ROW> takes at most %1 characters (%2 given).")
                            .arg(TableRowDescriptionWidth)
                            .arg(text.size()));
    if (row <= 0)
        throw Exception(QStringLiteral("Invalid table row <%1>.").arg(VarToStr(call.Arg(1))));
    server.Run([&](QSqlDatabase &db) {
        CheckUserTable(db, table);
        // The stored owner decides between the two writes: no owner found means a new row, the
        // same table means an update. Reading it in the same run as the write keeps the decision
        // and the statement together.
        const QVariant owner = SQLScalar(db, QStringLiteral("SELECT TABLE_ID FROM TABLE_ROW WHERE ID = ?"), {row});
        // The UPDATE below finds its row by ID alone, so without this test a call for one table
        // could rename a row of another.
        if (owner.isValid() && !owner.isNull() && VarToInt(owner) != table)
            throw Exception(QStringLiteral("Row %1 belongs to another table.").arg(row));
        // An update changes the description only; position and deleted mark stay. For an insert,
        // MAX without GROUP BY yields one row even when the table has none, so the first row gets
        // ORDINAL 1, and the demo's three rows are followed by 4. Marked rows count in the
        // maximum, so their positions are not given out again.
        if (owner.isValid() && !owner.isNull())
            SQLExec(db, QStringLiteral("UPDATE TABLE_ROW SET DESCRIPTION = ? WHERE ID = ?"), {text, row});
        else
            SQLExec(db, QStringLiteral("INSERT INTO TABLE_ROW (ID, TABLE_ID, DESCRIPTION, ORDINAL, DELETED) SELECT ?, ?, "
                                       "?, COALESCE(MAX(ORDINAL), 0) + 1, 'N' FROM TABLE_ROW WHERE TABLE_ID = ?"),
                    {row, table, text, table});
    });
    return Value(1);
}

// Stores one column: its position, whether it shows and its width.
TSOAReply SetupTableField(TKalmoraServer &server, TCall &call)
{
    server.CheckAnyWriteRight(call.Session, QStringLiteral("TABLE_FIELD"));
    const int table = VarToInt(call.Arg(0)), field = VarToInt(call.Arg(1));
    // Reads the flag by its first letter: "Y", " yes" and "y" show the column, while "N" or an
    // empty text hides it. An explicit value is always stored here, so the Null that TableColumns
    // takes as shown does not come from this call.
    const QString visible = BoolToYN(VarToStr(call.Arg(3)).trimmed().toUpper().startsWith(QLatin1Char('Y')));
    server.Run([&](QSqlDatabase &db) {
        CheckUserTable(db, table);
        // Counts the field whether it is marked deleted or not; a marked one can be stored as a
        // column but TableColumns leaves it out.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM FIELDS WHERE ID = ?"), {field}).toInt() == 0)
            throw Exception(QStringLiteral("Field %1 does not exist.").arg(field));
        // The key is the table and field together, so a second call for the same pair replaces the
        // whole row. The caller must therefore send position, flag and width each time, even to
        // change one of them. Other columns are not moved; two with the same position are shown by
        // field ID.
        SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO TABLE_FIELD (TABLE_ID, FIELD_ID, ORDINAL, VISIBLE, WIDTH) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                {table, field, VarToInt(call.Arg(2)), visible, VarToInt(call.Arg(4))});
    });
    return Value(1);
}

// ---------------------------------------------------------------- lookups

// "description=ID" lines of live rows of ATable not linked live to the owner.
TSOAReply Available(TKalmoraServer &server, const QString &ATable, const QString &ALinks, const QString &AOwner,
                    const QString &AMember, int AOwnerID)
{
    // The live test applies to the link as well as to the member: once a link is marked deleted,
    // its member is offered again. The six names go in with one arg call, and all come from
    // literals in this file; only the owner's ID comes from the caller, as a bound value.
    return Value(NameValueLines(server,
                                QStringLiteral("SELECT M.DESCRIPTION, M.ID FROM %1 M WHERE %2 AND NOT EXISTS (SELECT 1 "
                                               "FROM %3 L WHERE L.%4 = ? AND L.%5 = M.ID AND %6) ORDER BY "
                                               "UPPER(M.DESCRIPTION), M.ID")
                                    .arg(ATable, LiveIn(QStringLiteral("M")), ALinks, AOwner, AMember,
                                         LiveIn(QStringLiteral("L"))),
                                {AOwnerID}));
}

// For the demo's document name 60300 this leaves out sections 60301 to 60304 as long as their
// links are live. An owner ID without links gets every live section.
TSOAReply AvailableSections(TKalmoraServer &s, TCall &c)
{
    return Available(s, QStringLiteral("SECTIONS"), QStringLiteral("DOCUMENT_SECTIONS"), QStringLiteral("DOCUMENTNAME_ID"),
                     QStringLiteral("SECTION_ID"), VarToInt(c.Arg(0)));
}

// For section 60303 the fields 60316, 60319 and 60320 are left out. Its fourth link is a table
// with a Null FIELD_ID, which equals no field's ID and so hides none.
TSOAReply AvailableFields(TKalmoraServer &s, TCall &c)
{
    return Available(s, QStringLiteral("FIELDS"), QStringLiteral("SECTION_FIELDS"), QStringLiteral("SECTION_ID"),
                     QStringLiteral("FIELD_ID"), VarToInt(c.Arg(0)));
}

// Reads the same links as AvailableFields but compares TABLE_ID, so for section 60303 it leaves
// out table 60330.
TSOAReply AvailableTables(TKalmoraServer &s, TCall &c)
{
    return Available(s, QStringLiteral("TABLES"), QStringLiteral("SECTION_FIELDS"), QStringLiteral("SECTION_ID"),
                     QStringLiteral("TABLE_ID"), VarToInt(c.Arg(0)));
}

// Fields a table column can show: every live field but the label-only kind.
TSOAReply ColumnFields(TKalmoraServer &s, TCall &)
{
    // A Null type counts as 'S' and is offered. Type 'A' is left out, in the demo "Knee:
    // instructions". Fields already used as columns stay in the list, since no table is asked for.
    return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM FIELDS WHERE %1 AND COALESCE(FIELD_TYPE, "
                                                  "'S') <> 'A' ORDER BY UPPER(DESCRIPTION), ID")
                                       .arg(LiveIn())));
}

TSOAReply NamesOfDocuments(TKalmoraServer &s, TCall &)
{
    return Value(NameValueLines(
        s, QStringLiteral("SELECT DESCRIPTION, ID FROM DOCUMENT_NAMES WHERE %1 ORDER BY UPPER(DESCRIPTION), ID").arg(LiveIn())));
}

// The IDs of the matching fields, one per line, in the list's order.
TSOAReply SearchFields(TKalmoraServer &server, const TCall &call, const QString &ACondition, const QString &APattern)
{
    // The sort order is the second argument here, the first being the search text. ESCAPE comes
    // right after the condition, so ACondition has to end with its LIKE operand. The doubled
    // backslash is a single one in the SQL and has to be the character LikeLiteral escapes with.
    return Value(IDLines(server,
                         QStringLiteral("SELECT ID FROM FIELDS WHERE %1 AND %2 ESCAPE '\\' ORDER BY %3")
                             .arg(LiveIn(), ACondition, FieldOrder(call.Arg(1))),
                         {APattern}));
}

// Finds IDs by their leading digits: "6031" becomes the pattern "6031%" and matches 60310 to 60319
// of the demo. The ID is cast to text because the match is on digits, not on the number's value.
TSOAReply SearchFieldsByID(TKalmoraServer &s, TCall &c)
{
    const QString text = VarToStr(c.Arg(0)).trimmed();
    // An empty text would turn into the pattern "%" and match every field, so it answers with an
    // empty list instead.
    if (text.isEmpty())
        return Value(QString());
    return SearchFields(s, c, QStringLiteral("CAST(ID AS TEXT) LIKE ?"), LikeLiteral(text) + QLatin1Char('%'));
}

// Finds the text anywhere in the description, with both sides in upper case: "side" becomes
// "%SIDE%" and matches "Knee: side".
TSOAReply SearchFieldsByDescription(TKalmoraServer &s, TCall &c)
{
    const QString text = VarToStr(c.Arg(0)).trimmed().toUpper();
    if (text.isEmpty())
        return Value(QString());
    return SearchFields(s, c, QStringLiteral("UPPER(DESCRIPTION) LIKE ?"),
                        QLatin1Char('%') + LikeLiteral(text) + QLatin1Char('%'));
}

void Register(TKalmoraServer &server)
{
    // Names that look alike do different work by service: DOCUMENT_SECTIONS of the documentation
    // service lists the links a document name has, DocumentSections of the lookup service the
    // sections it could still take. The document names lookup is open to the clinical views
    // besides the designer, so narrowing its right would take the list from them.
    RegisterHandlers(server, {
                                 {Documentation, "DOCUMENT_NAMES", MasterRows, ReadRight({DesignModule})},
                                 {Documentation, "SECTIONS", MasterRows, ReadRight({DesignModule})},
                                 {Documentation, "TABLES", MasterRows, ReadRight({DesignModule})},
                                 {Documentation, "FIELDS", Fields, ReadRight({DesignModule})},
                                 {Documentation, "DOCUMENT_SECTIONS", DocumentSections, ReadRight({DesignModule})},
                                 {Documentation, "SECTION_FIELDS", SectionFields, ReadRight({DesignModule})},
                                 {Documentation, "TALBE_FIELDS", TableColumns, ReadRight({DesignModule})},
                                 {Documentation, "TableRows", TableRows, ReadRight({DesignModule})},
                                 {Documentation, "FIELD_DETAIL", FieldDetail, ReadRight({DesignModule})},
                                 {Documentation, "SetTableRow", SetTableRow,
                                  TableWrite(QStringLiteral("TABLE_ROW"), KalmoraRightBits::AnyChange)},
                                 {Documentation, "SetupTableField", SetupTableField,
                                  TableWrite(QStringLiteral("TABLE_FIELD"), KalmoraRightBits::AnyChange)},
                                 {Lookup, "DocumentSections", AvailableSections, ReadRight({DesignModule})},
                                 {Lookup, "SectionFields", AvailableFields, ReadRight({DesignModule})},
                                 {Lookup, "SectionTables", AvailableTables, ReadRight({DesignModule})},
                                 {Lookup, "TableFields", ColumnFields, ReadRight({DesignModule})},
                                 {Lookup, "DocumentNames", NamesOfDocuments,
                                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {DesignModule}))},
                                 {Housekeeping, "SearchFieldsByID", SearchFieldsByID, ReadRight({DesignModule})},
                                 {Housekeeping, "SearchFieldsByDescription", SearchFieldsByDescription,
                                  ReadRight({DesignModule})},
                             });
    // Covers all eight design tables, also those no handler in this area writes, so each stands
    // under the designer's module. A new design table has to be added here as well as in
    // CreateTables.
    for (const char *table : {"DOCUMENT_NAMES", "SECTIONS", "FIELDS", "TABLES", "DOCUMENT_SECTIONS", "SECTION_FIELDS",
                              "TABLE_ROW", "TABLE_FIELD"})
        server.SetTableModules(QLatin1String(table), {DesignModule});
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Documentation, QStringLiteral("SetTableRow"),
                            KalmoraServerArguments::Declared({"Table=id!@TABLES", "Row=integer", "-"}));
    // The entries follow the argument positions the handler reads, 0 to 4; the "-" holds the place
    // of the visible flag, which the handler reads by its first letter. Adding or moving an
    // argument means changing both places.
    server.DeclareArguments(Documentation, QStringLiteral("SetupTableField"),
                            KalmoraServerArguments::Declared({"Table=id!@TABLES", "Field=id!@FIELDS",
                                                              "Position=integer", "-", "Width=integer"}));
}

// ------------------------------------------------------------------ demo

// The design "Knee Assessment" (IDs 60300..60399): every input kind, fields
// the server fills from the client's record, a user-defined range-of-motion
// table and the incident's goals.
const char *const DemoDesign[] = {
    "INSERT OR IGNORE INTO STORAGE_TYPE (ID, DESCRIPTION) VALUES (60399, 'Assessment')",
    "INSERT OR IGNORE INTO DOCUMENT_NAMES (ID, DESCRIPTION, DOCTYPE_ID) VALUES (60300, 'Knee Assessment', 60399)",
    "INSERT OR IGNORE INTO SECTIONS (ID, DESCRIPTION, CAPTION, BOLD, UNDER_LINE, ITALIC) VALUES "
    "(60301, 'Knee: client', 'Client', 'Y', 'N', 'N'), "
    "(60302, 'Knee: history', 'History', 'Y', 'N', 'N'), "
    "(60303, 'Knee: examination', 'Examination', 'Y', 'Y', 'N'), "
    "(60304, 'Knee: plan and sign-off', '', 'N', 'N', 'N')",
    "INSERT OR IGNORE INTO FIELDS (ID, DESCRIPTION, CAPTION, FIELD_TYPE, DROPDOWN_TEXT, DEFAULT_TEXT, WIDTH, "
    "MIN_VISIBLE_ROWS, BOLD, UNDER_LINE, ITALIC, DO_NOT_PRINT_IFBLANK, CARRY_FORWARD, READ_ONLY) VALUES "
    "(60310, 'Knee: first name', 'First name', 'CF', '', '', 160, 0, 'N', 'N', 'N', 'N', 'N', 'Y'), "
    "(60311, 'Knee: last name', 'Last name', 'CL', '', '', 160, 0, 'N', 'N', 'N', 'N', 'N', 'Y'), "
    "(60312, 'Knee: birth date', 'Birth date', 'B', '', '', 100, 0, 'N', 'N', 'N', 'N', 'N', 'Y'), "
    "(60313, 'Knee: assessed on', 'Date of assessment', 'J', '', '', 100, 0, 'N', 'N', 'N', 'N', 'N', 'N'), "
    "(60314, 'Knee: payor', 'Insurer', 'P1', '', '', 240, 0, 'N', 'N', 'N', 'Y', 'N', 'Y'), "
    "(60315, 'Knee: last subjective', 'Most recent subjective', 'R4', '', '', 500, 4, 'N', 'N', 'N', 'Y', 'N', 'N'), "
    "(60316, 'Knee: instructions', 'Record both knees.' || char(13) || char(10) || 'Compare with the other side.', "
    "'A', '', '', 0, 0, 'N', 'N', 'Y', 'N', 'N', 'N'), "
    "(60317, 'Knee: chief complaint', 'Chief complaint', 'S', '', 'Knee pain', 300, 0, 'Y', 'N', 'N', 'N', 'N', "
    "'N'), "
    "(60318, 'Knee: history', 'History of the present condition', 'L', '', '', 500, 5, 'N', 'N', 'N', 'N', 'A', "
    "'N'), "
    "(60319, 'Knee: side', 'Affected side', 'D', 'Left, Right, Both', 'Right', 100, 0, 'N', 'N', 'N', 'N', 'D', "
    "'N'), "
    "(60320, 'Knee: swelling', 'Swelling present', 'X', '', 'N', 0, 0, 'N', 'N', 'N', 'N', 'N', 'N'), "
    "(60321, 'Knee: onset', 'Date of onset', 'M', '', '', 110, 0, 'N', 'N', 'N', 'N', 'A', 'N'), "
    "(60322, 'Knee: signature', 'Therapist signature', 'T', '', '', 300, 0, 'N', 'N', 'N', 'N', 'N', 'N'), "
    "(60323, 'Knee: degrees', 'Degrees', 'S', '', '', 70, 0, 'N', 'N', 'N', 'N', 'N', 'N'), "
    "(60324, 'Knee: end feel', 'End feel', 'D', 'Firm, Soft, Empty, Hard', '', 90, 0, 'N', 'N', 'N', 'N', 'N', 'N'), "
    "(60325, 'Knee: painful', 'Painful', 'X', '', '', 60, 0, 'N', 'N', 'N', 'N', 'N', 'N'), "
    "(60326, 'Knee: plan', 'Plan', 'L', '', '', 500, 3, 'N', 'N', 'N', 'N', 'N', 'N')",
    "INSERT OR IGNORE INTO TABLES (ID, DESCRIPTION, LABEL_WIDTH, TABLE_ROWS, TABLE_COLUMNS, TABLE_LABEL, TABLE_TYPE, "
    "DESCRIPTION_HEADING, SHOW_BLANKS, BOLD, UNDER_LINE, ITALIC, READ_ONLY) VALUES "
    "(60330, 'Knee ROM', 120, 3, 3, 'Range of motion', 'X', 'Movement', 'Y', 'Y', 'N', 'N', 'N'), "
    "(60331, 'Knee goals', NULL, 0, 0, 'Goals', 'G', 'Goal', 'N', 'Y', 'N', 'N', 'Y')",
    "INSERT OR IGNORE INTO TABLE_ROW (ID, TABLE_ID, DESCRIPTION, ORDINAL) VALUES "
    "(60340, 60330, 'Flexion', 1), (60341, 60330, 'Extension', 2), (60342, 60330, 'Hyperextension', 3)",
    "INSERT OR IGNORE INTO TABLE_FIELD (TABLE_ID, FIELD_ID, ORDINAL, VISIBLE, WIDTH) VALUES "
    "(60330, 60323, 1, 'Y', 70), (60330, 60324, 2, 'Y', 90), (60330, 60325, 3, 'Y', 60)",
    "INSERT OR IGNORE INTO DOCUMENT_SECTIONS (ID, DOCUMENTNAME_ID, SECTION_ID, ORDINAL, DELETED) VALUES "
    "(60350, 60300, 60301, 1, 'N'), (60351, 60300, 60302, 2, 'N'), (60352, 60300, 60303, 3, 'N'), "
    "(60353, 60300, 60304, 4, 'N')",
    "INSERT OR IGNORE INTO SECTION_FIELDS (ID, SECTION_ID, ORDINAL, SAMELINE_AS_PREVIOUS, FIELD_ID, TABLE_ID, "
    "DELETED) VALUES "
    "(60360, 60301, 1, 'N', 60310, NULL, 'N'), (60361, 60301, 2, 'Y', 60311, NULL, 'N'), "
    "(60362, 60301, 3, 'N', 60312, NULL, 'N'), (60363, 60301, 4, 'Y', 60313, NULL, 'N'), "
    "(60364, 60301, 5, 'N', 60314, NULL, 'N'), "
    "(60365, 60302, 1, 'N', 60317, NULL, 'N'), (60366, 60302, 2, 'N', 60318, NULL, 'N'), "
    "(60367, 60302, 3, 'N', 60315, NULL, 'N'), (60368, 60302, 4, 'N', 60321, NULL, 'N'), "
    "(60369, 60303, 1, 'N', 60316, NULL, 'N'), (60370, 60303, 2, 'N', 60319, NULL, 'N'), "
    "(60371, 60303, 3, 'Y', 60320, NULL, 'N'), (60372, 60303, 4, 'N', NULL, 60330, 'N'), "
    "(60373, 60304, 1, 'N', NULL, 60331, 'N'), (60374, 60304, 2, 'N', 60326, NULL, 'N'), "
    "(60375, 60304, 3, 'N', 60322, NULL, 'N')",
};

// The document name's row stands for the whole design. It is looked up by ID without regard to its
// deleted mark, so a demo design the user marked deleted is not loaded again.
void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_NAMES WHERE ID = 60300")).toInt() > 0)
        return;
    // Runs the statements in the order of the array, masters before the rows and links that refer
    // to them. INSERT OR IGNORE leaves a row whose ID is already taken as it is. The texts are
    // read as Latin-1, so other characters need another conversion.
    for (const char *sql : DemoDesign)
        server.Exec(QString::fromLatin1(sql));
}

// Built during static initialisation, handing over the functions that create the schema, register
// the handlers and load the demo. Within one source file such objects are built from top to
// bottom, so the constants above exist by then; it should stay last.
const TKalmoraServerAreaRegistrar Registrar({"CustomDesigns", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerCustomDesignsArea
