// The referral/association report as a new user meets it against the demo
// server: opened from the Reports menu's Marketing group, this month's
// referrals show the rowing club of the "Sports Clubs" category with the
// client it sent, the summary alone counts him, and the export holds his
// line.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "KalmoraExportDialogs.h"
#include "KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Report.Referral.h"
#include "Report.UI.Referral.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace ReferralEndToEndTestLocal {

class ReferralEndToEnd : public TReportEndToEnd
{
protected:
    // A member initialiser, so the seam is already replaced when SetUp runs. The factory takes no
    // arguments, which is why the writer it makes learns its folder and file name from static
    // fields.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};

    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        // These two are static and outlive a test, so they are set anew for each one, and before
        // any export asks for a file.
        TFolderExportWriter::Folder = Dir.path();
        TFolderExportWriter::FileName = QStringLiteral("Referral.CSV");
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace ReferralEndToEndTestLocal

using namespace ReferralEndToEndTestLocal;

TEST_F(ReferralEndToEnd, ThisMonthsReferralsShowTheRowingClubAndItsClient)
{
    auto *form = OpenFromMenu<TKalmoraReferralReportModuleForm>("M_416", "REPORTS", "Marketing",
                                                                "Referral/Association Report...");
    ASSERT_TRUE(form);
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("referral-options.png")));
    const QDate today = QDate::currentDate();
    // The range runs from the first of the current month to today: on 17 March, from 1 to 17
    // March. On the first of a month both ends are the same day.
    form->edtStartDate->SetAsDate(QDate(today.year(), today.month(), 1));
    form->edtEndDate->SetAsDate(today);
    ChooseByName(form->cbxReferralSourceType, QStringLiteral("Sports Clubs"));
    // Runs the category's change handler by hand, because the next check expects the referral list
    // to hold only this category's entries.
    form->cbxReferralSourceType->OnChange(form->cbxReferralSourceType);
    // Entries read Name=value. The first, with -1, stands for the whole category, and the order
    // counts as well.
    EXPECT_EQ(form->cbxReferral->Items()->ToQStringList(),
              (QStringList{"<All Sports Clubs>=-1", "Riverside Rowing Club=3560"}));
    form->cbxLocation->SetAsInteger(-1);

    QString text = PreviewText(form, QStringLiteral("referral.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Referral/Association Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Riverside Rowing Club"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tran, Bao"))) << text.toStdString();
    // The list shows this choice in angle brackets, while the printed criteria must have it
    // without them.
    EXPECT_TRUE(text.contains(QStringLiteral("All Sports Clubs; All Client Kinds"))) << text.toStdString();

    // The same form goes on, so the dates and the category chosen above still hold and only the
    // layout differs.
    form->rbxShowSummaryOnly->setChecked(true);
    text = PreviewText(form, QStringLiteral("summary.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Riverside Rowing Club"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Clients: 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Tran, Bao"))) << "the summary names no client";

    // Summary only is still ticked here, yet the CSV is expected to hold the client's own row.
    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    const QString csv = Dir.filePath(QStringLiteral("Referral.CSV"));
    QProcess python;
    // The script prints the header's column count, then for each data row its count and columns 0,
    // 1 and 14. A row with fewer than 15 columns stops it with an error, so its line is then
    // absent from the output.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                 "print(len(rows[0]))\nfor r in rows[1:]:\n print(len(r), r[0], r[1], r[14])"),
                  csv});
    // This only proves that Python ended. A script that failed shows up as lines lacking in the
    // comparison below.
    ASSERT_TRUE(python.waitForFinished());
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The exact list also proves there is one data row and no more, as wide as the header.
    EXPECT_EQ(out, (QStringList{"29", "29 Bao Tran Riverside Rowing Club"})) << "with the revenue";
}
