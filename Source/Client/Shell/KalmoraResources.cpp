// Creation of the central data module, the workstation configuration files,
// and Start / Stop of the server link with the build check.
#include "Shell/KalmoraResources.h"

#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelFocusTools.h"
#include "Kalmora.Resources.Connectors.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraProgressWaitDialog.h"
#include "Shell/KalmoraSpellCheck.h"
#include "KalmoraUtils.h"
#include "KalmoraVersion.h"
#include "KalmoraXCharge.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

TKalmoraGlobalResources *KalmoraGlobalResources = nullptr;

// While no month list is available, the names come from the C locale, so they are English whatever
// the workstation's language, and have the same "March=3" form as the module's own list.
QStringList KalmoraMonthItems()
{
    if (KalmoraGlobalResources && !KalmoraGlobalResources->Months().isEmpty())
        return KalmoraGlobalResources->Months();
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QStringLiteral("%1=%2").arg(QLocale::c().monthName(m)).arg(m);
    return items;
}

// Switches match whole and case-sensitively, so "-Debug" is ignored. The build check is the one
// item on from the start: "-nover" takes it out and no switch puts it back, so the order of the
// arguments does not matter.
TKalmoraApplicationState ParseApplicationState(const QStringList &AArguments)
{
    using I = TKalmoraApplicationStateItem;
    TKalmoraApplicationState state;
    state.Include(I::iasSyncVersion);
    for (const QString &a : AArguments) {
        if (a == QLatin1String("-debug") || a == QLatin1String("/debug"))
            state.Include(I::iasDebug);
        else if (a == QLatin1String("-nover") || a == QLatin1String("/nover"))
            state.Exclude(I::iasSyncVersion);
        else if (a == QLatin1String("-remote") || a == QLatin1String("/remote"))
            state.Include(I::iasRemoteServer);
        else if (a == QLatin1String("-export") || a == QLatin1String("/export"))
            state.Include(I::iasExport);
    }
    return state;
}

namespace {
// The first element found anywhere below the document with that path of names.
QString FirstText(const QDomDocument &ADoc, const QString &ARoot, const QString &AName)
{
    // Elements named ARoot are found at any depth, but AName must be a direct child. An ARoot
    // without that child is passed over for the next one, while an empty child ends the search
    // with an empty text.
    const QDomNodeList roots = ADoc.elementsByTagName(ARoot);
    for (int i = 0; i < roots.count(); ++i) {
        const QDomElement e = roots.at(i).firstChildElement(AName);
        if (!e.isNull())
            return e.text();
    }
    return QString();
}

// Null stands for both a file that cannot be opened and one that is not well-formed XML, so a
// caller holding a document knows that it was parsed.
std::unique_ptr<QDomDocument> LoadXml(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto doc = std::make_unique<QDomDocument>();
    if (!doc->setContent(&f))
        return nullptr;
    return doc;
}
}

TKalmoraGlobalResources::TKalmoraGlobalResources(const QStringList &AArguments, QObject *parent)
    : TKalmoraCustomResources(parent)
    , FSpellCheck(std::make_unique<TKalmoraSpellChecker>())
    , FWordDocuments(std::make_unique<TKalmoraWordDocuments>())
{
    // The first module created becomes the global one. A second instance leaves it alone, and the
    // destructor clears the pointer only for the instance it refers to.
    if (!KalmoraGlobalResources)
        KalmoraGlobalResources = this;

    FClient = new TKalmoraAppTransportClient(this);
    // Retry is a reference, so the answer DataResolveQueryError puts there goes back to the
    // client. The lambda holds this module's address, which is why the destructor removes it
    // before deleting the client.
    FClient->SetOnError([this](QObject *Sender, const QString &Message, bool &Retry) {
        DataResolveQueryError(Sender, Message, Retry);
    });
    FClient->SetHeartbeatInterval(60);
    FClient->PublicIPAddress = [] { return GetPublicIPAddress(); };

    FScaleFactor = 1.0;
    FControlFocus = new TKControlFocus(this);
    FControlFocus->Border = 2;
    FControlFocus->Thickness = 3;
    FControlFocus->Radius = 12;
    FControlFocus->Opacity = 127;
    FControlFocus->Color = 0x6A61BF;
    FBalloonHint = new TKBalloonHint(this);
    // Lower right of its target, in the button-shadow frame, with the message kind's picture.
    FBalloonHint->BalloonPosition = bpRightDown;
    FBalloonHint->BorderColor = clBtnShadow;
    FBalloonHint->Images = KalmoraBuildImageList(TKalmoraImageList::MessageKinds,
                                                 KalmoraImageListBaseSize(TKalmoraImageList::MessageKinds));
    FBalloonHint->OnClose = [this](QObject *Sender) { BalloonHintClose(Sender); };

    FCauseOfInjury = {QStringLiteral("Auto=A"), QStringLiteral("Work Related=W"), QStringLiteral("Other=X")};
    const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    // The index counts from 0 and the stored number from 1: index 0 gives "January=1", index 11
    // gives "December=12".
    for (int i = 0; i < 12; ++i)
        FMonths << QStringLiteral("%1=%2").arg(QLatin1String(months[i])).arg(i + 1);
    FViewTypes = {QStringLiteral("Self=S"), QStringLiteral("All=A")};

    FApplicationState = ParseApplicationState(AArguments);

    // Without this file, or when it cannot be parsed, all four values stay empty. A single missing
    // element leaves just its own value empty.
    if (QFileInfo::exists(QStringLiteral("ZariruDarired.config"))) {
        if (auto doc = LoadXml(QStringLiteral("ZariruDarired.config"))) {
            const auto text = [&](const char *name) {
                return FirstText(*doc, QStringLiteral("zarirudarired"), QLatin1String(name));
            };
            FZariruDarired.Url = text("url");
            FZariruDarired.AuthKey = text("authkey");
            FZariruDarired.WebID = text("webid");
            FZariruDarired.TerminalID = text("terminalid");
        }
    }

    ReadConfigFiles();
    UpdateSystemFont();
    CreateImageLists();
    CreateGridSchemes();
}

TKalmoraGlobalResources::~TKalmoraGlobalResources()
{
    EndWait(true);
    // The balloon's close event must not reach the focus frame once it is gone.
    FBalloonHint->OnClose = nullptr;
    // Pointers are set to null after each delete, so that BalloonHint(), ControlFocus() and
    // Client() answer null during the rest of the teardown instead of a deleted object.
    delete FBalloonHint;
    FBalloonHint = nullptr;
    delete FControlFocus;
    FControlFocus = nullptr;
    if (FWordDocuments)
        FWordDocuments->Clear();
    if (FClient) {
        // Worker threads can still raise the error event, so they are waited for while its handler
        // is in place. Only then is the handler removed and the client deleted.
        FClient->WaitForThreads();
        // The error event must not reach a module that is going away.
        FClient->SetOnError(nullptr);
        delete FClient;
        FClient = nullptr;
    }
    if (KalmoraGlobalResources == this)
        KalmoraGlobalResources = nullptr;
}

void TKalmoraGlobalResources::ReadConfigFiles()
{
    // Bare names: the files are looked for in the working folder.
    const QString client = GetClientConfigFileName();
    const QString app = GetAppConfigFileName();
    // The client file wins when both exist, and the app file is not merged into it. The name stays
    // empty when neither is there.
    FConfigFileName = QFileInfo::exists(client) ? client : QFileInfo::exists(app) ? app : QString();
    FConfig.reset();
    if (FConfigFileName.isEmpty())
        return;
    // The document is created before the file is opened, so Config() is null only when no file was
    // found, not when reading failed.
    FConfig = std::make_unique<QDomDocument>();
    QFile f(FConfigFileName);
    // An unreadable file still counts as present; the server-selection
    // dialog then reports its missing root element.
    if (f.open(QIODevice::ReadOnly))
        FConfig->setContent(&f);
}

// Looks at the folder afresh instead of using FConfigFileName, so a file created since start-up is
// noticed. With neither file present it names the client file, which a first save then creates.
QString TKalmoraGlobalResources::ConfigFileName() const
{
    const QString client = GetClientConfigFileName();
    const QString app = GetAppConfigFileName();
    if (QFileInfo::exists(client))
        return client;
    if (QFileInfo::exists(app))
        return app;
    return client;
}

// Connects, compares builds, then loads dictionaries and word documents; each stage runs only if
// the one before succeeded. Callers must also expect EAbort, which leaves unchanged.
int TKalmoraGlobalResources::Start(int ACountryID, const QString &AServerName, const QString &AHost, int APort)
{
    int result = -1;
    // The splash belongs to this call, so each return or exception destroys it. Without a factory,
    // step does nothing.
    std::unique_ptr<IKalmoraSplash> splash = CreateSplash ? CreateSplash() : nullptr;
    const auto step = [&](const QString &text) {
        if (splash)
            splash->ShowProgress(text);
    };
    try {
        step(QStringLiteral("Connecting to server..."));
        // Name and country are set before connecting and are kept when the attempt fails.
        FServerName = AServerName;
        SetCountryID(ACountryID);

        // Start may be called again after a 0, so the client is cleared before connecting as well
        // as after a failure.
        FClient->Clear();
        try {
            FClient->Start(AHost, APort);
        } catch (const std::exception &e) {
            FClient->Clear();
            ShowMessage(mtError, QStringLiteral("Starting..."), QStringLiteral("Failed to connect to Kalmora Server"),
                        ExceptionMessage(e));
            return 0;
        }

        step(QStringLiteral("Initializing system..."));
        if (FApplicationState.Contains(TKalmoraApplicationStateItem::iasSyncVersion)) {
            const auto build = [](const QString &version) {
                const int dot = version.lastIndexOf(QLatin1Char('.'));
                return dot < 0 ? version : version.mid(dot + 1);
            };
            const QString clientBuild =
                build(ProgramFileVersion ? ProgramFileVersion() : QStringLiteral(KALMORA_VERSION));
            QString serverVersion;
            // Giving up at the question ends with -1 without a further message; other failures are
            // shown first and then end the same way.
            try {
                serverVersion = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Security), QStringLiteral("ServerVersion"), {}));
            } catch (const EAbort &) {
                return -1; // the user gave up at the failed-call question
            } catch (const std::exception &e) {
                ShowMessage(mtError, QStringLiteral("Validating..."), ExceptionMessage(e), QString());
                return -1;
            }
            const QString serverBuild = build(serverVersion);
            // Equal texts pass without being converted, so only differing builds have to be
            // numbers. If neither is one, the error names the client's.
            if (clientBuild != serverBuild) {
                bool okClient = false, okServer = false;
                const qlonglong c = clientBuild.toLongLong(&okClient);
                const qlonglong s = serverBuild.toLongLong(&okServer);
                if (!okClient || !okServer)
                    throw EKalmoraException(QStringLiteral("'%1' is not a valid integer value")
                                                .arg(okClient ? serverBuild : clientBuild));
                // Builds written differently ("0123", "123") are the same build.
                if (c != s) {
                    // Client build 41 against server build 42 asks for an upgrade, 43 against 42
                    // for a downgrade. The message shows the server's full version, not just the
                    // build.
                    const QString content =
                        (c < s ? QStringLiteral("This app needs to be upgraded to version %1.")
                               : QStringLiteral("This app needs to be downgraded to version %1."))
                            .arg(serverVersion);
                    ShowMessage(mtError, QStringLiteral("Validating..."),
                                QStringLiteral("Invalid Application Version"), content);
                    return -1;
                }
            }
        }

        LoadDictionaries();
        FWordDocuments->Clear();
        FWordDocuments->Build();
        result = 1;
    } catch (const EKalmoraException &) {
        // Rethrown as they are, so callers can still tell a reported error from a silent abort.
        // Other standard exceptions are turned into EKalmoraException below.
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw EKalmoraException(ExceptionMessage(e));
    }
    return result;
}

void TKalmoraGlobalResources::Stop()
{
    if (!FClient)
        return;
    // Messaging ends before the connections it may use are closed. The client object itself stays
    // until the destructor.
    FClient->StopMessaging();
    // Connections are looked up again by name, and a name that no longer finds one is skipped.
    for (const QString &name : FClient->ConnectionNames())
        if (TSOAClientConnection *c = FClient->FindConnection(name))
            c->Disconnect();
}

TKalmoraGlobalResources *GlobalResources()
{
    // Reads KalmoraCustomResources, not KalmoraGlobalResources, so the two can differ. The cast
    // gives null for a null pointer as well as for another class.
    return dynamic_cast<TKalmoraGlobalResources *>(KalmoraCustomResources);
}
