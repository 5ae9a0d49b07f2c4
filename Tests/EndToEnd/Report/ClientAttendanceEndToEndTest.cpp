// The client attendance report as a new user meets it against the demo
// server: opened from the Reports menu's Scheduling group, it previews the
// demo clients by their last service with the appointments they booked in
// the demo week, and exports their attendance counts as a comma-separated
// file. With KALMORA_REPORT_SCREENSHOTS set to a folder, the options screen
// and the first page of the preview's PDF are saved there as pictures.
#include "ClientEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.UI.ClientAttendance.h"
#include "ReportEndToEndSupport.h"
#include "ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ClientAttendanceEndToEndTestLocal {

using TAttendanceWriter = TFolderExportWriter;

class ClientAttendanceEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TAttendanceWriter; })};

    void SetUp() override
    {
        TAttendanceWriter::Folder = Dir.path();
        TAttendanceWriter::FileName = QStringLiteral("ClientAttendance.CSV");
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace ClientAttendanceEndToEndTestLocal

using namespace ClientAttendanceEndToEndTestLocal;

TEST_F(ClientAttendanceEndToEnd, PreviewsTheDemoClientsWithTheirVisitsAndBookingsAndExportsTheirCounts)
{
    auto *form = OpenFromMenu<TKalmoraClientAttendanceReportModuleForm>("M_420", "REPORTS", "Scheduling",
                                                                        "Client Attendance Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtEndDate->AsDate(), QDate::currentDate());
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("client-attendance-options.png")));

    // The report period runs to the end of the demo week, the future period is that week.
    const QDate monday = DemoWeekMonday();
    form->edtEndDate->SetAsDate(monday.addDays(6));
    form->edtFutureStartDate->SetAsDate(monday);
    form->edtFutureEndDate->SetAsDate(monday.addDays(6));
    form->cbxLocation->SetAsInteger(-1);
    form->actPreview->trigger();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    const QString pdf = Dir.filePath(QStringLiteral("attendance.pdf"));
    ASSERT_TRUE(form->MainReport()->ExportPDFFile(pdf, false));
    const QString text = ReportPdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Client Attendance Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("All Providers; All Divisions"))) << text.toStdString();
    // Castillo, Diego: services on three days up to 19 November, three appointments
    // booked in the demo week, the latest on its Thursday.
    const QRegularExpression castillo(
        QStringLiteral("Castillo, Diego .*Adams, Claire\\s+%1\\s+%2\\s+3\\s+3\\s+%3")
            .arg(QRegularExpression::escape(FieldFormat::DisplayDate(QDate(2026, 11, 5))),
                 QRegularExpression::escape(FieldFormat::DisplayDate(QDate(2026, 11, 19))),
                 QRegularExpression::escape(FieldFormat::DisplayDate(monday.addDays(3)))));
    EXPECT_TRUE(castillo.match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Evans, Harold"))) << "discharged clients stay out";
    // The count is the export's, whatever other areas' demo clients came; Aiden Kerr of the
    // Harbor Clinic's demo day, Ines Okafor of the A/R demo and Lucie Moreau of the West Clinic among them.
    for (const char *name : {"Kerr, Aiden", "Okafor, Ines", "Moreau, Lucie"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("Clients: (\\d+)")).match(text);
    ASSERT_TRUE(count.hasMatch()) << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), pdf,
                                                       QDir(shots).filePath(QStringLiteral("client-attendance-preview"))});

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    EXPECT_TRUE(TAttendanceWriter::Offered.startsWith(QStringLiteral("ClientAttendance")))
        << TAttendanceWriter::Offered.toStdString();
    QFile csv(Dir.filePath(QStringLiteral("ClientAttendance.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                    Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), count.captured(1).toInt() + 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("\"Patient Last Name\",\"Patient First Name\",\"First Visit\",\"Last Visit\","
                                       "\"Managing Provider\",\"# Completed/Late/Arrived\",\"# Client Cancelled\","
                                       "\"# Therapist Cancelled\",\"# No Show\",\"# Rebook\",\"# Hold\""));
    // One late arrival and one cancellation by the client in the demo week.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\"Castillo\""))).value(0), QStringLiteral("\"Castillo\",\"Diego\",\"%1\",\"%2\",\"Adams, Claire\",1,1,0,0,0,0")
                            .arg(FieldFormat::DisplayDate(QDate(2026, 11, 5)),
                                 FieldFormat::DisplayDate(QDate(2026, 11, 19))));
}

// " Show billing rule notes" prints what each client owes and the funding
// limits; not ticked, no row tells them.
TEST_F(ClientAttendanceEndToEnd, TheBillingRuleNotesPrintOnlyWhenAsked)
{
    auto *form = OpenFromMenu<TKalmoraClientAttendanceReportModuleForm>("M_420", "REPORTS", "Scheduling",
                                                                        "Client Attendance Report...");
    ASSERT_TRUE(form);
    form->cbxLocation->SetAsInteger(-1);
    const auto preview = [&](const char *AName) {
        form->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(QLatin1String(AName));
        const QString text = form->MainReport()->ExportPDFFile(pdf, false) ? ReportPdfText(pdf) : QString();
        form->MainReport()->ClosePreview();
        return text;
    };
    EXPECT_FALSE(form->chkShowBillingRuleNotes->isChecked());
    const QString plain = preview("plain.pdf");
    EXPECT_TRUE(plain.contains(QStringLiteral("Okafor, Ines"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("Balance: $"))) << plain.toStdString();
    form->chkShowBillingRuleNotes->setChecked(true);
    const QString notes = preview("notes.pdf");
    EXPECT_TRUE(notes.contains(QStringLiteral("Balance: $"))) << notes.toStdString();
    SaveReportPicture(Dir.filePath(QStringLiteral("notes.pdf")), QStringLiteral("client-attendance-billing-rule-notes"));
}
