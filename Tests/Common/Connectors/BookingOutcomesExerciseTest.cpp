// The virtual-care booking, outcomes-registry and home-exercise connectors.
#include "ConnectorFixture.h"
#include "Encoding.h"

namespace {

// The defaults describe a successful JSON answer, so a test only spells out the status or the
// content type when that is what it is about.
TTestHttpsReply Reply(const QByteArray &ABody, int AStatus = 200, const QByteArray &AType = "application/json")
{
    TTestHttpsReply r;
    r.Status = AStatus;
    r.ContentType = AType;
    r.Body = ABody;
    return r;
}

QUrlQuery QueryOf(const QString &ATarget)
{
    // The query is taken in its encoded form and split first. Decoding it earlier would turn an
    // encoded ampersand within a value into a separator and cut the value in two.
    return QUrlQuery(QUrl(ATarget).query(QUrl::FullyEncoded));
}

QString Value(const QUrlQuery &AQuery, const QString &AKey)
{
    // Decoding happens here, after the split, so a test compares the text as the platform would
    // read it.
    return AQuery.queryItemValue(AKey, QUrl::FullyDecoded);
}

} // namespace

// Adds a ready client to the connector fixture, whose settings and local server it uses. The
// handler is called for each request and can be exchanged during a test, and the Last fields of
// the server describe the latest request only.
class WibbiTest : public ConnectorTest
{
protected:
    // The clinic's ID and the token are set by hand so that no login request comes first; the
    // first test finds them again as clm_id and in the Authorization header.
    std::unique_ptr<TKalmoraWibbiClient> Wibbi()
    {
        auto client = std::make_unique<TKalmoraWibbiClient>(Settings().WibbiUrl, Settings().WibbiEntity);
        client->SetTimeout(20);
        client->SetClmID(QStringLiteral("F-88"));
        client->SetToken(QStringLiteral("tok123"));
        return client;
    }
};

TEST_F(WibbiTest, ProgramListsWriteMissingDatesAsQuestionMarks)
{
    Server.Handler = [](const QString &, const QString &, const QByteArray &) {
        return Reply(R"({"program":[
            {"idProgram":"11","title":"Knee","start_date":"2024-01-02","end_date":"0000-00-00"},
            {"idProgram":"12","title":"Hip","start_date":"","end_date":"0000-00-00"},
            {"idProgram":"13","title":"Neck"},
            {"idProgram":"14","title":"Back","start_date":"0000-00-00","end_date":"2024-05-06"},
            {"idProgram":"","title":"Dropped"}]})");
    };
    auto client = Wibbi();
    // Each program becomes a line of title, dates and ID. An empty, absent or all-zero date counts
    // as missing: Knee has only a start and gets "2024-01-02-?", Back has only an end and gets
    // "?-2024-05-06", while Hip and Neck have neither and lose the bracket altogether. The last
    // entry has no ID and is left out.
    EXPECT_EQ(client->GetPatientPrograms(42),
              "Knee (2024-01-02-?)=11\r\nHip=12\r\nNeck=13\r\nBack (?-2024-05-06)=14\r\n");
    const QUrlQuery q = QueryOf(Server.LastTarget);
    // The leading parameters are compared as raw text, so their order is part of what is checked.
    EXPECT_TRUE(Server.LastTarget.startsWith("/wibbi/api/v3/?action=GetClientPrograms&entity=KAL-01&clm_id=F-88"))
        << Server.LastTarget.toStdString();
    EXPECT_EQ(Value(q, "client_id"), "42");
    EXPECT_TRUE(Server.LastHead.contains("Authorization: Bearer tok123"));

    Server.Handler = [](const QString &, const QString &, const QByteArray &) { return Reply(R"({"program":[]})"); };
    EXPECT_EQ(client->GetPatientPrograms(42), "");
}

TEST_F(WibbiTest, ClientValuesReachThePlatformIntact)
{
    // An empty error text is the platform's success, and the client hands it on as an empty
    // result.
    Server.Handler = [](const QString &, const QString &, const QByteArray &) { return Reply(R"({"error":""})"); };
    auto client = Wibbi();
    EXPECT_EQ(client->RegisterPatient(3, 42, QStringLiteral("Smith & Sons"), QStringLiteral("Zo\u00eb=1"),
                                      QStringLiteral("a+b@x.org"), QStringLiteral("555 0101"), QString()),
              "");
    const QUrlQuery q = QueryOf(Server.LastTarget);
    EXPECT_EQ(Value(q, "action"), "AddClient");
    EXPECT_EQ(Value(q, "user_id"), "3");
    EXPECT_EQ(Value(q, "client_id"), "42");
    // Unencoded, the ampersand would end the value after "Smith " and start another parameter.
    EXPECT_EQ(Value(q, "lastname"), "Smith & Sons");
    EXPECT_EQ(Value(q, "firstname"), QString::fromUtf8("Zo\u00eb=1"));
    EXPECT_EQ(Value(q, "email"), "a+b@x.org");
    EXPECT_EQ(Value(q, "phone"), "555 0101");
    EXPECT_EQ(Value(q, "locale"), "en-US"); // an empty locale
    // Eight parameters are checked by name above; the exact count also catches one that is sent
    // twice or split by a character left unencoded.
    EXPECT_EQ(q.queryItems().size(), 10);

    Server.Handler = [](const QString &, const QString &, const QByteArray &) {
        return Reply(R"({"error":"Client exists"})");
    };
    // The platform's error text is the return value, unchanged, so callers take an empty string
    // for success. No locale is passed here, yet one is sent.
    EXPECT_EQ(client->UpdateProvider(3, QStringLiteral("Lee"), QStringLiteral("Pat"), QStringLiteral("p@x.org")),
              "Client exists");
    EXPECT_EQ(Value(QueryOf(Server.LastTarget), "action"), "ModifyUser");
    EXPECT_EQ(Value(QueryOf(Server.LastTarget), "locale"), "en-US");

    // A reply that is no JSON object gives the reason as the error.
    Server.Handler = [](const QString &, const QString &, const QByteArray &) { return Reply("<html>oops</html>"); };
    // Only that there is a reason is checked, not its wording.
    EXPECT_FALSE(client->ActivateProvider(3).isEmpty());
}

TEST_F(WibbiTest, LookupsLoginPdfAndLaunch)
{
    auto client = Wibbi();
    // One handler plays the whole platform and chooses its answer by the target. The ampersand
    // behind an action keeps GetClient from also matching GetClientPrograms.
    Server.Handler = [](const QString &, const QString &Target, const QByteArray &) {
        if (Target.contains("action=GetClient&"))
            return Reply(R"({"client":{"username":"ann.smith"}})");
        if (Target.contains("action=GetUser&"))
            return Reply(R"({"user_id":77})");
        // User 9 is turned away here and falls through to the 404 at the end, which the second
        // launch below needs.
        if (Target.contains("action=LogUserLink&") && !Target.contains("user_id=9&"))
            return Reply(R"({"url":"https://platform.example/launch?x=1"})");
        // The length is given because the body contains a zero byte, at which a plain C string
        // would end; nine characters, three bytes of a dash, the zero and 0xFF make 14.
        if (Target.contains("program_id=5"))
            return Reply(QByteArray("%PDF-1.4\n\xE2\x80\x93\x00\xFF", 14), 200, "application/pdf");
        if (Target.contains("program_id=6"))
            return Reply("<html>Not found</html>", 200, "text/html");
        if (Target.endsWith("/login"))
            return Reply(R"({"token":"fresh"})");
        return Reply("", 404);
    };
    EXPECT_EQ(client->ExtractPatient(42), "ann.smith");
    // The user's ID arrives as a JSON number and must still come back as text.
    EXPECT_EQ(client->ExtractProvider(3), "77");
    EXPECT_EQ(client->Launch(3, 42), "https://platform.example/launch?x=1");
    EXPECT_EQ(Value(QueryOf(Server.LastTarget), "page"), "exercises");

    QString pdf;
    EXPECT_TRUE(client->GetPatientProgramPDF(5, pdf));
    // The document travels in a QString, so turning it back with the ANSI encoding has to give the
    // same bytes, including the zero, 0xFF and a sequence that would shrink to one character if it
    // were read as UTF-8.
    EXPECT_EQ(TEncoding::ANSI()->GetBytes(pdf), QByteArray("%PDF-1.4\n\xE2\x80\x93\x00\xFF", 14));
    // Status 200 is not enough: a web page instead of a document is a failure, and the same
    // parameter then carries the page's text. Callers must look at the result before they use it
    // as a PDF.
    EXPECT_FALSE(client->GetPatientProgramPDF(6, pdf));
    EXPECT_EQ(pdf, "<html>Not found</html>");
    EXPECT_FALSE(client->GetPatientProgramPDF(7, pdf)); // 404
    EXPECT_TRUE(pdf.contains("404"));
    EXPECT_EQ(client->Launch(9, 9), ""); // 404: no address, no error

    EXPECT_EQ(client->Login(QStringLiteral("clinic"), QStringLiteral("p\"w")), "fresh");
    EXPECT_EQ(Server.LastTarget, "/wibbi/api/v4/authentication/login");
    const QJsonObject login = ReadJson(Server.LastBody);
    // The quote within the password shows that the body is built as JSON with escaping and not by
    // joining strings.
    EXPECT_EQ(login.value("password").toString(), "p\"w");
    EXPECT_EQ(login.value("context").toString(), "v3");
    EXPECT_EQ(login.value("region").toString(), "Americas");
}

TEST_F(ConnectorTest, InsigTokenAndBooking)
{
    Server.Handler = [](const QString &, const QString &Target, const QByteArray &) {
        if (Target.endsWith("/auth/createApiToken"))
            return Reply(R"({"apiToken":"T-1"})");
        return Reply("https://visit.example/room/9", 200, "text/plain");
    };
    EXPECT_EQ(Services.CreateInsigApiToken(QStringLiteral("dr@x.org"), QStringLiteral("s&cret")), "T-1");
    EXPECT_EQ(ReadJson(Server.LastBody).value("password").toString(), "s&cret");

    // Values holds the application server's answer for each function name; the booking text
    // prepared there must go out as the request body without a change.
    Res.Values[QStringLiteral("GetInsigAppointment")] = [](const QVariantList &) {
        return QStringLiteral(R"({"appointmentId":31})");
    };
    EXPECT_EQ(Services.BookInsigAppointment(31), "https://visit.example/room/9");
    EXPECT_EQ(Server.LastTarget, "/insig/book-appointment/manualBookingEMR");
    EXPECT_EQ(Server.LastBody, R"({"appointmentId":31})");
    EXPECT_TRUE(Res.Messages.empty());

    // No booking text from the server: nothing sent, nothing shown.
    const int before = Server.RequestCount;
    Res.Values[QStringLiteral("GetInsigAppointment")] = [](const QVariantList &) { return QString(); };
    EXPECT_EQ(Services.BookInsigAppointment(32), "");
    // An unchanged request count proves that the connector stopped before it contacted the
    // service.
    EXPECT_EQ(Server.RequestCount, before);

    // A failed request does not raise: the caller gets an empty token, and the user sees one
    // message with the status in its content.
    Server.Handler = [](const QString &, const QString &, const QByteArray &) { return Reply("denied", 500); };
    EXPECT_EQ(Services.CreateInsigApiToken(QStringLiteral("dr@x.org"), QStringLiteral("bad")), "");
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Title, "Insig Health");
    EXPECT_EQ(Res.Messages[0].Instruction, "Failed to create API token.");
    EXPECT_TRUE(Res.Messages[0].Content.contains("500"));
}

TEST_F(ConnectorTest, FotoRegistration)
{
    // The answer below captures this record by reference and renders it on each call, so the
    // changes made to it further down take effect in the next registration.
    QJsonObject record{{"api_key", "K-1"},   {"location", "Clinic A"},
                       {"foto_id", ""},      {"foto_text", R"({"PatientExternalID":"42"})"},
                       {"clientid", 42},     {"url", Server.Url("/foto/register")}};
    Res.Values[QStringLiteral("FotoClient")] = [&](const QVariantList &) { return Json(record); };
    Res.Values[QStringLiteral("RegisterFotoPatient")] = [](const QVariantList &) { return QVariant(); };
    // A quote stands before the object, so the body is not valid JSON as it arrives; the
    // registration must still be read from it.
    QByteArray registry = R"("{"Success":true,"OrganizationID":"ORG7","PatientExternalID":"42"})";
    Server.Handler = [&](const QString &, const QString &, const QByteArray &) { return Reply(registry); };

    Services.RegisterFotoPatient(12);
    EXPECT_EQ(Res.Calls[0].Args, (QVariantList{12, 2}));
    EXPECT_EQ(Server.LastTarget, "/foto/register");
    EXPECT_TRUE(Server.LastHead.contains("text/json"));
    EXPECT_EQ(Server.LastBody, R"({"PatientExternalID":"42"})");
    ASSERT_EQ(Res.CallCount("RegisterFotoPatient"), 1);
    // The ID stored for client 42 is joined from the reply: organization ORG7, a dot and patient
    // 42.
    EXPECT_EQ(Res.Calls.back().Args, (QVariantList{42, "ORG7.42"}));
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Title, "Foto");
    EXPECT_EQ(Res.Messages[0].Instruction, "The patient has been registered to the FOTO Website.");

    // A refusal, also one that starts right with the object.
    Res.Messages.clear();
    registry = R"({"Success":false,"Text":"Duplicate patient"})";
    Services.RegisterFotoPatient(12);
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Kind, int(mtWarning));
    EXPECT_EQ(Res.Messages[0].Instruction, "Failed to register patient to FOTO website");
    EXPECT_EQ(Res.Messages[0].Content, "Duplicate patient");
    // The count is still the 1 of the first registration, so the refusal stored nothing.
    EXPECT_EQ(Res.CallCount("RegisterFotoPatient"), 1);

    // Already registered: not sent again. No key: the set-up hint.
    const int requests = Server.RequestCount;
    Res.Messages.clear();
    record["foto_id"] = "ORG7.42";
    Services.RegisterFotoPatient(12);
    // The record still has its foto_id at this point, and yet the missing key is what gets
    // reported: the key is checked before the earlier registration.
    record["api_key"] = "";
    Services.RegisterFotoPatient(12);
    EXPECT_EQ(Server.RequestCount, requests);
    ASSERT_EQ(Res.Messages.size(), 2u);
    EXPECT_EQ(Res.Messages[0].Instruction, "The patient has been registered to the FOTO Website.");
    EXPECT_EQ(Res.Messages[1].Instruction, "Missing Foto API Key for location: Clinic A");
    EXPECT_EQ(Res.Messages[1].Content, "Please setup using Settings/Other Settings/FOTO menu.");
}

TEST(ConnectorSettings, ReadFromNameValueLines)
{
    // The lines cover the rules of the format: names match without regard to case, blanks around
    // the equals sign are dropped, and a line without one is skipped.
    const TKalmoraConnectorSettings s = TKalmoraConnectorSettings::FromText(
        "WIREDCLIENT_URL=https://texting.example\r\nwibbi_entity = E-9\r\nINSIG_URL=https://book.example/v1?a=b\r\n"
        "junk\r\n");
    EXPECT_EQ(s.WiredClientUrl, "https://texting.example");
    EXPECT_EQ(s.WibbiEntity, "E-9");
    // Only the first equals sign separates name and value, so the one in the address's query stays
    // part of the value.
    EXPECT_EQ(s.InsigUrl, "https://book.example/v1?a=b");
    // A setting that the text does not mention stays empty and gets no default.
    EXPECT_TRUE(s.WibbiUrl.isEmpty());
}
