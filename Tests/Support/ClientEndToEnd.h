// A client signed in to the development server in-process, for end-to-end
// tests of screens: the client's own central data module (no version check,
// no pauses) and a module manager whose server calls go to it, as the main
// window's are. Every message the user would see is kept and fails the test
// at its end. Kept apart from TransportResources.h: that one serves server
// tests too, which do not link the client.
#pragma once

#include "Catalogue/KalmoraServices.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelScrollControl.h"
#include "ListControls/OrbelComboBox.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QCoreApplication>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class TEndToEndResources : public TKalmoraGlobalResources
{
public:
    // ASwitches: start switches of the program beyond "-nover" (say "-export").
    explicit TEndToEndResources(const QStringList &ASwitches = {})
        : TKalmoraGlobalResources(QStringList{QStringLiteral("-nover")} + ASwitches)
    {
        TaskDialogRunner = [this](TKTaskDialog &d) {
            if (AnswerQuestions && d.Title() == QLatin1String("Confirmation"))
                return int(mrYes);
            Shown << d.Instruction() + QLatin1Char('|') + d.Content();
            return int(mrCancel);
        };
        Pause = [](int) {};
        // No network for tests: the workstation's public address would be
        // asked of web services on every sign-in, each lookup stuck until
        // the resolver's five-second time-out where no name server answers.
        // Empty, as a sign-in without a network sends it.
        Client()->PublicIPAddress = [] { return QString(); };
    }
    // Questions are answered yes instead of being kept.
    bool AnswerQuestions = false;
    QStringList Shown;
};

class TClientEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TEndToEndResources> Res;
    std::unique_ptr<TKModuleManager> Manager;
    // The menus the main window builds from the screens (OpenFromMenu).
    std::unique_ptr<QMenuBar> MenuBar;
    std::unique_ptr<TKalmoraModuleMenus> Menus;
    // Host functions (the empty service) the screens call; dropped when unset.
    std::function<void(const QString &AFunc, const QVariantList &Args)> OnHostCall;

    // Signs in once the server (started by the test's SetUp) has its data,
    // through AResources when the test brings its own; call through
    // ASSERT_NO_FATAL_FAILURE.
    void SignIn(const QString &AUser, const QString &APassword, int ALocationID, bool AAnswerQuestions = false,
                std::unique_ptr<TEndToEndResources> AResources = nullptr)
    {
        InstallKalmoraServiceRegistry();
        // As the program does at start: bound check boxes speak the server's Y/N,
        // whichever screen a test opens first.
        CheckBoxTrueString = QStringLiteral("Y");
        CheckBoxFalseString = QStringLiteral("N");
        Res = AResources ? std::move(AResources) : std::make_unique<TEndToEndResources>();
        Res->AnswerQuestions = AAnswerQuestions;
        ASSERT_EQ(Res->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), Server.Port()), 1);
        ASSERT_GT(Res->SignIn(AUser, APassword, ALocationID), 0);
        Manager = std::make_unique<TKModuleManager>();
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Res->CallFunc(AService, AFunc, Args);
            else if (OnHostCall)
                OnHostCall(AFunc, Args);
        };
    }

    // Opens a screen as its menu item does, after finding the item at
    // AMenu > AFolder > AItem of the menus the main window builds.
    template <class T> T *OpenFromMenu(const char *AModule, const char *AMenu, const char *AFolder, const char *AItem)
    {
        TKalmoraMenuAction *action = MainMenus()->ModuleAction(QString::fromLatin1(AModule));
        if (!action) {
            ADD_FAILURE() << AModule << " has no menu item";
            return nullptr;
        }
        EXPECT_EQ(action->text(), QString::fromLatin1(AItem));
        QStringList path;
        for (QObject *o : action->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(o)) {
                if (auto *top = qobject_cast<QMenu *>(menu->parent()))
                    path << top->objectName() + u'/' + menu->title();
                else
                    path << menu->objectName();
            }
        const QString want = AFolder ? QStringLiteral("%1/%2").arg(QString::fromLatin1(AMenu), QString::fromLatin1(AFolder))
                                     : QString::fromLatin1(AMenu);
        EXPECT_EQ(path.join(u'/'), want) << AModule;
        Menus->UpdateActions();
        EXPECT_TRUE(action->isEnabled()) << AModule;
        action->trigger();
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<T *>(module->Form()) : nullptr;
    }

    // The main window's menus, built from the registered screens on first use.
    TKalmoraModuleMenus *MainMenus()
    {
        if (!Menus) {
            MenuBar = std::make_unique<QMenuBar>();
            for (const char *name : {"OPERATIONS", "ACTIONS", "REPORTS", "SETTINGS", "HOUSEKEEPING"})
                MenuBar->addMenu(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
            Menus = std::make_unique<TKalmoraModuleMenus>();
            Menus->MainMenu = MenuBar.get();
            Menus->ModuleMgr = Manager.get();
            Menus->BuildModuleMenus();
        }
        return Menus.get();
    }

    // Opens a screen by name, shows its form and lets it paint; null when
    // the screen is not of type T.
    template <class T> T *ShowScreen(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<T *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QCoreApplication::processEvents();
        }
        return form;
    }

    // Chooses the item of that data in a plain combo as a user's pick does.
    static void Choose(QComboBox *ABox, const QVariant &AValue)
    {
        const int index = ABox->findData(AValue);
        ASSERT_GE(index, 0) << AValue.toString().toStdString();
        ABox->setCurrentIndex(index);
        emit ABox->activated(index);
    }

    // Picks the line of that value from the combo's open list, as the user does.
    static void PickFromList(TKComboBox *ABox, const QString &AValue)
    {
        ABox->DropDown();
        TKComboBoxDropDownList *list = ABox->DropDownList();
        ASSERT_TRUE(list);
        for (int i = 0; i < list->Items()->Count(); ++i)
            if (TKCustomComboBox::ValuePart(list->Items()->Strings(i)) == AValue)
                list->SetItemIndex(i);
        ABox->AcceptListSelection();
    }

    // With KALMORA_SCREENSHOT_DIR set (scripts/screenshots.sh), a screen is
    // saved there as a picture (at ASize when one is given).
    static void SaveShot(QWidget *AWidget, const char *AName, const QSize &ASize = QSize())
    {
        const QString dir = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR");
        if (dir.isEmpty() || !AWidget)
            return;
        if (ASize.isValid())
            AWidget->resize(ASize);
        // Shown, as on the user's screen: a hidden screen leaves its grids'
        // scroll bars where they stood at its first, smaller size.
        const bool hidden = AWidget->isHidden();
        // Shown again for a later picture: the user saw the screen's showing
        // once, so pages its OnShow picks (a settings dialog opens on its
        // first) give way to those the test chose since.
        QList<QPair<QPointer<TKCustomPageControl>, QPointer<TKCustomPage>>> chosen;
        if (hidden && AWidget->property("KalmoraShotTaken").toBool())
            for (TKCustomPageControl *control : AWidget->findChildren<TKCustomPageControl *>())
                chosen.append({control, control->ActivePage()});
        AWidget->show();
        AWidget->setProperty("KalmoraShotTaken", true);
        for (const auto &[control, page] : std::as_const(chosen))
            if (control && page)
                control->SetActivePage(page);
        // A first paint, then the event loop: grids fit their columns to their
        // content after their first paint, as the user sees them.
        const QPointer<QWidget> widget(AWidget);
        AWidget->grab();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (widget)
            widget->grab().save(dir + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".png"));
        if (widget && hidden)
            widget->hide();
    }

    // Every cell of the grid's visible text columns shows whole (its column
    // at least as wide as its text), checked as the user sees the grid: its
    // screen shown at ASize and painted once, so the columns are fitted.
    static void ExpectWholeCells(QWidget *AScreen, const QSize &ASize, TKCustomGridControl *AGrid)
    {
        AScreen->resize(ASize);
        AScreen->show();
        AScreen->grab();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ASSERT_GT(AGrid->RowCount(), 0);
        for (int c = 0; c < AGrid->Columns()->Count(); ++c) {
            TKCustomColumn *column = AGrid->Columns()->GetItem(c);
            if (!column->Visible() || column->ColumnType() != kctText)
                continue;
            for (int row = 0; row < AGrid->RowCount(); ++row)
                EXPECT_GE(column->Width(), AGrid->MeasureCellText(c, row))
                    << column->Header()->Caption().toStdString() << ": " << AGrid->Cells(c, row).toStdString();
        }
        int width = 0;
        for (int c = 0; c < AGrid->Columns()->Count(); ++c)
            if (const TKCustomColumn *column = AGrid->Columns()->GetItem(c); column->Visible())
                width += column->Width();
        if (width > AGrid->InnerWidth()) { // the columns past the edge stay within reach
            EXPECT_GT(AGrid->HorzScrollBar()->Max(), 0);
        }
    }

    // The stored rows a condition picks, every column as the database holds
    // it ("COLUMN=value" lines, ID order), to compare rows before and after a
    // step byte for byte.
    QString RowsText(const QString &ATable, const QString &AWhere, const QVariantList &ABinds = {})
    {
        QStringList lines;
        Server.Run([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY 1").arg(ATable, AWhere));
            for (const QVariant &b : ABinds)
                q.addBindValue(b);
            if (!q.exec())
                return;
            while (q.next()) {
                QStringList cells;
                const QSqlRecord r = q.record();
                for (int c = 0; c < r.count(); ++c)
                    cells << r.fieldName(c) + u'=' + (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
                lines << cells.join(u'|');
            }
        });
        return lines.join(u'\n');
    }

    // The signed-in user holds exactly these screens' rights, all of them, at
    // the main office from now on.
    void Rights(const QList<int> &AModules)
    {
        TMemTable t;
        t.FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t.FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t.CreateDataSet();
        for (const int m : AModules) {
            t.Append();
            t.FieldByName(QStringLiteral("SECURITY_ID"))->SetAsString(QStringLiteral("1.%1").arg(m));
            t.FieldByName(QStringLiteral("PRIVILEGE"))->SetAsInteger(0xFFFF);
            t.Post();
        }
        t.First();
        Res->User()->LoadPermissions(&t);
    }

    void TearDown() override
    {
        Menus.reset();
        MenuBar.reset();
        Manager.reset();
        if (Res) {
            for (const QString &m : Res->Shown)
                ADD_FAILURE() << m.toStdString();
            Res->SignOut();
            Res.reset();
        }
        Server.Stop();
    }
};
