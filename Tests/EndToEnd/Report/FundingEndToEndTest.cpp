// The funding report as a new user meets it against the demo server: opened
// from the Reports menu's Operations group, it previews the West Clinic's
// funded client with what her insurer authorised and what remains, and
// exports her line as a comma-separated file with the weeks her coverage has
// left. With KALMORA_REPORT_SCREENSHOTS set to a folder, the options screen
// is saved there as a picture.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "KalmoraExportDialogs.h"
#include "KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Report.Funding.h"
#include "Report.UI.Funding.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace FundingEndToEndTestLocal {

// Sends the export to a file in the test's own folder instead of asking for a name, then signs in
// at office 1. The test can then open the exported file at a known path.
class FundingEndToEnd : public TReportEndToEnd
{
protected:
    // As a member it is in place before SetUp runs and lasts as long as the fixture, so the form's
    // export already meets the replacement. The factory makes a new writer for each call.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};

    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        // Folder and FileName are static, shared by every writer the factory makes, so they are
        // set anew for each test before anything can export.
        TFolderExportWriter::Folder = Dir.path();
        TFolderExportWriter::FileName = QStringLiteral("Funding.CSV");
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace FundingEndToEndTestLocal

using namespace FundingEndToEndTestLocal;

// The preview comes first because it leaves the screen open, whereas the export closes it with
// mrOk. Both outputs are then compared with the same client's figures.
TEST_F(FundingEndToEnd, PreviewsTheWestClinicsFundedClientAndExportsHerLine)
{
    auto *form = OpenFromMenu<TKalmoraFundingReportModuleForm>("M_409", "REPORTS", "Operations", "Funding Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtAsOfDate->AsDate(), QDate::currentDate());
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // An unset variable reads as an empty string, so an ordinary run saves no picture.
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("funding-options.png")));
    ChooseByName(form->cbxDivision, QStringLiteral("West Clinic"));
    form->cbxLocation->SetAsInteger(-1);

    const QString text = PreviewText(form, QStringLiteral("funding.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Funding Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Moreau, Lucie"))) << text.toStdString();
    // The search text stops before the letters f and i, which the PDF's text holds as one joined
    // character that a plain "fi" would not match.
    EXPECT_TRUE(text.contains(QStringLiteral("Orchard Ben"))) << "the PDF joins f and i" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("900.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("562.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Division: West Clinic"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Tran, Bao"))) << "his incident has no funded rule";
    // The property has not been set yet, and Qt returns an invalid variant for that. This tells
    // "still open" apart from a result of 0.
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a preview keeps the screen open";

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    EXPECT_TRUE(TFolderExportWriter::Offered.startsWith(QStringLiteral("Funding")))
        << TFolderExportWriter::Offered.toStdString();
    const QString csv = Dir.filePath(QStringLiteral("Funding.CSV"));
    ASSERT_TRUE(QFile::exists(csv));
    // Read as a spreadsheet program would: Python's csv module.
    QProcess python;
    // The script prints the number of header columns first and then one line per data row, its
    // fields joined by bars. Opening with newline='' leaves the line ends to the csv module.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                 "print(len(rows[0]))\nfor r in rows[1:]:\n print('|'.join(r))"),
                  csv});
    ASSERT_TRUE(python.waitForFinished());
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Two lines are the column count and a single client row, so a second client in the export
    // would fail here.
    ASSERT_EQ(out.size(), 2) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("16")) << "with the financial data";
    const QStringList moreau = out[1].split(u'|');
    // The split at bars would give more than 16 parts if a field held a bar itself, so this check
    // also guards the indexes used below.
    ASSERT_EQ(moreau.size(), 16);
    EXPECT_EQ(moreau.mid(0, 2), (QStringList{"Lucie", "Moreau"}));
    // The file carries plain numbers, 900 and 562.5, where the preview shows 900.00 and 562.50.
    EXPECT_EQ(moreau[6], QStringLiteral("900"));
    EXPECT_EQ(moreau[7], QStringLiteral("562.5"));
    EXPECT_EQ(moreau[8], QStringLiteral("10"));
    EXPECT_EQ(moreau[9], QStringLiteral("6"));
    // 20 days divided by 7 is about 2.86, which is rounded up to 3.
    EXPECT_EQ(moreau[11], QStringLiteral("3")) << "20 days make three weeks, rounded up";
    EXPECT_EQ(moreau[12], QStringLiteral("Every 15th day per month"));
    EXPECT_EQ(moreau[14], QStringLiteral("4"));
}
