#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerImage.h"

#include "KalmoraAppTransportClient.h"
#include "Catalogue/KalmoraSecretColumns.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerDB.h"
#include "SOACrypt.h"
#include "SOARequestServer.h"
#include "DateUtils.h"
#include "Finally.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>
#include <sqlite3.h>
#include <string_view>
#include <thread>

const QString TKalmoraServer::Version = QStringLiteral("3.0.0.1");

QString TKalmoraServer::FunctionKey(const QString &AService, const QString &AFunc)
{
    return AService.toUpper() + QLatin1Char('.') + AFunc.toUpper();
}

namespace {
// Columns that never leave the server, whatever function reads their table.
bool HiddenColumn(const QString &name)
{
    return HiddenColumnName(name.toUpper());
}

// Reads of an operation the client performs itself with a secret: served in
// the clear to a user who may carry out the operation: the right the server
// asks for its writes (a table's, with the mask of 1 add, 2 edit), or the
// access right of a screen at any office; neither: every signed-in user.
// Mail, faxes, text messages, eligibility requests, registry encounters and
// claim files are no such operation: the server sends them ("SendMail",
// "WiredMessaging", "PostEligibility", "PostPatient360", "UploadClaimFile").
struct TSecretOperation
{
    const char *Key;   // "SERVICE.FUNC"
    const char *Table; // null: Modules
    int Mask;
    std::initializer_list<int> Modules;
};
const TSecretOperation SecretOperations[] = {
    {"SERVICE_OPERATION.DETECTXCHARGE", "PAYMENT_HEADER", 1, {}},  // card payments: recording a payment
    // reminder calls, which the client places with the service itself: the
    // appointment book's and the phone calling screen's right
    {"SERVICE_SCHEDULE.PHONE_CALLS", nullptr, 0x8000, {KalmoraActionRights::PhoneCallAppointmentNotification}},
    {"SERVICE_SCHEDULE.APPOINTMENT_PHONECALL", nullptr, 0x8000, {KalmoraActionRights::PhoneCallAppointmentNotification}},
    // the home-exercise platform, which the client signs in to: a provider's
    // and a client's platform actions
    {"SERVICE_LOOKUP.PHYSIOTEC_CONFIG", nullptr, 0x8000, {KalmoraActionRights::HomeExerciseSetup, KalmoraActionRights::HomeExercisePlatform}},
};

// Tables no generic function reads or writes.
bool ProtectedTable(const QString &name)
{
    const QString n = name.toUpper();
    return n == QLatin1String("KALMORA_PASSWORDS") || n == QLatin1String("KALMORA_SESSIONS")
           || n == QLatin1String("KALMORA_REPLIES");
}

// The field type of a column from its declared SQLite type.
TFieldType FieldTypeOfDecl(const QString &decl, int &size)
{
    size = 0;
    const QString d = decl.toUpper();
    const int open = d.indexOf(QLatin1Char('('));
    if (open > 0)
        size = d.mid(open + 1, d.indexOf(QLatin1Char(')')) - open - 1).toInt();
    auto is = [&](const char *w) { return d.startsWith(QLatin1String(w)); };
    if (is("BIGINT") || is("LARGEINT"))
        return ftLargeint;
    if (is("INT"))
        return ftInteger;
    if (is("BOOL"))
        return ftBoolean;
    if (is("CURRENCY") || is("MONEY"))
        return ftCurrency;
    if (is("REAL") || is("FLOAT") || is("DOUBLE") || is("NUMERIC"))
        return ftFloat;
    if (is("DATETIME") || is("TIMESTAMP"))
        return ftDateTime;
    if (is("DATE"))
        return ftDate;
    if (is("TIME"))
        return ftTime;
    if (is("BLOB") || is("GRAPHIC"))
        return ftBlob;
    if (is("MEMO") || is("CLOB"))
        return ftMemo;
    if (size <= 0)
        size = 255;
    return ftString;
}


int Digits(const QString &s, int at, int n, bool &ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = at + i < s.size() ? s[at + i] : QChar();
        if (!c.isDigit()) {
            ok = false;
            return 0;
        }
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// SQLite keeps dates as ISO text; parsing by hand keeps large results fast.
QVariant ParseStoredDateTime(const QVariant &v, TFieldType t)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    bool ok = true;
    if (t == ftTime) {
        const int h = Digits(s, 0, 2, ok), m = Digits(s, 3, 2, ok);
        const int sec = s.size() >= 8 ? Digits(s, 6, 2, ok) : 0;
        const int ms = s.size() >= 12 ? Digits(s, 9, 3, ok) : 0;
        return ok ? QVariant(QTime(h, m, sec, ms)) : v;
    }
    const int y = Digits(s, 0, 4, ok), mo = Digits(s, 5, 2, ok), d = Digits(s, 8, 2, ok);
    if (!ok)
        return v;
    const QDate date(y, mo, d);
    if (t == ftDate)
        return QVariant(date);
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() >= 16) {
        h = Digits(s, 11, 2, ok);
        mi = Digits(s, 14, 2, ok);
        if (s.size() >= 19)
            sec = Digits(s, 17, 2, ok);
        if (s.size() >= 23)
            ms = Digits(s, 20, 3, ok);
    }
    // Only the wall-clock fields travel: no time-zone lookup per value.
    return ok ? QVariant(QDateTime(date, QTime(h, mi, sec, ms), Qt::UTC)) : v;
}

// The same read straight from SQLite's UTF-8 text, for the stored values
// that are exactly what it reads as a valid day and time (days from
// 1899-12-30, milliseconds into the day); false sends the text the long way.
bool ParseStoredStamp(const char *s, int size, TFieldType t, qint64 &days, int &msecs)
{
    bool ok = true;
    auto digits = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned c = at + i < size ? unsigned(uchar(s[at + i])) - '0' : 10u;
            if (c > 9) {
                ok = false;
                return 0;
            }
            v = v * 10 + int(c);
        }
        return v;
    };
    int h = 0, mi = 0, sec = 0, ms = 0;
    days = 0;
    if (t == ftTime) {
        h = digits(0, 2);
        mi = digits(3, 2);
        sec = size >= 8 ? digits(6, 2) : 0;
        ms = size >= 12 ? digits(9, 3) : 0;
    } else {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        // Years 1 to 9999 of the Gregorian calendar, counted in integers:
        // QDate's calendar code took a tenth of a large result set's time.
        static constexpr int MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
        if (!ok || y < 1 || mo < 1 || mo > 12 || d < 1 || d > MonthDays[mo - 1] + (mo == 2 && leap ? 1 : 0))
            return false;
        // Days from 1899-12-30 (day 693,899 counted from 0000-03-01).
        const int yy = mo <= 2 ? y - 1 : y;
        const int era = yy / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mo > 2 ? mo - 3 : mo + 9) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        days = qint64(era) * 146097 + doe - 693899;
        if (t == ftDateTime && size >= 16) {
            h = digits(11, 2);
            mi = digits(14, 2);
            if (size >= 19)
                sec = digits(17, 2);
            if (size >= 23)
                ms = digits(20, 3);
        }
    }
    if (!ok || !QTime::isValid(h, mi, sec, ms))
        return false;
    msecs = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}
} // namespace

// ---------------------------------------------------------------- call

QVariant TKalmoraServer::TCall::Arg(int i) const
{
    if (i >= 0 && i < Request.Args.size())
        return Request.Args[i];
    return QVariant();
}

QVariant TKalmoraServer::TCall::Param(const QString &name) const
{
    ParamsRead.insert(name.toUpper());
    const QList<TSOAParam> *sources[] = {&GateParams, &Request.Params}; // the gate's decide
    for (const QList<TSOAParam> *params : sources)
        for (const TSOAParam &p : *params)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return p.Value;
    return QVariant();
}

bool TKalmoraServer::TCall::HasParam(const QString &name) const
{
    ParamsRead.insert(name.toUpper());
    const QList<TSOAParam> *sources[] = {&GateParams, &Request.Params}; // the gate's decide
    for (const QList<TSOAParam> *params : sources)
        for (const TSOAParam &p : *params)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// ---------------------------------------------------------------- areas

namespace {
std::vector<TKalmoraServerArea> &RegisteredAreas()
{
    static std::vector<TKalmoraServerArea> areas;
    return areas;
}

// The order the areas build on each other in: each creates its tables,
// registers its functions (a later handler of a name replaces an earlier one)
// and loads its demo rows after the areas above it, so demo rows keep their
// IDs whatever order the linker starts the units in. A new area takes its
// place here; one missing stops every server from being made.
constexpr const char *AreaOrder[] = {
    "AccountByInvoice", "AccountByPayment", "AccountByService", "AccountSummary", "Accounts", "ApplyPayments",
    "ChargePosting", "BillingSheets", "CalendarReport", "Cards", "Claims", "ClientAttendance", "ClientBilling",
    "ClientDocuments", "Clients", "ClinicalDocuments", "ClinicalIntegrity", "ClinicalReports", "Connectors", "CustomDesigns",
    "CustomDocuments", "Diagnoses", "Discharge", "DocumentReports", "Eligibility", "EvaluationForms", "Fees",
    "FinancialSummaries", "GroupReports", "Groups", "IncidentPages", "Incidents", "Interest", "Invoices",
    "JournalReports", "LedgerReports", "ListingReports", "Login", "Lookup", "MarketingReports", "Measures",
    "NoteReports", "Notes", "PaymentEntry", "Payments", "Payors", "PendingForms",
    "PendingTasks", "Policies", "Practice", "Process", "ProfileTaskReports", "ProgressNotes", "Providers",
    "Patient360", "QuickService", "Receipts", "ReceivablesLag", "ReceivablesReports", "RecordCharts",
    "RecordSearch", "Reminders", "Remittance", "Reports", "Resources", "RevenueReport", "ReconciliationReports",
    "Schedule", "AppointmentFinderReports", "ScheduleSearch", "FallOffReport", "SecurityAdmin", "ServiceEntry",
    "Settings", "SetupReports", "Statements", "TimesheetReports", "Timesheets", "TreatmentPlans",
    "TreatmentStatistics", "TrendReports", "WaitingList", "WebPortal", "WordTemplates", "OfficeDayReport",
};

// The registered areas in AreaOrder's order, sorted once.
const std::vector<TKalmoraServerArea> &Areas()
{
    static const std::vector<TKalmoraServerArea> ordered = [] {
        std::vector<std::pair<int, TKalmoraServerArea>> ranked;
        for (const TKalmoraServerArea &a : RegisteredAreas()) {
            const auto at = std::find_if(std::begin(AreaOrder), std::end(AreaOrder),
                                         [&](const char *name) { return qstrcmp(name, a.Name) == 0; });
            if (at == std::end(AreaOrder))
                throw Exception(QStringLiteral("The server area \"%1\" has no place in the area order.")
                                    .arg(QLatin1String(a.Name)));
            ranked.emplace_back(int(at - std::begin(AreaOrder)), a);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto &l, const auto &r) { return l.first < r.first; });
        std::vector<TKalmoraServerArea> out;
        for (const auto &[rank, area] : ranked)
            out.push_back(area);
        return out;
    }();
    return ordered;
}
} // namespace

TKalmoraServerAreaRegistrar::TKalmoraServerAreaRegistrar(const TKalmoraServerArea &AArea)
{
    RegisteredAreas().push_back(AArea);
}

// ---------------------------------------------------------------- server

TKalmoraServer::TKalmoraServer()
    : FDB(std::make_unique<TKalmoraServerDB>()), FRequests(std::make_unique<TSOARequestServer>()),
      FBroker(std::make_unique<TSOAMessageBroker>())
{
    // A clinic's 50 staff behind one router sign in at the same moment, each
    // a guest for as long as his password check waits and takes.
    FConnectionSettings.MaxGuestsPerAddress = 64;
    if (qEnvironmentVariable("KALMORA_SERVER_PASSWORD_COST").compare(QLatin1String("low"), Qt::CaseInsensitive) == 0)
        FPasswordCost = TPasswordCost{1, 256, 1};
    FRequests->PartsHandler = [this](const TSOARequest &r, TSOAReplyParts *parts) {
        // One statement time limit for all the request's work on the database.
        const TKalmoraDatabaseCall databaseTime;
        return Dispatch(r, parts);
    };
    FRequests->SessionAlive = [this](const QString &token) {
        TKalmoraServerSession s;
        return FindSession(token, s);
    };
    FBroker->OnPublish = [this](const TSOAMessage &m) { return OnPublish(m); };
    // Messaging takes only signed-in clients; what they publish goes on under
    // the cluster's name (the only sender clients accept), with the
    // publisher's session number instead of its token.
    FBroker->Authenticate = [this](const QString &token, TSOAClientIdentity &sender) {
        TKalmoraServerSession s;
        if (!FindSession(token, s))
            return false;
        sender.UserName = KalmoraCluster::UserName;
        sender.Location = s.UserName;
        sender.Data = s.ID;
        return true;
    };
    // A silent messaging link is asked now and then whether its session
    // lives on: asking is no visit, or a link a vanished client left open
    // would keep what its session holds.
    FBroker->SessionAlive = [this](const QString &token) { return SessionLive(token); };
    // What HasRight and CallLocations read and keep.
    FDB->WatchWrites({QStringLiteral("KALMORA_PRIVILEGES"), QStringLiteral("KALMORA_USERS"), QStringLiteral("LOCATIONS"),
                     QStringLiteral("SECURITY_ACTIONS"), QStringLiteral("KALMORA_ROLES")});
    // What ClientScope reads and keeps.
    FDB->WatchScopeWrites({QStringLiteral("CONTACT"), QStringLiteral("CLIENT"), QStringLiteral("INCIDENT"),
                           QStringLiteral("RESOURCE"), QStringLiteral("APPOINTMENT")});
    // Generic answers first: every handler registered later replaces them.
    RegisterCatalogue();
    RegisterHousekeeping();
    RegisterSecurity();
    RegisterSequence();
    RegisterSettings();
    for (const TKalmoraServerArea &a : Areas())
        if (a.Register)
            a.Register(*this);
    if (const auto more = Seams::Find(KalmoraServerRegistrationSeam))
        more(*this);
}

TKalmoraServer::~TKalmoraServer()
{
    Stop();
}

void TKalmoraServer::SetCertificate(const QByteArray &ACertificatePem, const QByteArray &AKeyPem, bool ARequire)
{
    FConnectionSettings.Tls = TSOATlsContext::Server(ACertificatePem, AKeyPem);
    FConnectionSettings.RequireTls = ARequire;
}

int TKalmoraServer::MessagingSubscriberCount() const
{
    return FBroker->SubscriberCount();
}

int TKalmoraServer::MessagingSubscriberCount(const QString &ASubject) const
{
    return FBroker->SubscriberCount(ASubject);
}

int TKalmoraServer::MessagingSubscriberCount(const QString &ASubject, const QString &ASession) const
{
    // An empty session would count every session's connections.
    return ASession.isEmpty() ? 0 : FBroker->SubscriberCount(ASubject, ASession);
}

void TKalmoraServer::Start(const QString &ADatabase, int APort, bool ADemo, const QString &AListenAddress)
{
    Stop();
    // Readers for the whole-clinic reads (the client list, the clients' pick
    // list, working out a limited user's view): three such lists at once run
    // side by side. Every other read keeps its turn on the database thread,
    // where a hundred users' small reads were served faster than beside it.
    FDB->Open(ADatabase.isEmpty() ? QStringLiteral(":memory:") : ADatabase, 3);
    // An in-memory database starts from a copy of the last one this process
    // made alike. The schema steps below keep what it holds, as they keep
    // what a database file holds; the demo rows are in the copy already (and
    // loading them again would add rows for what later areas added).
    const bool inMemory = ADatabase.isEmpty() || ADatabase == QLatin1String(":memory:");
    const QDateTime builtAt = QDateTime::currentDateTime();
    const TPasswordCost cost = PasswordCost(); // the demo users' hashes are made at it
    const QString imageKey =
        QStringLiteral("%1 %2 %3 %4").arg(int(ADemo)).arg(cost.TimeCost).arg(cost.MemoryKiB).arg(cost.Lanes);
    bool copied = false;
    if (inMemory)
        Run([&](QSqlDatabase &db) { copied = KalmoraServerImage::Restore(db, imageKey); });
    CreateSchema();
    CreateSettingsSchema();
    // After the built-in tables, so that those it declares too only gain columns.
    CreateCatalogueSchema();
    for (const TKalmoraServerArea &a : Areas())
        if (a.CreateSchema)
            a.CreateSchema(*this);
    EnsureArchiveColumns();
    ResolveDeclaredColumns();
    GuardClientViews();
    if (ADemo && !copied) {
        LoadDemo();
        for (const bool last : {false, true})
            for (const TKalmoraServerArea &a : Areas())
                if (a.LoadDemo && a.DemoLast == last)
                    a.LoadDemo(*this);
        FMakingDemo = false;
    }
    if (inMemory && !copied)
        Run([&](QSqlDatabase &db) { KalmoraServerImage::Keep(db, imageKey, builtAt); });
    LoadSessions();
    FRequests->Settings = FConnectionSettings;
    FBroker->Settings = FConnectionSettings;
    // Messaging must sit on the request port + 1. With a free port asked for,
    // that neighbour may already be taken by someone else: pick another pair.
    for (int attempt = 1;; ++attempt) {
        FRequests->Start(AListenAddress, APort);
        try {
            FBroker->Start(AListenAddress, FRequests->Port() + 1);
            return;
        } catch (...) {
            FRequests->Stop();
            if (APort == 0 && attempt < 50)
                continue;
            FDB->Close();
            throw;
        }
    }
}

void TKalmoraServer::Stop()
{
    // Requests first: the handlers still running commit or roll back and
    // answer (publishing what they changed) before anything closes.
    FRequests->Stop();
    FBroker->Stop();
    FDB->Close();
    std::lock_guard g(FLock);
    FSessions.clear();
}

bool TKalmoraServer::Running() const
{
    return FRequests->Running();
}

int TKalmoraServer::Port() const
{
    return FRequests->Port();
}

int TKalmoraServer::MessagingPort() const
{
    return FBroker->Port();
}

void TKalmoraServer::Run(const std::function<void(QSqlDatabase &)> &AJob)
{
    if (FProbingFields == 0) {
        FDB->Run(AJob);
        return;
    }
    // A save asking a read where its fields are stored keeps nothing the
    // read writes (a read that stores its rows on first use): the save may
    // yet be refused.
    FDB->Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("SAVEPOINT FIELD_PROBE"));
        // Straight through SQLite: undoing must not stop at the request's time limit.
        const auto undo = [&] {
            sqlite3_exec(SQLiteHandle(db), "ROLLBACK TO FIELD_PROBE; RELEASE FIELD_PROBE", nullptr, nullptr, nullptr);
        };
        try {
            AJob(db);
        } catch (...) {
            undo();
            throw;
        }
        undo();
    });
}

void TKalmoraServer::RunRead(const std::function<void(QSqlDatabase &)> &AJob)
{
    // A save asking a read for its fields keeps to its own savepoint (Run).
    if (FProbingFields > 0)
        Run(AJob);
    else
        FDB->RunRead(AJob);
}

QVariant TKalmoraServer::Scalar(const QString &ASql, const QVariantList &ABinds)
{
    QVariant result;
    Run([&](QSqlDatabase &db) { result = SQLScalar(db, ASql, ABinds); });
    return result;
}

void TKalmoraServer::Exec(const QString &ASql, const QVariantList &ABinds)
{
    Run([&](QSqlDatabase &db) { SQLExec(db, ASql, ABinds); });
}

void TKalmoraServer::RegisterFunction(const QString &AService, const QString &AFunc, THandler AHandler,
                                      const TKalmoraAccess &AAccess)
{
    const QString key = FunctionKey(AService, AFunc);
    if (AAccess.Kind == TKalmoraFunctionKind::Unset)
        throw Exception(QStringLiteral("%1 is registered without an entry of who may call it.").arg(key));
    // A function any caller may use says why; a report always names its rights.
    if (AAccess.SessionOnly()
        && (AAccess.Kind == TKalmoraFunctionKind::Report || !AAccess.Reason || !*AAccess.Reason))
        throw Exception(QStringLiteral("%1 is registered as %2 without a right or a reason.")
                            .arg(key, QLatin1String(AAccess.KindName())));
    std::lock_guard g(FLock);
    FFunctions.insert(key, TFunction{std::move(AHandler), AAccess, nullptr});
}

void TKalmoraServer::DeclareArguments(const QString &AService, const QString &AFunc, TKalmoraArguments AArguments)
{
    std::lock_guard g(FLock);
    const auto it = FFunctions.find(FunctionKey(AService, AFunc));
    if (it == FFunctions.end())
        throw Exception(QStringLiteral("Arguments declared for %1, which is not registered.").arg(FunctionKey(AService, AFunc)));
    it->Arguments = std::make_shared<const TKalmoraArguments>(std::move(AArguments));
}

namespace KalmoraServerDeclaredColumns {

// The arguments with each "TABLE.COLUMN" one typed by its column, and
// whether any was.
bool Resolve(QSqlDatabase &db, QHash<QString, QHash<QString, QString>> &ATypes, TKalmoraArguments &AArguments,
             const QString &AKey)
{
    bool changed = false;
    for (TKalmoraArgument &a : AArguments) {
        if (a.Fields) {
            TKalmoraArguments fields = *a.Fields;
            if (Resolve(db, ATypes, fields, AKey)) {
                a.Fields = std::make_shared<const TKalmoraArguments>(std::move(fields));
                changed = true;
            }
        }
        const qsizetype dot = a.Name.indexOf(u'.');
        if (dot < 0)
            continue;
        const QString table = a.Name.left(dot), column = a.Name.mid(dot + 1);
        if (!ATypes.contains(table)) {
            QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(table)));
            QHash<QString, QString> &types = ATypes[table];
            while (info.next())
                types.insert(info.value(1).toString().toUpper(), info.value(2).toString());
        }
        const QHash<QString, QString> &types = ATypes[table];
        const auto type = types.constFind(column);
        if (type == types.constEnd())
            throw Exception(QStringLiteral("%1 declares an argument stored in %2, a column the database does not have.")
                                .arg(AKey, a.Name));
        TKalmoraArgument typed = KalmoraServerArguments::SchemaArgument(column, *type);
        // A kind the area gave the argument itself stands.
        if (a.Kind != TKalmoraArgKind::Unchecked) {
            typed.Kind = a.Kind;
            typed.Size = a.Size;
        }
        typed.Table = a.Table;
        a = std::move(typed);
        changed = true;
    }
    return changed;
}

} // namespace KalmoraServerDeclaredColumns

void TKalmoraServer::ResolveDeclaredColumns()
{
    QHash<QString, std::shared_ptr<const TKalmoraArguments>> declared;
    {
        std::lock_guard g(FLock);
        for (auto it = FFunctions.cbegin(); it != FFunctions.cend(); ++it)
            if (it->Arguments)
                declared.insert(it.key(), it->Arguments);
    }
    QHash<QString, QHash<QString, QString>> types;
    QHash<QString, std::shared_ptr<const TKalmoraArguments>> resolved;
    Run([&](QSqlDatabase &db) {
        for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
            TKalmoraArguments arguments = *it.value();
            if (KalmoraServerDeclaredColumns::Resolve(db, types, arguments, it.key()))
                resolved.insert(it.key(), std::make_shared<const TKalmoraArguments>(std::move(arguments)));
        }
    });
    std::lock_guard g(FLock);
    for (auto it = resolved.cbegin(); it != resolved.cend(); ++it)
        if (const auto f = FFunctions.find(it.key()); f != FFunctions.end())
            f->Arguments = it.value();
}

std::optional<TKalmoraArguments> TKalmoraServer::DeclaredArguments(const QString &AService, const QString &AFunc) const
{
    std::lock_guard g(FLock);
    const auto it = FFunctions.constFind(FunctionKey(AService, AFunc));
    if (it == FFunctions.constEnd() || !it->Arguments)
        return std::nullopt;
    return *it->Arguments;
}

TKalmoraAccess TKalmoraServer::FunctionAccess(const QString &AService, const QString &AFunc) const
{
    std::lock_guard g(FLock);
    return FFunctions.value(FunctionKey(AService, AFunc)).Access;
}

void TKalmoraServer::AllowChanges(const QString &ATable)
{
    if (ProtectedTable(ATable))
        return;
    std::lock_guard g(FLock);
    FWritableTables.insert(ATable.toUpper());
}

void TKalmoraServer::FailFunction(const QString &AService, const QString &AFunc, const QString &AErrorText, int ACode)
{
    std::lock_guard g(FLock);
    FFailures.insert(FunctionKey(AService, AFunc), qMakePair(AErrorText, ACode));
}

void TKalmoraServer::ClearFailures()
{
    std::lock_guard g(FLock);
    FFailures.clear();
    FDelays.clear();
}

void TKalmoraServer::DelayFunction(const QString &AService, const QString &AFunc, int AMilliseconds)
{
    std::lock_guard g(FLock);
    FDelays.insert(FunctionKey(AService, AFunc), AMilliseconds);
}

QStringList TKalmoraServer::FunctionKeys() const
{
    std::lock_guard g(FLock);
    QStringList keys = FFunctions.keys();
    keys.sort();
    return keys;
}

QStringList TKalmoraServer::DeclaredParameters(const QString &AService, const QString &AFunc) const
{
    std::lock_guard g(FLock);
    return FDeclaredParameters.value(FunctionKey(AService, AFunc));
}

bool TKalmoraServer::DeclaresParameters(const QString &AService, const QString &AFunc) const
{
    std::lock_guard g(FLock);
    return FDeclaredParameters.contains(FunctionKey(AService, AFunc));
}

void TKalmoraServer::SetParameterReadCheck(bool ACheck)
{
    FParameterReadCheck = ACheck;
}

void TKalmoraServer::SetStatementTimeLimit(int AMilliseconds)
{
    FDB->StatementTimeLimitMs = AMilliseconds;
}

void TKalmoraServer::AdvanceClock(int ASeconds)
{
    std::lock_guard g(FLock);
    FClockOffset += ASeconds;
    FSessionTimeout = -1; // a test changes the setting and the clock together
}

QDateTime TKalmoraServer::Now() const
{
    std::lock_guard g(FLock);
    return QDateTime::currentDateTime().addSecs(FClockOffset);
}

void TKalmoraServer::SetPasswordCost(const TPasswordCost &ACost)
{
    std::lock_guard g(FLock);
    FPasswordCost = ACost;
}

TKalmoraServer::TPasswordCost TKalmoraServer::PasswordCost() const
{
    std::lock_guard g(FLock);
    return FPasswordCost;
}

// ---------------------------------------------------------------- sessions

int TKalmoraServer::SessionTimeoutSeconds()
{
    // Read again now and then, not on every request: the setting seldom changes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard g(FLock);
        if (FSessionTimeout >= 0 && now - FSessionTimeoutRead < 10000)
            return FSessionTimeout;
    }
    int minutes = 0;
    try {
        minutes = VarToInt(Scalar(QStringLiteral("SELECT LOGIN_SESSION_TIMEOUT FROM KALMORA ORDER BY ID LIMIT 1")));
    } catch (const Exception &) {
        minutes = 0; // a database without the setting
    }
    if (minutes <= 0)
        minutes = DefaultSessionTimeout;
    std::lock_guard g(FLock);
    FSessionTimeout = minutes * 60;
    FSessionTimeoutRead = now;
    return FSessionTimeout;
}

bool TKalmoraServer::FindSession(const QString &AToken, TKalmoraServerSession &ASession)
{
    if (AToken.isEmpty())
        return false;
    const int timeout = SessionTimeoutSeconds();
    const QDateTime now = Now();
    bool live = false, store = false;
    {
        std::lock_guard g(FLock);
        auto it = FSessions.find(AToken);
        if (it == FSessions.end())
            return false;
        if (it->LastVisit.secsTo(now) <= timeout) {
            live = true;
            it->LastVisit = now;
            it->Dropped = false; // heard from again: what it takes from now on is held again
            store = !it->LastVisitStored.isValid() || it->LastVisitStored.secsTo(now) >= LastVisitStoreSeconds;
            if (store)
                it->LastVisitStored = now;
            ASession = *it;
        }
    }
    if (!live) {
        // Idle too long: the session ends as a sign-out would end it.
        EndSession(AToken);
        return false;
    }
    if (store)
        StoreLastVisit(ASession.ID, now);
    return UserStillSignedIn(AToken, ASession);
}

bool TKalmoraServer::UserStillSignedIn(const QString &AToken, TKalmoraServerSession &ASession)
{
    // Asked again only after the users or rights were written: a user
    // deleted or locked meanwhile is signed out at his next call.
    const quint64 generation = FDB->WrittenGeneration();
    if (ASession.UserID <= 0 || ASession.UserChecked == generation)
        return true;
    const bool allowed = Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS WHERE ID = ? AND "
                                               "COALESCE(DELETED, 'N') <> 'Y' AND COALESCE(LOCKED, 'N') <> 'Y'"),
                                {ASession.UserID})
                             .toInt()
                         > 0;
    if (!allowed) {
        EndSession(AToken);
        return false;
    }
    ASession.UserChecked = generation;
    std::lock_guard g(FLock);
    if (const auto it = FSessions.find(AToken); it != FSessions.end())
        it->UserChecked = generation;
    return true;
}

void TKalmoraServer::EndUserSessions(int AUserID, const QString &AKeepToken)
{
    QStringList tokens;
    {
        std::lock_guard g(FLock);
        for (const TKalmoraServerSession &s : std::as_const(FSessions))
            if (s.UserID == AUserID && s.Token != AKeepToken)
                tokens << s.Token;
    }
    for (const QString &token : std::as_const(tokens))
        EndSession(token);
}

bool TKalmoraServer::SessionLive(const QString &AToken)
{
    const int timeout = SessionTimeoutSeconds();
    const QDateTime now = Now();
    std::lock_guard g(FLock);
    const auto it = FSessions.constFind(AToken);
    return it != FSessions.cend() && it->LastVisit.secsTo(now) <= timeout;
}

void TKalmoraServer::StoreLastVisit(int ASessionID, const QDateTime &AWhen)
{
    Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("UPDATE KALMORA_SESSIONS SET LAST_VISIT = ? WHERE ID = ?"), {AWhen, ASessionID});
    });
}

int TKalmoraServer::SessionCount()
{
    std::lock_guard g(FLock);
    return int(FSessions.size());
}

bool TKalmoraServer::TakeQueueRoom(int AUserID, qint64 ACount, qint64 ALimit, qint64 AServerLimit)
{
    std::lock_guard g(FLock);
    qint64 &held = FQueuedIDs[AUserID];
    // Once the server's room is taken, a user still gets his even share of
    // it (the room over the users holding queues, him among them): a few
    // users' lists never shut everyone else out.
    const qint64 share = AServerLimit / std::max<qint64>(1, FQueuedIDs.size());
    if (held + ACount > ALimit || (FQueuedTotal + ACount > AServerLimit && held + ACount > share)) {
        if (held == 0)
            FQueuedIDs.remove(AUserID);
        return false;
    }
    held += ACount;
    FQueuedTotal += ACount;
    return true;
}

void TKalmoraServer::FreeQueueRoom(int AUserID, qint64 ACount)
{
    std::lock_guard g(FLock);
    auto it = FQueuedIDs.find(AUserID);
    if (it == FQueuedIDs.end())
        return;
    FQueuedTotal -= std::min(*it, std::max<qint64>(0, ACount));
    *it = std::max<qint64>(0, *it - ACount);
    if (*it == 0)
        FQueuedIDs.erase(it);
}

TKalmoraServerSession TKalmoraServer::NewSession(int AUserID, const QString &AUserName, int ALocationID,
                                                 const QString &APublicIP, const QString &AClientAddr)
{
    TKalmoraServerSession s;
    s.Token = QString::fromLatin1(SOARandomBytes(32).toHex());
    s.UserID = AUserID;
    s.UserName = AUserName;
    s.LocationID = ALocationID;
    s.PublicIP = APublicIP;
    s.LastVisit = Now();
    s.LastVisitStored = s.LastVisit;
    Run([&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("INSERT INTO KALMORA_SESSIONS (TOKEN, USER_ID, LOCATION_ID, PUBLIC_IP, CLIENT_ADDR, "
                               "LOGIN_STAMP, LAST_VISIT) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {s.Token, AUserID, ALocationID, APublicIP, AClientAddr, s.LastVisit, s.LastVisit});
        s.ID = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    });
    std::lock_guard g(FLock);
    FSessions.insert(s.Token, s);
    return s;
}

void TKalmoraServer::EndSession(const QString &AToken)
{
    int id = 0, user = 0;
    {
        std::lock_guard g(FLock);
        id = FSessions.value(AToken).ID;
        user = FSessions.value(AToken).UserID;
        FSessions.remove(AToken);
        FUnpairedRows.remove(id);
    }
    if (id > 0) {
        std::lock_guard g(FRightsLock);
        FRights.remove(id);
        FClientLimits.remove(id);
    }
    if (id > 0) {
        std::lock_guard g(FAddedLock);
        FAddedRows.remove(id);
    }
    // Its push connections end with it, however busy they keep their link.
    FBroker->EndSession(AToken);
    Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("UPDATE KALMORA_SESSIONS SET LOGOFF_STAMP = ? WHERE TOKEN = ?"),
                {QDateTime::currentDateTime(), AToken});
        if (id <= 0) {
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT ID, USER_ID FROM KALMORA_SESSIONS WHERE TOKEN = ?"), {AToken});
            if (q.next()) {
                id = q.value(0).toInt();
                user = q.value(1).toInt();
            }
        }
        if (id > 0)
            SQLExec(db, QStringLiteral("DELETE FROM KALMORA_REPLIES WHERE SESSION_ID = ?"), {id});
    });
    if (id > 0)
        ReleaseHeld(id, user);
}

void TKalmoraServer::ReleaseHeld(int ASessionID, int AUserID)
{
    qint64 queued = 0;
    QList<QVariantList> released;
    Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT PROCESS_ID, RECORD_ID FROM PROCESS_LOCKS WHERE SESSION_ID = ?"),
                              {ASessionID});
        while (q.next())
            released.append({q.value(0), q.value(1)});
        SQLExec(db, QStringLiteral("DELETE FROM PROCESS_LOCKS WHERE SESSION_ID = ?"), {ASessionID});
        // The work queues (ID lists, the receivables reports').
        for (const char *queues : {"RECEIVABLES_QUEUE", "ID_QUEUES"})
            if (!TableColumns(db, QLatin1String(queues)).isEmpty()) {
                QSqlQuery gone = SQLExec(
                    db, QStringLiteral("DELETE FROM %1 WHERE SESSION_ID = ?").arg(QLatin1String(queues)), {ASessionID});
                if (queues == std::string_view("ID_QUEUES"))
                    queued = gone.numRowsAffected();
            }
    });
    FreeQueueRoom(AUserID, queued);
    // The other users' editors learn that the records are free again.
    for (const QVariantList &lock : std::as_const(released))
        Publish(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), lock);
}

void TKalmoraServer::EndIdleSessions()
{
    const int timeout = SessionTimeoutSeconds();
    const QDateTime now = Now();
    QStringList idle;
    QList<QPair<int, int>> dropped; // session, user
    {
        std::lock_guard g(FLock);
        for (auto it = FSessions.begin(); it != FSessions.end(); ++it) {
            const qint64 silent = it->LastVisit.secsTo(now);
            if (silent > timeout) {
                idle << it.key();
            } else if (silent > DroppedConnectionSeconds && !it->Dropped) {
                it->Dropped = true;
                dropped.append({it->ID, it->UserID});
            }
        }
    }
    for (const QString &token : std::as_const(idle))
        EndSession(token);
    for (const auto &[session, user] : std::as_const(dropped))
        ReleaseHeld(session, user);
}

// ---------------------------------------------------------------- rights

void TKalmoraServer::SetTableModules(const QString &ATable, const QList<int> &AModules)
{
    std::lock_guard g(FLock);
    FTableModules.insert(ATable.trimmed().toUpper(), AModules);
}

QList<int> TKalmoraServer::TableModules(const QString &ATable) const
{
    {
        std::lock_guard g(FLock);
        auto it = FTableModules.constFind(ATable.trimmed().toUpper());
        if (it != FTableModules.constEnd())
            return *it;
    }
    return KalmoraTableModules(ATable);
}

bool TKalmoraServer::FreshRights(quint64 AGeneration)
{
    if (AGeneration > FRightsGeneration) {
        FRights.clear();
        FAllLocations.clear();
        FFunctionRights.clear();
        FClientLimits.clear();
        FRightsGeneration = AGeneration;
    }
    return AGeneration == FRightsGeneration;
}

bool TKalmoraServer::HasRight(const TKalmoraServerSession &ASession, const QList<int> &AModules, int AMask,
                              int ALocationID)
{
    if (AModules.isEmpty() || ASession.UserID <= 0)
        return false;
    // A session without an office holds a right where it holds it at every
    // office, never at any one of them.
    if (const QList<int> offices = ALocationID < 0 && ASession.LocationID <= 0 ? AllLocations() : QList<int>();
        !offices.isEmpty() && offices.first() > 0) {
        for (int office : offices)
            if (!HasRight(ASession, AModules, AMask, office))
                return false;
        return true;
    }
    const int location = ALocationID >= 0 ? ALocationID : ASession.LocationID;
    // Taken before the rights are read: a write meanwhile leaves what was
    // read unkept.
    const quint64 generation = FDB->WrittenGeneration();
    QString key;
    if (ASession.ID > 0) {
        key = QStringLiteral("%1/%2/%3/").arg(ASession.UserID).arg(location).arg(AMask);
        for (int m : AModules)
            key += QString::number(m) + QLatin1Char(',');
        std::lock_guard g(FRightsLock);
        const auto session = FreshRights(generation) ? FRights.constFind(ASession.ID) : FRights.constEnd();
        if (session != FRights.constEnd())
            if (const auto kept = session->constFind(key); kept != session->constEnd())
                return *kept;
    }
    const bool held = ReadRight(ASession, AModules, AMask, location);
    if (ASession.ID > 0) {
        const quint64 now = FDB->WrittenGeneration();
        std::lock_guard g(FRightsLock);
        if (FreshRights(now) && now == generation)
            FRights[ASession.ID].insert(key, held);
    }
    return held;
}

bool TKalmoraServer::ReadRight(const TKalmoraServerSession &ASession, const QList<int> &AModules, int AMask,
                               int ALocationID)
{
    QStringList columns;
    if (AMask & 1)
        columns << QStringLiteral("ADD_PRIVILEGE = 'Y'");
    if (AMask & 2)
        columns << QStringLiteral("EDIT_PRIVILEGE = 'Y'");
    if (AMask & 4)
        columns << QStringLiteral("DELETE_PRIVILEGE = 'Y'");
    if (AMask & 0x8000)
        columns << QStringLiteral("ACCESS_PRIVILEGE = 'Y'");
    if (columns.isEmpty())
        return false;
    QStringList marks;
    QVariantList binds;
    for (int m : AModules) {
        marks << QStringLiteral("?");
        binds << m;
    }
    const int location = ALocationID;
    QString where = QStringLiteral("ACTION_ID IN (%1)").arg(marks.join(QStringLiteral(", ")));
    if (location > 0) {
        where += QStringLiteral(" AND LOCATION_ID = ?");
        binds << location;
    }
    binds << ASession.UserID << ASession.UserID;
    // Every bit asked for, granted by the user's own rows or his role's; a
    // role's rows never count for a user who happens to share its number.
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM (SELECT ACTION_ID FROM KALMORA_PRIVILEGES WHERE %1 AND ((USER_ID = ? AND "
                       "COALESCE(PRIVILEGE_TYPE, '') <> 'R') OR (USER_ID = %3 AND PRIVILEGE_TYPE = 'R')) GROUP BY "
                       "LOCATION_ID, ACTION_ID HAVING %2)")
            .arg(where, QStringLiteral("MAX(") + columns.join(QStringLiteral(") > 0 AND MAX(")) + QLatin1Char(')'),
                 KalmoraRoleOfUserSql());
    return Scalar(sql, binds).toInt() > 0;
}

void TKalmoraServer::LoadSessions()
{
    // Sessions of a database file outlive a restart of the server.
    QHash<QString, TKalmoraServerSession> live;
    Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT S.ID, S.TOKEN, S.USER_ID, U.NAME, S.LOCATION_ID, "
                                                 "S.PUBLIC_IP, COALESCE(S.LAST_VISIT, S.LOGIN_STAMP) FROM "
                                                 "KALMORA_SESSIONS S JOIN KALMORA_USERS U ON "
                                                 "U.ID = S.USER_ID WHERE S.LOGOFF_STAMP IS NULL"));
        while (q.next()) {
            TKalmoraServerSession s;
            s.ID = q.value(0).toInt();
            s.Token = q.value(1).toString();
            s.UserID = q.value(2).toInt();
            s.UserName = q.value(3).toString();
            s.LocationID = q.value(4).toInt();
            s.PublicIP = q.value(5).toString();
            // The idle time before the restart still counts: a session that
            // expired while the server was down stays expired.
            s.LastVisit = q.value(6).toDateTime();
            if (!s.LastVisit.isValid())
                continue;
            s.LastVisitStored = s.LastVisit;
            live.insert(s.Token, s);
        }
    });
    // What sessions kept that are gone (signed out, or ended while the
    // server was down) goes: their locks, and every ID queue, which serves
    // one run of a screen and none survives a restart.
    Run([&](QSqlDatabase &db) {
        QStringList ids;
        for (const TKalmoraServerSession &s : std::as_const(live))
            ids << QString::number(s.ID);
        const QString kept = ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
        SQLExec(db, QStringLiteral("DELETE FROM PROCESS_LOCKS WHERE SESSION_ID NOT IN (%1)").arg(kept));
        if (!TableColumns(db, QStringLiteral("ID_QUEUES")).isEmpty())
            SQLExec(db, QStringLiteral("DELETE FROM ID_QUEUES"));
        if (!TableColumns(db, QStringLiteral("RECEIVABLES_QUEUE")).isEmpty())
            SQLExec(db, QStringLiteral("DELETE FROM RECEIVABLES_QUEUE WHERE SESSION_ID NOT IN (%1)").arg(kept));
    });
    std::lock_guard g(FLock);
    FSessions = live;
    FQueuedIDs.clear();
    FQueuedTotal = 0;
}

// ---------------------------------------------------------------- dispatch

TSOAReply TKalmoraServer::Dispatch(const TSOARequest &ARequest, TSOAReplyParts *AParts)
{
    const QString key = FunctionKey(ARequest.Service, ARequest.Func);
    TFunction fn;
    bool known = false;
    int delay = 0;
    {
        std::lock_guard g(FLock);
        auto it = FFunctions.constFind(key);
        if (it != FFunctions.constEnd()) {
            fn = *it;
            known = true;
        }
        delay = FDelays.value(key, 0);
    }
    TCall call{ARequest, {}};
    // Definitions only are small, and rewritten below.
    if (!call.DefinitionsOnly())
        call.Parts = AParts;
    // Only a plain call of a sign-in function goes without a session: a
    // query or a save naming one is no sign-in.
    const bool open = known && fn.Access.Kind == TKalmoraFunctionKind::Open && ARequest.Kind == TSOARequest::rkCall;
    if (!open && !FindSession(ARequest.Token, call.Session))
        return TSOAReply::Error(QStringLiteral("Session expired or unknown, please sign in again."),
                                ESOAError::SessionGoneCode);
    if (delay > 0) {
        ++FDelayedCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        --FDelayedCalls;
    }
    {
        std::lock_guard g(FLock);
        auto f = FFailures.constFind(key);
        if (f != FFailures.constEnd())
            return TSOAReply::Error(f->first, f->second);
    }
    // Whatever the request writes keeps to the caller's view of the clients
    // (the view's triggers, Core/KalmoraServer.ClientScope.cpp).
    const TClientLimits limits = call.Session.UserID > 0 ? ClientLimits(call.Session) : TClientLimits();
    std::shared_ptr<const TClientScope> scope;
    if (limits.ByOffice || limits.OwnClients) {
        // A table made since the view's triggers were: it gets its own first.
        if (FGuardedSchema != FDB->SchemaGeneration())
            GuardClientViews();
        scope = ClientScope(call.Session);
        if (TKalmoraDatabaseCall *db = TKalmoraDatabaseCall::Current())
            db->HiddenClients = scope->Hidden;
    }
    if (ARequest.Kind == TSOARequest::rkResolve)
        return Resolve(call);
    if (!known)
        return TSOAReply::Error(QStringLiteral("function not available on this server: %1").arg(ARequest.Func));
    // The server's own entry decides, before the handler sees the call.
    if (fn.Access.Kind == TKalmoraFunctionKind::Write)
        CheckArguments(fn, call);
    GateCall(fn.Access, call);
    if (fn.Access.Kind == TKalmoraFunctionKind::Write) {
        // The handler's own checks of the tables it writes go by the action
        // the gate took the write under.
        call.Session.Action = NamedAction(ARequest);
        CheckArgumentRows(fn, call);
    }
    // A report about a record of an office where its rights do not hold answers nothing.
    const bool outOfOffice = fn.Access.Kind == TKalmoraFunctionKind::Report && ReportRecordOutOfOffice(call);
    if (outOfOffice)
        call.Parts = nullptr;
    // A read answers only the clients in the caller's view: its rows are
    // limited as a whole, so they go out in one piece.
    // A report that names a record answers nothing of one out of view.
    const bool scoped = (fn.Access.Kind == TKalmoraFunctionKind::Read || fn.Access.Kind == TKalmoraFunctionKind::Report)
                        && limits.Limited();
    if (scoped) {
        call.Parts = nullptr;
        if (!scope)
            scope = ClientScope(call.Session);
    }
    // Parts leave before the reply: a caller who may not see secrets gets them masked as they go.
    const bool maskParts = call.Parts && !MaySeeSecrets(call);
    if (maskParts) {
        std::lock_guard g(FLock);
        FMaskedParts.insert(call.Parts);
    }
    TFinally unmask{[&] {
        if (maskParts) {
            std::lock_guard g(FLock);
            FMaskedParts.remove(call.Parts);
        }
    }};
    TFinally keepDeclared{[&] { KeepDeclaredParameters(key, call); }};
    TSOAReply reply = fn.Handler(*this, call);
    if (const QString unread = UnreadParameters(call); !unread.isEmpty())
        return TSOAReply::Error(unread);
    if (scoped && !call.DefinitionsOnly())
        LimitToClientScope(call, *scope, reply, fn.Access.Kind == TKalmoraFunctionKind::Report);
    if (outOfOffice && reply.Ok) {
        reply.Value = QVariant();
        try {
            if (!reply.ResultStream.isEmpty())
                reply.ResultStream = TSOADataStreamWriter(TSOADataStreamReader(reply.ResultStream).Fields()).Finish();
        } catch (const ESOAError &) {
            reply.ResultStream.clear(); // not a result set (a template, a file)
        }
    }
    if (!reply.ResultStream.isEmpty())
        MaskSecrets(call, reply.ResultStream);
    if (call.DefinitionsOnly() && !reply.ResultStream.isEmpty()) {
        // Definitions only: the same fields, no rows.
        TSOADataStreamReader full(reply.ResultStream);
        reply.ResultStream = TSOADataStreamWriter(full.Fields()).Finish();
    }
    return reply;
}

void TKalmoraServer::KeepDeclaredParameters(const QString &AKey, const TCall &ACall)
{
    if (!ACall.HasDeclared)
        return;
    std::lock_guard g(FLock);
    FDeclaredParameters.insert(AKey, ACall.Declared);
}

// With the read check on, the error of a completed call that never read a
// parameter its function declared.
QString TKalmoraServer::UnreadParameters(const TCall &ACall)
{
    if (!FParameterReadCheck || ACall.DefinitionsOnly())
        return QString();
    QStringList unread;
    for (const QString &name : ACall.Declared)
        if (!ACall.ParamsRead.contains(name))
            unread << name;
    return unread.isEmpty() ? QString()
                            : QStringLiteral("%1 declares parameters it never read: %2.")
                                  .arg(ACall.Request.Func, unread.join(QStringLiteral(", ")));
}

bool TKalmoraServer::MaySeeSecrets(const TCall &ACall)
{
    if (ACall.Session.UserID <= 0)
        return false;
    if (HasRight(ACall.Session, TableModules(QStringLiteral("KALMORA_PRIVILEGES")), 2, 0))
        return true;
    const QString key = FunctionKey(ACall.Request.Service, ACall.Request.Func);
    for (const TSecretOperation &op : SecretOperations) {
        if (key != QLatin1String(op.Key))
            continue;
        if (op.Table)
            return HasRight(ACall.Session, TableModules(QLatin1String(op.Table)), op.Mask, 0);
        return op.Modules.size() == 0 || HasRight(ACall.Session, QList<int>(op.Modules), op.Mask, 0);
    }
    return false;
}

void TKalmoraServer::MaskSecrets(TCall &ACall, QByteArray &AStream)
{
    std::vector<int> secret;
    try {
        TSOADataStreamReader head(AStream);
        for (qsizetype i = 0; i < head.Fields().size(); ++i)
            if (KalmoraSecretColumn(head.Fields()[i].Name.toUpper()))
                secret.push_back(int(i));
    } catch (const ESOAError &) {
        return; // not a result set of ours (a template, a file): nothing named in it
    }
    if (secret.empty() || MaySeeSecrets(ACall))
        return;
    TSOADataStreamReader rows(AStream);
    TSOADataStreamWriter w(rows.Fields(), AStream.size());
    std::vector<QVariant> values(size_t(rows.Fields().size()) + 1);
    while (rows.NextRow(values.data())) {
        for (int i : secret)
            if (!values[size_t(i)].toString().isEmpty())
                values[size_t(i)] = KalmoraSecretMask();
        w.AddRow(values.data());
    }
    AStream = w.Finish();
}

bool TKalmoraServer::PartsMasked(TSOAReplyParts *AParts)
{
    std::lock_guard g(FLock);
    return AParts && FMaskedParts.contains(AParts);
}

bool TKalmoraServer::OnPublish(const TSOAMessage &AMessage)
{
    // Only signed-in clients publish; their heartbeat keeps the session alive.
    TKalmoraServerSession s;
    if (!FindSession(AMessage.Sender.Token, s))
        return false;
    return AMessage.Subject.compare(QLatin1String("MSG.KALMORA.CLIENT.PING"), Qt::CaseInsensitive) != 0;
}

void TKalmoraServer::Publish(const QString &ASubject, const QVariantList &AValues)
{
    TSOAMessage m;
    m.Subject = ASubject;
    m.Sender.UserName = KalmoraCluster::UserName;
    m.Sender.Location = QStringLiteral("SERVER");
    m.Values = AValues;
    FBroker->Publish(m);
}

// ---------------------------------------------------------------- generic tables

namespace KalmoraServerLocal {
// A result set sent in parts goes out about this much at a time: small enough
// that the caller starts decoding early, large enough that a part's frame and
// field list cost nothing against its rows.
constexpr qsizetype PartBytes = 256 * 1024;
constexpr qsizetype PartReserve = PartBytes + PartBytes / 4;
} // namespace KalmoraServerLocal

namespace {
// A prepared statement with its values bound; finalized when it goes.
class TStatement
{
public:
    TStatement(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
    {
        // Large results are read through SQLite directly: QtSql's per-value
        // bookkeeping costs more than the whole stream.
        FDB = SQLiteHandle(db);
        if (!FDB)
            throw Exception(QStringLiteral("SQL error: no database handle"));
        const QByteArray sql = ASql.toUtf8();
        if (sqlite3_prepare_v2(FDB, sql.constData(), int(sql.size()), &St, nullptr) != SQLITE_OK)
            throw Exception(SQLErrorText(QString::fromUtf8(sqlite3_errmsg(FDB))));
        for (int i = 0; i < ABinds.size(); ++i)
            Bind(i + 1, SQLValue(ABinds[i]));
        CheckJobDeadline();
    }
    ~TStatement() { sqlite3_finalize(St); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // Every row into the writer; the fields' types decide how stored values read.
    // Columns marked in `masked` go out as the secret mask when they hold a value.
    void StreamRows(TSOADataStreamWriter &w, const QList<TSOAFieldInfo> &fields, const std::vector<int> &columns,
                    TSOAReplyParts *parts, const std::vector<bool> &masked = {})
    {
        const QByteArray mask = KalmoraSecretMask().toUtf8();
        std::vector<TFieldType> types;
        std::vector<bool> dated;
        for (const TSOAFieldInfo &f : fields) {
            types.push_back(f.DataType);
            dated.push_back(f.DataType == ftDate || f.DataType == ftDateTime || f.DataType == ftTime);
        }
        for (;;) {
            const int rc = sqlite3_step(St);
            if (rc == SQLITE_DONE)
                break;
            if (rc == SQLITE_INTERRUPT)
                throw Exception(StatementStoppedText());
            if (rc != SQLITE_ROW)
                throw Exception(SQLErrorText(QString::fromUtf8(sqlite3_errmsg(FDB))));
            // Values go into the stream in SQLite's own form where the field
            // takes it as is: texts stay UTF-8, numbers stay numbers.
            // Each value is read through its handle: one call into the
            // connection per value instead of two or three, each of which
            // takes the connection's lock (only this thread uses it).
            w.BeginRow();
            for (size_t c = 0; c < columns.size(); ++c) {
                sqlite3_value *value = sqlite3_column_value(St, columns[c]);
                if (c < masked.size() && masked[c] && sqlite3_value_bytes(value) > 0) {
                    w.AddUtf8(mask.constData(), int(mask.size()));
                    continue;
                }
                switch (sqlite3_value_type(value)) {
                case SQLITE_INTEGER:
                    w.AddInteger(sqlite3_value_int64(value));
                    break;
                case SQLITE_FLOAT:
                    w.AddFloat(sqlite3_value_double(value));
                    break;
                case SQLITE_TEXT: {
                    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
                    const int size = sqlite3_value_bytes(value);
                    qint64 days = 0;
                    int msecs = 0;
                    if (dated[c] && ParseStoredStamp(text, size, types[c], days, msecs))
                        w.AddDateTime(days, msecs);
                    else if (dated[c])
                        w.AddValue(ParseStoredDateTime(QVariant(QString::fromUtf8(text, size)), types[c]));
                    else
                        w.AddUtf8(text, size);
                    break;
                }
                case SQLITE_BLOB:
                {
                    const char *blob = static_cast<const char *>(sqlite3_value_blob(value));
                    w.AddValue(QVariant(QByteArray(blob, sqlite3_value_bytes(value))));
                }
                    break;
                default:
                    w.AddNull();
                }
            }
            w.EndRow();
            // A part goes out while the next rows are read: the caller
            // decodes it meanwhile.
            if (parts && w.Size() >= KalmoraServerLocal::PartBytes)
                parts->Send(w.TakePart());
        }
    }

    sqlite3_stmt *St = nullptr;

private:
    void Bind(int at, const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(St, at);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
            sqlite3_bind_int64(St, at, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(St, at, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob64(St, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text64(St, at, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }

    sqlite3 *FDB = nullptr;
};
} // namespace

QByteArray TKalmoraServer::QueryStream(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds,
                                       bool ADefinitionsOnly, const QString &ATable, const QString &AKeyFields,
                                       TSOAReplyParts *AParts)
{
    TStatement st(db, ASql, ABinds);
    const QStringList keys = SplitFieldNames(AKeyFields.toUpper());
    QList<TSOAFieldInfo> fields;
    std::vector<int> columns;
    const int count = sqlite3_column_count(st.St);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st.St, i));
        if (HiddenColumn(name))
            continue;
        TSOAFieldInfo f;
        f.Name = name.toUpper();
        const char *decl = sqlite3_column_decltype(st.St, i);
        if (decl) {
            f.DataType = FieldTypeOfDecl(QString::fromUtf8(decl), f.Size);
        } else {
            f.DataType = ftString; // an expression: text unless told otherwise
            f.Size = 255;
        }
        f.Origin = ATable.isEmpty() ? QString() : ATable.toUpper() + QLatin1Char('.') + f.Name;
        f.Key = keys.contains(f.Name);
        fields.append(f);
        columns.push_back(i);
    }
    TSOADataStreamWriter w(fields, AParts ? KalmoraServerLocal::PartReserve : 1 << 16);
    if (!ADefinitionsOnly)
        st.StreamRows(w, fields, columns, AParts, SecretMask(fields, AParts));
    return w.Finish();
}

std::vector<bool> TKalmoraServer::SecretMask(const QList<TSOAFieldInfo> &AFields, TSOAReplyParts *AParts)
{
    // Whole replies are masked as they leave (Dispatch); only parts go out before.
    std::vector<bool> masked;
    if (!PartsMasked(AParts))
        return masked;
    for (const TSOAFieldInfo &f : AFields)
        masked.push_back(KalmoraSecretColumn(f.Name.toUpper()));
    return masked;
}

QByteArray TKalmoraServer::QueryStream(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds,
                                       const QList<TSOAFieldInfo> &AFields, bool ADefinitionsOnly,
                                       TSOAReplyParts *AParts)
{
    TStatement st(db, ASql, ABinds);
    if (sqlite3_column_count(st.St) != AFields.size())
        throw Exception(QStringLiteral("SQL error: %1 columns for %2 fields")
                            .arg(sqlite3_column_count(st.St))
                            .arg(AFields.size()));
    std::vector<int> columns;
    for (int i = 0; i < AFields.size(); ++i)
        columns.push_back(i);
    TSOADataStreamWriter w(AFields, AParts ? KalmoraServerLocal::PartReserve : 1 << 16);
    if (!ADefinitionsOnly)
        st.StreamRows(w, AFields, columns, AParts, SecretMask(AFields, AParts));
    return w.Finish();
}

void TKalmoraServer::RegisterTableFunction(const QString &AService, const QString &AFunc, const QString &ATable,
                                           const QString &AKeyFields, const TKalmoraAccess &AAccess)
{
    if (!PlainSQLName(ATable) || ProtectedTable(ATable))
        throw Exception(QStringLiteral("Table <%1> cannot be served.").arg(ATable));
    const QString table = ATable.toUpper();
    const QString keys = AKeyFields;
    RegisterFunction(AService, AFunc, [table, keys](TKalmoraServer &server, TCall &call) {
        TSOAReply reply;
        server.Run([&](QSqlDatabase &db) {
            QStringList columns;
            QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
            while (info.next())
                columns << info.value(1).toString().toUpper();
            if (columns.isEmpty())
                throw Exception(QStringLiteral("Table <%1> not found.").arg(table));
            QStringList where;
            QVariantList binds;
            for (const TSOAParam &p : call.Request.Params) {
                const QString col = p.Name.toUpper();
                if (!columns.contains(col) || HiddenColumn(col))
                    continue;
                if (!p.Value.isValid() || p.Value.isNull()) {
                    where << col + QStringLiteral(" IS NULL");
                } else {
                    where << col + QStringLiteral(" = ?");
                    binds << p.Value;
                }
            }
            QString sql = QStringLiteral("SELECT * FROM %1").arg(table);
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
            const QStringList order = SplitFieldNames(keys);
            if (!order.isEmpty())
                sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
            reply.ResultStream = server.QueryStream(db, sql, binds, call.DefinitionsOnly(), table, keys, call.Parts);
        });
        return reply;
    }, AAccess);
    AllowChanges(table);
}
