// Spreading an unapplied payment over open services: which services the
// payer's money may pay, applying from the oldest, and the accept rule of
// Apply Today with the hints that explain a refusal.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Accounts/KalmoraApplyOverpaymentDialog.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Charges.h"
#include "StringList.h"

#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ApplyOverpaymentDialogTestLocal {

// ShowModal runs Steps on the filled dialog in place of an event loop, so a test acts from inside
// Execute; Result then tells Execute whether the user accepted or cancelled.
class TStepApplyOverpayment : public TKalmoraApplyOverpaymentDialogForm
{
public:
    using TKalmoraApplyOverpaymentDialogForm::TKalmoraApplyOverpaymentDialogForm;
    std::function<void(TStepApplyOverpayment &)> Steps;
    TModalResult Result = mrOk;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        return Result;
    }
    QString Footer(int ACol) const { return grdTransactions->Columns()->GetItem(ACol)->Footer()->Caption(); }
    // Reads the cells in grid order, which is the dialog's date order and not the order in which
    // the services were added; a row that got nothing gives an empty string.
    QStringList Applied() const
    {
        QStringList out;
        for (int r = 0; r < grdTransactions->RowCount(); ++r)
            out << grdTransactions->GetCells(colApplied, r);
        return out;
    }
};

Currency Money(const char *AText) { return Currency::Parse(QString::fromLatin1(AText)); }

// Services of one payer with their charge and what was paid; the list owns them.
struct TServices
{
    // The rows sit behind unique_ptr because List keeps raw pointers to them: when the vector
    // grows, the pointers move but the transactions stay where they are.
    std::vector<std::unique_ptr<TKalmoraTransaction>> Rows;
    TStringList List;

    TKalmoraTransaction *Add(int AParty, const char *AType, const QDate &ADate, const char *ACharged, const char *APaid,
                             const char *AChargedTo = "Dawson, Emily")
    {
        auto t = std::make_unique<TKalmoraTransaction>();
        // The ID comes from the count before the push, so the first service is 6400, the second
        // 6401.
        t->ID = 6400 + int(Rows.size());
        t->PartyID = AParty;
        t->ContactType = QLatin1String(AType);
        t->Date = t->OriginalDate = ADate;
        t->Charged = Money(ACharged);
        t->Paid = Money(APaid);
        t->ChargedTo = QLatin1String(AChargedTo);
        t->Code = QStringLiteral("97110");
        // The raw pointer has to be taken before the move below empties t; the address stays valid
        // because Rows then owns the same object.
        List.AddObject(QString::number(t->ID), t.get());
        Rows.push_back(std::move(t));
        return Rows.back().get();
    }
};

// The amount still available for applying travels in Paid. The line break put into ChargedTo
// checks that the dialog's sentence shows the name on one line.
std::unique_ptr<TKalmoraTransaction> Payment(int AParty, const char *AType, const char *AAvailable)
{
    auto p = std::make_unique<TKalmoraTransaction>();
    p->ID = 777;
    p->PartyID = AParty;
    p->ContactType = QLatin1String(AType);
    p->Date = QDate(2026, 11, 2);
    p->ChargedTo = QStringLiteral("Dawson,\r\nEmily");
    p->Description = QStringLiteral("Overpaid co-payment");
    p->Paid = Money(AAvailable);
    return p;
}

} // namespace ApplyOverpaymentDialogTestLocal

using namespace ApplyOverpaymentDialogTestLocal;

TEST(ApplyOverpaymentDialog, AppliesFromTheOldestAndRefusesWhatExceedsADueOrThePayment)
{
    TFakeScreenResources resources;
    TServices s;
    // Listed newest first: the dialog orders them by date.
    s.Add(104, "PT", QDate(2026, 11, 16), "30", "0");
    s.Add(104, "PT", QDate(2026, 11, 9), "45", "5");
    s.Add(104, "PT", QDate(2026, 10, 1), "50", "50"); // paid: takes nothing
    s.Add(104, "PT", QDate(2026, 11, 2), "20.25", "0");
    // By date the dues are 0, 20.25, 40 and 30. The 75.50 covers 20.25 and 40 in full, and the
    // 15.25 left goes to the newest service, which stays partly unpaid.
    const auto payment = Payment(104, "PT", "75.50");
    TStepApplyOverpayment d;
    bool checked = false;
    d.Steps = [&](TStepApplyOverpayment &D) {
        checked = true;
        EXPECT_EQ(D.lblTitle->text(), QStringLiteral("Apply payment for a maximum of $75.50"));
        EXPECT_EQ(D.lblPaymentInfo->text(),
                  QStringLiteral("The payment was made on 11/2/2026, by Dawson, Emily, Overpaid co-payment"));
        EXPECT_EQ(D.Applied(), (QStringList{"", "20.25", "40", "15.25"}));
        EXPECT_EQ(D.Footer(TKalmoraApplyOverpaymentDialogForm::colApplied), QStringLiteral("$75.50"));
        // The sum of the dues before anything is applied: 0 + 20.25 + 40 + 30 = 90.25.
        EXPECT_EQ(D.Footer(TKalmoraApplyOverpaymentDialogForm::colBalance), QStringLiteral("$90.25"));

        // Row counts in date order, so row 2 is the service charged 45 with 5 paid, due 40. Typing
        // 16 in row 3 is within its due of 30, but 20.25 + 40 + 16 = 76.25 exceeds the payment.
        struct
        {
            int Row;
            const char *Typed;
            bool Accepted;
            const char *Hint;
        } const cases[] = {
            {2, "45", false, "Amount can not exceed the total amount of $40.00"},
            {0, "1", false, " The service has been paid already, can not apply payment to it"},
            {3, "16", false, "Amount can not exceed the total amount of $75.50"},
            {3, "10", true, ""},
            {3, "abc", false, ""},
            // A negative amount would lower the running sum and let a later row pass the payment.
            {1, "-10", false, ""},
        };
        // The cases share one dialog and run in order: the accepted 10 stays in row 3 for those
        // that follow.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Typed);
            const QString before = D.grdTransactions->GetCells(TKalmoraApplyOverpaymentDialogForm::colApplied, c.Row);
            EXPECT_EQ(D.TypeApplied(c.Row, QString::fromLatin1(c.Typed)), c.Accepted);
            // An empty Hint means the text is not checked, not that it must be empty.
            if (*c.Hint) {
                EXPECT_EQ(D.HintText(), QString::fromLatin1(c.Hint));
            }
            if (!c.Accepted) {
                EXPECT_EQ(D.grdTransactions->GetCells(TKalmoraApplyOverpaymentDialogForm::colApplied, c.Row), before)
                    << "a refused value keeps the old one";
            }
        }
        // 20.25 + 40 + the accepted 10; the refused entries left no trace in the sum.
        EXPECT_EQ(D.Footer(TKalmoraApplyOverpaymentDialogForm::colApplied), QStringLiteral("$70.25"));
        // The button starts over from the oldest.
        D.btnApplyFromOldest->click();
        EXPECT_EQ(D.Applied(), (QStringList{"", "20.25", "40", "15.25"}));
    };
    // Accepting writes the amounts into the transactions, read below by the order of adding:
    // Rows[3] is the service of 11/2, Rows[0] the newest.
    ASSERT_TRUE(d.Execute(payment.get(), &s.List));
    // Without this flag the test would pass even if Execute returned without showing the dialog.
    EXPECT_TRUE(checked);
    EXPECT_EQ(s.Rows[3]->Applied, QStringLiteral("20.25"));
    EXPECT_EQ(s.Rows[1]->Applied, QStringLiteral("40"));
    EXPECT_EQ(s.Rows[0]->Applied, QStringLiteral("15.25"));
    EXPECT_TRUE(s.Rows[2]->Applied.isEmpty());

    // Cancel leaves no amount on any service.
    d.Steps = nullptr;
    // The services still hold the amounts of the accepted run, so the empty values below show that
    // a cancelled run clears them.
    d.Result = mrCancel;
    EXPECT_FALSE(d.Execute(payment.get(), &s.List));
    for (const auto &r : s.Rows)
        EXPECT_TRUE(r->Applied.isEmpty());
    EXPECT_FALSE(d.Execute(nullptr, &s.List));
}

TEST(ApplyOverpaymentDialog, APayorsPaymentShowsOnlyThatPayorsServices)
{
    TFakeScreenResources resources;
    TServices s;
    s.Add(241, "PA", QDate(2026, 11, 5), "88", "0", "Prairie Mutual Insurance");
    s.Add(103, "PT", QDate(2026, 11, 5), "22", "0", "Castillo, Diego");
    s.Add(242, "PA", QDate(2026, 11, 12), "36", "0", "Lakeside Assurance");
    s.Add(241, "PA", QDate(2026, 11, 19), "38.40", "0", "Prairie Mutual Insurance");
    s.Rows[1]->Applied = QStringLiteral("5"); // stale: never posted for a payor's money
    // Payor 241 owns two of the four services. The 100 pays the older one's 88, and the remaining
    // 12 goes towards the 38.40.
    const auto payor = Payment(241, "PA", "100");
    TStepApplyOverpayment d;
    d.Steps = [](TStepApplyOverpayment &D) {
        ASSERT_EQ(D.grdTransactions->RowCount(), 2);
        EXPECT_EQ(D.grdTransactions->GetCells(TKalmoraApplyOverpaymentDialogForm::colChargedTo, 1),
                  QStringLiteral("Prairie Mutual Insurance"));
        EXPECT_EQ(D.Applied(), (QStringList{"88", "12"}));
    };
    ASSERT_TRUE(d.Execute(payor.get(), &s.List));
    // The client's service was not shown in the grid, yet its old amount of 5 is cleared too;
    // otherwise it would count as applied from this payment.
    EXPECT_TRUE(s.Rows[1]->Applied.isEmpty());
    EXPECT_TRUE(s.Rows[2]->Applied.isEmpty());

    // A client's payment may go to any service charged to a client.
    const auto client = Payment(999, "PT", "30");
    d.Steps = [](TStepApplyOverpayment &D) { EXPECT_EQ(D.grdTransactions->RowCount(), 1); };
    EXPECT_TRUE(d.Execute(client.get(), &s.List));
    EXPECT_EQ(s.Rows[1]->Applied, QStringLiteral("22"));
}
