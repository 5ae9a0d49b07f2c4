// A resources module without a server for the screen bases: every request is
// recorded and answered from a queue of prepared answers per function.
#pragma once

#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "MemTable.h"

#include <QBuffer>
#include <QHash>
#include <QJsonObject>
#include <deque>
#include <vector>

// Params stays empty for requests made without parameter names; Args then holds the values by
// position.
struct TScreenCall
{
    QString Service, Func;
    QStringList Params;
    QVariantList Args;
};

// All request methods end in Next, which logs the call and takes the next prepared answer. A
// function with no answer left returns an empty value and no rows instead of failing.
class TFakeScreenResources : public TKalmoraCustomResources
{
public:
    struct TAnswer
    {
        QVariant Value;
        TDataSet *Rows = nullptr; // handed to the caller, who frees it
    };
    std::vector<TScreenCall> Calls;
    // The key is the function name alone, so functions of the same name in two services share one
    // queue. Answers are used in the order they were added.
    QHash<QString, std::deque<TAnswer>> Answers;
    // The questions asked, and the answer every one gets (no, as without a user).
    QStringList Questions;
    bool ConfirmAnswer = false;

    // Frees only the rows nobody asked for, since an answer that was used has already left its
    // queue.
    ~TFakeScreenResources() override
    {
        for (auto &q : Answers)
            for (TAnswer &a : q)
                delete a.Rows;
    }

    // Takes over ARows, so the same table must not be queued twice or freed by the test.
    void Answer(const QString &AFunc, const QVariant &AValue, TDataSet *ARows = nullptr)
    {
        Answers[AFunc].push_back({AValue, ARows});
    }
    // Searches from the newest call and returns null if there was none. The pointer leads into
    // Calls and can become invalid with the next request.
    const TScreenCall *LastCall(const QString &AFunc) const
    {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Func == AFunc)
                return &*it;
        return nullptr;
    }
    // Returns copies, which stay valid while further requests are logged.
    std::vector<TScreenCall> CallsOf(const QString &AFunc) const
    {
        std::vector<TScreenCall> out;
        for (const TScreenCall &c : Calls)
            if (c.Func == AFunc)
                out.push_back(c);
        return out;
    }
    int CallCount(const QString &AFunc) const
    {
        int n = 0;
        for (const TScreenCall &c : Calls)
            n += c.Func == AFunc;
        return n;
    }

    // Signs a user in at a location with rights given as (module ID, mask).
    void SignInWith(const QList<QPair<int, int>> &ARights, int ALocation = 1)
    {
        QJsonObject u{{"userid", 7}, {"name", "tester"}, {"loginlocationid", ALocation}};
        User()->Signin(QStringLiteral("S1"), u);
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        for (const auto &r : ARights) {
            t->Append();
            // The key is location and module ID: right 21190 at location 1 becomes "1.21190".
            t->FieldByName(QStringLiteral("SECURITY_ID"))->SetAsString(QStringLiteral("%1.%2").arg(ALocation).arg(r.first));
            t->FieldByName(QStringLiteral("PRIVILEGE"))->SetAsInteger(r.second);
            t->Post();
        }
        t->First();
        User()->LoadPermissions(t);
        delete t;
    }

    bool ShowConfirmation(const QString &, const QString &AContent, const QString &, bool) override
    {
        Questions << AContent;
        return ConfirmAnswer;
    }

    // The caller receives only the value, so rows queued with the answer are freed here.
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        TDataSet *ds = nullptr;
        const QVariant v = Next(S, AFunc, {}, Args, ds);
        delete ds;
        return v;
    }
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        // No stream is ever delivered, and one passed in by the caller is released.
        AStream.reset();
        return CallFunc(S, AFunc, Args);
    }
    // The answer's value is dropped. The result is null when no rows were prepared, and otherwise
    // belongs to the caller.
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
    // Overwrites ds without freeing what it pointed to before.
    QVariant OpenQuery(const QString &S, const QString &AFunc, const QVariantList &Args, TDataSet *&ds) override
    {
        return Next(S, AFunc, {}, Args, ds);
    }
    // Also uses up an answer and appears in the log, just like opening the query.
    TDataSet *CreateQuery(const QString &S, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override
    {
        return OpenQuery(S, AFunc, Params, Args);
    }

private:
    QVariant Next(const QString &S, const QString &AFunc, const QStringList &Params, const QVariantList &Args,
                  TDataSet *&ds)
    {
        // Logged before the answer is looked up, so requests without a prepared answer are counted
        // too.
        Calls.push_back({S, AFunc, Params, Args});
        ds = nullptr;
        auto it = Answers.find(AFunc);
        if (it == Answers.end() || it->empty())
            return QVariant();
        // Copied before the pop, which destroys the queue's own entry. From then on the rows
        // belong to whoever receives ds.
        TAnswer a = it->front();
        it->pop_front();
        ds = a.Rows;
        return a.Value;
    }
};
