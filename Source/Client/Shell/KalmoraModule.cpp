/*
 * Gives each screen a registry of named datasets, a list of the names changed since the last save,
 * and forwarders to the central resources. A screen registers its data with AddDataSet or
 * AddDataSource, whose hooks mark names as changed; ApplyChanges then walks the marks and sends
 * each dataset between BeforeApply and AfterApply. FUpdating and FApplying silence the hooks while
 * data is loaded or saved. The form owns the registered datasets and frees them when it is
 * destroyed. Requests go through the form's module when there is one, and most return null, empty
 * or false without the central resources.
 */
#include "Shell/KalmoraModule.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdit.h"
#include "Exceptions.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelCustomGridControl.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraResources.h"
#include "RichTextConvert.h"
#include "Seams.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>

namespace {

const QString ServiceSecurity = QLatin1String(KalmoraServiceNames::Security);

// The global pointer can be null, which is why the callers test the result before using it.
TKalmoraCustomResources *ModuleResources()
{
    return KalmoraCustomResources;
}


// Null when there are no central resources, so one test at the caller covers both the resources
// and the connection.
TKalmoraAppTransportClient *Transport()
{
    return KalmoraCustomResources ? KalmoraCustomResources->TransportClient() : nullptr;
}

// Makes the kind of list used for dataset names and for change marks: sorted, blind to case and
// without duplicates. Adding "Clients" and then "CLIENTS" leaves one entry, and marking a name
// twice does no harm. Because the list is sorted, an index is valid only until the next insertion
// or deletion.
std::unique_ptr<TStringList> NewNameList()
{
    auto list = std::make_unique<TStringList>();
    list->SetCaseSensitive(false);
    list->SetDuplicates(dupIgnore);
    list->SetSorted(true);
    return list;
}

// Whether a widget lies inside a control of kind T below the form (the inner
// editors and buttons of library controls are theirs, not the form's).
template <class T>
bool InsideOf(const QWidget *AWidget, const QWidget *AForm)
{
    // The walk starts at the parent, so a control of kind T does not count as lying inside itself.
    // It ends at the form, so whatever surrounds the form has no influence.
    for (const QWidget *p = AWidget->parentWidget(); p && p != AForm; p = p->parentWidget())
        if (qobject_cast<const T *>(p))
            return true;
    return false;
}

// The module-class values recorded by the registrars.
struct TTraitsTable
{
    // Held for each read and write of Items; the table is shared by the whole program.
    QMutex Lock;
    QHash<TKCustomModuleClass, TKalmoraModuleTraits> Items;
};

TTraitsTable &TraitsTable()
{
    // Built on first use, so a registrar that runs during static initialization of another source
    // file finds a finished table whatever the order of the files.
    static TTraitsTable table;
    return table;
}

} // namespace

// Every grid of a screen keeps the widths its user dragged, in a layout file
// of the user's own settings folder named after the screen and the grid.
namespace KalmoraModuleGridLayouts {

// The screen a grid belongs to: the nearest screen form around it.
TKalmoraModuleForm *OwningForm(const QWidget *AGrid)
{
    // Starts above the grid and takes the first screen form it meets, so with one screen nested in
    // another the grid belongs to the inner one.
    for (QWidget *p = AGrid->parentWidget(); p; p = p->parentWidget())
        if (auto *form = qobject_cast<TKalmoraModuleForm *>(p))
            return form;
    return nullptr;
}

// Grids without an object name all share the name "Grid"; GridKey then tells them apart by number.
QString GridName(const QWidget *AGrid)
{
    return AGrid->objectName().isEmpty() ? QStringLiteral("Grid") : AGrid->objectName();
}

// The grid's name within its screen, numbered when the screen has more than
// one grid of that name (or several without a name).
QString GridKey(const TKCustomGridControl *AGrid, TKalmoraModuleForm *AForm)
{
    // Three grids named "Grid" get the keys "Grid0", "Grid1" and "Grid2", while a single one stays
    // plain "Grid". Grids of a nested screen are skipped, since OwningForm gives them to that
    // screen. The number follows the order of findChildren, so adding or reordering grids of the
    // same name gives their saved layouts to other grids; a unique object name avoids this.
    const QString name = GridName(AGrid);
    int index = 0, count = 0;
    for (TKCustomGridControl *g : AForm->findChildren<TKCustomGridControl *>())
        if (GridName(g) == name && OwningForm(g) == AForm) {
            if (g == AGrid)
                index = count;
            ++count;
        }
    return count > 1 ? name + QString::number(index) : name;
}

// Builds the path from the user's folder, the screen's module name and the grid key. An empty
// result means there is no file to use, as happens for a grid outside a screen or while nobody is
// signed in.
QString LayoutFile(const TKCustomGridControl *AGrid)
{
    TKalmoraModuleForm *form = OwningForm(AGrid);
    const TKalmoraUser *user = form ? form->LoginUser() : nullptr;
    if (!user || user->ID() <= 0)
        return QString();
    const TKCustomModule *module = form->Module();
    // The module's name is preferred; the class name of the form is used only when the form has no
    // module or the module has no name.
    QString screen = module && module->ClassType() ? module->ClassType()->ModuleName() : QString();
    if (screen.isEmpty())
        screen = QString::fromLatin1(form->metaObject()->className());
    QString name = screen + QLatin1Char('.') + GridKey(AGrid, form);
    // Anything but letters, digits, "_", "." and "-" becomes "_", so that a name such as "Client
    // List/Main.Grid" turns into "Client_List_Main.Grid" and cannot create a folder of its own.
    // Two names that differ only in such characters share one file.
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'.' && c != u'-')
            c = u'_';
    return GetUserSettingsFolder(user->ID()) + QStringLiteral("Layouts/") + name + QStringLiteral(".ini");
}

// The constructor of the one static object below registers LayoutFile, so grids can ask for their
// file without knowing about screens, and no start-up code has to call anything.
struct TInstaller
{
    TInstaller()
    {
        Seams::Set(GridLayoutFileSeam, std::function<QString(const TKCustomGridControl *)>(LayoutFile));
    }
};
const TInstaller Installer;

} // namespace KalmoraModuleGridLayouts

// ---------------------------------------------------------------------------
// TKalmoraModule

TKalmoraModule::TKalmoraModule(QObject *AOwner) : TKCustomModule(AOwner) {}

TKalmoraModule::~TKalmoraModule() = default;

// Returns a copy taken under the lock, so the caller can use it after other classes are recorded.
// A class that was never recorded gets default traits rather than an error.
TKalmoraModuleTraits KalmoraModuleTraits(TKCustomModuleClass AModuleClass)
{
    TTraitsTable &t = TraitsTable();
    QMutexLocker g(&t.Lock);
    return t.Items.value(AModuleClass, TKalmoraModuleTraits());
}

// Recording a class again replaces its earlier traits. A null class is ignored.
void RecordKalmoraModuleTraits(TKCustomModuleClass AModuleClass, const TKalmoraModuleTraits &ATraits)
{
    if (!AModuleClass)
        return;
    TTraitsTable &t = TraitsTable();
    QMutexLocker g(&t.Lock);
    t.Items.insert(AModuleClass, ATraits);
}

// ---------------------------------------------------------------------------
// TKalmoraModuleForm: life cycle

TKalmoraModuleForm::TKalmoraModuleForm(QObject *AOwner, QWidget *AParent)
    : TKCustomModuleForm(AOwner, AParent)
{
    // Only forwards to the methods below, which call the virtual ViewActivated and
    // ViewDeactivated. A screen that assigns its own handler here instead of overriding those two
    // cuts them off.
    OnViewActivate = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewActivate(Sender, AModule);
    };
    OnViewDeactivate = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewDeactivate(Sender, AModule);
    };
    KCustomModuleFormCreate(this);
}

TKalmoraModuleForm::~TKalmoraModuleForm()
{
    KCustomModuleFormDestroy(this);
}

// Runs inside the base constructor, before a derived screen has built its controls. The two name
// lists must exist from here on, because registering and marking use them without a test.
void TKalmoraModuleForm::KCustomModuleFormCreate(QObject *)
{
    FDataSets = NewNameList();
    FChanges = NewNameList();
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);
    ApplyKalmoraTheme(this, KalmoraGlobalResources ? KalmoraGlobalResources->ScaleFactor() : 1.0);
    // The palette is read after the theme has been applied, so that only the window colour is
    // replaced. Auto-fill is needed as well: a child widget does not paint its window colour by
    // default, and screens can be embedded.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(236, 239, 244));
    setPalette(pal);
    setAutoFillBackground(true);
}

// Takes the form apart in a fixed order: save the grid layouts, end the subscriptions, unhook the
// sources, then free the datasets. Layouts come first because finding their file needs the grids
// still in place below the form.
void TKalmoraModuleForm::KCustomModuleFormDestroy(QObject *)
{
    // The widths the user gave the columns are there at the next opening.
    for (TKCustomGridControl *grid : findChildren<TKCustomGridControl *>())
        grid->SaveLayout();
    // Push messages must not reach a window that is going away.
    if (TKalmoraAppTransportClient *client = Transport())
        for (const QString &topic : std::as_const(FSubscriptions))
            client->UnsubscribeMessage(topic, this);
    FSubscriptions.clear();

    // The sources are components of the form and go after this body: they
    // must neither report to it nor be looked for in its lists any more.
    for (const QPointer<TKDataSource> &source : std::as_const(FHookedSources))
        if (source)
            source->OnChange = nullptr;
    FHookedSources.clear();
    if (!FDataSets)
        return;
    // Forget must not run for entries that are freed below, so its connection is cut while the
    // list still knows the objects.
    for (int i = 0; i < FDataSets->Count(); ++i)
        disconnect(static_cast<QObject *>(FDataSets->Objects(i)), &QObject::destroyed, this, nullptr);
    FChanges->Clear();
    // Pending changes are not sent. Collect first: freeing a dataset reports
    // back through Forget, which edits the list.
    QList<QPointer<QObject>> owned;
    // A source is replaced by its dataset, since the source is a component of the form and is
    // freed with it. A dataset registered under two names, or reached through two sources, is
    // collected once and so deleted once.
    for (int i = 0; i < FDataSets->Count(); ++i) {
        auto *object = static_cast<QObject *>(FDataSets->Objects(i));
        if (auto *source = qobject_cast<TKDataSource *>(object))
            object = source->DataSet();
        if (object && !owned.contains(object))
            owned << object;
    }
    FDataSets->Clear();
    // The guarded pointer covers a dataset that vanished because deleting an earlier one took it
    // along; deleting null does nothing.
    for (const QPointer<QObject> &object : owned)
        delete object.data();
}

void TKalmoraModuleForm::KCustomModuleFormViewActivate(QObject *, TKCustomModule *)
{
    ViewActivated();
}

void TKalmoraModuleForm::KCustomModuleFormViewDeactivate(QObject *, TKCustomModule *)
{
    ViewDeactivated();
}

// Painting stops until the matching call after the change, so the half-scaled screen is not shown.
// The two must come in pairs, or the form stays frozen.
void TKalmoraModuleForm::KCustomModuleFormBeforeMonitorDpiChanged(QObject *)
{
    setUpdatesEnabled(false);
}

void TKalmoraModuleForm::KCustomModuleFormAfterMonitorDpiChanged(QObject *)
{
    setUpdatesEnabled(true);
    if (TKalmoraGlobalResources *g = GlobalResources())
        g->ResizeImages(devicePixelRatioF());
    if (layout())
        layout()->activate();
    updateGeometry();
    update();
}

// ---------------------------------------------------------------------------
// Properties read from the central data module

TKalmoraUser *TKalmoraModuleForm::LoginUser() const
{
    // Null without central resources. Granted and the settings readers build on this, so with no
    // user the rights are denied.
    return ModuleResources() ? ModuleResources()->User() : nullptr;
}

TKalmoraGlobalSettings *TKalmoraModuleForm::GlobalSettings() const
{
    return ModuleResources() ? ModuleResources()->GlobalSettings() : nullptr;
}

TKalmoraUserSettings *TKalmoraModuleForm::UserSettings() const
{
    TKalmoraUser *user = LoginUser();
    return user ? user->Settings() : nullptr;
}

// False also when there is no user or no settings.
bool TKalmoraModuleForm::ChargesAndNotesExclusive() const
{
    const TKalmoraUserSettings *settings = UserSettings();
    return settings && settings->ScheduleChargesAndDailyNotesExclusive();
}

TKalmoraLocalCaches *TKalmoraModuleForm::Caches() const
{
    return ModuleResources() ? ModuleResources()->Caches() : nullptr;
}

// ---------------------------------------------------------------------------
// Named datasets

TDataSet *TKalmoraModuleForm::EntryDataSet(QObject *AObject)
{
    // An entry holds either a data source or a dataset itself; this hides the difference. The
    // dataset is asked for at each call, so an entry follows its source when that gets another
    // dataset.
    if (auto *source = qobject_cast<TKDataSource *>(AObject))
        return source->DataSet();
    return qobject_cast<TDataSet *>(AObject);
}

QObject *TKalmoraModuleForm::EntryObject(const QString &AName) const
{
    const int i = FDataSets->IndexOf(AName);
    return i < 0 ? nullptr : static_cast<QObject *>(FDataSets->Objects(i));
}

// Removes a name and frees its dataset, because the registry owns what it holds. AKeep is the
// dataset about to be registered under the name, which must survive.
void TKalmoraModuleForm::DropEntry(const QString &AName, TDataSet *AKeep)
{
    const int i = FDataSets->IndexOf(AName);
    if (i < 0)
        return;
    auto *object = static_cast<QObject *>(FDataSets->Objects(i));
    // The entry goes before the dataset is deleted, so that the scan below sees only other names
    // and Forget finds nothing to edit.
    FDataSets->Delete(i);
    QObject *owned = object;
    if (auto *source = qobject_cast<TKDataSource *>(object))
        owned = source->DataSet(); // the source itself is a component of the form
    // The very dataset registered again stays alive, and so does one that
    // another name still holds.
    if (!owned || owned == AKeep)
        return;
    for (int k = 0; k < FDataSets->Count(); ++k)
        if (EntryDataSet(static_cast<QObject *>(FDataSets->Objects(k))) == owned)
            return;
    delete owned;
}

// Runs from the destroyed signal, when the object is no longer a dataset or source, so addresses
// are compared and nothing is called on it. The walk goes backwards because each deletion shifts
// the later entries down.
void TKalmoraModuleForm::Forget(QObject *AObject)
{
    if (!FDataSets)
        return;
    for (int i = FDataSets->Count() - 1; i >= 0; --i)
        if (FDataSets->Objects(i) == AObject)
            FDataSets->Delete(i);
}

// Registers a dataset and hands its ownership to the form. A null dataset drops the name and frees
// what it held. Registering the same dataset again under its name is allowed and keeps it alive.
void TKalmoraModuleForm::AddDataSet(const QString &ADataSetName, TDataSet *ADataSet)
{
    if (ADataSetName.isEmpty())
        return;
    DropEntry(ADataSetName, ADataSet);
    if (!ADataSet)
        return;
    // The guarded pointer is needed because the handlers live in the dataset, which can outlast
    // the form. They replace any AfterPost and AfterDelete the screen had set before, so a
    // screen's own handlers must be set after registration and report the change themselves.
    QPointer<TKalmoraModuleForm> self(this);
    const auto changed = [self](TDataSet &ds) {
        if (self)
            self->DataSetChange(&ds);
    };
    ADataSet->AfterPost = changed;
    ADataSet->AfterDelete = changed;
    connect(ADataSet, &QObject::destroyed, this, &TKalmoraModuleForm::Forget, Qt::UniqueConnection);
    FDataSets->AddObject(ADataSetName, ADataSet);
}

TDataSet *TKalmoraModuleForm::DataSetByName(const QString &ADataSetName) const
{
    return EntryDataSet(EntryObject(ADataSetName));
}

// Registers a source together with its dataset. The old dataset of the name is freed first unless
// it is the one being set. With a null dataset the source is still named, hooked and emptied, but
// gets no entry, so its name cannot be marked as changed.
void TKalmoraModuleForm::AddDataSource(const QString &ADataSetName, TKDataSource *ADataSource, TDataSet *ADataSet,
                                       bool ATableDefaults)
{
    if (ADataSetName.isEmpty() || !ADataSource)
        return;
    DropEntry(ADataSetName, ADataSet);
    ADataSource->SetDataSetName(ADataSetName);
    if (ATableDefaults)
        AddTableDefaults(ADataSource, ADataSet);
    ADataSource->SetDataSet(ADataSet);
    // A handler set by the screen is kept, and such a screen must then mark its changes itself.
    // The test also stops a second registration from hooking the source twice.
    if (!ADataSource->OnChange) {
        QPointer<TKDataSource> source(ADataSource);
        QPointer<TKalmoraModuleForm> self(this);
        ADataSource->OnChange = [self, source](QObject *) {
            if (self && source)
                self->DataSourceChange(source);
        };
        FHookedSources << source;
    }
    if (!ADataSet)
        return;
    connect(ADataSource, &QObject::destroyed, this, &TKalmoraModuleForm::Forget, Qt::UniqueConnection);
    FDataSets->AddObject(ADataSetName, ADataSource);
}

// A plain source has no change tracking here, so the dataset itself is registered and its posts
// and deletions do the marking. If either one is missing, nothing is registered and an earlier
// entry of the name stays.
void TKalmoraModuleForm::AddDataSource(const QString &ADataSetName, TDataSource *ADataSource, TDataSet *ADataSet)
{
    if (ADataSource)
        ADataSource->SetDataSet(ADataSet);
    if (ADataSource && ADataSet)
        AddDataSet(ADataSetName, ADataSet);
}

// Copies the database defaults of each table behind the dataset into the source. TableName may
// list several, separated by semicolons. The first value for a field wins: if the source already
// holds "STATUS=A", a table default "STATUS=N" is skipped, and an earlier table goes before a
// later one.
void TKalmoraModuleForm::AddTableDefaults(TKDataSource *ADataSource, TDataSet *ADataSet)
{
    const auto *table = dynamic_cast<const TMemTable *>(ADataSet);
    TKalmoraCustomResources *resources = ModuleResources();
    if (!table || !resources)
        return;
    TStringList &defaults = ADataSource->DefaultValues();
    for (const QString &name : table->TableName.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const TStringList *own = resources->GetDBDefaultValues(name.trimmed()))
            for (int i = 0; i < own->Count(); ++i)
                if (defaults.IndexOfName(own->Names(i)) < 0)
                    defaults.Add(own->Strings(i));
}

QStringList TKalmoraModuleForm::DataSetNames() const
{
    return FDataSets->ToQStringList();
}

QStringList TKalmoraModuleForm::ChangedDataSetNames() const
{
    return FChanges->ToQStringList();
}

// ---------------------------------------------------------------------------
// Change tracking

void TKalmoraModuleForm::DataSetChange(TDataSet *ADataSet)
{
    // Posts made while loading or saving are not edits by the user and leave no mark.
    if (FUpdating || FApplying || !ADataSet)
        return;
    for (int i = 0; i < FDataSets->Count(); ++i)
        if (EntryDataSet(static_cast<QObject *>(FDataSets->Objects(i))) == ADataSet) {
            // Only the first name in sorted order is marked when a dataset is registered under
            // several, so it is sent once.
            MarkChanged(FDataSets->Strings(i));
            return;
        }
}

void TKalmoraModuleForm::DataSourceChange(TKDataSource *ADataSource)
{
    if (FUpdating || FApplying || !ADataSource)
        return;
    // An auto-commit source is marked at each change whatever Modified says. For the others the
    // mark follows the state, so taking an edit back also clears the mark.
    if (ADataSource->AutoCommit() || ADataSource->Modified())
        MarkChanged(ADataSource->DataSetName());
    else
        ForgetChange(ADataSource->DataSetName());
}

// Marks a registered name and returns its dataset, or null when the name is unknown, has no
// dataset, or a save is running. A mark therefore stands for a dataset that existed when it was
// set.
TDataSet *TKalmoraModuleForm::MarkChanged(const QString &ADataSetName)
{
    if (ADataSetName.isEmpty() || FDataSets->Count() == 0 || FApplying)
        return nullptr;
    const int i = FDataSets->IndexOf(ADataSetName);
    TDataSet *ds = i < 0 ? nullptr : EntryDataSet(static_cast<QObject *>(FDataSets->Objects(i)));
    if (!ds)
        return nullptr;
    // The changes list keeps names only, spelt as registered (the hooks see
    // the screen's own spelling); objects are looked up by name when needed,
    // so re-registering a marked name never leaves a stale pointer.
    FChanges->Add(FDataSets->Strings(i));
    return ds;
}

void TKalmoraModuleForm::MarkChanged(const QStringList &ADataSetNames)
{
    if (FApplying)
        return;
    for (const QString &name : ADataSetNames)
        if (!name.isEmpty())
            MarkChanged(name);
}

TDataSet *TKalmoraModuleForm::ForgetChange(const QString &ADataSetName)
{
    if (FApplying)
        return nullptr;
    const int i = FChanges->IndexOf(ADataSetName);
    if (i >= 0)
        FChanges->Delete(i);
    return qobject_cast<TDataSet *>(EntryObject(ADataSetName));
}

void TKalmoraModuleForm::ForgetChange(const QStringList &ADataSetNames)
{
    if (FApplying)
        return;
    for (const QString &name : ADataSetNames)
        if (!name.isEmpty())
            ForgetChange(name);
}

void TKalmoraModuleForm::ClearChanges()
{
    if (!FApplying)
        FChanges->Clear();
}

// An empty name asks whether anything is marked at all. Only marks count; edits that have not been
// reported through the hooks need HasPendingEdits.
bool TKalmoraModuleForm::IsModified(const QString &ADataSetName) const
{
    if (ADataSetName.isEmpty())
        return FChanges->Count() > 0;
    return FChanges->IndexOf(ADataSetName) >= 0;
}

// Looks past the marks at the data itself: first at edits held by the source, then at rows the
// memory table has cached but not sent.
bool TKalmoraModuleForm::HasPendingEdits(const TKDataSource *ASource)
{
    if (!ASource)
        return false;
    if (ASource->Modified())
        return true;
    const auto *table = dynamic_cast<const TMemTable *>(ASource->DataSet());
    return table && table->UpdatesPending();
}

void TKalmoraModuleForm::EndUpdate()
{
    FUpdating = false;
}

// ---------------------------------------------------------------------------
// Saving

void TKalmoraModuleForm::BeforeApply(const QString &, bool &) {}

void TKalmoraModuleForm::ApplyDataSet(const QString &, TDataSet *, bool &) {}

// The base version ends the applying state, so marks are accepted again from the first dataset's
// AfterApply on. The save methods clear the flag themselves too, because an override need not call
// this one.
void TKalmoraModuleForm::AfterApply(const QString &, bool)
{
    FApplying = false;
}

// Sends one dataset. The screen's ApplyDataSet comes first and can take over by setting handled;
// otherwise the source applies its edits and the dataset goes to the global resources, or to the
// transport client without them. A name whose dataset is gone still reaches ApplyDataSet, with
// null.
void TKalmoraModuleForm::SendDataSet(const QString &AName, QObject *AObject, TDataSet *ADataSet)
{
    // Both the screen's hook and the source may free the objects, so guarded pointers are tested
    // after each of them.
    QPointer<QObject> object(AObject);
    QPointer<TDataSet> ds(ADataSet);
    bool handled = false;
    ApplyDataSet(AName, ADataSet, handled);
    if (handled || !ds)
        return;
    if (auto *source = qobject_cast<TKDataSource *>(object.data()))
        source->ApplyChanges();
    if (!ds)
        return;
    if (TKalmoraGlobalResources *g = GlobalResources())
        g->ApplyChange(AName, ds);
    else if (TKalmoraAppTransportClient *client = Transport())
        client->ApplyChange(AName, ds);
}

// Sends the marked datasets in name order. The hooks are called with an empty name around the
// whole save and with each name around its part. Refusing the whole save keeps the marks and
// returns false, whereas refusing a single name only skips it: its mark is cleared with the rest
// when the save completes.
bool TKalmoraModuleForm::ApplyChanges()
{
    bool allow = true;
    BeforeApply(QString(), allow);
    if (!allow) {
        AfterApply(QString(), false);
        return false;
    }
    FApplying = true;
    // Walk the names marked when the save starts: marks may come and go
    // under the walk once AfterApply has ended the applying state.
    const QStringList pending = FChanges->ToQStringList();
    QStringList sent;
    try {
        for (const QString &name : pending) {
            QObject *object = EntryObject(name);
            TDataSet *ds = EntryDataSet(object);
            bool allowed = true;
            BeforeApply(name, allowed);
            if (allowed) {
                // AfterApply follows a failed send as well, so a screen can undo in it what
                // BeforeApply set up.
                try {
                    SendDataSet(name, object, ds);
                } catch (...) {
                    AfterApply(name, allowed);
                    throw;
                }
                sent << name;
            }
            AfterApply(name, allowed);
        }
    } catch (...) {
        // Only what reached the server loses its mark: the dataset that
        // failed and those not yet sent go again with the next save.
        for (const QString &name : std::as_const(sent)) {
            // With A, B and C marked and B failing, A loses its mark while B and C keep theirs.
            // The index is looked up again for each name because every deletion moves the others.
            const int i = FChanges->IndexOf(name);
            if (i >= 0)
                FChanges->Delete(i);
        }
        // The true says that the save had been allowed, not that it succeeded; an override must
        // not read it as success.
        AfterApply(QString(), true);
        FApplying = false;
        throw;
    }
    FChanges->Clear();
    AfterApply(QString(), allow);
    FApplying = false;
    return true;
}

// Saves and reports a failure to the user instead of throwing. The answer is true when no mark is
// left, which includes having had nothing to save. A lost session is the exception: TellFailure
// throws it on to the caller.
bool TKalmoraModuleForm::SendChanges()
{
    try {
        // A refused save keeps its marks and answers false below; a screen
        // that never sends what it shows refuses and drops them: nothing of
        // it waits, and the step goes on.
        ApplyChanges();
    } catch (const std::exception &e) {
        TellFailure(e);
        return false;
    }
    return !IsModified();
}

// For steps that leave the data, such as closing: true means the step may go on, either saved or
// with the edits dropped. It returns false when the user keeps the changes, or when there are no
// resources to ask through.
bool TKalmoraModuleForm::SendOrDiscardChanges()
{
    if (SendChanges())
        return true;
    TKalmoraCustomResources *r = ModuleResources();
    if (!r || !r->ShowConfirmation(QStringLiteral("The changes could not be saved. Do you want to discard them?")))
        return false;
    DiscardChanges();
    return true;
}

// Cancels the edits in every registered dataset, marked or not, first in the source and then in
// the memory table's cached rows. It does nothing during a save, whose walk still needs the data.
void TKalmoraModuleForm::DiscardChanges()
{
    if (FApplying)
        return;
    for (int i = 0; i < FDataSets->Count(); ++i) {
        auto *object = static_cast<QObject *>(FDataSets->Objects(i));
        if (auto *source = qobject_cast<TKDataSource *>(object))
            source->CancelChanges();
        if (auto *table = dynamic_cast<TMemTable *>(EntryDataSet(object)); table && table->UpdatesPending())
            table->CancelUpdates();
    }
    FChanges->Clear();
}

// Call it only from within a catch block: the bare throw passes on the exception being handled,
// and without one the program would end. A silent abort shows nothing, and a lost session goes up
// to be handled there.
void TKalmoraModuleForm::TellFailure(const std::exception &E)
{
    if (dynamic_cast<const EAbort *>(&E))
        return;
    if (const auto *soa = dynamic_cast<const ESOAError *>(&E); soa && soa->SessionGone())
        throw;
    if (TKalmoraCustomResources *r = ModuleResources())
        r->RaiseException(E);
}

// Saves one name and leaves the other marks alone. It returns true only when the name was marked
// and sent; for an unmarked name the hooks still run but nothing goes out.
bool TKalmoraModuleForm::ApplyDataSetChanges(const QString &ADataSetName)
{
    bool allow = true;
    bool result = false;
    BeforeApply(ADataSetName, allow);
    if (allow) {
        FApplying = true;
        try {
            if (FChanges->IndexOf(ADataSetName) >= 0) {
                QObject *object = EntryObject(ADataSetName);
                SendDataSet(ADataSetName, object, EntryDataSet(object));
                const int i = FChanges->IndexOf(ADataSetName);
                if (i >= 0)
                    FChanges->Delete(i);
                result = true;
            }
        } catch (...) {
            AfterApply(ADataSetName, allow);
            FApplying = false;
            throw;
        }
    }
    AfterApply(ADataSetName, allow);
    FApplying = false;
    return result;
}

// Sends a dataset at once under an empty name, past the registry, the hooks and the marks. An
// existing mark stays, so a registered dataset would be sent again with the next save.
void TKalmoraModuleForm::ApplyChange(TDataSet *ADataSet)
{
    if (!ADataSet)
        return;
    if (TKalmoraGlobalResources *g = GlobalResources())
        g->ApplyChange(QString(), ADataSet);
    else if (TKalmoraAppTransportClient *client = Transport())
        client->ApplyChange(QString(), ADataSet);
}

// ---------------------------------------------------------------------------
// View notifications and shared services

void TKalmoraModuleForm::ViewActivated() {}

void TKalmoraModuleForm::ViewDeactivated() {}

void TKalmoraModuleForm::SelectionChanged(int, int, bool, const QString &) {}

bool TKalmoraModuleForm::Initialize(TKCustomModule *)
{
    return true;
}

// Switches all input controls below the form. Library controls are switched as a whole, and the
// plain Qt widgets inside them are left to them. Passing false enables the form's own buttons
// whatever their state was before, so a screen that keeps some disabled must set them again
// afterwards.
void TKalmoraModuleForm::SetReadOnly(bool Value)
{
    const QList<QWidget *> controls = findChildren<QWidget *>();
    for (QWidget *w : controls) {
        // Child windows, such as dialogs owned by the form, are not part of its surface. The skip
        // covers only the window itself, as findChildren also returns the widgets inside it.
        if (w->isWindow())
            continue;
        if (auto *edit = qobject_cast<TKCustomEdit *>(w)) {
            if (InsideOf<TKCustomEdit>(w, this))
                continue;
            edit->SetReadOnly(Value);
            if (auto *buttonEdit = qobject_cast<TKCustomButtonEdit *>(w))
                buttonEdit->SetButtonEnabled(!Value);
        } else if (auto *check = qobject_cast<TKCheckControl *>(w)) {
            check->SetReadOnly(Value);
        } else if (auto *grid = qobject_cast<TKCustomGridControl *>(w)) {
            grid->ReadOnly = Value;
        } else if (auto *radios = qobject_cast<TKRadioGroup *>(w)) {
            radios->SetReadOnly(Value);
        } else if (qobject_cast<QPushButton *>(w) || qobject_cast<QRadioButton *>(w)) {
            // Buttons inside library controls belong to them.
            if (!InsideOf<TKCustomEdit>(w, this) && !InsideOf<TKRadioGroup>(w, this)
                && !InsideOf<TKCustomGridControl>(w, this))
                w->setEnabled(!Value);
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            if (!InsideOf<TKCustomEdit>(w, this) && !InsideOf<TKCustomGridControl>(w, this))
                line->setReadOnly(Value);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            if (!InsideOf<TKCustomEdit>(w, this) && !InsideOf<TKCustomGridControl>(w, this))
                plain->setReadOnly(Value);
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            if (!InsideOf<TKCustomEdit>(w, this) && !InsideOf<TKCustomGridControl>(w, this))
                text->setReadOnly(Value);
        }
    }
}

// Adds or removes a key and reports the step to SelectionChanged. False means a missing list or an
// empty key only; asking for a state the list already has returns true without a report.
bool TKalmoraModuleForm::SetSelection(TStrings *AList, const QString &AKey, QObject *AObject, bool ASelected,
                                      int ARow)
{
    if (!AList || AKey.isEmpty())
        return false;
    const int i = AList->IndexOf(AKey);
    if (ASelected && i < 0) {
        const int added = AList->AddObject(AKey, AObject);
        SelectionChanged(added, ARow, true, AKey);
    } else if (!ASelected && i >= 0) {
        // Reported before the deletion, so that the index still points at the key while the
        // handler runs.
        SelectionChanged(i, ARow, false, AKey);
        // The handler may have changed the list: delete the key where it is now.
        const int at = AList->IndexOf(AKey);
        if (at >= 0)
            AList->Delete(at);
    }
    return true;
}

QString TKalmoraModuleForm::RtfToText(const QString &ARtf, int AWidth)
{
    try {
        // Text whose characters all fit in one byte is passed as Latin-1, so "é" stays the single
        // byte E9. One character above FF, such as the euro sign, sends the whole text as UTF-8
        // instead, since Latin-1 would lose it.
        bool narrow = true;
        for (const QChar c : ARtf)
            if (c.unicode() > 0xFF) {
                narrow = false;
                break;
            }
        QTextDocument doc;
        if (AWidth > 0)
            doc.setTextWidth(AWidth);
        RichText::LoadRichText(narrow ? ARtf.toLatin1() : ARtf.toUtf8(), doc);
        QString plain = doc.toPlainText();
        plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
        plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        // Lines are joined with CR LF, so "a" and "b" on two lines give "a\r\nb".
        return plain.split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
    } catch (...) {
        return QString();
    }
}

// The empty service name addresses the host, here the main window's AutoLogout. Each call needs
// its ResumeAutoLogout, also when the work between them fails; without a module both do nothing.
void TKalmoraModuleForm::SuspendAutoLogout()
{
    CallFunc(QString(), QStringLiteral("AutoLogout"), {false});
}

void TKalmoraModuleForm::ResumeAutoLogout()
{
    CallFunc(QString(), QStringLiteral("AutoLogout"), {true});
}

// ---------------------------------------------------------------------------
// Request API forwarders

QVariant TKalmoraModuleForm::CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    // The module comes first because it alone can reach host functions. Without one, only calls to
    // a named service go on, directly to the central resources.
    if (TKCustomModule *module = Module())
        return module->CallFunc(AServiceName, AFunc, Args);
    // Without a module there is no host: a host function reaches nothing.
    if (AServiceName.isEmpty() || !ModuleResources())
        return QVariant();
    return ModuleResources()->CallFunc(AServiceName, AFunc, Args);
}

// Null without central resources, so callers must test the result before reading it. A returned
// dataset that is not registered with the form has to be freed by the caller.
TDataSet *TKalmoraModuleForm::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                        const QStringList &Params, const QVariantList &Args)
{
    return ModuleResources() ? ModuleResources()->OpenQuery(AServiceName, AFunc, Params, Args) : nullptr;
}

TDataSet *TKalmoraModuleForm::OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    return ModuleResources() ? ModuleResources()->OpenQuery(AServiceName, AFunc, Args) : nullptr;
}

TDataSet *TKalmoraModuleForm::CreateQuery(const QString &AServiceName, const QString &AFunc,
                                          const QStringList &Params, const QVariantList &Args)
{
    return ModuleResources() ? ModuleResources()->CreateQuery(AServiceName, AFunc, Params, Args) : nullptr;
}

TDataSet *TKalmoraModuleForm::CreateTable(const QString &AServiceName, const QString &AFunc)
{
    return ModuleResources() ? ModuleResources()->CreateTable(AServiceName, AFunc) : nullptr;
}

TDataSet *TKalmoraModuleForm::GetDataSet(int AIndex) const
{
    if (TKalmoraGlobalResources *g = GlobalResources())
        return g->GetDataSet(AIndex);
    TKalmoraAppTransportClient *client = Transport();
    return client ? client->GetDataSet(AIndex) : nullptr;
}

int TKalmoraModuleForm::BeginQueue(const QString &AIDList)
{
    return ModuleResources() ? ModuleResources()->BeginQueue(AIDList) : 0;
}

void TKalmoraModuleForm::EndQueue(int AQueueID)
{
    if (ModuleResources())
        ModuleResources()->EndQueue(AQueueID);
}

// The topic is noted so that the form can unsubscribe when it is destroyed. Upper case keeps one
// note per topic however it is spelt, and nothing is noted without a transport client.
void TKalmoraModuleForm::SubscribeMessage(const QString &ATopic)
{
    if (TKalmoraAppTransportClient *client = Transport()) {
        client->SubscribeMessage(ATopic, this);
        FSubscriptions.insert(ATopic.toUpper());
    }
}

void TKalmoraModuleForm::UnsubscribeMessage(const QString &ATopic)
{
    if (TKalmoraAppTransportClient *client = Transport())
        client->UnsubscribeMessage(ATopic, this);
    FSubscriptions.remove(ATopic.toUpper());
}

QString TKalmoraModuleForm::PostalCodeFormat(int ACountryID) const
{
    return ModuleResources() ? ModuleResources()->PostalCodeFormat(ACountryID) : QString();
}

// Prefers the global resources and asks the lookup service only without them. That request says
// whether the user may see amounts at the location, which is false when nobody is signed in.
QString TKalmoraModuleForm::LookUpFees(int ALocationID, bool AIncludePackages)
{
    if (TKalmoraGlobalResources *g = GlobalResources())
        return g->LookUpFees(ALocationID, AIncludePackages);
    if (!ModuleResources())
        return QString();
    const TKalmoraUser *user = LoginUser();
    return VarToStr(ModuleResources()->CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Fees"),
                                          {ModuleResources()->CountryID(), ALocationID,
                                           user && user->Granted(KalmoraActionRights::SeeAmounts, 0x8000, ALocationID), AIncludePackages}));
}

bool TKalmoraModuleForm::Granted(int AModuleID, int APermission, int ALocationID) const
{
    const TKalmoraUser *user = LoginUser();
    return user && user->Granted(AModuleID, APermission, ALocationID);
}

bool TKalmoraModuleForm::Granted(int AModuleID, int APermission, const QStringList &ALocations) const
{
    const TKalmoraUser *user = LoginUser();
    return user && user->Granted(AModuleID, APermission, ALocations);
}

// Tells whether the user may be offered an action. An action tied to the record's office is
// checked there: with ARecordOffice 12 both checks use 12, for other actions -1. The second
// module, if there is one, is an alternative that can grant the same rights by itself.
bool TKalmoraModuleForm::Offers(const TKalmoraScreenAction &AAction, int ARecordOffice) const
{
    const int office = AAction.Office == TKalmoraActionOffice::Record ? ARecordOffice : -1;
    return Granted(AAction.Module, AAction.Bits, office)
           || (AAction.OrModule > 0 && Granted(AAction.OrModule, AAction.Bits, office));
}

QVariant TKalmoraModuleForm::CallAction(const TKalmoraScreenAction &AAction, const QString &AServiceName,
                                        const QString &AFunc, const QVariantList &Args)
{
    // The scope object must be a named variable: it lives until the call has returned, whereas a
    // temporary would end before the request is made.
    TSOAActionScope action(AAction.Name());
    return CallFunc(AServiceName, AFunc, Args);
}

// ---------------------------------------------------------------------------
// Process locks

QString TKalmoraModuleForm::LockProcess(int AProcessID, int ARecordID)
{
    // The lock is identified by process and record, and UnlockProcess must be given the same pair.
    // The time sent is that of this computer's clock. The service's answer comes back as text for
    // the caller to judge.
    return VarToStr(CallFunc(ServiceSecurity, QStringLiteral("LockProcess"),
                             {AProcessID, ARecordID, QDateTime::currentDateTime()}));
}

void TKalmoraModuleForm::UnlockProcess(int AProcessID, int ARecordID)
{
    CallFunc(ServiceSecurity, QStringLiteral("UnlockProcess"), {AProcessID, ARecordID});
}

void TKalmoraModuleForm::TakeoverProcess(int AProcessID, int ARecordID)
{
    CallFunc(ServiceSecurity, QStringLiteral("TakeoverProcess"), {AProcessID, ARecordID, QDateTime::currentDateTime()});
}

// ---------------------------------------------------------------------------
// TKalmoraCustomDialogModuleForm

TKalmoraCustomDialogModuleForm::TKalmoraCustomDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraModuleForm(AOwner, AParent)
{
    SetBorderStyle(bsDialog);
    OnViewShowing = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewShowing(Sender, AModule);
    };
}

void TKalmoraCustomDialogModuleForm::KCustomModuleFormViewShowing(QObject *, TKCustomModule *)
{
    raise();
    activateWindow();
}

void TKalmoraCustomDialogModuleForm::DoShow()
{
    TKalmoraModuleForm::DoShow();
    // Placed once only, so a dialog that is hidden and shown again stays where the user left it.
    // While the screen is embedded it is not marked as placed and can still be centred when it
    // first appears as a window.
    if (FPlaced || !isWindow())
        return;
    FPlaced = true;
    // Qt sets this attribute once a window has been given a position, and such a position is
    // respected. If this dialog is already the active window it cannot be centred on itself, so no
    // host is passed.
    if (!testAttribute(Qt::WA_Moved)) {
        QWidget *host = QApplication::activeWindow();
        TKalmoraDialogForm::CenterOn(this, host && host != this ? host : nullptr);
    }
}

void TKalmoraCustomDialogModuleForm::keyPressEvent(QKeyEvent *event)
{
    // The main window shows these screens without a dialog's own loop, so
    // Escape is given the meaning a dialog gives it here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isWindow())
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->window() == this && b->isVisible() && b->isEnabled()
                && b->text().remove(u'&') == QLatin1String("Cancel")) {
                b->click();
                return;
            }
    TKalmoraModuleForm::keyPressEvent(event);
}
