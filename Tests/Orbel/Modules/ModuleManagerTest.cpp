/*
 * Tests how a module manager keeps its history of opened modules and which events it raises when
 * the active entry changes. The fixture registers six class objects, builds a manager whose
 * activate, deactivate and execute handlers append to one shared log, and renders the history as
 * text such as "A,B*". A test typically opens a few modules, which also clears the log, then makes
 * the call in question and compares history, log and instance counters. The class objects must
 * outlive the manager, so teardown drops the manager before it unregisters them.
 */
#include "ModuleFixtures.h"

#include "Modules/OrbelFormContainer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class ModuleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeApplicationActive();
        int id = 101;
        // IDs follow this list: A=101, B=102, C=103, N=104, F=105, P=106. Tests that address
        // modules by ID depend on these numbers.
        for (const char *name : {"A", "B", "C", "N", "F", "P"})
            FClasses[name] = MakeClass(name, id++);
        FClasses["F"]->Forms = nullptr; // a form-less module
        // The map iterates sorted by name, so registration runs A, B, C, F, N, P and F (105) comes
        // before N (104).
        for (auto &[name, cls] : FClasses)
            RegisterModuleClass(cls.get());
        // The counters are static and outlive a single test, so they start again from zero before
        // the new manager exists.
        TTestModule::Constructed = TTestModule::Destroyed = TTestModule::Executed = 0;
        TTestModule::ExecuteThrows = false;
        NewManager();
    }

    void TearDown() override
    {
        // The handlers write to FLog, which is declared after FManager and would be destroyed
        // before it by member order. Dropping the manager here keeps the log and the classes alive
        // while its instances go.
        FManager.reset();
        for (auto &[name, cls] : FClasses)
            UnregisterModuleClass(cls.get());
    }

    void NewManager()
    {
        // The old manager is destroyed before the new one is built, and the log is cleared
        // afterwards, so nothing its handlers wrote on the way out remains.
        FManager.reset();
        FManager = std::make_unique<TKModuleManager>();
        FLog.clear();
        FManager->OnActivateModule = [this](TKModuleManager *, TKCustomModule *m) { FLog << "activate " + Name(m); };
        FManager->OnDeactivateModule = [this](TKModuleManager *, TKCustomModule *m) {
            FLog << "deactivate " + Name(m);
        };
        FManager->OnExecuteModule = [this](TKModuleManager *, TKCustomModule *m) { FLog << "execute " + Name(m); };
    }

    // Gives "-" for a null module, so handlers can log an event that carries none.
    static QString Name(const TKCustomModule *module)
    {
        return module ? module->ClassType()->ModuleName() : QStringLiteral("-");
    }

    // The history as names, the active entry marked with '*'.
    QString History() const
    {
        QStringList names;
        for (int i = 0; i < FManager->ActiveCount(); ++i) {
            TKCustomModule *module = FManager->GetActiveModules(i);
            // Compares instances, not names, so the right entry gets the star when one class is
            // open several times.
            names << Name(module) + (module == FManager->ActiveModule() ? "*" : "");
        }
        return names.join(',');
    }

    // Shows the modules in turn, which leaves the last one active, then clears the log so that a
    // test sees only its own events. Handlers installed before this call also run for these
    // modules.
    void Open(const QString &names)
    {
        for (const QString &name : names.split(','))
            FManager->ShowModule(name);
        FLog.clear();
    }

    // Owns the class objects; the registry is handed raw pointers to them.
    std::map<QString, std::unique_ptr<TFakeModuleClass>> FClasses;
    std::unique_ptr<TKModuleManager> FManager;
    QStringList FLog;
};

TEST_F(ModuleManagerTest, NewEntriesGoWhereThePositionSays)
{
    struct Case
    {
        const char *active;
        TKModulePosition position;
        const char *expected;
    };
    // spFront inserts right after the active entry, and spStayOnTop also drops what followed it.
    // spBehind takes the index one below the active one, but not below 0: with C active at 2, N
    // lands at 1, ahead of B; with A active at 0, N lands at 0.
    const Case cases[] = {
        {"B", spFront, "A,B,N*,C"},
        {"B", spStayOnTop, "A,B,N*"},
        {"C", spBehind, "A,N*,B,C"},
        {"C", spFront, "A,B,C,N*"},
        {"A", spBehind, "N*,A,B,C"},
    };
    for (const Case &c : cases) {
        NewManager();
        Open("A,B,C");
        // Passing false keeps the entries after the one reached; otherwise C would be missing when
        // B or A is made active.
        ASSERT_TRUE(FManager->GotoModule(c.active, false));
        FManager->OnModulePosition = [&c](TKModuleManager *, TKCustomModule *, TKModulePosition &position) {
            position = c.position;
        };
        EXPECT_EQ(FManager->ShowModule("N"), mrNone);
        EXPECT_EQ(History(), c.expected) << c.active << " " << c.position;
    }
}

TEST_F(ModuleManagerTest, StayOnTopFreesTheEntriesAfterTheActiveOne)
{
    Open("A,B,C");
    // QPointer turns null when its object is destroyed, which lets the test see that the module
    // and its form are really deleted and not just taken out of the history.
    QPointer<TKCustomModule> c = FManager->ActiveModule();
    QPointer<TKCustomModuleForm> cForm = c->Form();
    FManager->GotoModule(-1);
    FManager->OnModulePosition = [](TKModuleManager *, TKCustomModule *, TKModulePosition &position) {
        position = spStayOnTop;
    };
    FManager->ShowModule("N");
    EXPECT_TRUE(c.isNull());
    EXPECT_TRUE(cForm.isNull());
}

TEST_F(ModuleManagerTest, BackAndNextWalkTheHistoryWithoutChangingIt)
{
    Open("A,B,C");
    EXPECT_TRUE(FManager->IsLastModule());
    EXPECT_FALSE(FManager->GotoModule(+1));
    EXPECT_TRUE(FManager->GotoModule(-1));
    EXPECT_TRUE(FManager->GotoModule(-1));
    EXPECT_EQ(History(), "A*,B,C");
    EXPECT_TRUE(FManager->IsFirstModule());
    EXPECT_FALSE(FManager->GotoModule(-1));
    // A step beyond the end is cut to the last entry, so +5 from A reaches C. At the end itself
    // even +1 returns false.
    EXPECT_TRUE(FManager->GotoModule(+5));
    EXPECT_EQ(History(), "A,B,C*");
    // B does not appear between "deactivate A" and "activate C": a jump activates only its target.
    // The refused steps at either end logged nothing.
    EXPECT_EQ(FLog, QStringList({"deactivate C", "activate B", "deactivate B", "activate A", "deactivate A",
                                 "activate C"}));

    // The index -1 stands for the active entry, here C at 2, so an offset of -2 gives index 0.
    // Looking past the end gives null.
    EXPECT_EQ(Name(FManager->NextModule(-1, -2)), "A");
    EXPECT_EQ(FManager->NextModule(-1, 1), nullptr);
    EXPECT_EQ(Name(FManager->ActiveModule()->NextModule(-1)), "B");
}

TEST_F(ModuleManagerTest, BackToADisabledEntryOrARefusedChangeStays)
{
    Open("A,B");
    FManager->GetActiveModules(0)->SetEnabled(false);
    EXPECT_FALSE(FManager->GotoModule(-1));
    // The entry is enabled again so that the next refusal can only come from OnChanging.
    FManager->GetActiveModules(0)->SetEnabled(true);
    FManager->OnChanging = [](TKModuleManager *, TKCustomModule *, TKCustomModule *, bool &allow) { allow = false; };
    EXPECT_FALSE(FManager->GotoModule(-1));
    EXPECT_EQ(History(), "A,B*");
    // Both refusals come before B is deactivated, so there is no event to undo.
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(ModuleManagerTest, ClosingTheActiveEntryActivatesItsNeighbour)
{
    Open("A,B,C");
    FManager->GotoModule(-1);
    FLog.clear();
    FManager->Close();
    // The entry before the closed one takes over; only when there is none, as for A below, does
    // the following one.
    EXPECT_EQ(History(), "A*,C");
    EXPECT_EQ(FLog, QStringList({"deactivate B", "activate A"}));

    FLog.clear();
    FManager->Close();
    EXPECT_EQ(History(), "C*");
    EXPECT_EQ(FLog, QStringList({"deactivate A", "activate C"}));

    FLog.clear();
    FManager->Close();
    EXPECT_EQ(History(), "");
    EXPECT_EQ(FManager->ActiveModule(), nullptr);
    EXPECT_EQ(FManager->ID(), -1);
    // Closing the last entry raises no deactivate event, as there is no other entry to change to.
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(ModuleManagerTest, RefusalsLeaveEverythingAsItWas)
{
    Open("A,B");
    const int constructed = TTestModule::Constructed;

    // This handler receives the class, not an instance, so a refusal here costs no construction.
    FManager->OnAuthenticateModule = [](TKModuleManager *, TKCustomModuleClass cls, bool &allow) {
        allow = cls->ModuleName() != "N";
    };
    EXPECT_EQ(FManager->ShowModule("N"), mrNone);
    EXPECT_EQ(TTestModule::Constructed, constructed);
    FManager->OnAuthenticateModule = nullptr;

    QPointer<TKCustomModule> refused;
    FManager->OnChanging = [&](TKModuleManager *, TKCustomModule *, TKCustomModule *dest, bool &allow) {
        refused = dest;
        allow = false;
    };
    EXPECT_EQ(FManager->ShowModule("N"), mrNone);
    // OnChanging needs the destination instance, so N is built once before it is refused, and the
    // manager then has to delete it.
    EXPECT_EQ(TTestModule::Constructed, constructed + 1);
    EXPECT_TRUE(refused.isNull());
    EXPECT_EQ(History(), "A,B*");
    EXPECT_TRUE(FLog.isEmpty());

    EXPECT_EQ(FManager->ShowModule("NOT_THERE"), mrNone);
    EXPECT_EQ(FManager->ShowModule(0, 0), mrNone);
    // The cast selects the overload that takes a class. Like the unknown name and the ID 0, a null
    // class gives mrNone and no exception.
    EXPECT_EQ(FManager->ShowModule(static_cast<TKCustomModuleClass>(nullptr)), mrNone);
}

TEST_F(ModuleManagerTest, FormlessModuleExecutesAndLeavesTheHistory)
{
    Open("A");
    EXPECT_EQ(FManager->ShowModule("F"), mrOk);
    EXPECT_EQ(TTestModule::Executed, 1);
    EXPECT_EQ(History(), "A*");
    // Execution happens between leaving A and returning to it, and F gets no activate event
    // because it has no screen to show.
    EXPECT_EQ(FLog, QStringList({"deactivate A", "execute F", "deactivate F", "activate A"}));
    // Only A is still alive; the instance of F was destroyed once it had executed.
    EXPECT_EQ(TTestModule::Constructed, TTestModule::Destroyed + 1);

    // Without closing after Execute it stays the active entry.
    FManager->SetOptions({});
    FManager->ShowModule("F");
    EXPECT_EQ(History(), "A,F*");

    // Ignored altogether when form-less modules are not wanted.
    FManager->SetOptions(moIgnoreIfNoFormClass);
    FManager->GotoModule(-1);
    EXPECT_EQ(FManager->ShowModule("F"), mrNone);
    EXPECT_EQ(TTestModule::Executed, 2);
    // The option also bars the F entry already in the history, so the step forward stays on A.
    FManager->GotoModule(+1);
    EXPECT_EQ(History(), "A*,F");
}

TEST_F(ModuleManagerTest, CloseModuleMatchesNameAndContexts)
{
    Open("A");
    // The history becomes A, P(12), P(7), P(12), as showing a class again adds an entry. The close
    // below removes both entries with 12 and ignores the case of the name.
    for (int id : {12, 7, 12})
        FManager->ShowModule("P", {"ClientID"}, {id});
    FManager->CloseModule("p", {"ClientID"}, {12});
    EXPECT_EQ(History(), "A,P*");
    EXPECT_EQ(FManager->ActiveModule()->GetContexts("ClientID").toInt(), 7);

    // Values compare after conversion; empty names are skipped.
    FManager->ShowModule("P", {"ClientID"}, {12});
    // The value 1 belongs to the empty name and is not compared, while the text "12" matches the
    // number 12. That leaves P(7).
    FManager->CloseModule("P", {"", "ClientID"}, {1, QStringLiteral("12")});
    EXPECT_EQ(History(), "A,P*");

    FManager->CloseModule("P");
    EXPECT_EQ(History(), "A*");

    FManager->ShowModule("P", {"ClientID"}, {3});
    FManager->CloseModule(106, 0, {"ClientID"}, {3});
    EXPECT_EQ(History(), "A*");
    // A context name without a matching value is an error, not a wildcard.
    EXPECT_THROW(FManager->CloseModule("A", {"ClientID"}, {}), Exception);
}

TEST_F(ModuleManagerTest, UnknownContextEntersNoHistory)
{
    Open("A,B");
    try {
        FManager->ShowModule("N", {"ClientID", "Nope"}, {1, 2});
        FAIL() << "no exception";
    } catch (const ECustomModuleException &e) {
        EXPECT_EQ(e.Message(), "Invalid Module Context: Nope");
    }
    EXPECT_EQ(History(), "A,B*");
    // Contexts are applied before B is deactivated, so a wrong name disturbs nothing on screen.
    EXPECT_TRUE(FLog.isEmpty());
    // The two left alive are A and B; the N built for this call is gone.
    EXPECT_EQ(TTestModule::Constructed, TTestModule::Destroyed + 2);
}

TEST_F(ModuleManagerTest, RefusedPreparationReturnsToThePreviousScreen)
{
    Open("A,B");
    FManager->OnPrepareModule = [](TKModuleManager *, TKCustomModule *m, bool &prepared) {
        prepared = Name(m) != "N";
    };
    EXPECT_EQ(FManager->ShowModule("N"), mrNone);
    EXPECT_EQ(History(), "A,B*");
    // Preparation runs after B has been left, so a refusal has to activate B again. N never
    // appears in the log.
    EXPECT_EQ(FLog, QStringList({"deactivate B", "activate B"}));
}

TEST_F(ModuleManagerTest, FailureWhileShowingReturnsToThePreviousScreen)
{
    Open("A,B");
    FManager->OnShowModule = [](TKModuleManager *, TKCustomModule *, TModalResult &) {
        throw Exception(QStringLiteral("show failed"));
    };
    EXPECT_THROW(FManager->ShowModule("N"), Exception);
    EXPECT_EQ(History(), "A,B*");
    EXPECT_EQ(FLog, QStringList({"deactivate B", "activate B"}));
    // Cleared so that the next exception can only come from Execute.
    FManager->OnShowModule = nullptr;

    FLog.clear();
    TTestModule::ExecuteThrows = true;
    EXPECT_THROW(FManager->ShowModule("F"), Exception);
    EXPECT_EQ(History(), "A,B*");
    // No "deactivate F" is logged here, unlike after a normal execution.
    EXPECT_EQ(FLog, QStringList({"deactivate B", "execute F", "activate B"}));
    EXPECT_EQ(TTestModule::Constructed, TTestModule::Destroyed + 2);
}

TEST_F(ModuleManagerTest, InsertedEntryOpensWhenReached)
{
    Open("A,B");
    TKCustomModule *inserted = FManager->InsertModule("N", nullptr, {"ClientID"}, {9});
    ASSERT_NE(inserted, nullptr);
    // The new entry goes directly before the active one, which stays active.
    EXPECT_EQ(History(), "A,N,B*");
    // The form is created only when the entry is reached, but the contexts are stored at once.
    EXPECT_EQ(inserted->Form(), nullptr);
    EXPECT_EQ(inserted->GetContexts("ClientID").toInt(), 9);
    EXPECT_TRUE(FLog.isEmpty());

    EXPECT_TRUE(FManager->GotoModule(-1));
    EXPECT_EQ(History(), "A,N*,B");
    EXPECT_NE(inserted->Form(), nullptr);

    EXPECT_THROW(FManager->InsertModule("C", nullptr, {"Nope"}, {1}), ECustomModuleException);
    EXPECT_EQ(History(), "A,N*,B");
}

TEST_F(ModuleManagerTest, GotoExistingByNameOrID)
{
    Open("A,B,C");
    EXPECT_TRUE(FManager->GotoModule(102, 0, false));
    EXPECT_EQ(History(), "A,B*,C");
    // Passing true drops the entries after the one reached, so B and C go. The name is matched
    // without regard to case.
    EXPECT_TRUE(FManager->GotoModule("a", true));
    EXPECT_EQ(History(), "A*");
    // N is registered but not open: this call searches the history and does not open anything.
    EXPECT_FALSE(FManager->GotoModule("N", false));
    EXPECT_FALSE(FManager->GotoModule("M_UNKNOWN", false));
    EXPECT_FALSE(FManager->GotoModule(999, 0, false));
}

TEST_F(ModuleManagerTest, DisablingTheActiveModuleClosesIt)
{
    QList<std::pair<int, bool>> enabled;
    FManager->OnEnableModule = [&](TKModuleManager *, int id, bool on) { enabled.append({id, on}); };
    Open("A,B");
    FManager->EnableModule(102, false);
    EXPECT_EQ(History(), "A*");
    // Exactly one event is recorded although the handler was set before Open, so showing and
    // closing modules do not raise it.
    EXPECT_EQ(enabled, (QList<std::pair<int, bool>>{{102, false}}));
}

TEST_F(ModuleManagerTest, StartAndStopEmptyTheHistory)
{
    QStringList events;
    FManager->OnEnableModule = [&](TKModuleManager *, int id, bool on) {
        events << QString::number(id) + (on ? "+" : "-");
    };
    FManager->OnStart = [&](TKModuleManager *) { events << "start"; };
    FManager->OnStop = [&](TKModuleManager *) { events << "stop"; };
    Open("A,B");
    FManager->Start();
    EXPECT_EQ(History(), "");
    // The order is that of registration, by name, and OnStart comes after the modules have been
    // enabled.
    EXPECT_EQ(events, QStringList({"101+", "102+", "103+", "105+", "104+", "106+", "start"}));

    events.clear();
    Open("A");
    FManager->Stop();
    EXPECT_EQ(History(), "");
    EXPECT_EQ(events.first(), "stop");
    // Stop itself plus one event for each of the six registered classes.
    EXPECT_EQ(events.size(), 7);
}

TEST_F(ModuleManagerTest, UninstallTakesOnlyThatClassAlong)
{
    auto x = MakeClass("X");
    auto y = MakeClass("Y");
    RegisterModuleClass(x.get());
    RegisterModuleClass(y.get());
    Open("A,X,Y");
    // Uninstalling closes the entries of X and unregisters it. It has to happen before x goes out
    // of scope, as the manager and registry hold plain pointers to it.
    FManager->UninstallModule(x.get());
    EXPECT_EQ(History(), "A,Y*");
    EXPECT_FALSE(IsModuleNameRegistered("X"));

    FManager->UninstallModule(y.get());
    EXPECT_EQ(History(), "A*");
    EXPECT_EQ(FLog.last(), "activate A");
}

TEST_F(ModuleManagerTest, ModuleCallsAreRoutedThroughTheHost)
{
    Open("A");
    FManager->OnModuleCallFunc = [](TKModuleManager *, TKCustomModule *m, const QString &service,
                                    const QString &func, const QVariantList &args, QVariant &result) {
        // The first arg call fills %1 to %3 in one pass, so a % sign inside a name is not taken
        // for a placeholder; the second fills %4. With no arguments, args.value(0) is an invalid
        // variant and reads as 0.
        result = QStringLiteral("%1:%2/%3(%4)").arg(Name(m), service, func).arg(args.value(0).toInt());
    };
    EXPECT_EQ(FManager->ActiveModule()->CallFunc("SERVICE_LOOKUP", "GetFee", {7}).toString(),
              "A:SERVICE_LOOKUP/GetFee(7)");

    // A module without a manager has no host to ask, so the call returns an invalid variant.
    TTestModule loose;
    EXPECT_FALSE(loose.CallFunc("SERVICE_LOOKUP", "GetFee").isValid());
}

TEST_F(ModuleManagerTest, EmbeddedScreensGetANewFormWhenReachedAgain)
{
    TKFormContainer container;
    container.resize(400, 300);
    container.show();
    // The handlers capture the local container by reference, so the manager must be gone before
    // this test returns.
    FManager->OnCreateForm = [&](TKModuleManager *, TKCustomModule *m, TKCustomModuleFormClass cls,
                                 TKCustomModuleForm *&form) {
        form = qobject_cast<TKCustomModuleForm *>(container.CreateForm(cls, m));
    };
    FManager->OnShowModule = [&](TKModuleManager *, TKCustomModule *m, TModalResult &) {
        container.ShowFormEx(m->Form(), kfaClient);
    };

    FManager->ShowModule("A");
    TKCustomModule *a = FManager->ActiveModule();
    QPointer<TKCustomModuleForm> firstForm = a->Form();
    ASSERT_FALSE(firstForm.isNull());
    EXPECT_EQ(firstForm->Module(), a);
    EXPECT_EQ(firstForm->geometry(), container.contentsRect());

    FManager->ShowModule("B");
    // The form left behind is gone once the posted events have run, while its module stays in the
    // history.
    ProcessPostedEvents();
    EXPECT_TRUE(firstForm.isNull());
    EXPECT_EQ(a->Form(), nullptr);

    int activations = 0;
    FManager->OnCreateForm = [&](TKModuleManager *, TKCustomModule *m, TKCustomModuleFormClass cls,
                                 TKCustomModuleForm *&form) {
        form = qobject_cast<TKCustomModuleForm *>(container.CreateForm(cls, m));
        // Set before the form is handed over, so that the very first activation is counted.
        form->OnViewActivate = [&](QObject *, TKCustomModule *) { ++activations; };
    };
    EXPECT_TRUE(FManager->GotoModule(-1));
    ProcessPostedEvents();
    ASSERT_NE(a->Form(), nullptr);
    EXPECT_EQ(container.Form(), a->Form());
    EXPECT_EQ(activations, 1);

    // Freeing the manager takes the instances and their forms along.
    FManager.reset();
    EXPECT_EQ(container.Form(), nullptr);
}

} // namespace
