// The quality registry's encounter requests: the JSON body of an encounter
// by its measure number, the path of a reporting year, the body as posted,
// and what the registry's reply means for the encounter's row. The client
// builds the body without the clinic's account; the server adds the account
// and posts it, so the registry's password never reaches a client.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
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
// The request of AEncounter by its measure number, without the "user"
// account the server adds; an empty object for a measure the registry is not
// sent. The numerator is sent trimmed and in upper case, whatever the row holds.
QJsonObject RequestBody(const TKalmoraPatient360Encounter &AEncounter);
// The body with the clinic's registry account ("user": e-mail and password).
QJsonObject WithAccount(QJsonObject ABody, const QString &AEmail, const QString &APassword);
// The registry's path below its base URL for a year: "<year>/encounters/".
QString EncountersPath(const QDate &AServiceDate);
// The body as posted: indented JSON, characters beyond ASCII escaped.
QByteArray RequestText(const QJsonObject &ABody);

// What the registry's reply means for the encounter's row.
struct TReplyOutcome
{
    bool Sent = false;
    int EncounterID = 0;    // the registry's ID; 0 when the reply gave none
    bool HasStatus = false; // a reply that explains nothing leaves the status alone
    QString Status;
};
// AReply is the reply's bytes (UTF-8); AYear and ARequest go into the
// status of a refused request. A reply that is no JSON object is never "Sent".
TReplyOutcome ReadReply(const QByteArray &AReply, int AYear, const QByteArray &ARequest);
} // namespace KalmoraPatient360
