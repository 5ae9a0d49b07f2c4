// The multiple-entry service dialog against the development server: every
// "Add" posts at once in the dialog's batch, OK commits the batch with one
// call, Cancel deletes it with one call, services of this dialog can be
// removed again (a refusal keeps them), and services charged before stay
// grey and out of reach. Also the road from the client record's "New
// Treatment" with multiple entries on.
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraMutipleNewTreatmentDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "Grid/OrbelCells.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraGlobals.Errors.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDetailModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"
#include "ModalSteps.h"

#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace MultipleNewTreatmentDialogEndToEndLocal {

// Runs a test's script inside ShowModal, where the dialog would otherwise wait for a user, so the
// clicks happen synchronously while Add is still on the stack. The dialog is not shown; a test
// that needs the window itself has to go through WhenShown instead.
class TStepDialog : public TKalmoraMultipleNewTreatmentDialogForm
{
public:
    using TKalmoraMultipleNewTreatmentDialogForm::TKalmoraMultipleNewTreatmentDialogForm;
    std::function<void(TStepDialog &)> Steps;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        // Any result but mrOk counts as a cancel, so a script that stops early, for instance at a
        // failed ASSERT, leaves the dialog as if Cancel had been chosen.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// Keeps the batch and housekeeping calls; "DeleteRecord" can be refused.
class TRecordingResources : public TEndToEndResources
{
public:
    QStringList Calls;
    bool RefuseDelete = false;
    using TEndToEndResources::CallFunc;
    // Notes the four kept calls with their arguments and then passes every call on to the server,
    // unless a refusal is due. Other calls go through unrecorded, so tests can compare Calls as a
    // whole.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override
    {
        // The singular "CommitTransaction" is kept as well, so a commit made service by service
        // would show up in Calls next to, or in place of, the batch commit.
        static const QStringList kept{QStringLiteral("CommitTransactions"), QStringLiteral("DeleteBatchTransaction"),
                                      QStringLiteral("DeleteRecord"), QStringLiteral("CommitTransaction")};
        if (kept.contains(AFunc)) {
            QStringList args;
            for (const QVariant &a : Args)
                args << VarToStr(a);
            // A commit of batch 12 is kept as "CommitTransactions(12,Y,0)". The entry is made
            // before the refusal below, so a refused delete is recorded too.
            Calls << AFunc + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
            // Thrown before the call is forwarded: the server does not get the delete and its row
            // stays as it was.
            if (AFunc == QLatin1String("DeleteRecord") && RefuseDelete)
                throw EKalmoraException(QStringLiteral("The service is locked by another user."));
        }
        return TEndToEndResources::CallFunc(AServiceName, AFunc, Args);
    }
};

class MultipleTreatmentEndToEnd : public TClientEndToEnd
{
protected:
    using TStepDialog = MultipleNewTreatmentDialogEndToEndLocal::TStepDialog;
    static constexpr int Paul = 101, BackPain = 301;
    // A fixed day keeps the entries independent of the day the tests run.
    static inline const QDate ServiceDay{2026, 6, 15};
    // Not owned: Res holds the object, and this pointer keeps the recorder's own members within
    // reach of the tests. It is valid only while Res keeps that object.
    TRecordingResources *Recording = nullptr;

    // Builds the session by hand because the recorder has to be in Res before the connection
    // starts and the user signs in. The server comes first, since its port is needed to connect.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        InstallKalmoraServiceRegistry();
        auto res = std::make_unique<TRecordingResources>();
        // Taken before the move, which leaves res empty.
        Recording = res.get();
        Res = std::move(res);
        Res->AnswerQuestions = true;
        ASSERT_EQ(Res->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), Server.Port()), 1);
        ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
        Manager = std::make_unique<TKModuleManager>();
        // Module calls go through Res too, so the recorder sees them. A call without a service
        // name is left unanswered and Result keeps its value.
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Res->CallFunc(AService, AFunc, Args);
        };
    }

    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }

    // Fills the form but does not press Add. It takes the base form, so the same entry serves the
    // scripted dialog and the one opened from the client record.
    static void Enter(TKalmoraNewTreatmentDialogForm &D, int AFeeID)
    {
        D.edtServiceDate->SetAsDate(ServiceDay);
        D.edtServiceDate->ChangeValue(D.edtServiceDate->AsValue());
        D.cbxFeeCodes->ChangeValue(QString::number(AFeeID));
        D.btnSelectAll->click();
    }

    struct TAdded
    {
        // Batch starts at 7 so that a test can tell a 0 written by Add from an argument Add left
        // alone.
        int Incident = 0, Batch = 7;
        QString Fees;
    };

    // Opens the dialog for Paul's incident, runs the script and returns what Add handed back. The
    // dialog is gone on return, so a script must copy out whatever is needed later, such as the
    // batch number.
    TAdded RunAdd(const std::function<void(TStepDialog &)> &ASteps)
    {
        TStepDialog dialog;
        dialog.Steps = ASteps;
        TAdded a;
        QDate date;
        int provider = 0, force = 0;
        a.Incident = dialog.Add(-1, -1, Paul, BackPain, date, a.Fees, a.Batch, provider, force);
        return a;
    }

    // Counts the incident's services that belong to a batch; a row with a null BATCH_ID falls out.
    // AWhere is pasted into the SQL as a further condition, and the default "1" is true for every
    // row.
    int Postings(const QString &AWhere = QStringLiteral("1"))
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND BATCH_ID > 0 AND %1")
                                 .arg(AWhere),
                             {BackPain})
            .toInt();
    }

    // Finds the row afresh from the service's ID, as an Add or a removal may change the list.
    // Gives -1 when the service is not listed.
    static int RowOf(const TStepDialog &D, int ATransactionID)
    {
        for (int r = 0; r < D.grdCurrentTransactions->RowCount(); ++r)
            if (D.RowTransactionID(r) == ATransactionID)
                return r;
        return -1;
    }

    // Asks the grid's formatting handler directly, so nothing has to be painted. The colour starts
    // as clNone, so a handler that sets none matches neither the grey nor the normal text colour.
    static TColor TextColorOf(TStepDialog &D, int ARow)
    {
        QString text;
        TColor color = clNone;
        QFont font;
        D.grdCurrentTransactions->OnCellFormatting(D.grdCurrentTransactions, 0, ARow, text, color, font, TKCellState());
        return color;
    }
};

} // namespace MultipleNewTreatmentDialogEndToEndLocal

using MultipleTreatmentEndToEnd = MultipleNewTreatmentDialogEndToEndLocal::MultipleTreatmentEndToEnd;

TEST_F(MultipleTreatmentEndToEnd, FourAddsAndOKCommitTheBatchWithOneCall)
{
    const int fee = Fee("97112");
    int batch = 0;
    const TAdded added = RunAdd([&](TStepDialog &D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("New Treatment"));
        const int before = D.grdCurrentTransactions->RowCount();
        Enter(D, fee);
        // The form is filled once, before the loop: each further Add relies on the dialog keeping
        // the fee and putting a new charge in place of the posted one.
        for (int i = 0; i < 4; ++i) {
            D.btnAdd->click();
            ASSERT_EQ(D.HintText(), QString()) << "add " << i;
            EXPECT_EQ(D.ActiveTransactions()->Count(), i + 1);
            EXPECT_EQ(D.cbxFeeCodes->AsValue(), QString::number(fee)) << "the next entry of the same fee";
            EXPECT_EQ(D.ChargeCount(), 1);
            // With the ID of the posted service still on it, the charge would no longer stand for
            // a new entry.
            EXPECT_EQ(D.Charge(0)->TransactionID, 0) << "a fresh charge";
        }
        batch = D.BatchID();
        // COALESCE counts a null flag as uncommitted too.
        EXPECT_EQ(Postings(QStringLiteral("COALESCE(BATCH_COMMITTED, 'N') <> 'Y'")), 4) << "posted, not committed";
        EXPECT_EQ(D.grdCurrentTransactions->RowCount(), before + 4) << "the batch so far is listed";
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(D.IsActiveRow(RowOf(D, D.ActiveTransactions()->Strings(i).toInt())));
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    // A failed ASSERT inside the script ends only the script, and batch then stays 0; this check
    // stops the test itself.
    ASSERT_GT(batch, 0);
    EXPECT_EQ(added.Incident, BackPain);
    EXPECT_EQ(added.Batch, batch);
    EXPECT_FALSE(added.Fees.isEmpty());
    // The whole list is compared, so a second commit, a delete or a single commit would fail here
    // as well.
    EXPECT_EQ(Recording->Calls, QStringList{QStringLiteral("CommitTransactions(%1,Y,0)").arg(batch)});
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 4);
}

TEST_F(MultipleTreatmentEndToEnd, CancelDeletesTheBatchAndOKWithoutAddCommitsNothing)
{
    const int fee = Fee("97112");
    int batch = 0;
    TAdded added = RunAdd([&](TStepDialog &D) {
        Enter(D, fee);
        D.btnAdd->click();
        D.btnAdd->click();
        batch = D.BatchID();
        // Both services are on the server before Cancel, so the zero count further down shows a
        // real deletion.
        EXPECT_EQ(Postings(), 2);
        D.btnCancel->click();
        EXPECT_EQ(D.ModalResult(), mrCancel);
    });
    ASSERT_GT(batch, 0);
    EXPECT_EQ(added.Incident, -1);
    EXPECT_EQ(Recording->Calls, QStringList{QStringLiteral("DeleteBatchTransaction(%1)").arg(batch)});
    EXPECT_EQ(Postings(), 0);

    // The second run is judged by its own calls alone.
    Recording->Calls.clear();
    added = RunAdd([&](TStepDialog &D) {
        Enter(D, fee);
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    EXPECT_EQ(added.Incident, BackPain);
    // The 7 that RunAdd passed in must have been overwritten.
    EXPECT_EQ(added.Batch, 0) << "nothing was added";
    EXPECT_TRUE(added.Fees.isEmpty());
    EXPECT_TRUE(Recording->Calls.isEmpty()) << Recording->Calls.join(u' ').toStdString();
    EXPECT_EQ(Postings(), 0) << "the entry left in the form is not posted";
}

TEST_F(MultipleTreatmentEndToEnd, RemovedAndEarlierServicesStayGreyAndARefusedRemovalKeepsTheService)
{
    const int fee = Fee("97112");
    // A service charged before the dialog opens.
    const int earlierID = 7001;
    // Written straight to the table without a batch, so the dialog finds it on opening as the
    // incident's only listed service.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, FEE_ID, SERVICE_DATE, DESCRIPTION, "
                               "UNITS, AMOUNT) VALUES (7001, ?, ?, '2026-06-01', 'Earlier', 1, 60)"),
                {BackPain, fee});
    RunAdd([&](TStepDialog &D) {
        const int before = D.grdCurrentTransactions->RowCount();
        ASSERT_EQ(before, 1);
        EXPECT_FALSE(D.btnRemove->isEnabled());
        const int earlier = RowOf(D, earlierID);
        ASSERT_GE(earlier, 0);
        EXPECT_EQ(TextColorOf(D, earlier), clGrayText);
        D.grdCurrentTransactions->SetCurrentRow(earlier);
        EXPECT_FALSE(D.btnRemove->isEnabled()) << "not this dialog's service";

        Enter(D, fee);
        D.btnAdd->click();
        D.btnAdd->click();
        ASSERT_EQ(D.ActiveTransactions()->Count(), 2);
        const int first = D.ActiveTransactions()->Strings(0).toInt(), second = D.ActiveTransactions()->Strings(1).toInt();
        ASSERT_EQ(D.grdCurrentTransactions->RowCount(), before + 2);
        EXPECT_EQ(TextColorOf(D, RowOf(D, first)), clWindowText);

        // The server refuses: the service stays active and the user is told.
        Recording->RefuseDelete = true;
        // The row stays selected through the refusal, so the second click on Remove below tries
        // the same service again.
        D.grdCurrentTransactions->SetCurrentRow(RowOf(D, first));
        ASSERT_TRUE(D.btnRemove->isEnabled());
        D.btnRemove->click();
        // Exactly one message; it is cleared so that it does not linger in Shown.
        EXPECT_EQ(Res->Shown.size(), 1);
        Res->Shown.clear();
        EXPECT_TRUE(D.IsActiveRow(RowOf(D, first)));
        EXPECT_TRUE(D.btnRemove->isEnabled());

        Recording->RefuseDelete = false;
        D.btnRemove->click();
        EXPECT_EQ(D.grdCurrentTransactions->RowCount(), before + 2) << "the removed service stays listed";
        EXPECT_FALSE(D.IsActiveRow(RowOf(D, first)));
        EXPECT_EQ(TextColorOf(D, RowOf(D, first)), clGrayText);
        EXPECT_FALSE(D.btnRemove->isEnabled());
        // Only the second service is left for OK to commit, which is why the count after the
        // dialog is 1 although two were added.
        EXPECT_EQ(D.ActiveTransactions()->CommaText(), QString::number(second));
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {first}).toInt(), 0);
        D.btnOK->click();
    });
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {earlierID}).toInt(), 1);
}

TEST_F(MultipleTreatmentEndToEnd, NewTreatmentWithMultipleEntriesOnOpensTheMultipleEntry)
{
    RegisterAccountsDialogRunners();
    // Set before the action runs, as the setting decides which entry dialog opens.
    Res->GlobalSettings()->SetAllowMultipleEntries(true);
    const int fee = Fee("97112");
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Paul, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    // Refreshes the action first, so that Enabled is read for the record now open.
    record->actNewTreatment->Update();
    ASSERT_TRUE(record->actNewTreatment->Enabled());
    bool shown = false;
    // Armed before Execute, because the steps must run while the dialog is open inside that call.
    // If another kind of dialog opened, shown would stay false.
    WhenShown<TKalmoraMultipleNewTreatmentDialogForm>([&](TKalmoraMultipleNewTreatmentDialogForm *D) {
        shown = true;
        Enter(*D, fee);
        D->btnAdd->click();
        D->btnAdd->click();
        SaveShot(D, "38-multiple-new-treatment-dialog", QSize(1060, 760));
        D->btnOK->click();
        // If OK did not close the dialog, it is cancelled so that the test fails on its counts
        // instead of waiting in the modal loop.
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    record->actNewTreatment->Execute();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 2);
}
