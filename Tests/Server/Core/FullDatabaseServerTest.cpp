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
        SQLExec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        SQLExec(db, QStringLiteral("PRAGMA max_page_count = %1")
                        .arg(SQLScalar(db, QStringLiteral("PRAGMA page_count")).toLongLong()));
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
        QSet<QString> covered;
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
                    if (reply.Ok && Refused > refused && Changes(server) > changes)
                        lost << key;
                    if (reply.ErrorCode == ESOAError::SessionGoneCode)
                        token = SignIn(pool);
                }
            }
            held = DatabaseHash(server, SessionTables);
            std::printf("write functions called on a full database: %d\n", int(covered.size()));
            PrintLeftOut(server, TKalmoraFunctionKind::Write, covered, "are not called");
            server.Stop();
        }
        EXPECT_GT(covered.size(), 50);
        EXPECT_TRUE(lost.isEmpty()) << "answered done, rows not kept: " << lost.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(FileHash(file, SessionTables), held);
    }
}

