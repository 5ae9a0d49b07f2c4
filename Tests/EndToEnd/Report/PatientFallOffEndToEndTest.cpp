// The patient fall-off report as a new user meets it against the demo
// server: opened from the Reports menu's Scheduling group, it starts on
// today and 1 January of last year, previews the demo clients who stopped
// coming and exports them as a comma-separated file. With
// KALMORA_REPORT_SCREENSHOTS set to a folder, the options screen and the
// first page of the preview's PDF are saved there as pictures.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.PatientFallOff.h"
#include "Modules/Scheduling/Report.UI.PatientFallOff.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace PatientFallOffEndToEndTestLocal {

using TAnsweredWriter = TFolderExportWriter;

// Runs the real report screen against an in-memory server, with the printer list, the export
// writer and the print job replaced by overrides, so that a test can read the results as files in
// Dir. Member order matters: the initializer of PrintToFile calls Dir.filePath, and C++
// initializes members in declaration order, so Dir has to stay above it. Destruction runs in
// reverse, so the folder also outlives the three overrides.
class PatientFallOffEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    // Reports a single printer, marked as the default, so the print test does not depend on what
    // is installed on the machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};
    // The factory returns a new writer by raw pointer and the fixture keeps no copy of that
    // pointer; tests set up and inspect the writer through its static members Folder, FileName and
    // Offered instead.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TAnsweredWriter; })};
    // The printer is a PDF file of the test's folder.
    TSeamOverride PrintToFile{KalmoraReportSeams::PrintJob, PrintsToFile(Dir.filePath(QStringLiteral("printed.pdf")))};

    void SetUp() override
    {
        // These members are static and outlive a test, while Dir is a new folder for each one, so
        // they are set again before anything can be exported.
        TAnsweredWriter::Folder = Dir.path();
        TAnsweredWriter::FileName = QStringLiteral("PatientFallOff.CSV");
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A failed ASSERT inside a helper only returns from that helper; this wrapper makes SetUp
        // stop as well, so a failed sign-in does not lead on into the test body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace PatientFallOffEndToEndTestLocal

using namespace PatientFallOffEndToEndTestLocal;

// Follows one screen from its defaults through a preview to the export. The order counts: the
// preview has to leave the screen open for the export, and the export then closes it.
TEST_F(PatientFallOffEndToEnd, PreviewsTheDemoClientsWhoStoppedComingAndExportsThem)
{
    auto *form = OpenFromMenu<TKalmoraPatientFallOffReportModuleForm>("M_422", "REPORTS", "Scheduling",
                                                                      "Patient Fall-Off Report...");
    ASSERT_TRUE(form);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form->edtSinceDate->AsDate(), today);
    // The default goes back to the start of the previous calendar year, not twelve months: on any
    // day of 2026 the box has to show 1 January 2025.
    EXPECT_EQ(form->edtLastVisitDate->AsDate(), QDate(today.year() - 1, 1, 1));
    EXPECT_EQ(form->cbxProvider->AsText(), QStringLiteral("<All Providers>"));
    // An unset variable gives an empty string, and then neither this picture nor the one of the
    // preview is made.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("patient-fall-off-options.png")));

    // Fixed dates replace defaults that move with the calendar. The visit of 2 November 2026
    // expected in the text below lies between these two.
    form->edtSinceDate->SetAsDate(QDate(2026, 11, 15));
    form->edtLastVisitDate->SetAsDate(QDate(2026, 1, 1));
    // -1 is the value of the "<All Locations>" entry, as the test for some offices below asserts.
    form->cbxLocation->SetAsInteger(-1);
    form->actPreview->trigger();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    TKReportPreview *preview = form->MainReport()->PreviewForm();
    ASSERT_TRUE(preview);
    // ModalResult is read as a dynamic property: QObject::property returns an invalid QVariant
    // until something sets it, so an invalid value means that nothing has closed the screen yet.
    // After the export it has to hold mrOk.
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a preview keeps the screen open";
    const QString pdf = Dir.filePath(QStringLiteral("falloff.pdf"));
    ASSERT_TRUE(form->MainReport()->ExportPDFFile(pdf, false));
    const QString text = ReportPdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Kalmora Demo Clinic"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dawson, Emily"))) << text.toStdString();
    EXPECT_TRUE(text.contains(FieldFormat::DisplayDate(QDate(2026, 11, 2)))) << text.toStdString();
    // The counterpart to Dawson: a client who must be left out, without which a report listing
    // everybody would pass too.
    EXPECT_FALSE(text.contains(QStringLiteral("Larsen, Mia"))) << text.toStdString();
    // With -singlefile, pdftoppm writes just one page, without a page number in the name, and adds
    // the .png ending itself, which is why the target has none. The exit code is not looked at, so
    // a machine without the tool still passes.
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), pdf,
                                                       QDir(shots).filePath(QStringLiteral("patient-fall-off-preview"))});

    form->actExport->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "an export closes the screen";
    // The name offered to the writer is checked only at its start; the file itself lands under the
    // FileName chosen in SetUp.
    EXPECT_TRUE(TAnsweredWriter::Offered.startsWith(QStringLiteral("PatientFallOff"))) << TAnsweredWriter::Offered.toStdString();
    QFile csv(Dir.filePath(QStringLiteral("PatientFallOff.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Accepts both CRLF and LF line ends. Skipping empty parts drops the piece after the last line
    // break, so a size of at least 2 means the heading plus one client or more.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                    Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // Compared as raw text, so the quoting of the headings is held fixed along with their order.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Salutation,\"First Name\",\"Last Name\"")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral(",Region,Zip Code,"))) << lines[0].toStdString();
    // Looks through the lines instead of naming an index, as the order of the clients is not part
    // of this test. The quotes and the comma in the pattern require first and last name to be two
    // neighbouring fields.
    bool dawson = false;
    for (const QString &line : lines)
        dawson = dawson || line.contains(QStringLiteral("\"Emily\",\"Dawson\""));
    EXPECT_TRUE(dawson) << lines.join('\n').toStdString();
}

TEST_F(PatientFallOffEndToEnd, TheDetailLinesShowWhatTheOptionsAskForAndPrintClosesTheScreen)
{
    auto *form = OpenFromMenu<TKalmoraPatientFallOffReportModuleForm>("M_422", "REPORTS", "Scheduling",
                                                                      "Patient Fall-Off Report...");
    ASSERT_TRUE(form);
    form->edtSinceDate->SetAsDate(QDate(2026, 11, 15));
    form->edtLastVisitDate->SetAsDate(QDate(2026, 1, 1));
    form->cbxLocation->SetAsInteger(-1);
    // Previews with the boxes as they stand and returns the text of the PDF, overwriting
    // details.pdf on each call. A failed export gives an empty string, in which no line would be
    // found; the ASSERT on Evans, Harold after the first call keeps the "line is absent" checks
    // from passing on that.
    const auto preview = [&] {
        form->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(QStringLiteral("details.pdf"));
        return form->MainReport()->ExportPDFFile(pdf, false) ? ReportPdfText(pdf) : QString();
    };
    // Each of these has to be missing from the first preview and present in the second. The three
    // boxes are ticked together, so the test does not tell which box brings which line.
    const QStringList details{"Incident physician: Okafor, Grace, DO", "Diagnosis: M54.5; body parts: Knee; injury: ST",
                              "Left a message about booking his next visit",
                              "Asked to be called once his surgeon clears him to drive"};
    QString text = preview();
    ASSERT_TRUE(text.contains(QStringLiteral("Evans, Harold"))) << text.toStdString();
    for (const QString &line : details)
        EXPECT_FALSE(text.contains(line)) << line.toStdString();
    form->chkShowIncidentPhysician->setChecked(true);
    form->chkShowDiagnosisInfo->setChecked(true);
    form->chkShowClientNotes->setChecked(true);
    text = preview();
    for (const QString &line : details)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << '\n' << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Incident physician:")), 1) << "a client without one gets no line";
    // Greta Hoffman's incident has no diagnosis: no line under her row.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Greta [^\\n]*\\n +Diagnosis:")))) << text.toStdString();
    // Gives the check above its meaning: without Greta in the report at all, the missing diagnosis
    // line would prove nothing. The class [^\n]* keeps the match on her own row.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Greta [^\\n]*\\n")))) << text.toStdString();
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a preview keeps the screen open";

    // The job goes through the PrintToFile override, so the result can be read back from
    // printed.pdf.
    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
    EXPECT_TRUE(ReportPdfText(Dir.filePath(QStringLiteral("printed.pdf"))).contains(QStringLiteral("Evans, Harold")));
}

TEST_F(PatientFallOffEndToEnd, TheServerRefusesAnOfficeWithoutTheAccessRight)
{
    // No right anywhere at an office that is not the user's.
    try {
        // The query result belongs to the caller, so it is deleted at once should the call return
        // one. An exception is swallowed on purpose: the test judges the refusal by the message in
        // Res->Shown, of which there must be exactly one.
        delete Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("PatientFallOffExp"),
                              {QStringLiteral("SinceDate"), QStringLiteral("LastVisitDate"), QStringLiteral("LocationID"),
                               QStringLiteral("ActionID")},
                              {QDate(2026, 11, 15), QDate(2026, 1, 1), 99, 30190});
    } catch (const Exception &) {
    }
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("not allowed"))) << Res->Shown[0].toStdString();
    // Removes the expected message, so that it is not left in the list when the test ends.
    Res->Shown.clear();
}

namespace PatientFallOffEndToEndTestLocal {

// A user who may run the report at two offices of three: the demo's first
// and a third one, not the demo's second.
class PatientFallOffAtSomeOffices : public PatientFallOffEndToEnd
{
protected:
    // ID the server gives the added office; it is known only after AddLocation has run in SetUp.
    int Third = 0;

    // Takes the place of the parent's SetUp instead of calling it, because that one would sign in
    // as admin. The office, the user and his rights have to be in the database before he signs in.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The test relies on offices 1 and 2 being the whole of the demo data; a further office
        // there would stop the setup here.
        ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt(), 2);
        Third = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        const int user = Server.AddUser(QStringLiteral("someoffices"), QStringLiteral("SomeOffices#2026"), QString(), 1);
        // 30190 is the same action number that the refused query above sends as ActionID. Office 2
        // is left out, which is what makes it the refused one later.
        for (int office : {1, Third})
            Server.SetPrivilege(user, office, 30190, 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("someoffices"), QStringLiteral("SomeOffices#2026"), 1));
    }
};

} // namespace PatientFallOffEndToEndTestLocal

TEST_F(PatientFallOffAtSomeOffices, AllLocationsRunsForHisOfficesAndNamesThemWhileTheOtherOfficeIsRefused)
{
    // Set before the screen opens; the location box has to be enabled for the choices that follow.
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    auto *form = OpenFromMenu<TKalmoraPatientFallOffReportModuleForm>("M_422", "REPORTS", "Scheduling",
                                                                      "Patient Fall-Off Report...");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->cbxLocation->isEnabled());
    form->cbxLocation->SetAsInteger(-1);
    ASSERT_EQ(form->cbxLocation->AsText(), QStringLiteral("<All Locations>"));
    auto *report = dynamic_cast<TKalmoraPatientFallOffReport *>(form->MainReport());
    ASSERT_TRUE(report);
    // ApplyOptions is called directly: it copies the screen's choices into the report and answers
    // whether they are allowed, without building a preview. On refusal LastHint holds the reason.
    EXPECT_TRUE(form->ApplyOptions(report, rsPreview)) << form->LastHint().toStdString();
    EXPECT_EQ(report->LocationID, -1);
    // The first office's name is read from the database, so only the added one is spelled out.
    // LocationID stays -1 while LocationName becomes the list "<first office>, Lakeview Annex",
    // without the second office.
    const QString first = Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = 1")).toString();
    EXPECT_EQ(report->LocationName, QStringList({first, QStringLiteral("Lakeview Annex")}).join(QStringLiteral(", ")))
        << "the header names the offices the rows cover";
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();

    // Each of his offices passes; the office where he holds no right is
    // refused on the screen.
    for (int office : {1, Third}) {
        form->cbxLocation->SetAsInteger(office);
        EXPECT_TRUE(form->ApplyOptions(report, rsPreview)) << office << ": " << form->LastHint().toStdString();
    }
    form->cbxLocation->SetAsInteger(2);
    // The refusal can be checked only if the box accepted office 2; where the value does not
    // stick, that office cannot be chosen on the screen in the first place.
    if (form->cbxLocation->AsInteger() == 2) {
        EXPECT_FALSE(form->ApplyOptions(report, rsPreview));
        EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Patient Fall-Off report at this location."));
    }
}
