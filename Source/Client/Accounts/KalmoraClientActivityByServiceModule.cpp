/*
 * Shows a client's activity as a two-level grid, services and an unapplied-payments header on top
 * with their lines beneath, and lets the user flag rows. LoadTransactions queries the chosen
 * incident; each record becomes a transaction owned by FTransactions, and FRowTransactions leads
 * from grid row to transaction. A flag lives in three places kept in step by SetFlag: the
 * selection cell, the row key in FFlaggedRows, and a per-type list of IDs with raw pointers. A
 * reload detaches those pointers, rebuilds the rows and drops what did not return, with FLoading
 * silencing events meanwhile. Incident, option and expansion live in the module.
 */
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "FieldValue.h"

#include "Accounts/KalmoraTransactionKindImages.h"
#include "FieldFormat.h"

#include "Colors.h"
#include "DB.h"
#include "Finally.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraClientHeader.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraClientActivityByServiceModuleLocal {
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The text in the selection cell is the flag itself: Flagged compares it exactly, so both values
// must be written through these constants. NoFlag also serves the status column for rows that show
// no picture.
const QString Flag = QStringLiteral("2");
const QString NoFlag = QStringLiteral("-1");
// Colours are BGR (TColor): RGB C8 D0 DF and A3 AF C9 by colour index, E5 E9
// F0 top rows, EC EF F4 child rows, the option bar and the grid.
constexpr TColor IndexColors[2] = {0xDFD0C8, 0xC9AFA3};
constexpr TColor TopRowColor = 0xF0E9E5;
constexpr TColor ChildRowColor = 0xF4EFEC;
constexpr int StatusCommentImage = 5;

// Column positions.
enum {
    // The order must match the AddColumn calls in BuildTransactionsGrid, since cells are addressed
    // by these positions. Code also relies on ranges: cCharged to cDue are the money columns,
    // FillRow clears from cStatus up, and DrawWarning takes cColumnCount - 1 as the last column,
    // so a column added after cDue would move the warning mark.
    cTreeNode, cSelection, cStatus, cTransactionType, cDate, cChargedTo, cQuantitySummary, cQty, cUnits, cDuration,
    cVisits, cCode, cDescription, cProvider, cCharged, cBilled, cAdjustments, cPaid, cDue, cColumnCount
};

QString DateText(const QDate &ADate)
{
    return FieldFormat::DisplayDate(ADate);
}

// Plain text of the amount as stored in a cell. DisplayText parses it back into a Currency and
// applies the money format only when drawing, so no currency sign or grouping belongs here.
QString Number(const Currency &AValue)
{
    return AValue.ToString();
}

// A row's key: its kind and ID under the kinds and IDs of the rows above it.
QString RowKey(const TKalmoraTransaction *ATransaction)
{
    // Walks from the row up to its top row and puts each step in front, so the top row comes
    // first. A line of type F and ID 7 under a service of type S and ID 50 gives "S:50/F:7", while
    // the same line under service 51 gives "S:51/F:7". That keeps apart rows that share an ID.
    QStringList path;
    for (const TKalmoraTransaction *t = ATransaction; t; t = t->Parent())
        path.prepend(QStringLiteral("%1:%2").arg(t->TransType).arg(t->ID));
    return path.join(QLatin1Char('/'));
}

} // namespace KalmoraClientActivityByServiceModuleLocal

// ---------------------------------------------------------------------------

TKalmoraClientActivityByServiceModule::TKalmoraClientActivityByServiceModule(QObject *AOwner)
    : TKalmoraCustomActivitiesModule(AOwner)
{
    // The value of the "All" entry in the option combo, and the same fallback LoadTransactions
    // uses when there is no module.
    FOption = QStringLiteral("X");
}

TKCustomModuleFormClass TKalmoraClientActivityByServiceModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraClientActivityByServiceModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraClientActivityByServiceModuleForm::TKalmoraClientActivityByServiceModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomActivitiesModuleForm(AOwner, AParent)
    , FTransactionSelections(std::make_unique<TStringList>())
    , FFeeSelections(std::make_unique<TStringList>())
    , FFeeTaxSelections(std::make_unique<TStringList>())
    , FTransferSelections(std::make_unique<TStringList>())
    , FInvoiceSelections(std::make_unique<TStringList>())
    , FPaymentSelections(std::make_unique<TStringList>())
    , FOverpaymentSelections(std::make_unique<TStringList>())
    , FExpandLevel0(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraClientActivityByServiceModuleForm"));
    setWindowTitle(QStringLiteral("Activities by Service"));
    // Sorted with duplicates ignored, the list acts as a set of expanded top row IDs: adding an ID
    // that is already there changes nothing, so OnExpand can add without looking first.
    FExpandLevel0->SetSorted(true);
    FExpandLevel0->SetDuplicates(dupIgnore);
    FClientName = QStringLiteral("Unknown");
    // The layout has to come first, because BindGrid hangs its handlers on the grid, its columns
    // and the two combos that BuildLayout creates.
    BuildLayout();
    BindGrid();
    BuildActions();
}

TKalmoraClientActivityByServiceModuleForm::~TKalmoraClientActivityByServiceModuleForm()
{
    // The rows point into the transactions; drop them first.
    FRowTransactions.clear();
}

// Null when the form has no module or one of another class, so callers must test the result before
// reading the incident, option or expansion from it.
TKalmoraClientActivityByServiceModule *TKalmoraClientActivityByServiceModuleForm::ServiceModule() const
{
    return qobject_cast<TKalmoraClientActivityByServiceModule *>(Module());
}

// The option bar, grid and panels are built in the order they show.
void TKalmoraClientActivityByServiceModuleForm::BuildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildOptionBar(column);
    BuildTransactionsGrid(column);
    BuildApplyOverpaymentsPanel(column);
    BalloonHint = new TKBalloonHint(this);
    popTransactions = new QMenu(this);
}

void TKalmoraClientActivityByServiceModuleForm::BuildOptionBar(QVBoxLayout *AColumn)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    gbxOptionBar = new QWidget(this);
    gbxOptionBar->setObjectName(QStringLiteral("gbxOptionBar"));
    gbxOptionBar->setAutoFillBackground(true);
    QPalette bar = gbxOptionBar->palette();
    bar.setColor(QPalette::Window, ColorToQColor(ChildRowColor));
    bar.setColor(QPalette::WindowText, Qt::black);
    gbxOptionBar->setPalette(bar);
    auto *barRow = new QHBoxLayout(gbxOptionBar);
    barRow->setContentsMargins(6, 3, 6, 3);
    lblTotalCharges = new QLabel(gbxOptionBar);
    lblTotalCharges->setObjectName(QStringLiteral("lblTotalCharges"));
    // Hidden until UpdateStatus finds a flagged service and visible amount columns.
    lblTotalCharges->setVisible(false);
    // The label takes the room the combos leave; hidden, the spacer does.
    barRow->addWidget(lblTotalCharges, 1);
    barRow->addStretch();
    cbxOption = new TKComboBox(gbxOptionBar);
    barRow->addWidget(KalmoraCaptionFor(cbxOption, QStringLiteral("SHOW:")));
    cbxOption->setObjectName(QStringLiteral("cbxOption"));
    // Each entry is caption=value. The value is what AsValue returns, what the module keeps in
    // FOption, and what goes to the query as its Actived parameter.
    cbxOption->SetItems(QStringList{QStringLiteral("Unpaid/Unbilled=Y"), QStringLiteral("Paid and Billed=N"),
                                    QStringLiteral("All=X")});
    cbxOption->setMinimumWidth(150);
    barRow->addWidget(cbxOption);
    barRow->addSpacing(12);
    cbxIncidents = new TKComboBox(gbxOptionBar);
    barRow->addWidget(KalmoraCaptionFor(cbxIncidents, QStringLiteral("INCIDENT:")));
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    cbxIncidents->setMinimumWidth(260);
    // Draws the entries itself so that the notes StripItemMarkers leaves on closed incidents can
    // show. Setting Handled tells the combo that the entry is already painted.
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        DrawMarkedListItem(*cbxIncidents->Items(), ACanvas, ARect, Selected, Index);
        Handled = true;
    };
    barRow->addWidget(cbxIncidents);
    AColumn->addWidget(gbxOptionBar);
}

void TKalmoraClientActivityByServiceModuleForm::BuildTransactionsGrid(QVBoxLayout *AColumn)
{
    grdTransactions = new TKGrid(this);
    grdTransactions->setObjectName(QStringLiteral("grdTransactions"));
    grdTransactions->SetOptions({kgoFooter, kgoGrid, kgoHeader, kgoMultiSelect, kgoSelectRow});
    // Columns are numbered in the order they are added here, and the column enum depends on it.
    // Insert or move a column only together with its enum entry.
    colTreeNode = grdTransactions->AddColumn<TKTreeColumn>();
    colTreeNode->SetName(QStringLiteral("colTreeNode"));
    colTreeNode->SetWidth(22);
    colSelection = grdTransactions->AddColumn<TKImageColumn>();
    colSelection->SetName(QStringLiteral("colSelection"));
    colSelection->SetWidth(21);
    colStatus = grdTransactions->AddColumn<TKImageColumn>();
    colStatus->SetWidth(21);
    colStatus->Header()->SetCaption(QStringLiteral("!"));
    colTransactionType = grdTransactions->AddColumn<TKImageColumn>();
    colTransactionType->SetWidth(24);
    colTransactionType->SetImages(KalmoraTransactionKindImages());
    // The shared resources may not exist. The selection, status and tree columns then stay without
    // image lists, while the transaction type column has its own source and is not affected.
    if (KalmoraGlobalResources) {
        colSelection->SetImages(KalmoraGlobalResources->imgToolBars);
        colStatus->SetImages(KalmoraGlobalResources->imgStatus);
        colTreeNode->SetImages(KalmoraGlobalResources->imgToolBars);
    }
    const auto text = [this](const char *ACaption, int AWidth) {
        auto *c = grdTransactions->AddColumn<TKTextColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    // Number columns hide zeros when AHideZero is set, which lets FillRow write a plain "0" for a
    // service without items, units, minutes or visits and still show an empty cell.
    const auto number = [this](const char *ACaption, int AWidth, int APrecision, bool AHideZero) {
        auto *c = grdTransactions->AddColumn<TKNumberColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        c->SetPrecision(APrecision);
        c->SetAllowNegative(true);
        c->SetHideWhenZero(AHideZero);
        return c;
    };
    colDate = text("Date", 80);
    colChargedTo = text("Charged To", 160);
    colChargedTo->SetOptions(colChargedTo->Options() + kcoAutoSize);
    colQuantitySummary = text("Quantity", 110);
    colQty = number("Qty", 40, 0, true);
    colUnits = number("Unit(s)", 50, 0, true);
    colDuration = number("Min(s)", 50, 0, true);
    colVisits = number("Visit(s)", 50, 0, true);
    colCode = text("Code", 70);
    colDescription = text("Description", 220);
    colDescription->Footer()->SetCaption(QStringLiteral("<  TOTALS  >"));
    colProvider = text("Provider", 140);
    // The amounts are text columns rather than number columns, because whether a zero shows
    // depends on the kind of row. DisplayText decides that, and the right alignment a number would
    // have is set by hand below.
    colCharged = text("Charged", 80);
    colBilled = text("Billed", 80);
    colAdjustments = text("Adjust", 80);
    colPaid = text("Paid", 80);
    colDue = text("Due", 80);
    for (TKTextColumn *c : {colCharged, colBilled, colAdjustments, colPaid, colDue}) {
        c->SetAlignment(taRightJustify);
        c->Footer()->SetAlignment(taRightJustify);
    }
    colSelection->SetOptions(colSelection->Options() + kcoCanClick);
    AColumn->addWidget(grdTransactions, 1);
}

void TKalmoraClientActivityByServiceModuleForm::BuildApplyOverpaymentsPanel(QVBoxLayout *AColumn)
{
    pnlApplyOverpayments = new QWidget(this);
    pnlApplyOverpayments->setObjectName(QStringLiteral("pnlApplyOverpayments"));
    auto *panel = new QHBoxLayout(pnlApplyOverpayments);
    panel->setContentsMargins(6, 3, 6, 3);
    panel->addWidget(new QLabel(QStringLiteral("Unapplied payments"), pnlApplyOverpayments));
    edtUnappliedPayments = new QLineEdit(pnlApplyOverpayments);
    edtUnappliedPayments->setReadOnly(true);
    panel->addWidget(edtUnappliedPayments);
    panel->addWidget(new QLabel(QStringLiteral("Applied payments"), pnlApplyOverpayments));
    edtAppliedPayments = new QLineEdit(pnlApplyOverpayments);
    edtAppliedPayments->setReadOnly(true);
    panel->addWidget(edtAppliedPayments);
    // Starts hidden. UpdateStatus fills the two boxes only while the panel is showing, so nothing
    // is queried for it until then.
    pnlApplyOverpayments->setVisible(false);
    AColumn->addWidget(pnlApplyOverpayments);
}

void TKalmoraClientActivityByServiceModuleForm::BindGrid()
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    grdTransactions->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    // A click in the selection column toggles the flag. During a multiple selection the click is
    // left alone, since the selection binding below already sets the flags and a toggle here would
    // undo one of them.
    grdTransactions->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == cSelection && !grdTransactions->MultiSelecting())
            SelectionClick(ARow);
    };
    // Rows selected with Ctrl or Shift are flagged lines; a reload keeps the
    // flags of the rows that come back, so its clearing of the grid is not an unflagging.
    BindSelectionToFlags(grdTransactions, [this](int ARow) { return Flagged(ARow); },
                         [this](int ARow, bool AFlag) {
                             if (!FLoading && SetFlag(ARow, AFlag))
                                 UpdateStatus(true);
                         });
    // Details of a service are fetched only when it is first opened. They must be in the grid
    // before the expansion goes on, hence the before event; the HasChildren test keeps a second
    // opening from adding the same lines again.
    grdTransactions->OnBeforeExpand = [this](QObject *, int ARow, bool AExpand, bool &) {
        if (AExpand && TransTypeOf(ARow) == ttService && !grdTransactions->HasChildren(ARow))
            LoadServiceDetails(ARow);
    };
    // Keeps the stored expansion in step with the tree. Expansion that happens while rows are
    // loading or a flag change is running is ignored, as it comes from the code and not from the
    // user.
    grdTransactions->OnExpand = [this](QObject *, int ARow, bool AExpand) {
        if (FLoading)
            return;
        if (!AExpand) {
            // Collapsing unflags the children; the row keeps its own flag.
            for (int child = grdTransactions->GetFirstChild(ARow); child >= 0;
                 child = grdTransactions->GetNextSibling(child))
                if (Flagged(child)) {
                    // Goes round SetFlag on purpose: FlagAllowed refuses to unflag a child while
                    // its parent is flagged, and here the parent keeps its flag. ShowFlag changes
                    // the cell and the row key, FlagChanged then takes the ID out of its list.
                    ShowFlag(child, false);
                    FlagChanged(child, false);
                }
        }
        if (TKalmoraTransaction *t = TransactionOf(ARow)) {
            if (AExpand)
                FExpandLevel0->Add(QString::number(t->ID));
            else if (const int at = FExpandLevel0->IndexOf(QString::number(t->ID)); at >= 0)
                FExpandLevel0->Delete(at);
            // Copies the set to the module at once, so the expansion is there again when the view
            // is next initialized.
            StoreExpandLevel0();
        }
        // HeaderClick expands all rows inside BeginUpdate and updates the status once at its end.
        // Only a single expansion updates it from here.
        if (grdTransactions->UpdateCount() == 0)
            UpdateStatus(true);
    };
    // A service always gets its expander, even without children, because its details may not have
    // been fetched yet and opening it is what loads them. An unapplied-payments header has no such
    // loading and shows one only when it has children.
    colTreeNode->OnCheckVisibility = [this](QObject *, int ARow, bool &Allow) {
        const int type = TransTypeOf(ARow);
        Allow = grdTransactions->GetLevel(ARow) == 0
                && (type == ttService || grdTransactions->HasChildren(ARow));
    };
    grdTransactions->OnCellColoring = [this](QObject *, int, int ARow, TColor &ACellColor, TColor &,
                                             TKCellState AState) {
        // Colours only cells in the normal state or merely selected; any other state keeps the
        // colour the grid gives it.
        if (!(AState.IsEmpty() || AState == TKCellState{kcsSelected}))
            return;
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t)
            return;
        // Children take the colour index of their service, so a service and its lines share one
        // colour. The remainder makes indexes alternate: 0 and 2 give the first colour, 1 and 3
        // the second. A negative index means none was supplied, and the level decides instead.
        if (t->ColorIndex >= 0)
            ACellColor = IndexColors[t->ColorIndex % 2];
        else
            ACellColor = grdTransactions->GetLevel(ARow) == 0 ? TopRowColor : ChildRowColor;
    };
    grdTransactions->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &AText, TColor &, QFont &,
                                               TKCellState) {
        if (ACol >= cCharged && ACol <= cDue)
            AText = DisplayText(ACol, ARow);
    };
    grdTransactions->OnPostDrawCell = [this](QObject *, QPainter &ACanvas, int ACol, int ARow, const QRect &ARect,
                                             TColor, TKCellState) { DrawWarning(ACanvas, ACol, ARow, ARect); };
    grdTransactions->OnGetCellHintText = [this](QObject *, int ACol, int ARow, QString &AHint) {
        if (ACol != cStatus)
            return;
        // Same two kinds of row for which FillRow puts a comment picture in the status column, so
        // the hint explains the picture. Keep both conditions alike.
        if (const TKalmoraTransaction *t = TransactionOf(ARow);
            t && (t->TransType == ttService || t->TransType == ttOverpayment))
            AHint = t->Comments;
    };
    grdTransactions->OnHeaderClick = [this](QObject *, int ACol) { HeaderClick(ACol); };
    grdTransactions->OnAfterScroll = [this](QObject *, TKScrollBarKind) { BalloonHint->CancelHint(); };
    grdTransactions->OnSelectCell = [this](QObject *, int, int) { BalloonHint->CancelHint(); };
    grdTransactions->OnMouseDown = [this](QObject *, Qt::MouseButton, TKShiftState, int, int) {
        BalloonHint->CancelHint();
    };
    grdTransactions->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdTransactions, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // The menu is rebuilt at each request, before it pops up. popup expects screen
        // coordinates, so the position is mapped from the grid.
        BuildContextMenu();
        popTransactions->popup(grdTransactions->mapToGlobal(APos));
    });
    grdTransactions->installEventFilter(this);
    cbxIncidents->OnChange = [this](QObject *) { IncidentChange(); };
    cbxOption->OnChange = [this](QObject *) { OptionChange(); };
}

// ---- rows and transactions ---------------------------------------------------------------

TKalmoraTransaction *TKalmoraClientActivityByServiceModuleForm::TransactionOf(int ARow) const
{
    // The map is keyed by the row object, not by its index, because loading details inserts rows
    // and shifts the indexes below them. A missing row, or one without an entry, gives null.
    const TKRow *row = grdTransactions->RowExists(ARow) ? grdTransactions->GetRows(ARow) : nullptr;
    return row ? FRowTransactions.value(row) : nullptr;
}

int TKalmoraClientActivityByServiceModuleForm::TransTypeOf(int ARow) const
{
    const TKalmoraTransaction *t = TransactionOf(ARow);
    // Answers 0 for a row without a transaction, which lets callers compare the kind directly
    // without a null test of their own.
    return t ? t->TransType : 0;
}

int TKalmoraClientActivityByServiceModuleForm::RowOf(const TKalmoraTransaction *ATransaction) const
{
    // Searches row by row, so the cost grows with the grid. It is meant for finding a row again
    // after insertions have moved it, and answers -1 when the transaction has no row.
    if (!ATransaction)
        return -1;
    for (int row = 0; row < grdTransactions->RowCount(); ++row)
        if (TransactionOf(row) == ATransaction)
            return row;
    return -1;
}

bool TKalmoraClientActivityByServiceModuleForm::Flagged(int ARow) const
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    return grdTransactions->RowExists(ARow) && grdTransactions->Cells(cSelection, ARow) == Flag;
}

// Builds one transaction from the data set's current record. FTransactions owns the result; the
// pointer returned, and the copies in FRowTransactions and the selection lists, stay valid only
// until LoadTransactions clears FTransactions. AParent is null for top rows and for records that
// come before the first top row.
TKalmoraTransaction *TKalmoraClientActivityByServiceModuleForm::CreateTransaction(TKalmoraTransaction *AParent,
                                                                                   TDataSet *ds)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    auto owned = std::make_unique<TKalmoraTransaction>(AParent);
    TKalmoraTransaction *t = owned.get();
    t->ID = FieldValue::Integer(ds, "ID");
    t->ClientID = FieldValue::Integer(ds, "CLIENT_ID");
    t->IncidentID = FieldValue::Integer(ds, "INCIDENT_ID");
    t->InvoiceStyleID = FieldValue::Integer(ds, "INVOICESTYLE_ID");
    t->TransType = FieldValue::Integer(ds, "TRANSACTION_TYPE");
    if (TField *f = ds->FindField(QStringLiteral("TRANSACTION_DATE")); f && !f->IsNull())
        t->Date = f->AsDate();
    // Children take the service's own values.
    if (AParent) {
        t->OriginalDate = AParent->OriginalDate;
        t->Quantity = AParent->Quantity;
        t->ColorIndex = AParent->ColorIndex;
        t->AttachmentIncluded = AParent->AttachmentIncluded;
    } else {
        if (TField *f = ds->FindField(QStringLiteral("ORIGINAL_SERVICEDATE")); f && !f->IsNull())
            t->OriginalDate = f->AsDate();
        t->Quantity = FieldValue::Text(ds, "QUANTITY");
        TField *color = ds->FindField(QStringLiteral("COLOR_INDEX"));
        // -1 stands for no colour index. Zero cannot do so, because it is a valid index that picks
        // the first colour.
        t->ColorIndex = color && !color->IsNull() ? color->AsInteger() : -1;
        t->AttachmentIncluded = FieldValue::Text(ds, "ATTACHMENT_INCLUDED") == QLatin1String("Y");
    }
    t->PartyID = FieldValue::Integer(ds, "PARTY_ID");
    t->ChargedTo = FieldValue::Text(ds, "CHARGED_TO");
    t->Code = FieldValue::Text(ds, "CODE");
    t->Description = FieldValue::Text(ds, "DESCRIPTION");
    t->Provider = FieldValue::Text(ds, "PROVIDER");
    t->Charged = FieldValue::Money(ds, "CHARGED");
    t->Billed = FieldValue::Money(ds, "BILLED");
    t->Paid = FieldValue::Money(ds, "PAID");
    t->Adjustments = FieldValue::Money(ds, "ADJ");
    t->Due = FieldValue::Money(ds, "DUE");
    t->Tax = FieldValue::Money(ds, "TAX");
    t->Transfer = FieldValue::Money(ds, "TRANSFER_AMOUNT");
    t->RemittanceCode = FieldValue::Text(ds, "REMITTANCE_CODE");
    t->PredictiveAmount = FieldValue::Money(ds, "PREDICTIVE_AMOUNT");
    t->Number = FieldValue::Text(ds, "NUMBER");
    t->Comments = FieldValue::Text(ds, "COMMENTS");
    t->Duration = FieldValue::Integer(ds, "DURATION");
    t->Visits = FieldValue::Integer(ds, "VISITS");
    t->Items = FieldValue::Integer(ds, "ITEMS");
    t->Units = FieldValue::Money(ds, "UNITS");
    t->ContactType = FieldValue::Text(ds, "CONTACT_TYPE");
    t->Applied.clear();
    // Only a top-level service has these counts. DisplayText needs them to tell a zero that means
    // "invoiced or paid with nothing" from one that means "no invoice or payment yet".
    if (!AParent && t->TransType == ttService) {
        t->InvoiceCount = FieldValue::Integer(ds, "INVOICE_COUNT");
        t->PaymentCount = FieldValue::Integer(ds, "PAYMENT_COUNT");
    }
    FTransactions.push_back(std::move(owned));
    return t;
}

// Writes the cells of one row from its transaction, so the row must already be in
// FRowTransactions; otherwise nothing happens. Each kind of row fills only the columns that make
// sense for it.
void TKalmoraClientActivityByServiceModuleForm::FillRow(int ARow)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    const TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t)
        return;
    TKGrid *g = grdTransactions;
    // Starts at the status column and so leaves the tree and selection cells alone. The flag that
    // ShowFlag wrote just before survives the refill.
    for (int col = cStatus; col < cColumnCount; ++col)
        g->SetCells(col, ARow, QString());
    g->SetCells(cStatus, ARow,
                (t->TransType == ttService || t->TransType == ttOverpayment) && !t->Comments.isEmpty()
                    ? QString::number(StatusCommentImage)
                    : NoFlag);
    // The number picks the picture from the kind images and is also read back as text by
    // SelectionClick to recognise tax rows.
    g->SetCells(cTransactionType, ARow, QString::number(t->TransType));
    QString chargedTo = t->ChargedTo;
    // The two-character line end goes first. With the single newline first, "A\r\nB" would become
    // "A\r B" and keep a stray carriage return instead of giving "A B".
    chargedTo.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    g->SetCells(cChargedTo, ARow, chargedTo);
    g->SetCells(cDate, ARow, DateText(t->Date));
    switch (t->TransType) {
    case ttService:
        g->SetCells(cQuantitySummary, ARow, t->Quantity);
        g->SetCells(cQty, ARow, QString::number(t->Items));
        // Whole units only: the fraction is cut off.
        g->SetCells(cUnits, ARow, t->Units.ToString().section(QLatin1Char('.'), 0, 0));
        g->SetCells(cDuration, ARow, QString::number(t->Duration));
        g->SetCells(cVisits, ARow, QString::number(t->Visits));
        g->SetCells(cCode, ARow, t->Code);
        g->SetCells(cDescription, ARow, t->Description);
        g->SetCells(cProvider, ARow, t->Provider);
        g->SetCells(cCharged, ARow, Number(t->Charged));
        g->SetCells(cBilled, ARow, Number(t->Billed));
        g->SetCells(cAdjustments, ARow, Number(t->Adjustments));
        g->SetCells(cPaid, ARow, Number(t->Paid));
        g->SetCells(cDue, ARow, Number(t->Due));
        break;
    case ttFeeTax:
        g->SetCells(cCode, ARow, t->Code);
        g->SetCells(cDescription, ARow, t->Description);
        g->SetCells(cCharged, ARow, Number(t->Charged));
        break;
    case ttInvoice:
        g->SetCells(cDescription, ARow,
                    t->Description + QStringLiteral(" (") + GetInvoiceStyleName(t->InvoiceStyleID) + QLatin1Char(')'));
        g->SetCells(cBilled, ARow, Number(t->Billed));
        g->SetCells(cDue, ARow, Number(t->Due));
        break;
    case ttPayment:
        g->SetCells(cCode, ARow, t->Code);
        g->SetCells(cDescription, ARow, t->Description);
        // A payment row shows one amount only. With an adjustment of 15.00 the Adjust column is
        // filled and Paid stays empty; with no adjustment the paid amount is shown, even when it
        // is zero.
        if (!t->Adjustments.IsZero())
            g->SetCells(cAdjustments, ARow, Number(t->Adjustments));
        else
            g->SetCells(cPaid, ARow, Number(t->Paid));
        g->SetCells(cDue, ARow, Number(t->Due));
        break;
    case ttOverpaymentHeader:
        g->SetCells(cDescription, ARow, t->Description);
        g->SetCells(cPaid, ARow, Number(t->TotalPaid()));
        g->SetCells(cDue, ARow, Number(t->Due));
        break;
    case ttOverpayment:
        g->SetCells(cCode, ARow, t->Code);
        g->SetCells(cDescription, ARow, t->Description);
        g->SetCells(cPaid, ARow, Number(t->TotalPaid()));
        g->SetCells(cDue, ARow, Number(t->Due));
        break;
    case ttTransferTo:
        g->SetCells(cDescription, ARow, t->Description);
        g->SetCells(cCharged, ARow, Number(t->Charged));
        g->SetCells(cBilled, ARow, Number(t->Billed));
        g->SetCells(cDue, ARow, Number(t->Due));
        break;
    default: // charge lines, transfers from and anything else
        g->SetCells(cCharged, ARow, Number(t->Charged));
        break;
    }
    g->GetRows(ARow)->Tag = t->InvoiceStyleID;
}

QString TKalmoraClientActivityByServiceModuleForm::DisplayText(int ACol, int ARow) const
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    const QString cell = grdTransactions->Cells(ACol, ARow);
    if (ACol < cCharged || ACol > cDue)
        return cell;
    const TKalmoraTransaction *t = TransactionOf(ARow);
    // An empty cell stays empty: FillRow left it out because the amount does not apply to this
    // kind of row. That differs from a stored zero, which is judged below.
    if (cell.isEmpty() || !t)
        return QString();
    const Currency value = VarToCurrency(cell);
    const int type = t->TransType;
    // A zero is shown only where it says something. A service with Billed 0 and InvoiceCount 2
    // shows a zero amount, the same service with InvoiceCount 0 shows a blank. Paid works likewise
    // with PaymentCount, and on payment rows a zero is shown too.
    if (value.IsZero()) {
        switch (ACol) {
        case cCharged:
            // A range test on the numbers of the transaction types: every type numbered from
            // ttInvoice to ttOverpayment hides a zero charge. Renumbering the types, or adding one
            // in between, changes what this covers.
            if (type >= ttInvoice && type <= ttOverpayment)
                return QString();
            break;
        case cBilled:
            if (type != ttInvoice && !(type == ttService && t->InvoiceCount > 0))
                return QString();
            break;
        case cPaid:
            if ((type == ttService && t->PaymentCount > 0) || type == ttPayment)
                return LocaleFormat::FormatMoney(Currency(), 2);
            return QString();
        default: // adjustments and due hide their zeros
            return QString();
        }
    }
    return value.FormatFloat(LocaleFormat::MoneyMask());
}

void TKalmoraClientActivityByServiceModuleForm::DrawWarning(QPainter &ACanvas, int ACol, int ARow, const QRect &ARect)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    // Only the last column carries the mark, a triangle with sides of 8 pixels in the cell's top
    // left corner. HasWarning both decides whether there is one and sets its colour.
    if (ACol != cColumnCount - 1 || FTransactions.empty())
        return;
    const TKalmoraTransaction *t = TransactionOf(ARow);
    int color = 0;
    if (!t || !t->HasWarning(color))
        return;
    const QPolygon triangle({ARect.topLeft(), QPoint(ARect.left() + 8, ARect.top()), QPoint(ARect.left(), ARect.top() + 8)});
    ACanvas.save();
    ACanvas.setPen(Qt::black);
    ACanvas.setBrush(ColorToQColor(TColor(color)));
    ACanvas.drawPolygon(triangle);
    ACanvas.restore();
}

// ---- loading ---------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::ApplyExpansion(int ATopRow)
{
    if (ATopRow < 0)
        return;
    // Restores the expansion of a top row once its children are in place; FillTransactionRows
    // therefore calls it for the previous top row when the next begins, and once more after the
    // loop. A row that is collapsed and should stay so is not touched. The -1 in use before the
    // first top row is accepted and ignored.
    const TKalmoraTransaction *t = TransactionOf(ATopRow);
    const bool expanded = t && FExpandLevel0->IndexOf(QString::number(t->ID)) >= 0;
    if (expanded || grdTransactions->GetExpanded(ATopRow))
        grdTransactions->SetExpanded(ATopRow, expanded);
}

void TKalmoraClientActivityByServiceModuleForm::AddChild(int ATopRow, TKalmoraTransaction *ATransaction,
                                                         bool ATopFlagged)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    grdTransactions->AddChildRow(ATopRow, kcrLast, nullptr);
    const int row = grdTransactions->LastAddedRow();
    // The map entry must exist before ShowFlag and FillRow run, since both find the transaction
    // through the row. Without it the flag's key would not be recorded and the cells would stay
    // empty.
    FRowTransactions.insert(grdTransactions->GetRows(row), ATransaction);
    // The row of the key flagged comes back flagged, not every row of its ID.
    bool flagged = ATopFlagged || FFlaggedRows.contains(RowKey(ATransaction));
    // A child comes back flagged when its top row is flagged or its own key was flagged before the
    // load. If its ID is still in the list from before, only the detached pointer is renewed;
    // otherwise ID and pointer are added together.
    if (TStringList *list = SelectionListOf(ATransaction->TransType); list && flagged) {
        const QString id = QString::number(ATransaction->ID);
        if (const int at = list->IndexOf(id); at >= 0)
            list->SetObjects(at, ATransaction);
        else
            list->AddObject(id, ATransaction);
    } else if (!list) {
        // Kinds without a selection list cannot be flagged on their own, so such a row does not
        // show a flag even beneath a flagged service.
        flagged = false;
    }
    ShowFlag(row, flagged);
    FillRow(row);
}

// Changes the cell and the set of row keys but not the selection lists. A caller reacting to the
// user must follow it with FlagChanged, as SetFlag does; the loading code maintains the lists
// itself.
void TKalmoraClientActivityByServiceModuleForm::ShowFlag(int ARow, bool AFlagged)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    grdTransactions->SetCells(cSelection, ARow, AFlagged ? Flag : NoFlag);
    if (const TKalmoraTransaction *t = TransactionOf(ARow); t && AFlagged)
        FFlaggedRows.insert(RowKey(t));
    else if (t)
        FFlaggedRows.remove(RowKey(t));
}

void TKalmoraClientActivityByServiceModuleForm::FillFooters(TDataSet *ds)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    const auto footer = [](TKCustomColumn *AColumn, const QString &AText) { AColumn->Footer()->SetCaption(AText); };
    footer(colCode, QString());
    const bool enhanced = UserSettings() && UserSettings()->EnhancedF5Screens();
    // With the enhanced setting the Quantity column is hidden and the four count columns are
    // shown, so the summed quantity and its unit, which borrows the Code footer, appear only
    // without it.
    if (!enhanced) {
        footer(colQuantitySummary, FieldValue::Text(ds, "QUANTITY"));
        footer(colCode, FieldValue::Text(ds, "QUANTITY_UNIT"));
    }
    // Totals that are zero stay blank, others show at most two decimals and no trailing zeros: 3
    // gives "3" and 2.50 gives "2.5".
    const auto count = [&](TKCustomColumn *AColumn, const char *AField) {
        const Currency v = FieldValue::Money(ds, AField);
        footer(AColumn, v.IsZero() ? QString() : v.FormatFloat(QStringLiteral("0.##")));
    };
    count(colQty, "ITEMS");
    count(colUnits, "UNITS");
    count(colDuration, "DURATION");
    count(colVisits, "VISITS");
    footer(colCharged, LocaleFormat::FormatMoney(FieldValue::Money(ds, "CHARGED"), 2));
    const Currency billed = FieldValue::Money(ds, "BILLED"), adj = FieldValue::Money(ds, "ADJ"), paid = FieldValue::Money(ds, "PAID"),
                   due = FieldValue::Money(ds, "DUE");
    // The same rule as in the rows: a zero total is shown when at least one invoice exists, and
    // blank when nothing has been invoiced. Paid follows it with the payment count.
    footer(colBilled, !billed.IsZero() || FieldValue::Integer(ds, "INVOICE_COUNT") >= 1 ? LocaleFormat::FormatMoney(billed, 2) : QString());
    footer(colAdjustments, !adj.IsZero() ? LocaleFormat::FormatMoney(adj, 2) : QString());
    footer(colPaid, !paid.IsZero() || FieldValue::Integer(ds, "PAYMENT_COUNT") >= 1 ? LocaleFormat::FormatMoney(paid, 2) : QString());
    footer(colDue, !due.IsZero() ? LocaleFormat::FormatMoney(due, 2) : QString());
}

// One pass over the answer, building service rows and the rows beneath them;
// the totals row fills the footers. Answers the unapplied payments' sum.
Currency TKalmoraClientActivityByServiceModuleForm::FillTransactionRows(TDataSet *ADataSet)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    Currency overpayments;
    int currentTop = -1;
    bool topFlagged = false;
    // Relies on the order of the answer: the lines of a top row must follow it directly, because
    // each line is hung under the most recent top row. The totals record makes neither a
    // transaction nor a row.
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        const int type = FieldValue::Integer(ADataSet, "TRANSACTION_TYPE");
        if (type == ttTotals) {
            FillFooters(ADataSet);
            continue;
        }
        const bool top = type == ttService || type == ttOverpaymentHeader;
        TKalmoraTransaction *parent = top || currentTop < 0 ? nullptr : TransactionOf(currentTop);
        TKalmoraTransaction *t = CreateTransaction(parent, ADataSet);
        if (top) {
            ApplyExpansion(currentTop);
            ++FTotalItems;
            grdTransactions->AddRow(1, nullptr, false);
            // Top rows are added at the end, so the newest is the last one. Its index stays right
            // while its children are added, because they go in below it.
            currentTop = grdTransactions->RowCount() - 1;
            FRowTransactions.insert(grdTransactions->GetRows(currentTop), t);
            const QString id = QString::number(t->ID);
            if (type == ttService) {
                // A service is recognised by its ID alone, which survived the detaching; its list
                // entry gets the new transaction here, as otherwise the later drop would remove
                // it. The header row has no list and is compared with the single ID in
                // FOverpaymentHeader.
                const int at = FTransactionSelections->IndexOf(id);
                topFlagged = at >= 0;
                if (at >= 0)
                    FTransactionSelections->SetObjects(at, t);
            } else {
                topFlagged = id == FOverpaymentHeader;
            }
            ShowFlag(currentTop, topFlagged);
            FillRow(currentTop);
        } else if (currentTop >= 0) {
            AddChild(currentTop, t, topFlagged);
            // Sums the payments on shown rows only. LoadTransactions needs the sum to decide
            // whether there is anything to apply.
            if (type == ttOverpayment)
                overpayments += t->TotalPaid();
        }
        // Rows before the first top row stay unshown (their transactions are still owned).
    }
    ApplyExpansion(currentTop);
    return overpayments;
}

void TKalmoraClientActivityByServiceModuleForm::LoadTransactions(int AIncidentID)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    BalloonHint->CancelHint();
    FHasOverpayments = false;
    Currency overpayments;
    // Wait display, logout timer, grid update and FLoading are all opened here and closed together
    // by the guard below, which also runs when the query throws.
    grdTransactions->BeginUpdate();
    SuspendAutoLogout();
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while retrieving the data..."));
    FLoading = true;
    // The order inside matters: UpdateStatus returns at once while FLoading is set or the grid is
    // still updating, so it has to come after both are released. The guard lives until the end of
    // the method, so it runs after FHasOverpayments has been settled.
    const TFinally done{[&] {
        FLoading = false;
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
        ResumeAutoLogout();
        grdTransactions->EndUpdate();
        UpdateStatus(false);
        if (Module() && !Module()->Suspended() && grdTransactions->isVisible() && grdTransactions->isEnabled())
            grdTransactions->setFocus();
    }};
    // The rows, the map and the pointers in the lists all refer to transactions, so they are let
    // go before FTransactions.clear destroys them. rsDetach keeps the IDs, which is how the flags
    // are found again on the new rows.
    grdTransactions->ClearRows(true);
    FRowTransactions.clear();
    ResetSelections(rsDetach);
    FTransactions.clear();
    FTotalItems = 0;
    {
        // Every path drops the flags of rows no longer in the tree.
        const TFinally drop{[this] {
            // List entries that got no new pointer belong to rows that did not come back and are
            // removed. The row keys are rebuilt from the rows now flagged for the same reason, so
            // a line that has gone cannot turn up flagged in a later load.
            ResetSelections(rsDrop);
            QSet<QString> shown;
            for (int row = 0; row < grdTransactions->RowCount(); ++row)
                if (Flagged(row))
                    shown.insert(RowKey(TransactionOf(row)));
            FFlaggedRows = shown;
        }};
        std::unique_ptr<TDataSet> ds;
        // Without a valid incident no query is made. The tree stays empty, and since no row comes
        // back, the drop above empties the selections too.
        if (AIncidentID > 0)
            ds.reset(OpenQuery(Operation, QStringLiteral("IncidentTransactions"),
                               {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")},
                               {AIncidentID, m ? m->FOption : QStringLiteral("X"), LoginUser() ? LoginUser()->ID() : -1}));
        if (ds && !ds->IsEmpty())
            overpayments = FillTransactionRows(ds.get());
    }
    FHasOverpayments = overpayments > Currency();
    // Without unapplied money there is nothing to apply, so flags on the header or its payments
    // are forgotten even if such rows were shown with a total of zero.
    if (!FHasOverpayments) {
        FOverpaymentHeader.clear();
        FOverpaymentSelections->Clear();
    }
    edtUnappliedPayments->clear();
    edtAppliedPayments->clear();
}

void TKalmoraClientActivityByServiceModuleForm::RefreshTransactions()
{
    // Loads the same incident again without clearing the selections first, so rows that come back
    // keep their flags.
    if (TKalmoraClientActivityByServiceModule *m = ServiceModule())
        LoadTransactions(m->FIncidentID);
}

void TKalmoraClientActivityByServiceModuleForm::LoadServiceDetails(int ARow)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    TKalmoraTransaction *service = TransactionOf(ARow);
    // Does nothing for other kinds of row or when children are already there. The second test
    // prevents duplicates, as this is reached from expanding, from flagging and from every status
    // update.
    if (!service || service->TransType != ttService || grdTransactions->HasChildren(ARow))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    std::unique_ptr<TDataSet> ds(OpenQuery(Operation, QStringLiteral("GetTransactionDetails"), QVariantList{service->ID}));
    if (!ds)
        return;
    // Asks the list, not the cell. FlagChanged puts the service into the list before it calls
    // here, so the new children arrive flagged with it.
    const bool serviceFlagged = FTransactionSelections->IndexOf(QString::number(service->ID)) >= 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        AddChild(ARow, CreateTransaction(service, ds.get()), serviceFlagged);
}

void TKalmoraClientActivityByServiceModuleForm::LoadSelectedServiceDetails()
{
    // The current row is remembered by its transaction because its index changes when details are
    // inserted above it.
    const TKalmoraTransaction *current = TransactionOf(grdTransactions->CurrentRow());
    bool loaded = false;
    // Runs from the bottom up so that inserted children move only rows already visited. If row 5
    // gets three children they become rows 6 to 8, and row 2, still to come, stays row 2.
    for (int row = grdTransactions->RowCount() - 1; row >= 0; --row)
        if (TransTypeOf(row) == ttService && Flagged(row) && !grdTransactions->HasChildren(row)) {
            LoadServiceDetails(row);
            loaded = true;
        }
    if (loaded && current) {
        const int row = RowOf(current);
        if (row >= 0 && row != grdTransactions->CurrentRow())
            grdTransactions->SetCurrentRow(row);
    }
}

// ---- flags ----------------------------------------------------------------------------

TStringList *TKalmoraClientActivityByServiceModuleForm::SelectionListOf(int ATransType) const
{
    // Both directions of a transfer share one list. The answer is null for kinds that cannot be
    // flagged through a list, among them the unapplied-payments header, whose flag is kept in
    // FOverpaymentHeader.
    switch (ATransType) {
    case ttService:
        return FTransactionSelections.get();
    case ttFee:
        return FFeeSelections.get();
    case ttFeeTax:
        return FFeeTaxSelections.get();
    case ttTransferFrom:
    case ttTransferTo:
        return FTransferSelections.get();
    case ttInvoice:
        return FInvoiceSelections.get();
    case ttPayment:
        return FPaymentSelections.get();
    case ttOverpayment:
        return FOverpaymentSelections.get();
    default:
        return nullptr;
    }
}

void TKalmoraClientActivityByServiceModuleForm::ResetSelections(TResetMode AMode)
{
    TStringList *lists[] = {FTransactionSelections.get(), FFeeSelections.get(),    FFeeTaxSelections.get(),
                            FTransferSelections.get(),    FInvoiceSelections.get(), FPaymentSelections.get(),
                            FOverpaymentSelections.get()};
    // Only a full clear forgets the header and the row keys. Detaching and dropping are the two
    // halves of a reload, which still needs both to flag the returning rows.
    if (AMode == rsClear) {
        FOverpaymentHeader.clear();
        FFlaggedRows.clear();
    }
    for (TStringList *list : lists) {
        switch (AMode) {
        case rsClear:
            list->Clear();
            break;
        case rsDetach:
            for (int i = 0; i < list->Count(); ++i)
                list->SetObjects(i, nullptr);
            break;
        case rsDrop:
            // Runs backwards because deleting an entry moves the later ones down; going forwards
            // would skip the entry after each deleted one.
            for (int i = list->Count() - 1; i >= 0; --i)
                if (!list->Objects(i))
                    list->Delete(i);
            break;
        }
    }
}

void TKalmoraClientActivityByServiceModuleForm::UpdateSelection(TKalmoraTransaction *ATransaction, bool AFlagged)
{
    if (!ATransaction)
        return;
    if (ATransaction->TransType == ttOverpaymentHeader) {
        FOverpaymentHeader = AFlagged ? QString::number(ATransaction->ID) : QString();
    } else if (TStringList *list = SelectionListOf(ATransaction->TransType)) {
        const QString id = QString::number(ATransaction->ID);
        const int at = list->IndexOf(id);
        // Another row of the ID still flagged keeps it in the list.
        const TKalmoraTransaction *other = nullptr;
        // The lists hold an ID once, though several rows may carry it. If payment 7 is flagged
        // under two services and one is unflagged, this finds the other row and the entry is
        // pointed at it instead of being deleted. The search runs only when unflagging an ID that
        // is in the list.
        for (int row = 0; !AFlagged && at >= 0 && !other && row < grdTransactions->RowCount(); ++row)
            if (const TKalmoraTransaction *t = TransactionOf(row); t && t != ATransaction
                                                                   && t->TransType == ATransaction->TransType
                                                                   && t->ID == ATransaction->ID && Flagged(row))
                other = t;
        if (AFlagged && at < 0)
            list->AddObject(id, ATransaction);
        else if (!AFlagged && other)
            list->SetObjects(at, const_cast<TKalmoraTransaction *>(other));
        else if (!AFlagged && at >= 0)
            list->Delete(at);
        else if (AFlagged)
            list->SetObjects(at, ATransaction);
    }
    UpdateStatus(true);
}

bool TKalmoraClientActivityByServiceModuleForm::FlagAllowed(int ARow, bool AFlagged) const
{
    if (!grdTransactions->RowExists(ARow))
        return false;
    // Flagging is always allowed. Unflagging a child is refused while its parent is flagged, so
    // that a flagged service includes all its lines; to leave one out the user has to unflag the
    // service first.
    if (AFlagged)
        return true;
    const int parent = grdTransactions->GetParent(ARow);
    return parent < 0 || !Flagged(parent);
}

// Carries a flag already shown in the cell into the lists and on to the children. The cell must be
// changed first: when a service is unflagged, FlagAllowed lets the children follow only because
// the parent's cell is already clear.
void TKalmoraClientActivityByServiceModuleForm::FlagChanged(int ARow, bool AFlagged)
{
    TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t)
        return;
    // One status update for the row and its children together.
    const bool outer = !FLoading;
    FLoading = true;
    {
        const TFinally restore{[this, outer] {
            if (outer)
                FLoading = false;
        }};
        if (t->TransType == ttOverpaymentHeader)
            FOverpaymentHeader = AFlagged ? QString::number(t->ID) : QString();
        else
            UpdateSelection(t, AFlagged);
        if (t->TransType == ttService || t->TransType == ttOverpaymentHeader) {
            // The details have to be fetched before the loop, or there would be no children to
            // flag. Lines that AddChild has already flagged pass through SetFlag without further
            // work.
            if (AFlagged && t->TransType == ttService)
                LoadServiceDetails(ARow);
            for (int child = grdTransactions->GetFirstChild(ARow); child >= 0;
                 child = grdTransactions->GetNextSibling(child))
                SetFlag(child, AFlagged);
        }
    }
    if (outer)
        UpdateStatus(true);
}

// True means the row now has the wanted state, even if it had it before; false means the row is
// missing or the change was refused.
bool TKalmoraClientActivityByServiceModuleForm::SetFlag(int ARow, bool AFlagged)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    if (!FlagAllowed(ARow, AFlagged))
        return false;
    if (Flagged(ARow) == AFlagged)
        return true;
    ShowFlag(ARow, AFlagged);
    FlagChanged(ARow, AFlagged);
    return true;
}

void TKalmoraClientActivityByServiceModuleForm::SelectionClick(int ARow)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    if (!grdTransactions->RowExists(ARow))
        return;
    // Taxes go with their service only.
    if (grdTransactions->Cells(cTransactionType, ARow) == QString::number(ttFeeTax))
        return;
    SetFlag(ARow, !Flagged(ARow));
}

void TKalmoraClientActivityByServiceModuleForm::FlagAll(bool AFlagged)
{
    // Top rows go first, since unflagging a child is refused while its parent is flagged. The
    // second pass takes whatever the first did not reach. The row count is read anew at each step
    // because flagging a service may insert its details.
    for (int row = 0; row < grdTransactions->RowCount(); ++row)
        if (grdTransactions->GetLevel(row) == 0)
            SetFlag(row, AFlagged);
    for (int row = 0; row < grdTransactions->RowCount(); ++row)
        SetFlag(row, AFlagged);
    UpdateStatus(true);
}

void TKalmoraClientActivityByServiceModuleForm::SetRowExpanded(int ARow, bool AExpanded)
{
    if (grdTransactions->RowExists(ARow))
        grdTransactions->SetExpanded(ARow, AExpanded);
}

void TKalmoraClientActivityByServiceModuleForm::StoreExpandLevel0()
{
    if (TKalmoraClientActivityByServiceModule *m = ServiceModule()) {
        // Stored as one text such as "12,40", which the view initialization splits at the commas
        // again.
        QStringList ids;
        for (int i = 0; i < FExpandLevel0->Count(); ++i)
            ids << FExpandLevel0->Strings(i);
        m->FExpandLevel0 = ids.join(QLatin1Char(','));
    }
}

bool TKalmoraClientActivityByServiceModuleForm::IsTopFlagged(const TKalmoraTransaction *ATransaction) const
{
    return ATransaction && ATransaction->TransType == ttService
           && FTransactionSelections->IndexOf(QString::number(ATransaction->ID)) >= 0;
}

int TKalmoraClientActivityByServiceModuleForm::CountFlagged(const TStringList *AList, int) const
{
    int count = 0;
    for (int i = 0; i < AList->Count(); ++i) {
        const auto *t = static_cast<const TKalmoraTransaction *>(AList->Objects(i));
        if (!t)
            continue;
        const TKalmoraTransaction *parent = t->Parent();
        // A flagged line under a flagged but collapsed service is not counted, since the user sees
        // only the service. With three flagged fees the service counts as 1 when collapsed and as
        // 4 when expanded. Lines whose service is not flagged always count.
        if (!IsTopFlagged(parent) || FExpandLevel0->IndexOf(QString::number(parent->ID)) >= 0)
            ++count;
    }
    return count;
}

int TKalmoraClientActivityByServiceModuleForm::FlaggedCount() const
{
    int count = FTransactionSelections->Count() + (FOverpaymentHeader.isEmpty() ? 0 : 1);
    for (const TStringList *list : {FFeeSelections.get(), FFeeTaxSelections.get(), FInvoiceSelections.get(),
                                    FTransferSelections.get(), FPaymentSelections.get()})
        count += CountFlagged(list, 0);
    // The same rule for unapplied payments: a flagged, collapsed header with two payments counts
    // as 1, expanded as 3. Without a flagged header each payment counts for itself.
    const bool headerExpanded = FExpandLevel0->IndexOf(FOverpaymentHeader) >= 0;
    for (int i = 0; i < FOverpaymentSelections->Count(); ++i)
        if (FOverpaymentHeader.isEmpty() || headerExpanded)
            ++count;
    return count;
}

QString TKalmoraClientActivityByServiceModuleForm::StatusText() const
{
    return KalmoraRowsStatusText(FTotalItems, QStringLiteral("transaction(s)"), FlaggedCount());
}

// Shows the count and works out the totals of the flagged services. It stays silent during loads,
// flag changes and grid updates, so whoever holds those back has to call it once afterwards.
// AWithPanel also refreshes the overpayment boxes, which may cost a query.
void TKalmoraClientActivityByServiceModuleForm::UpdateStatus(bool AWithPanel)
{
    if (FLoading || grdTransactions->UpdateCount() > 0)
        return;
    ShowStatus(StatusText());
    // The totals below are summed from the children, so services flagged without ever being opened
    // need their details first.
    LoadSelectedServiceDetails();
    Currency clientCharged, clientUnpaid, insurerCharged, insurerUnpaid;
    for (int i = 0; i < FTransactionSelections->Count(); ++i) {
        const auto *service = static_cast<const TKalmoraTransaction *>(FTransactionSelections->Objects(i));
        if (!service)
            continue;
        for (int c = 0; c < service->ChildCount(); ++c) {
            const TKalmoraTransaction *child = service->GetChild(c);
            // The service's tax is a row of its own beside the charge lines.
            if (!child
                || (child->TransType != ttFee && child->TransType != ttFeeTax && child->TransType != ttTransferFrom))
                continue;
            // A line of 100.00 with 5.00 tax and 20.00 transferred away counts as 85.00 charged;
            // with 50.00 paid on it, 35.00 is unpaid. Taking the transfer off keeps the amount
            // from counting for the party that passed it on.
            const Currency charged = child->Charged + child->Tax - child->Transfer;
            const Currency unpaid = charged - child->TotalPaid();
            // The line belongs to the client when the party charged is the client; all others are
            // summed as insurers.
            if (child->ClientID == child->PartyID) {
                clientCharged += charged;
                clientUnpaid += unpaid;
            } else {
                insurerCharged += charged;
                insurerUnpaid += unpaid;
            }
        }
    }
    // Tied to the Charged column so that a user without the right to see amounts does not read
    // them in the label instead.
    lblTotalCharges->setVisible(FTransactionSelections->Count() > 0 && colCharged->Visible());
    lblTotalCharges->setText(
        (FContactType == QLatin1String("PT")
             ? QStringLiteral("Client charged: %1, %2 unpaid. Insurer(s) charged: %3, %4 unpaid.")
             : QStringLiteral("Group charged: %1, %2 unpaid. Insurer(s) charged: %3, %4 unpaid."))
            .arg(LocaleFormat::FormatMoney(clientCharged, 2), LocaleFormat::FormatMoney(clientUnpaid, 2), LocaleFormat::FormatMoney(insurerCharged, 2), LocaleFormat::FormatMoney(insurerUnpaid, 2)));
    // Asks whether the panel would show inside this form, which holds even while the form itself
    // is not on screen.
    if (AWithPanel && pnlApplyOverpayments->isVisibleTo(this)) {
        edtUnappliedPayments->clear();
        // The unapplied amount can be shown for one payment only. With none or several flagged,
        // the box stays empty.
        if (FOverpaymentSelections->Count() == 1) {
            std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraClientActivityByServiceModuleLocal::Operation,
                                                   QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")},
                                                   {FOverpaymentSelections->Strings(0).toInt()}));
            if (ds && !ds->IsEmpty())
                edtUnappliedPayments->setText(
                    LocaleFormat::FormatMoney(ds->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), 2));
        }
        const Currency applied = GetAppliedAmount();
        edtAppliedPayments->setText(applied.IsZero() ? QString() : LocaleFormat::FormatMoney(applied, 2));
    }
}

// ---- the option bar, the header and the keys ---------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::SetAmountColumnsVisible(int ALocationID)
{
    const bool amounts = Granted(KalmoraActionRights::SeeAmounts, KALMORA_PERMISSION_ACCESS, ALocationID);
    for (TKCustomColumn *c : std::initializer_list<TKCustomColumn *>{colCharged, colBilled, colPaid, colDue})
        c->SetVisible(amounts);
    // Adjustments also follow the Qty column, which shows only with the enhanced setting. The
    // quantity columns must therefore be switched before this method is called, as the view
    // initialization does.
    colAdjustments->SetVisible(amounts && colQty->Visible());
}

void TKalmoraClientActivityByServiceModuleForm::IncidentChange()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    // Changes made while the module is suspended or the form is filling its own controls are not
    // the user's and must not start a load.
    if (!m || m->Suspended() || IsUpdating())
        return;
    // Without a valid choice the incident becomes -1, for which LoadTransactions shows an empty
    // grid.
    m->FIncidentID = cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : -1;
    FExpandLevel0->Clear();
    m->FExpandLevel0.clear();
    LoadTransferParties();
    std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraClientActivityByServiceModuleLocal::Lookup,
                                           QStringLiteral("IncidentDetails"), {QStringLiteral("IncidentID")},
                                           {m->FIncidentID}));
    // The right to see amounts is checked for the incident's own location, so the columns may
    // change with the incident. If no details are found they stay as they were.
    if (ds && !ds->IsEmpty())
        SetAmountColumnsVisible(ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
    // Must precede the load, which would otherwise carry the flags of the previous incident over
    // to any row with the same ID.
    ResetSelections(rsClear);
    LoadTransactions(m->FIncidentID);
    ShowNotes(m->FClientID, QStringLiteral("PT"), m->FIncidentID);
    ShowKeyInformation(m->FClientID, m->FIncidentID);
}

void TKalmoraClientActivityByServiceModuleForm::OptionChange()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    if (!m || m->Suspended() || IsUpdating() || cbxOption->AsValue().isEmpty())
        return;
    // Expansion and flags start afresh, because the new filter may leave out the rows they belong
    // to.
    m->FOption = cbxOption->AsValue();
    FExpandLevel0->Clear();
    m->FExpandLevel0.clear();
    ResetSelections(rsClear);
    LoadTransactions(m->FIncidentID);
}

void TKalmoraClientActivityByServiceModuleForm::HeaderClick(int ACol)
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    if (!m || ACol != KalmoraClientActivityByServiceModuleLocal::cTreeNode)
        return;
    const bool expand = !m->FAllExpanded;
    // The inner block ends the grid update before UpdateStatus is called, which would return at
    // once otherwise. The row count is read at every step, since expanding a service may insert
    // its details; these are skipped by their level.
    grdTransactions->BeginUpdate();
    {
        const TFinally end{[this] { grdTransactions->EndUpdate(); }};
        for (int row = 0; row < grdTransactions->RowCount(); ++row)
            if (grdTransactions->GetLevel(row) == 0)
                grdTransactions->SetExpanded(row, expand);
    }
    // Picture 8 goes with all expanded and 7 with collapsed; the view initialization sets the same
    // pair from the module's state.
    colTreeNode->Header()->SetImageIndex(expand ? 8 : 7);
    m->FAllExpanded = expand;
    UpdateStatus(true);
}

void TKalmoraClientActivityByServiceModuleForm::CommitCurrentService()
{
    const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
    // Only a service with a positive ID can be committed; on any other current row the key does
    // nothing.
    if (!t || t->TransType != ttService || t->ID <= 0)
        return;
    CallFunc(KalmoraClientActivityByServiceModuleLocal::Operation, QStringLiteral("CommitTransaction"),
             {t->ID, QStringLiteral("N"), 0});
    RefreshModule();
}

bool TKalmoraClientActivityByServiceModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Returning true keeps a handled key from the grid itself. Any other key only closes the hint
    // and goes on to the base class. Return is the main key and Enter the one on the number pad,
    // so both are tested.
    if (AWatched == grdTransactions && AEvent->type() == QEvent::KeyPress) {
        BalloonHint->CancelHint();
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            actClientDetail->Execute();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            actDeleteServices->Execute();
            return true;
        }
        if (key->key() == Qt::Key_F12 && key->modifiers().testFlag(Qt::ControlModifier)) {
            CommitCurrentService();
            return true;
        }
    }
    return TKalmoraCustomActivitiesModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraClientActivityByServiceModuleForm::RefreshModule()
{
    // Goes through the module's own update, unlike RefreshTransactions, which only reloads the
    // grid.
    if (Module())
        Module()->Update();
}

void TKalmoraClientActivityByServiceModuleForm::ClearAndRefresh()
{
    // Clears first, so that the reload finds no IDs or row keys to flag again.
    ResetSelections(rsClear);
    RefreshModule();
}

// ---- the view ------------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraClientActivityByServiceModuleLocal;
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    if (!m)
        return;
    SuspendMainWindow();
    const TFinally resume{[this] { ResumeMainWindow(); }};
    // The expansion kept by the module is read back before the load, because ApplyExpansion
    // consults this list for each top row. Empty parts are skipped, so an empty text gives an
    // empty list.
    FExpandLevel0->Clear();
    for (const QString &id : m->FExpandLevel0.split(QLatin1Char(','), Qt::SkipEmptyParts))
        FExpandLevel0->Add(id.trimmed());
    colTreeNode->Header()->SetImageIndex(m->FAllExpanded ? 8 : 7);
    TKalmoraClientAccountStart start;
    // Also fills in the client's name and contact type, which the status label and the client
    // chooser use later. If it fails, the view stops here, and the guard above still resumes the
    // main window.
    if (!start.Open(*this, FClientName, FContactType))
        return;
    const int incident = start.IncidentID;
    const bool enhanced = UserSettings() && UserSettings()->EnhancedF5Screens();
    // Either the one summary column or the four separate counts are shown. This has to happen
    // before the amount columns are set, as Adjustments depends on Qty being visible.
    colQuantitySummary->SetVisible(!enhanced);
    for (TKCustomColumn *c : std::initializer_list<TKCustomColumn *>{colQty, colUnits, colDuration, colVisits})
        c->SetVisible(enhanced);
    SetAmountColumnsVisible(start.LocationID);
    {
        // Filling the combos must not count as a choice by the user, or it would clear the
        // expansion just restored and load the data twice. The earlier value is put back rather
        // than false, so an outer update that is still running stays marked.
        const bool updating = FUpdating;
        FUpdating = true;
        const TFinally restore{[this, updating] { FUpdating = updating; }};
        // Closed incidents come wrapped in "{*" and "*}": they lose the
        // marks and keep a note of them, which draws them grey.
        TStringList items;
        const QString dateFormat = FormatSettings().ShortDateFormat;
        items.AddStrings(VarToLines(CallFunc(Lookup, QStringLiteral("ClientIncidents"), {m->FClientID, -1, -1, dateFormat})));
        StripItemMarkers(items);
        cbxIncidents->SetItems(items);
        cbxIncidents->SetAsInteger(incident);
        cbxOption->SetAsValue(m->FOption);
    }
    LoadTransactions(m->FIncidentID);
}

void TKalmoraClientActivityByServiceModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowClientViewPanels(*this, grdTransactions);
    grdTransactions->update();
}

void TKalmoraClientActivityByServiceModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraCustomActivitiesModuleForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>F4</b> [Service details]  <b>Enter</b> [Client details]");
}

void TKalmoraClientActivityByServiceModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraCustomActivitiesModuleForm::EventOccurred(AEventID, AEventResult);
    // Reloads only when the event reports a result of 1, and only for the two events named here.
    if ((AEventID == KalmoraScreens::CustomizeAccountingSettings || AEventID == KalmoraActionRights::ImportEDI835Remittance) && AEventResult == 1)
        RefreshModule();
}

bool TKalmoraClientActivityByServiceModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraCustomActivitiesModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    if (!ServiceModule())
        return result;
    // The callback clears the flags before the refresh, so none of them carry over into the view
    // that is loaded next. The answer remains that of the base class.
    ClientViewChooserOption(*this, OptionID, AOption, FClientName, FContactType, [this] {
        ResetSelections(rsClear);
        RefreshModule();
    });
    return result;
}

namespace KalmoraClientActivityByServiceModuleLocal {
// Nothing refers to this object by name; constructing it during static initialization is what
// registers the module, so it must not be removed as unused.
const TKalmoraModuleRegistrar<TKalmoraClientActivityByServiceModule> Registrar;
} // namespace KalmoraClientActivityByServiceModuleLocal
