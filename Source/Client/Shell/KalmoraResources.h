// The central data module: created first, destroyed last, reachable from
// every screen through KalmoraGlobalResources. It owns the server link and
// offers the request API with its liveness check and retry rules, the
// standard messages, hints and the wait box, the workstation configuration,
// the product theme and the spelling dictionaries.
#pragma once

#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraProgressWaitDialog.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class QDomDocument;
class QThread;
class QWidget;
class TKTaskDialog;
class TKControlFocus;
class TKBalloonHint;
class TKalmoraSpellChecker;
class TKalmoraWordDocuments;
class TKalmoraZariruDarired;
class TKalmoraOutsideServices;
class TKalmoraPayment;
class TKalmoraCardPayments;
class TKStyleRender;
class TKFlatStyleRender;
class TKGlassyStyleRender;
class TKCustomColumn;
class QPainter;

// Switches given on the command line.
enum class TKalmoraApplicationStateItem { iasDebug, iasSyncVersion, iasRemoteServer, iasExport };

class TKalmoraApplicationState
{
public:
    bool Contains(TKalmoraApplicationStateItem AItem) const { return FBits & Bit(AItem); }
    void Include(TKalmoraApplicationStateItem AItem) { FBits |= Bit(AItem); }
    void Exclude(TKalmoraApplicationStateItem AItem) { FBits &= ~Bit(AItem); }
    bool operator==(const TKalmoraApplicationState &) const = default;

private:
    static unsigned Bit(TKalmoraApplicationStateItem AItem) { return 1u << unsigned(AItem); }
    unsigned FBits = 0;
};

// The start-up state before the command line, changed by its exact switches
// ("-debug", "/debug", "-nover", "/nover", "-remote", "/remote", "-export",
// "/export"); anything else is ignored.
TKalmoraApplicationState ParseApplicationState(const QStringList &AArguments);

// The card-payment web service's workstation values ("ZariruDarired.config").
struct TKalmoraZariruDariredConfig
{
    QString Url;
    QString AuthKey;
    QString WebID;
    QString TerminalID;
};

// The splash window shown while Start connects; the shell supplies it.
class IKalmoraSplash
{
public:
    virtual ~IKalmoraSplash() = default;
    virtual void ShowProgress(const QString &AText) = 0;
};

// A picture list that is drawn when it is first read: drawing every list of
// the data module took a fifth of the start to the sign-in dialog, which
// shows one picture. It reads like the list it holds; screens that keep a
// pointer to a list take its address as usual (the address of the list, drawn
// by then, which stays filled through later rescaling). Main thread only,
// like the screens that read it.
class TKalmoraLazyImageList
{
public:
    TKalmoraLazyImageList() = default;
    TKalmoraLazyImageList(const TKalmoraLazyImageList &) = delete;
    TKalmoraLazyImageList &operator=(const TKalmoraLazyImageList &) = delete;

    // The list is drawn by ABuild on its next read; a list read before is
    // drawn at once, since screens may hold a pointer to it.
    void Rebuild(std::function<QList<QImage>()> ABuild)
    {
        FBuild = std::move(ABuild);
        if (FBuilt)
            FList = FBuild();
    }
    TKalmoraLazyImageList &operator=(QList<QImage> AList)
    {
        FList = std::move(AList);
        FBuilt = true;
        return *this;
    }
    const QList<QImage> &List() const
    {
        if (!FBuilt) {
            FBuilt = true;
            if (FBuild)
                FList = FBuild();
        }
        return FList;
    }
    operator const QList<QImage> &() const { return List(); }
    const QList<QImage> *operator&() const { return &List(); }
    bool isEmpty() const { return List().isEmpty(); }
    qsizetype size() const { return List().size(); }
    const QImage &at(qsizetype AIndex) const { return List().at(AIndex); }
    const QImage &first() const { return List().first(); }
    const QImage *constData() const { return List().constData(); }
    QImage value(qsizetype AIndex) const { return List().value(AIndex); }
    friend bool operator==(const TKalmoraLazyImageList &A, const TKalmoraLazyImageList &B) { return A.List() == B.List(); }
    friend bool operator==(const TKalmoraLazyImageList &A, const QList<QImage> &B) { return A.List() == B; }

private:
    mutable QList<QImage> FList;
    mutable bool FBuilt = false;
    std::function<QList<QImage>()> FBuild;
};

class TKalmoraGlobalResources : public TKalmoraCustomResources
{
public:
    // DataModuleCreate: reads the command line (AArguments without the
    // program name) and the workstation's configuration files in the working
    // folder.
    explicit TKalmoraGlobalResources(const QStringList &AArguments, QObject *parent = nullptr);
    ~TKalmoraGlobalResources() override;

    // ---- start-up ------------------------------------------------------
    // 1 ready, 0 connection failed (ask for a server again), -1 end the
    // program; other failures raise EKalmoraException.
    int Start(int ACountryID, const QString &AServerName, const QString &AHost, int APort);
    void Stop();

    // ---- request API -----------------------------------------------------
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override;
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override;
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override;
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override;
    QVariant OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                       TDataSet *&ds) override;
    TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override;
    QThread *CallFuncAsync(QObject *AHandle, const QString &AServiceName, const QString &AFunc,
                           const QVariantList &Args, bool AStart = true);
    QThread *OpenQueryAsync(QObject *AHandle, const QString &AServiceName, const QString &AFunc,
                            const QStringList &Params, const QVariantList &Args, bool AStart = true);
    TDataSet *GetDataSet(int AIndex) const;
    void ClearDataSets();
    void ApplyChange(const QString &dsName, TDataSet *ds);
    bool CheckHeartbeat(bool ForceAHeartbeat);
    QString LookUpFees(int LocationID, bool IncludePackages);

    // Runs one server call under the retry rules: deadlocks are tried again
    // after a pause, then the user is asked; errors of another kind raise
    // EKalmoraException; errors without kind are put to the user at once; a
    // session-gone middleware error (code -1) passes unchanged. ACall is
    // repeated as often as needed; a refusal raises the silent abort.
    void CallWithRetry(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                       const std::function<void()> &ACall);
    // A request of the screens: nothing without a connection; otherwise the
    // heartbeat is checked and ACall runs under the retry rules.
    void ServerRequest(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                       const std::function<void()> &ACall);

    // The failed-call question: true for "&Retry", anything else aborts silently.
    bool Retry(const QString &AMessage, const QString &AServiceName, const QString &AFunc, const QVariantList &Args);
    // A request the server refused: its words with OK alone (sending it again
    // would only be refused again), then the silent abort.
    [[noreturn]] void Refused(const QString &AMessage, const QString &AServiceName, const QString &AFunc);
    // The failed-resolve question: true for "&Retry", false otherwise.
    bool Retry(const std::exception &E, const QString &AServiceName, TDataSet *ds);
    // The "System Error" report of an error no screen handled.
    void RaiseException(const std::exception &E) override;
    // The message board, modal.
    void ShowBillBoard(const QString &AText) override;
    // The transport client's error event (worker threads, resolving changes).
    void DataResolveQueryError(QObject *Sender, const QString &AMessage, bool &ARetry);

    // ---- messages, hints, wait box ----------------------------------------
    int ShowMessage(TMsgDlgType DlgType, const QString &Title, const QString &Instruction,
                    const QString &Content) override;
    using TKalmoraCustomResources::ShowConfirmation;
    bool ShowConfirmation(const QString &ATitle, const QString &AContent, const QString &AInstruction,
                          bool AContinue = false) override;
    bool ShowValidation(const QString &Instruction, const QString &Content) override;
    void ShowHint(TMsgDlgType MsgType, QWidget *AControl, const QRect *ARect, const QString &AHeader,
                  const QString &AMessage);
    void ShowHintAt(TMsgDlgType MsgType, QWidget *AControl, const QRect *ARect, const QString &AHeader,
                    const QString &AMessage);
    void HideMessage();
    // A task dialog a screen built, run as the messages are (tests answer it
    // through TaskDialogRunner).
    int RunTaskDialog(TKTaskDialog &ADialog);
    void BalloonHintClose(QObject *Sender);
    void BeginWait(const QString &Prompt, int Min = 0, int Max = 0, bool ShowProgress = false,
                   bool ShowProgressLabel = false) override;
    void EndWait(bool ForceTerminate = false) override;
    void WaitForNext() override;
    int WaitCount() const { return FWaitCount; }
    TKalmoraProgressWaitDialogForm *ProgressDialog() const { return FProgressDialog; }
    void OpenFile(QWidget *Handle, const QString &AFileName);
    void SpellCheckShowEndMessage(QObject *Sender);

    // ---- look ----------------------------------------------------------
    QFont SystemFont() const { return FSystemFont; }
    int ScaledSystemFontSize() const { return FScaledSystemFontSize; }
    void SetScaledSystemFontSize(int Value) { FScaledSystemFontSize = Value; }
    double ScaleFactor() const { return FScaleFactor; }
    void UpdateSystemFont();
    void ResizeImages(double Scale);
    TKControlFocus *ControlFocus() const { return FControlFocus; }
    // Grid colour schemes that screens use by name (owned by the module).
    TKGlassyStyleRender *BlueGridSchema = nullptr;
    TKGlassyStyleRender *GreenGridSchema = nullptr;
    TKGlassyStyleRender *OrangeGridSchema = nullptr;
    TKGlassyStyleRender *RoyalGridSchema = nullptr;
    TKFlatStyleRender *FlatGridScheme = nullptr;
    TKFlatStyleRender *FlatGridScheme_ReadOnly = nullptr;
    TKFlatStyleRender *gstFlatStyle = nullptr;
    // Footer drawing of both flat schemes.
    void FlatGridSchemeDrawColumnFooter(QObject *Sender, TKCustomColumn *AColumn, QPainter &ACanvas, QRect &ARect,
                                        bool DrawGrid, bool &Handled);
    void FlatGridSchemeDrawFooterSplitter(QObject *Sender, QWidget *AGrid, QPainter &ACanvas, const QRect &ARect,
                                          bool &Handled);
    TKBalloonHint *BalloonHint() const { return FBalloonHint; }

    // ---- image lists -----------------------------------------------------
    // Each list is drawn when it is first read (TKalmoraLazyImageList).
    // Working lists at the current display scale, used by name by screens
    // and the theme (lists of equally sized pictures).
    TKalmoraLazyImageList imgToolBars;
    TKalmoraLazyImageList imgEditor;
    TKalmoraLazyImageList imgModules;
    TKalmoraLazyImageList imgSchedule;
    // Large screen pictures (caption bar, sign-in), note types of the notes
    // strip and the row states of list screens.
    TKalmoraLazyImageList imgModules32;
    TKalmoraLazyImageList imgNotes;
    TKalmoraLazyImageList imgStatus;
    // The show (0) and hide (1) pictures of the button beside password edits.
    TKalmoraLazyImageList imgPassword;
    // Check marks drawn inside the box of check boxes and check-box columns:
    // 0 unchecked, 1 unchecked and hot, 2 checked, 3 checked and disabled.
    TKalmoraLazyImageList imgCheckBoxes;
    // Unscaled originals every rescaling starts from.
    TKalmoraLazyImageList imgToolBars16;
    TKalmoraLazyImageList imgEditor16;
    TKalmoraLazyImageList imgModules16;
    TKalmoraLazyImageList imgSchedule16;
    // Rebuilds ATarget from ASource at AFactor (for pictures that have no icon
    // file to draw again from): copies at 1, otherwise every
    // picture resampled to the source size scaled (never below it).
    static void ScaleImageList(const QList<QImage> &ASource, QList<QImage> &ATarget, double AFactor);

    // ---- spelling -------------------------------------------------------
    void LoadDictionaries();
    bool DictionariesInstalled() const;
    TKalmoraSpellChecker *SpellCheck() const { return FSpellCheck.get(); }

    // ---- properties ------------------------------------------------------
    const QStringList &CauseOfInjury() const { return FCauseOfInjury; }
    const QStringList &Months() const { return FMonths; }
    const QStringList &ViewTypes() const { return FViewTypes; }
    TKalmoraApplicationState ApplicationState() const { return FApplicationState; }
    const QString &ServerName() const { return FServerName; }
    void SetServerName(const QString &Value) { FServerName = Value; }
    const QString &Version() const { return FVersion; }
    void SetVersion(const QString &Value) { FVersion = Value; }
    // The workstation configuration, nullptr when neither file exists.
    QDomDocument *Config() const { return FConfig.get(); }
    // The file the configuration is written back to.
    QString ConfigFileName() const;
    const TKalmoraZariruDariredConfig &ZariruDarired() const { return FZariruDarired; }

    // ---- outside services --------------------------------------------------
    // Card payments through the card-payment web service when this workstation
    // is configured for it, else through the local card program. True when the
    // payment may be recorded.
    bool XChargePurchase(TKalmoraPayment &APayment);
    bool XChargeReturn(TKalmoraPayment &APayment);
    // The texting, booking and outcomes connectors, made on first use.
    TKalmoraOutsideServices &OutsideServices();

private:
    TKalmoraCardPayments CardPayments();

public:
    TKalmoraAppTransportClient *Client() const { return FClient; }
    TKalmoraWordDocuments *WordDocuments() const { return FWordDocuments.get(); }
    TKalmoraAppTransportClient *TransportClient() const override { return FClient; }

    // ---- seams of the shell and of tests -----------------------------------
    // Shows a task dialog modally and answers its modal result.
    std::function<int(TKTaskDialog &)> TaskDialogRunner;
    // The pause between deadlock attempts.
    std::function<void(int AMilliseconds)> Pause;
    // Whether this program is the active application (the wait box shows only then).
    std::function<bool()> ApplicationActive;
    // The program's file version ("3.0.0.1"); the build check compares its last part.
    std::function<QString()> ProgramFileVersion;
    // Creates the start-up splash; unset, Start shows none.
    std::function<std::unique_ptr<IKalmoraSplash>()> CreateSplash;
    // Opens a document with the desktop's program; false when it could not.
    std::function<bool(const QString &AFileName)> ShellOpen;

protected:
    // "DEADLOCK_RETRY_COUNT" and "DEADLOCK_RETRY_INTERVAL" (seconds) of the
    // global settings; tests replace them.
    virtual int DeadlockRetryCount() const;
    virtual double DeadlockRetryInterval() const;
    // Whether the signed-in user holds a right at a location.
    bool UserGranted(int AModuleID, int APermission, int ALocationID) const;

private:
    void PrepareTaskDialog(TKTaskDialog &ADialog) const;
    void ReadConfigFiles();
    void CreateGridSchemes();
    void CreateImageLists();
    void DrawImageListsAt(double Scale);

    TKalmoraAppTransportClient *FClient = nullptr; // child of this module
    QFont FSystemFont;
    int FScaledSystemFontSize = 9;
    double FScaleFactor = 1.0;
    std::unique_ptr<QDomDocument> FConfig;
    QString FConfigFileName;
    QStringList FCauseOfInjury, FMonths, FViewTypes;
    int FWaitCount = 0;
    QPointer<TKalmoraProgressWaitDialogForm> FProgressDialog;
    TKalmoraApplicationState FApplicationState;
    QString FServerName;
    QString FVersion;
    TKalmoraZariruDariredConfig FZariruDarired;
    TKControlFocus *FControlFocus = nullptr;
    TKBalloonHint *FBalloonHint = nullptr;
    std::unique_ptr<TKalmoraSpellChecker> FSpellCheck;
    std::unique_ptr<TKalmoraWordDocuments> FWordDocuments;
    std::unique_ptr<TKalmoraZariruDarired> FCardService;
    std::unique_ptr<TKalmoraOutsideServices> FOutsideServices;
};

extern TKalmoraGlobalResources *KalmoraGlobalResources;
// The month list ("January=1" to "December=12"): the program's, or the
// English names while no program resources exist.
QStringList KalmoraMonthItems();
// The central data module when the resources object is one; tests may use a
// plainer resources object, and then this is null.
TKalmoraGlobalResources *GlobalResources();

// The product theme applied by every dialog and screen when it is created.
void ApplyKalmoraTheme(QWidget *AWinControl, double Scale);
