/*
 * Builds the task dialog as a form: it creates and measures the widgets, stacks them from the top,
 * paints the texts that are not widgets, and runs the form modally. BuildTaskDialog fills the
 * button and radio lists and the extents, and SetPositions turns those into positions and the
 * client size. Painting and link lookup then work from the same stored rectangles, so a change in
 * layout has to be matched in both. Clicks, keys and the window's close end in done, where a
 * handler may refuse. Otherwise the input and the verification state are copied back to the
 * component.
 */
#include "TaskDialog/OrbelTaskDialogForm.h"

#include "Calendar/OrbelCalendars.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Graphics/OrbelGraphics.h"
#include "TaskDialog/OrbelTaskDialogButton.h"
#include "TaskDialog/OrbelTaskDialogGlyphs.h"
#include "TaskDialog/OrbelTaskDialogMarkup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

// The frame is drawn at the end of the background painting; clNone leaves it out.
TColor TaskDialogFrameColor = clGray;
// Milliseconds between ticks. It is read once, when a form creates its timer, so a later change
// reaches just the dialogs built afterwards.
int TaskDialogTimerInterval = 100;

namespace {

// One row describes one common button: its object name, its caption with the accelerator mark, and
// the result the dialog answers when it is clicked.
struct TCommonButtonInfo
{
    const char *Name;
    const char *Caption;
    int ModalResult;
};

// Index = ordinal of the common button. Close answers 8, as the component
// promises its callers, with a caption of its own.
const TCommonButtonInfo CommonButtonTable[6] = {
    {"OK", "OK", mrOk},
    {"Yes", "&Yes", mrYes},
    {"No", "&No", mrNo},
    {"Cancel", "Cancel", mrCancel},
    {"Retry", "&Retry", mrRetry},
    {"Close", "&Close", mrClose},
};

// The mnemonic flag keeps the ampersand out of the width, so "&Yes" measures like "Yes". The
// single-line flag keeps a line break from splitting the measurement.
int CaptionWidth(const QFont &Font, const QString &Caption)
{
    return QFontMetrics(Font).size(Qt::TextShowMnemonic | Qt::TextSingleLine, Caption).width();
}

// Line breaks of texts drawn plainly: CR LF, CR and LF all break the line.
QString NormalizeBreaks(QString Text)
{
    // The pair has to go first. Replacing CR first would turn "a\r\nb" into two line feeds and
    // show an empty line between a and b.
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text;
}

// The content (and instruction) drawn plainly: backslash-n markers break the
// line, unless the first one belongs to a path such as C:\new.
QString PlainBreaks(const QString &Text)
{
    QString s = Text;
    // The colon test looks at the first marker but decides for the whole text: "One\nTwo\nThree"
    // breaks twice, while a text that starts with C:\new keeps its later markers as typed too.
    if (HasLineBreakMarker(s))
        s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return NormalizeBreaks(s);
}

// The expanded text drawn plainly: every marker breaks the line.
QString PlainBreaksAlways(const QString &Text)
{
    QString s = Text;
    // No colon test here, unlike PlainBreaks, so the two are not interchangeable. Measuring and
    // painting the expanded text must both use this one, or the height reserved will not fit the
    // lines drawn.
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return NormalizeBreaks(s);
}

// Texts drawn as markup: markers and line breaks become "<br>" (a CR LF pair
// is one break).
QString MarkupBreaks(const QString &Text)
{
    QString s = Text;
    if (HasLineBreakMarker(s))
        s.replace(QLatin1String("\\n"), QLatin1String("<br>"));
    // As in NormalizeBreaks, the pair is replaced before the single characters so that it yields
    // one break and not two.
    s.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    s.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    s.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return s;
}

// Shared by the measuring and the drawing of plain text. Both must use the same wrapping and tab
// flags, otherwise the text would wrap differently from the space laid out for it.
const int PlainTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;

// The upper-case accelerator of a caption, or a null character when it has none. A doubled
// ampersand is a literal one and is stepped over as a pair: in "A && &B" the scan skips both at
// index 2 and 3, finds the mark at 5 and answers B. A lone ampersand at the very end is ignored,
// because the loop needs a character after it.
QChar MnemonicOf(const QString &Caption)
{
    for (qsizetype i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption.at(i) != QLatin1Char('&'))
            continue;
        if (Caption.at(i + 1) != QLatin1Char('&'))
            return Caption.at(i + 1).toUpper();
        ++i;
    }
    return QChar();
}

// The first visible main window among the top-level windows, else the active window. The answer
// can be null when the application has no active window, so callers must test it.
QWidget *MainForm()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

// This test splits the custom button list in two: push buttons go into the grey band, and whatever
// is not a push button is laid out as a command link in the white area.
bool IsPushButton(QWidget *W)
{
    return qobject_cast<QPushButton *>(W) != nullptr;
}

// Keeps Enter for the dialog in a memo that takes no returns.
class TMemoEnterFilter : public QObject
{
public:
    // The form is the filter's parent, so the filter is freed with it and needs no deletion of its
    // own.
    explicit TMemoEnterFilter(TKTaskDialogCustomForm *Form)
        : QObject(Form)
        , FForm(Form)
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(Event);
            // Enter with Ctrl goes through to the memo. Enter with Shift is taken from the memo as
            // well, but the form's key handler acts on an unmodified Enter alone, so that
            // combination does nothing.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
                // The form gets a fresh event while the original is swallowed by returning true.
                // The copy can live on the stack because sendEvent delivers it before returning.
                // In the form the memo still has the focus, so the key handler goes on to the
                // default button.
                QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers());
                QCoreApplication::sendEvent(FForm, &copy);
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TKTaskDialogCustomForm *FForm;
};

} // namespace

namespace OrbelTaskDialogForm {

// The common buttons (table rows) that DefButton makes the default and that
// Escape answers; DefButton is a dialog result, 0 for the usual choice or -1 for none.
void ChooseDefaultAndCancel(int DefButton, TTaskDialogCommonButtons Common, int &DefIndex, int &CancelIndex)
{
    // Both indexes are in-out: a branch that does not assign one leaves the caller's value. The
    // chosen row need not be shown, in which case no button gets the mark. With DefButton 0 and
    // the buttons Yes and No, the default becomes Yes and the cancel button No.
    auto shown = [&](TTaskDialogCommonButton b) { return Common.Contains(b); };
    switch (DefButton) {
    case -1:
        DefIndex = -1;
        break;
    case 0:
        // With neither OK nor Yes shown, Retry is named whether or not it is there; a dialog with
        // Close alone therefore gets no default button from this choice.
        DefIndex = shown(tcbOk) ? tcbOk : shown(tcbYes) ? tcbYes : tcbRetry;
        CancelIndex = shown(tcbCancel) ? tcbCancel : shown(tcbNo) ? tcbNo : tcbOk;
        break;
    case 1:
        DefIndex = shown(tcbOk) ? tcbOk : tcbYes;
        break;
    case 2:
        DefIndex = shown(tcbCancel) ? tcbCancel : tcbNo;
        break;
    case 6:
        DefIndex = shown(tcbYes) ? tcbYes : tcbOk;
        break;
    case 7:
        DefIndex = shown(tcbNo) ? tcbNo : tcbOk;
        break;
    // Results without a case here, such as a custom button's ID, keep both indexes as passed in.
    default:
        break;
    }
}

} // namespace OrbelTaskDialogForm

// ---- TKTaskDialogLabel ------------------------------------------------------

TKTaskDialogLabel::TKTaskDialogLabel(QWidget *AParent)
    : QWidget(AParent)
{
    // Lets the white that the form paints show through behind the text.
    setAttribute(Qt::WA_TranslucentBackground);
}

void TKTaskDialogLabel::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    update();
}

void TKTaskDialogLabel::SetFontColor(TColor Value)
{
    FFontColor = Value;
    update();
}

// The size the text really takes when wrapped at Width. The large height keeps the rectangle from
// limiting the lines. A word that cannot wrap may make the result wider than Width, and an empty
// text answers 0 by 0 instead of one line's height.
QSize TKTaskDialogLabel::MeasureCaption(const QString &Text, int Width) const
{
    if (Text.isEmpty())
        return QSize(0, 0);
    return QFontMetrics(font()).boundingRect(QRect(0, 0, Width, 100000), PlainTextFlags, Text).size();
}

void TKTaskDialogLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(ColorToQColor(FFontColor));
    const int align = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // The left bit is cleared before the side is added, so exactly one horizontal alignment is set
    // for either reading direction.
    p.drawText(rect(), (PlainTextFlags & ~Qt::AlignLeft) | align, FCaption);
}

// ---- TKTaskDialogCustomForm -------------------------------------------------

TKTaskDialogCustomForm::TKTaskDialogCustomForm(QWidget *AParent)
    : QDialog(AParent)
{
    // Closing must leave the form alive: ExecuteTaskDialogForm still reads the result from exec
    // and deletes the form itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(QApplication::font("QMessageBox"));
    // Without tracking, move events would arrive only while a mouse button is held, and the cursor
    // could not change over a link.
    setMouseTracking(true);
    setAutoFillBackground(false);
}

// Usually CollectInput has already returned the control, and the parent test then fails. This
// catches a form destroyed without an accepted close. It must happen here, before the base
// destructor deletes the children.
TKTaskDialogCustomForm::~TKTaskDialogCustomForm()
{
    // A caller's input control goes back where it came from, never down with the form.
    if (FTaskDialog && FTaskDialog->FInputType == itCustom && FTaskDialog->FInputControl
        && FTaskDialog->FInputControl->parentWidget() == this) {
        QWidget *c = FTaskDialog->FInputControl;
        c->hide();
        c->setParent(FOldParent);
        c->setGeometry(FOldGeometry);
    }
}

// Derives every distance from the form's font, with horizontal values in quarters of the average
// letter width and vertical ones in eighths of the line height. With an average of 6 and a height
// of 16, the margins are 12 and 16, the spacings 15 and 20, the button height 28 and the button
// gap 6. It has to run before any widget is created, as the creating methods read these values.
void TKTaskDialogCustomForm::CalcMetrics()
{
    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int avgWidth = fm.horizontalAdvance(letters) / 52;
    const int height = fm.height();
    FHorzMargin = KMulDiv(8, avgWidth, 4);
    FVertMargin = KMulDiv(8, height, 8);
    FHorzSpacing = KMulDiv(10, avgWidth, 4);
    FVertSpacing = KMulDiv(10, height, 8);
    FButtonHeight = KMulDiv(14, height, 8);
    FButtonGap = KMulDiv(4, avgWidth, 4);
    FButtonMinWidth = KMulDiv(50, avgWidth, 4);
}

// Plain text wrapped at Width; zero or a negative width falls back to 1000. As with the label, the
// answer may be wider than asked for when a word cannot wrap, and the Place methods rely on that
// to widen the form.
QSize TKTaskDialogCustomForm::MeasureText(const QString &Text, int Width) const
{
    if (Text.isEmpty())
        return QSize(0, 0);
    const QRect r = QFontMetrics(font()).boundingRect(QRect(0, 0, Width > 0 ? Width : 1000, 100), PlainTextFlags, Text);
    return r.size();
}

// Runs the markup renderer without a painter. It uses the same font and the same break conversion
// as DrawMarkup, which is what makes the measured height match the painted one.
QSize TKTaskDialogCustomForm::MeasureMarkup(const QString &Text, int Width) const
{
    TKRichMarkupParams params;
    params.Font = font();
    params.MeasureOnly = true;
    params.NoPainting = true;
    params.NoColors = true;
    TKRichMarkupResult result;
    DrawRichMarkup(nullptr, MarkupBreaks(Text), QRect(0, 0, Width, 100), params, result);
    return QSize(result.Width, result.Height);
}

void TKTaskDialogCustomForm::DrawMarkup(QPainter &P, const QString &Text, const QRect &R) const
{
    TKRichMarkupParams params;
    params.Font = font();
    params.FontColor = clWindowText;
    TKRichMarkupResult result;
    DrawRichMarkup(&P, MarkupBreaks(Text), R, params, result);
}

// Left edge of content and expanded text, shared by layout, painting and link lookup. QRect::right
// is the last pixel inside, hence the 1: an icon at 12 and 32 wide has its right at 43, and with a
// spacing of 15 the text starts at 59.
int TKTaskDialogCustomForm::ContentLeft() const
{
    return HasIcon() ? FIcon->geometry().right() + 1 + FHorzSpacing : FHorzMargin;
}

// Width the grey band wants if its parts stand in one row. Command links are left out because they
// sit above the band.
int TKTaskDialogCustomForm::BandWidth() const
{
    int w = 0;
    for (QWidget *b : FcmBtnList)
        w += b->width() + FButtonGap;
    for (QWidget *b : FcsBtnList)
        if (IsPushButton(b))
            w += b->width() + FButtonGap;
    if (FVerificationCheck)
        w += 2 * FVertSpacing + FVerificationCaptionWidth;
    if (FExpandButton && FTaskDialog)
        w += qMax(CaptionWidth(font(), FTaskDialog->ExpandControlText()),
                  CaptionWidth(font(), FTaskDialog->CollapsControlText()))
             + FExpandButton->width();
    return w + 2 * FHorzSpacing;
}

// Measures and places the instruction and answers its width including the icon. It is used for
// building and again after a text change, and it sets FHorzParaMargin, which the radio buttons and
// command links align to. With an icon, a text 200 wide and a spacing of 15, the extent is 200 +
// 15 + 32 = 247.
int TKTaskDialogCustomForm::InstructionExtent()
{
    // Word-wrapped within half the screen; an icon takes its place on the left.
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const int half = scr ? scr->geometry().width() / 2 : 400;
    const QString text = PlainBreaks(FTaskDialog->Instruction());
    QSize sz = Message->MeasureCaption(text, half);
    int extent = sz.width();
    if (HasIcon()) {
        extent = sz.width() + FHorzSpacing + 32;
        // A short instruction is made as tall as the icon beside it, so what follows starts below
        // both.
        sz.setHeight(qMax(sz.height(), 32));
    }
    int left = FHorzMargin + (HasIcon() ? 32 + FHorzSpacing : 0);
    Message->SetCaption(text);
    Message->setGeometry(left, FVertMargin, sz.width(), sz.height());
    FHorzParaMargin = left;
    FInstructionExtent = extent;
    FInstructionHeight = sz.height();
    return extent;
}

// A first estimate at a fixed wrapping width, needed before the client width is known; PlaceFooter
// measures again at the real width. The 20 covers the 16 pixel icon and a gap of 4. An empty
// footer leaves both sizes zero.
void TKTaskDialogCustomForm::MeasureFooter()
{
    FFooterXSize = FFooterYSize = 0;
    if (!FTaskDialog || FTaskDialog->Footer().isEmpty())
        return;
    const QSize sz = MeasureMarkup(FTaskDialog->Footer(), 300 - FHorzMargin);
    FFooterXSize = sz.width() + (FFooterIcon ? 20 : 0);
    FFooterYSize = sz.height();
}

// The dialog's widgets, measured, then laid out and centred on the screen.
void TKTaskDialogCustomForm::BuildTaskDialog(TKCustomTaskDialog *D)
{
    // The helpers below read the component through this member, so it is set before anything else.
    FTaskDialog = D;
    const TKTaskDialogOptions opts = D->Options();
    // The order from here on matters: the metrics come first, and the instruction must exist
    // before the progress bar and the radio buttons, which take their start from its height and
    // left edge.
    CalcMetrics();
    ShowTitle();
    CreateCommonButtons();
    if (opts.Contains(doCommandLinks) || opts.Contains(doCommandLinksNoIcon))
        CreateCommandLinks();
    else
        CreateCustomPushButtons();
    if (FcmBtnList.isEmpty() && FcsBtnList.isEmpty())
        CreateStandInOkButton();
    CreateIconAndInstruction();
    CreateTimerAndProgressBar(FVertMargin + Message->height() + FVertSpacing);
    CreateRadioButtons();
    if (!D->ExpandedText().isEmpty())
        CreateExpander();
    if (!D->VerificationText().isEmpty())
        CreateVerificationBox();
    if (!D->Footer().isEmpty())
        CreateFooter();
    CreateInputControl();

    // The expanded text counts even if the dialog opens collapsed, so expanding it later normally
    // changes the height and not the width.
    int cw = qMax(ClientWidthNeeded(), FExpTextXSize + 2 * FHorzMargin);
    if (const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen())
        cw = qMin(cw, scr->availableGeometry().width() - 4);
    FClientWidth = cw;

    // Either branch lays the form out once. Without an expander the flag stays true, which is
    // harmless to the layout because the places that read it also test for the button.
    FExpanded = true;
    if (FExpandButton)
        SetExpanded(opts.Contains(doExpandedByDefault));
    else
        SetPositions();
    // Uses the size that SetPositions has just fixed, so it must come last. ExecuteTaskDialogForm
    // may move the form again for another position.
    if (const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// The window's caption: the title on one line, else the program's name.
void TKTaskDialogCustomForm::ShowTitle()
{
    const QString title = FTaskDialog->Title();
    QString caption = title.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                      : ConvertNativeLineBreaks(title);
    // A window title has one line, so a line feed becomes a space and a leftover CR is dropped.
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    caption.remove(QLatin1Char('\r'));
    setWindowTitle(caption);
    // Adds 50 pixels to the caption's width, and the sum is one of the minimums for the client
    // width.
    FTitleExtent = QFontMetrics(font()).horizontalAdvance(caption) + 50;
}

// A common button of the table's row Index, sized to its caption and wired to close the dialog.
QWidget *TKTaskDialogCustomForm::NewCommonButton(int Index, int CaptionPadding)
{
    TKCustomTaskDialog *D = FTaskDialog;
    const TCommonButtonInfo &info = CommonButtonTable[Index];
    QWidget *b = D->CreateButton(this);
    b->setObjectName(QLatin1String(info.Name));
    const QString text = QLatin1String(info.Caption);
    D->SetButtonCaption(b, text);
    D->SetButtonModalResult(b, info.ModalResult);
    // At least 60 wide: a caption of 16 with a padding of 16 gives 32 and is raised to 60, while
    // one of 70 gives 86.
    b->resize(qMax(CaptionWidth(font(), text) + CaptionPadding, 60), FButtonHeight);
    // The component may supply its own kind of button; the click is connected only if it is a
    // QAbstractButton, which has the signal.
    if (auto *ab = qobject_cast<QAbstractButton *>(b))
        connect(ab, &QAbstractButton::clicked, this, [this, b] { ButtonClicked(b); });
    return b;
}

// The common buttons, in the table's order, with the default and the cancel-marked one.
void TKTaskDialogCustomForm::CreateCommonButtons()
{
    TKCustomTaskDialog *D = FTaskDialog;
    const bool cancellation = D->Options().Contains(doAllowDialogCancellation);
    const int defButton = D->DefaultButton();
    const TTaskDialogCommonButtons common = D->CommonButtons();
    // These starting values are kept wherever ChooseDefaultAndCancel assigns nothing.
    int defIndex = tcbOk;
    int cancelIndex = tcbOk;
    OrbelTaskDialogForm::ChooseDefaultAndCancel(defButton, common, defIndex, cancelIndex);
    for (int i = tcbOk; i <= tcbClose; ++i) {
        if (!common.Contains(TTaskDialogCommonButton(i)))
            continue;
        QWidget *b = NewCommonButton(i, 16);
        // A button that answers mrCancel is marked for Escape whenever cancelling is allowed, in
        // addition to the one chosen by index below.
        if (CommonButtonTable[i].ModalResult == mrCancel && cancellation)
            D->SetButtonCancel(b, true);
        if (i == defIndex && defButton != -1) {
            D->SetButtonDefault(b, true);
            FDefaultButton = b;
        }
        if (i == cancelIndex && cancellation)
            D->SetButtonCancel(b, true);
        // With -1 no button is to look or act preselected, so none can take the focus either.
        if (defButton == -1)
            b->setFocusPolicy(Qt::NoFocus);
        // The order in this list is also the order of placement and of the searches for Escape,
        // Enter, accelerators and IDs, where the first match wins.
        FcmBtnList << b;
    }
}

// The custom buttons as command links: a heading line, an arrow unless
// asked without, as wide as their text needs.
void TKTaskDialogCustomForm::CreateCommandLinks()
{
    TKCustomTaskDialog *D = FTaskDialog;
    const int defButton = D->DefaultButton();
    TKFont heading(font(), TaskDialogInstructionColor);
    heading.setPointSize(11);
    heading.setBold(true);
    const QFont body = font();
    const bool arrows = !D->Options().Contains(doCommandLinksNoIcon);
    int widest = 0;
    for (int i = 0; i < D->CustomButtons()->Count(); ++i) {
        const QString text = D->CustomButtons()->Strings(i);
        auto *link = new TKTaskDialogButton(this);
        link->setObjectName(QStringLiteral("Button%1").arg(i));
        link->SetCaption(text);
        link->setFont(body);
        link->SetHeadingFont(heading);
        link->SetFontColor(TaskDialogInstructionColor);
        // IDs follow the position in the list, and ButtonByID turns them back into an index. The
        // list must therefore keep the order of the component's strings.
        link->SetModalResult(TaskDialogFirstButtonID + i);
        link->SetBorderColorHot(TaskDialogLinkBorderColor);
        link->SetBorderColorDown(TaskDialogLinkBorderColor);
        link->SetAutoFocus(defButton != -1);
        link->setFocusPolicy(defButton != -1 ? Qt::StrongFocus : Qt::NoFocus);
        if (arrows) {
            link->SetPicture(TaskDialogBitmap(QStringLiteral("TD_ARW")));
            link->SetPictureHot(TaskDialogBitmap(QStringLiteral("TD_ARWHOT")));
            link->SetPictureDown(TaskDialogBitmap(QStringLiteral("TD_ARWDOWN")));
            link->SetPictureDisabled(TaskDialogBitmap(QStringLiteral("TD_ARWDIS")));
        }
        // The handler only reports the click. The button has already set the dialog's result
        // before this runs and closes the dialog itself afterwards.
        link->OnClick = [this, i](QObject *) { CustomButtonClicked(i); };
        const QSize block = MeasureCommandLinkText(text, heading, body);
        const int w = block.width() + 26;
        const int gh = QFontMetrics(body).size(Qt::TextSingleLine, QStringLiteral("gh")).height();
        // The tallest of three heights counts: with a line of 16 and a button height of 28, a
        // one-line link gets 36, and a text block of 52 gets 52.
        const int h = qMax(qMax(gh + 20, FButtonHeight), block.height());
        // The top is provisional and set by PlaceCommandLinks, which keeps this left edge when
        // there is no icon.
        link->setGeometry(FHorzMargin, 0, w, h);
        widest = qMax(widest, w);
        FcsBtnList << link;
    }
    // The width reported to ClientWidthNeeded, with its own margins included. For a widest link of
    // 260, a margin of 12 and a spacing of 15 it is 331 with arrows and 272 without.
    if (!FcsBtnList.isEmpty())
        FCommandLinkExtent = arrows ? widest + 2 * FHorzMargin + FHorzSpacing + 32 : FHorzMargin + widest;
}

// The custom buttons as push buttons in the band, IDs from 100.
void TKTaskDialogCustomForm::CreateCustomPushButtons()
{
    TKCustomTaskDialog *D = FTaskDialog;
    const int defButton = D->DefaultButton();
    for (int i = 0; i < D->CustomButtons()->Count(); ++i) {
        const QString text = D->CustomButtons()->Strings(i);
        QWidget *b = D->CreateButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i));
        D->SetButtonCaption(b, text);
        D->SetButtonModalResult(b, TaskDialogFirstButtonID + i);
        // FDefaultButton is not set here; showEvent finds a custom default by its ID instead.
        if (TaskDialogFirstButtonID + i == defButton)
            D->SetButtonDefault(b, true);
        b->resize(qMax(CaptionWidth(font(), text) + 16, 60), FButtonHeight);
        if (auto *ab = qobject_cast<QAbstractButton *>(b))
            connect(ab, &QAbstractButton::clicked, this, [this, i] { CustomButtonClicked(i); });
        if (defButton == -1)
            b->setFocusPolicy(Qt::NoFocus);
        FcsBtnList << b;
    }
}

// Without any button a single OK button stands in, always the default.
void TKTaskDialogCustomForm::CreateStandInOkButton()
{
    TKCustomTaskDialog *D = FTaskDialog;
    // It joins the common list, so layout, keys and ButtonByID treat it like a requested OK
    // button. It is marked default even for a DefaultButton of -1, though showEvent then gives it
    // no focus.
    QWidget *b = NewCommonButton(tcbOk, 8);
    D->SetButtonDefault(b, true);
    FDefaultButton = b;
    if (D->Options().Contains(doAllowDialogCancellation))
        D->SetButtonCancel(b, true);
    FcmBtnList << b;
}

void TKTaskDialogCustomForm::CreateIconAndInstruction()
{
    TKCustomTaskDialog *D = FTaskDialog;
    if (!D->CustomIcon().isNull() || D->Icon() != tiNotUsed) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image"));
        // A custom icon wins over the standard one. The pixmap must be in place with its geometry
        // before InstructionExtent runs, which leaves room for the icon.
        FIconPixmap = !D->CustomIcon().isNull() ? D->CustomIcon().pixmap(32, 32) : TaskDialogIconPixmap(D->Icon(), 32);
        image->setPixmap(FIconPixmap);
        image->setGeometry(FHorzMargin, FVertMargin, 32, 32);
        FIcon = image;
    }
    Message = new TKTaskDialogLabel(this);
    Message->setObjectName(QStringLiteral("Instr"));
    QFont instrFont = font();
    instrFont.setPointSize(11);
    instrFont.setBold(true);
    // The font has to be set before InstructionExtent, because the label measures the caption with
    // its own font.
    Message->setFont(instrFont);
    Message->SetFontColor(TaskDialogInstructionColor);
    Message->setLayoutDirection(layoutDirection());
    InstructionExtent();
}

// The timer ticks for the timer and for the progress bar, which starts at Top.
void TKTaskDialogCustomForm::CreateTimerAndProgressBar(int Top)
{
    TKCustomTaskDialog *D = FTaskDialog;
    const TKTaskDialogOptions opts = D->Options();
    // A progress bar needs the timer as well: its position is asked for on every tick. Both
    // options share one timer.
    if (opts.Contains(doTimer) || opts.Contains(doProgressBar)) {
        FTimer = new QTimer(this);
        FTimer->setInterval(TaskDialogTimerInterval);
        connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
        FTimer->start();
    }
    if (opts.Contains(doProgressBar)) {
        FProgressBar = new QProgressBar(this);
        FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        FProgressBar->setTextVisible(false);
        FProgressBar->setRange(D->ProgressBarMin(), D->ProgressBarMax());
        FProgressBar->setValue(D->ProgressBarMin());
        // Width and place are provisional until PlaceProgressBar runs.
        FProgressBar->setGeometry(FHorzMargin, Top, 100, 12);
    }
}

// The radio buttons, IDs from 200; the default one checked unless asked for none.
void TKTaskDialogCustomForm::CreateRadioButtons()
{
    TKCustomTaskDialog *D = FTaskDialog;
    const bool noDefaultRadio = D->Options().Contains(doNoDefaultRadioButton);
    // Seeds the result before any button exists, so a dialog closed without a radio click still
    // answers the default, or 0 when no default is wanted.
    D->FRadioButtonResult = noDefaultRadio ? 0 : D->DefaultRadioButton();
    const int y = FVertMargin + Message->height() + FVertSpacing;
    for (int i = 0; i < D->RadioButtons()->Count(); ++i) {
        QRadioButton *rb = D->CreateRadioButton(this);
        D->InitRadioButton(this, rb, [this, i] { RadioClicked(i); }, i);
        rb->move(FHorzParaMargin + FHorzMargin, y);
        D->SetControlText(rb, D->RadioButtons()->Strings(i));
        bool checked = false;
        // A default below 1 means the first button. Otherwise the ID must match: with IDs from
        // 200, a default of 201 checks the second button and one of 250 checks none.
        if (!noDefaultRadio)
            checked = D->DefaultRadioButton() < 1 ? i == 0 : TaskDialogFirstRadioID + i == D->DefaultRadioButton();
        D->SetRadioButtonChecked(rb, checked);
        rb->resize(rb->sizeHint());
        // The larger of the text's width and the size hint less 20 is used, and the 20 is added
        // back in the extent as room for the round mark.
        const int cw = qMax(CaptionWidth(rb->font(), rb->text()), rb->sizeHint().width() - 20);
        FRadioExtent = qMax(FRadioExtent, rb->x() + cw + FHorzMargin + 20);
        FRadioList << rb;
    }
    if (!FRadioList.isEmpty() && !noDefaultRadio)
        TakeCheckedRadio();
}

// The result names the radio button shown chosen; with none shown chosen it
// stays as it was (a default that names no radio button is kept).
void TKTaskDialogCustomForm::TakeCheckedRadio()
{
    for (int i = 0; i < FRadioList.size(); ++i)
        if (FRadioList.at(i)->isChecked())
            FTaskDialog->FRadioButtonResult = TaskDialogFirstRadioID + i;
}

// The expanded text's size and the button that shows and hides it.
void TKTaskDialogCustomForm::CreateExpander()
{
    TKCustomTaskDialog *D = FTaskDialog;
    // A first measurement at a fixed width, for the client width only; PlaceExpandedText repeats
    // it at the final one. The choice between markup and plain text must agree with paintEvent.
    const int w = 300 - FHorzMargin;
    const QSize sz = D->Options().Contains(doHyperLinks) ? MeasureMarkup(D->ExpandedText(), w)
                                                         : MeasureText(PlainBreaksAlways(D->ExpandedText()), w);
    FExpTextXSize = sz.width();
    FExpTextYSize = sz.height();
    FExpandButton = new TKTaskDialogButton(this);
    FExpandButton->setObjectName(QStringLiteral("ExpandButton"));
    FExpandButton->resize(19, 19);
    // A zero result keeps the click from closing the dialog.
    FExpandButton->SetModalResult(0);
    FExpandButton->OnClick = [this](QObject *) { ExpandClicked(); };
    // Starting pictures for the expanded state; SetExpanded replaces them as soon as the form has
    // been built.
    FExpandButton->SetPicture(TaskDialogBitmap(QStringLiteral("TD_COLP")));
    FExpandButton->SetPictureHot(TaskDialogBitmap(QStringLiteral("TD_COLPHOT")));
    FExpandButton->SetPictureDown(TaskDialogBitmap(QStringLiteral("TD_COLPDOWN")));
    if (D->DefaultButton() == -1)
        FExpandButton->setFocusPolicy(Qt::NoFocus);
}

// The verification box on the band's colour.
void TKTaskDialogCustomForm::CreateVerificationBox()
{
    TKCustomTaskDialog *D = FTaskDialog;
    FVerificationCheck = new QCheckBox(this);
    FVerificationCheck->setObjectName(QStringLiteral("Verification"));
    FVerificationCheck->setLayoutDirection(layoutDirection());
    FVerificationCheck->setText(D->VerificationText());
    FVerificationCheck->setAutoFillBackground(true);
    // The box fills its own background, so it needs the band's colour or it would stand out as a
    // patch on the grey.
    QPalette pal = FVerificationCheck->palette();
    pal.setColor(QPalette::Window, ColorToQColor(TaskDialogBandColor));
    FVerificationCheck->setPalette(pal);
    FVerificationCheck->setChecked(D->Options().Contains(doVerificationChecked));
    // Stored at once, so the answer is right even if the user does not touch the box.
    D->FVerifyResult = FVerificationCheck->isChecked();
    FVerificationCheck->move(FHorzMargin, 0);
    MeasureVerification();
    // The clicked signal comes from the user's action and not from setChecked, so setting the
    // initial state does not fire the component's handler.
    connect(FVerificationCheck, &QCheckBox::clicked, this, [this] { VerificationClicked(); });
}

// The caption width leaves room for the box itself, so nothing is cut.
void TKTaskDialogCustomForm::MeasureVerification()
{
    const QString text = FTaskDialog->VerificationText();
    // PlaceButtonBand makes the box FVertSpacing plus this width, so the spacing is taken off the
    // size hint first. With a caption of 120, a hint of 150 and a spacing of 20 the result is 130,
    // and the box gets its full 150.
    FVerificationCaptionWidth = qMax(CaptionWidth(font(), text), FVerificationCheck->sizeHint().width() - FVertSpacing);
    FVerificationExtent = FHorzMargin + FVerificationCaptionWidth;
}

void TKTaskDialogCustomForm::CreateFooter()
{
    TKCustomTaskDialog *D = FTaskDialog;
    if (D->FooterIcon() != tfiBlank) {
        FFooterIcon = new QWidget(this);
        FFooterIcon->setObjectName(QStringLiteral("FooterImage"));
        FFooterIcon->resize(16, 16);
        // The widget stays hidden. It marks that there is an icon and so reserves the indent,
        // while paintEvent draws the pixmap itself.
        FFooterIcon->hide();
        FFooterPixmap = TaskDialogFooterIconPixmap(D->FooterIcon(), 16);
    }
    MeasureFooter();
}

// The input control the dialog asks with; a caller's own control is borrowed
// until the form goes.
void TKTaskDialogCustomForm::CreateInputControl()
{
    TKCustomTaskDialog *D = FTaskDialog;
    switch (D->FInputType) {
    case itEdit:
        FInputEdit = new QLineEdit(this);
        FInputEdit->setText(D->FInputText);
        FInputEdit->resize(100, 20);
        break;
    case itComboEdit:
    case itComboList:
        FInputCombo = new QComboBox(this);
        FInputCombo->setEditable(D->FInputType == itComboEdit);
        FInputCombo->addItems(D->FInputItems.ToQStringList());
        // A list that cannot be edited is preset by selecting the matching item; a text not among
        // the items gives -1 and leaves nothing selected. An editable box takes any text directly.
        if (D->FInputType == itComboList)
            FInputCombo->setCurrentIndex(FInputCombo->findText(D->FInputText));
        else
            FInputCombo->setEditText(D->FInputText);
        FInputCombo->resize(100, 20);
        break;
    case itMemo:
        FInputMemo = new QPlainTextEdit(this);
        FInputMemo->setPlainText(NormalizeBreaks(D->FInputText));
        FInputMemo->installEventFilter(new TMemoEnterFilter(this));
        FInputMemo->resize(100, 60);
        break;
    case itDate:
        FInputDate = new QDateEdit(QDate::currentDate(), this);
        FInputDate->setCalendarPopup(true);
        // Shown as it is returned, whatever the desktop's locale.
        FInputDate->setDisplayFormat(DateEditDisplayFormat());
        break;
    case itCustom:
        if (QWidget *c = D->FInputControl) {
            // Parent and geometry must be saved before setParent changes them; CollectInput and
            // the destructor use them to hand the control back.
            FOldParent = c->parentWidget();
            FOldGeometry = c->geometry();
            c->setParent(this);
            // Changing the parent hides a widget, so it has to be shown again explicitly.
            c->show();
            // The handler takes precedence over the control's text property. The property is
            // checked first because setting an undeclared one would merely add a dynamic property
            // with no visible effect.
            if (D->FOnDialogInputSetText)
                D->FOnDialogInputSetText(this, D->FInputText);
            else if (c->metaObject()->indexOfProperty("text") >= 0)
                c->setProperty("text", D->FInputText);
        }
        break;
    default:
        break;
    }
}

// The client width the measured parts need.
int TKTaskDialogCustomForm::ClientWidthNeeded() const
{
    // The instruction, band and footer get margins added here; the extents compared below already
    // carry their own. The widest part decides, and the configured minimum is the floor.
    int cw = qMax(qMax(FInstructionExtent, BandWidth()), FFooterXSize) + 2 * FHorzMargin;
    cw = qMax(cw, FTitleExtent);
    cw = qMax(cw, FCommandLinkExtent);
    cw = qMax(cw, FRadioExtent);
    cw = qMax(cw, FVerificationExtent);
    return qMax(cw, FMinFormWidth);
}

void TKTaskDialogCustomForm::SetExpanded(bool Value)
{
    FExpanded = Value;
    if (FExpandButton) {
        const QString base = FExpanded ? QStringLiteral("TD_COLP") : QStringLiteral("TD_EXP");
        FExpandButton->SetPicture(TaskDialogBitmap(base));
        FExpandButton->SetPictureHot(TaskDialogBitmap(base + QStringLiteral("HOT")));
        FExpandButton->SetPictureDown(TaskDialogBitmap(base + QStringLiteral("DOWN")));
    }
    // A full layout is needed, because the expanded text moves everything below it and changes the
    // form's height.
    SetPositions();
    update();
}

// Stores the size that painting and the text rectangles work from, and fixes the window at it so
// the user cannot resize the dialog away from its layout.
void TKTaskDialogCustomForm::ClientResize(int Width, int Height)
{
    FClientWidth = Width;
    FClientHeight = Height;
    setFixedSize(Width, Height);
}

// Vertical layout, part by part from the top; sets the client size.
void TKTaskDialogCustomForm::SetPositions()
{
    // The helpers take y by reference and move it past what they placed, so their order here is
    // the order on screen. The content and the expanded text may also enlarge cw; parts placed
    // after them then use the wider form.
    if (!FTaskDialog)
        return;
    TKCustomTaskDialog *D = FTaskDialog;
    int cw = FClientWidth;
    int y = FVertMargin;
    if (!D->Instruction().isEmpty()) {
        Message->show();
        y += Message->height() + FVertSpacing;
    } else {
        Message->hide();
    }
    QWidget *input = InputWidget();
    PlaceContent(input, cw, y);
    if (input)
        PlaceInputControl(input, cw, y);
    else if (D->FInputType == itCustom)
        y += 30;
    PlaceProgressBar(cw, y);
    for (QRadioButton *rb : FRadioList) {
        const int h = rb->sizeHint().height();
        rb->setGeometry(rb->x(), y, cw - rb->x() - FHorzMargin, h);
        y += h + 4;
    }
    // The last radio button has already added 4, so this completes the gap to one full spacing: 4
    // + 16 with a spacing of 20.
    if (!FRadioList.isEmpty())
        y += FVertSpacing - 4;
    PlaceExpandedText(cw, y);
    const bool links = PlaceCommandLinks(cw, y);
    int customCount = 0;
    int bottom = PlaceButtonBand(cw, y, customCount);
    if (!D->Footer().isEmpty())
        bottom += PlaceFooter(cw, y) + FVertSpacing;

    const int clientHeight = FVertMargin + bottom;
    // With command links and no push buttons there is no row to set the band off, so the white
    // area is extended to the client height and the grey shrinks to the last half spacing.
    if (FcmBtnList.isEmpty() && (links || customCount == 0))
        FWhiteWindowHeight = clientHeight;
    // Puts the expanded text in the grey area by starting the band at its top. It has to come
    // after PlaceButtonBand, which sets the same height.
    if (FExpandButton && FExpanded && D->Options().Contains(doExpandedFooter))
        FWhiteWindowHeight = FExpTextTop;
    ClientResize(cw, clientHeight);
}

// At most one of these exists, since CreateInputControl makes one per input type. For a custom
// input the answer is null once the caller's control is gone.
QWidget *TKTaskDialogCustomForm::InputWidget() const
{
    if (FInputEdit)
        return FInputEdit;
    if (FInputMemo)
        return FInputMemo;
    if (FInputCombo)
        return FInputCombo;
    if (FInputDate)
        return FInputDate;
    return FTaskDialog->FInputType == itCustom ? FTaskDialog->FInputControl.data() : nullptr;
}

// The content below the instruction, widening the form for text that cannot
// wrap; the input control goes just below it.
void TKTaskDialogCustomForm::PlaceContent(QWidget *Input, int &Cw, int &Y)
{
    // Y is moved below the content, and Input gets only its vertical place; PlaceInputControl does
    // the rest and must follow.
    TKCustomTaskDialog *D = FTaskDialog;
    if (!D->Content().isEmpty()) {
        const int left = ContentLeft();
        const int boxWidth = Cw - FHorzMargin - left;
        const QSize sz = D->Options().Contains(doHyperLinks) ? MeasureMarkup(D->Content(), boxWidth)
                                                             : MeasureText(PlainBreaks(D->Content()), boxWidth);
        // With a client width of 300, a margin of 12 and the text starting at 59, the box is 229
        // wide. A word of 250 then widens the form by 21 to 321, so it is not cut.
        if (boxWidth < sz.width())
            Cw += sz.width() - boxWidth;
        FContentXSize = sz.width();
        FContentYSize = sz.height();
        int block = FContentYSize;
        // Without an instruction the content stands beside the icon, so the block is at least as
        // tall as the icon.
        if (D->Instruction().isEmpty() && HasIcon())
            block = qMax(block, FIcon->height());
        Y += block + FVertSpacing;
        if (Input)
            Input->move(Input->x(), Y - 10);
    } else {
        FContentXSize = FContentYSize = 0;
        // Radio buttons and command links follow the instruction closely; for other parts an extra
        // gap replaces the missing content.
        if (FRadioList.isEmpty() && !(FcsBtnList.size() && !IsPushButton(FcsBtnList.first())))
            Y += FVertSpacing;
        if (D->Instruction().isEmpty() && HasIcon())
            Y += FVertSpacing + FVertMargin;
        if (Input)
            Input->move(Input->x(), Y);
    }
}

// The input control across the width, under the instruction's left edge.
void TKTaskDialogCustomForm::PlaceInputControl(QWidget *Input, int Cw, int &Y)
{
    const int inputLeft = layoutDirection() == Qt::RightToLeft ? FHorzMargin : Message->x();
    // The vertical position comes from PlaceContent and is kept here.
    Input->move(inputLeft, Input->y());
    const int w = Cw - inputLeft - FHorzMargin;
    switch (FTaskDialog->FInputType) {
    case itEdit:
    case itComboEdit:
    case itComboList:
    case itDate:
        Input->resize(w, qMax(20, Input->sizeHint().height()));
        Y += 30;
        break;
    case itMemo:
        Input->resize(w, 60);
        Y += 70;
        break;
    case itCustom:
        // The caller's control is narrowed when it would not fit but is not stretched, and its
        // height is left alone.
        if (Input->width() > w)
            Input->resize(w, Input->height());
        Y += Input->height() + 10;
        break;
    default:
        break;
    }
}

void TKTaskDialogCustomForm::PlaceProgressBar(int Cw, int &Y)
{
    if (!FProgressBar)
        return;
    // The bar starts at the left margin, underneath the icon, so it must begin below the icon's
    // lower edge even if the texts beside it are shorter.
    if (HasIcon())
        Y = qMax(Y, FIcon->geometry().bottom() + 1 + 3);
    FProgressBar->setGeometry(FHorzMargin, Y, Cw - 2 * FHorzMargin, 12);
    Y += FProgressBar->height() + FVertSpacing;
}

// The expanded text while it shows, widening the form for text that cannot wrap.
void TKTaskDialogCustomForm::PlaceExpandedText(int &Cw, int &Y)
{
    // While collapsed, nothing is placed and the stored top and size keep older values, so their
    // readers check the expanded state first.
    if (!FExpandButton || !FExpanded)
        return;
    TKCustomTaskDialog *D = FTaskDialog;
    const int left = ContentLeft();
    const int boxWidth = Cw - FHorzMargin - left;
    const QSize sz = D->Options().Contains(doHyperLinks) ? MeasureMarkup(D->ExpandedText(), boxWidth)
                                                         : MeasureText(PlainBreaksAlways(D->ExpandedText()), boxWidth);
    if (boxWidth < sz.width())
        Cw += sz.width() - boxWidth;
    FExpTextXSize = sz.width();
    FExpTextYSize = sz.height();
    FExpTextTop = Y;
    Y += FExpTextYSize + FVertSpacing;
}

// The command links one below the other; the white area ends below them.
// Answers whether there are any.
bool TKTaskDialogCustomForm::PlaceCommandLinks(int Cw, int &Y)
{
    // Reset on every layout, so a height from the previous state cannot survive; the links, the
    // band and SetPositions then set it in that order.
    FWhiteWindowHeight = 0;
    bool links = false;
    for (QWidget *b : FcsBtnList) {
        if (IsPushButton(b))
            continue;
        links = true;
        // Beside an icon the links line up with the instruction; otherwise they keep the left
        // margin given when they were created.
        const int l = HasIcon() ? FHorzParaMargin : b->x();
        b->setGeometry(l, Y, Cw - l - FHorzMargin, b->height());
        Y += b->height() + 2;
    }
    if (links) {
        FWhiteWindowHeight = Y;
        Y += FVertSpacing;
    }
    return links;
}

// The grey band: the expander and below it the verification box on the
// left, the custom and then the common push buttons on the right. Counts the
// custom push buttons; answers the band's bottom and moves Y below it.
int TKTaskDialogCustomForm::PlaceButtonBand(int Cw, int &Y, int &CustomCount)
{
    int customWidth = 0;
    for (QWidget *b : FcsBtnList)
        if (IsPushButton(b)) {
            customWidth += b->width();
            ++CustomCount;
        }
    int commonWidth = 0;
    for (QWidget *b : FcmBtnList)
        commonWidth += b->width();
    const int gapsCustom = CustomCount > 0 ? (CustomCount - 1) * FButtonGap : 0;
    const int gapsCommon = FcmBtnList.size() > 0 ? (FcmBtnList.size() - 1) * FButtonGap : 0;
    // The row is aligned to the right by finding its start. With a width of 400, two common
    // buttons of 60, a gap of 6 and a spacing of 15, x is 400 - 126 - 15 - 4 = 255, and the second
    // button stands at 321.
    int x = Cw - (customWidth + gapsCustom) - (commonWidth + gapsCommon) - FHorzSpacing - 4;
    int bandHeight = 0;
    if (FExpandButton) {
        FExpandButton->move(FVertMargin, Y);
        // The verification box goes below the expander rather than over it.
        bandHeight = FExpandButton->height();
    }
    if (FVerificationCheck) {
        const int h = FVerificationCheck->sizeHint().height();
        FVerificationCheck->setGeometry(FVertMargin + 3, Y + bandHeight, FVertSpacing + FVerificationCaptionWidth, h);
    }
    bool first = true;
    auto place = [&](QWidget *b) {
        b->move(x, Y);
        x += b->width() + FButtonGap;
        bandHeight = qMax(bandHeight, b->height());
        // The first button placed marks where the white area ends, replacing the value left by the
        // command links.
        if (first) {
            FWhiteWindowHeight = b->y();
            first = false;
        }
    };
    for (QWidget *b : FcsBtnList)
        if (IsPushButton(b))
            place(b);
    if (!FcmBtnList.isEmpty())
        first = true; // the common buttons' top marks the band when both kinds exist
    for (QWidget *b : FcmBtnList)
        place(b);
    return BandBottom(Y, bandHeight);
}

// The band's bottom, below its buttons and the verification box; moves Y past the band.
int TKTaskDialogCustomForm::BandBottom(int &Y, int BandHeight) const
{
    // Two values come out: the band's bottom, which sets the form's height, and Y, where a footer
    // may start. With Y at 200, a band of 28, a spacing of 20 and no box, they are 228 and 248.
    if (!FVerificationCheck) {
        const int bottom = Y + BandHeight;
        if (BandHeight > 0)
            Y += BandHeight + FVertSpacing;
        return bottom;
    }
    const int vh = FVerificationCheck->height();
    int bottom = Y + qMax(vh + FVertSpacing, BandHeight);
    // With an expander the box sits lower, so its real lower edge plus half a margin is checked
    // too. For a box of 18 at 200 in the same band, the bottom is 238 and Y becomes 248.
    bottom = qMax(bottom, FVerificationCheck->geometry().bottom() + 1 + FVertMargin / 2);
    Y += qMax(FVertSpacing + vh, BandHeight + FVertSpacing);
    Y = qMax(Y, bottom);
    return bottom;
}

// The footer's text and icon at Y; answers the footer's height.
int TKTaskDialogCustomForm::PlaceFooter(int Cw, int Y)
{
    const int footerLeft = FHorzMargin + (FFooterIcon ? 20 : 0);
    const QSize sz = MeasureMarkup(FTaskDialog->Footer(), Cw - FHorzMargin - footerLeft);
    FFooterXSize = sz.width();
    FFooterYSize = sz.height();
    if (FFooterIcon)
        FFooterIcon->move(FHorzMargin, Y);
    // At least 20 with an icon, so a one-line footer does not cut it. FooterTextRect counts this
    // height up from the client's bottom, so the stored value must be the one returned.
    FFooterYSize = FFooterIcon ? qMax(FFooterYSize, 20) : FFooterYSize;
    return FFooterYSize;
}

// Refreshes the left edge and the width needed after a change of the instruction; the vertical
// places follow from SetPositions.
void TKTaskDialogCustomForm::PlaceRadioButtons()
{
    for (int i = 0; i < FRadioList.size(); ++i) {
        QRadioButton *rb = FRadioList.at(i);
        rb->move(FHorzParaMargin + FHorzMargin, rb->y());
        const int cw = qMax(CaptionWidth(rb->font(), rb->text()), rb->sizeHint().width() - 20);
        FRadioExtent = qMax(FRadioExtent, rb->x() + cw + FHorzMargin + 20);
    }
}

void TKTaskDialogCustomForm::UpdateDialog()
{
    if (!FTaskDialog)
        return;
    ShowTitle();
    InstructionExtent();
    // PlaceRadioButtons only raises this maximum, so without the reset the dialog could not become
    // narrower again.
    FRadioExtent = 0;
    PlaceRadioButtons();
    // A live text change keeps the radio button the user chose.
    if (!FRadioList.isEmpty())
        TakeCheckedRadio();
    if (FVerificationCheck) {
        FVerificationCheck->setText(FTaskDialog->VerificationText());
        MeasureVerification();
    }
    MeasureFooter();
    // Depends on the extents measured above, so those steps must come first; SetPositions then
    // starts from this width.
    FClientWidth = ClientWidthNeeded();
    SetPositions();
    update();
}

QRect TKTaskDialogCustomForm::ContentRect() const
{
    const int left = ContentLeft();
    // Must repeat the way SetPositions arrives at the content's top. It asks isHidden, not
    // isVisible, because a label inside a form not yet shown is not visible although it has its
    // place.
    const int top = Message && !Message->isHidden() && FTaskDialog && !FTaskDialog->Instruction().isEmpty()
                        ? Message->geometry().bottom() + 1 + FVertSpacing
                        : FVertMargin;
    return QRect(left, top, FClientWidth - FHorzMargin - left, FContentYSize);
}

QRect TKTaskDialogCustomForm::ExpandedTextRect() const
{
    const int left = ContentLeft();
    return QRect(left, FExpTextTop, FClientWidth - FHorzMargin - left, FExpTextYSize);
}

// Anchored to the bottom of the form instead of following the layout's running position, so it
// depends on the client height and the last measured footer height.
QRect TKTaskDialogCustomForm::FooterTextRect() const
{
    const int left = FHorzMargin + (FFooterIcon ? 20 : 0);
    const int top = FClientHeight - FFooterYSize - 10;
    return QRect(left, top, FClientWidth - FHorzMargin - left, FClientHeight - top);
}

void TKTaskDialogCustomForm::paintEvent(QPaintEvent *)
{
    if (!FTaskDialog)
        return;
    TKCustomTaskDialog *D = FTaskDialog;
    const TKTaskDialogOptions opts = D->Options();
    QPainter p(this);
    const int w = FClientWidth;
    const int h = FClientHeight;
    p.fillRect(rect(), Qt::white);

    // 1. The grey band below the white area.
    if (FWhiteWindowHeight > 0) {
        // The band starts half a spacing above the buttons, which gives them some grey above.
        const int top = FWhiteWindowHeight - FVertSpacing / 2;
        p.fillRect(QRect(0, top, w, h - top), ColorToQColor(TaskDialogBandColor));
        p.setPen(ColorToQColor(TaskDialogLineColor));
        p.drawLine(0, top, w, top);
    }
    if (TaskDialogFrameColor != clNone) {
        p.setPen(ColorToQColor(TaskDialogFrameColor));
        p.setBrush(Qt::NoBrush);
        // drawRect's outline reaches one pixel beyond the given width and height, hence the 1
        // taken off to keep it inside the window.
        p.drawRect(QRect(0, 0, w - 1, h - 1));
    }

    p.setFont(font());
    p.setPen(ColorToQColor(clWindowText));
    // 2. Content.
    if (!D->Content().isEmpty()) {
        const QRect r = ContentRect();
        if (opts.Contains(doHyperLinks))
            DrawMarkup(p, D->Content(), r);
        else
            p.drawText(r, PlainTextFlags, PlainBreaks(D->Content()));
    }
    // 3. Expanded text.
    if (FExpandButton && FExpanded) {
        const QRect r = ExpandedTextRect();
        p.setPen(ColorToQColor(clWindowText));
        if (opts.Contains(doHyperLinks))
            DrawMarkup(p, D->ExpandedText(), r);
        else
            p.drawText(r, PlainTextFlags, PlainBreaksAlways(D->ExpandedText()));
    }
    // 4. Expander caption.
    if (FExpandButton) {
        const QRect b = FExpandButton->geometry();
        // The caption is painted by the form beside the button and is not part of it, so clicking
        // the text does not toggle; its accelerator is handled in HandleDialogChar.
        const int l = b.right() + 1 + FHorzSpacing - 5;
        p.setFont(font());
        p.setPen(ColorToQColor(clWindowText));
        p.drawText(QRect(l, b.top(), w - l, b.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   FExpanded ? D->ExpandControlText() : D->CollapsControlText());
    }
    // 5. Footer.
    if (!D->Footer().isEmpty()) {
        const QRect box(FHorzMargin, h - FFooterYSize - 10, w - 2 * FHorzMargin, FFooterYSize + 10);
        const int lineY = box.top() - FVertSpacing;
        p.setPen(ColorToQColor(TaskDialogLineColor));
        p.drawLine(2, lineY, w - 3, lineY);
        p.setPen(Qt::white);
        // A white line directly under the darker one gives the separator an engraved look.
        p.drawLine(2, lineY + 1, w - 3, lineY + 1);
        if (FFooterIcon) {
            p.fillRect(QRect(box.topLeft(), QSize(16, 16)), ColorToQColor(TaskDialogBandColor));
            p.drawPixmap(box.topLeft(), FFooterPixmap);
        }
        // The footer is drawn as markup whether or not doHyperLinks is set, and GetLinkAt treats
        // it the same way.
        DrawMarkup(p, D->Footer(), FooterTextRect());
    }
}

// Finds the text whose rectangle holds the point, then runs the renderer over it without painting
// and asks for the anchor there. Font, breaks and rectangle must equal those used for drawing, or
// the links would react beside their words. Empty means no link.
QString TKTaskDialogCustomForm::GetLinkAt(int X, int Y) const
{
    if (!FTaskDialog)
        return QString();
    TKCustomTaskDialog *D = FTaskDialog;
    const QPoint pt(X, Y);
    QString text;
    QRect box;
    if (!D->Footer().isEmpty() && FooterTextRect().contains(pt)) {
        text = D->Footer();
        box = FooterTextRect();
    } else if (D->Options().Contains(doHyperLinks) && !D->Content().isEmpty() && ContentRect().contains(pt)) {
        // Content and details are live only where they are drawn as markup.
        text = D->Content();
        box = ContentRect();
    } else if (D->Options().Contains(doHyperLinks) && FExpandButton && FExpanded && ExpandedTextRect().contains(pt)) {
        text = D->ExpandedText();
        box = ExpandedTextRect();
    } else {
        return QString();
    }
    TKRichMarkupParams params;
    params.Font = font();
    params.NoPainting = true;
    params.NoColors = true;
    params.Point = pt;
    TKRichMarkupResult result;
    return DrawRichMarkup(nullptr, MarkupBreaks(text), box, params, result) ? result.Anchor : QString();
}

void TKTaskDialogCustomForm::mouseMoveEvent(QMouseEvent *Event)
{
    const QString link = GetLinkAt(Event->position().toPoint().x(), Event->position().toPoint().y());
    if (!link.isEmpty()) {
        setCursor(Qt::PointingHandCursor);
        FAnchor = link;
    } else {
        unsetCursor();
    }
    QDialog::mouseMoveEvent(Event);
}

void TKTaskDialogCustomForm::mousePressEvent(QMouseEvent *Event)
{
    const QString link = GetLinkAt(Event->position().toPoint().x(), Event->position().toPoint().y());
    if (!link.isEmpty() && FTaskDialog) {
        FAnchor = link;
        // A handler takes over completely. Without one, only anchors containing "://" are opened,
        // so a link that is just a word does nothing by default.
        if (FTaskDialog->OnDialogHyperlinkClick)
            FTaskDialog->OnDialogHyperlinkClick(FTaskDialog, link);
        else if (link.contains(QLatin1String("://")))
            OpenHyperlink(link);
        return;
    }
    QDialog::mousePressEvent(Event);
}

void TKTaskDialogCustomForm::CopyToClipboard()
{
    if (!FTaskDialog)
        return;
    const QString crlf = QStringLiteral("\r\n");
    // The texts are copied as the component holds them, with markers and markup unconverted.
    QApplication::clipboard()->setText(FTaskDialog->Title() + crlf + FTaskDialog->Instruction() + crlf
                                       + FTaskDialog->Content());
}

bool TKTaskDialogCustomForm::HandleDialogChar(QKeyEvent *Event)
{
    if (!FTaskDialog || Event->text().isEmpty())
        return false;
    // Alt is let through, so both Y and Alt+Y press a button captioned "&Yes", while Ctrl and Meta
    // combinations are left to other uses.
    if (Event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    // Typing goes to an input control, not to the buttons.
    QWidget *fw = focusWidget();
    if (qobject_cast<QLineEdit *>(fw) || qobject_cast<QPlainTextEdit *>(fw) || qobject_cast<QComboBox *>(fw)
        || qobject_cast<QDateEdit *>(fw))
        return false;
    // Upper-cased to compare with MnemonicOf. The test below drops the null character, which would
    // otherwise match each caption without an accelerator, and the space, which belongs to the
    // focused button.
    const QChar ch = Event->text().at(0).toUpper();
    if (ch.isNull() || !ch.isPrint() || ch == QLatin1Char(' '))
        return false;
    const TKTaskDialogOptions opts = FTaskDialog->Options();
    // Command links are tried first, then the expander, then the common and the custom push
    // buttons. If two share a letter, the earlier one is taken and the other cannot be reached by
    // key.
    if (opts.Contains(doCommandLinks) || opts.Contains(doCommandLinksNoIcon)) {
        for (QWidget *b : FcsBtnList) {
            auto *link = qobject_cast<TKTaskDialogButton *>(b);
            if (link && link->isEnabled() && link->isVisible() && link->Accelerator() == ch) {
                link->Click();
                return true;
            }
        }
    }
    if (FExpandButton) {
        const QString text = FExpanded ? FTaskDialog->ExpandControlText() : FTaskDialog->CollapsControlText();
        if (MnemonicOf(text) == ch) {
            ExpandClicked();
            return true;
        }
    }
    for (const QList<QWidget *> *list : {&FcmBtnList, &FcsBtnList}) {
        for (QWidget *b : *list) {
            auto *pb = qobject_cast<QPushButton *>(b);
            if (pb && pb->isEnabled() && pb->isVisible() && MnemonicOf(pb->text()) == ch) {
                pb->click();
                return true;
            }
        }
    }
    return false;
}

void TKTaskDialogCustomForm::keyPressEvent(QKeyEvent *Event)
{
    // Keypad Enter carries this modifier; without removing it, it would not count as a plain Enter
    // below.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    const int key = Event->key();
    // Alt+F4 is swallowed here, so this key press does not close the dialog.
    if (key == Qt::Key_F4 && (mods & Qt::AltModifier)) {
        Event->accept();
        return;
    }
    if (key == Qt::Key_C && (mods & Qt::ControlModifier)) {
        if (mods == Qt::ControlModifier)
            QApplication::beep();
        CopyToClipboard();
        Event->accept();
        return;
    }
    if (key == Qt::Key_F1) {
        if (FTaskDialog && FTaskDialog->HelpContext() != 0 && TaskDialogHelpProc) {
            // Errors from the help routine are shown here, because an exception must not travel
            // out through Qt's event handling.
            try {
                TaskDialogHelpProc(FTaskDialog->HelpContext());
            } catch (const Exception &e) {
                ShowExceptionMessageBox(e.Message());
            } catch (const std::exception &e) {
                ShowExceptionMessageBox(QString::fromUtf8(e.what()));
            }
        }
        Event->accept();
        return;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        // The first cancel-marked button answers Escape; without one the
        // dialog closes with Cancel when cancellation is allowed.
        for (const QList<QWidget *> *list : {&FcmBtnList, &FcsBtnList})
            for (QWidget *b : *list)
                if (auto *pb = qobject_cast<QPushButton *>(b))
                    if (pb->property("Cancel").toBool() && pb->isVisible() && pb->isEnabled()) {
                        pb->click();
                        Event->accept();
                        return;
                    }
        if (FTaskDialog && FTaskDialog->Options().Contains(doAllowDialogCancellation))
            CloseCancel();
        Event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods == Qt::NoModifier)) {
        QWidget *fw = focusWidget();
        // A focused, enabled button takes Enter ahead of the default one. If the focus is
        // elsewhere, for instance in an input control, the first visible and enabled default
        // button is clicked.
        if (auto *pb = qobject_cast<QPushButton *>(fw); pb && pb->isEnabled()) {
            pb->click();
        } else if (auto *tb = qobject_cast<TKTaskDialogButton *>(fw); tb && tb->isEnabled()) {
            tb->Click();
        } else {
            for (const QList<QWidget *> *list : {&FcmBtnList, &FcsBtnList})
                for (QWidget *b : *list)
                    if (auto *pb = qobject_cast<QPushButton *>(b))
                        if (pb->isDefault() && pb->isVisible() && pb->isEnabled()) {
                            pb->click();
                            Event->accept();
                            return;
                        }
        }
        Event->accept();
        return;
    }
    if (HandleDialogChar(Event)) {
        Event->accept();
        return;
    }
    // Deliberate use of QWidget's handler: QDialog's own would answer Escape and Enter a second
    // time, past the rules above.
    QWidget::keyPressEvent(Event);
}

bool TKTaskDialogCustomForm::event(QEvent *Event)
{
    if (Event->type() == QEvent::WindowActivate)
        raise();
    return QDialog::event(Event);
}

void TKTaskDialogCustomForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!FTaskDialog)
        return;
    const int def = FTaskDialog->DefaultButton();
    const int first = TaskDialogFirstButtonID;
    // A default inside the custom range gets the focus by position: with IDs from 100 and three
    // buttons, 101 focuses the second. Otherwise the default common button gets it, unless none is
    // wanted.
    if (def >= first && def < first + FcsBtnList.size())
        FcsBtnList.at(def - first)->setFocus(Qt::OtherFocusReason);
    else if (FDefaultButton && def != -1)
        FDefaultButton->setFocus(Qt::OtherFocusReason);
    // Comes after the buttons on purpose, as the last setFocus wins and the user can type at once.
    // Enter still reaches the default button from there.
    if (FInputEdit)
        FInputEdit->setFocus(Qt::OtherFocusReason);
    else if (FInputMemo)
        FInputMemo->setFocus(Qt::OtherFocusReason);
    else if (FInputCombo)
        FInputCombo->setFocus(Qt::OtherFocusReason);
    else if (FInputDate)
        FInputDate->setFocus(Qt::OtherFocusReason);
    else if (FTaskDialog->FInputType == itCustom && FTaskDialog->FInputControl)
        FTaskDialog->FInputControl->setFocus(Qt::OtherFocusReason);
}

void TKTaskDialogCustomForm::closeEvent(QCloseEvent *Event)
{
    // The window's own close means Cancel, through the same close handling.
    Event->ignore();
    // Without this option the close request is simply ignored and the dialog stays open.
    if (FTaskDialog && FTaskDialog->Options().Contains(doAllowDialogCancellation))
        CloseCancel();
}

void TKTaskDialogCustomForm::CloseCancel()
{
    setResult(mrCancel);
    done(mrCancel);
}

// Copies the input into the component. It runs once the close is accepted, and for a custom
// control it also ends the loan, so the form must not use that control afterwards.
void TKTaskDialogCustomForm::CollectInput()
{
    TKCustomTaskDialog *D = FTaskDialog;
    if (!D)
        return;
    switch (D->FInputType) {
    case itEdit:
        if (FInputEdit)
            D->FInputText = FInputEdit->text();
        break;
    case itComboEdit:
    case itComboList:
        if (FInputCombo)
            D->FInputText = FInputCombo->currentText();
        break;
    case itMemo:
        if (FInputMemo) {
            TStringList lines;
            lines.SetText(FInputMemo->toPlainText());
            D->FInputText = lines.Text();
        }
        break;
    case itDate:
        if (FInputDate)
            // The short date of the program's format settings, as every screen shows dates.
            D->FInputText = FieldFormat::DisplayDate(FInputDate->date());
        break;
    case itCustom:
        if (QWidget *c = D->FInputControl) {
            // Text read from the property is limited to 512 characters. A handler's text replaces
            // it in full, even when the handler leaves it empty.
            QString text = c->metaObject()->indexOfProperty("text") >= 0 ? c->property("text").toString().left(512)
                                                                         : QString();
            if (D->FOnDialogInputGetText) {
                QString fromHandler;
                D->FOnDialogInputGetText(this, fromHandler);
                text = fromHandler;
            }
            D->FInputText = text;
            c->hide();
            c->setParent(FOldParent);
            c->setGeometry(FOldGeometry);
        }
        break;
    default:
        break;
    }
}

// The common exit of every way to close. The component's handler is asked first, and only after
// its consent are the results stored and the timer stopped.
void TKTaskDialogCustomForm::done(int Result)
{
    // A call made while the form is already closing, or while it is not shown, goes straight to
    // QDialog: the handler is not asked again and the input is not collected twice.
    if (FClosing || !isVisible()) {
        QDialog::done(Result);
        return;
    }
    bool canClose = true;
    if (FTaskDialog && FTaskDialog->OnDialogClose)
        FTaskDialog->OnDialogClose(FTaskDialog, canClose);
    if (!canClose) {
        // Clears the result of the refused attempt, so a stale value cannot be taken for an answer
        // later.
        setResult(mrNone);
        return;
    }
    // Input is taken only on a real close, so a vetoed close keeps the
    // caller's control in the dialog.
    CollectInput();
    if (FTaskDialog && FVerificationCheck)
        FTaskDialog->FVerifyResult = FVerificationCheck->isChecked();
    if (FTimer)
        FTimer->stop();
    FClosing = true;
    QDialog::done(Result);
    FClosing = false;
}

void TKTaskDialogCustomForm::ButtonClicked(QWidget *Button)
{
    if (!FTaskDialog)
        return;
    const int r = FTaskDialog->GetButtonModalResult(Button);
    setResult(r);
    if (r != mrNone)
        done(r);
}

// Reports a custom button by ID and, for a push button, closes the dialog. The result is set
// before the handler runs and read again after it, so the handler can see it or reset it to mrNone
// to keep the dialog open. If the handler has already closed the form, the visibility test
// prevents a second close.
void TKTaskDialogCustomForm::CustomButtonClicked(int Index)
{
    if (!FTaskDialog || Index < 0 || Index >= FcsBtnList.size())
        return;
    QWidget *b = FcsBtnList.at(Index);
    const bool push = IsPushButton(b);
    if (push)
        setResult(FTaskDialog->GetButtonModalResult(b));
    if (FTaskDialog->OnDialogButtonClick)
        FTaskDialog->OnDialogButtonClick(FTaskDialog, TaskDialogFirstButtonID + Index);
    // A command link closes the form itself once its click has run.
    if (push && result() != mrNone && isVisible())
        done(result());
}

void TKTaskDialogCustomForm::RadioClicked(int Index)
{
    if (!FTaskDialog)
        return;
    const int id = TaskDialogFirstRadioID + Index;
    // Stored before the handler is called, so the handler already reads the new choice from the
    // component.
    FTaskDialog->FRadioButtonResult = id;
    if (FTaskDialog->OnDialogRadioClick)
        FTaskDialog->OnDialogRadioClick(FTaskDialog, id);
}

void TKTaskDialogCustomForm::VerificationClicked()
{
    if (!FTaskDialog || !FVerificationCheck)
        return;
    FTaskDialog->FVerifyResult = FVerificationCheck->isChecked();
    if (FTaskDialog->OnDialogVerifyClick)
        FTaskDialog->OnDialogVerifyClick(FTaskDialog, FTaskDialog->FVerifyResult);
}

void TKTaskDialogCustomForm::ExpandClicked()
{
    SetExpanded(!FExpanded);
}

// One tick serves both handlers. The progress handler starts from the bar's current position and
// what it leaves in pos becomes the new one; with the timer option and no bar it still runs,
// starting from 0.
void TKTaskDialogCustomForm::TimerTick()
{
    if (!FTaskDialog)
        return;
    if (FTaskDialog->OnDialogTimer)
        FTaskDialog->OnDialogTimer(FTaskDialog);
    if (FTaskDialog->OnDialogProgress) {
        int pos = FProgressBar ? FProgressBar->value() : 0;
        TProgressBarState state = pbsNormal;
        FTaskDialog->OnDialogProgress(FTaskDialog, pos, state);
        if (FProgressBar)
            FProgressBar->setValue(pos);
    }
}

// Common buttons are found by their result, custom ones by position: with IDs from 100, 102 is the
// third custom button. An ID outside both answers null, which the callers below accept.
QWidget *TKTaskDialogCustomForm::ButtonByID(int ID) const
{
    if (!FTaskDialog)
        return nullptr;
    for (QWidget *b : FcmBtnList)
        if (FTaskDialog->GetButtonModalResult(b) == ID)
            return b;
    const int index = ID - TaskDialogFirstButtonID;
    if (index >= 0 && index < FcsBtnList.size())
        return FcsBtnList.at(index);
    return nullptr;
}

void TKTaskDialogCustomForm::ClickButton(int ID)
{
    QWidget *b = ButtonByID(ID);
    // Command links are not QAbstractButtons and need their own Click. An unknown ID fails both
    // casts and nothing happens.
    if (auto *pb = qobject_cast<QAbstractButton *>(b))
        pb->click();
    else if (auto *tb = qobject_cast<TKTaskDialogButton *>(b))
        tb->Click();
}

void TKTaskDialogCustomForm::EnableButton(int ID, bool Enabled)
{
    if (QWidget *b = ButtonByID(ID))
        b->setEnabled(Enabled);
}

// ---- creating and running ---------------------------------------------------

TKTaskDialogCustomForm *CreateTaskDialogForm(TKCustomTaskDialog *ATaskDialog)
{
    if (!ATaskDialog)
        return nullptr;
    // The modal parent's window comes first, then the component's owner unless the application is
    // to be the parent. Such an owner has to be a window itself, otherwise an exception is thrown
    // before any form exists.
    QWidget *parent = nullptr;
    if (ATaskDialog->ModalParent()) {
        parent = ATaskDialog->ModalParent()->window();
    } else if (!ATaskDialog->ApplicationIsParent() && ATaskDialog->parent()) {
        auto *owner = qobject_cast<QWidget *>(ATaskDialog->parent());
        if (!owner || !owner->isWindow())
            throw Exception(QStringLiteral("Invalid class typecast"));
        parent = owner;
    }
    auto *form = new TKTaskDialogCustomForm(parent);
    form->setLayoutDirection(QApplication::layoutDirection());
    const TKTaskDialogOptions opts = ATaskDialog->Options();
    // CustomizeWindowHint switches off the default title bar buttons, so just the title is asked
    // for, plus the system menu and minimise button when allowed.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (opts.Contains(doAllowMinimize))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    form->setWindowFlags(flags);
    // Must precede BuildTaskDialog, which marks the Escape buttons by this option. It is written
    // into the component itself and is not taken back here after the run.
    ATaskDialog->SetOptions(opts + doAllowDialogCancellation);
    form->SetMinFormWidth(ATaskDialog->NonNativeMinFormWidth());
    form->BuildTaskDialog(ATaskDialog);
    // Its texts are painted, not labels: a screen reader reads them here.
    form->setAccessibleName(ATaskDialog->Instruction());
    form->setAccessibleDescription(ATaskDialog->Content());
    return form;
}

int ExecuteTaskDialogForm(TKCustomTaskDialog *ATaskDialog)
{
    // The parent window may go while the dialog runs and take the form with
    // it, so the form is held by a guarded pointer, not owned outright.
    QPointer<TKTaskDialogCustomForm> form(CreateTaskDialogForm(ATaskDialog));
    if (!form)
        return 0;
    // Clean-up that runs on every way out, also when a handler throws. The guarded pointer is held
    // by reference, so if the parent has already deleted the form, it is null and the delete does
    // nothing.
    struct TFree
    {
        TKCustomTaskDialog *D;
        QPointer<TKTaskDialogCustomForm> &Form;
        ~TFree()
        {
            D->FDialogForm = nullptr;
            delete Form.data();
        }
    } release{ATaskDialog, form};
    ATaskDialog->FDialogForm = form.data();
    // Called once the component knows its form but before it is shown, so the handler can still
    // adjust it, and the centring below uses the resulting size.
    if (ATaskDialog->OnDialogCreated)
        ATaskDialog->OnDialogCreated(ATaskDialog);

    QWidget *target = nullptr;
    switch (ATaskDialog->DialogPosition()) {
    case dpOwnerFormCenter:
        target = ATaskDialog->ModalParent() ? ATaskDialog->ModalParent()->window() : nullptr;
        if (!target)
            if (auto *owner = qobject_cast<QWidget *>(ATaskDialog->parent()))
                target = owner->window();
        if (!target)
            target = QApplication::activeWindow();
        break;
    case dpMainFormCenter:
        target = MainForm();
        break;
    default:
        break;
    }
    QRect area;
    // A visible window is centred on by its whole frame. Otherwise the dialog goes to the middle
    // of the target's screen or, without a target, of the primary one.
    if (target && target->isVisible())
        area = target->frameGeometry();
    else if (QScreen *scr = target && target->screen() ? target->screen() : QGuiApplication::primaryScreen())
        area = scr->availableGeometry();
    if (area.isValid()) {
        QPoint topLeft = area.center() - QPoint(form->width() / 2, form->height() / 2);
        if (QScreen *scr = QGuiApplication::screenAt(area.center())) {
            const QRect avail = scr->availableGeometry();
            // Keeps the dialog on the screen. On one 1920 wide, avail.right() is 1919, so a form
            // of 400 may start at 1519 at most, even if centring gives 1650. The inner qMax holds
            // the upper bound at or above the lower one, so a form larger than the screen is
            // pinned to its left or top edge.
            topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() - form->width())));
            topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() - form->height())));
        }
        form->move(topLeft);
    }
    const int result = form->exec();
    // If the form was destroyed while it ran, its result cannot be relied on and the run counts as
    // cancelled.
    return form ? result : mrCancel;
}
