// The apply-payments dialog against the development server with its demo
// data, as a user would spread one payment: the demo client's incident with
// four open services, the payment applied automatically over three of them,
// the fourth written off, the transfer targets of the incident offered, and
// the amounts the dialog hands its caller to the cent.
#include "ClientEndToEnd.h"
#include "ModalSteps.h"
#include "Accounts/KalmoraApplyMultiplePaymentDialog.h"
#include "Shell/KalmoraFormText.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"

#include <QLabel>
#include <QPushButton>
#include <memory>

namespace ApplyPaymentsDialogEndToEndTestLocal {

// The card step is the card tests' (Core 7); here the method is no card.
class TNoCardDialog : public TKalmoraApplyMultiplePaymentDialogForm
{
public:
    using TKalmoraApplyMultiplePaymentDialogForm::TKalmoraApplyMultiplePaymentDialogForm;
    // Counts how often the dialog reached the card step; the test expects exactly one for one
    // accepted payment.
    int CardSteps = 0;

protected:
    bool ChargeCard(TKalmoraPayment &) override
    {
        // Answering true lets the dialog finish as it would after a charge that went through.
        ++CardSteps;
        return true;
    }
};

} // namespace ApplyPaymentsDialogEndToEndTestLocal

// Signs in on a fresh in-memory server for the test and adds a probe for lookups, so that a
// failing lookup is reported before the dialog depends on it.
class ApplyPaymentsEndToEnd : public TClientEndToEnd
{
protected:
    using TNoCardDialog = ApplyPaymentsDialogEndToEndTestLocal::TNoCardDialog;
    // Party ID of the payor that the transfer targets list as "Northwind Mutual Insurance".
    static constexpr int DemoPayor = 9501;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    // Whether the server answers a lookup the dialog relies on as it should.
    bool Answers(const std::function<bool()> &AProbe)
    {
        // An exception counts as "no" instead of ending the test. Shown is emptied on both ways
        // out, because the test later requires that the dialog itself showed no message.
        try {
            const bool ok = AProbe();
            Res->Shown.clear();
            return ok;
        } catch (const std::exception &) {
            Res->Shown.clear();
            return false;
        }
    }
};

TEST_F(ApplyPaymentsEndToEnd, OnePaymentOverThreeServicesAndAWriteOffOfTheFourth)
{
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT")).toInt();
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
    ASSERT_GT(client, 0);
    // The display name counts if it is filled in; NULLIF turns an empty one into NULL, so that
    // COALESCE falls back to "Last, First". The result has to equal the name the server puts in
    // the target list.
    const QString clientName =
        Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), LAST_NAME || ', ' || FIRST_NAME) FROM "
                                     "CONTACT WHERE ID = ?"),
                      {client})
            .toString();
    // Adds a billing rule only where the incident has none for that party. The payor gets ordinal
    // 1 and the client 2, the order in which the targets are expected.
    for (int party : {client, DemoPayor})
        if (Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = ? AND PARTY_ID = ?"),
                          {incident, party})
                .toInt()
            == 0)
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, PARTY_ID, ORDINAL) VALUES (?, ?, ?)"),
                        {incident, party, party == client ? 2 : 1});

    // The targets: the incident's payor, then the client under -1.
    const QString targets = VarToStr(
        Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentTransferParty"), {incident}));
    // The answer is text with one "name=ID" per line, separated by CR LF and without a separator
    // at the end.
    EXPECT_TRUE(targets.startsWith(QStringLiteral("Northwind Mutual Insurance=%1\r\n").arg(DemoPayor)))
        << targets.toStdString();
    EXPECT_TRUE(targets.endsWith(clientName + QStringLiteral("=-1"))) << targets.toStdString();
    // This pattern needs a line break after the ID, so it covers the lines before the last; the
    // check above covers the last one.
    EXPECT_FALSE(targets.contains(QStringLiteral("=%1\r\n").arg(client))) << "the client only as -1";
    // An incident that does not exist gives an empty list, not an error.
    EXPECT_EQ(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentTransferParty"), {-1})),
              QString());

    // Four open services of the client: three to pay, the last to write off.
    const char *const dues[] = {"80.15", "62.30", "45.00", "12.50"};
    const char *const codes[] = {"97110", "97140", "97035", "97010"};
    const char *const descriptions[] = {"Therapeutic exercise", "Manual therapy", "Ultrasound", "Hot/cold pack"};
    // services owns the transactions, while fees carries pointers to them into the dialog. The
    // dialog writes its amounts into these objects, and the checks at the end read them there.
    std::vector<std::unique_ptr<TKalmoraTransaction>> services;
    TStringList fees;
    // The services lie two days apart: 28 October, 30 October, 1 November and 3 November 2024.
    for (int i = 0; i < 4; ++i) {
        const int transaction = 7101 + i, fee = 8101 + i;
        const QDate date = QDate(2024, 10, 28).addDays(i * 2);
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (?, ?, ?, ?)"),
                    {transaction, incident, date, QString::fromLatin1(dues[i])});
        // The single fee line carries the full amount of its service, so the client owes all of
        // it.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (?, ?, ?, ?)"),
                    {fee, transaction, client, QString::fromLatin1(dues[i])});
        auto t = std::make_unique<TKalmoraTransaction>();
        // The ID is that of the fee line, 8101 to 8104, which is also the text of its entry in
        // fees.
        t->ID = fee;
        t->ClientID = client;
        t->ClientName = clientName;
        t->IncidentID = incident;
        t->PartyID = client;
        t->OriginalDate = date;
        t->ChargedTo = clientName;
        t->Quantity = QStringLiteral("1");
        t->Code = QString::fromLatin1(codes[i]);
        t->Description = QString::fromLatin1(descriptions[i]);
        t->Charged = Currency::Parse(QString::fromLatin1(dues[i]));
        // The first three expect their full charge and the fourth nothing. The three make 80.15 +
        // 62.30 + 45.00 = 187.45, exactly the payment entered below.
        t->PredictiveAmount = i < 3 ? t->Charged : Currency();
        t->PayorCount = 1;
        fees.AddObject(QString::number(fee), t.get());
        // Moving the unique_ptr does not move the transaction, so the pointer just added to fees
        // stays valid.
        services.push_back(std::move(t));
    }


    const QString fees8101 = QStringLiteral("8101,8102,8103,8104");
    ASSERT_TRUE(Answers([&] {
            return VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentTransactionParty"),
                                          {incident, fees8101}))
                .endsWith(QStringLiteral("=%1").arg(client));
        }));
    // Takes the number after the last "=" of the first payment type. An empty list gives an empty
    // string and so 0, which the assertion below catches.
    const int method = KalmoraLookupLines(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PaymentTypes"),
                                                        {QString(), 1, 1, Res->CountryID()}))
                           .value(0)
                           .section(QLatin1Char('='), -1)
                           .toInt();
    ASSERT_GT(method, 0);
    // The method chosen in the dialog also needs a ledger account; checking it here tells a gap in
    // the demo data from a fault in the dialog.
    ASSERT_TRUE(Answers([&] {
            std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                        QStringLiteral("PAYMENT_METHOD"),
                                                        {QStringLiteral("PaymentMethodID")}, {method}));
            return ds && !ds->IsEmpty() && ds->FieldByName(QStringLiteral("LEDGERACCOUNT_ID"))->AsInteger() > 0;
        }));

    // These are filled while the dialog is open and compared after it has closed, since its labels
    // and footers are read through the live form.
    QString appliedFooter, writeOffFooter, toBeApplied;
    QStringList offered;
    // The steps are registered before ByIncident, because that call shows the dialog and answers
    // only when it is done.
    WhenShown<TKalmoraApplyMultiplePaymentDialogForm>([&](TKalmoraApplyMultiplePaymentDialogForm *D) {
        using F = TKalmoraApplyMultiplePaymentDialogForm;
        offered = static_cast<TKComboBoxColumn *>(D->grdTransactions->Columns()->GetItem(F::colTransferTo))->Items();
        D->cbxMethods->SetItemIndex(0);
        D->cbxWriteOffMethod->SetItemIndex(0);
        D->edtAmount->SetAsCurrency(Currency::Parse(QStringLiteral("187.45")));
        // Setting the amount in code does not move the focus, so the handler for leaving the field
        // is called by hand.
        D->edtAmountExit();
        // 187.45 covers the first three services to the cent and leaves nothing for the fourth.
        D->btnAutoApply->click();
        // Row 3 owes 12.50, so this writes off the whole of the fourth service.
        EXPECT_TRUE(D->EditCell(F::colWriteOff, 3, QStringLiteral("12.50")));
        // Row 2 is to be transferred to the client, whom the target list knows as -1.
        EXPECT_TRUE(D->EditCell(F::colTransferTo, 2, QStringLiteral("-1")));
        D->edtDescription->SetAsValue(QStringLiteral("Cheque 1021"));
        D->edtWriteOffDescription->SetAsValue(QStringLiteral("Small balance"));
        appliedFooter = D->grdTransactions->Columns()->GetItem(F::colApplied)->Footer()->Caption();
        writeOffFooter = D->grdTransactions->Columns()->GetItem(F::colWriteOff)->Footer()->Caption();
        toBeApplied = D->lblUnappliedAmount->text();
        SaveShot(D, "53-apply-payments-dialog");
        D->btnOK->click();
    });
    TNoCardDialog dialog;
    TKalmoraPayment regular, writeOff;
    int party = -1;
    QDateTime transferDate;
    QString transferDescription;
    // On failure the messages the dialog showed are printed, as they tell which check refused the
    // input.
    ASSERT_TRUE(dialog.ByIncident(&fees, incident, client, party, regular, writeOff, transferDate, transferDescription))
        << Res->Shown.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QStringLiteral("\n")).toStdString();

    // The column offers the server's targets unchanged and in the same order.
    EXPECT_EQ(offered, targets.split(QStringLiteral("\r\n")));
    EXPECT_EQ(appliedFooter, QStringLiteral("$187.45"));
    EXPECT_EQ(writeOffFooter, QStringLiteral("$12.50"));
    EXPECT_EQ(toBeApplied, QStringLiteral("$0.00"));
    // party started as -1, so this value was set by the dialog.
    EXPECT_EQ(party, client);
    EXPECT_EQ(dialog.CardSteps, 1);
    EXPECT_EQ(regular.PartyID, client);
    EXPECT_EQ(regular.Amount, Currency::Parse(QStringLiteral("187.45")));
    EXPECT_GT(regular.TypeID, 0);
    EXPECT_EQ(writeOff.Amount, Currency::Parse(QStringLiteral("12.50")));
    EXPECT_GT(writeOff.TypeID, 0);
    const QStringList applied{services[0]->Applied, services[1]->Applied, services[2]->Applied, services[3]->Applied};
    // The amounts are kept as text without trailing zeros, 62.30 as "62.3" and 45.00 as "45"; a
    // service without payment keeps an empty string.
    EXPECT_EQ(applied, (QStringList{"80.15", "62.3", "45", ""}));
    // The empty text of the fourth service has to count as zero for the sum to reach 187.45.
    Currency sum;
    for (const auto &s : services)
        sum += TKalmoraApplyMultiplePaymentDialogForm::AppliedAmount(s->Applied);
    EXPECT_EQ(sum, regular.Amount);
    EXPECT_EQ(services[3]->WriteOff, Currency::Parse(QStringLiteral("12.50")));
    // The target stays the -1 of the list and is not replaced by the client's own ID.
    EXPECT_EQ(services[2]->TransferPartyID, -1);
}
