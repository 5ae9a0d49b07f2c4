/*
 * Builds JSON by turning each value into its final text at the moment it is added; ToJson only
 * joins the pieces in order. A nested object or array is therefore taken as it stands then, and
 * must be filled before it is added, as later changes to it do not show. Keys are not compared, so
 * one added twice is written twice. Each Add returns its own object, which lets calls be chained.
 */
#include "OrderedJson.h"

#include "Currency.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

QString JsonQuoted(const QString &AText)
{
    QString out;
    out.reserve(AText.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : AText) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || u > 0x7E)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, int AValue)
{
    // The cast selects the qint64 overload; a plain int would call this method again without end.
    return Add(AKey, qint64(AValue));
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, qint64 AValue)
{
    FMembers.append({AKey, QString::number(AValue)});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, double AValue)
{
    // JSON has no spelling for NaN or the infinities.
    if (!std::isfinite(AValue))
        return AddNull(AKey);
    // 100.0 goes out as "100". The bound keeps the cast within qint64's range; larger whole
    // numbers take the branch below and may carry an exponent, such as "1e+20", which JSON allows.
    if (AValue == std::trunc(AValue) && std::fabs(AValue) < 9.0e15)
        FMembers.append({AKey, QString::number(qint64(AValue))});
    else
        // The shortest text that reads back as the same double: an amount
        // held in a double goes out as its own decimals ("1234.56"), not as
        // the binary fraction's seventeen digits ("1234.5599999999999").
        FMembers.append({AKey, QString::number(AValue, 'g', QLocale::FloatingPointShortest)});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, bool AValue)
{
    FMembers.append({AKey, AValue ? QStringLiteral("true") : QStringLiteral("false")});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, const Currency &AValue)
{
    FMembers.append({AKey, AValue.ToString()});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, const QString &AValue)
{
    FMembers.append({AKey, JsonQuoted(AValue)});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, const TOrderedJsonObject &AValue)
{
    FMembers.append({AKey, AValue.ToJson()});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::Add(const QString &AKey, const TOrderedJsonArray &AValue)
{
    FMembers.append({AKey, AValue.ToJson()});
    return *this;
}

TOrderedJsonObject &TOrderedJsonObject::AddNull(const QString &AKey)
{
    FMembers.append({AKey, QStringLiteral("null")});
    return *this;
}

QString TOrderedJsonObject::ToJson() const
{
    QString out(QLatin1Char('{'));
    for (qsizetype i = 0; i < FMembers.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        // Keys are stored raw and escaped here, while the values are JSON text already; quoting
        // them again would turn numbers and objects into strings.
        out += JsonQuoted(FMembers.at(i).first);
        out += QLatin1Char(':');
        out += FMembers.at(i).second;
    }
    out += QLatin1Char('}');
    return out;
}

TOrderedJsonArray &TOrderedJsonArray::Add(const TOrderedJsonObject &AValue)
{
    FItems << AValue.ToJson();
    return *this;
}

TOrderedJsonArray &TOrderedJsonArray::Add(const QString &AValue)
{
    FItems << JsonQuoted(AValue);
    return *this;
}

TOrderedJsonArray &TOrderedJsonArray::Add(qint64 AValue)
{
    FItems << QString::number(AValue);
    return *this;
}

QString TOrderedJsonArray::ToJson() const
{
    // An empty list joins to nothing and gives "[]".
    return QLatin1Char('[') + FItems.join(QLatin1Char(',')) + QLatin1Char(']');
}
