// The booking rules on every road an appointment takes into a time, as the
// front desk meets them: booking from the book and in quick mode, from the
// waiting list and the finder, editing, moving, copying, resizing and
// repeating an appointment, copying an edit to its series, and a status that
// takes a cancelled appointment's time back. Each road gives the same answer
// to each rule: the hours with the practice's switch for booking outside
// them off and on, a taken time, a time cancelled by the client or the
// therapist or waiting to be rebooked, a day whose timesheet was started and
// a day the resource does not work. Beside them: the free-time search and the
// booking warnings count a therapist's cancellation as free time, an edit
// copied to its series, and the copies that start fresh.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "Variants.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <iostream>
#include <vector>

namespace BookingRoadsServerTestLocal {

// Where a road is to put an appointment of the client: a day and a start
// minute on Dr Ann, for half an hour.
struct TTarget
{
    QDate Day;
    int Start = 0;
};

// Public: the roads and rules below are plain functions over it.
class BookingRoadsServer : public ServerTest
{
public:
    using ServerTest::Office;
    using ServerTest::Server;
    std::unique_ptr<TKalmoraAppTransportClient> C;
    // A Monday; the resources work Monday to Friday from 8:00 to 17:00.
    const QDate Monday{2026, 3, 2};
    int Desk = 0, Ann = 0, Bo = 0, Ida = 0, Incident = 0, Other = 0, OtherIncident = 0;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        ServerTest::SetUp();
        // The front desk: the book, booking and changing appointments,
        // deleting them and changing their status, at the office.
        Desk = Server.AddUser(QStringLiteral("desk"), QStringLiteral("Desk#2026!"), QStringLiteral("Dee Desk"), Office);
        for (int right : {10030, 21010, 21012, 22500})
            Server.SetPrivilege(Desk, Office, right, 0x8000);
        C = SignedIn(QStringLiteral("desk"), QStringLiteral("Desk#2026!"));
        CloseStartedDays(true);
        Ann = Resource(QStringLiteral("Dr Ann"));
        Bo = Resource(QStringLiteral("Dr Bo"));
        Ida = Person(QStringLiteral("Ida"), Incident);
        Other = Person(QStringLiteral("Otto"), OtherIncident);
    }
    int Resource(const QString &AName)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES ('P', ?, ?)"),
                    {Office, AName});
        const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
        for (int week = 1; week <= 5; ++week)
            Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                       "END_TIME) VALUES (?, ?, ?, 480, 1020)"),
                        {Office, id, week});
        return id;
    }
    int Person(const QString &AName, int &AIncident)
    {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', ?, 'Stone')"),
                    {AName});
        const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (?, 'Knee', ?)"),
                    {id, Office});
        AIncident = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT")).toInt();
        return id;
    }
    // An appointment as it stands in the book, put there directly.
    int Put(int AClient, int AIncident, const QDate &ADay, int AStart, const char *AStatus = "P", int AResource = 0,
            int ASeries = 0)
    {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, RECURRENCE_ID) VALUES (?, ?, ?, ?, "
                                   "?, ?, 30, ?, ?)"),
                    {Office, AResource > 0 ? AResource : Ann, AClient, AIncident, ADay.toString(Qt::ISODate), AStart,
                     QLatin1String(AStatus), ASeries > 0 ? QVariant(ASeries) : QVariant()});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    }
    int PutIda(const QDate &ADay, int AStart, const char *AStatus = "P", int AResource = 0, int ASeries = 0)
    {
        return Put(Ida, Incident, ADay, AStart, AStatus, AResource, ASeries);
    }
    QVariant Call(const char *AFunc, const QVariantList &AArgs)
    {
        return C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QLatin1String(AFunc), AArgs);
    }
    static QString Json(const QJsonObject &AObject)
    {
        return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact));
    }
    // A booking request of the book for Ida on Dr Ann at the target.
    QJsonObject Request(const TTarget &AAt, const char *AOption) const
    {
        const qint64 day = qint64(DateToDayNumber(AAt.Day));
        return QJsonObject{{"incidentid", Incident}, {"locationid", Office}, {"startdate", day}, {"enddate", day},
                           {"starttime", AAt.Start}, {"duration", 30}, {"presourceid", Ann}, {"rresourceid", -1},
                           {"eresourceid", -1}, {"recurrencetype", "1"}, {"bookoption", AOption},
                           {"status", "P"}, {"waitinglistid", -1}, {"treatmentplanscheduleid", -1}};
    }
    int Book(const QJsonObject &ARequest)
    {
        return QJsonDocument::fromJson(Call("AddAppointment", {Json(ARequest)}).toString().toUtf8())
            .object()
            .value("id")
            .toInt();
    }
    // Whether a live appointment of Ida's covers the target's half hour on Dr Ann, pending.
    bool IdaHolds(const TTarget &AAt)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND RESOURCE_ID = ? AND "
                                            "APPOINTMENT_DATE = ? AND START_TIME <= ? AND START_TIME + DURATION >= ? AND "
                                            "STATUS = 'P' AND COALESCE(DELETED, 'N') <> 'Y'"),
                             {Ida, Ann, AAt.Day.toString(Qt::ISODate), AAt.Start, AAt.Start + 30})
                   .toInt() > 0;
    }
    QVariant Column(int AID, const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM APPOINTMENT WHERE ID = ?").arg(QLatin1String(AColumn)), {AID});
    }
    // The practice's switch as the book's settings dialog writes it.
    void AllowOutsideHours(bool AOn)
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SCHEDULE_BOOK_UNAVAILABLETIMES = ?"), {AOn ? "Y" : "N"});
    }
    void StartTimesheet(const QDate &ADay)
    {
        Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (LOCATION_ID, TIMESHEET_DATE) VALUES (?, ?)"),
                    {Office, ADay.toString(Qt::ISODate)});
    }
    // A provider's own timesheet of the day, as the timesheet screen starts it.
    void StartTimesheetOf(const QDate &ADay, int AResource)
    {
        Server.Exec(QStringLiteral(
                        "INSERT INTO TIMESHEET_HEADER (LOCATION_ID, RESOURCE_ID, PROVIDER_ID, TIMESHEET_DATE) VALUES "
                        "(?, ?, 777, ?)"),
                    {Office, AResource, ADay.toString(Qt::ISODate)});
    }
    // "Do not allow scheduler changes for timesheet-entered days", as the
    // book's settings dialog writes it (the demo has it on).
    void CloseStartedDays(bool AOn)
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SCHEDULE_NOTCHANGETIMESHEETAPPT = ?"), {AOn ? "Y" : "N"});
    }
    void Reset()
    {
        for (const char *table : {"APPOINTMENT", "TIMESHEET_HEADER", "WAITING_LIST", "APPOINTMENT_RECURRENCE"})
            Server.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        AllowOutsideHours(false);
        CloseStartedDays(true);
    }
};

// A road into a time: its own appointment made first, then the change
// sent as the book sends it; true when the change was taken. Some roads
// keep the time their appointment was booked at and so meet only some of
// the rules.
// What a rule weighs: nothing (the control), the hours and the working
// day, the other bookings of the time, the started timesheet day.
enum class TRuleKind { Control, Hours, Bookings, StartedDay };

struct TRoad
{
    const char *Name;
    std::function<bool(BookingRoadsServer &, const TTarget &)> Take;
    // A road that keeps the time its appointment was booked at, or takes
    // no time, meets only some kinds of rule; why.
    QList<TRuleKind> Meets = {TRuleKind::Control, TRuleKind::Hours, TRuleKind::Bookings, TRuleKind::StartedDay};
    const char *Why = "";
};

struct TRule
{
    const char *Name;
    TTarget At;
    std::function<void(BookingRoadsServer &, const TTarget &)> Arrange;
    bool Taken;
    TRuleKind Kind;
};

// Whether the server refused the call with an error (the book shows it);
// else its answer as a number (0 for a text).
bool Refused(const std::function<QVariant()> &ACall, int &AResult)
{
    try {
        const QVariant answer = ACall();
        AResult = answer.typeId() == QMetaType::QString ? 0 : VarToInt(answer);
    } catch (const std::exception &) {
        return true;
    }
    return false;
}

// The roads into a time, each with the change it sends: a table of one row
// a road, long as the roads are many.
std::vector<TRoad> Roads()
{
    using S = BookingRoadsServer;
    const auto bookBy = [](const char *AOption) {
        return [AOption](S &s, const TTarget &at) {
            s.Book(s.Request(at, AOption));
            return s.IdaHolds(at);
        };
    };
    return {
        {"book (editor)", bookBy("0")},
        {"book (quick mode)", bookBy("2")},
        {"book over conflicts (\"Allow overbooking\")",
         bookBy("1"),
         {TRuleKind::Control, TRuleKind::Hours, TRuleKind::StartedDay},
         "books over other bookings by the user's choice"},
        {"waiting list",
         [](S &s, const TTarget &at) {
             s.Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, REQUEST_DATE, "
                                          "SERVICELOCATION_ID, DURATION, START_TIME, SCHEDULED) VALUES (?, ?, ?, ?, 30, ?, "
                                          "'N')"),
                           {s.Ida, s.Incident, s.Monday.toString(Qt::ISODate), s.Office, at.Start});
             QJsonObject r = s.Request(at, "2");
             r.insert("waitinglistid", s.Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WAITING_LIST")).toInt());
             s.Book(r);
             return s.IdaHolds(at);
         }},
        {"finder (a weekly time)",
         [](S &s, const TTarget &at) {
             static const char *const days[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
             QJsonObject r = s.Request(at, "0");
             r.insert("recurrencetype", "W");
             r.insert("enddate", qint64(DateToDayNumber(at.Day.addDays(6))));
             r.insert(QLatin1String(days[at.Day.dayOfWeek() - 1]), true);
             s.Book(r);
             return s.IdaHolds(at);
         }},
        {"edit",
         [](S &s, const TTarget &at) {
             const int id = s.PutIda(s.Monday, 600, "P", s.Bo);
             int result = 0;
             return !Refused([&] { return s.Call("UpdateAppointment", {id, s.Incident, at.Day.startOfDay(), at.Start, 30,
                                                                        s.Ann, -1, -1, 0, "", "N", 0, 0, "N", "N", "N"}); },
                             result) &&
                    result > 0 && s.IdaHolds(at);
         }},
        {"move (cut and paste)",
         [](S &s, const TTarget &at) {
             const int id = s.PutIda(s.Monday, 600, "P", s.Bo);
             int result = 0;
             return !Refused([&] { return s.Call("MoveAppointment", {id, at.Day.startOfDay(), at.Start, s.Bo, s.Ann}); },
                             result) &&
                    result > 0 && s.IdaHolds(at);
         }},
        {"copy (copy and paste)",
         [](S &s, const TTarget &at) {
             const int id = s.PutIda(s.Monday, 600);
             int result = 0;
             return !Refused([&] { return s.Call("CopyAppointment", {id, at.Day.startOfDay(), at.Start, s.Ann, s.Ann}); },
                             result) &&
                    result > 0 && s.IdaHolds(at);
         }},
        {"resize",
         [](S &s, const TTarget &at) {
             const int id = s.PutIda(at.Day, at.Start - 30);
             int result = 0;
             return !Refused([&] { return s.Call("ChangeAppointmentDuration", {id, 60}); }, result) && result > 0 &&
                    s.IdaHolds(at);
         },
         {TRuleKind::Control, TRuleKind::Bookings, TRuleKind::StartedDay},
         "it keeps its start, and the hours are asked of a visit's start"},
        {"recurrence",
         [](S &s, const TTarget &at) {
             static const char *const days[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
             const QDate first = at.Day.addDays(-7);
             const int id = s.PutIda(first, at.Start);
             QJsonObject r{{"id", id}, {"locationid", s.Office}, {"startdate", qint64(DateToDayNumber(first))},
                           {"enddate", qint64(DateToDayNumber(at.Day))}, {"starttime", at.Start}, {"duration", 0},
                           {"expirydate", 0}, {"endperiod", ""}, {"endduration", 0}, {"recurrencetype", "W"},
                           {"recurrenceday", 0}, {"recurrenceweek", 0}, {"bookoption", "0"}, {"copynotes", false}};
             r.insert(QLatin1String(days[at.Day.dayOfWeek() - 1]), true);
             int result = 0;
             return !Refused([&] { return s.Call("RecurrAppointment", {S::Json(r)}); }, result) && s.IdaHolds(at);
         }},
        {"recurrence over conflicts",
         [](S &s, const TTarget &at) {
             static const char *const days[] = {"monday", "tuesday",  "wednesday", "thursday",
                                                "friday", "saturday", "sunday"};
             const QDate first = at.Day.addDays(-7);
             const int id = s.PutIda(first, at.Start);
             QJsonObject r{{"id", id},
                           {"locationid", s.Office},
                           {"startdate", qint64(DateToDayNumber(first))},
                           {"enddate", qint64(DateToDayNumber(at.Day))},
                           {"starttime", at.Start},
                           {"duration", 0},
                           {"expirydate", 0},
                           {"endperiod", ""},
                           {"endduration", 0},
                           {"recurrencetype", "W"},
                           {"recurrenceday", 0},
                           {"recurrenceweek", 0},
                           {"bookoption", "1"},
                           {"copynotes", false}};
             r.insert(QLatin1String(days[at.Day.dayOfWeek() - 1]), true);
             int result = 0;
             return !Refused([&] { return s.Call("RecurrAppointment", {S::Json(r)}); }, result) && s.IdaHolds(at);
         },
         {TRuleKind::Control, TRuleKind::Hours, TRuleKind::StartedDay},
         "books over other bookings by the user's choice"},
        {"delete with the rest of its series",
         [](S &s, const TTarget &at) {
             s.Server.SetPrivilege(s.Desk, s.Office, 21013, 0x8000);
             const int id = s.PutIda(at.Day.addDays(-7), at.Start, "P", 0, 901);
             const int member = s.PutIda(at.Day, at.Start, "P", 0, 901);
             int result = 0;
             return !Refused(
                        [&] {
                            return s.Call("DeleteAppointment", {id, "Y", 0});
                        },
                        result)
                    && s.Column(member, "DELETED").toString() == QLatin1String("Y");
         },
         {TRuleKind::Control, TRuleKind::StartedDay},
         "takes no time"},
        {"undelete a cancelled appointment",
         [](S &s, const TTarget &at) {
             s.Server.SetPrivilege(s.Desk, s.Office, 21015, 0x8000);
             const int id = s.PutIda(at.Day, at.Start, "X");
             s.Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {id});
             int result = 0;
             return !Refused([&] { return s.Call("UndeleteAppointment", {id}); }, result)
                    && s.Column(id, "DELETED").toString() != QLatin1String("Y");
         },
         {TRuleKind::Control, TRuleKind::StartedDay},
         "comes back cancelled and so takes no time: it meets the day alone"},
        {"status back to pending",
         [](S &s, const TTarget &at) {
             const int id = s.PutIda(at.Day, at.Start, "X");
             int result = 0;
             return !Refused([&] { return s.Call("ChangeAppointmentStatus", {id, "P", 0, "", "N", ""}); }, result) &&
                    result > 0 && s.IdaHolds(at);
         },
         {TRuleKind::Control, TRuleKind::Bookings, TRuleKind::StartedDay},
         "keeps the time it was booked at"},
        {"copy an edit's fee to its series",
         [](S &s, const TTarget &at) {
             const int id = s.PutIda(s.Monday, 600, "P", 0, 900);
             const int member = s.PutIda(at.Day, at.Start, "P", 0, 900);
             int result = 0;
             return !Refused([&] { return s.Call("UpdateAppointment", {id, s.Incident, s.Monday.startOfDay(), 600, 30,
                                                                        s.Ann, -1, -1, 0, "", "N", 77, 0, "N", "N", "Y"}); },
                             result) &&
                    result > 0 && s.Column(member, "FEE_ID").toInt() == 77;
         },
         {TRuleKind::Control, TRuleKind::StartedDay},
         "takes no time"},
    };
}

// The booking rules, each with the time it is met at and its answer.
std::vector<TRule> Rules(const QDate &AMonday)
{
    using S = BookingRoadsServer;
    const QDate tuesday = AMonday.addDays(1), saturday = AMonday.addDays(5);
    const auto other = [](const char *AStatus) {
        return [AStatus](S &s, const TTarget &at) { s.Put(s.Other, s.OtherIncident, at.Day, at.Start, AStatus); };
    };
    const auto nothing = [](S &, const TTarget &) {};
    const auto allow = [](S &s, const TTarget &) { s.AllowOutsideHours(true); };
    using K = TRuleKind;
    return {
        {"a free time within the hours", {tuesday, 600}, nothing, true, K::Control},
        {"before the hours, outside times not allowed", {tuesday, 450}, nothing, false, K::Hours},
        {"after the hours, outside times not allowed", {tuesday, 1020}, nothing, false, K::Hours},
        {"before the hours, outside times allowed", {tuesday, 450}, allow, true, K::Hours},
        {"after the hours, outside times allowed", {tuesday, 1020}, allow, true, K::Hours},
        {"a day the resource does not work, outside times allowed", {saturday, 600}, allow, false, K::Hours},
        {"a time another client holds", {tuesday, 600}, other("P"), false, K::Bookings},
        {"a time another client cancelled (X)", {tuesday, 600}, other("X"), true, K::Bookings},
        {"a time the therapist cancelled (T)", {tuesday, 600}, other("T"), true, K::Bookings},
        {"a time waiting to be rebooked (R)", {tuesday, 600}, other("R"), true, K::Bookings},
        {"a day whose timesheet was started",
         {tuesday, 600},
         [](S &s, const TTarget &at) { s.StartTimesheet(at.Day); },
         false,
         K::StartedDay},
        {"a day whose timesheet the booking's provider started",
         {tuesday, 600},
         [](S &s, const TTarget &at) { s.StartTimesheetOf(at.Day, s.Ann); },
         false,
         K::StartedDay},
        {"a day whose timesheet another provider started",
         {tuesday, 600},
         [](S &s, const TTarget &at) { s.StartTimesheetOf(at.Day, s.Bo); },
         true,
         K::StartedDay},
        {"a day whose timesheet was started, the practice keeping such days open",
         {tuesday, 600},
         [](S &s, const TTarget &at) {
             s.StartTimesheet(at.Day);
             s.CloseStartedDays(false);
         },
         true,
         K::StartedDay},
    };
}

} // namespace BookingRoadsServerTestLocal

using namespace BookingRoadsServerTestLocal;

// Every road into a time, under every booking rule, gives the answer the
// booking gives. It prints the roads and rules walked.
TEST_F(BookingRoadsServer, EveryRoadGivesTheSameAnswerToEveryBookingRule)
{
    const std::vector<TRoad> roads = Roads();
    const std::vector<TRule> rules = Rules(Monday);
    std::cout << "Roads walked:\n";
    for (const TRoad &road : roads)
        std::cout << "  " << road.Name << '\n';
    std::cout << "Rules walked:\n";
    for (const TRule &rule : rules) {
        std::cout << "  " << rule.Name << ": " << (rule.Taken ? "taken" : "refused") << '\n';
        for (const TRoad &road : roads) {
            if (!road.Meets.contains(rule.Kind)) {
                std::cout << "    " << road.Name << ": not its rule (" << road.Why << ")\n";
                continue;
            }
            SCOPED_TRACE(std::string(road.Name) + " / " + rule.Name);
            Reset();
            rule.Arrange(*this, rule.At);
            const bool taken = road.Take(*this, rule.At);
            std::cout << "    " << road.Name << ": " << (taken ? "taken" : "refused") << '\n';
            EXPECT_EQ(taken, rule.Taken);
        }
    }
}

// With the practice's switch for booking outside the hours on, the book
// asks the front desk whether to book there and, on Yes, sends the booking:
// the server books it. With the switch off the book refuses before sending,
// and so does the server.
TEST_F(BookingRoadsServer, TheSwitchForBookingOutsideTheHoursLetsTheServerBookThere)
{
    const TTarget early{Monday.addDays(1), 450};
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "allowed" : "not allowed");
        Reset();
        AllowOutsideHours(on);
        // the value the book asks its question from follows the dialog's
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ALLOW_BOOK_UNAVAILABLETIMES FROM KALMORA")).toString(),
                  QLatin1String(on ? "Y" : "N"));
        const QString answer = Call("AddAppointment", {Json(Request(early, "2"))}).toString();
        const QJsonObject reply = QJsonDocument::fromJson(answer.toUtf8()).object();
        EXPECT_EQ(reply.value("id").toInt() > 0, on) << answer.toStdString();
        EXPECT_EQ(IdaHolds(early), on);
        if (!on)
            EXPECT_TRUE(reply.value("error").toString().startsWith(QLatin1String("The time is not available")));
    }
}

// A therapist's cancellation frees its time as a client's does: the
// booking, the free-time search and the same-day warning all count it free.
TEST_F(BookingRoadsServer, ATherapistCancellationFreesItsTimeEverywhere)
{
    const QDate tuesday = Monday.addDays(1);
    Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME, APPOINTMENT_LABEL_INTERVAL, "
                               "MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY) VALUES (?, 480, 1020, 30, "
                               "'Y', 'Y', 'Y', 'Y', 'Y', 'N', 'N')"),
                {Office});
    const auto freeAtTen = [&] {
        QStringList params{QStringLiteral("Locations"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                           QStringLiteral("ResType"), QStringLiteral("Resources")};
        QVariantList args{QString::number(Office), tuesday.startOfDay(), tuesday.startOfDay(), QStringLiteral("P"),
                          QString()};
        for (const char *d : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}) {
            params << QLatin1String(d) + QStringLiteral("StartTime") << QLatin1String(d) + QStringLiteral("EndTime");
            args << 0 << 0;
        }
        params << QStringLiteral("Duration") << QStringLiteral("FeeID") << QStringLiteral("ShowOnlyAllAvailable")
               << QStringLiteral("AllAvailable");
        args << 30 << -1 << "N" << "N";
        std::unique_ptr<TSOAClientQuery> q(
            C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_ALLOCATION"), params, args));
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName("RESOURCE_NAME")->AsString() == QLatin1String("Dr Ann") &&
                q->FieldByName("APPT_TIME")->AsInteger() == 600)
                return true;
        return false;
    };
    const auto sameDayWarning = [&] {
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckAppointment"),
            {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"), QStringLiteral("ApptDate"),
             QStringLiteral("ApptTime"), QStringLiteral("ApptID")},
            {OtherIncident, Bo, tuesday.startOfDay(), 720, 0}));
        bool warned = false;
        for (q->First(); !q->Eof(); q->Next())
            warned = warned || q->FieldByName("RESULT")->AsInteger() == -2;
        return warned;
    };
    const struct
    {
        const char *Status;
        bool Free;
    } cases[] = {{"P", false}, {"X", true}, {"T", true}, {"R", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Status);
        Reset();
        Put(Other, OtherIncident, tuesday, 600, c.Status);
        EXPECT_EQ(freeAtTen(), c.Free) << "the free-time search";
        EXPECT_EQ(sameDayWarning(), !c.Free) << "the client's other appointment that day";
        EXPECT_EQ(Book(Request({tuesday, 600}, "2")) > 0, c.Free) << "the booking";
    }
    // nor does the search offer a time of a day the booking refuses
    Reset();
    StartTimesheet(tuesday);
    EXPECT_FALSE(freeAtTen()) << "a day whose timesheet was started";
}

// "Copy these changes to all recurring appointments" copies what the edit
// changed to the other members of the series: each keeps its own note when
// the note was not changed, and a member on a day whose timesheet was
// started takes no fee, as its own edit would refuse it.
TEST_F(BookingRoadsServer, AnEditCopiedToItsSeriesCopiesOnlyWhatChangedAndSparesAStartedDay)
{
    const int series = 900;
    const int first = PutIda(Monday, 600, "P", 0, series);
    const int open = PutIda(Monday.addDays(7), 600, "P", 0, series);
    const int started = PutIda(Monday.addDays(14), 600, "P", 0, series);
    for (const int id : {first, open, started})
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ?, FEE_ID = 11 WHERE ID = ?"),
                    {QStringLiteral("own note %1").arg(id), id});
    StartTimesheet(Monday.addDays(14));
    const auto edit = [&](int AFee, const QString &ANote) {
        return Call("UpdateAppointment", {first, Incident, Monday.startOfDay(), 600, 30, Ann, -1, -1, 0, ANote, "N", AFee,
                                          0, "N", "N", "Y"})
            .toInt();
    };
    // the fee alone: the open member takes it and keeps its own note; the
    // started day keeps both
    ASSERT_EQ(edit(22, QStringLiteral("own note %1").arg(first)), 1);
    EXPECT_EQ(Column(open, "FEE_ID").toInt(), 22);
    EXPECT_EQ(Column(open, "NOTES").toString(), QStringLiteral("own note %1").arg(open));
    EXPECT_EQ(Column(started, "FEE_ID").toInt(), 11);
    EXPECT_EQ(Column(started, "NOTES").toString(), QStringLiteral("own note %1").arg(started));
    // the note alone goes to every member, the started day's too, as its own
    // note may change that day
    ASSERT_EQ(edit(22, QStringLiteral("Bring the brace")), 1);
    for (const int id : {open, started})
        EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Bring the brace")) << id;
    EXPECT_EQ(Column(started, "FEE_ID").toInt(), 11);
}

// A copy, a paste and a new member of a series are new visits: they carry
// the appointment (client, incident, fee, note) and start pending,
// unconfirmed, neither called nor e-mailed, not checked in, booked by the one
// who copied them.
TEST_F(BookingRoadsServer, ACopyAPasteAndARecurrenceStartFresh)
{
    const QDate tuesday = Monday.addDays(1);
    const int original = PutIda(Monday, 600);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'A', CONFIRMED = 'Y', PHONE_CALLED = 'Y', EMAILED = 'Y', "
                               "PHONECALL_MESSAGE = 'queued', CHECKIN_TIME = 605, CHECKOUT_TIME = 640, FEE_ID = 11, "
                               "NOTES = 'Knee brace', LASTSTATUS_STAMP = '2026-03-02T10:05:00', LASTSTATUS_USERNAME = "
                               "'admin', USER_NAME = 'admin', CREATE_STAMP = '2026-02-01T09:00:00' WHERE ID = ?"),
                {original});
    const int copy = Call("CopyAppointment", {original, tuesday.startOfDay(), 660, Ann, Ann}).toInt();
    ASSERT_GT(copy, original);
    const QJsonObject series{{"id", original}, {"locationid", Office}, {"startdate", qint64(DateToDayNumber(Monday))},
                             {"enddate", qint64(DateToDayNumber(Monday.addDays(7)))}, {"starttime", 600},
                             {"duration", 0}, {"recurrencetype", "W"}, {"monday", true}, {"bookoption", "0"},
                             {"copynotes", true}};
    Call("RecurrAppointment", {Json(series)});
    const int member = Server.Scalar(QStringLiteral("SELECT ID FROM APPOINTMENT WHERE APPOINTMENT_DATE = ?"),
                                     {Monday.addDays(7).toString(Qt::ISODate)})
                           .toInt();
    ASSERT_GT(member, 0);
    const QString fresh = QStringLiteral("P|N|N|N|||||11|Knee brace|desk");
    for (const int id : {copy, member})
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS || '|' || CONFIRMED || '|' || PHONE_CALLED || '|' || EMAILED "
                                               "|| '|' || COALESCE(PHONECALL_MESSAGE, '') || '|' || "
                                               "COALESCE(CHECKIN_TIME, '') || '|' || COALESCE(CHECKOUT_TIME, '') || '|' || "
                                               "COALESCE(LASTSTATUS_USERNAME, '') || '|' || FEE_ID || '|' || NOTES || '|' "
                                               "|| USER_NAME FROM APPOINTMENT WHERE ID = ?"),
                                {id})
                      .toString(),
                  fresh)
            << id;
    EXPECT_EQ(Column(original, "CONFIRMED").toString(), QStringLiteral("Y")) << "the original keeps its visit";
    EXPECT_TRUE(Column(copy, "RECURRENCE_ID").isNull()) << "a paste stands outside the series";
}

// The book asks about a start outside the hours alone, so the server takes a
// visit that starts within them and runs past their end (the last slot of the
// day for a longer visit) and refuses only a start outside them.
TEST_F(BookingRoadsServer, AVisitStartingWithinTheHoursMayRunPastTheirEnd)
{
    const QDate tuesday = Monday.addDays(1);
    EXPECT_GT(Book(Request({tuesday, 1005}, "0")), 0) << "16:45 for 30 minutes, the hours ending at 17:00";
    EXPECT_EQ(Book(Request({tuesday, 1020}, "0")), 0) << "a start at the end of the hours";
}

// The booking right is asked at the request's office: a resource of another
// office cannot be taken under it, whatever a hand-made request names.
TEST_F(BookingRoadsServer, ABookingTakesOnlyTheResourcesOfItsOffice)
{
    const int officeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES ('P', ?, 'Dr Bee')"),
                {officeB});
    const int bee = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    for (int week = 1; week <= 5; ++week)
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, END_TIME) "
                                   "VALUES (?, ?, ?, 480, 1020)"),
                    {officeB, bee, week});
    QJsonObject r = Request({Monday.addDays(1), 600}, "2");
    r.insert("presourceid", bee);
    const QJsonObject answer = QJsonDocument::fromJson(Call("AddAppointment", {Json(r)}).toString().toUtf8()).object();
    EXPECT_EQ(answer.value("id").toInt(), 0);
    EXPECT_EQ(answer.value("error").toString(),
              QStringLiteral("The appointment's resource(s) are not the location's scheduled resource(s)."));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RESOURCE_ID = ?"), {bee}).toInt(), 0);
}

// A cancelled appointment deleted and then brought back stays cancelled: it
// takes no time, so another client booked at its time meanwhile keeps it
// and the undelete is taken.
TEST_F(BookingRoadsServer, ACancelledAppointmentComesBackOverTheBookingThatTookItsTime)
{
    Server.SetPrivilege(Desk, Office, 21015, 0x8000);
    const TTarget at{Monday.addDays(1), 600};
    const int cancelled = PutIda(at.Day, at.Start, "X");
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {cancelled});
    const int other = Put(Other, OtherIncident, at.Day, at.Start, "P");
    EXPECT_NO_THROW(Call("UndeleteAppointment", {cancelled}));
    EXPECT_EQ(Column(cancelled, "DELETED").toString(), QStringLiteral("N"));
    EXPECT_EQ(Column(cancelled, "STATUS").toString(), QStringLiteral("X"));
    EXPECT_EQ(Column(other, "STATUS").toString(), QStringLiteral("P"));
    // a pending one still finds its time taken
    const int pending = PutIda(at.Day, at.Start + 60);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {pending});
    Put(Other, OtherIncident, at.Day, at.Start + 60, "P");
    EXPECT_ANY_THROW(Call("UndeleteAppointment", {pending}));
}

// Booking over conflicts with a provider and a room books over the
// provider's other booking but never into a room that does not work that
// day: on the booking road and on the recurrence road alike.
TEST_F(BookingRoadsServer, BookingOverConflictsKeepsToEveryResourcesHours)
{
    const QDate tuesday = Monday.addDays(1), next = Monday.addDays(7);
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES ('R', ?, 'Gym')"),
                {Office});
    const int room = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    const auto booked = [&](const QString &AAnswer) {
        return QJsonDocument::fromJson(AAnswer.toUtf8()).object().value("id").toInt() > 0;
    };
    QJsonObject r = Request({tuesday, 600}, "1");
    r.insert("rresourceid", room);
    EXPECT_FALSE(booked(Call("AddAppointment", {Json(r)}).toString())) << "Ann free";
    Put(Other, OtherIncident, tuesday, 600, "P");
    EXPECT_FALSE(booked(Call("AddAppointment", {Json(r)}).toString())) << "Ann taken";
    const int id = PutIda(Monday, 600);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET ROOM_RESOURCEID = ? WHERE ID = ?"), {room, id});
    Put(Other, OtherIncident, next, 600, "P");
    const QJsonObject series{{"id", id},
                             {"locationid", Office},
                             {"startdate", qint64(DateToDayNumber(Monday))},
                             {"enddate", qint64(DateToDayNumber(next))},
                             {"starttime", 600},
                             {"duration", 0},
                             {"expirydate", 0},
                             {"endperiod", ""},
                             {"endduration", 0},
                             {"recurrencetype", "W"},
                             {"monday", true},
                             {"recurrenceday", 0},
                             {"recurrenceweek", 0},
                             {"bookoption", "1"},
                             {"copynotes", false}};
    int result = 0;
    Refused([&] { return Call("RecurrAppointment", {Json(series)}); }, result);
    EXPECT_EQ(
        Server
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE ROOM_RESOURCEID = ? AND COALESCE(DELETED, "
                                   "'N') <> 'Y'"),
                    {room})
            .toInt(),
        1)
        << "only the first appointment holds the room";
}

// Deleting the rest of a series leaves a member deleted before as it was:
// who deleted it and when.
TEST_F(BookingRoadsServer, ASeriesDeleteKeepsAnEarlierDeletesStamp)
{
    Server.SetPrivilege(Desk, Office, 21013, 0x8000);
    const int first = PutIda(Monday, 600, "P", 0, 901);
    const int gone = PutIda(Monday.addDays(7), 600, "P", 0, 901);
    const int live = PutIda(Monday.addDays(14), 600, "P", 0, 901);
    Server.Exec(
        QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y', DELETE_STAMP = '2026-01-05T09:00:00', DELETED_BY = 4242 "
                       "WHERE ID = ?"),
        {gone});
    Call("DeleteAppointment", {first, "Y", 0});
    EXPECT_EQ(Column(live, "DELETED").toString(), QStringLiteral("Y"));
    EXPECT_EQ(Column(gone, "DELETED_BY").toInt(), 4242);
    EXPECT_EQ(Column(gone, "DELETE_STAMP").toString(), QStringLiteral("2026-01-05T09:00:00"));
}

// One provider's timesheet closes his own day, not his colleagues': the front
// desk still marks another provider's client arrived and books with him.
TEST_F(BookingRoadsServer, OneProvidersTimesheetClosesOnlyHisOwnDay)
{
    const QDate tuesday = Monday.addDays(1);
    StartTimesheetOf(tuesday, Ann);
    const int onBo = PutIda(tuesday, 600, "P", Bo);
    EXPECT_EQ(VarToInt(Call("ChangeAppointmentStatus", {onBo, "A", 600, "", "N", ""})), 1);
    QJsonObject r = Request({tuesday, 700}, "0");
    r.insert("presourceid", Bo);
    const QString answer = Call("AddAppointment", {Json(r)}).toString();
    EXPECT_GT(QJsonDocument::fromJson(answer.toUtf8()).object().value("id").toInt(), 0) << answer.toStdString();
    const int onAnn = PutIda(tuesday, 800, "P", Ann);
    EXPECT_EQ(VarToInt(Call("ChangeAppointmentStatus", {onAnn, "A", 800, "", "N", ""})), -1);
}

// A provider who keeps two books at his office and one at another: his
// timesheet, started from any of them as the timesheet screen starts it,
// closes his day in every one of them, and the book says why. A copy out of
// the closed day leaves that day as it was and is taken.
TEST_F(BookingRoadsServer, AProvidersStartedDayIsClosedInEveryBookOfHisAndSaysSo)
{
    const QDate tuesday = Monday.addDays(1), next = tuesday.addDays(7);
    const int north = Server.AddLocation(QStringLiteral("Clinic North"), QStringLiteral("N"));
    for (int right : {10030, 21010, 21012, 22500})
        Server.SetPrivilege(Desk, north, right, 0x8000);
    Server.SetPrivilege(Desk, Office, 21160, 0x8000);
    Server.Exec(
        QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PR', 'Ann', 'Reyes')"));
    const int provider = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    const int pool = Resource(QStringLiteral("Dr Ann (pool)"));
    Server.Exec(QStringLiteral(
                    "INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES ('P', ?, 'Dr Ann (North)')"),
                {north});
    const int annNorth = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    for (int week = 1; week <= 5; ++week)
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, WEEK, START_TIME, "
                                   "END_TIME) VALUES (?, ?, ?, 480, 1020)"),
                    {north, annNorth, week});
    for (int column : {Ann, pool, annNorth})
        Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = ? WHERE ID = ?"), {provider, column});
    const int visit = PutIda(tuesday, 600, "P", pool);
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (?, ?, ?, ?, ?, 700, 30, 'P')"),
                {north, annNorth, Other, OtherIncident, tuesday.toString(Qt::ISODate)});
    const int northVisit = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    {
        std::unique_ptr<TSOAClientQuery> q(
            C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("TIME_SHEET"),
                         {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                          QStringLiteral("StopTime"), QStringLiteral("UserID")},
                         {provider, tuesday, 0, 0, Desk}));
        ASSERT_TRUE(q);
    }
    for (const auto &[column, office] : {std::pair{Ann, Office}, {pool, Office}, {annNorth, north}}) {
        SCOPED_TRACE(column);
        QJsonObject r = Request({tuesday, 900}, "0");
        r.insert("presourceid", column);
        r.insert("locationid", office);
        const QJsonObject reply =
            QJsonDocument::fromJson(Call("AddAppointment", {Json(r)}).toString().toUtf8()).object();
        EXPECT_EQ(reply.value("id").toInt(), 0);
        EXPECT_TRUE(reply.value("error").toString().contains(QLatin1String("Timesheet has already been initialized")))
            << reply.value("error").toString().toStdString();
    }
    EXPECT_EQ(VarToInt(Call("ChangeAppointmentStatus", {northVisit, "A", 700, "", "N", ""})), -1);
    // A colleague's book that day stays open.
    QJsonObject r = Request({tuesday, 900}, "0");
    r.insert("presourceid", Bo);
    EXPECT_GT(
        QJsonDocument::fromJson(Call("AddAppointment", {Json(r)}).toString().toUtf8()).object().value("id").toInt(), 0);
    EXPECT_GT(VarToInt(Call("CopyAppointment", {visit, next.startOfDay(), 600, pool, pool})), 0);
    EXPECT_EQ(Column(visit, "APPOINTMENT_DATE").toString().left(10), tuesday.toString(Qt::ISODate));
    EXPECT_EQ(VarToInt(Call("CopyAppointment", {visit, tuesday.startOfDay(), 800, pool, pool})), -1);
}

// A series deleted from an earlier day leaves its member on the provider's
// started day in each book of his, at his office and at another, as the
// member's own delete is refused.
TEST_F(BookingRoadsServer, ASeriesDeleteLeavesItsMemberOnTheProvidersStartedDayInEveryBookOfHis)
{
    const QDate tuesday = Monday.addDays(1);
    const int north = Server.AddLocation(QStringLiteral("Clinic North"), QStringLiteral("N"));
    for (int right : {10030, 21010, 21012, 22500})
        Server.SetPrivilege(Desk, north, right, 0x8000);
    const int pool = Resource(QStringLiteral("Dr Ann (pool)"));
    Server.Exec(QStringLiteral(
                    "INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES ('P', ?, 'Dr Ann (North)')"),
                {north});
    const int annNorth = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    for (int column : {Ann, pool, annNorth})
        Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 777 WHERE ID = ?"), {column});
    // As the timesheet screen starts it: the provider's first column.
    StartTimesheetOf(tuesday, Ann);
    const auto member = [&](int AOffice, int AColumn, const QDate &ADay, int ASeries) {
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, RECURRENCE_ID) VALUES (?, ?, ?, ?, "
                                   "?, 700, 30, 'P', ?)"),
                    {AOffice, AColumn, Ida, Incident, ADay.toString(Qt::ISODate), ASeries});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();
    };
    for (const auto &[office, column, series] : {std::tuple{Office, pool, 951}, {north, annNorth, 952}}) {
        SCOPED_TRACE(column);
        const int first = member(office, column, Monday, series);
        const int closed = member(office, column, tuesday, series);
        const int open = member(office, column, Monday.addDays(2), series);
        EXPECT_ANY_THROW(Call("DeleteAppointment", {closed, "N", 0}));
        Call("DeleteAppointment", {first, "Y", 0});
        EXPECT_NE(Column(closed, "DELETED").toString(), QStringLiteral("Y"));
        EXPECT_EQ(Column(open, "DELETED").toString(), QStringLiteral("Y"));
    }
}

// On a started day the timesheet has copied each visit's client and fee: an
// edit giving the visit another client is refused as a fee change is.
TEST_F(BookingRoadsServer, AnEditGivingAVisitOnAStartedDayAnotherClientIsRefused)
{
    const QDate tuesday = Monday.addDays(1);
    const int visit = PutIda(tuesday, 600);
    StartTimesheetOf(tuesday, Ann);
    for (const auto &[incident, fee] : {std::pair{Incident, 55}, {OtherIncident, -1}}) {
        SCOPED_TRACE(incident);
        EXPECT_EQ(VarToInt(Call("UpdateAppointment", {visit, incident, tuesday.startOfDay(), 600, 30, Ann, -1, -1, -1,
                                                      "", "N", fee, -1, "N", "N", "N"})),
                  -1);
        EXPECT_EQ(Column(visit, "CLIENT_ID").toInt(), Ida);
    }
    // A note alone still goes in.
    EXPECT_EQ(VarToInt(Call("UpdateAppointment", {visit, Incident, tuesday.startOfDay(), 600, 30, Ann, -1, -1, -1,
                                                  "Bring the brace", "N", -1, -1, "N", "N", "N"})),
              1);
}

// A desk whose only booking right is the waiting list's books the freed slot
// for the entry she picked, and nothing else with it.
TEST_F(BookingRoadsServer, TheWaitingListRightBooksTheEntryTheBookOffersAndNothingElse)
{
    const int wl = Server.AddUser(QStringLiteral("wl"), QStringLiteral("Wl#2026-pw!"), QStringLiteral("Wendy List"), Office);
    const int plain = Server.AddUser(QStringLiteral("plain"), QStringLiteral("Pl#2026-pw!"), QStringLiteral("Pat Plain"), Office);
    for (int right : {10030, 22500, 21700})
        Server.SetPrivilege(wl, Office, right, 0x8000);
    for (int right : {10030, 22500})
        Server.SetPrivilege(plain, Office, right, 0x8000);
    Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, DURATION, SCHEDULED) "
                               "VALUES (?, ?, ?, 30, 'N')"),
                {Ida, Incident, Office});
    const int entry = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WAITING_LIST")).toInt();
    struct TCase
    {
        const char *What, *User, *Password;
        int Entry, Incident;
        bool Series, Booked;
    };
    const TCase cases[] = {
        {"another client's visit", "wl", "Wl#2026-pw!", entry, OtherIncident, false, false},
        {"a visit without an entry", "wl", "Wl#2026-pw!", -1, Incident, false, false},
        {"a series for the entry", "wl", "Wl#2026-pw!", entry, Incident, true, false},
        {"the entry without the right", "plain", "Pl#2026-pw!", entry, Incident, false, false},
        {"the entry's visit", "wl", "Wl#2026-pw!", entry, Incident, false, true},
    };
    int start = 540;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        start += 30;
        QJsonObject r = Request({Monday, start}, "2");
        r.insert(QStringLiteral("waitinglistid"), c.Entry);
        r.insert(QStringLiteral("incidentid"), c.Incident);
        if (c.Series) {
            r.insert(QStringLiteral("recurrencetype"), QStringLiteral("W"));
            r.insert(QStringLiteral("enddate"), qint64(DateToDayNumber(Monday.addDays(14))));
        }
        auto client = SignedIn(QLatin1String(c.User), QLatin1String(c.Password));
        int id = 0;
        try {
            id = QJsonDocument::fromJson(client->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("AddAppointment"),
                                                          {Json(r)})
                                             .toString()
                                             .toUtf8())
                     .object()
                     .value("id")
                     .toInt();
        } catch (const std::exception &) {
        }
        EXPECT_EQ(id > 0, c.Booked);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE START_TIME = ?"), {start}).toInt(),
                  c.Booked ? 1 : 0);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SCHEDULED FROM WAITING_LIST WHERE ID = ?"), {entry}).toString(),
                  QLatin1String(c.Booked ? "Y" : "N"));
    }
}

// A desk whose book still shows the old status sends the one another desk
// set meanwhile: it is refused, and nothing is logged or noted again.
TEST_F(BookingRoadsServer, TheStatusAnAppointmentAlreadyHasIsRefusedAndChangesNothing)
{
    const int id = PutIda(Monday, 600);
    const auto logs = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_LOG WHERE CONTACT_ID = ?"), {Ida}).toInt();
    };
    const QString title = QStringLiteral("Appointment for Ida cancelled:");
    EXPECT_EQ(VarToInt(Call("ChangeAppointmentStatus", {id, "X", 0, "Flu", "Y", title})), 1);
    const QVariant stamp = Column(id, "LASTSTATUS_STAMP");
    QString refusal;
    try {
        Call("ChangeAppointmentStatus", {id, "X", 0, "Flu, desk 1", "Y", title});
    } catch (const std::exception &E) {
        refusal = QString::fromUtf8(E.what());
    }
    EXPECT_TRUE(refusal.contains(QLatin1String("The appointment already has this status."))) << refusal.toStdString();
    EXPECT_EQ(logs(), 1);
    EXPECT_EQ(Column(id, "NOTES").toString(), QStringLiteral("Flu"));
    EXPECT_EQ(Column(id, "LASTSTATUS_STAMP"), stamp);
}
