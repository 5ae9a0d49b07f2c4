// The client account by service against the development server, as a user
// goes: from the demo client's record "Activity by services" (F5) opens the
// account of her hip with its two services, the invoiced evaluation with her
// share paid and the unapplied rest of the cheque; two charge lines are
// flagged and paid with F12 and the view comes back with the payment and
// the dues reduced.
#include "../Records/ClientRecordEndToEnd.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "LocaleFormat.h"

#include <QLabel>
#include "StringList.h"

#include <QApplication>

namespace ClientActivityByServiceEndToEndTestLocal {

constexpr int DemoClient = 112, DemoIncident = 310;

int RowOf(TKalmoraClientActivityByServiceModuleForm *F, int AType, int AID)
{
    for (int row = 0; row < F->grdTransactions->RowCount(); ++row)
        if (const TKalmoraTransaction *t = F->TransactionOf(row); t && t->TransType == AType && t->ID == AID)
            return row;
    return -1;
}

Currency DueOf(TKalmoraClientActivityByServiceModuleForm *F, int AType, int AID)
{
    const TKalmoraTransaction *t = F->TransactionOf(RowOf(F, AType, AID));
    return t ? t->Due : Currency(-1);
}


class ClientActivityByServiceEndToEnd : public TClientRecordEndToEnd
{
protected:
    void TearDown() override
    {
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        TClientRecordEndToEnd::TearDown();
    }
};

TEST_F(ClientActivityByServiceEndToEnd, TheDemoClientsAccountOpensFromHisRecordAndAPaymentReducesTheDues)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService);
    EXPECT_EQ(record->actActivityByService->shortcut(), QKeySequence(Qt::Key_F5));
    ASSERT_TRUE(record->actActivityByService->Execute());
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    EXPECT_EQ(module->ClassType()->ModuleName(), QStringLiteral("M_0_3"));
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(module->Form());
    ASSERT_TRUE(f);
    f->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(module->GetContexts(QStringLiteral("IncidentID")).toInt(), DemoIncident) << "the client's last incident";
    EXPECT_EQ(f->ContactType(), QStringLiteral("PT"));
    ASSERT_GE(RowOf(f, 1, 5301), 0);
    ASSERT_GE(RowOf(f, 1, 5302), 0);
    EXPECT_EQ(DueOf(f, 1, 5301), Currency::Parse(QStringLiteral("88.00"))) << "her $22.00 paid by the cheque";
    EXPECT_EQ(DueOf(f, 1, 5302), Currency::Parse(QStringLiteral("45.00")));
    const auto id = [this](const char *ASql) { return Server.Scalar(QString::fromLatin1(ASql)).toInt(); };
    const int unapplied = id("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                             "H.CLIENT_ID = 112 AND P.TRANSACTIONFEE_ID IS NULL");
    ASSERT_GE(RowOf(f, 8, unapplied), 0) << "the cheque's unapplied $28.00";
    EXPECT_TRUE(f->HasOverpayments());
    EXPECT_EQ(f->colCharged->Footer()->Caption(), LocaleFormat::FormatMoney(Currency(155), 2));

    // The evaluation: the two shares, the cheque and both invoices.
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5301), true);
    EXPECT_GE(RowOf(f, 2, 6301), 0);
    EXPECT_GE(RowOf(f, 2, 6302), 0);
    EXPECT_GE(RowOf(f, 6, id("SELECT ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6302")), 0);
    EXPECT_GE(RowOf(f, 5, id("SELECT ID FROM INVOICE WHERE INVOICE_NO = 95301")), 0);
    EXPECT_GE(RowOf(f, 5, id("SELECT ID FROM INVOICE WHERE INVOICE_NO = 95302")), 0);
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5302), true);
    f->resize(1200, 420);
    SaveShot(f, "55-client-activity-by-service");

    // Two charge lines of two services flagged: F12 takes the multi-service
    // payment; $25.00 on each line is posted to the payment ledger.
    f->SelectionClick(RowOf(f, 2, 6301));
    f->SelectionClick(RowOf(f, 2, 6303));
    QStringList offered;
    KalmoraActivitiesDialogs().ApplyByIncident = [&](QObject *, TStrings *ARows, int AIncident, int AClient, int &,
                                                     TKalmoraPayment &APayment, TKalmoraPayment &, QDateTime &,
                                                     QString &) {
        EXPECT_EQ(AIncident, DemoIncident);
        EXPECT_EQ(AClient, DemoClient);
        APayment.TypeID = 1;
        APayment.Date = QDate(2026, 12, 5);
        APayment.Amount = Currency(50);
        APayment.Description = QStringLiteral("Visa");
        for (int i = 0; i < ARows->Count(); ++i) {
            offered << ARows->Strings(i);
            static_cast<TKalmoraTransaction *>(ARows->Objects(i))->Applied = QStringLiteral("25.00");
        }
        return true;
    };
    ASSERT_TRUE(f->actPayment->Execute());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("6301"), QStringLiteral("6303")}));
    EXPECT_EQ(DueOf(f, 1, 5301), Currency::Parse(QStringLiteral("63.00")));
    EXPECT_EQ(DueOf(f, 1, 5302), Currency::Parse(QStringLiteral("20.00")));
    EXPECT_TRUE(f->Flagged(RowOf(f, 2, 6301))) << "a payment keeps the flags for the reload";
    // $72.00 applied and the cheque's $28.00 still unapplied.
    EXPECT_EQ(f->colPaid->Footer()->Caption(), LocaleFormat::FormatMoney(Currency(100), 2));
    KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();

    // The evaluation flagged: the label splits its money between her and her insurer.
    f->SelectionClick(RowOf(f, 1, 5301));
    EXPECT_EQ(f->lblTotalCharges->text(),
              QStringLiteral("Client charged: $22.00, $0.00 unpaid. Insurer(s) charged: $88.00, $63.00 unpaid."));
    SaveShot(f, "56-client-activity-by-service-flagged");
}

// A service another user deleted meanwhile: the server deletes nothing,
// answers 0, and the screen says so. The administrator holds the right to
// delete services (20011); the demo's front desk role does not.
TEST_F(ClientActivityByServiceEndToEnd, DeletingAServiceAnotherUserDeletedSaysNothingWasChanged)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f);
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5302), true);
    ASSERT_GE(RowOf(f, 2, 6303), 0);
    f->SelectionClick(RowOf(f, 1, 5302));
    Server.Exec(QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID = 5302"));
    Server.Exec(QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE ID = 5302"));
    ASSERT_TRUE(f->actDeleteServices->Execute()) << "the right to delete is held";
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Nothing was changed.|")});
    Res->Shown.clear();
}

} // namespace ClientActivityByServiceEndToEndTestLocal
