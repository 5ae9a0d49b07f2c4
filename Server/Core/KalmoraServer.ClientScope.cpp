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
//             of; with "View Self Schedules" (and a provider) the book shows
//             his own provider columns, no other provider's.
//
// An answer shows a client by his key: a column holding contact keys
// (CLIENT_ID, CONTACT_ID, PARTY_ID, ...) or the ID of a function over the
// client tables; a read asked by named parameters for a client, or his
// incident or appointment, is about him. What carries no client's key in
// view (a pick list's line, a row of names, a single value) shows him by
// his name or phone. A row, line or object of a client out of view leaves
// the answer; a read about him answers nothing.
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
        QSet<QString> k;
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

// A "caption=ID" line of a hidden record, or showing one while naming no
// client in view.
bool HiddenLine(const QString &ALine, const THidden &AClients, const THidden &AResources)
{
    const qsizetype eq = ALine.lastIndexOf(QLatin1Char('='));
    const qint64 key = eq > 0 ? KeyOf(ALine.mid(eq + 1).trimmed()) : 0;
    const QString caption = eq > 0 ? ALine.left(eq) : ALine;
    if (AResources.contains(key) && Shows({{key, AResources.value(key)}}, caption))
        return true;
    return Shows(AClients, caption);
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

bool HiddenObject(const QJsonObject &AObject, const THidden &AClients, const THidden &AResources)
{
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
    return !inView && Shows(AClients, texts);
}

// A text answer: a JSON array of objects or one object, "caption=ID" lines,
// or a single value.
bool LimitText(QString &AText, const THidden &AClients, const THidden &AClientPhones, const THidden &AResources)
{
    const QString trimmed = AText.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) || trimmed.startsWith(QLatin1Char('{'))) {
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
        if (doc.isObject()) {
            if (!HiddenObject(doc.object(), AClientPhones, AResources))
                return false;
            AText.clear();
            return true;
        }
        if (doc.isArray()) {
            QJsonArray kept;
            bool dropped = false;
            for (const QJsonValue &v : doc.array()) {
                if (v.isObject() && HiddenObject(v.toObject(), AClientPhones, AResources))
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
        if (!Shows(AClientPhones, AText))
            return false;
        AText.clear();
        return true;
    }
    const QString separator = AText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList kept;
    bool dropped = false;
    for (const QString &line : AText.split(separator)) {
        if (HiddenLine(line, AClients, AResources))
            dropped = true;
        else
            kept << line;
    }
    if (dropped)
        AText = kept.join(separator);
    return dropped;
}

// Named parameters that name a client, or a record of one (table of its client).
struct TNamedRecord
{
    const char *Param;
    const char *Table; // null: the client himself
};
constexpr TNamedRecord NamedRecords[] = {
    {"CLIENTID", nullptr},          {"CONTACTID", nullptr},          {"PARTYID", nullptr},
    {"PATIENTID", nullptr},         {"RESPONSIBLEPARTYID", nullptr}, {"INCIDENTID", "INCIDENT"},
    {"APPTID", "APPOINTMENT"},      {"APPOINTMENTID", "APPOINTMENT"},
};

// The clients the limits leave out of view, with the texts that show them
// (AOnly above 0: that client alone).
void HiddenClients(QSqlDatabase &db, const TKalmoraServer::TClientLimits &ALimits, qint64 AOnly,
                   TKalmoraServer::TClientScope &AScope)
{
    const bool client = !TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT")).isEmpty();
    const bool incidents = !TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")).isEmpty();
    const QString office =
        client ? QStringLiteral("COALESCE(CL.LOCATION_ID, C.LOCATION_ID)") : QStringLiteral("C.LOCATION_ID");
    const QString own = incidents && ALimits.Provider > 0
                            ? QStringLiteral("EXISTS (SELECT 1 FROM INCIDENT I WHERE I.CLIENT_ID = C.ID AND "
                                             "I.PRIMARY_PROVIDERID = %1)")
                                  .arg(ALimits.Provider)
                            : QStringLiteral("0");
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
        if (!outside && !others)
            continue;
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
                                             "COALESCE(PRIVILEGE_TYPE, '') <> 'R') OR (USER_ID = (SELECT ROLE_ID FROM "
                                             "KALMORA_USERS WHERE ID = ?) AND PRIVILEGE_TYPE = 'R')) AND "
                                             "(ACCESS_PRIVILEGE = 'Y' OR ADD_PRIVILEGE = 'Y' OR EDIT_PRIVILEGE = 'Y' OR "
                                             "DELETE_PRIVILEGE = 'Y')"),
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

QList<int> TKalmoraServer::OfficesWithRight(const TKalmoraServerSession &ASession, const QList<int> &AScreens)
{
    QList<int> offices;
    for (int office : AllLocations())
        if (office > 0 && HasRight(ASession, AScreens, KalmoraRightBits::Access, office))
            offices << office;
    return offices;
}

TKalmoraServer::TClientScope TKalmoraServer::ClientScope(const TKalmoraServerSession &ASession)
{
    TClientScope scope;
    const TClientLimits limits = ClientLimits(ASession);
    if (!limits.Limited())
        return scope;
    Run([&](QSqlDatabase &db) {
        if (limits.ByOffice || limits.OwnClients)
            KalmoraServerClientScope::HiddenClients(db, limits, 0, scope);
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
                scope.Resources.insert(r.value(0).toLongLong(), names);
            }
        }
    });
    return scope;
}

bool TKalmoraServer::MaySeeClient(const TKalmoraServerSession &ASession, int AClientID)
{
    // That client's row alone is read, not every client's.
    const TClientLimits limits = ClientLimits(ASession);
    if (!limits.ByOffice && !limits.OwnClients)
        return true;
    TClientScope scope;
    Run([&](QSqlDatabase &db) { KalmoraServerClientScope::HiddenClients(db, limits, AClientID, scope); });
    return !scope.Clients.contains(AClientID);
}

void TKalmoraServer::LimitToClientScope(const TCall &ACall, const TClientScope &AScope, TSOAReply &AReply)
{
    using namespace KalmoraServerClientScope;
    if (AScope.Clients.isEmpty() && AScope.Resources.isEmpty())
        return;
    // A read about a client out of view answers nothing.
    bool about = false;
    for (const TSOAParam &p : ACall.Request.Params)
        for (const TNamedRecord &named : NamedRecords)
            if (!about && p.Name.compare(QLatin1String(named.Param), Qt::CaseInsensitive) == 0 && KeyOf(p.Value) > 0) {
                qint64 client = KeyOf(p.Value);
                if (named.Table)
                    Run([&](QSqlDatabase &db) {
                        client = TableColumns(db, QLatin1String(named.Table)).isEmpty()
                                     ? 0
                                     : KeyOf(SQLScalar(db,
                                                       QStringLiteral("SELECT CLIENT_ID FROM %1 WHERE ID = ?")
                                                           .arg(QLatin1String(named.Table)),
                                                       {p.Value}));
                    });
                about = AScope.Clients.contains(client);
            }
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
        else if (LimitText(text, AScope.Clients, AScope.ClientPhones, AScope.Resources))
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
    const auto hidden = [&](const std::vector<QVariant> &AValues) {
        bool inView = false;
        for (int i : clientKeys) {
            const qint64 key = KeyOf(AValues[size_t(i)]);
            if (AScope.Clients.contains(key))
                return true;
            inView = inView || key > 0;
        }
        for (int i : resourceKeys)
            if (AScope.Resources.contains(KeyOf(AValues[size_t(i)])))
                return true;
        for (int i : ids) {
            const qint64 key = KeyOf(AValues[size_t(i)]);
            if (const auto it = AScope.Resources.constFind(key); it != AScope.Resources.constEnd())
                for (int t : texts)
                    if (Shows({{key, *it}}, AValues[size_t(t)].toString()))
                        return true;
        }
        if (inView)
            return false;
        for (int t : texts)
            if (Shows(AScope.Clients, AValues[size_t(t)].toString()) || Shows(argued, AValues[size_t(t)].toString()))
                return true;
        return false;
    };
    TSOADataStreamReader rows(AReply.ResultStream);
    TSOADataStreamWriter w(rows.Fields(), AReply.ResultStream.size());
    std::vector<QVariant> values(size_t(fields.size()) + 1);
    bool dropped = false;
    while (rows.NextRow(values.data())) {
        if (about || hidden(values))
            dropped = true;
        else
            w.AddRow(values.data());
    }
    if (dropped)
        AReply.ResultStream = w.Finish();
}
