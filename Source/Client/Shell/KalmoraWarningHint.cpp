#include "Shell/KalmoraWarningHint.h"

#include "Shell/KalmoraResources.h"

void TKalmoraWarningHint::Show(QWidget *AControl, const QString &AText)
{
    FText = AText;
    FControl = AControl;
    if (FStyle == TStyle::FocusAlways && AControl && AControl->isVisible())
        AControl->setFocus();
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AText, QString());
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
