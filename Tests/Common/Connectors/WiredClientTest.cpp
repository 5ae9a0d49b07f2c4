// The texting service: status texts, client and staff registration with
// their account checks and the log, and messaging clients and staff.
#include "ConnectorFixture.h"
#include "DisplayFormatCases.h"

#include <QFile>

namespace {

// Exactly 32 characters, the length the account checks accept. Both letter cases occur, so a
// change of case on the way to the service would show.
const QString Account32 = QStringLiteral("0123456789abcdef0123456789ABCDEF");

// The server's answer to "WiredClient".
QString ClientRecord(int AId, const QString &AAccount, bool ASync, const QString &AName = QStringLiteral("Ann"))
{
    // The id inside the client object is 0 for a client the service does not know yet. The
    // api_sync flag stands beside that object and decides whether an update waits for its answer.
    QJsonObject client{{QStringLiteral("id"), AId},
                       {QStringLiteral("account_number"), AAccount},
                       {QStringLiteral("first_name"), AName}};
    return Json({{QStringLiteral("api_sync"), ASync}, {QStringLiteral("client"), client}});
}

QString ReadLog()
{
    // The log holds two bytes per character, hence the division by 2. A file that cannot be opened
    // gives an empty string, the same as an empty log.
    QFile f(TKalmoraOutsideServices::LogFileName());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

} // namespace

// Status 0 gives no text even when a message came along. 1003, 1004, 2001 and 2002 put the message
// in as a name, and 1001, 1002 and 1005 have a fixed text. Other numbers are shown before the
// message, or before "Internal Error." when it is empty: 3007 becomes "3007: Internal Error.".
TEST(WiredClientStatus, TextsOfTheServiceStatuses)
{
    const struct
    {
        int Status;
        const char *Message;
        const char *Text;
    } cases[] = {
        {0, "ignored", ""},
        {1001, "", "Invalid Business Number."},
        {1002, "", "Invalid Branch Number."},
        {1003, "Bob Lee", "Staff (Bob Lee) not found, might be deleted in WiredClient site."},
        {1004, "Bob Lee", "Appointment staff (Bob Lee) not found, might be deleted in WiredClient site."},
        {1005, "x", "The mobile phone is in use already"},
        {2001, "Bob", "Invalid staff (Bob)"},
        {2002, "Bob", "Invalid appointment staff (Bob)"},
        {3007, "", "3007: Internal Error."},
        {-5, "Quota exceeded", "-5: Quota exceeded"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraWiredClient::GetStatusMessage(c.Status, QString::fromUtf8(c.Message)), QString::fromUtf8(c.Text))
            << c.Status;
}

TEST_F(ConnectorTest, ClientAccountNumbersOtherThan32CharactersAreRefused)
{
    const struct
    {
        int Id;
        int Length;
        // Lengths 31 and 33 lie on either side of the accepted 32. Id 0 goes with registering and
        // 55 with updating, so both paths run through the length check.
        bool Register;
    } cases[] = {{0, 31, true}, {0, 33, true}, {55, 31, false}, {55, 33, false}};
    for (const auto &c : cases) {
        Res.Messages.clear();
        // The handler refers to the loop's current case, which is valid because the next round
        // replaces the handler before its next call.
        Res.Values[QStringLiteral("WiredClient")] = [&](const QVariantList &) {
            return ClientRecord(c.Id, QString(c.Length, QLatin1Char('7')), true);
        };
        const int id = c.Register ? Services.RegisterWiredClient(9, -1) : Services.UpdateWiredClient(c.Id, -1);
        EXPECT_EQ(id, -1);
        ASSERT_EQ(Res.Messages.size(), 1u) << c.Length;
        EXPECT_EQ(Res.Messages[0].Kind, int(mtError));
        EXPECT_EQ(Res.Messages[0].Title, "The WiredClient");
        EXPECT_EQ(Res.Messages[0].Instruction, "Failed to send client data to the Ziraz Avuvev.");
        EXPECT_EQ(Res.Messages[0].Content, "Unknown WiredClient branch account number!");
    }
    // Counted over the four rounds: the refusal comes before a request is made, and the hourglass
    // is back to its start.
    EXPECT_EQ(Server.RequestCount, 0);
    EXPECT_EQ(HourGlassDepth, 0);
}

TEST_F(ConnectorTest, RegistrationSendsTheServersRecordAndAnswersTheServiceId)
{
    Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) {
        // Quotes and an ampersand in the name show that the record reaches the service unaltered
        // by quoting or escaping.
        return ClientRecord(0, Account32, false, QStringLiteral("Ann \"Annie\" & Co"));
    };
    // Status 0 means success, so no message appears and the id of this reply becomes the result.
    ReplyWith({{QStringLiteral("id"), 4711}, {QStringLiteral("status"), 0}, {QStringLiteral("message"), QString()}});
    EXPECT_EQ(Services.RegisterWiredClient(9, 3), 4711);

    // Registering is always synchronous, whatever api_sync says.
    EXPECT_EQ(Res.Waits, QStringList({"+Please wait while sending client data to The WiredClient...", "-"}));
    EXPECT_TRUE(Res.Messages.empty());
    EXPECT_EQ(Server.LastMethod, "POST");
    EXPECT_EQ(Server.LastTarget, "/wc/api/v1/client");
    EXPECT_TRUE(Server.LastHead.contains("application/json"));
    // Parsed before comparing, so the order of the keys and their spacing do not matter.
    const QJsonObject sent = ReadJson(Server.LastBody);
    EXPECT_EQ(sent.value("first_name").toString(), "Ann \"Annie\" & Co");
    EXPECT_EQ(sent.value("account_number").toString(), Account32);
    ASSERT_EQ(Res.Calls.size(), 1u);
    // Registering passes -1 in the first place, then its own two arguments. The last value is the
    // time of day in minutes: 14:07:09 gives 14 * 60 + 7 = 847, with the seconds dropped.
    EXPECT_EQ(Res.Calls[0].Args, (QVariantList{-1, 9, 3, 14 * 60 + 7}));
}

TEST_F(ConnectorTest, UpdateOfAClientUnknownToTheServiceSendsNothing)
{
    // The account is valid and the record asks for a synchronous update, so the id of 0 is the one
    // thing that stops the sending. It does so quietly: no message and no information dialog.
    Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) { return ClientRecord(0, Account32, true); };
    EXPECT_EQ(Services.UpdateWiredClient(12, -1), -1);
    EXPECT_TRUE(Res.Messages.empty());
    EXPECT_EQ(InfoDialogs, 0);
    EXPECT_EQ(Server.RequestCount, 0);
    // The opposite of registering: an update puts its id first and -1 second. The third value is
    // the second argument of the call.
    EXPECT_EQ(Res.Calls[0].Args.mid(0, 3), (QVariantList{12, -1, -1}));
}

// An empty account is not treated as one of the wrong length. It leads to the information dialog
// in place of the error message, and the result is -1 as for a refusal.
TEST_F(ConnectorTest, RegistrationWithoutAnAccountExplainsTheService)
{
    Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) { return ClientRecord(0, QString(), false); };
    EXPECT_EQ(Services.RegisterWiredClient(9, -1), -1);
    EXPECT_EQ(InfoDialogs, 1);
    EXPECT_TRUE(Res.Messages.empty());
    EXPECT_EQ(Server.RequestCount, 0);
}

TEST_F(ConnectorTest, ServiceStatusIsShownAndLoggedWithOneBlankBeforeItsText)
{
    Logging = true;
    Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) { return ClientRecord(77, Account32, true); };
    // The reply carries an id together with a failing status. The call still returns that id, so a
    // caller cannot tell from the result that the service complained.
    ReplyWith({{QStringLiteral("id"), 77}, {QStringLiteral("status"), 1003}, {QStringLiteral("message"), "Bob Lee"}});
    EXPECT_EQ(Services.UpdateWiredClient(77, -1), 77);
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Instruction, "Failed to send client data to the Ziraz Avuvev.");
    EXPECT_EQ(Res.Messages[0].Content, "Staff (Bob Lee) not found, might be deleted in WiredClient site.");

    const QString sent = QString::fromUtf8(Server.LastBody);
    // Start and end time are equal because the clock is fixed. The status in brackets is followed
    // by one blank and its text, then the body as sent on a line of its own, then an empty line
    // that separates the entries.
    EXPECT_EQ(ReadLog(), "[Client] 3/5/2024 14:07:09 - 3/5/2024 14:07:09: (1003) Staff (Bob Lee) not found, "
                         "might be deleted in WiredClient site.\r\n"
                             + sent + "\r\n\r\n");
    // UTF-16 without a byte-order mark.
    QFile f(TKalmoraOutsideServices::LogFileName());
    // Checked on the raw bytes because QString::fromUtf16 drops a leading byte-order mark, so
    // ReadLog could not show one. The expected bytes are the bracket and its zero high byte, and
    // the explicit length 2 keeps that zero in the array.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == QByteArray("[\0", 2));
}

// With api_sync off the update returns -1 without waiting for the answer, so no wait box opens and
// the service's id is not known to the caller.
TEST_F(ConnectorTest, AsynchronousUpdateIsPostedWithoutWaitBoxAndLoggedWithStatusMinusOne)
{
    Logging = true;
    Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) { return ClientRecord(77, Account32, false); };
    EXPECT_EQ(Services.UpdateWiredClient(77, 2), -1);
    EXPECT_TRUE(Res.Waits.isEmpty());
    EXPECT_TRUE(Res.Messages.empty());
    // Read before waiting for the request, so the entry must exist when the update returns. There
    // is no text for the status, and the line ends right after the bracket.
    EXPECT_TRUE(ReadLog().startsWith("[Client] 3/5/2024 14:07:09 - 3/5/2024 14:07:09: (-1)\r\n{"));
    // Needed before the server's last request is read: the post may still be on its way when the
    // update returns.
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(Server.LastTarget, "/wc/api/v1/client");
    EXPECT_EQ(ReadJson(Server.LastBody).value("id").toInt(), 77);
}

TEST_F(ConnectorTest, FailedRequestIsLoggedAndPassesToTheCaller)
{
    Logging = true;
    Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) { return ClientRecord(77, Account32, true); };
    // The synchronous path gets an HTTP error in place of an answer. The exception reaches the
    // caller, but the log entry is written and the wait box closed first.
    ReplyWith({}, 500);
    EXPECT_THROW(Services.UpdateWiredClient(77, -1), Exception);
    EXPECT_EQ(Res.Waits, QStringList({"+Please wait while sending client data to The WiredClient...", "-"}));
    // Compared up to the blank after the code, as the rest of the error text is not set by this
    // test.
    EXPECT_TRUE(ReadLog().startsWith("[Client] 3/5/2024 14:07:09 - 3/5/2024 14:07:09: (500 "));
    EXPECT_EQ(HourGlassDepth, 0);
}

TEST_F(ConnectorTest, StaffRegistrationChecksTheBusinessAccountAndLogsFailuresWithoutABlank)
{
    Logging = true;
    // The handler below holds this variable by reference, so one script serves three stages: 31
    // characters, then a valid account, then an empty one.
    QString account = QString(31, QLatin1Char('b'));
    Res.Values[QStringLiteral("WiredStaff")] = [&](const QVariantList &) {
        return Json({{QStringLiteral("staff"), QJsonObject{{QStringLiteral("account_number"), account},
                                                           {QStringLiteral("first_name"), "Pat"}}}});
    };
    EXPECT_EQ(Services.RegisterWiredStaff(5), -1);
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Instruction, "Failed to send provider data to the Ziraz Avuvev.");
    EXPECT_EQ(Res.Messages[0].Content, "Unknown WiredClient business account number!");

    // Cleared so that the size check further down counts the messages of this stage alone.
    Res.Messages.clear();
    account = Account32;
    ReplyWith({{QStringLiteral("id"), 31}, {QStringLiteral("status"), 2001}, {QStringLiteral("message"), "Pat"}});
    EXPECT_EQ(Services.RegisterWiredStaff(5), 31);
    EXPECT_EQ(Server.LastTarget, "/wc/api/v1/staff");
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Content, "Invalid staff (Pat)");
    // A staff entry has one time where a client entry has two, and no blank between the bracket
    // and the text. Comparing the whole log also shows that the call refused for its account wrote
    // nothing, although logging was on.
    EXPECT_EQ(ReadLog(), "[Staff] 3/5/2024 14:07:09: (2001)Invalid staff (Pat)\r\n" + QString::fromUtf8(Server.LastBody)
                             + "\r\n\r\n");

    // Third stage: as for clients, a missing account opens the information dialog and shows no
    // error message.
    account.clear();
    EXPECT_EQ(Services.RegisterWiredStaff(5), -1);
    EXPECT_EQ(InfoDialogs, 1);
}

// The server sends the text with the service's keys; the client hands it
// what the user typed and shows what the service answered.
TEST_F(ConnectorTest, MessagingHandsTheTypedTextToTheServerAndShowsTheAnswer)
{
    Res.Queries[QStringLiteral("WiredClientAccount")] = [](const QVariantList &) {
        // The business number is empty and the branch number valid, which is enough for a client
        // message. The lower-case "y" must count as a yes: the wait box and the answer checked
        // below appear only with confirmation.
        return AccountRow(QString(), Account32, 812, QStringLiteral("y"));
    };
    QString asked;
    // Asked for because the call below passes an empty message. The title and the length limit are
    // joined into one string so that a single comparison covers both.
    Services.AskText = [&](const QString &ATitle, int AMaxLen, QString &AText) {
        asked = ATitle + QLatin1Char('/') + QString::number(AMaxLen);
        // The blanks at both ends must be gone from what is sent, while the inner quotes and the
        // ampersand must stay.
        AText = QStringLiteral("  See you at 3 & bring \"shoes\"  ");
        return true;
    };
    const struct
    {
        const char *Reply, *Instruction, *Content;
        int Result;
    } cases[] = {
        {R"({"id":9001,"status":0})", "The message has been sent to the client.", "", 9001},
        {R"({"id":0,"status":1002,"message":"x"})", "Failed to send messages", "Invalid Branch Number.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reply);
        Res.Calls.clear();
        Res.Messages.clear();
        Res.Waits.clear();
        Res.Values[QStringLiteral("WiredMessaging")] = [&](const QVariantList &) { return QString::fromLatin1(c.Reply); };
        EXPECT_EQ(Services.WiredClientMessaging(4, 6, 2, QString(), false), c.Result);

        EXPECT_EQ(asked, "Messaging/320");
        // The account query comes first and the messaging call second; the checks by index below
        // depend on this.
        ASSERT_EQ(Res.Calls.size(), 2u);
        EXPECT_EQ(Res.Calls[0].Params, QStringList({"ContactID", "IncidentID", "LocationID"}));
        EXPECT_EQ(Res.Calls[0].Args, (QVariantList{4, 6, 2}));
        EXPECT_EQ(Res.Calls[1].Service, "SERVICE_CONTACT");
        const QVariantList sent = Res.Calls[1].Args;
        ASSERT_EQ(sent.size(), 6);
        // The leading false marks a message to a client, where staff messaging sends true. Then
        // follow the contact, incident and location of the query and the trimmed text.
        EXPECT_EQ(sent.mid(0, 5), (QVariantList{false, 4, 6, 2, QStringLiteral("See you at 3 & bring \"shoes\"")}));
        // The request ID is made up during the call, so its value cannot be foretold and the test
        // asks only that there is one.
        EXPECT_FALSE(sent[5].toString().isEmpty()) << "a request ID";
        EXPECT_EQ(Res.Waits, QStringList({"+Please wait while sending message to the client...", "-"}));
        ASSERT_EQ(Res.Messages.size(), 1u);
        EXPECT_EQ(Res.Messages[0].Instruction, QString::fromLatin1(c.Instruction));
        EXPECT_EQ(Res.Messages[0].Content, QString::fromLatin1(c.Content));
    }
    EXPECT_EQ(Server.RequestCount, 0) << "the client calls no service itself";
}

TEST_F(ConnectorTest, MessagingWithoutConfirmationSendsAndShowsNothing)
{
    Res.Queries[QStringLiteral("WiredClientAccount")] = [](const QVariantList &) {
        // Here the business number is the valid one and the branch is empty, the reverse of the
        // client case. "N" turns confirmation off.
        return AccountRow(Account32, QString(), 15, QStringLiteral("N"));
    };
    // Nobody waits for the answer, nor for a failure.
    for (const bool fails : {false, true}) {
        Res.Calls.clear();
        Res.Values[QStringLiteral("WiredMessaging")] = [fails](const QVariantList &) -> QVariant {
            if (fails)
                throw Exception(QStringLiteral("Connection refused"));
            return QStringLiteral(R"({"id":77,"status":0})");
        };
        // The result is -1 in both rounds: the id 77 of a good reply is not passed on, and the
        // exception of the failing round does not reach the caller.
        EXPECT_EQ(Services.WiredStaffMessaging(5, QStringLiteral("Running late"), false), -1);
        // Staff messaging has no incident or location to give, so both go out as 0.
        EXPECT_EQ(Res.Calls[0].Args, (QVariantList{5, 0, 0}));
        ASSERT_EQ(Res.CallCount(QStringLiteral("WiredMessaging")), 1);
        EXPECT_EQ(Res.Calls[1].Args.mid(0, 5), (QVariantList{true, 5, 0, 0, QStringLiteral("Running late")}));
        EXPECT_TRUE(Res.Waits.isEmpty());
        EXPECT_TRUE(Res.Messages.empty());
    }
}

TEST_F(ConnectorTest, MessagingRefusalsAndSilentMode)
{
    const struct
    {
        const char *Branch;
        int WCID;
        bool Silent;
        const char *Content; // "" for no message; "info" for the information dialog
    } cases[] = {
        {"0123456789abcdef0123456789ABCDE", 3, false, "Unknown WiredClient branch account number!"},
        {"0123456789abcdef0123456789ABCDE", 3, true, ""},
        {"0123456789abcdef0123456789ABCDEF", 0, false,
         "Clients need to be registered with WiredClient first before messaging them."},
        {"0123456789abcdef0123456789ABCDEF", 0, true, ""},
        {"", 0, false, "info"},
        {"", 0, true, ""},
    };
    for (const auto &c : cases) {
        Res.Messages.clear();
        InfoDialogs = 0;
        Res.Queries[QStringLiteral("WiredClientAccount")] = [&](const QVariantList &) {
            return AccountRow(QString(), QString::fromUtf8(c.Branch), c.WCID, QStringLiteral("Y"));
        };
        EXPECT_EQ(Services.WiredClientMessaging(4, 0, 0, QStringLiteral("Hi"), c.Silent), -1);
        const QString expected = QString::fromUtf8(c.Content);
        if (expected == "info") {
            EXPECT_EQ(InfoDialogs, 1);
            EXPECT_TRUE(Res.Messages.empty());
        } else if (expected.isEmpty()) {
            EXPECT_TRUE(Res.Messages.empty()) << c.Branch << c.Silent;
            EXPECT_EQ(InfoDialogs, 0);
        } else {
            ASSERT_EQ(Res.Messages.size(), 1u);
            EXPECT_EQ(Res.Messages[0].Instruction, "Failed to send messages");
            EXPECT_EQ(Res.Messages[0].Content, expected);
        }
    }
    // Calls is not cleared between the rounds, so this covers all six cases.
    EXPECT_EQ(Res.CallCount(QStringLiteral("WiredMessaging")), 0);
}

TEST_F(ConnectorTest, ATypedMessageOfBlanksOrACancelSendsNothing)
{
    Res.Queries[QStringLiteral("WiredClientAccount")] = [](const QVariantList &) {
        return AccountRow(QString(), Account32, 8, QStringLiteral("Y"));
    };
    // The dialog is confirmed, but the text is empty once its blanks are trimmed, which counts the
    // same as a cancel: -1 and no message.
    Services.AskText = [](const QString &, int, QString &AText) {
        AText = QStringLiteral("   ");
        return true;
    };
    EXPECT_EQ(Services.WiredClientMessaging(4, 0, 0, QString(), false), -1);
    Services.AskText = [](const QString &, int, QString &) { return false; };
    EXPECT_EQ(Services.WiredClientMessaging(4, 0, 0, QString(), true), -1);
    EXPECT_EQ(Res.CallCount(QStringLiteral("WiredMessaging")), 0);
    EXPECT_TRUE(Res.Messages.empty());
    EXPECT_TRUE(Res.Waits.isEmpty());
}

// The log's times follow the workstation's short date, with a 24-hour time.
TEST_F(ConnectorTest, TheLogWritesTheWorkstationsShortDateAndA24HourTime)
{
    Logging = true;
    const struct
    {
        TFormatSettings Settings;
        const char *Time;
    } cases[] = {{DisplayFormatCases::UnitedStates(), "3/5/2024 14:07:09"},
                 {DisplayFormatCases::DayFirst24Hour(), "05/03/2024 14:07:09"}};
    for (const auto &c : cases) {
        // Without this the log would still begin with the entry of the round before. In the first
        // round there is no file, and remove simply returns false.
        QFile::remove(TKalmoraOutsideServices::LogFileName());
        // Built inside the loop body, so it is gone at the end of each round, before the next case
        // brings its own settings.
        DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        Res.Values[QStringLiteral("WiredClient")] = [](const QVariantList &) { return ClientRecord(77, Account32, false); };
        Services.UpdateWiredClient(77, 2);
        const QString time = QString::fromLatin1(c.Time);
        EXPECT_TRUE(ReadLog().startsWith("[Client] " + time + " - " + time + ": (-1)\r\n")) << ReadLog().toStdString();
    }
    // Each round posts one request without waiting. Both must arrive before the test ends, because
    // the server is destroyed with the fixture.
    ASSERT_TRUE(WaitForRequests(2));
}
