// A resources module without a server for unit tests: every request answers
// Null or no dataset. Tests override CallFunc to record or script the calls
// they care about; the streamed call goes through it too.
#pragma once

#include "Kalmora.Resources.Core.h"

#include <QBuffer>
#include <memory>

class TServerlessResources : public TKalmoraCustomResources
{
public:
    QVariant CallFunc(const QString &, const QString &, const QVariantList &) override { return QVariant(); }
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        AStream.reset();
        return CallFunc(S, F, Args);
    }
    TDataSet *OpenQuery(const QString &, const QString &, const QStringList &, const QVariantList &) override
    {
        return nullptr;
    }
    TDataSet *OpenQuery(const QString &, const QString &, const QVariantList &) override { return nullptr; }
    QVariant OpenQuery(const QString &, const QString &, const QVariantList &, TDataSet *&ds) override
    {
        ds = nullptr;
        return QVariant();
    }
    TDataSet *CreateQuery(const QString &, const QString &, const QStringList &, const QVariantList &) override
    {
        return nullptr;
    }
};
