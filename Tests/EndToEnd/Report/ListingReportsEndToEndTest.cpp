// The documents on file, tracking, contact log follow-up and compliance
// reports and the listings the list screens print, as a new user meets them
// against the demo server: opened from the Reports menu or a list's Print,
// previewed and read back from the PDF, exported and read back.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Clinical/Report.DocumentsOnFile.h"
#include "Modules/Listings/Report.UI.CodeListings.h"
#include "Modules/Listings/Report.UI.ContactListings.h"
#include "Shell/KalmoraListModule.h"
#include "Modules/Operations/Report.UI.Compliance.h"
#include "Modules/Clinical/Report.UI.ContactLogFollowUp.h"
#include "Modules/Clinical/Report.UI.DocumentsOnFile.h"
#include "Modules/Clinical/Report.UI.PhysicianEvaluationTracking.h"

#include <QAction>
#include <QCheckBox>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ListingReportsEndToEndTestLocal {

// Drives the report option forms inside a signed-in session and compares what they print and
// export with the demo data. A test opens a form through the menu, a module name or a list's
// Print, sets its filters and has PreviewText render a PDF into the fixture's folder. Exports
// triggered on the form land in that folder too, through the replaced writer. The writer's static
// members are the shared state: the fixture sets Folder, a test sets FileName before it exports,
// and Offered is read afterwards. Expected dates are offsets from ListingDay, which is read once
// when the program starts.
const QDate ListingDay = QDate::currentDate();

// Fixture for these tests: it replaces the export writer, signs in as admin and can picture a
// report on request. The writer's state is static, so whatever a test relies on has to be set
// again for that test.
class ListingReportsEndToEnd : public TReportEndToEnd
{
protected:
    // A member is constructed before SetUp runs, so the replacement factory is in place before a
    // form can ask for a writer. The tests never hold the instance the factory creates, which is
    // why they talk to it through static members.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};

    // The base SetUp comes first. Folder is static and would otherwise still name the previous
    // test's directory. A fatal failure inside SignIn returns only from SignIn; the
    // ASSERT_NO_FATAL_FAILURE wrapper ends SetUp as well, and the test body is then skipped.
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        TFolderExportWriter::Folder = Dir.path();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // Runs after the sign-in and before a test opens its form, so each form here is built with
        // the setting on.
        Res->GlobalSettings()->SetEMR(true);
    }

    // Call it after PreviewText, since APdf must already lie in the test's folder. The options
    // picture shows the filters as they stand at the moment of the call.
    void Shoot(QWidget *AForm, const QString &AName, const QString &APdf)
    {
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        // An unset variable reads as an empty string, so an ordinary run stops here and needs no
        // pdftoppm.
        if (shots.isEmpty())
            return;
        AForm->grab().save(QDir(shots).filePath(AName + QStringLiteral("-options.png")));
        // With -singlefile only the first page is drawn and no page number is added, giving for
        // example "compliance-preview.png" at 80 dots per inch. The call waits for the tool to
        // end, and its exit code does not affect the test.
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), Dir.filePath(APdf),
                                                       QDir(shots).filePath(AName + QStringLiteral("-preview"))});
    }
};

} // namespace ListingReportsEndToEndTestLocal

using namespace ListingReportsEndToEndTestLocal;

TEST_F(ListingReportsEndToEnd, DocumentsOnFileOfTheLastWeekOnPaperAndInTheExport)
{
    // The doubled ampersand is Qt's escape for a literal one in a menu text; the user sees "Tasks
    // & Clinical".
    auto *form = OpenFromMenu<TKalmoraDocumentsOnFileReportModuleForm>("M_433", "REPORTS", "Tasks && Clinical",
                                                                       "Documents On File...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Documents On File Options"));
    // Combo box items are held as "caption=value" strings, so these checks pin both the text shown
    // and the value behind it. Index 1 is the second entry.
    EXPECT_EQ(form->cbxDocumentType->Items()->Strings(1), QStringLiteral("<No Category>=-2"));
    EXPECT_TRUE(form->cbxDocumentType->Items()->ToQStringList().contains(QStringLiteral("Imaging=3604")));
    // Only the start date is moved. The two documents looked for below are five and three days
    // old, so both fall inside the seven days.
    form->edtStartDate->SetAsDate(ListingDay.addDays(-7));
    const QString text = PreviewText(form, QStringLiteral("documents.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    Shoot(form, QStringLiteral("documents-on-file"), QStringLiteral("documents.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Documents On File"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pryce, Owen"))) << text.toStdString();
    // Columns come out of the PDF as text parted by runs of spaces, which " +" accepts at whatever
    // width; "\\S+" stands for one column whose value is left open. The date is escaped because
    // its separators could otherwise act as pattern characters.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("%1 +\\S+ +Initial Evaluation +Clinical Document +Adams, "
                                                                "Claire +Complete Signed")
                                                     .arg(QRegularExpression::escape(FieldFormat::DisplayDate(ListingDay.addDays(-5)))))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("MRI report, left knee +Imaging"))))
        << text.toStdString();

    // FileName is the name the file is really written under, so it must be set before the export
    // is triggered. Offered holds the name the form proposed and is therefore checked separately.
    TFolderExportWriter::FileName = QStringLiteral("DocumentsOnFile.CSV");
    form->actExport->trigger();
    EXPECT_EQ(TFolderExportWriter::Offered, QStringLiteral("DocumentsOnFile.CSV"));
    const QStringList rows = ReportCsvRows(Dir.filePath(QStringLiteral("DocumentsOnFile.CSV")));
    // Stops the test here, because rows[0] on an empty list would abort the whole program.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], QStringLiteral("Client Name|File Number|Document Date|Create Date|Description|Document Type|"
                                      "Provider Name|Co-Provider Name|Primary Status/Original File|Secondary Status"));
    // One arg call fills both %1 places, as document date and create date are the same day. Ten
    // columns make nine bars: the doubled bar is the empty co-provider and the closing bar the
    // empty secondary status. For this scanned document the status column carries the path of the
    // original file.
    const QString mri = QStringLiteral("Pryce, Owen|3600|%1|%1|MRI report, left knee|Imaging|Adams, Claire||"
                                       "/scans/pryce-mri-left-knee.pdf|")
                            .arg(FieldFormat::DisplayDate(ListingDay.addDays(-3)));
    EXPECT_TRUE(rows.contains(mri)) << rows.join(u'\n').toStdString();
}

TEST_F(ListingReportsEndToEnd, TrackingShowsPrycesPhysicianWithoutADateHeaderWhenNoneIsGiven)
{
    auto *form = OpenFromMenu<TKalmoraPhysicianEvaluationTrackingReportModuleForm>(
        "M_430", "REPORTS", "Tasks && Clinical", "Physician and Evaluation Tracking...");
    ASSERT_TRUE(form);
    // No option is touched before this preview, so it shows what the form's defaults print.
    const QString text = PreviewText(form, QStringLiteral("tracking.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    Shoot(form, QStringLiteral("physician-tracking"), QStringLiteral("tracking.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Physician and Evaluation Tracking Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pryce, Owen +Left knee meniscus tear +%1 +Sato, Ken")
                                                     .arg(QRegularExpression::escape(FieldFormat::DisplayDate(ListingDay.addDays(10)))))))
        << text.toStdString();
    // A zero date in the OLE and Delphi day count is 30 December 1899. That year in the text would
    // mean an empty date had been printed as a real one.
    EXPECT_FALSE(text.contains(QStringLiteral("1899"))) << text.toStdString();
}

TEST_F(ListingReportsEndToEnd, ComplianceShowsPrycesTwelveVisitsFiveUsedSevenLeft)
{
    auto *form = OpenFromMenu<TKalmoraComplianceReportModuleForm>("M_461", "REPORTS", "Operations", "Compliance Report...");
    ASSERT_TRUE(form);
    const QString text = PreviewText(form, QStringLiteral("compliance.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    Shoot(form, QStringLiteral("compliance"), QStringLiteral("compliance.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Compliance Report"))) << text.toStdString();
    // The visit figures belong together: 12 less the 5 used leaves the 7 in the last column. A
    // change to the demo visits has to keep that sum.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("Pryce, Owen +Left knee meniscus tear +Brooks, Martin +12 +5 +3 in 7 days +2 in 7 days +7"))))
        << text.toStdString();
}

TEST_F(ListingReportsEndToEnd, ContactLogFollowUpShowsTheCompletedEntryOnlyWhenAsked)
{
    auto *form = OpenFromMenu<TKalmoraContactLogFollowUpReportModuleForm>("M_428", "REPORTS", "Tasks && Clinical",
                                                                          "Contact Log Follow-Up Report...");
    ASSERT_TRUE(form);
    // The default start is 1 January nineteen years before the current year; opened in 2030 it
    // would be 1 January 2011.
    EXPECT_EQ(form->edtStartDate->AsDate(), QDate(ListingDay.year() - 19, 1, 1));
    // The entry sought below carries one date four days back and one three days ahead. Ending the
    // range ten days ahead puts both inside it.
    form->edtEndDate->SetAsDate(ListingDay.addDays(10));
    QString text = PreviewText(form, QStringLiteral("contact-log.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    Shoot(form, QStringLiteral("contact-log-follow-up"), QStringLiteral("contact-log.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Contact Log Follow-Up Report"))) << text.toStdString();
    // The two-argument arg fills %1 and %2 in a single pass. ".*" skips whatever is printed
    // between the first date and the subject, and the full stop of the subject is escaped to match
    // literally.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pryce, Owen +%1 .*Call about the MRI results\\. +%2 +No")
                                                     .arg(FieldFormat::DisplayDate(ListingDay.addDays(-4)), FieldFormat::DisplayDate(ListingDay.addDays(3))))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Sent the referral"))) << text.toStdString();
    // click toggles the box and sends the signals a user's click would. It ticks the box only
    // because it starts clear, which the check just above relies on too.
    form->chkIncludeCompletedItems->click();
    text = PreviewText(form, QStringLiteral("contact-log-all.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Sent the referral to Dr. Sato."))) << text.toStdString();
}

TEST_F(ListingReportsEndToEnd, TheSetUpListingsOpenByNameAndPreview)
{
    // Module serves as the module's name and as the stem of its PDF. Empty Rows means only the
    // caption and title are checked. "All Types" and "All Zones" are not data but the texts
    // printed for filters left at their defaults.
    const struct
    {
        const char *Module, *Caption, *Title;
        QStringList Rows;
    } listings[] = {
        {"BodyParts", "Body Parts Options", "Body Part Listing", {}},
        {"Injuries", "Injuries Options", "Injury Listing", {}},
        {"FunctionalityLevels", "Functionality Levels Options", "Functionality Level Listing",
         {"Independent", "Assisted", "Dependent"}},
        {"GoalListing", "Goal Listing Options", "Goal Listing", {"Full ankle range of motion"}},
        {"DiagnosticCodes", "Diagnostic Codes Options", "Diagnostic Code Listing", {"M54.2", "Cervicalgia", "All Types"}},
        {"PayorListing", "Payor Listing Options", "Payor Listing", {"Riverbend Workers Fund", "All Zones"}},
    };
    for (const auto &l : listings) {
        Manager->ShowModule(QLatin1String(l.Module));
        // A module that did not open, or one with another kind of form, gives null here, so the
        // assertion below can name it instead of crashing.
        auto *form = Manager->ActiveModule()
                         ? qobject_cast<TKalmoraReportOptionDialogModuleForm *>(Manager->ActiveModule()->Form())
                         : nullptr;
        ASSERT_TRUE(form) << l.Module;
        EXPECT_EQ(form->windowTitle(), QLatin1String(l.Caption));
        const QString text = PreviewText(form, QLatin1String(l.Module) + QStringLiteral(".pdf"));
        EXPECT_TRUE(text.contains(QLatin1String(l.Title))) << l.Module << '\n' << text.toStdString();
        for (const QString &row : l.Rows)
            EXPECT_TRUE(text.contains(row)) << l.Module << ' ' << row.toStdString() << '\n' << text.toStdString();
        // Closed before the next round, so that a listing which fails to open cannot be mistaken
        // for the one before it.
        Manager->CloseModule(QLatin1String(l.Module));
    }
}

TEST_F(ListingReportsEndToEnd, PayorListingOfZoneBOnPaperInTheCsvAndInExcel)
{
    Manager->ShowModule(QStringLiteral("PayorListing"));
    auto *form = qobject_cast<TTKalmoraPayorListingReportModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->actExport->isVisible());
    // Picks the entry by its caption, so the test does not depend on the zone's stored value.
    ChooseByName(form->cbxZone, QStringLiteral("Zone B"));
    form->chkShowAdjuster->setChecked(true);
    const QString text = PreviewText(form, QStringLiteral("payors.pdf"));
    Shoot(form, QStringLiteral("payor-listing"), QStringLiteral("payors.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Zone: Zone B"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Riverbend Workers Fund"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Lakeshore Casualty"))) << "a payor of Zone A";
    // An adjuster without an e-mail still prints, and so does his payor.
    EXPECT_TRUE(text.contains(QStringLiteral("Adjuster: Hart, Abel (217) 555-0184"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("lena.morrow@state-health.example"))) << text.toStdString();
    const QString xlsx = Dir.filePath(QStringLiteral("payors.xlsx"));
    // The workbook is written straight to the given path by the report itself. The form's export
    // action is a separate route, which goes through the replaced writer and yields the CSV.
    ASSERT_TRUE(form->MainReport()->ExportXLSXFile(xlsx, false));
    EXPECT_TRUE(ReportXlsxCells(xlsx).contains(QStringLiteral("Riverbend Workers Fund")));

    TFolderExportWriter::FileName = QStringLiteral("PayorListing.CSV");
    form->actExport->trigger();
    EXPECT_EQ(TFolderExportWriter::Offered, QStringLiteral("PayorListing.CSV"));
    const QStringList rows = ReportCsvRows(Dir.filePath(QStringLiteral("PayorListing.CSV")));
    ASSERT_GE(rows.size(), 2);
    // Only the two ends of the header are pinned; the columns between them are left open.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Name|Street|City|Region|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|Phone|Fax|Email|Invoice Style"))) << rows[0].toStdString();
    // filter keeps the rows that contain this text. The adjuster box is still ticked, so a count
    // of one shows that adjusters add no rows to the export.
    EXPECT_EQ(rows.filter(QStringLiteral("Riverbend Workers Fund|9 Mill Street|Decatur|")).size(), 1)
        << "one line a payor, adjusters or not\n" << rows.join(u'\n').toStdString();
}

TEST_F(ListingReportsEndToEnd, EachListScreensPrintOpensItsListing)
{
    // Each pair holds a list screen's module name and the name of the listing module its Print
    // should open.
    const std::pair<const char *, const char *> lists[] = {
        {"M_1_1", "BodyParts"},  {"M_1_9", "Injuries"},           {"M_1_7", "GoalListing"},
        {"M_1_6", "FunctionalityLevels"}, {"M_1_2", "DiagnosticCodes"}, {"M_A_2", "PayorListing"},
        {"M_A_7", "OtherContactlisting"}, {"M_A_6", "PhysicianListing"}, {"M_2_7", "ProviderListing"},
    };
    for (const auto &[list, listing] : lists) {
        Manager->ShowModule(QLatin1String(list));
        auto *form = Manager->ActiveModule() ? qobject_cast<TKalmoraListModuleForm *>(Manager->ActiveModule()->Form())
                                             : nullptr;
        ASSERT_TRUE(form) << list;
        form->actPrint->trigger();
        // Has to be read after the trigger, because Print moves the active module from the list to
        // the listing. Had nothing opened, this would still be the list, and the cast below tells
        // the two apart.
        TKCustomModule *opened = Manager->ActiveModule();
        ASSERT_TRUE(opened && qobject_cast<TKalmoraReportOptionDialogModuleForm *>(opened->Form())) << list;
        // The expected caption comes from the module table, so this test checks which listing
        // opens and not its wording. TheSetUpListingsOpenByNameAndPreview spells out the captions
        // of six of these listings.
        EXPECT_EQ(opened->Form()->windowTitle(),
                  QString::fromLatin1(KalmoraReportModuleRow(QString::fromLatin1(listing)).OptionsCaption))
            << list;
        // The listing was opened on top of the list, so it is closed first. Both go before the
        // next pair, to leave no earlier form active.
        Manager->CloseModule(QLatin1String(listing));
        Manager->CloseModule(QLatin1String(list));
    }
}

TEST_F(ListingReportsEndToEnd, OtherContactListingOfACategoryAndZoneOnPaperAndInTheCsv)
{
    Manager->ShowModule(QStringLiteral("OtherContactlisting"));
    auto *form = qobject_cast<TTKalmoraOtherContactListingReportModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->actExport->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Other Contact Listing Options"));
    QString text = PreviewText(form, QStringLiteral("others-all.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Categories"))) << text.toStdString();
    // The check above would also match the bracketed caption. This one shows that the angle
    // brackets of the combo box entry are dropped on paper.
    EXPECT_FALSE(text.contains(QStringLiteral("<All Categories>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("All Zones"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Brennan & Cole Law"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Prairie Case Management"))) << text.toStdString();

    ChooseByName(form->cbxCategory, QStringLiteral("Employer"));
    text = PreviewText(form, QStringLiteral("others-employer.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Brennan & Cole Law"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Prairie Case Management"))) << "another category";
    EXPECT_FALSE(text.contains(QStringLiteral("Category: Employer"))) << "a category prints its caption alone";

    // Back to all categories, so that the zone filters alone. The contact expected next is not an
    // employer and would stay hidden if the category were left as it was.
    form->cbxCategory->SetItemIndex(0);
    ChooseByName(form->cbxZone, QStringLiteral("Zone B"));
    text = PreviewText(form, QStringLiteral("others-zone-b.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Zone: Zone B"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Prairie Case Management"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Brennan & Cole Law"))) << "a contact of Zone A";

    TFolderExportWriter::FileName = QStringLiteral("OtherContactlisting.CSV");
    // The export uses the options as they now stand, all categories within Zone B, which the last
    // check of this test depends on.
    form->actExport->trigger();
    EXPECT_EQ(TFolderExportWriter::Offered, QStringLiteral("OtherContactlisting.CSV"));
    const QStringList rows = ReportCsvRows(Dir.filePath(QStringLiteral("OtherContactlisting.CSV")));
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Name|Company|Street|City|Region|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|Phone|Fax|Home Email|Work Email|No Further Contact|Contact Category")))
        << rows[0].toStdString();
    const QStringList chen = rows.filter(QStringLiteral("Prairie Case Management"));
    ASSERT_EQ(chen.size(), 1) << rows.join(u'\n').toStdString();
    // The header checks name five columns at the start and six at the end; with one between them
    // that makes 12. split keeps empty parts, so blank cells count as well.
    EXPECT_EQ(chen[0].split(u'|').size(), 12) << chen[0].toStdString();
    // The bars on both sides make this match a whole cell, not a word inside a longer text.
    EXPECT_TRUE(chen[0].contains(QStringLiteral("|No|"))) << chen[0].toStdString();
    EXPECT_TRUE(rows.filter(QStringLiteral("Brennan & Cole Law")).isEmpty()) << "Zone B only";
}

TEST_F(ListingReportsEndToEnd, PhysicianListingByCategoryAndZoneOnPaperAndInTheCsv)
{
    Manager->ShowModule(QStringLiteral("PhysicianListing"));
    auto *form = qobject_cast<TTKalmoraPhysicianListingReportModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->actExport->isVisible());
    QString text = PreviewText(form, QStringLiteral("physicians-all.pdf"));
    Shoot(form, QStringLiteral("physician-listing"), QStringLiteral("physicians-all.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Categories"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<All Categories>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Moreau, Claire"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lakeside Family Medicine"))) << text.toStdString();

    ChooseByName(form->cbxZone, QStringLiteral("Zone B"));
    text = PreviewText(form, QStringLiteral("physicians-b.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Zone: Zone B"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lakeside Family Medicine"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Moreau, Claire"))) << "a physician of Zone A";

    // Clears the zone before the export. The row looked up below belongs to a physician of Zone A
    // and would be missing from a Zone B file.
    form->cbxZone->SetItemIndex(0);
    TFolderExportWriter::FileName = QStringLiteral("PhysicianListing.CSV");
    form->actExport->trigger();
    EXPECT_EQ(TFolderExportWriter::Offered, QStringLiteral("PhysicianListing.CSV"));
    const QStringList rows = ReportCsvRows(Dir.filePath(QStringLiteral("PhysicianListing.CSV")));
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Salutation|First Name|Last Name|Credentials|Job Title|NPI #|Company Name|")))
        << rows[0].toStdString();
    // The export has first and last name in neighbouring cells, whereas the paper prints "last,
    // first", so the search text differs from the one used on the preview.
    const QStringList moreau = rows.filter(QStringLiteral("|Claire|Moreau|"));
    ASSERT_EQ(moreau.size(), 1) << rows.join(u'\n').toStdString();
    EXPECT_EQ(moreau[0].split(u'|').size(), 14) << moreau[0].toStdString();
    EXPECT_TRUE(moreau[0].contains(QStringLiteral("|1538201942|Springfield Orthopaedics|"))) << moreau[0].toStdString();

    // Index -1 leaves nothing chosen, which is not the same as the entry for all categories.
    // ApplyOptions is called directly so that its refusal can be read from the result.
    form->cbxCategory->SetItemIndex(-1);
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
}

TEST_F(ListingReportsEndToEnd, ProviderListingWithCompensationOnPaperAndWithoutInTheCsv)
{
    Manager->ShowModule(QStringLiteral("ProviderListing"));
    auto *form = qobject_cast<TTKalmoraProviderListingReportModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->actExport->isVisible());
    EXPECT_FALSE(form->chkShowCompensationInfo->isChecked());
    QString text = PreviewText(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("All Zones"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hart, Emily"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Okafor, Daniel"))) << text.toStdString();
    // The fee code serves as the marker here, as it is printed only along with the compensation
    // lines.
    EXPECT_FALSE(text.contains(QStringLiteral("97112"))) << "no compensation unless asked for";
    form->chkShowCompensationInfo->setChecked(true);
    text = PreviewText(form, QStringLiteral("providers-paid.pdf"));
    Shoot(form, QStringLiteral("provider-listing"), QStringLiteral("providers-paid.pdf"));
    // Ticking the box adds lines without filtering: a provider who has none to show must still be
    // listed.
    EXPECT_TRUE(text.contains(QStringLiteral("Hart, Emily"))) << "providers without a paid fee stay";
    EXPECT_TRUE(text.contains(QStringLiteral("97112 Neuromuscular re-education: 50.00 %"))) << text.toStdString();
    // The compensation box stays ticked from here to the end, so the export below runs with it on.
    ChooseByName(form->cbxZone, QStringLiteral("Zone B"));
    text = PreviewText(form, QStringLiteral("providers-b.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Zone: Zone B"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Okafor, Daniel"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hart, Emily"))) << "a provider of Zone A";

    TFolderExportWriter::FileName = QStringLiteral("ProviderListing.CSV");
    form->actExport->trigger();
    const QStringList rows = ReportCsvRows(Dir.filePath(QStringLiteral("ProviderListing.CSV")));
    // The header and the one provider of Zone B make two rows. Had the ticked box reached the
    // export, his fee would show up as a further row.
    ASSERT_EQ(rows.size(), 2) << "one line a provider, never his fees\n" << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[0].split(u'|').size(), 17) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|Emloyee #|Cannot Bill"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Daniel|Okafor|"))) << rows[1].toStdString();
}
