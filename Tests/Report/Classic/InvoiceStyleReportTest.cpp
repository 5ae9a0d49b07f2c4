// The invoice output screen: batches by style, the Print action's caption by
// what is left to output, the reprint list, posting that stops when the run
// is cancelled, and removing what was left unposted.
#include "../../Client/Shell/ScreenBases/FakeScreenResources.h"

#include "Classic/KalmoraInvoiceStyleReport.h"
#include "MemTable.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <functional>

#include <gtest/gtest.h>

namespace InvoiceStyleReportTestLocal {

// Cancels the run once the given number of invoices are committed.
class TPostingResources : public TFakeScreenResources
{
public:
    // Called after a CommitInvoice has been recorded, with the number of commits so far, so a test
    // can act in the middle of a posting run.
    std::function<void(int)> Committed;
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        // The base fake runs first because it records the call. CallCount below then includes the
        // current commit, so the first one reports 1 and not 0.
        const QVariant v = TFakeScreenResources::CallFunc(S, AFunc, Args);
        // Calling an empty std::function throws, so tests that set no callback must skip it.
        if (AFunc == QLatin1String("CommitInvoice") && Committed)
            Committed(CallCount(AFunc));
        return v;
    }
};

class InvoiceStyleReportTest : public ::testing::Test
{
protected:
    void SetUp() override { Resources.SignInWith({}); }
    // Gives the first argument of every recorded call to AFunc, in call order. Comparing the whole
    // list therefore checks the order and the number of calls as well as the ids.
    QStringList ArgsOf(const QString &AFunc) const
    {
        QStringList out;
        for (const TFakeCall &c : Resources.CallsOf(AFunc))
            out << c.Args.value(0).toString();
        return out;
    }
    TPostingResources Resources;
};

} // namespace InvoiceStyleReportTestLocal

using InvoiceStyleReportTestLocal::InvoiceStyleReportTest;

TEST_F(InvoiceStyleReportTest, InvoicesAreBatchedByStyleLastLineFirst)
{
    TKalmoraInvoiceStyleReportDialog form;
    // Each line is an invoice id and its style. Invoices -12 and -13 share style 7 and merge into
    // one batch whose ids run from the last line back, "-13,-12", while the batch of style 2 stays
    // ahead of it.
    form.Setup(QStringLiteral("-11=2\r\n-12=7\r\n-13=7"), 0, 0, false);
    EXPECT_TRUE(form.ProcessInvoiceBatch());
    EXPECT_EQ(form.Batches().Text(), QStringLiteral("-11=2\r\n-13,-12=7\r\n"));
}

TEST_F(InvoiceStyleReportTest, SilentInvoicesArePostedWithoutAScreen)
{
    TKalmoraInvoiceStyleReportDialog form;
    form.Setup(QStringLiteral("-5=0\r\n-6=0"), 0, 0, false);
    // Style 0 leaves nothing to output, so the result is false although both invoices were
    // committed inside this very call.
    EXPECT_FALSE(form.ProcessInvoiceBatch());
    // The commits also run from the last line to the first.
    EXPECT_EQ(ArgsOf(QStringLiteral("CommitInvoice")), (QStringList{"-6", "-5"}));
    EXPECT_EQ(Resources.Messages, QStringList{QStringLiteral("Billing|Billing Complete!|")});
    // Removal after a finished posting must find nothing left. A RemoveInvoice call here would
    // delete invoices that are already billed.
    form.RemoveUnposted();
    EXPECT_EQ(Resources.CallCount(QStringLiteral("RemoveInvoice")), 0) << "they are posted";
}

TEST_F(InvoiceStyleReportTest, ThePrintActionSaysWhatTheBatchesDo)
{
    struct TCase
    {
        QString Invoices;
        bool Reproducing;
        int ClearingHouse; // 0: none answered
        // The doubled ampersands in the expected captions are Qt's escape: a single one would mark
        // a shortcut letter instead of being shown.
        QString Print, Email;
        bool PostOnly;
    };
    // The second and third rows both use style 17, and the caption turns from "Prepare File" to
    // "Prepare && Send" where a clearing house is answered. The fourth row reproduces existing
    // invoices, so no caption offers posting and the post-only button is hidden. The last row
    // mixes styles 2 and 19 and gets the caption for printing.
    const QList<TCase> cases{
        {"-1=8\r\n-2=20\r\n-3=9", false, 0, "Prepare File", "Post && Email", true},
        {"-1=17\r\n-2=17", false, 3, "Prepare && Send", "Post && Email", true},
        {"-1=17", false, 0, "Prepare File", "Post && Email", true},
        {"1001=2\r\n1002=7", true, 0, "Print", "Email", false},
        {"-1=2\r\n-2=19", false, 0, "Post && Print", "Post && Email", true},
    };
    for (const TCase &c : cases) {
        // The answer is queued only for the row that names a clearing house; the other rows run
        // without one.
        if (c.ClearingHouse)
            Resources.Answer(QStringLiteral("I837PClearingHouse"), QVariant(),
                             TFakeResources::Table(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837PClearingHouse"),
                                                   {{{"CLEARINGHOUSE_ID", c.ClearingHouse}}}));
        TKalmoraInvoiceStyleReportDialog form;
        form.Setup(c.Invoices, 0, 0, c.Reproducing);
        form.ProcessInvoiceBatch();
        EXPECT_EQ(form.actPrint->text(), c.Print) << c.Invoices.toStdString();
        EXPECT_EQ(form.actEmail->text(), c.Email) << c.Invoices.toStdString();
        // The dialog is not shown here, so isVisible would be false for every button. isHidden
        // reports the button's own state whether or not its window is on screen.
        EXPECT_EQ(!form.btnPostOnly->isHidden(), c.PostOnly) << c.Invoices.toStdString();
    }
}

TEST_F(InvoiceStyleReportTest, ReprintListOffersOtherStylesButNotForMultipleClientInvoices)
{
    TKalmoraInvoiceStyleReportDialog only15;
    only15.Setup(QStringLiteral("1001=15\r\n1002=15"), 0, 0, true);
    // This has to be an ASSERT, since the next line reads item 0.
    ASSERT_EQ(only15.cbxInvoiceStyles->count(), 1);
    EXPECT_EQ(only15.cbxInvoiceStyles->itemText(0), QStringLiteral("<Original>"));

    TKalmoraInvoiceStyleReportDialog mixed;
    mixed.Setup(QStringLiteral("1001=15\r\n1002=2"), 0, 0, true);
    EXPECT_GT(mixed.cbxInvoiceStyles->count(), 10);
    // The entry is found by its style number, not by its position, so the order of the list
    // doesn't matter.
    mixed.cbxInvoiceStyles->setCurrentIndex(mixed.cbxInvoiceStyles->findData(1));
    // The test calls the handler itself after moving the combo. Invoice 1001 keeps style 15 while
    // 1002 goes from 2 to the chosen 1.
    mixed.ReprintStyleChosen();
    EXPECT_EQ(mixed.Batches().Text(), QStringLiteral("1001=15\r\n1002=1\r\n"));
    EXPECT_EQ(mixed.actPrint->text(), QStringLiteral("Print"));
}

TEST_F(InvoiceStyleReportTest, LeavingUnpostedRemovesTheProducedInvoices)
{
    {
        TKalmoraInvoiceStyleReportDialog batch;
        // With 5 as the second argument the produced invoices are removed by a single
        // RemoveInvoices call carrying that 5. The second dialog passes 0 and removes its invoices
        // one by one.
        batch.Setup(QStringLiteral("-1=2\r\n-2=2"), 5, 0, false);
        batch.show();
        batch.hide();
    }
    EXPECT_EQ(ArgsOf(QStringLiteral("RemoveInvoices")), QStringList{"5"});
    // Checked before the second dialog runs, because both dialogs record into the same Resources
    // and the later calls would be counted too.
    EXPECT_EQ(Resources.CallCount(QStringLiteral("RemoveInvoice")), 0);
    {
        TKalmoraInvoiceStyleReportDialog single;
        single.Setup(QStringLiteral("-1=2\r\n-2=2"), 0, 0, false);
        single.show();
        single.hide();
    }
    EXPECT_EQ(ArgsOf(QStringLiteral("RemoveInvoice")), (QStringList{"-1", "-2"}));
}

TEST_F(InvoiceStyleReportTest, CancellingWhilePostingRemovesOnlyWhatWasNotCommitted)
{
    // One answer is queued for each of the four invoices, so the run could go to its end if the
    // cancel were ignored.
    for (const char *answer : {"1001=2", "1002=2", "1003=2", "1004=2"})
        Resources.Answer(QStringLiteral("CommitInvoice"), QString::fromLatin1(answer));
    TKalmoraInvoiceStyleReportDialog form;
    // The callback fires while the second commit is still returning to PostInvoices, so the cancel
    // arrives in the middle of the loop. The second invoice is committed by then and must count as
    // posted.
    Resources.Committed = [&form](int ACount) {
        if (ACount == 2)
            form.CancelReport();
    };
    form.Setup(QStringLiteral("-1=2\r\n-2=2\r\n-3=2\r\n-4=2"), 0, 0, false);
    form.PostInvoices();
    EXPECT_EQ(ArgsOf(QStringLiteral("CommitInvoice")), (QStringList{"-1", "-2"}));
    // A run that was cut short doesn't count as posted, although two of its invoices are
    // committed.
    EXPECT_FALSE(form.Posted());
    form.RemoveUnposted();
    EXPECT_EQ(ArgsOf(QStringLiteral("RemoveInvoice")), (QStringList{"-3", "-4"}));
}

TEST_F(InvoiceStyleReportTest, AStylesParametersReachTheReportWithNullAsEmpty)
{
    // The settings row holds SHOW_CPT and nothing else, so the report gets no text for
    // Bottom_Message.
    Resources.Answer(QStringLiteral("InvoiceStyleSettings"), QVariant(),
                     TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoiceStyleSettings"),
                                           {{{"SHOW_CPT", "Y"}}}));
    TKalmoraInvoiceStyleReportDialog form;
    form.Setup(QStringLiteral("1001=2"), 0, 0, true);
    ASSERT_TRUE(form.ProcessInvoiceBatch());
    form.PrepareData(2);
    EXPECT_EQ(form.ReportName(0), QStringLiteral("GenericInvoiceReceipt"));
    // The parameter must exist even without a value. The ASSERT also guards the dereference on the
    // next line.
    ASSERT_NE(form.FindParam(QStringLiteral("Bottom_Message")), nullptr);
    EXPECT_EQ(form.FindParam(QStringLiteral("Bottom_Message"))->Value.toString(), QString());
    EXPECT_EQ(form.FindParam(QStringLiteral("show_cpt"))->Value.toString(), QStringLiteral("Y"));
}

// A batch's claim file is written by its first print only: preparing the
// batch again (a cover page, a second print) reads no claim rows again, so
// neither the file nor its control numbers repeat.
TEST_F(InvoiceStyleReportTest, ABatchsClaimFileIsWrittenOnce)
{
    TKalmoraInvoiceStyleReportDialog form;
    form.Setup(QStringLiteral("1001=17"), 0, 0, true);
    ASSERT_TRUE(form.ProcessInvoiceBatch());
    // Mode 1 is a print and mode 2 a preview. The first print reads the claim rows, and the count
    // must stay at 1 through the repeat.
    form.PrepareData(1);
    form.PrepareData(1);
    EXPECT_EQ(Resources.CallCount(QStringLiteral("I837P5010")), 1);
    form.PrepareData(2);
    EXPECT_EQ(Resources.CallCount(QStringLiteral("I837P5010")), 1) << "a preview writes nothing";
}
