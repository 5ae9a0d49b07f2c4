/*
 * Checks the main window without a server, from its text helpers up to the complete form. The
 * helpers are plain functions tested with tables of input and expected text. The window tests
 * build a fresh form over fake resources, sign a user in with chosen rights and open sample
 * modules through ModuleMgr. They then read the outcome from the tool bar, caption bar, status bar
 * and menus. Rights and settings have to be in place before a module or the signed-in look is
 * asked for, since both depend on them.
 */
#include "Shell/KalmoraMain.h"
#include "MainWindowFixture.h"

#include <QLabel>
#include <gtest/gtest.h>

// Type 0 gets date and user in front, each only if present. Type 3 uses the date for the %s in its
// text, and without that marker the date isn't shown at all.
TEST(MainWindowText, NoteLines)
{
    const QDate d(2024, 3, 5);
    struct
    {
        QString Note, User;
        QDate Date;
        int Type;
        QString Expected;
    } cases[] = {
        {"Call back\r\nsoon", "", QDate(), 0, "Call back soon"},
        {"Text", "ann", d, 0, "3/5/2024, (ann) Text"},
        {"Due %s; 100% paid %d", "", d, 3, "Due 3/5/2024; 100% paid %d"},
        {"No marker", "", d, 3, "No marker"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KalmoraNoteText(c.Note, c.User, c.Date, c.Type), c.Expected) << c.Note.toStdString();
    // Type 10 maps to picture 0 and type 11 to 7, while 3 keeps its own number.
    EXPECT_EQ(KalmoraNoteImageIndex(10), 0);
    EXPECT_EQ(KalmoraNoteImageIndex(11), 7);
    EXPECT_EQ(KalmoraNoteImageIndex(3), 3);
}

// Age is written as years:months and the months are left out when zero, so 12 and 3 give "12:3"
// but 12 and 0 give "12". Zero years stay visible as "0:7". An invalid date gives an empty text.
TEST(MainWindowText, BirthDate)
{
    EXPECT_EQ(KalmoraBirthDateText(QDate(2024, 1, 2), 0, 7), "1/2/2024, 0:7");
    EXPECT_EQ(KalmoraBirthDateText(QDate(2012, 1, 2), 12, 0), "1/2/2012, 12");
    EXPECT_EQ(KalmoraBirthDateText(QDate(2012, 1, 2), 12, 3), "1/2/2012, 12:3");
    EXPECT_EQ(KalmoraBirthDateText(QDate(), 0, 0), "");
}

// ---------------------------------------------------------------------------
// The window with fake resources.

#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Shell/KalmoraTheme.h"
#include "KalmoraVersion.h"
#include "Modules/OrbelFormContainer.h"
#include "SampleModules.h"
#include "Clinical/KalmoraPendingTasksModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "TitleBar/OrbelTitleBar.h"
#include "Containers/OrbelCollection.h"
#include "EventLoopWait.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QDomDocument>
#include <QTest>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSettings>
#include <QToolTip>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

// The title expected while nobody is signed in. The version comment adds its brackets only when it
// isn't empty.
QString Base()
{
    const QString comment = QStringLiteral(KALMORA_VERSION_COMMENT);
    return QStringLiteral("Kalmora V") + QStringLiteral(KALMORA_VERSION) + (comment.isEmpty() ? QString() : " (" + comment + ")");
}

class MainWindow : public ::testing::Test
{
protected:
    TFakeMainResources Res;
    std::unique_ptr<TKalmoraMainForm> W;

    void SetUp() override
    {
        W = std::make_unique<TKalmoraMainForm>();
        // Gives the tests a fixed size, as a new form may otherwise start maximised or with a
        // stored placement.
        W->resize(1000, 700);
    }
    void TearDown() override { W.reset(); }

    // Calls a window function the way a screen does, through the active module. With no module
    // open it raises the manager's event itself with a null module, so host functions can be
    // tested in both states.
    QVariant Host(const QString &AFunc, const QVariantList &Args = {})
    {
        TKCustomModule *m = W->ModuleMgr->ActiveModule();
        if (m)
            return m->CallFunc(QString(), AFunc, Args);
        QVariant r;
        W->ModuleMgr->OnModuleCallFunc(W->ModuleMgr, nullptr, QString(), AFunc, Args, r);
        return r;
    }
    // Turns the tool bar into comparable text: "-" for a separator and "[button]" for an action
    // without text, such as the one holding a drop-down button.
    QStringList ToolbarTexts() const
    {
        QStringList texts;
        for (QAction *a : W->MainToolBar->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text().isEmpty() ? QStringLiteral("[button]") : a->text());
        return texts;
    }
};

} // namespace

TEST_F(MainWindow, DrawsItsMenusToolbarAndStatusBarWithTheProgramsTheme)
{
    // The style is read from each widget itself, so all three parts must carry the theme.
    for (const QWidget *w : std::initializer_list<const QWidget *>{W->MainMenu, W->MainToolBar, W->statusBar()}) {
        const auto *theme = qobject_cast<const TKalmoraTheme *>(w->style());
        ASSERT_NE(theme, nullptr) << w->metaObject()->className();
        EXPECT_EQ(theme->Name(), QStringLiteral("KalmoraTheme"));
    }
}

// Signed out, only the general and help menus work and the caption, tool and side bars are hidden.
// The menus are compared by object name, which doesn't depend on their captions.
TEST_F(MainWindow, SignedOutLook)
{
    EXPECT_EQ(W->windowTitle(), Base());
    EXPECT_TRUE(W->CaptionBar->isHidden());
    EXPECT_TRUE(W->MainDockBar->isHidden());
    EXPECT_TRUE(W->SideBar->isHidden());
    EXPECT_EQ(W->lblModuleSpace->text(), "Kalmora");
    QStringList enabled;
    for (QAction *a : W->MainMenu->actions())
        if (a->isEnabled())
            enabled << a->menu()->objectName();
    EXPECT_EQ(enabled, QStringList({"GENERAL", "HELP"}));
    EXPECT_TRUE(W->actSignIn->isEnabled());
    EXPECT_FALSE(W->actSignout->isEnabled());
}

// The first screen a user meets names one product: the main window's title
// and work space, and the sign-in dialog over them with its news line.
TEST_F(MainWindow, TheFirstScreenNamesOneProduct)
{
    TKalmoraLoginDialogForm login;
    QStringList texts{W->windowTitle(), W->lblModuleSpace->text(), login.windowTitle(), login.lblTitle->text()};
    // Searches through all levels of the dialog, so labels inside nested panels are collected too.
    for (QLabel *l : login.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(W->windowTitle().startsWith(QStringLiteral("Kalmora V"))) << W->windowTitle().toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("for up-to-date Kalmora news!")));
    for (const QString &t : texts)
        for (const char *other : {"Quorvane", "Vuvoziduze", "EMR"})
            EXPECT_FALSE(t.contains(QLatin1String(other))) << t.toStdString();
}

// Pointing at a tool bar button leaves the status bar as it is: panel 0 beside
// the side bar, the screen's hot keys right of it.
TEST_F(MainWindow, AButtonsHintLeavesTheHotKeysRightOfTheSideBar)
{
    W->show();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    // The side bar is hidden while signed out. It is shown by hand here, and the status bar is
    // laid out again to match its width.
    W->SideBar->show();
    W->LayoutStatusBar();
    Host(QStringLiteral("ShowHotKeys"), {QStringLiteral("<b>F2</b> [Edit Payment] <b>F5</b> [Client Activity by Service]")});
    QApplication::processEvents();
    QToolButton *button = W->MainToolBar->findChildren<QToolButton *>().value(0);
    ASSERT_TRUE(button);
    // This is the event Qt sends for a hovered action. A main window normally answers it with a
    // temporary status message, and such a message covers the bar's ordinary widgets, here panel 0
    // and the hot keys.
    QStatusTipEvent tip(QStringLiteral("Client Activity by Service"));
    QApplication::sendEvent(button, &tip);
    QApplication::processEvents();
    EXPECT_TRUE(W->StatusBar->currentMessage().isEmpty());
    EXPECT_TRUE(W->StatusPanel0->isVisible());
    EXPECT_TRUE(W->HotKeys->isVisible());
    EXPECT_GE(W->HotKeys->geometry().left(), W->SideBar->width()) << "the hot keys start right of the side bar";
}

// Opens the same form class by name and by number. The second form must be a separate instance
// that takes over the work space, the caption and the tool bar.
TEST_F(MainWindow, OpensAnEmbeddedScreenByNameAndByIDInTheWorkSpace)
{
    W->show();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    auto *form = qobject_cast<TSampleForm *>(W->ModuleMgr->ActiveForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(W->ModuleSpace->Form(), form);
    EXPECT_EQ(form->parentWidget(), W->ModuleSpace);
    EXPECT_FALSE(W->CaptionBar->isHidden());
    EXPECT_FALSE(W->MainDockBar->isHidden());
    EXPECT_EQ(W->CaptionBar->Caption(), "Sample Screen (all)");
    EXPECT_EQ(W->CaptionBar->ImageIndex(), 4);
    // The hidden action stays off; the drop-down action becomes a button.
    EXPECT_EQ(ToolbarTexts(), QStringList({"Add", "-", "[button]"}));

    // A screen without a toolbar list leaves the toolbar empty and the caption bar as it was.
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_BARE"));
    EXPECT_TRUE(W->MainToolBar->actions().isEmpty());
    EXPECT_EQ(W->CaptionBar->Caption(), "");

    // By ID: only with the access right, and the drop-down of a numbered
    // screen lists its own actions, separators included.
    EXPECT_EQ(W->ModuleMgr->ShowModule(99001, 0), 0);
    // The refused call for 99001 has changed nothing: the bare screen is still active.
    EXPECT_EQ(W->ModuleMgr->ActiveModule()->ClassType()->ModuleName(), "M_TEST_BARE");
    Res.SignInWith({{99001, 0x8000}});
    W->ModuleMgr->ShowModule(99001, 0);
    auto *byID = qobject_cast<TSampleForm *>(W->ModuleMgr->ActiveForm());
    ASSERT_NE(byID, nullptr);
    EXPECT_NE(byID, form);
    EXPECT_EQ(W->ModuleSpace->Form(), byID);
    EXPECT_EQ(W->CaptionBar->Caption(), "Numbered Screen (all)");
    EXPECT_EQ(ToolbarTexts(), QStringList({"Add", "-", "[button]"}));
    // Finds the drop-down by its default action. Matching against byID's own action makes sure it
    // belongs to the new form and not to the first one.
    QToolButton *button = nullptr;
    for (QToolButton *b : W->MainToolBar->findChildren<QToolButton *>())
        if (b->menu() && b->defaultAction() == byID->actPrint)
            button = b;
    ASSERT_NE(button, nullptr);
    // Sent by hand, so that anything filling the menu as it opens has run before its items are
    // read, without a popup on the screen.
    emit button->menu()->aboutToShow();
    QStringList items;
    for (QAction *a : button->menu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({"Listing", "-", "Labels"}));
}

TEST_F(MainWindow, AModuleThatIsNoScreenIsRefused)
{
    try {
        W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_PLAIN"));
        // Reached only when ShowModule returns normally; the expected way out is the exception,
        // whose text names the refused class.
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), "Module <TPlainModule> is not supported.");
    }
}

TEST_F(MainWindow, HostFunctionsByName)
{
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    Host("ShowStatus", {"Ready"});
    // The panel puts one blank before a text, and an empty status stays empty without it.
    EXPECT_EQ(W->StatusPanel0->text(), " Ready");
    Host("ShowStatus");
    EXPECT_EQ(W->StatusPanel0->text(), "");
    Host("ShowHotKeys", {"<b>F3</b> [Search]"});
    EXPECT_EQ(W->HotKeys->text(), "<b>F3</b> [Search]");
    EXPECT_FALSE(W->HotKeys->isHidden());
    EXPECT_FALSE(W->imgHotKeys->isHidden());
    // A screen's long hot-key line never makes the window wider than a 1024-pixel screen.
    QString keys;
    // Twelve long entries, far more than fit in the bar. If the label asked for its full text
    // width, the window's minimum would grow with it.
    for (int i = 1; i <= 12; ++i)
        keys += QStringLiteral("<b>F%1</b> [Activity by progress note]  ").arg(i);
    Host("ShowHotKeys", {keys});
    W->show();
    QCoreApplication::processEvents();
    EXPECT_LE(W->minimumSizeHint().width(), 1024);
    EXPECT_LE(W->width(), 1024);
    // It shows the entries that fit whole; the whole line is its tool tip.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), W->HotKeys->mapToGlobal(QPoint(2, 2)));
    // Delivered straight to the label, so no mouse pointer or waiting time is involved. F12 is the
    // last entry, and finding it shows that the tool tip isn't cut.
    QApplication::sendEvent(W->HotKeys, &tip);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("F12 [Activity by progress note]"))) << QToolTip::text().toStdString();
    QToolTip::hideText();
    Host("ShowHotKeys");
    EXPECT_EQ(W->HotKeys->text(), "");
    EXPECT_FALSE(W->HotKeys->isHidden());
    EXPECT_TRUE(W->imgHotKeys->isHidden()) << "no picture without text";

    Host("ShowCaption", {5, "Doe, John"});
    EXPECT_EQ(W->CaptionBar->Caption(), "Sample Screen (all)") << "fewer than three arguments do nothing";
    Host("ShowCaption", {5, "A=B", 3});
    // The caption is joined as text=value, so an equals sign in the text itself is written as
    // <equal> to keep the two apart. A null value or -1 adds no value part, as the next two calls
    // show.
    EXPECT_EQ(W->CaptionBar->Caption(), "A<equal>B=5");
    EXPECT_EQ(W->CaptionBar->ImageIndex(), 3);
    Host("ShowCaption", {QVariant(), "Plain", 2});
    EXPECT_EQ(W->CaptionBar->Caption(), "Plain");
    Host("ShowCaption", {-1, "Minus", 2});
    EXPECT_EQ(W->CaptionBar->Caption(), "Minus");

    // Lock and Unlock return the state they lead to, true and false; Suspend and Resume further
    // down do the same.
    EXPECT_EQ(Host("Lock"), QVariant(true));
    EXPECT_TRUE(W->FLocked);
    EXPECT_FALSE(W->actPriorModule->isEnabled());
    EXPECT_FALSE(W->actAvailabeServers->isEnabled()) << "the server list waits for the lock";
    EXPECT_FALSE(W->actResetPassword->isEnabled());
    EXPECT_FALSE(W->actExit->isEnabled()) << "a locked screen is not left through File";
    EXPECT_EQ(Host("Unlock"), QVariant(false));
    EXPECT_FALSE(W->FLocked);
    EXPECT_TRUE(W->actExit->isEnabled());
    EXPECT_TRUE(W->actAvailabeServers->isEnabled());
    // Setting the field doesn't refresh the menus by itself, so UpdateFileActions has to follow
    // each change.
    W->FActived = true;
    W->UpdateFileActions();
    EXPECT_TRUE(W->actResetPassword->isEnabled());
    EXPECT_FALSE(W->actConnectTo->isEnabled()) << "another server only while nobody is signed in";
    W->FActived = false;
    W->UpdateFileActions();
    EXPECT_FALSE(W->actResetPassword->isEnabled());
    EXPECT_TRUE(W->actConnectTo->isEnabled());
    EXPECT_EQ(Host("Suspend"), QVariant(true));
    EXPECT_TRUE(W->MainToolBar->isHidden());
    EXPECT_FALSE(W->actSignIn->isEnabled());
    EXPECT_EQ(Host("Resume"), QVariant(false));
    EXPECT_FALSE(W->MainToolBar->isHidden());
    EXPECT_TRUE(W->actSignIn->isEnabled()) << "nobody signed in";
    EXPECT_FALSE(W->actSignout->isEnabled());

    EXPECT_FALSE(Host("NoSuchFunction", {1}).isValid());
    // Starts with a value, so the check shows that the handler cleared the result and didn't just
    // leave it untouched.
    QVariant r = 5;
    W->ModuleMgr->OnModuleCallFunc(W->ModuleMgr, nullptr, QString(), QString(), {}, r);
    EXPECT_FALSE(r.isValid()) << "neither service nor function";
    // A service call goes to the request API.
    Res.Answer("Echo", 42);
    EXPECT_EQ(W->ModuleMgr->ActiveModule()->CallFunc("SERVICE_TEST", "Echo", {1}), QVariant(42));
}

// Asks the window's permission handler directly, module by module, under three sets of rights.
// Pending tasks need no right of their own, but they are refused too when the user has no rights
// at all.
TEST_F(MainWindow, ModuleRights)
{
    bool allow = false;
    const auto check = [&](TKCustomModuleClass c) {
        // Reset on each call, so a permission from the call before can't pass for the answer to
        // this one.
        allow = false;
        W->ModuleMgr->OnAuthenticateModule(W->ModuleMgr, c, allow);
        return allow;
    };
    Res.SignInWith({{10011, 0x8000}});
    EXPECT_TRUE(check(ModuleClassOf<TSampleModule>())) << "ID 0";
    EXPECT_TRUE(check(ModuleClassOf<TKalmoraPendingTasksModule>())) << "always allowed";
    EXPECT_FALSE(check(ModuleClassOf<TKalmoraScheduleModule>()));
    EXPECT_FALSE(check(nullptr));
    Res.SignInWith({{10030, 0x8000}});
    EXPECT_TRUE(check(ModuleClassOf<TKalmoraScheduleModule>()));
    // At an office that grants nothing, nothing opens: the server refuses
    // every screen's rows there.
    Res.SignInWith({});
    EXPECT_FALSE(check(ModuleClassOf<TKalmoraPendingTasksModule>()));
}

TEST_F(MainWindow, SignedInCaption)
{
    QJsonObject u{{"userid", 7}, {"name", "ann"}, {"loginlocationid", 1}, {"duration", 5}};
    Res.User()->Signin(QStringLiteral("S1"), u);
    // The server name is empty because the test doesn't connect to one.
    const QString expected = Base() + ", Server: , Current User: ann";
    // Five days left are announced; 0 and -3 add nothing to the caption.
    EXPECT_EQ(W->SignedInCaption(), expected + ", expires in 5 day(s)");
    for (int days : {0, -3}) {
        u["duration"] = days;
        // Signing in again replaces the user's data, which is how the changed duration reaches the
        // caption.
        Res.User()->Signin(QStringLiteral("S1"), u);
        EXPECT_EQ(W->SignedInCaption(), expected) << days;
    }
}

// An unknown letter gives an empty name, which means that no screen is to be opened.
TEST_F(MainWindow, StartUpScreens)
{
    EXPECT_EQ(TKalmoraMainForm::StartUpModuleName("C"), "M_A_1");
    EXPECT_EQ(TKalmoraMainForm::StartUpModuleName("S"), "M_A_3");
    EXPECT_EQ(TKalmoraMainForm::StartUpModuleName("T"), "M_A_A");
    EXPECT_EQ(TKalmoraMainForm::StartUpModuleName("X"), "");
}

// The user holds one unrelated right, which is enough for pending tasks. The full signed-in look
// must appear, with the start-up screen already active.
TEST_F(MainWindow, StartUpScreenTOpensPendingTasksWithoutTheirOwnRight)
{
    Res.SignInWith({{10011, 0x8000}});
    Res.User()->Settings()->SetStartUpScreen("T");
    W->show();
    W->ShowSignedInLook();
    ASSERT_NE(W->ModuleMgr->ActiveModule(), nullptr);
    EXPECT_EQ(W->ModuleMgr->ActiveModule()->ClassType()->ModuleName(), "M_A_A");
    EXPECT_FALSE(W->CaptionBar->isHidden());
    EXPECT_FALSE(W->MainDockBar->isHidden());
    EXPECT_FALSE(W->SideBar->isHidden());
    EXPECT_TRUE(W->lblModuleSpace->isHidden());
    EXPECT_FALSE(W->actSignIn->isEnabled());
    EXPECT_TRUE(W->actSignout->isEnabled());
}

// The refused screen leaves no active module and no form in the work space, so the caption and
// tool bars stay hidden. The side bar and all menus are available all the same, so the user can go
// on from there.
TEST_F(MainWindow, StartUpScreenSWithoutTheRightLeavesTheWorkSpaceEmpty)
{
    Res.SignInWith({{10011, 0x8000}});
    Res.User()->Settings()->SetStartUpScreen("S");
    W->show();
    W->ShowSignedInLook();
    EXPECT_EQ(W->ModuleMgr->ActiveModule(), nullptr);
    EXPECT_EQ(W->ModuleSpace->Form(), nullptr);
    EXPECT_TRUE(W->CaptionBar->isHidden());
    EXPECT_TRUE(W->MainDockBar->isHidden());
    EXPECT_FALSE(W->SideBar->isHidden());
    for (QAction *a : W->MainMenu->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainWindow, RendersOffscreen)
{
    Res.SignInWith({});
    W->show();
    W->ShowSignedInLook();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    W->ShowStatus({"Ready"});
    const QImage image = W->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Leaves the picture in the temporary directory to be looked at; whether saving worked isn't
    // checked.
    image.save(QDir::temp().filePath(QStringLiteral("kalmora-mainwindow.png")));
    // The work space and the side bar take their own colours.
    const QPoint side = W->SideBar->mapTo(W.get(), QPoint(W->SideBar->width() / 2, W->SideBar->height() - 5));
    EXPECT_NE(image.pixelColor(side), image.pixelColor(W->MainToolBar->mapTo(W.get(), QPoint(2, 2))));
}

// The result is at least 1: a missing document, a missing element, text that is no number, 0 and
// -2 all end there. Blanks around the number are ignored, and <kalmora3> may also sit below
// another root element.
TEST(MainWindowConfig, RunningCopiesAllowed)
{
    EXPECT_EQ(KalmoraMaxInstances(nullptr), 1);
    const struct
    {
        const char *Xml;
        int Expected;
    } cases[] = {
        {"<kalmora3><instances>3</instances></kalmora3>", 3},
        {"<kalmora3><instances>0</instances></kalmora3>", 1},
        {"<kalmora3><instances>-2</instances></kalmora3>", 1},
        {"<kalmora3><instances>many</instances></kalmora3>", 1},
        {"<kalmora3><server/></kalmora3>", 1},
        {"<config><kalmora3><instances> 2 </instances></kalmora3></config>", 2},
    };
    for (const auto &c : cases) {
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QByteArray(c.Xml))) << c.Xml;
        EXPECT_EQ(KalmoraMaxInstances(&doc), c.Expected) << c.Xml;
    }
}

// With two screens open, Back works only on the second and Next only on the first. Returning has
// to bring back the same form object along with its tool bar and caption.
TEST_F(MainWindow, BackAndNextShowTheScreenOfTheHistoryEntry)
{
    Res.SignInWith({{99001, 0x8000}});
    W->show();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    auto *first = W->ModuleMgr->ActiveForm();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_BARE"));
    auto *second = W->ModuleMgr->ActiveForm();
    EXPECT_TRUE(W->actPriorModule->isEnabled());
    EXPECT_FALSE(W->actNextModule->isEnabled());
    W->actPriorModule->trigger();
    EXPECT_EQ(W->ModuleMgr->ActiveForm(), first);
    EXPECT_EQ(W->ModuleSpace->Form(), first);
    EXPECT_EQ(ToolbarTexts(), QStringList({"Add", "-", "[button]"}));
    EXPECT_EQ(W->CaptionBar->Caption(), "Sample Screen (all)");
    EXPECT_FALSE(W->actPriorModule->isEnabled());
    EXPECT_TRUE(W->actNextModule->isEnabled());
    W->actNextModule->trigger();
    EXPECT_EQ(W->ModuleSpace->Form(), second);
    EXPECT_TRUE(W->MainToolBar->actions().isEmpty());
    // Close returns to the entry before.
    W->actCloseModule->trigger();
    EXPECT_EQ(W->ModuleMgr->ActiveForm(), first);
    EXPECT_EQ(W->ModuleSpace->Form(), first);
    EXPECT_FALSE(W->actCloseModule->isEnabled()) << "the only screen left";
}

// Follows one menu command through screen changes and a lock. It is enabled only while the active
// screen publishes it and the window isn't locked.
TEST_F(MainWindow, ScreenCommandsOfTheMenusFollowTheActiveScreen)
{
    Res.SignInWith({});
    W->show();
    // Comes before the lookup below, which asserts that the command's menu action exists by then.
    W->UpdateSettings({});
    TKalmoraMenuAction *flag = W->ModuleMenus->ModuleAction(QStringLiteral("M_TEST_FLAG"));
    ASSERT_NE(flag, nullptr);
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_BARE"));
    EXPECT_FALSE(flag->isEnabled()) << "the bare screen does not publish the command";
    // Without opening a menu: the item (and so its hot key) follows the screen.
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    auto *form = qobject_cast<TSampleForm *>(W->ModuleMgr->ActiveForm());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(flag->isEnabled());
    flag->trigger();
    EXPECT_EQ(form->FlagCalls.last(), QVariant(0));
    W->Lock({});
    EXPECT_FALSE(flag->isEnabled());
    // Needed before going back: a locked window disables the Back action, and triggering a
    // disabled action does nothing.
    W->Unlock({});
    W->actPriorModule->trigger();
    EXPECT_FALSE(flag->isEnabled());
}

TEST_F(MainWindow, NoteLinesFromTheUserSettingsFillTheStrip)
{
    Res.SignInWith({});
    W->show();
    // 0 stands for the default of 3 lines. The repeated 2 shows that applying the same setting
    // again doesn't add to the height.
    for (int lines : {0, 4, 2, 2}) {
        Res.User()->Settings()->SetMaxNotesLines(lines);
        W->UpdateSettings({});
        const int n = lines > 0 ? lines : 3;
        const int row = W->grdNotes->verticalHeader()->defaultSectionSize();
        EXPECT_GE(row, 16) << lines;
        // The caption bar is as tall as its title with its margins plus the wanted number of note
        // rows. With 4 lines the last part is four times the row height.
        EXPECT_EQ(W->CaptionBar->height(),
                  W->CaptionBar->TitleHeight() + W->CaptionBar->TitleTop() + W->CaptionBar->TitleBottom() + n * row)
            << lines;
    }
}

// An editor of a screen that keeps every key it gets.
class TGreedyEditor : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Accepting the event keeps it from going on to the parent widgets, so a hot key handled only
    // there would be lost.
    void keyPressEvent(QKeyEvent *Event) override { Event->accept(); }
};

TEST_F(MainWindow, ModuleHotKeysWorkWhereverTheFocusIs)
{
    Res.SignInWith({{99003, 0x8000}});
    W->show();
    // A widget gets the keyboard focus only in the active window.
    QApplication::setActiveWindow(W.get());
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    auto *editor = new TGreedyEditor(W->ModuleMgr->ActiveForm());
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->show();
    editor->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(W->ModuleMgr->ActiveModule(), nullptr);
    EXPECT_EQ(W->ModuleMgr->ActiveModule()->ClassType()->ModuleName(), "M_TEST_HOTKEY");
    // Counts the open screens before locking, so the second key press can be shown to open nothing
    // more.
    const int open = W->ModuleMgr->ActiveCount();
    W->Lock({});
    W->grdNotes->setFocus();
    QTest::keyClick(W->grdNotes, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(W->ModuleMgr->ActiveCount(), open) << "no hot keys while locked";
}

TEST_F(MainWindow, ClosingAsksTheScreenUnlessTheSessionEnds)
{
    W->show();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    auto *form = qobject_cast<TSampleForm *>(W->ModuleMgr->ActiveForm());
    ASSERT_NE(form, nullptr);
    // The screen now refuses to be left, and close() returns false when the window ignores the
    // close event.
    form->IntegrityOK = false;
    EXPECT_FALSE(W->close()) << "unsaved data keeps the window open";
    EXPECT_EQ(form->IntegrityAsked, 1);
    // The screen would still refuse, so closing now shows that it is no longer asked; the counter
    // stays at 1.
    W->FSessionEnding = true;
    EXPECT_TRUE(W->close());
    EXPECT_EQ(form->IntegrityAsked, 1) << "the ending session does not ask";
}

// The dialog's result reaches the caller as the return value of ShowModule, and the screen behind
// it as the pair of module ID and result.
TEST_F(MainWindow, AFinishedDialogModuleIsReportedToTheScreen)
{
    Res.SignInWith({{99004, 0x8000}});
    W->show();
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    auto *form = qobject_cast<TSampleForm *>(W->ModuleMgr->ActiveForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_DIALOG")), mrOk);
    EXPECT_EQ(form->Events, (QList<QPair<int, int>>{{99004, mrOk}}));
    EXPECT_EQ(W->ModuleMgr->ActiveForm(), form) << "the screen is active again";
}

TEST_F(MainWindow, EnteringTheCaptionBarLetsTheScreenAnswerItsCaption)
{
    W->show();
    QApplication::setActiveWindow(W.get());
    W->ModuleMgr->ShowModule(QStringLiteral("M_TEST_SAMPLE"));
    // Puts up a caption without the suffix and with image 1, so both changes after the focus
    // arrives must come from the screen.
    W->ShowCaption({QVariant(), "Doe, Jane", 1});
    W->CaptionBar->setFocus();
    // The sample screen answers option 0 with its suffix and image 4.
    EXPECT_EQ(W->CaptionBar->Caption(), "Doe, Jane (all)");
    EXPECT_EQ(W->CaptionBar->ImageIndex(), 4);
}

TEST_F(MainWindow, OpensMaximisedFirstThenWhereTheUserLeftIt)
{
    // The placement lives in the user's settings, outside the fixture. It is therefore cleared at
    // the start and again at the end, so that neither earlier runs nor later tests are affected.
    QSettings placement(QSettings::UserScope, QStringLiteral("Kalmora"), QStringLiteral("MainWindow"));
    placement.clear();
    placement.sync();
    // The window from SetUp was created before the settings were cleared, so a new one is needed
    // to see a first start.
    W = std::make_unique<TKalmoraMainForm>();
    EXPECT_TRUE(W->windowState() & Qt::WindowMaximized);
    // Where no window manager maximises it, the window still covers the work area.
    EXPECT_EQ(W->normalGeometry(), W->screen()->availableGeometry());

    // Leaves the maximised state first, so that the geometry set next is that of a normal window.
    W->setWindowState(Qt::WindowNoState);
    W->setGeometry(40, 50, 900, 600);
    W->show();
    QApplication::processEvents();
    // Closing stores the placement, and the window created next has to read it back.
    EXPECT_TRUE(W->close());
    W = std::make_unique<TKalmoraMainForm>();
    EXPECT_FALSE(W->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(W->size(), QSize(900, 600));
    placement.clear();
}

// Every menu of the bar has a letter of its own, and Alt with that letter
// opens it from the keyboard alone.
TEST_F(MainWindow, EveryMenuOpensWithAltAndItsOwnLetter)
{
    Res.SignInWith({});
    W->show();
    W->UpdateSettings({});
    QApplication::setActiveWindow(W.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    QSet<int> letters;
    int opened = 0;
    for (QAction *a : W->MainMenu->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        ASSERT_FALSE(key.isEmpty()) << a->text().toStdString() << " has no letter";
        EXPECT_FALSE(letters.contains(key[0].key())) << a->text().toStdString() << " shares its letter";
        letters.insert(key[0].key());
        // A disabled menu still needs a letter of its own, but it can't be opened.
        if (!a->isEnabled())
            continue;
        QTest::keyClick(W.get(), key[0].key(), Qt::AltModifier);
        // Polls for the menu, which need not be visible as soon as the key press returns.
        EXPECT_TRUE(WaitFor([a] { return a->menu()->isVisible(); })) << a->text().toStdString();
        // An open menu takes the keyboard, so it has to be closed before the next letter is sent
        // to the window.
        a->menu()->close();
        ++opened;
    }
    // Without this the test would also pass if every menu were disabled and the loop had opened
    // none.
    EXPECT_GE(opened, 2);
}
