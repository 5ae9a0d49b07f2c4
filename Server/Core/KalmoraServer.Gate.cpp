// The gate: what the server checks of every request before anything runs,
// in one place. Every check reads the server's own registry (the function's
// entry, the table's owners, the process locks), never a right the caller
// sends.
//
//   call, query      the function's entry (CheckAccess): its rights at the
//                    caller's office, or where a report's screen checks it,
//                    its rows limited to the offices where the caller holds
//                    its right (CheckReportOffices); then the parameters
//                    that say who calls (CheckCallerParams).
//                    Record operations ("ArchiveRecord", "RestoreRecord",
//                    "DeleteRecord", "UpdateRecord") and locks ("LockProcess")
//                    are calls: their entries resolve the right from the
//                    table or process they name.
//   save (apply)     the table the rows go to: its owners' right for each
//                    kind of row written, insert, change and delete each by
//                    its own bit (GateSave); a row sent as changed that
//                    changes no field needs none. The function a save names
//                    only says where its fields are stored: its handler runs,
//                    asked for its fields alone, when it is a read the caller
//                    may make (MayProbeFields), and never otherwise; what it
//                    writes meanwhile is undone. The rows are named by the
//                    table's key alone (TableKey), each change row exactly
//                    one stored row, the table once (Core/KalmoraServer.Saves.cpp).
//   screen action    a write naming the screen action it is for is decided
//                    by its declaration (GateAction, GateActionSave): only to
//                    the functions and tables the action names, under its
//                    right at its office, in place of the function's entry
//                    and the tables' owners and bits, which stay the floor
//                    of a write that names no action (the handlers' own
//                    CheckWriteRight included: ActionDecides). Locks, the
//                    row guards, the client view and the argument checks
//                    hold alike.
//   every row write  the table's rules (RowGuard): a signed record's content,
//                    and a record another session holds locked, stay as they
//                    are, whichever of the writes above makes the change
//                    (a change, an archive, a restore or a delete); they read
//                    the row by the write's own condition (TRowWrite::Stored).
#include "Core/KalmoraServer.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Exceptions.h"
#include "SOADataStream.h"
#include "SOAProtocol.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <limits>

namespace KalmoraServerGate {

// The records a process lock guards: the table whose row the lock's record
// ID names. Locks of a whole process (record 0: one booking or posting run
// at a time) guard no row.
struct TLockedTable
{
    int Process;
    const char *Table;
};
constexpr TLockedTable LockedTables[] = {
    {KalmoraScreens::NoteEditor, "PROGRESS_NOTE"},     // the progress note editor
    {KalmoraScreens::Timesheets, "TIMESHEET_HEADER"},  // the timesheet editor
};

// Who may take a lock: the editor's add or edit right for a record (any
// screen's not listed here), the screen's own right for a run of a whole
// process.
struct TLockRight
{
    int Process;
    int Mask;
};
constexpr TLockRight LockRights[] = {
    {KalmoraScreens::NoteEditor, KalmoraRightBits::AddOrEdit},
    {KalmoraScreens::Timesheets, KalmoraRightBits::AddOrEdit},
    {KalmoraScreens::WebAppointments, KalmoraRightBits::Access}, // booking the web appointment requests
    {KalmoraActionRights::PostTimesheet, KalmoraRightBits::Access}, // posting timesheets
    {KalmoraActionRights::PhoneCallAppointmentNotification, KalmoraRightBits::Access}, // sending the reminder calls
};

int ProcessOf(const QString &ATable)
{
    for (const TLockedTable &t : LockedTables)
        if (ATable.compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0)
            return t.Process;
    return 0;
}

// Whether a row sent as changed changes a field at all.
bool ChangesAField(const TSOAChange &AChange)
{
    if (AChange.Values.size() != AChange.OriginalValues.size())
        return true;
    for (qsizetype i = 0; i < AChange.Values.size(); ++i) {
        const QVariant &now = AChange.Values[i];
        const QVariant &was = AChange.OriginalValues[i];
        if (!(now == was && now.isValid() == was.isValid()))
            return true;
    }
    return false;
}

// The rights bits a row sent as changed asks of a table whose rows are
// deleted by marking them: the delete bit for a change of its soft-delete
// marks (deleting or restoring it), the edit bit for a change of anything
// else; a row that does both asks both.
int SoftDeletedRowBits(const TSOAChangeSet &AChanges, const TSOAChange &AChange)
{
    if (AChange.Values.size() != AChange.OriginalValues.size() || AChange.Values.size() > AChanges.Fields.size())
        return ChangesAField(AChange) ? 2 : 0;
    int bits = 0;
    for (qsizetype i = 0; i < AChange.Values.size(); ++i) {
        const QVariant &now = AChange.Values[i];
        const QVariant &was = AChange.OriginalValues[i];
        if (!(now == was && now.isValid() == was.isValid()))
            bits |= KalmoraIsSoftDeleteColumn(AChanges.Fields[i].Name) ? 4 : 2;
    }
    return bits;
}

// The action's right, held at each of AOffices (none: the offices a call is
// checked at, the caller's own; {0}: some office).
void CheckActionRight(TKalmoraServer &AServer, const TKalmoraScreenAction &AAction, const TKalmoraAccess &AAccess,
                      const TKalmoraServer::TCall &ACall, QList<int> AOffices)
{
    if (AAction.Office == TKalmoraActionOffice::Login || AOffices.isEmpty())
        AOffices = AServer.CallLocations(AAccess, ACall.Request, ACall.Session);
    for (int office : std::as_const(AOffices))
        if (!AServer.HasRight(ACall.Session, {AAction.Module}, AAction.Bits, office)
            && !(AAction.OrModule > 0 && AServer.HasRight(ACall.Session, {AAction.OrModule}, AAction.Bits, office)))
            throw Exception(
                QStringLiteral("You are not allowed to use \"%1\" at this location.").arg(ACall.Request.Func));
}

// A save of an action writes only the kinds of rows its right's bits name: a
// new row under its add bit, a change under its edit bit, a deletion (or a
// change of a row's deleted marks) under its delete bit; a part the table's
// own rule adds or deletes under the edit bit, under that. An action held by
// a function right (its access alone) writes what its save sends.
void CheckActionRowKinds(const TKalmoraScreenAction &AAction, const QString &ATable, const TSOAChangeSet &AChanges)
{
    constexpr int add = 1, edit = 2, remove = 4;
    if (!(AAction.Bits & (add | edit | remove)))
        return;
    int asked = 0;
    for (const TSOAChange &c : AChanges.Changes) {
        if (c.Kind == usInserted)
            asked |= KalmoraTableInsertBit(ATable) | (KalmoraTableAddedByEdit(ATable) ? edit : 0);
        else if (c.Kind == usDeleted)
            asked |= KalmoraTableDeleteBit(ATable);
        else if (c.Kind == usModified && c.Values.size() == c.OriginalValues.size()
                 && c.Values.size() <= AChanges.Fields.size()) {
            for (qsizetype i = 0; i < c.Values.size(); ++i)
                if (!(c.Values[i] == c.OriginalValues[i] && c.Values[i].isValid() == c.OriginalValues[i].isValid()))
                    asked |= KalmoraIsSoftDeleteColumn(AChanges.Fields[i].Name) ? remove : edit;
        } else if (c.Kind == usModified && ChangesAField(c))
            asked |= edit;
    }
    // A new row the table's rule also takes under the edit bit asks either.
    const bool either = (asked & add) && (asked & edit) && KalmoraTableAddedByEdit(ATable);
    for (const auto &[bit, word] : {std::pair{add, "add"}, std::pair{edit, "change"}, std::pair{remove, "delete"}})
        if ((asked & bit) && !(AAction.Bits & bit) && !(either && bit != remove && (AAction.Bits & (add | edit))))
            throw Exception(QStringLiteral("The action <%1> does not %2 records of <%3>.")
                                .arg(AAction.Name(), QLatin1String(word), ATable.toUpper()));
}

} // namespace KalmoraServerGate

// ---------------------------------------------------------------- screen actions

const TKalmoraScreenAction *TKalmoraServer::NamedAction(const TSOARequest &ARequest)
{
    if (ARequest.Action.isEmpty())
        return nullptr;
    const TKalmoraScreenAction *action = KalmoraFindScreenAction(ARequest.Action);
    if (!action)
        throw Exception(QStringLiteral("Unknown action <%1>.").arg(ARequest.Action));
    return action;
}

bool TKalmoraServer::ActionDecides(const TKalmoraServerSession &ASession, const QString &ATable)
{
    if (!ASession.Action)
        return false;
    if (!ASession.Action->Writes(ATable.trimmed()))
        throw Exception(QStringLiteral("The action <%1> writes no records of <%2>.")
                            .arg(ASession.Action->Name(), ATable.trimmed().toUpper()));
    return true;
}

bool TKalmoraServer::GateAction(const TKalmoraAccess &AAccess, const TCall &ACall)
{
    const TKalmoraScreenAction *named = NamedAction(ACall.Request);
    if (!named || AAccess.Kind != TKalmoraFunctionKind::Write)
        return false;
    const TKalmoraScreenAction &action = *named;
    if (!action.Reaches(ACall.Request.Func))
        throw Exception(QStringLiteral("\"%1\" is not among the requests of the action <%2>.")
                            .arg(ACall.Request.Func, ACall.Request.Action));
    TKalmoraNamedRows rows = AAccess.Rows ? AAccess.Rows(ACall.Request) : TKalmoraNamedRows{};
    if (rows.Table.isEmpty())
        rows.Table = AAccess.Table;
    if (!rows.Table.isEmpty() && !action.Writes(rows.Table))
        throw Exception(QStringLiteral("The action <%1> writes no records of <%2>.")
                            .arg(ACall.Request.Action, rows.Table.toUpper()));
    if (AAccess.RowsArg >= 0)
        for (const QString &id : ACall.Arg(AAccess.RowsArg).toString().split(u',', Qt::SkipEmptyParts))
            rows.IDs << id.trimmed().toLongLong();
    const QList<int> offices =
        action.Office == TKalmoraActionOffice::Record ? RecordOffices(rows.Table, rows.IDs) : QList<int>();
    KalmoraServerGate::CheckActionRight(*this, action, AAccess, ACall, offices);
    return true;
}

void TKalmoraServer::GateActionSave(const TCall &ACall, const QString &ATable, const TSOAChangeSet &AChanges,
                                    bool ABeforeRows)
{
    const TKalmoraScreenAction *named = NamedAction(ACall.Request);
    if (!named)
        return;
    const TKalmoraScreenAction &action = *named;
    if (!action.Writes(ATable))
        throw Exception(
            QStringLiteral("The action <%1> writes no records of <%2>.").arg(ACall.Request.Action, ATable.toUpper()));
    if (ABeforeRows && action.Office == TKalmoraActionOffice::Record) {
        KalmoraServerGate::CheckActionRight(*this, action, TKalmoraAccess(), ACall, {0});
        return;
    }
    // The stored rows the save changes or deletes name their offices; a new
    // row is not stored yet.
    QList<QVariant> ids;
    const QString key = SplitFieldNames(AChanges.KeyFields.toUpper()).value(0);
    for (qsizetype i = 0; i < AChanges.Fields.size() && !key.isEmpty(); ++i)
        if (AChanges.Fields[i].Name.toUpper() == key)
            for (const TSOAChange &c : AChanges.Changes)
                if (c.Kind != usInserted)
                    ids << c.OriginalValues.value(i);
    const QList<int> offices =
        action.Office == TKalmoraActionOffice::Record ? RecordOffices(ATable, ids) : QList<int>();
    KalmoraServerGate::CheckActionRight(*this, action, TKalmoraAccess(), ACall, offices);
    KalmoraServerGate::CheckActionRowKinds(action, ATable, AChanges);
}

QList<int> TKalmoraServer::RecordOffices(const QString &ATable, const QList<QVariant> &AIDs)
{
    const QString table = ATable.trimmed().toUpper();
    if (table.isEmpty() || AIDs.isEmpty() || !PlainSQLName(table))
        return {};
    // A row of an incident is served at the incident's office; a client, and
    // a row of a client's own, at the client's.
    const bool clients = table == QLatin1String("CONTACT") || table == QLatin1String("CLIENT");
    QStringList paths;
    if (!clients)
        for (const QString &e : ClientPaths().ByTable.value(table))
            paths << QString(e).replace(QStringLiteral("%1"), QStringLiteral("R"));
    QList<int> offices;
    const auto add = [&](const QVariant &AOffice) {
        const int office = AOffice.toInt();
        if (office > 0 && !offices.contains(office))
            offices << office;
        return office > 0;
    };
    Run([&](QSqlDatabase &db) {
        const QStringList columns = clients ? QStringList() : TableColumns(db, table);
        const bool incident = columns.contains(QStringLiteral("INCIDENT_ID"), Qt::CaseInsensitive);
        // A row kept for an office of its own (a waiting list entry, an
        // appointment, a day's note of the book) is that office's.
        const bool booked = table == QLatin1String("APPOINTMENT") || table == QLatin1String("SCHEDULING_NOTE");
        const QString office = booked ? QStringLiteral("LOCATION_ID") : QStringLiteral("SERVICELOCATION_ID");
        const bool own = columns.contains(office, Qt::CaseInsensitive);
        for (const QVariant &id : AIDs) {
            bool found = false;
            if (clients)
                found = add(SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM CONTACT WHERE ID = ?"), {id}));
            if (!found && own)
                found = add(
                    SQLScalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(office, Quoted(table)), {id}));
            if (!found && incident)
                found = add(SQLScalar(db, QStringLiteral("SELECT I.SERVICELOCATION_ID FROM %1 R JOIN INCIDENT I ON I.ID = "
                                                 "R.INCIDENT_ID WHERE R.ID = ?")
                                      .arg(Quoted(table)),
                              {id}));
            // A row of no incident is its client's.
            if (!found && !paths.isEmpty()) {
                QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1 FROM %2 R WHERE R.ID = ?")
                                              .arg(paths.join(QStringLiteral(", ")), Quoted(table)),
                                      {id});
                while (q.next())
                    for (int i = 0; i < paths.size(); ++i)
                        if (!q.value(i).isNull())
                            add(SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM CONTACT WHERE ID = ?"), {q.value(i)}));
            }
        }
    });
    return offices;
}

// ---------------------------------------------------------------- rights of a call

void TKalmoraServer::CheckWriteRight(const TKalmoraServerSession &ASession, const QString &ATable, int AMask)
{
    if (ActionDecides(ASession, ATable))
        return;
    const QString table = ATable.trimmed().toUpper();
    const QList<int> modules = TableModules(table);
    if (modules.isEmpty())
        throw Exception(UnownedRefusal());
    // A new part of a record asks what its owners' screens ask for adding it.
    if (AMask & 1)
        AMask = (AMask & ~1) | KalmoraTableInsertBit(table);
    if (AMask & 4)
        AMask = (AMask & ~4) | KalmoraTableDeleteBit(table);
    static const struct
    {
        int Bit;
        const char *Word;
    } kinds[] = {{1, "add"}, {2, "edit"}, {4, "delete"}};
    const bool editedByAdd = KalmoraTableEditedByAdd(table), addedByEdit = KalmoraTableAddedByEdit(table);
    for (const auto &k : kinds)
        if ((AMask & k.Bit) && !HasWriteRight(ASession, modules, k.Bit)
            && !(k.Bit == 2 && editedByAdd && HasWriteRight(ASession, modules, 1))
            && !(k.Bit == 1 && addedByEdit && HasWriteRight(ASession, modules, 2)))
            throw Exception(WriteRefusal(QString::fromLatin1(k.Word), modules));
}

void TKalmoraServer::CheckAnyWriteRight(const TKalmoraServerSession &ASession, const QString &ATable)
{
    if (ActionDecides(ASession, ATable))
        return;
    const QString table = ATable.trimmed().toUpper();
    const QList<int> modules = TableModules(table);
    if (modules.isEmpty())
        throw Exception(UnownedRefusal());
    for (int bit : {2, 1, 4})
        if (HasWriteRight(ASession, modules, bit))
            return;
    // A table whose rules leave some changes to a lesser right (the client's
    // signature) takes a save from whoever may open its screen; the rows
    // then ask what their rule names.
    if (EditRule(table)
        && (HasRight(ASession, modules, KalmoraRightBits::Access) || HoldsRight(ASession, EditRuleEntry(table), -1)))
        return;
    throw Exception(WriteRefusal(QStringLiteral("change"), modules));
}

// Refusals speak of the screens whose rights the user is given, never of the
// tables behind them.
QString TKalmoraServer::RightsCaption(const QList<int> &AModules)
{
    if (AModules.isEmpty())
        return QString();
    QStringList ids;
    for (int m : AModules)
        ids << QString::number(m);
    try {
        // A data screen's name before a function's of the same ID.
        return Scalar(QStringLiteral("SELECT DESCRIPTION FROM SECURITY_ACTIONS WHERE ID IN (%1) AND "
                                     "TRIM(COALESCE(DESCRIPTION, '')) <> '' ORDER BY CATEGORY <> 'D', ID LIMIT 1")
                          .arg(ids.join(u',')))
            .toString()
            .trimmed();
    } catch (const Exception &) {
        return QString(); // a database without the rights' names
    }
}

QString TKalmoraServer::WriteRefusal(const QString &AWhat, const QList<int> &AModules)
{
    const QString caption = RightsCaption(AModules);
    return caption.isEmpty() ? QStringLiteral("You have no right to %1 these records.").arg(AWhat)
                             : QStringLiteral("You have no right to %1 records of \"%2\".").arg(AWhat, caption);
}

QString TKalmoraServer::UnownedRefusal()
{
    return QStringLiteral("These records cannot be changed from any screen, so your changes were not saved.");
}

bool TKalmoraServer::HasWriteRight(const TKalmoraServerSession &ASession, const QList<int> &AModules, int ABit)
{
    return HasRight(ASession, AModules, FunctionOwned(AModules) ? KalmoraRightBits::Access : ABit);
}

std::vector<TKalmoraRight> TKalmoraServer::TableRights(const QString &ATable, int AMask)
{
    using namespace KalmoraRightBits;
    // Deleting a part of a record asks what its owners' screens ask for it,
    // and a change of a table open to the add right takes either.
    if (AMask == Delete)
        AMask = KalmoraTableDeleteBit(ATable);
    if (AMask == Edit && KalmoraTableEditedByAdd(ATable))
        AMask = AddOrEdit;
    const QList<int> modules = TableModules(ATable);
    const bool function = (AMask & (Add | Edit | Delete)) && FunctionOwned(modules);
    std::vector<TKalmoraRight> rights;
    for (int module : modules)
        rights.push_back({module, function ? Access : AMask});
    return rights;
}

bool TKalmoraServer::FunctionOwned(const QList<int> &AModules)
{
    return !AModules.isEmpty() && FunctionRights(AModules).size() == AModules.size();
}

QList<int> TKalmoraServer::FunctionRights(const QList<int> &AModules)
{
    const quint64 generation = FDB->WrittenGeneration();
    QList<int> unknown, functions;
    {
        std::lock_guard g(FRightsLock);
        const bool fresh = FreshRights(generation);
        for (int m : AModules) {
            const auto kept = fresh ? FFunctionRights.constFind(m) : FFunctionRights.constEnd();
            if (kept == FFunctionRights.constEnd())
                unknown << m;
            else if (*kept)
                functions << m;
        }
    }
    if (unknown.isEmpty())
        return functions;
    // An action the role editor lists only with the access box, in every
    // category it is listed in; one it does not list is a screen's.
    QSet<int> found;
    Run([&](QSqlDatabase &db) {
        QStringList marks;
        QVariantList binds;
        for (int m : std::as_const(unknown)) {
            marks << QStringLiteral("?");
            binds << m;
        }
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID FROM SECURITY_ACTIONS WHERE ID IN (%1) GROUP BY ID "
                                             "HAVING MAX(COALESCE(VISIBILITY, 15) & 7) = 0")
                                  .arg(marks.join(QStringLiteral(", "))),
                              binds);
        while (q.next())
            found.insert(q.value(0).toInt());
    });
    const quint64 now = FDB->WrittenGeneration();
    std::lock_guard g(FRightsLock);
    const bool keep = FreshRights(now) && now == generation;
    for (int m : std::as_const(unknown)) {
        if (keep)
            FFunctionRights.insert(m, found.contains(m));
        if (found.contains(m))
            functions << m;
    }
    return functions;
}

bool TKalmoraServer::HoldsRight(const TKalmoraServerSession &ASession, const std::vector<TKalmoraRight> &ARights,
                                int ALocationID)
{
    using namespace KalmoraRightBits;
    // One question per mask: the modules that ask for the same bits together.
    QList<int> masks;
    for (const TKalmoraRight &r : ARights)
        if (!masks.contains(r.Mask))
            masks << r.Mask;
    for (int mask : std::as_const(masks)) {
        QList<int> modules;
        for (const TKalmoraRight &r : ARights)
            if (r.Mask == mask)
                modules << r.Module;
        if (!(mask & AnyOf)) {
            if (HasRight(ASession, modules, mask, ALocationID))
                return true;
            continue;
        }
        for (int bit : {Access, Add, Edit, Delete})
            if ((mask & bit) && HasRight(ASession, modules, bit, ALocationID))
                return true;
    }
    return false;
}

std::optional<TKalmoraServer::TRightGroups> TKalmoraServer::CallRights(const TKalmoraAccess &AAccess,
                                                                       const TSOARequest &ARequest,
                                                                       const TKalmoraServerSession &ASession)
{
    if (AAccess.Kind == TKalmoraFunctionKind::Open || AAccess.SessionOnly())
        return std::nullopt;
    std::vector<TKalmoraRight> rights = AAccess.Rights;
    if (!AAccess.Table.isEmpty()) {
        const std::vector<TKalmoraRight> table = TableRights(AAccess.Table, AAccess.TableMask);
        rights.insert(rights.end(), table.begin(), table.end());
    }
    if (AAccess.Resolve) {
        const std::optional<std::vector<TKalmoraRight>> resolved = AAccess.Resolve(*this, ARequest, ASession);
        if (!resolved)
            return std::nullopt;
        rights.insert(rights.end(), resolved->begin(), resolved->end());
    }
    TRightGroups groups{rights};
    if (AAccess.Also)
        if (const std::optional<TRightGroups> also = CallRights(*AAccess.Also, ARequest, ASession))
            groups.insert(groups.end(), also->begin(), also->end());
    return groups;
}

QList<int> TKalmoraServer::CallLocations(const TKalmoraAccess &, const TSOARequest &,
                                         const TKalmoraServerSession &ASession)
{
    if (ASession.LocationID > 0)
        return {ASession.LocationID};
    // No office: each of them, never any one of them.
    return AllLocations();
}

QList<int> TKalmoraServer::AllLocations()
{
    const quint64 generation = FDB->WrittenGeneration();
    {
        std::lock_guard g(FRightsLock);
        if (FreshRights(generation) && !FAllLocations.isEmpty())
            return FAllLocations;
    }
    QList<int> all;
    Run([&](QSqlDatabase &db) {
        // A deleted office is no office anyone works at.
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT ID FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID"));
        while (q.next())
            all << q.value(0).toInt();
    });
    if (all.isEmpty())
        all = {0};
    const quint64 now = FDB->WrittenGeneration();
    std::lock_guard g(FRightsLock);
    if (FreshRights(now) && now == generation)
        FAllLocations = all;
    return all;
}

void TKalmoraServer::CheckAccess(const TKalmoraAccess &AAccess, const TCall &ACall)
{
    // A user who reports on himself sees his own provider's rows in every
    // report: the report's provider is decided here, so no handler can
    // forget it. All providers (or none named) is his own; another
    // provider, or no provider of his own, is one nobody is: no rows.
    // Each of a report's provider options, whatever its name, is decided so.
    if (ACall.Request.Service.compare(QLatin1String(KalmoraServiceNames::Report), Qt::CaseInsensitive) == 0)
        if (const int own = KalmoraServerAreaHelpers::OwnReportProvider(*this, ACall.Session.UserID); own >= 0)
            for (const QString &option : KalmoraServerAreaHelpers::ReportProviderOptions()) {
                int provider = own;
                for (const TSOAParam &p : ACall.Request.Params)
                    if (p.Name.compare(option, Qt::CaseInsensitive) == 0 && VarToInt(p.Value) > 0
                        && VarToInt(p.Value) != own)
                        provider = std::numeric_limits<int>::max();
                ACall.GateParams << TSOAParam{option, ftInteger, provider};
            }
    const std::optional<TRightGroups> groups = CallRights(AAccess, ACall.Request, ACall.Session);
    if (!groups)
        return;
    if (AAccess.Kind == TKalmoraFunctionKind::Report) {
        CheckReportOffices(AAccess, ACall, *groups);
        return;
    }
    // A call on one record is asked again at that record's office by its
    // handler; here at any office.
    const QList<int> locations =
        AAccess.AtRecordOffice ? QList<int>{0} : CallLocations(AAccess, ACall.Request, ACall.Session);
    for (int location : locations)
        for (const std::vector<TKalmoraRight> &rights : *groups)
            if (rights.empty() || !HoldsRight(ACall.Session, rights, location))
                throw Exception(CallRefusal(AAccess, rights));
}

// A report is checked at the office chosen. Run for all offices (-1, 0) or
// with no office parameter, it is served when the caller holds its right at
// some office and shows the rows of those offices only: one office is named
// to the handler as if chosen, several are its ReportOffices (every handler
// that filters by office applies them: ReportOfficeList), and every office
// limits nothing.
void TKalmoraServer::CheckReportOffices(const TKalmoraAccess &AAccess, const TCall &ACall, const TRightGroups &AGroups)
{
    const auto holds = [&](int ALocation) {
        for (const std::vector<TKalmoraRight> &rights : AGroups)
            if (rights.empty() || !HoldsRight(ACall.Session, rights, ALocation))
                return false;
        return true;
    };
    const QString param = AAccess.LocationParam ? QString::fromLatin1(AAccess.LocationParam) : QString();
    ACall.OfficeParam = param.toUpper();
    int chosen = 0;
    if (!param.isEmpty()) {
        // The office a report runs for is a parameter read here, not by its handler.
        ACall.ParamsRead.insert(param.toUpper());
        for (const TSOAParam &p : ACall.Request.Params)
            if (p.Name.compare(param, Qt::CaseInsensitive) == 0)
                chosen = VarToInt(p.Value);
    }
    const QList<int> all = AllLocations();
    QList<int> shown;
    for (int location : all)
        if (holds(location))
            shown << location;
    if (shown.size() < all.size())
        ACall.RightOffices = shown.isEmpty() ? QList<int>{-1} : shown;
    if (chosen > 0) {
        if (!holds(chosen))
            throw Exception(ReportRefusal(AAccess, QStringLiteral("this location")));
        return;
    }
    if (shown.isEmpty())
        throw Exception(ReportRefusal(AAccess, all.size() > 1 ? QStringLiteral("any location")
                                                               : QStringLiteral("this location")));
    // The records of a deleted office stay its own: shown where the caller
    // holds the right there, and every office limits nothing only then.
    bool everywhere = shown.size() == all.size();
    for (const QString &office : VarToStr(Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS WHERE "
                                                                "DELETED = 'Y'")))
                                     .split(u',', Qt::SkipEmptyParts)) {
        if (holds(office.toInt()))
            shown << office.toInt();
        else
            everywhere = false;
    }
    if (everywhere)
        return;
    ACall.ReportOffices = shown;
    if (shown.size() == 1 && !param.isEmpty())
        ACall.GateParams << TSOAParam{param, ftInteger, shown.first()};
}

bool TKalmoraServer::ReportRecordOutOfOffice(const TCall &ACall)
{
    const QList<int> &offices = ACall.RightOffices;
    if (offices.isEmpty())
        return false;
    const TClientPaths paths = ClientPaths();
    for (const TSOAParam &p : ACall.Request.Params) {
        const QString name = p.Name.toUpper().remove(u'_');
        if (name.size() <= 2 || !name.endsWith(QLatin1String("ID"))
            || p.Name.compare(ACall.OfficeParam, Qt::CaseInsensitive) == 0)
            continue;
        bool number = false;
        const int id = p.Value.toInt(&number);
        if (!number || id <= 0)
            continue;
        // Records of clients only: a provider or a book column serves several offices.
        const QString table = paths.Tables.value(name.chopped(2));
        if (table.isEmpty() || !paths.ByTable.contains(table))
            continue;
        int office = 0;
        Run([&](QSqlDatabase &db) {
            if (TableColumns(db, table).contains(QStringLiteral("LOCATION_ID"), Qt::CaseInsensitive))
                office = SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM %1 WHERE ID = ?").arg(Quoted(table)), {id}).toInt();
        });
        if (office > 0 && !offices.contains(office))
            return true;
    }
    return false;
}

// "You are not allowed to use "<screen>" at this location.": the name the
// right refused carries in the role editor, else the entry's title.
QString TKalmoraServer::CallRefusal(const TKalmoraAccess &AAccess, const std::vector<TKalmoraRight> &ARights)
{
    QList<int> modules;
    for (const TKalmoraRight &r : ARights)
        modules << r.Module;
    QString caption = RightsCaption(modules);
    if (caption.isEmpty() && AAccess.Title)
        caption = QString::fromLatin1(AAccess.Title);
    return caption.isEmpty() ? QStringLiteral("You are not allowed to do this at this location.")
                             : QStringLiteral("You are not allowed to use \"%1\" at this location.").arg(caption);
}

// "You are not allowed to access <title> report at <where>.": the entry's
// title, else the name its first right carries among the report rights.
QString TKalmoraServer::ReportRefusal(const TKalmoraAccess &AAccess, const QString &AWhere)
{
    QString title = AAccess.Title ? QString::fromLatin1(AAccess.Title) : QString();
    if (title.isEmpty() && !AAccess.Rights.empty()) {
        try {
            title = Scalar(QStringLiteral("SELECT DESCRIPTION FROM SECURITY_ACTIONS WHERE ID = ? AND CATEGORY = 'R'"),
                           {AAccess.Rights.front().Module})
                        .toString()
                        .trimmed();
        } catch (const Exception &) {
            title.clear(); // a database without the rights' names
        }
        if (title.endsWith(QLatin1String(" Report"), Qt::CaseInsensitive))
            title.chop(7);
    }
    return QStringLiteral("You are not allowed to access %1 report at %2.")
        .arg(title.isEmpty() ? QStringLiteral("this") : title, AWhere);
}

void TKalmoraServer::CheckSaveRights(const TKalmoraServerSession &ASession, const QString &ATable,
                                     const TSOAChangeSet &AChanges)
{
    if (ActionDecides(ASession, ATable))
        return;
    const bool softDeletes = KalmoraTableSoftDeletedByDelete(ATable);
    const TEditRule rule = EditRule(ATable);
    int mask = 0;
    for (const TSOAChange &c : AChanges.Changes) {
        int bits = c.Kind == usInserted                                  ? 1
                   : c.Kind == usModified && softDeletes               ? KalmoraServerGate::SoftDeletedRowBits(AChanges, c)
                   : c.Kind == usModified && KalmoraServerGate::ChangesAField(c) ? 2
                   : c.Kind == usDeleted                               ? 4
                                                                       : 0;
        // A change the table's rules leave to a lesser right asks that one
        // instead of the edit bit; a new row they leave to one takes it
        // beside the owners' add bit.
        if ((bits & 3) && rule)
            if (const std::optional<std::vector<TKalmoraRight>> lesser = rule(*this, ASession, AChanges, c)) {
                if (HoldsRight(ASession, *lesser, -1))
                    bits &= ~3;
                else if (c.Kind != usInserted)
                    throw Exception(WriteRefusal(QStringLiteral("edit"), TableModules(ATable.toUpper())));
            }
        mask |= bits;
    }
    if (mask == 0)
        return;
    // A user's own settings row is his to change; anyone else's needs the
    // settings rights.
    if (ATable == QLatin1String("USER_SETTINGS") && !(mask & 4)) {
        const QString key = SplitFieldNames(AChanges.KeyFields.toUpper()).value(0);
        int at = -1;
        for (int i = 0; i < AChanges.Fields.size() && at < 0; ++i)
            if (AChanges.Fields[i].Name.toUpper() == key)
                at = i;
        bool own = at >= 0;
        for (const TSOAChange &c : AChanges.Changes) {
            own = own && VarToInt(c.Values.value(at)) == ASession.UserID;
            if (c.Kind == usModified)
                own = own && VarToInt(c.OriginalValues.value(at)) == ASession.UserID;
        }
        if (own)
            return;
    }
    CheckWriteRight(ASession, ATable, mask);
}


// ---------------------------------------------------------------- calls

void TKalmoraServer::GateCall(const TKalmoraAccess &AAccess, const TCall &ACall)
{
    // A write of a declared action is decided by its declaration; the
    // function's own entry is the floor of one that names none.
    if (!GateAction(AAccess, ACall))
        CheckAccess(AAccess, ACall);
    CheckCallerParams(AAccess, ACall);
}

// What a write is sent, before the gate and its handler: each declared
// argument is what it is declared to be, and any date is a day of 1900 to
// 2100 (the gate's own look at an argument, the office of a record, then
// reads a sound value). The refusal names the argument and why; nothing is
// written.
void TKalmoraServer::CheckArguments(const TFunction &AFunction, const TCall &ACall)
{
    const QVariantList &args = ACall.Request.Args;
    const qsizetype declared = AFunction.Arguments ? qsizetype(AFunction.Arguments->size()) : 0;
    for (qsizetype i = 0; i < declared && i < args.size(); ++i) {
        const TKalmoraArgument &a = (*AFunction.Arguments)[size_t(i)];
        if (a.Kind == TKalmoraArgKind::Unchecked)
            continue;
        if (const QString why = KalmoraServerArguments::Fault(a, args[i]); !why.isEmpty())
            RefuseArgument(ACall, a.Name, why);
    }
    // A write whose arguments come by name (or by name or place) has each
    // checked by its declared name.
    for (const TSOAParam &p : ACall.Request.Params)
        for (qsizetype i = 0; i < declared; ++i) {
            const TKalmoraArgument &a = (*AFunction.Arguments)[size_t(i)];
            if (a.Kind != TKalmoraArgKind::Unchecked && p.Name.compare(a.Name, Qt::CaseInsensitive) == 0)
                if (const QString why = KalmoraServerArguments::Fault(a, p.Value); !why.isEmpty())
                    RefuseArgument(ACall, a.Name, why);
        }
    static const TKalmoraArgument day{QStringLiteral("date"), TKalmoraArgKind::Date, 0, {}, {}};
    const auto isDate = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    for (qsizetype i = declared; i < args.size(); ++i)
        if (isDate(args[i]))
            if (const QString why = KalmoraServerArguments::Fault(day, args[i]); !why.isEmpty())
                RefuseArgument(ACall, QStringLiteral("argument %1").arg(i + 1), why);
    for (const TSOAParam &p : ACall.Request.Params)
        if (isDate(p.Value))
            if (const QString why = KalmoraServerArguments::Fault(day, p.Value); !why.isEmpty())
                RefuseArgument(ACall, p.Name, why);
}

// After the gate (a caller without the right learns nothing of which rows
// there are): an ID that must name a row names one, so that no reference to a
// row that is not is stored.
void TKalmoraServer::CheckArgumentRows(const TFunction &AFunction, const TCall &ACall)
{
    const QVariantList &args = ACall.Request.Args;
    const qsizetype declared = AFunction.Arguments ? qsizetype(AFunction.Arguments->size()) : 0;
    const auto named = [&](const TKalmoraArgument &a) {
        for (const TSOAParam &p : ACall.Request.Params)
            if (p.Name.compare(a.Name, Qt::CaseInsensitive) == 0)
                return p.Value;
        return QVariant();
    };
    for (qsizetype i = 0; i < declared; ++i) {
        const TKalmoraArgument &a = (*AFunction.Arguments)[size_t(i)];
        QList<qint64> ids = KalmoraServerArguments::IDsToFind(a, i < args.size() ? args[i] : QVariant());
        ids += KalmoraServerArguments::IDsToFind(a, named(a));
        if (ids.isEmpty())
            continue;
        qint64 missing = 0;
        Run([&](QSqlDatabase &db) {
            missing = SQLScalar(db, QStringLiteral("SELECT J.value FROM json_each(?) J WHERE NOT EXISTS (SELECT 1 FROM %1 T "
                                                   "WHERE T.ID = J.value) LIMIT 1")
                                        .arg(Quoted(a.Table)),
                                {KalmoraServerAreaHelpers::IDArray(ids)})
                          .toLongLong();
        });
        if (missing)
            RefuseArgument(ACall, a.Name, QStringLiteral("names a record (%1) that does not exist").arg(missing));
    }
}

// The value is named as a person would ("the description"), never by the
// function or column it goes to.
void TKalmoraServer::RefuseArgument(const TCall &, const QString &AName, const QString &AWhy)
{
    QString name = AName.trimmed();
    if (!name.startsWith(QLatin1String("argument ")))
        name = QStringLiteral("the ") + KalmoraServerArguments::PlainName(name);
    throw Exception(QStringLiteral("The change was not made: %1 %2.").arg(name, AWhy));
}

// ---------------------------------------------------------------- saves

bool TKalmoraServer::MayProbeFields(const TCall &ACall)
{
    TKalmoraAccess access;
    {
        std::lock_guard g(FLock);
        const auto it = FFunctions.constFind(FunctionKey(ACall.Request.Service, ACall.Request.Func));
        if (it == FFunctions.constEnd())
            return false;
        access = it->Access;
    }
    if (access.Kind != TKalmoraFunctionKind::Read)
        return false;
    try {
        CheckAccess(access, ACall);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

void TKalmoraServer::GateSave(const TKalmoraServerSession &ASession, const QString &ATable, const TSOAChangeSet &AChanges)
{
    CheckSaveRights(ASession, ATable, AChanges);
}

// ---------------------------------------------------------------- process locks

std::optional<std::vector<TKalmoraRight>> TKalmoraServer::LockRights(int AProcess)
{
    for (const KalmoraServerGate::TLockRight &r : KalmoraServerGate::LockRights)
        if (r.Process == AProcess)
            return std::vector<TKalmoraRight>{{AProcess, r.Mask}};
    // Any other screen's record: the screen's own add or edit right.
    if (AProcess > 0)
        return std::vector<TKalmoraRight>{{AProcess, KalmoraRightBits::AddOrEdit}};
    return std::nullopt;
}

TKalmoraServer::TRowGuard TKalmoraServer::LockGuard(const QString &ATable, const TKalmoraServerSession &ASession)
{
    const int process = KalmoraServerGate::ProcessOf(ATable);
    if (process == 0)
        return {};
    // A holder that went away without signing out has timed out by now.
    EndIdleSessions();
    const int session = ASession.ID;
    return [process, session](QSqlDatabase &db, const TRowWrite &AWrite) {
        // Every write of a held row is refused alike: a change, an archive, a
        // restore and a delete.
        if (AWrite.Kind == TRowWrite::TKind::Insert)
            return;
        const QVariant record = AWrite.KeyValue(QStringLiteral("ID"));
        if (record.isNull())
            return;
        // The holder's session must still be live: a lock of one that ended holds nothing.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT U.NAME FROM PROCESS_LOCKS L JOIN KALMORA_USERS U ON U.ID = L.USER_ID "
                                             "LEFT JOIN KALMORA_SESSIONS S ON S.ID = L.SESSION_ID WHERE L.PROCESS_ID = ? AND "
                                             "L.RECORD_ID = ? AND L.SESSION_ID <> ? AND S.LOGOFF_STAMP IS NULL"),
                              {process, record, session});
        if (q.next())
            throw Exception(QStringLiteral("The record is locked by %1: your changes were not saved.")
                                .arg(q.value(0).toString()));
    };
}
