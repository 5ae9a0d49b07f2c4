// Fees and recurring charges against the development server with its demo
// data: the monthly brace rental is posted to the cent through the 80 % rule
// of its incident, one batch per charge, and nothing is posted twice; a
// package charge is priced by the package, never by its rows' own rates.
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraResources.h"
#include "KalmoraServer.h"
#include "Practice/KalmoraRecurringChargeListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QDate>
#include <gtest/gtest.h>

namespace FeesEndToEndLocal {

class FeesEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The demo rules cover this year; the tests must not depend on the date.
        Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET RULE_COVERAGEFROM = NULL, RULE_COVERAGETO = NULL"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Continue/Cancel questions are kept and continued.
        Res->TaskDialogRunner = [this, answer = Res->TaskDialogRunner](TKTaskDialog &d) {
            if (d.CustomButtons()->IndexOf(QStringLiteral("Continue")) >= 0) {
                Questions << d.Content();
                return TaskDialogFirstButtonID;
            }
            return answer(d);
        };
    }
    QStringList Questions;

    template <class TForm>
    TForm *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }

    int Charge(int AIncident)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM RECURRING_CHARGE WHERE INCIDENT_ID = ?"), {AIncident}).toInt();
    }
    QString Fees(int ABatch)
    {
        return Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.PARTY_ID || ':' || F.AMOUNT, ' ') FROM TRANSACTION_FEE F JOIN "
                                   "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE T.BATCH_ID = ? ORDER BY F.ID"),
                    {ABatch})
            .toString();
    }
    int Batches()
    {
        return Server.Scalar(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_BATCH'")).toInt();
    }
};

} // namespace FeesEndToEndLocal

using FeesEndToEnd = FeesEndToEndLocal::FeesEndToEnd;

TEST_F(FeesEndToEnd, TheDemoRentalIsPostedToTheCentOncePerPeriodOneBatchPerCharge)
{
    // A second charge on another incident with an 80 % payor.
    Server.Exec(QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                               "PERIOD_IN_MONTH, HOLD, DELETED) SELECT 302, ID, 222, 10, 15, 1, 'N', 'N' FROM FEE WHERE "
                               "CODE = 'BRACE-RENT'"));
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    ASSERT_GE(list->grdList->RowCount(), 2);
    list->actProcess->Update();
    EXPECT_FALSE(list->actProcess->isEnabled()); // nothing flagged
    list->actSelectAll->Execute();
    list->actProcess->Update();
    ASSERT_TRUE(list->actProcess->isEnabled());
    list->ProcessSelected();
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions.first().contains(QLatin1String("during the current period.\r\n\r\nAre you sure to continue")));

    const int rental = Charge(301), other = Charge(302);
    const int rentalBatch =
        Server.Scalar(QStringLiteral("SELECT BATCH_ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 301")).toInt();
    const int otherBatch =
        Server.Scalar(QStringLiteral("SELECT BATCH_ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 302")).toInt();
    EXPECT_GT(rentalBatch, 0);
    EXPECT_GT(otherBatch, 0);
    EXPECT_NE(rentalBatch, otherBatch);
    // $97.35 at 80 %: the payor $77.88, the client the rest.
    EXPECT_EQ(Fees(rentalBatch), QStringLiteral("251:77.88 101:19.47"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUM(F.AMOUNT) * 100 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION "
                                           "T ON T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = 301"))
                  .toInt(),
              9735);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT || '/' || COMMITTED || '/' || UNITS FROM SERVICE_TRANSACTION "
                                           "WHERE INCIDENT_ID = 301"))
                  .toString(),
              QStringLiteral("97.35/Y/1"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {rental}).toDate(),
              QDate(today.year(), today.month(), 1));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {other}).toDate(),
              QDate(today.year(), today.month(), 15));

    // Nothing is due any more: no batch, no commit, nothing posted.
    const int batches = Batches();
    list->actSelectAll->Execute();
    list->ProcessSelected();
    EXPECT_EQ(Batches(), batches);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID IN (301, 302)")).toInt(),
              2);
}

TEST_F(FeesEndToEnd, AChargeWhoseRowsAreAllRefusedStillCommitsItsBatchAndIsMarkedCharged)
{
    // An incident without any billing rule: the rules refuse every row.
    Server.Exec(QStringLiteral("DELETE FROM BILLING_RULE WHERE INCIDENT_ID = 301"));
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    const int batches = Batches();
    const TKalmoraRecurringChargeRun run = list->ProcessCharges({QString::number(Charge(301))});
    EXPECT_FALSE(run.Stopped);
    ASSERT_EQ(run.Skipped.size(), 1);
    EXPECT_TRUE(run.Skipped.first().contains(QLatin1String("Knee brace rental"))) << run.Skipped.first().toStdString();
    EXPECT_GT(Batches(), batches); // one batch taken
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 301")).toInt(), 0);
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE INCIDENT_ID = 301"))
                     .isNull());
}

TEST_F(FeesEndToEnd, APackageChargeIsPricedByThePackageNotByItsRowsOwnRates)
{
    // The package's items carry rates of their own that must not be asked for.
    Server.Exec(QStringLiteral("UPDATE FEE_PACKAGE SET RATE = 999 WHERE PACKAGE_ID = (SELECT ID FROM FEE WHERE CODE = "
                               "'PKG-NM')"));
    Server.Exec(QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                               "PERIOD_IN_MONTH, HOLD, DELETED) SELECT 302, ID, 222, 500, 1, 1, 'N', 'N' FROM FEE WHERE "
                               "CODE = 'PKG-NM'"));
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    const TKalmoraRecurringChargeRun run = list->ProcessCharges({QString::number(Charge(302))});
    EXPECT_TRUE(run.Skipped.isEmpty()) << run.Skipped.join(QLatin1Char('\n')).toStdString();
    // Re-education: $32 a unit; ultrasound: $18.50 per 15 minutes for 15 minutes.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(AMOUNT, ' ') FROM (SELECT AMOUNT FROM SERVICE_TRANSACTION "
                                           "WHERE INCIDENT_ID = 302 ORDER BY GROUP_INDEX)"))
                  .toString(),
              QStringLiteral("18.5 32"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT BATCH_ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = "
                                           "302"))
                  .toInt(),
              1);
}
