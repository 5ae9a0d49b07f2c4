// Modules: every screen is a module class registered by name, by ID (plus
// group index) and by category; the module manager opens instances of them
// with named context values, keeps the back/next history and tells the host
// through its events where forms are created and shown. A module form turns
// that lifecycle into view events and launches other screens by name or ID.
//
// A module class describes itself through static functions that each class
// redeclares as needed (ID, ModuleName, FormClass, ...); the class reference
// `TKCustomModuleClass` answers them for the class without an instance.
// Contexts are the Q_PROPERTYs a module class declares.
//
//   class TMyModule : public TKCustomModule {
//       Q_OBJECT
//       Q_PROPERTY(int ClientID MEMBER FClientID)
//   public:
//       using TKCustomModule::TKCustomModule;
//       static int ID() { return 20010; }
//       static QString ModuleName() { return QStringLiteral("M_A_1"); }
//       static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TMyForm>(); }
//       int FClientID = 0;
//   };
//   static TKModuleRegistrar<TMyModule> registrar;
#pragma once

#include "Exceptions.h"
#include "Modules/OrbelForms.h"

#include <QList>
#include <QPointer>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <type_traits>

class TKCustomModule;
class TKCustomModuleForm;
class TKModuleManager;
class TStringList;

// Raised for registry and context errors.
class ECustomModuleException : public Exception
{
public:
    using Exception::Exception;
};

// Class reference of module forms (forms derived from TKCustomModuleForm).
class TKCustomModuleFormClassInfo : public TCustomFormClassInfo
{
};
using TKCustomModuleFormClass = const TKCustomModuleFormClassInfo *;

template <class T>
TKCustomModuleFormClass ModuleFormClassOf()
{
    static_assert(std::is_base_of_v<TKCustomModuleForm, T>, "a module form derives from TKCustomModuleForm");
    return &TFormClassOf<T, TKCustomModuleFormClassInfo>::Instance();
}

// Class reference of modules: the class-level operations and construction.
class TKCustomModuleClassInfo
{
public:
    virtual ~TKCustomModuleClassInfo() = default;
    virtual int ID() const = 0;
    virtual int GroupIndex() const = 0;
    virtual QString Category() const = 0;
    virtual QString Caption() const = 0;
    virtual QString HotKey() const = 0;
    virtual int GroupID() const = 0;
    virtual QString Func() const = 0;
    virtual TKCustomModuleFormClass FormClass() const = 0;
    virtual QString ModuleName() const = 0;
    virtual const QMetaObject *MetaObject() const = 0;
    // A new instance owned by AOwner (not enabled).
    virtual TKCustomModule *Create(QObject *AOwner) const = 0;

protected:
    // Tells a new instance which class made it.
    static void SetClassOf(TKCustomModule *AModule, const TKCustomModuleClassInfo *AClass);
};
using TKCustomModuleClass = const TKCustomModuleClassInfo *;

// Registry routines.
// Visible, enabled and focusable.
bool CanTakeFocus(const QWidget *AControl);
void RegisterModuleClass(TKCustomModuleClass AModuleClass);
void UnregisterModuleClass(TKCustomModuleClass AModuleClass);
bool IsModuleNameRegistered(const QString &AModuleName);
bool IsModuleIDRegistered(int ID, int GroupIndex);
// The registered class whose metaobject is AMetaObject (null when none).
TKCustomModuleClass FindModuleClass(const QMetaObject *AMetaObject);
// Every registered class, each once.
QList<TKCustomModuleClass> RegisteredModuleClasses();

enum TKModuleViewState { vsNone, vsUpdating };

// Messages of module forms (posted or sent to the form).
constexpr int WM_VIEWACTIVATE = 0x8801;
constexpr int WM_VIEWDEACTIVATE = 0x8802;
constexpr int WM_VIEWUPDATE = 0x8804;
// WM_VIEWUPDATE's wParam for a refresh posted from outside the screen.
constexpr int KViewRefreshPosted = 1;
constexpr int WM_VIEWSHOW = 0x8807;

class TKCustomModule : public QObject
{
    Q_OBJECT
    friend class TKModuleManager;
    friend class TKCustomModuleForm;

public:
    explicit TKCustomModule(QObject *AOwner = nullptr);
    ~TKCustomModule() override;

    // Class-level operations of the base; module classes redeclare them.
    static int ID() { return -1; }
    static int GroupIndex() { return 0; }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static QString HotKey() { return QString(); }
    static int GroupID() { return -1; }
    static QString Func() { return QString(); }
    static TKCustomModuleFormClass FormClass() { return nullptr; }
    static QString ModuleName() { return QString(); }

    // The class reference of this instance. On an instance, ask it rather
    // than the static functions above, which answer for the static type.
    TKCustomModuleClass ClassType() const;

    bool Actived() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    TKCustomModuleForm *Form() const { return FForm; }
    bool Suspended() const { return FSuspended; }
    // Name of the form control that last had the focus.
    QString ActiveControl() const { return FActiveControl; }

    // Contexts: the published properties of the module class.
    QVariant GetContexts(const QString &AName) const;
    void SetContexts(const QString &AName, const QVariant &Value);
    bool ContextExists(const QString &AName) const;
    void ChangeContexts(const QStringList &Params, const QVariantList &Args);

    // True when the module class, or else its form class, publishes AFunc.
    bool Exists(const QString &AFunc) const;
    // A server function (AServiceName given) or a host function performed by
    // the host for this module; Null without a manager or handler.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args = {});

    virtual void InitializeView();
    virtual TModalResult Execute();
    virtual bool Restore();
    virtual void Activate();
    virtual void Deactivate();
    void Suspend();
    void Resume();
    void SelectFirst(QWidget *AControl = nullptr);
    // Refreshes the form's views after the current event (Refresh) or before
    // returning (Update).
    void Refresh();
    void Update();
    bool DoPrepare();

    void BeginRead() { FSync.lockForRead(); }
    void EndRead() { FSync.unlock(); }
    void BeginWrite() { FSync.lockForWrite(); }
    void EndWrite() { FSync.unlock(); }

    // Forwarders to the owning manager; nothing without one.
    void Close();
    void Close(const QString &AModuleName, const QStringList &Params, const QVariantList &Values);
    void Close(int AModuleID, int AGroupIndex, const QStringList &Params, const QVariantList &Values);
    bool GotoModule(int Step);
    bool GotoModule(const QString &AModuleName, bool StayOnTop);
    bool GotoModule(int AModuleID, int AGroupIndex, bool StayOnTop);
    TKCustomModule *InsertModule(const QString &AModuleName, TKCustomModule *AModule, const QStringList &Params,
                                 const QVariantList &Args);
    TKCustomModule *InsertModule(int AModuleID, int AGroupIndex, TKCustomModule *AModule,
                                 const QStringList &Params, const QVariantList &Args);
    void EnableModule(int AModuleID, bool AEnabled);
    // The history entry Delta places away from this instance.
    TKCustomModule *NextModule(int Delta) const;

    TKModuleManager *Manager() const;

protected:
    TModalResult ShowModule(TKCustomModuleClass AModuleClass, const QStringList &Params, const QVariantList &Args);
    TModalResult ShowModule(int AModuleID, int AGroupIndex, const QStringList &Params, const QVariantList &Args);
    TModalResult ShowModule(const QString &AModuleName, const QStringList &Params, const QVariantList &Args);
    TModalResult ShowModule(int AModuleID, int AGroupIndex, TKCustomModuleForm *AModuleForm,
                            const QStringList &Params, const QVariantList &Args);

private:
    void SetForm(TKCustomModuleForm *AForm);

    TKCustomModuleClass FClass = nullptr;
    QPointer<TKCustomModuleForm> FForm;
    QString FActiveControl;
    bool FEnabled = false;
    bool FSuspended = false;
    QReadWriteLock FSync{QReadWriteLock::Recursive};

    friend class TKCustomModuleClassInfo;
};

// The class reference of module class T.
template <class T>
class TKModuleClassOf final : public TKCustomModuleClassInfo
{
    static_assert(std::is_base_of_v<TKCustomModule, T>, "a module class derives from TKCustomModule");

public:
    static const TKModuleClassOf &Instance()
    {
        static const TKModuleClassOf info;
        return info;
    }
    int ID() const override { return T::ID(); }
    int GroupIndex() const override { return T::GroupIndex(); }
    QString Category() const override { return T::Category(); }
    QString Caption() const override { return T::Caption(); }
    QString HotKey() const override { return T::HotKey(); }
    int GroupID() const override { return T::GroupID(); }
    QString Func() const override { return T::Func(); }
    TKCustomModuleFormClass FormClass() const override { return T::FormClass(); }
    QString ModuleName() const override { return T::ModuleName(); }
    const QMetaObject *MetaObject() const override { return &T::staticMetaObject; }
    TKCustomModule *Create(QObject *AOwner) const override
    {
        auto *module = new T(AOwner);
        SetClassOf(module, this);
        return module;
    }
};

template <class T>
TKCustomModuleClass ModuleClassOf()
{
    return &TKModuleClassOf<T>::Instance();
}

// Registers at load time; a refused class is reported and left out. Answers
// whether the class has to be unregistered at unload.
bool RegisterAtLoad(TKCustomModuleClass AModuleClass);

// Registers module class T while the program loads and removes it again
// when it unloads: one static instance per module class.
template <class T>
class TKModuleRegistrar
{
public:
    TKModuleRegistrar() { FRegistered = RegisterAtLoad(ModuleClassOf<T>()); }
    ~TKModuleRegistrar()
    {
        if (FRegistered)
            UnregisterModuleClass(ModuleClassOf<T>());
    }
    TKModuleRegistrar(const TKModuleRegistrar &) = delete;
    TKModuleRegistrar &operator=(const TKModuleRegistrar &) = delete;

private:
    bool FRegistered = false;
};

using TKViewNotifyEvent = std::function<void(QObject *Sender, TKCustomModule *AModule)>;
using TKViewPrepareEvent = std::function<void(QObject *Sender, TKCustomModule *AModule, bool &Prepared)>;

class TKCustomModuleForm : public TCustomForm
{
    Q_OBJECT
public:
    explicit TKCustomModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKCustomModuleForm() override;

    TKCustomModule *Module() const;
    TKModuleViewState State() const { return FState; }

    TModalResult Launch(int AModuleID, int AGroupIndex, const QStringList &Params = {},
                        const QVariantList &Args = {});
    TModalResult Launch(const QString &AModuleName, const QStringList &Params = {}, const QVariantList &Args = {});
    TModalResult Launch(TKCustomModuleClass AModuleClass, const QStringList &Params = {},
                        const QVariantList &Args = {});
    TModalResult Launch(int AModuleID, int AGroupIndex, TKCustomModuleForm *AModuleForm,
                        const QStringList &Params = {}, const QVariantList &Args = {});

    virtual void DoViewActivate();
    virtual void DoViewDeactivate();
    virtual void DoViewInitialize();
    virtual void DoViewShowing();
    virtual void DoViewSuspend();
    virtual void DoViewResume();
    virtual void DoViewPrepare(TKCustomModule *AModule, bool &Prepared);

    TKViewNotifyEvent OnViewActivate;
    TKViewNotifyEvent OnViewDeactivate;
    TKViewNotifyEvent OnViewInitialize;
    TKViewNotifyEvent OnViewShowing;
    TKViewNotifyEvent OnViewSuspend;
    TKViewNotifyEvent OnViewResume;
    TKViewPrepareEvent OnViewPrepare;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void DoClose(TCloseAction &Action) override;

private:
    void ViewUpdate();
    void RememberFocus(QWidget *now);
    // A refresh posted from outside the screen (a change another workstation
    // pushed, another screen's update) that arrives while a modal dialog is
    // open waits until the dialog has closed: what the dialog was opened for
    // stays as it found it. True when it waits.
    bool DeferUnderModal();

    TKModuleViewState FState = vsNone;
    QPointer<QObject> FModalWatch;
};

enum TKModulePosition { spFront, spBehind, spStayOnTop };
enum TKModuleOption { moIgnoreIfNoFormClass = 0x1, moCloseAfterExecute = 0x2 };
Q_DECLARE_FLAGS(TKModuleOptions, TKModuleOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TKModuleOptions)

class TKModuleManager : public QObject
{
    Q_OBJECT
    friend class TKCustomModule;

public:
    explicit TKModuleManager(QObject *AOwner = nullptr);
    ~TKModuleManager() override;

    // Registry look-ups.
    static TKCustomModuleClass ModuleByName(const QString &AModuleName);
    static TKCustomModuleClass ModuleByID(int ID, int GroupIndex);
    static TKCustomModuleClass ModuleByKey(int Key, Qt::KeyboardModifiers Shift);
    // The registry's own list (objects: classes); never change or free it.
    static TStringList *ModulesByCategory(const QString &ACategory);
    static int ModuleCount();
    static void InstallModule(TKCustomModuleClass AModuleClass);
    void UninstallModule(TKCustomModuleClass AModuleClass);

    TModalResult ShowModule(const QString &AModuleName, const QStringList &Params = {}, const QVariantList &Args = {});
    TModalResult ShowModule(int AModuleID, int GroupIndex, const QStringList &Params = {},
                            const QVariantList &Args = {});
    TModalResult ShowModule(TKCustomModuleClass AModuleClass, const QStringList &Params = {},
                            const QVariantList &Args = {});
    TModalResult ShowModule(int AModuleID, int GroupIndex, TKCustomModuleForm *AModuleForm,
                            const QStringList &Params = {}, const QVariantList &Args = {});
    TKCustomModule *InsertModule(const QString &AModuleName, TKCustomModule *AModule,
                                 const QStringList &Params = {}, const QVariantList &Args = {});
    TKCustomModule *InsertModule(int AModuleID, int AGroupIndex, TKCustomModule *AModule,
                                 const QStringList &Params = {}, const QVariantList &Args = {});

    bool GotoModule(int Delta);
    bool GotoModule(int AModuleID, int AGroupIndex, bool StayOnTop);
    bool GotoModule(const QString &AModuleName, bool StayOnTop);
    TKCustomModule *NextModule(int FromIndex, int Delta) const;
    int IndexOf(const TKCustomModule *AModule) const;
    bool IsFirstModule(const TKCustomModule *AModule = nullptr) const;
    bool IsLastModule(const TKCustomModule *AModule = nullptr) const;
    bool Exists(const QString &AFunc, const TKCustomModule *AModule = nullptr) const;

    void CloseModule(const QString &AModuleName, const QStringList &Params = {}, const QVariantList &Values = {});
    void CloseModule(int AModuleID, int AGroupIndex, const QStringList &Params = {},
                     const QVariantList &Values = {});
    void Close();
    void EnableModule(int AModuleID, bool AEnabled);

    void Activate();
    void Deactivate();
    void Suspend();
    void Resume();
    void Update();
    bool Restore();
    void UpdateAll();

    void Start();
    void Stop();

    TKCustomModule *ActiveModule() const;
    int ActiveCount() const;
    TKCustomModule *GetActiveModules(int Index) const;
    TKCustomModuleForm *ActiveForm() const;
    int ID() const;
    QWidget *MainForm() const { return FMainForm; }
    void SetMainForm(QWidget *value) { FMainForm = value; }
    TKModuleOptions Options() const { return FOptions; }
    void SetOptions(TKModuleOptions value) { FOptions = value; }

    std::function<void(TKModuleManager *Sender, TKCustomModuleClass AModuleClass, bool &Allow)> OnAuthenticateModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule, TKCustomModuleFormClass AFormClass,
                       TKCustomModuleForm *&AForm)>
        OnCreateForm;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule)> OnChange;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule)> OnInitModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule, bool &Prepared)> OnPrepareModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule, TModalResult &AModalResult)> OnShowModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule)> OnExecuteModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule)> OnActivateModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule)> OnDeactivateModule;
    std::function<void(TKModuleManager *Sender, TKCustomModule *SrcModule, TKCustomModule *DestModule, bool &Allow)>
        OnChanging;
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule, TKModulePosition &Position)>
        OnModulePosition;
    std::function<void(TKModuleManager *Sender, int AModuleID, bool Enabled)> OnEnableModule;
    // Routed by the host to the request API (service given) or to a host
    // function (service empty); the handler sets Result.
    std::function<void(TKModuleManager *Sender, TKCustomModule *AModule, const QString &AService,
                       const QString &AFunc, const QVariantList &Args, QVariant &Result)>
        OnModuleCallFunc;
    std::function<void(TKModuleManager *Sender)> OnStart;
    std::function<void(TKModuleManager *Sender)> OnStop;

protected:
    TKCustomModule *CreateModuleByName(const QString &AModuleName);
    TKCustomModule *CreateModuleByID(int AModuleID, int AGroupIndex);
    TKCustomModule *CreateModuleInstance(TKCustomModuleClass AModuleClass);
    void DoCreateForm(TKCustomModule *AModule);
    TModalResult ShowNewModule(TKCustomModule *AModule, const QStringList &Params, const QVariantList &Args);
    TModalResult OpenModule(TKCustomModule *AModule, bool *APrepareRefused = nullptr);
    TModalResult SwitchToModule(TKCustomModule *AModule, bool AReactivateOnFailure = true);
    bool SwitchToExisting(TKCustomModule *AModule, bool StayOnTop);
    TKCustomModule *PlaceBefore(TKCustomModule *ANewModule, TKCustomModule *AModule, const QStringList &Params,
                                const QVariantList &Args);
    void CloseModuleInstance(TKCustomModule *AModule);
    void CloseAll();

    virtual bool DoChanging(TKCustomModule *SrcModule, TKCustomModule *DestModule);
    virtual void DoChange(TKCustomModule *AModule);
    virtual void DoInitModule(TKCustomModule *AModule);
    virtual bool DoPrepareModule(TKCustomModule *AModule);
    virtual void DoActivateModule(TKCustomModule *AModule);
    virtual void DoDeactivateModule(TKCustomModule *AModule);
    virtual void DoExecuteModule(TKCustomModule *AModule);
    virtual void DoEnableModule(int AModuleID, bool AEnabled);
    virtual QVariant DoModuleCallFunc(TKCustomModule *AModule, const QString &AService, const QString &AFunc,
                                      const QVariantList &Args);

private:
    template <class Match>
    void CloseMatching(Match match, const QStringList &Params, const QVariantList &Values);
    void FreeEntriesAfterActive();
    void AbandonModule(TKCustomModule *AModule, TKCustomModule *APrevious, bool APreviousDeactivated);
    void ReactivateModule(TKCustomModule *AModule);
    void Remove(TKCustomModule *AModule);

    mutable QRecursiveMutex FLock;
    QList<TKCustomModule *> FMRUModuleList;
    TKCustomModule *FActiveModule = nullptr;
    QPointer<QWidget> FMainForm;
    TKModuleOptions FOptions = moCloseAfterExecute;
};
