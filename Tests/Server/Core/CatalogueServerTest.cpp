// The development server built from the service catalogue: its tables, the
// generic queries and changes of the declared functions, and the record
// operations of the housekeeping service, driven through the real transport.
#include "../ServerFixture.h"

#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraServices.h"
#include "Catalogue/KalmoraTableRights.h"

#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Requests go out through a signed-in client, and the outcome is then read back with
// Server.Scalar, TableInfo or a freshly opened query, so a test sees what was stored as well as
// what was answered. SetUp gives each test the same three BODYPART rows, IDs 1 to 3, and later row
// counts and code lists rest on them. Refusals are checked in pairs: the call must report an
// error, and the rows it named must be as they were.
const QString Housekeeping = QStringLiteral("SERVICE_HOUSEKEEPING");

// Column name -> (declared type, primary key position).
QHash<QString, QPair<QString, int>> TableInfo(TKalmoraServer &server, const QString &table)
{
    // Keys are upper-cased, so look columns up in capitals. A table that does not exist yields no
    // rows and so an empty hash, which callers use as the test for existence.
    QHash<QString, QPair<QString, int>> out;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        // In a table_info row, column 1 is the name, 2 the declared type and 5 the position in the
        // primary key. That position counts from 1, and 0 means the column is not part of the key.
        while (q.next())
            out.insert(q.value(1).toString().toUpper(), {q.value(2).toString().toUpper(), q.value(5).toInt()});
    });
    return out;
}

class CatalogueServerTest : public ServerTest
{
protected:
    // Keep the order: the registry is installed before the base set-up runs, and the grants and
    // rows come after it because they act on the fixture's server.
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        // The administrator may write every table a screen owns.
        for (int module : KalmoraTableOwnerModules())
            Server.SetPrivilege(Admin, Office, module, 0x8000 | 1 | 2 | 4);
        // The IDs are fixed because tests address these rows by number; a test that adds a row
        // here needs another ID, such as the 4 used further down.
        Server.Exec(QStringLiteral("INSERT INTO BODYPART (ID, CODE, DESCRIPTION) VALUES (1, 'KN', 'Knee'), "
                                   "(2, 'SH', 'Shoulder'), (3, 'HP', 'Hip')"));
    }

    // Opens a new query on each call, so the list shows the server's rows at that moment and not a
    // client's earlier copy. Codes come in the order answered, and callers compare that order too.
    QStringList Codes(TKalmoraAppTransportClient &c, const QString &func = QStringLiteral("BODYPART"))
    {
        std::unique_ptr<TSOAClientQuery> q(c.OpenQuery(Housekeeping, func, {}, {}));
        QStringList codes;
        for (q->First(); !q->Eof(); q->Next())
            codes << q->FieldByName(QStringLiteral("CODE"))->AsString();
        return codes;
    }

    // Turns a refusal into a value: the exception's text, or an empty string when the call went
    // through. Loops over bad inputs can then go on to the next case and name the one that failed.
    // A refusal without any text counts as success here, so it fails those tests too.
    QString Call(TKalmoraAppTransportClient &c, const QString &func, const QVariantList &args)
    {
        try {
            c.CallFunc(Housekeeping, func, args);
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(CatalogueServerTest, TablesFollowTheDeclaredOriginsAndKeys)
{
    // Nine code lists share one set, each over its own table, archived by tag.
    auto bodypart = TableInfo(Server, QStringLiteral("BODYPART"));
    // The pair is the declared type and the key position: 1 means first column of the primary key.
    EXPECT_EQ(bodypart.value(QStringLiteral("ID")), qMakePair(QStringLiteral("INTEGER"), 1));
    EXPECT_EQ(bodypart.value(QStringLiteral("CODE")).first, QStringLiteral("VARCHAR(16)"));
    for (const char *c : {"DESCRIPTION", "DELETED", "DELETE_STAMP", "DELETED_BY"})
        EXPECT_TRUE(bodypart.contains(QLatin1String(c))) << c;
    EXPECT_FALSE(TableInfo(Server, QStringLiteral("INVENTORY_ADJUSTMENTTYPE")).isEmpty());

    auto schedule = TableInfo(Server, QStringLiteral("RESOURCE_SCHEDULE"));
    // A key of several columns must keep its declared order, so the positions are compared one by
    // one and not just for being non-zero.
    EXPECT_EQ(schedule.value(QStringLiteral("LOCATION_ID")).second, 1);
    EXPECT_EQ(schedule.value(QStringLiteral("RESOURCE_ID")).second, 2);
    EXPECT_EQ(schedule.value(QStringLiteral("WEEK")).second, 3);

    // MEASURE: the qualified origin and the one bare origin are columns.
    // DOCUMENT: fields without an origin (texts joined from other tables)
    // are not (MEASURE's are added by the measures area, which stores them).
    auto measure = TableInfo(Server, QStringLiteral("MEASURE"));
    EXPECT_TRUE(measure.contains(QStringLiteral("ID")));
    EXPECT_TRUE(measure.contains(QStringLiteral("DEFAULT_TO_IMPORT")));
    auto document = TableInfo(Server, QStringLiteral("DOCUMENT"));
    EXPECT_TRUE(document.contains(QStringLiteral("ID")));
    EXPECT_FALSE(document.contains(QStringLiteral("PROVIDER_NAME")));
    EXPECT_FALSE(document.contains(QStringLiteral("DOCTYPE_DESCRIPTION")));

    // A built-in table the catalogue declares too keeps its own columns and
    // gains the declared ones.
    auto users = TableInfo(Server, QStringLiteral("KALMORA_USERS"));
    EXPECT_TRUE(users.contains(QStringLiteral("NAME")));
    EXPECT_TRUE(users.contains(QStringLiteral("DELETED")));

    // A memo that looks like a number stays text.
    Server.Exec(QStringLiteral("INSERT INTO FEE (ID, USAGE_RULE) VALUES (1, '0012')"));
    // With a numeric column type SQLite would turn '0012' into the number 12, and the text read
    // back would be "12". The leading zeros prove the column keeps text.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT USAGE_RULE FROM FEE WHERE ID = 1")).toString(), QStringLiteral("0012"));
}

TEST_F(CatalogueServerTest, AnExistingDatabaseGainsMissingColumnsAndAreasAddTheirs)
{
    // The database must be a real file, since two servers open it one after the other.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.db"));
    {
        // The inner block ends the first server's life before the second one starts on the same
        // file.
        TKalmoraServer old;
        old.Start(file, 0);
        // Stands in for a database made with fewer columns: TAX is rebuilt with two columns and
        // one row.
        old.Exec(QStringLiteral("DROP TABLE TAX"));
        old.Exec(QStringLiteral("CREATE TABLE TAX (ID INTEGER PRIMARY KEY, CODE VARCHAR(16))"));
        old.Exec(QStringLiteral("INSERT INTO TAX (ID, CODE) VALUES (1, 'GST')"));
    }
    TKalmoraServer again;
    again.Start(file, 0);
    auto tax = TableInfo(again, QStringLiteral("TAX"));
    // The column must be there and the old row must survive, which shows the table was extended
    // and not dropped and made again.
    EXPECT_TRUE(tax.contains(QStringLiteral("DEFAULT_RATE")));
    EXPECT_EQ(again.Scalar(QStringLiteral("SELECT CODE FROM TAX WHERE ID = 1")).toString(), QStringLiteral("GST"));

    again.EnsureColumn(QStringLiteral("TAX"), QStringLiteral("REGION_CODE"), QStringLiteral("VARCHAR(8)"));
    // The repeat is deliberate. SQLite refuses to add a column that is already there, so the
    // second call passes only if an existing column is left alone.
    again.EnsureColumn(QStringLiteral("TAX"), QStringLiteral("REGION_CODE"), QStringLiteral("VARCHAR(8)"));
    EXPECT_TRUE(TableInfo(again, QStringLiteral("TAX")).contains(QStringLiteral("REGION_CODE")));
    EXPECT_THROW(again.EnsureColumn(QStringLiteral("NO_TABLE"), QStringLiteral("X"), QStringLiteral("INTEGER")), Exception);
    // The type is more than a plain type name, so it must be refused before any of it runs; the
    // table itself exists, which leaves the type as the only reason to refuse.
    EXPECT_THROW(again.EnsureColumn(QStringLiteral("TAX"), QStringLiteral("X"), QStringLiteral("INTEGER; DROP TABLE TAX")),
                 Exception);
}

TEST_F(CatalogueServerTest, EditedRowSentBackIsSeenOnReopen)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    std::unique_ptr<TSOAClientQuery> q(c->OpenQuery(Housekeeping, QStringLiteral("BODYPART"), {}, {}));
    ASSERT_TRUE(q);
    // The answer itself says which table the rows belong to; the test never sets it, unlike the
    // hand-made data set in ChangesToAnUnknownTableOrColumnWriteNothing.
    EXPECT_EQ(q->TableName, QStringLiteral("BODYPART"));
    ASSERT_EQ(q->RecordCount(), 3);
    // Edit, Post and Delete work on the current record, so each Locate must succeed before the
    // step that follows it.
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 2));
    q->Edit();
    q->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Left shoulder"));
    q->Post();
    // Values go by field position: ID, CODE, DESCRIPTION.
    q->AppendRecord({4, QStringLiteral("EL"), QStringLiteral("Elbow")});
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 3));
    q->Delete();
    // One call sends all three kinds of change together: row 2 edited, row 4 added, row 3 deleted.
    c->ApplyChange(QStringLiteral("List.BodyPart"), q.get());

    std::unique_ptr<TSOAClientQuery> again(c->OpenQuery(Housekeeping, QStringLiteral("BODYPART"), {}, {}));
    // Three rows less one deleted plus one added is three again, so the count alone proves little;
    // the lookups below tell which rows they are.
    ASSERT_EQ(again->RecordCount(), 3);
    ASSERT_TRUE(again->Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(again->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Left shoulder"));
    EXPECT_TRUE(again->Locate(QStringLiteral("ID"), 4));
    EXPECT_FALSE(again->Locate(QStringLiteral("ID"), 3));
}

TEST_F(CatalogueServerTest, LoadedTextsStayApartWhenOneChanges)
{
    // Texts of a result set share storage when loaded: changing one, or a
    // copy of one, must leave every other as it came.
    const QString longText(700, QLatin1Char('x'));
    // One row for each kind of text: short, empty, non-ASCII, 700 characters long, and NULL. The
    // long one is bound as a parameter.
    Server.Exec(QStringLiteral("INSERT INTO GOAL (ID, CODE, DESCRIPTION) VALUES (1, 'A', 'Walk'), (2, 'B', ''), "
                               "(3, 'C', 'Épaule gauche'), (4, 'D', ?), (5, 'E', NULL)"),
                {longText});
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    std::unique_ptr<TSOAClientQuery> q(c->OpenQuery(Housekeeping, QStringLiteral("GOAL"), {}, {}));
    ASSERT_EQ(q->RecordCount(), 5);
    // Also moves the cursor to the row it reads. The Edit and the IsNull checks below depend on
    // that, so keep each one right after its text() call.
    auto text = [&](int id) {
        EXPECT_TRUE(q->Locate(QStringLiteral("ID"), id));
        return q->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    };
    // Appending and then writing through the index both alter the copy in place; the data set must
    // still answer "Walk".
    QString copy = text(1);
    copy.append(QStringLiteral(" further"));
    copy[0] = QLatin1Char('T');
    EXPECT_EQ(text(1), QStringLiteral("Walk"));
    q->Edit();
    q->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Run"));
    q->Post();
    EXPECT_EQ(text(1), QStringLiteral("Run"));
    EXPECT_EQ(text(2), QString());
    // Qt treats a null and an empty QString as equal, so the comparison above cannot tell an empty
    // text from NULL; this check does.
    EXPECT_FALSE(q->FieldByName(QStringLiteral("DESCRIPTION"))->IsNull());
    EXPECT_EQ(text(3), QStringLiteral("Épaule gauche"));
    EXPECT_EQ(text(4), longText);
    // Called only to move to row 5; its text is not compared.
    text(5);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("DESCRIPTION"))->IsNull());
    EXPECT_EQ(q->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("E"));
}

TEST_F(CatalogueServerTest, ParametersFilterTheirColumnOrTheTablesKey)
{
    Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION) VALUES (10, 'A1', 'Assessment'), "
                               "(11, 'T1', 'Treatment')"));
    Server.Exec(QStringLiteral("INSERT INTO FEE_INVENTORY (ID, FEE_ID, LOCATION_ID, QTY_ONHAND) VALUES "
                               "(1, 10, 1, 5), (2, 11, 1, 7), (3, 11, 2, 9)"));
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));

    // "FeeID" is FEE_INVENTORY.FEE_ID; LOCATION is the office's name.
    std::unique_ptr<TSOAClientQuery> inv(
        c->OpenQuery(Housekeeping, QStringLiteral("FEE_INVENTORY"), {QStringLiteral("FeeID")}, {11}));
    // Fee 11 has stock rows 2 and 3, at offices 1 and 2; row 1 belongs to fee 10 and must be
    // filtered out.
    ASSERT_EQ(inv->RecordCount(), 2);
    // The freshly opened query stands on its first row, which is row 2 with 7 on hand. The edit
    // below changes that same row.
    EXPECT_EQ(inv->FieldByName(QStringLiteral("QTY_ONHAND"))->AsInteger(), 7);
    EXPECT_EQ(inv->FieldByName(QStringLiteral("LOCATION"))->AsString(),
              Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = 1")).toString());
    // Edited under its parameter and sent back by key; reopened, it shows.
    // (The minimum: the stock on hand itself moves only by adjustments.)
    inv->Edit();
    inv->FieldByName(QStringLiteral("QTY_MINIMUM"))->SetAsInteger(70);
    inv->Post();
    c->ApplyChange(QStringLiteral("Fee.Inventory"), inv.get());
    std::unique_ptr<TSOAClientQuery> reopened(
        c->OpenQuery(Housekeeping, QStringLiteral("FEE_INVENTORY"), {QStringLiteral("FeeID")}, {11}));
    ASSERT_TRUE(reopened->Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(reopened->FieldByName(QStringLiteral("QTY_MINIMUM"))->AsInteger(), 70);
    // Row 3 has the same FEE_ID as the edited row. Had the save gone by the query's parameter and
    // not by the key, it would hold 70 as well; COALESCE reads a minimum never set as 0.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(QTY_MINIMUM, 0) FROM FEE_INVENTORY WHERE ID = 3")).toInt(), 0);

    // Over FEE_TYPE itself "FeeTypeID" is the key; "Unrelated" names no column and is ignored.
    Server.Exec(QStringLiteral("INSERT INTO FEE_TYPE (ID, DESCRIPTION) VALUES (10, 'Assessment'), (11, 'Treatment')"));
    // Names and values pair up by position: FeeTypeID is 10 and Unrelated is 1. Row 10 must come
    // back although nothing matches the second pair.
    std::unique_ptr<TSOAClientQuery> fee(c->OpenQuery(Housekeeping, QStringLiteral("FEE_TYPE"),
                                                      {QStringLiteral("FeeTypeID"), QStringLiteral("Unrelated")}, {10, 1}));
    ASSERT_EQ(fee->RecordCount(), 1);
    EXPECT_EQ(fee->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Assessment"));

    // A declared function without a table: its fields, no rows.
    std::unique_ptr<TSOAClientQuery> none(
        c->OpenQuery(Housekeeping, QStringLiteral("PAYMENT_METHOD"), {QStringLiteral("PaymentMethodID")}, {1}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_TRUE(none->FindField(QStringLiteral("LEDGERACCOUNT_ID")));
}

TEST_F(CatalogueServerTest, ChangesToAnUnknownTableOrColumnWriteNothing)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    QStringList errors;
    // ApplyChange hands its message to this handler and then throws EAbort, so the text is checked
    // in the list and not in the exception.
    c->SetOnError([&](QObject *, const QString &m, bool &) { errors << m; });
    struct TCase
    {
        // Origin is that of the third column, X, in the crafted set; Expected is a word the error
        // must contain, so that the message names what was wrong.
        const char *Table;
        const char *Origin;
        const char *Expected;
    } cases[] = {
        {"BODYPART", "BODYPART.NO_SUCH_COLUMN", "NO_SUCH_COLUMN"},
        {"NO_SUCH_TABLE", "NO_SUCH_TABLE.CODE", "NO_SUCH_TABLE"},
        {"KALMORA_SESSIONS", "KALMORA_SESSIONS.TOKEN", "KALMORA_SESSIONS"},
    };
    for (const TCase &k : cases) {
        const QString origin = QLatin1String(k.Origin);
        const QString table = QLatin1String(k.Table);
        // A stream of field definitions without rows, built by hand because no declared function
        // would answer such origins. In the first case ID and CODE are valid and only X is not, so
        // writing just the good columns would show up as a fourth BODYPART row.
        const QByteArray stream = TSOADataStreamWriter({{QStringLiteral("ID"), ftInteger, 0, table + QStringLiteral(".ID"), true, false},
                                                        {QStringLiteral("CODE"), ftString, 16, table + QStringLiteral(".CODE"), false, false},
                                                        {QStringLiteral("X"), ftString, 16, origin, false, false}})
                                      .Finish();
        std::unique_ptr<TSOAClientQuery> q(c->StreamToDataSet(stream, Housekeeping, QStringLiteral("Crafted")));
        // Table and key are set by hand, since this set did not come from a server function.
        q->TableName = table;
        q->KeyFields = QStringLiteral("ID");
        q->AppendRecord({7, QStringLiteral("NEW"), QStringLiteral("x")});
        // Emptied for each case, because exactly one message per save is expected.
        errors.clear();
        EXPECT_THROW(c->ApplyChange(QString(), q.get()), EAbort) << k.Table;
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QLatin1String(k.Expected))) << errors[0].toStdString();
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART")).toInt(), 3);
}

TEST_F(CatalogueServerTest, ArchivedRecordsLeaveTheListAndComeBack)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // Several keys go in one text, separated by commas with blanks allowed; the result is the
    // number of records archived.
    EXPECT_EQ(c->CallFunc(Housekeeping, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_BODYPART"), QStringLiteral("1, 3")}).toInt(), 2);
    EXPECT_EQ(Codes(*c), QStringList{QStringLiteral("SH")});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED_BY FROM BODYPART WHERE ID = 3")).toInt(), Admin);
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT DELETE_STAMP FROM BODYPART WHERE ID = 3")).isNull());

    // A single key may also be passed as a number.
    c->CallFunc(Housekeeping, QStringLiteral("RestoreRecord"), {QStringLiteral("TBL_BODYPART"), 3});
    EXPECT_EQ(Codes(*c), (QStringList{QStringLiteral("SH"), QStringLiteral("HP")}));
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT DELETED_BY FROM BODYPART WHERE ID = 3")).isNull());

    // Removed for good, never archived.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID) VALUES (5), (6)"));
    // The tag is not simply the table's name with a prefix: TBL_TRANSACTION stands for
    // SERVICE_TRANSACTION. Row 5 goes and row 6 stays.
    EXPECT_EQ(c->CallFunc(Housekeeping, QStringLiteral("DeleteRecord"), {QStringLiteral("TBL_TRANSACTION"), 5}).toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")).toInt(), 1);

    // Keys are whole numbers and tags are known.
    for (const char *keys : {"1 OR 1=1", "1;2", "", "1,,2", "0x10", "+1"})
        EXPECT_FALSE(Call(*c, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_BODYPART"), QLatin1String(keys)}).isEmpty())
            << keys;
    // A bare table name is not a tag, even when the table exists.
    EXPECT_FALSE(Call(*c, QStringLiteral("ArchiveRecord"), {QStringLiteral("BODYPART"), 1}).isEmpty());
    // This tag is known, as the delete above shows, but its records can only be removed, so
    // archiving is refused.
    EXPECT_FALSE(Call(*c, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_TRANSACTION"), 6}).isEmpty());
    // The list is the same as after the restore, so none of the refused key texts was carried out
    // in part; "1;2", for example, did not archive row 2.
    EXPECT_EQ(Codes(*c), (QStringList{QStringLiteral("SH"), QStringLiteral("HP")}));
}

TEST_F(CatalogueServerTest, AnArchivedUserNoLongerSignsIn)
{
    auto admin = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    admin->CallFunc(Housekeeping, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_USERS"), Clerk});
    auto c = NewClient();
    c->Login(QStringLiteral("clerk"), QStringLiteral("clerkpw"), Office, 2);
    // A refused login does not throw here; the sign is a session that stays empty.
    EXPECT_TRUE(c->Session().isEmpty());
    admin->CallFunc(Housekeeping, QStringLiteral("RestoreRecord"), {QStringLiteral("TBL_USERS"), Clerk});
    // The same client object tries again, so only the restored record can account for the
    // different outcome.
    c->Login(QStringLiteral("clerk"), QStringLiteral("clerkpw"), Office, 2);
    EXPECT_FALSE(c->Session().isEmpty());
}

TEST_F(CatalogueServerTest, UpdateRecordTakesOnlyColumnsAndPlainLiterals)
{
    // Both contacts start with the same WC_ID, so a change that reaches beyond its condition shows
    // on row 13.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, WC_ID) VALUES (12, 1), (13, 1)"));
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    EXPECT_EQ(c->CallFunc(Housekeeping, QStringLiteral("UpdateRecord"),
                          {QStringLiteral("TBL_CONTACT"), QStringLiteral("WC_ID=5"), QStringLiteral("ID=12")})
                  .toInt(),
              1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = 12")).toInt(), 5);

    struct TCase
    {
        // Each pair has one fault: an unknown column, a value that is not a plain literal, a
        // condition that is missing or more than equality tests, an unclosed quote, or text after
        // the value.
        const char *Assignment;
        const char *Condition;
    } refused[] = {
        {"NO_SUCH_COLUMN=5", "ID=13"},
        {"WC_ID=5", "NO_SUCH_COLUMN=13"},
        {"WC_ID=ID", "ID=13"},
        {"WC_ID=abs(-5)", "ID=13"},
        {"WC_ID=5", "ID=13 OR 1=1"},
        {"WC_ID=5", "ID=13; DELETE FROM CONTACT"},
        {"WC_ID=5", ""},
        {"WC_ID=5", "ID>0"},
        {"WC_ID='5", "ID=13"},
        {"WC_ID=5 -- ", "ID=13"},
    };
    for (const TCase &k : refused)
        EXPECT_FALSE(Call(*c, QStringLiteral("UpdateRecord"),
                          {QStringLiteral("TBL_CONTACT"), QLatin1String(k.Assignment), QLatin1String(k.Condition)})
                         .isEmpty())
            << k.Assignment << " / " << k.Condition;
    // Every refused case would have altered row 13 or removed rows, so its old value and the count
    // of two show that nothing ran. The last update also needs WC_ID still at 1 for its condition
    // to match.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = 13")).toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT")).toInt(), 2);

    // Quoted text with a doubled quote, several assignments, a compound condition.
    c->CallFunc(Housekeeping, QStringLiteral("UpdateRecord"),
                {QStringLiteral("TBL_CONTACT"), QStringLiteral("WC_ID = NULL, LAST_NAME='O''Neil'"),
                 QStringLiteral("ID=13 and WC_ID=1")});
    // The unquoted word NULL must store a database null and not the text "NULL".
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = 13")).isNull());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = 13")).toString(), QStringLiteral("O'Neil"));
}

} // namespace
