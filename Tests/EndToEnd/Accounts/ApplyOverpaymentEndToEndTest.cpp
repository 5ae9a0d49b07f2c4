// Emily Dawson's overpaid co-payment of the demo spread over her ankle
// sprain's open services with the apply-overpayment dialog, then posted the
// way the account views post it: one "ApplyServiceOverpayment" per service,
// each taking the payment line the previous one answered.
#include "Accounts/KalmoraApplyOverpaymentDialog.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Charges.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ApplyOverpaymentEndToEndLocal {

const QString Op = QStringLiteral("SERVICE_OPERATION");

// The dialog without its modal loop: Execute prepares and reads back the form as usual, while
// Steps plays the user in between.
class TStepApplyOverpayment : public TKalmoraApplyOverpaymentDialogForm
{
public:
    using TKalmoraApplyOverpaymentDialogForm::TKalmoraApplyOverpaymentDialogForm;
    std::function<void(TStepApplyOverpayment &)> Steps;
    TModalResult ShowModal() override
    {
        // An ASSERT that fails inside Steps leaves just that function; the dialog still answers
        // mrOk and the test goes on after Execute.
        if (Steps)
            Steps(*this);
        return mrOk;
    }
};

// Builds the dialog's input from server rows, so the amounts it works on are the stored ones and
// not copies written into the test.
class ApplyOverpaymentEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Runs a query with one integer parameter; the caller owns the answer and checks it for null
    // and for no rows.
    std::unique_ptr<TDataSet> Query(const char *AFunc, const char *AParam, int AValue)
    {
        return std::unique_ptr<TDataSet>(
            Res->OpenQuery(Op, QLatin1String(AFunc), {QLatin1String(AParam)}, {QVariant(AValue)}));
    }

    // A service line as the account views hand it to the dialog.
    std::unique_ptr<TKalmoraTransaction> Service(int AFeeID)
    {
        auto t = std::make_unique<TKalmoraTransaction>();
        std::unique_ptr<TDataSet> d = Query("TRANSACTION_DETAIL", "TransactionFeeID", AFeeID);
        EXPECT_TRUE(d && !d->IsEmpty());
        // A line that is not found fails the test but still gives back an empty transaction, so
        // the caller's list has no null in it.
        if (!d || d->IsEmpty())
            return t;
        // The ID is that of the fee line, not of the service; the posting loop later sends it as
        // the line to pay.
        t->ID = AFeeID;
        t->TransType = 2;
        t->PartyID = d->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger();
        t->ContactType = QStringLiteral("PT");
        t->Date = t->OriginalDate = d->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date();
        t->Charged = d->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency();
        t->Paid = d->FieldByName(QStringLiteral("PAID_AMOUNT"))->AsCurrency();
        t->Transfer = d->FieldByName(QStringLiteral("TRANSFER_AMOUNT"))->AsCurrency();
        t->ChargedTo = QStringLiteral("Dawson, Emily");
        t->Quantity = QStringLiteral("1");
        t->Description = Server.Scalar(QStringLiteral("SELECT T.DESCRIPTION FROM SERVICE_TRANSACTION T JOIN TRANSACTION_FEE "
                                                      "F ON F.TRANSACTION_ID = T.ID WHERE F.ID = ?"),
                                       {AFeeID})
                             .toString();
        return t;
    }
};

} // namespace ApplyOverpaymentEndToEndLocal

using namespace ApplyOverpaymentEndToEndLocal;

TEST_F(ApplyOverpaymentEndToEnd, TheDemoOverpaymentPaysTheServicesTypedAndTheRestOfTheChain)
{
    // The payment line is found through the description of its entry, as its ID is not fixed here.
    const int line = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                  "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'"))
                         .toInt();
    std::unique_ptr<TDataSet> p = Query("PAYMENT", "PaymentID", line);
    ASSERT_TRUE(p && !p->IsEmpty());
    TKalmoraTransaction payment;
    payment.ID = line;
    payment.TransType = 8;
    payment.PartyID = p->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger();
    payment.ContactType = QStringLiteral("PT");
    payment.ChargedTo = p->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
    payment.Description = p->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    payment.Date = QDate(2026, 11, 2);
    payment.Paid = p->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency();
    // The amounts typed below, 20 and 15.50, are chosen to use up exactly this sum.
    ASSERT_EQ(payment.TotalPaid(), Currency::Parse(QStringLiteral("35.50")));

    // The vector owns the transactions and the list holds plain pointers to them, so the vector
    // has to live as long as the list is used.
    std::vector<std::unique_ptr<TKalmoraTransaction>> services;
    TStringList list;
    // The dialog shows these the other way round: row 0 is 6401, row 1 is 6402 and row 2 is 6403,
    // as the amounts posted at the end confirm.
    for (int fee : {6403, 6402, 6401}) {
        services.push_back(Service(fee));
        list.AddObject(QString::number(fee), services.back().get());
    }
    TStepApplyOverpayment dialog;
    dialog.Steps = [](TStepApplyOverpayment &D) {
        // The evaluation was paid at the desk: the whole $35.50 goes to the exercise.
        ASSERT_EQ(D.grdTransactions->RowCount(), 3);
        EXPECT_EQ(D.grdTransactions->GetCells(TKalmoraApplyOverpaymentDialogForm::colApplied, 0), QString());
        EXPECT_EQ(D.grdTransactions->GetCells(TKalmoraApplyOverpaymentDialogForm::colApplied, 1), QStringLiteral("35.5"));
        // Lowering row 1 from 35.50 to 20 frees the 15.50 that row 2 then takes.
        EXPECT_TRUE(D.TypeApplied(1, QStringLiteral("20")));
        EXPECT_TRUE(D.TypeApplied(2, QStringLiteral("15.50")));
        SaveShot(&D, "54-apply-overpayment", QSize(860, 360));
    };
    ASSERT_TRUE(dialog.Execute(&payment, &list));

    // Posted in list order, each call continuing with the line the previous one answered.
    int current = payment.ID;
    QList<int> answers;
    // The list starts with 6403, so 15.50 is posted first and the line keeps 20.00; then 6402
    // takes that 20.00 and the answer is 0. The loop stops there, before 6401.
    for (int i = 0; i < list.Count() && current > 0; ++i) {
        auto *s = static_cast<TKalmoraTransaction *>(list.Objects(i));
        const Currency amount = VarToCurrency(s->Applied);
        // A service without an amount is passed over and leaves the current payment line as it is.
        if (amount <= Currency())
            continue;
        // The answer replaces the payment line for the next round; 0 means that no money is left
        // to apply.
        current = VarToInt(Res->CallFunc(Op, QStringLiteral("ApplyServiceOverpayment"), {current, s->ID, CurrencyToVariant(amount)}));
        answers << current;
        s->Applied.clear();
    }
    EXPECT_EQ(answers, (QList<int>{line, 0})) << "the line keeps the rest, then is used up";
    const auto paid = [&](int AFee) {
        return Query("TRANSACTION_DETAIL", "TransactionFeeID", AFee)->FieldByName(QStringLiteral("PAID_AMOUNT"))->AsCurrency();
    };
    EXPECT_EQ(paid(6402), Currency(20));
    EXPECT_EQ(paid(6403), Currency::Parse(QStringLiteral("15.5")));
    // Nothing of the 35.50 is left over: the incident has no unapplied client money any more.
    EXPECT_EQ(VarToCurrency(Res->CallFunc(Op, QStringLiteral("GetIncidentClientOverpayment"), {304, QString()})), Currency());
}
