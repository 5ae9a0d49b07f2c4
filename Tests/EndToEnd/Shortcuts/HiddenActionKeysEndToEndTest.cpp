// Keys of a screen's actions pressed in the real main window, each screen
// opened from its menu item: the shown ones and the hidden ones ("Search" on
// F3 of the lists, which no toolbar or menu carries) run on their key.
#include "../ClinicDaySchedule/ClinicDayMainWindow.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Clinical/KalmoraDocumentModule.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraListModule.h"

#include <QKeySequence>
#include <QMap>
#include <QSet>
#include <QLineEdit>
#include <iostream>

namespace HiddenActionKeysEndToEndTestLocal {

using ClinicDayMainWindow::TMainWindowDay;

class HiddenActionKeys : public TMainWindowDay
{
protected:
    // Makes the main window the active one, as the user's click does, and
    // waits until the window system has said so.
    void Activate()
    {
        QApplication::setActiveWindow(W.get());
        ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == W.get(); }));
        Settle();
    }
    // Runs what the window and its screen posted to themselves so far (a
    // shown screen hears of its showing, then of its activation, each
    // posted by the one before), by a posted mark of our own that comes
    // after them.
    void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            bool reached = false;
            QMetaObject::invokeMethod(W.get(), [&reached] { reached = true; }, Qt::QueuedConnection);
            ASSERT_TRUE(WaitFor([&reached] { return reached; }));
        }
    }
    // Opens a screen from its menu item and waits until it has loaded: a
    // list reads its rows in the background and keeps the main window
    // suspended (every key and menu item held) until they arrive.
    TKalmoraEmbeddedModuleForm *OpenLoaded(const QString &AModuleName)
    {
        auto *screen = OpenScreen<TKalmoraEmbeddedModuleForm>(AModuleName);
        if (!screen)
            return nullptr;
        Settle();
        EXPECT_TRUE(WaitFor([&] { return !screen->IsUpdating() && !W->FLocked; }))
            << AModuleName.toStdString() << " is still loading";
        Settle();
        return screen;
    }
    // The widget of the main window a key goes to: its focus widget once the
    // screen has been given the focus (the window itself when nothing in it
    // takes it). Read from the window, so that it holds whether or not the
    // window system made the window active.
    QWidget *KeyTarget(QWidget *AScreen) const
    {
        QWidget *focus = W->focusWidget();
        if (!focus || (focus != AScreen && !AScreen->isAncestorOf(focus))) {
            AScreen->setFocus(Qt::OtherFocusReason);
            focus = W->focusWidget();
        }
        return focus ? focus : W.get();
    }
    // Presses AKey in the active main window (a screen's wait box, shown
    // while it loaded, may have taken the activation with it).
    void PressOn(QWidget *AScreen, const QKeySequence &AKey)
    {
        ASSERT_NO_FATAL_FAILURE(Activate());
        const QKeyCombination key = AKey[0];
        QTest::keyClick(KeyTarget(AScreen), key.key(), key.keyboardModifiers());
        Settle();
    }
    // Whether a shown action or menu item of the main window carries AKey.
    bool ShownOwner(const QKeySequence &AKey) const
    {
        for (const QAction *a : W->findChildren<QAction *>())
            if (a->isVisible() && !a->associatedObjects().isEmpty() && a->shortcuts().contains(AKey))
                return true;
        return false;
    }
    static bool IsCommandKey(const QKeySequence &AKey)
    {
        const QKeyCombination k = AKey[0];
        return (k.key() >= Qt::Key_F1 && k.key() <= Qt::Key_F35)
               || (k.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }
};

TEST_F(HiddenActionKeys, SearchKeyOfAListMovesTheFocusToItsSearchBox)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    const struct
    {
        const char *Module, *SearchBox;
    } lists[] = {{"M_A_1", "edtName"}, {"M_5_5", "edtCode"}};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.Module);
        auto *screen = OpenLoaded(QString::fromLatin1(list.Module));
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(Activate());
        // The user is in the list's rows when pressing the key.
        auto *grid = screen->findChild<QWidget *>(QStringLiteral("grdList"));
        ASSERT_TRUE(grid);
        grid->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitFor([grid] { return grid->hasFocus(); }));
        PressOn(screen, QKeySequence(Qt::Key_F3));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_TRUE(screen->isAncestorOf(focus) && qobject_cast<QLineEdit *>(focus)
                    && focus->objectName() == QLatin1String(list.SearchBox))
            << "F3 moves the focus to the search box, not " << focus->objectName().toStdString();
    }
}

// The record screens, opened on a demo record as their lists open them.
const struct
{
    const char *Module, *IDContext, *OpenSql;
} RecordScreens[] = {
    {"M_0_1", "ClientID", "SELECT 101"},
    {"M_0_B", "PayorID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_C", "ProviderID", "SELECT MIN(ID) FROM PROVIDER"},
    {"M_0_5", "DoctorID", "SELECT MIN(ID) FROM DOCTOR"},
    {"M_0_A", "ContactID", "SELECT MIN(ID) FROM OTHER"},
    {"M_0_9", "LocationID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'LO' AND COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_7", "FeeID", "SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'"},
    {"M_0_8", "FeeID", "SELECT MIN(ID) FROM FEE WHERE IS_PACKAGE = 'Y'"},
    {"M_0_G", "ResourceID", "SELECT MIN(ID) FROM RESOURCE"},
    {"M_X_3", "WaitingListID", "SELECT MIN(ID) FROM WAITING_LIST"},
    {"M_0_V", "RoleID", "SELECT MIN(ID) FROM KALMORA_ROLES"},
};

// The screens no menu item opens (views, notes and documents opened from a
// client, a payor or a contact), each on a demo record.
const struct
{
    const char *Module;
    QList<QPair<const char *, const char *>> Contexts;
} OpenedFromOthers[] = {
    {"M_0_2", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_0_3", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_0_4", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_0_I", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_0_O", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_X_C", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_X_1", {{"ClientID", "SELECT 101"}, {"IncidentID", "SELECT 301"}}},
    {"M_0_D", {{"PayorID", "SELECT 251"}, {"LocationID", "SELECT 1"}}},
    {"M_0_E", {{"PayorID", "SELECT 251"}, {"LocationID", "SELECT 1"}}},
    {"M_0_F", {{"PayorID", "SELECT 251"}, {"LocationID", "SELECT 1"}}},
    {"M_0_X", {{"ContactID", "SELECT 251"}}},
    {"M_X_A", {{"ContactID", "SELECT 251"}}},
    {"M_5_6", {{"LocationID", "SELECT 1"}}},
    {"M_A_5", {}},
    {"M_X_4", {{"GID", "SELECT MIN(GROUP_ID) FROM GROUP_MEMBER"}}},
    // The document screens, on the demo client's document of their kind.
    {"M_0_P", {{"DocumentID", "%document"}, {"ClientID", "SELECT 101"}}},
    {"M_0_Q", {{"DocumentID", "%document"}, {"ClientID", "SELECT 101"}}},
    {"M_0_R", {{"DocumentID", "%document"}, {"ClientID", "SELECT 101"}}},
    {"M_0_S", {{"DocumentID", "%document"}, {"ClientID", "SELECT 101"}}},
    {"M_0_T", {{"DocumentID", "%document"}, {"ClientID", "SELECT 101"}}},
    {"M_X_E", {{"DocumentID", "SELECT 60400"}, {"ClientID", "SELECT 101"}}},
    {"M_0_J", {{"ProgressNoteID", "SELECT MIN(P.ID) FROM PROGRESS_NOTE P JOIN INCIDENT I ON I.ID = P.INCIDENT_ID WHERE I.CLIENT_ID = 101"}, {"ClientID", "SELECT 101"}}},
};

TEST_F(HiddenActionKeys, EveryKeyOfEveryScreensActionsRunsItInTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    ASSERT_NO_FATAL_FAILURE(Activate());
    QStringList failures;
    int screens = 0, actions = 0, hidden = 0;
    QStringList searched; // the lists whose F3 "Search" ran
    // What the walk did not press, each with its reason: printed with the counts.
    QMap<QString, QStringList> leftOut;
    QSet<QString> opened; // the record screens, opened on a record below
    for (const auto &r : RecordScreens)
        opened << QString::fromLatin1(r.Module);
    for (const auto &o : OpenedFromOthers)
        opened << QString::fromLatin1(o.Module);
    // Presses the key of every keyed action of the screen showing.
    const auto pressAll = [&](TKalmoraEmbeddedModuleForm *AScreen, const QString &AModule) {
        bool covered = false;
        for (TCustomAction *action : AScreen->actPublics->List()) {
            const QKeySequence key = action->shortcut();
            if (key.isEmpty())
                continue;
            const QString named = QStringLiteral("%1 %2 on %3").arg(AModule, action->objectName(), key.toString());
            if (!IsCommandKey(key)) {
                leftOut[QStringLiteral("a key the focused control takes itself (Enter, Delete, Insert, letters)")] << named;
                continue;
            }
            if (!action->isVisible() && ShownOwner(key)) {
                leftOut[QStringLiteral("hidden, its key held by a shown action of the window")] << named;
                continue;
            }
            // In a list the user has a row flagged and the rows focused, as
            // the keys of its row actions ask.
            if (auto *list = qobject_cast<TKalmoraListModuleForm *>(AScreen); list && list->grdList && !list->grdList->IsEmpty()) {
                list->grdList->setFocus(Qt::MouseFocusReason);
                if (list->actSelectCurrent && list->Selections()->Count() == 0)
                    list->actSelectCurrent->Execute();
            }
            // The screen's own rule says whether the action may run now.
            action->Update();
            const bool may = action->Enabled();
            int runs = 0;
            const auto run = action->OnExecute;
            action->OnExecute = [&runs](TCustomAction *) { ++runs; };
            PressOn(AScreen, key);
            action->OnExecute = run;
            const QString what = QStringLiteral("%1 %2 on %3%4").arg(AModule, action->objectName(), key.toString(),
                                                                    action->isVisible() ? QString() : QStringLiteral(" (hidden)"));
            if (runs != (may ? 1 : 0))
                failures << QStringLiteral("%1 ran %2 times (may run: %3)").arg(what).arg(runs).arg(may);
            if (!may)
                leftOut[QStringLiteral("pressed while its screen's rule kept it off (it must not run, and did not)")] << what;
            if (runs == 1 && key == QKeySequence(Qt::Key_F3))
                searched << AModule;
            ++actions;
            hidden += !action->isVisible();
            covered = true;
        }
        screens += covered;
    };
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(c->ModuleName());
        if (!c->FormClass())
            continue;
        // Only screens of the work space with an action on a key.
        bool keyed = false;
        {
            std::unique_ptr<QWidget> probe(c->FormClass()->Create(nullptr, nullptr));
            if (auto *f = qobject_cast<TKalmoraEmbeddedModuleForm *>(probe.get()); f && f->actPublics)
                for (TCustomAction *a : f->actPublics->List())
                    keyed = keyed || (!a->shortcut().isEmpty() && IsCommandKey(a->shortcut()));
        }
        if (!keyed)
            continue;
        if (!item) {
            if (!opened.contains(c->ModuleName()))
                leftOut[QStringLiteral("screen no menu item opens, without a record to open it on here")] << c->ModuleName();
            continue;
        }
        W->ModuleMenus->UpdateActions();
        if (!item->isEnabled()) {
            leftOut[QStringLiteral("screen whose menu item is off for the demo administrator")] << c->ModuleName();
            continue;
        }
        auto *screen = OpenLoaded(c->ModuleName());
        if (screen && screen->actPublics)
            pressAll(screen, c->ModuleName());
    }
    // A screen of the registry by its name, and a screen shown on a record and
    // its keys pressed.
    const auto classOf = [](const QString &AModule) -> TKCustomModuleClass {
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (c->ModuleName() == AModule)
                return c;
        return nullptr;
    };
    const auto showAndPress = [&](const QString &AModule, const QStringList &AParams, const QVariantList &AArgs) {
        W->ModuleMgr->ShowModule(AModule, AParams, AArgs);
        TKCustomModule *m = W->ModuleMgr->ActiveModule();
        auto *screen = m ? qobject_cast<TKalmoraEmbeddedModuleForm *>(m->Form()) : nullptr;
        ASSERT_TRUE(screen);
        Settle();
        EXPECT_TRUE(WaitFor([&] { return !screen->IsUpdating() && !W->FLocked; }));
        if (screen->actPublics)
            pressAll(screen, AModule);
    };
    for (const auto &r : RecordScreens) {
        SCOPED_TRACE(r.Module);
        const QString module = QString::fromLatin1(r.Module);
        const TKCustomModuleClass cls = classOf(module);
        ASSERT_TRUE(cls);
        QStringList params{QString::fromLatin1(r.IDContext)};
        QVariantList args{Server.Scalar(QString::fromLatin1(r.OpenSql)).toInt()};
        if (cls->MetaObject()->indexOfProperty("LocationID") >= 0 && qstrcmp(r.IDContext, "LocationID") != 0) {
            params << QStringLiteral("LocationID");
            args << 1;
        }
        showAndPress(module, params, args);
    }
    for (const auto &o : OpenedFromOthers) {
        SCOPED_TRACE(o.Module);
        const QString module = QString::fromLatin1(o.Module);
        QStringList params;
        QVariantList args;
        const TKCustomModuleClass cls = classOf(module);
        ASSERT_TRUE(cls);
        for (const auto &[context, sql] : o.Contexts) {
            if (cls->MetaObject()->indexOfProperty(context) < 0)
                continue;
            params << QString::fromLatin1(context);
            QString query = QString::fromLatin1(sql);
            if (query == QLatin1String("%document"))
                query = QStringLiteral("SELECT MIN(ID) FROM DOCUMENT WHERE CONTACT_ID = 101 AND DOCUMENTNAME_ID = %1")
                            .arg(TKalmoraDocumentModuleForm::PrintCodeOf(module));
            args << Server.Scalar(query).toInt();
            EXPECT_GT(args.last().toInt(), 0) << "no demo record: " << query.toStdString();
        }
        showAndPress(module, params, args);
    }
    std::cout << "HiddenActionKeys: " << actions << " keyed actions (" << hidden << " hidden) of " << screens
              << " screens pressed" << std::endl;
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
        std::cout << "HiddenActionKeys: not pressed or proved nothing, " << it.value().size() << " (" << it.key().toStdString()
                  << "): " << it.value().join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_TRUE(searched.contains(QStringLiteral("M_A_1")) && searched.contains(QStringLiteral("M_5_5")))
        << "the client list's and the fee list's F3; ran on: " << searched.join(u' ').toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace HiddenActionKeysEndToEndTestLocal
