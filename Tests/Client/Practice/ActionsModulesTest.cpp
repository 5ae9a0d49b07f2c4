// The Actions menu: its eighteen modules in their order with their keys,
// every entry disabled on a screen that publishes none of the functions, an
// entry enabled and run with 0 on a screen that publishes its function, and
// a submenu filled from the screen's actions for the module.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Practice/KalmoraActionsModules.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "StringList.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace ActionsModulesTestLocal {

class TFakeActionScreenForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TFakeActionScreenForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraEmbeddedModuleForm(AOwner, AParent)
    {
        Transfers = new TCustomActionList(this);
        Transfers->Add(QStringLiteral("actToIncident"), QStringLiteral("To incident 2"));
        Transfers->Add(QStringLiteral("actSep"), QStringLiteral("-"));
        Transfers->Add(QStringLiteral("actToClient"), QStringLiteral("To client"));
    }
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args)
    {
        Calls << Args.value(0).toInt();
        return true;
    }
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override
    {
        return ModuleID == 90001 ? Transfers : TKalmoraEmbeddedModuleForm::ModuleActions(ModuleID, AAction);
    }
    QList<int> Calls;
    TCustomActionList *Transfers = nullptr;
};

class TFakeActionScreen : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 91900; }
    static QString ModuleName() { return QStringLiteral("M_T_PAY"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TFakeActionScreenForm>(); }
};

class TActionMenus : public TKalmoraModuleMenus
{
protected:
    bool SignedIn() const override { return true; }
    bool Granted(int, int) const override { return true; }
};

// The registered "ACTIONS" modules that run a function of the active screen.
QStringList ActionModuleNames()
{
    QStringList names;
    const TStringList *registered = TKModuleManager::ModulesByCategory(QStringLiteral("ACTIONS"));
    for (int i = 0; registered && i < registered->Count(); ++i)
        if (const auto m = static_cast<TKCustomModuleClass>(registered->Objects(i)); m && !m->Func().isEmpty())
            names << m->ModuleName();
    return names;
}

} // namespace ActionsModulesTestLocal

using ActionsModulesTestLocal::ActionModuleNames;
using ActionsModulesTestLocal::TActionMenus;
using ActionsModulesTestLocal::TFakeActionScreen;
using ActionsModulesTestLocal::TFakeActionScreenForm;

TEST(ActionsModules, RegisteredWithTheirKeysAndSharedReceiptID)
{
    EXPECT_EQ(ModuleClassOf<TKalmoraNewTreatmentModule>()->HotKey(), QStringLiteral("F10"));
    EXPECT_EQ(ModuleClassOf<TKalmoraProduceInvoiceModule>()->HotKey(), QStringLiteral("F11"));
    EXPECT_EQ(ModuleClassOf<TKalmoraProducePaymentModule>()->HotKey(), QStringLiteral("F12"));
    // The two receipt entries share an ID and are told apart by group.
    EXPECT_EQ(TKModuleManager::ModuleByID(20070, 1), ModuleClassOf<TKalmoraProduceReceiptModule>());
    EXPECT_EQ(TKModuleManager::ModuleByID(20070, 2), ModuleClassOf<TKalmoraProducePaymentReceiptModule>());
    EXPECT_EQ(ModuleClassOf<TKalmoraDisconnectWiredClient>()->ModuleName(), QStringLiteral("M_C_D"));
    // Every action above runs a function of the active screen, and only once.
    QStringList names = ActionModuleNames();
    for (const auto m :
         {ModuleClassOf<TKalmoraNewTreatmentModule>(), ModuleClassOf<TKalmoraProduceInvoiceModule>(),
          ModuleClassOf<TKalmoraProducePaymentModule>(), ModuleClassOf<TKalmoraProduceReceiptModule>(),
          ModuleClassOf<TKalmoraProducePaymentReceiptModule>(), ModuleClassOf<TKalmoraDisconnectWiredClient>()})
        EXPECT_EQ(names.count(m->ModuleName()), 1) << m->ModuleName().toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("M_B_C")));
    EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST(ActionsModules, MenuFollowsTheFunctionsOfTheActiveScreen)
{
    static TKModuleRegistrar<TFakeActionScreen> fake;
    TScreenHost host;
    QMenuBar bar;
    QMenu *actions = bar.addMenu(QStringLiteral("Actions"));
    actions->setObjectName(QStringLiteral("ACTIONS"));
    TActionMenus menus;
    menus.MainMenu = &bar;
    menus.ModuleMgr = host.Manager.get();
    menus.BuildModuleMenus();
    ASSERT_NE(menus.ModuleAction(QStringLiteral("M_B_3")), nullptr);

    // A code-table list publishes none of them.
    host.Open(QStringLiteral("M_1_1"));
    menus.UpdateActions();
    const QStringList functions = ActionModuleNames();
    for (const QString &name : functions) {
        if (TKalmoraMenuAction *a = menus.ModuleAction(name)) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }

    // A screen publishing "ProducePayments" enables "Payments..." alone.
    host.Open(QStringLiteral("M_T_PAY"));
    auto *form = qobject_cast<TFakeActionScreenForm *>(host.Manager->ActiveForm());
    ASSERT_NE(form, nullptr);
    menus.UpdateActions();
    TKalmoraMenuAction *payments = menus.ModuleAction(QStringLiteral("M_B_3"));
    EXPECT_EQ(payments->text(), QStringLiteral("Payments..."));
    EXPECT_TRUE(payments->isEnabled());
    EXPECT_FALSE(menus.ModuleAction(QStringLiteral("M_B_1"))->isEnabled());
    form->Calls.clear();
    payments->trigger();
    EXPECT_EQ(form->Calls, QList<int>{0});

    // The transfer submenu lists the screen's actions for 90001.
    QMenu *transfer = nullptr;
    for (QAction *a : actions->actions())
        if (a->menu() && a->text() == QLatin1String("Transfer Progress notes/Document(s)..."))
            transfer = a->menu();
    ASSERT_NE(transfer, nullptr);
    menus.FolderMenuPopup(transfer);
    QStringList items;
    for (QAction *a : transfer->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"To incident 2", "-", "To client"}));
}

#include "ActionsModulesTest.moc"
