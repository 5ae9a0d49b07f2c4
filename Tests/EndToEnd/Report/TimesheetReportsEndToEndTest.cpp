// The timesheet status, timesheet and recap reports as a new user meets them
// against the demo server, opened from the Reports menu's Timesheet group
// (the timesheet report also as the editor's print of its day): a provider's
// finalized day and a timesheet nobody is assigned to; what the previews
// print is read back from the PDF.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Timesheet/Report.Timesheets.h"
#include "Modules/Timesheet/Report.UI.Timesheets.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace TimesheetReportsEndToEndTestLocal {

// Drives three timesheet report forms through a signed-in client and checks the text of the PDFs
// they export. SetUp seeds two October 2026 sheets, one for a named provider and one with no
// provider, before signing in. The tests then open a form, set its options and pass it to
// PreviewText, which previews, exports and reads the text back. Tick picks statuses by their
// visible label. Expected names, dates and statuses all come from the seeded rows, so a change to
// the seed must be matched in the tests.
class TimesheetReportsEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    int Provider = 0;
    // Installed while the fixture is constructed, so the replacement printer source is in place
    // before SetUp and any preview run.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The tests compare against this ID, so it is read from the database instead of being
        // fixed here.
        Provider = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER")).toInt();
        // The provider's name is held in the CONTACT row with the same ID; the reports print it as
        // "Marsh, Robert".
        Server.Exec(QStringLiteral("UPDATE CONTACT SET FIRST_NAME = 'Robert', LAST_NAME = 'Marsh' WHERE ID = ?"), {Provider});
        // Times are minutes after midnight: 480 is 08:00 and 960 is 16:00. Sheet 9801 is the
        // provider's, with status F; 9802 has a NULL provider, which the recap lists as
        // unassigned.
        Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (ID, PROVIDER_ID, TIMESHEET_DATE, START_TIME, STOP_TIME, "
                                   "STATUS) VALUES (9801, ?, '2026-10-05', 480, 960, 'F'), (9802, NULL, '2026-10-06', "
                                   "480, 960, '')"),
                    {Provider});
        // Three different statuses on 9801 let a test tell filtered rows from printed ones: O
        // shows as Occurred, S as No show, H as Holiday. The O row on 9802 also starts at 480, so
        // both sheets have an 08:00 visit.
        Server.Exec(QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, START_TIME, END_TIME, COMMENT) "
                                   "VALUES (9801, 'O', 480, 720, 'Morning visits'), (9801, 'S', 720, 750, 'Did not come'), "
                                   "(9801, 'H', 750, 960, NULL), (9802, 'O', 480, 540, NULL)"));
        // A fatal failure inside SignIn would only leave SignIn; the wrapper makes SetUp return as
        // well, before Res is used.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // The timesheet reports are listed where the practice keeps timesheets.
        Res->GlobalSettings()->SetTimeSheetEnabled(true);
    }

    // Returns an empty string when no preview came up. An empty text also satisfies a check that
    // some word is absent, so callers pair such checks with one for text that must be present.
    QString PreviewText(TKalmoraReportOptionDialogModuleForm *AForm, const char *AFile)
    {
        AForm->actPreview->trigger();
        // Whatever was shown to the user during the preview fails the check and is quoted in the
        // failure message.
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        if (!AForm->MainReport() || !AForm->MainReport()->PreviewForm())
            return QString();
        const QString pdf = Dir.filePath(QLatin1String(AFile));
        EXPECT_TRUE(AForm->MainReport()->ExportPDFFile(pdf, false));
        return ReportPdfText(pdf);
    }
};

// The assertion needs a void function and ends only Tick when it fails; the calling test is marked
// failed but carries on.
void Tick(QListWidget *AList, const QString &AText)
{
    const QList<QListWidgetItem *> items = AList->findItems(AText, Qt::MatchExactly);
    // Exactly one match is required, which also protects the items[0] access below.
    ASSERT_EQ(items.size(), 1) << AText.toStdString();
    items[0]->setCheckState(Qt::Checked);
}

} // namespace TimesheetReportsEndToEndTestLocal

using namespace TimesheetReportsEndToEndTestLocal;

TEST_F(TimesheetReportsEndToEnd, RecapByStatusWithItsSummaryAndOneReportPerProvider)
{
    auto *form = OpenFromMenu<TKalmoraTimesheetRecapReportForm>("M_436", "REPORTS", "Timesheet", "Timesheet Recap Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Timesheet Recap Options"));
    EXPECT_EQ(form->StatusCodes(), QStringLiteral("*")) << "every status ticked when the screen opens";
    form->edtStartDate->SetAsDate(QDate(2026, 10, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 10, 31));
    // The form opens with every status ticked, so the list must be emptied before single ticks can
    // narrow it.
    form->actClear->trigger();
    EXPECT_EQ(form->StatusCodes(), QString());
    // Ticked in the opposite order to the expected "OS", which shows that the order of clicking
    // does not matter.
    Tick(form->chklbxStatus, QStringLiteral("No show"));
    Tick(form->chklbxStatus, QStringLiteral("Occurred"));
    EXPECT_EQ(form->StatusCodes(), QStringLiteral("OS")) << "codes in list order";

    QString text = PreviewText(form, "recap.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Timesheet Recap Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Summary by status"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No show"))) << text.toStdString();
    // Sheet 9801 does have a Holiday row inside the date range, so its absence comes from the
    // status filter.
    EXPECT_FALSE(text.contains(QStringLiteral("Holiday"))) << "only the ticked statuses";

    // All statuses, providers one a report: one for the provider, one for the unassigned sheet.
    form->actSelectAll->trigger();
    EXPECT_EQ(form->StatusCodes(), QStringLiteral("*"));
    ASSERT_TRUE(form->chkProvidersIndividually->isEnabled());
    form->chkProvidersIndividually->setChecked(true);
    text = PreviewText(form, "recap-providers.pdf");
    auto *report = dynamic_cast<TKalmoraTimesheetRecapReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->BatchCount(), 2);
    // Fatal, because the two lines below index the list.
    ASSERT_EQ(report->ProviderList().size(), 2);
    EXPECT_EQ(report->ProviderList()[0], std::pair(QStringLiteral("Marsh, Robert"), Provider));
    // The NULL provider of sheet 9802 appears as ID 0 under a placeholder name.
    EXPECT_EQ(report->ProviderList()[1], std::pair(QStringLiteral("<UNASSIGNED PROVIDER>"), 0));
    EXPECT_TRUE(text.contains(QStringLiteral("Provider: Marsh, Robert"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Provider: <UNASSIGNED PROVIDER>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Holiday"))) << text.toStdString();
}

TEST_F(TimesheetReportsEndToEnd, StatusReportWaitsForAStartDate)
{
    auto *form =
        OpenFromMenu<TKalmoraTimesheetStatusReportForm>("M_434", "REPORTS", "Timesheet", "Timesheet Status Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtStartDate->AsValue(), QString()) << "the start is the user's to give";
    EXPECT_EQ(form->cbxStatus->AsText(), QStringLiteral("<All Status>"));
    // Triggered directly, since PreviewText would go on to read a report and here none may be
    // created.
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Date is missing."));
    EXPECT_FALSE(form->MainReport() && form->MainReport()->PreviewForm());

    form->edtStartDate->SetAsDate(QDate(2026, 10, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 10, 31));
    const QString text = PreviewText(form, "status.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Timesheet Status Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Marsh, Robert"))) << text.toStdString();
    // This is how the F status of sheet 9801 is worded in the report.
    EXPECT_TRUE(text.contains(QStringLiteral("Finalized & Unposted"))) << text.toStdString();
}

TEST_F(TimesheetReportsEndToEnd, TimesheetReportOfTheEditorsDayHidesItsOptions)
{
    auto *form = OpenFromMenu<TKalmoraTimesheetReportForm>("M_435", "REPORTS", "Timesheet", "Timesheet Report...");
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->FromEditor());
    EXPECT_TRUE(form->tshGeneral->TabVisible());
    form->close();

    // As the editor's Print launches it.
    Manager->ShowModule(QStringLiteral("M_435"), {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                          {Provider, QDateTime(QDate(2026, 10, 5), QTime(0, 0))});
    // The form is reached through the active module; a missing module or a form of another class
    // both give null, which the assertion below catches.
    auto *editorForm = Manager->ActiveModule() ? qobject_cast<TKalmoraTimesheetReportForm *>(Manager->ActiveModule()->Form())
                                               : nullptr;
    ASSERT_TRUE(editorForm);
    EXPECT_TRUE(editorForm->FromEditor());
    EXPECT_FALSE(editorForm->tshGeneral->TabVisible());
    const QString text = PreviewText(editorForm, "timesheet.pdf");
    EXPECT_TRUE(text.contains(QStringLiteral("Timesheet Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Morning visits"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Monday October 05, 2026"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Schedule dates from"))) << "no option line from the editor";
    auto *report = dynamic_cast<TKalmoraTimesheetReport *>(editorForm->MainReport());
    ASSERT_TRUE(report);
    // The parameter behind the missing option line checked above.
    EXPECT_EQ(report->FindParam(QStringLiteral("ShowOptionInfo"))->Value.toString(), QStringLiteral("N"));
}

// The morning visits were Paul Anderson's, at the demo clinic: the recap
// prints his insurer and the office only with " Include payor info" and
// " Show location name".
TEST_F(TimesheetReportsEndToEnd, RecapPrintsThePayorAndLocationOnlyWithTheirBoxes)
{
    // Added for this test only, and before the preview, so that sheet 9801 has a location and its
    // Occurred visit an incident to print. Sheet 9802 gets neither.
    Server.Exec(QStringLiteral("UPDATE TIMESHEET_HEADER SET LOCATION_ID = 1 WHERE ID = 9801"));
    Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET INCIDENT_ID = 301 WHERE TIMESHEET_HEADERID = 9801 AND STATUS = 'O'"));
    auto *form = OpenFromMenu<TKalmoraTimesheetRecapReportForm>("M_436", "REPORTS", "Timesheet", "Timesheet Recap Report...");
    ASSERT_TRUE(form);
    form->edtStartDate->SetAsDate(QDate(2026, 10, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 10, 31));
    form->actClear->trigger();
    Tick(form->chklbxStatus, QStringLiteral("Occurred"));
    // The office's name heads every page; the column shows it on the visit's line.
    const auto lines = [](const QString &AText, const QString &AWord) {
        return AText.split(u'\n').filter(QStringLiteral("08:00")).join(u'\n').contains(AWord);
    };
    // Both boxes are set explicitly, so the result does not depend on how the form opens.
    form->chkIncludePayorInfo->setChecked(false);
    form->chkShowServiceLocation->setChecked(false);
    QString text = PreviewText(form, "recap-plain.pdf");
    // Proves that visit lines were printed; without them the two absence checks below would pass
    // on an empty text.
    ASSERT_TRUE(text.contains(QStringLiteral("08:00"))) << text.toStdString();
    // The insurer is searched for in the whole text, the clinic only on visit lines because its
    // name heads every page.
    EXPECT_FALSE(text.contains(QStringLiteral("Blue Prairie Health"))) << text.toStdString();
    EXPECT_FALSE(lines(text, QStringLiteral("Kalmora Demo Clinic"))) << text.toStdString();

    form->chkIncludePayorInfo->setChecked(true);
    form->chkShowServiceLocation->setChecked(true);
    text = PreviewText(form, "recap-payor-location.pdf");
    EXPECT_TRUE(lines(text, QStringLiteral("Blue Prairie Health"))) << text.toStdString();
    EXPECT_TRUE(lines(text, QStringLiteral("Kalmora Demo Clinic"))) << text.toStdString();
    // Pictures are saved only when this variable names a folder; when it is unset the value is
    // empty and the block is skipped.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty()) {
        form->grab().save(QDir(shots).filePath(QStringLiteral("timesheet-recap-options.png")));
        // Waits for the tool to finish, so the PDF in the temporary folder still exists while it
        // is read. With -singlefile only the first page is converted, and the tool adds the .png
        // ending itself.
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("recap-payor-location.pdf")),
                           QDir(shots).filePath(QStringLiteral("timesheet-recap-preview"))});
    }
}
