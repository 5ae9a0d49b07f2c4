// Timesheets on the development server: a day's blocks built once from the
// provider's appointments, the check of open and missed days, finalizing,
// the charge rows of a posting with the timesheets marked posted only after
// their batch is committed, and hours adjusted or blocks inserted only where
// no entry is lost.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"

#include <functional>

// A posted service's value the timesheet's charge sends at AIndex past its
// own first values: its batch, a switch's "N", else none (-1).
static QVariant PostedLineValue(int AIndex, int ABatch)
{
    // The batch number links the charge to the timesheet entries it settles. PostTimeSheet is
    // later called with this same number.
    if (AIndex == 31)
        return ABatch;
    // ALLOW_COMPENSATION, PROGRESSNOTE_REQUIRED, AT_HOME take one letter
    if (AIndex == 17 || AIndex == 18 || AIndex == 26)
        return QStringLiteral("N");
    return -1;
}

namespace TimesheetsServerTestLocal {

const QString Schedule = QStringLiteral("SERVICE_SCHEDULE");
// Three consecutive days: with Wednesday opened and Thursday booked but not opened, Friday can
// report both an open and a missed day.
const QDate Wednesday{2025, 1, 8}, Thursday{2025, 1, 9}, Friday{2025, 1, 10};
// This is the provider's CONTACT ID, fixed so that tests can name it. Ann holds the ID of the same
// person's RESOURCE row; timesheets are asked for by Provider, appointments are booked under Ann.
constexpr int Provider = 501;

// Each test starts with one provider, one client with an open incident, one fee and a single
// Thursday visit. The usual path is Day to build the timesheet, an SQL update to give its blocks a
// status, Finalize, the TIMESHEET_CHARGE rows, then CreateTransaction, CommitTransactions and
// PostTimeSheet with one batch number. Tests break off or vary that path to check one rule.
class TimesheetsServer : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> C;
    int Ann = 0, Incident = 0, Fee = 0, Appointment = 0;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        // The timesheets' rights, and 23110: the days posted are Dr Ann's,
        // another provider's services.
        for (int right : {21160, 21180, 21190, 23110})
            Server.SetPrivilege(Admin, Office, right, 0x8000);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES (?, 'PR', 'Ann', "
                                   "'Reyes')"),
                    {Provider});
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, PROVIDER_ID) VALUES "
                                   "('P', ?, 'Dr Ann', ?)"),
                    {Office, Provider});
        Ann = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
        // Hours of 480 to 1020 (08:00 to 17:00) make a full day of 540 minutes, or 36 blocks of 15
        // minutes. Later block counts build on this.
        for (int week = 1; week <= 5; ++week)
            Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                       "END_TIME) VALUES (?, ?, ?, 480, 1020)"),
                        {Office, Ann, week});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', 'Ida', 'Stone')"));
        const int client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (?, 'Knee', ?)"),
                    {client, Office});
        Incident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE) VALUES ('97110', 'Exercise', 40)"));
        Fee = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM FEE")).toInt();
        // The standard visit runs from 540 to 585 (09:00 to 09:45). It is booked here but no
        // timesheet is opened yet, so a test can still add visits before the day is built.
        Appointment = Book(Thursday, 540, 45);
    }
    // Takes the client from the incident, so the two always agree, and sets no status, leaving
    // that to the column's default. Book before calling Day: blocks are filled from the
    // appointments when the day is first built.
    int Book(const QDate &ADay, int AStart, int ADuration)
    {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, FEE_ID) VALUES (?, ?, (SELECT CLIENT_ID FROM "
                                   "INCIDENT WHERE ID = ?), ?, ?, ?, ?, ?)"),
                    {Office, Ann, Incident, Incident, ADay.toString(Qt::ISODate), AStart, ADuration, Fee});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    }
    // Passes parameters by name. AParams and AArgs are matched by position, so both lists must
    // have the same length and order.
    std::unique_ptr<TSOAClientQuery> Open(const QString &AFunc, const QStringList &AParams, const QVariantList &AArgs)
    {
        return std::unique_ptr<TSOAClientQuery>(C->OpenQuery(Schedule, AFunc, AParams, AArgs));
    }
    // Opens the provider's day; the header's ID.
    int Day(const QDate &ADay)
    {
        // Opening a day that has no timesheet creates it, so this read has a lasting effect. With
        // 0 for both times the day takes the provider's scheduled hours. An answer without blocks
        // gives 0.
        auto q = Open(QStringLiteral("TIME_SHEET"),
                      {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                       QStringLiteral("StopTime"), QStringLiteral("UserID")},
                      {Provider, ADay, 0, 0, Admin});
        return q->Eof() ? 0 : q->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger();
    }
    // Returns the service's result code. The tests here meet 1 for done, -1 for a day already
    // posted, -3 for blocks without a status and -5 for an unknown timesheet.
    int Finalize(int AHeader)
    {
        auto q = Open(QStringLiteral("FinalizeTimeSheet"), {QStringLiteral("TimeSheetHeaderID"), QStringLiteral("UserID")},
                      {AHeader, Admin});
        return q->FieldByName(QStringLiteral("RESULT"))->AsInteger();
    }
    QString HeaderStatus(int AHeader)
    {
        // An open day may have no status at all, and COALESCE makes it read as an empty string. F
        // stands for a finalized day and P for a posted one.
        return Server.Scalar(QStringLiteral("SELECT COALESCE(STATUS, '') FROM TIMESHEET_HEADER WHERE ID = ?"), {AHeader})
            .toString();
    }
};

} // namespace TimesheetsServerTestLocal

using namespace TimesheetsServerTestLocal;

TEST_F(TimesheetsServer, ADayIsBuiltOnceFromTheAppointmentsAndClosesTheBook)
{
    // Explicit times limit the new day to 480 to 600, which gives eight blocks of 15 minutes to
    // compare one by one.
    auto q = Open(QStringLiteral("TIME_SHEET"),
                  {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                   QStringLiteral("StopTime"), QStringLiteral("UserID")},
                  {Provider, Thursday, 480, 600, Admin});
    // The visit of 540 to 585 covers three blocks. Each starts on its own quarter hour but ends at
    // 585, the end of the visit, not at its own quarter: 540, 555 and 570 all run to 585. Free
    // blocks end where the next begins.
    struct
    {
        int Start, End, Appointment;
    } const blocks[] = {{480, 495, 0},           {495, 510, 0},           {510, 525, 0},
                        {525, 540, 0},           {540, 585, Appointment}, {555, 585, Appointment},
                        {570, 585, Appointment}, {585, 600, 0}};
    for (const auto &b : blocks) {
        SCOPED_TRACE(b.Start);
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), b.Start);
        EXPECT_EQ(q->FieldByName(QStringLiteral("END_TIME"))->AsInteger(), b.End);
        EXPECT_EQ(q->FieldByName(QStringLiteral("APPOINTMENT_ID"))->AsInteger(), b.Appointment);
        // A block remembers the fee that was booked, and a free block reads 0. The client's name
        // follows the same rule: present with an appointment, empty without.
        EXPECT_EQ(q->FieldByName(QStringLiteral("ORIGINAL_FEEID"))->AsInteger(), b.Appointment ? Fee : 0);
        EXPECT_EQ(q->FieldByName(QStringLiteral("APPOINTMENT_CLIENTNAME"))->AsString().isEmpty(), b.Appointment == 0);
        q->Next();
    }
    EXPECT_TRUE(q->Eof());
    // Opens the same day again, this time with no hours given. The existing timesheet must come
    // back with its eight blocks, neither rebuilt to the full 36 nor joined by a second header.
    const int header = Day(Thursday);
    EXPECT_GT(header, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {header}).toInt(), 8);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE LOCATION_ID = ? AND "
                                           "TIMESHEET_DATE = ?"),
                            {Office, Thursday.toString(Qt::ISODate)})
                  .toInt(),
              1);
}

TEST_F(TimesheetsServer, TheCheckNamesAnOpenDayAndAMissedDay)
{
    // Only Wednesday gets a timesheet, and it stays open. Thursday has a visit but no timesheet,
    // which is what makes it a missed day.
    const int wednesday = Day(Wednesday);
    struct
    {
        QDate Asked;
        QDate Open, Missed;
        // Asked about Thursday, the check names open Wednesday; about Friday, it also names missed
        // Thursday; about Wednesday, it names neither and returns that day's own header. An
        // invalid QDate stands for no such day.
        int Header;
    } const cases[] = {{Thursday, Wednesday, QDate(), 0}, {Friday, Wednesday, Thursday, 0}, {Wednesday, QDate(), QDate(), wednesday}};
    // The order matters: Thursday is asked about first and must still be missed when Friday is
    // asked. This shows that the check, unlike Day, creates no timesheet.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Asked.toString(Qt::ISODate).toStdString());
        auto q = Open(QStringLiteral("CheckTimeSheet"), {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                      {Provider, c.Asked});
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->FieldByName(QStringLiteral("TIMESHEET_DATE"))->AsDate(), c.Open);
        EXPECT_EQ(q->FieldByName(QStringLiteral("MISSED_TIMESHEET_DATE"))->AsDate(), c.Missed);
        EXPECT_EQ(q->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger(), c.Header);
        // The hours and the interval are returned even when the day has no header yet, taken from
        // the provider's weekly schedule.
        EXPECT_EQ(q->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), 480);
        EXPECT_EQ(q->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger(), 1020);
        EXPECT_EQ(q->FieldByName(QStringLiteral("INTERVAL"))->AsInteger(), 15);
    }
}

TEST_F(TimesheetsServer, AFinalizedDayIsChargedOnceAndPostedOnlyAfterItsBatchIsCommitted)
{
    const int header = Day(Thursday);
    // A freshly built day has no status on its blocks, so it can't be closed until each one is
    // accounted for.
    EXPECT_EQ(Finalize(header), -3); // blocks without status
    EXPECT_EQ(Finalize(header + 100), -5); // no such timesheet
    // Gives every block a status in one step: U where no appointment stands behind it, O where one
    // does. This stands in for a user filling in the day, and the other tests use the same
    // statement.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    EXPECT_EQ(Finalize(header), 1);
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("F"));

    // A provider of -1 asks for all providers, which the administrator may do here. Friday as the
    // upper date takes in the finalized Thursday.
    auto rows = Open(QStringLiteral("TIMESHEET_CHARGE"),
                     {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
                     {-1, Friday, QStringLiteral("Y")});
    ASSERT_FALSE(rows->Eof());
    // The request itself assigns a batch number to the rows it returns. The charges must carry
    // that number, or the timesheet can't be matched to them.
    const int batch = rows->FieldByName(QStringLiteral("BATCH_ID"))->AsInteger();
    EXPECT_GT(batch, 0);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("SERVICE_FEEID"))->AsInteger(), Fee);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), Incident);
    // The three blocks of the visit make one charge of 45 minutes, measured from 540 to 585.
    // Adding up the blocks' own spans would give 45 + 30 + 15 = 90.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("DURATION"))->AsInteger(), 45);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("LEAD_PROVIDERID"))->AsInteger(), Provider);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("APPOINTMENT_DATE"))->AsDate(), Thursday);
    rows->Next();
    EXPECT_TRUE(rows->Eof());

    // Nothing committed yet: nothing is marked.
    EXPECT_EQ(C->CallFunc(Schedule, QStringLiteral("PostTimeSheet"), {batch}).toInt(), 0);
    // The first 13 values, at indexes 0 to 12, describe the charge itself: incident, day, fee,
    // provider, office, minutes and amounts. The loop then fills indexes 13 to 35, so
    // CreateTransaction gets 36 values in all, with the batch at 31.
    QVariantList t{-1, Incident, QDateTime(Thursday.startOfDay()), Fee, "Exercise", Provider, Office, 45, 1, 1, 1, 40, 40};
    for (int i = t.size(); i < 36; ++i)
        t << PostedLineValue(i, batch);
    ASSERT_GT(C->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransaction"), t).toInt(), 0);
    // Creating the transaction is not enough. The batch has to be committed before PostTimeSheet
    // finds charges that settle the day.
    C->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CommitTransactions"), {batch, QStringLiteral("N"), 0});
    EXPECT_EQ(C->CallFunc(Schedule, QStringLiteral("PostTimeSheet"), {batch}).toInt(), 1);
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("P"));
    // A posted day can't be finalized again, and the request below finds no rows left to charge
    // for it.
    EXPECT_EQ(Finalize(header), -1);
    auto again = Open(QStringLiteral("TIMESHEET_CHARGE"),
                      {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
                      {Provider, Friday, QStringLiteral("Y")});
    EXPECT_TRUE(again->Eof());
}

// Two visits on one day; the posting charges only the first (the second's
// split refused): the day stays finalized and offers the second alone.
TEST_F(TimesheetsServer, AnEntryThePostingSkippedLeavesItsTimesheetOpenToPostAgain)
{
    // The second visit, from 660 to 690, is booked before Day is called, since a timesheet already
    // built would not pick it up. Its 30 minutes tell it apart from the first visit's 45.
    Book(Thursday, 660, 30);
    const int header = Day(Thursday);
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    ASSERT_EQ(Finalize(header), 1);
    // What the posting screen does with the rows it charges.
    const auto post = [&](int AExpectedRows, std::initializer_list<int> ACharged) {
        // Asking for the rows also assigns the batch, so each call of post works on the batch of
        // its own request.
        auto rows = Open(QStringLiteral("TIMESHEET_CHARGE"),
                         {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
                         {Provider, Friday, QStringLiteral("Y")});
        QList<int> durations;
        int batch = 0;
        // Reads all rows first. They belong to one batch, so keeping the number from the last row
        // is enough.
        for (; !rows->Eof(); rows->Next()) {
            batch = rows->FieldByName(QStringLiteral("BATCH_ID"))->AsInteger();
            durations << rows->FieldByName(QStringLiteral("DURATION"))->AsInteger();
        }
        EXPECT_EQ(durations.size(), AExpectedRows);
        // Charges only the durations named by the caller, so leaving one out plays the part of an
        // entry the posting skipped.
        for (const int duration : ACharged) {
            QVariantList t{-1, Incident, QDateTime(Thursday.startOfDay()), Fee, "Exercise", Provider, Office, duration,
                           1, 1, 1, 40, 40};
            for (int i = t.size(); i < 36; ++i)
                t << PostedLineValue(i, batch);
            EXPECT_GT(C->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransaction"), t).toInt(), 0);
        }
        // The batch is committed even though it may lack an entry. PostTimeSheet must then notice
        // by itself that the timesheet is not fully charged.
        C->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CommitTransactions"),
                    {batch, QStringLiteral("N"), 0});
        return std::pair{durations, C->CallFunc(Schedule, QStringLiteral("PostTimeSheet"), {batch}).toInt()};
    };
    // Two rows are offered and one is charged. PostTimeSheet answers 0, and the day stays at F so
    // that it can be posted again.
    const auto first = post(2, {45});
    EXPECT_EQ(first.first, (QList<int>{45, 30}));
    EXPECT_EQ(first.second, 0) << "no timesheet was posted whole";
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("F"));
    // The second round offers the 30-minute visit alone. Offering the first again would charge the
    // client twice for it.
    const auto second = post(1, {30});
    EXPECT_EQ(second.first, QList<int>{30}) << "only the visit not charged";
    EXPECT_EQ(second.second, 1);
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("P"));
    // Two transactions for two visits: the repeated posting neither lost a visit nor charged one
    // twice.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {Incident})
                  .toInt(),
              2);
}

TEST_F(TimesheetsServer, HoursMoveOnlyWhereNoEntryIsLostAndInsertedBlocksStayWithinThem)
{
    const int header = Day(Thursday); // 08:00 to 17:00, the appointment at 09:00
    ASSERT_GT(header, 0);
    // From 555 the new hours would cut off the visit at 540, so the answer is -2 and all 36 blocks
    // remain. An unknown header answers 0. Hours of 450 to 630 contain the visit and span 180
    // minutes, which leaves 180 / 15 = 12 blocks.
    struct
    {
        int Header, Start, Stop, Result, Blocks;
    } const adjustments[] = {{header, 555, 630, -2, 36}, {header + 100, 450, 630, 0, 36}, {header, 450, 630, 1, 12}};
    // The rows run in order on one timesheet. The two refused calls come first, so an unchanged
    // count of 36 proves they touched nothing before the third call shortens the day.
    for (const auto &a : adjustments) {
        SCOPED_TRACE(a.Start);
        EXPECT_EQ(C->CallFunc(Schedule, QStringLiteral("AdjustTimeSheet"), {a.Header, a.Start, a.Stop, "N"}).toInt(),
                  a.Result);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {header})
                      .toInt(),
                  a.Blocks);
    }
    // The header must take the new hours along with the blocks; the inserts that follow are
    // measured against 450 to 630.
    auto hours = Open(QStringLiteral("TIMESHEET_HEADER"), {QStringLiteral("TimeSheetHeaderID")}, {header});
    ASSERT_FALSE(hours->Eof());
    EXPECT_EQ(hours->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), 450);
    EXPECT_EQ(hours->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger(), 630);
    EXPECT_EQ(hours->FieldByName(QStringLiteral("INTERVAL"))->AsInteger(), 15);

    // With the day ending at 630, a block from 615 for 30 minutes would end at 645 and is refused.
    // From 600 it ends exactly at 630, and an end equal to the closing time is still allowed.
    struct
    {
        int Start, Duration;
        bool Inserted;
    } const inserts[] = {{615, 30, false}, {600, 30, true}};
    for (const auto &i : inserts) {
        SCOPED_TRACE(i.Start);
        const int id = C->CallFunc(Schedule, QStringLiteral("InsertTimeSheet"), {header, i.Start, i.Duration, Incident, Fee})
                           .toInt();
        EXPECT_EQ(id > 0, i.Inserted);
    }
    // The 30 inserted minutes become two blocks, starting at 600 and 615 and both ending at 630,
    // just like the blocks of a booked visit.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? AND FEE_ID = ? "
                                           "AND END_TIME = 630 AND START_TIME >= 600"),
                            {header, Fee})
                  .toInt(),
              2);
}

TEST_F(TimesheetsServer, TheEntryListsOfferTheFeesAndTheOpenIncidents)
{
    // Copies the client and office from the open incident, so the new one differs in its
    // description and its discharge date. Any difference in the list is then due to the discharge.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, DISCHARGE_DATE) SELECT "
                               "CLIENT_ID, 'Shoulder', SERVICELOCATION_ID, '2024-12-01' FROM INCIDENT WHERE ID = ?"),
                {Incident});
    struct
    {
        const char *ShowDischarged;
        int Rows;
    } const cases[] = {{"N", 1}, {"Y", 2}};
    // Without discharged incidents only Knee is offered; with them Shoulder joins it. Only the
    // number of rows is compared.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ShowDischarged);
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("TimeSheetIncidents"),
                                                        {QStringLiteral("ShowDischarged")}, {c.ShowDischarged}));
        int rows = 0;
        for (; !q->Eof(); q->Next())
            ++rows;
        EXPECT_EQ(rows, c.Rows);
    }
    // The fees come as one string with entries of the form code - description=ID. The test looks
    // for its own entry only, since the list may hold others.
    EXPECT_TRUE(C->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("FeesByProvider"), {0, -1, Provider, true})
                    .toString()
                    .contains(QStringLiteral("97110 - Exercise=%1").arg(Fee)));
}

// What a block's fee asks (category, client, comment, productivity, form) is
// read from the fee charged and, for the booked values, the fee booked.
TEST_F(TimesheetsServer, ABlockCarriesWhatItsFeesAsk)
{
    Server.Exec(QStringLiteral("INSERT INTO FEE_TYPE (DESCRIPTION, CATEGORY) VALUES ('Visits', 'S')"));
    const int visits = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM FEE_TYPE")).toInt();
    // The booked fee asks for a client but for no comment. The mileage fee created next is its
    // counterpart: it asks for a comment but for no client, so each flag shows which fee it was
    // read from.
    Server.Exec(QStringLiteral("UPDATE FEE SET FEE_TYPEID = ?, CLIENT_REQUIRED_ON_TIMESHEET = 'Y', PRODUCTIVITY_TYPE = "
                               "'P', IEP_REQUIRED = 'Y' WHERE ID = ?"),
                {visits, Fee});
    Server.Exec(QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, FEE_TYPEID, MILEAGE_CODE, "
                               "TIMESHEET_COMMENT_REQUIRED, PRODUCTIVITY_TYPE, IEP_FORM_REQUIRED) VALUES ('MILE', "
                               "'Mileage', ?, 'Y', 'Y', 'A', 'Y')"),
                {visits});
    const int mileage = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM FEE")).toInt();
    // The day is built first, with the visit's fee on its three blocks. Changing a block's fee
    // afterwards makes the charged fee differ from the booked one.
    const int header = Day(Thursday);
    // The appointment's second block now charges mileage; the third is discharged.
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET FEE_ID = ? WHERE TIMESHEET_HEADERID = ? AND START_TIME = 555"),
                {mileage, header});
    // The discharge date belongs to the incident, so it reaches every block of the visit, and the
    // rows at 540 and 555 both expect Y. The date lies before the Thursday being read.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = '2025-01-05' WHERE ID = ?"), {Incident});
    auto q = Open(QStringLiteral("TIME_SHEET"),
                  {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                   QStringLiteral("StopTime"), QStringLiteral("UserID")},
                  {Provider, Thursday, 0, 0, Admin});
    // The block at 525 has no fee and shows the defaults, with form -1. The one at 540 takes
    // category S from its fee type and form 1. The one at 555 charges mileage: it reads D although
    // its fee type is the same S, with productivity A and form 2.
    struct
    {
        int Start;
        const char *Category, *Client, *Comment, *Productivity;
        int Form;
        const char *Discharged;
    } const rows[] = {{525, "", "N", "N", "", -1, "N"}, {540, "S", "Y", "N", "", 1, "Y"}, {555, "D", "N", "Y", "A", 2, "Y"}};
    const auto text = [&](const char *AName) { return q->FieldByName(QLatin1String(AName))->AsString(); };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Start);
        // The cursor only moves forward, so the rows above must be listed by rising start time.
        // The Eof test ends the search when a block is missing, and the assertion after it reports
        // that.
        while (!q->Eof() && q->FieldByName(QStringLiteral("START_TIME"))->AsInteger() != r.Start)
            q->Next();
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(text("FEE_CATEGORY"), QLatin1String(r.Category));
        EXPECT_EQ(text("CLIENT_REQUIRED"), QLatin1String(r.Client));
        EXPECT_EQ(text("COMMENT_REQUIRED"), QLatin1String(r.Comment));
        EXPECT_EQ(text("PRODUCTIVITY_TYPE"), QLatin1String(r.Productivity));
        EXPECT_EQ(q->FieldByName(QStringLiteral("FORM_TYPE"))->AsInteger(), r.Form);
        EXPECT_EQ(text("DISCHARGED"), QLatin1String(r.Discharged));
        // The booked fee is the appointment's, whatever the block charges now.
        if (r.Start >= 540) {
            // The block at 555 is the telling one: its own category is D because it charges
            // mileage, but the original category stays S, the booked fee's.
            EXPECT_EQ(text("ORIGINAL_FEECATEGORY"), QStringLiteral("S"));
            EXPECT_EQ(text("ORIGINAL_CLIENT_REQUIRED"), QStringLiteral("Y"));
            EXPECT_FALSE(q->FieldByName(QStringLiteral("ORIGINAL_DISCHARGEDATE"))->IsNull());
        }
    }
}

// Visits of one fee and incident that follow each other without a gap are
// two charges; only a block that starts inside an entry continues it.
TEST_F(TimesheetsServer, EntriesThatOnlyTouchAreChargedApart)
{
    // The first visit ends at 570, exactly where the second starts, with the same fee and
    // incident. Each fills two blocks, 540 and 555, then 570 and 585.
    Book(Friday, 540, 30);
    Book(Friday, 570, 30);
    const int header = Day(Friday);
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    ASSERT_EQ(Finalize(header), 1);
    auto rows = Open(QStringLiteral("TIMESHEET_CHARGE"),
                     {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
                     {Provider, Friday, QStringLiteral("Y")});
    QList<int> durations;
    for (; !rows->Eof(); rows->Next())
        durations << rows->FieldByName(QStringLiteral("DURATION"))->AsInteger();
    // The block at 555 lies inside the first entry and is absorbed by it. The one at 570 starts at
    // its end and opens a new entry. Joining entries that touch would give one row of 60 instead
    // of two of 30.
    EXPECT_EQ(durations, (QList<int>{30, 30}));
}

// The server keeps a finalized day for those allowed to change it and a
// posted day as it was charged, whoever saves its blocks or deletes it.
TEST_F(TimesheetsServer, AFinalizedDayChangesOnlyWithItsRightAndAPostedDayNever)
{
    // The editor may add, change and delete timesheets; 21170 is still missing.
    Server.SetPrivilege(Admin, Office, 21160, 0x8000 | 7);
    const int header = Day(Thursday);
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    ASSERT_EQ(Finalize(header), 1);
    // Takes a snapshot of every block's ID, status and comment. COALESCE is needed because in SQL
    // joining text with NULL gives NULL, and GROUP_CONCAT would then leave that block out unseen.
    const auto blocks = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || COALESCE(STATUS, '') || ':' || "
                                            "COALESCE(COMMENT, ''), '|') FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"),
                             {header})
            .toString();
    };
    // Changes a block the way a client screen does: it opens the day as a dataset, edits the first
    // block's comment and sends the change with ApplyChange. The server's own check is thus
    // exercised, which direct SQL would bypass.
    const auto comment = [&](const QString &AText) {
        std::unique_ptr<TDataSet> ds(C->OpenQuery(Schedule, QStringLiteral("TIME_SHEET"),
                                                  {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"),
                                                   QStringLiteral("StartTime"), QStringLiteral("StopTime"),
                                                   QStringLiteral("UserID")},
                                                  {Provider, Thursday, 0, 0, Admin}));
        ds->First();
        ds->Edit();
        ds->FieldByName(QStringLiteral("COMMENT"))->SetAsString(AText);
        ds->Post();
        C->ApplyChange(Schedule + QStringLiteral(".TIME_SHEET"), ds.get());
    };
    // Deletes through the general DeleteRecord service, a different route from saving blocks, so
    // the rule must hold there as well.
    const auto remove = [&] {
        C->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("DeleteRecord"),
                    {QStringLiteral("TBL_TIMESHEET_HEADER"), header});
    };

    // The snapshot is taken after finalizing and compared after both refusals. An exception alone
    // would not show that nothing had been written.
    const QString finalized = blocks();
    EXPECT_ANY_THROW(comment(QStringLiteral("changed after the day was closed")));
    EXPECT_ANY_THROW(remove());
    EXPECT_EQ(blocks(), finalized);
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("F"));

    // With 21170 granted, the very same edit goes through. This also proves that the earlier
    // refusal came from the missing right and not from a fault in the request.
    Server.SetPrivilege(Admin, Office, 21170, 0x8000);
    EXPECT_NO_THROW(comment(QStringLiteral("late note")));
    EXPECT_TRUE(blocks().contains(QStringLiteral("late note")));

    // Sets the posted status directly, without charges, since only the status matters here. The
    // right 21170 is still held, yet both the edit and the deletion must fail.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'P' WHERE ID = ?"), {header});
    const QString posted = blocks();
    EXPECT_ANY_THROW(comment(QStringLiteral("changed after posting")));
    EXPECT_ANY_THROW(remove());
    EXPECT_EQ(blocks(), posted);
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("P"));
}

TEST_F(TimesheetsServer, NewHoursAndInsertedBlocksKeepTheRulesOfAFinalizedOrPostedDay)
{
    Server.SetPrivilege(Admin, Office, 21160, 0x8000 | 7);
    const int header = Day(Thursday); // 08:00 to 17:00
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    ASSERT_EQ(Finalize(header), 1);
    // Joins the day's hours with each block's ID and start time. Including the IDs reveals blocks
    // that were deleted and made anew, even if the times came out the same.
    const auto day = [&] {
        return Server.Scalar(QStringLiteral("SELECT H.START_TIME || '-' || H.STOP_TIME || ':' || (SELECT GROUP_CONCAT(T.ID "
                                            "|| '@' || T.START_TIME, ',') FROM TIME_SHEET T WHERE T.TIMESHEET_HEADERID = "
                                            "H.ID) FROM TIMESHEET_HEADER H WHERE H.ID = ?"),
                             {header})
            .toString();
    };
    // Asks for 450 to 1080 (07:30 to 18:00), wider than the present 480 to 1020. No entry would be
    // lost, so a refusal can only be due to the day's status.
    const auto adjust = [&] {
        C->CallFunc(Schedule, QStringLiteral("AdjustTimeSheet"), {header, 450, 1080, "N"});
    };
    // The first new block's ID; a posted day answers 0 and a finalized one is refused.
    const auto insert = [&] {
        return C->CallFunc(Schedule, QStringLiteral("InsertTimeSheet"), {header, 600, 30, Incident, Fee}).toInt();
    };
    // A finalized day is tried without the right 21170 and a posted day with it. The second pair
    // shows that the right does not open a posted day.
    struct
    {
        const char *Status;
        bool ChangeFinalizedRight;
    } const refused[] = {{"F", false}, {"P", true}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Status);
        Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = ? WHERE ID = ?"),
                    {QString::fromLatin1(r.Status), header});
        // Setting the privilege to 0 takes the right away again, so each case starts from a known
        // state whatever came before.
        Server.SetPrivilege(Admin, Office, 21170, r.ChangeFinalizedRight ? 0x8000 : 0);
        const QString before = day();
        EXPECT_ANY_THROW(adjust());
        // The two refusals differ: a finalized day throws, while a posted day quietly answers 0 in
        // place of a new ID. A caller must handle both. In either case the snapshot has to stay
        // the same.
        if (r.Status == QLatin1String("F"))
            EXPECT_ANY_THROW(insert());
        else
            EXPECT_EQ(insert(), 0);
        EXPECT_EQ(day(), before);
    }
    // With the right a finalized day takes new hours and blocks.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'F' WHERE ID = ?"), {header});
    const QString before = day();
    EXPECT_NO_THROW(adjust());
    // The insert at 600 lies within the hours just widened to 450 to 1080, so it has room and
    // returns the first new block's ID.
    EXPECT_GT(insert(), 0);
    EXPECT_NE(day(), before);
}

// What a posted day charged stays as charged: the group's attendance of the
// day (the book offers it whatever the timesheet says) and the provider's
// activities and goals of that day.
TEST_F(TimesheetsServer, APostedDayKeepsItsAttendanceAndActivities)
{
    Server.SetPrivilege(Admin, Office, 21160, 0x8000 | 7);
    Server.SetPrivilege(Admin, Office, 21010, 0x8000 | 7);
    const int header = Day(Thursday);
    ASSERT_GT(header, 0);
    // The activities record has to exist before the day is posted, because the update below needs
    // its ID and is itself one of the writes that a posted day refuses.
    C->CallFunc(Schedule, QStringLiteral("CreateTimeSheetActivities"), {Thursday, Incident, Provider, QStringLiteral("Y")});
    const int record = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM TIMESHEET_ACTIVITYHEADER WHERE INCIDENT_ID = ?"),
                                     {Incident})
                           .toInt();
    ASSERT_GT(record, 0);
    // The counter gives each write a new text. Writing the same value twice could leave the
    // database unchanged, and the check that an open day accepts the write would then fail for the
    // wrong reason.
    int n = 0;
    const auto attendance = [&] {
        C->CallFunc(Schedule, QStringLiteral("UpdateGroupAttendance"), {Incident, Thursday, QString::number(++n)});
    };
    const auto activities = [&] {
        C->CallFunc(Schedule, QStringLiteral("UpdateTimeSheetactivitiesAndGoals"),
                    {record, QStringLiteral("Step %1").arg(++n), QString(), QString()});
    };
    // Both writes go through the same two checks. Storing them as std::function lets lambdas of
    // different types share one array, and the name labels a failure.
    const std::pair<const char *, std::function<void()>> writes[] = {{"attendance", attendance},
                                                                     {"activities", activities}};
    for (const auto &[what, write] : writes) {
        SCOPED_TRACE(what);
        Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = '' WHERE ID = ?"), {header});
        // The hash is taken after the header's status was changed, so any difference comes from
        // the write alone. Comparing the whole database also catches changes in tables the test
        // does not name.
        QByteArray before = DatabaseHash(Server);
        EXPECT_NO_THROW(write());
        EXPECT_NE(DatabaseHash(Server), before) << "an open day takes it";
        Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'P' WHERE ID = ?"), {header});
        before = DatabaseHash(Server);
        EXPECT_ANY_THROW(write());
        // The call must fail without leaving a trace: the hash taken just before it has to match
        // afterwards.
        EXPECT_EQ(DatabaseHash(Server), before);
    }
}

TEST_F(TimesheetsServer, AUserWhoSeesOnlyHisOwnRecordsPostsOnlyHisOwnTimesheets)
{
    const int header = Day(Thursday);
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    ASSERT_EQ(Finalize(header), 1);
    // Lists each timesheet with its batch, 0 for none. Asking for charge rows assigns a batch, so
    // a refused request must be shown not to have claimed any.
    const auto batches = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || COALESCE(BATCH_ID, 0), ',') FROM "
                                            "TIMESHEET_HEADER"))
            .toString();
    };
    const auto charge = [&](int AProvider) {
        return Open(QStringLiteral("TIMESHEET_CHARGE"),
                    {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
                    {AProvider, Friday, QStringLiteral("Y")});
    };
    // Three requests are refused: a provider asking for everyone with -1, a provider asking for a
    // colleague, and a user with no provider of his own asking for anyone at all.
    struct
    {
        QVariant OwnProvider;
        int Asked;
    } const refused[] = {{Provider, -1}, {Provider, Provider + 1}, {QVariant(), Provider}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Asked);
        // View type S restricts the user to his own records. It is set after the session began, so
        // the server must look at the user's current row when the request comes in.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', PROVIDER_ID = ? WHERE ID = ?"),
                    {r.OwnProvider, Admin});
        const QString before = batches();
        EXPECT_ANY_THROW(charge(r.Asked));
        EXPECT_EQ(batches(), before);
    }
    // The last refused case left the user without a provider, so his own is set again. View type S
    // still applies, and his own finalized day must now be offered.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {Provider, Admin});
    EXPECT_FALSE(charge(Provider)->Eof()) << "his own day";
}

// A provider who sees only his own records opens, changes and finalizes only
// his own timesheets: another provider's day is refused and stays as it was.
TEST_F(TimesheetsServer, AUserWhoSeesOnlyHisOwnRecordsKeepsToHisOwnTimesheets)
{
    Server.SetPrivilege(Admin, Office, 21160, 0x8000 | 7);
    // The day and the activities record are made while the user is still unrestricted. Once he is
    // tied to another provider, he could no longer create them.
    const int header = Day(Thursday);
    ASSERT_GT(header, 0);
    // Covers the hours, the status and the number of blocks, which are the things that finalizing,
    // adjusting and inserting would change.
    const auto day = [&] {
        return Server.Scalar(QStringLiteral("SELECT H.START_TIME || '-' || H.STOP_TIME || '/' || COALESCE(H.STATUS, '') || ':' "
                                            "|| (SELECT COUNT(*) FROM TIME_SHEET T WHERE T.TIMESHEET_HEADERID = H.ID) FROM "
                                            "TIMESHEET_HEADER H WHERE H.ID = ?"),
                             {header})
            .toString();
    };
    // Another provider's activities record of a client's day.
    C->CallFunc(Schedule, QStringLiteral("CreateTimeSheetActivities"),
                {Thursday, Incident, Provider, QStringLiteral("Y")});
    const int record =
        Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM TIMESHEET_ACTIVITYHEADER WHERE INCIDENT_ID = ?"), {Incident})
            .toInt();
    ASSERT_GT(record, 0);
    // Counts the activity records and joins their comments, so both a new record and a changed
    // text would show.
    const auto records = [&] {
        return Server
            .Scalar(QStringLiteral("SELECT COUNT(*) || '/' || GROUP_CONCAT(COALESCE(COMMENTS, '')) FROM "
                                   "TIMESHEET_ACTIVITYHEADER"))
            .toString();
    };
    const QString recordsBefore = records();
    const QString before = day();
    // Ties the user to a provider other than the one whose day was made. From here on, every call
    // in the list concerns somebody else's records.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', PROVIDER_ID = ? WHERE ID = ?"), {Provider + 1, Admin});
    // Each lambda has its own type, so each is wrapped in std::function explicitly; otherwise auto
    // could not deduce a single element type for the list. Together they cover creating, opening,
    // finalizing, adjusting, inserting and deleting.
    const auto refused = {
        std::function<void()>([&] {
            C->CallFunc(Schedule, QStringLiteral("CreateTimeSheetActivities"),
                        {Friday, Incident, Provider, QStringLiteral("Y")});
        }),
        std::function<void()>([&] {
            C->CallFunc(Schedule, QStringLiteral("UpdateTimeSheetactivitiesAndGoals"),
                        {record, QStringLiteral("not his"), QString(), QString()});
        }),
        std::function<void()>([&] { Day(Thursday); }),
        std::function<void()>([&] { Day(Friday); }),
        std::function<void()>([&] { Finalize(header); }),
        std::function<void()>([&] {
            C->CallFunc(Schedule, QStringLiteral("AdjustTimeSheet"), {header, 450, 1080, "N"});
        }),
        std::function<void()>([&] {
            C->CallFunc(Schedule, QStringLiteral("InsertTimeSheet"), {header, 600, 30, Incident, Fee});
        }),
        std::function<void()>([&] {
            C->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("DeleteRecord"),
                        {QStringLiteral("TBL_TIMESHEET_HEADER"), header});
        })};
    // The calls run one after the other and the snapshots are compared once at the end, so a
    // change made by any of them is caught.
    for (const auto &call : refused)
        EXPECT_ANY_THROW(call());
    EXPECT_EQ(day(), before);
    EXPECT_EQ(records(), recordsBefore);
    // Day(Friday) would normally create a timesheet. The count of 1 shows that the refusal comes
    // before the header is written, leaving only the Thursday made at the start.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ?"), {Provider}).toInt(), 1)
        << "no day of his made for him";
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {Provider, Admin});
    // Once the user is the provider himself, the same call works and returns the header made
    // earlier, which also shows that the day survived the attempted deletion.
    EXPECT_EQ(Day(Thursday), header);
}

// "Can not initiate a new timesheet while one remains unfinalized": with the
// switch on, a provider's new day is refused at the server while another
// day of his is open, whoever asks; his open day still opens; off, nothing
// changes.
TEST_F(TimesheetsServer, TheNoNewDayWhileOneIsOpenSwitchHoldsAtTheServer)
{
    Server.SetPrivilege(Clerk, Office, 21160, 0x8000);
    // The clerk is not the provider, so the switch is tested against a user who opens the
    // timesheet on the provider's behalf.
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Same request as Day, but sent by the clerk's client and with his user ID.
    const auto open = [&](const QDate &ADay) {
        std::unique_ptr<TSOAClientQuery> q(clerk->OpenQuery(
            Schedule, QStringLiteral("TIME_SHEET"),
            {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
             QStringLiteral("StopTime"), QStringLiteral("UserID")},
            {Provider, ADay, 0, 0, Clerk}));
        return q->Eof() ? 0 : q->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger();
    };
    // Lists all days in date order, each followed by its status, so 2025-01-08F is a finalized day
    // and a bare date an open one. The inner ORDER BY fixes the order in which the dates are
    // joined.
    const auto days = [&] {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(GROUP_CONCAT(TIMESHEET_DATE || COALESCE(STATUS, ''), ','), '') "
                                            "FROM (SELECT TIMESHEET_DATE, STATUS FROM TIMESHEET_HEADER ORDER BY "
                                            "TIMESHEET_DATE)"))
            .toString();
    };
    // The cases build on each other and must keep their order. Wednesday is made and blocks
    // Thursday, yet can itself be reopened. With the switch off Thursday is made as well. Once
    // both are finalized, Friday may be made with the switch on again.
    struct
    {
        const char *Switch;
        QDate Day;
        bool Made;
        const char *Finalize; // days finalized first, as SQL dates
        const char *After;
    } const cases[] = {
        {"Y", Wednesday, true, "", "2025-01-08"},
        {"Y", Thursday, false, "", "2025-01-08"},
        {"Y", Wednesday, true, "", "2025-01-08"}, // his open day itself
        {"N", Thursday, true, "", "2025-01-08,2025-01-09"},
        {"Y", Friday, true, "'2025-01-08', '2025-01-09'", "2025-01-08F,2025-01-09F,2025-01-10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Day.toString(Qt::ISODate).toStdString() + c.Switch);
        Server.Exec(QStringLiteral("UPDATE KALMORA SET TIMESHEET_NONEWIFUNLOCKEXISTS = ?"), {QLatin1String(c.Switch)});
        // An empty text means that no day is finalized in this case. Otherwise the quoted dates
        // are placed straight into the IN list, since one bound parameter can't stand for several
        // values.
        if (*c.Finalize)
            Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'F' WHERE TIMESHEET_DATE IN (%1)")
                            .arg(QLatin1String(c.Finalize)));
        if (c.Made)
            EXPECT_GT(open(c.Day), 0);
        else
            EXPECT_ANY_THROW(open(c.Day));
        // Checked after refused and accepted cases alike: a refused day must leave no header
        // behind, and reopening Wednesday must not add a second one.
        EXPECT_EQ(days(), QLatin1String(c.After));
    }
}

// The round-up interval for charge posting: an entry is charged for its
// minutes rounded up to the interval, or for the bill duration an exception
// names for exactly those minutes, or unrounded for a fee never rounded;
// without an interval, for its minutes. The minutes spent stay as they were,
// the block's information shows the same bill duration, and the charge so
// made settles the timesheet.
TEST_F(TimesheetsServer, TheRoundUpIntervalAndItsExceptionsSetTheChargedMinutes)
{
    const int header = Day(Thursday); // one 45-minute visit
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                               "WHERE TIMESHEET_HEADERID = ?"),
                {header});
    ASSERT_EQ(Finalize(header), 1);
    // Clears whatever exceptions the table starts with, so that a rule for 45 minutes already
    // there can't decide the result.
    Server.Exec(QStringLiteral("DELETE FROM TIMESHEET_EXCEPTION"));
    // Reads the charge row again for each case. This can be repeated because the day remains
    // finalized until PostTimeSheet succeeds. The actual duration must stay 45 whatever is billed.
    const auto charge = [&] {
        auto rows = Open(QStringLiteral("TIMESHEET_CHARGE"),
                         {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
                         {Provider, Friday, QStringLiteral("Y")});
        EXPECT_FALSE(rows->Eof());
        EXPECT_EQ(rows->FieldByName(QStringLiteral("ACTUAL_DURATION"))->AsInteger(), 45);
        return std::pair{rows->FieldByName(QStringLiteral("BATCH_ID"))->AsInteger(),
                         rows->FieldByName(QStringLiteral("DURATION"))->AsInteger()};
    };
    // The visit lasts 45 minutes. Interval 30 rounds it up to 60, and 15 leaves 45, already a
    // multiple. An exception for 45 bills 50, but one for 40 does not apply, so 60 stands. A fee
    // never rounded stays at 45, and without an interval the exception has no effect either.
    struct
    {
        QVariant Interval;
        const char *Exception; // "minutes bill" or none
        const char *NeverRound;
        int Charged;
    } const cases[] = {{QVariant(), "", "N", 45},   {30, "", "N", 60},  {15, "", "N", 45},
                       {30, "45 50", "N", 50},      {30, "40 50", "N", 60}, {30, "", "Y", 45},
                       {QVariant(), "45 50", "N", 45}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Interval.toString().toStdString() + "/" + c.Exception + "/" + c.NeverRound);
        Server.Exec(QStringLiteral("UPDATE KALMORA SET TIMESHEET_ROUNDUP_INTERVAL = ?"), {c.Interval});
        Server.Exec(QStringLiteral("UPDATE FEE SET DO_NOT_ROUND_TS_POSTING = ? WHERE ID = ?"), {c.NeverRound, Fee});
        Server.Exec(QStringLiteral("DELETE FROM TIMESHEET_EXCEPTION"));
        // An empty text splits into no parts and adds no exception. Two parts give the minutes
        // spent and the minutes to bill.
        if (const QStringList e = QString::fromLatin1(c.Exception).split(u' ', Qt::SkipEmptyParts); e.size() == 2)
            Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_EXCEPTION (DURATION, BILL_DURATION, DELETED) VALUES (?, ?, "
                                       "'N')"),
                        {e[0].toInt(), e[1].toInt()});
        EXPECT_EQ(charge().second, c.Charged);
        // The detail is asked for by block, and the lowest ID picks the first block of the visit.
        // It must show the whole visit's 45 minutes and the same billed minutes as the charge row.
        auto detail = Open(QStringLiteral("TIMESHEET_DETAIL"), {QStringLiteral("TimeSheetID")},
                           {Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM TIME_SHEET WHERE APPOINTMENT_ID = ?"),
                                          {Appointment})});
        ASSERT_FALSE(detail->Eof());
        EXPECT_EQ(detail->FieldByName(QStringLiteral("DURATION"))->AsInteger(), 45);
        EXPECT_EQ(detail->FieldByName(QStringLiteral("BILL_DURATION"))->AsInteger(), c.Charged) << "as the balloon shows it";
    }

    Server.Exec(QStringLiteral("UPDATE KALMORA SET TIMESHEET_ROUNDUP_INTERVAL = 30"));
    Server.Exec(QStringLiteral("UPDATE FEE SET DO_NOT_ROUND_TS_POSTING = 'N' WHERE ID = ?"), {Fee});
    Server.Exec(QStringLiteral("DELETE FROM TIMESHEET_EXCEPTION"));
    const auto [batch, minutes] = charge();
    ASSERT_EQ(minutes, 60);
    // The transaction carries the rounded 60 minutes, not the 45 spent. PostTimeSheet must compare
    // it with the billed duration, or the day would look unpaid and stay at F.
    QVariantList t{-1, Incident, QDateTime(Thursday.startOfDay()), Fee, "Exercise", Provider, Office, minutes, 1, 1, 1, 40, 40};
    for (int i = t.size(); i < 36; ++i)
        t << PostedLineValue(i, batch);
    ASSERT_GT(C->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransaction"), t).toInt(), 0);
    C->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CommitTransactions"), {batch, QStringLiteral("N"), 0});
    EXPECT_EQ(C->CallFunc(Schedule, QStringLiteral("PostTimeSheet"), {batch}).toInt(), 1);
    EXPECT_EQ(HeaderStatus(header), QStringLiteral("P"));
}

// "Only show current incident in drop-downs": the block's incident list
// offers each client his current incident alone (the one made active, else
// the newest open one); off, every open incident.
TEST_F(TimesheetsServer, TheCurrentIncidentSwitchLeavesEachClientOnlyHisCurrentIncident)
{
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {Incident}).toInt();
    // Hip is created after Knee and has no discharge date, so it is the newest open incident and
    // the one expected when none has been made active.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (?, 'Hip', ?)"),
                {client, Office});
    const int hip = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
    // The setup creates the client as a contact only. Without a row in CLIENT the later UPDATE of
    // the active incident would change nothing, and INSERT OR IGNORE leaves a row that already
    // exists alone.
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO CLIENT (ID) VALUES (?)"), {client});
    // Asks for open incidents only and keeps the order of the answer, so the comparison also
    // expects Knee before Hip.
    const auto offered = [&] {
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("TimeSheetIncidents"),
                                                        {QStringLiteral("ShowDischarged")}, {QStringLiteral("N")}));
        QList<int> ids;
        for (; !q->Eof(); q->Next())
            ids << q->FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    };
    // With the switch on and no active incident, the newer Hip is offered; with Knee made active,
    // Knee wins although it is older. The last case shows that an active incident narrows nothing
    // while the switch is off.
    struct
    {
        const char *Switch;
        QVariant Active;
        QList<int> Offered;
    } const cases[] = {{"N", QVariant(), {Incident, hip}},
                       {"Y", QVariant(), {hip}},
                       {"Y", Incident, {Incident}},
                       {"N", Incident, {Incident, hip}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Switch) + c.Active.toString().toStdString());
        Server.Exec(QStringLiteral("UPDATE KALMORA SET TS_ONLYSHOWCURRENTINCIDENT = ?"), {QLatin1String(c.Switch)});
        Server.Exec(QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = ? WHERE ID = ?"), {c.Active, client});
        EXPECT_EQ(offered(), c.Offered);
    }
}

// A provider with two books (a second column of his, at another office) has
// one timesheet a day: its blocks carry his appointments of either book.
TEST_F(TimesheetsServer, ADaysBlocksCarryTheAppointmentsOfEveryBookOfTheProvider)
{
    const int north = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
    // The second column belongs to the same provider but to another office. The provider's ID is
    // the only link between the two books.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, PROVIDER_ID) VALUES "
                               "('P', ?, 'Dr Ann (North)', ?)"),
                {north, Provider});
    const int second = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    // This visit is written out in SQL because Book always uses the first office and Ann's column.
    // It runs from 600 to 630, clear of the standard visit at 540.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION, FEE_ID) VALUES (?, ?, (SELECT CLIENT_ID FROM "
                               "INCIDENT WHERE ID = ?), ?, ?, 600, 30, ?)"),
                {north, second, Incident, Incident, Thursday.toString(Qt::ISODate), Fee});
    const int away = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    const int header = Day(Thursday);
    ASSERT_GT(header, 0);
    // One block is taken from each book. The block at 630 is free, because the North visit ends
    // exactly there and an end time is not part of the visit.
    for (const auto &[start, appointment] : {std::pair{540, Appointment}, std::pair{600, away}, std::pair{630, 0}}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(Server
                      .Scalar(QStringLiteral("SELECT COALESCE(APPOINTMENT_ID, 0) FROM TIME_SHEET WHERE "
                                             "TIMESHEET_HEADERID = ? AND START_TIME = ?"),
                              {header, start})
                      .toInt(),
                  appointment);
    }
}

// A visit cancelled or to be rebooked left its time free: a new timesheet's
// block there carries neither it nor its client, fee or incident, but the live
// visit booked in the freed time. A no-show and a pending visit held theirs.
TEST_F(TimesheetsServer, ACancelledVisitFillsNoBlockOfANewTimesheetAndHidesNoLiveOne)
{
    // X, T and R free their time, while N and P keep it. The flag decides what the two blocks
    // checked below must carry.
    const struct
    {
        const char *Status;
        bool Holds;
    } cases[] = {{"X", false}, {"T", false}, {"R", false}, {"N", true}, {"P", true}};
    QDate day = Thursday;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Status);
        // Moves on a week for each case, so every status gets a Thursday without a timesheet or
        // other visits. A day already built would keep the blocks of the case before.
        day = day.addDays(7);
        const int held = Book(day, 540, 45);
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = ? WHERE ID = ?"), {QLatin1String(c.Status), held});
        // The held visit covers 540 to 585 and the live one 570 to 600, so they compete for the
        // block at 570. Both are booked, and the status is set, before the day is built.
        const int live = Book(day, 570, 30);
        const int header = Day(day);
        ASSERT_GT(header, 0);
        // Joins the block's appointment, fee and incident into one text, with 0 for those not set,
        // so that a block which dropped the visit but kept its fee would still fail.
        const auto carried = [&](int AStart) {
            return Server
                .Scalar(QStringLiteral("SELECT COALESCE(APPOINTMENT_ID, 0) || '|' || COALESCE(FEE_ID, 0) || '|' || "
                                       "COALESCE(INCIDENT_ID, 0) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? AND "
                                       "START_TIME = ?"),
                        {header, AStart})
                .toString();
        };
        const auto of = [&](int AID) { return QStringLiteral("%1|%2|%3").arg(AID).arg(Fee).arg(Incident); };
        // At 540 there is only the held visit, so the block carries it or is entirely empty.
        EXPECT_EQ(carried(540), c.Holds ? of(held) : QStringLiteral("0|0|0"));
        // At 570 a visit that holds its time still covers the block, as it started earlier and
        // ends at 585. Once it has given up its time, the live visit must appear there and not be
        // hidden.
        EXPECT_EQ(carried(570), of(c.Holds ? held : live));
    }
}
