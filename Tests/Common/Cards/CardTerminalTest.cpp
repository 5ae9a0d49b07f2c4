// Card payments through the card-terminal program: a small shell script in a
// folder with a blank in its name stands in for the program, records the
// arguments it got and copies a prepared answer to the result file.
#include "../Billing/FakeResources.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "KalmoraXCharge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Heading of the error messages a purchase shows, worded for both kinds of card. The /TITLE:
// switch given to the program names one kind instead, such as "Kalmora Credit Card Purchase".
const QString Title = QStringLiteral("Kalmora Debit/Credit Card Purchase");

// Runs TKalmoraCardPayments against faked queries and a real child process. The DetectXCharge row
// tells it which program, login, card type and result folder to use, the script leaves its
// arguments in args.txt, and reply.txt becomes the result file. gtest builds a new fixture for
// each test, so receipts start again and the folders are empty.
class CardTerminal : public ::testing::Test
{
protected:
    // Deletes the folder with its content when the fixture goes, so args.txt, reply.txt and the
    // sleep marker last for one test. Within a test they stay until they are overwritten.
    QTemporaryDir Temp;
    QString ProgramDir, Program, ResultDir;
    TFakeResources Res;
    // Card type in the DetectXCharge row. It is read when the query runs, so a test may change it
    // after SetUp. Empty or blank text means no card processing, and XCDebitCard selects the debit
    // transactions.
    QString XCType = QStringLiteral("VISA");
    // When false, the query still answers a table with its columns, but without a row.
    bool DetectRow = true;
    // Last receipt number handed out. GetValue raises it before answering, so the first charge of
    // a test gets 77, the second 78.
    int Receipts = 76;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(Temp.isValid());
        ProgramDir = Temp.filePath(QStringLiteral("card program"));
        // This folder has a blank as well, because its path travels inside the /RESULTFILE:
        // argument and must arrive there as one piece.
        ResultDir = Temp.filePath(QStringLiteral("result files"));
        QDir().mkpath(ProgramDir);
        QDir().mkpath(ResultDir);
        Program = ProgramDir + QStringLiteral("/open edge.sh");
        // args.txt is emptied first, so it shows the latest run alone, one argument per line. The
        // arguments are written before the optional sleep and can be read even when the program is
        // stopped. Without reply.txt no result file appears, and the closing exit 0 keeps that
        // failed test from becoming the exit status.
        WriteFile(Program, "#!/bin/sh\n"
                           "here=\"$(dirname \"$0\")\"\n"
                           ": > \"$here/args.txt\"\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args.txt\"; done\n"
                           "[ -f \"$here/sleep\" ] && sleep 30\n"
                           "for a in \"$@\"; do case \"$a\" in /RESULTFILE:*) rf=\"${a#/RESULTFILE:}\";; esac; done\n"
                           "[ -f \"$here/reply.txt\" ] && cp \"$here/reply.txt\" \"$rf\"\n"
                           "exit 0\n");
        // The file must be executable to be started as a program, and readable because the shell
        // named in its first line opens it.
        QFile::setPermissions(Program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The ID goes into the DetectXCharge query as UserID, the name to the program as
        // /CLERK:jane doe.
        Res.User()->SetID(3);
        Res.User()->SetName(QStringLiteral("jane doe"));
        // Capturing this instead of copies lets a test change XCType or DetectRow between two
        // charges. The values in the row must stand in the order of the columns listed below it.
        Res.Queries["DetectXCharge"] = [this](const QStringList &, const QVariantList &) -> TDataSet * {
            std::vector<QVariantList> rows;
            if (DetectRow)
                rows.push_back({Program, QStringLiteral("xcuser"), QStringLiteral("s3cret"), XCType, ResultDir});
            return PendingTable({{"XC_EXECUTABLE", ftString},
                                 {"XC_USERNAME", ftString},
                                 {"XC_PASSWORD", ftString},
                                 {"XC_TYPE", ftString},
                                 {"XC_RESULTFOLDER", ftString}},
                                rows);
        };
        Res.Values["GetValue"] = [this](const QVariantList &) { return QVariant(++Receipts); };
        // One name=number pair per line, parted by CR LF. VISA gives method 5 and XCDebitCard
        // method 9, while MasterCard has a value that is no number, for the test of a mapping that
        // cannot be used.
        Res.Values["XChargeMappings"] = [](const QVariantList &) {
            return QVariant(QStringLiteral("VISA=5\r\nXCDebitCard=9\r\nMasterCard=x"));
        };
    }

    // Opening with WriteOnly cuts an existing file to nothing, so a shorter text leaves no rest of
    // a longer one. Without the Text flag, CR LF and LF reach the file as given. A failed ASSERT
    // leaves this function but not its caller.
    static void WriteFile(const QString &name, const QByteArray &text)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Must be called before the charge, since the script copies the file while it runs. The same
    // answer serves later charges of the test until it is replaced.
    void Reply(const QByteArray &text) { WriteFile(ProgramDir + QStringLiteral("/reply.txt"), text); }
    // Arguments of the latest run, or an empty list when the program has not run in this test,
    // which is how tests prove that nothing was started.
    QStringList Args() const
    {
        QFile f(ProgramDir + QStringLiteral("/args.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // The line end after the last argument leaves an empty piece behind the split. Removing
        // empty pieces drops it, and would also hide an empty argument.
        lines.removeAll(QString());
        return lines;
    }
    // The name the driver builds from the receipt number: receipt 77 gives XCResult77.txt in the
    // result folder.
    QString ResultFile(int receipt) const { return ResultDir + QStringLiteral("/XCResult%1.txt").arg(receipt); }

    // Method 2 and party 40 come back in the recorded query arguments. Method 2 differs from the
    // mapped 5 and 9, so a changed TypeID shows that a mapping was applied.
    TKalmoraPayment Payment(const QString &amount)
    {
        TKalmoraPayment p;
        p.PartyID = 40;
        p.TypeID = 2;
        p.Amount = Currency::Parse(amount);
        return p;
    }
};

// Having no card to process counts as success: the call returns true, leaves the payment as it was
// and takes no number from the sequence. A zero amount, an empty or blank card type and a missing
// row each lead there.
TEST_F(CardTerminal, NoCardProcessingDrawsNoReceipt)
{
    struct
    {
        const char *Amount;
        const char *Type;
        bool Row;
    } cases[] = {{"0", "VISA", true}, {"10", "", true}, {"10", "  ", true}, {"10", "VISA", false}};
    for (const auto &c : cases) {
        // The record of calls grows over the whole test, so it is emptied to let the GetValue
        // check speak for this case alone.
        Res.Calls.clear();
        XCType = QLatin1String(c.Type);
        DetectRow = c.Row;
        TKalmoraPayment p = Payment(QLatin1String(c.Amount));
        TKalmoraCardPayments cards(&Res);
        EXPECT_TRUE(cards.XChargePurchase(p)) << c.Amount << c.Type;
        EXPECT_TRUE(Res.CallsOf("GetValue").empty()) << c.Amount << c.Type;
        EXPECT_TRUE(Res.Messages.empty());
        EXPECT_EQ(p.ReceiptID, 0);
        EXPECT_EQ(p.TypeID, 2);
        EXPECT_TRUE(Args().isEmpty());
    }
    // The check asks for the payment's method and party and the signed-in user.
    Res.Calls.clear();
    // With an empty type the return stops after the query, which leaves exactly one recorded call
    // to look at.
    XCType.clear();
    TKalmoraPayment p = Payment("10");
    TKalmoraCardPayments(&Res).XChargeReturn(p);
    ASSERT_EQ(Res.CallsOf("DetectXCharge").size(), 1u);
    const TFakeCall call = Res.CallsOf("DetectXCharge")[0];
    EXPECT_EQ(call.Params, (QStringList{"PaymentMethodID", "PartyID", "UserID"}));
    EXPECT_EQ(call.Args, (QVariantList{2, 40, 3}));
}

TEST_F(CardTerminal, CreditPurchaseWithoutStoredCard)
{
    // The brand is written "Visa" while the mapping says "VISA", and the lines end in CR LF.
    const QByteArray reply = "RESULT=Success\r\nACCOUNTTYPE=Visa\r\nACCOUNT=XXXXXXXXXXXX1111\r\nNAME=JANE Q CLIENT\r\n"
                             "EXPIRATION=1228\r\nXCACCOUNTID=XAW9911\r\nAPPROVEDAMOUNT=12.50\r\n";
    Reply(reply);
    TKalmoraPayment p = Payment("12.5");
    TKalmoraCardPayments cards(&Res);
    ASSERT_TRUE(cards.XChargePurchase(p));

    // The lists are compared whole, so order counts too. The amount loses its trailing zero, and
    // since the payment has no stored account the program is asked for one with /GETXCACCOUNTID.
    const QStringList expected{"/TRANSACTIONTYPE:Purchase", "/LOCKTRANTYPE", "/AMOUNT:12.5", "/LOCKAMOUNT",
                               "/GETXCACCOUNTID", "/STAYONTOP", "/SMARTAUTOPROCESS", "/AUTOCLOSE", "/HIDEMAINMENU",
                               "/HIDETOOLBAR", "/SMALLWINDOW", "/TITLE:Kalmora Credit Card Purchase",
                               "/NORESULTDIALOG", "/RECEIPT:77", "/CLERK:jane doe", "/USERID:xcuser",
                               "/PASSWORD:s3cret", "/RESULTFILE:" + ResultFile(77), "/HIDECLERKFIELD",
                               "/HIDERECEIPTFIELD", "/HIDEZIPFIELD", "/HIDEADDRESSFIELD"};
    EXPECT_EQ(Args(), expected);
    EXPECT_FALSE(QFile::exists(ResultFile(77))) << "the answer is removed once read";

    EXPECT_EQ(p.Amount, Currency::Parse("12.5"));
    EXPECT_EQ(p.TypeID, 5) << "a mixed-case brand matches the upper-case mapping";
    EXPECT_EQ(p.Account, "XXXXXXXXXXXX1111");
    EXPECT_EQ(p.AccountName, "JANE Q CLIENT");
    EXPECT_EQ(p.Expiration, "1228");
    EXPECT_EQ(p.XCAccountID, "XAW9911");
    EXPECT_EQ(p.ReceiptID, 77);
    // The answer is kept on the payment unchanged, line ends included, beside the fields read from
    // it.
    EXPECT_EQ(p.XCResult, QString::fromLatin1(reply));
    EXPECT_TRUE(Res.Messages.empty());
    ASSERT_EQ(Res.CallsOf("GetValue").size(), 1u);
    // One call asking for 1 value of SEQ_RECEIPT: a charge takes a single number.
    EXPECT_EQ(Res.CallsOf("GetValue")[0].Args, (QVariantList{"SEQ_RECEIPT", 1}));
    ASSERT_EQ(Res.CallsOf("XChargeMappings").size(), 1u);
    // The mapping is asked for with the payment's original method 2, before TypeID becomes 5.
    EXPECT_EQ(Res.CallsOf("XChargeMappings")[0].Args, (QVariantList{2}));
}

TEST_F(CardTerminal, MissingResultFileFailsAndStillUsesTheReceipt)
{
    // No reply is prepared, so the script runs and ends normally without writing a result file.
    TKalmoraPayment p = Payment("30");
    p.XCAccountID = QStringLiteral("STORED1");
    EXPECT_FALSE(TKalmoraCardPayments(&Res).XChargePurchase(p));
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Kind, int(mtError));
    EXPECT_EQ(Res.Messages[0].Title, Title);
    EXPECT_EQ(Res.Messages[0].Instruction, "Transaction not completed");
    EXPECT_EQ(Res.Messages[0].Content, "Can't find result file: " + ResultFile(77));
    // The number is drawn before the program starts because it is part of the arguments and of the
    // file name. A failed charge therefore uses up 77, while the payment's own ReceiptID stays 0.
    EXPECT_EQ(Receipts, 77);
    EXPECT_EQ(p.Amount, Currency(30));
    EXPECT_EQ(p.ReceiptID, 0);
    EXPECT_TRUE(Args().contains("/XCACCOUNTID:STORED1"));

}

TEST_F(CardTerminal, MissingResultFileAnswersTwoLines)
{
    // The driver's own answer for a missing file: two lines parted by CR LF,
    // for every transaction kind, whose description reads back whole.
    struct
    {
        const char *Name;
        bool Return, Debit;
        // Goes into the name of the awaited file, so each case expects another path, from
        // XCResult5.txt to XCResult123456.txt.
        QString Receipt;
    } cases[] = {
        {"credit purchase", false, false, "5"},
        {"debit purchase", false, true, "6"},
        {"credit return", true, false, "17"},
        {"debit return", true, true, "123456"},
    };
    for (const auto &c : cases) {
        // The client is driven directly here, without the payment class, so it needs its program,
        // folder and receipt set by hand before a transaction.
        TKalmoraXChargeClient client("u", "p", "c");
        client.SetExecutable(Program);
        client.SetResultFileFolder(ResultDir);
        client.SetReceiptID(c.Receipt);
        const QString answer =
            c.Return ? client.Return(c.Debit, "", Currency(1)) : client.Purchase(c.Debit, "", Currency(1));
        const QString path = ResultFile(c.Receipt.toInt());
        EXPECT_EQ(answer, "RESULT=FAILED\r\nDESCRIPTION=Can't find result file: " + path) << c.Name;
        TKalmoraCardReply reply;
        EXPECT_FALSE(client.CheckResult(answer, reply)) << c.Name;
        EXPECT_EQ(reply.Error, "Can't find result file: " + path) << c.Name;
    }
}

// The sign stays on our side: -25.00 is sent as /AMOUNT:25, the program approves 25.00, and the
// payment is recorded as -25. For a debit card the account ID in the answer is ignored and the
// stored one is cleared.
TEST_F(CardTerminal, DebitRefundKeepsTheNegativeAmount)
{
    XCType = QStringLiteral("XCDebitCard");
    // Lines parted by LF alone are read as well as those with CR LF.
    Reply("RESULT=SUCCESS\nACCOUNTTYPE=Interac\nACCOUNT=XXXX4242\nAPPROVEDAMOUNT=25.00\nXCACCOUNTID=IGNORED\n");
    TKalmoraPayment p = Payment("-25.00");
    p.XCAccountID = QStringLiteral("OLD");
    ASSERT_TRUE(TKalmoraCardPayments(&Res).XChargeReturn(p));
    EXPECT_EQ(p.Amount, Currency(-25));
    EXPECT_EQ(p.TypeID, 9) << "a debit card maps through XCDebitCard";
    EXPECT_TRUE(p.XCAccountID.isEmpty());
    const QStringList args = Args();
    // Guards the indexing below: args[2] must exist before it is read.
    ASSERT_GE(args.size(), 3);
    EXPECT_EQ(args[0], "/TRANSACTIONTYPE:DebitReturn");
    EXPECT_EQ(args[2], "/AMOUNT:25");
    EXPECT_TRUE(args.contains("/TITLE:Kalmora Debit Card Return"));
}

// The switch lists come from static functions and no program is started. A credit purchase with a
// stored account sends that account, /AUTOPROCESS and /RECURRING in place of /GETXCACCOUNTID,
// while a debit purchase leaves the account out.
TEST_F(CardTerminal, SwitchesOfEachTransaction)
{
    const Currency amount = Currency::Parse("100.00");
    struct
    {
        QStringList Switches;
        QStringList Has, HasNot;
    } cases[] = {
        {TKalmoraXChargeClient::PurchaseSwitches(false, "XC9", amount),
         {"/AMOUNT:100", "/XCACCOUNTID:XC9", "/AUTOPROCESS", "/RECURRING", "/TITLE:Kalmora Credit Card Purchase"},
         {"/GETXCACCOUNTID"}},
        {TKalmoraXChargeClient::PurchaseSwitches(true, "XC9", amount),
         {"/TRANSACTIONTYPE:DebitPurchase", "/LOCKCASHBACK", "/TITLE:Kalmora Debit Card Purchase"},
         {"/XCACCOUNTID:XC9", "/RECURRING"}},
        {TKalmoraXChargeClient::ReturnSwitches(false, "XC9", amount),
         {"/TRANSACTIONTYPE:Return", "/XCACCOUNTID:XC9", "/AUTOPROCESS", "/TITLE:Kalmora Credit Card Return"},
         {"/SMARTAUTOPROCESS"}},
        {TKalmoraXChargeClient::ReturnSwitches(false, "", amount), {"/TRANSACTIONTYPE:Return"}, {"/XCACCOUNTID:"}},
    };
    for (const auto &c : cases) {
        for (const QString &s : c.Has)
            EXPECT_TRUE(c.Switches.contains(s)) << s.toStdString();
        for (const QString &s : c.HasNot)
            EXPECT_FALSE(c.Switches.contains(s)) << s.toStdString();
    }
    // The amount text has no trailing zeros and no group separators: 12.50 becomes 12.5 and
    // 1234.5600 becomes 1234.56.
    EXPECT_EQ(XChargeAmountText(Currency::Parse("12.50")), "12.5");
    EXPECT_EQ(ZariruDariredAmountText(Currency::Parse("1234.5600")), "1234.56");
}

TEST_F(CardTerminal, MissingProgramOrFolderAndAHungProgram)
{
    TKalmoraPayment p = Payment("10");
    TKalmoraCardPayments cards(&Res);
    // An override wins over the path in the DetectXCharge row, and clearing it brings the row's
    // value back. Each override is set alone, so each message has one cause.
    cards.ExecFileOverride = Temp.filePath(QStringLiteral("none.sh"));
    EXPECT_FALSE(cards.XChargePurchase(p));
    cards.ExecFileOverride.clear();
    cards.ResultFolderOverride = Temp.filePath(QStringLiteral("gone"));
    EXPECT_FALSE(cards.XChargePurchase(p));
    ASSERT_EQ(Res.Messages.size(), 2u);
    EXPECT_EQ(Res.Messages[0].Instruction, "OpenEdge does not exist!");
    EXPECT_EQ(Res.Messages[0].Content, Temp.filePath(QStringLiteral("none.sh")));
    EXPECT_EQ(Res.Messages[1].Instruction, "OpenEdge result file folder does not exist!");
    // Both refusals come before the start of the program, so the script has recorded nothing.
    EXPECT_TRUE(Args().isEmpty());

    // The clerk's program is waited for however long it stays open: an
    // approval may come at any time. Only an explicit limit stops it.
    EXPECT_EQ(cards.TerminalTimeout, 0);
    EXPECT_EQ(TKalmoraXChargeClient(QString(), QString(), QString()).Timeout(), 0);
    cards.ResultFolderOverride.clear();
    cards.TerminalTimeout = 1;
    // The marker makes the script sleep 30 seconds against a limit of 1. The approval prepared
    // next would be copied only after that sleep, so the charge must end by the limit and not by
    // an answer.
    WriteFile(ProgramDir + QStringLiteral("/sleep"), "");
    Reply("RESULT=SUCCESS\nAPPROVEDAMOUNT=10\n");
    EXPECT_FALSE(cards.XChargePurchase(p));
    ASSERT_EQ(Res.Messages.size(), 3u);
    EXPECT_EQ(Res.Messages[2].Instruction, "Transaction not completed");
    EXPECT_TRUE(Res.Messages[2].Content.contains("did not finish within 1 seconds")) << Res.Messages[2].Content.toStdString();
    EXPECT_EQ(p.Amount, Currency(10));
}

TEST_F(CardTerminal, ResultFileReading)
{
    // One reply object serves all three calls, which shows that CheckResult clears what the call
    // before left: "Insufficient funds" is gone after the second. On a refusal the account is not
    // filled in, though the text has one.
    TKalmoraCardReply r;
    EXPECT_FALSE(TKalmoraXChargeClient::CheckResult("RESULT=DECLINED\nDESCRIPTION=Insufficient funds\nACCOUNT=1", r));
    EXPECT_EQ(r.Error, "Insufficient funds");
    EXPECT_TRUE(r.AccountNo.isEmpty());
    EXPECT_FALSE(TKalmoraXChargeClient::CheckResult("", r));
    EXPECT_TRUE(r.Error.isEmpty()) << "a refusal without text shows nothing";
    // Keys and the result word are matched without regard to case, an unreadable amount becomes
    // zero, and a line is split at its first equals sign, so the name keeps "A=B".
    EXPECT_TRUE(TKalmoraXChargeClient::CheckResult("result=success\r\napprovedamount=n/a\r\nname=A=B", r));
    EXPECT_EQ(r.Amount, Currency());
    EXPECT_EQ(r.AccountName, "A=B");
}

TEST_F(CardTerminal, UnmappedBrandKeepsTheMethodAndAFailedMappingStillRecords)
{
    Reply("RESULT=SUCCESS\nACCOUNTTYPE=Discover\nAPPROVEDAMOUNT=10\nXCACCOUNTID=D1\n");
    TKalmoraPayment p = Payment("10");
    // The mapping has no line for Discover, so method 2 stays and the charge still succeeds.
    ASSERT_TRUE(TKalmoraCardPayments(&Res).XChargePurchase(p));
    EXPECT_EQ(p.TypeID, 2);

    // "MasterCard=x" is no number: no change either.
    Reply("RESULT=SUCCESS\nACCOUNTTYPE=MASTERCARD\nAPPROVEDAMOUNT=10\n");
    ASSERT_TRUE(TKalmoraCardPayments(&Res).XChargePurchase(p));
    EXPECT_EQ(p.TypeID, 2);

    // The card was charged: a mapping the server cannot answer keeps the method.
    Res.Values.erase("XChargeMappings");
    Reply("RESULT=SUCCESS\nACCOUNTTYPE=VISA\nAPPROVEDAMOUNT=10\n");
    ASSERT_TRUE(TKalmoraCardPayments(&Res).XChargePurchase(p));
    EXPECT_EQ(p.TypeID, 2);
    // Three approved charges ran in this test, each with its own number: 77, 78, 79.
    EXPECT_EQ(p.ReceiptID, 79);
}

} // namespace

// An approved charge is never dropped: an amount written with a currency sign
// or group separators is read, and one that cannot be read (or none) leaves
// the payment unrecorded and says the card was charged.
TEST_F(CardTerminal, AnApprovedChargeIsReadOrReportedAsChargedButNotRecorded)
{
    struct
    {
        // The whole line as the program would write it. Empty text means an answer without any
        // approved amount.
        const char *Approved;
        bool Recorded;
        // Amount expected on the payment afterwards. The third case asks for 42.5 and is approved
        // for 1,042.50, which shows that a recorded payment takes the approved amount. In the
        // unrecorded cases the 42.5 asked for is still there.
        const char *Amount;
    } cases[] = {
        {"APPROVEDAMOUNT=42.50\n", true, "42.5"},
        {"APPROVEDAMOUNT=$42.50\n", true, "42.5"},
        {"APPROVEDAMOUNT= 1,042.50 \n", true, "1042.5"},
        {"APPROVEDAMOUNT=forty\n", false, "42.5"},
        {"", false, "42.5"},
    };
    for (const auto &c : cases) {
        // The fake collects messages over the whole loop, so they are cleared to count those of
        // one case.
        Res.Messages.clear();
        Reply(QByteArray("RESULT=SUCCESS\nACCOUNTTYPE=VISA\n") + c.Approved);
        TKalmoraPayment p = Payment("42.5");
        EXPECT_EQ(TKalmoraCardPayments(&Res).XChargePurchase(p), c.Recorded) << c.Approved;
        EXPECT_EQ(p.Amount, Currency::Parse(QLatin1String(c.Amount))) << c.Approved;
        if (c.Recorded) {
            EXPECT_TRUE(Res.Messages.empty()) << c.Approved;
        } else {
            ASSERT_EQ(Res.Messages.size(), 1u) << c.Approved;
            EXPECT_EQ(Res.Messages[0].Instruction, "The card was charged but the payment was not recorded.");
        }
    }
}
