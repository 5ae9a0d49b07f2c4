// The registry of the report modules: a module class answers from its row,
// a second class of a registered name is refused, rows register under their
// ID and group index (or by name only), and the Reports menu built from the
// rows groups and filters them as the practice's switches and rights say.
#include "Containers/OrbelWinXPBar.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.h"
#include "Kit/Report.Modules.h"
#include "Modules/Scheduling/Report.UI.PatientFallOff.h"
#include "Shell/KalmoraModuleMenus.h"
#include "StringList.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <gtest/gtest.h>

namespace ReportModulesTestLocal {

// A module class made from a row of the registry at run time.
class TRowModuleClass final : public TKCustomModuleClassInfo
{
public:
    explicit TRowModuleClass(const TKalmoraReportModuleRow &ARow)
        : Row(ARow)
    {
    }
    // A reference, not a copy: the row must outlive this object, so build it from the registry's
    // own rows and not from a temporary.
    const TKalmoraReportModuleRow &Row;
    int ID() const override { return Row.ID; }
    int GroupIndex() const override { return Row.GroupIndex; }
    // Category and caption go through the registry's helpers, as the row's own fields are not the
    // finished text; the numbers and the name are taken from the row as they stand.
    QString Category() const override { return KalmoraReportModuleCategory(Row); }
    QString Caption() const override { return KalmoraReportModuleCaption(Row); }
    QString HotKey() const override { return {}; }
    int GroupID() const override { return Row.GroupID; }
    QString Func() const override { return {}; }
    TKCustomModuleFormClass FormClass() const override { return nullptr; }
    QString ModuleName() const override { return QLatin1String(Row.ModuleName); }
    // These objects share one meta object, so a lookup by meta object cannot tell them apart. With
    // no form class and a Create that returns null, they serve for registering, finding and
    // listing in menus, not for opening.
    const QMetaObject *MetaObject() const override { return &TKalmoraCustomReportModule::staticMetaObject; }
    TKCustomModule *Create(QObject *) const override { return nullptr; }
};

// A second class under the fall-off report's name.
class TSecondFallOffModule : public TKalmoraTableReportModule<"m_422", TKalmoraPatientFallOffReportModuleForm>
{
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

// The menu builder with its session answers taken from plain members. Set Settings and Rights
// before BuildModuleMenus, since the overrides below are what the build has to go by.
class TTestMenus : public TKalmoraModuleMenus
{
public:
    TKalmoraGlobalSettings Settings;
    QSet<int> Rights;
    TKalmoraWordDocuments Documents;

protected:
    bool Locked() const override { return false; }
    bool SignedIn() const override { return true; }
    const TKalmoraGlobalSettings *GlobalSettings() const override { return &Settings; }
    bool ExportMode() const override { return false; }
    bool Granted(int AModuleID, int APermission) const override
    {
        // A right counts for the access permission alone: asked for another permission, this
        // answers no even when the module's ID is in Rights.
        return APermission == KALMORA_PERMISSION_ACCESS && Rights.contains(AModuleID);
    }
    bool Integrations(QStringList &) const override { return false; }
    // The override is const but hands out a changeable pointer, hence the cast. The list stays
    // owned by this object and must not be used after it.
    TKalmoraWordDocuments *WordDocuments() const override { return const_cast<TKalmoraWordDocuments *>(&Documents); }
};

// Every report module of the registry, registered in place of the program's own.
class ReportModules : public ::testing::Test
{
protected:
    // Registration takes the raw pointers, so the objects are held through unique_ptr: their
    // addresses stay the same while the vector grows. They have to be unregistered before the
    // fixture is destroyed.
    std::vector<std::unique_ptr<TRowModuleClass>> Rows;
    QList<TKCustomModuleClass> Program;

    void SetUp() override
    {
        // Collects first and unregisters in a second loop, so the walk does not depend on whether
        // unregistering changes the list it runs over. A class is taken if its name has a row or
        // its category is REPORTS in either letter case; the name test also catches rows without a
        // category.
        for (TKCustomModuleClass m : RegisteredModuleClasses())
            if (FindKalmoraReportModuleRow(m->ModuleName()) || m->Category().compare(u"REPORTS", Qt::CaseInsensitive) == 0)
                Program << m;
        for (TKCustomModuleClass m : std::as_const(Program))
            UnregisterModuleClass(m);
        // Has to come after the removal above: a row class bears the same name as the program's
        // class for that row, and a name already registered is refused with an exception.
        for (const TKalmoraReportModuleRow &row : KalmoraReportModuleRows()) {
            Rows.push_back(std::make_unique<TRowModuleClass>(row));
            RegisterModuleClass(Rows.back().get());
        }
    }
    void TearDown() override
    {
        // The reverse of SetUp, in this order: the row classes must leave first, or putting the
        // program's classes back would meet the same names and be refused. It also ends the
        // registry's hold on the objects before Rows frees them.
        for (const auto &r : Rows)
            UnregisterModuleClass(r.get());
        for (TKCustomModuleClass m : std::as_const(Program))
            RegisterModuleClass(m);
    }
};

} // namespace ReportModulesTestLocal

using namespace ReportModulesTestLocal;

TEST(ReportModuleClass, TheFallOffModuleAnswersFromItsRowAndItsNameIsTakenOnce)
{
    const TKCustomModuleClass fallOff = ModuleClassOf<TKalmoraPatientFallOffReportModule>();
    EXPECT_EQ(fallOff->ModuleName(), QStringLiteral("M_422"));
    EXPECT_EQ(fallOff->ID(), 30190);
    EXPECT_EQ(fallOff->Category(), QStringLiteral("REPORTS"));
    EXPECT_EQ(fallOff->Caption(), QStringLiteral("Scheduling\\Patient Fall-Off Report..."));
    EXPECT_EQ(fallOff->FormClass(), ModuleFormClassOf<TKalmoraPatientFallOffReportModuleForm>());
    ASSERT_TRUE(IsModuleNameRegistered(QStringLiteral("M_422")));
    // The second class is declared with "m_422" in lower case, yet the clash is reported as M_422,
    // so a change of letter case does not make a new name. Without the ADD_FAILURE the test would
    // pass when nothing is thrown.
    try {
        RegisterModuleClass(ModuleClassOf<TSecondFallOffModule>());
        ADD_FAILURE() << "a second M_422 was taken";
    } catch (const ECustomModuleException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Duplicated Module <M_422>"));
    }
    // The refused registration must not have displaced the first class.
    EXPECT_EQ(FindModuleClass(&TKalmoraPatientFallOffReportModule::staticMetaObject), fallOff);
}

TEST_F(ReportModules, RowsRegisterUnderIDAndGroupIndexOrByNameOnly)
{
    // Two rows share ID 30181 and differ in group index: 1 gives ProgressNote, 2 gives
    // TreatmentNote. Index 0 stays free, so an ID alone does not stand for a module here.
    EXPECT_EQ(TKModuleManager::ModuleByID(30181, 1)->ModuleName(), QStringLiteral("ProgressNote"));
    EXPECT_EQ(TKModuleManager::ModuleByID(30181, 2)->ModuleName(), QStringLiteral("TreatmentNote"));
    EXPECT_FALSE(IsModuleIDRegistered(30181, 0));
    EXPECT_TRUE(IsModuleNameRegistered(QStringLiteral("PaymentReceipt")));
    EXPECT_FALSE(IsModuleIDRegistered(-1, 0));
    // A row without a category is reached by name only; the others are reports.
    EXPECT_EQ(KalmoraReportModuleCategory(KalmoraReportModuleRow(u"BodyParts")), QString());
    // The result is null when the category is unknown, hence the assertion before Count() is read
    // from it.
    const TStringList *reports = TKModuleManager::ModulesByCategory(QStringLiteral("REPORTS"));
    ASSERT_TRUE(reports);
    // Every row of a report category registers under it.
    int categorised = 0;
    // The expected number is counted from the rows, so a new report row needs no edit here. The
    // check for more than zero keeps two empty sides from passing as equal. The equality also
    // relies on SetUp having taken the program's own REPORTS classes out.
    for (const TKalmoraReportModuleRow &row : KalmoraReportModuleRows())
        categorised += KalmoraReportModuleCategory(row) == QLatin1String("REPORTS") ? 1 : 0;
    EXPECT_GT(categorised, 0);
    EXPECT_EQ(reports->Count(), categorised);
    EXPECT_EQ(KalmoraReportModuleTemplates(KalmoraReportModuleRow(u"M_412")),
              (QStringList{QStringLiteral("TherapyService"), QStringLiteral("Revenue")}));
}

TEST_F(ReportModules, TheReportsMenuFollowsTheSwitchesAndTheCompensationRight)
{
    QMenuBar bar;
    QMenu *menu = bar.addMenu(QStringLiteral("Reports"));
    menu->setObjectName(QStringLiteral("REPORTS"));
    struct
    {
        // What the cases pin down: with EMR on, note style 0 shows ProgressNote and M_407_1, and
        // style 1 shows TreatmentNote and M_407_2 instead. With EMR off neither note is shown and
        // M_407_2 is. M_431 is expected in the case holding right 30080 and hidden in the first;
        // the third leaves it unchecked.
        bool EMR;
        int NoteStyle;
        bool Compensation;
        QStringList Shown, Hidden;
    } cases[] = {
        {false, 0, false, {"M_422", "M_407_2", "M_428"}, {"M_431", "ProgressNote", "TreatmentNote", "M_407_1"}},
        {true, 0, true, {"M_431", "ProgressNote", "M_407_1"}, {"TreatmentNote", "M_407_2"}},
        {true, 1, false, {"TreatmentNote", "M_407_2"}, {"ProgressNote", "M_407_1"}},
    };
    for (const auto &c : cases) {
        // A fresh builder for each case but the same bar and menu, so the later builds work on a
        // menu that has been built before.
        TTestMenus menus;
        menus.MainMenu = &bar;
        menus.Settings.SetEMR(c.EMR);
        menus.Settings.SetProgressNoteReportStyle(c.NoteStyle);
        if (c.Compensation)
            menus.Rights = {30080};
        menus.BuildModuleMenus();
        for (const QString &name : c.Shown)
            EXPECT_TRUE(menus.ModuleAction(name)) << name.toStdString() << " EMR " << c.EMR;
        for (const QString &name : c.Hidden)
            EXPECT_FALSE(menus.ModuleAction(name)) << name.toStdString() << " EMR " << c.EMR;
        // The fall-off report under its group; the clinical group shows one "&".
        QMap<QString, QAction *> folders;
        // Keyed by iconText, which Qt derives from the text by dropping mnemonic marks: a title
        // written "Tasks && Clinical" is found as "Tasks & Clinical".
        for (QAction *a : menu->actions())
            if (a->menu())
                folders.insert(a->iconText(), a);
        ASSERT_TRUE(folders.contains(QStringLiteral("Tasks & Clinical")));
        ASSERT_TRUE(folders.contains(QStringLiteral("Scheduling")));
        QStringList scheduling;
        // Read by text() this time, because iconText would also drop the trailing dots of the
        // caption.
        for (const QAction *a : folders.value(QStringLiteral("Scheduling"))->menu()->actions())
            scheduling << a->text();
        EXPECT_TRUE(scheduling.contains(QStringLiteral("Patient Fall-Off Report..."))) << scheduling.join('|').toStdString();
    }
}
