#include "Kalmora.Resources.Core.h"

TKalmoraCustomResources *KalmoraCustomResources = nullptr;

TKalmoraCustomResources::TKalmoraCustomResources(QObject *parent)
    : QObject(parent)
    , FLocalSQL(CreateSOALocalSQL())
{
    if (!KalmoraCustomResources)
        KalmoraCustomResources = this;
}

TKalmoraCustomResources::~TKalmoraCustomResources()
{
    if (KalmoraCustomResources == this)
        KalmoraCustomResources = nullptr;
}

// Without a window to show it in, a message counts as cancelled (mrCancel).
int TKalmoraCustomResources::ShowMessage(TMsgDlgType, const QString &, const QString &, const QString &)
{
    return 2;
}

bool TKalmoraCustomResources::ShowConfirmation(const QString &, const QString &, const QString &, bool)
{
    return false;
}

bool TKalmoraCustomResources::ShowValidation(const QString &, const QString &)
{
    return true;
}

void TKalmoraCustomResources::BeginWait(const QString &, int, int, bool, bool) {}
void TKalmoraCustomResources::EndWait(bool) {}
void TKalmoraCustomResources::WaitForNext() {}
