// Conversions of QVariant values as the client reads them. Null (an invalid
// QVariant, or a typed null from a query) reads as 0, false or the empty
// text everywhere; text that is not a number raises EConvertError.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

inline QVariant Null() { return QVariant(); }
bool VarIsNull(const QVariant &value);
// Null, or text that is empty.
bool VarIsNullOrEmptyStr(const QVariant &value);

// Null -> ""; bool -> "True"/"False"; Currency -> its exact text; dates in
// ISO form ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss").
QString VarToStr(const QVariant &value);
QString VarToStrDef(const QVariant &value, const QString &defaultText);
// The non-empty lines of a text, as server answers and option lists send them
// (CR LF, LF or CR between lines).
QStringList VarToLines(const QVariant &value);

// Fractions round half to even (2.5 -> 2), as variant conversions always did.
int VarToInt(const QVariant &value);
qint64 VarToInt64(const QVariant &value);
// A date-time reads as its day number.
double VarToFloat(const QVariant &value);
// Numbers: non-zero is true. Text: "Y", "T", "TRUE", "YES" (any case) and
// non-zero numbers are true, everything else false.
bool VarToBool(const QVariant &value);
// Null -> null QDateTime; a number is a day number; text in ISO form.
QDateTime VarToDateTime(const QVariant &value);
QDate VarToDate(const QVariant &value);
Currency VarToCurrency(const QVariant &value);

// A date-time as it travels: Null for a null QDateTime.
QVariant DateTimeToVariant(const QDateTime &value);
