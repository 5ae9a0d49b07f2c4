// The payroll report as a new user meets it against the demo server: a
// provider's finalized day of 7.5 hours; opened from the Reports menu's
// Timesheet group, the report previews his hours and the export writes the
// payroll system's file, which a strict CSV reader reads back intact.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Timesheet/Report.Payroll.h"
#include "Modules/Timesheet/Report.UI.Payroll.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace PayrollEndToEndTestLocal {

using TPayrollFileWriter = TFolderExportWriter;

// Seeds an in-memory server with one finalized timesheet, swaps the printer list and the export
// writer for test doubles, and signs in, so that the test body starts at the Reports menu. The
// data goes in before the sign-in and the timesheet setting after it. A fatal failure in SetUp
// keeps the test body from running.
class PayrollEndToEnd : public TClientEndToEnd
{
protected:
    // Declared before the two overrides, so it is destroyed after them and the folder outlasts the
    // writer hook that points into it.
    QTemporaryDir Dir;
    // Stays 0 when the demo data has no provider, since MIN(ID) is then NULL; the test asserts on
    // that first.
    int Provider = 0;
    // Gives the report code one default printer, whatever the machine running the test has
    // installed.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};
    // The writer is created on demand through this factory, so the test has no instance to ask;
    // folder, file name and offered name are therefore reached through the class itself.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TPayrollFileWriter; })};

    void SetUp() override
    {
        // These values belong to the class and outlive a test, so they are set anew for each one,
        // pointing at that test's own temporary folder.
        TPayrollFileWriter::Folder = Dir.path();
        TPayrollFileWriter::FileName = QStringLiteral("Payroll.CSV");
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Provider = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER")).toInt();
        // The provider's nickname in quotes, as payroll files meet it.
        Server.Exec(QStringLiteral("UPDATE CONTACT SET FIRST_NAME = 'Robert \"Bob\"', LAST_NAME = 'Marsh' WHERE ID = ?"),
                    {Provider});
        Server.Exec(QStringLiteral("UPDATE PROVIDER SET EMPLOYEE_NO = 'E-17' WHERE ID = ?"), {Provider});
        // The header spans 480 to 960 minutes, eight hours, while the line below spans 480 to 930.
        // The export's 7.50 can therefore only come from the line: 930 - 480 = 450 minutes = 7.5
        // hours.
        Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (PROVIDER_ID, TIMESHEET_DATE, START_TIME, STOP_TIME, "
                                   "STATUS) VALUES (?, '2026-10-05', 480, 960, 'F')"),
                    {Provider});
        // MAX(ID) attaches the line to the header just inserted, so this statement has to follow
        // that one directly.
        Server.Exec(QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, STATUS, START_TIME, END_TIME) SELECT "
                                   "MAX(ID), 'O', 480, 930 FROM TIMESHEET_HEADER"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // The timesheet reports are listed where the practice keeps timesheets.
        Res->GlobalSettings()->SetTimeSheetEnabled(true);
    }
};

} // namespace PayrollEndToEndTestLocal

using namespace PayrollEndToEndTestLocal;

// Follows one form through its defaults, the provider choice, the preview and the export. The
// order matters, as the export closes the screen.
TEST_F(PayrollEndToEnd, PreviewsTheProvidersHoursAndExportsThePayrollFile)
{
    ASSERT_GT(Provider, 0);
    auto *form = OpenFromMenu<TKalmoraPayrollReportForm>("M_437", "REPORTS", "Timesheet", "Payroll Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Payroll Options"));
    // Both defaults are checked before anything is entered, and the summary box is still enabled
    // because no single provider is chosen.
    EXPECT_EQ(form->edtStartDate->AsDate(), QDate::currentDate());
    EXPECT_EQ(form->cbxProvider->AsText(), QStringLiteral("<All Providers>"));
    EXPECT_TRUE(form->chkShowSummaryOnly->isEnabled());
    // The start date opens on today, so the range is set to October 2026 to take in the timesheet
    // of the 5th.
    form->edtStartDate->SetAsDate(QDate(2026, 10, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 10, 31));
    // The provider chosen with the keyboard: the list opened, his name typed, Enter.
    form->cbxProvider->DropDown();
    QTest::keyClicks(form->cbxProvider->EditWindow(), QStringLiteral("Marsh"));
    QTest::keyClick(form->cbxProvider->EditWindow(), Qt::Key_Return);
    // Fatal, because with another provider or none chosen the later checks on name, number and
    // hours would tell nothing.
    ASSERT_EQ(form->cbxProvider->AsInteger(), Provider);
    EXPECT_FALSE(form->chkShowSummaryOnly->isEnabled()) << "the summary belongs to all providers";

    form->actPreview->trigger();
    // Messages shown to the user collect in Shown; an empty list means the preview raised none,
    // and the joined text explains a failure.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    ASSERT_TRUE(form->MainReport() && form->MainReport()->PreviewForm());
    const QString pdf = Dir.filePath(QStringLiteral("payroll.pdf"));
    ASSERT_TRUE(form->MainReport()->ExportPDFFile(pdf, false));
    const QString text = ReportPdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Payroll Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Marsh, Robert \"Bob\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("E-17"))) << text.toStdString();

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    EXPECT_TRUE(TPayrollFileWriter::Offered.startsWith(QStringLiteral("Payroll"))) << TPayrollFileWriter::Offered.toStdString();
    // Opened without the Text flag, so the line endings reach the comparison as written.
    QFile csv(Dir.filePath(QStringLiteral("Payroll.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringDecoder ansi("windows-1252");
    const QString content = ansi(csv.readAll());
    // The whole file is compared, so column order, quoting and line ends all count. Text fields
    // are quoted and inner quotes doubled, so Robert "Bob" becomes "Robert ""Bob""". Numbers stand
    // bare: 7.50 is the fifth field, the six hour columns after it are empty, and the mileage
    // amount is 0. Both lines end in CR LF, the last one included.
    EXPECT_EQ(content,
              QStringLiteral("\"Employee ID\",\"First Name\",\"Last Name\",\"Pay Statement Type\",\"E Regular Hours\","
                             "\"E Personal Hours\",\"E Vacation Hours\",\"E Holiday Hours\",\"E Bereavement Hours\","
                             "\"E Continued Eduction Hours\",\"E Other Hours\",\"E Mileage Amount\"\r\n"
                             "\"E-17\",\"Robert \"\"Bob\"\"\",\"Marsh\",\"Regular\",7.50,,,,,,,0\r\n"));
}
