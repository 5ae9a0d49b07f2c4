// In-memory servers after the first start from a copy of the first one's
// database: the copy must hold what a database built afresh holds, and each
// server's rows must stay its own.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerDB.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ServerImageTest {

// Every table's definition and row count, in name order.
QString Contents(TKalmoraServer &AServer)
{
    QStringList out;
    const QStringList tables =
        AServer
            .Scalar(QStringLiteral("SELECT group_concat(name, char(10)) FROM "
                                   "(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)"))
            .toString()
            .split(QLatin1Char('\n'));
    for (const QString &t : tables)
        out << t + QLatin1Char('=') +
                   AServer.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t)).toString();
    out << AServer
               .Scalar(QStringLiteral("SELECT group_concat(sql, char(10)) FROM "
                                      "(SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name)"))
               .toString();
    return out.join(QLatin1Char('\n'));
}

} // namespace ServerImageTest

TEST(ServerImage, AnInMemoryServerHoldsWhatADatabaseBuiltAfreshHolds)
{
    using namespace ServerImageTest;
    for (const bool demo : {false, true}) {
        // A database file is always built by the steps themselves.
        QTemporaryDir dir;
        TKalmoraServer built;
        built.Start(dir.filePath(QStringLiteral("fresh.sqlite")), 0, demo);
        const QString expected = Contents(built);
        built.Stop();
        // The first in-memory server of the process may build, the second copies.
        for (int i = 0; i < 2; ++i) {
            TKalmoraServer s;
            s.Start(QString(), 0, demo);
            EXPECT_EQ(Contents(s).toStdString(), expected.toStdString()) << "demo " << demo << ", server " << i;
        }
    }
}

TEST(ServerImage, RowsWrittenInOneServerAreNotInTheNext)
{
    int users = 0;
    {
        TKalmoraServer first;
        first.Start(QString(), 0, true);
        users = first.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt();
        first.AddUser(QStringLiteral("zed"), QStringLiteral("zed-pw1!"), QStringLiteral("Zed"), 1);
        first.Exec(QStringLiteral("UPDATE KALMORA SET CURRENCY_CODE = 'EUR'"));
        TKalmoraServer beside;
        beside.Start(QString(), 0, true);
        EXPECT_EQ(beside.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt(), users);
    }
    TKalmoraServer next;
    next.Start(QString(), 0, true);
    EXPECT_EQ(next.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt(), users);
    EXPECT_EQ(next.Scalar(QStringLiteral("SELECT CURRENCY_CODE FROM KALMORA")).toString(), QStringLiteral("USD"));
}

// SQLite's own in-memory pages cost every commit a walk over all of them, so
// a large posting slowed with each row the database held: an in-memory
// database lives in one buffer from the start, as the copies do.
TEST(ServerImage, AnInMemoryDatabaseLivesInOneBufferFromItsStart)
{
    TKalmoraServerDB db;
    db.Open(QStringLiteral(":memory:"));
    bool oneBuffer = false;
    db.Run([&](QSqlDatabase &c) {
        SQLExec(c, QStringLiteral("CREATE TABLE ONE_BUFFER (A INTEGER)"));
        SQLExec(c, QStringLiteral("INSERT INTO ONE_BUFFER (A) VALUES (1)"));
        sqlite3_int64 size = 0;
        oneBuffer = sqlite3_serialize(SQLiteHandle(c), "main", &size, SQLITE_SERIALIZE_NOCOPY) != nullptr && size > 0;
    });
    db.Close();
    EXPECT_TRUE(oneBuffer);
}
