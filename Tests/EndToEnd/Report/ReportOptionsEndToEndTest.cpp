// Report options that change what the server answers, ticked on their real
// options screens against the demo server and read back from the preview:
// the daily note's and the evaluation's payor IDs and physician signature
// line, the fall-off report's e-mail addresses and the treatment
// statistics' cost lines. With KALMORA_REPORT_SCREENSHOTS set to a folder,
// the options screens and their previews with the options set are saved there.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Classic/KalmoraTreatmentStatisticsReport.h"
#include "Modules/Clinical/Report.UI.Document.h"
#include "Modules/Clinical/Report.UI.ProgressNote.h"
#include "Modules/Scheduling/Report.UI.PatientFallOff.h"
#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ReportOptionsEndToEndTestLocal {

class ReportOptionsEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Res->GlobalSettings()->SetEMR(true);
    }

    // The screen's form picture and its preview's first page, where asked.
    void Shoot(QWidget *AForm, const QString &APdf, const char *AName)
    {
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        if (shots.isEmpty())
            return;
        AForm->grab().save(QDir(shots).filePath(QLatin1String(AName) + QStringLiteral("-options.png")));
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(APdf), QDir(shots).filePath(QLatin1String(AName) + QStringLiteral("-preview"))});
    }
};

// A classic report dialog whose preview goes to a PDF in the test's folder.
class ClassicReportOptionsEndToEnd : public TReportPreviewEndToEnd
{
protected:
    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace ReportOptionsEndToEndTestLocal

using namespace ReportOptionsEndToEndTestLocal;

// Paul Anderson's note printed from its options screen: his insurer's member
// ID and group number (a United States practice) and his physician under the
// signature line only when ticked.
TEST_F(ReportOptionsEndToEnd, TheNotesPayorIDsAndPhysicianLineComeWithTheirBoxes)
{
    Manager->ShowModule(QStringLiteral("ProgressNote"),
                        {QStringLiteral("ProgressNotes"), QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                        {QStringLiteral("903"), 0, 0});
    auto *note = Manager->ActiveModule() ? qobject_cast<TKalmoraProgressNoteReportModuleForm *>(Manager->ActiveModule()->Form())
                                         : nullptr;
    ASSERT_TRUE(note);
    note->chkIncludePayorID->setChecked(false);
    note->chkIncludePhysicianSign->setChecked(false);
    QString text = PreviewText(note, QStringLiteral("plain.pdf")).simplified();
    ASSERT_TRUE(text.contains(QStringLiteral("Review lifting technique."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Blue Prairie Health"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Patel, Ravi"))) << text.toStdString();

    note->chkIncludePayorID->setChecked(true);
    note->chkIncludePhysicianSign->setChecked(true);
    text = PreviewText(note, QStringLiteral("options.pdf")).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Blue Prairie Health Member ID: XJH448120 Group #: G-2210"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Physician: Patel, Ravi"))) << text.toStdString();
    Shoot(note, QStringLiteral("options.pdf"), "progress-note-payor-ids");
}

// His evaluation printed from the document print screen: the payor ID lines
// only with " Include payor ID info".
TEST_F(ReportOptionsEndToEnd, TheEvaluationsPayorIDsComeWithTheBox)
{
    Manager->ShowModule(QStringLiteral("DocumentList"),
                        {QStringLiteral("Documents"), QStringLiteral("IncidentID"), QStringLiteral("ClientID")},
                        {QStringLiteral("801=-1"), 301, 101});
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Update();
    auto *screen = qobject_cast<TKalmoraDocumentReportModuleForm *>(module->Form());
    ASSERT_TRUE(screen);
    screen->chkIncludePayorID->setChecked(false);
    QString text = PreviewText(screen, QStringLiteral("evaluation.pdf")).simplified();
    ASSERT_TRUE(text.contains(QStringLiteral("EVALUATION"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Payor ID info"))) << text.toStdString();
    screen->chkIncludePayorID->setChecked(true);
    text = PreviewText(screen, QStringLiteral("evaluation-payors.pdf")).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Payor ID info: Blue Prairie Health Member ID: XJH448120"))) << text.toStdString();
    Shoot(screen, QStringLiteral("evaluation-payors.pdf"), "evaluation-payor-ids");
}

// The fall-off report's clients show their e-mail addresses only when asked.
TEST_F(ReportOptionsEndToEnd, TheFallOffReportShowsEmailsOnlyWhenAsked)
{
    auto *form = OpenFromMenu<TKalmoraPatientFallOffReportModuleForm>("M_422", "REPORTS", "Scheduling",
                                                                      "Patient Fall-Off Report...");
    ASSERT_TRUE(form);
    form->edtSinceDate->SetAsDate(QDate(2026, 11, 15));
    form->edtLastVisitDate->SetAsDate(QDate(2026, 1, 1));
    form->cbxLocation->SetAsInteger(-1);
    form->chkShowEmails->setChecked(false);
    QString text = PreviewText(form, QStringLiteral("falloff.pdf"));
    ASSERT_TRUE(text.contains(QStringLiteral("Dawson, Emily"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Email:"))) << text.toStdString();
    form->chkShowEmails->setChecked(true);
    text = PreviewText(form, QStringLiteral("falloff-emails.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Email:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("@"))) << text.toStdString();
    Shoot(form, QStringLiteral("falloff-emails.pdf"), "patient-fall-off-emails");
}

// The active clients' treatment statistics: what each client and payor was
// charged and paid ("charged / paid") only with " Show cost details".
TEST_F(ClassicReportOptionsEndToEnd, TreatmentStatisticsShowTheCostLinesOnlyWhenAsked)
{
    Manager->ShowModule(QStringLiteral("M_414"));
    ASSERT_TRUE(Manager->ActiveModule());
    Manager->ActiveModule()->Update();
    auto *form = qobject_cast<TKalmoraTreatmentStatisticsReportForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    form->cbxClientStatus->setCurrentIndex(form->cbxClientStatus->findText(QStringLiteral("Active")));
    form->UpdatePrintStyle();
    form->edtServiceFrom->setText(QStringLiteral("1/1/1900"));
    const auto costLines = [&](bool ACosts) {
        form->chkShowCostDetails->setChecked(ACosts);
        EXPECT_TRUE(form->Run(2));
        const QString text = ReportPdfText(PreviewPdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Anderson"))) << text.toStdString();
        return text.count(QRegularExpression(QStringLiteral("\\d\\.\\d\\d / \\$?\\d")));
    };
    EXPECT_EQ(costLines(false), 0);
    EXPECT_GT(costLines(true), 0);
}
