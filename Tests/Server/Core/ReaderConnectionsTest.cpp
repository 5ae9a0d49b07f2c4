// Reads on the readers' connections: beside a busy database thread, of what
// was committed only, and never a write, on a file or in memory.
#include "Core/KalmoraServerDB.h"

#include "Exceptions.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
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

} // namespace ReaderConnectionsTestLocal
