/*
 * Offers a dialog with two date fields and reports the signed-in user's reminders between them.
 * Each edit rechecks the dates and so decides whether the report can be run; a run then passes the
 * typed texts as report parameters and the parsed days as query bounds. The base class loads the
 * template last, once data and parameters are in place.
 */
#include "Classic/KalmoraReminderListReport.h"

#include "KalmoraClasses.User.h"
#include "Shell/KalmoraUserReminders.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TKalmoraReminderListReportForm::TKalmoraReminderListReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraReminderListReportForm"));
    setWindowTitle(QStringLiteral("Reminder Options"));
    SetModuleID(KalmoraScreens::ReminderListReport);
    auto *range = new QGroupBox(QStringLiteral("Date Range of Next Occurrence "), tabGeneral);
    auto *form = new QFormLayout(range);
    edtStartDate = new QLineEdit(range);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    edtEndDate = new QLineEdit(range);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    form->addRow(QStringLiteral("  Next occurrence from"), edtStartDate);
    form->addRow(QStringLiteral("to"), edtEndDate);
    GeneralLayout->addWidget(range);
    GeneralLayout->addStretch();
    connect(edtStartDate, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    connect(edtEndDate, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
}

// The first setText already runs UpdatePrintStyle through textChanged, while the end field may
// still hold its old text; the second call settles the state.
void TKalmoraReminderListReportForm::DialogShow()
{
    const QString today = QDate::currentDate().toString(ReportDateFormat());
    edtStartDate->setText(today);
    edtEndDate->setText(today);
}

// A blank or unreadable end date is accepted, but a start is required and may not lie after a
// valid end. The flag is set before the base call because that call derives the actions from it.
void TKalmoraReminderListReportForm::UpdatePrintStyle()
{
    const QDate start = QDate::fromString(edtStartDate->text().trimmed(), ReportDateFormat());
    const QDate end = QDate::fromString(edtEndDate->text().trimmed(), ReportDateFormat());
    SetPrintEnabled(start.isValid() && !(end.isValid() && start > end));
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraReminderListReportForm::PrepareData(int AMode)
{
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    // Falls back to today for text that is no date, so a blank end field gives today as the end
    // day while the EndDate parameter stays blank.
    auto day = [](const QLineEdit *AEdit) {
        const QDate d = QDate::fromString(AEdit->text().trimmed(), ReportDateFormat());
        return d.isValid() ? d : QDate::currentDate();
    };
    QDateTime start, end;
    ReminderReportRange(day(edtStartDate), day(edtEndDate), start, end);
    TKalmoraUser *user = LoginUser();
    AddDataSet(QStringLiteral("Reminder"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ReminderList"),
                           {QStringLiteral("UserID"), QStringLiteral("StartDate"), QStringLiteral("EndDate")},
                           {user ? user->ID() : 0, start, end}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraReminderListReportLocal {
const TKalmoraModuleRegistrar<TKalmoraReminderListReportModule> Registrar;
} // namespace KalmoraReminderListReportLocal
