// The parts the small sign-in, server and document dialogs share: the
// dialog's gradient strip on top (with a white title, or anything else laid
// over it) and the OK/Cancel row at the right.
#pragma once

#include <QMargins>
#include <QString>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TKButtonEdit;
class TKalmoraDialogForm;

// The form's gradient as the first row of ARoot; widgets added to the
// returned grid at (0, 0) lie over it.
QGridLayout *AddDialogGradientStrip(TKalmoraDialogForm *AForm, QVBoxLayout *ARoot);
// The strip with the white title label "lblTitle" showing ATitle.
QLabel *AddDialogTitleStrip(TKalmoraDialogForm *AForm, QVBoxLayout *ARoot, const QString &ATitle = QString());

// The form's layout: its gradient strip on top (with the white title "lblTitle"
// showing ATitleText when ATitle is given, which then receives the label) and
// under it the returned column, with the usual margins, for the content.
QVBoxLayout *NewDialogStripColumn(TKalmoraDialogForm *AForm, QLabel **ATitle = nullptr,
                                  const QString &ATitleText = QString());

struct TKalmoraDialogButtons
{
    QPushButton *OK = nullptr;
    QPushButton *Cancel = nullptr;
};

// A row of the default button "btnOK" (caption AOKCaption) and "btnCancel"
// ("Cancel") at the right, added to AParent. Cancel sets the modal result
// Cancel; what OK does is the dialog's.
TKalmoraDialogButtons AddDialogButtonRow(TKalmoraDialogForm *AForm, QBoxLayout *AParent, const QMargins &AMargins,
                                         const QString &AOKCaption = QStringLiteral("OK"));

// A module dialog's top row: its gradient ATitleBar with the bold white
// title "lblTitle" laid over it.
QLabel *AddModuleTitleStrip(QWidget *AForm, QWidget *ATitleBar, QVBoxLayout *ARoot, const QString &ATitle);

// One push button of a module dialog's button row: its field, name and caption.
struct TKalmoraNamedButton
{
    QPushButton **Field;
    const char *Name, *Caption;
};
// The buttons at the right of one row (16 pixels in on either side), added to ARoot.
void AddModuleButtonRow(QWidget *AForm, QVBoxLayout *ARoot, std::initializer_list<TKalmoraNamedButton> AButtons);

// A read-only log named AName in a fixed-pitch font, without line wrap and
// with both scroll bars, for the file readers' dialogs.
QPlainTextEdit *NewFixedPitchLog(QWidget *AParent, const QString &AName, const QString &AAccessibleName);

// "..." on the button of a file or folder edit: the button edit draws no
// glyph of its own, so its button would not show.
void ShowEllipsisButton(TKButtonEdit *AEdit);

// AOK of AForm sets the modal result OK when clicked while enabled.
void CloseOnOK(TKalmoraDialogForm *AForm, QPushButton *AOK);

// The OK/Cancel row (8 pixels in at the sides and below, 4 above) in a row of
// its own at the foot of ARoot, as the list screens' dialogs have it. OK runs
// AOnOK, or sets the modal result OK when none is given.
TKalmoraDialogButtons AddDialogFootButtons(TKalmoraDialogForm *AForm, QBoxLayout *ARoot,
                                          std::function<void()> AOnOK = {});
