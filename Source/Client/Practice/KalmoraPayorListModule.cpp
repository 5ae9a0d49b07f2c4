/*
 * Shows the payors of one zone or of all zones in a grid, and finds, flags, invoices, reprints and
 * deletes them. The module's contexts carry the zone, the search and the current payor, and the
 * list query reads the zone from there. Flags live in two lists that have to change together:
 * Selections, keyed by ID with a TKalmoraPayor that holds the invoice style, and FSelectedPayors,
 * which holds the names for ordering. Invoicing compares the styles in the first and walks the
 * second in name order. A small dialog collects the criteria for flagging payors in bulk.
 */
#include "Practice/KalmoraPayorListModule.h"
#include "Practice/KalmoraCodeTableLists.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "EditMask.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraInvoiceReprint.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraRecordsParts.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace KalmoraPayorListModuleLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int PayorRecord = KalmoraScreens::PayorRecord;
constexpr int ProduceInvoiceRight = KalmoraActionRights::PayorInvoicing;
constexpr int ReproduceRight = KalmoraActionRights::ReproduceInvoices;

void PayorListMessage(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}
} // namespace KalmoraPayorListModuleLocal

namespace PayorListLocal = KalmoraPayorListModuleLocal;

// ---------------------------------------------------------------------------

void TKalmoraPayor::SetStyle(int AInvoiceStyleID)
{
    // A negative ID is not looked up, and an ID for which no style class is found ends as -1 too.
    // FInvoiceStyleID therefore holds either a known style or -1.
    const TKalmoraInvoiceStyleClass *style = AInvoiceStyleID >= 0 ? FindInvoiceStyleClass(AInvoiceStyleID) : nullptr;
    FInvoiceStyleID = style ? AInvoiceStyleID : -1;
    // The mode decides which styles may be invoiced together. No style, or a style without a Group
    // function, gives 0, so such payors match one another but not a payor whose style returns,
    // say, 2.
    FCompatibleMode = style && style->Group ? style->Group() : 0;
}

// ---------------------------------------------------------------------------

TKalmoraPayorCriteriaDialogForm::TKalmoraPayorCriteriaDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPayorCriteriaDialogForm"));
    setWindowTitle(QStringLiteral("Flag Payor(s) by Invoice style/Kind"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    AddDialogTitleStrip(this, root, QStringLiteral("Find Payor(s) by Invoice style/Kind"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 12, 8);
    root->addLayout(grid);
    int row = 0;
    // Makes one labelled combo per grid row and moves row on, so the order of the calls below is
    // the order on screen. ALabel hands the label back where the form needs it later, as for the
    // clearing house.
    const auto combo = [&](const char *AName, const char *ACaption, QLabel **ALabel = nullptr) {
        auto *c = new TKComboBox(this);
        auto *label = KalmoraCaptionFor(c, QString::fromLatin1(ACaption));
        c->setObjectName(QString::fromLatin1(AName));
        c->SetStyle(kbsDropdownList);
        c->setMinimumWidth(240);
        c->OnChange = [this](QObject *) { ComboChange(); };
        grid->addWidget(label, row, 0);
        grid->addWidget(c, row++, 1);
        if (ALabel)
            *ALabel = label;
        return c;
    };
    cbxInvoiceStyle = combo("cbxInvoiceStyle", "Flag payors with invoice style");
    cbxKind = combo("cbxKind", "Flag payors with kind");
    cbxNetworks = combo("cbxNetworks", "Flag payors with network");
    cbxClearingHouses = combo("cbxClearingHouses", "Flag payors with clearing house", &lblClearingHouses);
    const TKalmoraDialogButtons row2 = AddDialogFootButtons(this, root);
    btnOK = row2.OK;
    btnCancel = row2.Cancel;
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    if (btnCancel)
        connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Fills the combos from the lookups and leaves all four blank. Setting items and values could call
// OnChange combo by combo, so FUpdating holds ComboChange back until the end, where one call sets
// the OK button for the blank state.
void TKalmoraPayorCriteriaDialogForm::LoadItems()
{
    using namespace KalmoraPayorListModuleLocal;
    FUpdating = true;
    cbxInvoiceStyle->SetItems(InvoiceStyleLines());
    cbxKind->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("PayorBillingKind"), {KalmoraPracticeCountry()})));
    cbxNetworks->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("NetWorks"))));
    cbxClearingHouses->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("ClearingHouses"), {8})));
    for (TKComboBox *c : {cbxInvoiceStyle, cbxKind, cbxNetworks, cbxClearingHouses})
        c->SetAsValue(QString());
    cbxClearingHouses->setVisible(true);
    lblClearingHouses->setVisible(true);
    FUpdating = false;
    ComboChange();
}

void TKalmoraPayorCriteriaDialogForm::ComboChange()
{
    if (FUpdating)
        return;
    bool any = false;
    for (TKComboBox *c : {cbxInvoiceStyle, cbxKind, cbxNetworks, cbxClearingHouses})
        any = any || !c->AsValue().isEmpty();
    btnOK->setEnabled(any);
}

// Reloads the combos on each run, so choices from an earlier run are gone. The result is false
// when the dialog ends in any way other than OK.
bool TKalmoraPayorCriteriaDialogForm::Execute(int &InvoiceStyleID, int &Kind, int &Network, int &ClearingHouseID)
{
    InvoiceStyleID = -1;
    Kind = -1;
    ClearingHouseID = -1;
    LoadItems();
    if (ShowModal() != mrOk)
        return false;
    // The blank test comes first so that an empty choice becomes -1 and not whatever number
    // AsInteger makes of it. Picking just a kind with value 3 gives style -1, kind 3, network -1
    // and clearing house -1.
    const auto value = [](TKComboBox *c) { return c->AsValue().isEmpty() ? -1 : c->AsInteger(); };
    InvoiceStyleID = value(cbxInvoiceStyle);
    Kind = value(cbxKind);
    Network = value(cbxNetworks);
    ClearingHouseID = value(cbxClearingHouses);
    return true;
}

// ---------------------------------------------------------------------------

TKalmoraPayorListModule::TKalmoraPayorListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("payor(s)");
}

TKCustomModuleFormClass TKalmoraPayorListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraPayorListModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraPayorListModuleForm::TKalmoraPayorListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
    , FSelectedPayors(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraPayorListModuleForm"));
    setWindowTitle(QStringLiteral("Payor List"));
    BuildOptionBar();
    BuildColumns();
    BuildActions();
    // QComboBox::activated fires on a choice by the user and not on setCurrentIndex, so selecting
    // an entry in code does not start a reload through this connection.
    connect(cbxZones, &QComboBox::activated, this, [this](int) { cbxZonesChange(); });
    edtName->installEventFilter(this);
    connect(edtName, &QLineEdit::returnPressed, this, [this] {
        if (!edtName->text().trimmed().isEmpty())
            SearchByPayor(edtName->text().trimmed());
    });
}

// The name search and the zone filter above the list.
void TKalmoraPayorListModuleForm::BuildOptionBar()
{
    gbxOptionBar = KalmoraCodeTables::NewOptionBar(Panel1, QStringLiteral("gbxOptionBar"));
    auto *bar = qobject_cast<QHBoxLayout *>(gbxOptionBar->layout());
    edtName = new QLineEdit(gbxOptionBar);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    edtName->setMinimumWidth(200);
    KalmoraAddCaptioned(bar, QStringLiteral("Name:"), edtName);
    bar->addStretch();
    lblZone = new QLabel(QStringLiteral("ZONE:"), gbxOptionBar);
    lblZone->setObjectName(QStringLiteral("lblZone"));
    cbxZones = new QComboBox(gbxOptionBar);
    cbxZones->setObjectName(QStringLiteral("cbxZones"));
    cbxZones->setPlaceholderText(QStringLiteral("<All Zones>"));
    cbxZones->setMinimumWidth(180);
    lblZone->setBuddy(cbxZones);
    bar->addWidget(lblZone);
    bar->addWidget(cbxZones);
}

void TKalmoraPayorListModuleForm::BuildColumns()
{
    using namespace KalmoraPayorListModuleLocal;
    const auto text = [this](const char *AName, const char *AField) {
        auto *c = grdList->AddColumn<TKDBTextColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        return c;
    };
    const auto phone = [this](const char *AName, const char *AField) {
        auto *c = grdList->AddColumn<TKDBPhoneColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->SetWidth(105);
        return c;
    };
    colFullName = text("colFullName", "COMPANY_NAME");
    colFullName->SetOptions(colFullName->Options() + kcoAutoSize);
    colStreet = text("colStreet", "STREET");
    colStreet->SetWidth(150);
    colCity = text("colCity", "CITY");
    colCity->SetWidth(100);
    colRegion = text("colRegion", "REGION");
    colRegion->SetWidth(80);
    colWorkPhone = phone("colWorkPhone", "WORK_PHONE");
    colFax = phone("colFax", "FAX");
    colZone = grdList->AddColumn<TKDBComboBoxColumn>();
    colZone->setObjectName(QStringLiteral("colZone"));
    colZone->SetFieldName(QStringLiteral("ZONE_ID"));
    colZone->SetWidth(80);
    InitColumns(Contact, QStringLiteral("PAYOR"));
    colFax->Header()->SetCaption(QStringLiteral("Fax"));
    colZone->Header()->SetCaption(QStringLiteral("Zone"));
    colFullName->SetWidth(200); // a whole payor name before the rest fills it
    if (GlobalSettings() && !GlobalSettings()->RegionCaption().isEmpty())
        colRegion->Header()->SetCaption(GlobalSettings()->RegionCaption());
    if (KalmoraGlobalResources && !KalmoraGlobalResources->imgStatus.isEmpty())
        colStatus->SetImages(KalmoraGlobalResources->imgStatus);
    // The status cell shows no stored field: its text is worked out from the row by NeedsCare, "1"
    // for a row that needs care and "-1" for one that does not. During an update the rows may be
    // changing, so the text stays as it came.
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        if (!IsUpdating())
            AText = NeedsCare(ARow) ? QStringLiteral("1") : QStringLiteral("-1");
    };
    grdList->SetOptions({kgoColumnMoving, kgoGrid, kgoHeader, kgoMultiSelect, kgoSelectRow});
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Assigning OnAfterChangeRow replaces any earlier handler, so grdListAfterChangeRow is called
    // here first and the payor list's own reaction follows.
    grdList->OnAfterChangeRow = [this](QObject *S, int Old) {
        grdListAfterChangeRow(S, Old);
        CurrentRowChanged();
    };
    grdList->OnChangingRow = [this](QObject *, TKShiftState, int, int &ANewRow) {
        // Ctrl+arrows walk the search hits, not the rows.
        if ((QApplication::keyboardModifiers() & Qt::ControlModifier) && SearchResults()->Count() > 0)
            ANewRow = -1;
    };
}

// The list base's actions named for payors, then the payor list's own rows.
void TKalmoraPayorListModuleForm::BuildActions()
{
    using namespace KalmoraPayorListModuleLocal;
    actNewRecord->SetCaption(QStringLiteral("New payor"));
    actSelectCurrent->SetCaption(QStringLiteral("Flag current payor"));
    actDeselectCurrent->SetCaption(QStringLiteral("Unflag current payor"));
    actSelectAll->SetCaption(QStringLiteral("Flag all payors"));
    actDeselectAll->SetCaption(QStringLiteral("Unflag all payors"));
    actPrint->SetCaption(QStringLiteral("Print selected payor listing"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected payor(s)"));
    // The list base's delete action gets no key because grdListKeyDown handles Delete itself and
    // runs the action made below in its place.
    actDeleteRecords->setShortcut(QKeySequence());
    actNewRecord->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Offers(KalmoraScreenActions::PayorListNew)); };
    actNewRecord->OnExecute = [this](TCustomAction *) { OpenPayor(-1); };
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(KalmoraScreens::PayorListingReport, KALMORA_PERMISSION_ACCESS, -1)); };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("PayorListing")); };
    // The views of the current payor.
    const auto onRow = [this](int ARight) -> std::function<bool()> {
        return [this, ARight] { return !grdList->IsEmpty() && grdList->hasFocus() && Granted(ARight, KALMORA_PERMISSION_ACCESS, -1); };
    };
    const auto opens = [this](const TKalmoraScreenAction &AEntry) -> std::function<bool()> {
        // The closure keeps the entry's address, not a copy, so the entry passed in has to outlive
        // the form's actions; a temporary would leave the address dangling.
        return [this, entry = &AEntry] { return !grdList->IsEmpty() && grdList->hasFocus() && Offers(*entry); };
    };
    const auto forCurrent = [this](std::function<void(int AID)> AOpen) -> std::function<void()> {
        return [this, AOpen] {
            if (CurrentID() > 0)
                AOpen(CurrentID());
        };
    };
    // AddActionRows fills this through its address; it is null until then, so its handlers are set
    // after the call. The pointer can be local because grdListKeyDown finds the action again by
    // its name, "actDeletePayors", which must therefore stay as it is.
    TCustomAction *deleteLast = nullptr;
    AddActionRows(actPublics,
                  {
                      {&actSelectByFilter, "actSelectByFilter", "Select payor by criteria", "Select payors by criteria",
                       -1, nullptr, [this] { SelectByCriteria(); }},
                      {&actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements",
                       "Print account statements", -1,
                       [this] {
                           return Selections()->Count() > 0
                                  && Granted(KalmoraScreens::AccountStatementsReport, KALMORA_PERMISSION_ACCESS, -1);
                       },
                       [this] { PrintAccountStatements(Selections()->CommaText(), QString(), -1, -1); }},
                      {&actPrintLabels, "actPrintLabels", "Print payor label(s)", "Print payor label(s)", -1,
                       [this] {
                           return Selections()->Count() > 0
                                  && Granted(KalmoraScreens::PayorLabelsReport, KALMORA_PERMISSION_ACCESS, -1);
                       },
                       [this] { PrintLabels(Selections()->CommaText(), QString(), QStringLiteral("N")); }},
                      {&actSearch, "actSearch", "Search", "Search", -1, nullptr, [this] { edtName->setFocus(); },
                       QKeySequence(Qt::Key_F3), false},
                      {nullptr, "Sep3", "-", nullptr, -1, nullptr, nullptr},
                      {&actProduceInvoice, "actProduceInvoice", "Produce Invoice(s)...", "Produce Invoice(s)...", -1,
                       [this] {
                           return Selections()->Count() > 0 && !grdList->IsEmpty() && grdList->hasFocus()
                                  && Granted(ProduceInvoiceRight, KALMORA_PERMISSION_ACCESS, -1);
                       },
                       [this] { ProduceFlaggedInvoices(); }, QKeySequence(Qt::Key_F11)},
                      {nullptr, "Sep4", "-", nullptr, -1, nullptr, nullptr},
                      {&actActivityByServices, "actActivityByServices", "Activity by Services", "Activity by Services",
                       -1, opens(KalmoraScreenActions::PayorListActivityByServices),
                       forCurrent([this](int AID) { OpenPayorServices(AID, QString()); }), QKeySequence(Qt::Key_F5)},
                      {&actActivityByInvoices, "actActivityByInvoices", "Activity by Invoices", "Activity by Invoices",
                       -1, opens(KalmoraScreenActions::PayorListActivityByInvoices),
                       forCurrent([this](int AID) { OpenPayorInvoices(AID, QString()); }), QKeySequence(Qt::Key_F6)},
                      {&actActivityByPayment, "actActivityByPayment", "Activity by Payment", "Activity by Payment", -1,
                       opens(KalmoraScreenActions::PayorListActivityByPayment),
                       forCurrent([this](int AID) { OpenPayorPayments(AID, QString()); })},
                      {&actPayorContactLogs, "actPayorContactLogs", "Payor Contact Logs", "Contact Logs", -1,
                       onRow(KalmoraScreens::ContactLogs), forCurrent([this](int AID) { OpenContactLogs(AID); })},
                      {&actDocuments, "actDocuments", "Payor Documents", "Payor Documents", -1,
                       onRow(KalmoraScreens::PayorActivityByDocument), forCurrent([this](int AID) {
                           LaunchGranted(KalmoraScreens::PayorActivityByDocument, {QStringLiteral("ContactID")}, {AID});
                       })},
                      // The delete goes last, after a separator.
                      {nullptr, "Sep5", "-", nullptr, -1, nullptr, nullptr},
                      {&deleteLast, "actDeletePayors", "Delete selected payor(s)", "Delete selected payor(s)", -1,
                       nullptr, nullptr},
                  });
    actSelectByFilter->OnUpdate = [this](TCustomAction *A) { actSelectAllUpdate(A); };
    // Payors are deleted with the payor record's delete right, not the list's.
    deleteLast->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Module()
                      && Granted(PayorRecord, KALMORA_PERMISSION_DELETE, -1));
    };
    // The state is refreshed just before the run, because flags or the permission may have changed
    // since the last update; a call by key could otherwise act on an outdated state.
    deleteLast->OnExecute = [this](TCustomAction *A) {
        A->Update();
        if (A->isEnabled())
            actDeleteRecordsExecute(A);
    };
    actDeleteRecords->SetVisible(false);
}

TKalmoraPayorListModuleForm::~TKalmoraPayorListModuleForm()
{
    // The field is a child widget, deleted by the base destructors after this class's part of the
    // form is gone. Taking the filter off now keeps late focus events of the field from being sent
    // to a half-destroyed form.
    if (edtName)
        edtName->removeEventFilter(this);
}

// ---- view ------------------------------------------------------------------------

int TKalmoraPayorListModuleForm::ZoneContext() const
{
    TKCustomModule *m = Module();
    return m ? m->GetContexts(QStringLiteral("ZoneID")).toInt() : 0;
}

void TKalmoraPayorListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraPayorListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Forgets the payor whose notes were shown last, so that CurrentRowChanged shows them anew
    // even when the same payor becomes current.
    FNotePayorID = -1;
    // While the update is on, CurrentRowChanged and cbxZonesChange return at once. EndUpdate has
    // to come before SearchAll, or a row change caused by loading would pass without notes and key
    // information.
    BeginUpdate();
    try {
        const QStringList zones = VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("ZONE")}));
        colZone->Items = zones;
        gbxOptionBar->setVisible(true);
        lblZone->setVisible(!zones.isEmpty());
        cbxZones->setVisible(!zones.isEmpty());
        // With no zones the combo is hidden, and a zone left in the context would go on filtering
        // the list with no visible way to undo it.
        if (zones.isEmpty() && Module())
            Module()->SetContexts(QStringLiteral("ZoneID"), 0);
        colZone->SetVisible(ZoneContext() <= 0 && !zones.isEmpty());
        const QSignalBlocker block(cbxZones);
        cbxZones->clear();
        cbxZones->addItem(QStringLiteral("<All Zones>"), 0);
        for (const QString &line : zones) {
            QString name, value;
            ParseOption(line, name, value);
            cbxZones->addItem(name, value.toInt());
        }
        // findData gives -1 for a zone that is not in the list, and max turns this into 0, the
        // <All Zones> entry. With zones 3 and 5 the entries have indexes 0, 1 and 2: context 5
        // selects 2, context 9 selects 0.
        cbxZones->setCurrentIndex(std::max(0, cbxZones->findData(ZoneContext())));
    } catch (...) {
        // A failed zone lookup still ends the update and loads the payors before the error goes on
        // to the caller; without EndUpdate the form would keep ignoring row changes.
        EndUpdate();
        SearchAll();
        throw;
    }
    EndUpdate();
    SearchAll();
}

void TKalmoraPayorListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    TKCustomModule *m = Module();
    // With a payor to return to, the focus goes to the grid. Focusing the name field makes
    // eventFilter drop the search and set the context ID to -1, so that must not happen while
    // ContextID names a payor.
    const int context = m ? m->GetContexts(QStringLiteral("ContextID")).toInt() : -1;
    if (context <= 0 && edtName->isVisible() && edtName->isEnabled())
        edtName->setFocus();
    else if (grdList->isVisible())
        grdList->setFocus();
}

void TKalmoraPayorListModuleForm::SearchAll()
{
    TKCustomModule *m = Module();
    if (!m)
        return;
    // Search kind 0 with an empty text marks the plain list; SearchByPayor sets 1 and the text.
    // The query below is narrowed by zone alone, where 0 stands for all zones.
    m->SetContexts(QStringLiteral("SearchBy"), 0);
    m->SetContexts(QStringLiteral("SearchContext"), QString());
    OpenList(QStringLiteral("List.Payor"),
             OpenQuery(PayorListLocal::Contact, QStringLiteral("PAYOR"), {QStringLiteral("ZoneID")}, {ZoneContext()}), true);
    LocateContextID(QStringLiteral("ID"));
}

void TKalmoraPayorListModuleForm::cbxZonesChange()
{
    if (IsUpdating() || !Module() || cbxZones->currentIndex() < 0)
        return;
    // The zone goes into the context before Update, since the list query takes it from there. Hits
    // and flags are dropped because they may name payors outside the new zone, and invoicing would
    // then include payors the user no longer sees.
    Module()->SetContexts(QStringLiteral("ZoneID"), cbxZones->currentData().toInt());
    ClearSearchResults();
    ClearSelections();
    Module()->Update();
}

int TKalmoraPayorListModuleForm::CurrentID() const
{
    return grdList->IsEmpty() ? -1 : RowID(grdList->CurrentRow()).toInt();
}

void TKalmoraPayorListModuleForm::CurrentRowChanged()
{
    if (IsUpdating() || grdList->IsEmpty())
        return;
    // The context follows the row on each call, but notes and key information are shown when the
    // payor really changes: a reload that lands on the same payor 12 stops at the comparison with
    // FNotePayorID.
    const int id = CurrentID();
    SetContextID(id);
    if (id == FNotePayorID)
        return;
    FNotePayorID = id;
    if (UserSettings() && UserSettings()->ShowNotesInListView())
        ShowNotes(id, QStringLiteral("PA"), -1);
    ShowKeyInformation(id, -1);
}

// True when the postal code does not fit its country's format or a phone or fax number fails its
// check. An empty postal code and a country without a mask both leave mask empty, and the postal
// test then raises nothing.
bool TKalmoraPayorListModuleForm::NeedsCare(int ARow) const
{
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return false;
    const QString postal = grdList->FieldByName(QStringLiteral("POSTAL_CODE"), ARow).trimmed();
    const QString mask = postal.isEmpty() ? QString()
                                          : PostalCodeFormat(grdList->FieldByName(QStringLiteral("COUNTRY_ID"), ARow).toInt());
    return (!mask.isEmpty() && MatchEditMask(mask, postal) > 0)
           || !IsValidPhoneNumber(grdList->FieldByName(QStringLiteral("WORK_PHONE"), ARow))
           || !IsValidPhoneNumber(grdList->FieldByName(QStringLiteral("FAX"), ARow));
}

// ---- search and keys ---------------------------------------------------------------

void TKalmoraPayorListModuleForm::SearchByPayor(const QString &AText)
{
    TKCustomModule *m = Module();
    if (!m)
        return;
    m->SetContexts(QStringLiteral("SearchBy"), 1);
    m->SetContexts(QStringLiteral("SearchContext"), AText);
    ClearSearchResults();
    const QStringList hits = VarToLines(CallFunc(PayorListLocal::Contact, QStringLiteral("SearchContactByName"),
                                                            {AText.toUpper(), QStringLiteral("PA"), ZoneContext()}));
    // Hits are IDs as text, and grdListKeyDown looks for RowID among them by text, so blanks
    // around a hit would keep it from being found there.
    for (const QString &hit : hits)
        SearchResults()->Add(hit.trimmed());
    // Without a hit the focus goes back to the name field for another try; if the field had lost
    // the focus, eventFilter empties it on the way in.
    if (!SearchFirst() && edtName->isVisible())
        edtName->setFocus();
}

// Entering the name field starts afresh: hits, text, current payor and notes go. Leaving it with
// text in it runs the search. The field's events are passed on (false), while on the grid a
// handled key or a double click is consumed (true), so that the grid does not act on it as well.
bool TKalmoraPayorListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == edtName) {
        if (AEvent->type() == QEvent::FocusIn) {
            ClearSearchResults();
            edtName->clear();
            SetContextID(-1);
            ShowNotes(-1, QStringLiteral("PA"), -1);
            ShowKeyInformation(-1, -1);
        } else if (AEvent->type() == QEvent::FocusOut && !edtName->text().trimmed().isEmpty()) {
            SearchByPayor(edtName->text().trimmed());
        }
        return false;
    }
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(AEvent);
            bool handled = false;
            grdListKeyDown(k->key(), k->modifiers(), handled);
            if (handled)
                return true;
        } else if (AEvent->type() == QEvent::MouseButtonDblClick) {
            // Only a double click on a payor's row opens him: one on the empty
            // space below the rows, or on the header, opens nothing.
            const QPoint at = static_cast<QMouseEvent *>(AEvent)->position().toPoint();
            const bool onRow =
                grdList->GetAreaAtPos(at) == kgaBody && grdList->GetRowAtPos(at.x(), at.y()) < grdList->RowCount();
            if (onRow && !IsUpdating() && CurrentID() > 0)
                OpenCurrentPayor();
            return true;
        }
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

// Sets AHandled for the keys it takes and leaves it alone for the rest, which eventFilter then
// passes to the base. On an empty grid or during an update it takes none.
void TKalmoraPayorListModuleForm::grdListKeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool &AHandled)
{
    if (IsUpdating() || grdList->IsEmpty())
        return;
    if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
        OpenCurrentPayor();
        AHandled = true;
    } else if (AKey == Qt::Key_Delete) {
        // Through the action, so that its rule decides before anything is asked.
        if (TCustomAction *del = findChild<TCustomAction *>(QStringLiteral("actDeletePayors")))
            del->Execute();
        AHandled = true;
    } else if ((AKey == Qt::Key_Up || AKey == Qt::Key_Down) && (AModifiers & Qt::ControlModifier)
               && !(QApplication::mouseButtons() & Qt::LeftButton) && SearchResults()->Count() > 0) {
        // The row the user stands on, when it is a hit, is where the step starts.
        const int at = SearchResults()->IndexOf(RowID(grdList->CurrentRow()));
        // With hits 5, 9 and 14 and the search at index 0, a click on payor 9 gives at = 1. The
        // search moves there first, so Ctrl+Down goes on to 14 and not to 9 again.
        if (at >= 0 && at != SearchIndex())
            LocateSearchResult(at, false);
        if (AKey == Qt::Key_Up)
            SearchPrevious();
        else
            SearchNext();
        AHandled = true;
    }
}

void TKalmoraPayorListModuleForm::OpenCurrentPayor()
{
    if (CurrentID() > 0)
        OpenPayor(CurrentID());
}

void TKalmoraPayorListModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraListModuleForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [Payor Detail]  <b>Ctrl+Down/Up Arrow</b> [Next/Prev Match]");
}

// ---- flags ------------------------------------------------------------------------------

void TKalmoraPayorListModuleForm::GetSelectionKey(int ARow, QObject *&AObject, QString &AKey)
{
    // The base supplies the key. A row without a key, or one already flagged, needs no new object,
    // so AObject then stays as the base left it.
    TKalmoraListModuleForm::GetSelectionKey(ARow, AObject, AKey);
    if (AKey.isEmpty() || Selections()->IndexOf(AKey) >= 0)
        return;
    // A payor about to be flagged carries its invoice style.
    auto *payor = new TKalmoraPayor(this);
    // A blank or non-numeric style leaves ok false and becomes -1; toInt by itself would return 0,
    // which could pass for a style ID.
    bool ok = false;
    const int style = grdList->FieldByName(QStringLiteral("PRIMARY_INVOICESTYLEID"), ARow).trimmed().toInt(&ok);
    payor->SetStyle(ok ? style : -1);
    AObject = payor;
}

// Keeps FSelectedPayors in step with Selections. Flagging adds the name in upper case with the ID
// packed into the object pointer; unflagging deletes the TKalmoraPayor and then the name entry.
void TKalmoraPayorListModuleForm::SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey)
{
    TKalmoraListModuleForm::SelectionChanged(AIndex, ARow, ASelected, AKey);
    const int id = AKey.toInt();
    if (ASelected) {
        FSelectedPayors->AddObject(grdList->FieldByName(QStringLiteral("DISPLAY_NAME"), ARow).toUpper(),
                                   reinterpret_cast<void *>(quintptr(id)));
        return;
    }
    if (AIndex >= 0 && AIndex < Selections()->Count())
        delete static_cast<QObject *>(Selections()->Objects(AIndex));
    // The entry is looked up by ID and not by name, because two payors may share a name.
    for (int i = FSelectedPayors->Count() - 1; i >= 0; --i)
        if (int(reinterpret_cast<quintptr>(FSelectedPayors->Objects(i))) == id) {
            FSelectedPayors->Delete(i);
            break;
        }
}

// The payor objects are deleted before the base clears Selections, since the pointers to them are
// lost with its entries. FSelectedPayors holds plain IDs in its object pointers, so there is
// nothing to delete behind them.
void TKalmoraPayorListModuleForm::ClearSelections()
{
    FSelectedPayors->Clear();
    for (int i = 0; i < Selections()->Count(); ++i)
        delete static_cast<QObject *>(Selections()->Objects(i));
    TKalmoraListModuleForm::ClearSelections();
}

TKalmoraPayor *TKalmoraPayorListModuleForm::FlaggedPayor(int APayorID) const
{
    const int at = Selections()->IndexOf(QString::number(APayorID));
    return at >= 0 ? qobject_cast<TKalmoraPayor *>(static_cast<QObject *>(Selections()->Objects(at))) : nullptr;
}

// Flags a payor without needing its grid row, as for query results. It fills both lists as a flag
// set in the grid would, and skips an ID already flagged, so a payor who comes up twice in the
// query is invoiced once.
void TKalmoraPayorListModuleForm::AddFlag(int AID, const QString &ADisplayName, int AStyle)
{
    const QString key = QString::number(AID);
    if (Selections()->IndexOf(key) >= 0)
        return;
    auto *payor = new TKalmoraPayor(this);
    payor->SetStyle(AStyle);
    Selections()->AddObject(key, payor);
    FSelectedPayors->AddObject(ADisplayName.toUpper(), reinterpret_cast<void *>(quintptr(AID)));
}

QList<int> TKalmoraPayorListModuleForm::FlaggedPayorsInNameOrder() const
{
    // By name and then ID as a pair: "ACME" with 12 and "ACME1" with 2 are
    // two payors, not one text.
    QList<QPair<QString, int>> payors;
    for (int i = 0; i < FSelectedPayors->Count(); ++i)
        payors.append({FSelectedPayors->Strings(i), int(reinterpret_cast<quintptr>(FSelectedPayors->Objects(i)))});
    // The names were stored in upper case, so case does not affect the order. "ACME" with 12 and
    // "ACME" with 7 are equal by name and come out as 7, 12.
    std::stable_sort(payors.begin(), payors.end(), [](const auto &A, const auto &B) {
        const int c = QString::compare(A.first, B.first);
        return c != 0 ? c < 0 : A.second < B.second;
    });
    QList<int> ids;
    for (const auto &p : payors)
        ids << p.second;
    return ids;
}

bool TKalmoraPayorListModuleForm::ExecuteCriteriaDialog(int &InvoiceStyleID, int &Kind, int &Network, int &ClearingHouseID)
{
    if (CriteriaDialog)
        return CriteriaDialog(InvoiceStyleID, Kind, Network, ClearingHouseID);
    TKalmoraPayorCriteriaDialogForm dialog(this);
    return dialog.Execute(InvoiceStyleID, Kind, Network, ClearingHouseID);
}

void TKalmoraPayorListModuleForm::SelectByCriteria()
{
    int style = -1, kind = -1, network = -1, house = -1;
    if (!ExecuteCriteriaDialog(style, kind, network, house))
        return;
    // Cleared after OK and not before, so that Cancel keeps the present flags; the payors found
    // replace them and are not added to them.
    ClearSelections();
    ClearSearchResults();
    // The unique_ptr takes over the data set and frees it on leaving the method, also through an
    // exception. A null result flags no payor.
    std::unique_ptr<TDataSet> rows(OpenQuery(PayorListLocal::Contact, QStringLiteral("SearchPayorByInvoiceStyleKind"),
                                             {QStringLiteral("InvoiceStyleID"), QStringLiteral("Kind"), QStringLiteral("Network"),
                                              QStringLiteral("ClearingHouseID")},
                                             {style, kind, network, house}));
    if (rows) {
        if (!rows->Active())
            rows->Open();
        // A style picked in the dialog holds for all rows found. Otherwise the row's own
        // INVOICESTYLE_ID is taken, with -1 for null: asking for a kind alone leaves style at -1,
        // so a row with style 6 is flagged with 6.
        for (rows->First(); !rows->Eof(); rows->Next())
            AddFlag(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                    rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                    style >= 1 ? style
                               : (rows->FieldByName(QStringLiteral("INVOICESTYLE_ID"))->IsNull()
                                      ? -1
                                      : rows->FieldByName(QStringLiteral("INVOICESTYLE_ID"))->AsInteger()));
    }
    grdList->update();
    const QList<int> ordered = FlaggedPayorsInNameOrder();
    if (!ordered.isEmpty() && grdList->isEnabled()) {
        SetContextID(ordered.first());
        LocateContextID(QStringLiteral("ID"));
        grdList->setFocus();
    }
    UpdateStatusText();
}

// ---- invoicing and reprinting ---------------------------------------------------------------

void TKalmoraPayorListModuleForm::ProduceFlaggedInvoices()
{
    using namespace KalmoraPayorListModuleLocal;
    if (Selections()->Count() == 0)
        return;
    const auto payorAt = [this](int AIndex) { return qobject_cast<TKalmoraPayor *>(static_cast<QObject *>(Selections()->Objects(AIndex))); };
    int candidate = Selections()->Strings(0).toInt();
    TKalmoraPayor *first = payorAt(0);
    // The first payor's mode is the yardstick for the rest. Styles may differ as long as the modes
    // agree: styles 3, 5 and 3, all of mode 2, pass, but style drops to -1 at the 5 and stays
    // there, so no single style goes into the dialog.
    const int mode = first ? first->CompatibleMode() : 0;
    int style = first ? first->InvoiceStyleID() : -1;
    for (int i = 1; i < Selections()->Count(); ++i) {
        TKalmoraPayor *p = payorAt(i);
        if ((p ? p->CompatibleMode() : 0) != mode) {
            PayorListMessage(mtError, QStringLiteral("Produce Invoice(s)"), QStringLiteral("Incompatible Invoice Styles"),
                             QStringLiteral("You have selected Invoice Styles that cannot be prepared at the same time. "
                                            "Please try again"));
            return;
        }
        if ((p ? p->InvoiceStyleID() : -1) != style)
            style = -1;
    }
    // A single payor is checked for unbilled services first, and a false answer ends the method
    // before the dialog opens. With several flagged the check is skipped and -1 goes to the
    // dialog, as there is no one payor to name.
    if (Selections()->Count() > 1)
        candidate = -1;
    else if (!CheckUnbilledServicesByParty(candidate))
        return;
    int division = -1, billing = LoginUser() ? LoginUser()->BillingLocationID() : -1, service = -1, provider = -1,
        feeType = -1, dateOption = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    const QList<int> payors = FlaggedPayorsInNameOrder();
    if (!ExecutePayorInvoiceDialog(candidate, QString(), style, division, billing, service, provider, dateOption, start, end,
                                   invoiceDate, note, feeType))
        return;
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while invoicing..."), 0, int(payors.size()),
                                          payors.size() > 1);
    // Automatic logout is switched off for the length of the run, so that a long batch is not cut
    // short, and is switched on again on both ways out: after the loop and before the rethrow.
    CallFunc(QString(), QStringLiteral("AutoLogout"), {false});
    QStringList lines;
    int batch = -1;
    try {
        // One batch number covers all payors of the run. It goes into each ProcessPayorInvoice
        // call, and PrintInvoices gets it at the end.
        batch = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CreateInvoiceBatch"),
                                  {QString(), QStringLiteral("I")}));
        for (int payor : payors) {
            if (payor > 0) {
                const QString answer = VarToStr(CallFunc(
                    QLatin1String(KalmoraServiceNames::Invoice), QStringLiteral("ProcessPayorInvoice"),
                    {batch, payor, -1, division, provider, QString(), dateOption, start, end, invoiceDate, style, billing,
                     service, ProduceInvoiceRight, note, feeType}));
                if (!answer.trimmed().isEmpty())
                    lines << answer.trimmed();
            }
            // Stands outside the ID test so that the display advances once per payor, up to the
            // count given to BeginWait.
            if (KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
        }
    } catch (...) {
        // An error in the middle stops the loop: the payors after it are not processed and nothing
        // is printed. The wait display and automatic logout are restored first, then the error
        // goes on to the caller.
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
        CallFunc(QString(), QStringLiteral("AutoLogout"), {true});
        throw;
    }
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait();
    CallFunc(QString(), QStringLiteral("AutoLogout"), {true});
    if (UserSettings() && UserSettings()->ShowNotesInListView() && FNotePayorID > 0)
        ShowNotes(FNotePayorID, QStringLiteral("PA"), -1);
    // Printing uses the billing location, or the service location when no billing one is set:
    // billing -1 with service 4 gives 4. The final false belongs to new invoices; the reprint
    // passes true.
    PrintInvoices(batch, billing < 1 ? service : billing, lines.join(QStringLiteral("\r\n")), false);
}

void TKalmoraPayorListModuleForm::ReprintFlaggedInvoices()
{
    using namespace KalmoraPayorListModuleLocal;
    int mode = -1, division = -1, location = -1;
    QDate from, to;
    QString first, last;
    bool byNumber = false;
    if (Selections()->Count() == 0
        || !ExecuteInvoiceReprintDialog(mode, from, to, first, last, division, location, byNumber))
        return;
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while gathering the data..."));
    QStringList lines;
    try {
        for (int payor : FlaggedPayorsInNameOrder()) {
            QVariant answer;
            // Mode 0 asks by date range and mode 1 by invoice number range, payor by payor in name
            // order. For another mode no lookup is made and answer stays unset.
            if (mode == 0)
                answer = CallFunc(Lookup, QStringLiteral("InvoicesByDate"), {payor, from, to, division, location, -1});
            else if (mode == 1)
                answer = CallFunc(Lookup, QStringLiteral("InvoicesByNumber"), {payor, first, last, division, location, -1});
            lines << VarToLines(answer);
        }
    } catch (...) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
        throw;
    }
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait();
    if (lines.isEmpty()) {
        PayorListMessage(mtError, QStringLiteral("Reproduce Invoice(s)"), QStringLiteral("Failed to reproduce Invoice(s)!"),
                         QStringLiteral("Can not find any invoice."));
        return;
    }
    // Up to here the lines are grouped by payor in name order; the sort by number runs over the
    // whole list and can mix the payors.
    if (byNumber)
        SortInvoiceLinesByNumber(lines);
    // A reprint has no batch of its own, so -1 goes in its place and the gathered lines stand for
    // the invoices.
    PrintInvoices(-1, location, lines.join(QStringLiteral("\r\n")), true);
}

QVariant TKalmoraPayorListModuleForm::ProduceInvoices(const QVariantList &Args)
{
    // A first argument of -1 is a question, not an order: the answer tells whether invoices can be
    // produced now, and none are. The action is refreshed first, so the answer follows the present
    // flags, focus and permission. Other calls run the action.
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1) {
        actProduceInvoice->Update();
        return actProduceInvoice->isEnabled();
    }
    return actProduceInvoice->Execute();
}

QVariant TKalmoraPayorListModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    // The same question by -1, answered here straight from the flags and the right.
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1)
        return Selections()->Count() > 0 && Granted(PayorListLocal::ReproduceRight, KALMORA_PERMISSION_ACCESS, -1);
    ReprintFlaggedInvoices();
    return true;
}

// ---- deleting and saving ------------------------------------------------------------------------

bool TKalmoraPayorListModuleForm::DeleteRecords(const QString &AIDs)
{
    const bool result = TKalmoraListModuleForm::DeleteRecords(AIDs);
    if (!Module() || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the payor(s)?")))
        return result;
    // Empty parts are skipped, so "12,15," counts as 2. The service's answer is taken as the
    // number archived: 1 against 2 brings up the warning, whose reasons are a fixed text and do
    // not come from the service.
    const int asked = int(AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const int archived = VarToInt(CallFunc(PayorListLocal::Contact, QStringLiteral("ArchivePartyRecord"), {AIDs}));
    if (archived < asked)
        PayorListLocal::PayorListMessage(mtWarning, QStringLiteral("Delete Payor(s)"), QStringLiteral("Failed to Delete Payor(s)!"),
                                         QStringLiteral("Possible Reason(s):\r\n\r\n1) Payor(s) has unbilled service(s), "
                                                        "or\r\n2) Payor(s) has unpaid invoice(s), or\r\n3) Payor(s) has "
                                                        "overpayments."));
    return true;
}

void TKalmoraPayorListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // The base runs first and its verdict is then overruled; the other way round, the base could
    // allow the sending again. ClearChanges then drops the pending edits so that they do not
    // linger.
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The list shows; it never sends what the grid holds.
    AAllow = false;
    ClearChanges();
}

namespace {
// A namespace-scope object whose constructor runs at program start to register the module, so no
// other code has to name it. The unnamed namespace keeps it private to this source file.
const TKalmoraModuleRegistrar<TKalmoraPayorListModule> PayorListRegistrar;
} // namespace
