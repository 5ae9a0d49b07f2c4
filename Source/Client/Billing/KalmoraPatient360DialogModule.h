// "Submit MIPS to Patient 360...": the clinic's quality-measure encounters
// sent to the outside registry, one JSON request per encounter.
#pragma once

#include <QDate>
#include <QJsonObject>
#include <QByteArray>
#include <QString>

// One encounter row as the registry request needs it.
struct TKalmoraPatient360Encounter
{
    QString Email, Password;
    QString MeasureNumber;
    QString NPI, TIN;
    int ClientID = 0;
    QDate BirthDate, ServiceDate;
    QString Payor, Encounter, Numerator, DiagCode;
    QString Modifiers[4];
};

namespace KalmoraPatient360 {
// The request of AEncounter by its measure number; an empty object for a
// measure the registry is not sent. The numerator is sent trimmed and in
// upper case, whatever the row holds.
QJsonObject RequestBody(const TKalmoraPatient360Encounter &AEncounter);
// The registry's path below its base URL for a year: "<year>/encounters/".
QString EncountersPath(const QDate &AServiceDate);
// The body as posted: indented JSON, characters beyond ASCII escaped.
QByteArray RequestText(const QJsonObject &ABody);

// What the registry's reply means for the encounter's row.
struct TReplyOutcome
{
    bool Sent = false;
    int EncounterID = 0;   // the registry's ID; 0 when the reply gave none
    bool HasStatus = false; // a reply that explains nothing leaves the status alone
    QString Status;
};
// AReply is the reply's bytes (UTF-8); AYear and ARequest go into the
// status of a refused request. A reply that is no JSON object is never "Sent".
TReplyOutcome ReadReply(const QByteArray &AReply, int AYear, const QByteArray &ARequest);
} // namespace KalmoraPatient360
