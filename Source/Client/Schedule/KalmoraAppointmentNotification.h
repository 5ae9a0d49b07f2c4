// What every appointment notification shares: the practice's mail account
// read from its global settings, the texts of a failed connection, the
// e-mail's greeting, appointment lines and layout, the reminder-call line and
// the reading of the reminder-call service's answers, and the texts that tell
// of a cancelled appointment. The book's single appointment, the batch
// dialogs, the finder and the waiting-list offer all compose and report
// through these, so a message reads the same wherever it is sent.
#pragma once

#include "KalmoraSMTPClient.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TDataSet;

inline const QString KalmoraEmailNotificationTitle = QStringLiteral("Email Appointment Notification");
inline const QString KalmoraEmailNotificationFailed = QStringLiteral("Failed to email appointment notification(s)!");
inline const QString KalmoraEmailAccountMissing = QStringLiteral("Email Account was not setup properly");

// The practice's SMTP account ("SERVICE_LOOKUP" "GlobalSettings").
struct TKalmoraMailAccount
{
    QString Host;
    QString Port = QStringLiteral("25");
    TKalmoraSslType SslType = sslNone;
    QString UserName;
    QString Password;
};

// The account of a settings row: host trimmed, a port of 0, below or empty
// is 25. A null row gives an empty host.
TKalmoraMailAccount KalmoraMailAccount(TDataSet *AGlobal);
// Host, port and security onto the client; its certificates are the mail
// clients' own (the system's store unless the mail seam names others).
void KalmoraApplyMailAccount(TKalmoraSMTPClient &AClient, const TKalmoraMailAccount &AAccount);
// Why Connect failed: "Rq=<code> Error: <message>", or "Can't connect to the
// smtp server (<host>:<port>)." when the client names no error.
QString KalmoraSMTPConnectError(const TKalmoraSMTPClient &AClient, const TKalmoraMailAccount &AAccount);

// "Dear <first>," or "Hello!" for an empty (trimmed) name.
QString KalmoraEmailGreeting(const QString &AFirstName);
// One appointment: "<time> on <day> with <resource>." (or without the
// resource when it is empty) and, for a virtual visit, "Appointment Link: <url>".
QStringList KalmoraAppointmentEmailLines(int AStartMinute, const QDate &ADate, const QString &AResourceName,
                                        const QString &AVirtualLink);
// The message: greeting, two empty lines, header, two empty lines, the
// appointment lines, two empty lines, footer.
QStringList KalmoraAppointmentEmailBody(const QString &AGreeting, const QString &AHeader,
                                        const QStringList &AAppointmentLines, const QString &AFooter);
// To the home address with the work address as copy; only a work address
// makes it the recipient with no copy.
void KalmoraEmailRecipients(const QString &AHome, const QString &AWork, QString &ATo, QString &ACc);

// ---------------------------------------------------------------------------
// Reminder calls

// "h:nn AM/PM" of a minute of the day.
QString KalmoraCallTimeText(int AMinute);
// The phone trimmed and cut before its first blank (an extension is dropped).
QString KalmoraCallPhone(const QString &APhone);
// The ten comma-separated values of one appointment's row ("PHONE_CALLS" or
// "APPOINTMENT_PHONECALL"), no line end. Commas, CR and LF inside a value
// become blanks so that a value never splits the line.
QString KalmoraPhoneCallLine(TDataSet *ARow);

// One line of the service's answer: "<id>,<status>".
struct TKalmoraCallAnswerLine
{
    int ID = 0;
    QString Status;
};
// A batch answer read line by line; a line without a comma or without a
// whole number before it goes to ABadLines, the others are read on.
QList<TKalmoraCallAnswerLine> KalmoraReadCallAnswer(const QString &AAnswer, QStringList &ABadLines);
// A single call's answer: true only for a whole number, a comma and "Queued"
// (any case, blanks around each part ignored); "Queued" alone fails.
bool KalmoraSingleCallQueued(const QString &AAnswer);

// "Monday, March 02, 2026": the day as messages to people write it (the
// booking and cancellation texts), the same whatever the desktop's language.
QString KalmoraMessageDay(const QDate &ADate);
// "09:30AM": a start time as the same messages write it ("hh:nnampm").
QString KalmoraMessageTime(int AMinute);

// ---------------------------------------------------------------------------
// Cancellation texts (the book's status change and the finder's cancelling)

// The provider's text: who cancelled which visit, then the reason when one
// was given.
QString KalmoraCancellationProviderText(const QString &AClient, const QDate &ADate, int AStartMinute,
                                        const QString &AReason);
// The client's text: the location, the provider when the visit has one, the
// time and day, then the practice's follow-up comment; trimmed.
QString KalmoraCancellationClientText(const QString &ALocation, const std::optional<QString> &AProvider,
                                      const QDate &ADate, int AStartMinute, const QString &AFollowUp);
