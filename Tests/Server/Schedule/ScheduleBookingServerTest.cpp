// Booking on the development server: series by recurrence code and end,
// the free/occupied check per resource against hours and bookings, the
// booking options, the change requests with their result codes, the booking
// warnings and the waiting-list entries offered for freed time.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ScheduleBookingServerTestLocal {

// Drives booking through a signed-in client and checks each answer against the rows it left in the
// database. SetUp makes a provider and a room with office hours, a provider at a second location,
// and one client with an incident. Request builds the JSON for a one-day booking, a test
// overwrites the fields it cares about, and Book sends it and returns the parsed reply. Booked and
// Checks read back through the same client C, while Server.Exec and Server.Scalar go straight to
// the tables and pass no booking check.
class ScheduleBookingServer : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> C;
    const QDate Monday{2026, 3, 2};
    int Ann = 0, Room = 0, Other = 0, Client = 0, Incident = 0;

    // The base SetUp must have run before any use of Server. The IDs of the client and the
    // incident are read as MAX(ID) right after their inserts, so no other insert into the same
    // table may be put between the two statements.
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        Server.SetPrivilege(Admin, Office, 10030, 0x8000);
        Server.SetPrivilege(Admin, Office, 21010, 0x8000);
        Server.SetPrivilege(Admin, Office, 21013, 0x8000);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        Ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Dr Ann"));
        Room = Resource(QStringLiteral("R"), Office, QStringLiteral("Room 2"));
        const int north = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
        Other = Resource(QStringLiteral("P"), north, QStringLiteral("Dr North"));
        // Times are minutes since midnight: 8 * 60 = 480 and 17 * 60 = 1020. Dr North gets no
        // hours at all, and no resource has a row for Saturday or Sunday; the monthly series below
        // relies on that.
        for (int r : {Ann, Room})
            for (int week = 1; week <= 5; ++week) // Monday to Friday, 8:00 to 17:00
                Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                           "END_TIME) VALUES (?, ?, ?, 480, 1020)"),
                            {Office, r, week});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', 'Ida', "
                                   "'Stone')"));
        Client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (?, 'Knee', "
                                   "?)"),
                    {Client, Office});
        Incident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
    }
    // Returns the new row's ID as the highest one in the table, which holds because the insert
    // directly above is the last one made.
    int Resource(const QString &AType, int ALocation, const QString &AName)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (?, ?, ?)"),
                    {AType, ALocation, AName});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
    // The defaults make a single day: start and end date are equal and the recurrence type is "1".
    // A resource field of -1 names no resource, so a room can be booked alone by passing -1 as the
    // provider. Tests change a field with insert, which replaces the value already under that key.
    QJsonObject Request(const QDate &ADate, int AStart, int ADuration, int AProvider, int ARoom = -1)
    {
        return QJsonObject{{"incidentid", Incident},      {"locationid", Office},
                           {"startdate", qint64(DateToDayNumber(ADate))}, {"enddate", qint64(DateToDayNumber(ADate))},
                           {"starttime", AStart},         {"duration", ADuration},
                           {"presourceid", AProvider},    {"rresourceid", ARoom},
                           {"eresourceid", -1},           {"recurrencetype", "1"},
                           {"bookoption", "0"},           {"status", "P"},
                           {"description", "Block"}};
    }
    // The whole request travels as one compact JSON string. A reply that is not a JSON object
    // parses to an empty one, whose "id" reads as 0 just like a refusal, so a refusal is better
    // proved by its "error" or "conflicts" or by counting rows as well.
    QJsonObject Book(const QJsonObject &ARequest, const char *AFunc = "AddAppointment")
    {
        const QString text = C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(AFunc),
                                         {QString::fromUtf8(QJsonDocument(ARequest).toJson(QJsonDocument::Compact))})
                                 .toString();
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    // Lists only Dr Ann's column, from Monday to 30 days later, one entry per row as
    // month-day@start: a visit on March 2nd at 9:30 becomes "03-02@570".
    QStringList Booked()
    {
        QStringList out;
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                        QStringLiteral("GetAppointments"),
                                                        {Office, Ann, QStringLiteral("P"), Monday.startOfDay(),
                                                         Monday.addDays(30).startOfDay(), 0}));
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("APPOINTMENT_DATE")->AsDateTime().date().toString(QStringLiteral("MM-dd")) +
                       QLatin1Char('@') + q->FieldByName("START_TIME")->AsString();
        return out;
    }
    // Returns one code per row, so an empty list means there is nothing to warn of. Names and
    // values are matched by position and must stay in step. AAppt names an appointment to leave
    // out of the check, and 0 leaves out none.
    QList<int> Checks(int AResource, const QDate &ADate, int ATime, int AAppt = 0)
    {
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckAppointment"),
            {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"), QStringLiteral("ApptDate"),
             QStringLiteral("ApptTime"), QStringLiteral("ApptID")},
            {Incident, AResource, ADate.startOfDay(), ATime, AAppt}));
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("RESULT")->AsInteger();
        return out;
    }
};

} // namespace ScheduleBookingServerTestLocal

using namespace ScheduleBookingServerTestLocal;

TEST_F(ScheduleBookingServer, OneBookingIsCheckedAgainstHoursAndOtherBookings)
{
    // Takes 600 to 630 in both columns at once, Dr Ann's and the room's. The refusals below depend
    // on it.
    const QJsonObject first = Book(Request(Monday, 600, 30, Ann, Room));
    ASSERT_GT(first.value("id").toInt(), 0) << QJsonDocument(first).toJson().toStdString();
    EXPECT_FALSE(first.contains("conflicts"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE ID = ?"), {first.value("id").toInt()}).toInt(),
              Client);
    // The room is taken at 10:15 now; the slot at the end of the day is outside the hours.
    for (const auto &[start, resource] : std::vector<std::pair<int, int>>{{615, Room}, {1020, Ann}}) {
        // Puts the resource into the field of its own kind and -1 into the other, so only one
        // resource can conflict. 615 falls inside the room's 600 to 630, and 1020 is the minute
        // the hours end, so a visit can no longer start there.
        const QJsonObject refused = Book(Request(Monday, start, 15, resource == Room ? -1 : Ann, resource == Room ? Room : -1));
        EXPECT_EQ(refused.value("id").toInt(), 0) << start;
        EXPECT_FALSE(refused.value("error").toString().isEmpty());
        const QJsonArray conflicts = refused.value("conflicts").toArray();
        ASSERT_EQ(conflicts.size(), 1);
        EXPECT_EQ(conflicts[0].toObject().value("resource").toString(),
                  resource == Room ? QStringLiteral("Room 2") : QStringLiteral("Dr Ann"));
        EXPECT_EQ(conflicts[0].toObject().value("date").toInt(), int(DateToDayNumber(Monday)));
        EXPECT_EQ(conflicts[0].toObject().value("time").toInt(), start);
    }
    // Overbooking books it anyway.
    QJsonObject over = Request(Monday, 615, 15, -1, Room);
    // This is the same room and time that was just refused; only the option differs.
    over.insert("bookoption", "1");
    EXPECT_GT(Book(over).value("id").toInt(), 0);
    // A blocking occupies its resource as an appointment does.
    const QJsonObject block = Book(Request(Monday, 720, 60, Ann), "AddBlocking");
    ASSERT_GT(block.value("id").toInt(), 0);
    // Joining the two columns checks both at once: "B" and "Block" give "BBlock". The request
    // still carried status "P", so AddBlocking sets the status itself and does not take the one it
    // is sent.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS || DESCRIPTION FROM APPOINTMENT WHERE ID = ?"),
                            {block.value("id").toInt()})
                  .toString(),
              QStringLiteral("BBlock"));
    // 750 falls inside the blocking's 720 to 780, and Dr Ann has nothing else at that time, so the
    // blocking alone causes this refusal.
    EXPECT_EQ(Book(Request(Monday, 750, 30, Ann)).value("id").toInt(), 0);
}

TEST_F(ScheduleBookingServer, SeriesBookTheFreeDaysOrNothingByTheOption)
{
    // Written straight into the table, so no booking check applies. It holds 540 to 600 on March
    // 11th and overlaps the last day of the series, which wants 570 to 600.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, DURATION, "
                               "STATUS) VALUES (?, ?, ?, 540, 60, 'P')"),
                {Office, Ann, Monday.addDays(9).toString(Qt::ISODate)}); // the second Wednesday
    // Mondays and Wednesdays for two weeks: four days, one taken.
    QJsonObject weekly = Request(Monday, 570, 30, Ann);
    weekly.insert("recurrencetype", "W");
    weekly.insert("monday", true);
    weekly.insert("wednesday", true);
    // The end is Sunday, March 15th, which leaves March 2nd, 4th, 9th and 11th as the days of the
    // series.
    weekly.insert("enddate", qint64(DateToDayNumber(Monday.addDays(13))));
    // Option "2" is all or nothing: one conflict among the four days and none is booked. The
    // single row Booked finds afterwards is the one inserted above.
    weekly.insert("bookoption", "2");
    const QJsonObject none = Book(weekly);
    EXPECT_EQ(none.value("id").toInt(), 0);
    EXPECT_EQ(none.value("conflicts").toArray().size(), 1);
    EXPECT_EQ(Booked().size(), 1);
    // Option "0" skips the days in conflict and books the others. The same object is sent again,
    // so the days and times are those of the first try.
    weekly.insert("bookoption", "0");
    weekly.insert("notes", "Bring shoes");
    const QJsonObject some = Book(weekly);
    ASSERT_GT(some.value("id").toInt(), 0);
    EXPECT_EQ(some.value("conflicts").toArray().size(), 1);
    // The first three entries are the series at 570. The last is the row inserted by hand at 540,
    // which kept the series off that Wednesday.
    EXPECT_EQ(Booked(), (QStringList{"03-02@570", "03-04@570", "03-09@570", "03-11@540"}));
    // One series, the note on its first appointment only.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT RECURRENCE_ID) FROM APPOINTMENT WHERE START_TIME = "
                                           "570")).toInt(),
              1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE NOTES = 'Bring shoes'")).toInt(), 1);

    // Every 2nd week of the month, and monthly on the 31st (months without one have none).
    QJsonObject monthly = Request(Monday, 900, 30, Ann);
    // The range here is closed by the expiry date, since "enddate" still holds the Monday from
    // Request and the booked day lies after it. Up to June 30th only March and May have a 31st,
    // and only the one in March falls on a day with hours.
    monthly.insert("recurrencetype", "D");
    monthly.insert("recurrenceday", 31);
    monthly.insert("expirydate", qint64(DateToDayNumber(QDate(2026, 6, 30))));
    ASSERT_GT(Book(monthly).value("id").toInt(), 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(APPOINTMENT_DATE) FROM APPOINTMENT WHERE START_TIME = "
                                           "900 ORDER BY APPOINTMENT_DATE")).toString(),
              QStringLiteral("2026-03-31")); // May 31st is a Sunday, without hours: a conflict
}

TEST_F(ScheduleBookingServer, ChangesKeepToTheOfficesResourcesAndNeedTheRight)
{
    const int id = Book(Request(Monday, 600, 30, Ann)).value("id").toInt();
    ASSERT_GT(id, 0);
    // Each call asks for 660 and 45 minutes in place of the booked 600 and 30; only the provider
    // and the note vary. A refused call can therefore be told from a taken one by the stored time.
    auto update = [&](int AProvider, const QString &ANotes) {
        return C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateAppointment"),
                           {id, Incident, Monday.startOfDay(), 660, 45, AProvider, -1, -1, -1, ANotes, "Y", -1, -1, "N",
                            "N", "N"})
            .toInt();
    };
    // Dr North belongs to another location than the appointment, which is answered with -5 and not
    // with an exception.
    EXPECT_EQ(update(Other, QString()), -5);
    EXPECT_EQ(update(Ann, QStringLiteral("Moved")), 1);
    // In SQL, joining with a NULL gives NULL, so this one comparison also fails if any of the four
    // columns was left empty.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT START_TIME || '/' || DURATION || '/' || NOTES || '/' || CONFIRMED "
                                           "FROM APPOINTMENT WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("660/45/Moved/Y"));
    const int block = Book(Request(Monday, 720, 15, Ann), "AddBlocking").value("id").toInt();
    // Moves the blocking from 720 to 735, doubles its length and renames it. A blocking has no
    // incident, so the argument list differs from that of UpdateAppointment.
    EXPECT_EQ(C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateBlocking"),
                          {block, Monday.startOfDay(), 735, 30, "Lunch", Ann, -1, -1, -1, "", -1, "Y"})
                  .toInt(),
              1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM APPOINTMENT WHERE ID = ?"), {block}).toString(),
              QStringLiteral("Lunch"));

    // The clerk has no booking right at the office.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // 800 to 815 is within Dr Ann's hours and free, so the slot gives no reason to refuse and the
    // exception must come from the missing right.
    const QString request = QString::fromUtf8(QJsonDocument(Request(Monday, 800, 15, Ann)).toJson());
    EXPECT_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AddAppointment"), {request}),
                 std::exception);
    EXPECT_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateAppointment"),
                                 {id, Incident, Monday.startOfDay(), 600, 30, Ann, -1, -1, -1, "", "N", -1, -1, "N", "N",
                                  "N"}),
                 std::exception);
}

TEST_F(ScheduleBookingServer, CheckAppointmentWarnsFromTheData)
{
    // The baseline: with no policies, no discharge and no visits there is no warning. The steps
    // below add one cause at a time and mostly remove it again, so each list holds just the codes
    // under test.
    EXPECT_TRUE(Checks(Ann, Monday, 600).isEmpty());
    // Another provider manages the incident.
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 900 WHERE ID = ?"), {Ann});
    // The resource now belongs to provider 900 and the incident to 901; the difference gives -1.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = 901 WHERE ID = ?"), {Incident});
    EXPECT_EQ(Checks(Ann, Monday, 600), QList<int>{-1});
    // Clears the cause of -1, which would otherwise be added to each list below.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = NULL"));
    const int id = Book(Request(Monday, 600, 30, Ann)).value("id").toInt();
    // 615 overlaps the client's own visit from 600 to 630, which gives -5. At 700 nothing
    // overlaps, but the client already has a visit that day, which gives -2.
    EXPECT_EQ(Checks(Ann, Monday, 615), QList<int>{-5});
    EXPECT_EQ(Checks(Ann, Monday, 700), QList<int>{-2});
    EXPECT_TRUE(Checks(Ann, Monday, 600, id).isEmpty()); // the appointment itself
    // two policies: one ended before the visit, then both
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, COVERAGE_END_DATE) VALUES (?, 1, "
                               "'2026-02-28'), (?, 2, '2026-12-31')"),
                {Incident, Incident});
    // Asks about Tuesday, because on Monday the booked visit would add its own code. March 3rd is
    // past the first policy's end on February 28th while the second runs until December, so only
    // -3 comes back.
    EXPECT_EQ(Checks(Ann, Monday.addDays(1), 600), QList<int>{-3});
    Server.Exec(QStringLiteral("UPDATE INCIDENT_POLICYCLAIM SET COVERAGE_END_DATE = '2026-02-28'"));
    // With both policies ended, -6 joins -3 and does not replace it.
    EXPECT_EQ(Checks(Ann, Monday.addDays(1), 600), (QList<int>{-3, -6}));
    // Without this the ended policies would still answer -3 and -6 beside the discharge warning.
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_POLICYCLAIM"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = '2026-02-01'"));
    EXPECT_EQ(Checks(Ann, Monday.addDays(1), 600), QList<int>{-4});
    // A parameter the function does not know raises an error and is not passed over.
    EXPECT_THROW(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckAppointment"),
                              {QStringLiteral("IncidentId"), QStringLiteral("Nonsense")}, {Incident, 1}),
                 std::exception);
}

TEST_F(ScheduleBookingServer, WaitingListOffersWhatFitsAndABookingTakesItOff)
{
    // The three entries differ in what decides the offer: 30 minutes wanted at 900, 45 minutes
    // with no wish for a time, and 120 minutes, which is longer than either slot asked about
    // below.
    Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, DURATION, "
                               "START_TIME, REQUEST_DATE) VALUES (?, ?, ?, 30, 900, '2026-01-01'), (?, ?, ?, 45, NULL, "
                               "'2026-01-02'), (?, ?, ?, 120, NULL, '2026-01-03')"),
                {Client, Incident, Office, Client, Incident, Office, Client, Incident, Office});
    // Describes each offered entry as start/duration/first name. An entry without a start of its
    // own shows the start of the slot, as in "870/45/Ida".
    auto offered = [&](int AStart, int AEnd, bool AExact) {
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"),
            {QStringLiteral("LocationID"), QStringLiteral("ClientID"), QStringLiteral("StartDate"),
             QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("ResourceID"),
             QStringLiteral("ExactMatch"), QStringLiteral("UserID")},
            {Office, 0, Monday.startOfDay(), AStart, AEnd, Ann, AExact ? "Y" : "N", Admin}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("START_TIME")->AsString() + QLatin1Char('/') + q->FieldByName("DURATION")->AsString() +
                       QLatin1Char('/') + q->FieldByName("CLIENT_FIRSTNAME")->AsString();
        return out;
    };
    // The slot is 60 minutes long, so the entries of 30 and 45 minutes fit and the one of 120 does
    // not.
    EXPECT_EQ(offered(900, 960, false), (QStringList{"900/30/Ida", "900/45/Ida"}));
    // With an exact match the entry wanting 900 is not offered for a slot that starts at 870,
    // although 900 to 930 lies inside it. An entry with no start matches whatever the slot's start
    // is.
    EXPECT_EQ(offered(870, 930, true), QStringList{"870/45/Ida"});
    // The lowest ID is the first entry inserted, the one of 30 minutes at 900.
    const int entry = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM WAITING_LIST")).toInt();
    QJsonObject booking = Request(Monday, 900, 30, Ann);
    booking.insert("waitinglistid", entry);
    ASSERT_GT(Book(booking).value("id").toInt(), 0);
    // A booked entry is not removed: it can still be read by its ID and is only marked as
    // scheduled, which keeps it out of later offers.
    std::unique_ptr<TSOAClientQuery> detail(C->OpenQuery(QStringLiteral("SERVICE_OPERATION"),
                                                         QStringLiteral("WAITLISTING_DETAIL"),
                                                         {QStringLiteral("WaitingListID")}, {entry}));
    ASSERT_FALSE(detail->IsEmpty());
    EXPECT_EQ(detail->FieldByName("SCHEDULED")->AsString(), QStringLiteral("Y"));
    EXPECT_EQ(detail->FieldByName("CLIENT_ID")->AsInteger(), Client);
    EXPECT_EQ(offered(900, 960, false), QStringList{"900/45/Ida"});
    // A second desk that offered the same entry before it was booked books
    // nothing with it.
    const int booked = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT")).toInt();
    // Uses the next day, where 900 is free in Dr Ann's column, so the refusal can only come from
    // the used entry.
    booking = Request(Monday.addDays(1), 900, 30, Ann);
    booking.insert("waitinglistid", entry);
    const QJsonObject again = Book(booking);
    EXPECT_EQ(again.value("id").toInt(), 0);
    EXPECT_EQ(again.value("error").toString(), QStringLiteral("The waiting list item was booked already."));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT")).toInt(), booked);
}

TEST_F(ScheduleBookingServer, AProviderTypeBasedWaitingListOffersEntriesForProvidersOfTheColumnsType)
{
    // Ann's column belongs to provider 9701; 9702 is of her type, 9703 of another.
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PROVIDER (ID, PROVIDERTYPE_ID) VALUES (9701, 71), (9702, 71), "
                               "(9703, 72)"));
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 9701 WHERE ID = ?"), {Ann});
    // Each round makes a client named after the case and an entry asking for that provider. The
    // inner SELECT MAX(ID) ties the entry to the contact inserted just before it.
    for (const auto &[name, provider] : {std::pair{"Same", 9702}, std::pair{"Other", 9703}, std::pair{"Own", 9701}}) {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', ?, 'W')"),
                    {QString::fromLatin1(name)});
        Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, SERVICELOCATION_ID, DURATION, PROVIDER_ID, "
                                   "REQUEST_DATE) VALUES ((SELECT MAX(ID) FROM CONTACT), ?, 30, ?, '2026-01-01')"),
                    {Office, provider});
    }
    // the front desk offers the freed slot from the book
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000);
    auto desk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    auto offered = [&] {
        std::unique_ptr<TSOAClientQuery> q(desk->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_WAITINGLIST"),
            {QStringLiteral("LocationID"), QStringLiteral("ClientID"), QStringLiteral("StartDate"),
             QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("ResourceID"),
             QStringLiteral("ExactMatch"), QStringLiteral("UserID")},
            {Office, 0, Monday.startOfDay(), 600, 660, Ann, "N", Clerk}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("CLIENT_FIRSTNAME")->AsString();
        return out.join(u',').toStdString();
    };
    // While the setting is off, only entries asking for the column's own provider 9701 are
    // offered.
    EXPECT_EQ(offered(), "Own");
    Server.Exec(QStringLiteral("UPDATE KALMORA SET WAITINGLIST_PROVIDERTYPE_BASED = 'Y'"));
    // With it on, 9702 counts too because it shares type 71. 9703 is of type 72 and stays out.
    EXPECT_EQ(offered(), "Same,Own");
}

TEST_F(ScheduleBookingServer, APracticeThatDoesNotCheckOtherLocationsWarnsOnlyOfTheClientsVisitsAtTheBookingsOffice)
{
    // Ida is booked at North at 10:00 on Monday
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (?, ?, ?, ?, ?, 600, 30, 'P')"),
                {Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {Other}), Other, Client,
                 Incident, Monday.toString(Qt::ISODate)});
    // the front desk books her with Ann at this office
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000);
    // Checks runs through C, so replacing C makes every check below run with the clerk's rights
    // instead of the admin's.
    C = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_EQ(Checks(Ann, Monday, 600), QList<int>{-5});
    // The visit at North ends at 630, so 700 is only a second visit on the same day.
    EXPECT_EQ(Checks(Ann, Monday, 700), QList<int>{-2});
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SCHEDULE_NOTCHECKOTHERCONFLICTS = 'Y'"));
    EXPECT_EQ(Checks(Ann, Monday, 600), QList<int>{});
    EXPECT_EQ(Checks(Ann, Monday, 700), QList<int>{});
    // a visit at the booking's own office still warns
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET LOCATION_ID = ?, RESOURCE_ID = ? WHERE CLIENT_ID = ?"),
                {Office, Room, Client});
    // The visit now stands in the room's column, not in Dr Ann's, so the warning is about the
    // client's time and not about hers being taken.
    EXPECT_EQ(Checks(Ann, Monday, 600), QList<int>{-5});
}

// A treatment plan's day booked from the finder is marked scheduled; a day
// of another incident's plan named in the same request stays as it was.
TEST_F(ScheduleBookingServer, BookingATreatmentPlanDayMarksThatDayScheduled)
{
    // Incident + 1000 stands for another incident; the test makes no INCIDENT row for it, only a
    // plan and a day.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, START_DATE) VALUES (?, '2026-03-01'), "
                               "(?, '2026-03-01')"),
                {Incident, Incident + 1000});
    const int plan =
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT_TREATMENTPLAN WHERE INCIDENT_ID = ?"), {Incident})
            .toInt();
    // plan + 1 is the other incident's plan, since both plans were inserted by one statement and
    // got consecutive IDs.
    Server.Exec(QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (INCIDENT_ID, TREATMENTPLAN_ID, DAY_OF_WEEK, DAY_TIME, "
                               "DURATION, SCHEDULED) VALUES (?, ?, 2, 600, 30, 'N'), (?, ?, 2, 660, 30, 'N')"),
                {Incident, plan, Incident + 1000, plan + 1});
    const int own =
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM TREATMENTPLAN_DAY WHERE TREATMENTPLAN_ID = ?"), {plan})
            .toInt();
    const int foreign = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM TREATMENTPLAN_DAY")).toInt();
    const auto scheduled = [&](int ADay) {
        return Server
            .Scalar(QStringLiteral("SELECT COALESCE(SCHEDULED, 'N') FROM TREATMENTPLAN_DAY WHERE ID = ?"), {ADay})
            .toString();
    };
    QJsonObject booking = Request(Monday, 600, 30, Ann);
    booking.insert("treatmentplanscheduleid", own);
    ASSERT_GT(Book(booking).value("id").toInt(), 0);
    EXPECT_EQ(scheduled(own), QStringLiteral("Y"));
    booking = Request(Monday, 660, 30, Ann);
    // 660 is free, so this booking must succeed. Only the mark on the other incident's day is
    // withheld.
    booking.insert("treatmentplanscheduleid", foreign);
    ASSERT_GT(Book(booking).value("id").toInt(), 0);
    EXPECT_EQ(scheduled(foreign), QStringLiteral("N"));
}
