#include "KalmoraAvailableTimesPage.h"

TKalmoraAvailableTimesPage::TKalmoraAvailableTimesPage(QWidget *AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("tsAvailableTimes"));
}

TKalmoraAvailableTimesPage::~TKalmoraAvailableTimesPage() = default;

void TKalmoraAvailableTimesPage::Setup(const TKalmoraAvailableTimesContext &AContext)
{
    Q_UNUSED(AContext);
}
