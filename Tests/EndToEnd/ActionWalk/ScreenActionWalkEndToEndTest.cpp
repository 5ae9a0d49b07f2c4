// Each demo role opens every screen the program registers (the main menu's
// with nothing named, a record screen and the screens the records open on a
// demo record) and every action, button and grid row add it finds enabled is
// looked up among the declared ones: the walk prints how many screens and
// actions it saw and how many are declared, lists the undeclared, and fails
// for an undeclared one on a screen whose actions are all to be declared, or
// a declared one its screen does not have.
#include "../Rights/ScreenActionScreens.h"

#include <iostream>

namespace ScreenActionDeclarationsEndToEndTest {

using namespace KalmoraScreenActions;

class ScreenActionWalk : public ScreenActionDeclarations
{
protected:
    // What the walk found: the screens opened, the declared actions no
    // screen showed yet, the enabled names walked and declared, the faults,
    // and the undeclared names of each screen not yet fully declared.
    QSet<QString> screens, missing, walked, declared;
    QStringList failures;
    QMap<QString, QSet<QString>> undeclared;

    void Walk(TKCustomModuleClass AClass, const char *AUser);
};

TEST_F(ScreenActionWalk, EveryEnabledActionOfAConvertedScreenIsDeclared)
{
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions())
        missing << action->Name();
    // The registry's screens: those the main menu opens and those the
    // record screens open (the program's own catalogue of screens).
    QSet<QString> registered, granted, stopped;
    for (const auto &[user, password] : DemoRoles) {
        SCOPED_TRACE(user);
        ASSERT_NO_FATAL_FAILURE(SignInAs(QLatin1String(user), QLatin1String(password), Office));
        for (TKCustomModuleClass c : RegisteredModuleClasses()) {
            if (!c->FormClass())
                continue;
            registered << c->ModuleName();
            if (c->ID() < 1 || TKalmoraModuleMenus::IsAlwaysAllowedModule(c->ID())
                || Res->User()->Granted(c->ID(), KALMORA_PERMISSION_ACCESS, -1))
                granted << c->ModuleName();
            // A screen that stops its own opening, page or closing for this
            // user (an abort at a record he may not see) offers him nothing
            // further: it is listed, the walk goes on.
            try {
                Walk(c, user);
            } catch (const std::exception &e) {
                stopped << QStringLiteral("%1 as %2: %3")
                               .arg(c->ModuleName(), QLatin1String(user), QString::fromUtf8(e.what()));
                TWindowsClosed closed;
                CloseScreens();
            }
        }
    }
    CloseScreens();
    for (const QString &name : std::as_const(missing))
        failures << QStringLiteral("%1 is declared but its screen has no such action").arg(name);
    int left = 0;
    for (const QSet<QString> &names : std::as_const(undeclared))
        left += names.size();
    std::cout << "screen actions walked as the demo roles: " << registered.size() << " screens registered, "
              << screens.size() << " opened; " << walked.size() << " enabled actions, buttons and grid row adds, "
              << declared.size() << " of them declared, " << left << " undeclared; " << KalmoraDeclaredActions().size()
              << " actions declared\n";
    QStringList unopened = (granted - screens).values();
    unopened.sort();
    std::cout << (registered - granted).size() << " screens open to no demo role; open to one but not opened alone: "
              << unopened.join(QStringLiteral(", ")).toStdString() << '\n';
    QStringList stops = stopped.values();
    stops.sort();
    for (const QString &stop : std::as_const(stops))
        std::cout << "stopped: " << stop.toStdString() << '\n';
    for (auto it = undeclared.cbegin(); it != undeclared.cend(); ++it) {
        QStringList names = it.value().values();
        names.sort();
        std::cout << "undeclared, " << it.key().toStdString() << ": " << names.join(QStringLiteral(", ")).toStdString()
                  << '\n';
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// One screen opened as the user: what it offers, looked up among the declared.
void ScreenActionWalk::Walk(TKCustomModuleClass AClass, const char *AUser)
{
    CloseScreens();
    QWidget *form = Open(AClass);
    if (!form)
        return;
    const QString screen = AClass->ModuleName();
    screens << screen;
    // A declared action, button or grid whose screen has it.
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions())
        if (screen == QLatin1String(action->Screen)
            && form->findChild<QObject *>(QString::fromLatin1(action->Action).section(u'.', 0, 0)))
            missing.remove(action->Name());
    const auto look = [&](const QString &AName) {
        walked << screen + u'.' + AName;
        if (KalmoraFindScreenAction(screen, AName))
            declared << screen + u'.' + AName;
        else if (KalmoraScreenFullyDeclared(screen))
            failures << QStringLiteral("%1.%2 enabled for %3 without a declaration")
                            .arg(screen, AName, QLatin1String(AUser));
        else
            undeclared[screen] << AName;
    };
    // What the screen offers on each of its pages, each page shown in turn.
    QStringList found;
    const auto gather = [&] {
        for (TCustomAction *a : form->findChildren<TCustomAction *>()) {
            const QString name = a->objectName();
            if (name.isEmpty() || !a->OnExecute || Untried(name + u' ' + a->text()))
                continue;
            a->Update();
            if (a->Enabled())
                found << name;
        }
        found << EnabledButtons(form) << EnabledRowAdds(form);
    };
    gather();
    for (TKCustomPageControl *pages : form->findChildren<TKCustomPageControl *>())
        for (int i = 0; i < pages->PageCount(); ++i)
            if (TKCustomPage *page = pages->Pages(i); page && page->TabVisible() && page->isEnabled()) {
                TWindowsClosed closed;
                pages->SetActivePage(page);
                QCoreApplication::processEvents();
                gather();
            }
    found.removeDuplicates();
    for (const QString &name : std::as_const(found))
        look(name);
}

} // namespace ScreenActionDeclarationsEndToEndTest
