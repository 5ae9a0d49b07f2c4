// The generated menus: folders from captions, separators, the feature
// filters, the export-only screens, the quick-access bar, integrations, the
// update rule of the module actions and the Word-document menu.
#include "Containers/OrbelWinXPBar.h"
#include "KalmoraClasses.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Shell/KalmoraRemoveDocumentDialog.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "StringList.h"

#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QMenuBar>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Makes a module class whose static functions return the given values. Name, Cat and Cap must be
// string literals, because QStringLiteral accepts nothing else.
#define MENU_TEST_MODULE(Class, Name, Id, Cat, Cap, Group)                                                            \
    class Class : public TKCustomModule                                                                                \
    {                                                                                                                  \
    public:                                                                                                            \
        using TKCustomModule::TKCustomModule;                                                                          \
        static int ID() { return Id; }                                                                                 \
        static QString ModuleName() { return QStringLiteral(Name); }                                                  \
        static QString Category() { return QStringLiteral(Cat); }                                                     \
        static QString Caption() { return QStringLiteral(Cap); }                                                      \
        static int GroupID() { return Group; }                                                                         \
    };

// The module names, not the order of these lines, decide the order in the menus: M_T_0, M_T_A and
// M_T_B are declared backwards so that a missing sort shows. The captions cover a shared folder,
// an empty caption, a leading backslash and a folder with nothing after it.
MENU_TEST_MODULE(TClinicalB, "M_T_B", 91002, "ACTIONS", "Clinical\\B", -1)
MENU_TEST_MODULE(TClinicalA, "M_T_A", 91001, "ACTIONS", "Clinical\\A", -1)
MENU_TEST_MODULE(TAlpha, "M_T_0", 91000, "ACTIONS", "Alpha...", -1)
MENU_TEST_MODULE(TNoCaption, "M_T_C", 91003, "ACTIONS", "", -1)
MENU_TEST_MODULE(TLeadingSlash, "M_T_D", 91004, "ACTIONS", "\\Odd", -1)
MENU_TEST_MODULE(TToolsFolder, "M_T_E", 91005, "ACTIONS", "Tools\\", -1)
MENU_TEST_MODULE(TExportStorage, "M_T_X1", 90008, "HOUSEKEEPING", "Export Storage...", -1)
MENU_TEST_MODULE(TExportNotes, "M_T_X2", 90009, "HOUSEKEEPING", "Export Progress Note(s)...", -1)
MENU_TEST_MODULE(TPendingTasks, "M_T_X3", 90012, "HOUSEKEEPING", "Pending Tasks", -1)
MENU_TEST_MODULE(TGroups, "M_T_G", 91010, "OPERATIONS", "Groups", 2)
MENU_TEST_MODULE(TTimesheets, "M_T_T", 91011, "OPERATIONS", "Timesheets", 3)
MENU_TEST_MODULE(TProgressNote, "ProgressNote", 91012, "REPORTS", "Progress Note...", 4)
MENU_TEST_MODULE(TTreatmentNote, "TreatmentNote", 91013, "REPORTS", "Treatment Note...", 4)
MENU_TEST_MODULE(TEMRList, "M_T_R", 91014, "REPORTS", "Evaluations", 5)
MENU_TEST_MODULE(TStatementOld, "M_407_1", 91015, "REPORTS", "Statements", 6)
MENU_TEST_MODULE(TStatementNew, "M_407_2", 91016, "REPORTS", "Statements (new)", 6)
MENU_TEST_MODULE(TSchedule, "M_T_S", 91017, "OPERATIONS", "Schedule", -1)
MENU_TEST_MODULE(TWordIntegration, "M_T_W", 50020, "WORDDOCUMENTS", "", -1)

class TFuncModule : public TKCustomModule
{
public:
    using TKCustomModule::TKCustomModule;
    static int ID() { return 91020; }
    static QString ModuleName() { return QStringLiteral("M_T_F"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Flag Client"); }
    // Written out by hand because the macro has no Func.
    static QString Func() { return QStringLiteral("FlagClient"); }
};

// One list serves both SetUp and TearDown, so exactly the classes that were registered are taken
// out again.
const QList<TKCustomModuleClass> &TestModules()
{
    static const QList<TKCustomModuleClass> modules{
        ModuleClassOf<TClinicalB>(),     ModuleClassOf<TClinicalA>(),     ModuleClassOf<TAlpha>(),
        ModuleClassOf<TNoCaption>(),     ModuleClassOf<TLeadingSlash>(),  ModuleClassOf<TToolsFolder>(),
        ModuleClassOf<TExportStorage>(), ModuleClassOf<TExportNotes>(),   ModuleClassOf<TPendingTasks>(),
        ModuleClassOf<TGroups>(),        ModuleClassOf<TTimesheets>(),    ModuleClassOf<TProgressNote>(),
        ModuleClassOf<TTreatmentNote>(), ModuleClassOf<TEMRList>(),       ModuleClassOf<TStatementOld>(),
        ModuleClassOf<TStatementNew>(),  ModuleClassOf<TSchedule>(),      ModuleClassOf<TWordIntegration>(),
        ModuleClassOf<TFuncModule>(),
    };
    return modules;
}

// Answers the questions of the menu builder from plain fields, so a test can change rights, lock
// or settings between two builds, and records launches instead of starting programs.
class TTestMenus : public TKalmoraModuleMenus
{
public:
    bool Export = false;
    bool IsLocked = false;
    // Return value of Integrations; false plays a user without settings.
    bool HasSettings = false;
    TKalmoraGlobalSettings Settings;
    // Numbers for which Granted says yes: module IDs, but also rights that belong to no module
    // here, such as 30080 and 21151.
    QSet<int> Rights;
    QSet<QString> Separators, Quick;
    QStringList IntegrationLines;
    QStringList Launched;
    TKalmoraWordDocuments Documents;
    QStringList ToRemove;

protected:
    bool Locked() const override { return IsLocked; }
    bool SignedIn() const override { return true; }
    const TKalmoraGlobalSettings *GlobalSettings() const override { return &Settings; }
    bool ExportMode() const override { return Export; }
    // Says yes to the permission 0x8000 alone; a request with another value is refused even for a
    // number in Rights.
    bool Granted(int AModuleID, int APermission) const override
    {
        return APermission == 0x8000 && Rights.contains(AModuleID);
    }
    // Asked apart from Granted: the always allowed screens need no right of their own, but are
    // shut when the user holds none at all.
    bool HoldsSomeRight() const override { return !Rights.isEmpty(); }
    // Hands over the lines even when it returns false, so the test without settings shows that the
    // result decides and not an empty list.
    bool Integrations(QStringList &ALines) const override
    {
        ALines = IntegrationLines;
        return HasSettings;
    }
    // The base wants a writable pointer from a const method. The cast is valid because the menus
    // object in the fixture is not const.
    TKalmoraWordDocuments *WordDocuments() const override { return const_cast<TKalmoraWordDocuments *>(&Documents); }
    bool ShellExecute(const QString &ACommand, const QString &AParameters) override
    {
        // Command and parameters are joined by '|', so the place of the split can be checked.
        Launched << ACommand + QLatin1Char('|') + AParameters;
        return true;
    }
    // Stands in for the selection dialog; an empty ToRemove acts like Cancel.
    bool SelectDocumentsToRemove(const QStringList &, const QStringList &, QStringList &ASelected) override
    {
        ASelected = ToRemove;
        return !ToRemove.isEmpty();
    }
    bool MenuSeparator(TKCustomModuleClass AModule) const override
    {
        return Separators.contains(AModule->ModuleName());
    }
    bool QuickAccess(TKCustomModuleClass AModule) const override { return Quick.contains(AModule->ModuleName()); }
};

// A menu as text: items by caption, "-" for separators, submenus in brackets.
QString Describe(const QMenu *AMenu)
{
    // Calls itself for submenus, so a folder without items reads "Tools[]" and nesting shows as
    // nested brackets.
    QStringList parts;
    for (const QAction *a : AMenu->actions()) {
        if (a->isSeparator())
            parts << QStringLiteral("-");
        else if (a->menu())
            parts << a->text() + QLatin1Char('[') + Describe(a->menu()) + QLatin1Char(']');
        else
            parts << a->text();
    }
    return parts.join(QLatin1Char('|'));
}

class ModuleMenus : public ::testing::Test
{
protected:
    // Bar and QuickBar are declared before Menus and so are destroyed after it; Menus holds plain
    // pointers to both.
    QMenuBar Bar;
    TKWinXPBar QuickBar;
    TTestMenus Menus;
    // Looks menus up by category. The menus belong to Bar, not to this map.
    QMap<QString, QMenu *> Top;

    // The program's own screens linked into this test step aside, so the
    // menus hold only the modules above.
    QList<TKCustomModuleClass> Others;

    void SetUp() override
    {
        static const char *const categories[] = {"GENERAL",       "OPERATIONS", "ACTIONS",      "REPORTS", "PDFFORMS",
                                                 "WORDDOCUMENTS", "SETTINGS",   "HOUSEKEEPING", "HELP"};
        // The classes are collected first and unregistered in a second loop, so the registered
        // lists do not change while they are being walked.
        for (const char *name : categories)
            if (const TStringList *registered = TKModuleManager::ModulesByCategory(QString::fromLatin1(name)))
                for (int i = 0; i < registered->Count(); ++i)
                    Others << static_cast<TKCustomModuleClass>(registered->Objects(i));
        for (TKCustomModuleClass m : std::as_const(Others))
            UnregisterModuleClass(m);
        for (TKCustomModuleClass m : TestModules())
            RegisterModuleClass(m);
        for (const char *name : categories) {
            // The category serves as title and as object name; the builder is given just the bar
            // and has to find its menus there.
            QMenu *menu = Bar.addMenu(QString::fromLatin1(name));
            menu->setObjectName(QString::fromLatin1(name));
            Top.insert(QString::fromLatin1(name), menu);
        }
        // An item that no module provides; building the menus must leave it in place.
        Top[QStringLiteral("GENERAL")]->addAction(QStringLiteral("Sign in"));
        // No build happens here. Each test sets its switches first and then calls BuildModuleMenus
        // itself.
        Menus.MainMenu = &Bar;
        Menus.QuickAccessBar = &QuickBar;
    }
    // The registry is shared by the whole test process, so the test modules go and the program's
    // own come back for the tests that follow.
    void TearDown() override
    {
        for (TKCustomModuleClass m : TestModules())
            UnregisterModuleClass(m);
        for (TKCustomModuleClass m : std::as_const(Others))
            RegisterModuleClass(m);
    }
    // The category must be one of those created in SetUp; another name gives a null menu, which
    // Describe would dereference.
    QString Menu(const char *ACategory) const { return Describe(Top.value(QString::fromLatin1(ACategory))); }
    // One "caption/image index" per item, so "Notes/50" is an item called Notes with image 50.
    QStringList QuickItems() const
    {
        QStringList out;
        TKWinXPBarItems &items = const_cast<TKWinXPBar &>(QuickBar).Items();
        for (int i = 0; i < items.Count(); ++i)
            out << items[i]->Caption() + QLatin1Char('/') + QString::number(items[i]->ImageIndex());
        return out;
    }
};

TEST_F(ModuleMenus, CaptionFoldersMakeOneSubmenuInModuleNameOrder)
{
    Menus.BuildModuleMenus();
    // "Clinical\A" and "Clinical\B" split at the backslash and share one submenu. "\Odd" has no
    // folder name before the backslash and stays a plain caption, "Tools\" becomes an empty
    // submenu, and M_T_C without a caption is left out.
    EXPECT_EQ(Menu("ACTIONS"), QStringLiteral("Alpha...|Clinical[A|B]|\\Odd|Tools[]|Flag Client"));
    EXPECT_EQ(Menu("GENERAL"), QStringLiteral("Sign in"));
    // The lookup by module name ignores case. The assertion guards the next line, which
    // dereferences the result.
    ASSERT_NE(Menus.ModuleAction(QStringLiteral("m_t_a")), nullptr);
    EXPECT_EQ(Menus.ModuleAction(QStringLiteral("M_T_A"))->Tag, 91001);
    // A folder without rest belongs to its module; the folder with rest to nobody.
    EXPECT_EQ(Menus.ModuleAction(QStringLiteral("M_T_E")), nullptr);
    // The start values differ from the expected 91005 and 0, so a folder that is missing from
    // Actions fails the test too.
    int toolsTag = 0, clinicalTag = -1;
    for (TKalmoraMenuAction *a : Menus.Actions()) {
        if (a->text() == QLatin1String("Tools"))
            toolsTag = a->Tag;
        if (a->text() == QLatin1String("Clinical"))
            clinicalTag = a->Tag;
    }
    EXPECT_EQ(toolsTag, 91005);
    EXPECT_EQ(clinicalTag, 0);

    // Building again replaces everything.
    const qsizetype count = Menus.Actions().size();
    Menus.BuildModuleMenus();
    EXPECT_EQ(Menus.Actions().size(), count);
    EXPECT_EQ(Menu("ACTIONS"), QStringLiteral("Alpha...|Clinical[A|B]|\\Odd|Tools[]|Flag Client"));
}

TEST_F(ModuleMenus, SeparatorsBeforeNewFoldersAndInsideThem)
{
    // M_T_0 comes first in the menu, and its separator is expected even there, with nothing above
    // it.
    Menus.Separators = {QStringLiteral("M_T_A"), QStringLiteral("M_T_B"), QStringLiteral("M_T_0")};
    Menus.BuildModuleMenus();
    // M_T_A opens the folder: one before it, one inside; M_T_B joins it: only inside.
    EXPECT_EQ(Menu("ACTIONS"), QStringLiteral("-|Alpha...|-|Clinical[-|A|-|B]|\\Odd|Tools[]|Flag Client"));
}

TEST_F(ModuleMenus, ExportScreensOnlyWithTheExportSwitch)
{
    // The rights are there before either build, so the switch is the one thing that differs
    // between the two results.
    Menus.Rights = {90008, 90009};
    Menus.BuildModuleMenus();
    EXPECT_EQ(Menu("HOUSEKEEPING"), QStringLiteral("Pending Tasks"));
    Menus.Export = true;
    Menus.BuildModuleMenus();
    EXPECT_EQ(Menu("HOUSEKEEPING"), QStringLiteral("Export Storage...|Export Progress Note(s)...|Pending Tasks"));
}

// The export switch of the command line reaches the menus.
class TProgramMenus : public TKalmoraModuleMenus
{
public:
    using TKalmoraModuleMenus::ExportMode;
};

TEST(ModuleMenusSwitch, ExportComesFromTheCommandLine)
{
    // "-nover" is the counter-example, a switch that must not turn the export on; both the dash
    // and the slash form must do so.
    for (const QStringList &args : {QStringList{QStringLiteral("-export")}, QStringList{QStringLiteral("/export")},
                                    QStringList{QStringLiteral("-nover")}}) {
        // The menus are not handed the resources, so these must be created first and live through
        // the check.
        TKalmoraGlobalResources resources(args);
        TProgramMenus menus;
        EXPECT_EQ(menus.ExportMode(), !args.contains(QStringLiteral("-nover"))) << args.join(' ').toStdString();
    }
}

TEST_F(ModuleMenus, FeatureSwitches)
{
    Menus.BuildModuleMenus();
    // With default settings Groups, Timesheets, Evaluations, both notes and the older statement
    // screen are missing.
    EXPECT_EQ(Menu("OPERATIONS"), QStringLiteral("Schedule"));
    EXPECT_EQ(Menu("REPORTS"), QStringLiteral("Statements (new)"));

    Menus.Settings.SetGroupEnabled(true);
    Menus.Settings.SetTimeSheetEnabled(true);
    Menus.Settings.SetEMR(true);
    Menus.Settings.SetProgressNoteReportStyle(1);
    // This right joins the settings above for one combined build, so the test does not tell which
    // screen depends on which of them.
    Menus.Rights = {30080};
    Menus.BuildModuleMenus();
    EXPECT_EQ(Menu("OPERATIONS"), QStringLiteral("Groups|Schedule|Timesheets"));
    // One statement screen is expected in each build: M_407_2 before and M_407_1 now. The order
    // follows the module names, M_407_1, M_T_R, TreatmentNote, and not the captions.
    EXPECT_EQ(Menu("REPORTS"), QStringLiteral("Statements|Evaluations|Treatment Note..."));

    // Style 1 gave the treatment note and 0 gives the progress note; the two are not offered
    // together.
    Menus.Settings.SetProgressNoteReportStyle(0);
    Menus.BuildModuleMenus();
    EXPECT_EQ(Menu("REPORTS"), QStringLiteral("Statements|Evaluations|Progress Note..."));
}

TEST_F(ModuleMenus, QuickAccessBarAndIntegrations)
{
    Menus.HasSettings = true;
    // The text before '=' is the caption. The first program has a blank before its '?', so
    // "exercises --client" is the command and "-id 5 -x" the parameters; the second has no '?' and
    // gets none.
    Menus.IntegrationLines = {QStringLiteral("Exercises=exercises --client ?-id 5 -x"),
                              QStringLiteral("Notes=/usr/bin/notes")};
    Menus.Quick = {QStringLiteral("M_T_B")};
    Menus.BuildModuleMenus();
    // Schedule appears although Quick names M_T_B alone, and the integrations follow the modules.
    EXPECT_EQ(QuickItems(), (QStringList{QStringLiteral("Schedule/-1"), QStringLiteral("B/-1"),
                                         QStringLiteral("Exercises/50"), QStringLiteral("Notes/50")}));

    // Integration actions carry the tag -1. A disabled action ignores trigger(), so the launches
    // also show that they are enabled while Rights is empty.
    for (TKalmoraMenuAction *a : Menus.Actions())
        if (a->Tag == -1)
            a->trigger();
    EXPECT_EQ(Menus.Launched, (QStringList{QStringLiteral("exercises --client|-id 5 -x"),
                                           QStringLiteral("/usr/bin/notes|")}));

    // Without user settings the integrations go.
    Menus.HasSettings = false;
    Menus.BuildModuleMenus();
    EXPECT_EQ(QuickItems(), (QStringList{QStringLiteral("Schedule/-1"), QStringLiteral("B/-1")}));
}

// The quick-access items follow the rights as soon as the menus are built:
// a screen the user may not open is shown disabled, not only after the next
// change of screen.
TEST_F(ModuleMenus, QuickAccessItemsFollowTheRightsOnceBuilt)
{
    Menus.Quick = {QStringLiteral("M_T_B")};
    // Writes "+" after the caption of an enabled item and "-" after a disabled one.
    const auto enabled = [&] {
        QStringList out;
        TKWinXPBarItems &items = QuickBar.Items();
        for (int i = 0; i < items.Count(); ++i)
            out << items[i]->Caption() + (items[i]->Enabled() ? QStringLiteral("+") : QStringLiteral("-"));
        return out;
    };
    Menus.BuildModuleMenus();
    EXPECT_EQ(enabled(), (QStringList{QStringLiteral("Schedule-"), QStringLiteral("B-")}));
    // 91017 is Schedule; B has 91002 and stays disabled.
    Menus.Rights = {91017};
    Menus.BuildModuleMenus();
    EXPECT_EQ(enabled(), (QStringList{QStringLiteral("Schedule+"), QStringLiteral("B-")}));
}

// The first '?' after a blank splits the text and later ones stay in the parameters: "  tool  ?a
// ?b" gives "tool" and "a ?b". The command is trimmed when there is a split; without one the text
// comes back as it was, so "tool -x " keeps its last blank.
TEST(IntegrationCommand, SplitAtBlankQuestionMark)
{
    const struct
    {
        const char *Program, *Command, *Parameters;
    } cases[] = {
        {"notepad.exe ?C:\\notes.txt", "notepad.exe", "C:\\notes.txt"},
        {"  tool  ?a ?b", "tool", "a ?b"},
        {"tool?x", "tool?x", ""},
        {"tool -x ", "tool -x ", ""},
    };
    for (const auto &c : cases) {
        QString command, parameters;
        SplitIntegrationCommand(QString::fromLatin1(c.Program), command, parameters);
        EXPECT_EQ(command, QString::fromLatin1(c.Command)) << c.Program;
        EXPECT_EQ(parameters, QString::fromLatin1(c.Parameters)) << c.Program;
    }
}

TEST_F(ModuleMenus, ModuleActionsFollowRightsAndTheLock)
{
    // Without the export switch M_T_X1 would have no action, and the lambda below dereferences
    // what ModuleAction returns.
    Menus.Export = true;
    Menus.Rights = {91000};
    Menus.BuildModuleMenus();
    Menus.UpdateActions();
    const auto enabled = [&](const char *AName) { return Menus.ModuleAction(QString::fromLatin1(AName))->isEnabled(); };
    EXPECT_TRUE(enabled("M_T_0"));
    EXPECT_FALSE(enabled("M_T_A"));
    // An export reads every client's records: offered under its own right (or
    // a screen that shows them), not under any right at all.
    EXPECT_FALSE(enabled("M_T_X1"));
    EXPECT_TRUE(enabled("M_T_X3")); // always allowed
    EXPECT_FALSE(enabled("M_T_F")); // a screen operation without a screen
    Menus.Rights = {91000, 90008};
    // Rights and lock are read again for the existing actions; no new build is needed.
    Menus.UpdateActions();
    EXPECT_TRUE(enabled("M_T_X1"));
    // The lock shuts granted and always allowed screens alike.
    Menus.IsLocked = true;
    Menus.UpdateActions();
    EXPECT_FALSE(enabled("M_T_0"));
    EXPECT_FALSE(enabled("M_T_X3"));
    // At an office that grants the user nothing, the always allowed ones
    // are shut too.
    Menus.IsLocked = false;
    Menus.Rights.clear();
    Menus.UpdateActions();
    EXPECT_FALSE(enabled("M_T_X1"));
    EXPECT_FALSE(enabled("M_T_X3"));
}

TEST_F(ModuleMenus, DocumentsMenuListsTemplatesWithAFile)
{
    // Nothing follows the '=', so this template has no file and must get no item.
    Menus.Documents.Documents().Add(QStringLiteral("Letter="));
    Menus.Documents.Documents().Add(QStringLiteral("Referral=/templates/referral.kmd"));
    QMenu *documents = Top[QStringLiteral("WORDDOCUMENTS")];
    // The menu is filled by this call, without BuildModuleMenus before it.
    Menus.DocumentsMenuPopup(documents);
    EXPECT_EQ(Describe(documents), QStringLiteral("Referral"));
    const QList<QAction *> items = documents->actions();
    // value(0) is null for an empty list and the cast passes that on, so the assertion catches a
    // menu without items.
    auto *referral = qobject_cast<TKalmoraMenuAction *>(items.value(0));
    ASSERT_NE(referral, nullptr);
    // The action carries the template's path in Hint and the ID of TWordIntegration in its tag.
    EXPECT_EQ(referral->Hint, QStringLiteral("/templates/referral.kmd"));
    EXPECT_EQ(referral->Tag, 50020);
    EXPECT_FALSE(referral->isEnabled()); // no screen shows Word documents
    // A second opening must replace the item, not add another.
    Menus.DocumentsMenuPopup(documents);
    EXPECT_EQ(Describe(documents), QStringLiteral("Referral"));
}

TEST_F(ModuleMenus, RemovingDocumentsGoesOnAfterAFailedDeletion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This file is not created, so deleting it fails; it is listed first to put the failure before
    // the deletion that can succeed.
    const QString kept = dir.filePath(QStringLiteral("missing.kmd"));
    const QString removed = dir.filePath(QStringLiteral("letter.kmd"));
    // Opening for writing creates the file, and closing it leaves an empty one to delete.
    QFile file(removed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Menus.Documents.Documents().Add(QStringLiteral("Gone=") + kept);
    Menus.Documents.Documents().Add(QStringLiteral("Letter=") + removed);
    EXPECT_FALSE(Menus.CanRemoveImportedDocuments()) << "no right";
    // Both conditions are needed, this right and at least one template; the last check fails on
    // the second while the right is still held.
    Menus.Rights = {21151};
    ASSERT_TRUE(Menus.CanRemoveImportedDocuments());
    Menus.ToRemove = {kept, removed};
    Menus.RemoveImportedDocuments();
    EXPECT_FALSE(QFile::exists(removed)) << "the failed first file does not stop the second";
    EXPECT_EQ(Menus.Documents.Count(), 0) << "the list is read again next time";
    EXPECT_FALSE(Menus.CanRemoveImportedDocuments()) << "no template left";
}

TEST(RemoveDocumentDialog, OKReturnsTheFilesOfTheCheckedNamesInListOrder)
{
    for (const bool ok : {true, false}) {
        TKalmoraRemoveDocumentDialogForm dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Remove Imported Document(s)"));
        // Queued with delay 0, so it runs once the event loop inside Execute turns, when the list
        // has been filled. Ticking or clicking before Execute would come too early.
        QTimer::singleShot(0, &dialog, [&] {
            // A failed assertion leaves just this lambda. The dialog then stays open until the
            // second timer cancels it.
            ASSERT_EQ(dialog.chklstDocuments->count(), 3);
            // The last entry is ticked before the first, so a result in the order of ticking would
            // differ from the expected list order.
            dialog.chklstDocuments->item(2)->setCheckState(Qt::Checked);
            dialog.chklstDocuments->item(0)->setCheckState(Qt::Checked);
            (ok ? dialog.btnOK : dialog.btnCancel)->click();
        });
        // Never left waiting when the dialog does not react.
        QTimer::singleShot(5000, &dialog, [&] { dialog.btnCancel->click(); });
        // Filled beforehand, so an OK that adds to the list instead of replacing it fails.
        QStringList selected{QStringLiteral("left over")};
        const bool result = dialog.Execute({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                           {QStringLiteral("/t/a.kmd"), QStringLiteral("/t/b.kmd"),
                                            QStringLiteral("/t/c.kmd")},
                                           selected);
        EXPECT_EQ(result, ok);
        if (ok) {
            EXPECT_EQ(selected, (QStringList{QStringLiteral("/t/a.kmd"), QStringLiteral("/t/c.kmd")}));
        }
    }
}

} // namespace
