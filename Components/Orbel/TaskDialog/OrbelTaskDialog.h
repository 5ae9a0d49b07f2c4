// The task dialog behind every message, question, validation prompt and error
// box of the client. A caller fills in texts, icon and buttons, calls Execute
// and reads back the pressed button, the chosen radio button and the state of
// the verification box. There is no system task dialog on this platform, so
// Execute always shows the library's own dialog form (OrbelTaskDialogForm.h).
#pragma once

#include "Grid/OrbelGridTypes.h"
#include "StringList.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QRadioButton;
class QWidget;
class TKTaskDialogCustomForm;

enum TKTaskDialogMode { tdmAutoDetect, tdmAlways };

enum TKTaskDialogOption {
    doHyperLinks,
    doCommandLinks,
    doCommandLinksNoIcon,
    doExpandedByDefault,
    doExpandedFooter,
    doAllowMinimize,
    doVerificationChecked,
    doProgressBar,
    doProgressBarMarquee,
    doTimer,
    doNoDefaultRadioButton,
    doAllowDialogCancellation
};
using TKTaskDialogOptions = TKEnumSet<TKTaskDialogOption>;

enum TKTaskDialogIcon { tiBlank, tiWarning, tiQuestion, tiError, tiInformation, tiNotUsed, tiShield };

enum TKTaskDialogFooterIcon { tfiBlank, tfiWarning, tfiQuestion, tfiError, tfiInformation, tfiShield };

enum TTaskDialogPosition { dpScreenCenter, dpOwnerFormCenter, dpMainFormCenter };

enum TInputType { itEdit, itMemo, itComboEdit, itComboList, itDate, itCustom, itNone };

enum TTaskDialogCommonButton { tcbOk, tcbYes, tcbNo, tcbCancel, tcbRetry, tcbClose };
using TTaskDialogCommonButtons = TKEnumSet<TTaskDialogCommonButton>;

enum TProgressBarState { pbsNormal, pbsError, pbsPaused };

// Dialog results of the common buttons.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;

// First IDs of custom and radio buttons (writable, as callers may renumber).
extern int TaskDialogFirstButtonID; // 100
extern int TaskDialogFirstRadioID;  // 200

using TTaskDialogButtonClickEvent = std::function<void(QObject *Sender, int ButtonID)>;
using TTaskDialogHyperlinkClickEvent = std::function<void(QObject *Sender, const QString &HRef)>;
using TTaskDialogVerifyClickEvent = std::function<void(QObject *Sender, bool Checked)>;
using TTaskDialogCloseEvent = std::function<void(QObject *Sender, bool &CanClose)>;
using TTaskDialogProgressEvent = std::function<void(QObject *Sender, int &Pos, TProgressBarState &State)>;
using TInputGetTextEvent = std::function<void(QObject *Sender, QString &Text)>;
using TInputSetTextEvent = std::function<void(QObject *Sender, const QString &Text)>;

// The "title" form of a text for a window caption: three characters
// backslash, backslash, n become a literal backslash-n; otherwise every
// backslash-n marker becomes a line feed.
QString ConvertNativeLineBreaks(const QString &Text);

// Opens a clicked link with the desktop's handler. Only web and mail
// addresses are handed on, and never with raised rights: a message text must
// not be able to start programs.
bool OpenHyperlink(const QString &HRef);

// Shows a failure of the help system in a plain error box.
void ShowExceptionMessageBox(const QString &Message);

// The application's help: called with a help context when F1 is pressed in a
// dialog that has one. Unset, F1 does nothing.
extern std::function<void(int HelpContext)> TaskDialogHelpProc;

class TKCustomTaskDialog : public QObject
{
    Q_OBJECT
public:
    explicit TKCustomTaskDialog(QObject *AOwner = nullptr);
    ~TKCustomTaskDialog() override;

    // Shows the dialog modally; answers the ID of the button that closed it.
    virtual int Execute();
    // Resets texts, buttons, icons and options for reuse (Options become empty).
    void Clear();
    // Presses, enables or disables a button of the dialog being shown.
    void ClickButton(int ButtonID);
    void EnableButton(int ButtonID, bool Enabled);
    // Buttons of the own dialog carry no shield; kept for callers.
    void ElevateButton(int ButtonID, bool Enabled);

    // Controls of the own dialog form; a descendant may supply other classes.
    virtual QWidget *CreateButton(QWidget *AOwner);
    virtual QRadioButton *CreateRadioButton(QWidget *AOwner);
    virtual void InitRadioButton(QWidget *AForm, QRadioButton *ARadioButton, const std::function<void()> &AOnClick,
                                 int AIndex);
    virtual void SetRadioButtonChecked(QRadioButton *ARadioButton, bool AState);
    virtual void SetControlText(QWidget *AControl, const QString &AText);
    virtual void SetButtonCaption(QWidget *AButton, const QString &ACaption);
    virtual void SetButtonCancel(QWidget *AButton, bool ACancel);
    virtual void SetButtonDefault(QWidget *AButton, bool ADefault);
    virtual void SetButtonModalResult(QWidget *AButton, int AModalResult);
    virtual int GetButtonModalResult(QWidget *AButton) const;

    // ---- properties -----------------------------------------------------
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    const QString &Instruction() const { return FInstruction; }
    void SetInstruction(const QString &Value);
    const QString &Content() const { return FContent; }
    void SetContent(const QString &Value);
    const QString &ExpandedText() const { return FExpandedText; }
    void SetExpandedText(const QString &Value);
    const QString &Footer() const { return FFooter; }
    void SetFooter(const QString &Value);
    const QString &ExpandControlText() const { return FExpandControlText; }
    void SetExpandControlText(const QString &Value) { FExpandControlText = Value; }
    const QString &CollapsControlText() const { return FCollapsControlText; }
    void SetCollapsControlText(const QString &Value) { FCollapsControlText = Value; }
    const QString &VerificationText() const { return FVerificationText; }
    void SetVerificationText(const QString &Value) { FVerificationText = Value; }

    TTaskDialogCommonButtons CommonButtons() const { return FCommonButtons; }
    void SetCommonButtons(TTaskDialogCommonButtons Value) { FCommonButtons = Value; }
    // One custom button per line, IDs 100, 101, ... in list order.
    TStringList *CustomButtons() { return &FCustomButtons; }
    const TStringList *CustomButtons() const { return &FCustomButtons; }
    void SetCustomButtons(const TStrings &Value) { FCustomButtons.Assign(Value); }
    void SetCustomButtons(const QStringList &Value);
    // One radio button per line, IDs 200, 201, ...
    TStringList *RadioButtons() { return &FRadioButtons; }
    const TStringList *RadioButtons() const { return &FRadioButtons; }
    void SetRadioButtons(const TStrings &Value) { FRadioButtons.Assign(Value); }
    void SetRadioButtons(const QStringList &Value);

    int DefaultButton() const { return FDefaultButton; }
    void SetDefaultButton(int Value) { FDefaultButton = Value; }
    int DefaultRadioButton() const { return FDefaultRadioButton; }
    void SetDefaultRadioButton(int Value) { FDefaultRadioButton = Value; }
    TKTaskDialogIcon Icon() const { return FIcon; }
    void SetIcon(TKTaskDialogIcon Value) { FIcon = Value; }
    const QIcon &CustomIcon() const { return FCustomIcon; }
    void SetCustomIcon(const QIcon &Value) { FCustomIcon = Value; }
    TKTaskDialogFooterIcon FooterIcon() const { return FFooterIcon; }
    void SetFooterIcon(TKTaskDialogFooterIcon Value) { FFooterIcon = Value; }
    TKTaskDialogOptions Options() const { return FOptions; }
    void SetOptions(TKTaskDialogOptions Value) { FOptions = Value; }
    TTaskDialogPosition DialogPosition() const { return FDialogPosition; }
    void SetDialogPosition(TTaskDialogPosition Value) { FDialogPosition = Value; }
    bool ApplicationIsParent() const { return FApplicationIsParent; }
    void SetApplicationIsParent(bool Value) { FApplicationIsParent = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    TKTaskDialogMode TaskDialogMode() const { return FTaskDialogMode; }
    void SetTaskDialogMode(TKTaskDialogMode Value) { FTaskDialogMode = Value; }
    int NonNativeMinFormWidth() const { return FNonNativeMinFormWidth; }
    void SetNonNativeMinFormWidth(int Value) { FNonNativeMinFormWidth = Value; }
    // The name the client's callers use for the same minimum width.
    int MinFormWidth() const { return FNonNativeMinFormWidth; }
    void SetMinFormWidth(int Value) { FNonNativeMinFormWidth = Value; }
    int ProgressBarMin() const { return FProgressBarMin; }
    void SetProgressBarMin(int Value) { FProgressBarMin = Value; }
    int ProgressBarMax() const { return FProgressBarMax; }
    void SetProgressBarMax(int Value) { FProgressBarMax = Value; }

    // The window the dialog belongs to and is centred on (null: chosen by
    // ApplicationIsParent).
    QWidget *ModalParent() const { return FModalParent; }
    void SetModalParent(QWidget *Value) { FModalParent = Value; }
    // Results, valid after Execute.
    int RadioButtonResult() const { return FRadioButtonResult; }
    bool VerifyResult() const { return FVerifyResult; }
    // The dialog form while it is shown, else null.
    TKTaskDialogCustomForm *DialogForm() const { return FDialogForm; }

    // ---- events -----------------------------------------------------------
    TNotifyEvent OnDialogCreated;
    TTaskDialogButtonClickEvent OnDialogButtonClick;
    TTaskDialogButtonClickEvent OnDialogRadioClick;
    TTaskDialogHyperlinkClickEvent OnDialogHyperlinkClick;
    TTaskDialogVerifyClickEvent OnDialogVerifyClick;
    TTaskDialogCloseEvent OnDialogClose;
    TNotifyEvent OnDialogTimer;
    TTaskDialogProgressEvent OnDialogProgress;

    // ---- input request, for descendants and the dialog form -----------------
    TInputType FInputType = itNone;
    QString FInputText;
    TStringList FInputItems;
    QPointer<QWidget> FInputControl;
    TInputGetTextEvent FOnDialogInputGetText;
    TInputSetTextEvent FOnDialogInputSetText;

private:
    friend class TKTaskDialogCustomForm;
    friend int ExecuteTaskDialogForm(TKCustomTaskDialog *ATaskDialog);
    void TextChanged();

    QString FTitle;
    QString FInstruction;
    QString FContent;
    QString FExpandedText;
    QString FFooter;
    QString FExpandControlText;
    QString FCollapsControlText;
    QString FVerificationText;
    TTaskDialogCommonButtons FCommonButtons;
    TStringList FCustomButtons;
    TStringList FRadioButtons;
    int FDefaultButton = 0;
    int FDefaultRadioButton = 200;
    TKTaskDialogIcon FIcon = tiBlank;
    QIcon FCustomIcon;
    TKTaskDialogFooterIcon FFooterIcon = tfiBlank;
    TKTaskDialogOptions FOptions{doAllowDialogCancellation};
    TTaskDialogPosition FDialogPosition = dpScreenCenter;
    bool FApplicationIsParent = true;
    int FHelpContext = 0;
    TKTaskDialogMode FTaskDialogMode = tdmAutoDetect;
    int FNonNativeMinFormWidth = 350;
    int FProgressBarMin = 0;
    int FProgressBarMax = 100;
    QPointer<QWidget> FModalParent;
    int FRadioButtonResult = 0;
    bool FVerifyResult = false;
    TKTaskDialogCustomForm *FDialogForm = nullptr; // set only while Execute runs
};

// Adds nothing but the published face; the class every caller creates.
class TKTaskDialog : public TKCustomTaskDialog
{
    Q_OBJECT
public:
    using TKCustomTaskDialog::TKCustomTaskDialog;
};
