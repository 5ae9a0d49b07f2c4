// The patient and provider appointment calendars: the month range checks and
// dates, the person checks and lists, the location rights, the single-site
// location and the query's parameters in order.
#include "../ReportScreenSupport.h"

#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.PatientCalendar.h"
#include "Modules/Scheduling/Report.ProviderCalendar.h"
#include "Modules/Scheduling/Report.UI.PatientCalendar.h"
#include "Modules/Scheduling/Report.UI.ProviderCalendar.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace AppointmentCalendarReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Opens either calendar screen with scripted lists. A test sets its options on the form,
// ApplyOptions checks them and copies them to the report, and PrepareDatasets then sends them as
// query parameters.
class CalendarScreen : public TReportScreenTest
{
protected:
    // The screen of a calendar module, signed in with both calendars' rights at Riverside (2).
    TKalmoraAppointmentCalendarReportModuleForm *Open(const QString &AModule, const QJsonObject &AUser = {})
    {
        // Each right is a location and an action number: 30600 is sent as ActionID by the patient
        // calendar and 30800 by the provider one. Location 1 has neither, which the location check
        // below relies on.
        SignIn(AUser, {"2.30600", "2.30800"});
        // MultipleSites is read here, so a test must change it before it calls Open. On a single
        // site the location list is answered empty.
        Host.Resources.Answer(QStringLiteral("UserLocations"), MultipleSites ? QStringLiteral("Main=1\r\nRiverside=2")
                                                                              : QString());
        Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Anderson, Paul=11\r\nBaker, Susan=12"));
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=21\r\nCarter, Ben=22"));
        return Show<TKalmoraAppointmentCalendarReportModuleForm>(AModule);
    }
    // Writes the four fields with no check of its own, so a test can also enter a bad range; a
    // year of 0 is how the cases below get a missing year.
    static void Range(TKalmoraAppointmentCalendarReportModuleForm *AForm, int AFromMonth, int AFromYear, int AToMonth,
                      int AToYear)
    {
        AForm->cbxMonthFrom->SetAsInteger(AFromMonth);
        AForm->edtYearFrom->SetAsValue(QString::number(AFromYear));
        AForm->cbxMonthTo->SetAsInteger(AToMonth);
        AForm->edtYearTo->SetAsValue(QString::number(AToYear));
    }
};

} // namespace AppointmentCalendarReportTestLocal

using namespace AppointmentCalendarReportTestLocal;

TEST_F(CalendarScreen, TheChecksBeforeARunInTheirOrder)
{
    auto *form = qobject_cast<TKalmoraPatientCalendarReportModuleForm *>(Open(QStringLiteral("M_462")));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Patient Appointment Calendar Options"));
    EXPECT_EQ(form->cbxMonthFrom->AsInteger(), QDate::currentDate().month());
    EXPECT_EQ(form->edtYearTo->AsValue().toInt(), QDate::currentDate().year());
    EXPECT_EQ(form->cbxClient->ItemIndex(), -1) << "no client is chosen and there is no All entry";
    struct
    {
        // Each refused case breaks one thing and leaves the rest valid, so its hint can come from
        // one check only. May to April 2026 fails within a year; January 2027 to December 2026
        // fails although its starting month number is the smaller. A single month, March to March,
        // is accepted.
        int FromMonth, FromYear, ToMonth, ToYear;
        QString Client, Location, Hint;
    } cases[] = {
        {3, 0, 3, 2027, "11", "2", "Calendar starting year is missing."},
        {3, 2027, 3, 0, "11", "2", "Calendar ending year is missing."},
        {5, 2026, 4, 2026, "11", "2", "The appointment date range is invalid."},
        {1, 2027, 12, 2026, "11", "2", "The appointment date range is invalid."},
        {11, 2026, 2, 2027, "", "2", "Client is missing."},
        {11, 2026, 2, 2027, "11", "1", "You are not allowed to access Patient Calendar report at this location."},
        {11, 2026, 2, 2027, "11", "2", ""},
        {3, 2026, 3, 2026, "11", "2", ""},
    };
    for (const auto &c : cases) {
        Range(form, c.FromMonth, c.FromYear, c.ToMonth, c.ToYear);
        form->cbxClient->SetAsValue(c.Client);
        form->cbxLocation->SetAsValue(c.Location);
        const bool applied = form->ApplyOptions(form->MainReport(), rsPreview);
        EXPECT_EQ(applied, c.Hint.isEmpty()) << c.Hint.toStdString();
        // An empty Hint marks an accepted case, for which the form's last hint is not looked at.
        if (!applied) {
            EXPECT_EQ(form->LastHint(), c.Hint);
        }
    }
    // The last case left March 2026 in the fields, so the range is entered again. November 2026 to
    // February 2027 becomes the first moment of November 1 up to the last millisecond of February
    // 28, as 2027 is no leap year.
    Range(form, 11, 2026, 2, 2027);
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    auto *report = static_cast<TKalmoraPatientCalendarReport *>(form->MainReport());
    EXPECT_EQ(report->StartDate, QDate(2026, 11, 1).startOfDay());
    EXPECT_EQ(report->EndDate, QDateTime(QDate(2027, 2, 28), QTime(23, 59, 59, 999)));
    EXPECT_EQ(report->ClientID, 11);
    EXPECT_EQ(report->ClientName, QStringLiteral("Anderson, Paul"));
    EXPECT_EQ(report->LocationID, 2);
    ASSERT_TRUE(report->PrepareDatasets(0));
    // Report, with a capital, is the fixture's scripted resources, while report is the definition
    // under test. mid(2) leaves the first two pairs out and holds the rest in their order.
    EXPECT_EQ(TScriptedResources::Pairs(*Report->Last(QStringLiteral("PatientCalendar"))).mid(2),
              (QStringList{"ExcludeCancelled=N", "ClientID=11", "LocationID=2", "ActionID=30600", "UserID=7"}));
    EXPECT_EQ(report->FindParam(QStringLiteral("ClientName"))->Value.toString(), QStringLiteral("Anderson, Paul"));
    EXPECT_EQ(report->FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QStringLiteral("Location: Riverside"));
}

TEST_F(CalendarScreen, TheProviderCalendarOnASingleSiteForAUserWhoSeesHisOwnReports)
{
    // Has to come before Open, which picks the location answer by it.
    MultipleSites = false;
    auto *form = qobject_cast<TKalmoraProviderCalendarReportModuleForm *>(
        Open(QStringLiteral("M_465"), {{"viewselfreports", true}}));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Provider Appointment Calendar Options"));
    EXPECT_FALSE(form->cbxProvider->isEnabled());
    // The box is disabled, so the user cannot move away from this entry; 21 is the first line of
    // the scripted provider list.
    EXPECT_EQ(form->cbxProvider->AsInteger(), 21) << "the first provider";
    form->chkNoLastName->setChecked(true);
    form->chkExcludeCancelled->setChecked(true);
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    auto *report = static_cast<TKalmoraProviderCalendarReport *>(form->MainReport());
    // With no location to choose, the run is accepted with -1, although the user's rights name
    // location 2 only.
    EXPECT_EQ(report->LocationID, -1);
    ASSERT_TRUE(report->PrepareDatasets(0));
    // NoLastName is sent between ExcludeCancelled and ProviderID, and the ticked boxes travel as
    // Y.
    EXPECT_EQ(TScriptedResources::Pairs(*Report->Last(QStringLiteral("ProviderCalendar"))).mid(2),
              (QStringList{"ExcludeCancelled=Y", "NoLastName=Y", "ProviderID=21", "LocationID=-1", "ActionID=30800",
                           "UserID=7"}));
    EXPECT_EQ(report->FindParam(QStringLiteral("LocationID"))->Value.toString(), QStringLiteral("-1"));
    // A location of -1 on a single site gives an empty text, not a text for all locations.
    EXPECT_EQ(report->FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QString());
    EXPECT_EQ(report->FindParam(QStringLiteral("ProviderName"))->Value.toString(), QStringLiteral("Adams, Claire"));
}
