/*
 * Builds the shell's menus and quick-access bar from the registered modules and the user's
 * integrations, keeps their items enabled or disabled, and runs them. BuildModuleMenus makes the
 * actions through NewAction, so that FActions holds each of them and FModuleActions finds the
 * module items by upper-case name. UpdateActions then refreshes the items from the user's rights,
 * the lock and the active screen; it runs again whenever a built menu opens. Items whose module
 * has a function call a published method of the active screen: with -1 to ask whether it may run,
 * with 0 to run it. An application-wide event filter brings hot keys up to date before Qt matches
 * them and runs hidden screen actions by key.
 */
#include "Shell/KalmoraModuleMenus.h"
#include "Catalogue/KalmoraActionRights.h"
#include "KalmoraClasses.User.h"

#include "Containers/OrbelWinXPBar.h"
#include "KalmoraClasses.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraRemoveDocumentDialog.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPixmap>
#include <QProcess>
#include <QUrl>
#include <algorithm>

namespace {

// BuildModuleMenus leaves the menus of these two categories as they are: it neither clears nor
// refills them.
const QString GeneralMenu = QStringLiteral("GENERAL");
const QString HelpMenu = QStringLiteral("HELP");
// Looked up by name on the active screen. It gets {-1} as a question, or {0, caption, file} to
// show a document.
const QString ShowWordDocument = QStringLiteral("ShowWordDocument");
constexpr int ImportWordTemplateRight = KalmoraActionRights::ImportWordTemplate;
constexpr int RemoveWordTemplateRight = KalmoraActionRights::RemoveWordTemplate;

// The category a top menu stands for: its name, else its item's name.
QString MenuCategory(const QMenu *AMenu)
{
    return AMenu->objectName().isEmpty() ? AMenu->menuAction()->objectName() : AMenu->objectName();
}

bool SameText(const QString &A, const QString &B)
{
    return QString::compare(A, B, Qt::CaseInsensitive) == 0;
}

} // namespace

TKalmoraMenuAction::TKalmoraMenuAction(TKind AKind, const QString &ACaption, QObject *AOwner)
    : QAction(ACaption, AOwner)
    , FKind(AKind)
{
}

// Splits at the first backslash only: "Reports\Daily" gives folder "Reports" and rest "Daily", and
// "A\B\C" gives "A" and "B\C". "Reports\" also returns true, with an empty rest, which
// BuildCategoryMenu takes as a folder that stands for the module itself. With no backslash, or one
// in first place, the whole caption becomes the rest and the result is false.
bool SplitModuleCaption(const QString &ACaption, QString &AFolder, QString &ARest)
{
    const qsizetype slash = ACaption.indexOf(QLatin1Char('\\'));
    if (slash <= 0) {
        AFolder.clear();
        ARest = ACaption;
        return false;
    }
    AFolder = ACaption.left(slash);
    ARest = ACaption.mid(slash + 1);
    return true;
}

// The mark is a space followed by a question mark. In "notepad.exe ?a.txt" it is found at 11, so
// the command is "notepad.exe" and the parameters start at 13 with "a.txt". Without the mark the
// whole text is the command, even when it contains spaces.
void SplitIntegrationCommand(const QString &AProgram, QString &ACommand, QString &AParameters)
{
    const qsizetype mark = AProgram.indexOf(QStringLiteral(" ?"));
    if (mark < 0) {
        ACommand = AProgram;
        AParameters.clear();
        return;
    }
    ACommand = AProgram.left(mark).trimmed();
    AParameters = AProgram.mid(mark + 2);
}

// Finds a method by name, ignoring case, that takes one QVariantList and returns a QVariant; a
// method of the same name with another signature is passed over. The result says whether the call
// was made, not what the method answered: that is in AResult, so callers must test both.
bool CallPublishedMethod(QObject *AObject, const QString &AName, const QVariantList &Args, QVariant &AResult)
{
    // A null object is an ordinary case here: CallActiveScreen passes the active module and form
    // without testing them.
    if (!AObject || AName.isEmpty())
        return false;
    const QMetaObject *meta = AObject->metaObject();
    // Qt numbers inherited methods before a class's own, so counting down finds the most derived
    // match first.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.parameterCount() != 1 || method.returnMetaType() != QMetaType::fromType<QVariant>()
            || method.parameterMetaType(0) != QMetaType::fromType<QVariantList>()
            || !SameText(QLatin1String(method.name()), AName))
            continue;
        // The direct connection makes the method run before invoke returns; AResult could not be
        // filled by a queued call.
        return method.invoke(AObject, Qt::DirectConnection, Q_RETURN_ARG(QVariant, AResult),
                             Q_ARG(QVariantList, Args));
    }
    return false;
}

// ---------------------------------------------------------------------------

bool TKalmoraModuleMenus::IsAlwaysAllowedModule(int AModuleID)
{
    // This does not open the module to everybody: MayOpenModule and ModuleActionUpdate still want
    // the user to hold some access, only not a right on this module's own id.
    return AModuleID == KalmoraActionRights::PendingTasks;
}

// The exports read every client's stored files or notes: offered under the
// rights the server reads them under, declared once with them.
bool TKalmoraModuleMenus::MayExport(const TKalmoraUser &AUser, int AModuleID)
{
    // One granted right out of the list is enough. A module without export rights gets false, so
    // MayOpenModule tests for an empty list before it comes here.
    for (int right : KalmoraExportRights(AModuleID))
        if (AUser.Granted(right, KALMORA_PERMISSION_ACCESS, -1))
            return true;
    return false;
}

// The order of the tests matters: the always allowed module, then the export modules, then a right
// on the module's own id. ModuleActionUpdate makes the same choice for the menu items, so a change
// to one must be made in the other, or an item's state and this answer will differ.
bool TKalmoraModuleMenus::MayOpenModule(int AModuleID)
{
    const TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    if (!user || user->ID() <= 0)
        return false;
    if (IsAlwaysAllowedModule(AModuleID))
        return user->HoldsAccessAt(-1);
    if (!KalmoraExportRights(AModuleID).empty())
        return MayExport(*user, AModuleID);
    return user->Granted(AModuleID, KALMORA_PERMISSION_ACCESS, -1);
}

// A filter on the application object sees the events of all widgets, so eventFilter has to drop
// what it does not need early. The application must exist before this object is made, or no filter
// is installed.
TKalmoraModuleMenus::TKalmoraModuleMenus(QObject *AOwner)
    : QObject(AOwner)
{
    // Menu items update when their menu opens; a hot key pressed before
    // that must not find two owners (Qt would then run neither).
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

// Qt sends ShortcutOverride before it matches shortcuts, and KeyPress only when no shortcut took
// the key. The first is therefore the moment to refresh the hot keys, the second the moment to try
// a hidden action. True is returned only when such an action ran, which stops the key there; a
// ShortcutOverride goes on its normal way.
bool TKalmoraModuleMenus::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A key press reaches the focus widget of its window first (the window
    // itself when nothing in it has the focus), then each parent: only the
    // first runs the hidden action.
    if (AEvent->type() == QEvent::KeyPress && AWatched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(AWatched);
        QWidget *first = widget->window()->focusWidget();
        if ((first ? widget == first : widget->isWindow())
            && RunHiddenScreenAction(widget, static_cast<QKeyEvent *>(AEvent)))
            return true;
    }
    // The event travels up from the focus widget: once is enough.
    if (AEvent->type() != QEvent::ShortcutOverride || !AWatched->isWidgetType()
        || (QApplication::focusWidget() ? AWatched != QApplication::focusWidget()
                                        : !static_cast<QWidget *>(AWatched)->isWindow()))
        return QObject::eventFilter(AWatched, AEvent);
    const QKeySequence pressed = ShortcutKeyOf(static_cast<QKeyEvent *>(AEvent));
    QList<TKalmoraMenuAction *> owners;
    // HotKey is compared, not shortcut(): ModuleActionUpdate empties the shortcut while the screen
    // owns the key, and the item must still be found here to get it back.
    for (TKalmoraMenuAction *action : std::as_const(FModuleActions))
        if (!action->HotKey.isEmpty() && action->HotKey == pressed)
            owners << action;
    if (owners.isEmpty())
        return QObject::eventFilter(AWatched, AEvent);
    // The screen's own actions on the key first: whether one of them may
    // run decides whether the menu item keeps the key.
    if (TKCustomModuleForm *form = ActiveEmbeddedForm())
        UpdateActionsOnKey(form, pressed);
    // This has to follow UpdateActionsOnKey, because ModuleActionUpdate asks ScreenOwnsKey, which
    // counts enabled actions only.
    for (TKalmoraMenuAction *action : std::as_const(owners))
        ModuleActionUpdate(action);
    return QObject::eventFilter(AWatched, AEvent);
}

// Qt does not run the shortcut of an invisible action, so the key is matched by hand against the
// active screen's public actions. Each test that fails returns false and leaves the key to its
// normal handling; true means an action was executed and the key is used up.
bool TKalmoraModuleMenus::RunHiddenScreenAction(QWidget *AFocus, const QKeyEvent *AKey)
{
    // Only function keys and Ctrl or Alt combinations: typing, Enter, Escape
    // and the arrows belong to the focused control (a grid's hidden Enter
    // action must not fire from an edit).
    const int key = AKey->key();
    const bool function = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    // Ctrl+S and Alt+Shift+S pass, Shift+S does not. Pressing Ctrl alone arrives as Key_Control
    // with or without its modifier set, so the modifier keys themselves are ruled out.
    const bool combination = (AKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                             && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Shift
                             && key != Qt::Key_Meta && key != 0 && key != Qt::Key_unknown;
    // A key held down repeats its press; the action should run once per real press.
    if ((!function && !combination) || AKey->isAutoRepeat())
        return false;
    auto *form = qobject_cast<TKalmoraEmbeddedModuleForm *>(ActiveEmbeddedForm());
    // The window test keeps keys typed in another window, such as a dialog, from running actions
    // of the screen behind it.
    if (!form || !form->actPublics || !form->isVisible() || AFocus->window() != form->window())
        return false;
    const QKeySequence pressed(AKey->keyCombination());
    // A key a shown action or menu item carries stays theirs, even while
    // it may not run.
    for (const QAction *a : form->window()->findChildren<QAction *>())
        if (a->isVisible() && !a->associatedObjects().isEmpty() && a->shortcuts().contains(pressed))
            return false;
    for (const TKalmoraMenuAction *a : std::as_const(FModuleActions))
        if (a->HotKey == pressed && a->isEnabled())
            return false;
    TCustomAction *owner = nullptr;
    // When several hidden actions carry the key, the first in the list's order is taken.
    for (TCustomAction *action : form->actPublics->List())
        if (!action->isVisible() && action->shortcuts().contains(pressed)) {
            owner = action;
            break;
        }
    if (!owner)
        return false;
    // A key a text box claims for itself (Ctrl+C) stays with it.
    if (AFocus->inherits("QLineEdit") || AFocus->inherits("QTextEdit") || AFocus->inherits("QPlainTextEdit")
        || AFocus->inherits("QAbstractSpinBox")) {
        // ShortcutOverride is Qt's way to ask a widget whether it wants a key for itself. The
        // event starts as ignored, so if it comes back accepted, the widget has claimed the key.
        // It also passes through eventFilter, where it only refreshes hot keys and cannot lead
        // back into this method.
        QKeyEvent claim(QEvent::ShortcutOverride, key, AKey->modifiers(), AKey->text());
        claim.ignore();
        QCoreApplication::sendEvent(AFocus, &claim);
        if (claim.isAccepted())
            return false;
    }
    owner->Execute();
    return true;
}

TKalmoraModuleMenus::~TKalmoraModuleMenus()
{
    // Items of the bar must not outlive their actions' captions.
    if (QuickAccessBar)
        QuickAccessBar->Items().Clear();
    // The actions are also children of this object. Deleting one takes it off the child list, so
    // QObject's destructor does not delete it again.
    qDeleteAll(FActions);
}

// Actions have to be made here: UpdateActions, FillQuickAccessBar and the clean-up look only in
// FActions. The order of creation is also the order within each group of the quick-access bar.
TKalmoraMenuAction *TKalmoraModuleMenus::NewAction(TKalmoraMenuAction::TKind AKind, const QString &ACaption)
{
    auto *action = new TKalmoraMenuAction(AKind, ACaption, this);
    FActions.append(action);
    return action;
}

// Takes the action out of both lists before deleting it, so no later lookup meets a dead pointer.
// Callers that loop must walk a copy, since both lists change here.
void TKalmoraModuleMenus::FreeAction(TKalmoraMenuAction *AAction)
{
    if (!AAction)
        return;
    FActions.removeOne(AAction);
    // The map is keyed by module name, so the entry is searched by value.
    for (auto it = FModuleActions.begin(); it != FModuleActions.end();) {
        if (it.value() == AAction)
            it = FModuleActions.erase(it);
        else
            ++it;
    }
    // QAction does not own the menu set on it, and the submenu's parent is the top menu, which
    // survives a rebuild. Module items shown in the submenu belong to this object and are not
    // deleted with it.
    if (QMenu *submenu = AAction->menu())
        delete submenu;
    delete AAction;
}

void TKalmoraModuleMenus::ClearMenu(QMenu *AMenu)
{
    // The list is taken first because removeAction changes the menu's own list. Only actions found
    // in FActions are freed; an action that belongs to someone else is just taken out of the menu.
    const QList<QAction *> items = AMenu->actions();
    for (QAction *item : items) {
        AMenu->removeAction(item);
        if (auto *own = qobject_cast<TKalmoraMenuAction *>(item); own && FActions.contains(own))
            FreeAction(own);
    }
    AMenu->clear();
}

QList<TKalmoraMenuAction *> TKalmoraModuleMenus::Actions() const
{
    return FActions;
}

TKalmoraMenuAction *TKalmoraModuleMenus::ModuleAction(const QString &AModuleName) const
{
    // Names are stored in upper case, so the lookup ignores case; an unknown name gives null.
    return FModuleActions.value(AModuleName.toUpper());
}

void TKalmoraModuleMenus::ApplyImage(TKalmoraMenuAction *AAction) const
{
    // An index outside the image list, such as -1, leaves the icon as it is.
    if (AAction->ImageIndex >= 0 && AAction->ImageIndex < Images.size())
        AAction->setIcon(QIcon(QPixmap::fromImage(Images[AAction->ImageIndex])));
}

// ---- building ----------------------------------------------------------------

void TKalmoraModuleMenus::BuildModuleMenus()
{
    // The rebuild can be repeated at any time: old items go before new ones are made. Without a
    // main menu only the integrations are rebuilt, and the bar is still filled.
    if (MainMenu) {
        MainMenu->setUpdatesEnabled(false);
        // FreeAction erases from FModuleActions, so the values are copied and the map emptied
        // before the loop. A deleted QAction also leaves the menus it was in.
        const QList<TKalmoraMenuAction *> listed = FModuleActions.values();
        FModuleActions.clear();
        for (TKalmoraMenuAction *action : listed)
            FreeAction(action);
        const QList<QAction *> tops = MainMenu->actions();
        for (QAction *top : tops) {
            QMenu *menu = top->menu();
            if (!menu)
                continue;
            const QString category = MenuCategory(menu);
            if (SameText(category, GeneralMenu) || SameText(category, HelpMenu))
                continue;
            ClearMenu(menu);
            BuildCategoryMenu(menu);
        }
        MainMenu->setUpdatesEnabled(true);
    }

    const QList<TKalmoraMenuAction *> all = FActions;
    // A Tag of -1 marks an integration. Those are made anew below from the user's settings, so the
    // old ones go first to avoid doubles.
    for (TKalmoraMenuAction *action : all)
        if (action->Tag == -1)
            FreeAction(action);

    QStringList lines;
    if (Integrations(lines)) {
        for (const QString &line : std::as_const(lines)) {
            // Only the first equals sign splits: "Viewer=view.exe ?/a=1" gives the name "Viewer"
            // and the program "view.exe ?/a=1". A line without one becomes an item with an empty
            // Hint, on which IntegrationActionExecute does nothing.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? line : line.left(eq);
            const QString program = eq < 0 ? QString() : line.mid(eq + 1);
            TKalmoraMenuAction *action = NewAction(TKalmoraMenuAction::TKind::Integration, name);
            action->Hint = program;
            action->setToolTip(program);
            action->Tag = -1;
            action->ImageIndex = IntegrationImageIndex;
            action->setEnabled(!Locked());
            connect(action, &QAction::triggered, this, [this, action] { IntegrationActionExecute(action); });
        }
    }
    // New items follow the rights and the active screen at once, not only
    // from the next change of screen: the quick-access bar shows them
    // without a menu being opened first.
    UpdateActions();
    FillQuickAccessBar();
}

void TKalmoraModuleMenus::FillQuickAccessBar()
{
    // The bar gets three groups in a fixed order: all actions of the OPERATIONS category, then the
    // ACTIONS modules whose traits ask for quick access, then the integrations. It points to the
    // same actions as the menus, so their enabled state needs no second update.
    if (!QuickAccessBar)
        return;
    QuickAccessBar->BeginUpdate();
    TKWinXPBarItems &items = QuickAccessBar->Items();
    items.Clear();
    for (TKalmoraMenuAction *action : std::as_const(FActions))
        if (SameText(action->Category, QStringLiteral("OPERATIONS")))
            items.Add(action)->SetImageIndex(action->ImageIndex);
    for (TKalmoraMenuAction *action : std::as_const(FActions)) {
        if (action->Tag <= 0 || !SameText(action->Category, QStringLiteral("ACTIONS")))
            continue;
        const TKCustomModuleClass module = TKModuleManager::ModuleByID(action->Tag, action->GroupIndex);
        if (module && QuickAccess(module))
            items.Add(action)->SetImageIndex(action->ImageIndex);
    }
    for (TKalmoraMenuAction *action : std::as_const(FActions)) {
        if (action->Tag != -1)
            continue;
        TKWinXPBarItem *item = items.Add(action);
        item->SetImageIndex(IntegrationImageIndex);
        // ResetIntegrations finds the integrations on the bar by this tag.
        item->SetTag(-1);
    }
    QuickAccessBar->EndUpdate();
}

// Only adds items, so the caller must have cleared the menu before.
void TKalmoraModuleMenus::BuildCategoryMenu(QMenu *AItem)
{
    if (!AItem)
        return;
    // The top menu outlives a rebuild. Without this mark each rebuild would add one more
    // connection, and UpdateActions would run several times per opening.
    if (!AItem->property("KalmoraMenuHooked").toBool()) {
        AItem->setProperty("KalmoraMenuHooked", true);
        connect(AItem, &QMenu::aboutToShow, this, &TKalmoraModuleMenus::UpdateActions);
    }
    const TStringList *registered = TKModuleManager::ModulesByCategory(MenuCategory(AItem));
    if (!registered)
        return;
    QList<QPair<QString, TKCustomModuleClass>> modules;
    for (int i = 0; i < registered->Count(); ++i)
        if (const auto module = static_cast<TKCustomModuleClass>(registered->Objects(i)))
            modules.append({module->ModuleName(), module});
    // Items are ordered by module name, not by the caption the user sees. The stable sort keeps
    // modules with equal names in the order they were registered.
    std::stable_sort(modules.begin(), modules.end(), [](const auto &A, const auto &B) {
        return QString::compare(A.first, B.first, Qt::CaseInsensitive) < 0;
    });

    // One submenu per folder name, made when the first visible module with that folder comes up. A
    // folder whose modules are all hidden is thus never made.
    QMap<QString, QMenu *> folders;
    for (const auto &[name, module] : std::as_const(modules)) {
        const QString caption = module->Caption();
        if (caption.isEmpty() || !ModuleVisible(module))
            continue;
        QMenu *target = AItem;
        QString folder, rest;
        if (SplitModuleCaption(caption, folder, rest)) {
            if (!folders.contains(folder)) {
                if (MenuSeparator(module))
                    AItem->addSeparator();
                TKalmoraMenuAction *folderAction = NewAction(TKalmoraMenuAction::TKind::Folder, folder);
                folderAction->Category = module->Category();
                auto *submenu = new QMenu(folder, AItem);
                // FolderMenuPopup reads these two properties back to find the module it has to
                // fill the folder for.
                submenu->setProperty("Tag", module->ID());
                submenu->setProperty("GroupIndex", module->GroupIndex());
                folderAction->setMenu(submenu);
                // With a caption such as "Reports\" the folder itself stands for the module. It
                // takes the module's id and is updated like a module item, and no item is made for
                // it further down.
                if (rest.isEmpty()) {
                    // The screen fills this folder when it opens.
                    folderAction->setObjectName(module->ModuleName());
                    folderAction->Tag = module->ID();
                    folderAction->ImageIndex = SmallImageIndex(module);
                    folderAction->GroupIndex = module->GroupIndex();
                    folderAction->UpdatesFromModule = true;
                    ApplyImage(folderAction);
                    connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { FolderMenuPopup(submenu); });
                } else {
                    // No mark is needed as on the top menu: the submenu is new in each rebuild and
                    // is deleted with its folder action.
                    connect(submenu, &QMenu::aboutToShow, this, &TKalmoraModuleMenus::UpdateActions);
                }
                AItem->addAction(folderAction);
                folders.insert(folder, submenu);
            }
            target = folders.value(folder);
        }
        if (rest.isEmpty())
            continue;
        TKalmoraMenuAction *action = NewAction(TKalmoraMenuAction::TKind::Module, rest);
        action->setObjectName(module->ModuleName());
        action->Category = module->Category();
        if (!module->HotKey().isEmpty()) {
            // HotKey keeps the key for good, while the shortcut may be emptied by
            // ModuleActionUpdate as long as the screen uses the same key. The portable form reads
            // "Ctrl+F5" alike in every language.
            action->HotKey = QKeySequence::fromString(module->HotKey(), QKeySequence::PortableText);
            action->setShortcut(action->HotKey);
        }
        action->ImageIndex = SmallImageIndex(module);
        action->Tag = module->ID();
        action->GroupIndex = module->GroupIndex();
        ApplyImage(action);
        connect(action, &QAction::triggered, this, [this, action] { ModuleActionExecute(action); });
        if (MenuSeparator(module))
            target->addSeparator();
        FModuleActions.insert(module->ModuleName().toUpper(), action);
        target->addAction(action);
    }
}

// Decides whether a module gets an item at all; whether the item can be used is up to
// ModuleActionUpdate. It is asked only while the menus are built, so a changed setting or right
// shows after the next BuildModuleMenus. Missing settings hide groups 2 to 5.
bool TKalmoraModuleMenus::ModuleVisible(TKCustomModuleClass AModule) const
{
    if (!AModule)
        return false;
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    const QString name = AModule->ModuleName();
    switch (AModule->GroupID()) {
    case 2:
        return settings && settings->GroupEnabled();
    case 3:
        return settings && settings->TimeSheetEnabled();
    case 4:
        if (!settings || !settings->EMR())
            return false;
        // The report style picks one of the two notes: 0 shows ProgressNote, 1 shows
        // TreatmentNote, and any other value hides both.
        if (SameText(name, QStringLiteral("ProgressNote")))
            return settings->ProgressNoteReportStyle() == 0;
        if (SameText(name, QStringLiteral("TreatmentNote")))
            return settings->ProgressNoteReportStyle() == 1;
        return true;
    case 5:
        return settings && settings->EMR();
    case 6:
        // The same right is tested both ways, so exactly one of M_407_1 and M_407_2 is shown.
        if (SameText(name, QStringLiteral("M_407_1")))
            return Granted(KalmoraScreens::CompensationByProviderReport, KALMORA_PERMISSION_ACCESS);
        if (SameText(name, QStringLiteral("M_407_2")))
            return !Granted(KalmoraScreens::CompensationByProviderReport, KALMORA_PERMISSION_ACCESS);
        return true;
    default:
        // In the remaining groups, a module that has export rights appears only in export mode.
        if (!KalmoraExportRights(AModule->ID()).empty())
            return ExportMode();
        return true;
    }
}

void TKalmoraModuleMenus::ResetIntegrations()
{
    // The bar's items refer to the actions, so they must go before the actions are freed below.
    if (QuickAccessBar) {
        QuickAccessBar->BeginUpdate();
        TKWinXPBarItems &items = QuickAccessBar->Items();
        // Counting down keeps the indexes still to be visited valid while items are deleted.
        for (int i = items.Count() - 1; i >= 0; --i)
            if (items[i]->Tag() == -1)
                items.Delete(i);
        QuickAccessBar->EndUpdate();
    }
    const QList<TKalmoraMenuAction *> all = FActions;
    for (TKalmoraMenuAction *action : all)
        if (action->Tag == -1)
            FreeAction(action);
}

void TKalmoraModuleMenus::UpdateActions()
{
    const QList<TKalmoraMenuAction *> all = FActions;
    for (TKalmoraMenuAction *action : all) {
        switch (action->Kind()) {
        case TKalmoraMenuAction::TKind::Module:
            ModuleActionUpdate(action);
            break;
        case TKalmoraMenuAction::TKind::Folder:
            // Only a folder that stands for a module has a state to work out; other folders are
            // left alone.
            if (action->UpdatesFromModule)
                ModuleActionUpdate(action);
            break;
        case TKalmoraMenuAction::TKind::Integration:
            action->setEnabled(!Locked());
            break;
        case TKalmoraMenuAction::TKind::WordDocument:
            WordDocumentUpdate(action);
            break;
        }
    }
}

// ---- what the items do ---------------------------------------------------------

bool TKalmoraModuleMenus::CallActiveScreen(const QString &AFunc, const QVariantList &Args, QVariant &AResult) const
{
    if (!ModuleMgr)
        return false;
    // The module is asked first, and its form only when the module has no such method or the call
    // fails. The result tells whether a method was called; its answer is in AResult.
    if (TKCustomModule *module = ModuleMgr->ActiveModule(); CallPublishedMethod(module, AFunc, Args, AResult))
        return true;
    return CallPublishedMethod(ModuleMgr->ActiveForm(), AFunc, Args, AResult);
}

void TKalmoraModuleMenus::ModuleActionExecute(TKalmoraMenuAction *AAction)
{
    if (!AAction || Locked() || AAction->Tag <= 0 || !ModuleMgr)
        return;
    const TKCustomModuleClass module = TKModuleManager::ModuleByID(AAction->Tag, AAction->GroupIndex);
    if (!module)
        return;
    // A module without a function is a screen to open: ShowModule is called only if GotoModule
    // returns false. A module with a function opens nothing and runs that function on the active
    // screen.
    if (module->Func().isEmpty()) {
        if (!ModuleMgr->GotoModule(AAction->Tag, AAction->GroupIndex, true))
            ModuleMgr->ShowModule(AAction->Tag, AAction->GroupIndex);
        return;
    }
    if (ActiveEmbeddedForm()) {
        QVariant ignored;
        CallActiveScreen(module->Func(), {0}, ignored);
    }
}

void TKalmoraModuleMenus::ModuleActionUpdate(TKalmoraMenuAction *AAction)
{
    if (!AAction)
        return;
    bool enabled = false;
    // An action without a positive Tag, or whose module is not registered, has no module here and
    // ends up disabled.
    const TKCustomModuleClass module =
        AAction->Tag > 0 ? TKModuleManager::ModuleByID(AAction->Tag, AAction->GroupIndex) : nullptr;
    if (!Locked() && module) {
        const QString func = module->Func();
        if (func.isEmpty()) {
            const std::span<const int> exportRights = KalmoraExportRights(AAction->Tag);
            enabled = IsAlwaysAllowedModule(AAction->Tag) ? HoldsSomeRight()
                      : !exportRights.empty()
                          ? std::any_of(exportRights.begin(), exportRights.end(),
                                        [this](int ARight) { return Granted(ARight, KALMORA_PERMISSION_ACCESS); })
                          : Granted(AAction->Tag, KALMORA_PERMISSION_ACCESS);
        } else if (ModuleMgr && ModuleMgr->Exists(func) && ActiveEmbeddedForm()) {
            // The call with -1 only asks. Since this runs every time a menu opens, a screen's
            // method must answer -1 without doing its work.
            QVariant possible;
            enabled = CallActiveScreen(func, {-1}, possible) && possible.toBool();
        }
    }
    AAction->setEnabled(enabled);
    // The active screen's own enabled action on the same key goes first, as
    // the screen's keys always have: two live owners of one key would make it
    // do nothing at all.
    if (module && !module->HotKey().isEmpty()) {
        const QKeySequence key = QKeySequence::fromString(module->HotKey(), QKeySequence::PortableText);
        // If both the item and a screen action on F5 are enabled, the item gives up F5; once the
        // screen action is disabled, the next update returns it. A disabled item keeps its key, as
        // it does not compete for it.
        AAction->setShortcut(enabled && ScreenOwnsKey(key) ? QKeySequence() : key);
    }
}

bool TKalmoraModuleMenus::ScreenOwnsKey(const QKeySequence &AKey) const
{
    const TKCustomModuleForm *form = ActiveEmbeddedForm();
    if (!form)
        return false;
    // An action attached to no widget or menu cannot be fired by its shortcut, so it does not
    // count as an owner.
    for (const QAction *a : form->findChildren<QAction *>())
        if (a->isEnabled() && a->shortcut() == AKey && !a->associatedObjects().isEmpty())
            return true;
    return false;
}

void TKalmoraModuleMenus::FolderMenuPopup(QMenu *ASubmenu)
{
    if (!ASubmenu)
        return;
    UpdateActions();
    // QMenu::clear deletes only actions the menu owns, here the separators. The screen's actions
    // are taken out and stay alive. When the application is locked or no embedded screen is
    // active, the folder stays empty.
    ASubmenu->clear();
    const int tag = ASubmenu->property("Tag").toInt();
    if (Locked() || tag <= 0 || !ModuleMgr)
        return;
    const TKCustomModuleClass module = TKModuleManager::ModuleByID(tag, ASubmenu->property("GroupIndex").toInt());
    TKCustomModuleForm *form = ActiveEmbeddedForm();
    if (!module || !form)
        return;
    const QList<QAction *> actions = FolderActions(form, module->ID());
    for (QAction *action : actions) {
        // An action with the text "-" stands for a separator in the screen's list.
        if (action->text() == QLatin1String("-"))
            ASubmenu->addSeparator();
        else
            ASubmenu->addAction(action);
    }
}

void TKalmoraModuleMenus::IntegrationActionExecute(TKalmoraMenuAction *AAction)
{
    if (!AAction || Locked() || AAction->Hint.isEmpty())
        return;
    QString command, parameters;
    SplitIntegrationCommand(AAction->Hint, command, parameters);
    ShellExecute(command, parameters);
}

void TKalmoraModuleMenus::DocumentsMenuPopup(QMenu *AMenu)
{
    if (!AMenu)
        return;
    TKalmoraWordDocuments *documents = WordDocuments();
    if (documents)
        documents->Build();
    // Cleared before the tests below, so that items from an earlier opening do not stay when there
    // are no documents or the module is not registered.
    ClearMenu(AMenu);
    const TKCustomModuleClass module = TKModuleManager::ModuleByID(WordIntegrationModuleID, 0);
    if (!documents || !module)
        return;
    for (int i = 0; i < documents->Count(); ++i) {
        const QString name = documents->GetNames(i);
        const QString file = documents->GetFiles(i);
        if (name.isEmpty() || file.isEmpty())
            continue;
        TKalmoraMenuAction *action = NewAction(TKalmoraMenuAction::TKind::WordDocument, name);
        action->Category = module->Category();
        action->Hint = file;
        action->setToolTip(file);
        // WordDocumentExecute and WordDocumentUpdate refuse an action with another Tag.
        action->Tag = WordIntegrationModuleID;
        connect(action, &QAction::triggered, this, [this, action] { WordDocumentExecute(action); });
        WordDocumentUpdate(action);
        AMenu->addAction(action);
    }
}

void TKalmoraModuleMenus::WordDocumentExecute(TKalmoraMenuAction *AAction)
{
    if (!AAction || AAction->Tag != WordIntegrationModuleID
        || !TKModuleManager::ModuleByID(WordIntegrationModuleID, 0) || !ActiveEmbeddedForm())
        return;
    QVariant ignored;
    CallActiveScreen(ShowWordDocument, {0, AAction->text(), AAction->Hint}, ignored);
}

void TKalmoraModuleMenus::WordDocumentUpdate(TKalmoraMenuAction *AAction)
{
    if (!AAction)
        return;
    bool enabled = false;
    // The screen is asked only when all cheaper conditions hold; if one fails, the item is
    // disabled.
    if (!Locked() && AAction->Tag == WordIntegrationModuleID && TKModuleManager::ModuleByID(WordIntegrationModuleID, 0)
        && ModuleMgr && ModuleMgr->Exists(ShowWordDocument) && ActiveEmbeddedForm()) {
        QVariant possible;
        enabled = CallActiveScreen(ShowWordDocument, {-1}, possible) && possible.toBool();
    }
    AAction->setEnabled(enabled);
}

bool TKalmoraModuleMenus::CanImportWordTemplate() const
{
    return SignedIn() && Granted(ImportWordTemplateRight, KALMORA_PERMISSION_ACCESS);
}

void TKalmoraModuleMenus::ImportWordTemplate()
{
    if (!CanImportWordTemplate() || !ModuleMgr)
        return;
    // Only a result of 1 empties the document list; after any other result the list stays as it
    // was.
    if (ModuleMgr->ShowModule(QStringLiteral("M_X_5")) == 1)
        if (TKalmoraWordDocuments *documents = WordDocuments())
            documents->Clear();
}

bool TKalmoraModuleMenus::CanRemoveImportedDocuments() const
{
    const TKalmoraWordDocuments *documents = WordDocuments();
    return SignedIn() && documents && documents->Count() > 0 && Granted(RemoveWordTemplateRight, KALMORA_PERMISSION_ACCESS);
}

void TKalmoraModuleMenus::RemoveImportedDocuments()
{
    if (!CanRemoveImportedDocuments())
        return;
    // The check above has already made sure that there are documents, so the pointer is used
    // without a test.
    TKalmoraWordDocuments *documents = WordDocuments();
    QStringList names, files, selected;
    for (int i = 0; i < documents->Count(); ++i) {
        names << documents->GetNames(i);
        files << documents->GetFiles(i);
    }
    if (!SelectDocumentsToRemove(names, files, selected))
        return;
    // A file that cannot be deleted is reported and the loop goes on with the next. The list is
    // emptied afterwards even if some deletions failed.
    for (const QString &file : std::as_const(selected)) {
        QString error;
        if (!DeleteDocumentFile(file, error) && KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Word Documents"),
                                                QStringLiteral("Failed to delete file"),
                                                file + QStringLiteral("\n\n") + error);
    }
    documents->Clear();
}

// ---- seams -------------------------------------------------------------------------

bool TKalmoraModuleMenus::SignedIn() const
{
    return KalmoraCustomResources && KalmoraCustomResources->User() && KalmoraCustomResources->User()->ID() > 0;
}

const TKalmoraGlobalSettings *TKalmoraModuleMenus::GlobalSettings() const
{
    return KalmoraCustomResources ? KalmoraCustomResources->GlobalSettings() : nullptr;
}

bool TKalmoraModuleMenus::ExportMode() const
{
    return KalmoraGlobalResources
           && KalmoraGlobalResources->ApplicationState().Contains(TKalmoraApplicationStateItem::iasExport);
}

bool TKalmoraModuleMenus::Granted(int AModuleID, int APermission) const
{
    // Without resources or a user the answer is false, so a missing sign-in denies rather than
    // allows.
    return KalmoraCustomResources && KalmoraCustomResources->User()
           && KalmoraCustomResources->User()->Granted(AModuleID, APermission, -1);
}

bool TKalmoraModuleMenus::HoldsSomeRight() const
{
    return KalmoraCustomResources && KalmoraCustomResources->User()
           && KalmoraCustomResources->User()->HoldsAccessAt(-1);
}

bool TKalmoraModuleMenus::Integrations(QStringList &ALines) const
{
    const TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    // False means there are no settings to read, and ALines is left untouched. A user with
    // settings but no integrations gives true and an empty list.
    if (!user || !user->Settings())
        return false;
    ALines = user->Settings()->Integrations().ToQStringList();
    return true;
}

TKalmoraWordDocuments *TKalmoraModuleMenus::WordDocuments() const
{
    return KalmoraGlobalResources ? KalmoraGlobalResources->WordDocuments() : nullptr;
}

bool TKalmoraModuleMenus::ShellExecute(const QString &ACommand, const QString &AParameters)
{
    if (ACommand.isEmpty())
        return false;
    // splitCommand keeps quoted text together, so "My File.txt" /p becomes two arguments. True
    // means only that the process was started, not that it succeeded.
    if (QProcess::startDetached(ACommand, QProcess::splitCommand(AParameters)))
        return true;
    // Not a program: a document or address the desktop opens.
    return AParameters.isEmpty() && QDesktopServices::openUrl(QUrl::fromUserInput(ACommand));
}

bool TKalmoraModuleMenus::SelectDocumentsToRemove(const QStringList &ANames, const QStringList &AFiles,
                                                  QStringList &ASelected)
{
    TKalmoraRemoveDocumentDialogForm dialog;
    return dialog.Execute(ANames, AFiles, ASelected);
}

bool TKalmoraModuleMenus::DeleteDocumentFile(const QString &AFileName, QString &AError)
{
    QFile file(AFileName);
    // A file that no longer exists also counts as a failure. AError is written only in that case.
    if (file.remove())
        return true;
    AError = file.errorString();
    return false;
}

bool TKalmoraModuleMenus::MenuSeparator(TKCustomModuleClass AModule) const
{
    return KalmoraModuleTraits(AModule).MenuSeparator;
}

int TKalmoraModuleMenus::SmallImageIndex(TKCustomModuleClass AModule) const
{
    return KalmoraModuleTraits(AModule).SmallImageIndex;
}

bool TKalmoraModuleMenus::QuickAccess(TKCustomModuleClass AModule) const
{
    return KalmoraModuleTraits(AModule).QuickAccess;
}

TKCustomModuleForm *TKalmoraModuleMenus::ActiveEmbeddedForm() const
{
    if (!ModuleMgr)
        return nullptr;
    TKCustomModule *module = ModuleMgr->ActiveModule();
    TKCustomModuleForm *form = ModuleMgr->ActiveForm();
    // Both the module and its form must be of the embedded kind; otherwise the callers behave as
    // if no screen were active. Items with a function, hidden keys, folders and Word documents all
    // depend on this.
    if (!qobject_cast<TKalmoraEmbeddedModule *>(module) || !qobject_cast<TKalmoraEmbeddedModuleForm *>(form))
        return nullptr;
    return form;
}

QList<QAction *> TKalmoraModuleMenus::FolderActions(TKCustomModuleForm *AForm, int AModuleID) const
{
    QList<QAction *> actions;
    // A form of another kind or a screen without a list for this module gives an empty result. The
    // pointers are the screen's own actions, so the caller must not delete them.
    if (auto *screen = qobject_cast<TKalmoraEmbeddedModuleForm *>(AForm))
        if (TCustomActionList *list = screen->ModuleActions(AModuleID, nullptr))
            for (TCustomAction *action : list->List())
                actions << action;
    return actions;
}
