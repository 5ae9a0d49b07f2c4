// The daily note reports against the demo server: Paul Anderson's notes
// printed to PDF one by one or through the server's batches, the note
// written before plain-text copies were kept read from its rich text.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Clinical/Report.ProgressNote.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts the server, signs in as administrator and turns a note report into searchable text. Each
// test sets up a report object, hands it to PrintedText with the note IDs, and looks for phrases
// in what comes back. Changes to the server's data are made before the report that should show
// them is printed.
class ProgressNoteReportEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Lends the report a set of resources, exports it to a PDF and returns the PDF's text. It
    // needs a signed-in user, because the resources are made for that user's ID. The report is
    // passed by reference, so a caller can inspect it afterwards, as the ordering check does with
    // ProgressNotes.
    QString PrintedText(TKalmoraCustomNoteReport &AReport, const QStringList &ANotes)
    {
        std::unique_ptr<TKalmoraClientReportResources> r(CreateClientReportResources(2, Res->User()->ID(), 1));
        AReport.SetResources(r.get());
        AReport.ProgressNotes = ANotes;
        const QString pdf = Dir.filePath(QStringLiteral("note.pdf"));
        // Every call uses the same file name; without the removal a failed export could hand back
        // the text of the note printed before.
        QFile::remove(pdf);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns a QString.
        EXPECT_TRUE(AReport.ExportPDFFile(pdf, false));
        // The report belongs to the caller and outlives r, so its pointer is cleared before the
        // resources are destroyed at the end of this function.
        AReport.SetResources(nullptr);
        return ReportPdfText(pdf);
    }
};

// The clinician, given the note reports by the administrator, prints her own notes.
class ClinicianPrintsNotesEndToEnd : public ProgressNoteReportEndToEnd
{
protected:
    // Replaces the base SetUp instead of extending it, since that one would sign in as the
    // administrator.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The privilege is stored before the clinician signs in, so it is already in place when
        // her session begins.
        Server.SetPrivilege(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt(), 1,
                            30181, KALMORA_PERMISSION_ACCESS);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    }
};

} // namespace

// Prints one note, then two in a batch, then a note under the treatment report, each through a
// report object of its own so that no note list carries over.
TEST_F(ProgressNoteReportEndToEnd, PrintsTheSectionsOfOneOrSeveralNotes)
{
    TKalmoraProgressNoteReport one;
    const QString text = PrintedText(one, {QStringLiteral("903")});
    EXPECT_TRUE(text.contains(QStringLiteral("Progress Note"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Subjective")));
    EXPECT_TRUE(text.contains(QStringLiteral("in the morning, eases after walking."))) << "from the rich text";
    EXPECT_TRUE(text.contains(QStringLiteral("Review lifting technique.")));

    TKalmoraProgressNoteReport two;
    // The IDs are passed newest first on purpose. After printing, the report's own list reads 901,
    // 902, which shows that printing put them in order.
    const QString both = PrintedText(two, {QStringLiteral("902"), QStringLiteral("901")});
    EXPECT_EQ(two.ProgressNotes, (QStringList{QStringLiteral("901"), QStringLiteral("902")})) << "oldest first";
    // indexOf gives -1 for a missing phrase. The first check rules that out for note 901, and the
    // second fails both when 902's phrase is missing and when it comes too early.
    const qsizetype first = both.indexOf(QStringLiteral("Lower back pain 6/10")), second = both.indexOf(QStringLiteral("Pain down to 4/10"));
    EXPECT_GE(first, 0) << both.toStdString();
    EXPECT_GT(second, first);
    // Counted after both prints, so IDs left behind by either the single note or the batch would
    // show up here.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM ID_QUEUES")).toInt(), 0) << "the queue was released";

    TKalmoraTreatmentNoteReport treatment;
    const QString treated = PrintedText(treatment, {QStringLiteral("901")});
    EXPECT_TRUE(treated.contains(QStringLiteral("TREATMENT NOTE"))) << treated.toStdString();
    EXPECT_TRUE(treated.contains(QStringLiteral("Core stability twice a day.")));
}

// The clinician prints her own note under the treatment note title the
// practice set, the usual one while it set none; the progress note keeps its own.
TEST_F(ClinicianPrintsNotesEndToEnd, ATreatmentNoteHeadsWithThePracticesTreatmentNoteTitle)
{
    // The progress note title is set first, so that a treatment note which took the wrong title
    // would print this text and fail the check in the loop.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET PROGRESSNOTE_REPORT_TITLE = 'Clinic Daily Record'"));
    // Stored is what goes into the title column and Printed the heading expected for it; a null
    // pointer stands for a title never set.
    const struct
    {
        const char *Stored, *Printed;
    } cases[] = {{nullptr, "TREATMENT NOTE"}, {"", "TREATMENT NOTE"}, {"Physio Visit Record", "Physio Visit Record"}};
    for (const auto &c : cases) {
        // An empty QVariant binds as SQL NULL, which is how the null pointer case reaches the
        // column. The report is built after the update in each pass.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET TREATMENTNOTE_REPORT_TITLE = ?"),
                    {c.Stored ? QVariant(QString::fromLatin1(c.Stored)) : QVariant()});
        TKalmoraTreatmentNoteReport treatment;
        const QString text = PrintedText(treatment, {QStringLiteral("901")});
        EXPECT_TRUE(text.contains(QLatin1String(c.Printed))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Clinic Daily Record"))) << text.toStdString();
    }
    // The loop leaves its last title, Physio Visit Record, in the treatment column, so this print
    // shows that the progress note does not pick it up.
    TKalmoraProgressNoteReport progress;
    const QString text = PrintedText(progress, {QStringLiteral("901")});
    EXPECT_TRUE(text.contains(QStringLiteral("Clinic Daily Record"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Physio Visit Record"))) << text.toStdString();
}

TEST_F(ProgressNoteReportEndToEnd, PrintsTheGoalsScoresAndBodyChartMarksAskedFor)
{
    // Note 902 falls on the day of the demo goal sheet; a test sheet joins it.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TEST_HEADER (ID, INCIDENT_ID, SERVICE_DATE, DELETED) SELECT 9932, "
                               "INCIDENT_ID, SERVICE_DATE, 'N' FROM PROGRESS_NOTE WHERE ID = 902"));
    // The score hangs on sheet 9932, created just above, and 42 is the number searched for in the
    // print.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TEST (INCIDENTTESTHEADER_ID, FUNCTIONALTEST_ID, SCORE, DELETED) "
                               "SELECT 9932, MIN(ID), 42, 'N' FROM FUNCTIONAL_TEST"));
    // The pain level 3 and the description come back joined in one line, as "pain 3/10 Tight
    // hamstrings".
    Server.Exec(QStringLiteral("INSERT INTO PROGRESSNOTE_BODYMAP (PROGRESSNOTE_ID, COORD_X, COORD_Y, PAIN_LEVEL, "
                               "SYMPTOM_DESCRIPTION) VALUES (902, 0.5, 0.5, 3, 'Tight hamstrings')"));
    // Reads the first goal, by ordinal and then ID, from the goal sheet that shares note 902's
    // incident and service date, so the expected text follows the demo data. Were there none, the
    // search would shrink to the bare "Goal: " label, hence the assertion below.
    const QString goal = Server.Scalar(QStringLiteral("SELECT G.DESCRIPTION FROM INCIDENT_GOAL G JOIN INCIDENT_GOAL_HEADER "
                                                      "H ON H.ID = G.INCIDENTGOALHEADER_ID JOIN PROGRESS_NOTE N ON N.ID = "
                                                      "902 AND H.INCIDENT_ID = N.INCIDENT_ID AND H.SERVICE_DATE = "
                                                      "N.SERVICE_DATE ORDER BY G.ORDINAL, G.ID LIMIT 1"))
                             .toString();
    ASSERT_FALSE(goal.isEmpty());
    // The second pass, with all three options off, proves that the phrases come from the options
    // and not from the note itself.
    for (const bool asked : {true, false}) {
        TKalmoraProgressNoteReport report;
        report.PrintGoals = asked;
        report.IncludeTestResults = asked;
        report.PrintBodyChart = asked;
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase
        // wrapped on the page still matches; for the goal only its first 20 characters are
        // compared.
        const QString text = PrintedText(report, {QStringLiteral("902")}).simplified();
        EXPECT_EQ(text.contains(QStringLiteral("Goal: ") + goal.left(20)), asked) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("42")), asked) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Body chart: pain 3/10 Tight hamstrings")), asked) << text.toStdString();
    }
}
