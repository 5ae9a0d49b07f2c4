// Free times on the development server: free slots from weekly hours,
// shifts and bookings in the order the client's runs need, the weekly mode,
// all resources together, the location's resources and hours, a provider's
// column and a treatment plan's weekly slot.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"

#include <QSet>

namespace ScheduleAvailabilityServerTestLocal {

// Sets up an office open from Monday to Friday with two providers and a room, then asks the
// schedule service for free times through a signed-in client. SetUp fixes the weekly hours; the
// tests add bookings, shifts, fees or plans and compare the answer. Free does most of the work: it
// builds the long named argument list of RESOURCE_ALLOCATION and turns the rows into short text
// lines, whose order is compared as well. The ids kept in the fixture are filled in by SetUp and
// differ in kind, so they cannot be exchanged.
class ScheduleAvailabilityServer : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> C;
    // A fixed Monday, so that weekday numbers and the dates in the expected lines are known:
    // Monday is day 1, and adding 1 gives Tuesday, 3 March.
    const QDate Monday{2026, 3, 2};
    // Ann, Bob and Room are ids of resource rows, while AnnProvider is the id of Ann's contact.
    // Searches name Ann by AnnProvider, but Bob, who has no provider, by his resource id.
    int Ann = 0, Bob = 0, Room = 0, AnnProvider = 0;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        Server.SetPrivilege(Admin, Office, 10030, 0x8000); // the appointment book, which finds the free times
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        // Open from 8:00 to 17:00 with a 30 minute grid. That grid sets the distance between the
        // free times and comes back as INTERVAL in the answer.
        Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME, "
                                   "APPOINTMENT_LABEL_INTERVAL, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, "
                                   "SUNDAY) VALUES (?, 480, 1020, 30, 'Y', 'Y', 'Y', 'Y', 'Y', 'N', 'N')"),
                    {Office});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME) VALUES ('PR', "
                                   "'Ann', 'Lee', 'Ann Lee')"));
        AnnProvider = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        // Ann works 8:00 to 10:00, Bob 9:00 to 10:30 and the room 8:00 to 10:00. The hours overlap
        // only in part, so that a search for all together differs from a search for each.
        Ann = Resource(QStringLiteral("P"), QStringLiteral("Dr Ann"), 1, AnnProvider, 480, 600);
        Bob = Resource(QStringLiteral("P"), QStringLiteral("Dr Bob"), 2, 0, 540, 630);
        Room = Resource(QStringLiteral("R"), QStringLiteral("Room 2"), 3, 0, 480, 600);
    }
    // Stores the resource together with its weekly hours. A provider of 0 becomes NULL, so the row
    // counts as a column without a provider record.
    int Resource(const QString &AType, const QString &AName, int AOrdinal, int AProvider, int AStart, int AEnd)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL, PROVIDER_ID) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {AType, Office, AName, AOrdinal, AProvider > 0 ? QVariant(AProvider) : QVariant()});
        const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
        // Days 1 to 5 are Monday to Friday, all with the same hours. The weekend gets no rows.
        for (int week = 1; week <= 5; ++week)
            Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                       "END_TIME) VALUES (?, ?, ?, ?, ?)"),
                        {Office, id, week, AStart, AEnd});
        return id;
    }
    // Status P makes the appointment hold its time, so each grid slot it touches is no longer
    // free.
    void Booking(int AResource, const QDate &ADate, int AStart, int ADuration)
    {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, "
                                   "DURATION, STATUS) VALUES (?, ?, ?, ?, ?, 'P')"),
                    {Office, AResource, ADate.toString(Qt::ISODate), AStart, ADuration});
    }

    // The answer as "date|weekday|resource|time" lines (date "-" in weekly answers).
    QStringList Free(const QDate &AFirst, const QDate &ALast, const QString &AType, const QString &AResources,
                     bool AWeekly, bool AAll = false, int AMondayStart = 480, int AMondayEnd = 0, int AFee = -1)
    {
        // Names and values are two separate lists matched by position. An entry added to one needs
        // its partner at the same place in the other; at present both end up with 23.
        QStringList params{QStringLiteral("Locations"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                           QStringLiteral("ResType"), QStringLiteral("Resources")};
        QVariantList args{QString::number(Office), AFirst.startOfDay(), ALast.startOfDay(), AType, AResources};
        // Each weekday has a pair of cells which bound the start times, both ends included: 540 to
        // 540 still finds the slot at 540. Only Monday's can be chosen by the caller, the others
        // run from 480 to 990. Monday's default end of 0 is an empty cell and sets no limit.
        for (const char *d : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}) {
            const bool monday = QLatin1String(d) == QLatin1String("Monday");
            params << QLatin1String(d) + QStringLiteral("StartTime") << QLatin1String(d) + QStringLiteral("EndTime");
            args << (monday ? AMondayStart : 480) << (monday ? AMondayEnd : 990);
        }
        params << QStringLiteral("Duration") << QStringLiteral("FeeID") << QStringLiteral("ShowOnlyAllAvailable")
               << QStringLiteral("AllAvailable");
        // AWeekly is sent as ShowOnlyAllAvailable and AAll as AllAvailable. The two names are
        // easily mixed up, and exchanging the values would turn a weekly search into one for all
        // resources together.
        args << 60 << AFee << (AWeekly ? "Y" : "N") << (AAll ? "Y" : "N");
        std::unique_ptr<TSOAClientQuery> q(
            C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_ALLOCATION"), params, args));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next()) {
            // The rows are single slots of the 30 minute grid, not starts at which the 60 minutes
            // fit: 570 is listed for Ann although she ends at 600. Joining neighbouring slots is
            // left to the reader of the answer, which is why their order matters.
            EXPECT_EQ(q->FieldByName("INTERVAL")->AsInteger(), 30);
            EXPECT_EQ(q->FieldByName("DURATION")->AsInteger(), 60);
            // A weekly answer has no date, which shows as an invalid QDate and is written as "-".
            const QDate date = q->FieldByName("APPT_DATE")->AsDateTime().date();
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(date.isValid() ? date.toString(QStringLiteral("MM-dd")) : QStringLiteral("-"))
                       .arg(q->FieldByName("DAY_OF_WEEK")->AsInteger())
                       .arg(q->FieldByName("RESOURCE_NAME")->AsString())
                       .arg(q->FieldByName("APPT_TIME")->AsInteger());
        }
        return out;
    }
};

} // namespace ScheduleAvailabilityServerTestLocal

using namespace ScheduleAvailabilityServerTestLocal;

TEST_F(ScheduleAvailabilityServer, FreeSlotsFollowHoursShiftsAndBookingsByDateThenResourceThenTime)
{
    // Takes the slot from 510 to 540 out of Ann's morning and leaves 480, 540 and 570.
    Booking(Ann, Monday, 510, 30);
    // The booking lasts until 615, so it covers the slot at 600 only by half, which is enough to
    // block it. Of Bob's Monday just 540 remains.
    Booking(Bob, Monday, 570, 45); // takes 570 and 600
    // Bob works only the afternoon on Tuesday.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, SHIFT_DATE, SHIFT_STARTTIME, "
                               "SHIFT_ENDTIME, DAY_OFF) VALUES (?, ?, ?, 780, 840, 'N')"),
                {Office, Bob, Monday.addDays(1).toString(Qt::ISODate)});
    const QStringList free = Free(Monday, Monday.addDays(1), QStringLiteral("P"), QString(), false);
    // Bob's shift on Tuesday replaces his weekly 540 to 630 instead of adding to it, so he has 780
    // and 810 alone. The room is missing because the search is for type P.
    EXPECT_EQ(free, (QStringList{"03-02|1|Dr Ann|480", "03-02|1|Dr Ann|540", "03-02|1|Dr Ann|570",
                                 "03-02|1|Dr Bob|540", "03-03|2|Dr Ann|480", "03-03|2|Dr Ann|510",
                                 "03-03|2|Dr Ann|540", "03-03|2|Dr Ann|570", "03-03|2|Dr Bob|780", "03-03|2|Dr Bob|810"}));
    // A provider with a record is searched by the provider's id; the day's
    // cells bound the starts.
    EXPECT_EQ(Free(Monday, Monday, QStringLiteral("P"), QString::number(AnnProvider), false, false, 540, 540),
              QStringList{"03-02|1|Dr Ann|540"});
    // Empty cells (0) of a day the office opens leave the whole day; a day
    // it does not open is not searched without cells.
    const QStringList wholeDay{"03-02|1|Dr Ann|480", "03-02|1|Dr Ann|540", "03-02|1|Dr Ann|570"};
    EXPECT_EQ(Free(Monday, Monday, QStringLiteral("P"), QString::number(AnnProvider), false, false, 0, 0), wholeDay);
    Server.Exec(QStringLiteral("UPDATE LOCATION_SCHEDULE SET MONDAY = 'N'"));
    // Ann and Bob still have weekly hours for Monday, but with both cells empty the office's
    // closed day decides.
    EXPECT_TRUE(Free(Monday, Monday, QStringLiteral("P"), QString(), false, false, 0, 0).isEmpty());
}

// A provider type deleted from a fee (its row archived) limits nothing.
TEST_F(ScheduleAvailabilityServer, AFeeForSomeProviderTypesFindsOnlyProvidersOfThoseTypes)
{
    // The provider record uses the contact's id as its own and gives Ann type 4. Bob has no such
    // record and therefore no type that could match a fee.
    Server.Exec(QStringLiteral("INSERT INTO PROVIDER (ID, PROVIDERTYPE_ID) VALUES (?, 4)"), {AnnProvider});
    Server.Exec(QStringLiteral("INSERT INTO FEE_PROVIDERTYPE (FEE_ID, PROVIDERTYPE_ID) VALUES (77, 4)"));
    Server.Exec(QStringLiteral("INSERT INTO FEE_PROVIDERTYPE (FEE_ID, PROVIDERTYPE_ID, DELETED) VALUES (78, 4, 'Y')"));
    // Section 2, counted from 0, is the resource name in a line of Free. A set is used because a
    // resource has several slots and only who was found matters here.
    const auto names = [](const QStringList &AFree) {
        QSet<QString> out;
        for (const QString &line : AFree)
            out.insert(line.section(QLatin1Char('|'), 2, 2));
        return out;
    };
    // Fee -1 stands for a search without a fee. Fee 77 leaves out Bob but not the room, so the
    // limit by provider type does not touch resources of type R.
    const struct
    {
        QString Type;
        int Fee;
        QSet<QString> Found;
    } cases[] = {{QStringLiteral("P"), 77, {QStringLiteral("Dr Ann")}},
                 {QStringLiteral("P"), -1, {QStringLiteral("Dr Ann"), QStringLiteral("Dr Bob")}},
                 {QStringLiteral("P"), 78, {QStringLiteral("Dr Ann"), QStringLiteral("Dr Bob")}}, // for anyone
                 {QStringLiteral("R"), 77, {QStringLiteral("Room 2")}}};
    // The 480 and 0 repeat the defaults for Monday; they are written out only to reach the fee
    // argument behind them.
    for (const auto &c : cases)
        EXPECT_EQ(names(Free(Monday, Monday, c.Type, QString(), false, false, 480, 0, c.Fee)), c.Found)
            << c.Type.toStdString() << c.Fee;
}

// In the joint search, Ann's hours end at 600 and Bob's begin at 540, so 540 and 570 are the slots
// they share. Each is returned once per resource, with Ann's rows before Bob's.
TEST_F(ScheduleAvailabilityServer, WeeklyTimesAreFreeOnThatWeekdayThroughTheRangeAndAllTogetherNeedsEveryResource)
{
    Booking(Ann, Monday.addDays(7), 480, 30); // the second Monday only
    // The 14 days run from 2 to 15 March and hold two Mondays. A weekly time has to be free on
    // both, so the one booking on 9 March removes Monday 480 altogether.
    const QStringList weekly = Free(Monday, Monday.addDays(13), QStringLiteral("P"), QString::number(AnnProvider), true);
    EXPECT_FALSE(weekly.contains(QStringLiteral("-|1|Dr Ann|480")));
    EXPECT_TRUE(weekly.contains(QStringLiteral("-|1|Dr Ann|510")));
    EXPECT_TRUE(weekly.contains(QStringLiteral("-|2|Dr Ann|480")));
    // With 480 gone, 510 has to be the very first line, which also checks that the weekly answer
    // starts with Monday's earliest time.
    EXPECT_EQ(weekly.first(), QStringLiteral("-|1|Dr Ann|510"));

    // Ann (8:00-10:00) and Bob (9:00-10:30) together on one Monday: 9:00 to 9:30.
    EXPECT_EQ(Free(Monday, Monday, QStringLiteral("P"), QStringLiteral("%1,%2").arg(AnnProvider).arg(Bob), false, true),
              (QStringList{"03-02|1|Dr Ann|540", "03-02|1|Dr Ann|570", "03-02|1|Dr Bob|540", "03-02|1|Dr Bob|570"}));
}

TEST_F(ScheduleAvailabilityServer, LocationResourcesHoursAndAProvidersColumn)
{
    std::unique_ptr<TSOAClientQuery> r(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                    QStringLiteral("LOCATION_RESOURCES"),
                                                    {QStringLiteral("Locations"), QStringLiteral("ResType")},
                                                    {QString::number(Office), QStringLiteral("P")}));
    QStringList rows;
    for (r->First(); !r->Eof(); r->Next())
        rows << r->FieldByName("DESCRIPTION")->AsString() + QLatin1Char('=') + r->FieldByName("ID")->AsString() +
                    QLatin1Char('@') + r->FieldByName("LOCATION_NAME")->AsString();
    // The id column holds the contact id for Ann and the resource id for Bob. These are the values
    // which a search expects in its list of resources.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Dr Ann=%1@Clinic A").arg(AnnProvider),
                                 QStringLiteral("Dr Bob=%1@Clinic A").arg(Bob)}));
    // A list that is not ids is refused, as is a name the function does not know.
    EXPECT_ANY_THROW(std::unique_ptr<TSOAClientQuery>(
        C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("LOCATION_RESOURCES"),
                     {QStringLiteral("Locations"), QStringLiteral("ResType")}, {QStringLiteral("1;2"), QStringLiteral("P")})));
    // "Location" is not the known "Locations". An unknown name must raise an error and not be
    // passed over, which would leave the search without its office.
    EXPECT_ANY_THROW(std::unique_ptr<TSOAClientQuery>(C->OpenQuery(
        QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("LOCATION_RESOURCES"), {QStringLiteral("Location")}, {1})));

    std::unique_ptr<TSOAClientQuery> h(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("LocationSchedules"),
                                                    {QString::number(Office)}));
    ASSERT_FALSE(h->Eof());
    EXPECT_EQ(h->FieldByName("APPOINTMENT_LABEL_INTERVAL")->AsInteger(), 30);
    EXPECT_EQ(h->FieldByName("END_TIME")->AsInteger(), 1020);
    EXPECT_EQ(h->FieldByName("SATURDAY")->AsString(), QStringLiteral("N"));

    // The way back from an id of the resource list to the row in RESOURCE at the given office.
    const auto column = [&](int AProvider, int ALocation) {
        return C->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ProviderResourceID"), {AProvider, ALocation})
            .toInt();
    };
    EXPECT_EQ(column(AnnProvider, Office), Ann);
    EXPECT_EQ(column(Bob, Office), Bob); // a column without a provider record
    // An office without a column for this provider gives 0, not an error.
    EXPECT_EQ(column(AnnProvider, Office + 100), 0);
}

// The records hang together as client, incident, plan and weekly slot, so they must be inserted in
// this order: each needs the id of the one before.
TEST_F(ScheduleAvailabilityServer, ATreatmentPlanSlotCarriesItsPlansExpiryAndTheNamesOfOfficeAndProvider)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', 'Ida', 'Stone')"));
    const int client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (?, 'Knee', ?)"),
                {client, Office});
    const int incident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, EXPIRY_DATE) VALUES (?, '2026-05-31')"),
                {incident});
    const int plan = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT_TREATMENTPLAN")).toInt();
    // The slot is on day 3, Wednesday, at 600 for 45 minutes. It holds only ids for office and
    // provider and no expiry, so the names and the date checked below have to come from other
    // tables.
    Server.Exec(QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (INCIDENT_ID, TREATMENTPLAN_ID, DAY_OF_WEEK, DAY_TIME, "
                               "DURATION, SERVICELOCATION_ID, PROVIDER_ID) VALUES (?, ?, 3, 600, 45, ?, ?)"),
                {incident, plan, Office, AnnProvider});
    const int slot = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM TREATMENTPLAN_DAY")).toInt();
    std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                    QStringLiteral("TREATMENTPLANSCHEDULE_DETAIL"),
                                                    {QStringLiteral("TreatmentPlanScheduleID")}, {slot}));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("DAY_OF_WEEK")->AsInteger(), 3);
    EXPECT_EQ(q->FieldByName("DURATION")->AsInteger(), 45);
    EXPECT_EQ(q->FieldByName("INCIDENT_ID")->AsInteger(), incident);
    // The name comes from the contact, "Ann Lee", and not from the description of her column, "Dr
    // Ann".
    EXPECT_EQ(q->FieldByName("PROVIDER")->AsString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(q->FieldByName("LOCATION")->AsString(), QStringLiteral("Clinic A"));
    // Read from the plan the slot belongs to; it is compared as a date, leaving the time part
    // aside.
    EXPECT_EQ(q->FieldByName("EXPIRY_DATE")->AsDateTime().date(), QDate(2026, 5, 31));
}
