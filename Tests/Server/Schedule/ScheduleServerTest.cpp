// The schedule area of the development server: the offices a user may open
// for a module, the book's columns (weekly hours, a special shift or a day
// off in their place, the day's note), the appointments in column order, the
// next working date, the resource list and a client's incident lines.
#include "../ServerFixture.h"

#include "DateUtils.h"
#include "Schedule/KalmoraServer.Schedule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Each test starts from the same book: Ann, Ben and a room at Office with weekly hours, and an
// administrator whose two rights sit at different offices. Tests add their own shifts, notes and
// appointments with direct SQL, then read the result back through the client, so that the whole
// path from request to answer is covered.
class ScheduleServerTest : public ServerTest
{
protected:
    // The administrator's signed-in client, used by Query and most calls. The last test replaces
    // it with a fresh sign-in after granting a further right.
    std::unique_ptr<TKalmoraAppTransportClient> C;
    int North = 0;
    // 2 March 2026 is a Monday, so offsets from it name weekdays: addDays(-1) is a Sunday and
    // addDays(4) a Friday. The expected lists depend on this.
    const QDate Monday{2026, 3, 2};
    int Ann = 0, Ben = 0, Room = 0;

    void SetUp() override
    {
        ServerTest::SetUp();
        North = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
        // The rights are split on purpose: 10030 is held only at Office and 10060 only at North.
        // Granting both at one office would leave the location tests unable to tell one module's
        // answer from the other's.
        Server.SetPrivilege(Admin, Office, 10030, 0x8000);
        Server.SetPrivilege(Admin, North, 10060, 0x8000);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        // Ann is created before Ben but has the higher ordinal, so ID order and column order
        // disagree. An answer sorted by ID would put Ann first and fail the expected lists.
        Ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Ann"), 2);
        Ben = Resource(QStringLiteral("P"), Office, QStringLiteral("Ben"), 1);
        Room = Resource(QStringLiteral("R"), Office, QStringLiteral("Room"), 3);
        // Times are minutes after midnight: Ben works from 540 (09:00), the others from 480
        // (08:00), and all finish at 1020 (17:00). Rows for weeks 1 to 5 keep the hours
        // independent of where in the month a test date falls.
        for (int r : {Ann, Ben, Room})
            for (int week = 1; week <= 5; ++week)
                Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                           "END_TIME) VALUES (?, ?, ?, ?, 1020)"),
                            {Office, r, week, r == Ben ? 540 : 480});
    }
    int Resource(const QString &AType, int ALocation, const QString &AName, int AOrdinal)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL) VALUES (?, "
                                   "?, ?, ?)"),
                    {AType, ALocation, AName, AOrdinal});
        // Reading the highest ID finds the new row only while IDs grow and nothing else inserts a
        // resource in between, which holds for these sequential calls.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
    // Books 30 minutes with status P at Office. An ARoom of 0 is stored as NULL, so the
    // appointment belongs to its provider's column alone.
    void Appointment(int AResource, const QDate &ADate, int AStart, int ARoom = 0)
    {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, APPOINTMENT_DATE, "
                                   "START_TIME, DURATION, STATUS) VALUES (?, ?, ?, ?, ?, 30, 'P')"),
                    {Office, AResource, ARoom ? QVariant(ARoom) : QVariant(), ADate.toString(Qt::ISODate), AStart});
    }
    // Takes ownership of the query that the client returns, so it is freed when the test leaves
    // its scope. Arguments are positional here, so their order must match what the service
    // function expects.
    std::unique_ptr<TSOAClientQuery> Query(const QString &AFunc, const QVariantList &AArgs)
    {
        return std::unique_ptr<TSOAClientQuery>(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), AFunc, AArgs));
    }
};

TEST_F(ScheduleServerTest, UserLocationsAreThoseWithAccessToTheModule)
{
    // The answer is one string of name=ID entries, compared whole, so an extra office would fail
    // the test as surely as a missing one.
    auto locations = [&](int AModule) {
        return C->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("UserLocations"), {AModule}).toString();
    };
    EXPECT_EQ(locations(10030), QStringLiteral("Clinic A=%1").arg(Office));
    EXPECT_EQ(locations(10060), QStringLiteral("North=%1").arg(North));
    // A module for which the user holds no right anywhere yields an empty string rather than an
    // error.
    EXPECT_EQ(locations(99999), QString());
}

TEST_F(ScheduleServerTest, ColumnsFollowWeeklyHoursShiftsAndNotes)
{
    const QDate wednesday = Monday.addDays(2);
    // Ben's shift runs from 780 to 960 (13:00 to 16:00) and should replace his weekly 540 to 1020.
    // Ann's row is a day off, so its zero times must not turn into a column.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, SHIFT_DATE, SHIFT_STARTTIME, "
                               "SHIFT_ENDTIME, DAY_OFF) VALUES (?, ?, ?, 780, 960, 'N'), (?, ?, ?, 0, 0, 'Y')"),
                {Office, Ben, wednesday.toString(Qt::ISODate), Office, Ann, wednesday.toString(Qt::ISODate)});
    // The note is tied to one resource and one date. It must show on Ben's Monday but not on his
    // Tuesday or on Ann's Monday.
    Server.Exec(QStringLiteral("INSERT INTO SCHEDULING_NOTE (LOCATION_ID, RESOURCE_ID, NOTE_DATE, NOTES) VALUES (?, ?, "
                               "?, 'Meeting')"),
                {Office, Ben, Monday.toString(Qt::ISODate)});
    // all providers from Sunday to Wednesday: Monday, Tuesday both; Wednesday only Ben, on his shift
    auto q = Query(QStringLiteral("GetScheduledResources"),
                   {Office, -1, Monday.addDays(-1).startOfDay(), wednesday.startOfDay(), QStringLiteral("P")});
    ASSERT_TRUE(q);
    QStringList seen;
    // Each column becomes one line of weekday, name, hours and note, with 1 for Monday. A column
    // without a note ends in a space, which the expected strings keep.
    for (q->First(); !q->Eof(); q->Next())
        seen << QStringLiteral("%1 %2 %3-%4 %5")
                    .arg(q->FieldByName("RESOURCE_DATE")->AsDate().dayOfWeek())
                    .arg(q->FieldByName("DESCRIPTION")->AsString())
                    .arg(q->FieldByName("START_TIME")->AsInteger())
                    .arg(q->FieldByName("END_TIME")->AsInteger())
                    .arg(q->FieldByName("SCHEDULINGNOTE")->AsString());
    // Sunday gives no lines, the room is left out by the type P, and Ben precedes Ann by ordinal.
    // On Wednesday Ann is off, which leaves five lines in all.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1 Ben 540-1020 Meeting"), QStringLiteral("1 Ann 480-1020 "),
                                 QStringLiteral("2 Ben 540-1020 "), QStringLiteral("2 Ann 480-1020 "),
                                 QStringLiteral("3 Ben 780-960 ")}));
    q->First();
    EXPECT_EQ(q->FieldByName("WEEK")->AsInteger(), 1);
}

TEST_F(ScheduleServerTest, AppointmentsComeInColumnOrderOncePerResource)
{
    // The bookings are inserted out of order in date, resource and time, so the sorted result
    // can't come from insertion order.
    Appointment(Ann, Monday, 600);
    Appointment(Ben, Monday.addDays(1), 540);
    // This booking names both a provider and a room, so it must appear twice: once in Ann's column
    // and once in the room's.
    Appointment(Ann, Monday, 540, Room);
    Appointment(Ben, Monday, 700);
    auto q = Query(QStringLiteral("GetAppointments"),
                   {Office, 0, QString(), Monday.startOfDay(), Monday.addDays(1).startOfDay(), 600});
    ASSERT_TRUE(q);
    QStringList seen;
    for (q->First(); !q->Eof(); q->Next())
        seen << QStringLiteral("%1/%2/%3")
                    .arg(q->FieldByName("APPOINTMENT_DATE")->AsDate().day())
                    .arg(q->FieldByName("RESOURCE_ID")->AsInteger())
                    .arg(q->FieldByName("START_TIME")->AsInteger());
    const QString a = QString::number(Ann), b = QString::number(Ben), r = QString::number(Room);
    // Four bookings give five rows, sorted by date, then by column ordinal, then by start time.
    // Within Monday that means Ben at 700, Ann at 540 and 600, then the room at 540.
    EXPECT_EQ(seen, (QStringList{"2/" + b + "/700", "2/" + a + "/540", "2/" + a + "/600", "2/" + r + "/540",
                                 "3/" + b + "/540"}));
    q->First();
    // The table stores a start and a duration, so the end is derived: 700 + 30 = 730.
    EXPECT_EQ(q->FieldByName("END_TIME")->AsInteger(), 730);
    // This checks only that the column is present in the answer; its value is not examined.
    EXPECT_TRUE(q->FindField(QStringLiteral("WEB_BYCLIENT")));
}

TEST_F(ScheduleServerTest, NextDateSkipsDaysWithoutColumns)
{
    const QDate friday = Monday.addDays(4);
    // The date comes back as a day number in a double, which is why the expected dates pass
    // through DateToDayNumber.
    auto next = [&](const QDate &AFrom, int AStep, int AResource) {
        return C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("NextDate"),
                           {Office, AResource, AFrom.startOfDay(), AStep})
            .toDouble();
    };
    // One step forward from Friday lands on Monday, three days later, because Saturday and Sunday
    // have no columns. The next line checks the same jump backwards for Ann alone.
    EXPECT_EQ(next(friday, 1, -1), DateToDayNumber(friday.addDays(3)));
    EXPECT_EQ(next(Monday, -1, Ann), DateToDayNumber(Monday.addDays(-3)));
    EXPECT_EQ(next(Monday, 1, -4), 0.0); // no groups
}

TEST_F(ScheduleServerTest, ResourceLinesAndIncidentLines)
{
    const QJsonArray lines =
        QJsonDocument::fromJson(C->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Resources"),
                                            {Office, QString(), QStringLiteral("N"), Admin})
                                    .toString()
                                    .toUtf8())
            .array();
    QStringList seen;
    for (const QJsonValue &v : lines)
        seen << QStringLiteral("%1:%2").arg(v[QStringLiteral("resourcetype")].toInt()).arg(v[QStringLiteral("id")].toInt());
    // Each type opens with a line of negative ID, -1 for type 0 and -2 for type 1, followed by its
    // resources in ordinal order. Ben therefore stands before Ann although his ID is higher.
    EXPECT_EQ(seen, (QStringList{"0:-1", QStringLiteral("0:%1").arg(Ben), QStringLiteral("0:%1").arg(Ann), "1:-2",
                                 QStringLiteral("1:%1").arg(Room)}));

    // Client 50 has one open and one discharged incident. Client 51's open incident is there to
    // show that the list is limited to the client asked for.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, CONTACT_DATE, "
                               "DISCHARGE_DATE) VALUES (1, 50, 'Knee', ?, '2026-01-05', NULL), (2, 50, 'Back', ?, "
                               "'2025-06-01', '2025-09-01'), (3, 51, 'Neck', ?, '2026-01-01', NULL)"),
                {Office, Office, Office});
    auto incidents = [&](const QString &ADischarged) {
        return C->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ClientActiveIncidents"),
                           {50, ADischarged, -1, QStringLiteral("MM/dd/yyyy")})
            .toString();
    };
    EXPECT_EQ(incidents(QStringLiteral("N")), QStringLiteral("Knee (01/05/2026)=1"));
    // Asking for discharged incidents adds them after the open one, on a new line ended by CRLF
    // and with the text wrapped in {* and *}. The ID stays outside the wrapping, after the equals
    // sign.
    EXPECT_EQ(incidents(QStringLiteral("Y")), QStringLiteral("Knee (01/05/2026)=1\r\n{*Back (06/01/2025)*}=2"));
}

TEST_F(ScheduleServerTest, ScheduleChangesArePublishedWithTheCallersSession)
{
    // The subscriber is a second user with a session of his own, so the sender's session ID in the
    // message can be told from the receiver's.
    auto B = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    B->StartMessaging(QStringLiteral("localhost"), Server.Port() + 1);
    ASSERT_TRUE(WaitUntil([&] { return B->MessagingActive(); }));
    TRecordingWindow window;
    B->SubscribeMessage(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), &window);
    // Publishing before the server has registered the subscription would lose the message, so the
    // test waits for the server's own count for this session, not merely for the active
    // connection.
    ASSERT_TRUE(WaitUntil(
        [&] { return Server.MessagingSubscriberCount(QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE"), B->Session()) == 1; },
        10000));
    TKalmoraServerSession session;
    ASSERT_TRUE(Server.FindSession(C->Session(), session));
    // The update is published directly in the server on behalf of C's session. The message must
    // then carry the office in WParam and that session's ID in LParam.
    PublishScheduleUpdate(Server, Office, session);
    ASSERT_TRUE(WaitUntil([&] { return !window.Messages.empty(); }));
    EXPECT_EQ(window.Messages[0].WParam, Office);
    EXPECT_EQ(window.Messages[0].LParam, session.ID);
}

TEST_F(ScheduleServerTest, ATemporarilyUnavailableResourceLeavesTheSelectorUnlessAskedFor)
{
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET TEMPORARILY_SUSPEND = 'Y' WHERE ID = ?"), {Room});
    auto desk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Returns just the IDs, including the negative group lines, so that one comparison covers both
    // the resources and their groups.
    auto lines = [&](const char *AWithSuspended) {
        const QJsonArray answer =
            QJsonDocument::fromJson(desk->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Resources"),
                                                   {Office, QString(), QLatin1String(AWithSuspended), Clerk})
                                        .toString()
                                        .toUtf8())
                .array();
        QStringList seen;
        for (const QJsonValue &v : answer)
            seen << QString::number(v[QStringLiteral("id")].toInt());
        return seen;
    };
    const QString ann = QString::number(Ann), ben = QString::number(Ben), room = QString::number(Room);
    // Room is the only resource of its type, so suspending it removes the group line -2 as well.
    // An empty group is not offered.
    EXPECT_EQ(lines("N"), (QStringList{"-1", ben, ann}));
    EXPECT_EQ(lines("Y"), (QStringList{"-1", ben, ann, "-2", room}));
}

TEST_F(ScheduleServerTest, AFeeTypesColourOverridesTheAppointmentsOwnWhenThePracticeSaysSo)
{
    Server.Exec(QStringLiteral("INSERT INTO FEE_TYPE (ID, DESCRIPTION, COLOR) VALUES (9901, 'Drive', 255)"));
    // The chain runs from appointment to fee 9902 to fee type 9901, whose colour is 255. The
    // appointments' own colour is 65280, so the two sources can't be confused.
    Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION, FEE_TYPEID) VALUES (9902, 'D1', 'Drive', 9901)"));
    Appointment(Ann, Monday, 600);
    Appointment(Ben, Monday, 600);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET COLOR = 65280, FEE_ID = 9902"));
    // Ben's row is a blocking, which has no incident colour to override
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'B' WHERE RESOURCE_ID = ?"), {Ben});
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000);
    auto desk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    auto colours = [&] {
        std::unique_ptr<TSOAClientQuery> q(desk->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("GetAppointments"),
            {Office, 0, QString(), Monday.startOfDay(), Monday.startOfDay(), 600}));
        QStringList seen;
        for (q->First(); !q->Eof(); q->Next())
            seen << QStringLiteral("%1:%2").arg(q->FieldByName("RESOURCE_ID")->AsInteger()).arg(q->FieldByName("COLOR")->AsInteger());
        return seen;
    };
    const QString ann = QString::number(Ann), ben = QString::number(Ben);
    // With the switch not yet set, both rows keep their own colour even though their fee's type
    // has one.
    EXPECT_EQ(colours(), (QStringList{ben + ":65280", ann + ":65280"}));
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SCHEDULE_USE_FEETYPECOLOR = 'Y'"));
    // Only Ann's visit takes the fee type's 255. Both rows carry the same fee, so Ben's unchanged
    // colour is due to his status B.
    EXPECT_EQ(colours(), (QStringList{ben + ":65280", ann + ":255"}));
}

// The book for all locations (-1) shows the offices where the caller may open
// it, whatever the screen sends: a user whose right holds at one office gets
// none of another's columns or appointments; the user of both gets both.
TEST_F(ScheduleServerTest, TheBookForAllLocationsShowsOnlyTheOfficesOfTheRight)
{
    const int north = Resource(QStringLiteral("P"), North, QStringLiteral("Nora"), 1);
    for (int week = 1; week <= 5; ++week)
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, END_TIME) "
                                   "VALUES (?, ?, ?, 480, 1020)"),
                    {North, north, week});
    Appointment(Ann, Monday, 600);
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, DURATION, "
                               "STATUS) VALUES (?, ?, ?, 600, 30, 'P')"),
                {North, north, Monday.toString(Qt::ISODate)});
    // Reduces an answer to the distinct offices its rows belong to. A null query counts as no
    // offices, and the sort makes the comparison independent of row order.
    const auto offices = [&](const QString &AFunc, const QVariantList &AArgs) {
        QStringList seen;
        auto q = Query(AFunc, AArgs);
        if (q)
            for (q->First(); !q->Eof(); q->Next())
                seen << q->FieldByName("LOCATION_ID")->AsString();
        seen.removeDuplicates();
        seen.sort();
        return seen;
    };
    // Joins the offices of the columns and of the appointments around a bar, so one comparison
    // shows which of the two requests let a foreign office through.
    const auto book = [&] {
        return offices(QStringLiteral("GetScheduledResources"),
                       {-1, -1, Monday.startOfDay(), Monday.startOfDay(), QStringLiteral("P")})
               + QStringList{QStringLiteral("|")}
               + offices(QStringLiteral("GetAppointments"),
                         {-1, -1, QStringLiteral("P"), Monday.startOfDay(), Monday.startOfDay(), 0});
    };
    const QString office = QString::number(Office), north2 = QString::number(North);
    // The administrator may open the book at the first office only.
    EXPECT_EQ(book(), (QStringList{office, QStringLiteral("|"), office}));
    Server.SetPrivilege(Admin, North, 10030, 0x8000);
    // The administrator signs in again after the new right is granted, so the second reading comes
    // from a session begun with both offices.
    C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    EXPECT_EQ(book(), (QStringList{office, north2, QStringLiteral("|"), office, north2}));
}
