// The registry's request body per quality measure, and its reply read.
#include "KalmoraPatient360.h"

#include "LocaleFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <functional>

namespace KalmoraPatient360Request {

using TDenominator = std::function<void(QJsonObject &ADenominator, const QString &ANumerator,
                                        const TKalmoraPatient360Encounter &AEncounter)>;

// One row per supported measure: its number and the function that adds the members only this
// measure has to the denominator.
struct TMeasure
{
    const char *Number;
    TDenominator Members; // besides the date of service, birth date, payer and encounter
};

bool OneOf(const QString &AText, std::initializer_list<const char *> ACodes)
{
    return std::any_of(ACodes.begin(), ACodes.end(), [&](const char *c) { return AText == QLatin1String(c); });
}

// The stored modifiers are trimmed but compared with case, so " 1P" matches and "1p" does not.
bool HasModifier(const TKalmoraPatient360Encounter &AEncounter, const char *AModifier)
{
    return std::any_of(std::begin(AEncounter.Modifiers), std::end(AEncounter.Modifiers),
                       [&](const QString &m) { return m.trimmed() == QLatin1String(AModifier); });
}

// Picks the reporting criteria of measure 226 from the numerator, which must already be in upper
// case, as RequestBody makes it. The modifier matters only for 4004F: with 1P or 8P it gives 3,
// without either it falls through to 1.
int TobaccoCriteria(const QString &ANumerator, const TKalmoraPatient360Encounter &AEncounter)
{
    if (OneOf(ANumerator, {"G9906", "G9907", "G9908"}))
        return 2;
    if ((ANumerator == QLatin1String("4004F") && HasModifier(AEncounter, "1P")) || ANumerator == QLatin1String("1036F"))
        return 3;
    if ((ANumerator == QLatin1String("4004F") && HasModifier(AEncounter, "8P")) || ANumerator == QLatin1String("G9909"))
        return 3;
    return 1;
}

// RequestBody looks the measure up here, and a number without a row gets no request. Rows with
// nothing to add, such as 130 and 182, still need an empty function, because RequestBody calls
// Members without a check and an unset std::function would throw.
const TMeasure Measures[] = {
    {"126", [](QJsonObject &d, const QString &, const TKalmoraPatient360Encounter &e) {
         d[QStringLiteral("absence")] = true;
         d[QStringLiteral("telehealth")] = false;
         d[QStringLiteral("diagnosis")] = e.DiagCode;
     }},
    {"127", [](QJsonObject &d, const QString &, const TKalmoraPatient360Encounter &e) {
         d[QStringLiteral("notelehealth")] = true;
         d[QStringLiteral("absence")] = false;
         d[QStringLiteral("diagnosis")] = e.DiagCode;
     }},
    {"128", [](QJsonObject &d, const QString &n, const TKalmoraPatient360Encounter &) {
         d[QStringLiteral("absence")] = false;
         d[QStringLiteral("telehealth")] = false;
         d[QStringLiteral("bmi_outside")] = !OneOf(n, {"G8417", "G8418", "G8420", "G8422"});
     }},
    {"130", [](QJsonObject &, const QString &, const TKalmoraPatient360Encounter &) {}},
    {"131", [](QJsonObject &d, const QString &, const TKalmoraPatient360Encounter &) { d[QStringLiteral("absence")] = true; }},
    {"134", [](QJsonObject &d, const QString &n, const TKalmoraPatient360Encounter &) {
         d[QStringLiteral("nobipolar")] = n == QLatin1String("G9717");
     }},
    {"155", [](QJsonObject &d, const QString &, const TKalmoraPatient360Encounter &) {
         d[QStringLiteral("cpt1100f")] = true;
         d[QStringLiteral("hospice")] = false;
     }},
    {"181", [](QJsonObject &d, const QString &, const TKalmoraPatient360Encounter &) { d[QStringLiteral("absence")] = true; }},
    {"182", [](QJsonObject &, const QString &, const TKalmoraPatient360Encounter &) {}},
    {"226", [](QJsonObject &d, const QString &n, const TKalmoraPatient360Encounter &e) {
         const int criteria = TobaccoCriteria(n, e);
         d[QStringLiteral("tobacco")] = criteria == 2;
         d[QStringLiteral("reporting_criteria")] = criteria;
     }},
};

// "mm/dd/yyyy" with the user's date separator.
QString RegistryDate(const QDate &ADate)
{
    // Takes the first character of the user's format that is not a letter, or "/" when there is
    // none. The order stays month, day, year whatever the user's own order is: with "dd.MM.yyyy",
    // 5 March starts "03.05.". The quotes in the format keep the separator literal, and an invalid
    // date gives an empty text.
    const QString format = FormatSettings().ShortDateFormat;
    const auto separator = std::find_if(format.begin(), format.end(), [](QChar c) { return !c.isLetter(); });
    const QString sep = separator != format.end() ? QString(*separator) : QStringLiteral("/");
    return ADate.isValid() ? ADate.toString(QStringLiteral("MM'%1'dd'%1'yyyy").arg(sep)) : QString();
}

} // namespace KalmoraPatient360Request

// Fills the members common to all measures first, then lets the measure's row add its own. An
// empty object means the measure has no row, so the caller must test for it before sending.
QJsonObject KalmoraPatient360::RequestBody(const TKalmoraPatient360Encounter &AEncounter)
{
    using namespace KalmoraPatient360Request;
    const QString measure = AEncounter.MeasureNumber.trimmed();
    const auto *row = std::find_if(std::begin(Measures), std::end(Measures),
                                   [&](const TMeasure &m) { return measure == QLatin1String(m.Number); });
    if (row == std::end(Measures))
        return {};
    // The rows compare numerator codes exactly and in upper case, so "g9717 " has to become
    // "G9717" before they run.
    const QString numerator = AEncounter.Numerator.trimmed().toUpper();
    QJsonObject denominator{{QStringLiteral("date_of_service"), RegistryDate(AEncounter.ServiceDate)},
                            {QStringLiteral("patient_date_of_birth"), RegistryDate(AEncounter.BirthDate)},
                            {QStringLiteral("payer_name"), AEncounter.Payor.trimmed()},
                            {QStringLiteral("encounter"), AEncounter.Encounter.trimmed()}};
    row->Members(denominator, numerator, AEncounter);
    // "encounter" occurs twice: this outer one is the object with patient, numerator and
    // denominator, while the one inside the denominator is the encounter's own text. The patient's
    // number is sent as a string.
    return QJsonObject{
        {QStringLiteral("measure"), measure},
        {QStringLiteral("npi"), AEncounter.NPI.trimmed()},
        {QStringLiteral("tin"), AEncounter.TIN.trimmed()},
        {QStringLiteral("measure_type"), QStringLiteral("quality")},
        {QStringLiteral("encounter"), QJsonObject{{QStringLiteral("patient_id"), QString::number(AEncounter.ClientID)},
                                                  {QStringLiteral("numerator"), numerator},
                                                  {QStringLiteral("denominator"), denominator}}}};
}

// Works on a copy, so the caller's body stays without the account. ReadReply puts its request text
// into the status, and a text made from this result would carry the password there.
QJsonObject KalmoraPatient360::WithAccount(QJsonObject ABody, const QString &AEmail, const QString &APassword)
{
    ABody.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), AEmail.trimmed()},
                                                     {QStringLiteral("password"), APassword.trimmed()}});
    return ABody;
}

// A relative path that starts with the year of service, not the current year: a service in 2023
// gives "2023/encounters/".
QString KalmoraPatient360::EncountersPath(const QDate &AServiceDate)
{
    return QString::number(AServiceDate.year()) + QStringLiteral("/encounters/");
}

QByteArray KalmoraPatient360::RequestText(const QJsonObject &ABody)
{
    const QString text = QString::fromUtf8(QJsonDocument(ABody).toJson(QJsonDocument::Indented));
    QByteArray out;
    // A lower bound only, since an escaped unit takes six bytes instead of one.
    out.reserve(text.size());
    // Beyond ASCII only string contents occur, where \u escapes keep their meaning.
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                  : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    return out;
}

// Tries the forms of a reply in a fixed order: not a JSON object, success, a message, a list of
// errors. A reply that fits none of them leaves HasStatus as the outcome was created. Failure
// texts end with the request, so the status shows what was sent.
KalmoraPatient360::TReplyOutcome KalmoraPatient360::ReadReply(const QByteArray &AReply, int AYear,
                                                              const QByteArray &ARequest)
{
    TReplyOutcome outcome;
    const QString crlf = QStringLiteral("\r\n");
    const QString request = QString::fromUtf8(ARequest);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AReply, &error);
    // Both tests are needed: an empty reply fails to parse, while a bare array parses but has no
    // members to read.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        outcome.HasStatus = true;
        outcome.Status = QStringLiteral("The registry's reply is not JSON (%1): ").arg(AYear) + crlf + request;
        return outcome;
    }
    const QJsonObject reply = document.object();
    // Only a JSON true counts; a missing member or the string "true" reads as false and goes on to
    // the failure branches.
    if (reply.value(QStringLiteral("success")).toBool()) {
        const QJsonValue encounter = reply.value(QStringLiteral("encounter"));
        // A reply without an encounter object still counts as sent and leaves EncounterID
        // untouched; an id that is not a whole number reads as 0.
        if (encounter.isObject())
            outcome.EncounterID = encounter.toObject().value(QStringLiteral("id")).toInt();
        outcome.Sent = outcome.HasStatus = true;
        outcome.Status = QStringLiteral("Sent");
    } else if (const QString message = reply.value(QStringLiteral("message")).toString(); !message.isEmpty()) {
        outcome.HasStatus = true;
        outcome.Status = message + QStringLiteral(": ") + crlf + request;
    } else if (reply.value(QStringLiteral("errors")).isArray()) {
        outcome.HasStatus = true;
        // Each error gets its own line and the year follows them all: "A" and "B" for 2023 give
        // "A", "B", then " (2023): " and the request below. An entry that is not a string adds an
        // empty line.
        for (const QJsonValue &e : reply.value(QStringLiteral("errors")).toArray())
            outcome.Status += e.toString() + crlf;
        outcome.Status += QStringLiteral(" (%1): ").arg(AYear) + crlf + request;
    }
    return outcome;
}
