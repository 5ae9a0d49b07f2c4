/*
 * Show stores the warning's text and field before it turns to the global resources' hint window,
 * and Hide clears both again, so the stored state follows the calls even where that window is
 * missing.
 */
#include "Shell/KalmoraWarningHint.h"

#include "Shell/KalmoraResources.h"

#include "Grid/OrbelCustomGridControl.h"

#include <QRect>

void TKalmoraWarningHint::Show(QWidget *AControl, const QString &AText, const QRect *ACell)
{
    FText = AText;
    FControl = AControl;
    if (FStyle == TStyle::FocusAlways && AControl && AControl->isVisible())
        AControl->setFocus();
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, ACell, AText, QString());
}

void TKalmoraWarningHint::ShowAtCell(TKCustomGridControl *AGrid, int ACol, const QString &AText)
{
    if (!AGrid) {
        Show(AGrid, AText);
        return;
    }
    AGrid->SetCurrentColumn(ACol);
    const QRect cell = AGrid->GetCellRect(ACol, AGrid->CurrentRow());
    // An invalid rectangle is passed on as null, so the hint gets the grid without a spot in it.
    Show(AGrid, AText, cell.isValid() ? &cell : nullptr);
}

void TKalmoraWarningHint::Hide()
{
    if (FStyle == TStyle::OwnBalloon && FText.isEmpty())
        return;
    FText.clear();
    FControl = nullptr;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}
