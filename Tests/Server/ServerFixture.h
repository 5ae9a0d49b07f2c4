// A development server in-process on a free port, with one office and two
// users, and helpers to drive transport clients against it.
#pragma once

#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "Messages.h"
#include "SOAPool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <QEvent>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

// A window that records the messages posted to it.
class TRecordingWindow : public QObject
{
public:
    struct TMsg
    {
        int Msg;
        qintptr WParam;
        qintptr LParam;
    };
    std::vector<TMsg> Messages;

    bool event(QEvent *e) override
    {
        if (auto *m = TMessageEvent::Cast(e)) {
            Messages.push_back({m->Msg(), m->WParam, m->LParam});
            return true;
        }
        return QObject::event(e);
    }
};

template <typename Pred> bool WaitUntil(Pred p, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!p()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A connection pool to a server on this machine that gives up after one try,
// so a refused call shows at once.
inline void ActivateLocalPool(TSOAConnectionPool &APool, int APort)
{
    TSOAPoolSettings settings = APool.Settings();
    settings.Port = APort;
    settings.Retries = 1;
    APool.SetSettings(settings);
    APool.Activate();
}

// A hash of every row of every table of the server's database (but the
// tables AExcept names): equal before and after a call when the call changed
// nothing.
inline QByteArray DatabaseHash(TKalmoraServer &AServer, const QStringList &AExcept = {})
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    AServer.Run([&](QSqlDatabase &db) {
        QStringList tables;
        QSqlQuery names(db);
        names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (names.next())
            if (!AExcept.contains(names.value(0).toString(), Qt::CaseInsensitive))
                tables << names.value(0).toString();
        for (const QString &table : std::as_const(tables)) {
            hash.addData(table.toUtf8());
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            rows.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            // A session's last visit is stored now and then as its calls
            // come in: a heartbeat, never a change any test looks for.
            const int heartbeat = table.compare(QLatin1String("KALMORA_SESSIONS"), Qt::CaseInsensitive) == 0
                                      ? rows.record().indexOf(QStringLiteral("LAST_VISIT"))
                                      : -1;
            while (rows.next())
                for (int i = 0; i < rows.record().count(); ++i) {
                    if (i == heartbeat)
                        continue;
                    const QVariant v = rows.value(i);
                    hash.addData(v.isNull() ? QByteArrayLiteral("\x01") : v.toByteArray() + '\x00');
                }
        }
    });
    return hash.result();
}

// A save of rows through a function, as the client sends it.
inline TSOARequest SaveRequest(const QString &AToken, const QString &AService, const QString &AFunc,
                               const TSOAChangeSet &AChanges)
{
    TSOARequest r;
    r.Kind = TSOARequest::rkResolve;
    r.Service = AService;
    r.Func = AFunc;
    r.Token = AToken;
    r.Changes = SOAEncodeChanges(AChanges);
    return r;
}

// One stored row changed as the client's editors save it: the row's key and
// each field's value before and after (a null before: a new row).
inline TSOARequest SaveChange(const QString &AToken, const char *AService, const char *AFunc, const char *ATable,
                              const char *AKeyFields,
                              const QList<std::tuple<const char *, QVariant, QVariant>> &AFields,
                              std::optional<TUpdateStatus> AKind = std::nullopt)
{
    TSOAChangeSet set;
    set.TableName = QString::fromLatin1(ATable);
    set.KeyFields = QString::fromLatin1(AKeyFields);
    const QStringList keys = set.KeyFields.split(QLatin1Char(';'));
    TSOAChange c;
    c.Kind = AKind ? *AKind : std::get<1>(AFields.first()).isNull() ? usInserted : usModified;
    for (const auto &[name, before, after] : AFields) {
        const QString field = QString::fromLatin1(name);
        set.Fields.append({field, after.typeId() == QMetaType::Int ? ftInteger : ftString, 0,
                           set.TableName + QLatin1Char('.') + field, keys.contains(field), false});
        c.OriginalValues << before;
        c.Values << after;
    }
    set.Changes.push_back(c);
    return SaveRequest(AToken, QString::fromLatin1(AService), QString::fromLatin1(AFunc), set);
}

inline void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class ServerTest : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    int Office = 0;
    int Admin = 0;
    int Clerk = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("Ada Admin"), Office);
        Clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerkpw"), QStringLiteral("Carl Clerk"), Office);
        Server.SetPrivilege(Admin, Office, 30020, 0x8000 | 1 | 2 | 4);
        Server.SetPrivilege(Admin, Office, 21800, 0x8000);
    }

    std::unique_ptr<TKalmoraAppTransportClient> NewClient(const QString &host = QStringLiteral("localhost"))
    {
        auto c = std::make_unique<TKalmoraAppTransportClient>();
        c->SetHeartbeatInterval(60);
        c->Start(host, Server.Port());
        return c;
    }

    // A started client signed in as the user.
    std::unique_ptr<TKalmoraAppTransportClient> SignedIn(const QString &user, const QString &password)
    {
        auto c = NewClient();
        const QString answer = c->Login(user, password, Office, 2);
        EXPECT_FALSE(c->Session().isEmpty()) << answer.toStdString();
        return c;
    }
};

// The demo server on an in-memory database with a user "nobody" (no rights at
// all) beside the demo's own, and the users a test names signed in over the
// wire at the first office: for calls made straight at the server.
class TDemoSignedInTest : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    TSOAConnectionPool Pool;
    QHash<QString, QString> Tokens;
    int Office = 0;

    // The users to sign in, with their passwords.
    virtual QList<std::pair<QString, QString>> Users() const = 0;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Server.AddUser(QStringLiteral("nobody"), QStringLiteral("Nobody#2026"), QString(), Office);
        ActivateLocalPool(Pool, Server.Port());
        for (const auto &[user, password] : Users())
            ASSERT_NO_FATAL_FAILURE(SignIn(user, password));
    }

    void SignIn(const QString &AUser, const QString &APassword)
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("Login");
        r.Args = {AUser, APassword, QStringLiteral("127.0.0.1"), Office, QDateTime::currentDateTime(), 2};
        Tokens.insert(AUser, Pool.Call(r).NewToken);
        ASSERT_FALSE(Tokens.value(AUser).isEmpty()) << AUser.toStdString();
    }
};
