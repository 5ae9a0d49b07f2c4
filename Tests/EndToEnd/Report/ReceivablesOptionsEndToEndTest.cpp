// The receivables reports' options as a user ticks them on their screens
// against the demo server, over Ines Okafor's ankle of the Riverside Clinic in
// September 2026: a taxed exercise she paid $85.00 on, a manual therapy Summit
// Ridge Health denied (CO 50), and a taxed exercise no invoice holds yet. Each preview shows what
// the option changes; with KALMORA_REPORT_SCREENSHOTS set, the pages are saved.
#include "ReportEndToEndSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.AccountStatements.h"
#include "Modules/Finances/Report.UI.AccountStatements.h"
#include "Modules/Finances/Report.UI.AccountsReceivable.h"
#include "Modules/Finances/Report.UI.PaymentApplication.h"
#include "Modules/Finances/Report.UI.UnbilledServices.h"
#include "Modules/Finances/Report.UI.UnpaidServices.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ReceivablesOptionsEndToEndTestLocal {

class ReceivablesOptionsEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    template <class T> T *OpenRiverside(const char *AModule, const char *AItem)
    {
        auto *form = OpenFromMenu<T>(AModule, "REPORTS", "Finances", AItem);
        if (form)
            ChooseByName(form->cbxDivision, QStringLiteral("Riverside Clinic"));
        return form;
    }

    // The preview's text; its first page saved as APicture when screenshots are asked for.
    QString Preview(TKalmoraReportOptionDialogModuleForm *AForm, const QString &APicture)
    {
        const QString text = PreviewText(AForm, APicture + QStringLiteral(".pdf"));
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        if (!shots.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                               QStringLiteral("-singlefile"), Dir.filePath(APicture + QStringLiteral(".pdf")),
                               QDir(shots).filePath(APicture)});
        return text;
    }

    // Amounts in adjacent columns of one line of the laid-out text.
    static bool HasColumns(const QString &AText, QStringList AAmounts)
    {
        for (QString &a : AAmounts)
            a = QStringLiteral("\\$?") + QRegularExpression::escape(a);
        return QRegularExpression(AAmounts.join(QStringLiteral("\\s+"))).match(AText).hasMatch();
    }
};

} // namespace ReceivablesOptionsEndToEndTestLocal

using namespace ReceivablesOptionsEndToEndTestLocal;

// Payment and invoice history print the payment and the billed service under
// their invoice; summary only by payor, with the clients together, prints one
// line per payor; the division totals stand under their own heading.
TEST_F(ReceivablesOptionsEndToEnd, TheARPrintsHistoriesOrOneLinePerPartyAsTicked)
{
    auto *form = OpenRiverside<TKalmoraAccountsReceivableReportModuleForm>("M_400", "Accounts Receivable by Invoice...");
    ASSERT_TRUE(form);
    const QString plain = Preview(form, QStringLiteral("accounts-receivable-invoices"));
    EXPECT_FALSE(plain.contains(QStringLiteral("Payment - Cash"))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("Summary by Division"))) << plain.toStdString();
    // The heading stands between the last client's lines and the division's totals.
    EXPECT_LT(plain.lastIndexOf(QStringLiteral("4914")), plain.indexOf(QStringLiteral("Summary by Division")));
    EXPECT_LT(plain.indexOf(QStringLiteral("Summary by Division")), plain.lastIndexOf(QStringLiteral("Riverside Clinic")));

    form->chkShowPaymentHistory->setChecked(true);
    form->chkShowInvoiceHistory->setChecked(true);
    const QString history = Preview(form, QStringLiteral("accounts-receivable-history"));
    EXPECT_TRUE(history.contains(QStringLiteral("Payment - Cash"))) << history.toStdString();
    EXPECT_TRUE(HasColumns(history, {"100.00", "85.00", "15.00"})) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("97140 Manual therapy"))) << history.toStdString();
    EXPECT_TRUE(HasColumns(history, {"135.00"})) << "the rows under the invoices owe nothing\n" << history.toStdString();

    form->chkShowSummaryOnly->setChecked(true);
    form->rbxShowAllByPayor->setChecked(true);
    ASSERT_TRUE(form->chkGroupClients->isEnabled());
    form->chkGroupClients->setChecked(true);
    const QString summary = Preview(form, QStringLiteral("accounts-receivable-summary"));
    EXPECT_FALSE(summary.contains(QStringLiteral("4913"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("Payment - Cash"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("All clients"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Summit Ridge Health"))) << summary.toStdString();
    EXPECT_TRUE(HasColumns(summary, {"120.00", "0.00", "120.00"})) << summary.toStdString();
}

// Shown apart, the unbilled exercise's tax is a line of its own; the total stays.
TEST_F(ReceivablesOptionsEndToEnd, UnbilledTaxesPrintOnTheirOwnLineWhenAsked)
{
    auto *form = OpenRiverside<TKalmoraUnbilledServicesReportModuleForm>("M_406", "Unbilled Services...");
    ASSERT_TRUE(form);
    const QString together = Preview(form, QStringLiteral("unbilled-services-taxes-included"));
    EXPECT_TRUE(together.contains(QStringLiteral("42.50"))) << together.toStdString();
    EXPECT_FALSE(together.contains(QStringLiteral("$2.50"))) << together.toStdString();

    form->chkSplitTaxes->setChecked(true);
    const QString apart = Preview(form, QStringLiteral("unbilled-services-taxes-apart"));
    EXPECT_TRUE(apart.contains(QRegularExpression(QStringLiteral("Therapeutic exercise\\s+\\$40\\.00"))))
        << apart.toStdString();
    EXPECT_TRUE(apart.contains(QRegularExpression(QStringLiteral("Tax\\s+\\$2\\.50")))) << apart.toStdString();
    EXPECT_TRUE(apart.contains(QStringLiteral("42.50"))) << "the total" << apart.toStdString();
    // One money format throughout: no amount without its currency sign.
    static const QRegularExpression bare(QStringLiteral("(?<![\\$\\d.,])\\d+\\.\\d{2}(?!\\d)"));
    EXPECT_FALSE(bare.match(apart).hasMatch()) << bare.match(apart).captured().toStdString() << "\n"
                                               << apart.toStdString();
}

// Shown apart, $5.00 of the $85.00 Ines Okafor paid on her taxed exercise went to
// the tax, in the details and in the summary by service.
TEST_F(ReceivablesOptionsEndToEnd, PaymentApplicationPrintsTheTaxPartApartWhenAsked)
{
    auto *form = OpenRiverside<TKalmoraPaymentApplicationReportModuleForm>("M_404", "Payment Application Report...");
    ASSERT_TRUE(form);
    form->edtStartDate->SetAsDate(QDate(2026, 9, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 9, 30));
    const QString together = Preview(form, QStringLiteral("payment-application-taxes-included"));
    EXPECT_TRUE(together.contains(QStringLiteral("85.00"))) << together.toStdString();
    EXPECT_FALSE(together.contains(QStringLiteral("TAX"))) << together.toStdString();

    ASSERT_TRUE(form->chkSplitTaxes->isEnabled());
    form->chkSplitTaxes->setChecked(true);
    const QString apart = Preview(form, QStringLiteral("payment-application-taxes-apart"));
    EXPECT_TRUE(apart.contains(QStringLiteral("TAX"))) << apart.toStdString();
    EXPECT_TRUE(apart.contains(QStringLiteral("80.00"))) << apart.toStdString();
    EXPECT_TRUE(apart.contains(QStringLiteral("5.00"))) << apart.toStdString();
}

// In Canada, the rejection history chooses the unpaid services Summit Ridge
// Health denied: at least once, or with the code typed.
TEST_F(ReceivablesOptionsEndToEnd, UnpaidServicesChosenByTheirRejections)
{
    Res->SetCountryID(1);
    auto *form = OpenRiverside<TKalmoraUnpaidServicesReportModuleForm>(
        "M_401", "Accounts Receivable by Services (Unpaid Services)...");
    ASSERT_TRUE(form);
    form->chkShowInvoicedServicesOnly->setChecked(false);
    const QString all = Preview(form, QStringLiteral("unpaid-services-all"));
    EXPECT_TRUE(all.contains(QStringLiteral("Manual therapy"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Therapeutic exercise"))) << all.toStdString();

    form->chkShowRejectionHistory->setChecked(true);
    EXPECT_EQ(form->cbxRejectionType->Items()->Count(), 4) << "no held kinds: no held fees are kept";
    const QString rejected = Preview(form, QStringLiteral("unpaid-services-rejected"));
    EXPECT_TRUE(rejected.contains(QStringLiteral("Show Rejected Fees: Have been rejected at least once")))
        << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(QStringLiteral("Manual therapy"))) << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(QStringLiteral("CO50"))) << rejected.toStdString();
    EXPECT_FALSE(rejected.contains(QStringLiteral("Therapeutic exercise"))) << rejected.toStdString();

    // A code the denial did not give leaves nothing to print.
    form->cbxRejectionType->ChangeValue(QStringLiteral("2"));
    ASSERT_TRUE(form->edtRejectionCode->isEnabled());
    form->edtRejectionCode->setText(QStringLiteral("CO97"));
    form->actPreview->trigger();
    EXPECT_TRUE(Res->Shown.join(u'|').startsWith(QStringLiteral("There is nothing to print.")))
        << Res->Shown.join(u'|').toStdString();
    Res->Shown.clear();
    form->edtRejectionCode->setText(QStringLiteral("CO50"));
    const QString coded = Preview(form, QStringLiteral("unpaid-services-rejection-code"));
    EXPECT_TRUE(coded.contains(QStringLiteral("rejection code \"CO50\""))) << coded.toStdString();
    EXPECT_TRUE(coded.contains(QStringLiteral("Manual therapy"))) << coded.toStdString();
}

// An invoice-based statement prints Ines Okafor's invoices of September in place of her
// services, and not the service no invoice holds yet.
TEST_F(ReceivablesOptionsEndToEnd, AnInvoiceBasedStatementPrintsTheInvoices)
{
    Manager->ShowModule(QStringLiteral("AccountStatements"),
                        {QStringLiteral("PayorIDs"), QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"),
                         QStringLiteral("DefaultPayorID")},
                        {QString(), QStringLiteral("142"), -1, 142});
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraAccountStatementsReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    form->edtStartDate->SetAsDate(QDate(2026, 9, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 9, 30));
    const QString services = Preview(form, QStringLiteral("account-statements-services"));
    EXPECT_TRUE(services.contains(QStringLiteral("Therapeutic exercise"))) << services.toStdString();
    EXPECT_FALSE(services.contains(QStringLiteral("Invoice #"))) << services.toStdString();

    form->rbxInvoiceBased->click();
    const QString invoices = Preview(form, QStringLiteral("account-statements-invoices"));
    EXPECT_TRUE(invoices.contains(QStringLiteral("Invoice #4913"))) << invoices.toStdString();
    EXPECT_TRUE(invoices.contains(QStringLiteral("INVOICE STATEMENT"))) << invoices.toStdString();
    EXPECT_FALSE(invoices.contains(QStringLiteral("Therapeutic exercise"))) << invoices.toStdString();
    EXPECT_FALSE(invoices.contains(QStringLiteral("40.00"))) << "the service no invoice holds\n" << invoices.toStdString();
}
