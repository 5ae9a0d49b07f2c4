// The record operations of "SERVICE_HOUSEKEEPING": archive, restore, delete
// and update records of any table the client names by its tag. The texts
// the client sends are parsed strictly: keys are whole numbers, assignments
// and conditions name columns of the table and plain literal values, and
// nothing else reaches SQL.
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Core/KalmoraServerArea.h"
#include "Schedule/KalmoraServer.Schedule.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace {

const QLatin1String Housekeeping(KalmoraServiceNames::Housekeeping);

struct TTag
{
    const char *Tag;
    const char *Table;
    bool Archived; // records are archived (and restored), not removed
    // Rows a screen's action writes under a right of its own (access bit)
    // rather than under the rights of screens that own the table; 0: the
    // owners' rights.
    int ActionRight = 0;
};

// The tags keep the client's spellings ("TBL_GROUPMEMEBER").
const TTag Tags[] = {
    {"TBL_APPOINTMENTREASON", "APPOINTMENT_REASON", true},
    {"TBL_BODYPART", "BODYPART", true},
    {"TBL_CCI", "CCI", true},
    {"TBL_CLIENT", "CLIENT", true},
    {"TBL_CLIENTCONTACT", "CLIENT_CONTACT", true},
    {"TBL_COLLECTIONSTATUS", "COLLECTION_STATUS", true},
    {"TBL_COMMENTCATEGORY", "COMMENT_CATEGORY", true},
    {"TBL_CONTACT", "CONTACT", true},
    {"TBL_CONTACTCATEGORY", "CONTACT_CATEGORY", true},
    {"TBL_CONTACTLOG", "CONTACT_LOG", true},
    {"TBL_DIAGNOSIS", "DIAGNOSIS", true},
    {"TBL_DISCHARGECATEGORY", "DISCHARGE_CATEGORY", true},
    {"TBL_DISTRICT", "DISTRICT", true},
    {"TBL_DIVISION", "DIVISION", true},
    {"TBL_DOCTOR", "DOCTOR", true},
    {"TBL_DOCUMENTNAME", "DOCUMENT_NAMES", true},
    {"TBL_DOCUMENTTYPE", "DOCUMENT_TYPE", true},
    {"TBL_EDI835_CLAIMCODES", "EDI835_CLAIMCODES", true},
    {"TBL_FEE", "FEE", true},
    {"TBL_FEEPACKAGE", "FEE_PACKAGE", true},
    {"TBL_FEEPROVIDERTYPE", "FEE_PROVIDERTYPE", true},
    {"TBL_FEETYPE", "FEE_TYPE", true},
    {"TBL_FIELDS", "FIELDS", true},
    {"TBL_FUNCTIONALITYLEVEL", "FUNCTIONALITY_LEVEL", true},
    {"TBL_FUNCTIONALTEST", "FUNCTIONAL_TEST", true},
    {"TBL_GOAL", "GOAL", true},
    {"TBL_GROUPMEMEBER", "GROUP_MEMBER", true},
    {"TBL_GROUPPROVIDER", "GROUP_PROVIDER", true},
    {"TBL_GROUPTYPE", "GROUP_TYPE", true},
    {"TBL_HOLIDAYS", "HOLIDAYS", true},
    {"TBL_ICD9_ICD10", "ICD9_ICD10", true},
    {"TBL_INCIDENTBILLINGRULE", "INCIDENT_BILLINGRULE", true},
    {"TBL_INCIDENTDESCRIPTION", "INCIDENT_DESCRIPTIONS", true},
    {"TBL_INCIDENTDIAGNOSIS", "INCIDENT_DIAGNOSIS", true},
    {"TBL_INCIDENTGOAL", "INCIDENT_GOAL", true},
    {"TBL_INCIDENTGOAL_HEADER", "INCIDENT_GOAL_HEADER", true},
    {"TBL_INCIDENTMEASURE", "INCIDENT_MEASURE", true},
    {"TBL_INCIDENTPROVIDER", "INCIDENT_PROVIDER", true},
    {"TBL_INCIDENTPROVIDERTYPE", "INCIDENT_PROVIDERTYPE", true},
    {"TBL_INCIDENTTEST_HEADER", "INCIDENT_TEST_HEADER", true},
    {"TBL_INJURY", "INJURY", true},
    {"TBL_INVENTORY_ADJUSTMENTTYPE", "INVENTORY_ADJUSTMENTTYPE", true},
    {"TBL_LEDGERACCOUNT", "LEDGERACCOUNT", true},
    {"TBL_MEASURE", "MEASURE", true},
    {"TBL_MODIFIER", "MODIFIER", true},
    {"TBL_NETWORK", "NETWORK", true},
    {"TBL_OTHER", "OTHER", true},
    // the editors' "Delete Paragraph/Category"
    {"TBL_PARAGRAPH_CATEGORY", "PARAGRAPH_CATEGORY", true, KalmoraActionRights::DeleteParagraphs},
    {"TBL_PARAGRAPH_DETAIL", "PARAGRAPH_DETAIL", true, KalmoraActionRights::DeleteParagraphs},
    {"TBL_PAYMENTMETHOD", "PAYMENTMETHOD", true},
    {"TBL_PAYORRATE", "PAYOR_RATE", true},
    {"TBL_PROGRESSNOTE", "PROGRESS_NOTE", true},
    {"TBL_PROVIDER", "PROVIDER", true},
    {"TBL_PROVIDERTYPE", "PROVIDER_TYPE", true},
    {"TBL_RACE", "RACE", true},
    {"TBL_RECURRNINGCHARGES", "RECURRING_CHARGE", true},
    {"TBL_RESOURCEGROUP", "RESOURCE_GROUP", true},
    {"TBL_ROLES", "KALMORA_ROLES", true},
    {"TBL_SALUTATION", "SALUTATION", true},
    {"TBL_SATISFACTION", "SATISFACTION", true},
    {"TBL_SCHEDUELINGNOTE", "SCHEDULING_NOTE", true, KalmoraActionRights::AppointmentNotes}, // the book's appointment and day notes right
    {"TBL_SECTION", "SECTIONS", true},
    {"TBL_SERVICELOCATION", "SERVICE_LOCATION", true},
    {"TBL_TABLEROW", "TABLE_ROW", true},
    {"TBL_TABLES", "TABLES", true},
    {"TBL_TASK", "TASK", true},
    {"TBL_TIMESHEET_ACTIVITYHEADER", "TIMESHEET_ACTIVITYHEADER", true},
    {"TBL_TREATMENTPLAN_SCHEDULE", "TREATMENTPLAN_DAY", true},
    {"TBL_USERS", "KALMORA_USERS", true},
    {"TBL_WAITINGLIST", "WAITING_LIST", true},
    {"TBL_WAITINGLIST_SCHEDULE", "WAITINGLIST_SCHEDULE", true},
    {"TBL_WAITINGLIST_TYPE", "WAITINGLIST_TYPE", true},
    {"TBL_ZONE", "ZONE", true},
    // Removed for good, never archived.
    {"TBL_TRANSACTION", "SERVICE_TRANSACTION", false},
    // The timesheet editor deletes the open timesheet under its own access
    // (its guard keeps finalized and posted ones).
    {"TBL_TIMESHEET_HEADER", "TIMESHEET_HEADER", false, KalmoraScreens::Timesheets},
};

const TTag *FindTag(const QString &ATag)
{
    const QString tag = ATag.trimmed();
    for (const TTag &t : Tags)
        if (tag.compare(QLatin1String(t.Tag), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}



// ------------------------------------------------------------ parsing

// "12" or "12, 13,14": whole numbers only.
QVariantList ParseKeys(const QVariant &AKeys)
{
    const QString text = AKeys.toString().trimmed();
    QVariantList keys;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        bool ok = false;
        const qlonglong v = item.toLongLong(&ok);
        if (!ok || item.contains(QLatin1Char('+')))
            throw Exception(QStringLiteral("Invalid record key <%1>.").arg(text));
        keys << v;
    }
    return keys;
}

struct TAssignment
{
    QString Column;
    QVariant Value;
};

// A small scanner for "COL=literal" lists: identifiers, "=", numbers,
// 'quoted text' (a doubled quote inside), NULL, and the separator.
class TAssignmentParser
{
public:
    TAssignmentParser(const QString &AText, const QString &AWhat) : FText(AText), FWhat(AWhat) {}

    // ASeparator: "," for assignments, "AND" for conditions.
    QList<TAssignment> Parse(const QString &ASeparator)
    {
        QList<TAssignment> result;
        SkipSpace();
        if (AtEnd())
            Fail();
        for (;;) {
            TAssignment a;
            a.Column = Identifier();
            SkipSpace();
            if (!Take(QLatin1Char('=')))
                Fail();
            SkipSpace();
            a.Value = Literal();
            result << a;
            SkipSpace();
            if (AtEnd())
                break;
            if (ASeparator == QLatin1String(",")) {
                if (!Take(QLatin1Char(',')))
                    Fail();
            } else {
                const QString word = Identifier();
                if (word.compare(ASeparator, Qt::CaseInsensitive) != 0)
                    Fail();
            }
            SkipSpace();
        }
        return result;
    }

private:
    [[noreturn]] void Fail() const
    {
        throw Exception(QStringLiteral("Invalid %1 <%2>.").arg(FWhat, FText));
    }
    bool AtEnd() const { return FAt >= FText.size(); }
    QChar Peek() const { return AtEnd() ? QChar() : FText[FAt]; }
    bool Take(QChar c)
    {
        if (Peek() != c)
            return false;
        ++FAt;
        return true;
    }
    void SkipSpace()
    {
        while (!AtEnd() && Peek().isSpace())
            ++FAt;
    }
    QString Identifier()
    {
        const int start = FAt;
        while (!AtEnd() && Peek().unicode() < 128 && (Peek().isLetterOrNumber() || Peek() == QLatin1Char('_')))
            ++FAt;
        if (FAt == start || FText[start].isDigit())
            Fail();
        return FText.mid(start, FAt - start).toUpper();
    }
    QVariant Literal()
    {
        if (Take(QLatin1Char('\''))) {
            QString s;
            for (;;) {
                if (AtEnd())
                    Fail();
                const QChar c = FText[FAt++];
                if (c == QLatin1Char('\'')) {
                    if (!Take(QLatin1Char('\'')))
                        break;
                }
                s += c;
            }
            return s;
        }
        const int start = FAt;
        if (Peek() == QLatin1Char('-'))
            ++FAt;
        bool digits = false, dot = false;
        while (!AtEnd() && (Peek().isDigit() || (Peek() == QLatin1Char('.') && !dot))) {
            dot = dot || Peek() == QLatin1Char('.');
            digits = digits || Peek().isDigit();
            ++FAt;
        }
        if (digits) {
            const QString number = FText.mid(start, FAt - start);
            if (!AtEnd() && (Peek().isLetter() || Peek() == QLatin1Char('_')))
                Fail();
            bool ok = false;
            if (!dot) {
                const qlonglong v = number.toLongLong(&ok);
                if (ok)
                    return v;
            }
            const double d = number.toDouble(&ok);
            if (!ok)
                Fail();
            return d;
        }
        FAt = start;
        if (Identifier() == QLatin1String("NULL"))
            return QVariant();
        Fail();
    }

    QString FText;
    QString FWhat;
    int FAt = 0;
};

// ------------------------------------------------------------ operations

struct TTarget
{
    QString Table;
    QString Key;
    QStringList Columns;
};

TTarget Target(QSqlDatabase &db, const QVariant &ATag, bool AArchived)
{
    const TTag *tag = FindTag(ATag.toString());
    if (!tag)
        throw Exception(QStringLiteral("Unknown table <%1>.").arg(ATag.toString()));
    if (AArchived && !tag->Archived)
        throw Exception(QStringLiteral("Records of <%1> are not archived.").arg(ATag.toString()));
    TTarget t;
    t.Table = QLatin1String(tag->Table);
    t.Columns = TKalmoraServer::TableColumns(db, t.Table);
    if (t.Columns.isEmpty())
        throw Exception(QStringLiteral("Table <%1> not found.").arg(t.Table));
    const TCatalogueTable *declared = ServerCataloguePlan().FindTable(t.Table);
    t.Key = declared && declared->Keys.size() == 1 ? declared->Keys[0] : QStringLiteral("ID");
    if (!t.Columns.contains(t.Key))
        throw Exception(QStringLiteral("Table <%1> has no key <%2>.").arg(t.Table, t.Key));
    return t;
}

// The key among the keys, bound as one array (KeyArray).
QString KeyList(const QString &AKey)
{
    return QStringLiteral("%1 IN (%2)").arg(Quoted(AKey), KalmoraServerAreaHelpers::IDsIn());
}

QVariant KeyArray(const QVariantList &AKeys)
{
    return KalmoraServerAreaHelpers::IDArray(AKeys);
}

// Runs one statement in a transaction and answers the rows it touched;
// ABefore runs first in the same transaction (the table's rules).
int Write(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds,
          const std::function<void()> &ABefore = nullptr)
{
    if (!db.transaction())
        throw Exception(QStringLiteral("Cannot start a transaction"));
    int affected = 0;
    try {
        if (ABefore)
            ABefore();
        affected = SQLExec(db, ASql, ABinds).numRowsAffected();
    } catch (...) {
        db.rollback();
        throw;
    }
    CommitTransaction(db);
    return affected;
}

void EnsureArchiveMarks(QSqlDatabase &db, TTarget &t)
{
    if (!t.Columns.contains(QLatin1String("DELETED")))
        TKalmoraServer::EnsureColumn(db, t.Table, QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
    if (!t.Columns.contains(QLatin1String("DELETE_STAMP")))
        TKalmoraServer::EnsureColumn(db, t.Table, QStringLiteral("DELETE_STAMP"), QStringLiteral("DATETIME"));
    if (!t.Columns.contains(QLatin1String("DELETED_BY")))
        TKalmoraServer::EnsureColumn(db, t.Table, QStringLiteral("DELETED_BY"), QStringLiteral("INTEGER"));
}

void CheckTargetColumn(const TTarget &ATarget, const QString &AColumn)
{
    if (!ATarget.Columns.contains(AColumn) || HiddenColumnName(AColumn))
        throw Exception(QStringLiteral("Unknown column <%1> in <%2>.").arg(AColumn, ATarget.Table));
}

// The SQL of an "UpdateRecord" condition ("COL=literal AND ..."), its values
// added to ABinds.
QString UpdateCondition(const TTarget &ATarget, const QVariant &AText, QVariantList &ABinds)
{
    QStringList where;
    for (const TAssignment &c : TAssignmentParser(AText.toString(), QStringLiteral("condition")).Parse(QStringLiteral("AND"))) {
        CheckTargetColumn(ATarget, c.Column);
        if (!c.Value.isValid()) {
            where << Quoted(c.Column) + QStringLiteral(" IS NULL");
        } else {
            where << Quoted(c.Column) + QStringLiteral(" = ?");
            ABinds << c.Value;
        }
    }
    return where.join(QStringLiteral(" AND "));
}

// The keys of the rows a statement's condition finds.
QVariantList KeysWhere(QSqlDatabase &db, const TTarget &ATarget, const QString &AWhere, const QVariantList &ABinds)
{
    QVariantList keys;
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(Quoted(ATarget.Key), Quoted(ATarget.Table), AWhere),
                          ABinds);
    while (q.next())
        keys << q.value(0);
    return keys;
}

// Runs the rules of the table on every row a record operation is about to
// write (nothing when the table keeps none).
void GuardKeys(QSqlDatabase &db, const TKalmoraServer::TRowGuard &AGuard, const TTarget &ATarget,
               TKalmoraServer::TRowWrite::TKind AKind, const QVariantList &AKeys,
               const QList<TAssignment> &ASets = {})
{
    if (!AGuard)
        return;
    TKalmoraServer::TRowWrite w;
    w.Kind = AKind;
    w.Table = ATarget.Table;
    w.KeyColumns = QStringList{ATarget.Key};
    for (const TAssignment &a : ASets) {
        w.Columns << a.Column;
        w.Values << a.Value;
    }
    for (const QVariant &k : AKeys) {
        w.Key = QVariantList{k};
        AGuard(db, w);
    }
}

TKalmoraServer::TRowGuard TagGuard(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const TTag *tag = FindTag(call.Arg(0).toString());
    return tag ? server.RowGuard(QString::fromLatin1(tag->Table), call.Session) : TKalmoraServer::TRowGuard();
}

// How a record operation names its rows: by keys (the second argument) or
// by a condition (the third, "UpdateRecord").
enum class TRowsNamed { ByKeys, ByCondition };

// The screens that own the contacts a record operation names: one table
// holds every kind of contact, and each kind is written under its own
// screen's rights. Contacts of several kinds (or one given a new kind) need
// a screen that owns them all; none found leaves the table's owners.
QList<int> ContactModules(TKalmoraServer &server, const TSOARequest &ARequest, TRowsNamed ARows)
{
    QStringList kinds;
    server.Run([&](QSqlDatabase &db) {
        const TTarget t = Target(db, ARequest.Args.value(0), false);
        QVariantList binds;
        QString where;
        if (ARows == TRowsNamed::ByKeys) {
            where = KeyList(t.Key);
            binds << KeyArray(ParseKeys(ARequest.Args.value(1)));
        } else {
            where = UpdateCondition(t, ARequest.Args.value(2), binds);
            // A contact made another kind is that kind's too.
            for (const TAssignment &a :
                 TAssignmentParser(ARequest.Args.value(1).toString(), QStringLiteral("assignment")).Parse(QStringLiteral(",")))
                if (a.Column == QLatin1String("CONTACT_TYPE"))
                    kinds << a.Value.toString();
        }
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT DISTINCT COALESCE(CONTACT_TYPE, '') FROM CONTACT WHERE %1").arg(where),
                              binds);
        while (q.next())
            kinds << q.value(0).toString();
    });
    QList<int> modules = server.TableModules(QStringLiteral("CONTACT"));
    for (const QString &kind : std::as_const(kinds)) {
        const QList<int> owners = KalmoraContactTypeModules(kind);
        modules.removeIf([&](int AModule) { return !owners.contains(AModule); });
    }
    return modules;
}

// The entry of a record operation: the rights (AMask) of the screens that
// own the table the call's tag names (for contacts, their kinds' screens),
// checked before anything is written.
TKalmoraAccess TagWrite(int AMask, TRowsNamed ARows)
{
    TKalmoraAccess access = ResolvedRight(
        TKalmoraFunctionKind::Write,
        [AMask, ARows](TKalmoraServer &server, const TSOARequest &ARequest,
                       const TKalmoraServerSession &) -> std::optional<std::vector<TKalmoraRight>> {
            const QString tagName = ARequest.Args.value(0).toString();
            const TTag *tag = FindTag(tagName);
            if (!tag)
                throw Exception(QStringLiteral("Unknown table <%1>.").arg(tagName));
            // A tag run under an action's own right (a day note of the book)
            // needs that; a contact the screen that keeps its kind; every other
            // table its owners' rights (access alone for a function right).
            if (tag->ActionRight > 0)
                return std::vector<TKalmoraRight>{{tag->ActionRight, KalmoraRightBits::Access}};
            const QString table = QString::fromLatin1(tag->Table);
            if (table != QLatin1String("CONTACT"))
                return server.TableRights(table, AMask == KalmoraRightBits::Delete ? KalmoraTableDeleteBit(table) : AMask);
            std::vector<TKalmoraRight> rights;
            for (int module : ContactModules(server, ARequest, ARows))
                rights.push_back({module, AMask});
            return rights;
        });
    // The table the tag names and, when named by their keys, the rows.
    access.Rows = [ARows](const TSOARequest &ARequest) {
        TKalmoraNamedRows named;
        if (const TTag *tag = FindTag(ARequest.Args.value(0).toString())) {
            named.Table = QString::fromLatin1(tag->Table);
            if (ARows == TRowsNamed::ByKeys)
                named.IDs = ParseKeys(ARequest.Args.value(1));
        }
        return named;
    };
    return access;
}

TSOAReply Archive(TKalmoraServer &server, TKalmoraServer::TCall &call, bool ARestore)
{
    const TKalmoraServer::TRowGuard guard = TagGuard(server, call);
    // A record's other rows (a client's contact row beside its client row)
    // go and come back with it, each under its own table's rules.
    QHash<QString, TKalmoraServer::TRowGuard> guards;
    if (const TTag *tag = FindTag(call.Arg(0).toString()))
        for (const QString &table : KalmoraDeletedRecords::KindTables(QString::fromLatin1(tag->Table)))
            guards.insert(table, server.RowGuard(table, call.Session));
    TSOAReply reply;
    QList<int> offices;
    server.Run([&](QSqlDatabase &db) {
        TTarget t = Target(db, call.Arg(0), true);
        const QVariantList keys = ParseKeys(call.Arg(1));
        EnsureArchiveMarks(db, t);
        const TKalmoraServer::TRowWrite::TKind kind =
            ARestore ? TKalmoraServer::TRowWrite::TKind::Restore : TKalmoraServer::TRowWrite::TKind::Archive;
        InTransaction(db, [&] {
            reply.Value = KalmoraDeletedRecords::MarkRecords(
                db, t.Table, keys, call.Session.UserID, ARestore,
                [&](const QString &ATable, const QVariant &AKey) {
                    if (ATable.compare(t.Table, Qt::CaseInsensitive) == 0) {
                        GuardKeys(db, guard, t, kind, {AKey});
                        return;
                    }
                    if (const TKalmoraServer::TRowGuard &part = guards.value(ATable); part)
                        part(db, {kind, ATable, QStringList{QStringLiteral("ID")}, QVariantList{AKey}, {}, {}});
                },
                t.Key);
        });
        // a day note belongs to the books of its office
        if (t.Table.compare(QLatin1String("SCHEDULING_NOTE"), Qt::CaseInsensitive) == 0)
            for (const QVariant &k : keys)
                if (const int office = SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM SCHEDULING_NOTE WHERE ID = ?"), {k})
                                           .toInt();
                    office > 0 && !offices.contains(office))
                    offices << office;
    });
    for (int office : offices)
        PublishScheduleUpdate(server, office, call.Session);
    return reply;
}

TSOAReply DeleteRecord(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const TKalmoraServer::TRowGuard guard = TagGuard(server, call);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const TTarget t = Target(db, call.Arg(0), false);
        const QVariantList keys = ParseKeys(call.Arg(1));
        reply.Value = Write(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(Quoted(t.Table), KeyList(t.Key)),
                            {KeyArray(keys)},
                            [&] { GuardKeys(db, guard, t, TKalmoraServer::TRowWrite::TKind::Delete, keys); });
    });
    return reply;
}

TSOAReply UpdateRecord(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const TKalmoraServer::TRowGuard guard = TagGuard(server, call);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const TTarget t = Target(db, call.Arg(0), false);
        const QList<TAssignment> sets =
            TAssignmentParser(call.Arg(1).toString(), QStringLiteral("assignment")).Parse(QStringLiteral(","));
        QStringList assign;
        QVariantList binds, whereBinds;
        for (const TAssignment &a : sets) {
            CheckTargetColumn(t, a.Column);
            assign << Quoted(a.Column) + QStringLiteral(" = ?");
            binds << a.Value;
        }
        const QString condition = UpdateCondition(t, call.Arg(2), whereBinds);
        reply.Value = Write(
            db, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(Quoted(t.Table), assign.join(QStringLiteral(", ")), condition),
            binds + whereBinds, [&] {
                if (guard)
                    GuardKeys(db, guard, t, TKalmoraServer::TRowWrite::TKind::Update,
                              KeysWhere(db, t, condition, whereBinds), sets);
            });
    });
    return reply;
}

} // namespace

QString HousekeepingTableOfTag(const QString &ATag)
{
    const TTag *tag = FindTag(ATag);
    return tag ? QString::fromLatin1(tag->Table) : QString();
}

QStringList HousekeepingArchivedTables()
{
    QStringList tables;
    for (const TTag &t : Tags)
        if (t.Archived)
            tables << QString::fromLatin1(t.Table);
    return tables;
}

QStringList HousekeepingTags()
{
    QStringList tags;
    for (const TTag &t : Tags)
        tags << QString::fromLatin1(t.Tag);
    return tags;
}

TSOAReply HousekeepingRestore(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    return Archive(server, call, true);
}

QStringList HousekeepingArchivedTags()
{
    QStringList tags;
    for (const TTag &t : Tags)
        if (t.Archived)
            tags << QString::fromLatin1(t.Tag);
    return tags;
}

void TKalmoraServer::RegisterHousekeeping()
{
    // Archiving deletes in the user's eyes; restoring undoes that, under the
    // same right (the list's delete action turns into its restore).
    RegisterFunction(Housekeeping, QStringLiteral("ArchiveRecord"),
                     [](TKalmoraServer &s, TCall &c) { return Archive(s, c, false); },
                     TagWrite(KalmoraRightBits::Delete, TRowsNamed::ByKeys));
    RegisterFunction(Housekeeping, QStringLiteral("RestoreRecord"),
                     [](TKalmoraServer &s, TCall &c) { return Archive(s, c, true); },
                     TagWrite(KalmoraRightBits::Delete, TRowsNamed::ByKeys));
    RegisterFunction(Housekeeping, QStringLiteral("DeleteRecord"), DeleteRecord,
                     TagWrite(KalmoraRightBits::Delete, TRowsNamed::ByKeys));
    RegisterFunction(Housekeeping, QStringLiteral("UpdateRecord"), UpdateRecord,
                     TagWrite(KalmoraRightBits::Edit, TRowsNamed::ByCondition));
    // What the writes above are sent, checked before their handlers run.
    DeclareArguments(Housekeeping, QStringLiteral("ArchiveRecord"), KalmoraServerArguments::Declared({"-"}));
    DeclareArguments(Housekeeping, QStringLiteral("RestoreRecord"), KalmoraServerArguments::Declared({"-"}));
    DeclareArguments(Housekeeping, QStringLiteral("DeleteRecord"), KalmoraServerArguments::Declared({"-"}));
    DeclareArguments(Housekeeping, QStringLiteral("UpdateRecord"), KalmoraServerArguments::Declared({"-"}));
}
