/*
 * Tests the global module registry, the contexts read and written by name on a module, and the
 * functions and suspend state a module answers for. Registration checks the name first, then adds
 * the class to the ID index and last to its category, and several tests pin down what remains when
 * one of these steps refuses. The registry is shared by the whole program, so a test has to
 * unregister what it registered, or the counts and lookups of later tests change. Class objects
 * are owned by the tests and must stay alive while registered.
 */
#include "ModuleFixtures.h"

#include "StringList.h"

#include <gtest/gtest.h>

namespace {

// Returns the message of the Exception the action throws, or an empty string if it throws none.
// Other exception types pass through and fail the test.
QString RaisedMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(ModuleRegistry, DuplicateNameIsRefusedBeforeAnyIndex)
{
    auto first = MakeClass("M_A_3", 20030, 0, "OPERATIONS");
    // Differs from the first name only by case and a leading space, which are ignored, so it
    // counts as the same name.
    auto second = MakeClass(" m_a_3", 20031, 0, "REPORTS");
    TRegistered keep(first.get());

    EXPECT_EQ(RaisedMessage([&] { RegisterModuleClass(second.get()); }), "Duplicated Module <M_A_3>");
    EXPECT_EQ(TKModuleManager::ModuleByName("m_a_3 "), first.get());
    // The name is checked before the ID and the category are recorded, so nothing of the refused
    // class is left in either index.
    EXPECT_FALSE(IsModuleIDRegistered(20031, 0));
    EXPECT_EQ(TKModuleManager::ModulesByCategory("REPORTS"), nullptr);
    EXPECT_EQ(TKModuleManager::ModuleCount(), 1);
}

TEST(ModuleRegistry, FirstClassUnderAnIDKeyWins)
{
    auto first = MakeClass("M_FIRST", 20010);
    auto second = MakeClass("M_SECOND", 20010);
    RegisterModuleClass(first.get());
    // A shared ID is accepted without an exception, unlike a shared name; the later class is
    // simply not found by ID.
    RegisterModuleClass(second.get());

    EXPECT_EQ(TKModuleManager::ModuleByID(20010, 0), first.get());
    EXPECT_EQ(TKModuleManager::ModuleByName("M_SECOND"), second.get());

    // The key is shared: unregistering the second takes it away too.
    UnregisterModuleClass(second.get());
    EXPECT_EQ(TKModuleManager::ModuleByID(20010, 0), nullptr);
    EXPECT_EQ(TKModuleManager::ModuleByName("M_FIRST"), first.get());
    // The first class has already lost its ID key here, and unregistering it must still work and
    // leave the registry empty.
    UnregisterModuleClass(first.get());
    EXPECT_EQ(TKModuleManager::ModuleCount(), 0);
}

TEST(ModuleRegistry, IDKeys)
{
    auto grouped = MakeClass("M_GROUPED", 40130, 2);
    auto noID = MakeClass("M_NOID", 0, 0, "ACTIONS");
    auto negative = MakeClass("M_NEG", -1, 0, "ACTIONS");
    TRegistered keep1(grouped.get()), keep2(noID.get()), keep3(negative.get());

    EXPECT_EQ(TKModuleManager::ModuleByID(40130, 2), grouped.get());
    EXPECT_TRUE(IsModuleIDRegistered(40130, 2));
    // The group is part of the key: 40130 in group 2 is not found under group 0.
    EXPECT_EQ(TKModuleManager::ModuleByID(40130, 0), nullptr);
    EXPECT_FALSE(IsModuleIDRegistered(40130, 0));

    // IDs of zero or less are not indexed, but such classes can still be found by name and by
    // category.
    for (auto *cls : {noID.get(), negative.get()}) {
        EXPECT_EQ(TKModuleManager::ModuleByID(cls->Id, 0), nullptr);
        EXPECT_FALSE(IsModuleIDRegistered(cls->Id, 0));
        EXPECT_EQ(TKModuleManager::ModuleByName(cls->Name), cls);
        const TStringList *actions = TKModuleManager::ModulesByCategory("actions");
        ASSERT_NE(actions, nullptr);
        EXPECT_GE(actions->IndexOf(cls->Name), 0);
    }
}

TEST(ModuleRegistry, CategoryListsAreSortedAndGoWithTheirLastClass)
{
    auto b = MakeClass("m_b", -1, 0, "Reports");
    auto a = MakeClass("M_A", -1, 0, "REPORTS");
    auto c = MakeClass("M_c", -1, 0, "reports");
    RegisterModuleClass(b.get());
    RegisterModuleClass(a.get());
    RegisterModuleClass(c.get());

    const TStringList *reports = TKModuleManager::ModulesByCategory("Reports");
    ASSERT_NE(reports, nullptr);
    // Three spellings of the category share one list. Sorting ignores case but keeps the names as
    // written; by character code M_c would come before m_b.
    EXPECT_EQ(reports->ToQStringList(), QStringList({"M_A", "m_b", "M_c"}));
    EXPECT_EQ(reports->Objects(1), static_cast<void *>(b.get()));

    for (auto *cls : {a.get(), b.get(), c.get()})
        UnregisterModuleClass(cls);
    // The list goes with its last class, so a pointer obtained earlier must not be used after this
    // point.
    EXPECT_EQ(TKModuleManager::ModulesByCategory("REPORTS"), nullptr);
}

TEST(ModuleRegistry, DuplicateInCategoryKeepsNameAndID)
{
    // Only a class without a name can reach the category check twice.
    auto first = MakeClass("", 31001, 0, "SETTINGS");
    auto second = MakeClass("", 31002, 0, "SETTINGS");
    TRegistered keep(first.get());
    EXPECT_EQ(RaisedMessage([&] { RegisterModuleClass(second.get()); }), "Duplicate Module <> under <SETTINGS>");
    // The category check comes after the ID has been recorded, so the refused class can still be
    // found under 31002.
    EXPECT_EQ(TKModuleManager::ModuleByID(31002, 0), second.get());
    // Needed although registration threw: the ID index still points to this class, which is
    // destroyed when the test ends.
    UnregisterModuleClass(second.get());
}

TEST(ModuleRegistry, HotKeyMatchesWithFurtherModifiers)
{
    auto f10 = MakeClass("M_F10");
    f10->Key = "F10";
    auto ctrlF2 = MakeClass("M_CTRLF2");
    ctrlF2->Key = "Ctrl+F2";
    TRegistered keep1(f10.get()), keep2(ctrlF2.get());

    EXPECT_EQ(TKModuleManager::ModuleByKey(Qt::Key_F10, Qt::NoModifier), f10.get());
    // The modifiers in the key text must be held, and further ones are ignored. Shift+F10
    // therefore finds F10, but F2 without Ctrl does not find Ctrl+F2.
    EXPECT_EQ(TKModuleManager::ModuleByKey(Qt::Key_F10, Qt::ShiftModifier), f10.get());
    EXPECT_EQ(TKModuleManager::ModuleByKey(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier), ctrlF2.get());
    EXPECT_EQ(TKModuleManager::ModuleByKey(Qt::Key_F2, Qt::NoModifier), nullptr);
    EXPECT_EQ(TKModuleManager::ModuleByKey(Qt::Key_F11, Qt::NoModifier), nullptr);
}

TEST(ModuleRegistry, StaticRegistrarUsesTheClassFunctions)
{
    class TStatic : public TKCustomModule
    {
    public:
        using TKCustomModule::TKCustomModule;
        static int ID() { return 55501; }
        static QString ModuleName() { return QStringLiteral("M_STATIC"); }
        static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    };
    {
        // Registers the class for as long as this object lives; the end of the block takes it out
        // again.
        TKModuleRegistrar<TStatic> registrar;
        EXPECT_EQ(TKModuleManager::ModuleByName("M_STATIC"), ModuleClassOf<TStatic>());
        EXPECT_EQ(TKModuleManager::ModuleByID(55501, 0), ModuleClassOf<TStatic>());
        // Inherited answers come from the base.
        EXPECT_EQ(ModuleClassOf<TStatic>()->GroupIndex(), 0);
        EXPECT_EQ(ModuleClassOf<TStatic>()->FormClass(), nullptr);

        // Created without an owner, so the unique_ptr is the one to delete it. It goes before the
        // registrar, which was declared earlier.
        std::unique_ptr<TKCustomModule> instance(ModuleClassOf<TStatic>()->Create(nullptr));
        EXPECT_EQ(instance->ClassType(), ModuleClassOf<TStatic>());
    }
    EXPECT_FALSE(IsModuleNameRegistered("M_STATIC"));
}

TEST(ModuleContexts, ReadAndWriteByName)
{
    TTestModule module;
    module.SetContexts("ClientID", 12);
    module.SetContexts("clientname", "Lee");
    module.SetContexts("Mode", "kUrgent");

    const QVariant id = module.GetContexts("CLIENTID");
    // The value comes back in the type of the context and not as text.
    EXPECT_EQ(id.metaType().id(), QMetaType::Int);
    EXPECT_EQ(id.toInt(), 12);
    EXPECT_EQ(module.GetContexts("ClientName").toString(), "Lee");
    EXPECT_EQ(module.GetContexts("Mode").toString(), "kUrgent");
    EXPECT_TRUE(module.ContextExists("ClientID"));
    // Properties inherited from QObject do not count as contexts.
    EXPECT_FALSE(module.ContextExists("objectName"));

    // Text that reads as a number converts; Null reads as 0.
    module.ChangeContexts({"ClientID"}, {QStringLiteral("40")});
    EXPECT_EQ(module.FClientID, 40);
    module.ChangeContexts({"ClientID"}, {QVariant()});
    EXPECT_EQ(module.FClientID, 0);
}

TEST(ModuleContexts, Failures)
{
    TTestModule module;
    EXPECT_EQ(RaisedMessage([&] { module.GetContexts("Nope"); }), "Invalid Module Context: Nope");
    EXPECT_EQ(RaisedMessage([&] { module.SetContexts("Nope", 1); }), "Invalid Module Context: Nope");
    // An empty name is an error when writing contexts, whereas CloseModule skips it when comparing
    // them.
    EXPECT_EQ(RaisedMessage([&] { module.ChangeContexts({""}, {1}); }), "Invalid Module Context: ");
    // Two names with one value: lists of unequal length raise an exception and do not stop the
    // program.
    EXPECT_EQ(RaisedMessage([&] { module.ChangeContexts({"ClientID", "ClientName"}, {1}); }),
              "Assertion failure (OrbelCustomModule)");
    EXPECT_THROW(module.SetContexts("ClientID", QStringLiteral("abc")), EConvertError);
    EXPECT_NO_THROW(module.ChangeContexts({}, {}));
}

TEST(ModuleClass, PublishedFunctionsOfModuleOrForm)
{
    TTestModule module;
    EXPECT_TRUE(module.Exists("printlist"));
    // Slots inherited from QObject or QWidget, such as deleteLater here and close below, are not
    // reported, and matching ignores case.
    EXPECT_FALSE(module.Exists("deleteLater"));
    // Without a form, the class's form class answers.
    auto cls = MakeClass("M_EXISTS");
    std::unique_ptr<TKCustomModule> instance(cls->Create(nullptr));
    EXPECT_TRUE(instance->Exists("ExportList"));
    EXPECT_FALSE(instance->Exists("close"));
}

TEST(ModuleClass, SuspendAndResume)
{
    // Declared first so that it is destroyed last, after the manager and the instance made from
    // it.
    auto cls = MakeClass("M_SUSPEND");
    TKModuleManager manager;
    TRegistered keep(cls.get());
    manager.ShowModule("M_SUSPEND");
    TKCustomModule *module = manager.ActiveModule();
    ASSERT_NE(module, nullptr);
    QStringList log;
    module->Form()->OnViewSuspend = [&](QObject *, TKCustomModule *) { log << "suspend"; };
    module->Form()->OnViewResume = [&](QObject *, TKCustomModule *) { log << "resume"; };

    module->Resume();
    module->Suspend();
    module->Suspend();
    EXPECT_TRUE(module->Suspended());
    module->Resume();
    // The first Resume notifies the form although nothing was suspended, while the second Suspend
    // in a row is silent.
    EXPECT_EQ(log, QStringList({"resume", "suspend", "resume"}));
    EXPECT_FALSE(module->Suspended());
}
