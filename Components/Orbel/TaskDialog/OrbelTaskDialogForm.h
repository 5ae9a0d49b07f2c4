// The library's own drawing of a task dialog: a white dialog with an icon, a
// large blue instruction, the content, optional radio buttons, progress bar,
// expandable details and command links, a grey button band with the
// verification box, and a footer. It reads every setting from the component,
// reports clicks through the component's events and answers the pressed
// button's ID as its result. Sizes come from dialog units of the font's
// average character width, as the system's own dialogs measure them.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QTimer;
class TKTaskDialogButton;

// Colours of the form (0x00BBGGRR).
constexpr TColor TaskDialogInstructionColor = 0xC45300;
constexpr TColor TaskDialogLinkBorderColor = 0xFFE16C;
constexpr TColor TaskDialogBandColor = 0xF0F0F0;
constexpr TColor TaskDialogLineColor = 0xDFDFDF;
// Frame drawn inside the client edges; clNone draws none.
extern TColor TaskDialogFrameColor;
// Tick of the dialog's timer in milliseconds.
extern int TaskDialogTimerInterval;

// The instruction line: word-wrapped text painted exactly as it was measured,
// so a measured size always holds the whole text; "&" is shown as it stands.
class TKTaskDialogLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TKTaskDialogLabel(QWidget *AParent = nullptr);
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    // Size of Text word-wrapped within Width in this label's font.
    QSize MeasureCaption(const QString &Text, int Width) const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QString FCaption;
    TColor FFontColor = clWindowText;
};

class TKTaskDialogCustomForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKTaskDialogCustomForm(QWidget *AParent = nullptr);
    ~TKTaskDialogCustomForm() override;

    void BuildTaskDialog(TKCustomTaskDialog *ATaskDialog);
    // Measures again after a live text change and lays the form out anew.
    void UpdateDialog();
    // Vertical layout; sets the client size.
    void SetPositions();
    // Presses or enables the button of that ID (common buttons answer their
    // dialog result, custom buttons 100 and up).
    void ClickButton(int ID);
    void EnableButton(int ID, bool Enabled);
    // The button of that ID, or null.
    QWidget *ButtonByID(int ID) const;

    int MinFormWidth() const { return FMinFormWidth; }
    void SetMinFormWidth(int Value) { FMinFormWidth = Value; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    // The target of the link under a point of the form, empty when none.
    QString GetLinkAt(int X, int Y) const;

    // Closing goes through OnDialogClose, which may keep the form open.
    void done(int Result) override;

    TKCustomTaskDialog *TaskDialog() const { return FTaskDialog; }
    TKTaskDialogLabel *Message = nullptr;
    QWidget *Icon() const { return FIcon; }
    const QList<QWidget *> &CommonButtonList() const { return FcmBtnList; }
    const QList<QWidget *> &CustomButtonList() const { return FcsBtnList; }
    const QList<QRadioButton *> &RadioList() const { return FRadioList; }
    TKTaskDialogButton *ExpandButton() const { return FExpandButton; }
    QCheckBox *VerificationCheck() const { return FVerificationCheck; }
    QProgressBar *ProgressBar() const { return FProgressBar; }
    // The common button made default (null when none).
    QWidget *DefaultCommonButton() const { return FDefaultButton; }
    int HorzMargin() const { return FHorzMargin; }
    int VertMargin() const { return FVertMargin; }
    int HorzSpacing() const { return FHorzSpacing; }
    int VertSpacing() const { return FVertSpacing; }
    int WhiteWindowHeight() const { return FWhiteWindowHeight; }
    // Boxes of the drawn texts in client coordinates.
    QRect ContentRect() const;
    QRect ExpandedTextRect() const;
    QRect FooterTextRect() const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void CalcMetrics();
    QSize MeasureText(const QString &Text, int Width) const;
    QSize MeasureMarkup(const QString &Text, int Width) const;
    void DrawMarkup(QPainter &P, const QString &Text, const QRect &R) const;
    bool HasIcon() const { return FIcon != nullptr; }
    int ContentLeft() const;
    int ContentTop() const;
    int BandWidth() const;
    int InstructionExtent();
    void MeasureFooter();
    void PlaceRadioButtons();
    // Steps of BuildTaskDialog.
    void ShowTitle();
    QWidget *NewCommonButton(int Index, int CaptionPadding);
    void CreateCommonButtons();
    void CreateCommandLinks();
    void CreateCustomPushButtons();
    void CreateStandInOkButton();
    void CreateIconAndInstruction();
    void CreateTimerAndProgressBar(int Top);
    void CreateRadioButtons();
    void TakeCheckedRadio();
    void CreateExpander();
    void CreateVerificationBox();
    void MeasureVerification();
    void CreateFooter();
    void CreateInputControl();
    int ClientWidthNeeded() const;
    // Steps of SetPositions; Y runs down the form, Cw is the client width.
    QWidget *InputWidget() const;
    void PlaceContent(QWidget *Input, int &Cw, int &Y);
    void PlaceInputControl(QWidget *Input, int Cw, int &Y);
    void PlaceProgressBar(int Cw, int &Y);
    void PlaceExpandedText(int &Cw, int &Y);
    bool PlaceCommandLinks(int Cw, int &Y);
    int PlaceButtonBand(int Cw, int &Y, int &CustomCount);
    int BandBottom(int &Y, int BandHeight) const;
    int PlaceFooter(int Cw, int Y);
    void ButtonClicked(QWidget *Button);
    void CustomButtonClicked(int Index);
    void RadioClicked(int Index);
    void VerificationClicked();
    void ExpandClicked();
    void TimerTick();
    void CollectInput();
    void CloseCancel();
    bool HandleDialogChar(QKeyEvent *Event);
    void CopyToClipboard();
    void ClientResize(int Width, int Height);

    QPointer<TKCustomTaskDialog> FTaskDialog;
    QWidget *FIcon = nullptr;
    QPixmap FIconPixmap;
    int FHorzMargin = 0;
    int FVertMargin = 0;
    int FHorzSpacing = 0;
    int FVertSpacing = 0;
    int FButtonHeight = 0;
    int FButtonGap = 0;
    int FButtonMinWidth = 0; // measured, though 60 pixels is what applies
    int FHorzParaMargin = 0;
    QList<QWidget *> FcmBtnList;
    QList<QWidget *> FcsBtnList;
    QList<QRadioButton *> FRadioList;
    QWidget *FDefaultButton = nullptr;
    TKTaskDialogButton *FExpandButton = nullptr;
    bool FExpanded = true;
    QCheckBox *FVerificationCheck = nullptr;
    int FVerificationCaptionWidth = 0;
    QProgressBar *FProgressBar = nullptr;
    QTimer *FTimer = nullptr;
    QWidget *FFooterIcon = nullptr;
    QPixmap FFooterPixmap;
    int FContentXSize = 0;
    int FContentYSize = 0;
    int FExpTextXSize = 0;
    int FExpTextYSize = 0;
    int FExpTextTop = 0;
    int FFooterXSize = 0;
    int FFooterYSize = 0;
    int FWhiteWindowHeight = 0;
    int FClientWidth = 0;
    int FClientHeight = 0;
    int FTitleExtent = 0;
    int FCommandLinkExtent = 0;
    int FRadioExtent = 0;
    int FVerificationExtent = 0;
    int FInstructionExtent = 0;
    int FInstructionHeight = 0;
    QString FAnchor;
    int FMinFormWidth = 350;
    QLineEdit *FInputEdit = nullptr;
    QPlainTextEdit *FInputMemo = nullptr;
    QComboBox *FInputCombo = nullptr;
    QDateEdit *FInputDate = nullptr;
    QPointer<QWidget> FOldParent;
    QRect FOldGeometry;
    bool FClosing = false;
};

// Makes and builds the dialog form of a component (null for none).
TKTaskDialogCustomForm *CreateTaskDialogForm(TKCustomTaskDialog *ATaskDialog);
// Runs it modally and answers its result; the form is freed afterwards.
int ExecuteTaskDialogForm(TKCustomTaskDialog *ATaskDialog);
