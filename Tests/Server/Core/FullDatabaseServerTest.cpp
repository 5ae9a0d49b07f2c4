// A write the server answers as done is in the database file, also when the
// file cannot grow (a full disk): every write function of the registry is
// called then, and a fresh start reads what the running server held.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerDB.h"
#include "SOAPool.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <cstdio>

namespace FullDatabaseServerTestLocal {

QString SignIn(TSOAConnectionPool &APool)
{
    return SendFunction(APool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                        {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                          QDateTime::currentDateTime(), 2},
                         {}},
                        TSOARequest::rkCall)
        .NewToken;
}

// Rows the server keeps of its sessions and their use, which a stop writes.
const QStringList SessionTables = {QStringLiteral("KALMORA_SESSIONS"), QStringLiteral("PROCESS_LOCKS"),
                                   QStringLiteral("ID_QUEUES"), QStringLiteral("RECEIVABLES_QUEUE"),
                                   QStringLiteral("LAST_VISIT")};

// Two ways the database refuses what a handler wrote: the file stops growing
// where it stands (a full disk), or every commit fails.
enum class TFull
{
    Pages,
    Commits
};

// Commits refused and transactions rolled back on the server's connection.
std::atomic<int> Refused{0};

void MakeFull(TKalmoraServer &AServer, TFull AHow)
{
    AServer.Run([AHow](QSqlDatabase &db) {
        sqlite3 *handle = SQLiteHandle(db);
        sqlite3_rollback_hook(handle, [](void *) { ++Refused; }, nullptr);
        if (AHow == TFull::Commits) {
            sqlite3_commit_hook(handle, [](void *) { ++Refused; return 1; }, nullptr);
            return;
        }
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DISK_FILLER (B BLOB)"));
        SQLExec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        SQLExec(db, QStringLiteral("PRAGMA max_page_count = %1")
                        .arg(SQLScalar(db, QStringLiteral("PRAGMA page_count")).toLongLong()));
        // The room left in the file taken too, down to small rows, as a full
        // disk leaves none.
        for (const int size : {3000, 1000, 200, 20})
            while (sqlite3_exec(handle, QStringLiteral("INSERT INTO DISK_FILLER VALUES (zeroblob(%1))").arg(size).toUtf8().constData(),
                                nullptr, nullptr, nullptr)
                   == SQLITE_OK) {
            }
    });
}

// Rows the connection changed so far, those rolled back too.
qint64 Changes(TKalmoraServer &AServer)
{
    qint64 n = 0;
    AServer.Run([&](QSqlDatabase &db) { n = sqlite3_total_changes64(SQLiteHandle(db)); });
    return n;
}

// The rows of the file as a fresh connection reads them, hashed as the
// fixture's DatabaseHash hashes a running server's.
QByteArray FileHash(const QString &AFile, const QStringList &AExcept)
{
    QByteArray hash;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("FullDatabaseServerTest"));
        db.setDatabaseName(AFile);
        if (db.open()) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            QStringList tables;
            QSqlQuery names(db);
            names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (names.next())
                if (!AExcept.contains(names.value(0).toString(), Qt::CaseInsensitive))
                    tables << names.value(0).toString();
            for (const QString &table : std::as_const(tables)) {
                h.addData(table.toUtf8());
                QSqlQuery rows(db);
                rows.setForwardOnly(true);
                rows.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
                while (rows.next())
                    for (int i = 0; i < rows.record().count(); ++i) {
                        const QVariant v = rows.value(i);
                        h.addData(v.isNull() ? QByteArrayLiteral("\x01") : v.toByteArray() + '\x00');
                    }
            }
            hash = h.result();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("FullDatabaseServerTest"));
    return hash;
}

} // namespace FullDatabaseServerTestLocal

// Each write function of the registry, called as the administrator on a full
// database, either answers an error or keeps what it wrote: no call that
// changed rows the database then refused answers done, and the file holds
// what the running server held.
TEST(FullDatabaseServerTest, NoWriteIsAnsweredDoneWithoutBeingStored)
{
    using namespace FullDatabaseServerTestLocal;
    for (const TFull how : {TFull::Pages, TFull::Commits}) {
        SCOPED_TRACE(how == TFull::Pages ? "the file cannot grow" : "every commit fails");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("full.sqlite"));
        QByteArray held;
        QStringList lost;
        QSet<QString> covered, wrote;
        {
            TKalmoraServer server;
            server.Start(file, 0, true);
            TSOAConnectionPool pool;
            ActivateLocalPool(pool, server.Port());
            QString token = SignIn(pool);
            ASSERT_FALSE(token.isEmpty());
            const TServerFunctionValues values = DemoFunctionValues(server);
            MakeFull(server, how);
            for (const QString &key : server.FunctionKeys()) {
                const QString service = key.section(u'.', 0, 0), func = key.section(u'.', 1);
                if (server.FunctionAccess(service, func).Kind != TKalmoraFunctionKind::Write
                    || SkippedFunctions().contains(key))
                    continue;
                covered << key;
                TServerFunctionArguments args = FunctionArguments(key, values);
                const QList<QVariantList> rows = args.ArgRows.isEmpty() ? QList<QVariantList>{args.Args} : args.ArgRows;
                for (const QVariantList &row : rows) {
                    args.Args = row;
                    const qint64 changes = Changes(server);
                    const int refused = Refused;
                    const TSOAReply reply = SendFunction(pool, key, token, args, TSOARequest::rkCall);
                    if (Changes(server) > changes)
                        wrote << key;
                    if (reply.Ok && Refused > refused && Changes(server) > changes)
                        lost << key;
                    if (reply.ErrorCode == ESOAError::SessionGoneCode)
                        token = SignIn(pool);
                }
            }
            held = DatabaseHash(server, SessionTables);
            std::printf("write functions called on a full database: %d, %d of them writing rows the database then "
                        "refused\n",
                        int(covered.size()), int(wrote.size()));
            PrintLeftOut(server, TKalmoraFunctionKind::Write, covered, "are not called");
            server.Stop();
        }
        EXPECT_GT(covered.size(), 50);
        EXPECT_TRUE(lost.isEmpty()) << "answered done, rows not kept: " << lost.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(FileHash(file, SessionTables), held);
    }
}


// The writes the review found answered done and lost on a full disk, each
// sent as its screen sends it: a charge line, a provider's split, a
// service's statistics and a payment applied to the charge line. Each is
// stored on a database with room; on a full one none is answered done without
// its rows (each refused where every commit fails), and the file read afresh
// holds what the running server held.
TEST(FullDatabaseServerTest, TheWritesFoundLostOnAFullDiskAreKeptOrRefused)
{
    using namespace FullDatabaseServerTestLocal;
    for (const TFull how : {TFull::Pages, TFull::Commits}) {
        SCOPED_TRACE(how == TFull::Pages ? "the file cannot grow" : "every commit fails");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("found.sqlite"));
        TKalmoraServer server;
        server.Start(file, 0, true);
        TSOAConnectionPool pool;
        ActivateLocalPool(pool, server.Port());
        const QString token = SignIn(pool);
        ASSERT_FALSE(token.isEmpty());
        const int service = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM SERVICE_TRANSACTION")).toInt();
        const QVariant incident = server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM SERVICE_TRANSACTION WHERE ID = ?"), {service});
        const QVariant client = server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident});
        const QVariant provider = server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM SERVICE_TRANSACTION WHERE ID = ?"), {service});
        const QVariant cash = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'"));
        ASSERT_GT(service, 0);
        ASSERT_FALSE(client.isNull() || provider.isNull() || cash.isNull());
        const auto call = [&](const char *AFunc, const QVariantList &AArgs) {
            TServerFunctionArguments args;
            args.Args = AArgs;
            return SendFunction(pool, QStringLiteral("SERVICE_OPERATION.") + QLatin1String(AFunc), token, args,
                                TSOARequest::rkCall);
        };
        const auto chargeLine = [&] {
            return QVariantList{service, client, QStringLiteral("20.00"), QStringLiteral("20.00"), 1, 1, 0, 0, -1,
                                QStringLiteral("N"), QStringLiteral("20.00"), QStringLiteral("20.00"), QStringLiteral("N"), -1};
        };
        // A charge line to pay, made while the database has room.
        const TSOAReply line = call("CreateTransactionFee", chargeLine());
        ASSERT_TRUE(line.Ok) << line.ErrorText.toStdString();
        const auto payment = [&] {
            return QStringLiteral("{\"clientid\":%1,\"incidentid\":%2,\"partyid\":%1,\"locationid\":1,\"date\":%3,\"type\":%4,"
                                  "\"amount\":5,\"description\":\"Full\",\"payments\":[{\"transactionfee_id\":%5,"
                                  "\"applied\":5}]}")
                .arg(client.toInt())
                .arg(incident.toInt())
                .arg(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 1)))
                .arg(cash.toInt())
                .arg(line.Value.toInt());
        };
        const struct
        {
            const char *Func;
            std::function<QVariantList()> Args;
        } writes[] = {
            {"CreateTransactionFee", chargeLine},
            {"CreateSplitInfo", [&] { return QVariantList{service, provider, QStringLiteral("5.00"), QStringLiteral("5.00")}; }},
            {"UpdateTransactionStatistic", [&] { return QVariantList{service, QStringLiteral("1")}; }},
            {"ApplyPayments", [&] { return QVariantList{payment()}; }},
        };
        // Each is a write that stores rows while there is room.
        for (const auto &w : writes) {
            const qint64 changes = Changes(server);
            const TSOAReply reply = call(w.Func, w.Args());
            EXPECT_TRUE(reply.Ok) << w.Func << ": " << reply.ErrorText.toStdString();
            EXPECT_GT(Changes(server), changes) << w.Func;
        }
        MakeFull(server, how);
        for (const auto &w : writes) {
            const int refused = Refused;
            const TSOAReply reply = call(w.Func, w.Args());
            // A row that still fits a page of the full file is stored; none
            // the database refused is answered done.
            EXPECT_FALSE(reply.Ok && Refused > refused) << w.Func << " answered done, its rows not kept";
            if (how == TFull::Commits) {
                EXPECT_FALSE(reply.Ok) << w.Func;
                EXPECT_GT(Refused, refused) << w.Func;
            }
        }
        const QByteArray held = DatabaseHash(server, SessionTables);
        server.Stop();
        EXPECT_EQ(FileHash(file, SessionTables), held);
    }
}
