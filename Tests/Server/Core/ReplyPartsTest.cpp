// Result sets sent in parts while the server still reads them: the client
// loads every row once and in order on each way a dataset is opened, an error
// after the first parts fails the open and leaves the connection usable, and
// a caller that asks for no parts gets the whole stream as before.
#include "../ServerFixture.h"

#include "SOAPool.h"
#include "SOARequestServer.h"
#include "SOASocket.h"
#include "Variants.h"

#include <QSqlQuery>

namespace {

constexpr int PartRows = 20000; // some megabyte of rows: several parts

// Only DeclaredRows gets its fields from here. For the other functions FetchDefinitions returns
// false and leaves the dataset untouched, so their queries open without fields made beforehand.
class TPartsRegistry : public ISOAServiceRegistry
{
public:
    bool HasService(const QString &s) const override
    {
        return s.compare(QLatin1String("SERVICE_SECURITY"), Qt::CaseInsensitive) == 0
               || s.compare(QLatin1String("SERVICE_PARTS"), Qt::CaseInsensitive) == 0;
    }
    // "DeclaredRows" is declared (the query opens itself); the rest are not.
    bool FetchDefinitions(const QString &, const QString &f, TDataSet *ds) const override
    {
        if (f.compare(QLatin1String("DeclaredRows"), Qt::CaseInsensitive) != 0)
            return false;
        // Fields left from an earlier call go first, so that asking twice for the same dataset
        // does not create the five columns again.
        ds->Close();
        ds->DestroyFields();
        ds->CreateField(QStringLiteral("ID"), ftInteger);
        ds->CreateField(QStringLiteral("NAME"), ftWideString, 40);
        ds->CreateField(QStringLiteral("AMOUNT"), ftCurrency);
        ds->CreateField(QStringLiteral("DAY"), ftDate);
        ds->CreateField(QStringLiteral("NOTE"), ftWideString, 20);
        // A dataset of another class gets the fields but no table or key, and the call still
        // returns true.
        if (auto *t = qobject_cast<TMemTable *>(ds)) {
            t->TableName = QStringLiteral("PART_ROWS");
            t->KeyFields = QStringLiteral("ID");
        }
        return true;
    }
};

class ReplyPartsTest : public ServerTest
{
protected:
    TPartsRegistry Registry;

    void SetUp() override
    {
        ServerTest::SetUp();
        SetSOAServiceRegistry(&Registry);
        Server.Exec(QStringLiteral("CREATE TABLE PART_ROWS (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), "
                                   "AMOUNT CURRENCY, DAY DATE, NOTE VARCHAR(20))"));
        // One transaction holds all the inserts; without it SQLite would commit each of the 20000
        // rows on its own, which is far slower.
        Server.Run([](QSqlDatabase &db) {
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO PART_ROWS VALUES (?, ?, ?, ?, ?)"));
            for (int i = 1; i <= PartRows; ++i) {
                // The values bind by position, so their order must follow the columns of
                // PART_ROWS. ExpectAllRows works out the same values from the ID alone: a change
                // to a formula here needs the same change there.
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("Client name %1 é").arg(i));
                q.addBindValue(i * 0.25);
                q.addBindValue(QDate(2024, 1, 1).addDays(i % 400).toString(Qt::ISODate));
                q.addBindValue(i % 3 ? QVariant() : QVariant(QStringLiteral("note %1").arg(i)));
                q.exec();
            }
            db.commit();
        });
        // The same rows with a value SQLite cannot compute far down the table.
        Server.Exec(QStringLiteral("CREATE VIEW PART_BROKEN AS SELECT ID, NAME, "
                                   "CASE WHEN ID = %1 THEN abs(ID - ID - 9223372036854775807 - 1) ELSE ID END AS QTY "
                                   "FROM PART_ROWS")
                        .arg(PartRows - 10));
        // Three names over one table: the rows are the same, and only the way the client opens
        // them differs.
        for (const QString &f : {QStringLiteral("CalledRows"), QStringLiteral("DeclaredRows"),
                                 QStringLiteral("UndeclaredRows")})
            Server.RegisterTableFunction(QStringLiteral("SERVICE_PARTS"), f, QStringLiteral("PART_ROWS"),
                                         QStringLiteral("ID"), SessionRead("a test's own table"));
        // Row 19990 of the view asks for abs(-9223372036854775808), which has no positive 64-bit
        // counterpart, so SQLite raises an integer overflow there. Read in ID order, 19989 good
        // rows come before it, enough for parts to have left already.
        Server.RegisterTableFunction(QStringLiteral("SERVICE_PARTS"), QStringLiteral("BrokenRows"),
                                     QStringLiteral("PART_BROKEN"), QStringLiteral("ID"), SessionRead("a test's own table"));
        Server.SetTableModules(QStringLiteral("PART_ROWS"), {30020});
    }
    // The registry is installed as a plain pointer to a member of the fixture, so it is taken out
    // before the fixture is destroyed.
    void TearDown() override { SetSOAServiceRegistry(nullptr); }

    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    static void ExpectAllRows(TSOAClientQuery *q)
    {
        ASSERT_NE(q, nullptr);
        ASSERT_TRUE(q->Active());
        ASSERT_EQ(q->RecordCount(), PartRows);
        // Loading must not count as editing, and the cursor must stand on the first row however
        // many parts were added after it.
        EXPECT_EQ(q->ChangeCount(), 0);
        EXPECT_EQ(q->RecNo(), 1);
        int expected = 1;
        for (q->First(); !q->Eof(); q->Next(), ++expected) {
            const int id = q->FieldByName(QStringLiteral("ID"))->AsInteger();
            // Together with the record count this catches a row lost, doubled or out of order at a
            // seam between two parts, and stops at the first one.
            ASSERT_EQ(id, expected);
            // Every ID is checked above, but the other columns only for IDs 1, 998, 1995 and so on
            // up to 19941, and for the last row.
            if (id % 997 != 1 && id != PartRows)
                continue; // a sample of every part
            EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Client name %1 é").arg(id));
            // The raw value counts ten-thousandths, so 0.25 is 2500: row 998 holds 249.50, raw
            // 2495000.
            EXPECT_EQ(q->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency::FromRaw(qint64(id) * 2500));
            EXPECT_EQ(q->FieldByName(QStringLiteral("DAY"))->AsDateTime().date(), QDate(2024, 1, 1).addDays(id % 400));
            // Only multiples of three have a note: row 1995 has one, row 998 is null.
            EXPECT_EQ(q->FieldByName(QStringLiteral("NOTE"))->IsNull(), id % 3 != 0);
        }
    }
};

} // namespace

TEST_F(ReplyPartsTest, EveryWayOfOpeningLoadsAllRowsInOrder)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    const QString service = QStringLiteral("SERVICE_PARTS");

    std::unique_ptr<TSOAClientQuery> called(c->OpenQuery(service, QStringLiteral("CalledRows"), {}));
    ExpectAllRows(called.get());
    std::unique_ptr<TSOAClientQuery> declared(c->OpenQuery(service, QStringLiteral("DeclaredRows"), {}, {}));
    ExpectAllRows(declared.get());
    std::unique_ptr<TSOAClientQuery> undeclared(c->OpenQuery(service, QStringLiteral("UndeclaredRows"), {}, {}));
    ExpectAllRows(undeclared.get());

    // Reopened, the declared query loads the rows again, not twice.
    declared->Close();
    declared->Open();
    ExpectAllRows(declared.get());
    // Its changes still go back.
    declared->First();
    // ExpectAllRows leaves the cursor past the last row, so First has to come before Edit for row
    // 1 to be the one changed.
    declared->Edit();
    declared->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Changed"));
    declared->Post();
    c->ApplyChange(QString(), declared.get());
    // Read from the server's database, since the dataset would show the new name even if nothing
    // had been sent.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NAME FROM PART_ROWS WHERE ID = 1")).toString(),
              QStringLiteral("Changed"));
}

TEST_F(ReplyPartsTest, PartsGoOnlyToACallerThatAsks)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // A dataset does not show how its rows arrived, so the request goes through a pool directly,
    // under the session already signed in.
    TSOAConnectionPool pool;
    TSOAPoolSettings s;
    s.Port = Server.Port();
    pool.SetSettings(s);
    pool.Activate();
    TSOARequest r;
    r.Service = QStringLiteral("SERVICE_PARTS");
    r.Func = QStringLiteral("CalledRows");
    r.Token = c->Session();

    // Asked for: several whole streams, the first one marked, the reply bare.
    r.Options = TSOARequest::roParts;
    int parts = 0;
    int firsts = 0;
    uint32_t rows = 0;
    // Each part is opened by a reader of its own, so each must be a complete stream with its own
    // header; the row counts add up to the table.
    const TSOAReply inParts = pool.Call(r, [&](const QByteArray &part, bool first) {
        ++parts;
        firsts += first ? 1 : 0;
        rows += TSOADataStreamReader(part).RowCount();
    });
    ASSERT_TRUE(inParts.Ok);
    // The exact number is left open, since it depends on where the server cuts the stream.
    EXPECT_GT(parts, 2);
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(rows, uint32_t(PartRows));
    EXPECT_TRUE(inParts.ResultStream.isEmpty());

    // Not asked for: one stream in the reply, on the same connection.
    r.Options = 0;
    const TSOAReply whole = pool.Call(r);
    ASSERT_TRUE(whole.Ok);
    EXPECT_EQ(TSOADataStreamReader(whole.ResultStream).RowCount(), uint32_t(PartRows));
}

TEST_F(ReplyPartsTest, ErrorAfterTheFirstPartsFailsTheOpenAndTheConnectionGoesOn)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    const QString service = QStringLiteral("SERVICE_PARTS");
    for (int i = 0; i < 2; ++i) {
        try {
            std::unique_ptr<TSOAClientQuery> q(i == 0 ? c->OpenQuery(service, QStringLiteral("BrokenRows"), {})
                                                      : c->OpenQuery(service, QStringLiteral("BrokenRows"), {}, {}));
            // Reached only if the open returned; the failure is recorded and the loop still tries
            // the other way.
            ADD_FAILURE() << "opened a result set the server could not finish";
        } catch (const ESOAError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("overflow"), Qt::CaseInsensitive)) << e.Message().toStdString();
        }
        // The dataset made for the failed open must not stay on the connection's list.
        EXPECT_EQ(c->OwnedDataSetCount(), 0);
    }
    // Same connection as the failed opens: anything left unread from them would spoil this one.
    std::unique_ptr<TSOAClientQuery> q(c->OpenQuery(service, QStringLiteral("CalledRows"), {}));
    ExpectAllRows(q.get());
}

TEST(ReplyParts, AServerThatSendsNoPartsAnswersWhole)
{
    // A request server of the kind before parts: the flag means nothing to it.
    TSOARequestServer old;
    old.Handler = [](const TSOARequest &) {
        TSOADataStreamWriter w({{QStringLiteral("ID"), ftInteger, 0, {}, true, false}});
        for (int i = 1; i <= 3; ++i)
            w.AddRow(QVariantList{i});
        TSOAReply r;
        r.Value = 5;
        r.ResultStream = w.Finish();
        return r;
    };
    // Port 0 lets the system pick a free port, so Port() is read only after Start.
    old.Start(QStringLiteral("127.0.0.1"), 0);
    TSOAConnectionPool pool;
    TSOAPoolSettings s;
    s.Port = old.Port();
    pool.SetSettings(s);
    pool.Activate();
    TSOARequest r;
    r.Options = TSOARequest::roParts;
    TSOAStreamTable t;
    TSOAReply reply;
    // The table sees only what reaches the sink, and the reply stays in the test's own variable.
    // The three rows therefore show that Call hands a whole stream to the sink when no parts came.
    t.LoadFromStreamParts([&](const TSOAPartSink &sink) { reply = pool.Call(r, sink); }, true);
    EXPECT_EQ(reply.Value.toInt(), 5);
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 3);
    t.Last();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    old.Stop();
}

TEST(ReplyParts, PartsStartedOverAreLoadedOnce)
{
    // A query whose reply broke off goes again: its parts come again from the first.
    const QList<TSOAFieldInfo> fields{{QStringLiteral("ID"), ftInteger, 0, {}, true, false}};
    // Both ends are included: part(1, 3) is a stream of rows 1, 2 and 3.
    auto part = [&](int from, int to) {
        TSOADataStreamWriter w(fields);
        for (int i = from; i <= to; ++i)
            w.AddRow(QVariantList{i});
        return w.Finish();
    };
    TSOAStreamTable t;
    t.LoadFromStreamParts(
        [&](const TSOAPartSink &sink) {
            sink(part(1, 3), true);
            sink(part(4, 5), false);
            // The second "first" mark must drop rows 1 to 5 already loaded. Kept, they would make
            // 11 rows instead of 6; the last part now ends at 6, so the first try's rows cannot
            // pass for the second's.
            sink(part(1, 3), true);
            sink(part(4, 6), false);
        },
        true);
    ASSERT_EQ(t.RecordCount(), 6);
    int expected = 1;
    for (t.First(); !t.Eof(); t.Next(), ++expected)
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), expected);
}
