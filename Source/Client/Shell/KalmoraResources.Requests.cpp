// The request API of the central data module: liveness check, the retry
// loop with its error kinds, the failed-call and failed-resolve questions and
// the report of unhandled errors.
#include "Shell/KalmoraResources.h"

#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraVersion.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QBuffer>
#include <QThread>
#include <cmath>
#include <typeinfo>

namespace {
const QString Security = QLatin1String(KalmoraServiceNames::Security);
constexpr int HeartbeatGrace = 10; // seconds
}

namespace KalmoraResourcesRequests {
// The instruction over a request the server did not carry out: the content
// then says what and why, in the server's words.
const QString NotDone = QStringLiteral("The request could not be completed.");

// A server's answer that may go another way a moment later: it was busy.
// Any other answer (a refusal, a rule, a missing record) stays as it is
// however often it is sent again.
bool BusyAnswer(const QString &AText)
{
    return AText.startsWith(QLatin1String("Server busy"), Qt::CaseInsensitive)
           || AText.contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
}

// What the user reads of a server's error: the message of a kinded text.
QString ServerMessage(const QString &AText)
{
    QString message, kind;
    ParseServerError(AText, message, kind);
    return message;
}
} // namespace KalmoraResourcesRequests

bool TKalmoraGlobalResources::CheckHeartbeat(bool ForceAHeartbeat)
{
    if (!FClient)
        return true;
    const bool alive = FClient->Alive(HeartbeatGrace);
    if (!alive && ForceAHeartbeat) {
        // An error of the heartbeat itself reaches the caller unchanged.
        FClient->SendHeartbeat();
        // Pushes are a convenience beside the requests: a messaging port that cannot be
        // reached must not stop the request that asked for the check. The next check tries again.
        try {
            FClient->StopMessaging();
            FClient->StartMessaging(FClient->Host(), FClient->Port() + 1);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &) {
        }
    }
    return alive;
}

void TKalmoraGlobalResources::CallWithRetry(const QString &AServiceName, const QString &AFunc,
                                            const QVariantList &Args, const std::function<void()> &ACall)
{
    int attempts = DeadlockRetryCount();
    if (attempts <= 0)
        attempts = 5;
    const double interval = DeadlockRetryInterval();
    // A negative interval stored by hand would make the pause endless: it counts as none set.
    const int pause = interval <= 0 ? 1000 : int(std::trunc(qMin(interval, 3600.0) * 1000));
    // After the user chose Retry on a deadlock, every further failure asks again at once.
    bool asked = false;
    for (;;) {
        QString text;
        // Asking again helps where the request did not reach the server (the
        // connection's own errors) or found it busy; what the server answered
        // otherwise, a refusal, would only come back.
        bool transient = true;
        try {
            ACall();
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const ESOAError &e) {
            if (e.SessionGone())
                throw;
            text = e.Message();
            if (typeid(e) == typeid(ESOAError))
                transient = KalmoraResourcesRequests::BusyAnswer(text);
        } catch (const std::exception &e) {
            text = ExceptionMessage(e);
        }
        QString message, kind;
        ParseServerError(text, message, kind);
        if (kind.compare(QLatin1String(KalmoraErrorKind::Deadlock), Qt::CaseInsensitive) == 0) {
            if (!asked && --attempts > 0) {
                if (Pause)
                    Pause(pause);
                else
                    QThread::msleep(ulong(pause));
                continue;
            }
            Retry(message, AServiceName, AFunc, Args); // a refusal aborts silently
            asked = true;
            if (Pause)
                Pause(pause);
            else
                QThread::msleep(ulong(pause));
        } else if (!kind.isEmpty()) {
            throw EKalmoraException(text);
        } else if (!transient) {
            Refused(text, AServiceName, AFunc); // aborts silently, as a refused question did
        } else {
            Retry(text, AServiceName, AFunc, Args);
        }
    }
}

void TKalmoraGlobalResources::ServerRequest(const QString &AServiceName, const QString &AFunc,
                                            const QVariantList &Args, const std::function<void()> &ACall)
{
    if (!FClient)
        return;
    CheckHeartbeat(true);
    CallWithRetry(AServiceName, AFunc, Args, ACall);
}

QVariant TKalmoraGlobalResources::CallFunc(const QString &AServiceName, const QString &AFunc,
                                           const QVariantList &Args)
{
    QVariant result;
    ServerRequest(AServiceName, AFunc, Args, [&] { result = FClient->CallFunc(AServiceName, AFunc, Args); });
    return result;
}

QVariant TKalmoraGlobalResources::CallFunc(const QString &AServiceName, const QString &AFunc,
                                           const QVariantList &Args, std::unique_ptr<QBuffer> &AStream)
{
    QVariant result;
    AStream.reset();
    ServerRequest(AServiceName, AFunc, Args, [&] {
        QIODevice *stream = nullptr;
        result = FClient->CallFunc(AServiceName, AFunc, Args, stream);
        AStream = AdoptMemoryStream(stream);
    });
    return result;
}

TDataSet *TKalmoraGlobalResources::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                             const QStringList &Params, const QVariantList &Args)
{
    TDataSet *result = nullptr;
    ServerRequest(AServiceName, AFunc, Args, [&] {
        result = nullptr;
        result = FClient->OpenQuery(AServiceName, AFunc, Params, Args);
    });
    return result;
}

TDataSet *TKalmoraGlobalResources::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                             const QVariantList &Args)
{
    TDataSet *result = nullptr;
    ServerRequest(AServiceName, AFunc, Args, [&] {
        result = nullptr;
        result = FClient->OpenQuery(AServiceName, AFunc, Args);
    });
    return result;
}

QVariant TKalmoraGlobalResources::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                            const QVariantList &Args, TDataSet *&ds)
{
    QVariant result;
    ds = nullptr;
    ServerRequest(AServiceName, AFunc, Args, [&] {
        result = QVariant();
        ds = nullptr;
        TSOAClientQuery *q = nullptr;
        result = FClient->OpenQuery(AServiceName, AFunc, Args, q);
        ds = q;
    });
    return result;
}

TDataSet *TKalmoraGlobalResources::CreateQuery(const QString &AServiceName, const QString &AFunc,
                                               const QStringList &Params, const QVariantList &Args)
{
    if (!FClient)
        return nullptr;
    return FClient->BuildQuery(AServiceName, AFunc, Params, Args);
}

QThread *TKalmoraGlobalResources::CallFuncAsync(QObject *AHandle, const QString &AServiceName, const QString &AFunc,
                                                const QVariantList &Args, bool AStart)
{
    if (!FClient)
        return nullptr;
    CheckHeartbeat(true);
    return FClient->CallFuncAsync(AHandle, AServiceName, AFunc, Args, AStart);
}

QThread *TKalmoraGlobalResources::OpenQueryAsync(QObject *AHandle, const QString &AServiceName, const QString &AFunc,
                                                 const QStringList &Params, const QVariantList &Args, bool AStart)
{
    if (!FClient)
        return nullptr;
    CheckHeartbeat(true);
    return FClient->OpenQueryAsync(AHandle, AServiceName, AFunc, Params, Args, AStart);
}

TDataSet *TKalmoraGlobalResources::GetDataSet(int AIndex) const
{
    return FClient ? FClient->GetDataSet(AIndex) : nullptr;
}

void TKalmoraGlobalResources::ClearDataSets()
{
    if (FClient)
        FClient->ClearDatasets();
}

void TKalmoraGlobalResources::ApplyChange(const QString &dsName, TDataSet *ds)
{
    if (FClient)
        FClient->ApplyChange(dsName, ds);
}

QString TKalmoraGlobalResources::LookUpFees(int LocationID, bool IncludePackages)
{
    return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Fees"),
                             {CountryID(), LocationID, UserGranted(KalmoraActionRights::SeeAmounts, 0x8000, LocationID), IncludePackages}));
}

bool TKalmoraGlobalResources::UserGranted(int AModuleID, int APermission, int ALocationID) const
{
    return User() && User()->Granted(AModuleID, APermission, ALocationID);
}

int TKalmoraGlobalResources::DeadlockRetryCount() const
{
    return GlobalSettings() ? GlobalSettings()->DeadlockRetryCount() : 0;
}

double TKalmoraGlobalResources::DeadlockRetryInterval() const
{
    return GlobalSettings() ? double(GlobalSettings()->DeadlockRetryInterval()) : 0.0;
}

bool TKalmoraGlobalResources::Retry(const QString &AMessage, const QString &AServiceName, const QString &AFunc,
                                    const QVariantList &)
{
    EndWait(false);
    TKTaskDialog dlg;
    dlg.SetTitle(QStringLiteral("Kalmora V") + FVersion + QStringLiteral(" (") + AServiceName + QLatin1Char('.') + AFunc
                 + QLatin1Char(')'));
    dlg.SetInstruction(QStringLiteral("System Error"));
    dlg.SetContent(AMessage + QStringLiteral("\r\n"));
    dlg.SetIcon(tiError);
    dlg.SetMinFormWidth(530);
    dlg.SetDefaultButton(1);
    dlg.SetCommonButtons({});
    dlg.SetCustomButtons(QStringList{QStringLiteral("&Retry"), QStringLiteral("Abort")});
    if (RunTaskDialog(dlg) == TaskDialogFirstButtonID)
        return true;
    Abort();
}

void TKalmoraGlobalResources::Refused(const QString &AMessage, const QString &AServiceName, const QString &AFunc)
{
    EndWait(false);
    TKTaskDialog dlg;
    dlg.SetTitle(QStringLiteral("Kalmora V") + FVersion + QStringLiteral(" (") + AServiceName + QLatin1Char('.') + AFunc
                 + QLatin1Char(')'));
    dlg.SetInstruction(KalmoraResourcesRequests::NotDone);
    dlg.SetContent(AMessage + QStringLiteral("\r\n"));
    dlg.SetIcon(tiWarning);
    dlg.SetMinFormWidth(530);
    dlg.SetCommonButtons({tcbOk});
    RunTaskDialog(dlg);
    Abort();
}

bool TKalmoraGlobalResources::Retry(const std::exception &E, const QString &AServiceName, TDataSet *)
{
    TKTaskDialog dlg;
    dlg.SetTitle(QStringLiteral("Kalmora V") + FVersion + QStringLiteral(" (") + AServiceName + QLatin1Char(')'));
    dlg.SetInstruction(QStringLiteral("System Error when resolving data."));
    dlg.SetContent(ExceptionMessage(E));
    dlg.SetIcon(tiError);
    dlg.SetMinFormWidth(530);
    dlg.SetDefaultButton(1);
    dlg.SetCommonButtons({});
    dlg.SetCustomButtons(QStringList{QStringLiteral("&Retry"), QStringLiteral("Abort")});
    return RunTaskDialog(dlg) == TaskDialogFirstButtonID;
}

void TKalmoraGlobalResources::RaiseException(const std::exception &E)
{
    EndWait(true);
    TKTaskDialog dlg;
    dlg.SetTitle(QStringLiteral("Kalmora V") + FVersion);
    // The server's refusal in words says itself what was not done and why;
    // the program's own faults and the kinds the screens handle stay a
    // "System Error".
    QString message, kind;
    ParseServerError(ExceptionMessage(E), message, kind);
    const bool refusal = dynamic_cast<const EKalmoraException *>(&E) != nullptr && kind.isEmpty();
    dlg.SetInstruction(refusal ? KalmoraResourcesRequests::NotDone : QStringLiteral("System Error"));
    dlg.SetContent(ExceptionMessage(E) + QStringLiteral("\r\n"));
    dlg.SetCommonButtons({tcbOk});
    dlg.SetIcon(refusal ? tiWarning : tiError);
    dlg.SetMinFormWidth(530);
    RunTaskDialog(dlg);
}

void TKalmoraGlobalResources::DataResolveQueryError(QObject *, const QString &AMessage, bool &ARetry)
{
    // A refused save or a failed worker: the server's reason is the content.
    ShowMessage(mtError, QStringLiteral("Kalmora"), KalmoraResourcesRequests::NotDone,
                KalmoraResourcesRequests::ServerMessage(AMessage));
    ARetry = false;
}
