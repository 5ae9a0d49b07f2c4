// The report job over scripted resources: parameters and datasets as the
// templates see them, batches and sub-reports into one page set,
// cancellation, the template cache, options, the run log and the PDF stream.
#include "../ReportJobSupport.h"

#include "../../Platform/Reporting/ReportTestSupport.h"
#include "Finally.h"
#include "Kit/KalmoraReportOptions.h"
#include "KalmoraUtils.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "DisplayFormatCases.h"

#include <QDomDocument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace ReportJobTestLocal {

using namespace ReportJobSupport;

// Gives each test a fresh job wired to scripted resources. Resources is declared before Job, so it
// is destroyed after it and the pointer the job was handed stays valid for the job's whole life.
// Sub-reports in the tests are locals and die before Job does.
class ReportJob : public ::testing::Test
{
protected:
    TScriptedResources Resources;
    TTestReport Job;

    void SetUp() override
    {
        // Tests that set no Names of their own run on this template. Batch 0 prints "Batch 0", so
        // a page's text tells which batch made it.
        Resources.Templates.insert(QStringLiteral("Batch"), OneLineTemplate(QStringLiteral("[Batch]")));
        Job.SetResources(&Resources);
    }

    // Gives one string per page, its lines joined by spaces, so a single list comparison checks
    // the number of pages, their order and their text.
    static QStringList PageTexts(TKalmoraCustomReport &AJob)
    {
        QStringList out;
        for (const auto &p : AJob.PreviewPages().Pages)
            out << ReportTestSupport::PageLines(p).join(u' ');
        return out;
    }
};

// The second AddParam differs from the first only in letter case, so it replaces both the kind and
// the value: integer 3 becomes the string D'Arcy. The engine receives strings as quoted literals,
// while the page shows the plain text.
TEST_F(ReportJob, ParametersMergeByNameAndStringsArePublishedQuoted)
{
    Resources.Templates.insert(QStringLiteral("Param"), OneLineTemplate(QStringLiteral("[LocationDesc]")));
    Job.Names = [](int) { return QStringLiteral("Param"); };
    Job.Datasets = [](TTestReport &j, int) {
        j.AddParam(QStringLiteral("LocationDesc"), rptInteger, 3);
        j.AddParam(QStringLiteral("LOCATIONDESC"), rptString, QStringLiteral("D'Arcy"));
        return true;
    };
    ASSERT_TRUE(Job.PrepareReport());
    EXPECT_EQ(PageTexts(Job), QStringList{QStringLiteral("D'Arcy")});

    // Counting over all variables without regard to case catches a leftover entry under the other
    // spelling, which a lookup by name would hide.
    int published = 0;
    for (const auto &v : Job.Engine().Variables())
        if (v.Name.compare(QLatin1String("LocationDesc"), Qt::CaseInsensitive) == 0) {
            ++published;
            EXPECT_EQ(v.Category, QStringLiteral("Parameters"));
            // The value is published as an expression: D'Arcy gets outer quotes and its inner
            // quote doubled. Evaluating it gives D'Arcy again, which is what the page check above
            // sees. Published unquoted, the apostrophe would open a string in the middle of the
            // name.
            EXPECT_EQ(v.Value.toString(), QStringLiteral("'D''Arcy'"));
        }
    EXPECT_EQ(published, 1);
    // The standard contract: the category and the edition flags.
    ASSERT_NE(Job.FindParam(QStringLiteral("isusedition")), nullptr);
    EXPECT_TRUE(Job.FindParam(QStringLiteral("IsUSEdition"))->Value.toBool());
    EXPECT_FALSE(Job.FindParam(QStringLiteral("IsDeveloppingMode"))->Value.toBool());
    EXPECT_EQ(Job.FindParam(QStringLiteral("IsFaxing"))->Kind, rptBoolean);
    // The callback above registers no dataset, so this one is there without the test asking for
    // it.
    ASSERT_NE(Job.DataSetByName(QStringLiteral("LocationInfoData")), nullptr);
}

// AddDataSet hands the table over to the job. The job's list and the engine's list have to change
// together on adding, replacing, removing and outside deletion, or one of them would keep a
// pointer to a freed table.
TEST_F(ReportJob, DatasetsAreOwnedReplacedByNameInAnyCaseAndForgottenWhenFreedElsewhere)
{
    auto *first = new TMemTable;
    Job.AddDataSet(QStringLiteral("Payment.Detail"), first);
    // The engine knows the table by two names: the one given, and one fit for an identifier, with
    // "ds_" in front and dots turned into underscores. Payment.Detail becomes ds_Payment_Detail.
    EXPECT_EQ(Job.Engine().FindDataSet(QStringLiteral("ds_Payment_Detail")), first);
    EXPECT_EQ(Job.Engine().FindDataSet(QStringLiteral("Payment.Detail")), first);
    EXPECT_EQ(Job.DataSetByName(QStringLiteral("PAYMENT.DETAIL")), first);

    // A QPointer turns null when its object is destroyed, so the test can check for the deletion
    // without touching freed memory.
    QPointer<TMemTable> watch(first);
    auto *second = new TMemTable;
    Job.AddDataSet(QStringLiteral("payment.detail"), second);
    EXPECT_TRUE(watch.isNull()) << "the replaced dataset is freed";
    EXPECT_EQ(Job.DataSetCount(), 1);
    EXPECT_EQ(Job.Engine().FindDataSet(QStringLiteral("ds_payment_detail")), second);

    // The job still counts as owner here, so it has to notice the deletion and drop its entry.
    // Otherwise it would free the table a second time later on.
    delete second; // another owner frees it
    EXPECT_EQ(Job.DataSetCount(), 0);
    EXPECT_EQ(Job.Engine().FindDataSet(QStringLiteral("Payment.Detail")), nullptr);
    EXPECT_EQ(Job.DataSetByName(QStringLiteral("Payment.Detail")), nullptr);

    // A null dataset only removes.
    Job.AddDataSet(QStringLiteral("A"), new TMemTable);
    // The name differs in case from the one added, so removal matches names the same way
    // replacement does.
    Job.AddDataSet(QStringLiteral("a"), nullptr);
    EXPECT_EQ(Job.DataSetCount(), 0);
}

// Of four batches only 0 and 3 make pages. A skipped batch is no failure: PrepareReports still
// returns true and the run goes on to the next one.
TEST_F(ReportJob, SkippedBatchesLeaveTheOthersInOnePageSet)
{
    Job.SetBatchCount(4);
    // There are two ways to skip a batch: an empty report name, here for batch 2, and a dataset
    // callback that returns false, on the next line for batch 1.
    Job.Names = [](int i) { return i == 2 ? QString() : QStringLiteral("Batch"); };
    Job.Datasets = [](TTestReport &, int i) { return i != 1; };
    int begun = 0, progressStops = 0;
    Job.OnBeginDoc = [&] { ++begun; };
    Job.OnProgressStop = [&](TKReport *, TKReportProgress, int) { ++progressStops; };
    ASSERT_TRUE(Job.PrepareReports());
    // The begin and progress-stop events fire once per batch that runs, so the two skipped ones
    // add nothing to either count.
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(progressStops, 2);
    // Batches keep their own index: the second page says "Batch 3", not "Batch 1".
    EXPECT_EQ(PageTexts(Job), (QStringList{QStringLiteral("Batch 0"), QStringLiteral("Batch 3")}));
    EXPECT_EQ(Job.DataSetCount(), 1) << "only the last batch's datasets stay registered";
    Job.Print();
    // Two batches come out as one print call, because their pages were gathered into one set.
    ASSERT_EQ(Job.Printed.size(), 1u);
}

// A name without a template leaves the run with no pages. Print and Preview must then neither
// output nor throw, yet still run their closing hooks so that callers waiting for the end are
// told.
TEST_F(ReportJob, ARunWithoutPagesOutputsNothingButClosesAsUsual)
{
    // The name is asked for with a negative index when options are stored, and with the batch
    // index when a batch is prepared. Only the second kind gets a name that has no template.
    Job.Names = [](int i) { return i < 0 ? QStringLiteral("Opts") : QStringLiteral("Unknown"); };
    Job.Options = [](QDomElement &n) {
        TKalmoraCustomReport::WriteOption(&n, QStringLiteral("a"), true);
        return true;
    };
    EXPECT_NO_THROW(Job.Print());
    EXPECT_NO_THROW(Job.Preview());
    EXPECT_TRUE(Job.Printed.empty());
    EXPECT_EQ(Job.PreviewForm(), nullptr);
    EXPECT_EQ(Job.AfterPrintCount, 1);
    EXPECT_EQ(Job.AfterPreviewCount, 1);
    // Print and Preview each store the options once, even though no page came out.
    EXPECT_EQ(Resources.SavedOptions.size(), 2);
}

// Refuses in BeforePrepare, which lets a test see how far the parent gets when a sub-report cannot
// run.
class FailingReport : public TTestReport
{
public:
    bool BeforePrepare() override { return false; }
};

// A report's pages come first, then those of its sub-reports, each followed by its own children
// before the next sibling: main, A, A1, B. The refusal check goes the other way round and reaches
// the sub-reports before the main job prepares its data.
TEST_F(ReportJob, SubReportPagesFollowDepthFirstAndAFailingOneStopsTheRunFirst)
{
    Resources.Templates.insert(QStringLiteral("Named"), OneLineTemplate(QStringLiteral("[Who]")));
    // Gives a report the shared template and its own Who value, so the page text names the report.
    // The inner callback copies who, because it runs long after the argument's temporary is gone.
    auto named = [](TTestReport &j, const QString &who) {
        j.Names = [](int) { return QStringLiteral("Named"); };
        j.Datasets = [who](TTestReport &r, int) {
            r.AddParam(QStringLiteral("Who"), rptString, who);
            return true;
        };
    };
    TTestReport a, a1, b;
    named(Job, QStringLiteral("main"));
    named(a, QStringLiteral("A"));
    named(a1, QStringLiteral("A1"));
    named(b, QStringLiteral("B"));
    a.AddReport(&a1);
    Job.AddReport(&a);
    Job.AddReport(&b);
    EXPECT_EQ(a1.Resources(), nullptr) << "a sub-report takes resources from the job it is added to";
    // Adding a report that is already in the list changes nothing, so the count stays at 2 and A's
    // pages are not printed twice.
    Job.AddReport(&a);
    EXPECT_EQ(Job.ReportCount(), 2);
    EXPECT_EQ(a.Resources(), &Resources);
    // Resources are passed only to the report being added, not further down. When a1 joined a, a
    // had none to give, and adding a to Job did not reach a1, so it is set by hand before the run.
    a1.SetResources(&Resources);
    ASSERT_TRUE(Job.PrepareReports());
    EXPECT_EQ(PageTexts(Job), (QStringList{QStringLiteral("main"), QStringLiteral("A"), QStringLiteral("A1"),
                                           QStringLiteral("B")}));

    FailingReport failing;
    TTestReport top;
    top.SetResources(&Resources);
    top.AddReport(&failing);
    EXPECT_FALSE(top.PrepareReports());
    EXPECT_EQ(top.PreparedBatches, 0) << "the main job's datasets are not prepared after a failing sub-report";

    // Removal only detaches: b is still a live object afterwards, but without resources.
    Job.RemoveReport(&b);
    EXPECT_EQ(b.Resources(), nullptr);
    EXPECT_EQ(Job.ReportCount(), 1);
}

// Counts the StopReport calls and passes them on, so the job still stops as usual while the test
// watches.
class CountingReport : public TTestReport
{
public:
    int Stops = 0;
    void StopReport() override
    {
        ++Stops;
        TTestReport::StopReport();
    }
};

// The cancel comes from inside batch 1, so batches 0 and 1 count as prepared and 2 to 4 are not
// started. PrepareReport reports the broken run as false.
TEST_F(ReportJob, CancelBetweenBatchesStopsBeforeTheNextOne)
{
    CountingReport job;
    job.SetResources(&Resources);
    job.SetBatchCount(5);
    TTestReport sub;
    job.AddReport(&sub);
    job.OnBatch = [&](int i) {
        if (i == 1)
            job.Cancel();
    };
    EXPECT_FALSE(job.PrepareReport());
    // At least one, not exactly one: the number of stop calls in a cancelled run is not fixed,
    // only that the override is reached.
    EXPECT_GE(job.Stops, 1);
    EXPECT_EQ(job.PreparedBatches, 2);
    EXPECT_TRUE(job.Terminated());
    EXPECT_TRUE(sub.Terminated()) << "a cancel reaches the sub-reports";
}

// Two runs of three batches use the template six times but load it once. The cache belongs to the
// job and survives from one run to the next, and its names ignore case.
TEST_F(ReportJob, TemplatesAreLoadedOncePerJobAndName)
{
    Job.SetBatchCount(3);
    ASSERT_TRUE(Job.PrepareReports());
    ASSERT_TRUE(Job.PrepareReports());
    EXPECT_EQ(Resources.CountOf(QStringLiteral("LoadReport")), 1);
    EXPECT_TRUE(Job.TemplateCached(QStringLiteral("BATCH")));

    QBuffer stream;
    ASSERT_TRUE(Job.ExportPDFStream(&stream, true, QStringLiteral("2-3")));
    // The stream is handed back rewound, so a caller can read the PDF from its first byte without
    // seeking.
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_TRUE(stream.data().startsWith("%PDF"));
    EXPECT_EQ(Resources.CountOf(QStringLiteral("LoadReport")), 1);
    // The page count is checked by an outside tool that reads files, so the buffer goes to disk
    // first. The file must be closed before the tool starts, or unflushed bytes could be missing.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stream.data());
    out.close();
    // The range "2-3" picks two of the three batch pages.
    EXPECT_EQ(ReportTestSupport::Run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), file}).trimmed(),
              QStringLiteral("2"));

    // A null stream is answered with false instead of a crash.
    EXPECT_FALSE(Job.ExportPDFStream(nullptr, true));
}

// Record numbers start at 1. A number outside the table, an unknown dataset or field, and a table
// without records all give Null rather than an error, because templates call this in the middle of
// a page.
TEST_F(ReportJob, DataFieldReadsARecordOrNull)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    t->CreateDataSet();
    for (const char *n : {"Ann", "Bo", "Cy"})
        t->AppendRecord({QLatin1String(n)});
    Job.AddDataSet(QStringLiteral("Rows"), t);
    auto *empty = new TMemTable;
    empty->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    empty->CreateDataSet();
    Job.AddDataSet(QStringLiteral("Empty"), empty);

    // Three records make 1 and 3 the edges, with 0 and 4 just outside them. The "rows" and "name"
    // case shows that both lookups ignore letter case.
    const struct
    {
        const char *DataSet;
        int RecNo;
        const char *Field;
        QVariant Expected;
    } cases[] = {
        {"Rows", 0, "NAME", QVariant()},
        {"Rows", 1, "NAME", QStringLiteral("Ann")},
        {"rows", 2, "name", QStringLiteral("Bo")},
        {"Rows", 3, "NAME", QStringLiteral("Cy")},
        {"Rows", 4, "NAME", QVariant()},
        {"Nowhere", 1, "NAME", QVariant()},
        {"Rows", 1, "MISSING", QVariant()},
        {"Empty", 1, "NAME", QVariant()},
    };
    for (const auto &c : cases) {
        const QVariant v = Job.DataField(QLatin1String(c.DataSet), c.RecNo, QLatin1String(c.Field));
        // Validity is compared before the text, since an invalid QVariant also converts to an
        // empty string and Null would pass for a blank field.
        EXPECT_EQ(v.isValid(), c.Expected.isValid()) << c.DataSet << " " << c.RecNo << " " << c.Field;
        if (c.Expected.isValid()) {
            EXPECT_EQ(v.toString(), c.Expected.toString());
        }
    }
    // Reading moves the dataset's cursor and does not put it back. Code that walks the same
    // dataset has to allow for that.
    Job.DataField(QStringLiteral("Rows"), 3, QStringLiteral("NAME"));
    EXPECT_EQ(t->RecNo(), 3) << "the dataset stays on the record read";
}

// Options over the limit are not stored at all. Cutting the text to fit would leave XML that no
// longer parses.
TEST_F(ReportJob, OptionsAreStoredAsOneXmlTextOfAtMost4096Characters)
{
    Job.Names = [](int i) { return i < 0 ? QStringLiteral("Opts") : QStringLiteral("Batch"); };
    QString padding;
    Job.Options = [&](QDomElement &n) {
        TKalmoraCustomReport::WriteOption(&n, QStringLiteral("a"), true);
        TKalmoraCustomReport::WriteOption(&n, QStringLiteral("b"), false);
        // With no padding the third option is left out, so the first save gives exactly the plain
        // text that the room is worked out from.
        if (!padding.isEmpty())
            TKalmoraCustomReport::WriteOption(&n, QStringLiteral("c"), padding);
        return true;
    };
    const QString plain = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><report name=\"Opts\"><a>Y</a><b>N</b></report>");
    Job.SaveOptions();
    // The scripted resources record a save as report ID, options name and XML, joined by bars.
    ASSERT_EQ(Resources.SavedOptions, QStringList{QStringLiteral("30020|Opts|") + plain});

    // <c>...</c> adds 7 characters around the padding.
    const int room = 4096 - int(plain.size()) - 7;
    // The plain text has 83 characters, so room is 4096 - 83 - 7 = 4006. Padding of 4006 makes
    // exactly 4096 and is stored; 4007 makes 4097 and is dropped, as is anything far beyond.
    for (const auto &[extra, stored] : {std::pair{0, true}, std::pair{1, false}, std::pair{3000, false}}) {
        Resources.SavedOptions.clear();
        padding = QString(room + extra, u'x');
        Job.SaveOptions();
        EXPECT_EQ(Resources.SavedOptions.size(), stored ? 1 : 0) << extra;
    }

    // A second write of an option replaces its text.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("report"));
    doc.appendChild(root);
    TKalmoraCustomReport::WriteOption(&root, QStringLiteral("a"), QStringLiteral("1"));
    TKalmoraCustomReport::WriteOption(&root, QStringLiteral("a"), QStringLiteral("2"));
    // A null node is ignored, so this call neither crashes nor changes the 2 written before it.
    TKalmoraCustomReport::WriteOption(nullptr, QStringLiteral("a"), QStringLiteral("3"));
    // An indent of -1 writes the document without line breaks or spaces, which makes it comparable
    // as one string.
    EXPECT_EQ(doc.toString(-1), QStringLiteral("<report><a>2</a></report>"));

    // Report 0 stores and logs nothing.
    Resources.SavedOptions.clear();
    // View logging is switched on so that the missing log call is due to the zero ID and not to
    // the setting.
    Resources.GlobalSettings()->SetRecordViewLog(true);
    Job.ID = 0;
    Job.Print();
    EXPECT_TRUE(Resources.SavedOptions.isEmpty());
    EXPECT_EQ(Resources.CountOf(QStringLiteral("LogReport")), 0);
}

// XML readers turn a raw CR or CR LF into LF, so a CR only survives if it is written as a
// character reference. Breaks at the very start and end must be kept as well.
TEST_F(ReportJob, OptionValuesKeepTheirLineBreaks)
{
    const QString values[] = {QStringLiteral("first line\nsecond line"), QStringLiteral("a\r\nb\rc"),
                              QStringLiteral("\nedges\n")};
    for (const QString &value : values) {
        Resources.SavedOptions.clear();
        Job.Options = [&value](QDomElement &n) {
            TKalmoraCustomReport::WriteOption(&n, QStringLiteral("Comment"), value);
            return true;
        };
        Job.SaveOptions();
        ASSERT_EQ(Resources.SavedOptions.size(), 1);
        QDomDocument read;
        // Takes everything from the third field on, so a bar inside the XML would not cut it
        // short.
        ASSERT_TRUE(read.setContent(Resources.SavedOptions[0].section(u'|', 2)));
        EXPECT_EQ(read.documentElement().firstChildElement(QStringLiteral("Comment")).text(), value);
    }
}

// Design hands the job's own print settings to the designer, converted the same way as for
// printing: the paper source text "4" arrives as bin number 4.
TEST_F(ReportJob, TheDesignerOpensWithThePrintSettings)
{
    Job.PrinterName = QStringLiteral("Front Desk");
    Job.Copies = 3;
    Job.PageNumbers = QStringLiteral("2-3");
    Job.PaperSources = QStringLiteral("4");
    Job.Design();
    ASSERT_EQ(Resources.Designed.size(), 1u);
    const TKPrintOptions &o = Resources.Designed[0];
    EXPECT_EQ(o.PrinterName, QStringLiteral("Front Desk"));
    EXPECT_EQ(o.Copies, 3);
    EXPECT_EQ(o.PageNumbers, QStringLiteral("2-3"));
    EXPECT_EQ(o.Bin, 4);
}

// The test moves the home, configuration and program folders under one temporary root. That shows
// where exports go without touching the real user's files.
TEST_F(ReportJob, ExportsLandInTheUsersFolderNotTheReadOnlyProgramFolder)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    // With no write permission on the folder, an export that tried to land there would fail for an
    // ordinary user.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", root.filePath(QStringLiteral("user")).toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("user/.config")).toUtf8());
    SetProgramFolderOverride(program);
    // Runs on leaving the test, also when an ASSERT returns early. Otherwise later tests in the
    // same process would inherit folders that no longer exist.
    const TFinally restore{[&] {
        SetProgramFolderOverride(QString());
        qputenv("HOME", home);
        // qgetenv gives an empty array for a variable that is not set. Such a variable is removed
        // again, since setting it to empty would not be the same state.
        if (config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }};

    // This job is built after the folders were switched, whereas the fixture's Job was built
    // before.
    TTestReport job;
    job.SetResources(&Resources);
    const QString folder = job.ExportPath();
    EXPECT_TRUE(folder.startsWith(root.filePath(QStringLiteral("user/")))) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "made when the first export needs it";
    ASSERT_TRUE(job.ExportPDFFile(QStringLiteral("visits.pdf"), false));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("visits.pdf")));

    // The line exports of the classic dialogs: the same folder, the ANSI code page, CR LF.
    TKalmoraExportFileWriter writer;
    // The writer is a separate class with no job behind it, so it gets the default folder by hand.
    // The file name checked below shows that both routes lead to the same place.
    writer.ExportPath = TKalmoraCustomReport::DefaultExportPath();
    ASSERT_TRUE(writer.SaveExportFile(QStringLiteral("visits"), {QStringLiteral("Caf\u00e9,1")}, false, false));
    EXPECT_EQ(writer.LastFile(), folder + QStringLiteral("visits.CSV"));
    QFile written(writer.LastFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // In the ANSI code page é is the single byte E9, where UTF-8 would write C3 A9. The comma also
    // ends the hex escape in the literal; a hex digit in its place would be read as part of it.
    EXPECT_EQ(written.readAll(), QByteArray("Caf\xe9,1\r\n"));
    // Nothing at all may appear in the program folder, not even an empty subfolder.
    EXPECT_EQ(QDir(program).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(ReportJob, ClicksHandledWhilePreparingDoNotStartASecondRun)
{
    // Preparing lets window messages through: these stand for a second click on Print and Preview.
    int clicks = 0;
    // A zero timer fires when events are next processed, and the first chance for that is inside
    // the Print call below. The calls made from it therefore meet a job that is already running,
    // and they are dropped, not queued for later.
    QTimer::singleShot(0, [&] {
        ++clicks;
        Job.Print();
        Job.Preview();
        Job.Design();
    });
    Job.Print();
    // Proves that the timer really fired during the run. Without this the checks below would pass
    // even if no second click had happened.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Job.Printed.size(), 1u);
    EXPECT_EQ(Job.AfterPrintCount, 1);
    EXPECT_EQ(Job.AfterPreviewCount, 0);
    EXPECT_EQ(Job.PreviewForm(), nullptr);
    EXPECT_TRUE(Resources.Designed.empty());
    // Once the run is over the job takes the next one.
    Job.Print();
    // The busy state has to be cleared at the end of a run, or the job would refuse work for the
    // rest of its life.
    EXPECT_EQ(Job.Printed.size(), 2u);
}

// With the setting on, a preview writes one log entry per report in the tree, each under its own
// ID and in page order. With it off the preview looks the same but logs nothing.
TEST_F(ReportJob, PreviewLogsTheJobAndEachSubReportWhenViewsAreRecorded)
{
    TTestReport sub, inner;
    sub.ID = 30030;
    inner.ID = 30040;
    sub.AddReport(&inner);
    Job.AddReport(&sub);
    // inner joined sub while sub had no resources, so it needs them set directly to load its
    // template.
    inner.SetResources(&Resources);
    Job.Preview();
    EXPECT_EQ(Resources.CountOf(QStringLiteral("LogReport")), 0);
    ASSERT_NE(Job.PreviewForm(), nullptr);
    // One page each from the job, sub and inner.
    EXPECT_EQ(Job.PreviewForm()->PageCount(), 3);
    EXPECT_EQ(Job.CurrentPageNumber(), QStringLiteral("1"));

    Resources.GlobalSettings()->SetRecordViewLog(true);
    Job.Preview();
    QList<int> logged;
    for (const auto &c : Resources.Calls)
        if (c.Func == QLatin1String("LogReport")) {
            logged << c.Args.value(0).toInt();
            EXPECT_EQ(c.Service, QStringLiteral("SERVICE_REPORT"));
            // The logged time is taken during the run and compared afterwards, so a few seconds'
            // difference is allowed.
            EXPECT_LE(qAbs(c.Args.value(1).toDateTime().secsTo(QDateTime::currentDateTime())), 5);
            EXPECT_EQ(c.Args.value(2).toInt(), 0);
        }
    EXPECT_EQ(logged, (QList<int>{30020, 30030, 30040}));
    Job.Cancel();
    // Cancel also closes a preview that is already open and forgets its form.
    EXPECT_EQ(Job.PreviewForm(), nullptr);
}

// The job holds plain numbers and texts that Settings turns into the engine's types: PrintPages 2
// becomes Even and PrintMode 3 becomes Scale.
TEST_F(ReportJob, PrintSettingsReachTheEngine)
{
    Job.PrinterName = QStringLiteral("Front Desk");
    Job.Copies = 2;
    Job.Collate = true;
    Job.PageNumbers = QStringLiteral("1,3");
    Job.PrintPages = 2;
    Job.Duplex = 1;
    Job.Reverse = true;
    Job.PrintMode = 3;
    Job.PageSize = QStringLiteral("Letter");
    ASSERT_TRUE(Job.PrepareReports());
    const struct
    {
        const char *Sources;
        int Bin;
    } bins[] = {{"", -1}, {"3", 3}, {"Tray 2", 7}};
    // No paper source gives -1, a number in text form is used as it is, and a tray name is
    // resolved to its number, here "Tray 2" to 7.
    for (const auto &b : bins) {
        Job.PaperSources = QLatin1String(b.Sources);
        const TKPrintOptions o = Job.Settings();
        EXPECT_EQ(o.Bin, b.Bin) << b.Sources;
        EXPECT_EQ(o.PrinterName, QStringLiteral("Front Desk"));
        EXPECT_EQ(o.Copies, 2);
        EXPECT_TRUE(o.Collate);
        EXPECT_EQ(o.PageNumbers, QStringLiteral("1,3"));
        EXPECT_EQ(o.PrintPages, TKPrintPages::Even);
        EXPECT_EQ(o.Duplex, 1);
        EXPECT_TRUE(o.Reverse);
        EXPECT_EQ(o.Mode, TKPrintMode::Scale);
        EXPECT_EQ(o.PageSize, QStringLiteral("Letter"));
    }
    // An empty selection means all pages.
    EXPECT_EQ(TKalmoraCustomReport::SelectedPageCount(QString(), 7), 7);
    // The range is cut at the last page: of 7 pages, "1,3,5-12" selects 1, 3, 5, 6 and 7, which
    // makes 5.
    EXPECT_EQ(TKalmoraCustomReport::SelectedPageCount(QStringLiteral("1,3,5-12"), 7), 5);
}

// A job without resources answers each call with false, an invalid value or null. Callers have to
// check for those, as no exception tells them.
TEST_F(ReportJob, WithoutResourcesNothingReachesAServer)
{
    TTestReport job;
    EXPECT_FALSE(job.PrepareReports());
    EXPECT_FALSE(job.CallFunc(QStringLiteral("S"), QStringLiteral("F"), {}).isValid());
    EXPECT_EQ(job.OpenQuery(QStringLiteral("S"), QStringLiteral("F"), {}), nullptr);
    EXPECT_EQ(job.CreateTable(QStringLiteral("S"), QStringLiteral("F")), nullptr);
    EXPECT_FALSE(job.OnSaveReport(nullptr, false));
    QBuffer stream;
    EXPECT_FALSE(job.ExportPDFStream(&stream, true));
    EXPECT_NO_THROW(job.Print());
}

// Unlike resources, the job ID goes down through all levels at once: a1 gets it although it was
// added to a and not to Job.
TEST_F(ReportJob, JobIDReachesEverySubReport)
{
    TTestReport a, a1;
    a.AddReport(&a1);
    Job.AddReport(&a);
    Job.SetJobID(QStringLiteral("J-7"));
    EXPECT_EQ(a1.JobID(), QStringLiteral("J-7"));
    EXPECT_EQ(Job.Reports(0), &a);
    // An index past the end gives null, so callers can probe without checking ReportCount first.
    EXPECT_EQ(Job.Reports(5), nullptr);
}

// Names, categories and parameter lists are what template authors see and what saved templates
// rely on, so a changed entry here can break templates already in use.
TEST(ReportJobFunctions, TheFunctionsAsTheDesignerListsThem)
{
    // No resources are set: the functions are registered without them.
    ReportJobSupport::TTestReport job;
    const struct
    {
        const char *Name, *Category;
    } listed[] = {
        {"FormatCurrency", "ctFormat"},     {"FormatPhoneNumber", "ctFormat"},     {"FormatPostalCode", "ctFormat"},
        {"FormatPostalCodeByCountry", "ctFormat"}, {"FormatPostalCodeByFormat", "ctFormat"}, {"FormatSSN", "ctFormat"},
        {"LongDateFormat", "ctFormat"},     {"ShortDateFormat", "ctFormat"},
        {"StringReplace", "ctString"},      {"DataField", "ctOther"},              {"GetInvoiceStyle", "ctOther"},
        {"ValidHealthNumber", "ctOther"},   {"GetVersionCode", "ctOther"},         {"ColorTooDark", "ctOther"},
        {"GetFieldHeight", "ctOther"},      {"GetReportHeaderAddress", "ctFormat"}, {"GetAddress", "ctOther"},
        {"RichTextToPlainText", "ctFormat"},
    };
    for (const auto &k : listed) {
        const TKReportFunction *f = job.Engine().Functions().Find(QLatin1String(k.Name));
        ASSERT_NE(f, nullptr) << k.Name;
        EXPECT_EQ(f->Category, QLatin1String(k.Category)) << k.Name;
    }
    const TKReportFunction *f = job.Engine().Functions().Find(QStringLiteral("getreportheaderaddress"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Category, QStringLiteral("ctFormat"));
    EXPECT_EQ(f->Description, QStringLiteral("The GetReportHeaderAddress function returns the report address"));
    EXPECT_EQ(f->Params.size(), 11u);
    // Nine of the eleven parameters are required, so templates may leave out the last two.
    EXPECT_EQ(f->RequiredCount(), 9);
    f = job.Engine().Functions().Find(QStringLiteral("StringReplace"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Declaration,
              QStringLiteral("function StringReplace(const ATargetString, AOldPattern, ANewPattern: string): String"));
    EXPECT_EQ(f->Category, QStringLiteral("ctString"));
}

// Runs the helpers from inside a template, so the parsing of arguments, the call through the job
// and the printing of results are tested together.
TEST_F(ReportJob, TemplatesCallTheHelpersThroughTheResources)
{
    // The bars separate the results, so an empty one still shows: GetInvoiceStyle(Null) leaves two
    // bars side by side. StringReplace ignores case and replaces every match, which turns Ab-ab-AB
    // into x-x-x. The address call passes just the nine required arguments.
    const QString text = QStringLiteral(
        "[StringReplace('Ab-ab-AB', 'ab', 'x')]|[GetReportHeaderAddress('1 Main St', 'Troy', 'NY', '', 2, '', '', "
        "'', '')]|[GetInvoiceStyle(Null)]|[FormatPostalCodeByFormat('k1a0b1', 'X9X 9X9')]|[ValidHealthNumber("
        "'3141592653')]|[DataField('LocationInfoData', 1, 'COMPANY_NAME')]");
    Resources.Templates.insert(QStringLiteral("Helpers"), OneLineTemplate(text));
    Job.Names = [](int) { return QStringLiteral("Helpers"); };
    ASSERT_TRUE(Job.PrepareReport());
    // Runs of spaces and line breaks become one space, so the result does not depend on where the
    // page wraps the text.
    const QString page = ReportTestSupport::AllText(Job.PreviewPages()).simplified();
    EXPECT_EQ(page, QStringLiteral("x-x-x|1 Main St Troy, NY||K1A 0B1|True|Riverside Physio"));
}

TEST_F(ReportJob, TemplatesFormatDatesInTheProgramsFormats)
{
    Resources.Templates.insert(QStringLiteral("Dates"),
                               OneLineTemplate(QStringLiteral("[FormatDateTime(ShortDateFormat(), Visit)]|"
                                                              "[FormatDateTime(LongDateFormat(), Visit)]")));
    Job.Names = [](int) { return QStringLiteral("Dates"); };
    Job.Datasets = [](TTestReport &j, int) {
        j.AddParam(QStringLiteral("Visit"), rptDate, QDate(2026, 3, 5));
        return true;
    };
    // The same job runs for all cases and keeps its cached template, so the date formats must be
    // read while the report runs. Formats fixed when the template was loaded would fail from the
    // second differing case on.
    for (const auto &c : DisplayFormatCases::Cases) {
        DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        ASSERT_TRUE(Job.PrepareReport()) << c.Name;
        EXPECT_EQ(ReportTestSupport::AllText(Job.PreviewPages()).simplified(), c.Date + u'|' + c.LongDate)
            << c.Name;
    }
}

// The rich text travels as a string parameter, so its braces and backslashes have to survive the
// quoting before the function sees them.
TEST_F(ReportJob, TemplatesTurnRichTextIntoPlainText)
{
    Resources.Templates.insert(QStringLiteral("Note"), OneLineTemplate(QStringLiteral("[RichTextToPlainText(Note)]")));
    Job.Names = [](int) { return QStringLiteral("Note"); };
    Job.Datasets = [](TTestReport &j, int) {
        // The space after \b ends the control word and is not text, so one space remains between
        // the two words.
        j.AddParam(QStringLiteral("Note"), rptString, QStringLiteral("{\\rtf1\\ansi Hello \\b world\\b0}"));
        return true;
    };
    ASSERT_TRUE(Job.PrepareReport());
    EXPECT_EQ(ReportTestSupport::AllText(Job.PreviewPages()).simplified(), QStringLiteral("Hello world"));
}

} // namespace ReportJobTestLocal
