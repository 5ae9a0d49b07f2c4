/*
 * Sends calls and queries to application servers over named connections, loads the rows that come
 * back into datasets, saves their changes and exchanges push messages. A call gets its connection
 * from TryConnect and goes out through DoCall; the asynchronous forms do this on a worker thread,
 * then park the dataset and post its index to a window. Queries made here belong to the client
 * until they are deleted. Session, datasets, threads and subjects have their own locks, but the
 * connection map is used without one, so connections are to be added before workers start calling.
 */
#include "SOATransportClient.h"

#include "SOACrypt.h"
#include "SOAGlobals.h"
#include "SOASocket.h"
#include "Variants.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QUuid>

#include <utility>

// ---------------------------------------------------------------- registry

namespace {
// Stands in while no registry is set, so that Registry is never null and PrepareQuery can call it
// without a test.
class TNoServices : public ISOAServiceRegistry
{
public:
    bool HasService(const QString &) const override { return false; }
    bool FetchDefinitions(const QString &, const QString &, TDataSet *) const override { return false; }
};

TNoServices NoServices;
std::atomic<ISOAServiceRegistry *> Registry{&NoServices};

} // namespace

ISOAServiceRegistry *SOAServiceRegistry()
{
    return Registry.load();
}

void SetSOAServiceRegistry(ISOAServiceRegistry *ARegistry)
{
    Registry = ARegistry ? ARegistry : &NoServices;
}

// ---------------------------------------------------------------- query

namespace SOATransportClientAction {
// One action per thread: a worker starts with an empty one, whatever the thread that started it
// has set.
thread_local QString Current;
} // namespace SOATransportClientAction

// Puts the new action in place and keeps the old one for the destructor, so scopes nest: with
// "Save" opened inside "Edit", Current gives "Save" and afterwards "Edit" again. A scope has to
// end on the thread that opened it.
TSOAActionScope::TSOAActionScope(const QString &AAction)
    : FPrevious(std::exchange(SOATransportClientAction::Current, AAction))
{
}

TSOAActionScope::~TSOAActionScope()
{
    SOATransportClientAction::Current = FPrevious;
}

QString TSOAActionScope::Current()
{
    return SOATransportClientAction::Current;
}

TSOAClientQuery::TSOAClientQuery(TSOACustomTransportClient *AClient, const QString &AServiceName)
    : FClient(AClient), FServiceName(AServiceName)
{
}

TSOAClientQuery::~TSOAClientQuery() = default;

// Compares without regard to case and answers the first match. The pointer leads into FParams and
// must not be kept once parameters are added or cleared.
TSOAParam *TSOAClientQuery::FindParam(const QString &AName)
{
    for (TSOAParam &p : FParams)
        if (p.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TSOAParam &TSOAClientQuery::ParamByName(const QString &AName)
{
    if (TSOAParam *p = FindParam(AName))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(AName));
}

void TSOAClientQuery::InternalOpen()
{
    // These cases open the table without sending a request to the server.
    if (!Live() || FLoadingStream || !FClient) {
        TSOAStreamTable::InternalOpen();
        return;
    }
    // Rows are loaded part by part while the server still reads the rest.
    bool opened = false;
    try {
        FClient->FetchQueryStream(this, false, [&](const QByteArray &part, bool first) {
            TSOADataStreamReader reader(part);
            // The table opens with the first part, and again should a later part be marked first.
            // The reader is built before that, so if it throws on the very first part, opened is
            // still false and there is nothing to close.
            if (!opened || first)
                TSOAStreamTable::InternalOpen();
            opened = true;
            LoadRows(reader);
        });
    } catch (...) {
        if (opened)
            TSOAStreamTable::InternalClose();
        throw;
    }
    // No part came: the table opens all the same, with no rows loaded.
    if (!opened)
        TSOAStreamTable::InternalOpen();
}

// ---------------------------------------------------------------- client

TSOACustomTransportClient::TSOACustomTransportClient(QObject *AOwner)
    : QObject(AOwner), FMessaging(std::make_unique<TSOAMessagingClient>())
{
    // A message may still arrive while the client is being torn down; the FDestroying test keeps
    // it from being handled then.
    FMessaging->OnMessage = [this](const TSOAMessage &m) {
        if (!FDestroying)
            SOAIncomingMessageActionMessage(m);
    };
    FMessaging->OnSendHeartbeat = [this] {
        if (!FDestroying)
            SOATCPIPMessagingTransportSendHeartbeat();
    };
}

TSOACustomTransportClient::~TSOACustomTransportClient()
{
    // The order matters. Messaging ends first, then the workers, because they use the connections
    // and datasets. The datasets go while the lists still exist, since the destroyed signal of
    // each one runs Forget. The connections go last.
    FDestroying = true;
    StopMessaging();
    {
        std::lock_guard g(FSubjectLock);
        FIncomingMessages.clear();
    }
    WaitForThreads();
    ClearDatasets();
    FMainConnection = nullptr;
    FConnections.clear();
}

QString TSOACustomTransportClient::Session() const
{
    // A copy taken under the lock, since workers read the token while another thread may replace
    // it.
    std::lock_guard g(FSessionLock);
    return FSession;
}

void TSOACustomTransportClient::SetSession(const QString &AToken)
{
    std::lock_guard g(FSessionLock);
    FSession = AToken;
}

void TSOACustomTransportClient::Start(const QString &AHost, int APort)
{
    // Each connection goes to its own Host and Port; AHost and APort are only recorded, once the
    // whole set is connected. A single failure disconnects every connection, those already up
    // included, and leaves FHost and FPort as they were.
    for (auto &[name, c] : FConnections) {
        try {
            c->Connect();
        } catch (const std::exception &e) {
            for (auto &[n2, c2] : FConnections)
                c2->HandleException(e);
            throw;
        }
    }
    FHost = AHost;
    FPort = APort;
}

void TSOACustomTransportClient::Stop()
{
    // The connections stay in the map, so a later TryConnect can open them again.
    for (auto &[name, c] : FConnections)
        c->Disconnect();
}

void TSOACustomTransportClient::Clear()
{
    // Workers still calling use the connections and datasets freed below.
    WaitForThreads();
    StopMessaging();
    // Dropped before the connections, so that FindConnection cannot fall back to a freed one.
    FMainConnection = nullptr;
    FConnections.clear();
    {
        std::lock_guard g(FSubjectLock);
        FIncomingMessages.clear();
    }
    FHost.clear();
    FPort = 0;
    ClearDatasets();
}

void TSOACustomTransportClient::ClearDatasets()
{
    // A worker still loading a query holds it among the owned ones: freed
    // under it, its next reply part wrote into freed memory (signing out
    // while a list loaded). Signing out stopped the connections first, so
    // the workers end promptly.
    WaitForThreads();
    std::lock_guard monitor(FLock);
    // The set is copied and FDataLock released before the deletions: each one runs Forget, which
    // takes that lock and erases from FOwned, so a loop over FOwned itself would lose its place.
    std::vector<const QObject *> owned;
    {
        std::lock_guard g(FDataLock);
        owned.assign(FOwned.begin(), FOwned.end());
    }
    // Last to first; each deletion takes itself out of the lists.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete const_cast<QObject *>(*it);
    std::lock_guard g(FDataLock);
    FOwned.clear();
    FQueries.clear();
    // Parked datasets are numbered from 0 again after this, so an index handed out earlier must no
    // longer be used.
    FThreadDatasets.clear();
}

TSOAClientConnection *TSOACustomTransportClient::AddConnection(const QString &AName, const QString &AHost, int APort)
{
    // Names are kept in upper case, so "Main" and "MAIN" are the same connection. A name already
    // taken gives null and leaves the existing connection unchanged. The client owns the new
    // connection, which is not opened here.
    const QString name = AName.toUpper();
    if (FConnections.count(name))
        return nullptr;
    auto c = std::make_unique<TSOAClientConnection>(this, name, 0);
    c->SetHost(AHost);
    c->SetPort(APort);
    TSOAClientConnection *result = c.get();
    FConnections.emplace(name, std::move(c));
    return result;
}

TSOAClientConnection *TSOACustomTransportClient::FindConnection(const QString &AName) const
{
    // Callers pass the service name as the connection name. A service without a connection of its
    // own goes through FMainConnection; the exception comes only when that is not set either.
    const auto it = FConnections.find(AName.toUpper());
    if (it != FConnections.end())
        return it->second.get();
    if (FMainConnection)
        return FMainConnection;
    throw ESOAClientException(QStringLiteral("Unknown system server connection < %1 > !").arg(AName));
}

TSOAClientConnection *TSOACustomTransportClient::TryConnect(const QString &AConnectionName)
{
    TSOAClientConnection *c = FindConnection(AConnectionName);
    // This is where a connection comes back after a transport failure: Call leaves it
    // disconnected, and the next request opens it again.
    if (c && !c->Active())
        c->Connect();
    return c;
}

QStringList TSOACustomTransportClient::ConnectionNames() const
{
    QStringList names;
    for (const auto &[name, c] : FConnections)
        names << name;
    return names;
}

TSOARequest TSOACustomTransportClient::SessionRequest(const QString &AServiceName, const QString &AFunc) const
{
    TSOARequest r;
    r.Service = AServiceName;
    r.Func = AFunc;
    // Read while the request is built, so one made after a new sign-in carries the new token. The
    // action is that of the calling thread, so the request must be built on the thread that opened
    // the scope.
    r.Token = Session();
    r.Location = FUserAddr;
    r.Action = TSOAActionScope::Current();
    return r;
}

TSOAReply TSOACustomTransportClient::DoCall(TSOAClientConnection *AConnection, TSOARequest &ARequest,
                                            const TSOAPartSink &ASink)
{
    // CallFunc, the query functions and ApplyChange all reach a connection through this one place.
    return AConnection->Call(ARequest, ASink);
}

QVariant TSOACustomTransportClient::CallFunc(const QString &AServiceName, const QString &AFunc,
                                             const QVariantList &Args)
{
    QVariant result;
    if (AServiceName.isEmpty()) {
        // The transport client's own published method of that name, if any.
        QMetaObject::invokeMethod(this, AFunc.toUtf8().constData(), Qt::DirectConnection,
                                  Q_RETURN_ARG(QVariant, result), Q_ARG(QVariantList, Args));
        // Still null when no slot or invokable method of that name takes a QVariantList and
        // returns a QVariant.
        return result;
    }
    TSOAClientConnection *c = TryConnect(AServiceName);
    if (!c)
        return result;
    TSOARequest r = SessionRequest(AServiceName, AFunc);
    r.Args = Args;
    return DoCall(c, r).Value;
}

QVariant TSOACustomTransportClient::CallFunc(const QString &AServiceName, const QString &AFunc,
                                             const QVariantList &Args, QIODevice *&AStream)
{
    // Cleared first, so the caller finds null when the call throws or the reply has no stream.
    // Otherwise the caller owns the buffer made below.
    AStream = nullptr;
    TSOAClientConnection *c = nullptr;
    try {
        // A transport failure while connecting is turned into ESOAClientException below; one
        // during the call itself passes through unchanged.
        c = TryConnect(AServiceName);
    } catch (const ESOATransportError &) {
        c = nullptr;
    }
    if (!c || !c->Active())
        throw ESOAClientException(QStringLiteral("Failed to connect to the host server"));
    TSOARequest r = SessionRequest(AServiceName, AFunc);
    r.Args = Args;
    const TSOAReply reply = DoCall(c, r);
    if (!reply.ResultStream.isEmpty()) {
        auto *buffer = new QBuffer;
        buffer->setData(reply.ResultStream);
        buffer->open(QIODevice::ReadWrite);
        buffer->seek(0);
        AStream = buffer;
    }
    return reply.Value;
}

QVariant TSOACustomTransportClient::CallFunc(const TSOAClientIdentity &AClientIdent, const QString &AServiceName,
                                             const QString &AFunc, const QVariantList &Args)
{
    TSOAClientConnection *c = TryConnect(AServiceName);
    if (!c)
        return QVariant();
    TSOARequest r;
    r.Service = AServiceName;
    r.Func = AFunc;
    // The request goes out under the given identity instead of the client's own session, and no
    // action is set.
    r.Token = AClientIdent.Token;
    r.Location = AClientIdent.Location;
    r.Args = Args;
    return DoCall(c, r).Value;
}

TSOAClientQuery *TSOACustomTransportClient::CreateClientQuery(const QString &AServiceName)
{
    // The caller may delete the query itself, and Forget then takes it off the lists; one that is
    // not deleted goes with ClearDatasets.
    auto *q = new TSOAClientQuery(this, AServiceName);
    Adopt(q);
    return q;
}

void TSOACustomTransportClient::Adopt(TSOAClientQuery *AQuery)
{
    {
        std::lock_guard g(FDataLock);
        FOwned.insert(AQuery);
    }
    // Direct: a dataset may be freed on any thread; its slot empties at once.
    connect(AQuery, &QObject::destroyed, this, [this](QObject *o) { Forget(o); }, Qt::DirectConnection);
}

void TSOACustomTransportClient::Forget(QObject *AObject)
{
    // Runs from the QObject destructor, when the dataset part is already gone, so AObject serves
    // only as a key. Dropping its entries also keeps a later query at the same address from
    // inheriting its arguments or its save ID. A parked slot is emptied, not removed, so that the
    // other indexes stay valid.
    std::lock_guard g(FDataLock);
    FOwned.erase(AObject);
    FQueries.remove(AObject);
    FPendingSaves.remove(AObject);
    for (TDataSet *&slot : FThreadDatasets)
        if (static_cast<QObject *>(slot) == AObject)
            slot = nullptr;
}

int TSOACustomTransportClient::OwnedDataSetCount() const
{
    std::lock_guard g(FDataLock);
    return int(FOwned.size());
}

bool TSOACustomTransportClient::OwnsDataSet(const QObject *ADataSet) const
{
    std::lock_guard g(FDataLock);
    // Only the address is looked up, so the question may also be asked about a dataset that has
    // been freed.
    return FOwned.count(ADataSet) > 0;
}

QString TSOACustomTransportClient::QueryArgs(const QObject *AQuery) const
{
    std::lock_guard g(FDataLock);
    return FQueries.value(AQuery);
}

TSOAClientQuery *TSOACustomTransportClient::StreamToDataSet(const QByteArray &AStream, const QString &AServiceName,
                                                            const QString &AFunc)
{
    if (AStream.isEmpty())
        return nullptr;
    TSOAClientQuery *q = CreateClientQuery(AServiceName);
    q->FFunc = AFunc;
    try {
        q->LoadFromStream(AStream, true);
    } catch (...) {
        // The deletion also takes the half-loaded query off the lists, through Forget.
        delete q;
        throw;
    }
    return q;
}

TSOAClientQuery *TSOACustomTransportClient::StreamToDataSet(QIODevice *AStream, const QString &AServiceName,
                                                            const QString &AFunc)
{
    if (!AStream)
        return nullptr;
    if (!AStream->isOpen())
        AStream->open(QIODevice::ReadOnly);
    // The stream is read from its start whatever its position was; it is left open and still
    // belongs to the caller.
    AStream->seek(0);
    return StreamToDataSet(AStream->readAll(), AServiceName, AFunc);
}

QVariant TSOACustomTransportClient::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                              const QVariantList &Args, TSOAClientQuery *&ds)
{
    // ds gets its real value only at the end: if anything throws on the way, it is still null and
    // the half-loaded query has been deleted here.
    ds = nullptr;
    TSOAClientConnection *c = TryConnect(AServiceName);
    if (!c)
        return QVariant();
    TSOARequest r = SessionRequest(AServiceName, AFunc);
    r.Args = Args;
    r.Options = TSOARequest::roParts;
    // The fields come from the stream here, not from the declarations; rows
    // are loaded part by part while the server still reads the rest.
    TSOAClientQuery *q = CreateClientQuery(AServiceName);
    q->FFunc = AFunc;
    TSOAReply reply;
    bool any = false;
    try {
        q->LoadFromStreamParts(
            [&](const TSOAPartSink &sink) {
                reply = DoCall(c, r, [&](const QByteArray &part, bool first) {
                    // Notes that a result set arrived. When no part comes, the empty query is
                    // dropped below, and the reply's value is returned all the same.
                    any = true;
                    sink(part, first);
                });
            },
            true);
    } catch (...) {
        delete q;
        throw;
    }
    if (!any) { // no result set
        delete q;
        q = nullptr;
    }
    ds = q;
    return reply.Value;
}

TSOAClientQuery *TSOACustomTransportClient::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                                      const QVariantList &Args)
{
    TSOAClientQuery *ds = nullptr;
    OpenQuery(AServiceName, AFunc, Args, ds);
    return ds;
}

void TSOACustomTransportClient::PrepareQuery(TSOAClientQuery *AQuery, const QString &AServiceName,
                                             const QString &AFunc)
{
    ISOAServiceRegistry *registry = SOAServiceRegistry();
    // Checked before AQuery is touched, so an unknown service leaves the query as it was.
    if (!registry->HasService(AServiceName))
        throw Exception(QStringLiteral("Service <%1> not found.").arg(AServiceName));
    if (AQuery->Active())
        AQuery->Close();
    AQuery->FFunc = AFunc;
    // For the function GetList the statement is @GetList.
    AQuery->FStatement = QLatin1Char('@') + AFunc;
    AQuery->FParams.clear();
    if (!registry->FetchDefinitions(AServiceName, AFunc, AQuery)) {
        // Not declared: the server describes the fields.
        AQuery->AutoFieldDefs = true;
        const QByteArray defs = FetchQueryStream(AQuery, true);
        if (!defs.isEmpty()) {
            TSOADataStreamReader reader(defs);
            AQuery->DestroyFields();
            for (const TSOAFieldInfo &i : reader.Fields()) {
                // A type for which Create gives no field is left out. The probe serves only for
                // this test; CreateField makes the field that stays.
                std::unique_ptr<TField> probe(TField::Create(i.DataType));
                if (!probe)
                    continue;
                TField *f = AQuery->CreateField(i.Name, i.DataType, i.Size, fkData, i.Required);
                f->SetOrigin(i.Origin);
                // Added to the flags the field already has, which would otherwise be lost.
                if (i.Key)
                    f->SetProviderFlags(f->ProviderFlags() | pfInKey);
            }
        }
    }
}

void TSOACustomTransportClient::SetQueryParams(TSOAClientQuery *AQuery, const QStringList &Params,
                                               const QVariantList &Args)
{
    // Appends to the list that PrepareQuery cleared. With the names ID and Name and the single
    // value 7, ID becomes an ftInteger of 7, while Name gets ftUnknown and no value. With the name
    // ID and the values 7 and true, a second, nameless parameter of type ftBoolean follows.
    for (int i = 0; i < Params.size(); ++i) {
        TSOAParam p;
        p.Name = Params[i];
        const QVariant v = i < Args.size() ? Args[i] : QVariant();
        p.DataType = VariantToFieldType(v);
        if (!VarIsNull(v))
            p.Value = v;
        AQuery->FParams.append(p);
    }
    // Values past the named ones travel in order without a name; the
    // function reads them by position.
    for (int i = int(Params.size()); i < Args.size(); ++i) {
        TSOAParam p;
        p.DataType = VariantToFieldType(Args[i]);
        if (!VarIsNull(Args[i]))
            p.Value = Args[i];
        AQuery->FParams.append(p);
    }
}

TSOAClientQuery *TSOACustomTransportClient::BuildQuery(const QString &AServiceName, const QString &AFunc,
                                                       const QStringList &Params, const QVariantList &Args)
{
    TSOAClientQuery *q = CreateClientQuery(AServiceName);
    try {
        TSOAClientConnection *c = TryConnect(AServiceName);
        // ConnectionPool is null for a connection without a name; the caller then gets null, not
        // an exception.
        if (!c || !c->ConnectionPool()) {
            delete q;
            return nullptr;
        }
        PrepareQuery(q, AServiceName, AFunc);
        SetQueryParams(q, Params, Args);
        q->CallData = QVariant();
        if (!Args.isEmpty()) {
            // The arguments also travel as one text, a line each: 7 and "x" give 7, a line break
            // and x. The copy in FQueries is what ApplyChange later sends along with the changes.
            QStringList lines;
            for (const QVariant &v : Args)
                lines << VarToStr(v);
            const QString text = lines.join(QLatin1Char('\n'));
            {
                std::lock_guard g(FDataLock);
                FQueries.insert(q, text);
            }
            q->CallData = text;
        }
    } catch (...) {
        // The caller has no pointer to the query yet, so it has to be deleted here when preparing
        // it fails.
        delete q;
        throw;
    }
    return q;
}

QByteArray TSOACustomTransportClient::FetchQueryStream(TSOAClientQuery *AQuery, bool ADefinitionsOnly,
                                                     const TSOAPartSink &ASink)
{
    TSOAClientConnection *c = TryConnect(AQuery->ServiceName());
    TSOARequest r = SessionRequest(AQuery->ServiceName(), AQuery->Func());
    r.Kind = TSOARequest::rkQuery;
    r.Options = ADefinitionsOnly ? TSOARequest::roDefinitionsOnly : 0;
    r.CallData = AQuery->CallData;
    r.Statement = AQuery->Statement();
    r.Params = AQuery->Params();
    // With a sink the rows are asked for in parts and handed over as they come; PrepareQuery
    // passes none and reads the definitions from the returned stream.
    if (ASink)
        r.Options |= TSOARequest::roParts;
    return DoCall(c, r, ASink).ResultStream;
}

TSOAClientQuery *TSOACustomTransportClient::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                                      const QStringList &Params, const QVariantList &Args)
{
    TSOAClientQuery *q = BuildQuery(AServiceName, AFunc, Params, Args);
    if (!q)
        return nullptr;
    try {
        if (q->AutoFieldDefs) {
            // Undeclared: the fields follow what the server sends this time.
            bool any = false;
            q->LoadFromStreamParts(
                [&](const TSOAPartSink &sink) {
                    FetchQueryStream(q, false, [&](const QByteArray &part, bool first) {
                        any = true;
                        sink(part, first);
                    });
                },
                true);
            if (!any)
                q->Open();
        } else {
            // The fields are already declared; Open leads to TSOAClientQuery::InternalOpen, which
            // fetches the rows.
            q->Open();
        }
    } catch (...) {
        delete q;
        throw;
    }
    return q;
}

void TSOACustomTransportClient::ApplyChange(const QString &dsName, TDataSet *ds)
{
    auto *q = qobject_cast<TSOAClientQuery *>(ds);
    // Only an open TSOAClientQuery with a table name can be saved; any other dataset is passed
    // over without an error.
    if (!q || !q->Active() || q->TableName.isEmpty())
        return;
    // Posts a row still being edited; otherwise its change would be missing when UpdatesPending is
    // asked.
    q->CheckBrowseMode();
    if (!q->UpdatesPending())
        return;
    TSOAClientConnection *c = TryConnect(q->ServiceName());
    if (!c)
        return;
    for (;;) {
        // Built anew for each attempt, so a retry carries the current token and the changes as
        // they are by then.
        TSOARequest r = SessionRequest(q->ServiceName(), q->Func());
        r.Kind = TSOARequest::rkResolve;
        const QString args = QueryArgs(q);
        r.CallData = args.isEmpty() ? QVariant() : QVariant(args);
        // Encoded twice: first without an ID, so that SaveRequestID can compare the changes alone,
        // then with the ID it answers.
        const QByteArray changes = SOAEncodeChanges(q);
        r.Changes = SOAEncodeChanges(q, SaveRequestID(q, changes));
        try {
            DoCall(c, r);
            {
                std::lock_guard g(FDataLock);
                // Reached only when the call succeeded. After a failure the entry stays, so the
                // next attempt with the same changes goes out under the same ID.
                FPendingSaves.remove(q);
            }
            // Clears the log of saved changes, so that they are not sent a second time.
            q->MergeChangeLog();
            return;
        } catch (const ESOAError &e) {
            // Without a session a retry cannot succeed, so OnError is not asked and the caller
            // gets the original exception.
            if (e.SessionGone())
                throw;
            bool retry = false;
            QueryResolveError(q, e.Message(), retry);
            if (retry)
                continue;
            // Reported through OnError: the changes stay pending and the
            // calling operation stops without a second message.
            throw EAbort(e.Message());
        }
    }
}

QString TSOACustomTransportClient::SaveRequestID(const QObject *AQuery, const QByteArray &AChanges)
{
    std::lock_guard g(FDataLock);
    // For a first save the lookup creates an empty entry, whose empty RequestID makes the
    // condition below true.
    TPendingSave &pending = FPendingSaves[AQuery];
    // Changes edited since the last attempt are another save.
    if (pending.RequestID.isEmpty() || pending.Changes != AChanges) {
        pending.Changes = AChanges;
        pending.RequestID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return pending.RequestID;
}

void TSOACustomTransportClient::QueryResolveError(TSOAClientQuery *AQuery, const QString &AMessage, bool &Retry)
{
    Retry = DoError(AMessage);
}

bool TSOACustomTransportClient::DoError(const QString &AMessage)
{
    // Without a handler the answer stays false, and ApplyChange gives up after the first refusal.
    bool retry = false;
    if (FOnError)
        FOnError(this, AMessage, retry);
    return retry;
}

// ---------------------------------------------------------------- parked datasets

TDataSet *TSOACustomTransportClient::GetDataSet(int AIndex) const
{
    std::lock_guard g(FDataLock);
    // The answer is also null for a slot whose dataset has been freed or unparked, so whoever
    // receives an index has to test it.
    if (AIndex < 0 || AIndex >= int(FThreadDatasets.size()))
        return nullptr;
    return FThreadDatasets[size_t(AIndex)];
}

int TSOACustomTransportClient::ParkDataSet(TDataSet *ADataSet)
{
    std::lock_guard g(FDataLock);
    // Slots are added at the end and not reused, so an index stays with its dataset until
    // ClearDatasets.
    FThreadDatasets.push_back(ADataSet);
    return int(FThreadDatasets.size()) - 1;
}

void TSOACustomTransportClient::UnparkDataSet(int AIndex)
{
    std::lock_guard g(FDataLock);
    if (AIndex >= 0 && AIndex < int(FThreadDatasets.size()))
        FThreadDatasets[size_t(AIndex)] = nullptr;
}

// ---------------------------------------------------------------- threads

void TSOACustomTransportClient::ThreadStarted(QThread *AThread)
{
    std::lock_guard g(FThreadLock);
    FThreads.insert(AThread);
}

void TSOACustomTransportClient::ThreadFinished(QThread *AThread)
{
    std::lock_guard g(FThreadLock);
    FThreads.erase(AThread);
}

void TSOACustomTransportClient::WaitForThreads()
{
    for (;;) {
        QThread *t = nullptr;
        {
            std::lock_guard g(FThreadLock);
            if (FThreads.empty())
                return;
            // The lock is released before the wait: the worker calls ThreadFinished at its end and
            // needs it, so holding it here would block both for ever. The loop runs until the set
            // is empty and so also waits for threads registered meanwhile.
            t = *FThreads.begin();
        }
        t->wait();
        // Needed for a thread that was never started: wait returns at once, and without this the
        // loop would find the same thread again.
        ThreadFinished(t);
    }
}

QThread *TSOACustomTransportClient::CallFuncAsync(QObject *AHandle, const QString &AServiceName,
                                                  const QString &AFunc, const QVariantList &Args, bool AStart)
{
    auto *t = new TSOAClientCallFuncThread(this, AHandle, AServiceName, AFunc, Args);
    // Registered before it starts, so that WaitForThreads cannot miss it. With AStart false it is
    // registered too, and the caller starts it.
    ThreadStarted(t);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    if (AStart)
        t->start();
    return t;
}

QThread *TSOACustomTransportClient::OpenQueryAsync(QObject *AHandle, const QString &AServiceName,
                                                   const QString &AFunc, const QStringList &Params,
                                                   const QVariantList &Args, bool AStart)
{
    auto *t = new TSOAClientQueryThread(this, AHandle, AServiceName, AFunc, Params, Args);
    ThreadStarted(t);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    if (AStart)
        t->start();
    return t;
}

namespace {
// Hands a dataset made on a worker thread to the transport client's thread.
void HandOver(TDataSet *ds, QObject *client)
{
    // Qt lets an object be moved away only by the thread it lives in, so this has to run on the
    // worker that made the dataset.
    if (ds && ds->thread() != client->thread())
        ds->moveToThread(client->thread());
}

// Reports a worker's failure on the transport client's thread.
void ReportError(TSOACustomTransportClient *client, const QString &message)
{
    // The call runs later, on the client's thread; the guard covers a client freed before then.
    // DoError's answer about retrying is not used here.
    QPointer<TSOACustomTransportClient> guard(client);
    QMetaObject::invokeMethod(
        client, [guard, message] {
            if (guard)
                guard->DoError(message);
        },
        Qt::QueuedConnection);
}

QString ErrorText(const std::exception &e)
{
    // Exception carries its text as a QString; other classes offer only what(), which is read as
    // UTF-8.
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// Parks a result and posts it; a window that is gone gets nothing and the
// dataset is freed. The window lives on the main thread and may close
// meanwhile, so this worker never touches it; one that closes after the post
// leaves the result parked until ClearDatasets.
void Deliver(TSOACustomTransportClient *client, bool hasHandle, const QPointer<QObject> &handle, TDataSet *ds,
             qintptr wParam)
{
    int index = -1;
    if (ds) {
        HandOver(ds, client);
        // Parked before the post, because the window may ask for the index as soon as the message
        // is out. Without a dataset the index stays -1.
        index = client->ParkDataSet(ds);
    }
    if (!hasHandle)
        return; // no window: the result stays parked until ClearDatasets
    if (!PostMessageToMainThread(handle, WM_SOA_ASYNC_RESULT, wParam, index)) {
        if (index >= 0)
            client->UnparkDataSet(index);
        delete ds;
    }
}
} // namespace

// FHasHandle records that a window was given. FHandle alone cannot tell, being null both when
// there was none and when the window is gone, and Deliver treats the two cases differently: the
// first keeps the dataset parked, the second frees it.
TSOAClientQueryThread::TSOAClientQueryThread(TSOACustomTransportClient *AClient, QObject *AHandle,
                                             const QString &AServiceName, const QString &AFunc,
                                             const QStringList &AParams, const QVariantList &AArgs)
    : FClient(AClient), FHandle(AHandle), FHasHandle(AHandle != nullptr), FServiceName(AServiceName), FFunc(AFunc),
      FParams(AParams), FArgs(AArgs)
{
}

void TSOAClientQueryThread::run()
{
    TDataSet *ds = nullptr;
    try {
        ds = FClient->OpenQuery(FServiceName, FFunc, FParams, FArgs);
        // Without a query nothing is posted, so the window gets no message.
        if (ds)
            Deliver(FClient, FHasHandle, FHandle, ds, 0);
    } catch (const std::exception &e) {
        delete ds;
        ReportError(FClient, ErrorText(e));
    }
    // Has to come last: once it has run, WaitForThreads no longer waits for this thread and the
    // client may be freed.
    FClient->ThreadFinished(this);
}

TSOAClientCallFuncThread::TSOAClientCallFuncThread(TSOACustomTransportClient *AClient, QObject *AHandle,
                                                   const QString &AServiceName, const QString &AFunc,
                                                   const QVariantList &AArgs)
    : FClient(AClient), FHandle(AHandle), FHasHandle(AHandle != nullptr), FServiceName(AServiceName), FFunc(AFunc),
      FArgs(AArgs)
{
}

void TSOAClientCallFuncThread::run()
{
    TSOAClientQuery *ds = nullptr;
    try {
        const QVariant value = FClient->OpenQuery(FServiceName, FFunc, FArgs, ds);
        // Null gives 0; a text that is no number raises and nothing is posted.
        const qintptr wParam = qintptr(VarToInt64(value));
        // Called without a dataset too: the window then gets the value with index -1.
        Deliver(FClient, FHasHandle, FHandle, ds, wParam);
    } catch (const std::exception &e) {
        // Needed when VarToInt64 refuses the value, since the dataset is already loaded by then.
        delete ds;
        ReportError(FClient, ErrorText(e));
    }
    FClient->ThreadFinished(this);
}

// ---------------------------------------------------------------- messaging

void TSOACustomTransportClient::StartMessaging(const QString &AHost, int APort)
{
    // With an empty host or no port nothing happens, and a messaging connection already running is
    // left as it is.
    if (AHost.isEmpty() || APort <= 0)
        return;
    // Disconnected before the settings change; Connect comes once they are complete.
    FMessaging->Disconnect();
    FMessaging->Host = TSOAClientConnection::EffectiveHost(AHost);
    FMessaging->Port = APort;
    FMessaging->ClusterID = FCluster.ID();
    FMessaging->NodeID = TSOAMessagingClient::NewNodeID();
    FMessaging->HeartbeatInterval = -1;
    if (FHeartbeatInterval > 0)
        FMessaging->HeartbeatInterval = FHeartbeatInterval;
    FMessaging->Tls = TlsContext();
    FMessaging->Token = Session();
    FMessaging->ClearSubscriptions();
    // A subject registered after this is not subscribed until messaging is started again.
    for (const QString &s : RegisteredSubjects())
        FMessaging->Subscribe(s);
    FMessaging->Connect();
}

std::shared_ptr<TSOATlsContext> TSOACustomTransportClient::TlsContext() const
{
    const QString path = FCluster.CertFile();
    // No file means no encryption. A file that is there but cannot be opened raises instead,
    // because null would let the connection go on unencrypted.
    if (path.isEmpty() || !QFile::exists(path))
        return nullptr;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ESOATransportError(QStringLiteral("Cannot read %1").arg(path));
    return TSOATlsContext::Client(f.readAll());
}

void TSOACustomTransportClient::StopMessaging()
{
    FMessaging->Disconnect();
}

bool TSOACustomTransportClient::MessagingActive() const
{
    return FMessaging->Active();
}

void TSOACustomTransportClient::Publish(const TSOAClientIdentity &AIdent, const QString &ASubject,
                                        const QVariantList &Args)
{
    if (!FMessaging->Active()) {
        // Reconnects with the host and port of the last StartMessaging; only the token is brought
        // up to date.
        FMessaging->Token = Session();
        FMessaging->Connect();
    }
    TSOAMessage m;
    m.Subject = ASubject;
    m.Sender = AIdent;
    m.Values = Args;
    FMessaging->Publish(m);
}

void TSOACustomTransportClient::SendMessage(const QString &SOAMessage, const QVariantList &Args)
{
    const QString token = Session();
    // Nobody is signed in: the message is dropped without an error.
    if (token.isEmpty())
        return;
    TSOAClientIdentity ident;
    ident.UserName = FCluster.UserName();
    ident.Location = FUserAddr;
    ident.Token = token;
    Publish(ident, SOAMessage, Args);
}

void TSOACustomTransportClient::SendMessage(const TSOAClientIdentity &ClientIdent, const QString &SOAMessage,
                                            const QVariantList &Args)
{
    if (Session().isEmpty())
        return;
    TSOAClientIdentity ident;
    // Only location and token come from ClientIdent; the user name is the cluster's. The client
    // itself must be signed in, although its own token is not the one sent.
    ident.UserName = FCluster.UserName();
    ident.Location = ClientIdent.Location;
    ident.Token = ClientIdent.Token;
    Publish(ident, SOAMessage, Args);
}

void TSOACustomTransportClient::RegisterIncomingMessage(const QString &ASubject, int AMessage)
{
    std::lock_guard g(FSubjectLock);
    // Kept in upper case, so that IncomingMessageNumber finds the subject in any case. Registering
    // a subject again replaces its number.
    FIncomingMessages.insert(ASubject.toUpper(), AMessage);
}

int TSOACustomTransportClient::IncomingMessageNumber(const QString &ASubject) const
{
    std::lock_guard g(FSubjectLock);
    // 0 stands for an unknown subject and so cannot serve as a registered number.
    return FIncomingMessages.value(ASubject.toUpper(), 0);
}

QStringList TSOACustomTransportClient::RegisteredSubjects() const
{
    std::lock_guard g(FSubjectLock);
    return FIncomingMessages.keys();
}
