/*
 * Runs SQL over in-memory tables that are registered with the engine under a name. A helper builds
 * small tables, a shared grouping query totals them, and another helper flattens the result into
 * strings that can be compared as a list. The tests keep ownership of the tables, which lets them
 * free one while its name is still registered.
 */
#include "MemTable.h"
#include "SOAGlobals.h"

#include <gtest/gtest.h>

namespace {

// A small appointment result set: NOTES, DURATION, IS_VALID_REASON.
std::unique_ptr<TMemTable> Appointments(const QList<QVariantList> &rows)
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("NOTES"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("DURATION"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("IS_VALID_REASON"), ftBoolean);
    t->CreateDataSet();
    // The values of a row are matched to the fields by position, so they must follow the order in
    // which the fields were added.
    for (const QVariantList &r : rows)
        t->AppendRecord(r);
    return t;
}

// Moves the dataset's cursor from the first record to the end, so the strings come in result order
// and the dataset is left at its end.
QStringList Rows(TDataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList cells;
        for (TField *f : ds.Fields())
            cells << f->AsString();
        out << cells.join(u'|');
    }
    return out;
}

// The order by clause fixes the row order, which the exact list comparisons rely on.
const QString Totals = QStringLiteral(
    "select NOTES, count(*) as TOTAL_ITEMS, sum(DURATION) as DURATION from Appointment "
    "where IS_VALID_REASON group by NOTES order by NOTES");

} // namespace

TEST(SOALocalSQL, RunsReportQueriesOverARegisteredResultSet)
{
    auto data = Appointments({{"Eval", 60, true}, {"Follow-up", 30, true}, {"Eval", 45, true}, {"No show", 30, false}});
    auto sql = CreateSOALocalSQL();
    std::unique_ptr<TDataSet> result = sql->ExecSQL(QStringLiteral("Appointment"), data.get(), Totals);
    ASSERT_TRUE(result);
    // The two Eval rows add up to 60 + 45 = 105; the No show row is dropped because its flag is
    // false.
    EXPECT_EQ(Rows(*result), (QStringList{"Eval|2|105", "Follow-up|1|30"}));
}

TEST(SOALocalSQL, ANameKeepsItsFirstDatasetUntilCleared)
{
    auto first = Appointments({{"A", 10, true}});
    auto second = Appointments({{"B", 20, true}});
    auto sql = CreateSOALocalSQL();
    sql->AddDataset(QStringLiteral("Appointment"), first.get());
    // The name is already bound to first, so the dataset passed here is ignored and A is totalled,
    // not B.
    EXPECT_EQ(Rows(*sql->ExecSQL(QStringLiteral("Appointment"), second.get(), Totals)), QStringList{"A|1|10"});

    sql->Clear();
    // With the name free again, this call binds it to second, which sets up the freed-table step
    // below.
    EXPECT_EQ(Rows(*sql->ExecSQL(QStringLiteral("Appointment"), second.get(), Totals)), QStringList{"B|1|20"});

    // Once its dataset is freed the name takes the next one instead of
    // answering from a table that is gone.
    second.reset();
    auto third = Appointments({{"C", 30, true}});
    EXPECT_EQ(Rows(*sql->ExecSQL(QStringLiteral("Appointment"), third.get(), Totals)), QStringList{"C|1|30"});
}

TEST(SOALocalSQL, EngineFailuresBecomePlainExceptions)
{
    auto data = Appointments({{"A", 10, true}});
    auto sql = CreateSOALocalSQL();
    try {
        // NOPE is not a column of the table, so the engine itself has to reject the query.
        sql->ExecSQL(QStringLiteral("Appointment"), data.get(), QStringLiteral("select NOPE from Appointment"));
        FAIL() << "no error";
    } catch (const EDatabaseError &) {
        FAIL() << "the engine's own error kind leaked";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NOPE"))) << e.what();
    }
}
