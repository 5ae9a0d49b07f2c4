// The multiple-entry service dialog and the edit-service dialog against the
// development server. Multiple entry: every "Add" posts at once in the
// dialog's batch, OK commits the batch with one call, Cancel deletes it with
// one call, services of this dialog can be removed again (a refusal keeps
// them), and services charged before stay grey and out of reach. Editing: a
// change of details updates the service in place (asking about invoices it
// would invalidate), a change of money posts a replacement that is committed
// before the old service goes, and a failed commit leaves the old service.
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraEditTreatmentDialog.h"
#include "Accounts/KalmoraMutipleNewTreatmentDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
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

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace ServiceEditingEndToEndLocal {

// The dialog under test with its modal loop replaced: ShowModal runs Steps on the live dialog and
// returns at once, so a test can click buttons and look at the database between clicks without a
// nested event loop.
class TStepDialog : public TKalmoraMultipleNewTreatmentDialogForm
{
public:
    using TKalmoraMultipleNewTreatmentDialogForm::TKalmoraMultipleNewTreatmentDialogForm;
    std::function<void(TStepDialog &)> Steps;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        // Every result but mrOk counts as a cancel. A step that leaves the dialog unclosed, or
        // whose OK did not take, therefore ends the run as cancelled instead of as saved.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// The same replacement of the modal loop for the edit dialog. It needs its own class because Steps
// receives the concrete dialog type, whose fields the tests read.
class TEditStep : public TKalmoraEditTreatmentDialogForm
{
public:
    using TKalmoraEditTreatmentDialogForm::TKalmoraEditTreatmentDialogForm;
    std::function<void(TEditStep &)> Steps;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// Keeps the batch and housekeeping calls; taking back one service
// ("DeleteRecord", or "DeleteBatchTransaction" naming it) can be refused.
class TRecordingResources : public TEndToEndResources
{
public:
    QStringList Calls;
    bool RefuseDelete = false;
    // Names one function to refuse, compared exactly. It works only for the functions in the kept
    // list of CallFunc; another name is passed on as usual.
    QString FailFunc;
    using TEndToEndResources::CallFunc;
    // Records a kept call before deciding whether to refuse it, so a refused call is still found
    // in Calls. A refusal throws before the base class is reached, so the server does not see the
    // call.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override
    {
        // Calls outside this list go through unrecorded. That lets the tests compare the whole of
        // Calls with an exact list, so adding a name here can break those comparisons.
        static const QStringList kept{QStringLiteral("CommitTransactions"), QStringLiteral("DeleteBatchTransaction"),
                                      QStringLiteral("DeleteRecord"), QStringLiteral("CommitTransaction"),
                                      QStringLiteral("UpdateTransaction"), QStringLiteral("DeleteTransaction")};
        if (kept.contains(AFunc)) {
            QStringList args;
            for (const QVariant &a : Args)
                args << VarToStr(a);
            // The text form is the name and the arguments joined by commas without spaces: batch
            // 12 committed by OK reads "CommitTransactions(12,Y,0)".
            Calls << AFunc + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
            // With only a batch ID, Args.value(1) yields an invalid QVariant instead of failing,
            // its text is empty, and the call counts as the deletion of a whole batch.
            // RefuseDelete leaves that one alone.
            const bool removal = AFunc == QLatin1String("DeleteRecord")
                                 || (AFunc == QLatin1String("DeleteBatchTransaction") && !VarToStr(Args.value(1)).isEmpty());
            if ((removal && RefuseDelete) || AFunc == FailFunc)
                throw EKalmoraException(QStringLiteral("The service is locked by another user."));
        }
        return TEndToEndResources::CallFunc(AServiceName, AFunc, Args);
    }
};

// Shared ground of the tests below: a fresh in-memory server, a signed-in admin and the recorded
// calls. RunAdd and RunEdit drive a dialog; Postings and Column then read the server's tables
// directly, so the results do not depend on what the dialog shows.
class MultipleTreatmentEndToEnd : public TClientEndToEnd
{
protected:
    using TStepDialog = ServiceEditingEndToEndLocal::TStepDialog;
    static constexpr int Paul = 101, BackPain = 301;
    static inline const QDate ServiceDay{2026, 6, 15};
    // Not owned here: SignIn receives the object, and this pointer only keeps the recording type
    // within reach of the tests.
    TRecordingResources *Recording = nullptr;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        auto res = std::make_unique<TRecordingResources>();
        // Has to be taken before the move in the next line, which leaves res empty.
        Recording = res.get();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true, std::move(res)));
    }

    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }

    // Fills an entry without adding it; the caller clicks Add or OK. The date is set first and
    // then handed to ChangeValue as well, so that it goes through the same change call as the fee
    // code.
    static void Enter(TKalmoraNewTreatmentDialogForm &D, int AFeeID)
    {
        D.edtServiceDate->SetAsDate(ServiceDay);
        D.edtServiceDate->ChangeValue(D.edtServiceDate->AsValue());
        D.cbxFeeCodes->ChangeValue(QString::number(AFeeID));
        D.btnSelectAll->click();
    }

    struct TAdded
    {
        // Batch starts at 7 so that a 0 afterwards shows that Add really wrote the value; with a
        // start of 0, an untouched batch would look the same as "nothing was added".
        int Incident = 0, Batch = 7;
        QString Fees;
    };

    // Builds a new dialog for each run and destroys it on return, so a step has to copy out what
    // the test needs later, such as the batch ID. Steps must be set before Add, because it is
    // consulted when the dialog is shown.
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

    // Counts the incident's services that belong to a batch. AWhere is pasted into the SQL and
    // only the incident is bound, so it must be a complete condition without placeholders of its
    // own; the default "1" is true for each row. A service whose BATCH_ID is null is not counted,
    // since null > 0 is not true.
    int Postings(const QString &AWhere = QStringLiteral("1"))
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND BATCH_ID > 0 AND %1")
                                 .arg(AWhere),
                             {BackPain})
            .toInt();
    }

    // Finds the row by the service's ID, so the tests do not rely on the order of the list; -1
    // means that the service is not listed.
    static int RowOf(const TStepDialog &D, int ATransactionID)
    {
        for (int r = 0; r < D.grdCurrentTransactions->RowCount(); ++r)
            if (D.RowTransactionID(r) == ATransactionID)
                return r;
        return -1;
    }

    // Two services of one fee added and committed in the multiple entry; their IDs.
    QList<int> PostTwo()
    {
        QList<int> ids;
        RunAdd([&](TStepDialog &D) {
            Enter(D, Fee("97112"));
            D.btnAdd->click();
            // The next day: an edit is then no second service of a day.
            D.edtServiceDate->SetAsDate(ServiceDay.addDays(1));
            // Enter is not used again here, because only the date changes; the fee for the second
            // Add is the one the dialog keeps after the first.
            D.edtServiceDate->ChangeValue(D.edtServiceDate->AsValue());
            D.btnAdd->click();
            // The IDs are copied out before OK, while the dialog still lists them as its own.
            for (int i = 0; i < D.ActiveTransactions()->Count(); ++i)
                ids << D.ActiveTransactions()->Strings(i).toInt();
            D.btnOK->click();
        });
        // Drops the calls made by this preparation, above all the commit of the batch, so that a
        // test sees only the calls of the edit that follows.
        Recording->Calls.clear();
        return ids;
    }

    // Passes on what Edit returns: the tests expect the incident's ID after a save, and -1 after a
    // cancel, a failed save or an unknown service.
    int RunEdit(int ATransactionID, const std::function<void(ServiceEditingEndToEndLocal::TEditStep &)> &ASteps)
    {
        ServiceEditingEndToEndLocal::TEditStep dialog;
        dialog.Steps = ASteps;
        return dialog.Edit(ATransactionID);
    }

    // Another item of a combo than its current one.
    static QString OtherValue(TKComboBox *ABox)
    {
        // Takes the first item that differs from the current value. An empty result means that
        // there is no other item, or that the first other one has an empty value; the callers
        // assert against both before they use it.
        for (int i = 0; i < ABox->Items()->Count(); ++i) {
            const QString v = ABox->Items()->ValueFromIndex(i);
            if (v != ABox->AsValue())
                return v;
        }
        return QString();
    }

    // The column name is pasted in because SQL cannot bind a name, so it has to be a literal from
    // the test; the ID is bound.
    QVariant Column(int ATransactionID, const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM SERVICE_TRANSACTION WHERE ID = ?").arg(QLatin1String(AColumn)),
                             {ATransactionID});
    }

    // Asks the grid's formatting handler directly, without painting. The color starts as clNone,
    // so a handler that leaves it alone is not mistaken for one that chose the grey or the normal
    // text color. Column 0 speaks for the row.
    static TColor TextColorOf(TStepDialog &D, int ARow)
    {
        QString text;
        TColor color = clNone;
        QFont font;
        D.grdCurrentTransactions->OnCellFormatting(D.grdCurrentTransactions, 0, ARow, text, color, font, TKCellState());
        return color;
    }
};

} // namespace ServiceEditingEndToEndLocal

using MultipleTreatmentEndToEnd = ServiceEditingEndToEndLocal::MultipleTreatmentEndToEnd;

TEST_F(MultipleTreatmentEndToEnd, FourAddsAndOKCommitTheBatchWithOneCall)
{
    const int fee = Fee("97112");
    int batch = 0;
    const TAdded added = RunAdd([&](TStepDialog &D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("New Treatment"));
        const int before = D.grdCurrentTransactions->RowCount();
        Enter(D, fee);
        for (int i = 0; i < 4; ++i) {
            D.btnAdd->click();
            // A failed ASSERT leaves only this lambda. OK is then never clicked, the run ends as a
            // cancel, and batch keeps its 0, which the check after the run catches.
            ASSERT_EQ(D.HintText(), QString()) << "add " << i;
            EXPECT_EQ(D.ActiveTransactions()->Count(), i + 1);
            EXPECT_EQ(D.cbxFeeCodes->AsValue(), QString::number(fee)) << "the next entry of the same fee";
            // The entry does not pile up charges: after each Add there is again a single one, and
            // its ID of 0 marks it as not yet posted.
            EXPECT_EQ(D.ChargeCount(), 1);
            EXPECT_EQ(D.Charge(0)->TransactionID, 0) << "a fresh charge";
        }
        batch = D.BatchID();
        // COALESCE is needed because a null flag compared with 'Y' gives null, and the row would
        // drop out of the count instead of counting as uncommitted.
        EXPECT_EQ(Postings(QStringLiteral("COALESCE(BATCH_COMMITTED, 'N') <> 'Y'")), 4) << "posted, not committed";
        EXPECT_EQ(D.grdCurrentTransactions->RowCount(), before + 4) << "the batch so far is listed";
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(D.IsActiveRow(RowOf(D, D.ActiveTransactions()->Strings(i).toInt())));
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    ASSERT_GT(batch, 0);
    EXPECT_EQ(added.Incident, BackPain);
    EXPECT_EQ(added.Batch, batch);
    EXPECT_FALSE(added.Fees.isEmpty());
    // The whole list is compared, so this also rules out a commit for each service and any
    // deletion among the recorded calls.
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
        // Shows that the two services had reached the database, so the count of 0 after the run is
        // due to the cancel and not to adds that never posted.
        EXPECT_EQ(Postings(), 2);
        D.btnCancel->click();
        EXPECT_EQ(D.ModalResult(), mrCancel);
    });
    ASSERT_GT(batch, 0);
    EXPECT_EQ(added.Incident, -1);
    // One argument only: the batch goes as a whole. Two calls, or a call that names a service,
    // would fail here although the table might end up just as empty.
    EXPECT_EQ(Recording->Calls, QStringList{QStringLiteral("DeleteBatchTransaction(%1)").arg(batch)});
    EXPECT_EQ(Postings(), 0);

    Recording->Calls.clear();
    added = RunAdd([&](TStepDialog &D) {
        Enter(D, fee);
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    EXPECT_EQ(added.Incident, BackPain);
    // The 7 that TAdded starts with has been overwritten by 0.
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
    // The row gets neither a batch nor a committed flag, so it is not part of the dialog's batch.
    // The ID in the SQL has to agree with earlierID, which is used to find the row again.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, FEE_ID, SERVICE_DATE, DESCRIPTION, "
                               "UNITS, AMOUNT) VALUES (7001, ?, ?, '2026-06-01', 'Earlier', 1, 60)"),
                {BackPain, fee});
    RunAdd([&](TStepDialog &D) {
        // The earlier service is the only one listed at the start, so two adds make three rows,
        // and a removal leaves it at three because the removed service stays visible.
        const int before = D.grdCurrentTransactions->RowCount();
        ASSERT_EQ(before, 1);
        EXPECT_FALSE(D.btnRemove->isEnabled());
        const int earlier = RowOf(D, earlierID);
        ASSERT_GE(earlier, 0);
        EXPECT_EQ(TextColorOf(D, earlier), clGrayText);
        // Remove depends on the current row, so the earlier service is made current first; the
        // check before this one looked at the state on opening.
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
        // The row is looked up again because the adds have changed the list since the dialog
        // opened.
        D.grdCurrentTransactions->SetCurrentRow(RowOf(D, first));
        ASSERT_TRUE(D.btnRemove->isEnabled());
        D.btnRemove->click();
        EXPECT_EQ(Res->Shown.size(), 1);
        Res->Shown.clear();
        EXPECT_TRUE(D.IsActiveRow(RowOf(D, first)));
        EXPECT_TRUE(D.btnRemove->isEnabled());

        Recording->RefuseDelete = false;
        // Clicked without selecting the row again: after the refusal the service must still be
        // current and removable, so that the user can simply retry.
        D.btnRemove->click();
        EXPECT_EQ(D.grdCurrentTransactions->RowCount(), before + 2) << "the removed service stays listed";
        EXPECT_FALSE(D.IsActiveRow(RowOf(D, first)));
        EXPECT_EQ(TextColorOf(D, RowOf(D, first)), clGrayText);
        EXPECT_FALSE(D.btnRemove->isEnabled());
        EXPECT_EQ(D.ActiveTransactions()->CommaText(), QString::number(second));
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {first}).toInt(), 0);
        D.btnOK->click();
    });
    // Only the second service is left to commit; the removed one must not come back with the
    // batch.
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {earlierID}).toInt(), 1);
}

TEST_F(MultipleTreatmentEndToEnd, NewTreatmentWithMultipleEntriesOnOpensTheMultipleEntry)
{
    RegisterAccountsDialogRunners();
    // With this setting on, the client record opens the multiple entry. The record creates the
    // dialog itself, so TStepDialog cannot be used here and WhenShown has to catch the real one.
    Res->GlobalSettings()->SetAllowMultipleEntries(true);
    const int fee = Fee("97112");
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Paul, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    // The action's state is refreshed explicitly before it is read, so the check does not depend
    // on when the action is next updated by itself.
    record->actNewTreatment->Update();
    ASSERT_TRUE(record->actNewTreatment->Enabled());
    bool shown = false;
    // Has to be arranged before Execute, which does not return until the dialog has been closed.
    WhenShown<TKalmoraMultipleNewTreatmentDialogForm>([&](TKalmoraMultipleNewTreatmentDialogForm *D) {
        shown = true;
        Enter(*D, fee);
        D->btnAdd->click();
        D->btnAdd->click();
        SaveShot(D, "38-multiple-new-treatment-dialog", QSize(1060, 760));
        D->btnOK->click();
        // If OK did not close the dialog, it is cancelled here; otherwise the modal loop would
        // keep the test waiting instead of letting the checks below fail.
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    record->actNewTreatment->Execute();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 2);
}

using TEditStep = ServiceEditingEndToEndLocal::TEditStep;

TEST_F(MultipleTreatmentEndToEnd, EditLoadsThePostedSharesAndOKStaysOffUntilSomethingChanges)
{
    const QList<int> ids = PostTwo();
    ASSERT_EQ(ids.size(), 2);
    // The expectations sit inside the steps, which would pass silently if the dialog were never
    // shown; this flag proves that they ran.
    bool checked = false;
    EXPECT_EQ(RunEdit(ids[0], [&](TEditStep &D) {
                  checked = true;
                  EXPECT_EQ(D.windowTitle(), QStringLiteral("Edit Treatment"));
                  EXPECT_EQ(D.lblTitle->text(), QStringLiteral("Edit Treatments for Anderson, Paul"));
                  ASSERT_EQ(D.ChargeCount(), 1);
                  EXPECT_EQ(D.Charge(0)->TransactionID, ids[0]);
                  EXPECT_FALSE(D.btnOK->isEnabled());
                  // The posted shares, not a new application of the rules.
                  EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?"),
                                          {ids[0]})
                                .toString(),
                            D.Charge(0)->Amount().ToString());
                  EXPECT_FALSE(D.RuleChanged());
                  // Ticking a statistic and unticking it again changes nothing.
                  ASSERT_GT(D.grdStatistics->RowCount(), 0);
                  // The starting state is read and not assumed, so the toggle there and back works
                  // whether the first statistic is ticked or not.
                  const QString was = D.grdStatistics->GetCells(D.colCheck, 0);
                  const QString other = was == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y");
                  D.grdStatistics->SetCells(D.colCheck, 0, other);
                  // The cell is set from code, so the handler that follows a user's edit is called
                  // by hand with the same value.
                  D.grdStatistics->OnAfterEdit(D.grdStatistics, D.colCheck, 0, other);
                  EXPECT_TRUE(D.StatisticsChanged());
                  EXPECT_TRUE(D.btnOK->isEnabled());
                  D.grdStatistics->SetCells(D.colCheck, 0, was);
                  D.grdStatistics->OnAfterEdit(D.grdStatistics, D.colCheck, 0, was);
                  // The comparison is with the state as loaded, not a flag that stays set once
                  // touched: Y to N and back to Y counts as unchanged, and OK goes off again.
                  EXPECT_FALSE(D.StatisticsChanged());
                  EXPECT_FALSE(D.btnOK->isEnabled());
                  D.btnCancel->click();
              }),
              -1);
    EXPECT_TRUE(checked);
    // The steps do nothing but fail, so this checks that the dialog is not even shown for an
    // unknown ID, besides the result of -1.
    EXPECT_EQ(RunEdit(999999, [](TEditStep &) { ADD_FAILURE() << "an unknown service is not shown"; }), -1);
    EXPECT_TRUE(Recording->Calls.isEmpty());
}

TEST_F(MultipleTreatmentEndToEnd, DetailChangesUpdateInPlaceAndAskAboutInvoicesOnlyForModifiers)
{
    const QList<int> ids = PostTwo();
    ASSERT_EQ(ids.size(), 2);
    // An invoice holds the service.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, INVOICE_DATE, AMOUNT, CLIENT_ID, INCIDENT_ID) VALUES "
                               "(9101, 4711, '2026-06-20', 60, ?, ?)"),
                {Paul, BackPain});
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, AMOUNT) VALUES (9101, ?, 60)"), {ids[0]});
    QStringList asked;
    bool answer = true;
    // Takes the place of the question about invoices. Both asked and answer are captured by
    // reference, so changing answer between the runs below changes the reply without a new
    // override.
    TSeamOverride invalidate(KalmoraEditTreatmentSeams::InvalidateDialog,
                             std::function<bool(QWidget *, TDataSet *)>([&](QWidget *, TDataSet *ARows) {
                                 // Collects the numbers the user would be shown: the rows carry
                                 // the invoice number 4711 in TRANSACTION_NO, not the invoice's ID
                                 // 9101.
                                 for (ARows->First(); !ARows->Eof(); ARows->Next())
                                     asked << ARows->FieldByName(QStringLiteral("TRANSACTION_NO"))->AsString();
                                 return answer;
                             }));

    // The treatment location only: no question, "N" last.
    QString location;
    EXPECT_EQ(RunEdit(ids[0], [&](TEditStep &D) {
                  location = OtherValue(D.cbxTreatmentLocations);
                  ASSERT_FALSE(location.isEmpty());
                  D.cbxTreatmentLocations->ChangeValue(location);
                  ASSERT_TRUE(D.btnOK->isEnabled());
                  D.btnOK->click();
                  EXPECT_EQ(D.HintText(), QString());
                  EXPECT_EQ(D.ModalResult(), mrOk) << D.Charge(0)->TransactionID;
              }),
              BackPain);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(Recording->Calls.size(), 1);
    // The comma after the ID belongs to the check: without it, an update of service 123 would also
    // pass for service 12.
    EXPECT_TRUE(Recording->Calls[0].startsWith(QStringLiteral("UpdateTransaction(%1,").arg(ids[0])));
    EXPECT_TRUE(Recording->Calls[0].endsWith(QStringLiteral(",N)"))) << Recording->Calls[0].toStdString();
    EXPECT_EQ(Column(ids[0], "TREATMENTLOCATION_ID").toString(), location);
    // Reads the mark from the table at the moment of the call, with null as "N". The invoice's row
    // stays in place when it is invalidated, so counting rows would show nothing.
    const auto invoiceDeleted = [this] {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM INVOICE WHERE ID = 9101")).toString();
    };
    EXPECT_EQ(invoiceDeleted(), QStringLiteral("N"));

    // A modifier: the invoice is named first; "No" saves nothing.
    Recording->Calls.clear();
    answer = false;
    QString modifier;
    EXPECT_EQ(RunEdit(ids[0], [&](TEditStep &D) {
                  modifier = OtherValue(D.cbxModifier1);
                  ASSERT_FALSE(modifier.isEmpty());
                  D.cbxModifier1->ChangeValue(modifier);
                  D.btnOK->click();
              }),
              -1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("4711")});
    EXPECT_TRUE(Recording->Calls.isEmpty());
    // Meaningful because OtherValue picked a modifier that differs from the one loaded; finding it
    // in the table could only come from a save.
    EXPECT_NE(Column(ids[0], "MODIFIER1").toString(), modifier);

    // "Yes": updated in place with "Y" last.
    asked.clear();
    answer = true;
    EXPECT_EQ(RunEdit(ids[0], [&](TEditStep &D) {
                  // The same modifier is a change once more, because the refused run stored
                  // nothing and this new dialog has loaded the old value.
                  D.cbxModifier1->ChangeValue(modifier);
                  D.btnOK->click();
              }),
              BackPain);
    EXPECT_EQ(asked, QStringList{QStringLiteral("4711")});
    ASSERT_EQ(Recording->Calls.size(), 1);
    EXPECT_TRUE(Recording->Calls[0].endsWith(QStringLiteral(",Y)"))) << Recording->Calls[0].toStdString();
    EXPECT_EQ(Column(ids[0], "MODIFIER1").toString(), modifier);
    // The invoice the user agreed to invalidate is gone.
    EXPECT_EQ(invoiceDeleted(), QStringLiteral("Y"));
}

TEST_F(MultipleTreatmentEndToEnd, ChangedUnitsCommitAReplacementBeforeTheOldServiceGoes)
{
    const QList<int> ids = PostTwo();
    ASSERT_EQ(ids.size(), 2);
    const auto changeUnits = [](TEditStep &D) {
        D.edtUnits->SetAsValue(QStringLiteral("3"));
        // No focus leaves the field in the test, so its exit handler is called by hand; the next
        // line makes sure that the charge counts as changed before OK.
        D.edtUnits->OnExit(D.edtUnits);
        ASSERT_TRUE(D.IsChargeChanged(D.Charge(0)));
        SaveShot(&D, "39-edit-treatment-dialog", QSize(1060, 720));
        D.btnOK->click();
    };
    // A commit that fails takes the replacement back and leaves the old service.
    Recording->FailFunc = QStringLiteral("CommitTransaction");
    EXPECT_EQ(RunEdit(ids[0], changeUnits), -1);
    EXPECT_EQ(Res->Shown.size(), 1);
    Res->Shown.clear();
    Recording->FailFunc.clear();
    // Still the two services of PostTwo. A replacement left behind by the failed commit would make
    // it three, a lost old service one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {BackPain}).toInt(), 2);
    EXPECT_EQ(Column(ids[0], "BATCH_COMMITTED").toString(), QStringLiteral("Y"));

    // The refused commit was recorded as well, so it has to go before the exact comparison below.
    Recording->Calls.clear();
    EXPECT_EQ(RunEdit(ids[0], changeUnits), BackPain);
    // The replacement is taken to be the newest row; its ORIGINAL_TRANSACTION_ID, checked below,
    // confirms that it stands for the edited service.
    const int replacement = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION")).toInt();
    // The order in the list is the point: the commit comes first, so at no moment is the charge
    // without a committed service.
    EXPECT_EQ(Recording->Calls, (QStringList{QStringLiteral("CommitTransaction(%1,N,0)").arg(replacement),
                                             QStringLiteral("DeleteTransaction(%1)").arg(ids[0])}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {ids[0]}).toInt(), 0);
    EXPECT_EQ(Column(replacement, "BATCH_COMMITTED").toString(), QStringLiteral("Y"));
    EXPECT_EQ(Column(replacement, "UNITS").toInt(), 3);
    EXPECT_EQ(Column(replacement, "ORIGINAL_TRANSACTION_ID").toInt(), ids[0]);
    // The untouched second service and the replacement make two; the old service is no longer
    // among them.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND "
                                           "BATCH_COMMITTED = 'Y'"),
                            {BackPain})
                  .toInt(),
              2);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?"), {ids[0]}).toInt(), 0);
}

TEST_F(MultipleTreatmentEndToEnd, AnOldServiceThatCannotGoTakesTheReplacementBack)
{
    const QList<int> ids = PostTwo();
    ASSERT_EQ(ids.size(), 2);
    // The highest ID before the edit. Whatever lies above it afterwards must come from the
    // replacement, which lets the checks below find leftovers without knowing its ID.
    const int before = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION")).toInt();
    // The server refuses to remove the old service once the replacement is committed.
    Server.Exec(QStringLiteral("CREATE TRIGGER KEEP_OLD_SERVICE BEFORE DELETE ON SERVICE_TRANSACTION WHEN OLD.ID = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'The service is locked by another user.'); END")
                    .arg(ids[0]));
    // The refusal comes from a trigger and not from FailFunc, which would throw before the server
    // was called. This way the deletion really starts on the server and fails there, after the
    // replacement's commit.
    EXPECT_EQ(RunEdit(ids[0],
                      [](TEditStep &D) {
                          D.edtUnits->SetAsValue(QStringLiteral("3"));
                          D.edtUnits->OnExit(D.edtUnits);
                          D.btnOK->click();
                      }),
              -1);
    // The server's refusal, then what became of the service.
    ASSERT_EQ(Res->Shown.size(), 2);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("The service is locked by another user."))) << Res->Shown[0].toStdString();
    EXPECT_EQ(Res->Shown[1].trimmed().toStdString(), "The service was not changed.|The service stays as it was posted.");
    // Exactly the old service stands, unchanged; the replacement and its lines are gone.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {BackPain}).toInt(), 2);
    // Needed besides the count of two, which would also hold if the replacement had stayed and the
    // old service had gone.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID > ?"), {before}).toInt(), 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID > ?"), {before}).toInt(), 0);
    EXPECT_NE(Column(ids[0], "UNITS").toInt(), 3);
    EXPECT_EQ(Column(ids[0], "BATCH_COMMITTED").toString(), QStringLiteral("Y"));
    Res->Shown.clear();
    // As long as the trigger exists, each deletion of this service is aborted, including any made
    // while cleaning up.
    Server.Exec(QStringLiteral("DROP TRIGGER KEEP_OLD_SERVICE"));
}
