// The client account by service against the development server, as a user
// goes: from the demo client's record "Activity by services" (F5) opens the
// account of his elbow with its two services, the invoiced and partly paid
// first visit and the unapplied rest of the cheque; two charge lines are
// flagged and paid with F12 and the view comes back with the payment and
// the dues reduced.
#include "../Records/ClientRecordEndToEnd.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "LocaleFormat.h"
#include "StringList.h"

#include <QApplication>

namespace ClientActivityByServiceEndToEndTestLocal {

constexpr int DemoClient = 109, DemoIncident = 308;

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

} // namespace ClientActivityByServiceEndToEndTestLocal

using namespace ClientActivityByServiceEndToEndTestLocal;

class ClientActivityByServiceEndToEnd : public TClientRecordEndToEnd
{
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
    ASSERT_GE(RowOf(f, 1, 5004), 0);
    ASSERT_GE(RowOf(f, 1, 5005), 0);
    EXPECT_EQ(DueOf(f, 1, 5004), Currency::Parse(QStringLiteral("30.00"))) << "invoiced, $80.00 of the cheque applied";
    EXPECT_EQ(DueOf(f, 1, 5005), Currency::Parse(QStringLiteral("46.00")));
    ASSERT_GE(RowOf(f, 8, 95202), 0) << "the cheque's unapplied $20.00";
    EXPECT_TRUE(f->HasOverpayments());
    EXPECT_EQ(f->colCharged->Footer()->Caption(), LocaleFormat::FormatMoney(Currency(156), 2));

    // The first visit: its charge line, the cheque and the invoice.
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5004), true);
    EXPECT_GE(RowOf(f, 2, 6007), 0);
    EXPECT_GE(RowOf(f, 6, 95201), 0);
    EXPECT_GE(RowOf(f, 5, 95201), 0);
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5005), true);
    f->resize(1200, 420);
    SaveShot(f, "55-client-activity-by-service");

    // Two charge lines of two services flagged: F12 takes the multi-service
    // payment, which posts $25.00 on each line through the payment ledger.
    f->SelectionClick(RowOf(f, 2, 6007));
    f->SelectionClick(RowOf(f, 2, 6008));
    QStringList offered;
    f->OnRecordIncidentPayment = [&](int AIncident, int AClient, TStrings *ARows) {
        EXPECT_EQ(AIncident, DemoIncident);
        EXPECT_EQ(AClient, DemoClient);
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, AMOUNT, "
                                   "DESCRIPTION, WRITE_OFF, VOIDED) VALUES (?, ?, ?, '2026-12-01', '50.00', 'Visa', 'N', "
                                   "'N')"),
                    {DemoClient, DemoIncident, DemoClient});
        const int header = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
        for (int i = 0; i < ARows->Count(); ++i) {
            offered << ARows->Strings(i);
            Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) "
                                       "VALUES (?, ?, '25.00', 'N')"),
                        {header, ARows->Strings(i).toInt()});
        }
        return true;
    };
    ASSERT_TRUE(f->actPayment->Execute());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("6007"), QStringLiteral("6008")}));
    EXPECT_EQ(DueOf(f, 1, 5004), Currency::Parse(QStringLiteral("5.00")));
    EXPECT_EQ(DueOf(f, 1, 5005), Currency::Parse(QStringLiteral("21.00")));
    EXPECT_TRUE(f->Flagged(RowOf(f, 2, 6007))) << "a payment keeps the flags for the reload";
    EXPECT_EQ(f->colPaid->Footer()->Caption(), LocaleFormat::FormatMoney(Currency(130), 2));
}
