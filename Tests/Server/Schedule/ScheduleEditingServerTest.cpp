// Changes of booked appointments on the development server: statuses and
// the day a timesheet closed, moving and copying between resources of a
// kind, series made and deleted, day notes, the waiting list, colours, the
// messaging IDs and web request of appointment rows and the services an
// arrival posts.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "Finally.h"
#include "Variants.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <ctime>
#include <iostream>
#include <vector>

namespace ScheduleEditingServerTestLocal {

// Changes appointments through the server's functions and reads the outcome from the tables. Book
// and Call go through the client C, signed in as the admin by SetUp, while tests about rights sign
// in a second client and call it directly. Column reads one value of an appointment by SQL and so
// sees what was stored, not what a function reports. Several tests take a text of all rows before
// a call and compare it afterwards to show that a refused call wrote nothing.
class ScheduleEditingServer : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> C;
    const QDate Monday{2026, 3, 2};
    int Ann = 0, Bo = 0, Room = 0, Other = 0, Client = 0, Incident = 0;

    // The practice setting made last is what lets a TIMESHEET_HEADER row close a day in the tests
    // below. The days are open until a test inserts such a row, so whatever a test needs on a
    // closed day must be booked before that.
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        // The appointment book (10030) and its actions.
        for (int right : {10030, 21010, 21011, 21012, 21013, 21014, 22500})
            Server.SetPrivilege(Admin, Office, right, 0x8000);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        Ann = Resource(QStringLiteral("P"), Office, QStringLiteral("Dr Ann"));
        Bo = Resource(QStringLiteral("P"), Office, QStringLiteral("Dr Bo"));
        Room = Resource(QStringLiteral("R"), Office, QStringLiteral("Room 2"));
        // The new location's ID is not kept in a member. Tests that need it read it from this
        // resource's row.
        Other = Resource(QStringLiteral("P"), Server.AddLocation(QStringLiteral("North"), QStringLiteral("N")),
                         QStringLiteral("Dr North"));
        // Both providers and the room get Monday to Friday, 480 to 1020 in minutes since midnight.
        // Saturdays have no hours, and Dr North has none on any day.
        for (int r : {Ann, Bo, Room})
            for (int week = 1; week <= 5; ++week)
                Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                           "END_TIME) VALUES (?, ?, ?, 480, 1020)"),
                            {Office, r, week});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', 'Ida', 'Stone')"));
        Client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (?, 'Knee', ?)"),
                    {Client, Office});
        Incident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
        // A practice that closes the book of a day whose timesheet was started.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SCHEDULE_NOTCHANGETIMESHEETAPPT = 'Y'"));
    }
    // The ID is the highest in the table right after the insert, so nothing may add a resource
    // between the two statements.
    int Resource(const QString &AType, int ALocation, const QString &AName)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (?, ?, ?)"),
                    {AType, ALocation, AName});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
    // Books with option "1", which takes the slot even if it is occupied, so tests can put two
    // visits at one time on purpose. AProvider 0 means Dr Ann. A refused or unreadable answer
    // comes back as 0, which is why callers check for an ID above 0.
    int Book(const QDate &ADate, int AStart, int ADuration = 30, int AProvider = 0, const QString &ANotes = QString())
    {
        const QJsonObject r{{"incidentid", Incident},
                            {"notes", ANotes},
                            {"locationid", Office},
                            {"startdate", qint64(DateToDayNumber(ADate))},
                            {"enddate", qint64(DateToDayNumber(ADate))},
                            {"starttime", AStart},
                            {"duration", ADuration},
                            {"presourceid", AProvider ? AProvider : Ann},
                            {"rresourceid", -1},
                            {"eresourceid", -1},
                            {"recurrencetype", "1"},
                            {"bookoption", "1"},
                            {"status", "P"}};
        const QString text = Call("AddAppointment", {QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact))}).toString();
        return QJsonDocument::fromJson(text.toUtf8()).object().value("id").toInt();
    }
    // Goes through C, so it runs with the rights of whoever is signed in there. A test that
    // replaces C changes the user of Book and Call as well.
    QVariant Call(const char *AFunc, const QVariantList &AArgs, const char *AService = "SERVICE_SCHEDULE")
    {
        return C->CallFunc(QLatin1String(AService), QLatin1String(AFunc), AArgs);
    }
    // The column name is put into the SQL text as it is, so an expression such as COALESCE(NOTES,
    // '') works too.
    QVariant Column(int AID, const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM APPOINTMENT WHERE ID = ?").arg(QLatin1String(AColumn)), {AID});
    }
};

} // namespace ScheduleEditingServerTestLocal

using namespace ScheduleEditingServerTestLocal;

TEST_F(ScheduleEditingServer, StatusesChangeUntilTheDaysTimesheetIsStarted)
{
    const int id = Book(Monday, 600);
    ASSERT_GT(id, 0);
    // Without this setting the 605 sent with the arrival below would not be stored as the check-in
    // time.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET AUTO_CHECKINTIME_WHEN_ARRIVED = 'Y'"));
    // One call does four things: it sets the status, the check-in time and the note, and because
    // of the "Y" it also writes the contact log under the title "Arrived".
    EXPECT_EQ(Call("ChangeAppointmentStatus", {id, "A", 605, "Early", "Y", "Arrived"}).toInt(), 1);
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("A"));
    EXPECT_EQ(Column(id, "CHECKIN_TIME").toInt(), 605);
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Early"));
    EXPECT_EQ(Column(id, "LASTSTATUS_USERNAME").toString(), QStringLiteral("admin"));
    // The log entry is built from the title, a line break and the note.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENT FROM CONTACT_LOG WHERE CONTACT_ID = ?"), {Client}).toString(),
              QStringLiteral("Arrived\r\nEarly"))
        << "the entry is in the client's contact log";
    // the finder's form: the same change as a query with the user
    std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
        QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeAppointmentStatus"),
        {QStringLiteral("ApptID"), QStringLiteral("Status"), QStringLiteral("CheckInTime"), QStringLiteral("Note"),
         QStringLiteral("AddNoteToContactLog"), QStringLiteral("ContactLogTitle"), QStringLiteral("UserID")},
        {id, "C", 0, "Early", "N", "", Admin}));
    // Opened as a query, the function answers with a row that names the client, where the plain
    // call answers 1.
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("CLIENT_ID")->AsInteger(), Client);
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("C"));

    // From here on Monday is closed at this office. Everything above had to happen first.
    Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (LOCATION_ID, TIMESHEET_DATE) VALUES (?, ?)"),
                {Office, Monday.toString(Qt::ISODate)});
    // On a closed day these three calls answer -1 and raise nothing, so a caller has to look at
    // the result.
    EXPECT_EQ(Call("ChangeAppointmentStatus", {id, "X", 0, "", "N", ""}).toInt(), -1);
    EXPECT_EQ(Call("ChangeAppointmentDuration", {id, 45}).toInt(), -1);
    // The target, Tuesday, is open. The move is refused because the day it would leave is closed.
    EXPECT_EQ(Call("MoveAppointment", {id, Monday.addDays(1).startOfDay(), 600, Ann, Bo}).toInt(), -1);
    // what the book sends without reading a refusal raises one it shows
    EXPECT_ANY_THROW(Call("DeleteAppointment", {id, "N", 0}));
    EXPECT_ANY_THROW(Call("CheckIn", {id, 610, 0}));
    // an edit that leaves the time, resources and fee alone still goes
    EXPECT_EQ(Call("UpdateAppointment", {id, Incident, Monday.startOfDay(), 600, 30, Ann, -1, -1, 0, "Late", "N", 0, 0,
                                         "N", "N", "N"})
                  .toInt(),
              1);
    // Only the start differs from the call that was just taken, 630 in place of 600, and that is
    // enough for a refusal.
    EXPECT_EQ(Call("UpdateAppointment", {id, Incident, Monday.startOfDay(), 630, 30, Ann, -1, -1, 0, "Late", "N", 0, 0,
                                         "N", "N", "N"})
                  .toInt(),
              -1);
    EXPECT_EQ(Call("MoveToWaitingList", {id, "", "N", ""}).toInt(), -1);
    // "C" is what the query form set before the day closed, and 30 is the booked length, so none
    // of the refused calls left a trace.
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("C"));
    EXPECT_EQ(Column(id, "DURATION").toInt(), 30);

    // without the rights of the office nothing changes
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // This test grants the clerk nothing, and a missing right raises an exception, unlike the
    // closed day's -1.
    EXPECT_ANY_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ConfirmAppointment"), {"Y", id, Office}));
    EXPECT_EQ(Column(id, "CONFIRMED").toString(), QStringLiteral("N"));
}

// What the front desk adds to the contact log while cancelling, rebooking or
// marking a no-show is filed under the practice's default category for
// missed visits; other entries, and every entry while none is set, have none.
TEST_F(ScheduleEditingServer, AMissedVisitsContactLogEntryTakesThePracticesDefaultCategory)
{
    // The clerk gets the book and the right to change a status, so each change in the loop is
    // allowed and only the category varies.
    for (int right : {10030, 22500})
        Server.SetPrivilege(Clerk, Office, right, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    Server.Exec(QStringLiteral("INSERT INTO COMMENT_CATEGORY (DESCRIPTION) VALUES ('Missed visit')"));
    const int missed = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM COMMENT_CATEGORY")).toInt();
    // The category is filed for X, T, R and N while a default is set. H and A show that other
    // statuses leave it empty, and the last row shows that X does so too when there is no default.
    const struct
    {
        const char *Status;
        bool DefaultSet;
        bool Filed;
    } cases[] = {{"X", true, true}, {"T", true, true}, {"R", true, true}, {"N", true, true},
                 {"H", true, false}, {"A", true, false}, {"X", false, false}};
    // Raised by 30 before each use, so the seven visits start at 510, 540 and so on up to 690 and
    // never overlap.
    int start = 480;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Status) + (c.DefaultSet ? " with a default" : " without"));
        // An empty QVariant writes NULL, which means that the practice has no default category.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET DEFAULT_CONTACTLOG_CATEGORYID = ?"),
                    {c.DefaultSet ? QVariant(missed) : QVariant()});
        const int id = Book(Monday, start += 30);
        ASSERT_GT(id, 0);
        // Clears the log so that the count below is that of this one change.
        Server.Exec(QStringLiteral("DELETE FROM CONTACT_LOG"));
        ASSERT_EQ(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeAppointmentStatus"),
                                  {id, QLatin1String(c.Status), 0, "Called in sick", "Y", "Appointment changed"})
                      .toInt(),
                  1);
        // Checks the number of entries and the category in one text. A NULL category reads as 0,
        // so "1|0" means one entry without a category.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) || '|' || COALESCE(MAX(COMMENTCATEGORY_ID), 0) FROM "
                                               "CONTACT_LOG WHERE CONTACT_ID = ?"),
                                {Client})
                      .toString(),
                  QStringLiteral("1|%1").arg(c.Filed ? missed : 0));
    }
}

// An arrival records the time the book sends as the check-in only where the
// practice has the book set the check-in time on arrival, as the book then
// shows it; elsewhere the check-in is the front desk's own step.
TEST_F(ScheduleEditingServer, AnArrivalRecordsItsCheckInOnlyWhereThePracticeAsks)
{
    for (int right : {10030, 22500})
        Server.SetPrivilege(Clerk, Office, right, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Raised by 60 before use: the rounds book 600 and 660 and send 605 and 665 as the check-in.
    int start = 540;
    for (const char *setting : {"N", "Y"}) {
        SCOPED_TRACE(setting);
        Server.Exec(QStringLiteral("UPDATE KALMORA SET AUTO_CHECKINTIME_WHEN_ARRIVED = ?"), {QLatin1String(setting)});
        const int id = Book(Monday, start += 60);
        ASSERT_GT(id, 0);
        ASSERT_EQ(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeAppointmentStatus"),
                                  {id, "A", start + 5, "", "N", ""})
                      .toInt(),
                  1);
        EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("A"));
        // With the setting at "N" the column holds nothing to read as a time and gives 0, although
        // the call sent one.
        EXPECT_EQ(Column(id, "CHECKIN_TIME").toInt(), *setting == 'Y' ? start + 5 : 0);
    }
}

// The book's own add right opens the book; each change still needs its own
// action right at the office, as the book's actions ask for it.
TEST_F(ScheduleEditingServer, EachChangeNeedsItsOwnActionRightBesideTheBook)
{
    const int id = Book(Monday, 600);
    ASSERT_GT(id, 0);
    // The blocking goes to Dr Bo at 720 so that it stands apart from the appointment. Both are
    // made by the admin, since the clerk is to be refused only the changes.
    const QString block = Call("AddBlocking",
                               {QString::fromUtf8(QJsonDocument(QJsonObject{{"locationid", Office},
                                                                             {"startdate", qint64(DateToDayNumber(Monday))},
                                                                             {"enddate", qint64(DateToDayNumber(Monday))},
                                                                             {"starttime", 720},
                                                                             {"duration", 60},
                                                                             {"presourceid", Bo},
                                                                             {"rresourceid", -1},
                                                                             {"eresourceid", -1},
                                                                             {"recurrencetype", "1"},
                                                                             {"bookoption", "1"},
                                                                             {"description", "Lunch"}})
                                                      .toJson(QJsonDocument::Compact))})
                              .toString();
    const int blocking = QJsonDocument::fromJson(block.toUtf8()).object().value("id").toInt();
    ASSERT_GT(blocking, 0);
    // the clerk opens and books in the book, nothing more
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000 | 1 | 2 | 4);
    // Beside the book itself this is the clerk's only right, so every call in the table below
    // lacks the one it needs.
    Server.SetPrivilege(Clerk, Office, 21010, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // One text for all rows, compared before and after. COALESCE matters here: joining with a NULL
    // gives NULL, and GROUP_CONCAT leaves NULLs out, so a row without a note would drop out of the
    // comparison unseen.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || '|' || STATUS || '|' || DURATION || '|' || "
                                            "COALESCE(NOTES, '') || '|' || COALESCE(DELETED, 'N') || '|' || "
                                            "COALESCE(DESCRIPTION, ''), ';') FROM APPOINTMENT"))
            .toString();
    };
    const QString before = rows();
    // The number behind each row is the right that is missing. The same function can need
    // different ones: DeleteAppointment asks for 21012 with an appointment and for 21014 with a
    // blocking.
    const struct
    {
        const char *Function;
        QVariantList Args;
    } refused[] = {
        {"ChangeAppointmentStatus", {id, "X", 0, "", "N", ""}},  // 22500
        {"MoveToWaitingList", {id, "", "N", ""}},                // 22500
        {"DeleteAppointment", {id, "N", 0}},                     // 21012
        {"ChangeAppointmentNotes", {id, "Late again", "N"}},     // 21011
        {"DeleteAppointment", {blocking, "N", 0}},               // 21014
        {"ChangeAppointmentDuration", {blocking, 90}},           // 21013
        {"ChangeAppointmentDescription", {blocking, "Meeting"}}, // 21013
    };
    for (const auto &r : refused)
        EXPECT_ANY_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(r.Function), r.Args))
            << r.Function;
    // Compared once after all the calls, so a change made by any of them shows here.
    EXPECT_EQ(rows(), before);
    // booking is the clerk's
    EXPECT_EQ(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ConfirmAppointment"), {"Y", id, Office})
                  .toInt(),
              1);
}

// Two desks move the same visit to the waiting list: the second, whose book
// still shows it pending, is refused and writes nothing, as is a move of a
// visit the therapist cancelled; the clerk's own first move is taken.
TEST_F(ScheduleEditingServer, AMoveToTheWaitingListAnotherDeskMadeIsRefusedAndWritesNothing)
{
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000 | 1 | 2 | 4);
    Server.SetPrivilege(Clerk, Office, 22500, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Returns the raw answer and lets an exception pass, so the caller can expect either a refusal
    // or a new entry's ID.
    const auto move = [&](int AID) {
        return clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("MoveToWaitingList"),
                               {AID, "Clerk's note", "N", ""});
    };
    // Puts the number of waiting list entries in front of the rows and includes who set the last
    // status and when. A second write of the same status would therefore still show.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM WAITING_LIST) || ';' || GROUP_CONCAT(ID || '|' || "
                                            "STATUS || '|' || COALESCE(NOTES, '') || '|' || COALESCE(LASTSTATUS_USERNAME, "
                                            "'') || '|' || COALESCE(LASTSTATUS_STAMP, ''), ';') FROM APPOINTMENT"))
            .toString();
    };
    const int movedByAdmin = Book(Monday, 540), cancelledByTherapist = Book(Monday, 600), pending = Book(Monday, 660);
    // The admin plays the other desk. A move that is taken answers with the new waiting list
    // entry's ID, hence the check for above 0.
    ASSERT_GT(Call("MoveToWaitingList", {movedByAdmin, "Admin's note", "N", ""}).toInt(), 0);
    ASSERT_EQ(Call("ChangeAppointmentStatus", {cancelledByTherapist, "T", 0, "", "N", ""}).toInt(), 1);
    // The first visit was already moved and the second was cancelled by the therapist. The picture
    // is taken inside the loop, after the admin's changes, so only the clerk's call can alter it.
    for (int id : {movedByAdmin, cancelledByTherapist}) {
        SCOPED_TRACE(id);
        const QString before = rows();
        EXPECT_ANY_THROW(move(id));
        EXPECT_EQ(rows(), before);
    }
    // The same clerk succeeds with an untouched visit, which shows that the refusals above were
    // not for want of a right.
    EXPECT_GT(move(pending).toInt(), 0);
    // One entry from the admin's move and one from the clerk's.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt(), 2);
}

TEST_F(ScheduleEditingServer, MovesAndCopiesStayWithinAKindOfResourceAndTheOffice)
{
    const int id = Book(Monday, 600);
    // Room is at the same office but of another kind, and Other is of the same kind but at another
    // office. Either difference alone gives -2.
    for (int to : {Room, Other})
        EXPECT_EQ(Call("MoveAppointment", {id, Monday.startOfDay(), 660, Ann, to}).toInt(), -2) << to;
    // A move that is taken answers with the office's ID, not with 1. It changes day, time and
    // provider in a single call.
    EXPECT_EQ(Call("MoveAppointment", {id, Monday.addDays(1).startOfDay(), 660, Ann, Bo}).toInt(), Office);
    EXPECT_EQ(Column(id, "RESOURCE_ID").toInt(), Bo);
    EXPECT_EQ(Column(id, "START_TIME").toInt(), 660);
    // Only the first ten characters are compared, so the check does not depend on a time part
    // behind the date.
    EXPECT_EQ(Column(id, "APPOINTMENT_DATE").toString().left(10), Monday.addDays(1).toString(Qt::ISODate));

    Call("ChangeAppointmentStatus", {id, "A", 650, "", "N", ""});
    // The source was set to "A" just before, so the "P" found on the copy shows that a copy starts
    // as a new booking and does not inherit the status. The source itself must stay with Dr Bo.
    const int copy = Call("CopyAppointment", {id, Monday.startOfDay(), 540, Bo, Ann}).toInt();
    ASSERT_GT(copy, id);
    EXPECT_EQ(Column(copy, "RESOURCE_ID").toInt(), Ann);
    EXPECT_EQ(Column(copy, "CLIENT_ID").toInt(), Client);
    EXPECT_EQ(Column(copy, "STATUS").toString(), QStringLiteral("P"));
    EXPECT_TRUE(Column(copy, "CHECKIN_TIME").isNull());
    EXPECT_EQ(Column(id, "RESOURCE_ID").toInt(), Bo);

    EXPECT_EQ(Call("ChangeAppointmentDuration", {copy, 45}).toInt(), 1);
    EXPECT_EQ(Column(copy, "DURATION").toInt(), 45);
    // only a blocking takes a description
    EXPECT_EQ(Call("ChangeAppointmentDescription", {copy, "Lunch"}).toInt(), 0);
}

TEST_F(ScheduleEditingServer, ASeriesKeepsTheLengthAndIsDeletedUntilADay)
{
    const int id = Book(Monday, 600, 45);
    // A duration of 0 lets the series take over the 45 minutes of the appointment it starts from.
    // The end lies 21 days on, which makes four Mondays: March 2nd, 9th, 16th and 23rd.
    const QJsonObject series{{"id", id},
                             {"locationid", Office},
                             {"startdate", qint64(DateToDayNumber(Monday))},
                             {"enddate", qint64(DateToDayNumber(Monday.addDays(21)))},
                             {"starttime", 600},
                             {"duration", 0},
                             {"recurrencetype", "W"},
                             {"monday", true},
                             {"bookoption", "0"},
                             {"copynotes", false}};
    // Dr Ann is busy on the second Monday
    Book(Monday.addDays(7), 600, 30);
    const QJsonObject answer =
        QJsonDocument::fromJson(Call("RecurrAppointment", {QString::fromUtf8(QJsonDocument(series).toJson())}).toString().toUtf8())
            .object();
    const QJsonArray conflicts = answer.value("conflicts").toArray();
    // Only March 9th collides, with the visit booked just above. Option "0" leaves that day out
    // and books the others.
    ASSERT_EQ(conflicts.size(), 1);
    EXPECT_EQ(conflicts[0].toObject().value("date").toInt(), int(DateToDayNumber(Monday.addDays(7))));
    // The appointment that was repeated becomes a member itself, so the series can be found
    // through its row.
    const int seriesID = Column(id, "RECURRENCE_ID").toInt();
    ASSERT_GT(seriesID, 0);
    // Four Mondays less the one in conflict, all at 45 minutes. The 30-minute visit of March 9th
    // is not part of the series.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RECURRENCE_ID = ? AND DURATION = 45"),
                            {seriesID})
                  .toInt(),
              3);
    // deleted until the third Monday: the fourth stays
    // done: the answer is the client's messaging id, none here
    EXPECT_EQ(Call("DeleteAppointment", {id, "Y", Monday.addDays(14).startOfDay()}).toInt(), 0);
    // The last day given is March 16th and is included: March 2nd and 16th go and only March 23rd
    // is left. Deleted members stay in the table marked "Y", so the count has to leave them out.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RECURRENCE_ID = ? AND "
                                           "COALESCE(DELETED, 'N') <> 'Y'"),
                            {seriesID})
                  .toInt(),
              1);
}

TEST_F(ScheduleEditingServer, DayNotesTheWaitingListColoursAndReasons)
{
    const int id = Book(Monday, 600);
    // An ID of 0 makes a new note and the answer is its ID. Sending that ID again changes the note
    // in place and answers the same ID.
    const int note = Call("ChangeSchedulingNotes", {0, Office, Monday.startOfDay(), "Staff meeting"}).toInt();
    ASSERT_GT(note, 0);
    EXPECT_EQ(Call("ChangeSchedulingNotes", {note, Office, Monday.startOfDay(), "Staff meeting at 9"}).toInt(), note);
    // every column of the day shows it
    std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("GetScheduledResources"),
                                                    {Office, 0, Monday.startOfDay(), Monday.startOfDay(), QStringLiteral("P")}));
    int shown = 0;
    for (q->First(); !q->Eof(); q->Next())
        shown += q->FieldByName("SCHEDULINGNOTE")->AsString() == QLatin1String("Staff meeting at 9");
    // The query asks for kind "P" at this office, which gives Dr Ann and Dr Bo. The room is of
    // another kind and Dr North is elsewhere.
    EXPECT_EQ(shown, 2);

    // an empty note carries no date or author
    Call("ChangeAppointmentNotes", {id, "Bring shoes", "N"});
    // Read as a pair with the lines below: a text sets the note's date, and emptying the note
    // clears the date and the author again.
    EXPECT_FALSE(Column(id, "NOTE_DATE").isNull());
    Call("ChangeAppointmentNotes", {id, "", "N"});
    EXPECT_TRUE(Column(id, "NOTE_DATE").isNull());
    EXPECT_TRUE(Column(id, "NOTE_USERNAME").isNull());

    // Moving a visit cancels it with status "X" and makes an entry from its own client, length and
    // start. The answer is the entry's ID.
    const int entry = Call("MoveToWaitingList", {id, "Call back", "N", ""}).toInt();
    ASSERT_GT(entry, 0);
    EXPECT_EQ(Column(id, "STATUS").toString(), QStringLiteral("X"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_ID || '/' || DURATION || '/' || START_TIME FROM WAITING_LIST "
                                           "WHERE ID = ?"),
                            {entry})
                  .toString(),
              QStringLiteral("%1/30/600").arg(Client));

    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_COLOR (DESCRIPTION, COLOR) VALUES ('Urgent', 255)"));
    const int scheme = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT_COLOR")).toInt();
    // The answer is the scheme's colour, not its ID. A scheme of -1 takes the colour off: the
    // column becomes NULL and the answer is 0.
    EXPECT_EQ(Call("ApplyAppointmentColor", {id, scheme}).toInt(), 255);
    EXPECT_EQ(Call("ApplyAppointmentColor", {id, -1}).toInt(), 0);
    EXPECT_TRUE(Column(id, "COLOR").isNull());

    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_REASON (SHORT_DESCRIPTION, DESCRIPTION) VALUES ('Ill', 'The "
                               "client is ill.')"));
    // Each reason comes as its short text, "=" and its ID, so the part behind the "=" can be sent
    // back to fetch the full text. This reads correctly because the list holds a single reason
    // here.
    const QString reasons = Call("AppointmentReasons", {}, "SERVICE_LOOKUP").toString();
    EXPECT_TRUE(reasons.startsWith(QStringLiteral("Ill=")));
    EXPECT_EQ(Call("AppointmentReason", {reasons.section(QLatin1Char('='), 1).toInt()}, "SERVICE_LOOKUP").toString(),
              QStringLiteral("The client is ill."));
}

// What the book tells the messaging service and shows of a web booking comes
// from the client, the provider and the web request of the appointment.
TEST_F(ScheduleEditingServer, AppointmentRowsCarryTheMessagingIDsAndTheWebRequestOfTheirData)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PR', 'Ann', 'Lee')"));
    const int provider = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    // The staff ID can only reach an appointment's row through this link from the resource to the
    // provider's contact.
    Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = ? WHERE ID = ?"), {provider, Ann});
    struct TCase
    {
        QVariant ClientID, StaffID;
        bool FromTheWeb;
    };
    // The first round has every ID set and the second has them all set back to NULL, so a value
    // left over from the first would show. The visits are at 600 and 700 to keep them apart.
    for (const TCase &c : {TCase{77, 88, true}, TCase{QVariant(), QVariant(), false}}) {
        SCOPED_TRACE(c.FromTheWeb);
        Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = ? WHERE ID = ?"), {c.ClientID, Client});
        Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = ? WHERE ID = ?"), {c.StaffID, provider});
        const int id = Book(Monday, c.FromTheWeb ? 600 : 700);
        ASSERT_GT(id, 0);
        // Stays empty when the visit has no web request, so the same comparison serves both
        // rounds.
        QVariant web;
        if (c.FromTheWeb) {
            // The request is tied to the visit by APPOINTMENT_ID, so it can only be inserted once
            // the visit has been booked.
            Server.Exec(QStringLiteral("INSERT INTO WEB_APPOINTMENT_REQUEST (CLIENT_ID, LOCATION_ID, APPOINTMENT_DATE, "
                                       "STATUS, APPOINTMENT_ID) VALUES (?, ?, ?, 'B', ?)"),
                        {Client, Office, Monday.toString(Qt::ISODate), id});
            web = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WEB_APPOINTMENT_REQUEST"));
        }
        // WC_ID must be in every result, while the other two are checked only where the query has
        // the column. The ASSERT inside leaves this lambda and not the test, so the remaining
        // queries are still looked at.
        const auto expectIDs = [&](TSOAClientQuery *AQuery, const char *AWhat) {
            ASSERT_FALSE(AQuery->Eof()) << AWhat;
            EXPECT_EQ(AQuery->FieldByName("WC_ID")->AsInteger(), VarToInt(c.ClientID)) << AWhat;
            if (TField *f = AQuery->FindField(QStringLiteral("PROVIDER_WCID"))) {
                EXPECT_EQ(f->AsInteger(), VarToInt(c.StaffID)) << AWhat;
            }
            if (TField *f = AQuery->FindField(QStringLiteral("WEB_ID"))) {
                EXPECT_EQ(f->AsInteger(), VarToInt(web)) << AWhat;
            }
        };
        std::unique_ptr<TSOAClientQuery> detail(
            C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AppointmentDetail"), {id}));
        expectIDs(detail.get(), "AppointmentDetail");
        std::unique_ptr<TSOAClientQuery> booked(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                             QStringLiteral("APPOINTMENT_DETAIL"),
                                                             {QStringLiteral("ApptID")}, {id}));
        expectIDs(booked.get(), "APPOINTMENT_DETAIL");
        std::unique_ptr<TSOAClientQuery> rows(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                           QStringLiteral("GetAppointments"),
                                                           {Office, Ann, QStringLiteral("P"), Monday.startOfDay(),
                                                            Monday.startOfDay(), 0}));
        // In the second round the day holds two visits, so the loop steps to the right row. If
        // that row is missing, the loop stops at the end and the check for Eof reports it.
        while (!rows->Eof() && rows->FieldByName("ID")->AsInteger() != id)
            rows->Next();
        expectIDs(rows.get(), "GetAppointments");
        EXPECT_EQ(rows->FieldByName("WC")->AsString(), c.FromTheWeb ? QStringLiteral("Y") : QStringLiteral("N"));
        // Comes last because it changes the status. Its answer row has to carry the same IDs as
        // the reads before it.
        std::unique_ptr<TSOAClientQuery> cancelled(C->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeAppointmentStatus"),
            {QStringLiteral("ApptID"), QStringLiteral("Status"), QStringLiteral("CheckInTime"), QStringLiteral("Note"),
             QStringLiteral("AddNoteToContactLog"), QStringLiteral("ContactLogTitle"), QStringLiteral("UserID")},
            {id, "C", 0, "", "N", "", Admin}));
        expectIDs(cancelled.get(), "ChangeAppointmentStatus");
    }
}

// The services an arrival posts: a single fee once, priced by the payor's
// rules; a package's fees each with the item's rate and place; the codes the
// incident has chosen.
TEST_F(ScheduleEditingServer, TheChargeRowsFollowTheFeeAndTheIncidentsCodes)
{
    // Fee 60 is a package with no rate of its own, while 51 and 52 are single services at 80 and
    // 40.
    Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION, RATE, IS_PACKAGE) VALUES (51, '97110', 'Exercise', "
                               "80, 'N'), (52, '97035', 'Ultrasound', 40, 'N'), (60, 'PKG', 'Programme', 0, 'Y')"));
    // The package gives its own rates, 70 for fee 51 and 35 for fee 52, so a row showing 80 or 40
    // would have taken the wrong price. Fee 52 is inserted first but has ordinal 2, which shows
    // that the order comes from the ordinal and not from the insert.
    Server.Exec(QStringLiteral("INSERT INTO FEE_PACKAGE (PACKAGE_ID, FEE_ID, RATE, DURATION, VISITS, QUANTITY, UNITS, "
                               "ORDINAL, DELETED) VALUES (60, 52, 35, 15, 1, 1, 1, 2, 'N'), (60, 51, 70, 30, 1, 1, 1, 1, "
                               "'N')"));
    struct TCase
    {
        int Fee;
        const char *Codes; // body part and injury IDs of the incident's one diagnosis row, "" for none
        QStringList Rows;  // FEEPACKAGE_ID/FEE_ID/RATE/GROUP_INDEX/DURATION per row
        const char *Chosen; // DIAGNOSIS_SELECTED, BODYPART_SELECTED, INJURY_SELECTED
    };
    // "0/51//0/30" reads as no package, fee 51, no rate, group 0 and the visit's 30 minutes.
    // "60/52/35/2/15" is the package's second item with its own rate and length. An injury of 0,
    // as in "5/0", counts as not chosen and gives "YYN".
    const QList<TCase> cases{
        {51, "", {QStringLiteral("0/51//0/30")}, "NNN"},
        {51, "5/0", {QStringLiteral("0/51//0/30")}, "YYN"},
        {60, "5/9", {QStringLiteral("60/51/70/1/30"), QStringLiteral("60/52/35/2/15")}, "YYY"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Fee);
        // Removes the diagnosis of the round before, since all the rounds share one incident.
        Server.Exec(QStringLiteral("DELETE FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = ?"), {Incident});
        // Skipping empty parts turns "" into an empty list, so no diagnosis row is made. "5/0"
        // still gives two parts, because "0" is not empty.
        const QStringList codes = QString::fromLatin1(c.Codes).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!codes.isEmpty())
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, "
                                       "DELETED) VALUES (?, 3, ?, ?, 'N')"),
                        {Incident, codes[0].toInt(), codes[1].toInt()});
        // The distance from the first case is the round's index, which gives 540, 600 and 660. It
        // needs the loop variable to be a reference into the list, not a copy.
        const int id = Book(Monday, 540 + 60 * int(&c - &cases[0]));
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET FEE_ID = ? WHERE ID = ?"), {c.Fee, id});
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(QStringLiteral("SERVICE_OPERATION"),
                                                        QStringLiteral("APPOINTMENT_CHARGE"),
                                                        {QStringLiteral("ApptID"), QStringLiteral("CheckModifiers")},
                                                        {id, QStringLiteral("Y")}));
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next()) {
            const TField *rate = q->FieldByName("RATE");
            rows << QStringLiteral("%1/%2/%3/%4/%5")
                        .arg(q->FieldByName("FEEPACKAGE_ID")->AsInteger())
                        .arg(q->FieldByName("FEE_ID")->AsInteger())
                        .arg(rate->IsNull() ? QString() : rate->AsString())
                        .arg(q->FieldByName("GROUP_INDEX")->AsInteger())
                        .arg(q->FieldByName("DURATION")->AsInteger());
            // Checked on every row, so both items of the package must carry the same three marks.
            EXPECT_EQ((q->FieldByName("DIAGNOSIS_SELECTED")->AsString() + q->FieldByName("BODYPART_SELECTED")->AsString()
                       + q->FieldByName("INJURY_SELECTED")->AsString())
                          .toStdString(),
                      c.Chosen);
        }
        EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), c.Rows.join(QLatin1Char(' ')).toStdString());
    }
}

// What an appointment's detail says was charged is what the ledger charged
// for its posted services, exactly: a service of a batch not committed yet
// is no charge, and a huge charge and three dimes are not added up in
// floating point (which makes them $300,000,000,000.2999).
TEST_F(ScheduleEditingServer, AnAppointmentsChargedIsWhatTheLedgerChargedForIt)
{
    const int id = Book(Monday, 600);
    ASSERT_GT(id, 0);
    // The first four amounts belong to no batch and the last to batch 91.
    const struct
    {
        const char *Amount;
        QVariant Batch;
    } services[] = {{"300000000000.00", QVariant()}, {"0.10", QVariant()}, {"0.10", QVariant()}, {"0.10", QVariant()},
                    {"50.00", 91}};
    for (const auto &s : services) {
        // BATCH_COMMITTED is "N" on every row, so what keeps the 50.00 out is that it has a batch.
        // The amount is sent as text so that it does not pass through a floating-point number on
        // the way in.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, APPOINTMENT_ID, SERVICE_DATE, AMOUNT, BATCH_ID, "
                                   "BATCH_COMMITTED) VALUES (?, ?, ?, ?, ?, 'N')"),
                    {Incident, id, Monday.toString(Qt::ISODate), QLatin1String(s.Amount), s.Batch});
        // MAX(ID) picks the service inserted just above and gives it a charge of the same amount
        // to the client, so the two statements must stay together.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, DELETED) SELECT MAX(ID), ?, ?, "
                                   "'N' FROM SERVICE_TRANSACTION"),
                    {Client, QLatin1String(s.Amount)});
    }
    std::unique_ptr<TSOAClientQuery> detail(
        C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AppointmentDetail"), {id}));
    ASSERT_FALSE(detail->Eof());
    // 300,000,000,000 and three times 0.10 make 300000000000.3; the 50.00 is missing from the sum
    // as it should be. Comparing the text leaves no room for a tolerance.
    EXPECT_EQ(VarToCurrency(detail->FieldByName("CHARGED")->AsVariant()).ToString().toStdString(), "300000000000.3");
}

// A day note is deleted (archived) with the notes right at its office, as
// the book's action asks; without it the note stays.
TEST_F(ScheduleEditingServer, ADayNoteIsDeletedWithTheNotesRightOnly)
{
    const int note = Call("ChangeSchedulingNotes", {0, Office, Monday.startOfDay(), "Staff meeting"}).toInt();
    ASSERT_GT(note, 0);
    // Archiving keeps the row and marks it, so the note can still be read here afterwards. A NULL
    // counts as not deleted.
    const auto deleted = [&] {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM SCHEDULING_NOTE WHERE ID = ?"), {note})
            .toString();
    };
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000 | 1 | 2 | 4);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // The clerk may open the book but was given no right for the notes, and the call raises an
    // exception. The table's key is sent exactly as it is spelled here.
    EXPECT_ANY_THROW(clerk->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
                                     {QStringLiteral("TBL_SCHEDUELINGNOTE"), note}));
    EXPECT_EQ(deleted(), QStringLiteral("N"));
    // The same call by the admin goes through, so the key and the note's ID were good and only the
    // right made the difference.
    EXPECT_NO_THROW(Call("ArchiveRecord", {QStringLiteral("TBL_SCHEDUELINGNOTE"), note}, "SERVICE_HOUSEKEEPING"));
    EXPECT_EQ(deleted(), QStringLiteral("Y"));
}

// A move or a paste of an appointment another user deleted meanwhile is
// refused with a reason: nothing comes back into the book, and the book is not
// told of a move that did not happen.
TEST_F(ScheduleEditingServer, MovingOrPastingADeletedAppointmentIsRefused)
{
    // A deleted appointment stays in the table with its ID, so a desk that still shows it can go
    // on sending that ID.
    const int gone = Book(Monday, 540);
    ASSERT_GT(gone, 0);
    Call("DeleteAppointment", {gone, "N", 0});
    for (int right : {10030, 21010})
        Server.SetPrivilege(Clerk, Office, right, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // The deleted mark is part of the text, so a visit brought back to life would show as well as
    // one that was moved or added.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || '|' || APPOINTMENT_DATE || '|' || START_TIME || '|' || "
                                            "COALESCE(DELETED, 'N'), ';') FROM APPOINTMENT"))
            .toString();
    };
    // Both functions take the same arguments: the ID, the day, the start, the column it comes from
    // and the one it goes to. 600 is free on that day, so the slot gives no reason to refuse.
    for (const char *road : {"MoveAppointment", "CopyAppointment"}) {
        SCOPED_TRACE(road);
        const QString before = rows();
        EXPECT_ANY_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(road),
                                         {gone, Monday.startOfDay(), 600, Ann, Ann}));
        EXPECT_EQ(rows(), before);
    }
}

// A clerk who keeps the day notes of his office changes only its live notes:
// a note archived meanwhile, or one of another office named by its ID, stays
// as it is and his text becomes a new note of his office.
TEST_F(ScheduleEditingServer, ADayNoteIsChangedOnlyWhileLiveAndAtItsOwnOffice)
{
    const int north = Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {Other}).toInt();
    // Written straight into the table, because the test needs a note at an office where the clerk
    // has no rights.
    Server.Exec(QStringLiteral("INSERT INTO SCHEDULING_NOTE (LOCATION_ID, RESOURCE_ID, NOTE_DATE, NOTES) VALUES (?, 0, ?, "
                               "'North closes early')"),
                {north, Monday.toString(Qt::ISODate)});
    const int northNote = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM SCHEDULING_NOTE")).toInt();
    const int archived = Call("ChangeSchedulingNotes", {0, Office, Monday.startOfDay(), "Staff meeting"}).toInt();
    ASSERT_GT(archived, 0);
    Call("ArchiveRecord", {QStringLiteral("TBL_SCHEDUELINGNOTE"), archived}, "SERVICE_HOUSEKEEPING");
    // Both rights are given for this office only, which puts the note at North out of the clerk's
    // reach.
    for (int right : {10030, 21011})
        Server.SetPrivilege(Clerk, Office, right, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Text, office and deleted mark in one string show both that the old note is untouched and
    // where the new one went.
    const auto text = [&](int AID) {
        return Server.Scalar(QStringLiteral("SELECT NOTES || '|' || LOCATION_ID || '|' || COALESCE(DELETED, 'N') FROM "
                                            "SCHEDULING_NOTE WHERE ID = ?"),
                             {AID})
            .toString();
    };
    // Two ways in which a sent ID may no longer be the clerk's to change. In both he names his own
    // office in the call, so his text has a place to go.
    const struct
    {
        const char *Case;
        int Note;
    } cases[] = {{"another office's note", northNote}, {"a note archived meanwhile", archived}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const QString before = text(c.Note);
        const int answer = clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeSchedulingNotes"),
                                           {c.Note, Office, Monday.startOfDay(), QStringLiteral("Room 2 is closed")})
                               .toInt();
        EXPECT_EQ(text(c.Note), before);
        ASSERT_GT(answer, 0);
        // The answer must be a new ID. Answering with the one that was sent would tell the desk
        // that the old note had been changed.
        EXPECT_NE(answer, c.Note);
        EXPECT_EQ(text(answer), QStringLiteral("Room 2 is closed|%1|N").arg(Office));
    }
}

// The appointment's detail carries its amounts only for a user with the fee
// amounts right at its office; the rest of the detail is everybody's who
// may open the book.
TEST_F(ScheduleEditingServer, TheDetailsAmountsNeedTheAmountsRight)
{
    const int id = Book(Monday, 600);
    ASSERT_GT(id, 0);
    // The service has no batch, so it counts as charged, and the charge of 80 inserted next is the
    // amount the detail should show.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, APPOINTMENT_ID, SERVICE_DATE, AMOUNT, "
                               "BATCH_COMMITTED) VALUES (?, ?, ?, 80, 'N')"),
                {Incident, id, Monday.toString(Qt::ISODate)});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, DELETED) SELECT MAX(ID), ?, 80, "
                               "'N' FROM SERVICE_TRANSACTION"),
                {Client});
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // Asks the same question as the admin and as the clerk. The pointers are only borrowed, since
    // C and clerk keep their clients alive beyond the loop.
    for (TKalmoraAppTransportClient *client : {C.get(), clerk.get()}) {
        std::unique_ptr<TSOAClientQuery> detail(
            client->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AppointmentDetail"), {id}));
        ASSERT_FALSE(detail->Eof());
        EXPECT_EQ(detail->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), 600);
        const bool admin = client == C.get(); // the fixture gives the admin the amounts right
        // Without the right the amount is NULL and not 0, so it cannot be taken for a visit that
        // was not charged.
        EXPECT_EQ(detail->FieldByName(QStringLiteral("CHARGED"))->IsNull(), !admin);
        if (admin) {
            EXPECT_EQ(detail->FieldByName(QStringLiteral("CHARGED"))->AsInteger(), 80);
        }
    }
}

// Appointment Detail names who booked the appointment and who changed it
// last: the booking user for both until someone moves it.
TEST_F(ScheduleEditingServer, TheDetailNamesWhoBookedAndWhoChangedTheAppointmentLast)
{
    const int id = Book(Monday, 660);
    ASSERT_GT(id, 0);
    // Opens the detail afresh on each call, so it shows the state at that moment. No row gives an
    // empty text, which fails the comparisons below.
    const auto detail = [&](const char *AField) {
        std::unique_ptr<TSOAClientQuery> d(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("APPOINTMENT_DETAIL"),
                                                        {QStringLiteral("ApptID")}, {id}));
        return d->Eof() ? QString() : d->FieldByName(AField)->AsString();
    };
    EXPECT_EQ(detail("USER_NAME"), QStringLiteral("admin"));
    EXPECT_EQ(detail("UPDATED_USERNAME"), QStringLiteral("admin"));
    // The stamp is there from the booking on, before anyone has changed the visit.
    EXPECT_FALSE(detail("UPDATE_STAMP").isEmpty());
}

// Every road into a slot checks what booking checks: a time another booking
// holds, a time outside the resource's hours and a day whose timesheet was
// started are refused by booking, moving, copying, resizing, editing,
// repeating and undeleting alike, for a clerk with just the book's rights,
// and the book's rows stay as they were.
TEST_F(ScheduleEditingServer, EveryRoadIntoASlotIsRefusedWhereBookingIs)
{
    // Tuesday is the day whose timesheet will be started, and Saturday, March 7th, has no hours
    // for any resource.
    const QDate tuesday = Monday.addDays(1), saturday = Monday.addDays(5);
    const int mine = Book(Monday, 540);       // Dr Ann 9:00-9:30
    const int busy = Book(Monday, 600);       // Dr Ann 10:00-10:30
    const int nextWeek = Book(Monday.addDays(7), 540);
    // Tuesday's visits and blockings have to be made while the day is still open, which is why the
    // timesheet row is inserted only after all of them.
    const int closedDay = Book(tuesday, 540); // Tuesday's timesheet is started
    const int gone = Book(tuesday, 600);
    Call("DeleteAppointment", {gone, "N", 0});
    // Books 660, deletes it and then lets the next visit take the time, so undeleting the first
    // one would put two visits into one slot.
    const int goneHere = Book(Monday, 660);
    Call("DeleteAppointment", {goneHere, "N", 0});
    Book(Monday, 660, 30, Ann); // its time was booked meanwhile
    // Blockings deleted alike: one on the day about to close, one whose time was booked since.
    const auto blockAt = [&](const QDate &d, int start) {
        const QJsonObject r{{"incidentid", Incident}, {"locationid", Office}, {"startdate", qint64(DateToDayNumber(d))},
                            {"enddate", qint64(DateToDayNumber(d))}, {"starttime", start}, {"duration", 30},
                            {"presourceid", Ann}, {"rresourceid", -1}, {"eresourceid", -1}, {"recurrencetype", "1"},
                            {"bookoption", "0"}, {"status", "P"}};
        const QString text = Call("AddBlocking", {QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact))}).toString();
        return QJsonDocument::fromJson(text.toUtf8()).object().value("id").toInt();
    };
    // Made and deleted before Tuesday closes, so that undeleting it later meets a closed day.
    const int goneBlock = blockAt(tuesday, 660);
    Call("DeleteAppointment", {goneBlock, "N", 0});
    const int closedBlock = blockAt(tuesday, 780); // a blocking on the day about to close
    const int goneBlockHere = blockAt(Monday, 720);
    Call("DeleteAppointment", {goneBlockHere, "N", 0});
    Book(Monday, 720, 30, Ann);
    // Cut from Dr Ann, then moved to Dr Bo by another desk: the paste still names Dr Ann.
    const int movedAway = Book(Monday, 540, 30, Bo);
    ASSERT_GT(movedAway, 0);
    // The product is 0 as soon as one of the IDs is 0, so this single check catches any booking
    // that failed during the preparation.
    ASSERT_GT(mine * busy * nextWeek * closedDay * gone * goneHere * goneBlock * goneBlockHere * closedBlock, 0);
    Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (LOCATION_ID, TIMESHEET_DATE) VALUES (?, ?)"),
                {Office, tuesday.toString(Qt::ISODate)});

    // Grants the rights for the roads tried below, so that a refusal comes from the slot and not
    // from a missing right.
    for (int right : {21010, 21012, 21013, 21015, 21016, 22000, 22500})
        Server.SetPrivilege(Clerk, Office, right, 0x8000);
    Server.SetPrivilege(Clerk, Office, 10030, 0x8000 | 1 | 2 | 4);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    const auto json = [](const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    const auto booking = [&](const QDate &d, int start) {
        return json({{"incidentid", Incident}, {"locationid", Office}, {"startdate", qint64(DateToDayNumber(d))},
                     {"enddate", qint64(DateToDayNumber(d))}, {"starttime", start}, {"duration", 30},
                     {"presourceid", Ann}, {"rresourceid", -1}, {"eresourceid", -1}, {"recurrencetype", "1"},
                     {"bookoption", "0"}, {"status", "P"}});
    };
    // Repeats weekly on one weekday from d to seven days later with option "2", so a single
    // conflict must stop the whole series. Repeating "mine" on Mondays runs into the visit booked
    // at 540 a week later.
    const auto series = [&](int AID, const QDate &d, const char *ADay) {
        return json({{"id", AID}, {"locationid", Office}, {"startdate", qint64(DateToDayNumber(d))},
                     {"enddate", qint64(DateToDayNumber(d.addDays(7)))}, {"starttime", 540}, {"duration", 0},
                     {"recurrencetype", "W"}, {QLatin1String(ADay), true}, {"bookoption", "2"}});
    };
    // Always names Dr Ann, so only the day, the start and the length can be the reason for a
    // refusal.
    const auto edit = [&](int AID, const QDate &d, int start, int duration) {
        return QVariantList{AID, Incident, d.startOfDay(), start, duration, Ann, -1, -1, 0, "", "N", 0, 0, "N", "N", "N"};
    };
    const int block = QJsonDocument::fromJson(Call("AddBlocking", {booking(Monday, 780)}).toString().toUtf8())
                          .object()
                          .value("id")
                          .toInt();
    ASSERT_GT(block, 0);
    // An AID of 0 means the open blocking made above at 780; closedBlock is passed to edit the one
    // on the closed day.
    const auto editBlock = [&](const QDate &d, int start, int AID = 0) {
        return QVariantList{AID ? AID : block, d.startOfDay(), start, 30, "Lunch", Ann, -1, -1, -1, "", -1, "Y"};
    };
    // Each row names a road and the kind of slot it runs into. For example, resizing "mine" to 90
    // minutes makes it run from 540 to 630, across the visit at 600. In the rows for a column it
    // has left, the call says the visit comes from Dr Ann although it stands with Dr Bo, and the
    // taken slot must still be noticed.
    const struct
    {
        const char *Road, *Into;
        const char *Function;
        QVariantList Args;
    } cases[] = {
        {"booking", "a taken slot", "AddAppointment", {booking(Monday, 600)}},
        {"booking", "outside the hours", "AddAppointment", {booking(Monday, 1020)}},
        {"booking", "a closed day", "AddAppointment", {booking(tuesday, 700)}},
        {"move", "a taken slot", "MoveAppointment", {mine, Monday.startOfDay(), 600, Ann, Ann}},
        {"move", "outside the hours", "MoveAppointment", {mine, Monday.startOfDay(), 1020, Ann, Ann}},
        {"move", "a closed day", "MoveAppointment", {mine, tuesday.startOfDay(), 700, Ann, Ann}},
        {"copy or paste", "a taken slot", "CopyAppointment", {mine, Monday.startOfDay(), 600, Ann, Ann}},
        {"copy or paste", "outside the hours", "CopyAppointment", {mine, saturday.startOfDay(), 540, Ann, Ann}},
        {"copy or paste", "a closed day", "CopyAppointment", {mine, tuesday.startOfDay(), 700, Ann, Ann}},
        {"copy or paste", "a taken slot from a column it has left", "CopyAppointment",
         {movedAway, Monday.startOfDay(), 600, Ann, Ann}},
        {"move", "a taken slot from a column it has left", "MoveAppointment", {movedAway, Monday.startOfDay(), 600, Ann, Ann}},
        // A resize keeps its start, and the hours are asked of a visit's start, as the book asks.
        {"resize", "a taken slot", "ChangeAppointmentDuration", {mine, 90}},
        {"resize", "a closed day", "ChangeAppointmentDuration", {closedDay, 45}},
        {"edit", "a taken slot", "UpdateAppointment", edit(mine, Monday, 600, 30)},
        {"edit", "outside the hours", "UpdateAppointment", edit(mine, saturday, 540, 30)},
        {"edit", "a closed day", "UpdateAppointment", edit(mine, tuesday, 700, 30)},
        {"edit", "a closed day's own", "UpdateAppointment", edit(closedDay, tuesday, 560, 30)},
        {"repeat", "a taken slot", "RecurrAppointment", {series(mine, Monday, "monday")}},
        {"repeat", "outside the hours", "RecurrAppointment", {series(busy, Monday, "saturday")}},
        {"repeat", "a closed day", "RecurrAppointment", {series(busy, Monday, "tuesday")}},
        {"blocking", "a taken slot", "AddBlocking", {booking(Monday, 600)}},
        {"blocking", "outside the hours", "AddBlocking", {booking(Monday, 1020)}},
        {"blocking", "a closed day", "AddBlocking", {booking(tuesday, 700)}},
        {"blocking's edit", "a taken slot", "UpdateBlocking", editBlock(Monday, 600)},
        {"blocking's edit", "outside the hours", "UpdateBlocking", editBlock(saturday, 540)},
        {"blocking's edit", "a closed day", "UpdateBlocking", editBlock(tuesday, 700)},
        {"blocking's edit", "a closed day's own", "UpdateBlocking", editBlock(tuesday, 800, closedBlock)},
        {"undelete", "a taken slot", "UndeleteAppointment", {goneHere}},
        {"undelete", "a closed day", "UndeleteAppointment", {gone}},
        {"blocking's undelete", "a taken slot", "UndeleteBlocking", {goneBlockHere}},
        {"blocking's undelete", "a closed day", "UndeleteBlocking", {goneBlock}},
    };
    // Covers time, length, column, series, status and the check-in and check-out, so any write to
    // an existing row and any new row alters the text. The columns that may be NULL are filled in,
    // because otherwise their whole row would vanish from it.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || '|' || APPOINTMENT_DATE || '|' || START_TIME || '|' || "
                                            "DURATION || '|' || RESOURCE_ID || '|' || COALESCE(DELETED, 'N') || '|' || "
                                            "COALESCE(RECURRENCE_ID, 0) || '|' || COALESCE(STATUS, '') || '|' || "
                                            "COALESCE(CHECKIN_TIME, '') || '|' || COALESCE(CHECKOUT_TIME, ''), ';') "
                                            "FROM APPOINTMENT"))
            .toString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Road) + " into " + c.Into);
        const QString before = rows();
        QVariant answer;
        // The roads refuse in different ways, by an exception or by an answer. The exception is
        // turned into the word "refused" so that the checks below can treat them alike.
        try {
            answer = clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(c.Function), c.Args);
        } catch (const std::exception &) {
            answer = QStringLiteral("refused");
        }
        EXPECT_EQ(rows(), before);
        // told: an error, a refusal code, or a booking answer without an ID
        const QJsonObject reply = QJsonDocument::fromJson(answer.toString().toUtf8()).object();
        // A booking's answer is a JSON object and must have ID 0 or list conflicts. Any other
        // answer is a number, which does not parse as an object, and must be below 0. So a call
        // that wrote nothing but reported success still fails here.
        if (!reply.isEmpty())
            EXPECT_TRUE(reply.value("id").toInt() == 0 || reply.contains("conflicts")) << answer.toString().toStdString();
        else if (answer.toString() != QLatin1String("refused"))
            EXPECT_LT(answer.toInt(), 0);
    }

    // The closed day's own appointment: what the book sends without reading a
    // refusal raises the closed day's text, the rest answer -1; nothing changes.
    const struct
    {
        const char *Road, *Function;
        QVariantList Args;
    } onClosedDay[] = {
        {"check-in", "CheckIn", {closedDay, 545, 0}},
        {"check-out", "CheckOut", {closedDay, 570, 0}},
        {"delete", "DeleteAppointment", {closedDay, "N", 0}},
        {"status", "ChangeAppointmentStatus", {closedDay, "X", 0, "", "N", ""}},
        {"waiting list", "MoveToWaitingList", {closedDay, "", "N", ""}},
    };
    // Counted apart from the rows, since a refused move to the waiting list could leave the
    // appointment alone and still add an entry.
    const int waiting = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt();
    for (const auto &c : onClosedDay) {
        SCOPED_TRACE(std::string(c.Road) + " on a closed day");
        const QString before = rows();
        QString refusal;
        QVariant answer;
        try {
            answer = clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(c.Function), c.Args);
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(rows(), before);
        // An empty text means that the call returned, and then it must answer -1. Otherwise the
        // reason that was raised has to be the closed day's and not some other error.
        if (refusal.isEmpty())
            EXPECT_EQ(answer.toInt(), -1);
        else
            EXPECT_TRUE(refusal.contains(QLatin1String("Timesheet has already been initialized"))) << refusal.toStdString();
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt(), waiting);

    // A client's request from the web portal, booked from the requests list.
    const struct
    {
        const char *Into;
        QDate Day;
        int Start;
    } requests[] = {{"a taken slot", Monday, 600}, {"outside the hours", Monday, 1020}, {"a closed day", tuesday, 700}};
    // These requests are written straight into their table, where no check stops them, so the slot
    // is first tested when the request is booked.
    for (const auto &r : requests) {
        SCOPED_TRACE(std::string("web request into ") + r.Into);
        Server.Exec(QStringLiteral("INSERT INTO WEB_APPOINTMENT_REQUEST (CLIENT_ID, INCIDENT_ID, LOCATION_ID, RESOURCE_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (?, ?, ?, ?, ?, ?, 30, 'P')"),
                    {Client, Incident, Office, Ann, r.Day.toString(Qt::ISODate), r.Start});
        const int request = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WEB_APPOINTMENT_REQUEST")).toInt();
        const QString before = rows();
        try {
            std::unique_ptr<TDataSet> booked(clerk->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("BOOK_WEB_APPOINTMENT"),
                                                              {QStringLiteral("WebID"), QStringLiteral("Token")}, {request, QString()}));
            // No dataset, an empty one or an exception all count as not booked. Whatever the form,
            // the comparison of the rows below decides.
            EXPECT_TRUE(!booked || booked->IsEmpty());
        } catch (const std::exception &) {
        }
        EXPECT_EQ(rows(), before);
    }

    // Every write of the book the server registers is a road tried above, or
    // says why it is not tried here: a new road is tested before it ships.
    const QHash<QString, const char *> notARoad{
        {"ChangeAppointmentStatus", "the slot stays (tried on a closed day)"},
        {"ChangeAppointmentDescription", "the slot stays"},
        {"ChangeAppointmentNotes", "the slot stays"},
        {"ChangeSchedulingNotes", "a day's note"},
        {"ApplyAppointmentColor", "the slot stays"},
        {"ConfirmAppointment", "the slot stays"},
        {"CheckIn", "the slot stays (tried on a closed day)"},
        {"CheckOut", "the slot stays (tried on a closed day)"},
        {"DeleteAppointment", "frees a slot (tried on a closed day)"},
        {"MoveToWaitingList", "frees a slot (tried on a closed day)"},
        {"SetAppointmentMessage", "the slot stays"},
        {"UpdateGroupAttendance", "the slot stays"},
        {"UpdateIncident", "the slot stays"},
        {"PhoneCall", "a call log"},
        {"EmailAppointment", "a mail log"},
        {"ChangeWaitingListOrder", "the waiting list"},
        {"ChangeResourceOrder", "the columns' order"},
        {"SortResource", "the columns' order"},
        {"SetResourceShift", "a resource's hours"},
        {"DeleteShifts", "a resource's hours"},
        {"COPY_RESOURCESCHEDULE", "a resource's hours"},
        {"DeleteWebAppointment", "declines a request"},
        {"UpdateInsigUrl", "a link of the appointment"},
        {"UpdateLastScheduleClient", "the user's last client"},
    };
    // BOOK_WEB_APPOINTMENT is added by hand because it was tried in its own loop and is not in the
    // table of cases. All names are compared in capitals, so a difference in case does not make a
    // tried road look untested.
    QSet<QString> roads{QStringLiteral("BOOK_WEB_APPOINTMENT")};
    for (const auto &c : cases)
        roads << QString::fromLatin1(c.Function).toUpper();
    QSet<QString> named;
    for (auto it = notARoad.begin(); it != notARoad.end(); ++it)
        named << it.key().toUpper();
    QStringList untested;
    int writes = 0;
    // A key reads as service, dot and function. Everything behind the first dot is taken as the
    // name.
    for (const QString &key : Server.FunctionKeys()) {
        const QString service = key.section(u'.', 0, 0), name = key.section(u'.', 1);
        if (service != QLatin1String("SERVICE_SCHEDULE") ||
            Server.FunctionAccess(service, name).Kind != TKalmoraFunctionKind::Write)
            continue;
        ++writes;
        // A write passes if it was tried above, is named with a reason, or has TIMESHEET in its
        // name. Anything else is collected so that the failure lists all of them at once.
        if (!roads.contains(name.toUpper()) && !named.contains(name.toUpper()) &&
            !name.contains(QLatin1String("TIMESHEET"), Qt::CaseInsensitive))
            untested << name;
    }
    std::cout << "[ coverage ] " << writes << " writes of the book; " << roads.size() << " roads into a slot tried ("
              << QStringList(roads.values()).join(u',').toStdString() << ") into a taken slot, off hours and a closed day; "
              << notARoad.size() << " named with why not tried here; timesheet writes left to the timesheet tests\n";
    QStringList why;
    for (auto it = notARoad.begin(); it != notARoad.end(); ++it)
        why << it.key() + QStringLiteral(": ") + QLatin1String(it.value());
    // A QHash has no fixed order, so the lines are sorted to print alike on every run.
    why.sort();
    std::cout << "[ not a road ] " << why.join(QStringLiteral("; ")).toStdString() << "\n";
    // A newly registered write of this service fails here until it gets rows in the table of cases
    // or a reason in notARoad.
    EXPECT_TRUE(untested.isEmpty()) << "writes of the book neither tried as a road nor named: "
                                    << untested.join(u',').toStdString();
}

// The series an appointment is repeated into keeps its weekdays, end and
// expiry, and repeating a member again (over conflicts or not) neither
// reports the series' own appointments as conflicts nor books them twice.
TEST_F(ScheduleEditingServer, RepeatingAMemberOfASeriesAgainAddsNothingTwice)
{
    const int id = Book(Monday, 600);
    const auto json = [](const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    // The first round makes the series; the second repeats it with overbooking and the third
    // without. Overbooking is the telling one, since it would book over the series' own visits if
    // they were not recognised.
    for (const char *option : {"0", "1", "0"}) {
        SCOPED_TRACE(option);
        const QJsonObject answer =
            QJsonDocument::fromJson(
                Call("RecurrAppointment",
                     {json({{"id", id}, {"locationid", Office}, {"startdate", qint64(DateToDayNumber(Monday))},
                            {"enddate", qint64(DateToDayNumber(Monday.addDays(14)))},
                            {"expirydate", qint64(DateToDayNumber(Monday.addDays(14)))}, {"starttime", 600},
                            {"duration", 0}, {"recurrencetype", "W"}, {"monday", true}, {"wednesday", true},
                            {"bookoption", option}})})
                    .toString()
                    .toUtf8())
                .object();
        // In the later rounds each day is already held by the series itself, which must not be
        // reported as a conflict.
        EXPECT_FALSE(answer.contains("conflicts"));
        // Read again in every round, so the count below holds for whichever series the visit
        // belongs to by then.
        const int seriesID = Column(id, "RECURRENCE_ID").toInt();
        // Mondays on March 2nd, 9th and 16th and Wednesdays on the 4th and 11th make five, the
        // first being the visit that was repeated.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RECURRENCE_ID = ? AND "
                                               "COALESCE(DELETED, 'N') <> 'Y'"),
                                {seriesID})
                      .toInt(),
                  5);
        // Expects "YYN/2026-03-16/2026-03-16". Friday was never sent, so its "N" shows that a day
        // left out is stored as not chosen.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT MONDAY || WEDNESDAY || FRIDAY || '/' || END_DATE || '/' || "
                                               "EXPIRY_DATE FROM APPOINTMENT_RECURRENCE WHERE ID = ?"),
                                {seriesID})
                      .toString()
                      .toStdString(),
                  QStringLiteral("YYN/%1/%1").arg(Monday.addDays(14).toString(Qt::ISODate)).toStdString());
    }
}

// Deleting a series with no last day deletes every later member but the one
// on a day whose timesheet is started: that day's book is closed to every
// change.
TEST_F(ScheduleEditingServer, DeletingASeriesLeavesItsMemberOnAClosedDay)
{
    const int id = Book(Monday, 900);
    const auto json = [](const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    Call("RecurrAppointment", {json({{"id", id}, {"locationid", Office}, {"startdate", qint64(DateToDayNumber(Monday))},
                                     {"enddate", qint64(DateToDayNumber(Monday.addDays(14)))}, {"starttime", 900},
                                     {"duration", 0}, {"recurrencetype", "W"}, {"monday", true}, {"tuesday", true},
                                     {"bookoption", "0"}})});
    const int series = Column(id, "RECURRENCE_ID").toInt();
    ASSERT_GT(series, 0);
    // The inner query sorts the days before they are joined, so the text has a fixed order.
    const auto live = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(SUBSTR(APPOINTMENT_DATE, 1, 10), ',') FROM (SELECT "
                                            "APPOINTMENT_DATE FROM APPOINTMENT WHERE RECURRENCE_ID = ? AND COALESCE(DELETED, "
                                            "'N') <> 'Y' ORDER BY APPOINTMENT_DATE)"),
                             {series})
            .toString();
    };
    // The commas plus one give the number of days: March 2nd, 3rd, 9th, 10th and 16th.
    ASSERT_EQ(live().count(u',') + 1, 5);
    // Tuesday, March 10th, lies in the middle of the series, so the deletion has to pass over it
    // and go on to March 16th. The day is closed only after the series has been booked, since
    // otherwise it would have been a conflict.
    const QDate closed = Monday.addDays(8);
    Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (LOCATION_ID, TIMESHEET_DATE) VALUES (?, ?)"),
                {Office, closed.toString(Qt::ISODate)});
    // as the book sends it: 0, no last day
    Call("DeleteAppointment", {id, "Y", 0});
    // Exactly one day is left, which shows both that the closed day was kept and that the members
    // before and after it are gone.
    EXPECT_EQ(live().toStdString(), closed.toString(Qt::ISODate).toStdString());
}

// Every road that writes an appointment's or a blocking's note stamps it by
// one rule, as a desk with the book's rights at the office: a note changed
// to a text carries the moment and its author, an emptied one neither, one
// sent back as stored keeps the stamp it had.
TEST_F(ScheduleEditingServer, EveryRoadThatWritesANoteStampsItByOneRule)
{
    const int desk =
        Server.AddUser(QStringLiteral("desk"), QStringLiteral("Desk#2026-pw!"), QStringLiteral("Dee Desk"), Office);
    for (int right : {10030, 21010, 21011, 21013, 22500})
        Server.SetPrivilege(desk, Office, right, 0x8000);
    // Book and Call use C, so from here on every booking and every change is made as the desk, and
    // the author to expect is "desk".
    C = SignedIn(QStringLiteral("desk"), QStringLiteral("Desk#2026-pw!"));
    struct TRoad
    {
        const char *Name;
        bool Block;
        // The functions take their arguments in different orders, so each road brings its own
        // builder. The start is passed along because the two edits send the whole appointment, and
        // it has to stay at the booked time.
        std::function<QVariantList(int, int, const QString &)> Args; // ID, start, note
    };
    const QDateTime day = Monday.startOfDay();
    // The builders of the two edits refer to the fixture and to "day" and do not copy them, so the
    // list may not outlive this test. The three others need only the ID and the note.
    const std::vector<TRoad> roads{{"ChangeAppointmentNotes", false,
                                    [](int id, int, const QString &n) {
                                        return QVariantList{id, n, "N"};
                                    }},
                                   {"ChangeAppointmentStatus", false,
                                    [](int id, int, const QString &n) { return QVariantList{id, "N", 0, n, "N", ""}; }},
                                   {"MoveToWaitingList", false,
                                    [](int id, int, const QString &n) {
                                        return QVariantList{id, n, "N", ""};
                                    }},
                                   {"UpdateAppointment", false,
                                    [&](int id, int start, const QString &n) {
                                        return QVariantList{id, Incident, day, start, 30, Ann, -1,  -1,
                                                            -1, n,        "N", -1,    -1, "N", "N", "N"};
                                    }},
                                   {"UpdateBlocking", true, [&](int id, int start, const QString &n) {
                                        return QVariantList{id, day, start, 30, "Lunch", Ann, -1, -1, -1, n, -1, "N"};
                                    }}};
    // An old stamp by another user, so that a kept stamp and a new one cannot be mixed up.
    const QString stamped = QStringLiteral("2026-01-05T09:00:00");
    int start = 480;
    // Each road sends three notes against a stored "Bring shoes": the same text, a different one
    // and an empty one. That makes 15 rounds.
    for (const TRoad &road : roads)
        for (const QString &sent : {QStringLiteral("Bring shoes"), QStringLiteral("Call first"), QString()}) {
            SCOPED_TRACE(std::string(road.Name) + " sending '" + sent.toStdString() + "'");
            // Every round uses a fresh visit, since a road may change its status. For a blocking
            // the visit is turned into one by SQL below, because Book only makes appointments.
            int id = Book(Monday, start);
            ASSERT_GT(id, 0);
            if (road.Block)
                Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'B', CLIENT_ID = NULL, INCIDENT_ID = NULL, "
                                           "DESCRIPTION = 'Lunch' WHERE ID = ?"),
                            {id});
            // Sets the starting state past the server: the note, its date and an author who is not
            // the signed-in desk.
            Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = 'Bring shoes', NOTE_DATE = ?, NOTE_USERNAME = "
                                       "'desk2' WHERE ID = ?"),
                        {stamped, id});
            // Above 0 suits all the roads: some answer 1, while a move to the waiting list answers
            // the new entry's ID.
            EXPECT_GT(Call(road.Name, road.Args(id, start, sent)).toInt(), 0);
            // An emptied note may be stored as NULL or as an empty text; both read the same here.
            EXPECT_EQ(Column(id, "COALESCE(NOTES, '')").toString(), sent);
            if (sent == QLatin1String("Bring shoes")) {
                EXPECT_EQ(Column(id, "NOTE_USERNAME").toString(), QStringLiteral("desk2"));
                EXPECT_EQ(Column(id, "NOTE_DATE").toString(), stamped);
            } else if (sent.isEmpty()) {
                EXPECT_TRUE(Column(id, "NOTE_USERNAME").isNull());
                EXPECT_TRUE(Column(id, "NOTE_DATE").isNull());
            } else {
                EXPECT_EQ(Column(id, "NOTE_USERNAME").toString(), QStringLiteral("desk"));
                // Dates written as year, month, day and time sort as text in the order of time, so
                // a plain comparison shows that the new stamp is later.
                EXPECT_GT(Column(id, "NOTE_DATE").toString(), stamped);
            }
            // Moves on by 30 minutes, from 480 in the first round to 900 in the last, so the
            // visits neither overlap nor leave the hours.
            start += 30;
        }
}

// Every road that writes an appointment's note stamps it by the book's one
// clock, universal time as its other stamps: a clinic far from Greenwich has
// the same note date whether the note came with the booking, an edit, the
// note action or a status change.
TEST_F(ScheduleEditingServer, EveryRoadStampsTheNoteByTheBooksOneClock)
{
    const QByteArray zone = qgetenv("TZ");
    // In this notation the sign is reversed: "-14" is a zone 14 hours ahead of universal time.
    // tzset makes the C library take it up.
    qputenv("TZ", "KIR-14");
    tzset();
    // Set up before the first check, so a test that stops early puts the zone back as well. The
    // session is closed before the zone changes and a new one is begun afterwards, because a
    // session counts its time in the zone it started in. A variable that was empty before is
    // removed again.
    TFinally restore{[this, zone] {
        C.reset();
        if (zone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    }};
    // sessions count their time on the server's clock: one begun in this zone
    C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // The only one of the four whose note arrives with the booking. The others are booked without
    // a note and get theirs by the road under test.
    const int booked = Book(Monday, 600, 30, 0, QStringLiteral("Booked with a note"));
    const int edited = Book(Monday, 660), noted = Book(Monday, 720), changed = Book(Monday, 780);
    ASSERT_GT(booked, 0);
    ASSERT_GT(changed, 0);
    EXPECT_EQ(Call("UpdateAppointment",
                   {edited, Incident, Monday.startOfDay(), 660, 30, Ann, -1, -1, 0, "Edited", "N", 0, 0, "N", "N", "N"})
                  .toInt(),
              1);
    Call("ChangeAppointmentNotes", {noted, "Noted", "N"});
    EXPECT_EQ(Call("ChangeAppointmentStatus", {changed, "L", 0, "Late", "N", ""}).toInt(), 1);
    // Taken once after all four writes, as the moment each stamp is measured against.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        const char *Road;
        int ID;
    } roads[] = {{"booking", booked}, {"edit", edited}, {"note action", noted}, {"status change", changed}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.Road);
        const QString text = Column(road.ID, "NOTE_DATE").toString();
        // The first 19 characters are the date and the time to the second, so whatever follows
        // them does not disturb the reading.
        QDateTime stamp = QDateTime::fromString(text.left(19), Qt::ISODate);
        ASSERT_TRUE(stamp.isValid()) << text.toStdString();
        // Declares the time to be universal without shifting it, since the text was read without a
        // zone.
        stamp.setTimeZone(QTimeZone::utc());
        // A stamp in local time would be off by 14 hours, or 50400 seconds, so the limit of 600
        // catches it and still leaves a slow run plenty of room.
        EXPECT_LT(qAbs(stamp.secsTo(now)), 600) << text.toStdString();
    }
}
