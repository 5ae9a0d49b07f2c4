// Keys of a screen's hidden actions ("Search" on F3 of the lists) pressed in
// the real main window: no toolbar or menu carries these actions, yet the key
// runs the active screen's action.
#include "../ClinicDaySchedule/ClinicDayMainWindow.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QKeySequence>
#include <QLineEdit>
#include <iostream>

namespace HiddenActionKeysEndToEndTestLocal {

using ClinicDayMainWindow::TMainWindowDay;

class HiddenActionKeys : public TMainWindowDay
{
protected:
    // Presses AKey where the focus of the main window is (the screen when
    // nothing in the window has it).
    void PressOn(QWidget *AScreen, const QKeySequence &AKey)
    {
        QApplication::setActiveWindow(W.get());
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != W.get()) {
            AScreen->setFocus();
            focus = QApplication::focusWidget() ? QApplication::focusWidget() : AScreen;
        }
        const QKeyCombination key = AKey[0];
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    }
    // Whether a shown action or menu item of the main window carries AKey.
    bool ShownOwner(const QKeySequence &AKey) const
    {
        for (const QAction *a : W->findChildren<QAction *>())
            if (a->isVisible() && !a->associatedObjects().isEmpty() && a->shortcuts().contains(AKey))
                return true;
        return false;
    }
    static bool IsCommandKey(const QKeySequence &AKey)
    {
        const QKeyCombination k = AKey[0];
        return (k.key() >= Qt::Key_F1 && k.key() <= Qt::Key_F35)
               || (k.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }
};

TEST_F(HiddenActionKeys, SearchKeyOfTheClientListMovesTheFocusToItsSearchBox)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    const struct
    {
        const char *Module, *SearchBox;
    } lists[] = {{"M_A_1", "edtName"}};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.Module);
        auto *screen = OpenScreen<TKalmoraEmbeddedModuleForm>(QString::fromLatin1(list.Module));
        ASSERT_TRUE(screen);
        screen->setFocus();
        PressOn(screen, QKeySequence(Qt::Key_F3));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_TRUE(screen->isAncestorOf(focus) && qobject_cast<QLineEdit *>(focus)
                    && focus->objectName() == QLatin1String(list.SearchBox))
            << "F3 moves the focus to the search box, not " << focus->objectName().toStdString();
    }
}

TEST_F(HiddenActionKeys, EveryScreensHiddenActionRunsOnItsKey)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    QStringList failures;
    int screens = 0, actions = 0;
    QStringList searched; // the lists whose F3 "Search" ran
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(c->ModuleName());
        if (!item || !c->FormClass())
            continue;
        // Only screens of the work space with a hidden action on a key.
        bool keyed = false;
        {
            std::unique_ptr<QWidget> probe(c->FormClass()->Create(nullptr, nullptr));
            if (auto *f = qobject_cast<TKalmoraEmbeddedModuleForm *>(probe.get()); f && f->actPublics)
                for (TCustomAction *a : f->actPublics->List())
                    keyed = keyed || (!a->isVisible() && !a->shortcut().isEmpty() && IsCommandKey(a->shortcut()));
        }
        if (!keyed)
            continue;
        W->ModuleMenus->UpdateActions();
        if (!item->isEnabled())
            continue;
        auto *screen = OpenScreen<TKalmoraEmbeddedModuleForm>(c->ModuleName());
        if (!screen || !screen->actPublics)
            continue;
        bool covered = false;
        for (TCustomAction *action : screen->actPublics->List()) {
            const QKeySequence key = action->shortcut();
            if (action->isVisible() || key.isEmpty() || !IsCommandKey(key) || ShownOwner(key))
                continue;
            // The screen's own rule says whether the action may run now.
            action->Update();
            const bool may = action->Enabled();
            int runs = 0;
            const auto run = action->OnExecute;
            action->OnExecute = [&runs](TCustomAction *) { ++runs; };
            PressOn(screen, key);
            action->OnExecute = run;
            const QString what = QStringLiteral("%1 %2 on %3").arg(c->ModuleName(), action->objectName(), key.toString());
            if (runs != (may ? 1 : 0))
                failures << QStringLiteral("%1 ran %2 times (may run: %3)").arg(what).arg(runs).arg(may);
            if (runs == 1 && key == QKeySequence(Qt::Key_F3))
                searched << c->ModuleName();
            ++actions;
            covered = true;
        }
        screens += covered;
    }
    std::cout << "HiddenActionKeys: " << actions << " hidden actions of " << screens << " screens pressed"
              << std::endl;
    EXPECT_TRUE(searched.contains(QStringLiteral("M_A_1")) && searched.contains(QStringLiteral("M_5_5")))
        << "the client list's and the fee list's F3; ran on: " << searched.join(u' ').toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace HiddenActionKeysEndToEndTestLocal
