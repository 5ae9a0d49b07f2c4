// The form container: a window that hosts one embedded form at a time (the
// main window's module area). It creates forms inside itself, replaces the
// shown form in a fixed order of events (so the host can play a transition),
// places the form by one of six alignment rules, merges the form's menu into
// the host's and closes embedded forms before their host window goes.
#pragma once

#include "Modules/OrbelForms.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <memory>

class QAction;
class QMenuBar;

enum TKFormAlign { kfaDefault, kfaNone, kfaCenter, kfaClient, kfaTopLeft, kfaMainFormCenter };

using TKFormChangeEvent =
    std::function<void(QObject *Sender, TCustomForm *OldForm, TCustomForm *NewForm, bool &CanChange)>;
using TKFormNotifyEvent = std::function<void(QObject *Sender, TCustomForm *Form)>;

// What the container keeps of a form while it is shown: the form's own
// placement settings and the show/hide handlers it takes over.
class TKFormData
{
public:
    explicit TKFormData(TCustomForm *AForm);
    // Hands the taken-over handlers and settings back to the form.
    ~TKFormData();
    TKFormData(const TKFormData &) = delete;
    TKFormData &operator=(const TKFormData &) = delete;

    void DoHide();
    void DoShow();

    QPointer<TCustomForm> FForm;
    TKFormAlign FAlign = kfaDefault;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TNotifyEvent FOnHide;
    TNotifyEvent FOnShow;
    bool FDoneShow = false;

private:
    TNotifyEvent FFormOnEnter;
    TNotifyEvent FFormOnExit;
};

// Hook on a host window: closes its embedded forms before its own OnDestroy
// handler runs.
class TKFormDestroyData
{
public:
    explicit TKFormDestroyData(TCustomForm *AForm);
    void DoFormDestroy(QObject *Sender);

    TCustomForm *FForm;
    TNotifyEvent FOnFormDestroy;
};

class TKFormContainer : public QFrame
{
    Q_OBJECT
public:
    explicit TKFormContainer(QWidget *AParent = nullptr);
    ~TKFormContainer() override;

    // Creates a form inside the container (null while a change is running).
    TCustomForm *CreateForm(TCustomFormClass AClass, QObject *AOwner = nullptr);
    void ShowForm(TCustomForm *AForm) { ShowFormEx(AForm, kfaDefault); }
    // Makes AForm the shown form; null closes the shown form.
    void ShowFormEx(TCustomForm *AForm, TKFormAlign AAlign);
    TCustomForm *CreateShowForm(TCustomFormClass AClass, QObject *AOwner = nullptr);
    TCustomForm *CreateShowFormEx(TCustomFormClass AClass, QObject *AOwner, TKFormAlign AAlign);
    void AdjustForm(bool CheckVisible);
    bool CloseQuery();
    // Called by a handler during a change: the old form's close action then
    // decides between hiding and freeing it.
    bool CheckOnClose(bool Default);

    TCustomForm *Form() const { return FForm; }
    QMargins Margin() const { return FMargin; }
    void SetMargin(const QMargins &value);
    QPixmap Background() const { return FBackground; }
    void SetBackground(const QPixmap &value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    // Invalid: the palette's window colour.
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    bool Destroying() const { return FDestroying; }

    TKFormChangeEvent OnFormChange;
    TKFormNotifyEvent OnFormCreate;
    TKFormNotifyEvent OnFormDestroy;
    TKFormNotifyEvent OnFormBeforeShow;
    TKFormNotifyEvent OnFormShow;
    TKFormNotifyEvent OnFormAfterShow;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    virtual void Paint(QPainter &Canvas);

private:
    void SetForm(TCustomForm *AForm, bool AFree);
    // Steps of SetForm.
    bool LetGoOfForm(bool AFree);
    void FocusShownForm(TCustomForm *AForm);
    void HookHostDestroy();
    TKFormAlign EffectiveAlign() const;
    TCustomForm *HostForm() const;
    QMenuBar *HostMenu() const;
    bool BeingDestroyed() const;
    void MergeMenu(TCustomForm *AForm);
    void UnmergeMenu();
    void FormDestroyed();

    QPointer<TCustomForm> FForm;
    std::unique_ptr<TKFormData> FFormData;
    QMetaObject::Connection FFormConnection;
    QList<QPointer<QAction>> FMergedActions;
    QPointer<QMenuBar> FMergedInto;
    QMargins FMargin;
    QPixmap FBackground;
    TFormBorderStyle FBorderStyle = bsNone;
    QColor FColor;
    QString FCaption;
    TKFormAlign FShowAlign = kfaDefault;
    bool FLocked = false;
    bool FDoCheckOnClose = false;
    bool FDestroying = false;
};

// Hands a key press down to every embedded form with KeyPreview below
// AControl; a handler that sets Key to 0 ends the round.
void DispatchKeyDown(QWidget *AControl, int &Key, Qt::KeyboardModifiers Shift);
// Closes (frees) every embedded form in the tree below AControl, innermost first.
void CloseContainedForms(QWidget *AControl);
TKFormDestroyData *FindFormDestroyHook(TCustomForm *AForm);
