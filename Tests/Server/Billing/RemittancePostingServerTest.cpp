// The posting of an 835 remittance batch ("EDI835_RemittanceByClient") as
// the server decides it, whatever rows a client saved: a payment books once
// whatever the interchange, a batch saved half or with amounts the ledger
// cannot take posts nothing, the lines must add up to the payment unless the
// user accepts the difference, a negative payment books only as the reversal
// of the posting it names, the ledger's office is the signed-in one, and a
// batch posts in parts that a later call goes on with.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Billing/KalmoraServer.Remittance.h"
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraRemittance.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace RemittancePostingServerTestLocal {

const QString Operation = QStringLiteral("SERVICE_OPERATION");
// Harold Evans's claimed evaluation and exercise (Summit Ridge Health, 275).
constexpr int Evaluation = 910010, Exercise = 910020;

struct TLine
{
    QString Control; // REF*6R; empty: none (the row keeps its own ID)
    QString Claim = QStringLiteral("360"), Status = QStringLiteral("1");
    QString Paid, Billed, WriteOff = QStringLiteral("0");
    int Service = 0;
    bool AdjustmentSaved = true;
    int Group = 0; // the payment it belongs to; 0: the batch's own
    QString FeeCode; // SVC01's procedure code; empty: the fee's own
};

class RemittancePostingServer : public TDemoServerTest
{
protected:
    int NextID = 60000000;

    // A batch of one payment group (trace, BPR amount; the lines the file
    // gives it, ALineCount, all of them when -1) with its lines, saved through
    // the field sets as a client saves them.
    int Store(const QString &ATrace, const QString &AAmount, const QList<TLine> &ALines, int ALineCount = -1)
    {
        const int batch = ++NextID, group = ++NextID;
        std::unique_ptr<TDataSet> g(Client->OpenQuery(Operation, QStringLiteral("REMITTANCE_GROUP"), QStringList(), QVariantList()));
        std::unique_ptr<TDataSet> r(Client->OpenQuery(Operation, QStringLiteral("REMITTANCE"), QStringList(), QVariantList()));
        std::unique_ptr<TDataSet> a(
            Client->OpenQuery(Operation, QStringLiteral("REMITTANCE_ADJUSTMENT"), QStringList(), QVariantList()));
        const auto set = [](TDataSet *ARows, const char *AField, const QVariant &AValue) {
            ARows->FieldByName(QLatin1String(AField))->SetValue(AValue);
        };
        const auto money = [](TDataSet *ARows, const char *AField, const QString &AValue) {
            ARows->FieldByName(QLatin1String(AField))->SetAsCurrency(Currency::Parse(AValue));
        };
        const int cheque = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CHEQUE'")).toInt();
        const int wo = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'WO'")).toInt();
        g->Append();
        set(g.get(), "ID", group);
        set(g.get(), "BATCH_ID", batch);
        set(g.get(), "PAYMENTMETHOD_ID", cheque);
        set(g.get(), "PAYMENT_DATE", QDate(2026, 7, 1).startOfDay());
        set(g.get(), "DESCRIPTION", ATrace);
        set(g.get(), "CHECK_NO", ATrace);
        set(g.get(), "PAYER_ID", QStringLiteral("1999999999"));
        set(g.get(), "CHECK_DATE", QDate(2026, 7, 1).startOfDay());
        money(g.get(), "AMOUNT", AAmount);
        set(g.get(), "LINE_COUNT", ALineCount < 0 ? int(ALines.size()) : ALineCount);
        g->Post();
        int lineNo = 0;
        for (const TLine &l : ALines) {
            const int id = ++NextID;
            r->Append();
            set(r.get(), "ID", id);
            set(r.get(), "BATCH_ID", batch);
            set(r.get(), "GROUP_ID", l.Group > 0 ? l.Group : group);
            set(r.get(), "REFERENCE_NO", l.Control.isEmpty() ? QString::number(id) : l.Control);
            if (!l.Control.isEmpty()) {
                set(r.get(), "PAYOR_ID", 275);
                set(r.get(), "SERVICETRANSACTION_ID", l.Service);
            }
            set(r.get(), "FILE_NUMBER", l.Claim);
            set(r.get(), "CLAIM_STATUS", l.Status);
            set(r.get(), "LAST_NAME", QStringLiteral("EVANS"));
            set(r.get(), "FIRST_NAME", QStringLiteral("HAROLD"));
            set(r.get(), "FEE_CODE", !l.FeeCode.isEmpty()    ? l.FeeCode
                                     : l.Service == 91001 ? QStringLiteral("97161")
                                                          : QStringLiteral("97110"));
            set(r.get(), "SERVICE_DATE", QDate(2026, 6, l.Service == 91001 ? 3 : 17).startOfDay());
            money(r.get(), "AMOUNT", l.Paid);
            money(r.get(), "BILLED_AMOUNT", l.Billed);
            money(r.get(), "WRITE_OFF", l.WriteOff);
            money(r.get(), "CLIENT_RESPONSIBILITY", QStringLiteral("0"));
            set(r.get(), "LINE_NO", ++lineNo);
            r->Post();
            if (l.WriteOff != QLatin1String("0") && l.AdjustmentSaved) {
                a->Append();
                set(a.get(), "ID", ++NextID);
                set(a.get(), "REMITTANCE_ID", id);
                set(a.get(), "PAYMENTMETHOD_ID", wo);
                money(a.get(), "AMOUNT", l.WriteOff);
                set(a.get(), "REASON_CODE", QStringLiteral("45"));
                set(a.get(), "LINE_NO", lineNo);
                a->Post();
            }
        }
        Client->ApplyChange(Operation + QStringLiteral(".REMITTANCE_GROUP"), g.get());
        Client->ApplyChange(Operation + QStringLiteral(".REMITTANCE"), r.get());
        Client->ApplyChange(Operation + QStringLiteral(".REMITTANCE_ADJUSTMENT"), a.get());
        LastGroup = group;
        return batch;
    }
    int LastGroup = 0;

    QVariant Post(int ABatch, const QString &AInterchange, const QString &AAccept = QStringLiteral("N"), int AMost = 0)
    {
        return Client->CallFunc(Operation, QStringLiteral("EDI835_RemittanceByClient"),
                                {ABatch, AInterchange, QStringLiteral("N"), 999, AAccept, AMost});
    }

    // The ledger as the account views total it: live payment and write-off
    // lines on the two charge lines, unapplied money, headers and their sum.
    QString Ledger()
    {
        return Server
            .Scalar(QStringLiteral(
                "SELECT (SELECT TOTAL(P.AMOUNT) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                "P.TRANSACTIONFEE_ID = %1 AND H.WRITE_OFF = 'N') || '/' || (SELECT TOTAL(P.AMOUNT) FROM PAYMENT P JOIN "
                "PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID = %1 AND H.WRITE_OFF = 'Y') || '/' || "
                "(SELECT TOTAL(P.AMOUNT) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                "P.TRANSACTIONFEE_ID = %2 AND H.WRITE_OFF = 'N') || '/' || (SELECT TOTAL(P.AMOUNT) FROM PAYMENT P WHERE "
                "P.TRANSACTIONFEE_ID IS NULL AND COALESCE(P.DELETED, 'N') <> 'Y') || '/' || (SELECT COUNT(*) || ':' || "
                "TOTAL(AMOUNT) FROM PAYMENT_HEADER)")
                        .arg(Evaluation)
                        .arg(Exercise))
            .toString();
    }

    QString States(int ABatch)
    {
        return Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(APPLIED, '-'), '') FROM (SELECT APPLIED FROM REMITTANCE WHERE "
                                   "BATCH_ID = ? ORDER BY LINE_NO)"),
                    {ABatch})
            .toString();
    }

    static TLine Paid(int AService, const char *APaid, const char *ABilled, const char *AWriteOff, bool AControl = true)
    {
        TLine l;
        l.Service = AService;
        l.Control = AControl ? QStringLiteral("P275S%1").arg(AService) : QString();
        l.Paid = QLatin1String(APaid);
        l.Billed = QLatin1String(ABilled);
        l.WriteOff = QLatin1String(AWriteOff);
        return l;
    }
};

} // namespace RemittancePostingServerTestLocal

using RemittancePostingServerTestLocal::RemittancePostingServer;
using RemittancePostingServerTestLocal::TLine;

TEST_F(RemittancePostingServer, APaymentBooksOnceWhateverTheInterchangeAndWhetherTheLinesCarryAControlNumber)
{
    for (const bool control : {true, false}) {
        SCOPED_TRACE(control ? "with REF*6R" : "without REF*6R");
        const QString trace = control ? QStringLiteral("CHK700") : QStringLiteral("CHK701");
        const QList<TLine> lines{Paid(91001, "40.00", "110.00", "0", control), Paid(91002, "30.00", "45.00", "5.00", control)};
        const QString before = Ledger();
        const int first = Store(trace, QStringLiteral("70.00"), lines);
        EXPECT_EQ(Post(first, QStringLiteral("000000701")).toInt(), 0);
        EXPECT_EQ(States(first), QStringLiteral("YY"));
        const QString posted = Ledger();
        EXPECT_NE(posted, before);
        // The same payment again: another interchange, none, and the same
        // remittance again, which is refused before anything of it posts and
        // keeps its one batch.
        for (const char *interchange : {"000000702", "", "000000701"}) {
            const int again = Store(trace, QStringLiteral("70.00"), lines);
            if (QLatin1String(interchange) == QLatin1String("000000701")) {
                try {
                    Post(again, QLatin1String(interchange));
                    ADD_FAILURE() << "the remittance posted again";
                } catch (const std::exception &e) {
                    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(KalmoraRemittance::PostedBeforeText())) << e.what();
                }
                EXPECT_EQ(States(again), QString()) << "its rows go";
                EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH B WHERE REFERENCE_NO = ? AND EXISTS "
                                                       "(SELECT 1 FROM REMITTANCE_GROUP G WHERE G.BATCH_ID = B.BATCH_ID AND "
                                                       "G.CHECK_NO = ?)"),
                                        {QLatin1String(interchange), trace})
                              .toInt(),
                          1);
            } else {
                Post(again, QLatin1String(interchange));
                EXPECT_EQ(States(again), QStringLiteral("DD")) << interchange;
            }
            EXPECT_EQ(Ledger(), posted) << interchange;
        }
        // The screen asks before it sends the rows: that remittance was posted, another was not.
        const QStringList payments{KalmoraRemittance::PaymentKey(trace, Currency(70))};
        EXPECT_EQ(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("EDI835PostedBefore"),
                                   {QStringLiteral("000000701"), payments.join(QLatin1Char('\n'))})
                      .toString()
                      .section(QLatin1Char('='), 0, 0)
                      .toInt(),
                  first);
        EXPECT_EQ(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("EDI835PostedBefore"),
                                   {QStringLiteral("000000701"), KalmoraRemittance::PaymentKey(trace, Currency(71))})
                      .toString(),
                  QString());
        Server.Exec(QStringLiteral("UPDATE PAYMENT SET DELETED = 'Y' WHERE TRANSACTIONFEE_ID IN (%1, %2)").arg(RemittancePostingServerTestLocal::Evaluation).arg(RemittancePostingServerTestLocal::Exercise));
    }
}

// A line without a control number is found by the code the claim carried
// for its payor (the code his rate shows for the fee), as a biller who may
// only import remittances and book their payments posts it: to that charge
// line, once; a code the claim never carried finds nothing.
TEST_F(RemittancePostingServer, ALineWithoutAControlNumberMatchesTheCodeItsClaimCarried)
{
    using RemittancePostingServerTestLocal::Evaluation;
    Server.Exec(QStringLiteral("UPDATE PAYOR_RATE SET SHOW_FEECODE = 'PX161' WHERE PAYOR_ID = 275 AND FEE_ID = (SELECT "
                               "FEE_ID FROM SERVICE_TRANSACTION WHERE ID = 91001)"));
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (ID, FEE_ID, PAYOR_ID, SHOW_FEECODE) SELECT (SELECT COALESCE(MAX(ID), "
                               "0) + 1 FROM PAYOR_RATE), FEE_ID, 275, 'PX161' FROM SERVICE_TRANSACTION WHERE ID = 91001 AND "
                               "NOT EXISTS (SELECT 1 FROM PAYOR_RATE WHERE PAYOR_ID = 275 AND FEE_ID = "
                               "SERVICE_TRANSACTION.FEE_ID)"));
    const int biller = Server.AddUser(QStringLiteral("biller4"), QStringLiteral("Biller#2026"), QStringLiteral("Di Biller"), 1);
    Server.SetPrivilege(biller, 1, 20300, 0x8000 | 1 | 2 | 4);
    Server.SetPrivilege(biller, 1, 20030, 0x8000 | 1); // the payments it books
    std::unique_ptr<TKalmoraAppTransportClient> admin = std::move(Client);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("biller4"), QStringLiteral("Biller#2026"), 1));
    const auto paid = [this] {
        return Server.Scalar(QStringLiteral("SELECT TOTAL(AMOUNT) FROM PAYMENT WHERE TRANSACTIONFEE_ID = ? AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"),
                             {Evaluation})
            .toString();
    };
    const struct
    {
        const char *Code, *Trace, *Interchange, *State, *Paid;
    } cases[] = {
        {"PX999", "CHK720", "000000721", "N", "0"},  // never on a claim
        {"px161", "CHK721", "000000722", "Y", "40"}, // the payor's code, in any letter case
        {"PX161", "CHK721", "000000723", "D", "40"}, // the same payment again
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Interchange);
        TLine line = Paid(91001, "40.00", "110.00", "0", false);
        line.FeeCode = QLatin1String(c.Code);
        const int batch = Store(QLatin1String(c.Trace), QStringLiteral("40.00"), {line});
        Post(batch, QLatin1String(c.Interchange));
        EXPECT_EQ(States(batch), QLatin1String(c.State));
        EXPECT_EQ(paid(), QLatin1String(c.Paid));
    }
    Client = std::move(admin);
}

TEST_F(RemittancePostingServer, ALinePaidTwiceInOneFilePaysOnce)
{
    const QString before = Ledger();
    const int batch = Store(QStringLiteral("CHK710"), QStringLiteral("80.00"),
                            {Paid(91001, "40.00", "110.00", "0"), Paid(91001, "40.00", "110.00", "0")});
    Post(batch, QStringLiteral("000000710"));
    EXPECT_EQ(States(batch), QStringLiteral("YD"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE DESCRIPTION = 'CHK710'")).toString(),
              QStringLiteral("40"));
    EXPECT_NE(Ledger(), before);
}

// Lines of one payment that pay the same charge line alike: each is a payment
// of its own when it carries a control number of its own, else the second is
// the first read again.
TEST_F(RemittancePostingServer, AControlNumberAloneSaysWhetherALineWasPostedBefore)
{
    TLine first = Paid(91001, "40.00", "110.00", "0"), second = first, plain = Paid(91001, "40.00", "110.00", "0", false);
    second.Control = QStringLiteral("P275S91001B");
    const struct
    {
        const char *Name;
        QString Amount;
        QList<TLine> Lines;
        const char *States, *Received;
    } cases[] = {
        {"two control numbers", QStringLiteral("80.00"), {first, second}, "YY", "80"},
        {"one control number twice", QStringLiteral("80.00"), {first, first}, "YD", "40"},
        {"no control numbers", QStringLiteral("80.00"), {plain, plain}, "YD", "40"},
    };
    int cheque = 730;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString trace = QStringLiteral("CHK%1").arg(++cheque);
        const int batch = Store(trace, c.Amount, c.Lines);
        Post(batch, QStringLiteral("000000%1").arg(cheque), QStringLiteral("Y"));
        EXPECT_EQ(States(batch), QLatin1String(c.States));
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT TOTAL(AMOUNT) FROM PAYMENT_HEADER WHERE DESCRIPTION = ?"), {trace})
                      .toString(),
                  QLatin1String(c.Received));
        // The file read again posts nothing more.
        const QString ledger = Ledger();
        try {
            Post(Store(trace, c.Amount, c.Lines), QStringLiteral("000000%1").arg(cheque), QStringLiteral("Y"));
        } catch (const std::exception &) {
            // refused as a whole is as good
        }
        EXPECT_EQ(Ledger(), ledger);
    }
}

// An import whose save stopped half way takes back the rows it saved; a
// batch the posting registered keeps them.
TEST_F(RemittancePostingServer, AStoppedImportLeavesNoRowsOfItsBatch)
{
    const auto rows = [this](int ABatch) {
        return Server.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM REMITTANCE_GROUP WHERE BATCH_ID = ?) + (SELECT COUNT(*) "
                                            "FROM REMITTANCE WHERE BATCH_ID = ?) + (SELECT COUNT(*) FROM REMITTANCE_ADJUSTMENT A "
                                            "JOIN REMITTANCE R ON R.ID = A.REMITTANCE_ID WHERE R.BATCH_ID = ?)"),
                             {ABatch, ABatch, ABatch})
            .toInt();
    };
    const int stopped = Store(QStringLiteral("CHK740"), QStringLiteral("30.00"), {Paid(91002, "30.00", "45.00", "5.00")});
    ASSERT_EQ(rows(stopped), 3);
    // Another biller who may import remittances too cannot take back an
    // import that is not his: it may still be saving or about to post.
    const int other = Server.AddUser(QStringLiteral("biller2"), QStringLiteral("Biller#2026"), QStringLiteral("Bea Biller"), 1);
    Server.SetPrivilege(other, 1, 20300, 0x8000 | 1 | 2 | 4);
    std::unique_ptr<TKalmoraAppTransportClient> biller;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(biller, Server.Port(), QStringLiteral("biller2"), QStringLiteral("Biller#2026"), 1));
    EXPECT_THROW(biller->CallFunc(RemittancePostingServerTestLocal::Operation, QStringLiteral("DiscardRemittanceRows"), {stopped}),
                 std::exception);
    EXPECT_EQ(rows(stopped), 3);
    Client->CallFunc(RemittancePostingServerTestLocal::Operation, QStringLiteral("DiscardRemittanceRows"), {stopped});
    EXPECT_EQ(rows(stopped), 0);

    const int posted = Store(QStringLiteral("CHK741"), QStringLiteral("40.00"), {Paid(91001, "40.00", "110.00", "0")});
    Post(posted, QStringLiteral("000000741"));
    EXPECT_THROW(Client->CallFunc(RemittancePostingServerTestLocal::Operation, QStringLiteral("DiscardRemittanceRows"), {posted}), std::exception);
    EXPECT_EQ(rows(posted), 2);
}

// Each row set as a client might send it; nothing of it may reach the ledger.
TEST_F(RemittancePostingServer, ABatchSavedHalfOrWithAmountsTheLedgerCannotTakePostsNothing)
{
    TLine lacking = Paid(91002, "30.00", "45.00", "5.00");
    lacking.AdjustmentSaved = false;
    // A line saved under the payment of a batch posted before.
    Store(QStringLiteral("CHK719"), QStringLiteral("40.00"), {Paid(91001, "40.00", "110.00", "0")});
    TLine stray = Paid(91002, "30.00", "45.00", "0");
    stray.Group = LastGroup;
    const struct
    {
        const char *Name;
        QString Amount;
        QList<TLine> Lines;
        const char *Says;
        int LineCount = -1;
    } cases[] = {
        {"adjustments missing", QStringLiteral("30.00"), {lacking}, "lack their adjustments"},
        {"lines missing", QStringLiteral("70.00"), {Paid(91001, "40.00", "110.00", "0")}, "number of service lines", 2},
        {"a line of another batch's payment", QStringLiteral("0"), {stray}, "belong to none of its payments"},
        {"four decimals", QStringLiteral("12.3457"), {Paid(91002, "12.3457", "45.00", "0")}, "whole cents"},
        // The save of such rows is refused already: they never reach the batch.
        {"900,000,000,000,000 twice", QStringLiteral("0"),
         {Paid(91001, "900000000000000", "900000000000000", "0"), Paid(91002, "900000000000000", "45.00", "0")},
         "below 100,000,000.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString before = Ledger();
        int batch = 0;
        try {
            batch = Store(QStringLiteral("CHK720"), c.Amount, c.Lines, c.LineCount);
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.Says))) << e.what();
            EXPECT_EQ(Ledger(), before);
            continue;
        }
        try {
            Post(batch, QStringLiteral("000000720"), QStringLiteral("Y"));
            ADD_FAILURE() << "posted";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.Says))) << e.what();
        }
        EXPECT_EQ(Ledger(), before);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {batch}).toInt(), 0);
        EXPECT_EQ(States(batch), QString(c.Lines.size(), QLatin1Char('-')));
    }
}

TEST_F(RemittancePostingServer, LinesThatDoNotAddUpToThePaymentPostOnlyOnceAccepted)
{
    TLine short1 = Paid(91001, "40.00", "110.00", "0");
    const QString before = Ledger();
    const int batch = Store(QStringLiteral("CHK730"), QStringLiteral("50.00"), {short1});
    try {
        Post(batch, QStringLiteral("000000730"));
        ADD_FAILURE() << "posted";
    } catch (const std::exception &e) {
        const QString why = QString::fromUtf8(e.what());
        EXPECT_TRUE(why.contains(KalmoraRemittance::TotalsDifferText())) << e.what();
        EXPECT_TRUE(why.contains(QLatin1String("The lines pay 40.00, the payment is 50.00."))) << e.what();
    }
    EXPECT_EQ(Ledger(), before);
    EXPECT_EQ(Post(batch, QStringLiteral("000000730"), QStringLiteral("Y")).toInt(), 0);
    EXPECT_EQ(States(batch), QStringLiteral("Y"));
}

TEST_F(RemittancePostingServer, TheLedgerIsWrittenAtTheSignedInOfficeWhateverTheCallNames)
{
    const int batch = Store(QStringLiteral("CHK740"), QStringLiteral("40.00"), {Paid(91001, "40.00", "110.00", "0")});
    Post(batch, QStringLiteral("000000740")); // names office 999
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT LOCATION_ID) FROM PAYMENT_HEADER WHERE DESCRIPTION = "
                                           "'CHK740'"))
                  .toString(),
              QStringLiteral("1"));
}

// A reversal (CLP02 22) takes back the payment and write-off it names; a
// negative payment naming none, or a reversal sent again, books nothing and
// never leaves a negative credit.
TEST_F(RemittancePostingServer, AReversalTakesBackThePostingItNamesAndNothingElse)
{
    const QString before = Ledger();
    const int paid = Store(QStringLiteral("CHK750"), QStringLiteral("30.00"), {Paid(91002, "30.00", "45.00", "5.00")});
    Post(paid, QStringLiteral("000000750"));
    ASSERT_EQ(States(paid), QStringLiteral("Y"));
    TLine reversal = Paid(91002, "-30.00", "-45.00", "0");
    reversal.Status = QString::fromLatin1(KalmoraRemittance::ReversalStatus);
    TLine stray = Paid(91001, "-20.00", "-110.00", "0");
    // The second time in another file: the same file again is refused whole.
    for (int i = 0; i < 2; ++i) {
        const int back = Store(QStringLiteral("CHK751"), QStringLiteral("-50.00"), {reversal, stray});
        Post(back, i == 0 ? QStringLiteral("000000751") : QStringLiteral("000000752"));
        EXPECT_EQ(States(back), i == 0 ? QStringLiteral("RX") : QStringLiteral("DX"));
    }
    // Paid and written off lines net to nothing; no unapplied money below 0.
    const QStringList ledger = Ledger().split(QLatin1Char('/'));
    EXPECT_EQ(ledger.mid(0, 4), before.split(QLatin1Char('/')).mid(0, 4));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE TRANSACTIONFEE_ID IS NULL AND AMOUNT < 0")).toInt(), 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE REVERSAL_OF IS NOT NULL AND DESCRIPTION = "
                                           "'CHK751'"))
                  .toInt(),
              2) << "the payment and the write-off";
}

// A payment beyond what the line owed left money unapplied; its reversal
// takes that back too, so the payer keeps no credit for a payment undone.
TEST_F(RemittancePostingServer, AReversalTakesBackWhatItsPaymentLeftUnapplied)
{
    const QString unapplied = QStringLiteral("SELECT TOTAL(P.AMOUNT) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                             "WHERE P.TRANSACTIONFEE_ID IS NULL AND COALESCE(P.DELETED, 'N') <> 'Y' AND H.PARTY_ID = 275");
    const double before = Server.Scalar(unapplied).toDouble();
    const int paid = Store(QStringLiteral("CHK770"), QStringLiteral("500.00"), {Paid(91001, "500.00", "110.00", "0")});
    Post(paid, QStringLiteral("000000770"));
    ASSERT_EQ(States(paid), QStringLiteral("Y"));
    ASSERT_GT(Server.Scalar(unapplied).toDouble(), before) << "the excess waits unapplied";
    TLine reversal = Paid(91001, "-500.00", "-110.00", "0");
    reversal.Status = QString::fromLatin1(KalmoraRemittance::ReversalStatus);
    const int back = Store(QStringLiteral("CHK771"), QStringLiteral("-500.00"), {reversal});
    Post(back, QStringLiteral("000000771"));
    EXPECT_EQ(States(back), QStringLiteral("R"));
    EXPECT_EQ(Server.Scalar(unapplied).toDouble(), before);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE AMOUNT < 0 AND TRANSACTIONFEE_ID IS NULL")).toInt(), 0);
    // The two headers of the payer net to nothing.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT TOTAL(AMOUNT) FROM PAYMENT_HEADER WHERE DESCRIPTION IN ('CHK770', 'CHK771') AND "
                                           "WRITE_OFF = 'N'"))
                  .toDouble(),
              0.0);
}

TEST_F(RemittancePostingServer, ABatchPostsInPartsWithTheRowsItWasCheckedWith)
{
    const int batch = Store(QStringLiteral("CHK760"), QStringLiteral("70.00"),
                            {Paid(91001, "40.00", "110.00", "0"), Paid(91002, "30.00", "45.00", "0")});
    const int group = LastGroup;
    EXPECT_EQ(Post(batch, QStringLiteral("000000760"), QStringLiteral("N"), 1).toInt(), 1);
    EXPECT_EQ(States(batch), QStringLiteral("YP"));
    // Once its posting began the batch's rows are the ones checked: a line or
    // an adjustment saved into it now is refused.
    const int later = Store(QStringLiteral("CHK761"), QStringLiteral("1.00"), {Paid(91002, "1.00", "45.00", "0.5")});
    for (const char *set : {"REMITTANCE", "REMITTANCE_ADJUSTMENT"}) {
        SCOPED_TRACE(set);
        const QString operation = RemittancePostingServerTestLocal::Operation;
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(operation, QLatin1String(set), QStringList(), QVariantList()));
        rows->Append();
        rows->FieldByName(QStringLiteral("ID"))->SetValue(++NextID);
        if (QLatin1String(set) == QLatin1String("REMITTANCE")) {
            rows->FieldByName(QStringLiteral("BATCH_ID"))->SetValue(batch);
            rows->FieldByName(QStringLiteral("GROUP_ID"))->SetValue(group);
        } else {
            rows->FieldByName(QStringLiteral("REMITTANCE_ID"))
                ->SetValue(Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM REMITTANCE WHERE BATCH_ID = ?"), {batch}));
        }
        rows->FieldByName(QStringLiteral("AMOUNT"))->SetAsCurrency(Currency(5));
        rows->Post();
        EXPECT_THROW(Client->ApplyChange(operation + QLatin1Char('.') + QLatin1String(set), rows.get()), std::exception);
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID = ?"), {later}).toInt(), 1)
        << "another batch saves as before";
    EXPECT_EQ(Post(batch, QStringLiteral("000000760"), QStringLiteral("N"), 1).toInt(), 0);
    EXPECT_EQ(States(batch), QStringLiteral("YY"));
    // Both parts book on the one header of the payment.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) || ':' || TOTAL(AMOUNT) FROM PAYMENT_HEADER WHERE DESCRIPTION = "
                                           "'CHK760'"))
                  .toString(),
              QStringLiteral("1:70.0"));
}

// A batch whose checking, matching and posting take longer in all than a
// request may hold the database (cut here to 400 ms) still posts in one call:
// each of its short jobs has that time to itself. Its lines pay one service
// line once, the repeats are listed as posted before.
TEST_F(RemittancePostingServer, ALargeBatchPostsInOneCallBeyondARequestsDatabaseTime)
{
    const int lines = 4000;
#ifdef KALMORA_SANITIZED
    // Saving the 4000 lines is one request too.
    Server.SetStatementTimeLimit(60000);
#endif
    const int batch = Store(QStringLiteral("CHK790"), QStringLiteral("40.00"), QList<TLine>(lines, Paid(91002, "0.01", "45.00", "0")));
#ifdef KALMORA_SANITIZED
    // A sanitizer makes every job about ten times slower (twenty on a busy
    // machine), the whole batch too.
    Server.SetStatementTimeLimit(8000);
#else
    Server.SetStatementTimeLimit(400);
#endif
    QVariant left;
    EXPECT_NO_THROW(left = Post(batch, QStringLiteral("000000790")));
    Server.SetStatementTimeLimit(5000);
    EXPECT_EQ(left.toInt(), 0);
    EXPECT_EQ(States(batch), QStringLiteral("Y") + QString(lines - 1, QLatin1Char('D')));
}

// Every lookup a posting makes of rows that earlier postings left goes by an
// index: a scan of such a table would make each file cost more than the
// last, however few lines it has.
TEST_F(RemittancePostingServer, EachLookupOfEarlierRowsGoesByAnIndex)
{
    for (const auto &lookup : KalmoraServerRemittanceArea::PostingLookups()) {
        // Named copies, not structured bindings: clang does not let the
        // lambda below capture those.
        const QString &what = lookup.first, &sql = lookup.second;
        QStringList plan, scans;
        Server.Run([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            for (qsizetype i = sql.count(QLatin1Char('?')); i > 0; --i)
                q.addBindValue(QVariant());
            if (!q.exec())
                plan << q.lastError().text();
            while (q.next()) {
                const QString step = q.value(3).toString();
                plan << step;
                if (step.startsWith(QLatin1String("SCAN ")) && step != QLatin1String("SCAN CONSTANT ROW") &&
                    !step.startsWith(QLatin1String("SCAN (subquery")))
                    scans << step;
            }
        });
        EXPECT_FALSE(plan.isEmpty()) << what.toStdString();
        EXPECT_TRUE(scans.isEmpty()) << what.toStdString() << ": " << plan.join(QStringLiteral("; ")).toStdString();
    }
}

// The import may add an ERA payor it meets; which contacts an existing one's
// payments go to changes only with the edit right, whichever way it is named.
TEST_F(RemittancePostingServer, AnImporterAddsAnEraPayorButRelinksAnExistingOneOnlyWithTheEditRight)
{
    const int importer = Server.AddUser(QStringLiteral("importer"), QStringLiteral("imp0rt-pw"), QStringLiteral("Ivy Import"), 1);
    Server.SetPrivilege(importer, 1, 20300, 0x8000 | 1);
    std::unique_ptr<TKalmoraAppTransportClient> client;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(client, Server.Port(), QStringLiteral("importer"), QStringLiteral("imp0rt-pw"), 1));
    const int contact = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA'")).toInt();
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA'")).toInt();
    ASSERT_NE(contact, other);
    const auto create = [&](int AID, const QString &AName, int AContact) {
        return client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateEDI835Payor"),
                                {AID, AName, QStringLiteral("1 Main St"), QStringLiteral("Springfield IL 62701"),
                                 QString::number(AContact)})
            .toInt();
    };
    const int era = create(-1, QStringLiteral("Acme Health Plan"), contact);
    ASSERT_GT(era, 0);
    const auto links = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(E.ID || '>' || COALESCE(G.ID, 0)) FROM EDI835_PAYOR E LEFT "
                                            "JOIN PAYOR_ERAGROUP G ON G.ERA_ID = E.ID"))
            .toString();
    };
    const QString before = links();
    EXPECT_ANY_THROW(create(-1, QStringLiteral("ACME HEALTH PLAN"), other));
    EXPECT_ANY_THROW(create(era, QStringLiteral("ACME HEALTH PLAN"), other));
    EXPECT_EQ(links(), before);

    Server.SetPrivilege(importer, 1, 11500, 0x8000 | 2);
    EXPECT_EQ(create(era, QStringLiteral("ACME HEALTH PLAN"), other), era);
    EXPECT_NE(links(), before);
}

// The import's right is a function right: the role editor offers its access
// box alone. A role given that box saves the rows the import saves; a user
// without it changes none of them. Every other table owned only by function
// rights is written the same way (the server's own question, case by case).
TEST_F(RemittancePostingServer, AnImportRightGivenInTheRoleEditorSavesTheRemittanceRows)
{
    constexpr int Role = 150;
    Server.Exec(QStringLiteral("INSERT INTO KALMORA_ROLES (ID, DESCRIPTION) VALUES (?, 'Importers')"), {Role});
    // The role editor's functions page: the rows it lists, the access box ticked.
    const QStringList names{QStringLiteral("UserID"), QStringLiteral("LocationID"), QStringLiteral("PrivilegeType")};
    const QVariantList values{Role, 1, QStringLiteral("R")};
    std::unique_ptr<TDataSet> grid(Client->OpenQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("FUNC_PERMISSIONS"),
                                                     names, values));
    bool found = false;
    for (grid->First(); !grid->Eof() && !found; grid->Next())
        if (grid->FieldByName(QStringLiteral("ACTION_ID"))->AsInteger() == 20300) {
            found = true;
            EXPECT_EQ(grid->FieldByName(QStringLiteral("VISIBILITY"))->AsInteger() & 7, 0);
            grid->Edit();
            grid->FieldByName(QStringLiteral("ACCESS_PRIVILEGE"))->SetValue(QStringLiteral("Y"));
            grid->Post();
        }
    ASSERT_TRUE(found);
    Client->ApplyChange(QStringLiteral("SERVICE_SECURITY.FUNC_PERMISSIONS"), grid.get());
    grid.reset(); // it lives on the administrator's connection
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT ACCESS_PRIVILEGE || ADD_PRIVILEGE || EDIT_PRIVILEGE FROM "
                                           "KALMORA_PRIVILEGES WHERE USER_ID = ? AND ACTION_ID = 20300"),
                            {Role})
                  .toString(),
              QStringLiteral("YNN"));

    const int ivy = Server.AddUser(QStringLiteral("ivy"), QStringLiteral("imp0rt-pw"), QStringLiteral("Ivy Import"), 1);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = ? WHERE ID = ?"), {Role, ivy});
    const int ned = Server.AddUser(QStringLiteral("ned"), QStringLiteral("n0-import"), QStringLiteral("Ned None"), 1);
    Server.SetPrivilege(ned, 1, 20010, 0x8000);
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM REMITTANCE_GROUP) || '/' || (SELECT COUNT(*) FROM "
                                            "REMITTANCE) || '/' || (SELECT COUNT(*) FROM REMITTANCE_ADJUSTMENT)"))
            .toString();
    };
    const QList<TLine> lines{Paid(RemittancePostingServerTestLocal::Evaluation, "80", "100", "20")};

    std::unique_ptr<TKalmoraAppTransportClient> admin = std::move(Client);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("ned"), QStringLiteral("n0-import"), 1));
    const QString before = rows();
    EXPECT_ANY_THROW(Store(QStringLiteral("T-NED"), QStringLiteral("80"), lines));
    EXPECT_EQ(rows(), before);

    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("ivy"), QStringLiteral("imp0rt-pw"), 1));
    EXPECT_NO_THROW(Store(QStringLiteral("T-IVY"), QStringLiteral("80"), lines));
    EXPECT_NE(rows(), before);

    // Every table owned by function rights alone: their access boxes allow
    // each kind of write, no box none.
    QStringList tables;
    Server.Run([&](QSqlDatabase &db) { tables = db.tables(); });
    QStringList checked;
    for (const QString &table : std::as_const(tables)) {
        const QList<int> owners = Server.TableModules(table);
        QStringList ids;
        for (int m : owners)
            ids << QString::number(m);
        if (owners.isEmpty()
            || Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM SECURITY_ACTIONS WHERE ID IN (%1) AND ID NOT IN "
                                            "(SELECT ID FROM SECURITY_ACTIONS WHERE VISIBILITY & 7 <> 0)")
                                 .arg(ids.join(QLatin1Char(','))))
                       .toInt()
                   != owners.size())
            continue;
        checked << table.toUpper();
        const int holder = Server.AddUser(QStringLiteral("f%1").arg(checked.size()), QStringLiteral("f-pw-1234"), QString(), 1);
        for (int m : owners)
            Server.SetPrivilege(holder, 1, m, 0x8000);
        TKalmoraServerSession with, without;
        with.UserID = holder;
        without.UserID = ned;
        with.LocationID = without.LocationID = 1;
        for (int bit : {1, 2, 4}) {
            EXPECT_NO_THROW(Server.CheckWriteRight(with, table, bit)) << table.toStdString() << " " << bit;
            EXPECT_ANY_THROW(Server.CheckWriteRight(without, table, bit)) << table.toStdString() << " " << bit;
        }
    }
    EXPECT_TRUE(checked.contains(QStringLiteral("REMITTANCE_BATCH"))) << checked.join(QLatin1Char(' ')).toStdString();
}

// The payor's posting preferences, as a biller who may import remittances
// posts: adjustments stop at what the line owes unless the payor lets them
// take it below $0.00, and a payor that writes off to the predictive amount
// gets what the line charges above it and no adjustment wrote off, written
// off once, taken back with its payment.
TEST_F(RemittancePostingServer, ThePayorsPreferencesDecideHowFarAdjustmentsGo)
{
    using RemittancePostingServerTestLocal::Evaluation;
    const int biller = Server.AddUser(QStringLiteral("biller3"), QStringLiteral("Biller#2026"), QStringLiteral("Bo Biller"), 1);
    Server.SetPrivilege(biller, 1, 20300, 0x8000 | 1 | 2 | 4);
    Server.SetPrivilege(biller, 1, 20030, 0x8000 | 1); // the payments it books
    std::unique_ptr<TKalmoraAppTransportClient> admin = std::move(Client);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("biller3"), QStringLiteral("Biller#2026"), 1));
    // The evaluation charges 110.00, of which the payor is expected to pay 90.00.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET PREDICTIVE_AMOUNT = '90.00' WHERE ID = ?"), {Evaluation});
    const auto figures = [this] {
        KalmoraPaymentLedger::TLineFigures f;
        Server.Run([&](QSqlDatabase &db) { f = KalmoraPaymentLedger::LineFigures(db, Evaluation); });
        return f;
    };
    const struct
    {
        const char *Name, *NotBelowZero, *ToPredictive;
        const char *Paid, *WriteOff;
        const char *WrittenOff, *Due;
    } cases[] = {
        {"adjustment beyond what is owed", "Y", "N", "40.00", "80.00", "70", "0"},
        {"the same, the payor lets it go below $0.00", "N", "N", "40.00", "80.00", "80", "-10"},
        {"an adjustment within what is owed, either way", "N", "N", "40.00", "30.00", "30", "40"},
        {"no predictive write-off asked", "Y", "N", "40.00", "0", "0", "70"},
        {"written off to the predictive amount", "Y", "Y", "40.00", "0", "20", "50"},
        {"the adjustment counts toward it", "Y", "Y", "40.00", "15.00", "20", "50"},
        {"an adjustment beyond it adds nothing", "Y", "Y", "40.00", "25.00", "25", "45"},
        {"at most what is owed", "Y", "Y", "100.00", "0", "10", "0"},
        {"unset: no adjustment below $0.00, no predictive write-off", nullptr, nullptr, "40.00", "80.00", "70", "0"},
    };
    int cheque = 800;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Exec(QStringLiteral("UPDATE PAYOR SET EDI_NOT_ADJUST_TO_NEGATIVE = ?, AUTO_PREDICTIVE_WRITEOFF = ? WHERE ID = 275"),
                    {c.NotBelowZero ? QVariant(QString::fromLatin1(c.NotBelowZero)) : QVariant(),
                     c.ToPredictive ? QVariant(QString::fromLatin1(c.ToPredictive)) : QVariant()});
        const QString trace = QStringLiteral("CHK%1").arg(++cheque);
        const QList<TLine> lines{Paid(91001, c.Paid, "110.00", c.WriteOff)};
        const int batch = Store(trace, QLatin1String(c.Paid), lines);
        Post(batch, QStringLiteral("000000%1").arg(cheque));
        EXPECT_EQ(States(batch), QStringLiteral("Y"));
        KalmoraPaymentLedger::TLineFigures f = figures();
        EXPECT_EQ(f.Paid, Currency::Parse(QLatin1String(c.Paid)));
        EXPECT_EQ(f.WrittenOff, Currency::Parse(QLatin1String(c.WrittenOff)));
        EXPECT_EQ(f.Due, Currency::Parse(QLatin1String(c.Due)));
        // The file read again books nothing more.
        const int again = Store(trace, QLatin1String(c.Paid), lines);
        Post(again, QStringLiteral("000001%1").arg(cheque));
        EXPECT_EQ(States(again), QStringLiteral("D"));
        EXPECT_EQ(figures().WrittenOff, f.WrittenOff);
        // Its reversal takes back the payment and every write-off it made.
        TLine reversal = Paid(91001, "0", "-110.00", "0");
        reversal.Paid = QStringLiteral("-") + QLatin1String(c.Paid);
        reversal.Status = QString::fromLatin1(KalmoraRemittance::ReversalStatus);
        const int back = Store(trace + QStringLiteral("R"), reversal.Paid, {reversal});
        Post(back, QStringLiteral("000002%1").arg(cheque));
        EXPECT_EQ(States(back), QStringLiteral("R"));
        f = figures();
        EXPECT_EQ(f.Paid, Currency());
        EXPECT_EQ(f.WrittenOff, Currency());
        EXPECT_EQ(f.Due, Currency(110));
    }
    Client = std::move(admin);
}
