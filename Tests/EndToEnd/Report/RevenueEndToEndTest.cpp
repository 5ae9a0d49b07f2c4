// The revenue report as a new user meets it against the demo server: opened
// from the Reports menu's Operations group, run for the East Clinic's day
// before yesterday it previews, prints and exports what that day earned
// (the deleted charge nowhere), its provider summary lists each provider's
// revenue; the options follow the report type and the Individually boxes;
// a run from the screen never takes a revenue queue. With
// KALMORA_REPORT_SCREENSHOTS set to a folder, the options screen and the
// preview's first page are saved there as pictures.
#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Operations/Report.Revenue.h"
#include "Modules/Operations/Report.UI.Revenue.h"
#include "ReportPreview.h"
#include "StringList.h"
#include "Variants.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace RevenueEndToEndTestLocal {

// The report as the screen fills it, keeping every server call it makes.
class TRecordingReport : public TKalmoraRevenueReport
{
public:
    // Names of the server functions the run asks for, in call order. Called and Sent grow
    // together, so Sent[i] belongs to Called[i], and the queue test walks both with one index.
    QStringList Called;
    // One map of parameter names to values per call. An entry made by CallFunc stays empty,
    // because its arguments come without names.
    QList<QVariantMap> Sent;

    // Logs the call and then passes it on, so the run still gets its answer from the server. The
    // empty map keeps the two lists in step: after one CallFunc and one query, Sent would
    // otherwise hold a single entry, Sent[0] would be read as the arguments of the first call and
    // Sent[1] would be out of range.
    QVariant CallFunc(const QString &AService, const QString &AFunc, const QVariantList &AArgs) override
    {
        Called << AFunc;
        Sent << QVariantMap();
        return TKalmoraRevenueReport::CallFunc(AService, AFunc, AArgs);
    }
    // Logged before the inherited call, so a query that fails is on record too. The tests ask only
    // whether a name occurs and which QueueID went with it, so a call logged twice would not upset
    // them.
    TDataSet *OpenQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                        const QVariantList &AArgs) override
    {
        Record(AFunc, AParams, AArgs);
        return TKalmoraRevenueReport::OpenQuery(AService, AFunc, AParams, AArgs);
    }
    TDataSet *CreateQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                          const QVariantList &AArgs) override
    {
        Record(AFunc, AParams, AArgs);
        return TKalmoraRevenueReport::CreateQuery(AService, AFunc, AParams, AArgs);
    }

private:
    void Record(const QString &AFunc, const QStringList &AParams, const QVariantList &AArgs)
    {
        // Names and values are paired by position. With fewer values than names, value(i) gives an
        // invalid QVariant instead of reading past the end, and a name that comes twice keeps its
        // last value.
        QVariantMap params;
        for (int i = 0; i < AParams.size(); ++i)
            params.insert(AParams[i], AArgs.value(i));
        Called << AFunc;
        Sent << params;
    }
};

// Fixture for the report as the administrator runs it. Each test gets a new object, and with it
// its own sign-in, its own Day and its own override of the export writer.
class RevenueEndToEnd : public TReportEndToEnd
{
protected:
    // Being a member, the override holds from before SetUp until the fixture is destroyed. The
    // lambda spells out the base class as its return type because std::function deduces its
    // signature from it; without that it would return a TFolderExportWriter pointer and be a
    // different function type.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};
    // Worked out once per fixture, so both ends of the date range and a screen opened later in the
    // same test agree even when midnight passes in between. On the 10th it is the 8th.
    const QDate Day = QDate::currentDate().addDays(-2);

    // The folder and the file name are static members of the writer and outlive a test, so they
    // are set anew each time. A fatal failure while signing in ends SetUp, and GoogleTest then
    // skips the test body.
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        TFolderExportWriter::Folder = Dir.path();
        TFolderExportWriter::FileName = QStringLiteral("Revenue.CSV");
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Answers null when the menu does not lead to the form, so callers assert before they use it.
    // The same day at both ends makes a range of one day. It can be called again within a test,
    // which is needed once an export has closed the first screen.
    TKalmoraRevenueReportModuleForm *OpenForEastClinic()
    {
        auto *form = OpenFromMenu<TKalmoraRevenueReportModuleForm>("M_412", "REPORTS", "Operations", "Revenue Report...");
        if (!form)
            return nullptr;
        form->edtStartDate->SetAsDate(Day);
        form->edtEndDate->SetAsDate(Day);
        ChooseByName(form->cbxDivision, QStringLiteral("East Clinic"));
        form->cbxLocation->SetAsInteger(-1);
        return form;
    }

    // Chooses a list entry as a user does: the list opened, its name typed, Enter.
    static void Choose(TKComboBox *AList, const QString &AName)
    {
        // Real key strokes are sent to the list's edit window in place of setting the value, so
        // the choice passes through the list's own search and the options that depend on it follow
        // as they do for a user.
        AList->DropDown();
        QTest::keyClicks(AList->EditWindow(), AName);
        QTest::keyClick(AList->EditWindow(), Qt::Key_Return);
    }

    // Answers the first line that holds the caption, with its ends trimmed and each run of blanks
    // made one, so an amount in the last column can be tested with endsWith: "Client charges
    // 165.50 " becomes "Client charges 165.50". Without a match the answer is empty and such a
    // test fails, so a missing caption is noticed as well.
    static QString Line(const QString &AText, const QString &ACaption)
    {
        for (const QString &line : AText.split(u'\n'))
            if (line.contains(ACaption))
                return line.simplified();
        return QString();
    }
};

} // namespace RevenueEndToEndTestLocal

using namespace RevenueEndToEndTestLocal;

// Takes one screen through preview, XLSX and CSV, and a second one through printing. The figures
// hang together: 120.00 and 45.50 make the client's 165.50, and with the payor's 80.00 the total
// is 245.50. A change to the demo charges of that day therefore touches several checks here and in
// the provider summary.
TEST_F(RevenueEndToEnd, PreviewsExportsAndPrintsWhatTheEastClinicEarnedThatDay)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    // Without the variable the string is empty and no picture is made. No check depends on the
    // pictures.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("revenue-options.png")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Revenue Options"));
    EXPECT_EQ(form->cbxReportType->AsText(), QStringLiteral("Details and Summary"));
    EXPECT_EQ(form->cbxDisplayOrder->AsValue(), QStringLiteral("C"));
    EXPECT_EQ(form->cbxReferralSource->AsText(), QStringLiteral("<All Referral Sources>"));
    EXPECT_TRUE(form->chkShowFinancials->isChecked());
    EXPECT_FALSE(form->chkRespectMaxDurations->isVisible());
    EXPECT_TRUE(form->actExport->isVisible() && form->actExport->isEnabled());

    // The name matters beyond this line: the picture of the first page is made further down from
    // revenue.pdf in the same folder.
    const QString text = PreviewText(form, QStringLiteral("revenue.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Revenue Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Division: East Clinic"))) << text.toStdString();
    EXPECT_TRUE(Line(text, QStringLiteral("Client charges")).endsWith(QStringLiteral("165.50"))) << text.toStdString();
    EXPECT_TRUE(Line(text, QStringLiteral("Payor charges")).endsWith(QStringLiteral("80.00"))) << text.toStdString();
    EXPECT_TRUE(Line(text, QStringLiteral("Total revenue")).endsWith(QStringLiteral("245.50"))) << text.toStdString();
    // This works because none of the expected amounts contains these characters. A new charge or
    // total of 160.00 would contain them and fail the check although the deleted charge is still
    // left out.
    EXPECT_FALSE(text.contains(QStringLiteral("60.00"))) << "the deleted charge is left out";
    // With -singlefile pdftoppm writes the first page only and adds no page number, so the result
    // is revenue-preview.png. The call waits for the program to end, and its exit code is not
    // looked at.
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                           QStringLiteral("-singlefile"), Dir.filePath(QStringLiteral("revenue.pdf")),
                           QDir(shots).filePath(QStringLiteral("revenue-preview"))});

    const QString xlsx = Dir.filePath(QStringLiteral("revenue.xlsx"));
    // This has to come before the Export action, which closes the screen whose report is used
    // here.
    ASSERT_TRUE(form->MainReport()->ExportXLSXFile(xlsx, false));
    const QString cells = ReportXlsxCells(xlsx);
    ASSERT_FALSE(cells.isEmpty()) << "openpyxl reads the export";
    // The pattern wants the amount to fill its cell, with an optional dollar sign and optional
    // zero decimals. For 120 it takes "|120|" and "|$120.00|" but not "|1200|". Escaping makes the
    // point in 45.5 a plain point instead of any character.
    for (const char *amount : {"120", "80", "45.5"})
        EXPECT_TRUE(cells.contains(QRegularExpression(QStringLiteral("\\|\\$?%1(\\.0+)?(\\||\n|$)")
                                                          .arg(QRegularExpression::escape(QLatin1String(amount))))))
            << amount << "\n" << cells.toStdString();

    // Asks for the user information that the last column read below, "User/Entry Info", is checked
    // for.
    form->chkShowUser->setChecked(true);
    // The writer from the fixture puts the file into the test's folder as Revenue.CSV, where
    // Python picks it up.
    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    QProcess python;
    // A real CSV reader is used because quoted fields may hold commas, which a plain split would
    // cut in two. Each row is printed as its field count and four fields; the indexes count from
    // zero, so r[29] is the 30th column and r[60] the 61st of 65.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import csv,sys\nfor r in csv.reader(open(sys.argv[1])):\n"
                                                       "    print(len(r), r[0], r[29], r[58], r[60], sep='|')"),
                  Dir.filePath(QStringLiteral("Revenue.CSV"))});
    // Also false when Python cannot be started, so the test stops here in that case too and not
    // only after the thirty seconds.
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // One heading and three data rows. Empty parts are skipped because the output ends in a
    // newline, which would otherwise add a fifth, empty row.
    ASSERT_EQ(rows.size(), 4) << python.readAllStandardError().toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("65|Client Name|Total $|Deleted|User/Entry Info")) << "US modifiers after the user";
    for (const QString &row : rows.mid(1)) {
        // The same count as in the heading shows that no text with a comma in it has fallen apart
        // into two fields.
        EXPECT_TRUE(row.startsWith(QStringLiteral("65|"))) << row.toStdString();
        EXPECT_TRUE(row.contains(QStringLiteral("|Entered by: admin on "))) << row.toStdString();
    }
    // The bars on both sides make 120 a whole printed field, with or without decimals, so 1120 or
    // 120.50 would not pass.
    EXPECT_TRUE(rows.join(u'\n').contains(QRegularExpression(QStringLiteral("\\|120(\\.00)?\\|"))))
        << rows.join(u'\n').toStdString();

    // The export ended the first screen, so printing needs a new one with the same options.
    form = OpenForEastClinic();
    ASSERT_TRUE(form);
    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("printed.pdf"))));
}

// The two providers' figures, 200.00 and 45.50, add up to the 245.50 that the full report shows as
// total revenue for the same day.
TEST_F(RevenueEndToEnd, TheProviderSummaryListsEachProvidersRevenue)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    Choose(form->cbxReportType, QStringLiteral("Provider Summary Only"));
    // Makes sure the typed name really chose the entry. Otherwise the old report type would be
    // previewed and the checks below would fail for a misleading reason.
    ASSERT_EQ(form->cbxReportType->AsInteger(), 3);
    const QString text = PreviewText(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(Line(text, QStringLiteral("Vance, Rosa")).endsWith(QStringLiteral("200.00"))) << text.toStdString();
    EXPECT_TRUE(Line(text, QStringLiteral("Lund, Tomas")).endsWith(QStringLiteral("45.50"))) << text.toStdString();
}

// A batch-by-batch run is never exported: Export stays off after a preview
// with "Individually" ticked, and comes back once it is cleared.
TEST_F(RevenueEndToEnd, ExportStaysOffAfterARunOfIndividualBatches)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    // A click sends the clicked signal as well as toggled, while setChecked would send only
    // toggled. The screen thus reacts as it does to a user.
    form->chkProviderIndividually->click();
    ASSERT_TRUE(form->chkProviderIndividually->isChecked());
    // Only the run counts here, so its text is dropped. The checks that follow are about the state
    // in which the run leaves the actions.
    PreviewText(form, QStringLiteral("individually.pdf"));
    EXPECT_TRUE(form->actPreview->isEnabled());
    EXPECT_FALSE(form->actExport->isEnabled());
    form->chkProviderIndividually->click();
    EXPECT_TRUE(form->actExport->isEnabled());
}

// One screen is used throughout and each step builds on the one before: Summary Only stays chosen
// while the Individually boxes, the fee type and the service are tried. Steps cannot be reordered
// without looking at what they leave behind.
TEST_F(RevenueEndToEnd, TheOptionsFollowTheReportTypeAndTheIndividuallyBoxes)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    Choose(form->cbxReportType, QStringLiteral("Summary Only"));
    ASSERT_EQ(form->cbxReportType->AsInteger(), 2);
    // The element type is written out because the controls are of different classes, from which no
    // common type could be deduced. The object name in the message tells which of them failed.
    for (QWidget *control : std::initializer_list<QWidget *>{form->cbxDisplayOrder, form->chkShowUser,
                                                             form->cbxDurationType, form->chkIncludeComments,
                                                             form->chkShowDeletedItems, form->chkShowBillingProvider})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // ApplyOptions fills the report it is handed, so a separate one shows what the screen would
    // send without a run.
    TRecordingReport summary;
    ASSERT_TRUE(form->ApplyOptions(&summary, rsNone));
    // Disabled options are not all treated alike: the duration type goes over as -1, while the
    // display order keeps the value shown on the screen.
    EXPECT_EQ(summary.DurationType, -1);
    EXPECT_EQ(summary.DisplayOrder, QStringLiteral("C")) << "copied though disabled";

    form->chkProviderIndividually->click();
    ASSERT_TRUE(form->chkProviderIndividually->isChecked());
    EXPECT_FALSE(form->actExport->isEnabled()) << "a batch-by-batch run cannot be exported";
    // Clicked while the provider box is still ticked, to catch the change from one to the other.
    // Export has to stay off all the way through and come back only when neither box is ticked.
    form->chkPayorIndividually->click();
    EXPECT_TRUE(form->chkPayorIndividually->isChecked());
    EXPECT_FALSE(form->chkProviderIndividually->isChecked()) << "one Individually box clears the other";
    EXPECT_FALSE(form->actExport->isEnabled());
    form->chkPayorIndividually->click();
    EXPECT_TRUE(form->actExport->isEnabled());

    // A fee type reloads the services of that type.
    Choose(form->cbxFeeType, QStringLiteral("Treatment"));
    const int type = form->cbxFeeType->AsInteger();
    // The ID comes from the list itself, so the test does not depend on the number the type has in
    // the database. Zero or less would mean that no single type was chosen, and the lookup below
    // would compare the wrong fees.
    ASSERT_GT(type, 0);
    // The same lookup is put to the server directly, so the expected count follows the demo data:
    // with n fees of this type the list must hold n + 1 entries.
    const QStringList fees = VarToLines(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("FeesByType"),
                                                      {Res->CountryID(), -1, type}))
                                 ;
    ASSERT_FALSE(fees.isEmpty());
    EXPECT_EQ(form->cbxService->Items()->Count(), fees.size() + 1) << "the type's fees under their All entry";
    EXPECT_EQ(form->cbxService->AsText(), QStringLiteral("<All Services>"));

    // Any one service, the first one too, counts for products.
    form->chkIncludeProducts->setChecked(false);
    // Service 1 need not belong to the chosen fee type. It is then added as a name=value entry, so
    // that it can be chosen by its value like the others.
    if (!form->cbxService->ItemExists(QStringLiteral("1")))
        form->cbxService->Items()->Add(QStringLiteral("First fee=1"));
    // Section -1 is the text after the last equals sign, "1" for "First fee=1", so an equals sign
    // within the name does no harm. The list was found not to be empty above, so its first entry
    // is a real fee.
    for (const QString &service : {fees.value(0).section(u'=', -1), QStringLiteral("1")}) {
        form->cbxService->SetAsValue(service);
        // A new report for each service, so the second round cannot pass on values left over from
        // the first.
        TRecordingReport one;
        ASSERT_TRUE(form->ApplyOptions(&one, rsNone));
        EXPECT_EQ(one.ServiceID, service.toInt());
        // The products box was cleared above, so true can only come from the single service that
        // is chosen.
        EXPECT_TRUE(one.IncludeProducts) << "service " << service.toStdString();
    }
}

// Runs a recording report with the screen's options through preparation, PDF and data export, then
// looks through its server calls. Neither queue function may occur, and where a call carries a
// QueueID it must be -1.
TEST_F(RevenueEndToEnd, ARunFromTheScreenNeverTakesARevenueQueue)
{
    ASSERT_TRUE(Res->GlobalSettings());
    // Kept in a named variable so that it lives until the test ends; as a temporary it would be
    // destroyed at the end of this statement.
    const auto velmara = VelmaraEdition(Res->GlobalSettings());
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    {
        TRecordingReport report;
        ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
        TKalmoraCustomReportResources *resources = form->MainReport()->Resources();
        // These are the settings the screen's own report uses too, not a copy made for this
        // report. The edition has to be set before PrepareReport, which picks the template by it.
        resources->GlobalSettings()->SetEdition(1);
        report.SetResources(resources);
        // The edition's own template, with hours beside the summaries.
        ASSERT_TRUE(report.PrepareReport());
        const QString pdf = Dir.filePath(QStringLiteral("therapy.pdf"));
        ASSERT_TRUE(report.ExportPDFFile(pdf, false));
        const QString text = ReportPdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Therapy Service Report"))) << text.toStdString();
        EXPECT_TRUE(Line(text, QStringLiteral("Total revenue")).endsWith(QStringLiteral("245.50"))) << text.toStdString();
        TStringList lines;
        // The answer is the name for the export file, which follows the edition as the title does;
        // the rows themselves go into lines. More than one line means that something follows the
        // first.
        EXPECT_EQ(report.ExportData(lines), QStringLiteral("TherapyService"));
        EXPECT_GT(lines.Count(), 1);
        // The resources are borrowed from the screen's report, so the link is cut before the local
        // report is destroyed at the end of the block.
        report.SetResources(nullptr);
        EXPECT_FALSE(report.Called.contains(QStringLiteral("RevenueQueueID")));
        EXPECT_FALSE(report.Called.contains(QStringLiteral("RemoveRevenueQueue")));
        // Calls without a QueueID are passed over, among them those made through CallFunc, whose
        // maps are empty.
        for (int i = 0; i < report.Called.size(); ++i) {
            if (report.Sent[i].contains(QStringLiteral("QueueID"))) {
                EXPECT_EQ(VarToInt(report.Sent[i].value(QStringLiteral("QueueID"))), -1) << report.Called[i].toStdString();
            }
        }
    }
}

// Vance's charge carries a comment: ticked on the screen, "Include charge
// comments" prints it under the service; left unticked, the server sends
// none and nothing prints.
TEST_F(RevenueEndToEnd, PreviewsAChargesCommentOnlyWhenTheScreenAsksForIt)
{
    // Written straight to the database before any screen opens, so both rounds below run on the
    // same data and differ only in the tick.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET COMMENTS = 'Left shoulder, standing' WHERE ID = 70821"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // The unticked round goes first and shows that a stored comment alone is not enough to make it
    // print.
    for (const bool ticked : {false, true}) {
        auto *form = OpenForEastClinic();
        ASSERT_TRUE(form);
        // The box must start unticked in each round; otherwise the click in the second round would
        // clear it instead of ticking it.
        ASSERT_FALSE(form->chkIncludeComments->isChecked());
        ASSERT_TRUE(form->chkIncludeComments->isEnabled());
        if (ticked)
            form->chkIncludeComments->click();
        // Gives revenue-comments-0.pdf and revenue-comments-1.pdf, so neither round can read the
        // other's file.
        const QString pdf = QStringLiteral("revenue-comments-%1.pdf").arg(int(ticked));
        const QString text = PreviewText(form, pdf);
        // Comparing with ticked covers both directions: the comment must be missing in the first
        // round and present in the second. The total below must be the same in both.
        EXPECT_EQ(text.contains(QStringLiteral("Left shoulder, standing")), ticked) << text.toStdString();
        EXPECT_TRUE(Line(text, QStringLiteral("Total revenue")).endsWith(QStringLiteral("245.50"))) << text.toStdString();
        if (ticked && !shots.isEmpty()) {
            form->grab().save(QDir(shots).filePath(QStringLiteral("revenue-comments-options.png")));
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                               QStringLiteral("-singlefile"), Dir.filePath(pdf),
                               QDir(shots).filePath(QStringLiteral("revenue-comments-preview"))});
        }
    }
}
