/*
 * Runs slow server calls on a worker thread and repeats a call whose connection broke, under one
 * request ID. KalmoraCallActingOnce adds the ID with KalmoraWithRequestID and makes each attempt
 * through KalmoraWaitOffThread.
 */
#include "KalmoraOutsideCall.h"

#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "SOASocket.h"

#include <QEventLoop>
#include <QUuid>
#include <exception>
#include <thread>
#include <utility>

void KalmoraWaitOffThread(const std::function<void()> &AWork)
{
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            AWork();
        } catch (...) {
            // An exception leaving a std::thread would end the program, so it is kept and rethrown
            // on the waiting thread after the join.
            failure = std::current_exception();
        }
        // Queued, so work that ends before the loop starts is not missed: the quit waits until
        // exec handles it.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

QVariantList KalmoraWithRequestID(QVariantList AArgs)
{
    AArgs << QUuid::createUuid().toString(QUuid::WithoutBraces);
    return AArgs;
}

QVariant KalmoraCallActingOnce(TKalmoraCustomResources &AResources, const QString &AService, const QString &AFunc,
                               QVariantList AArgs)
{
    // Added once, ahead of the loop, so the second attempt carries the same ID as the first.
    AArgs = KalmoraWithRequestID(std::move(AArgs));
    TKalmoraAppTransportClient *transport = AResources.TransportClient();
    if (!transport)
        return AResources.CallFunc(AService, AFunc, AArgs);
    QVariant result;
    for (int attempt = 1;; ++attempt) {
        try {
            KalmoraWaitOffThread([&] { result = transport->CallFunc(AService, AFunc, AArgs); });
            return result;
        } catch (const ESOATransportError &) {
            // The connection broke with the request out: the server may have
            // acted already, and the same ID makes it answer as it did.
            if (attempt == 2)
                throw;
        }
    }
}
