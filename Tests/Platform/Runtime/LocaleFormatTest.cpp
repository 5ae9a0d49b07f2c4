// The one number-text conversion shared by the editors and the datasets.
#include "Currency.h"
#include "LocaleFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleFormat, StoredNumberTextRoundTripsIncludingExponents)
{
    for (double v : {0.0, 1.5, -1234.5, 0.0001, 1e20, -3.25e-7, 123456789012.25}) {
        double back = 0;
        // The last argument admits exponents. The comparison below has no tolerance, so the text
        // must carry enough digits to name the same double again.
        ASSERT_TRUE(LocaleFormat::TextToFloat(LocaleFormat::FloatToText(v), back, true)) << v;
        EXPECT_EQ(back, v);
    }
    double v = 0;
    EXPECT_TRUE(LocaleFormat::TextToFloat("1.5E+20", v, true));
    EXPECT_EQ(v, 1.5e20);
    // Typed input takes no exponent; a stray "E" is refused either way.
    EXPECT_FALSE(LocaleFormat::TextToFloat("1.5E+20", v));
    for (const char *bad : {"E5", "1E", "1E+", "1E5.5", "1E-+5", "1,000E3,0"})
        EXPECT_FALSE(LocaleFormat::TextToFloat(bad, v, true)) << bad;
}

TEST(LocaleFormat, ExactMoneyFormAndItsReadingAgree)
{
    const struct
    {
        // Raw counts ten-thousandths of the currency unit: 12345000 is 1234.5000.
        qint64 Raw;
        const char *Text;
    } cases[] = {
        {12345000, "$1,234.50"}, {-120000, "($12.00)"}, {50, "$0.01"}, // half a cent rounds away from zero
        {-50, "($0.01)"},        {49, "$0.00"},          {-49, "$0.00"}, // no negative zero
        {99999999999990000LL, "$9,999,999,999,999.00"},
    };
    for (const auto &c : cases) {
        const QString text = LocaleFormat::FormatMoney(Currency::FromRaw(c.Raw), 2);
        EXPECT_EQ(text, QString::fromLatin1(c.Text)) << c.Raw;
        Currency back;
        ASSERT_TRUE(LocaleFormat::TextToMoney(text, back)) << c.Text;
        // The text holds only two places, so reading it gives the rounded amount: raw 50 prints as
        // $0.01 and comes back as raw 100.
        EXPECT_EQ(back, Currency::FromRaw(c.Raw).RoundTo(2)) << c.Text;
    }
    EXPECT_EQ(LocaleFormat::FormatMoney(Currency::FromRaw(12345), 4), "$1.2345");
    EXPECT_EQ(LocaleFormat::FormatMoney(Currency(7), 0), "$7");
    // Places beyond the currency's only where the amount needs them.
    const struct
    {
        qint64 Raw;
        int Max;
        const char *Text;
    } upTo[] = {{185000, 4, "$18.50"}, {3333, 4, "$0.3333"}, {185500, 4, "$18.55"}, {185550, 4, "$18.555"},
                {185555, 2, "$18.56"}, {-120000, 4, "($12.00)"}, {70000, 0, "$7"}};
    // Two places are the usual minimum and Max the limit: raw 185550 is 18.5550 and loses only its
    // last zero, while raw 185555 with Max 2 rounds to 18.56. A Max of 0 overrides the minimum and
    // gives "$7".
    for (const auto &u : upTo)
        EXPECT_EQ(LocaleFormat::FormatMoneyUpTo(Currency::FromRaw(u.Raw), u.Max), QString::fromLatin1(u.Text)) << u.Raw;

    const struct
    {
        const char *Text;
        qint64 Raw;
    } readings[] = {{"-$3", -30000}, {" 1234.5678 ", 12345678}, {".5", 5000}, {"$ 12", 120000},
                    {"(-$2)", 20000}, {"1e3", 10000000}};
    // Parentheses and a minus sign each negate, so "(-$2)" is plus 2. Money takes an exponent
    // without being asked, unlike TextToFloat: "1e3" is 1000, raw 10000000.
    for (const auto &r : readings) {
        Currency c;
        ASSERT_TRUE(LocaleFormat::TextToMoney(r.Text, c)) << r.Text;
        EXPECT_EQ(c.Raw(), r.Raw) << r.Text;
    }
    Currency c;
    // "1e20" is well formed but would need a raw count of 1e24, far beyond a qint64.
    for (const char *bad : {"", "$", "()", "12$", "abc", "1e20"})
        EXPECT_FALSE(LocaleFormat::TextToMoney(bad, c)) << bad;
}

} // namespace
