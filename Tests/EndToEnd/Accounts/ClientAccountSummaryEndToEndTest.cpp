// The client account summary against the development server: a second
// incident of Emily Dawson's with a service she pays and one her insurer pays,
// both invoiced; the money grids, the all-incidents choice, the screen without
// the right to see money, and a group's summary.
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraClientAccountSummaryModule.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.User.h"
#include "MemTable.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Variants.h"
#include "../Report/ReportEndToEndSupport.h"
#include "Classic/KalmoraClientAccountSummaryReport.h"
#include "ReportPages.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>

namespace ClientAccountSummaryEndToEndLocal {

using TForm = TKalmoraClientAccountSummaryModuleForm;
constexpr int Emily = 104;
constexpr int Ankle = 304;
// Not part of the demo data: SetUp inserts this incident, with the number written out again in its
// SQL.
constexpr int Knee = 9304;
// The party charged for the second visit; its amounts make up the Insurance column.
constexpr int Fund = 274;

// Resources that can lose the charge summary's answer.
class TSummaryResources : public TEndToEndResources
{
public:
    // Off by default. A test switches it on when the charge summary should fail from that moment
    // on.
    bool NoChargeSummary = false;
    using TEndToEndResources::OpenQuery;
    // Only INCIDENT_CHARGESUMMARY is answered with null, and only while the switch is on; other
    // queries reach the server as usual. The using declaration keeps the base's overloads visible,
    // which this override would otherwise hide.
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override
    {
        if (NoChargeSummary && AFunc == QLatin1String("INCIDENT_CHARGESUMMARY"))
            return nullptr;
        return TEndToEndResources::OpenQuery(AServiceName, AFunc, Params, Args);
    }
};

// Fixture that adds an incident with known amounts on both sides, so each column of the money
// grids can be checked against a sum done by hand.
class ClientAccountSummaryEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The resources passed here become Res. The cast to TSummaryResources in the last test
        // relies on it.
        ASSERT_NO_FATAL_FAILURE(
            SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true, std::make_unique<TSummaryResources>()));
        // Her knee: one visit she pays ($80.15), one the fund pays ($412.30), each on an invoice.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, "
                                   "SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (9304, 104, 'Knee', ?, 221, 1, 1)"),
                    {QDate::currentDate().addDays(-20).toString(Qt::ISODate)});
        // Each entry is one visit with its own payer and invoice. ID serves as the key of both the
        // service transaction and its fee.
        const struct
        {
            int ID, Party, Invoice;
            const char *Amount;
        } visits[] = {{95001, Emily, 95101, "80.15"}, {95002, Fund, 95102, "412.30"}};
        // Counted back from today, so the amounts stay in the same aging row whenever the test
        // runs.
        const QString day = QDate::currentDate().addDays(-10).toString(Qt::ISODate);
        // The rows are written in the order they refer to each other: the transaction, its fee,
        // the invoice, then the invoice line that names all three.
        for (const auto &v : visits) {
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, "
                                       "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, TAX, VISITS, "
                                       "BATCH_COMMITTED) VALUES (?, 9304, ?, 'Knee visit', 221, 1, 1, 1, ?, ?, '0', 1, 'Y')"),
                        {v.ID, day, QLatin1String(v.Amount), QLatin1String(v.Amount)});
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, INVOICESTYLE_ID, "
                                       "POSTED) VALUES (?, ?, ?, ?, 2, 'Y')"),
                        {v.ID, v.ID, v.Party, QLatin1String(v.Amount)});
            // BALANCE equals AMOUNT, so both invoices are wholly unpaid.
            Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                       "PARTY_ID, INVOICESTYLE_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (?, ?, 0, ?, "
                                       "104, 9304, ?, 2, ?, ?, 'Y', 'N')"),
                        {v.Invoice, v.Invoice, day, v.Party, QLatin1String(v.Amount), QLatin1String(v.Amount)});
            Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                                       "SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES (?, ?, ?, ?, 'Knee visit', ?)"),
                        {v.Invoice, v.ID, v.ID, day, QLatin1String(v.Amount)});
        }
    }
    // An incident of -1 stands for no particular incident. Returns null when the active module is
    // not the account summary.
    TForm *Open(int AClient, int AIncident)
    {
        Manager->ShowModule(QStringLiteral("M_X_1"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                            {AClient, AIncident});
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // A row of a money grid as shown: client, insurance, total.
    static QString Money(TKGrid *AGrid, int ARow)
    {
        // Column 0 holds the row's label, so the amounts start at 1. Empty cells stay in the text:
        // three of them give " /  / ".
        QStringList cells;
        for (int col = 1; col <= 3; ++col)
            cells << AGrid->GetCellDisplayText(col, ARow);
        return cells.join(QStringLiteral(" / "));
    }
};

TEST_F(ClientAccountSummaryEndToEnd, TheClientsAndTheInsurersSidesAddUpToTheTotal)
{
    TForm *form = Open(Emily, Knee);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxIncidents->itemText(0), QStringLiteral("<All Incidents>"));
    EXPECT_EQ(form->cbxIncidents->currentData().toInt(), Knee);
    EXPECT_TRUE(form->cbxIncidents->isEnabled());
    EXPECT_FALSE(form->pnlMoney->isHidden());
    EXPECT_EQ(form->grdAccountSummary->Cells(0, 0), QStringLiteral(" Total Billed"));
    // $80.15 for the client and $412.30 for the insurer add up to $492.45.
    EXPECT_EQ(Money(form->grdAccountSummary, 0), QStringLiteral("$80.15 / $412.30 / $492.45"));
    EXPECT_EQ(Money(form->grdAccountSummary, 4), QStringLiteral("$80.15 / $412.30 / $492.45")) << "nothing paid";
    EXPECT_EQ(Money(form->grdAgingSummary, 0), QStringLiteral("$80.15 / $412.30 / $492.45")) << "billed 10 days ago";
    EXPECT_EQ(Money(form->grdAgingSummary, 5), QStringLiteral(" /  / ")) << "the empty row";
    EXPECT_EQ(Money(form->grdTotalSummary, 0), QStringLiteral("$80.15 / $412.30 / $492.45"));
    // The two visits inserted by SetUp, one per payer.
    EXPECT_EQ(form->grdChargeHistory->Cells(1, 0), QStringLiteral("2"));
    SaveShot(form, "client-account-summary", QSize(900, 480));

    // All incidents: her ankle has no insurer; $203.00 charged to her there,
    // $155.00 of it billed, $110.00 paid, $35.50 not applied.
    form->cbxIncidents->setCurrentIndex(0);
    // Changing the index from code does not emit activated(), so the user's choice is imitated
    // here.
    emit form->cbxIncidents->activated(0);
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("IncidentID")).toInt(), -1);
    // The client's side is $80.15 for the knee and $155.00 for the ankle, $235.15; with the
    // insurer's $412.30 that makes $647.45.
    EXPECT_EQ(Money(form->grdAccountSummary, 0), QStringLiteral("$235.15 / $412.30 / $647.45"));
    // Across all incidents there is an insurer, so a side that paid nothing reads "$0.00" and is
    // not left empty.
    EXPECT_EQ(Money(form->grdAccountSummary, 1), QStringLiteral("$110.00 / $0.00 / $110.00"));
    EXPECT_EQ(Money(form->grdAccountSummary, 3), QStringLiteral("$35.50 / $0.00 / $35.50"));
    // $203.00 charged less the $155.00 billed.
    EXPECT_EQ(Money(form->grdAgingSummary, 6), QStringLiteral("$48.00 / $0.00 / $48.00")) << "unbilled";
    // Billed and unbilled together: $235.15 and $48.00 are $283.15, and the insurer's $412.30
    // brings the total to $695.45.
    EXPECT_EQ(Money(form->grdTotalSummary, 0), QStringLiteral("$283.15 / $412.30 / $695.45"));

    // Her ankle alone: no insurer row, the Insurance column stays empty.
    form->cbxIncidents->setCurrentIndex(form->cbxIncidents->findData(Ankle));
    emit form->cbxIncidents->activated(form->cbxIncidents->currentIndex());
    EXPECT_EQ(Money(form->grdAccountSummary, 0), QStringLiteral("$155.00 /  / $155.00"));
    // $203.00 charged less $110.00 paid and $35.50 not applied leaves $57.50, so the unbilled
    // $48.00 is included in this row.
    EXPECT_EQ(Money(form->grdAccountSummary, 4), QStringLiteral("$57.50 /  / $57.50"));
}

TEST_F(ClientAccountSummaryEndToEnd, WithoutTheRightToSeeMoneyOnlyTheStatisticsShow)
{
    // Set before the screen opens, so that it is built and loaded under these rights.
    Rights({10024, 10011});
    TForm *form = Open(Emily, Knee);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->pnlMoney->isHidden());
    // Hiding the panel would not be enough; the grid must have no rows at all.
    EXPECT_EQ(form->grdAccountSummary->RowCount(), 0) << "no money was asked for";
    EXPECT_EQ(form->grdAppointmentStatistics->Cells(0, 0), QStringLiteral(" First visit date"));
    EXPECT_EQ(form->grdChargeHistory->Cells(1, 0), QStringLiteral("2"));
    // The label and the panel may have different parents, so both positions are mapped to the form
    // before they are compared.
    EXPECT_EQ(form->lblAppointmentStatistics->mapTo(form, QPoint()).x(), form->pnlMoney->mapTo(form, QPoint()).x())
        << "the statistics stand in the left column";
}

TEST_F(ClientAccountSummaryEndToEnd, AGroupsSummaryPrintsNoClientLabel)
{
    const int group = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'GP'")).toInt();
    ASSERT_GT(group, 0);
    TForm *form = Open(group, -1);
    ASSERT_TRUE(form);
    // Enabled() reflects the last update of the action, so Update() has to run before it is read.
    form->actPrintLabels->Update();
    EXPECT_FALSE(form->actPrintLabels->Enabled());
    // The same action on a client's summary is the counter-check: it shows that the group, and not
    // something else, disables it.
    TForm *client = Open(Emily, Ankle);
    ASSERT_TRUE(client);
    client->actPrintLabels->Update();
    EXPECT_TRUE(client->actPrintLabels->Enabled());
}

} // namespace ClientAccountSummaryEndToEndLocal

namespace ClientAccountSummaryEndToEndLocal {

// The printed summary: the screen's Print opens it; what it prints is read
// back from the PDF.
class ClientAccountSummaryReportEndToEnd : public ClientAccountSummaryEndToEnd
{
protected:
    // Declared before Pdf, as members are initialised in the order of their declaration and Pdf
    // takes its path from Dir. The folder and the PDF are removed with the fixture.
    QTemporaryDir Dir;
    QString Pdf = Dir.filePath(QStringLiteral("summary.pdf"));
    int Runs = 0;
    // A fixed printer name makes the test independent of the printers installed on the machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Front Desk")}; })};
    // Takes the place of the real output: it counts the run and writes the prepared pages to Pdf,
    // where the test can read them.
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int) {
                             ++Runs;
                             TKPrintOptions options;
                             options.OutputFileName = Pdf;
                             PrintReport(ADialog->PreparedPages(), options);
                         })};
    // Report templates are read from the program's Qt resources; one that can't be opened yields
    // an empty array.
    TSeamOverride Templates{KalmoraReportSeams::TemplateSource, std::function([](const QString &AName) {
                                QFile f(QStringLiteral(":/kalmora/templates/") + AName + QStringLiteral(".xml"));
                                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                            })};

    // Goes through the summary's own Print action, so the report takes its client and incident
    // from the screen. Returns null when a different form opens.
    TKalmoraClientAccountSummaryReportForm *OpenReport(TForm *ASummary)
    {
        ASummary->actPrint->Update();
        EXPECT_TRUE(ASummary->actPrint->Enabled());
        ASummary->actPrint->Execute();
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraClientAccountSummaryReportForm *>(module->Form()) : nullptr;
    }
};

TEST_F(ClientAccountSummaryReportEndToEnd, PrintsTheFiguresTheScreenShows)
{
    TForm *summary = Open(Emily, Knee);
    ASSERT_TRUE(summary);
    auto *report = OpenReport(summary);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Client Account Summary Options"));
    report->actPrint->trigger();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    // Fatal on purpose: without exactly one run there is no PDF worth reading below.
    ASSERT_EQ(Runs, 1);
    const QString text = ReportPdfText(Pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Client Account Summary"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dawson, Emily"))) << text.toStdString();
    // The PDF's text may have any spacing between the columns, hence \s+; the dollar signs and
    // points are escaped to be matched as they are.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Total Billed\\s+\\$80\\.15\\s+\\$412\\.30\\s+\\$492\\.45")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Visits charged to-date\\s+2")).match(text).hasMatch()) << text.toStdString();
}

TEST_F(ClientAccountSummaryReportEndToEnd, NoChargeSummaryPrintsNothing)
{
    TForm *summary = Open(Emily, Knee);
    ASSERT_TRUE(summary);
    auto *report = OpenReport(summary);
    ASSERT_TRUE(report);
    // Switched on after both screens are open, so they load normally and only the queries made by
    // printing go without the charge summary.
    static_cast<TSummaryResources *>(Res.get())->NoChargeSummary = true;
    report->actPrint->trigger();
    // The output hook was not reached, so no pages were sent out.
    EXPECT_EQ(Runs, 0);
}

} // namespace ClientAccountSummaryEndToEndLocal
