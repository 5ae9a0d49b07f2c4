// The appointment book's declared writes (and the note editor's annotation),
// each sent as the screen sends it on
// an appointment of the record's office (one of three): a user holding
// exactly the action's right there is taken and the row changes, wherever
// he signed in when the write names a stored row; one with the book alone,
// or with the right at another office only, is refused with nothing
// changed; the administrator is taken as well.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DateUtils.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>

namespace ScreenActionsScheduleServerTestLocal {

using namespace KalmoraScreenActions;

// Where a write of an action held at the record's office is asked: at the
// office of the stored row it names, wherever its user signed in; at the
// office it names or the one signed in at, both of which hold the right (a
// new booking or day's note, and the writes whose own rule asks the office
// signed in at); or, for a new note of the client's, at the office signed
// in at alone.
enum class TAsked
{
    // "elsewhere" is refused here and "visitor" is taken, unless the action itself is declared as
    // asked at login.
    AtTheRow,
    // Neither "elsewhere" nor "visitor" passes, since each lacks the right at one of the two
    // offices.
    AtBoth,
    // The reverse of AtTheRow: "elsewhere" is taken though the request may name the other office's
    // rows, and "visitor" is refused.
    WhereSignedIn,
};

// What the book sends for the appointment (or the day's note) AAppt.
struct TBookWrite
{
    // Called once for each action with the prepared appointment, its incident and the record's
    // office. The same request then goes out for each user, so it must not depend on who sends it.
    std::function<TSOARequest(int AAppt, int AIncident, int AOffice)> Request;
    // The stored value that shows the write was taken, and what it reads then.
    const char *Check;
    // Compared as text with what Check reads, so a number here matches a column that comes back as
    // another type.
    QVariant Taken;
    // The entries of Writes() are filled by position, so this and the fields after it must keep
    // their order; an entry that stops at Taken gets AtTheRow and no further right.
    TAsked Asked = TAsked::AtTheRow;
    // A right the function's own rule asks as well (its table's), held with
    // the action's own wherever that is held.
    int AlsoModule = 0, AlsoBits = 0;
};

// Leaves the token and the action name empty; Send fills both in for each user.
TSOARequest Call(const char *AService, const char *AFunc, const QVariantList &AArgs)
{
    TSOARequest r;
    r.Service = QLatin1String(AService);
    r.Func = QLatin1String(AFunc);
    r.Args = AArgs;
    return r;
}

TSOARequest Schedule(const char *AFunc, const QVariantList &AArgs)
{
    return Call(KalmoraServiceNames::Schedule, AFunc, AArgs);
}

// Worked out once when the program loads, so the rows, the requests and the checks agree on the
// day even if the run passes midnight.
const QDate Day = QDate::currentDate().addDays(7);

// The booking functions take their fields as one text argument, so the object is packed into a
// compact JSON string.
QVariant Json(const QJsonObject &AObject)
{
    return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact));
}

// A new booking of the appointment's column, an hour after it.
TSOARequest Booking(const char *AFunc, int AIncident, int AOffice, int AResource)
{
    // Times are minutes of the day: the prepared appointment runs from 600 to 630, so a booking at
    // 660 does not overlap it. The "booked" query in Writes() looks for exactly this start time,
    // so the two must change together. A blocking passes -1 for the incident.
    return Schedule(AFunc, {Json({{"incidentid", AIncident},
                                  {"locationid", AOffice},
                                  {"startdate", qint64(DateToDayNumber(Day))},
                                  {"enddate", qint64(DateToDayNumber(Day))},
                                  {"starttime", 660},
                                  {"duration", 30},
                                  {"presourceid", AResource},
                                  {"rresourceid", -1},
                                  {"eresourceid", -1},
                                  {"recurrencetype", "1"},
                                  {"bookoption", "2"},
                                  {"status", "P"},
                                  {"description", "Booked"}})});
}

// SetUp makes what stays for the whole test: offices, incident, resource, four users and their
// tokens. Grant then moves one action's right between those users, Prepare puts the rows back
// before each attempt, Send posts the request and Checked reads the outcome. Writes() uses the IDs
// found by SetUp, so it must be called after it.
class ScreenActionsSchedule : public TDemoSignedInTest
{
protected:
    // All zero until SetUp finds them. Client is the client of Incident, and Resource is a column
    // of the same office, so a prepared appointment is consistent in itself.
    int Other = 0, Incident = 0, Client = 0, Resource = 0;
    // Login name to user ID, for Grant. The administrator is not in it, as his rights are left
    // alone.
    QMap<QString, int> UserIDs;
    // One fixed ID for the appointment, its virtual appointment and the day's note, so a single
    // bound value serves each check. Prepare deletes by this ID before it inserts.
    static constexpr int Appt = 99751;

    // The administrator is named here and not in SignedInAt, so he gets none of the privileges set
    // below; the test still sends as him and needs his token under this name.
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")}};
    }

    void SetUp() override
    {
        TDemoSignedInTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function alone, so without this
        // test the code below would run on a server that is not ready.
        if (HasFatalFailure())
            return;
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        // The ID of the third office is not kept, since no user is given a right there.
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        // The lowest incident that is not deleted and whose client belongs to the office; a null
        // DELETED counts as not deleted. With no match MIN gives null, toInt makes it 0 and the
        // assertion below stops the test.
        Incident = Server
                       .Scalar(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                                              "WHERE C.LOCATION_ID = ? AND COALESCE(I.DELETED, 'N') <> 'Y'"),
                               {Office})
                       .toInt();
        ASSERT_GT(Incident, 0);
        // The query above matched the client's office, not the incident's own. This sets the
        // incident's location to the same office, so both point to one place.
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE ID = ?"), {Office, Incident});
        Client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {Incident}).toInt();
        // The column that holds every prepared appointment, day's note and booking of the test.
        // Prepare clears this column for the day, so it must stay the same throughout.
        Resource = Server
                       .Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE LOCATION_ID = ? AND "
                                              "RESOURCE_TYPE = 'P'"),
                               {Office})
                       .toInt();
        ASSERT_GT(Resource, 0);
        // Each opens the book at both offices; the action's own right is granted by Grant.
        for (const auto &[name, office] : SignedInAt()) {
            // The password must be the one SignInAt sends.
            const int user = Server.AddUser(QLatin1String(name), QStringLiteral("Secret#2026"), QString(), office);
            UserIDs.insert(QLatin1String(name), user);
            // Notes are made for the incident's provider, another than theirs.
            for (const int at : {Office, Other})
                for (const int right : {KalmoraScreens::Schedule, KalmoraActionRights::OtherProvidersNotes})
                    Server.SetPrivilege(user, at, right, KALMORA_PERMISSION_ACCESS);
            // The tokens are issued before Grant is first called, so the test relies on rights
            // given later counting for a user already signed in. A failed sign-in does not end
            // this loop, but it is recorded as fatal and the test body is then not run.
            SignInAt(QLatin1String(name), office);
        }
    }

    // The names must match those in Grant and in the test's lists: Grant looks their IDs up by
    // name, and Send their tokens.
    QList<std::pair<const char *, int>> SignedInAt() const
    {
        return {{"holder", Office}, {"opener", Office}, {"elsewhere", Other}, {"visitor", Other}};
    }

    // Exactly the action's right at the record's office ("holder" signed in
    // there, "visitor" at the other), or at the other only ("elsewhere").
    void Grant(const TKalmoraScreenAction &AAction, bool AGive = true)
    {
        // When the right is taken back, all four users fall to Base at both offices, which is the
        // state SetUp left. For the book's own module that is plain access, for a module outside
        // Base's two it is 0.
        const int bits = AGive ? (AAction.Bits | KALMORA_PERMISSION_ACCESS) : Base(AAction);
        // Each row is the name, the right at the record's office and the right at the other.
        // "holder" and "visitor" have the same rights and differ in where they signed in, which is
        // what separates a write judged by its row from one judged by the login.
        const QList<std::tuple<const char *, int, int>> grants = {{"holder", bits, Base(AAction)},
                                                                  {"opener", Base(AAction), Base(AAction)},
                                                                  {"elsewhere", Base(AAction), bits},
                                                                  {"visitor", bits, Base(AAction)}};
        // Both offices are written for each user, including the one without the right, so nothing
        // of an earlier grant in this module is left.
        for (const auto &[name, here, there] : grants) {
            Server.SetPrivilege(UserIDs.value(QLatin1String(name)), Office, AAction.Module, here);
            Server.SetPrivilege(UserIDs.value(QLatin1String(name)), Other, AAction.Module, there);
        }
    }

    // What everyone holds of the action's module besides: the book and
    // colleagues' notes are open to all at both offices.
    static int Base(const TKalmoraScreenAction &AAction)
    {
        // These two modules must be the ones SetUp opens to everyone; otherwise Grant would take
        // away access the other writes need. The test also reads a result other than 0 as meaning
        // that no user can be expected to be refused.
        return AAction.Module == KalmoraScreens::Schedule || AAction.Module == KalmoraActionRights::OtherProvidersNotes
                   ? KALMORA_PERMISSION_ACCESS
                   : 0;
    }

    // The user must already exist with this password. The office passed is the one the session
    // belongs to, and the new token replaces any kept under the name.
    void SignInAt(const QString &AUser, int AOffice)
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("Login");
        r.Args = {AUser,   QStringLiteral("Secret#2026"), QStringLiteral("127.0.0.1"),
                  AOffice, QDateTime::currentDateTime(),  2};
        Tokens.insert(AUser, Pool.Call(r).NewToken);
        // An empty token means the login failed; stopping here shows that, where later it would
        // look like a refused write.
        ASSERT_FALSE(Tokens.value(AUser).isEmpty()) << AUser.toStdString();
    }

    // A pending appointment of the record's office a week ahead, and its
    // column's note of the day; nothing booked an hour after it.
    void Prepare(const QString &AStatus)
    {
        // Deleting by column and day as well as by ID also removes the bookings that earlier
        // attempts made at 660, whose IDs the test does not know.
        Server.Exec(
            QStringLiteral("DELETE FROM APPOINTMENT WHERE ID = ? OR (RESOURCE_ID = ? AND APPOINTMENT_DATE = ?)"),
            {Appt, Resource, Day});
        // Notes start as "Before" and the confirmation as "N" so that the writes have something to
        // change. Columns not listed, such as the check-in time and the deleted mark, lose
        // whatever an earlier attempt stored, because the row is new.
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, NOTES, CONFIRMED) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 600, 30, ?, 'Before', 'N')"),
                    {Appt, Office, Resource, Client, Incident, Day, AStatus});
        Server.Exec(QStringLiteral("DELETE FROM VIRTUAL_APPOINTMENT WHERE ID = ?"), {Appt});
        // Stored without a link, so a link found afterwards was put there by the request.
        Server.Exec(QStringLiteral("INSERT INTO VIRTUAL_APPOINTMENT (ID, CLIENT_ID) VALUES (?, ?)"), {Appt, Client});
        // A note made for the appointment is found by its ID, but an annotation is sent with -1
        // for the appointment and can be found only by incident and day.
        Server.Exec(QStringLiteral("DELETE FROM PROGRESS_NOTE WHERE APPOINTMENT_ID = ? OR (INCIDENT_ID = ? AND "
                                   "SERVICE_DATE = ?)"),
                    {Appt, Incident, Day});
        // The check for the incident's update asks whether this is no longer null, so it has to
        // start as null.
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET NEXT_DOCTOR_VISIT = NULL WHERE ID = ?"), {Incident});
        // Cleared for the same reason: the value 77 must come from the request being tried and not
        // from the user before.
        Server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = NULL WHERE ID = ?"), {Client});
        // A new note gets an ID the test does not know, so it is found by its text. Left in place,
        // it would make the count 2 for the second user taken.
        Server.Exec(QStringLiteral("DELETE FROM SCHEDULING_NOTE WHERE ID = ? OR NOTES = 'Changed'"), {Appt});
        Server.Exec(QStringLiteral("INSERT INTO SCHEDULING_NOTE (ID, LOCATION_ID, RESOURCE_ID, NOTE_DATE, NOTES) "
                                   "VALUES (?, ?, ?, ?, 'Before')"),
                    {Appt, Office, Resource, Day});
    }

    // The request is taken by value, so the token and action set here do not reach the caller's
    // copy, which is sent again for the next user.
    TSOAReply Send(TSOARequest ARequest, const QString &AUser, const QString &AAction)
    {
        ARequest.Token = Tokens.value(AUser);
        ARequest.Action = AAction;
        return Pool.Call(ARequest);
    }

    // Binds the appointment's ID and nothing else, so each Check needs exactly one placeholder and
    // has to reach other tables, such as the incident or the client, through that appointment.
    QVariant Checked(const char *ASql) { return Server.Scalar(QLatin1String(ASql), {Appt}); }

    // Keyed by the address of the declared action, which is how the test looks up what
    // KalmoraDeclaredActions() returns.
    std::map<const TKalmoraScreenAction *, TBookWrite> Writes() const
    {
        // A local copy, so the functions below capture the number and not the fixture.
        const int resource = Resource;
        // Builds the write for one status; the letter is both what is sent and what must be
        // stored. With 'A' the row goes from P to A.
        const auto status = [](char ALetter) {
            return TBookWrite{[ALetter](int AAppt, int, int) {
                                  return Schedule(KalmoraFunctionNames::ChangeAppointmentStatus,
                                                  {AAppt, QString(QChar(ALetter)), 0, QStringLiteral("Changed"),
                                                   QStringLiteral("N"), QString()});
                              },
                              "SELECT STATUS FROM APPOINTMENT WHERE ID = ?", QString(QChar(ALetter))};
        };
        const char *deleted = "SELECT DELETED FROM APPOINTMENT WHERE ID = ?";
        // Shared by the two delete actions, which send the same request on the same prepared row
        // under different action names. The row stays in the table and is marked deleted.
        const TBookWrite remove{[](int AAppt, int, int) {
                                    return Schedule(KalmoraFunctionNames::DeleteAppointment, {AAppt, "N", 0});
                                },
                                deleted, QStringLiteral("Y")};
        // Starts from the prepared appointment to find its column and day, then counts the other
        // rows there at 660 that are not deleted. Prepare has cleared that day, so one new booking
        // gives exactly 1.
        const char *booked = "SELECT COUNT(*) FROM APPOINTMENT B JOIN APPOINTMENT A ON A.ID = ? WHERE B.ID <> A.ID AND "
                             "B.RESOURCE_ID = A.RESOURCE_ID AND B.APPOINTMENT_DATE = A.APPOINTMENT_DATE AND "
                             "B.START_TIME = 660 AND COALESCE(B.DELETED, 'N') <> 'Y'";
        return {
            {&BookPending, status('P')},
            {&BookArrived, status('A')},
            {&BookComplete, status('C')},
            {&BookClientCancelled, status('X')},
            {&BookTherapistCancelled, status('T')},
            {&BookLate, status('L')},
            {&BookNoShow, status('N')},
            {&BookRebook, status('R')},
            {&BookHold, status('H')},
            {&BookMoveToWaitingList,
             {[](int AAppt, int, int) {
                  // Seen by the appointment's own status, which becomes X, the same letter that
                  // BookClientCancelled stores.
                  return Schedule(KalmoraFunctionNames::MoveToWaitingList, {AAppt, "Changed", "N", QString()});
              },
              "SELECT STATUS FROM APPOINTMENT WHERE ID = ?", QStringLiteral("X")}},
            {&BookCheckIn,
             {[](int AAppt, int, int) {
                  // Five minutes after the start at 600.
                  return Schedule(KalmoraFunctionNames::CheckIn, {AAppt, 605, -1});
              },
              "SELECT CHECKIN_TIME FROM APPOINTMENT WHERE ID = ?", 605}},
            {&BookCheckOut,
             {[](int AAppt, int, int) {
                  // Five minutes before the end at 630. The prepared row carries no check-in, so
                  // the check-out is tried without one.
                  return Schedule(KalmoraFunctionNames::CheckOut, {AAppt, 625, -1});
              },
              "SELECT CHECKOUT_TIME FROM APPOINTMENT WHERE ID = ?", 625}},
            {&BookConfirm,
             {[](int AAppt, int, int AOffice) {
                  return Schedule(KalmoraFunctionNames::ConfirmAppointment, {"Y", AAppt, AOffice});
              },
              "SELECT CONFIRMED FROM APPOINTMENT WHERE ID = ?", QStringLiteral("Y")}},
            {&BookDeleteAppointment, remove},
            {&BookDeleteAppointmentBlocking, remove},
            {&BookAppointmentNote,
             {[](int AAppt, int, int) {
                  return Schedule(KalmoraFunctionNames::ChangeAppointmentNotes, {AAppt, "Changed", "N"});
              },
              "SELECT NOTES FROM APPOINTMENT WHERE ID = ?", QStringLiteral("Changed")}},
            // A new note of the day names no stored row: the office signed in at decides.
            {&BookSchedulingNote,
             {[](int, int, int AOffice) {
                  // The first argument is -1, so the note gets a new ID. The check counts notes
                  // reading "Changed" under IDs other than the prepared one, whose text is still
                  // "Before".
                  return Schedule(KalmoraFunctionNames::ChangeSchedulingNotes,
                                  {-1, AOffice, Day.startOfDay(), "Changed"});
              },
              "SELECT COUNT(*) FROM SCHEDULING_NOTE WHERE ID <> ? AND NOTES = 'Changed'", 1, TAsked::AtBoth}},
            {&BookDeleteSchedulingNote,
             {[](int AAppt, int, int) {
                  // Acts on the day's note and not on the appointment, though both have the same
                  // ID; the record tag tells them apart.
                  return Call(KalmoraServiceNames::Housekeeping, KalmoraFunctionNames::ArchiveRecord,
                              {QLatin1String(KalmoraRecordTags::SchedulingNote), QString::number(AAppt)});
              },
              "SELECT DELETED FROM SCHEDULING_NOTE WHERE ID = ?", QStringLiteral("Y"), TAsked::AtTheRow}},
            {&BookPaste,
             {[resource](int AAppt, int, int) {
                  // Moves the appointment from 600 to 690 on the same day. Both resource arguments
                  // are the same, so the start time is what shows the move.
                  return Schedule(KalmoraFunctionNames::MoveAppointment,
                                  {AAppt, Day.startOfDay(), 690, resource, resource});
              },
              "SELECT START_TIME FROM APPOINTMENT WHERE ID = ?", 690}},
            {&BookEditAppointment,
             {[resource](int AAppt, int AIncident, int) {
                  // The start stays at 600 while the duration goes from 30 to 45 and the notes
                  // change; the check reads the notes.
                  return Schedule(KalmoraFunctionNames::UpdateAppointment,
                                  {AAppt, AIncident, Day.startOfDay(), 600, 45, resource, -1, -1, -1, "Changed", "N",
                                   -1, -1, "N", "N", "N"});
              },
              "SELECT NOTES FROM APPOINTMENT WHERE ID = ?", QStringLiteral("Changed")}},
            {&BookNewAppointment,
             {[resource](int, int AIncident, int AOffice) {
                  return Booking(KalmoraFunctionNames::AddAppointment, AIncident, AOffice, resource);
              },
              booked, 1, TAsked::AtBoth}},
            {&BookQuickNewAppointment,
             {[resource](int, int AIncident, int AOffice) {
                  // The same request as for BookNewAppointment. It has its own entry because the
                  // action name sent with it, and so the right asked, is its own.
                  return Booking(KalmoraFunctionNames::AddAppointment, AIncident, AOffice, resource);
              },
              booked, 1, TAsked::AtBoth}},
            {&BookNewBlocking,
             {[resource](int, int, int AOffice) {
                  // A blocking belongs to no incident, hence the -1 in place of the incident
                  // given.
                  return Booking(KalmoraFunctionNames::AddBlocking, -1, AOffice, resource);
              },
              booked, 1, TAsked::AtBoth}},
            {&BookQuickNewBlocking,
             {[resource](int, int, int AOffice) {
                  return Booking(KalmoraFunctionNames::AddBlocking, -1, AOffice, resource);
              },
              booked, 1, TAsked::AtBoth}},
            {&BookEmailNotification,
             {[](int AAppt, int, int) {
                  // The appointment's ID goes as text here, as it does for the phone call below.
                  return Schedule(KalmoraFunctionNames::EmailAppointment, {QString::number(AAppt)});
              },
              "SELECT EMAILED FROM APPOINTMENT WHERE ID = ?", QStringLiteral("Y"), TAsked::AtTheRow}},
            {&BookPhoneCall,
             {[](int AAppt, int, int AOffice) {
                  return Schedule(KalmoraFunctionNames::PhoneCall, {QString::number(AAppt), AOffice});
              },
              "SELECT PHONE_CALLED FROM APPOINTMENT WHERE ID = ?", QStringLiteral("Y"), TAsked::AtTheRow}},
            {&BookRecur,
             {[](int AAppt, int, int AOffice) {
                  // The series runs from the appointment's day to the same weekday a week later,
                  // with each weekday ticked, so the outcome does not depend on the day the test
                  // is run. The check looks at the prepared appointment itself, which must have
                  // received a recurrence ID.
                  const qint64 day = DateToDayNumber(Day);
                  return Schedule(KalmoraFunctionNames::RecurrAppointment, {Json({{"id", AAppt},
                                                                                  {"locationid", AOffice},
                                                                                  {"startdate", day},
                                                                                  {"enddate", day + 7},
                                                                                  {"starttime", 600},
                                                                                  {"duration", 0},
                                                                                  {"recurrencetype", "W"},
                                                                                  {"monday", true},
                                                                                  {"tuesday", true},
                                                                                  {"wednesday", true},
                                                                                  {"thursday", true},
                                                                                  {"friday", true},
                                                                                  {"saturday", true},
                                                                                  {"sunday", true},
                                                                                  {"bookoption", "0"},
                                                                                  {"copynotes", false}})});
              },
              "SELECT COUNT(*) > 0 FROM APPOINTMENT WHERE ID = ? AND RECURRENCE_ID > 0", 1, TAsked::AtBoth}},
            {&BookUpdateIncident,
             {[](int, int AIncident, int) {
                  // The request names the incident and not the appointment, so the check goes from
                  // the appointment to its incident.
                  return Schedule(KalmoraFunctionNames::UpdateIncident, {AIncident, Day.startOfDay(), 0, 0});
              },
              "SELECT NEXT_DOCTOR_VISIT IS NOT NULL FROM INCIDENT WHERE ID = (SELECT INCIDENT_ID FROM APPOINTMENT "
              "WHERE ID = ?)",
              1, TAsked::AtTheRow}},
            {&BookNewProgressNote,
             {[](int AAppt, int AIncident, int) {
                  // The last argument ties the note to the appointment, which lets the check count
                  // by appointment ID.
                  return Call(KalmoraServiceNames::Documentation, KalmoraFunctionNames::CreateProgressNote,
                              {AIncident, -1, -1, Day.startOfDay(), "N", 0, AAppt});
              },
              "SELECT COUNT(*) FROM PROGRESS_NOTE WHERE APPOINTMENT_ID = ?", 1, TAsked::WhereSignedIn}},
            {&NoteAnnotation,
             {[](int, int AIncident, int) {
                  // Differs from the progress note above in the 1 before the last argument and in
                  // naming no appointment. The check therefore joins on incident and day, and asks
                  // for the annotation mark so that an ordinary note would not count.
                  return Call(KalmoraServiceNames::Documentation, KalmoraFunctionNames::CreateProgressNote,
                              {AIncident, -1, -1, Day.startOfDay(), "N", 1, -1});
              },
              "SELECT COUNT(*) FROM PROGRESS_NOTE N JOIN APPOINTMENT A ON A.INCIDENT_ID = N.INCIDENT_ID AND "
              "A.APPOINTMENT_DATE = N.SERVICE_DATE WHERE A.ID = ? AND N.ANNOTATION = 'Y'",
              1, TAsked::WhereSignedIn}},
            {&BookWiredClient,
             {[client = Client](int, int, int) {
                  // A general record update, with the assignment and the condition sent as text.
                  // The client is captured because the request function is not given it. The
                  // action's right alone is not enough here: the contact's own rule also asks for
                  // the edit right on the client record.
                  return Call(KalmoraServiceNames::Housekeeping, KalmoraFunctionNames::UpdateRecord,
                              {QLatin1String(KalmoraRecordTags::Contact), QStringLiteral("WC_ID=77"),
                               QStringLiteral("ID=%1").arg(client)});
              },
              "SELECT C.WC_ID FROM CONTACT C JOIN APPOINTMENT A ON A.CLIENT_ID = C.ID WHERE A.ID = ?", 77,
              TAsked::WhereSignedIn, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT}},
            {&BookSendToTeletherapy,
             {[](int AAppt, int, int) {
                  // Fills the link of the virtual appointment that Prepare stored under the
                  // appointment's ID.
                  return Schedule(KalmoraFunctionNames::UpdateInsigUrl, {AAppt, "https://visit.example/1"});
              },
              "SELECT VIRTUAL_LINK FROM VIRTUAL_APPOINTMENT WHERE ID = ?", QStringLiteral("https://visit.example/1")}},
        };
    }
};

// Goes through the declared actions and not through Writes(), so an action newly declared for
// either screen fails the test until it has an entry there. Refusals are tried before the writes
// that succeed, each on freshly prepared rows.
TEST_F(ScreenActionsSchedule, EachWriteOfTheBookIsTakenWithItsRightAtTheAppointmentsOfficeAndRefusedOtherwise)
{
    const auto writes = Writes();
    // Names are collected and reported at the end, so a missing entry does not keep the other
    // actions from being tried.
    QStringList unsampled;
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions()) {
        const QLatin1String screen(action->Screen);
        // Leaves out other screens, and actions that name no server function and so have no
        // request to send.
        if ((screen != QLatin1String(KalmoraScreenNames::AppointmentBook)
             && screen != QLatin1String(KalmoraScreenNames::ProgressNoteEditor))
            || !action->Functions[0])
            continue;
        SCOPED_TRACE(action->Name().toStdString());
        const auto write = writes.find(action);
        if (write == writes.end()) {
            unsampled << action->Name();
            continue;
        }
        const TBookWrite &w = write->second;
        // Always names the record's office, even when sent by a user signed in at the other one;
        // that difference is what the lists below depend on.
        const TSOARequest request = w.Request(Appt, Incident, Office);
        // The pending status is set on an appointment that has another.
        const QString before = action == &BookPending ? QStringLiteral("A") : QStringLiteral("P");
        Grant(*action);
        // The further right is given in the same pattern as the action's own, by a temporary
        // action with the other module and bits, so "elsewhere" holds both at the other office and
        // "holder" both at the record's.
        if (w.AlsoModule > 0)
            Grant(
                TKalmoraScreenAction{action->Screen, action->Action, w.AlsoModule, w.AlsoBits, action->Office, {}, {}});
        // "visitor" holds the right at the record's office only, signed in
        // at the other; "elsewhere" at the other only, signed in there.
        const bool signedIn = action->Office == TKalmoraActionOffice::Login || w.Asked == TAsked::WhereSignedIn;
        // For a write judged by its row, "visitor" is taken and "elsewhere" refused; for one
        // judged by the login it is the other way round; for AtBoth without a login rule both are
        // refused. Where Base is not 0 the refused list is emptied, and the action is tried only
        // with the users to be taken.
        QList<const char *> refused, taken{"holder", "admin"};
        (signedIn ? taken : refused) << "elsewhere";
        (w.Asked == TAsked::AtTheRow && !signedIn ? taken : refused) << "visitor";
        // The book's own right is everyone's, at both offices.
        if (Base(*action) == 0)
            refused << "opener";
        else
            refused.clear();
        for (const char *user : std::as_const(refused)) {
            SCOPED_TRACE(user);
            Prepare(before);
            // Hashed after Prepare, which changes the database itself, so that nothing but the
            // request lies between the two hashes.
            const QByteArray stored = DatabaseHash(Server);
            EXPECT_FALSE(Send(request, QLatin1String(user), action->Name()).Ok);
            EXPECT_EQ(DatabaseHash(Server), stored);
        }
        for (const char *user : std::as_const(taken)) {
            SCOPED_TRACE(user);
            // Repeated for each user; otherwise the second would find the first one's change and
            // pass the check without having written anything.
            Prepare(before);
            const TSOAReply reply = Send(request, QLatin1String(user), action->Name());
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            // An accepted reply is not enough: the stored value must have changed too. Both sides
            // are turned into text, so 605 matches however the column returns it.
            EXPECT_EQ(VarToStr(Checked(w.Check)), VarToStr(w.Taken));
        }
        // Taken back before the next action, which may use another module and would otherwise run
        // with this right still held.
        Grant(*action, false);
        if (w.AlsoModule > 0)
            Grant(
                TKalmoraScreenAction{action->Screen, action->Action, w.AlsoModule, w.AlsoBits, action->Office, {}, {}},
                false);
    }
    EXPECT_TRUE(unsampled.isEmpty()) << unsampled.join(u' ').toStdString();
}

} // namespace ScreenActionsScheduleServerTestLocal
