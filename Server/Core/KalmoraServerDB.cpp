#include "Core/KalmoraServerDB.h"

#include "Core/KalmoraServer.h"

#include "Currency.h"
#include "Exceptions.h"
#include "Finally.h"
#include "Variants.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>

namespace {
QAtomicInt ConnectionCounter;

// SQLite counts the memory it holds under one lock for the whole process,
// taken at every allocation (each text a row hands Qt is one): readers
// listing at once queued on it, a list beside two others taking half as long
// again. Nothing here reads the count. Set before SQLite starts, which is
// before any connection opens.
[[maybe_unused]] const int SQLiteMemoryUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// On a connection thread: the request it handles. On the database thread:
// when the running job of a request must end (0: none).
thread_local TKalmoraDatabaseCall *CurrentCall = nullptr;
thread_local qint64 JobDeadline = 0;
// On the database thread: the clients the running job may not write.
thread_local const QSet<qint64> *JobHidden = nullptr;
// On the thread running a job: whether it is a read's (RunRead), whose
// statements may not write.
thread_local bool JobReadOnly = false;
// The table a read's statement was refused for writing, for its error.
thread_local QString DeniedWrite;
// The table made by the running request that its limited caller's statement
// was refused for writing, for its error.
thread_local QString DeniedNewTable;

// kalmora_limited(): whether the running job writes for a caller whose view
// leaves clients out; kalmora_hidden(id): whether the client is one of them.
void LimitedFunction(sqlite3_context *AContext, int, sqlite3_value **)
{
    sqlite3_result_int(AContext, JobHidden && !JobHidden->isEmpty() ? 1 : 0);
}

void HiddenFunction(sqlite3_context *AContext, int ACount, sqlite3_value **AValues)
{
    const bool hidden = JobHidden && ACount == 1 && sqlite3_value_type(AValues[0]) != SQLITE_NULL
                        && JobHidden->contains(qint64(sqlite3_value_int64(AValues[0])));
    sqlite3_result_int(AContext, hidden ? 1 : 0);
}
// On the large writes' thread: set when a job of the database thread must
// write, and the large write steps aside.
thread_local const std::atomic<bool> *GiveWayAsked = nullptr;

// The large write stepping aside for a job of the database thread: it is
// undone and starts over.
struct TGiveWay
{
};

QString ClosedText()
{
    return QStringLiteral("The database is closed");
}

// The table a statement writes: the first name of an insert, update, delete
// or drop, the second of an alter.
const char *WrittenTable(int AAction, const char *AFirst, const char *ASecond)
{
    return AAction == SQLITE_ALTER_TABLE ? ASecond
           : AAction == SQLITE_INSERT || AAction == SQLITE_UPDATE || AAction == SQLITE_DELETE || AAction == SQLITE_DROP_TABLE
               ? AFirst
               : nullptr;
}

// Whether a statement writes the database file (a table's rows or the
// schema; the connection's own temporary tables are no part of it).
bool WritesFile(int AAction, const char *AFirst, const char *ASecond, const char *ADatabase)
{
    const bool write = WrittenTable(AAction, AFirst, ASecond)
                       || (AAction >= SQLITE_CREATE_INDEX && AAction <= SQLITE_DROP_VIEW
                           && AAction != SQLITE_CREATE_TEMP_INDEX && AAction != SQLITE_CREATE_TEMP_TABLE
                           && AAction != SQLITE_CREATE_TEMP_TRIGGER && AAction != SQLITE_CREATE_TEMP_VIEW
                           && AAction != SQLITE_DROP_TEMP_INDEX && AAction != SQLITE_DROP_TEMP_TABLE
                           && AAction != SQLITE_DROP_TEMP_TRIGGER && AAction != SQLITE_DROP_TEMP_VIEW);
    // A virtual table's first use (json_each) reports an update of the
    // schema's table while the statement is prepared; it writes nothing.
    const bool schemaRead = AAction == SQLITE_UPDATE && AFirst
                            && (std::strcmp(AFirst, "sqlite_master") == 0 || std::strcmp(AFirst, "sqlite_schema") == 0);
    return write && !schemaRead && (!ADatabase || std::strcmp(ADatabase, "temp") != 0);
}

int DenyWrite(int AAction, const char *AFirst, const char *ASecond)
{
    const char *table = WrittenTable(AAction, AFirst, ASecond);
    DeniedWrite = QString::fromUtf8(table ? table : AFirst ? AFirst : "");
    return SQLITE_DENY;
}

} // namespace

void CheckJobDeadline()
{
    if (GiveWayAsked && GiveWayAsked->load())
        throw TGiveWay{};
    if (JobDeadline > 0 && SteadyMs() > JobDeadline)
        throw Exception(StatementStoppedText());
}

TKalmoraDatabaseCall::TKalmoraDatabaseCall() : FOuter(CurrentCall)
{
    CurrentCall = this;
}

TKalmoraDatabaseCall::~TKalmoraDatabaseCall()
{
    CurrentCall = FOuter;
}

TKalmoraDatabaseCall *TKalmoraDatabaseCall::Current()
{
    return CurrentCall;
}

TKalmoraServerDB::TKalmoraServerDB() = default;

TKalmoraServerDB::~TKalmoraServerDB()
{
    Close();
}

void TKalmoraServerDB::Open(const QString &AFileName, int AReaders)
{
    Close();
    FReaderCount = std::max(0, AReaders);
    FStop = false;
    FReadStop = false;
    FWatchedWrite = false;
    ++FWritten; // another database: nothing read from the last one holds
    ++FScopeWritten;
    std::promise<void> opened;
    std::future<void> ready = opened.get_future();
    FThread = std::thread([this, AFileName, &opened] { Loop(AFileName, &opened); });
    try {
        ready.get();
    } catch (...) {
        FThread.join();
        throw;
    }
}

void TKalmoraServerDB::Close()
{
    if (!FThread.joinable())
        return;
    {
        std::lock_guard g(FLock);
        FStop = true;
    }
    {
        std::lock_guard g(FReadLock);
        FReadStop = true;
    }
    FWake.notify_all();
    FCheckpointDue.notify_all();
    FApartWake.notify_all();
    FReadWake.notify_all();
    // The log's copier, the large writes and the readers first: the last
    // connection to close copies the rest.
    if (FCheckpointer.joinable())
        FCheckpointer.join();
    if (FApartThread.joinable())
        FApartThread.join();
    for (std::thread &reader : FReaderThreads)
        reader.join();
    FReaderThreads.clear();
    FReaders = 0;
    FThread.join();
}

int TKalmoraServerDB::Logged(void *ASelf, sqlite3 *, const char *, int APages)
{
    // SQLite's own default: copy once the log holds a thousand pages.
    if (APages >= 1000) {
        auto *self = static_cast<TKalmoraServerDB *>(ASelf);
        std::lock_guard g(self->FLock);
        self->FCheckpoint = true;
        self->FCheckpointDue.notify_one();
    }
    return SQLITE_OK;
}

void TKalmoraServerDB::Checkpoints(QString AFileName)
{
    const QString name = QStringLiteral("kalmora-server-%1").arg(ConnectionCounter.fetchAndAddOrdered(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(AFileName);
        sqlite3 *handle = db.open() ? SQLiteHandle(db) : nullptr;
        std::unique_lock lock(FLock);
        for (;;) {
            FCheckpointDue.wait(lock, [this] { return FStop || FCheckpoint; });
            if (FStop)
                break;
            FCheckpoint = false;
            lock.unlock();
            // Passive: it copies what no reader still needs and never waits
            // for the database thread, nor holds it. A connection opens the
            // log only once it has read the file: unread, it copies nothing,
            // and the whole database stays in the log, where every read looks
            // up each page and copies it out (the file's mapping unused), the
            // log longer with every write.
            if (handle) {
                sqlite3_exec(handle, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
                sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
        }
        lock.unlock();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TKalmoraServerDB::Loop(QString AFileName, std::promise<void> *AOpened)
{
    const QString name = QStringLiteral("kalmora-server-%1").arg(ConnectionCounter.fetchAndAddOrdered(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(AFileName);
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            AOpened->set_exception(std::make_exception_ptr(
                Exception(QStringLiteral("Cannot open database %1: %2").arg(AFileName, why))));
            return;
        }
        FMainHandle = SQLiteHandle(db);
        // An in-memory database lives in one growing buffer, as the copies
        // later servers start from do: SQLite's own ":memory:" pages cost
        // every commit a walk over all of them, so a large posting slowed
        // with every row the database already held.
        if (FMainHandle && AFileName == QLatin1String(":memory:"))
            sqlite3_deserialize(FMainHandle, "main", nullptr, 0, 0,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
        if (sqlite3 *handle = FMainHandle) {
            FTraceSeam = Seams::IsSet(StatementTraceSeam);
            sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | (FTraceSeam ? SQLITE_TRACE_ROW : 0), &TKalmoraServerDB::Traced,
                             this);
            sqlite3_progress_handler(handle, 10000, &TKalmoraServerDB::Progress, this);
            sqlite3_set_authorizer(handle, &TKalmoraServerDB::Authorize, this);
            sqlite3_busy_handler(handle, &TKalmoraServerDB::MainBusy, this);
            sqlite3_create_function_v2(handle, "kalmora_limited", 0, SQLITE_UTF8, nullptr, &LimitedFunction, nullptr,
                                       nullptr, nullptr);
            sqlite3_create_function_v2(handle, "kalmora_hidden", 1, SQLITE_UTF8, nullptr, &HiddenFunction, nullptr,
                                       nullptr, nullptr);
        }
        // A development peer: speed over durability.
        const bool logged = SQLScalar(db, QStringLiteral("PRAGMA journal_mode=WAL"))
                                .toString()
                                .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        SQLExec(db, QStringLiteral("PRAGMA synchronous=OFF"));
        SQLExec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        if (sqlite3 *handle = SQLiteHandle(db); handle && logged) {
            sqlite3_wal_hook(handle, &TKalmoraServerDB::Logged, this); // in place of the copy at commit
            FCheckpointer = std::thread([this, AFileName] { Checkpoints(AFileName); });
            // Readers of the log see what was committed before they began:
            // a large write on a connection of its own is never seen half done.
            std::promise<void> apart;
            std::future<void> apartOpened = apart.get_future();
            FApartThread = std::thread([this, AFileName, &apart] { ApartLoop(AFileName, &apart); });
            apartOpened.get();
            for (int i = 0; i < FReaderCount; ++i) {
                std::promise<void> reader;
                std::future<void> readerOpened = reader.get_future();
                FReaderThreads.emplace_back([this, AFileName, &reader] { ReaderLoop(AFileName, &reader); });
                readerOpened.get();
            }
            FReaders = int(FReaderThreads.size());
        }
        AOpened->set_value();

        std::unique_lock lock(FLock);
        for (;;) {
            FWake.wait(lock, [this] { return FStop || !FJobs.empty() || FTurnWanted != TTurn::None; });
            // Between jobs: the large write's turn to start, to commit, or to
            // write whole while the jobs wait.
            if (const TTurn turn = FTurnWanted; turn != TTurn::None) {
                FTurnWanted = TTurn::None;
                FTurnGranted = turn;
                FTurnDone = false;
                if (turn == TTurn::Start)
                    FApartWriting = true; // seen by the next job's first write
                FApartWake.notify_all();
                if (turn != TTurn::Start)
                    FWake.wait(lock, [this] { return FTurnDone; });
                continue;
            }
            if (FJobs.empty() && FStop)
                break;
            TJob *job = FJobs.front();
            FJobs.pop_front();
            lock.unlock();
            const qint64 start = SteadyMs();
            // A request with no time left still starts its job: its first
            // statement stops at once with the clear error.
            JobDeadline = job->BudgetMs >= 0 ? start + std::max<qint64>(1, job->BudgetMs) : 0;
            FJobDeadline = JobDeadline;
            JobHidden = job->Hidden.get();
            JobReadOnly = job->ReadOnly;
            try {
                job->Work(db);
            } catch (...) {
                job->Error = std::current_exception();
                // A job that failed half-way leaves nothing behind: a
                // transaction it left open would take the next job's writes
                // into it, or commit its own half with them.
                if (sqlite3 *handle = SQLiteHandle(db); handle && !sqlite3_get_autocommit(handle))
                    db.rollback();
            }
            JobDeadline = 0;
            FJobDeadline = 0;
            JobHidden = nullptr;
            JobReadOnly = false;
            job->RanMs = SteadyMs() - start;
            // Once more after its commit: what was read from the tables while
            // the job ran may be from before it.
            if (FWatchedWrite) {
                ++FWritten;
                sqlite3 *handle = SQLiteHandle(db);
                FWatchedWrite = handle && !sqlite3_get_autocommit(handle);
            }
            if (FScopeWatchedWrite) {
                ++FScopeWritten;
                sqlite3 *handle = SQLiteHandle(db);
                FScopeWatchedWrite = handle && !sqlite3_get_autocommit(handle);
            }
            lock.lock();
            job->Done = true;
            job->Finished.notify_one(); // under the lock: the job lives on its caller's stack
            // The large write that gave way to this job may start over.
            if (FGiveWay) {
                FGiveWay = false;
                FApartWake.notify_all();
            }
        }
        lock.unlock();
        db.close();
        FMainHandle = nullptr;
    }
    QSqlDatabase::removeDatabase(name);
}

// ---------------------------------------------------------------- large writes

void TKalmoraServerDB::ApartLoop(QString AFileName, std::promise<void> *AOpened)
{
    const QString name = QStringLiteral("kalmora-server-%1").arg(ConnectionCounter.fetchAndAddOrdered(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(AFileName);
        sqlite3 *handle = db.open() ? SQLiteHandle(db) : nullptr;
        if (handle) {
            sqlite3_progress_handler(handle, 1000, &TKalmoraServerDB::ApartProgress, this);
            sqlite3_busy_handler(handle, &TKalmoraServerDB::ApartBusy, this);
            if (!FWatched.isEmpty())
                sqlite3_set_authorizer(handle, &TKalmoraServerDB::ApartAuthorize, this);
            sqlite3_wal_hook(handle, &TKalmoraServerDB::Logged, this);
            try {
                SQLExec(db, QStringLiteral("PRAGMA synchronous=OFF"));
                SQLExec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
            } catch (const Exception &) {
                handle = nullptr;
            }
        }
        AOpened->set_value();
        GiveWayAsked = &FGiveWay;
        std::unique_lock lock(FLock);
        for (;;) {
            FApartWake.wait(lock, [this] { return FStop || !FApartJobs.empty(); });
            if (FApartJobs.empty())
                break; // stopped
            TJob *job = FApartJobs.front();
            FApartJobs.pop_front();
            const bool stopped = FStop;
            lock.unlock();
            if (stopped || !handle)
                job->Error = std::make_exception_ptr(Exception(handle ? ClosedText() : QStringLiteral("The database "
                                                                                                      "cannot be written")));
            else
                RunApart(db, *job);
            lock.lock();
            job->Done = true;
            job->Finished.notify_one();
        }
        lock.unlock();
        GiveWayAsked = nullptr;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TKalmoraServerDB::RunApart(QSqlDatabase &db, TJob &AJob)
{
    const qint64 start = SteadyMs();
    try {
        // Twice it may give way; the third time it writes while the jobs wait.
        for (int attempt = 0; !ApartAttempt(db, AJob, attempt >= 2); ++attempt) {
        }
    } catch (...) {
        AJob.Error = std::current_exception();
    }
    AJob.RanMs = SteadyMs() - start;
}

bool TKalmoraServerDB::ApartAttempt(QSqlDatabase &db, TJob &AJob, bool AWhole)
{
    bool granted = AWhole; // a turn the database thread waits on until it is over
    {
        std::unique_lock lock(FLock);
        // Not before the job it gave way to is done.
        FApartWake.wait(lock, [this] { return FStop || !FGiveWay; });
        if (FStop)
            throw Exception(ClosedText());
        const TTurn turn = AWhole ? TTurn::Whole : TTurn::Start;
        FTurnWanted = turn;
        FWake.notify_all();
        FApartWake.wait(lock, [&] { return FStop || FTurnGranted == turn; });
        if (FTurnGranted != turn) {
            FTurnWanted = TTurn::None;
            throw Exception(ClosedText());
        }
        FTurnGranted = TTurn::None;
        FApartWriting = true;
    }
    const auto release = [&] {
        std::lock_guard g(FLock);
        FApartWriting = false;
        if (granted) {
            FTurnDone = true;
            FWake.notify_all();
        }
        FApartWake.notify_all();
    };
    const auto undo = [&] {
        JobDeadline = 0;
        FApartDeadline = 0;
        FApartUndoing = true; // the rollback is never stopped
        if (sqlite3 *handle = SQLiteHandle(db); handle && !sqlite3_get_autocommit(handle))
            db.rollback();
        FApartUndoing = false;
        if (FApartWatchedWrite)
            ++FWritten;
        FApartWatchedWrite = false;
    };
    // The request's time counts from each start.
    JobDeadline = AJob.BudgetMs >= 0 ? SteadyMs() + std::max<qint64>(1, AJob.BudgetMs) : 0;
    FApartDeadline = JobDeadline;
    try {
        // The write lock now (waiting for a job that holds it), not at the
        // first write: no one commits between this write's reads and writes.
        SQLExec(db, QStringLiteral("BEGIN IMMEDIATE"));
        AJob.Work(db);
        if (const auto done = Seams::Find(LargeWriteDoneSeam))
            done(FGiveWay);
        if (!AWhole) {
            CheckJobDeadline();
            std::unique_lock lock(FLock);
            FTurnWanted = TTurn::Commit;
            FWake.notify_all();
            FApartWake.wait(lock, [this] { return FStop || FGiveWay || FTurnGranted == TTurn::Commit; });
            if (FTurnGranted != TTurn::Commit) {
                FTurnWanted = TTurn::None;
                if (FStop)
                    throw Exception(ClosedText());
                throw TGiveWay{};
            }
            FTurnGranted = TTurn::None;
            granted = true;
        }
        CommitTransaction(db);
    } catch (const TGiveWay &) {
        undo();
        release();
        return false;
    } catch (...) {
        // A statement stopped for the job that must write is giving way too.
        const bool gaveWay = !granted && FGiveWay;
        undo();
        release();
        if (gaveWay)
            return false;
        throw;
    }
    undo(); // nothing left to undo: the deadline and the rights' count
    release();
    return true;
}

void TKalmoraServerDB::GiveWay()
{
    if (!FApartWriting || !FMainHandle || sqlite3_txn_state(FMainHandle, "main") == SQLITE_TXN_WRITE)
        return;
    std::unique_lock lock(FLock);
    if (!FApartWriting)
        return;
    FGiveWay = true;
    FApartWake.notify_all();
    FApartWake.wait(lock, [this] { return !FApartWriting; });
}

int TKalmoraServerDB::MainBusy(void *ASelf, int ACount)
{
    // Only the large write holds the lock against this connection: it steps aside.
    static_cast<TKalmoraServerDB *>(ASelf)->GiveWay();
    if (JobDeadline > 0 && SteadyMs() > JobDeadline)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ACount < 10000 ? 1 : 0;
}

int TKalmoraServerDB::ApartBusy(void *ASelf, int ACount)
{
    // Waits while a job of the database thread writes, unless one asks it to step aside.
    const auto *self = static_cast<TKalmoraServerDB *>(ASelf);
    if (self->FGiveWay || (JobDeadline > 0 && SteadyMs() > JobDeadline))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ACount < 60000 ? 1 : 0;
}

int TKalmoraServerDB::ApartProgress(void *ASelf)
{
    const auto *self = static_cast<TKalmoraServerDB *>(ASelf);
    if (self->FApartUndoing)
        return 0;
    const qint64 deadline = self->FApartDeadline;
    return self->FGiveWay || (deadline > 0 && SteadyMs() > deadline) ? 1 : 0;
}

bool TKalmoraServerDB::ScopeWatched(const char *ATable) const
{
    for (const QString &watched : FScopeWatched)
        if (watched.compare(QLatin1String(ATable), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TKalmoraServerDB::Watched(const char *ATable) const
{
    for (const QString &watched : FWatched)
        if (watched.compare(QLatin1String(ATable), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TKalmoraServerDB::ApartAuthorize(void *ASelf, int AAction, const char *AFirst, const char *ASecond, const char *,
                                     const char *)
{
    const char *table = WrittenTable(AAction, AFirst, ASecond);
    auto *self = static_cast<TKalmoraServerDB *>(ASelf);
    if (table && self->Watched(table)) {
        self->FApartWatchedWrite = true;
        ++self->FWritten;
    }
    if (table && self->ScopeWatched(table))
        ++self->FScopeWritten;
    return SQLITE_OK;
}

void TKalmoraServerDB::RunWriteApart(const std::function<void(QSqlDatabase &)> &AWork)
{
    if (!WritesApart()) {
        Run([&](QSqlDatabase &db) { InTransaction(db, [&] { AWork(db); }); });
        return;
    }
    QueueAndWait(AWork, TRoad::Apart);
}

int TKalmoraServerDB::Traced(unsigned AKind, void *ASelf, void *AStatement, void *)
{
    auto *self = static_cast<TKalmoraServerDB *>(ASelf);
    if (AKind == SQLITE_TRACE_STMT)
        self->FStatementStart = QDateTime::currentMSecsSinceEpoch();
    if (self->FTraceSeam)
        if (const auto trace = Seams::Find(StatementTraceSeam))
            trace(static_cast<sqlite3_stmt *>(AStatement), AKind == SQLITE_TRACE_ROW);
    return 0;
}

// Called while a statement is prepared, for each thing it reads or writes.
int TKalmoraServerDB::Authorize(void *ASelf, int AAction, const char *AFirst, const char *ASecond, const char *ADatabase,
                                const char *)
{
    const char *table = WrittenTable(AAction, AFirst, ASecond);
    auto *self = static_cast<TKalmoraServerDB *>(ASelf);
    const bool write = WritesFile(AAction, AFirst, ASecond, ADatabase);
    // A read's job writes nothing here either: as on a reader's connection.
    if (write && JobReadOnly)
        return DenyWrite(AAction, AFirst, ASecond);
    // The job's first write of the database file: a large write under way
    // steps aside first (its reads so far stay good: nothing was committed).
    if (write && self->FApartWriting)
        self->GiveWay();
    if ((AAction == SQLITE_CREATE_TABLE || AAction == SQLITE_ALTER_TABLE || AAction == SQLITE_DROP_TABLE)
        && (!ADatabase || std::strcmp(ADatabase, "temp") != 0))
        ++self->FSchemaChanged;
    // A limited caller's write of a table the view's triggers do not know yet
    // (made within this request) could reach a client out of his view.
    if (write && table && JobHidden && !JobHidden->isEmpty()
        && (AAction == SQLITE_INSERT || AAction == SQLITE_UPDATE || AAction == SQLITE_DELETE) && !self->Guarded(table)) {
        DeniedNewTable = QString::fromUtf8(table);
        return SQLITE_DENY;
    }
    if (table && self->Watched(table)) {
        self->FWatchedWrite = true;
        ++self->FWritten;
    }
    if (table && self->ScopeWatched(table)) {
        self->FScopeWatchedWrite = true;
        ++self->FScopeWritten;
    }
    return SQLITE_OK;
}

void TKalmoraServerDB::SetGuardedTables(const QSet<QString> &ATables)
{
    std::lock_guard g(FGuardedLock);
    FGuardedTables = ATables;
}

bool TKalmoraServerDB::Guarded(const char *ATable) const
{
    if (std::strncmp(ATable, "sqlite_", 7) == 0)
        return true;
    std::lock_guard g(FGuardedLock);
    return FGuardedTables.isEmpty() || FGuardedTables.contains(QString::fromUtf8(ATable).toUpper());
}

int TKalmoraServerDB::ReadAuthorize(void *, int AAction, const char *AFirst, const char *ASecond, const char *ADatabase,
                                    const char *)
{
    return WritesFile(AAction, AFirst, ASecond, ADatabase) ? DenyWrite(AAction, AFirst, ASecond) : SQLITE_OK;
}

// ---------------------------------------------------------------- readers

int TKalmoraServerDB::ReaderProgress(void *)
{
    return JobDeadline > 0 && SteadyMs() > JobDeadline ? 1 : 0;
}

void TKalmoraServerDB::ReaderLoop(QString AFileName, std::promise<void> *AOpened)
{
    const QString name = QStringLiteral("kalmora-server-%1").arg(ConnectionCounter.fetchAndAddOrdered(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(AFileName);
        sqlite3 *handle = db.open() ? SQLiteHandle(db) : nullptr;
        if (handle) {
            sqlite3_progress_handler(handle, 10000, &TKalmoraServerDB::ReaderProgress, this);
            sqlite3_set_authorizer(handle, &TKalmoraServerDB::ReadAuthorize, this);
            // A reader waits only while the log is set up again after a crash.
            sqlite3_busy_timeout(handle, 5000);
            // Pages read in place from the file, shared by the readers, not
            // copied into each one's cache (a large list read them all).
            sqlite3_exec(handle, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
        }
        AOpened->set_value();
        JobReadOnly = true;
        std::unique_lock lock(FReadLock);
        for (;;) {
            FReadWake.wait(lock, [this] { return FReadStop || !FReadJobs.empty(); });
            if (FReadJobs.empty())
                break; // stopped
            TJob *job = FReadJobs.front();
            FReadJobs.pop_front();
            lock.unlock();
            const qint64 start = SteadyMs();
            // A read of no request's (none so far) has each statement's limit for the whole job.
            const int limit = StatementTimeLimitMs;
            JobDeadline = job->BudgetMs >= 0 ? start + std::max<qint64>(1, job->BudgetMs)
                          : limit > 0        ? start + limit
                                             : 0;
            try {
                if (!handle)
                    throw Exception(QStringLiteral("Cannot open database %1").arg(AFileName));
                job->Work(db);
            } catch (...) {
                job->Error = std::current_exception();
            }
            // A read left open would keep this reader on an old state of the file.
            if (handle && !sqlite3_get_autocommit(handle))
                db.rollback();
            JobDeadline = 0;
            job->RanMs = SteadyMs() - start;
            lock.lock();
            job->Done = true;
            job->Finished.notify_one();
        }
        lock.unlock();
        JobReadOnly = false;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

int TKalmoraServerDB::Progress(void *ASelf)
{
    const auto *self = static_cast<TKalmoraServerDB *>(ASelf);
    if (const qint64 deadline = self->FJobDeadline; deadline > 0)
        return SteadyMs() > deadline ? 1 : 0;
    const int limit = self->StatementTimeLimitMs;
    return limit > 0 && QDateTime::currentMSecsSinceEpoch() - self->FStatementStart > limit ? 1 : 0;
}

void TKalmoraServerDB::Run(const std::function<void(QSqlDatabase &)> &AJob)
{
    QueueAndWait(AJob, TRoad::Main);
}

void TKalmoraServerDB::RunRead(const std::function<void(QSqlDatabase &)> &AJob)
{
    QueueAndWait(AJob, TRoad::Read);
}

// Hands the work to the database thread (or the large writes' one) and
// waits; what it ran counts against the calling request's database time.
void TKalmoraServerDB::QueueAndWait(const std::function<void(QSqlDatabase &)> &AWork, TRoad ARoad)
{
    TJob job;
    job.Work = AWork;
    job.ReadOnly = ARoad == TRoad::Read;
    TKalmoraDatabaseCall *call = CurrentCall;
    if (const int limit = StatementTimeLimitMs; call && limit > 0)
        job.BudgetMs = std::max<qint64>(0, limit - call->UsedMs);
    if (call)
        job.Hidden = call->HiddenClients;
    const TFinally counted{[&] {
        if (call)
            call->UsedMs += job.RanMs;
    }};
    if (ARoad == TRoad::Read && FReaders > 0) {
        // The readers' queue has a lock of its own: the database thread
        // takes its turns without waiting on the readers' callers.
        std::unique_lock lock(FReadLock);
        if (FReadStop)
            throw Exception(ClosedText());
        FReadJobs.push_back(&job);
        FReadWake.notify_one();
        job.Finished.wait(lock, [&] { return job.Done; });
    } else {
        std::unique_lock lock(FLock);
        if (FStop || (ARoad != TRoad::Apart && !FThread.joinable()))
            throw Exception(ClosedText());
        if (ARoad == TRoad::Apart) {
            FApartJobs.push_back(&job);
            FApartWake.notify_all();
        } else {
            FJobs.push_back(&job);
            FWake.notify_one();
        }
        job.Finished.wait(lock, [&] { return job.Done; });
    }
    if (job.Error)
        std::rethrow_exception(job.Error);
}

QVariant SQLValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().ToDouble();
    return v;
}

QSqlQuery SQLExec(QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    CheckJobDeadline();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DeniedWrite.clear();
    DeniedNewTable.clear();
    if (!q.prepare(sql)) {
        if (!DeniedWrite.isEmpty())
            throw Exception(QStringLiteral("SQL error: a read may not write %1").arg(DeniedWrite));
        if (!DeniedNewTable.isEmpty())
            throw Exception(QStringLiteral("The table %1 was made by this request: a user who sees only some clients "
                                           "may write it from his next request on.")
                                .arg(DeniedNewTable));
        throw Exception(SQLErrorText(q.lastError().text()));
    }
    for (const QVariant &b : binds)
        q.addBindValue(SQLValue(b));
    CheckJobDeadline();
    if (!q.exec()) {
        if (q.lastError().nativeErrorCode() == QString::number(SQLITE_INTERRUPT))
            throw Exception(StatementStoppedText());
        throw Exception(SQLErrorText(q.lastError().text()));
    }
    return q;
}

QString LikeLiteral(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (QChar c : AText) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString StatementStoppedText()
{
    return QStringLiteral("The request took too long and was stopped; narrow it down and try again.");
}

QString SearchTextTooLongText()
{
    return QStringLiteral("The search text is too long; shorten it and try again.");
}

QString OutOfViewText()
{
    return QStringLiteral("This record belongs to a client outside your view: nothing was changed.");
}

QString SQLErrorText(const QString &ADriverText)
{
    // SQLite refuses a LIKE pattern over its length limit with this text; a
    // user's text only ever becomes a pattern in a search.
    if (ADriverText.contains(QLatin1String("LIKE or GLOB pattern too complex")))
        return SearchTextTooLongText();
    if (ADriverText.contains(OutOfViewText()))
        return OutOfViewText();
    return QStringLiteral("SQL error: %1").arg(ADriverText);
}

sqlite3 *SQLiteHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
}

bool SQLSlicedValue(const QVariant &AValue)
{
    return AValue.typeId() == QMetaType::QByteArray && AValue.toByteArray().size() >= (qsizetype(1) << 20);
}

void SQLWriteSlices(QSqlDatabase &db, const QString &ATable, const QString &AColumn, qint64 ARowID,
                    const QByteArray &AValue)
{
    constexpr qsizetype Slice = qsizetype(1) << 20; // a large write steps aside between two
    sqlite3 *handle = SQLiteHandle(db);
    if (!handle)
        throw Exception(QStringLiteral("SQL error: no database handle"));
    sqlite3_blob *blob = nullptr;
    const int opened = sqlite3_blob_open(handle, "main", ATable.toUtf8().constData(), AColumn.toUtf8().constData(),
                                         ARowID, 1, &blob);
    const TFinally closed{[&] { sqlite3_blob_close(blob); }};
    if (opened != SQLITE_OK)
        throw Exception(SQLErrorText(QString::fromUtf8(sqlite3_errmsg(handle))));
    if (sqlite3_blob_bytes(blob) != AValue.size())
        throw Exception(QStringLiteral("SQL error: no room for %1 bytes in <%2>").arg(AValue.size()).arg(AColumn));
    for (qsizetype at = 0; at < AValue.size(); at += Slice) {
        CheckJobDeadline();
        const int size = int(std::min(Slice, AValue.size() - at));
        if (sqlite3_blob_write(blob, AValue.constData() + at, size, int(at)) != SQLITE_OK)
            throw Exception(SQLErrorText(QString::fromUtf8(sqlite3_errmsg(handle))));
    }
}

bool SQLHasRowID(QSqlDatabase &db, const QString &ATable)
{
    sqlite3 *handle = SQLiteHandle(db);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(Quoted(ATable)).toUtf8();
    const bool has = handle && sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    return has;
}

QVariant SQLScalar(QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = SQLExec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

void InTransaction(QSqlDatabase &db, const std::function<void()> &AWork)
{
    if (!db.transaction())
        throw Exception(QStringLiteral("Cannot start a transaction"));
    try {
        AWork();
    } catch (...) {
        db.rollback();
        throw;
    }
    CommitTransaction(db);
}

void CommitTransaction(QSqlDatabase &db)
{
    if (db.commit())
        return;
    const QString reason = db.lastError().text();
    db.rollback();
    throw Exception(QStringLiteral("Cannot apply changes: commit failed (%1)").arg(reason));
}

void RunInTransaction(TKalmoraServer &AServer, const std::function<void(QSqlDatabase &)> &AWork)
{
    AServer.Run([&](QSqlDatabase &db) { InTransaction(db, [&] { AWork(db); }); });
}

bool PlainSQLName(const QString &AName)
{
    if (AName.isEmpty() || AName.size() > 64 || AName[0].isDigit())
        return false;
    for (QChar c : AName)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

QString Quoted(const QString &AName)
{
    return QLatin1Char('"') + AName + QLatin1Char('"');
}

bool HiddenColumnName(const QString &AName)
{
    return AName == QLatin1String("PW") || AName == QLatin1String("PW_HASH") || AName == QLatin1String("PW_SALT")
           || AName == QLatin1String("PASSWORD") || AName == QLatin1String("TOKEN");
}

// A stored value against one a client sent: the client's types differ from
// SQLite's (a date-time against its text, an integer against a real), so
// they compare as what they mean. Null and an empty text are the same; two
// binary values are the same only byte for byte.
bool SameStoredValue(const QVariant &AStored, const QVariant &ASent)
{
    const auto empty = [](const QVariant &v) {
        return v.isNull() || !v.isValid()
               || (v.typeId() == QMetaType::QByteArray ? v.toByteArray().isEmpty() : v.toString().isEmpty());
    };
    const bool storedEmpty = empty(AStored), sentEmpty = empty(ASent);
    if (storedEmpty || sentEmpty)
        return storedEmpty == sentEmpty;
    if (AStored.typeId() == QMetaType::QByteArray && ASent.typeId() == QMetaType::QByteArray)
        return AStored.toByteArray() == ASent.toByteArray();
    const auto isDate = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    if (isDate(AStored) || isDate(ASent))
        return VarToDateTime(AStored) == VarToDateTime(ASent);
    const auto number = [](const QVariant &v, bool &ok) {
        const double d = v.toDouble(&ok);
        if (ok || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
            return d;
        ok = true; // a money value
        return VarToFloat(v);
    };
    bool a = false, b = false;
    const double x = number(AStored, a), y = number(ASent, b);
    if (a && b)
        return std::fabs(x - y) < 1e-9;
    return AStored.toString() == ASent.toString();
}
