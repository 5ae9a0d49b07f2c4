// The main window's generated menus: every category menu ("Operations",
// "Actions", "Reports", ...) is filled from the module registry each time
// the settings load, filtered by the practice's feature switches and the
// user's rights and grouped into folders taken from the module captions;
// the quick-access bar offers the operations, the quick actions and the
// user's own integrations; the "Documents" menu lists the Word templates.
//
// The main window owns one builder, hands it its menu bar, quick-access bar
// and module manager, and calls BuildModuleMenus from UpdateSettings. The
// builder owns every action it makes.
#pragma once

#include "Modules/OrbelCustomModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>

class QMenu;
class TKalmoraUser;
class QKeyEvent;
class QMenuBar;
class TKWinXPBar;
class TKalmoraGlobalSettings;
class TKalmoraWordDocuments;

// An action the builder made; Tag and GroupIndex name the module.
class TKalmoraMenuAction : public QAction
{
    Q_OBJECT
public:
    enum class TKind { Module, Folder, Integration, WordDocument };

    TKalmoraMenuAction(TKind AKind, const QString &ACaption, QObject *AOwner);

    TKind Kind() const { return FKind; }
    int Tag = 0;
    int GroupIndex = 0;
    int ImageIndex = -1;
    QString Category;
    // Folder actions over a caption without rest follow the module's rights.
    bool UpdatesFromModule = false;
    // Integrations: the program line; Word documents: the template file.
    QString Hint;
    // A module action's hot key, kept while its shortcut is given up to the
    // active screen's own action on the same key.
    QKeySequence HotKey;

private:
    TKind FKind;
};

// A module caption "folder\rest": true with the folder and the rest when
// the first "\" is past the first character; otherwise Rest is the whole
// caption.
bool SplitModuleCaption(const QString &ACaption, QString &AFolder, QString &ARest);
// An integration's program line: the text before " ?" (trimmed) is the
// command and the text after it the parameters; without " ?" the whole text
// is the command.
void SplitIntegrationCommand(const QString &AProgram, QString &ACommand, QString &AParameters);
// Calls a published method (any letter case) taking the argument list and
// answering a value; false when the object publishes none of that name.
bool CallPublishedMethod(QObject *AObject, const QString &AName, const QVariantList &Args, QVariant &AResult);

class TKalmoraModuleMenus : public QObject
{
    Q_OBJECT
public:
    // Module IDs always allowed (the bulk exports and the pending tasks).
    static bool IsAlwaysAllowedModule(int AModuleID);
    // Whether the user may run the export (KalmoraExportRights).
    static bool MayExport(const TKalmoraUser &AUser, int AModuleID);
    // Whether the signed-in user may open the module at his sign-in office:
    // its access right there, or an always allowed module at an office where
    // he holds some right (at an office that grants him nothing every
    // screen's rows are refused, the always allowed ones' too).
    static bool MayOpenModule(int AModuleID);
    static constexpr int WordIntegrationModuleID = KalmoraScreens::WordIntegration;
    static constexpr int IntegrationImageIndex = 50;

    explicit TKalmoraModuleMenus(QObject *AOwner = nullptr);
    ~TKalmoraModuleMenus() override;

    // ---- what the main window hands over ---------------------------------
    // Top menu items are found by their object names ("GENERAL",
    // "OPERATIONS", ..., "HELP"); "GENERAL" and "HELP" are never touched.
    QPointer<QMenuBar> MainMenu;
    QPointer<TKWinXPBar> QuickAccessBar;
    QPointer<TKModuleManager> ModuleMgr;
    // Images of the module actions (the data module's imgModules).
    QList<QImage> Images;
    // Whether the window is locked by a running task (nothing runs then).
    std::function<bool()> LockState;

    // ---- building ----------------------------------------------------------
    void BuildModuleMenus();
    // Fills a category menu (the category is its object name).
    void BuildCategoryMenu(QMenu *AItem);
    // Frees the integration actions and their quick-access items (the
    // signed-out look of the main window).
    void ResetIntegrations();
    // The generated actions in list order, and a module action by module name.
    QList<TKalmoraMenuAction *> Actions() const;
    TKalmoraMenuAction *ModuleAction(const QString &AModuleName) const;
    // Runs the update rule of every generated action (menus call it before
    // they open; the main window may call it when idle).
    void UpdateActions();

    // ---- what the items do -------------------------------------------------
    void ModuleActionExecute(TKalmoraMenuAction *AAction);
    void ModuleActionUpdate(TKalmoraMenuAction *AAction);
    // Whether the active screen holds an enabled action of its own on AKey.
    bool ScreenOwnsKey(const QKeySequence &AKey) const;
    void FolderMenuPopup(QMenu *ASubmenu);
    void IntegrationActionExecute(TKalmoraMenuAction *AAction);
    // "Documents": the template list rebuilt, one item per template.
    void DocumentsMenuPopup(QMenu *AMenu);
    void WordDocumentExecute(TKalmoraMenuAction *AAction);
    void WordDocumentUpdate(TKalmoraMenuAction *AAction);
    // File menu: "Import Word Template ..." and "Remove imported document(s)...".
    bool CanImportWordTemplate() const;
    void ImportWordTemplate();
    bool CanRemoveImportedDocuments() const;
    void RemoveImportedDocuments();

    // Whether the module class passes the feature switches.
    bool ModuleVisible(TKCustomModuleClass AModule) const;

protected:
    // A key about to be matched against the shortcuts: the module actions on
    // that key settle first which of them and the active screen owns it. A
    // key the active screen's hidden action carries (its "Search" on F3) and
    // nothing shown does reaches no shortcut: the action runs when it may.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // ---- seams (defaults: the central data module and the desktop) --------
    virtual bool Locked() const { return LockState && LockState(); }
    virtual bool SignedIn() const;
    virtual const TKalmoraGlobalSettings *GlobalSettings() const;
    virtual bool ExportMode() const;
    // The signed-in user's right at the sign-in location.
    virtual bool Granted(int AModuleID, int APermission) const;
    // Whether the signed-in user holds some right at the sign-in location.
    virtual bool HoldsSomeRight() const;
    // name=program lines; false when the user has no settings.
    virtual bool Integrations(QStringList &ALines) const;
    virtual TKalmoraWordDocuments *WordDocuments() const;
    virtual bool ShellExecute(const QString &ACommand, const QString &AParameters);
    // The remove dialog: the checked templates' files.
    virtual bool SelectDocumentsToRemove(const QStringList &ANames, const QStringList &AFiles, QStringList &ASelected);
    virtual bool DeleteDocumentFile(const QString &AFileName, QString &AError);
    // Class functions of the screen framework's modules.
    virtual bool MenuSeparator(TKCustomModuleClass AModule) const;
    virtual int SmallImageIndex(TKCustomModuleClass AModule) const;
    virtual bool QuickAccess(TKCustomModuleClass AModule) const;
    // The active screen when it is an embedded one, else null.
    virtual TKCustomModuleForm *ActiveEmbeddedForm() const;
    // The actions the active screen offers for a module's folder menu.
    virtual QList<QAction *> FolderActions(TKCustomModuleForm *AForm, int AModuleID) const;

private:
    TKalmoraMenuAction *NewAction(TKalmoraMenuAction::TKind AKind, const QString &ACaption);
    void FreeAction(TKalmoraMenuAction *AAction);
    void ClearMenu(QMenu *AMenu);
    void FillQuickAccessBar();
    // Runs the active screen's hidden action on a key pressed in its window;
    // true when the key was one.
    bool RunHiddenScreenAction(QWidget *AFocus, const QKeyEvent *AKey);
    void ApplyImage(TKalmoraMenuAction *AAction) const;
    // Calls the active screen's published method (module first, then form).
    bool CallActiveScreen(const QString &AFunc, const QVariantList &Args, QVariant &AResult) const;

    QList<TKalmoraMenuAction *> FActions;
    QMap<QString, TKalmoraMenuAction *> FModuleActions; // upper-case module name
};
