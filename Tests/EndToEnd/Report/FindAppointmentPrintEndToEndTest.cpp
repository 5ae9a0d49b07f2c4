// "Print ..." of the appointment finder opens the installed search result
// report with the finder's criteria as its contexts.
#include "Calendar/OrbelCalendars.h"
#include "ClientEndToEnd.h"
#include "Classic/KalmoraApptSearchResultReport.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraFindAppointmentDialogModule.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace FindAppointmentPrintEndToEndTestLocal {

// Signs in against a fresh in-memory server before each test. The server has to be started first
// because the sign-in talks to it. The last argument of SignIn, 1, is the office the report later
// carries as its LocationID.
class FindAppointmentPrint : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside SignIn returns from SignIn alone. The macro passes it on, so the
        // test body does not run without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace FindAppointmentPrintEndToEndTestLocal

using FindAppointmentPrint = FindAppointmentPrintEndToEndTestLocal::FindAppointmentPrint;

TEST_F(FindAppointmentPrint, TheReportGetsTheCriteria)
{
    Manager->ShowModule(QStringLiteral("M_0_H"), {QStringLiteral("NoAvailableTimes")}, {true});
    ASSERT_TRUE(Manager->ActiveModule());
    auto *finder = qobject_cast<TKalmoraFindAppointmentDialogModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(finder);
    finder->edtStartingOn->SetAsDate(QDate(2026, 1, 15));
    finder->edtWithIn->setText(QStringLiteral("2"));
    finder->cbxWithInOptions->SetAsValue(QStringLiteral("M"));
    finder->chkIncludeDeletedAppointments->setChecked(true);
    // The handler is called directly and opens the report before it returns, so the active module
    // read next is no longer the finder.
    finder->btnPrintClick();
    TKCustomModule *report = Manager->ActiveModule();
    ASSERT_TRUE(report);
    ASSERT_TRUE(qobject_cast<TKalmoraApptSearchResultReportModule *>(report));
    EXPECT_EQ(report->GetContexts(QStringLiteral("LocationID")).toInt(), 1);
    EXPECT_EQ(report->GetContexts(QStringLiteral("IncidentID")).toInt(), 0);
    EXPECT_EQ(report->GetContexts(QStringLiteral("SearchModule")).toString(), QStringLiteral("ApptSearchResult"));
    EXPECT_EQ(report->GetContexts(QStringLiteral("StartDate")).toDateTime(), QDate(2026, 1, 15).startOfDay());
    // The end is the start moved by the chosen span: January 15 plus 2 with option "M" gives March
    // 15.
    EXPECT_EQ(report->GetContexts(QStringLiteral("EndDate")).toDateTime(), QDate(2026, 3, 15).startOfDay());
    EXPECT_TRUE(report->GetContexts(QStringLiteral("ShowDeletedAppointments")).toBool());
    // Any message the screens put up would be listed here and fails the test.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
}
