// A row's field values read by name, for rows whose columns differ between
// server answers: a field the dataset lacks (or no dataset at all) reads as
// empty, and a Null value as zero, the empty text or an invalid date, instead
// of raising an error. Use FieldByName where a missing column is a fault.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TDataSet;
class TField;

namespace FieldValue {

// The field, or nullptr when the dataset is missing or lacks it.
TField *Find(const TDataSet *ARow, const char *AField);

QString Text(const TDataSet *ARow, const char *AField);
int Integer(const TDataSet *ARow, const char *AField);
Currency Money(const TDataSet *ARow, const char *AField);
QDate Date(const TDataSet *ARow, const char *AField);
QDateTime DateTime(const TDataSet *ARow, const char *AField);
// A "Y" flag, in either case and with blanks around it.
bool Yes(const TDataSet *ARow, const char *AField);

inline QString Text(const TDataSet &ARow, const char *AField) { return Text(&ARow, AField); }
inline int Integer(const TDataSet &ARow, const char *AField) { return Integer(&ARow, AField); }
inline Currency Money(const TDataSet &ARow, const char *AField) { return Money(&ARow, AField); }
inline QDate Date(const TDataSet &ARow, const char *AField) { return Date(&ARow, AField); }
inline bool Yes(const TDataSet &ARow, const char *AField) { return Yes(&ARow, AField); }

// Writes the field when the dataset has it; a missing field is passed over.
void Set(TDataSet *ARow, const char *AField, const QVariant &AValue);

// A text the program composes (a status, a reply's message), cut to AWidth
// characters with a visible mark at its end when it is longer; whole when it
// fits or AWidth is 0. What the user typed is never cut: it is refused.
QString Fitted(const QString &AText, int AWidth);
// Writes such a text into the field, fitted to the field's declared size, so
// that it never makes the server refuse the row and the rows saved with it.
void SetComposed(TDataSet *ARow, const char *AField, const QString &AText);

} // namespace FieldValue
