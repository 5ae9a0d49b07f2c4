/*
 * Carries the settings of a task dialog to the library's own form and passes later changes on to
 * it. A caller fills in texts and buttons, then Execute hands the object itself to the form.
 * FDialogForm links the two while the dialog is up: ClickButton, EnableButton and some of the text
 * setters go through it and skip that step when it is null. The virtual control methods let a
 * descendant swap widget classes, with the modal result and cancel flag stored as dynamic
 * properties on the button.
 */
#include "TaskDialog/OrbelTaskDialog.h"

#include "TaskDialog/OrbelTaskDialogForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

int TaskDialogFirstButtonID = 100;
int TaskDialogFirstRadioID = 200;
std::function<void(int HelpContext)> TaskDialogHelpProc;

// One doubled marker anywhere switches the whole text to the first branch, so single markers
// beside it stay as they are and no line feed is produced.
QString ConvertNativeLineBreaks(const QString &Text)
{
    QString s = Text;
    if (s.contains(QLatin1String("\\\\n")))
        s.replace(QLatin1String("\\\\n"), QLatin1String("\\n"));
    else
        s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return s;
}

bool OpenHyperlink(const QString &HRef)
{
    // A relative address has an empty scheme and is turned down by the list below, as are file
    // paths.
    const QUrl url(HRef.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https")
                            || scheme == QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(url);
}

void ShowExceptionMessageBox(const QString &Message)
{
    QString text = Message;
    // Compares character codes: a letter or digit sorts above the full stop and gets one added, so
    // "Not found" becomes "Not found.", while a text ending in "." or "!" is left alone.
    if (!text.isEmpty() && text.at(text.size() - 1) > QLatin1Char('.'))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.setLayoutDirection(QApplication::layoutDirection());
    box.exec();
}

TKCustomTaskDialog::TKCustomTaskDialog(QObject *AOwner)
    : QObject(AOwner)
{
}

TKCustomTaskDialog::~TKCustomTaskDialog() = default;

int TKCustomTaskDialog::Execute()
{
    // No system task dialog exists here: the own form serves every mode.
    return ExecuteTaskDialogForm(this);
}

// Writes the fields directly instead of through the setters, so a dialog on screen is not
// refreshed. Position, help context, modal parent, progress range and event handlers keep their
// values for the next use.
void TKCustomTaskDialog::Clear()
{
    FCommonButtons = TTaskDialogCommonButtons();
    FRadioButtons.Clear();
    FCustomButtons.Clear();
    FIcon = tiBlank;
    FFooterIcon = tfiBlank;
    FInstruction.clear();
    FTitle.clear();
    FContent.clear();
    FFooter.clear();
    FVerificationText.clear();
    FExpandControlText.clear();
    FCollapsControlText.clear();
    FExpandedText.clear();
    FDefaultRadioButton = 200;
    FDefaultButton = 0;
    FOptions = TKTaskDialogOptions();
    FVerifyResult = false;
}

void TKCustomTaskDialog::ClickButton(int ButtonID)
{
    if (FDialogForm)
        FDialogForm->ClickButton(ButtonID);
}

void TKCustomTaskDialog::EnableButton(int ButtonID, bool Enabled)
{
    if (FDialogForm)
        FDialogForm->EnableButton(ButtonID, Enabled);
}

void TKCustomTaskDialog::ElevateButton(int, bool)
{
}

void TKCustomTaskDialog::SetCustomButtons(const QStringList &Value)
{
    FCustomButtons.Clear();
    FCustomButtons.AddStrings(Value);
}

void TKCustomTaskDialog::SetRadioButtons(const QStringList &Value)
{
    FRadioButtons.Clear();
    FRadioButtons.AddStrings(Value);
}

// Reached from the setters of instruction, content, expanded text and footer, after the new value
// is stored, since the form is told only to update. Their equality tests spare a visible dialog
// needless updates.
void TKCustomTaskDialog::TextChanged()
{
    if (FDialogForm)
        FDialogForm->UpdateDialog();
}

void TKCustomTaskDialog::SetInstruction(const QString &Value)
{
    if (FInstruction == Value)
        return;
    FInstruction = Value;
    TextChanged();
}

void TKCustomTaskDialog::SetContent(const QString &Value)
{
    if (FContent == Value)
        return;
    FContent = Value;
    TextChanged();
}

void TKCustomTaskDialog::SetExpandedText(const QString &Value)
{
    if (FExpandedText == Value)
        return;
    FExpandedText = Value;
    TextChanged();
}

void TKCustomTaskDialog::SetFooter(const QString &Value)
{
    if (FFooter == Value)
        return;
    FFooter = Value;
    TextChanged();
}

QWidget *TKCustomTaskDialog::CreateButton(QWidget *AOwner)
{
    auto *b = new QPushButton(AOwner);
    // Enter and Escape are the dialog's to decide, not the focused button's.
    b->setAutoDefault(false);
    return b;
}

QRadioButton *TKCustomTaskDialog::CreateRadioButton(QWidget *AOwner)
{
    return new QRadioButton(AOwner);
}

// AOnClick is copied into the connection, so the caller's function object need not outlive this
// call. With AForm as context, the connection ends when either the form or the radio button is
// destroyed. The clicked signal does not fire on setChecked, so SetRadioButtonChecked never runs
// the handler.
void TKCustomTaskDialog::InitRadioButton(QWidget *AForm, QRadioButton *ARadioButton,
                                         const std::function<void()> &AOnClick, int AIndex)
{
    ARadioButton->setObjectName(QStringLiteral("Radio%1").arg(AIndex));
    ARadioButton->setParent(AForm);
    QFont f = ARadioButton->font();
    f.setFamily(AForm->font().family());
    f.setPointSize(8);
    ARadioButton->setFont(f);
    ARadioButton->setLayoutDirection(AForm->layoutDirection());
    if (AOnClick)
        QObject::connect(ARadioButton, &QRadioButton::clicked, AForm, [AOnClick] { AOnClick(); });
}

void TKCustomTaskDialog::SetRadioButtonChecked(QRadioButton *ARadioButton, bool AState)
{
    ARadioButton->setChecked(AState);
}

void TKCustomTaskDialog::SetControlText(QWidget *AControl, const QString &AText)
{
    // Without the property test, setProperty would quietly attach a dynamic "text" property to a
    // widget that shows no text.
    if (AControl && AControl->metaObject()->indexOfProperty("text") >= 0)
        AControl->setProperty("text", AText);
}

void TKCustomTaskDialog::SetButtonCaption(QWidget *AButton, const QString &ACaption)
{
    if (auto *b = qobject_cast<QPushButton *>(AButton))
        b->setText(ACaption);
}

// QPushButton has no cancel role, so the flag is only stored here for code that reads the
// property. As in the other button methods, the cast gives null for a different widget class and
// the call then has no effect.
void TKCustomTaskDialog::SetButtonCancel(QWidget *AButton, bool ACancel)
{
    if (auto *b = qobject_cast<QPushButton *>(AButton))
        b->setProperty("Cancel", ACancel);
}

void TKCustomTaskDialog::SetButtonDefault(QWidget *AButton, bool ADefault)
{
    if (auto *b = qobject_cast<QPushButton *>(AButton))
        b->setDefault(ADefault);
}

void TKCustomTaskDialog::SetButtonModalResult(QWidget *AButton, int AModalResult)
{
    if (auto *b = qobject_cast<QPushButton *>(AButton))
        b->setProperty("ModalResult", AModalResult);
}

int TKCustomTaskDialog::GetButtonModalResult(QWidget *AButton) const
{
    // A button that never received a modal result has no such property; the invalid variant
    // converts to 0, which equals mrNone.
    if (auto *b = qobject_cast<QPushButton *>(AButton))
        return b->property("ModalResult").toInt();
    return 0;
}
