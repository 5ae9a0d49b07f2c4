// A resources module without a server for the main window: requests are
// recorded and answered from prepared answers per function; the user is
// signed in with the rights a test gives.
#pragma once

#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "MemTable.h"

#include <QBuffer>
#include <QHash>
#include <QJsonObject>
#include <deque>
#include <vector>

// Funnels the CallFunc, OpenQuery and CreateQuery overrides into one private step, which logs the
// call and takes the oldest answer queued under the function name. The service name is logged but
// plays no part in the match. A test signs in and queues its answers before the code under test
// runs, since a call that finds an empty queue gets an invalid QVariant and no rows. A dataset
// belongs to the queue until it is handed out, then to whoever receives it.
struct TMainCall
{
    QString Service, Func;
    QStringList Params;
    QVariantList Args;
};

class TFakeMainResources : public TKalmoraCustomResources
{
public:
    std::vector<TMainCall> Calls;
    // First in, first out per function: a screen that loads twice needs two entries. Rows still
    // queued at the end are deleted by the destructor, so a test must not delete a dataset it has
    // passed to Answer.
    QHash<QString, std::deque<QPair<QVariant, TDataSet *>>> Answers;
    bool ConfirmAnswer = true;

    ~TFakeMainResources() override
    {
        for (auto &q : Answers)
            for (auto &a : q)
                delete a.second;
    }
    void Answer(const QString &AFunc, const QVariant &AValue, TDataSet *ARows = nullptr)
    {
        Answers[AFunc].push_back({AValue, ARows});
    }
    // Searches from the newest call back. The pointer refers into Calls, so a later request that
    // makes the vector grow can invalidate it; read it before triggering more calls.
    const TMainCall *LastCall(const QString &AFunc) const
    {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Func == AFunc)
                return &*it;
        return nullptr;
    }
    // Signs user 7 in at location 1 with rights (module ID, mask).
    void SignInWith(const QList<QPair<int, int>> &ARights)
    {
        QJsonObject u{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 1}};
        User()->Signin(QStringLiteral("S1"), u);
        TMemTable t;
        t.FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t.FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t.CreateDataSet();
        for (const auto &r : ARights) {
            t.Append();
            // The key joins location and module: module 10018 at location 1 becomes "1.10018". The
            // prefix has to agree with the loginlocationid set above.
            t.FieldByName(QStringLiteral("SECURITY_ID"))->SetAsString(QStringLiteral("1.%1").arg(r.first));
            t.FieldByName(QStringLiteral("PRIVILEGE"))->SetAsInteger(r.second);
            t.Post();
        }
        t.First();
        User()->LoadPermissions(&t);
    }

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        TDataSet *ds = nullptr;
        const QVariant v = Next(S, F, {}, Args, ds);
        // This form returns a value alone, so rows queued with the answer have no receiver and are
        // freed here.
        delete ds;
        return v;
    }
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        AStream.reset();
        return CallFunc(S, F, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &Params, const QVariantList &Args) override
    {
        TDataSet *ds = nullptr;
        Next(S, F, Params, Args, ds);
        return ds;
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QVariantList &Args) override
    {
        return OpenQuery(S, F, QStringList(), Args);
    }
    QVariant OpenQuery(const QString &S, const QString &F, const QVariantList &Args, TDataSet *&ds) override
    {
        return Next(S, F, {}, Args, ds);
    }
    TDataSet *CreateQuery(const QString &S, const QString &F, const QStringList &Params, const QVariantList &Args) override
    {
        return OpenQuery(S, F, Params, Args);
    }
    bool ShowConfirmation(const QString &, const QString &, const QString &, bool = false) override
    {
        return ConfirmAnswer;
    }
    void LoadSettings() override {}

private:
    QVariant Next(const QString &S, const QString &F, const QStringList &Params, const QVariantList &Args,
                  TDataSet *&ds)
    {
        // Logged before the lookup, so a request without an answer still shows up in Calls.
        Calls.push_back({S, F, Params, Args});
        ds = nullptr;
        auto it = Answers.find(F);
        if (it == Answers.end() || it->empty())
            return QVariant();
        // Copied out before pop_front, which destroys the queue's own entry; from here the caller
        // holds the dataset pointer.
        auto a = it->front();
        it->pop_front();
        ds = a.second;
        return a.first;
    }
};
