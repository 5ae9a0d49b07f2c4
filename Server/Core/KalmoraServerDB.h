// The development server's SQLite database. QtSql connections belong to the
// thread that opened them, so one thread owns the database and runs every
// piece of SQL that the connection threads hand it, one after the other; a
// large write (a stored file) has a connection and a thread of its own
// (RunWriteApart), so that it holds no one up, and so do the reads of a
// read's request on a database file (RunRead): a client list of a large
// clinic must not make every other user wait behind it.
#pragma once

#include "Seams.h"

#include <atomic>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TKalmoraServer;
struct sqlite3;
struct sqlite3_stmt;

// Called on the large writes' connection when a large write has done its
// work, before it commits (tests: a write paused, or failing half way);
// AGiveWay is set while a job of the database thread waits for it to step aside.
constexpr TSeam<void(const std::atomic<bool> &AGiveWay)> LargeWriteDoneSeam{"Server.LargeWriteDone"};

// Set before Open: called on the database thread for every statement the
// main connection starts (ARow false) and every row it answers (ARow true),
// so that tests can read what the server's own SQL reads and which rows come
// back (the statement's text, its columns' tables). Unset, the connection
// traces no rows at all.
constexpr TSeam<void(sqlite3_stmt *AStatement, bool ARow)> StatementTraceSeam{"Server.StatementTrace"};

class TKalmoraServerDB
{
public:
    TKalmoraServerDB();
    ~TKalmoraServerDB();

    // Opens a file or ":memory:". Raises Exception when SQLite refuses it.
    // AReaders: connections that read beside the database thread (a file
    // only). None by default. They are for the reads of a whole clinic: a
    // hundred users' small searches sent there made the calls left on the
    // database thread twice as slow, and none went faster on the whole.
    void Open(const QString &AFileName, int AReaders = 0);
    void Close();
    bool IsOpen() const { return FThread.joinable(); }

    // Runs the job on the database thread and waits; its exception comes back here.
    void Run(const std::function<void(QSqlDatabase &)> &AJob);

    // A job that only reads, run on one of the readers' connections while
    // the database thread goes on (a database file, whose log lets readers
    // read beside one writer, each what was committed before it began);
    // without them (":memory:") it runs on the database thread. Its
    // statements may not write the database, on either road (an error
    // names the table): a read that writes fails in the tests' in-memory
    // servers as it would on a file.
    void RunRead(const std::function<void(QSqlDatabase &)> &AJob);
    // How many readers' connections there are (0: every job on the database thread).
    int Readers() const { return FReaders; }

    // A large write (a stored file) as one transaction on a connection of
    // its own, so that the database thread's jobs go on meanwhile: they read
    // what was there before it, never half of it. A job there that must
    // write meanwhile makes it give way: it is undone and starts over once
    // that job is done (the third time over it has the database to itself,
    // as before). It commits while the database thread is between jobs, so
    // that no job reads before its commit and writes after it. Without a
    // second connection (":memory:") AWork runs as Run would run it, in a
    // transaction. Raises what AWork raised, with nothing written.
    void RunWriteApart(const std::function<void(QSqlDatabase &)> &AWork);
    // Whether RunWriteApart has a connection of its own.
    bool WritesApart() const { return FApartThread.joinable(); }

    // Tables whose writes change what the server keeps read from them (the
    // rights): every statement of this connection that writes one, and the
    // end of the job that ran it, count one more in WrittenGeneration. Set
    // before Open.
    void WatchWrites(const QStringList &ATables) { FWatched = ATables; }
    // Moves on whenever a watched table may have changed; a value read from
    // them while this stayed the same is still what they hold.
    quint64 WrittenGeneration() const { return FWritten.load(); }
    // The same for the tables a caller's view of the clients rests on.
    void WatchScopeWrites(const QStringList &ATables) { FScopeWatched = ATables; }
    quint64 ScopeGeneration() const { return FScopeWritten.load(); }
    // Moves on whenever a statement of the database thread makes, changes or
    // drops a table of the file: what was worked out from its tables (the
    // view's triggers) is to be made again.
    quint64 SchemaGeneration() const { return FSchemaChanged.load(); }
    // The tables of the file the view's triggers were last made over: a job
    // writing for a caller whose view leaves clients out may write no other
    // (one made by its own request holds no trigger yet).
    void SetGuardedTables(const QSet<QString> &ATables);

    // A statement that runs longer than this is stopped with a clear error
    // (0: never): one request must not hold the database from every other user.
    // The jobs of a request (TKalmoraDatabaseCall) share it: all their time on
    // the database thread counts, binding and the steps between statements too.
    std::atomic<int> StatementTimeLimitMs{5000};

private:
    static int Progress(void *ASelf);
    static int Traced(unsigned AKind, void *ASelf, void *, void *);
    static int Authorize(void *ASelf, int AAction, const char *AFirst, const char *ASecond, const char *, const char *);
    QStringList FWatched;
    std::atomic<quint64> FWritten{0};
    // On the database thread: the running job prepared a write of a watched table.
    bool FWatchedWrite = false;
    // When the statement running on the database thread started.
    std::atomic<qint64> FStatementStart{0};
    // StatementTraceSeam was set when the database opened.
    bool FTraceSeam = false;
    // When the running job of a request must end (ms of the steady clock; 0:
    // the job is no request's and each statement has the limit to itself).
    std::atomic<qint64> FJobDeadline{0};
    struct TJob
    {
        std::function<void(QSqlDatabase &)> Work;
        std::exception_ptr Error;
        bool Done = false;
        qint64 BudgetMs = -1; // what the request has left; -1: no request's
        qint64 RanMs = 0;     // how long it held the database
        bool ReadOnly = false; // RunRead's: its statements may not write
        // The clients whose rows the job may not write (the caller's view).
        std::shared_ptr<const QSet<qint64>> Hidden;
        // Wakes the caller alone: a hundred callers waiting on one signal
        // all woke at every job's end, to find their own not done.
        std::condition_variable Finished;
    };
    bool Watched(const char *ATable) const; // one of FWatched
    bool ScopeWatched(const char *ATable) const;
    QStringList FScopeWatched;
    std::atomic<quint64> FScopeWritten{0};
    std::atomic<quint64> FSchemaChanged{0};
    // Upper-case names; empty until first set (nothing refused then).
    QSet<QString> FGuardedTables;
    mutable std::mutex FGuardedLock;
    bool Guarded(const char *ATable) const;
    bool FScopeWatchedWrite = false; // on the database thread
    enum class TRoad { Main, Apart, Read };
    void QueueAndWait(const std::function<void(QSqlDatabase &)> &AWork, TRoad ARoad);
    void Loop(QString AFileName, std::promise<void> *AOpened);
    // The readers' connections and threads (RunRead), taking the jobs of FReadJobs in turn.
    void ReaderLoop(QString AFileName, std::promise<void> *AOpened);
    int FReaderCount = 0;
    static int ReaderProgress(void *);
    static int ReadAuthorize(void *, int AAction, const char *AFirst, const char *ASecond, const char *ADatabase,
                             const char *);
    std::vector<std::thread> FReaderThreads;
    std::atomic<int> FReaders{0}; // the readers open
    std::mutex FReadLock;         // FReadJobs, FReadStop and the readers' jobs' ends
    std::condition_variable FReadWake;
    std::deque<TJob *> FReadJobs;
    bool FReadStop = false;
    // A database file's log is copied into it on a connection of its own,
    // while the database thread goes on: a stored file's commit spent as
    // long again copying its pages there, holding every other caller.
    static int Logged(void *ASelf, sqlite3 *, const char *, int APages);
    void Checkpoints(QString AFileName);
    std::thread FCheckpointer;
    std::condition_variable FCheckpointDue;
    bool FCheckpoint = false; // under FLock

    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TJob *> FJobs;
    bool FStop = false;

    // The large writes' connection and thread (RunWriteApart), and where its
    // write stands against the database thread's jobs (under FLock).
    void ApartLoop(QString AFileName, std::promise<void> *AOpened);
    void RunApart(QSqlDatabase &db, TJob &AJob);
    bool ApartAttempt(QSqlDatabase &db, TJob &AJob, bool AWhole);
    // On the database thread: a job's first write waits until the large
    // write has stepped aside (undone).
    void GiveWay();
    static int ApartProgress(void *ASelf);
    static int ApartAuthorize(void *ASelf, int AAction, const char *AFirst, const char *ASecond, const char *,
                              const char *);
    static int MainBusy(void *ASelf, int ACount);
    static int ApartBusy(void *ASelf, int ACount);
    enum class TTurn { None, Start, Commit, Whole };
    std::thread FApartThread;
    std::condition_variable FApartWake; // a large write queued, a turn granted, or a write to give way to
    std::deque<TJob *> FApartJobs;
    TTurn FTurnWanted = TTurn::None;  // asked of the database thread, which grants it between jobs
    TTurn FTurnGranted = TTurn::None;
    bool FTurnDone = false;            // the commit or the whole write granted is over
    std::atomic<bool> FApartWriting{false}; // its transaction may hold the write lock
    std::atomic<bool> FGiveWay{false};      // a job of the database thread must write: the large write steps aside
    std::atomic<qint64> FApartDeadline{0};
    bool FApartWatchedWrite = false; // on its thread
    bool FApartUndoing = false;      // on its thread: rolling back
    sqlite3 *FMainHandle = nullptr;  // the database thread's connection
};

// Marks the calling thread as handling one request while it lives: the
// database time of every job it runs counts against one statement time limit.
class TKalmoraDatabaseCall
{
public:
    TKalmoraDatabaseCall();
    ~TKalmoraDatabaseCall();
    TKalmoraDatabaseCall(const TKalmoraDatabaseCall &) = delete;
    TKalmoraDatabaseCall &operator=(const TKalmoraDatabaseCall &) = delete;
    // The request's time on the database thread so far.
    qint64 UsedMs = 0;
    // The clients out of the caller's view: a statement of his that writes
    // a row of one of them stops (SQLite's kalmora_hidden(), which the
    // view's triggers ask), and so does the request's write.
    std::shared_ptr<const QSet<qint64>> HiddenClients;
    // The request the calling thread is handling; null outside one.
    static TKalmoraDatabaseCall *Current();

private:
    TKalmoraDatabaseCall *FOuter;
};

// On the database thread: raises StatementStoppedText() once the running
// job's request has used up its time, so that a job stops before its next
// statement, and a long binding before the statement it was made for.
void CheckJobDeadline();

// A prepared statement with its values bound in order; raises Exception with
// the driver's text on failure, and StatementStoppedText() once the running
// request's time on the database is up, before the statement or its binding.
QSqlQuery SQLExec(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// The first column of the first row, Null when there is none.
QVariant SQLScalar(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
// AWork's writes as one transaction: all or nothing (an exception rolls back
// and goes on). Raises Exception when no transaction can start, as inside
// another one, rather than commit that one early.
void InTransaction(QSqlDatabase &db, const std::function<void()> &AWork);
// Ends the open transaction with its commit, or raises with the database's
// reason (a full disk) after rolling it back: a write answered as done is
// stored. Every commit of the server goes through here.
void CommitTransaction(QSqlDatabase &db);
// AWork run on the server's database thread as one such transaction (a
// handler's or a demo loader's writes).
void RunInTransaction(TKalmoraServer &AServer, const std::function<void(QSqlDatabase &)> &AWork);
// A value as SQLite keeps it: dates and times as ISO text, Currency as a
// number, Booleans as 0/1.
QVariant SQLValue(const QVariant &v);
// A value this large (a stored file) is not bound to its statement: SQLite
// builds a record of it in one piece, which took seconds for 45 MB. The
// statement makes the room (zeroblob(size) in place of the mark) and
// SQLWriteSlices fills it, in the same transaction: ten times as fast.
bool SQLSlicedValue(const QVariant &AValue);
// Fills a column of the row ARowID of a rowid table with AValue, in slices;
// raises Exception (StatementStoppedText() once the running request's time
// on the database is up).
void SQLWriteSlices(QSqlDatabase &db, const QString &ATable, const QString &AColumn, qint64 ARowID,
                    const QByteArray &AValue);
// Whether the table's rows have a rowid (none WITHOUT ROWID), which SQLWriteSlices needs.
bool SQLHasRowID(QSqlDatabase &db, const QString &ATable);
// Whether a value a client sent is the one stored (SQLite's types are not the
// client's: a date-time against its text, an integer against a real).
bool SameStoredValue(const QVariant &AStored, const QVariant &ASent);
// A name a statement may take as a table's or column's (letters, digits and
// underscores, not led by a digit, at most 64).
bool PlainSQLName(const QString &AName);
// Column names such as ORDER or GROUP are SQL words: always quoted.
QString Quoted(const QString &AName);
// Columns whose values never leave the server (password hashes, tokens).
bool HiddenColumnName(const QString &AName);
// A user's text matched literally by LIKE ... ESCAPE '\': its wildcards are
// no wildcards (a pattern of them can take SQLite minutes).
QString LikeLiteral(const QString &AText);
// The error of a statement stopped at the time limit.
QString StatementStoppedText();
// The error of a write of a record out of the caller's view of the clients.
QString OutOfViewText();
// The error of a search whose text is too long for SQLite's patterns.
QString SearchTextTooLongText();
// The error of a failed statement as the caller is told it: the driver's
// text, or what went wrong in the caller's words where that is known.
QString SQLErrorText(const QString &ADriverText);
// SQLite's own handle of the connection (null if none).
struct sqlite3;
sqlite3 *SQLiteHandle(QSqlDatabase &db);
