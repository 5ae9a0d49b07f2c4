// The quality-measure and functional-limitation entry against the
// development server, as a user reaches it: a service entered for Diego
// Castillo's knee with the forced initial entry opens the measure dialog
// with the knee's falls measure and functional fees; OK posts the measure
// fee with its 3288F bundle and each functional fee with the incident's
// modifier and the row's, in the entry's batch, and commits them. A forced
// discharge entry posts only the discharge fees given a modifier.
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraNewPQRSFuncTreatmentDialog.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Variants.h"

#include "ClientEndToEnd.h"
#include "ModalSteps.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace PQRSFuncTreatmentEndToEndLocal {

// Each test starts on its own in-memory server, signed in as admin, with the knee's earlier
// services deleted. Whatever Services() answers was therefore posted by the test itself. The tests
// drive real dialogs: a handler is registered first, and then the call that opens the dialog is
// made.
class PQRSFuncTreatmentEndToEnd : public TClientEndToEnd
{
protected:
    // Ids of rows in the demo data, and the service date the dialogs are expected to carry through
    // to the end. The incident belongs to the client, and the payor is the one billed for the
    // functional fees.
    static constexpr int Diego = 103, Knee = 303, WorkersComp = 253;
    static inline const QDate ServiceDay{2026, 12, 1};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal assertion inside SignIn returns only from SignIn. The wrapper makes SetUp stop
        // as well, instead of going on without a signed-in user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // Fills the runners in KalmoraBillingDialogs(). The discharge test takes its runner from
        // there and has nothing to call without this.
        RegisterAccountsDialogRunners();
        // The demo charged the knee before; these tests count their own services.
        Server.Exec(QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {Knee});
    }

    // Looks the id up by code, so the tests name fees by their codes and hold no fee ids.
    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }
    // Edits one row of a dialog's dataset, found by its key value. The ASSERT leaves only this
    // helper when the row is missing, so the calling handler still goes on to its next step.
    static void SetRow(TDataSet *ds, const char *AKeyField, const QVariant &AKey, const char *AField,
                       const QVariant &AValue)
    {
        ASSERT_TRUE(ds->Locate(QString::fromLatin1(AKeyField), AKey)) << AKey.toString().toStdString();
        // The order matters: Locate has made the row current, Edit opens it, and the value belongs
        // to the row once Post is called.
        ds->Edit();
        ds->FieldByName(QString::fromLatin1(AField))->SetValue(AValue);
        ds->Post();
    }
    // "code/modifier1/modifier2/committed" of the knee's services, by code.
    QStringList Services()
    {
        // COALESCE is needed because || with a NULL gives NULL, and GROUP_CONCAT leaves NULLs out:
        // a service without modifiers would vanish from the list. With it such a service reads
        // "97110///Y", and one with both modifiers "G8978/59/CI/Y".
        const QString rows =
            Server
                .Scalar(QStringLiteral("SELECT GROUP_CONCAT(S, ',') FROM (SELECT F.CODE || '/' || COALESCE(T.MODIFIER1, "
                                       "'') || '/' || COALESCE(T.MODIFIER2, '') || '/' || COALESCE(T.BATCH_COMMITTED, "
                                       "'N') AS S FROM SERVICE_TRANSACTION T JOIN FEE F ON F.ID = T.FEE_ID WHERE "
                                       "T.INCIDENT_ID = ? ORDER BY F.CODE)"),
                        {Knee})
                .toString();
        // With no services the text is empty, and SkipEmptyParts turns that into an empty list
        // rather than a list of one empty string.
        return rows.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
};

} // namespace PQRSFuncTreatmentEndToEndLocal

using PQRSFuncTreatmentEndToEnd = PQRSFuncTreatmentEndToEndLocal::PQRSFuncTreatmentEndToEnd;

TEST_F(PQRSFuncTreatmentEndToEnd, AForcedInitialEntryPostsTheMeasureItsBundleAndTheFunctionalFees)
{
    Res->GlobalSettings()->SetPQRSFLREntryProtection(QStringLiteral("Y"));
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Diego, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    record->actNewTreatment->Update();
    ASSERT_TRUE(record->actNewTreatment->Enabled());
    // The handlers below run while Execute is still on the stack. These flags carry out whether
    // each dialog was closed with OK; without them a dialog that never appeared would skip its
    // expectations unnoticed.
    bool entered = false, measured = false;
    const int falls = Fee("3288F");
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        EXPECT_EQ(D->cbxIncidents->AsValue(), QString::number(Knee));
        D->edtServiceDate->SetAsDate(ServiceDay);
        // Hands the field its own text back through ChangeValue, so the date takes the same entry
        // path as the fee chosen below.
        D->edtServiceDate->ChangeValue(D->edtServiceDate->AsValue());
        D->cbxFeeCodes->ChangeValue(QString::number(Fee("97110")));
        D->btnSelectAll->click();
        EXPECT_TRUE(D->cbxForcePQRSFuncEntry->isVisibleTo(D)) << "the knee has measures";
        D->cbxForcePQRSFuncEntry->SetAsValue(QStringLiteral("1"));
        // Registered from within the first dialog's handler, because the measure dialog opens
        // during the click on that dialog's OK further down.
        WhenShown<TKalmoraNewPQRSFuncTreatmentDialogForm>([&](TKalmoraNewPQRSFuncTreatmentDialogForm *P) {
            EXPECT_EQ(P->windowTitle(), QStringLiteral("New PQRS/Func Treatment"));
            EXPECT_EQ(P->lblTitle->text(), QStringLiteral("MIPS/Func Treatment"));
            EXPECT_EQ(P->cbxIncidents->AsValue(), QString::number(Knee));
            EXPECT_EQ(P->edtServiceDate->AsDate(), ServiceDay) << "the batch's date";
            EXPECT_EQ(P->cbxProviders->AsInteger(), 221);
            ASSERT_TRUE(P->Measures() && P->Funcs());
            EXPECT_EQ(P->Measures()->RecordCount(), 1);
            EXPECT_EQ(P->Funcs()->RecordCount(), 2);
            // Choosing 3288F for the measure row brings 97161 and 97530 with it. Together with the
            // 97110 entered before and the two functional fees below, that makes the six services
            // expected at the end.
            SetRow(P->Measures(), "GROUP_ID", 3, "FEE_ID", falls);
            SetRow(P->Funcs(), "FEE_CODE", QStringLiteral("G8978"), "MODIFIER", QStringLiteral("CI"));
            SetRow(P->Funcs(), "FEE_CODE", QStringLiteral("G8979"), "MODIFIER", QStringLiteral("CH"));
            SaveShot(P, "50-pqrs-func-treatment-dialog");
            P->btnOK->click();
            measured = P->ModalResult() == mrOk;
            // When OK is refused the dialog stays open. Cancelling it lets the modal call return,
            // so the test fails on its flag instead of hanging.
            if (!measured)
                P->SetModalResult(mrCancel);
        });
        D->btnOK->click();
        entered = D->ModalResult() == mrOk;
        if (!entered)
            D->SetModalResult(mrCancel);
    });
    record->actNewTreatment->Execute();
    ASSERT_TRUE(entered);
    EXPECT_TRUE(measured);
    // The bundle's two fees come with 3288F; the functional fees carry the knee's 59 first.
    EXPECT_EQ(Services(), (QStringList{"3288F///Y", "97110///Y", "97161///Y", "97530///Y", "G8978/59/CI/Y",
                                       "G8979/59/CH/Y"}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT BATCH_ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"),
                            {Knee})
                  .toInt(),
              1)
        << "the measures join the entry's batch";
    // A service alone is not enough: each functional fee must also be charged to the incident's
    // payor. The pattern matches G8978 and G8979, hence two lines.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE L JOIN SERVICE_TRANSACTION T ON T.ID = "
                                           "L.TRANSACTION_ID JOIN FEE F ON F.ID = T.FEE_ID WHERE T.INCIDENT_ID = ? AND "
                                           "L.PARTY_ID = ? AND F.CODE LIKE 'G897%'"),
                            {Knee, WorkersComp})
                  .toInt(),
              2);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PQRSFUNC_BATCH")).toInt(), 1);
    Res->Shown.clear();
}

TEST_F(PQRSFuncTreatmentEndToEnd, AForcedDischargeEntryPostsOnlyTheDischargeFeesGivenAModifier)
{
    bool shown = false;
    WhenShown<TKalmoraNewPQRSFuncTreatmentDialogForm>([&](TKalmoraNewPQRSFuncTreatmentDialogForm *P) {
        shown = true;
        EXPECT_EQ(P->windowTitle(), QStringLiteral("Discharge Treatment"));
        // A discharge entry has no measure dataset at all, so the pointer is null here, while the
        // functional one is filled.
        EXPECT_FALSE(P->Measures());
        ASSERT_TRUE(P->Funcs());
        EXPECT_EQ(P->Funcs()->RecordCount(), 2);
        // One of the two discharge fees gets a modifier and the other stays blank. The blank one
        // must not be posted, which leaves the single service "97161/59/GP/Y": the incident's 59
        // first, the row's GP second.
        SetRow(P->Funcs(), "FEE_CODE", QStringLiteral("97161"), "MODIFIER", QStringLiteral("GP"));
        SaveShot(P, "51-pqrs-func-discharge-dialog");
        P->btnOK->click();
        if (P->ModalResult() != mrOk)
            P->SetModalResult(mrCancel);
    });
    // The dialog is opened straight through its runner, with no treatment dialog before it. The
    // runner is checked first, since one that was not registered cannot be called.
    const auto &run = KalmoraBillingDialogs().NewPQRSFuncTreatment;
    ASSERT_TRUE(run);
    EXPECT_TRUE(run(nullptr, 0, Diego, Knee, 221, ServiceDay, -1));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Services(), QStringList{QStringLiteral("97161/59/GP/Y")});
    Res->Shown.clear();
}
