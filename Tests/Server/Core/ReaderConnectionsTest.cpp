// Reads on the readers' connections: beside a busy database thread, of what
// was committed only, and never a write, on a file or in memory.
#include "Core/KalmoraServerDB.h"

#include "Exceptions.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace ReaderConnectionsTestLocal {

int Count(QSqlDatabase &db)
{
    return SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM T")).toInt();
}

// While a job of the database thread holds a write it has not committed, a
// read runs and answers what was committed before it.
TEST(ReaderConnections, AReadGoesOnBesideAHeldWriteAndSeesOnlyWhatWasCommitted)
{
    QTemporaryDir dir;
    TKalmoraServerDB db;
    db.Open(dir.filePath(QStringLiteral("readers.db")), 3);
    ASSERT_GT(db.Readers(), 0);
    db.Run([](QSqlDatabase &d) {
        SQLExec(d, QStringLiteral("CREATE TABLE T (ID INTEGER)"));
        SQLExec(d, QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
    });
    std::promise<void> holding, release;
    std::future<void> released = release.get_future();
    std::thread writer([&] {
        db.Run([&](QSqlDatabase &d) {
            InTransaction(d, [&] {
                SQLExec(d, QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
                holding.set_value();
                released.wait();
            });
        });
    });
    holding.get_future().wait();
    auto read = std::async(std::launch::async, [&] {
        int rows = -1;
        db.RunRead([&](QSqlDatabase &d) { rows = Count(d); });
        return rows;
    });
    // Queued behind the held job, the read would wait for ever: the bound only ends the test.
    const bool answered = read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    release.set_value();
    writer.join();
    ASSERT_TRUE(answered) << "the read waited for the database thread";
    EXPECT_EQ(read.get(), 1);
    int rows = -1;
    db.RunRead([&](QSqlDatabase &d) { rows = Count(d); });
    EXPECT_EQ(rows, 2);
}

// A read's statements may not write, on the readers' connections (a file)
// and on the database thread (in memory) alike; what reads only, a list of
// IDs through json_each included, goes through.
TEST(ReaderConnections, AReadMayNotWriteOnEitherRoad)
{
    QTemporaryDir dir;
    for (const QString &file : {dir.filePath(QStringLiteral("readers.db")), QStringLiteral(":memory:")}) {
        SCOPED_TRACE(file.toStdString());
        TKalmoraServerDB db;
        db.Open(file, 3);
        EXPECT_EQ(db.Readers() > 0, file != QLatin1String(":memory:"));
        db.Run([](QSqlDatabase &d) {
            SQLExec(d, QStringLiteral("CREATE TABLE T (ID INTEGER)"));
            SQLExec(d, QStringLiteral("INSERT INTO T (ID) VALUES (1), (2)"));
        });
        for (const char *write : {"INSERT INTO T (ID) VALUES (3)", "UPDATE T SET ID = 4", "DELETE FROM T",
                                  "CREATE TABLE U (ID INTEGER)", "CREATE INDEX T_ID ON T (ID)", "DROP TABLE T"}) {
            SCOPED_TRACE(write);
            try {
                db.RunRead([&](QSqlDatabase &d) { SQLExec(d, QString::fromLatin1(write)); });
                ADD_FAILURE() << "written";
            } catch (const Exception &e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String("a read may not write"))) << e.Message().toStdString();
            }
        }
        int rows = -1;
        db.RunRead([&](QSqlDatabase &d) {
            rows = SQLScalar(d, QStringLiteral("SELECT COUNT(*) FROM T WHERE ID IN (SELECT value FROM json_each(?))"),
                             {QStringLiteral("[1,2]")})
                       .toInt();
        });
        EXPECT_EQ(rows, 2);
        // The database thread writes on as before.
        db.Run([](QSqlDatabase &d) { SQLExec(d, QStringLiteral("INSERT INTO T (ID) VALUES (3)")); });
        db.Run([&](QSqlDatabase &d) { rows = Count(d); });
        EXPECT_EQ(rows, 3);
    }
}

// A write that leaves the log long is copied into the database file while
// the database stays open (readers and all), so that reads find the pages in
// the file instead of looking each one up in an ever longer log.
TEST(ReaderConnections, TheLogIsCopiedIntoTheFileWhileTheDatabaseIsOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("readers.db"));
    TKalmoraServerDB db;
    db.Open(file, 3);
    ASSERT_GT(db.Readers(), 0);
    db.Run([](QSqlDatabase &d) {
        SQLExec(d, QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, B BLOB)"));
        SQLExec(d, QStringLiteral("WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 2000) "
                                  "INSERT INTO T (ID, B) SELECT i, randomblob(4000) FROM seq"));
    });
    // The copy runs on a thread of its own: the bound only ends the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::file_size(file.toStdString()) < 2000 * 4000
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(std::filesystem::file_size(file.toStdString()), 2000u * 4000u) << "the rows stayed in the log";
    int rows = -1;
    db.RunRead([&](QSqlDatabase &d) { rows = Count(d); });
    EXPECT_EQ(rows, 2000);
}

// SQLite's allocations take no lock shared by every connection of the
// process (its count of the memory held, taken at each allocation): readers
// making their lists at once queued on it.
TEST(ReaderConnections, ConnectionsAllocateWithoutACountSharedByAll)
{
    QTemporaryDir dir;
    TKalmoraServerDB db;
    db.Open(dir.filePath(QStringLiteral("readers.db")), 3);
    db.Run([](QSqlDatabase &d) {
        SQLExec(d, QStringLiteral("CREATE TABLE T (ID INTEGER, NAME TEXT)"));
        SQLExec(d, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'Ada'), (2, 'Bo')"));
    });
    QStringList names;
    db.RunRead([&](QSqlDatabase &d) {
        QSqlQuery q = SQLExec(d, QStringLiteral("SELECT NAME FROM T ORDER BY ID"));
        while (q.next())
            names << q.value(0).toString();
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ada"), QStringLiteral("Bo")}));
    sqlite3_int64 held = -1, most = -1;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &held, &most, 0), SQLITE_OK);
    EXPECT_EQ(most, 0) << "SQLite counted its memory under its lock";
}

} // namespace ReaderConnectionsTestLocal
