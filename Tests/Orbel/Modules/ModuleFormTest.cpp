/*
 * Checks how a module's form runs its view events, closes, launches other modules and remembers
 * its focused control. The fixture registers two module classes, shows M_FORM through a manager
 * and logs the initialize, showing and activate events of its form. Show and Refresh post their
 * work, so tests call ProcessPostedEvents before reading the log, whereas Update has finished when
 * it returns. The last test works on a plain form without the manager.
 */
#include "ModuleFixtures.h"

#include "Editors/OrbelEdits.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ModuleFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the activate event that the tests expect depends on the application
        // being active.
        MakeApplicationActive();
        FClass = MakeClass("M_FORM", 301);
        FOther = MakeClass("M_OTHER", 302);
        RegisterModuleClass(FClass.get());
        RegisterModuleClass(FOther.get());
        FManager = std::make_unique<TKModuleManager>();
        FManager->ShowModule("M_FORM");
        FModule = FManager->ActiveModule();
        FForm = FModule->Form();
        // Builds a handler that also checks its arguments, so each logged event is known to come
        // from this form and to carry its module. The handlers are attached after ShowModule, so
        // nothing fired inside that call is logged.
        const auto record = [this](const char *what) {
            return [this, what](QObject *sender, TKCustomModule *module) {
                EXPECT_EQ(sender, FForm.data());
                EXPECT_EQ(module, FModule);
                FLog << what;
            };
        };
        FForm->OnViewInitialize = record("initialize");
        FForm->OnViewShowing = record("showing");
        FForm->OnViewActivate = record("activate");
    }

    void TearDown() override
    {
        // The manager goes first, while the class objects its modules point to are still
        // registered and alive.
        FManager.reset();
        UnregisterModuleClass(FClass.get());
        UnregisterModuleClass(FOther.get());
    }

    std::unique_ptr<TFakeModuleClass> FClass;
    std::unique_ptr<TFakeModuleClass> FOther;
    std::unique_ptr<TKModuleManager> FManager;
    TKCustomModule *FModule = nullptr;
    // Closing frees the form during a test, and the QPointer then turns null. The module outlives
    // its form, so a plain pointer is enough for it.
    QPointer<TKCustomModuleForm> FForm;
    QStringList FLog;
};

TEST_F(ModuleFormTest, ShowingFiresShowingThenActivateAfterTheCallReturned)
{
    ASSERT_FALSE(FForm.isNull());
    EXPECT_EQ(FForm->Module(), FModule);
    FForm->show();
    EXPECT_TRUE(FLog.isEmpty());
    ProcessPostedEvents();
    EXPECT_EQ(FLog, QStringList({"showing", "activate"}));

    // Each time it becomes visible again.
    FLog.clear();
    FForm->hide();
    // Hiding and showing in one go, with no events run in between, still gives one pair of events.
    // Becoming visible does not bring an initialize; that belongs to an update.
    FForm->show();
    ProcessPostedEvents();
    EXPECT_EQ(FLog, QStringList({"showing", "activate"}));
}

TEST_F(ModuleFormTest, UpdateRunsTheViewsBeforeReturningAndRefreshAfter)
{
    FModule->Update();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"}));

    FLog.clear();
    FModule->Refresh();
    EXPECT_TRUE(FLog.isEmpty());
    ProcessPostedEvents();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"}));

    FLog.clear();
    FManager->UpdateAll();
    ProcessPostedEvents();
    // Three entries are one round of the three events. The manager holds a single module here.
    EXPECT_EQ(FLog.size(), 3);
}

// A refresh posted while a modal dialog is open (a change another
// workstation pushed) waits for the dialog: the screen stays as the dialog
// found it and refreshes once, after it closed. An update the screen asks
// for itself runs at once.
TEST_F(ModuleFormTest, ARefreshPostedUnderAModalDialogRunsAfterItCloses)
{
    QWidget dialog;
    // A shown modal widget blocks no code, unlike exec(), so the test can go on while
    // activeModalWidget() reports the dialog.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    FModule->Refresh();
    // A second request while the first is still waiting. Both end in the single round seen after
    // the dialog closes.
    FManager->UpdateAll();
    ProcessPostedEvents();
    EXPECT_TRUE(FLog.isEmpty()) << "nothing reloads under the dialog";
    // This does not use up the waiting refresh, which still runs once the dialog has closed.
    FModule->Update();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"})) << "an update of its own runs";

    FLog.clear();
    dialog.close();
    ProcessPostedEvents();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"})) << "once, after the dialog";
}

// The dialog a refresh waited for closes and the action shows another one
// (a question, a message) before the refresh runs; or the refresh arrives
// under a message the open dialog showed. The refresh waits for the last
// dialog and then runs once: it is never lost.
TEST_F(ModuleFormTest, ARefreshWaitingForADialogWaitsForTheNextOneTooAndIsNeverLost)
{
    QWidget first;
    first.setWindowModality(Qt::ApplicationModal);
    first.show();
    FModule->Refresh();
    ProcessPostedEvents();
    QWidget next;
    next.setWindowModality(Qt::ApplicationModal);
    first.close();
    // Shown before events are processed, so whatever the closing of the first dialog set off finds
    // this one already open.
    next.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &next);
    ProcessPostedEvents();
    EXPECT_TRUE(FLog.isEmpty()) << "nothing reloads under the next dialog";
    next.close();
    ProcessPostedEvents();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"})) << "once, after the last dialog";

    FLog.clear();
    first.show();
    QWidget message;
    message.setWindowModality(Qt::ApplicationModal);
    message.show();
    FModule->Refresh();
    ProcessPostedEvents();
    // The refresh was requested while two modal windows were open. Closing the upper one is not
    // enough.
    message.close();
    ProcessPostedEvents();
    EXPECT_TRUE(FLog.isEmpty()) << "the dialog that showed the message is still open";
    first.close();
    ProcessPostedEvents();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"})) << "once, after the dialog";
}

TEST_F(ModuleFormTest, NestedUpdateIsIgnored)
{
    FForm->OnViewShowing = [this](QObject *, TKCustomModule *module) {
        EXPECT_EQ(FForm->State(), vsUpdating);
        FLog << "showing";
        // If this call were not ignored, the handler would call itself again through the update
        // and the log would hold more than one round.
        module->Update();
    };
    FModule->Update();
    EXPECT_EQ(FLog, QStringList({"initialize", "showing", "activate"}));
    EXPECT_EQ(FForm->State(), vsNone);

    // A handler that raises still ends the update.
    FForm->OnViewInitialize = [](QObject *, TKCustomModule *) { throw Exception(QStringLiteral("boom")); };
    // The exception passes through Update to the caller, but the state must return to vsNone.
    // Otherwise the form would go on reporting an update that has ended.
    EXPECT_THROW(FModule->Update(), Exception);
    EXPECT_EQ(FForm->State(), vsNone);
}

TEST_F(ModuleFormTest, ClosingAlwaysFreesTheForm)
{
    int closed = 0;
    FForm->OnClose = [&](QObject *, TCloseAction &action) {
        ++closed;
        // The form is freed in spite of this answer. In a form container the same caHide would
        // keep the form alive.
        action = caHide;
    };
    FForm->show();
    FForm->Close();
    ProcessPostedEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(FForm.isNull());
    // The module stays in the manager as the active one, now without a form.
    EXPECT_EQ(FModule->Form(), nullptr);
    EXPECT_EQ(FManager->ActiveModule(), FModule);

    // The window system's close takes the same road.
    FManager->ShowModule("M_OTHER");
    QPointer<TKCustomModuleForm> other = FManager->ActiveForm();
    other->show();
    // QWidget's close(), as opposed to the form's own Close() used above.
    other->close();
    ProcessPostedEvents();
    EXPECT_TRUE(other.isNull());
}

TEST_F(ModuleFormTest, LaunchGoesThroughTheManager)
{
    // Names and values are paired by position, so ClientID gets 5. The test module's Execute
    // returns mrOk, so mrNone is not its result.
    EXPECT_EQ(FForm->Launch("M_OTHER", {"ClientID"}, {5}), mrNone);
    ASSERT_EQ(FManager->ActiveCount(), 2);
    EXPECT_EQ(FManager->ActiveModule()->GetContexts("ClientID").toInt(), 5);
    EXPECT_EQ(FManager->ActiveModule()->ClassType(), FOther.get());

    // A form that belongs to no module has no manager to launch through. Both calls, by name and
    // by the ID of M_OTHER, return mrNone and the count stays at 2.
    TTestForm loose;
    EXPECT_EQ(loose.Launch("M_OTHER"), mrNone);
    EXPECT_EQ(loose.Launch(302, 0), mrNone);
    EXPECT_EQ(FManager->ActiveCount(), 2);
}

namespace ModuleFormTestLocal {
// Qt takes a plain function as message handler, which cannot capture the test's list, so the list
// is reached through this pointer. It is null outside the test that sets it.
QStringList *Warnings = nullptr;
void KeepWarning(QtMsgType AType, const QMessageLogContext &, const QString &AText)
{
    if (Warnings && AType == QtWarningMsg)
        *Warnings << AText;
}
} // namespace ModuleFormTestLocal

TEST_F(ModuleFormTest, LaunchingANameNoScreenHasIsLogged)
{
    QStringList warnings;
    ModuleFormTestLocal::Warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(ModuleFormTestLocal::KeepWarning);
    EXPECT_EQ(FForm->Launch("M_NOWHERE"), mrNone);
    // A known name must add no warning, so the single one expected below belongs to M_NOWHERE.
    FForm->Launch("M_OTHER");
    // The previous handler is put back before the assertions, since a failing ASSERT leaves the
    // test at once and the local list would go while still in use.
    qInstallMessageHandler(previous);
    ModuleFormTestLocal::Warnings = nullptr;
    EXPECT_EQ(FManager->ActiveCount(), 2);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.first().contains("\"M_NOWHERE\"")) << warnings.first().toStdString();
}

TEST_F(ModuleFormTest, RestoreReturnsTheFocusToTheLastControl)
{
    auto *first = new QLineEdit(FForm);
    first->setObjectName("FirstEdit");
    auto *second = new QLineEdit(FForm);
    second->setObjectName("SecondEdit");
    second->move(0, 40);
    FForm->show();
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm));

    second->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(FModule->ActiveControl(), "SecondEdit");

    // Focus leaving the form keeps the remembered control.
    second->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), second);
    // The remembered name is still SecondEdit although nothing in the form has the focus, and
    // Restore uses it to find the control.
    EXPECT_TRUE(FManager->Restore());
    EXPECT_EQ(QApplication::focusWidget(), second);

    FModule->SelectFirst();
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(FModule->ActiveControl(), "FirstEdit");

    // Qt hands the focus to the next control when a focused one is disabled. Giving it up first
    // keeps FirstEdit as the remembered control.
    first->clearFocus();
    first->setEnabled(false);
    EXPECT_FALSE(FModule->Restore());
    // Enabled again so that being hidden is the one reason left for Restore to fail.
    first->setEnabled(true);
    first->hide();
    EXPECT_FALSE(FModule->Restore());
}

// The remembered control is the form's own: an edit rather than its inner
// window, and never a control of a form nested inside.
TEST_F(ModuleFormTest, TheRememberedControlIsOneOfTheFormsOwn)
{
    auto *edit = new TKTextEdit(FForm);
    edit->setObjectName("NameEdit");
    // The nested form has no owner but sits inside the module's form as a child widget, so its
    // edit is a descendant of both forms.
    auto *nested = new TCustomForm(nullptr, FForm);
    nested->move(0, 40);
    auto *inner = new QLineEdit(nested);
    inner->setObjectName("InnerEdit");
    FForm->show();
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm));

    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(FModule->ActiveControl(), "NameEdit");
    inner->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(FModule->ActiveControl(), "NameEdit");
    EXPECT_TRUE(FModule->Restore());
    EXPECT_TRUE(edit->hasFocus());
}

// A form freed with the focus inside: its controls give the focus up after
// the form itself has gone, and no handler of the form hears of it then.
TEST(CustomForm, AFormFreedWithTheFocusInsideRunsNoHandlerAfterItWent)
{
    auto *form = new TCustomForm;
    auto *edit = new QLineEdit(form);
    bool gone = false, heardAfter = false;
    form->OnDestroy = [&](QObject *) { gone = true; };
    // Counts an exit just when the form has already reported its destruction; one that comes
    // earlier is allowed.
    form->OnExit = [&](QObject *) { heardAfter = heardAfter || gone; };
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    edit->setFocus();
    QCoreApplication::processEvents();
    // Without the focus inside the form, deleting it would move no focus and the test would pass
    // without checking anything.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    delete form;
    EXPECT_TRUE(gone);
    EXPECT_FALSE(heardAfter);
}

} // namespace
