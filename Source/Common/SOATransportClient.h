// The client's side of the application server: named connections, remote
// calls and queries, result streams turned into datasets, changes sent back,
// calls on worker threads that report to a window, and the push-messaging
// connection with its subjects.
#pragma once

#include "Messages.h"
#include "SOAClientConnection.h"
#include "SOADataStream.h"
#include "SOAMessaging.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QIODevice;
class TSOACustomTransportClient;

// Window message of the asynchronous calls: wParam the function's value (call
// threads) or 0 (query threads), lParam the index of the parked dataset or -1.
constexpr int WM_SOA_ASYNC_RESULT = WM_APP + 2019;

// Raised by the transport client itself (unknown connection, no socket).
class ESOAClientException : public ESOAError
{
public:
    using ESOAError::ESOAError;
};

using TSOAErrorEvent = std::function<void(QObject *Sender, const QString &Message, bool &Retry)>;

// Where BuildQuery finds the declarations of remote functions. The service
// catalogue installs its own; the default knows no service.
class ISOAServiceRegistry
{
public:
    virtual ~ISOAServiceRegistry() = default;
    // Whether a description of the service exists.
    virtual bool HasService(const QString &AServiceName) const = 0;
    // Gives the query the declared fields, index fields, key fields and table
    // names of the function; false (query untouched) when it is not declared.
    virtual bool FetchDefinitions(const QString &AServiceName, const QString &AFunc, TDataSet *ds) const = 0;
};
// The registry in use (never null); nullptr restores the default.
ISOAServiceRegistry *SOAServiceRegistry();
void SetSOAServiceRegistry(ISOAServiceRegistry *ARegistry);

// A dataset made by the transport client. A live query (BuildQuery) keeps its
// statement and parameters and fetches its rows from the server when opened;
// its changes go back with ApplyChange.
class TSOAClientQuery : public TSOAStreamTable
{
    Q_OBJECT
public:
    TSOAClientQuery(TSOACustomTransportClient *AClient, const QString &AServiceName);
    ~TSOAClientQuery() override;

    const QString &ServiceName() const { return FServiceName; }
    const QString &Func() const { return FFunc; }
    const QString &Statement() const { return FStatement; }
    QList<TSOAParam> &Params() { return FParams; }
    QVariant CallData;
    // Fields follow what the server sends at each open (undeclared functions).
    bool AutoFieldDefs = false;
    bool Live() const { return !FStatement.isEmpty(); }

    TSOAParam *FindParam(const QString &AName);
    TSOAParam &ParamByName(const QString &AName);

protected:
    void InternalOpen() override;

private:
    friend class TSOACustomTransportClient;
    QPointer<TSOACustomTransportClient> FClient;
    QString FServiceName;
    QString FFunc;
    QString FStatement;
    QList<TSOAParam> FParams;
};

// The screen action ("<screen>.<action>") every request this thread sends
// is for, while the scope lives; an inner scope names its own until it ends.
class TSOAActionScope
{
public:
    explicit TSOAActionScope(const QString &AAction);
    ~TSOAActionScope();
    TSOAActionScope(const TSOAActionScope &) = delete;
    TSOAActionScope &operator=(const TSOAActionScope &) = delete;
    // The action the thread's requests name now (empty: none).
    static QString Current();

private:
    QString FPrevious;
};

class TSOACustomTransportClient : public QObject
{
    Q_OBJECT
public:
    explicit TSOACustomTransportClient(QObject *AOwner = nullptr);
    ~TSOACustomTransportClient() override;

    QString Host() const { return FHost; }
    int Port() const { return FPort; }
    TSOAClientConnection *MainConnection() const { return FMainConnection; }
    void SetMainConnection(TSOAClientConnection *AConnection) { FMainConnection = AConnection; }
    TSOACluster &Cluster() { return FCluster; }
    const TSOACluster &Cluster() const { return FCluster; }
    QString Session() const;
    void SetSession(const QString &AToken);
    const QString &UserAddr() const { return FUserAddr; }
    void SetUserAddr(const QString &AAddr) { FUserAddr = AAddr; }
    int HeartbeatInterval() const { return FHeartbeatInterval; }
    void SetHeartbeatInterval(int ASeconds) { FHeartbeatInterval = ASeconds; }
    const TSOAErrorEvent &OnError() const { return FOnError; }
    void SetOnError(TSOAErrorEvent AEvent) { FOnError = std::move(AEvent); }
    // The pass phrase of the frame encryption; client and server hold the same.
    // TLS trusting the certificate in the cluster's certificate file, null
    // when there is no such file. Raises ESOATransportError for a file that
    // holds no certificate.
    std::shared_ptr<TSOATlsContext> TlsContext() const;

    virtual void Start(const QString &AHost, int APort);
    virtual void Stop();
    void Clear();
    void ClearDatasets();

    TSOAClientConnection *AddConnection(const QString &AName, const QString &AHost, int APort);
    TSOAClientConnection *FindConnection(const QString &AName) const;
    TSOAClientConnection *TryConnect(const QString &AConnectionName);
    QStringList ConnectionNames() const;

    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args);
    // Also hands back a copy of the result stream (nullptr when none); the caller frees it.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                      QIODevice *&AStream);
    QVariant CallFunc(const TSOAClientIdentity &AClientIdent, const QString &AServiceName, const QString &AFunc,
                      const QVariantList &Args);

    TSOAClientQuery *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                               const QVariantList &Args);
    TSOAClientQuery *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args);
    QVariant OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                       TSOAClientQuery *&ds);
    TSOAClientQuery *BuildQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                const QVariantList &Args);
    TSOAClientQuery *StreamToDataSet(QIODevice *AStream, const QString &AServiceName, const QString &AFunc);
    TSOAClientQuery *StreamToDataSet(const QByteArray &AStream, const QString &AServiceName, const QString &AFunc);
    void ApplyChange(const QString &dsName, TDataSet *ds);

    // The worker posts its answer to AHandle and frees itself; with AStart
    // false the caller starts it (a wait box that shows first).
    QThread *CallFuncAsync(QObject *AHandle, const QString &AServiceName, const QString &AFunc,
                           const QVariantList &Args, bool AStart = true);
    QThread *OpenQueryAsync(QObject *AHandle, const QString &AServiceName, const QString &AFunc,
                            const QStringList &Params, const QVariantList &Args, bool AStart = true);
    // Waits for the worker threads still running (the data module's end).
    void WaitForThreads();

    TDataSet *GetDataSet(int AIndex) const;
    int ParkDataSet(TDataSet *ADataSet);
    void UnparkDataSet(int AIndex);
    // Datasets the transport client owns (the caller of a query frees it when done).
    int OwnedDataSetCount() const;
    bool OwnsDataSet(const QObject *ADataSet) const;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    bool DoError(const QString &AMessage);

    // Push messaging (the request port + 1).
    void StartMessaging(const QString &AHost, int APort);
    void StopMessaging();
    bool MessagingActive() const;
    void SendMessage(const QString &SOAMessage, const QVariantList &Args);
    void SendMessage(const TSOAClientIdentity &ClientIdent, const QString &SOAMessage, const QVariantList &Args);
    void RegisterIncomingMessage(const QString &ASubject, int AMessage);
    // The window-message number of a subject, 0 when not registered.
    int IncomingMessageNumber(const QString &ASubject) const;
    QStringList RegisteredSubjects() const;

protected:
    // Delivery of a push message, on the messaging connection's thread.
    virtual void SOAIncomingMessageActionMessage(const TSOAMessage &AMessage) {}
    // The messaging transport's heartbeat event.
    virtual void SOATCPIPMessagingTransportSendHeartbeat() {}
    // Publishes under an identity, connecting the messaging transport first.
    void Publish(const TSOAClientIdentity &AIdent, const QString &ASubject, const QVariantList &Args);

    // Raises ESOAClientException "Failed to connect to the host server" when
    // the connection cannot be made.
    // With a sink, the result set goes there as it arrives (TSOAConnectionPool::Call).
    TSOAReply DoCall(TSOAClientConnection *AConnection, TSOARequest &ARequest, const TSOAPartSink &ASink = {});
    // A request of the signed-in session from this client's address.
    TSOARequest SessionRequest(const QString &AServiceName, const QString &AFunc) const;
    void QueryResolveError(TSOAClientQuery *AQuery, const QString &AMessage, bool &Retry);
    bool Destroying() const { return FDestroying; }

    QString FUserAddr;
    TSOACluster FCluster;
    int FHeartbeatInterval = 0;
    std::unique_ptr<TSOAMessagingClient> FMessaging;
    std::recursive_mutex FLock; // the monitor: owned datasets and the heartbeat time

private:
    friend class TSOAClientQuery;
    friend class TSOAClientQueryThread;
    friend class TSOAClientCallFuncThread;

    TSOAClientQuery *CreateClientQuery(const QString &AServiceName);
    void PrepareQuery(TSOAClientQuery *AQuery, const QString &AServiceName, const QString &AFunc);
    void SetQueryParams(TSOAClientQuery *AQuery, const QStringList &Params, const QVariantList &Args);
    // With a sink, the rows come in parts to it (and nothing is returned).
    QByteArray FetchQueryStream(TSOAClientQuery *AQuery, bool ADefinitionsOnly, const TSOAPartSink &ASink = {});
    QString QueryArgs(const QObject *AQuery) const;
    void Adopt(TSOAClientQuery *AQuery);
    void Forget(QObject *AObject);
    void ThreadStarted(QThread *AThread);
    void ThreadFinished(QThread *AThread);

    QString FHost;
    int FPort = 0;
    QString FSession;
    mutable std::mutex FSessionLock;
    TSOAClientConnection *FMainConnection = nullptr;
    std::map<QString, std::unique_ptr<TSOAClientConnection>> FConnections;
    TSOAErrorEvent FOnError;

    mutable std::mutex FDataLock; // owned, parked and query lists
    std::set<const QObject *> FOwned;
    std::vector<TDataSet *> FThreadDatasets;
    QHash<const QObject *, QString> FQueries;
    // The save of a query that has not been answered yet: the same changes
    // go again under the same request ID, so the server applies them once.
    struct TPendingSave
    {
        QByteArray Changes; // the change stream without its ID
        QString RequestID;
    };
    QHash<const QObject *, TPendingSave> FPendingSaves;
    QString SaveRequestID(const QObject *AQuery, const QByteArray &AChanges);

    mutable std::mutex FSubjectLock;
    QMap<QString, int> FIncomingMessages;

    std::mutex FThreadLock;
    std::set<QThread *> FThreads;
    // Read by the messaging thread's handlers while the destructor runs.
    std::atomic<bool> FDestroying{false};
};

// Worker threads of the asynchronous calls; each deletes itself when done.
class TSOAClientQueryThread : public QThread
{
    Q_OBJECT
public:
    TSOAClientQueryThread(TSOACustomTransportClient *AClient, QObject *AHandle, const QString &AServiceName,
                          const QString &AFunc, const QStringList &AParams, const QVariantList &AArgs);

protected:
    void run() override;

private:
    TSOACustomTransportClient *FClient;
    QPointer<QObject> FHandle;
    bool FHasHandle;
    QString FServiceName, FFunc;
    QStringList FParams;
    QVariantList FArgs;
};

class TSOAClientCallFuncThread : public QThread
{
    Q_OBJECT
public:
    TSOAClientCallFuncThread(TSOACustomTransportClient *AClient, QObject *AHandle, const QString &AServiceName,
                             const QString &AFunc, const QVariantList &AArgs);

protected:
    void run() override;

private:
    TSOACustomTransportClient *FClient;
    QPointer<QObject> FHandle;
    bool FHasHandle;
    QString FServiceName, FFunc;
    QVariantList FArgs;
};
