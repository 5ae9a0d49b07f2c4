/*
 * Edits how a charge is divided among providers and turns the stored rows into splits of the
 * charge. Execute copies the dataset into the grid, the user edits, flags or marks rows deleted
 * there, and OK checks the rows before SaveRows writes them back. Grid rows stay in place when
 * deleted, because both the flags in FSelections and the kept second amounts are matched by row
 * index. A row's TagStr says whether it is deleted and its Tag whether it keeps its second amount.
 * ApplySplitInfoRows works apart from the dialog, on the dataset alone.
 */
#include "Accounts/KalmoraSplitInfoDialog.h"
#include "Accounts/KalmoraCheckedButtonRow.h"
#include "LocaleFormat.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "Accounts/KalmoraBillingPartyGrid.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraGridFlags.h"
#include "DB.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraImageTable.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


TKalmoraSplitInfoDialogForm::TKalmoraSplitInfoDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSplitInfoDialogForm"));
    setWindowTitle(QStringLiteral("Split Info"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    // A placeholder title; Execute replaces it with the charge's amount.
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Provider Split Information for total of %m charge"));
    CreateToolBar(root);
    CreateGrid(root);
    const TKalmoraDialogButtons buttons = AddCheckedButtonRow(*this, root, new QHBoxLayout, [this] { btnOKClick(); });
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Connecting comes last because the handlers are attached to the actions and the grid created
    // above.
    ConnectActions();
    ConnectGrid();
    resize(480, 320);
}

void TKalmoraSplitInfoDialogForm::CreateToolBar(QVBoxLayout *ARoot)
{
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(10, 4, 10, 0);
    ARoot->addLayout(tools);
    // Action and button are both owned by the form. The button takes its caption and enabled state
    // from the action, so UpdateActions needs to deal with actions alone.
    const auto action = [&](const char *AName, const QString &ACaption) {
        auto *a = new QAction(ACaption, this);
        a->setObjectName(QString::fromLatin1(AName));
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        tools->addWidget(b);
        return a;
    };
    actNewSplitInfo = action("actNewSplitInfo", QStringLiteral("New split info"));
    actDeleteSplitInfo = action("actDeleteSplitInfo", QStringLiteral("Delete selected split(s)"));
    actSelectSplitInfo = action("actSelectSplitInfo", QStringLiteral("Flag current split"));
    actDeselectSplitInfo = action("actDeselectSplitInfo", QStringLiteral("Unflag current split"));
    actSelectAllSplitInfo = action("actSelectAllSplitInfo", QStringLiteral("Flag all splits"));
    actDeselectAllSplitInfo = action("actDeselectAllSplitInfo", QStringLiteral("Unflag all splits"));
    tools->addStretch();
}

// The columns are added in the order flag, provider, amount. The col constants and the three texts
// given to AddCells rely on that order.
void TKalmoraSplitInfoDialogForm::CreateGrid(QVBoxLayout *ARoot)
{
    grdSplits = new TKGrid(this);
    grdSplits->setObjectName(QStringLiteral("grdSplits"));
    grdSplits->SetOptions({kgoHeader, kgoGrid, kgoFooter, kgoMultiSelect, kgoSelectRow});
    auto *flag = grdSplits->AddColumn<TKImageColumn>();
    flag->SetName(QStringLiteral("colFlag"));
    flag->SetWidth(22);
    flag->SetOptions({kcoCanClick});
    flag->SetImages(KalmoraResourceImages(TKalmoraImageList::ToolBars));
    flag->Header()->SetImageIndex(FlagImage);
    // The column draws the image its text names: the flag of a flagged row.
    flag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = QString::number(FSelections.contains(ARow) ? FlagImage : -1);
    };
    // Its cells hold the provider ID as text, which OK and SaveRows convert back to a number; the
    // choices come from the lookup in Execute.
    auto *provider = grdSplits->AddColumn<TKComboBoxColumn>();
    provider->SetName(QStringLiteral("colProvider"));
    provider->Header()->SetCaption(QStringLiteral("Provider"));
    provider->Footer()->SetCaption(QStringLiteral("Total"));
    provider->DropDownCount = 20;
    provider->DropDownWidth = 400;
    provider->SetWidth(260);
    provider->SetOptions({kcoCanClick, kcoCanEdit});
    auto *amount = grdSplits->AddColumn<TKNumberColumn>();
    amount->SetName(QStringLiteral("colAmount"));
    amount->Header()->SetCaption(QStringLiteral("Amount"));
    amount->SetFormatMask(LocaleFormat::MoneyMask());
    amount->SetPrecision(2);
    // A negative share is allowed, and OK compares just the sum: 120 and -20 pass for a charge of
    // 100.
    amount->SetAllowNegative(true);
    amount->SetAlignment(taRightJustify);
    amount->SetWidth(90);
    amount->SetOptions({kcoCanClick, kcoCanEdit, kcoEditorAutoSelect});
    ARoot->addWidget(grdSplits, 1);
}

void TKalmoraSplitInfoDialogForm::ConnectActions()
{
    // A new row starts without a provider and with amount 0, so OK refuses it until a provider is
    // chosen or the row is marked deleted.
    connect(actNewSplitInfo, &QAction::triggered, this, [this] {
        grdSplits->AddCells({QString(), QString(), QStringLiteral("0")});
        grdSplits->GetRows(grdSplits->RowCount() - 1)->TagStr = QStringLiteral("N");
        grdSplits->SetCurrentRow(grdSplits->RowCount() - 1);
        UpdateFooter();
        UpdateActions();
    });
    // Deleting marks the flagged rows and leaves them in the grid, struck out. The flags are
    // cleared afterwards, which also disables the delete action until something is flagged again.
    connect(actDeleteSplitInfo, &QAction::triggered, this, [this] {
        for (int r : std::as_const(FSelections))
            if (TKRow *row = grdSplits->GetRows(r))
                row->TagStr = QStringLiteral("Y");
        FSelections.clear();
        UpdateFooter();
        UpdateActions();
    });
    // One routine serves the four flag actions: AAll takes every row, otherwise just the current
    // one. An open cell editor is committed first so that its value isn't lost.
    const auto flagRows = [this](bool AAll, bool AFlag) {
        grdSplits->ApplyEditing();
        for (int r = 0; r < grdSplits->RowCount(); ++r)
            if (AAll || r == grdSplits->CurrentRow())
                SetFlag(r, AFlag);
    };
    connect(actSelectSplitInfo, &QAction::triggered, this, [flagRows] { flagRows(false, true); });
    connect(actDeselectSplitInfo, &QAction::triggered, this, [flagRows] { flagRows(false, false); });
    connect(actSelectAllSplitInfo, &QAction::triggered, this, [flagRows] { flagRows(true, true); });
    connect(actDeselectAllSplitInfo, &QAction::triggered, this, [flagRows] { flagRows(true, false); });
}

// One row flagged or unflagged by the click, the flag actions or the grid's selection alike.
void TKalmoraSplitInfoDialogForm::SetFlag(int ARow, bool AFlag)
{
    if (AFlag)
        FSelections.insert(ARow);
    else
        FSelections.remove(ARow);
    // The flag picture is worked out from FSelections while painting, so a change shows up after a
    // repaint.
    grdSplits->update();
    UpdateActions();
}

void TKalmoraSplitInfoDialogForm::ConnectGrid()
{
    // A click in the flag column toggles the row. During a multiple selection it is ignored, since
    // the binding below then sets the flags and a toggle would work against it.
    grdSplits->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol != colFlag || ARow < 0 || grdSplits->MultiSelecting())
            return;
        SetFlag(ARow, !FSelections.contains(ARow));
    };
    BindSelectionToFlags(grdSplits, [this](int ARow) { return FSelections.contains(ARow); },
                         [this](int ARow, bool AFlag) { SetFlag(ARow, AFlag); });
    // The whole row except its flag is struck out, so a deleted row still shows plainly whether it
    // is flagged.
    grdSplits->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &, TColor &, QFont &AFont,
                                         TKCellState) {
        if (ACol != colFlag)
            AFont.setStrikeOut(Deleted(ARow));
    };
    // An accepted amount goes through SetRowAmount, which normalizes the text and gives up the
    // kept second amount. A cancelled edit or a provider change leaves both alone.
    grdSplits->OnEditExit = [this](QObject *, int ACol, int ARow, const QString &, const QString &NewValue, bool Accept) {
        if (Accept && ACol == colAmount)
            SetRowAmount(ARow, NewValue);
        UpdateFooter();
    };
}

TKalmoraSplitInfoDialogForm::~TKalmoraSplitInfoDialogForm() = default;

// An index without a row counts as not deleted.
bool TKalmoraSplitInfoDialogForm::Deleted(int ARow) const
{
    const TKRow *row = grdSplits->GetRows(ARow);
    return row && YNToBool(row->TagStr);
}

void TKalmoraSplitInfoDialogForm::SetRowAmount(int ARow, const QString &AText)
{
    if (ARow < 0 || ARow >= grdSplits->RowCount())
        return;
    // The text is parsed and written back in Currency's own form, so the cell shows the value that
    // Total and SaveRows will read from it.
    const Currency v = ParseTypedAmount(AText);
    grdSplits->SetCells(colAmount, ARow, v.ToString());
    // The second amount follows what was typed.
    grdSplits->GetRows(ARow)->Tag = 0;
    UpdateFooter();
}

// An ID of 0 or less clears the cell, which OK then reports as a missing provider.
void TKalmoraSplitInfoDialogForm::SetRowProvider(int ARow, int AProviderID)
{
    if (ARow >= 0 && ARow < grdSplits->RowCount())
        grdSplits->SetCells(colProvider, ARow, AProviderID > 0 ? QString::number(AProviderID) : QString());
}

// Summed afresh from the cell texts at each call, so there is no stored total to keep in step with
// edits.
Currency TKalmoraSplitInfoDialogForm::Total() const
{
    // Rows marked deleted are no share of the charge, as OK counts them.
    Currency total;
    for (int r = 0; r < grdSplits->RowCount(); ++r)
        if (!Deleted(r))
            total += ParseTypedAmount(grdSplits->GetCells(colAmount, r));
    return total;
}

void TKalmoraSplitInfoDialogForm::UpdateFooter()
{
    grdSplits->Columns()->GetItem(colAmount)->Footer()->SetCaption(LocaleFormat::FormatMoney(Total(), 2));
    grdSplits->update();
}

// Deleting works on flagged rows and needs at least one, while the flag actions need just a row in
// the grid. Call this after changing either the rows or FSelections.
void TKalmoraSplitInfoDialogForm::UpdateActions()
{
    const bool rows = grdSplits->RowCount() > 0;
    actDeleteSplitInfo->setEnabled(!FSelections.isEmpty());
    for (QAction *a : {actSelectSplitInfo, actDeselectSplitInfo, actSelectAllSplitInfo, actDeselectAllSplitInfo})
        a->setEnabled(rows);
}

void TKalmoraSplitInfoDialogForm::ShowHintAtGrid(const QString &AHeader, const QRect *ARect)
{
    // The refusal is recorded even when there are no resources to display it; btnOKClick clears it
    // at the start of the next attempt.
    FHintControl = grdSplits;
    FHintText = AHeader;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, grdSplits, ARect, AHeader, QString());
}

// The dataset is borrowed and kept in FData until OK, so it must outlive the dialog's run. A null
// one opens an empty grid, and OK then returns true without storing anything.
bool TKalmoraSplitInfoDialogForm::Execute(Currency MaxAmount, TDataSet *ds)
{
    FMaxAmount = MaxAmount;
    FData = ds;
    lblTitle->setText(QStringLiteral("Provider Split Information for total of %1 charge")
                          .arg(LocaleFormat::FormatMoney(MaxAmount, 2)));
    auto *provider = static_cast<TKComboBoxColumn *>(grdSplits->Columns()->GetItem(colProvider));
    provider->SetItems(KalmoraLookupLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Providers"), {-1})));
    grdSplits->ClearRows(true);
    if (ds) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TField *id = ds->FieldByName(QStringLiteral("PROVIDER_ID"));
            // A null provider or an ID of 0 or less becomes a blank cell, so that the check on OK
            // sees it as missing.
            grdSplits->AddCells({QString(), id->IsNull() || id->AsInteger() <= 0 ? QString() : QString::number(id->AsInteger()),
                                 ds->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().ToString()});
            TKRow *row = grdSplits->GetRows(grdSplits->RowCount() - 1);
            // Rows deleted in an earlier session come back struck out instead of being hidden,
            // which keeps grid and dataset rows at the same index.
            row->TagStr = BoolToYN(ds->FieldByName(QStringLiteral("DELETED"))->AsString() == QLatin1String("Y"));
            // Tag 1: the row keeps its own second amount.
            row->Tag = 1;
            row->Data = nullptr;
        }
    }
    UpdateFooter();
    UpdateActions();
    return ShowModal() == mrOk;
}

// Replaces the whole content of the dataset with the grid's rows, including those marked deleted.
void TKalmoraSplitInfoDialogForm::SaveRows()
{
    if (!FData)
        return;
    // The second amounts of rows not retyped are kept.
    std::vector<Currency> seconds;
    // The second amounts aren't shown in the grid, so they have to be collected before the rows
    // that hold them are deleted.
    for (FData->First(); !FData->Eof(); FData->Next())
        seconds.push_back(FData->FieldByName(QStringLiteral("AMOUNT_4"))->AsCurrency());
    FData->First();
    while (!FData->Eof())
        FData->Delete();
    for (int r = 0; r < grdSplits->RowCount(); ++r) {
        const Currency amount = ParseTypedAmount(grdSplits->GetCells(colAmount, r));
        // A loaded row of 60 with second amount 55 keeps 55 if its amount wasn't accepted anew;
        // retyped as 40 it gets 40 for both. With two loaded rows a new one has index 2, beyond
        // the collected amounts, and takes its own amount.
        const bool keep = grdSplits->GetRows(r)->Tag == 1 && r < int(seconds.size());
        FData->Append();
        FData->FieldByName(QStringLiteral("PROVIDER_ID"))->SetAsInteger(grdSplits->GetCells(colProvider, r).toInt());
        FData->FieldByName(QStringLiteral("AMOUNT"))->SetAsCurrency(amount);
        FData->FieldByName(QStringLiteral("AMOUNT_4"))->SetAsCurrency(keep ? seconds[r] : amount);
        // The mark is stored with the row, and ApplySplitInfoRows later leaves such rows out of
        // the charge.
        FData->FieldByName(QStringLiteral("DELETED"))->SetAsString(BoolToYN(Deleted(r)));
        FData->Post();
    }
}

void TKalmoraSplitInfoDialogForm::btnOKClick()
{
    // Commits a cell still being edited, so that the checks and SaveRows work on what the user
    // typed last.
    grdSplits->ApplyEditing();
    FHintControl = nullptr;
    FHintText.clear();
    // This counts deleted rows too, so a grid whose rows are all marked deleted passes and can be
    // used to drop the existing splits.
    if (grdSplits->RowCount() == 0) {
        ShowHintAtGrid(QStringLiteral("Fee split info is required"), nullptr);
        return;
    }
    // Rows marked deleted need neither a provider nor a share of the total.
    const Currency total = Total();
    for (int r = 0; r < grdSplits->RowCount(); ++r) {
        if (Deleted(r))
            continue;
        // A blank cell converts to 0 and so counts as missing. The first such row is made current
        // to take the user to it.
        if (grdSplits->GetCells(colProvider, r).toInt() <= 0) {
            grdSplits->SetCurrentRow(r);
            grdSplits->SetCurrentColumn(colProvider);
            const QRect cell = grdSplits->GetCellRect(colProvider, r);
            ShowHintAtGrid(QStringLiteral("Provider is missing."), &cell);
            return;
        }
    }
    // A smaller sum is accepted: for a charge of 100, splits of 60 and 30 pass and 60 and 50 are
    // refused. The hint points at the first row's amount because the sum belongs to no single row.
    if (total > FMaxAmount) {
        const QRect cell = grdSplits->GetCellRect(colAmount, 0);
        ShowHintAtGrid(QStringLiteral("Amount can not exceed the total amount of %1")
                           .arg(LocaleFormat::FormatMoney(FMaxAmount, 2)),
                       &cell);
        return;
    }
    // The rows are stored before the dialog is closed with OK, so the dataset is up to date when
    // Execute returns true.
    SaveRows();
    SetModalResult(mrOk);
}

// Rebuilds the charge's splits from the dataset, which must not be null. Existing splits are
// cleared first, so calling it again doesn't double them.
void ApplySplitInfoRows(TKalmoraCharge &ACharge, TDataSet *ds)
{
    ACharge.ClearSplitInfos();
    Currency a, a4;
    bool performer = false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        if (ds->FieldByName(QStringLiteral("DELETED"))->AsString() == QLatin1String("Y"))
            continue;
        const int provider = ds->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger();
        const Currency amount = ds->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency();
        const Currency amount4 = ds->FieldByName(QStringLiteral("AMOUNT_4"))->AsCurrency();
        ACharge.AddSplit(provider, amount, amount4);
        a += amount;
        a4 += amount4;
        // Remembers whether the treating provider has a row of their own, which decides below
        // whether one is added.
        performer = performer || provider == ACharge.TreatingProviderID();
    }
    // Capping the sums keeps the remainder from going negative: splits of 120 on a charge of 100
    // leave 0, not -20. The second amounts need their own cap, since the dialog checks just the
    // first ones.
    if (a > ACharge.Amount())
        a = ACharge.Amount();
    if (a4 > ACharge.Amount4)
        a4 = ACharge.Amount4;
    // The treating provider gets what is left if no row names them. For a charge of 100 with 60
    // given to provider 7 and treating provider 3, a split of 40 is added for 3. If 3 already has
    // a row, that row stands as entered and nothing is added. Without any rows the treating
    // provider takes the full charge.
    if ((ACharge.SplitInfoCount() == 0 || !performer) && ACharge.TreatingProviderID() > 0)
        ACharge.AddSplit(ACharge.TreatingProviderID(), ACharge.Amount() - a, ACharge.Amount4 - a4);
}
