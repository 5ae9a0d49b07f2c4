// Appointment notifications against the development server's demo, with a
// loopback mail catcher and a scripted reminder-call peer: the book's e-mail
// and call of one appointment, the batch e-mail (one message per client and
// office) and the batch call (queued marks, stored answers, a malformed line
// named while the others count, the process lock), and the settings dialog
// that leaves the practice's mail account alone unless its tab is visited and
// tests it with the stored password a Front Desk user sees masked.
#include "Catalogue/KalmoraServices.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "KalmoraHTTPS.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Pages/OrbelPageControl.h"
#include "Schedule/KalmoraAppointmentNotification.h"
#include "Schedule/KalmoraCustomEmailDialogModule.h"
#include "Schedule/KalmoraEmailApptNotificationDialogModule.h"
#include "Schedule/KalmoraFindWaitingListDialog.h"
#include "Schedule/KalmoraPhoneCallingDialogModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Schedule/PhoneCallIntegration.h"

#include "ClientEndToEnd.h"
#include "ScheduleBookSupport.h"
#include "TestHttpsServer.h"
#include "TestSmtpServer.h"
#include "UserTyping.h"

#include "DataSource/OrbelDBVersionControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace NotificationsEndToEndLocal {

// Fixture shared by the tests below. A test seeds rows straight into the server's database, signs
// in, drives a dialog or the book, and then compares three things: what the mail catcher or the
// HTTPS peer received, the messages recorded in Res->Shown, and the marks left in APPOINTMENT.
class NotificationsEndToEnd : public TClientEndToEnd
{
protected:
    TTestSmtpServer Smtp;
    // Must stay declared before Calls, because members are initialised in declaration order and
    // Calls is built from this certificate.
    TTestCertificate Cert = MakeTestCertificate();
    TTestHttpsServer Calls{Cert};
    // Plain calendar day, weekends included, so it can differ from Weekday(): on a Friday this is
    // Saturday while Weekday() gives Monday. Tests that open the book therefore pass Weekday()
    // explicitly.
    QString Tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // a working day from tomorrow on, when the demo's resources have hours
    static QDate Weekday()
    {
        QDate d = QDate::currentDate().addDays(1);
        // Qt counts Monday as 1 and Sunday as 7. Started on a Friday, d goes from Saturday (6)
        // over Sunday (7) to Monday (1), where the loop ends.
        while (d.dayOfWeek() > 5)
            d = d.addDays(1);
        return d;
    }

    // The order matters: both peers must be listening before their port and address are written
    // into the settings, and the server must be running before Exec can seed it.
    void SetUp() override
    {
        ASSERT_TRUE(Smtp.isListening());
        ASSERT_TRUE(Calls.isListening());
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // With no user name and password stored, the default account is one that mails without a
        // login. Tests that need a login overwrite these two columns and give the catcher the same
        // pair.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, SMTP_SSL_TYPE = 'N', "
                                   "SMTP_USERNAME = NULL, SMTP_PASSWORD = NULL"),
                    {Smtp.Port().toInt()});
        // The address is stored without a trailing slash: chopped(1) drops one if present and
        // chopped(0) leaves the text as it is. The batch test later expects the request target to
        // be exactly "/csv/post.php".
        Server.Exec(QStringLiteral("INSERT INTO CONNECTOR_SETTINGS (NAME, VALUE) VALUES ('PHONECALL_URL', ?)"),
                    {Calls.Url(QString()).chopped(Calls.Url(QString()).endsWith(QLatin1Char('/')) ? 1 : 0)});
        // only the appointments a test books fall on tomorrow
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE APPOINTMENT_DATE IN (?, ?)"),
                    {Tomorrow, Weekday().toString(Qt::ISODate)});
        // The peer's certificate is generated for the test and no system store knows it, so each
        // phone call client gets it added as a CA certificate. Without this the HTTPS connection
        // would fail verification.
        Seams::Set(KalmoraScheduleSeams::PhoneCallClient, std::function<void(TKalmoraPhoneCall &)>(
                                                              [this](TKalmoraPhoneCall &c) {
                                                                  c.Http()->AddCACertificates({Cert.Certificate});
                                                              }));
    }
    void TearDown() override
    {
        // The installed function captures this fixture, so it has to be removed before the fixture
        // is destroyed; otherwise a later call would run through a dangling pointer.
        Seams::Set(KalmoraScheduleSeams::PhoneCallClient, {});
        TClientEndToEnd::TearDown();
    }

    // Inserts a client of office 1 and returns its id. QString() stands for an address or phone
    // the client lacks. "Ann" is stored with the display name "Test, Ann".
    int Client(const QString &AFirst, const QString &AHome, const QString &AWork, const QString &APhone = QString())
    {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME, HOME_EMAIL, "
                                   "WORK_EMAIL, HOME_PHONE, LOCATION_ID) VALUES ('PT', ?, 'Test', ?, ?, ?, ?, 1)"),
                    {AFirst, QStringLiteral("Test, ") + AFirst, AHome, AWork, APhone});
        // Reading back the highest id finds the new row only as long as nothing else inserts a
        // contact between the two statements.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    }
    // AStart is in minutes after midnight: 855 is 14 * 60 + 15, which the mail shows as 2:15PM,
    // and 600 is 10:00AM. Without ADate the appointment falls on Tomorrow.
    int Appointment(int AClient, int ALocation, int AResource, int AStart, const QString &ADate = QString())
    {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, "
                                   "START_TIME, DURATION, STATUS) VALUES (?, ?, ?, ?, ?, 30, 'P')"),
                    {ALocation, AResource, AClient, ADate.isEmpty() ? Tomorrow : ADate, AStart});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    }
    QString Column(const QString &AColumn, int AAppt)
    {
        // A column name cannot be bound as a parameter, so it is spliced into the statement while
        // the id is bound. COALESCE makes a column that was never set compare as an empty string.
        return Server.Scalar(QStringLiteral("SELECT COALESCE(%1, '') FROM APPOINTMENT WHERE ID = ?").arg(AColumn), {AAppt})
            .toString();
    }
    // Shows the module and returns its form, or null when no module is active or the form is of
    // another type. Callers have to check the result before using it.
    template <class TForm>
    TForm *Open(const QString &AName)
    {
        Manager->ShowModule(AName, {}, {});
        TKCustomModule *m = Manager->ActiveModule();
        return m ? qobject_cast<TForm *>(m->Form()) : nullptr;
    }
    // The book on the appointment's day with the appointment under the cursor.
    TKalmoraScheduleModuleForm *BookAt(int AAppt, const QDate &ADay)
    {
        return OpenBookAtAppointment(Manager.get(), AAppt, ADay);
    }
    // The book's "Email Notification for this appointment" on the appointment, sent.
    void EmailFromBook(int AAppt)
    {
        // The book is opened on Weekday(), so the appointment passed in must have been booked for
        // that date and not for the default Tomorrow.
        TKalmoraScheduleModuleForm *book = BookAt(AAppt, Weekday());
        ASSERT_TRUE(book);
        TCustomAction *action = book->Action(QStringLiteral("actEmailNotification"));
        // Enabled() is read only after Update(), which works out the action's state anew for the
        // appointment now under the cursor.
        action->Update();
        ASSERT_TRUE(action->Enabled());
        action->Execute();
        // A recorded message is its main text, a bar and its detail. Here the detail is empty, so
        // the text ends with the bar.
        EXPECT_EQ(TakeShown(), "An appointment notification email has been sent to the patient.|");
    }
    // The messages shown, forgotten so that the test's end does not fail on them.
    std::string TakeShown()
    {
        QStringList shown;
        // Trimming removes line ends that a message carries over from a service's answer, so
        // expected texts can stop at the last visible character. as_const keeps the loop from
        // detaching the shared list.
        for (const QString &m : std::as_const(Res->Shown))
            shown << m.trimmed();
        Res->Shown.clear();
        return shown.join(QLatin1Char('\n')).toStdString();
    }
};

// Counts the wait box of the e-mail walk; marking an appointment mailed fails.
class TFailingMarkResources : public TEndToEndResources
{
public:
    // Begun waits minus ended ones. Zero after the walk means that every wait begun was also
    // ended, the failing path included.
    int Waits = 0;
    void BeginWait(const QString &, int, int, bool, bool) override { ++Waits; }
    void EndWait(bool) override { --Waits; }
    using TEndToEndResources::CallFunc;
    // Fails only the call that marks an appointment as mailed and hands all others to the base, so
    // signing in and sending still work. The using declaration above keeps the base's other
    // CallFunc overloads from being hidden by this override.
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        if (AFunc == QLatin1String("EmailAppointment"))
            throw Exception(QStringLiteral("the database is locked"));
        return TEndToEndResources::CallFunc(S, AFunc, Args);
    }
};

} // namespace NotificationsEndToEndLocal

using namespace NotificationsEndToEndLocal;

// The client has two appointments on consecutive days. Mailing from the first one must produce a
// single message that lists both, and must mark both as mailed.
TEST_F(NotificationsEndToEnd, TheBookEmailsTheClientsAppointmentsAndShowsThemEmailed)
{
    const int client = Client(QStringLiteral("Ann"), QStringLiteral("ann@home.example"), QString());
    const int appt = Appointment(client, 1, 1, 855, Weekday().toString(Qt::ISODate));
    const int later = Appointment(client, 1, 2, 600, Weekday().addDays(1).toString(Qt::ISODate));
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    ASSERT_NO_FATAL_FAILURE(EmailFromBook(appt));
    // Fatal on purpose, because the next line takes a reference to the first element.
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    const TTestMail &mail = Smtp.Messages[0];
    EXPECT_EQ(mail.EnvelopeTo, QStringList{QStringLiteral("ann@home.example")});
    // Reads the office's own texts from the database, so the expectations follow whatever the demo
    // data holds and need no copy of the wording here.
    const auto office = [&](const char *AField) {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM LOCATION_SCHEDULE WHERE LOCATION_ID = 1").arg(QLatin1String(AField)))
            .toString();
    };
    EXPECT_EQ(mail.Header("Subject").toStdString(), office("EMAIL_SUBJECT").toStdString());
    const QStringList lines = mail.Text().split(QStringLiteral("\r\n"));
    // Guards the fixed indexes below; a shorter mail fails here and not by reading past the end of
    // the list.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0].toStdString(), "Dear Ann,");
    EXPECT_EQ(lines[3].toStdString(), office("EMAIL_HEADER").toStdString());
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("2:15PM on "))) << lines[6].toStdString();
    EXPECT_TRUE(mail.Text().contains(QStringLiteral("10:00AM on"))) << mail.Text().toStdString();
    EXPECT_EQ(Column(QStringLiteral("EMAILED"), appt), QStringLiteral("Y"));
    // Nobody selected the later appointment in the book; it is marked because it was listed in the
    // same message.
    EXPECT_EQ(Column(QStringLiteral("EMAILED"), later), QStringLiteral("Y"));
}

// The settings a Front Desk user reads mask the mail password; her notice
// still goes out, through the server, signed in with the practice's password.
TEST_F(NotificationsEndToEnd, FrontDeskMailsWithThePasswordHerSettingsMask)
{
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_USERNAME = 'clinic', SMTP_PASSWORD = 'mail-secret'"));
    Smtp.Account = QStringLiteral("clinic");
    Smtp.Password = QStringLiteral("mail-secret");
    const int client = Client(QStringLiteral("Bea"), QStringLiteral("bea@home.example"), QString());
    const int appt = Appointment(client, 1, 1, 855, Weekday().toString(Qt::ISODate));
    // she works the book and may send its notices; she holds no security right
    const int maria = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
    for (const int right : {10030, 20150})
        Server.SetPrivilege(maria, 1, right, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("maria"), QStringLiteral("Maria#2026"), 1));
    // The caller owns the opened dataset. It is what the signed-in client gets to see, so the
    // password field holds the mask and not the stored value.
    std::unique_ptr<TDataSet> global(
        Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"), QStringList(), QVariantList()));
    ASSERT_TRUE(global && global->Active());
    EXPECT_EQ(global->FieldByName(QStringLiteral("SMTP_PASSWORD"))->AsString(), QStringLiteral("******"));
    // An account built from this dataset carries the six asterisks as its password. Signing in
    // with it directly would be refused, which is why the notice has to go through the server.
    const TKalmoraMailAccount account = KalmoraMailAccount(global.get());
    EXPECT_EQ(account.UserName, QStringLiteral("clinic"));
    EXPECT_EQ(account.Password, QStringLiteral("******"));
    ASSERT_NO_FATAL_FAILURE(EmailFromBook(appt));
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    EXPECT_EQ(Smtp.Messages[0].User, QStringLiteral("clinic"));
    EXPECT_EQ(Smtp.Messages[0].EnvelopeTo, QStringList{QStringLiteral("bea@home.example")});
    EXPECT_FALSE(Smtp.Commands.join(QLatin1Char('\n')).contains(QStringLiteral("******")));
    EXPECT_EQ(Column(QStringLiteral("EMAILED"), appt), QStringLiteral("Y"));
}

// Messages are grouped by client and office. Bea has two appointments at office 1 and one at
// office 2, which makes two messages; Carl has one appointment and gets one; Dina has no address
// and gets none. That gives the three messages expected below.
TEST_F(NotificationsEndToEnd, TheBatchSendsOneMessagePerClientAndOffice)
{
    const int both = Client(QStringLiteral("Bea"), QStringLiteral("bea@home.example"), QStringLiteral("bea@work.example"));
    const int work = Client(QStringLiteral("Carl"), QString(), QStringLiteral("carl@work.example"));
    const int none = Client(QStringLiteral("Dina"), QString(), QString());
    const QList<int> mailed{Appointment(both, 1, 1, 540), Appointment(both, 1, 2, 600), Appointment(both, 2, 7, 600),
                            Appointment(work, 1, 3, 660)};
    const int unmailed = Appointment(none, 1, 1, 700);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    auto *dialog = Open<TKalmoraEmailApptNotificationDialogModuleForm>(QStringLiteral("M_B_D"));
    ASSERT_TRUE(dialog);
    // Here -1 is the value stored with the combo box entry, not an index. It covers all offices,
    // as the messages for offices 1 and 2 show.
    dialog->cbxLocation->setCurrentIndex(dialog->cbxLocation->findData(-1));
    ASSERT_EQ(dialog->LocationValue(), -1);
    dialog->btnPrint->setEnabled(false);
    dialog->btnEmailClick();
    EXPECT_EQ(TakeShown(), "");
    ASSERT_EQ(Smtp.Messages.size(), 3u);
    // Bea at the first office: both appointments in one message, work address as copy
    EXPECT_EQ(Smtp.Messages[0].EnvelopeTo,
              (QStringList{QStringLiteral("bea@home.example"), QStringLiteral("bea@work.example")}));
    // Each listed appointment contributes one " on ", as in "10:00AM on" followed by the day, so
    // the count equals the number of appointments in the message.
    EXPECT_EQ(Smtp.Messages[0].Text().count(QStringLiteral(" on ")), 2);
    EXPECT_EQ(Smtp.Messages[1].EnvelopeTo,
              (QStringList{QStringLiteral("bea@home.example"), QStringLiteral("bea@work.example")}));
    EXPECT_EQ(Smtp.Messages[1].Text().count(QStringLiteral(" on ")), 1);
    // With only a work address, that address becomes the main recipient instead of a copy, so
    // there is no Cc header.
    EXPECT_EQ(Smtp.Messages[2].EnvelopeTo, QStringList{QStringLiteral("carl@work.example")});
    EXPECT_TRUE(Smtp.Messages[2].Header("Cc").isEmpty());
    for (int id : mailed)
        EXPECT_EQ(Column(QStringLiteral("EMAILED"), id), QStringLiteral("Y")) << id;
    // A client without any address is passed over without a message to the user, and the
    // appointment stays unmarked so that a later run can still pick it up.
    EXPECT_EQ(Column(QStringLiteral("EMAILED"), unmailed), QStringLiteral("N"));

    // no appointment left to mail when the mailed ones are left out
    dialog->chkIncludingEmailed->setChecked(false);
    // Carl's only appointment was marked by the run above, so narrowing to him with mailed ones
    // excluded leaves nothing to send.
    dialog->cbxClients->setCurrentIndex(dialog->cbxClients->findData(work));
    dialog->btnEmailClick();
    EXPECT_EQ(TakeShown(), (KalmoraEmailNotificationFailed + QStringLiteral("|Can't find any appointment!")).toStdString());
}

// A failure while the walk marks the mailed appointments reaches the user
// without leaving the wait box over the program.
TEST_F(NotificationsEndToEnd, AFailedMarkingClosesTheWaitBox)
{
    Appointment(Client(QStringLiteral("Bea"), QStringLiteral("bea@home.example"), QString()), 1, 1, 540);
    auto res = std::make_unique<TFailingMarkResources>();
    // SignIn takes over the resources, so a plain pointer is kept to read the counter afterwards.
    // It is valid only while the signed-in client still holds them.
    TFailingMarkResources *counted = res.get();
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, false, std::move(res)));
    auto *dialog = Open<TKalmoraEmailApptNotificationDialogModuleForm>(QStringLiteral("M_B_D"));
    ASSERT_TRUE(dialog);
    dialog->cbxLocation->setCurrentIndex(dialog->cbxLocation->findData(-1));
    dialog->btnPrint->setEnabled(false);
    // The exception has to leave the click handler; a handler that swallowed it would hide from
    // the user that the marking failed.
    EXPECT_ANY_THROW(dialog->btnEmailClick());
    // The mail goes out before the marking is tried, so one message has been delivered although
    // the run failed.
    EXPECT_EQ(Smtp.Messages.size(), 1u);
    EXPECT_EQ(counted->Waits, 0);
    // Whatever was shown during the failed run is not under test, but it must be taken away or the
    // end of the test would fail on it.
    TakeShown();
}

// The peer answers one batch with a queued line, a busy line and one that cannot be parsed.
// Afterwards a second user takes the process lock and the same dialog tries again.
TEST_F(NotificationsEndToEnd, BatchCallsMarkQueuedStoreOtherAnswersAndNameBadLines)
{
    // Chosen for its awkward characters: an unencoded "&" would cut the posted form field short,
    // and the extension has to be dropped from the number, leaving 5559876.
    const int ann = Client(QStringLiteral("Ann & Bo"), QString(), QString(), QStringLiteral("5559876 ext 3"));
    const int cid = Client(QStringLiteral("Cid"), QString(), QString(), QStringLiteral("5551111"));
    const int queued = Appointment(ann, 1, 1, 855);
    const int busy = Appointment(cid, 1, 2, 900);
    QByteArray body, head;
    Calls.Handler = [&](const QString &, const QString &, const QByteArray &ABody) {
        body = ABody;
        return TTestHttpsReply{200, "text/plain",
                               QStringLiteral("%1,Queued\r\n%2,Busy\r\ngarbage\r\n").arg(queued).arg(busy).toLatin1()};
    };
    QTemporaryDir copies;
    // The test names this subfolder but does not create it. The file found there further down
    // shows that the batch run did.
    const QString batchFolder = copies.path() + QStringLiteral("/PhoneCalls/");
    TSeamOverride folder(KalmoraScheduleSeams::PhoneCallBatchFolder,
                         std::function<QString()>([batchFolder] { return batchFolder; }));
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    auto *dialog = Open<TKalmoraPhoneCallingDialogModuleForm>(QStringLiteral("M_B_E"));
    ASSERT_TRUE(dialog);
    dialog->btnPrint->setEnabled(false);
    dialog->btnCallClick();
    // the warning shows the service's whole answer, the good lines with the bad
    EXPECT_EQ(TakeShown(), QStringLiteral("Failed to send phone calls!|%1,Queued\r\n%2,Busy\r\ngarbage")
                               .arg(queued)
                               .arg(busy)
                               .toStdString());
    EXPECT_EQ(Calls.LastTarget, QStringLiteral("/csv/post.php"));
    EXPECT_TRUE(Calls.LastHead.toLower().contains("content-type: application/x-www-form-urlencoded"));
    // The body is parsed like a URL query. QUrlQuery does not turn "+" into a space, so the blanks
    // in "Ann & Bo" have to arrive percent-encoded for the comparison below to hold.
    const QUrlQuery form(QString::fromLatin1(body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), QStringLiteral("office1"));
    const QString data = form.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded);
    EXPECT_TRUE(data.startsWith(QStringLiteral("%1,1,Ann & Bo,5559876,").arg(queued))) << data.toStdString();
    // One line end per appointment: both calls travel in a single request.
    EXPECT_EQ(data.count(QStringLiteral("\r\n")), 2);
    EXPECT_EQ(Column(QStringLiteral("PHONE_CALLED"), queued), QStringLiteral("Y"));
    // Only a queued answer counts as called. Any other one leaves the mark at N and is stored as
    // text, so the user can see why and the appointment can be called again.
    EXPECT_EQ(Column(QStringLiteral("PHONE_CALLED"), busy), QStringLiteral("N"));
    EXPECT_EQ(Column(QStringLiteral("PHONECALL_MESSAGE"), busy), QStringLiteral("Busy"));
    // The lock must be gone after the run even though one line of the answer was bad; a leftover
    // row would block the next run.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE PROCESS_ID = 20190")).toInt(), 0);
    // the batch's copy is kept although a line of the answer was bad, for its owner only
    const QFileInfoList saved = QDir(TKalmoraPhoneCallingDialogModuleForm::BatchFolder())
                                    .entryInfoList({QStringLiteral("AUTOCALL*.csv")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The file holds names and phone numbers, so neither the group nor others may have read
    // permission. The mask keeps just those two bits, and both must be clear.
    EXPECT_EQ(saved[0].permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // a second user's run holds the lock: refused, and the lock stays his
    const int nurse = Server.AddUser(QStringLiteral("nurse"), QStringLiteral("nurse"), QStringLiteral("Nurse"), 1);
    Server.SetPrivilege(nurse, 1, 20190, 0x8000);
    // A separate connection with its own login, because the lock has to belong to another user
    // than the one behind the dialog.
    TKalmoraAppTransportClient other;
    other.SetHeartbeatInterval(60);
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("nurse"), QStringLiteral("nurse"), 1, 2).isEmpty());
    // An empty answer means that the lock was granted.
    ASSERT_TRUE(other.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                               {20190, 0, QDateTime::currentDateTime()})
                    .toString()
                    .isEmpty());
    // Taken before the second click, so the comparison below proves that the refused run posted
    // nothing.
    const int posts = Calls.RequestCount;
    dialog->btnCallClick();
    EXPECT_EQ(TakeShown(), "Unable to send phone call notification(s)|nurse is sending phone call notifications. Only "
                           "one person can process at a time.");
    EXPECT_EQ(Calls.RequestCount, posts);
    other.Logout();
}

TEST_F(NotificationsEndToEnd, TheBookPhonesOneAppointment)
{
    const int client = Client(QStringLiteral("Eve"), QString(), QString(), QStringLiteral("5552222"));
    const int appt = Appointment(client, 1, 1, 855, Weekday().toString(Qt::ISODate));
    Calls.Handler = [&](const QString &, const QString &, const QByteArray &) {
        // Blanks around both fields and a lower-case word, where the batch test sends "Queued"
        // without blanks. The parser has to trim and ignore case to accept both.
        return TTestHttpsReply{200, "text/plain", QStringLiteral(" %1 , queued").arg(appt).toLatin1()};
    };
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    TKalmoraScheduleModuleForm *book = BookAt(appt, Weekday());
    ASSERT_TRUE(book);
    book->ScheduleModule()->FResourceType = QStringLiteral("P");
    TCustomAction *action = book->Action(QStringLiteral("actPhoneCall"));
    action->Update();
    ASSERT_TRUE(action->Enabled());
    action->Execute();
    EXPECT_EQ(TakeShown(), "An appointment notification phone call has been sent to the patient.|");
    EXPECT_EQ(Column(QStringLiteral("PHONE_CALLED"), appt), QStringLiteral("Y"));
    // The book's own copy of the appointment has to change along with the database row. The first
    // call is checked for null before the second is dereferenced.
    EXPECT_TRUE(book->LocateAppointment(appt) && book->LocateAppointment(appt)->PhoneCalled);
    // Once the call is marked, a fresh Update() must switch the action off, so the same
    // appointment is not phoned twice from the book.
    action->Update();
    EXPECT_FALSE(action->Enabled());
}

// The account's dataset is loaded only when its tab is visited. Until then dsSMTP has no dataset,
// so pressing OK on the other pages has nothing of the account to write back.
TEST_F(NotificationsEndToEnd, TheSettingsKeepTheMailAccountUnlessItsTabIsVisited)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    auto *dialog = Open<TKalmoraCustomEmailDialogModuleForm>(QStringLiteral("M_Z_6"));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->dsSMTP->DataSet());
    EXPECT_TRUE(dialog->DataSetByName(QStringLiteral("Settings.Email")));
    // an office's subject edited and saved: the book's template reads it
    TDataSet *offices = dialog->DataSetByName(QStringLiteral("Settings.Email"));
    ASSERT_TRUE(offices && !offices->IsEmpty());
    offices->First();
    offices->Edit();
    offices->FieldByName(QStringLiteral("EMAIL_SUBJECT"))->SetAsString(QStringLiteral("See you soon"));
    offices->Post();
    // The edit was made on the dataset and not typed into a control, so the test itself reports
    // the change before pressing OK.
    dialog->MarkChanged(QStringLiteral("Settings.Email"));
    dialog->btnOKClick();
    EXPECT_TRUE(dialog->LastError().isEmpty()) << dialog->LastError().toStdString();
    // The id is read from the row the cursor still rests on after saving, so the cursor must not
    // move between the edit and this query.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT EMAIL_SUBJECT FROM LOCATION_SCHEDULE WHERE LOCATION_ID = ?"),
                            {offices->FieldByName(QStringLiteral("ID"))->AsInteger()})
                  .toString(),
              QStringLiteral("See you soon"));
    EXPECT_FALSE(dialog->dsSMTP->DataSet());
    EXPECT_FALSE(dialog->DataSetNames().contains(QStringLiteral("Settings.SMTP")));

    // visiting the account tab loads it; the test connects without a login
    auto *again = Open<TKalmoraCustomEmailDialogModuleForm>(QStringLiteral("M_Z_6"));
    ASSERT_TRUE(again);
    again->pgcPages->SetActivePage(again->tshAccount);
    // The change handler is called directly after the page is set, because the account must be
    // loaded before the test button reads it.
    again->pgcSettingsChange();
    ASSERT_TRUE(again->dsSMTP->DataSet());
    again->btnTestAccountClick();
    EXPECT_TRUE(again->memTestLog->toPlainText().contains(QStringLiteral("No Error")))
        << again->memTestLog->toPlainText().toStdString();
    // SetUp left the user name NULL, so the connection test must not try to log in.
    EXPECT_FALSE(Smtp.Commands.join(QLatin1Char('\n')).contains(QStringLiteral("AUTH")));
}

// A Front Desk user sees the practice's mail password masked. While the box
// holds the mask over the stored account, "Test Account" signs in through the
// server with the stored password; a typed password, or the mask over a
// changed account, is tried directly with what the box holds.
TEST_F(NotificationsEndToEnd, TheAccountTestUsesTheStoredPasswordBehindTheMask)
{
    // The catcher below gets the same pair, so a sign-in succeeds only with this name and this
    // password.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_USERNAME = 'clinic', SMTP_PASSWORD = 'mail-secret'"));
    Smtp.Account = QStringLiteral("clinic");
    Smtp.Password = QStringLiteral("mail-secret");
    const int maria = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
    // she keeps the settings (access and edit), not the security right
    Server.SetPrivilege(maria, 1, TKalmoraCustomEmailDialogModule::ID(), 0x8000 | KALMORA_PERMISSION_EDIT);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("maria"), QStringLiteral("Maria#2026"), 1));
    struct TCase
    {
        const char *Name;
        QString Password; // typed; empty: the mask left as shown
        QString Account;  // typed; empty: the stored one left
        bool Passes;
    };
    // The first row can pass only with the stored password, since the box holds asterisks. The
    // second passes with what was typed. In the third the password is wrong, and in the fourth the
    // changed name is tried with the literal mask.
    const TCase cases[] = {
        {"mask over the stored account", QString(), QString(), true},
        {"typed right password", QStringLiteral("mail-secret"), QString(), true},
        {"typed wrong password", QStringLiteral("guess"), QString(), false},
        // the stored password signs in to the stored account only
        {"mask over a changed account name", QString(), QStringLiteral("front.desk"), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Opened anew for each case, so nothing typed in the previous one carries over; the check
        // for the mask below confirms it.
        auto *dialog = Open<TKalmoraCustomEmailDialogModuleForm>(QStringLiteral("M_Z_6"));
        ASSERT_TRUE(dialog);
        // Unlike the tests that call handlers directly, this one types and clicks through widget
        // events, so the dialog has to be visible.
        dialog->show();
        dialog->pgcPages->SetActivePage(dialog->tshAccount);
        dialog->pgcSettingsChange();
        ASSERT_TRUE(dialog->dsSMTP->DataSet());
        EXPECT_EQ(dialog->edtSMTPPassword->Text(), QStringLiteral("******"));
        if (!c.Password.isEmpty())
            TypeAsUser(dialog->edtSMTPPassword, c.Password);
        if (!c.Account.isEmpty())
            TypeAsUser(dialog->edtSMTPUserName, c.Account);
        const int sessions = Smtp.Sessions;
        // Cleared for each case, so an AUTH found below belongs to this attempt and not to an
        // earlier one.
        Smtp.Commands.clear();
        QTest::mouseClick(dialog->btnTestAccount, Qt::LeftButton);
        const QString log = dialog->memTestLog->toPlainText();
        EXPECT_EQ(log.contains(QStringLiteral("No Error")), c.Passes) << log.toStdString();
        // The colon keeps the success text "No Error" from being taken for a failure.
        EXPECT_EQ(log.contains(QStringLiteral("Error:")), !c.Passes) << log.toStdString();
        EXPECT_TRUE(dialog->btnTestAccount->isEnabled());
        // Exactly one connection per click: a refused password is not tried a second time by the
        // other route.
        EXPECT_EQ(Smtp.Sessions, sessions + 1);
        // Expected in the failing cases too, which shows that they failed at the login and not at
        // the connection.
        EXPECT_TRUE(Smtp.Commands.join(QLatin1Char('\n')).contains(QStringLiteral("AUTH")));
        // a test stores nothing
        dialog->btnCancelClick();
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SMTP_PASSWORD FROM KALMORA ORDER BY ID LIMIT 1")).toString(),
                  QStringLiteral("mail-secret"));
    }
    EXPECT_TRUE(Smtp.Messages.empty());
}

TEST_F(NotificationsEndToEnd, TheWaitingListOfferIsMailedThroughTheSameAccount)
{
    // Gives every client on the waiting list the same address, so the test does not depend on
    // which of them the search puts first.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET HOME_EMAIL = 'waiting@example.com' WHERE ID IN (SELECT CLIENT_ID "
                               "FROM WAITING_LIST)"));
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    bool offered = false;
    // Stands in for the modal run of the dialog: it triggers the e-mail action and returns
    // mrCancel, so no user is needed. The flag proves that this point was reached at all.
    TSeamOverride modal(KalmoraScheduleSeams::FindWaitingListDialogModal,
                        std::function<TModalResult(TKalmoraFindWaitingListDialogForm &)>(
                            [&](TKalmoraFindWaitingListDialogForm &d) {
                                offered = true;
                                d.actEmailExecute();
                                return mrCancel;
                            }));
    TKalmoraFindWaitingListDialogForm dialog;
    int start = 0;
    dialog.Execute(1, QStringLiteral("Kalmora Demo Clinic"), 0, Weekday().startOfDay(), 900, 930, 1,
                   QStringLiteral("Dr. Claire Adams"), false, start);
    ASSERT_TRUE(offered);
    EXPECT_EQ(TakeShown(), "The email has been sent to the client.|");
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    EXPECT_EQ(Smtp.Messages[0].EnvelopeTo, QStringList{QStringLiteral("waiting@example.com")});
    // The name comes from the argument given to Execute, so the offer names the provider the
    // search was made for.
    EXPECT_TRUE(Smtp.Messages[0].Text().contains(QStringLiteral("with Dr. Claire Adams")));
}
