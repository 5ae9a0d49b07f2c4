/*
 * Checks a set of helpers: raising an exception whose class is chosen at run time, mapping
 * variants to database field types, reading loosely written JSON, building JSON and writing it as
 * ASCII text, and a local SQL base class without effect. The JSON reader and writer are also
 * tested against each other, by parsing written text back and comparing it with the object it came
 * from. Failures to parse are reported through an empty result, not an exception.
 */
#include "SOAGlobals.h"

#include <gtest/gtest.h>

TEST(SOAGlobals, RaiseSOAError)
{
    // The class named is the class raised, with the text given.
    bool raised = false;
    // An exception of another class ends in the empty catch-all and leaves raised false, so it is
    // reported by the check after the block.
    try {
        RaiseSOAError(ExceptionClassOf<EDatabaseError>(), QStringLiteral("gone"));
    } catch (const EDatabaseError &e) {
        raised = true;
        EXPECT_EQ(e.Message(), QStringLiteral("gone"));
    } catch (...) {
    }
    EXPECT_TRUE(raised);
    raised = false;
    try {
        // The narrower handler has to come first; placed after the one for Exception it would not
        // be reached.
        RaiseSOAError(nullptr, QStringLiteral("plain"));
    } catch (const EDatabaseError &) {
        ADD_FAILURE() << "a null class raises a plain Exception";
    } catch (const Exception &e) {
        raised = true;
        EXPECT_EQ(e.Message(), QStringLiteral("plain"));
    }
    EXPECT_TRUE(raised);
}

TEST(SOAGlobals, VariantToFieldType)
{
    // The variant's type decides, not the size of its value: qint64(1) is ftLargeint although 1
    // would fit a smaller field. quint8 shares ftSmallint with short, but quint16 becomes
    // ftInteger, as its maximum of 65535 exceeds a signed 16-bit range. CurrencyToVariant keeps an
    // amount distinguishable from a plain double, which would give ftFloat.
    const struct { QVariant v; TFieldType t; } cases[] = {
        {QVariant(QStringLiteral("text")), ftUnknown}, // Unicode text has no parameter type
        {QVariant(QByteArray("ansi")), ftString},
        {QVariant::fromValue<short>(1), ftSmallint},
        {QVariant::fromValue<quint8>(1), ftSmallint},
        {QVariant::fromValue<quint16>(1), ftInteger},
        {QVariant(1), ftInteger},
        {QVariant(1u), ftInteger},
        {QVariant(qint64(1)), ftLargeint},
        {QVariant(quint64(1)), ftLargeint},
        {QVariant(1.5), ftFloat},
        {QVariant(1.5f), ftFloat},
        {CurrencyToVariant(Currency(3)), ftCurrency},
        {QVariant(QDateTime::currentDateTime()), ftDateTime},
        {QVariant(QDate(2024, 1, 1)), ftDateTime},
        {QVariant(true), ftBoolean},
        {QVariant(), ftUnknown},
        {QVariant(QVariantList{1, 2}), ftUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VariantToFieldType(c.v), c.t) << c.v.typeName();
}

TEST(SOAGlobals, ParseJSONLeniently)
{
    const auto obj = ParseJSON(QStringLiteral("{\"userid\": 7, \"sessionid\": 12, \"expired\": false}"));
    // Stops the test on a failed parse, because the next lines dereference the result.
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->value(QStringLiteral("userid")).toInt(), 7);
    EXPECT_FALSE(obj->value(QStringLiteral("expired")).toBool());

    // Covers unquoted keys, a single-quoted string with an escaped apostrophe, trailing commas and
    // both comment styles. The \n is needed to end the // comment, and the comma after 2 must not
    // add a third element.
    const auto lenient = ParseJSON(QStringLiteral(
        "{ name: 'O\\'Brien \"Jr\"', list: [1, 2, ], // note\n /* block */ nested: {a: true,}, }"));
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->value(QStringLiteral("name")).toString(), QStringLiteral("O'Brien \"Jr\""));
    EXPECT_EQ(lenient->value(QStringLiteral("list")).toArray().size(), 2);
    EXPECT_TRUE(lenient->value(QStringLiteral("nested")).toObject().value(QStringLiteral("a")).toBool());
    // Text inside strict strings is left alone.
    EXPECT_EQ(ParseJSON(QStringLiteral("{\"u\": \"a, ] b: 'c' // d\"}"))->value(QStringLiteral("u")).toString(),
              QStringLiteral("a, ] b: 'c' // d"));

    // Unquoted text is accepted as a key but not as a value, so {a: b} fails. [1,2] and 42 are
    // refused because the top level must be an object here; ParseJSONValue below takes them.
    for (const char *bad : {"", "not json", "{", "{\"a\":}", "<html></html>", "{a: b}", "[1,2]", "42"})
        EXPECT_FALSE(ParseJSON(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(ParseJSONValue(QStringLiteral("[1,2,]")).isArray());
    EXPECT_EQ(ParseJSONValue(QStringLiteral("42")).toInt(), 42);
    EXPECT_TRUE(ParseJSONValue(QStringLiteral("nope")).isUndefined());
}

TEST(SOAGlobals, JSONTextIsCompactAsciiAndRoundTrips)
{
    QJsonObject root;
    root.insert(QStringLiteral("name"), QStringLiteral("Zoë – \U0001F600"));
    // The child is filled inside the callback because QJsonObject is a value type: changing a copy
    // after its insertion would not reach root.
    PutJSONObject(&root, QStringLiteral("patient"), [](QJsonObject &p) { p.insert(QStringLiteral("id"), 5); });
    PutJSONArray(&root, QStringLiteral("items"), [](QJsonArray &a) { a.append(1); a.append(QStringLiteral("x")); });
    const QJsonObject detached = PutJSONObject(nullptr, QStringLiteral("ignored"));
    EXPECT_TRUE(detached.isEmpty());

    const QString text = JSONToText(root);
    // QJsonObject keeps its keys sorted, so items comes first although name was inserted first. A
    // character beyond U+FFFF is written as its two surrogates, here d83d and de00.
    EXPECT_EQ(text, QStringLiteral(
        "{\"items\":[1,\"x\"],\"name\":\"Zo\\u00eb \\u2013 \\ud83d\\ude00\",\"patient\":{\"id\":5}}"));
    for (QChar c : text)
        EXPECT_LT(c.unicode(), 0x80);
    EXPECT_EQ(ParseJSON(text), root);
    EXPECT_EQ(JSONToText(std::optional<QJsonObject>()), QString());
}

TEST(SOAGlobals, BaseLocalSQLDoesNothing)
{
    TSOALocalSQL sql;
    // The base class takes a null dataset without complaint and answers queries with null, so a
    // caller must test the result before using it.
    sql.AddDataset(QStringLiteral("x"), nullptr);
    EXPECT_EQ(sql.ExecSQL(QStringLiteral("x"), nullptr, QStringLiteral("select 1")), nullptr);
}
