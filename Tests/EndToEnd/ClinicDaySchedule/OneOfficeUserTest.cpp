// A biller whose rights hold at the first of the demo's two offices only,
// signed in through the real sign-in dialog at each office.
#include "ClinicDayMainWindow.h"
#include "Clinical/KalmoraPendingTasksModule.h"

namespace {

class OneOfficeUser : public ClinicDayMainWindow::TMainWindowDay
{
};

} // namespace

// Lena Chen holds the billing rights at the main office only. At the other
// office no menu item may offer a screen whose rows the server then refuses
// her (the pending tasks, allowed to everybody, among them); at her own
// office the pending tasks open and show their rows.
TEST_F(OneOfficeUser, AtTheOfficeThatGrantsHerNothingNoScreenIsOfferedAndAtHerOwnThePendingTasksOpen)
{
    const QString tasks = TKalmoraPendingTasksModule::ModuleName();
    for (const int office : {2, 1}) {
        SCOPED_TRACE(office);
        ASSERT_NO_FATAL_FAILURE(StartDay(QStringLiteral("lchen"), QStringLiteral("Lena#2026"), office));
        W->ModuleMenus->UpdateActions();
        QStringList offered;
        for (const TKalmoraMenuAction *a : W->ModuleMenus->Actions())
            if (a->Kind() == TKalmoraMenuAction::TKind::Module && a->isEnabled())
                offered << a->text();
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(tasks);
        ASSERT_TRUE(item);
        if (office == 2) {
            EXPECT_TRUE(offered.isEmpty()) << offered.join(u',').toStdString();
            EXPECT_FALSE(item->isEnabled());
            // Its key, or a start-up setting, goes through the same check.
            item->trigger();
            QApplication::processEvents();
            EXPECT_EQ(Showing<TKalmoraPendingTasksModuleForm>(), nullptr);
        } else {
            EXPECT_TRUE(item->isEnabled());
            auto *form = OpenScreen<TKalmoraPendingTasksModuleForm>(tasks);
            ASSERT_TRUE(form);
            EXPECT_TRUE(WaitFor([this] { return !W->FLocked; }));
        }
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        EndDay();
    }
}
