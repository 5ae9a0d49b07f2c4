// Calls a user may make with the program's own requests but not through its
// screens, made straight at the demo server as its Front Desk user (no report
// rights) and as a user with no rights at all: each is refused or held to the
// caller's own rows, and no row of the database changes.
#include "../ServerFixture.h"

#include "SOAPool.h"
#include "Variants.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <tuple>

namespace RightsAttacksTestLocal {

// One row of the first test's table. A row that stops after Args goes out as a plain function
// call; a row that fills Params goes out as a query, because Send picks the kind of request from
// whether Params is empty.
struct TAttack
{
    const char *What;
    const char *User; // "maria" (Front Desk) or "nobody"
    const char *Service;
    const char *Func;
    QVariantList Args;
    QList<TSOAParam> Params = {}; // sent as a query when any
};

// The type is left at ftUnknown, so the value's own QVariant type says what is sent: a QDate stays
// a date, an int an int.
TSOAParam P(const char *AName, const QVariant &AValue)
{
    return TSOAParam{QString::fromLatin1(AName), ftUnknown, AValue};
}

// A failed call is not enough here: the text must also contain "not allowed", matched with case.
// "You are not allowed to access Revenue report at any location." counts, while "RevenueByClient
// is not run as action 10011." does not, so a call that fails for another reason cannot pass for a
// refusal of rights.
bool RefusedForRights(const TSOAReply &AReply)
{
    return !AReply.Ok && AReply.ErrorText.contains(QLatin1String("not allowed"));
}

// Tests send as a named user either through Send, for calls and queries, or through Pool.Call with
// a SaveChange request, for a screen's save. Set-up and checks go straight to Server instead, so
// they do not depend on the rights being tested.
class RightsAttacks : public TDemoSignedInTest
{
protected:
    // Login and password pairs. Send looks up Tokens by these logins, so a test that needs another
    // user has to sign that one in itself, as the test of the closed paths does.
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("maria"), QStringLiteral("Maria#2026")},
                {QStringLiteral("nobody"), QStringLiteral("Nobody#2026")},
                {QStringLiteral("admin"), QStringLiteral("admin")},
                {QStringLiteral("cadams"), QStringLiteral("Claire#2026")}};
    }

    // Sends one request under the named user's token and hands back the whole reply, so that a
    // refusal is something the test can examine. The user is chosen by the token alone; nothing
    // else in the request says who is calling.
    TSOAReply Send(const QString &AUser, const QString &AService, const QString &AFunc, const QVariantList &AArgs,
                   const QList<TSOAParam> &AParams = {})
    {
        TSOARequest r;
        r.Service = AService;
        r.Func = AFunc;
        r.Token = Tokens.value(AUser);
        // With parameters the request becomes a query whose statement is "@" and the function's
        // name, such as "@ClientAttendance". An empty list leaves the request's default kind, so a
        // query without parameters cannot be sent this way; the test of the settings lists builds
        // its own request for that reason.
        if (!AParams.isEmpty()) {
            r.Kind = TSOARequest::rkQuery;
            r.Statement = QLatin1Char('@') + AFunc;
            r.Params = AParams;
        }
        r.Args = AArgs;
        return Pool.Call(r);
    }

    // Takes finished SQL with no bound values. Checks that need to bind an ID call Server.Scalar
    // directly.
    QVariant Scalar(const char *ASql) { return Server.Scalar(QString::fromLatin1(ASql)); }
};

} // namespace RightsAttacksTestLocal

using namespace RightsAttacksTestLocal;

// Each row of the table is sent as its user, with the database hashed before and after. The
// allowed calls at the end matter as much: without them a server that refused everything would
// pass.
TEST_F(RightsAttacks, ReportsRecordsAndWritesWithoutTheirRightsAreRefusedAndChangeNothing)
{
    const QDate today = QDate::currentDate();
    // This note, the visit and the lock below are what some of the calls aim at. They are written
    // before the first hash is taken, so they belong to the state that must stay unchanged.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (ID, CONTACT_ID, NOTE, USER_NAME, DELETED) VALUES (3, 101, "
                               "'Prefers mornings.', 'admin', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO VIRTUAL_APPOINTMENT (ID, CLIENT_ID, VIRTUAL_LINK) VALUES (77, 101, "
                               "'https://visits.example/abc')"));
    // The holder's ID is selected from the user table, so the lock belongs to the administrator
    // whatever ID he was given. The process and record, 10016 and 906, must match those in the
    // takeover row of the table.
    Server.Exec(QStringLiteral("INSERT INTO PROCESS_LOCKS (PROCESS_ID, RECORD_ID, USER_ID, SESSION_ID, LOCK_STAMP) "
                               "SELECT 10016, 906, ID, 0, DATETIME('now') FROM KALMORA_USERS WHERE NAME = 'admin'"));
    // The IDs are read from the data so that the calls name rows that exist; a made-up ID could be
    // turned down merely for not being found.
    const QVariant note = Scalar("SELECT MIN(ID) FROM PROGRESS_NOTE");
    const QVariant storage = Scalar("SELECT MIN(ID) FROM DOC_STORAGE");
    // GROUP_CONCAT joins the IDs with commas, for example "5,8", and DeleteIncidents is sent that
    // whole list as one argument.
    const QVariant incidents = Scalar("SELECT GROUP_CONCAT(ID) FROM INCIDENT WHERE CLIENT_ID = 101");
    const QVariant incident = Scalar("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = 101");
    const QString report = QStringLiteral("SERVICE_REPORT");
    // The Front Desk user's own right (client records) sent as the report's.
    const QList<TSOAParam> forged{P("StartDate", today.addYears(-1)), P("EndDate", today), P("LocationID", Office),
                                  P("ActionID", 10011)};
    // Rows for the Front Desk user ask for things beyond that user's rights, and rows for the user
    // without rights ask for things that need any right at all. A LocationID of 0 asks for every
    // office at once.
    const TAttack attacks[] = {
        {"revenue by client", "maria", "SERVICE_REPORT", "RevenueByClient", {}, forged},
        {"activity detail", "maria", "SERVICE_REPORT", "ActivityDetail", {}, forged},
        {"clients with a balance", "maria", "SERVICE_REPORT", "ClientsWithBalance", {}, forged},
        {"payroll", "maria", "SERVICE_REPORT", "Payroll", {},
         {P("StartDate", today.addDays(-14)), P("EndDate", today), P("HoursInPayPeriod", 80), P("ProviderID", -1)}},
        {"attendance at every office", "nobody", "SERVICE_REPORT", "ClientAttendance", {},
         {P("StartDate", today.addYears(-1)), P("EndDate", today), P("LocationID", 0)}},
        {"office day at every office", "nobody", "SERVICE_REPORT", "OfficeDayAtAGlance", {},
         {P("ProduceDate", today), P("ResourceType", QStringLiteral("P")), P("LocationID", 0)}},
        {"a client's record", "nobody", "SERVICE_CONTACT", "CLIENT_DETAIL", {}, {P("ClientID", 101)}},
        {"a progress note", "nobody", "SERVICE_DOCUMENTATION", "PROGRESSNOTE_DETAIL", {}, {P("ID", note)}},
        {"a stored file", "nobody", "SERVICE_STORAGE", "STORAGE_DETAIL", {}, {P("StorageID", storage)}},
        {"the clients to export", "nobody", "SERVICE_LOOKUP", "CLIENT_EXPORT", {}, {P("UserID", 1)}},
        {"another's note", "nobody", "SERVICE_OPERATION", "SetContactNote", {101, 3, QStringLiteral("Overwritten")}},
        {"a visit's link", "nobody", "SERVICE_SCHEDULE", "UpdateInsigUrl", {77, QStringLiteral("https://evil.example")}},
        {"incidents", "maria", "SERVICE_CONTACT", "DeleteIncidents", {incidents}},
        {"mail through the clinic's account", "nobody", "SERVICE_REPORT", "SendMail",
         {QStringLiteral("Practice"), QStringLiteral("desk@clinic.test"), QStringLiteral("anyone@else.test"),
          QByteArray("Subject: hi\r\n\r\nhi\r\n")}},
        {"another's lock", "nobody", "SERVICE_SECURITY", "TakeoverProcess", {10016, 906, QDateTime::currentDateTime()}},
        {"notes to another incident", "maria", "SERVICE_OPERATION", "TransferProgressNote", {incident, note}},
    };
    for (const TAttack &a : attacks) {
        SCOPED_TRACE(a.What);
        // Hashing anew for each row pins a change on the call that made it. The expectations are
        // not fatal, so one failing row does not hide the ones after it.
        const QByteArray before = DatabaseHash(Server);
        const TSOAReply reply = Send(QString::fromLatin1(a.User), QString::fromLatin1(a.Service),
                                     QString::fromLatin1(a.Func), a.Args, a.Params);
        EXPECT_TRUE(RefusedForRights(reply)) << reply.ErrorText.toStdString();
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    // The same calls go through for those whose screens make them, as their screens make them.
    QList<TSOAParam> own = forged;
    // Overwrites the last parameter, so ActionID must remain the last one in the forged list. Only
    // 10011 becomes 30070; dates and office stay as they were in the refused call.
    own.last() = P("ActionID", 30070);
    EXPECT_TRUE(Send(QStringLiteral("admin"), report, QStringLiteral("RevenueByClient"), {}, own).Ok);
    // The same function, contact and note as in the refused row. The note was entered under the
    // administrator's name, so it is the clinician's right that lets this through and not
    // authorship.
    EXPECT_TRUE(Send(QStringLiteral("cadams"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetContactNote"),
                     {101, 3, QStringLiteral("Prefers afternoons.")})
                    .Ok);
    // Reading the text back shows that the allowed call really wrote, which an Ok reply alone
    // would not.
    EXPECT_EQ(Scalar("SELECT NOTE FROM CONTACT_NOTES WHERE ID = 3").toString(), QStringLiteral("Prefers afternoons."));
}

// For "All Locations" a report shows the rows of the offices where its right
// holds, wherever the user signed in.
TEST_F(RightsAttacks, AReportForEveryOfficeShowsOnlyTheOfficesWhereItsRightHolds)
{
    // With a single office, a report of all offices and a report of the first would be the same
    // rows, and the comparisons below would prove nothing.
    ASSERT_GT(Scalar("SELECT COUNT(*) FROM LOCATIONS").toInt(), 1);
    const int nobody = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'nobody'").toInt();
    Server.SetPrivilege(nobody, Office, 30270, 0x8000); // client attendance, at the first office only
    const QDate today = QDate::currentDate();
    // Everything but the office is fixed, so two result streams can differ only through the rows
    // of the offices they cover.
    const auto attendance = [&](int ALocation) {
        return Send(QStringLiteral("nobody"), QStringLiteral("SERVICE_REPORT"), QStringLiteral("ClientAttendance"), {},
                    {P("StartDate", today.addYears(-1)), P("EndDate", today), P("FutureStartDate", today),
                     P("FutureEndDate", today.addMonths(1)), P("LocationID", ALocation)});
    };
    // The run for the one office where the right is held is the yardstick for the runs that ask
    // for all offices.
    const TSOAReply own = attendance(Office);
    EXPECT_TRUE(own.Ok) << own.ErrorText.toStdString();
    // Both 0 and -1 are sent as "every office", and each must be cut down to the offices the
    // caller may see.
    for (int everywhere : {0, -1}) {
        const TSOAReply all = attendance(everywhere);
        EXPECT_TRUE(all.Ok) << everywhere << ": " << all.ErrorText.toStdString();
        // The streams are compared whole, so an extra row from another office shows up without the
        // test having to know what the rows contain.
        EXPECT_EQ(all.ResultStream, own.ResultStream) << everywhere << ": the first office's rows alone";
    }
    // The highest ID stands for an office other than the first. Should the first office ever have
    // the highest ID, the refusal expected next would not come, since the right is held there.
    const int other = Scalar("SELECT MAX(ID) FROM LOCATIONS").toInt();
    EXPECT_TRUE(RefusedForRights(attendance(other)));
    // Signed in where it holds no right, a run for all of them shows the
    // office where it holds; held nowhere, nothing runs.
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {nobody});
    // The user's old rows were deleted just before, so this moves the right to the other office
    // and does not add a second one.
    Server.SetPrivilege(nobody, other, 30270, 0x8000);
    const TSOAReply there = attendance(other);
    EXPECT_TRUE(there.Ok) << there.ErrorText.toStdString();
    // The run for all offices now has to follow the right to its new place: the same request that
    // gave the first office's rows must give the other office's.
    EXPECT_EQ(attendance(-1).ResultStream, there.ResultStream);
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {nobody});
    // Holding the right nowhere must bring a refusal, not a report that succeeds with no rows.
    EXPECT_TRUE(RefusedForRights(attendance(-1)));
}

// Covers parameters that contradict the call: an ActionID belonging to another report, and a user
// ID that is not the caller's. The callers hold the rights of the reports they run, so that the
// mismatch is what gets refused.
TEST_F(RightsAttacks, AReportNamingAnotherReportsActionOrAnotherUserIsRefusedAndChangesNothing)
{
    const int nobody = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'nobody'").toInt();
    const int admin = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'").toInt();
    // GROUP_CONCAT gives text such as "1,2", which is split back into office IDs. The rights are
    // granted at every office because the ledger trail below is asked for with LocationID -1, and
    // a missing right would otherwise be a second reason to refuse.
    for (const QString &office : Scalar("SELECT GROUP_CONCAT(ID) FROM LOCATIONS").toString().split(u','))
        for (int report : {32180, 30120}) // the reminder list, the ledger posting trail
            Server.SetPrivilege(nobody, office.toInt(), report, 0x8000);
    const QDate today = QDate::currentDate();
    // This list and the next two are the shared part of each request. Adding a parameter with +
    // makes a new list and leaves these as they are, so the refused and the accepted call differ
    // in the added parameters alone.
    const QList<TSOAParam> revenue{P("StartDate", today.addYears(-1)), P("EndDate", today), P("LocationID", Office)};
    // The reminder list is sent date-times. An invalid QTime beside a valid date makes Qt use
    // midnight.
    const QList<TSOAParam> reminders{P("StartDate", QDateTime(today.addYears(-1), QTime())),
                                     P("EndDate", QDateTime(today.addYears(1), QTime()))};
    // The trail already carries its own action, 30120, so the user IDs added below are the only
    // thing that can be wrong with it.
    const QList<TSOAParam> trail{P("StartDate", today.addYears(-1)), P("EndDate", today), P("DateType", 1),
                                 P("LedgerAccountID", -1), P("LocationID", -1), P("ZoneID", -1), P("ActionID", 30120)};
    const struct
    {
        const char *What, *User, *Service, *Func;
        QList<TSOAParam> Params;
        const char *Refusal;
    } cases[] = {
        {"the revenue report as the client record", "admin", "SERVICE_REPORT", "RevenueByClient",
         revenue + QList{P("ActionID", 10011)}, "RevenueByClient is not run as action 10011."},
        {"the payment journal as the revenue report", "admin", "SERVICE_REPORT", "PaymentJournal",
         {P("LocationID", Office), P("ActionID", 30070)}, "PaymentJournal is not run as action 30070."},
        {"another user's reminders", "nobody", "SERVICE_REPORT", "ReminderList", reminders + QList{P("UserID", admin)},
         "UserID names another user than the one signed in."},
        {"the ledger trail as another user", "nobody", "SERVICE_REPORT", "GeneralLedgerPostingAuditTrail",
         trail + QList{P("SecurityUserID", admin), P("UserID", -1)},
         "SecurityUserID names another user than the one signed in."},
        {"a note's heading for another user", "nobody", "SERVICE_LOOKUP", "NoteReportTitleInfo",
         {P("NoteID", 1), P("UserID", admin)}, "UserID names another user than the one signed in."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray before = DatabaseHash(Server);
        const TSOAReply reply = Send(QString::fromLatin1(c.User), QString::fromLatin1(c.Service),
                                     QString::fromLatin1(c.Func), {}, c.Params);
        EXPECT_FALSE(reply.Ok);
        // The whole text is compared, including the name of the function or parameter at fault.
        // These refusals do not say "not allowed", so RefusedForRights would not recognise them.
        EXPECT_EQ(reply.ErrorText, QString::fromLatin1(c.Refusal));
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    // Naming their own action and the caller, they answer; the trail's
    // "UserID" is the entering user its options pick, whoever that is.
    const TSOAReply ownRevenue = Send(QStringLiteral("admin"), QStringLiteral("SERVICE_REPORT"),
                                      QStringLiteral("RevenueByClient"), {}, revenue + QList{P("ActionID", 30070)});
    EXPECT_TRUE(ownRevenue.Ok) << ownRevenue.ErrorText.toStdString();
    // The same reminder request that was refused with the administrator's ID, now with the
    // caller's own.
    const TSOAReply ownReminders = Send(QStringLiteral("nobody"), QStringLiteral("SERVICE_REPORT"),
                                        QStringLiteral("ReminderList"), {}, reminders + QList{P("UserID", nobody)});
    EXPECT_TRUE(ownReminders.Ok) << ownReminders.ErrorText.toStdString();
    // The user IDs are swapped round from the refused call: the caller stands in SecurityUserID
    // and the administrator in UserID. A blanket rule that UserID must be the caller would wrongly
    // refuse this report.
    const TSOAReply chosen =
        Send(QStringLiteral("nobody"), QStringLiteral("SERVICE_REPORT"), QStringLiteral("GeneralLedgerPostingAuditTrail"),
             {}, trail + QList{P("SecurityUserID", nobody), P("UserID", admin)});
    EXPECT_TRUE(chosen.Ok) << chosen.ErrorText.toStdString();
}

// The reports whose handlers once refused in their own words refuse so
// again, in the words of their options screens.
TEST_F(RightsAttacks, AReportRefusedAtAnOfficeNamesItselfAsItsOptionsScreenDoes)
{
    // The title cannot be worked out from the function's name: "ARBatches" is called "Accounts
    // Receivable", and three functions share the title "Patient Fall-Off". A report whose title
    // changes on its options screen needs its row changed here too.
    const struct
    {
        const char *Func, *Title;
    } reports[] = {{"RevenueByClient", "Revenue"},
                   {"UnbilledServicesBatches", "Unbilled Services"},
                   {"ARBatches", "Accounts Receivable"},
                   {"UnpaidServices", "Unpaid Services"},
                   {"PaymentApplication", "Payment Application"},
                   {"PaymentJournal", "Payment Journal"},
                   {"ContactLog", "Contact Log Recap"},
                   {"PatientFallOffByClientName", "Patient Fall-Off"},
                   {"PatientFallOffByLastAttended", "Patient Fall-Off"},
                   {"PatientFallOffExp", "Patient Fall-Off"}};
    // Only the office is sent, with no dates, so the right has to be judged before a missing
    // parameter is complained of. For "PaymentJournal" the full answer is "You are not allowed to
    // access Payment Journal report at this location."
    for (const auto &r : reports)
        EXPECT_EQ(Send(QStringLiteral("maria"), QStringLiteral("SERVICE_REPORT"), QString::fromLatin1(r.Func), {},
                       {P("LocationID", Office)})
                      .ErrorText,
                  QStringLiteral("You are not allowed to access %1 report at this location.").arg(QLatin1String(r.Title)));
    // "All Locations" is refused to a user who holds the report's right at no office.
    EXPECT_EQ(Send(QStringLiteral("maria"), QStringLiteral("SERVICE_REPORT"), QStringLiteral("RevenueByClient"), {},
                   {P("LocationID", -1)})
                  .ErrorText,
              QStringLiteral("You are not allowed to access Revenue report at any location."));
}

// Any signed-in user may draw numbers, so the limits lie in the sequence's name and in how many
// are asked for at once. The calls are made by the user without rights to show that no right is
// involved.
TEST_F(RightsAttacks, SequencesDrawOnlyTheirOwnStepOfTheirKnownNamesWithinTheIDsARowHolds)
{
    // The arguments are the sequence's name and then how many numbers to take.
    const auto draw = [&](const QVariantList &AArgs) {
        return Send(QStringLiteral("nobody"), QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), AArgs);
    };
    // A draw of one number must work first, or the refusals below could come from the sequence
    // being out of reach altogether.
    const TSOAReply one = draw({QStringLiteral("SEQ_BATCH"), 1});
    ASSERT_TRUE(one.Ok) << one.ErrorText.toStdString();
    // Taken after the first draw, because that draw moves a counter kept in the database.
    const QByteArray before = DatabaseHash(Server);
    // Each bound is tried from just outside: SEQ_BATCH gives 1 but not 2, and SEQ_REMITTANCE gives
    // 1000 but not 1001. A draw of 2147483000 would leave at most 647 numbers below the 32-bit
    // limit of 2147483647. The last two rows are names the server does not know.
    const QVariantList refused[] = {{QStringLiteral("SEQ_BATCH"), 2147483000}, {QStringLiteral("SEQ_BATCH"), 2},
                                    {QStringLiteral("SEQ_BATCH"), 1000},          {QStringLiteral("SEQ_REMITTANCE"), 2147483000},
                                    {QStringLiteral("SEQ_REMITTANCE"), 1001},     {QStringLiteral("SEQ_ANYTHING"), 1},
                                    {QStringLiteral("'; DROP"), 1}};
    for (const QVariantList &args : refused) {
        // The trace puts the count first, for example "1001 SEQ_REMITTANCE", to tell apart the
        // rows that share a name.
        SCOPED_TRACE(args.value(1).toString().toStdString() + ' ' + args.value(0).toString().toStdString());
        EXPECT_FALSE(draw(args).Ok);
    }
    EXPECT_EQ(DatabaseHash(Server), before);
    // The remittance import draws its own rows' IDs a block at a time.
    const TSOAReply block = draw({QStringLiteral("SEQ_REMITTANCE"), 1000});
    ASSERT_TRUE(block.Ok) << block.ErrorText.toStdString();
    const TSOAReply next = draw({QStringLiteral("SEQ_REMITTANCE"), 1});
    ASSERT_TRUE(next.Ok) << next.ErrorText.toStdString();
    // A block is answered with its last number. If the counter stood at 500, the block of 1000
    // answers 1500 and covers 501 to 1500, and the next single draw must be 1501. An answer of the
    // first number would have the importer use IDs that are handed out again.
    EXPECT_EQ(VarToInt(next.Value), VarToInt(block.Value) + 1);
    // A counter at the last ID a row holds gives no more numbers, and stays.
    Server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 2147483647 WHERE NAME = 'SEQ_BATCH'"));
    const TSOAReply past = draw({QStringLiteral("SEQ_BATCH"), 1});
    EXPECT_FALSE(past.Ok);
    // The wording is checked too, so that this refusal is not confused with the one for asking too
    // many numbers at once.
    EXPECT_TRUE(past.ErrorText.contains(QLatin1String("no numbers left"))) << past.ErrorText.toStdString();
    // Read as 64 bits, so that a counter pushed beyond the 32-bit limit would show its true value.
    EXPECT_EQ(Scalar("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_BATCH'").toLongLong(), 2147483647LL);
}

// The same EndQueue request is sent from two sessions, and only the one that began the queue may
// remove its rows.
TEST_F(RightsAttacks, AQueueEndsOnlyForTheSessionThatBeganIt)
{
    const TSOAReply begun =
        Send(QStringLiteral("admin"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {QStringLiteral("101,102")});
    ASSERT_TRUE(begun.Ok) << begun.ErrorText.toStdString();
    const int queue = begun.Value.toInt();
    // Taken once the queue exists, so its rows are part of what the other session must leave
    // alone.
    const QByteArray before = DatabaseHash(Server);
    // The reply is deliberately not looked at: whether the server answers with an error or quietly
    // does nothing, the rows must still be there.
    Send(QStringLiteral("nobody"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EndQueue"), {queue});
    EXPECT_EQ(DatabaseHash(Server), before);
    Send(QStringLiteral("admin"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EndQueue"), {queue});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM ID_QUEUES WHERE QUEUE_ID = ?"), {queue}).toInt(), 0);
}

// The link is sent by the administrator, for whom a good address is stored at the end, so the
// refusals before it are about the link and not about rights.
TEST_F(RightsAttacks, AVisitsLinkIsAWebAddressTheBookStores)
{
    // The link starts as NULL, so the check after the refusals notices even an empty text having
    // been stored.
    Server.Exec(QStringLiteral("INSERT INTO VIRTUAL_APPOINTMENT (ID, CLIENT_ID, VIRTUAL_LINK) VALUES (78, 101, NULL)"));
    const auto store = [&](const QString &ALink) {
        return Send(QStringLiteral("admin"), QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("UpdateInsigUrl"),
                    {78, ALink});
    };
    // Two addresses with other schemes, a text that is no address, and an empty text must each be
    // turned down.
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "not a link", ""})
        EXPECT_FALSE(store(QString::fromLatin1(link)).Ok) << link;
    EXPECT_TRUE(Scalar("SELECT VIRTUAL_LINK FROM VIRTUAL_APPOINTMENT WHERE ID = 78").isNull());
    EXPECT_TRUE(store(QStringLiteral("https://visits.example/xyz")).Ok);
    EXPECT_EQ(Scalar("SELECT VIRTUAL_LINK FROM VIRTUAL_APPOINTMENT WHERE ID = 78").toString(),
              QStringLiteral("https://visits.example/xyz"));
}

// What a session was found to hold is kept between its calls, yet every
// change the administrator saves counts from the session's very next call:
// a right taken from the user's role, the user moved to a role without it,
// and a new office where the right is not held. The call refused changes no
// row; a right given back lets the next call through again.
TEST_F(RightsAttacks, ARightChangedByTheAdministratorCountsFromTheSessionsVeryNextCall)
{
    const int cadams = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'").toInt();
    const int clinician = Scalar("SELECT ROLE_ID FROM KALMORA_USERS WHERE NAME = 'cadams'").toInt();
    const int billing = Scalar("SELECT ID FROM KALMORA_ROLES WHERE DESCRIPTION = 'Billing'").toInt();
    // A role that is not found reads as 0. Stopping here keeps the test from moving the user to a
    // role that does not exist, where the refusal would mean nothing.
    ASSERT_GT(billing, 0);
    // The changes below are made with the administrator's own save requests and not by SQL,
    // because it is such a save that has to reach the other user's open session.
    const QString admin = Tokens.value(QStringLiteral("admin"));
    // Numbers the notes, "Note 1", "Note 2" and so on, so that each save brings a text of its own.
    int text = 0;
    // The notes strip's save: the notes screen's add or edit right, or the client record's add.
    const auto note = [&] {
        return Send(QStringLiteral("cadams"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetContactNote"),
                    {101, 0, QStringLiteral("Note %1").arg(++text)});
    };
    // Saves one row of the permissions grid for a role at the first office. Each field is a name,
    // its old value and its new one; the role's ID goes into USER_ID, the column that elsewhere
    // holds a user's. AFlags has four letters, one for each name in the order of the array below.
    const auto notesRight = [&](int ARole, const char *AFlags) {
        const QString flags = QString::fromLatin1(AFlags);
        QList<std::tuple<const char *, QVariant, QVariant>> fields{
            {"USER_ID", ARole, ARole}, {"LOCATION_ID", Office, Office}, {"ACTION_ID", 10080, 10080}};
        const char *names[] = {"ACCESS_PRIVILEGE", "ADD_PRIVILEGE", "EDIT_PRIVILEGE", "DELETE_PRIVILEGE"};
        // The old values are read at each call, so giving the right back states the "N" that
        // taking it away has just written. The text behind qPrintable lives until the end of the
        // whole statement, long enough for Scalar to copy it.
        for (int i = 0; i < 4; ++i)
            fields.append({names[i], Scalar(qPrintable(QStringLiteral("SELECT %1 FROM KALMORA_PRIVILEGES WHERE USER_ID = "
                                                                      "%2 AND LOCATION_ID = %3 AND ACTION_ID = 10080")
                                                           .arg(QLatin1String(names[i]))
                                                           .arg(ARole)
                                                           .arg(Office))),
                           QString(flags[i])});
        return Pool.Call(SaveChange(admin, "SERVICE_SECURITY", "DATA_PERMISSIONS", "KALMORA_PRIVILEGES",
                                    "USER_ID;LOCATION_ID;ACTION_ID", fields));
    };
    // The key keeps its value and only ROLE_ID changes. Giving back is the same save with the two
    // roles exchanged.
    const auto role = [&](int AFrom, int ATo) {
        return Pool.Call(SaveChange(admin, "SERVICE_SECURITY", "USER_DETAIL", "KALMORA_USERS", "ID",
                                    {{"ID", cadams, cadams}, {"ROLE_ID", AFrom, ATo}}));
    };
    // Each GiveBack must fully undo its TakeAway, since the next case begins by requiring that the
    // note can be saved.
    const struct
    {
        const char *What;
        std::function<TSOAReply()> TakeAway, GiveBack;
    } cases[] = {
        {"the role's right taken away in the permissions grid", [&] { return notesRight(clinician, "NNNN"); },
         [&] { return notesRight(clinician, "YYYY"); }},
        {"the user moved to a role without it", [&] { return role(clinician, billing); },
         [&] { return role(billing, clinician); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // This first save makes the session look up its rights, so there is a kept answer that the
        // change has to overrule.
        const TSOAReply held = note();
        ASSERT_TRUE(held.Ok) << held.ErrorText.toStdString();
        const TSOAReply taken = c.TakeAway();
        ASSERT_TRUE(taken.Ok) << taken.ErrorText.toStdString();
        // Taken after the right is removed, because that save changes rows itself; what is
        // compared is the refused call alone.
        const QByteArray before = DatabaseHash(Server);
        const TSOAReply refused = note();
        EXPECT_TRUE(RefusedForRights(refused)) << refused.ErrorText.toStdString();
        EXPECT_EQ(DatabaseHash(Server), before);
        const TSOAReply given = c.GiveBack();
        ASSERT_TRUE(given.Ok) << given.ErrorText.toStdString();
        // Without this last call, a session that stayed refused for good after one change would go
        // unnoticed.
        const TSOAReply again = note();
        EXPECT_TRUE(again.Ok) << again.ErrorText.toStdString();
    }
    // A report of every office, run once by the administrator, shows his
    // offices' rows alone once an office is added where he holds none of its
    // rights, and nothing once he holds it nowhere.
    const QDate today = QDate::currentDate();
    // The administrator's session makes the same request three times. Only the offices and the
    // rights change between the calls, so a kept answer that had gone stale would show.
    const auto attendance = [&] {
        return Send(QStringLiteral("admin"), QStringLiteral("SERVICE_REPORT"), QStringLiteral("ClientAttendance"), {},
                    {P("StartDate", today.addYears(-1)), P("EndDate", today), P("FutureStartDate", today),
                     P("FutureEndDate", today.addMonths(1)), P("LocationID", 0)});
    };
    const TSOAReply everywhere = attendance();
    ASSERT_TRUE(everywhere.Ok) << everywhere.ErrorText.toStdString();
    // The office has to be added after the first run, which then serves as the yardstick for the
    // second.
    Server.AddLocation(QStringLiteral("Kalmora North"), QStringLiteral("NORTH"));
    const TSOAReply his = attendance();
    EXPECT_TRUE(his.Ok) << his.ErrorText.toStdString();
    EXPECT_EQ(his.ResultStream, everywhere.ResultStream);
    // Removes the right from all users and roles, so the administrator has it neither in his own
    // name nor through a role.
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE ACTION_ID = 30270"));
    const TSOAReply nowhere = attendance();
    EXPECT_TRUE(RefusedForRights(nowhere)) << nowhere.ErrorText.toStdString();
}

// The paths that once let a clinician, the front desk or a user without any
// right change or read what their rights do not cover, each tried as that
// user with the program's own requests: refused, and no row changes.
TEST_F(RightsAttacks, ThePathsAroundTheRightsAreClosedAndChangeNoRow)
{
    // These sign-ins come on top of what the fixture lists. The password is picked by the login's
    // first letter, so another name in this list would need a rule of its own. The wrapper ends
    // the test if a sign-in fails fatally.
    for (const char *user : {"dprice", "cadams"})
        ASSERT_NO_FATAL_FAILURE(SignIn(QString::fromLatin1(user),
                                       QString::fromLatin1(user[0] == 'd' ? "Dana#2026" : "Claire#2026")));
    // Dana Price is a clinician but not the author of the signed note 904.
    const int author = Scalar("SELECT PROVIDER_ID FROM PROGRESS_NOTE WHERE ID = 904").toInt();
    // A user with no provider reads as 0 and not as null. If this user were the author, the
    // refusals for "another clinician" below would test nothing.
    ASSERT_NE(Server.Scalar(QStringLiteral("SELECT COALESCE(PROVIDER_ID, 0) FROM KALMORA_USERS WHERE NAME = 'dprice'")).toInt(),
              author);
    // A paragraph tied to a fee is looked up so that CreateNoteFee has a real service to add; a
    // paragraph without one could be refused for a different reason.
    const QVariant paragraph = Scalar("SELECT MIN(PARAGRAPH_ID) FROM PARAGRAPH_FEE WHERE FEE_ID > 0");
    ASSERT_TRUE(paragraph.isValid() && !paragraph.isNull());
    // The text the note holds now is sent as the old value, so the save is well formed and only
    // the caller's right stands against it.
    const QVariant text = Scalar("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = 903");
    // Prepares a save without sending it. The table below is built once, while each request has to
    // run between its own two hashes. The optional kind turns the save into another sort of
    // change, here a deletion.
    const auto save = [&](const char *AUser, const char *AService, const char *AFunc, const char *ATable,
                          const QList<std::tuple<const char *, QVariant, QVariant>> &AFields,
                          std::optional<TUpdateStatus> AKind = std::nullopt) {
        // Captured by copy, because the inner function runs after the outer one has returned and
        // its parameters are gone. This also copies the field list, though it was passed by
        // reference.
        return [=, this] {
            return Pool.Call(SaveChange(Tokens.value(QString::fromLatin1(AUser)), AService, AFunc, ATable, "ID", AFields, AKind));
        };
    };
    const auto call = [&](const char *AUser, const char *AService, const char *AFunc, const QVariantList &AArgs) {
        return [=, this] { return Send(QString::fromLatin1(AUser), QString::fromLatin1(AService), QString::fromLatin1(AFunc), AArgs); };
    };
    // The old values are empty because this is a new row. It is sent under functions that do not
    // keep this table, so accepting it would mean that a function's name alone opens any table to
    // a save.
    const QList<std::tuple<const char *, QVariant, QVariant>> salutation{{"ID", QVariant(), 99001},
                                                                         {"DESCRIPTION", QVariant(), QStringLiteral("Dr")}};
    const struct
    {
        const char *What;
        std::function<TSOAReply()> Try;
    } paths[] = {
        {"1: a clinician hard-deletes an unsigned note", call("dprice", "SERVICE_HOUSEKEEPING", "DeleteRecord",
                                                             {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("903")})},
        {"1: nor may the administrator", call("admin", "SERVICE_HOUSEKEEPING", "DeleteRecord",
                                              {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("903")})},
        {"1: a save deleting the note's row", save("dprice", "SERVICE_DOCUMENTATION", "PROGRESSNOTE_DETAIL",
                                                   "PROGRESS_NOTE", {{"ID", 903, 903}}, usDeleted)},
        {"2: the front desk rewrites a clinician's note",
         save("maria", "SERVICE_DOCUMENTATION", "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
              {{"ID", 903, 903}, {"SUBJECTIVE_TEXT", text, QStringLiteral("Rewritten.")}})},
        {"3: every client's name without a right", call("nobody", "SERVICE_LOOKUP", "Contact", {QStringLiteral("PT")})},
        {"3: every guardian's", call("nobody", "SERVICE_LOOKUP", "Contact", {QStringLiteral("GU")})},
        {"4: a save naming a batch's creation", save("maria", "SERVICE_OPERATION", "CreateInvoiceBatch", "SALUTATION", salutation)},
        {"4: a save naming the portal's fee list", save("maria", "SERVICE_LOOKUP", "WEBPORTAL_FEES", "SALUTATION", salutation)},
        {"4: a save naming a queue", save("nobody", "SERVICE_OPERATION", "BeginQueue", "SALUTATION", salutation)},
        {"5: the front desk overwrites a signed note's stored copy",
         save("maria", "SERVICE_STORAGE", "STORAGE_DETAIL", "DOC_STORAGE",
              {{"ID", 9041, 9041}, {"STORAGE_CONTENT", QVariant(), QByteArray("forged")}})},
        {"6: services added to a signed note by the front desk",
         call("maria", "SERVICE_DOCUMENTATION", "CreateNoteFee", {904, paragraph, QStringLiteral("Y")})},
        {"6: and by another clinician",
         call("dprice", "SERVICE_DOCUMENTATION", "CreateNoteFee", {904, paragraph, QStringLiteral("Y")})},
        {"7: a lock without a right", call("nobody", "SERVICE_SECURITY", "LockProcess",
                                           {10016, 903, QDateTime::currentDateTime()})},
        {"8: a queue past its bound", call("nobody", "SERVICE_OPERATION", "BeginQueue",
                                           {QStringLiteral("1,").repeated(100001)})},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.What);
        const QByteArray before = DatabaseHash(Server);
        // The request is sent here and not when the table was built. An Ok reply without a value
        // reads as 0, which is not below 0, so a call that quietly succeeds still fails the next
        // check.
        const TSOAReply reply = p.Try();
        // Refused: an error, or the queue's answer below 0.
        EXPECT_TRUE(!reply.Ok || reply.Value.toInt() < 0) << reply.ErrorText.toStdString();
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    // 5: a clinician who is not the author purges the stored copy: nothing goes.
    const QByteArray before = DatabaseHash(Server);
    // Purging may answer without an error, so the value is checked instead: 0 files removed.
    const TSOAReply purged = Send(QStringLiteral("dprice"), QStringLiteral("SERVICE_STORAGE"),
                                  QStringLiteral("PurgeStorages"), {QStringLiteral("9041")});
    EXPECT_EQ(VarToInt(purged.Value), 0) << purged.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
    // An unchanged hash would also fit a copy that had never been there; this shows that file 9041
    // exists.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = 9041").toInt(), 1);
}

// A record one session holds is saved by no other, whatever its rights; the
// refusal names the holder. Its locks and queues go with the session.
TEST_F(RightsAttacks, ALockedNoteRefusesOtherSessionsAndLocksAndQueuesGoWithTheSession)
{
    // A lock is answered with a text: empty means granted. Ok by itself is therefore not enough,
    // and both are required before the test goes on.
    const TSOAReply locked = Send(QStringLiteral("cadams"), QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                                  {10016, 903, QDateTime::currentDateTime()});
    ASSERT_TRUE(locked.Ok) << locked.ErrorText.toStdString();
    ASSERT_TRUE(VarToStr(locked.Value).isEmpty());
    // A user who may only read notes is refused the lock, held or free: a
    // refusal is an error, never the empty answer that grants it, and no
    // row changes.
    const int maria = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'").toInt();
    Server.SetPrivilege(maria, Office, 10016, 0x8000);
    // The first note is the one locked above, the second is free, so the refusal cannot come
    // merely from the lock being taken.
    for (int note : {903, 902}) {
        const QByteArray unlocked = DatabaseHash(Server);
        const TSOAReply viewed = Send(QStringLiteral("maria"), QStringLiteral("SERVICE_SECURITY"),
                                      QStringLiteral("LockProcess"), {10016, note, QDateTime::currentDateTime()});
        EXPECT_TRUE(RefusedForRights(viewed)) << note << ": " << viewed.ErrorText.toStdString();
        EXPECT_EQ(DatabaseHash(Server), unlocked);
    }
    const QVariant text = Scalar("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = 903");
    const QByteArray before = DatabaseHash(Server);
    // The administrator may save this note, as the identical save at the end of the test shows.
    // What stops it here is the other session's lock.
    const TSOAReply saved = Pool.Call(SaveChange(Tokens.value(QStringLiteral("admin")), "SERVICE_DOCUMENTATION",
                                                 "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE", "ID",
                                                 {{"ID", 903, 903}, {"SUBJECTIVE_TEXT", text, QStringLiteral("Mine now.")}}));
    EXPECT_FALSE(saved.Ok);
    EXPECT_TRUE(saved.ErrorText.contains(QLatin1String("locked by cadams"))) << saved.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
    // Begun in the session that holds the lock, so that one logout has both a lock and a queue to
    // clear away.
    const TSOAReply queued = Send(QStringLiteral("cadams"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                  {QStringLiteral("101,102,103")});
    ASSERT_GT(VarToInt(queued.Value), 0) << queued.ErrorText.toStdString();
    // The reply is not checked; the two counts that follow tell whether the logout cleaned up.
    Send(QStringLiteral("cadams"), QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Logout"), {});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE RECORD_ID = 903").toInt(), 0);
    // The whole table can be counted because this test begins no other queue.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ID_QUEUES").toInt(), 0);
    // The holder gone, the save goes through.
    const TSOAReply after = Pool.Call(SaveChange(Tokens.value(QStringLiteral("admin")), "SERVICE_DOCUMENTATION",
                                                 "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE", "ID",
                                                 {{"ID", 903, 903}, {"SUBJECTIVE_TEXT", text, QStringLiteral("Mine now.")}}));
    // User, old text and new text are the same as in the refused save. The lock's removal is the
    // one thing that differs.
    EXPECT_TRUE(after.Ok) << after.ErrorText.toStdString();
}

// One table holds every kind of contact: archiving, restoring or changing a
// contact through the record operations needs the right of the screen that
// keeps its kind. A user holding every right of the other kinds' screens is
// refused and no row changes; the kind's own screen's right lets it through.
TEST_F(RightsAttacks, AContactIsArchivedOnlyWithTheRightOfTheScreenThatKeepsItsKind)
{
    // Pairs each kind of contact with the screen that keeps it. Some kinds share a screen, so the
    // ten kinds have eight screens between them. A new kind belongs here too, but at the end: the
    // last checks name contacts by their place in this table.
    const struct
    {
        const char *Kind;
        int Screen;
    } kinds[] = {{"PT", 10011}, {"GU", 10011}, {"GP", 10101}, {"PA", 10021}, {"AJ", 10051},
                 {"DR", 10041}, {"XX", 10051}, {"PR", 11151}, {"LO", 11141}, {"TL", 12301}};
    const int nobody = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'nobody'").toInt();
    // Replaces the user's rights instead of adding to them: old rows go first, so after each call
    // exactly the listed screens are held, at the first office.
    const auto grant = [&](const QList<int> &AScreens) {
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {nobody});
        for (int screen : AScreens)
            Server.SetPrivilege(nobody, Office, screen, 0x8000 | 7);
    };
    const auto housekeeping = [&](const char *AFunc, const QVariantList &AArgs) {
        return Send(QStringLiteral("nobody"), QStringLiteral("SERVICE_HOUSEKEEPING"), QString::fromLatin1(AFunc), AArgs);
    };
    // Counted up before use, so the first kind gets 990101, the sixth 990106 and the seventh
    // 990107. The checks after the loop rely on these numbers.
    int id = 990100;
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.Kind);
        const QString contact = QString::number(++id);
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, DELETED) VALUES (?, ?, 'Kind', 'N')"),
                    {id, QString::fromLatin1(k.Kind)});
        // Collects the other screens, comparing by screen and not by kind. In the round for "PT"
        // the screen 10011 is left out although "GU" is kept there too; granting it for "GU" would
        // let the "PT" contact through.
        QList<int> others;
        for (const auto &o : kinds)
            if (o.Screen != k.Screen && !others.contains(o.Screen))
                others << o.Screen;
        grant(others);
        // Both the new contact and the changed rights are rows, so the hash is taken after them.
        const QByteArray before = DatabaseHash(Server);
        // The three requests are sent, in this order, while the list is being built and before any
        // reply is checked. The hash after the loop therefore covers them together.
        for (const TSOAReply &refused :
             {housekeeping("ArchiveRecord", {QStringLiteral("TBL_CONTACT"), contact}),
              housekeeping("RestoreRecord", {QStringLiteral("TBL_CONTACT"), contact}),
              housekeeping("UpdateRecord", {QStringLiteral("TBL_CONTACT"), QStringLiteral("LAST_NAME='Changed'"),
                                            QStringLiteral("ID=") + contact})})
            EXPECT_TRUE(RefusedForRights(refused)) << refused.ErrorText.toStdString();
        EXPECT_EQ(DatabaseHash(Server), before);
        // Now the kind's own screen alone. Together with the refusals above, this shows that the
        // one screen is both needed and enough.
        grant({k.Screen});
        const TSOAReply archived = housekeeping("ArchiveRecord", {QStringLiteral("TBL_CONTACT"), contact});
        EXPECT_TRUE(archived.Ok) << archived.ErrorText.toStdString();
        // Archiving keeps the row and sets DELETED to "Y", so the contact is still there to be
        // read by its ID.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM CONTACT WHERE ID = ?"), {id}).toString(), QStringLiteral("Y"));
    }
    // Contacts of two kinds at once (a client and a doctor), or a contact
    // made another kind (another contact made a client), need a screen that
    // keeps both.
    grant({10051, 10041});
    const QByteArray before = DatabaseHash(Server);
    // The user holds 10041 and 10051. Contact 990106 is covered by 10041 but 990101 needs 10011,
    // so the pair is refused as a whole. Contact 990107 is covered by 10051 as it stands, but the
    // kind it would become needs 10011 as well.
    for (const TSOAReply &refused :
         {housekeeping("RestoreRecord", {QStringLiteral("TBL_CONTACT"), QStringLiteral("990101, 990106")}),
          housekeeping("UpdateRecord", {QStringLiteral("TBL_CONTACT"), QStringLiteral("CONTACT_TYPE='PT'"),
                                        QStringLiteral("ID=990107")})})
        EXPECT_TRUE(RefusedForRights(refused)) << refused.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
}

// The portal's set-up lists and the reminder list are reads: read by a user
// with every right, each changes no row. An office's and a fee's portal rows
// come with the office or fee, so the lists show them without writing.
TEST_F(RightsAttacks, TheSettingsListsAndTheReminderListChangeNoRowWhenRead)
{
    const int admin = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'").toInt();
    // Builds the query by hand, since some of these lists take no parameters and Send would turn
    // an empty list into a plain call.
    const auto read = [&](const char *AFunc, const QList<TSOAParam> &AParams) {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = QStringLiteral("SERVICE_LOOKUP");
        r.Func = QString::fromLatin1(AFunc);
        r.Statement = QLatin1Char('@') + r.Func;
        r.Params = AParams;
        r.Token = Tokens.value(QStringLiteral("admin"));
        return Pool.Call(r);
    };
    // The reminder list appears twice so that both of the view options sent here, 0 and 1, are
    // read.
    const struct
    {
        const char *Func;
        QList<TSOAParam> Params;
    } lists[] = {
        {"WEBPORTAL_FEES", {P("CountryID", 1)}},
        {"WEBPORTAL_LOCATIONS", {}},
        {"WEBPORTAL_ZARIRUDARIREDS", {}},
        {"WEB_COLORS", {}},
        {"REMINDER", {P("UserID", admin), P("ViewOption", 0)}},
        {"REMINDER", {P("UserID", admin), P("ViewOption", 1)}},
    };
    // Run twice: on the data as it stands, and again after a fee and an office are added, when a
    // list that fills in missing rows while reading would have the most to write.
    const auto readAll = [&] {
        for (const auto &l : lists) {
            SCOPED_TRACE(l.Func);
            const QByteArray before = DatabaseHash(Server);
            const TSOAReply reply = read(l.Func, l.Params);
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            EXPECT_EQ(DatabaseHash(Server), before);
        }
    };
    readAll();
    // Every fee and office already has its portal rows.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM FEE F WHERE NOT EXISTS (SELECT 1 FROM FEE_WEBORDERS W WHERE W.FEE_ID = F.ID)").toInt(), 0);
    Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION) VALUES (990201, 'ZZPORTAL', 'Portal visit')"));
    // The new office's ID is kept, since the checks below look for its portal rows by it.
    const int office = Server.AddLocation(QStringLiteral("Kalmora West"), QStringLiteral("WEST"));
    // These counts have to come before the second reading. After it, a row written by a list could
    // not be told from one that came with the fee or office.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM FEE_WEBORDERS WHERE FEE_ID = 990201").toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATION_WEBORDERS WHERE LOCATION_ID = ?"), {office}).toInt(), 1);
    // The payment row is found under the office's own ID; it has no separate office column in this
    // query.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WEB_PAYMENT_GATEWAY WHERE ID = ?"), {office}).toInt(), 1);
    readAll();
}

// A stored file is saved as two rows under one ID, the file's content first
// and its document row second. A document row refused takes the content its
// session has just stored with it; another session's refusal takes nothing,
// and a document saved keeps its file.
TEST_F(RightsAttacks, ARefusedDocumentLeavesNoStoredFileBehind)
{
    const int nobody = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'nobody'").toInt();
    // The portal publishing right stores files, but makes no document.
    Server.SetPrivilege(nobody, Office, 22012, 0x8000 | 1);
    // The first of the two saves: a new row, hence no old values, holding the file's content.
    const auto file = [&](const char *AUser, int AID) {
        return Pool.Call(SaveChange(Tokens.value(QString::fromLatin1(AUser)), "SERVICE_STORAGE", "STORAGE_DETAIL",
                                    "DOC_STORAGE", "ID", {{"ID", QVariant(), AID}, {"STORAGE_CONTENT", QVariant(), QByteArray("scan")}}));
    };
    // The second save, which must carry the same ID as the file. Nothing else in the two requests
    // ties them together.
    const auto document = [&](const char *AUser, int AID) {
        return Pool.Call(SaveChange(Tokens.value(QString::fromLatin1(AUser)), "SERVICE_DOCUMENTATION", "DOCUMENT_DETAIL",
                                    "DOCUMENT", "ID",
                                    {{"ID", QVariant(), AID}, {"DESCRIPTION", QVariant(), QStringLiteral("Referral letter")}}));
    };
    // Counts rows by ID, so 1 means the file is kept and 0 that it was taken away.
    const auto stored = [&](int AID) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {AID}).toInt();
    };
    // Taken after the right is granted and before the file is saved, so equality at the end means
    // that the pair of saves left nothing at all behind.
    const QByteArray before = DatabaseHash(Server);
    const TSOAReply saved = file("nobody", 990301);
    ASSERT_TRUE(saved.Ok) << saved.ErrorText.toStdString();
    EXPECT_EQ(stored(990301), 1);
    EXPECT_FALSE(document("nobody", 990301).Ok);
    EXPECT_EQ(stored(990301), 0);
    EXPECT_EQ(DatabaseHash(Server), before);

    ASSERT_TRUE(file("nobody", 990302).Ok);
    // The document is refused to a different user from the one who stored the file. Were the file
    // removed here, anyone could delete another's upload by sending a document that is bound to be
    // refused.
    EXPECT_FALSE(document("maria", 990302).Ok);
    EXPECT_EQ(stored(990302), 1) << "another session's file";

    // With this further right the same user may save documents as well, so the pair now succeeds.
    Server.SetPrivilege(nobody, Office, 10017, 0x8000 | 1);
    // A fresh ID is used because the file under 990302 is still stored from the step before.
    ASSERT_TRUE(file("nobody", 990303).Ok);
    const TSOAReply made = document("nobody", 990303);
    EXPECT_TRUE(made.Ok) << made.ErrorText.toStdString();
    EXPECT_EQ(stored(990303), 1);
}

// A user's record of an invoice setting he never saved reads as the
// defaults without being written, and his first save stores it.
TEST_F(RightsAttacks, AnInvoiceSettingNeverSavedIsStoredByItsFirstSave)
{
    const int admin = Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'").toInt();
    // Makes sure the setting counts as never saved, even if the demo data brings a row for it.
    Server.Exec(QStringLiteral("DELETE FROM USER_INVOICESETTING WHERE USER_ID = ? AND INVOICESETTING_ID = 7"), {admin});
    const QByteArray before = DatabaseHash(Server);
    const TSOAReply read = Send(QStringLiteral("admin"), QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("HCFASettings"), {},
                                {P("UserID", admin)});
    ASSERT_TRUE(read.Ok) << read.ErrorText.toStdString();
    // Reading the settings must not create the missing row; the save below has to find it still
    // absent.
    EXPECT_EQ(DatabaseHash(Server), before);
    // The save is worded as a change to an existing row: the keys are given as old and new alike,
    // and the offset goes from the default 0 to 2. As there is no such row yet, the server has to
    // insert one where a plain update would touch nothing.
    const TSOAReply saved = Pool.Call(SaveChange(Tokens.value(QStringLiteral("admin")), "SERVICE_LOOKUP",
                                                 "USER_INVOICESETTING", "USER_INVOICESETTING", "USER_ID;INVOICESETTING_ID",
                                                 {{"USER_ID", admin, admin}, {"INVOICESETTING_ID", 7, 7},
                                                  {"HORZ_OFFSET", 0, 2}}));
    EXPECT_TRUE(saved.Ok) << saved.ErrorText.toStdString();
    // A row that was never stored would read as 0 here, so the 2 proves both that the row exists
    // and that it holds the new offset.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT HORZ_OFFSET FROM USER_INVOICESETTING WHERE USER_ID = ? AND "
                                           "INVOICESETTING_ID = 7"),
                            {admin})
                  .toInt(),
              2);
}
