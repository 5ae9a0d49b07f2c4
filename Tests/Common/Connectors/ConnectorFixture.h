// A scripted resources object and a local HTTPS peer standing in for the
// outside services, with the peer's certificate trusted by every request.
#pragma once

#include "Exceptions.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "TestHttpsServer.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

// One recorded call, kept for function calls and queries alike. Params stays empty for CallFunc,
// as a function call passes no parameter names.
struct TScriptedCall
{
    QString Service, Func;
    QStringList Params;
    QVariantList Args;
};

struct TShownMessage
{
    int Kind;
    QString Title, Instruction, Content;
};

// Looks up its answers by function name alone: the service name is recorded but does not take part
// in the choice. A function without an entry in Values throws, while a query without an entry in
// Queries gives a null dataset.
class TScriptedResources : public TKalmoraCustomResources
{
public:
    // Handlers run anew at each call, so one that captures a test variable by reference answers
    // with its current value.
    std::map<QString, std::function<QVariant(const QVariantList &)>> Values;
    std::map<QString, std::function<TDataSet *(const QVariantList &)>> Queries;
    std::vector<TScriptedCall> Calls;
    std::vector<TShownMessage> Messages;
    QStringList Waits; // "+prompt" and "-" in order

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        // Recorded before the lookup, so a call that ends in an exception still counts in
        // CallCount.
        Calls.push_back({S, F, {}, Args});
        auto it = Values.find(F);
        if (it == Values.end())
            throw Exception(QStringLiteral("function not available on this server: ") + F);
        return it->second(Args);
    }
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        // Drops whatever stream the caller held; the scripted answer comes back through the return
        // value alone.
        AStream.reset();
        return CallFunc(S, F, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &Params,
                        const QVariantList &Args) override
    {
        // Goes through CreateQuery, which does the recording, so opening a query adds one entry to
        // Calls and not two. A null dataset is passed on without an Open.
        TDataSet *ds = CreateQuery(S, F, Params, Args);
        if (ds && !ds->Active())
            ds->Open();
        return ds;
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QVariantList &Args) override
    {
        // The empty list selects the overload with Params, since Args cannot bind to the TDataSet
        // *& of the other four-argument form.
        return OpenQuery(S, F, {}, Args);
    }
    QVariant OpenQuery(const QString &S, const QString &F, const QVariantList &Args, TDataSet *&ds) override
    {
        ds = OpenQuery(S, F, {}, Args);
        return QVariant();
    }
    TDataSet *CreateQuery(const QString &S, const QString &F, const QStringList &Params,
                          const QVariantList &Args) override
    {
        Calls.push_back({S, F, Params, Args});
        auto it = Queries.find(F);
        return it == Queries.end() ? nullptr : it->second(Args);
    }
    int ShowMessage(TMsgDlgType DlgType, const QString &Title, const QString &Instruction,
                    const QString &Content) override
    {
        Messages.push_back({int(DlgType), Title, Instruction, Content});
        // Returns at once with the same answer whatever the dialog asks, so no test stops for a
        // user.
        return 1;
    }
    void BeginWait(const QString &Prompt, int, int, bool, bool) override { Waits << QLatin1Char('+') + Prompt; }
    void EndWait(bool) override { Waits << QStringLiteral("-"); }

    int CallCount(const QString &AFunc) const
    {
        int n = 0;
        for (const auto &c : Calls)
            n += c.Func == AFunc;
        return n;
    }
};

// The texting account row of "WiredClientAccount".
inline TMemTable *AccountRow(const QString &ABusiness, const QString &ABranch, int AWCID, const QString &AConfirm)
{
    // AppendRecord fills the fields by position, so its values must keep the order of these
    // definitions. The raw pointer passes to the caller; nothing here deletes it.
    auto *t = new TMemTable();
    t->FieldDefs().Add(QStringLiteral("WC_BUSINESS_NUMBER"), ftString, 64);
    t->FieldDefs().Add(QStringLiteral("WC_BRANCH_NUMBER"), ftString, 64);
    t->FieldDefs().Add(QStringLiteral("WC_ID"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("WC_CONFIRM_IS_REQUIRED"), ftString, 1);
    t->CreateDataSet();
    t->AppendRecord({ABusiness, ABranch, AWCID, AConfirm});
    t->First();
    return t;
}

inline QString Json(const QJsonObject &AObject)
{
    return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact));
}

// Bytes that are not a JSON object give an empty object, so a bad body shows up as a failed
// comparison of its values.
inline QJsonObject ReadJson(const QByteArray &ABytes)
{
    return QJsonDocument::fromJson(ABytes).object();
}

class ConnectorTest : public ::testing::Test
{
protected:
    // One certificate for the whole program: a second one with the same
    // subject in the trusted list would shadow the first.
    static void SetUpTestSuite()
    {
        // GoogleTest calls this once per test suite, before the first fixture is built, so Cert is
        // filled by the time the Server member takes it. A further suite on this fixture returns
        // here.
        if (!Cert.Certificate.isNull())
            return;
        Cert = MakeTestCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        SetProgramFolderOverride(Folder.path());
        Res.SetCountryID(2);
        Services.SetSettings(Settings());
        // Adds one for on and takes one for off, so a depth of 0 after a call means that each
        // switch-on was undone, also when the call threw.
        Services.HourGlass = [this](bool on) { HourGlassDepth += on ? 1 : -1; };
        Services.LogEnabled = [this] { return Logging; };
        // A fixed clock makes the log texts exact. Day 5 and month 3 differ and could be swapped,
        // so a wrong date order shows, and hour 14 tells a 24-hour time from a 12-hour one.
        Services.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        Services.ShowWiredClientInformation = [this](const QString &) { ++InfoDialogs; };
    }

    TKalmoraConnectorSettings Settings() const
    {
        TKalmoraConnectorSettings s;
        // The three services share one server and differ by path prefix, so Server.LastTarget
        // tells which one was called.
        s.WiredClientUrl = Server.Url(QStringLiteral("/wc"));
        s.InsigUrl = Server.Url(QStringLiteral("/insig"));
        s.WibbiUrl = Server.Url(QStringLiteral("/wibbi"));
        s.WibbiEntity = QStringLiteral("KAL-01");
        return s;
    }

    // Answers every request with this JSON reply.
    void ReplyWith(const QJsonObject &AReply, int AStatus = 200)
    {
        // Captured by value because the handler runs after ReplyWith has returned.
        Server.Handler = [AReply, AStatus](const QString &, const QString &, const QByteArray &) {
            TTestHttpsReply r;
            r.Status = AStatus;
            r.ContentType = "application/json";
            r.Body = QJsonDocument(AReply).toJson(QJsonDocument::Compact);
            return r;
        };
    }

    // Waits for a request that nobody waits for (fire-and-forget posts).
    bool WaitForRequests(int ACount)
    {
        // qWait keeps the event loop running, which the pending post needs to make progress. The
        // limit is 400 rounds of 25 ms, about 10 seconds, and the loop ends as soon as the count
        // is reached.
        for (int i = 0; i < 400 && Server.RequestCount < ACount; ++i)
            QTest::qWait(25);
        return Server.RequestCount >= ACount;
    }

    static inline TTestCertificate Cert;
    // Members are built in this order and destroyed in reverse: Server needs Cert, and Services
    // needs Res, so Res must stay declared before Services.
    TTestHttpsServer Server{Cert};
    QTemporaryDir Folder;
    TScriptedResources Res;
    TKalmoraOutsideServices Services{Res};
    // Read through the lambda set in SetUp at the moment of each call, so a test may switch it on
    // later.
    bool Logging = false;
    int InfoDialogs = 0;
    int HourGlassDepth = 0;
};
