/*
 * Builds the base form of module dialogs: a gradient bar that a screen either leaves at the top
 * edge or puts into a layout through one of the two strip methods. resizeEvent sets the bar's
 * width itself only in the first case. A caption strip takes its first text and its later ones
 * from CaptionStripText, the later ones when changeEvent sees the window title change.
 */
#include "Shell/KalmoraDialogModule.h"

#include "Graphics/OrbelGradient.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraDialogParts.h"
#include "StringList.h"

#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace KalmoraDialogModuleLocal {
const char *const TitleColors[] = {"$FFC8B9", "$FFB09B", "$FF9274", "$FF815E", "$FF6940", "$EB5430", "$DB4729"};
// The red byte is the lowest: 76 + 86 * 256 + 106 * 65536 = 6968908.
constexpr TColor TitleColor = 6968908; // RGB(76, 86, 106)
constexpr int TitleHeight = 59;
} // namespace

TKalmoraDialogModuleForm::TKalmoraDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomDialogModuleForm(AOwner, AParent)
{
    SetPosition(poMainFormCenter);
    TitleBar = new TKGradient(this);
    TitleBar->setObjectName(QStringLiteral("TitleBar"));
    TitleBar->setGeometry(0, 0, qMax(width(), 1), KalmoraDialogModuleLocal::TitleHeight);
    TitleBar->setFixedHeight(KalmoraDialogModuleLocal::TitleHeight);
    TitleBar->SetGradientStyle(kgsLinear);
    TitleBar->SetPoint1X(32);
    TitleBar->SetPoint1Y(26);
    TitleBar->SetPoint2X(493);
    TitleBar->SetPoint2Y(26);
    TStringList colors;
    for (const char *c : KalmoraDialogModuleLocal::TitleColors)
        colors.Add(QString::fromLatin1(c));
    TitleBar->SetColors(colors);
    // Only a backdrop for the title: it takes no input.
    TitleBar->setEnabled(false);
    TitleBar->SetColor(KalmoraDialogModuleLocal::TitleColor);
}

void TKalmoraDialogModuleForm::UpdateSettings()
{
    CallFunc(QString(), QStringLiteral("UpdateSettings"));
}

// Once a layout holds the bar, that layout sets its geometry, and placing it here as well would
// work against it. A bar that now sits in another widget is left alone too.
void TKalmoraDialogModuleForm::resizeEvent(QResizeEvent *event)
{
    TKalmoraCustomDialogModuleForm::resizeEvent(event);
    // Aligned to the top across the form's width unless a screen placed it
    // in a layout of its own.
    if (TitleBar && TitleBar->parentWidget() == this && !TKalmoraDialogForm::InLayout(layout(), TitleBar))
        TitleBar->setGeometry(0, 0, width(), KalmoraDialogModuleLocal::TitleHeight);
}

void TKalmoraDialogModuleForm::DoShow()
{
    // A form embedded in another widget leaves the flag clear, so it is still fitted if it is
    // later shown as a window. Later shows keep the current size.
    if (!FFitted && isWindow()) {
        FFitted = true;
        TKalmoraDialogForm::FitToScreen(this);
    }
    TKalmoraCustomDialogModuleForm::DoShow();
}

QLabel *TKalmoraDialogModuleForm::AddTitleStrip(QVBoxLayout *ARoot, const QString &ATitle)
{
    return AddModuleTitleStrip(this, TitleBar, ARoot, ATitle);
}

QLabel *TKalmoraDialogModuleForm::AddCaptionStrip(QVBoxLayout *ARoot, QString (*AText)(const QString &))
{
    // Stored first because CaptionStripText reads it on the next line.
    FCaptionText = AText;
    FCaptionStrip = AddTitleStrip(ARoot, CaptionStripText());
    return FCaptionStrip;
}

QString TKalmoraDialogModuleForm::CaptionStripText() const
{
    return FCaptionText ? FCaptionText(windowTitle()) : windowTitle();
}

void TKalmoraDialogModuleForm::changeEvent(QEvent *event)
{
    TKalmoraCustomDialogModuleForm::changeEvent(event);
    // Title changes before the caption strip exists need no action, as AddCaptionStrip reads the
    // current title.
    if (event->type() == QEvent::WindowTitleChange && FCaptionStrip)
        FCaptionStrip->setText(CaptionStripText());
}
