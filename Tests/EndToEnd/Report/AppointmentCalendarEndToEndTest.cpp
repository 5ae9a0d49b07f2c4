// The appointment calendars as a new user meets them against the demo server:
// opened from the Reports menu's Scheduling group, the patient calendar of
// Anderson, Paul and the provider calendar of the provider this test links to
// Dr. Claire Adams's book show the demo Monday's appointments in its cell.
#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.UI.PatientCalendar.h"
#include "Modules/Scheduling/Report.UI.ProviderCalendar.h"
#include "ReportEndToEndSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace AppointmentCalendarEndToEndTestLocal {

// Signs in for each test, then runs a calendar form over one month and hands back the text of the
// PDF it made. A test opens its form from the menu, picks the client or provider, and only then
// calls PreviewMonth, as the choice must stand before the preview is built. The month follows
// DemoWeekMonday, so the tests move with the demo data.
class AppointmentCalendarEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        // A fatal failure inside a helper ends only that helper. The macro carries it on, so no
        // test body runs without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    // The demo week's month as the range, and the PDF text of the preview.
    QString PreviewMonth(TKalmoraAppointmentCalendarReportModuleForm *AForm, const QString &AName)
    {
        // Both ends of the range take the Monday's month, even when its week runs into the next:
        // Monday, June 30, 2025 gives 6/2025 to 6/2025.
        const QDate monday = DemoWeekMonday();
        AForm->cbxMonthFrom->SetAsInteger(monday.month());
        AForm->edtYearFrom->SetAsValue(QString::number(monday.year()));
        AForm->cbxMonthTo->SetAsInteger(monday.month());
        AForm->edtYearTo->SetAsValue(QString::number(monday.year()));
        const QString text = PreviewText(AForm, AName);
        EXPECT_TRUE(AForm->LastHint().isEmpty()) << AForm->LastHint().toStdString();
        // Pictures are made only when the variable names a folder. The result of pdftoppm is
        // ignored, so a machine without it still passes. With -singlefile, patient-calendar.pdf
        // becomes patient-calendar.png without a page number.
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        if (!shots.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                               Dir.filePath(AName), QDir(shots).filePath(QFileInfo(AName).completeBaseName())});
        return text;
    }
};

} // namespace AppointmentCalendarEndToEndTestLocal

using namespace AppointmentCalendarEndToEndTestLocal;

TEST_F(AppointmentCalendarEndToEnd, APatientsMonthShowsHisAppointmentsInTheirDayCells)
{
    auto *form = OpenFromMenu<TKalmoraPatientCalendarReportModuleForm>("M_462", "REPORTS", "Scheduling",
                                                                       "Patient Appointment Calendar...");
    ASSERT_TRUE(form);
    ChooseByName(form->cbxClient, QStringLiteral("Anderson, Paul"));
    ASSERT_GT(form->cbxClient->AsInteger(), 0);
    const QString text = PreviewMonth(form, QStringLiteral("patient-calendar.pdf"));
    // The day number goes into the pattern below, where the word boundaries keep a 3 from matching
    // inside 13 and [\s\S]* lets the appointment stand on a later line.
    const QDate monday = DemoWeekMonday();
    for (const QString &line : {QStringLiteral("Patient Appointment Calendar"), QStringLiteral("Anderson, Paul"),
                                QStringLiteral("9:00 am Dr. Claire Adams"), QStringLiteral("Sunday"), QStringLiteral("Saturday")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << '\n' << text.toStdString();
    // The Monday's cell: its day number heads the appointment.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b[\\s\\S]*9:00 am Dr. Claire Adams").arg(monday.day()))))
        << text.toStdString();
    // The provider test finds her at 9:00 in the same month, so her absence here shows that the
    // chosen client limits the calendar.
    EXPECT_FALSE(text.contains(QStringLiteral("Baker, Susan"))) << "another client's appointments";
}

TEST_F(AppointmentCalendarEndToEnd, AProvidersMonthNamesHisClientsWithoutLastNamesWhenAsked)
{
    auto *form = OpenFromMenu<TKalmoraProviderCalendarReportModuleForm>("M_465", "REPORTS", "Scheduling",
                                                                        "Provider Appointment Calendar...");
    ASSERT_TRUE(form);
    // The demo keeps Dr. Claire Adams's book for her provider.
    const QString provider =
        Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM RESOURCE WHERE DESCRIPTION = 'Dr. Claire Adams'")).toString();
    ASSERT_GT(provider.toInt(), 0);
    // The id is compared as text with each item's value. Without a match the selection stays as it
    // was, and the assertion after the loop stops the test.
    for (int i = 0; i < form->cbxProvider->Items()->Count(); ++i)
        if (form->cbxProvider->Items()->ValueFromIndex(i) == provider)
            form->cbxProvider->SetItemIndex(i);
    ASSERT_EQ(form->cbxProvider->AsInteger(), provider.toInt());
    QString text = PreviewMonth(form, QStringLiteral("provider-calendar.pdf"));
    for (const char *line : {"Provider Appointment Calendar", "9:00 am Anderson, Paul", "9:00 am Baker, Susan", "12:00 pm Lunch"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << '\n' << text.toStdString();
    form->chkNoLastName->setChecked(true);
    text = PreviewMonth(form, QStringLiteral("provider-first-names.pdf"));
    // The first preview's "9:00 am Anderson, Paul" does not contain this text, so only a line
    // without the last name can match.
    EXPECT_TRUE(text.contains(QStringLiteral("9:00 am Paul"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Anderson, Paul"))) << text.toStdString();
}
