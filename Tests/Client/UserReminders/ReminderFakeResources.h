// A resources module without a server for the reminder screens: requests are
// recorded and answered from queues of prepared answers per function, and
// the delete question is answered as the test says.
#pragma once

#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"

#include <QBuffer>
#include <QHash>
#include <QJsonObject>
#include <deque>
#include <memory>
#include <vector>

// Records each request and answers it from the prepared queues: every form of CallFunc, OpenQuery
// and CreateQuery ends in Next, which notes the call and takes the oldest answer for that function
// name. Answers must be queued before the code under test asks; without one the request yields an
// invalid QVariant and null rows. Rows belong to the queue until Next hands them out, and then to
// the caller. The host at the end routes a module manager's calls to the same resources, so a test
// can open a module and read its calls from there.
struct TReminderCall
{
    QString Service, Func;
    QStringList Params;
    QVariantList Args;
};

class TReminderFakeResources : public TKalmoraCustomResources
{
public:
    struct TAnswer
    {
        QVariant Value;
        TDataSet *Rows = nullptr; // handed to the caller, who frees it
    };
    std::vector<TReminderCall> Calls;
    // Keyed by the function name alone; the service is recorded but plays no part in finding an
    // answer.
    QHash<QString, std::deque<TAnswer>> Answers;
    bool ConfirmAnswer = true;
    QStringList Confirmations;

    // Frees just the answers nobody asked for; those handed out have already left the queue.
    ~TReminderFakeResources() override
    {
        for (auto &q : Answers)
            for (TAnswer &a : q)
                delete a.Rows;
    }

    // Takes ownership of ARows. Several answers for one function are given out in the order they
    // were added.
    void Answer(const QString &AFunc, const QVariant &AValue, TDataSet *ARows = nullptr)
    {
        Answers[AFunc].push_back({AValue, ARows});
    }
    // Returns copies in call order, so a result taken earlier does not grow with later calls;
    // fetch it again after acting.
    std::vector<TReminderCall> CallsOf(const QString &AFunc) const
    {
        std::vector<TReminderCall> out;
        for (const TReminderCall &c : Calls)
            if (c.Func == AFunc)
                out.push_back(c);
        return out;
    }

    // Signs user 7 in at a location with rights given as (module ID, mask).
    void SignInWith(const QList<QPair<int, int>> &ARights, int ALocation = 1)
    {
        QJsonObject u{{"userid", 7}, {"name", "tester"}, {"loginlocationid", ALocation}};
        User()->Signin(QStringLiteral("S1"), u);
        TMemTable t;
        t.FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t.FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t.CreateDataSet();
        for (const auto &r : ARights) {
            t.Append();
            // A right is named by location and module: location 3 and module 10060 give "3.10060".
            t.FieldByName(QStringLiteral("SECURITY_ID"))->SetAsString(QStringLiteral("%1.%2").arg(ALocation).arg(r.first));
            t.FieldByName(QStringLiteral("PRIVILEGE"))->SetAsInteger(r.second);
            t.Post();
        }
        t.First();
        User()->LoadPermissions(&t);
    }

    bool ShowConfirmation(const QString &, const QString &AContent, const QString &, bool) override
    {
        Confirmations << AContent;
        return ConfirmAnswer;
    }

    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        TDataSet *ds = nullptr;
        const QVariant v = Next(S, AFunc, {}, Args, ds);
        // This form returns only the value, so rows queued with it are freed here; deleting null
        // does nothing.
        delete ds;
        return v;
    }
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        // No stream is ever given back, and one passed in is released.
        AStream.reset();
        return CallFunc(S, AFunc, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override
    {
        TDataSet *ds = nullptr;
        Next(S, AFunc, Params, Args, ds);
        return ds;
    }
    TDataSet *OpenQuery(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        return OpenQuery(S, AFunc, QStringList(), Args);
    }
    QVariant OpenQuery(const QString &S, const QString &AFunc, const QVariantList &Args, TDataSet *&ds) override
    {
        return Next(S, AFunc, {}, Args, ds);
    }
    TDataSet *CreateQuery(const QString &S, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override
    {
        return OpenQuery(S, AFunc, Params, Args);
    }

private:
    QVariant Next(const QString &S, const QString &AFunc, const QStringList &Params, const QVariantList &Args,
                  TDataSet *&ds)
    {
        // Recorded before the lookup, so a call without an answer counts too.
        Calls.push_back({S, AFunc, Params, Args});
        ds = nullptr;
        auto it = Answers.find(AFunc);
        if (it == Answers.end() || it->empty())
            return QVariant();
        // Copied before pop_front, which destroys the queued element.
        TAnswer a = it->front();
        it->pop_front();
        ds = a.Rows;
        return a.Value;
    }
};

// A module manager whose server calls go to the fake resources; host
// functions are dropped.
class TReminderHost
{
public:
    TReminderHost()
    {
        Manager = std::make_unique<TKModuleManager>();
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // Without a service name Result is left as it came in.
            if (!AService.isEmpty())
                Result = Resources.CallFunc(AService, AFunc, Args);
        };
    }
    // The manager goes first, because its callback uses Resources through this.
    ~TReminderHost() { Manager.reset(); }

    TKCustomModule *Open(const QString &AName)
    {
        Manager->ShowModule(AName);
        TKCustomModule *module = Manager->ActiveModule();
        // Runs the views to the end, as the main window's message loop would.
        if (module)
            module->Update();
        return module;
    }

    TReminderFakeResources Resources;
    std::unique_ptr<TKModuleManager> Manager;
};
