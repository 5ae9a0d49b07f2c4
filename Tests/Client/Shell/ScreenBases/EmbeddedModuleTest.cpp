// The embedded screen base: hot keys, options, captions, the save-before-
// leaving rule, host functions, launchers and column captions.
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "ScreenFixtures.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

class TEmbeddedTestForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModuleForm::TKalmoraEmbeddedModuleForm;

    bool DataValid = true;
    // Data set names in the order ApplyDataSet received them, so a test can tell that a save was
    // attempted.
    QStringList Sent;
    // Handed out by ModuleActions when asked with ID -1 for DropDownOwner. Both pointers are
    // borrowed from the test that sets them.
    TCustomActionList *DropDown = nullptr;
    TCustomAction *DropDownOwner = nullptr;

    bool CheckDataIntegrity() override { return DataValid; }
    void ApplyDataSet(const QString &ADataSetName, TDataSet *, bool &AHandled) override
    {
        // Setting AHandled reports the set as dealt with here; the name is recorded and the data
        // themselves are not looked at.
        Sent << ADataSetName;
        AHandled = true;
    }
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override
    {
        // The null test on AAction matters: DropDownOwner starts as null, so a null action would
        // otherwise count as its match.
        if (ModuleID == -1 && AAction && AAction == DropDownOwner)
            return DropDown;
        return TKalmoraEmbeddedModuleForm::ModuleActions(ModuleID, AAction);
    }
};

class TEmbeddedTestModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 90101; }
    static QString ModuleName() { return QStringLiteral("M_T_EMB"); }
    // The image ShowCaption falls back to when it is given -1, and the one ModuleOptions reports.
    static int LargeImageIndex() { return 7; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TEmbeddedTestForm>(); }
};

// Stand-ins of the screens the launchers open, recording their contexts.
class TTargetModule : public TKalmoraModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QString Status MEMBER FStatus)
    Q_PROPERTY(int PayorID MEMBER FPayorID)
    Q_PROPERTY(QString ClientName MEMBER FClientName)
public:
    using TKalmoraModule::TKalmoraModule;
    // Shows nothing: it copies the properties into Last in a fixed order and returns at once.
    // Tests read Last by position, so 0 is the client, 1 the location, 2 the incident, 3 the
    // status, 4 the payor and 5 the client name; reordering the list breaks them.
    TModalResult Execute() override
    {
        Last = {FClientID, FLocationID, FIncidentID, FStatus, FPayorID, FClientName};
        return 1;
    }
    // Starting at zero makes a property that the launcher leaves alone show up as 0 in Last.
    int FClientID = 0, FLocationID = 0, FIncidentID = 0, FPayorID = 0;
    QString FStatus, FClientName;
    // Static because tests never hold the launched instance. All targets share it, so a test that
    // launches twice must clear it to prove that the second launch did nothing.
    static inline QVariantList Last;
};

class TClientRecordTarget : public TTargetModule
{
    Q_OBJECT
public:
    using TTargetModule::TTargetModule;
    static QString ModuleName() { return QStringLiteral("M_0_1"); }
    static int ID() { return 10011; }
};

class TProgressNotesTarget : public TTargetModule
{
    Q_OBJECT
public:
    using TTargetModule::TTargetModule;
    static QString ModuleName() { return QStringLiteral("M_0_I"); }
    static int ID() { return 10019; }
};

class TPayorTarget : public TTargetModule
{
    Q_OBJECT
public:
    using TTargetModule::TTargetModule;
    static QString ModuleName() { return QStringLiteral("M_T_PAYOR"); }
    static int ID() { return 10021; }
};

// Namespace-scope objects, constructed before the tests run, so the modules are already registered
// when the fixture opens "M_T_EMB" or a launcher looks for its target.
TKalmoraModuleRegistrar<TEmbeddedTestModule> EmbeddedRegistrar;
TKModuleRegistrar<TClientRecordTarget> ClientRecordRegistrar;
TKModuleRegistrar<TProgressNotesTarget> ProgressNotesRegistrar;
TKModuleRegistrar<TPayorTarget> PayorRegistrar;

class EmbeddedModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Last outlives each test, so a launch from an earlier one would otherwise spoil the
        // checks that nothing was opened.
        TTargetModule::Last.clear();
        FModule = FHost.Open(QStringLiteral("M_T_EMB"));
        ASSERT_TRUE(FModule);
        // The cast gives null if the module built another form class. A failed ASSERT here keeps
        // the test body from running on a null pointer.
        FForm = qobject_cast<TEmbeddedTestForm *>(FModule->Form());
        ASSERT_TRUE(FForm);
    }

    TScreenHost FHost;
    TKCustomModule *FModule = nullptr;
    TEmbeddedTestForm *FForm = nullptr;
};

// Uses the caption for both arguments of Add. Without a key the shortcut stays empty; the action
// is returned so that a caller can go on to hide it.
TCustomAction *AddAction(TCustomActionList *AList, const QString &ACaption, const QKeySequence &AKey = {})
{
    TCustomAction *a = AList->Add(ACaption, ACaption);
    a->setShortcut(AKey);
    return a;
}

} // namespace

TEST(EmbeddedFormTest, HotKeysListVisibleActionsWithShortcuts)
{
    TEmbeddedTestForm form;
    AddAction(form.actPublics, "Delete", QKeySequence(Qt::Key_Delete));
    AddAction(form.actPublics, "New");
    AddAction(form.actPublics, "Search", QKeySequence(Qt::Key_F3));
    AddAction(form.actPublics, "Hidden", QKeySequence(Qt::Key_F5))->setVisible(false);
    QString keys = "stale";
    form.GetHotKeys(keys);
    // "New" drops out for want of a shortcut and "Hidden" despite having F5. Each entry ends in a
    // space and two more separate entries, hence three between them and one at the end.
    EXPECT_EQ(keys, "<b>Del</b> [Delete]   <b>F3</b> [Search] ");
}

// The result is the value read as a whole number, or -1 when it is none: " 42" gives 42 although
// the value keeps its space, while "A=B=2" leaves "B=2" and gives -1. Both outputs start as "x" to
// show that they are overwritten even when the part is empty.
TEST(EmbeddedFormTest, ParseOptionSplitsAtTheFirstEquals)
{
    struct
    {
        const char *Text, *Name, *Value;
        int Result;
    } cases[] = {
        {"Active Clients=1 ", "Active Clients", "1 ", 1},
        {"Active Clients", "Active Clients", "", -1},
        {"Name=abc", "Name", "abc", -1},
        {"A=B=2", "A", "B=2", -1},
        {"Caption= 42", "Caption", " 42", 42},
        {"=", "", "", -1},
    };
    for (const auto &c : cases) {
        QString name = "x", value = "x";
        EXPECT_EQ(TKalmoraEmbeddedModuleForm::ParseOption(c.Text, name, value), c.Result) << c.Text;
        EXPECT_EQ(name, QString::fromLatin1(c.Name)) << c.Text;
        EXPECT_EQ(value, QString::fromLatin1(c.Value)) << c.Text;
    }
}

TEST_F(EmbeddedModuleTest, ViewsClearTheLinesThenSendTheHotKeys)
{
    AddAction(FForm->actPublics, "Delete", QKeySequence(Qt::Key_Delete));
    // Drops the calls made while the module was opened, so the order below is that of Update
    // alone.
    FHost.HostCalls.clear();
    FModule->Update();
    QStringList order;
    for (const THostCall &c : FHost.HostCalls)
        order << c.Func + "(" + (c.Args.isEmpty() ? QString() : c.Args.first().toString()) + ")";
    EXPECT_EQ(order, QStringList({"ShowHotKeys()", "ShowStatus()", "ShowHotKeys(<b>Del</b> [Delete] )"}));
}

TEST_F(EmbeddedModuleTest, CaptionDropsTheMenuPathAndTakesTheLargeImage)
{
    FForm->ShowCaption(5, "Clinical\\Salutations", -1);
    EXPECT_EQ(FHost.LastHost("ShowCaption"), QVariantList({5, "Salutations", 7}));
    FForm->ShowCaption(6, "Plain", 3);
    EXPECT_EQ(FHost.LastHost("ShowCaption"), QVariantList({6, "Plain", 3}));

    QString option = "keep";
    int image = 0;
    EXPECT_TRUE(FForm->ModuleOptions(0, option, image));
    EXPECT_EQ(option, "keep");
    EXPECT_EQ(image, 7);
    // ID 0 gives the form's own public actions and 12 gives none; neither is -1, so both answers
    // come from the base class.
    EXPECT_EQ(FForm->ModuleActions(0, nullptr), FForm->actPublics);
    EXPECT_EQ(FForm->ModuleActions(12, nullptr), nullptr);
}

TEST_F(EmbeddedModuleTest, LeavingSavesFirstAndStaysWhileDataAreInvalid)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->CreateDataSet();
    FForm->AddDataSet("List.Salutation", t);
    FForm->MarkChanged("List.Salutation");
    FForm->DataValid = false;
    // The changed set is sent even though the integrity check fails; the refusal comes from the
    // check, not from unsaved data, as IsModified is already false afterwards.
    EXPECT_FALSE(FForm->Changing(FModule, nullptr));
    EXPECT_EQ(FForm->Sent, QStringList({"List.Salutation"}));
    EXPECT_FALSE(FForm->IsModified());
    FForm->DataValid = true;
    EXPECT_TRUE(FForm->Changing(FModule, nullptr));
}

TEST_F(EmbeddedModuleTest, HostFunctionsGoThroughTheModule)
{
    FForm->ShowNotes(12, "PT", 3);
    EXPECT_EQ(FHost.LastHost("ShowNotes"), QVariantList({12, "PT", 3}));
    FForm->ShowKeyInformation(12, 3);
    EXPECT_EQ(FHost.LastHost("ShowKeyInformation"), QVariantList({12, 3}));
    FForm->SuspendMainWindow();
    FForm->ResumeMainWindow();
    EXPECT_EQ(FHost.HostCalls.back().Func, "Resume");
    EXPECT_EQ(FHost.HostCalls[FHost.HostCalls.size() - 2].Func, "Suspend");
}

TEST_F(EmbeddedModuleTest, ProgressNotesWithoutStatusAskForAll)
{
    FForm->OpenClientProgressNotes(4, 9, QString());
    // The whole list is compared, so this also shows that the location, payor and client name are
    // left unset.
    EXPECT_EQ(TTargetModule::Last, QVariantList({4, 0, 9, "*", 0, ""}));
    FForm->OpenClientProgressNotes(4, 9, "U");
    EXPECT_EQ(TTargetModule::Last.value(3), "U");
}

TEST_F(EmbeddedModuleTest, LaunchByIDNeedsTheAccessRight)
{
    // Mask 2 on module 10021 is not enough to open it, while 0x8000 below is.
    FHost.Resources.SignInWith({{10021, 2}});
    FForm->OpenPayor(33);
    EXPECT_TRUE(TTargetModule::Last.isEmpty());
    FHost.Resources.SignInWith({{10021, 0x8000}});
    FForm->OpenPayor(33);
    EXPECT_EQ(TTargetModule::Last.value(4), 33);
}

TEST_F(EmbeddedModuleTest, OpenClientTakesTheLocationOfTheActiveIncident)
{
    auto *incident = new TMemTable;
    incident->FieldDefs().Add("SERVICELOCATION_ID", ftInteger);
    incident->CreateDataSet();
    incident->Append();
    incident->FieldByName("SERVICELOCATION_ID")->SetAsInteger(4);
    incident->Post();
    // One answer is queued, and the first OpenClient uses it up. Location 0 makes the form ask for
    // the active incident, whose row supplies 4.
    FHost.Resources.Answer("CLIENT_ACTIVEINCIDENT", QVariant(), incident);
    FForm->OpenClient(21, 0);
    EXPECT_EQ(TTargetModule::Last.mid(0, 2), QVariantList({21, 4}));
    ASSERT_TRUE(FHost.Resources.LastCall("CLIENT_ACTIVEINCIDENT"));
    EXPECT_EQ(FHost.Resources.LastCall("CLIENT_ACTIVEINCIDENT")->Params, QStringList({"ClientID"}));

    // No answer: nothing opens.
    TTargetModule::Last.clear();
    FForm->OpenClient(22, -1);
    EXPECT_TRUE(TTargetModule::Last.isEmpty());
    // With a location: no query, and no view log while the setting is off.
    FForm->OpenClient(23, 2);
    EXPECT_EQ(TTargetModule::Last.mid(0, 2), QVariantList({23, 2}));
    // Counts over the whole test, so none of the three OpenClient calls logged a contact.
    EXPECT_EQ(FHost.Resources.CallCount("LogContact"), 0);
}

TEST_F(EmbeddedModuleTest, OwnershipReadsTheServersAnswer)
{
    // The answers are served in the order queued: 1 counts as owned, "N" as not owned.
    FHost.Resources.Answer("CheckOwnerShip", 1);
    FHost.Resources.Answer("CheckOwnerShip", "N");
    EXPECT_TRUE(FForm->CheckOwnership(8));
    EXPECT_FALSE(FForm->CheckOwnership(8));
    EXPECT_EQ(FHost.Resources.LastCall("CheckOwnerShip")->Args, QVariantList({8, -1}));
}

TEST_F(EmbeddedModuleTest, ActionMenuHasSeparatorsAndDropDowns)
{
    TCustomAction *newAction = AddAction(FForm->actPublics, "New");
    AddAction(FForm->actPublics, "-");
    TCustomAction *print = AddAction(FForm->actPublics, "Print");
    AddAction(FForm->actPublics, "Hidden")->setVisible(false);
    TCustomActionList drop;
    AddAction(&drop, "Print list");
    AddAction(&drop, "-");
    AddAction(&drop, "Print labels")->setVisible(false);
    FForm->DropDown = &drop;
    FForm->DropDownOwner = print;

    FForm->Change(FModule);
    const QList<QAction *> items = FForm->popMenu->actions();
    // Four actions were added and the hidden one is left out. ASSERT guards the indexing that
    // follows.
    ASSERT_EQ(items.size(), 3);
    // A plain action goes into the menu as the same object, whereas "Print" is represented by the
    // entry of a submenu carrying its caption.
    EXPECT_EQ(items[0], newAction);
    EXPECT_TRUE(items[1]->isSeparator());
    ASSERT_TRUE(items[2]->menu());
    EXPECT_EQ(items[2]->text(), "Print");
    // The drop-down keeps every action; the menu shows only visible ones.
    EXPECT_EQ(items[2]->menu()->actions().size(), 3);
    EXPECT_TRUE(items[2]->menu()->actions()[1]->isSeparator());
    // Rebuilt, not appended to.
    FForm->Change(FModule);
    EXPECT_EQ(FForm->popMenu->actions().size(), 3);
}

TEST_F(EmbeddedModuleTest, ColumnsTakeDeclaredCaptionsAndLengths)
{
    TKDBGrid grid(FForm);
    auto *described = grid.AddColumn<TKDBTextColumn>();
    described->SetFieldName("DESCRIPTION");
    described->Header()->SetCaption("old");
    auto *undeclared = grid.AddColumn<TKDBTextColumn>();
    undeclared->SetFieldName("NOT_THERE");
    undeclared->Header()->SetCaption("mine");
    undeclared->SetMaxLength(5);
    auto *uncaptioned = grid.AddColumn<TKDBTextColumn>();
    uncaptioned->SetFieldName("ID");
    uncaptioned->Header()->SetCaption("id");

    // Columns are matched by field name. DESCRIPTION takes the declared caption and length over
    // "old"; NOT_THERE has no match and keeps "mine" and 5; ID keeps its own caption.
    FForm->InitColumns("SERVICE_HOUSEKEEPING", "SALUTATION", grid.Columns());
    EXPECT_EQ(described->Header()->Caption(), "Description");
    EXPECT_EQ(described->MaxLength(), 128);
    EXPECT_EQ(undeclared->Header()->Caption(), "mine");
    EXPECT_EQ(undeclared->MaxLength(), 5);
    EXPECT_EQ(uncaptioned->Header()->Caption(), "id");

    // An unknown function leaves everything.
    FForm->InitColumns("SERVICE_HOUSEKEEPING", "NO_SUCH_FUNCTION", grid.Columns());
    EXPECT_EQ(described->Header()->Caption(), "Description");
}

#include "EmbeddedModuleTest.moc"
