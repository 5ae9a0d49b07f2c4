// The client listing, funding and referral/association reports as a new user
// meets them against the demo server. The client listing, from the Reports
// menu's Marketing group or the client list's Print, previews the West
// Clinic's two clients with their incidents per division, and its preview
// exports to a workbook (read with openpyxl) and its CSV export holds a line
// per incident. Funding, from the Reports menu's Operations group,
// previews the West Clinic's funded client with what her insurer authorised
// and what remains, and exports her line with the weeks her coverage has
// left. Referral/association, from the Marketing group, shows this month's
// referral by the rowing club of the "Sports Clubs" category with the client
// it sent, the summary alone counts him, and the export holds his line. The
// exports are read with Python's csv module. With KALMORA_REPORT_SCREENSHOTS
// set to a folder, the options screens are saved there as pictures.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientListModule.h"
#include "Modules/Marketing/Report.ClientListing.h"
#include "Modules/Operations/Report.Funding.h"
#include "Modules/Marketing/Report.Referral.h"
#include "Modules/Marketing/Report.UI.ClientListing.h"
#include "Modules/Operations/Report.UI.Funding.h"
#include "Modules/Marketing/Report.UI.Referral.h"
#include "Editors/OrbelEdits.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace MarketingReportsEndToEndTestLocal {

// The exports land in the test's folder under the name each test gives.
class MarketingReportsEndToEnd : public TReportEndToEnd
{
protected:
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};

    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        TFolderExportWriter::Folder = Dir.path();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void SaveShot(QWidget *AForm, const char *AName) const
    {
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        if (!shots.isEmpty())
            AForm->grab().save(QDir(shots).filePath(QLatin1String(AName)));
    }
    // The export file read as a spreadsheet program would, by Python's csv
    // module: what APrint prints of the rows (a list "rows"), a line each.
    QStringList CsvRows(const QString &AFile, const char *APrint) const
    {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n") +
                          QLatin1String(APrint),
                      Dir.filePath(AFile)});
        EXPECT_TRUE(python.waitForFinished(180000)); // a loaded machine starts python slowly
        return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};

} // namespace MarketingReportsEndToEndTestLocal

using namespace MarketingReportsEndToEndTestLocal;

TEST_F(MarketingReportsEndToEnd, FundingPreviewsTheWestClinicsFundedClientAndExportsHerLine)
{
    auto *form = OpenFromMenu<TKalmoraFundingReportModuleForm>("M_409", "REPORTS", "Operations", "Funding Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtAsOfDate->AsDate(), QDate::currentDate());
    SaveShot(form, "funding-options.png");
    TFolderExportWriter::FileName = QStringLiteral("Funding.CSV");
    ChooseByName(form->cbxDivision, QStringLiteral("West Clinic"));
    form->cbxLocation->SetAsInteger(-1);

    const QString text = PreviewText(form, QStringLiteral("funding.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Funding Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Moreau, Lucie"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Orchard Ben"))) << "the PDF joins f and i" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("900.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("562.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Division: West Clinic"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Tran, Bao"))) << "his incident has no funded rule";
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a preview keeps the screen open";

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    EXPECT_TRUE(TFolderExportWriter::Offered.startsWith(QStringLiteral("Funding")))
        << TFolderExportWriter::Offered.toStdString();
    const QStringList out = CsvRows(QStringLiteral("Funding.CSV"), "print(len(rows[0]))\nfor r in rows[1:]:\n print('|'.join(r))");
    ASSERT_EQ(out.size(), 2) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("16")) << "with the financial data";
    const QStringList moreau = out[1].split(u'|');
    ASSERT_EQ(moreau.size(), 16);
    EXPECT_EQ(moreau.mid(0, 2), (QStringList{"Lucie", "Moreau"}));
    EXPECT_EQ(moreau[6], QStringLiteral("900"));
    EXPECT_EQ(moreau[7], QStringLiteral("562.5"));
    EXPECT_EQ(moreau[8], QStringLiteral("10"));
    EXPECT_EQ(moreau[9], QStringLiteral("6"));
    EXPECT_EQ(moreau[11], QStringLiteral("3")) << "20 days make three weeks, rounded up";
    EXPECT_EQ(moreau[12], QStringLiteral("Every 15th day per month"));
    EXPECT_EQ(moreau[14], QStringLiteral("4"));
}

// Lucie Moreau has six of her ten authorised visits left: "fewer than seven
// remaining" keeps her, "fewer than five" leaves her out, and the count
// chooses nothing while its box is clear; her export line likewise.
TEST_F(MarketingReportsEndToEnd, FundingRemainingVisitsKeepOrLeaveOutTheFundedClient)
{
    auto *form = OpenFromMenu<TKalmoraFundingReportModuleForm>("M_409", "REPORTS", "Operations", "Funding Report...");
    ASSERT_TRUE(form);
    ChooseByName(form->cbxDivision, QStringLiteral("West Clinic"));
    form->cbxLocation->SetAsInteger(-1);
    const auto previewed = [&](bool ABox, int AVisits, const char *AFile) {
        form->chkRemainingVisits->setChecked(ABox);
        form->edtRemainingVisits->SetAsInteger(AVisits);
        form->actPreview->trigger();
        Res->Shown.clear(); // an empty report may say so
        const QString pdf = Dir.filePath(QLatin1String(AFile));
        return form->MainReport()->ExportPDFFile(pdf, false) ? ReportTestSupport::PdfPages(pdf, true).join(u'\f')
                                                             : QString();
    };
    EXPECT_TRUE(previewed(false, 5, "funding-any.pdf").contains(QStringLiteral("Moreau, Lucie")));
    EXPECT_TRUE(previewed(true, 7, "funding-seven.pdf").contains(QStringLiteral("Moreau, Lucie")));
    SaveShot(form, "funding-remaining-visits-options.png");
    EXPECT_FALSE(previewed(true, 5, "funding-five.pdf").contains(QStringLiteral("Moreau, Lucie")));

    const auto exported = [&](int AVisits, const char *AFile) {
        form->chkRemainingVisits->setChecked(true);
        form->edtRemainingVisits->SetAsInteger(AVisits);
        TFolderExportWriter::FileName = QLatin1String(AFile);
        form->actExport->trigger();
        Res->Shown.clear();
        return QFile::exists(Dir.filePath(QLatin1String(AFile)))
                   ? CsvRows(QLatin1String(AFile), "for r in rows[1:]:\n print(r[1])")
                   : QStringList();
    };
    EXPECT_EQ(exported(7, "Funding7.CSV"), QStringList{QStringLiteral("Moreau")});
    EXPECT_EQ(exported(5, "Funding5.CSV"), QStringList());
}

TEST_F(MarketingReportsEndToEnd, ReferralsOfThisMonthShowTheRowingClubAndItsClient)
{
    auto *form = OpenFromMenu<TKalmoraReferralReportModuleForm>("M_416", "REPORTS", "Marketing",
                                                                "Referral/Association Report...");
    ASSERT_TRUE(form);
    SaveShot(form, "referral-options.png");
    TFolderExportWriter::FileName = QStringLiteral("Referral.CSV");
    const QDate today = QDate::currentDate();
    form->edtStartDate->SetAsDate(QDate(today.year(), today.month(), 1));
    form->edtEndDate->SetAsDate(today);
    ChooseByName(form->cbxReferralSourceType, QStringLiteral("Sports Clubs"));
    form->cbxReferralSourceType->OnChange(form->cbxReferralSourceType);
    EXPECT_EQ(form->cbxReferral->Items()->ToQStringList(),
              (QStringList{"<All Sports Clubs>=-1", "Riverside Rowing Club=3560"}));
    form->cbxLocation->SetAsInteger(-1);

    QString text = PreviewText(form, QStringLiteral("referral.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Referral/Association Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Riverside Rowing Club"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tran, Bao"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("All Sports Clubs; All Client Kinds"))) << text.toStdString();

    form->rbxShowSummaryOnly->setChecked(true);
    text = PreviewText(form, QStringLiteral("summary.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Riverside Rowing Club"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Clients: 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Tran, Bao"))) << "the summary names no client";

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    const QStringList out = CsvRows(QStringLiteral("Referral.CSV"),
                                    "print(len(rows[0]))\nfor r in rows[1:]:\n print(len(r), r[0], r[1], r[14])");
    EXPECT_EQ(out, (QStringList{"29", "29 Bao Tran Riverside Rowing Club"})) << "with the revenue";
}

// The rowing club's address prints under its referral only with " Show
// addresses and phone numbers"; the summary, which has no address lines,
// counts its client the same with the box ticked.
TEST_F(MarketingReportsEndToEnd, ReferralAddressesComeWithTheBoxAndLeaveTheSummaryAlone)
{
    Server.Exec(QStringLiteral("UPDATE CONTACT SET STREET = '12 Quay Road', CITY = 'Riverside' WHERE ID = 3560"));
    auto *form = OpenFromMenu<TKalmoraReferralReportModuleForm>("M_416", "REPORTS", "Marketing",
                                                                "Referral/Association Report...");
    ASSERT_TRUE(form);
    const QDate today = QDate::currentDate();
    form->edtStartDate->SetAsDate(QDate(today.year(), today.month(), 1));
    form->edtEndDate->SetAsDate(today);
    ChooseByName(form->cbxReferralSourceType, QStringLiteral("Sports Clubs"));
    form->cbxReferralSourceType->OnChange(form->cbxReferralSourceType);
    form->cbxLocation->SetAsInteger(-1);
    form->chkShowAddress->setChecked(false);
    QString text = PreviewText(form, QStringLiteral("referral-plain.pdf")).simplified();
    ASSERT_TRUE(text.contains(QStringLiteral("Tran, Bao"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("12 Quay Road"))) << text.toStdString();
    form->chkShowAddress->setChecked(true);
    text = PreviewText(form, QStringLiteral("referral-address.pdf")).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Source address: 12 Quay Road, Riverside"))) << text.toStdString();
    SaveShot(form, "referral-address-options.png");
    form->rbxShowSummaryOnly->setChecked(true);
    text = PreviewText(form, QStringLiteral("referral-summary.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Clients: 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("12 Quay Road"))) << text.toStdString();
}

TEST_F(MarketingReportsEndToEnd, ClientListingPreviewsTheWestClinicsClientsAndExportsThem)
{
    auto *form = OpenFromMenu<TKalmoraClientListingReportModuleForm>("M_415", "REPORTS", "Marketing",
                                                                     "Client Listing Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxClientsRange->AsText(), QStringLiteral("Active Clients"));
    SaveShot(form, "client-listing-options.png");
    TFolderExportWriter::FileName = QStringLiteral("ClientListing.CSV");
    ChooseByName(form->cbxDivision, QStringLiteral("West Clinic"));
    form->cbxLocation->SetAsInteger(-1);

    const QString text = PreviewText(form, QStringLiteral("listing.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Client Listing Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Moreau, Lucie"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tran, Bao"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 of West Clinic"))) << text.toStdString();
    const QString xlsx = Dir.filePath(QStringLiteral("listing.xlsx"));
    ASSERT_TRUE(form->MainReport()->ExportXLSXFile(xlsx, false));
    const QString cells = ReportXlsxCells(xlsx);
    EXPECT_TRUE(cells.contains(QStringLiteral("Moreau, Lucie"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("Tran, Bao"))) << cells.toStdString();

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    const QStringList out = CsvRows(QStringLiteral("ClientListing.CSV"),
                                    "print(len(rows[0]))\nfor r in rows[1:]:\n print(len(r), r[2], r[26])");
    EXPECT_EQ(out, (QStringList{"70", "70 Moreau Neck strain", "70 Moreau Ankle sprain", "70 Tran Tennis elbow"}));
}

TEST_F(MarketingReportsEndToEnd, TheClientListsPrintOpensTheListingWithItsListAndOffice)
{
    Manager->ShowModule(QStringLiteral("M_A_1"));
    auto *list = qobject_cast<TKalmoraClientListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    list->actPrint->Execute();
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraClientListingReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form) << "the listing options open";
    EXPECT_EQ(module->property("ClientListOption").toInt(), list->ListingOption());
    EXPECT_EQ(module->property("LocationID").toInt(), list->ListingLocationID());
    EXPECT_FALSE(form->cbxClientsRange->AsText().isEmpty());
}
