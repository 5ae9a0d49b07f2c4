// The book's switches that start on, against the development server's demo
// with the Front Desk user: the managing-provider warning at booking, the
// cancellations of her book and of her day reports, the messaging flag that
// draws its icon in her book, and the e-mails for appointments booked on a
// room. Each does what it did before while on (the
// demo, a new user and a user without a settings row have them on) and stops
// when switched off.
#include "DemoServerTest.h"

#include "Catalogue/KalmoraServices.h"

#include <QDate>

namespace BookSwitchesServerTestLocal {

class BookSwitchesServer : public TDemoServerTest
{
protected:
    int Maria = 0, Ann = 0, Ben = 0, Room = 0, Person = 0, Incident = 0;
    // A Tuesday of the demo's week, when its providers work.
    QDate Day = DemoMonday().addDays(1);

    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Maria = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
        ASSERT_GT(Maria, 0);
        // the book, the booking check, the e-mail notices and the day report
        for (const int right : {10030, 20150, 30230})
            Server.SetPrivilege(Maria, 1, right, 0x8000);
        const auto provider = [this](int AOffset) {
            return Server.Scalar(QStringLiteral("SELECT ID FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND LOCATION_ID = 1 AND "
                                                "PROVIDER_ID > 0 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1 "
                                                "OFFSET ?"),
                                 {AOffset})
                .toInt();
        };
        Ann = provider(0);
        Ben = provider(1);
        Room = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'R' AND LOCATION_ID = 1"))
                   .toInt();
        ASSERT_TRUE(Ann > 0 && Ben > 0 && Room > 0);
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME, HOME_EMAIL, "
                                   "LOCATION_ID) VALUES ('PT', 'Ida', 'Switch', 'Switch, Ida', 'ida@home.example', 1)"));
        Person = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        // Ann's provider manages the incident
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, PRIMARY_PROVIDERID) "
                                   "SELECT ?, 'Knee', 1, PROVIDER_ID FROM RESOURCE WHERE ID = ?"),
                    {Person, Ann});
        Incident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
    }
    void Appointment(int AResource, int AStart, const char *AStatus)
    {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (1, ?, ?, ?, ?, ?, 30, ?)"),
                    {AResource, Person, Incident, Day.toString(Qt::ISODate), AStart, QLatin1String(AStatus)});
    }
    void SignInAs(const QString &AName, const QString &APassword)
    {
        SignInTransport(Client, Server.Port(), AName, APassword, 1);
    }
    void SignInAsMaria() { SignInAs(QStringLiteral("maria"), QStringLiteral("Maria#2026")); }
    void SetMaria(const char *AColumn, const char *AValue)
    {
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {Maria});
        Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET %1 = ? WHERE USERID = ?").arg(QLatin1String(AColumn)),
                    {QLatin1String(AValue), Maria});
    }
    // The booking check's answers for the incident on the resource.
    QList<int> Checks(int AResource)
    {
        std::unique_ptr<TDataSet> q(Client->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckAppointment"),
            {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"), QStringLiteral("ApptDate"),
             QStringLiteral("ApptTime"), QStringLiteral("ApptID")},
            {Incident, AResource, Day.startOfDay(), 600, 0}));
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName(QStringLiteral("RESULT"))->AsInteger();
        return out;
    }
    // "start/status" of the client's appointments in the office's provider book of the day.
    QStringList Book()
    {
        std::unique_ptr<TDataSet> q(Client->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("GetAppointments"),
                                                      {1, 0, QStringLiteral("P"), Day.startOfDay(), Day.startOfDay(), 0}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger() == Person)
                out << q->FieldByName(QStringLiteral("START_TIME"))->AsString() + u'/' +
                           q->FieldByName(QStringLiteral("STATUS"))->AsString();
        return out;
    }
    // The start times of the client's lines in the day report of every resource.
    QStringList DayReport()
    {
        TParams params{{"ProduceDate", Day},
                       {"ResourceID", 0},
                       {"SuppressIncidentInformation", "N"},
                       {"IncludeBalances", "N"},
                       {"IncludeFundingLimits", "N"},
                       {"SuppressPhoneNO", "N"},
                       {"IncludeEmails", "N"}};
        for (const char *flag : {"ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress", "ShowDiagnosisInfo",
                                 "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme", "ShowFeeCode",
                                 "ShowOverdueEval"})
            params.append(std::pair<const char *, QVariant>(flag, QStringLiteral("N")));
        params.append(std::pair<const char *, QVariant>("LocationID", 1));
        params.append(std::pair<const char *, QVariant>("UserID", Maria));
        QStringList out;
        for (const QString &row : Rows("ResourceDayAtAGlance", params, {QStringLiteral("CLIENT_NAME"), QStringLiteral("START_TIME")}))
            if (row.startsWith(QLatin1String("Switch, Ida|")))
                out << row.section(u'|', 1);
        return out;
    }
    // The resource names of the client's appointments the e-mail notice lists.
    QStringList Emailed()
    {
        std::unique_ptr<TDataSet> q(Client->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("EMAIL_APPOINTMENTS"),
            {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"), QStringLiteral("ResourceID"),
             QStringLiteral("DivisionID"), QStringLiteral("ClientID"), QStringLiteral("NewClientOnly"),
             QStringLiteral("IgnoreEmailed")},
            {Day.startOfDay(), Day.startOfDay(), 1, -1, -1, Person, QStringLiteral("N"), QStringLiteral("N")}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName(QStringLiteral("START_TIME"))->AsString();
        return out;
    }
};

} // namespace BookSwitchesServerTestLocal

using namespace BookSwitchesServerTestLocal;

// The demo practice and its users, a new user's row and a user with no row
// at all start with every one of the switches on.
TEST_F(BookSwitchesServer, TheDemoAndNewUsersStartWithTheBookSwitchesOn)
{
    for (const char *column : {"APPOINTMENT_INCIDENTPROVIDER", "EMAIL_APPT_FOR_ROOM_EQP"})
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT %1 FROM KALMORA WHERE ID = 1").arg(QLatin1String(column))).toString(),
                  QStringLiteral("Y"))
            << column;
    const int fresh = Server.AddUser(QStringLiteral("fresh"), QStringLiteral("Fresh#2026!"), QStringLiteral("Fresh"), 1);
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {fresh});
    for (const int user : {Maria, fresh})
        for (const char *column : {"SCHEDULE_SHOW_CANCEL_ON_SCREEN", "SCHEDULE_SHOW_CANCEL_ON_REPORT",
                                   "SCHEDULE_SETEMAILFLAGS", "SCHEDULE_SHOW_WIREDCLIENT"})
            EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT %1 FROM USER_SETTINGS WHERE USERID = ?").arg(QLatin1String(column)),
                                    {user})
                          .toString(),
                      QStringLiteral("Y"))
                << column << " of user " << user;
    // one who has no settings row yet sees the cancellations of his book
    Appointment(Ann, 600, "X");
    SignInHolding(QStringLiteral("norow"), {10030});
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_SETTINGS WHERE USERID = (SELECT ID FROM "
                                           "KALMORA_USERS WHERE NAME = 'norow')"))
                  .toInt(),
              0);
    EXPECT_EQ(Book(), QStringList{QStringLiteral("600/X")});
}

TEST_F(BookSwitchesServer, TheManagingProviderWarningIsThePracticesToSwitchOff)
{
    SignInAsMaria();
    EXPECT_TRUE(Checks(Ben).contains(-1));
    EXPECT_FALSE(Checks(Ann).contains(-1));
    Server.Exec(QStringLiteral("UPDATE KALMORA SET APPOINTMENT_INCIDENTPROVIDER = 'N'"));
    EXPECT_FALSE(Checks(Ben).contains(-1));
}

// Client- and therapist-cancelled appointments leave her book and her day
// report when she switches each off; the other stays as it was, and the
// administrator's book keeps them.
TEST_F(BookSwitchesServer, CancellationsLeaveTheBookAndTheReportsOfAUserWhoHidesThem)
{
    Appointment(Ann, 540, "P");
    Appointment(Ann, 600, "X");
    Appointment(Ann, 660, "T");
    SignInAsMaria();
    const QStringList all{QStringLiteral("540/P"), QStringLiteral("600/X"), QStringLiteral("660/T")};
    const QStringList times{QStringLiteral("540"), QStringLiteral("600"), QStringLiteral("660")};
    EXPECT_EQ(Book(), all);
    EXPECT_EQ(DayReport(), times);

    SetMaria("SCHEDULE_SHOW_CANCEL_ON_SCREEN", "N");
    EXPECT_EQ(Book(), QStringList{QStringLiteral("540/P")});
    EXPECT_EQ(DayReport(), times);

    SetMaria("SCHEDULE_SHOW_CANCEL_ON_SCREEN", "Y");
    SetMaria("SCHEDULE_SHOW_CANCEL_ON_REPORT", "N");
    EXPECT_EQ(Book(), all);
    EXPECT_EQ(DayReport(), QStringList{QStringLiteral("540")});

    SetMaria("SCHEDULE_SHOW_CANCEL_ON_SCREEN", "N");
    SignInAs(QStringLiteral("admin"), QStringLiteral("admin"));
    EXPECT_EQ(Book(), all);
}

// A client who uses the messaging service comes with its flag, which draws
// the service's icon, unless the user hides that icon; his ID at the service
// comes either way.
TEST_F(BookSwitchesServer, TheMessagingFlagLeavesTheBookOfAUserWhoHidesItsIcon)
{
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 77 WHERE ID = ?"), {Person});
    Appointment(Ann, 540, "P");
    SignInAsMaria();
    const auto messaging = [this] {
        std::unique_ptr<TDataSet> q(Client->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("GetAppointments"),
                                                      {1, 0, QStringLiteral("P"), Day.startOfDay(), Day.startOfDay(), 0}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger() == Person)
                out << q->FieldByName(QStringLiteral("WC_ID"))->AsString() + u'/' + q->FieldByName(QStringLiteral("WC"))->AsString();
        return out;
    };
    EXPECT_EQ(messaging(), QStringList{QStringLiteral("77/Y")});
    SetMaria("SCHEDULE_SHOW_WIREDCLIENT", "N");
    EXPECT_EQ(messaging(), QStringList{QStringLiteral("77/N")});
}

// An appointment booked on a room goes out in the e-mail notice only while
// the practice allows e-mails for rooms and equipment; the provider's always.
TEST_F(BookSwitchesServer, RoomAppointmentsAreEmailedOnlyWhileThePracticeAllowsIt)
{
    Appointment(Ann, 540, "P");
    Appointment(Room, 600, "P");
    SignInAsMaria();
    EXPECT_EQ(Emailed(), (QStringList{QStringLiteral("540"), QStringLiteral("600")}));
    Server.Exec(QStringLiteral("UPDATE KALMORA SET EMAIL_APPT_FOR_ROOM_EQP = 'N'"));
    EXPECT_EQ(Emailed(), QStringList{QStringLiteral("540")});
}
