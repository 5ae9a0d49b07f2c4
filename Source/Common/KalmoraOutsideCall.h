// Calls of server functions that act outside the server: mail sent, a text
// message texted. The server may take a while talking to the other service,
// and a reply lost on the way must not make it act twice.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class TKalmoraCustomResources;

// Runs AWork on a thread of its own while this thread serves its events (the
// window stays painted); an exception of AWork passes on from here.
void KalmoraWaitOffThread(const std::function<void()> &AWork);

// AArgs with a fresh request ID after them, for a function the server runs
// once per ID (it makes a record, mails, texts): every resend of the same
// list, the request API's own retry included, answers what the first did.
QVariantList KalmoraWithRequestID(QVariantList AArgs);

// Calls the function with a fresh request ID after AArgs, so the server acts
// once however often the request arrives. Over the resources' transport the
// call waits off this thread and goes once more when its reply was lost;
// resources without a transport answer it themselves.
QVariant KalmoraCallActingOnce(TKalmoraCustomResources &AResources, const QString &AService, const QString &AFunc,
                               QVariantList AArgs);
