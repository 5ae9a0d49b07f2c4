// JSON text whose object members keep the order they were added in.
// QJsonObject sorts its keys, but the server's booking calls read members
// in the order the client writes them, so requests are built here instead.
// Text is written on one line; characters above 0x7F are written as \uXXXX
// escapes (UTF-16 units) so that the text survives any 8-bit hop.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Currency;
class TOrderedJsonArray;

class TOrderedJsonObject
{
public:
    TOrderedJsonObject &Add(const QString &AKey, int AValue);
    TOrderedJsonObject &Add(const QString &AKey, qint64 AValue);
    // Whole numbers are written without a fraction, others as the shortest text
    // that reads back as the same double; NaN and infinities as null.
    TOrderedJsonObject &Add(const QString &AKey, double AValue);
    TOrderedJsonObject &Add(const QString &AKey, bool AValue);
    // Money as a JSON number in its exact decimal text ("1234.5"), whatever
    // the workstation's separators: amounts never pass through double.
    TOrderedJsonObject &Add(const QString &AKey, const Currency &AValue);
    TOrderedJsonObject &Add(const QString &AKey, const QString &AValue);
    TOrderedJsonObject &Add(const QString &AKey, const char *AValue) { return Add(AKey, QString::fromUtf8(AValue)); }
    TOrderedJsonObject &Add(const QString &AKey, const TOrderedJsonObject &AValue);
    TOrderedJsonObject &Add(const QString &AKey, const TOrderedJsonArray &AValue);
    TOrderedJsonObject &AddNull(const QString &AKey);

    int Count() const { return int(FMembers.size()); }
    QString ToJson() const;

private:
    QList<QPair<QString, QString>> FMembers; // key, value as JSON text
};

class TOrderedJsonArray
{
public:
    TOrderedJsonArray &Add(const TOrderedJsonObject &AValue);
    TOrderedJsonArray &Add(const QString &AValue);
    TOrderedJsonArray &Add(qint64 AValue);

    int Count() const { return int(FItems.size()); }
    QString ToJson() const;

private:
    QStringList FItems;
};

// A JSON string literal, quotes included, with non-ASCII escaped.
QString JsonQuoted(const QString &AText);
