// A screen's invoices reach the invoice output screen: a line without a
// style gets it by name, the screen opens with the batch and the lines, and
// an empty list gives the reasons instead.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "Classic/KalmoraInvoiceStyleReport.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QAction>
#include <gtest/gtest.h>

namespace InvoicePrintingTestLocal {

// A bare embedded module whose form is the shared base form, which gives the test a screen to call
// PrintInvoices on. Q_OBJECT in a source file needs the moc include at the end of this file.
class TInvoicingModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99074; }
    static QString ModuleName() { return QStringLiteral("T_INVOICING"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
};
// Constructed at namespace scope, before the tests run, so the module can be opened by its name.
TKalmoraModuleRegistrar<TInvoicingModule> InvoicingModuleRegistrar;

} // namespace InvoicePrintingTestLocal

// Sends one batch with two invoices to the output screen, then an empty list, and checks that the
// second call leaves the opened screen as it was.
TEST(InvoicePrinting, InvoicesWithoutAStyleGetItByNameAndNoneGivesTheReasons)
{
    TScreenHost host;
    host.Resources.SignInWith({}, 1);
    TKCustomModule *module = host.Open(QStringLiteral("T_INVOICING"));
    ASSERT_TRUE(module);
    auto *form = qobject_cast<TKalmoraEmbeddedModuleForm *>(module->Form());
    ASSERT_TRUE(form);

    host.Resources.Answer(QStringLiteral("InvoiceStyle"), 17);
    // Invoice -5 comes with no style and -6 with style 0. The last argument arrives at the invoice
    // screen as IsReproducing.
    form->PrintInvoices(3, 1, QStringLiteral("-5=\r\n-6=0"), false);
    const TScreenCall *style = host.Resources.LastCall(QStringLiteral("InvoiceStyle"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Args, QVariantList{QStringLiteral("-5")});
    // Only -5 is looked up: a style of 0 counts as given and is passed on unchanged.
    EXPECT_EQ(host.Resources.CallCount(QStringLiteral("InvoiceStyle")), 1);
    TKCustomModule *invoice = host.Manager->ActiveModule();
    ASSERT_TRUE(invoice);
    ASSERT_EQ(invoice->ClassType()->ModuleName(), QStringLiteral("Invoice"));
    EXPECT_EQ(invoice->GetContexts(QStringLiteral("Invoices")).toString(), QStringLiteral("-5=17\r\n-6=0"));
    EXPECT_EQ(invoice->GetContexts(QStringLiteral("BatchID")).toInt(), 3);
    EXPECT_FALSE(invoice->GetContexts(QStringLiteral("IsReproducing")).toBool());
    // The screen posts the silent invoice on the way and offers the claim file.
    auto *screen = qobject_cast<TKalmoraInvoiceStyleReportDialog *>(invoice->Form());
    ASSERT_TRUE(screen);
    // Invoice -6, with style 0, is the silent one: it is committed on the server and dropped from
    // the batches, so only -5=17 is left to output.
    EXPECT_EQ(screen->Batches().Text(), QStringLiteral("-5=17\r\n"));
    EXPECT_EQ(screen->actPrint->text(), QStringLiteral("Prepare File"));
    const TScreenCall *silent = host.Resources.LastCall(QStringLiteral("CommitInvoice"));
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->Args.value(0).toString(), QStringLiteral("-6"));

    form->PrintInvoices(4, 1, QString(), false);
    // Still one message in total, so the first call showed none.
    ASSERT_EQ(host.Resources.Messages.size(), 1);
    const QStringList parts = host.Resources.Messages.first().split(QLatin1Char('|'));
    EXPECT_EQ(parts.value(0), QStringLiteral("Produce Invoice(s)"));
    EXPECT_EQ(parts.value(1), QStringLiteral("Nothing to invoice!"));
    // Ten lines: the heading, an empty line and the eight numbered reasons.
    EXPECT_EQ(parts.value(2).split(QStringLiteral("\r\n")).size(), 10);
    EXPECT_TRUE(parts.value(2).startsWith(QLatin1String("Possible Reason(s):\r\n\r\n1) No incident(s)")));
    EXPECT_TRUE(parts.value(2).endsWith(
        QLatin1String("8) Invoice Date must be equal to or greater than the Service Date(s).")));
    EXPECT_EQ(host.Manager->ActiveModule(), invoice) << "nothing printed";
    // The batch is still 3 and not 4, so the second call didn't reuse the open screen.
    EXPECT_EQ(invoice->GetContexts(QStringLiteral("BatchID")).toInt(), 3);
}

#include "InvoicePrintingTest.moc"
