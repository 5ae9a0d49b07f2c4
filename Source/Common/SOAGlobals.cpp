/*
 * Raises exception classes chosen at run time, runs SQL over result sets, maps variants to field
 * types, and reads and writes JSON. SQL failures leave through RaiseSOAError as a plain Exception.
 * JSON is read in two stages: Strictify rewrites lenient text as strict JSON, then Qt's parser
 * decides whether it is valid, and bad text comes back as Undefined or nothing instead of an
 * exception. On the way out, EscapeNonAscii turns Qt's compact text into ASCII.
 */
#include "SOAGlobals.h"
#include "Currency.h"
#include "LocalSQL.h"

#include <QJsonDocument>
#include <QJsonParseError>

// ----------------------------------------------------------------- raising

void RaiseSOAError(TExceptionClass exceptionClass, const QString &msg)
{
    if (exceptionClass)
        exceptionClass(msg);
    // A null class, or one that did not throw.
    throw Exception(msg);
}

// --------------------------------------------------------------- local SQL

TSOALocalSQL::~TSOALocalSQL() = default;

void TSOALocalSQL::Clear() {}

void TSOALocalSQL::AddDataset(const QString &, TDataSet *) {}

std::unique_ptr<TDataSet> TSOALocalSQL::ExecSQL(const QString &, TDataSet *, const QString &)
{
    return nullptr;
}

TSOAMemLocalSQL::TSOAMemLocalSQL() : FLocalSQL(std::make_unique<TLocalSQL>()) {}

// Defined here because the header only declares TLocalSQL, and unique_ptr needs the whole type to
// delete it.
TSOAMemLocalSQL::~TSOAMemLocalSQL() = default;

void TSOAMemLocalSQL::Clear()
{
    FLocalSQL->Clear();
}

void TSOAMemLocalSQL::AddDataset(const QString &name, TDataSet *dataSet)
{
    FLocalSQL->AddDataset(name, dataSet);
}

std::unique_ptr<TDataSet> TSOAMemLocalSQL::ExecSQL(const QString &sourceName, TDataSet *source, const QString &sqlText)
{
    // A failure to register and a failure to query both end as text here and are raised again
    // after the handlers, so the caller meets one exception class. RaiseSOAError does not return,
    // hence no return statement after it.
    QString message;
    try {
        AddDataset(sourceName, source);
        return FLocalSQL->Query(sqlText);
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    RaiseSOAError(nullptr, message);
}

std::unique_ptr<TSOALocalSQL> CreateSOALocalSQL()
{
    return std::make_unique<TSOAMemLocalSQL>();
}

// ------------------------------------------------------- parameter types

TFieldType VariantToFieldType(const QVariant &value)
{
    // Tested before the type: a null that carries the type int gives ftUnknown, not ftInteger.
    if (value.isNull())
        return ftUnknown;
    const int id = value.typeId();
    // The id of a registered type is known only at run time, so Currency cannot be a case label
    // below.
    if (id == qMetaTypeId<Currency>())
        return ftCurrency;
    switch (id) {
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
        return ftSmallint;
    // An unsigned short reaches 65535, past the 32767 of a signed 16-bit field, and so goes with
    // the 32-bit types.
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return ftInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
        return sizeof(long) > 4 ? ftLargeint : ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QByteArray:
        return ftString;
    default:
        return ftUnknown;
    }
}

// -------------------------------------------------------------------- JSON

namespace {

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool IsIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

void AppendEscaped(QString &out, QChar c)
{
    switch (c.unicode()) {
    case u'"': out += QStringLiteral("\\\""); break;
    case u'\\': out += QStringLiteral("\\\\"); break;
    case u'\b': out += QStringLiteral("\\b"); break;
    case u'\f': out += QStringLiteral("\\f"); break;
    case u'\n': out += QStringLiteral("\\n"); break;
    case u'\r': out += QStringLiteral("\\r"); break;
    case u'\t': out += QStringLiteral("\\t"); break;
    default:
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
}

// Rewrites the lenient forms into strict JSON: single-quoted strings, bare
// keys, comments and trailing commas. Anything it does not understand is
// left for the strict parser to refuse.
QString Strictify(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Answers the first position from p on that is neither blank nor comment, or n at the end. A
    // line comment stops at its line break, which the next round skips as a blank; an unclosed
    // block comment runs to the end of the text.
    auto skipBlanksAndComments = [&](qsizetype p) {
        for (;;) {
            while (p < n && text[p].isSpace())
                ++p;
            if (p + 1 < n && text[p] == u'/' && text[p + 1] == u'/') {
                while (p < n && text[p] != u'\n')
                    ++p;
            } else if (p + 1 < n && text[p] == u'/' && text[p + 1] == u'*') {
                const qsizetype e = text.indexOf(QStringLiteral("*/"), p + 2);
                p = e < 0 ? n : e + 2;
            } else {
                return p;
            }
        }
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'"') {
            // Strict string: copy through its closing quote.
            const qsizetype start = i++;
            while (i < n && text[i] != u'"')
                i += text[i] == u'\\' ? 2 : 1;
            // A backslash at the very end can carry i to n + 1; this brings it back to n. An
            // unclosed string is copied without a closing quote, and the strict parser refuses it.
            i = std::min(i + 1, n);
            out += text.mid(start, i - start);
        } else if (c == u'\'') {
            out += u'"';
            ++i;
            while (i < n && text[i] != u'\'') {
                // JSON has no \' escape, so only the quote is kept; other escapes are copied as a
                // pair. 'it\'s "x"' comes out as "it's \"x\"".
                if (text[i] == u'\\' && i + 1 < n) {
                    if (text[i + 1] == u'\'')
                        out += u'\'';
                    else
                        out += text.mid(i, 2);
                    i += 2;
                } else {
                    AppendEscaped(out, text[i++]);
                }
            }
            ++i;
            out += u'"';
        } else if (c == u'/' && i + 1 < n && (text[i + 1] == u'/' || text[i + 1] == u'*')) {
            i = skipBlanksAndComments(i);
            // The blank keeps the tokens on both sides of the comment apart.
            out += u' ';
        } else if (c == u',') {
            const qsizetype next = skipBlanksAndComments(i + 1);
            if (next < n && (text[next] == u'}' || text[next] == u']')) {
                i = next; // trailing comma
            } else {
                out += c;
                ++i;
            }
        } else if (IsIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && IsIdentPart(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            // A word is a key only when a colon follows, so true, false and null pass unchanged,
            // as does the e5 of 1e5. i stays just after the word; blanks and comments before the
            // colon are left to the next rounds.
            const qsizetype next = skipBlanksAndComments(i);
            if (next < n && text[next] == u':')
                out += u'"' + word + u'"';
            else
                out += word;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString EscapeNonAscii(const QByteArray &compactUtf8)
{
    // Outside strings compact JSON is plain ASCII, so every non-ASCII
    // character met here sits inside a string.
    const QString s = QString::fromUtf8(compactUtf8);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

QJsonValue ParseJSONValue(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    if (t.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // Wrapped in an array so that a bare number or string parses too.
    QJsonParseError error;
    // Strictify runs before the closing bracket is added; otherwise a line comment at the end of
    // the text would swallow the bracket.
    const QJsonDocument doc = QJsonDocument::fromJson(
        (u'[' + Strictify(t) + u']').toUtf8(), &error);
    // The size test refuses more than one value: the text 1, 2 parses as an array of two and gives
    // Undefined.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

std::optional<QJsonObject> ParseJSON(const QString &text)
{
    const QJsonValue v = ParseJSONValue(text);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

QString JSONToText(const QJsonObject &obj)
{
    return EscapeNonAscii(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

QString JSONToText(const QJsonArray &arr)
{
    return EscapeNonAscii(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

QString JSONToText(const std::optional<QJsonObject> &obj)
{
    return obj ? JSONToText(*obj) : QString();
}

QJsonObject PutJSONObject(QJsonObject *dest, const QString &key, const std::function<void(QJsonObject &)> &fill)
{
    QJsonObject obj;
    if (fill)
        fill(obj);
    // insert replaces a value already stored under the key. The answer is a separate copy:
    // changing it later does not reach dest.
    if (dest)
        dest->insert(key, obj);
    return obj;
}

QJsonArray PutJSONArray(QJsonObject *dest, const QString &key, const std::function<void(QJsonArray &)> &fill)
{
    QJsonArray arr;
    if (fill)
        fill(arr);
    if (dest)
        dest->insert(key, arr);
    return arr;
}
