// The set-up listings, the sign-in report and the stock reports against the
// development server: the fee listing's payor choices and its CSV export
// read back by Python's csv module, the sign-ins of the demo staff in the
// previewed PDF, and the dialogs' rights at the chosen office.
#include "DB.h"
#include "Graphics/OrbelGradient.h"
#include "Classic/KalmoraAuditInventoryReports.h"
#include "Classic/KalmoraSetupListingReports.h"
#include "Practice/KalmoraFeeListModule.h"
#include "Classic/Report.ClassicOptions.h"
#include "ReportEndToEndSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace SetupAuditReportsEndToEndTestLocal {

// Fixture for reports run through their option dialogs, with the previewed PDF read back as text.
// Signing in is not part of SetUp but left to Start, because a test may first have to change
// rights in the database for the session to begin with them.
class SetupAuditReports : public TReportPreviewEndToEnd
{
protected:
    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        // The description holds both a quotation mark and a comma, the two characters that force a
        // CSV field to be quoted and escaped. The export test looks this fee up again by its code.
        Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION, FEE_TYPEID, RATE, IS_PRODUCT, COUNTRY_ID, "
                                   "DELETED) VALUES (60150, 'WEDGE-5', 'Wedge 5\" foam, large', 3, 24.5, 'Y', 2, 'N')"));
    }

    // Signs the demo administrator in at the main office, with several offices.
    void Start()
    {
        // An assertion leaves only the function it stands in, so a failed sign-in returns from
        // Start before the settings are touched. That is why the tests wrap their call of Start in
        // the same macro.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Res->GlobalSettings()->SetAllowMultipleSites(true);
    }

    // Opens a module by name and answers its form, or null when no module is active or the form is
    // of another class. Callers assert on the result.
    template <class TForm>
    TForm *Open(const QString &AName)
    {
        Manager->ShowModule(AName);
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        // Brings the form up to date before a test reads it. Tests that reach a form by another
        // way, through the menu or another screen's Print, call Update themselves.
        module->Update();
        return qobject_cast<TForm *>(module->Form());
    }

    // Previews and answers the preview's text; with KALMORA_REPORT_SCREENSHOTS
    // the options screen and the first page are saved as AShot-*.png.
    QString Preview(TKalmoraReportDialog *AForm, const QString &AShot = QString())
    {
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand
        // in a function that answers a string. The preview goes on after a failure, and the text
        // it answers helps to explain it.
        EXPECT_TRUE(AForm->Run(2));
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        if (!shots.isEmpty() && !AShot.isEmpty()) {
            AForm->grab().save(QDir(shots).filePath(AShot + QStringLiteral("-options.png")));
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                               PreviewPdf, QDir(shots).filePath(AShot + QStringLiteral("-preview"))});
        }
        // The next run replaces this file, so the text has to be read before the form is run
        // again.
        return ReportPdfText(PreviewPdf);
    }
};

} // namespace SetupAuditReportsEndToEndTestLocal

using namespace SetupAuditReportsEndToEndTestLocal;

// Three runs on one form, in an order that matters: a preview for all payors, one with every
// payor's rates, then the export. The rates box is still ticked when Export is clicked, which is
// what lets the test see Export take it out of play.
TEST_F(SetupAuditReports, FeeListingPreviewsAndExportsQuotedFields)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The fee list's Print opens the listing.
    Manager->ShowModule(QStringLiteral("M_5_5"));
    auto *list = qobject_cast<TKalmoraFeeListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    list->actPrint->Execute();
    // Asked for again because the Print action has put the listing's module in place of the fee
    // list as the active one.
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraFeeListingReportForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form) << "the fee listing options open";
    module->Update();
    // The dark strip on top carries the report's title.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Fee Listing Options"));
    EXPECT_EQ(form->lblTitle->text(), QStringLiteral("Fee Listing"));
    EXPECT_TRUE(form->lblTitle->isVisibleTo(form));
    // Geometry is given relative to the parent widget, so the comparison holds as long as the
    // strip and the label share one parent.
    EXPECT_TRUE(form->TitleBar->geometry().contains(form->lblTitle->geometry().center()));
    EXPECT_EQ(form->cbxPayor->currentText(), QStringLiteral("<All Payors>"));
    EXPECT_EQ(form->cbxFeeType->currentText(), QStringLiteral("<All Fee Types>"));
    const QString text = Preview(form, QStringLiteral("fee-listing"));
    EXPECT_TRUE(text.contains(QStringLiteral("Fee Listing"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("WEDGE-5")));

    // Every payor's rates: PayorID -2, described as all payors, the payor list off.
    form->chkShowAllFeeRates->click();
    EXPECT_FALSE(form->cbxPayor->isEnabled());
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(form->FindParam(QStringLiteral("PayorID"))->Value.toInt(), -2);
    EXPECT_EQ(form->FindParam(QStringLiteral("PayorDesc"))->Value.toString(), QStringLiteral("All Payors"));
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Blue Prairie Health")));

    // The export takes one rate per fee: the rates box goes off while it is ticked.
    form->chkExport->click();
    EXPECT_FALSE(form->chkShowAllFeeRates->isEnabled());
    // The rates box had switched the payor list off. With Export ticked it no longer counts, so
    // the list is available again.
    EXPECT_TRUE(form->cbxPayor->isEnabled());
    // Static members shared with other tests, so both are set before the action that starts the
    // writer.
    TFolderExportWriter::Folder = Dir.path();
    TFolderExportWriter::FileName = QStringLiteral("fees.csv");
    const TSeamOverride writers(KalmoraReportSeams::ExportWriterFactory,
                                std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; }));
    // With Export ticked the Print action writes the file instead of printing.
    form->actPrint->trigger();
    // The name offered is compared in capitals, so its case is left open. The file itself is
    // written under the fixed name set above.
    EXPECT_EQ(TFolderExportWriter::Offered.toUpper(), QStringLiteral("FEELISTING.CSV"));
    QFile file(Dir.filePath(QStringLiteral("fees.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line is read raw, before any CSV reader, to pin down the quoting: names with a blank or
    // a slash stand in quotation marks, plain words do not. Trimming removes the line end that
    // readLine keeps.
    EXPECT_EQ(QString::fromUtf8(file.readLine()).trimmed(),
              QStringLiteral("Code,Description,\"Fee Type\",\"Ledger Code\",\"Def Visits\",\"Def Units\",\"Def Duration\","
                             "\"Def Quantity\",Rate,\"Rate/Price\",\"Last Date Used\""));
    const QStringList rows = ReportCsvRows(file.fileName());
    // The anchor and the bar make the code match as a whole first field, so a code such as
    // WEDGE-50 would not be taken for it.
    const QStringList wedge = rows.filter(QRegularExpression(QStringLiteral("^WEDGE-5\\|")));
    ASSERT_EQ(wedge.size(), 1) << rows.join(u'\n').toStdString();
    const QStringList fields = wedge.first().split(u'|');
    // As many fields as the heading has names. The comma in the description has not made a
    // twelfth.
    ASSERT_EQ(fields.size(), 11);
    EXPECT_EQ(fields.at(1), QStringLiteral("Wedge 5\" foam, large"));
    EXPECT_EQ(fields.at(2), QStringLiteral("Supplies"));
    // The two entries come from the two previews above; a third would mean that the export had
    // printed or previewed as well.
    EXPECT_TRUE(Modes.size() == 2) << "the export prints nothing";
}

// The set-up listings without options of their own open on their printer
// page alone; the fee listing keeps its options page first.
TEST_F(SetupAuditReports, ListingsWithoutOptionsShowOnlyTheirPrinterPage)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const char *name : {"LedgerAccounts", "PaymentMethods", "ServiceLocations", "CollectionStatus",
                             "ContactCategories", "DischargeCategories", "Divisions", "Modifiers"}) {
        // The common base class is enough here, since only the option pages are looked at.
        auto *form = Open<TKalmoraReportDialog>(QLatin1String(name));
        ASSERT_TRUE(form) << name;
        // The page count and the open page are checked separately: a hidden second page would fail
        // the first check, a wrong start page the second.
        EXPECT_EQ(form->pgcOptions->count(), 1) << name;
        EXPECT_EQ(form->pgcOptions->tabText(form->pgcOptions->currentIndex()), QStringLiteral("Printer")) << name;
        Manager->CloseModule(QLatin1String(name));
    }
    auto *fees = Open<TKalmoraFeeListingReportForm>(QStringLiteral("FeeListing"));
    ASSERT_TRUE(fees);
    EXPECT_EQ(fees->pgcOptions->count(), 2);
    EXPECT_EQ(fees->pgcOptions->tabText(fees->pgcOptions->currentIndex()), QStringLiteral("General"));
}

TEST_F(SetupAuditReports, SignInsOfTheDemoStaffPreview)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The doubled ampersand is how Qt writes a plain one in a menu text; a single one would mark a
    // shortcut key.
    auto *form = OpenFromMenu<TKalmoraUserLoginLogoffReportForm>("M_459", "REPORTS", "Security && Audit",
                                                                 "User Login/Logoff...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("User Login/Logoff Options"));
    // The start is moved a week back to take in the demo staff's sign-ins; the end date stays as
    // the screen sets it.
    form->edtStartDate->setText(KalmoraClassicOptions::DateText(QDate::currentDate().addDays(-7)));
    const QString text = Preview(form, QStringLiteral("user-login-logoff"));
    for (const char *name : {"maria", "cadams", "dprice", "admin"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name << "\n" << text.toStdString();

    // One user: that user's ID and name.
    form->cbxUser->setCurrentIndex(form->cbxUser->findData(3));
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(form->FindParam(QStringLiteral("UserDesc"))->Value.toString(), QStringLiteral("User: ") + form->cbxUser->currentText());
    // This name was in the preview of all users above, so its absence shows that the choice
    // reached the query and not only the heading.
    EXPECT_FALSE(ReportPdfText(PreviewPdf).contains(QStringLiteral("maria")));
    // A start after the end cannot run.
    form->edtStartDate->setText(KalmoraClassicOptions::DateText(QDate::currentDate().addDays(1)));
    EXPECT_FALSE(form->Run(2));
}

TEST_F(SetupAuditReports, UserAndStockDialogsNeedTheRightAtTheOffice)
{
    // Done before Start, so the session begins with these rights already gone. The first action
    // loses its right at every office, the other two only at office 2, which leaves office 1 for
    // the runs that must succeed.
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE ACTION_ID = 32510 OR (ACTION_ID IN (30370, 30390) "
                               "AND LOCATION_ID = 2)"));
    ASSERT_NO_FATAL_FAILURE(Start());
    auto *activities = Open<TKalmoraUserActivitiesReportForm>(QStringLiteral("M_458"));
    ASSERT_TRUE(activities);
    EXPECT_FALSE(activities->Run(2)) << "no right on the report for all offices";

    auto *stock = Open<TKalmoraInventoryListingForm>(QStringLiteral("M_441"));
    ASSERT_TRUE(stock);
    // The same form is run for office 1 and then for office 2, so the office is the only thing
    // that differs between the run that works and the one that is refused.
    stock->cbxLocation->setCurrentIndex(stock->cbxLocation->findData(1));
    EXPECT_TRUE(Preview(stock, QStringLiteral("inventory-listing")).contains(QStringLiteral("E0730")));
    stock->cbxLocation->setCurrentIndex(stock->cbxLocation->findData(2));
    EXPECT_FALSE(stock->Run(2)) << "no right at the second office";

    auto *adjustments = Open<TKalmoraInventoryAdjustmentForm>(QStringLiteral("M_442"));
    ASSERT_TRUE(adjustments);
    adjustments->edtStartDate->setText(KalmoraClassicOptions::DateText(QDate::currentDate().addDays(-7)));
    adjustments->cbxLocation->setCurrentIndex(adjustments->cbxLocation->findData(1));
    // Ticked while all products are listed, and left ticked on purpose: the check on the empty
    // description further down depends on it.
    adjustments->chkIncludeFeeDescription->setChecked(true);
    const QString text = Preview(adjustments, QStringLiteral("inventory-adjustment"));
    EXPECT_TRUE(text.contains(QStringLiteral("Case cracked in delivery"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TENS unit")));
    adjustments->cbxService->setCurrentIndex(adjustments->cbxService->findData(5));
    EXPECT_FALSE(adjustments->chkIncludeFeeDescription->isEnabled()) << "one product names itself";
    ASSERT_TRUE(adjustments->Run(2));
    // The rows are read from the data set and not from the PDF, because the point is what the
    // server sent.
    TDataSet *rows = adjustments->DataSetByName(QStringLiteral("InventoryAdjustment"));
    ASSERT_TRUE(rows);
    // The data set may be closed after the run, so it is opened only when needed, before its
    // records are counted.
    if (!rows->Active())
        rows->Open();
    // Without a row the empty description below would prove nothing.
    ASSERT_GT(rows->RecordCount(), 0);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString(), QString()) << "ticked but off: sent as N";
    // The refused office comes last, after the rows of the successful run have been read.
    adjustments->cbxLocation->setCurrentIndex(adjustments->cbxLocation->findData(2));
    EXPECT_FALSE(adjustments->Run(2));
}
