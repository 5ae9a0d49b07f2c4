// The appointment finder's search and undelete on the development server:
// every criterion narrows the rows, the two date orders, an unknown
// parameter is refused, and undeleting needs its right and a free time.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"

#include <QSet>

namespace ScheduleSearchServerTestLocal {

// Every appointment date and search range is counted from this fixed day, so results don't depend
// on when the tests run. The default search runs from 4 to 11 March 2026.
const QDate Day{2026, 3, 4};

// SetUp fills the tables by SQL through Server, signs in as the administrator, and keeps the ID of
// every row by name. The tests then call the services through C and compare the IDs that come back
// with those names. Nine appointments are laid out so that each differs from its neighbours in few
// columns, which lets a wrong result point to one criterion.
class ScheduleSearchServer : public ServerTest
{
protected:
    // Search uses whichever user this client is signed in as. The own-schedule tests put another
    // session here, and from then on their requests run as that user.
    std::unique_ptr<TKalmoraAppTransportClient> C;
    // GoogleTest builds a new fixture object for each test, so these start at 0 and SetUp gives
    // them that test's IDs.
    int Ann = 0, Room = 0, North = 0, NorthAnn = 0, Ida = 0, Max = 0, Knee = 0, Back = 0, Red = 0;
    // the rows by name
    int Pending = 0, Arrived = 0, Block = 0, Web = 0, Deleted = 0, Later = 0, Elsewhere = 0, InRoom = 0, Redded = 0;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        North = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
        for (int location : {Office, North})
            for (int right : {21070, 21015, 21016})
                Server.SetPrivilege(Admin, location, right, 0x8000);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        Ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Dr Ann"));
        Room = Resource(QStringLiteral("R"), Office, QStringLiteral("Room 2"));
        NorthAnn = Resource(QStringLiteral("P"), North, QStringLiteral("Dr North"));
        Ida = Contact(QStringLiteral("Ida"), QStringLiteral("Stone"));
        Max = Contact(QStringLiteral("Max"), QStringLiteral("Moss"));
        // The division has a fixed ID, which the incident below and the division search both use.
        // ON CONFLICT lets the insert pass if row 77 is already there.
        Server.Exec(QStringLiteral("INSERT INTO DIVISION (ID, DESCRIPTION) VALUES (77, 'Sports') ON CONFLICT DO NOTHING"));
        // Only Ida's incident has a division. Max's gets 0, which Incident stores as NULL, so a
        // search for division 77 must drop all his rows.
        Knee = Incident(Ida, QStringLiteral("Knee"), 77);
        Back = Incident(Max, QStringLiteral("Back"), 0);
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_COLOR (DESCRIPTION, COLOR) VALUES ('Red', 255)"));
        Red = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT_COLOR")).toInt();

        Pending = Appt(Office, Ann, Ida, Knee, Day, 540, QStringLiteral("P"));
        Arrived = Appt(Office, Ann, Max, Back, Day, 600, QStringLiteral("A"));
        // A blocking has neither client nor incident; Appt turns both zeros into NULL and, for
        // status B, stores the text Lunch.
        Block = Appt(Office, Ann, 0, 0, Day, 720, QStringLiteral("B"));
        Web = Appt(Office, Ann, Max, Back, Day.addDays(1), 540, QStringLiteral("P"));
        // Appt has no argument for this flag, so it is set afterwards; the deleted mark and the
        // colour below are done the same way.
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET WEB_BYCLIENT = 'Y' WHERE ID = ?"), {Web});
        // No other row has this resource at 600 on this day, so the undelete test finds the time
        // free.
        Deleted = Appt(Office, Ann, Ida, Knee, Day.addDays(1), 600, QStringLiteral("P"));
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {Deleted});
        // Thirty days on is past the default end date. The row matches Pending in client, incident
        // and status, so a search that lost its date limit would show it in several cases.
        Later = Appt(Office, Ann, Ida, Knee, Day.addDays(30), 540, QStringLiteral("P"));
        // Same client, incident, day and start as Pending, but at the other office with that
        // office's resource. Only the location criterion keeps it out of the default search.
        Elsewhere = Appt(North, NorthAnn, Ida, Knee, Day, 540, QStringLiteral("P"));
        InRoom = Appt(Office, Room, Max, Back, Day.addDays(2), 540, QStringLiteral("X"));
        Redded = Appt(Office, Ann, Max, Back, Day.addDays(2), 660, QStringLiteral("P"));
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET COLOR_ID = ? WHERE ID = ?"), {Red, Redded});
    }
    int Resource(const QString &AType, int ALocation, const QString &AName)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (?, ?, ?)"),
                    {AType, ALocation, AName});
        // The highest ID is taken to be the row just inserted. That holds while IDs rise and
        // nothing else inserts into the table in between; the other helpers rely on the same.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
    int Contact(const QString &AFirst, const QString &ALast)
    {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', ?, ?)"),
                    {AFirst, ALast});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    }
    int Incident(int AClient, const QString &AText, int ADivision)
    {
        // The service location is Office for every incident, even for Knee, which Elsewhere uses
        // at North. The case for the other office therefore can't be met by matching the
        // incident's location.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, DIVISION_ID) "
                                   "VALUES (?, ?, ?, ?)"),
                    {AClient, AText, Office, ADivision > 0 ? QVariant(ADivision) : QVariant()});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
    }
    int Appt(int ALocation, int AResource, int AClient, int AIncident, const QDate &ADate, int AStart,
             const QString &AStatus)
    {
        // The row goes straight into the table and not through a service call, so a test can set
        // up any status, date or start it needs.
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, DESCRIPTION) VALUES (?, ?, ?, ?, ?, "
                                   "?, 30, ?, ?)"),
                    {ALocation, AResource, AClient > 0 ? QVariant(AClient) : QVariant(),
                     AIncident > 0 ? QVariant(AIncident) : QVariant(), ADate.toString(Qt::ISODate), AStart, AStatus,
                     AStatus == QLatin1String("B") ? QStringLiteral("Lunch") : QString()});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    }

    // The search with these changes to the "everything this week at the
    // office" criteria; the IDs in the order they came.
    QList<int> Search(const QVariantMap &AChanges, bool ADescending = false, QStringList *ADescriptions = nullptr)
    {
        // Zero, "0" and "N" leave a criterion open here, so only the office, the dates and the two
        // exclusions of deleted rows narrow the default search. The user named is the
        // administrator, whoever C is signed in as.
        QVariantMap p{{"LocationID", Office},       {"ResourceID", 0},
                      {"ClientID", 0},              {"IncidentID", 0},
                      {"DivisionID", 0},            {"StatusOption", 0},
                      {"Status", "0"},              {"ColorID", 0},
                      {"StartDate", Day.startOfDay()}, {"EndDate", Day.addDays(7).startOfDay()},
                      {"NewAppointments", "N"},     {"IncludeDeletedAppointments", "N"},
                      {"IncludeDeletedResources", "N"}, {"UserID", Admin},
                      {"WebApptOnly", "N"}};
        // A change replaces the default of the same key. A misspelt key would be added as a
        // further parameter, which the service is expected to refuse, so the test would fail and
        // not quietly search with the defaults.
        for (auto it = AChanges.cbegin(); it != AChanges.cend(); ++it)
            p[it.key()] = it.value();
        // QVariantMap gives keys and values in the same key order, so the two lists match up by
        // position. The caller owns the query, hence the unique_ptr.
        std::unique_ptr<TSOAClientQuery> q(
            C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                         ADescending ? QStringLiteral("SEARCH_APPOINTMENT_DEC") : QStringLiteral("SEARCH_APPOINTMENT_ASC"),
                         p.keys(), p.values()));
        QList<int> ids;
        for (; !q->Eof(); q->Next()) {
            ids << q->FieldByName("ID")->AsInteger();
            // Texts are appended in step with the IDs, so entry n of both lists belongs to the
            // same row. The list isn't cleared first; pass an empty one.
            if (ADescriptions)
                *ADescriptions << q->FieldByName("DESCRIPTION")->AsString();
        }
        return ids;
    }
    // Drops order and repeats, for tests that ask only which rows came. The order test compares
    // the lists themselves.
    static QSet<int> Set(const QList<int> &AIDs) { return QSet<int>(AIDs.cbegin(), AIDs.cend()); }
};

} // namespace ScheduleSearchServerTestLocal

using namespace ScheduleSearchServerTestLocal;

TEST_F(ScheduleSearchServer, EveryCriterionNarrowsTheRows)
{
    // Six of the nine rows: Deleted is marked as deleted, Later is past the end date and Elsewhere
    // is at North.
    const QSet<int> week{Pending, Arrived, Block, Web, InRoom, Redded};
    EXPECT_EQ(Set(Search({})), week);
    // Each case changes only the criteria it names. For client Ida, four rows are hers, but the
    // default limits still remove Deleted, Later and Elsewhere, leaving Pending. For clients never
    // seen, Max drops out with all his rows because Arrived has status A, and Block has no client,
    // so again Pending remains. The one-day case shows that the end date counts in full: with
    // start and end both on Day, the rows at 540, 600 and 720 still come.
    const struct
    {
        const char *Name;
        QVariantMap Changes;
        QSet<int> Expected;
    } cases[] = {
        {"all offices", {{"LocationID", 0}}, week + QSet<int>{Elsewhere}},
        {"the other office", {{"LocationID", North}}, {Elsewhere}},
        {"a room", {{"ResourceID", Room}}, {InRoom}},
        {"a client", {{"ClientID", Ida}}, {Pending}},
        {"an incident", {{"ClientID", Max}, {"IncidentID", Back}}, {Arrived, Web, InRoom, Redded}},
        {"a division", {{"DivisionID", 77}}, {Pending}},
        {"a status", {{"Status", "P"}}, {Pending, Web, Redded}},
        {"not a status", {{"StatusOption", 1}, {"Status", "P"}}, {Arrived, Block, InRoom}},
        {"blockings", {{"Status", "B"}}, {Block}},
        {"a colour", {{"ColorID", Red}}, {Redded}},
        {"the regular colour", {{"ColorID", -1}}, week - QSet<int>{Redded}},
        {"web bookings", {{"WebApptOnly", "Y"}}, {Web}},
        {"deleted ones too", {{"IncludeDeletedAppointments", "Y"}}, week + QSet<int>{Deleted}},
        {"one day", {{"EndDate", Day.startOfDay()}}, {Pending, Arrived, Block}},
        {"clients never seen", {{"NewAppointments", "Y"}}, {Pending}},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const auto &c : cases)
        EXPECT_EQ(Set(Search(c.Changes)), c.Expected) << c.Name;
}

TEST_F(ScheduleSearchServer, RowsComeInDateOrderEitherWayWithClientOrBlockingText)
{
    QStringList descriptions;
    // One day is enough, since its three rows start at 540, 600 and 720; with no ties, both
    // directions have exactly one right order.
    const QList<int> ascending = Search({{"EndDate", Day.startOfDay()}}, false, &descriptions);
    EXPECT_EQ(ascending, (QList<int>{Pending, Arrived, Block}));
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("Stone, Ida"), QStringLiteral("Moss, Max"), QStringLiteral("Lunch")}));
    EXPECT_EQ(Search({{"EndDate", Day.startOfDay()}}, true), (QList<int>{Block, Arrived, Pending}));
}

TEST_F(ScheduleSearchServer, AnUnknownParameterIsRefused)
{
    EXPECT_ANY_THROW(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_APPOINTMENT_ASC"),
                                  {QStringLiteral("LocationID"), QStringLiteral("ClinicID")}, {Office, 1}));
}

TEST_F(ScheduleSearchServer, UndeleteBringsARowBackWhenItsTimeIsFreeAndTheRightIsHeld)
{
    const auto call = [&](const char *AFunc, int AID) {
        return C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(AFunc), {AID}).toInt();
    };
    // Reads the stored flag directly, so the checks don't rest on the service's own answer.
    const auto deleted = [&](int AID) {
        return Server.Scalar(QStringLiteral("SELECT DELETED FROM APPOINTMENT WHERE ID = ?"), {AID}).toString();
    };
    // the wrong kind or a row not deleted: nothing to do
    EXPECT_EQ(call("UndeleteBlocking", Deleted), 0);
    // UndeleteAppointment answers -1 when there was nothing to undelete, because 0 is already a
    // valid answer for success.
    EXPECT_EQ(call("UndeleteAppointment", Pending), -1);
    // This 0 means success: the answer is the client's messaging ID, and Ida has none in this
    // test. The flag checked next is what proves the row came back.
    EXPECT_EQ(call("UndeleteAppointment", Deleted), 0);
    EXPECT_EQ(deleted(Deleted), QStringLiteral("N"));

    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {Block});
    // UndeleteBlocking answers differently from UndeleteAppointment: 1 for a row brought back, 0
    // for nothing done.
    EXPECT_EQ(call("UndeleteBlocking", Block), 1);
    EXPECT_EQ(deleted(Block), QStringLiteral("N"));

    // a time booked since the deletion stays with its new appointment
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {Pending});
    // Same resource, day and start as the deleted Pending, but for the other client, so the clash
    // is over the time alone.
    const int taken = Appt(Office, Ann, Max, Back, Day, 540, QStringLiteral("P"));
    ASSERT_GT(taken, 0);
    EXPECT_ANY_THROW(call("UndeleteAppointment", Pending));
    EXPECT_EQ(deleted(Pending), QStringLiteral("Y"));

    // without the undelete right of the office
    Server.Exec(QStringLiteral("DELETE FROM APPOINTMENT WHERE ID = ?"), {taken});
    // The new booking was removed just before, so the time is free again and can't be the reason
    // for this refusal. The clerk has his own client; C stays with the administrator.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_ANY_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UndeleteAppointment"), {Pending}));
    EXPECT_EQ(deleted(Pending), QStringLiteral("Y"));
}

TEST_F(ScheduleSearchServer, DeletingAndUndeletingAnswerTheClientsMessagingID)
{
    for (int right : {21012, 21014})
        Server.SetPrivilege(Admin, Office, right, 0x8000);
    // Only Ida gets an ID. Max keeps none and Block has no client at all; both must be answered
    // with 0.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = 44 WHERE ID = ?"), {Ida});
    const auto del = [&](int AID) {
        return C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("DeleteAppointment"), {AID, "N", 0}).toInt();
    };
    // This call also leaves Pending deleted, which the undelete at the end of the test needs.
    EXPECT_EQ(del(Pending), 44);
    EXPECT_EQ(del(Arrived), 0); // Max has no messaging id
    EXPECT_EQ(del(Block), 0);
    EXPECT_EQ(C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UndeleteAppointment"), {Pending}).toInt(), 44);
}

// A clinician who sees only his own schedule finds only his own provider's
// appointments, as his printout of the search shows them, whatever user the
// request names.
TEST_F(ScheduleSearchServer, AClinicianWhoSeesHisOwnScheduleFindsOnlyHisAppointments)
{
    const int self = Server.AddUser(QStringLiteral("self"), QStringLiteral("Self#2026"), QStringLiteral("Sam Self"), Office);
    Server.SetPrivilege(self, Office, 21070, 0x8000);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_SCHEDULES = 'Y', PROVIDER_ID = 9001 WHERE ID = ?"), {self});
    // The shared provider number ties the user to Ann's appointments. Room gets no such number, so
    // InRoom must vanish for him.
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 9001 WHERE ID = ?"), {Ann});
    // Taken while C is still the administrator's session. It proves that InRoom is within the
    // criteria, so its absence later comes from the user's restriction.
    const QSet<int> all = Set(Search({}));
    ASSERT_TRUE(all.contains(InRoom)) << "the administrator finds the room's appointment";
    C = SignedIn(QStringLiteral("self"), QStringLiteral("Self#2026"));
    // Naming the administrator must not widen the result: the limit has to follow the signed-in
    // user and not the UserID parameter.
    for (const int named : {self, Admin}) {
        SCOPED_TRACE(named);
        const QSet<int> own = Set(Search({{"UserID", named}}));
        EXPECT_FALSE(own.contains(InRoom));
        EXPECT_TRUE(own.contains(Pending));
        // Redded is on the same day as InRoom, so the date can't explain why one is found and the
        // other isn't.
        EXPECT_TRUE(own.contains(Redded));
    }
}

// The printout of a search holds what the grid holds for a clinician who
// sees only his own schedule, whoever the request names as its user (his
// own, another, none): his own appointments alone.
TEST_F(ScheduleSearchServer, AClinicianWhoSeesHisOwnSchedulePrintsOnlyHisAppointmentsWhateverUserTheRequestNames)
{
    const int self =
        Server.AddUser(QStringLiteral("self"), QStringLiteral("Self#2026"), QStringLiteral("Sam Self"), Office);
    Server.SetPrivilege(self, Office, 21070, 0x8000);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_SCHEDULES = 'Y', PROVIDER_ID = 9001 WHERE ID = ?"),
                {self});
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 9001 WHERE ID = ?"), {Ann});
    C = SignedIn(QStringLiteral("self"), QStringLiteral("Self#2026"));
    for (const int named : {self, 0}) {
        SCOPED_TRACE(named);
        // Search can't be used here because it is tied to the schedule service. The report takes
        // the same criteria and two more, ShowSignature and SummaryByReasons.
        QVariantMap p{{"LocationID", Office},
                      {"ResourceID", 0},
                      {"ClientID", 0},
                      {"IncidentID", 0},
                      {"DivisionID", 0},
                      {"StatusOption", 0},
                      {"Status", "0"},
                      {"ColorID", 0},
                      {"StartDate", Day.startOfDay()},
                      {"EndDate", Day.addDays(7).startOfDay()},
                      {"NewAppointments", "N"},
                      {"IncludeDeletedAppointments", "N"},
                      {"IncludeDeletedResources", "N"},
                      {"UserID", named},
                      {"WebApptOnly", "N"},
                      {"ShowSignature", "N"},
                      {"SummaryByReasons", "N"}};
        QSet<int> ids;
        std::unique_ptr<TSOAClientQuery> q(
            C->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ApptSearchResult"), p.keys(), p.values()));
        for (; !q->Eof(); q->Next())
            ids << q->FieldByName("ID")->AsInteger();
        // Without this check an empty printout would pass the next line as well.
        EXPECT_FALSE(ids.isEmpty());
        EXPECT_FALSE(ids.contains(InRoom));
    }
}
