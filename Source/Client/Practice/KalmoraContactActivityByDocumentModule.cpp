/*
 * Shows the documents stored for one contact in a read-only grid and lets the user filter, flag,
 * view, edit, scan and delete them. The module object keeps what must outlast a reload (contact,
 * document type, sort choice, current document), while the form keeps the rows and the flags.
 * Opening the view reads the contact, fills the type box and then calls LoadDocuments, which
 * rebuilds the grid in the server's order. Commands that change data store the new state in the
 * module first and then refresh through it. The screens at the end set only a contact type,
 * captions, a record opener and, for payors, extra actions.
 */
#include "Practice/KalmoraContactActivityByDocumentModule.h"

#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraServerOrder.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Practice/KalmoraContactStorageDialog.h"
#include "Records/KalmoraScannerFactory.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraContactActivityByDocumentModuleLocal {
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// Image number written as text into column 0 of a flagged row; an unflagged row holds -1 there.
constexpr int FlagImage = 2;
// Red sits in the low byte, as BuildOptionBar unpacks it: 16052204 gives red 236, green 239, blue
// 244.
constexpr TColor OptionBarColor = 16052204;

} // namespace KalmoraContactActivityByDocumentModuleLocal

// The user's setting gives only the starting order; a click on a date header later overwrites
// FSortByCreateDate. Without resources, user or settings the member keeps its declared default.
TKalmoraContactActivityByDocumentModule::TKalmoraContactActivityByDocumentModule(QObject *AOwner)
    : TKalmoraEmbeddedModule(AOwner)
{
    if (KalmoraCustomResources && KalmoraCustomResources->User() && KalmoraCustomResources->User()->Settings())
        FSortByCreateDate = KalmoraCustomResources->User()->Settings()->SortDocListByCreateDate();
}

// The grid must exist before it is wired, filtered and put in the layout, and BuildActions comes
// last because its enable rules read the grid. No documents are loaded here, as the module's
// contact is read only when the view is initialised.
TKalmoraContactActivityByDocumentModuleForm::TKalmoraContactActivityByDocumentModuleForm(QObject *AOwner,
                                                                                         QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
    , FSelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraContactActivityByDocumentModuleForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildOptionBar(column);
    BuildDocumentGrid();
    WireDocumentGrid();
    grdDocuments->installEventFilter(this);
    column->addWidget(grdDocuments, 1);
    // Filling the box from code also counts as a change, so the updating test keeps the view's
    // initialisation from loading the list twice. Text that matches no item is ignored.
    cbxDocTypes->OnChange = [this](QObject *) {
        TKalmoraContactActivityByDocumentModule *m = DocumentModule();
        if (IsUpdating() || !m || !cbxDocTypes->ValueExists())
            return;
        // Kept in the module so that a header click, which reloads with FDocTypeID, stays within
        // the chosen type.
        m->FDocTypeID = cbxDocTypes->AsInteger();
        LoadDocuments(m->FDocTypeID);
    };

    BuildActions();
}

void TKalmoraContactActivityByDocumentModuleForm::BuildOptionBar(QVBoxLayout *AColumn)
{
    using namespace KalmoraContactActivityByDocumentModuleLocal;
    gbxOptionBar = new QWidget(this);
    gbxOptionBar->setObjectName(QStringLiteral("gbxOptionBar"));
    gbxOptionBar->setAutoFillBackground(true);
    QPalette bar = gbxOptionBar->palette();
    // QColor takes red, green and blue apart, while the constant packs them with red lowest, so
    // each byte is shifted out on its own.
    bar.setColor(QPalette::Window, QColor(OptionBarColor & 0xFF, (OptionBarColor >> 8) & 0xFF, (OptionBarColor >> 16) & 0xFF));
    gbxOptionBar->setPalette(bar);
    auto *barRow = new QHBoxLayout(gbxOptionBar);
    barRow->setContentsMargins(6, 3, 6, 3);
    lblDocType = new QLabel(QStringLiteral("DOC TYPE:"), gbxOptionBar);
    cbxDocTypes = new TKComboBox(gbxOptionBar);
    cbxDocTypes->setObjectName(QStringLiteral("cbxDocTypes"));
    cbxDocTypes->setMinimumWidth(220);
    lblDocType->setBuddy(cbxDocTypes);
    barRow->addStretch();
    barRow->addWidget(lblDocType);
    barRow->addWidget(cbxDocTypes);
    AColumn->addWidget(gbxOptionBar);
}

// The order of the AddColumn calls fixes the column numbers: the flag must stay column 0, which
// OnCellClick and SetFlag address by number, and LoadDocuments passes its cells in this same
// order.
void TKalmoraContactActivityByDocumentModuleForm::BuildDocumentGrid()
{
    grdDocuments = new TKGrid(this);
    grdDocuments->setObjectName(QStringLiteral("grdDocuments"));
    grdDocuments->SetOptions({kgoGrid, kgoHeader, kgoSelectRow, kgoMultiSelect});
    colFlag = grdDocuments->AddColumn<TKImageColumn>();
    colFlag->SetWidth(21);
    colFlag->Header()->SetCaption(QString());
    if (KalmoraGlobalResources)
        colFlag->SetImages(KalmoraGlobalResources->imgToolBars);
    colFileType = grdDocuments->AddColumn<TKImageColumn>();
    colFileType->SetWidth(24);
    colFileType->SetImages(DocumentFileTypeImages());
    const auto text = [this](const char *ACaption, int AWidth) {
        auto *c = grdDocuments->AddColumn<TKTextColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    colDocDate = text("Doc date", 90);
    colCreateDate = text("Create date", 90);
    colDescription = text("Description", 240);
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    // The cells hold the type's ID; the items set in KCustomModuleFormViewInitialize pair each ID
    // with its caption.
    colDocType = grdDocuments->AddColumn<TKComboBoxColumn>();
    colDocType->Header()->SetCaption(QStringLiteral("Document Type"));
    colDocType->SetWidth(140);
    colLocation = text("Original file ", 200);
    colUser = text("User", 90);
    // Only the two date columns take header clicks, as the server query offers just those two
    // orders.
    for (TKCustomColumn *c : std::initializer_list<TKCustomColumn *>{colDocDate, colCreateDate})
        c->SetOptions(c->Options() + kcoCanClick);
    // The date headers reload in the server's order (HeaderClick); no header sorts here.
    KeepServerOrder(grdDocuments);
}

void TKalmoraContactActivityByDocumentModuleForm::WireDocumentGrid()
{
    // Cells are never edited in place; changes go through the storage dialog.
    grdDocuments->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    // Rows may come only from LoadDocuments, which runs with the updating flag set. A row added by
    // hand would have no document ID behind it.
    grdDocuments->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) { Allow = IsUpdating(); };
    // A click on the flag cell toggles that row. During a multiple selection it is left alone,
    // because the binding below sets the flags then and a toggle would undo its work.
    grdDocuments->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == 0 && grdDocuments->RowExists(ARow) && !grdDocuments->MultiSelecting()) {
            SetFlag(ARow, !Flagged(ARow));
            UpdateStatus();
        }
    };
    // Remembers the current document so that the next load can return to it. Selections made while
    // the rows are being filled are skipped, or they would overwrite the remembered ID before its
    // row is reached.
    grdDocuments->OnSelectCell = [this](QObject *, int, int ARow) {
        if (TKalmoraContactActivityByDocumentModule *m = DocumentModule(); m && !IsUpdating() && grdDocuments->RowExists(ARow))
            m->FContextID = DocumentID(ARow);
    };
    // Ties the grid's multiple selection to the flags, so rows selected together end up in
    // FSelections like rows flagged one at a time.
    BindSelectionToFlags(grdDocuments, [this](int ARow) { return Flagged(ARow); },
                         [this](int ARow, bool AFlag) {
                             SetFlag(ARow, AFlag);
                             UpdateStatus();
                         });
    grdDocuments->OnHeaderClick = [this](QObject *, int ACol) { HeaderClick(ACol); };
    // The flag is tested at the double click, not here, because the derived constructors set it
    // after this wiring has run.
    grdDocuments->OnDblClick = [this](QObject *) {
        if (FDoubleClickEdits)
            EditDocument();
    };
}

// The toolbar's action rows, in the order shown.
void TKalmoraContactActivityByDocumentModuleForm::BuildActions()
{
    // The rules below are lambdas run on each update of an action, so they see the row count,
    // rights and flags of that moment.
    const auto hasRows = [this] { return grdDocuments->RowCount() > 0; };
    const auto granted = [this](int APermission) { return Granted(ModuleID(), APermission); };
    // Acts on the current row only; SetFlag ignores a row that does not exist, so an empty grid
    // needs no test here.
    const auto flag = [this](bool AFlagged) {
        SetFlag(grdDocuments->CurrentRow(), AFlagged);
        UpdateStatus();
    };
    // Rows without an action pointer and with "-" as caption are separators. Delete depends on the
    // flagged documents, not on the current row: with nothing flagged it stays disabled even in a
    // full list.
    AddActionRows(actPublics, {
        {&actNewDocument, "actNewDocument", "New document", nullptr, -1,
         [=] { return granted(KALMORA_PERMISSION_ADD); }, [this] { NewDocument(); }},
        {&actEditDocument, "actEditDocument", "Edit current document", nullptr, -1,
         [=] { return hasRows() && granted(KALMORA_PERMISSION_EDIT); }, [this] { EditDocument(); }},
        {nullptr, "N1", "-", nullptr, -1, nullptr, nullptr},
        {&actViewDoc, "actViewDoc", "View current document", nullptr, -1, hasRows, [this] { ViewDocument(); }},
        {&actScanner, "actScanner", "Scan document", nullptr, -1, [=] { return granted(KALMORA_PERMISSION_ADD); },
         [this] { ScanDocument(); }},
        {nullptr, "N2", "-", nullptr, -1, nullptr, nullptr},
        {&actPrintLabel, "actPrintLabel", "Print label", nullptr, -1,
         [this] {
             // FContactType is read at each update because the derived constructor sets it after
             // the actions are built and the contact's record may replace it later. A type without
             // a label report gives 0 and disables the action.
             const int right = LabelRight(FContactType);
             return right > 0 && Granted(right, KALMORA_PERMISSION_ACCESS);
         },
         [this] {
             if (TKalmoraContactActivityByDocumentModule *m = DocumentModule())
                 PrintContactLabel(m->FContactID, -1);
         }},
        {nullptr, "N3", "-", nullptr, -1, nullptr, nullptr},
        {&actSelect, "actSelect", "Select current document", nullptr, -1, hasRows, [=] { flag(true); }},
        {&actDeselect, "actDeselect", "Deselect current document", nullptr, -1, hasRows, [=] { flag(false); }},
        {&actSelectAll, "actSelectAll", "Select all documents", nullptr, -1, hasRows, [this] { FlagAll(true); }},
        {&actDeselectAll, "actDeselectAll", "Deselect all documents", nullptr, -1, hasRows, [this] { FlagAll(false); }},
        {nullptr, "N4", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteDocuments, "actDeleteDocuments", "Delete selected documents(s)", nullptr, -1,
         [=, this] { return FSelections->Count() > 0 && granted(KALMORA_PERMISSION_DELETE); },
         [this] { DeleteDocuments(); }, QKeySequence(Qt::Key_Delete)},
    }, TKalmoraActionHint::Caption);
}

// Defined here, where StringList.h is included, since the unique_ptr needs the complete
// TStringList to delete it.
TKalmoraContactActivityByDocumentModuleForm::~TKalmoraContactActivityByDocumentModuleForm() = default;

// Gives null when no module is attached or it is of another class, so callers must test the result
// before use.
TKalmoraContactActivityByDocumentModule *TKalmoraContactActivityByDocumentModuleForm::DocumentModule() const
{
    return qobject_cast<TKalmoraContactActivityByDocumentModule *>(Module());
}

int TKalmoraContactActivityByDocumentModuleForm::ModuleID() const
{
    return Module() ? Module()->ClassType()->ID() : -1;
}

// Maps the contact type code to the screen whose access right governs its labels, for example "DR"
// to PhysicianLabelsReport. Any other code gives 0, which callers must treat as no right.
int TKalmoraContactActivityByDocumentModuleForm::LabelRight(const QString &AContactType)
{
    if (AContactType == QLatin1String("PA"))
        return KalmoraScreens::PayorLabelsReport;
    if (AContactType == QLatin1String("DR"))
        return KalmoraScreens::PhysicianLabelsReport;
    if (AContactType == QLatin1String("PR"))
        return KalmoraScreens::ProviderLabelsReport;
    if (AContactType == QLatin1String("XX"))
        return KalmoraScreens::OtherContactLabelsReport;
    return 0;
}

// The ID sits in the row's Tag, put there by LoadDocuments. A missing row gives 0, so 0 means no
// document.
int TKalmoraContactActivityByDocumentModuleForm::DocumentID(int ARow) const
{
    const TKRow *row = grdDocuments->RowExists(ARow) ? grdDocuments->GetRows(ARow) : nullptr;
    return row ? row->Tag : 0;
}

// Flags are looked up by document ID rather than by row number, so the list in FSelections is the
// truth and the image in column 0 only mirrors it.
bool TKalmoraContactActivityByDocumentModuleForm::Flagged(int ARow) const
{
    return FSelections->IndexOfName(QString::number(DocumentID(ARow))) >= 0;
}

// Keeps one "ID=file type" entry per flagged document: a row with ID 57 and type PDF adds
// "57=PDF". Flagging twice adds nothing and unflagging an unflagged row removes nothing. The
// status line is left to the caller, so that FlagAll refreshes it once and not for every row.
void TKalmoraContactActivityByDocumentModuleForm::SetFlag(int ARow, bool AFlagged)
{
    if (!grdDocuments->RowExists(ARow))
        return;
    const QString id = QString::number(DocumentID(ARow));
    const int at = FSelections->IndexOfName(id);
    if (AFlagged && at < 0)
        FSelections->Add(id + QLatin1Char('=') + grdDocuments->GetRows(ARow)->TagStr);
    else if (!AFlagged && at >= 0)
        FSelections->Delete(at);
    // Written even when the list did not change, so the picture always agrees with the flag asked
    // for.
    grdDocuments->SetCells(0, ARow, AFlagged ? QString::number(KalmoraContactActivityByDocumentModuleLocal::FlagImage)
                                             : QStringLiteral("-1"));
}

void TKalmoraContactActivityByDocumentModuleForm::FlagAll(bool AFlagged)
{
    for (int row = 0; row < grdDocuments->RowCount(); ++row)
        SetFlag(row, AFlagged);
    UpdateStatus();
}

QString TKalmoraContactActivityByDocumentModuleForm::StatusText() const
{
    return KalmoraRowsStatusText(FTotalItems, QStringLiteral("document(s)"), FSelections->Count());
}

// Silent during a load, when the total is still being counted; LoadDocuments calls it again once
// the flag is back.
void TKalmoraContactActivityByDocumentModuleForm::UpdateStatus()
{
    if (!IsUpdating())
        ShowStatus(StatusText());
}

// Rebuilds the whole grid for one document type, 0 meaning all types. Flags are dropped, the rows
// are read in the order the server gives, and the remembered document becomes current again if it
// is among them. When the query yields no dataset the grid stays empty with a total of 0.
void TKalmoraContactActivityByDocumentModuleForm::LoadDocuments(int ADocTypeID)
{
    using namespace KalmoraContactActivityByDocumentModuleLocal;
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    // The row to return to is only noted during the fill and selected after the block, when the
    // grid is complete and drawing again.
    int current = -1;
    {
        // Locals are destroyed in reverse order, so the dataset goes first, then EndUpdate runs,
        // and only then does the updating flag return. Events raised by EndUpdate therefore still
        // count as part of the load. An early exit unwinds the same way.
        const TFlagScope updating(FUpdating);
        grdDocuments->BeginUpdate();
        const TFinally end{[this] { grdDocuments->EndUpdate(); }};
        // Old flags must not survive, or a document no longer listed could still be deleted with
        // the next selection.
        FSelections->Clear();
        FTotalItems = 0;
        grdDocuments->ClearRows(true);
        // Marked on the empty grid: marking sorts, and the server's order stands.
        TKTextColumn *sorted = m->FSortByCreateDate ? colCreateDate : colDocDate;
        // The mark shows the order in use, and HeaderClick reads it to ignore a click on the
        // column that already leads.
        sorted->SetSortKind(kskDescending);
        sorted->SetSorted(true);
        std::unique_ptr<TDataSet> docs(OpenQuery(Documentation, QStringLiteral("CONTACT_DOCUMENTS"),
                                                 {QStringLiteral("ContactID"), QStringLiteral("DocTypeID"),
                                                  QStringLiteral("SortByCreateDate")},
                                                 {m->FContactID, ADocTypeID,
                                                  BoolToYN(m->FSortByCreateDate)}));
        if (docs) {
            // The server's order stands.
            for (docs->First(); !docs->Eof(); docs->Next()) {
                const int id = docs->FieldByName(QStringLiteral("ID"))->AsInteger();
                const QString type = docs->FieldByName(QStringLiteral("FILE_TYPE"))->AsString();
                // One cell per column in the order BuildDocumentGrid added them: flag, file type
                // image, document date, creation date, description, type ID, original file, user.
                grdDocuments->AddCells({QStringLiteral("-1"), QString::number(DocumentFileTypeImage(type)),
                                        DocumentListDateText(docs->FieldByName(QStringLiteral("DOC_DATE"))),
                                        DocumentListDateText(docs->FieldByName(QStringLiteral("CREATE_DATE"))),
                                        docs->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
                                        docs->FieldByName(QStringLiteral("DOCTYPE_ID"))->AsString(),
                                        docs->FieldByName(QStringLiteral("LOCATION"))->AsString(),
                                        docs->FieldByName(QStringLiteral("USER_NAME"))->AsString()});
                // The new row is the last one: with 3 rows after the add its index is 2. Its Tag
                // and TagStr must be set, as DocumentID and SetFlag read the ID and file type from
                // there.
                const int row = grdDocuments->RowCount() - 1;
                grdDocuments->GetRows(row)->Tag = id;
                grdDocuments->GetRows(row)->TagStr = type;
                if (id == m->FContextID)
                    current = row;
                ++FTotalItems;
            }
        }
    }
    // If the remembered document is not in the list, for instance because another type is chosen,
    // no row is selected here.
    if (current >= 0 && grdDocuments->RowCount() > 0) {
        grdDocuments->SetCurrentRow(current);
        grdDocuments->ScrollToRow(current);
    }
    // Must stay outside the block above, since UpdateStatus does nothing while the updating flag
    // is set.
    UpdateStatus();
}

// Switches between document date and creation date, both newest first. A click on the column
// already marked changes nothing, so there is no ascending order. The choice goes into the module
// before the load, which takes both the query parameter and the header mark from it.
void TKalmoraContactActivityByDocumentModuleForm::HeaderClick(int ACol)
{
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    TKCustomColumn *column = grdDocuments->Columns()->GetItem(ACol);
    if ((column != colDocDate && column != colCreateDate) || column->Sorted())
        return;
    m->FSortByCreateDate = column == colCreateDate;
    LoadDocuments(m->FDocTypeID);
}

// Goes through the module's own update, so whatever should show afterwards, such as a new
// FContextID or FContactID, must be stored in the module before this call.
void TKalmoraContactActivityByDocumentModuleForm::RefreshModule()
{
    if (Module())
        Module()->Update();
}

void TKalmoraContactActivityByDocumentModuleForm::NewDocument()
{
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    TKalmoraContactStorageDialogForm dialog(this);
    // The -1 asks for a new document, where EditDocument passes an existing ID. A result above 0
    // is the stored document's ID; anything else leaves the list as it is.
    const int id = dialog.Execute(m->FContactID, -1);
    if (id > 0) {
        // Set before the refresh so that LoadDocuments finds the new document and makes it
        // current.
        m->FContextID = id;
        RefreshModule();
    }
}

void TKalmoraContactActivityByDocumentModuleForm::EditDocument()
{
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m || grdDocuments->RowCount() == 0)
        return;
    // FContextID is not touched here: the edited row is already the current one, and its ID stays
    // the same.
    const int document = DocumentID(grdDocuments->CurrentRow());
    if (document <= 0)
        return;
    TKalmoraContactStorageDialogForm dialog(this);
    if (dialog.Execute(m->FContactID, document) > 0)
        RefreshModule();
}

void TKalmoraContactActivityByDocumentModuleForm::ScanDocument()
{
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    QByteArray image;
    QString format;
    // A cancelled dialog and a scan without data both end here, before the storage dialog opens.
    if (!ExecuteScannerDialog(image, format) || image.isEmpty())
        return;
    TKalmoraContactStorageDialogForm dialog(this);
    const int id = dialog.AddImageByScanner(m->FContactID, image, format);
    if (id > 0) {
        m->FContextID = id;
        RefreshModule();
    }
}

// Writes the stored content to a file and opens that. The bytes come from the storage query, while
// the compression mark and file type come from the document query; both use the same ID, and if
// either has no row nothing is opened.
void TKalmoraContactActivityByDocumentModuleForm::ViewDocument()
{
    using namespace KalmoraContactActivityByDocumentModuleLocal;
    ApplyChanges();
    const int id = DocumentID(grdDocuments->CurrentRow());
    std::unique_ptr<TDataSet> storage(OpenQuery(QLatin1String(KalmoraServiceNames::Storage), QStringLiteral("STORAGE_DETAIL"),
                                                {QStringLiteral("StorageID")}, {id}));
    std::unique_ptr<TDataSet> document(OpenQuery(Documentation, QStringLiteral("DOCUMENT_DETAIL"),
                                                 {QStringLiteral("DocumentID")}, {id}));
    if (!storage || !document || storage->IsEmpty() || document->IsEmpty())
        return;
    const QString file =
        WriteViewedDocument(storage->FieldByName(QStringLiteral("STORAGE_CONTENT"))->AsBytes(),
                            document->FieldByName(QStringLiteral("COMPRESSED"))->AsString() == QLatin1String("Y"),
                            document->FieldByName(QStringLiteral("FILE_TYPE"))->AsString());
    // Both datasets, one of them holding the whole content, are released before the file is
    // opened, since only its path is needed from here on.
    storage.reset();
    document.reset();
    if (!file.isEmpty())
        OpenDocumentFile(this, file);
}

void TKalmoraContactActivityByDocumentModuleForm::DeleteDocuments()
{
    // The list is read anew after the delete: an unsaved edit goes first.
    if (!SendChanges())
        return;
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete selected document(s)?")))
        return;
    if (FSelections->Count() > 0) {
        // Names gives the part before the equals sign, so the entries "57=PDF" and "61=DOC" are
        // sent to the server as "57,61" in a single call.
        QStringList ids;
        for (int i = 0; i < FSelections->Count(); ++i)
            ids << FSelections->Names(i);
        CallFunc(KalmoraContactActivityByDocumentModuleLocal::Documentation, QStringLiteral("DeleteDocuments"),
                 {ids.join(QLatin1Char(','))});
    }
    RefreshModule();
}

// Adds the Enter key after the base's own keys; a screen without a details caption adds nothing.
void TKalmoraContactActivityByDocumentModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraEmbeddedModuleForm::GetHotKeys(AText);
    if (!FDetailsCaption.isEmpty())
        AText += QStringLiteral("  <b>Enter</b> [") + FDetailsCaption + QLatin1Char(']');
}

// Serves the contact chooser: option 0 reports the current contact as "name=ID", option 1 supplies
// the contacts to choose from and option 3 takes the choice. The return value is the base's in
// every case.
bool TKalmoraContactActivityByDocumentModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    using namespace KalmoraContactActivityByDocumentModuleLocal;
    bool result = TKalmoraEmbeddedModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return result;
    switch (OptionID) {
    case 0:
        AOption = FContactName + QLatin1Char('=') + QString::number(m->FContactID);
        break;
    case 1:
        // A list already supplied is kept, which saves the lookup call. Doctors have a lookup
        // function of their own; the other types pass their code to the general one.
        if (AOption.isEmpty())
            AOption = FContactType == QLatin1String("DR")
                          ? VarToStr(CallFunc(Lookup, QStringLiteral("Doctors")))
                          : VarToStr(CallFunc(Lookup, QStringLiteral("Contact"), {FContactType}));
        break;
    case 3: {
        QString name, value;
        const int chosen = ParseOption(AOption, name, value);
        // Choosing the contact already shown, or text that gives no positive ID, causes no reload.
        if (chosen > 0 && chosen != m->FContactID) {
            m->FContactID = chosen;
            RefreshModule();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraContactActivityByDocumentModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                 TKCustomModule *AModule)
{
    using namespace KalmoraContactActivityByDocumentModuleLocal;
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKalmoraContactActivityByDocumentModule *m = DocumentModule();
    if (!m)
        return;
    std::unique_ptr<TDataSet> contact(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                {QStringLiteral("ContactID")}, {m->FContactID}));
    // Without the contact's record neither the type box nor the list is filled.
    if (!contact || contact->IsEmpty())
        return;
    // The record's type replaces the one set by the constructor, and from here on decides the
    // label report, the contact lookup and the notes.
    FContactType = contact->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString();
    FContactName = contact->FieldByName(QStringLiteral("DISPLAY_FULLNAME"))->AsString();
    {
        // The earlier value is put back rather than plain false, so an update already under way is
        // not ended early.
        const bool updating = FUpdating;
        FUpdating = true;
        TStringList types;
        types.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("StorageTypes"))));
        // The extra first entry has the value 0, the type that LoadDocuments passes on for an
        // unfiltered list. Blank lines in the lookup's answer are dropped so they do not become
        // empty choices.
        QStringList items{QStringLiteral("All Documents=0")};
        for (int i = 0; i < types.Count(); ++i)
            if (!types.Strings(i).trimmed().isEmpty())
                items << types.Strings(i);
        colDocType->SetItems(items);
        // The items must be in place before the value is set, or there would be no entry for it to
        // match.
        cbxDocTypes->SetItems(items);
        cbxDocTypes->SetAsInteger(m->FDocTypeID);
        FUpdating = updating;
    }
    // The box's change handler was held back above, so the load is called here, after the flag is
    // restored so that the status line is shown.
    LoadDocuments(m->FDocTypeID);
}

void TKalmoraContactActivityByDocumentModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (TKalmoraContactActivityByDocumentModule *m = DocumentModule())
        ShowNotes(m->FContactID, FContactType, -1);
    // An invisible widget cannot take the focus usefully, so it is asked for only when the grid is
    // on screen.
    if (grdDocuments->isVisible())
        grdDocuments->setFocus();
}

// Keys pressed in the grid are offered to ListKeyStep with two steps, opening the contact's record
// and running the delete action. A key it handles stops here; everything else goes on to the base.
bool TKalmoraContactActivityByDocumentModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdDocuments
        && ListKeyStep(AEvent, [this] { OpenContactRecord(); }, [this] { actDeleteDocuments->Execute(); }))
        return true;
    return TKalmoraEmbeddedModuleForm::eventFilter(AWatched, AEvent);
}

// FOpenRecord is a pointer to a member function of the base form, chosen by each screen's
// constructor. While it is null the call does nothing.
void TKalmoraContactActivityByDocumentModuleForm::OpenContactRecord()
{
    if (TKalmoraContactActivityByDocumentModule *m = DocumentModule(); m && FOpenRecord)
        (this->*FOpenRecord)(m->FContactID);
}

// ---- the four screens ---------------------------------------------------------------

TKalmoraProviderActivityByDocumentModuleForm::TKalmoraProviderActivityByDocumentModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraContactActivityByDocumentModuleForm(AOwner, AParent)
{
    // The base constructor has already built the grid and actions by now. Setting these members
    // afterwards works because the handlers read them when they run, not when they are made.
    setWindowTitle(QStringLiteral("Provider Activity By Document"));
    FContactType = QStringLiteral("PR");
    FDetailsCaption = QStringLiteral("Provider details");
    FOpenRecord = &TKalmoraEmbeddedModuleForm::OpenProvider;
}

TKalmoraDoctorActivityByDocumentModuleForm::TKalmoraDoctorActivityByDocumentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactActivityByDocumentModuleForm(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Doctor Activity By Document"));
    FContactType = QStringLiteral("DR");
    FDetailsCaption = QStringLiteral("Doctor details");
    FOpenRecord = &TKalmoraEmbeddedModuleForm::OpenDoctor;
    // Here and on the payor screen a double click edits the document; on the others it does
    // nothing.
    FDoubleClickEdits = true;
}

TKalmoraPayorActivityByDocumentModuleForm::TKalmoraPayorActivityByDocumentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactActivityByDocumentModuleForm(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Payor Activity by Document"));
    FContactType = QStringLiteral("PA");
    FDetailsCaption = QStringLiteral("Payor details");
    FOpenRecord = &TKalmoraEmbeddedModuleForm::OpenPayor;
    FDoubleClickEdits = true;
    // Builds one action that leads to another payor screen. The right to that screen enables it,
    // and the module's contact is read when it runs, so it follows a contact chosen later. The
    // right and the opener are captured by value because this lambda's parameters are gone by
    // then.
    const auto add = [this](const char *AName, const QString &ACaption, int ARight, QKeySequence AKey,
                            void (TKalmoraEmbeddedModuleForm::*AOpen)(int, const QString &)) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), ACaption);
        a->SetCaption(ACaption);
        a->SetHint(ACaption);
        a->setShortcut(AKey);
        a->OnUpdate = [this, ARight](TCustomAction *A) { A->SetEnabled(Granted(ARight, KALMORA_PERMISSION_ACCESS)); };
        a->OnExecute = [this, AOpen](TCustomAction *) {
            if (TKalmoraContactActivityByDocumentModule *m = DocumentModule())
                (this->*AOpen)(m->FContactID, QString());
        };
        return a;
    };
    actActivityByService = add("actActivityByService", QStringLiteral("Activity by Service"), KalmoraScreens::PayorServices,
                               QKeySequence(Qt::Key_F5), &TKalmoraEmbeddedModuleForm::OpenPayorServices);
    actActivityByInvoice = add("actActivityByInvoice", QStringLiteral("Activity by Invoice"), KalmoraScreens::PayorInvoices,
                               QKeySequence(Qt::Key_F6), &TKalmoraEmbeddedModuleForm::OpenPayorInvoices);
    // The empty key sequence leaves this action without a shortcut, unlike the two above.
    actActivityByPayment = add("actActivityByPayment", QStringLiteral("Activity by Payment"), KalmoraScreens::PayorPayments, QKeySequence(),
                               &TKalmoraEmbeddedModuleForm::OpenPayorPayments);
}

TKalmoraOtherContactActivityByDocumentModuleForm::TKalmoraOtherContactActivityByDocumentModuleForm(QObject *AOwner,
                                                                                                   QWidget *AParent)
    : TKalmoraContactActivityByDocumentModuleForm(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Other Contact Activity by Document"));
    FContactType = QStringLiteral("XX");
    FDetailsCaption = QStringLiteral("Contact details");
    FOpenRecord = &TKalmoraEmbeddedModuleForm::OpenOtherContact;
}

namespace KalmoraContactActivityByDocumentModuleLocal {
// These objects exist for their constructors, which run while the program's static objects are set
// up and take one module class each. A new screen of this kind needs a registrar of its own here.
const TKalmoraModuleRegistrar<TKalmoraProviderActivityByDocumentModule> ProviderRegistrar;
const TKalmoraModuleRegistrar<TKalmoraDoctorActivityByDocumentModule> DoctorRegistrar;
const TKalmoraModuleRegistrar<TKalmoraPayorActivityByDocumentModule> PayorRegistrar;
const TKalmoraModuleRegistrar<TKalmoraOtherContactActivityByDocumentModule> OtherContactRegistrar;
} // namespace KalmoraContactActivityByDocumentModuleLocal
