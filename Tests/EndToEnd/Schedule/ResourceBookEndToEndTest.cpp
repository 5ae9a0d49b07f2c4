// What the resource screens and the schedule settings save is what the
// appointment book shows when it opens again: a provider's changed weekday
// hours, a day off, and a new colour scheme in the book's colour menu.
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraCustomScheduleDialogModule.h"
#include "Schedule/KalmoraResourceDetailModule.h"
#include "Schedule/KalmoraResourceShiftDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Calendar/OrbelCalendars.h"
#include "FormControls/OrbelCheckBox.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"

#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Checks that edits saved on the resource and settings screens come back when the appointment book
// is opened. The fixture starts an in-memory server, signs in and finds one provider. The test
// then saves weekday hours, a day off and a colour, each through its own form, and opens the book
// last so that it has to load them from the server. The dates are worked out from the current
// week, since those are the columns the book is expected to show.
class ResourceBookEndToEnd : public TClientEndToEnd
{
protected:
    int Adams = 0;
    // The provider is looked up by name, not inserted, so the data the server starts with has to
    // contain it. ASSERT_NO_FATAL_FAILURE is needed because an ASSERT inside SignIn would only
    // leave that helper, and the set-up would go on without a session.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Adams = Server.Scalar(QStringLiteral("SELECT ID FROM RESOURCE WHERE DESCRIPTION = 'Dr. Claire Adams'")).toInt();
        ASSERT_GT(Adams, 0);
    }
    // Gives null when the active form is not the book, so callers assert the result first. The
    // pending events are processed before returning, so work queued by showing the window is done
    // by then.
    TKalmoraScheduleModuleForm *OpenBook()
    {
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
        auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
        if (book) {
            book->show();
            QApplication::setActiveWindow(book->window());
            QCoreApplication::processEvents();
        }
        return book;
    }
};

} // namespace

TEST_F(ResourceBookEndToEnd, ChangedHoursADayOffAndANewColourReachTheBook)
{
    // The weekday of this week's Tuesday and Thursday, as the book shows them.
    const QDate today = QDate::currentDate();
    // Qt counts Monday as 1 and Sunday as 7. On a Wednesday this adds 1 - 3 = -2 days, and on a
    // Sunday 1 - 7 = -6, so Sunday still belongs to the week that began before it.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate tuesday = monday.addDays(1), thursday = monday.addDays(3);

    // Names and values are paired by position, so both lists must keep the same order.
    Manager->ShowModule(QStringLiteral("M_0_G"),
                        {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID")},
                        {Adams, QStringLiteral("P"), 1});
    auto *form = qobject_cast<TKalmoraResourceDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    TDataSet *rows = form->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(rows && rows->Locate(QStringLiteral("WEEK"), 2));
    rows->Edit();
    rows->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(600);
    rows->FieldByName(QStringLiteral("END_TIME"))->SetAsInteger(720);
    rows->Post();
    // The row was changed through the data set and not through the grid, so the test reports the
    // edit itself before it saves.
    form->ScheduleEdited();
    ASSERT_TRUE(form->ApplyChanges());
    // Stands in for the user at the modal dialog, which would otherwise wait for input. CheckInput
    // decides between OK and Cancel, so values the dialog refuses are not saved here either.
    Seams::Set(KalmoraScheduleSeams::ResourceShiftDialogModal,
               std::function<TModalResult(TKalmoraResourceShiftDialogForm &)>([thursday](TKalmoraResourceShiftDialogForm &d) {
        d.edtStartDate->SetAsDate(thursday);
        d.edtEndDate->SetAsDate(thursday);
        d.chkDayOff->Click();
        return d.CheckInput() ? mrOk : mrCancel;
    }));
    form->AddShift();
    // The answer is taken out again so that it serves this one call only.
    Seams::Set(KalmoraScheduleSeams::ResourceShiftDialogModal, {});
    // Only the first ten characters are compared, the length of an ISO date such as 2031-03-05, so
    // a time stored behind the date does not matter.
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT DAY_OFF FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ? AND "
                                           "SUBSTR(SHIFT_DATE, 1, 10) = ?"),
                            {Adams, thursday.toString(Qt::ISODate)})
                  .toString(),
              QStringLiteral("Y"));

    {
        TKalmoraCustomScheduleDialogModuleForm settings;
        // This form is created directly and not by the manager, so the test makes the initialising
        // and loading calls in order before it adds a row.
        settings.OnViewInitialize(&settings, nullptr);
        settings.LoadColorSchemes();
        settings.NewRow(settings.grdColorSchemes);
        TDataSet *colors = settings.DataSetByName(QStringLiteral("Schedule.ColorSchemes"));
        ASSERT_TRUE(colors);
        colors->Edit();
        colors->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Aquatherapy"));
        colors->FieldByName(QStringLiteral("COLOR"))->SetAsInteger(0xFFC040);
        colors->Post();
        ASSERT_TRUE(settings.Save()) << settings.LastError().toStdString();
    }

    TKalmoraScheduleModuleForm *book = OpenBook();
    ASSERT_TRUE(book);
    book->BeginUpdate();
    book->cbxResources->SetAsValue(QString::number(Adams));
    book->EndUpdate();
    // The reload is requested explicitly once the new value is in place, and the columns are read
    // only after it.
    book->ResourceChange();
    // Column 0 carries no schedule, so it is left out of the count and the loop starts at 1: with
    // 8 grid columns, 1 to 7 are checked.
    const int columns = book->grdSchedules->Columns()->Count() - 1;
    bool tuesdaySeen = false;
    for (int c = 1; c <= columns; ++c) {
        const TKalmoraResourceSchedule *rs = book->ScheduleOf(c);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->ResourceID, Adams);
        if (rs->ScheduleDate == tuesday) {
            tuesdaySeen = true;
            EXPECT_EQ(rs->StartTime, 600);
            EXPECT_EQ(rs->EndTime, 720);
        }
        // the day off leaves no working hours on Thursday
        if (rs->ScheduleDate == thursday) {
            EXPECT_GE(rs->StartTime, rs->EndTime);
        }
    }
    // Without this flag the loop would pass even if no column was dated Tuesday.
    EXPECT_TRUE(tuesdaySeen);

    // The menu is never popped up here, so its signal is emitted by hand to let the book fill in
    // the entries before they are read.
    emit book->menuApplyColorScheme->aboutToShow();
    QStringList offered;
    for (QAction *a : book->menuApplyColorScheme->actions())
        offered << a->text();
    EXPECT_TRUE(offered.contains(QStringLiteral("Aquatherapy"))) << offered.join(QLatin1Char(',')).toStdString();
}
