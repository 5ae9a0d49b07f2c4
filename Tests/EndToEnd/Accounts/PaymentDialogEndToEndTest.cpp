// The payment dialog against the development server with its demo data, as
// staff use it: the demo client's "Payments" action records a cash payment
// for his incident; the OK checks stop at the first missing piece; a
// negative amount is refunded on the card and a declined card records
// nothing; a card charged whose posting fails is named with its amount and
// receipt; reversals of two parties keep their own methods; a clerk's
// reversal refunds every card payment it takes back, whatever the others;
// stored cards.
#include "../Records/ClientRecordEndToEnd.h"
#include "ModalSteps.h"

#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Core/KalmoraServerAccess.h"
#include "Grid/OrbelGrid.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Variants.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "KalmoraClasses.Charges.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

namespace PaymentDialogEndToEndTestLocal {

// The card steps recorded instead of run.
class TRecordingPaymentDialog : public TKalmoraPaymentDialogForm
{
public:
    using TKalmoraPaymentDialogForm::TKalmoraPaymentDialogForm;
    // One entry per card step, in the order of the calls: "purchase " or "return " followed by the
    // payment's stored card alias. A payment without an alias leaves nothing after the space.
    QStringList CardCalls;
    // Read by the purchase step; a return succeeds whatever this holds.
    QString CardFailure; // the card step raises this when set

protected:
    // Leaves APayment as it came, so the amounts, dates and methods a test checks afterwards are
    // those the dialog filled in, not a card program's answer.
    bool XChargePurchase(TKalmoraPayment &APayment) override
    {
        // Noted before the failure is raised, so a purchase that fails still shows among the
        // calls.
        CardCalls << QStringLiteral("purchase ") + APayment.XCAccountID;
        if (!CardFailure.isEmpty())
            throw Exception(CardFailure);
        return true;
    }
    bool XChargeReturn(TKalmoraPayment &APayment) override
    {
        CardCalls << QStringLiteral("return ") + APayment.XCAccountID;
        return true;
    }
};

// Answers the entries as they are kept, "caption=value", in list order. One comparison thus covers
// what the user reads, the id behind it and the sorting.
QStringList Items(const TKComboBox *ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->Items()->Count(); ++i)
        items << ABox->Items()->Strings(i);
    return items;
}

// A message handler is a plain function that cannot capture anything, so the lines are kept in one
// list for the whole process. They outlive a test; clear the list before installing KeepWarning.
QStringList &LoggedWarnings()
{
    static QStringList lines;
    return lines;
}

// Stands in for the whole Qt message handler while installed. Messages of other categories or
// levels are dropped, not passed on, so keep it installed just around the call under test.
void KeepWarning(QtMsgType AType, const QMessageLogContext &AContext, const QString &AText)
{
    if (AType == QtWarningMsg && QLatin1String(AContext.category) == QLatin1String("kalmora.payments"))
        PaymentDialogEndToEndTestLocal::LoggedWarnings() << AText;
}

} // namespace PaymentDialogEndToEndTestLocal

// Tests arrange data with direct SQL through Server, register what to do in the dialog with
// WhenShown, then make the call that opens it, and afterwards read the outcome from the payment,
// the tables and Res->Shown. The runners in KalmoraBillingDialogs() are shared by the process, so
// the fixture saves and restores them around each test.
class PaymentDialogEndToEnd : public TClientRecordEndToEnd
{
protected:
    static constexpr int DemoClient = 109;   // Yusuf Ibrahim, who pays his own services
    static constexpr int DemoIncident = 308; // his elbow: $110.00 and $46.00 due
    // The services of this incident are split between two payers: the tests expect 162.40 due from
    // DemoPayor and 40.60 from this client, four fifths and one fifth of 203.00.
    static constexpr int InsuredClient = 103;
    static constexpr int InsuredIncident = 303;
    static constexpr int DemoPayor = 241;
    using TRecordingPaymentDialog = PaymentDialogEndToEndTestLocal::TRecordingPaymentDialog;
    static QStringList Items(const TKComboBox *ABox) { return PaymentDialogEndToEndTestLocal::Items(ABox); }

    void SetUp() override
    {
        // Taken before anything is registered, so that TearDown can put back the runners as they
        // were before this test.
        Saved = KalmoraBillingDialogs();
        TClientRecordEndToEnd::SetUp();
        RegisterAccountsDialogRunners();
    }
    void TearDown() override
    {
        KalmoraBillingDialogs() = Saved;
        TClientRecordEndToEnd::TearDown();
    }
    // Ids are read by code rather than written into the tests. A code that finds no id is meant to
    // come out as 0, which the checks for more than 0 catch.
    int Method(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }
    // Counts every header, including those the demo data brought and any reversals, so tests
    // compare it with the count taken before their own step.
    int PaymentsRecorded() { return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt(); }
    // A card program that records its switches and answers approved for
    // what it was asked (for the amount in "partial" once that lies beside
    // it), or declined once "decline" lies beside it.
    QString InstallCardProgram()
    {
        // The blank in the file name means each run also covers a program path that has to reach
        // the system in one piece.
        const QString program = CardDir.filePath(QStringLiteral("card program.sh"));
        QFile f(program);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Each run empties args.txt and writes one switch per line, so the file shows the last run
        // alone. The marker files are looked up at every run, which lets a test change the answer
        // between two payments. Asked for /AMOUNT:20 it approves 20; with "10.00" in "partial" it
        // approves 10.00; "decline" wins over both.
        f.write("#!/bin/sh\n"
                "here=\"$(dirname \"$0\")\"\n"
                ": > \"$here/args.txt\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args.txt\"; case \"$a\" in "
                "/RESULTFILE:*) rf=\"${a#/RESULTFILE:}\";; /AMOUNT:*) am=\"${a#/AMOUNT:}\";; esac; done\n"
                "[ -f \"$here/partial\" ] && am=\"$(cat \"$here/partial\")\"\n"
                "if [ -f \"$here/decline\" ]; then printf 'RESULT=DECLINED\\nDESCRIPTION=Insufficient funds\\n' > \"$rf\"; "
                "else printf 'RESULT=SUCCESS\\nACCOUNTTYPE=VISA\\nACCOUNT=XXXX1111\\nXCACCOUNTID=XAW7\\n"
                "APPROVEDAMOUNT=%s\\n' \"$am\" > \"$rf\"; fi\n");
        // Closing writes the whole script out before it can be run, and the owner's execute
        // permission is what lets it be started as a program.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The tests rely on this one row whether admin or a clerk is signed in. The result folder
        // is the same directory that holds the script and its markers.
        Server.Exec(QStringLiteral("INSERT INTO XCHARGE_SETTINGS (USER_ID, XC_EXECUTABLE, XC_USERNAME, XC_PASSWORD, "
                                   "XC_RESULTFOLDER) VALUES (0, ?, 'desk', 'pw', ?)"),
                    {program, CardDir.path()});
        return program;
    }
    // The switches of the last run, or an empty list when the program has not run. The file stays
    // after a run: a test that must prove a second run took place has to remove args.txt first.
    QStringList CardSwitches()
    {
        QFile f(CardDir.filePath(QStringLiteral("args.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // A ledger payment of a party with one line of that amount; answers the line.
    int LedgerPayment(int AParty, int AMethod, const char *AAmount)
    {
        // The header carries no incident and the line below no fee, so this payment is on the
        // client's ledger without paying a particular service. The client is DemoClient even when
        // the party is the payor.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, PARTY_ID, PAYMENT_DATE, PAYMENTMETHOD_ID, "
                                   "AMOUNT) VALUES (?, ?, '2026-11-20', ?, ?)"),
                    {DemoClient, AParty, AMethod, QLatin1String(AAmount)});
        // The newest header is the one just inserted, so the line is tied to it without reading
        // its id first.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, AMOUNT) VALUES ((SELECT MAX(ID) FROM "
                                   "PAYMENT_HEADER), ?)"),
                    {QLatin1String(AAmount)});
        // This is the id of the line, which reversals take. A caller that needs the header reads
        // the highest PAYMENT_HEADER id right after this call, before anything else is inserted.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT")).toInt();
    }

    // A copy of all the runners, not a reference, so registering new ones leaves it untouched.
    TKalmoraBillingDialogs Saved;
    // A new directory for each test, deleted with its content afterwards, so a "decline" or
    // "partial" marker cannot change the card answers in another test.
    QTemporaryDir CardDir;
};

TEST_F(PaymentDialogEndToEnd, TheDemoClientPaysCashForHisIncidentFromHisRecord)
{
    // On the Incidents tab the record has chosen his incident.
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient);
    ASSERT_TRUE(record);
    const int cash = Method("CASH");
    ASSERT_GT(cash, 0);
    const int before = PaymentsRecorded();
    bool shown = false;
    // Has to come before Execute, which returns only after the dialog has closed.
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        shown = true;
        EXPECT_EQ(D->windowTitle(), QStringLiteral("New Payment"));
        EXPECT_EQ(D->lblTitle->text(), QStringLiteral("New Payment For Ibrahim, Yusuf"));
        EXPECT_EQ(D->cbxIncidents->AsValue(), QString::number(DemoIncident));
        EXPECT_FALSE(D->cbxIncidents->isEnabled()) << "the record's incident is given";
        EXPECT_EQ(D->cbxParties->AsValue(), QString::number(DemoClient));
        // The dialog proposes all that is due on the incident: 110.00 and 46.00 make 156.00.
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency::Parse(QStringLiteral("156.00")));
        EXPECT_EQ(D->edtPaymentDate->AsDate(), QDate::currentDate());
        EXPECT_TRUE(Items(D->cbxMethods).contains(QStringLiteral("Cash=%1").arg(cash)));
        EXPECT_FALSE(D->chkProduceInvoiceReceipt->isHidden()) << "the client pays";
        D->cbxMethods->ChangeValue(QString::number(cash));
        EXPECT_TRUE(D->cbxAccounts->isHidden()) << "no cards for cash";
        D->edtDescription->SetText(QStringLiteral("Paid at the desk"));
        SaveShot(D, "52-payment-dialog");
        D->btnOK->click();
    });
    record->actMakePayment->Execute();
    EXPECT_TRUE(shown);
    // Exactly one header more. No card program is installed in this test, so the cash payment has
    // to get through without one.
    EXPECT_EQ(PaymentsRecorded(), before + 1);
}

TEST_F(PaymentDialogEndToEnd, OKStopsAtTheFirstMissingPieceInOrder)
{
    const int cash = Method("CASH");
    // The method is inserted without a ledger account. Choosing it passes the check for a missing
    // method and then fails the next one, for the account.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID) VALUES ('GIFT', 'Gift "
                               "card', 'P', 0)"));
    const int gift = Method("GIFT");
    QStringList hints;
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        // The order of the rows is the order in which OK makes its checks, and so the order of the
        // hints expected at the end. A new check in the dialog needs a row at its own place here
        // and a hint in that list.
        const struct
        {
            std::function<void()> Break;
            // Mending one piece may break the next: the third row chooses the gift card, which has
            // no ledger account, so the fourth row has nothing to break and mends by changing to
            // cash.
            std::function<void()> Mend;
        } steps[] = {
            {[D] { D->cbxParties->ClearValue(); }, [D] { D->cbxParties->SetItemIndex(0); }},
            {[D] { D->edtPaymentDate->SetAsValue(QString()); },
             [D] { D->edtPaymentDate->SetAsDate(QDate(2026, 12, 1)); }},
            {[D] { D->cbxMethods->ClearValue(); }, [D, gift] { D->cbxMethods->ChangeValue(QString::number(gift)); }},
            {[] {}, [D, cash] { D->cbxMethods->ChangeValue(QString::number(cash)); }},
            {[D] { D->edtAmount->ChangeValue(QString()); }, [D] { D->edtAmount->ChangeValue(QStringLiteral("25")); }},
        };
        // Everything broken at once: each OK names the first piece, then it is mended.
        for (const auto &s : steps)
            s.Break();
        EXPECT_FALSE(D->btnOK->isEnabled()) << "no amount";
        // An empty amount disables the button, and click() does nothing on a disabled button. It
        // is enabled by hand so that the checks behind OK are reached.
        D->btnOK->setEnabled(true);
        for (const auto &s : steps) {
            D->btnOK->click();
            // A result of 0 means the dialog is still open after the refused OK, so the next round
            // works on the same dialog.
            EXPECT_EQ(D->ModalResult(), 0);
            hints << D->HintText();
            s.Mend();
        }
        D->btnOK->click();
        EXPECT_EQ(D->ModalResult(), int(mrOk));
    });
    TKalmoraPayment payment;
    int incident = DemoIncident, party = DemoClient;
    TRecordingPaymentDialog dialog;
    ASSERT_TRUE(dialog.PurchaseOrRefund(QString(), true, incident, party, payment));
    EXPECT_EQ(hints, (QStringList{"Payee is missing.", "Payment date is missing.", "Payment method is missing.",
                                  "Payment Ledger Account is not defined.", "Payment amount is missing."}));
    EXPECT_EQ(payment.Amount, Currency(25));
    EXPECT_EQ(payment.Date, QDate(2026, 12, 1));
    EXPECT_EQ(payment.TypeID, cash);
    // The purchase step is called for a cash payment too, once and with no card alias. None of the
    // five refused attempts got that far.
    EXPECT_EQ(dialog.CardCalls, QStringList{QStringLiteral("purchase ")});
}

TEST_F(PaymentDialogEndToEnd, ANegativeAmountIsRefundedOnTheCardAndADeclineRecordsNothing)
{
    InstallCardProgram();
    const int visa = Method("VISA");
    // An empty file is enough, since the script checks whether it exists and does not read it. It
    // is closed again at the end of this statement.
    QFile(CardDir.filePath(QStringLiteral("decline"))).open(QIODevice::WriteOnly);
    const int before = PaymentsRecorded();
    WhenShown<TKalmoraPaymentDialogForm>([visa](TKalmoraPaymentDialogForm *D) {
        D->cbxMethods->ChangeValue(QString::number(visa));
        EXPECT_FALSE(D->cbxAccounts->isHidden()) << "the client's stored Visa cards";
        EXPECT_EQ(D->cbxAccounts->AsValue(), QStringLiteral("XAW9912")) << "his default card";
        // The sign chooses the card step: -20 must reach the card program as a Return with
        // /AMOUNT:20, without the minus.
        D->edtAmount->ChangeValue(QStringLiteral("-20"));
        D->btnOK->click();
    });
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    int incident = DemoIncident;
    EXPECT_FALSE(record->ProduceIncidentPayment(DemoClient, true, incident, nullptr));
    const QStringList switches = CardSwitches();
    // Proves that the card program was run. Without this, an unchanged payment count could also
    // come from a dialog that never got to the card.
    ASSERT_FALSE(switches.isEmpty());
    EXPECT_EQ(switches.first(), QStringLiteral("/TRANSACTIONTYPE:Return"));
    EXPECT_TRUE(switches.contains(QStringLiteral("/AMOUNT:20"))) << switches.join(u' ').toStdString();
    EXPECT_EQ(PaymentsRecorded(), before) << "a declined card records nothing";
    ASSERT_EQ(Res->Shown.size(), 1);
    // Shown messages are kept as heading and text with a bar between them; the text here is the
    // DESCRIPTION line of the card program's answer.
    EXPECT_EQ(Res->Shown.first().trimmed(), QStringLiteral("Transaction not completed|Insufficient funds"));
    Res->Shown.clear();
}

TEST_F(PaymentDialogEndToEnd, ACardChargedButNotRecordedIsNamedWithItsAmountAndReceipt)
{
    InstallCardProgram();
    const int visa = Method("VISA");
    // Only the posting is made to fail. The card program is run before it and approves the amount,
    // which gives the state the test is about: money taken and no payment on the ledger.
    Server.FailFunction(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ApplyIncidentPayment"),
                        QStringLiteral("The database is locked."));
    WhenShown<TKalmoraPaymentDialogForm>([visa](TKalmoraPaymentDialogForm *D) {
        D->cbxMethods->ChangeValue(QString::number(visa));
        D->edtAmount->ChangeValue(QStringLiteral("42.50"));
        D->btnOK->click();
    });
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    PaymentDialogEndToEndTestLocal::LoggedWarnings().clear();
    // The handler is put back right after the call and before the first assertion, because an
    // ASSERT that fails returns at once and would leave it installed for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(PaymentDialogEndToEndTestLocal::KeepWarning);
    int incident = DemoIncident;
    const bool posted = record->ProduceIncidentPayment(DemoClient, true, incident, nullptr);
    qInstallMessageHandler(previous);
    Server.ClearFailures();
    EXPECT_FALSE(posted);
    // The sequence's current value is the number drawn for this charge, and the same number must
    // appear both in the message and in the log.
    const int receipt = Server.Scalar(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_RECEIPT'")).toInt();
    ASSERT_GT(receipt, 0);
    // The server's own error first, then what the card did.
    ASSERT_EQ(Res->Shown.size(), 2);
    EXPECT_EQ(Res->Shown.first().trimmed(), QStringLiteral("System Error|The database is locked."));
    const QString shown = Res->Shown.last();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The card was charged but the payment was not recorded.|")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Approved amount: $42.50"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Receipt number: %1").arg(receipt))) << shown.toStdString();
    Res->Shown.clear();
    ASSERT_EQ(PaymentDialogEndToEndTestLocal::LoggedWarnings().size(), 1);
    // The log writes the amount as a plain number, 42.5, while the message to the user shows it as
    // $42.50.
    EXPECT_TRUE(PaymentDialogEndToEndTestLocal::LoggedWarnings().first().contains(QStringLiteral("amount 42.5")));
    EXPECT_TRUE(PaymentDialogEndToEndTestLocal::LoggedWarnings().first().contains(QStringLiteral("receipt %1").arg(receipt)));
}

// A desk clerk charges a Visa on the payment dialog and the card program
// approves it: an approved amount written with a currency sign is the
// payment recorded; an approved amount that cannot be read, or none, records
// nothing and names the charge with its receipt, never a payment of 0.
TEST_F(PaymentDialogEndToEnd, AnApprovedAmountTheDeskCannotReadRecordsNothingAndIsToldAsCharged)
{
    InstallCardProgram();
    const int visa = Method("VISA");
    // The payment is made by a clerk who is given just the two rights below, rather than by the
    // user of the other tests.
    const int clerk = Server.AddUser(QStringLiteral("desk"), QStringLiteral("D3sk#2026"), QStringLiteral("Dee Desk"), 1);
    // Rights are kept per office, so the clerk needs them set for each location on file, and
    // before signing in.
    for (const QString &office : Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u','))
        for (const int right : {10011, 20030})
            Server.SetPrivilege(clerk, office.toInt(), right, 0x8000 | 1 | 2 | 4);
    ASSERT_GT(Res->SignIn(QStringLiteral("desk"), QStringLiteral("D3sk#2026"), 1), 0);
    RegisterAccountsDialogRunners();
    // In the first case the program approves "$42.50" and 42.50 is recorded. In the last the
    // marker file exists but is empty, so the script answers "APPROVEDAMOUNT=" with nothing after
    // it.
    const struct
    {
        const char *Approved; // what the card program answers as approved
        const char *Recorded; // the payment recorded; null: none
    } cases[] = {{"$42.50", "42.50"}, {"42,50 USD", nullptr}, {"", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Approved);
        QFile partial(CardDir.filePath(QStringLiteral("partial")));
        // Opening for writing empties the file, so the previous case's answer is gone. It is
        // closed before the dialog opens, so that the script reads the new one in full.
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write(c.Approved);
        partial.close();
        const int before = PaymentsRecorded();
        // The sequence may have no row before the first receipt. MAX over no rows gives NULL,
        // which COALESCE turns into 0, so the comparison below also holds for the first charge.
        const int receiptBefore = Server.Scalar(QStringLiteral("SELECT COALESCE(MAX(VALUE), 0) FROM SEQUENCES WHERE NAME = "
                                                               "'SEQ_RECEIPT'")).toInt();
        WhenShown<TKalmoraPaymentDialogForm>([visa](TKalmoraPaymentDialogForm *D) {
            D->cbxMethods->ChangeValue(QString::number(visa));
            D->edtAmount->ChangeValue(QStringLiteral("42.50"));
            D->btnOK->click();
        });
        TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
        ASSERT_TRUE(record);
        int incident = DemoIncident;
        const bool posted = record->ProduceIncidentPayment(DemoClient, true, incident, nullptr);
        const int receipt = Server.Scalar(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_RECEIPT'")).toInt();
        // A receipt number is drawn in all three cases, including those that record nothing: the
        // charge was made even where its answer cannot be read.
        EXPECT_GT(receipt, receiptBefore) << "the card was charged";
        if (c.Recorded) {
            EXPECT_TRUE(posted);
            EXPECT_EQ(PaymentsRecorded(), before + 1);
            EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE ID = (SELECT "
                                                                 "MAX(ID) FROM PAYMENT_HEADER)"))),
                      Currency::Parse(QLatin1String(c.Recorded)));
            EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        } else {
            EXPECT_FALSE(posted);
            EXPECT_EQ(PaymentsRecorded(), before) << "no payment of 0";
            // Fatal, because last() below must not be called on an empty list.
            ASSERT_FALSE(Res->Shown.isEmpty());
            const QString shown = Res->Shown.last();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("The card was charged but the payment was not recorded.|")))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("Receipt number: %1").arg(receipt))) << shown.toStdString();
        }
        // Emptied for each case, as the first branch expects no message at all and the second
        // takes the last one.
        Res->Shown.clear();
    }
}

// Also when both parties paid by the same method: the one entry stays chosen
// and OK goes through (it once asked for a method that could not be chosen).
TEST_F(PaymentDialogEndToEnd, ReversingPaymentsOfTwoPartiesKeepsTheirOwnMethods)
{
    const int visa = Method("VISA"), cash = Method("CASH");
    {
        // 30.00 and 12.25 add up to the 42.25 of this reversal. The dialog shows it as a negative
        // amount, and the payment handed back has it positive.
        const int mine = LedgerPayment(DemoClient, cash, "30.00");
        const int insurer = LedgerPayment(DemoPayor, cash, "12.25");
        bool shown = false;
        WhenShown<TKalmoraPaymentDialogForm>([&shown](TKalmoraPaymentDialogForm *D) {
            shown = true;
            EXPECT_EQ(D->windowTitle(), QStringLiteral("Reverse Payment"));
            EXPECT_EQ(D->lblTitle->text(), QStringLiteral("Reverse Payment"));
            EXPECT_EQ(Items(D->cbxMethods), QStringList{QStringLiteral("<Original Methods>=0")});
            EXPECT_FALSE(D->cbxMethods->isEnabled());
            EXPECT_EQ(D->cbxMethods->AsText(), QStringLiteral("<Original Methods>"));
            EXPECT_EQ(D->cbxParties->AsText(), QStringLiteral("<Original Parties>"));
            EXPECT_EQ(D->edtAmount->AsCurrency(), -Currency::Parse(QStringLiteral("42.25")));
            EXPECT_TRUE(D->chkProduceReceipt->isHidden() && D->cbxIncidents->isHidden());
            D->btnOK->click();
        });
        TKalmoraPayment payment;
        TRecordingPaymentDialog dialog;
        // A reversal names its payments by the ids of their lines, joined with commas.
        EXPECT_TRUE(dialog.Refund(QStringLiteral("%1,%2").arg(mine).arg(insurer), payment));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dialog.CardCalls.isEmpty());
        EXPECT_EQ(payment.Amount, Currency::Parse(QStringLiteral("42.25"))) << "as the server gave it";
        // Party 0 and method 0 stand for "the original ones": two parties are taken back at once,
        // so no single id would be right for both lines.
        EXPECT_EQ(payment.PartyID, 0);
        EXPECT_EQ(payment.TypeID, 0);
        EXPECT_TRUE(Res->Shown.isEmpty());
    }
    const int mine = LedgerPayment(DemoClient, visa, "30.00");

    // One party's payment: its method is offered, and "<Original Method>"
    // needs no ledger account; the refund goes back through the card step
    // under the method the payment was made with.
    WhenShown<TKalmoraPaymentDialogForm>([visa](TKalmoraPaymentDialogForm *D) {
        EXPECT_EQ(D->cbxMethods->AsValue(), QString::number(visa));
        // With one payment the caption is in the singular and the entry comes before the actual
        // methods. Its value is 0, which is what the handler chooses below.
        EXPECT_EQ(Items(D->cbxMethods).first(), QStringLiteral("<Original Method>=0"));
        EXPECT_EQ(D->cbxParties->AsText(), QStringLiteral("Ibrahim, Yusuf"));
        D->cbxMethods->ChangeValue(QStringLiteral("0"));
        D->btnOK->click();
    });
    TKalmoraPayment single;
    TRecordingPaymentDialog one;
    ASSERT_TRUE(one.Refund(QString::number(mine), single));
    EXPECT_EQ(single.PartyID, DemoClient);
    // The entry chosen was 0, but the payment comes back with the real method's id, so the card
    // step and whoever posts the reversal know which method to use.
    EXPECT_EQ(single.TypeID, visa);
    EXPECT_EQ(single.Amount, Currency(30));
    // The ledger line was inserted without a card alias, so nothing follows the word.
    EXPECT_EQ(one.CardCalls, QStringList{QStringLiteral("return ")});
}

TEST_F(PaymentDialogEndToEnd, StoredCardsWithoutADefaultPreselectANewCard)
{
    const int visa = Method("VISA");
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL) VALUES (?, ?, "
                               "?, 0)"),
                {InsuredIncident, InsuredClient, DemoPayor});
    // The one card marked as default has no alias, and the two with an alias are not default. The
    // dialog must neither offer the first nor choose one of the others by itself, which leaves
    // "<New Card>".
    Server.Exec(QStringLiteral("INSERT INTO PARTY_XCACCOUNT (PARTY_ID, CARD_TYPE, XC_ACCOUNT, XC_ACCOUNTID, IS_DEFAULT) "
                               "VALUES (?, 'VISA', 'XXXX0005', 'ALIAS5', 'N'), (?, 'VISA', 'XXXX0006', 'ALIAS6', 'N'), "
                               "(?, 'VISA', 'XXXX0007', '', 'Y')"),
                {InsuredClient, InsuredClient, InsuredClient});
    WhenShown<TKalmoraPaymentDialogForm>([visa](TKalmoraPaymentDialogForm *D) {
        EXPECT_EQ(D->cbxParties->AsValue(), QString::number(DemoPayor)) << "the services' payer, not the client";
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency::Parse(QStringLiteral("162.40")));
        EXPECT_TRUE(D->chkProduceInvoiceReceipt->isHidden());
        // Changing the payer refills what hangs on it: the title, the amount due (162.40 becomes
        // 40.60) and the invoice receipt box, which is shown for the client and hidden for the
        // payor.
        D->cbxParties->ChangeValue(QString::number(InsuredClient));
        EXPECT_EQ(D->lblTitle->text(), QStringLiteral("New Payment For Castillo, Diego"));
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency::Parse(QStringLiteral("40.60")));
        EXPECT_FALSE(D->chkProduceInvoiceReceipt->isHidden());
        EXPECT_TRUE(D->cbxMethods->AsValue().isEmpty()) << "no method chosen yet";
        PickFromList(D->cbxMethods, QString::number(visa));
        EXPECT_EQ(D->cbxMethods->AsValue(), QString::number(visa));
        EXPECT_EQ(Items(D->cbxAccounts),
                  (QStringList{"<New Card>=", "XXXX0005=ALIAS5", "XXXX0006=ALIAS6"})) << "a card without alias is left out";
        EXPECT_FALSE(D->cbxAccounts->isHidden());
        EXPECT_EQ(D->cbxAccounts->AsText(), QStringLiteral("<New Card>"));
        D->btnOK->click();
    });
    TKalmoraPayment payment;
    int incident = InsuredIncident, party = InsuredClient;
    TRecordingPaymentDialog dialog;
    ASSERT_TRUE(dialog.PurchaseOrRefund(QString(), false, incident, party, payment));
    // The party is read and written by the call: it comes back as the one chosen when OK was
    // pressed, though the dialog had opened on the payor.
    EXPECT_EQ(party, InsuredClient);
    EXPECT_EQ(payment.PartyID, InsuredClient);
    // "<New Card>" has an empty value, so no alias is handed on and the purchase below is recorded
    // without one.
    EXPECT_TRUE(payment.XCAccountID.isEmpty());
    EXPECT_EQ(dialog.CardCalls, QStringList{QStringLiteral("purchase ")});
}

TEST_F(PaymentDialogEndToEnd, APayorPaysItsServicesOfOneIncident)
{
    const int cash = Method("CASH");
    WhenShown<TKalmoraPaymentDialogForm>([cash](TKalmoraPaymentDialogForm *D) {
        EXPECT_EQ(D->lblTitle->text(), QStringLiteral("New Payment For Prairie Mutual Insurance"));
        EXPECT_FALSE(D->cbxParties->isEnabled());
        EXPECT_TRUE(D->cbxIncidents->isHidden() && D->chkProduceInvoiceReceipt->isHidden());
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency::Parse(QStringLiteral("162.40")));
        D->cbxMethods->ChangeValue(QString::number(cash));
        D->btnOK->click();
    });
    // Through the runner the payor screens use; cash needs no card.
    TKalmoraPayment payment;
    // Filled by the call. The payor's own screens give no incident; it comes back as the one whose
    // services are being paid.
    int incident = 0;
    ASSERT_TRUE(KalmoraBillingDialogs().PartyPayment(nullptr, QString(), DemoPayor, payment, incident));
    EXPECT_EQ(incident, InsuredIncident);
    EXPECT_EQ(payment.PartyID, DemoPayor);
    EXPECT_EQ(payment.Amount, Currency::Parse(QStringLiteral("162.40")));

    // A party owed nothing: the amount waits to be typed.
    WhenShown<TKalmoraPaymentDialogForm>([](TKalmoraPaymentDialogForm *D) {
        // The empty amount keeps OK disabled, and typing one enables it. Cancelling then makes the
        // call answer false.
        EXPECT_TRUE(D->edtAmount->AsValue().isEmpty());
        EXPECT_FALSE(D->btnOK->isEnabled());
        D->edtAmount->ChangeValue(QStringLiteral("10"));
        EXPECT_TRUE(D->btnOK->isEnabled());
        D->btnCancel->click();
    });
    TRecordingPaymentDialog none;
    // This form of the call takes a party's id in place of the flag. The incident still holds
    // InsuredIncident from the call before, so the -1 checked below shows that it is reset.
    EXPECT_FALSE(none.PurchaseOrRefund(QString(), 9301, incident, payment));
    EXPECT_EQ(incident, -1);
}

TEST_F(PaymentDialogEndToEnd, AnotherIncidentBringsItsOwnPayersAndDue)
{
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE) VALUES (9401, ?, "
                               "'Low back', '2026-12-01')"),
                {DemoClient});
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (9501, "
                               "9401, '2026-12-02', '70.00')"));
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (9601, "
                               "9501, ?, '70.00', 'Y')"),
                {DemoPayor});
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL) VALUES "
                               "(9401, ?, ?, 1)"),
                {DemoClient, DemoPayor});
    const int cash = Method("CASH");
    WhenShown<TKalmoraPaymentDialogForm>([cash](TKalmoraPaymentDialogForm *D) {
        // The call passes incident -1. Compare the payment from the client's record, where the
        // incident is given and the box is locked.
        EXPECT_TRUE(D->cbxIncidents->isEnabled()) << "no incident given: the user chooses";
        EXPECT_EQ(D->cbxIncidents->Items()->Count(), 2);
        D->cbxIncidents->ChangeValue(QString::number(DemoIncident));
        EXPECT_EQ(Items(D->cbxParties), QStringList{QStringLiteral("Ibrahim, Yusuf=109")});
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency(156));
        // The payers and the amount are read again for the new incident: from the client alone
        // with 156 to two payers with 70. The payor is preselected because the fee line is charged
        // to it, although the client stands first in the list.
        D->cbxIncidents->ChangeValue(QStringLiteral("9401"));
        EXPECT_EQ(Items(D->cbxParties),
                  (QStringList{"Ibrahim, Yusuf=109", "Prairie Mutual Insurance=241"})) << "the client first";
        EXPECT_EQ(D->cbxParties->AsValue(), QString::number(DemoPayor)) << "the services' payer";
        EXPECT_EQ(D->lblTitle->text(), QStringLiteral("New Payment For Prairie Mutual Insurance"));
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency(70));
        EXPECT_TRUE(D->chkProduceInvoiceReceipt->isHidden());
        D->cbxMethods->ChangeValue(QString::number(cash));
        D->btnOK->click();
    });
    TKalmoraPayment payment;
    int incident = -1, party = DemoClient;
    TRecordingPaymentDialog dialog;
    ASSERT_TRUE(dialog.PurchaseOrRefund(QString(), true, incident, party, payment));
    // Both ids come back as chosen in the dialog, not as passed in: -1 became 9401, and the client
    // became the payor.
    EXPECT_EQ(incident, 9401);
    EXPECT_EQ(party, DemoPayor);
    EXPECT_EQ(payment.Amount, Currency(70));

    // A card step that fails is shown, and nothing is to be posted.
    WhenShown<TKalmoraPaymentDialogForm>([](TKalmoraPaymentDialogForm *D) { D->btnOK->click(); });
    TRecordingPaymentDialog failing;
    failing.CardFailure = QStringLiteral("The card terminal is offline.");
    // The call before changed the incident to 9401, so it is set again.
    incident = DemoIncident;
    // The method is preset through the payment. The handler for this dialog only presses OK, so
    // without a method the call would stop at the missing method and never reach the card step.
    payment.TypeID = cash;
    EXPECT_FALSE(failing.PurchaseOrRefund(QString(), true, incident, party, payment));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().trimmed(), QStringLiteral("Failed to process payment.|The card terminal is offline."));
    Res->Shown.clear();

    // A client with no incident has nothing to pay for: no dialog.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME) VALUES "
                               "(9403, 'PT', 'Nora', 'Lind', 'Lind, Nora')"));
    // A client shares the id of its contact. No INCIDENT row is added, which is the point of this
    // case.
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (9403, 1)"));
    int lastIncident = -1, newClient = 9403;
    // No handler is registered here, so nothing would close a dialog if one opened.
    EXPECT_FALSE(TRecordingPaymentDialog().PurchaseOrRefund(QString(), true, lastIncident, newClient, payment));
    EXPECT_LT(lastIncident, 1);

    // Neither a client nor an incident: the caller's mistake.
    int noIncident = -1, noParty = -1;
    EXPECT_THROW(TRecordingPaymentDialog().PurchaseOrRefund(QString(), true, noIncident, noParty, payment), Exception);
}

// Signed in as a clerk who may only open clients' accounts by payment and
// reverse payments (at every office).
class PaymentReversalEndToEnd : public PaymentDialogEndToEnd
{
protected:
    // Does the whole set-up itself instead of calling the parent's, because the clerk and the
    // clerk's rights must be on the server before signing in. It therefore has to save the runners
    // too: the inherited TearDown puts back whatever Saved holds.
    void SetUp() override
    {
        Saved = KalmoraBillingDialogs();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int clerk =
            Server.AddUser(QStringLiteral("refunds"), QStringLiteral("Refunds#2026"), QStringLiteral("Refunds"), 1);
        const QStringList offices =
            Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u',');
        // Two rights for each location on file, with access and nothing more. The tests of this
        // class must get through with these alone.
        for (const QString &office : offices)
            for (const int right : {10025, 20040})
                Server.SetPrivilege(clerk, office.toInt(), right, KalmoraRightBits::Access);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("refunds"), QStringLiteral("Refunds#2026"), 1));
        RegisterAccountsDialogRunners();
    }
};

// A clerk who may only view the client's account and reverse payments
// reverses the client's Visa payment from his account by payment with
// "<Original Method>": the card program refunds it and the ledger takes the
// payment back under Visa. A card that gives back only part of it leaves the
// payment as it was and says so; a server that records nothing after a
// refund is told with the refunded amount.
TEST_F(PaymentReversalEndToEnd, AClerkReversingACardPaymentWithItsOriginalMethodRefundsTheCard)
{
    InstallCardProgram();
    const int visa = Method("VISA");
    // The first fee line the client himself owes on this incident. The payments below are applied
    // to it, so its paid amount shows whether a reversal took effect.
    const int fee = Server.Scalar(QStringLiteral("SELECT MIN(F.ID) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON "
                                                 "T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ? AND F.PARTY_ID = ?"),
                                  {DemoIncident, DemoClient})
                        .toInt();
    ASSERT_GT(fee, 0);
    // Asks the ledger for the line's paid amount afresh at each call, so the same expression can
    // be compared before the payment, after it and after the reversal.
    const auto paid = [&] {
        Currency amount;
        Server.Run([&](QSqlDatabase &db) { amount = KalmoraPaymentLedger::LineFigures(db, fee).Paid; });
        return amount;
    };
    // The demo data may already have payments on this line, so later checks are made against this
    // figure and not against zero.
    const Currency before = paid();
    // His $30.00 Visa payment of the service.
    const auto payVisa = [&] {
        // Unlike LedgerPayment, this one names the incident and applies its line to the fee. That
        // makes it count in paid() and lets it be found in the client's account for the incident.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED) VALUES (?, ?, ?, 1, "
                                   "'2026-11-20', ?, '30.00', 'Visa at the desk', 'N', 'N')"),
                    {DemoClient, DemoIncident, DemoClient, visa});
        const int header = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                                   "VALUES (?, ?, '30.00', '2026-11-20', 'N')"),
                    {header, fee});
        // Both ids are needed: the header to find the row to expand and to look up its reversal,
        // the line to select what is reversed.
        return std::pair{header, Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT")).toInt()};
    };

    // Reverses the payment line in the client's account by payment with
    // "<Original Method>"; answers whether the dialog showed.
    const auto reverse = [&](int AHeader, int ALine) {
        Manager->ShowModule(QStringLiteral("M_0_4"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                            {DemoClient, DemoIncident});
        auto *view = Manager->ActiveModule()
                         ? qobject_cast<TKalmoraClientActivityByPaymentModuleForm *>(Manager->ActiveModule()->Form())
                         : nullptr;
        EXPECT_TRUE(view) << Res->Shown.join(u'\n').toStdString();
        if (!view)
            return false;
        int row = -1;
        // Two passes are needed. The first expands the payment's own row, type 6, and the second
        // looks for its line, type 2, below it. Expanding changes the rows of the grid, so the
        // second pass starts again from the top with a new count.
        for (int r = 0; r < view->grdPayments->RowCount(); ++r)
            if (const auto *t = view->TransactionOf(r); t && t->TransType == 6 && t->ID == AHeader)
                view->grdPayments->SetExpanded(r, true);
        for (int r = 0; r < view->grdPayments->RowCount(); ++r)
            if (const auto *t = view->TransactionOf(r); t && t->TransType == 2 && t->ID == ALine)
                row = r;
        EXPECT_GE(row, 0) << "the payment's line in his account";
        if (row < 0)
            return false;
        view->grdPayments->SetSelected(row, true);
        // Called with -1 this only asks whether the reversal is allowed. No dialog handler is
        // registered yet; the call that opens the dialog passes no argument.
        EXPECT_TRUE(VarToBool(view->ReversePayments({-1}))) << "the clerk may reverse it";
        bool shown = false;
        WhenShown<TKalmoraPaymentDialogForm>([&shown](TKalmoraPaymentDialogForm *D) {
            shown = true;
            EXPECT_EQ(D->cbxParties->AsText(), QStringLiteral("Ibrahim, Yusuf"));
            D->cbxMethods->ChangeValue(QStringLiteral("0"));
            EXPECT_EQ(D->cbxMethods->AsText(), QStringLiteral("<Original Method>"));
            D->btnOK->click();
        });
        view->ReversePayments({});
        return shown;
    };
    // Counts the reversals still in force. COALESCE is needed because a comparison with a NULL is
    // never true, and a reversal whose VOIDED is not filled would be missed.
    const auto reversalOf = [&](int AHeader) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE REVERSAL_OF = ? AND "
                                            "COALESCE(VOIDED, 'N') <> 'Y'"),
                             {AHeader})
            .toInt();
    };

    // Refunded whole: the card program ran a return of $30, the reversal
    // holds its receipt and answer, under Visa, and the line is paid again
    // what it was before.
    {
        const auto [header, line] = payVisa();
        // The line's paid amount goes up by 30 with the payment and must be back at its first
        // value once the reversal is recorded.
        EXPECT_EQ(paid(), before + Currency(30));
        ASSERT_TRUE(reverse(header, line));
        const QStringList switches = CardSwitches();
        ASSERT_FALSE(switches.isEmpty()) << "the card program ran";
        EXPECT_EQ(switches.first(), QStringLiteral("/TRANSACTIONTYPE:Return"));
        EXPECT_TRUE(switches.contains(QStringLiteral("/AMOUNT:30"))) << switches.join(u' ').toStdString();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        ASSERT_EQ(reversalOf(header), 1);
        const int reversal = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF = ?"), {header}).toInt();
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PAYMENTMETHOD_ID FROM PAYMENT_HEADER WHERE ID = ?"), {reversal}).toInt(),
                  visa);
        EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE ID = ?"), {reversal})),
                  Currency(-30));
        EXPECT_GT(Server.Scalar(QStringLiteral("SELECT RECEIPT_ID FROM PAYMENT_HEADER WHERE ID = ?"), {reversal}).toInt(), 0);
        EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT XC_RESULT FROM PAYMENT_HEADER WHERE ID = ?"), {reversal})
                        .toString()
                        .contains(QStringLiteral("RESULT=SUCCESS")));
        EXPECT_EQ(paid(), before);
    }

    // Refunded $10.00 of the $30.00: nothing reversed, the refund named.
    {
        // A new payment, as the first has been reversed already. It stays in place to the end of
        // the block, since both attempts to reverse it record nothing.
        const auto [header, line] = payVisa();
        QFile partial(CardDir.filePath(QStringLiteral("partial")));
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write("10.00");
        partial.close();
        // The refund before this one left the same /AMOUNT:30 in the file. Removing it means the
        // switch found below can only come from a new run.
        QFile::remove(CardDir.filePath(QStringLiteral("args.txt")));
        ASSERT_TRUE(reverse(header, line));
        // Without the marker the next refund is approved in full again, which the last case needs.
        partial.remove();
        EXPECT_TRUE(CardSwitches().contains(QStringLiteral("/AMOUNT:30")));
        EXPECT_EQ(reversalOf(header), 0);
        // The ledger still counts the whole payment although 10.00 went back to the card. That
        // difference is what the message has to tell the user.
        EXPECT_EQ(paid(), before + Currency(30));
        ASSERT_EQ(Res->Shown.size(), 1);
        EXPECT_TRUE(Res->Shown.first().startsWith(QStringLiteral("The card was refunded but the reversal was not recorded.|")));
        EXPECT_TRUE(Res->Shown.first().contains(QStringLiteral("Refunded amount: $10.00"))) << Res->Shown.first().toStdString();
        Res->Shown.clear();

        // Refunded whole but the server records nothing: the refund named.
        Server.FailFunction(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ReversePayment"),
                            QStringLiteral("The database is locked."));
        // A true answer says that the dialog was shown, not that anything was reversed. The same
        // line can be used again because the partial refund left it as it was.
        EXPECT_TRUE(reverse(header, line));
        Server.ClearFailures();
        EXPECT_EQ(reversalOf(header), 0);
        // Two messages in a fixed order: the server's error first, then the one naming the refund.
        ASSERT_EQ(Res->Shown.size(), 2) << Res->Shown.join(u'#').toStdString();
        EXPECT_EQ(Res->Shown.first().trimmed(), QStringLiteral("System Error|The database is locked."));
        EXPECT_TRUE(Res->Shown.last().startsWith(QStringLiteral("The card was refunded but the reversal was not recorded.|")));
        EXPECT_TRUE(Res->Shown.last().contains(QStringLiteral("Refunded amount: $30.00"))) << Res->Shown.last().toStdString();
        Res->Shown.clear();
    }
}

// A clerk reverses a card payment together with others, of one payer or of
// two: every card payment goes back to its own card (a return of its amount
// by the card program) and its reversal holds that card's receipt; the
// others are taken back under their own methods with none. The server
// records no reversal under a card method that carries no receipt.
TEST_F(PaymentReversalEndToEnd, AReversalRefundsEveryCardPaymentItTakesBackWhateverTheOthersMethods)
{
    InstallCardProgram();
    const int visa = Method("VISA"), mc = Method("MC"), cash = Method("CASH"), cheque = Method("CHEQUE");
    // One check for all four methods: a code without an id gives 0, and that makes the product 0.
    ASSERT_GT(visa * mc * cash * cheque, 0);
    struct TLine
    {
        int Party, Method;
        const char *Amount;
    };
    // The mixes vary the number of payers, the number of cards and whether the card comes first or
    // second, so a refund that looked at the first payment alone would fail some of them.
    const struct
    {
        const char *Mix;
        std::vector<TLine> Lines;
    } cases[] = {
        {"one payer: card and cash", {{DemoClient, visa, "30.00"}, {DemoClient, cash, "12.25"}}},
        {"one payer: card and cheque", {{DemoClient, cheque, "12.25"}, {DemoClient, visa, "30.00"}}},
        {"one payer: two cards", {{DemoClient, visa, "30.00"}, {DemoClient, mc, "12.25"}}},
        {"two payers: card and cash", {{DemoClient, visa, "30.00"}, {DemoPayor, cash, "12.25"}}},
        {"two payers: cheque and card", {{DemoClient, cheque, "30.00"}, {DemoPayor, visa, "12.25"}}},
        {"two payers: two cards", {{DemoClient, visa, "30.00"}, {DemoPayor, mc, "12.25"}}},
    };
    // The account is opened once for all mixes. The payments are handed to it by their ids, so
    // they need not be found or selected in its grid.
    Manager->ShowModule(QStringLiteral("M_0_4"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                        {DemoClient, DemoIncident});
    auto *view = Manager->ActiveModule()
                     ? qobject_cast<TKalmoraClientActivityByPaymentModuleForm *>(Manager->ActiveModule()->Form())
                     : nullptr;
    ASSERT_TRUE(view) << Res->Shown.join(u'\n').toStdString();
    const auto cardMethod = [&](int AMethod) { return AMethod == visa || AMethod == mc; };
    std::cout << "[ mixes ]";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mix);
        std::cout << " " << c.Mix << ";";
        // The lines go to the reversal, while the headers are kept in the same order as c.Lines,
        // so that headers[i] belongs to c.Lines[i] in the checks below.
        TStringList lines;
        QList<int> headers;
        for (const TLine &l : c.Lines) {
            lines.Add(QString::number(LedgerPayment(l.Party, l.Method, l.Amount)));
            // Read straight after the insert, while the payment's header is still the newest one.
            headers << Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
        }
        bool shown = false;
        WhenShown<TKalmoraPaymentDialogForm>([&shown](TKalmoraPaymentDialogForm *D) {
            shown = true;
            EXPECT_EQ(D->cbxMethods->AsValue(), QStringLiteral("0")) << "their own methods";
            D->btnOK->click();
        });
        // Works on the list while it runs the dialog and the refunds; the list is local to this
        // round and outlives the call.
        view->ReversePaymentList(&lines);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();
        QSet<int> receipts;
        for (int i = 0; i < int(c.Lines.size()); ++i) {
            const TLine &l = c.Lines[size_t(i)];
            // The column is filled in for each question, while the condition stays the same. The
            // count is checked first, so the later queries have exactly one row to answer from.
            const QString sql = QStringLiteral("SELECT %1 FROM PAYMENT_HEADER WHERE REVERSAL_OF = ? AND COALESCE(VOIDED, 'N') <> 'Y'");
            ASSERT_EQ(Server.Scalar(sql.arg(QStringLiteral("COUNT(*)")), {headers[i]}).toInt(), 1) << l.Amount;
            EXPECT_EQ(Server.Scalar(sql.arg(QStringLiteral("PAYMENTMETHOD_ID")), {headers[i]}).toInt(), l.Method);
            EXPECT_EQ(Server.Scalar(sql.arg(QStringLiteral("PARTY_ID")), {headers[i]}).toInt(), l.Party);
            // Each payment gets a reversal of its own for its own amount: -30.00 and -12.25, not
            // one of -42.25.
            EXPECT_EQ(VarToCurrency(Server.Scalar(sql.arg(QStringLiteral("AMOUNT")), {headers[i]})),
                      -Currency::Parse(QLatin1String(l.Amount)));
            const int receipt = Server.Scalar(sql.arg(QStringLiteral("COALESCE(RECEIPT_ID, 0)")), {headers[i]}).toInt();
            if (cardMethod(l.Method)) {
                EXPECT_GT(receipt, 0) << "the card was given back " << l.Amount;
                EXPECT_TRUE(Server.Scalar(sql.arg(QStringLiteral("XC_RESULT")), {headers[i]})
                                .toString()
                                .contains(QStringLiteral("RESULT=SUCCESS")));
                // A set drops duplicates, so two cards refunded under one receipt number would
                // leave it smaller than the number of card payments.
                receipts << receipt;
            } else {
                EXPECT_EQ(receipt, 0) << "no card for " << l.Amount;
            }
        }
        // For "two cards" this expects two receipts, and for "cheque and card" one.
        EXPECT_EQ(receipts.size(), int(std::count_if(c.Lines.begin(), c.Lines.end(),
                                                     [&](const TLine &l) { return cardMethod(l.Method); })))
            << "a return per card payment";
    }
    std::cout << "\n";

    // A reversal of a card payment sent without its card's receipt: refused,
    // nothing recorded.
    const int line = LedgerPayment(DemoClient, visa, "18.00");
    const int header = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
    // Both server functions must refuse it, the one for a single payment and the one for several,
    // here given the same one line and the same arguments.
    for (const QString &function : {QStringLiteral("ReversePayment"), QStringLiteral("ReversePayments")}) {
        EXPECT_ANY_THROW(Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), function,
                                       {QString::number(line), QDate::currentDate(), 0, QStringLiteral("Refund"), 0,
                                        QString(), 1}));
        Res->Shown.clear();
        // Voided reversals are counted here too, unlike above, so this means that no reversal row
        // of any kind was written.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE REVERSAL_OF = ?"), {header}).toInt(), 0);
    }
}
