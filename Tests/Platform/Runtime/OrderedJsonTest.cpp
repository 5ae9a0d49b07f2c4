/*
 * Checks a JSON writer that keeps members in the order they were added, which QJsonObject does not
 * do. Values go in through overloads of Add, and ToJson gives compact ASCII text that is compared
 * literally or read back by an independent parser. Much of the checking is about numbers: a
 * Currency is written as its exact decimal text, while a double is written as the shortest text
 * that reads back to the same double.
 */
#include "OrderedJson.h"

#include "Currency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cstdlib>
#include <string>
#include <limits>

#include <gtest/gtest.h>

TEST(OrderedJson, MembersKeepTheirOrderAndTypes)
{
    TOrderedJsonObject inner;
    // The names go in against the alphabet, so a writer that sorted them would fail the
    // comparison.
    inner.Add(QStringLiteral("b"), 1).Add(QStringLiteral("a"), 2);
    TOrderedJsonArray list;
    list.Add(inner).Add(QStringLiteral("x")).Add(qint64(7));
    TOrderedJsonObject o;
    o.Add(QStringLiteral("zeta"), 45657)
        .Add(QStringLiteral("alpha"), true)
        .Add(QStringLiteral("mid"), false)
        .Add(QStringLiteral("text"), QStringLiteral("P"))
        .Add(QStringLiteral("big"), qint64(1) << 40)
        .Add(QStringLiteral("whole"), 3.0)
        .Add(QStringLiteral("frac"), 0.25)
        .AddNull(QStringLiteral("none"))
        .Add(QStringLiteral("inner"), inner)
        .Add(QStringLiteral("list"), list);
    // A double with a whole value is written without a fraction, so 3.0 becomes 3, and qint64
    // keeps 1 << 40 = 1099511627776, which an int could not hold.
    EXPECT_EQ(o.ToJson(), QStringLiteral("{\"zeta\":45657,\"alpha\":true,\"mid\":false,\"text\":\"P\",\"big\":1099511627776,"
                                         "\"whole\":3,\"frac\":0.25,\"none\":null,\"inner\":{\"b\":1,\"a\":2},"
                                         "\"list\":[{\"b\":1,\"a\":2},\"x\",7]}"));
    EXPECT_EQ(TOrderedJsonObject().ToJson(), QStringLiteral("{}"));
}

TEST(OrderedJson, EscapesControlQuotesAndNonAscii)
{
    // The text must read back unchanged through any JSON reader.
    const QString text = QStringLiteral("Caf\u00e9 \"q\" \\ /\n\t\r\b\f\x01 \u20ac ") + QString::fromUtf8("\xF0\x9F\x98\x80");
    TOrderedJsonObject o;
    o.Add(QStringLiteral("k\u00e9y"), text);
    const QString json = o.ToJson();
    for (const QChar c : json)
        EXPECT_LT(c.unicode(), 0x7F) << "non-ASCII or DEL left in " << json.toStdString();
    EXPECT_TRUE(json.contains(QLatin1String("Caf\\u00e9"))) << json.toStdString();
    // JSON escapes are UTF-16 units, so U+1F600 outside the basic plane takes a surrogate pair of
    // two escapes.
    EXPECT_TRUE(json.contains(QLatin1String("\\ud83d\\ude00"))) << json.toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc.object().value(QStringLiteral("k\u00e9y")).toString(), text);
}

TEST(OrderedJson, NonFiniteNumbersAreNull)
{
    TOrderedJsonObject o;
    o.Add(QStringLiteral("n"), std::numeric_limits<double>::quiet_NaN())
        .Add(QStringLiteral("i"), std::numeric_limits<double>::infinity());
    // JSON has no token for NaN or infinity; writing them as they are would make the whole text
    // unreadable to a parser.
    EXPECT_EQ(o.ToJson(), QStringLiteral("{\"n\":null,\"i\":null}"));
}

TEST(OrderedJson, MoneyIsItsExactDecimalTextUnderAnyLocale)
{
    const QLocale before;
    // German writes a decimal comma, which inside JSON would split the number into two values.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOrderedJsonObject o;
    o.Add(QStringLiteral("a"), Currency::Parse(QStringLiteral("1234.5")))
        .Add(QStringLiteral("b"), Currency::Parse(QStringLiteral("-0.0001")))
        .Add(QStringLiteral("c"), Currency(12))
        .Add(QStringLiteral("d"), Currency::Parse(QStringLiteral("90071992547409.9999")));
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(before);
    EXPECT_EQ(o.ToJson(), QStringLiteral("{\"a\":1234.5,\"b\":-0.0001,\"c\":12,\"d\":90071992547409.9999}"));
}

TEST(OrderedJson, JsonWritesMoneyAmountsExactly)
{
    // Amounts with cents that a double holds only approximately: written as
    // money they are their own text; written from a double (a caller that
    // holds one) they are the double's shortest text, which reads back to the
    // same double and, up to 15 digits, is the amount itself.
    const char *const amounts[] = {"0.1",           "0.29",           "-0.07",          "1234.56",
                                   "12345.67",      "-45678.91",      "99999.99",       "1000000.01",
                                   "21474836.47",   "123456789.99",   "9876543210.12",  "123456789012.34",
                                   "9007199254740.99"};
    for (const char *text : amounts) {
        // Parsing the text directly keeps a double out of the money path, so any inexact digit
        // would come from the writer.
        const Currency amount = Currency::Parse(QString::fromLatin1(text));
        TOrderedJsonObject money, number;
        money.Add(QStringLiteral("a"), amount);
        number.Add(QStringLiteral("a"), amount.ToDouble());
        EXPECT_EQ(money.ToJson().toStdString(), "{\"a\":" + std::string(text) + "}");
        EXPECT_EQ(number.ToJson().toStdString(), "{\"a\":" + std::string(text) + "}");
        // Cuts the bare number out of the object: the five characters {"a": go from the front and
        // the closing brace from the end, leaving 0.1 of {"a":0.1}.
        const QByteArray written = number.ToJson().mid(5).chopped(1).toLatin1();
        EXPECT_EQ(std::strtod(written.constData(), nullptr), amount.ToDouble()) << text;
    }
    // A double that no short text names still reads back as itself.
    for (const double value : {0.1 + 0.2, 1.0 / 3.0, -2.0 / 3.0 * 1e-7, 922337203685477.58, 1234.56 * 3}) {
        TOrderedJsonObject number;
        number.Add(QStringLiteral("a"), value);
        // 0.1 + 0.2, for example, needs 17 digits, 0.30000000000000004; cut to 15 it would read
        // back as 0.3, a different double.
        const QByteArray written = number.ToJson().mid(5).chopped(1).toLatin1();
        EXPECT_EQ(std::strtod(written.constData(), nullptr), value) << written.constData();
    }
    // Beyond a double's 15 exact digits only the money overload keeps the cents.
    for (const char *text : {"922337203685477.58", "-922337203685477.58", "90071992547409.99"}) {
        TOrderedJsonObject money;
        money.Add(QStringLiteral("a"), Currency::Parse(QString::fromLatin1(text)));
        // Near 922337203685477.58 neighbouring doubles lie 0.125 apart, so cents cannot pass
        // through one. The raw count, 9223372036854775800, is just below the qint64 limit.
        EXPECT_EQ(money.ToJson().toStdString(), "{\"a\":" + std::string(text) + "}");
    }
}
