/*
 * Puts forms into a container widget and checks where they land, which events fire and what
 * becomes of the form they replace. The fixture's container writes a short label to FLog for its
 * before, show, after and destroy events, so a test can compare the order of a whole change at
 * once. NewForm creates a form inside the container, and ShowForm or ShowFormEx then makes it the
 * current one. A replaced form may be freed later through a posted delete, so tests hold it in a
 * QPointer and run ProcessPostedEvents before looking at it.
 */
#include "ModuleFixtures.h"

#include "Modules/OrbelFormContainer.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class FormContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FContainer = std::make_unique<TKFormContainer>();
        FContainer->resize(400, 300);
        FContainer->show();
        const auto record = [this](const char *what) {
            return [this, what](QObject *, TCustomForm *) { FLog << what; };
        };
        FContainer->OnFormBeforeShow = record("before");
        FContainer->OnFormShow = record("show");
        FContainer->OnFormAfterShow = record("after");
        FContainer->OnFormDestroy = record("destroy");
    }

    // The container fires its handlers while it goes: before the log goes.
    void TearDown() override
    {
        // A test may leave a handler here that refuses changes or calls back through FContainer.
        // unique_ptr::reset clears the pointer before it deletes the object, so such a call during
        // destruction would go through null.
        FContainer->OnFormChange = nullptr;
        FContainer.reset();
    }

    TCustomForm *NewForm(const QRect &bounds)
    {
        TCustomForm *form = FContainer->CreateForm(FormClassOf<TCustomForm>());
        form->setGeometry(bounds);
        return form;
    }

    std::unique_ptr<TKFormContainer> FContainer;
    // Members are destroyed in reverse order, so the log would go before the container if TearDown
    // did not reset the container first.
    QStringList FLog;
};

// A container on a host form not shown yet hands the shown form's active
// control to the host only when it could take the focus there.
TEST(FormContainerHost, AHiddenHostTakesOnlyAnActiveControlThatCanTakeTheFocus)
{
    for (const bool hidden : {false, true}) {
        TCustomForm host;
        auto *container = new TKFormContainer(&host);
        container->resize(300, 200);
        TCustomForm *form = container->CreateForm(FormClassOf<TCustomForm>());
        auto *edit = new QLineEdit(form);
        // The host is not shown in either pass, so isVisible() is false for both edits. What
        // differs is the explicit hide, and an edit that merely waits for its host still counts as
        // able to take the focus.
        edit->setVisible(!hidden);
        form->SetActiveControl(edit);
        container->ShowForm(form);
        EXPECT_EQ(host.ActiveControl(), hidden ? nullptr : edit) << "hidden " << hidden;
    }
}

TEST_F(FormContainerTest, PlacementFollowsTheAlignment)
{
    struct Case
    {
        const char *what;
        TPosition position;
        TWindowState state;
        TKFormAlign align;
        QRect bounds;
        QMargins margin;
        QRect expected;
    };
    // The area is 400 by 300. Centring a 200 by 100 form gives x = (400 - 200) / 2 = 100 and y =
    // (300 - 100) / 2 = 100. A 600 by 500 form would centre at -100, -100, but it is held at 0, 0
    // and keeps its size. A left margin of 100 leaves an area 300 wide, so a form 100 wide goes to
    // x = 100 + (300 - 100) / 2 = 200.
    const Case cases[] = {
        {"screen centre", poScreenCenter, wsNormal, kfaDefault, {0, 0, 200, 100}, {}, {100, 100, 200, 100}},
        {"designed", poDesigned, wsNormal, kfaDefault, {10, 20, 200, 100}, {}, {10, 20, 200, 100}},
        {"default position", poDefault, wsNormal, kfaDefault, {10, 20, 200, 100}, {}, {0, 0, 200, 100}},
        {"maximised", poDesigned, wsMaximized, kfaDefault, {10, 20, 200, 100}, {}, {0, 0, 400, 300}},
        {"larger than the area", poDesigned, wsNormal, kfaCenter, {0, 0, 600, 500}, {}, {0, 0, 600, 500}},
        {"margins", poDesigned, wsNormal, kfaTopLeft, {10, 20, 200, 100}, {5, 6, 7, 8}, {5, 6, 200, 100}},
        {"centre within margins", poDesigned, wsNormal, kfaCenter, {0, 0, 100, 100}, {100, 0, 0, 0},
         {200, 100, 100, 100}},
        {"client", poDesigned, wsNormal, kfaClient, {10, 20, 200, 100}, {}, {0, 0, 400, 300}},
    };
    for (const Case &c : cases) {
        // Set on each pass, because the container is shared by the cases and would otherwise keep
        // the margins of the one before.
        FContainer->SetMargin(c.margin);
        TCustomForm *form = NewForm(c.bounds);
        form->SetPosition(c.position);
        form->SetWindowState(c.state);
        FContainer->ShowFormEx(form, c.align);
        EXPECT_EQ(form->geometry(), c.expected) << c.what;
        EXPECT_TRUE(form->isVisible()) << c.what;
        // The container sets the position to poDesigned while it holds the form. The form's own
        // value comes back when it is let go, as TakenOverShowAndHideHandlersComeBack checks.
        EXPECT_EQ(form->Position(), poDesigned) << c.what;
    }
}

TEST_F(FormContainerTest, ShownFormFollowsTheContainerSize)
{
    TCustomForm *form = NewForm({0, 0, 200, 100});
    form->SetPosition(poScreenCenter);
    FContainer->ShowForm(form);
    FContainer->resize(600, 400);
    // The form is centred again in the new size: (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150.
    EXPECT_EQ(form->geometry(), QRect(200, 150, 200, 100));

    TCustomForm *client = NewForm({0, 0, 50, 50});
    FContainer->ShowFormEx(client, kfaClient);
    FContainer->resize(300, 200);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(client->Align(), TFormAlign::alClient);
}

TEST_F(FormContainerTest, ChangingFormsRunsTheEventsInOrder)
{
    TCustomForm *first = NewForm({0, 0, 100, 100});
    FContainer->ShowForm(first);
    EXPECT_EQ(FLog, QStringList({"before", "show", "after"}));

    FLog.clear();
    // Showing the form that is already current changes nothing and fires none of the logged
    // events.
    FContainer->ShowForm(first);
    EXPECT_TRUE(FLog.isEmpty());

    QPointer<TCustomForm> old = first;
    TCustomForm *second = NewForm({0, 0, 100, 100});
    FContainer->ShowForm(second);
    // The destroy event fires inside ShowForm, before the new form is shown, while the old object
    // itself may last until the posted events have run.
    EXPECT_EQ(FLog, QStringList({"before", "destroy", "show", "after"}));
    EXPECT_EQ(FContainer->Form(), second);
    ProcessPostedEvents();
    EXPECT_TRUE(old.isNull());

    FLog.clear();
    // Passing null empties the container, and it still runs the full sequence, show and after
    // included.
    FContainer->ShowForm(nullptr);
    EXPECT_EQ(FContainer->Form(), nullptr);
    EXPECT_EQ(FLog, QStringList({"before", "destroy", "show", "after"}));
}

TEST_F(FormContainerTest, AfterShowFiresEvenWhenTheChangeIsRefused)
{
    TCustomForm *first = NewForm({0, 0, 100, 100});
    FContainer->ShowForm(first);
    FLog.clear();
    FContainer->OnFormChange = [](QObject *, TCustomForm *, TCustomForm *, bool &canChange) { canChange = false; };
    TCustomForm *second = NewForm({0, 0, 100, 100});
    // A refusal by OnFormChange reaches the caller as EAbort. Compare the next test, where a form
    // that refuses to close leaves the old form in place without an exception.
    EXPECT_THROW(FContainer->ShowForm(second), EAbort);
    EXPECT_EQ(FLog, QStringList({"before", "after"}));
    EXPECT_EQ(FContainer->Form(), first);
    EXPECT_FALSE(second->isVisible());
}

TEST_F(FormContainerTest, OldFormThatRefusesToCloseIsAskedTwice)
{
    struct Case
    {
        // The replies to successive close queries. The length of the list is also the number of
        // queries expected.
        QList<bool> answers;
        bool oldStays;
        bool oldFreed;
    };
    const Case cases[] = {
        {{true}, false, true},
        {{false, true}, false, false}, // hidden instead of freed
        {{false, false}, true, false},
    };
    for (const Case &c : cases) {
        auto *first = NewForm({0, 0, 100, 100});
        FContainer->ShowForm(first);
        QPointer<TCustomForm> old = first;
        int asked = 0;
        // The first query asks whether the form may be freed. If it says no, a second asks whether
        // it may at least be hidden. A query beyond the list would get true, and the count check
        // below would then fail.
        first->OnCloseQuery = [&](QObject *, bool &canClose) { canClose = c.answers.value(asked++, true); };
        TCustomForm *second = NewForm({0, 0, 100, 100});
        FContainer->ShowForm(second);
        ProcessPostedEvents();

        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(FContainer->Form() == old.data(), c.oldStays);
        EXPECT_EQ(old.isNull(), c.oldFreed);
        EXPECT_EQ(second->isVisible(), !c.oldStays);
        if (old) {
            // The handler refers to locals of this pass, so it must be gone before the form is
            // closed again or deleted. Clearing it also lets ShowForm(nullptr) below succeed after
            // two refusals.
            old->OnCloseQuery = nullptr;
            EXPECT_EQ(old->isVisible(), c.oldStays);
        }
        if (c.oldStays)
            FContainer->ShowForm(nullptr);
        // Does nothing in the first case, where the form is already freed and the QPointer is
        // null. A hidden form has to be deleted here.
        delete old.data();
        delete second;
    }
}

TEST_F(FormContainerTest, CheckOnCloseLetsTheOldFormChooseToHide)
{
    TCustomForm *first = NewForm({0, 0, 100, 100});
    FContainer->ShowForm(first);
    QPointer<TCustomForm> old = first;
    first->OnClose = [](QObject *, TCloseAction &action) { action = caHide; };
    FContainer->OnFormChange = [this](QObject *, TCustomForm *, TCustomForm *, bool &canChange) {
        // CheckOnClose asks the old form's OnClose and returns whether the change may go on. The
        // caHide chosen there is what keeps the form alive below.
        canChange = FContainer->CheckOnClose(true);
    };
    FContainer->ShowForm(NewForm({0, 0, 100, 100}));
    ProcessPostedEvents();
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible());
}

TEST_F(FormContainerTest, TakenOverShowAndHideHandlersComeBack)
{
    TCustomForm *form = NewForm({0, 0, 100, 100});
    QStringList events;
    form->OnShow = [&](QObject *) { events << "show"; };
    form->OnHide = [&](QObject *) { events << "hide"; };
    form->SetPosition(poScreenCenter);
    int asked = 0;
    // False on the first query (0 > 0) and true on the second (1 > 0), so the form is hidden and
    // survives for the checks that follow.
    form->OnCloseQuery = [&](QObject *, bool &canClose) { canClose = asked++ > 0; };
    FContainer->ShowForm(form);
    EXPECT_EQ(events, QStringList({"show"}));

    // Refuses to be freed, agrees to be hidden.
    FContainer->ShowForm(NewForm({0, 0, 100, 100}));
    EXPECT_EQ(events, QStringList({"show", "hide"}));
    EXPECT_TRUE(form->OnShow != nullptr);
    EXPECT_EQ(form->Position(), poScreenCenter);
}

TEST_F(FormContainerTest, HostsOwnDestroyHandlerRunsAfterTheEmbeddedFormsWent)
{
    auto *host = new TCustomForm;
    QPointer<TCustomForm> embedded;
    bool embeddedGoneFirst = false;
    // Qt deletes child widgets in the QWidget destructor, after the destructors of derived
    // classes. An embedded form that is already gone here was therefore taken down earlier than Qt
    // would do it. The flag starts as false, so the test also fails if this handler does not run.
    host->OnDestroy = [&](QObject *) { embeddedGoneFirst = embedded.isNull(); };
    auto *container = new TKFormContainer(host);
    host->show();
    embedded = container->CreateShowForm(FormClassOf<TCustomForm>());
    ASSERT_FALSE(embedded.isNull());
    delete host;
    EXPECT_TRUE(embeddedGoneFirst);
    EXPECT_EQ(FindFormDestroyHook(host), nullptr);
}

TEST_F(FormContainerTest, KeysReachEmbeddedFormsWithKeyPreview)
{
    TCustomForm *previewing = NewForm({0, 0, 100, 100});
    previewing->SetKeyPreview(true);
    QList<int> seen;
    previewing->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { seen << key; };
    FContainer->ShowForm(previewing);

    // A key of 0 is not passed on to the form.
    int key = 0;
    DispatchKeyDown(FContainer.get(), key, Qt::NoModifier);
    EXPECT_TRUE(seen.isEmpty());
    key = Qt::Key_F5;
    DispatchKeyDown(FContainer.get(), key, Qt::NoModifier);
    EXPECT_EQ(seen, QList<int>({Qt::Key_F5}));

    // The preview flag is read at dispatch time: turning it off takes effect without showing the
    // form again.
    previewing->SetKeyPreview(false);
    DispatchKeyDown(FContainer.get(), key, Qt::NoModifier);
    EXPECT_EQ(seen.size(), 1);
}

TEST_F(FormContainerTest, CreateFormMakesAHiddenBorderlessChild)
{
    auto *owner = new QObject;
    // The form has two ties: the container is its parent widget, while the given owner controls
    // its lifetime.
    QPointer<TCustomForm> form = FContainer->CreateForm(FormClassOf<TCustomForm>(), owner);
    EXPECT_EQ(form->parentWidget(), FContainer.get());
    EXPECT_EQ(form->Owner(), owner);
    EXPECT_EQ(form->BorderStyle(), bsNone);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(FContainer->CloseQuery());

    // Re-entrance during creation gets nothing.
    TCustomForm *nested = form;
    FContainer->OnFormCreate = [&](QObject *, TCustomForm *) {
        nested = FContainer->CreateForm(FormClassOf<TCustomForm>());
    };
    QPointer<TCustomForm> second = FContainer->CreateForm(FormClassOf<TCustomForm>(), owner);
    // The variable held the first form until now, so null shows both that the handler ran and that
    // the nested creation was turned down.
    EXPECT_EQ(nested, nullptr);

    // The owner takes its forms along.
    delete owner;
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
