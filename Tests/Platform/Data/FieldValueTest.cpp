/*
 * Checks that single values can be read from and written to a dataset's current row by column
 * name. The tests start from a fresh two-row table, a filled row first and an all-Null row last,
 * with the cursor on the filled one. They then move the cursor or edit the row and compare what
 * the readers return. The readers accept a dataset reference as well as a pointer, and the pointer
 * may be null.
 */
#include "FieldValue.h"
#include "MemTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace FieldValueTestLocal {

// One row with a value in every column, one with Nulls: ID, NAME, FLAG, AMOUNT, VISIT.
std::unique_ptr<TMemTable> MakeRows()
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("NAME", ftWideString, 30);
    t->FieldDefs().Add("FLAG", ftWideString, 3);
    t->FieldDefs().Add("AMOUNT", ftCurrency);
    t->FieldDefs().Add("VISIT", ftDateTime);
    t->CreateDataSet();
    // The flag is stored as " y ", so a Yes that compared without trimming and ignoring case would
    // fail. Raw money counts ten-thousandths: 125000 is 12.50.
    t->AppendRecord({7, QStringLiteral("Adams"), QStringLiteral(" y "), CurrencyToVariant(Currency::FromRaw(125000)),
                     QDateTime(QDate(2024, 3, 5), QTime(9, 30))});
    t->AppendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // The tests read without positioning first, so the cursor has to be left on the filled row.
    t->First();
    return t;
}

} // namespace FieldValueTestLocal

TEST(FieldValue, ReadsTheValuesOfARow)
{
    const auto rows = FieldValueTestLocal::MakeRows();
    EXPECT_EQ(FieldValue::Integer(*rows, "ID"), 7);
    EXPECT_EQ(FieldValue::Text(*rows, "NAME"), QStringLiteral("Adams"));
    EXPECT_TRUE(FieldValue::Yes(*rows, "FLAG"));
    EXPECT_EQ(FieldValue::Money(*rows, "AMOUNT"), Currency::FromRaw(125000));
    EXPECT_EQ(FieldValue::Date(*rows, "VISIT"), QDate(2024, 3, 5));
    EXPECT_EQ(FieldValue::DateTime(rows.get(), "VISIT"), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
}

// A Null value, a column the answer lacks and no dataset at all read the same:
// as nothing, never as an error.
TEST(FieldValue, NullMissingFieldAndNoDataSetReadAsNothing)
{
    const auto rows = FieldValueTestLocal::MakeRows();
    // Moves to the all-Null row, which the "Null" case below reads through its real column names.
    rows->Last();
    const struct
    {
        const char *Case;
        const TDataSet *Row;
        const char *Field;
    } cases[] = {
        {"Null", rows.get(), nullptr},
        {"missing field", rows.get(), "NO_SUCH_FIELD"},
        {"no dataset", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // A case without a Field lets each reader ask for its own column, and a case with one puts
        // that name in its place. Integer thus asks for ID in the "Null" case but for
        // NO_SUCH_FIELD in the "missing field" case.
        const auto field = [&c](const char *AName) { return c.Field ? c.Field : AName; };
        EXPECT_EQ(FieldValue::Integer(c.Row, field("ID")), 0);
        EXPECT_EQ(FieldValue::Text(c.Row, field("NAME")), QString());
        EXPECT_FALSE(FieldValue::Yes(c.Row, field("FLAG")));
        EXPECT_EQ(FieldValue::Money(c.Row, field("AMOUNT")), Currency());
        EXPECT_FALSE(FieldValue::Date(c.Row, field("VISIT")).isValid());
        EXPECT_FALSE(FieldValue::DateTime(c.Row, field("VISIT")).isValid());
    }
}

TEST(FieldValue, YesTakesOnlyY)
{
    const auto rows = FieldValueTestLocal::MakeRows();
    // "YES" starts with the right letter and still counts as no, so the whole trimmed text has to
    // match, not its first character.
    for (const char *text : {"N", "YES", "1", "T", ""}) {
        SCOPED_TRACE(text);
        rows->Edit();
        rows->FieldByName(QStringLiteral("FLAG"))->SetAsString(QString::fromLatin1(text));
        rows->Post();
        EXPECT_FALSE(FieldValue::Yes(*rows, "FLAG"));
    }
}

TEST(FieldValue, SetWritesOnlyAFieldTheRowHas)
{
    const auto rows = FieldValueTestLocal::MakeRows();
    rows->Edit();
    FieldValue::Set(rows.get(), "NAME", QStringLiteral("Baker"));
    // This call and the next have nothing to write to and must return quietly. An exception from
    // either would end the test before Post.
    FieldValue::Set(rows.get(), "NO_SUCH_FIELD", 3);
    FieldValue::Set(nullptr, "NAME", QStringLiteral("Clark"));
    rows->Post();
    EXPECT_EQ(FieldValue::Text(*rows, "NAME"), QStringLiteral("Baker"));
}
