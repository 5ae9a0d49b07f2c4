// A wait box that runs one server request on a worker thread, so the main
// window stays responsive during a long load. The result is not the
// dialog's: the worker posts it to the window the screen names
// (WM_SOA_ASYNC_RESULT: the function's value and the index of the parked
// result set, or -1), and posts nothing when the request fails. The screen
// hears through OnStart and OnTerminate when the request began and ended,
// and frees the dialog after OnTerminate.
#pragma once

#include "Shell/KalmoraProgressWaitDialog.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include <QThread>

class TKalmoraRequestAsyncDialogForm : public TKalmoraProgressWaitDialogForm
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    // The screen owns the dialog; the box is centred on its main window.
    explicit TKalmoraRequestAsyncDialogForm(QWidget *AOwner = nullptr);
    ~TKalmoraRequestAsyncDialogForm() override;

    // Prepare a background query / function call whose result goes to
    // AHandle; it waits for Start. Without a server connection nothing is prepared.
    void OpenQuery(QObject *AHandle, const QString &Msg, const QString &AServiceName, const QString &AFunc,
                   const QStringList &Params, const QVariantList &Args);
    void CallFunc(QObject *AHandle, const QString &Msg, const QString &AServiceName, const QString &AFunc,
                  const QVariantList &Args);
    // Shows the box and lets the prepared request run: OnStart first, then
    // exactly one OnTerminate when it has ended. Nothing without a request.
    void Start();

    // The prepared or running request; null once it has ended.
    QThread *RequestThread() const { return FRequestThread; }
    bool Prepared() const { return FPrepared; }

    TNotifyEvent OnStart;
    TNotifyEvent OnTerminate;

private:
    void Prepare(const QString &Msg);
    void Adopt(QThread *AThread);
    void ThreadEnded(unsigned ARequest);
    void Finish(unsigned ARequest);
    void StartUnstarted();

    QPointer<QThread> FRequestThread;
    QString FMessage;
    bool FPrepared = false;
    bool FStarted = false;
    bool FEnded = false;      // the worker has finished (maybe before Start)
    bool FTerminated = false; // OnTerminate fired for this request
    unsigned FRequest = 0;    // tells the end of an earlier request from this one
};

// Lets go of a screen's box: its events off (a running request's end reaches
// nobody), hidden and freed later; ADialog is null after. Nothing without one.
void DiscardRequestDialog(QPointer<TKalmoraRequestAsyncDialogForm> &ADialog);
