/*
 * Pins down how the conversion helpers in Variants.h read a QVariant as text, number, truth value
 * or date. Null input yields an empty or zero value, and the cases that throw expect
 * EConvertError. Dates and floating-point numbers convert into one another as days with the time
 * as the fraction. Every test calls the helpers directly on literal variants and shares no state.
 */
#include "DateUtils.h"
#include "Exceptions.h"
#include "Variants.h"

#include <gtest/gtest.h>

TEST(Variants, NullReadsAsZeroOrEmpty)
{
    // Both the invalid variant and a typed null from a query are Null.
    for (const QVariant &null : {QVariant(), QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<QString>())}) {
        EXPECT_TRUE(VarIsNull(null));
        EXPECT_EQ(VarToStr(null), QString());
        EXPECT_EQ(VarToInt(null), 0);
        EXPECT_EQ(VarToInt64(null), 0);
        EXPECT_EQ(VarToFloat(null), 0.0);
        EXPECT_FALSE(VarToBool(null));
        EXPECT_FALSE(VarToDateTime(null).isValid());
        EXPECT_EQ(VarToCurrency(null), Currency());
    }
    // A null QString inside a variant still counts as a text value, so only the wider
    // VarIsNullOrEmptyStr reports it.
    EXPECT_FALSE(VarIsNull(QVariant(QString())));
    EXPECT_TRUE(VarIsNullOrEmptyStr(QVariant(QString())));
    EXPECT_EQ(VarToStrDef(QVariant(), QStringLiteral("-")), QStringLiteral("-"));
}

TEST(Variants, Text)
{
    EXPECT_EQ(VarToStr(QVariant(42)), QStringLiteral("42"));
    EXPECT_EQ(VarToStr(QVariant(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(VarToStr(QVariant(true)), QStringLiteral("True"));
    // The smallest step in the fourth decimal keeps its sign and does not collapse to 0.
    EXPECT_EQ(VarToStr(CurrencyToVariant(Currency::Parse(QStringLiteral("-0.0001")))), QStringLiteral("-0.0001"));
    EXPECT_EQ(VarToStr(QVariant(QDate(2024, 3, 5))), QStringLiteral("2024-03-05"));
    EXPECT_EQ(VarToStr(QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)))), QStringLiteral("2024-03-05 09:07:03"));
}

TEST(Variants, Numbers)
{
    EXPECT_EQ(VarToInt(QVariant(QStringLiteral(" 17 "))), 17);
    EXPECT_EQ(VarToInt(QVariant(2.5)), 2); // half to even
    EXPECT_EQ(VarToInt(QVariant(3.5)), 4);
    EXPECT_EQ(VarToInt(QVariant(-2.5)), -2);
    EXPECT_EQ(VarToInt(CurrencyToVariant(Currency::Parse(QStringLiteral("2.5")))), 2);
    EXPECT_EQ(VarToInt(QVariant(QStringLiteral(""))), 0);
    EXPECT_EQ(VarToInt64(QVariant(QStringLiteral("9000000000"))), 9000000000LL);
    // 9000000000 lies above the int limit of 2147483647, so the conversion throws instead of
    // cutting off the high bits.
    EXPECT_THROW(VarToInt(QVariant(qint64(9000000000LL))), EConvertError);
    EXPECT_THROW(VarToInt(QVariant(QStringLiteral("abc"))), EConvertError);
    EXPECT_DOUBLE_EQ(VarToFloat(QVariant(QStringLiteral("1234.5"))), 1234.5);
    EXPECT_DOUBLE_EQ(VarToFloat(QVariant(QStringLiteral("1,234.5"))), 1234.5);
    // Day 0 is 1899-12-30, so noon on the 31st is one day and a half: 1.5.
    EXPECT_DOUBLE_EQ(VarToFloat(QVariant(QDateTime(QDate(1899, 12, 31), QTime(12, 0)))), 1.5);
    EXPECT_THROW(VarToFloat(QVariant(QStringLiteral("1.2.3"))), EConvertError);
}

TEST(Variants, Booleans)
{
    // Unknown text such as "maybe" reads as false here, whereas VarToInt throws on text it cannot
    // read.
    const struct { QVariant v; bool b; } cases[] = {
        {QStringLiteral("Y"), true}, {QStringLiteral("y"), true}, {QStringLiteral("T"), true},
        {QStringLiteral("true"), true}, {QStringLiteral("TRUE"), true}, {QStringLiteral("1"), true},
        {QStringLiteral("N"), false}, {QStringLiteral("F"), false}, {QStringLiteral("false"), false},
        {QStringLiteral(""), false}, {QStringLiteral("0"), false}, {QStringLiteral("maybe"), false},
        {1, true}, {0, false}, {0.0, false}, {true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarToBool(c.v), c.b) << c.v.toString().toStdString();
}

TEST(Variants, DateTimes)
{
    // Day 45292 is 2024-01-01, and 0.75 of 24 hours is 18:00.
    EXPECT_EQ(VarToDateTime(QVariant(45292.75)), QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    EXPECT_EQ(VarToDateTime(QVariant(45292)), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_EQ(VarToDateTime(QVariant(QDate(2024, 1, 1))), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_EQ(VarToDateTime(QVariant(QStringLiteral("2024-01-01 18:00:00"))), QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    EXPECT_EQ(VarToDateTime(QVariant(QStringLiteral("2024-01-01"))), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    // Day number 0 stands for no date, so neither 0.0 nor the bare time 0.5 gives a valid one.
    EXPECT_FALSE(VarToDateTime(QVariant(0.0)).isValid());
    EXPECT_FALSE(VarToDate(QVariant(0.5)).isValid());
    EXPECT_THROW(VarToDateTime(QVariant(QStringLiteral("soon"))), EConvertError);
    // An invalid date-time goes back as an invalid variant, which VarIsNull reports as null.
    EXPECT_FALSE(DateTimeToVariant(QDateTime()).isValid());
}
