// "Apply Interest..." opened again and again from the real main window's
// Actions menu by a user who may do nothing but apply interest: every
// opening starts as the first one does, whatever the last one left behind.
#include "../ClinicDaySchedule/ClinicDayMainWindow.h"
#include "Accounts/KalmoraApplyInterestDialogModule.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"

#include <QComboBox>
#include <QLabel>

namespace ApplyInterestMainWindowLocal {

using TForm = TKalmoraApplyInterestDialogModuleForm;

class ApplyInterestMainWindow : public ClinicDayMainWindow::TMainWindowDay
{
protected:
    // What one opening found when it showed.
    struct TOpening
    {
        QString Payor, Client;
        int Option = -2;
        QDate Effective;
        const TForm *Form = nullptr;
    };

    // Opens the dialog from its menu item, notes what it shows, then runs
    // AStep in it (which closes it).
    TOpening Open(const std::function<void(TForm *)> &AStep)
    {
        auto seen = std::make_shared<TOpening>();
        WhenShown<TForm>([seen, AStep](TForm *F) {
            // The stamps are read when the dialog opens, before it shows.
            *seen = {F->lblLastPayorDate->text(), F->lblLastClientDate->text(), F->cbxOptions->currentIndex(),
                    F->edtEffectiveDate->AsDate(), F};
            AStep(F);
            if (F->isVisible()) {
                ADD_FAILURE() << "the step left the dialog open";
                QTest::mouseClick(F->btnClose, Qt::LeftButton);
            }
        });
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(TKalmoraApplyInterestModule::ModuleName());
        EXPECT_TRUE(item);
        if (!item)
            return *seen;
        W->ModuleMenus->UpdateActions();
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        return *seen;
    }
};

// Iva may apply interest and nothing else. She opens the dialog, picks an
// option and another date and closes it without applying; the next opening
// shows nothing picked and today's date again. After a payor run the next
// opening shows the new payor stamp and, again, the defaults.
TEST_F(ApplyInterestMainWindow, EveryOpeningStartsWithNoOptionTodayAndTheStoredStamps)
{
    const int iva = Server.AddUser(QStringLiteral("iva"), QStringLiteral("Iva#2026x"), QStringLiteral("Iva Interest"), 1);
    Server.SetPrivilege(iva, 1, TKalmoraApplyInterestModule::ID(), 0x8000);
    ASSERT_NO_FATAL_FAILURE(StartDay(QStringLiteral("iva"), QStringLiteral("Iva#2026x"), 1));

    const QString never = QStringLiteral("<Not yet applied>");
    const QDate today = QDate::currentDate();
    const auto chooseAndClose = [today](TForm *F) {
        F->cbxOptions->setCurrentIndex(F->cbxOptions->findData(QStringLiteral("PT")));
        F->edtEffectiveDate->SetAsDate(today.addDays(-40));
        QTest::mouseClick(F->btnClose, Qt::LeftButton);
    };
    const auto applyPayor = [today](TForm *F) {
        F->cbxOptions->setCurrentIndex(F->cbxOptions->findData(QStringLiteral("PA")));
        F->edtEffectiveDate->SetAsDate(today.addDays(-3));
        QTest::mouseClick(F->btnApply, Qt::LeftButton);
    };
    const struct
    {
        const char *Step;
        std::function<void(TForm *)> Act;
        QString Payor;
    } openings[] = {{"first, closed after a pick", chooseAndClose, never},
                    {"second, closed after a pick", chooseAndClose, never},
                    {"third, payor interest applied", applyPayor, never},
                    {"after the payor run", chooseAndClose, FieldFormat::DisplayDate(today)}};
    for (const auto &o : openings) {
        SCOPED_TRACE(o.Step);
        const TOpening seen = Open(o.Act);
        ASSERT_TRUE(seen.Form) << "the dialog did not show";
        EXPECT_EQ(seen.Option, -1);
        EXPECT_EQ(seen.Effective, today);
        EXPECT_EQ(seen.Payor, o.Payor);
        EXPECT_EQ(seen.Client, never);
        // The window frees a closed dialog with its module: the next opening
        // builds the form anew and reads the stamps again.
        EXPECT_FALSE(Showing<TForm>());
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TForm *>(w)) << "the closed dialog is kept";
    }
    EXPECT_EQ(Res->Questions.join(u'|').trimmed(), QStringLiteral("Are you sure you want to proceed and apply interest?"));
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT LAST_PAYOR_INTEREST_STAMP FROM KALMORA")).isNull());
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT LAST_CLIENT_INTEREST_STAMP FROM KALMORA")).isNull());
}

} // namespace ApplyInterestMainWindowLocal
