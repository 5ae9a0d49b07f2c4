// The workers' fund's account by invoice against the development server with
// its demo data (invoices 4901 and 4902 of two clients, the first visit paid
// by cheque, $60.00 of the fund's not applied yet), opened from the payor's
// record as a user would: the background load and its failure, flags that
// survive reloads, the search, payments in batches and the deleting steps.
#include "AccountTreeRows.h"
#include "ApplyOverpaymentAnswer.h"
#include "ClientEndToEnd.h"
#include "StuckClaimStyle.h"
#include "Accounts/KalmoraPayorActivityByInvoiceModule.h"
#include "Accounts/KalmoraChangePaymentDialog.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraInvalidateDialog.h"
#include "Accounts/KalmoraTransferCommentDialog.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Colors.h"
#include "FieldFormat.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Editors/OrbelEdits.h"
#include "EventLoopWait.h"
#include "ModalSteps.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Practice/KalmoraContactActivityByDocumentModule.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "Practice/KalmoraPayorDetailModule.h"
#include "Practice/KalmoraPayorListModule.h"
#include "Records/KalmoraClientDialogs.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraRequestAsyncDialog.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>

namespace PayorAccountByInvoiceEndToEndLocal {

using TPayorInvoiceForm = TKalmoraPayorActivityByInvoiceModuleForm;
// The payor every test here works on. The SQL in this file writes 274 out, so a change of this
// number must be made in those strings too.
constexpr int Fund = 274;
// The fund's incidents bill at the second office, where the views list them.
constexpr int BillingOffice = 2;

// Wait boxes as the user would see them: prompt and number of steps.
class TWaitResources : public TEndToEndResources
{
public:
    // Notes each wait box before handing it on, as "prompt steps". The steps are Max - Min when
    // the box shows progress and 0 when it does not, so a box from 0 to 3 with progress ends in "
    // 3" and a plain box in " 0".
    void BeginWait(const QString &Prompt, int Min, int Max, bool ShowProgress, bool ShowProgressLabel) override
    {
        Waits << QStringLiteral("%1 %2").arg(Prompt).arg(ShowProgress ? Max - Min : 0);
        TEndToEndResources::BeginWait(Prompt, Min, Max, ShowProgress, ShowProgressLabel);
    }
    void WaitForNext() override
    {
        // Counts steps over all wait boxes since a test last set it to zero. A test that compares
        // it with one box's length must reset it first.
        ++Steps;
        TEndToEndResources::WaitForNext();
    }
    // One entry for each box begun, in order. Tests clear it just before the action they measure,
    // because loads and sign-in may have left entries of their own.
    QStringList Waits;
    int Steps = 0;
};

// A detail dialog the user confirms at once.
template <class T>
class TConfirmed : public T
{
public:
    using T::T;
    // Replaces the modal loop, which would wait for a user. The click runs the dialog's own OK
    // handling, and when that does not set mrOk the answer is mrCancel, so a refused confirmation
    // looks like a cancelled dialog and the test does not hang.
    TModalResult ShowModal() override
    {
        // The explicit "this" is required: btnOK comes from the template parameter T, and names in
        // a dependent base are not found without it.
        this->btnOK->click();
        return this->ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// Stands in for the account statements, which come with the statement reports.
class TPayorStatementsStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(QString PayorIDs MEMBER FPayorIDs)
    Q_PROPERTY(QString ClientIDs MEMBER FClientIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int DefaultPayorID MEMBER FDefaultPayorID)
public:
    // These fields receive the launch contexts through the MEMBER properties above. The property
    // names must match the context names the view uses, as tests read them back with GetContexts
    // or through the meta-object.
    QString FPayorIDs, FClientIDs;
    int FIncidentID = 0, FDefaultPayorID = 0;
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99041; }
    // The name the view launches. It is what ties this class to the view, so changing it here
    // would leave the launch without its target.
    static QString ModuleName() { return QStringLiteral("AccountStatements"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
};
// A namespace-scope object, so its constructor registers the module when the program starts,
// before a test runs.
TKalmoraModuleRegistrar<TPayorStatementsStandIn> PayorStatementsStandInRegistrar;

// Stand-ins for the receipt, statement and history screens later work
// brings; the view launches them by name with their contexts.
class TPaymentReceiptStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(QString PaymentHeaderIDs MEMBER FPaymentHeaderIDs)
    Q_PROPERTY(QString PaymentIDs MEMBER FPaymentIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(bool WithPayment MEMBER FWithPayment)
public:
    // Headers and single payment lines are separate contexts: a receipt for money just taken names
    // the header, a receipt for a flagged unapplied payment names the line and leaves the headers
    // empty.
    QString FPaymentHeaderIDs, FPaymentIDs;
    int FIncidentID = 0;
    // Tells the two kinds of receipt apart: true for the receipt with details, false for the
    // simple one.
    bool FWithPayment = false;
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99043; }
    static QString ModuleName() { return QStringLiteral("PaymentReceipt"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
};
TKalmoraModuleRegistrar<TPaymentReceiptStandIn> PaymentReceiptStandInRegistrar;

// Takes the contexts of the client statements. Unlike the account statements it has no payor
// properties, only the clients, an incident and a service location, where the view passes -1 for
// the last two.
class TClientStatementsStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(QString ClientIDs MEMBER FClientIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int ServiceLocationID MEMBER FServiceLocationID)
public:
    QString FClientIDs;
    // They start at 0 and the view passes -1, so a context that was not handed over can be told
    // from one that was.
    int FIncidentID = 0, FServiceLocationID = 0;
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99044; }
    static QString ModuleName() { return QStringLiteral("ClientStatements"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
};
TKalmoraModuleRegistrar<TClientStatementsStandIn> ClientStatementsStandInRegistrar;

// Takes what the view hands over for a reprint. Invoices is a list of "number=style" lines, for
// example "4901=2" and "4902=2" with CR LF between them.
class TInvoiceOutputStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(QString Invoices MEMBER FInvoices)
    Q_PROPERTY(int BatchID MEMBER FBatchID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(bool IsReproducing MEMBER FIsReproducing)
public:
    QString FInvoices;
    int FBatchID = 0, FLocationID = 0;
    // Starts false, so that a test finding true knows the view asked for a reprint.
    bool FIsReproducing = false;
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99046; }
    static QString ModuleName() { return QStringLiteral("Invoice"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
};
TKalmoraModuleRegistrar<TInvoiceOutputStandIn> InvoiceOutputStandInRegistrar;

// A payment-method dialog whose user types a new description and confirms.
class TRedescribed : public TKalmoraChangePaymentDialogForm
{
public:
    using TKalmoraChangePaymentDialogForm::TKalmoraChangePaymentDialogForm;
    // Types the new text before the click, because the OK handling reads the edit. As in
    // TConfirmed, the result is mrCancel unless the click ended in mrOk.
    TModalResult ShowModal() override
    {
        edtDescription->SetText(QStringLiteral("Cheque 2231 (corrected)"));
        btnOK->click();
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// The fixture signs an administrator in at the billing office, replaces the dialogs that would
// wait for a user, and notes what the screens ask, call and report. A test normally opens the view
// with OpenFromRecord, flags rows, runs an action, waits with Loaded and then compares the tree,
// the noted calls and the database. Since loading ends later on a worker, rows must not be read
// between an action that reloads and the wait.
class PayorAccountByInvoiceEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The database lives in memory and is started for each test, so rows a test inserts,
        // deletes or marks do not reach the next one.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        auto res = std::make_unique<TWaitResources>();
        // Taken before the move below: after SignIn has the unique_ptr, this plain pointer is the
        // only way left to the notes. It owns nothing and is good only while the resources live.
        Waits = res.get();
        // The macro is needed because a failed ASSERT inside SignIn returns from SignIn only.
        // Without it SetUp would go on with no session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), BillingOffice, false, std::move(res)));
        // Answers message boxes without showing them. Each is noted as "instruction|content", and
        // the answer is the next one queued in Answers. With the queue empty the answer is yes, so
        // a test need only queue answers when it wants something other than yes.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return Answers.isEmpty() ? int(mrYes) : Answers.takeFirst();
        };
        // With this setting off, one flagged charge line goes to the single-line payment dialog,
        // which most payment tests replace. The tests for the other dialog turn it on themselves.
        if (GlobalSettings())
            GlobalSettings()->SetAlwaysUseMultiServicePaymentPanel(false);
        // Every server call the screens make, by name and values.
        const auto forward = Manager->OnModuleCallFunc;
        // Wraps the handler that was there before. The call is noted first and forwarded
        // afterwards, so one the server refuses is in Calls too. Tests that put their own handler
        // on top forward to this one; a call they answer or refuse themselves does not reach
        // Calls.
        Manager->OnModuleCallFunc = [this, forward](TKModuleManager *M, TKCustomModule *Mo, const QString &AService,
                                                    const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            Calls << TCall{AFunc, Args};
            forward(M, Mo, AService, AFunc, Args, Result);
        };
        // Keeps the last status text only. A test that sets OnHostCall itself replaces this, and
        // Status then stays as it was.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            if (AFunc == QLatin1String("ShowStatus"))
                Status = VarToStr(Args.value(0));
        };
        // Ids are looked up by invoice number because the tree, the flags and the SQL use ids
        // while the messages and several server calls use numbers.
        FirstInvoice = Stored(QStringLiteral("SELECT ID FROM INVOICE WHERE INVOICE_NO = 4901")).toInt();
        SecondInvoice = Stored(QStringLiteral("SELECT ID FROM INVOICE WHERE INVOICE_NO = 4902")).toInt();
        HipInvoice = Stored(QStringLiteral("SELECT ID FROM INVOICE WHERE INVOICE_NO = 95301")).toInt();
        // Money not applied is a PAYMENT row without a charge line, hence the test for NULL. The
        // row's own id is kept here; its header is looked up where a test needs it.
        OpenLine = Stored(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                         "WHERE H.PARTY_ID = 274 AND P.TRANSACTIONFEE_ID IS NULL"))
                       .toInt();
        ASSERT_GT(FirstInvoice * SecondInvoice * HipInvoice * OpenLine, 0) << "the demo account";
        // The dialog hooks outlive the fixture, so what a test puts in must be taken out again.
        // TearDown puts this one back.
        SavedPartyPayment = KalmoraBillingDialogs().PartyPayment;
        // The real dialog is built and its OK handling runs; only the wait for a user is left out.
        // Transfers can thus go through in the tests.
        KalmoraActivitiesDialogs().TransferComment = [](QObject *AOwner) {
            return std::unique_ptr<TKalmoraTransferCommentDialogForm>(
                std::make_unique<TConfirmed<TKalmoraTransferCommentDialogForm>>(AOwner));
        };
        // Same for the dialog the deleting steps open. A test about deleting would otherwise stop
        // at a modal window.
        KalmoraActivitiesDialogs().Invalidate = [] {
            return std::unique_ptr<TKalmoraInvalidateDialogForm>(std::make_unique<TConfirmed<TKalmoraInvalidateDialogForm>>());
        };
    }
    void TearDown() override
    {
        // The hooks are reset before the base class takes the session down. A replaced hook may
        // refer to variables of a test body that has already returned, so it must not remain for
        // the next test.
        KalmoraBillingDialogs().PartyPayment = SavedPartyPayment;
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        TClientEndToEnd::TearDown();
    }
    // Null until a session exists, which is why SetUp checks it. Tests use it without a check
    // since SetUp has signed in by then.
    TKalmoraGlobalSettings *GlobalSettings() const { return Res ? Res->GlobalSettings() : nullptr; }

    // The view as the payor's record opens it, once its load has ended.
    TPayorInvoiceForm *OpenFromRecord()
    {
        // Opening the record first matters: the action run below belongs to the record's form and
        // takes the payor from there.
        Manager->ShowModule(QStringLiteral("M_0_B"), {QStringLiteral("PayorID")}, {Fund});
        auto *record = Manager->ActiveModule()
                           ? qobject_cast<TKalmoraPayorDetailModuleForm *>(Manager->ActiveModule()->Form())
                           : nullptr;
        if (!record)
            return nullptr;
        // Execute opens the view and starts its first load. The form is asked for afterwards
        // because it is the active module only from then on.
        record->actActivityByInvoices->Execute();
        TPayorInvoiceForm *form = Active();
        // Null covers every way to fail: another screen is active, or the load did not end.
        // Callers therefore need a single ASSERT_TRUE on the answer.
        return form && Loaded(form) ? form : nullptr;
    }
    TPayorInvoiceForm *Active() const
    {
        // The cast gives null when another screen is active, so this doubles as the check that the
        // view did open.
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TPayorInvoiceForm *>(module->Form()) : nullptr;
    }
    // Lets the event loop run until the form says its load is over. It must follow each step that
    // starts a load, as the result comes from a worker and the tree still holds the old rows until
    // then. It says that loading has ended, not that it succeeded.
    static bool Loaded(TPayorInvoiceForm *F) { return WaitFor([F] { return !F->FLoad->Loading(); }); }
    static bool Reload(TPayorInvoiceForm *F)
    {
        // Reloads the invoices alone. Updated() below takes the longer way through the module, as
        // after an edit.
        F->RefreshInvoices();
        return Loaded(F);
    }
    // Rows as "kind:id", with children indented by two spaces. The kinds used in this file are 5
    // for an invoice, 2 for a charge line, 3 for a tax line, 6 for a payment, 7 for the group of
    // unapplied payments and 8 for a payment in it.
    static QStringList Rows(TPayorInvoiceForm *F) { return AccountTreeRows(F); }
    // Gives -1 when there is no such row. Row numbers shift when an invoice is opened or closed or
    // the tree reloads, so tests ask again each time and keep a number only while the tree stands
    // still. A payment that shows under two invoices needs PaymentRowUnder.
    static int RowOf(TPayorInvoiceForm *F, int AKind, int AID) { return AccountTreeRowOf(F, AKind, AID); }
    static QString Id(int AKind, int AID) { return QStringLiteral("%1:%2").arg(AKind).arg(AID); }
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
    // The sum of the amounts a query lists.
    Currency Sum(const QString &ASql, const QVariantList &ABinds)
    {
        // Adds in Currency and not in SQL, so cents stay exact. The query must give its amounts in
        // one value joined by ";", or a single amount; no rows give an empty text and the sum 0.
        Currency sum;
        for (const QString &a : Stored(ASql, ABinds).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            sum += VarToCurrency(a);
        return sum;
    }
    QList<QVariantList> CallsOf(const QString &AFunc) const
    {
        // The arguments of each call of that name, in the order made. Tests read it with value(0),
        // which gives an empty list when there was no such call, so a missing call fails the
        // comparison and does not crash.
        QList<QVariantList> found;
        for (const TCall &c : Calls)
            if (c.Func == AFunc)
                found << c.Args;
        return found;
    }
    // A third invoice of the fund: one more visit of the second client.
    void ThirdInvoice()
    {
        // Four rows hang together: visit 5905, its charge 6905 to the fund, invoice 7903 with
        // number 4903, and the line joining them. All carry $48.00, so nothing of the invoice is
        // paid.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, "
                                   "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, AMOUNT, CHARGED) VALUES (5905, 309, "
                                   "'2026-07-24', 'Manual therapy', 221, 1, 1, '48.00', '48.00')"));
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(6905, 5905, 274, '48.00', 'Y')"));
        // Style 21 is what the deleting tests rely on: one registers a claim style under that
        // number and the other expects none there.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                   "PARTY_ID, INVOICESTYLE_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED) "
                                   "VALUES (7903, 4903, 0, '2026-07-24', 110, 309, 274, 21, 1, '48.00', '48.00', 'Y', 'N')"));
        // The line names both the visit and the charge. The charge id 6905 is what the tree shows
        // as the row under invoice 7903 once it is opened.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                                   "DESCRIPTION, AMOUNT) VALUES (7903, 5905, 6905, '2026-07-24', 'Manual therapy', '48.00')"));
    }
    // The fund's money not applied yet, another cheque.
    void AnotherOverpayment()
    {
        // The header needs the fund as its party and must be neither voided nor a write-off to
        // stand as ordinary money received.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, PAYMENTMETHOD_ID, "
                                   "AMOUNT, WRITE_OFF, VOIDED, COMMITTED) VALUES (8801, 274, 1, '2026-12-01', 1, '25.00', "
                                   "'N', 'N', 'Y')"));
        // TRANSACTIONFEE_ID is left out and so NULL, which makes the $25.00 unapplied. The line's
        // id 8802 is what the flags hold, not the header's 8801.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, AMOUNT, DELETED) VALUES (8802, 8801, "
                                   "'25.00', 'N')"));
    }

    // Screens of these names are noted with their contexts instead of opened.
    void CatchLaunches(const QStringList &ANames)
    {
        // Runs as a screen is about to open. Names not in the list pass untouched, so the record
        // and the view can still be opened while others are caught. Setting the handler to null
        // ends the catching.
        Manager->OnPrepareModule = [this, ANames](TKModuleManager *, TKCustomModule *M, bool &Prepared) {
            const QString name = M->ClassType()->ModuleName();
            if (!ANames.contains(name))
                return;
            QVariantMap contexts;
            const QMetaObject *meta = M->metaObject();
            // Counting starts after QObject's own properties, so objectName is not taken for a
            // context. What remains are the properties the module classes declare.
            for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
                contexts.insert(QLatin1String(meta->property(i).name()), meta->property(i).read(M));
            Launches << qMakePair(name, contexts);
            // Stops the launch after the contexts were read, so the view remains the active screen
            // and the test can go on with it.
            Prepared = false;
        };
    }
    static QVariant Perform(TPayorInvoiceForm *F, const char *AFunction, int AFirst = 0)
    {
        // Calls a function of the form by name, as the menu does. The argument decides what
        // happens: with -1 the function only answers whether it is available, with the default 0
        // it does its work. A misspelt name fails the expectation and gives an empty answer.
        QVariant answer;
        EXPECT_TRUE(QMetaObject::invokeMethod(F, AFunction, Q_RETURN_ARG(QVariant, answer),
                                              Q_ARG(QVariantList, QVariantList{AFirst})));
        return answer;
    }
    void FlagInvoices(TPayorInvoiceForm *F)
    {
        // Flags by invoice id; both rows must be in the tree, so the view has to be open and
        // loaded.
        for (const int invoice : {FirstInvoice, SecondInvoice})
            F->grdInvoices->SetSelected(RowOf(F, 5, invoice), true);
    }
    // The screen initialised again since Calls was last cleared (its tree is
    // loaded on a worker, out of Calls' sight).
    bool Refreshed() const { return !CallsOf(QStringLiteral("UserLocations")).isEmpty(); }
    // The cheque that paid the first visit, a payment row under the first invoice.
    int Cheque() { return Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6901")).toInt(); }
    // A payor clerk signed in, holding the payor's record and account and the
    // unapplying and reversing of payments.
    void SignInClerk()
    {
        // Replaces the administrator's session, so it must come before the view is opened. A test
        // calls it inside ASSERT_NO_FATAL_FAILURE, as the ASSERT below leaves this function only.
        const int clerk = Server.AddUser(QStringLiteral("payorclerk"), QStringLiteral("Cl3rk#2026"), QStringLiteral("Pat Clerk"),
                                         BillingOffice);
        // Rights are given one by one for the billing office, the office the clerk then signs in
        // at. Given for another office they would not count here.
        for (const int right : {10021, 10022, 20015, 20040})
            Server.SetPrivilege(clerk, BillingOffice, right, 0x8000 | 1 | 2 | 4);
        ASSERT_GT(Res->SignIn(QStringLiteral("payorclerk"), QStringLiteral("Cl3rk#2026"), BillingOffice), 0);
    }
    // The cheque that paid the first visit pays $10.00 of the second invoice
    // too (payment 9901): one entry under two invoices. Answers the second
    // invoice's charge line it pays.
    int ChequeOnBothInvoices()
    {
        // The smallest charge id of the invoice, so the choice is the same on each run. In the
        // demo data an invoice can have several lines.
        const int secondFee =
            Stored(QStringLiteral("SELECT MIN(TRANSACTIONFEE_ID) FROM INVOICE_LINE WHERE INVOICE_ID = ?"), {SecondInvoice}).toInt();
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                                   "(9901, ?, ?, '10.00', 'N')"),
                    {Cheque(), secondFee});
        // The header grows by the same $10.00 as its lines, so the cheque does not look overspent
        // to the ledger.
        Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET AMOUNT = AMOUNT + 10 WHERE ID = ?"), {Cheque()});
        return secondFee;
    }
    // What the payments pay of a charge line.
    Currency Paid(int AFee)
    {
        // Takes the ledger's own expression for what is applied, so unapplied and reversed money
        // is judged by the server's rule and not by a second copy in the test. The expression is
        // placed in a query where the charge table is called F.
        return VarToCurrency(Stored(QStringLiteral("SELECT %1 FROM TRANSACTION_FEE F WHERE F.ID = ?")
                                        .arg(KalmoraPaymentLedger::LineAppliedSql(KalmoraPaymentLedger::TApplied::Payments)),
                                    {AFee}));
    }
    // The row of a payment entry under an invoice; -1 when none shows.
    static int PaymentRowUnder(TPayorInvoiceForm *F, int AEntry, int AInvoice)
    {
        // A row of kind 6 carries the id of the payment's header, so one cheque paying two
        // invoices gives two rows with the same kind and id. Only the parent tells them apart,
        // which is why RowOf is not enough for such a cheque.
        for (int r = 0; r < F->grdInvoices->RowCount(); ++r)
            if (const auto *t = F->TransactionOf(r);
                t && t->TransType == 6 && t->ID == AEntry && t->Parent() && t->Parent()->ID == AInvoice)
                return r;
        return -1;
    }
    // The flagged rows, as the tree shows them.
    static QStringList FlaggedRows(TPayorInvoiceForm *F)
    {
        // Builds texts such as "6:12 under 7902", or "under 0" for a row at the top level.
        // Comparing these before and after a reload shows both which rows are flagged and under
        // which invoice.
        QStringList flagged;
        const QStringList rows = Rows(F);
        // Two counters run: r over all grid rows, and shown over those with a transaction, which
        // are the ones Rows() lists. Using r for both would pair a flag with the wrong text as
        // soon as a row without a transaction came in between.
        for (int r = 0, shown = 0; r < F->grdInvoices->RowCount(); ++r)
            if (F->TransactionOf(r)) {
                // Reads the flag of the row itself. That matters for a cheque shown twice, where
                // one of the two rows is flagged and the other is not.
                if (F->grdInvoices->GetRows(r)->Selected)
                    flagged << QStringLiteral("%1 under %2").arg(rows.value(shown).trimmed())
                                   .arg(F->TransactionOf(r)->Parent() ? F->TransactionOf(r)->Parent()->ID : 0);
                ++shown;
            }
        return flagged;
    }
    // The screen brought up to date as after an edit of a payment or a reprint.
    static bool Updated(TPayorInvoiceForm *F)
    {
        // Goes through the module, so the screen is set up again and its open invoices and flags
        // have to be restored. RefreshInvoices, used by Reload, starts at the invoices.
        F->Module()->Update();
        return Loaded(F);
    }

    // Filled by CatchLaunches with the screen's name and its contexts. Tests clear it before the
    // launch they check.
    QList<QPair<QString, QVariantMap>> Launches;
    struct TCall
    {
        QString Func;
        QVariantList Args;
    };
    // Not owned; see SetUp. It points into the resources that the session holds.
    TWaitResources *Waits = nullptr;
    // Holds everything since the fixture was set up, including the calls of opening the view.
    // Clear it right before the action whose calls are counted.
    QList<TCall> Calls;
    QStringList Asked;
    // Used up from the front, one answer for each message box. An answer left over is given to the
    // next box, even one of a later step.
    QList<int> Answers;
    QString Status;
    // The fund's invoices of Greta Hoffman, Karin Jensen and Mia Larsen.
    int FirstInvoice = 0, SecondInvoice = 0, HipInvoice = 0, OpenLine = 0;
    // Takes its type from the member it saves, so it follows if the dialog's signature changes.
    decltype(TKalmoraBillingDialogs::PartyPayment) SavedPartyPayment;
};

} // namespace PayorAccountByInvoiceEndToEndLocal

using namespace PayorAccountByInvoiceEndToEndLocal;

// Opens the view on the demo data, checks tree, footers and status, and then pays part of one
// charge line. The payment dialog is replaced by one that gives $50.00 at once, so what is tested
// runs from the action to the reloaded tree.
TEST_F(PayorAccountByInvoiceEndToEnd, TheFundsInvoicesOpenFromItsRecordAndAPaymentWithF12ReducesWhatIsDue)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    TClientEndToEnd::SaveShot(form, "58-payor-account-by-invoice", QSize(1100, 420));
    // Invoices start closed and the group of unapplied payments starts open, so its one payment is
    // the only indented row.
    EXPECT_EQ(Rows(form), (QStringList{Id(5, FirstInvoice), Id(5, SecondInvoice), Id(5, HipInvoice), Id(7, Fund),
                                       "  " + Id(8, OpenLine)}));
    // The expected name is built in SQL with the display name first and "last, first" where that
    // is empty. The test therefore does not depend on how the demo client is named.
    EXPECT_EQ(form->grdInvoices->Cells(form->colClientName->Index(), RowOf(form, 5, SecondInvoice)),
              Stored(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), LAST_NAME || ', ' || FIRST_NAME) FROM "
                                    "CONTACT WHERE ID = 110"))
                  .toString());
    // $401.00 billed, $110.00 paid, $291.00 owed less $60.00 not applied.
    EXPECT_EQ(form->colBilled->Footer()->Caption(), QStringLiteral("$401.00"));
    EXPECT_EQ(form->colDue->Footer()->Caption(), QStringLiteral("$231.00"));
    // The three invoices and the fund's unapplied money make the four.
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s)"));
    // The second client's first visit flagged and partly paid with F12.
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 2, 6903), true);
    // Stands in for the single-line payment dialog. Returning true means confirmed; the amount and
    // the method are the least a payment needs here.
    KalmoraBillingDialogs().PartyPayment = [](QObject *, const QString &AFees, int, TKalmoraPayment &P, int &) {
        EXPECT_EQ(AFees, QStringLiteral("6903")) << "one line: a single-line payment";
        P.Amount = Currency::Parse(QStringLiteral("50.00"));
        P.TypeID = 1;
        return true;
    };
    EXPECT_EQ(form->actPayment->shortcut(), QKeySequence(Qt::Key_F12));
    form->actPayment->Execute();
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(CallsOf(QStringLiteral("CommitPayment")).size(), 1);
    // Asked for again after the reload, as the rows were built anew. The $108.00 still due are the
    // $158.00 that were open less the $50.00 just paid.
    const TKalmoraTransaction *invoice = form->TransactionOf(RowOf(form, 5, SecondInvoice));
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->Due, Currency::Parse(QStringLiteral("108.00")));
    EXPECT_EQ(Status, QStringLiteral("4 transaction(s)")) << "the flags went with the payment";
}

// Checks how flags are counted and which of them survive a reload. Flags are kept as lists of ids
// apart from the grid, and after a reload they are matched with what the server sent, so an id
// that is gone must leave its list.
TEST_F(PayorAccountByInvoiceEndToEnd, FlagsComeBackAfterAReloadAndOnlyOpenLinesCount)
{
    ThirdInvoice();
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // One more than in the demo data alone, for the third invoice.
    ASSERT_EQ(form->FTotalItems, 5);
    for (const int invoice : {FirstInvoice, SecondInvoice})
        form->grdInvoices->SetSelected(RowOf(form, 5, invoice), true);
    EXPECT_EQ(Status, QStringLiteral("5 transaction(s) (2 flagged)"));
    // A line flagged under an invoice counts only while the invoice is open.
    const int third = 7903;
    form->grdInvoices->SetExpanded(RowOf(form, 5, third), true);
    // Charge 6905 is the one line of the third invoice. It has a row to flag only because the
    // invoice was opened just before.
    form->grdInvoices->SetSelected(RowOf(form, 2, 6905), true);
    EXPECT_EQ(Status, QStringLiteral("5 transaction(s) (3 flagged)"));
    form->grdInvoices->SetExpanded(RowOf(form, 5, third), false);
    EXPECT_EQ(Status, QStringLiteral("5 transaction(s) (2 flagged)"));

    // The group of unapplied payments flagged; a new payment joins it after a
    // reload, and the flag of an invoice that is gone goes too.
    form->grdInvoices->SetSelected(RowOf(form, 7, Fund), true);
    // Both changes are made behind the view's back, so the reload has to deal with an added
    // payment and a missing invoice at once.
    AnotherOverpayment();
    Server.Exec(QStringLiteral("DELETE FROM INVOICE WHERE ID = ?"), {FirstInvoice});
    ASSERT_TRUE(Reload(form));
    EXPECT_EQ(form->FInvoiceSelections->CommaText(), QString::number(SecondInvoice));
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 5, SecondInvoice)));
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 7, Fund)));
    // The group was flagged, not its payments one by one. A payment that arrives later therefore
    // comes in flagged, which gives the old line and 8802.
    EXPECT_EQ(form->FOverpaymentSelections->CommaText(), QStringLiteral("%1,8802").arg(OpenLine));
    EXPECT_EQ(form->FInvoiceFeeSelections->Count(), 0) << "the lines of a closed invoice do not come back";
}

// Walks through the flag rules one after another on the same form, so each part starts from the
// flags the part before left. Inserting a step in the middle changes what the later ones start
// from.
TEST_F(PayorAccountByInvoiceEndToEnd, FlagRulesOfTheTree)
{
    // Marked deleted before the view opens, so the first load already leaves the invoice out and
    // the option for all has to bring it back.
    Server.Exec(QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE ID = ?"), {FirstInvoice});
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("X")));
    // setCurrentIndex does not emit activated; Qt does that for a user's choice only. The test
    // emits it by hand, since the view reloads on that signal.
    emit form->cbxOption->activated(form->cbxOption->currentIndex());
    ASSERT_TRUE(Loaded(form));
    const int deleted = RowOf(form, 5, FirstInvoice);
    ASSERT_GE(deleted, 0) << "a deleted invoice shows among all";
    form->grdInvoices->SetSelected(deleted, true);
    EXPECT_FALSE(form->grdInvoices->GetSelected(deleted)) << "a deleted row takes no flag";

    // A payment under the flagged group cannot be unflagged on its own.
    form->grdInvoices->SetSelected(RowOf(form, 7, Fund), true);
    // The flag of the group stands for all its payments. Taking one out would leave a flagged
    // group with an unflagged member, so the call has no effect.
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), false);
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 8, OpenLine)));

    // Collapsing the flagged group keeps its payments flagged; collapsing it unflagged drops them.
    form->grdInvoices->SetExpanded(RowOf(form, 7, Fund), true);
    // Opened and closed in two steps, so the closing is a real change whatever state the group was
    // in.
    form->grdInvoices->SetExpanded(RowOf(form, 7, Fund), false);
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 8, OpenLine)));
    form->grdInvoices->SetSelected(RowOf(form, 7, Fund), false);
    form->grdInvoices->SetExpanded(RowOf(form, 7, Fund), true);
    // Now the payment is flagged on its own, the group not. On closing, no visible row would stand
    // for that flag any more, and it is dropped.
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    form->grdInvoices->SetExpanded(RowOf(form, 7, Fund), false);
    EXPECT_FALSE(form->grdInvoices->GetSelected(RowOf(form, 8, OpenLine)));
    EXPECT_EQ(form->FOverpaymentSelections->Count(), 0);

    // Flag all: the invoices and the group with its payments, no invoice line.
    form->actUnflagAll->Execute();
    // Opened so that its charge lines have rows. Flag all must still pass them over, or the
    // invoice and its own lines would be flagged together.
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    form->actFlagAll->Execute();
    // The first invoice is missing from the list because it is marked deleted, although it shows
    // in the tree.
    EXPECT_EQ(form->FInvoiceSelections->CommaText(), QStringLiteral("%1,%2").arg(SecondInvoice).arg(HipInvoice));
    // Holds the payor's id, the id of the group row, while the payments themselves are in
    // FOverpaymentSelections.
    EXPECT_EQ(form->FOverpaymentHeader, QString::number(Fund));
    EXPECT_EQ(form->FOverpaymentSelections->CommaText(), QString::number(OpenLine));
    EXPECT_EQ(form->FInvoiceFeeSelections->Count(), 0);
}

// Makes the server refuse a load and checks that everything switched off for its duration is
// switched on again. A screen that missed one of these would stay locked after the first failure.
TEST_F(PayorAccountByInvoiceEndToEnd, AFailingLoadLeavesTheScreenUsableAndARefreshDuringALoadDoesNothing)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    const QStringList before = Rows(form);
    int suspended = 0;
    // Adds one for each Suspend and takes one off for each Resume, so 0 at the end means they came
    // in pairs. It takes the place of the fixture's handler, and Status is no longer kept in this
    // test.
    OnHostCall = [&](const QString &AFunc, const QVariantList &) {
        suspended += AFunc == QLatin1String("Suspend") ? 1 : AFunc == QLatin1String("Resume") ? -1 : 0;
    };
    // An option the server refuses: the request fails on its worker.
    form->Module()->SetContexts(QStringLiteral("PayorID"), Fund);
    // Changes the value behind the first entry, not its text. Choosing that entry then sends an
    // option the server does not know.
    form->cbxOption->setItemData(0, QStringLiteral("Q"));
    form->cbxOption->setCurrentIndex(0);
    emit form->cbxOption->activated(0);
    // Looked at before the event loop runs, so the load cannot have ended yet. The chooser is
    // locked for the same time.
    EXPECT_TRUE(form->FLoad->Loading());
    EXPECT_FALSE(form->cbxOption->isEnabled());
    const int loads = int(CallsOf(QStringLiteral("PayorInvoices")).size());
    form->RefreshInvoices();
    EXPECT_EQ(CallsOf(QStringLiteral("PayorInvoices")).size(), loads) << "a refresh during a load";
    ASSERT_TRUE(Loaded(form));
    EXPECT_FALSE(form->IsUpdating());
    EXPECT_TRUE(form->cbxOption->isEnabled());
    EXPECT_TRUE(form->edtClientName->isEnabled());
    EXPECT_EQ(suspended, 0) << "auto-logout and toolbar run again";
    // The progress box is a window of its own and not a child of the form, so it has to be looked
    // for among the application's top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TKalmoraRequestAsyncDialogForm *>(w) && w->isVisible()) << "no progress box stays";
    EXPECT_EQ(Rows(form), before) << "the tree stays";
    Res->Shown.clear(); // the server's refusal was shown
}

// The search on the client's name gives a list of invoice ids; hits keep their text colour, other
// invoices are greyed, and next and previous go round in a circle. The third invoice is added so
// that one client has two hits, the least with which wrapping can be seen.
TEST_F(PayorAccountByInvoiceEndToEnd, AClientNameSearchGreysOtherClientsAndNextWraps)
{
    ThirdInvoice();
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    const QString name = form->TransactionOf(RowOf(form, 5, SecondInvoice))->ChargedTo;
    // Four letters in lower case, so a hit shows that part of the name is enough and that case
    // does not matter.
    form->edtClientName->setText(name.left(4).toLower());
    // setText does not emit editingFinished, on which the view searches; a user would leave the
    // field or press Enter.
    emit form->edtClientName->editingFinished();
    EXPECT_EQ(form->FSearchResults, (QStringList{QString::number(SecondInvoice), QStringLiteral("7903")}));
    EXPECT_EQ(form->grdInvoices->CurrentRow(), RowOf(form, 5, SecondInvoice));
    // Cell colours as blue-green-red numbers.
    const auto rgb = [](int R, int G, int B) { return TColor(R | G << 8 | B << 16); };
    struct TCase
    {
        int Kind, ID;
        TColor Text, Cell;
    } cases[] = {{5, FirstInvoice, clBtnShadow, rgb(229, 233, 240)},
                 {5, SecondInvoice, clWindowText, rgb(216, 222, 233)},
                 {7, Fund, clWindowText, rgb(229, 233, 240)},
                 {8, OpenLine, clWindowText, rgb(236, 239, 244)}};
    // The payment in the group needs a visible row for the last case of the table.
    form->grdInvoices->SetExpanded(RowOf(form, 7, Fund), true);
    for (const TCase &c : cases) {
        TColor cell = clNone, text = clNone;
        // Calls the handler as the grid does while painting. Both colours start as clNone and come
        // back by reference, so a handler that sets nothing cannot match an expected colour by
        // chance.
        form->grdInvoices->OnCellColoring(form->grdInvoices, 0, RowOf(form, c.Kind, c.ID), cell, text, TKCellState{});
        EXPECT_EQ(text, c.Text) << c.Kind << ":" << c.ID;
        EXPECT_EQ(cell, c.Cell) << c.Kind << ":" << c.ID;
    }
    // With two hits at 0 and 1 the first step goes to 1 and the second back to 0. SearchPrevious
    // from 0 then goes to 1.
    EXPECT_TRUE(form->SearchNext());
    EXPECT_TRUE(form->SearchNext());
    EXPECT_EQ(form->FSearchIndex, 0) << "after the last hit comes the first";
    EXPECT_EQ(form->grdInvoices->CurrentRow(), RowOf(form, 5, SecondInvoice));
    EXPECT_TRUE(form->SearchPrevious());
    EXPECT_EQ(form->FSearchIndex, 1) << "before the first hit comes the last";
    // Entering a chooser starts over without hits.
    QFocusEvent focus(QEvent::FocusIn);
    // The event is sent straight to the widget, so the test does not need a window that really has
    // the keyboard focus.
    QApplication::sendEvent(form->cbxOption, &focus);
    EXPECT_TRUE(form->FSearchResults.isEmpty());
    EXPECT_TRUE(form->edtClientName->text().isEmpty());
}

// A single-line payment over many unpaid lines goes in batches of 100.
TEST_F(PayorAccountByInvoiceEndToEnd, ASingleLinePaymentGoesInBatchesOfAHundredLines)
{
    // Steps is the length the wait box shows: 3 for three batches, 0 for a single batch, which
    // shows no progress. The value -1 marks the case where nothing is sent and no wait box is
    // expected. Applied and Unapplied are what the new payment's lines must add up to.
    struct TCase
    {
        int Lines;
        const char *Amount;
        QList<int> Batches;
        int Steps;
        const char *Applied, *Unapplied;
    } cases[] = {
        {250, "612.35", {100, 100, 50}, 3, "500.00", "112.35"},
        {100, "50.00", {100}, 0, "50.00", "0"},
        {100, "0.00", {}, -1, "", ""},
    };
    // The fund's own lines are paid up first so that only the new ones owe.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, PARTY_ID, PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, "
                               "WRITE_OFF, VOIDED, COMMITTED) VALUES (8900, 274, '2026-11-30', 1, '384.00', 'N', 'N', 'Y')"));
    // Pays each of these charges in full by copying its amount, all from one header. Any charge
    // left open would join the batches and upset the counts.
    for (const int fee : {6902, 6903, 6904, 6301, 6311, 6312})
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) SELECT "
                                   "8900, ID, AMOUNT, 'N' FROM TRANSACTION_FEE WHERE ID = ?"),
                    {fee});
    // Goes on counting through the cases: 20000 to 20249, then 20250 to 20349. Payments of an
    // earlier case stay in the database, so a reused id would belong to a charge that already
    // looks paid.
    int next = 20000;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Lines);
        Server.Exec(QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE ID >= 20000"));
        // Each charge owes $2.00. The 250 lines of the first case take $500.00 of the $612.35 and
        // leave $112.35 unapplied; in the second case $50.00 is less than the 100 lines owe and is
        // used up.
        for (int i = 0; i < c.Lines; ++i, ++next)
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) "
                                       "VALUES (?, 5901, 274, '2.00', 'Y')"),
                        {next});
        TPayorInvoiceForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        // Paid-up invoices are not listed by default. The option for all brings back the first
        // one, whose paid line is flagged below.
        form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("X")));
        emit form->cbxOption->activated(form->cbxOption->currentIndex());
        ASSERT_TRUE(Loaded(form));
        // The paid first visit flagged: no line of it owes, so every unpaid line is paid.
        form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
        form->grdInvoices->SetSelected(RowOf(form, 2, 6901), true);
        KalmoraBillingDialogs().PartyPayment = [&c](QObject *, const QString &, int, TKalmoraPayment &P, int &) {
            P.Amount = Currency::Parse(QLatin1String(c.Amount));
            P.TypeID = 1;
            return true;
        };
        // Notes are dropped only now, so that the calls and boxes of opening the view are not
        // counted with those of the payment.
        Calls.clear();
        Waits->Waits.clear();
        Waits->Steps = 0;
        // Counted just before, since each case that pays leaves a header behind.
        const int headers = Stored(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt();
        form->actPayment->Execute();
        ASSERT_TRUE(Loaded(form));
        const QList<QVariantList> batches = CallsOf(QStringLiteral("ApplyIncidentPayment"));
        ASSERT_EQ(batches.size(), c.Batches.size());
        QString header;
        for (qsizetype i = 0; i < batches.size(); ++i) {
            // Fixes the number of arguments, because the checks below pick them by position: 0 is
            // the header, 4 the charge lines and 6 the amount. An argument put in before them
            // would shift what is compared.
            EXPECT_EQ(batches[i].size(), 17);
            EXPECT_EQ(VarToStr(batches[i].value(4)).split(QLatin1Char(','), Qt::SkipEmptyParts).size(), c.Batches[i]);
            // The first batch has no header to carry yet. The server makes it there, and the later
            // batches must name it, or each would become a payment of its own.
            if (i == 0)
                continue;
            header = VarToStr(batches[i].value(0));
            EXPECT_GT(header.toInt(), 0) << "later batches carry the header";
            // A full batch uses 100 times $2.00. Of $612.35 the second batch therefore gets
            // $412.35 and the third $212.35.
            EXPECT_EQ(VarToCurrency(batches[i].value(6)),
                      Currency::Parse(QLatin1String(c.Amount)) - Currency::Parse(QStringLiteral("200.00")) * int(i))
                << "and what the batch before left";
        }
        // An amount of zero ends here: no header may have been added.
        if (c.Steps < 0) {
            EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt(), headers) << "nothing sent";
            continue;
        }
        // One box for the whole payment, not one for each batch.
        EXPECT_EQ(Waits->Waits, QStringList{QStringLiteral("Please wait while applying payments... %1").arg(c.Steps)});
        // Committed once, after the last batch, so the batches stand as one payment.
        EXPECT_EQ(CallsOf(QStringLiteral("CommitPayment")).size(), 1);
        // The newest header is the one this case made; the count that follows makes sure it is the
        // only new one.
        const int made = Stored(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt(), headers + 1);
        // The end of the condition is left open: "IS NOT NULL" picks lines that pay a charge, "IS
        // NULL" the rest kept as unapplied.
        const QString lines = QStringLiteral("SELECT GROUP_CONCAT(AMOUNT, ';') FROM PAYMENT WHERE PAYMENTHEADER_ID = ? "
                                             "AND COALESCE(DELETED, 'N') <> 'Y' AND TRANSACTIONFEE_ID IS %1");
        const Currency applied = Sum(lines.arg(QStringLiteral("NOT NULL")), {made});
        const Currency unapplied = Sum(lines.arg(QStringLiteral("NULL")), {made});
        EXPECT_EQ(applied, Currency::Parse(QLatin1String(c.Applied)));
        EXPECT_EQ(unapplied, Currency::Parse(QLatin1String(c.Unapplied)));
    }
}

// Checks which of the two payment dialogs is chosen. More than one charge line leads to the one by
// payor, whether they come from two invoices or from one with two visits; a single line goes there
// only with the setting on.
TEST_F(PayorAccountByInvoiceEndToEnd, TwoInvoicesOrTheSettingGoToTheApplyPaymentsDialogByPayor)
{
    struct TCase
    {
        QList<int> Invoices;
        bool Setting;
    } cases[] = {{{1, 2}, false}, {{2}, false}, {{1}, true}}; // the second invoice bills two visits
    int byPayor = 0, party = 0;
    // Returning false is a cancelled dialog. Nothing is posted, so each case finds the same
    // invoices still owing.
    KalmoraActivitiesDialogs().ApplyByPayor = [&](QObject *, TStrings *, int APayor, TKalmoraPayment &, TKalmoraPayment &) {
        EXPECT_EQ(APayor, Fund);
        ++byPayor;
        return false;
    };
    // Counted so that a payment sent to the wrong dialog shows as 1 here, and not only as one
    // missing from the other count.
    KalmoraBillingDialogs().PartyPayment = [&](QObject *, const QString &, int, TKalmoraPayment &, int &) {
        ++party;
        return false;
    };
    for (const TCase &c : cases) {
        GlobalSettings()->SetAlwaysUseMultiServicePaymentPanel(c.Setting);
        TPayorInvoiceForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        // Flags can outlive a reopening, so each case begins by removing those of the case before.
        form->actUnflagAll->Execute();
        for (const int which : c.Invoices)
            form->grdInvoices->SetSelected(RowOf(form, 5, which == 1 ? FirstInvoice : SecondInvoice), true);
        form->actPayment->Execute();
    }
    // One for each case of the table; a new case needs this number raised.
    EXPECT_EQ(byPayor, 3);
    EXPECT_EQ(party, 0);
}

// Follows the automatic applying of an unapplied payment: when it is on offer, how a refusal is
// explained, and which charge the money goes to. The reversal is written straight to the database
// while the view still shows the payment as it was.
TEST_F(PayorAccountByInvoiceEndToEnd, AutoApplyOldestRefusedShowsWhyAndIsOffWhileLinesAreFlagged)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->actApplyoverpayments->Execute();
    // isVisibleTo asks whether the box would show if the form did, so the answer does not depend
    // on the window being on the screen.
    EXPECT_TRUE(form->gbxApplyOverpayments->isVisibleTo(form));
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    // Actions work out their enabled state in Update. Without the call the test would read the
    // state from before the flag was set.
    form->actAutoApplyOldest->Update();
    EXPECT_TRUE(form->actAutoApplyOldest->Enabled());
    form->grdInvoices->SetSelected(RowOf(form, 5, SecondInvoice), true);
    form->actAutoApplyOldest->Update();
    EXPECT_FALSE(form->actAutoApplyOldest->Enabled()) << "an invoice is flagged";
    form->grdInvoices->SetSelected(RowOf(form, 5, SecondInvoice), false);
    // The payment was reversed meanwhile.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET REVERSAL_OF = 1 WHERE ID = (SELECT PAYMENTHEADER_ID FROM PAYMENT "
                               "WHERE ID = ?)"),
                {OpenLine});
    form->actAutoApplyOldest->Execute();
    // Exactly one message, so the refusal is explained and nothing else is asked.
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].startsWith(QStringLiteral("Failed to apply overpayment!|Possible Reason(s):")));
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("1) The unapplied payment has been reversed, or")));
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("2) The unapplied payment is a reverse payment.")));
    // Not reversed, it pays the fund's oldest lines.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET REVERSAL_OF = NULL"));
    form->actAutoApplyOldest->Execute();
    ASSERT_TRUE(Loaded(form));
    // Reads the line of the same payment header that pays charge 6903. All $60.00 must be there,
    // as that visit is the oldest that still owes and owes at least as much.
    EXPECT_EQ(Sum(QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE PAYMENTHEADER_ID = (SELECT PAYMENTHEADER_ID FROM "
                                 "PAYMENT WHERE ID = ?) AND TRANSACTIONFEE_ID = 6903"),
                  {OpenLine}),
              Currency::Parse(QStringLiteral("60.00")))
        << "the oldest visit that owes";
}

// Two parts on one form: an invoice whose claim cannot be voided is left out while the others are
// deleted, and a cancelled question stops the unapplying before the server is called.
TEST_F(PayorAccountByInvoiceEndToEnd, DeletingSkipsAClaimThatCannotBeVoidedAndAnUnapplyCancelledSendsNothing)
{
    ThirdInvoice();
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // Style 21 is the third invoice's style, so that invoice is the one treated as a claim that
    // cannot be voided. The object has a name so that it lives to the end of the test; a temporary
    // would be gone at the end of the statement.
    const TKalmoraInvoiceStyleRegistrar<TStuckClaim> stuck(21);
    for (const int invoice : {FirstInvoice, SecondInvoice, 7903})
        form->grdInvoices->SetSelected(RowOf(form, 5, invoice), true);
    Asked.clear();
    form->actDeleteServices->Execute();
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(Asked.filter(QStringLiteral("One or more Telus eClaims can not be voided.")).size(), 1);
    // The call takes invoice numbers in a comma list. Number 4903 is missing, which shows that the
    // refused claim did not stop the other two.
    EXPECT_EQ(VarToStr(CallsOf(QStringLiteral("DeleteInvoices")).value(0).value(0)), QStringLiteral("4901,4902"));

    // Yes to the whole batch, then Cancel: nothing is sent, nothing reloads.
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("X")));
    Calls.clear();
    const int header = Stored(QStringLiteral("SELECT MIN(ID) FROM PAYMENT_HEADER WHERE PARTY_ID = 274")).toInt();
    // Put into the list of flagged headers directly, without a row in the tree. Only the questions
    // and the calls that follow are of interest here.
    form->FPaymentHeaderSelections->Add(QString::number(header));
    // The first answer takes the whole batch, the second cancels the confirmation.
    Answers = {mrYes, mrCancel};
    form->actDeleteServices->Execute();
    EXPECT_TRUE(CallsOf(QStringLiteral("UnapplyPaymentHeaders")).isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("PayorInvoices")).isEmpty());
}

// Without the electronic claims' style there is no claim to void: the invoice goes with the others.
TEST_F(PayorAccountByInvoiceEndToEnd, DeletingAClaimWhoseStyleIsNotAvailableDeletesItWithTheOthers)
{
    // The same three invoices as in the test before, this time with no style registered under 21.
    ThirdInvoice();
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // The test means something only while the style is missing. If one were registered, the claim
    // would be voided first and the expectation below would need another reason.
    ASSERT_EQ(CreateInvoiceStyle(21, -1, QStringLiteral("4903")), nullptr);
    for (const int invoice : {FirstInvoice, SecondInvoice, 7903})
        form->grdInvoices->SetSelected(RowOf(form, 5, invoice), true);
    Asked.clear();
    // The Delete key takes the same way as the action, so this covers the key as well.
    QTest::keyClick(form->grdInvoices, Qt::Key_Delete);
    ASSERT_TRUE(Loaded(form));
    EXPECT_TRUE(Asked.filter(QStringLiteral("Telus")).isEmpty()) << Asked.join(QLatin1Char('\n')).toStdString();
    // Joins number and mark to "4901Y". The inner query sorts first, so the text comes out in one
    // order.
    EXPECT_EQ(Stored(QStringLiteral("SELECT GROUP_CONCAT(INVOICE_NO || DELETED) FROM (SELECT INVOICE_NO, DELETED FROM "
                                    "INVOICE WHERE INVOICE_NO IN (4901, 4902, 4903) ORDER BY INVOICE_NO)"))
                  .toString(),
              QStringLiteral("4901Y,4902Y,4903Y"));
    EXPECT_EQ(RowOf(form, 5, 7903), -1) << "the claim's invoice is gone from the view";
}

// Checks the targets on offer for a transfer and then what follows a transfer to the client:
// whether the user is asked about the client's overpayments, and what is sent if the answer is
// yes.
TEST_F(PayorAccountByInvoiceEndToEnd, TransferTargetsAndTheClientOverpaymentQuestion)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    for (const int invoice : {FirstInvoice, SecondInvoice}) {
        form->grdInvoices->SetSelected(RowOf(form, 5, invoice), true);
        form->grdInvoices->SetExpanded(RowOf(form, 5, invoice), true);
    }
    // The form builds this list from the flagged rows, so the flags must be set first. The lines
    // of more than one incident leave only the two general targets, told apart by -1 for the
    // client and -2 for the next payor.
    TCustomActionList *targets = form->ModuleActions(20080, nullptr);
    ASSERT_EQ(targets->Count(), 2) << "lines of two incidents";
    EXPECT_EQ(targets->Actions(0)->text(), QStringLiteral("Client"));
    EXPECT_EQ(targets->Actions(0)->data().toInt(), -1);
    EXPECT_EQ(targets->Actions(1)->text(), QStringLiteral("Next Payor"));
    EXPECT_EQ(targets->Actions(1)->data().toInt(), -2);
    // Each case uses another invoice, because a transferred balance is no longer there to transfer
    // again.
    struct TCase
    {
        const char *Setting;
        int Invoice, Questions, Applied;
    } cases[] = {{"N", SecondInvoice, 0, 0}, {"O", FirstInvoice, 1, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Setting);
        GlobalSettings()->SetApplyOverpaymentAfterEntry(QLatin1String(c.Setting));
        form = OpenFromRecord();
        ASSERT_TRUE(form);
        form->grdInvoices->SetSelected(RowOf(form, 5, c.Invoice), true);
        Asked.clear();
        Calls.clear();
        // The same -1 as in the list of targets: the balance goes to the client. The comment
        // dialog on the way is confirmed by the fixture.
        form->TransferBalanceTo(-1);
        ASSERT_TRUE(Loaded(form));
        // "N" asks nothing and applies nothing. With "O" one question comes, and the fixture's
        // default yes leads to one call.
        EXPECT_EQ(Asked.filter(QStringLiteral("automatically apply client overpayments")).size(), c.Questions);
        const QList<QVariantList> applied = CallsOf(QStringLiteral("ApplyEntryOverpayment"));
        ASSERT_EQ(applied.size(), c.Applied);
        if (c.Applied) {
            EXPECT_EQ(applied[0].value(0).toInt(), -1);
            // The setting's own letter is handed to the server, which therefore knows the order
            // wanted for the applying.
            EXPECT_EQ(VarToStr(applied[0].value(2)), QLatin1String(c.Setting));
        }
    }
}

// The flagged line is all the money of its cheque. Deleting it leaves nothing under the header, so
// the header is voided as a whole and not just the line.
TEST_F(PayorAccountByInvoiceEndToEnd, AnOverpaymentThatIsAllOfItsPaymentVoidsTheWholeHeader)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    Calls.clear();
    // No answers are queued, so the questions on the way are answered yes.
    form->actDeleteServices->Execute();
    ASSERT_TRUE(Loaded(form));
    const int header = Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = ?"), {OpenLine}).toInt();
    const QVariantList voided = CallsOf(QStringLiteral("VoidPaymentHeader")).value(0);
    // The whole argument list is compared. The empty texts and the -1 are part of it, and the last
    // one is the office the user is signed in at.
    EXPECT_EQ(voided, (QVariantList{header, QString(), -1, QString(), QString(), BillingOffice}));
}

// Statements take their clients from the flagged invoices. The function that reprints invoices is
// asked with -1 before and after flagging, which tests its availability without starting it.
TEST_F(PayorAccountByInvoiceEndToEnd, StatementsNameTheFundAndTheClientsOfTheFlaggedInvoices)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    QVariant available;
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "ReproduceInvoices", Q_RETURN_ARG(QVariant, available),
                                          Q_ARG(QVariantList, QVariantList{-1})));
    EXPECT_FALSE(available.toBool()) << "no invoice flagged";
    for (const int invoice : {FirstInvoice, SecondInvoice})
        form->grdInvoices->SetSelected(RowOf(form, 5, invoice), true);
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "ReproduceInvoices", Q_RETURN_ARG(QVariant, available),
                                          Q_ARG(QVariantList, QVariantList{-1})));
    EXPECT_TRUE(available.toBool());
    form->actPrintAccountStatements->Execute();
    TKCustomModule *statements = Manager->ActiveModule();
    ASSERT_TRUE(statements);
    ASSERT_EQ(statements->ClassType()->ModuleName(), QStringLiteral("AccountStatements"));
    EXPECT_EQ(statements->GetContexts(QStringLiteral("PayorIDs")).toString(), QString::number(Fund));
    // The clients of the two invoices, each named once. The incident stays -1, because the
    // statements are for the payor and not for one case.
    EXPECT_EQ(statements->GetContexts(QStringLiteral("ClientIDs")).toString(), QStringLiteral("108,110"));
    EXPECT_EQ(statements->GetContexts(QStringLiteral("IncidentID")).toInt(), -1);
    EXPECT_EQ(statements->GetContexts(QStringLiteral("DefaultPayorID")).toInt(), -1);
}

// What the view hands to the receipt, invoice, statement and history screens.
TEST_F(PayorAccountByInvoiceEndToEnd, ReceiptsReprintsStatementsAndHistoryOpenWithTheFlaggedRows)
{
    // Contexts pass lists of ids as text, so the single id is compared as text too.
    const QString overpayment = QString::number(OpenLine);
    // Flag prepares the rows and Run starts the launch. Contexts lists only what is compared, so a
    // context left out of a case is not checked.
    struct TCase
    {
        const char *What;
        std::function<void(TPayorInvoiceForm *)> Flag, Run;
        QString Module;
        QVariantMap Contexts;
    } cases[] = {
        {"generic receipt of the flagged invoices", [this](TPayorInvoiceForm *F) { FlagInvoices(F); },
         [](TPayorInvoiceForm *F) { Perform(F, "ProduceReceipts"); }, QStringLiteral("GenericReceipt"),
         {{QStringLiteral("InvoiceIDs"), QStringLiteral("4901\r\n4902")}}},
        {"simple receipt of an unapplied payment", [this](TPayorInvoiceForm *F) { F->grdInvoices->SetSelected(RowOf(F, 8, OpenLine), true); },
         [](TPayorInvoiceForm *F) { Perform(F, "ProduceReceipts"); }, QStringLiteral("PaymentReceipt"),
         {{QStringLiteral("PaymentHeaderIDs"), QString()}, {QStringLiteral("PaymentIDs"), overpayment},
          {QStringLiteral("IncidentID"), -1}, {QStringLiteral("WithPayment"), false}}},
        {"receipt with details", [this](TPayorInvoiceForm *F) { F->grdInvoices->SetSelected(RowOf(F, 8, OpenLine), true); },
         [](TPayorInvoiceForm *F) { Perform(F, "ProducePaymentReceipts"); }, QStringLiteral("PaymentReceipt"),
         {{QStringLiteral("PaymentHeaderIDs"), QString()}, {QStringLiteral("PaymentIDs"), overpayment},
          {QStringLiteral("IncidentID"), -1}, {QStringLiteral("WithPayment"), true}}},
        {"print with a payment flagged", [this](TPayorInvoiceForm *F) { F->grdInvoices->SetSelected(RowOf(F, 8, OpenLine), true); },
         [](TPayorInvoiceForm *F) { F->actPrint->Execute(); }, QStringLiteral("PaymentReceipt"),
         {{QStringLiteral("PaymentIDs"), overpayment}, {QStringLiteral("WithPayment"), false}}},
        {"reprint of the flagged invoices", [this](TPayorInvoiceForm *F) { FlagInvoices(F); },
         [](TPayorInvoiceForm *F) { F->actPrint->Execute(); }, QStringLiteral("Invoice"),
         {{QStringLiteral("Invoices"), QStringLiteral("4901=2\r\n4902=2")}, {QStringLiteral("BatchID"), -1},
          {QStringLiteral("LocationID"), -1}, {QStringLiteral("IsReproducing"), true}}},
        {"client statements", [this](TPayorInvoiceForm *F) { FlagInvoices(F); },
         [](TPayorInvoiceForm *F) { F->actPrintClientStatements->Execute(); }, QStringLiteral("ClientStatements"),
         {{QStringLiteral("ClientIDs"), QStringLiteral("108,110")}, {QStringLiteral("IncidentID"), -1},
          {QStringLiteral("ServiceLocationID"), -1}}},
        {"history of a charge line",
         [this](TPayorInvoiceForm *F) {
             F->grdInvoices->SetExpanded(RowOf(F, 5, SecondInvoice), true);
             // The history goes by the current row and not by flags, so the row is made current
             // and nothing is flagged.
             F->grdInvoices->SetCurrentRow(RowOf(F, 2, 6903));
         },
         [](TPayorInvoiceForm *F) {
             // Brings the enabled state up to date for the row made current just before. An ASSERT
             // in this lambda leaves the lambda only; the count of launches in the loop then
             // catches the failure.
             F->actHistory->Update();
             ASSERT_TRUE(F->actHistory->Enabled());
             F->actHistory->Execute();
         },
         QStringLiteral("M_0_Z"), {{QStringLiteral("TransactionFeeID"), 6903}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // The catching of the case before is ended, so the record and the view open in the
        // ordinary way.
        Manager->OnPrepareModule = nullptr;
        TPayorInvoiceForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        form->actUnflagAll->Execute();
        c.Flag(form);
        Launches.clear();
        // Switched on after the flags are set, just before the launch that is to be noted.
        CatchLaunches({QStringLiteral("GenericReceipt"), QStringLiteral("PaymentReceipt"), QStringLiteral("Invoice"),
                       QStringLiteral("ClientStatements"), QStringLiteral("M_0_Z")});
        c.Run(form);
        ASSERT_EQ(Launches.size(), 1);
        EXPECT_EQ(Launches[0].first, c.Module);
        // Walks through the expected contexts and not the noted ones, so further properties of a
        // screen do no harm.
        for (auto it = c.Contexts.begin(); it != c.Contexts.end(); ++it)
            EXPECT_EQ(Launches[0].second.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// A payment asking for its receipt opens the receipt of the header it made.
TEST_F(PayorAccountByInvoiceEndToEnd, APaymentAskingForItsReceiptOpensTheReceiptOfItsHeader)
{
    // The dialog sets one of two wishes: a receipt with details must open with WithPayment true, a
    // simple one with false.
    struct TCase
    {
        bool Details;
        bool WithPayment;
    } cases[] = {{true, true}, {false, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Details);
        Manager->OnPrepareModule = nullptr;
        TPayorInvoiceForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
        form->grdInvoices->SetSelected(RowOf(form, 2, 6904), true);
        KalmoraBillingDialogs().PartyPayment = [&c](QObject *, const QString &, int, TKalmoraPayment &P, int &) {
            P.Amount = Currency::Parse(QStringLiteral("10.00"));
            P.TypeID = 1;
            P.ProduceReceiptDetails = c.Details;
            P.ProduceSimpleReceipt = !c.Details;
            return true;
        };
        Launches.clear();
        CatchLaunches({QStringLiteral("PaymentReceipt")});
        form->actPayment->Execute();
        ASSERT_TRUE(Loaded(form));
        ASSERT_EQ(Launches.size(), 1);
        // The payment is new, so its header has the highest id. That the receipt names it shows
        // that the id the server gave came back to the view before the launch.
        EXPECT_EQ(Launches[0].second.value(QStringLiteral("PaymentHeaderIDs")).toString(),
                  Stored(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toString());
        EXPECT_EQ(Launches[0].second.value(QStringLiteral("WithPayment")).toBool(), c.WithPayment);
    }
}

// Builds the popup menu without showing it, picks another style and checks the call, the stored
// style and the text of the reloaded row.
TEST_F(PayorAccountByInvoiceEndToEnd, TheInvoiceStyleChangesFromThePopupMenu)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // The style menu is for the current row, and no flag is needed.
    form->grdInvoices->SetCurrentRow(RowOf(form, 5, SecondInvoice));
    QMenu menu;
    form->BuildPopupMenu(&menu);
    QMenu *styles = nullptr;
    for (QAction *a : menu.actions())
        if (a->menu() && a->text() == QLatin1String("Change Invoice Style"))
            styles = a->menu();
    ASSERT_TRUE(styles);
    QStringList offered;
    for (QAction *a : styles->actions())
        offered << a->text();
    // The style the invoice already has is left out, as choosing it would change nothing.
    EXPECT_FALSE(offered.contains(GetInvoiceStyleName(2))) << "the invoice's own style";
    const QString other = GetInvoiceStyleName(1);
    ASSERT_TRUE(offered.contains(other));
    Calls.clear();
    // The names were gathered in the order of the actions, so a position in one list is the
    // position in the other.
    styles->actions().at(offered.indexOf(other))->trigger();
    ASSERT_TRUE(Loaded(form));
    // The server gets the invoice's number and the new style's id, while the check in the database
    // goes by the invoice's id.
    EXPECT_EQ(CallsOf(QStringLiteral("ChangeInvoiceStyle")).value(0), (QVariantList{QStringLiteral("4902"), 1}));
    EXPECT_EQ(Stored(QStringLiteral("SELECT INVOICESTYLE_ID FROM INVOICE WHERE ID = ?"), {SecondInvoice}).toInt(), 1);
    EXPECT_TRUE(form->grdInvoices->Cells(form->colDescription->Index(), RowOf(form, 5, SecondInvoice))
                    .endsWith(QStringLiteral(" (%1)").arg(other)))
        << "the reloaded row names its new style";
}

// Edit Payment on a flagged payment or unapplied payment changes its entry's method text.
TEST_F(PayorAccountByInvoiceEndToEnd, EditPaymentChangesTheEntryOfTheFlaggedPayment)
{
    KalmoraActivitiesDialogs().ChangePayment = [](QObject *AOwner) {
        return std::unique_ptr<TKalmoraChangePaymentDialogForm>(std::make_unique<TRedescribed>(AOwner));
    };
    // Both headers are looked up before the loop. For a payment row the row's id is already the
    // header; for an unapplied payment it is the line, and the header has to be found through it.
    // The table holds both to show that the two cases end at a header.
    const int cheque = Cheque();
    const int unapplied = Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = ?"), {OpenLine}).toInt();
    struct TCase
    {
        int Kind, ID, Header;
    } cases[] = {{6, cheque, cheque}, {8, OpenLine, unapplied}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        TPayorInvoiceForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        form->actUnflagAll->Execute();
        form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
        form->grdInvoices->SetExpanded(RowOf(form, 7, Fund), true);
        form->grdInvoices->SetSelected(RowOf(form, c.Kind, c.ID), true);
        form->actEditPayment->Update();
        // The flag alone is not enough: the flagged payment must be the current row too, which the
        // next step sets.
        EXPECT_FALSE(form->actEditPayment->Enabled()) << "the current row is another";
        form->grdInvoices->SetCurrentRow(RowOf(form, c.Kind, c.ID));
        form->actEditPayment->Update();
        ASSERT_TRUE(form->actEditPayment->Enabled());
        Calls.clear();
        form->actEditPayment->Execute();
        ASSERT_TRUE(Loaded(form));
        // Whichever row was flagged, the server is given the header's id, because the method and
        // its text belong to the whole payment.
        EXPECT_EQ(VarToInt(CallsOf(QStringLiteral("ChangePaymentMethod")).value(0).value(0)), c.Header);
        EXPECT_EQ(Stored(QStringLiteral("SELECT DESCRIPTION FROM PAYMENT_HEADER WHERE ID = ?"), {c.Header}).toString(),
                  QStringLiteral("Cheque 2231 (corrected)"));
        EXPECT_TRUE(Refreshed()) << "reloaded";
        // Both lists are counted together, as the two cases put their flag into different ones.
        EXPECT_EQ(form->FPaymentHeaderSelections->Count() + form->FOverpaymentSelections->Count(), 0);
        // The reload builds new rows, so the current one is found again by kind and id, not by its
        // old number.
        const TKalmoraTransaction *current = form->TransactionOf(form->grdInvoices->CurrentRow());
        ASSERT_TRUE(current);
        EXPECT_EQ(QStringLiteral("%1:%2").arg(current->TransType).arg(current->ID), Id(c.Kind, c.ID))
            << "the row stays current";
    }
}

TEST_F(PayorAccountByInvoiceEndToEnd, AnOverpaymentCommentIsSavedAndMarkedWithoutAReload)
{
    // A payor clerk need not open clients' accounts to comment the payor's money.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID IN (10012, 10013)"));
    // Signing in again is what makes the changed rights count; the session from SetUp still has
    // the old ones.
    ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), BillingOffice), 0);
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // This number is used again at the end of the test. That is right only because saving a
    // comment does not reload the tree.
    const int row = RowOf(form, 8, OpenLine);
    form->grdInvoices->SetCurrentRow(row);
    form->actComments->Update();
    ASSERT_TRUE(form->actComments->Enabled());
    const QString date = FieldFormat::DisplayDate(form->TransactionOf(row)->Date);
    QString title;
    // Set up before the action runs, since the action does not return until its modal dialog is
    // closed. The title is read first, while the dialog still exists.
    WhenShown<TKalmoraCommentDialogForm>([&title](TKalmoraCommentDialogForm *d) {
        title = d->lblTitle->text();
        d->edtComments->setPlainText(QStringLiteral("Sent twice by the fund; refund asked"));
        d->btnOK->click();
    });
    Calls.clear();
    form->actComments->Execute();
    EXPECT_EQ(title, QStringLiteral("Write comments for Overpayment on %1").arg(date));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COMMENTS FROM PAYMENT WHERE ID = ?"), {OpenLine}).toString(),
              QStringLiteral("Sent twice by the fund; refund asked"));
    // The mark in the status cell therefore comes from the view changing its own row, not from the
    // server's list.
    EXPECT_FALSE(Refreshed());
    EXPECT_EQ(form->grdInvoices->GetCell(form->colStatus->Index(), row)->AsInteger(), 5) << "the note mark";
}

// Flags one payment on an invoice and one unapplied payment, and follows both through the refund
// dialog to the server.
TEST_F(PayorAccountByInvoiceEndToEnd, ReversingSendsTheUnappliedAndTheFlaggedPaymentsLines)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_FALSE(Perform(form, "ReversePayments", -1).toBool()) << "nothing flagged";
    form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
    const int cheque = Cheque();
    // Takes only the cheque's lines that pay a charge. Money of the cheque that is not applied
    // would have a row of its own in the group.
    const QString chequeLines =
        Stored(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND TRANSACTIONFEE_ID IS NOT "
                              "NULL"),
               {cheque})
            .toString();
    form->grdInvoices->SetSelected(RowOf(form, 6, cheque), true);
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    EXPECT_TRUE(Perform(form, "ReversePayments", -1).toBool());
    QString asked;
    // Notes the lines offered and fills in what a refund needs. Returning true confirms it.
    KalmoraActivitiesDialogs().Refund = [&asked](QObject *, const QString &APayments, TKalmoraPayment &P) {
        asked = APayments;
        P.Date = QDate(2026, 12, 10);
        P.TypeID = 1;
        P.Description = QStringLiteral("Refund");
        return true;
    };
    const int reversals = Stored(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE REVERSAL_OF IS NOT NULL")).toInt();
    Calls.clear();
    Perform(form, "ReversePayments");
    ASSERT_TRUE(Loaded(form));
    // The unapplied payment comes first, then the cheque's lines in the order the server lists
    // them.
    QStringList expected = chequeLines.split(QLatin1Char(','));
    expected.prepend(QString::number(OpenLine));
    EXPECT_EQ(asked.split(QLatin1Char(',')), expected);
    // One call for both payments, so they are reversed together.
    EXPECT_EQ(CallsOf(QStringLiteral("ReversePayments")).size(), 1);
    EXPECT_GT(Stored(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE REVERSAL_OF IS NOT NULL")).toInt(), reversals);
    EXPECT_TRUE(Refreshed());
}

// The claim-number and SSN searches through their dialog, as the Actions menu runs them.
TEST_F(PayorAccountByInvoiceEndToEnd, ClaimNumberAndSSNSearchesFindTheFundsInvoices)
{
    // Two statements make sure of the number: the first adds the row when the incident has none
    // for the fund, the second sets the number on a row that was there before.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, CLAIM_NUMBER) SELECT 307, 274, "
                               "'WF-2201' WHERE NOT EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = 307 AND "
                               "PAYOR_ID = 274)"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT_POLICYCLAIM SET CLAIM_NUMBER = 'WF-2201' WHERE INCIDENT_ID = 307 AND "
                               "PAYOR_ID = 274"));
    // Stored with hyphens while the test types spaces, so the search has to go by the digits. The
    // claim number is typed in lower case for a similar reason.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET SSN = '123-45-6789' WHERE ID = 110"));
    // Waits is what the wait box notes must be. The claim number is found without a box; the other
    // search shows one without progress, hence the 0 at its end.
    struct TCase
    {
        const char *Function, *Caption, *Label, *Typed;
        int Hit;
        QStringList Waits;
    } cases[] = {
        {"FindClientByPolicyClaim", "Find Client by Claim#", "Claim Number", "wf-2201", FirstInvoice, {}},
        {"FindClientBySIN", "Find client by SSN", "SSN", "123 45 6789", SecondInvoice,
         {QStringLiteral("Please wait while searching... 0")}},
    };
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Function);
        EXPECT_TRUE(Perform(form, c.Function, -1).toBool());
        QString caption, label;
        WhenShown<TKalmoraSearchClientDialogForm>([&](TKalmoraSearchClientDialogForm *d) {
            caption = d->windowTitle();
            label = d->lblSearchContext->text().trimmed();
            d->edtSearchContext->setText(QLatin1String(c.Typed));
            d->btnOK->click();
        });
        Waits->Waits.clear();
        // The group row is made current first, so that the move to the hit is seen and is not left
        // over from the case before.
        form->grdInvoices->SetCurrentRow(RowOf(form, 7, Fund));
        Perform(form, c.Function);
        EXPECT_EQ(caption, QLatin1String(c.Caption));
        EXPECT_EQ(label, QLatin1String(c.Label));
        EXPECT_EQ(form->FSearchResults, QStringList{QString::number(c.Hit)});
        // The hits are invoice ids, and the first of them becomes the current row.
        EXPECT_EQ(form->grdInvoices->CurrentRow(), RowOf(form, 5, c.Hit));
        EXPECT_EQ(Waits->Waits, c.Waits);
    }
}

// A card charged before the posting fails is reported, never lost silently.
TEST_F(PayorAccountByInvoiceEndToEnd, ACardChargedWhenABatchFailsIsReported)
{
    // These 150 charges and the three of the demo data that still owe make 153 lines, more than
    // one batch of 100 can take.
    for (int i = 0; i < 150; ++i)
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (?, "
                                   "5901, 274, '2.00', 'Y')"),
                    {20000 + i});
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // A paid line flagged: the payment spreads over all 153 unpaid lines, two batches.
    form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 2, 6901), true);
    KalmoraBillingDialogs().PartyPayment = [](QObject *, const QString &, int, TKalmoraPayment &P, int &) {
        P.Amount = Currency::Parse(QStringLiteral("75.00"));
        P.TypeID = 1;
        // A receipt number means that the card has been charged already. From here on a failure
        // may not pass as an ordinary error.
        P.ReceiptID = 88123; // the terminal approved the charge
        return true;
    };
    // The server refuses the second batch.
    const auto forward = Manager->OnModuleCallFunc;
    // Counts attempts, including the refused one. Calls would show only the first, since the
    // refused call is not handed to the fixture's handler.
    int batches = 0;
    Manager->OnModuleCallFunc = [&](TKModuleManager *M, TKCustomModule *Mo, const QString &AService, const QString &AFunc,
                                    const QVariantList &Args, QVariant &Result) {
        // Thrown in place of forwarding, so the server sees the first batch and nothing of the
        // second.
        if (AFunc == QLatin1String("ApplyIncidentPayment") && ++batches == 2)
            throw Exception(QStringLiteral("The connection was lost."));
        forward(M, Mo, AService, AFunc, Args, Result);
    };
    Asked.clear();
    form->actPayment->Execute();
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(batches, 2);
    // The payment must stay uncommitted when one of its batches is missing.
    EXPECT_TRUE(CallsOf(QStringLiteral("CommitPayment")).isEmpty());
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].startsWith(QStringLiteral("The card was charged but the payment was not recorded.|")));
    // The full amount and not what the batches had left over, as the user has to find the charge
    // at the terminal. The message also has to give the receipt number and the reason.
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("Approved amount: $75.00"))) << "what the card was charged";
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("Receipt number: 88123")));
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("The connection was lost.")));
    EXPECT_EQ(Waits->Steps, 1) << "the wait box closed after the first batch";
}

// Compares the entries of the chooser, the one selected, and whether it can be used. The server's
// answer is replaced for each case, as the demo user has one fixed set of offices.
TEST_F(PayorAccountByInvoiceEndToEnd, TheLocationChooserOffersTheUsersLocationsAndAllWhenTheSettingSaysSo)
{
    // With a single location there is nothing to choose: the chooser is locked and "all" (-1) is
    // not offered even with the setting on. With two, the office signed in at is selected, also
    // where "all" stands first.
    struct TCase
    {
        const char *Locations;
        bool AllLocations;
        QVariantList Items;
        bool Enabled;
        int Location;
    } cases[] = {
        {"Main Office=1", true, {1}, false, 1},
        {"Main Office=1\r\nNorth Clinic=2", true, {-1, 1, 2}, true, BillingOffice},
        {"Main Office=1\r\nNorth Clinic=2", false, {1, 2}, true, BillingOffice},
    };
    const auto forward = Manager->OnModuleCallFunc;
    // Read by the handler at the moment of the call, so setting it in the loop changes the next
    // answer.
    const char *locations = "";
    Manager->OnModuleCallFunc = [&](TKModuleManager *M, TKCustomModule *Mo, const QString &AService, const QString &AFunc,
                                    const QVariantList &Args, QVariant &Result) {
        // Answers "name=id" lines itself, and does not forward, so this call is not in Calls here.
        if (AFunc == QLatin1String("UserLocations"))
            Result = QString::fromLatin1(locations);
        else
            forward(M, Mo, AService, AFunc, Args, Result);
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Locations);
        locations = c.Locations;
        GlobalSettings()->SetPayorF5F6AllowAllLocations(c.AllLocations);
        // The setting and the list must be in place before this line, as the chooser is filled
        // while the view opens.
        TPayorInvoiceForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        QVariantList items;
        for (int i = 0; i < form->cbxLocations->count(); ++i)
            items << form->cbxLocations->itemData(i);
        EXPECT_EQ(items, c.Items);
        EXPECT_EQ(form->cbxLocations->isEnabled(), c.Enabled);
        EXPECT_EQ(form->cbxLocations->currentData().toInt(), c.Location);
        // The load takes the location from the module's context, so it has to agree with what the
        // chooser shows.
        EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("LocationID")).toInt(), c.Location);
        if (c.AllLocations && items.size() > 1) {
            EXPECT_EQ(form->cbxLocations->itemText(0), QStringLiteral("<All Locations>"));
        }
    }
}

// The client's new name makes the two orders differ. By number 4901 comes before 4902; by name the
// second invoice's client now comes first.
TEST_F(PayorAccountByInvoiceEndToEnd, TheDisplayOrderSortsByClientNameOrByInvoiceNumber)
{
    // The second invoice's client sorts first by name.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET DISPLAY_NAME = 'Aalto, Ada', LAST_NAME = 'Aalto', FIRST_NAME = 'Ada' "
                               "WHERE ID = 110"));
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    struct TCase
    {
        int Order;
        QList<int> Invoices;
    } cases[] = {{1, {SecondInvoice, FirstInvoice}}, {0, {FirstInvoice, SecondInvoice}}};
    // The order by name is tried first, so that the change back to the order by number is a real
    // change too.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Order);
        form->cbxDisplayOrder->setCurrentIndex(form->cbxDisplayOrder->findData(c.Order));
        emit form->cbxDisplayOrder->activated(form->cbxDisplayOrder->currentIndex());
        ASSERT_TRUE(Loaded(form));
        EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("DisplayOrder")).toInt(), c.Order);
        // Only the first two rows are compared; the third invoice and the group follow in both
        // orders.
        EXPECT_EQ(Rows(form).mid(0, 2), (QStringList{Id(5, c.Invoices[0]), Id(5, c.Invoices[1])}));
    }
}

// Two keys in the grid: Delete asks first and stops on no, Enter opens the payor's record.
TEST_F(PayorAccountByInvoiceEndToEnd, EnterOpensThePayorAndDeleteAsksBeforeDeletingAFlaggedPayment)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    // One answer only. A second question would be answered yes by default and then show in the
    // count of questions below.
    Answers = {mrNo};
    Asked.clear();
    Calls.clear();
    QTest::keyClick(form->grdInvoices, Qt::Key_Delete);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].contains(QStringLiteral("Are you sure you want to delete selected payment(s)?")));
    // Checking the payment is a step on the way to deleting it, so its absence shows that the no
    // came into force before the server was called.
    EXPECT_TRUE(CallsOf(QStringLiteral("ValidatePayment")).isEmpty()) << "declined";
    QTest::keyClick(form->grdInvoices, Qt::Key_Return);
    TKCustomModule *record = Manager->ActiveModule();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ClassType()->ModuleName(), QStringLiteral("M_0_B"));
    EXPECT_EQ(record->GetContexts(QStringLiteral("PayorID")).toInt(), Fund);
}

// The caption bar's payor list and switch, and the remittance import's event.
TEST_F(PayorAccountByInvoiceEndToEnd, TheCaptionBarSwitchesThePayorAndARemittanceImportReloads)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    QString option;
    int image = -1;
    // The first argument says what is wanted: 0 reads the current choice, 1 lists the choices and
    // 3, further down, switches to the one given. Text goes in and out through the same variable,
    // as "name=id".
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, form->FPayorName + QStringLiteral("=274"));
    EXPECT_FALSE(form->FPayorName.isEmpty());
    // Emptied so that the list read next cannot be mistaken for the text of the call before.
    option.clear();
    form->ModuleOptions(1, option, image);
    EXPECT_TRUE(option.contains(QStringLiteral("=274"))) << "the payors to choose from";

    // Only a remittance import that succeeded reloads: the event 20300 with the result 1. The same
    // event with 0 and an unrelated event leave the screen alone.
    struct TCase
    {
        int Event, Result;
        bool Reloads;
    } events[] = {{20300, 1, true}, {20300, 0, false}, {40010, 1, false}};
    for (const TCase &c : events) {
        Calls.clear();
        form->EventOccurred(c.Event, c.Result);
        // Waiting is harmless where nothing was started, as the form is not loading then.
        ASSERT_TRUE(Loaded(form));
        EXPECT_EQ(Refreshed(), c.Reloads) << c.Event << "/" << c.Result;
    }

    // Another payor: flags and the overpayment mode go, the other payor loads.
    form->actApplyoverpayments->Execute();
    form->grdInvoices->SetSelected(RowOf(form, 5, FirstInvoice), true);
    // Any payor but the fund will do; the smallest id makes the choice the same each time.
    const int other = Stored(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND ID <> 274")).toInt();
    ASSERT_GT(other, 0);
    // The name is made up. The view goes by the id behind the equals sign.
    option = QStringLiteral("Another payor=%1").arg(other);
    form->ModuleOptions(3, option, image);
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("PayorID")).toInt(), other);
    // Flags are ids of the fund's rows and would mean nothing under another payor.
    EXPECT_EQ(form->FInvoiceSelections->Count(), 0);
    EXPECT_FALSE(form->FProcessingOverpayment);
    EXPECT_EQ(RowOf(form, 5, FirstInvoice), -1) << "the fund's invoices are gone";
}

// "Apply Payment" of the overpayment bar, and the bar's two amounts.
TEST_F(PayorAccountByInvoiceEndToEnd, ApplyPaymentSpendsTheFlaggedOverpaymentOnTheFlaggedLines)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->actApplyoverpayments->Execute();
    Calls.clear();
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    // Formatted by the same function as the view uses, so the check does not depend on the
    // computer's regional settings.
    EXPECT_EQ(form->edtTotalOverpayments->text(), LocaleFormat::FormatMoney(Currency::Parse(QStringLiteral("60.00")), 2));
    EXPECT_TRUE(form->edtAppliedPayments->text().isEmpty());
    EXPECT_TRUE(CallsOf(QStringLiteral("GetPayorAppliedAmount")).isEmpty()) << "no line flagged";
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    // Only with a charge line flagged as well is there an applied amount to ask the server for,
    // with that line as the second argument.
    form->grdInvoices->SetSelected(RowOf(form, 2, 6904), true);
    EXPECT_EQ(CallsOf(QStringLiteral("GetPayorAppliedAmount")).value(0).value(1).toString(), QStringLiteral("6904"));

    QStringList offered;
    // Prepares the answer to the dialog that the button opens and must therefore come before the
    // click. The lines the dialog offered end up in the list.
    AnswerApplyOverpayment(offered, QStringLiteral("20"));
    Calls.clear();
    form->btnApplyPayment->click();
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(offered, QStringList{QStringLiteral("6904")});
    EXPECT_EQ(VarToInt(CallsOf(QStringLiteral("ApplyServiceOverpayment")).value(0).value(1)), 6904);
    // The charge had no payment before, so the sum is just the $20.00 typed. The other $40.00 of
    // the overpayment stay unapplied.
    EXPECT_EQ(Sum(QStringLiteral("SELECT GROUP_CONCAT(AMOUNT, ';') FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6904 AND "
                                 "COALESCE(DELETED, 'N') <> 'Y'"),
                  {}),
              Currency::Parse(QStringLiteral("20.00")));
    EXPECT_TRUE(form->FProcessingOverpayment) << "the mode stays on";
    // The flags go because the reload has new amounts for them, while the mode stays so that the
    // next overpayment can be applied.
    EXPECT_EQ(form->FOverpaymentSelections->Count(), 0) << "flags cleared";
}

// What "Delete selected service(s)" deleted before a step failed is reloaded all the same.
TEST_F(PayorAccountByInvoiceEndToEnd, AStepThatFailsStillReloadsWhatWasDeletedBefore)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetSelected(RowOf(form, 5, FirstInvoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    const auto forward = Manager->OnModuleCallFunc;
    Manager->OnModuleCallFunc = [&](TKModuleManager *M, TKCustomModule *Mo, const QString &AService, const QString &AFunc,
                                    const QVariantList &Args, QVariant &Result) {
        // The refusal comes at a step after DeleteInvoices, so part of the work is already in the
        // database when it is thrown.
        if (AFunc == QLatin1String("ValidatePayment"))
            throw Exception(QStringLiteral("The payment is locked."));
        forward(M, Mo, AService, AFunc, Args, Result);
    };
    Calls.clear();
    // The error is passed on to the caller and not swallowed. The reload has to be started all the
    // same, which the wait and the checks below show.
    EXPECT_THROW(form->actDeleteServices->Execute(), Exception);
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(CallsOf(QStringLiteral("DeleteInvoices")).size(), 1);
    EXPECT_TRUE(Refreshed());
    EXPECT_EQ(RowOf(form, 5, FirstInvoice), -1) << "the deleted invoice is gone";
    // The flag of the payment that was not deleted goes as well, so a repeated Delete does not act
    // on it unseen.
    EXPECT_EQ(form->FOverpaymentSelections->Count(), 0);
}

// The payor list, the payor's contact logs and its documents open the view too.
TEST_F(PayorAccountByInvoiceEndToEnd, ThePayorListContactLogsAndDocumentsOpenTheFundsInvoices)
{
    // Each case names a screen and how the view is opened from it. The checks at the end are the
    // same for all three.
    struct TCase
    {
        const char *Module;
        std::function<void(TKCustomModuleForm *)> Run;
    } cases[] = {
        {"M_A_2",
         [](TKCustomModuleForm *F) {
             auto *list = qobject_cast<TKalmoraPayorListModuleForm *>(F);
             ASSERT_TRUE(list);
             // The list opens without a payor, so its record has to be moved to the fund before
             // the action reads it.
             ASSERT_TRUE(list->dsGrid->DataSet()->Locate(QStringLiteral("ID"), Fund));
             list->actActivityByInvoices->OnExecute(list->actActivityByInvoices);
         }},
        {"M_0_X",
         [](TKCustomModuleForm *F) {
             auto *logs = qobject_cast<TKalmoraContactLogListModuleForm *>(F);
             ASSERT_TRUE(logs);
             // The action is found by its caption, so a changed caption gives null and fails at
             // the next line.
             TCustomAction *open = logs->ContactActions.value(QStringLiteral("Activity by invoice"));
             ASSERT_TRUE(open);
             open->OnExecute(open);
         }},
        {"M_X_A",
         [](TKCustomModuleForm *F) {
             auto *documents = qobject_cast<TKalmoraPayorActivityByDocumentModuleForm *>(F);
             ASSERT_TRUE(documents);
             EXPECT_TRUE(documents->actActivityByInvoice->Execute());
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Module);
        // The list of payors takes no context; the other two are opened for one contact.
        if (QLatin1String(c.Module) == QLatin1String("M_A_2"))
            Manager->ShowModule(QLatin1String(c.Module), {}, {});
        else
            Manager->ShowModule(QLatin1String(c.Module), {QStringLiteral("ContactID")}, {Fund});
        // Checked before Run, so a screen that did not open is reported as such and not as a
        // failure of its action.
        TKCustomModule *from = Manager->ActiveModule();
        ASSERT_TRUE(from && from->Form());
        ASSERT_EQ(from->ClassType()->ModuleName(), QLatin1String(c.Module));
        c.Run(from->Form());
        TPayorInvoiceForm *form = Active();
        ASSERT_TRUE(form);
        ASSERT_TRUE(Loaded(form));
        EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("PayorID")).toInt(), Fund);
        EXPECT_GE(RowOf(form, 5, FirstInvoice), 0);
    }
}

// The flag-column rules on lines: a tax line keeps no flag.
TEST_F(PayorAccountByInvoiceEndToEnd, AClickOnTheFlagOfATaxLineChangesNothing)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    struct TCase
    {
        int Kind;
        bool Flagged;
    } cases[] = {{3, false}, {2, true}};
    for (const TCase &c : cases) {
        // The first case turns the row into kind 3, so the second no longer finds it as kind 2 and
        // looks under 3. The row is the same one both times.
        const int row = RowOf(form, 2, 6904) >= 0 ? RowOf(form, 2, 6904) : RowOf(form, 3, 6904);
        ASSERT_GE(row, 0);
        form->TransactionOf(row)->TransType = c.Kind; // the server sends no tax lines yet: one line plays one
        // Calls the grid's click handler for the flag column directly, which is the way a mouse
        // click comes in.
        form->grdInvoices->OnCellClick(form->grdInvoices, form->colSelection->Index(), row);
        EXPECT_EQ(form->grdInvoices->GetSelected(row), c.Flagged) << c.Kind;
        // Tax lines and charge lines have separate lists of flags. Adding both counts shows that
        // the tax line got into neither of them.
        EXPECT_EQ(form->FFeeTaxSelections->Count() + form->FInvoiceFeeSelections->Count(), c.Flagged ? 1 : 0);
    }
}

// Each action asks its own right at the login location.
TEST_F(PayorAccountByInvoiceEndToEnd, EachActionNeedsItsRight)
{
    const auto flagInvoice = [this](TPayorInvoiceForm *F) { F->grdInvoices->SetSelected(RowOf(F, 5, SecondInvoice), true); };
    // Flags the payment and makes it current, because editing needs both.
    const auto flagOverpayment = [this](TPayorInvoiceForm *F) {
        F->grdInvoices->SetSelected(RowOf(F, 8, OpenLine), true);
        F->grdInvoices->SetCurrentRow(RowOf(F, 8, OpenLine));
    };
    const auto onInvoice = [this](TPayorInvoiceForm *F) { F->grdInvoices->SetCurrentRow(RowOf(F, 5, SecondInvoice)); };
    const auto nothing = [](TPayorInvoiceForm *) {};
    // Right is the number of the privilege, Action a pointer to the form's member, so it can be
    // applied to each form opened. Printing and deleting appear twice: which right they need
    // depends on whether an invoice or a payment is flagged.
    struct TCase
    {
        int Right;
        TCustomAction *TPayorInvoiceForm::*Action;
        std::function<void(TPayorInvoiceForm *)> Setup;
    } cases[] = {
        {20200, &TPayorInvoiceForm::actEditPayment, flagOverpayment},
        {20060, &TPayorInvoiceForm::actPrint, flagInvoice},
        {20070, &TPayorInvoiceForm::actPrint, flagOverpayment},
        {31010, &TPayorInvoiceForm::actPrintAccountStatements, flagInvoice},
        {31015, &TPayorInvoiceForm::actPrintClientStatements, flagInvoice},
        {33020, &TPayorInvoiceForm::actPrintLabels, nothing},
        {20030, &TPayorInvoiceForm::actPayment, flagInvoice},
        {20050, &TPayorInvoiceForm::actApplyoverpayments, nothing},
        {10023, &TPayorInvoiceForm::actActivityByServices, nothing},
        {10026, &TPayorInvoiceForm::actActivityByPayment, nothing},
        {10018, &TPayorInvoiceForm::actContactLogs, nothing},
        {10011, &TPayorInvoiceForm::actClientDetail, onInvoice},
        {20013, &TPayorInvoiceForm::actDeleteServices, flagInvoice},
        {20014, &TPayorInvoiceForm::actDeleteServices, flagOverpayment},
    };
    const int admin = Stored(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    // Changes the stored right and signs in again, as rights are read when a session begins. Forms
    // opened before keep nothing of use, so each pass opens the view anew.
    const auto access = [&](int ARight, const char *AFlag) {
        Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = ? WHERE USER_ID = ? AND ACTION_ID = ?"),
                    {QLatin1String(AFlag), admin, ARight});
        ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), BillingOffice), 0);
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Right);
        // Granted first: this proves that the setup alone is enough for the action, before the
        // right is taken away.
        for (const bool granted : {true, false}) {
            if (!granted) {
                // A failure inside the lambda would otherwise only end the lambda, and the test
                // would go on with the wrong rights.
                ASSERT_NO_FATAL_FAILURE(access(c.Right, "N"));
            }
            TPayorInvoiceForm *form = OpenFromRecord();
            ASSERT_TRUE(form);
            c.Setup(form);
            TCustomAction *action = form->*c.Action;
            action->Update();
            EXPECT_EQ(action->Enabled(), granted);
        }
        // Given back before the next case, so that each case has just one right missing.
        ASSERT_NO_FATAL_FAILURE(access(c.Right, "Y"));
    }
    // Without 21800 the money columns are hidden; without 20140 the style menu is left out.
    ASSERT_NO_FATAL_FAILURE(access(21800, "N"));
    ASSERT_NO_FATAL_FAILURE(access(20140, "N"));
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->colBilled->Visible());
    EXPECT_FALSE(form->colDue->Visible());
    // An invoice must be current, or the style menu would be missing for want of a row and not for
    // want of the right.
    onInvoice(form);
    QMenu menu;
    form->BuildPopupMenu(&menu);
    for (QAction *a : menu.actions())
        EXPECT_NE(a->text(), QStringLiteral("Change Invoice Style"));
}

// A line the remittance marked "XX" carries a small black triangle in its Due cell.
TEST_F(PayorAccountByInvoiceEndToEnd, ARemittanceWarningDrawsATriangleInTheDueCell)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    const int row = RowOf(form, 2, 6904);
    // Set on the loaded row itself, so the row must not be reloaded before the drawing.
    form->TransactionOf(row)->RemittanceCode = QStringLiteral("XX");
    // The marked line in the Due column, the same line in another column, and another line in the
    // Due column. The mark must need both the line and the column.
    struct TCase
    {
        int Row, Column;
        bool Marked;
    } cases[] = {{row, form->colDue->Index(), true},
                 {row, form->colPaid->Index(), false},
                 {RowOf(form, 2, 6903), form->colDue->Index(), false}};
    for (const TCase &c : cases) {
        QImage cell(40, 20, QImage::Format_RGB32);
        cell.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read; an image should not be
            // read while it is still being painted on.
            QPainter painter(&cell);
            form->grdInvoices->OnPostDrawCell(form->grdInvoices, painter, c.Column, c.Row, QRect(0, 0, 40, 20), clWindow,
                                              TKCellState{});
        }
        // Pixel (2, 2) is inside the corner triangle and (12, 12) well outside it, so the second
        // check keeps the mark small.
        EXPECT_EQ(cell.pixelColor(2, 2) == QColor(Qt::black), c.Marked) << c.Row << "/" << c.Column;
        EXPECT_EQ(cell.pixelColor(12, 12), QColor(Qt::white)) << "only the corner";
    }
}

// The main window's Actions menu follows what the screen publishes.
TEST_F(PayorAccountByInvoiceEndToEnd, TheActionsMenuOffersWhatTheScreenPublishes)
{
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    TKalmoraModuleMenus *menus = MainMenus();
    // Brings the menu up to date before each look, since its actions take their state from the
    // active screen. A missing action fails the expectation and counts as disabled.
    const auto enabled = [menus](const char *AModule) {
        menus->UpdateActions();
        TKalmoraMenuAction *action = menus->ModuleAction(QString::fromLatin1(AModule));
        EXPECT_TRUE(action) << AModule;
        return action && action->isEnabled();
    };
    // Idle is the state with nothing flagged and InvoiceFlagged the one after the second invoice
    // is flagged. Entries that are false in both need something other than a flagged invoice.
    struct TCase
    {
        const char *Module;
        bool Idle, InvoiceFlagged;
    } cases[] = {{"M_B_1", false, false}, {"M_B_2", false, false}, {"M_B_3", false, true},
                 {"M_B_6", true, true},   {"M_B_7", false, true},  {"M_B_8", false, true},
                 {"M_B_4", false, false}, {"M_B_F", true, true},   {"M_B_J", true, true}};
    for (const TCase &c : cases)
        EXPECT_EQ(enabled(c.Module), c.Idle) << c.Module << " with nothing flagged";
    form->grdInvoices->SetSelected(RowOf(form, 5, SecondInvoice), true);
    for (const TCase &c : cases)
        EXPECT_EQ(enabled(c.Module), c.InvoiceFlagged) << c.Module << " with an invoice flagged";
    // "Payments..." runs the screen's payment: two lines go to the dialog by payor.
    int byPayor = 0;
    // Cancels the dialog after counting it, so the menu entry is shown to reach the payment
    // without posting one.
    KalmoraActivitiesDialogs().ApplyByPayor = [&byPayor](QObject *, TStrings *, int, TKalmoraPayment &, TKalmoraPayment &) {
        ++byPayor;
        return false;
    };
    menus->ModuleAction(QStringLiteral("M_B_3"))->trigger();
    EXPECT_EQ(byPayor, 1);
}

#include "PayorAccountByInvoiceEndToEndTest.moc"

// One cheque paying both invoices shows under each; the row flagged under the
// first stays the one flagged when the second is opened, and unapplying the
// individual payments takes the first invoice's line only; reversing the
// cheque flagged under one invoice reverses that invoice's line only. A payor
// clerk does it, holding the payor's record and account and the two actions.
TEST_F(PayorAccountByInvoiceEndToEnd, AChequePayingTwoInvoicesIsFlaggedPerInvoiceAndUnappliesTheFlaggedLineOnly)
{
    // The clerk must be signed in before the view opens, so that the whole course runs with these
    // few rights and not with the administrator's.
    const int clerk = Server.AddUser(QStringLiteral("payorclerk"), QStringLiteral("Cl3rk#2026"), QStringLiteral("Pat Clerk"),
                                     BillingOffice);
    for (const int right : {10021, 10022, 20015, 20040})
        Server.SetPrivilege(clerk, BillingOffice, right, 0x8000 | 1 | 2 | 4);
    ASSERT_GT(Res->SignIn(QStringLiteral("payorclerk"), QStringLiteral("Cl3rk#2026"), BillingOffice), 0);
    // The cheque that paid the first visit pays $10.00 of the second invoice too.
    const int cheque = Cheque();
    const int secondFee =
        Stored(QStringLiteral("SELECT MIN(TRANSACTIONFEE_ID) FROM INVOICE_LINE WHERE INVOICE_ID = ?"), {SecondInvoice}).toInt();
    ASSERT_GT(secondFee, 0);
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (9901, "
                               "?, ?, '10.00', 'N')"),
                {cheque, secondFee});
    // Keeps the cheque's amount in step with its lines after the $10.00 added above.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET AMOUNT = AMOUNT + 10 WHERE ID = ?"), {cheque});
    const auto paid = [this](int AFee) {
        return VarToCurrency(Stored(QStringLiteral("SELECT %1 FROM TRANSACTION_FEE F WHERE F.ID = ?")
                                        .arg(KalmoraPaymentLedger::LineAppliedSql(KalmoraPaymentLedger::TApplied::Payments)),
                                    {AFee}));
    };
    // Taken after the extra line was added, so it includes those $10.00. It is the value the
    // second invoice must keep through unapplying and reversing.
    const Currency secondPaid = paid(secondFee);
    ASSERT_GT(paid(6901), Currency()) << "the first visit is paid";
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // The cheque's row under an invoice.
    const auto chequeRow = [form, cheque](int AInvoice) {
        for (int r = 0; r < form->grdInvoices->RowCount(); ++r)
            if (const auto *t = form->TransactionOf(r);
                t && t->TransType == 6 && t->ID == cheque && t->Parent() && t->Parent()->ID == AInvoice)
                return r;
        return -1;
    };
    form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
    ASSERT_GE(chequeRow(FirstInvoice), 0);
    // Flagged while the second invoice is still closed. Opening that one then adds another row for
    // the same cheque, which must not take over the flag.
    form->grdInvoices->SetSelected(chequeRow(FirstInvoice), true);
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    ASSERT_GE(chequeRow(SecondInvoice), 0);
    EXPECT_TRUE(form->grdInvoices->GetRows(chequeRow(FirstInvoice))->Selected);
    EXPECT_FALSE(form->grdInvoices->GetRows(chequeRow(SecondInvoice))->Selected) << "flagged under the first only";
    // No to the whole payment leads on to the individual lines, and yes confirms those.
    Answers = {mrNo, mrYes}; // the individual payments, confirmed
    Calls.clear();
    QTest::keyClick(form->grdInvoices, Qt::Key_Delete);
    ASSERT_TRUE(Loaded(form));
    // Read after the unapplying: the line is still in the table and still names its charge, so its
    // id can be compared with what was sent.
    const QString firstLines = Stored(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM PAYMENT WHERE PAYMENTHEADER_ID = ? "
                                                     "AND TRANSACTIONFEE_ID = 6901"),
                                      {cheque})
                                   .toString();
    ASSERT_EQ(CallsOf(QStringLiteral("UnapplyPayments")).size(), 1);
    EXPECT_EQ(VarToStr(CallsOf(QStringLiteral("UnapplyPayments")).value(0).value(0)), firstLines);
    EXPECT_EQ(paid(6901), Currency()) << "the flagged line is unapplied";
    EXPECT_EQ(paid(secondFee), secondPaid) << "the other invoice keeps its payment";

    // The cheque applied to the first visit again (the second invoice, paid
    // in full, is no longer listed): flagged under the first invoice and
    // reversed, only the first invoice's line is reversed.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, 6901, "
                               "'20.00', 'N')"),
                {cheque});
    // The new line was inserted without an id and gets the highest one, which is how it is found
    // here.
    const QString again = Stored(QStringLiteral("SELECT MAX(ID) FROM PAYMENT")).toString();
    ASSERT_EQ(paid(6901), Currency(20));
    // The line was written straight to the database, so the view knows of it only after this
    // reload. The invoice has to be opened again before its payment can be flagged.
    ASSERT_TRUE(Reload(form));
    ASSERT_GE(RowOf(form, 5, FirstInvoice), 0) << Rows(form).join(u'\n').toStdString();
    form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
    ASSERT_GE(chequeRow(FirstInvoice), 0);
    form->grdInvoices->SetSelected(chequeRow(FirstInvoice), true);
    QString asked;
    // Notes the lines to reverse and fills in the refund. The method is looked up by its code, so
    // it does not depend on an id of the demo data.
    KalmoraActivitiesDialogs().Refund = [&asked, this](QObject *, const QString &APayments, TKalmoraPayment &APayment) {
        asked = APayments;
        APayment.Date = QDate(2026, 11, 20);
        APayment.TypeID = Stored(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CHEQUE'")).toInt();
        APayment.Description = QStringLiteral("Cheque returned");
        return true;
    };
    Calls.clear();
    // With -1 the function only answers whether reversing is possible; the call with an empty list
    // below does it.
    EXPECT_TRUE(VarToBool(form->ReversePayments({-1}))) << "the clerk may reverse it";
    form->ReversePayments({});
    ASSERT_TRUE(Loaded(form));
    EXPECT_EQ(asked, again);
    // Either of two calls may carry the reversal, for one payment or for several. Joining the two
    // lists lets the test ask for exactly one call without fixing which.
    const QList<QVariantList> reversals = CallsOf(QStringLiteral("ReversePayment")) + CallsOf(QStringLiteral("ReversePayments"));
    ASSERT_EQ(reversals.size(), 1);
    EXPECT_EQ(VarToStr(reversals.value(0).value(0)), again);
    EXPECT_EQ(paid(6901), Currency()) << "the flagged line is reversed";
    EXPECT_EQ(paid(secondFee), secondPaid) << "the other invoice keeps its payment";

    // The same line reversed again: the server refuses, the clerk is told
    // why, and nothing is written.
    const auto ledger = [this] {
        return Stored(QStringLiteral("SELECT (SELECT COUNT(*) || '/' || TOTAL(AMOUNT) FROM PAYMENT) || '/' || (SELECT "
                                     "COUNT(*) || '/' || TOTAL(AMOUNT) FROM PAYMENT_HEADER)"))
            .toString();
    };
    const QString reversed = ledger();
    Asked.clear();
    // The list is handed over directly, since a line already reversed could not be relied on to
    // have a row to flag.
    TStringList line;
    line.SetCommaText(again);
    // The request shows the server's answer and ends the action quietly.
    EXPECT_THROW(form->ReversePaymentList(&line), EAbort);
    EXPECT_TRUE(Asked.join(u'\n').contains(QStringLiteral("reversed already"))) << Asked.join(u'\n').toStdString();
    EXPECT_EQ(ledger(), reversed);
}

// A clerk opens two invoices, neither the last, and flags the cheque under
// the second of the two invoices it pays. The screen brought up to date shows
// the tree as built fresh, with the flag under the second invoice still, and
// unapplying the flagged payments takes the second invoice's line only.
TEST_F(PayorAccountByInvoiceEndToEnd, AFlagUnderTheSecondInvoiceOfAChequeAndOpenInvoicesComeBackAsChosen)
{
    ASSERT_NO_FATAL_FAILURE(SignInClerk());
    const int cheque = Cheque();
    const int secondFee = ChequeOnBothInvoices();
    ASSERT_GT(secondFee, 0);
    // Kept to show at the end that the line of the first invoice was not touched.
    const Currency firstPaid = Paid(6901);
    ASSERT_GT(firstPaid, Currency());
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
    form->grdInvoices->SetExpanded(RowOf(form, 5, SecondInvoice), true);
    ASSERT_GE(PaymentRowUnder(form, cheque, SecondInvoice), 0);
    form->grdInvoices->SetSelected(PaymentRowUnder(form, cheque, SecondInvoice), true);
    // The tree as the clerk left it, with both invoices open. It must come back row by row, not
    // just with the same invoices.
    const QStringList chosen = Rows(form);
    const QStringList flagged = FlaggedRows(form);
    ASSERT_EQ(flagged, QStringList{QStringLiteral("6:%1 under %2").arg(cheque).arg(SecondInvoice)});

    // Goes through the module's update, which sets up the screen again, and so tests the restoring
    // of open invoices and of the flag together.
    ASSERT_TRUE(Updated(form));
    EXPECT_EQ(Rows(form), chosen) << Rows(form).join(u'\n').toStdString();
    EXPECT_EQ(FlaggedRows(form), flagged);
    // Once more: what came back is what a second refresh keeps.
    ASSERT_TRUE(Updated(form));
    EXPECT_EQ(Rows(form), chosen);
    EXPECT_EQ(FlaggedRows(form), flagged);

    Answers = {mrNo, mrYes}; // the individual payments, confirmed
    Calls.clear();
    QTest::keyClick(form->grdInvoices, Qt::Key_Delete);
    ASSERT_TRUE(Loaded(form));
    ASSERT_EQ(CallsOf(QStringLiteral("UnapplyPayments")).size(), 1);
    // Payment 9901 is the cheque's line on the second invoice. The first invoice's line must not
    // be in the list.
    EXPECT_EQ(VarToStr(CallsOf(QStringLiteral("UnapplyPayments")).value(0).value(0)), QStringLiteral("9901"));
    // Zero, because the $10.00 of the cheque were all that had been paid on that charge.
    EXPECT_EQ(Paid(secondFee), Currency()) << "the flagged line is unapplied";
    EXPECT_EQ(Paid(6901), firstPaid) << "the first invoice keeps its payment";
}

// With an invoice open that is not the last, the screen brought up to date
// shows every invoice in its place, and the row of the next invoice flags
// that invoice, not a payment.
TEST_F(PayorAccountByInvoiceEndToEnd, ARefreshWithAnInvoiceOpenBeforeTheLastKeepsTheNextInvoice)
{
    ASSERT_NO_FATAL_FAILURE(SignInClerk());
    TPayorInvoiceForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->grdInvoices->SetExpanded(RowOf(form, 5, FirstInvoice), true);
    const QStringList chosen = Rows(form);
    ASSERT_TRUE(Updated(form));
    EXPECT_EQ(Rows(form), chosen) << Rows(form).join(u'\n').toStdString();
    ASSERT_GE(RowOf(form, 5, SecondInvoice), 0);
    form->grdInvoices->SetSelected(RowOf(form, 5, SecondInvoice), true);
    // The flag must land in the list of invoices. An entry in the list of payment headers would
    // mean that the row carried the wrong transaction.
    EXPECT_EQ(form->FInvoiceSelections->CommaText(), QString::number(SecondInvoice));
    EXPECT_EQ(form->FPaymentHeaderSelections->Count(), 0);
}
