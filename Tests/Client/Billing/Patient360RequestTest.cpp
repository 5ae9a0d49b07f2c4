// The registry's request body per quality measure.
#include "Billing/KalmoraPatient360DialogModule.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace Patient360RequestTestLocal {

// Checks how a quality measure's encounter becomes the registry's JSON request and how the
// registry's reply becomes a row's status, all without a network. Encounter fills one record in
// which the measure, numerator and third modifier vary; the tests pass it to RequestBody and look
// into the nested encounter and denominator objects. WithAccount and RequestText then work on the
// finished body, and ReadReply is tested by itself on literal replies.
TKalmoraPatient360Encounter Encounter(const char *AMeasure, const char *ANumerator, const char *AModifier3 = "")
{
    TKalmoraPatient360Encounter e;
    e.Email = QStringLiteral(" desk@clinic.test ");
    e.Password = QStringLiteral("secret");
    e.MeasureNumber = QString::fromLatin1(AMeasure);
    e.NPI = QStringLiteral("1234567893");
    e.TIN = QStringLiteral("987654321");
    e.ClientID = 42;
    e.BirthDate = QDate(1961, 3, 7);
    e.ServiceDate = QDate(2023, 11, 2);
    // The spaces around the payor are deliberate: CommonMembers expects them to be trimmed in the
    // body.
    e.Payor = QStringLiteral(" Harbor Health ");
    e.Encounter = QStringLiteral("97161");
    e.Numerator = QString::fromLatin1(ANumerator);
    e.DiagCode = QStringLiteral("M54.5");
    // Index 2 is the third modifier, the one that the cases for measure 226 vary.
    e.Modifiers[2] = QString::fromLatin1(AModifier3);
    return e;
}

TEST(Patient360Request, DenominatorByMeasure)
{
    struct TCase
    {
        const char *Measure, *Numerator, *Modifier3;
        const char *Member;
        QJsonValue Expected;
    };
    // For measure 226 the numerator and modifier together choose reporting_criteria: 4004F alone
    // gives 1, G9907 gives 2, and 4004F with 1P or 8P gives 3. The lower-case g8420 must be
    // matched like G8420. Undefined is what QJsonObject returns for a key it lacks, so the case
    // for 130 states that "absence" is not sent.
    const TCase cases[] = {
        {"128", "g8420", "", "bmi_outside", false},
        {"128", "G8421", "", "bmi_outside", true},
        {"226", "4004F", "1P", "reporting_criteria", 3},
        {"226", "4004F", "1P", "tobacco", false},
        {"226", "G9907", "", "reporting_criteria", 2},
        {"226", "G9907", "", "tobacco", true},
        {"226", "4004F", "", "reporting_criteria", 1},
        {"226", "4004F", "8P", "reporting_criteria", 3},
        {"134", "G9717", "", "nobipolar", true},
        {"126", "G8539", "", "diagnosis", "M54.5"},
        {"130", "G8427", "", "absence", QJsonValue::Undefined},
    };
    for (const TCase &c : cases) {
        const QJsonObject body = KalmoraPatient360::RequestBody(Encounter(c.Measure, c.Numerator, c.Modifier3));
        // toObject() on a missing value gives an empty object, so a level that is not there ends
        // in Undefined and fails the comparison with a real value.
        const QJsonObject denominator =
            body.value(QStringLiteral("encounter")).toObject().value(QStringLiteral("denominator")).toObject();
        EXPECT_EQ(denominator.value(QString::fromLatin1(c.Member)), c.Expected) << c.Measure << " " << c.Numerator;
    }
}

TEST(Patient360Request, CommonMembers)
{
    // The numerator has spaces and a small letter, to show that the body carries it trimmed and in
    // capitals.
    const QJsonObject body = KalmoraPatient360::RequestBody(Encounter("128", " g8420 "));
    const QJsonObject encounter = body.value(QStringLiteral("encounter")).toObject();
    const QJsonObject denominator = encounter.value(QStringLiteral("denominator")).toObject();
    // The account is the server's to add: the client's body carries none.
    EXPECT_FALSE(body.contains(QStringLiteral("user")));
    // The account is passed in as arguments, not taken from the encounter's Email and Password,
    // and the e-mail address is trimmed on the way.
    const QJsonObject user = KalmoraPatient360::WithAccount(body, QStringLiteral(" desk@clinic.test "), QStringLiteral("pw"))
                                 .value(QStringLiteral("user"))
                                 .toObject();
    EXPECT_EQ(user.value(QStringLiteral("email")), "desk@clinic.test");
    EXPECT_EQ(user.value(QStringLiteral("password")), "pw");
    EXPECT_EQ(body.value(QStringLiteral("measure")), "128");
    EXPECT_EQ(body.value(QStringLiteral("measure_type")), "quality");
    // The numeric ClientID 42 is sent as a JSON string.
    EXPECT_EQ(encounter.value(QStringLiteral("patient_id")), "42");
    EXPECT_EQ(encounter.value(QStringLiteral("numerator")), "G8420");
    EXPECT_EQ(denominator.value(QStringLiteral("date_of_service")), "11/02/2023");
    EXPECT_EQ(denominator.value(QStringLiteral("patient_date_of_birth")), "03/07/1961");
    EXPECT_EQ(denominator.value(QStringLiteral("payer_name")), "Harbor Health");
    // The path depends on the year of the date alone: 2 November 2023 gives 2023.
    EXPECT_EQ(KalmoraPatient360::EncountersPath(QDate(2023, 11, 2)), "2023/encounters/");
    EXPECT_TRUE(KalmoraPatient360::RequestBody(Encounter("999", "G8420")).isEmpty()) << "a measure not sent";
}

TEST(Patient360Request, RequestTextEscapesBeyondAscii)
{
    TKalmoraPatient360Encounter e = Encounter("130", "G8427");
    e.Payor = QStringLiteral("Caisse Qu\u00e9bec");
    const QByteArray text = KalmoraPatient360::RequestText(KalmoraPatient360::RequestBody(e));
    // The payor holds one é character, while the text searched for holds the six ASCII characters
    // of its JSON escape. The doubled backslash is for C++.
    EXPECT_TRUE(text.contains("\"payer_name\": \"Caisse Qu\\u00e9bec\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n    \"measure\": \"130\"")) << "indented";
}

TEST(Patient360Request, RepliesDecideTheRowsStatus)
{
    struct TCase
    {
        const char *Reply;
        bool Sent;
        int EncounterID;
        bool HasStatus;
        QString Status;
    };
    // A success without an encounter still counts as sent, with ID 0. A message is followed by the
    // request text; a list of errors puts each on its own line, then adds the year and the request
    // text. A refusal that gives no reason sets HasStatus to false, so the caller can tell it from
    // an empty status. An HTML page and an empty reply are both reported as not JSON.
    const TCase cases[] = {
        {R"({"success": true, "encounter": {"id": 7781}})", true, 7781, true, "Sent"},
        {R"({"success": true})", true, 0, true, "Sent"},
        {R"({"success": false, "message": "Invalid login"})", false, 0, true, "Invalid login: \r\nBODY"},
        {R"({"success": false, "errors": ["NPI unknown", "TIN unknown"]})", false, 0, true,
         "NPI unknown\r\nTIN unknown\r\n (2023): \r\nBODY"},
        {R"({"success": false})", false, 0, false, ""},
        {"<html>502 Bad Gateway</html>", false, 0, true, "The registry's reply is not JSON (2023): \r\nBODY"},
        {"", false, 0, true, "The registry's reply is not JSON (2023): \r\nBODY"},
    };
    for (const TCase &c : cases) {
        const KalmoraPatient360::TReplyOutcome o = KalmoraPatient360::ReadReply(c.Reply, 2023, "BODY");
        EXPECT_EQ(o.Sent, c.Sent) << c.Reply;
        EXPECT_EQ(o.EncounterID, c.EncounterID) << c.Reply;
        EXPECT_EQ(o.HasStatus, c.HasStatus) << c.Reply;
        EXPECT_EQ(o.Status.toStdString(), c.Status.toStdString()) << c.Reply;
    }
}

} // namespace Patient360RequestTestLocal
