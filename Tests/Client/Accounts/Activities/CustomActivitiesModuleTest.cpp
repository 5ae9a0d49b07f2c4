// The account operations of the account views with their dialogs faked or
// scripted: the order of the calls a payment entry makes, the payment record
// the server reads, overpayment chains, reversals, resubmission, the
// validation queues and the view kept idle while a dialog is open.
#include "../../Shell/ScreenBases/ScreenFixtures.h"
#include "Accounts/KalmoraChangePaymentDialog.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraInvalidateDialog.h"
#include "Accounts/KalmoraPayorAccountViews.h"
#include "Accounts/KalmoraSubmissionNoteDialog.h"
#include "Accounts/KalmoraTransferCommentDialog.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Currency.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Classic/KalmoraInvoiceStyleReport.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraActionRows.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "StringList.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace CustomActivitiesModuleTestLocal {

// Records when the view goes idle ("D") and wakes ("A").
class TActivitiesForm : public TKalmoraCustomActivitiesModuleForm
{
    Q_OBJECT
public:
    using TKalmoraCustomActivitiesModuleForm::TKalmoraCustomActivitiesModuleForm;
    // Filled in call order, so a test compares the whole sequence: {"D", "A"} is one idle period.
    // The tests clear it before a step whose own sequence they want to see.
    QStringList Views;
    // The letter goes in before the base class runs, so the entry is there even if the base call
    // throws or triggers further view changes. DoViewDeactivate keeps the same order.
    void DoViewActivate() override
    {
        Views << QStringLiteral("A");
        TKalmoraCustomActivitiesModuleForm::DoViewActivate();
    }
    void DoViewDeactivate() override
    {
        Views << QStringLiteral("D");
        TKalmoraCustomActivitiesModuleForm::DoViewDeactivate();
    }
};

class TActivitiesModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
public:
    using TKalmoraCustomActivitiesModule::TKalmoraCustomActivitiesModule;
    static int ID() { return 99181; }
    // SetUp opens the module by this name, so the two strings must stay equal.
    static QString ModuleName() { return QStringLiteral("T_ACTIVITIES"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TActivitiesForm>(); }
};
// A namespace-scope object, so the module is registered during static initialisation, before any
// fixture asks the host to open it.
TKalmoraModuleRegistrar<TActivitiesModule> ActivitiesModuleRegistrar;

// A stand-in for the history dialog that only keeps its context: the real one
// is modal, so this one takes its name only while the test that reads it runs.
class TServiceHistoryStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int TransactionFeeID MEMBER FTransactionFeeID)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    // The same number appears in the list SetUp passes to SignInWith; change both together.
    static int ID() { return 99185; }
    // Must be the name ShowServiceHistory opens. That is also why this class has no static
    // registrar: the test that needs it registers it and puts the previous class back.
    static QString ModuleName() { return QStringLiteral("M_0_Z"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
    // Exposed as the TransactionFeeID property, which is the name the test reads back through
    // GetContexts.
    int FTransactionFeeID = 0;
};

// Runs the user's steps in place of a detail dialog's modal loop.
template <class TForm>
class TScripted : public TForm
{
public:
    using TForm::TForm;
    // Optional. It runs after the count goes up and before a button is clicked, so it sees the
    // dialog as the form prepared it and can still change the values that OK will take.
    std::function<void(TScripted &)> Steps;
    // False makes the script leave through btnCancel, which stands for the user refusing.
    bool PressOK = true;
    int Shown = 0;
    // Clicks the real button instead of setting a result, so the dialog's own click handling takes
    // part. No event loop runs, and the call returns as soon as the click has been handled.
    TModalResult ShowModal() override
    {
        ++Shown;
        if (Steps)
            Steps(*this);
        (PressOK ? this->btnOK : this->btnCancel)->click();
        // Whatever is not mrOk counts as a cancel, so a dialog whose OK handler leaves the result
        // unset also comes back as mrCancel.
        return this->ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// An invoice style that the resubmission test registers under number 12 for the length of that
// test.
class TMspStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceSetting() { return 3; }
};

// The charge lines an account view hands over: IDs as strings, rows as objects.
struct TFeeList
{
    // Holds plain pointers to the objects in Rows, so it is usable only while this struct lives.
    TStringList List;
    // Each row has its own heap allocation, so the pointers already stored in List stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<TKalmoraTransaction>> Rows;
    // Keeps List and Rows at the same index, which lets a test write fees[2] for the third line.
    // The returned row can be filled in the same statement, as in fees.Add(11)->Applied =
    // "1,000.25".
    TKalmoraTransaction *Add(int AID)
    {
        Rows.push_back(std::make_unique<TKalmoraTransaction>());
        Rows.back()->ID = AID;
        List.AddObject(QString::number(AID), Rows.back().get());
        return Rows.back().get();
    }
    // Uses at(), so a wrong index in a test throws instead of reading past the end.
    TKalmoraTransaction *operator[](int AIndex) const { return Rows.at(AIndex).get(); }
};

// Parses from text so that amounts such as 142.45 do not pass through a double in the test itself.
Currency Money(const char *AText) { return Currency::Parse(QString::fromLatin1(AText)); }

// Gives each test a fresh host with the recording form open. Dialogs are replaced through the
// KalmoraActivitiesDialogs() hooks, server answers are queued on Res, and the calls made are read
// back from Res->Calls.
class CustomActivities : public ::testing::Test
{
protected:
    std::unique_ptr<TScreenHost> Host;
    TActivitiesForm *Form = nullptr;
    TFakeScreenResources *Res = nullptr;

    void SetUp() override
    {
        // The hooks are shared by the whole process, so they are put back to their defaults before
        // the host is built, whatever ran earlier.
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        Host = std::make_unique<TScreenHost>();
        Res = &Host->Resources;
        // The final 3 matches the locationid that the payment record is expected to carry in the
        // first test.
        Res->SignInWith({{99182, 0x8000}, {99184, 0x8000}, {99185, 0x8000}}, 3);
        TKCustomModule *module = Host->Open(QStringLiteral("T_ACTIVITIES"));
        ASSERT_TRUE(module);
        Form = qobject_cast<TActivitiesForm *>(module->Form());
        ASSERT_TRUE(Form);
        // Drops what opening the module recorded, so the first letter a test sees comes from its
        // own call.
        Form->Views.clear();
    }
    void TearDown() override
    {
        // Many of the fakes hold references to locals of the test body, which are already
        // destroyed here. They are dropped before the host goes, so nothing run during its
        // teardown can reach them.
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        Host.reset();
    }

    // Table reads are recorded beside function calls, so the list shows the order across both, for
    // example "BeginQueue", "VALIDATE_INVOICE", "EndQueue".
    QStringList Funcs() const
    {
        QStringList out;
        for (const TScreenCall &c : Res->Calls)
            out << c.Func;
        return out;
    }
    // Gives the first active module with that name, or null when there is none. Modules stay
    // findable for as long as they are active, so a test that loops over cases can still see one
    // opened by an earlier case.
    TKCustomModule *Opened(const QString &AName) const
    {
        for (int i = 0; i < Host->Manager->ActiveCount(); ++i)
            if (TKCustomModule *m = Host->Manager->GetActiveModules(i); m && m->ClassType()->ModuleName() == AName)
                return m;
        return nullptr;
    }
};

} // namespace CustomActivitiesModuleTestLocal

using namespace CustomActivitiesModuleTestLocal;

// The fake dialog gives the four lines different mixes of payment, write-off and transfer. The
// test then follows each answer of the server into the later call or screen that uses it.
TEST_F(CustomActivities, AnIncidentPaymentPostsTransfersAppliesOverpaymentsThenPrintsInThatOrder)
{
    TFeeList fees;
    fees.Add(11);
    fees.Add(12);
    fees.Add(13);
    fees.Add(14);
    // Starts as false and is turned on inside the dialog. The "Y" expected from
    // UpdateLastApplyOverpayment therefore proves that the setting is read after the dialog
    // closes, not before.
    Res->User()->Settings()->SetApplyOverpaymentStatus(false);
    Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QStringLiteral("A"));
    KalmoraActivitiesDialogs().ApplyByIncident =
        [&fees](QObject *AOwner, TStrings *AList, int AIncident, int AClient, int &AParty, TKalmoraPayment &ARegular,
                TKalmoraPayment &AWriteOff, QDateTime &ATransferDate, QString &AComment) {
            EXPECT_EQ(AList, &fees.List);
            EXPECT_EQ((QList<int>{AIncident, AClient, AParty}), (QList<int>{5, 17, 17}));
            EXPECT_TRUE(qobject_cast<TKalmoraCustomActivitiesModuleForm *>(AOwner)) << "owned by the view";
            EXPECT_EQ(ATransferDate.date(), QDate::currentDate());
            // The two applied amounts, 80.15 and 62.30, add up to the regular payment of 142.45
            // set below.
            fees[0]->Applied = QStringLiteral("80.15");
            fees[1]->Applied = QStringLiteral("62.30");
            fees[1]->TransferPartyID = -1;
            fees[2]->WriteOff = Money("12.50");
            fees[2]->TransferPartyID = 44;
            // This line has a transfer but no amount, so it must appear in TransferBalance and in
            // neither payment record.
            fees[3]->TransferPartyID = -1;
            ARegular.Amount = Money("142.45");
            ARegular.Date = QDate(2024, 11, 4);
            ARegular.TypeID = 2;
            ARegular.ProduceReceiptDetails = true;
            ARegular.ProduceInvoiceReceipt = true;
            AWriteOff.Amount = Money("12.50");
            AWriteOff.TypeID = 9;
            ATransferDate = QDateTime(QDate(2024, 11, 4), QTime(0, 0));
            AComment = QStringLiteral("to the client");
            // The dialog keeps the user's choice of applying overpayments.
            KalmoraCustomResources->User()->Settings()->SetApplyOverpaymentStatus(true);
            return true;
        };
    // Answers are handed out in the order queued: 901 belongs to the regular payment and 902 to
    // the write-off. The receipt is expected to show 901 alone.
    Res->Answer(QStringLiteral("ApplyPayments"), 901);
    Res->Answer(QStringLiteral("ApplyPayments"), 902);
    Res->Answer(QStringLiteral("TransferBalance"), QStringLiteral("7001"));
    Res->Answer(QStringLiteral("TransferBalance"), QStringLiteral("7002"));
    Res->Answer(QStringLiteral("TransferBalance"), QStringLiteral("7003"));
    // The two columns part ways later: division 2 becomes the third argument of
    // ProcessIncidentInvoice, and service location 6 becomes the LocationID of the invoice screen.
    Res->Answer(QStringLiteral("INCIDENT_CLIENT"), QVariant(),
                TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT"),
                     {{{"DIVISION_ID", 2}, {"SERVICELOCATION_ID", 6}}}));
    // The batch number comes back as the first argument of ProcessIncidentInvoice, so the batch
    // has to be created first.
    Res->Answer(QStringLiteral("CreateInvoiceBatch"), 33);
    Res->Answer(QStringLiteral("ProcessIncidentInvoice"), QStringLiteral("1042=4"));

    ASSERT_TRUE(Form->RecordIncidentPayment(5, 17, &fees.List));

    // What the invoice screen then reads for itself follows these.
    const QStringList funcs = Funcs();
    // Cuts the list just after ProcessIncidentInvoice. If that call is absent, indexOf gives -1,
    // the cut is empty and the comparison fails, so a skipped invoice cannot pass unnoticed.
    EXPECT_EQ(funcs.mid(0, funcs.indexOf(QStringLiteral("ProcessIncidentInvoice")) + 1),
              (QStringList{"ApplyPayments", "ApplyPayments", "TransferBalance", "TransferBalance", "TransferBalance",
                           "UpdateLastApplyOverpayment", "ApplyEntryOverpayment", "ReceiptEmailInfo",
                           "INCIDENT_CLIENT", "CreateInvoiceBatch", "ProcessIncidentInvoice"}))
        << "the receipt screen asks where its receipt could be mailed";
    const std::vector<TScreenCall> posts = Res->CallsOf(QStringLiteral("ApplyPayments"));
    EXPECT_EQ(posts[0].Args.value(0).toString(),
              QStringLiteral("{\"clientid\":17,\"incidentid\":5,\"partyid\":17,\"locationid\":3,\"date\":45600,"
                             "\"type\":2,\"amount\":142.45,\"description\":\"\",\"account\":\"\",\"account_name\":\"\","
                             "\"expiration\":\"\",\"receiptid\":\"\",\"xc_account\":\"\",\"xc_result\":\"\","
                             "\"payments\":[{\"transactionfee_id\":11,\"applied\":80.15},"
                             "{\"transactionfee_id\":12,\"applied\":62.3}]}"));
    EXPECT_TRUE(posts[1].Args.value(0).toString().contains(
        QLatin1String("\"type\":9,\"amount\":12.5,")))
        << posts[1].Args.value(0).toString().toStdString();
    EXPECT_TRUE(posts[1].Args.value(0).toString().endsWith(
        QLatin1String("\"payments\":[{\"transactionfee_id\":13,\"applied\":12.5}]}")));
    const std::vector<TScreenCall> transfers = Res->CallsOf(QStringLiteral("TransferBalance"));
    // The second transfer is checked because it differs from the others: it names party 44 rather
    // than the client. The date and comment are those the dialog filled in.
    EXPECT_EQ(transfers[1].Args, (QVariantList{13, 44, QDateTime(QDate(2024, 11, 4), QTime(0, 0)),
                                               QStringLiteral("to the client"), QStringLiteral("Y")}));
    EXPECT_EQ(Res->LastCall(QStringLiteral("UpdateLastApplyOverpayment"))->Args, QVariantList{QStringLiteral("Y")});
    EXPECT_EQ(Res->LastCall(QStringLiteral("ApplyEntryOverpayment"))->Args,
              (QVariantList{5, QStringLiteral("7001,7003"), QStringLiteral("A")}))
        << "only the transfers to the client";
    const TScreenCall *invoice = Res->LastCall(QStringLiteral("ProcessIncidentInvoice"));
    ASSERT_EQ(invoice->Args.size(), 15);
    // Arguments at positions 4 and 8 to 10 are not compared. A change to the signature needs these
    // slices moved along with the size check above.
    EXPECT_EQ(invoice->Args.mid(0, 4), (QVariantList{33, 5, 2, -1}));
    // All four lines are invoiced, including 14, which had a transfer but no payment.
    EXPECT_EQ(invoice->Args.mid(5, 3), (QVariantList{QStringLiteral("11,12,13,14"), 17, 0}));
    EXPECT_EQ(invoice->Args.mid(11), (QVariantList{-1, QStringLiteral("Y"), QString(), -1}));

    TKCustomModule *receipt = Opened(QStringLiteral("PaymentReceipt"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->GetContexts(QStringLiteral("PaymentHeaderIDs")).toString(), QStringLiteral("901"));
    EXPECT_TRUE(receipt->GetContexts(QStringLiteral("WithPayment")).toBool());
    // The receipt is identified by its payment header, so no incident is handed over although the
    // payment belongs to incident 5.
    EXPECT_EQ(receipt->GetContexts(QStringLiteral("IncidentID")).toInt(), -1);
    TKCustomModule *printed = Opened(QStringLiteral("Invoice"));
    ASSERT_TRUE(printed);
    auto *screen = qobject_cast<TKalmoraInvoiceStyleReportDialog *>(printed->Form());
    ASSERT_TRUE(screen) << "the invoice output screen";
    // Text() ends each line with a line break, while the Invoices context below keeps the server's
    // string exactly as it came.
    EXPECT_EQ(screen->Batches().Text(), QStringLiteral("1042=4\r\n"));
    EXPECT_EQ(printed->GetContexts(QStringLiteral("Invoices")).toString(), QStringLiteral("1042=4"));
    EXPECT_EQ(printed->GetContexts(QStringLiteral("LocationID")).toInt(), 6);

    // The rows belong to the caller and outlive the call. Amounts left in them would be picked up
    // again by the next entry made from the same list.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(fees[i]->Applied.isEmpty());
        EXPECT_EQ(fees[i]->WriteOff, Currency());
        EXPECT_EQ(fees[i]->TransferPartyID, 0);
    }
    // Checks just the ends of the list, because opening the receipt and invoice screens may add
    // further changes in between.
    EXPECT_EQ(Form->Views.first(), QStringLiteral("D"));
    EXPECT_EQ(Form->Views.last(), QStringLiteral("A"));
    Res->User()->Settings()->SetApplyOverpaymentStatus(false);
}

// Both cases ask for a receipt and an invoice receipt. The write-off gets neither, and the payment
// by party 44 gets the receipt but no invoice.
TEST_F(CustomActivities, WriteOffOnlyAndAnotherPayerPostNoPaymentReceiptOrInvoice)
{
    const struct
    {
        const char *Name;
        bool Regular;
        int Party;
        const char *Order;
        QStringList Calls;
    } cases[] = {
        {"write-off only", false, 17, "A", {"ApplyPayments", "UpdateLastApplyOverpayment"}},
        {"another payer", true, 44, "N",
         {"ApplyPayments", "ApplyPayments", "TransferBalance", "UpdateLastApplyOverpayment", "ReceiptEmailInfo"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one fixture. The write-off case leaves its TransferBalance answer
        // unused, and without clearing Answers it would still be waiting for the next case.
        Res->Calls.clear();
        Res->Answers.clear();
        Res->User()->Settings()->SetApplyOverpaymentStatus(true);
        Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QString::fromLatin1(c.Order));
        TFeeList fees;
        fees.Add(21);
        KalmoraActivitiesDialogs().ApplyByIncident = [&fees, &c](QObject *, TStrings *, int, int, int &AParty,
                                                                  TKalmoraPayment &ARegular,
                                                                  TKalmoraPayment &AWriteOff, QDateTime &, QString &) {
            // AParty is passed by reference and starts as the client, 17. Writing 44 here must
            // change the partyid of the records that follow.
            AParty = c.Party;
            fees[0]->WriteOff = Money("5");
            AWriteOff.Amount = Money("5");
            if (c.Regular) {
                ARegular.Amount = Money("20");
                fees[0]->TransferPartyID = -1;
            }
            ARegular.ProduceSimpleReceipt = true;
            ARegular.ProduceInvoiceReceipt = true;
            return true;
        };
        Res->Answer(QStringLiteral("ApplyPayments"), c.Regular ? 77 : 78);
        Res->Answer(QStringLiteral("TransferBalance"), QStringLiteral("7009"));
        EXPECT_TRUE(Form->RecordIncidentPayment(5, 17, &fees.List));
        EXPECT_EQ(Funcs(), c.Calls);
        const QString first = Res->CallsOf(QStringLiteral("ApplyPayments")).front().Args.value(0).toString();
        // The regular payment is posted before the write-off, so the first record holds 5 only
        // when there is no regular payment; otherwise it holds 20. The comma in the pattern keeps
        // 5 from matching a longer number such as 50.
        EXPECT_EQ(first.contains(QLatin1String("\"amount\":5,")), !c.Regular) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("\"partyid\":%1,").arg(c.Party)));
        // Depends on the write-off case running first: nothing closes the receipt in between, so
        // with the order reversed this could find the one left by the other case.
        EXPECT_EQ(Opened(QStringLiteral("PaymentReceipt")) != nullptr, c.Regular) << "simple receipt of the payment";
        EXPECT_FALSE(Opened(QStringLiteral("Invoice")));
    }
    Res->User()->Settings()->SetApplyOverpaymentStatus(false);
}

TEST_F(CustomActivities, ThePaymentRecordKeepsItsMemberOrderDayNumberEscapesAndExactAmounts)
{
    // A default-constructed QLocale copies the current default, which is put back below.
    const QLocale before;
    // German writes a decimal comma. A record built with the default locale would give 1234,5,
    // which is no longer a JSON number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TKalmoraPayment payment;
    payment.Date = QDate(2024, 11, 4);
    payment.TypeID = 4;
    payment.Amount = Money("1234.5");
    payment.Description = QStringLiteral("M\u00fcller \"cheque\"");
    payment.Account = QStringLiteral("4111");
    payment.AccountName = QStringLiteral("A M\u00fcller");
    payment.Expiration = QStringLiteral("1226");
    // A number here but a string in the record: "5512" when set, and "" when it is 0, as in the
    // first test.
    payment.ReceiptID = 5512;
    payment.XCAccountID = QStringLiteral("alias-1");
    payment.XCResult = QStringLiteral("APPROVED");
    TFeeList fees;
    fees.Add(11)->Applied = QStringLiteral("1,000.25");
    fees.Add(12);
    fees.Add(13)->Applied = QStringLiteral("234.25");
    // The smallest step of four decimals. It must be written as 0.0001, neither rounded to 0 nor
    // turned into an exponent such as 1e-04.
    fees[1]->WriteOff = Money("0.0001");
    const QString regular = TKalmoraCustomActivitiesModuleForm::PaymentRecord(17, 5, 17, 3, payment, false, &fees.List);
    // The same payment is passed with the write-off flag set. That switches the lines from Applied
    // to WriteOff and blanks the account, receipt and card members; a client and incident of -1
    // are written as they stand.
    const QString writeOff = TKalmoraCustomActivitiesModuleForm::PaymentRecord(-1, -1, 40, 3, payment, true, &fees.List);
    TFeeList none;
    none.Add(31);
    const QString empty = TKalmoraCustomActivitiesModuleForm::PaymentRecord(17, 5, 17, 3, payment, false, &none.List);
    // Put back before the comparisons, since the default locale is shared by the whole process and
    // would affect later tests.
    QLocale::setDefault(before);

    // Compared as one string rather than parsed, because the order of the members and the exact
    // digits are part of what is being fixed.
    EXPECT_EQ(regular, QStringLiteral("{\"clientid\":17,\"incidentid\":5,\"partyid\":17,\"locationid\":3,\"date\":45600,"
                                      "\"type\":4,\"amount\":1234.5,\"description\":\"M\\u00fcller \\\"cheque\\\"\","
                                      "\"account\":\"4111\",\"account_name\":\"A M\\u00fcller\",\"expiration\":\"1226\","
                                      "\"receiptid\":\"5512\",\"xc_account\":\"alias-1\",\"xc_result\":\"APPROVED\","
                                      "\"payments\":[{\"transactionfee_id\":11,\"applied\":1000.25},"
                                      "{\"transactionfee_id\":13,\"applied\":234.25}]}"));
    EXPECT_EQ(writeOff, QStringLiteral("{\"clientid\":-1,\"incidentid\":-1,\"partyid\":40,\"locationid\":3,\"date\":45600,"
                                       "\"type\":4,\"amount\":1234.5,\"description\":\"M\\u00fcller \\\"cheque\\\"\","
                                       "\"account\":\"\",\"account_name\":\"\",\"expiration\":\"\",\"receiptid\":\"\","
                                       "\"xc_account\":\"\",\"xc_result\":\"\","
                                       "\"payments\":[{\"transactionfee_id\":12,\"applied\":0.0001}]}"));
    // With nothing applied the member stays in the record as an empty array; it is not left out.
    EXPECT_TRUE(empty.endsWith(QLatin1String(",\"payments\":[]}"))) << empty.toStdString();
}

// An answer of 0 and an exception are two different failures. Both show the card message, but
// after 0 the entry runs on to its end, while the exception leaves it at once.
TEST_F(CustomActivities, APaymentTheServerDidNotRecordIsReportedWithTheCardApproval)
{
    TFeeList fees;
    fees.Add(11);
    KalmoraActivitiesDialogs().ApplyByIncident = [&fees](QObject *, TStrings *, int, int, int &,
                                                         TKalmoraPayment &ARegular, TKalmoraPayment &, QDateTime &,
                                                         QString &) {
        fees[0]->Applied = QStringLiteral("40");
        ARegular.Amount = Money("40");
        // The receipt number and the card result tell the form that a card was charged, and the
        // number is repeated in the message so the charge can be traced.
        ARegular.ReceiptID = 318;
        ARegular.XCResult = QStringLiteral("APPROVED");
        // Asks for a receipt on purpose: the check below shows that the answer of 0 overrides the
        // request.
        ARegular.ProduceSimpleReceipt = true;
        return true;
    };
    Res->Answer(QStringLiteral("ApplyPayments"), 0);
    EXPECT_TRUE(Form->RecordIncidentPayment(5, 17, &fees.List)) << "the view still refreshes";
    ASSERT_EQ(Res->Messages.size(), 1);
    // Messages are recorded as title, main text and details joined by "|".
    EXPECT_TRUE(Res->Messages.first().startsWith(
        QLatin1String("Payment|The card was charged but the payment was not recorded.|")));
    EXPECT_TRUE(Res->Messages.first().contains(QLatin1String("Approved amount: $40.00\r\nReceipt number: 318")))
        << Res->Messages.first().toStdString();
    EXPECT_FALSE(Opened(QStringLiteral("PaymentReceipt"))) << "no receipt for a payment not recorded";

    // A failing post stops the entry, and still names what the card took.
    Res->Messages.clear();
    Res->Fail(QStringLiteral("ApplyPayments"), QStringLiteral("ledger locked"));
    // The same fake is still installed and fills the line again, so this entry differs from the
    // first only in how the post ends.
    EXPECT_THROW(Form->RecordIncidentPayment(5, 17, &fees.List), Exception);
    EXPECT_EQ(Res->Messages.size(), 1);
    // Calls were not cleared in between, so the count covers both entries. The single call comes
    // from the first, since the exception left the second before this step.
    EXPECT_EQ(Res->CallCount(QStringLiteral("UpdateLastApplyOverpayment")), 1) << "only the first entry got that far";
}

// A payor's payment can cover services of several incidents. The server lists them as "name=ID"
// lines, and the ID goes into the record when there is exactly one line; two lines or none give
// -1.
TEST_F(CustomActivities, APayorPaymentNamesItsIncidentOnlyWhenAllServicesShareOne)
{
    const struct
    {
        const char *Lines;
        int Incident;
    } cases[] = {{"Ankle sprain (11/4/2024)=305", 305}, {"Ankle=305\r\nNeck=306", -1}, {"", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lines);
        Res->Calls.clear();
        TFeeList fees;
        fees.Add(11);
        fees.Add(12);
        fees.Add(13);
        KalmoraActivitiesDialogs().ApplyByPayor = [&fees](QObject *, TStrings *, int APayor, TKalmoraPayment &ARegular,
                                                          TKalmoraPayment &) {
            EXPECT_EQ(APayor, 40);
            fees[0]->Applied = QStringLiteral("10");
            // Puts a write-off on a line but leaves the write-off payment's amount unset. A second
            // ApplyPayments is still expected.
            fees[2]->WriteOff = Money("2");
            ARegular.Amount = Money("10");
            return true;
        };
        Res->Answer(QStringLiteral("PartyIncidents"), QString::fromLatin1(c.Lines));
        Res->Answer(QStringLiteral("ApplyPayments"), 61);
        EXPECT_TRUE(Form->RecordPayorPayment(40, &fees.List));
        EXPECT_EQ(Funcs(), (QStringList{"PartyIncidents", "ApplyPayments", "ApplyPayments", "UpdateLastApplyOverpayment"}));
        const TScreenCall *lookup = Res->LastCall(QStringLiteral("PartyIncidents"));
        EXPECT_EQ(lookup->Args.mid(0, 4), (QVariantList{QStringLiteral("11,13"), 40, QStringLiteral("Y"), QStringLiteral("N")}));
        const QString record = Res->CallsOf(QStringLiteral("ApplyPayments")).front().Args.value(0).toString();
        // A payor is not a client, so clientid is -1 in all three cases; the incident is the part
        // that varies.
        EXPECT_TRUE(record.startsWith(QStringLiteral("{\"clientid\":-1,\"incidentid\":%1,\"partyid\":40,").arg(c.Incident)))
            << record.toStdString();
    }
}

TEST_F(CustomActivities, AnOverpaymentIsAppliedAlongTheChainOfAnswersUntilOneRefuses)
{
    TKalmoraTransaction payment;
    payment.ID = 88;
    TFeeList fees;
    fees.Add(11);
    fees.Add(12);
    fees.Add(13);
    fees.Add(14);
    fees.Add(15);
    KalmoraActivitiesDialogs().ApplyOverpayment = [&](QObject *, TKalmoraTransaction *APayment, TStrings *AList) {
        EXPECT_EQ(APayment, &payment);
        EXPECT_EQ(AList, &fees.List);
        fees[0]->Applied = QStringLiteral("20.25");
        fees[1]->Applied = QStringLiteral("0"); // nothing to apply there
        fees[2]->Applied = QStringLiteral("40.00");
        fees[3]->Applied = QStringLiteral("15.25");
        // Has an amount but must not be sent, because the chain ends at the line before it.
        fees[4]->Applied = QStringLiteral("3");
        return true;
    };
    Res->Answer(QStringLiteral("ApplyServiceOverpayment"), 501);
    Res->Answer(QStringLiteral("ApplyServiceOverpayment"), 502);
    Res->Answer(QStringLiteral("ApplyServiceOverpayment"), 0);
    EXPECT_TRUE(Form->ApplyOverpaymentToService(&payment, &fees.List));
    const std::vector<TScreenCall> calls = Res->CallsOf(QStringLiteral("ApplyServiceOverpayment"));
    ASSERT_EQ(calls.size(), 3u) << "nothing after an answer of 0";
    // Compares as Currency, so the check does not depend on which variant type carries the amount.
    const auto amount = [](const QVariant &V) { return VariantToCurrency(V); };
    EXPECT_EQ((QList<int>{calls[0].Args[0].toInt(), calls[0].Args[1].toInt()}), (QList<int>{88, 11}));
    EXPECT_EQ(amount(calls[0].Args[2]), Money("20.25"));
    EXPECT_EQ((QList<int>{calls[1].Args[0].toInt(), calls[1].Args[1].toInt()}), (QList<int>{501, 13}));
    EXPECT_EQ(amount(calls[1].Args[2]), Money("40"));
    EXPECT_EQ((QList<int>{calls[2].Args[0].toInt(), calls[2].Args[1].toInt()}), (QList<int>{502, 14}));
    // The amount is cleared even on the line that was refused, so it does not linger in the
    // caller's list.
    EXPECT_TRUE(fees[3]->Applied.isEmpty());
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));

    Res->Calls.clear();
    // The user cancels. The call returns false and nothing reaches the server.
    KalmoraActivitiesDialogs().ApplyOverpayment = [](QObject *, TKalmoraTransaction *, TStrings *) { return false; };
    EXPECT_FALSE(Form->ApplyOverpaymentToService(&payment, &fees.List));
    EXPECT_TRUE(Res->Calls.empty());
}

// The number of payments picks the server call: "71" goes to ReversePayment and "71,72" goes to
// ReversePayments in a single call, so the refund details are asked once and shared.
TEST_F(CustomActivities, OneReversedPaymentOrSeveralAndAnEmptyListOpensNothing)
{
    int dialogs = 0;
    KalmoraActivitiesDialogs().Refund = [&dialogs](QObject *, const QString &, TKalmoraPayment &APayment) {
        ++dialogs;
        APayment.Date = QDate(2024, 11, 5);
        APayment.TypeID = 3;
        APayment.Description = QStringLiteral("Refund");
        APayment.ReceiptID = 0;
        return true;
    };
    TStringList payments;
    Form->ReversePaymentList(&payments);
    EXPECT_EQ(dialogs, 0);
    // An empty list returns before the view is paused, so not even a "D" is recorded.
    EXPECT_TRUE(Form->Views.isEmpty());
    payments.SetCommaText(QStringLiteral("71"));
    Form->ReversePaymentList(&payments);
    payments.SetCommaText(QStringLiteral("71,72"));
    Form->ReversePaymentList(&payments);
    EXPECT_EQ(Funcs(), (QStringList{"ReversePayment", "ReversePayments"}));
    // The IDs travel as one comma-separated string, followed by the date, type and description the
    // refund dialog filled in.
    EXPECT_EQ(Res->LastCall(QStringLiteral("ReversePayments"))->Args,
              (QVariantList{QStringLiteral("71,72"), QDate(2024, 11, 5), 3, QStringLiteral("Refund"), 0, QString(), 3}));
}

TEST_F(CustomActivities, AnUnbilledServiceIsNotResubmittedAndStyle12StartsWithCodeZero)
{
    const QString op = QStringLiteral("SERVICE_OPERATION");
    Res->Answer(QStringLiteral("TRANSACTION_DETAIL"), QVariant(),
                TFakeResources::Table(op, QStringLiteral("TRANSACTION_DETAIL"), {{{"INVOICEHEADER_ID", 0}}}));
    // An invoice header of 0 marks the service as not billed. The method returns 0 and must not
    // reach DeleteServiceInvoice, which is checked below.
    EXPECT_EQ(Form->ResubmitService(QStringLiteral("Service #55"), 55, 12), 0);
    EXPECT_EQ(Res->Messages, QStringList{QStringLiteral("Resubmit Service|Failed to re-submit the service!|Possible "
                                                        "Reason(s):\r\n\r\nThe service is not billed yet.")});
    EXPECT_EQ(Res->CallCount(QStringLiteral("DeleteServiceInvoice")), 0);

    // A scoped object, needed before the second ResubmitService call because that call names style
    // 12.
    TKalmoraInvoiceStyleRegistrar<TMspStyle> style(12);
    // The same service, now with an invoice header. Its NOTES value is expected to be the note the
    // dialog starts with.
    Res->Answer(QStringLiteral("TRANSACTION_DETAIL"), QVariant(),
                TFakeResources::Table(op, QStringLiteral("TRANSACTION_DETAIL"),
                     {{{"INVOICEHEADER_ID", 901}, {"REFERENCE_NO", "R-17"}, {"NOTES", "first note"}}}));
    Res->Answer(QStringLiteral("SUBMISSION_CODE"), QVariant(),
                TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("SUBMISSION_CODE"),
                     {{{"CODE", "0"}, {"DESCRIPTION", "Original"}, {"NOTE_REQUIRED", "N"}},
                      {{"CODE", "7"}, {"DESCRIPTION", "Replacement"}, {"NOTE_REQUIRED", "N"}}}));
    Res->Answer(QStringLiteral("DeleteServiceInvoice"), 1);
    TScripted<TKalmoraSubmissionNoteDialogForm> *shown = nullptr;
    KalmoraActivitiesDialogs().SubmissionNote = [&shown] {
        auto dialog = std::make_unique<TScripted<TKalmoraSubmissionNoteDialogForm>>();
        dialog->Steps = [](auto &D) {
            // Checked before OK is clicked, so this is the code the form preselected and not a
            // choice made by the script.
            EXPECT_EQ(D.cbxSubmissionCode->AsValue(), QStringLiteral("0"));
            EXPECT_EQ(D.memNote->Text(), QStringLiteral("first note"));
        };
        // Serves just to show that the dialog was created. Ownership moves to the form in the next
        // statement, so the pointer may be dangling by the time it is tested and must not be
        // dereferenced.
        shown = dialog.get();
        return std::unique_ptr<TKalmoraSubmissionNoteDialogForm>(std::move(dialog));
    };
    Form->Views.clear();
    EXPECT_EQ(Form->ResubmitService(QStringLiteral("Service #55"), 55, 12), 1);
    ASSERT_TRUE(shown);
    const TScreenCall *sent = Res->LastCall(QStringLiteral("DeleteServiceInvoice"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Args.mid(0, 2), (QVariantList{55, QStringLiteral("0")}));
    // The note is the fourth argument; the third is not compared.
    EXPECT_EQ(sent->Args.value(3).toString(), QStringLiteral("first note"));
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));
}

TEST_F(CustomActivities, ValidationQueuesAreAlwaysEndedAndARefusedQueueStopsTheDeletion)
{
    // Refused: no validation, no going ahead, and the user is told.
    Res->Answer(QStringLiteral("BeginQueue"), -1);
    EXPECT_FALSE(Form->ValidateTransactionsDelete(QStringLiteral("11,12"), true, false));
    EXPECT_EQ(Funcs(), QStringList{"BeginQueue"});
    EXPECT_EQ(Res->Messages.size(), 1);
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));

    // An empty answer lets the deletion go ahead silently.
    Res->Calls.clear();
    Res->Answer(QStringLiteral("BeginQueue"), 41);
    Res->Answer(QStringLiteral("VALIDATE_TRANSACTIONS"), QVariant(),
                TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("VALIDATE_TRANSACTIONS")));
    EXPECT_TRUE(Form->ValidateTransactionsDelete(QStringLiteral("11,12"), true, false));
    EXPECT_EQ(Funcs(), (QStringList{"BeginQueue", "VALIDATE_TRANSACTIONS", "EndQueue"}));
    const TScreenCall *validate = Res->LastCall(QStringLiteral("VALIDATE_TRANSACTIONS"));
    // A table read records parameter names as well as values, so both are checked: the flags true
    // and false become "Y" and "N" in this order.
    EXPECT_EQ(validate->Params, (QStringList{"QueueID", "ShowPayments", "ShowInvoices"}));
    EXPECT_EQ(validate->Args, (QVariantList{41, QStringLiteral("Y"), QStringLiteral("N")}));
    EXPECT_EQ(Res->LastCall(QStringLiteral("EndQueue"))->Args, QVariantList{41});

    // Invoices that would be invalidated: the user answers "No".
    Res->Calls.clear();
    Res->Answer(QStringLiteral("BeginQueue"), 42);
    // A single returned row is enough to bring up the question. In the case before, the table was
    // empty and no dialog was needed.
    Res->Answer(QStringLiteral("VALIDATE_INVOICE"), QVariant(),
                TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("VALIDATE_INVOICE"),
                     {{{"GROUPINDEX", 0}, {"TRANSACTION_NO", "1042"}, {"DESCRIPTION", "Invoice"}}}));
    int shown = 0;
    KalmoraActivitiesDialogs().Invalidate = [&shown] {
        auto dialog = std::make_unique<TScripted<TKalmoraInvalidateDialogForm>>();
        // Refusing makes ValidateInvoiceEdit return false, yet the queue must still be ended:
        // EndQueue follows whatever the user answers.
        dialog->PressOK = false;
        dialog->Steps = [&shown](auto &) { ++shown; };
        return std::unique_ptr<TKalmoraInvalidateDialogForm>(std::move(dialog));
    };
    Form->Views.clear();
    EXPECT_FALSE(Form->ValidateInvoiceEdit(QStringLiteral("1042")));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Funcs(), (QStringList{"BeginQueue", "VALIDATE_INVOICE", "EndQueue"}));
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"})) << "nested pauses idle the view once";

    // A failing validation still ends its queue and wakes the view.
    Res->Calls.clear();
    Form->Views.clear();
    Res->Answer(QStringLiteral("BeginQueue"), 43);
    Res->Fail(QStringLiteral("VALIDATE_INVOICE"), QStringLiteral("lost"));
    // The exception must reach the caller after the clean-up, so a failed validation cannot be
    // mistaken for permission to go ahead.
    EXPECT_THROW(Form->ValidateInvoiceEdit(QStringLiteral("1042")), Exception);
    EXPECT_EQ(Funcs(), (QStringList{"BeginQueue", "VALIDATE_INVOICE", "EndQueue"}));
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));

    // Nothing to validate: no queue at all.
    Res->Calls.clear();
    // Blanks count as empty. The answer is true, since there is nothing that could object to the
    // edit.
    EXPECT_TRUE(Form->ValidateInvoiceEdit(QStringLiteral("  ")));
    EXPECT_TRUE(Res->Calls.empty());
}

TEST_F(CustomActivities, APaymentMethodIsChangedOnItsHeaderFoundFromThePayment)
{
    const QString op = QStringLiteral("SERVICE_OPERATION");
    // Shows up as the third argument of PaymentTypesByLedgerAccount, so the methods offered depend
    // on it.
    Res->SetCountryID(2);
    Res->Answer(QStringLiteral("PaymentTypesByLedgerAccount"), QStringLiteral("Cash=1\r\nCheque=2"));
    // The caller knows payment 77 but passes -1 for the header. This row supplies header 31, which
    // is what ChangePaymentMethod must receive.
    Res->Answer(QStringLiteral("PAYMENT"), QVariant(),
                TFakeResources::Table(op, QStringLiteral("PAYMENT"),
                     {{{"PAYMENTHEADER_ID", 31}, {"PAYMENTMETHOD_ID", 1}, {"DESCRIPTION", "Cash"}}}));
    KalmoraActivitiesDialogs().ChangePayment = [](QObject *AOwner) {
        EXPECT_TRUE(AOwner);
        auto dialog = std::make_unique<TScripted<TKalmoraChangePaymentDialogForm>>(AOwner);
        dialog->Steps = [](auto &D) {
            // The dialog starts on the payment's present method, 1, taken from the row above. The
            // script then moves to 2, so the value sent shows the user's choice.
            EXPECT_EQ(D.cbxMethods->AsValue(), QStringLiteral("1"));
            D.cbxMethods->SetAsValue(QStringLiteral("2"));
            D.edtDescription->SetText(QStringLiteral("Cheque #881"));
        };
        return std::unique_ptr<TKalmoraChangePaymentDialogForm>(std::move(dialog));
    };
    EXPECT_TRUE(Form->EditPaymentMethod(-1, 77));
    EXPECT_EQ(Res->LastCall(QStringLiteral("PaymentTypesByLedgerAccount"))->Args,
              (QVariantList{QString(), 3, 2, -1, 77}));
    EXPECT_EQ(Res->LastCall(QStringLiteral("PAYMENT"))->Params, QStringList{"PaymentID"});
    EXPECT_EQ(Res->LastCall(QStringLiteral("ChangePaymentMethod"))->Args,
              (QVariantList{31, 2, QStringLiteral("Cheque #881")}));
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));

    // No payment found: no dialog, no change.
    Res->Calls.clear();
    Res->Answer(QStringLiteral("PaymentTypesByLedgerAccount"), QString());
    // With neither a header nor a payment the method list is still fetched first, but the PAYMENT
    // table is not read and the result is false.
    EXPECT_FALSE(Form->EditPaymentMethod(-1, -1));
    EXPECT_EQ(Funcs(), QStringList{"PaymentTypesByLedgerAccount"});
}

TEST_F(CustomActivities, CancelledOrFailingDialogsLeaveTheViewAwakeAndPostNothing)
{
    TFeeList fees;
    fees.Add(11);
    KalmoraActivitiesDialogs().ApplyByIncident = [](QObject *, TStrings *, int, int, int &, TKalmoraPayment &,
                                                    TKalmoraPayment &, QDateTime &, QString &) { return false; };
    // The return type has to be spelled out: a lambda that only throws is deduced as void and
    // could not be stored in a hook that returns bool.
    KalmoraActivitiesDialogs().ApplyByPayor = [](QObject *, TStrings *, int, TKalmoraPayment &, TKalmoraPayment &) -> bool {
        throw Exception(QStringLiteral("lost"));
    };
    EXPECT_FALSE(Form->RecordIncidentPayment(5, 17, &fees.List));
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));
    EXPECT_THROW(Form->RecordPayorPayment(40, &fees.List), Exception);
    // Views is not cleared between the two entries, so the second pair shows that the exception
    // also woke the view.
    EXPECT_EQ(Form->Views, (QStringList{"D", "A", "D", "A"}));
    EXPECT_TRUE(Res->Calls.empty());

    TScripted<TKalmoraTransferCommentDialogForm> *comment = nullptr;
    KalmoraActivitiesDialogs().TransferComment = [&comment](QObject *AOwner) {
        auto dialog = std::make_unique<TScripted<TKalmoraTransferCommentDialogForm>>(AOwner);
        dialog->Steps = [](auto &D) { D.memComment->SetText(QStringLiteral("moved")); };
        comment = dialog.get();
        return std::unique_ptr<TKalmoraTransferCommentDialogForm>(std::move(dialog));
    };
    QDateTime when;
    QString text;
    Form->Views.clear();
    // The edited text comes back through the reference argument. The date is not compared.
    EXPECT_TRUE(Form->AskTransferComment(when, text));
    EXPECT_EQ(text, QStringLiteral("moved"));
    EXPECT_EQ(Form->Views, (QStringList{"D", "A"}));
}

TEST_F(CustomActivities, AGenericReceiptAndAServiceHistoryOpenTheirReportsWithOneContext)
{
    // Several invoices are passed as one string with line breaks, and the receipt must get it
    // unchanged.
    Form->PrintGenericReceipt(QStringLiteral("1042\r\n1043"));
    TKCustomModule *receipt = Opened(QStringLiteral("GenericReceipt"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->GetContexts(QStringLiteral("InvoiceIDs")).toString(), QStringLiteral("1042\r\n1043"));
    // Null when no module of that name is registered in this program; then there is nothing to
    // take away or put back.
    const TKCustomModuleClass real = TKModuleManager::ModuleByName(TServiceHistoryStandIn::ModuleName());
    if (real)
        UnregisterModuleClass(real);
    RegisterModuleClass(ModuleClassOf<TServiceHistoryStandIn>());
    // Runs on leaving the test, including when an ASSERT returns early. The test's class is
    // removed before the real one is registered, because both use the same name. The real class is
    // captured by value.
    TFinally restore([real] {
        UnregisterModuleClass(ModuleClassOf<TServiceHistoryStandIn>());
        if (real)
            RegisterModuleClass(real);
    });
    Form->ShowServiceHistory(55);
    TKCustomModule *history = Opened(QStringLiteral("M_0_Z"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->GetContexts(QStringLiteral("TransactionFeeID")).toInt(), 55);
}

// Enter and Delete on a client's account tree run the client detail and the
// delete actions; other keys and other events run nothing.
TEST(AccountTreeKeys, EnterOpensTheClientAndDeleteDeletes)
{
    TCustomAction detail, remove;
    QStringList ran;
    detail.OnExecute = [&ran](TCustomAction *) { ran << QStringLiteral("detail"); };
    remove.OnExecute = [&ran](TCustomAction *) { ran << QStringLiteral("delete"); };
    const struct
    {
        QEvent::Type Type;
        int Key;
        const char *Ran;
    } cases[] = {{QEvent::KeyPress, Qt::Key_Return, "detail"}, {QEvent::KeyPress, Qt::Key_Enter, "detail"},
                 {QEvent::KeyPress, Qt::Key_Delete, "delete"}, {QEvent::KeyPress, Qt::Key_Down, ""},
                 {QEvent::KeyRelease, Qt::Key_Delete, ""}};
    for (const auto &c : cases) {
        ran.clear();
        QKeyEvent event(c.Type, c.Key, Qt::NoModifier);
        // An empty Ran text means no action is expected, so its first character doubles as the
        // expected result.
        EXPECT_EQ(ListKeyAction(&event, &detail, &remove), *c.Ran != 0) << c.Key;
        // Joined without a separator, so an action that ran twice would show as "detaildetail" and
        // fail.
        EXPECT_EQ(ran.join(QString()), QLatin1String(c.Ran)) << c.Key;
    }
    // A list without a delete action leaves Delete to the screen.
    ran.clear();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Leaving out the delete action must make the key unused; it must not fall back to the detail
    // action.
    EXPECT_FALSE(ListKeyAction(&del, &detail));
    EXPECT_TRUE(ran.isEmpty());
}

#include "CustomActivitiesModuleTest.moc"
