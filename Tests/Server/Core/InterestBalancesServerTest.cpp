// Interest is charged on the balances read inside the transaction that posts
// it: balances read before it began could take a payment that lands between
// the two reads for money still owed.
#include "ServerStatementReads.h"

#include <QDate>
#include <sqlite3.h>

#include <cstring>
#include <mutex>

// Hooks every traced SQL statement, then posts interest once per option against an in-memory
// server and checks the counts the hook gathered. The hook and the test body share the two
// counters under one mutex.
TEST(InterestBalancesServer, TheOverdueBalancesAreReadOnceInsideTheTransactionThatPostsThem)
{
    std::mutex lock;
    int reads = 0, outside = 0;
    TSeamOverride trace(StatementTraceSeam, std::function<void(sqlite3_stmt *, bool)>([&](sqlite3_stmt *s, bool row) {
                            // Row callbacks yield a null text and drop out, so a statement is not
                            // counted again for its rows.
                            const char *sql = row ? nullptr : sqlite3_sql(s);
                            if (!sql || !std::strstr(sql, "L.INTEREST_FEEID > 0"))
                                return;
                            std::lock_guard g(lock);
                            ++reads;
                            // Autocommit is nonzero when the connection has no open transaction.
                            if (sqlite3_get_autocommit(sqlite3_db_handle(s)))
                                ++outside;
                        }));
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = AdminToken(pool);
    ASSERT_FALSE(token.isEmpty());
    for (const char *option : {"", "PA", "PT"}) {
        {
            // The inner block frees the mutex before the request, since the hook needs it while
            // the server works.
            std::lock_guard g(lock);
            reads = outside = 0;
        }
        const TSOAReply reply = SendFunction(pool, QStringLiteral("SERVICE_OPERATION.ApplyInterests"), token,
                                             {{QDate::currentDate(), QString::fromLatin1(option)}, {}},
                                             TSOARequest::rkCall);
        ASSERT_TRUE(reply.Ok) << option << ": " << reply.ErrorText.toStdString();
        std::lock_guard g(lock);
        // Without this check, zero matching statements would also satisfy the next one.
        EXPECT_EQ(reads, 1) << option;
        EXPECT_EQ(outside, 0) << option;
    }
}
