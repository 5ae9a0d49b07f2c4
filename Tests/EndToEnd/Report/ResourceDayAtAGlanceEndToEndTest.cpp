// The resource day at-a-glance report as a new user meets it against the demo
// server: opened from the Reports menu's Scheduling group, it lists the main
// office's resources under their headings and previews the demo Monday of
// Dr. Claire Adams, then of all rooms.
#include "ClientEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "Modules/Scheduling/Report.ResourceDayAtAGlance.h"
#include "Modules/Scheduling/Report.UI.ResourceDayAtAGlance.h"
#include "Modules/Scheduling/Report.UI.ResourceDaySheets.h"
#include "Modules/Scheduling/Report.UI.ResourceWeekAtAGlance.h"
#include "Kit/KalmoraExportDialogs.h"
#include "ReportEndToEndSupport.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ResourceDayAtAGlanceEndToEndTestLocal {

// Every test gets a fresh fixture object, so each one runs against its own server, temporary
// folder and sign-in, and option changes made in one test do not reach the next.
class ResourceDayAtAGlanceEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    // As a member, the printer override is built before SetUp runs and stays for the whole test,
    // so it is in place before a report form opens.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    void SetUp() override
    {
        // The server has to be up before SignIn can reach it. The in-memory database leaves no
        // file behind for a later run to find.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    // Runs the screen's own preview action, then exports the same report to a PDF and returns its
    // text. A failed export gives an empty string, on which a check that some text is absent would
    // pass, so pair such checks with one for text that must be there. The PDF stays in Dir under
    // AName for Shot and PdfPages to read later.
    QString Preview(TKalmoraResourceReportModuleForm *AForm, const QString &AName)
    {
        AForm->actPreview->trigger();
        // A refused option would show up as a hint or a message, so both must be empty before the
        // PDF's text is worth reading.
        EXPECT_TRUE(AForm->LastHint().isEmpty()) << AForm->LastHint().toStdString();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(AName);
        return AForm->MainReport()->ExportPDFFile(pdf, false) ? ReportPdfText(pdf) : QString();
    }
    // A preview's first page as a picture, for scripts/report-screenshots.sh.
    void Shot(const QString &APdf, const QString &APicture)
    {
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        // With -singlefile, pdftoppm writes one page and adds only ".png" to the given name, so
        // APicture comes without an extension. The exit code is not looked at: a machine without
        // the tool still passes the test.
        if (!shots.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                           QStringLiteral("-singlefile"), Dir.filePath(APdf),
                                                           QDir(shots).filePath(APicture)});
    }
    // The resource list's entry of a name.
    static int ItemOf(const TKComboBox *ACombo, const QString &AName)
    {
        // Entries read "name=value", as in "<All Resources>=0", so only the part before the first
        // "=" is compared. Headings and single resources sit in the same list and are found alike;
        // of two equal names the first wins.
        for (int i = 0; i < ACombo->Items()->Count(); ++i)
            if (ACombo->Items()->Strings(i).section(u'=', 0, 0) == AName)
                return i;
        // No entry has this index, so callers can tell a missing name from the first entry, which
        // is 0.
        return -1;
    }
};

} // namespace ResourceDayAtAGlanceEndToEndTestLocal

using namespace ResourceDayAtAGlanceEndToEndTestLocal;

TEST_F(ResourceDayAtAGlanceEndToEnd, PreviewsTheDemoMondayOfOneProviderAndOfTheRooms)
{
    auto *form = OpenFromMenu<TKalmoraResourceDayAtAGlanceReportModuleForm>("M_423", "REPORTS", "Scheduling",
                                                                            "Resource Day at-a-Glance...");
    // Stops the test here on a null form, since every line below dereferences it.
    ASSERT_TRUE(form);
    // Reads the date the screen opens with, so it has to come before the date is set to the demo
    // Monday.
    EXPECT_EQ(form->edtProduceDate->AsDate(), QDate::currentDate());
    EXPECT_FALSE(form->actExport->isVisible());
    EXPECT_EQ(form->cbxResource->Items()->Strings(0), QStringLiteral("<All Resources>=0"));
    for (const char *name : {"Providers", "Rooms", "Equipment", "Dr. Claire Adams", "Treatment Room 1"})
        EXPECT_GE(ItemOf(form->cbxResource, QLatin1String(name)), 0) << name;
    // The bookings expected below belong to the demo week, while the screen starts on today's
    // date, so the date must be set explicitly.
    const QDate monday = DemoWeekMonday();
    form->edtProduceDate->SetAsDate(monday);
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Dr. Claire Adams")));

    QString text = Preview(form, QStringLiteral("adams.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resource: Dr. Claire Adams"))) << text.toStdString();
    // The expected date comes from the office day report's own formatter, which ties both reports
    // to one date format instead of repeating it here.
    EXPECT_TRUE(text.contains(TKalmoraOfficeDayAtAGlanceReport::ProduceDateText(monday))) << text.toStdString();
    for (const char *line : {"9:00 am", "Anderson, Paul - Neck pain", "Baker, Susan", "10:00 am", "Castillo, Diego", "12:00 pm",
                             "Lunch"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Dawson, Emily"))) << text.toStdString();
    // A booking prints as client, " - " and incident, as in "Anderson, Paul - Neck pain" above;
    // "Lunch" must stand without the joining dash.
    EXPECT_FALSE(text.contains(QStringLiteral("Lunch -"))) << "a blocking has no incident to join";

    // SetAsInteger chooses by the value after "=", not by position as SetItemIndex does. The group
    // values used in these tests are 0 for all resources, -1 for all providers and -2 for all
    // rooms.
    form->cbxResource->SetAsInteger(-2);
    text = Preview(form, QStringLiteral("rooms.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Rooms"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Treatment Room 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Anderson, Paul"))) << text.toStdString();
    // Preview wrote the rooms to a file of their own, so adams.pdf is still there to be pictured.
    Shot(QStringLiteral("adams.pdf"), QStringLiteral("resource-day-at-a-glance-preview"));
}

// The day sheets: a sheet per resource of the demo Monday, the phones left
// out when asked and the e-mail addresses shown when asked.
TEST_F(ResourceDayAtAGlanceEndToEnd, DaySheetsPrintASheetPerProviderWithTheAskedDetails)
{
    auto *form = OpenFromMenu<TKalmoraResourceDaySheetsReportModuleForm>("M_424", "REPORTS", "Scheduling",
                                                                         "Resource Day Sheets...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Resource Day Sheets Options"));
    const QDate monday = DemoWeekMonday();
    form->edtProduceDate->SetAsDate(monday);
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Dr. Claire Adams")));
    form->chkIncludeEmails->setChecked(true);
    QString text = Preview(form, QStringLiteral("sheets.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resource Day Sheets"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Resource: Dr. Claire Adams"))) << text.toStdString();
    // "Home " is looked for here while the phone box is untouched, so that its absence after the
    // box is ticked shows the option at work and not a label that never prints.
    for (const char *line : {"9:00 am", "Anderson, Paul", "Incident: Neck pain", "Baker, Susan", "10:00 am", "Castillo, Diego",
                             "Lunch", "Home "})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();

    form->chkSuppressPhoneNumber->setChecked(true);
    form->cbxResource->SetAsInteger(-1);
    text = Preview(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Providers"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Home "))) << text.toStdString();
    // Each provider with a booked day starts a sheet of his own.
    bool adamsSheet = false;
    // The text is checked page by page because the whole document names several providers. A page
    // that mentions Dr. Claire Adams must name neither of the other two, which holds only if a new
    // provider starts a new page.
    for (const QString &page : ReportTestSupport::PdfPages(Dir.filePath(QStringLiteral("providers.pdf")))) {
        if (!page.contains(QStringLiteral("Dr. Claire Adams")))
            continue;
        adamsSheet = true;
        for (const char *other : {"Ben Carter, PT", "Chloe Ng, OT"})
            EXPECT_FALSE(page.contains(QLatin1String(other))) << other << '\n' << page.toStdString();
    }
    // Without this flag the loop would also pass when no page named her at all, having compared
    // nothing.
    EXPECT_TRUE(adamsSheet) << text.toStdString();
    Shot(QStringLiteral("sheets.pdf"), QStringLiteral("resource-day-sheets-preview"));
}

// Harold Evans comes to Chloe Ng for his evaluation on the demo Monday: the
// sheets print his diagnosis and the appointment's colour scheme only with
// their boxes ticked, and his division unless its box is cleared.
TEST_F(ResourceDayAtAGlanceEndToEnd, DaySheetsPrintTheInjuryAndColourDetailsOnlyWhenAsked)
{
    auto *form = OpenFromMenu<TKalmoraResourceDaySheetsReportModuleForm>("M_424", "REPORTS", "Scheduling",
                                                                         "Resource Day Sheets...");
    ASSERT_TRUE(form);
    form->edtProduceDate->SetAsDate(DemoWeekMonday());
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Chloe Ng, OT")));
    // The division box starts ticked, and the first preview is taken with the boxes as the screen
    // opens them, so it covers the defaults.
    EXPECT_TRUE(form->chkShowDivisionInfo->isChecked());
    QString text = Preview(form, QStringLiteral("plain.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Evans, Harold"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Division: Orthopaedics"))) << text.toStdString();
    for (const char *detail : {"Diagnosis: M54.5", "Color scheme: Evaluation"})
        EXPECT_FALSE(text.contains(QLatin1String(detail))) << detail << '\n' << text.toStdString();
    // Closes the plain preview before the boxes change; the next Preview call then triggers the
    // report again with the new choices.
    form->MainReport()->ClosePreview();
    // The boxes are turned in opposite directions for one preview: the division must vanish while
    // the diagnosis and colour scheme appear. Finding those two also proves that the missing
    // division is not just an empty text.
    form->chkShowDivisionInfo->setChecked(false);
    form->chkShowDiagnosisInfo->setChecked(true);
    form->chkShowColorScheme->setChecked(true);
    text = Preview(form, QStringLiteral("details.pdf"));
    EXPECT_FALSE(text.contains(QStringLiteral("Division: Orthopaedics"))) << text.toStdString();
    for (const char *detail : {"Diagnosis: M54.5", "Color scheme: Evaluation"})
        EXPECT_TRUE(text.contains(QLatin1String(detail))) << detail << '\n' << text.toStdString();
    Shot(QStringLiteral("details.pdf"), QStringLiteral("resource-day-sheets-details-preview"));
}

// The week: Dr. Claire Adams's demo week a day per column, every resource's
// week a run each, and her week exported as a CSV file.
TEST_F(ResourceDayAtAGlanceEndToEnd, WeekPreviewsTheDemoWeekAndExportsOneProvidersWeek)
{
    // The lambda names the base class as its return type so that std::function is deduced with the
    // base pointer; returning the derived pointer would deduce a different type. The override is
    // local, so only this test's export is redirected.
    TSeamOverride writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};
    // Folder and file name are static because the writer itself is created later, by the factory
    // during the export. They outlive the test, so another test using this writer must set its
    // own.
    TFolderExportWriter::Folder = Dir.path();
    TFolderExportWriter::FileName = QStringLiteral("week.csv");
    auto *form = OpenFromMenu<TKalmoraResourceWeekAtAGlanceReportModuleForm>("M_425", "REPORTS", "Scheduling",
                                                                             "Resource Week at-a-Glance...");
    ASSERT_TRUE(form);
    const QDate monday = DemoWeekMonday();
    // A day inside the week is chosen on purpose: Monday plus two is Wednesday, and the control
    // must still give that week's Monday as its first day.
    form->edtProduceWeek->SetAsDate(monday.addDays(2));
    EXPECT_EQ(form->edtProduceWeek->FirstDateOfWeek(), monday);
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Dr. Claire Adams")));
    QString text = Preview(form, QStringLiteral("week.pdf"));
    for (const char *line : {"Resource Week at-a-Glance", "Resource: Dr. Claire Adams", "9:00 am", "Anderson, Paul",
                             "Castillo, Diego", "Lunch"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();
    // The room must be missing for a single provider and present in the all-resources preview
    // below, so the pair shows that the resource choice filters.
    EXPECT_FALSE(text.contains(QStringLiteral("Treatment Room 1"))) << text.toStdString();
    Shot(QStringLiteral("week.pdf"), QStringLiteral("resource-week-at-a-glance-preview"));

    form->cbxResource->SetAsInteger(0);
    text = Preview(form, QStringLiteral("all.pdf"));
    for (const char *line : {"All Resources", "Dr. Claire Adams", "Treatment Room 1"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();

    // The export follows the resource chosen on the screen, which the previous step left at all
    // resources, so she is chosen again first.
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Dr. Claire Adams")));
    form->actExport->trigger();
    // Offered holds the name the report proposed, built from the report and the resource; the
    // content itself goes to week.csv as set above.
    EXPECT_EQ(TFolderExportWriter::Offered, QStringLiteral("ResourceWeekAtAGlance (Dr. Claire Adams).csv"));
    QFile csv(Dir.filePath(QStringLiteral("week.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after a final line break, so the size check below
    // counts a header and at least one row of real text.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Time,\""))) << lines[0].toStdString();
    // Seven quoted day headings have six "," joints between them. The joint after Time does not
    // count, because Time itself is unquoted.
    EXPECT_EQ(lines[0].count(QStringLiteral("\",\"")), 6) << "seven days";
    bool nine = false;
    // The export writes the hour as "09:00 am" where the preview shows "9:00 am". Both clients
    // must be on that one line, and |= keeps a match once found while the later rows are read.
    for (const QString &line : lines)
        nine |= line.startsWith(QStringLiteral("\"09:00 am\",\"")) && line.contains(QStringLiteral("Anderson, Paul")) &&
                line.contains(QStringLiteral("Baker, Susan"));
    EXPECT_TRUE(nine) << lines.join(u'\n').toStdString();
}
