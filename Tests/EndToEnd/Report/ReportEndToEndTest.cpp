// Report jobs against the development server with its demo data: the title
// block on every page, the run log, the designer's save round trip, and the
// program's templates checked against the service catalogue.
#include "Kit/KalmoraCustomReport.h"
#include "Kit/KalmoraReportResources.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerCatalogue.h"
#include "ReportDesigner.h"
#include "ReportExpression.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "SignInResources.h"
#include "KalmoraUtils.h"
#include "StringList.h"
#include "TransportSignIn.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDomElement>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace ReportEndToEndTestLocal {

// Counts the templates asked of the server.
class TCountingResources : public TKalmoraClientReportResources
{
public:
    // Tests read this to tell a template fetched from the server from one taken out of a job's
    // cache, which leaves the count as it was.
    int LoadReports = 0;
    using TKalmoraClientReportResources::CallFunc;
    // The comparison adds 1 or 0 before the call is passed on, so a request that fails is counted
    // too. Overriding one overload hides the base class's others, which the using declaration
    // keeps reachable.
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        LoadReports += F == QLatin1String("LoadReport");
        return TKalmoraClientReportResources::CallFunc(S, F, Args, AStream);
    }
};

// The smallest job a test can run: ReportName gives the same template name whatever it is asked,
// and ID is the number that the log and the saved options are looked up by.
class TNamedReport : public TKalmoraCustomReport
{
public:
    int ID = 30020;
    QString Name;
    int ReportID() override { return ID; }
    QString ReportName(int) override { return Name; }
};

// pdftotext ends each page with a form feed, so two pages split into "A", "B" and an empty piece,
// which is dropped. Only one piece goes, so a blank last page still counts. When the tool gives no
// output the list is empty, and a check on the page count fails.
QStringList PdfPageTexts(const QString &AFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {AFile, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A definition for another office: its title dataset is an unopened query
// that the template opens.
class TOtherOfficeReport : public TNamedReport
{
public:
    int Office = 0;
    // The base class prepares first, then LocationInfoData is registered for Office, so the title
    // template prints that office and not the session's. Office must therefore be set before the
    // job is prepared.
    bool PrepareDatasets(int ABatchIndex) override
    {
        const bool ok = TNamedReport::PrepareDatasets(ABatchIndex);
        AddDataSet(QStringLiteral("LocationInfoData"),
                   CreateQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReportTitleInfo"),
                               {QStringLiteral("LocationID")}, {Office}));
        return ok;
    }
};

// Each test gets its own in-memory server and a signed-in client. Resources stays null until the
// test calls MakeResources, which leaves it room to change settings in the database first.
class ReportEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;
    std::unique_ptr<TCountingResources> Resources;

    void SetUp() override
    {
        // The server must be running before the sign-in, which asks it for its port.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        // The order matters: Resources holds a plain pointer to Client, and Client talks to
        // Server, so each goes before what it relies on. Client may be null, since TearDown also
        // runs when the sign-in in SetUp failed.
        Resources.reset();
        if (Client)
            Client->Stop();
        Server.Stop();
    }
    // Reads the settings as they stand in the database now; a later change there needs another
    // call. That call replaces the object, so the load count starts again at 0 and jobs holding
    // the old pointer must be gone by then.
    void MakeResources()
    {
        Resources = std::make_unique<TCountingResources>();
        Resources->SetClient(Client.get());
        Resources->SetCountryID(2);
        Resources->Session().UserID = 1;
        Resources->SetTitleLocationID(1);
        // Comes last, as the settings are read through the client set above.
        Resources->LoadSettings();
    }
    // Stores a one-band template over the title dataset. AText may hold bracketed expressions; it
    // is escaped so that their quotes survive inside the XML. AName goes in unescaped and must be
    // plain text. Both go through one arg call, so a "%1" inside AText would not be replaced.
    void StoreTemplate(const QString &AName, const QString &AText)
    {
        QByteArray xml = QStringLiteral("<report version=\"1\" name=\"%1\"><page paper=\"Letter\"><data name=\"D\" "
                                        "dataset=\"LocationInfoData\" height=\"10\"><text left=\"0\" top=\"0\" "
                                        "width=\"180\" height=\"8\">%2</text></data></page></report>")
                             .arg(AName, AText.toHtmlEscaped())
                             .toUtf8();
        // The buffer reads xml in place, so xml must stay alive and unchanged until SaveReport
        // returns.
        QBuffer stream(&xml);
        stream.open(QIODevice::ReadOnly);
        Resources->SaveReport(AName, stream);
    }
    // Counts only the rows with ACCESS_MODE 0, the mode a preview is expected to leave, over all
    // users and the whole life of this test's server.
    int LoggedRuns(int AReportID)
    {
        return Server
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_LOG WHERE REPORT_ID = ? AND ACCESS_MODE = 0"),
                    {AReportID})
            .toInt();
    }
};

TEST_F(ReportEndToEnd, EveryPageShowsTheOfficeFromTheTitleDataAndTheEdition)
{
    MakeResources();
    StoreTemplate(QStringLiteral("EditionLine"), QStringLiteral("[LocationInfoData.COMPANY_NAME] edition "
                                                                 "[IIF(IsUSEdition, 'US', 'CA')]"));
    TNamedReport job;
    job.SetResources(Resources.get());
    job.Name = QStringLiteral("EditionLine");
    // Two batches of a one-page template give pages 0 and 1. The two added reports follow in the
    // order they were added, as pages 2 and 3, which makes the four pages checked below.
    job.SetBatchCount(2);
    const int north = Server.AddLocation(QStringLiteral("North Side Rehab"), QStringLiteral("N"));
    TOtherOfficeReport title;
    title.Office = north;
    title.Name = QStringLiteral("LocationTitle");
    // Only job was given resources; the added reports are expected to print without any of their
    // own.
    job.AddReport(&title);
    TNamedReport demoTitle;
    demoTitle.Name = QStringLiteral("LocationTitle");
    job.AddReport(&demoTitle);
    QTemporaryDir dir;
    job.SetExportPath(dir.path() + u'/');
    ASSERT_TRUE(job.ExportPDFFile(QStringLiteral("run.pdf"), false));
    const QStringList pages = PdfPageTexts(dir.filePath(QStringLiteral("run.pdf")));
    ASSERT_EQ(pages.size(), 4);
    // Page 2 is left out because it belongs to the other office, checked further down.
    for (const QString &page : {pages[0], pages[1], pages[3]})
        EXPECT_TRUE(page.contains(QLatin1String("Kalmora Demo Clinic"))) << page.toStdString();
    EXPECT_TRUE(pages[0].contains(QLatin1String("Kalmora Demo Clinic edition US")));
    EXPECT_TRUE(pages[3].contains(QLatin1String("Phone: (217) 555-0100"))) << pages[3].toStdString();
    EXPECT_TRUE(pages[2].contains(QLatin1String("North Side Rehab"))) << pages[2].toStdString();
    // EditionLine is loaded once in spite of its two batches. LocationTitle is loaded twice, once
    // for each added report, as a job does not share its cached template with another.
    EXPECT_EQ(Resources->LoadReports, 3) << "once per job and name";
}

TEST_F(ReportEndToEnd, APreviewIsLoggedForTheJobAndEachSubReportOnlyWhenViewsAreRecorded)
{
    // The unrecorded pass has to come first: both passes share one server and its log, so a row
    // written by the recorded pass would still be counted after it.
    for (bool recorded : {false, true}) {
        // Must precede MakeResources, which reads the settings the preview then goes by.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET RECORD_VIEWLOG = ?"), {recorded ? "Y" : "N"});
        MakeResources();
        TNamedReport job, sub;
        job.SetResources(Resources.get());
        job.Name = sub.Name = QStringLiteral("LocationTitle");
        sub.ID = 30030;
        job.AddReport(&sub);
        job.Preview();
        ASSERT_NE(job.PreviewForm(), nullptr);
        job.ClosePreview();
        // The job and its sub-report have different IDs, so each must leave a row of its own, and
        // one only.
        EXPECT_EQ(LoggedRuns(30020), recorded ? 1 : 0);
        EXPECT_EQ(LoggedRuns(30030), recorded ? 1 : 0);
    }
}

// The preview is a window of its own that opens maximised over the work
// area of its screen, each time a report is previewed.
TEST_F(ReportEndToEnd, APreviewOpensMaximisedOverTheWorkAreaOfItsScreen)
{
    MakeResources();
    TNamedReport job;
    job.SetResources(Resources.get());
    job.Name = QStringLiteral("LocationTitle");
    // The second run starts from the window the first one left minimised, which is the case a
    // single preview would not cover.
    for (int run = 0; run < 2; ++run) {
        job.Preview();
        // A QPointer turns null if the window is deleted, so the check below fails cleanly instead
        // of reading a dead pointer.
        QPointer<TKReportPreview> preview = job.PreviewForm();
        ASSERT_TRUE(preview) << run;
        EXPECT_TRUE(preview->isWindow());
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized) << run;
        // Where no window manager maximises it, it still covers the work area.
        EXPECT_TRUE(preview->frameGeometry().contains(preview->screen()->availableGeometry())) << run;
        // Left minimised, the next preview is maximised again.
        preview->showMinimized();
    }
    job.ClosePreview();
}

TEST_F(ReportEndToEnd, TheDesignerSavesToTheServerAndTheNextRunUsesTheCachedEdit)
{
    MakeResources();
    StoreTemplate(QStringLiteral("Designed"), QStringLiteral("Before the edit"));
    TNamedReport job;
    job.SetResources(Resources.get());
    job.Name = QStringLiteral("Designed");
    // A save in the designer reaches the job through this callback. It holds job by reference, so
    // job must be alive whenever a save runs.
    Resources->OnSaveReport = [&job](TKReport *r, bool saveAs) { return job.OnSaveReport(r, saveAs); };

    QString seen;
    bool saved = false;
    // Queued before Design because that call does not return until the dialog closes. The timer
    // fires inside the dialog's event loop, edits and saves the template, then accepts the dialog
    // so that the test can go on.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->objectName() == QLatin1String("ReportDesignerDialog")) {
                auto *designer = dialog->findChild<TKReportDesigner *>();
                seen = QString::fromUtf8(designer->TemplateText());
                designer->SetTemplateText(designer->TemplateText().replace("Before the edit", "After the edit"));
                // The outcome is only noted here and checked after Design returns. A failed ASSERT
                // inside the lambda would leave it before accept and keep the dialog open.
                saved = designer->Save();
                dialog->accept();
            }
    });
    job.Design();
    EXPECT_TRUE(seen.contains(QLatin1String("Before the edit")));
    ASSERT_TRUE(saved);
    // Opening the designer took the one load; saving must not fetch the template again.
    EXPECT_EQ(Resources->LoadReports, 1);
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT TEMPLATE FROM REPORT_TEMPLATES WHERE NAME = 'Designed'"))
                    .toByteArray()
                    .contains("After the edit"));

    // Prepares the pages without showing a window, so the text can be read straight from the page
    // objects.
    ASSERT_TRUE(job.PrepareReports());
    ASSERT_EQ(job.PreviewPages().Count(), 1);
    QString text;
    // Each run is followed by a space so that the words of neighbouring runs do not grow together.
    for (const auto &o : job.PreviewPages().Pages[0].Objects)
        for (const auto &l : o.Lines)
            for (const auto &r : l.Runs)
                text += r.Text + u' ';
    EXPECT_TRUE(text.contains(QLatin1String("After the edit"))) << text.toStdString();
    // Still 1, so the new text came from the edited template the job kept and not from a second
    // fetch.
    EXPECT_EQ(Resources->LoadReports, 1);
}

// Every expression of a loaded template.
template <class F>
void ForEachExpression(const TKReportTemplate &ATemplate, F &&f)
{
    // Most properties of a band or an object may have no expression, so null is skipped here once
    // instead of at each call.
    auto expr = [&](const TKExprPtr &e) {
        if (e)
            ForEachReportExpr(*e, f);
    };
    // A std::function because the lambda calls itself, which one declared with auto cannot do by
    // name. It goes down through child bands, group headers and footers, and details. A null band
    // returns at once, so callers pass optional bands unchecked. An expression property added to
    // bands, groups or objects must be added here too, or the template check passes over it in
    // silence.
    std::function<void(const TKReportBand *)> band = [&](const TKReportBand *b) {
        if (!b)
            return;
        expr(b->Visible);
        expr(b->Filter);
        expr(b->StartPosition);
        for (const auto &o : b->Objects) {
            for (const auto &p : o.Parts)
                expr(p.Expr);
            expr(o.Expr);
            expr(o.Visible);
            expr(o.RowExpr);
            expr(o.ColumnExpr);
            expr(o.CellExpr);
        }
        band(b->Child.get());
        for (const auto &g : b->Groups) {
            expr(g->Condition);
            expr(g->Outline);
            band(g->Header.get());
            band(g->Footer.get());
        }
        for (const auto &d : b->Details)
            band(d.get());
    };
    // Starts the walk from each page: its own offsets, its six single bands, then its data bands.
    for (const auto &p : ATemplate.Pages) {
        expr(p->OffsetX);
        expr(p->OffsetY);
        for (const TKReportBand *b : {p->Title.get(), p->Summary.get(), p->PageHeader.get(), p->PageFooter.get(),
                                      p->ColumnHeader.get(), p->ColumnFooter.get()})
            band(b);
        for (const auto &d : p->DataBands)
            band(d.get());
    }
}

TEST(ReportTemplates, EveryFieldATemplateNamesIsOneItsDatasetDeclares)
{
    const QStringList files = QDir(QStringLiteral(":/kalmora/templates")).entryList({QStringLiteral("*.xml")});
    // Without this, an empty resource folder would let the test pass with nothing looked at.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile f(QStringLiteral(":/kalmora/templates/") + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TNamedReport job; // brings the template functions
        // Dropping the four characters of ".xml" turns LocationTitle.xml into LocationTitle, the
        // name the template must also carry inside.
        ASSERT_NO_THROW(job.Engine().LoadFromXml(f.readAll(), file.chopped(4)));
        const TKReportTemplate &t = job.Engine().Template();
        EXPECT_EQ(t.Name, file.chopped(4)) << "a template is stored under its own name";

        QMap<QString, QStringList> fields; // by upper-cased user and component name
        for (const auto &d : t.DataSets) {
            QStringList names;
            bool declared = false;
            // A dataset that lists its own fields counts as declared by them, even when no
            // catalogue function matches it.
            for (const QString &field : d.Fields) // built by the program
                names << field.toUpper();
            declared = !names.isEmpty();
            // The loop does not stop at a match, so a function listed more than once contributes
            // the fields of each entry.
            for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
                if (fn.Service.compare(d.Service, Qt::CaseInsensitive) == 0
                    && fn.Func.compare(d.Function, Qt::CaseInsensitive) == 0) {
                    declared = true;
                    for (const auto &field : fn.Fields)
                        names << field.Name.toUpper();
                }
            EXPECT_TRUE(declared) << d.Name.toStdString() << ": " << d.Service.toStdString() << "."
                                  << d.Function.toStdString() << " is not in the catalogue";
            fields.insert(d.Name.toUpper(), names);
            // Entered under both names because an expression may use either one; all keys and
            // fields are upper-cased so that case does not matter.
            fields.insert(TKReport::ComponentName(d.Name).toUpper(), names);
        }
        int checked = 0;
        // The ASSERT leaves only this lambda: it skips the field check for an unknown dataset, and
        // the walk carries on with the next expression.
        ForEachExpression(t, [&](const TKExpr &e) {
            if (e.Kind != TKExprKind::Field)
                return;
            ++checked;
            ASSERT_TRUE(fields.contains(e.Name.toUpper())) << "undeclared dataset " << e.Name.toStdString();
            EXPECT_TRUE(fields.value(e.Name.toUpper()).contains(e.FieldName.toUpper()))
                << e.Name.toStdString() << "." << e.FieldName.toStdString() << " (line " << e.Line << ")";
        });
        // A template that names no field at all fails, which also catches a walk that finds
        // nothing.
        EXPECT_GT(checked, 0);
        for (const auto &p : t.Pages)
            for (const auto &d : p->DataBands)
                if (!d->DataSet.isEmpty()) {
                    EXPECT_TRUE(fields.contains(d->DataSet.toUpper())) << d->DataSet.toStdString();
                }
    }
}

} // namespace ReportEndToEndTestLocal

namespace ReportEndToEndTestLocal {

// Writes one option of each truth value, so that the saved text shows both forms: true as Y, false
// as N.
class TOptionsReport : public TNamedReport
{
public:
    bool WriteOptions(QDomElement &Node) override
    {
        WriteOption(&Node, QStringLiteral("a"), true);
        WriteOption(&Node, QStringLiteral("b"), false);
        return true;
    }
};

TEST_F(ReportEndToEnd, OptionsRecipientsArchiveFolderAndSheetExports)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("faxes/sent"));
    // Set before MakeResources so that the loaded fax settings already know the archive folder.
    Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET ARCHIVE_FAXES = 'Y', FAX_DIRECTORY = ?"), {archive});
    MakeResources();
    EXPECT_EQ(Resources->FaxSettings()->ArchivePath(), archive + u'/');
    // The test creates neither "faxes" nor "sent", so the folder and its parent must have been
    // made along the way.
    EXPECT_TRUE(QDir(archive).exists());
    EXPECT_EQ(Resources->FaxSettings()->Key(), QStringLiteral("fax@kalmora-demo.example"));
    EXPECT_EQ(Resources->FaxSettings()->DestinationDomain(), QStringLiteral("@fax.kalmora-demo.example"));
    EXPECT_EQ(Resources->EmailSettings()->SMTPHost, QStringLiteral("localhost"));

    TStringList recipients;
    // Takes the record from the demo data itself, so the test does not depend on a fixed ID.
    const int client = Server.Scalar(QStringLiteral("SELECT RECORD_ID FROM FAX_RECIPIENTS LIMIT 1")).toInt();
    Resources->GetFaxRecipients(client, 2, &recipients);
    EXPECT_EQ(recipients.Count(), 2);

    TOptionsReport job;
    job.SetResources(Resources.get());
    job.Name = QStringLiteral("LocationTitle");
    job.SaveOptions();
    // The row is found by the job's default ID and the user set in MakeResources. The whole text
    // is compared, so the XML declaration, the report name and the order of the options all count.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT OPTIONS FROM REPORT_OPTIONS WHERE REPORT_ID = 30020 AND "
                                           "USER_ID = 1"))
                  .toString(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><report name=\"LocationTitle\"><a>Y</a>"
                             "<b>N</b></report>"));

    // Sheets go to the export folder unless the name has one of its own.
    job.SetExportPath(dir.path() + QStringLiteral("/Exports/"));
    // The first name is bare and lands in Exports; the second is a full path and lands beside that
    // folder. The test does not create Exports itself.
    ASSERT_TRUE(job.ExportXLSXFile(QStringLiteral("title.xlsx"), false));
    ASSERT_TRUE(job.ExportXLSFile(dir.filePath(QStringLiteral("title.xls")), false));
    // QFileInfo gives size 0 for a file that does not exist, so this checks both that the file is
    // there and that it is not empty.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("Exports/title.xlsx"))).size(), 0);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("title.xls"))).size(), 0);
    // Asked of a new report, so it shows the default folder and not the one set on job above.
    EXPECT_TRUE(TNamedReport().ExportPath().endsWith(QLatin1String("/Exports/")));
}

} // namespace ReportEndToEndTestLocal

namespace ReportEndToEndTestLocal {

TEST(ReportResourcesFactory, AReportScreensResourcesShareTheCentralConnection)
{
    // Done before any server or resources exist in this test, which does without the fixture and
    // so sets up everything itself.
    InstallKalmoraServiceRegistry();
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    {
        // The block ends the central resources before the server is stopped.
        TSignInResources central;
        ASSERT_NO_FATAL_FAILURE(central.Connect(server.Port(), QStringLiteral("127.0.0.1"), QStringLiteral("Dev")));
        const int user = central.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1);
        ASSERT_GT(user, 0);
        // The factory is given only numbers and no connection; it has to find the central one by
        // itself.
        std::unique_ptr<TKalmoraClientReportResources> r(CreateClientReportResources(2, user, 1));
        // Compares pointers: the very same client must be used, not a second one signed in alike.
        EXPECT_EQ(r->Client(), central.Client());
        EXPECT_EQ(r->Session().UserID, user);
        EXPECT_EQ(r->TitleLocationID(), 1);
        EXPECT_EQ(r->FaxSettings()->Key(), QStringLiteral("fax@kalmora-demo.example"));
        EXPECT_EQ(r->FaxSettings()->ArchivePath(), GetTempFolder()) << "no archive: the temporary folder";
        // Dropped before the sign-out because it uses the client that belongs to central.
        r.reset();
        central.SignOut();
    }
    server.Stop();
}

} // namespace ReportEndToEndTestLocal
