/*
 * Runs the actions of a screen and carries its requests to the host, the services and other
 * screens. An action's state is brought up to date only on request, so an application-wide event
 * filter refreshes the actions on a pressed key before Qt looks for a shortcut. A screen fills one
 * action list, from which the form makes both the hot-key text, on activation, and the pop-up
 * menu, in Change. Leaving a screen goes through Changing, which settles the edits before it
 * checks the data. Other screens are opened with a list of parameter names and a list of values in
 * the same order.
 */
#include "Shell/KalmoraEmbeddedModule.h"
#include "KalmoraClasses.User.h"

#include "Catalogue/SOAService.h"
#include "DateUtils.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelDBColumns.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "Shell/KalmoraResources.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The client record's module ID; viewing a record is logged against it.
constexpr int ClientRecordModuleID = KalmoraScreens::ClientRecord;

QIcon ActionIcon(const QList<QImage> *AImages, int AIndex)
{
    // An action's image index is -1 until set, so an action without an image ends here with an
    // empty icon. With 5 images the valid indexes are 0 to 4.
    if (!AImages || AIndex < 0 || AIndex >= AImages->size())
        return QIcon();
    return QIcon(QPixmap::fromImage(AImages->at(AIndex)));
}

// Server answers of yes/no functions come as numbers, Booleans or "Y"/"N".
bool AnswerIsTrue(const QVariant &AValue)
{
    // No answer counts as no, so a caller asking for a permission is refused when the call brings
    // nothing back.
    if (!AValue.isValid() || AValue.isNull())
        return false;
    // A Boolean becomes "true" or "false" here and a number its digits, so one text comparison
    // serves all the answer types.
    const QString text = AValue.toString().trimmed();
    if (text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // Any whole number but 0 is a yes, -1 included. Text that is no whole number, such as "yes" or
    // "N", fails the conversion and is a no.
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n != 0;
}
} // namespace

// ---- actions ------------------------------------------------------------------

namespace KalmoraEmbeddedModuleActions {

// Brings the actions on a pressed key up to date before Qt matches it.
class TKeyUpdate : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // The event travels up from the focus widget: once is enough.
        if (AEvent->type() == QEvent::ShortcutOverride && AWatched->isWidgetType()) {
            // The cast relies on the isWidgetType test above; the filter sits on the application
            // and sees events for objects of other kinds too.
            auto *w = static_cast<QWidget *>(AWatched);
            // Without a focus widget the window itself stands in for it, so a key still refreshes
            // the actions once.
            QWidget *focus = QApplication::focusWidget();
            if (focus ? w == focus : w->isWindow())
                UpdateActionsOnKey(w->window(), ShortcutKeyOf(static_cast<QKeyEvent *>(AEvent)));
        }
        // The base answers false, so the event travels on and Qt goes on to match the key, now
        // against refreshed states.
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// Called by the constructor of each action, but only the first call with an application object
// present installs the filter. An action made before that leaves the work to the next one.
void WatchKeys()
{
    // The watcher is a child of the application and goes with it. The QPointer then turns null,
    // where a plain pointer would dangle and keep a later application object from getting its own
    // watcher.
    static QPointer<TKeyUpdate> watcher;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new TKeyUpdate(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

} // namespace KalmoraEmbeddedModuleActions

QKeySequence ShortcutKeyOf(const QKeyEvent *AEvent)
{
    const int key = AEvent->key();
    // A modifier pressed alone is no shortcut yet; the key that follows arrives with the modifier
    // in its own event.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta)
        return QKeySequence();
    // Qt numbers the character keys below Key_Escape and the function and editing keys from there
    // up. So A and Shift+A are typed text and give an empty sequence, while Ctrl+A, F3 and
    // Shift+F3 give a shortcut. Shift is left out of the test because it belongs to ordinary
    // typing.
    const bool typed = key < Qt::Key_Escape
                       && !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return typed ? QKeySequence() : QKeySequence(AEvent->keyCombination());
}

void UpdateActionsOnKey(QWidget *AWindow, const QKeySequence &AKey)
{
    if (!AWindow || AKey.isEmpty())
        return;
    // The search goes down through all levels, as an action hangs below its list and the list
    // below its form. Every shortcut of an action is compared, not only the first, and the whole
    // sequence must be equal: a shortcut of two strokes does not match a single key.
    for (TCustomAction *a : AWindow->findChildren<TCustomAction *>())
        if (a->shortcuts().contains(AKey))
            a->Update();
}

TCustomAction::TCustomAction(QObject *AOwner)
    : QAction(AOwner)
{
    KalmoraEmbeddedModuleActions::WatchKeys();
    // OnExecute is looked up when the action fires, so a screen may bind or replace it long after
    // construction. This path does not call Update itself; for a key the watcher has already done
    // so.
    connect(this, &QAction::triggered, this, [this] {
        if (OnExecute)
            OnExecute(this);
    });
}

void TCustomAction::SetHint(const QString &Value)
{
    // Both texts are set, since Qt shows the tool tip at the pointer and the status tip in a
    // status bar.
    setToolTip(Value);
    setStatusTip(Value);
}

bool TCustomAction::Update()
{
    // False means only that no handler is bound, not that the action is disabled; the state set
    // last stays in force.
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

bool TCustomAction::Execute()
{
    // The update comes first so that the test below sees the present state of the screen. The
    // handler is then called directly and the triggered signal is not emitted, so slots connected
    // to that signal do not run on this path.
    Update();
    if (!Enabled() || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

TCustomActionList::TCustomActionList(QObject *AOwner)
    : QObject(AOwner)
{
}

TCustomAction *TCustomActionList::Add(const QString &AName, const QString &ACaption)
{
    // The list is the parent, so Qt deletes the action with it; callers must not delete it while
    // FActions still holds the pointer.
    auto *action = new TCustomAction(this);
    action->setObjectName(AName);
    action->SetCaption(ACaption);
    FActions.append(action);
    return action;
}

void TCustomActionList::MoveToEnd(TCustomAction *AAction)
{
    // An action that is not in this list is ignored, so it cannot slip in from another one.
    if (FActions.removeOne(AAction))
        FActions.append(AAction);
}

void TCustomActionList::UpdateActions()
{
    // An OnUpdate handler must not add or move actions of this list, as that would change the list
    // under the running loop.
    for (TCustomAction *action : std::as_const(FActions))
        action->Update();
}

// ---- the form -------------------------------------------------------------------

TKalmoraEmbeddedModuleForm::TKalmoraEmbeddedModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraModuleForm(AOwner, AParent)
{
    // The form fills its whole area: where its rows leave gaps (between the
    // search boxes) the screen shown before it would otherwise show through.
    setAutoFillBackground(true);
    SetKeyPreview(true);
    // The list and the menu exist before the constructor body of a derived form runs, so a screen
    // can add its actions there. Both are children of the form.
    actPublics = new TCustomActionList(this);
    actPublics->setObjectName(QStringLiteral("actPublics"));
    popMenu = new QMenu(this);
    popMenu->setObjectName(QStringLiteral("popMenu"));
    // The list only points at the images, so the global resources must outlive it. Without them
    // the pointer stays null and the menus show no icons.
    if (KalmoraGlobalResources)
        actPublics->Images = &KalmoraGlobalResources->imgToolBars;
    // The handler calls a virtual method when the event comes, by which time the derived form is
    // complete, so its override is the one that runs.
    OnViewInitialize = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewInitialize(Sender, AModule);
    };
}

TKalmoraEmbeddedModuleForm::~TKalmoraEmbeddedModuleForm() = default;

void TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(QObject *, TKCustomModule *)
{
    // With no module attached there is nothing to announce. Otherwise both lines are emptied, and
    // activation fills in the hot keys.
    if (!Module())
        return;
    ShowHotKeys(QString());
    ShowStatus(QString());
}

void TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    // The inherited handler runs first, then the text is built anew, so actions shown or hidden
    // since the last activation are accounted for.
    TKalmoraModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    QString keys;
    GetHotKeys(keys);
    ShowHotKeys(keys);
}

void TKalmoraEmbeddedModuleForm::GetHotKeys(QString &AText)
{
    AText.clear();
    for (TCustomAction *action : actPublics->List()) {
        // Only the action's first shortcut is listed; further ones work but do not appear. Hidden
        // actions are left out though their keys are still refreshed by UpdateActionsOnKey.
        if (action->shortcut().isEmpty() || !action->isVisible())
            continue;
        // Two blanks part an entry from the blank that ends the one before.
        if (!AText.isEmpty())
            AText += QLatin1String("  ");
        // PortableText gives the same key names on every platform. An action with F3 and the
        // caption Search becomes "<b>F3</b> [Search] ".
        AText += QLatin1String("<b>") + action->shortcut().toString(QKeySequence::PortableText) +
                 QLatin1String("</b> [") + action->Caption() + QLatin1String("] ");
    }
}

void TKalmoraEmbeddedModuleForm::ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex)
{
    // The image index comes from the traits of an embedded module's class, so without a module, or
    // with one of another kind, no caption is sent.
    auto *module = qobject_cast<TKalmoraEmbeddedModule *>(Module());
    if (!module)
        return;
    QString caption = ACaption;
    // Only the first backslash counts: "A\B\C" is shown as "B\C", and a caption without one is
    // shown whole.
    const int slash = caption.indexOf(QLatin1Char('\\'));
    if (slash >= 0)
        caption = caption.mid(slash + 1);
    if (AImageIndex < 0)
        AImageIndex = KalmoraModuleTraits(module->ClassType()).LargeImageIndex;
    CallFunc(QString(), QStringLiteral("ShowCaption"), {ACaptionID, caption, AImageIndex});
}

void TKalmoraEmbeddedModuleForm::EventOccurred(int, int) {}

bool TKalmoraEmbeddedModuleForm::ReloadAfterSave(bool ALater)
{
    if (!Module() || !SendChanges())
        return false;
    if (ALater)
        Module()->Refresh();
    else
        Module()->Update();
    return true;
}

bool TKalmoraEmbeddedModuleForm::CheckDataIntegrity()
{
    // The default finds nothing wrong; a screen overrides this to hold the user back. Changing
    // asks only after the edits have been dealt with.
    return true;
}

TCustomActionList *TKalmoraEmbeddedModuleForm::ModuleActions(int ModuleID, TCustomAction *)
{
    // The null for -1 makes BuildActionMenu add a plain item. A screen with drop-downs overrides
    // this and should still answer null for the actions that have none.
    return ModuleID == 0 ? actPublics : nullptr;
}

bool TKalmoraEmbeddedModuleForm::ModuleOptions(int, QString &, int &AImageIndex)
{
    // The option ID and text are left untouched here; only the image is answered, -1 when the
    // module is not an embedded one.
    auto *module = qobject_cast<TKalmoraEmbeddedModule *>(Module());
    AImageIndex = module ? KalmoraModuleTraits(module->ClassType()).LargeImageIndex : -1;
    return true;
}

bool TKalmoraEmbeddedModuleForm::Changing(TKCustomModule *, TKCustomModule *)
{
    // The order matters: the data check runs only once the edits are settled. A false from that
    // check keeps the screen open, but what was sent by then stays sent.
    if (!SendOrDiscardChanges())
        return false;
    return CheckDataIntegrity();
}

void TKalmoraEmbeddedModuleForm::Change(TKCustomModule *)
{
    // Without clearing, each activation would append the whole list again. The public actions are
    // only taken out of the menu; they belong to actPublics and live on.
    popMenu->clear();
    BuildActionMenu(popMenu, actPublics);
}

// ---- host functions ---------------------------------------------------------------

void TKalmoraEmbeddedModuleForm::SuspendMainWindow()
{
    // The form keeps no record of the suspension, so whoever calls this must see to
    // ResumeMainWindow on every way out.
    CallFunc(QString(), QStringLiteral("Suspend"));
}

void TKalmoraEmbeddedModuleForm::ResumeMainWindow()
{
    CallFunc(QString(), QStringLiteral("Resume"));
}

void TKalmoraEmbeddedModuleForm::ShowNotes(int AContactID, const QString &AContactType, int AIncidentID)
{
    CallFunc(QString(), QStringLiteral("ShowNotes"), {AContactID, AContactType, AIncidentID});
}

void TKalmoraEmbeddedModuleForm::ShowKeyInformation(int AContactID, int AIncidentID)
{
    CallFunc(QString(), QStringLiteral("ShowKeyInformation"), {AContactID, AIncidentID});
}

void TKalmoraEmbeddedModuleForm::ShowHotKeys(const QString &AText)
{
    CallFunc(QString(), QStringLiteral("ShowHotKeys"), {AText});
}

void TKalmoraEmbeddedModuleForm::ShowStatus(const QString &AText)
{
    CallFunc(QString(), QStringLiteral("ShowStatus"), {AText});
}

// ---- launchers ------------------------------------------------------------------

void TKalmoraEmbeddedModuleForm::LaunchGranted(int AModuleID, const QStringList &Params, const QVariantList &Args)
{
    if (Granted(AModuleID, KALMORA_PERMISSION_ACCESS, -1))
        Launch(AModuleID, 0, Params, Args);
}

void TKalmoraEmbeddedModuleForm::OpenClient(int ClientID, int LocationID)
{
    // A location of 0 or below means unknown and is taken from the client's active incident. When
    // that query gives no data set, the record is neither logged nor opened.
    if (LocationID <= 0) {
        std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Operation),
                                               QStringLiteral("CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")},
                                               {ClientID}));
        if (!ds)
            return;
        // If the data set lacks this field, the location stays as it was passed and the record is
        // opened all the same.
        if (TField *f = ds->FindField(QStringLiteral("SERVICELOCATION_ID")))
            LocationID = f->AsInteger();
    }
    // This has to follow the lookup, because the right is tested at the location found there. The
    // conditions govern the log entry only; the launch below happens either way.
    if (ClientID > 0 && GlobalSettings() && GlobalSettings()->RecordViewLog() &&
        Granted(ClientRecordModuleID, KALMORA_PERMISSION_ACCESS, LocationID))
        CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("LogContact"),
                 {ClientID, QDateTime::currentDateTime(), 0, 0});
    Launch(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {ClientID, LocationID});
}

void TKalmoraEmbeddedModuleForm::OpenClientAccountSummary(int ClientID)
{
    // This launcher is given no incident, so -1 goes in its place.
    Launch(QStringLiteral("M_X_1"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, -1});
}

void TKalmoraEmbeddedModuleForm::OpenClientDocuments(int ClientID, int IncidentID)
{
    Launch(QStringLiteral("M_0_O"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::OpenClientGoals(int ClientID, int IncidentID)
{
    Launch(QStringLiteral("M_X_C"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::OpenClientInvoices(int ClientID, int IncidentID)
{
    Launch(QStringLiteral("M_0_2"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::OpenClientPayments(int ClientID, int IncidentID)
{
    Launch(QStringLiteral("M_0_4"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::OpenClientServices(int ClientID, int IncidentID)
{
    Launch(QStringLiteral("M_0_3"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::OpenClientProgressNotes(int ClientID, int IncidentID, const QString &Status)
{
    // An empty status is replaced by "*"; any other text is passed on unchanged.
    Launch(QStringLiteral("M_0_I"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("Status")},
           {ClientID, IncidentID, Status.isEmpty() ? QStringLiteral("*") : Status});
}

void TKalmoraEmbeddedModuleForm::OpenProgressNote(int ProgressNoteID, int ClientID, bool Chargeable)
{
    Launch(QStringLiteral("M_0_J"),
           {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"), QStringLiteral("Chargeable")},
           {ProgressNoteID, ClientID, Chargeable});
}

void TKalmoraEmbeddedModuleForm::OpenSchedule(int ClientID, int LocationID, int IncidentID, int ResourceID,
                                              double CurrentDate)
{
    // A CurrentDate of 0 or below opens the schedule on today. The empty QTime becomes midnight,
    // as Qt does for a valid date with an invalid time.
    Launch(QStringLiteral("M_A_3"),
           {QStringLiteral("ClientID"), QStringLiteral("LocationID"), QStringLiteral("IncidentID"),
            QStringLiteral("ResourceID"), QStringLiteral("CurrentDate")},
           // The book's context is a date-time: a bare day number cannot be written to it.
           {ClientID, LocationID, IncidentID, ResourceID,
            CurrentDate > 0 ? DayNumberToDateTime(CurrentDate) : QDateTime(QDate::currentDate(), QTime())});
}

void TKalmoraEmbeddedModuleForm::OpenContactLogs(int ContactID)
{
    Launch(QStringLiteral("M_0_X"), {QStringLiteral("ContactID")}, {ContactID});
}

void TKalmoraEmbeddedModuleForm::OpenGroup(int GroupID)
{
    // The parameter name is GID here, not GroupID; name and value are matched by position, as in
    // the other launchers.
    Launch(QStringLiteral("M_X_4"), {QStringLiteral("GID")}, {GroupID});
}

void TKalmoraEmbeddedModuleForm::OpenClientOrGroupDetail(int ClientID, const QString &AContactType)
{
    // The check comes before either record is opened. An answer that is missing or unreadable also
    // counts as a refusal, and without the custom resources the refusal is silent.
    if (!CheckOwnership(ClientID, -1)) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Client Detail"),
                                                QStringLiteral("Access denied."),
                                                QStringLiteral("Your can only access your own patients' information."));
        return;
    }
    // Only exactly "PT" leads to a client record; every other type, an empty one included, is
    // opened as a group. The location 0 makes OpenClient look it up.
    if (AContactType == QLatin1String("PT"))
        OpenClient(ClientID, 0);
    else
        OpenGroup(ClientID);
}

int TKalmoraEmbeddedModuleForm::ClientChooserOption(int OptionID, QString &AOption, const QString &AClientName,
                                                    int AClientID, const QString &AContactType)
{
    // Option 0 writes what option 3 can read back: client 42 named Client A gives "Client A=42",
    // from which ParseOption returns 42. Without caches option 1 leaves the text as it came, and
    // other options answer 0.
    switch (OptionID) {
    case 0:
        AOption = AClientName + QLatin1Char('=') + QString::number(AClientID);
        break;
    case 1:
        if (Caches())
            AOption = Caches()->LookupClientGroupNames(AContactType);
        break;
    case 3: {
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        // Text without a number comes back as -1 and the client already shown as its own ID;
        // neither is a change, so the answer is 0.
        if (id > 0 && id != AClientID) {
            if (LoginUser()) {
                LoginUser()->SetScheduleLastClientID(id);
                // The location is reset together with the client, so the one remembered for the
                // previous client is not paired with the new one.
                LoginUser()->SetScheduleLastLocationID(0);
            }
            return id;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

void TKalmoraEmbeddedModuleForm::DischargeIncident(int ClientID, int IncidentID)
{
    Launch(QStringLiteral("M_X_2"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::OpenOtherContact(int ContactID)
{
    // LaunchGranted is used here and in the payor, provider, doctor and Word launchers below, so a
    // caller gets no sign when the right is missing and nothing opens.
    LaunchGranted(KalmoraScreens::OtherContactRecord, {QStringLiteral("ContactID")}, {ContactID});
}

void TKalmoraEmbeddedModuleForm::OpenPayor(int PayorID)
{
    LaunchGranted(KalmoraScreens::PayorRecord, {QStringLiteral("PayorID")}, {PayorID});
}

void TKalmoraEmbeddedModuleForm::OpenPayorInvoices(int PayorID, const QString &ClientName)
{
    LaunchGranted(KalmoraScreens::PayorInvoices, {QStringLiteral("PayorID"), QStringLiteral("ClientName")}, {PayorID, ClientName});
}

void TKalmoraEmbeddedModuleForm::OpenPayorPayments(int PayorID, const QString &ClientName)
{
    LaunchGranted(KalmoraScreens::PayorPayments, {QStringLiteral("PayorID"), QStringLiteral("ClientName")}, {PayorID, ClientName});
}

void TKalmoraEmbeddedModuleForm::OpenPayorServices(int PayorID, const QString &ClientName)
{
    LaunchGranted(KalmoraScreens::PayorServices, {QStringLiteral("PayorID"), QStringLiteral("ClientName")}, {PayorID, ClientName});
}

void TKalmoraEmbeddedModuleForm::OpenProvider(int ProviderID)
{
    LaunchGranted(KalmoraScreens::ProviderDetail, {QStringLiteral("ProviderID")}, {ProviderID});
}

void TKalmoraEmbeddedModuleForm::OpenDoctor(int DoctorID)
{
    LaunchGranted(KalmoraScreens::DoctorRecord, {QStringLiteral("DoctorID")}, {DoctorID});
}

void TKalmoraEmbeddedModuleForm::OpenWordDocument(const QString &Title, const QString &itdFile, int ClientID,
                                                  int IncidentID)
{
    LaunchGranted(KalmoraScreens::WordIntegration,
                  {QStringLiteral("Title"), QStringLiteral("itdFile"), QStringLiteral("ClientID"),
                   QStringLiteral("IncidentID")},
                  {Title, itdFile, ClientID, IncidentID});
}

void TKalmoraEmbeddedModuleForm::LocateInList(const QString &AModuleName, int ContextID)
{
    Launch(AModuleName, {QStringLiteral("SearchBy"), QStringLiteral("SearchContext"), QStringLiteral("ContextID")},
           {0, QString(), ContextID});
}

void TKalmoraEmbeddedModuleForm::PrintListing(const QString &AModuleName)
{
    // Nothing is printed here; the module of that name is launched without parameters and does the
    // rest.
    Launch(AModuleName);
}

// ---- other operations ------------------------------------------------------------

bool TKalmoraEmbeddedModuleForm::CheckOwnership(int ClientID, int AOther)
{
    // The server may answer with 1, true or "Y"; AnswerIsTrue brings them to one result and turns
    // a missing answer into false.
    return AnswerIsTrue(
        CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CheckOwnerShip"), {ClientID, AOther}));
}

void TKalmoraEmbeddedModuleForm::InitColumns(const QString &AServiceName, const QString &AFunc, TKColumns *Columns)
{
    // Where the catalogue has no such service or function, the columns keep the captions and
    // lengths they were built with.
    TSOACustomService *service = TSOACustomService::GetService(AServiceName);
    TSOADataSet *declared = service ? service->GetDataSet(AFunc) : nullptr;
    if (!declared || !Columns)
        return;
    for (int i = 0; i < Columns->Count(); ++i) {
        // Columns of another kind, or bound to no field, have nothing to be looked up by and are
        // passed over.
        auto *column = qobject_cast<TKDBCustomColumn *>(Columns->GetItem(i));
        if (!column || column->FieldName().isEmpty())
            continue;
        const TSOAField *field = declared->FieldByName(column->FieldName());
        // A field declared without a caption leaves the column wholly alone: its length is not
        // applied either.
        if (!field || field->Caption.isEmpty())
            continue;
        column->Header()->SetCaption(field->Caption);
        column->SetMaxLength(field->Size);
    }
}

void TKalmoraEmbeddedModuleForm::BuildActionMenu(QMenu *AMenu, TCustomActionList *AActions)
{
    // Entries are appended to what the menu already holds, so a caller that rebuilds a menu must
    // clear it first, as Change does.
    if (!AMenu || !AActions)
        return;
    for (TCustomAction *action : AActions->List()) {
        if (!action->isVisible())
            continue;
        if (action->Caption() == QLatin1String("-")) {
            AMenu->addSeparator();
            continue;
        }
        // The icon is set on the action itself, so every toolbar or menu that shows the action
        // changes with it. An index without an image removes the icon it had.
        action->setIcon(ActionIcon(AActions->Images, action->ImageIndex()));
        // Any list that is not null makes a submenu, even an empty one. Only one level is built;
        // the items of a drop-down are not asked for drop-downs of their own.
        if (TCustomActionList *sub = ModuleActions(-1, action)) {
            QMenu *subMenu = AMenu->addMenu(action->icon(), action->Caption());
            // The submenu has an action of its own, so caption, icon and enabled state are copies
            // taken now and stay until the menu is rebuilt. A plain item shares the action and
            // follows it at once.
            subMenu->menuAction()->setEnabled(action->isEnabled());
            // A drop-down lists its actions visible or not; the menu hides the invisible.
            for (TCustomAction *item : sub->List()) {
                if (item->Caption() == QLatin1String("-"))
                    subMenu->addSeparator();
                else {
                    // A drop-down list without images of its own borrows those of the outer list,
                    // so its indexes then count in that list.
                    item->setIcon(ActionIcon(sub->Images ? sub->Images : AActions->Images, item->ImageIndex()));
                    subMenu->addAction(item);
                }
            }
        } else {
            AMenu->addAction(action);
        }
    }
}

int TKalmoraEmbeddedModuleForm::ParseOption(const QString &AText, QString &AName, QString &AValue)
{
    // Splitting at the first sign means "x=y=3" gives the name "x" and the value "y=3", which is
    // no number, so -1 is returned.
    const int eq = AText.indexOf(QLatin1Char('='));
    if (eq < 0) {
        AName = AText;
        AValue.clear();
        return -1;
    }
    // AName is written while AText is still needed for the value, so a caller must not pass the
    // same string for both.
    AName = AText.left(eq);
    AValue = AText.mid(eq + 1);
    bool ok = false;
    // The blanks are dropped for the conversion only: "x= 42 " returns 42 but leaves " 42 " in
    // AValue. A value of "-1" cannot be told from a failed conversion.
    const int n = AValue.trimmed().toInt(&ok);
    return ok ? n : -1;
}

QWidget *TKalmoraEmbeddedModuleForm::AddFillPanel(QVBoxLayout *&ALayout)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Call this once, on a form that has no layout yet: a widget holds one layout, and Qt does not
    // install a second.
    auto *formLayout = new QVBoxLayout(this);
    // Layouts take margins from the style by default, so both this one and the inner one are set
    // to 0 for the content to reach the edges.
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(panel);
    // ALayout is only an output; whatever it held is overwritten. The new layout belongs to the
    // panel and must not be deleted by the caller.
    ALayout = new QVBoxLayout(panel);
    ALayout->setContentsMargins(0, 0, 0, 0);
    return panel;
}
