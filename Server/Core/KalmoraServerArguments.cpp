/*
 * Decides whether a value sent for a write argument fits what the argument was declared to be.
 * Declarations are made first, from tokens, catalogue columns or SQL types; TypedArgument settles
 * the kind for the latter two. Fault then tests one value against one declaration and returns an
 * empty text or a phrase to follow the argument's name, going through JsonFault for nested fields.
 * IDsToFind reads IDs with the same helpers as Fault, so both see the same numbers. Nothing here
 * writes or keeps state beyond constant lookup tables.
 */
#include "Core/KalmoraServerArguments.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Currency.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "KalmoraRemittance.h"
#include "Variants.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace KalmoraServerArguments {

namespace {

using K = TKalmoraArgKind;

// Blank text counts as no value, like Null. Fault accepts that for each kind but RequiredID, so
// the parsing helpers below rarely meet it.
bool Empty(const QVariant &v)
{
    return v.isNull() || !v.isValid() || ((v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) &&
                                          v.toString().trimmed().isEmpty());
}

bool IsMoney(const QVariant &v)
{
    return v.typeId() == qMetaTypeId<Currency>();
}

bool Textual(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// A whole number as sent: an integer, a whole double or its text.
bool WholeNumber(const QVariant &v, qint64 &AOut)
{
    if (IsMoney(v)) {
        // Raw counts ten-thousandths: 12.0000 is 120000 and gives 12, while 12.5 is 125000 and
        // leaves 5000, so it is refused. AOut is set even then; callers must test the result
        // before they read it.
        const Currency c = VariantToCurrency(v);
        AOut = c.Raw() / 10000;
        return c.Raw() % 10000 == 0;
    }
    bool ok = false;
    const double d = Textual(v) ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    // Whole numbers up to 9e15 lie below 2^53, so a double holds each exactly and the cast to
    // qint64 cannot overflow. Text such as "7.0" or "1e3" passes as 7 and 1000.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 9e15 || d != std::floor(d))
        return false;
    AOut = qint64(d);
    return true;
}

// An amount as sent (Currency, a number or its text); false beyond what
// Currency holds.
bool AmountOf(const QVariant &v, Currency &AOut)
{
    if (IsMoney(v)) {
        AOut = VariantToCurrency(v);
        return true;
    }
    bool ok = false;
    const double d = Textual(v) ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    // Checked before the conversion: below 1e12 the raw count of ten-thousandths stays below 1e16,
    // well inside 64 bits.
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 1e12)
        return false;
    // Text is parsed straight to Currency where that works, which spares it the rounding of a
    // double; the double serves numbers and text that TryParse refuses. TryParse has filled AOut
    // before the conditional reads it.
    AOut = Textual(v) && Currency::TryParse(v.toString().trimmed(), AOut) ? AOut : Currency::FromDouble(d);
    return true;
}

// The day a value names: a date, a date-time, a day number or ISO text.
// Day 0 (1899-12-30) carries a time of day alone and counts as none.
QString DateFault(const QVariant &v)
{
    QDateTime at;
    const int id = v.typeId();
    if (id == QMetaType::QDate || id == QMetaType::QDateTime || !Textual(v)) {
        qint64 whole = 0;
        // A plain 0 is the empty day and passes before any conversion. Dates are kept out of this
        // test because they are not day numbers.
        if (id != QMetaType::QDate && id != QMetaType::QDateTime && WholeNumber(v, whole) && whole == 0)
            return QString();
        at = VarToDateTime(v);
    } else {
        const QString s = v.toString().trimmed();
        // Text must open with a full ISO day: "2024-02-30" or a day number sent as text leaves the
        // date-time invalid and is refused below. Anything after the tenth character must make the
        // whole text readable as a date-time.
        const QDate day = QDate::fromString(s.left(10), Qt::ISODate);
        // For a bare day the time may come back invalid; QDateTime then takes midnight, so the
        // value stays valid.
        if (day.isValid() && (s.size() == 10 || VarToDateTime(v).isValid()))
            at = QDateTime(day, VarToDateTime(v).time());
    }
    if (!at.isValid())
        return QStringLiteral("is no date");
    // Must come before the year check, which would refuse day 0 for its year 1899.
    if (at.date() == ZeroDate())
        return QString();
    if (at.date().year() < 1900 || at.date().year() > 2100)
        return QStringLiteral("is not between the years 1900 and 2100");
    return QString();
}

QString Shown(const QVariant &v)
{
    // Keeps a refusal short when a long text was sent in place of a number or date.
    const QString s = v.toString();
    return s.size() > 24 ? s.left(24) + QStringLiteral("...") : s;
}

// Matches a word anywhere in the name and by case, so callers pass upper-cased names. "PAID" also
// claims a column called "UNPAID"; a word added to a list can therefore change the kind of columns
// that merely contain it.
bool Named(const QString &AColumn, std::initializer_list<const char *> AWords)
{
    for (const char *w : AWords)
        if (AColumn.contains(QLatin1String(w)))
            return true;
    return false;
}

// The items of an ID list as sent: a list, a JSON array or a comma list.
QVariantList ListItems(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    const QString text = v.toString().trimmed();
    // Malformed JSON yields no items here; Fault turns text without items into a refusal.
    if (text.startsWith(u'['))
        return QJsonDocument::fromJson(text.toUtf8()).array().toVariantList();
    QVariantList items;
    // "3,,7" gives 3 and 7, but "3, ,7" keeps a blank item, which Fault refuses as no ID.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        items << part.trimmed();
    return items;
}

} // namespace

// The first field of a JSON object (of each object of an array) that is none
// of its kind, and why; a value of another shape is left to its handler.
static QString JsonFault(const TKalmoraArguments &AFields, const QJsonValue &AValue)
{
    if (AValue.isArray()) {
        for (const QJsonValue &v : AValue.toArray())
            if (const QString why = JsonFault(AFields, v); !why.isEmpty())
                return why;
        return QString();
    }
    const QJsonObject o = AValue.toObject();
    for (const TKalmoraArgument &f : AFields) {
        const auto it = o.constFind(f.Name);
        // Even a RequiredID passes when its key is absent; a key present with null is faulted as
        // missing.
        if (it == o.constEnd())
            continue;
        // Nested JSON is already parsed, so it recurses directly instead of going through Fault,
        // which expects JSON text.
        const QString why = f.Kind == K::Json ? (f.Fields ? JsonFault(*f.Fields, *it) : QString()) : Fault(f, it->toVariant());
        // Each level puts its own name in front, giving for example "field Lines field FeeID is
        // missing". Both arguments go in with one call, so a "%1" inside a user's value is not
        // substituted again.
        if (!why.isEmpty())
            return QStringLiteral("field %1 %2").arg(f.Name, why);
    }
    return QString();
}

TKalmoraArgument JsonFields(const char *AName, TKalmoraArguments AFields)
{
    // The field list is shared and constant: copies of the argument point to the same list.
    return {QLatin1String(AName), K::Json, 0, std::make_shared<const TKalmoraArguments>(std::move(AFields)), {}};
}

// The kind a column's type and name make of a value stored there.
static TKalmoraArgument TypedArgument(const QString &AName, TFieldType AType, int ASize)
{
    // Field types the switch does not list leave the argument Unchecked.
    TKalmoraArgument a{AName, K::Unchecked, 0, {}, {}};
    const QString &n = a.Name;
    switch (AType) {
    case ftDate: case ftDateTime: case ftTimeStamp:
        a.Kind = K::Date;
        break;
    case ftCurrency: case ftBCD: case ftFMTBcd: case ftFloat:
        // The first match wins: "UNITS_PAID" is a Quantity, not Money. A name ending in "_4" is
        // held back from Money and becomes an Amount, which does not insist on whole cents.
        a.Kind = Named(n, {"UNITS", "QUANTITY", "VISITS"})                                       ? K::Quantity
                 : Named(n, {"AMOUNT", "CHARGE", "PAID", "COPAY", "DEDUCTIBLE"}) && !n.endsWith(QLatin1String("_4")) ? K::Money
                                                                                                  : K::Amount;
        break;
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        // The ID test comes first, so "VISITS_ID" is an ID and not a Quantity. It asks for the
        // underscore, so "PAID" does not count as one.
        a.Kind = n == QLatin1String("ID") || n.endsWith(QLatin1String("_ID"))       ? K::ID
                 : Named(n, {"DURATION", "MINUTE", "_TIME"})                         ? K::Minutes
                 : Named(n, {"UNITS", "QUANTITY", "VISITS"})                         ? K::Quantity
                                                                                     : K::Integer;
        break;
    case ftString: case ftWideString: case ftFixedChar:
        a.Kind = K::Text;
        a.Size = ASize > 0 ? ASize : 255;
        break;
    case ftMemo: case ftFmtMemo: case ftWideMemo:
        a.Kind = K::Text;
        a.Size = 1 << 20; // a note, not a file
        break;
    default:
        break;
    }
    return a;
}

TKalmoraArgument ColumnArgument(const QString &ATable, const QString &AColumn)
{
    const QString name = AColumn.toUpper();
    if (const TCatalogueTable *table = ServerCataloguePlan().FindTable(ATable.toUpper()))
        for (const TCatalogueColumn &c : table->Columns)
            if (c.Name == name)
                return TypedArgument(name, c.DataType, c.Size);
    // A column (or table) an area makes of its own: its type is read from
    // the database once the schema stands.
    return {ATable.toUpper() + QLatin1Char('.') + name, K::Unchecked, 0, {}, {}};
}

TKalmoraArgument SchemaArgument(const QString &AColumn, const QString &ASqlType)
{
    static const QRegularExpression sized(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString type = ASqlType.trimmed().toUpper();
    const QString name = AColumn.toUpper();
    // "VARCHAR(16)" gives size 16; a size that reads as 0 falls back to TypedArgument's 255.
    if (const QRegularExpressionMatch m = sized.match(type); m.hasMatch())
        return TypedArgument(name, ftString, m.captured(1).toInt());
    const auto is = [&type](std::initializer_list<const char *> AWords) {
        for (const char *w : AWords)
            if (type == QLatin1String(w))
                return true;
        return false;
    };
    // One field type stands for each family, since TypedArgument treats the family alike. A type
    // that matches nothing becomes ftUnknown and so stays Unchecked.
    const TFieldType field = is({"DATE", "DATETIME", "TIMESTAMP"})                   ? ftDate
                             : is({"CURRENCY"})                                      ? ftCurrency
                             : is({"DOUBLE", "FLOAT", "REAL", "NUMERIC", "DECIMAL"}) ? ftFloat
                             : is({"INTEGER", "INT", "BIGINT", "SMALLINT"})          ? ftInteger
                             : type.contains(QLatin1String("TEXT")) || is({"MEMO"})  ? ftMemo
                                                                                     : ftUnknown;
    return TypedArgument(name, field, 0);
}

// The result keeps the order of AColumns, as arguments are matched by position. ACount must not
// exceed the array's length.
TKalmoraArguments Columns(const char *ATable, const char *const *AColumns, int ACount)
{
    TKalmoraArguments out;
    for (int i = 0; i < ACount; ++i)
        out.push_back(ColumnArgument(QLatin1String(ATable), QLatin1String(AColumns[i])));
    return out;
}

TKalmoraArguments Declared(std::initializer_list<const char *> ATokens)
{
    static const QHash<QString, K> kinds = {{QStringLiteral("id"), K::ID},
                                            {QStringLiteral("id!"), K::RequiredID},
                                            {QStringLiteral("key"), K::Key},
                                            {QStringLiteral("date"), K::Date},
                                            {QStringLiteral("money"), K::Money},
                                            {QStringLiteral("amount"), K::Amount},
                                            {QStringLiteral("quantity"), K::Quantity},
                                            {QStringLiteral("minutes"), K::Minutes},
                                            {QStringLiteral("integer"), K::Integer},
                                            {QStringLiteral("text"), K::Text},
                                            {QStringLiteral("ids"), K::IDList}};
    TKalmoraArguments out;
    for (const char *t : ATokens) {
        const QString whole = QLatin1String(t);
        if (whole == QLatin1String("-")) {
            // An unchecked argument still takes its place, or every later declaration would shift
            // onto the wrong argument.
            out.push_back({});
            continue;
        }
        // The table is cut off first: "Incident=id!@INCIDENT" leaves the token "Incident=id!" and
        // the table "INCIDENT".
        const QString token = whole.section(u'@', 0, 0), table = whole.section(u'@', 1).toUpper();
        const int eq = token.indexOf(u'=');
        if (eq < 0) {
            out.push_back(ColumnArgument(token.section(u'.', 0, 0), token.section(u'.', 1)));
        } else {
            const QString kind = token.mid(eq + 1).section(u':', 0, 0);
            // Without this a misspelt kind would come out of the lookup as the zero value,
            // Unchecked, and silently switch the check off.
            if (!kinds.contains(kind))
                throw Exception(QStringLiteral("Unknown argument kind <%1>.").arg(whole));
            // "Note=text:40" gives size 40. Without a number the size is 0, which Fault takes as
            // no limit.
            out.push_back({token.left(eq), kinds.value(kind), token.mid(eq + 1).section(u':', 1).toInt(), {}, {}});
        }
        if (!table.isEmpty()) {
            // A column the catalogue does not know is Unchecked, so a table named after it raises
            // here as well.
            if (out.back().Kind != K::ID && out.back().Kind != K::RequiredID && out.back().Kind != K::Key
                && out.back().Kind != K::IDList)
                throw Exception(QStringLiteral("<%1> names a table, but is no ID.").arg(whole));
            out.back().Table = table;
        }
    }
    return out;
}

// A name of a column or parameter in words: "CLIENT_ID" and "ClientID" read
// "client ID".
QString PlainName(const QString &AName)
{
    QString words;
    const QString name = AName.toUpper() == AName ? AName.toLower() : AName;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'_') {
            words += u' ';
            continue;
        }
        // A space goes in only where a capital follows a small letter, so the "ID" of "ClientID"
        // stays together.
        if (c.isUpper() && i > 0 && name.at(i - 1).isLower())
            words += u' ';
        words += c;
    }
    words = words.toLower();
    // Restores the capitals lost to lower-casing. A name that is just "ID" has no space before it
    // and stays "id".
    if (words.endsWith(QLatin1String(" id")))
        words.replace(words.size() - 2, 2, QStringLiteral("ID"));
    return words.isEmpty() ? QStringLiteral("value") : words;
}

QString Fault(const TKalmoraArgument &AArgument, const QVariant &AValue)
{
    if (AArgument.Kind == K::Unchecked)
        return QString();
    if (Empty(AValue))
        return AArgument.Kind == K::RequiredID ? QStringLiteral("is missing") : QString();
    // Scratch values for the cases below, meaningful only once WholeNumber or AmountOf has
    // returned true.
    qint64 whole = 0;
    Currency amount;
    switch (AArgument.Kind) {
    case K::ID:
    case K::RequiredID:
    case K::Key:
        if (!WholeNumber(AValue, whole) || whole > 0x7fffffff)
            return QStringLiteral("<%1> is no ID").arg(Shown(AValue));
        if (AArgument.Kind == K::Key && whole < 0)
            return QStringLiteral("%1 names no record (a record's ID, or 0 for the whole process)").arg(whole);
        // The lowest value is 1 for a RequiredID and -1 for an ID, where 0 and -1 mean none. A Key
        // gets here only at 0 or above and passes.
        if (whole < (AArgument.Kind == K::RequiredID ? 1 : -1))
            return QStringLiteral("%1 is no ID (IDs are positive)").arg(whole);
        return QString();
    case K::Date:
        if (const QString why = DateFault(AValue); !why.isEmpty())
            return QStringLiteral("<%1> %2").arg(Shown(AValue), why);
        return QString();
    case K::Money:
        if (!AmountOf(AValue, amount))
            return QStringLiteral("<%1> is no amount").arg(Shown(AValue));
        if (!KalmoraRemittance::IsPostableAmount(amount))
            return QStringLiteral("%1 is no amount in whole cents below 100,000,000.00").arg(Shown(AValue));
        return QString();
    case K::Amount:
        if (!AmountOf(AValue, amount))
            return QStringLiteral("<%1> is no amount").arg(Shown(AValue));
        // Both ends are exclusive: the limit itself is refused, with either sign.
        if (!(amount < KalmoraRemittance::AmountLimit() && -KalmoraRemittance::AmountLimit() < amount))
            return QStringLiteral("%1 is not below 100,000,000.00").arg(Shown(AValue));
        return QString();
    case K::Quantity:
        if (!AmountOf(AValue, amount))
            return QStringLiteral("<%1> is no number").arg(Shown(AValue));
        // Both ends are inclusive, and fractions such as 1.5 pass because the value is read as an
        // amount.
        if (!(amount <= Currency(1000000) && Currency(-1000000) <= amount))
            return QStringLiteral("%1 is not within 1,000,000").arg(Shown(AValue));
        return QString();
    case K::Minutes:
        if (!WholeNumber(AValue, whole))
            return QStringLiteral("<%1> is no number of minutes").arg(Shown(AValue));
        if (whole < 0 || whole > 24 * 60)
            return QStringLiteral("%1 is not within a day's 1,440 minutes").arg(whole);
        return QString();
    case K::Integer:
        if (!WholeNumber(AValue, whole) || whole > 0x7fffffff || whole < -0x7fffffff)
            return QStringLiteral("<%1> is no whole number").arg(Shown(AValue));
        return QString();
    case K::Text: {
        // Binary values are measured in bytes, text in UTF-16 units, so a character outside the
        // basic plane counts as two.
        const qsizetype length = AValue.typeId() == QMetaType::QByteArray ? AValue.toByteArray().size() : AValue.toString().size();
        if (AArgument.Size > 0 && length > AArgument.Size)
            return QStringLiteral("takes at most %1 characters (%2 given)").arg(AArgument.Size).arg(length);
        return QString();
    }
    case K::IDList: {
        const QVariantList items = ListItems(AValue);
        // An empty list value has no text and passes as no IDs; text that holds no items, such as
        // ",", is refused.
        if (items.isEmpty() && !AValue.toString().trimmed().isEmpty())
            return QStringLiteral("<%1> is no list of IDs").arg(Shown(AValue));
        // Stricter than a single ID: 0 and -1 do not stand for none inside a list.
        for (const QVariant &item : items)
            if (!WholeNumber(item, whole) || whole > 0x7fffffff || whole < 1)
                return QStringLiteral("<%1> in <%2> is no ID (IDs are positive)").arg(Shown(item), Shown(AValue));
        return QString();
    }
    case K::Json: {
        if (!AArgument.Fields)
            return QString();
        // Text that does not parse as an object or array yields no fault here and is left to the
        // handler.
        const QJsonDocument doc = QJsonDocument::fromJson(AValue.toString().toUtf8());
        return doc.isObject() ? JsonFault(*AArgument.Fields, doc.object())
               : doc.isArray() ? JsonFault(*AArgument.Fields, doc.array())
                               : QString();
    }
    case K::Unchecked:
        break;
    }
    return QString();
}

QList<qint64> IDsToFind(const TKalmoraArgument &AArgument, const QVariant &AValue)
{
    QList<qint64> ids;
    // Without a table there is nothing to look up. The Fields of a Json argument are not descended
    // into.
    if (AArgument.Table.isEmpty() || Empty(AValue))
        return ids;
    qint64 whole = 0;
    // A single ID is treated as a list of one. Items that are no positive whole number are skipped
    // without a word, so this does not replace Fault. Repeats are dropped in order of first
    // appearance: "3,7,3" gives 3 and 7.
    for (const QVariant &item : AArgument.Kind == K::IDList ? ListItems(AValue) : QVariantList{AValue})
        if (WholeNumber(item, whole) && whole > 0 && !ids.contains(whole))
            ids << whole;
    return ids;
}

} // namespace KalmoraServerArguments
