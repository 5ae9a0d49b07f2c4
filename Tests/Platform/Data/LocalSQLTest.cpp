/*
 * Runs select statements over in-memory tables and checks both the values and the field types of
 * the answer. A table is either handed to ExecSQL for one statement or registered under a name
 * with AddDataset and then used by Query. The answer is itself a dataset, which Rows flattens into
 * strings for comparison. A registration lasts until Clear is called or the dataset is destroyed,
 * and the last test walks through that life cycle.
 */
#include "LocalSQL.h"

#include <gtest/gtest.h>

namespace {

// Appointments: reason notes, minutes, a fee of 0.01 .. and a date.
std::unique_ptr<TMemTable> Appointments()
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("NOTES", ftWideString, 40);
    t->FieldDefs().Add("DURATION", ftInteger);
    t->FieldDefs().Add("FEE", ftCurrency);
    t->FieldDefs().Add("START_DATE", ftDate);
    t->FieldDefs().Add("IS_VALID_REASON", ftBoolean);
    t->CreateDataSet();
    const char *notes[] = {"Follow-up", "Initial", "Follow-up"};
    // Three independent cycles make the expected sums easy to work out. Row 10, for example, is
    // "Initial", 30 minutes, March 11, and not valid because 10 is a multiple of 10.
    for (int i = 0; i < 300; ++i)
        t->AppendRecord({QString::fromLatin1(notes[i % 3]), 30 + (i % 2) * 15,
                         CurrencyToVariant(Currency::FromRaw(100)), // 0.01 each
                         QDate(2024, 3, 1 + i % 28), i % 10 != 0});
    return t;
}

QString Row(TDataSet &ds)
{
    QStringList parts;
    for (TField *f : ds.Fields())
        parts << f->AsString();
    return parts.join('|');
}

QStringList Rows(TDataSet &ds)
{
    QStringList out;
    // Walks the dataset's own cursor, so the caller finds it at the end afterwards.
    for (ds.First(); !ds.Eof(); ds.Next())
        out << Row(ds);
    return out;
}

} // namespace

TEST(LocalSQL, GroupedSummaryAnswersTypedFields)
{
    auto appointments = Appointments();
    TLocalSQL sql;
    auto result = sql.ExecSQL("Appointment", appointments.get(),
                              "select NOTES, count(*) as TOTAL_ITEMS, sum(DURATION) as DURATION "
                              "from Appointment group by NOTES order by NOTES");
    ASSERT_EQ(result->FieldCount(), 3);
    EXPECT_EQ(result->FieldByName("NOTES")->DataType(), ftWideString);
    // The size comes from the source column, as the texts in the answer are far shorter than 40.
    EXPECT_EQ(result->FieldByName("NOTES")->Size(), 40);
    EXPECT_EQ(result->FieldByName("TOTAL_ITEMS")->DataType(), ftInteger);
    EXPECT_EQ(result->FieldByName("DURATION")->DataType(), ftInteger);
    // Rows i % 3 == 1 are "Initial": 100 of them, half 30 and half 45 minutes.
    EXPECT_EQ(Rows(*result), (QStringList{"Follow-up|200|7500", "Initial|100|3750"}));
}

TEST(LocalSQL, MoneyStaysExactAndDatesStayDates)
{
    auto appointments = Appointments();
    TLocalSQL sql;
    sql.AddDataset("Appointment", appointments.get());
    // The condition "or 1 = 1" keeps all 300 rows, so only the if() inside the sum leaves out the
    // invalid ones.
    auto r = sql.Query("select sum(FEE) as TOTAL, avg(FEE) as AVERAGE, min(START_DATE) as FIRST_DAY, "
                       "sum(if(IS_VALID_REASON, FEE, 0)) as VALID_FEES, "
                       "sum(if(DURATION > 30, 1, 0)) as LONG_ONES from Appointment where IS_VALID_REASON or 1 = 1");
    EXPECT_EQ(r->FieldByName("TOTAL")->DataType(), ftCurrency);
    EXPECT_EQ(r->FieldByName("TOTAL")->AsCurrency(), Currency(3)); // 300 x 0.01, not 2.9999999
    EXPECT_EQ(r->FieldByName("AVERAGE")->AsCurrency(), Currency::FromRaw(100));
    EXPECT_EQ(r->FieldByName("VALID_FEES")->DataType(), ftCurrency);
    // Every tenth row is invalid, which leaves 270 x 100 raw units, or 2.70. The whole number 0 in
    // the other branch of the if() must not turn the column into a plain number.
    EXPECT_EQ(r->FieldByName("VALID_FEES")->AsCurrency(), Currency::FromRaw(27000));
    EXPECT_EQ(r->FieldByName("FIRST_DAY")->DataType(), ftDate);
    EXPECT_EQ(r->FieldByName("FIRST_DAY")->Value().toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(r->FieldByName("LONG_ONES")->AsInteger(), 150);

    // Columns by number, the classic empty variant of a statement, and a
    // date compared with a literal.
    auto byNumber = sql.Query("select NOTES, IS_VALID_REASON, count(*) as N from Appointment "
                              "where START_DATE >= '2024-03-28' group by 1, 2 order by 1, 2");
    EXPECT_EQ(byNumber->FieldByName("IS_VALID_REASON")->DataType(), ftBoolean);
    // March 28 falls on rows 27, 55, 83 and so on to 279, ten in all. Rows 55, 139 and 223 are
    // "Initial". All ten row numbers are odd, so none is a multiple of 10 and only True appears.
    EXPECT_EQ(Rows(*byNumber), (QStringList{"Follow-up|True|7", "Initial|True|3"}));
    auto empty = sql.Query("select NOTES, sum(FEE) as FEES from Appointment where 1 = 1 and 1 = 0 group by NOTES");
    EXPECT_TRUE(empty->IsEmpty());
    // No row is left to infer a type from, yet the column must still be money.
    EXPECT_EQ(empty->FieldByName("FEES")->DataType(), ftCurrency);
}

TEST(LocalSQL, ANumberComparedWithMoneyIsMoney)
{
    auto fees = std::make_unique<TMemTable>();
    fees->FieldDefs().Add("CODE", ftWideString, 8);
    fees->FieldDefs().Add("RATE", ftCurrency);
    fees->FieldDefs().Add("VISITS", ftInteger);
    fees->CreateDataSet();
    fees->AppendRecord({QStringLiteral("A"), CurrencyToVariant(Currency::Parse("4.99")), 5});
    fees->AppendRecord({QStringLiteral("B"), CurrencyToVariant(Currency::Parse("5")), 5});
    fees->AppendRecord({QStringLiteral("C"), CurrencyToVariant(Currency::Parse("120.5")), 5});
    TLocalSQL sql;
    sql.AddDataset("Fee", fees.get());
    struct TCase
    {
        const char *Where;
        QStringList Codes;
    } cases[] = {
        {"RATE > 5", {"C"}},
        {"RATE >= 5", {"B", "C"}},
        {"Fee.RATE = 4.99", {"A"}},
        {"\"RATE\" < 5", {"A"}},
        {"120.5 <= RATE", {"C"}},
        {"RATE <> 5 and VISITS = 5", {"A", "C"}},  // a whole number stays a whole number
        {"CODE = 'RATE > 5' or RATE = 0.0", {}},   // quoted text stays as written
    };
    // Row B sits exactly on 5, so > and >= must give different answers. The prefixed, quoted and
    // swapped spellings of the column must be recognised as money just as the bare name is.
    for (const TCase &c : cases) {
        auto r = sql.Query(QStringLiteral("select CODE from Fee where %1 order by CODE").arg(QLatin1String(c.Where)));
        EXPECT_EQ(Rows(*r), c.Codes) << c.Where;
    }
}

TEST(LocalSQL, RegistrationRulesAndFailures)
{
    auto a = Appointments();
    auto other = Appointments();
    // With one table empty and the other holding 300 rows, the count alone tells which of them the
    // name stands for.
    other->EmptyTable();
    TLocalSQL sql;
    sql.AddDataset("Appointment", a.get());
    sql.AddDataset("appointment", other.get()); // the first registration stays
    auto count = [&] { return sql.Query("select count(*) as N from Appointment")->FieldByName("N")->AsInteger(); };
    EXPECT_EQ(count(), 300);

    // A changed dataset is copied again; a filter is what the cursor shows.
    a->First();
    a->Delete();
    EXPECT_EQ(count(), 299);
    // The deleted row 0 lasted 30 minutes, so all 150 rows of 45 minutes are still there.
    a->SetFilter("DURATION = 45");
    a->SetFiltered(true);
    EXPECT_EQ(count(), 150);

    try {
        sql.Query("select NOPE from Appointment");
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "no such column: NOPE");
    }
    sql.Clear();
    EXPECT_THROW(sql.Query("select * from Appointment"), EDatabaseError);
    // After Clear the name is free, so this registration takes effect where the earlier one was
    // ignored.
    sql.AddDataset("Appointment", other.get());
    EXPECT_EQ(count(), 0);

    // A freed dataset gives its name back.
    other.reset();
    EXPECT_FALSE(sql.HasDataset("Appointment"));
    a->SetFiltered(false);
    // Had the destroyed table still held the name, this call would be ignored as a duplicate. With
    // the filter off, the count is back to 299.
    sql.AddDataset("Appointment", a.get());
    EXPECT_EQ(count(), 299);
}
