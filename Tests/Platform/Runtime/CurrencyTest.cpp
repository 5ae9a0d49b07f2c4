#include "Currency.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

Currency C(const char *text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

} // namespace

TEST(Currency, RoundToCentsIsHalfToEven)
{
    const struct { const char *in, *out; } cases[] = {
        {"0.125", "0.12"}, {"0.375", "0.38"}, {"-0.125", "-0.12"}, {"-0.375", "-0.38"},
        {"0.1251", "0.13"}, {"0.1249", "0.12"}, {"2.005", "2"}, {"2.015", "2.02"}, {"7", "7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(C(c.in).RoundToCents().ToString(), QString::fromLatin1(c.out)) << c.in;
}

TEST(Currency, TextRoundTripsExactly)
{
    for (const char *s : {"1234.5678", "-0.0001", "12", "0", "-922337203685477.5807", "922337203685477.5807"})
        EXPECT_EQ(C(s).ToString(), QString::fromLatin1(s));
    EXPECT_EQ(C("1234.5678").Raw(), 12345678);
    EXPECT_EQ(C("-0.0001").Raw(), -1);
}

TEST(Currency, ParseAcceptsAndRefuses)
{
    const struct { const char *in; qint64 raw; } good[] = {
        {".5", 5000}, {"1,234.50", 12345000}, {" 12 ", 120000}, {"+3", 30000},
        {"1.00005", 10001}, {"-1.00005", -10001}, {"1.00004", 10000}, {"1,000,000", 10000000000},
    };
    for (const auto &g : good) {
        Currency c;
        ASSERT_TRUE(Currency::TryParse(QString::fromLatin1(g.in), c)) << g.in;
        EXPECT_EQ(c.Raw(), g.raw) << g.in;
    }
    for (const char *bad : {"", "-", ".", "abc", "1.2.3", "12a", ",123", "1,,234", "1e5", "922337203685478"}) {
        Currency c = 7;
        EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(bad), c)) << bad;
        EXPECT_EQ(c, Currency(7)) << "untouched on failure: " << bad;
    }
    EXPECT_THROW(C("x"), EConvertError);
}

TEST(Currency, ArithmeticRoundsHalfAwayFromZero)
{
    EXPECT_EQ(C("0.0001") * C("0.5"), C("0.0001"));   // 0.00005 -> 0.0001
    EXPECT_EQ(C("-0.0001") * C("0.5"), C("-0.0001")); // symmetric
    EXPECT_EQ(C("0.0001") * C("0.4999"), C("0"));
    EXPECT_EQ(C("19.99") * 3, C("59.97"));
    EXPECT_EQ(C("100") * C("0.8"), C("80"));
    EXPECT_EQ(C("10") / 3, C("3.3333"));
    EXPECT_EQ(C("20") / 3, C("6.6667"));
    EXPECT_EQ(C("-20") / 3, C("-6.6667"));
    EXPECT_EQ(C("1.5") + C("2.25") - C("0.75"), C("3"));
    EXPECT_EQ(-C("1.5"), C("-1.5"));
    EXPECT_THROW(C("1") / 0, EZeroDivide);
    EXPECT_THROW(Currency::FromRaw(std::numeric_limits<qint64>::max()) * 2, EOverflow);
    // Products beyond 64 bits in the intermediate still come out right.
    EXPECT_EQ(C("900000000000") * C("0.01"), C("9000000000"));
}

// Two amounts of 900,000,000,000,000 once wrapped into a negative total; every
// way out of the range now raises instead.
TEST(Currency, SumsDifferencesAndNegationsRefuseToLeaveTheRange)
{
    const Currency huge = C("900000000000000"), top = Currency::FromRaw(std::numeric_limits<qint64>::max()),
                   bottom = Currency::FromRaw(std::numeric_limits<qint64>::min());
    EXPECT_THROW(huge + huge, EOverflow);
    EXPECT_THROW(-huge - huge, EOverflow);
    EXPECT_THROW(top + Currency::FromRaw(1), EOverflow);
    EXPECT_THROW(bottom - Currency::FromRaw(1), EOverflow);
    EXPECT_THROW(-bottom, EOverflow);
    Currency sum = huge;
    EXPECT_THROW(sum += huge, EOverflow);
    EXPECT_EQ(sum, huge) << "a refused sum leaves the total as it was";
    EXPECT_THROW(sum -= -huge, EOverflow);
    EXPECT_THROW((void)Currency(std::numeric_limits<qint64>::max()), EOverflow);
    EXPECT_THROW((void)Currency(std::numeric_limits<quint64>::max()), EOverflow);
    // The edges themselves are still reached.
    EXPECT_EQ(top - top + bottom, bottom);
    EXPECT_EQ(-top + top, Currency());
    EXPECT_EQ(huge + C("9000000000000") - huge, C("9000000000000"));
}

TEST(Currency, ComparesAndConvertsFromDouble)
{
    EXPECT_LT(C("-0.0001"), C("0"));
    EXPECT_GT(C("1"), C("0.9999"));
    EXPECT_EQ(Currency(5), C("5"));
    EXPECT_EQ(Currency::FromDouble(1.00005), C("1.0001")); // as written, not its binary neighbour
    EXPECT_EQ(Currency::FromDouble(-2.5), C("-2.5"));
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2), C("0.3"));
    EXPECT_DOUBLE_EQ(C("1234.5678").ToDouble(), 1234.5678);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(Currency::FromDouble(1e300), EConvertError);
}

TEST(Currency, RoundToAndTruncate)
{
    EXPECT_EQ(C("1.2345").RoundTo(2), C("1.23"));
    EXPECT_EQ(C("1.235").RoundTo(2), C("1.24"));
    EXPECT_EQ(C("-1.235").RoundTo(2), C("-1.24"));
    EXPECT_EQ(C("1.2399").Truncate(2), C("1.23"));
    EXPECT_EQ(C("-1.2399").Truncate(2), C("-1.23"));
    EXPECT_EQ(C("-1.9").Truncate(0), C("-1"));
}

TEST(Currency, FormatFloatMasks)
{
    const struct { const char *value, *mask, *out; } cases[] = {
        {"1234.5", "$#,0.00;($#,0.00)", "$1,234.50"},
        {"-1234.5", "$#,0.00;($#,0.00)", "($1,234.50)"},
        {"0", "$#,0.00;($#,0.00)", "$0.00"},
        {"-0.001", "$#,0.00;($#,0.00)", "$0.00"},
        {"-5", "$#0.00", "-$5.00"},
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"0.005", "0.00", "0.01"},
        {"-0.005", "0.00", "-0.01"},
        {"12.3456", "0.00", "12.35"},
        {"999.999", "#,##0.00", "1,000.00"},
        {"0.5", "#.##", ".5"},
        {"12.5", "0.0#", "12.5"},
        {"12.567", "0.0#", "12.57"},
        {"7", "000", "007"},
        {"0", "0.00;(0.00);\"Nil\"", "Nil"},
        {"123456789", "000-00-0000", "123-45-6789"}, {"1234567890", "000-00-0000", "1234-56-7890"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(C(c.value).FormatFloat(QString::fromLatin1(c.mask)), QString::fromLatin1(c.out))
            << c.value << " with " << c.mask;
}

TEST(Currency, TravelsInVariants)
{
    const QVariant v = CurrencyToVariant(C("12.34"));
    EXPECT_EQ(v.typeId(), qMetaTypeId<Currency>());
    EXPECT_EQ(VariantToCurrency(v), C("12.34"));
    EXPECT_DOUBLE_EQ(v.toDouble(), 12.34);
    EXPECT_EQ(v.toString(), QStringLiteral("12.34"));
    EXPECT_EQ(VariantToCurrency(QVariant()), Currency());
    EXPECT_EQ(VariantToCurrency(QVariant(QStringLiteral(""))), Currency());
    EXPECT_EQ(VariantToCurrency(QVariant(7)), C("7"));
    EXPECT_EQ(VariantToCurrency(QVariant(qint64(-3))), C("-3"));
    EXPECT_EQ(VariantToCurrency(QVariant(2.675)), C("2.675"));
    EXPECT_EQ(VariantToCurrency(QVariant(QStringLiteral("1,234.5"))), C("1234.5"));
    EXPECT_THROW(VariantToCurrency(QVariant(QStringLiteral("abc"))), EConvertError);
    EXPECT_EQ(v, CurrencyToVariant(C("12.34")));
}
