#include "Shell/KalmoraRequestAsyncDialog.h"

#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraResources.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>

namespace {

// The transport client when it is connected to a server, else null.
TKalmoraAppTransportClient *ConnectedClient()
{
    TKalmoraAppTransportClient *client = KalmoraCustomResources ? KalmoraCustomResources->TransportClient() : nullptr;
    // Start of the transport records the server's port; before it there is no link.
    return client && client->Port() > 0 ? client : nullptr;
}


} // namespace

TKalmoraRequestAsyncDialogForm::TKalmoraRequestAsyncDialogForm(QWidget *AOwner)
    : TKalmoraProgressWaitDialogForm(AOwner, KalmoraGlobalResources ? KalmoraGlobalResources->ScaleFactor() : 1.0)
{
    setObjectName(QStringLiteral("KalmoraRequestAsyncDialogForm"));
    // The screen frees the dialog; closing the box must not do it behind its back.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TKalmoraRequestAsyncDialogForm::~TKalmoraRequestAsyncDialogForm()
{
    // A request still running posts to its window only; its end reaches nobody.
    ++FRequest;
    StartUnstarted();
}

void TKalmoraRequestAsyncDialogForm::Prepare(const QString &Msg)
{
    StartUnstarted();
    FMessage = Msg;
    ProgressLabel()->setText(Msg);
    ProgressBar()->hide();
    Progress()->hide();
    // A dialog is prepared once; a second preparation replaces the first
    // request's events with this one's.
    ++FRequest;
    FRequestThread = nullptr;
    FPrepared = false;
    FStarted = false;
    FEnded = false;
    FTerminated = false;
}

void TKalmoraRequestAsyncDialogForm::Adopt(QThread *AThread)
{
    if (!AThread)
        return;
    FRequestThread = AThread;
    FPrepared = true;
    const unsigned request = FRequest;
    connect(AThread, &QThread::finished, this, [this, request] { ThreadEnded(request); }, Qt::QueuedConnection);
    // The transport starts its workers at once and each frees itself when
    // done: one that finished before we listened still reports through its
    // destruction, on this thread.
    connect(AThread, &QObject::destroyed, this, [this, request] { ThreadEnded(request); });
    if (AThread->isFinished())
        ThreadEnded(request);
}

void TKalmoraRequestAsyncDialogForm::OpenQuery(QObject *AHandle, const QString &Msg, const QString &AServiceName,
                                               const QString &AFunc, const QStringList &Params,
                                               const QVariantList &Args)
{
    Prepare(Msg);
    TKalmoraAppTransportClient *client = ConnectedClient();
    if (!client)
        return;
    if (TKalmoraGlobalResources *g = GlobalResources())
        Adopt(g->OpenQueryAsync(AHandle, AServiceName, AFunc, Params, Args, false));
    else
        Adopt(client->OpenQueryAsync(AHandle, AServiceName, AFunc, Params, Args, false));
}

void TKalmoraRequestAsyncDialogForm::CallFunc(QObject *AHandle, const QString &Msg, const QString &AServiceName,
                                              const QString &AFunc, const QVariantList &Args)
{
    Prepare(Msg);
    TKalmoraAppTransportClient *client = ConnectedClient();
    if (!client)
        return;
    if (TKalmoraGlobalResources *g = GlobalResources())
        Adopt(g->CallFuncAsync(AHandle, AServiceName, AFunc, Args, false));
    else
        Adopt(client->CallFuncAsync(AHandle, AServiceName, AFunc, Args, false));
}

void TKalmoraRequestAsyncDialogForm::Start()
{
    if (!FPrepared || FStarted)
        return;
    FStarted = true;
    if (OnStart)
        OnStart(this);
    TKalmoraProgressWaitDialogForm::Start(FMessage, 0, 0, false, false);
    // The worker starts once the box shows; its end arrives queued, after
    // Start has returned.
    if (FRequestThread && !FRequestThread->isRunning() && !FRequestThread->isFinished())
        FRequestThread->start();
}

void TKalmoraRequestAsyncDialogForm::StartUnstarted()
{
    // A request prepared and never started still runs, as it was asked for,
    // and so frees itself; its end reaches nobody.
    if (FPrepared && !FStarted && FRequestThread && !FRequestThread->isRunning() && !FRequestThread->isFinished())
        FRequestThread->start();
}

void TKalmoraRequestAsyncDialogForm::ThreadEnded(unsigned ARequest)
{
    if (ARequest != FRequest || FEnded)
        return;
    FEnded = true;
    if (FStarted)
        Finish(ARequest);
}

void TKalmoraRequestAsyncDialogForm::Finish(unsigned ARequest)
{
    if (ARequest != FRequest || FTerminated)
        return;
    FTerminated = true;
    FRequestThread = nullptr;
    hide();
    if (OnTerminate)
        OnTerminate(this);
}

void DiscardRequestDialog(QPointer<TKalmoraRequestAsyncDialogForm> &ADialog)
{
    if (!ADialog)
        return;
    ADialog->OnStart = nullptr;
    ADialog->OnTerminate = nullptr;
    ADialog->hide();
    ADialog->deleteLater();
    ADialog = nullptr;
}
