/*
 * Lists the pending PDF forms and lets the user view, edit, import to a client or delete them. The
 * two filters live in the module's contexts, and the list is queried from those, so a choice is
 * written to its context before the reload. Both dialogs share a base that opens the form's PDF,
 * and each binds its controls to a dataset held for the length of Execute. FUpdating silences
 * change handlers while code fills the controls. A dialog that reports success makes the module
 * refresh, so the list shows what was saved.
 */
#include "Clinical/KalmoraPendingDocumentListModule.h"
#include "LocaleFormat.h"
#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraFormText.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "FieldFormat.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraOptionListModule.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraPendingDocumentListModuleLocal {

// Does its work in its constructor, during static initialization, so it has to stay although
// nothing below refers to it.
const TKalmoraModuleRegistrar<TKalmoraPendingDocumentListModule> Registrar;

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Storage = QLatin1String(KalmoraServiceNames::Storage);
// Runs down to the millisecond to keep file names apart: a stamp at 14:07:09.045 ends in
// 140709045.
const QString StampFormat = QStringLiteral("yyyyMMddHHmmsszzz");
// The right to attach a form to a client's record.
constexpr int ImportRight = KalmoraActionRights::ImportPendingForms;

// The form's PDF as stored (packed); empty when it has none.
QByteArray StoredForm(TDataSet *AStorage)
{
    // No dataset and no row both read as "no form", which WritePendingForm passes on as an empty
    // file name.
    if (!AStorage || AStorage->IsEmpty())
        return QByteArray();
    return AStorage->FieldByName(QStringLiteral("STORAGE_CONTENT"))->AsBytes();
}

// "<All ...>" first, then the lookup's lines.
QStringList WithAll(const QStringList &ALines, const QString &AAll)
{
    // Lines are name=value: "All Users" gives "<All Users>=0". The 0 matters, as toInt() also
    // yields 0 for a context that holds no number, so a list without a stored choice opens on this
    // line.
    return QStringList{QStringLiteral("<") + AAll + QStringLiteral(">=0")} + ALines;
}

} // namespace KalmoraPendingDocumentListModuleLocal

// Writes the form's PDF to a file and returns its name, or an empty string when there is nothing
// stored; callers test for that before opening it. The list and both dialogs come through here, so
// their files are named alike.
QString WritePendingForm(const QByteArray &APacked, const QDateTime &AStamp)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    // Forms always arrive packed, whatever their row says.
    if (APacked.isEmpty())
        return QString();
    // An invalid stamp formats to nothing, which leaves the name starting with "Form_".
    return WriteViewedDocument(APacked, true, QStringLiteral("PDF"),
                               QStringLiteral("Form") + AStamp.toString(StampFormat) + QLatin1Char('_'));
}

TKalmoraPendingDocumentListModule::TKalmoraPendingDocumentListModule(QObject *AOwner) : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("form(s)");
}

TKCustomModuleFormClass TKalmoraPendingDocumentListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraPendingDocumentListingModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraPendingDocumentListingModuleForm::TKalmoraPendingDocumentListingModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPendingDocumentListingModuleForm"));
    setWindowTitle(QStringLiteral("Pending PDF forms"));
    auto *stamp = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colDOC_STAMP", "DOC_STAMP", "Form Stamp");
    stamp->DisplayFormat = FieldFormat::WithSettingsClock(QStringLiteral("dddd, mmmm dd, yyyy hh:nn am/pm"));
    KalmoraAddListColumn<TKDBTextColumn>(grdList, "colDESCRIPTION", "DESCRIPTION", "Description");
    // The rows hold IDs; these two columns are combo boxes so that their Items can show the ID as
    // a name. KCustomModuleFormViewInitialize fills the Items.
    colCategory = KalmoraAddListColumn<TKDBComboBoxColumn>(grdList, "colCategory", "DOCTYPE_ID", "Category");
    colUser = KalmoraAddListColumn<TKDBComboBoxColumn>(grdList, "colUser", "USER_ID", "Assigned to user");
    // Takes one flag out and leaves the columns' other options as they were.
    for (TKDBCustomColumn *c : std::initializer_list<TKDBCustomColumn *>{colCategory, colUser})
        c->SetOptions(c->Options() - kcoCanEdit);

    gbxOptions = KalmoraAddOptionBar(Panel1);
    // The cast is unchecked: it relies on KalmoraAddOptionBar giving the box a horizontal layout.
    auto *bar = static_cast<QHBoxLayout *>(gbxOptions->layout());
    // Builds one filter box and ties it to the context it controls. The handler keeps the AContext
    // pointer itself, not a copy of the text, so pass a string literal, which outlives the form.
    const auto option = [this, bar](const char *AName, const QString &ACaption, const char *AContext) {
        auto *box = KalmoraClinicalControls::AddCaptionedBox<TKComboBox>(gbxOptions, bar, AName, ACaption, 200, 12);
        box->OnListItemChange = [this, box, AContext](QObject *, const QString &) { ChooseOption(box, AContext); };
        return box;
    };
    cbxCategory = option("cbxCategory", QStringLiteral("Category"), "CategoryID");
    cbxUsers = option("cbxUsers", QStringLiteral("Assigned to user"), "UserID");
    bar->addStretch();

    actNewRecord->SetVisible(false);
    actSep1->SetVisible(false);
    actPrint->SetVisible(false);
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected pending forms"));
    actDeleteRecords->SetHint(QStringLiteral("Delete selected pending forms"));
    actEdit = actPublics->Add(QStringLiteral("actEdit"), QStringLiteral("Edit current form"));
    // Editing needs the module's edit permission as well as a usable row; viewing, below, asks for
    // the row alone.
    actEdit->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(RowActionAllowed() && ModuleGranted(KALMORA_PERMISSION_EDIT));
    };
    actEdit->OnExecute = [this](TCustomAction *) { EditForm(); };
    actView = actPublics->Add(QStringLiteral("actView"), QStringLiteral("View current PDF form"));
    actView->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(RowActionAllowed()); };
    actView->OnExecute = [this](TCustomAction *) { ViewForm(); };
    actImport = actPublics->Add(QStringLiteral("actImport"), QStringLiteral("Import..."));
    actImport->SetHint(QStringLiteral("Import current PDF form to client profile"));
    // Import has an action right of its own, apart from the module's edit permission, so a user
    // may hold one without the other.
    actImport->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(RowActionAllowed()
                      && Granted(KalmoraPendingDocumentListModuleLocal::ImportRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actImport->OnExecute = [this](TCustomAction *) { ImportForm(); };
    // The grid lists what the server has; it never adds rows of its own.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
}

// Prepares the view in a fixed order: the base first, then the lookup lists, then the filters from
// the contexts, and the rows last, loaded once with both filters in place.
void TKalmoraPendingDocumentListingModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    {
        // Without this, setting the boxes could run ChooseOption, which would write a context and
        // reload the list while the other box is still unset. The scope ends before LoadForms.
        TFlagScope muted(FUpdating);
        const QStringList types = VarToLines(CallFunc(Lookup, QStringLiteral("StorageTypes")));
        const QStringList users = VarToLines(CallFunc(Lookup, QStringLiteral("Users")));
        // The columns get the plain lists; the "<All ...>" line is a filter choice and no value of
        // a row.
        colCategory->Items = types;
        colUser->Items = users;
        cbxCategory->SetItems(WithAll(types, QStringLiteral("All Categories")));
        cbxUsers->SetItems(WithAll(users, QStringLiteral("All Users")));
        cbxCategory->SetAsInteger(Module()->GetContexts(QStringLiteral("CategoryID")).toInt());
        cbxUsers->SetAsInteger(Module()->GetContexts(QStringLiteral("UserID")).toInt());
    }
    LoadForms();
}

// Reads the filters from the contexts, not from the boxes, so it gives the same rows whichever
// caller runs it.
void TKalmoraPendingDocumentListingModuleForm::LoadForms()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    // Names and values pair up by position. With contexts 0 and 7 it sends CategoryID 0, the "<All
    // Categories>" line, and UserID 7.
    TDataSet *rows = CreateQuery(KalmoraPendingDocumentListModuleLocal::Documentation, QStringLiteral("IMPORTED_FORMS"),
                                 {QStringLiteral("CategoryID"), QStringLiteral("UserID")},
                                 {module->GetContexts(QStringLiteral("CategoryID")).toInt(),
                                  module->GetContexts(QStringLiteral("UserID")).toInt()});
    OpenList(QStringLiteral("Storage.Forms"), rows, true);
}

// Takes a filter choice. Text that matches no line, or an empty box, is ignored and the list stays
// as it was; "<All ...>" passes, as its value is "0" and not empty.
void TKalmoraPendingDocumentListingModuleForm::ChooseOption(TKComboBox *ABox, const char *AContext)
{
    if (FUpdating || !Module() || !ABox->ValueExists() || ABox->AsValue().isEmpty())
        return;
    // Has to come before LoadForms, which reads the filter back from the context.
    Module()->SetContexts(QString::fromLatin1(AContext), ABox->AsInteger());
    LoadForms();
    // The row actions are enabled only while the grid has the focus, so leaving it in the filter
    // box would keep them greyed after each choice.
    if (grdList->isVisible())
        grdList->setFocus();
}

bool TKalmoraPendingDocumentListingModuleForm::RowActionAllowed() const
{
    // View, edit and import work on the current row, so they give way as soon as rows are
    // selected, where it would be unclear which row is meant.
    return !grdList->IsEmpty() && grdList->hasFocus() && Selections()->Count() == 0;
}

int TKalmoraPendingDocumentListingModuleForm::CurrentFormID() const
{
    // An ID that is no number comes out as 0, which ViewForm and ImportForm turn away.
    return RowID(grdList->CurrentRow()).toInt();
}

void TKalmoraPendingDocumentListingModuleForm::EditForm()
{
    TKalmoraPendingFormEditDialogForm dialog(this);
    // Execute is true only after a save, so a cancelled dialog costs no reload.
    if (dialog.Execute(CurrentFormID()) && Module())
        Module()->Refresh();
}

// Fetches and opens the current row's PDF. Returns the file's name, or an empty string when there
// is no row or no stored form.
QString TKalmoraPendingDocumentListingModuleForm::ViewForm()
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    const int id = CurrentFormID();
    if (id <= 0 || !dsGrid->DataSet())
        return QString();
    // Taken from the list's dataset, which already has it, so the one request below is for the
    // content.
    const QDateTime stamp = dsGrid->DataSet()->FieldByName(QStringLiteral("DOC_STAMP"))->AsDateTime();
    QString name;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Qt stacks override cursors, so each set needs its restore; this one also runs when the
        // query throws. The block closes before the document opens, so the viewer does not start
        // under a wait cursor.
        const TFinally restore([] { QApplication::restoreOverrideCursor(); });
        std::unique_ptr<TDataSet> storage(
            OpenQuery(Storage, QStringLiteral("STORAGE_DETAIL"), {QStringLiteral("StorageID")}, {id}));
        name = WritePendingForm(StoredForm(storage.get()), stamp);
    }
    if (!name.isEmpty())
        OpenDocumentFile(this, name);
    return name;
}

void TKalmoraPendingDocumentListingModuleForm::ImportForm()
{
    const int id = CurrentFormID();
    if (id <= 0)
        return;
    TKalmoraImportFormDialogForm dialog(this);
    if (dialog.Execute(id) && Module())
        Module()->Refresh();
}

// Asks, then deletes on the server. Without IDs, without the resources to ask with, or on a "no",
// the base gets an empty list and its answer is returned.
bool TKalmoraPendingDocumentListingModuleForm::DeleteRecords(const QString &AIDs)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    if (AIDs.isEmpty() || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Are you sure you want to delete selected pending form(s)?")))
        return TKalmoraListModuleForm::DeleteRecords(QString());
    // The stored PDFs go only once their documents have.
    if (VarToInt(CallFunc(Documentation, QStringLiteral("PurgeDocuments"), {AIDs})) <= 0)
        return false;
    // The same IDs serve both services, because a form's PDF is stored under its document's ID;
    // the views rely on this too when they send a document ID as StorageID.
    CallFunc(Storage, QStringLiteral("PurgeStorages"), {AIDs});
    return true;
}

// ---------------------------------------------------------------------------

void TKalmoraPendingFormDialogBase::ViewForm()
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    // The file written by the first view is reused while it still exists; if it was removed
    // meanwhile, it is fetched and written again.
    if (!FFileName.isEmpty() && QFileInfo::exists(FFileName)) {
        OpenDocumentFile(this, FFileName);
        return;
    }
    // Cleared before the request, so a query that throws leaves no name of a vanished file behind.
    FFileName.clear();
    std::unique_ptr<TDataSet> storage(
        OpenQuery(Storage, QStringLiteral("STORAGE_DETAIL"), {QStringLiteral("StorageID")}, {FDocumentID}));
    FFileName = WritePendingForm(StoredForm(storage.get()), FStamp);
    if (!FFileName.isEmpty())
        OpenDocumentFile(this, FFileName);
}

namespace KalmoraPendingDocumentListModuleLocal {

// Title strip, a grid of captioned controls, and "View Form" / OK / Cancel.
QGridLayout *DialogFrame(TKalmoraPendingFormDialogBase *AForm, const QString &ATitle, QLabel *&ATitleLabel)
{
    AForm->setWindowTitle(ATitle);
    auto *root = new QVBoxLayout(AForm);
    root->setContentsMargins(0, 0, 0, 8);
    ATitleLabel = AddDialogTitleStrip(AForm, root, ATitle);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    // The grid joins the layout while still empty; the rows BoundRow adds later keep their place
    // above the buttons.
    root->addLayout(grid);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 4, 10, 0);
    AForm->btnView = new QPushButton(QStringLiteral("View Form"), AForm);
    AForm->btnView->setObjectName(QStringLiteral("btnView"));
    row->addWidget(AForm->btnView);
    row->addStretch();
    root->addLayout(row);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(AForm, root, QMargins(10, 4, 10, 0));
    AForm->btnOK = buttons.OK;
    AForm->btnCancel = buttons.Cancel;
    // With the dialog as context object, the connection ends when the dialog does.
    QObject::connect(AForm->btnView, &QPushButton::clicked, AForm, [AForm] { AForm->ViewForm(); });
    return grid;
}

// Creates a control bound to one field of the source and adds it as a captioned row at the bottom
// of the grid. The source has no dataset yet at this point; Execute attaches it.
template <typename T>
T *BoundRow(QWidget *AParent, TKDataSource *ASource, QGridLayout *AGrid, const char *AName, const QString &ACaption,
            const char *AField)
{
    T *control = KalmoraRecordsParts::Bound<T>(AParent, ASource, AName, AField);
    // An empty QGridLayout already counts one row, so the first control goes to row 1 and later
    // ones follow in the order of the calls.
    KalmoraAddCaptionedRow(AGrid, AGrid->rowCount(), 0, ACaption, control);
    return control;
}

} // namespace KalmoraPendingDocumentListModuleLocal

TKalmoraImportFormDialogForm::TKalmoraImportFormDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPendingFormDialogBase(AOwner, AParent)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    setObjectName(QStringLiteral("KalmoraImportFormDialogForm"));
    QGridLayout *grid = DialogFrame(this, QStringLiteral("Import Client Form"), lblTitle);
    dsDocument = new TKDataSource(this);
    dsDocument->setObjectName(QStringLiteral("dsDocument"));
    cbxClients = BoundRow<TKComboBox>(this, dsDocument, grid, "cbxClients", QStringLiteral(" Client"), "CONTACT_ID");
    cbxIncidents =
        BoundRow<TKComboBox>(this, dsDocument, grid, "cbxIncidents", QStringLiteral(" Incident"), "INCIDENT_ID");
    cbxProviders =
        BoundRow<TKComboBox>(this, dsDocument, grid, "cbxProviders", QStringLiteral(" Provider"), "PROVIDER_ID");
    edtDate = BoundRow<TKCalendarEdit>(this, dsDocument, grid, "edtDate", QStringLiteral(" Document Date"), "DOC_DATE");
    cbxDocumentTypes = BoundRow<TKComboBox>(this, dsDocument, grid, "cbxDocumentTypes",
                                            QStringLiteral(" Document Type"), "DOCTYPE_ID");
    memDescription =
        BoundRow<TKMemo>(this, dsDocument, grid, "memDescription", QStringLiteral(" Description"), "DESCRIPTION");
    memDescription->SetMaxLength(1024);
    memDescription->setFixedHeight(60);
    edtComment = BoundRow<TKTextEdit>(this, dsDocument, grid, "edtComment", QStringLiteral(" Comment"), "COMMENTS");
    edtComment->SetMaxLength(1024);
    // The flag keeps this quiet while Execute binds the document, so the incident and provider
    // already on it are not replaced by the client's defaults.
    cbxClients->OnChange = [this](QObject *) {
        if (!FUpdating && cbxClients->AsInteger() > 0)
            ChooseClient(cbxClients->AsInteger());
    };
    // Reacts to the user's own choice of incident; ChooseClient mutes it, since it sets the
    // provider itself.
    cbxIncidents->OnChange = [this](QObject *) {
        if (!FUpdating && cbxIncidents->AsInteger() > 0)
            ChooseIncident(cbxIncidents->AsInteger());
    };
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!CheckInput())
            return;
        // Saved before the dialog closes: a refused save keeps what was typed.
        try {
            // A save refused with EAbort leaves the dialog open with the document still bound, so
            // the user can correct it and press OK again.
            Save();
        } catch (const EAbort &) {
            return; // the user was told
        }
        // Reached only after Save returned, which is why mrOk lets Execute report the form as
        // imported.
        SetModalResult(mrOk);
    });
    resize(480, 380);
}

TKalmoraImportFormDialogForm::~TKalmoraImportFormDialogForm()
{
    // The source is a child object and outlives the members, so FDocument is freed first.
    // Detaching here keeps the source from pointing at a freed dataset when an exception skipped
    // the detach in Execute.
    dsDocument->SetDataSet(nullptr);
}

void TKalmoraImportFormDialogForm::Hint(QWidget *AControl, const QString &AText)
{
    // Recorded even when there are no resources to show the hint with, because CheckInput takes
    // its verdict from this text.
    FLastHint = AText;
    FLastHintControl = AControl;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AText, QString());
}

// Reports the first gap only, in the order client, incident, date, provider. Type, description and
// comment may stay empty.
bool TKalmoraImportFormDialogForm::CheckInput()
{
    // A text left from the last try would make complete input fail.
    FLastHint.clear();
    FLastHintControl = nullptr;
    if (cbxClients->AsInteger() <= 0)
        Hint(cbxClients, QStringLiteral("Client is missing."));
    else if (cbxIncidents->AsInteger() <= 0)
        Hint(cbxIncidents, QStringLiteral("Client incident is missing"));
    else if (!edtDate->AsDate().isValid())
        Hint(edtDate, QStringLiteral("Document date is missing."));
    else if (cbxProviders->AsInteger() <= 0)
        Hint(cbxProviders, QStringLiteral("Provider is missing."));
    return FLastHint.isEmpty();
}

void TKalmoraImportFormDialogForm::SetProvider(int AProviderID)
{
    // An ID of 0 or less empties the box. With 12, the value becomes "12" and stays if the list
    // has a line for it; otherwise it is cleared below and CheckInput asks for a provider.
    cbxProviders->ChangeValue(AProviderID > 0 ? QString::number(AProviderID) : QString());
    // A provider the list does not offer is no choice.
    if (!cbxProviders->ValueExists() && !cbxProviders->AsValue().isEmpty())
        cbxProviders->ChangeValue(QString());
}

// Offers the client's incidents, then preselects the active one with its primary provider. When
// the client has no active incident, the incident stays empty for the user to choose and the
// provider is left as it was.
void TKalmoraImportFormDialogForm::ChooseClient(int AClientID)
{
    {
        TFlagScope muted(FUpdating);
        // The incident chosen belonged to the client before: it goes, also
        // when the new client has none to offer in its place.
        cbxIncidents->ChangeValue(QString());
        KalmoraClinicalControls::FillIncidentCombo(
            cbxIncidents, CallFunc(KalmoraPendingDocumentListModuleLocal::Lookup, QStringLiteral("ClientIncidents"),
                                   {AClientID, -1, -1, FormatSettings().ShortDateFormat}));
    }
    std::unique_ptr<TDataSet> active(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                               {QStringLiteral("ClientID")}, {AClientID}));
    if (!active || active->IsEmpty())
        return;
    const int incident = active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
    if (incident <= 0)
        return;
    {
        // Unmuted, this change would run ChooseIncident and query for a provider, though the row
        // in hand already names one.
        TFlagScope muted(FUpdating);
        cbxIncidents->ChangeValue(QString::number(incident));
    }
    SetProvider(active->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->AsInteger());
}

void TKalmoraImportFormDialogForm::ChooseIncident(int AIncidentID)
{
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                                 {QStringLiteral("IncidentID")}, {AIncidentID}));
    // An incident that is not found leaves the provider unchanged.
    if (incident && !incident->IsEmpty())
        SetProvider(incident->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->AsInteger());
}

// Completes the document's fixed fields and sends it to the server. Called after CheckInput has
// passed, with FDocument open.
void TKalmoraImportFormDialogForm::Save()
{
    FDocument->Edit();
    FDocument->FieldByName(QStringLiteral("STATUS_PRIMARY"))->SetAsString(QStringLiteral("C"));
    // Makes the row agree with how the form is stored, since forms arrive packed whatever the row
    // said before.
    FDocument->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("Y"));
    FDocument->FieldByName(QStringLiteral("FILE_TYPE"))->SetAsString(QStringLiteral("PDF"));
    // Keeps a user already assigned; an unassigned form goes to the user logged in, if there is
    // one.
    if (FDocument->FieldByName(QStringLiteral("USER_ID"))->AsInteger() <= 0 && LoginUser())
        FDocument->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(LoginUser()->ID());
    FDocument->Post();
    dsDocument->ApplyChanges();
    // Goes back under the same service and name the document was opened with in Execute.
    ApplyChange(KalmoraPendingDocumentListModuleLocal::Documentation, QStringLiteral("DOCUMENT_DETAIL"), FDocument.get());
}

// Runs the dialog for one document and returns true once it is saved. A document that is not found
// returns false without showing the dialog.
bool TKalmoraImportFormDialogForm::Execute(int DocumentID)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    FDocumentID = DocumentID;
    FFileName.clear();
    {
        // The lists are filled before the dataset is attached, so the IDs it brings find their
        // lines.
        TFlagScope muted(FUpdating);
        cbxDocumentTypes->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("StorageTypes"))));
        cbxProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1})));
        cbxClients->SetItems(VarToLines(Caches() ? Caches()->LookupClientGroupNames(QStringLiteral("PT")) : QString()));
    }
    FDocument.reset(OpenQuery(Documentation, QStringLiteral("DOCUMENT_DETAIL"), {QStringLiteral("DocumentID")}, {DocumentID}));
    bool result = false;
    if (FDocument && !FDocument->IsEmpty()) {
        // Kept for ViewForm, which names the PDF's file by it.
        FStamp = FDocument->FieldByName(QStringLiteral("DOC_STAMP"))->AsDateTime();
        {
            // Attaching sets the client box; unmuted, that could count as a choice and overwrite
            // the document's own incident.
            TFlagScope muted(FUpdating);
            dsDocument->SetDataSet(FDocument.get());
        }
        const TKalmoraSpellCheckScope spelling(nullptr, {memDescription, edtComment});
        result = ShowModal() == mrOk;
    }
    // Detached before the reset, so the source does not hold a deleted dataset between runs.
    dsDocument->SetDataSet(nullptr);
    FDocument.reset();
    return result;
}

// ---------------------------------------------------------------------------

TKalmoraPendingFormEditDialogForm::TKalmoraPendingFormEditDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPendingFormDialogBase(AOwner, AParent)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    setObjectName(QStringLiteral("KalmoraPendingFormEditDialogForm"));
    QGridLayout *grid = DialogFrame(this, QStringLiteral("Edit Client Form Information"), lblTitle);
    dsForm = new TKDataSource(this);
    dsForm->setObjectName(QStringLiteral("dsForm"));
    cbxCategory = BoundRow<TKComboBox>(this, dsForm, grid, "cbxCategory", QStringLiteral(" Category"), "DOCTYPE_ID");
    cbxUsers = BoundRow<TKComboBox>(this, dsForm, grid, "cbxUsers", QStringLiteral(" Assigned to"), "USER_ID");
    memDescription =
        BoundRow<TKMemo>(this, dsForm, grid, "memDescription", QStringLiteral(" Description"), "DESCRIPTION");
    memDescription->SetMaxLength(1024);
    memDescription->setFixedHeight(80);
    btnOK->setDefault(false);
    // Enter falls to Cancel unless another button has the focus, so a stray key press does not
    // save.
    btnCancel->setDefault(true);
    // OK is available only while something differs from what was loaded.
    dsForm->OnChange = [this](QObject *) { btnOK->setEnabled(dsForm->Modified()); };
    // Here OK just closes the dialog and Execute saves afterwards, unlike the import dialog, which
    // saves before closing.
    CloseOnOK(this, btnOK);
    resize(440, 260);
}

TKalmoraPendingFormEditDialogForm::~TKalmoraPendingFormEditDialogForm()
{
    // Needed when a failed save throws out of Execute past its own detach: the form's dataset is
    // freed before this child source.
    dsForm->SetDataSet(nullptr);
}

// Edits category, user and description of one pending form. Returns true only when the change was
// sent; cancel or a missing form gives false.
bool TKalmoraPendingFormEditDialogForm::Execute(int DocumentID)
{
    using namespace KalmoraPendingDocumentListModuleLocal;
    FDocumentID = DocumentID;
    FFileName.clear();
    {
        TFlagScope muted(FUpdating);
        cbxCategory->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("StorageTypes"))));
        cbxUsers->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Users"))));
    }
    btnOK->setEnabled(false);
    FForm.reset(OpenQuery(Documentation, QStringLiteral("IMPORTED_FORM"), {QStringLiteral("DocumentID")}, {DocumentID}));
    bool result = false;
    if (FForm && !FForm->IsEmpty()) {
        FStamp = FForm->FieldByName(QStringLiteral("DOC_STAMP"))->AsDateTime();
        dsForm->SetDataSet(FForm.get());
        // Set again because attaching the dataset may have run OnChange; the dialog has to open
        // with nothing to save.
        btnOK->setEnabled(false);
        const TKalmoraSpellCheckScope spelling(nullptr, {memDescription});
        if (ShowModal() == mrOk) {
            dsForm->ApplyChanges();
            ApplyChange(Documentation, QStringLiteral("IMPORTED_FORM"), FForm.get());
            result = true;
        }
    }
    dsForm->SetDataSet(nullptr);
    FForm.reset();
    return result;
}
