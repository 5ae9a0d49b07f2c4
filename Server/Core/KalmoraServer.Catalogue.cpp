// The catalogue-driven part of the development server: tables created from
// the service declarations, and every declared function over one table with
// key fields answered as a generic query of that table.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"

#include "Catalogue/KalmoraTableRights.h"
#include "Catalogue/SOAService.h"
#include "Core/KalmoraServerArea.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSqlQuery>
#include <QSet>

#include <sqlite3.h>

namespace {

// "T.COL" -> ("T", "COL"), upper-cased; false for an origin without a table.
bool SplitOrigin(const QString &AOrigin, QString &ATable, QString &AColumn)
{
    // Splits at the first dot. A text without one gives -1 and a text starting with one gives 0,
    // so both leave by the test below and neither output is touched.
    const int dot = AOrigin.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    ATable = AOrigin.left(dot).trimmed().toUpper();
    AColumn = AOrigin.mid(dot + 1).trimmed().toUpper();
    // Both outputs are filled by now even when a part is no plain name and the answer is false, so
    // callers must look at the result before they use them.
    return PlainSQLName(ATable) && PlainSQLName(AColumn);
}


// Collects the plan in passes that build on each other: tables and functions from the services,
// then missing key columns, then the archive columns, and last the SQL text, which needs every
// column in place.
struct TPlanBuilder
{
    TCataloguePlan Plan;

    // Finds the table or adds an empty one. The reference points into a vector, and a later call
    // that adds a table may move its elements, so use it before calling Table again.
    TCatalogueTable &Table(const QString &AName)
    {
        auto it = Plan.TableIndex.constFind(AName);
        if (it != Plan.TableIndex.constEnd())
            return Plan.Tables[size_t(*it)];
        // The index keeps positions, not pointers, so it stays right when the vector grows. The
        // size before the push is the new table's position: 0 for the first table.
        Plan.TableIndex.insert(AName, int(Plan.Tables.size()));
        Plan.Tables.push_back(TCatalogueTable{AName, {}, {}, false, {}});
        return Plan.Tables.back();
    }

    // The first declaration fixes a column's type; a later one can only widen a text. A text of 30
    // declared again with 50 becomes 50, and a third declaration with 20 leaves it there. Names
    // are compared exactly, so callers pass them upper-cased.
    static void AddColumn(TCatalogueTable &ATable, const QString &AName, TFieldType AType, int ASize)
    {
        for (TCatalogueColumn &c : ATable.Columns)
            if (c.Name == AName) {
                // Declared by several sets: the widest text wins.
                if (c.DataType == ftString && AType == ftString)
                    c.Size = std::max(c.Size, ASize);
                return;
            }
        ATable.Columns.push_back(TCatalogueColumn{AName, AType, ASize});
    }

    void Build()
    {
        for (TSOACustomService *service : RegisteredSOAServices()) {
            for (const TSOADataSet *ds : service->DataSets()) {
                if (!ds->Fields)
                    continue;
                const QStringList tables = SplitFieldNames(ds->TableNames.toUpper());
                for (const QString &t : tables)
                    if (PlainSQLName(t))
                        Table(t);
                // Empty unless the set names exactly one table and that name is plain. A set over
                // several tables still adds its tables and columns to the plan, but gets no
                // generic query.
                const QString single = tables.size() == 1 && PlainSQLName(tables[0]) ? tables[0] : QString();
                const QStringList keys = SplitFieldNames(ds->Keys.toUpper());

                TCatalogueFunction fn;
                fn.Service = service->ServiceName();
                fn.Func = ds->Name;
                fn.Keys = ds->Keys;
                for (const TSOAField *f : ds->Fields->AllFields()) {
                    // A field whose type has no counterpart is left out altogether: it is missing
                    // from the function's fields and adds no column.
                    const TFieldType type = SOAResultFieldType(f->DataType);
                    if (type == ftUnknown)
                        continue;
                    TSOAFieldInfo info;
                    info.Name = f->Name;
                    info.DataType = type;
                    info.Size = f->Size;
                    info.Origin = SOAFieldOrigin(f->Origin, ds->TableNames);
                    info.Key = keys.contains(f->Name.toUpper());
                    fn.Fields.append(info);
                    if (f->Name.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
                        fn.ReadsDeleted = true;
                    QString table, column;
                    // A field counts as a column just of a table its own set lists. An origin
                    // pointing to another table neither creates that table nor adds to it here.
                    if (SplitOrigin(info.Origin, table, column) && tables.contains(table))
                        AddColumn(Table(table), column, type, f->Size);
                }
                if (!single.isEmpty() && !keys.isEmpty()) {
                    TCatalogueTable &t = Table(single);
                    // The first set with keys over a table decides its primary key. Later sets
                    // keep their own keys in the function, where they order the rows and help
                    // match parameters, without changing the table.
                    if (t.Keys.isEmpty())
                        t.Keys = keys;
                    // Without this name the function counts as having no table, and
                    // RegisterCatalogue answers it with its fields and no rows.
                    fn.Table = single;
                }
                Plan.Functions.push_back(std::move(fn));
            }
        }
        // Key fields are columns even when no origin names them.
        for (TCatalogueTable &t : Plan.Tables)
            for (const QString &k : t.Keys) {
                bool declared = false;
                for (const TCatalogueColumn &c : t.Columns)
                    declared = declared || c.Name == k;
                // The primary key clause names these columns, so they must exist before CreateSQL
                // runs. KeyType searches the functions, which is why this pass waits until all of
                // them are collected.
                if (!declared)
                    t.Columns.push_back(TCatalogueColumn{k, KeyType(t.Name, k), 0});
            }
        for (const QString &name : HousekeepingArchivedTables()) {
            auto it = Plan.TableIndex.constFind(name);
            // An archived table that no service declares is not added to the plan;
            // EnsureArchiveColumns gives it the same three columns later.
            if (it == Plan.TableIndex.constEnd())
                continue;
            TCatalogueTable &t = Plan.Tables[size_t(*it)];
            t.Archived = true;
            // Where a set already declares one of these columns, AddColumn finds it by name and
            // keeps the declared type.
            AddColumn(t, QStringLiteral("DELETED"), ftString, 1);
            AddColumn(t, QStringLiteral("DELETE_STAMP"), ftDateTime, 0);
            AddColumn(t, QStringLiteral("DELETED_BY"), ftInteger, 0);
        }
        for (TCatalogueTable &t : Plan.Tables)
            t.CreateSQL = CreateSQL(t);
    }

    // A key no origin declares takes the type of a field of that name in a
    // function over the table, else it is a number.
    TFieldType KeyType(const QString &ATable, const QString &AKey) const
    {
        // Functions are searched in the order they were declared, and the first field of that name
        // decides the type.
        for (const TCatalogueFunction &fn : Plan.Functions)
            if (fn.Table == ATable)
                for (const TSOAFieldInfo &f : fn.Fields)
                    if (f.Name.compare(AKey, Qt::CaseInsensitive) == 0)
                        return f.DataType;
        return ftInteger;
    }

    static QString CreateSQL(const TCatalogueTable &t)
    {
        QStringList defs;
        // The key clause goes in one of two places: on the column itself for a single key, or at
        // the end of the statement for several. A table without keys gets neither.
        const bool rowid = t.Keys.size() == 1;
        for (const TCatalogueColumn &c : t.Columns) {
            QString def = Quoted(c.Name) + QLatin1Char(' ') + CatalogueColumnType(c.DataType, c.Size);
            // One integer key is SQLite's row number: new rows get one when
            // the client leaves it empty.
            if (rowid && c.Name == t.Keys[0])
                def += QStringLiteral(" PRIMARY KEY");
            defs << def;
        }
        // Keys A and B are joined with a closing quote, comma and opening quote between them,
        // which gives PRIMARY KEY ("A", "B").
        if (t.Keys.size() > 1)
            defs << QStringLiteral("PRIMARY KEY (\"%1\")").arg(t.Keys.join(QStringLiteral("\", \"")));
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(Quoted(t.Name), defs.join(QStringLiteral(", ")));
    }
};

// Parameter and column names compared without case and underscores:
// "ClientID" finds CLIENT_ID.
QString Squash(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (c != QLatin1Char('_'))
            r += c.toUpper();
    return r;
}

// The column a query parameter filters, empty when it filters none: a
// column of its name, else the table's own key when the parameter names the
// table ("FeeID" over FEE, "RoleID" over KALMORA_ROLES).
QString ParamColumn(const QString &AParam, const QStringList &AColumns, const QString &ATable,
                    const QStringList &AKeys)
{
    // The column test comes first on purpose: a table with a CLIENT_ID column of its own is
    // filtered by that column for "ClientID", and the fallback to the table's key is never
    // reached.
    const QString p = Squash(AParam);
    for (const QString &c : AColumns)
        if (Squash(c) == p)
            return c;
    // The fallback needs a single key to filter and at least one letter before "ID". A bare "ID"
    // therefore matches just a column of that name.
    if (AKeys.size() != 1 || !p.endsWith(QLatin1String("ID")) || p.size() <= 2)
        return QString();
    const QString stem = p.chopped(2);
    QString table = ATable;
    if (table.startsWith(QLatin1String("KALMORA_")))
        table = table.mid(8);
    // "RoleID" is squashed to ROLEID and cut to ROLE; KALMORA_ROLES loses its first 8 characters
    // and becomes ROLES, which starts with ROLE, so the key is filtered. Testing the start rather
    // than the whole name lets a singular parameter find a plural table.
    return Squash(table).startsWith(stem) ? AKeys[0] : QString();
}

} // namespace

// Takes the name in either case, since the index holds upper-cased names. Null means the catalogue
// does not declare the table; it says nothing about whether the database has it.
const TCatalogueTable *TCataloguePlan::FindTable(const QString &AName) const
{
    auto it = TableIndex.constFind(AName.toUpper());
    return it == TableIndex.constEnd() ? nullptr : &Tables[size_t(*it)];
}

const TCataloguePlan &ServerCataloguePlan()
{
    // Built once, at the first call, and never changed afterwards. A service registered later is
    // not in it, so services must be registered before anything asks for the plan. The registered
    // handlers keep pointers into it, which holds because it lives until the program ends.
    static const TCataloguePlan plan = [] {
        TPlanBuilder b;
        b.Build();
        return std::move(b.Plan);
    }();
    return plan;
}

// Both names are compared without case and the first match is returned. The reference points into
// the lasting plan, so it may be kept; an undeclared function throws instead of giving an empty
// list.
const QList<TSOAFieldInfo> &CatalogueFunctionFields(const QString &AService, const QString &AFunc)
{
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
        if (fn.Service.compare(AService, Qt::CaseInsensitive) == 0 && fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0)
            return fn.Fields;
    throw Exception(QStringLiteral("Function %1 is not declared.").arg(AFunc));
}

QString CatalogueColumnType(TFieldType AType, int ASize)
{
    switch (AType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        // SQLite treats a sole key as its row number only when the type is spelled exactly
        // INTEGER. Another spelling here, even INT, would stop new rows from getting a number by
        // themselves.
        return QStringLiteral("INTEGER");
    case ftLargeint:
        return QStringLiteral("BIGINT");
    case ftBoolean:
        return QStringLiteral("BOOLEAN");
    case ftFloat: case ftBCD: case ftFMTBcd:
        return QStringLiteral("DOUBLE");
    case ftCurrency:
        return QStringLiteral("CURRENCY");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
        return QStringLiteral("TIME");
    case ftDateTime: case ftTimeStamp:
        return QStringLiteral("DATETIME");
    // "TEXT" keeps SQLite from turning a memo that looks like a number into one.
    case ftMemo: case ftFmtMemo: case ftWideMemo:
        return QStringLiteral("MEMO TEXT");
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary:
        return QStringLiteral("BLOB");
    default:
        // Types not listed above are stored as text. A size of 40 gives VARCHAR(40), and a size of
        // 0 or below gives VARCHAR(255).
        return QStringLiteral("VARCHAR(%1)").arg(ASize > 0 ? ASize : 255);
    }
}

// ---------------------------------------------------------------- schema

QStringList TKalmoraServer::TableColumns(QSqlDatabase &db, const QString &ATable)
{
    QStringList columns;
    if (!PlainSQLName(ATable))
        return columns;
    QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(ATable));
    while (info.next())
        columns << info.value(1).toString().toUpper();
    return columns;
}

void TKalmoraServer::EnsureColumn(QSqlDatabase &db, const QString &ATable, const QString &AColumn, const QString &AType)
{
    // A column definition cannot be bound either, so both names and the type below are checked
    // before they become part of the statement. The type check passes texts such as VARCHAR(1)
    // DEFAULT 'N'.
    if (!PlainSQLName(ATable) || !PlainSQLName(AColumn))
        throw Exception(QStringLiteral("Cannot add column <%1> to <%2>.").arg(AColumn, ATable));
    for (QChar c : AType)
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(')')
              || c == QLatin1Char(',') || c == QLatin1Char('\'') || c == QLatin1Char('_')))
            throw Exception(QStringLiteral("Cannot add column <%1> to <%2>: bad type <%3>.").arg(AColumn, ATable, AType));
    const QStringList columns = TableColumns(db, ATable);
    if (columns.isEmpty())
        throw Exception(QStringLiteral("Table <%1> not found.").arg(ATable));
    // SQLite refuses to add a column twice, so this return is what lets the method be called again
    // at each start.
    if (columns.contains(AColumn.toUpper()))
        return;
    SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(Quoted(ATable), Quoted(AColumn.toUpper()), AType));
}

// For callers that hold no connection; code already inside Run passes its own to the other
// overload.
void TKalmoraServer::EnsureColumn(const QString &ATable, const QString &AColumn, const QString &AType)
{
    Run([&](QSqlDatabase &db) { EnsureColumn(db, ATable, AColumn, AType); });
}

void TKalmoraServer::CreateCatalogueSchema()
{
    const TCataloguePlan &plan = ServerCataloguePlan();
    Run([&](QSqlDatabase &db) {
        QSet<QString> existing;
        // Read before anything is created, so both loops below work from the same picture: a table
        // in this set is extended, one outside it is created, and none is handled twice.
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            existing.insert(q.value(0).toString());
        // One transaction: a few hundred tables cost one journal write.
        if (!db.transaction())
            throw Exception(QStringLiteral("Cannot start a transaction"));
        try {
            // A table of the built-in schema or of an older database gains
            // the declared columns it lacks. Every ALTER TABLE makes SQLite
            // read the whole schema again, so these come while it is small.
            for (const TCatalogueTable &t : plan.Tables) {
                if (!existing.contains(t.Name))
                    continue;
                const QStringList have = TableColumns(db, t.Name);
                // The added columns carry no key clause, since SQLite cannot add a primary key
                // column to an existing table. A table that is already there keeps the key it was
                // created with.
                for (const TCatalogueColumn &c : t.Columns)
                    if (!have.contains(c.Name))
                        SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                        .arg(Quoted(t.Name), Quoted(c.Name), CatalogueColumnType(c.DataType, c.Size)));
            }
            for (const TCatalogueTable &t : plan.Tables)
                if (!existing.contains(t.Name))
                    SQLExec(db, t.CreateSQL);
        } catch (...) {
            // SQLite undoes table changes along with the transaction, so a failure halfway leaves
            // the schema as it was, and the caller still gets the error.
            db.rollback();
            throw;
        }
        CommitTransaction(db);
    });
}

void TKalmoraServer::EnsureArchiveColumns()
{
    // Tables an area created that records are archived from.
    Run([&](QSqlDatabase &db) {
        for (const QString &table : HousekeepingArchivedTables()) {
            // Tables of the plan already have these columns from Build and CreateCatalogueSchema.
            if (ServerCataloguePlan().FindTable(table))
                continue;
            const QStringList have = TableColumns(db, table);
            // The table does not exist at this point, so it is skipped without an error. Run this
            // after the areas have created their tables, or theirs are missed.
            if (have.isEmpty())
                continue;
            // Each column is tested by itself, so a table that has just some of the three gains
            // the others.
            if (!have.contains(QLatin1String("DELETED")))
                SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN DELETED VARCHAR(1)").arg(Quoted(table)));
            if (!have.contains(QLatin1String("DELETE_STAMP")))
                SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN DELETE_STAMP DATETIME").arg(Quoted(table)));
            if (!have.contains(QLatin1String("DELETED_BY")))
                SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN DELETED_BY INTEGER").arg(Quoted(table)));
        }
    });
}

// ---------------------------------------------------------------- functions

namespace KalmoraServerCatalogueAccess {

// Code tables: the lists every screen picks from (body parts, divisions,
// modifiers ...); their rows describe no client and no money.
const char *const CodeTables[] = {
    "APPOINTMENT_REASON", "BODYPART", "CCI", "COLLECTION_STATUS", "COMMENT_CATEGORY", "CONTACT_CATEGORY",
    "DAILY_ACTIVITIES", "DIAGNOSIS", "DISCHARGE_CATEGORY", "DISTRICT", "DIVISION", "DOCUMENT_TYPE",
    "EDI835_CLAIMCODES", "FEE_TYPE", "FUNCTIONALITY_LEVEL", "FUNCTIONAL_TEST", "GOAL", "GROUP_TYPE", "HOLIDAYS",
    "INCIDENT_DESCRIPTIONS", "INJURY", "INVENTORY_ADJUSTMENTTYPE", "LEDGERACCOUNT", "MODIFIER", "NETWORK",
    "PAYMENTMETHOD", "PROVIDER_TYPE", "RACE", "SALUTATION", "SERVICE_LOCATION", "TAX", "WAITINGLIST_TYPE", "ZONE",
};

// Generic reads whose screens are not (only) the table's owners.
TKalmoraAccess Special(const QString &AKey)
{
    using namespace KalmoraServerAreaHelpers;
    static const char *const PracticeSettings = "the practice's settings every screen follows; secret columns stay "
                                                "masked";
    // Keys are "SERVICE.FUNCTION" in upper case, as GenericRead builds them; an entry written in
    // mixed case would never match.
    if (AKey == QLatin1String("SERVICE_LOOKUP.GLOBAL_SETTING") || AKey == QLatin1String("SERVICE_LOOKUP.WEB_SETTINGS"))
        return SessionRead(PracticeSettings);
    if (AKey == QLatin1String("SERVICE_CONTACT.LOCATION_DETAIL"))
        return SessionRead("an office's address and settings, which screens head their pages and lists with; secret "
                           "columns stay masked");
    if (AKey == QLatin1String("SERVICE_SCHEDULE.RESOURCE_DETAIL"))
        return SessionRead("a resource (provider, room, equipment) the appointment book books");
    // The waiting list searches the times its entries are free.
    if (AKey == QLatin1String("SERVICE_OPERATION.WAITINGLIST_SCHEDULE"))
        return ReadRight({KalmoraScreens::WaitingList, KalmoraScreens::WaitingListEntry});
    // An incident's measures, asked from the book and the service entries as
    // well as the client's record.
    if (AKey == QLatin1String("SERVICE_OPERATION.UPDATE_INCIDENTMEASURES"))
        return ReadRight(KalmoraScreens::With(KalmoraScreens::ClientWork(), {KalmoraScreens::Schedule}));
    // The role list of the user screen as well as the role screen.
    if (AKey == QLatin1String("SERVICE_SECURITY.ROLE_DETAIL"))
        return ReadRight({KalmoraRoleDetailModuleID, KalmoraUserDetailModuleID});
    // An access left unset tells GenericRead that there is no exception here and that the table
    // decides.
    return TKalmoraAccess();
}

// A generic read of a catalogue table: any session for a code table, the
// rights of the screens that own the table for every other.
TKalmoraAccess GenericRead(const TCatalogueFunction &AFunction)
{
    using namespace KalmoraServerAreaHelpers;
    // Exceptions come before the code tables and the table's owners, so an entry in Special
    // overrides both.
    const TKalmoraAccess special = Special(AFunction.Service.toUpper() + QLatin1Char('.') + AFunction.Func.toUpper());
    if (special.Kind != TKalmoraFunctionKind::Unset)
        return special;
    for (const char *code : CodeTables)
        if (AFunction.Table == QLatin1String(code))
            return SessionRead("a code table the screens pick from");
    return TableRead(AFunction.Table);
}

} // namespace KalmoraServerCatalogueAccess

void TKalmoraServer::RegisterCatalogue()
{
    for (const TCatalogueFunction &declared : ServerCataloguePlan().Functions) {
        // The handlers below capture this pointer and run long after the loop has ended; it stays
        // valid because it points into the plan, not to a local copy.
        const TCatalogueFunction *fn = &declared;
        if (fn->Table.isEmpty()) {
            // No table yet: the declared fields and no rows, until a handler
            // of the screen's area takes the function over. A report that
            // filters nothing yet takes no option either.
            const bool report = fn->Service.compare(QLatin1String(KalmoraServiceNames::Report), Qt::CaseInsensitive) == 0;
            RegisterFunction(
                fn->Service, fn->Func,
                [fn, report](TKalmoraServer &, TCall &call) {
                    if (report)
                        KalmoraServerAreaHelpers::DeclareParams(call, {});
                    TSOAReply reply;
                    reply.ResultStream = TSOADataStreamWriter(fn->Fields).Finish();
                    return reply;
                },
                SessionRead("answers its declared fields and no rows"));
            continue;
        }
        RegisterFunction(fn->Service, fn->Func, [fn](TKalmoraServer &server, TCall &call) {
            TSOAReply reply;
            server.Run([&](QSqlDatabase &db) {
                const QString &table = fn->Table;
                // Read from the database at each call, so the query names just columns that exist
                // now, whatever the catalogue declares.
                const QStringList columns = TableColumns(db, table);
                if (columns.isEmpty())
                    throw Exception(QStringLiteral("Table <%1> not found.").arg(table));
                QStringList select;
                // Every declared field puts exactly one expression in the list, in declared order,
                // to keep the query in step with the fields handed to QueryStream. A field that
                // cannot be read becomes NULL instead of being left out.
                for (const TSOAFieldInfo &f : fn->Fields) {
                    QString column;
                    QString originTable, originColumn;
                    // An origin in this table gives its column, and an empty origin the field's
                    // own name. An origin in another table, or one that cannot be split, leaves
                    // the column empty and the field NULL.
                    if (SplitOrigin(f.Origin, originTable, originColumn)) {
                        if (originTable == table)
                            column = originColumn;
                    } else if (f.Origin.isEmpty()) {
                        column = f.Name.toUpper();
                    }
                    if (column.isEmpty() || !columns.contains(column) || HiddenColumnName(column))
                        select << QStringLiteral("NULL");
                    else
                        select << Quoted(column);
                }
                const QStringList keys = SplitFieldNames(fn->Keys.toUpper());
                QStringList where;
                QVariantList binds;
                for (const TSOAParam &p : call.Request.Params) {
                    const QString col = ParamColumn(p.Name, columns, table, keys);
                    // A parameter that matches no column is passed over and narrows nothing. A
                    // hidden column takes no filter either, because the rows found would give away
                    // the value that the select list withholds.
                    if (col.isEmpty() || HiddenColumnName(col))
                        continue;
                    // In SQL a comparison with NULL is never true, so an empty parameter asks for
                    // rows where the column is empty. It adds no placeholder and therefore no
                    // bound value.
                    if (!p.Value.isValid() || p.Value.isNull()) {
                        where << Quoted(col) + QStringLiteral(" IS NULL");
                    } else {
                        where << Quoted(col) + QStringLiteral(" = ?");
                        // Added together with its placeholder, so values and question marks stay
                        // in the same order. The condition on archived rows that may follow has no
                        // placeholder and does not disturb it.
                        binds << p.Value;
                    }
                }
                // Archived rows stay out of sight unless the function reads
                // the mark itself.
                if (!fn->ReadsDeleted && columns.contains(QLatin1String("DELETED")))
                    where << QStringLiteral("COALESCE(DELETED, 'N') <> 'Y'");
                // "FeeID" = 7 over FEE, with no column of that name and a single key, ends as a
                // filter on that key with 7 bound. If FEE has a DELETED column the function does
                // not read, the archive condition is joined with AND; a row whose mark is NULL
                // counts as not archived.
                QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), Quoted(table));
                if (!where.isEmpty())
                    sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
                if (!keys.isEmpty())
                    sql += QStringLiteral(" ORDER BY \"") + keys.join(QStringLiteral("\", \"")) + QLatin1Char('"');
                reply.ResultStream = server.QueryStream(db, sql, binds, fn->Fields, call.DefinitionsOnly(), call.Parts);
            });
            return reply;
        }, KalmoraServerCatalogueAccess::GenericRead(*fn));
        // Reached once for each function with a table, so a table that several functions read is
        // passed more than once. Functions without a table have left the loop before this.
        AllowChanges(fn->Table);
    }
}
