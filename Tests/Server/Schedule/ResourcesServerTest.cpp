// The resources of the appointment book on the development server: the
// lists with their order and duplicate marks, the weekly rows offered to a
// resource without any, the duplicate checks, the member lines and archiving
// only what has no future appointments, special shifts and days off.
#include "../ServerFixture.h"

#include <QDate>

#include <tuple>

// Resource rows are seeded straight into the tables through Server.Exec, then the schedule,
// lookup, housekeeping and contact services are called through a signed-in client, and the answer
// or the tables are checked. That split lets a test build states the services themselves would
// refuse, such as two rows with nearly the same name. C acts as the admin with the rights given in
// SetUp; tests about refusal sign in the clerk as a second client or hold back one right from the
// admin. Office and North are the two offices, so what belongs to one office can be told apart
// from what leaks into the other.
class ResourcesServerTest : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> C;
    // Id of the second office. It is 0 until SetUp has added the office, so it may be used only
    // after that.
    int North = 0;

    // The base set-up has to come first, as the server is used right after it. The rights are
    // written before the sign-in and cover Office alone: a test which needs the admin to write at
    // North grants that itself.
    void SetUp() override
    {
        ServerTest::SetUp();
        North = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
        Server.SetPrivilege(Admin, Office, 11160, 0x8000 | 1 | 2 | 4);
        Server.SetPrivilege(Admin, Office, 11161, 0x8000 | 1 | 2 | 4);
        Server.SetPrivilege(Admin, Office, 21111, 0x8000); // the lists' order
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    }
    // Writes the row past the services, so no right, duplicate check or ordering rule applies and
    // the caller picks the ordinal. Without AProvider the column gets 0, not NULL. Rows with the
    // same provider id at two offices are what the shift and copy tests use as twins.
    int Resource(const QString &AType, int ALocation, const QString &AName, int AOrdinal, int AProvider = 0)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL, "
                                   "PROVIDER_ID) VALUES (?, ?, ?, ?, ?)"),
                    {AType, ALocation, AName, AOrdinal, AProvider});
        // The highest id is the new row's because nothing else is inserted between the two
        // statements.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
    // "description/DUPLICATED" of a list, in the server's order.
    QStringList List(const QString &AType, int ALocation)
    {
        // The arguments go by position, office before type, the reverse of this helper's own
        // order. The returned query belongs to the caller, hence the unique_ptr.
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE"),
                                                        {ALocation, AType}));
        QStringList seen;
        // Rows are taken as they come and not sorted here, so the comparisons also check the
        // server's order. An empty answer gives an empty list.
        for (q->First(); !q->Eof(); q->Next())
            seen << q->FieldByName("DESCRIPTION")->AsString() + QLatin1Char('/') +
                        q->FieldByName("DUPLICATED")->AsString();
        return seen;
    }
    // Runs with the admin's rights. A refusal by the server arrives as an exception, which is why
    // the refusal tests use EXPECT_ANY_THROW instead of looking at a result.
    QVariant Call(const QString &AService, const QString &AFunc, const QVariantList &AArgs)
    {
        return C->CallFunc(AService, AFunc, AArgs);
    }
};

TEST_F(ResourcesServerTest, ListsKeepTheirOrderMarkDuplicatesAndReorder)
{
    // Gym is inserted first but has ordinal 2, Pool second with ordinal 1. Pool coming first in
    // the answer therefore shows sorting by ordinal and not by id.
    const int b = Resource(QStringLiteral("R"), Office, QStringLiteral("Gym"), 2);
    const int a = Resource(QStringLiteral("R"), Office, QStringLiteral("Pool"), 1);
    // Differs from "Gym" in case and in a trailing blank and still makes both rows duplicates. The
    // Gym at North does not count towards them, and it is itself unmarked in its own list.
    Resource(QStringLiteral("R"), Office, QStringLiteral("gym "), 3);
    Resource(QStringLiteral("R"), North, QStringLiteral("Gym"), 1);
    Resource(QStringLiteral("E"), Office, QStringLiteral("Laser"), 1);
    EXPECT_EQ(List(QStringLiteral("R"), Office), (QStringList{"Pool/N", "Gym/Y", "gym /Y"}));

    // The two ids exchange their ordinals: Pool goes from 1 to 2 and Gym from 2 to 1, while "gym "
    // stays at 3. The answer 1 stands for a swap that was done.
    EXPECT_EQ(Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeResourceOrder"), {a, b}).toInt(), 1);
    EXPECT_EQ(List(QStringLiteral("R"), Office), (QStringList{"Gym/Y", "Pool/N", "gym /Y"}));
    // different lists are never swapped
    EXPECT_EQ(Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeResourceOrder"), {a, a + 10}).toInt(), 0);

    EXPECT_EQ(Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SortResource"), {QStringLiteral("R"), Office})
                  .toInt(),
              1);
    QStringList sorted = List(QStringLiteral("R"), Office);
    // Only the last place is checked, because "Gym" and "gym " are equal but for case and a blank,
    // and their order between themselves is left open. Pool has to come after both.
    EXPECT_EQ(sorted.last(), QStringLiteral("Pool/N"));
    EXPECT_EQ(List(QStringLiteral("R"), North), (QStringList{"Gym/N"}));
}

TEST_F(ResourcesServerTest, WeeklyRowsAreOfferedWhileAResourceHasNone)
{
    // Office hours from 8:00 to 18:00, in minutes since midnight. They are the source of the
    // 480-1080 rows expected below.
    Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME) VALUES (?, 480, 1080)"),
                {Office});
    const int room = Resource(QStringLiteral("R"), Office, QStringLiteral("Gym"), 1);
    // One weekly row of the room's own, 10:00 to 12:00, chosen to differ from the office hours so
    // that the two sources cannot be confused.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                               "START_TIME, END_TIME) VALUES (?, ?, 'R', 2, 600, 720)"),
                {Office, room});
    // Returns each row as "resource:week:start-end". Passing 0 for AResource asks for the rows of
    // a resource that is not stored yet.
    auto rows = [&](int AResource, const QString &AType) {
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_SCHEDULE"),
                                                        {AResource, AType, Office}));
        QStringList seen;
        for (q->First(); !q->Eof(); q->Next())
            seen << QStringLiteral("%1:%2:%3-%4")
                        .arg(q->FieldByName("RESOURCE_ID")->AsInteger())
                        .arg(q->FieldByName("WEEK")->AsInteger())
                        .arg(q->FieldByName("START_TIME")->AsInteger())
                        .arg(q->FieldByName("END_TIME")->AsInteger());
        return seen;
    };
    // A single row of its own is enough to stop the offer: the other six days are not filled up
    // from the office hours.
    EXPECT_EQ(rows(room, QStringLiteral("R")), (QStringList{QStringLiteral("%1:2:600-720").arg(room)}));
    // Seven rows, numbered 0 to 6, all with resource id 0. Days 1 to 5 carry the office hours,
    // while 0 and 6 are offered with 0-0 and so without hours.
    EXPECT_EQ(rows(0, QStringLiteral("R")), (QStringList{"0:0:0-0", "0:1:480-1080", "0:2:480-1080", "0:3:480-1080",
                                                        "0:4:480-1080", "0:5:480-1080", "0:6:0-0"}));
    // Type G gets no offer at all, although the office and the resource id 0 are the same as in
    // the call before.
    EXPECT_TRUE(rows(0, QStringLiteral("G")).isEmpty());
}

TEST_F(ResourcesServerTest, DuplicateChecksAndMemberLines)
{
    // Ann is inserted first but ordered second, so the member lines at the end must follow the
    // ordinal and start with Ben. Her namesake at North has the same provider 70 and must not be
    // counted at Office.
    const int ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Ann"), 2, 70);
    const int ben = Resource(QStringLiteral("P"), Office, QStringLiteral("Ben"), 1, 71);
    Resource(QStringLiteral("P"), North, QStringLiteral("Ann"), 1, 70);
    const int gym = Resource(QStringLiteral("R"), Office, QStringLiteral("Gym"), 1);
    const QString schedule = QStringLiteral("SERVICE_SCHEDULE");
    // Resource is the id left out of the count, 0 for a resource still to be added. Value holds a
    // description or a provider id depending on Func, which is why it is a QVariant.
    struct
    {
        const char *Func;
        int Resource;
        QString Type;
        QVariant Value;
        int Count;
    } cases[] = {
        {"CheckDuplicatedResourcesByDescription", 0, "R", "GYM", 1},
        {"CheckDuplicatedResourcesByDescription", gym, "R", "GYM", 0}, // itself is no duplicate
        {"CheckDuplicatedResourcesByDescription", 0, "E", "GYM", 0},
        {"CheckDuplicatedResourcesByProvider", 0, "P", 70, 1},
        {"CheckDuplicatedResourcesByProvider", ann, "P", 70, 0},
        {"CheckDuplicatedResourcesByProvider", 0, "P", 72, 0},
    };
    // The office is the same for all cases. "GYM" finds the stored "Gym", so case is ignored, but
    // under type E it finds nothing, so the type has to match as well.
    for (const auto &c : cases)
        EXPECT_EQ(Call(schedule, QString::fromLatin1(c.Func), {c.Resource, c.Type, Office, c.Value}).toInt(), c.Count)
            << c.Func << " " << c.Resource << " " << c.Value.toString().toStdString();
    // One "name=id" line per resource, parted by CR LF with none after the last. The Ann at North
    // is missing, since the list belongs to one office.
    EXPECT_EQ(Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ResourcesByType"), {QStringLiteral("P"), Office})
                  .toString(),
              QStringLiteral("Ben=%1\r\nAnn=%2").arg(ben).arg(ann));
}

TEST_F(ResourcesServerTest, ArchivingKeepsResourcesWithFutureAppointments)
{
    const int a = Resource(QStringLiteral("R"), Office, QStringLiteral("Gym"), 1);
    const int b = Resource(QStringLiteral("R"), Office, QStringLiteral("Pool"), 2);
    const int c = Resource(QStringLiteral("R"), Office, QStringLiteral("Spa"), 3);
    // The pool is booked three days ahead, but only as the room of an appointment whose main
    // resource is 999. The spa has an appointment three days ago, and the gym has none. Dates are
    // counted from today so that future and past stay true whenever the test runs.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (?, 999, ?, ?, 600, 30), (?, ?, NULL, ?, 600, 30)"),
                {Office, b, QDate::currentDate().addDays(3).toString(Qt::ISODate), Office, c,
                 QDate::currentDate().addDays(-3).toString(Qt::ISODate)});
    const QString list = QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c);

    // This test gives the clerk no right, so the same call which the admin makes next has to be
    // refused.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_ANY_THROW(
        clerk->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveResources"), {list, "N"}));

    // Gym and Spa are archived, which makes 2. Pool stays because a future booking as a room
    // counts as much as one as the main resource.
    EXPECT_EQ(Call(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveResources"), {list, "N"}).toInt(), 2);
    EXPECT_EQ(List(QStringLiteral("R"), Office), (QStringList{"Pool/N"}));
    // The row can still be read after archiving: it is marked with the user who did it and not
    // removed from the table.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED_BY FROM RESOURCE WHERE ID = ?"), {a}).toInt(), Admin);
}

TEST_F(ResourcesServerTest, ShiftsPerDateRefuseTakenDatesAndDeleteWithTheirTwins)
{
    // The two Ann rows share provider 70 at different offices. This makes them twins, so a change
    // to one can be carried over to the other when the call asks for it.
    const int ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Ann"), 1, 70);
    const int twin = Resource(QStringLiteral("P"), North, QStringLiteral("Ann"), 1, 70);
    // The twin's shifts are written at its office, under the right held there.
    Server.SetPrivilege(Admin, North, 11161, 0x8000 | 1 | 2 | 4);
    // A fixed Monday, because the ISO dates written out further down (2 and 4 March 2026) depend
    // on it.
    const QDate monday(2026, 3, 2);
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, SHIFT_DATE, SHIFT_STARTTIME, "
                               "SHIFT_ENDTIME, DAY_OFF) VALUES (?, ?, ?, 600, 700, 'N')"),
                {Office, ann, monday.addDays(2).toString(Qt::ISODate)});
    // Asks for whole days off: both times are -1 and the day-off flag is "Y". AReplace "Y"
    // overwrites a date that is taken, AOthers "Y" writes the twins too. The rows that come back
    // are the dates refused, so an empty list means that everything was stored.
    auto set = [&](const QDate &AFirst, const QDate &ALast, const char *AReplace, const char *AOthers) {
        std::unique_ptr<TSOAClientQuery> q(
            C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SetResourceShift"),
                         {-1, ann, AFirst.startOfDay(), ALast.startOfDay(), -1, -1, "Y", AReplace, AOthers}));
        QStringList refused;
        for (q->First(); !q->Eof(); q->Next())
            refused << q->FieldByName("SHIFT_DATE")->AsDateTime().date().toString(Qt::ISODate);
        return refused;
    };
    // Monday to Friday off: Wednesday already has a shift
    EXPECT_EQ(set(monday, monday.addDays(4), "N", "N"), (QStringList{"2026-03-04"}));
    // AWhere is appended as SQL after "AND ", so it cannot be empty; "1 = 1" counts all of a
    // resource's shifts.
    auto count = [&](int AResource, const QString &AWhere) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ? AND ") + AWhere,
                             {AResource})
            .toInt();
    };
    // The refused Wednesday does not hold up the rest: Monday, Tuesday, Thursday and Friday are
    // stored. The -1 times end up as NULL.
    EXPECT_EQ(count(ann, QStringLiteral("DAY_OFF = 'Y' AND SHIFT_STARTTIME IS NULL")), 4);
    EXPECT_EQ(set(monday.addDays(2), monday.addDays(2), "Y", "Y"), QStringList());
    // Four days from the first call plus the replaced Wednesday make 5. The twin has 1, because
    // the first call left the other offices alone.
    EXPECT_EQ(count(ann, QStringLiteral("DAY_OFF = 'Y'")), 5);
    EXPECT_EQ(count(twin, QStringLiteral("DAY_OFF = 'Y'")), 1);

    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, "
                               "DURATION) VALUES (?, ?, '2026-03-04', 600, 30)"),
                {Office, ann});
    // Ids are read as text since CheckShifts and DeleteShifts take a comma-separated list. One row
    // per date is expected here, as the Wednesday shift was replaced and not added to.
    const QString wednesday =
        Server.Scalar(QStringLiteral("SELECT ID FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ? AND SHIFT_DATE = '2026-03-04'"),
                      {ann})
            .toString();
    const QString monday1 =
        Server.Scalar(QStringLiteral("SELECT ID FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ? AND SHIFT_DATE = '2026-03-02'"),
                      {ann})
            .toString();
    // Cancelled or rebooked, the appointment holds no time of the day.
    for (const char *status : {"X", "T", "R"}) {
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = ? WHERE RESOURCE_ID = ? AND APPOINTMENT_DATE = '2026-03-04'"),
                    {QLatin1String(status), ann});
        EXPECT_EQ(Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckShifts"), {wednesday}).toInt(), 0) << status;
    }
    // The same appointment in status P does hold its time, so the check for Wednesday has to
    // report it. Monday has no appointment and stays at 0.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'P' WHERE RESOURCE_ID = ? AND APPOINTMENT_DATE = '2026-03-04'"),
                {ann});
    EXPECT_GT(Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckShifts"), {wednesday}).toInt(), 0);
    EXPECT_EQ(Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckShifts"), {monday1}).toInt(), 0);
    // CheckShifts only reports: the deletion goes through although Wednesday still has its
    // appointment. The last "Y" takes the twins' shifts along, and a date without a twin shift,
    // here Monday, is no obstacle.
    Call(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("DeleteShifts"), {ann, wednesday + "," + monday1, "Y"});
    // Five shifts less two leave 3. An old Wednesday row kept beside the replacement would make it
    // 4.
    EXPECT_EQ(count(ann, QStringLiteral("1 = 1")), 3);
    EXPECT_EQ(count(twin, QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(Call(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CheckLocations"), {}).toInt(), 2);
}

// Copying a provider's week to the other offices takes the copy right at the
// resource's own office besides the right to change the resource there.
TEST_F(ResourcesServerTest, CopyingAScheduleNeedsTheCopyRightAtTheResourcesOffice)
{
    // With the change right at North already given, the refusal below can only come from the copy
    // right still missing at Office.
    Server.SetPrivilege(Admin, North, 11161, 0x8000 | 1 | 2 | 4);
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PR', 'Ann', 'Lee')"));
    const int provider = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    const int here = Resource(QStringLiteral("P"), Office, QStringLiteral("Dr Lee"), 1, provider);
    const int there = Resource(QStringLiteral("P"), North, QStringLiteral("Dr Lee"), 1, provider);
    // Both offices work on day 1 until 17:00 but start at different times, 480 and 600, so a copy
    // shows in the start time.
    for (const auto &[resource, location, start] : {std::tuple{here, Office, 480}, std::tuple{there, North, 600}})
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                                   "START_TIME, END_TIME) VALUES (?, ?, 'P', 1, ?, 1020)"),
                    {location, resource, start});
    const auto northStart = [&] {
        return Server.Scalar(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ?"), {there})
            .toInt();
    };
    // Opening the query is what carries out the copy. Its result is not read, only released.
    const auto copy = [&] {
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                        QStringLiteral("COPY_RESOURCESCHEDULE"), {here, Admin}));
    };
    EXPECT_ANY_THROW(copy());
    // The refused call must leave North untouched, not just report an error.
    EXPECT_EQ(northStart(), 600);
    // The right is given while C stays signed in, and the next call already has it. Rights are
    // therefore looked up after the sign-in too.
    Server.SetPrivilege(Admin, Office, 21110, 0x8000);
    EXPECT_NO_THROW(copy());
    EXPECT_EQ(northStart(), 480);
}

// The order of a list is changed only with the ordering right at its office;
// the right to change the resources themselves is not enough.
TEST_F(ResourcesServerTest, ReorderingAListNeedsTheOrderRightAtItsOffice)
{
    const int a = Resource(QStringLiteral("R"), Office, QStringLiteral("Pool"), 1);
    // Pool stands before Gym, so both a swap and a sort by name would change the ordinals.
    // Starting in name order, a sort let through by mistake could go unnoticed.
    const int b = Resource(QStringLiteral("R"), Office, QStringLiteral("Gym"), 2);
    Server.SetPrivilege(Clerk, Office, 11160, 0x8000 | 1 | 2 | 4);
    Server.SetPrivilege(Clerk, Office, 11161, 0x8000 | 1 | 2 | 4);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Puts both rows into one string of "id:ordinal" pairs, so a single comparison covers the two
    // ordinals.
    const auto order = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || ORDINAL) FROM RESOURCE WHERE ID IN (?, ?)"),
                             {a, b})
            .toString();
    };
    const QString before = order();
    EXPECT_ANY_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeResourceOrder"), {a, b}));
    EXPECT_ANY_THROW(
        clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SortResource"), {QStringLiteral("R"), Office}));
    EXPECT_EQ(order(), before);
}

// The lists offer the order with the ordering right alone: a user who may
// look at the resources but not change them still moves and sorts a list.
TEST_F(ResourcesServerTest, TheOrderingRightAloneReordersAList)
{
    const int a = Resource(QStringLiteral("R"), Office, QStringLiteral("Pool"), 1);
    const int b = Resource(QStringLiteral("R"), Office, QStringLiteral("Gym"), 2);
    // The clerk gets the bare 0x8000 on both resource rights, without the bits 1, 2 and 4 which
    // the previous test adds. Only 21111 differs in the clerk's favour.
    Server.SetPrivilege(Clerk, Office, 11160, 0x8000);
    Server.SetPrivilege(Clerk, Office, 11161, 0x8000);
    Server.SetPrivilege(Clerk, Office, 21111, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    const auto ordinal = [&](int AID) {
        return Server.Scalar(QStringLiteral("SELECT ORDINAL FROM RESOURCE WHERE ID = ?"), {AID}).toInt();
    };
    EXPECT_EQ(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeResourceOrder"), {a, b}).toInt(), 1);
    EXPECT_EQ(ordinal(a), 2);
    EXPECT_EQ(ordinal(b), 1);
    // After the swap the list is already in name order, so this checks that the sort is allowed
    // and does not undo it. The comparison after it asks for the order and not for exact ordinals.
    EXPECT_GT(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SortResource"), {QStringLiteral("R"), Office})
                  .toInt(),
              0);
    EXPECT_LT(ordinal(b), ordinal(a)); // Gym before Pool
}

// The resource screen offers new and deleted shifts with the edit right on
// resources alone; the server takes the same right (and still refuses a
// user who may only look).
TEST_F(ResourcesServerTest, ShiftsAreAddedAndDeletedWithTheEditRight)
{
    const int ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Ann"), 1, 70);
    const auto shifts = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ?"), {ann}).toInt();
    };
    // Adds one working shift from 600 to 700 on a single day, with day off, replacing and twins
    // all "N". The client is a parameter because each pass signs in anew.
    const auto add = [&](TKalmoraAppTransportClient &AClient) {
        std::unique_ptr<TSOAClientQuery> q(AClient.OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SetResourceShift"),
            {-1, ann, QDate(2026, 3, 2).startOfDay(), QDate(2026, 3, 2).startOfDay(), 600, 700, "N", "N", "N"}));
    };
    // The first pass may only look and has to fail without leaving a row. The second adds bit 2
    // alone, which must be enough both to add and to delete.
    for (const int mask : {0x8000, 0x8000 | 2}) {
        Server.SetPrivilege(Clerk, Office, 11160, mask);
        Server.SetPrivilege(Clerk, Office, 11161, mask);
        auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
        const int before = shifts();
        if (mask == 0x8000) {
            EXPECT_ANY_THROW(add(*clerk));
            EXPECT_EQ(shifts(), before);
            continue;
        }
        add(*clerk);
        // Stops the test when nothing was added, as the id read next would then belong to no
        // shift.
        ASSERT_EQ(shifts(), before + 1);
        const QString id =
            Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ?"), {ann}).toString();
        clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("DeleteShifts"), {ann, id, "N"});
        EXPECT_EQ(shifts(), before);
    }
}
