// The transport client against the development server in-process: connection
// choice, sign-in, session checks, calls, queries, worker threads, parked
// results, changes sent back, and a server that goes away mid-call.
#include "../ServerFixture.h"

#include "Core/KalmoraServerDB.h"
#include "Variants.h"

#include <atomic>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <thread>

namespace {

// Declarations as the service catalogue would give them, for two services.
class TTestRegistry : public ISOAServiceRegistry
{
public:
    // Names match in any letter case. SERVICE_SEQUENCE is not listed here, yet the tests reach it
    // through CallFunc.
    bool HasService(const QString &s) const override
    {
        return s.compare(QLatin1String("SERVICE_SECURITY"), Qt::CaseInsensitive) == 0
               || s.compare(QLatin1String("SERVICE_TEST"), Qt::CaseInsensitive) == 0;
    }
    // Fills in the fields for TestRows only, whichever service asks. For any other function it
    // returns false and leaves the dataset untouched.
    bool FetchDefinitions(const QString &s, const QString &f, TDataSet *ds) const override
    {
        if (f.compare(QLatin1String("TestRows"), Qt::CaseInsensitive) != 0)
            return false;
        // Old fields go first, so a dataset that is defined twice does not end up with each field
        // doubled.
        ds->Close();
        ds->DestroyFields();
        // The origin ties a field to its table and column. LABEL gets none:
        // ChangesSentBackChangeTheServerTable edits it and still expects the update to succeed,
        // although TBL_TEST has no such column.
        ds->CreateField(QStringLiteral("ID"), ftInteger)->SetOrigin(QStringLiteral("TBL_TEST.ID"));
        ds->CreateField(QStringLiteral("NAME"), ftWideString, 32)->SetOrigin(QStringLiteral("TBL_TEST.NAME"));
        ds->CreateField(QStringLiteral("AMOUNT"), ftCurrency)->SetOrigin(QStringLiteral("TBL_TEST.AMOUNT"));
        ds->CreateField(QStringLiteral("LABEL"), ftWideString, 20); // computed, not stored
        // Only a TMemTable has a table name and key fields to set; any other dataset gets the
        // fields alone.
        if (auto *t = qobject_cast<TMemTable *>(ds)) {
            t->TableName = QStringLiteral("TBL_TEST");
            t->KeyFields = QStringLiteral("ID");
        }
        return true;
    }
};

// Installs its own registry for as long as it lives. The destructor body runs before the member is
// destroyed, so the global pointer is cleared while the registry still exists.
struct TRegistryScope
{
    TTestRegistry Registry;
    TRegistryScope() { SetSOAServiceRegistry(&Registry); }
    ~TRegistryScope() { SetSOAServiceRegistry(nullptr); }
};

class TransportTest : public ServerTest
{
protected:
    // As a fixture member it is in place before SetUp runs and is removed only after TearDown, so
    // clients made inside a test find the declarations.
    TRegistryScope Registry;

    // The base class goes first, because everything below works on its running server.
    void SetUp() override
    {
        ServerTest::SetUp();
        Server.Exec(QStringLiteral("CREATE TABLE TBL_TEST (ID INTEGER PRIMARY KEY, NAME VARCHAR(32), AMOUNT CURRENCY)"));
        // Tests count on exactly these rows: three in all, ID 3 free to be deleted, ID 4 not yet
        // used, ID 1 taken for the duplicate key.
        Server.Exec(QStringLiteral("INSERT INTO TBL_TEST VALUES (1, 'one', 1.5), (2, 'two', 2.25), (3, 'three', 0)"));
        Server.RegisterTableFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("TestRows"),
                                     QStringLiteral("TBL_TEST"), QStringLiteral("ID"), SessionRead("a test's own table"));
        // Saved by a screen the fixture's administrator has every right on.
        Server.SetTableModules(QStringLiteral("TBL_TEST"), {30020});
        // Echoes what arrived: the value is the first argument, the stream
        // lists each parameter with whether it came as null.
        Server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"),
                                [](TKalmoraServer &, TKalmoraServer::TCall &call) {
                                    TSOAReply r;
                                    r.Value = call.Arg(0);
                                    // One plain argument and no named parameter gives a value
                                    // without a stream, which the tests use for the case of no
                                    // dataset. With more, the arguments after the first are listed
                                    // by position: Echo(1, null, "x") returns the value 1 and the
                                    // rows "1" with ISNULL true and "2" with ISNULL false.
                                    if (!call.Request.Params.isEmpty() || call.Request.Args.size() > 1) {
                                        TSOADataStreamWriter w({{QStringLiteral("NAME"), ftString, 32, {}, false, false},
                                                                {QStringLiteral("ISNULL"), ftBoolean, 0, {}, false, false}});
                                        for (const TSOAParam &p : call.Request.Params)
                                            w.AddRow(QVariantList{p.Name, !p.Value.isValid()});
                                        for (int i = 1; i < call.Request.Args.size(); ++i)
                                            w.AddRow(QVariantList{QString::number(i), !call.Request.Args[i].isValid()});
                                        r.ResultStream = w.Finish();
                                    }
                                    return r;
                                }, SessionRead("a test's own function"));
        Server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Slow"),
                                [](TKalmoraServer &, TKalmoraServer::TCall &) {
                                    // Long enough for a test to destroy the window or clear the
                                    // client while the call still runs. It has to stay well above
                                    // the 100 ms that
                                    // ClearingTheDatasetsWaitsForAQueryStillLoading sleeps before
                                    // it acts.
                                    std::this_thread::sleep_for(std::chrono::milliseconds(600));
                                    return TSOAReply();
                                }, SessionRead("a test's own function"));
    }
};

// Runs a call and turns its outcome into a number the tests can compare: the code of an ESOAError,
// or 1000 when nothing was thrown. The message is written only on an error, so it otherwise keeps
// its earlier text. Exceptions of other types pass through to the caller.
int ErrorCodeOf(const std::function<void()> &fn, QString *message = nullptr)
{
    try {
        fn();
    } catch (const ESOAError &e) {
        if (message)
            *message = e.Message();
        return e.ErrorCode();
    }
    return 1000; // no error
}

} // namespace

TEST_F(TransportTest, HostAndPortDefaultsAndConnectionChoice)
{
    // Blanks are trimmed and LOCALHOST in any letter case, like an empty host, becomes the
    // loopback address. Another address is only trimmed.
    EXPECT_EQ(TSOAClientConnection::EffectiveHost(QStringLiteral(" LOCALHOST ")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(TSOAClientConnection::EffectiveHost(QString()), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(TSOAClientConnection::EffectiveHost(QStringLiteral(" 10.1.2.3 ")), QStringLiteral("10.1.2.3"));
    // Zero and negative ports both fall back to the default port.
    EXPECT_EQ(TSOAClientConnection::EffectivePort(0), 8099);
    EXPECT_EQ(TSOAClientConnection::EffectivePort(-5), 8099);

    for (const QString &host : {QStringLiteral("LOCALHOST"), QString()}) {
        auto c = NewClient(host);
        EXPECT_TRUE(c->MainConnection()->Active());
        EXPECT_EQ(c->MainConnection()->Name(), QStringLiteral("MAIN"));
        // A service found by name gets a connection named in capitals, however the caller spelled
        // it. SERVICE_SECURITY is the exception here: it shares the main connection.
        EXPECT_EQ(c->FindConnection(QStringLiteral("service_report"))->Name(), QStringLiteral("SERVICE_REPORT"));
        EXPECT_EQ(c->FindConnection(QStringLiteral("Service_Report"))->Name(), QStringLiteral("SERVICE_REPORT"));
        EXPECT_EQ(c->FindConnection(QStringLiteral("SERVICE_SECURITY")), c->MainConnection());
        EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}).toString(),
                  TKalmoraServer::Version);
    }
    // A client that was never given a connection throws instead of returning null.
    TSOACustomTransportClient bare;
    EXPECT_THROW(bare.FindConnection(QStringLiteral("X")), ESOAClientException);
}

TEST_F(TransportTest, SignInSessionCheckAndSignOut)
{
    auto c = NewClient();
    // Before sign-in only the four open functions answer.
    EXPECT_EQ(ErrorCodeOf([&] { c->SendHeartbeat(); }), -1);
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Locations"), {}).toString(),
              QStringLiteral("Clinic A=%1").arg(Office));

    // A refused sign-in is no exception: the answer is still JSON, with a negative userid, and the
    // client keeps no session.
    const QJsonObject refused = QJsonDocument::fromJson(c->Login(QStringLiteral("admin"), QStringLiteral("wrong"), Office, 2).toUtf8()).object();
    EXPECT_LT(refused.value(QStringLiteral("userid")).toInt(), 0);
    EXPECT_TRUE(c->Session().isEmpty());

    // The name is sent in capitals although the account is "admin" elsewhere in these tests, so
    // sign-in must ignore its letter case.
    const QJsonObject answer = QJsonDocument::fromJson(c->Login(QStringLiteral("ADMIN"), QStringLiteral("s3cret!"), Office, 2).toUtf8()).object();
    EXPECT_EQ(answer.value(QStringLiteral("userid")).toInt(), Admin);
    EXPECT_GT(answer.value(QStringLiteral("sessionid")).toInt(), 0);
    EXPECT_FALSE(answer.value(QStringLiteral("expired")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("fullname")).toString(), QStringLiteral("Ada Admin"));
    EXPECT_EQ(answer.value(QStringLiteral("loginlocationid")).toInt(), Office);
    EXPECT_FALSE(c->Session().isEmpty());

    c->SendHeartbeat();
    EXPECT_TRUE(c->LastHeartbeat().isValid());

    QString text;
    // An unknown function fails with code 0, which a caller can tell from the -1 given for a
    // missing session.
    EXPECT_EQ(ErrorCodeOf([&] { c->CallFunc(QStringLiteral("SERVICE_TEST"), QStringLiteral("Nowhere"), {}); }, &text), 0);
    EXPECT_EQ(text, QStringLiteral("function not available on this server: Nowhere"));

    // Rights through a live query with the "Token" parameter; the fields come
    // from the server because the function has no declaration here.
    std::unique_ptr<TSOAClientQuery> rights(c->OpenQuery(QStringLiteral("SERVICE_SECURITY"),
                                                         QStringLiteral("UserPermissions"), {QStringLiteral("Token")},
                                                         {c->Session()}));
    ASSERT_TRUE(rights);
    EXPECT_EQ(rights->RecordCount(), 2);
    // The key joins the location and the right with a dot: were Office 1, it would be "1.30020".
    ASSERT_TRUE(rights->Locate(QStringLiteral("SECURITY_ID"), QStringLiteral("%1.30020").arg(Office)));
    EXPECT_EQ(rights->FieldByName(QStringLiteral("PRIVILEGE"))->AsInteger(), 0x8007);

    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LastLoginLocation"), {QString()}).toInt(),
              Office);
    // Logout empties the client's session, so the token is copied first. Sending the copy
    // afterwards by hand shows that the server has ended the session too, and not merely that the
    // client forgot it.
    const QString token = c->Session();
    c->Logout();
    EXPECT_TRUE(c->Session().isEmpty());
    TSOAClientIdentity old;
    old.Token = token;
    EXPECT_EQ(ErrorCodeOf([&] { c->CallFunc(old, QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Heartbeat"), {}); }), -1);
}

TEST_F(TransportTest, ValuesStreamsAndNullParameters)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // A function without a result stream gives no dataset.
    TSOAClientQuery *none = reinterpret_cast<TSOAClientQuery *>(1);
    EXPECT_EQ(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {42}, none).toInt(), 42);
    // The pointer held the address 1 before the call, so null here proves that OpenQuery writes it
    // even when there is no stream.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {1}), nullptr);

    // A null argument and a null parameter arrive as null.
    std::unique_ptr<TSOAClientQuery> args(
        c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {1, QVariant(), QStringLiteral("x")}));
    ASSERT_TRUE(args);
    ASSERT_TRUE(args->Locate(QStringLiteral("NAME"), QStringLiteral("1")));
    EXPECT_TRUE(args->FieldByName(QStringLiteral("ISNULL"))->AsBoolean());
    ASSERT_TRUE(args->Locate(QStringLiteral("NAME"), QStringLiteral("2")));
    EXPECT_FALSE(args->FieldByName(QStringLiteral("ISNULL"))->AsBoolean());

    // This form takes names and values as two lists matched by position: A is null and B is 5.
    std::unique_ptr<TSOAClientQuery> params(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"),
                                                         {QStringLiteral("A"), QStringLiteral("B")},
                                                         {QVariant(), 5}));
    ASSERT_TRUE(params);
    ASSERT_TRUE(params->Locate(QStringLiteral("NAME"), QStringLiteral("A")));
    EXPECT_TRUE(params->FieldByName(QStringLiteral("ISNULL"))->AsBoolean());
    ASSERT_TRUE(params->Locate(QStringLiteral("NAME"), QStringLiteral("B")));
    EXPECT_FALSE(params->FieldByName(QStringLiteral("ISNULL"))->AsBoolean());

    QIODevice *stream = nullptr;
    c->CallFunc(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {1, 2}, stream);
    ASSERT_TRUE(stream);
    // The caller owns the stream CallFunc hands back. StreamToDataSet below only reads it, so it
    // is still freed here, once.
    std::unique_ptr<QIODevice> owned(stream);
    EXPECT_EQ(stream->pos(), 0);
    std::unique_ptr<TSOAClientQuery> loaded(c->StreamToDataSet(stream, QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->RecordCount(), 1);
    EXPECT_EQ(c->StreamToDataSet(QByteArray(), QStringLiteral("S"), QStringLiteral("F")), nullptr);

    // Sequences hand out increasing identifiers.
    const int first = c->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {QStringLiteral("SEQ_INCIDENT"), 1}).toInt();
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {QStringLiteral("SEQ_INCIDENT"), 1}).toInt(), first + 1);
    // A table's sequence steps over rows numbered by other means, so that a
    // client never takes an ID the server or demo data already used.
    Server.Exec(QStringLiteral("INSERT INTO MODIFIER (ID, CODE) VALUES (90000, 'numbered elsewhere')"));
    // The row at 90000 pushes the counter to 90001. The next draw gives 90002 although no row
    // 90001 was saved: the counter itself has moved on and does not just look up the highest ID.
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {QStringLiteral("SEQ_MODIFIER"), 1}).toInt(), 90001);
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {QStringLiteral("SEQ_MODIFIER"), 1}).toInt(), 90002);
    Server.Exec(QStringLiteral("DELETE FROM MODIFIER WHERE ID = 90000"));

    // Unknown service in BuildQuery.
    try {
        c->BuildQuery(QStringLiteral("SERVICE_NOPE"), QStringLiteral("X"), {}, {});
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Service <SERVICE_NOPE> not found."));
    }
    // The three are args, params and loaded. Calls without a stream and the failed BuildQuery add
    // nothing to the count.
    EXPECT_EQ(c->OwnedDataSetCount(), 3);
    c->ClearDatasets();
    EXPECT_EQ(c->OwnedDataSetCount(), 0);
    // ClearDatasets has already freed these objects. Without the releases the smart pointers would
    // delete them a second time.
    args.release();
    params.release();
    loaded.release();
}

TEST_F(TransportTest, WorkerThreadsPostResultsOrReportErrors)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    QStringList errors;
    c->SetOnError([&](QObject *, const QString &m, bool &retry) { errors << m; });
    TRecordingWindow window;

    // The value 7 comes back as WParam. The one extra argument makes a stream of one row, whose
    // dataset is parked under the index in LParam.
    c->CallFuncAsync(&window, QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {7, QStringLiteral("row")});
    ASSERT_TRUE(WaitUntil([&] { return !window.Messages.empty(); }));
    EXPECT_EQ(window.Messages[0].Msg, WM_SOA_ASYNC_RESULT);
    EXPECT_EQ(window.Messages[0].WParam, 7);
    TDataSet *parked = c->GetDataSet(int(window.Messages[0].LParam));
    ASSERT_TRUE(parked);
    // The result was fetched on a worker thread, but a QObject belongs to one thread, so it must
    // have been moved to the client's before the window uses it.
    EXPECT_EQ(parked->thread(), c->thread());
    EXPECT_EQ(parked->RecordCount(), 1);

    // A value that is no number: an error, nothing posted.
    window.Messages.clear();
    c->CallFuncAsync(&window, QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {QStringLiteral("abc")});
    ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
    // The error alone does not prove that no message follows, so events run a little longer before
    // the list is checked.
    Pump(100);
    EXPECT_TRUE(window.Messages.empty());

    // A query thread posts 0 and the index of its rows.
    c->OpenQueryAsync(&window, QStringLiteral("SERVICE_TEST"), QStringLiteral("TestRows"), {}, {});
    ASSERT_TRUE(WaitUntil([&] { return !window.Messages.empty(); }));
    EXPECT_EQ(window.Messages[0].WParam, 0);
    TDataSet *rows = c->GetDataSet(int(window.Messages[0].LParam));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 3);

    // A window that is gone: the result is freed, not parked for ever.
    const int owned = c->OwnedDataSetCount();
    // Held by pointer so that the window can be destroyed while Slow is still sleeping in the
    // server.
    auto gone = std::make_unique<TRecordingWindow>();
    QThread *t = c->CallFuncAsync(gone.get(), QStringLiteral("SERVICE_TEST"), QStringLiteral("Slow"), {});
    gone.reset();
    // The count below means something only once the thread has finished dealing with its result.
    t->wait();
    EXPECT_EQ(c->OwnedDataSetCount(), owned);
    c->WaitForThreads();
}

TEST_F(TransportTest, ClearingTheClientWaitsForCallsStillRunning)
{
    // A new start clears the client while an earlier screen's call may still
    // be on its way: its connection and dataset must outlive it.
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    TRecordingWindow window;
    QThread *call = c->CallFuncAsync(&window, QStringLiteral("SERVICE_TEST"), QStringLiteral("Slow"), {});
    QThread *query = c->OpenQueryAsync(&window, QStringLiteral("SERVICE_TEST"), QStringLiteral("TestRows"), {}, {});
    // Slow needs 600 ms, so Clear begins while that call is still running and has to wait for it.
    // The two thread objects must also outlive Clear, since they are asked for their state right
    // afterwards.
    c->Clear();
    EXPECT_TRUE(call->isFinished());
    EXPECT_TRUE(query->isFinished());
    EXPECT_EQ(c->OwnedDataSetCount(), 0);
}

TEST_F(TransportTest, ClearingTheDatasetsWaitsForAQueryStillLoading)
{
    // Signing out frees the session's datasets while a screen's query may
    // still wait for its rows: the query it loads into must outlive it.
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    TRecordingWindow window;
    QThread *query = c->OpenQueryAsync(&window, QStringLiteral("SERVICE_TEST"), QStringLiteral("Slow"), {}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // on its way
    c->Stop();
    // About 500 ms of the call remain when Stop is reached. The thread must be finished by the
    // time ClearDatasets returns, or it would load into a freed query.
    c->ClearDatasets();
    EXPECT_TRUE(query->isFinished());
    EXPECT_EQ(c->OwnedDataSetCount(), 0);
}

TEST_F(TransportTest, FreeingAParkedDatasetKeepsTheOtherIndexes)
{
    auto c = NewClient();
    std::vector<TSOAClientQuery *> sets;
    for (int i = 0; i < 3; ++i)
        sets.push_back(c->StreamToDataSet(TSOADataStreamWriter({{QStringLiteral("N"), ftInteger, 0, {}, false, false}}).Finish(),
                                          QStringLiteral("S"), QStringLiteral("F")));
    std::vector<int> index;
    for (auto *s : sets)
        index.push_back(c->ParkDataSet(s));
    // Deletes a parked dataset directly, behind the client's back. Its slot must turn to null
    // while the others keep their places: index[2] still finds sets[2] and does not shift down.
    delete sets[1];
    EXPECT_EQ(c->GetDataSet(index[0]), sets[0]);
    EXPECT_EQ(c->GetDataSet(index[1]), nullptr);
    EXPECT_EQ(c->GetDataSet(index[2]), sets[2]);
    // Unparking empties the slot but does not free the dataset: of three made, one was deleted, so
    // two are still owned below.
    c->UnparkDataSet(index[0]);
    EXPECT_EQ(c->GetDataSet(index[0]), nullptr);
    EXPECT_EQ(c->GetDataSet(index[2]), sets[2]);
    EXPECT_EQ(c->GetDataSet(99), nullptr);
    EXPECT_EQ(c->OwnedDataSetCount(), 2);
    c->ClearDatasets();
    // The datasets are gone by now, so a slot must answer null and not a stale pointer. The
    // entries in sets may no longer be used.
    EXPECT_EQ(c->GetDataSet(index[2]), nullptr);
}

TEST_F(TransportTest, ChangesSentBackChangeTheServerTable)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    std::unique_ptr<TSOAClientQuery> q(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("TestRows"), {}, {}));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->TableName, QStringLiteral("TBL_TEST"));
    ASSERT_EQ(q->RecordCount(), 3);
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 2));
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("TWO"));
    // The raw number counts ten-thousandths: 123456 is 12.3456, the amount checked in the table
    // below.
    q->FieldByName(QStringLiteral("AMOUNT"))->SetAsCurrency(Currency::FromRaw(123456));
    q->FieldByName(QStringLiteral("LABEL"))->SetAsString(QStringLiteral("not stored"));
    q->Post();
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 3));
    q->Delete();
    // Values go in field order: ID, NAME, AMOUNT, LABEL. An empty QVariant leaves the field null,
    // which the filtered query below confirms for AMOUNT.
    q->AppendRecord({4, QStringLiteral("four"), QVariant(), QVariant()});
    // A single call carries all three kinds of change: the edit of row 2, the deletion of row 3
    // and the new row 4.
    c->ApplyChange(QStringLiteral("Test"), q.get());
    EXPECT_FALSE(q->UpdatesPending());

    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NAME FROM TBL_TEST WHERE ID = 2")).toString(), QStringLiteral("TWO"));
    EXPECT_DOUBLE_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM TBL_TEST WHERE ID = 2")).toDouble(), 12.3456);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_TEST WHERE ID = 3")).toInt(), 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NAME FROM TBL_TEST WHERE ID = 4")).toString(), QStringLiteral("four"));

    // Filtered by a parameter named like a column.
    std::unique_ptr<TSOAClientQuery> one(c->OpenQuery(QStringLiteral("SERVICE_TEST"), QStringLiteral("TestRows"),
                                                      {QStringLiteral("ID")}, {4}));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_TRUE(one->FieldByName(QStringLiteral("AMOUNT"))->IsNull());

    // A refused change: the handler hears of it, nothing is written, the
    // changes stay pending and the operation stops silently.
    QStringList errors;
    c->SetOnError([&](QObject *, const QString &m, bool &retry) { errors << m; });
    ASSERT_TRUE(one->Locate(QStringLiteral("ID"), 4));
    one->Edit();
    one->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    one->Post();
    // The edit of row 4 would succeed alone, but ID 1 already exists. Both changes go in one call,
    // so the name still being "four" at the end shows that the batch is applied whole or not at
    // all.
    one->AppendRecord({1, QStringLiteral("duplicate key"), QVariant(), QVariant()});
    EXPECT_THROW(c->ApplyChange(QString(), one.get()), EAbort);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(one->UpdatesPending());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NAME FROM TBL_TEST WHERE ID = 4")).toString(), QStringLiteral("four"));
}

TEST_F(TransportTest, ServerKilledMidCallThenBackReconnectsOnDemand)
{
    auto c = NewClient();
    // Set on the server's side and read by the waiting test, hence atomic.
    std::atomic<bool> entered{false};
    Server.RegisterFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("SlowVersion"),
                            [&entered](TKalmoraServer &, TKalmoraServer::TCall &) {
                                entered = true;
                                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                TSOAReply r;
                                r.Value = 1;
                                return r;
                            },
                            OpenCall("a test's own function"));
    // Kept before the stop, because the restarted server has to listen where the client already
    // expects it.
    const int port = Server.Port();
    QString message;
    int code = 1000;
    // The call blocks until it is answered, so it runs on a thread of its own and leaves this one
    // free to stop the server.
    std::thread caller([&] {
        code = ErrorCodeOf([&] { c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("SlowVersion"), {}); },
                           &message);
    });
    EXPECT_TRUE(WaitUntil([&] { return entered.load(); }, 10000)); // the call is inside the server
    Server.Stop();
    // The code and message are plain variables written by the other thread; they may be read only
    // after the join.
    caller.join();
    EXPECT_EQ(code, 1000); // the call running at the stop is answered before the server goes

    code = ErrorCodeOf([&] { c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}); },
                       &message);
    EXPECT_EQ(code, 0); // an error, and not a lost session
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.startsWith(QLatin1String("exception"), Qt::CaseInsensitive));
    EXPECT_FALSE(c->MainConnection()->Active());
    // The new server starts with an empty database and knows no earlier session. ServerVersion
    // works regardless, as it needs no sign-in.
    Server.Start(QStringLiteral(":memory:"), port);
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}).toString(),
              TKalmoraServer::Version);
    // Nothing reconnected the client explicitly: the call above opened the connection again.
    EXPECT_TRUE(c->MainConnection()->Active());
}

TEST_F(TransportTest, TestSwitchFailsAFunctionWithTheGivenText)
{
    auto c = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // The text contains a line break to show that it reaches the client unchanged. Without a
    // fourth argument the failure carries code 0; the next one passes -1, the code of a lost
    // session.
    Server.FailFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), QStringLiteral("deadlock\nbusy"));
    QString text;
    EXPECT_EQ(ErrorCodeOf([&] { c->CallFunc(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {1}); }, &text), 0);
    EXPECT_EQ(text, QStringLiteral("deadlock\nbusy"));
    Server.FailFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), QStringLiteral("gone"), -1);
    EXPECT_EQ(ErrorCodeOf([&] { c->CallFunc(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {1}); }), -1);
    Server.ClearFailures();
    // With the failures cleared, the registered Echo handler answers again.
    EXPECT_EQ(c->CallFunc(QStringLiteral("SERVICE_TEST"), QStringLiteral("Echo"), {1}).toInt(), 1);
}

TEST_F(TransportTest, PasswordsChangeOnlyWithTheOldOne)
{
    auto c = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Returns the user's ID when the password was changed and zero or less when it was refused.
    auto change = [&](const QString &user, const QString &old, const QString &now) {
        return c->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ChangePassword"), {user, old, now}).toInt();
    };
    EXPECT_LE(change(QStringLiteral("clerk"), QStringLiteral("bad"), QStringLiteral("n")), 0);
    // The old password is right here, but the session belongs to the clerk, so knowing it is not
    // enough to change another user's.
    EXPECT_LE(change(QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("n")), 0); // not his own
    EXPECT_EQ(change(QStringLiteral("clerk"), QStringLiteral("clerkpw"), QStringLiteral("newpw")), Clerk);
    EXPECT_TRUE(Server.CheckPassword(Clerk, QStringLiteral("newpw")));
    // The refused attempt must also have left the administrator's stored password as it was.
    EXPECT_TRUE(Server.CheckPassword(Admin, QStringLiteral("s3cret!")));
}
