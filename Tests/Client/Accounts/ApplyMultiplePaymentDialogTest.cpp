// Spreading one payment over several services: the automatic application of
// the amount over the predictive suggestions, the accept rules of the cells
// and their hints, the buttons, the OK checks in order, what the payments
// and the services carry after OK, Cancel, and the payor entry point.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "DisplayFormatCases.h"
#include "Accounts/KalmoraApplyMultiplePaymentDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ApplyMultiplePaymentDialogTestLocal {

using TDialog = TKalmoraApplyMultiplePaymentDialogForm;

// Replaces the two parts of the dialog that need a person or a card device. ShowModal runs a
// scripted callback, and ChargeCard records the amount and returns a preset answer. The lookups,
// cell rules and OK checks stay those of the real dialog, so a test drives it through its own
// widgets.
class TStepDialog : public TDialog
{
public:
    using TDialog::TDialog;
    // Runs inside ShowModal, after the entry point has loaded the rows and before it reads the
    // result. Expectations about live widgets belong in here; anything needed later must be copied
    // out.
    std::function<void(TStepDialog &)> Steps;
    bool CardAnswer = true;
    QStringList CardCalls;
    // No event loop runs: the steps execute synchronously and the dialog ends when they return.
    // Any result other than mrOk is reported as mrCancel, so an OK click that a check refused,
    // which would leave a real dialog open, makes the entry point return false here.
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
    QString Footer(int ACol) const { return grdTransactions->Columns()->GetItem(ACol)->Footer()->Caption(); }
    // Reads the texts in grid row order through RowTransaction, which may differ from the order in
    // Services. The texts matter as text: an empty string means no payment, while "0" is an
    // explicit zero payment.
    QStringList Applied() const
    {
        QStringList out;
        for (int r = 0; r < grdTransactions->RowCount(); ++r)
            out << RowTransaction(r)->Applied;
        return out;
    }
    // Setting the value alone does not stand for a user leaving the field, so the exit handler is
    // called by hand. Tests that read lblUnappliedAmount straight afterwards depend on that second
    // call.
    void Amount(const char *AText)
    {
        edtAmount->SetAsCurrency(Currency::Parse(QString::fromLatin1(AText)));
        edtAmountExit();
    }

protected:
    // Keeps the amount as text so a test can check both how often the card step was reached and
    // for how much. A false CardAnswer plays a declined card and makes the entry point return
    // false.
    bool ChargeCard(TKalmoraPayment &APayment) override
    {
        CardCalls << APayment.Amount.ToString();
        return CardAnswer;
    }
};

} // namespace ApplyMultiplePaymentDialogTestLocal

// Holds the services, the fee list and the two payments that an entry point works on. Fees stores
// plain pointers to objects owned by Services, so the two must be filled and cleared together.
// Regular and WriteOff keep their contents from one dialog run to the next within a test.
class ApplyPayments : public ::testing::Test
{
protected:
    using TDialog = ApplyMultiplePaymentDialogTestLocal::TDialog;
    using TStepDialog = ApplyMultiplePaymentDialogTestLocal::TStepDialog;
    // These numbers are repeated as text in the canned lookups, such as "Doe, Jane=500" and
    // "Northwind=9501". Changing one here means changing the answers too, or the dialog finds no
    // services for the party.
    static constexpr int Client = 500, Payor = 9501, Incident = 77;
    static Currency Money(const char *AText) { return Currency::Parse(QString::fromLatin1(AText)); }

    TFakeScreenResources Res;
    // Each service is allocated on its own, so the pointers in Fees and the references returned by
    // Add stay valid when the vector grows.
    std::vector<std::unique_ptr<TKalmoraTransaction>> Services;
    TStringList Fees;
    TKalmoraPayment Regular, WriteOff;

    // A service charged to APartyID; the predictive amount is the charge unless given.
    TKalmoraTransaction &Add(int AID, const char *ACharged, const char *APaid = "0", const char *APredictive = nullptr,
                             int APartyID = Client)
    {
        auto t = std::make_unique<TKalmoraTransaction>();
        t->ID = AID;
        t->PartyID = APartyID;
        t->ClientID = Client;
        t->ClientName = QStringLiteral("Doe, Jane");
        t->IncidentID = Incident;
        // The size is read before the new entry is pushed, so the first service is dated 1
        // November 2024 and each further one a day later. The order of adding is therefore also
        // the order by date, unless a test changes a date.
        t->OriginalDate = QDate(2024, 11, 1).addDays(int(Services.size()));
        t->Code = QStringLiteral("F%1").arg(AID);
        t->Charged = Money(ACharged);
        t->Paid = Money(APaid);
        // A null pointer and "0" differ here: leaving the argument out forecasts the full charge,
        // while "0" means that nothing is forecast and no payment is suggested.
        t->PredictiveAmount = Money(APredictive ? APredictive : ACharged);
        // The raw pointer has to be taken before the move in the next line, because t is empty
        // after that.
        Fees.AddObject(QString::number(AID), t.get());
        Services.push_back(std::move(t));
        return *Services.back();
    }
    // The lookups of the incident entry point, in the order it asks them.
    void IncidentAnswers()
    {
        // The same lookup is asked twice, first for the payment methods and then for the write-off
        // methods. The two answers must be queued in that order, or method 7 would turn up in the
        // wrong list.
        Res.Answer(QStringLiteral("PaymentTypes"), QStringLiteral("Cash=1\r\nVisa=2"));
        Res.Answer(QStringLiteral("PaymentTypes"), QStringLiteral("Write-off=7"));
        Res.Answer(QStringLiteral("IncidentBillingParty"), QStringLiteral("Doe, Jane=500\r\nNorthwind=9501"));
        Res.Answer(QStringLiteral("IncidentTransactionParty"), QStringLiteral("Doe, Jane=500"));
        Res.Answer(QStringLiteral("IncidentTransferParty"), QStringLiteral("Northwind=9501\r\nDoe, Jane=-1"));
    }
    // The method's ledger account, asked on every OK with a method.
    void Ledger(int AAccount)
    {
        // Builds a one-row result holding only the ledger account. An account of 0 plays a method
        // without a ledger account, which OK refuses. One call queues one answer, so a test needs
        // one for each OK click that gets as far as this lookup.
        TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("PAYMENT_METHOD"));
        t->Append();
        t->FieldByName(QStringLiteral("LEDGERACCOUNT_ID"))->SetAsInteger(AAccount);
        t->Post();
        Res.Answer(QStringLiteral("PAYMENT_METHOD"), QVariant(), t);
    }
    // Queues the lookups, installs the steps and calls the incident entry point, then copies its
    // output parameters into the fixture. The copies are made after a cancel as well, so check the
    // returned flag before reading anything into them.
    bool RunByIncident(TStepDialog &D, const std::function<void(TStepDialog &)> &ASteps)
    {
        IncidentAnswers();
        D.Steps = ASteps;
        int party = -1;
        QDateTime transferDate;
        QString transferDescription;
        const bool ok = D.ByIncident(&Fees, Incident, Client, party, Regular, WriteOff, transferDate,
                                     transferDescription);
        Party = party;
        TransferDate = transferDate;
        TransferDescription = transferDescription;
        return ok;
    }
    int Party = -1;
    QDateTime TransferDate;
    QString TransferDescription;
};

// Rows are filled from the top until the money runs out. With 150, the first takes 80.15 and
// leaves 69.85, the second takes 62.30 and leaves 7.55, and the third gets that rest. Rows reached
// with nothing left stay blank instead of showing "0". The texts drop trailing zeros, hence "62.3"
// for 62.30.
TEST_F(ApplyPayments, AutomaticApplicationSpendsTheAmountFromTheFirstRowOn)
{
    // Two cases leave the plain pattern. An amount of 0 applies every suggestion, and the label
    // still reads $0.00 although 95.5 is applied. An amount of 75 over 20 and 30 fills both rows
    // no further than suggested and leaves 25 unapplied.
    struct TCase
    {
        const char *Name;
        std::vector<const char *> Suggestions;
        const char *Amount;
        QStringList Applied;
        const char *ToBeApplied;
    } cases[] = {
        {"150 over 80.15, 62.30, 45.00", {"80.15", "62.30", "45.00"}, "150", {"80.15", "62.3", "7.55"}, "$0.00"},
        {"100 over 60, 60, 60", {"60", "60", "60"}, "100", {"60", "40", ""}, "$0.00"},
        {"exactly the first suggestion", {"60", "60", "60"}, "60", {"60", "", ""}, "$0.00"},
        {"no amount: every suggestion", {"60", "25.5", "10"}, "0", {"60", "25.5", "10"}, "$0.00"},
        {"more than suggested", {"20", "30"}, "75", {"20", "30"}, "$25.00"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one fixture, so services, fee list and queued answers are reset
        // together. An answer left over from one case would otherwise be handed to the next
        // dialog.
        Services.clear();
        Fees.Clear();
        Res.Answers.clear();
        int id = 1;
        for (const char *s : c.Suggestions)
            Add(id++, s);
        TStepDialog dialog;
        QStringList onLoad, applied;
        QString amountOnLoad, toBeApplied;
        RunByIncident(dialog, [&](TStepDialog &D) {
            // The loaded state must be captured first, because the amount and the button that
            // follow overwrite it.
            onLoad = D.Applied();
            amountOnLoad = D.edtAmount->AsCurrency().ToString();
            D.Amount(c.Amount);
            D.btnAutoApply->click();
            applied = D.Applied();
            toBeApplied = D.lblUnappliedAmount->text();
            EXPECT_EQ(D.edtAmount->AsCurrency(), Money(c.Amount)) << "the amount stays as typed";
        });
        EXPECT_EQ(applied, c.Applied);
        EXPECT_EQ(toBeApplied, QString::fromLatin1(c.ToBeApplied));
        // On load every suggestion is applied and the amount is their sum.
        Currency sum;
        for (const char *s : c.Suggestions)
            sum += Money(s);
        EXPECT_EQ(amountOnLoad, sum.ToString());
        EXPECT_EQ(onLoad.size(), int(c.Suggestions.size()));
    }
}

// The totals and the amount still to apply read in the money format of the
// display settings, zero included.
TEST_F(ApplyPayments, MoneyReadsInTheDisplaySettingsFormat)
{
    for (const DisplayFormatCases::TDisplayCase &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the dialog, so the settings are in force when it is built and, as locals
        // are destroyed in reverse order, until after it is gone.
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        Services.clear();
        Fees.Clear();
        Res.Answers.clear();
        // With a forecast of 0 nothing is suggested or applied, so the label shows the whole typed
        // amount. That lets one service check the footer and the label against the same expected
        // text, c.Money.
        Add(1, "1234.5", "0", "0");
        TStepDialog dialog;
        QString charged, zero, left;
        RunByIncident(dialog, [&](TStepDialog &D) {
            charged = D.Footer(D.colCharged);
            D.Amount("0");
            zero = D.lblUnappliedAmount->text();
            D.Amount("1234.5");
            left = D.lblUnappliedAmount->text();
        });
        EXPECT_EQ(charged, c.Money);
        EXPECT_EQ(zero, c.Settings.CurrencyString + QStringLiteral("0.00"));
        EXPECT_EQ(left, c.Money);
    }
}

// A suggestion is the predictive amount less what was paid. Row 3 gives -10 - 50 = -60 and row 4
// gives 70 - 20 = 50. A difference of zero leaves the cell blank, while a negative one is kept as
// a refund.
TEST_F(ApplyPayments, SuggestionsFollowThePredictiveAmountAndWhatWasPaid)
{
    Add(1, "50", "50");              // paid up: nothing, drawn grey
    Add(2, "80", "60", "60");        // paid up to the forecast: nothing
    Add(3, "80", "50", "-10");       // forecast below what was paid: a refund
    Add(4, "80", "20", "70");        // 50 still expected
    Add(5, "80", "0", "0");          // no forecast
    TStepDialog dialog;
    QStringList applied;
    std::vector<TColor> colours;
    RunByIncident(dialog, [&](TStepDialog &D) {
        applied = D.Applied();
        // Only the first two rows are compared. Both have no suggestion, but row 0 is paid in full
        // and drawn grey, while row 1 is merely paid up to its forecast, still has 20 of its
        // charge open and keeps the normal text colour.
        for (int r = 0; r < 2; ++r) {
            QString text;
            TColor colour = clBlack;
            QFont font;
            // Calling the handler directly returns the colour it picks without the grid having to
            // paint.
            D.grdTransactions->OnCellFormatting(D.grdTransactions, TDialog::colCode, r, text, colour, font, TKCellState());
            colours.push_back(colour);
        }
    });
    EXPECT_EQ(applied, (QStringList{"", "", "-60", "50", ""}));
    EXPECT_EQ(colours, (std::vector<TColor>{clBtnShadow, clWindowText}));
}

// Payment and write-off share one limit per row: together they may not exceed the charge less what
// was paid. Each cell is therefore checked against what the other has left over, and a refused
// edit changes nothing but the hint.
TEST_F(ApplyPayments, CellsRefuseWhatExceedsTheServiceAndSayWhy)
{
    Add(1, "80.15");
    Add(2, "50", "50");
    Add(3, "40");
    TStepDialog dialog;
    RunByIncident(dialog, [](TStepDialog &D) {
        // Loading applies every suggestion. Clearing first gives blank cells, so that a refused
        // edit can be seen to leave the blank in place.
        D.btnClearDetail->click();
        EXPECT_FALSE(D.EditCell(TDialog::colApplied, 0, QStringLiteral("90")));
        EXPECT_EQ(D.HintText(), QStringLiteral("Amount can not exceed the total amount of $80.15"));
        EXPECT_EQ(D.RowTransaction(0)->Applied, QString()) << "the old value stays";
        // This row is charged 50 and paid 50, so it has no room at all and gets its own message
        // instead of a limit. The leading space is part of the expected text.
        EXPECT_FALSE(D.EditCell(TDialog::colApplied, 1, QStringLiteral("5")));
        EXPECT_EQ(D.HintText(), QStringLiteral(" The service has been paid already, can not apply payment to it"));

        // Accepted: the text as typed, the row's balance and the footers follow.
        ASSERT_TRUE(D.EditCell(TDialog::colApplied, 0, QStringLiteral("30.15")));
        EXPECT_EQ(D.RowTransaction(0)->Applied, QStringLiteral("30.15"));
        // 80.15 - 30.15 leaves 50. The cell holds the plain number, while the footers below are in
        // money format.
        EXPECT_EQ(D.grdTransactions->GetCells(TDialog::colBalance, 0), QStringLiteral("50"));
        // The write-off is limited by what is applied, and the reverse.
        EXPECT_FALSE(D.EditCell(TDialog::colWriteOff, 0, QStringLiteral("50.01")));
        EXPECT_EQ(D.HintText(), QStringLiteral("Amount can not exceed the total amount of $50.00"));
        ASSERT_TRUE(D.EditCell(TDialog::colWriteOff, 0, QStringLiteral("50")));
        // With 50 written off, only 80.15 - 50 = 30.15 may be applied, so one cent more is
        // refused.
        EXPECT_FALSE(D.EditCell(TDialog::colApplied, 0, QStringLiteral("30.16")));
        EXPECT_EQ(D.Footer(TDialog::colApplied), QStringLiteral("$30.15"));
        EXPECT_EQ(D.Footer(TDialog::colWriteOff), QStringLiteral("$50.00"));
        // Row 0 is used up by 30.15 and 50, row 1 was paid before, and row 2 still has its whole
        // 40 open.
        EXPECT_EQ(D.Footer(TDialog::colBalance), QStringLiteral("$40.00"));

        // "$0" is an explicit zero payment; clearing the box takes it back.
        ASSERT_TRUE(D.EditCell(TDialog::colZero, 2, QStringLiteral("Y")));
        EXPECT_EQ(D.RowTransaction(2)->Applied, QStringLiteral("0"));
        EXPECT_EQ(D.grdTransactions->GetCells(TDialog::colApplied, 2), QStringLiteral("0"));
        ASSERT_TRUE(D.EditCell(TDialog::colZero, 2, QStringLiteral("N")));
        EXPECT_EQ(D.RowTransaction(2)->Applied, QString());
        // The link works from this side too: typing a zero into the amount cell ticks the box.
        ASSERT_TRUE(D.EditCell(TDialog::colApplied, 2, QStringLiteral("0")));
        EXPECT_EQ(D.grdTransactions->GetCells(TDialog::colZero, 2), QStringLiteral("Y"));

        // Within the rule, leaving the cell shows what is left of the amount.
        D.Amount("100");
        ASSERT_TRUE(D.EditCell(TDialog::colApplied, 2, QStringLiteral("40")));
        // 100 - 30.15 - 40 = 29.85. The 50 written off in row 0 is not deducted, since a write-off
        // uses up none of the payment.
        EXPECT_EQ(D.lblUnappliedAmount->text(), QStringLiteral("$29.85"));
    });
}

// Loading applies 80 to the first row and 60 - 10 = 50 to the second. The steps build on each
// other from there, so the numbers expected after one button depend on all the clicks before it.
TEST_F(ApplyPayments, TheButtonsResetZeroWriteOffAndCopyTransfers)
{
    Add(1, "80");
    Add(2, "60", "10");
    TStepDialog dialog;
    RunByIncident(dialog, [](TStepDialog &D) {
        D.Amount("100");
        ASSERT_TRUE(D.EditCell(TDialog::colApplied, 0, QStringLiteral("30")));
        // Writes off what each row still has open after its payment: 80 - 30 = 50 in the first,
        // and nothing in the second, where 10 paid and 50 applied already cover the 60.
        D.btnWriteOffBalance->click();
        EXPECT_EQ(D.Applied(), (QStringList{"30", "50"}));
        EXPECT_EQ(D.RowTransaction(0)->WriteOff, Currency(50));
        EXPECT_EQ(D.RowTransaction(1)->WriteOff, Currency());
        EXPECT_EQ(D.Footer(TDialog::colWriteOff), QStringLiteral("$50.00"));
        EXPECT_EQ(D.Footer(TDialog::colBalance), QStringLiteral("$0.00"));
        EXPECT_EQ(D.lblUnappliedAmount->text(), QStringLiteral("$20.00"));

        ASSERT_TRUE(D.EditCell(TDialog::colTransferTo, 1, QStringLiteral("9501")));
        EXPECT_EQ(D.RowTransaction(1)->TransferPartyID, Payor);
        // The button copies the target of the current row to the others, so the row that was just
        // edited is made current first.
        D.grdTransactions->SetCurrentRow(1);
        D.btnUseForAllTransfers->click();
        EXPECT_EQ(D.RowTransaction(0)->TransferPartyID, Payor);
        EXPECT_EQ(D.grdTransactions->GetCells(TDialog::colTransferTo, 0), QStringLiteral("9501"));

        // Goes further than putting zeros in the rows: it also drops the write-offs, the transfer
        // targets and the payment amount. The open balance returns to 80 + 50 = 130.
        D.btnZeroPayment->click();
        EXPECT_EQ(D.Applied(), (QStringList{"0", "0"}));
        EXPECT_EQ(D.grdTransactions->GetCells(TDialog::colZero, 1), QStringLiteral("Y"));
        EXPECT_EQ(D.RowTransaction(0)->TransferPartyID, 0);
        EXPECT_EQ(D.edtAmount->AsCurrency(), Currency());
        EXPECT_EQ(D.Footer(TDialog::colBalance), QStringLiteral("$130.00"));

        D.Amount("25");
        // Unlike the zero button, this leaves the rows blank and keeps the typed amount, so all 25
        // is left to apply.
        D.btnClearDetail->click();
        EXPECT_EQ(D.Applied(), (QStringList{"", ""}));
        EXPECT_EQ(D.lblUnappliedAmount->text(), QStringLiteral("$25.00"));
        EXPECT_EQ(D.Footer(TDialog::colApplied), QStringLiteral("$0.00"));
    });
}

// Each case breaks one rule while satisfying those checked earlier, which pins down the order:
// payee, date, method, ledger account, totals, write-off method. Services of 80 and 45 are loaded
// as fully applied, so 125 is the total that the amounts 100 and 200 are measured against.
TEST_F(ApplyPayments, OKChecksInOrderAndStopsAtTheFirst)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TStepDialog &)> Steps;
        // An empty list also states that OK must stop, or finish, without asking for the ledger
        // account, because the number of lookups is compared with its length.
        std::vector<int> Ledgers; // answers to "PAYMENT_METHOD", one per OK that asks
        const char *Hint;         // empty: no hint
        bool Closes;
        int Questions;
    } cases[] = {
        {"no payee", [](TStepDialog &D) { D.cbxParties->ClearValue(); }, {}, "Payee is missing.", false, 0},
        {"no date", [](TStepDialog &D) { D.edtPaymentDate->SetAsDate(QDate()); }, {}, "Payment date is missing.", false, 0},
        {"no method", [](TStepDialog &D) { D.cbxMethods->ClearValue(); }, {}, "Payment method is missing.", false, 0},
        {"no ledger account", [](TStepDialog &D) { D.cbxMethods->SetAsInteger(1); }, {0},
         "Payment Ledger Account is not defined.", false, 0},
        {"applied above the amount",
         [](TStepDialog &D) {
             D.cbxMethods->SetAsInteger(1);
             D.Amount("100");
         },
         {4}, "Total applied amount does not match with the total payment amount.", false, 0},
        {"applied below the amount, not an overpayment",
         [](TStepDialog &D) {
             D.cbxMethods->SetAsInteger(1);
             // 200 against 125 applied brings up the overpayment question. It is not accepted
             // here, so the dialog stays open without a hint.
             D.Amount("200");
         },
         {4}, "", false, 1},
        {"written off without a write-off method",
         [](TStepDialog &D) {
             D.cbxMethods->SetAsInteger(1);
             // The payment must be lowered before the write-off is entered. While the full 45 is
             // applied the row has no room, but with 25 applied exactly 20 can be written off. The
             // amount of 105 then matches 80 + 25, leaving the write-off method as the only thing
             // missing.
             ASSERT_TRUE(D.EditCell(TDialog::colApplied, 1, QStringLiteral("25")));
             ASSERT_TRUE(D.EditCell(TDialog::colWriteOff, 1, QStringLiteral("20")));
             D.Amount("105");
         },
         {4}, "Write-off Payment method is missing.", false, 0},
        {"write-offs only need no payment method",
         [](TStepDialog &D) {
             // With no row paid and an amount of 0 there is no payment to record, so neither a
             // method nor a ledger account is asked for. The write-off method alone decides
             // whether OK goes through.
             D.btnClearDetail->click();
             D.Amount("0");
             D.cbxMethods->ClearValue();
             ASSERT_TRUE(D.EditCell(TDialog::colWriteOff, 0, QStringLiteral("12.50")));
             D.cbxWriteOffMethod->SetAsInteger(7);
         },
         {}, "", true, 0},
        {"write-offs only still need a write-off method",
         [](TStepDialog &D) {
             D.btnClearDetail->click();
             D.Amount("0");
             D.cbxMethods->ClearValue();
             ASSERT_TRUE(D.EditCell(TDialog::colWriteOff, 0, QStringLiteral("12.50")));
         },
         {}, "Write-off Payment method is missing.", false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Services.clear();
        Fees.Clear();
        Res.Answers.clear();
        // Questions and calls are counted per case below, so they have to start from zero along
        // with the services.
        Res.Questions.clear();
        Res.Calls.clear();
        Add(1, "80");
        Add(2, "45");
        for (int l : c.Ledgers)
            Ledger(l);
        TStepDialog dialog;
        QString hint;
        bool closed = false;
        RunByIncident(dialog, [&](TStepDialog &D) {
            c.Steps(D);
            D.btnOK->click();
            hint = D.HintText();
            closed = D.ModalResult() == mrOk;
        });
        EXPECT_EQ(hint, QString::fromLatin1(c.Hint));
        EXPECT_EQ(closed, c.Closes);
        EXPECT_EQ(Res.Questions.size(), c.Questions);
        if (c.Questions) {
            EXPECT_EQ(Res.Questions.first(), QStringLiteral("Your total payment exceeds the payment breakdown. Should "
                                                            "this be recorded as an overpayment?"));
        }
        EXPECT_EQ(Res.CallCount(QStringLiteral("PAYMENT_METHOD")), int(c.Ledgers.size()));
    }
}

// Follows one OK through everything it hands back. The amount 187.45 is exactly 80.15 + 62.30 +
// 45.00, so automatic application pays three rows and leaves the fourth, 12.50, free to be written
// off.
TEST_F(ApplyPayments, OKFillsThePaymentsAndTheServicesToTheCent)
{
    for (const char *due : {"80.15", "62.30", "45.00", "12.50"})
        Add(int(Services.size()) + 1, due);
    Ledger(4);
    // OK stores the overpayment choice in the settings of the signed-in user, so a user must exist
    // before the dialog runs.
    Res.SignInWith({});
    ASSERT_TRUE(Res.User()->Settings());
    TStepDialog dialog;
    QString appliedFooter, writeOffFooter;
    const bool ok = RunByIncident(dialog, [&](TStepDialog &D) {
        D.cbxMethods->SetAsInteger(1);
        D.Amount("187.45");
        // Has to come before the write-off. Loading had applied 12.50 to the last row, and the
        // write-off would be refused until this click takes that payment away again.
        D.btnAutoApply->click();
        ASSERT_TRUE(D.EditCell(TDialog::colWriteOff, 3, QStringLiteral("12.50")));
        ASSERT_TRUE(D.EditCell(TDialog::colTransferTo, 2, QStringLiteral("-1")));
        D.cbxWriteOffMethod->SetAsInteger(7);
        D.edtDescription->SetAsValue(QStringLiteral("Cheque 1021"));
        D.edtWriteOffDescription->SetAsValue(QStringLiteral("Courtesy"));
        D.edtTransferDescription->SetAsValue(QStringLiteral("To the client"));
        D.edtPaymentDate->SetAsDate(QDate(2024, 11, 4));
        D.chkProduceReceipt->setChecked(true);
        D.chkApplyOverpayments->setChecked(true);
        appliedFooter = D.Footer(TDialog::colApplied);
        writeOffFooter = D.Footer(TDialog::colWriteOff);
        D.btnOK->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(appliedFooter, QStringLiteral("$187.45"));
    EXPECT_EQ(writeOffFooter, QStringLiteral("$12.50"));
    EXPECT_TRUE(Res.Questions.isEmpty());

    EXPECT_EQ(Regular.PartyID, Client);
    EXPECT_EQ(Regular.TypeID, 1);
    EXPECT_EQ(Regular.Amount, Money("187.45"));
    EXPECT_EQ(Regular.Date, QDate(2024, 11, 4));
    EXPECT_EQ(Regular.Description, QStringLiteral("Cheque 1021"));
    EXPECT_TRUE(Regular.ProduceSimpleReceipt);
    EXPECT_EQ(Regular.XCAccountID, QString());
    EXPECT_EQ(WriteOff.Amount, Money("12.50"));
    EXPECT_EQ(WriteOff.TypeID, 7);
    EXPECT_EQ(WriteOff.Date, QDate(2024, 11, 4));
    EXPECT_EQ(WriteOff.Description, QStringLiteral("Courtesy"));
    EXPECT_EQ(Party, Client);
    EXPECT_EQ(TransferDate.date(), QDate(2024, 11, 4));
    EXPECT_EQ(TransferDescription, QStringLiteral("To the client"));
    EXPECT_TRUE(Res.User()->Settings()->ApplyOverpaymentStatus());
    Res.User()->Settings()->SetApplyOverpaymentStatus(false);
    // The card step is reached once, with the payment amount only; the write-off does not go
    // through it. It is called for this method as well, so deciding whether a card is involved is
    // left to ChargeCard.
    EXPECT_EQ(dialog.CardCalls, QStringList{QStringLiteral("187.45")});

    Currency applied, writtenOff;
    for (const auto &s : Services) {
        // AppliedAmount turns the cell text into money and counts a blank as zero, which the
        // unpaid fourth row relies on.
        applied += TDialog::AppliedAmount(s->Applied);
        writtenOff += s->WriteOff;
    }
    EXPECT_EQ(applied, Regular.Amount) << "the rows add up to the payment exactly";
    EXPECT_EQ(writtenOff, WriteOff.Amount);
    EXPECT_EQ(Services[2]->TransferPartyID, -1);
    EXPECT_EQ(Services[3]->Applied, QString()) << "the write-off row takes no payment";
}

// The second service belongs to another payer and carries an applied 40 and a write-off of 3 from
// before. The dialog must clear that payment and keep the 3 out of the write-off total, although
// the row is not shown.
TEST_F(ApplyPayments, ADeclinedCardOrCancelPostsNothing)
{
    Add(1, "80");
    Add(2, "40", "0", "40", Payor); // another payer's service
    Services[1]->Applied = QStringLiteral("40");
    Services[1]->WriteOff = Currency(3);
    Ledger(4);
    {
        TStepDialog dialog;
        dialog.CardAnswer = false;
        const bool ok = RunByIncident(dialog, [](TStepDialog &D) {
            EXPECT_EQ(D.grdTransactions->RowCount(), 1) << "only the payer's services";
            // The amount is left as loaded, 80, which matches the one applied row. The totals
            // check passes and OK gets as far as the card.
            D.cbxMethods->SetAsInteger(2);
            D.btnOK->click();
        });
        EXPECT_FALSE(ok);
        // A false result does not mean untouched payments: after a declined card Regular still
        // holds the 80, so callers have to go by the returned flag.
        EXPECT_EQ(Regular.Amount, Currency(80)) << "the fields were filled before the card step";
        EXPECT_EQ(dialog.CardCalls.size(), 1);
        EXPECT_EQ(Services[1]->Applied, QString());
        EXPECT_EQ(WriteOff.Amount, Currency()) << "another payer's service writes nothing off";
    }
    // Regular still holds the declined 80 at this point, so the zero amount and the type of -1
    // below show that a cancelled run resets it.
    TStepDialog dialog;
    EXPECT_FALSE(RunByIncident(dialog, [](TStepDialog &D) { D.btnCancel->click(); }));
    EXPECT_EQ(Services[0]->Applied, QString());
    EXPECT_EQ(Regular.Amount, Currency());
    EXPECT_EQ(Regular.TypeID, -1);
    EXPECT_TRUE(dialog.CardCalls.isEmpty());
}

TEST_F(ApplyPayments, ByIncidentChoosesThePayerAndReloadsOnAChange)
{
    Add(1, "80");
    Add(2, "40", "0", "40", Payor);
    TStepDialog dialog;
    RunByIncident(dialog, [](TStepDialog &D) {
        EXPECT_EQ(D.cbxParties->AsInteger(), Client);
        EXPECT_FALSE(D.chkProduceInvoiceReceipt->isHidden());
        EXPECT_TRUE(D.grdTransactions->Columns()->GetItem(TDialog::colPayorCount)->Visible() == false);
        auto *targets = static_cast<TKComboBoxColumn *>(D.grdTransactions->Columns()->GetItem(TDialog::colTransferTo));
        EXPECT_EQ(targets->Items(), (QStringList{"Northwind=9501", "Doe, Jane=-1"}));
        D.chkProduceInvoiceReceipt->setChecked(true);
        // Switching the payer reloads the grid with that party's services and sets the amount to
        // their suggestions, here 40. The invoice receipt is offered for the client only, so its
        // box is unticked as well as hidden.
        D.cbxParties->ChangeValue(QString::number(Payor));
        EXPECT_TRUE(D.chkProduceInvoiceReceipt->isHidden());
        EXPECT_FALSE(D.chkProduceInvoiceReceipt->isChecked());
        ASSERT_EQ(D.grdTransactions->RowCount(), 1);
        EXPECT_EQ(D.RowTransaction(0)->ID, 2);
        EXPECT_EQ(D.edtAmount->AsCurrency(), Currency(40));
    });
    const TFakeCall *billing = Res.LastCall(QStringLiteral("IncidentBillingParty"));
    ASSERT_TRUE(billing);
    EXPECT_EQ(billing->Args, (QVariantList{Incident, QStringLiteral("Y"), QStringLiteral("Y")}));
    // Both services are named in the request although each payer sees just one, because the payer
    // list is drawn from the whole fee list.
    EXPECT_EQ(Res.LastCall(QStringLiteral("IncidentTransactionParty"))->Args,
              (QVariantList{Incident, QStringLiteral("1,2")}));
    // This is the later of the two method lookups, the one for write-offs.
    EXPECT_EQ(Res.LastCall(QStringLiteral("PaymentTypes"))->Args.value(0), QStringLiteral("A"));

    // No payer at all: nothing is shown.
    Res.Answers.clear();
    Res.Answer(QStringLiteral("PaymentTypes"), QString());
    Res.Answer(QStringLiteral("PaymentTypes"), QString());
    TStepDialog empty;
    bool shown = false;
    // Steps only run from ShowModal, so the flag stays false as long as the dialog is not shown.
    empty.Steps = [&shown](TStepDialog &) { shown = true; };
    int party = -1;
    QDateTime date;
    QString description;
    EXPECT_FALSE(empty.ByIncident(&Fees, Incident, Client, party, Regular, WriteOff, date, description));
    EXPECT_FALSE(shown);
    // An incident of 0 is turned down as well.
    EXPECT_FALSE(empty.ByIncident(&Fees, 0, Client, party, Regular, WriteOff, date, description));
}

TEST_F(ApplyPayments, StoredCardsOfThePayerAreOfferedForTheMethod)
{
    Add(1, "80");
    // Queues one card list per call. Each change of method asks again, so the two calls below
    // serve the two changes in order.
    const auto cards = [this](std::vector<std::array<const char *, 3>> ARows) {
        TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("PARTY_XCACCOUNTS"));
        for (const auto &r : ARows) {
            t->Append();
            t->FieldByName(QStringLiteral("XC_ACCOUNT"))->SetAsString(QString::fromLatin1(r[0]));
            t->FieldByName(QStringLiteral("XC_ACCOUNTID"))->SetAsString(QString::fromLatin1(r[1]));
            t->FieldByName(QStringLiteral("IS_DEFAULT"))->SetAsString(QString::fromLatin1(r[2]));
            t->Post();
        }
        Res.Answer(QStringLiteral("PARTY_XCACCOUNTS"), QVariant(), t);
    };
    // The last row has no account id and is skipped even though it is marked as default. That
    // leaves two cards plus the new card entry, and A2 as the default.
    cards({{"VISA 1111", "A1", "N"}, {"MC 2222", "A2", "Y"}, {"no alias", "", "Y"}});
    cards({{"VISA 1111", "A1", "N"}});
    Ledger(4);
    TStepDialog dialog;
    RunByIncident(dialog, [](TStepDialog &D) {
        EXPECT_TRUE(D.cbxAccounts->isHidden()) << "no method chosen yet";
        D.cbxMethods->ChangeValue(QStringLiteral("2"));
        ASSERT_FALSE(D.cbxAccounts->isHidden());
        EXPECT_EQ(D.cbxAccounts->Items()->Count(), 3);
        // The entry for a new card has an empty value, so choosing it leaves XCAccountID empty in
        // the payment.
        EXPECT_EQ(D.cbxAccounts->Items()->Strings(0), QStringLiteral("<New Card>="));
        EXPECT_EQ(D.cbxAccounts->AsValue(), QStringLiteral("A2")) << "the default card";
        D.cbxMethods->ChangeValue(QStringLiteral("1"));
        EXPECT_EQ(D.cbxAccounts->AsValue(), QString()) << "no default: a new card";
        D.btnOK->click();
    });
    const TFakeCall *call = Res.LastCall(QStringLiteral("PARTY_XCACCOUNTS"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Params, (QStringList{"PartyID", "PaymentMethodID"}));
    EXPECT_EQ(call->Args, (QVariantList{Client, 1}));
    EXPECT_EQ(Regular.XCAccountID, QString());
}

// The fee list order 1, 2, 3 must come out as 3, 2, 1. The two spellings of Adams count as the
// same client, so the date decides between them: 28 October comes before 2 November. Zeller goes
// last in spite of an earlier date than service 2.
TEST_F(ApplyPayments, ByPayorListsThePayorsServicesInClientAndDateOrder)
{
    TKalmoraTransaction &b = Add(1, "30", "0", "30", Payor);
    b.ClientName = QStringLiteral("Zeller, Ann");
    TKalmoraTransaction &a = Add(2, "20", "0", "20", Payor);
    a.ClientName = QStringLiteral("adams, Bo");
    // A different incident from the first service, since a payor's list spans incidents.
    a.IncidentID = Incident + 1;
    TKalmoraTransaction &c = Add(3, "10", "0", "10", Payor);
    c.ClientName = QStringLiteral("Adams, Bo");
    c.IncidentID = Incident + 1;
    c.OriginalDate = a.OriginalDate.addDays(-5);
    c.PayorCount = 2;
    Res.Answer(QStringLiteral("PaymentTypes"), QStringLiteral("Cash=1"));
    Res.Answer(QStringLiteral("PaymentTypes"), QStringLiteral("Write-off=7"));
    TMemTable *contact = TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"));
    contact->Append();
    contact->FieldByName(QStringLiteral("DISPLAY_NAME"))->SetAsString(QStringLiteral("Northwind Mutual"));
    contact->Post();
    Res.Answer(QStringLiteral("CONTACT_DETAIL"), QVariant(), contact);

    TStepDialog dialog;
    dialog.Steps = [](TStepDialog &D) {
        EXPECT_EQ(D.cbxParties->AsText(), QStringLiteral("Northwind Mutual"));
        EXPECT_FALSE(D.cbxParties->isEnabled());
        EXPECT_TRUE(D.edtTransferDescription->isHidden());
        EXPECT_TRUE(D.chkProduceInvoiceReceipt->isHidden());
        EXPECT_TRUE(D.grdTransactions->Columns()->GetItem(TDialog::colPayorCount)->Visible());
        EXPECT_EQ(D.btnUseForAllTransfers->text(), QStringLiteral("Use for All Transfers (this client)"));
        auto *targets = static_cast<TKComboBoxColumn *>(D.grdTransactions->Columns()->GetItem(TDialog::colTransferTo));
        // The targets are two fixed choices here, not names from a lookup, which is why
        // IncidentTransferParty must not be called at all.
        EXPECT_EQ(targets->Items(), (QStringList{"Client=-1", "Next Payor=-2"}));
        ASSERT_EQ(D.grdTransactions->RowCount(), 3);
        EXPECT_EQ(D.RowTransaction(0)->ID, 3) << "same client: the older service first";
        EXPECT_EQ(D.RowTransaction(1)->ID, 2);
        EXPECT_EQ(D.RowTransaction(2)->ID, 1);
        EXPECT_EQ(D.grdTransactions->GetCells(TDialog::colPayorCount, 0), QStringLiteral("2"));
        D.btnCancel->click();
    };
    EXPECT_FALSE(dialog.ByPayor(&Fees, Payor, Regular, WriteOff));
    EXPECT_EQ(Res.LastCall(QStringLiteral("CONTACT_DETAIL"))->Params, QStringList{QStringLiteral("ContactID")});
    EXPECT_EQ(Res.CallCount(QStringLiteral("IncidentTransferParty")), 0);

    // Without the payor's contact nothing is shown.
    TStepDialog missing;
    bool shown = false;
    missing.Steps = [&shown](TStepDialog &) { shown = true; };
    EXPECT_FALSE(missing.ByPayor(&Fees, Payor, Regular, WriteOff));
    EXPECT_FALSE(shown);
}

// The key is compared as plain text, so its parts need fixed widths: the name is folded to one
// case and padded or cut to 128 characters, then come eight digits of date. The trimmed code
// follows only when asked for.
TEST(ApplyPaymentsSortKey, ClientNameDateAndInFeeCodeOrderTheCode)
{
    using TDialog = ApplyMultiplePaymentDialogTestLocal::TDialog;
    TKalmoraTransaction a, b;
    a.ClientName = QStringLiteral("Doe");
    b.ClientName = QStringLiteral("doe");
    a.OriginalDate = b.OriginalDate = QDate(2024, 3, 9);
    a.Code = QStringLiteral(" z1 ");
    b.Code = QStringLiteral("A2");
    EXPECT_EQ(TDialog::SortKey(a, false), TDialog::SortKey(b, false));
    // Name and date are equal, so the codes decide, and z1 sorts after A2.
    EXPECT_GT(TDialog::SortKey(a, true), TDialog::SortKey(b, true));
    // The code counts as 2 characters because the blanks around z1 are removed.
    EXPECT_EQ(TDialog::SortKey(a, true).size(), 128 + 8 + 2);
    EXPECT_TRUE(TDialog::SortKey(a, false).endsWith(QStringLiteral("20240309")));
    a.ClientName = QString(200, QLatin1Char('x'));
    // 200 characters are cut to 128, plus 8 for the date. Without the cut the date would move out
    // of its column and keys would no longer compare part by part.
    EXPECT_EQ(TDialog::SortKey(a, false).size(), 136) << "long names are cut";
}
