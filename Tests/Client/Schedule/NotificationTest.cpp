// What every appointment notification shares: the reminder-call line and its
// upload body, the reading of the service's answers, the e-mail's layout,
// the practice's mail account and the texts of a cancelled appointment.
#include "DB.h"
#include "MemTable.h"
#include "Schedule/KalmoraAppointmentNotification.h"
#include "Schedule/KalmoraCustomPhoneCallingDialogModule.h"
#include "Schedule/PhoneCallIntegration.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace NotificationTestLocal {

// Builds a one-row table with the fields a reminder-call line is made from. The caller owns the
// returned table, and the tests hand it straight to a unique_ptr. Times are minutes after
// midnight, so 855 is 14 * 60 + 15, or 2:15 PM. MESSAGE_STR and LEAD_DAYS are fixed, which is why
// every expected line carries REMINDER and 2.
TMemTable *CallRow(int AID, const QDate &ADate, int AStart, const QString &AFirst, const QString &APhone, int AFrom,
                   int ATo)
{
    auto *t = new TMemTable;
    for (const char *f : {"ID", "START_TIME", "CALLTIME_FROM", "CALLTIME_TO"})
        t->FieldDefs().Add(QString::fromLatin1(f), ftInteger);
    t->FieldDefs().Add(QStringLiteral("APPOINTMENT_DATE"), ftDateTime);
    for (const char *f : {"CLIENT_FIRSTNAME", "CLIENT_PHONE", "MESSAGE_STR", "LEAD_DAYS"})
        t->FieldDefs().Add(QString::fromLatin1(f), ftString, 32);
    // The field definitions have to be complete here, since the data set is created from them and
    // FieldByName below looks them up.
    t->CreateDataSet();
    t->Append();
    t->FieldByName("ID")->SetAsInteger(AID);
    t->FieldByName("START_TIME")->SetAsInteger(AStart);
    t->FieldByName("CALLTIME_FROM")->SetAsInteger(AFrom);
    t->FieldByName("CALLTIME_TO")->SetAsInteger(ATo);
    t->FieldByName("APPOINTMENT_DATE")->SetAsDateTime(ADate.startOfDay());
    t->FieldByName("CLIENT_FIRSTNAME")->SetAsString(AFirst);
    t->FieldByName("CLIENT_PHONE")->SetAsString(APhone);
    t->FieldByName("MESSAGE_STR")->SetAsString(QStringLiteral("REMINDER"));
    t->FieldByName("LEAD_DAYS")->SetAsString(QStringLiteral("2"));
    t->Post();
    // KalmoraPhoneCallLine gets only the data set and reads its current row, so the cursor is put
    // on the posted row before the table is handed out.
    t->First();
    return t;
}

} // namespace NotificationTestLocal

using namespace NotificationTestLocal;

TEST(NotificationTest, ReminderCallLineCarriesTheTenValues)
{
    // The phone value has outer blanks and an extension, and only 5559876 may reach the line. The
    // window 540 to 1080 becomes 9:00 AM and 6:00 PM.
    std::unique_ptr<TMemTable> row(CallRow(42, QDate(2025, 11, 11), 855, QStringLiteral("Ann"),
                                           QStringLiteral(" 5559876 ext 3 "), 540, 1080));
    EXPECT_EQ(KalmoraPhoneCallLine(row.get()),
              QStringLiteral("42,1,Ann,5559876,11/11/2025,2:15 PM,REMINDER,2,9:00 AM,6:00 PM"));
    // A single-digit month and day must come out padded, as 03/04/2024 with the month first, while
    // the hour stays unpadded, as in 9:30 AM.
    row.reset(CallRow(7, QDate(2024, 3, 4), 570, QStringLiteral("Bo"), QStringLiteral("5551234"), 480, 1020));
    EXPECT_EQ(KalmoraPhoneCallLine(row.get()),
              QStringLiteral("7,1,Bo,5551234,03/04/2024,9:30 AM,REMINDER,2,8:00 AM,5:00 PM"));
    // a comma or line break inside a value never splits the line
    row.reset(CallRow(8, QDate(2024, 3, 4), 570, QStringLiteral("Ann, Bo\r\nX"), QStringLiteral("555"), 480, 1020));
    // Ten values are parted by nine commas, so a tenth comma would mean that the one in "Ann, Bo"
    // got through and shifted every later value.
    EXPECT_EQ(KalmoraPhoneCallLine(row.get()).count(QLatin1Char(',')), 9);
    EXPECT_FALSE(KalmoraPhoneCallLine(row.get()).contains(QLatin1Char('\n')));
}

TEST(NotificationTest, UploadBodyEncodesEveryValue)
{
    const QString line = QStringLiteral("42,1,Ann & Bo,5559876,11/11/2025,2:15 PM,R,2,9:00 AM,6:00 PM\r\n");
    const QByteArray body = TKalmoraPhoneCall::Body(QStringLiteral("office=1"), QStringLiteral("p&ss+w"), line);
    // Checks the raw bytes because the decoding below can't show every mistake: QUrlQuery leaves a
    // plus sign as it is, while form decoders commonly read it as a blank. The plus in the
    // password must therefore be sent as %2B, and the blanks in the name as %20.
    EXPECT_TRUE(body.startsWith("client=Kalmora&username=office%3D1&password=p%26ss%2Bw&data=42%2C1%2CAnn%20%26%20Bo"));
    // what a form decoder on the service's side reads back
    QUrlQuery form(QString::fromLatin1(body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client"), QUrl::FullyDecoded), QStringLiteral("Kalmora"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), QStringLiteral("office=1"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), QStringLiteral("p&ss+w"));
    // The closing line break belongs to the data value and must survive the round trip too.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded), line);
}

TEST(NotificationTest, ServiceAnswersAreReadLineByLine)
{
    QStringList bad;
    // An answer line counts when a whole number stands before the comma, and blanks around either
    // part are dropped, so " 47 , Busy " gives 47 and Busy. Other lines go to the bad list in
    // their order, except the empty rest after the last line break, which lands in neither list.
    const QList<TKalmoraCallAnswerLine> lines =
        KalmoraReadCallAnswer(QStringLiteral("42,Queued\r\nnonsense\r\n 47 , Busy \r\nx,Queued\r\n"), bad);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].ID, 42);
    EXPECT_EQ(lines[0].Status, QStringLiteral("Queued"));
    EXPECT_EQ(lines[1].ID, 47);
    EXPECT_EQ(lines[1].Status, QStringLiteral("Busy"));
    EXPECT_EQ(bad, (QStringList{QStringLiteral("nonsense"), QStringLiteral("x,Queued")}));

    const struct
    {
        const char *Answer;
        // True needs both a numeric ID and the status "queued" in upper or lower case. The bare
        // word without an ID is not enough.
        bool Queued;
    } single[] = {{"12,queued", true}, {" 12 , QUEUED \r\n", true}, {"Queued", false},
                  {"x,Queued", false}, {"12,Busy", false},        {"", false}};
    for (const auto &c : single)
        EXPECT_EQ(KalmoraSingleCallQueued(QString::fromLatin1(c.Answer)), c.Queued) << c.Answer;
}

TEST(NotificationTest, MessageLayoutAndRecipients)
{
    // The first call gives one line and the second gives two, because a link adds a line of its
    // own. An empty provider drops the whole "with" part, and the full stop stays.
    QStringList lines = KalmoraAppointmentEmailLines(855, QDate(2025, 11, 11), QStringLiteral(" Dr. Lee "), QString());
    lines << KalmoraAppointmentEmailLines(540, QDate(2025, 11, 12), QString(), QStringLiteral("https://v.example/1"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("2:15PM on Tuesday November 11, 2025 with Dr. Lee."),
                                  QStringLiteral("9:00AM on Wednesday November 12, 2025."),
                                  QStringLiteral("Appointment Link: https://v.example/1")}));
    // Two empty lines part the greeting, the heading, the appointment lines and the footer. The
    // appointment lines themselves follow each other without a gap.
    EXPECT_EQ(KalmoraAppointmentEmailBody(KalmoraEmailGreeting(QStringLiteral(" Ann ")), QStringLiteral("H"), lines,
                                          QStringLiteral("F")),
              (QStringList{QStringLiteral("Dear Ann,"), QString(), QString(), QStringLiteral("H"), QString(), QString(),
                           lines[0], lines[1], lines[2], QString(), QString(), QStringLiteral("F")}));
    EXPECT_EQ(KalmoraEmailGreeting(QStringLiteral("  ")), QStringLiteral("Hello!"));

    QString to, cc;
    KalmoraEmailRecipients(QStringLiteral(" h@x.example "), QStringLiteral("w@x.example"), to, cc);
    EXPECT_EQ(to + QLatin1Char('|') + cc, QStringLiteral("h@x.example|w@x.example"));
    KalmoraEmailRecipients(QString(), QStringLiteral("w@x.example"), to, cc);
    EXPECT_EQ(to + QLatin1Char('|') + cc, QStringLiteral("w@x.example|"));
}

TEST(NotificationTest, TimesAroundNoonAndMidnight)
{
    struct Case
    {
        int Minute;
        const char *Mail, *Call;
    };
    // Minutes 0 and 720 are where hour % 12 gives 0 and the text must say 12. Mail times have no
    // blank before AM or PM, call times have one.
    const Case cases[] = {
        {0, "12:00AM", "12:00 AM"},
        {30, "12:30AM", "12:30 AM"},
        {720, "12:00PM", "12:00 PM"},
        {1439, "11:59PM", "11:59 PM"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(KalmoraAppointmentEmailLines(k.Minute, QDate(2025, 11, 11), QString(), QString()),
                  QStringList{QLatin1String(k.Mail) + QStringLiteral(" on Tuesday November 11, 2025.")});
        EXPECT_EQ(KalmoraCallTimeText(k.Minute), QLatin1String(k.Call));
    }
    // A window start of 0 is midnight and must be written as such, not taken for a missing time.
    std::unique_ptr<TMemTable> row(CallRow(9, QDate(2025, 11, 11), 720, QStringLiteral("Ann"), QStringLiteral("555"), 0, 1439));
    EXPECT_EQ(KalmoraPhoneCallLine(row.get()),
              QStringLiteral("9,1,Ann,555,11/11/2025,12:00 PM,REMINDER,2,12:00 AM,11:59 PM"));
}

TEST(NotificationTest, MailAccountAndConnectionFailures)
{
    const struct
    {
        // A variant, so that a row can leave the port null. Null and 0 both fall back to 25, even
        // with implicit SSL, and an unknown SSL letter such as "x" means none.
        QVariant Port;
        const char *Ssl;
        const char *WantPort;
        TKalmoraSslType WantSsl;
    } cases[] = {{0, "I", "25", sslImplicit}, {QVariant(), "E", "25", sslExplicity}, {587, "N", "587", sslNone},
                 {2525, "x", "2525", sslNone}};
    for (const auto &c : cases) {
        TMemTable t;
        t.FieldDefs().Add(QStringLiteral("SMTP_HOST"), ftString, 128);
        t.FieldDefs().Add(QStringLiteral("SMTP_PORT"), ftInteger);
        t.FieldDefs().Add(QStringLiteral("SMTP_SSL_TYPE"), ftString, 1);
        t.CreateDataSet();
        t.Append();
        t.FieldByName("SMTP_HOST")->SetAsString(QStringLiteral(" mail.example "));
        t.FieldByName("SMTP_PORT")->SetValue(c.Port);
        t.FieldByName("SMTP_SSL_TYPE")->SetAsString(QString::fromLatin1(c.Ssl));
        t.Post();
        const TKalmoraMailAccount a = KalmoraMailAccount(&t);
        EXPECT_EQ(a.Host, QStringLiteral("mail.example"));
        EXPECT_EQ(a.Port, QString::fromLatin1(c.WantPort));
        EXPECT_EQ(a.SslType, c.WantSsl);
    }
    // Without a data set the result is an account with an empty host, so callers can test the
    // host.
    EXPECT_TRUE(KalmoraMailAccount(nullptr).Host.isEmpty());

    // nobody listens on a freshly closed port
    TKalmoraMailAccount account;
    account.Host = QStringLiteral("127.0.0.1");
    // The test relies on nothing accepting connections on port 1 of the machine it runs on.
    account.Port = QStringLiteral("1");
    TKalmoraSMTPClient smtp;
    KalmoraApplyMailAccount(smtp, account);
    smtp.TimeoutSeconds = 5;
    ASSERT_FALSE(smtp.Connect(QString(), QString()));
    const QString error = KalmoraSMTPConnectError(smtp, account);
    // Either form is accepted, as how the connection fails can differ between machines. The second
    // must name the host and port that were tried.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Rq=")) ||
                error == QStringLiteral("Can't connect to the smtp server (127.0.0.1:1)."))
        << error.toStdString();
}

TEST(NotificationTest, CallingWindowListsRunFromEightAMToHalfPastEleven)
{
    TKalmoraCustomPhoneCallingDialogModuleForm form;
    // Half-hour steps from 480 to 1410 give (1410 - 480) / 30 + 1 = 32 entries. The assertion
    // stops the test before first() and last() could be called on an empty list.
    ASSERT_EQ(form.TimeSlots.size(), 32);
    EXPECT_EQ(form.TimeSlots.first().section(QLatin1Char('='), 1), QStringLiteral("480"));
    EXPECT_EQ(form.TimeSlots.last().section(QLatin1Char('='), 1), QStringLiteral("1410"));
}

// The texts of a cancelled visit, the same from the book and the finder: the
// reason only when given, the provider only when the visit has one, no
// trailing blank when the practice has no follow-up comment.
TEST(NotificationTest, CancellationTextsForProviderAndClient)
{
    const QDate day(2025, 11, 11);
    EXPECT_EQ(KalmoraCancellationProviderText(QStringLiteral("Ann Lee"), day, 600, QStringLiteral("Flu")),
              QStringLiteral("Patient Ann Lee scheduled for Tuesday, November 11, 2025 at 10:00AM has cancelled. "
                             "The reason is as follows: Flu"));
    // Without a reason the text ends at "cancelled." Day and hour are padded here, as in "March
    // 02" and "01:00PM", unlike in the e-mail lines above.
    EXPECT_EQ(KalmoraCancellationProviderText(QStringLiteral("Ann Lee"), QDate(2025, 3, 2), 780, QString()),
              QStringLiteral("Patient Ann Lee scheduled for Sunday, March 02, 2025 at 01:00PM has cancelled."));

    struct Case
    {
        // No value means the visit has no provider, and the text then leaves out "with" along with
        // the name.
        std::optional<QString> Provider;
        const char *FollowUp, *Text;
    };
    const Case cases[] = {
        {QStringLiteral("Dr. Adams"), "Call us to rebook.",
         "Hello from North. Your appointment with Dr. Adams at 10:00AM on Tuesday, November 11, 2025 has been "
         "cancelled. Call us to rebook."},
        {std::nullopt, "Call us to rebook.",
         "Hello from North. Your appointment at 10:00AM on Tuesday, November 11, 2025 has been cancelled. Call us "
         "to rebook."},
        {std::nullopt, "", "Hello from North. Your appointment at 10:00AM on Tuesday, November 11, 2025 has been "
                           "cancelled."},
    };
    for (const Case &k : cases)
        EXPECT_EQ(KalmoraCancellationClientText(QStringLiteral("North"), k.Provider, day, 600,
                                                QLatin1String(k.FollowUp)),
                  QLatin1String(k.Text));
}
