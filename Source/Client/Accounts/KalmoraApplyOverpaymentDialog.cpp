/*
 * Lets the user spread one payment over a list of services, proposing amounts from the oldest
 * service on and letting each be retyped. Execute sorts and filters the candidates into FServices,
 * whose index is also the grid row, so the two have to be filled together. Both the automatic fill
 * and an accepted edit store the amount as text in the service's Applied, and the footer totals
 * are summed from there, not from the cells. A refused edit takes two steps: the accept handler
 * records the reason in FRefusal, and the end of the edit turns it into a hint.
 */
#include "Accounts/KalmoraApplyOverpaymentDialog.h"

#include "Colors.h"
#include "FieldFormat.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace KalmoraApplyOverpaymentDialogLocal {


QString ShortDate(const QDate &ADate)
{
    return FieldFormat::DisplayDate(ADate);
}

// Apply Today as typed: empty is nothing; text that reads as no amount is refused.
bool ReadApplied(const QString &AText, Currency &AValue)
{
    // Reset first, so empty text gives 0 together with true even when the caller reuses one
    // variable for several rows, as AppliedTotal does.
    AValue = Currency();
    return AText.trimmed().isEmpty() || LocaleFormat::TextToMoney(AText.trimmed(), AValue);
}

} // namespace KalmoraApplyOverpaymentDialogLocal

TKalmoraApplyOverpaymentDialogForm::TKalmoraApplyOverpaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraApplyOverpaymentDialogForm"));
    setWindowTitle(QStringLiteral("Apply Overpayments"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Apply payment for a maximum of"));
    lblPaymentInfo = new QLabel(this);
    lblPaymentInfo->setObjectName(QStringLiteral("lblPaymentInfo"));
    lblPaymentInfo->setContentsMargins(10, 4, 10, 4);
    root->addWidget(lblPaymentInfo);
    CreateTransactionsGrid(root);
    CreateButtonRow(root);
    // Comes last because the handlers are attached to the grid and the button that the two calls
    // above create.
    ConnectControls();
    resize(820, 360);
}

// The columns must be added in the order of the enum from colImage to colApplied, because cells,
// footers and hint positions are addressed by those indexes.
void TKalmoraApplyOverpaymentDialogForm::CreateTransactionsGrid(QVBoxLayout *ARoot)
{
    grdTransactions = new TKGrid(this);
    grdTransactions->setObjectName(QStringLiteral("grdTransactions"));
    grdTransactions->SetOptions({kgoHeader, kgoGrid, kgoFooter});
    auto *image = grdTransactions->AddColumn<TKImageColumn>();
    image->SetWidth(22);
    image->Header()->SetCaption(QString());
    if (KalmoraGlobalResources)
        image->SetImages(KalmoraGlobalResources->imgToolBars);
    // Each row draws image 0, whatever its cell text says.
    image->OnDrawImage = [](QObject *, int, int, QPainter &, const QRect &, const QList<QImage> &, int &AIndex, bool &) {
        AIndex = 0;
    };
    const auto text = [this](const char *ACaption, int AWidth) {
        auto *c = grdTransactions->AddColumn<TKTextColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    text("Date", 80);
    text("Charged To", 150);
    text("Quantity", 60);
    text("Code", 70);
    // Labels the sums that UpdateFooters writes under the money columns to the right.
    text("Description", 200)->Footer()->SetCaption(QStringLiteral("TOTALS  >"));
    const auto money = [this](const char *ACaption) {
        auto *c = grdTransactions->AddColumn<TKNumberColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetFormatMask(LocaleFormat::MoneyMask());
        c->SetPrecision(2);
        c->SetHideWhenZero(true);
        c->SetAllowNegative(true);
        c->SetAlignment(taRightJustify);
        c->Footer()->SetAlignment(taRightJustify);
        c->SetWidth(90);
        return c;
    };
    money("Charged");
    money("Balance");
    auto *applied = money("Apply Today");
    // Of the columns built here only this one is given the edit option. Negative amounts are
    // switched off for it, and grdTransactionsEditAccept checks for them again because TypeApplied
    // does not go through the editor.
    applied->SetOptions({kcoCanClick, kcoCanEdit, kcoEditorAutoSelect});
    applied->SetAllowNegative(false);
    applied->Header()->SetColor(TColor(6971839));
    ARoot->addWidget(grdTransactions, 1);
}

void TKalmoraApplyOverpaymentDialogForm::CreateButtonRow(QVBoxLayout *ARoot)
{
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 0, 0);
    btnApplyFromOldest = new QPushButton(QStringLiteral("Automatically Apply from oldest"), this);
    btnApplyFromOldest->setObjectName(QStringLiteral("btnApplyFromOldest"));
    bottom->addWidget(btnApplyFromOldest);
    bottom->addStretch();
    ARoot->addLayout(bottom);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, bottom, QMargins(0, 0, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
}

void TKalmoraApplyOverpaymentDialogForm::ConnectControls()
{
    connect(btnApplyFromOldest, &QPushButton::clicked, this, [this] {
        // An edit still open is ended before the amounts are recalculated; otherwise its text
        // could be accepted later and replace the calculated amount.
        grdTransactions->ApplyEditing();
        ApplyFromOldest();
        grdTransactions->setFocus();
    });
    grdTransactions->OnEditAccept = [this](QObject *, int ACol, int ARow, QString &AValue, bool &AAccept) {
        grdTransactionsEditAccept(ACol, ARow, AValue, AAccept);
    };
    grdTransactions->OnEditExit = [this](QObject *, int ACol, int ARow, const QString &, const QString &, bool) {
        grdTransactionsEndEdit(ACol, ARow);
    };
    grdTransactions->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &ATextColor, QFont &,
                                               TKCellState AState) {
        // The test is DueOf <= 0 written out: 100 charged plus 5 tax against 80 paid and 25
        // transferred gives 105 <= 105, so the row is grey. A paid row stays grey when selected,
        // while other selected rows keep the colour the grid passed in.
        const TKalmoraTransaction *s = RowService(ARow);
        if (s && s->Charged + s->Tax <= s->TotalPaid() + s->Transfer)
            ATextColor = clBtnShadow;
        else if (!AState.Contains(kcsSelected))
            ATextColor = clWindowText;
    };
}

// The same party always qualifies. Different parties qualify only when both contact types are PT,
// so one PT party's payment can go to another's service.
bool TKalmoraApplyOverpaymentDialogForm::Eligible(const TKalmoraTransaction &APayment, const TKalmoraTransaction &AService)
{
    return AService.PartyID == APayment.PartyID
           || (AService.ContactType == QLatin1String("PT") && APayment.ContactType == QLatin1String("PT"));
}

// For 100 charged, 8 tax, 50 paid and 10 transferred the result is 48. It can be negative, and
// Applied is not a term of it, so callers compare the typed amount with it themselves.
Currency TKalmoraApplyOverpaymentDialogForm::DueOf(const TKalmoraTransaction &AService)
{
    return AService.Charged + AService.Tax - AService.TotalPaid() - AService.Transfer;
}

// Gives null for a row outside FServices, such as -1 when no row is current, so callers have to
// test the result.
TKalmoraTransaction *TKalmoraApplyOverpaymentDialogForm::RowService(int ARow) const
{
    return ARow >= 0 && ARow < int(FServices.size()) ? FServices[size_t(ARow)] : nullptr;
}

// Returns true only when the dialog was closed with OK; a null payment returns false before
// anything is touched. FPayment and FServices keep plain pointers to the caller's objects, which
// must therefore outlive any use of the form's methods.
bool TKalmoraApplyOverpaymentDialogForm::Execute(TKalmoraTransaction *APayment, TStrings *ATransactionFees)
{
    using namespace KalmoraApplyOverpaymentDialogLocal;
    if (!APayment)
        return false;
    FPayment = APayment;
    lblTitle->setText(QStringLiteral("Apply payment for a maximum of %1").arg(LocaleFormat::FormatMoney(APayment->TotalPaid(), 2)));
    // Line breaks in the payer's text become spaces so the sentence stays on one line. The pair of
    // carriage return and line feed is replaced first, which gives one space instead of two.
    QString by = APayment->ChargedTo;
    by.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // All three texts go into one arg call, so a percent sign with a digit inside a name or
    // description is not taken for a placeholder.
    lblPaymentInfo->setText(QStringLiteral("The payment was made on %1, by %2, %3").arg(ShortDate(APayment->Date), by, APayment->Description));
    lblPaymentInfo->setToolTip(lblPaymentInfo->text());

    std::vector<TKalmoraTransaction *> all;
    for (int i = 0; ATransactionFees && i < ATransactionFees->Count(); ++i)
        if (auto *s = static_cast<TKalmoraTransaction *>(ATransactionFees->Objects(i)))
            all.push_back(s);
    // Oldest first; the caller posts every Applied of the list, so a service
    // this payment may not pay never carries one.
    std::stable_sort(all.begin(), all.end(), [](const TKalmoraTransaction *a, const TKalmoraTransaction *b) {
        // Year, month and day as text sort like the dates themselves: 20240105 comes before
        // 20240212. An invalid date formats to empty text and sorts first, and the stable sort
        // keeps the caller's order within a day.
        return a->Date.toString(QStringLiteral("yyyyMMdd")) < b->Date.toString(QStringLiteral("yyyyMMdd"));
    });
    // List and rows are emptied together and then grow one for one, which keeps the grid row equal
    // to the index in FServices.
    FServices.clear();
    grdTransactions->ClearRows(true);
    for (TKalmoraTransaction *s : all) {
        if (!Eligible(*APayment, *s)) {
            s->Applied.clear();
            continue;
        }
        FServices.push_back(s);
        // The cells follow the column enum, with Apply Today left empty for ApplyFromOldest. The
        // date shown is OriginalDate while the order comes from Date, so the column need not look
        // sorted.
        grdTransactions->AddCells({QStringLiteral("0"), ShortDate(s->OriginalDate), s->ChargedTo, s->Quantity, s->Code,
                                   s->Description, (s->Charged + s->Tax).ToString(), DueOf(*s).ToString(), QString()});
    }
    // Runs after the last row is added because it writes cells by row index. It also replaces any
    // Applied text the eligible services brought along.
    ApplyFromOldest();
    if (grdTransactions->RowCount() > 0) {
        grdTransactions->SetCurrentRow(0);
        grdTransactions->SetCurrentColumn(colApplied);
    }
    const bool ok = ShowModal() == mrOk;
    // Without OK, the proposal and all typed amounts are withdrawn from every candidate, so the
    // caller finds nothing to post.
    if (!ok)
        for (TKalmoraTransaction *s : all)
            s->Applied.clear();
    return ok;
}

// Gives each service what it owes until the payment is used up. With a payment of 100 and dues of
// 60, 0 and 70, the rows get 60, nothing and 40. Amounts typed before are overwritten, and a
// negative due is cleared without adding to what is available.
void TKalmoraApplyOverpaymentDialogForm::ApplyFromOldest()
{
    if (!FPayment)
        return;
    Currency available = FPayment->TotalPaid();
    for (int r = 0; r < int(FServices.size()); ++r) {
        TKalmoraTransaction *s = FServices[size_t(r)];
        const Currency due = DueOf(*s);
        if (available > Currency() && due > Currency()) {
            const Currency x = available < due ? available : due;
            s->Applied = x.ToString();
            available -= x;
        } else {
            s->Applied.clear();
        }
        grdTransactions->SetCells(colApplied, r, s->Applied);
    }
    UpdateFooters();
}

// Empty text adds 0 and unreadable text is skipped. Without a payment the total is 0.
Currency TKalmoraApplyOverpaymentDialogForm::AppliedTotal() const
{
    using namespace KalmoraApplyOverpaymentDialogLocal;
    Currency total, v;
    for (const TKalmoraTransaction *s : FServices)
        if (FPayment && Eligible(*FPayment, *s) && ReadApplied(s->Applied, v))
            total += v;
    return total;
}

// Has to be called after each change of Applied, since the totals are computed afresh from the
// services. Charged includes tax, as in the column above it.
void TKalmoraApplyOverpaymentDialogForm::UpdateFooters()
{
    using namespace KalmoraApplyOverpaymentDialogLocal;
    Currency charged, due;
    for (const TKalmoraTransaction *s : FServices) {
        charged += s->Charged + s->Tax;
        due += DueOf(*s);
    }
    const auto footer = [this](int ACol, const Currency &AValue) {
        grdTransactions->Columns()->GetItem(ACol)->Footer()->SetCaption(LocaleFormat::FormatMoney(AValue, 2));
    };
    footer(colCharged, charged);
    footer(colBalance, due);
    footer(colApplied, AppliedTotal());
    grdTransactions->update();
}

void TKalmoraApplyOverpaymentDialogForm::grdTransactionsEditAccept(int ACol, int ARow, QString &AValue, bool &AAccept)
{
    using namespace KalmoraApplyOverpaymentDialogLocal;
    // Cleared before any return, so the reason for an earlier refusal cannot show up when this
    // edit ends.
    FRefusal = rfNone;
    FRefusedRow = ARow;
    TKalmoraTransaction *s = RowService(ARow);
    if (ACol != colApplied || !s || !FPayment)
        return;
    Currency v;
    // Nothing is taken back here: a negative amount would lower the running sum and let
    // a later row pass the payment, which the server then refuses.
    if (!ReadApplied(AValue, v) || v < Currency()) {
        // FRefusal stays rfNone here, so unreadable or negative input is rejected without a hint.
        AAccept = false;
        return;
    }
    if (!Eligible(*FPayment, *s)) {
        FRefusal = rfNotEligible;
    } else if (v > DueOf(*s)) {
        FRefusal = rfOverDue;
    } else {
        // The rows in order, this one with the new value: no running sum may pass the payment.
        Currency sum, other;
        // With a payment of 100, rows of 60 and 30 and the second retyped as 50, the sum goes 60,
        // then 110, and the edit is refused. The old 30 is not counted, because the new value
        // stands in for it.
        for (int r = 0; r < int(FServices.size()) && FRefusal == rfNone; ++r) {
            if (r == ARow)
                sum += v;
            else if (ReadApplied(FServices[size_t(r)]->Applied, other))
                sum += other;
            if (sum > FPayment->TotalPaid())
                FRefusal = rfOverPayment;
        }
    }
    AAccept = FRefusal == rfNone;
    if (AAccept) {
        // Stored before the footers are updated, since they read Applied. The cell is not written
        // here; TypeApplied does that for itself.
        s->Applied = AValue;
        UpdateFooters();
    }
}

// Shows the hint only when the edit that ends is in the row and column where the refusal was
// recorded.
void TKalmoraApplyOverpaymentDialogForm::grdTransactionsEndEdit(int ACol, int ARow)
{
    if (ACol != colApplied || FRefusal == rfNone || ARow != FRefusedRow)
        return;
    const TKalmoraTransaction *s = RowService(ARow);
    const TRefusal refusal = FRefusal;
    // Cleared before the hint is shown, so one refusal is reported once.
    FRefusal = rfNone;
    if (!s || !FPayment)
        return;
    switch (refusal) {
    case rfNotEligible: {
        // Points at the Charged To cell, because the party is the reason for this refusal and not
        // the amount.
        const QRect cell = grdTransactions->GetCellRect(colChargedTo, ARow);
        ShowHint(QStringLiteral("Payment made by %1 can not be applied to %2").arg(FPayment->ChargedTo, s->ChargedTo),
                 grdTransactions, &cell);
        break;
    }
    case rfOverDue: {
        const Currency due = DueOf(*s);
        const QRect cell = grdTransactions->GetCellRect(colApplied, ARow);
        // A service paid in full says so on its own, as the payment dialog does.
        ShowHint(due != Currency()
                     ? QStringLiteral("Amount can not exceed the total amount of %1").arg(LocaleFormat::FormatMoney(due, 2))
                     : QStringLiteral(" The service has been paid already, can not apply payment to it"),
                 grdTransactions, &cell);
        break;
    }
    case rfOverPayment: {
        // Under the grid, over the Apply Today column.
        QRect under = grdTransactions->GetCellRect(colApplied, ARow);
        // Keeps the column's left edge and width and moves only the top: in a grid 300 high with a
        // cell 20 high the top becomes 280.
        under.moveTop(grdTransactions->height() - under.height());
        ShowHint(QStringLiteral("Amount can not exceed the total amount of %1")
                     .arg(LocaleFormat::FormatMoney(FPayment->TotalPaid(), 2)),
                 grdTransactions, &under);
        break;
    }
    case rfNone:
        break;
    }
}

// Returns true only when the text differs from the cell and is accepted. Unchanged text skips the
// accept rule and returns false.
bool TKalmoraApplyOverpaymentDialogForm::TypeApplied(int ARow, const QString &AText)
{
    QString value = AText;
    bool accept = true;
    bool applied = false;
    if (grdTransactions->GetCells(colApplied, ARow) != value) {
        grdTransactionsEditAccept(colApplied, ARow, value, accept);
        if (accept) {
            grdTransactions->SetCells(colApplied, ARow, value);
            applied = true;
        }
    }
    grdTransactionsEndEdit(colApplied, ARow);
    return applied;
}

void TKalmoraApplyOverpaymentDialogForm::ShowHint(const QString &AText, QWidget *AControl, const QRect *ARect)
{
    // Text and control are kept even when there are no global resources to display the hint, so
    // HintText and HintControl still report it.
    FHintText = AText;
    FHintControl = AControl;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, ARect, AText, QString());
}
