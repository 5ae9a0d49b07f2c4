// A resources module whose request operations go straight to a transport
// client: what end-to-end tests put in place of the central data module.
// Tests derive from it to record messages and errors.
#pragma once

#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"

#include <QBuffer>
#include <memory>

class TTransportResourcesBase : public TKalmoraCustomResources
{
public:
    // The client may be a member of the derived class: it is only used once built.
    explicit TTransportResourcesBase(TKalmoraAppTransportClient &AClient) : FTransport(AClient) {}

    TKalmoraAppTransportClient *TransportClient() const override { return &FTransport; }

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        return FTransport.CallFunc(S, F, Args);
    }
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        AStream.reset();
        return FTransport.CallFunc(S, F, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &Params,
                        const QVariantList &Args) override
    {
        return FTransport.OpenQuery(S, F, Params, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QVariantList &Args) override
    {
        return FTransport.OpenQuery(S, F, Args);
    }
    QVariant OpenQuery(const QString &S, const QString &F, const QVariantList &Args, TDataSet *&ds) override
    {
        TSOAClientQuery *q = nullptr;
        const QVariant v = FTransport.OpenQuery(S, F, Args, q);
        ds = q;
        return v;
    }
    TDataSet *CreateQuery(const QString &S, const QString &F, const QStringList &Params,
                          const QVariantList &Args) override
    {
        return FTransport.BuildQuery(S, F, Params, Args);
    }

private:
    TKalmoraAppTransportClient &FTransport;
};
