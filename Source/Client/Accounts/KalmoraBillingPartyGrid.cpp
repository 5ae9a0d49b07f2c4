/*
 * Builds and fills the grid that divides charges among the parties paying them.
 * SetupBillingPartyGrid comes first: it lays out the columns and returns the index of Total, which
 * CalculateBillingPartyRows needs to tell tax columns from those after them. LoadBillingPartyRows
 * adds the rows and keeps each party's ID in Tag, by which the calculation finds that party's rule
 * entries. The number of tax columns comes from a query, so only the first two columns have fixed
 * places.
 */
#include "Accounts/KalmoraBillingPartyGrid.h"
#include "LocaleFormat.h"

#include "DB.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFontMetrics>
#include <memory>

namespace KalmoraBillingPartyGridLocal {
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// Background of the columns that are read only (red 229, green 233, blue
// 240 in the colour's blue-green-red order).
constexpr TColor PartyColumnColor = 15788517;

// Holds a grid between BeginUpdate and EndUpdate for a scope, so that early returns end the update
// too. Copying is ruled out because a copy would call EndUpdate a second time.
class TGridUpdate
{
public:
    explicit TGridUpdate(TKGrid *AGrid) : FGrid(AGrid) { AGrid->BeginUpdate(); }
    ~TGridUpdate() { FGrid->EndUpdate(); }
    TGridUpdate(const TGridUpdate &) = delete;
    TGridUpdate &operator=(const TGridUpdate &) = delete;

private:
    TKGrid *FGrid;
};

} // namespace KalmoraBillingPartyGridLocal

// Without an incident the columns are name 0, Amount 1, Total 2, Visits 3 and Units 4, and the
// result is 2. Two taxes take places 2 and 3 and move Total to 4.
int SetupBillingPartyGrid(TKalmoraDialogForm &AForm, TKGrid *AGrid, int IncidentID, bool AAmountsVisible)
{
    using namespace KalmoraBillingPartyGridLocal;
    TGridUpdate update(AGrid);
    // The rows go with the columns, so LoadBillingPartyRows has to run again afterwards.
    AGrid->ClearRows(true);
    AGrid->Columns()->Clear();
    const int fontSize = KalmoraGlobalResources ? KalmoraGlobalResources->ScaledSystemFontSize() : 9;
    // Widths are given unscaled and multiplied by this: 150 at a factor of 1.5 becomes 225.
    const double scale = AForm.ScaleFactor();
    auto *name = AGrid->AddColumn<TKTextColumn>();
    name->SetName(QStringLiteral("colChargedTo"));
    name->Header()->SetCaption(QStringLiteral("Charged to"));
    name->SetColor(PartyColumnColor);
    QFont font = AGrid->font();
    font.setPointSize(fontSize);
    AGrid->setFont(font);
    name->SetDefaultWidth(int(150 * scale));
    name->SetWidth(int(150 * scale));
    name->SetOptions({kcoCanClick, kcoShowTextFitHint, kcoAutoSize});
    const auto money = [&](const QString &AName, const QString &ACaption, int AWidth) {
        auto *c = AGrid->AddColumn<TKNumberColumn>();
        c->SetName(AName);
        c->Header()->SetCaption(ACaption);
        c->Header()->SetAlignment(taRightJustify);
        c->SetAlignment(taRightJustify);
        c->SetWidth(int(AWidth * scale));
        c->SetAllowNegative(true);
        c->SetPrecision(2);
        c->SetFormatMask(LocaleFormat::MoneyMask());
        c->SetVisible(AAmountsVisible);
        c->SetOptions({kcoCanClick});
        return c;
    };
    // Replaces the click-only options the helper sets, which makes Amount the editable column.
    money(QStringLiteral("colAmount"), QStringLiteral("Amount"), 64)
        ->SetOptions({kcoCanClick, kcoCanEdit, kcoEditorAutoSelect});
    if (IncidentID > 0) {
        // Only the taxes' IDs and codes are read here, to make the columns. The calculation runs
        // the same operation again with a real fee and amount.
        std::unique_ptr<TDataSet> taxes(AForm.OpenQuery(
            Operation, QStringLiteral("INCIDENT_TAXES"),
            {QStringLiteral("IncidentID"), QStringLiteral("FeeID"), QStringLiteral("Amount")}, {IncidentID, -1, 0}));
        // Column 2 does not exist in this case; CalculateBillingPartyRows notices that by
        // comparing the index with the column count.
        if (!taxes)
            return 2;
        for (taxes->First(); !taxes->Eof(); taxes->Next())
            money(QStringLiteral("colTax%1").arg(taxes->FieldByName(QStringLiteral("TAX_ID"))->AsInteger()),
                  taxes->FieldByName(QStringLiteral("TAX_CODE"))->AsString(), 48)
                ->SetColor(PartyColumnColor);
    }
    auto *total = money(QStringLiteral("colTotal"), QStringLiteral("Total"), 64);
    total->SetColor(PartyColumnColor);
    for (const char *caption : {"Visits", "Units"}) {
        auto *c = AGrid->AddColumn<TKTextColumn>();
        c->SetName(QStringLiteral("col") + QLatin1String(caption));
        c->Header()->SetCaption(QLatin1String(caption));
        c->Header()->SetAlignment(taCenter);
        c->SetAlignment(taCenter);
        // Never narrower than the header's caption.
        c->SetWidth(qMax(int(32 * scale), QFontMetrics(font).horizontalAdvance(QLatin1String(caption)) + 10));
        c->SetColor(PartyColumnColor);
        c->SetOptions({kcoCanClick});
    }
    // Visits and Units follow directly after Total, and the calculation relies on that by writing
    // them at this index plus 1 and plus 2.
    return total->Index();
}

// An incident ID of 0 or less leaves the grid as it is, while a failed query leaves it without
// rows.
void LoadBillingPartyRows(TKalmoraDialogForm &AForm, TKGrid *AGrid, int IncidentID)
{
    if (IncidentID <= 0)
        return;
    const int col = AGrid->CurrentColumn(), row = AGrid->CurrentRow();
    // Restores the current cell on every way out. It is declared before the update guard and so
    // destroyed after it, which means the cell is set once EndUpdate has run. The range checks are
    // needed because the new list may be shorter.
    struct TPutBack
    {
        TKGrid *Grid;
        int Col, Row;
        ~TPutBack()
        {
            if (Row >= 0 && Row < Grid->RowCount())
                Grid->SetCurrentRow(Row);
            if (Col >= 0 && Col < Grid->Columns()->Count())
                Grid->SetCurrentColumn(Col);
        }
    } putBack{AGrid, col, row};
    KalmoraBillingPartyGridLocal::TGridUpdate update(AGrid);
    AGrid->ClearRows(true);
    std::unique_ptr<TDataSet> ds(AForm.OpenQuery(KalmoraBillingPartyGridLocal::Operation,
                                                 QStringLiteral("BILLINGRULE_PARTY"), {QStringLiteral("IncidentID")},
                                                 {IncidentID}));
    if (!ds)
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // Only the name is filled in; the amounts come from CalculateBillingPartyRows.
        AGrid->AddCells({ds->FieldByName(QStringLiteral("PARTY_NAME"))->AsString()});
        TKRow *r = AGrid->GetRows(AGrid->RowCount() - 1);
        r->Tag = ds->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger();
        r->TagStr = ds->FieldByName(QStringLiteral("TAX_EXEMPT"))->AsString();
    }
}

bool CalculateBillingPartyRows(TKalmoraDialogForm &AForm, TKGrid *AGrid, int ATotalColumn,
                               const std::vector<TKalmoraCharge *> &ACharges)
{
    using namespace KalmoraBillingPartyGridLocal;
    TGridUpdate update(AGrid);
    const int columns = AGrid->Columns()->Count();
    // Tax cells are summed up charge by charge below, so without this reset a second calculation
    // would add to the first.
    for (int r = 0; r < AGrid->RowCount(); ++r)
        for (int c = 2; c < ATotalColumn && c < columns; ++c)
            AGrid->SetCells(c, r, QStringLiteral("0"));
    // With Total at 4 and 7 columns, 6 < 7 holds. After a failed tax query Total is 2 with 2
    // columns, so nothing beyond Amount is written.
    const bool hasTotal = ATotalColumn + 2 < columns;
    for (int r = 0; r < AGrid->RowCount(); ++r) {
        const int party = AGrid->GetRows(r)->Tag;
        const bool exempt = AGrid->GetRows(r)->TagStr == QLatin1String("Y");
        Currency share, taxes, units;
        int visits = 0;
        for (TKalmoraCharge *charge : ACharges) {
            const TKalmoraBillingRuleEntry *e = nullptr;
            // Stops at the party's first entry, so a party listed twice in one charge is counted
            // once.
            for (int i = 0; i < charge->RuleCount() && !e; ++i)
                if (charge->GetBillingRuleEntry(i)->PartyID == party)
                    e = charge->GetBillingRuleEntry(i);
            if (!e)
                continue;
            share += e->Charge;
            visits += e->Visits;
            units += e->Units;
            // An index below 3 means there are no tax columns. The share, visits and units are
            // already added at this point, so an exempt party loses only the taxes.
            if (ATotalColumn < 3 || exempt)
                continue;
            // Asked with the party's share as the amount, not the whole charge. That is one query
            // per party and charge: up to 12 for 3 parties and 4 charges.
            std::unique_ptr<TDataSet> ds(AForm.OpenQuery(
                Operation, QStringLiteral("INCIDENT_TAXES"),
                {QStringLiteral("IncidentID"), QStringLiteral("FeeID"), QStringLiteral("Amount")},
                {charge->IncidentID, charge->FeeID, CurrencyToVariant(e->Charge)}));
            // Rows above are complete by now, but this row's Amount and Total have not been
            // written yet.
            if (!ds)
                return false;
            int n = 0;
            // Taxes are matched to columns by position, not by ID, so the query must return them
            // in the order used when the columns were made. Any beyond the last tax column are
            // left out of the total as well.
            for (ds->First(); !ds->Eof() && 2 + n < ATotalColumn; ds->Next(), ++n) {
                const Currency tax = ds->FieldByName(QStringLiteral("TAX_AMOUNT"))->AsCurrency();
                taxes += tax;
                // The cell itself holds the running sum: taxes of 1.50 and 2.25 from two charges
                // end as 3.75.
                AGrid->SetCells(2 + n, r, (ParseTypedAmount(AGrid->GetCells(2 + n, r)) + tax).ToString());
            }
        }
        if (columns > 1)
            AGrid->SetCells(1, r, share.ToString());
        if (hasTotal) {
            AGrid->SetCells(ATotalColumn, r, (share + taxes).ToString());
            // Zero visits and zero units are shown as blanks.
            AGrid->SetCells(ATotalColumn + 1, r, visits != 0 ? QString::number(visits) : QString());
            AGrid->SetCells(ATotalColumn + 2, r, units.IsZero() ? QString() : units.FormatFloat(QStringLiteral("0.##")));
        }
    }
    return true;
}

// Text such as $1,250.50 is stripped to 1250.50 before parsing. Since unreadable text gives 0, a
// caller cannot tell it from a typed 0.
Currency ParseTypedAmount(const QString &AText)
{
    QString t = AText.trimmed();
    t.remove(QLatin1Char('$')).remove(QLatin1Char(','));
    Currency v;
    return Currency::TryParse(t, v) ? v : Currency();
}

// For a charge of 100, a share of 0 clears the details, 100 takes over the charge's visits and
// units, and 40 changes only the two amounts.
void SetPartyShare(TKalmoraBillingRuleEntry &AEntry, const TKalmoraCharge &ACharge, Currency AShare)
{
    AEntry.Charge = AShare;
    AEntry.Charge4 = AShare;
    // Tested before the full share, so for a charge of 0 a share of 0 counts as none and not as
    // all.
    if (AShare.IsZero()) {
        AEntry.Visits = 0;
        AEntry.Units = Currency();
        AEntry.ClientDeductible = Currency();
        AEntry.ClientCoPay = Currency();
    } else if (AShare == ACharge.Amount()) {
        AEntry.Visits = ACharge.Visits;
        AEntry.Units = ACharge.Units;
        AEntry.ClientDeductible = Currency();
        AEntry.ClientCoPay = Currency();
    }
}
