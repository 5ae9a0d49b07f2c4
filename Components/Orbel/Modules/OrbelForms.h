// Forms of the library: a QWidget that behaves the way the screens expect a
// form to behave. A form has an owner that is not necessarily its parent
// widget (a module owns its form while the main window's work space holds
// it), a close protocol with CloseQuery and a close action, and the handful
// of events and settings the form container and the module manager rely on.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMenuBar;
class TCustomForm;

// Modal results; the values (mrNone, mrOk, ...) are those of the task
// dialog unit (TaskDialog/OrbelTaskDialog.h).
using TModalResult = int;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
// How a form follows its parent: alClient fills the parent's client area.
enum class TFormAlign { alNone, alClient };

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TCloseEvent = std::function<void(QObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(QObject *Sender, bool &CanClose)>;
using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

// A class reference for forms: lets code that only knows "some form class"
// construct one (the module manager, the form container).
class TCustomFormClassInfo
{
public:
    virtual ~TCustomFormClassInfo() = default;
    // AParent null makes a top-level window.
    virtual TCustomForm *Create(QObject *AOwner, QWidget *AParent = nullptr) const = 0;
    virtual const QMetaObject *MetaObject() const = 0;
    QString ClassName() const { return QString::fromLatin1(MetaObject()->className()); }
};
using TCustomFormClass = const TCustomFormClassInfo *;

// The class reference of form class T; T is constructible from (owner, parent).
template <class T, class Info = TCustomFormClassInfo>
class TFormClassOf final : public Info
{
public:
    static const TFormClassOf &Instance()
    {
        static const TFormClassOf info;
        return info;
    }
    TCustomForm *Create(QObject *AOwner, QWidget *AParent = nullptr) const override
    {
        return new T(AOwner, AParent);
    }
    const QMetaObject *MetaObject() const override { return &T::staticMetaObject; }
};

template <class T>
TCustomFormClass FormClassOf()
{
    return &TFormClassOf<T>::Instance();
}

class TCustomForm : public QWidget
{
    Q_OBJECT
public:
    // The owner frees the form when it goes; AParent embeds the form.
    explicit TCustomForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TCustomForm() override;

    QObject *Owner() const { return FOwner; }
    void SetOwner(QObject *AOwner);

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle value) { FFormStyle = value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value) { FWindowState = value; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    TFormAlign Align() const { return FAlign; }
    void SetAlign(TFormAlign value) { FAlign = value; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    // The control focused when the form gets the focus.
    QWidget *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(QWidget *value) { FActiveControl = value; }
    // The form's main menu; with AutoMerge its menus join the host window's
    // main menu while the form is embedded.
    QMenuBar *Menu() const;
    void SetMenu(QMenuBar *value);
    bool AutoMerge() const { return FAutoMerge; }
    void SetAutoMerge(bool value) { FAutoMerge = value; }

    // Whether the form may close now (fires OnCloseQuery).
    virtual bool CloseQuery();
    // Asks CloseQuery, then runs the close handling and applies its action.
    void Close();
    // Frees the form once the events already queued have been handled.
    void Release();
    // Runs the close handling (OnClose) and answers the action it chose,
    // starting from AAction; used by containers that apply the action.
    TCloseAction CloseAction(TCloseAction AAction);
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    // Presses the window's visible, enabled default button (Ctrl+Enter);
    // false when there is none.
    bool PressDefaultButton();
    // True while the destructor runs.
    bool Destroying() const { return FDestroying; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown;

protected:
    virtual void DoClose(TCloseAction &Action);
    virtual void DoShow();
    virtual void DoHide();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FocusChanged(QWidget *old, QWidget *now);

    QPointer<QObject> FOwner;
    QMetaObject::Connection FOwnerConnection;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TPosition FPosition = poDefaultPosOnly;
    TFormAlign FAlign = TFormAlign::alNone;
    bool FKeyPreview = false;
    QPointer<QWidget> FActiveControl;
    QPointer<QMenuBar> FMenu;
    bool FAutoMerge = false;
    bool FClosing = false;
    bool FDestroying = false;
    bool FDefaultKeys = false;
};

// The nearest form at or above AControl (null when there is none).
TCustomForm *GetParentForm(const QWidget *AControl);
