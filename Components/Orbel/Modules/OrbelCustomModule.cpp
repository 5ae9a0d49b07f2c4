/*
 * Keeps a process-wide registry of module classes, indexed by name, by ID and group, and by
 * category, and a manager that turns those classes into live modules held in a history list with
 * at most one active entry. Showing a module creates it, sets its contexts, asks leave to change,
 * places it relative to the active entry and then opens it: form, initialisation, preparation, and
 * finally the host's show call or Execute. A module reaches its manager through its QObject
 * parent, and a form reaches its module through its owner. The host steers each stage through
 * optional callbacks, which may refuse, delete or switch modules, so pointers are checked again
 * after such calls. FLock guards the history and the active pointer, and it is taken again by
 * nested calls, so it has to be recursive.
 */
#include "Modules/OrbelCustomModule.h"

#include "Messages.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QDebug>
#include <QKeySequence>
#include <QMetaProperty>
#include <QMutexLocker>
#include <QShowEvent>

// ---------------------------------------------------------------------------
// Registry

namespace {

// Three sorted, case-insensitive indexes; each object is a module class (in
// the category index, the category's own sorted list of module names).
struct TKModuleRegistry
{
    // Keys come from NameKey. An index stays null until its first entry arrives and becomes null
    // again when its last one leaves, so readers must allow for null.
    TStringList *Names = nullptr;
    // Keys come from IDKey, so classes may share an ID as long as their groups differ.
    TStringList *IDs = nullptr;
    // Keys are upper-case category names. Each nested list is owned by this index and holds the
    // module names as the classes spell them.
    TStringList *Categories = nullptr;

    // The nested name lists are owned here and freed one by one; the class objects stored in the
    // indexes are not owned and stay untouched.
    ~TKModuleRegistry()
    {
        delete Names;
        delete IDs;
        if (Categories) {
            for (int i = 0; i < Categories->Count(); ++i)
                delete static_cast<TStringList *>(Categories->Objects(i));
            delete Categories;
        }
    }
};

// Built on the first call, so a class registered while static objects of other units are still
// being initialised already finds a constructed registry.
TKModuleRegistry &Registry()
{
    static TKModuleRegistry registry;
    return registry;
}

// The caller owns the list. Sorting is set before any entry goes in, so positions follow the keys
// and not the order of registration.
TStringList *NewIndex()
{
    auto *list = new TStringList;
    list->SetSorted(true);
    return list;
}

// The lists store plain void pointers, so const is cast away here and put back by AsClass.
void *AsObject(TKCustomModuleClass AClass)
{
    return const_cast<TKCustomModuleClassInfo *>(AClass);
}

TKCustomModuleClass AsClass(void *AObject)
{
    return static_cast<TKCustomModuleClass>(AObject);
}

// " Orders " and "orders" both give "ORDERS". Registering, unregistering and looking up must all
// build the key here, or a registered name would not be found. A name of blanks gives an empty
// key, which RegisterModuleClass treats as having no name.
QString NameKey(const QString &AModuleName)
{
    return AModuleName.trimmed().toUpper();
}

// ID 12 in group 3 gives "12.3", while group 0 or below leaves the suffix out and gives "12".
QString IDKey(int ID, int GroupIndex)
{
    QString key = QString::number(ID);
    if (GroupIndex > 0)
        key += QLatin1Char('.') + QString::number(GroupIndex);
    return key;
}

// Frees an index once it holds nothing.
void DropIfEmpty(TStringList *&AIndex)
{
    if (AIndex && AIndex->Count() == 0) {
        delete AIndex;
        // The parameter refers to the registry's own pointer, so this null is what later lookups
        // see; without it they would read a deleted list.
        AIndex = nullptr;
    }
}

// A missing index answers like a missing key, so callers need no separate test for an empty
// registry.
int IndexIn(const TStringList *AIndex, const QString &AKey)
{
    return AIndex ? AIndex->IndexOf(AKey) : -1;
}

[[noreturn]] void AssertionFailure()
{
    throw Exception(QStringLiteral("Assertion failure (OrbelCustomModule)"));
}

// Names and values travel as two parallel lists read with one index; unequal lengths are stopped
// here before a loop could run past the shorter one.
void AssertSameLength(qsizetype ANames, qsizetype AValues)
{
    if (ANames != AValues)
        AssertionFailure();
}

// A module whose class cannot be found answers -1, which matches no registered ID because only IDs
// above zero are indexed.
int ClassID(const TKCustomModule *AModule)
{
    const TKCustomModuleClass cls = AModule->ClassType();
    return cls ? cls->ID() : -1;
}

int ClassGroupIndex(const TKCustomModule *AModule)
{
    const TKCustomModuleClass cls = AModule->ClassType();
    return cls ? cls->GroupIndex() : 0;
}

QString ClassModuleName(const TKCustomModule *AModule)
{
    const TKCustomModuleClass cls = AModule->ClassType();
    return cls ? cls->ModuleName() : QString();
}

TKCustomModuleFormClass ClassFormClass(const TKCustomModule *AModule)
{
    const TKCustomModuleClass cls = AModule->ClassType();
    return cls ? cls->FormClass() : nullptr;
}

// The application object is tested first, because this may be asked before it exists or after it
// has gone.
bool IsApplicationActive()
{
    return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Bool counts as a number, so SameValue finds true equal to 1.
bool IsNumber(const QVariant &AValue)
{
    switch (AValue.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsIntegral(const QVariant &AValue)
{
    const int id = AValue.metaType().id();
    return IsNumber(AValue) && id != QMetaType::Double && id != QMetaType::Float;
}

// Same value after conversion (12 and "12" match); Null matches only Null.
bool SameValue(const QVariant &A, const QVariant &B)
{
    const bool nullA = VarIsNull(A);
    const bool nullB = VarIsNull(B);
    if (nullA || nullB)
        return nullA && nullB;
    if (IsNumber(A) && IsNumber(B)) {
        // Whole numbers are compared as 64-bit integers, because a double holds them exactly only
        // up to 2^53: 9007199254740993 and 9007199254740992 would look equal as doubles. If either
        // side is a floating type both go through double, so 12 matches 12.0.
        if (IsIntegral(A) && IsIntegral(B))
            return A.toLongLong() == B.toLongLong();
        return A.toDouble() == B.toDouble();
    }
    // Two values of one type use that type's own comparison, so two strings must agree in letter
    // case as well.
    if (A.metaType() == B.metaType())
        return A == B;
    return VarToStr(A) == VarToStr(B);
}

// Contexts are the properties declared below TKCustomModule; names are
// matched without regard to letter case.
int ContextIndex(const QMetaObject *AMetaObject, const QString &AName)
{
    if (AName.isEmpty())
        return -1;
    // Qt numbers inherited properties first, so starting at the base class's count skips those of
    // TKCustomModule and QObject, such as objectName. The index returned is absolute and can go
    // straight to property(). If two names differ only in case, the one declared nearer the base
    // class wins.
    for (int i = TKCustomModule::staticMetaObject.propertyCount(); i < AMetaObject->propertyCount(); ++i) {
        if (QString::compare(QLatin1String(AMetaObject->property(i).name()), AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

[[noreturn]] void InvalidContext(const QString &AName)
{
    throw ECustomModuleException(QStringLiteral("Invalid Module Context: %1").arg(AName));
}

// AFirst is the method count of the base class, which leaves its inherited methods out. The
// comparison is by name alone: signals, slots and invokable methods all count, and parameters are
// not looked at.
bool PublishesMethod(const QMetaObject *AMetaObject, int AFirst, const QString &AName)
{
    if (!AMetaObject || AName.isEmpty())
        return false;
    for (int i = AFirst; i < AMetaObject->methodCount(); ++i) {
        if (QString::compare(QLatin1String(AMetaObject->method(i).name()), AName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// isVisible is false while any parent is hidden, so a control on a hidden page is refused too.
bool CanTakeFocus(const QWidget *AControl)
{
    return AControl && AControl->isVisible() && AControl->isEnabled() && AControl->focusPolicy() != Qt::NoFocus;
}

// Enters the class in each index it has a key for: an empty name, an ID of zero or less, or an
// empty category skips that index. A name already taken throws before anything is entered, and
// this holds for registering the same class twice as well.
void RegisterModuleClass(TKCustomModuleClass AModuleClass)
{
    if (!AModuleClass)
        return;
    TKModuleRegistry &registry = Registry();

    const QString name = NameKey(AModuleClass->ModuleName());
    if (!name.isEmpty()) {
        if (!registry.Names)
            registry.Names = NewIndex();
        if (registry.Names->IndexOf(name) >= 0)
            throw ECustomModuleException(QStringLiteral("Duplicated Module <%1>").arg(name));
        registry.Names->AddObject(name, AsObject(AModuleClass));
    }

    // A later class under an ID key already taken is passed over: the first wins.
    if (AModuleClass->ID() > 0) {
        if (!registry.IDs)
            registry.IDs = NewIndex();
        const QString key = IDKey(AModuleClass->ID(), AModuleClass->GroupIndex());
        if (registry.IDs->IndexOf(key) < 0)
            registry.IDs->AddObject(key, AsObject(AModuleClass));
    }

    const QString category = AModuleClass->Category();
    if (!category.isEmpty()) {
        if (!registry.Categories)
            registry.Categories = NewIndex();
        // The category is upper-cased but not trimmed, and UnregisterModuleClass and
        // ModulesByCategory build the key the same way.
        const QString key = category.toUpper();
        int index = registry.Categories->IndexOf(key);
        // AddObject returns the position the new entry got in the sorted list. It is used at once,
        // since a later insertion could shift it.
        if (index < 0)
            index = registry.Categories->AddObject(key, NewIndex());
        auto *names = static_cast<TStringList *>(registry.Categories->Objects(index));
        const QString rawName = AModuleClass->ModuleName();
        if (names->IndexOf(rawName) >= 0)
            throw ECustomModuleException(
                QStringLiteral("Duplicate Module <%1> under <%2>").arg(rawName, category));
        names->AddObject(rawName, AsObject(AModuleClass));
    }
}

// Builds the same keys from the class again, so its name, ID, group and category must still answer
// as they did when it was registered. Null and entries that are not found are passed over.
void UnregisterModuleClass(TKCustomModuleClass AModuleClass)
{
    if (!AModuleClass)
        return;
    TKModuleRegistry &registry = Registry();

    if (registry.Names) {
        const int index = registry.Names->IndexOf(NameKey(AModuleClass->ModuleName()));
        if (index >= 0)
            registry.Names->Delete(index);
        DropIfEmpty(registry.Names);
    }

    if (AModuleClass->ID() > 0 && registry.IDs) {
        const int index = registry.IDs->IndexOf(IDKey(AModuleClass->ID(), AModuleClass->GroupIndex()));
        if (index >= 0)
            registry.IDs->Delete(index);
        DropIfEmpty(registry.IDs);
    }

    const QString category = AModuleClass->Category();
    if (!category.isEmpty() && registry.Categories) {
        const int index = registry.Categories->IndexOf(category.toUpper());
        if (index >= 0) {
            auto *names = static_cast<TStringList *>(registry.Categories->Objects(index));
            const int nameIndex = names->IndexOf(AModuleClass->ModuleName());
            if (nameIndex >= 0)
                names->Delete(nameIndex);
            // A category leaves with its last module, so ModulesByCategory answers null for it and
            // not an empty list.
            if (names->Count() == 0) {
                delete names;
                registry.Categories->Delete(index);
            }
        }
        DropIfEmpty(registry.Categories);
    }
}

bool IsModuleNameRegistered(const QString &AModuleName)
{
    return IndexIn(Registry().Names, NameKey(AModuleName)) >= 0;
}

// The group is part of the key, so the match is exact: asking for ID 12 in group 0 looks for "12"
// and does not find a class entered as "12.3".
bool IsModuleIDRegistered(int ID, int GroupIndex)
{
    return IndexIn(Registry().IDs, IDKey(ID, GroupIndex)) >= 0;
}

// Maps an object's Qt meta object back to its module class. The category lists are searched as
// well because a class with neither name nor ID is found only there. Null means the class is not
// registered.
TKCustomModuleClass FindModuleClass(const QMetaObject *AMetaObject)
{
    const TKModuleRegistry &registry = Registry();
    for (const TStringList *index : {registry.Names, registry.IDs}) {
        for (int i = 0; index && i < index->Count(); ++i) {
            if (AsClass(index->Objects(i))->MetaObject() == AMetaObject)
                return AsClass(index->Objects(i));
        }
    }
    for (int c = 0; registry.Categories && c < registry.Categories->Count(); ++c) {
        const auto *names = static_cast<const TStringList *>(registry.Categories->Objects(c));
        for (int i = 0; i < names->Count(); ++i) {
            if (AsClass(names->Objects(i))->MetaObject() == AMetaObject)
                return AsClass(names->Objects(i));
        }
    }
    return nullptr;
}

// A class with both a name and an ID stands in two indexes, so contains() keeps it from being
// listed twice. The order is that of the name index, followed by classes known by ID alone.
QList<TKCustomModuleClass> RegisteredModuleClasses()
{
    QList<TKCustomModuleClass> classes;
    const TKModuleRegistry &registry = Registry();
    for (const TStringList *index : {registry.Names, registry.IDs})
        if (index)
            for (int i = 0; i < index->Count(); ++i) {
                const TKCustomModuleClass c = AsClass(index->Objects(i));
                if (!classes.contains(c))
                    classes << c;
            }
    return classes;
}

// The result tells the caller whether the class has to be unregistered later. The exception ends
// here as a log entry, since one leaving the initialisation of a static object would end the
// program.
bool RegisterAtLoad(TKCustomModuleClass AModuleClass)
{
    try {
        RegisterModuleClass(AModuleClass);
        return true;
    } catch (const Exception &e) {
        qCritical("%s", qPrintable(e.Message()));
        // A class refused by name entered no index; one refused only in its
        // category stays registered by name and must leave again at unload.
        const int index = IndexIn(Registry().Names, NameKey(AModuleClass->ModuleName()));
        // The object is compared too, because the name may belong to another class that was
        // registered first. Answering true then would make the unload remove that other class's
        // entry.
        return index >= 0 && Registry().Names->Objects(index) == AsObject(AModuleClass);
    }
}

// Marks an instance with its class, so that ClassType answers without a search and no longer
// depends on the registration.
void TKCustomModuleClassInfo::SetClassOf(TKCustomModule *AModule, const TKCustomModuleClassInfo *AClass)
{
    AModule->FClass = AClass;
}

// ---------------------------------------------------------------------------
// TKCustomModule

TKCustomModule::TKCustomModule(QObject *AOwner)
    : QObject(AOwner)
{
}

TKCustomModule::~TKCustomModule()
{
    // The module owns its form; it goes first, while the module is whole.
    delete FForm.data();
}

// Falls back to searching the registry for instances that were not marked by SetClassOf. The
// result can be null, which the Class... helpers turn into neutral values.
TKCustomModuleClass TKCustomModule::ClassType() const
{
    return FClass ? FClass : FindModuleClass(metaObject());
}

// The parent link is what ties a module to its manager. With no parent, or one of another type,
// this is null and the forwarding methods below do nothing and return false, null, mrNone or an
// invalid variant.
TKModuleManager *TKCustomModule::Manager() const
{
    return qobject_cast<TKModuleManager *>(parent());
}

bool TKCustomModule::Actived() const
{
    const TKModuleManager *manager = Manager();
    return manager && manager->ActiveModule() == this;
}

// FForm is a guarded pointer that clears itself when the form is destroyed, so members test it
// before each use. A form held before is not deleted here.
void TKCustomModule::SetForm(TKCustomModuleForm *AForm)
{
    FForm = AForm;
}

// Reads a property of the concrete module class by name, ignoring letter case. An unknown name
// throws ECustomModuleException; ContextExists answers the same question without throwing.
QVariant TKCustomModule::GetContexts(const QString &AName) const
{
    const int index = ContextIndex(metaObject(), AName);
    if (index < 0)
        InvalidContext(AName);
    const QMetaProperty property = metaObject()->property(index);
    const QVariant value = property.read(this);
    // Enumerations and sets travel as their names.
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        const int ordinal = value.toInt();
        // A set may hold several values at once, which valueToKeys joins with "|", as in "A|B".
        // valueToKey handles a single value and gives an empty string for a number that has no
        // name.
        if (enumerator.isFlag())
            return QString::fromLatin1(enumerator.valueToKeys(ordinal));
        return QString::fromLatin1(enumerator.valueToKey(ordinal));
    }
    return value;
}

// Qt converts the value to the property's type where it can, and accepts an enumeration's key as
// text, so what GetContexts returned can be written back. The write fails for a value that cannot
// be converted and for a property without a setter, and both end in EConvertError.
void TKCustomModule::SetContexts(const QString &AName, const QVariant &Value)
{
    const int index = ContextIndex(metaObject(), AName);
    if (index < 0)
        InvalidContext(AName);
    const QMetaProperty property = metaObject()->property(index);
    if (!property.write(this, Value)) {
        throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                .arg(QString::fromLatin1(Value.typeName()),
                                     QString::fromLatin1(property.typeName())));
    }
}

bool TKCustomModule::ContextExists(const QString &AName) const
{
    return ContextIndex(metaObject(), AName) >= 0;
}

// Unequal lists throw before anything is set. The pairs are then applied in order, so if the third
// name is unknown the first two have already been written; callers that set up a new instance
// delete it in that case.
void TKCustomModule::ChangeContexts(const QStringList &Params, const QVariantList &Args)
{
    AssertSameLength(Params.size(), Args.size());
    for (qsizetype i = 0; i < Params.size(); ++i)
        SetContexts(Params[i], Args[i]);
}

// Looks among the module's own methods first, then among those of its form. Before the form exists
// its class's meta object is asked, so the answer does not depend on the module having been
// opened.
bool TKCustomModule::Exists(const QString &AFunc) const
{
    if (PublishesMethod(metaObject(), TKCustomModule::staticMetaObject.methodCount(), AFunc))
        return true;
    const QMetaObject *formMeta = nullptr;
    if (FForm)
        formMeta = FForm->metaObject();
    else if (const TKCustomModuleFormClass formClass = ClassFormClass(this))
        formMeta = formClass->MetaObject();
    return PublishesMethod(formMeta, TKCustomModuleForm::staticMetaObject.methodCount(), AFunc);
}

QVariant TKCustomModule::CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    if (TKModuleManager *manager = Manager())
        return manager->DoModuleCallFunc(this, AServiceName, AFunc, Args);
    return QVariant();
}

void TKCustomModule::InitializeView()
{
    if (FForm)
        FForm->DoViewInitialize();
}

// The base version has nothing to run. OpenModule calls this for modules without a form, so such
// modules put their work in an override.
TModalResult TKCustomModule::Execute()
{
    return mrNone;
}

// Puts the focus back on the control whose name RememberFocus noted last. The name is looked up
// afresh, so a control that was destroyed and rebuilt under the same name is found as well.
bool TKCustomModule::Restore()
{
    if (!FForm || FActiveControl.isEmpty())
        return false;
    const QList<QWidget *> candidates = FForm->findChildren<QWidget *>(FActiveControl);
    for (QWidget *control : candidates) {
        // A form nested inside may use the same control name; its controls are passed over, just
        // as RememberFocus ignores them.
        if (GetParentForm(control) != FForm)
            continue;
        // The first control of this form with that name decides; if it cannot take the focus now,
        // no further one is tried.
        if (!CanTakeFocus(control))
            return false;
        control->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

// The form hears nothing while the application is in the background.
void TKCustomModule::Activate()
{
    if (IsApplicationActive() && FForm)
        FForm->DoViewActivate();
}

void TKCustomModule::Deactivate()
{
    if (FForm)
        FForm->DoViewDeactivate();
}

void TKCustomModule::Suspend()
{
    // A second Suspend before Resume is ignored, so the form's handler runs once per suspension.
    if (FSuspended)
        return;
    FSuspended = true;
    if (FForm)
        FForm->DoViewSuspend();
}

void TKCustomModule::Resume()
{
    FSuspended = false;
    if (FForm)
        FForm->DoViewResume();
}

// Gives the focus to the first control in tab order inside AControl, or inside the module's form
// when AControl is null.
void TKCustomModule::SelectFirst(QWidget *AControl)
{
    QWidget *root = AControl ? AControl : FForm.data();
    if (!root)
        return;
    // Walk the tab order once round, starting after the root.
    QWidget *w = root->nextInFocusChain();
    // The focus chain is a ring over the whole window, so reaching the root again ends the walk.
    // The limit of 10000 steps stops it if the chain never comes back to the root.
    for (int guard = 0; w && w != root && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        // The chain also passes controls outside the root, which isAncestorOf filters out. Testing
        // the TabFocus bit skips controls that take the focus by mouse click only.
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Posted, so the update runs from the event loop after the caller has returned. The
// KViewRefreshPosted mark lets the form put it off while a modal dialog is open.
void TKCustomModule::Refresh()
{
    if (FForm)
        PostMessage(FForm.data(), WM_VIEWUPDATE, KViewRefreshPosted, 0);
}

// Sent without the KViewRefreshPosted mark, so an open dialog does not hold it back as it can a
// Refresh.
void TKCustomModule::Update()
{
    if (FForm)
        SendMessage(FForm.data(), WM_VIEWUPDATE, 0, 0);
}

// Starts from true and lets the form clear the flag through the reference, so a module without a
// form counts as prepared.
bool TKCustomModule::DoPrepare()
{
    bool prepared = true;
    if (FForm)
        FForm->DoViewPrepare(this, prepared);
    return prepared;
}

// Unless the change is refused, the manager deletes this very module during the call, so neither
// the caller nor a method of the module may touch its members afterwards.
void TKCustomModule::Close()
{
    if (TKModuleManager *manager = Manager())
        manager->CloseModuleInstance(this);
}

void TKCustomModule::Close(const QString &AModuleName, const QStringList &Params, const QVariantList &Values)
{
    if (TKModuleManager *manager = Manager())
        manager->CloseModule(AModuleName, Params, Values);
}

void TKCustomModule::Close(int AModuleID, int AGroupIndex, const QStringList &Params, const QVariantList &Values)
{
    if (TKModuleManager *manager = Manager())
        manager->CloseModule(AModuleID, AGroupIndex, Params, Values);
}

bool TKCustomModule::GotoModule(int Step)
{
    TKModuleManager *manager = Manager();
    return manager && manager->GotoModule(Step);
}

bool TKCustomModule::GotoModule(const QString &AModuleName, bool StayOnTop)
{
    TKModuleManager *manager = Manager();
    return manager && manager->GotoModule(AModuleName, StayOnTop);
}

bool TKCustomModule::GotoModule(int AModuleID, int AGroupIndex, bool StayOnTop)
{
    TKModuleManager *manager = Manager();
    return manager && manager->GotoModule(AModuleID, AGroupIndex, StayOnTop);
}

TKCustomModule *TKCustomModule::InsertModule(const QString &AModuleName, TKCustomModule *AModule,
                                             const QStringList &Params, const QVariantList &Args)
{
    TKModuleManager *manager = Manager();
    return manager ? manager->InsertModule(AModuleName, AModule, Params, Args) : nullptr;
}

TKCustomModule *TKCustomModule::InsertModule(int AModuleID, int AGroupIndex, TKCustomModule *AModule,
                                             const QStringList &Params, const QVariantList &Args)
{
    TKModuleManager *manager = Manager();
    return manager ? manager->InsertModule(AModuleID, AGroupIndex, AModule, Params, Args) : nullptr;
}

void TKCustomModule::EnableModule(int AModuleID, bool AEnabled)
{
    if (TKModuleManager *manager = Manager())
        manager->EnableModule(AModuleID, AEnabled);
}

// Counts from this module's own place and not from the active one. At index 2 a Delta of -1 gives
// entry 1, while -3 asks for index -1 and gives null.
TKCustomModule *TKCustomModule::NextModule(int Delta) const
{
    const TKModuleManager *manager = Manager();
    if (!manager)
        return nullptr;
    const int index = manager->IndexOf(this);
    if (index < 0)
        return nullptr;
    return manager->GetActiveModules(index + Delta);
}

TModalResult TKCustomModule::ShowModule(TKCustomModuleClass AModuleClass, const QStringList &Params,
                                        const QVariantList &Args)
{
    TKModuleManager *manager = Manager();
    return manager ? manager->ShowModule(AModuleClass, Params, Args) : mrNone;
}

TModalResult TKCustomModule::ShowModule(int AModuleID, int AGroupIndex, const QStringList &Params,
                                        const QVariantList &Args)
{
    TKModuleManager *manager = Manager();
    return manager ? manager->ShowModule(AModuleID, AGroupIndex, Params, Args) : mrNone;
}

TModalResult TKCustomModule::ShowModule(const QString &AModuleName, const QStringList &Params,
                                        const QVariantList &Args)
{
    TKModuleManager *manager = Manager();
    return manager ? manager->ShowModule(AModuleName, Params, Args) : mrNone;
}

TModalResult TKCustomModule::ShowModule(int AModuleID, int AGroupIndex, TKCustomModuleForm *AModuleForm,
                                        const QStringList &Params, const QVariantList &Args)
{
    TKModuleManager *manager = Manager();
    return manager ? manager->ShowModule(AModuleID, AGroupIndex, AModuleForm, Params, Args) : mrNone;
}

// ---------------------------------------------------------------------------
// TKCustomModuleForm

TKCustomModuleForm::TKCustomModuleForm(QObject *AOwner, QWidget *AParent)
    : TCustomForm(AOwner, AParent)
{
    // The signal reports focus changes of the whole application, and RememberFocus picks out those
    // of this form. Passing this as the context ends the connection when the form is destroyed.
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { RememberFocus(now); });
}

TKCustomModuleForm::~TKCustomModuleForm() = default;

// DoCreateForm makes the module the form's owner. For a form with any other owner this is null:
// Launch then returns mrNone and ViewUpdate does nothing.
TKCustomModule *TKCustomModuleForm::Module() const
{
    return qobject_cast<TKCustomModule *>(Owner());
}

TModalResult TKCustomModuleForm::Launch(int AModuleID, int AGroupIndex, const QStringList &Params,
                                        const QVariantList &Args)
{
    TKCustomModule *module = Module();
    return module ? module->ShowModule(AModuleID, AGroupIndex, Params, Args) : mrNone;
}

TModalResult TKCustomModuleForm::Launch(const QString &AModuleName, const QStringList &Params,
                                        const QVariantList &Args)
{
    // A screen this build does not have would otherwise do nothing without a trace.
    if (!IsModuleNameRegistered(AModuleName)) {
        qWarning("Launch: no screen is registered under the name \"%s\"", qUtf8Printable(AModuleName));
        return mrNone;
    }
    TKCustomModule *module = Module();
    return module ? module->ShowModule(AModuleName, Params, Args) : mrNone;
}

TModalResult TKCustomModuleForm::Launch(TKCustomModuleClass AModuleClass, const QStringList &Params,
                                        const QVariantList &Args)
{
    TKCustomModule *module = Module();
    return module ? module->ShowModule(AModuleClass, Params, Args) : mrNone;
}

TModalResult TKCustomModuleForm::Launch(int AModuleID, int AGroupIndex, TKCustomModuleForm *AModuleForm,
                                        const QStringList &Params, const QVariantList &Args)
{
    TKCustomModule *module = Module();
    return module ? module->ShowModule(AModuleID, AGroupIndex, AModuleForm, Params, Args) : mrNone;
}

// Like the other view steps, this calls the handler if one is set and hands it the module, which
// is null for a form that no module owns.
void TKCustomModuleForm::DoViewActivate()
{
    if (OnViewActivate)
        OnViewActivate(this, Module());
}

void TKCustomModuleForm::DoViewDeactivate()
{
    if (OnViewDeactivate)
        OnViewDeactivate(this, Module());
}

void TKCustomModuleForm::DoViewInitialize()
{
    if (OnViewInitialize)
        OnViewInitialize(this, Module());
}

void TKCustomModuleForm::DoViewShowing()
{
    if (OnViewShowing)
        OnViewShowing(this, Module());
}

void TKCustomModuleForm::DoViewSuspend()
{
    if (OnViewSuspend)
        OnViewSuspend(this, Module());
}

void TKCustomModuleForm::DoViewResume()
{
    if (OnViewResume)
        OnViewResume(this, Module());
}

// Prepared arrives as true from DoPrepare, and the handler may clear it to refuse the opening.
void TKCustomModuleForm::DoViewPrepare(TKCustomModule *AModule, bool &Prepared)
{
    if (OnViewPrepare)
        OnViewPrepare(this, AModule, Prepared);
}

// The view messages are event type numbers of their own, not enumerators of QEvent::Type, hence
// the switch over int. After a show the path is WM_VIEWSHOW, the showing handler, a posted
// WM_VIEWACTIVATE, then the activation handler. Returning true keeps a handled message from the
// base class.
bool TKCustomModuleForm::event(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case WM_VIEWACTIVATE:
        DoViewActivate();
        return true;
    case WM_VIEWDEACTIVATE:
        DoViewDeactivate();
        return true;
    // A refresh that DeferUnderModal puts off is swallowed here; the watch posts a fresh one
    // later.
    case WM_VIEWUPDATE:
        if (const TMessageEvent *m = TMessageEvent::Cast(event, WM_VIEWUPDATE);
            m && m->WParam == KViewRefreshPosted && DeferUnderModal())
            return true;
        ViewUpdate();
        return true;
    case WM_VIEWSHOW:
        DoViewShowing();
        // Posted and not called directly, so messages already waiting for the form are handled
        // before it is activated.
        PostMessage(this, WM_VIEWACTIVATE);
        return true;
    default:
        return TCustomForm::event(event);
    }
}

// A spontaneous show comes from the window system, as when a minimised window is restored, and
// does not count as a new showing.
void TKCustomModuleForm::showEvent(QShowEvent *event)
{
    TCustomForm::showEvent(event);
    // The screen hears of its showing after the call that showed it returned.
    if (!event->spontaneous())
        PostMessage(this, WM_VIEWSHOW);
}

void TKCustomModuleForm::DoClose(TCloseAction &Action)
{
    // The base class runs first so that its close handling still takes place; whatever action it
    // chooses is overwritten below.
    TCustomForm::DoClose(Action);
    // A closed module form is always freed; its module forgets it.
    Action = caFree;
}

namespace OrbelCustomModuleLocal {

// Posts the screen's refresh again once the modal window it waited for hides
// or goes (another dialog open by then makes it wait again).
class TModalCloseWatch : public QObject
{
public:
    // The form is the watch's parent, so the watch cannot outlive it and the plain FForm pointer
    // stays valid. The dialog belongs to others and may vanish at any time, hence the guarded
    // FModal.
    TModalCloseWatch(QWidget *AModal, TKCustomModuleForm *AForm) : QObject(AForm), FModal(AModal), FForm(AForm)
    {
        AModal->installEventFilter(this);
        // A dialog can be destroyed without this watch seeing it hide, so both events are followed
        // and the first one counts.
        connect(AModal, &QObject::destroyed, this, [this] { Closed(); });
    }
    // Its dialog has gone and the refresh is posted: a refresh that finds
    // another dialog open by then needs a watch of its own.
    bool Done() const { return FClosed; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched == FModal && AEvent->type() == QEvent::Hide)
            Closed();
        // False passes the event on; the watch only observes and must not keep the dialog from
        // handling it.
        return false;
    }

private:
    void Closed()
    {
        // Hiding is often followed by destruction, which would come through here again. The flag
        // keeps that to one posted refresh.
        if (FClosed)
            return;
        FClosed = true;
        // When the dialog is being destroyed the guarded pointer is already null, and there is no
        // filter left to remove.
        if (FModal)
            FModal->removeEventFilter(this);
        PostMessage(FForm, WM_VIEWUPDATE, KViewRefreshPosted, 0);
        // This runs inside the watch's own event filter or slot, so it must not delete itself on
        // the spot.
        deleteLater();
    }

    QPointer<QWidget> FModal;
    TKCustomModuleForm *FForm;
    bool FClosed = false;
};

} // namespace OrbelCustomModuleLocal

// Returns true when the refresh has been put off, false when the caller should carry it out now.
bool TKCustomModuleForm::DeferUnderModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A screen shown inside the modal window itself refreshes as asked.
    if (!modal || modal == this || modal->isAncestorOf(this))
        return false;
    const auto *watch = static_cast<const OrbelCustomModuleLocal::TModalCloseWatch *>(FModalWatch.data());
    // An unfinished watch already promises a refresh, so further ones are absorbed: three Refresh
    // calls under one dialog end in a single update after it closes. A finished watch can still
    // exist until its deleteLater runs, so Done is asked as well as the pointer.
    if (!watch || watch->Done())
        FModalWatch = new OrbelCustomModuleLocal::TModalCloseWatch(modal, this);
    return true;
}

void TKCustomModuleForm::ViewUpdate()
{
    // A handler may ask for an update itself. While one is running the inner request is dropped,
    // which prevents endless recursion.
    if (!Module() || FState == vsUpdating)
        return;
    FState = vsUpdating;
    // The destructor puts the state back even when a handler throws; otherwise the form would
    // ignore every later update.
    struct Reset
    {
        TKModuleViewState &State;
        ~Reset() { State = vsNone; }
    } reset{FState};
    DoViewInitialize();
    DoViewShowing();
    DoViewActivate();
}

void TKCustomModuleForm::RememberFocus(QWidget *now)
{
    // Null means that no widget of the application has the focus any more. The name noted before
    // is kept, so Restore can use it on return.
    if (!now || now == this)
        return;
    // Only the form's own named controls: the inner window of an edit stands
    // for the edit, and a control of a form nested inside belongs to that one.
    QWidget *control = now;
    // Climbs while the parent hands its own focus to this control through its focus proxy, and
    // stops below the form itself.
    while (control->parentWidget() && control->parentWidget() != this &&
           control->parentWidget()->focusProxy() == control)
        control = control->parentWidget();
    // Restore finds a control by its object name, so one without a name cannot be remembered.
    if (control->objectName().isEmpty() || GetParentForm(control) != this)
        return;
    if (TKCustomModule *module = Module())
        module->FActiveControl = control->objectName();
}

// ---------------------------------------------------------------------------
// TKModuleManager

TKModuleManager::TKModuleManager(QObject *AOwner)
    : QObject(AOwner)
{
    if (auto *form = qobject_cast<QWidget *>(AOwner))
        FMainForm = form;
}

TKModuleManager::~TKModuleManager()
{
    QList<TKCustomModule *> entries;
    {
        QMutexLocker lock(&FLock);
        // The list is emptied before any module is deleted, so a destructor that asks the manager
        // finds no history and no active module. Left to QObject, child modules would be deleted
        // only after the members of this class had gone.
        entries.swap(FMRUModuleList);
        FActiveModule = nullptr;
    }
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        delete entries[i];
}

TKCustomModuleClass TKModuleManager::ModuleByName(const QString &AModuleName)
{
    const TStringList *names = Registry().Names;
    const int index = IndexIn(names, NameKey(AModuleName));
    return index >= 0 ? AsClass(names->Objects(index)) : nullptr;
}

// IDs of zero or less are never indexed, so they are turned away without building a key.
TKCustomModuleClass TKModuleManager::ModuleByID(int ID, int GroupIndex)
{
    if (ID <= 0)
        return nullptr;
    const TStringList *ids = Registry().IDs;
    const int index = IndexIn(ids, IDKey(ID, GroupIndex));
    return index >= 0 ? AsClass(ids->Objects(index)) : nullptr;
}

// Classes are tried in the order of the name index and the first match wins. Those without a name
// are not in that index and cannot be reached by key.
TKCustomModuleClass TKModuleManager::ModuleByKey(int Key, Qt::KeyboardModifiers Shift)
{
    const TStringList *names = Registry().Names;
    for (int i = 0; names && i < names->Count(); ++i) {
        const TKCustomModuleClass cls = AsClass(names->Objects(i));
        const QString hotKey = cls->HotKey();
        if (hotKey.isEmpty())
            continue;
        const QKeySequence sequence = QKeySequence::fromString(hotKey, QKeySequence::PortableText);
        if (sequence.isEmpty())
            continue;
        // Only the first key combination of a sequence counts: "Ctrl+K, Ctrl+B" reacts to Ctrl+K.
        // With "Ctrl+F2", Ctrl+Shift+F2 matches as well, while plain F2 does not.
        const QKeyCombination combination = sequence[0];
        const Qt::KeyboardModifiers needed = combination.keyboardModifiers();
        // Further modifiers held down do not matter.
        if (static_cast<int>(combination.key()) == Key && (Shift & needed) == needed)
            return cls;
    }
    return nullptr;
}

// The list still belongs to the registry and is freed when the category's last module is
// unregistered, so callers must neither delete it nor hold on to it.
TStringList *TKModuleManager::ModulesByCategory(const QString &ACategory)
{
    const TStringList *categories = Registry().Categories;
    const int index = IndexIn(categories, ACategory.toUpper());
    return index >= 0 ? static_cast<TStringList *>(categories->Objects(index)) : nullptr;
}

// Counts registered classes that have a name, not open modules; ActiveCount gives the length of
// the history.
int TKModuleManager::ModuleCount()
{
    const TStringList *names = Registry().Names;
    return names ? names->Count() : 0;
}

void TKModuleManager::InstallModule(TKCustomModuleClass AModuleClass)
{
    RegisterModuleClass(AModuleClass);
}

// Deletes the class's live instances before the registration goes, because ClassType may still
// need the registry to recognise them. This cannot be refused: the answer of DoChanging is not
// used.
void TKModuleManager::UninstallModule(TKCustomModuleClass AModuleClass)
{
    if (!AModuleClass)
        return;
    // Classes without an ID are matched by class: matching them by ID would
    // take every ID-less screen along.
    const auto matches = [AModuleClass](const TKCustomModule *module) {
        if (AModuleClass->ID() > 0)
            return ClassID(module) == AModuleClass->ID();
        return module->ClassType() == AModuleClass;
    };
    {
        QMutexLocker lock(&FLock);
        for (qsizetype i = FMRUModuleList.size() - 1; i >= 0; --i) {
            // Handlers and destructors called further down may shorten the list, so the index is
            // checked again on each round.
            if (i >= FMRUModuleList.size())
                continue;
            TKCustomModule *module = FMRUModuleList[i];
            if (!matches(module))
                continue;
            FMRUModuleList.removeAt(i);
            if (module == FActiveModule) {
                DoChanging(module, nullptr);
                DoDeactivateModule(module);
                // With A, B, C and B active at index 1, removing B leaves A, C and makes A active.
                // When the first entry goes, index 0 now holds the one that followed it. If the
                // new active entry has to go as well, the loop treats it in the same way.
                FActiveModule = FMRUModuleList.isEmpty() ? nullptr : FMRUModuleList[qMax<qsizetype>(0, i - 1)];
            }
            delete module;
        }
    }
    UnregisterModuleClass(AModuleClass);
    // The entry chosen above was only marked as active. This switch opens or activates it; as it
    // already is the active module, nothing gets deactivated first.
    if (TKCustomModule *active = ActiveModule())
        SwitchToModule(active);
}

// The host may refuse the class through OnAuthenticateModule, which gives null just like an
// unknown class. The new instance is not in the history yet, so the caller must insert it or
// delete it.
TKCustomModule *TKModuleManager::CreateModuleInstance(TKCustomModuleClass AModuleClass)
{
    if (!AModuleClass)
        return nullptr;
    bool allow = true;
    if (OnAuthenticateModule)
        OnAuthenticateModule(this, AModuleClass, allow);
    if (!allow)
        return nullptr;
    TKCustomModule *module = AModuleClass->Create(this);
    module->FEnabled = true;
    return module;
}

TKCustomModule *TKModuleManager::CreateModuleByName(const QString &AModuleName)
{
    return CreateModuleInstance(ModuleByName(AModuleName));
}

TKCustomModule *TKModuleManager::CreateModuleByID(int AModuleID, int AGroupIndex)
{
    return CreateModuleInstance(ModuleByID(AModuleID, AGroupIndex));
}

TModalResult TKModuleManager::ShowModule(const QString &AModuleName, const QStringList &Params,
                                         const QVariantList &Args)
{
    TKCustomModule *module = CreateModuleByName(AModuleName);
    // Deleting null does nothing, so one branch serves both a refused creation and a disabled
    // instance.
    if (!module || !module->Enabled()) {
        delete module;
        return mrNone;
    }
    return ShowNewModule(module, Params, Args);
}

TModalResult TKModuleManager::ShowModule(int AModuleID, int GroupIndex, const QStringList &Params,
                                         const QVariantList &Args)
{
    if (AModuleID <= 0)
        return mrNone;
    TKCustomModule *module = CreateModuleByID(AModuleID, GroupIndex);
    if (!module || !module->Enabled()) {
        delete module;
        return mrNone;
    }
    return ShowNewModule(module, Params, Args);
}

// Goes by ID and group, so a class without an ID cannot be shown this way; the overload taking a
// name does not need one.
TModalResult TKModuleManager::ShowModule(TKCustomModuleClass AModuleClass, const QStringList &Params,
                                         const QVariantList &Args)
{
    if (!AModuleClass || AModuleClass->ID() <= 0)
        return mrNone;
    return ShowModule(AModuleClass->ID(), AModuleClass->GroupIndex(), Params, Args);
}

TModalResult TKModuleManager::ShowModule(int AModuleID, int GroupIndex, TKCustomModuleForm *AModuleForm,
                                         const QStringList &Params, const QVariantList &Args)
{
    if (AModuleID <= 0)
        return mrNone;
    TKCustomModule *module = CreateModuleByID(AModuleID, GroupIndex);
    if (!module || !module->Enabled()) {
        delete module;
        return mrNone;
    }
    // From here on the module owns the form and deletes it with itself, also when showing fails.
    // On the earlier returns the form has not been touched.
    module->SetForm(AModuleForm);
    return ShowNewModule(module, Params, Args);
}

// Takes over AModule, which either enters the history or is deleted. The order matters: contexts
// first, then the host's leave, then deactivating the old module, inserting the new one and
// opening it.
TModalResult TKModuleManager::ShowNewModule(TKCustomModule *AModule, const QStringList &Params,
                                            const QVariantList &Args)
{
    if ((FOptions & moIgnoreIfNoFormClass) && !ClassFormClass(AModule)) {
        delete AModule;
        return mrNone;
    }
    // Both pointers are guarded because the handlers and OpenModule may delete either module
    // before it is used again.
    QPointer<TKCustomModule> module(AModule);
    QPointer<TKCustomModule> previous(ActiveModule());
    bool previousDeactivated = false;
    try {
        // Contexts are checked and set before the instance enters the history,
        // so a wrong name never leaves an unopened entry behind.
        AModule->ChangeContexts(Params, Args);
        if (previous && !DoChanging(previous, AModule)) {
            delete module.data();
            return mrNone;
        }
        {
            QMutexLocker lock(&FLock);
            TKModulePosition position = spFront;
            if (OnModulePosition)
                OnModulePosition(this, AModule, position);
            // For spStayOnTop the entries after the active one are freed before the new module is
            // placed, so it becomes the last one.
            if (FActiveModule) {
                if (position == spStayOnTop)
                    FreeEntriesAfterActive();
                // Asked again because deleting entries runs their destructors, which may have
                // changed the active module.
                if (FActiveModule) {
                    // Set before the call, so that a handler throwing halfway still leads
                    // AbandonModule to activate the old module again.
                    previousDeactivated = true;
                    DoDeactivateModule(FActiveModule);
                }
            }
            qsizetype index = 0;
            // With the active entry at index 2, the new module goes to 3, or to 1 for spBehind.
            // With the active entry at 0, spBehind is held at 0. Without an active module it goes
            // to the start.
            if (FActiveModule) {
                const qsizetype active = FMRUModuleList.indexOf(FActiveModule);
                index = qMax<qsizetype>(0, position == spBehind ? active - 1 : active + 1);
            }
            // The module has to be in the list before it is opened, because OpenModule discards a
            // refused one through CloseModuleInstance, which ignores modules outside the history.
            FMRUModuleList.insert(index, AModule);
        }
        bool refused = false;
        const TModalResult result = OpenModule(AModule, &refused);
        // A refused opening returns to the screen that was active before.
        if (refused && previous && IndexOf(previous) >= 0)
            ReactivateModule(previous);
        return result;
    } catch (...) {
        AbandonModule(module, previous, previousDeactivated);
        throw;
    }
}

// Settles the form in three steps: one already given, then whatever OnCreateForm supplies or
// changes through the reference, and finally the form class's own Create if there is still none.
void TKModuleManager::DoCreateForm(TKCustomModule *AModule)
{
    TKCustomModuleForm *form = AModule->Form();
    const TKCustomModuleFormClass formClass = ClassFormClass(AModule);
    if (formClass && OnCreateForm)
        OnCreateForm(this, AModule, formClass, form);
    if (!form && formClass)
        form = qobject_cast<TKCustomModuleForm *>(formClass->Create(AModule));
    // Module() finds the module through the form's owner, so a form made by the host or passed in
    // must be handed over; otherwise its handlers would get no module.
    if (form && form->Owner() != AModule)
        form->SetOwner(AModule);
    AModule->SetForm(form);
}

// Creates the form, tells the host, initialises and prepares, and only then makes the module
// active. Until that point ActiveModule still answers with the earlier entry.
TModalResult TKModuleManager::OpenModule(TKCustomModule *AModule, bool *APrepareRefused)
{
    // Each step runs handlers that may delete the module, so the guarded pointer is tested before
    // the next one. A module lost on the way is treated like a refused one.
    QPointer<TKCustomModule> module(AModule);
    DoCreateForm(AModule);
    if (module)
        DoChange(AModule);
    if (module)
        DoInitModule(AModule);
    const bool prepared = module && DoPrepareModule(AModule);
    if (!prepared || !module) {
        // While an earlier entry is still the active one, this removes the module without
        // switching to a neighbour; the callers decide which module becomes active again.
        CloseModuleInstance(module);
        if (APrepareRefused)
            *APrepareRefused = true;
        return mrNone;
    }
    {
        QMutexLocker lock(&FLock);
        FActiveModule = AModule;
    }
    if (AModule->Form()) {
        // The host shows the form; the form activates itself once shown.
        TModalResult result = mrNone;
        if (OnShowModule)
            OnShowModule(this, AModule, result);
        return result;
    }
    TModalResult result = mrNone;
    try {
        result = AModule->Execute();
    } catch (...) {
        // The host hears of the execution also when it fails, before the exception goes on to the
        // caller.
        DoExecuteModule(ActiveModule());
        throw;
    }
    // Execute may have closed this module or switched to another, so the active module is read
    // afresh here and AModule is not used any more. The handler gets null when none is left.
    DoExecuteModule(ActiveModule());
    if ((FOptions & moCloseAfterExecute) && ActiveModule())
        CloseModuleInstance(ActiveModule());
    return result;
}

// Does not ask OnChanging; callers that can accept a refusal do so beforehand.
// AReactivateOnFailure is false where the previous module is itself being closed, and in
// ReactivateModule, where falling back again could go round in circles.
TModalResult TKModuleManager::SwitchToModule(TKCustomModule *AModule, bool AReactivateOnFailure)
{
    if (!AModule)
        return mrNone;
    if ((FOptions & moIgnoreIfNoFormClass) && !ClassFormClass(AModule))
        return mrNone;
    QPointer<TKCustomModule> previous(ActiveModule());
    bool previousDeactivated = false;
    if (previous && previous != AModule) {
        previousDeactivated = true;
        DoDeactivateModule(previous);
    }
    if (!AModule->Form()) {
        // Never opened (placed by InsertModule) or its form was freed meanwhile.
        QPointer<TKCustomModule> module(AModule);
        bool refused = false;
        TModalResult result = mrNone;
        try {
            result = OpenModule(AModule, &refused);
        } catch (...) {
            AbandonModule(module, AReactivateOnFailure ? previous.data() : nullptr, previousDeactivated);
            throw;
        }
        if (refused && AReactivateOnFailure && previous && IndexOf(previous) >= 0)
            ReactivateModule(previous);
        return result;
    }
    {
        // The active pointer moves first, so that handlers run by the activation already see the
        // new module as active.
        QMutexLocker lock(&FLock);
        FActiveModule = AModule;
    }
    DoActivateModule(AModule);
    return mrNone;
}

bool TKModuleManager::SwitchToExisting(TKCustomModule *AModule, bool StayOnTop)
{
    TKCustomModule *active = ActiveModule();
    // An entry that is already active is just activated again: nothing changes, so the host is not
    // asked.
    if (AModule == active) {
        AModule->Activate();
        return true;
    }
    if (active && !DoChanging(active, AModule))
        return false;
    SwitchToModule(AModule);
    // The cut is made after the switch, because FreeEntriesAfterActive measures from the module
    // that is active by then.
    if (StayOnTop) {
        QMutexLocker lock(&FLock);
        FreeEntriesAfterActive();
    }
    return true;
}

void TKModuleManager::FreeEntriesAfterActive()
{
    QMutexLocker lock(&FLock);
    const qsizetype active = FMRUModuleList.indexOf(FActiveModule);
    if (active < 0)
        return;
    // With A, B, C, D and B active at index 1, D and then C go until two entries are left. Each is
    // taken out of the list before it is deleted, so its destructor does not find it in the
    // history.
    while (FMRUModuleList.size() > active + 1) {
        TKCustomModule *module = FMRUModuleList.takeLast();
        delete module;
    }
}

// Moves Delta steps through the history, negative towards the start, and returns false when it
// stays where it is.
bool TKModuleManager::GotoModule(int Delta)
{
    TKCustomModule *active = ActiveModule();
    if (!active)
        return false;
    TKCustomModule *target = nullptr;
    {
        QMutexLocker lock(&FLock);
        // The target is held within the list: with four entries and index 1 active, a Delta of 5
        // leads to 3 and -5 leads to 0. At either end this can yield the active module itself,
        // which is turned away below.
        const qsizetype index =
            qBound<qsizetype>(0, FMRUModuleList.indexOf(active) + Delta, FMRUModuleList.size() - 1);
        target = FMRUModuleList.value(index);
    }
    if (!target || !target->Enabled() || target == active)
        return false;
    if (!DoChanging(active, target))
        return false;
    SwitchToModule(target);
    return true;
}

bool TKModuleManager::GotoModule(int AModuleID, int AGroupIndex, bool StayOnTop)
{
    if (!IsModuleIDRegistered(AModuleID, 0))
        return false;
    TKCustomModule *found = nullptr;
    {
        QMutexLocker lock(&FLock);
        // Searched from the end, so of several instances the one latest in the history is taken.
        // Disabled ones are passed over, and a group of zero or less accepts any group.
        for (qsizetype i = FMRUModuleList.size() - 1; i >= 0; --i) {
            TKCustomModule *module = FMRUModuleList[i];
            if (module->Enabled() && ClassID(module) == AModuleID &&
                (AGroupIndex <= 0 || ClassGroupIndex(module) == AGroupIndex)) {
                found = module;
                break;
            }
        }
    }
    // The switch runs handlers, so it starts after the lock for the search has been released.
    return found && SwitchToExisting(found, StayOnTop);
}

bool TKModuleManager::GotoModule(const QString &AModuleName, bool StayOnTop)
{
    if (!IsModuleNameRegistered(AModuleName))
        return false;
    TKCustomModule *found = nullptr;
    {
        QMutexLocker lock(&FLock);
        for (qsizetype i = FMRUModuleList.size() - 1; i >= 0; --i) {
            TKCustomModule *module = FMRUModuleList[i];
            if (QString::compare(ClassModuleName(module), AModuleName, Qt::CaseInsensitive) == 0) {
                found = module;
                break;
            }
        }
    }
    // Unlike the search by ID, the last instance of that name decides: if it is disabled, no
    // earlier one is tried.
    if (!found || !found->Enabled())
        return false;
    return SwitchToExisting(found, StayOnTop);
}

TKCustomModule *TKModuleManager::InsertModule(const QString &AModuleName, TKCustomModule *AModule,
                                              const QStringList &Params, const QVariantList &Args)
{
    return PlaceBefore(CreateModuleByName(AModuleName), AModule, Params, Args);
}

TKCustomModule *TKModuleManager::InsertModule(int AModuleID, int AGroupIndex, TKCustomModule *AModule,
                                              const QStringList &Params, const QVariantList &Args)
{
    return PlaceBefore(CreateModuleByID(AModuleID, AGroupIndex), AModule, Params, Args);
}

// Takes over ANewModule and places it in the history without opening it; SwitchToModule opens it
// when it is first reached. Without AModule the active module is the reference, and if there is
// none either, IndexOf gives -1 and the new instance is deleted.
TKCustomModule *TKModuleManager::PlaceBefore(TKCustomModule *ANewModule, TKCustomModule *AModule,
                                             const QStringList &Params, const QVariantList &Args)
{
    if (!ANewModule)
        return nullptr;
    TKCustomModule *reference = AModule ? AModule : ActiveModule();
    if (!ANewModule->Enabled() || IndexOf(reference) < 0) {
        delete ANewModule;
        return nullptr;
    }
    // As when showing: the contexts are set before the entry joins the history.
    try {
        ANewModule->ChangeContexts(Params, Args);
    } catch (...) {
        delete ANewModule;
        throw;
    }
    QMutexLocker lock(&FLock);
    FMRUModuleList.removeAll(ANewModule);
    // Inserting at the reference's index pushes it back by one: with the reference at 2, the new
    // module gets 2 and the reference 3, so a step of -1 from it reaches the new module.
    FMRUModuleList.insert(FMRUModuleList.indexOf(reference), ANewModule);
    return ANewModule;
}

// Takes the module out of the history without deleting it and without choosing a new active one;
// both are left to the caller.
void TKModuleManager::Remove(TKCustomModule *AModule)
{
    QMutexLocker lock(&FLock);
    FMRUModuleList.removeAll(AModule);
    if (FActiveModule == AModule)
        FActiveModule = nullptr;
}

// Modules outside the history are ignored. An inactive entry is simply removed and deleted; for
// the active one the manager first moves to a neighbour, which the host may refuse, and then the
// module stays open.
void TKModuleManager::CloseModuleInstance(TKCustomModule *AModule)
{
    if (!AModule || IndexOf(AModule) < 0)
        return;
    QPointer<TKCustomModule> module(AModule);
    if (AModule == ActiveModule()) {
        TKCustomModule *neighbour = nullptr;
        {
            QMutexLocker lock(&FLock);
            const qsizetype index = FMRUModuleList.indexOf(AModule);
            // Prefers the entry before: with A, B, C, closing B leads to A, and closing A leads to
            // B. For the sole entry value() gives null, so it is closed without asking the host.
            neighbour = index > 0 ? FMRUModuleList[index - 1] : FMRUModuleList.value(index + 1);
        }
        if (neighbour) {
            if (!DoChanging(AModule, neighbour))
                return;
            if (module)
                SwitchToModule(neighbour, false);
        }
    }
    // The switch ran handlers that may already have deleted the module.
    if (!module)
        return;
    // Taken out before it is deleted, so that neither the history nor FActiveModule is left
    // pointing at a destroyed module.
    Remove(AModule);
    delete AModule;
}

// Cleans up after an exception during opening: discards the new module, which is null if it has
// already gone, and brings back the previous one if it is still in the history.
void TKModuleManager::AbandonModule(TKCustomModule *AModule, TKCustomModule *APrevious, bool APreviousDeactivated)
{
    if (AModule) {
        Remove(AModule);
        delete AModule;
    }
    if (!APrevious || IndexOf(APrevious) < 0)
        return;
    // The previous module was never deactivated and is still active, so activating it again would
    // run its handlers for nothing.
    if (ActiveModule() == APrevious && !APreviousDeactivated)
        return;
    // The failure on its way to the caller is the one worth reporting.
    try {
        ReactivateModule(APrevious);
    } catch (...) {
    }
}

void TKModuleManager::ReactivateModule(TKCustomModule *AModule)
{
    // The form class is asked for as well, because a module that never has a form would otherwise
    // be opened and executed a second time.
    if (!AModule->Form() && ClassFormClass(AModule)) {
        // Its form was freed meanwhile: open it again.
        SwitchToModule(AModule, false);
        return;
    }
    {
        QMutexLocker lock(&FLock);
        FActiveModule = AModule;
    }
    DoActivateModule(AModule);
}

// Closes the entries that match and whose contexts equal the given values. With "OrderID" and 12,
// a module whose OrderID is "12" closes too, as SameValue converts. Empty names in Params are
// skipped, no Params at all closes each match, and a name the module lacks throws.
template <class Match>
void TKModuleManager::CloseMatching(Match match, const QStringList &Params, const QVariantList &Values)
{
    AssertSameLength(Params.size(), Values.size());
    QMutexLocker lock(&FLock);
    // Closing changes the history, so the loop walks a copy. Its guarded pointers turn null for
    // modules that are deleted as a side effect of closing another.
    QList<QPointer<TKCustomModule>> entries;
    for (TKCustomModule *module : std::as_const(FMRUModuleList))
        entries.append(module);
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        TKCustomModule *module = entries[i];
        if (!module || !FMRUModuleList.contains(module) || !match(module))
            continue;
        bool same = true;
        for (qsizetype p = 0; p < Params.size() && same; ++p) {
            if (!Params[p].isEmpty())
                same = SameValue(module->GetContexts(Params[p]), Values[p]);
        }
        if (same)
            CloseModuleInstance(module);
    }
}

void TKModuleManager::CloseModule(const QString &AModuleName, const QStringList &Params, const QVariantList &Values)
{
    CloseMatching(
        [&AModuleName](const TKCustomModule *module) {
            return QString::compare(ClassModuleName(module), AModuleName, Qt::CaseInsensitive) == 0;
        },
        Params, Values);
}

void TKModuleManager::CloseModule(int AModuleID, int AGroupIndex, const QStringList &Params,
                                  const QVariantList &Values)
{
    CloseMatching(
        [AModuleID, AGroupIndex](const TKCustomModule *module) {
            return ClassID(module) == AModuleID && (AGroupIndex <= 0 || ClassGroupIndex(module) == AGroupIndex);
        },
        Params, Values);
}

void TKModuleManager::Close()
{
    CloseModuleInstance(ActiveModule());
}

// The host is told first; then each instance with this ID is switched, whatever its group.
// Disabled entries stay in the history, but the active one is closed if it is now disabled.
void TKModuleManager::EnableModule(int AModuleID, bool AEnabled)
{
    DoEnableModule(AModuleID, AEnabled);
    {
        QMutexLocker lock(&FLock);
        for (TKCustomModule *module : std::as_const(FMRUModuleList)) {
            if (ClassID(module) == AModuleID)
                module->SetEnabled(AEnabled);
        }
    }
    TKCustomModule *active = ActiveModule();
    if (active && !active->Enabled())
        CloseModuleInstance(active);
}

// Cannot be refused: the host is told of a change to no module, but its answer is not used.
void TKModuleManager::CloseAll()
{
    if (TKCustomModule *active = ActiveModule()) {
        DoChanging(active, nullptr);
        DoDeactivateModule(active);
    }
    QMutexLocker lock(&FLock);
    // Cleared before the deletions, so that no destructor finds a module that is going or gone as
    // the active one.
    FActiveModule = nullptr;
    while (!FMRUModuleList.isEmpty()) {
        TKCustomModule *module = FMRUModuleList.takeLast();
        delete module;
    }
}

// Starts from an empty history, reports the ID of each named class as enabled, and calls OnStart
// last. Stop runs the other way round: OnStop comes first, while the modules are still open.
void TKModuleManager::Start()
{
    if (ModuleCount() > 0) {
        CloseAll();
        // Fetched after CloseAll, because handlers run by it may have unregistered classes and so
        // freed the index.
        const TStringList *names = Registry().Names;
        for (int i = 0; names && i < names->Count(); ++i)
            DoEnableModule(AsClass(names->Objects(i))->ID(), true);
    }
    if (OnStart)
        OnStart(this);
}

void TKModuleManager::Stop()
{
    if (OnStop)
        OnStop(this);
    if (ModuleCount() > 0) {
        CloseAll();
        const TStringList *names = Registry().Names;
        for (int i = 0; names && i < names->Count(); ++i)
            DoEnableModule(AsClass(names->Objects(i))->ID(), false);
    }
}

// A negative FromIndex counts from the active module: with index 2 active, (-1, 1) gives entry 3.
// Beyond either end the result is null.
TKCustomModule *TKModuleManager::NextModule(int FromIndex, int Delta) const
{
    QMutexLocker lock(&FLock);
    if (FMRUModuleList.isEmpty())
        return nullptr;
    const qsizetype from = FromIndex < 0 ? FMRUModuleList.indexOf(FActiveModule) : FromIndex;
    // No active entry to count from: nothing is next to it.
    if (from < 0)
        return nullptr;
    return FMRUModuleList.value(from + Delta);
}

// Compares pointers without looking into the module, so it also serves to check that a module is
// still in the history. Null and unlisted modules give -1.
int TKModuleManager::IndexOf(const TKCustomModule *AModule) const
{
    if (!AModule)
        return -1;
    QMutexLocker lock(&FLock);
    return static_cast<int>(FMRUModuleList.indexOf(const_cast<TKCustomModule *>(AModule)));
}

// Null stands for the active module. An empty history counts as being at the first and, in
// IsLastModule, also at the last entry; with entries but none active, both answer false.
bool TKModuleManager::IsFirstModule(const TKCustomModule *AModule) const
{
    QMutexLocker lock(&FLock);
    if (FMRUModuleList.isEmpty())
        return true;
    return IndexOf(AModule ? AModule : FActiveModule) == 0;
}

bool TKModuleManager::IsLastModule(const TKCustomModule *AModule) const
{
    QMutexLocker lock(&FLock);
    if (FMRUModuleList.isEmpty())
        return true;
    const int index = IndexOf(AModule ? AModule : FActiveModule);
    return index >= 0 && index == FMRUModuleList.size() - 1;
}

bool TKModuleManager::Exists(const QString &AFunc, const TKCustomModule *AModule) const
{
    const TKCustomModule *module = AModule ? AModule : ActiveModule();
    return module && module->Exists(AFunc);
}

void TKModuleManager::Activate()
{
    if (TKCustomModule *active = ActiveModule())
        active->Activate();
}

void TKModuleManager::Deactivate()
{
    if (TKCustomModule *active = ActiveModule())
        active->Deactivate();
}

void TKModuleManager::Suspend()
{
    if (TKCustomModule *active = ActiveModule())
        active->Suspend();
}

void TKModuleManager::Resume()
{
    if (TKCustomModule *active = ActiveModule())
        active->Resume();
}

void TKModuleManager::Update()
{
    if (TKCustomModule *active = ActiveModule())
        active->Update();
}

bool TKModuleManager::Restore()
{
    TKCustomModule *active = ActiveModule();
    return active && active->Restore();
}

// Posted, so no update handler runs while the list is being walked under the lock.
void TKModuleManager::UpdateAll()
{
    QMutexLocker lock(&FLock);
    for (qsizetype i = FMRUModuleList.size() - 1; i >= 0; --i) {
        if (TKCustomModuleForm *form = FMRUModuleList[i]->Form())
            PostMessage(form, WM_VIEWUPDATE, KViewRefreshPosted, 1);
    }
}

// The lock covers the reading alone. The pointer returned is good only until that module is
// deleted, so callers that go on to run handlers guard it.
TKCustomModule *TKModuleManager::ActiveModule() const
{
    QMutexLocker lock(&FLock);
    return FActiveModule;
}

int TKModuleManager::ActiveCount() const
{
    QMutexLocker lock(&FLock);
    return static_cast<int>(FMRUModuleList.size());
}

// An index out of range gives null, which TKCustomModule::NextModule relies on at both ends of the
// history.
TKCustomModule *TKModuleManager::GetActiveModules(int Index) const
{
    QMutexLocker lock(&FLock);
    return FMRUModuleList.value(Index);
}

TKCustomModuleForm *TKModuleManager::ActiveForm() const
{
    const TKCustomModule *active = ActiveModule();
    return active ? active->Form() : nullptr;
}

int TKModuleManager::ID() const
{
    const TKCustomModule *active = ActiveModule();
    return active ? ClassID(active) : -1;
}

// Without a handler each change is allowed. DestModule is null when modules close with none to
// follow.
bool TKModuleManager::DoChanging(TKCustomModule *SrcModule, TKCustomModule *DestModule)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, SrcModule, DestModule, allow);
    return allow;
}

void TKModuleManager::DoChange(TKCustomModule *AModule)
{
    if (OnChange)
        OnChange(this, AModule);
}

// The form is initialised before the host is told, so the host's handler already meets a filled-in
// view.
void TKModuleManager::DoInitModule(TKCustomModule *AModule)
{
    AModule->InitializeView();
    if (OnInitModule)
        OnInitModule(this, AModule);
}

bool TKModuleManager::DoPrepareModule(TKCustomModule *AModule)
{
    bool prepared = AModule->DoPrepare();
    // Asked even when the form refused: the host has the last word.
    if (OnPrepareModule)
        OnPrepareModule(this, AModule, prepared);
    return prepared;
}

void TKModuleManager::DoActivateModule(TKCustomModule *AModule)
{
    AModule->Activate();
    if (OnActivateModule)
        OnActivateModule(this, AModule);
}

void TKModuleManager::DoDeactivateModule(TKCustomModule *AModule)
{
    AModule->Deactivate();
    if (OnDeactivateModule)
        OnDeactivateModule(this, AModule);
}

void TKModuleManager::DoExecuteModule(TKCustomModule *AModule)
{
    if (OnExecuteModule)
        OnExecuteModule(this, AModule);
}

// Tells the host only; the enabled flag of live instances is set by EnableModule.
void TKModuleManager::DoEnableModule(int AModuleID, bool AEnabled)
{
    if (OnEnableModule)
        OnEnableModule(this, AModuleID, AEnabled);
}

// Calls between modules go through the host, which picks the receiver and fills in the result.
// Without a handler the caller gets an invalid variant.
QVariant TKModuleManager::DoModuleCallFunc(TKCustomModule *AModule, const QString &AService, const QString &AFunc,
                                           const QVariantList &Args)
{
    QVariant result;
    if (OnModuleCallFunc)
        OnModuleCallFunc(this, AModule, AService, AFunc, Args, result);
    return result;
}
