// The invoice journal as a new user meets it against the demo server: opened
// from the Reports menu's Finances group, run for the Harbor Clinic's day
// three days ago it shows invoices A and B with their services, 2 invoices
// and $165.00, on screen and on paper; one batch per provider; the summary
// only and invoice style choices as the report receives them; the server
// refuses an office without the report's right.
#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Exceptions.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.InvoiceJournal.h"
#include "Modules/Finances/Report.UI.InvoiceJournal.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace InvoiceJournalEndToEndTestLocal {

// Fixed once when the program starts, so the form and the direct queries ask for the same day even
// if the clock passes midnight during the run.
const QDate InvoiceDay = QDate::currentDate().addDays(-3);

// googletest builds a new fixture object for each test, so a form opened in one test is not
// carried into the next. A test opens the form, sets options on it, then looks at the preview
// text, the report's options or the messages kept in Res->Shown.
class InvoiceJournalEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        // A fatal assertion inside SignIn would only leave SignIn itself. The wrapper makes SetUp
        // return as well, and googletest then skips the test body instead of running it without a
        // user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Returns null when the menu does not lead to the form, so callers assert the result before
    // using it.
    TKalmoraInvoiceJournalReportModuleForm *OpenForHarborClinic()
    {
        auto *form = OpenFromMenu<TKalmoraInvoiceJournalReportModuleForm>("M_403", "REPORTS", "Finances",
                                                                            "Invoice Journal...");
        if (!form)
            return nullptr;
        // The same day at both ends is a period of one day, not an empty one: both ends are
        // included, as the server test's four rows for this day show.
        form->edtStartDate->SetAsDate(InvoiceDay);
        form->edtEndDate->SetAsDate(InvoiceDay);
        // The division is chosen before the location box is looked at, so the box is judged in the
        // state it has with this division. It is set only if the user could set it; -1 is the
        // value the server test also passes for a filter left open.
        ChooseByName(form->cbxDivision, QStringLiteral("Harbor Clinic"));
        if (form->cbxLocation->isEnabled())
            form->cbxLocation->SetAsInteger(-1);
        return form;
    }
};

} // namespace InvoiceJournalEndToEndTestLocal

using namespace InvoiceJournalEndToEndTestLocal;

TEST_F(InvoiceJournalEndToEnd, PreviewAndPrintShowTheHarborClinicsInvoices)
{
    auto *form = OpenForHarborClinic();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Invoice Journal Options"));
    EXPECT_EQ(form->cbxInvoiceStyle->AsText(), QStringLiteral("<All Invoice Styles>"));
    EXPECT_TRUE(form->chkShowIndividualServices->isChecked());
    // Screenshots are optional: without the environment variable the string is empty and nothing
    // is saved. The result of the save is not checked, so a failed picture does not fail the test.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("invoice-journal-options.png")));

    // The name matters beyond this call, because the screenshot step below reads the same
    // journal.pdf from Dir.
    const QString text = PreviewText(form, QStringLiteral("journal.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    // A dot does not match a line break here, so invoice number, client and payor must stand on
    // one printed line. The " +" parts accept whatever number of spaces the column layout leaves.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Invoice 97901 .*Kerr, Aiden +Northwind Mutual"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Moss, Dana +97035 +Ultrasound .*\\$25\\.00"))))
        << text.toStdString();
    // The two invoice totals have to add up to the grand total checked below: $105.00 + $60.00 =
    // $165.00.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Invoice 97901 total +\\$105\\.00")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Invoice 97902 total +\\$60\\.00")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total invoices: 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total invoiced: $165.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Division: Harbor Clinic"))) << text.toStdString();
    // pdftoppm draws the page at 80 dots per inch, and -singlefile writes the first page alone,
    // with no page number added to the name. execute waits for the program to end; its exit code
    // is ignored, so a machine without the tool still passes.
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), Dir.filePath(QStringLiteral("journal.pdf")),
                                                       QDir(shots).filePath(QStringLiteral("invoice-journal-preview"))});

    // Printing goes through the action, as a click would, and ends the screen with mrOk. An empty
    // period, tested further down, leaves ModalResult unset.
    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
    const QString printed = ReportPdfText(Dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Invoice Journal"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("$165.00"))) << printed.toStdString();
}

TEST_F(InvoiceJournalEndToEnd, IndividuallyGivesABatchPerProviderOfThePeriod)
{
    auto *form = OpenForHarborClinic();
    ASSERT_TRUE(form);
    // The box can be used only while no single provider is chosen; the second half of this test
    // picks one and finds it disabled.
    ASSERT_TRUE(form->chkProviderIndividually->isEnabled());
    form->chkProviderIndividually->setChecked(true);
    const QString text = PreviewText(form, QStringLiteral("each.pdf"));
    EXPECT_EQ(form->MainReport()->BatchCount(), 1) << "Dana Moss alone has invoiced services that day";
    EXPECT_TRUE(text.contains(QStringLiteral("Provider: Moss, Dana"))) << text.toStdString();

    // A single provider chosen is a single batch, the check box notwithstanding.
    form->cbxProvider->DropDown();
    TKComboBoxDropDownList *list = form->cbxProvider->DropDownList();
    ASSERT_TRUE(list);
    // The click is given in the list's own coordinates, at the middle of the row ItemRect(1)
    // returns. The assertion after it makes sure that a real provider was hit and not the entry
    // whose value is -1.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(1).center());
    ASSERT_NE(form->cbxProvider->AsInteger(), -1);
    EXPECT_FALSE(form->chkProviderIndividually->isEnabled());
    // The first provider of the list has nothing in the period: no pages,
    // and the screen says so.
    form->actPreview->trigger();
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("There is nothing to print.|")});
    Res->Shown.clear();
    EXPECT_EQ(form->MainReport()->BatchCount(), 1);
}

TEST_F(InvoiceJournalEndToEnd, SummaryOnlyAndTheInvoiceStyleReachTheReportAsChosen)
{
    auto *form = OpenForHarborClinic();
    ASSERT_TRUE(form);
    // Index 1 is selected next, so the list needs at least two entries.
    ASSERT_GT(form->cbxInvoiceStyle->Items()->Count(), 1) << "the program's invoice styles";
    form->cbxInvoiceStyle->SetItemIndex(1);
    const QString style = form->cbxInvoiceStyle->AsText();
    // click() goes the way of a user's click and emits the clicked signal, which setChecked would
    // not.
    form->rbxShowSummaryOnly->click();
    EXPECT_FALSE(form->chkShowIndividualServices->isEnabled());
    EXPECT_TRUE(form->chkShowIndividualServices->isChecked());
    TKalmoraInvoiceJournalReport report;
    // The options are copied into a report of the test's own, so they can be read without running
    // a preview.
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
    EXPECT_FALSE(report.ShowIndividualServices) << "the box stays ticked, but only details show services";
    EXPECT_EQ(report.ReportType, 2);
    EXPECT_EQ(report.InvoiceStyleName, style);
    EXPECT_EQ(report.InvoiceStyleID, form->cbxInvoiceStyle->AsInteger());
}

TEST_F(InvoiceJournalEndToEnd, TheServerFiltersAndRefusesAnOfficeWithoutTheRight)
{
    // Builds a full parameter set, lets the case change it, and returns the number of rows the
    // server sends.
    const auto count = [this](const QVariantMap &AChanges) {
        QVariantMap params{{"StartDate", InvoiceDay}, {"EndDate", InvoiceDay}, {"DateType", 1}, {"ActionID", 30040}, {"SecurityUserID", 1}};
        for (const char *id : {"PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID", "LocationID", "ZoneID",
                               "UserID"})
            params.insert(QLatin1String(id), -1);
        // Replaces the -1 just set for the client, so the counts below are those of Kerr, Aiden
        // alone.
        params.insert(QStringLiteral("ClientID"),
                      Server.Scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE DISPLAY_NAME = 'Kerr, Aiden'")));
        // The changes must come last: insert overwrites the value of an existing key, so a case
        // wins over the defaults.
        for (auto it = AChanges.begin(); it != AChanges.end(); ++it)
            params.insert(it.key(), it.value());
        // keys() and values() of a map come in the same key order, which keeps each name paired
        // with its value. The unique_ptr frees the dataset after the count.
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("InvoiceJournal"),
                                                    params.keys(), params.values()));
        return ds->RecordCount();
    };
    const int payor = Server.Scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE COMPANY_NAME = 'Northwind Mutual'")).toInt();
    // Zero is a filter of its own and not the open value: -1 for the provider keeps all four rows,
    // while 0 asks for services without a provider and finds none. The payor filter drops one of
    // the four rows.
    const struct
    {
        const char *Case;
        QVariantMap Changes;
        int Rows;
    } cases[] = {
        {"all", {}, 4},
        {"the payor's invoice", {{"PayorID", payor}}, 3},
        {"style 2", {{"InvoiceStyleID", 2}}, 4},
        {"style 0", {{"InvoiceStyleID", 0}}, 0},
        {"services without a provider", {{"ProviderID", 0}}, 0},
        {"entered that day", {{"DateType", 2}}, 4},
        {"the day before", {{"StartDate", InvoiceDay.addDays(-1)}, {"EndDate", InvoiceDay.addDays(-1)}}, 0},
        {"entered by another user", {{"UserID", 2}}, 0},
    };
    // EXPECT lets the remaining cases run after a failure, and the case text tells which one
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(count(c.Changes), c.Rows) << c.Case;
    EXPECT_ANY_THROW(count({{"LocationID", 99}}));
    // NetworkID is not among the names the lambda sends by default; the server must raise an error
    // rather than ignore it.
    EXPECT_ANY_THROW(count({{"NetworkID", 1}}));
    Res->Shown.clear();
}

// A period without invoices opens no preview and says there is nothing to
// print; the screen stays open for another period.
TEST_F(InvoiceJournalEndToEnd, APeriodWithoutInvoicesSaysThereIsNothingToPrint)
{
    auto *form = OpenForHarborClinic();
    ASSERT_TRUE(form);
    form->edtStartDate->SetAsDate(QDate(2001, 1, 1));
    form->edtEndDate->SetAsDate(QDate(2001, 1, 31));
    form->actPreview->trigger();
    // With no pages there is no preview form, whereas the first test asserts that there is one.
    EXPECT_FALSE(form->MainReport()->PreviewForm());
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("There is nothing to print.|")});
    Res->Shown.clear();
    // ModalResult is read as a property that has not been set yet, so an invalid value means that
    // nothing has closed the screen.
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "the screen stays open";
}

// November 2026's invoices bill 97110 and 97161 on lines that name the code
// as their text as well as on lines of the fee itself: the summary by
// service lists each service once, and every fee type row has a name (the
// group invoice's note line, of no service, too).
TEST_F(InvoiceJournalEndToEnd, TheSummaryByServiceListsEachServiceOnceAndEveryFeeTypeByName)
{
    // Adds a line without a fee and with amount 0, which is what brings up the <NO FEE TYPE> row
    // checked below. The SELECT finds the invoice's ID by its number, so the test does not depend
    // on the ID.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, SERVICE_DATE, DESCRIPTION, AMOUNT) SELECT ID, "
                               "'2026-11-17', 'Class notes', '0' FROM INVOICE WHERE INVOICE_NO = 901"));
    auto *form = OpenFromMenu<TKalmoraInvoiceJournalReportModuleForm>("M_403", "REPORTS", "Finances", "Invoice Journal...");
    ASSERT_TRUE(form);
    form->edtStartDate->SetAsDate(QDate(2026, 1, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 12, 31));
    if (form->cbxLocation->isEnabled())
        form->cbxLocation->SetAsInteger(-1);
    const QString text = PreviewText(form, QStringLiteral("journal-2026.pdf"));
    // The codes may also stand in the invoice details, so only the text between the two headings
    // is searched. indexOf gives -1 for a missing heading, which the two assertions catch too.
    const qsizetype from = text.indexOf(QStringLiteral("Summary by Service"));
    const qsizetype to = text.indexOf(QStringLiteral("Summary by Ledger Account"));
    ASSERT_GT(from, 0) << text.toStdString();
    ASSERT_GT(to, from) << text.toStdString();
    const QStringList summary = text.mid(from, to - from).split(u'\n');
    for (const char *code : {"97110", "97161"}) {
        const QStringList lines = summary.filter(QLatin1String(code));
        EXPECT_EQ(lines.size(), 1) << code << "\n" << lines.join(u'\n').toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("<NO FEE TYPE>"))) << text.toStdString();
    const qsizetype types = text.indexOf(QStringLiteral("Summary by Fee Type"));
    ASSERT_GT(types, 0) << text.toStdString();
    // The text starts at the heading itself, so mid(1) drops that line and leaves the rows.
    for (const QString &line : text.mid(types).split(u'\n').mid(1)) {
        // Rows of the summary are known by their percentage. Once the leading spaces are gone, a
        // row that starts with a digit has lost its name: "3 $60.00 36%" would fail, "Therapy 3
        // $60.00 36%" would pass.
        if (line.contains(u'%')) {
            EXPECT_FALSE(line.simplified().contains(QRegularExpression(QStringLiteral("^[0-9]")))) << "unnamed: " << line.toStdString();
        }
    }
}
