// The development application server: one process (or an object inside a
// test) answering the client's protocol on a request port and relaying push
// messages on the next port, with its records in SQLite.
#pragma once

#include "Core/KalmoraServerAccess.h"
#include "Core/KalmoraServerArguments.h"
#include "Core/KalmoraServerSignInGuard.h"
#include "Seams.h"
#include "SOAConnectionHost.h"
#include "SOADataStream.h"
#include "SOAMessaging.h"
#include "SOAProtocol.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QSqlDatabase;
class TKalmoraServerDB;
class TSOARequestServer;
class TSOAReplyParts;
// Texts that show records, indexed for a look over a text (Core/KalmoraServer.ClientScope.cpp).
struct TKalmoraShownTexts;
struct TKalmoraScreenAction;

// A signed-in session as the server keeps it.
struct TKalmoraServerSession
{
    int ID = 0;
    QString Token;
    int UserID = 0;
    QString UserName;
    int LocationID = 0;
    QString PublicIP;
    QDateTime LastVisit;
    // When LastVisit was last written to the sessions table: written now and
    // then, so that an expiry survives a restart without a write per call.
    QDateTime LastVisitStored;
    // Not heard from for TKalmoraServer::DroppedConnectionSeconds: its locks
    // and queues were given back (until it is heard from again).
    bool Dropped = false;
    // The rights generation at which the user was last found still allowed
    // to sign in (not deleted, not locked).
    quint64 UserChecked = 0;
    // On a request's own copy: the declared screen action the gate took
    // its write under (Catalogue/KalmoraScreenActions.h). Its right, held
    // at its office, decides every write the request makes to the tables
    // it names, in place of the tables' own rules; any other table is refused.
    const TKalmoraScreenAction *Action = nullptr;
};

// The role whose privilege rows count for a user (AUser: a "?" bound to his
// ID, or a column naming him): none once the role is deleted, so a deleted role grants nothing.
inline QString KalmoraRoleOfUserSql(const QString &AUser = QStringLiteral("?"))
{
    return QStringLiteral("(SELECT RU.ROLE_ID FROM KALMORA_USERS RU JOIN KALMORA_ROLES RR ON RR.ID = RU.ROLE_ID WHERE "
                          "RU.ID = %1 AND COALESCE(RR.DELETED, 'N') <> 'Y')")
        .arg(AUser);
}

class TKalmoraServer;

// Functions a test registers while a server is made, after every area's.
constexpr TSeam<void(TKalmoraServer &)> KalmoraServerRegistrationSeam{"Server.Registration"};

// A group of handlers for one area of the program (settings, billing, ...),
// kept in its own unit. The unit registers it while the program loads with a
// static TKalmoraServerAreaRegistrar; every server then creates the area's
// tables, registers its functions and, for the demo, loads its data. Units
// register in link order, so an area must not rely on another's schema
// except the built-in one (users, locations, privileges, sessions) and the
// catalogue's tables.
//
// The catalogue's tables exist before an area's CreateSchema runs: every
// table a service declaration binds a function to, with the columns its
// fields' origins name. An area's "CREATE TABLE IF NOT EXISTS" of such a
// table is then skipped, so a column the area needs and the catalogue does
// not declare is added with EnsureColumn after it:
//     server.Exec("CREATE TABLE IF NOT EXISTS FEE (ID INTEGER PRIMARY KEY, ...)");
//     server.EnsureColumn("FEE", "PRICE_GROUP", "VARCHAR(8)");
// An area's handler for a declared function replaces the catalogue's generic
// one (areas register after it).
struct TKalmoraServerArea
{
    const char *Name = "";
    void (*CreateSchema)(TKalmoraServer &) = nullptr; // on every Start
    void (*Register)(TKalmoraServer &) = nullptr;     // once, when the server object is made
    // on Start with demo data, after the built-in demo; must keep data that
    // a demo database already holds
    void (*LoadDemo)(TKalmoraServer &) = nullptr;
    // Demo data that builds on other areas' demo rows loads after theirs.
    bool DemoLast = false;
};

struct TKalmoraServerAreaRegistrar
{
    explicit TKalmoraServerAreaRegistrar(const TKalmoraServerArea &AArea);
};

class TKalmoraServer
{
public:
    static const QString Version; // answered by "ServerVersion"

    // One call as a handler sees it.
    struct TCall
    {
        const TSOARequest &Request;
        // The caller's session; empty for the functions allowed without one.
        TKalmoraServerSession Session;
        // Argument i (positional), Null past the end.
        QVariant Arg(int i) const;
        // Parameter by name (any case), Null when absent.
        QVariant Param(const QString &name) const;
        bool HasParam(const QString &name) const;
        bool DefinitionsOnly() const { return Request.Options & TSOARequest::roDefinitionsOnly; }
        // Where the reply's result set may go in parts while its rows are
        // read (QueryStream); null unless the caller takes parts.
        TSOAReplyParts *Parts = nullptr;
        // The named parameters the function declared it reads
        // (KalmoraServerAreaHelpers::DeclareParams) and the names Param and
        // HasParam were asked for, upper case; HasDeclared tells a
        // declaration of none from no declaration.
        mutable QStringList Declared = {};
        mutable bool HasDeclared = false;
        mutable QSet<QString> ParamsRead = {};
        // A report run for every office (or none) by a caller who holds its
        // right at some of them only: the offices whose rows it may show (the
        // gate's CheckReportOffices); empty when nothing is limited.
        mutable QList<int> ReportOffices = {};
        // The report's office parameter, upper case ("" when it takes none).
        mutable QString OfficeParam = {};
        // The offices where the caller holds the report's rights, whatever
        // office it runs for; empty when he holds them at every office.
        mutable QList<int> RightOffices = {};
        // Parameters the gate decided, read ahead of the request's (the
        // office such a run is narrowed to).
        mutable QList<TSOAParam> GateParams = {};
    };
    using THandler = std::function<TSOAReply(TKalmoraServer &, TCall &)>;

    TKalmoraServer();
    ~TKalmoraServer();
    TKalmoraServer(const TKalmoraServer &) = delete;
    TKalmoraServer &operator=(const TKalmoraServer &) = delete;

    // Opens the database (creating the tables it needs), then listens on the
    // port (0: a free one) and on the port + 1 for messaging.
    void Start(const QString &ADatabase, int APort, bool ADemo = false,
               const QString &AListenAddress = QStringLiteral("127.0.0.1"));
    void Stop();
    bool Running() const;
    int Port() const;
    int MessagingPort() const;
    // TLS on both ports with this certificate and private key (PEM); with
    // ARequire a connection without TLS is dropped. Raises ESOATransportError
    // for a certificate or key that does not load. Takes effect at Start.
    void SetCertificate(const QByteArray &ACertificatePem, const QByteArray &AKeyPem, bool ARequire = false);
    // Frame limits, timeouts and connection limits of both ports; read at Start.
    TSOAServerSettings &ConnectionSettings() { return FConnectionSettings; }
    // Messaging connections that have presented a live session.
    int MessagingSubscriberCount() const;
    int MessagingSubscriberCount(const QString &ASubject) const;
    // The messaging connections of one session subscribed to the subject.
    int MessagingSubscriberCount(const QString &ASubject, const QString &ASession) const;

    // Functions: "service.function", any case, each with its entry of who
    // may call it (Core/KalmoraServerAccess.h); raises Exception for an entry
    // left unset, so a server whose areas register one is never made.
    void RegisterFunction(const QString &AService, const QString &AFunc, THandler AHandler,
                          const TKalmoraAccess &AAccess);
    // Every registered function as "SERVICE.FUNC" (upper case).
    QStringList FunctionKeys() const;
    // The named parameters a function declared on its last call (upper
    // case; empty before it declared any). With ACheck, a call that ends
    // without reading one its function declared answers an error: tests run
    // every function so, and an option the server accepts is one it reads.
    QStringList DeclaredParameters(const QString &AService, const QString &AFunc) const;
    // Whether a call of the function has declared its parameters (none counts).
    bool DeclaresParameters(const QString &AService, const QString &AFunc) const;
    void SetParameterReadCheck(bool ACheck);
    // What each positional argument of a registered write function is
    // (Core/KalmoraServerArguments.h): the dispatcher refuses a call with a
    // value that is none, before the handler runs. Raises for an unknown function.
    void DeclareArguments(const QString &AService, const QString &AFunc, TKalmoraArguments AArguments);
    // What a write declared (an empty list: it takes nothing to check);
    // nullopt when it declared nothing.
    std::optional<TKalmoraArguments> DeclaredArguments(const QString &AService, const QString &AFunc) const;
    // Declared arguments stored in a column of an area's own table take the
    // column's type from the database once the schema stands; a declaration
    // naming a column the database lacks stops the server from starting.
    void ResolveDeclaredColumns();
    // The entry of a registered function (Kind Unset for an unknown one).
    TKalmoraAccess FunctionAccess(const QString &AService, const QString &AFunc) const;
    // The rights a call of the function needs, from the entry and, for
    // generic or resolved entries, from the table the call reads or names:
    // every group, each by one of its rights; nullopt when a session is
    // enough (an empty group: nobody may).
    using TRightGroups = std::vector<std::vector<TKalmoraRight>>;
    std::optional<TRightGroups> CallRights(const TKalmoraAccess &AAccess, const TSOARequest &ARequest,
                                           const TKalmoraServerSession &ASession);
    // The offices where the caller must hold one of those rights: the
    // caller's own; every office for a session without one. (A report's
    // offices: CheckReportOffices.)
    QList<int> CallLocations(const TKalmoraAccess &AAccess, const TSOARequest &ARequest,
                             const TKalmoraServerSession &ASession);
    // Raises Exception ("You are not allowed to ...") unless the call's
    // session may make it: what the dispatcher checks before any handler.
    void CheckAccess(const TKalmoraAccess &AAccess, const TCall &ACall);
    // A report's office rule: checked at the office chosen; run for all
    // offices or none, served where the caller holds its right somewhere, its
    // rows limited to the offices where he holds it.
    void CheckReportOffices(const TKalmoraAccess &AAccess, const TCall &ACall, const TRightGroups &AGroups);
    // Whether a report names by an ID parameter a client's record (an
    // appointment, a charge) of an office where the caller holds not its
    // rights: such a run answers nothing, as one about a client out of view.
    bool ReportRecordOutOfOffice(const TCall &ACall);
    QString ReportRefusal(const TKalmoraAccess &AAccess, const QString &AWhere);
    // Refusals in the user's words: the screens' names his rights are given
    // by, never a table's or function's.
    QString RightsCaption(const QList<int> &AModules);
    QString WriteRefusal(const QString &AWhat, const QList<int> &AModules);
    QString CallRefusal(const TKalmoraAccess &AAccess, const std::vector<TKalmoraRight> &ARights);
    static QString UnownedRefusal();
    // Raises Exception unless the named parameters that say who calls, and
    // as what, agree with the entry and the session: "ActionID" one of the
    // report's own actions, "SecurityUserID" (and "UserID" where it names the
    // caller) the signed-in user. The dispatcher reads them here, so a
    // handler never does.
    void CheckCallerParams(const TKalmoraAccess &AAccess, const TCall &ACall);
    // A function over one table: its rows, filtered by the parameters named
    // like its columns, ordered by the key fields.
    void RegisterTableFunction(const QString &AService, const QString &AFunc, const QString &ATable,
                               const QString &AKeyFields, const TKalmoraAccess &AAccess);
    // Tables whose rows ApplyChange may write.
    void AllowChanges(const QString &ATable);
    // A rule of an area's own for the rows a save writes to a table, beside
    // the rights: checked before anything is written, it raises Exception
    // with the text the user reads.
    using TSaveCheck = std::function<void(const TSOAChangeSet &)>;
    void AddSaveCheck(const QString &ATable, TSaveCheck ACheck);
    // The same on the save as it came (its head decoded, its rows still as
    // sent), before the rows are decoded: a rule that a value's size decides
    // refuses a save of megabytes without copying them.
    using TSentSaveCheck = std::function<void(const TSOAChangeSet &AHead, const QByteArray &AChanges)>;
    void AddSentSaveCheck(const QString &ATable, TSentSaveCheck ACheck);
    // Tables whose rows are listed before they are stored (every item of a
    // grid, with the scores kept so far): a save of such a row that is not
    // stored yet stores it, so that reading the list never has to write.
    void StoreListedRows(const QString &ATable);
    // Two saves that make one record, sent one after the other under one ID
    // (a stored file's content, then its document row): the AFirst rows a
    // session inserts are taken back when that session's save of the AThen
    // row of the same ID is refused, so a refused record leaves no content.
    void PairSaves(const QString &AFirst, const QString &AThen);

    // One row a write is about to change, as the rules of its table see it.
    struct TRowWrite
    {
        enum class TKind { Insert, Update, Delete, Archive, Restore };
        TKind Kind = TKind::Update;
        QString Table;
        // The row's key as stored (an insert's as sent).
        QStringList KeyColumns;
        QVariantList Key;
        // The columns the write sets, with their new values.
        QStringList Columns;
        QVariantList Values;

        // Where a column stands among AColumns, whatever its case; -1 when absent.
        static qsizetype ColumnAt(const QStringList &AColumns, const QString &AColumn)
        {
            for (qsizetype i = 0; i < AColumns.size(); ++i)
                if (AColumns.at(i).compare(AColumn, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        // The value the write gives a column, null when it gives none.
        QVariant Written(const QString &AColumn) const { return Values.value(ColumnAt(Columns, AColumn)); }
        // The key's value in a column, null when the key has no such column.
        QVariant KeyValue(const QString &AColumn) const { return Key.value(ColumnAt(KeyColumns, AColumn)); }
        // The condition that finds the row by its key, exactly as the write
        // finds it: a Null value matches by "IS NULL" (an "= ?" of Null
        // finds nothing, so a rule reading that way would check nothing).
        QString KeyCondition(QVariantList &ABinds) const { return KeyCondition(KeyColumns, Key, ABinds); }
        static QString KeyCondition(const QStringList &AKeyColumns, const QVariantList &AKey, QVariantList &ABinds);
        // The stored values of columns (upper-cased names) of the row the
        // write touches, read by KeyCondition; nullopt when no row is stored.
        std::optional<QHash<QString, QVariant>> Stored(QSqlDatabase &db, const QStringList &AColumns) const;
        // One column as stored before the write; null for an insert or a row not stored.
        QVariant StoredValue(QSqlDatabase &db, const QString &AColumn) const;
        // The value the write gives a column, else the stored one.
        QVariant WrittenOrStored(QSqlDatabase &db, const QString &AColumn) const;
    };
    // The key a save names a table's rows by: its ID, or for a table without
    // one the key the catalogue declares (else the one SQLite keeps);
    // upper-cased, empty when the table has none.
    static QStringList TableKey(QSqlDatabase &db, const QString &ATable);
    // The rules an area keeps on the rows of a table, whatever function
    // writes them. Made for one call (the rights they need are read then,
    // before the database run) and run on the database thread inside the
    // write's transaction before each row is written; raising refuses the
    // whole write. The generic apply, "UpdateRecord", "DeleteRecord",
    // "ArchiveRecord" and "RestoreRecord" run them; a handler that writes
    // such a table itself runs RowGuard too.
    using TRowGuard = std::function<void(QSqlDatabase &, const TRowWrite &)>;
    using TRowGuardMaker = std::function<TRowGuard(TKalmoraServer &, const TKalmoraServerSession &)>;
    // A second maker for a table adds its rules to the first one's.
    void GuardRows(const QString &ATable, TRowGuardMaker AMaker);
    // The table's rules for this caller, with the process locks other
    // sessions hold on its rows; empty when the table has none.
    TRowGuard RowGuard(const QString &ATable, const TKalmoraServerSession &ASession);
    // Changes of a row that a table's own rules leave to a lesser right than
    // its owners' edit bit (a note's comment under the add right, the
    // client's signature under the access right, a new document under its
    // maker's add right), or new rows left to a lesser right than the add
    // bit (a portal copy under the publishing right): the rule answers the
    // rights, any one of them, that the row asks at the caller's office
    // instead, or nullopt where the owners' bit stands; of two rules for a
    // table, the rights either names. AEntry: rights that, beside the access
    // to an owner's screen, let a save of the table reach the rule. The row
    // guard still decides what the row may take.
    using TEditRule = std::function<std::optional<std::vector<TKalmoraRight>>(
        TKalmoraServer &, const TKalmoraServerSession &, const TSOAChangeSet &, const TSOAChange &)>;
    void SetEditRule(const QString &ATable, TEditRule ARule, const std::vector<TKalmoraRight> &AEntry = {});
    TEditRule EditRule(const QString &ATable) const;
    std::vector<TKalmoraRight> EditRuleEntry(const QString &ATable) const;
    // The rights that let a session lock a record of the process (its
    // editor's add or edit right); nullopt for no process.
    static std::optional<std::vector<TKalmoraRight>> LockRights(int AProcess);
    // Records one user may hold locked at once, over all his sessions. Each
    // editor he has open holds one (a note, a timesheet, a posting run) and
    // gives it back when it closes, so even a user at several workstations
    // holds a handful; 50 leaves room for that and keeps one user from
    // locking the records everybody else has to change.
    static constexpr int MaxLocksPerUser = 50;
    // Adds the column (SQLite type text, e.g. "VARCHAR(16)") unless the table
    // has it; raises Exception for a table that does not exist.
    void EnsureColumn(const QString &ATable, const QString &AColumn, const QString &AType);
    static void EnsureColumn(QSqlDatabase &db, const QString &ATable, const QString &AColumn, const QString &AType);
    // The columns of a table, upper-cased, in table order; empty when there is no such table.
    static QStringList TableColumns(QSqlDatabase &db, const QString &ATable);

    // Test switch: the function fails with this error text and code.
    void FailFunction(const QString &AService, const QString &AFunc, const QString &AErrorText, int ACode = 0);
    void ClearFailures();
    // Test switch: the function waits this long before it answers.
    void DelayFunction(const QString &AService, const QString &AFunc, int AMilliseconds);
    // Calls held up by DelayFunction at this moment.
    int DelayedCallCount() const { return FDelayedCalls; }
    // Test switch: the server's clock for session idle times runs this many
    // seconds ahead.
    void AdvanceClock(int ASeconds);
    // How often a session's last use is written down (seconds): often enough
    // that an expiry survives a restart, seldom enough to cost nothing.
    std::atomic<int> LastVisitStoreSeconds{60};
    // A statement running longer is stopped with a clear error (0: never).
    void SetStatementTimeLimit(int AMilliseconds);
    // The server's clock for idle times and sign-in failures.
    QDateTime Now() const;

    // The cost of new password hashes (Argon2id). The default is the least
    // current guidance allows (19 MiB, two passes, one lane): a clinic's 50
    // staff signing in at once on a two-core server must all be in within
    // seconds, and 50 hashes of 64 MiB take half a minute there. A test run
    // may ask for a cheap one with the environment variable
    // KALMORA_SERVER_PASSWORD_COST=low. Stored hashes of another cost are
    // renewed at the user's next sign-in.
    struct TPasswordCost
    {
        uint32_t TimeCost = 2;      // passes
        uint32_t MemoryKiB = 19456; // 19 MiB
        uint32_t Lanes = 1;
    };
    void SetPasswordCost(const TPasswordCost &ACost);
    TPasswordCost PasswordCost() const;

    // Rights. A right is held per office through the user's own privilege
    // rows or his role's; mask: 1 add, 2 edit, 4 delete, 0x8000 access.
    // Without an office (ALocationID 0) any office counts. A deleted role's
    // rows count nowhere: every reading names the role through RoleOfUserSql.
    bool HasRight(const TKalmoraServerSession &ASession, const QList<int> &AModules, int AMask,
                  int ALocationID = -1);
    // Whether the session holds one of the rights at the office (a mask with
    // KalmoraRightBits::AnyOf asks for one of its bits).
    bool HoldsRight(const TKalmoraServerSession &ASession, const std::vector<TKalmoraRight> &ARights, int ALocationID);
    // Raises Exception with a clear text unless the session may write the
    // table (AMask as above) through the module that owns it.
    void CheckWriteRight(const TKalmoraServerSession &ASession, const QString &ATable, int AMask);
    // At least one of add, edit and delete on the table.
    void CheckAnyWriteRight(const TKalmoraServerSession &ASession, const QString &ATable);
    // Whether the session's own saves added the record (the table's row of
    // that ID): the parts a screen writes after saving a new record (a new
    // fee's taxes) are written under the add right that made it.
    bool AddedBySession(const TKalmoraServerSession &ASession, const QString &ATable, int AID);
    // Whether the session may make one kind of write (ABit: 1, 2 or 4) on a
    // table these modules own. A function right is granted by its access box
    // alone (SECURITY_ACTIONS.VISIBILITY without add, edit and delete): a
    // table only function rights own is written, every way, under that box.
    // A table a screen owns too keeps asking each owner's bit.
    bool HasWriteRight(const TKalmoraServerSession &ASession, const QList<int> &AModules, int ABit);
    // The rights an entry over a table asks: AMask of each owner, the access
    // box for a write of a table only function rights own.
    std::vector<TKalmoraRight> TableRights(const QString &ATable, int AMask);
    // Whether every one of these modules is a function right.
    bool FunctionOwned(const QList<int> &AModules);
    // Whether the session may post services (charges): raises when not.
    void CheckMayPostServices(const TKalmoraServerSession &ASession);
    // The rights that let a session post services, any one of them.
    std::vector<TKalmoraRight> ServicePostingRights();
    // Registers the modules that own a table of an area (or of a test); the
    // catalogue's map (KalmoraTableRights) answers for every other table.
    void SetTableModules(const QString &ATable, const QList<int> &AModules);
    QList<int> TableModules(const QString &ATable) const;

    // Publishes a subject under the cluster identity.
    void Publish(const QString &ASubject, const QVariantList &AValues);

    // While Start makes the demo on a database without it: a demo loader's
    // fill-ins over every row (prices, fees, billing rules) run then only,
    // never again over what a clinic has changed or added since.
    bool MakingDemo() const { return FMakingDemo; }

    // Runs SQL on the database thread (tests, demo data, handlers).
    void Run(const std::function<void(QSqlDatabase &)> &AJob);
    // A job that only reads, on a reader's connection beside the database
    // thread where the database has them (TKalmoraServerDB::RunRead): the
    // large reads (the client list of a large clinic) that must not hold
    // every other caller. Its statements may not write.
    void RunRead(const std::function<void(QSqlDatabase &)> &AJob);
    QVariant Scalar(const QString &ASql, const QVariantList &ABinds = {});
    void Exec(const QString &ASql, const QVariantList &ABinds = {});

    // Users, offices and rights.
    int AddLocation(const QString &ACompanyName, const QString &ACode = QString());
    int AddUser(const QString &AName, const QString &APassword, const QString &AFullName = QString(),
                int ALocationID = 0);
    // mask: 1 add, 2 edit, 4 delete, 0x8000 access.
    void SetPrivilege(int AUserID, int ALocationID, int AActionID, int AMask);
    void SetPassword(int AUserID, const QString &APassword);
    bool CheckPassword(int AUserID, const QString &APassword);
    // Costs what checking a real user's password costs and always fails:
    // sign-in answers an unknown name as slowly as a known one.
    void CheckDummyPassword(const QString &APassword);
    // Password hashes checked since start (tests compare known and unknown names).
    int PasswordChecks() const { return FPasswordChecks; }
    TKalmoraSignInGuard &SignInGuard() { return FSignInGuard; }

    // The live session of a token, or false. A session idle for longer than
    // the practice's "LOGIN_SESSION_TIMEOUT" (minutes) has ended, and so has
    // one whose user was deleted or locked since.
    bool FindSession(const QString &AToken, TKalmoraServerSession &ASession);
    // Ends every open session of the user (a new password), but the one of
    // AKeepToken: the caller who changed his own password stays signed in.
    void EndUserSessions(int AUserID, const QString &AKeepToken = QString());
    // Idle minutes after which a session ends when the setting gives none.
    static constexpr int DefaultSessionTimeout = 480;
    int SessionCount();
    // The IDs the queues of a user's sessions hold ("BeginQueue"), kept
    // here so that bounding them costs no count of the rows: room for more
    // is taken (false when it would pass ALimit, or AServerLimit beyond the
    // user's even share of it) and given back as queues and sessions end.
    bool TakeQueueRoom(int AUserID, qint64 ACount, qint64 ALimit, qint64 AServerLimit);
    void FreeQueueRoom(int AUserID, qint64 ACount);
    // A session not heard from for this long (no call, and none of the
    // messaging heartbeats a connected client sends every 60 seconds) has
    // lost its connection: its locks and queues go then, so that others may
    // change what it held; the session itself lasts to its timeout.
    static constexpr int DroppedConnectionSeconds = 180;
    // Ends every session idle for longer than the timeout (a client that
    // vanished without signing out), releasing its locks and queues, and
    // releases those of every session whose connection dropped.
    void EndIdleSessions();

    // The rows of a query in our dataset stream, column types from the
    // tables' declared types; hidden columns are never sent.
    // With parts (TCall::Parts; only for a stream that is the reply's result
    // set as it stands), rows go out in parts as they are read and the last
    // part is returned.
    QByteArray QueryStream(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds,
                           bool ADefinitionsOnly = false, const QString &ATable = QString(),
                           const QString &AKeyFields = QString(), TSOAReplyParts *AParts = nullptr);
    // The same with the fields given: the statement selects one column per field, in order.
    QByteArray QueryStream(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds,
                           const QList<TSOAFieldInfo> &AFields, bool ADefinitionsOnly = false,
                           TSOAReplyParts *AParts = nullptr);

    // Whether the call may read secret columns in the clear (KalmoraSecretColumns):
    // the security right, or the right of the operation the function reads
    // them for (the client's own card payments).
    bool MaySeeSecrets(const TCall &ACall);

    // What the caller may see of the clients and the book's provider columns
    // (Core/KalmoraServer.ClientScope.cpp): clients of the offices where his
    // rights hold, and with a view of his own ("S") his own clients and
    // columns. Every read's answer leaves the others out.
    struct TClientLimits
    {
        bool ByOffice = false;  // his rights hold at some offices only
        QList<int> Offices;     // the offices where they hold
        bool OwnClients = false; // "View Self Clients"
        bool OwnColumns = false; // "View Self Schedules", with a provider
        int Provider = 0;        // the user's own provider
        bool Limited() const { return ByOffice || OwnClients || OwnColumns; }
        // Whether the client (AClient, an SQL expression of his key) is one of
        // the user's own: the primary provider of an incident of his is the
        // user's, or (ABooked) a visit of his stands in one of the user's own
        // columns of the book, where the user treats him.
        QString OwnClientSql(const QString &AClient, bool ABooked = true) const;
    };
    TClientLimits ClientLimits(const TKalmoraServerSession &ASession);
    // The offices (above 0) where the session holds the right (AMask, the
    // access bit unless named) of one of the screens.
    QList<int> OfficesWithRight(const TKalmoraServerSession &ASession, const QList<int> &AScreens,
                                int AMask = KalmoraRightBits::Access);
    // The records out of the caller's view, by key.
    struct TClientScope
    {
        QHash<qint64, QStringList> Clients;      // with the names they are shown by
        QHash<qint64, QStringList> ClientPhones; // and their phones
        QHash<qint64, QStringList> Resources;    // other providers' columns of the book, with their names
        QSet<qint64> Visible;                    // the clients in view
        // The keys of Clients, which the caller's writes may not touch.
        std::shared_ptr<const QSet<qint64>> Hidden;
        // Clients and ClientPhones indexed for a look over a text.
        std::shared_ptr<const TKalmoraShownTexts> Names, NamesAndPhones;
        // The offices where his rights hold, when they hold at some only.
        bool ByOffice = false;
        QList<int> Offices;
    };
    // Worked out once for each kind of view and kept while the rows it rests
    // on (clients, incidents, the book's columns) stay as they are.
    std::shared_ptr<const TClientScope> ClientScope(const TKalmoraServerSession &ASession);
    // The clients the records of each table belong to: SQL expressions over
    // the row (its alias for %1), the client key columns and the records it
    // names (an incident, an appointment, a service, a note, ...). Made once
    // the schema stands, and again before a limited caller's next call once a
    // table was made or changed after that (a table a screen or an area adds
    // while the server runs); the view's triggers stop a limited caller's
    // writes of a row of a client out of his view.
    struct TClientPaths
    {
        QHash<QString, QStringList> ByTable;
        QHash<QString, QString> Tables; // a record's name in a parameter (its table without "_") -> table
    };
    TClientPaths ClientPaths();
    // The client a record belongs to, out of view: whether any of them is.
    bool RecordOutOfView(const TClientScope &AScope, const QString &ATable, const QVariant &AID);
    bool RecordAtOtherOffice(const TClientScope &AScope, const QString &ATable, const QVariant &AID);
    bool MaySeeClient(const TKalmoraServerSession &ASession, int AClientID);

    // A call that acts outside the server (sends mail, a text message) or
    // makes a record (a new document) acts once however often its request
    // arrives: a request ID the session sent
    // before answers the reply kept then, without acting again (a resend that
    // comes while the first still acts waits for it); the same ID with other
    // arguments is refused. Without an ID the call just acts.
    TSOAReply ActOnce(const TCall &ACall, const QString &ARequestID, const QVariantList &AArguments,
                      const std::function<TSOAReply()> &AAct);

private:
    // "SERVICE.FUNC", the key functions are registered under.
    static QString FunctionKey(const QString &AService, const QString &AFunc);
    TSOAReply Dispatch(const TSOARequest &ARequest, TSOAReplyParts *AParts = nullptr);
    // Masks the secret columns of a reply's result set for a caller who may not see them.
    void MaskSecrets(TCall &ACall, QByteArray &AStream);
    // Leaves out of a read's answer the rows, lines and objects of records out
    // of the caller's view; with AAboutOnly (a report) only empties the answer
    // of a call that names a record out of view.
    void LimitToClientScope(const TCall &ACall, const TClientScope &AScope, TSOAReply &AReply, bool AAboutOnly = false);
    // Whether the call names by a parameter a record of a client out of view.
    bool AboutHiddenRecord(const TCall &ACall, const TClientScope &AScope);
    void KeepDeclaredParameters(const QString &AKey, const TCall &ACall);
    QString UnreadParameters(const TCall &ACall);
    bool PartsMasked(TSOAReplyParts *AParts);
    // Which of the fields a result set going out in parts masks (empty: none).
    std::vector<bool> SecretMask(const QList<TSOAFieldInfo> &AFields, TSOAReplyParts *AParts);
    TSOAReply Resolve(TCall &ACall);
    // The save itself; ATable and AChanges tell what it wrote, or was about to.
    TSOAReply ResolveSave(TCall &ACall, QString &ATable, TSOAChangeSet &AChanges);
    // After a save of ATable, saved or refused: the paired saves' bookkeeping (PairSaves).
    void KeepPairedSave(const TCall &ACall, const QString &ATable, TSOAChangeSet AChanges, bool ASaved);
    TSOAReply ResolveByTable(TCall &ACall, const TSOAChangeSet &AChanges, const QStringList &ATables);
    void ServedFields(TCall &ACall, QHash<QString, QString> &AServed, QSet<QString> &AComputed);
    // While a thread asks a read for a save's fields (ServedFields), its
    // database jobs are undone when they end.
    static thread_local int FProbingFields;
    bool OnPublish(const TSOAMessage &AMessage);
    void CreateSchema();
    void LoadSessions();
    void StoreLastVisit(int ASessionID, const QDateTime &AWhen);

    void RegisterSecurity();
    void RegisterSequence();
    void LoadDemo();
    bool FMakingDemo = false;
    void CreateSettingsSchema();
    void RegisterSettings();
    void CreateCatalogueSchema();
    void RegisterCatalogue();
    void RegisterHousekeeping();
    void EnsureArchiveColumns();

    friend struct TKalmoraServerSecurity;
    TKalmoraServerSession NewSession(int AUserID, const QString &AUserName, int ALocationID,
                                     const QString &APublicIP, const QString &AClientAddr);
    void EndSession(const QString &AToken);
    // False, ending the session, when its user was deleted or locked since.
    bool UserStillSignedIn(const QString &AToken, TKalmoraServerSession &ASession);
    // Whether the token's session lives, without counting as its use.
    bool SessionLive(const QString &AToken);
    // Gives back a session's process locks and work queues (telling the
    // other editors the records are free).
    void ReleaseHeld(int ASessionID, int AUserID);
    int SessionTimeoutSeconds();
    void CheckSaveRights(const TKalmoraServerSession &ASession, const QString &ATable, const TSOAChangeSet &AChanges);
    // The gate of a save (Core/KalmoraServer.Gate.cpp): whether the function
    // it names may be asked where its fields are stored, and the rights of
    // the rows it writes to the table.
    bool MayProbeFields(const TCall &ACall);
    // The gate of a call or query: the entry's rights, then the parameters
    // that say who calls.
    void GateCall(const TKalmoraAccess &AAccess, const TCall &ACall);
    void GateSave(const TKalmoraServerSession &ASession, const QString &ATable, const TSOAChangeSet &AChanges);
    // The gate of a request that names the screen action it is for
    // (Catalogue/KalmoraScreenActions.h): an action nobody declared is
    // refused; a write of it must reach a function and a table its entry
    // names, by a caller holding its right at its office, and that decides
    // it: the function's entry and the tables' own rules are the floor of a
    // write that names no action. A read goes by its own entry alone.
    // GateAction answers whether it decided the call.
    bool GateAction(const TKalmoraAccess &AAccess, const TCall &ACall);
    // ABeforeRows: asked before the rows are read, the right of an action
    // held at the record's office is asked at some office.
    void GateActionSave(const TCall &ACall, const QString &ATable, const TSOAChangeSet &AChanges,
                        bool ABeforeRows = false);
    // The declared action a request names; null when it names none. An
    // action nobody declared is refused.
    static const TKalmoraScreenAction *NamedAction(const TSOARequest &ARequest);
    // Whether the session's request is a write of a declared action whose
    // gate decided it, for a write of ATable; refused when the action does
    // not write ATable.
    static bool ActionDecides(const TKalmoraServerSession &ASession, const QString &ATable);
    // The offices of the clients whose records these rows of ATable are;
    // empty when they are no client's.
    QList<int> RecordOffices(const QString &ATable, const QList<QVariant> &AIDs);
    // Refuses a write of a row another live session holds locked.
    TRowGuard LockGuard(const QString &ATable, const TKalmoraServerSession &ASession);
    // Every office (under FRightsLock's generation), {0} when there is none.
    QList<int> AllLocations();
    // A stored reply of a save already applied, looked up and kept in the
    // transaction of the change, with the hash of what the save sent.
    static bool StoredReply(QSqlDatabase &db, int ASessionID, const QString &ARequestID, const QByteArray &AChangesHash,
                            TSOAReply &AReply,
                            const QString &AConflict = QStringLiteral(
                                "Cannot apply changes: this save was already made with other changes."));
    static void StoreReply(QSqlDatabase &db, int ASessionID, const QString &ARequestID, const QByteArray &AChangesHash,
                           const TSOAReply &AReply);
    QByteArray HashPassword(const QString &APassword) const;

    struct TFunction
    {
        THandler Handler;
        TKalmoraAccess Access;
        // What each positional argument of a write is (null: none declared).
        std::shared_ptr<const TKalmoraArguments> Arguments;
    };
    // Refuses a write call whose argument is not what it is declared to be,
    // and any date it is sent outside 1900-2100, before the gate; and after
    // the gate one whose ID names no row of the table it must name.
    static void CheckArguments(const TFunction &AFunction, const TCall &ACall);
    void CheckArgumentRows(const TFunction &AFunction, const TCall &ACall);
    [[noreturn]] static void RefuseArgument(const TCall &ACall, const QString &AName, const QString &AWhy);
    std::unique_ptr<TKalmoraServerDB> FDB;
    std::unique_ptr<TSOARequestServer> FRequests;
    std::unique_ptr<TSOAMessageBroker> FBroker;
    TSOAServerSettings FConnectionSettings;

    mutable std::mutex FLock;
    // Request IDs of calls acting once (ActOnce) while they act, "session/ID".
    std::mutex FActingLock;
    std::condition_variable FActingDone;
    QSet<QString> FActing;
    QHash<QString, TFunction> FFunctions;
    QHash<QString, QStringList> FDeclaredParameters;
    std::atomic<bool> FParameterReadCheck{false};
    QHash<QString, QPair<QString, int>> FFailures;
    QHash<QString, int> FDelays;
    // Result sets going out in parts to callers who may not see secrets.
    QSet<TSOAReplyParts *> FMaskedParts;
    std::atomic<int> FDelayedCalls{0};
    QSet<QString> FWritableTables;
    QHash<QString, QList<TSaveCheck>> FSaveChecks; // by table
    QHash<QString, QList<TSentSaveCheck>> FSentSaveChecks; // by table
    void CheckSentSave(const QString &ATable, const TSOAChangeSet &AHead, const QByteArray &AChanges);
    std::mutex FLargeSaves; // held by the large save on its way to the database
    QSet<QString> FListedTables;
    QHash<QString, QString> FPairedSaves; // the first save's table -> the one that completes it
    // The keys of first rows each session inserted whose second save has not come yet.
    QHash<int, QHash<QString, QSet<QString>>> FUnpairedRows;
    QHash<QString, TRowGuardMaker> FRowGuards;
    QHash<QString, TEditRule> FEditRules;
    QHash<QString, std::vector<TKalmoraRight>> FEditRuleEntries;
    QHash<QString, TKalmoraServerSession> FSessions; // by token
    QHash<QString, QList<int>> FTableModules;
    // Rights read from the database, kept per session for as long as no
    // write has touched the tables they come from
    // (TKalmoraServerDB::WrittenGeneration): a right taken away counts from
    // the next call on, and a session's calls cost no database turn for it.
    std::mutex FRightsLock;
    quint64 FRightsGeneration = 0;
    QHash<int, QHash<QString, bool>> FRights; // by session ID, then "user/office/bits/modules"
    QList<int> FAllLocations;                 // every office, read at FRightsGeneration
    QHash<int, bool> FFunctionRights;         // whether an action is granted by its access box alone
    QHash<int, TClientLimits> FClientLimits;  // by session ID
    // Kept scopes, by the view they answer (ClientScope), at a generation of the rows they rest on.
    std::mutex FScopeLock;
    quint64 FScopeGeneration = 0;
    QHash<QString, std::shared_ptr<const TClientScope>> FScopes;
    TClientPaths FClientPaths; // under FScopeLock
    // The database's schema generation FClientPaths and the triggers were made at.
    std::atomic<quint64> FGuardedSchema{~quint64(0)};
    // Makes FClientPaths and the triggers that hold the writes to the view
    // (again, when the schema moved on since).
    void GuardClientViews();
    // The modules of AModules that are function rights (HasWriteRight).
    QList<int> FunctionRights(const QList<int> &AModules);
    // Drops what was kept before a newer generation; whether what is kept
    // was read at this one (under FRightsLock).
    bool FreshRights(quint64 AGeneration);
    // HasRight's question to the database, at an office (0: any).
    bool ReadRight(const TKalmoraServerSession &ASession, const QList<int> &AModules, int AMask, int ALocationID);
    int FClockOffset = 0;        // seconds
    int FSessionTimeout = -1;    // seconds, -1: read again
    qint64 FSessionTimeoutRead = 0;
    TPasswordCost FPasswordCost;
    TKalmoraSignInGuard FSignInGuard;
    QByteArray FDummyHash; // under FLock; made on first use
    std::atomic<int> FPasswordChecks{0};
    QHash<int, qint64> FQueuedIDs; // by user, under FLock
    qint64 FQueuedTotal = 0;       // all users' together, under FLock
    // The rows each session's saves added, "TABLE:ID" (AddedBySession).
    std::mutex FAddedLock;
    QHash<int, QSet<QString>> FAddedRows;
    void NoteAdded(int ASession, const QString &ATable, int AID);
};
