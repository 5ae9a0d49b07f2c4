// Deleted rows count nowhere: every statement a read function of the server
// runs over a table with a deleted mark either filters the mark or reads the
// table by key (a record opened, a name looked up for a row that names it);
// and a row archived through the server's own delete leaves every list that
// showed it. Both run every read function of the registry against the demo
// database, the statements and rows seen through the database's trace seam.
#include "ServerStatementReads.h"

#include "Core/KalmoraServerCatalogue.h"

#include <algorithm>

namespace DeletedRowsServerTestLocal {

using namespace ServerStatementReads;

// Reads of deleted rows that are meant, each with its reason: a function
// (empty: any) reading a table under an alias (empty: any).
struct TDeliberateRead
{
    const char *Function;
    const char *Table;
    const char *Alias;
    const char *Reason;
    // The statement answers the mark with the row, for the screen to show
    // it as deleted: the SQL reads the mark, only the rows tell.
    bool Shown = false;
};
const TDeliberateRead DeliberateReads[] = {
    {"", "PAYMENT", "TP", "the ledger tells a transfer's entry by the lines it was made with, whatever became of them"},
    {"", "TRANSACTION_FEE", "D",
     "a service entered without any charge line counts as entered; its live lines are asked beside"},
    {"SERVICE_REPORT.PROVIDERATTNSUMMARY", "CONTACT", "P",
     "a provider deleted since keeps the work of the period; a row with nothing to tell is left out"},
    {"SERVICE_HOUSEKEEPING.ICD9_ICD10", "DIAGNOSIS", "D", "a mapping shows the description of each code it maps"},
    {"SERVICE_REPORT.CUSTOMIZEDDOCUMENT", "FIELDS", "", "the print settings of the fields a stored document names"},
    {"SERVICE_REPORT.CUSTOMIZEDDOCUMENT", "TABLES", "", "the print settings of the tables a stored document names"},
    {"SERVICE_OPERATION.INCIDENT_ACCOUNTSUMMARY", "INCIDENT", "",
     "a client's account sums every incident's ledger, as the ledger does: a deleted one's settled lines too"},
    {"SERVICE_OPERATION.INCIDENT_CHARGESUMMARY", "INCIDENT", "",
     "a client's account sums every incident's ledger, as the ledger does: a deleted one's settled lines too"},
    {"SERVICE_DOCUMENTATION.INCIDENTGOALS_CREATENEW", "INCIDENT_GOAL", "INCIDENT_GOAL",
     "a sheet whose goals were deleted keeps them deleted instead of filling up again from the sheet before"},
    {"SERVICE_LOOKUP.INVOICESCLIENTLIST", "INVOICE", "", "invoices named by their numbers, which are their keys"},
    {"SERVICE_LOOKUP.INVOICESTYLESETTINGS", "INVOICE", "", "an invoice named by its number, which is its key"},
    {"SERVICE_SECURITY.CHECKDUPLICATEDUSERS", "KALMORA_USERS", "",
     "a deleted user keeps his sign-in name: he may be restored"},
    {"SERVICE_LOOKUP.APPOINTMENTLENGTH", "RESOURCE", "R", "the resources the client's appointments were booked on"},
    {"SERVICE_OPERATION.UPDATE_INCIDENTMEASURES", "INCIDENT_MEASURE", "",
     "the incident's measures list shows retired measures beside the others, each with its mark", true},
};

// A function that reads a table's deleted rows on purpose, whatever the alias.
bool DeliberateFunction(const QString &AFunction, const QString &ATable)
{
    for (const TDeliberateRead &read : DeliberateReads)
        if (*read.Function && AFunction == QLatin1String(read.Function) && (!*read.Table || ATable == QLatin1String(read.Table)))
            return true;
    return false;
}

const TDeliberateRead *Deliberate(const QString &AFunction, const TTableUse &AUse)
{
    for (const TDeliberateRead &read : DeliberateReads)
        if ((!*read.Function || AFunction == QLatin1String(read.Function))
            && (!*read.Table || AUse.Table == QLatin1String(read.Table))
            && (!*read.Alias || AUse.Alias == QLatin1String(read.Alias)))
            return &read;
    return nullptr;
}

} // namespace DeletedRowsServerTestLocal

using namespace DeletedRowsServerTestLocal;

TEST(DeletedRowsServerTest, EveryReadOfAMarkedTableFiltersTheMark)
{
    TTracedServer traced;
    TKalmoraServer &server = traced.Server;
    std::atomic<TReadRun *> &run = traced.Run;
    const TMarkedTables marked = MarkedTables(server);
    TReadRun reads(marked);
    run = &reads;
    RunEveryReadFunction(server, reads);
    run = nullptr;
    QStringList findings;
    QSet<const TDeliberateRead *> meant;
    int statements = 0, uses = 0, filtered = 0, byKey = 0, deliberate = 0;
    const auto all = reads.Reads();
    for (auto f = all.cbegin(); f != all.cend(); ++f)
        for (const QString &sql : f->Statements) {
            const TStatement statement(sql, marked);
            const QList<qsizetype> found = statement.MarkedUses();
            statements += found.isEmpty() ? 0 : 1;
            for (qsizetype at : found) {
                const TTableUse &use = statement.Use(at);
                ++uses;
                if (statement.ReadsMark(at)) {
                    ++filtered;
                } else if (statement.ReadByKey(at)) {
                    ++byKey;
                } else if (const TDeliberateRead *read = Deliberate(f.key(), use)) {
                    ++deliberate;
                    meant.insert(read);
                } else {
                    const QString name = use.Alias == use.Table ? use.Table : use.Table + u' ' + use.Alias;
                    findings << QStringLiteral("%1 reads %2 without its mark: %3").arg(f.key(), name, sql.simplified());
                }
            }
        }
    findings.removeDuplicates();
    findings.sort();
    std::printf("[ marked ] %lld tables with a deleted mark, %lld read functions run; %d statements read them: %d "
                "reads, %d filter the mark, %d by key, %d meant (%lld reasons), %lld unfiltered\n",
                qlonglong(marked.size()), qlonglong(all.size()), statements, uses, filtered, byKey, deliberate,
                qlonglong(meant.size()), qlonglong(findings.size()));
    for (const TDeliberateRead &read : DeliberateReads)
        if (meant.contains(&read) || read.Shown)
            std::printf("[ meant ] %s %s: %s\n", *read.Function ? read.Function : "any function", read.Table, read.Reason);
    // A reason no read needs any longer goes.
    for (const TDeliberateRead &read : DeliberateReads)
        if (!read.Shown && !meant.contains(&read))
            findings << QStringLiteral("No read needs the reason \"%1\" any longer.").arg(QLatin1String(read.Reason));
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}

// One demo row of each table the deleted items list restores, archived
// through "ArchiveRecord" as the screens delete it: every read function that
// listed the table (read it other than by key) and answered the row before
// answers it no longer. A row is picked among those most functions answered,
// and none the functions are called with (a record opened by its key).
TEST(DeletedRowsServerTest, ARowDeletedThroughTheServerLeavesEveryListThatShowedIt)
{
    TTracedServer traced;
    TKalmoraServer &server = traced.Server;
    std::atomic<TReadRun *> &run = traced.Run;
    const TMarkedTables marked = MarkedTables(server);
    TReadRun before(marked);
    run = &before;
    RunEveryReadFunction(server, before);
    run = nullptr;
    const QHash<QString, TFunctionReads> shown = before.Reads();

    // Which tables each function lists.
    QHash<QString, QSet<QString>> lists;
    for (auto f = shown.cbegin(); f != shown.cend(); ++f)
        for (const QString &sql : f->Statements) {
            const TStatement statement(sql, marked);
            for (qsizetype at : statement.MarkedUses())
                if (!statement.ReadByKey(at))
                    lists[f.key()] << statement.Use(at).Table;
        }
    // A table keyed by its contact's ID (a provider, a doctor) is answered
    // through the contact's ID as often as through its own.
    QSet<QString> halves;
    for (auto t = marked.cbegin(); t != marked.cend(); ++t)
        if (t.key() != QLatin1String("CONTACT") && t.value() == QLatin1String("ID")
            && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.key())).toInt() > 0
            && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE ID NOT IN (SELECT ID FROM CONTACT)")
                                 .arg(t.key()))
                       .toInt()
                   == 0)
            halves << t.key();
    const auto answered = [&](const TFunctionReads &AReads, const QString &ATable, qint64 AKey) {
        return AReads.Rows.count({ATable, AKey}) > 0
               || (halves.contains(ATable) && AReads.Rows.count({QStringLiteral("CONTACT"), AKey}) > 0);
    };
    QSet<qint64> arguments{1};
    const TServerFunctionValues values = DemoFunctionValues(server);
    for (const QVariant &value : values)
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            arguments << value.toLongLong();

    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = AdminToken(pool);
    ASSERT_FALSE(token.isEmpty());
    QHash<QString, qint64> archived;
    QStringList unshown, refused;
    // The rows of a table the lists showed, those most lists showed first.
    const auto candidatesOf = [&](const QString &table) {
        QHash<qint64, int> listedBy;
        for (auto f = shown.cbegin(); f != shown.cend(); ++f)
            if (lists.value(f.key()).contains(table))
                for (const auto &[rowTable, key] : f->Rows)
                    if ((rowTable == table || (halves.contains(table) && rowTable == QLatin1String("CONTACT")))
                        && !arguments.contains(key))
                        ++listedBy[key];
        QList<qint64> candidates = listedBy.keys();
        std::sort(candidates.begin(), candidates.end(),
                  [&](qint64 a, qint64 b) { return listedBy[a] != listedBy[b] ? listedBy[a] > listedBy[b] : a < b; });
        return candidates;
    };
    // A role its users hold is not deleted: the main office's biller takes
    // the billing role, so that the role she held may go.
    server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = 103 WHERE ROLE_ID = 104"));
    for (const QString &tag : HousekeepingArchivedTags()) {
        const QString table = HousekeepingTableOfTag(tag).toUpper();
        if (!marked.contains(table) || archived.contains(table))
            continue;
        const QList<qint64> candidates = candidatesOf(table);
        if (candidates.isEmpty())
            unshown << table;
        QString refusal;
        for (qint64 key : std::as_const(candidates)) {
            const TSOAReply reply = SendFunction(pool, QStringLiteral("SERVICE_HOUSEKEEPING.ArchiveRecord"), token,
                                                 {{tag, key}, {}}, TSOARequest::rkCall);
            if (reply.Ok) {
                archived.insert(table, key);
                break;
            }
            refusal = reply.ErrorText;
        }
        if (!candidates.isEmpty() && !archived.contains(table))
            refused << table + QStringLiteral(": ") + refusal;
    }
    ASSERT_GT(archived.size(), 20);
    // The other marked tables are deleted by their own screens' functions,
    // which set the same mark: a row of each is marked so here.
    QStringList markedHere;
    for (auto t = marked.cbegin(); t != marked.cend(); ++t) {
        if (archived.contains(t.key()) || unshown.contains(t.key()) || HousekeepingArchivedTables().contains(t.key(), Qt::CaseInsensitive))
            continue;
        const QList<qint64> candidates = candidatesOf(t.key());
        if (candidates.isEmpty()) {
            unshown << t.key();
            continue;
        }
        server.Exec(QStringLiteral("UPDATE \"%1\" SET DELETED = 'Y' WHERE \"%2\" = ?").arg(t.key(), t.value()),
                    {candidates.front()});
        archived.insert(t.key(), candidates.front());
        markedHere << t.key();
    }
    markedHere.sort();

    TReadRun after(marked);
    run = &after;
    RunEveryReadFunction(server, after);
    run = nullptr;
    // A list that answers the mark with its rows shows a deleted row struck
    // through, to be restored: the row stays, marked.
    QSet<QString> showsTheMark;
    for (const TCatalogueFunction &f : ServerCataloguePlan().Functions)
        if (f.ReadsDeleted)
            showsTheMark << (f.Service + u'.' + f.Func).toUpper();
    QStringList findings, struckThrough;
    int checked = 0;
    const QHash<QString, TFunctionReads> again = after.Reads();
    for (auto f = again.cbegin(); f != again.cend(); ++f)
        for (auto a = archived.cbegin(); a != archived.cend(); ++a) {
            if (!lists.value(f.key()).contains(a.key()) || !answered(shown.value(f.key()), a.key(), a.value())
                || DeliberateFunction(f.key(), a.key()))
                continue;
            if (showsTheMark.contains(f.key().toUpper()) && answered(*f, a.key(), a.value())) {
                struckThrough << f.key();
                continue;
            }
            ++checked;
            if (answered(*f, a.key(), a.value()))
                findings << QStringLiteral("%1 still lists %2 %3, deleted").arg(f.key(), a.key()).arg(a.value());
        }
    findings.sort();
    unshown.sort();
    struckThrough.removeDuplicates();
    struckThrough.sort();
    std::printf("[ shown with the mark ] %lld lists answer the deleted row with its mark, for the screen to strike it "
                "through and restore it: %s\n",
                qlonglong(struckThrough.size()), qPrintable(struckThrough.join(u' ')));
    std::printf("[ marked by their own delete's mark ] %lld tables the deleted items list does not restore: %s\n",
                qlonglong(markedHere.size()), qPrintable(markedHere.join(u' ')));
    std::printf("[ deleted ] %lld tables, a row each archived (%lld refused, %lld listed nowhere: %s); %d lists "
                "that showed the row read again, %lld still show it\n",
                qlonglong(archived.size()), qlonglong(refused.size()), qlonglong(unshown.size()),
                qPrintable(unshown.join(u' ')), checked, qlonglong(findings.size()));
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}
