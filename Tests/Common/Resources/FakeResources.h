// A resources module without a server: each function answers from a queue
// of prepared answers, and every request is recorded. The screen tests' fake
// builds on it.
#pragma once

#include "Exceptions.h"

#include "Kalmora.Resources.Core.h"
#include "Catalogue/KalmoraServices.h"
#include "MemTable.h"

#include <QBuffer>
#include <QHash>
#include <deque>
#include <gtest/gtest.h>

struct TFakeCall
{
    QString Service, Func;
    QStringList Params;
    QVariantList Args;
};

class TFakeResources : public TKalmoraCustomResources
{
public:
    struct TAnswer
    {
        QVariant Value;
        TDataSet *Rows = nullptr; // handed to the caller, who frees it
    };
    std::vector<TFakeCall> Calls;
    QHash<QString, std::deque<TAnswer>> Answers;
    // Prepared rows are handed over at their first row; off, where they stand.
    bool RewindRows = true;

    ~TFakeResources() override
    {
        for (auto &q : Answers)
            for (TAnswer &a : q)
                delete a.Rows;
    }

    // An empty table with the declared fields of a function.
    static TMemTable *Table(const QString &AService, const QString &AFunc)
    {
        TMemTable *t = ::CreateTable(AService, AFunc);
        if (!t->Active())
            t->Open();
        return t;
    }

    // The same table holding rows of (field, value) pairs, at its first row.
    static TMemTable *Table(const QString &AService, const QString &AFunc,
                            const QList<QList<QPair<QString, QVariant>>> &ARows)
    {
        TMemTable *t = Table(AService, AFunc);
        for (const auto &row : ARows) {
            t->Append();
            for (const auto &v : row)
                t->FieldByName(v.first)->SetValue(v.second);
            t->Post();
        }
        t->First();
        return t;
    }

    void Answer(const QString &AFunc, const QVariant &AValue, TDataSet *ARows = nullptr)
    {
        Answers[AFunc].push_back({AValue, ARows});
    }
    // The next call of AFunc fails with the server's error text.
    void Fail(const QString &AFunc, const QString &AErrorText)
    {
        Failures[AFunc].push_back(AErrorText);
    }
    QHash<QString, std::deque<QString>> Failures;

    int CallCount(const QString &AFunc) const
    {
        int n = 0;
        for (const TFakeCall &c : Calls)
            n += c.Func == AFunc;
        return n;
    }
    const TFakeCall *LastCall(const QString &AFunc) const
    {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Func == AFunc)
                return &*it;
        return nullptr;
    }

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
        Calls.push_back({S, AFunc, Params, Args});
        ds = nullptr;
        if (auto f = Failures.find(AFunc); f != Failures.end() && !f->empty()) {
            const QString text = f->front();
            f->pop_front();
            throw Exception(text);
        }
        auto it = Answers.find(AFunc);
        if (it == Answers.end() || it->empty())
            return QVariant();
        TAnswer a = it->front();
        it->pop_front();
        ds = a.Rows;
        if (ds && RewindRows)
            ds->First();
        return a.Value;
    }
};
