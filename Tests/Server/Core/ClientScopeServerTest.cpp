// What a user's view of the clients leaves out, at the server, for every read:
// a user whose rights hold at the first office reads no client of the second
// by any read function, and the demo clinician, whose view is his own
// clients and schedule, reads no other client and no other provider's column
// of the book. The read functions that answer client rows come from the
// registry: every read the administrator's answer names a client in.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerCatalogue.h"

#include "SOADataStream.h"
#include "SOAPool.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace ClientScopeServerTestLocal {

// The texts that show a client: his name, phone and street, where no contact
// in view shares them.
QStringList Markers(TKalmoraServer &AServer, const QList<int> &AClients)
{
    QStringList markers;
    for (int id : AClients)
        for (const char *column : {"DISPLAY_NAME", "HOME_PHONE", "STREET"}) {
            const QString text =
                VarToStr(AServer.Scalar(QStringLiteral("SELECT %1 FROM CONTACT WHERE ID = ?").arg(QLatin1String(column)), {id}))
                    .trimmed();
            if (text.size() < 4)
                continue;
            QStringList others;
            for (int other : AClients)
                others << QString::number(other);
            const int shared = AServer
                                   .Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE INSTR(%1, ?) > 0 AND ID NOT IN (%2)")
                                               .arg(QLatin1String(column), others.join(u',')),
                                           {text})
                                   .toInt();
            if (shared == 0)
                markers << text;
        }
    return markers;
}

// Everything an answer shows, as text: its value and every value of its rows.
QString Shown(const TSOAReply &AReply)
{
    QStringList texts{AReply.Value.toString()};
    if (!AReply.ResultStream.isEmpty())
        try {
            TSOADataStreamReader rows(AReply.ResultStream);
            std::vector<QVariant> values(size_t(rows.Fields().size()) + 1);
            while (rows.NextRow(values.data()))
                for (const QVariant &v : values)
                    texts << v.toString();
        } catch (const ESOAError &) {
            texts << QString::fromUtf8(AReply.ResultStream);
        }
    return texts.join(u'\n');
}

QString FirstMarker(const QString &AShown, const QStringList &AMarkers)
{
    for (const QString &m : AMarkers)
        if (AShown.contains(m))
            return m;
    return QString();
}

// A user and the clients out of his view.
struct TView
{
    const char *Case;
    const char *User, *Password;
    // The clients he may not see, and one of them the calls name.
    const char *OutOfView;
    const char *Subject;
};

class ClientScopeServer : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    TSOAConnectionPool Pool;
    QHash<QString, QString> Tokens;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_GE(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt(), 2);
        // Like the front desk and the administrator at the first office, and
        // nothing at the second.
        const int one = Server.AddUser(QStringLiteral("firstonly"), QStringLiteral("First#2026"), QStringLiteral("Fay First"), 1);
        Server.Exec(QStringLiteral("INSERT INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                                   "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE) SELECT ?, 1, ACTION_ID, "
                                   "MAX(ACCESS_PRIVILEGE), MAX(ADD_PRIVILEGE), MAX(EDIT_PRIVILEGE), MAX(DELETE_PRIVILEGE) "
                                   "FROM KALMORA_PRIVILEGES WHERE LOCATION_ID = 1 AND USER_ID = (SELECT ID FROM "
                                   "KALMORA_USERS WHERE NAME = 'admin') GROUP BY ACTION_ID"),
                    {one});
        ASSERT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {one}).toInt(), 50);
        // The demo books a client of another provider (102) with the
        // clinician too, which puts him in her view: here his visits are in
        // another column, and he stays out of it.
        Server.Exec(QStringLiteral(
            "UPDATE APPOINTMENT SET RESOURCE_ID = (SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'P' "
            "AND PROVIDER_ID <> 221 AND LOCATION_ID = 1) WHERE CLIENT_ID = 102 AND RESOURCE_ID IN (SELECT "
            "ID FROM RESOURCE WHERE PROVIDER_ID = 221)"));
        ActivateLocalPool(Pool, Server.Port());
        for (const auto &[user, password] : {std::pair{"admin", "admin"}, std::pair{"firstonly", "First#2026"},
                                              std::pair{"cadams", "Claire#2026"}})
            ASSERT_NO_FATAL_FAILURE(SignIn(QString::fromLatin1(user), QString::fromLatin1(password)));
    }

    void SignIn(const QString &AUser, const QString &APassword)
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("Login");
        r.Args = {AUser, APassword, QStringLiteral("127.0.0.1"), 1, QDateTime::currentDateTime(), 2};
        Tokens.insert(AUser, Pool.Call(r).NewToken);
        ASSERT_FALSE(Tokens.value(AUser).isEmpty()) << AUser.toStdString();
    }

    QList<int> Clients(const char *AWhere)
    {
        QList<int> ids;
        for (const QString &id :
             VarToStr(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(C.ID) FROM CONTACT C LEFT JOIN CLIENT CL ON CL.ID = "
                                                   "C.ID WHERE C.CONTACT_TYPE = 'PT' AND (%1)")
                                        .arg(QLatin1String(AWhere))))
                 .split(u',', Qt::SkipEmptyParts))
            ids << id.toInt();
        return ids;
    }

    TSOAReply Call(const QString &AUser, const QString &AService, const QString &AFunc, const QVariantList &AArgs,
                   const QList<TSOAParam> &AParams = {})
    {
        TSOARequest r;
        r.Kind = AParams.isEmpty() ? TSOARequest::rkCall : TSOARequest::rkQuery;
        r.Service = AService;
        r.Func = AFunc;
        r.Token = Tokens.value(AUser);
        r.Args = AArgs;
        r.Params = AParams;
        if (!AParams.isEmpty())
            r.Statement = QLatin1Char('@') + AFunc;
        return Pool.Call(r);
    }

    // The calls of a read function that name the subject client: his IDs
    // (and his incident's and appointment's) as every ID the function takes,
    // and the client contact type where a list takes a type first.
    QList<TSOARequest> Calls(const QString &AKey, const TServerFunctionValues &AValues, int ASubject)
    {
        TServerFunctionArguments args = FunctionArguments(AKey, AValues);
        QList<TSOARequest> calls;
        for (const QVariantList &row :
             {QVariantList(8, ASubject), QVariantList{QStringLiteral("PT")} + QVariantList(7, ASubject),
              QVariantList{0, -1, QVariant()}, args.Args}) {
            args.Args = row;
            calls << FunctionRequest(AKey, QString(), args, TSOARequest::rkCall);
        }
        if (!args.Params.isEmpty())
            calls << FunctionRequest(AKey, QString(), args, TSOARequest::rkQuery);
        return calls;
    }

    TServerFunctionValues ValuesNaming(int AClient)
    {
        TServerFunctionValues v = DemoFunctionValues(Server);
        for (const char *name : {"ID", "CLIENTID", "CONTACTID", "PARTYID", "RESPONSIBLEPARTYID"})
            v.insert(QString::fromLatin1(name), AClient);
        const QVariant incident =
            Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT WHERE CLIENT_ID = ?"), {AClient});
        if (!incident.isNull())
            v.insert(QStringLiteral("INCIDENTID"), incident);
        const QVariant appointment =
            Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT WHERE CLIENT_ID = ?"), {AClient});
        if (!appointment.isNull())
            v.insert(QStringLiteral("APPTID"), appointment);
        return v;
    }

    // Every read and report that takes an ID parameter, asked by AUser for
    // the record of each table in ARecords and for an ID naming nothing: the
    // calls (function and parameter) whose answers differ, the record shown.
    // ACovered: the functions asked; AProbed: those the administrator is
    // answered the record by while AUser passes the gate.
    QStringList AnsweredByID(const QString &AUser, const QHash<QString, qint64> &ARecords, int &ATried,
                             QSet<QString> &ACovered, QSet<QString> &AProbed);

    TSOAReply Send(TSOARequest ARequest, const QString &AUser)
    {
        ARequest.Token = Tokens.value(AUser);
        TSOAReply reply = Pool.Call(ARequest);
        if (reply.ErrorCode == ESOAError::SessionGoneCode) {
            for (const auto &[user, password] : {std::pair{"admin", "admin"}, std::pair{"firstonly", "First#2026"},
                                                  std::pair{"cadams", "Claire#2026"}})
                if (AUser == QLatin1String(user))
                    SignIn(AUser, QString::fromLatin1(password));
            ARequest.Token = Tokens.value(AUser);
            reply = Pool.Call(ARequest);
        }
        return reply;
    }
};

const TView Views[] = {
    {"a user whose rights hold at the first office", "firstonly", "First#2026",
     "COALESCE(CL.LOCATION_ID, C.LOCATION_ID) = 2", "C.ID = 108"},
    {"the demo clinician, who sees her own clients", "cadams", "Claire#2026",
     "NOT EXISTS (SELECT 1 FROM INCIDENT I WHERE I.CLIENT_ID = C.ID AND I.PRIMARY_PROVIDERID = 221) AND NOT EXISTS "
     "(SELECT 1 FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.CLIENT_ID = C.ID AND "
     "COALESCE(A.DELETED, 'N') <> 'Y' AND R.RESOURCE_TYPE = 'P' AND R.PROVIDER_ID = 221)",
     "C.ID = 102"},
};

} // namespace ClientScopeServerTestLocal

using namespace ClientScopeServerTestLocal;

// Every read function of the registry whose answer names a client out of the
// user's view when the administrator calls it answers the user without him,
// and still answers the clients in his view.
TEST_F(ClientScopeServer, NoReadAnswersAClientOutOfTheCallersView)
{
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Case);
        const QList<int> hidden = Clients(view.OutOfView);
        ASSERT_FALSE(hidden.isEmpty());
        const QList<int> subject = Clients(view.Subject);
        ASSERT_EQ(subject.size(), 1);
        ASSERT_TRUE(hidden.contains(subject.first()));
        const QStringList markers = Markers(Server, hidden);
        ASSERT_FALSE(markers.isEmpty());
        const TServerFunctionValues values = ValuesNaming(subject.first());
        const QString user = QString::fromLatin1(view.User);
        QStringList answering, shown;
        for (const QString &key : Server.FunctionKeys()) {
            const qsizetype dot = key.indexOf(u'.');
            if (SkippedFunctions().contains(key)
                || Server.FunctionAccess(key.left(dot), key.mid(dot + 1)).Kind != TKalmoraFunctionKind::Read)
                continue;
            bool answers = false;
            for (const TSOARequest &call : Calls(key, values, subject.first())) {
                if (FirstMarker(Shown(Send(call, QStringLiteral("admin"))), markers).isEmpty())
                    continue;
                answers = true;
                if (const QString m = FirstMarker(Shown(Send(call, user)), markers); !m.isEmpty())
                    shown << key + QStringLiteral(" shows \"") + m + u'"';
            }
            if (answers)
                answering << key;
        }
        // The derivation finds the reads the client screens list clients by.
        for (const char *key : {"SERVICE_CONTACT.CONTACT_DETAIL", "SERVICE_LOOKUP.CONTACT", "SERVICE_LOOKUP.SCHEDULECLIENTS",
                                "SERVICE_CONTACT.CLIENTLISTINGBYREV"})
            EXPECT_TRUE(answering.contains(QString::fromLatin1(key))) << key << " in " << answering.join(u' ').toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.size() << " of " << answering.size() << " reads:\n"
                                     << shown.join(u'\n').toStdString();
        // What is in view is still answered by the same reads.
        const QString name = VarToStr(Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = 101")));
        const TSOAReply detail = Call(user, QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"), {},
                                      {TSOAParam{QStringLiteral("ContactID"), 0, 101}});
        EXPECT_TRUE(Shown(detail).contains(name)) << detail.ErrorText.toStdString();
        EXPECT_TRUE(Shown(Call(user, QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ScheduleClients"),
                               {QStringLiteral("1"), 0, QStringLiteral("N"), QStringLiteral("N"), QString(), 0}))
                        .contains(name));
        EXPECT_TRUE(Call(user, QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CheckOwnerShip"), {101, -1}).Value.toBool());
    }
}

// The demo clinician, his view his own clients and schedule: the client list
// and the book's reads answer his clients (those booked in his column among
// them) and his own column, where the
// administrator's answer all.
TEST_F(ClientScopeServer, TheClinicianWhoseViewIsHisOwnReadsHisClientsAndColumnOnly)
{
    ASSERT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT VIEW_TYPE || VIEW_SELF_CLIENTS || VIEW_SELF_SCHEDULES FROM "
                                                    "KALMORA_USERS WHERE NAME = 'cadams'"))),
              QStringLiteral("SYY"));
    // His clients (his incidents' and those booked in his column) at the
    // offices where he holds the client list's right.
    const QList<int> own = Clients(
        "(EXISTS (SELECT 1 FROM INCIDENT I WHERE I.CLIENT_ID = C.ID AND I.PRIMARY_PROVIDERID = 221) OR EXISTS (SELECT "
        "1 FROM "
        "APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.CLIENT_ID = C.ID AND COALESCE(A.DELETED, 'N') "
        "<> 'Y' "
        "AND R.RESOURCE_TYPE = 'P' AND R.PROVIDER_ID = 221)) AND "
        "COALESCE(CL.LOCATION_ID, C.LOCATION_ID) IN (SELECT P.LOCATION_ID FROM KALMORA_PRIVILEGES P JOIN KALMORA_USERS "
        "U "
        "ON U.NAME = 'cadams' WHERE P.ACTION_ID = 10010 AND P.ACCESS_PRIVILEGE = 'Y' AND ((P.USER_ID = U.ID AND "
        "COALESCE(P.PRIVILEGE_TYPE, '') <> 'R') OR (P.USER_ID = U.ROLE_ID AND P.PRIVILEGE_TYPE = 'R')))");
    const QList<int> column = [&] {
        QList<int> ids;
        for (const QString &id : VarToStr(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM RESOURCE WHERE "
                                                                       "RESOURCE_TYPE = 'P' AND PROVIDER_ID = 221")))
                                     .split(u',', Qt::SkipEmptyParts))
            ids << id.toInt();
        return ids;
    }();
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(column.isEmpty());
    const auto ids = [](const TSOAReply &AReply, const char *AField) {
        QSet<int> found;
        TSOADataStreamReader rows(AReply.ResultStream);
        qsizetype at = -1;
        for (qsizetype i = 0; i < rows.Fields().size(); ++i)
            if (rows.Fields()[i].Name == QLatin1String(AField))
                at = i;
        std::vector<QVariant> values(size_t(rows.Fields().size()) + 1);
        while (at >= 0 && rows.NextRow(values.data()))
            if (VarToInt(values[size_t(at)]) > 0)
                found.insert(VarToInt(values[size_t(at)]));
        return found;
    };
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    struct TRead
    {
        const char *Case, *Service, *Func;
        QVariantList Args;
        const char *Field;
        bool Columns; // the field holds book columns, else clients
    };
    const TRead reads[] = {
        {"the client list, every office", "SERVICE_CONTACT", "ClientListingByRev", {0, -1, QVariant()}, "ID", false},
        {"the book's columns of the week", "SERVICE_SCHEDULE", "GetScheduledResources",
         {-1, -1, monday, monday.addDays(6), QStringLiteral("P")}, "RESOURCE_ID", true},
        {"the book's appointments of the week", "SERVICE_SCHEDULE", "GetAppointments",
         {-1, -1, QStringLiteral("P"), monday, monday.addDays(6), 600}, "RESOURCE_ID", true},
        {"the book's appointments' clients", "SERVICE_SCHEDULE", "GetAppointments",
         {-1, -1, QStringLiteral("P"), monday, monday.addDays(6), 600}, "CLIENT_ID", false},
    };
    for (const TRead &read : reads) {
        SCOPED_TRACE(read.Case);
        const QString service = QString::fromLatin1(read.Service), func = QString::fromLatin1(read.Func);
        const TSOAReply all = Call(QStringLiteral("admin"), service, func, read.Args);
        const TSOAReply his = Call(QStringLiteral("cadams"), service, func, read.Args);
        ASSERT_TRUE(all.Ok) << all.ErrorText.toStdString();
        ASSERT_TRUE(his.Ok) << his.ErrorText.toStdString();
        const QSet<int> everyone = ids(all, read.Field), mine = ids(his, read.Field);
        QSet<int> expected = everyone;
        expected.intersect(QSet<int>(read.Columns ? column.begin() : own.begin(), read.Columns ? column.end() : own.end()));
        EXPECT_GT(everyone.size(), expected.size()) << "the administrator sees others too";
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(mine, expected);
    }
    // The book's resource selector offers his column alone among the providers.
    const TSOAReply resources = Call(QStringLiteral("cadams"), QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Resources"),
                                     {1, QString(), QStringLiteral("N"), 0});
    QList<int> providers;
    for (const QJsonValue &v : QJsonDocument::fromJson(resources.Value.toString().toUtf8()).array())
        if (v.toObject().value(QStringLiteral("resourcetype")).toInt() == 0 && v.toObject().value(QStringLiteral("id")).toInt() > 0)
            providers << v.toObject().value(QStringLiteral("id")).toInt();
    ASSERT_EQ(providers.size(), 1) << resources.Value.toString().toStdString();
    EXPECT_TRUE(column.contains(providers.first()));
    // Another provider's client's record is not his to open.
    EXPECT_FALSE(Call(QStringLiteral("cadams"), QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CheckOwnerShip"), {102, -1})
                     .Value.toBool());
}

namespace ClientScopeServerTestLocal {

// The conditions (over R) of a row of one of the clients, in each table that holds clients' records.
QHash<QString, QString> RowsOf(TKalmoraServer &AServer, const QList<int> &AClients)
{
    QStringList ids;
    for (int id : AClients)
        ids << QString::number(id);
    QHash<QString, QString> conditions;
    const TKalmoraServer::TClientPaths &paths = AServer.ClientPaths();
    for (auto it = paths.ByTable.constBegin(); it != paths.ByTable.constEnd(); ++it) {
        QStringList tests;
        for (const QString &e : it.value())
            tests << QString(e).replace(QStringLiteral("%1"), QStringLiteral("R")) + QStringLiteral(" IN (")
                         + ids.join(u',') + u')';
        conditions.insert(it.key(), tests.join(QStringLiteral(" OR ")));
    }
    return conditions;
}

// A record of the clients in each table that holds their records (by ID), by table.
QHash<QString, qint64> RecordsOf(TKalmoraServer &AServer, const QList<int> &AClients)
{
    QHash<QString, qint64> records;
    const QHash<QString, QString> rows = RowsOf(AServer, AClients);
    AServer.Run([&](QSqlDatabase &db) {
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT MIN(R.ID) FROM \"%1\" R WHERE %2").arg(it.key(), it.value())) && q.next()
                && !q.value(0).isNull())
                records.insert(it.key(), q.value(0).toLongLong());
        }
    });
    return records;
}

// A hash of every row of the clients, in every table that holds clients'
// records: a write that reaches one of them changes it.
QByteArray RowsHash(TKalmoraServer &AServer, const QList<int> &AClients)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QHash<QString, QString> rows = RowsOf(AServer, AClients);
    QStringList tables = rows.keys();
    tables.sort();
    AServer.Run([&](QSqlDatabase &db) {
        for (const QString &table : std::as_const(tables)) {
            hash.addData(table.toUtf8());
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM \"%1\" R WHERE %2 ORDER BY R.ROWID").arg(table, rows.value(table)));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    hash.addData(v.isNull() ? QByteArrayLiteral("\x01") : v.toByteArray() + '\x00');
                }
        }
    });
    return hash.result();
}

// The billing sheets' options that make each part show what it holds: the
// sheet of any resource, the fees to tick, the picture, the next appointments.
const QHash<QString, QList<std::pair<const char *, QVariant>>> &SheetOptions()
{
    static const QHash<QString, QList<std::pair<const char *, QVariant>>> options = {
        {QStringLiteral("BILLINGSHEETS"), {{"ResourceID", 0}}},
        {QStringLiteral("BILLINGSHEETSAPPTS"), {{"ShowOrder", 1}}},
        {QStringLiteral("GRIDBILLINGSHEETS"), {{"ShowOrder", 1}}},
        {QStringLiteral("BILLINGSHEETSFEECODE"), {{"ShowWith", 1}}},
        {QStringLiteral("BILLINGSHEETSJPEG"), {{"ShowWith", 3}}},
        {QStringLiteral("PENDINGAPPT"), {{"ResourceID", 0}, {"ShowWith", 2}, {"FutureAppts", 5}}},
    };
    return options;
}

QStringList ClientScopeServer::AnsweredByID(const QString &AUser, const QHash<QString, qint64> &ARecords, int &ATried,
                                            QSet<QString> &ACovered, QSet<QString> &AProbed)
{
    const TServerFunctionValues values = DemoFunctionValues(Server);
    QStringList answered;
    for (const QString &key : Server.FunctionKeys()) {
        const qsizetype dot = key.indexOf(u'.');
        const QString service = key.left(dot), func = key.mid(dot + 1);
        const TKalmoraFunctionKind kind = Server.FunctionAccess(service, func).Kind;
        if (SkippedFunctions().contains(key)
            || (kind != TKalmoraFunctionKind::Read && kind != TKalmoraFunctionKind::Report))
            continue;
        TServerFunctionArguments args = FunctionArguments(key, values);
        // The parameters a call declares beside those the screens are known to send.
        if (!Server.DeclaresParameters(service, func))
            Send(FunctionRequest(key, QString(), args, TSOARequest::rkQuery), QStringLiteral("admin"));
        const std::vector<int> actions = Server.FunctionAccess(service, func).Actions();
        // A billing sheet shows what its options ask for, of any resource.
        for (const auto &[name, value] : SheetOptions().value(func))
            args.Params << TSOAParam{QString::fromLatin1(name), 0, value};
        for (const QString &declared : Server.DeclaredParameters(service, func)) {
            bool sent = false;
            for (const TSOAParam &p : std::as_const(args.Params))
                sent = sent || p.Name.compare(declared, Qt::CaseInsensitive) == 0;
            if (!sent)
                args.Params << TSOAParam{declared, 0,
                                         declared == QLatin1String("ACTIONID") && !actions.empty()
                                             ? QVariant(actions.front())
                                             : values.value(declared, DemoValueByName(Server, declared))};
        }
        for (qsizetype i = 0; i < args.Params.size(); ++i) {
            const QString name = args.Params[i].Name.toUpper().remove(u'_');
            if (!name.endsWith(QLatin1String("ID")) || name == QLatin1String("ID"))
                continue;
            const bool client = QStringList{QStringLiteral("CLIENTID"), QStringLiteral("CONTACTID"),
                                            QStringLiteral("PARTYID"), QStringLiteral("PATIENTID")}
                                    .contains(name);
            const QString table =
                client ? QStringLiteral("CONTACT") : Server.ClientPaths().Tables.value(name.chopped(2));
            if (!ARecords.contains(table))
                continue;
            TServerFunctionArguments out = args, none = args;
            out.Params[i].Value = ARecords.value(table);
            none.Params[i].Value = 987654321;
            // Each caller names himself where a report takes its user.
            const auto send = [&](TServerFunctionArguments AArgs, const QString &ACaller) {
                for (TSOAParam &p : AArgs.Params)
                    if (p.Name.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0)
                        p.Value =
                            Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = ?"), {ACaller});
                return Send(FunctionRequest(key, QString(), AArgs, TSOARequest::rkQuery), ACaller);
            };
            const TSOAReply replyOut = send(out, AUser);
            const QString shownOut = Shown(replyOut);
            const QString shownNone = Shown(send(none, AUser));
            ++ATried;
            ACovered << key;
            // The administrator, who sees every client, is answered the
            // record itself, and the user passed the gate to be told nothing.
            if (replyOut.Ok && Shown(send(out, QStringLiteral("admin"))) != Shown(send(none, QStringLiteral("admin"))))
                AProbed << key;
            if (shownOut != shownNone && !shownOut.trimmed().isEmpty())
                answered << key + QLatin1Char(' ') + args.Params[i].Name;
        }
    }
    return answered;
}

} // namespace ClientScopeServerTestLocal

// Every write of the registry, and a save of every table that holds clients'
// records, naming records of a client out of the user's view changes no row
// of a client out of his view: the user of one office and the clinician who
// sees her own clients, each with her own rights. A client in view she
// still changes.
TEST_F(ClientScopeServer, NoWriteReachesARecordOutOfTheCallersView)
{
    int tried = 0, saves = 0;
    QSet<QString> covered;
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Case);
        const QString user = QString::fromLatin1(view.User);
        const QList<int> hidden = Clients(view.OutOfView);
        const int subject = Clients(view.Subject).value(0);
        ASSERT_TRUE(hidden.contains(subject));
        const QHash<QString, qint64> records = RecordsOf(Server, {subject});
        for (const char *table : {"CONTACT", "INCIDENT", "APPOINTMENT"})
            ASSERT_TRUE(records.contains(QLatin1String(table))) << table;
        // Every ID the calls name is one of his records: by name, and as every argument.
        TServerFunctionValues values = ValuesNaming(subject);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().endsWith(QLatin1String("ID")) && it.key().size() > 2)
                if (const QString table = Server.ClientPaths().Tables.value(QString(it.key()).remove(u'_').chopped(2));
                    records.contains(table))
                    it.value() = records.value(table);
        QList<QVariantList> rows{QVariantList(8, subject), QVariantList{QStringLiteral("PT")} + QVariantList(7, subject)};
        for (const qint64 id : records)
            rows << QVariantList(8, id);
        QStringList reached;
        QByteArray before = RowsHash(Server, hidden);
        for (const QString &key : Server.FunctionKeys()) {
            const qsizetype dot = key.indexOf(u'.');
            if (SkippedFunctions().contains(key)
                || Server.FunctionAccess(key.left(dot), key.mid(dot + 1)).Kind != TKalmoraFunctionKind::Write)
                continue;
            TServerFunctionArguments args = FunctionArguments(key, values);
            for (const QVariantList &row : rows + QList<QVariantList>{args.Args}) {
                args.Args = row;
                Send(FunctionRequest(key, QString(), args, TSOARequest::rkCall), user);
            }
            if (!args.Params.isEmpty())
                Send(FunctionRequest(key, QString(), args, TSOARequest::rkQuery), user);
            ++tried;
            covered << key;
            if (const QByteArray after = RowsHash(Server, hidden); after != before) {
                reached << key;
                before = after;
            }
        }
        // Saves: his row changed and deleted, through the function the table's rows are read by.
        for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
            QString service, func;
            for (const TCatalogueFunction &f : ServerCataloguePlan().Functions)
                if (f.Table.compare(it.key(), Qt::CaseInsensitive) == 0 && service.isEmpty()) {
                    service = f.Service;
                    func = f.Func;
                }
            if (service.isEmpty())
                continue;
            QString column;
            QVariant was;
            Server.Run([&](QSqlDatabase &db) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE type LIKE 'VARCHAR%' AND name NOT "
                                      "IN ('DELETED', 'ID') ORDER BY cid LIMIT 1")
                           .arg(it.key()));
                if (q.next())
                    column = q.value(0).toString();
                if (!column.isEmpty() && q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(column, it.key()).arg(*it))
                    && q.next())
                    was = q.value(0);
            });
            const QByteArray table = it.key().toLatin1(), field = column.toLatin1();
            const QByteArray svc = service.toLatin1(), fn = func.toLatin1();
            if (!column.isEmpty())
                Pool.Call(SaveChange(Tokens.value(user), svc.constData(), fn.constData(), table.constData(), "ID",
                                     {{"ID", *it, *it}, {field.constData(), was, QStringLiteral("Changed out of view")}}));
            Pool.Call(SaveChange(Tokens.value(user), svc.constData(), fn.constData(), table.constData(), "ID",
                                 {{"ID", *it, *it}}, usDeleted));
            ++saves;
            if (const QByteArray after = RowsHash(Server, hidden); after != before) {
                reached << QStringLiteral("a save of ") + it.key();
                before = after;
            }
        }
        EXPECT_TRUE(reached.isEmpty()) << reached.join(u'\n').toStdString();
        // A client in view is still hers to change.
        const QVariant phone = Server.Scalar(QStringLiteral("SELECT HOME_PHONE FROM CONTACT WHERE ID = 101"));
        const TSOAReply saved = Pool.Call(SaveChange(Tokens.value(user), "SERVICE_CONTACT", "CONTACT_DETAIL", "CONTACT", "ID",
                                                     {{"ID", 101, 101}, {"HOME_PHONE", phone, QStringLiteral("555-0101")}}));
        EXPECT_TRUE(saved.Ok) << saved.ErrorText.toStdString();
        EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT HOME_PHONE FROM CONTACT WHERE ID = 101"))),
                  QStringLiteral("555-0101"));
    }
    std::printf("writes on records out of view, by the two users: %d calls of %d write functions, and %d tables' "
                "saves\n",
                tried, int(covered.size()), saves);
    PrintLeftOut(Server, TKalmoraFunctionKind::Write, covered, "are not called");
}

// The writes the review made outside a limited user's view, each as that
// user with the arguments his screen sends: the clinician who sees her own
// clients changes another provider's client's phone, adds him a note, locks
// his record and posts a service on another one's incident; the user of the
// first office changes a second-office client's phone, posts a service there,
// moves his charge line to the client, rewrites a service's statistics and
// deletes his pending service. Each is refused and no row of a client out of
// view changes.
TEST_F(ClientScopeServer, TheWritesFoundOutsideALimitedUsersViewAreRefused)
{
    const auto scalar = [&](const char *ASql, const QVariantList &ABinds = {}) {
        return Server.Scalar(QString::fromLatin1(ASql), ABinds);
    };
    // A client's first incident, service and charge line.
    const auto incidentOf = [&](int AClient) { return scalar("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = ?", {AClient}); };
    const auto serviceOf = [&](int AClient) {
        return scalar("SELECT MIN(S.ID) FROM SERVICE_TRANSACTION S JOIN INCIDENT I ON I.ID = S.INCIDENT_ID WHERE "
                      "I.CLIENT_ID = ?",
                      {AClient});
    };
    const auto chargeOf = [&](int AClient) {
        return scalar("SELECT MIN(F.ID) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN "
                      "INCIDENT I ON I.ID = S.INCIDENT_ID WHERE I.CLIENT_ID = ?",
                      {AClient});
    };
    // A service of the client's waiting in a batch not yet committed.
    const QVariant pending = serviceOf(108);
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_ID = 9901, BATCH_COMMITTED = 'N' WHERE ID = ?"), {pending});
    // A service as the service entry posts it: its incident, the provider's own.
    const auto service = [&](const QVariant &AIncident, const char *AUser) {
        QVariantList v(36);
        v[0] = -1;
        v[1] = AIncident;
        v[2] = QDate(2026, 12, 1);
        v[3] = scalar("SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'");
        v[4] = QStringLiteral("Therapeutic exercise");
        v[5] = scalar("SELECT COALESCE(PROVIDER_ID, 222) FROM KALMORA_USERS WHERE NAME = ?", {QString::fromLatin1(AUser)});
        v[6] = v[19] = v[20] = v[32] = v[33] = v[34] = -1;
        v[7] = 30;
        v[8] = v[9] = v[10] = 1;
        v[11] = v[12] = v[22] = v[23] = v[27] = v[28] = QStringLiteral("60.00");
        v[17] = v[18] = QStringLiteral("N");
        return v;
    };
    const struct
    {
        const char *Case, *User;
        int Client; // out of the user's view
        const char *Service, *Func;
        QVariantList Args; // none: a save of the client's home phone
    } cases[] = {
        {"her: another's client's phone", "cadams", 102, "SERVICE_CONTACT", "CONTACT_DETAIL", {}},
        {"her: a note to him",
         "cadams",
         102,
         "SERVICE_OPERATION",
         "SetContactNote",
         {102, -1, QStringLiteral("Called back")}},
        {"her: his record locked",
         "cadams",
         102,
         "SERVICE_SECURITY",
         "LockProcess",
         {10011, 102, QDateTime(QDate(2026, 12, 1), QTime(9, 0))}},
        {"her: a service on another's incident", "cadams", 142, "SERVICE_OPERATION", "CreateTransaction",
         service(incidentOf(142), "cadams")},
        {"one office: a second-office client's phone", "firstonly", 108, "SERVICE_CONTACT", "CONTACT_DETAIL", {}},
        {"one office: a service there", "firstonly", 108, "SERVICE_OPERATION", "CreateTransaction",
         service(incidentOf(108), "firstonly")},
        {"one office: his charge line moved to the client",
         "firstonly",
         108,
         "SERVICE_OPERATION",
         "TransferBalance",
         {chargeOf(108).toString(), -1, QDate(2026, 12, 1), QStringLiteral("moved"), QStringLiteral("Y")}},
        {"one office: a service's statistics rewritten",
         "firstonly",
         112,
         "SERVICE_OPERATION",
         "UpdateTransactionStatistic",
         {serviceOf(112), QStringLiteral("1")}},
        {"one office: his pending service deleted",
         "firstonly",
         108,
         "SERVICE_OPERATION",
         "DeleteBatchTransaction",
         {9901, pending.toString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const QString user = QString::fromLatin1(c.User);
        const QList<int> hidden = Clients(c.User == QLatin1String("cadams") ? Views[1].OutOfView : Views[0].OutOfView);
        ASSERT_TRUE(hidden.contains(c.Client));
        // The records the call names are there.
        for (const QVariant &arg : c.Args.mid(0, 2))
            ASSERT_FALSE(arg.isNull() || arg.toString().isEmpty());
        const QByteArray before = RowsHash(Server, hidden);
        TSOAReply reply;
        if (c.Args.isEmpty()) {
            const QVariant phone = scalar("SELECT HOME_PHONE FROM CONTACT WHERE ID = ?", {c.Client});
            reply = Pool.Call(SaveChange(Tokens.value(user), c.Service, c.Func, "CONTACT", "ID",
                                         {{"ID", c.Client, c.Client}, {"HOME_PHONE", phone, QStringLiteral("555-0199")}}));
        } else {
            reply = Call(user, QString::fromLatin1(c.Service), QString::fromLatin1(c.Func), c.Args);
        }
        EXPECT_FALSE(reply.Ok) << reply.Value.toString().toStdString();
        EXPECT_FALSE(reply.ErrorText.isEmpty());
        EXPECT_EQ(RowsHash(Server, hidden), before);
    }
}

// A table of clients' records made while the server runs (by a later area,
// a designer's own table) holds a limited caller's writes to his view from his
// next call on, as the tables made at start do: a row of a client out of view
// is neither changed nor added, one of a client in view is.
TEST_F(ClientScopeServer, ATableMadeWhileTheServerRunsHoldsALimitedCallersWritesToHisView)
{
    Server.Exec(QStringLiteral("CREATE TABLE CLIENT_READING (ID INTEGER PRIMARY KEY, CLIENT_ID INTEGER, READING VARCHAR(32))"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT_READING (CLIENT_ID, READING) VALUES (101, 'kept'), (102, 'kept'), "
                               "(108, 'kept')"));
    // Sets a client's readings (argument 0) to argument 1, or adds one when he has none.
    Server.RegisterFunction(
        QStringLiteral("SERVICE_TEST"), QStringLiteral("SetReading"),
        [](TKalmoraServer &server, TKalmoraServer::TCall &call) {
            server.Run([&](QSqlDatabase &db) {
                const QVariantList &args = call.Request.Args;
                if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CLIENT_READING WHERE CLIENT_ID = ?"), {args.value(0)}).toInt() > 0)
                    SQLExec(db, QStringLiteral("UPDATE CLIENT_READING SET READING = ? WHERE CLIENT_ID = ?"), {args.value(1), args.value(0)});
                else
                    SQLExec(db, QStringLiteral("INSERT INTO CLIENT_READING (CLIENT_ID, READING) VALUES (?, ?)"), {args.value(0), args.value(1)});
            });
            return TSOAReply();
        },
        SessionWrite("a test's own write"));
    const auto readings = [&] {
        return VarToStr(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(CLIENT_ID || '=' || READING, ' ') FROM (SELECT * "
                                                     "FROM CLIENT_READING ORDER BY CLIENT_ID, ID)")));
    };
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Case);
        const QString user = QString::fromLatin1(view.User);
        const int subject = Clients(view.Subject).value(0);
        const int absent = Clients(view.OutOfView).value(0) == subject ? Clients(view.OutOfView).value(1)
                                                                       : Clients(view.OutOfView).value(0);
        ASSERT_GT(subject, 0);
        ASSERT_GT(absent, 0);
        Server.Exec(QStringLiteral("DELETE FROM CLIENT_READING WHERE CLIENT_ID = ?"), {absent});
        const QString before = readings();
        for (const int client : {subject, absent}) {
            const TSOAReply reply = Call(user, QStringLiteral("SERVICE_TEST"), QStringLiteral("SetReading"), {client, QStringLiteral("changed")});
            EXPECT_FALSE(reply.Ok) << client;
        }
        EXPECT_EQ(readings(), before);
        const TSOAReply own = Call(user, QStringLiteral("SERVICE_TEST"), QStringLiteral("SetReading"), {101, QStringLiteral("own")});
        EXPECT_TRUE(own.Ok) << own.ErrorText.toStdString();
        EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT READING FROM CLIENT_READING WHERE CLIENT_ID = 101"))),
                  QStringLiteral("own"));
    }
}

// A table of clients' records made and written within one request has no
// view trigger yet: a limited caller's request writes none of its rows (of a
// client in view or out of it) and is told why; the administrator's writes
// them, and a limited caller's next request finds the table guarded.
TEST_F(ClientScopeServer, ATableMadeAndWrittenInOneRequestTakesNoRowOfALimitedCaller)
{
    // Makes table argument 0 and adds a reading of each client of the other arguments.
    Server.RegisterFunction(
        QStringLiteral("SERVICE_TEST"), QStringLiteral("MakeReadings"),
        [](TKalmoraServer &server, TKalmoraServer::TCall &call) {
            server.Run([&](QSqlDatabase &db) {
                const QVariantList &args = call.Request.Args;
                const QString table = args.value(0).toString();
                SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY, CLIENT_ID INTEGER, "
                                           "READING VARCHAR(32))")
                                .arg(table));
                for (qsizetype i = 1; i < args.size(); ++i)
                    SQLExec(db, QStringLiteral("INSERT INTO %1 (CLIENT_ID, READING) VALUES (?, 'made')").arg(table),
                            {args.at(i)});
            });
            return TSOAReply();
        },
        SessionWrite("a test's own write"));
    const auto rows = [&](const QString &ATable) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(ATable)).toInt();
    };
    int made = 0;
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Case);
        const QString user = QString::fromLatin1(view.User);
        const int absent = Clients(view.OutOfView).value(0);
        ASSERT_GT(absent, 0);
        QString table;
        for (const int client : {absent, 101}) {
            table = QStringLiteral("MADE_READING_%1").arg(++made);
            const TSOAReply reply = Call(user, QStringLiteral("SERVICE_TEST"), QStringLiteral("MakeReadings"), {table, client});
            EXPECT_FALSE(reply.Ok) << client;
            EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("made by this request"))) << reply.ErrorText.toStdString();
            EXPECT_EQ(rows(table), 0) << client;
        }
        // Made by an earlier request: his next one writes his own client's row, not the other's.
        Server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY, CLIENT_ID INTEGER, READING "
                                   "VARCHAR(32))")
                        .arg(table));
        for (const auto &[client, ok] : {std::pair{101, true}, std::pair{absent, false}}) {
            const TSOAReply reply = Call(user, QStringLiteral("SERVICE_TEST"), QStringLiteral("MakeReadings"), {table, client});
            EXPECT_EQ(reply.Ok, ok) << client << ": " << reply.ErrorText.toStdString();
        }
        EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(CLIENT_ID) FROM %1").arg(table))),
                  QStringLiteral("101"));
        const QString admins = table + QStringLiteral("_ADMIN");
        const TSOAReply admin = Call(QStringLiteral("admin"), QStringLiteral("SERVICE_TEST"), QStringLiteral("MakeReadings"),
                                     {admins, absent, 101});
        EXPECT_TRUE(admin.Ok) << admin.ErrorText.toStdString();
        EXPECT_EQ(rows(admins), 2);
    }
}

// Every read and report that names a record by an ID parameter answers for
// a record of a client out of the user's view what it answers for an ID
// that names nothing: a stored file, a document's parts, a charge line, an
// appointment's billing sheet.
TEST_F(ClientScopeServer, AReadByIDOfARecordOutOfViewAnswersAsForNoRecord)
{
    // The clients whose documents and stored note the demo keeps go to the
    // second office, out of both users' view; the other client's first
    // appointment is for an incident with a diagnosis.
    const QString kept = QStringLiteral("3600, (SELECT I.CLIENT_ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID "
                                        "WHERE N.STORAGE_ID > 0 ORDER BY N.ID LIMIT 1)");
    Server.Exec(QStringLiteral("UPDATE CLIENT SET LOCATION_ID = 2 WHERE ID IN (%1)").arg(kept));
    Server.Exec(QStringLiteral("UPDATE CONTACT SET LOCATION_ID = 2 WHERE ID IN (%1)").arg(kept));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID) SELECT (SELECT MAX(ID) + 1 FROM "
                               "INCIDENT_DIAGNOSIS), INCIDENT_ID, (SELECT MIN(ID) FROM DIAGNOSIS) FROM APPOINTMENT WHERE ID = "
                               "(SELECT MIN(ID) FROM APPOINTMENT WHERE CLIENT_ID = 108)"));
    int tried = 0, shows = 0;
    QSet<QString> covered, probed;
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Case);
        const QString user = QString::fromLatin1(view.User);
        const int subject = Clients(view.Subject).value(0);
        // His records, and where he has none of a table, another hidden client's.
        QHash<QString, qint64> records = RecordsOf(Server, {subject});
        for (const auto &[table, id] : RecordsOf(Server, Clients(view.OutOfView)).asKeyValueRange())
            if (!records.contains(table))
                records.insert(table, id);
        const QStringList answered = AnsweredByID(user, records, tried, covered, probed);
        EXPECT_TRUE(answered.isEmpty()) << answered.join(u'\n').toStdString();
        // The reads found answering such a user another office's or provider's
        // record by its ID are among those tried, each on a record that shows.
        QStringList found{QStringLiteral("SERVICE_STORAGE.STORAGE_DETAIL"), QStringLiteral("SERVICE_DOCUMENTATION.DOCUMENT_DETAIL"),
                          QStringLiteral("SERVICE_DOCUMENTATION.DOCUMENT_ROM")};
        // The charge line and the billing sheets were found with the user of
        // one office; the clinician may not print the sheets.
        if (user == QLatin1String("firstonly"))
            found << QStringLiteral("SERVICE_OPERATION.TRANSACTION_FEE") << QStringLiteral("SERVICE_REPORT.BILLINGSHEETS")
                  << QStringLiteral("SERVICE_REPORT.BILLINGSHEETSDIAGNOSIS") << QStringLiteral("SERVICE_REPORT.PENDINGAPPT");
        for (const QString &key : std::as_const(found))
            EXPECT_TRUE(probed.contains(key)) << key.toStdString();
        shows += int(probed.size());
        probed.clear();
    }
    std::printf("reads by ID: %d calls on records out of view, of %d read functions; in %d of a function and a user "
                "the administrator is answered the record and the user passes the gate\n",
                tried, int(covered.size()), shows);
    PrintLeftOut(Server, TKalmoraFunctionKind::Read, covered, "name no record of a client by an ID parameter");
}

// An appointment booked at an office where the user's rights do not hold is
// out of his view though its client is in it: every read and report that
// names it by its ID answers him, whose rights hold at one office of three,
// as for an ID naming nothing, where the administrator is answered it.
TEST_F(ClientScopeServer, AReadByIDOfAnotherOfficesAppointmentAnswersAsForNoAppointment)
{
    Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
    const int appointment =
        Server
            .Scalar(
                QStringLiteral("SELECT MIN(A.ID) FROM APPOINTMENT A JOIN CLIENT CL ON CL.ID = A.CLIENT_ID WHERE "
                               "CL.LOCATION_ID = 1 AND COALESCE(A.DELETED, 'N') <> 'Y' AND A.STATUS NOT IN ('X', 'T')"))
            .toInt();
    ASSERT_GT(appointment, 0);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET LOCATION_ID = 2 WHERE ID = ?"), {appointment});
    int tried = 0;
    QSet<QString> covered, probed;
    const QStringList answered = AnsweredByID(QStringLiteral("firstonly"),
                                              {{QStringLiteral("APPOINTMENT"), appointment}}, tried, covered, probed);
    EXPECT_TRUE(answered.isEmpty()) << answered.join(u'\n').toStdString();
    EXPECT_FALSE(probed.isEmpty()) << "no read answered the administrator the appointment by its ID";
    std::printf("reads of an appointment by its ID: %d calls, %d of them answering the administrator\n", tried,
                int(probed.size()));
}

// The reads by ID found reaching past the view: a document's stored file,
// kept under the document's own ID, read by "STORAGE_DETAIL" by a clinician
// who sees his own clients (another provider's client) and by the user of the
// first office (a client of the second); the billing sheet and the next
// appointments of an appointment at the second office, read by the user of
// the first for a client of his own office. Each answers nothing, where the
// client's own clinician and the administrator are answered.
TEST_F(ClientScopeServer, AStoredFileOrAnotherOfficesAppointmentIsNotReadByItsID)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("dprice"), QStringLiteral("Dana#2026")));
    const auto rows = [](const TSOAReply &AReply) {
        int n = 0;
        if (AReply.Ok && !AReply.ResultStream.isEmpty()) {
            TSOADataStreamReader r(AReply.ResultStream);
            std::vector<QVariant> values(size_t(r.Fields().size()) + 1);
            while (r.NextRow(values.data()))
                ++n;
        }
        return n;
    };
    // Document 804 is Claire Adams's client's; its file is kept under its ID.
    // The demo also books him with Dana Price, which would put him in her
    // view: here his visits are with his own clinician.
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = 804")).toInt(), 1);
    Server.Exec(QStringLiteral(
        "UPDATE APPOINTMENT SET RESOURCE_ID = (SELECT MIN(ID) FROM RESOURCE WHERE PROVIDER_ID = 221) WHERE "
        "CLIENT_ID = (SELECT CONTACT_ID FROM DOCUMENT WHERE ID = 804) AND RESOURCE_ID IN (SELECT ID FROM "
        "RESOURCE WHERE PROVIDER_ID = 225)"));
    const auto file = [&](const char *AUser) {
        return rows(Call(QString::fromLatin1(AUser), QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"), {},
                         {TSOAParam{QStringLiteral("StorageID"), ftInteger, 804}}));
    };
    EXPECT_EQ(file("cadams"), 1);
    EXPECT_EQ(file("dprice"), 0);
    const int client = Server.Scalar(QStringLiteral("SELECT CONTACT_ID FROM DOCUMENT WHERE ID = 804")).toInt();
    Server.Exec(QStringLiteral("UPDATE CLIENT SET LOCATION_ID = 2 WHERE ID = ?"), {client});
    Server.Exec(QStringLiteral("UPDATE CONTACT SET LOCATION_ID = 2 WHERE ID = ?"), {client});
    EXPECT_EQ(file("admin"), 1);
    EXPECT_EQ(file("firstonly"), 0);

    // An appointment of a first-office client, booked at the second office.
    const int appointment = Server.Scalar(QStringLiteral("SELECT MIN(A.ID) FROM APPOINTMENT A JOIN CLIENT CL ON CL.ID = "
                                                         "A.CLIENT_ID WHERE CL.LOCATION_ID = 1 AND A.STATUS NOT IN "
                                                         "('X', 'T', 'N', 'R') AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                                                         "EXISTS (SELECT 1 FROM APPOINTMENT B WHERE B.CLIENT_ID = A.CLIENT_ID "
                                                         "AND B.APPOINTMENT_DATE > A.APPOINTMENT_DATE AND B.STATUS NOT IN "
                                                         "('X', 'T', 'N', 'R'))"))
                                  .toInt();
    ASSERT_GT(appointment, 0);
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET LOCATION_ID = 2 WHERE ID = ?"), {appointment});
    for (const char *func : {"BillingSheets", "PendingAppt"})
        for (const int office : {1, -1}) {
            SCOPED_TRACE(std::string(func) + " at office " + std::to_string(office));
            QList<TSOAParam> params{{QStringLiteral("AppointmentID"), ftInteger, appointment},
                                    {QStringLiteral("LocationID"), ftInteger, office},
                                    {QStringLiteral("ActionID"), ftInteger, 30200}};
            for (const auto &[name, value] : SheetOptions().value(QString::fromLatin1(func).toUpper()))
                params << TSOAParam{QString::fromLatin1(name), 0, value};
            const auto sheet = [&](const char *AUser) {
                return rows(Call(QString::fromLatin1(AUser), QStringLiteral("SERVICE_REPORT"), QString::fromLatin1(func), {},
                                 params));
            };
            EXPECT_EQ(sheet("firstonly"), 0);
            if (office < 0)
                EXPECT_GT(sheet("admin"), 0);
        }
}

// A client in view stays in the pick list whatever another client's name
// its caption holds: a hidden "Lee, Anna" at the second office does not take
// "Lee, Annabelle" of the first out of the list of the user of the first.
TEST_F(ClientScopeServer, AClientInViewStaysListedBesideAHiddenClientWhoseNameHisHolds)
{
    const struct
    {
        int ID, Office;
        const char *Name;
    } clients[] = {{990001, 1, "Lee, Annabelle"}, {990002, 2, "Lee, Anna"}};
    for (const auto &c : clients) {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, LOCATION_ID) "
                                   "VALUES (?, 'PT', ?, ?, ?, ?)"),
                    {c.ID, QString::fromLatin1(c.Name).section(u',', 0, 0),
                     QString::fromLatin1(c.Name).section(u',', 1).trimmed(), QString::fromLatin1(c.Name), c.Office});
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (?, ?)"), {c.ID, c.Office});
    }
    const QStringList lines = Call(QStringLiteral("firstonly"), QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Contact"),
                                   {QStringLiteral("PT")})
                                  .Value.toString()
                                  .split(QRegularExpression(QStringLiteral("\r?\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Lee, Annabelle=990001"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Lee, Anna=990002")));

    // The client list's rows go by their client's ID, not by the names they hold.
    const TSOAReply listing = Call(QStringLiteral("firstonly"), QStringLiteral("SERVICE_CONTACT"),
                                   QStringLiteral("ClientListingByRev"), {0, -1, QVariant()});
    ASSERT_TRUE(listing.Ok) << listing.ErrorText.toStdString();
    TSOADataStreamReader rows(listing.ResultStream);
    qsizetype id = -1;
    for (qsizetype i = 0; i < rows.Fields().size(); ++i)
        if (rows.Fields()[i].Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            id = i;
    ASSERT_GE(id, 0);
    QSet<int> listed;
    std::vector<QVariant> values(size_t(rows.Fields().size()) + 1);
    while (rows.NextRow(values.data()))
        listed.insert(VarToInt(values[size_t(id)]));
    EXPECT_TRUE(listed.contains(990001));
    EXPECT_FALSE(listed.contains(990002));
}

// A client who leaves a user's view leaves his client list, and the client
// and group list of his report screens, on every road they refresh by: the
// full listing has him no more, and the refresh by revision (what a push or
// the next report screen makes the list ask) answers his row marked deleted,
// showing nothing of him but his key, so the cached list drops him. For the
// user of the first office the client moves to the second; for the clinician
// who sees her own clients, her client is handed to another provider.
TEST_F(ClientScopeServer, AClientWhoLeavesTheViewLeavesTheListsRefreshMarkedDeleted)
{
    const int own = Server.Scalar(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM INCIDENT I WHERE I.PRIMARY_PROVIDERID = 221 "
                                                 "AND NOT EXISTS (SELECT 1 FROM INCIDENT O WHERE O.CLIENT_ID = I.CLIENT_ID "
                                                 "AND O.PRIMARY_PROVIDERID <> 221) AND I.CLIENT_ID IN (SELECT ID FROM CLIENT "
                                                 "WHERE LOCATION_ID = 1)"))
                        .toInt();
    const int colleague = Server.Scalar(QStringLiteral("SELECT MIN(PRIMARY_PROVIDERID) FROM INCIDENT WHERE "
                                                       "PRIMARY_PROVIDERID <> 221 AND PRIMARY_PROVIDERID > 0"))
                              .toInt();
    ASSERT_GT(own, 0);
    ASSERT_GT(colleague, 0);
    struct TCase
    {
        const char *Case, *User;
        int Client;
        QString Change;
    } cases[] = {
        {"the first office's user, the client moved to the second", "firstonly", 101,
         QStringLiteral(
             "UPDATE CLIENT SET LOCATION_ID = 2 WHERE ID = 101; UPDATE CONTACT SET LOCATION_ID = 2 WHERE ID = 101")},
        {"the clinician who sees her own, her client handed to a colleague", "cadams", own,
         QStringLiteral(
             "UPDATE INCIDENT SET PRIMARY_PROVIDERID = %1 WHERE CLIENT_ID = %2; UPDATE APPOINTMENT SET RESOURCE_ID = "
             "(SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND PROVIDER_ID <> 221 AND LOCATION_ID = 1) "
             "WHERE CLIENT_ID = %2 AND RESOURCE_ID IN (SELECT ID FROM RESOURCE WHERE PROVIDER_ID = 221)")
             .arg(colleague)
             .arg(own)},
    };
    // The listing's rows by client: whether each is marked deleted; and every text it shows.
    const auto listing = [](const TSOAReply &AReply, QHash<int, bool> &ADeleted, QString &AShown) {
        TSOADataStreamReader rows(AReply.ResultStream);
        qsizetype id = -1, deleted = -1;
        for (qsizetype i = 0; i < rows.Fields().size(); ++i) {
            if (rows.Fields()[i].Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                id = i;
            if (rows.Fields()[i].Name.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
                deleted = i;
        }
        ASSERT_GE(id, 0);
        ASSERT_GE(deleted, 0);
        std::vector<QVariant> values(size_t(rows.Fields().size()) + 1);
        while (rows.NextRow(values.data())) {
            ADeleted.insert(VarToInt(values[size_t(id)]), VarToStr(values[size_t(deleted)]) == QLatin1String("Y"));
            for (const QVariant &v : values)
                AShown += v.toString() + QLatin1Char('\n');
        }
    };
    // The client list's listing and the report screens' list of clients and
    // groups: each read whole (a revision of -1) and from a revision.
    const struct
    {
        const char *Service, *Func;
        std::function<QVariantList(int)> Args;
    } reads[] = {{"SERVICE_CONTACT", "ClientListingByRev",
                  [](int ARevision) {
                      return QVariantList{0, -1, ARevision < 0 ? QVariant() : QVariant(ARevision)};
                  }},
                 {"SERVICE_LOOKUP", "ClientGroupNames", [](int ARevision) {
                      return QVariantList{QStringLiteral("CG"), ARevision};
                  }}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Case);
        const QString user = QString::fromLatin1(c.User);
        const QString name = VarToStr(Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {c.Client}));
        const auto read = [&](const auto &ARead, int ARevision, QHash<int, bool> &ADeleted, QString &AShown) {
            listing(Call(user, QLatin1String(ARead.Service), QLatin1String(ARead.Func), ARead.Args(ARevision)),
                    ADeleted, AShown);
        };
        for (const auto &r : reads) {
            QHash<int, bool> before;
            QString shown;
            ASSERT_NO_FATAL_FAILURE(read(r, -1, before, shown));
            ASSERT_TRUE(before.contains(c.Client)) << r.Func << ": in his list before";
        }
        const int revision = Server.Scalar(QStringLiteral("SELECT VALUE FROM LOOKUP_COUNTERS WHERE NAME = 'CONTACT'")).toInt();
        for (const QString &statement : c.Change.split(QLatin1String("; ")))
            Server.Exec(statement);
        for (const auto &r : reads) {
            QHash<int, bool> full, refresh;
            QString shown, refreshShown;
            ASSERT_NO_FATAL_FAILURE(read(r, -1, full, shown));
            ASSERT_NO_FATAL_FAILURE(read(r, revision, refresh, refreshShown));
            EXPECT_FALSE(full.contains(c.Client)) << r.Func << ": the full listing";
            EXPECT_TRUE(refresh.value(c.Client, false)) << r.Func << ": the refresh by revision marks him deleted";
            EXPECT_FALSE(refreshShown.contains(name)) << r.Func << ": and shows nothing of him";
        }
    }
}

// The clinician whose view is her own sees another provider's client booked
// in her own column as she sees her own: his name, time and note, and the
// visit opens (his incident reads). Where she sees other providers' columns
// too, a client out of her view booked there is a taken time that shows
// nothing of him, so she cannot take it for free; booking her own client onto
// a taken time is refused as a clash.
TEST_F(ClientScopeServer, AnotherProvidersClientInHerColumnIsShownToHerAndElsewhereIsATakenTime)
{
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    ASSERT_TRUE(Clients(Views[1].OutOfView).contains(102));
    // One of her own appointments of the week in her column, and the time beside it the other client takes.
    const QString hers = QStringLiteral(
        "SELECT A.ID FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID AND R.PROVIDER_ID = 221 JOIN INCIDENT I ON "
        "I.ID = A.INCIDENT_ID AND I.PRIMARY_PROVIDERID = 221 WHERE A.APPOINTMENT_DATE BETWEEN ? AND ? AND "
        "COALESCE(A.STATUS, '') <> 'B' ORDER BY A.ID LIMIT 1");
    const int own = Server.Scalar(hers, {monday, monday.addDays(6)}).toInt();
    ASSERT_GT(own, 0);
    const int taken = Server.Scalar(QStringLiteral("SELECT START_TIME + DURATION FROM APPOINTMENT WHERE ID = ?"),
                                    {own})
                          .toInt();
    int other = 0;
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TEMP TABLE HELD AS SELECT * FROM APPOINTMENT WHERE ID = %1").arg(own)));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "UPDATE HELD SET ID = (SELECT MAX(ID) + 1 FROM APPOINTMENT), CLIENT_ID = 102, INCIDENT_ID = (SELECT MAX(ID) "
            "FROM INCIDENT WHERE CLIENT_ID = 102), DESCRIPTION = NULL, NOTES = 'Asked about Monday', START_TIME = %1, "
            "RECURRENCE_ID = NULL").arg(taken)))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO APPOINTMENT SELECT * FROM HELD")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID FROM HELD")) && q.next());
        other = q.value(0).toInt();
        q.exec(QStringLiteral("DROP TABLE HELD"));
    });
    ASSERT_GT(other, 0);
    const QStringList markers = Markers(Server, {102}) << QStringLiteral("Asked about Monday");

    // Each answer's rows by appointment, with their fields by name.
    const auto rows = [&](const char *AUser) {
        const TSOAReply reply = Call(QString::fromLatin1(AUser), QStringLiteral("SERVICE_SCHEDULE"),
                                     QStringLiteral("GetAppointments"),
                                     {-1, -1, QStringLiteral("P"), monday, monday.addDays(6), 600});
        EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        QHash<int, QVariantMap> byID;
        TSOADataStreamReader r(reply.ResultStream);
        std::vector<QVariant> values(size_t(r.Fields().size()) + 1);
        while (r.NextRow(values.data())) {
            QVariantMap row;
            for (qsizetype i = 0; i < r.Fields().size(); ++i)
                row.insert(r.Fields()[i].Name, values[size_t(i)]);
            byID.insert(VarToInt(row.value(QStringLiteral("ID"))), row);
        }
        return std::pair{byID, Shown(reply)};
    };
    const auto [all, allShown] = rows("admin");
    const auto [mine, mineShown] = rows("cadams");
    ASSERT_TRUE(all.contains(other));
    EXPECT_EQ(mine.value(other), all.value(other)) << "the visit in her column";
    EXPECT_FALSE(FirstMarker(mineShown, markers).isEmpty()) << "his name and the visit's note";
    EXPECT_EQ(mine.value(own), all.value(own)) << "her own client's appointment";
    const TSOAReply incident =
        Call(QStringLiteral("cadams"), QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"), {},
             {TSOAParam{QStringLiteral("IncidentID"), 0, all.value(other).value(QStringLiteral("INCIDENT_ID"))}});
    ASSERT_TRUE(incident.Ok) << incident.ErrorText.toStdString();
    EXPECT_FALSE(TSOADataStreamReader(incident.ResultStream).Fields().isEmpty());
    EXPECT_NE(Shown(incident), QString()) << "the visit's incident opens";

    // Her own client moved onto his time clashes, and nothing changes.
    const QByteArray before = RowsHash(Server, Clients("C.ID > 0"));
    const QVariantMap &visit = all.value(other);
    const TSOAReply move =
        Call(QStringLiteral("cadams"), QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("MoveAppointment"),
             {own, visit.value(QStringLiteral("APPOINTMENT_DATE")), taken, visit.value(QStringLiteral("RESOURCE_ID")),
              visit.value(QStringLiteral("RESOURCE_ID"))});
    EXPECT_FALSE(move.Ok && VarToInt(move.Value) > 0) << VarToStr(move.Value).toStdString();
    EXPECT_TRUE(move.ErrorText.contains(QStringLiteral("not available"))) << move.ErrorText.toStdString();
    EXPECT_EQ(RowsHash(Server, Clients("C.ID > 0")), before);

    // His visit with her gone, and seeing every provider's column, a client
    // out of her view booked in another's shows only the time he takes.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?"), {other});
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_SCHEDULES = 'N' WHERE NAME = 'cadams'"));
    const QList<int> hidden = Clients(Views[1].OutOfView);
    QStringList out;
    for (int id : hidden)
        out << QString::number(id);
    const int elsewhere =
        Server
            .Scalar(QStringLiteral(
                        "SELECT MIN(A.ID) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID AND "
                        "R.RESOURCE_TYPE = 'P' AND R.PROVIDER_ID <> 221 WHERE A.APPOINTMENT_DATE BETWEEN ? AND ? "
                        "AND A.CLIENT_ID IN (%1) AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                        "COALESCE(A.STATUS, '') NOT IN ('B', 'X')")
                        .arg(out.join(u',')),
                    {monday, monday.addDays(6)})
            .toInt();
    ASSERT_GT(elsewhere, 0) << "a visit of a client out of her view in another provider's column";
    const auto [wide, wideShown] = rows("cadams");
    ASSERT_TRUE(wide.contains(elsewhere)) << "the time is taken in that column";
    const QVariantMap slot = wide.value(elsewhere);
    for (const char *field : {"APPOINTMENT_DATE", "START_TIME", "DURATION", "END_TIME", "RESOURCE_ID", "STATUS"})
        EXPECT_EQ(slot.value(QString::fromLatin1(field)), all.value(elsewhere).value(QString::fromLatin1(field)))
            << field;
    for (const char *field : {"CLIENT_ID", "INCIDENT_ID", "DESCRIPTION", "FIRST_NAME", "HOME_EMAIL", "NOTES"})
        EXPECT_TRUE(VarToStr(slot.value(QString::fromLatin1(field))).isEmpty()
                    || VarToInt(slot.value(QString::fromLatin1(field))) == 0)
            << field << " " << VarToStr(slot.value(QString::fromLatin1(field))).toStdString();
    EXPECT_EQ(
        FirstMarker(wideShown, Markers(Server, {all.value(elsewhere).value(QStringLiteral("CLIENT_ID")).toInt()})),
        QString());
}
