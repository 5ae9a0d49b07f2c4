// Standard messages, confirmations, validations and hints of the central
// data module, the nested wait box, opening documents, the application font
// and the spelling dictionaries.
#include "Shell/KalmoraResources.h"

#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelFocusTools.h"
#include "Shell/KalmoraBillBoardDialog.h"
#include "Shell/KalmoraProgressWaitDialog.h"
#include "Shell/KalmoraSpellCheck.h"
#include "KalmoraStoredFiles.h"
#include "KalmoraUtils.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace {
TKTaskDialogIcon IconOf(TMsgDlgType AType)
{
    switch (AType) {
    case mtWarning: return tiWarning;
    case mtError: return tiError;
    case mtInformation: return tiInformation;
    case mtConfirmation: return tiQuestion;
    case mtCustom: break;
    }
    return tiBlank;
}

// Keep in step with IconOf: a type without a case gets -1 here and the blank icon there.
int BalloonImageOf(TMsgDlgType AType)
{
    switch (AType) {
    case mtWarning: return 1;
    case mtError: return 0;
    case mtInformation: return 3;
    case mtConfirmation: return 2;
    case mtCustom: break;
    }
    return -1;
}
}

// ------------------------------------------------------------ task dialogs

void TKalmoraGlobalResources::PrepareTaskDialog(TKTaskDialog &ADialog) const
{
    ADialog.SetDialogPosition(dpOwnerFormCenter);
    // An open modal dialog is preferred as parent, since it blocks the other windows, the active
    // one perhaps among them. With neither, no parent is set.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    if (active)
        ADialog.SetModalParent(active);
    ADialog.SetMinFormWidth(530);
}

// The message, confirmation and validation dialogs pass through here. The TaskDialogRunner hook,
// when set, replaces Execute but still gets the prepared dialog; callers compare its result with
// the same button codes, so it must answer with those.
int TKalmoraGlobalResources::RunTaskDialog(TKTaskDialog &ADialog)
{
    PrepareTaskDialog(ADialog);
    if (TaskDialogRunner)
        return TaskDialogRunner(ADialog);
    return ADialog.Execute();
}

int TKalmoraGlobalResources::ShowMessage(TMsgDlgType DlgType, const QString &Title, const QString &Instruction,
                                         const QString &Content)
{
    // Takes off one level of waiting before the message shows. With one BeginWait open the count
    // goes from 1 to 0 and the wait box closes; with two it goes to 1 and the box stays.
    EndWait(false);
    TKTaskDialog dlg;
    dlg.SetTitle(Title);
    dlg.SetInstruction(Instruction);
    if (!Content.isEmpty())
        dlg.SetContent(Content + QStringLiteral("\r\n"));
    dlg.SetIcon(IconOf(DlgType));
    dlg.SetCommonButtons({tcbOk});
    return RunTaskDialog(dlg);
}

// AContent comes before AInstruction here, the reverse of ShowMessage and ShowValidation; all are
// QStrings, so swapped arguments still compile.
bool TKalmoraGlobalResources::ShowConfirmation(const QString &ATitle, const QString &AContent,
                                               const QString &AInstruction, bool AContinue)
{
    EndWait(false);
    TKTaskDialog dlg;
    dlg.SetTitle(ATitle);
    dlg.SetInstruction(AInstruction);
    if (!AContent.isEmpty())
        dlg.SetContent(AContent + QStringLiteral("\r\n"));
    dlg.SetIcon(tiQuestion);
    dlg.SetDefaultButton(1);
    if (AContinue) {
        dlg.SetCustomButtons(QStringList{QStringLiteral("Continue")});
        dlg.SetCommonButtons({tcbCancel});
    } else {
        dlg.SetCommonButtons({tcbYes, tcbNo});
    }
    const int result = RunTaskDialog(dlg);
    // The custom button answers with its own id, Yes with a modal result, hence two tests. Cancel,
    // No and any other result count as a refusal.
    return AContinue ? result == TaskDialogFirstButtonID : result == mrYes;
}

bool TKalmoraGlobalResources::ShowValidation(const QString &Instruction, const QString &Content)
{
    // The wait box stays: a validation asks about input, not about the operation.
    TKTaskDialog dlg;
    dlg.SetTitle(QStringLiteral("Validating..."));
    dlg.SetInstruction(Instruction);
    if (!Content.isEmpty())
        dlg.SetContent(Content + QStringLiteral("\r\n"));
    dlg.SetIcon(tiWarning);
    dlg.SetDefaultButton(1);
    dlg.SetCommonButtons({});
    dlg.SetCustomButtons(QStringList{QStringLiteral("Fix NOW"), QStringLiteral("Fix LATER")});
    // True only for Fix NOW, the first custom button; Fix LATER and any other result give false.
    return RunTaskDialog(dlg) == TaskDialogFirstButtonID;
}

void TKalmoraGlobalResources::ShowBillBoard(const QString &AText)
{
    TKalmoraBillBoardDialogForm dlg(QApplication::activeWindow());
    dlg.Execute(AText);
}

void TKalmoraGlobalResources::SpellCheckShowEndMessage(QObject *)
{
    ShowMessage(mtInformation, QStringLiteral("Spelling Check"), QStringLiteral("The spelling check is completed"),
                QString());
}

// ------------------------------------------------------------------ hints

void TKalmoraGlobalResources::ShowHint(TMsgDlgType MsgType, QWidget *AControl, const QRect *ARect,
                                       const QString &AHeader, const QString &AMessage)
{
    if (!AControl)
        return;
    // A balloon still up closes first: its close takes the halo away, so it
    // must not run after the new halo is placed.
    FBalloonHint->CancelHint();
    FControlFocus->SetFocus(AControl, ARect);
    FBalloonHint->ActivateHint(AControl, ARect, AMessage, BalloonImageOf(MsgType), AHeader, 8000);
}

void TKalmoraGlobalResources::ShowHintAt(TMsgDlgType MsgType, QWidget *AControl, const QRect *ARect,
                                         const QString &AHeader, const QString &AMessage)
{
    ShowHint(MsgType, AControl, ARect, AHeader, AMessage);
    // ShowHint ignores a null control silently, so it is tested again here. The keyboard focus
    // goes only to a control that can take it.
    if (AControl && AControl->isEnabled() && AControl->isVisible() && AControl->focusPolicy() != Qt::NoFocus)
        AControl->setFocus();
}

void TKalmoraGlobalResources::HideMessage()
{
    FBalloonHint->CancelHint();
}

void TKalmoraGlobalResources::BalloonHintClose(QObject *)
{
    // A null control takes the halo away, so HideMessage needs only to cancel the balloon.
    FControlFocus->SetFocus(nullptr, nullptr);
}

// ---------------------------------------------------------------- wait box

void TKalmoraGlobalResources::BeginWait(const QString &Prompt, int Min, int Max, bool ShowProgress,
                                        bool ShowProgressLabel)
{
    const bool active = ApplicationActive ? ApplicationActive()
                                          : QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!active)
        return;
    // Only the outermost call opens the box; nested calls just raise the count, and their prompt
    // and range are dropped. Two nested pairs of BeginWait and EndWait give 1, 2, 1, 0, with one
    // box and one cursor override for the whole run.
    if (++FWaitCount > 1)
        return;
    if (!FProgressDialog) {
        QWidget *main = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("KalmoraMainForm"))
                main = w;
        FProgressDialog = new TKalmoraProgressWaitDialogForm(main, FScaleFactor);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FProgressDialog->Start(Prompt, Min, Max, ShowProgress, ShowProgressLabel);
}

void TKalmoraGlobalResources::EndWait(bool ForceTerminate)
{
    // The count stays at 0 when calls outnumber the waits. ForceTerminate closes at any depth:
    // from 3 the count drops to 2, the box goes and the count is set to 0, so the EndWait calls
    // still owed by outer levels find nothing to close.
    if (FWaitCount > 0)
        --FWaitCount;
    if (!(ForceTerminate || FWaitCount == 0))
        return;
    // The cursor was overridden only while a box was open.
    if (FProgressDialog) {
        // Deleted at once rather than with deleteLater, so the box is gone before ShowMessage or
        // ShowConfirmation opens its dialog.
        delete FProgressDialog.data();
        FProgressDialog = nullptr;
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    FWaitCount = 0;
}

void TKalmoraGlobalResources::WaitForNext()
{
    if (FProgressDialog)
        FProgressDialog->NextStep();
}

// -------------------------------------------------------------- documents

namespace KalmoraResourcesMessages {

// The kinds of stored and exported files the program hands to the desktop
// (KalmoraStoredFiles.h): the desktop would run any other.
bool OpenableFileType(const QString &AFileName)
{
    // suffix() is the part after the last dot: report.old.pdf gives pdf, and a name without a dot
    // gives an empty suffix.
    return KalmoraOpenableFileType(QFileInfo(AFileName).suffix());
}

// Web pages, mail and phone addresses go to the desktop's browser, mail or
// phone program as they are; any other scheme (a script, a local program) is
// not handed on.
bool WebOrMailAddress(const QString &AName)
{
    static const QRegularExpression scheme(QStringLiteral("^(https?://|mailto:|tel:)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return scheme.match(AName).hasMatch();
}

} // namespace KalmoraResourcesMessages

void TKalmoraGlobalResources::OpenFile(QWidget *, const QString &AFileName)
{
    QString name = AFileName.trimmed();
    // A file URL becomes a plain path, with %20 turned back into a space, so that it meets the
    // same existence and type tests below as any other file name.
    if (name.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        name = QUrl(name).toLocalFile();
    QString content;
    try {
        // Addresses are tested first, since they would fail the test for an existing file. A
        // successful hand-over returns at once; the other ways through fill content and meet at
        // the one message at the end.
        if (KalmoraResourcesMessages::WebOrMailAddress(name)) {
            if (ShellOpen ? ShellOpen(name) : QDesktopServices::openUrl(QUrl(name)))
                return;
            content = QStringLiteral("There is no application associated with the given address: ") + name;
        } else if (!QFileInfo::exists(name)) {
            content = QStringLiteral("The specified file was not found: ") + AFileName;
        } else if (!KalmoraResourcesMessages::OpenableFileType(name)) {
            content = QStringLiteral("Files of this kind are not opened: ") + QFileInfo(name).fileName();
        } else {
            // The path is made absolute because a file URL knows no working directory, and
            // fromLocalFile keeps characters such as # as part of the name, where parsing the text
            // as a URL would cut it there.
            const bool ok = ShellOpen ? ShellOpen(name)
                                      : QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
            if (ok)
                return;
            content = QStringLiteral("There is no application associated with the given file name extension.");
        }
    } catch (const std::exception &e) {
        content = ExceptionMessage(e);
    }
    ShowMessage(mtError, QStringLiteral("Open document"), QStringLiteral("Failed to open the document."), content);
}

// ------------------------------------------------------------------ look

void TKalmoraGlobalResources::UpdateSystemFont()
{
    // The desktop's menu font, at the product's 9 points.
    FSystemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    FSystemFont.setPointSize(9);
    FScaledSystemFontSize = 9;
}

// --------------------------------------------------------------- spelling

void TKalmoraGlobalResources::LoadDictionaries()
{
    const QString folder = GetDictionariesFolder();
    FSpellCheck->SetDictionaryFolder(folder);
    // Cleared first, so that a repeated call starts from an empty list instead of adding the same
    // dictionaries again.
    FSpellCheck->ClearMainDictionaries();
    // Dictionaries put into the workstation's folder come first; the system's
    // American English dictionary is the default.
    QDir dir(folder);
    // QDir takes an empty path as the working directory, so without the first test any .dic files
    // lying there would be picked up. The entries come sorted by name, and Custom.dic is left out
    // in upper or lower case.
    if (!folder.isEmpty() && dir.exists())
        for (const QString &dic : dir.entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name))
            if (dic.compare(QLatin1String("Custom.dic"), Qt::CaseInsensitive) != 0)
                FSpellCheck->AddMainDictionary(dir.filePath(dic));
    if (FSpellCheck->MainDictionaries().isEmpty())
        FSpellCheck->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic"));
}

bool TKalmoraGlobalResources::DictionariesInstalled() const
{
    // The system dictionary added as the default is in this list too, so true does not mean that
    // the workstation's folder holds a dictionary.
    return !FSpellCheck->MainDictionaries().isEmpty();
}
