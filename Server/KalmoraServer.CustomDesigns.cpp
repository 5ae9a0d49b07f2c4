// The designs of customized documents on the development server: document
// names, sections, fields and tables, the links that put sections into a
// document name and fields and tables into a section, and the rows and
// columns of user-defined tables. Link rows are never removed: the designer
// marks them deleted, and every reader leaves marked rows out except the
// designer's own lists of links.
#include "KalmoraServer.h"

#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QSqlQuery>

namespace KalmoraServerCustomDesignsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// The designer screens' module: every design table is written through it.
constexpr int DesignModule = 10032;

using TColumns = QList<std::pair<const char *, const char *>>;

const TColumns ArchiveMarks{{"DELETED", "VARCHAR(1)"}, {"DELETE_STAMP", "DATETIME"}, {"DELETED_BY", "INTEGER"}};

TColumns WithArchiveMarks(TColumns AColumns)
{
    return AColumns << ArchiveMarks;
}

// The catalogue declares the master and link tables; these make them whole
// on any database and add what the designer and the document editor read
// beside the declared fields.
void CreateTables(QSqlDatabase &db)
{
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
    EnsureTable(db, QStringLiteral("TABLES"),
                WithArchiveMarks({{"DESCRIPTION", "VARCHAR(128)"}, {"LABEL_WIDTH", "INTEGER"}, {"TABLE_ROWS", "INTEGER"},
                                  {"TABLE_COLUMNS", "INTEGER"}, {"TABLE_LABEL", "VARCHAR(128)"},
                                  {"TABLE_TYPE", "VARCHAR(1)"}, {"DESCRIPTION_HEADING", "VARCHAR(128)"},
                                  {"SHOW_BLANKS", "VARCHAR(1)"}, {"BOLD", "VARCHAR(1)"}, {"UNDER_LINE", "VARCHAR(1)"},
                                  {"ITALIC", "VARCHAR(1)"}, {"READ_ONLY", "VARCHAR(1)"}}));
    EnsureTable(db, QStringLiteral("DOCUMENT_SECTIONS"),
                WithArchiveMarks({{"DOCUMENTNAME_ID", "INTEGER"}, {"SECTION_ID", "INTEGER"}, {"ORDINAL", "INTEGER"}}));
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
    SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS SECTION_FIELDS_SECTION ON SECTION_FIELDS (SECTION_ID)"));
    SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS DOCUMENT_SECTIONS_NAME ON DOCUMENT_SECTIONS "
                               "(DOCUMENTNAME_ID)"));
    SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS TABLE_ROW_TABLE ON TABLE_ROW (TABLE_ID)"));
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) { CreateTables(db); });
}

void Register(TKalmoraServer &server)
{
    for (const char *table : {"DOCUMENT_NAMES", "SECTIONS", "FIELDS", "TABLES", "DOCUMENT_SECTIONS", "SECTION_FIELDS",
                              "TABLE_ROW", "TABLE_FIELD"})
        server.SetTableModules(QLatin1String(table), {DesignModule});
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

void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_NAMES WHERE ID = 60300")).toInt() > 0)
        return;
    for (const char *sql : DemoDesign)
        server.Exec(QString::fromLatin1(sql));
}

const TKalmoraServerAreaRegistrar Registrar({"CustomDesigns", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerCustomDesignsArea
