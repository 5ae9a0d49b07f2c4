// Security and sequence services of the development server, its tables and
// its demo data.
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Core/KalmoraServer.PasswordRules.h"
#include "Core/KalmoraServerArea.h"

#include "KalmoraGlobals.h"
#include "KalmoraRemittance.h"
#include "Core/KalmoraServerDB.h"
#include "Encoding.h"
#include "Seams.h"
#include "SOACrypt.h"
#include "SOARequestServer.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <argon2.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <openssl/evp.h>

namespace {
const QString Security = QLatin1String(KalmoraServiceNames::Security);
const QString ProcessUpdate = QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE");
// Hashes of older databases: PBKDF2-SHA256, kept apart from the salt. They
// are checked once more and replaced at the next sign-in.
constexpr int HashIterations = 20000;
const QByteArray Argon2Prefix = QByteArrayLiteral("$argon2id$");
constexpr uint32_t Argon2SaltSize = 16;
constexpr uint32_t Argon2HashSize = 32;

QByteArray LegacyHashPassword(const QString &password, const QByteArray &salt)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), HashIterations, EVP_sha256(), int(out.size()),
                      reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::IsYes;

// Key fields of every table the server keeps, in creation order.
const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS LOCATIONS (ID INTEGER PRIMARY KEY, CODE VARCHAR(16), COMPANY_NAME VARCHAR(128), "
    "STREET VARCHAR(128), CITY VARCHAR(32), POSTAL_CODE VARCHAR(16), REGION VARCHAR(16), WORK_PHONE VARCHAR(32), "
    "FAX VARCHAR(32), LOGO BLOB, NAME_INCLUDED_IN_LOGO VARCHAR(1), WEBSITE VARCHAR(128), EMAIL VARCHAR(64), "
    "COUNTRY_ID INTEGER, DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)",
    "CREATE TABLE IF NOT EXISTS KALMORA_USERS (ID INTEGER PRIMARY KEY, NAME VARCHAR(32) NOT NULL UNIQUE COLLATE "
    "NOCASE, FULL_NAME VARCHAR(64), DEFAULT_SERVICE_LOCATIONID INTEGER, DEFAULT_BILLING_LOCATIONID INTEGER, "
    "VIEW_TYPE VARCHAR(1) DEFAULT 'A', VIEW_SELF_REPORTS VARCHAR(1) DEFAULT 'N', VIEW_SELF_SCHEDULES VARCHAR(1) "
    "DEFAULT 'N', VIEW_SELF_CLIENTS VARCHAR(1) DEFAULT 'N', VIEW_SELF_PROGRESSNOTES VARCHAR(1) DEFAULT 'N', "
    "ROLE_ID INTEGER, PROVIDER_ID INTEGER, REGION_ID INTEGER, DISALLOW_REMOTE_ACCESS VARCHAR(1) DEFAULT 'N', "
    "FORCE_PASSWORD_CHANGE VARCHAR(1) DEFAULT 'N', PW_EXPIRES DATE, LOCKED VARCHAR(1) DEFAULT 'N', "
    "LAST_LOCATIONID INTEGER, SCHEDULE_CLIENTID INTEGER, SCHEDULE_LOCATIONID INTEGER)",
    // Salted hashes apart from the user rows: no function reads this table.
    "CREATE TABLE IF NOT EXISTS KALMORA_PASSWORDS (USER_ID INTEGER PRIMARY KEY, PW_SALT BLOB NOT NULL, "
    "PW_HASH BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS KALMORA_PRIVILEGES (USER_ID INTEGER NOT NULL, LOCATION_ID INTEGER NOT NULL, "
    "ACTION_ID INTEGER NOT NULL, ACCESS_PRIVILEGE VARCHAR(1) DEFAULT 'N', ADD_PRIVILEGE VARCHAR(1) DEFAULT 'N', "
    "EDIT_PRIVILEGE VARCHAR(1) DEFAULT 'N', DELETE_PRIVILEGE VARCHAR(1) DEFAULT 'N', PRIVILEGE_TYPE VARCHAR(1), "
    "PRIMARY KEY (USER_ID, LOCATION_ID, ACTION_ID))",
    "CREATE TABLE IF NOT EXISTS KALMORA_SESSIONS (ID INTEGER PRIMARY KEY AUTOINCREMENT, TOKEN VARCHAR(64) NOT NULL "
    "UNIQUE, USER_ID INTEGER NOT NULL, LOCATION_ID INTEGER, PUBLIC_IP VARCHAR(64), CLIENT_ADDR VARCHAR(64), "
    "LOGIN_STAMP DATETIME, LOGOFF_STAMP DATETIME, LAST_VISIT DATETIME)",
    "CREATE TABLE IF NOT EXISTS PROCESS_LOCKS (PROCESS_ID INTEGER NOT NULL, RECORD_ID INTEGER NOT NULL, USER_ID "
    "INTEGER NOT NULL, SESSION_ID INTEGER, LOCK_STAMP DATETIME, PRIMARY KEY (PROCESS_ID, RECORD_ID))",
    "CREATE TABLE IF NOT EXISTS SEQUENCES (NAME VARCHAR(64) PRIMARY KEY, VALUE BIGINT NOT NULL)",
    // The replies of a session's recent saves, by the request ID each save
    // carries: written in the save's own transaction.
    "CREATE TABLE IF NOT EXISTS KALMORA_REPLIES (SESSION_ID INTEGER NOT NULL, REQUEST_ID VARCHAR(64) NOT NULL, "
    "REPLY BLOB, CHANGES_HASH BLOB, PRIMARY KEY (SESSION_ID, REQUEST_ID))",
};

// Sequences start above every demo and fixture record.
constexpr qint64 FirstSequenceValue = 1000;
} // namespace

void TKalmoraServer::CreateSchema()
{
    Run([](QSqlDatabase &db) {
        for (const char *sql : Schema)
            SQLExec(db, QString::fromLatin1(sql));
        // Database files made before these columns existed.
        EnsureColumn(db, QStringLiteral("KALMORA_SESSIONS"), QStringLiteral("LAST_VISIT"), QStringLiteral("DATETIME"));
        EnsureColumn(db, QStringLiteral("KALMORA_REPLIES"), QStringLiteral("CHANGES_HASH"), QStringLiteral("BLOB"));
        // A deleted office is deleted at sign-in too.
        EnsureColumn(db, QStringLiteral("LOCATIONS"), QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
        EnsureColumn(db, QStringLiteral("LOCATIONS"), QStringLiteral("DELETE_STAMP"), QStringLiteral("DATETIME"));
        EnsureColumn(db, QStringLiteral("LOCATIONS"), QStringLiteral("DELETED_BY"), QStringLiteral("INTEGER"));
    });
}

int TKalmoraServer::AddLocation(const QString &ACompanyName, const QString &ACode)
{
    int id = 0;
    Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO LOCATIONS (CODE, COMPANY_NAME) VALUES (?, ?)"), {ACode, ACompanyName});
        id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    });
    return id;
}

int TKalmoraServer::AddUser(const QString &AName, const QString &APassword, const QString &AFullName,
                            int ALocationID)
{
    int id = 0;
    Run([&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("INSERT INTO KALMORA_USERS (NAME, FULL_NAME, DEFAULT_SERVICE_LOCATIONID, "
                               "DEFAULT_BILLING_LOCATIONID) VALUES (?, ?, ?, ?)"),
                {AName, AFullName.isEmpty() ? AName : AFullName, ALocationID, ALocationID});
        id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    });
    SetPassword(id, APassword);
    return id;
}

// An Argon2id hash in its encoded form ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"),
// which carries its own salt and cost.
QByteArray TKalmoraServer::HashPassword(const QString &APassword) const
{
    const TPasswordCost cost = PasswordCost();
    const QByteArray utf8 = APassword.toUtf8();
    const QByteArray salt = SOARandomBytes(int(Argon2SaltSize));
    QByteArray encoded(qsizetype(argon2_encodedlen(cost.TimeCost, cost.MemoryKiB, cost.Lanes, Argon2SaltSize,
                                                   Argon2HashSize, Argon2_id)),
                       '\0');
    const int rc = argon2id_hash_encoded(cost.TimeCost, cost.MemoryKiB, cost.Lanes, utf8.constData(), size_t(utf8.size()),
                                         salt.constData(), size_t(salt.size()), Argon2HashSize, encoded.data(),
                                         size_t(encoded.size()));
    if (rc != ARGON2_OK)
        throw Exception(QStringLiteral("Cannot hash the password: %1").arg(QString::fromUtf8(argon2_error_message(rc))));
    encoded.truncate(qsizetype(qstrlen(encoded.constData())));
    return encoded;
}

void TKalmoraServer::SetPassword(int AUserID, const QString &APassword)
{
    const QByteArray hash = HashPassword(APassword);
    // The salt lives inside the encoded hash; the column keeps a copy of the
    // marker so that old readers of the table find it filled.
    Exec(QStringLiteral("INSERT OR REPLACE INTO KALMORA_PASSWORDS (USER_ID, PW_SALT, PW_HASH) VALUES (?, ?, ?)"),
         {AUserID, Argon2Prefix, hash});
}

bool TKalmoraServer::CheckPassword(int AUserID, const QString &APassword)
{
    QByteArray salt, hash;
    Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PW_SALT, PW_HASH FROM KALMORA_PASSWORDS WHERE USER_ID = ?"),
                              {AUserID});
        if (q.next()) {
            salt = q.value(0).toByteArray();
            hash = q.value(1).toByteArray();
        }
    });
    if (hash.isEmpty())
        return false;
    bool renew = false;
    if (hash.startsWith(Argon2Prefix)) {
        const QByteArray utf8 = APassword.toUtf8();
        const QByteArray encoded = hash + '\0';
        ++FPasswordChecks;
        if (argon2id_verify(encoded.constData(), utf8.constData(), size_t(utf8.size())) != ARGON2_OK)
            return false;
        // A hash of another cost (a database from a test run, or older
        // guidance) is made again at today's cost.
        const TPasswordCost cost = PasswordCost();
        renew = !hash.contains(QStringLiteral("$m=%1,t=%2,p=%3$")
                                   .arg(cost.MemoryKiB)
                                   .arg(cost.TimeCost)
                                   .arg(cost.Lanes)
                                   .toLatin1());
    } else {
        if (salt.isEmpty() || !SameBytes(LegacyHashPassword(APassword, salt), hash))
            return false;
        renew = true;
    }
    if (renew)
        SetPassword(AUserID, APassword);
    return true;
}

void TKalmoraServer::CheckDummyPassword(const QString &APassword)
{
    QByteArray hash;
    {
        std::lock_guard g(FLock);
        hash = FDummyHash;
    }
    ++FPasswordChecks;
    if (hash.isEmpty()) {
        // The first unknown name makes the stand-in from its own password:
        // one hash, the cost of a check, so even the first try tells nothing.
        hash = HashPassword(APassword);
        std::lock_guard g(FLock);
        if (FDummyHash.isEmpty())
            FDummyHash = hash;
        return;
    }
    const QByteArray utf8 = APassword.toUtf8();
    const QByteArray encoded = hash + '\0';
    argon2id_verify(encoded.constData(), utf8.constData(), size_t(utf8.size()));
}

void TKalmoraServer::SetPrivilege(int AUserID, int ALocationID, int AActionID, int AMask)
{
    auto flag = [&](int bit) { return BoolToYN((AMask & bit) != 0); };
    Exec(QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                        "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, "
                        "'D')"),
         {AUserID, ALocationID, AActionID, flag(0x8000), flag(1), flag(2), flag(4)});
}

namespace KalmoraServerSecurityArea {

// The password check of a sign-in under the guard: a few hashes at a time,
// the same cost for an unknown or locked name, and failures that slow down
// and then hold back further tries of the name from the guessing address.
bool PasswordAccepted(TKalmoraServer &server, const TKalmoraServer::TCall &call, const QString &AName,
                      const QString &APassword, const QVariantList &AUser)
{
    TKalmoraSignInGuard &guard = server.SignInGuard();
    const int waitCap = guard.Settings.MaxReplyWaitSeconds;
    const QString address = SOACurrentPeerAddress();
    const auto waitFor = [waitCap](int ASeconds) {
        Seams::Call(
            SignInWaitSeam, [](int AWait) { std::this_thread::sleep_for(std::chrono::seconds(AWait)); },
            std::min(ASeconds, waitCap));
    };
    const TKalmoraSignInGuard::THold hold = guard.Held(AName, address, server.Now());
    if (hold.RefuseSeconds > 0) {
        waitFor(hold.RefuseSeconds);
        return false;
    }
    // Guesses of the name from elsewhere slow this try down, nothing more:
    // they must not lock the right password out.
    if (hold.SlowSeconds > 0)
        waitFor(hold.SlowSeconds);
    const bool known = !AUser.isEmpty() && !IsYes(AUser[13]);
    bool ok = false;
    {
        TKalmoraSignInGuard::THashSlot slot(guard, address);
        if (!slot.Acquired())
            throw Exception(QStringLiteral("Server busy"));
        if (known)
            ok = server.CheckPassword(AUser[0].toInt(), APassword);
        else
            server.CheckDummyPassword(APassword);
    }
    if (ok) {
        guard.Succeeded(AName, address);
        return true;
    }
    const TKalmoraSignInGuard::TFailure f = guard.Failed(AName, address, server.Now());
    if (f.LockUser && known) {
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET LOCKED = 'Y' WHERE ID = ?"), {AUser[0]});
        qWarning("kalmora-server: user %s locked after repeated failed sign-ins from %s", qPrintable(AName),
                 qPrintable(address));
    } else if (f.DelaySeconds > 0) {
        qWarning("kalmora-server: repeated failed sign-ins for %s from %s", qPrintable(AName), qPrintable(address));
    }
    if (f.DelaySeconds > 0)
        waitFor(f.DelaySeconds);
    return false;
}

} // namespace KalmoraServerSecurityArea

namespace KalmoraServerSecurityArea {

using TCall = TKalmoraServer::TCall;

// A sign-in refused: the code (-1 bad name or password, -2 no such office)
// stands in for the user ID.
TSOAReply LoginRefusal(int ACode)
{
    QJsonObject answer;
    answer.insert(QStringLiteral("userid"), ACode);
    answer.insert(QStringLiteral("sessionid"), 0);
    answer.insert(QStringLiteral("expired"), false);
    return Value(CompactJson(answer));
}

// The user row a sign-in checks, by the columns' positions below; empty for
// an unknown name.
QVariantList SignInUser(TKalmoraServer &server, const QString &AName)
{
    QVariantList user;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, NAME, FULL_NAME, DEFAULT_SERVICE_LOCATIONID, "
                                             "DEFAULT_BILLING_LOCATIONID, REGION_ID, PROVIDER_ID, VIEW_TYPE, "
                                             "VIEW_SELF_REPORTS, VIEW_SELF_SCHEDULES, VIEW_SELF_CLIENTS, "
                                             "FORCE_PASSWORD_CHANGE, PW_EXPIRES, LOCKED, SCHEDULE_CLIENTID, "
                                             "SCHEDULE_LOCATIONID FROM KALMORA_USERS WHERE NAME = ? "
                                             // an archived user no longer signs in
                                             "AND COALESCE(DELETED, 'N') <> 'Y'"),
                              {AName});
        if (q.next())
            for (int i = 0; i < 16; ++i)
                user << q.value(i);
    });
    return user;
}

// What a granted sign-in tells the client about the user and the session.
QJsonObject SignInAnswer(TKalmoraServer &server, const QVariantList &AUser, int ASessionID, int ALocationID)
{
    const QDate expires = VarToDate(AUser[12]);
    const int days = expires.isValid() ? int(QDate::currentDate().daysTo(expires)) : 0;
    const bool expired = IsYes(AUser[11]) || (expires.isValid() && days < 0);
    const int serviceLocation = AUser[3].toInt();
    QJsonObject answer;
    answer.insert(QStringLiteral("userid"), AUser[0].toInt());
    answer.insert(QStringLiteral("sessionid"), ASessionID);
    answer.insert(QStringLiteral("expired"), expired);
    answer.insert(QStringLiteral("max_loc"),
                  server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y'")).toInt());
    answer.insert(QStringLiteral("name"), AUser[1].toString());
    answer.insert(QStringLiteral("fullname"), AUser[2].toString());
    answer.insert(QStringLiteral("servicelocationid"), serviceLocation);
    answer.insert(QStringLiteral("loginlocationid"), ALocationID);
    answer.insert(QStringLiteral("billinglocationid"), AUser[4].toInt());
    answer.insert(QStringLiteral("regionid"), AUser[5].toInt());
    answer.insert(QStringLiteral("providerid"), AUser[6].toInt());
    answer.insert(QStringLiteral("viewtype"), AUser[7].toString());
    answer.insert(QStringLiteral("viewselfreports"), IsYes(AUser[8]));
    answer.insert(QStringLiteral("viewselfschedules"), IsYes(AUser[9]));
    answer.insert(QStringLiteral("viewselfclients"), IsYes(AUser[10]));
    answer.insert(QStringLiteral("duration"), days > 0 ? days : 0);
    answer.insert(QStringLiteral("scheduleclientid"), AUser[14].toInt());
    answer.insert(QStringLiteral("schedulelocationid"), AUser[15].toInt());
    return answer;
}

TSOAReply Locations(TKalmoraServer &server, TCall &call)
{
    return KalmoraServerAreaHelpers::LocationLinesAndRows(
        server, call, QStringLiteral("ID, CODE, COMPANY_NAME, STREET, CITY, POSTAL_CODE, REGION"));
}

TSOAReply LastLoginLocation(TKalmoraServer &server, TCall &call)
{
    const QString publicIP = VarToStr(call.Arg(0));
    const QVariant id = server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM KALMORA_SESSIONS WHERE PUBLIC_IP = "
                                                     "? ORDER BY ID DESC LIMIT 1"),
                                      {publicIP});
    return Value(VarToInt(id));
}

TSOAReply ChangePassword(TKalmoraServer &server, TCall &call)
{
    const QString name = VarToStr(call.Arg(0)).trimmed();
    const QString oldPassword = VarToStr(call.Arg(1));
    const QString newPassword = VarToStr(call.Arg(2));
    // A user changes his own password only, and must know the old one.
    if (name.compare(call.Session.UserName, Qt::CaseInsensitive) != 0
        || !server.CheckPassword(call.Session.UserID, oldPassword))
        return Value(0);
    if (newPassword.isEmpty())
        return TSOAReply::Error(KalmoraServerPasswordRules::BlankPasswordText());
    if (const QString broken = KalmoraServerPasswordRules::Violation(server, newPassword); !broken.isEmpty())
        return TSOAReply::Error(broken);
    server.SetPassword(call.Session.UserID, newPassword);
    // His other sessions, signed in with the old password, end; this one goes on.
    server.EndUserSessions(call.Session.UserID, call.Session.Token);
    server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET FORCE_PASSWORD_CHANGE = 'N', PW_EXPIRES = NULL WHERE ID = ?"),
                {call.Session.UserID});
    return Value(call.Session.UserID);
}

// Raises unless the user may lock one more record: what his live sessions
// hold counts against TKalmoraServer::MaxLocksPerUser.
void CheckLockRoom(QSqlDatabase &db, int AUserID)
{
    const int held = SQLScalar(db,
                               QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS L JOIN KALMORA_SESSIONS S ON S.ID = "
                                              "L.SESSION_ID WHERE L.USER_ID = ? AND S.LOGOFF_STAMP IS NULL"),
                               {AUserID})
                         .toInt();
    if (held >= TKalmoraServer::MaxLocksPerUser)
        throw Exception(QStringLiteral("You hold %1 records locked, the most one user may: close some of the screens "
                                       "you have open.")
                            .arg(held));
}

TSOAReply UnlockProcess(TKalmoraServer &server, TCall &call)
{
    const int process = VarToInt(call.Arg(0));
    const int record = VarToInt(call.Arg(1));
    int released = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("DELETE FROM PROCESS_LOCKS WHERE PROCESS_ID = ? AND RECORD_ID = ? AND "
                                             "USER_ID = ?"),
                              {process, record, call.Session.UserID});
        released = q.numRowsAffected() > 0 ? 1 : 0;
    });
    if (released)
        server.Publish(ProcessUpdate, {process, record});
    return Value(released);
}

// The locks another user may take over, each with the right that allows it:
// a progress note's (the editor's module) and a timesheet's.
struct TTakeover
{
    int Process;
    int Right;
};
constexpr TTakeover Takeovers[] = {{KalmoraScreens::NoteEditor, KalmoraActionRights::UnlockProgressNotes},
                                   {KalmoraScreens::Timesheets, KalmoraActionRights::UnlockTimesheets}};

TSOAReply TakeoverProcess(TKalmoraServer &server, TCall &call)
{
    const int process = VarToInt(call.Arg(0));
    const int record = VarToInt(call.Arg(1));
    const auto takeover = std::find_if(std::begin(Takeovers), std::end(Takeovers),
                                       [&](const TTakeover &t) { return t.Process == process; });
    if (takeover == std::end(Takeovers))
        throw Exception(QStringLiteral("This lock cannot be taken over."));
    // The entry lets either unlock right in; each lock needs its own.
    if (!server.HasRight(call.Session, {takeover->Right}, KalmoraRightBits::Access))
        throw Exception(QStringLiteral("You are not allowed to take over this lock."));
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT USER_ID FROM PROCESS_LOCKS WHERE PROCESS_ID = ? AND RECORD_ID = ?"),
                      {process, record})
                .toInt()
            != call.Session.UserID)
            CheckLockRoom(db, call.Session.UserID);
        SQLExec(db,
                QStringLiteral("INSERT OR REPLACE INTO PROCESS_LOCKS (PROCESS_ID, RECORD_ID, USER_ID, SESSION_ID, "
                               "LOCK_STAMP) VALUES (?, ?, ?, ?, ?)"),
                {process, record, call.Session.UserID, call.Session.ID, QDateTime::currentDateTime()});
    });
    server.Publish(ProcessUpdate, {process, record});
    return Value(call.Session.UserID);
}

} // namespace KalmoraServerSecurityArea

// The handlers that open and end sessions, which only the server itself may.
struct TKalmoraServerSecurity
{
    using TCall = TKalmoraServer::TCall;

    static TSOAReply Login(TKalmoraServer &server, TCall &call)
    {
        using namespace KalmoraServerSecurityArea;
        const QString name = VarToStr(call.Arg(0)).trimmed();
        const QString password = VarToStr(call.Arg(1));
        const QString publicIP = VarToStr(call.Arg(2));
        int locationID = VarToInt(call.Arg(3));
        const QVariantList user = SignInUser(server, name);
        if (!PasswordAccepted(server, call, name, password, user))
            return LoginRefusal(-1);
        const int userID = user[0].toInt();
        if (locationID <= 0)
            locationID = user[3].toInt();
        if (locationID > 0
            && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                             {locationID})
                       .toInt()
                   == 0)
            return LoginRefusal(-2); // no such office, or a deleted one
        const TKalmoraServerSession s =
            server.NewSession(userID, user[1].toString(), locationID, publicIP, call.Request.Location);
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET LAST_LOCATIONID = ? WHERE ID = ?"), {locationID, userID});
        TSOAReply r = Value(CompactJson(SignInAnswer(server, user, s.ID, locationID)));
        r.NewToken = s.Token;
        return r;
    }

    static TSOAReply Logout(TKalmoraServer &server, TCall &call)
    {
        server.EndSession(call.Session.Token);
        return TSOAReply();
    }

    static TSOAReply LockProcess(TKalmoraServer &server, TCall &call)
    {
        const int process = VarToInt(call.Arg(0));
        const int record = VarToInt(call.Arg(1));
        // The gate let only a user who may change the record, or run the
        // process, this far (TKalmoraServer::LockRights).
        // A holder that went away without signing out has timed out by now.
        server.EndIdleSessions();
        QString holder;
        bool taken = false;
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT L.USER_ID, U.NAME, S.LOGOFF_STAMP FROM PROCESS_LOCKS L "
                                                 "JOIN KALMORA_USERS U ON U.ID = L.USER_ID LEFT JOIN KALMORA_SESSIONS S "
                                                 "ON S.ID = L.SESSION_ID WHERE L.PROCESS_ID = ? AND L.RECORD_ID = ?"),
                                  {process, record});
            // A lock of a session that has ended is free again.
            const bool held = q.next();
            if (held && q.value(0).toInt() != call.Session.UserID && q.value(2).isNull()) {
                holder = q.value(1).toString();
                return;
            }
            // Granted again to its holder, the lock changes nobody's screen:
            // a notice would make the holder's own screen reload, lock, and
            // reload again.
            const bool regranted = held && q.value(0).toInt() == call.Session.UserID;
            if (!regranted)
                KalmoraServerSecurityArea::CheckLockRoom(db, call.Session.UserID);
            SQLExec(db,
                    QStringLiteral("INSERT OR REPLACE INTO PROCESS_LOCKS (PROCESS_ID, RECORD_ID, USER_ID, SESSION_ID, "
                                   "LOCK_STAMP) VALUES (?, ?, ?, ?, ?)"),
                    {process, record, call.Session.UserID, call.Session.ID, QDateTime::currentDateTime()});
            taken = !regranted;
        });
        if (taken)
            server.Publish(ProcessUpdate, {process, record});
        return Value(holder);
    }
};

void TKalmoraServer::RegisterSecurity()
{
    using namespace KalmoraServerSecurityArea;
    using namespace KalmoraServerAreaHelpers;
    RegisterFunction(Security, QStringLiteral("ServerVersion"),
                     [](TKalmoraServer &, TCall &) { return Value(TKalmoraServer::Version); },
                     OpenCall("the client compares its build with the server's before anyone signs in"));
    RegisterFunction(Security, QStringLiteral("Login"), TKalmoraServerSecurity::Login, OpenCall("signs in"));
    RegisterFunction(Security, QStringLiteral("Logout"), TKalmoraServerSecurity::Logout,
                     SessionWrite("ends the caller's own session"));
    RegisterFunction(Security, QStringLiteral("Heartbeat"), [](TKalmoraServer &, TCall &) { return TSOAReply(); },
                     SessionRead("tells the caller his session is alive"));
    // "UserPermissions" (own and role rights together) lives with the account
    // administration functions.
    RegisterFunction(Security, QStringLiteral("Locations"), Locations,
                     OpenCall("the sign-in screen offers the offices to sign in at"));
    RegisterFunction(Security, QStringLiteral("LastLoginLocation"), LastLoginLocation,
                     OpenCall("the sign-in screen starts at the office last used from the address"));
    RegisterFunction(Security, QStringLiteral("ChangePassword"), ChangePassword,
                     SessionWrite("the caller's own password, with the old one"));
    // Asked by the screen that changes the record or runs the process: the
    // lock right of the process (LockRights), checked by the gate like every
    // other call's. A refusal is an error, never the empty answer of a grant.
    RegisterFunction(Security, QStringLiteral("LockProcess"), TKalmoraServerSecurity::LockProcess,
                     ResolvedRight(TKalmoraFunctionKind::Write,
                                   [](TKalmoraServer &, const TSOARequest &ARequest,
                                      const TKalmoraServerSession &) -> std::optional<std::vector<TKalmoraRight>> {
                                       const int process = VarToInt(ARequest.Args.value(0));
                                       const std::optional<std::vector<TKalmoraRight>> rights =
                                           TKalmoraServer::LockRights(process);
                                       if (!rights)
                                           throw Exception(QStringLiteral("Process %1 cannot be locked.").arg(process));
                                       return rights;
                                   }));
    RegisterFunction(Security, QStringLiteral("UnlockProcess"), UnlockProcess, SessionWrite("frees the caller's own lock"));
    // Unlocking a progress note (23130) or a timesheet (23131) that another user edits.
    RegisterFunction(Security, QStringLiteral("TakeoverProcess"), TakeoverProcess,
                     WriteRight({KalmoraActionRights::UnlockProgressNotes, KalmoraActionRights::UnlockTimesheets},
                                KalmoraRightBits::Access));
    // What the writes above are sent, checked before their handlers run.
    DeclareArguments(Security, QStringLiteral("LockProcess"),
                     KalmoraServerArguments::Declared({"Process=integer", "Record=key", "PROCESS_LOCKS.LOCK_STAMP"}));
    DeclareArguments(Security, QStringLiteral("UnlockProcess"),
                     KalmoraServerArguments::Declared({"Process=integer", "Record=id"}));
    DeclareArguments(Security, QStringLiteral("TakeoverProcess"),
                     KalmoraServerArguments::Declared({"Process=integer", "Record=id"}));
    DeclareArguments(Security, QStringLiteral("Logout"), {});
    DeclareArguments(Security, QStringLiteral("ChangePassword"), KalmoraServerArguments::Declared({"-", "-", "-"}));
}

namespace KalmoraServerSecuritySequences {

struct TSequenceTable
{
    const char *Sequence;
    const char *Table;
    const char *Column;
};

// Sequences whose names do not name their tables. The remittance rows of the
// demo carry fixed IDs (3000): an import steps over them. The batch counter is
// every area's, the remittance batches key by it.
constexpr TSequenceTable NamedElsewhere[] = {
    {"SEQ_REITTANCEGROUP", "REMITTANCE_GROUP", "ID"},
    {"SEQ_REMITTANCEADJUSTMENT", "REMITTANCE_ADJUSTMENT", "ID"},
    {"SEQ_EDI835_CLAIMCODE", "EDI835_CLAIMCODES", "ID"},
    {"SEQ_BATCH", "REMITTANCE_BATCH", "BATCH_ID"},
    // Customized document designs; one ordinal counter orders both kinds of link.
    {"SEQ_DOCUMENTNAME", "DOCUMENT_NAMES", "ID"},
    {"SEQ_SECTION", "SECTIONS", "ID"},
    {"SEQ_FIELD", "FIELDS", "ID"},
    {"SEQ_TABLE", "TABLES", "ID"},
    {"SEQ_DOCUMENT_SECTION", "DOCUMENT_SECTIONS", "ID"},
    {"SEQ_SECTION_FIELD", "SECTION_FIELDS", "ID"},
    {"SEQ_TABLEROW", "TABLE_ROW", "ID"},
    {"SEQ_ORDINAL", "DOCUMENT_SECTIONS", "ORDINAL"},
    {"SEQ_ORDINAL", "SECTION_FIELDS", "ORDINAL"},
    // The screens' own names of their tables.
    {"SEQ_APPOINTMENTCOLOR", "APPOINTMENT_COLOR", "ID"},
    {"SEQ_APPOINTMENTREASON", "APPOINTMENT_REASON", "ID"},
    {"SEQ_CLEARINGHOUSE", "CLEARING_HOUSE", "ID"},
    {"SEQ_CLIENTCONTACT", "CLIENT_CONTACT", "ID"},
    {"SEQ_COLLECTIONSTATUS", "COLLECTION_STATUS", "ID"},
    {"SEQ_COMMENTCATEGORY", "COMMENT_CATEGORY", "ID"},
    {"SEQ_CONTACTCATEGORY", "CONTACT_CATEGORY", "ID"},
    {"SEQ_CONTACTLOG", "CONTACT_LOG", "ID"},
    {"SEQ_DAILYACTIVITY", "DAILY_ACTIVITIES", "ID"},
    {"SEQ_DIAGNOSISRECURRENCE", "DIAGNOSIS_RECURRENCE", "ID"},
    {"SEQ_DISCHARGECATEGORY", "DISCHARGE_CATEGORY", "ID"},
    {"SEQ_DOCUMENT_GOAL", "DOCUMENT_GOALS", "ID"},
    {"SEQ_EDI837_ATTACHMENT", "EDI837_ATTACHMENTS", "ID"},
    {"SEQ_FEECODE", "FEE", "ID"},
    {"SEQ_FEEPACKAGE", "FEE_PACKAGE", "ID"},
    {"SEQ_FEEPROVIDERTYPE", "FEE_PROVIDERTYPE", "ID"},
    {"SEQ_FEETYPE", "FEE_TYPE", "ID"},
    {"SEQ_GROUPTYPE", "GROUP_TYPE", "ID"},
    {"SEQ_HOLIDAY", "HOLIDAYS", "ID"},
    {"SEQ_ICD", "ICD9_ICD10", "ID"},
    {"SEQ_INCIDENT_DESCRITPIONS", "INCIDENT_DESCRIPTIONS", "ID"},
    {"SEQ_INCIDENT_TREATMENTPLAN_SCHEDULE", "TREATMENTPLAN_DAY", "ID"},
    {"SEQ_INVENTORYADJUSTMENTTYPE", "INVENTORY_ADJUSTMENTTYPE", "ID"},
    {"SEQ_PARAGRAPHFEE", "PARAGRAPH_FEE", "ID"},
    {"SEQ_PAYORRATE", "PAYOR_RATE", "ID"},
    {"SEQ_PROVIDERTYPE", "PROVIDER_TYPE", "ID"},
    {"SEQ_RECURRINGCHARGE", "RECURRING_CHARGE", "ID"},
    {"SEQ_RESUBMISSIONCODE", "SUBMISSION_REASON_CODE", "ID"},
    {"SEQ_SERVICELOCATIONCATEGORY", "SERVICE_LOCATION", "ID"},
    {"SEQ_STORAGETYPE", "STORAGE_TYPE", "ID"},
    // Roles and users are numbered from one counter.
    {"SEQ_USER", "KALMORA_USERS", "ID"},
    {"SEQ_USER", "KALMORA_ROLES", "ID"},
    {"SEQ_WAITINGLIST", "WAITING_LIST", "ID"},
    {"SEQ_WEBPORTAL_POLICY", "WEB_POLICY", "ID"},
    {"FUNCTIONALTEST", "FUNCTIONAL_TEST", "ID"},
    {"FUNCTIONALITYLEVEL", "FUNCTIONALITY_LEVEL", "ID"},
    // A package's services share one group index, a number of its own.
    {"SEQ_GROUPINDEX", "SERVICE_TRANSACTION", "GROUP_INDEX"},
};

} // namespace KalmoraServerSecuritySequences

// The (table, column) pairs the counter AName steps over: none for a counter
// of no table's numbers (a new client's file number and a card transaction's
// receipt, texts the practice or the card program may also make).
QList<QPair<QString, QString>> KalmoraServerSecuritySequences::SequenceTables(const QString &AName)
{
    const QString id = QStringLiteral("ID");
    if (AName == QLatin1String("SEQ_STORAGE") || AName == QLatin1String("SEQ_DOCUMENT"))
        return {{QStringLiteral("DOC_STORAGE"), id}, {QStringLiteral("DOCUMENT"), id}};
    if (AName == QLatin1String("SEQ_FILENUMBER") || AName == QLatin1String("SEQ_RECEIPT"))
        return {};
    QList<QPair<QString, QString>> named;
    for (const TSequenceTable &entry : NamedElsewhere)
        if (AName == QLatin1String(entry.Sequence))
            named.append({QString::fromLatin1(entry.Table), QString::fromLatin1(entry.Column)});
    if (!named.isEmpty())
        return named;
    if (AName.startsWith(QLatin1String("SEQ_")))
        return {{AName.mid(4), id}};
    return {};
}

namespace KalmoraServerSecuritySequences {

// A sequence named after a table ("SEQ_INCIDENT_GOAL") is that table's one
// source of IDs: it steps over rows numbered by other means (demo data,
// inserts of the server's own). Stored files are kept under their
// document's ID ("SEQ_DOCUMENT") and the client portal's files ("SEQ_STORAGE")
// beside them in DOC_STORAGE: both names draw from one counter that steps
// over both tables, so a new document never lands on a kept file.
qint64 NextSequenceValue(QSqlDatabase &db, const QString &AName, qint64 AStep)
{
    const QString storage = QStringLiteral("SEQ_STORAGE"), documents = QStringLiteral("SEQ_DOCUMENT");
    const bool shared = AName == storage || AName == documents;
    const QString counter = shared ? storage : AName;
    const QString insert = QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES (?, ?)");
    SQLExec(db, insert, {counter, FirstSequenceValue});
    const QString raise = QStringLiteral("UPDATE SEQUENCES SET VALUE = MAX(VALUE, (%1)) WHERE NAME = ?");
    for (const auto &[table, column] : SequenceTables(AName))
        if (TKalmoraServer::TableColumns(db, table).contains(column))
            SQLExec(db, raise.arg(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(column, table)), {counter});
    if (shared) {
        // The documents' counter of earlier versions keeps its numbers used.
        SQLExec(db, insert, {documents, FirstSequenceValue});
        SQLExec(db, raise.arg(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = ?")), {documents, counter});
    }
    SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + ? WHERE NAME = ?"), {AStep, counter});
    const qint64 value = SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = ?"), {counter}).toLongLong();
    if (shared)
        SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = ? WHERE NAME = ?"), {value, documents});
    return value;
}

} // namespace KalmoraServerSecuritySequences

namespace KalmoraServerSecuritySequences {

// The counters the screens draw new row IDs from, one at a time. No other
// name makes a counter, and no call draws more than one number: a counter
// is never pushed out of the IDs the client can hold.
const char *const KnownSequences[] = {
    "SEQ_APPOINTMENTCOLOR", "SEQ_APPOINTMENTREASON", "SEQ_BATCH", "SEQ_BODYPART", "SEQ_CCI", "SEQ_CLEARINGHOUSE",
    "SEQ_CLIENTCONTACT", "SEQ_COLLECTIONSTATUS", "SEQ_COMMENTCATEGORY", "SEQ_CONTACT", "SEQ_CONTACTCATEGORY",
    "SEQ_CONTACTLOG", "SEQ_DAILYACTIVITY", "SEQ_DIAGNOSIS", "SEQ_DIAGNOSISRECURRENCE", "SEQ_DISCHARGECATEGORY",
    "SEQ_DISTRICT", "SEQ_DIVISION", "SEQ_DOCUMENT", "SEQ_DOCUMENTNAME", "SEQ_DOCUMENT_GOAL", "SEQ_DOCUMENT_SECTION",
    "SEQ_DOCUMENT_SERVICE", "SEQ_EDI835_CLAIMCODE", "SEQ_EDI837_ATTACHMENT", "SEQ_FEECODE", "SEQ_FEEPACKAGE",
    "SEQ_FEEPROVIDERTYPE", "SEQ_FEETYPE", "SEQ_FIELD", "SEQ_FILENUMBER", "SEQ_GOAL", "SEQ_GROUPINDEX",
    "SEQ_GROUPTYPE", "SEQ_GROUP_MEMBER", "SEQ_GROUP_PROVIDER", "SEQ_HOLIDAY", "SEQ_ICD", "SEQ_INCIDENT",
    "SEQ_INCIDENT_BILLINGRULE", "SEQ_INCIDENT_DESCRITPIONS", "SEQ_INCIDENT_DIAGNOSIS", "SEQ_INCIDENT_GOAL",
    "SEQ_INCIDENT_MEASURE", "SEQ_INCIDENT_PROVIDER", "SEQ_INCIDENT_TEST", "SEQ_INCIDENT_TREATMENTPLAN_SCHEDULE",
    "SEQ_INJURY", "SEQ_INVENTORYADJUSTMENTTYPE", "SEQ_LEDGERACCOUNT", "SEQ_MEASURE", "SEQ_MODIFIER", "SEQ_NETWORK",
    "SEQ_ORDINAL", "SEQ_PARAGRAPHFEE", "SEQ_PAYMENTMETHOD", "SEQ_PAYORRATE", "SEQ_PROGRESSNOTE_SERVICE",
    "SEQ_PROVIDERTYPE", "SEQ_RACE", "SEQ_RECEIPT", "SEQ_RECURRINGCHARGE", "SEQ_REITTANCEGROUP", "SEQ_REMITTANCE",
    "SEQ_REMITTANCEADJUSTMENT", "SEQ_RESOURCE", "SEQ_RESOURCE_GROUP", "SEQ_RESOURCE_SHIFT", "SEQ_RESUBMISSIONCODE",
    "SEQ_SALUTATION", "SEQ_SATISFACTION", "SEQ_SECTION", "SEQ_SECTION_FIELD", "SEQ_SERVICELOCATIONCATEGORY",
    "SEQ_STORAGE", "SEQ_STORAGETYPE", "SEQ_TABLE", "SEQ_TABLEROW", "SEQ_TASK", "SEQ_TIMESHEET_EXCEPTION", "SEQ_USER",
    "SEQ_WAITINGLIST", "SEQ_WAITINGLIST_SCHEDULE", "SEQ_WAITINGLIST_TYPE", "SEQ_WEBPORTAL_POLICY", "SEQ_ZONE",
    // the functional test and functionality level lists draw under their own names
    "FUNCTIONALTEST", "FUNCTIONALITYLEVEL",
};

bool KnownSequence(const QString &AName)
{
    return std::any_of(std::begin(KnownSequences), std::end(KnownSequences),
                       [&](const char *known) { return AName == QLatin1String(known); });
}

QStringList KnownSequenceNames()
{
    QStringList names;
    for (const char *known : KnownSequences)
        names << QLatin1String(known);
    return names;
}

int NextTableID(QSqlDatabase &db, const QString &ATable)
{
    const QString table = ATable.toUpper();
    for (const char *known : KnownSequences) {
        const QString name = QLatin1String(known);
        if (SequenceTables(name).contains({table, QStringLiteral("ID")}))
            return int(NextSequenceValue(db, name, 1));
    }
    return SQLScalar(db, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM %1").arg(table)).toInt();
}

} // namespace KalmoraServerSecuritySequences

void TKalmoraServer::RegisterSequence()
{
    RegisterFunction(
        QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
        [](TKalmoraServer &server, TCall &call) {
            using namespace KalmoraServerSecuritySequences;
            const QString name = VarToStr(call.Arg(0)).trimmed().toUpper();
            if (!KnownSequence(name))
                return TSOAReply::Error(QStringLiteral("Invalid sequence name <%1>.").arg(VarToStr(call.Arg(0))));
            // The screens draw one number a call (a missing count is one too); the
            // remittance import draws its own sequences a block at a time.
            const qint64 count = call.Arg(1).isNull() ? 1 : VarToInt64(call.Arg(1));
            if (count != 1 && !(count == KalmoraRemittance::IDBlock && KalmoraRemittance::DrawsBlocks(name)))
                return TSOAReply::Error(QStringLiteral("A sequence gives one number a call."));
            qint64 value = 0;
            RunInTransaction(server, [&](QSqlDatabase &db) {
                value = NextSequenceValue(db, name, count);
                // Past the IDs a row can hold: refused, and the counter stays.
                if (value > INT_MAX)
                    throw Exception(QStringLiteral("The sequence <%1> has no numbers left.").arg(name));
            });
            return KalmoraServerAreaHelpers::Value(int(value));
        },
        SessionWrite("draws a new row ID for the row the caller's screen is about to add; the "
                                           "counter is the only row it changes"));
    // What the writes above are sent, checked before their handlers run.
    DeclareArguments(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                     KalmoraServerArguments::Declared({"-"}));
}
