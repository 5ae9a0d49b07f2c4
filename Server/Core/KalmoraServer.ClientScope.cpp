// Which clients (and book columns) a caller may see, applied to the answer of
// every read as it leaves the dispatcher, so that no read function shows
// what the client list leaves out, whatever road it takes to the rows:
//
//   offices   a client of an office where the caller's rights do not hold
//             stays out (a client of no office is everyone's), as the client
//             list has always left out the clients of offices where he may
//             not open it;
//   self      a user whose view is his own ("S") with "View Self Clients"
//             sees the clients he is the primary provider of an incident
//             of, and those booked in his own columns of the book (he
//             treats them there); with "View Self Schedules" (and a
//             provider) the book shows his own provider columns, no other
//             provider's.
//
// An answer shows a client by his key: a column holding contact keys
// (CLIENT_ID, CONTACT_ID, PARTY_ID, ...) or the ID of a function over the
// client tables; a read asked by named parameters for a client, or his
// incident or appointment, is about him. What carries no client's key in
// view (a pick list's line, a row of names, a single value) shows him by
// his name or phone. A row, line or object of a client out of view leaves
// the answer; a read about him answers nothing.
//
// Writes hold to the same view: every row a limited caller's request writes
// (a save, a call, a lock) is checked by a trigger of its table against the
// clients the row belongs to (TClientPaths: its client key columns and the
// records it names), and a row of a client out of view stops the statement.
//
// A scope is worked out once for each kind of view (the offices, the own
// provider) and kept while the clients, incidents, columns and visits it
// rests on are unchanged: a clinic of fifty thousand clients is not read
// again for every call.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Exceptions.h"
#include "SOADataStream.h"
#include "Variants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStringView>

#include <algorithm>

// Texts indexed by their first four letters (case folded): a look over a
// text costs a probe per position, not a comparison with every text.
struct TKalmoraShownTexts
{
    QHash<quint64, QStringList> ByStart;

    static quint64 StartKey(QStringView AText)
    {
        quint64 key = 0;
        for (qsizetype i = 0; i < 4; ++i)
            key = (key << 16) | AText[i].unicode();
        return key;
    }

    static std::shared_ptr<const TKalmoraShownTexts> Of(const QHash<qint64, QStringList> &ATexts)
    {
        auto index = std::make_shared<TKalmoraShownTexts>();
        for (const QStringList &texts : ATexts)
            for (const QString &t : texts)
                if (t.size() >= 4) {
                    const QString folded = t.toCaseFolded();
                    index->ByStart[StartKey(folded)] << folded;
                }
        return index;
    }

    bool Shows(const QString &AText) const
    {
        if (AText.size() < 4 || ByStart.isEmpty())
            return false;
        const QString folded = AText.toCaseFolded();
        const QStringView text(folded);
        for (qsizetype i = 0; i + 4 <= text.size(); ++i) {
            const auto it = ByStart.constFind(StartKey(text.mid(i, 4)));
            if (it == ByStart.constEnd())
                continue;
            for (const QString &t : *it)
                if (text.mid(i).startsWith(t))
                    return true;
        }
        return false;
    }
};

namespace KalmoraServerClientScope {

// Columns that hold a contact's key wherever they stand.
bool ClientKeyColumn(const QString &AName)
{
    static const QSet<QString> names{QStringLiteral("CLIENT_ID"), QStringLiteral("CONTACT_ID"),
                                     QStringLiteral("PARTY_ID"),  QStringLiteral("PATIENT_ID"),
                                     QStringLiteral("MEMBER_ID"), QStringLiteral("CLIENTID"),
                                     QStringLiteral("CONTACTID")};
    return names.contains(AName.toUpper());
}

bool ClientTable(const QString &ATable)
{
    return ATable == QLatin1String("CONTACT") || ATable == QLatin1String("CLIENT");
}

// Whether the ID of a declared function's rows is the client's key: a
// function over the client tables.
bool RowsAreClients(const QString &AService, const QString &AFunc)
{
    static const QSet<QString> keys = [] {
        // The client list is served from no table, its rows are clients all the same.
        QSet<QString> k{QStringLiteral("SERVICE_CONTACT.CLIENTLISTINGBYREV"),
                        QStringLiteral("SERVICE_CONTACT.VELMARACLIENTLISTINGBYREV")};
        for (const TCatalogueFunction &f : ServerCataloguePlan().Functions)
            if (ClientTable(f.Table))
                k.insert(f.Service.toUpper() + QLatin1Char('.') + f.Func.toUpper());
        return k;
    }();
    return keys.contains(AService.toUpper() + QLatin1Char('.') + AFunc.toUpper());
}

using THidden = QHash<qint64, QStringList>; // key -> the texts that show the record

// The hidden record a text shows, if any.
bool Shows(const THidden &AHidden, const QString &AText)
{
    if (AText.size() < 4)
        return false;
    for (const QStringList &texts : AHidden)
        for (const QString &t : texts)
            if (AText.contains(t, Qt::CaseInsensitive))
                return true;
    return false;
}

qint64 KeyOf(const QVariant &AValue)
{
    bool ok = false;
    const qint64 key = AValue.toLongLong(&ok);
    return ok ? key : 0;
}

using TScope = TKalmoraServer::TClientScope;

// A "caption=ID" line of a hidden record, or showing one while naming no
// client in view: a line of a client in view stays, whatever other client's
// name its caption holds ("Lee, Annabelle" beside a hidden "Lee, Anna").
bool HiddenLine(const QString &ALine, const TScope &AScope)
{
    const qsizetype eq = ALine.lastIndexOf(QLatin1Char('='));
    const qint64 key = eq > 0 ? KeyOf(ALine.mid(eq + 1).trimmed()) : 0;
    const QString caption = eq > 0 ? ALine.left(eq) : ALine;
    if (AScope.Clients.contains(key))
        return true;
    if (AScope.Visible.contains(key))
        return false;
    if (AScope.Resources.contains(key) && Shows({{key, AScope.Resources.value(key)}}, caption))
        return true;
    return AScope.Names->Shows(caption);
}

// The texts of an object and the keys it names, its inner objects' too.
void Gather(const QJsonObject &AObject, QStringList &ATexts, QList<QPair<QString, qint64>> &AKeys)
{
    for (auto it = AObject.constBegin(); it != AObject.constEnd(); ++it) {
        if (it.value().isString())
            ATexts << it.value().toString();
        if (it.value().isObject())
            Gather(it.value().toObject(), ATexts, AKeys);
        if (it.value().isDouble() || it.value().isString())
            AKeys.append({it.key().toUpper(), KeyOf(it.value().toVariant())});
    }
}

bool HiddenObject(const QJsonObject &AObject, const TScope &AScope)
{
    const THidden &AClients = AScope.Clients, &AResources = AScope.Resources;
    QStringList strings;
    QList<QPair<QString, qint64>> keys;
    Gather(AObject, strings, keys);
    const QString texts = strings.join(QLatin1Char('\n'));
    bool inView = false;
    for (const auto &[name, key] : std::as_const(keys)) {
        if (ClientKeyColumn(name)) {
            if (AClients.contains(key))
                return true;
            inView = inView || key > 0;
        }
        if ((name == QLatin1String("RESOURCEID") || name == QLatin1String("RESOURCE_ID")) && AResources.contains(key))
            return true;
        if (name == QLatin1String("ID") && AResources.contains(key) && Shows({{key, AResources.value(key)}}, texts))
            return true;
    }
    return !inView && AScope.NamesAndPhones->Shows(texts);
}

// A text answer: a JSON array of objects or one object, "caption=ID" lines,
// or a single value.
bool LimitText(QString &AText, const TScope &AScope)
{
    const QString trimmed = AText.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) || trimmed.startsWith(QLatin1Char('{'))) {
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
        if (doc.isObject()) {
            if (!HiddenObject(doc.object(), AScope))
                return false;
            AText.clear();
            return true;
        }
        if (doc.isArray()) {
            QJsonArray kept;
            bool dropped = false;
            for (const QJsonValue &v : doc.array()) {
                if (v.isObject() && HiddenObject(v.toObject(), AScope))
                    dropped = true;
                else
                    kept.append(v);
            }
            if (dropped)
                AText = QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
            return dropped;
        }
    }
    // A single value shows a client by his name or phone; lines by their captions' names.
    if (!AText.contains(QLatin1Char('=')) && !AText.contains(QLatin1Char('\n'))) {
        if (!AScope.NamesAndPhones->Shows(AText))
            return false;
        AText.clear();
        return true;
    }
    const QString separator = AText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList kept;
    bool dropped = false;
    for (const QString &line : AText.split(separator)) {
        if (HiddenLine(line, AScope))
            dropped = true;
        else
            kept << line;
    }
    if (dropped)
        AText = kept.join(separator);
    return dropped;
}

// The reads whose rows are times taken in the book's columns, with the
// fields that place a row there: a row of a client out of view keeps these
// alone, so that his time is not shown free to be booked twice.
QSet<QString> TakenTimeFields(const QString &AService, const QString &AFunc)
{
    static const QHash<QString, QSet<QString>> reads{
        {QStringLiteral("SERVICE_SCHEDULE.GETAPPOINTMENTS"),
         {QStringLiteral("ID"), QStringLiteral("APPOINTMENT_DATE"), QStringLiteral("START_TIME"),
          QStringLiteral("DURATION"), QStringLiteral("END_TIME"), QStringLiteral("STATUS"), QStringLiteral("RESOURCE_ID"),
          QStringLiteral("PROVIDER_ID"), QStringLiteral("PROVIDER_FIRSTNAME"), QStringLiteral("PROVIDER_LASTNAME"),
          QStringLiteral("PROVIDER_RESOURCEID"), QStringLiteral("ROOM_RESOURCEID"),
          QStringLiteral("EQUIPMENT_RESOURCEID"), QStringLiteral("RESOURCE_NAME"), QStringLiteral("LOCATION_ID"),
          QStringLiteral("LOCATION_NAME"), QStringLiteral("GROUP_ID"), QStringLiteral("GROUP_NAME"),
          QStringLiteral("GROUP_ORDINAL"), QStringLiteral("ORDINAL"), QStringLiteral("APP_TYPE"),
          QStringLiteral("DO_NOT_COUNT_AS_AVAILABLE")}},
    };
    return reads.value(AService.toUpper() + QLatin1Char('.') + AFunc.toUpper());
}

// Named parameters that name a client himself; any other "<record>ID"
// names a record of the table of that name (TClientPaths::Tables).
bool ClientParam(const QString &AName)
{
    static const QSet<QString> names{QStringLiteral("CLIENTID"), QStringLiteral("CONTACTID"), QStringLiteral("PARTYID"),
                                     QStringLiteral("PATIENTID"), QStringLiteral("RESPONSIBLEPARTYID")};
    return names.contains(AName);
}

// Columns that hold the key of the client who owns the row: a row with one
// is his, whatever else it names.
bool OwnerColumn(const QString &AName)
{
    return AName != QLatin1String("PARTY_ID") && ClientKeyColumn(AName);
}

// Records named otherwise than by their table's name.
constexpr const char *RecordAliases[][2] = {
    {"APPT", "APPOINTMENT"},
    {"NOTE", "PROGRESS_NOTE"},
    {"TRANSACTION", "SERVICE_TRANSACTION"},
    {"ORIGINALTRANSACTION", "SERVICE_TRANSACTION"},
    {"TRANSFERFEE", "TRANSACTION_FEE"},
    {"TARGETTRANSACTIONFEE", "TRANSACTION_FEE"},
    {"FEE", "TRANSACTION_FEE"},
    {"PREVIOUSINCIDENT", "INCIDENT"},
    {"ORIGINALINCIDENT", "INCIDENT"},
    {"STORAGE", "DOC_STORAGE"},
    {"DOCUMENTSTORAGE", "DOC_STORAGE"},
};

// Bookkeeping of sessions and runs, written for reads as well: no record of a client.
bool SessionTable(const QString &ATable)
{
    return ATable.endsWith(QLatin1String("_QUEUE")) || ATable.endsWith(QLatin1String("_QUEUES"))
           || ATable.startsWith(QLatin1String("KALMORA_"));
}

// The expressions (over %1) of the clients a row of each table belongs to.
TKalmoraServer::TClientPaths MakeClientPaths(QSqlDatabase &db)
{
    QHash<QString, QStringList> columns;
    QSqlQuery t = SQLExec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                             "'sqlite%'"));
    while (t.next()) {
        const QString table = t.value(0).toString().toUpper();
        if (!PlainSQLName(table))
            continue;
        QStringList names;
        for (const QString &c : TKalmoraServer::TableColumns(db, table))
            names << c.toUpper();
        columns.insert(table, names);
    }
    TKalmoraServer::TClientPaths paths;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        if (it.value().contains(QStringLiteral("ID")))
            paths.Tables.insert(QString(it.key()).remove(u'_'), it.key());
    for (const auto &alias : RecordAliases)
        if (columns.contains(QLatin1String(alias[1])))
            paths.Tables.insert(QLatin1String(alias[0]), QLatin1String(alias[1]));
    // Depth-first over the records a row names, a few steps deep (a
    // payment's charge line's service's incident).
    std::function<QStringList(const QString &, int)> of = [&](const QString &ATable, int ADepth) {
        if (ClientTable(ATable))
            return QStringList{QStringLiteral("%1.ID")};
        QStringList exprs;
        const QStringList cols = columns.value(ATable);
        bool owned = false;
        for (const QString &c : cols)
            if (ClientKeyColumn(c)) {
                exprs << QStringLiteral("%1.") + c;
                owned = owned || OwnerColumn(c);
            }
        if (owned || ADepth >= 4)
            return exprs;
        const QString alias = QStringLiteral("R%1").arg(ADepth + 1);
        for (const QString &c : cols) {
            if (c.size() <= 2 || !c.endsWith(QLatin1String("ID")) || ClientKeyColumn(c))
                continue;
            const QString target = paths.Tables.value(c.chopped(2).remove(u'_'));
            if (target.isEmpty() || target == ATable)
                continue;
            for (const QString &inner : of(target, ADepth + 1))
                exprs << QStringLiteral("(SELECT %1 FROM %2 %3 WHERE %3.ID = %4)")
                             .arg(inner.arg(alias), Quoted(target), alias, QStringLiteral("%1.") + c);
        }
        return exprs;
    };
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        if (!SessionTable(it.key()) && it.key() != QLatin1String("PROCESS_LOCKS"))
            if (const QStringList exprs = of(it.key(), 0); !exprs.isEmpty())
                paths.ByTable.insert(it.key(), exprs);
    // A stored file is its document's or note's: named by their STORAGE_ID,
    // or kept under the document's own ID (a scanned or imported document, a
    // signed form's copy, a pending form), as the storage purge reads it.
    if (columns.contains(QStringLiteral("DOC_STORAGE"))) {
        for (const char *owner : {"DOCUMENT", "PROGRESS_NOTE"})
            if (columns.value(QLatin1String(owner)).contains(QStringLiteral("STORAGE_ID")))
                for (const QString &inner : paths.ByTable.value(QLatin1String(owner)))
                    paths.ByTable[QStringLiteral("DOC_STORAGE")]
                        << QStringLiteral("(SELECT %1 FROM %2 S1 WHERE S1.STORAGE_ID = %3 LIMIT 1)")
                               .arg(inner.arg(QStringLiteral("S1")), QLatin1String(owner), QStringLiteral("%1.ID"));
        for (const QString &inner : paths.ByTable.value(QStringLiteral("DOCUMENT")))
            paths.ByTable[QStringLiteral("DOC_STORAGE")]
                << QStringLiteral("(SELECT %1 FROM DOCUMENT S2 WHERE S2.ID = %2)")
                       .arg(inner.arg(QStringLiteral("S2")), QStringLiteral("%1.ID"));
    }
    // A lock names the record of its screen: a client's, a note's, a document's.
    if (columns.contains(QStringLiteral("PROCESS_LOCKS"))) {
        using namespace KalmoraScreens;
        QStringList clientScreens;
        for (int screen : {ClientList, ClientRecord, ClientInvoices, ClientServices, ClientDocuments, ClientNotes,
                           ClientAccountSummary, ClientPayments})
            clientScreens << QString::number(screen);
        QStringList exprs{QStringLiteral("CASE WHEN %1.PROCESS_ID IN (") + clientScreens.join(QStringLiteral(", "))
                          + QStringLiteral(") THEN %1.RECORD_ID END")};
        for (const auto &[process, table] : {std::pair{NoteEditor, "PROGRESS_NOTE"}, std::pair{DocumentEditor, "DOCUMENT"}})
            for (const QString &inner : paths.ByTable.value(QLatin1String(table)))
                exprs << QStringLiteral("CASE WHEN %1.PROCESS_ID = ") + QString::number(process)
                             + QStringLiteral(" THEN (SELECT ") + inner.arg(QStringLiteral("L1")) + QStringLiteral(" FROM ")
                             + QLatin1String(table) + QStringLiteral(" L1 WHERE L1.ID = %1.RECORD_ID) END");
        paths.ByTable.insert(QStringLiteral("PROCESS_LOCKS"), exprs);
    }
    return paths;
}

// The triggers that stop a limited caller's write of a row of a client out
// of his view (kalmora_hidden, Core/KalmoraServerDB.cpp): each of the row's
// clients, before the write and after it. Giving back a lock is always free.
// Made again: a table whose paths changed since AWas loses its old ones first.
void CreateViewTriggers(QSqlDatabase &db, const TKalmoraServer::TClientPaths &APaths,
                        const TKalmoraServer::TClientPaths &AWas = {})
{
    static const char *const Events[] = {"INSERT", "UPDATE", "DELETE"};
    for (auto it = AWas.ByTable.constBegin(); it != AWas.ByTable.constEnd(); ++it)
        if (APaths.ByTable.value(it.key()) != it.value())
            for (const char *event : Events)
                SQLExec(db, QStringLiteral("DROP TRIGGER IF EXISTS temp.KALMORA_VIEW_%1_%2").arg(it.key(), QLatin1String(event)));
    for (auto it = APaths.ByTable.constBegin(); it != APaths.ByTable.constEnd(); ++it) {
        const auto tested = [&](const char *ARow) {
            QStringList tests;
            for (const QString &e : it.value())
                tests << QStringLiteral("kalmora_hidden(") + QString(e).replace(QStringLiteral("%1"), QLatin1String(ARow))
                             + QLatin1Char(')');
            return tests.join(QStringLiteral(" OR "));
        };
        const std::pair<const char *, QString> events[] = {
            {Events[0], tested("NEW")},
            {Events[1], tested("OLD") + QStringLiteral(" OR ") + tested("NEW")},
            {Events[2], it.key() == QLatin1String("PROCESS_LOCKS") ? QString() : tested("OLD")}};
        for (const auto &[event, test] : events)
            if (!test.isEmpty())
                SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS KALMORA_VIEW_%1_%2 BEFORE %2 ON main.%3 "
                                           "WHEN kalmora_limited() BEGIN SELECT RAISE(ABORT, '%4') WHERE ")
                                    .arg(it.key(), QLatin1String(event), Quoted(it.key()), OutOfViewText())
                                + test + QStringLiteral("; END"));
    }
}

// The clients the limits leave out of view, with the texts that show them
// (AOnly above 0: that client alone).
void HiddenClients(QSqlDatabase &db, const TKalmoraServer::TClientLimits &ALimits, qint64 AOnly,
                   TKalmoraServer::TClientScope &AScope)
{
    const bool client = !TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT")).isEmpty();
    const bool incidents = !TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")).isEmpty();
    const QString office =
        client ? QStringLiteral("COALESCE(CL.LOCATION_ID, C.LOCATION_ID)") : QStringLiteral("C.LOCATION_ID");
    const bool booked = !TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT")).isEmpty()
                        && !TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE")).isEmpty();
    const QString own =
        incidents && ALimits.Provider > 0 ? ALimits.OwnClientSql(QStringLiteral("C.ID"), booked) : QStringLiteral("0");
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT C.ID, C.DISPLAY_NAME, C.COMPANY_NAME, %1, %2, C.HOME_PHONE, C.WORK_PHONE, "
                                             "C.OTHER_PHONE FROM CONTACT C%3 "
                                             "WHERE C.CONTACT_TYPE = 'PT'%4")
                                  .arg(office, own,
                                       client ? QStringLiteral(" LEFT JOIN CLIENT CL ON CL.ID = C.ID") : QString(),
                                       AOnly > 0 ? QStringLiteral(" AND C.ID = %1").arg(AOnly) : QString()));
    while (q.next()) {
        const int at = q.value(3).toInt();
        const bool outside = ALimits.ByOffice && at > 0 && !ALimits.Offices.contains(at);
        const bool others = ALimits.OwnClients && q.value(4).toInt() == 0;
        if (!outside && !others) {
            AScope.Visible.insert(q.value(0).toLongLong());
            continue;
        }
        // What shows him: his name; where no name stands, his phones.
        QStringList names, phones;
        for (int i : {1, 2, 5, 6, 7}) {
            const QString text = q.value(i).toString().trimmed();
            if (i < 5 && text.size() >= 4)
                names << text;
            else if (i >= 5 && text.size() >= 7)
                phones << text;
        }
        AScope.Clients.insert(q.value(0).toLongLong(), names);
        AScope.ClientPhones.insert(q.value(0).toLongLong(), names + phones);
    }
}

} // namespace KalmoraServerClientScope

// ---------------------------------------------------------------- who is limited

QString TKalmoraServer::TClientLimits::OwnClientSql(const QString &AClient, bool ABooked) const
{
    const QString incident = QStringLiteral("EXISTS (SELECT 1 FROM INCIDENT I WHERE I.CLIENT_ID = %1 AND "
                                            "I.PRIMARY_PROVIDERID = %2)")
                                 .arg(AClient)
                                 .arg(Provider > 0 ? Provider : -1);
    if (!ABooked || Provider <= 0)
        return incident;
    // His own columns, as the book's view of them (ClientScope).
    return QStringLiteral("(%1 OR EXISTS (SELECT 1 FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE "
                          "A.CLIENT_ID = %2 AND COALESCE(A.DELETED, 'N') <> 'Y' AND R.RESOURCE_TYPE = 'P' AND "
                          "(COALESCE(R.PROVIDER_ID, 0) = %3 OR (COALESCE(R.PROVIDER_ID, 0) <= 0 AND R.ID = %3))))")
        .arg(incident, AClient)
        .arg(Provider);
}

TKalmoraServer::TClientLimits TKalmoraServer::ClientLimits(const TKalmoraServerSession &ASession)
{
    TClientLimits limits;
    if (ASession.UserID <= 0)
        return limits;
    const quint64 generation = FDB->WrittenGeneration();
    {
        std::lock_guard g(FRightsLock);
        if (FreshRights(generation))
            if (const auto kept = FClientLimits.constFind(ASession.ID); kept != FClientLimits.constEnd())
                return *kept;
    }
    QList<int> all = AllLocations();
    all.removeAll(0);
    Run([&](QSqlDatabase &db) {
        // The offices where his rights hold: his own rows or his role's grant something there.
        QSqlQuery o = SQLExec(db,
                              QStringLiteral("SELECT DISTINCT LOCATION_ID FROM KALMORA_PRIVILEGES WHERE ((USER_ID = ? AND "
                                             "COALESCE(PRIVILEGE_TYPE, '') <> 'R') OR (USER_ID = %1 AND PRIVILEGE_TYPE = 'R')) AND "
                                             "(ACCESS_PRIVILEGE = 'Y' OR ADD_PRIVILEGE = 'Y' OR EDIT_PRIVILEGE = 'Y' OR "
                                             "DELETE_PRIVILEGE = 'Y')")
                                  .arg(KalmoraRoleOfUserSql()),
                              {ASession.UserID, ASession.UserID});
        while (o.next())
            if (all.contains(o.value(0).toInt()))
                limits.Offices << o.value(0).toInt();
    });
    limits.ByOffice = limits.Offices.size() < all.size();
    Run([&](QSqlDatabase &db) {
        QSqlQuery u = SQLExec(db,
                              QStringLiteral("SELECT UPPER(COALESCE(VIEW_TYPE, 'A')), UPPER(COALESCE(VIEW_SELF_CLIENTS, "
                                             "'N')), UPPER(COALESCE(VIEW_SELF_SCHEDULES, 'N')), COALESCE(PROVIDER_ID, 0) "
                                             "FROM KALMORA_USERS WHERE ID = ?"),
                              {ASession.UserID});
        if (!u.next() || u.value(0).toString() != QLatin1String("S"))
            return;
        const int provider = u.value(3).toInt();
        limits.OwnClients = u.value(1).toString() == QLatin1String("Y");
        limits.Provider = provider;
        limits.OwnColumns = u.value(2).toString() == QLatin1String("Y") && provider > 0;
    });
    if (ASession.ID > 0) {
        const quint64 now = FDB->WrittenGeneration();
        std::lock_guard g(FRightsLock);
        if (FreshRights(now) && now == generation)
            FClientLimits.insert(ASession.ID, limits);
    }
    return limits;
}

QList<int> TKalmoraServer::OfficesWithRight(const TKalmoraServerSession &ASession, const QList<int> &AScreens, int AMask)
{
    QList<int> offices;
    for (int office : AllLocations())
        if (office > 0 && HasRight(ASession, AScreens, AMask, office))
            offices << office;
    return offices;
}

std::shared_ptr<const TKalmoraServer::TClientScope> TKalmoraServer::ClientScope(const TKalmoraServerSession &ASession)
{
    static const auto none = [] {
        auto scope = std::make_shared<TClientScope>();
        scope->Hidden = std::make_shared<QSet<qint64>>();
        scope->Names = scope->NamesAndPhones = TKalmoraShownTexts::Of({});
        return std::shared_ptr<const TClientScope>(scope);
    }();
    const TClientLimits limits = ClientLimits(ASession);
    if (!limits.Limited())
        return none;
    // One scope for each kind of view, whoever holds it.
    QStringList offices;
    for (int office : limits.Offices)
        offices << QString::number(office);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(limits.ByOffice))
                            .arg(offices.join(u','))
                            .arg(int(limits.OwnClients))
                            .arg(int(limits.OwnColumns))
                            .arg(limits.Provider);
    const quint64 generation = FDB->ScopeGeneration();
    {
        std::lock_guard g(FScopeLock);
        if (generation != FScopeGeneration) {
            FScopes.clear();
            FScopeGeneration = generation;
        }
        if (const auto kept = FScopes.constFind(key); kept != FScopes.constEnd())
            return *kept;
    }
    auto scope = std::make_shared<TClientScope>();
    scope->ByOffice = limits.ByOffice;
    scope->Offices = limits.Offices;
    RunRead([&](QSqlDatabase &db) {
        if (limits.ByOffice || limits.OwnClients)
            KalmoraServerClientScope::HiddenClients(db, limits, 0, *scope);
        if (limits.OwnColumns && !TableColumns(db, QStringLiteral("RESOURCE")).isEmpty()) {
            QSqlQuery r = SQLExec(db,
                                  QStringLiteral("SELECT ID, DESCRIPTION FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND NOT "
                                                 "(COALESCE(PROVIDER_ID, 0) = ? OR (COALESCE(PROVIDER_ID, 0) <= 0 AND "
                                                 "ID = ?))"),
                                  {limits.Provider, limits.Provider});
            while (r.next()) {
                QStringList names;
                if (const QString n = r.value(1).toString().trimmed(); n.size() > 1)
                    names << n;
                scope->Resources.insert(r.value(0).toLongLong(), names);
            }
        }
    });
    auto hidden = std::make_shared<QSet<qint64>>();
    hidden->reserve(scope->Clients.size());
    for (auto it = scope->Clients.constBegin(); it != scope->Clients.constEnd(); ++it)
        hidden->insert(it.key());
    scope->Hidden = hidden;
    scope->Names = TKalmoraShownTexts::Of(scope->Clients);
    scope->NamesAndPhones = TKalmoraShownTexts::Of(scope->ClientPhones);
    std::lock_guard g(FScopeLock);
    if (FDB->ScopeGeneration() == generation && FScopeGeneration == generation)
        FScopes.insert(key, scope);
    return scope;
}

bool TKalmoraServer::MaySeeClient(const TKalmoraServerSession &ASession, int AClientID)
{
    const TClientLimits limits = ClientLimits(ASession);
    if (!limits.ByOffice && !limits.OwnClients)
        return true;
    return !ClientScope(ASession)->Clients.contains(AClientID);
}

void TKalmoraServer::GuardClientViews()
{
    const quint64 generation = FDB->SchemaGeneration();
    if (FGuardedSchema == generation)
        return;
    TClientPaths was;
    {
        std::lock_guard g(FScopeLock);
        was = FClientPaths;
    }
    TClientPaths paths;
    QSet<QString> tables;
    Run([&](QSqlDatabase &db) {
        paths = KalmoraServerClientScope::MakeClientPaths(db);
        KalmoraServerClientScope::CreateViewTriggers(db, paths, was);
        QSqlQuery t = SQLExec(db, QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'table'"));
        while (t.next())
            tables.insert(t.value(0).toString());
    });
    FDB->SetGuardedTables(tables);
    {
        std::lock_guard g(FScopeLock);
        FClientPaths = std::move(paths);
    }
    FGuardedSchema = generation;
}

TKalmoraServer::TClientPaths TKalmoraServer::ClientPaths()
{
    std::lock_guard g(FScopeLock);
    return FClientPaths;
}

bool TKalmoraServer::RecordOutOfView(const TClientScope &AScope, const QString &ATable, const QVariant &AID)
{
    const QStringList exprs = ClientPaths().ByTable.value(ATable.toUpper());
    if (exprs.isEmpty() || AScope.Hidden->isEmpty())
        return false;
    QStringList columns;
    for (const QString &e : exprs)
        columns << QString(e).replace(QStringLiteral("%1"), QStringLiteral("R"));
    bool hidden = false;
    Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1 FROM %2 R WHERE R.ID = ?")
                                      .arg(columns.join(QStringLiteral(", ")), Quoted(ATable.toUpper())),
                              {AID});
        while (!hidden && q.next())
            for (int i = 0; i < columns.size() && !hidden; ++i)
                hidden = !q.value(i).isNull() && AScope.Hidden->contains(q.value(i).toLongLong());
    });
    return hidden;
}

// An appointment is of its office's book: one booked at an office where the
// caller's rights do not hold is out of his view, whoever its client is.
bool TKalmoraServer::RecordAtOtherOffice(const TClientScope &AScope, const QString &ATable, const QVariant &AID)
{
    if (!AScope.ByOffice || ATable.compare(QLatin1String("APPOINTMENT"), Qt::CaseInsensitive) != 0)
        return false;
    const int office = VarToInt(Scalar(QStringLiteral("SELECT LOCATION_ID FROM APPOINTMENT WHERE ID = ?"), {AID}));
    return office > 0 && !AScope.Offices.contains(office);
}

// A read names a record by a parameter: the client himself ("ClientID"),
// a record of a table by its name ("IncidentID", "StorageID"), or the
// function's own table's row ("ID").
bool TKalmoraServer::AboutHiddenRecord(const TCall &ACall, const TClientScope &AScope)
{
    using namespace KalmoraServerClientScope;
    if (AScope.Hidden->isEmpty() && !AScope.ByOffice)
        return false;
    for (const TSOAParam &p : ACall.Request.Params) {
        const qint64 key = KeyOf(p.Value);
        if (key <= 0)
            continue;
        const QString name = p.Name.toUpper().remove(u'_');
        if (ClientParam(name)) {
            if (AScope.Hidden->contains(key))
                return true;
            continue;
        }
        if (!name.endsWith(QLatin1String("ID")))
            continue;
        QString table = name == QLatin1String("ID") ? QString() : ClientPaths().Tables.value(name.chopped(2));
        if (name == QLatin1String("ID"))
            for (const TCatalogueFunction &f : ServerCataloguePlan().Functions)
                if (f.Service.compare(ACall.Request.Service, Qt::CaseInsensitive) == 0
                    && f.Func.compare(ACall.Request.Func, Qt::CaseInsensitive) == 0)
                    table = f.Table.toUpper();
        if (!table.isEmpty() && (RecordOutOfView(AScope, table, key) || RecordAtOtherOffice(AScope, table, key)))
            return true;
    }
    return false;
}

void TKalmoraServer::LimitToClientScope(const TCall &ACall, const TClientScope &AScope, TSOAReply &AReply,
                                        bool AAboutOnly)
{
    using namespace KalmoraServerClientScope;
    if (AScope.Clients.isEmpty() && AScope.Resources.isEmpty() && !AScope.ByOffice)
        return;
    // A read about a client out of view answers nothing.
    bool about = AboutHiddenRecord(ACall, AScope);
    if (AAboutOnly && !about)
        return;
    // A client out of view the call's arguments name shows by his phone too.
    THidden argued;
    for (const QVariant &arg : ACall.Request.Args)
        if (const auto it = AScope.ClientPhones.constFind(KeyOf(arg)); it != AScope.ClientPhones.constEnd())
            argued.insert(it.key(), *it);
    if (AReply.Value.typeId() == QMetaType::QString) {
        QString text = AReply.Value.toString();
        if (!about && Shows(argued, text))
            about = true;
        if (about)
            AReply.Value = QString();
        else if (LimitText(text, AScope))
            AReply.Value = text;
    } else if (about) {
        AReply.Value = QVariant();
    }
    if (AReply.ResultStream.isEmpty())
        return;
    QList<TSOAFieldInfo> fields;
    try {
        fields = TSOADataStreamReader(AReply.ResultStream).Fields();
    } catch (const ESOAError &) {
        return; // not a result set (a template, a file)
    }
    const bool clientRows = RowsAreClients(ACall.Request.Service, ACall.Request.Func);
    std::vector<int> clientKeys, resourceKeys, ids, texts;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const TSOAFieldInfo &f = fields[i];
        const QString name = f.Name.toUpper();
        const QString origin = f.Origin.toUpper();
        if (ClientKeyColumn(name)
            || (name == QLatin1String("ID")
                && (clientRows || (origin.contains(u'.') && ClientTable(origin.section(QLatin1Char('.'), 0, 0))))))
            clientKeys.push_back(int(i));
        else if (name == QLatin1String("RESOURCE_ID"))
            resourceKeys.push_back(int(i));
        else if (name == QLatin1String("ID"))
            ids.push_back(int(i));
        if (f.DataType == ftString || f.DataType == ftWideString || f.DataType == ftMemo || f.DataType == ftWideMemo
            || f.DataType == ftFixedChar)
            texts.push_back(int(i));
    }
    // A row out of view: by another provider's column, or by its client.
    enum class TOut { No, Column, Client };
    const auto hidden = [&](const std::vector<QVariant> &AValues) {
        for (int i : resourceKeys)
            if (AScope.Resources.contains(KeyOf(AValues[size_t(i)])))
                return TOut::Column;
        for (int i : ids) {
            const qint64 key = KeyOf(AValues[size_t(i)]);
            if (const auto it = AScope.Resources.constFind(key); it != AScope.Resources.constEnd())
                for (int t : texts)
                    if (Shows({{key, *it}}, AValues[size_t(t)].toString()))
                        return TOut::Column;
        }
        bool inView = false;
        for (int i : clientKeys) {
            const qint64 key = KeyOf(AValues[size_t(i)]);
            if (AScope.Clients.contains(key))
                return TOut::Client;
            inView = inView || key > 0;
        }
        if (inView)
            return TOut::No;
        for (int t : texts)
            if (AScope.Names->Shows(AValues[size_t(t)].toString()) || Shows(argued, AValues[size_t(t)].toString()))
                return TOut::Client;
        return TOut::No;
    };
    // A time taken in a column in view stays taken, whoever's client holds
    // it: the row goes on with nothing but what places it in the book.
    const QSet<QString> slotFields = TakenTimeFields(ACall.Request.Service, ACall.Request.Func);
    TSOADataStreamReader rows(AReply.ResultStream);
    TSOADataStreamWriter w(rows.Fields(), AReply.ResultStream.size());
    std::vector<QVariant> values(size_t(fields.size()) + 1);
    // A list's refresh tells it that a client left it by his row marked
    // deleted: one who has just left the caller's view must leave his list
    // too, so that row goes on with nothing but the keys and the mark.
    int deletedAt = -1;
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
            deletedAt = int(i);
    const bool keyed = !clientKeys.empty();
    bool dropped = false;
    while (rows.NextRow(values.data())) {
        const TOut out = about ? TOut::Client : hidden(values);
        if (out == TOut::No) {
            w.AddRow(values.data());
            continue;
        }
        dropped = true;
        if (out == TOut::Client && !about && !slotFields.isEmpty()) {
            for (qsizetype i = 0; i < fields.size(); ++i)
                if (!slotFields.contains(fields[i].Name.toUpper()))
                    values[size_t(i)] = QVariant();
            w.AddRow(values.data());
            continue;
        }
        if (about || !keyed || deletedAt < 0 || values[size_t(deletedAt)].toString() != QLatin1String("Y"))
            continue;
        for (int i = 0; i < int(fields.size()); ++i)
            if (i != deletedAt && std::find(clientKeys.begin(), clientKeys.end(), i) == clientKeys.end())
                values[size_t(i)] = QVariant();
        w.AddRow(values.data());
    }
    if (dropped)
        AReply.ResultStream = w.Finish();
}
