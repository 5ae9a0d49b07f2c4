// The goal analysis and the document and progress note status report as a
// new user meets them against the demo server, opened from the Reports
// menu's clinical group: Emily Dawson's ankle goal week by week, printed and
// exported, and her notes and evaluation with their status, read back from
// the PDF; the server refuses an office without the report's right.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Clinical/Report.DocumentProgressNoteStatus.h"
#include "Modules/Clinical/Report.Goal.h"
#include "Modules/Clinical/Report.UI.DocumentProgressNoteStatus.h"
#include "Modules/Clinical/Report.UI.Goal.h"
#include "Modules/Finances/Report.UI.InsuranceEligibility.h"
#include "Modules/Clinical/Report.UI.ProgressNote.h"
#include "Modules/Clinical/Report.UI.TreatmentNote.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ClinicalStatusReportsEndToEndTestLocal {

// Taken once as the program starts, so the dates typed into the screens and the dates expected in
// the reports are counted from the same day.
const QDate Today = QDate::currentDate();

// Adds to the shared report fixture an export that lands in the test's own folder and an admin
// session with clinical records switched on. Tests that need a narrower user cut the rights down
// afterwards.
class ClinicalStatusReportsEndToEnd : public TReportEndToEnd
{
protected:
    // Held as a member so that the replaced writer factory stays in force for as long as the
    // fixture lives.
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; })};

    void SetUp() override
    {
        // Comes first because the sign-in below needs the server, which this SetUp does not start
        // itself.
        TReportEndToEnd::SetUp();
        // Folder and file name are static, since the factory creates the writer later and the test
        // never holds it. They must be set before an export is triggered.
        TFolderExportWriter::Folder = Dir.path();
        TFolderExportWriter::FileName = QStringLiteral("GoalAnalysis.CSV");
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // The clinical reports are listed where the practice keeps its clinical records.
        Res->GlobalSettings()->SetEMR(true);
    }

    // Emily Dawson's goal over the four weeks of her sheets and the three after.
    TKalmoraGoalReportModuleForm *OpenGoalsForEmily()
    {
        // The doubled ampersand is how Qt writes a literal "&" in a menu text; a single one would
        // mark a shortcut key.
        auto *form = OpenFromMenu<TKalmoraGoalReportModuleForm>("M_464", "REPORTS", "Tasks && Clinical",
                                                                "Goal Analysis Report...");
        // A fatal assertion cannot be used in a function that returns a value, so failure is
        // passed on as null and each caller asserts on the result.
        if (!form)
            return nullptr;
        // Weekly periods then begin 28, 21, 14 and 7 days ago, today, and 7 and 14 days ahead:
        // four with sheets and three still empty.
        form->edtStartDate->SetAsDate(Today.addDays(-28));
        form->cbxClient->SetAsValue(QStringLiteral("104"));
        EXPECT_TRUE(form->cbxClient->AsText().startsWith(QStringLiteral("Dawson, Emily")));
        return form;
    }
};

} // namespace ClinicalStatusReportsEndToEndTestLocal

using namespace ClinicalStatusReportsEndToEndTestLocal;

TEST_F(ClinicalStatusReportsEndToEnd, GoalAnalysisFollowsEmilysAnkleWeekByWeekOnPaperAndInTheExport)
{
    auto *form = OpenGoalsForEmily();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Goal Analysis Options"));
    // Weekly is the preset, and this test leaves it so; the seven columns expected in the export
    // depend on it.
    EXPECT_TRUE(form->rbxByWeekly->isChecked());
    EXPECT_EQ(form->cbxClientStatus->AsText(), QStringLiteral("Active"));
    EXPECT_EQ(form->cbxDiagnosticCode->AsText(), QStringLiteral("<All Diagnostic Codes>"));
    // Empty when the variable is not set, and then no picture is taken and pdftoppm is not needed.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("goal-analysis-options.png")));

    const QString text = PreviewText(form, QStringLiteral("goals.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    EXPECT_TRUE(text.contains(QStringLiteral("Goal Analysis Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Client: Dawson, Emily"))) << text.toStdString();
    // Target 100, initial 40, then one sheet a week: 40, 55, 70, 85; up 45, not met.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("ROM1 Full ankle range of motion +Long +100 +40 +40 +55 +70 +85 +45 +No"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Summary by Goal"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Anderson"))) << "only the chosen client";
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("goals.pdf")), QDir(shots).filePath(QStringLiteral("goal-analysis-preview"))});

    form->actExport->trigger();
    QFile csv(Dir.filePath(QStringLiteral("GoalAnalysis.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(csv.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // One heading line and one goal; a second goal or another client in the export would show up
    // here.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    QStringList periods;
    // Works out the seven period headings: week 0 gives today minus 28 days and week 6 gives today
    // plus 14, each written as a quoted date followed by " %".
    for (int week = 0; week < 7; ++week)
        periods << QStringLiteral("\"%1 %\"").arg(FieldFormat::DisplayDate(Today.addDays(-28 + 7 * week)));
    // The comparison is exact, down to the quotes: Client and Provider stand bare while the other
    // headings are quoted.
    EXPECT_EQ(lines[0], QStringLiteral("Client,\"Diag Code 1\",Provider,\"Goal Code\",\"Goal Description\",\"Short/Long\","
                                       "\"Target %\",\"Initial %\",%1,\"Increase/Decrease %\",\"Met\"")
                            .arg(periods.join(u',')));
    // Only the two ends of the row are checked; the diagnosis and provider columns between them
    // are left open.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"Dawson, Emily\","))) << lines[1].toStdString();
    // Initial 40, four weekly values, three empty weeks, then the change 85 - 40 = 45. As 85 is
    // below the target of 100, the goal is not met.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(
        "\"ROM1\",\"Full ankle range of motion\",\"Long\",\"100\",\"40\",\"40\",\"55\",\"70\",\"85\",\"\",\"\",\"\","
        "\"45\",\"No\"")))
        << lines[1].toStdString();
}

TEST_F(ClinicalStatusReportsEndToEnd, MonthlyPeriodsCarryTheWholeSheetHistoryIntoTheirMonth)
{
    auto *form = OpenGoalsForEmily();
    ASSERT_TRUE(form);
    // A calendar month has 28 to 31 days, so a month that starts 30 days ago ends between two days
    // ago and tomorrow. That is late enough to take in all four weekly sheets.
    form->edtStartDate->SetAsDate(Today.addDays(-30));
    form->rbxByMonthly->setChecked(true);
    const QString text = PreviewText(form, QStringLiteral("goals-monthly.pdf"));
    // Every sheet falls in the first month: it shows the last of them.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Full ankle range of motion +Long +100 +40 +85 +45 +No"))))
        << text.toStdString();
    // The text shows only the result; the report object shows that the screen passed on the
    // monthly choice and the period starts.
    auto *report = dynamic_cast<TKalmoraGoalAnalysisReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->DateType, QStringLiteral("M"));
    // The second period begins one calendar month after the first, not a fixed 30 days later, so
    // the expected date is worked out with addMonths as well.
    EXPECT_EQ(report->FindParam(QStringLiteral("StartDate2"))->Value.toDate(), Today.addDays(-30).addMonths(1));
}

TEST_F(ClinicalStatusReportsEndToEnd, StatusReportNamesEmilysNotesWithTheirStatus)
{
    auto *form = OpenFromMenu<TKalmoraDocumentProgressNoteStatusReportModuleForm>(
        "M_431", "REPORTS", "Tasks && Clinical", "Document && Progress Note Status Report...");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Document & Progress Note Status Options"));
    EXPECT_EQ(form->cbxStatus->AsText(), QStringLiteral("<All Status>"));
    EXPECT_EQ(form->cbxStatus->Items()->Count(), 7);
    // Items are held as "shown text=code", counted from 0. The code behind the equals sign is what
    // reaches the report, as the StatusCode check at the end shows with "N".
    EXPECT_EQ(form->cbxStatus->Items()->Strings(5), QStringLiteral("\"Client/Authorized Signature\" missing=S"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("progress-note-status-options.png")));
    // Neither kind ticked: nothing runs.
    form->chkIncludeDocuments->click();
    // click() flips a box. Both start ticked, so one click each clears them, and the second pair
    // of clicks further down ticks them again.
    form->chkIncludeProgressNotes->click();
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(),
              QStringLiteral("Either progress notes or documents need to be included in order to run the report"));
    EXPECT_EQ(form->LastHintControl(), form->chkIncludeProgressNotes);
    // A refused preview may leave no report at all, so MainReport is tested before it is asked for
    // its preview.
    EXPECT_FALSE(form->MainReport() && form->MainReport()->PreviewForm());
    form->chkIncludeDocuments->click();
    form->chkIncludeProgressNotes->click();
    EXPECT_TRUE(form->cbxDocumentType->isEnabled());
    form->edtStartDate->SetAsDate(Today.addDays(-25));
    // One day before the start date, the smallest range that runs backwards.
    form->edtEndDate->SetAsDate(Today.addDays(-26));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Ending date is invalid"));
    // The period now runs from 25 to 2 days ago, which takes in the signed note of 24 days ago
    // that is looked for below.
    form->edtEndDate->SetAsDate(Today.addDays(-2));

    QString text = PreviewText(form, QStringLiteral("status.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    EXPECT_TRUE(text.contains(QStringLiteral("Document & Progress Note Status Report"))) << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("status.pdf")),
                           QDir(shots).filePath(QStringLiteral("progress-note-status-preview"))});
    // The signed note's date, which must appear twice in its row. It is escaped because a display
    // date may hold characters, such as dots, that mean something in a pattern.
    const QString day = FieldFormat::DisplayDate(Today.addDays(-24));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Dawson, Emily +Ankle sprain +%1 +Progress Note +Complete Signed +%1")
                                                     .arg(QRegularExpression::escape(day)))))
        << text.toStdString();
    // These rows are checked for kind and status only; \S+ accepts whatever date stands in the
    // column between.
    for (const QString &row : {QStringLiteral("Progress Note +Incomplete"), QStringLiteral("Progress Note +Complete Unsigned"),
                               QStringLiteral("Progress Note +Client signature missing"),
                               QStringLiteral("Initial ankle evaluation +Complete Unsigned")})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Dawson, Emily +Ankle sprain +\\S+ +") + row)))
            << row.toStdString() << '\n'
            << text.toStdString();

    // Only what is not complete and signed, notes only.
    form->chkIncludeDocuments->click();
    EXPECT_FALSE(form->cbxDocumentType->isEnabled());
    // Chosen by its text, so the test does not depend on the entry's place in the list.
    ChooseByName(form->cbxStatus, QStringLiteral("NOT Completed/Signed"));
    text = PreviewText(form, QStringLiteral("status-open.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Status: NOT Completed/Signed"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("All Document Types"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Dawson, Emily.*Incomplete")))) << text.toStdString();
    // The dot does not match a line break, so name and status must stand in the same line. Case
    // counts too, so "Incomplete" does not match "Complete Signed".
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Dawson, Emily.*Complete Signed")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Initial ankle evaluation"))) << text.toStdString();
    auto *report = dynamic_cast<TKalmoraDocumentProgresNoteStatusReport *>(form->MainReport());
    ASSERT_TRUE(report);
    // With documents unticked the report is told kind 1, and the document type falls back to -1
    // with an empty name, though the page still prints "All Document Types".
    EXPECT_EQ(report->DocKind, 1);
    EXPECT_EQ(report->DocTypeID, -1);
    EXPECT_EQ(report->DocTypeName, QString());
    EXPECT_EQ(report->StatusCode, QStringLiteral("N"));
}

// Calls the report service directly and past the options screens, so it is the server's own check
// that has to refuse.
TEST_F(ClinicalStatusReportsEndToEnd, TheServerRefusesAnOfficeWithoutTheReportsRight)
{
    QStringList goalNames;
    QVariantList goalValues;
    // Seven weekly starts, from today to today plus 42 days. The end date added below, today plus
    // 48, is the last day of the seventh week (7 * 7 - 1).
    for (int i = 1; i <= 7; ++i) {
        goalNames << QStringLiteral("StartDate%1").arg(i);
        goalValues << Today.addDays(7 * (i - 1));
    }
    goalNames << QStringLiteral("EndDate") << QStringLiteral("LocationID") << QStringLiteral("ActionID");
    goalValues << Today.addDays(48) << 99 << 30700;
    // Names and values are matched by position, so a parameter added to one list needs its value
    // at the same place in the other.
    const struct
    {
        const char *Func;
        QStringList Names;
        QVariantList Values;
    } calls[] = {{"GoalAnalysis", goalNames, goalValues},
                 {"ProgressNoteStatus",
                  {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"),
                   QStringLiteral("ActionID")},
                  {Today, Today, 99, 30180}}};
    for (const auto &c : calls) {
        // The refusal is judged by the message shown, so an exception that comes with it is
        // swallowed. Should a query be returned after all, delete frees it.
        try {
            delete Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QLatin1String(c.Func), c.Names, c.Values);
        } catch (const Exception &) {
        }
        // Fatal, because the next line reads the first entry and would run past an empty list.
        ASSERT_EQ(Res->Shown.size(), 1) << c.Func;
        EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("not allowed"))) << Res->Shown[0].toStdString();
        // Emptied so that the next call again has to produce exactly one message of its own.
        Res->Shown.clear();
    }
}

// Holding the status report's right at the main office only, a user who
// picks the second office is told so on the screen and nothing runs.
TEST_F(ClinicalStatusReportsEndToEnd, TheStatusScreenRefusesAnOfficeWithoutTheReportsRight)
{
    // The same right number as the ActionID of the direct status call in the test above.
    Rights({30180});
    auto *status = OpenFromMenu<TKalmoraDocumentProgressNoteStatusReportModuleForm>(
        "M_431", "REPORTS", "Tasks && Clinical", "Document && Progress Note Status Report...");
    ASSERT_TRUE(status);
    status->cbxLocation->SetAsInteger(2);
    status->actPreview->trigger();
    EXPECT_EQ(status->LastHint(),
              QStringLiteral("You are not allowed to access Document & Progress Note Status report at this location."));
    // The hint must point at the location box, the control the user has to change, and not just
    // carry the right text.
    EXPECT_EQ(status->LastHintControl(), status->cbxLocation);
    EXPECT_FALSE(status->MainReport() && status->MainReport()->PreviewForm());
}

TEST_F(ClinicalStatusReportsEndToEnd, NotePrintOptionsPrintTheGivenNoteOrThePeriodsNotes)
{
    // As the notes list and the note editor open it: exactly the note given.
    Manager->ShowModule(QStringLiteral("ProgressNote"),
                        {QStringLiteral("ProgressNotes"), QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                        {QStringLiteral("903"), 0, 0});
    // No module may be active if the screen failed to open; the null then reaches the assertion
    // below instead of crashing here.
    auto *note = Manager->ActiveModule() ? qobject_cast<TKalmoraProgressNoteReportModuleForm *>(Manager->ActiveModule()->Form())
                                         : nullptr;
    ASSERT_TRUE(note);
    // With a note given the dates have no say, so their group is hidden. Opened from the menu
    // further down, the same screen must show it.
    EXPECT_TRUE(note->grpDateRange->isHidden());
    QString text = PreviewText(note, QStringLiteral("note.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Review lifting technique."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Core stability twice a day."))) << "only the note given";
    note->close();

    // From the Reports menu: Emily's notes of the period.
    auto *period = OpenFromMenu<TKalmoraProgressNoteReportModuleForm>("ProgressNote", "REPORTS", "Tasks && Clinical",
                                                                      "Progress Note...");
    ASSERT_TRUE(period);
    EXPECT_FALSE(period->grpDateRange->isHidden());
    // A window of three days, from 25 to 23 days ago, narrow enough to hold the swollen ankle note
    // and leave out the later balance exercises.
    period->edtStartDate->SetAsDate(Today.addDays(-25));
    period->edtEndDate->SetAsDate(Today.addDays(-23));
    text = PreviewText(period, QStringLiteral("period.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Ankle swollen, walking with a limp."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Balance exercises started."))) << "a note after the period";
}

TEST_F(ClinicalStatusReportsEndToEnd, EligibilityPrintReadsThePayorTheSubscriberAndTheBenefits)
{
    // An X12 271 answer: "*" parts the elements and "~" ends each segment. The ISA segment has
    // fixed widths, so its padding blanks must stay. The checks below rest on NM1*IL, the
    // subscriber with member ID GPX104, and on EB*1, active coverage.
    const QString answer = QStringLiteral(
        "ISA*00*          *00*          *ZZ*HOUSE          *ZZ*CLINIC01       *240305*1407*^*00501*000000041*0*T*:~"
        "GS*HB*HOUSE*CLINIC01*20240305*1407*41*X*005010X279A1~ST*271*0001*005010X279A1~"
        "HL*1**20*1~NM1*PR*2*Great Plains Benefit Plan*****PI*GP001~HL*2*1*21*1~NM1*1P*1*ADAMS*CLAIRE****XX*1234567893~"
        "HL*3*2*22*0~NM1*IL*1*DAWSON*EMILY****MI*GPX104~EB*1*IND*30~EB*C*IND*30***23*500~SE*9*0001~GE*1*41~"
        "IEA*1*000000041~");
    // The answer is handed over with a line break and blanks in front, so the report has to cope
    // with white space before the ISA segment.
    Manager->ShowModule(QStringLiteral("InsuranceEligibility"),
                        {QStringLiteral("PayerID"), QStringLiteral("PayerName"), QStringLiteral("ProviderLastName"),
                         QStringLiteral("EDI271Response")},
                        {QStringLiteral("GP001"), QStringLiteral("Great Plains Benefit Plan"), QStringLiteral("Adams"),
                         QStringLiteral("\r\n  ") + answer});
    auto *form = Manager->ActiveModule()
                     ? qobject_cast<TKalmoraInsuranceEligibilityReportModuleForm *>(Manager->ActiveModule()->Form())
                     : nullptr;
    ASSERT_TRUE(form);
    // The PDF's text may keep the font's "fi" ligature.
    const QString text = PreviewText(form, QStringLiteral("eligibility.pdf")).replace(QChar(0xFB01), QStringLiteral("fi"));
    // Name and ID are the same in the values handed over and in the answer's NM1*PR segment, so
    // this line does not tell which of the two was printed.
    EXPECT_TRUE(text.contains(QStringLiteral("Payor: Great Plains Benefit Plan (GP001)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("DAWSON, EMILY +Member ID: GPX104")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Active Coverage"))) << text.toStdString();
}

TEST_F(ClinicalStatusReportsEndToEnd, TheNotesListPrintsThroughTheTreatmentNoteScreenInTreatmentStyle)
{
    // Set before the notes are printed, since this setting decides which print screen the list
    // opens.
    Res->GlobalSettings()->SetProgressNoteReportStyle(1);
    Manager->ShowModule(QStringLiteral("M_0_I"),
                        {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"),
                         QStringLiteral("Status")},
                        {101, 301, 0, QStringLiteral("*")});
    auto *list = Manager->ActiveModule()
                     ? qobject_cast<TKalmoraClientActivityByProgressNoteModuleForm *>(Manager->ActiveModule()->Form())
                     : nullptr;
    ASSERT_TRUE(list);
    // Stands for ticking the note in the list; selections are kept as note IDs in text form.
    list->Selections()->Add(QStringLiteral("903"));
    ASSERT_TRUE(list->actPrintNotes->Execute());
    // Printing opens another module, so the active one is fetched again; the list's own pointer
    // would still name the notes list.
    TKCustomModule *printing = Manager->ActiveModule();
    ASSERT_TRUE(printing);
    // The module name is checked before the cast, so a wrong screen is reported by name and not
    // just as a null form.
    EXPECT_EQ(printing->ClassType()->ModuleName(), QStringLiteral("TreatmentNote"));
    auto *form = qobject_cast<TKalmoraTreatmentNoteReportModuleForm *>(printing->Form());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->NoteMode());
    // The list's incident must travel along to the print screen, although only the note was
    // selected.
    EXPECT_EQ(printing->GetContexts(QStringLiteral("IncidentID")).toInt(), 301);
    const QString text = PreviewText(form, QStringLiteral("treatment.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Review lifting technique."))) << text.toStdString();
}
