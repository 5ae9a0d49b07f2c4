/*
 * Shows a client's documents in a filtered grid and runs what can be done with them: create, edit,
 * view, scan, import, print, delete, restore, transfer and publish. The module object holds the
 * filters, the sort choice and the ID of the current document; the form copies its boxes into the
 * module and then queries with those values. Initialising reads the client, fills the filters and
 * loads the rows, and RefreshModule repeats that after a change. Flagged rows are kept by document
 * ID in two lists, one for everything flagged and one for what can be printed, and both are
 * emptied at each load.
 */
#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "LocaleFormat.h"
#include "Clinical/KalmoraClientViewActions.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Clinical/KalmoraDocumentModule.h"
#include "Clinical/KalmoraGenericIntegrationDialog.h"
#include "Clinical/KalmoraPhysiotecStorageDialog.h"
#include "Clinical/KalmoraStorageDialog.h"
#include "Clinical/KalmoraWordIntegration.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraOutsideCall.h"
#include "KalmoraUtils.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Records/KalmoraOptionListModule.h"
#include "Records/KalmoraScannerFactory.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraServerOrder.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraClientHeader.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"
#include "Catalogue/KalmoraScreenActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraClientActivityByDocumentModuleLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The same value as the last entry of the status box. ShowsLive, SetDeleteFace and
// DeleteOrRestoreDocuments compare the filter with it, so the two have to stay equal.
const QString Deleted = QStringLiteral("#");
constexpr int DocumentEditor = KalmoraScreens::DocumentEditor;
constexpr int WordIntegration = KalmoraScreens::WordIntegration;
// The New Document drop-down's pictures and the tags of the items added to it.
constexpr int WordTemplateImage = 56;
constexpr int BuiltInDocumentImage = 57;
constexpr int AddedDocumentImage = 86;
constexpr int TemplateTag = 1;
constexpr int DesignTag = 2;
// Has to equal the number of entries in the table of BuildNewDocumentActions. NewDocumentActions
// adds templates and designs only while the list holds no more than this: with a seventh entry and
// the 6 left as it is, they would not be added.
constexpr int DesignedNewDocumentActions = 6;
constexpr int TransferModule = KalmoraActionRights::TransferNotesAndDocuments;
constexpr int TransferRight = KalmoraActionRights::TransferDocuments;
constexpr int PortalRight = KalmoraActionRights::ClientPortalAvailability;
constexpr int FlagImage = 2;
constexpr int NoteImage = 5;

// The declared item of the new-document menu making a built-in form of the
// kind (-1 to -5), or importing a stored file (any other kind).
const TKalmoraScreenAction &NewDocumentAction(int AKind)
{
    using namespace KalmoraScreenActions;
    // The reference is to a declared action that outlives the form, which lets
    // BuildNewDocumentActions keep its address inside a callback.
    switch (AKind) {
    case -1: return DocumentsListNewGeneralEvaluation;
    case -2: return DocumentsListNewCervicalEvaluation;
    case -3: return DocumentsListNewLumbarEvaluation;
    case -4: return DocumentsListNewReEvaluation;
    case -5: return DocumentsListNewDischargeSummary;
    default: return DocumentsListNewStorage;
    }
}

// The grid's columns by position, as the rows are filled.
enum TColumn {
    // The order has to match the order in which BuildColumns adds the columns, hidden ones
    // included. Locked has to stay last, because AddRow sizes its row as Locked + 1, now 18 cells.
    Selection, Note, DocType, Date, CreateDate, Description, DocumentType, Provider, Incident, Status, User,
    ClientPortal, ByClient, Web, DocNameID, ProgramID, Comments, Locked
};

// The widths the columns are given are the least they get: a column grows to
// show its whole caption (a sortable one with room for the arrow) and the
// dates to show a whole date in this workstation's format.
void WidenToFit(TKGrid &AGrid, const QList<TKCustomColumn *> &ADates)
{
    // A sample date with two digits in both day and month, so the measured text has its full
    // number of characters.
    const QString widest = FieldFormat::DisplayDate(QDate(2028, 12, 28));
    for (int i = 0; i < AGrid.Columns()->Count(); ++i) {
        TKCustomColumn *c = AGrid.Columns()->GetItem(i);
        const QString caption = c->Header()->Caption();
        // Picture and hidden columns without a caption keep the width they were given.
        if (caption.isEmpty())
            continue;
        // With a caption 50 pixels wide and a margin of 4, the need is 50 + 8 + 6 = 64, or 80 with
        // room for the arrow. A column set to 67 would then grow to 80, and one set to 85 would
        // stay, since widths are not reduced here.
        int need = QFontMetrics(c->Header()->Font()).horizontalAdvance(caption) + 2 * c->Header()->Margin() + 6;
        if (c->Options().Contains(kcoCanClick))
            need += 16;
        if (ADates.contains(c))
            need = qMax(need, QFontMetrics(c->Font()).horizontalAdvance(widest) + 8);
        if (need > c->Width())
            c->SetWidth(need);
    }
}

QString StatusWord(const QString &ALetter)
{
    // The letters are the ones the status box filters by. The comparison is exact, and any other
    // value, an empty one included, gives an empty cell.
    if (ALetter == QLatin1String("X"))
        return QStringLiteral("Incomplete");
    if (ALetter == QLatin1String("U"))
        return QStringLiteral("Complete Unsigned");
    if (ALetter == QLatin1String("C"))
        return QStringLiteral("Complete Signed");
    return QString();
}

using KalmoraClinicalControls::WarnAt;

// Fills a filter list with "caption=value" lines (the value as a number).
void FillBox(QComboBox *ABox, const TStringList &ALines)
{
    ABox->clear();
    for (int i = 0; i < ALines.Count(); ++i) {
        // Blank lines are passed over, so an item's index can differ from its line's. That is why
        // the colour below is set on the last item added and not on item i.
        if (ALines.Strings(i).trimmed().isEmpty())
            continue;
        // "Lumbar Evaluation=-3" becomes the caption with the number -3 as its data. A value that
        // is not a number becomes 0, which the incident and provider boxes use for their "all"
        // entry.
        ABox->addItem(ALines.Names(i), ALines.ValueFromIndex(i).trimmed().toInt());
        if (ALines.Objects(i))
            ABox->setItemData(ABox->count() - 1, QColor(Qt::gray), Qt::ForegroundRole);
    }
}

void Choose(QComboBox *ABox, const QVariant &AValue)
{
    // findData gives -1 for a value not in the list, and max turns that into the first entry. An
    // incident that is no longer listed therefore shows as "<All Incidents>".
    ABox->setCurrentIndex(std::max(0, ABox->findData(AValue)));
}

// The stored-file dialog, made for one call.
int RunStorageDialog(QWidget *AParent, int AClientID, int AIncidentID, int AProviderID, int ADocumentID,
                     const QString &AFileName)
{
    // ADocumentID is -1 for a new document and the row's ID for an existing one. AFileName is
    // filled only when a generated Word document is to be stored; the other callers pass an empty
    // string. A result above 0 makes the callers reload.
    TKalmoraStorageDialogForm dialog(AParent);
    return dialog.Execute(AClientID, AIncidentID, AProviderID, ADocumentID, AFileName);
}

int RunScannedImage(QWidget *AParent, int AClientID, int AIncidentID, int AProviderID, const QByteArray &AImage,
                    const QString &AFormat)
{
    // Takes the picture from memory, with its format, where RunStorageDialog takes a file name.
    // There is no document ID to pass, as a scan is stored as a new document.
    TKalmoraStorageDialogForm dialog(AParent);
    return dialog.AddImageByScanner(AClientID, AIncidentID, AProviderID, AImage, AFormat);
}

// The home-exercise program dialog, made for one call.
int RunExerciseProgramDialog(QWidget *AParent, int AClientID, int AIncidentID, int ADocumentID)
{
    // Called with the row's ID to open a stored program and with -1 to import one.
    TKalmoraPhysiotecStorageDialogForm dialog(nullptr, AParent);
    return dialog.Execute(AClientID, AIncidentID, ADocumentID);
}

const TKalmoraModuleRegistrar<TKalmoraClientActivityByDocumentModule> Registrar;

} // namespace KalmoraClientActivityByDocumentModuleLocal

TKalmoraClientActivityByDocumentModule::TKalmoraClientActivityByDocumentModule(QObject *AOwner)
    : TKalmoraEmbeddedModule(AOwner)
{
    // The user's setting only gives the starting order; HeaderClick changes it later on the
    // module. If the resources, the user or the settings are absent, the member keeps its default.
    if (KalmoraCustomResources && KalmoraCustomResources->User() && KalmoraCustomResources->User()->Settings())
        FSortByCreateDate = KalmoraCustomResources->User()->Settings()->SortDocListByCreateDate();
}

TKCustomModuleFormClass TKalmoraClientActivityByDocumentModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraClientActivityByDocumentModuleForm>();
}

TKalmoraClientActivityByDocumentModuleForm::TKalmoraClientActivityByDocumentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
    , FSelections(std::make_unique<TStringList>())
    , FPrintableSelections(std::make_unique<TStringList>())
    , FClientName(QStringLiteral("Unknown"))
{
    setObjectName(QStringLiteral("KalmoraClientActivityByDocumentModuleForm"));
    setWindowTitle(QStringLiteral("Activities by Document"));
    // Sorted, so the text handed to PrintDocuments does not depend on the order in which rows were
    // flagged.
    FPrintableSelections->SetSorted(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar puts itself on top of the column.
    BuildFilterBar();
    // Widths can be measured only once the columns have their captions, so WidenToFit follows this
    // call.
    BuildColumns();
    KalmoraClientActivityByDocumentModuleLocal::WidenToFit(*grdDocuments, {colDate, colCreateDate});
    column->addWidget(grdDocuments, 1);
    // The actions have to exist before the form is initialised: SetDeleteFace writes to
    // actDeleteDocuments without testing it for null.
    BuildActions();
    BuildNewDocumentActions();
}

// Defaulted here, with StringList.h included, because destroying the unique_ptr members needs the
// complete TStringList.
TKalmoraClientActivityByDocumentModuleForm::~TKalmoraClientActivityByDocumentModuleForm() = default;

void TKalmoraClientActivityByDocumentModuleForm::BuildFilterBar()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    gbxOptionBar = KalmoraAddOptionBar(this);
    // The cast is unchecked, so KalmoraAddOptionBar has to give the bar a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(gbxOptionBar->layout());
    const auto combo = [this, row](const char *AName, const char *ACaption, int AWidth) {
        auto *box = KalmoraClinicalControls::AddCaptionedBox<QComboBox>(gbxOptionBar, row, AName,
                                                                        QString::fromLatin1(ACaption), AWidth, 10);
        // QComboBox emits activated only when the user picks an entry, so filling a box or calling
        // Choose does not start a reload. The box is passed along because FilterChanged does more
        // when the incident or the status was the one picked.
        connect(box, &QComboBox::activated, this, [this, box](int) { FilterChanged(box); });
        return box;
    };
    cbxProviders = combo("cbxProviders", "PROVIDER:", 160);
    cbxStatus = combo("cbxStatus", "STATUS:", 130);
    cbxDocTypes = combo("cbxDocTypes", "DOC TYPE:", 190);
    cbxIncidents = combo("cbxIncidents", "INCIDENT:", 240);
    row->addStretch();
    // This list is fixed, so it is filled once here, while FillFilters refills the other three
    // boxes from the server. The second value of each pair is text, and it is what the query
    // receives as Status.
    const char *const statuses[][2] = {{"All", "*"},
                                       {"Complete Signed", "C"},
                                       {"Complete Unsigned", "U"},
                                       {"Incomplete", "X"},
                                       {"Deleted Document(s)", "#"}};
    for (const auto &s : statuses)
        cbxStatus->addItem(QString::fromLatin1(s[0]), QString::fromLatin1(s[1]));
}

// The grid's columns, one short run of settings each, then its handlers.
void TKalmoraClientActivityByDocumentModuleForm::BuildColumns()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    grdDocuments = new TKGrid(this);
    grdDocuments->setObjectName(QStringLiteral("grdDocuments"));
    grdDocuments->SetOptions({kgoGrid, kgoHeader, kgoSelectRow, kgoMultiSelect});
    // Check box cells hold the same Y and N that ToggleClientPortal compares with and that AddRow
    // tests for in the data.
    grdDocuments->TrueString = QStringLiteral("Y");
    grdDocuments->FalseString = QStringLiteral("N");
    // A cell in a picture column holds an index into the column's list as text; rows with nothing
    // to show there are given "-1".
    const auto image = [this](int AWidth, const QList<QImage> &AImages) {
        auto *c = grdDocuments->AddColumn<TKImageColumn>();
        c->SetWidth(AWidth);
        c->SetImages(AImages);
        return c;
    };
    // Without the global resources the list is empty, and the grid is still built with its full
    // set of columns.
    const QList<QImage> toolbar = KalmoraGlobalResources ? KalmoraGlobalResources->imgToolBars : QList<QImage>();
    colSelection = image(20, toolbar);
    colNote = image(21, KalmoraGlobalResources ? KalmoraGlobalResources->imgStatus : QList<QImage>());
    colNote->Header()->SetCaption(QStringLiteral("!"));
    // The "!" cell's hint is the comments of the row under the mouse.
    grdDocuments->OnGetCellHintText = [this](QObject *, int ACol, int ARow, QString &AHint) {
        // The column is compared by its index, and hints for other columns are left as they came
        // in.
        if (ACol == colNote->Index())
            AHint = CellOf(colComments, ARow);
    };
    colDocType = image(20, DocumentTypeImages());
    const auto text = [this](const char *ACaption, int AWidth) {
        auto *c = grdDocuments->AddColumn<TKTextColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    colDate = text("Doc date", 67);
    colCreateDate = text("Create date", 85);
    // Only these two headers are made clickable. The sort kind is what the header shows; the rows
    // arrive already ordered by the query's SortByCreateDate value.
    for (TKTextColumn *c : {colDate, colCreateDate}) {
        c->SetOptions(c->Options() + kcoCanClick);
        c->SetSortKind(kskDescending);
    }
    colDescription = text("Description", 171);
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    // The cells of this column and of Incident hold the IDs from the query. FillFilters gives both
    // columns their caption=ID lines.
    colDocumentType = grdDocuments->AddColumn<TKComboBoxColumn>();
    colDocumentType->Header()->SetCaption(QStringLiteral("Document Type"));
    colDocumentType->SetWidth(92);
    colProvider = text("Provider", 97);
    colIncident = grdDocuments->AddColumn<TKComboBoxColumn>();
    colIncident->Header()->SetCaption(QStringLiteral("Incident"));
    colIncident->SetWidth(152);
    colStatus = text("Status / Original file ", 162);
    colUser = text("User", 90);
    colClientPortal = grdDocuments->AddColumn<TKCheckBoxColumn>();
    colClientPortal->Header()->SetCaption(QStringLiteral("Portal"));
    colClientPortal->SetWidth(36);
    colByClient = grdDocuments->AddColumn<TKCheckBoxColumn>();
    colByClient->Header()->SetCaption(QStringLiteral("By Client"));
    colByClient->SetWidth(49);
    // These columns carry row data for the code and not for the user: the web mark for
    // underlining, the document kind and lock for choosing how to open, the program ID, and the
    // comments for the hint. Looping over the members' addresses assigns each one in the order the
    // enum expects.
    for (TKTextColumn **hidden : {&colWeb, &colDocNameID, &colProgramID, &colComments, &colLocked}) {
        *hidden = text("", 0);
        (*hidden)->SetVisible(false);
    }
    // The date headers reload in the server's order (HeaderClick); no header sorts here.
    KeepServerOrder(grdDocuments);
    HookGridEvents();
}

void TKalmoraClientActivityByDocumentModuleForm::HookGridEvents()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // What came in over the web (a form the client filled in on the portal) reads underlined.
    grdDocuments->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &, QFont &AFont, TKCellState) {
        // The mark is read from the hidden column for each row, so the underline follows the row's
        // data and needs no state of its own.
        if (CellOf(colWeb, ARow) == QLatin1String("Y"))
            AFont.setUnderline(true);
    };
    // Only the program changes cells: the Portal cell through its dialog.
    grdDocuments->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    // The user cannot add rows; they are accepted only while the form is updating. LoadDocuments
    // sets FUpdating before its first AddRow for this reason.
    grdDocuments->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) { Allow = IsUpdating(); };
    grdDocuments->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (!grdDocuments->RowExists(ARow))
            return;
        // A click on the flag cell toggles that one row. It is skipped during a multiple
        // selection, when the binding below sets the flags; doing both could turn a flag straight
        // back.
        if (ACol == Selection && !grdDocuments->MultiSelecting()) {
            SetFlag(ARow, !Flagged(ARow));
            UpdateStatusText();
        } else if (ACol == ClientPortal) {
            ToggleClientPortal(ARow);
        }
    };
    grdDocuments->OnSelectCell = [this](QObject *, int, int ARow) {
        // Remembers the current document so that the next load can return to it. Selection changes
        // during a load are ignored, because clearing and refilling the grid would otherwise
        // overwrite the ID LoadDocuments is looking for.
        if (TKalmoraClientActivityByDocumentModule *m = DocumentModule(); m && !IsUpdating() && grdDocuments->RowExists(ARow))
            m->FContextID = DocumentID(ARow);
    };
    // The grid's selection is the set of flagged rows.
    BindSelectionToFlags(grdDocuments, [this](int ARow) { return Flagged(ARow); },
                         [this](int ARow, bool AFlag) {
                             SetFlag(ARow, AFlag);
                             UpdateStatusText();
                         });
    grdDocuments->OnHeaderClick = [this](QObject *, int ACol) { HeaderClick(ACol); };
    grdDocuments->OnDblClick = [this](QObject *) {
        // The editor right is asked for here whatever the row is, so without it a double click
        // does not open a stored file either.
        if (Access(DocumentEditor))
            EditCurrentDocument();
    };
    // Sends the grid's key events through eventFilter, which offers them to the client detail and
    // delete actions first.
    grdDocuments->installEventFilter(this);
}

// The toolbar's action rows, in the order shown.
void TKalmoraClientActivityByDocumentModuleForm::BuildActions()
{
    BuildDocumentActions();
    BuildSelectionActions();
    BuildChargeActions();
    AddClientAccountViewActions(
        actPublics, this, [this](const TKalmoraScreenAction &A) { return Offers(A); },
        {KalmoraScreenActions::DocumentsListActivityByService, KalmoraScreenActions::DocumentsListActivityByInvoice,
         KalmoraScreenActions::DocumentsListActivityByPayment},
        [this] { return ViewClient(); }, [this] { return ViewIncident(); }, TKalmoraActionHint::Caption);
    BuildClientActions();
    BuildVisitActions();
    // Left empty here; BuildTransferActions fills it each time the main window asks for the
    // transfer list.
    actTransferDocument = new TCustomActionList(this);
}

int TKalmoraClientActivityByDocumentModuleForm::ViewClient() const
{
    // 0 stands for no client. Handlers that need one test for a value above 0, so they do nothing
    // on a form without its module.
    return DocumentModule() ? DocumentModule()->FClientID : 0;
}

int TKalmoraClientActivityByDocumentModuleForm::ViewIncident() const
{
    return DocumentModule() ? DocumentModule()->FIncidentID : 0;
}

bool TKalmoraClientActivityByDocumentModuleForm::ShowsLive() const
{
    // False only under the Deleted filter. The new, edit, view and scan actions depend on it, so a
    // deleted document has to be restored before it can be opened from the toolbar.
    return StatusFilter() != KalmoraClientActivityByDocumentModuleLocal::Deleted;
}

bool TKalmoraClientActivityByDocumentModuleForm::HasRows() const
{
    return grdDocuments->RowCount() > 0;
}

bool TKalmoraClientActivityByDocumentModuleForm::HasRight(int AModule, int APermission) const
{
    return Granted(AModule, APermission, -1);
}

void TKalmoraClientActivityByDocumentModuleForm::BuildDocumentActions()
{
    using namespace KalmoraScreenActions;
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // A row gives the member to fill or nullptr, the object name, the caption, the test that
    // enables the action and its handler; a "-" row separates groups. New Document has an empty
    // handler because its drop-down comes from ModuleActions, which recognises the action by its
    // pointer.
    AddActionRows(
        actPublics,
        {
            {&actNewDocument, "actNewDocument", "New Document", nullptr, -1,
             [this] { return ShowsLive() && Offers(DocumentsListNew); }, [] {}},
            {&actEditDocument, "actEditDocument", "Edit current document", nullptr, -1,
             [this] { return HasRows() && ShowsLive() && Offers(DocumentsListEdit); },
             [this] { EditCurrentDocument(); }},
            {&actViewDoc, "actViewDoc", "View current scanned document", nullptr, -1,
             [this] {
                 // Viewing needs a file to show: kind 0 is a stored file, and a locked document
                 // has a PDF kept of it. A cervical evaluation, kind -2, can therefore be viewed
                 // when locked but only edited when not. The row is tested first because an absent
                 // cell would also read as 0.
                 const int row = grdDocuments->CurrentRow();
                 return grdDocuments->RowExists(row) && ShowsLive() && Offers(DocumentsListView)
                        && (CellOf(colDocNameID, row).toInt() == 0 || CellOf(colLocked, row) == QLatin1String("Y"));
             },
             [this] { ViewCurrentDocument(); }},
            {&actScanner, "actScanner", "Scanner", nullptr, -1,
             [this] { return ShowsLive() && Offers(DocumentsListScanner); }, [this] { ScanDocument(); }},
            {&actImportDoc, "actImportDoc", "Import Document...", nullptr, -1,
             [this] { return Offers(DocumentsListImport); }, [this] { ImportDocument(); }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
            {&actPrint, "actPrint", "Print Document(s)", nullptr, -1,
             [this] { return FPrintableSelections->Count() > 0 && Offers(DocumentsListPrint); },
             [this] {
                 // Tested again because the handler uses the list at the moment it runs. The
                 // entries have the form id=kind.type that SetFlag writes, joined by CommaText.
                 if (FPrintableSelections->Count() > 0)
                     PrintDocuments(FPrintableSelections->CommaText(), ViewIncident(), ViewClient());
             }},
            {nullptr, "actPrintAccountStatements", "Print Account Statements", nullptr, -1,
             [this] { return Offers(DocumentsListPrintAccountStatements); },
             [this] { PrintAccountStatements(QString(), QString::number(ViewClient()), ViewIncident(), -1); }},
            {nullptr, "actPrintClientStatements", "Print Client Statements", nullptr, -1,
             [this] { return Offers(DocumentsListPrintClientStatements); },
             [this] { PrintClientStatements(QString::number(ViewClient()), ViewIncident(), -1); }},
            {nullptr, "actPrintLabel", "Print client label", nullptr, -1,
             [this] { return Offers(DocumentsListPrintLabel) && FContactType == QLatin1String("PT"); },
             [this] { PrintContactLabel(ViewClient(), -1); }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        },
        TKalmoraActionHint::Caption);
}

void TKalmoraClientActivityByDocumentModuleForm::BuildSelectionActions()
{
    using namespace KalmoraScreenActions;
    AddActionRows(actPublics,
                  {
                      {nullptr, "actSelect", "Select current document", nullptr, -1,
                       [this] { return HasRows() && Offers(DocumentsListFlag); },
                       [this] {
                           SetFlag(grdDocuments->CurrentRow(), true);
                           UpdateStatusText();
                       }},
                      {nullptr, "actDeselect", "Deselect current document", nullptr, -1,
                       [this] { return HasRows() && Offers(DocumentsListUnflag); },
                       [this] {
                           SetFlag(grdDocuments->CurrentRow(), false);
                           UpdateStatusText();
                       }},
                      {nullptr, "actSelectAll", "Select all documents", nullptr, -1,
                       [this] { return HasRows() && Offers(DocumentsListFlagAll); },
                       [this] {
                           // The status text is written once after the loop, not for every row.
                           for (int r = 0; r < grdDocuments->RowCount(); ++r)
                               SetFlag(r, true);
                           UpdateStatusText();
                       }},
                      {nullptr, "actDeselectAll", "Deselect all documents", nullptr, -1,
                       [this] { return HasRows() && Offers(DocumentsListUnflagAll); },
                       [this] {
                           for (int r = 0; r < grdDocuments->RowCount(); ++r)
                               SetFlag(r, false);
                           // The loop resets the cells and removes the IDs of the rows shown;
                           // clearing both lists afterwards also drops an ID that has no row.
                           FSelections->Clear();
                           FPrintableSelections->Clear();
                           UpdateStatusText();
                       }},
                      {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
                  },
                  TKalmoraActionHint::Caption);
}

void TKalmoraClientActivityByDocumentModuleForm::BuildChargeActions()
{
    using namespace KalmoraScreenActions;
    AddActionRows(actPublics,
                  {
                      {nullptr, "actNewTreatment", "New treatment", nullptr, -1,
                       [this] { return !ChargesAndNotesExclusive() && Offers(DocumentsListNewTreatment); },
                       [this] {
                           // Changes are applied before another screen or dialog takes over. The
                           // list is reloaded only if the result is above 0.
                           ApplyChanges();
                           if (AddTreatments(-1, -1, ViewClient(), ViewIncident(), -1) > 0)
                               RefreshModule();
                       },
                       QKeySequence(Qt::Key_F10)},
                      {nullptr, "actProduceInvoices", "Produce Invoices", nullptr, -1,
                       [this] { return Offers(DocumentsListProduceInvoices); },
                       [this] {
                           ApplyChanges();
                           // A local copy is passed, so the module's incident filter stays as it
                           // is whatever the call does with its argument.
                           int id = ViewIncident();
                           ProduceIncidentInvoice(id, QString());
                       },
                       QKeySequence(Qt::Key_F11)},
                      {nullptr, "actPayment", "Payment", nullptr, -1, [this] { return Offers(DocumentsListPayment); },
                       [this] {
                           ApplyChanges();
                           int id = ViewIncident();
                           ProduceIncidentPayment(ViewClient(), true, id, nullptr);
                       },
                       QKeySequence(Qt::Key_F12)},
                      {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
                  },
                  TKalmoraActionHint::Caption);
}

void TKalmoraClientActivityByDocumentModuleForm::BuildClientActions()
{
    using namespace KalmoraScreenActions;
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    AddActionRows(
        actPublics,
        {
            {nullptr, "actActivityByProgressNote", "Activity by progress note", nullptr, -1,
             [this] { return Offers(DocumentsListActivityByNote); },
             [this] { OpenClientProgressNotes(ViewClient(), ViewIncident(), QString()); }, QKeySequence(Qt::Key_F7)},
            {nullptr, "actClientContactLogs", "Contact logs", nullptr, -1,
             [this] { return ViewClient() > 0 && Offers(DocumentsListContactLogs); },
             [this] { OpenContactLogs(ViewClient()); }},
            {nullptr, "actActivityByGoal", "Activity by goal", nullptr, -1,
             [this] { return Offers(DocumentsListActivityByGoal); },
             [this] { OpenClientGoals(ViewClient(), ViewIncident()); }},
            {nullptr, "actGoals", "Add incident goal(s)", nullptr, -1,
             [this] { return HasRows() && grdDocuments->hasFocus() && Offers(DocumentsListAddGoals); },
             [this] {
                 const int row = grdDocuments->CurrentRow();
                 // The incident comes from the row and not from the filter, which may stand on all
                 // incidents. An empty or zero cell ends the action.
                 const int id = grdDocuments->Cells(KalmoraClientActivityByDocumentModuleLocal::Incident, row).toInt();
                 if (id <= 0)
                     return;
                 TKalmoraIncidentGoalsDialogForm sheet(this);
                 // FDocDates supplies the real date of the document, since the grid holds only its
                 // formatted text. An ID that is not in the map gives an invalid date.
                 if (sheet.Add(id, FDocDates.value(DocumentID(row)).startOfDay(), QDateTime(), QDateTime()))
                     RefreshModule();
             }},
            {nullptr, "actIncidentMeasure", "Incident Measure", nullptr, -1,
             [this] { return Offers(DocumentsListIncidentMeasure); },
             [this] {
                 // The measure belongs to one incident. With "<All Incidents>" chosen the value is
                 // 0, and the user is pointed to the incident box instead.
                 if (ChosenIncident() > 0) {
                     TKalmoraIncidentMeasureDialogForm dialog(this);
                     dialog.Execute(ChosenIncident());
                 } else {
                     WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
                 }
             }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        },
        TKalmoraActionHint::Caption);
}

void TKalmoraClientActivityByDocumentModuleForm::BuildVisitActions()
{
    using namespace KalmoraScreenActions;
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    AddActionRows(
        actPublics,
        {
            {nullptr, "actClientSchedule", "Schedule", nullptr, -1, [this] { return Offers(DocumentsListSchedule); },
             [this] {
                 if (ViewClient() > 0) {
                     ApplyChanges();
                     OpenSchedule(ViewClient(), 0, ViewIncident(), -1, 0);
                 }
             }},
            {nullptr, "actSearchAppointments", "Search Appointments", nullptr, -1,
             [this] { return Offers(DocumentsListSearchAppointments); },
             [this] {
                 if (ViewClient() > 0)
                     FindAppointment(ViewClient(), -1, -1, -1, -1, false);
             }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
            {nullptr, "actClientAccountSummary", "Account summary", nullptr, -1,
             [this] { return ViewClient() > 0 && Offers(DocumentsListAccountSummary); },
             [this] { OpenClientAccountSummary(ViewClient()); }},
            {nullptr, "actDischargeClient", "Discharge incident", nullptr, -1,
             [this] { return Offers(DocumentsListDischarge); },
             [this] {
                 if (ViewClient() > 0)
                     DischargeIncident(ViewClient(), ChosenIncident());
             }},
            {&actClientDetail, "actClientDetail", "Client/Group detail", nullptr, -1,
             [this] { return Offers(DocumentsListClientDetail); },
             [this] { OpenClientOrGroupDetail(ViewClient(), FContactType); }, QKeySequence(), false},
            {nullptr, "actLaunchPhysiotec", "Launch Wibbi", nullptr, -1,
             [this] { return ViewClient() > 0 && Offers(DocumentsListHomeExercise); },
             [this] {
                 ApplyChanges();
                 LaunchWibbi(ViewClient(), ChosenIncident(), 0);
             }},
            {nullptr, "actPhysiotecPDFImport", "Import Wibbi PDF", nullptr, -1,
             [this] { return ViewClient() > 0 && Offers(DocumentsListHomeExerciseImport); },
             [this] { ImportExerciseProgram(); }},
            {nullptr, "actICD9toICD10", "ICD9 to ICD10 Conversion", nullptr, -1,
             [this] { return ChosenIncident() > 0 && Offers(DocumentsListICD9ToICD10); },
             [this] {
                 // Changes are applied before the dialog opens. If it reports success, the notes
                 // and key information are read again for the same incident; the document rows are
                 // left alone.
                 ApplyChanges();
                 TKalmoraICD9ToICD10DialogForm dialog(this);
                 if (dialog.Execute(ChosenIncident())) {
                     ShowNotes(ViewClient(), QStringLiteral("PT"), ChosenIncident());
                     ShowKeyInformation(ViewClient(), ChosenIncident());
                 }
             }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
            {&actDeleteDocuments, "actDeleteDocuments", "Delete document(s)", nullptr, -1,
             [this] { return FSelections->Count() > 0 && Offers(DocumentsListDelete); },
             [this] { DeleteOrRestoreDocuments(); }},
        },
        TKalmoraActionHint::Caption);
}

void TKalmoraClientActivityByDocumentModuleForm::BuildNewDocumentActions()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // Kept apart from actPublics because it is the content of the New Document drop-down, which
    // ModuleActions hands out on request.
    actNewDocuments = new TCustomActionList(this);
    actNewDocuments->setObjectName(QStringLiteral("actNewDocuments"));
    if (KalmoraGlobalResources)
        actNewDocuments->Images = &KalmoraGlobalResources->imgToolBars;
    // Each entry ties a member to its caption and document kind. The negative kinds are the
    // built-in forms and 0 is the import, which NewDocumentAction maps to its default. The number
    // of entries is repeated in DesignedNewDocumentActions.
    const struct
    {
        TCustomAction **Field;
        const char *Caption;
        int Kind;
    } designed[] = {
        {&actNewGeneralInitialEvaluation, "Physical/Occupational Therapy Evaluation", -1},
        {&actNewCervicalEvaluation, "Cervical Evaluation", -2},
        {&actNewLumbarEvaluation, "Lumbar Evaluation", -3},
        {&actNewReEvaluation, "Re-Evaluation", -4},
        {&actNewDischargeSummary, "Discharge Summary", -5},
        {&actNewStorage, "Import Document...", 0},
    };
    for (const auto &d : designed) {
        // A pointer to the declared action is captured below, not the loop entry, since the table
        // is a local array that is gone when the user opens the menu.
        const TKalmoraScreenAction *declared = &NewDocumentAction(d.Kind);
        TCustomAction *a = actNewDocuments->Add(QString::fromLatin1(declared->Action), QString::fromLatin1(d.Caption));
        a->SetHint(a->Caption());
        a->SetImageIndex(d.Kind < 0 ? BuiltInDocumentImage : AddedDocumentImage);
        a->OnUpdate = [this, declared](TCustomAction *A) { A->SetEnabled(Offers(*declared)); };
        // The kind is copied into the callback for the same reason: d refers to a table entry that
        // ends with this function.
        if (d.Kind < 0)
            a->OnExecute = [this, kind = d.Kind](TCustomAction *) { CreateBuiltInDocument(kind); };
        else
            a->OnExecute = [this](TCustomAction *) { ImportDocument(); };
        *d.Field = a;
    }
}

void TKalmoraClientActivityByDocumentModuleForm::AddTemplateAndDesignActions()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    const auto separator = [this](int ATag) {
        TCustomAction *a = actNewDocuments->Add(QStringLiteral("-"), QStringLiteral("-"));
        a->setSeparator(true);
        a->setData(ATag);
    };
    // The hint is more than a tip: it carries the template's file or the design's ID, and the
    // Execute handlers read it back. Replacing it with descriptive text would break creating the
    // document.
    const auto item = [this](const QString &ACaption, const QString &AHint, int AImage, int ATag) {
        TCustomAction *a = actNewDocuments->Add(QString(), ACaption);
        a->SetHint(AHint);
        a->SetImageIndex(AImage);
        a->setData(ATag);
        return a;
    };
    if (TKalmoraWordDocuments *templates = KalmoraGlobalResources ? KalmoraGlobalResources->WordDocuments() : nullptr) {
        // Cleared before it is built, so entries from an earlier screen are not listed twice.
        templates->Clear();
        templates->Build();
        if (templates->Count() > 0)
            separator(TemplateTag);
        for (int i = 0; i < templates->Count(); ++i) {
            // An entry needs both a name to show and a file to fill; one without either is left
            // out.
            if (templates->GetNames(i).isEmpty() || templates->GetFiles(i).isEmpty())
                continue;
            TCustomAction *a = item(templates->GetNames(i), templates->GetFiles(i), WordTemplateImage, TemplateTag);
            a->OnUpdate = [this](TCustomAction *A) { NewWordDocumentUpdate(A); };
            a->OnExecute = [this](TCustomAction *A) { NewWordDocumentExecute(A); };
        }
    }
    // The server sends one name=ID line for each design, and without lines no separator is added.
    const QStringList designs = VarToLines(CallFunc(Lookup, QStringLiteral("DocumentNames")));
    if (!designs.isEmpty())
        separator(DesignTag);
    for (const QString &line : designs) {
        // The ID follows the last "=": a design's name may hold one.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        // For "A=B form=12" the last "=" gives the name "A=B form" and the ID 12. A line without
        // "=" gives -1 and one without a name gives 0, and both are passed over.
        if (eq <= 0)
            continue;
        TCustomAction *a = item(line.left(eq), line.mid(eq + 1).trimmed(), AddedDocumentImage, DesignTag);
        a->OnUpdate = [this](TCustomAction *A) { NewCustomDocumentUpdate(A); };
        a->OnExecute = [this](TCustomAction *A) { NewCustomDocumentExecute(A); };
    }
}

void TKalmoraClientActivityByDocumentModuleForm::NewCustomDocumentUpdate(TCustomAction *Sender)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // Creating a customized document needs the right to open the editor and the right to add in
    // it.
    Sender->SetEnabled(Access(DocumentEditor) && Granted(DocumentEditor, KALMORA_PERMISSION_ADD, -1));
}

void TKalmoraClientActivityByDocumentModuleForm::NewWordDocumentUpdate(TCustomAction *Sender)
{
    Sender->SetEnabled(Access(KalmoraClientActivityByDocumentModuleLocal::WordIntegration));
}

// Called whenever the drop-down is wanted. Templates and designs are fetched the first time and
// not while the form is built, which spares that call for users who never open the menu. If there
// were none, the count stays at 6 and the next call asks again.
TCustomActionList *TKalmoraClientActivityByDocumentModuleForm::NewDocumentActions()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // Read at each opening, so a change of the setting shows without a new form. Hidden entries
    // stay in the list and still count towards the number tested below.
    const bool canned = GlobalSettings() && GlobalSettings()->ShowCannedDocuments();
    for (TCustomAction *a : {actNewGeneralInitialEvaluation, actNewCervicalEvaluation, actNewLumbarEvaluation,
                             actNewReEvaluation, actNewDischargeSummary})
        a->SetVisible(canned);
    // Templates and designs added later show in a screen opened later.
    if (actNewDocuments->Count() <= DesignedNewDocumentActions)
        AddTemplateAndDesignActions();
    // Runs the OnUpdate callbacks, so the entries match the user's rights when the menu appears.
    actNewDocuments->UpdateActions();
    return actNewDocuments;
}

// ---- small readers -------------------------------------------------------------------------------

TKalmoraClientActivityByDocumentModule *TKalmoraClientActivityByDocumentModuleForm::DocumentModule() const
{
    // Null when the form has no module or one of another class, which is why the callers test the
    // result before using it.
    return qobject_cast<TKalmoraClientActivityByDocumentModule *>(Module());
}

QString TKalmoraClientActivityByDocumentModuleForm::StatusFilter() const
{
    const TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    // An empty status means no restriction, so it is read as "*", the value of the box's All
    // entry.
    return !m || m->FStatus.isEmpty() ? QStringLiteral("*") : m->FStatus;
}

bool TKalmoraClientActivityByDocumentModuleForm::Access(int ARight) const
{
    return Granted(ARight, KALMORA_PERMISSION_ACCESS, -1);
}

bool TKalmoraClientActivityByDocumentModuleForm::RecordViewLog() const
{
    return GlobalSettings() && GlobalSettings()->RecordViewLog();
}

void TKalmoraClientActivityByDocumentModuleForm::LogView(int ADocumentID)
{
    // Logging depends on a valid ID and on the global setting. The fourth argument is 0 here and 1
    // where CreateBuiltInDocument logs a document it has just made.
    if (ADocumentID > 0 && RecordViewLog())
        CallFunc(KalmoraClientActivityByDocumentModuleLocal::Documentation, QStringLiteral("LogDocument"),
                 {-1, ADocumentID, QDateTime::currentDateTime(), 0, 0});
}

int TKalmoraClientActivityByDocumentModuleForm::ChosenIncident() const
{
    // An empty box and "<All Incidents>" both give 0, so callers need one test, a value above 0,
    // to know that a single incident is chosen.
    return cbxIncidents->currentIndex() >= 0 ? cbxIncidents->currentData().toInt() : 0;
}

int TKalmoraClientActivityByDocumentModuleForm::ChosenProvider() const
{
    // 0 stands for all providers, or for an empty box.
    return cbxProviders->currentIndex() >= 0 ? cbxProviders->currentData().toInt() : 0;
}

QString TKalmoraClientActivityByDocumentModuleForm::CellOf(const TKTextColumn *AColumn, int ARow) const
{
    // A row that does not exist gives an empty string, whose number is 0, the same as the kind of
    // a stored file. Callers that choose by kind therefore check the row or its ID first.
    return grdDocuments->RowExists(ARow) ? grdDocuments->Cells(AColumn->Index(), ARow) : QString();
}

int TKalmoraClientActivityByDocumentModuleForm::DocumentID(int ARow) const
{
    const TKRow *row = grdDocuments->RowExists(ARow) ? grdDocuments->GetRows(ARow) : nullptr;
    // AddRow puts the document's ID into the row's Tag. 0 means no row, and the callers treat it
    // as no document.
    return row ? row->Tag : 0;
}

bool TKalmoraClientActivityByDocumentModuleForm::Flagged(int ARow) const
{
    // Flags are looked up by document ID and not by row number.
    return FSelections->IndexOf(QString::number(DocumentID(ARow))) >= 0;
}

void TKalmoraClientActivityByDocumentModuleForm::SetFlag(int ARow, bool AFlagged)
{
    // The toolbar handlers pass CurrentRow() without testing it, so a missing row has to end here.
    if (!grdDocuments->RowExists(ARow))
        return;
    const QString id = QString::number(DocumentID(ARow));
    const QString type = grdDocuments->GetRows(ARow)->TagStr.trimmed();
    if (AFlagged) {
        // Flagging a row twice must not list it twice, because the IDs are later joined and sent
        // to the server.
        if (FSelections->IndexOf(id) < 0)
            FSelections->Add(id);
        // WordPerfect and Publisher files have no printed form.
        const QString upper = type.toUpper();
        // A PDF with ID 41 and kind 0 is listed as "41=0.PDF"; a built-in form with ID 42, kind -2
        // and no file type as "42=-2". The part before "=" is the key that prevents duplicates. A
        // WPD file is flagged all the same and can be deleted or transferred, but the print list
        // does not get it.
        if (upper != QLatin1String("WPD") && upper != QLatin1String("PUB") && FPrintableSelections->IndexOfName(id) < 0)
            FPrintableSelections->Add(id + QLatin1Char('=') + CellOf(colDocNameID, ARow)
                                      + (type.isEmpty() ? QString() : QLatin1Char('.') + type));
    } else {
        // Each list is searched on its own, because a flagged file that cannot be printed is only
        // in the first.
        if (const int at = FSelections->IndexOf(id); at >= 0)
            FSelections->Delete(at);
        if (const int at = FPrintableSelections->IndexOfName(id); at >= 0)
            FPrintableSelections->Delete(at);
    }
    // The cell only shows the state; Flagged reads the list. Writing both in this one method keeps
    // them in step.
    grdDocuments->SetCells(KalmoraClientActivityByDocumentModuleLocal::Selection, ARow,
                           AFlagged ? QString::number(KalmoraClientActivityByDocumentModuleLocal::FlagImage)
                                    : QStringLiteral("-1"));
}

int TKalmoraClientActivityByDocumentModuleForm::DocumentTypeImage(int ADocNameID, const QString &AFileType)
{
    // The sign of the kind decides: built-in forms are negative and take picture 0, customized
    // documents are positive and take picture 9. Only kind 0 goes on to the file type.
    if (ADocNameID < 0)
        return 0;
    if (ADocNameID > 0)
        return 9;
    // The stored-file pictures, with movies and sound after the customized document.
    const int image = DocumentFileTypeImage(AFileType);
    // Has to agree with DocumentTypeImages, which inserts the customized picture at 9 and so moves
    // the one that was there to 10.
    return image == 9 ? 10 : image;
}

const QList<QImage> &TKalmoraClientActivityByDocumentModuleForm::DocumentTypeImages()
{
    static const QList<QImage> images = [] {
        QList<QImage> list = DocumentFileTypeImages();
        // Entry 0 is replaced and a new entry goes in at 9, so the shared list has to hold at
        // least nine pictures. The changes are made on a copy, and the finished list is built once
        // and then reused.
        list[0] = DocumentBadge(QStringLiteral("FRM"), QColor(70, 120, 90));
        list.insert(9, DocumentBadge(QStringLiteral("CUS"), QColor(160, 110, 40)));
        return list;
    }();
    return images;
}

QString TKalmoraClientActivityByDocumentModuleForm::StatusText() const
{
    return KalmoraRowsStatusText(FTotalItems, QStringLiteral("document(s)"), FSelections->Count());
}

void TKalmoraClientActivityByDocumentModuleForm::UpdateStatusText()
{
    // Held back during an update, when the counts are incomplete. LoadDocuments calls it again
    // after its rows are in.
    if (!IsUpdating())
        ShowStatus(StatusText());
}

// ---- opening and loading ---------------------------------------------------------------------

void TKalmoraClientActivityByDocumentModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    SuspendMainWindow();
    // Resumes the main window on each way out, including the early return when the client cannot
    // be read.
    TFinally resume([this] { ResumeMainWindow(); });
    // A negative ID would match no entry of the box, so it is brought to 0, which stands for all.
    m->FIncidentID = std::max(0, m->FIncidentID);
    m->FProviderID = std::max(0, m->FProviderID);
    TKalmoraClientHeader client;
    const bool read = client.Read(*this, m->FClientID);
    // The name and contact type are taken over before the result is tested, so they no longer
    // describe the client shown before.
    client.Assign(FClientName, FContactType);
    if (!read)
        return;
    // Without an incident of its own the module opens on the client's last one: FIncidentID 0 and
    // LastIncidentID 57 give 57, while FIncidentID 12 stays 12.
    const int incident = client.Found && m->FIncidentID == 0 ? client.LastIncidentID : m->FIncidentID;
    BeginUpdate();
    {
        TFinally end([this] { EndUpdate(); });
        FillFilters(incident);
        // Read back from the boxes because Choose falls to the first entry when an ID is not
        // listed. The query then uses what the user sees, not an ID the box could not show.
        m->FIncidentID = ChosenIncident();
        m->FProviderID = ChosenProvider();
        KalmoraClientActivityByDocumentModuleLocal::Choose(cbxStatus, StatusFilter());
        KalmoraClientActivityByDocumentModuleLocal::Choose(cbxDocTypes, m->FDocTypeID);
        SetDeleteFace();
    }
    // Runs after the update block has ended, since UpdateStatusText shows nothing while the form
    // is still updating.
    LoadDocuments(m->FIncidentID, m->FProviderID, m->FStatus, m->FDocTypeID);
}

void TKalmoraClientActivityByDocumentModuleForm::FillFilters(int AIncidentID)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    const QSignalBlocker b1(cbxDocTypes), b2(cbxIncidents), b3(cbxProviders), b4(cbxStatus);
    TStringList types;
    types.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("StorageTypes"))));
    TStringList kinds;
    // The values below zero are fixed kinds and 0 is any stored file; -1 to -5 are the kinds
    // NewDocumentAction knows. The server's storage types follow them in the filter, while the
    // grid column gets the storage types alone.
    for (const char *fixed : {"All Documents=-9", "All Imported/Scanned Documents=0", "All Customized Documents=-8",
                              "General Initial Evaluation=-1", "Cervical Evaluation=-2", "Lumbar Evaluation=-3",
                              "Re-Evaluation=-4", "Discharge Summary=-5"})
        kinds.Add(QString::fromLatin1(fixed));
    kinds.AddStrings(types);
    FillBox(cbxDocTypes, kinds);
    colDocumentType->SetItems(types.ToQStringList());
    TStringList incidents;
    incidents.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("ClientIncidents"),
                                        {DocumentModule()->FClientID, LoginUser() ? LoginUser()->ID() : -1, -1,
                                         FormatSettings().ShortDateFormat})));
    // Done before the lines are shared out, because the filter box and the grid column both take
    // their captions from them.
    StripItemMarkers(incidents);
    FillBox(cbxIncidents, incidents);
    colIncident->SetItems(incidents.ToQStringList());
    // Added after FillBox, which empties the box first. It has to be at the top, because Choose
    // falls back to entry 0.
    cbxIncidents->insertItem(0, QStringLiteral("<All Incidents>"), 0);
    Choose(cbxIncidents, AIncidentID);
    TStringList providers;
    providers.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));
    FillBox(cbxProviders, providers);
    cbxProviders->insertItem(0, QStringLiteral("All Providers"), 0);
    Choose(cbxProviders, DocumentModule()->FProviderID);
}

void TKalmoraClientActivityByDocumentModuleForm::LoadDocuments(int IncidentID, int ProviderID, const QString &Status,
                                                                int DocTypeID)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    // With one incident chosen, each row would show the same one, so the column appears only for
    // all incidents.
    colIncident->SetVisible(IncidentID < 1);
    int current = -1;
    {
        // The earlier value is kept and put back at the end, so a load inside a larger update does
        // not end that update's state.
        const bool updating = FUpdating;
        FUpdating = true;
        grdDocuments->BeginUpdate();
        TFinally end([this, updating, m] {
            // Marked on the filled grid without sorting it: the server's order stands.
            TKTextColumn *sorted = m->FSortByCreateDate ? colCreateDate : colDate;
            sorted->SetSorted(true);
            grdDocuments->EndUpdate();
            FUpdating = updating;
        });
        // Flags do not survive a load: after a change of filter an ID could belong to a document
        // no longer shown, and delete or transfer would still include it.
        FSelections->Clear();
        FPrintableSelections->Clear();
        FTotalItems = 0;
        FDocDates.clear();
        grdDocuments->ClearRows(true);
        // Names and values are matched by position, so a parameter has to be added at the same
        // place in both lists. -1 is sent as the user when nobody is logged in.
        std::unique_ptr<TDataSet> docs(OpenQuery(
            Documentation, QStringLiteral("DOCUMENT"),
            {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"), QStringLiteral("Status"),
             QStringLiteral("DocTypeID"), QStringLiteral("SortByCreateDate"), QStringLiteral("UserID")},
            {m->FClientID, IncidentID, ProviderID, Status, DocTypeID,
             BoolToYN(m->FSortByCreateDate), LoginUser() ? LoginUser()->ID() : -1}));
        // If the query gives nothing or is not active, the loop ends before its first pass and the
        // grid stays empty.
        for (docs && docs->Active() ? docs->First() : void(); docs && docs->Active() && !docs->Eof(); docs->Next()) {
            AddRow(*docs);
            // AddRow has just appended the last row, so its index is one less than the row count.
            // It is noted and selected later, once the grid has finished updating.
            if (DocumentID(grdDocuments->RowCount() - 1) == m->FContextID)
                current = grdDocuments->RowCount() - 1;
        }
    }
    // If the remembered document is not in the new list, current is still -1 and the grid keeps
    // its own choice of row.
    if (current >= 0 && grdDocuments->RowCount() > 0) {
        grdDocuments->SetCurrentRow(current);
        grdDocuments->ScrollToRow(current);
    }
    UpdateStatusText();
}

void TKalmoraClientActivityByDocumentModuleForm::AddRow(TDataSet &ARow)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    const auto str = [&ARow](const char *AField) { return ARow.FieldByName(QLatin1String(AField))->AsString(); };
    const int kind = ARow.FieldByName(QStringLiteral("DOCUMENTNAME_ID"))->AsInteger();
    const QString type = str("FILE_TYPE");
    // The cells are filled by enum name, so the order of the lines below does not matter, only the
    // order of the enum and the columns.
    QStringList cells(Locked + 1);
    cells[Selection] = QStringLiteral("-1");
    // The picture only tells that there are comments; their text goes into the hidden Comments
    // cell, from which the hint is taken.
    cells[Note] = str("COMMENTS").isEmpty() ? QStringLiteral("-1") : QString::number(NoteImage);
    cells[DocType] = QString::number(DocumentTypeImage(kind, type.trimmed().toUpper()));
    cells[Date] = DocumentListDateText(ARow.FieldByName(QStringLiteral("DOC_DATE")));
    cells[CreateDate] = DocumentListDateText(ARow.FieldByName(QStringLiteral("CREATE_DATE")));
    cells[Description] = str("DESCRIPTION");
    cells[DocumentType] = str("DOCTYPE_ID");
    cells[Provider] = str("PROVIDER_NAME");
    cells[Incident] = str("INCIDENT_ID");
    // The column has two uses, as its caption says: for forms and customized documents the status
    // word, for a stored file, kind 0, the LOCATION text.
    cells[Status] = kind != 0 ? StatusWord(str("STATUS")) : str("LOCATION");
    cells[User] = str("USER_NAME");
    // Anything but an exact Y, an empty field included, is written as not set.
    cells[ClientPortal] = BoolToYN(str("CLIENT_PORTAL") == QLatin1String("Y"));
    cells[ByClient] = BoolToYN(str("BY_CLIENT") == QLatin1String("Y"));
    cells[Web] = str("WEB");
    cells[DocNameID] = QString::number(kind);
    cells[ProgramID] = str("PHYSIOTEC_PROGRAMID");
    cells[Comments] = str("COMMENTS");
    cells[Locked] = str("LOCKED");
    grdDocuments->AddCells(cells);
    // AddCells takes only text, so the ID and file type are put on the row afterwards. DocumentID
    // and SetFlag read them there.
    TKRow *row = grdDocuments->GetRows(grdDocuments->RowCount() - 1);
    row->Tag = ARow.FieldByName(QStringLiteral("ID"))->AsInteger();
    // The cell holds the date as formatted text; the date itself is kept by document ID for the
    // goals dialog.
    FDocDates.insert(row->Tag, ARow.FieldByName(QStringLiteral("DOC_DATE"))->Value().toDate());
    row->TagStr = type;
    ++FTotalItems;
}

void TKalmoraClientActivityByDocumentModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowClientViewPanels(*this, grdDocuments);
}

void TKalmoraClientActivityByDocumentModuleForm::FilterChanged(QComboBox *ABox)
{
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    // A box without a current entry has no value to filter by, and during an update the boxes are
    // still being filled.
    if (IsUpdating() || !m || ABox->currentIndex() < 0)
        return;
    const QString status = cbxStatus->currentData().toString();
    // The filters are stored on the module before anything else happens, because SetDeleteFace and
    // a later RefreshModule read them from there and not from the boxes.
    m->FStatus = status.isEmpty() ? QStringLiteral("*") : status;
    m->FProviderID = ChosenProvider();
    m->FDocTypeID = cbxDocTypes->currentData().toInt();
    m->FIncidentID = ChosenIncident();
    // Notes and key information depend on the incident alone, so the other filters leave those
    // panels as they are.
    if (ABox == cbxIncidents) {
        ShowNotes(m->FClientID, QStringLiteral("PT"), m->FIncidentID);
        ShowKeyInformation(m->FClientID, m->FIncidentID);
    }
    if (ABox == cbxStatus || ABox == cbxDocTypes)
        SetDeleteFace();
    LoadDocuments(m->FIncidentID, m->FProviderID, m->FStatus, m->FDocTypeID);
    // Focus goes back to the grid, so the arrow keys move through the rows and do not change the
    // filter again.
    grdDocuments->setFocus();
}

void TKalmoraClientActivityByDocumentModuleForm::SetDeleteFace()
{
    // Decided by the status stored on the module, so FStatus has to be set before this is called.
    // The action keeps its handler, and DeleteOrRestoreDocuments makes the same test when it runs.
    const bool restore = StatusFilter() == KalmoraClientActivityByDocumentModuleLocal::Deleted;
    actDeleteDocuments->SetImageIndex(restore ? 9 : 1);
    actDeleteDocuments->SetCaption(restore ? QStringLiteral("Restore document(s)") : QStringLiteral("Delete document(s)"));
    actDeleteDocuments->SetHint(restore ? QStringLiteral("Restore selected document(s)")
                                        : QStringLiteral("Delete selected document(s)"));
}

void TKalmoraClientActivityByDocumentModuleForm::HeaderClick(int ACol)
{
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    TKCustomColumn *column = grdDocuments->Columns()->GetItem(ACol);
    // A click on the date column already in use does nothing, as there is one direction only.
    // Other columns are ignored.
    if (!m || (column != colDate && column != colCreateDate) || column->Sorted())
        return;
    // The choice is stored first because LoadDocuments reads it twice, for the query and for
    // marking the header.
    m->FSortByCreateDate = column == colCreateDate;
    LoadDocuments(m->FIncidentID, m->FProviderID, m->FStatus, m->FDocTypeID);
}

void TKalmoraClientActivityByDocumentModuleForm::RefreshModule()
{
    // Runs the whole opening again: client, filters and rows. FContextID survives on the module,
    // and this is how the current document is found again afterwards.
    if (TKCustomModule *module = Module())
        KCustomModuleFormViewInitialize(this, module);
}

void TKalmoraClientActivityByDocumentModuleForm::ShowStoredDocument(int AID)
{
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    // 0 or less means the dialog stored nothing, for example after a cancel, so the list and its
    // flags are left alone.
    if (AID <= 0 || !m)
        return;
    // Set before the refresh, since the load selects the row with this ID.
    m->FContextID = AID;
    RefreshModule();
}

// ---- opening, viewing and adding documents ------------------------------------------------

void TKalmoraClientActivityByDocumentModuleForm::EditCurrentDocument()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    const int row = grdDocuments->CurrentRow();
    const int id = DocumentID(row);
    // The ID test also covers a current row that does not exist, for which the kind below would
    // read as 0 and be taken for a stored file.
    if (!m || grdDocuments->RowCount() == 0 || id <= 0)
        return;
    const int kind = CellOf(colDocNameID, row).toInt();
    // Negative kinds open a built-in form and positive ones the document editor. Kind 0 is a
    // stored file, handled by the exercise dialog if it has a program ID and by the storage dialog
    // otherwise.
    if (kind < 0) {
        // The view is logged here for built-in forms; for customized documents
        // OpenCustomizedDocument does its own check and logging.
        if (Access(DocumentEditor))
            LogView(id);
        ApplyChanges();
        OpenBuiltInDocument(id, kind, false);
    } else if (kind > 0) {
        ApplyChanges();
        OpenCustomizedDocument(id);
    } else if (!CellOf(colProgramID, row).isEmpty()) {
        // The dialog runs through a seam, so a test can put a function of its own in its place.
        // Only a result above 0 reloads the list.
        if (Seams::Call(KalmoraClientDocumentSeams::ExerciseProgramDialog,
                        KalmoraClientActivityByDocumentModuleLocal::RunExerciseProgramDialog,
                        static_cast<QWidget *>(this), m->FClientID, m->FIncidentID, id)
            > 0)
            RefreshModule();
    } else if (Seams::Call(KalmoraClientDocumentSeams::StorageDialog, RunStorageDialog, static_cast<QWidget *>(this),
                           m->FClientID, m->FIncidentID, ChosenProvider(), id, QString())
               > 0) {
        RefreshModule();
    }
}

void TKalmoraClientActivityByDocumentModuleForm::OpenBuiltInDocument(int DocumentID, int Kind, bool NewDoc)
{
    // The position is -Kind - 1: kind -1 opens M_0_P at 0, -2 opens M_0_Q at 1 and -5 opens M_0_T
    // at 4. The range test below keeps the index inside the table, so a new kind needs both an
    // entry and a wider range.
    static const char *const editors[] = {"M_0_P", "M_0_Q", "M_0_R", "M_0_S", "M_0_T"};
    if (DocumentID <= 0 || Kind < -5 || Kind > -1)
        return;
    Launch(QString::fromLatin1(editors[-Kind - 1]), {QStringLiteral("DocumentID"), QStringLiteral("NewDoc")},
           {DocumentID, NewDoc});
}

void TKalmoraClientActivityByDocumentModuleForm::OpenCustomizedDocument(int DocumentID)
{
    // Also reached straight after creating a document, so the ID is tested here: a result of 0
    // opens nothing and is not logged.
    if (DocumentID <= 0 || !Access(KalmoraClientActivityByDocumentModuleLocal::DocumentEditor))
        return;
    LogView(DocumentID);
    Launch(QStringLiteral("M_X_E"), {QStringLiteral("DocumentID")}, {DocumentID});
}

void TKalmoraClientActivityByDocumentModuleForm::ViewCurrentDocument()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    const int row = grdDocuments->CurrentRow();
    if (!grdDocuments->RowExists(row))
        return;
    ApplyChanges();
    const int id = DocumentID(row);
    QString file;
    {
        // The inner block ends before the file is opened, so the wait cursor covers only the
        // reading. The guard restores it on each early return as well.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TFinally restore([] { QApplication::restoreOverrideCursor(); });
        std::unique_ptr<TDataSet> storage(OpenQuery(QLatin1String(KalmoraServiceNames::Storage), QStringLiteral("STORAGE_DETAIL"),
                                                    {QStringLiteral("StorageID")}, {id}));
        // The content and the description are two queries under the same ID, and both have to give
        // a row.
        if (!storage || storage->IsEmpty())
            return;
        std::unique_ptr<TDataSet> document(OpenQuery(Documentation, QStringLiteral("DOCUMENT_DETAIL"),
                                                     {QStringLiteral("DocumentID")}, {id}));
        if (!document || document->IsEmpty())
            return;
        // A locked document is read through the PDF kept of it.
        const QString type = VarToBool(document->FieldByName(QStringLiteral("LOCKED"))->AsString())
                                 ? QStringLiteral("PDF")
                                 : document->FieldByName(QStringLiteral("FILE_TYPE"))->AsString().trimmed();
        // Without a type the file could not be given a matching form, so nothing is written.
        if (type.isEmpty())
            return;
        file = WriteViewedDocument(storage->FieldByName(QStringLiteral("STORAGE_CONTENT"))->AsBytes(),
                                   document->FieldByName(QStringLiteral("COMPRESSED"))->AsString() == QLatin1String("Y"),
                                   type);
    }
    if (file.isEmpty())
        return;
    // Logged only after the file has been written, so a document that could not be read leaves no
    // view entry.
    LogView(id);
    OpenDocumentFile(this, file);
}

void TKalmoraClientActivityByDocumentModuleForm::ImportDocument()
{
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    // -1 asks for a new document and the empty file name leaves the choice of file to the dialog.
    // The new ID then becomes the current row.
    const int id = Seams::Call(KalmoraClientDocumentSeams::StorageDialog, KalmoraClientActivityByDocumentModuleLocal::RunStorageDialog,
                               static_cast<QWidget *>(this), m->FClientID, m->FIncidentID, ChosenProvider(), -1, QString());
    ShowStoredDocument(id);
}

void TKalmoraClientActivityByDocumentModuleForm::ScanDocument()
{
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    QByteArray image;
    QString format;
    // The tests run from left to right, so the scanner is not opened without a module, and a scan
    // that returned no picture is dropped before the storage dialog.
    if (!m || !ExecuteScannerDialog(image, format) || image.isEmpty())
        return;
    const int id = Seams::Call(KalmoraClientDocumentSeams::ScannedImage, KalmoraClientActivityByDocumentModuleLocal::RunScannedImage,
                               static_cast<QWidget *>(this), m->FClientID, m->FIncidentID, ChosenProvider(), image, format);
    ShowStoredDocument(id);
}

void TKalmoraClientActivityByDocumentModuleForm::ImportExerciseProgram()
{
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    // -1 in place of a document ID makes this an import, where EditCurrentDocument passes the
    // row's own ID.
    const int id = Seams::Call(KalmoraClientDocumentSeams::ExerciseProgramDialog,
                               KalmoraClientActivityByDocumentModuleLocal::RunExerciseProgramDialog,
                               static_cast<QWidget *>(this), m->FClientID, m->FIncidentID, -1);
    ShowStoredDocument(id);
}

// ---- new documents --------------------------------------------------------------------------

int TKalmoraClientActivityByDocumentModuleForm::IncidentForNewDocument()
{
    // Common first step of the methods that create a document: changes are applied, then one
    // incident is required. On failure the user has already been warned, so callers just stop at
    // 0.
    ApplyChanges();
    const int incident = ChosenIncident();
    if (incident <= 0)
        KalmoraClientActivityByDocumentModuleLocal::WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
    return std::max(0, incident);
}

bool TKalmoraClientActivityByDocumentModuleForm::CreationRefused(int AResult)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // The server answers with the new ID, or with -1 or -2 for a refusal. Anything else, 0
    // included, gives false here, so a caller that has a meaning for 0 deals with it itself.
    if (AResult == -1)
        WarnAt(cbxProviders, QStringLiteral("You are not allow to create/modify documents for other providers."));
    else if (AResult == -2)
        WarnAt(cbxProviders, QStringLiteral("Document provider is missing."));
    return AResult == -1 || AResult == -2;
}

void TKalmoraClientActivityByDocumentModuleForm::CreateBuiltInDocument(int AKind)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    const int incident = IncidentForNewDocument();
    if (incident <= 0)
        return;
    const TKalmoraScreenAction &declared = NewDocumentAction(AKind);
    // An ID above 0 is a new document, 0 means the incident already has one of this kind, and -1
    // and -2 are refusals.
    int result = VarToInt(CallAction(declared, Documentation, QLatin1String(KalmoraFunctionNames::CreateDocument),
                                     KalmoraWithRequestID({incident, ChosenProvider(), AKind})));
    if (result == 0) {
        const QString title = QStringLiteral("Create Documentation");
        const QString instruction = QStringLiteral("Failed to Create Documentation!");
        const QString content = QStringLiteral("Possible Reason(s):\r\n\r\nA same kind of documentation of this incident has "
                                               "been created already.");
        if (!KalmoraCustomResources)
            return;
        // Only a discharge summary, kind -5, can go on after this message, and only once the user
        // confirms; the other kinds end here.
        if (AKind != -5) {
            KalmoraCustomResources->ShowMessage(mtWarning, title, instruction, content);
            return;
        }
        if (!KalmoraCustomResources->ShowConfirmation(title, content, instruction, true))
            return;
        // The second call replaces the first result, so a refusal from it passes through the same
        // test as one from the first.
        result =
            VarToInt(CallAction(declared, Documentation, QLatin1String(KalmoraFunctionNames::CreateDischargeSummary),
                                KalmoraWithRequestID({incident})));
    }
    if (CreationRefused(result))
        return;
    // Remembered even for a user who may not open the editor, so the next refresh can stand on the
    // new document.
    m->FContextID = result;
    if (!Access(DocumentEditor))
        return;
    // Written directly and not through LogView, because the fourth argument is 1 for a document
    // just created.
    if (result > 0 && RecordViewLog())
        CallFunc(Documentation, QStringLiteral("LogDocument"), {-1, result, QDateTime::currentDateTime(), 1, 0});
    OpenBuiltInDocument(result, AKind, true);
}

void TKalmoraClientActivityByDocumentModuleForm::NewCustomDocumentExecute(TCustomAction *Sender)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m || !Sender)
        return;
    const int incident = IncidentForNewDocument();
    if (incident <= 0)
        return;
    bool ok = false;
    // The design's ID is read from the hint that AddTemplateAndDesignActions stored. Text that is
    // not a number, or a value of 0 or less, creates nothing.
    const int design = Sender->Hint().trimmed().toInt(&ok);
    if (!ok || design <= 0)
        return;
    const int result =
        VarToInt(CallFunc(Documentation, QStringLiteral("CreateCustomDocument"),
                                   KalmoraWithRequestID({design, incident, ChosenProvider()})));
    if (CreationRefused(result))
        return;
    // Stored before opening, so a later refresh returns to the new document.
    m->FContextID = result;
    OpenCustomizedDocument(result);
}

void TKalmoraClientActivityByDocumentModuleForm::NewWordDocumentExecute(TCustomAction *Sender)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    TKalmoraClientActivityByDocumentModule *m = DocumentModule();
    if (!m || !Sender)
        return;
    // A template is filled from one incident: without one there is nothing to fill it from.
    int incident = IncidentForNewDocument();
    if (incident <= 0)
        return;
    const QStringList parties = VarToLines(
        CallFunc(Lookup, QStringLiteral("IncidentBillingParty"), {incident, QStringLiteral("N"), QStringLiteral("Y")}));
    int payor = -1;
    int payor2 = 0;
    // With one billing party there is nothing to ask, with several the dialog lets the user
    // choose, and with none payor stays -1.
    if (parties.size() == 1) {
        bool ok = false;
        // Takes what follows the last "=", so a party's name may hold one: "A=B=34" gives 34.
        // Without any "=" the whole line is read as the number.
        payor = parties.first().mid(parties.first().lastIndexOf(QLatin1Char('=')) + 1).trimmed().toInt(&ok);
        if (!ok)
            payor = -1;
    } else if (parties.size() > 1) {
        TKalmoraGenericIntegrationDialogForm dialog(this);
        int chosen2 = 0;
        // Cancelling the dialog gives up the whole document; nothing has been generated yet.
        if (!dialog.Execute(m->FClientID, incident, payor, chosen2))
            return;
        // A negative value for no second choice is brought to 0, the value payor2 also has when no
        // dialog was shown.
        payor2 = std::max(0, chosen2);
    }
    const QString file = GenerateWordDocument(this, incident, payor, payor2, Sender->Hint());
    // The file is checked on disk as well, so the storage dialog is not opened for a document that
    // was never written.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // The generated file is stored as a new document under the same incident it was filled from.
    const int id = Seams::Call(KalmoraClientDocumentSeams::StorageDialog, RunStorageDialog, static_cast<QWidget *>(this),
                               m->FClientID, incident, ChosenProvider(), -1, file);
    ShowStoredDocument(id);
}

// ---- delete, restore, transfer and the portal ---------------------------------------------

void TKalmoraClientActivityByDocumentModuleForm::DeleteOrRestoreDocuments()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    ApplyChanges();
    // Read once, so the question and the server function cannot disagree.
    const bool restore = StatusFilter() == Deleted;
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(restore ? QStringLiteral("Are you sure you want to restore the document(s)?")
                                                             : QStringLiteral("Are you sure you want to delete selected document(s)?")))
        return;
    if (FSelections->Count() > 0) {
        // The IDs go to the server in one call as a comma-separated text, such as "12,15,40".
        QStringList ids;
        for (int i = 0; i < FSelections->Count(); ++i)
            ids << FSelections->Strings(i);
        // Deleting and restoring run under the same declared action; only the function name
        // differs.
        CallAction(
            KalmoraScreenActions::DocumentsListDelete, Documentation,
            QLatin1String(restore ? KalmoraFunctionNames::RestoreDocuments : KalmoraFunctionNames::DeleteDocuments),
            {ids.join(QLatin1Char(','))});
    }
    // The reload takes the moved documents out of the list and clears the flags that pointed at
    // them.
    RefreshModule();
}

void TKalmoraClientActivityByDocumentModuleForm::BuildTransferActions()
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // The active incidents are asked for on every call, so a list from an earlier opening is not
    // reused. The first callback gives the condition for the entries, the second receives the
    // chosen incident.
    KalmoraClinicalControls::RebuildTransferActions(
        this, actTransferDocument,
        CallFunc(Lookup, QStringLiteral("ClientActiveIncidents"),
                 {DocumentModule() ? DocumentModule()->FClientID : 0, QStringLiteral("N"), -1, FormatSettings().ShortDateFormat}),
        [this] { return FSelections->Count() > 0 && Access(TransferRight); },
        [this](int AIncidentID) { TransferDocuments(AIncidentID); });
}

void TKalmoraClientActivityByDocumentModuleForm::TransferDocuments(int AIncidentID)
{
    if (!Module())
        return;
    ApplyChanges();
    // A transfer needs a target incident and at least one flagged document; without them the
    // server is not called and the flags stay.
    if (AIncidentID <= 0 || FSelections->Count() == 0)
        return;
    QStringList ids;
    for (int i = 0; i < FSelections->Count(); ++i)
        ids << FSelections->Strings(i);
    CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TransferDocument"), {AIncidentID, ids.join(QLatin1Char(','))});
    RefreshModule();
}

QVariant TKalmoraClientActivityByDocumentModuleForm::TransferProgressNoteOrDocuments(const QVariantList &Args)
{
    // A single argument of -1 is a question, not an order: the answer tells whether a transfer is
    // possible now. Other calls get an empty QVariant, as the moving itself is done by
    // TransferDocuments.
    if (Args.size() == 1 && VarToInt(Args.first()) == -1)
        return FSelections->Count() > 0 && Access(KalmoraClientActivityByDocumentModuleLocal::TransferRight);
    return QVariant();
}

void TKalmoraClientActivityByDocumentModuleForm::ToggleClientPortal(int ARow)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    const int id = DocumentID(ARow);
    if (id <= 0 || !Access(PortalRight))
        return;
    // The fallback given here returns false, so without a toggle behind the seam nothing changes.
    // The cell is touched only after the toggle reports success.
    if (!Seams::Call(KalmoraDocumentSeams::PortalToggle, [](int) { return false; }, id))
        return;
    // The new state is the opposite of the cell, which is changed in place without a reload, so
    // flags and position remain. The client is written to only when a document is published, not
    // when it is withdrawn.
    const bool published = grdDocuments->Cells(ClientPortal, ARow) != QLatin1String("Y");
    grdDocuments->SetCells(ClientPortal, ARow, BoolToYN(published));
    if (published)
        TextClientAboutDocument(id);
}

void TKalmoraClientActivityByDocumentModuleForm::TextClientAboutDocument(int ADocumentID)
{
    std::unique_ptr<TDataSet> settings(
        OpenQuery(KalmoraClientActivityByDocumentModuleLocal::Lookup, QStringLiteral("GLOBAL_SETTING"), {}, {}));
    // The global setting is tested first, so the document's details are not queried when such
    // messages are turned off.
    if (!settings || settings->IsEmpty() || !VarToBool(settings->FieldByName(QStringLiteral("WC_TEXT_CLIENT_DOC"))->AsString()))
        return;
    // Lets go of the first dataset before the second query is opened.
    settings.reset();
    std::unique_ptr<TDataSet> text(OpenQuery(KalmoraClientActivityByDocumentModuleLocal::Documentation,
                                             QStringLiteral("TEXT_DOCUMENT_CLIENT"), {QStringLiteral("DocumentID")},
                                             {ADocumentID}));
    // A message needs both a positive WC_ID and a branch account; otherwise the method ends
    // without telling the user, and the document stays published.
    if (!text || text->IsEmpty() || text->FieldByName(QStringLiteral("WC_ID"))->AsInteger() <= 0
        || text->FieldByName(QStringLiteral("WC_BRANCH_ACCT"))->AsString().isEmpty())
        return;
    // Both values are passed to one arg call, which fills the places in a single pass. With two
    // calls, a name that held "%2" would be replaced as well.
    const QString message = QStringLiteral("Dear %1. A document has been uploaded to your %2 client portal.")
                                .arg(text->FieldByName(QStringLiteral("FIRST_NAME"))->AsString(),
                                     text->FieldByName(QStringLiteral("LOCATION"))->AsString());
    // The sending is behind a seam, so a test can catch the message. The values are read from the
    // dataset before the call, and the fallback does nothing without the global resources.
    Seams::Call(
        KalmoraClientDocumentSeams::TextClient,
        [](int AClient, int AIncident, int ALocation, const QString &AText) {
            if (KalmoraGlobalResources)
                KalmoraGlobalResources->OutsideServices().WiredClientMessaging(AClient, AIncident, ALocation, AText, false);
        },
        text->FieldByName(QStringLiteral("CONTACT_ID"))->AsInteger(),
        text->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(),
        text->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger(), message);
}

// ---- what the main window asks ------------------------------------------------------------

void TKalmoraClientActivityByDocumentModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraEmbeddedModuleForm::GetHotKeys(AText);
    // Appended after the base class has written its keys, so those are kept.
    AText += QStringLiteral("  <b>Enter</b> [Client details]");
}

TCustomActionList *TKalmoraClientActivityByDocumentModuleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    using namespace KalmoraClientActivityByDocumentModuleLocal;
    // The New Document drop-down is asked for with a negative module ID and recognised by the
    // action's pointer. The transfer list is asked for by its module ID and needs the right;
    // everything else goes to the base class.
    if (ModuleID < 0 && AAction && AAction == actNewDocument)
        return NewDocumentActions();
    if (ModuleID != TransferModule || !Access(TransferRight))
        return TKalmoraEmbeddedModuleForm::ModuleActions(ModuleID, AAction);
    // Rebuilt before it is returned, because the list is empty until then and the client may have
    // changed since the last time.
    BuildTransferActions();
    return actTransferDocument;
}

bool TKalmoraClientActivityByDocumentModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraEmbeddedModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    if (!DocumentModule())
        return result;
    ClientViewChooserOption(*this, OptionID, AOption, FClientName, FContactType, [this] {
        // The base class's result is returned unchanged; this callback only follows the chooser.
        // The flags are dropped first because they belong to the documents listed before, and the
        // refresh can return early without clearing them.
        FSelections->Clear();
        FPrintableSelections->Clear();
        RefreshModule();
    });
    return result;
}

bool TKalmoraClientActivityByDocumentModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Returning true stops the event, so a key handled here does not also reach the grid. Other
    // keys and other objects go on to the base class.
    if (AWatched == grdDocuments && ListKeyAction(AEvent, actClientDetail, actDeleteDocuments))
        return true;
    return TKalmoraEmbeddedModuleForm::eventFilter(AWatched, AEvent);
}
