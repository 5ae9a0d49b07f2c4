// A resources module whose request operations go straight to a transport
// client: what end-to-end tests put in place of the central data module.
// Tests derive from it to record messages and errors.
#pragma once

#include "Catalogue/KalmoraServices.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"

#include <QBuffer>
#include <QStringList>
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

// The request API over a transport client of its own, connected to the
// server at APort on this machine; the errors the transport reports and the
// exceptions raised are kept in Errors, and a failed request is not retried.
class TLinkedTransportResources : public TTransportResourcesBase
{
public:
    explicit TLinkedTransportResources(int APort) : TTransportResourcesBase(FClient)
    {
        InstallKalmoraServiceRegistry();
        FClient.SetHeartbeatInterval(60);
        FClient.SetOnError([this](QObject *, const QString &m, bool &retry) {
            Errors << m;
            retry = false;
        });
        FClient.Start(QStringLiteral("localhost"), APort);
    }
    ~TLinkedTransportResources() override { FClient.Stop(); }

    void RaiseException(const std::exception &E) override { Errors << QString::fromUtf8(E.what()); }
    QStringList Errors;

private:
    TKalmoraAppTransportClient FClient;
};
