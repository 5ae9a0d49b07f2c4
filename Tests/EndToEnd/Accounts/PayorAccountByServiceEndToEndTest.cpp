// The workers' fund's account by service against the development server with
// its demo data (incidents billed at the second office: 307 of one client
// with a paid, an unpaid and an unbilled visit, 309 of another with two unpaid
// visits and an unbilled one, 310 of a third with an unpaid invoice; $60.00 of
// the fund's not applied yet), opened from the payor's record as a user
// signed in there would: incidents read when opened or flagged, the flag
// rules, the status and the memory of open rows.
#include "AccountTreeRows.h"
#include "ApplyOverpaymentAnswer.h"
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraPayorActivityByInvoiceModule.h"
#include "Accounts/KalmoraInvalidateDialog.h"
#include "Accounts/KalmoraTransferCommentDialog.h"
#include "Accounts/KalmoraPayorActivityByServiceModule.h"
#include "Catalogue/KalmoraServices.h"
#include "EventLoopWait.h"
#include "ModalSteps.h"
#include "Shell/KalmoraCommentDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Charges.h"
#include "LocaleFormat.h"
#include "MemTable.h"
#include "Practice/KalmoraPayorDetailModule.h"
#include "Practice/KalmoraPayorListModule.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "StringList.h"
#include "Variants.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMetaProperty>
#include <QTest>

namespace PayorAccountByServiceEndToEndLocal {

// Rows of a "PayorTransactions" answer made by hand: (kind, ID, incident).
TDataSet *MadeAnswer(std::initializer_list<std::tuple<int, int, int>> ARows)
{
    // The table is created here but belongs to the caller, which has to delete it; the tests hold
    // it in a unique_ptr while the form reads it.
    TMemTable *t = CreateTable(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("PayorTransactions"), nullptr);
    if (!t->Active())
        t->Open();
    // Rows are posted in the order given, and that order carries the structure: {0, 501}, {1,
    // 601}, {2, 701} reads as an incident, a service under it and a charge line under that
    // service.
    for (const auto &[kind, id, incident] : ARows) {
        t->Append();
        t->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->SetValue(kind);
        t->FieldByName(QStringLiteral("ID"))->SetValue(id);
        t->FieldByName(QStringLiteral("INCIDENT_ID"))->SetValue(incident);
        // The same amount on every row makes a footer easy to read: $10.00 means that one row's
        // amount was taken, not the sum of all rows.
        t->FieldByName(QStringLiteral("CHARGED"))->SetValue(QStringLiteral("10.00"));
        t->Post();
    }
    // Appending leaves the cursor on the last row, so the reader is handed the table at its first
    // one.
    t->First();
    return t;
}

// The wait boxes the user sees, by prompt.
class TWaitRecordingResources : public TEndToEndResources
{
public:
    // Notes the prompt and then lets the base class do its usual work, so recording does not
    // change how a wait behaves.
    void BeginWait(const QString &Prompt, int Min, int Max, bool ShowProgress, bool ShowProgressLabel) override
    {
        Waits << Prompt;
        TEndToEndResources::BeginWait(Prompt, Min, Max, ShowProgress, ShowProgressLabel);
    }
    // Grows from the sign-in on; a test that wants the prompts of one action clears it just
    // before.
    QStringList Waits;
};

// Runs the real client against an in-process server and watches it from outside. SetUp signs in
// and wraps the module calls, so each server function lands in Calls and CallArgs on its way. The
// Answer... helpers replace dialogs by hooks that note what they were given and reply at once. The
// tests then drive the form's actions and compare the grid, the recorded calls and the database.
// TearDown takes the dialog hooks out again.
class PayorAccountByServiceEndToEnd : public TClientEndToEnd
{
protected:
    // Members, so that the names stay this file's in a shared unit.
    using TForm = TKalmoraPayorActivityByServiceModuleForm;
    // The SQL texts in this fixture and in the tests spell out 274 instead of using this constant,
    // so the two have to change together.
    static constexpr int Fund = 274;
    // Used for the sign-in, for the visits that UnbilledVisits adds and for the location the
    // invoice dialog is expected to receive; the view would not show the added visits if these
    // differed.
    static constexpr int BillingOffice = 2;
    // The TEST_F bodies stand outside the namespace and only the fixture's name is brought out of
    // it, so they reach MadeAnswer through this member.
    static TDataSet *Answer(std::initializer_list<std::tuple<int, int, int>> ARows) { return MadeAnswer(ARows); }

    void SetUp() override
    {
        // The database lives in memory and SetUp runs anew for each test, so tables altered or
        // rows inserted by one test do not reach the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // At the second office, where the fund's incidents bill.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), BillingOffice, false,
                                       std::make_unique<TWaitRecordingResources>()));
        // The handler in place is copied before it is replaced. The new one passes each call on to
        // the copy; without it calls would be noted but get no answer, and calling the member
        // itself would recurse.
        const auto forward = Manager->OnModuleCallFunc;
        Manager->OnModuleCallFunc = [this, forward](TKModuleManager *M, TKCustomModule *Mo, const QString &AService,
                                                    const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // Noted before the call is passed on, so a call that fails on the server is still on
            // record. Entry i of Calls belongs to entry i of CallArgs, so a test that reads
            // arguments after clearing has to clear both lists together.
            Calls << AFunc;
            CallArgs << Args;
            forward(M, Mo, AService, AFunc, Args, Result);
        };
        // Keeps just the latest status text. Args.value(0) gives an invalid QVariant instead of
        // asserting when a call comes without arguments.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            if (AFunc == QLatin1String("ShowStatus"))
                Status = VarToStr(Args.value(0));
        };
        // A payment row without a charge line is money not applied yet. Its ID is looked up rather
        // than written down, and a query that finds nothing gives 0 through toInt().
        OpenLine = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                "P.PAYMENTHEADER_ID WHERE H.PARTY_ID = 274 AND P.TRANSACTIONFEE_ID IS NULL"))
                       .toInt();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a row
        // ID of 0.
        ASSERT_GT(OpenLine, 0) << "the demo account";
    }

    // The view as the payor's record opens it (F5), once its load has ended.
    TForm *OpenFromRecord()
    {
        // Context names and values are two parallel lists: the first value belongs to the first
        // name.
        Manager->ShowModule(QStringLiteral("M_0_B"), {QStringLiteral("PayorID")}, {Fund});
        // qobject_cast gives null when some other form is active, so a record that did not open
        // ends in a null result, not in a call on the wrong type.
        auto *record = Manager->ActiveModule()
                           ? qobject_cast<TKalmoraPayorDetailModuleForm *>(Manager->ActiveModule()->Form())
                           : nullptr;
        if (!record)
            return nullptr;
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns a pointer. The key is compared on the action, which is then
        // executed directly; no key event is sent.
        EXPECT_EQ(record->actActivityByServices->shortcut(), QKeySequence(Qt::Key_F5));
        record->actActivityByServices->Execute();
        TForm *form = Active();
        // Null stands for both a wrong screen and a load that did not end in time, so callers
        // check the pointer with ASSERT_TRUE before they use it.
        return form && Loaded(form) ? form : nullptr;
    }
    TForm *Active() const
    {
        // Asks the manager afresh at each call, since opening another module changes which one is
        // active.
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // Loading ends while the event loop turns, so the rows may be looked at only after this wait.
    // A load that failed also counts as ended, which the test of the failing load relies on.
    static bool Loaded(TForm *F) { return WaitFor([F] { return !F->FLoad->Loading(); }); }
    static bool Reload(TForm *F)
    {
        // Rows are built again, so row numbers taken before a reload must not be used after it;
        // look them up with RowOf once more.
        F->LoadTransactions();
        return Loaded(F);
    }
    // One text per row, "kind:ID" with two spaces of indent per level, such as "    2:701" for a
    // charge line on level 2. Rows hidden under a closed parent are listed too.
    static QStringList Rows(TForm *F) { return AccountTreeRows(F, F->grdTransactions); }
    // Gives the row's number, or a negative one when the tree has no such row. The kinds met here
    // are 0 incident, 1 service, 2 charge line, 5 invoice, 7 the row with the payor's own ID, 8 a
    // payment not applied and 9 a transfer to another party.
    static int RowOf(TForm *F, int AKind, int AID) { return AccountTreeRowOf(F, F->grdTransactions, AKind, AID); }
    // A flag is the grid's selection of the row, so rows flagged by ClickFlag and by SetSelected
    // are read back the same way.
    static bool Flagged(TForm *F, int AKind, int AID) { return F->grdTransactions->GetSelected(RowOf(F, AKind, AID)); }
    // A click on the row's flag cell.
    static void ClickFlag(TForm *F, int AKind, int AID)
    {
        // Calls the grid's click handler with the flag column and the row directly, so the row
        // need not be scrolled into view and no mouse position has to be worked out.
        F->grdTransactions->OnCellClick(F->grdTransactions, F->colSelection->Index(), RowOf(F, AKind, AID));
    }

    QList<QVariantList> CallsOf(const QString &AFunc) const
    {
        // Collects the argument lists of one function in the order the calls were made, by
        // matching positions in the two lists. An empty result means that the function was not
        // called since the last clear.
        QList<QVariantList> found;
        for (qsizetype i = 0; i < Calls.size(); ++i)
            if (Calls[i] == AFunc)
                found << CallArgs[i];
        return found;
    }
    // Unbilled visits of the fund on three incidents at the second office.
    void UnbilledVisits()
    {
        for (const auto &[service, incident] : {std::pair{5921, 307}, std::pair{5922, 309}, std::pair{5923, 310}}) {
            // The placeholders take the visit, the incident and the office in this order; the
            // provider stands in the text between them. The office has to be the one the view is
            // opened at, or the visits would not show.
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, "
                                       "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, AMOUNT, CHARGED) VALUES (?, ?, "
                                       "'2026-12-04', 'Manual therapy', 221, ?, 1, '48.00', '48.00')"),
                        {service, incident, BillingOffice});
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                       "(?, ?, 274, '48.00', 'Y')"),
                        {service + 1000, service});
        }
    }
    // The invoice dialog answers OK (or cancels) and notes what it was given.
    void AnswerInvoiceDialog(bool AOK)
    {
        // The reference parameters are the dialog's fields: they come in with the proposal and go
        // out with the answer. The hook captures the fixture, so it must not outlive the test;
        // TearDown removes it.
        KalmoraBillingDialogs().ProducePayorInvoice = [this, AOK](QObject *, int APayor, const QString &AFees, int &AStyle,
                                                                  int &, int &ABilling, int &, int &, int &, QDateTime &,
                                                                  QDateTime &, QDateTime &AInvoiceDate, QString &, int &) {
            // One entry per opening, so the size of the list also tells whether the dialog came up
            // at all.
            DialogFees << AFees;
            EXPECT_EQ(APayor, Fund);
            EXPECT_EQ(ABilling, BillingOffice) << "the view's location";
            // Taken as it comes in, so this is the style the screen proposes, not one chosen in
            // the dialog.
            DialogStyle = AStyle;
            // Has to be on or after the service dates to be invoiced; the visits added by
            // UnbilledVisits are of 4 December, six days before it.
            AInvoiceDate = QDateTime(QDate(2026, 12, 10), QTime(12, 0));
            return AOK;
        };
    }
    // Screens of these names are noted with their contexts instead of opened.
    void CatchLaunch(const QString &AName)
    {
        // There is one such handler, so a second CatchLaunch would replace the first. Modules of
        // other names return before Prepared is touched and open as usual.
        Manager->OnPrepareModule = [this, AName](TKModuleManager *, TKCustomModule *M, bool &Prepared) {
            if (M->ClassType()->ModuleName() != AName)
                return;
            QVariantMap contexts;
            // The contexts are the module's Qt properties. Counting starts after those of QObject
            // itself, so objectName is left out, while properties of classes in between are read
            // as well.
            const QMetaObject *meta = M->metaObject();
            for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
                contexts.insert(QLatin1String(meta->property(i).name()), meta->property(i).read(M));
            Launched << contexts;
            // Refuses the opening, so the account view stays the active module and the test can go
            // on with its form.
            Prepared = false;
        };
    }
    // The fund's own lines paid up, so that only lines a test adds owe.
    void FundPaidUp()
    {
        // The header's ID is fixed so that the payment rows below, and a test that adds one more,
        // can name it.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, PARTY_ID, PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, "
                                   "WRITE_OFF, VOIDED, COMMITTED) VALUES (8900, 274, '2026-11-30', 1, '384.00', 'N', 'N', "
                                   "'Y')"));
        // INSERT ... SELECT writes one payment row per charge line, each for the line's full
        // amount, so nothing is left to pay on these six whatever they charge.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) SELECT 8900, "
                                   "ID, AMOUNT, 'N' FROM TRANSACTION_FEE WHERE ID IN (6902, 6903, 6904, 6301, 6311, 6312)"));
    }
    // The single payment dialog answers this amount.
    void AnswerPayment(const char *AAmount)
    {
        // The lambda keeps the pointer, not a copy of the text, so the amount has to outlive the
        // call; string literals do.
        KalmoraBillingDialogs().PartyPayment = [this, AAmount](QObject *, const QString &AFees, int APayor,
                                                               TKalmoraPayment &P, int &) {
            EXPECT_EQ(APayor, Fund);
            // Receives the charge lines chosen for the payment as one text, which is empty when
            // nothing is flagged.
            PaymentFees << AFees;
            // The payment object is filled in the way the user's entries would fill it, and true
            // stands for OK.
            P.Amount = Currency::Parse(QLatin1String(AAmount));
            P.TypeID = 1;
            return true;
        };
    }
    // One entry per opening of the single payment dialog; empty proves that another way was taken.
    QStringList PaymentFees;
    // Questions are noted and answered yes; the claims dialog is confirmed.
    void AnswerYes()
    {
        // While this runner is set, messages arrive in Asked and no longer in Res->Shown, so a
        // test has to look in the list that matches. The two parts of a message are joined by a
        // bar, as in "Confirmation|Are you sure...".
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return int(mrYes);
        };
        KalmoraActivitiesDialogs().Invalidate = [] {
            struct TConfirmed : TKalmoraInvalidateDialogForm
            {
                // Returns at once; the real ShowModal would wait for a user and hold the test up.
                TModalResult ShowModal() override { return mrOk; }
            };
            return std::unique_ptr<TKalmoraInvalidateDialogForm>(std::make_unique<TConfirmed>());
        };
    }
    QStringList Asked;
    void TearDown() override
    {
        // The hooks are kept outside the fixture and hold pointers to it, and one also holds a
        // reference to a test's local list. Putting fresh sets in place keeps the next test from
        // calling into objects that are gone.
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientEndToEnd::TearDown();
    }

    // Function names in call order, matched by position with the arguments in CallArgs.
    QStringList Calls;
    QList<QVariantList> CallArgs;
    QStringList DialogFees;
    // Stays 0 until the invoice dialog has been asked for.
    int DialogStyle = 0;
    // One map of contexts, by property name, for each opening that CatchLaunch held back.
    QList<QVariantMap> Launched;
    QString Status;
    // Valid for the demo data as loaded. Once money is spent from this payment, what is left has
    // to be looked up again, as the overpayment test does.
    int OpenLine = 0;
};

} // namespace PayorAccountByServiceEndToEndLocal

using PayorAccountByServiceEndToEndLocal::PayorAccountByServiceEndToEnd;

// Compares the first load, which brings incidents and unapplied money, with what opening rows adds
// afterwards.
TEST_F(PayorAccountByServiceEndToEnd, TheFundsIncidentsOpenFromItsRecordWithTheirTotals)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Module()->ClassType()->ModuleName(), QStringLiteral("M_0_E"));
    // Three clients' incidents billed at the office (the first one's paid
    // visit is not shown), the unapplied cheque; services come when an
    // incident is opened.
    EXPECT_EQ(form->FTotalItems, 4);
    // One row more than the items counted: the row of kind 7, which carries the payor's ID, is
    // shown but is not a transaction.
    EXPECT_EQ(Rows(form).size(), 5);
    for (const auto &[kind, id] :
         {std::pair{0, 307}, std::pair{0, 309}, std::pair{0, 310}, std::pair{7, Fund}, std::pair{8, OpenLine}})
        EXPECT_GE(RowOf(form, kind, id), 0) << kind << ":" << id;
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s)"));
    // $384.00 charged and owed on the open visits, less $60.00 not applied.
    EXPECT_EQ(form->colCharged->Footer()->Caption(), QStringLiteral("$384.00"));
    EXPECT_EQ(form->colDue->Footer()->Caption(), QStringLiteral("$324.00"));
    EXPECT_EQ(form->colClientName->Index() >= 0, true);
    // Opening the incident is what reads its services, so row 5903 can be looked up only after
    // this.
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    EXPECT_GE(RowOf(form, 1, 5903), 0);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    EXPECT_EQ(form->grdTransactions->GetLevel(RowOf(form, 2, 6903)), 2);
    TClientEndToEnd::SaveShot(form, "59-payor-account-by-service", QSize(1100, 420));
    // TransactionOf gives the object behind a grid row. Its parent is compared with the object of
    // the incident's row, so the object tree and the grid's tree are shown to agree.
    const TKalmoraTransaction *service = form->TransactionOf(RowOf(form, 1, 5904));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->Due, Currency::Parse(QStringLiteral("48.00")));
    EXPECT_EQ(service->Parent(), form->TransactionOf(RowOf(form, 0, 309)));
}

// A flag on a closed incident has to stand for all it holds, so its services and lines are read at
// that moment and flagged with it.
TEST_F(PayorAccountByServiceEndToEnd, FlaggingAnUnopenedIncidentBringsItsServicesAndLinesFlagged)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // Guards the test's point: were the services there already, the flag would not have to bring
    // them in.
    ASSERT_LT(RowOf(form, 1, 5903), 0) << "not read yet";
    ClickFlag(form, 0, 309);
    // The rows are added underneath, but reading them for a flag must not open the incident.
    EXPECT_FALSE(form->grdTransactions->GetExpanded(RowOf(form, 0, 309)));
    for (const auto &[kind, id] : {std::pair{1, 5903}, std::pair{1, 5904}, std::pair{2, 6903}, std::pair{2, 6904}})
        EXPECT_TRUE(Flagged(form, kind, id)) << kind << ":" << id;
    EXPECT_EQ(form->FIncidentSelections->CommaText(), QStringLiteral("309"));
    EXPECT_EQ(form->FTransactionSelections->CommaText(), QStringLiteral("5312,5903,5904"));
    EXPECT_EQ(form->FTransactionFeeSelections->CommaText(), QStringLiteral("6312,6903,6904"));
    // A service of a flagged incident keeps its flag.
    form->grdTransactions->SetSelected(RowOf(form, 1, 5903), false);
    EXPECT_TRUE(Flagged(form, 1, 5903));
    // Opening it reads nothing again.
    const qsizetype rows = Rows(form).size();
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    EXPECT_EQ(Rows(form).size(), rows);
    // Unflagging the incident unflags what came with it.
    ClickFlag(form, 0, 309);
    // Neither count can be negative, so a sum of 0 means that both lists are empty.
    EXPECT_EQ(form->FTransactionSelections->Count() + form->FTransactionFeeSelections->Count(), 0);
}

// Open rows and flags have to survive a reload, although the reload brings only incidents and
// builds the rows anew.
TEST_F(PayorAccountByServiceEndToEnd, CollapsingAServiceUnflagsItsLinesAndIsRememberedAcrossReloads)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5902), true);
    form->grdTransactions->SetSelected(RowOf(form, 2, 6902), true);
    // Open services are remembered by ID in the module's context ExpandLevel1; open incidents have
    // ExpandLevel0 for the same purpose.
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("ExpandLevel1")).toString(), QStringLiteral("5902"));
    ASSERT_TRUE(Reload(form));
    // For this the form has to read the incident's services again by itself, and to do so before
    // the service can be opened and its line flagged.
    EXPECT_TRUE(form->grdTransactions->GetExpanded(RowOf(form, 0, 307))) << "the incident comes back open";
    EXPECT_TRUE(form->grdTransactions->GetExpanded(RowOf(form, 1, 5902))) << "and its service";
    EXPECT_TRUE(Flagged(form, 2, 6902)) << "the line's flag came back";
    // A closed service hides its lines, and a line flagged on its own must not stay flagged out of
    // sight.
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5902), false);
    EXPECT_EQ(form->FTransactionFeeSelections->Count(), 0);
    // The service has left the remembered IDs, so the next reload finds nothing to open on this
    // level.
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("ExpandLevel1")).toString(), QString());
    ASSERT_TRUE(Reload(form));
    EXPECT_TRUE(form->grdTransactions->GetExpanded(RowOf(form, 0, 307)));
    EXPECT_FALSE(form->grdTransactions->GetExpanded(RowOf(form, 1, 5902))) << "it stays closed";
}

// The count grows as rows come into view, although the flags themselves were all set by the first
// two clicks: 2 incidents, then 2 services more make 4, then a charge line and an invoice more
// make 6.
TEST_F(PayorAccountByServiceEndToEnd, TheStatusCountsFlaggedRowsThatShow)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    ClickFlag(form, 0, 307);
    ClickFlag(form, 0, 309);
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s) (2 flagged)")) << "services of closed incidents do not count";
    // Incident 307 shows two visits: opened, its flagged services count; their
    // lines under the closed services do not.
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s) (4 flagged)"));
    // A charge line and the invoice holding it show once its service is opened.
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5902), true);
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s) (6 flagged)"));
    // Clears flags on hidden rows as well; the status then drops the part in brackets instead of
    // showing 0 flagged.
    form->actUnflagAll->Execute();
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s)"));
}

// A charge line belongs to the service read just before it in the same incident. The answer made
// here breaks that rule on purpose to show where the build stops and what state it leaves.
TEST_F(PayorAccountByServiceEndToEnd, ALineBeforeAnyServiceStopsThePassAndKeepsWhatWasBuilt)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // A flag of a row that will not come back is dropped.
    TKalmoraAccountFlags::Set(form->FTransactionSelections, 99999, nullptr, true);
    std::unique_ptr<TDataSet> answer(
        Answer({{0, 501, 501}, {1, 601, 501}, {2, 701, 501}, {0, 502, 502}, {2, 702, 502}, {0, 503, 503}}));
    // Hands the answer straight to the load's handler, without the server, so there is nothing to
    // wait for. The table stays the test's own.
    form->FLoad->OnLoad(answer.get());
    // The message has a heading and no further text, hence the bar at the end.
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("No Transaction Header|")});
    Res->Shown.clear();
    EXPECT_EQ(Rows(form), (QStringList{"0:501", "  1:601", "    2:701", "0:502"}));
    EXPECT_EQ(form->FTransactionSelections->Count(), 0);
    // The grid's update lock has to be released on the early end too; a count left above 0 would
    // keep the grid from showing changes.
    EXPECT_EQ(form->grdTransactions->UpdateCount(), 0);
    // Counts the two incidents that were built, not the four rows.
    EXPECT_EQ(Status, QStringLiteral("2 transaction(s)"));
    // The tree also takes services and lines in the first answer.
    answer.reset(Answer({{0, 501, 501}, {1, 601, 501}, {2, 701, 501}, {6, 801, 501}, {0, 502, 502}, {10, 0, 0}}));
    form->FLoad->OnLoad(answer.get());
    EXPECT_EQ(Rows(form), (QStringList{"0:501", "  1:601", "    2:701", "    6:801", "0:502"}));
    // The five rows shown carry 10.00 each, so a plain sum over the rows would give $50.00.
    EXPECT_EQ(form->colCharged->Footer()->Caption(), QStringLiteral("$10.00"));
}

// Renaming the table makes the server's query fail during a load that the screen has already
// begun, which is when its controls and update state could be left hanging.
TEST_F(PayorAccountByServiceEndToEnd, AFailingLoadLeavesTheScreenUsable)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // Taken before the failure, since the old rows are expected to stay when the new answer does
    // not come.
    const QStringList before = Rows(form);
    Server.Exec(QStringLiteral("ALTER TABLE TRANSACTION_FEE RENAME TO TRANSACTION_FEE_GONE"));
    form->LoadTransactions();
    ASSERT_TRUE(Loaded(form));
    // What was reported is dropped unchecked; the test is about the state of the screen
    // afterwards.
    Res->Shown.clear();
    Server.Exec(QStringLiteral("ALTER TABLE TRANSACTION_FEE_GONE RENAME TO TRANSACTION_FEE"));
    EXPECT_EQ(Rows(form), before);
    EXPECT_TRUE(form->cbxOption->isEnabled());
    EXPECT_TRUE(form->edtClientName->isEnabled());
    // An update state that was not ended would make the form go on ignoring changes.
    EXPECT_FALSE(form->IsUpdating());
}

TEST_F(PayorAccountByServiceEndToEnd, AClientSearchFindsTheClientsIncidentAndNextWraps)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // Puts the name together from first and last name and falls back to the display name when both
    // are blank, since either may be missing.
    const QString name =
        Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(TRIM(COALESCE(FIRST_NAME, '') || ' ' || COALESCE(LAST_NAME, "
                                     "'')), ''), DISPLAY_NAME) FROM CONTACT WHERE ID = 110"))
            .toString();
    // Four letters in lower case are enough, so the search has to match part of a name and ignore
    // case.
    form->edtClientName->setText(name.left(4).toLower());
    form->RunClientSearch();
    // The search goes by client but its results are incidents: client 110 is found as incident
    // 309, the row the grid can move to.
    EXPECT_EQ(form->FSearchResults, QStringList{QStringLiteral("309")});
    EXPECT_EQ(form->grdTransactions->CurrentRow(), RowOf(form, 0, 309));
    EXPECT_TRUE(form->SearchNext()) << "one hit: next wraps to it";
    EXPECT_EQ(form->grdTransactions->CurrentRow(), RowOf(form, 0, 309));
    form->edtClientName->setText(QStringLiteral("nobody of that name"));
    form->RunClientSearch();
    EXPECT_TRUE(form->FSearchResults.isEmpty());
    // Without hits there is nothing to wrap to, so the answer is false.
    EXPECT_FALSE(form->SearchNext());
    // "Find client by SSN..." of the Actions menu finds the same incident.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET SSN = '123-45-6789' WHERE ID = 110"));
    // The number is stored as 123-45-6789 and typed as 123456789, so the comparison must not
    // depend on the dashes.
    TSeamOverride dialog(PayorInvoiceSearchDialog, std::function<bool(const QString &, const QString &, QString &)>(
                                                       [](const QString &, const QString &, QString &AText) {
                                                           AText = QStringLiteral("123456789");
                                                           return true;
                                                       }));
    QVariant answer;
    // The cast is unchecked and holds because SetUp signs in with a TWaitRecordingResources; with
    // other resources it would not be valid.
    auto &waits = static_cast<PayorAccountByServiceEndToEndLocal::TWaitRecordingResources &>(*Res).Waits;
    waits.clear();
    // Called by name, the way the menu reaches it, so the method has to be known to Qt's
    // meta-object system with just these types. Otherwise invokeMethod returns false and the test
    // ends here.
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "FindClientBySIN", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariantList, QVariantList{0})));
    EXPECT_EQ(form->FSearchResults, QStringList{QStringLiteral("309")});
    EXPECT_EQ(waits, QStringList{QStringLiteral("Please wait while searching...")});
}

TEST_F(PayorAccountByServiceEndToEnd, TheOptionAndTheContextsComeBackWhenTheScreenReopens)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // The option is found by its data value "X", not by its caption or position, so the list may
    // be reordered or translated.
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("X")));
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand to start the load.
    emit form->cbxOption->activated(form->cbxOption->currentIndex());
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("Option")).toString(), QStringLiteral("X"));
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    EXPECT_GE(RowOf(form, 1, 5901), 0) << "the paid visit shows under ALL";
    ASSERT_TRUE(Reload(form));
    EXPECT_TRUE(form->grdTransactions->GetExpanded(RowOf(form, 0, 307)));
    // The incident is remembered by ID, so it is found again wherever the reload puts its row.
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("ExpandLevel0")).toString(), QStringLiteral("307"));
}

TEST_F(PayorAccountByServiceEndToEnd, ThePayorListAndTheInvoiceViewOpenTheFundsServices)
{
    Manager->ShowModule(QStringLiteral("M_A_2"), {}, {});
    auto *list = Manager->ActiveModule() ? qobject_cast<TKalmoraPayorListModuleForm *>(Manager->ActiveModule()->Form())
                                         : nullptr;
    ASSERT_TRUE(list);
    // The list's action works on the current record, so the dataset is moved to the fund first.
    ASSERT_TRUE(list->dsGrid->DataSet()->Locate(QStringLiteral("ID"), Fund));
    // Runs the handler itself, with the action as its sender, as a click on the list's button
    // would in the end.
    list->actActivityByServices->OnExecute(list->actActivityByServices);
    TForm *form = Active();
    ASSERT_TRUE(form);
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("PayorID")).toInt(), Fund);
    EXPECT_GE(RowOf(form, 0, 309), 0);
}

TEST_F(PayorAccountByServiceEndToEnd, ProducingWithNothingFlaggedInvoicesEachIncidentInOneBatch)
{
    // Inserted before the view is opened, so that the first load already finds the visits.
    UnbilledVisits();
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerInvoiceDialog(true);
    CatchLaunch(QStringLiteral("Invoice"));
    Calls.clear();
    CallArgs.clear();
    EXPECT_EQ(form->actProduceInvoice->shortcut(), QKeySequence(Qt::Key_F11));
    form->actProduceInvoice->Execute();
    EXPECT_EQ(DialogFees, QStringList{QString()}) << "nothing flagged: no candidates";
    // The dialog is proposed the payor's own primary style, read here from the database so that
    // the test does not depend on its value.
    EXPECT_EQ(DialogStyle, Server.Scalar(QStringLiteral("SELECT PRIMARY_INVOICESTYLEID FROM PAYOR WHERE ID = 274")).toInt());
    const QList<QVariantList> batches = CallsOf(QStringLiteral("CreateInvoiceBatch"));
    // The batch is made once, ahead of the invoices, and all three are put into it.
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0], (QVariantList{QString(), QStringLiteral("I")}));
    const QList<QVariantList> runs = CallsOf(QStringLiteral("ProcessPayorInvoice"));
    ASSERT_EQ(runs.size(), 3);
    QStringList fees;
    for (const QVariantList &run : runs) {
        // The arguments are checked by position: 1 is the payor, 2 the incident and 5 the charge
        // lines. The number of arguments is checked as well, because one added in the middle would
        // shift the rest.
        EXPECT_EQ(run.size(), 16);
        EXPECT_EQ(run.value(13).toInt(), 20021);
        EXPECT_EQ(run.value(1).toInt(), Fund);
        fees << VarToStr(run.value(5));
    }
    // Oldest service first: the demo's unbilled visits of 309 and 307 lead their incidents.
    EXPECT_EQ(fees, (QStringList{"6312,6922", "6311,6921", "6923"}));
    ASSERT_EQ(Launched.size(), 1);
    // The screen to print from was held back by CatchLaunch, and its contexts tell which batch it
    // was given.
    const int batch = Launched[0].value(QStringLiteral("BatchID")).toInt();
    EXPECT_GT(batch, 0);
    // Counting distinct invoices shows that the three lines went to three invoices, one per
    // incident, and that all of them carry the batch's number.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT V.ID) FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID "
                                           "= V.ID WHERE V.PARTY_ID = 274 AND V.BATCH_ID = ? AND L.TRANSACTIONFEE_ID IN "
                                           "(6921, 6922, 6923)"),
                            {batch})
                  .toInt(),
              3);
    EXPECT_EQ(VarToLines(Launched[0].value(QStringLiteral("Invoices"))).size(), 3) << "the answered invoices are printed";
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(form->FIncidentSelections->Count(), 0);
}

// Two ways to end without an invoice: no flagged line can be billed, which is found out before the
// dialog, or the dialog itself is cancelled.
TEST_F(PayorAccountByServiceEndToEnd, FlaggedLinesBilledAlreadyOrACancelledDialogInvoiceNothing)
{
    UnbilledVisits();
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerInvoiceDialog(false);
    CatchLaunch(QStringLiteral("Invoice"));
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    // This line is on an invoice already. As a line is flagged, just the flagged ones are
    // considered, and none of them is left to bill.
    form->grdTransactions->SetSelected(RowOf(form, 2, 6903), true);
    Calls.clear();
    form->actProduceInvoice->Execute();
    // Fatal when it fails, because the checks below read the first entry.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].startsWith(QStringLiteral("Nothing to invoice!|Possible Reason(s):")));
    // The first and the last reason stand for the whole list; a text cut off on the way would miss
    // the last one.
    for (const char *reason : {"1) No incident(s) for selected client(s), or",
                               "8) Invoice Date must be equal to or greater than the Service Date(s)."})
        EXPECT_TRUE(Res->Shown[0].contains(QLatin1String(reason))) << reason;
    Res->Shown.clear();
    EXPECT_TRUE(DialogFees.isEmpty()) << "the dialog was not shown";
    // Cancelling the dialog sends nothing.
    form->actUnflagAll->Execute();
    form->actProduceInvoice->Execute();
    EXPECT_EQ(DialogFees.size(), 1);
    // Not even an empty batch may be left behind after a cancel, so the batch has to be made after
    // the dialog is confirmed.
    EXPECT_TRUE(CallsOf(QStringLiteral("CreateInvoiceBatch")).isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("ProcessPayorInvoice")).isEmpty());
    EXPECT_TRUE(Launched.isEmpty());
}

// As a new user would, on the demo as shipped: one incident flagged, its
// invoice made, and the invoice view of the fund lists it.
TEST_F(PayorAccountByServiceEndToEnd, AnInvoiceOfAFlaggedIncidentShowsInTheInvoiceView)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerInvoiceDialog(true);
    CatchLaunch(QStringLiteral("Invoice"));
    ClickFlag(form, 0, 307);
    form->actProduceInvoice->Execute();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    EXPECT_EQ(DialogFees, QStringList{QStringLiteral("6311")});
    const QList<QVariantList> runs = CallsOf(QStringLiteral("ProcessPayorInvoice"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].value(2).toInt(), 307);
    // Finds the invoice through the line it bills. No such invoice gives 0, which the next check
    // refuses.
    const int invoice = Server.Scalar(QStringLiteral("SELECT L.INVOICE_ID FROM INVOICE_LINE L WHERE L.TRANSACTIONFEE_ID = "
                                                     "6311")).toInt();
    ASSERT_GT(invoice, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID = 6312")).toInt(), 0)
        << "the other incident's visit stays unbilled";
    ASSERT_TRUE(Loaded(form));
    // The catching of screens is ended before the test opens one that it wants to see.
    Manager->OnPrepareModule = nullptr;
    form->actActivityByInvoices->Execute();
    auto *invoices = Manager->ActiveModule()
                         ? qobject_cast<TKalmoraPayorActivityByInvoiceModuleForm *>(Manager->ActiveModule()->Form())
                         : nullptr;
    ASSERT_TRUE(invoices);
    // The invoice view has a load of its own, so the wait is on that form and not on the one
    // before.
    ASSERT_TRUE(WaitFor([invoices] { return !invoices->FLoad->Loading(); }));
    EXPECT_GE(AccountTreeRowOf(invoices, 5, invoice), 0);
}

// Two flagged lines need an amount each, so the dialog that lists lines is used in place of the
// one for a single payment.
TEST_F(PayorAccountByServiceEndToEnd, LinesOfTwoServicesGoToTheApplyPaymentsDialogByPayor)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    QStringList given;
    // Captures the test's local list by reference, so the hook is good only while this test runs.
    // False cancels the dialog, so no payment is made.
    KalmoraActivitiesDialogs().ApplyByPayor = [&](QObject *, TStrings *AFees, int APayor, TKalmoraPayment &,
                                                  TKalmoraPayment &) {
        EXPECT_EQ(APayor, Fund);
        for (int i = 0; i < AFees->Count(); ++i)
            given << AFees->Strings(i);
        return false;
    };
    // Set just in case: if the single payment dialog came up by mistake, it would be noted in
    // PaymentFees, which is checked at the end.
    AnswerPayment("0");
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    for (const int service : {5903, 5904})
        form->grdTransactions->SetExpanded(RowOf(form, 1, service), true);
    // The row is looked up at each step, because every opened service above pushes the rows below
    // it down.
    for (const int line : {6903, 6904})
        form->grdTransactions->SetSelected(RowOf(form, 2, line), true);
    EXPECT_EQ(form->actPayments->shortcut(), QKeySequence(Qt::Key_F12));
    form->actPayments->Execute();
    EXPECT_EQ(given, (QStringList{"6903", "6904"}));
    EXPECT_TRUE(PaymentFees.isEmpty());
}

TEST_F(PayorAccountByServiceEndToEnd, APaymentWithNothingFlaggedIsSpreadOverTheUnpaidLinesOrKeptUnapplied)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerPayment("50.00");
    // Counted beforehand, so the check below is for one header more and not for a fixed number.
    const int headers = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt();
    form->actPayments->Execute();
    ASSERT_TRUE(Loaded(form));
    // One opening with an empty text: the dialog is told that no line was chosen, and the lines
    // are found afterwards.
    EXPECT_EQ(PaymentFees, QStringList{QString()});
    const QList<QVariantList> batches = CallsOf(QStringLiteral("ApplyIncidentPayment"));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 17);
    // The fifth argument holds the charge lines as one text with commas, so splitting it gives
    // their number.
    EXPECT_EQ(VarToStr(batches[0].value(4)).split(QLatin1Char(',')).size(), 6) << "the fund's six unpaid lines";
    EXPECT_EQ(CallsOf(QStringLiteral("CommitPayment")).size(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt(), headers + 1);

    // With every line paid the whole amount stays unapplied.
    FundPaidUp();
    // Pays 6903 beyond its full amount, so its balance falls below zero. Such a line must not be
    // taken for one that still owes.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) SELECT 8900, "
                               "6903, '10.00', 'N'"));
    AnswerPayment("30.00");
    ASSERT_TRUE(Reload(form));
    form->actPayments->Execute();
    ASSERT_TRUE(Loaded(form));
    // The payment just made is taken to be the header with the highest ID, above the fixed 8900 of
    // FundPaidUp.
    const int made = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE PAYMENTHEADER_ID = ?"), {made}).toInt(), 1);
    // A payment row without a charge line is how unapplied money is kept, the same form as the
    // demo's own $60.00.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT TRANSACTIONFEE_ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ?"), {made}).isNull());
    EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE PAYMENTHEADER_ID = ?"), {made})),
              Currency::Parse(QStringLiteral("30.00")));
}

// The lines of a large payment are sent in portions, yet the payment has to stay one: one header
// and one commit.
TEST_F(PayorAccountByServiceEndToEnd, TwoHundredFiftyLinesArePaidInThreeCallsUnderOneHeader)
{
    // Settles the fund's other lines, so the 250 added below are the only ones that owe and the
    // portions can be predicted.
    FundPaidUp();
    // 250 lines at $2.00 make $500.00, less than the $612.35 paid, so the money reaches every line
    // and none is left out for lack of it.
    for (int i = 0; i < 250; ++i)
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (?, "
                                   "5902, 274, '2.00', 'Y')"),
                    {20000 + i});
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerPayment("612.35");
    form->actPayments->Execute();
    ASSERT_TRUE(Loaded(form));
    const QList<QVariantList> batches = CallsOf(QStringLiteral("ApplyIncidentPayment"));
    ASSERT_EQ(batches.size(), 3);
    // At most 100 lines go in one call: 250 are sent as 100, 100 and 50.
    const QList<int> sizes{100, 100, 50};
    for (qsizetype i = 0; i < batches.size(); ++i) {
        EXPECT_EQ(VarToStr(batches[i].value(4)).split(QLatin1Char(','), Qt::SkipEmptyParts).size(), sizes[i]);
        // The first call is left out of the comparison; the calls after it have to name the same
        // header, and the check below makes sure that it is a real number and not 0.
        if (i > 0) {
            EXPECT_EQ(VarToInt(batches[i].value(0)), VarToInt(batches[1].value(0))) << "one header";
        }
    }
    EXPECT_GT(VarToInt(batches[1].value(0)), 0);
    // Committed once, after the last portion, not once per call.
    EXPECT_EQ(CallsOf(QStringLiteral("CommitPayment")).size(), 1);
}

TEST_F(PayorAccountByServiceEndToEnd, APaidServiceCannotBeEditedWithoutTheRightAndCtrlF12CommitsOnlyServices)
{
    // Takes the right away in the database. The sign-in after it is needed for the client to work
    // with the changed rights.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 20015"));
    ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), BillingOffice), 0);
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // The visit is paid and therefore hidden under the default option, so the option that shows
    // all is chosen first.
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("X")));
    emit form->cbxOption->activated(form->cbxOption->currentIndex());
    ASSERT_TRUE(Loaded(form));
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    const int paid = RowOf(form, 1, 5901);
    ASSERT_GE(paid, 0);
    form->grdTransactions->SetSelected(paid, true);
    form->grdTransactions->SetCurrentRow(paid);
    EXPECT_EQ(form->actEditTreatment->shortcut(), QKeySequence(Qt::Key_F2));
    // Update works out whether the action can be used now; Enabled alone would show the state from
    // before the row was chosen.
    form->actEditTreatment->Update();
    // The action stays enabled for a paid visit: the refusal comes as a message when it is
    // executed, so the user learns the reason.
    ASSERT_TRUE(form->actEditTreatment->Enabled());
    form->actEditTreatment->Execute();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown[0].trimmed(), QStringLiteral("Can not edit the treatment!|The treatment has been either paid or invoiced."));
    Res->Shown.clear();
    // Ctrl+F12 on the incident does nothing; on the service it commits it.
    Calls.clear();
    CallArgs.clear();
    form->grdTransactions->SetCurrentRow(RowOf(form, 0, 307));
    // Sent to the grid as a real key press, since the grid handles Ctrl+F12 itself; F12 alone
    // belongs to the payments action.
    QTest::keyClick(form->grdTransactions, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_TRUE(CallsOf(QStringLiteral("CommitTransaction")).isEmpty());
    // A service whose batch was never committed (a committed one is refused
    // a second commit).
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'N' WHERE ID = 5901"));
    form->grdTransactions->SetCurrentRow(RowOf(form, 1, 5901));
    QTest::keyClick(form->grdTransactions, Qt::Key_F12, Qt::ControlModifier);
    // One call for the current service alone. The incident above it, tried a moment ago, has sent
    // nothing.
    EXPECT_EQ(CallsOf(QStringLiteral("CommitTransaction")), (QList<QVariantList>{{5901, QStringLiteral("N"), 0}}));
    EXPECT_EQ(
        Server.Scalar(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE ID = 5901")).toString(),
        QStringLiteral("Y"));
    ASSERT_TRUE(Loaded(form));
}

TEST_F(PayorAccountByServiceEndToEnd, AChargeLineOffersItsHistoryAndAServiceCommentIsSavedWithoutAReload)
{
    // The demo's fund visits are made before the fee list exists and carry no
    // fee; this one is the 97110 visit.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = (SELECT MIN(ID) FROM FEE WHERE CODE = '97110') "
                               "WHERE ID = 5902"));
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5902), true);
    // The entries above the first separator of the pop-up menu.
    const auto lineEntries = [form](int ARow) {
        form->grdTransactions->SetCurrentRow(ARow);
        // The menu is filled when it is about to show. Sending the signal fills it for the current
        // row without opening a pop-up, which would wait for a user.
        emit form->popMenu->aboutToShow();
        QStringList entries;
        for (QAction *a : form->popMenu->actions()) {
            if (a->isSeparator())
                break;
            entries << a->text();
        }
        return entries;
    };
    // In a Qt menu text "&&" stands for one ampersand on screen; a single one would mark a
    // shortcut letter.
    EXPECT_EQ(lineEntries(RowOf(form, 2, 6902)), QStringList{QStringLiteral("Submission && Remittance History...")})
        << "style 2 is neither resubmitted nor noted";
    EXPECT_FALSE(lineEntries(RowOf(form, 1, 5902)).contains(QStringLiteral("Submission && Remittance History...")));
    // A line of a style that is resubmitted and carries a note offers all three.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = 12 WHERE ID = 6903"));
    // The style was read with the line, so a change in the database shows in the menu only after a
    // reload.
    ASSERT_TRUE(Reload(form));
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    EXPECT_EQ(lineEntries(RowOf(form, 2, 6903)),
              (QStringList{"Tag for resubmission...", "Submission && Remittance History...", "Change submission code/note..."}));
    // Kept for the check at the end. It stays right because saving a comment does not build the
    // rows again.
    const int row = RowOf(form, 1, 5902);
    form->grdTransactions->SetCurrentRow(row);
    form->actComments->Update();
    ASSERT_TRUE(form->actComments->Enabled());
    QString title;
    // Arranged before the action is executed, because Execute does not return until the dialog is
    // closed.
    WhenShown<TKalmoraCommentDialogForm>([&title](TKalmoraCommentDialogForm *d) {
        title = d->lblTitle->text();
        d->edtComments->setPlainText(QStringLiteral("Fund asks for the therapist's notes"));
        d->btnOK->click();
    });
    Calls.clear();
    CallArgs.clear();
    form->actComments->Execute();
    EXPECT_EQ(title, QStringLiteral("Write comments for Service: 97110"));
    const QList<QVariantList> saved = CallsOf(QStringLiteral("SetServiceComments"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].value(0).toString(), QStringLiteral("Fund asks for the therapist's notes"));
    EXPECT_EQ(saved[0].value(2).toInt(), 5902);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENTS FROM SERVICE_TRANSACTION WHERE ID = 5902")).toString(),
              QStringLiteral("Fund asks for the therapist's notes"));
    // A reload asks for the user's locations, so the missing call shows that none took place.
    EXPECT_FALSE(Calls.contains(QStringLiteral("UserLocations"))) << "no reload";
    // The mark is set in the row already on screen, which is why no reload is needed.
    EXPECT_EQ(form->grdTransactions->GetCell(form->colStatus->Index(), row)->AsInteger(), 5) << "the note mark";
}

TEST_F(PayorAccountByServiceEndToEnd, DeletingAServiceSendsItAloneAndAnInvoiceOfAnotherServiceByNumber)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerYes();
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    // Flagging the service also flags the invoice under it. That one is left to the service's
    // deletion and must not be sent a second time.
    form->grdTransactions->SetSelected(RowOf(form, 1, 5902), true);
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    // The tree knows invoices by ID, while the server's function takes the invoice number, so both
    // are needed here.
    const int second = Server.Scalar(QStringLiteral("SELECT ID FROM INVOICE WHERE INVOICE_NO = 4902")).toInt();
    const int invoiceRow = RowOf(form, 5, second);
    ASSERT_GE(invoiceRow, 0);
    // An invoice is shown under the services it bills. The test needs the row under 5903, a
    // service that is not deleted itself.
    ASSERT_EQ(form->grdTransactions->GetParent(invoiceRow), RowOf(form, 1, 5903));
    form->grdTransactions->SetSelected(invoiceRow, true);
    Calls.clear();
    CallArgs.clear();
    // The Delete key goes to the grid, the way a user would press it, so the grid needs the focus.
    form->grdTransactions->setFocus();
    QTest::keyClick(form->grdTransactions, Qt::Key_Delete);
    ASSERT_EQ(Asked.size(), 1);
    // One question covers both kinds and names just the kinds that are flagged.
    EXPECT_EQ(Asked[0], QStringLiteral("Confirmation|Are you sure you want to delete selected service(s), invoice(s)?"));
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteTransactions")), (QList<QVariantList>{{QStringLiteral("5902")}}));
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteInvoices")), (QList<QVariantList>{{QStringLiteral("4902")}}))
        << "the invoice under the deleted service goes with it";
    EXPECT_TRUE(CallsOf(QStringLiteral("UnapplyPayments")).isEmpty());
    // A deleted invoice may be kept with a mark instead of being removed, so the query counts
    // those not marked; a null mark counts as not deleted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INVOICE_NO = 4902 AND COALESCE(DELETED, "
                                           "'N') <> 'Y'")).toInt(),
              0);
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(form->FTransactionSelections->Count() + form->FInvoiceSelections->Count(), 0);
}

TEST_F(PayorAccountByServiceEndToEnd, ATransferToIsDeletedByItsLinesNumberAndUnvoidableClaimsAreListed)
{
    // $20.00 of the fund's first visit of the second client moved to line 9 of the client.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (9, 5903, "
                               "110, '20.00', 'Y')"));
    // Ties the two lines together: 6903 is the fund's line the money leaves and 9 the client's
    // line it goes to.
    Server.Exec(QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, PARTY_ID, AMOUNT, "
                               "TRANSFER_DATE, DELETED) VALUES (6903, 9, 110, '20.00', '2026-08-01', 'N')"));
    // The other visit's line is an electronic claim of invoice 4902.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = 21 WHERE ID = 6904"));
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerYes();
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    ASSERT_GE(RowOf(form, 9, -9), 0);
    form->grdTransactions->SetSelected(RowOf(form, 9, -9), true);
    form->actDeleteServices->Update();
    ASSERT_TRUE(form->actDeleteServices->Enabled());
    Calls.clear();
    CallArgs.clear();
    form->actDeleteServices->Execute();
    EXPECT_EQ(Asked.value(0), QStringLiteral("Confirmation|Are you sure you want to delete selected transfer(s)?"));
    // The sign is taken off again: the server gets 9, not -9.
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteTransfers")), (QList<QVariantList>{{QStringLiteral("9")}}));
    ASSERT_TRUE(Loaded(form));

    // No style-21 class is registered here: its claim cannot be voided.
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetSelected(RowOf(form, 1, 5904), true);
    Asked.clear();
    form->actDeleteServices->Execute();
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteTransactions")), (QList<QVariantList>{{QStringLiteral("5904")}}));
    // The service's invoice came flagged with it.
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("Confirmation|Are you sure you want to delete selected service(s), invoice(s)?"),
                                  QStringLiteral("There is one Telus claim that cannot be voided.|4902")}));
}

// A service and a transfer deleted together: the service's claim is still
// tried for voiding after the transfer step, and told when it cannot be.
TEST_F(PayorAccountByServiceEndToEnd, AServicesClaimIsStillVoidedWhenATransferGoesWithIt)
{
    Server.Exec(
        QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (9, 5903, "
                       "110, '20.00', 'Y')"));
    Server.Exec(
        QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, PARTY_ID, AMOUNT, "
                       "TRANSFER_DATE, DELETED) VALUES (6903, 9, 110, '20.00', '2026-08-01', 'N')"));
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = 21 WHERE ID = 6904"));
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerYes();
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    ASSERT_GE(RowOf(form, 9, -9), 0);
    form->grdTransactions->SetSelected(RowOf(form, 9, -9), true);
    // Both rows sit in the same incident but are deleted by different calls, so one run has to get
    // through both steps.
    form->grdTransactions->SetSelected(RowOf(form, 1, 5904), true);
    form->actDeleteServices->Update();
    ASSERT_TRUE(form->actDeleteServices->Enabled());
    Calls.clear();
    CallArgs.clear();
    Asked.clear();
    form->actDeleteServices->Execute();
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteTransactions")), (QList<QVariantList>{{QStringLiteral("5904")}}));
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteTransfers")), (QList<QVariantList>{{QStringLiteral("9")}}));
    // Looks for the report anywhere in the list, since its place among the other messages is not
    // what this test is about.
    EXPECT_TRUE(Asked.contains(QStringLiteral("There is one Telus claim that cannot be voided.|4902")))
        << Asked.join(u'/').toStdString();
}

// A later step of a deletion fails after the visit went: the screen reloads
// all the same, so the deleted visit neither stays on screen nor goes again.
TEST_F(PayorAccountByServiceEndToEnd, ADeletionThatFailsPartWayReloadsWhatItDeleted)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerYes();
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    form->grdTransactions->SetSelected(RowOf(form, 1, 5902), true);
    // The payment is the part that will fail; services are deleted ahead of payments, so by then
    // the visit has gone.
    form->grdTransactions->SetSelected(RowOf(form, 8, OpenLine), true);
    // Both functions that could void the payment are made to fail, so the test does not depend on
    // which one is used.
    for (const char *function : {"VoidPayments", "VoidPaymentHeader"})
        Server.FailFunction(QStringLiteral("SERVICE_OPERATION"), QLatin1String(function),
                            QStringLiteral("EXCEPTION\r\nPAYMENTBUSY\r\nThe payment is being posted."));
    Calls.clear();
    CallArgs.clear();
    // The error still has to reach the caller; the reload must happen in addition to it, not in
    // its place.
    EXPECT_ANY_THROW(form->actDeleteServices->Execute());
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteTransactions")), (QList<QVariantList>{{QStringLiteral("5902")}}));
    ASSERT_TRUE(Loaded(form));
    EXPECT_LT(RowOf(form, 1, 5902), 0) << "the deleted visit is gone";
    // Flags left behind would send the deleted visit again with the next deletion.
    EXPECT_EQ(form->FTransactionSelections->Count() + form->FOverpaymentSelections->Count(), 0);
    // Lets the server answer normally again before the test is torn down.
    Server.ClearFailures();
}

// A flagged transfer-to line asks for the flagged lines only: it cannot be
// invoiced itself, so there is nothing to invoice rather than everything.
TEST_F(PayorAccountByServiceEndToEnd, AFlaggedTransferToLineAloneLeavesNothingToInvoice)
{
    // Provides lines that could be billed, so an empty result can only come from the flag and not
    // from a lack of work.
    UnbilledVisits();
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (9, 5903, "
                               "110, '20.00', 'Y')"));
    Server.Exec(QStringLiteral("INSERT INTO BALANCE_TRANSFER (TRANSACTIONFEE_ID, TARGET_TRANSACTIONFEE_ID, PARTY_ID, AMOUNT, "
                               "TRANSFER_DATE, DELETED) VALUES (6903, 9, 110, '20.00', '2026-08-01', 'N')"));
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    AnswerInvoiceDialog(true);
    CatchLaunch(QStringLiteral("Invoice"));
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    ASSERT_GE(RowOf(form, 9, -9), 0);
    form->grdTransactions->SetSelected(RowOf(form, 9, -9), true);
    Calls.clear();
    form->actProduceInvoice->Execute();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].startsWith(QStringLiteral("Nothing to invoice!|"))) << Res->Shown[0].toStdString();
    Res->Shown.clear();
    // The flag limits the run to the flagged rows, and as none of them can be billed, it ends
    // before the dialog.
    EXPECT_TRUE(DialogFees.isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("ProcessPayorInvoice")).isEmpty());
}

// A payor whose transfer-to line carries a line of its own (the tree made by
// hand): flagged, it is the line paid, not every line the payor owes on.
TEST_F(PayorAccountByServiceEndToEnd, AFlaggedTransferToLineIsTheLinePaid)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // Here the row of kind 9 has the positive number 6903, a line of the payor's own, unlike the
    // negative numbers of transfers to others. That is what makes it payable.
    std::unique_ptr<TDataSet> answer(Answer({{0, 309, 309}, {1, 5903, 309}, {9, 6903, 309}}));
    form->FLoad->OnLoad(answer.get());
    ASSERT_GE(RowOf(form, 9, 6903), 0);
    form->grdTransactions->SetSelected(RowOf(form, 9, 6903), true);
    AnswerPayment("10.00");
    Calls.clear();
    CallArgs.clear();
    form->actPayments->Execute();
    ASSERT_TRUE(Loaded(form));
    const QList<QVariantList> batches = CallsOf(QStringLiteral("ApplyIncidentPayment"));
    ASSERT_EQ(batches.size(), 1);
    // Just the one line; with the flag ignored the list would hold the other unpaid lines as well.
    EXPECT_EQ(VarToStr(batches[0].value(4)), QStringLiteral("6903"));
}

// The statements name the fund and the flagged incidents; the Actions menu
// asks the screen what it can do now.
TEST_F(PayorAccountByServiceEndToEnd, StatementsNameTheFundAndTheFlaggedIncidents)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    CatchLaunch(QStringLiteral("AccountStatements"));
    form->actPrintAccountStatements->Update();
    EXPECT_FALSE(form->actPrintAccountStatements->Enabled()) << "no incident flagged";
    // The flags reach the statement as incident IDs, in the order they appear in the list: 307,
    // then 309.
    ClickFlag(form, 0, 307);
    ClickFlag(form, 0, 309);
    form->actPrintAccountStatements->Update();
    ASSERT_TRUE(form->actPrintAccountStatements->Enabled());
    form->actPrintAccountStatements->Execute();
    ASSERT_EQ(Launched.size(), 1);
    EXPECT_EQ(Launched[0].value(QStringLiteral("PayorIDs")).toString(), QStringLiteral("274"));
    EXPECT_EQ(Launched[0].value(QStringLiteral("ClientIDs")).toString(), QStringLiteral("307,309"));
    // The context ClientIDs carries incidents here, and this value tells the statement screen to
    // read it so.
    EXPECT_EQ(Launched[0].value(QStringLiteral("IncidentID")).toInt(), -2) << "the IDs are incidents, not clients";
    EXPECT_EQ(Launched[0].value(QStringLiteral("DefaultPayorID")).toInt(), -2);
    // With -1 as argument the method only answers whether the action could be used now; it does
    // not start it. The names have to be invokable methods of the form.
    const auto available = [form](const char *AFunction) {
        QVariant answer;
        EXPECT_TRUE(QMetaObject::invokeMethod(form, AFunction, Q_RETURN_ARG(QVariant, answer),
                                              Q_ARG(QVariantList, QVariantList{-1})));
        return answer.toBool();
    };
    EXPECT_TRUE(available("ProduceInvoices"));
    EXPECT_TRUE(available("ProducePayments"));
    EXPECT_TRUE(available("ReproduceInvoices")) << "the incidents' invoices came flagged with them";
    EXPECT_FALSE(available("ProducePaymentReceipts")) << "no payment flagged";
}

TEST_F(PayorAccountByServiceEndToEnd, ALinesBalanceGoesToAPartyOfItsIncidentOrToTheClientAcrossIncidents)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    KalmoraActivitiesDialogs().TransferComment = [](QObject *AOwner) {
        struct TConfirmed : TKalmoraTransferCommentDialogForm
        {
            using TKalmoraTransferCommentDialogForm::TKalmoraTransferCommentDialogForm;
            // Answers OK without waiting for a user. The base constructors are taken over so that
            // the form still gets its owner.
            TModalResult ShowModal() override { return mrOk; }
        };
        return std::unique_ptr<TKalmoraTransferCommentDialogForm>(std::make_unique<TConfirmed>(AOwner));
    };
    const auto targets = [form] {
        QStringList names;
        // The list may be null when there is no target to offer, which counts as no names.
        if (TCustomActionList *list = form->ModuleActions(20080, nullptr))
            for (int i = 0; i < list->Count(); ++i)
                names << list->Actions(i)->text();
        return names;
    };
    EXPECT_TRUE(targets().isEmpty()) << "no line flagged";
    form->grdTransactions->SetExpanded(RowOf(form, 0, 307), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5902), true);
    form->grdTransactions->SetSelected(RowOf(form, 2, 6902), true);
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5903), true);
    form->grdTransactions->SetSelected(RowOf(form, 2, 6903), true);
    // Parties that belong to one incident only can't be offered here, so just the two targets that
    // make sense across incidents are left.
    EXPECT_EQ(targets(), (QStringList{"Client", "Next Payor"})) << "lines of two incidents";
    // The first entry is "Client", as the list above shows; Update is needed before Enabled can be
    // trusted to match the flags.
    TCustomAction *client = form->actTransferBalance->Actions(0);
    client->Update();
    ASSERT_TRUE(client->Enabled());
    client->Execute();
    const QList<QVariantList> moves = CallsOf(QStringLiteral("TransferBalance"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].value(0).toString(), QStringLiteral("6902,6903"));
    // Where a single party would be given by its ID, -1 stands for the client of each line.
    EXPECT_EQ(moves[0].value(1).toInt(), -1);
    // Moved to the client: the client's overpayments are offered (declined here).
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown[0].trimmed(), QStringLiteral("Confirmation|Would you like automatically apply client "
                                                      "overpayments if existed to the client service(s)?"));
    Res->Shown.clear();
    EXPECT_TRUE(CallsOf(QStringLiteral("ApplyEntryOverpayment")).isEmpty());
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(form->FTransactionFeeSelections->Count(), 0);
}

// The apply-overpayment mode as the fund's clerk uses it: the cheque not
// applied yet shows its amount and what the flagged line would take, goes to
// that line through the dialog, its rest to the oldest line that owes (a
// refusal explained first), and Close puts the location chooser back.
TEST_F(PayorAccountByServiceEndToEnd, TheApplyOverpaymentModeSpendsTheUnappliedChequeOnFlaggedOrOldestLines)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->show();
    // Formats expected amounts with the same locale rules as the screen, since the fields are
    // compared as text.
    const auto money = [](const char *AAmount) { return LocaleFormat::FormatMoney(Currency::Parse(QLatin1String(AAmount)), 2); };
    // Reads what one charge line got from one cheque. The cheque is found through the header of
    // any of its payment rows, because spending money makes new rows under the same header. Rows
    // marked as deleted are left out.
    const auto paid = [this](int AFee, int AHeaderOf) {
        return VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE TRANSACTIONFEE_ID = ? AND "
                                                          "PAYMENTHEADER_ID = (SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE "
                                                          "ID = ?) AND COALESCE(DELETED, 'N') <> 'Y'"),
                                           {AFee, AHeaderOf}));
    };
    // Asked with -1 the form says that the mode may be entered, and stays out of it.
    EXPECT_TRUE(form->ApplyOverpayments({-1}).toBool());
    EXPECT_FALSE(form->Overpayment.btnApplyPayment->isVisibleTo(form)) << "hidden until asked";
    form->actApplyoverpayments->Execute();
    for (QWidget *w : {static_cast<QWidget *>(form->Overpayment.imgOverpayment),
                       static_cast<QWidget *>(form->Overpayment.edtTotalOverpayments),
                       static_cast<QWidget *>(form->Overpayment.btnAutoApplyOldest),
                       static_cast<QWidget *>(form->Overpayment.btnCloseApply)})
        EXPECT_TRUE(w->isVisibleTo(form)) << w->objectName().toStdString();
    EXPECT_FALSE(form->cbxLocations->isVisibleTo(form));

    Calls.clear();
    CallArgs.clear();
    // Flagging the cheque is enough to fill in its amount. What would be applied stays blank until
    // a charge line is flagged as well, and the server is not asked before that.
    form->grdTransactions->SetSelected(RowOf(form, 8, OpenLine), true);
    EXPECT_EQ(form->Overpayment.edtTotalOverpayments->text(), money("60.00"));
    EXPECT_TRUE(form->Overpayment.edtAppliedPayments->text().isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("GetPayorAppliedAmount")).isEmpty()) << "no line flagged";
    form->grdTransactions->SetExpanded(RowOf(form, 0, 309), true);
    form->grdTransactions->SetExpanded(RowOf(form, 1, 5904), true);
    form->grdTransactions->SetSelected(RowOf(form, 2, 6904), true);
    EXPECT_EQ(CallsOf(QStringLiteral("GetPayorAppliedAmount")).value(0).value(1).toString(), QStringLiteral("6904"));
    // The smaller of the two amounts counts: $60.00 is there, but the line owes only $48.00.
    EXPECT_EQ(form->Overpayment.edtAppliedPayments->text(), money("48.00")) << "all the line owes";
    // Choosing the oldest line is an alternative to flagging one, so a flagged line switches it
    // off.
    form->actAutoApplyOldest->Update();
    EXPECT_FALSE(form->actAutoApplyOldest->Enabled()) << "a line is flagged";
    form->actApplyPayment->Update();
    ASSERT_TRUE(form->actApplyPayment->Enabled());

    QStringList offered;
    // The dialog answers with less than the line could take: $20.00 of the $60.00 go to 6904, and
    // $40.00 remain for the second half of the test.
    AnswerApplyOverpayment(offered, QStringLiteral("20"));
    form->Overpayment.btnApplyPayment->click();
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(offered, QStringList{QStringLiteral("6904")});
    EXPECT_EQ(paid(6904, OpenLine), Currency::Parse(QStringLiteral("20.00")));
    EXPECT_TRUE(form->FProcessingOverPayment) << "the mode stays on";
    EXPECT_EQ(form->FOverpaymentSelections->Count() + form->FTransactionFeeSelections->Count(), 0) << "flags cleared";

    // The $40.00 left, refused while its cheque counts as reversed.
    const int rest = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                  "P.PAYMENTHEADER_ID WHERE H.PARTY_ID = 274 AND P.TRANSACTIONFEE_ID IS "
                                                  "NULL AND COALESCE(P.DELETED, 'N') <> 'Y'"))
                         .toInt();
    ASSERT_GE(RowOf(form, 8, rest), 0);
    form->grdTransactions->SetSelected(RowOf(form, 8, rest), true);
    EXPECT_EQ(form->Overpayment.edtTotalOverpayments->text(), money("40.00"));
    form->actAutoApplyOldest->Update();
    ASSERT_TRUE(form->actAutoApplyOldest->Enabled());
    // From here on messages go to Asked, which is where the refusal is looked for.
    AnswerYes();
    const QString header = QStringLiteral("(SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = %1)").arg(rest);
    // Marks the cheque as reversed behind the screen's back, so the button is still enabled and
    // the refusal has to come from the attempt itself.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET REVERSAL_OF = 1 WHERE ID = ") + header);
    form->Overpayment.btnAutoApplyOldest->click();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].startsWith(QStringLiteral("Failed to apply overpayment!|Possible Reason(s):")));
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("1) The unapplied payment has been reversed, or")));
    // The flag stays after a refusal, so the user can try again without choosing the cheque once
    // more, as the second click below does.
    EXPECT_TRUE(Flagged(form, 8, rest)) << "nothing changed";
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET REVERSAL_OF = NULL WHERE ID = ") + header);
    form->Overpayment.btnAutoApplyOldest->click();
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(paid(6903, rest), Currency::Parse(QStringLiteral("40.00"))) << "the oldest visit that owes";

    // Close: nothing flagged, the location chooser back, the buttons gone.
    form->grdTransactions->SetSelected(RowOf(form, 0, 307), true);
    form->Overpayment.btnCloseApply->click();
    EXPECT_FALSE(form->FProcessingOverPayment);
    EXPECT_EQ(form->FIncidentSelections->Count(), 0);
    EXPECT_TRUE(form->cbxLocations->isVisibleTo(form));
    EXPECT_FALSE(form->Overpayment.btnApplyPayment->isVisibleTo(form));
}

// Switching to another payor leaves the mode; without the right it cannot be entered.
TEST_F(PayorAccountByServiceEndToEnd, AnotherPayorLeavesTheApplyOverpaymentModeAndItNeedsItsRight)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->actApplyoverpayments->Execute();
    ASSERT_TRUE(form->FProcessingOverPayment);
    // The entry has the form "name=ID"; the ID after the equals sign is another payor than the
    // fund. The arguments are passed by reference, hence the local variables.
    QString option = QStringLiteral("Summit Ridge Health=275");
    int image = 0;
    form->ModuleOptions(3, option, image);
    // Picking a payor this way changes the account shown, and a mode tied to the former payor's
    // cheques has to end with it.
    EXPECT_FALSE(form->FProcessingOverPayment);
    ASSERT_TRUE(Loaded(form));

    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 20050"));
    // Signed in again so that the changed right takes effect, and the view is opened anew below.
    ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), BillingOffice), 0);
    form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->actApplyoverpayments->Update();
    EXPECT_FALSE(form->actApplyoverpayments->Enabled());
    // Both ways in have to agree: the action is disabled, and the question asked with -1 is
    // answered with no.
    EXPECT_FALSE(form->ApplyOverpayments({-1}).toBool());
}

// Signed in at the main office, where none of the fund's incidents bill, the
// view is empty of them until the second office is chosen as the billing
// location; there the invoice run finds what the view shows.
TEST_F(PayorAccountByServiceEndToEnd, AtTheMainOfficeTheFundsIncidentsShowOnceTheirBillingOfficeIsChosen)
{
    // Replaces the sign-in made by SetUp, which was at the second office.
    ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxLocations->currentData().toInt(), 1);
    for (const int incident : {307, 309, 310})
        EXPECT_LT(RowOf(form, 0, incident), 0) << incident;
    // findData gives -1 when the user may not choose that office, which the next check turns into
    // a clear message.
    const int office = form->cbxLocations->findData(BillingOffice);
    ASSERT_GE(office, 0) << "the user may choose the second office";
    form->cbxLocations->setCurrentIndex(office);
    // The view loads on the user's choice, and setCurrentIndex alone does not send that signal.
    emit form->cbxLocations->activated(office);
    ASSERT_TRUE(Loaded(form));
    for (const int incident : {307, 309, 310})
        EXPECT_GE(RowOf(form, 0, incident), 0) << incident;
    AnswerInvoiceDialog(true);
    CatchLaunch(QStringLiteral("Invoice"));
    // Flagged after the change of office. The invoice dialog's hook also checks that the location
    // it is given is now the second office and not the one signed in at.
    ClickFlag(form, 0, 309);
    form->actProduceInvoice->Execute();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    // Counts to exactly one, so the visit is billed and not billed twice.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE WHERE TRANSACTIONFEE_ID = 6312")).toInt(), 1);
}
