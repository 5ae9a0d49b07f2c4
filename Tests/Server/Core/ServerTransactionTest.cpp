// A handler's writes go in whole or not at all.
#include "Core/KalmoraServerDB.h"

#include "Exceptions.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ServerTransactionTestLocal {

class ServerTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        Db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(Db.open());
        SQLExec(Db, QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    }
    void TearDown() override
    {
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
    }
    int Rows() { return SQLScalar(Db, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }
    void Insert() { SQLExec(Db, QStringLiteral("INSERT INTO T (ID) VALUES (1)")); }

    const QString Name = QStringLiteral("ServerTransactionTest");
    QSqlDatabase Db;
};

TEST_F(ServerTransactionTest, CommitsTheWorkOrRollsItBackOnAnException)
{
    InTransaction(Db, [&] { Insert(); });
    EXPECT_EQ(Rows(), 1);

    EXPECT_THROW(InTransaction(Db, [&] {
                     Insert();
                     throw std::runtime_error("fails half way");
                 }),
                 std::runtime_error);
    EXPECT_EQ(Rows(), 1);
    // The connection is free for the next transaction.
    InTransaction(Db, [&] { Insert(); });
    EXPECT_EQ(Rows(), 2);
}

// A transaction cannot start inside another: refused, and the outer one's
// writes go back rather than being committed early.
TEST_F(ServerTransactionTest, RefusesToStartInsideAnotherTransaction)
{
    EXPECT_THROW(InTransaction(Db, [&] {
                     Insert();
                     InTransaction(Db, [&] { Insert(); });
                 }),
                 Exception);
    EXPECT_EQ(Rows(), 0);
}

} // namespace ServerTransactionTestLocal
