// What each argument of a write function is, so that the dispatcher refuses a
// value that is none (a date that reads as no date, an amount the ledger
// cannot hold, a negative ID, a text longer than its column) before the
// handler runs, and nothing is written. An argument is declared by a kind or
// by the catalogue column it is stored in, whose type and size decide.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <vector>

enum class TKalmoraArgKind : unsigned char
{
    Unchecked,
    ID,         // a row's ID: positive, or 0, -1 or Null for none
    RequiredID, // a row's ID that must be given: positive
    Key,        // a record's ID, or 0 for the whole of its process: never below 0
    Date,       // a day between 1900 and 2100, or Null
    Money,      // whole cents below the ledger's limit, or Null
    Amount,     // a Currency figure below that limit (four decimals, a rate)
    Quantity,   // a count of visits, units or items: within +-1,000,000
    Minutes,    // a time of day or a duration: 0 to a day's 1,440 minutes
    Integer,    // any whole number that fits 32 bits
    Text,       // at most Size characters
    Json,       // a JSON object (or array of them) whose named Fields are checked
    IDList      // IDs, each positive: a comma list ("3,7"), a JSON array or a list
};

struct TKalmoraArgument;
using TKalmoraArguments = std::vector<TKalmoraArgument>;

struct TKalmoraArgument
{
    QString Name;
    TKalmoraArgKind Kind = TKalmoraArgKind::Unchecked;
    int Size = 0; // Text: characters
    // Json: its fields, each named by its key; one absent is not checked.
    std::shared_ptr<const TKalmoraArguments> Fields;
    // ID, RequiredID, IDList: the table each ID given (above 0) must name a
    // row of; empty: any number will do (a handler that looks it up itself).
    QString Table;
};

namespace KalmoraServerArguments {

// Tokens in order, one per positional argument: "TABLE.COLUMN" (the kind from
// the catalogue's column), "Name=kind" (id, id!, key, ids, date, money, amount,
// quantity, minutes, integer, text:N) or "-" for one not checked here. An
// ID's token may end in "@TABLE": each ID given must name a row there, so that
// no reference to a row that is not is stored ("Incident=id!@INCIDENT",
// "SERVICE_TRANSACTION.FEE_ID@FEE").
TKalmoraArguments Declared(std::initializer_list<const char *> ATokens);
// An argument sent as JSON text whose fields are these (tokens as above,
// named by the JSON keys).
TKalmoraArgument JsonFields(const char *AName, TKalmoraArguments AFields);
// The arguments stored in order into these columns of a catalogue table.
TKalmoraArguments Columns(const char *ATable, const char *const *AColumns, int ACount);
// The kind a catalogue column's type and name make of a value stored there.
// A column the catalogue does not know (a table an area makes) is named
// "TABLE.COLUMN" and left Unchecked until the server reads its type from the
// database (SchemaArgument), so that no declaration goes unchecked by guess.
TKalmoraArgument ColumnArgument(const QString &ATable, const QString &AColumn);
// The kind a column of the database makes of a value stored there, by its
// declared SQL type ("VARCHAR(16)", "DATETIME", "CURRENCY", "INTEGER") and
// name; Unchecked for a type that bounds nothing.
TKalmoraArgument SchemaArgument(const QString &AColumn, const QString &ASqlType);

// Why the value is no such argument; empty when it is one. Whether its IDs
// name rows is not asked here (IDsToFind).
QString Fault(const TKalmoraArgument &AArgument, const QVariant &AValue);
// A column's or parameter's name as a user reads it in a refusal:
// "CLIENT_ID" and "ClientID" read "client ID".
QString PlainName(const QString &AName);
// The IDs above 0 of an ID or ID list argument whose rows must exist.
QList<qint64> IDsToFind(const TKalmoraArgument &AArgument, const QVariant &AValue);

} // namespace KalmoraServerArguments
