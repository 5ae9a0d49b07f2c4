// The server under a hostile caller and a flaky network: no request without
// a session, no write without the rights of the screen that owns the table,
// saves applied exactly once however often they arrive, a stop that lets a
// running save finish, sessions that end when idle, and password hashes.
#include "../ServerFixture.h"

#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerSignInGuard.h"
#include "Seams.h"

#include "Catalogue/KalmoraServices.h"
#include "Catalogue/KalmoraTableRights.h"
#include "SOADataStream.h"
#include "SOAPool.h"
#include "SOASocket.h"
#include "TestRelay.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/evp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace SaveGuardTestLocal {

const QString Security = QStringLiteral("SERVICE_SECURITY");
const QString Housekeeping = QStringLiteral("SERVICE_HOUSEKEEPING");

// A fresh pool is opened for each request and goes when the call returns, so no connection carries
// over from one request to the next. What ties requests to a session is the token inside them.
// When the reply is lost for good, pool.Call throws ESOATransportError, which passes through to
// the test.
TSOAReply Send(int APort, const TSOARequest &ARequest)
{
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, APort);
    return pool.Call(ARequest);
}

// Kind is left at its default, a plain function call; a test that wants a query sets Kind to
// rkQuery afterwards. Without AToken the request goes out with no session.
TSOARequest Call(const QString &AService, const QString &AFunc, const QVariantList &AArgs, const QString &AToken = {})
{
    TSOARequest r;
    r.Service = AService;
    r.Func = AFunc;
    r.Token = AToken;
    r.Args = AArgs;
    return r;
}

// The token of a raw sign-in, empty when refused.
QString SignIn(int APort, const QString &AUser, const QString &APassword)
{
    // Ok is not looked at here, so a refusal of whatever kind ends as an empty token. Callers
    // assert that the token is not empty, since otherwise later refusals would pass for the wrong
    // reason: no session instead of no right.
    const TSOAReply r = Send(APort, Call(Security, QStringLiteral("Login"),
                                         {AUser, APassword, QStringLiteral("127.0.0.1"), 0, QDateTime::currentDateTime(), 2}));
    return r.NewToken;
}

// A save of rows of one table through a function, as the client sends it.
TSOARequest Save(const QString &AService, const QString &AFunc, const QString &AToken, const TSOAChangeSet &ASet)
{
    // SaveRequest takes the token first, while this helper takes it third, in the same place for
    // each save below.
    return SaveRequest(AToken, AService, AFunc, ASet);
}

// One inserted row granting a role all four rights on an action in one office. The role's number
// goes into USER_ID, the column that also holds user numbers; PRIVILEGE_TYPE 'R' is what marks the
// row as a role's.
TSOAChangeSet PrivilegeRow(int ARoleID, int ALocationID, int AActionID)
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("KALMORA_PRIVILEGES");
    set.KeyFields = QStringLiteral("USER_ID;LOCATION_ID;ACTION_ID");
    // The order of the two loops is the order of c.Values below: three integers first, then the
    // five one-letter texts. A field added to one must be added to the other at the same place.
    for (const char *f : {"USER_ID", "LOCATION_ID", "ACTION_ID"})
        set.Fields.append({QString::fromLatin1(f), ftInteger, 0, QStringLiteral("KALMORA_PRIVILEGES.") + f, false, false});
    for (const char *f : {"ACCESS_PRIVILEGE", "ADD_PRIVILEGE", "EDIT_PRIVILEGE", "DELETE_PRIVILEGE", "PRIVILEGE_TYPE"})
        set.Fields.append({QString::fromLatin1(f), ftString, 1, QStringLiteral("KALMORA_PRIVILEGES.") + f, false, false});
    TSOAChange c;
    c.Kind = usInserted;
    c.Values = {ARoleID, ALocationID, AActionID, QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("Y"),
                QStringLiteral("Y"), QStringLiteral("R")};
    set.Changes.push_back(c);
    return set;
}

// Inserts ACount rows with running IDs, and codes made from the IDs so that they differ too:
// (7100, 2) gives 7100 "B7100" and 7101 "B7101". A count of 0 gives a set with fields but no rows.
// Without ARequestID the server has nothing to recognise a repeated save by, and the client does
// not resend it.
TSOAChangeSet BodyPartRows(int AFirstID, int ACount, const QString &ARequestID = {})
{
    TSOAChangeSet set;
    set.RequestID = ARequestID;
    set.TableName = QStringLiteral("BODYPART");
    set.KeyFields = QStringLiteral("ID");
    // The first field is the key and the second the code, declared with 16 characters. Tests reach
    // into Values by this order, Values[1] being the code.
    set.Fields = {{QStringLiteral("ID"), ftInteger, 0, QStringLiteral("BODYPART.ID"), true, false},
                  {QStringLiteral("CODE"), ftString, 16, QStringLiteral("BODYPART.CODE"), false, false}};
    for (int i = 0; i < ACount; ++i) {
        TSOAChange c;
        c.Kind = usInserted;
        c.Values = {AFirstID + i, QStringLiteral("B%1").arg(AFirstID + i)};
        set.Changes.push_back(c);
    }
    return set;
}


// ---------------------------------------------------------------- sessions and rights (demo data)

class DemoRightsTest : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    // Session tokens, not user numbers. In the tests built on ServerTest, Admin is a user number
    // passed to SetPrivilege, so code cannot be moved between the two fixtures as it stands.
    QString Admin, FrontDesk;
    int FrontDeskRole = 0;

    void SetUp() override
    {
        // An in-memory database gives each test its own data. Port 0 lets the system pick a free
        // port, which is why requests ask Server.Port() for it. The users signed in below come
        // with the demo data that the last argument asks for.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Admin = SignIn(Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"));
        FrontDesk = SignIn(Server.Port(), QStringLiteral("maria"), QStringLiteral("Maria#2026"));
        ASSERT_FALSE(Admin.isEmpty());
        ASSERT_FALSE(FrontDesk.isEmpty());
        FrontDeskRole = Server.Scalar(QStringLiteral("SELECT ROLE_ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
        // A null ROLE_ID would read as 0. Privileges() would then find no rows whatever the server
        // did, and the tests expecting 0 would prove nothing.
        ASSERT_GT(FrontDeskRole, 0);
    }
    // Counts the rows in the database itself, past the server's rights checks, so a write that was
    // answered with a refusal but still stored would show. Offices are not told apart: a row for
    // any location counts.
    int Privileges(int AActionID)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND ACTION_ID = ?"),
                             {FrontDeskRole, AActionID})
            .toInt();
    }
};

TEST_F(DemoRightsTest, ChangeStreamWithoutSessionOrNamingASignInFunctionIsRefused)
{
    // Login and ServerVersion may be called without a session, but the exemption belongs to the
    // plain call and not to the name. A request that carries rows is refused under these names as
    // under DATA_PERMISSIONS, and a token the server never gave out counts as none.
    const struct
    {
        const char *Func;
        const char *Token;
    } cases[] = {{"DATA_PERMISSIONS", ""}, {"Login", ""}, {"ServerVersion", ""}, {"Login", "forged-token"}};
    for (const auto &k : cases) {
        const TSOAReply r = Send(Server.Port(), Save(Security, QString::fromLatin1(k.Func), QString::fromLatin1(k.Token),
                                                     PrivilegeRow(FrontDeskRole, 1, 11201)));
        EXPECT_FALSE(r.Ok) << k.Func;
        EXPECT_EQ(r.ErrorCode, ESOAError::SessionGoneCode) << k.Func;
    }
    // A query naming a sign-in function is no sign-in either.
    TSOARequest q = Call(Security, QStringLiteral("Login"), {});
    q.Kind = TSOARequest::rkQuery;
    EXPECT_EQ(Send(Server.Port(), q).ErrorCode, ESOAError::SessionGoneCode);
    // The four saves all tried to insert a row for this action. The demo role starts without one,
    // so 0 means that none of them got through.
    EXPECT_EQ(Privileges(11201), 0);
    // A plain sign-in call still needs none.
    EXPECT_TRUE(Send(Server.Port(), Call(Security, QStringLiteral("ServerVersion"), {})).Ok);
}

// Five writes reach the security tables by different ways: two saves of rows and three function
// calls. They are sent first as Front Desk and then, built the same way, as the administrator. The
// second round shows that the requests are well formed, so that the refusals of the first can only
// come from the rights.
TEST_F(DemoRightsTest, FrontDeskCannotWriteSecurityRowsOrPasswordsAdministratorCan)
{
    const int adminID = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    // Kept from before the first round, to be compared byte for byte afterwards. A password set
    // again to the same text would still pass CheckPassword but would normally have another hash,
    // because of its new salt.
    const QByteArray adminHash =
        Server.Scalar(QStringLiteral("SELECT PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {adminID}).toByteArray();
    TSOAChangeSet role;
    role.TableName = QStringLiteral("KALMORA_ROLES");
    role.KeyFields = QStringLiteral("ID");
    role.Fields = {{QStringLiteral("ID"), ftInteger, 0, QString(), true, false},
                   {QStringLiteral("DESCRIPTION"), ftString, 64, QString(), false, false}};
    TSOAChange newRole;
    newRole.Kind = usInserted;
    newRole.Values = {900, QStringLiteral("Superusers")};
    role.Changes.push_back(newRole);

    struct TWrite
    {
        const char *What;
        TSOARequest Request;
    };
    // Built anew for each round because the token is part of every request. The order matters in
    // the administrator's round: the third write gives the admin user the Front Desk role, and the
    // two after it must still be allowed.
    auto writes = [&](const QString &AToken) {
        return std::vector<TWrite>{
            {"privilege row", Save(Security, QStringLiteral("DATA_PERMISSIONS"), AToken, PrivilegeRow(FrontDeskRole, 1, 11201))},
            {"role row", Save(Security, QStringLiteral("KALMORA_ROLES"), AToken, role)},
            {"user's role", Call(Housekeeping, QStringLiteral("UpdateRecord"),
                                 {QStringLiteral("TBL_USERS"), QStringLiteral("ROLE_ID=%1").arg(FrontDeskRole),
                                  QStringLiteral("NAME='admin'")},
                                 AToken)},
            {"copied privileges", Call(Security, QStringLiteral("CopyRole"), {103, FrontDeskRole}, AToken)},
            {"another's password", Call(Security, QStringLiteral("SetUserPassword"), {adminID, QStringLiteral("x")}, AToken)},
        };
    };
    for (TWrite &w : writes(FrontDesk)) {
        const TSOAReply r = Send(Server.Port(), w.Request);
        EXPECT_FALSE(r.Ok) << w.What;
        // Refused by the function's entry, or by the table's rights for a save.
        EXPECT_TRUE(r.ErrorText.contains(QLatin1String("not allowed")) || r.ErrorText.contains(QLatin1String("no right")))
            << w.What << ": " << r.ErrorText.toStdString();
    }
    // Nothing changed.
    EXPECT_EQ(Privileges(11201), 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_ROLES WHERE ID = 900")).toInt(), 0);
    // The demo administrator has no role, so null shows that the UpdateRecord call did not run.
    // After the administrator's own round the same column holds the Front Desk role.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT ROLE_ID FROM KALMORA_USERS WHERE ID = ?"), {adminID}).isNull());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {adminID})
                  .toByteArray(),
              adminHash);
    // Changing a password needs the old one and one's own name.
    EXPECT_EQ(Send(Server.Port(), Call(Security, QStringLiteral("ChangePassword"),
                                       {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("x")}, FrontDesk))
                  .Value.toInt(),
              0);
    // The 0 expected above would also come from an empty value, so the old password is tried as
    // well: it must still open the account.
    EXPECT_TRUE(Server.CheckPassword(adminID, QStringLiteral("admin")));

    // The administrator holds every right.
    for (TWrite &w : writes(Admin)) {
        const TSOAReply r = Send(Server.Port(), w.Request);
        EXPECT_TRUE(r.Ok) << w.What << ": " << r.ErrorText.toStdString();
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_ROLES WHERE ID = 900")).toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ROLE_ID FROM KALMORA_USERS WHERE ID = ?"), {adminID}).toInt(),
              FrontDeskRole);
    EXPECT_TRUE(Server.CheckPassword(adminID, QStringLiteral("x")));
}

TEST_F(DemoRightsTest, OrdinarySavesFollowTheRightsOfTheOwningScreen)
{
    // Front Desk may add and edit clients' contacts but not delete them, and
    // may not touch the body-part list at all.
    Server.Exec(QStringLiteral("INSERT INTO BODYPART (ID, CODE) VALUES (7001, 'KN')"));
    TSOAChangeSet removal = BodyPartRows(7001, 1);
    // Turns the insert into a delete. The originals say "B7001" while the stored code is "KN", and
    // the administrator's delete below still removes the row, so a row is found by its key and not
    // by comparing its other fields.
    removal.Changes[0].Kind = usDeleted;
    removal.Changes[0].OriginalValues = removal.Changes[0].Values;
    const TSOAReply refused = Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), FrontDesk, removal));
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.ErrorText.startsWith(QLatin1String("You have no right to"))) << refused.ErrorText.toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART WHERE ID = 7001")).toInt(), 1);
    // Archiving is a second way to take a row off the list, through a function and not a change
    // set. It needs its own check, and the DELETED column read next shows whether it had any
    // effect.
    EXPECT_FALSE(Send(Server.Port(), Call(Housekeeping, QStringLiteral("ArchiveRecord"),
                                          {QStringLiteral("TBL_BODYPART"), QStringLiteral("7001")}, FrontDesk))
                     .Ok);
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT DELETED FROM BODYPART WHERE ID = 7001")).isNull());
    // The very change set refused above is accepted with another token, so nothing but the
    // session's rights decided.
    EXPECT_TRUE(Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), Admin, removal)).Ok);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART WHERE ID = 7001")).toInt(), 0);

    // A user's own settings row is his to change; another user's is not.
    const int maria = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
    const int cadams = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    // The set names KALMORA_USERS with key ID, but sent through USER_SETTING it lands in
    // USER_SETTINGS under USERID, as the queries below read it. The owner of the row is thus known
    // from the key value, AUserID.
    auto settings = [](int AUserID) {
        TSOAChangeSet set;
        set.TableName = QStringLiteral("KALMORA_USERS");
        set.KeyFields = QStringLiteral("ID");
        set.Fields = {{QStringLiteral("ID"), ftInteger, 0, QString(), true, false},
                      {QStringLiteral("NOTES_MAX_LINES"), ftInteger, 0, QString(), false, false}};
        TSOAChange c;
        c.Kind = usModified;
        c.Values = {AUserID, 9};
        c.OriginalValues = {AUserID, 3};
        set.Changes.push_back(c);
        return set;
    };
    // Both users need a settings row for the change to have something to modify. OR IGNORE leaves
    // a row that the demo data already has as it is.
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?), (?)"), {maria, cadams});
    EXPECT_TRUE(Send(Server.Port(), Save(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("USER_SETTING"), FrontDesk,
                                         settings(maria)))
                    .Ok);
    EXPECT_FALSE(Send(Server.Port(), Save(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("USER_SETTING"), FrontDesk,
                                          settings(cadams)))
                     .Ok);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NOTES_MAX_LINES FROM USER_SETTINGS WHERE USERID = ?"), {maria}).toInt(), 9);
    // The value before the save is not fixed by this test, so it only asks that the refused 9 did
    // not arrive; a null reads as 0 and passes too.
    EXPECT_NE(Server.Scalar(QStringLiteral("SELECT NOTES_MAX_LINES FROM USER_SETTINGS WHERE USERID = ?"), {cadams}).toInt(), 9);
}

TEST_F(DemoRightsTest, RowsAreReadOnlyForASessionThatMayWriteTheTable)
{
    // Rows cut off after the first: a stream the server would refuse as
    // malformed, but only once the rights allow it to read that far.
    QByteArray cut = SOAEncodeChanges(BodyPartRows(7100, 2));
    // Three bytes off the end leave the second row incomplete, while the start of the stream still
    // names the table. That is enough for the rights check and too little for reading all the
    // rows.
    cut.chop(3);
    const TSOAReply refused = Send(Server.Port(), [&] {
        // Save gets an empty set and its bytes are then replaced by hand, since encoding a set
        // would only ever give a complete stream.
        TSOARequest r = Save(Housekeeping, QStringLiteral("BODYPART"), FrontDesk, {});
        r.Changes = cut;
        return r;
    }());
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.ErrorText.contains(QLatin1String("no right"))) << refused.ErrorText.toStdString();
    TSOARequest admin = Save(Housekeeping, QStringLiteral("BODYPART"), Admin, {});
    admin.Changes = cut;
    const TSOAReply malformed = Send(Server.Port(), admin);
    EXPECT_FALSE(malformed.Ok);
    // The same bytes give another error once the session may write the table. This shows that the
    // rights are checked before the rows are read: if the order were turned round, Front Desk too
    // would get this message.
    EXPECT_TRUE(malformed.ErrorText.contains(QLatin1String("Invalid change stream"))) << malformed.ErrorText.toStdString();

    // A change set without rows is a write too: it stores its request ID.
    const TSOAReply empty = Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), FrontDesk,
                                                     BodyPartRows(7100, 0, QStringLiteral("empty-1"))));
    EXPECT_FALSE(empty.Ok);
    EXPECT_TRUE(empty.ErrorText.contains(QLatin1String("no right"))) << empty.ErrorText.toStdString();
    // Had the refused save left a reply under its ID, sending it again would be answered from
    // there and not checked anew.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_REPLIES WHERE REQUEST_ID = 'empty-1'")).toInt(), 0);
}

TEST_F(DemoRightsTest, ChargesNeedThePostingRightsAndOthersNotesAndRemindersTheirs)
{
    const QString operation = QStringLiteral("SERVICE_OPERATION");
    const int services = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")).toInt();
    const QVariant someService = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM SERVICE_TRANSACTION"));
    // Makes 36 null arguments, of which only index 1, the incident, gets a value. The rights have
    // to be checked before the arguments are used, or the reader would get an error about the
    // values and not the "not allowed" expected below.
    QVariantList charge(36);
    charge[1] = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT"));
    const struct
    {
        const char *Func;
        QVariantList Args;
    } posts[] = {{"CreateTransaction", charge},
                 {"CreateTransactionFee", QVariantList{someService} + QVariantList(13)},
                 {"CreateSplitInfo", {someService, 1, 100, 100}},
                 {"UpdateTransactionStatistic", {someService, QStringLiteral("1")}}};
    // A user who may neither book nor keep accounts posts nothing.
    Server.AddUser(QStringLiteral("reader"), QStringLiteral("Reader#2026"), QString(),
                   Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt());
    // AddUser alone grants nothing: no SetPrivilege follows and no role is given, so this session
    // is valid but holds no right of its own.
    const QString reader = SignIn(Server.Port(), QStringLiteral("reader"), QStringLiteral("Reader#2026"));
    for (const auto &p : posts) {
        const TSOAReply r = Send(Server.Port(), Call(operation, QString::fromLatin1(p.Func), p.Args, reader));
        EXPECT_FALSE(r.Ok) << p.Func;
        EXPECT_TRUE(r.ErrorText.contains(QLatin1String("not allowed"))) << p.Func << ": " << r.ErrorText.toStdString();
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION")).toInt(), services);

    // Notes go only with the notes' delete right, one's own as much as
    // another's (the demo's Front Desk has none); reminders: one's own go,
    // another user's stay.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (ID, CONTACT_ID, NOTE, USER_NAME) VALUES (9101, 1, 'a', 'admin'), "
                               "(9102, 1, 'm', 'maria')"));
    const int adminID = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    const int mariaID = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO USER_REMINDERS (ID, REMIND_TO, ENTERED_BY) VALUES (9201, ?, 'admin'), (9202, ?, 'admin')"),
                {adminID, mariaID});
    EXPECT_FALSE(Send(Server.Port(), Call(operation, QStringLiteral("DeleteNote"), {9101}, FrontDesk)).Ok);
    EXPECT_FALSE(Send(Server.Port(), Call(operation, QStringLiteral("DeleteNote"), {9102}, FrontDesk)).Ok);
    // One letter per note in ID order: "NN" means both are still there, "YN" that note 9101 was
    // deleted. COALESCE is needed because GROUP_CONCAT leaves out nulls, and a note whose flag was
    // never set would drop out of the text.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(DELETED, 'N'), '') FROM (SELECT DELETED FROM "
                                           "CONTACT_NOTES WHERE ID IN (9101, 9102) ORDER BY ID)"))
                  .toString(),
              QStringLiteral("NN"));
    // Without the right to delete reminders (the demo's Front Desk holds it).
    for (int module : KalmoraTableModules(QStringLiteral("USER_REMINDERS")))
        Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET DELETE_PRIVILEGE = 'N' WHERE USER_ID = ? AND ACTION_ID = ?"),
                    {FrontDeskRole, module});
    // Reminder 9201 is the administrator's and 9202 maria's own. With the delete right taken from
    // her role, one foreign ID makes the server refuse the request, while the list with only her
    // own is accepted on the next line.
    EXPECT_FALSE(Send(Server.Port(), Call(operation, QStringLiteral("DeleteReminders"), {QStringLiteral("9201,9202")}, FrontDesk)).Ok);
    EXPECT_TRUE(Send(Server.Port(), Call(operation, QStringLiteral("DeleteReminders"), {QStringLiteral("9202")}, FrontDesk)).Ok);
    // The query does not filter on DELETED, so the lone "9201" means that the row of 9202 is
    // really gone, unlike a note, which is only flagged.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM USER_REMINDERS WHERE ID IN (9201, 9202)")).toString(),
              QStringLiteral("9201"));
}

TEST_F(DemoRightsTest, GoalSheetProposalsWriteNothingAndDroppingASheetNeedsItsRights)
{
    // A user who may only look at client records: a new sheet of Paul's back
    // only proposes the open goals (nothing is written), and closing an empty
    // sheet drops it only for one who may make or delete sheets: the viewer's
    // close leaves it.
    const int viewer = Server.AddUser(QStringLiteral("viewer"), QStringLiteral("Viewer#2026"), QString(), 1);
    // 0x8000 is the access bit alone. Without 1, 2 and 4 (add, edit, delete) the viewer can open
    // client records in office 1 but may neither make nor delete a sheet.
    Server.SetPrivilege(viewer, 1, 10011, 0x8000);
    const QString token = SignIn(Server.Port(), QStringLiteral("viewer"), QStringLiteral("Viewer#2026"));
    ASSERT_FALSE(token.isEmpty());
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL_HEADER (ID, INCIDENT_ID, SERVICE_DATE, DELETED) VALUES "
                               "(9901, 301, DATE('now'), 'N')"));
    // Sent as a query, since it returns the proposed goals as rows. Ok only tells that it ran;
    // whether it stored anything is read from the table by goals().
    const auto newSheet = [this](const QString &AToken) {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = QStringLiteral("SERVICE_DOCUMENTATION");
        r.Func = QStringLiteral("INCIDENTGOALS_CREATENEW");
        r.Statement = QStringLiteral("@INCIDENTGOALS_CREATENEW");
        r.Token = AToken;
        r.Params = {{QStringLiteral("IncidentGoalHeaderID"), ftInteger, 9901}, {QStringLiteral("UserID"), ftInteger, 1}};
        return Send(Server.Port(), r);
    };
    const auto goals = [this] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL WHERE INCIDENTGOALHEADER_ID = 9901")).toInt();
    };
    EXPECT_TRUE(newSheet(token).Ok);
    // The administrator, who may write goals, stores none either: the proposal is free of writes
    // for everyone, not just held back for lack of rights.
    EXPECT_TRUE(newSheet(Admin).Ok);
    EXPECT_EQ(goals(), 0) << "proposed, not stored";
    const auto validate = [this](const QString &AFlag, const QString &AToken) {
        return Send(Server.Port(), Call(QStringLiteral("SERVICE_DOCUMENTATION"),
                                        QStringLiteral("ValidateIncidentGoalTests"), {9901, AFlag, -1}, AToken));
    };
    const auto deleted = [this] {
        return Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT_GOAL_HEADER WHERE ID = 9901")).toString();
    };
    // The viewer's close is answered Ok although it leaves the sheet alone: closing is no error
    // for one who may not drop it. Hence the flag is read after each step.
    EXPECT_TRUE(validate(QStringLiteral("N"), token).Ok);
    EXPECT_EQ(deleted(), QStringLiteral("N"));
    // "Y": the incident's first sheet, saved by the user, stays while empty.
    EXPECT_TRUE(validate(QStringLiteral("Y"), Admin).Ok);
    EXPECT_EQ(deleted(), QStringLiteral("N"));
    // This close has to come last, because it is the one that drops the sheet: the steps before it
    // need the sheet undeleted. Flag and rights decide together: "N" from the viewer keeps it, "Y"
    // from the administrator keeps it, "N" from the administrator drops it.
    EXPECT_TRUE(validate(QStringLiteral("N"), Admin).Ok);
    EXPECT_EQ(deleted(), QStringLiteral("Y"));
}

TEST_F(DemoRightsTest, IdleSessionExpiresAfterTheGlobalSettingsTimeout)
{
    const TSOARequest heartbeat = Call(Security, QStringLiteral("Heartbeat"), {}, FrontDesk);
    // The setting counts minutes and AdvanceClock adds seconds. Two steps of 4 minutes make 8 in
    // all, more than the 5 allowed, yet both heartbeats pass because the first restarted the
    // count. The step of 6 minutes then goes past the limit in one piece.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET LOGIN_SESSION_TIMEOUT = 5"));
    Server.AdvanceClock(4 * 60);
    EXPECT_TRUE(Send(Server.Port(), heartbeat).Ok); // each request restarts the idle time
    Server.AdvanceClock(4 * 60);
    EXPECT_TRUE(Send(Server.Port(), heartbeat).Ok);
    Server.AdvanceClock(6 * 60);
    const TSOAReply gone = Send(Server.Port(), heartbeat);
    EXPECT_FALSE(gone.Ok);
    EXPECT_EQ(gone.ErrorCode, ESOAError::SessionGoneCode);
    EXPECT_TRUE(gone.ErrorText.startsWith(QLatin1String("Session expired")));
    // Ended for good, as a sign-out ends it.
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT LOGOFF_STAMP FROM KALMORA_SESSIONS WHERE TOKEN = ?"), {FrontDesk})
                     .isNull());

    // Without the setting a working day of idle time is allowed.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET LOGIN_SESSION_TIMEOUT = NULL"));
    Server.AdvanceClock(0);
    // The administrator's session has been idle for 4 + 4 + 6 = 14 minutes, longer than the 5 that
    // applied until now, and is still alive. Its idle time is measured against the setting in
    // force when a request arrives.
    EXPECT_TRUE(Send(Server.Port(), Call(Security, QStringLiteral("Heartbeat"), {}, Admin)).Ok);
    // One minute short of the default passes and restarts the count, so the next step, one minute
    // over it, is measured from the heartbeat in between.
    Server.AdvanceClock(TKalmoraServer::DefaultSessionTimeout * 60 - 60);
    EXPECT_TRUE(Send(Server.Port(), Call(Security, QStringLiteral("Heartbeat"), {}, Admin)).Ok);
    Server.AdvanceClock(TKalmoraServer::DefaultSessionTimeout * 60 + 60);
    EXPECT_FALSE(Send(Server.Port(), Call(Security, QStringLiteral("Heartbeat"), {}, Admin)).Ok);
}

// ---------------------------------------------------------------- saves applied once

class ExactlyOnceTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        InstallKalmoraServiceRegistry();
        // Access, add, edit and delete on the module whose rights the body-part saves below are
        // made with. This fixture's administrator is given them expressly.
        Server.SetPrivilege(Admin, Office, 11010, 0x8000 | 1 | 2 | 4);
    }
    int BodyParts() { return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART")).toInt(); }
};

TEST_F(ExactlyOnceTest, ResentSaveIsAnsweredWithTheFirstReplyAndAppliedOnce)
{
    const QString token = SignIn(Server.Port(), QStringLiteral("admin"), QStringLiteral("s3cret!"));
    const int before = BodyParts();
    // One request object is sent twice, so ID and rows are the same both times, as when a client
    // repeats a save it got no answer to.
    const TSOARequest save = Save(Housekeeping, QStringLiteral("BODYPART"), token, BodyPartRows(5000, 50, QStringLiteral("save-1")));
    EXPECT_TRUE(Send(Server.Port(), save).Ok);
    EXPECT_TRUE(Send(Server.Port(), save).Ok); // would fail on the unique key if applied again
    EXPECT_EQ(BodyParts(), before + 50);
    // Another request ID is another save.
    EXPECT_TRUE(Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), token,
                                         BodyPartRows(6000, 5, QStringLiteral("save-2"))))
                    .Ok);
    EXPECT_EQ(BodyParts(), before + 55);
    // A refused save stores no reply: sent again, it is tried again.
    const TSOARequest clash = Save(Housekeeping, QStringLiteral("BODYPART"), token, BodyPartRows(5000, 1, QStringLiteral("save-3")));
    EXPECT_FALSE(Send(Server.Port(), clash).Ok);
    EXPECT_FALSE(Send(Server.Port(), clash).Ok);
}

TEST_F(ExactlyOnceTest, ARequestIDNamesOneSaveOnly)
{
    const QString token = SignIn(Server.Port(), QStringLiteral("admin"), QStringLiteral("s3cret!"));
    const int before = BodyParts();
    EXPECT_TRUE(Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), token,
                                         BodyPartRows(5100, 1, QStringLiteral("save-9"))))
                    .Ok);
    // Other rows under the used ID are neither applied nor answered OK.
    const TSOAReply other = Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), token,
                                                     BodyPartRows(5200, 3, QStringLiteral("save-9"))));
    EXPECT_FALSE(other.Ok);
    EXPECT_EQ(BodyParts(), before + 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART WHERE ID >= 5200 AND ID < 5300")).toInt(), 0);
    // An ID far longer than any client makes is refused before anything is stored.
    const TSOAReply huge = Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), token,
                                                    BodyPartRows(5300, 1, QString(1 << 20, QLatin1Char('x')))));
    EXPECT_FALSE(huge.Ok);
    EXPECT_EQ(BodyParts(), before + 1);
}

TEST(SessionRestartTest, ASessionThatExpiredWhileTheServerWasDownStaysExpired)
{
    // Declared before the servers, so it is destroyed after them: the directory and its database
    // file must not be removed while a server still has the file open.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sessions.sqlite"));
    QString idle, busy;
    {
        TKalmoraServer server;
        server.Start(file, 0, true);
        idle = SignIn(server.Port(), QStringLiteral("maria"), QStringLiteral("Maria#2026"));
        busy = SignIn(server.Port(), QStringLiteral("admin"), QStringLiteral("admin"));
        ASSERT_FALSE(idle.isEmpty());
        // Used late in the first run: its last use is what counts after the restart.
        server.AdvanceClock(TKalmoraServer::DefaultSessionTimeout * 60 - 120);
        ASSERT_TRUE(Send(server.Port(), Call(Security, QStringLiteral("Heartbeat"), {}, busy)).Ok);
        server.Stop();
    }
    TKalmoraServer server;
    // The new server object knows nothing of the first one's moved clock, so the time is set here,
    // before Start, to T plus 1 minute. By then idle has been unused for T plus 1 minute and is
    // over the limit, busy for only 3 minutes.
    server.AdvanceClock(TKalmoraServer::DefaultSessionTimeout * 60 + 60);
    server.Start(file, 0, true);
    const TSOAReply gone = Send(server.Port(), Call(Security, QStringLiteral("Heartbeat"), {}, idle));
    EXPECT_FALSE(gone.Ok);
    EXPECT_EQ(gone.ErrorCode, ESOAError::SessionGoneCode);
    EXPECT_TRUE(Send(server.Port(), Call(Security, QStringLiteral("Heartbeat"), {}, busy)).Ok);
}

TEST_F(ExactlyOnceTest, PoolResendsOnlyWhatIsSafeToRepeatWhenTheReplyIsCut)
{
    const QString token = SignIn(Server.Port(), QStringLiteral("admin"), QStringLiteral("s3cret!"));
    // Atomic because the function runs on a thread of the server while the test reads the count on
    // its own.
    std::atomic<int> runs{0};
    Server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Count"), [&runs](TKalmoraServer &, TKalmoraServer::TCall &) {
        ++runs;
        return TSOAReply();
    }, SessionRead("a test's own function"));
    TSOARequest query = Call(QStringLiteral("SERVICE_TEST"), QStringLiteral("Count"), {}, token);
    query.Kind = TSOARequest::rkQuery;
    const int before = BodyParts();
    // A plain call may have effects and is not resent: it ran once and the client hears nothing. A
    // query is resent and runs twice. A save without an ID is stored but not resent. A save with
    // an ID is resent and answered without storing its rows again. BodyParts adds up over the
    // cases: 3 from the third, 3 more from the fourth, so 6.
    const struct
    {
        const char *What;
        TSOARequest Request;
        bool Answered;  // the client hears a reply in the end
        int Runs;       // times the counting function ran
        int BodyParts;  // rows stored by the end
    } cases[] = {
        {"call", Call(QStringLiteral("SERVICE_TEST"), QStringLiteral("Count"), {}, token), false, 1, 0},
        {"query", query, true, 2, 0},
        {"save without ID", Save(Housekeeping, QStringLiteral("BODYPART"), token, BodyPartRows(7000, 3)), false, 0, 3},
        {"save with ID", Save(Housekeeping, QStringLiteral("BODYPART"), token, BodyPartRows(7100, 3, QStringLiteral("cut"))), true, 0, 6},
    };
    for (const auto &k : cases) {
        TTestRelay proxy(Server.Port());
        // Only the first reply is cut. The request itself gets through, so the server has done the
        // work by the time the client loses the answer, and a resent request gets its reply whole.
        proxy.CutReplies = 1;
        runs = 0;
        bool answered = true;
        try {
            EXPECT_TRUE(Send(proxy.Port(), k.Request).Ok) << k.What;
        } catch (const ESOATransportError &) {
            // Reached when the pool gives up without resending. Other exceptions are not caught
            // here and fail the test.
            answered = false;
        }
        // Without a cut the case would pass as an ordinary request and show nothing about
        // resending.
        EXPECT_EQ(proxy.Cuts.load(), 1) << k.What;
        EXPECT_EQ(answered, k.Answered) << k.What;
        EXPECT_EQ(runs.load(), k.Runs) << k.What;
        EXPECT_EQ(BodyParts(), before + k.BodyParts) << k.What;
    }
}

TEST_F(ExactlyOnceTest, ClientSaveWhoseReplyIsCutIsStoredOnceAndReportedSaved)
{
    TTestRelay proxy(Server.Port());
    auto c = std::make_unique<TKalmoraAppTransportClient>();
    c->SetHeartbeatInterval(60);
    c->Start(QStringLiteral("localhost"), proxy.Port());
    c->Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), Office, 2);
    ASSERT_FALSE(c->Session().isEmpty());
    std::unique_ptr<TSOAClientQuery> q(c->OpenQuery(Housekeeping, QStringLiteral("BODYPART"), {}, {}));
    ASSERT_TRUE(q);
    const int before = BodyParts();
    for (int i = 0; i < 2000; ++i)
        q->AppendRecord({10000 + i, QStringLiteral("C%1").arg(i), QStringLiteral("cut reply")});
    QStringList errors;
    c->SetOnError([&](QObject *, const QString &m, bool &) { errors << m; });
    // Set only now, after signing in and opening the list, so that the single cut falls on the
    // reply to the save and not on an earlier one.
    proxy.CutReplies = 1;
    c->ApplyChange(QStringLiteral("List.BodyPart"), q.get());
    EXPECT_EQ(proxy.Cuts.load(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The client must also count the rows as saved. If they stayed pending, the next save would
    // send the same 2000 keys again and clash.
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(BodyParts(), before + 2000);
}

TEST_F(ExactlyOnceTest, StopDuringASaveLetsItFinishAndTheNextSaveStoresTheRestOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file and not memory, because the rows and the session must outlive Stop and be found again
    // by the second Start.
    const QString file = dir.filePath(QStringLiteral("stop.db"));
    TKalmoraServer server;
    server.Start(file, 0);
    const int office = server.AddLocation(QStringLiteral("Clinic"));
    const int user = server.AddUser(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), QString(), office);
    server.SetPrivilege(user, office, 11010, 0x8000 | 1 | 2 | 4);
    // Kept for the restart: the client goes on using this port, and a second Start with port 0
    // could land on another.
    const int port = server.Port();
    auto c = std::make_unique<TKalmoraAppTransportClient>();
    c->SetHeartbeatInterval(60);
    c->Start(QStringLiteral("localhost"), port);
    c->Login(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), office, 2);
    ASSERT_FALSE(c->Session().isEmpty());
    std::unique_ptr<TSOAClientQuery> q(c->OpenQuery(Housekeeping, QStringLiteral("BODYPART"), {}, {}));
    ASSERT_TRUE(q);
    const int before = q->RecordCount();
    for (int i = 0; i < 500; ++i)
        q->AppendRecord({20000 + i, QStringLiteral("S%1").arg(i), QString()});

    // The save is inside the server when the stop comes.
    server.DelayFunction(Housekeeping, QStringLiteral("BODYPART"), 3000);
    bool saved = false;
    // Runs on its own thread because ApplyChange blocks until the reply comes and Stop has to be
    // called meanwhile. Exceptions are caught because one leaving a thread's function ends the
    // whole program; saved then stays false and the test fails in the ordinary way.
    std::thread saving([&] {
        try {
            c->ApplyChange(QStringLiteral("List.BodyPart"), q.get());
            saved = true;
        } catch (...) {
        }
    });
    // Stop must not come before the save has reached the server, or the test would only show a
    // refused request. Waiting for the delayed call to be counted makes sure of that, and the 3000
    // ms delay leaves time to call Stop while it runs.
    EXPECT_TRUE(WaitUntil([&] { return server.DelayedCallCount() > 0; }, 10000));
    server.Stop();
    // Joining before saved is read makes the plain bool enough: after the join the thread's write
    // is visible here.
    saving.join();
    EXPECT_TRUE(saved);

    server.Start(file, port);
    server.ClearFailures();
    const int stored = server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART")).toInt();
    EXPECT_EQ(stored, before + 500); // all, as the client was told
    for (int i = 500; i < 520; ++i)
        q->AppendRecord({20000 + i, QStringLiteral("S%1").arg(i), QString()});
    // The same client, query and session go on after the restart. Only the 20 new rows may be
    // sent: if the first 500 were still pending, their keys would clash with the stored ones.
    c->ApplyChange(QStringLiteral("List.BodyPart"), q.get());
    EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART")).toInt(), before + 520);
}

// ---------------------------------------------------------------- password hashes

TEST(PasswordHashTest, DefaultCostFollowsGuidanceAndTestsMayLowerIt)
{
    // The test run itself sets this variable to keep hashing cheap. It is taken away only while
    // the defaults are read and put back at once, since the servers of later tests read it too.
    const QByteArray was = qgetenv("KALMORA_SERVER_PASSWORD_COST");
    qunsetenv("KALMORA_SERVER_PASSWORD_COST");
    const TKalmoraServer::TPasswordCost cost = TKalmoraServer().PasswordCost();
    qputenv("KALMORA_SERVER_PASSWORD_COST", was);
    // At least the memory and passes current guidance asks of Argon2id.
    EXPECT_GE(cost.MemoryKiB, 19456u);
    EXPECT_GE(cost.TimeCost, 2u);
    EXPECT_GE(cost.Lanes, 1u);
    // This server is made after the variable is back, so its cost must be lower than the default.
    // It shows that the setting takes effect.
    EXPECT_LT(TKalmoraServer().PasswordCost().MemoryKiB, cost.MemoryKiB);
}

TEST_F(ServerTest, PasswordHashesAreArgon2idAndOlderOnesAreRenewedAtSignIn)
{
    auto hash = [&](int AUser) {
        return Server.Scalar(QStringLiteral("SELECT PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"), {AUser}).toByteArray();
    };
    EXPECT_TRUE(hash(Clerk).startsWith("$argon2id$v=19$"));
    EXPECT_TRUE(Server.CheckPassword(Clerk, QStringLiteral("clerkpw")));
    EXPECT_FALSE(Server.CheckPassword(Clerk, QStringLiteral("clerkpw ")));

    // A hash of an older database: PBKDF2-SHA256 with its salt apart.
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    QByteArray legacy(32, '\0');
    const QByteArray pw = QByteArrayLiteral("clerkpw");
    // Makes the 32 bytes an older server would have stored: 20,000 rounds over the password and
    // its salt. The salt goes into PW_SALT, while an Argon2id text carries its own salt inside.
    PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), 20000, EVP_sha256(), 32, reinterpret_cast<unsigned char *>(legacy.data()));
    Server.Exec(QStringLiteral("UPDATE KALMORA_PASSWORDS SET PW_SALT = ?, PW_HASH = ? WHERE USER_ID = ?"), {salt, legacy, Clerk});
    auto c = NewClient();
    EXPECT_TRUE(c->Login(QStringLiteral("clerk"), QStringLiteral("wrong"), Office, 2).contains(QLatin1String("-1")));
    EXPECT_EQ(hash(Clerk), legacy); // a failed sign-in renews nothing
    c = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    // A hash cannot be turned into another kind without the password, so a successful sign-in,
    // when the server has the typed text at hand, is the moment to renew it.
    EXPECT_TRUE(hash(Clerk).startsWith("$argon2id$"));
    EXPECT_TRUE(Server.CheckPassword(Clerk, QStringLiteral("clerkpw")));

    // A hash of another cost is made again at the server's own.
    TKalmoraServer::TPasswordCost cost = Server.PasswordCost();
    cost.MemoryKiB *= 2;
    Server.SetPasswordCost(cost);
    // CheckPassword alone renews the hash here, with no session involved. It first has to accept
    // the old one, whose cost is read from the stored text and not from the server's setting.
    EXPECT_TRUE(Server.CheckPassword(Clerk, QStringLiteral("clerkpw")));
    // The cost stands in the stored text, so 1024 KiB doubled would show as "$m=2048,". The comma
    // keeps a longer number that starts with the same digits from matching.
    EXPECT_TRUE(hash(Clerk).contains(QStringLiteral("$m=%1,").arg(cost.MemoryKiB).toLatin1()));
}

TEST_F(ServerTest, SignInGuardHoldsBackGuessesLocksOutAndBoundsHashing)
{
    TKalmoraSignInGuard &guard = Server.SignInGuard();
    guard.Settings.FreeFailures = 3;
    // With no waiting allowed, held sign-ins are answered at once, so the test sees refusals and
    // does not sit through delays.
    guard.Settings.MaxReplyWaitSeconds = 0;
    auto login = [&](const char *AUser, const char *APassword) {
        return Send(Server.Port(), Call(Security, QStringLiteral("Login"),
                                        {QString::fromLatin1(AUser), QString::fromLatin1(APassword),
                                         QStringLiteral("127.0.0.1"), 0, QDateTime::currentDateTime(), 2}));
    };
    auto accepted = [&](const char *AUser, const char *APassword) { return !login(AUser, APassword).NewToken.isEmpty(); };

    // An unknown name costs a password hash, as a known one does.
    const int before = Server.PasswordChecks();
    EXPECT_FALSE(accepted("nobody", "x"));
    EXPECT_EQ(Server.PasswordChecks(), before + 1);
    EXPECT_FALSE(accepted("clerk", "x"));
    EXPECT_EQ(Server.PasswordChecks(), before + 2);

    // Past the free failures the name is held: even its password is refused unchecked.
    for (const char *guess : {"y", "z", "w"})
        EXPECT_FALSE(accepted("clerk", guess));
    // By now the clerk has failed four times, x, y, z and w, one more than the three free ones.
    // The right password is then refused without raising the count of checks, so the hold is
    // decided before hashing.
    const int checks = Server.PasswordChecks();
    EXPECT_FALSE(accepted("clerk", "clerkpw"));
    EXPECT_EQ(Server.PasswordChecks(), checks);
    // Another user at the same address is slowed at most, never held.
    EXPECT_TRUE(accepted("admin", "s3cret!"));
    // The hold is short and ends by itself: two seconds later the right password works again.
    Server.AdvanceClock(2);
    EXPECT_TRUE(accepted("clerk", "clerkpw"));

    // A configured lock-out locks the user for good.
    guard.Settings.FreeFailures = 100;
    guard.Settings.LockoutFailures = 2;
    EXPECT_FALSE(accepted("admin", "a"));
    EXPECT_FALSE(accepted("admin", "b"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LOCKED FROM KALMORA_USERS WHERE NAME = 'admin'")).toString(),
              QStringLiteral("Y"));
    EXPECT_FALSE(accepted("admin", "s3cret!"));

    // No more hashes at once than the guard allows: the rest are told the server is busy.
    guard.Settings.ConcurrentHashes = 1;
    guard.Settings.BusyWaitMs = 0;
    // Holds the only slot until the end of the test, as a sign-in being hashed would. With
    // BusyWaitMs at 0 the next sign-in does not wait for it. The clerk's last sign-in succeeded,
    // so neither hold nor lock-out comes before the busy answer.
    TKalmoraSignInGuard::THashSlot taken(guard);
    ASSERT_TRUE(taken.Acquired());
    const TSOAReply busy = login("clerk", "clerkpw");
    EXPECT_FALSE(busy.Ok);
    EXPECT_EQ(busy.ErrorText, QStringLiteral("Server busy"));
}

// With the settings a server starts with, the first failed sign-ins of a
// minute answer at once and the tenth waits: whether one name is guessed or
// many names are tried from one address.
TEST_F(ServerTest, TheTenthFailedSignInOfAMinuteWaits)
{
    std::vector<int> waits;
    // Takes the place of the real wait while noted lives. It adds to the last entry of waits, so
    // the loop has to push a 0 before each sign-in: on an empty vector back() would be undefined.
    TSeamOverride noted(SignInWaitSeam, std::function<void(int)>([&](int ASeconds) {
        waits.back() += ASeconds;
        Server.AdvanceClock(ASeconds); // as if it had sat through it
    }));
    const struct
    {
        const char *Case;
        bool OneName;
    } cases[] = {{"one name", true}, {"many names from one address", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        Server.AdvanceClock(120); // the failures of the case before are forgotten
        waits.clear();
        for (int i = 0; i < 10; ++i) {
            waits.push_back(0);
            // In the second case each name, nobody0 to nobody9, fails just once, so a wait at the
            // tenth can only come from counting the failures of the address.
            const QString name = c.OneName ? QStringLiteral("clerk") : QStringLiteral("nobody%1").arg(i);
            const TSOAReply r = Send(Server.Port(), Call(Security, QStringLiteral("Login"),
                                                         {name, QStringLiteral("wrong%1").arg(i), QStringLiteral("127.0.0.1"),
                                                          0, QDateTime::currentDateTime(), 2}));
            EXPECT_TRUE(r.NewToken.isEmpty());
        }
        // Only the first five and the tenth are fixed. Where between them the waiting starts is
        // left to the guard's settings.
        EXPECT_EQ(std::vector<int>(waits.begin(), waits.begin() + 5), std::vector<int>(5, 0));
        EXPECT_GT(waits.back(), 0);
    }
}

// One address gets only part of the hashing slots: a flood of tries from it
// leaves a sign-in from elsewhere a slot at once.
TEST(SignInGuardTest, OneAddressLeavesOthersAHashingSlot)
{
    TKalmoraSignInGuard guard;
    guard.Settings.BusyWaitMs = 0;
    const QString flood = QStringLiteral("10.0.0.1");
    // Each slot is given back when its object is destroyed, so holding them by pointer lets the
    // vector decide when that happens.
    std::vector<std::unique_ptr<TKalmoraSignInGuard::THashSlot>> held;
    for (int i = 0; i < guard.Settings.HashesPerAddress; ++i) {
        held.push_back(std::make_unique<TKalmoraSignInGuard::THashSlot>(guard, flood));
        ASSERT_TRUE(held.back()->Acquired());
    }
    EXPECT_FALSE(TKalmoraSignInGuard::THashSlot(guard, flood).Acquired());
    // Works only while HashesPerAddress is smaller than the number of hashes allowed at once; with
    // the two equal, the first address would have taken all the slots.
    EXPECT_TRUE(TKalmoraSignInGuard::THashSlot(guard, QStringLiteral("10.0.0.2")).Acquired());
    // Gives one slot back, and the same address can take it again: the share limits what is held
    // at one time, not the number of tries.
    held.pop_back();
    EXPECT_TRUE(TKalmoraSignInGuard::THashSlot(guard, flood).Acquired());
}

TEST_F(ServerTest, ALongStatementIsStoppedAndUsersTextIsNoPattern)
{
    // The limit is in milliseconds, and counting to two billion takes far longer, so the statement
    // is sure to be running when it is reached.
    Server.SetStatementTimeLimit(200);
    try {
        Server.Scalar(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
                                     "SELECT COUNT(*) FROM c"));
        ADD_FAILURE() << "ran to the end";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), StatementStoppedText());
    }
    // The database serves the next statement as before.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT 2")).toInt(), 2);

    // LikeLiteral puts a backslash before the signs LIKE treats specially, so "A_" becomes "A\_"
    // and no longer fits "AXB". A typed backslash must be doubled too: otherwise the one ending
    // "C:\" would escape the % added after it, and the search would look for a percent sign.
    const struct
    {
        const char *Text, *Typed;
        bool Match;
    } cases[] = {{"A_B Clinic", "A_", true}, {"AXB Clinic", "A_", false}, {"50% Rehab", "50%", true},
                 {"500 Rehab", "50%", false}, {"C:\\Temp", "C:\\", true}};
    for (const auto &c : cases)
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ? LIKE ? ESCAPE '\\'"),
                                {QString::fromLatin1(c.Text), LikeLiteral(QString::fromLatin1(c.Typed)) + QLatin1Char('%')})
                      .toInt(),
                  c.Match ? 1 : 0)
            << c.Text << " / " << c.Typed;
}

} // namespace SaveGuardTestLocal

namespace SaveGuardTestLocal {

// The searches take the typed text literally: wildcards find nothing, the
// text itself still finds its rows.
TEST_F(DemoRightsTest, SearchesTakeTypedWildcardsLiterally)
{
    const QString contact = QStringLiteral("SERVICE_CONTACT");
    const auto locations = [&](const QString &AText) {
        return Send(Server.Port(), Call(contact, QStringLiteral("SearchLocationByName"), {AText, 0}, Admin)).Value.toString();
    };
    // Returns -1 when the reply has no rows stream at all, so the 0 expected for wildcards stands
    // for a real, empty result and not for a failed call.
    const auto contactsByName = [&](const QString &AText) {
        const TSOAReply r = Send(Server.Port(), Call(contact, QStringLiteral("CONTACTBYNAME"), {QStringLiteral("LO"), AText}, Admin));
        EXPECT_TRUE(r.Ok) << r.ErrorText.toStdString();
        return r.ResultStream.isEmpty() ? -1 : int(TSOADataStreamReader(r.ResultStream).RowCount());
    };
    // The plain word has to find something first. Otherwise finding nothing for "K%a", which as a
    // pattern would fit "Kalmora", would prove nothing.
    EXPECT_FALSE(locations(QStringLiteral("Kalmora")).isEmpty());
    EXPECT_GT(contactsByName(QStringLiteral("Kalmora")), 0);
    for (const QString &typed : {QStringLiteral("_"), QStringLiteral("%"), QStringLiteral("K%a")}) {
        EXPECT_EQ(locations(typed), QString()) << typed.toStdString();
        EXPECT_EQ(contactsByName(typed), 0) << typed.toStdString();
    }
    // A 49 KB text of wildcards is one long literal: it answers at once with
    // nothing found, or is refused as too long a search text once escaped,
    // instead of holding the database while the pattern backtracks.
    QString pasted;
    // Stops at 49,002 characters, 16,334 times three. Escaping makes five characters of each
    // three, 81,670 in all, which is beyond SQLite's default limit of 50,000 bytes for a LIKE
    // pattern although the typed text is below it. Hence both outcomes are accepted further down.
    while (pasted.size() < 49000)
        pasted += QStringLiteral("%_a");
    EXPECT_EQ(locations(pasted), QString());
    const TSOAReply r = Send(Server.Port(), Call(contact, QStringLiteral("CONTACTBYNAME"), {QStringLiteral("LO"), pasted}, Admin));
    if (r.Ok)
        EXPECT_EQ(TSOADataStreamReader(r.ResultStream).RowCount(), 0u);
    else
        EXPECT_EQ(r.ErrorText, SearchTextTooLongText());
}

} // namespace SaveGuardTestLocal

namespace SaveGuardTestLocal {

// A text longer than its column declares is refused on insert and on edit;
// a text that fits is stored.
TEST_F(DemoRightsTest, TextsBeyondTheDeclaredFieldSizeAreRefused)
{
    const QString code = QStringLiteral("SELECT CODE FROM BODYPART WHERE ID = 7002");
    const struct
    {
        qsizetype Length;
        bool Stored;
    } inserts[] = {{16, true}, {17, false}};
    for (const auto &c : inserts) {
        // Clears the row of the round before, so that a refusal comes from the length and not from
        // a key already in use.
        Server.Exec(QStringLiteral("DELETE FROM BODYPART WHERE ID = 7002"));
        TSOAChangeSet set = BodyPartRows(7002, 1);
        set.Changes[0].Values[1] = QString(c.Length, QLatin1Char('K'));
        const TSOAReply r = Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), Admin, set));
        EXPECT_EQ(r.Ok, c.Stored) << c.Length << ": " << r.ErrorText.toStdString();
        EXPECT_EQ(Server.Scalar(code).toString().size(), c.Stored ? c.Length : 0) << c.Length;
    }
    // The round with 17 characters stored nothing, so ID 7002 is free again for the row that the
    // edit is to change.
    Server.Exec(QStringLiteral("INSERT INTO BODYPART (ID, CODE) VALUES (7002, ?)"), {QString(16, QLatin1Char('K'))});
    TSOAChangeSet edit = BodyPartRows(7002, 1);
    edit.Changes[0].Kind = usModified;
    edit.Changes[0].OriginalValues = {7002, QString(16, QLatin1Char('K'))};
    edit.Changes[0].Values = {7002, QString(1000000, QLatin1Char('x'))};
    const TSOAReply refused = Send(Server.Port(), Save(Housekeeping, QStringLiteral("BODYPART"), Admin, edit));
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.ErrorText.contains(QLatin1String("at most 16 characters"))) << refused.ErrorText.toStdString();
    EXPECT_EQ(Server.Scalar(code).toString(), QString(16, QLatin1Char('K')));
}

} // namespace SaveGuardTestLocal

namespace SaveGuardTestLocal {

// An ID list of any length is one bound value: 260,000 invoice numbers (more
// than this system's SQLite takes bound values, 250,000) answer like the two
// that exist; a bind mark each failed after minutes of binding.
TEST_F(DemoRightsTest, LongIDListsAnswerLikeShortOnes)
{
#ifdef KALMORA_SANITIZED
    // A sanitizer makes splitting and matching the list about ten times
    // slower, beyond a request's database time on a busy machine.
    Server.SetStatementTimeLimit(60000);
#endif
    // Returns the client numbers as one text with a line break between them, so a short and a long
    // list can be compared as they are.
    const auto clients = [&](const QString &ANumbers) {
        const TSOAReply r = Send(Server.Port(), Call(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesClientList"),
                                                     {ANumbers}, Admin));
        EXPECT_TRUE(r.Ok) << r.ErrorText.toStdString();
        return r.Value.toString();
    };
    const QString few = clients(QStringLiteral("4901,4902"));
    EXPECT_EQ(few, QStringLiteral("108\r\n110"));
    QStringList many{QStringLiteral("4901"), QStringLiteral("4902")};
    // Fills up with 300000 to 559997, numbers that belong to no invoice. The long list must
    // therefore give exactly the two clients of the short one.
    for (int n = 300000; many.size() < 260000; ++n)
        many << QString::number(n);
    EXPECT_EQ(clients(many.join(QLatin1Char(','))), few);
}

} // namespace SaveGuardTestLocal
