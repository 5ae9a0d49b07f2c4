// The office day at-a-glance report as a new user meets it against the demo
// server: opened from the Reports menu's Scheduling group, it previews the
// demo Monday of the main office for its providers and for its rooms.
#include "ClientEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "Modules/Scheduling/Report.UI.OfficeDayAtAGlance.h"
#include "ReportEndToEndSupport.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace OfficeDayAtAGlanceEndToEndTestLocal {

// Each test starts a fresh in-memory server, signs in as admin and drives the report's option form
// through its real menu entry. The form's preview action builds the report, which is then exported
// to PDF and checked as extracted text. One form is kept open and its date and resource choices
// are changed between previews, so every preview depends on the state the steps before it left
// behind.
class OfficeDayAtAGlanceEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure while signing in ends SetUp here, and the test framework then skips the
        // test body, so no test goes looking for a menu without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    // The export follows the preview because it writes out the report the preview action has just
    // built. A failed export returns an empty string, so the checks for expected text on the same
    // result are what reveal it.
    QString Preview(TKalmoraOfficeDayAtAGlanceReportModuleForm *AForm, const QString &AName)
    {
        AForm->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(AName);
        return AForm->MainReport()->ExportPDFFile(pdf, false) ? ReportPdfText(pdf) : QString();
    }
};

} // namespace OfficeDayAtAGlanceEndToEndTestLocal

using namespace OfficeDayAtAGlanceEndToEndTestLocal;

TEST_F(OfficeDayAtAGlanceEndToEnd, PreviewsTheDemoMondayForProvidersAndForRooms)
{
    auto *form = OpenFromMenu<TKalmoraOfficeDayAtAGlanceReportModuleForm>("M_421", "REPORTS", "Scheduling",
                                                                          "Office Day at-a-Glance...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtProduceDate->AsDate(), QDate::currentDate());
    EXPECT_FALSE(form->actExport->isVisible());
    const QDate monday = DemoWeekMonday();
    form->edtProduceDate->SetAsDate(monday);

    QString text = Preview(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resource: All Providers"))) << text.toStdString();
    EXPECT_TRUE(text.contains(TKalmoraOfficeDayAtAGlanceReport::ProduceDateText(monday))) << text.toStdString();
    // Each piece is searched for by itself, so neither its order nor its place on the page is
    // checked.
    for (const char *line : {"Dr. Claire Adams", "9:00 am", "Anderson, Paul - Neck pain", "Baker, Susan", "10:00 am",
                             "Castillo, Diego - Left ACL reconstruction", "12:00 pm", "Lunch", "Ben Carter, PT",
                             "Dawson, Emily"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();
    // The demo keeps its staff-meeting note on today (on Monday at the weekend): the note shows
    // on its own day only.
    const QDate noteDay = QDate::fromString(
        Server.Scalar(QStringLiteral("SELECT date(NOTE_DATE) FROM SCHEDULING_NOTE WHERE NOTES LIKE 'Staff meeting%'"))
            .toString(),
        Qt::ISODate);
    // Without a valid date the comparison below would simply be false and the form would be given
    // an empty day.
    ASSERT_TRUE(noteDay.isValid());
    // Both sides are yes or no: with the note on Wednesday the Monday text must lack it (false
    // equals false), with the note on Monday it must have it.
    EXPECT_EQ(text.contains(QStringLiteral("meeting at 12:30")), noteDay == monday) << text.toStdString();
    if (noteDay != monday) {
        form->edtProduceDate->SetAsDate(noteDay);
        const QString noteDayText = Preview(form, QStringLiteral("note-day.pdf"));
        EXPECT_TRUE(noteDayText.contains(QStringLiteral("meeting at 12:30"))) << noteDayText.toStdString();
        // Back to Monday, because the rooms preview further down expects Monday's appointments.
        form->edtProduceDate->SetAsDate(monday);
    }
    // This still reads the providers preview, since the note's day went into a string of its own.
    EXPECT_FALSE(text.contains(QStringLiteral("Treatment Room 1"))) << text.toStdString();

    form->rbxShowRooms->setChecked(true);
    form->chkShowApptNote->setChecked(true);
    text = Preview(form, QStringLiteral("rooms.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resource: All Rooms"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Treatment Room 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Anderson, Paul"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Dr. Claire Adams"))) << text.toStdString();
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // The picture is made only when the variable names a folder. The exit code is not looked at,
    // so a machine without pdftoppm does not fail the test.
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("rooms.pdf")),
                           QDir(shots).filePath(QStringLiteral("office-day-at-a-glance-preview"))});
}
