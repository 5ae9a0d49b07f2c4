// The resource day at-a-glance report as a new user meets it against the demo
// server: opened from the Reports menu's Scheduling group, it lists the main
// office's resources under their headings and previews the demo Monday of
// Dr. Alice Moreno, then of all rooms.
#include "ClientEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Report.OfficeDayAtAGlance.h"
#include "Report.ResourceDayAtAGlance.h"
#include "Report.UI.ResourceDayAtAGlance.h"
#include "Report.UI.ResourceDaySheets.h"
#include "ReportEndToEndSupport.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ResourceDayAtAGlanceEndToEndTestLocal {

class ResourceDayAtAGlanceEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    QString Preview(TKalmoraResourceDayAtAGlanceReportModuleForm *AForm, const QString &AName)
    {
        AForm->actPreview->trigger();
        EXPECT_TRUE(AForm->LastHint().isEmpty()) << AForm->LastHint().toStdString();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(AName);
        return AForm->MainReport()->ExportPDFFile(pdf, false) ? ReportPdfText(pdf) : QString();
    }
    // The resource list's entry of a name.
    static int ItemOf(const TKComboBox *ACombo, const QString &AName)
    {
        for (int i = 0; i < ACombo->Items()->Count(); ++i)
            if (ACombo->Items()->Strings(i).section(u'=', 0, 0) == AName)
                return i;
        return -1;
    }
};

} // namespace ResourceDayAtAGlanceEndToEndTestLocal

using namespace ResourceDayAtAGlanceEndToEndTestLocal;

TEST_F(ResourceDayAtAGlanceEndToEnd, PreviewsTheDemoMondayOfOneProviderAndOfTheRooms)
{
    auto *form = OpenFromMenu<TKalmoraResourceDayAtAGlanceReportModuleForm>("M_423", "REPORTS", "Scheduling",
                                                                            "Resource Day at-a-Glance...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtProduceDate->AsDate(), QDate::currentDate());
    EXPECT_FALSE(form->actExport->isVisible());
    EXPECT_EQ(form->cbxResource->Items()->Strings(0), QStringLiteral("<All Resources>=0"));
    for (const char *name : {"Providers", "Rooms", "Equipment", "Dr. Alice Moreno", "Treatment Room 1"})
        EXPECT_GE(ItemOf(form->cbxResource, QLatin1String(name)), 0) << name;
    const QDate monday = DemoWeekMonday();
    form->edtProduceDate->SetAsDate(monday);
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Dr. Alice Moreno")));

    QString text = Preview(form, QStringLiteral("moreno.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resource: Dr. Alice Moreno"))) << text.toStdString();
    EXPECT_TRUE(text.contains(TKalmoraOfficeDayAtAGlanceReport::ProduceDateText(monday))) << text.toStdString();
    for (const char *line : {"9:00 am", "Anderson, Paul - Neck pain", "Baker, Susan", "10:00 am", "Castillo, Diego", "12:00 pm",
                             "Lunch"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Dawson, Emily"))) << text.toStdString();

    form->cbxResource->SetAsInteger(-2);
    text = Preview(form, QStringLiteral("rooms.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Rooms"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Treatment Room 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Anderson, Paul"))) << text.toStdString();
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("moreno.pdf")),
                           QDir(shots).filePath(QStringLiteral("resource-day-at-a-glance-preview"))});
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
    form->cbxResource->SetItemIndex(ItemOf(form->cbxResource, QStringLiteral("Dr. Alice Moreno")));
    form->chkIncludeEmails->setChecked(true);
    QString text = Preview(form, QStringLiteral("sheets.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resource Day Sheets"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Resource: Dr. Alice Moreno"))) << text.toStdString();
    for (const char *line : {"9:00 am", "Anderson, Paul", "Incident: Neck pain", "Baker, Susan", "10:00 am", "Castillo, Diego",
                             "Lunch", "Home "})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();

    form->chkSuppressPhoneNumber->setChecked(true);
    form->cbxResource->SetAsInteger(-1);
    text = Preview(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Providers"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Home "))) << text.toStdString();
    // Each provider with a booked day starts a sheet of his own.
    bool moreno = false;
    for (const QString &page : ReportTestSupport::PdfPages(Dir.filePath(QStringLiteral("providers.pdf")))) {
        if (!page.contains(QStringLiteral("Dr. Alice Moreno")))
            continue;
        moreno = true;
        for (const char *other : {"Ben Carter, PT", "Chloe Ng, OT"})
            EXPECT_FALSE(page.contains(QLatin1String(other))) << other << '\n' << page.toStdString();
    }
    EXPECT_TRUE(moreno) << text.toStdString();
}
