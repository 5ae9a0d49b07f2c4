// The classic report dialogs against the development server: the treatment
// statistics options, queries and preview over the demo incidents, its
// e-mail and fax to the loopback mail catcher, and the reminder report
// opened from the reminder list. With KALMORA_REPORT_SCREENSHOTS set to a
// folder, the options pages and the previews are saved there as pictures.
#include "ClientEndToEnd.h"
#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "Kit/KalmoraFaxSettingDialog.h"
#include "Classic/KalmoraGroupCodesReport.h"
#include "Classic/KalmoraReminderListReport.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Classic/KalmoraTreatmentStatisticsReport.h"
#include "Classic/KalmoraWaitingListReport.h"
#include "Shell/KalmoraUserReminders.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "TestSmtpServer.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <iostream>
#include <gtest/gtest.h>

#include <optional>

namespace ClassicReportsEndToEndTestLocal {

// Drives report dialogs end to end against an in-memory server, with seams standing in where a run
// would reach a real printer, a modal dialog or the wall clock. SetUp points the mail settings at
// the local catcher and signs in; a test then opens a form, sets its options, runs it and checks
// what came out. The output seam fills Modes and Pages, the host hook fills IdleTimer, and mail
// lands in Smtp.Messages. These lists grow over a whole test, so a test with several runs clears
// them between runs. An override local to a test takes the place of the fixture's one and must
// exist before the step that uses it.
class ClassicReports : public TClientEndToEnd
{
protected:
    // Declared before the overrides because members are destroyed in reverse order: the lambdas
    // below hold this and use Smtp, Modes and Pages, so those must outlive them.
    TTestSmtpServer Smtp;
    QList<int> Pages; // pages of each run the dialogs output
    // Grows together with Pages, one entry for each call of the fixture's output seam, so index 0
    // of both belongs to the same run. Mode 1 is a print and mode 2 a preview.
    QList<int> Modes;
    QList<bool> IdleTimer; // the host's auto-logout switch as the dialogs set it
    // The lambda asks Smtp for its certificate file when the seam is called, not when the fixture
    // is built.
    TSeamOverride Certificates{KalmoraReportSeams::SMTPCAFile, std::function([this] { return Smtp.CAFile(); })};
    // A fixed list keeps the printer box independent of the machine the tests run on; the test
    // without printers puts an empty list in its place.
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Front Desk")}; })};
    // Takes the place of the real printing and preview window. The pages are already prepared when
    // it is called, so their count can be read here, and no window opens.
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             Modes << AMode;
                             Pages << ADialog->PreparedPages().Count();
                         })};
    // No delay for the fax cover, so the fax tests, one of which goes through ten cover tries, do
    // not wait.
    TSeamOverride CoverDelay{KalmoraReportSeams::FaxCoverDelay, std::function([] { return 0; })};
    // A failed e-mail or fax is a failure of the test, not a message box nobody closes.
    TSeamOverride EmailErrors{KalmoraReportSeams::EmailErrorShown,
                              std::function([](const QString &ATitle, const QString &AInstruction, const QString &) {
                                  // ADD_FAILURE does not stop the test, so the checks after a
                                  // failed send still run and show what else is wrong.
                                  ADD_FAILURE() << ATitle.toStdString() << ": " << AInstruction.toStdString();
                              })};
    // Empty until AnswerFax fills it. It is a member, so the answer holds until the end of the
    // test and serves more than one fax.
    std::optional<TSeamOverride> FaxAnswer;

    // The order matters: the server must be up before its tables are changed, and the mail
    // settings and the host hook are in place before the client signs in, so nothing it does from
    // then on meets the old values.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The domain set here is the one the fax test finds behind the number in the envelope
        // address. With archiving off, that test can also demand that no PDF is left in the
        // temporary folder.
        Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, "
                                   "FAX_DESTINATION_DOMAIN = 'faxes.test', FROM_ADDRESS = 'fax@clinic.test', "
                                   "SMTP_SSL_TYPE = 'N', ARCHIVE_FAXES = 'N'"),
                    {Smtp.Port().toInt()});
        // The e-mail settings live apart from the fax ones, so the catcher's port has to be
        // written to both tables.
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, SMTP_SSL_TYPE = 'N', "
                                   "SMTP_USERNAME = '', SMTP_PASSWORD = ''"),
                    {Smtp.Port().toInt()});
        // Keeps the order of the switches, which the idle timer checks depend on. A call without
        // an argument would be recorded as false, because value(0) then gives an invalid variant.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            if (AFunc == QLatin1String("AutoLogout"))
                IdleTimer << Args.value(0).toBool();
        };
        // A fatal failure inside SignIn only returns from SignIn. The wrapper turns it into a
        // fatal failure of SetUp as well, and googletest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Shows a module by name and hands back its form as T. The result is null when no module
    // became active or when the form is of another class, so callers must assert it before use.
    template <class T>
    T *Open(const QString &AName)
    {
        Manager->ShowModule(AName);
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        // Brings the module up to date by hand before a test reads the state of its controls.
        module->Update();
        return qobject_cast<T *>(module->Form());
    }
    // Selects an entry by its exact text. A missing text gives -1, which would clear the box, so
    // the selection is left alone then. The assertion returns from this helper only; the calling
    // test goes on with the old choice and is marked as failed.
    static void Choose(QComboBox *ACombo, const QString &AText)
    {
        const int at = ACombo->findText(AText);
        ASSERT_GE(at, 0) << AText.toStdString();
        ACombo->setCurrentIndex(at);
    }
    static QString Param(TKalmoraReportDialog *ADialog, const char *AName)
    {
        const TKalmoraReportParam *p = ADialog->FindParam(QString::fromLatin1(AName));
        return p ? p->Value.toString() : QStringLiteral("<none>");
    }
    // Answers the modal fax settings in place of a user: fills in the recipient and the number,
    // then clicks OK. It must be called before the print action is triggered. The number is
    // captured by value because the lambda outlives the argument.
    void AnswerFax(const QString &ANumber)
    {
        FaxAnswer.emplace(KalmoraReportSeams::FaxSettingModal,
                          std::function([ANumber](TKalmoraFaxSettingDialogModuleForm *d) {
                              d->pnlFax->edtRecipientName->setText(QStringLiteral("Dr. Park"));
                              d->pnlFax->edtFaxNumber->setText(ANumber);
                              d->btnOK->click();
                          }));
    }
};

// A treatment statistics run in two batches (the dialog itself has one).
class TTwoBatchStatistics : public TKalmoraTreatmentStatisticsReportForm
{
public:
    using TKalmoraTreatmentStatisticsReportForm::TKalmoraTreatmentStatisticsReportForm;
    // With two batches the detail files of a fax carry a three-digit batch number from 000, as in
    // Detail000_ and Detail001_; the single batch of the dialog itself gives a plain Detail_.
    int BatchCount() override { return 2; }
};

} // namespace ClassicReportsEndToEndTestLocal

using ClassicReports = ClassicReportsEndToEndTestLocal::ClassicReports;

// One form goes through a chain of states, and later steps lean on earlier ones: the service start
// emptied while the status is Discharged is what blocks printing once the status is Active.
TEST_F(ClassicReports, TreatmentStatisticsOptionsDecideWhatCanRunAndWhatIsAsked)
{
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Treatment Statistics Options"));
    EXPECT_EQ(form->cbxClientStatus->currentText(), QStringLiteral("Discharged"));
    EXPECT_EQ(form->cbxDischargeCode->itemText(0), QStringLiteral("<All Discharge Codes>"));
    EXPECT_EQ(form->cbxPayor->currentText(), QStringLiteral("<All Payors>"));
    EXPECT_TRUE(form->cbxPayor->isEnabled()) << "payors come when the list drops down";
    EXPECT_TRUE(form->chkUsePredictiveAmount->isChecked());

    // Discharged: the service dates are not asked, so an empty one does not block.
    EXPECT_FALSE(form->edtServiceFrom->isEnabled());
    form->edtServiceFrom->clear();
    EXPECT_TRUE(form->actPrint->isEnabled());
    EXPECT_TRUE(form->actPreview->isEnabled());
    // A discharge range that ends before it starts: no Print, no Preview, no message.
    form->edtDischargeFrom->setText(QStringLiteral("3/2/2026"));
    form->edtDischargeTo->setText(QStringLiteral("3/1/2026"));
    EXPECT_FALSE(form->actPrint->isEnabled());
    EXPECT_FALSE(form->actPreview->isEnabled());
    // Start and end on the same day make a valid range of one day; only an end before the start
    // blocks.
    form->edtDischargeTo->setText(QStringLiteral("3/2/2026"));
    EXPECT_TRUE(form->actPrint->isEnabled());

    // Active: both discharge flags go out as "N" even when ticked.
    Choose(form->cbxClientStatus, QStringLiteral("Active"));
    // After a change of the client status the tests call this themselves before they look at the
    // actions. The date edits above needed no such call.
    form->UpdatePrintStyle();
    EXPECT_FALSE(form->actPrint->isEnabled()) << "the service range needs its start";
    // A start this early leaves the dates out of play, so the patient count of 0 below comes from
    // the diagnosis filter.
    form->edtServiceFrom->setText(QStringLiteral("1/1/1900"));
    EXPECT_TRUE(form->actPrint->isEnabled());
    // setChecked also works on a disabled box, so both flags are really ticked when the run has to
    // send them as off.
    form->chkShowDischargeComment->setChecked(true);
    form->chkIncludeDischargeProvider->setChecked(true);
    EXPECT_FALSE(form->chkShowDischargeComment->isEnabled());

    // A body part and an injury type of their own describe the diagnosis filter.
    Server.Exec(QStringLiteral("INSERT INTO BODYPART (ID, CODE, DESCRIPTION) VALUES (791, 'NK', 'Neck')"));
    Server.Exec(QStringLiteral("INSERT INTO INJURY (ID, CODE, DESCRIPTION) VALUES (792, 'FL', 'Fall')"));
    // The boxes are filled by hand with the new rows. An entry is written as text=value, so
    // "Neck=791" shows Neck and stands for ID 791, while -1 stands for no filter.
    TKalmoraReportDialog::FillOptionList(form->cbxBodyPart, QStringList{QStringLiteral("<All Body Parts>=-1"),
                                                                         QStringLiteral("Neck=791")});
    TKalmoraReportDialog::FillOptionList(form->cbxInjuryType, QStringList{QStringLiteral("<All Injury Types>=-1"),
                                                                           QStringLiteral("Fall=792")});
    Choose(form->cbxBodyPart, QStringLiteral("Neck"));
    Choose(form->cbxInjuryType, QStringLiteral("Fall"));

    // The run succeeds although it finds no incident: an empty report is a result, not an error.
    ASSERT_TRUE(form->Run(2));
    // The two flags are off in different spellings: this one is the letter N, the next is a
    // boolean that reads as "false".
    EXPECT_EQ(Param(form, "ShowDischargeComment"), QStringLiteral("N"));
    EXPECT_EQ(Param(form, "IncludeDischargeProvider"), QStringLiteral("false"));
    EXPECT_EQ(Param(form, "IncidentDiagnosisDesc"), QStringLiteral("Body Part: Neck; Injury Type: Fall"));
    EXPECT_EQ(Param(form, "ClientStatusDesc"), QStringLiteral("Client Status: Active"));
    EXPECT_EQ(Param(form, "PayorDesc"), QStringLiteral("All Payors"));
    EXPECT_EQ(Param(form, "PatientCount"), QStringLiteral("0")) << "no demo incident has that neck";
    // The default of -1 tells a run that never reached the output from one that reached it with 0
    // pages.
    EXPECT_EQ(Pages.value(0, -1), 0) << "an empty report has no pages to show";
}

TEST_F(ClassicReports, TreatmentStatisticsPreviewsTheDemoIncidentsOfBothOffices)
{
    TKalmoraGlobalSettings *global = Res->GlobalSettings();
    ASSERT_TRUE(global);
    // Set before the form is opened. With a single site the location box is disabled and the
    // report gets no location description.
    global->SetAllowMultipleSites(false);
    // Reports > Operations > Treatment Statistics..., as a user opens it.
    auto *form = OpenFromMenu<TKalmoraTreatmentStatisticsReportForm>("M_414", "REPORTS", "Operations",
                                                                     "Treatment Statistics...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    EXPECT_FALSE(form->cbxLocation->isEnabled());
    Choose(form->cbxClientStatus, QStringLiteral("Both"));
    form->UpdatePrintStyle();
    ASSERT_TRUE(form->actPreview->isEnabled());
    ASSERT_TRUE(form->Run(2));
    ASSERT_EQ(Modes, QList<int>{2});
    EXPECT_GT(Pages.value(0), 0);
    EXPECT_EQ(Param(form, "LocationDesc"), QString()) << "one office: no location line";

    TDataSet *detail = form->DataSetByName(QStringLiteral("Discharge"));
    ASSERT_TRUE(detail);
    if (!detail->Active())
        detail->Open(); // the report closes its datasets after the run
    // The count printed on the report must equal the number of detail rows, so the total and the
    // list cannot drift apart.
    EXPECT_EQ(Param(form, "PatientCount"), QString::number(detail->RecordCount()));
    // Active and discharged incidents of both demo offices are there.
    QSet<int> incidents;
    for (detail->First(); !detail->Eof(); detail->Next())
        incidents << detail->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    EXPECT_TRUE(incidents.contains(301)) << "active, first office";
    EXPECT_TRUE(incidents.contains(309)) << "discharged, second office";
    EXPECT_TRUE(incidents.contains(305)) << "discharged, first office";

    // The idle timer rests while the batch gathers its data and runs again after it.
    ASSERT_GE(IdleTimer.size(), 2);
    EXPECT_FALSE(IdleTimer.first());
    EXPECT_TRUE(IdleTimer.last());
    EXPECT_EQ(IdleTimer.count(false), IdleTimer.count(true));

    // The discharged incident 305 has its three demo visits.
    for (detail->First(); !detail->Eof(); detail->Next()) {
        // This loop would pass silently without a row for 305; the check above that 305 is in the
        // set rules that out.
        if (detail->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger() == 305) {
            EXPECT_EQ(detail->FieldByName(QStringLiteral("VISITS"))->AsInteger(), 3);
        }
    }
}

TEST_F(ClassicReports, TheIdleTimerRunsAgainWhenGatheringTheDataFails)
{
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    // Dropped only after the form is open, so that opening succeeds and it is the gathering of the
    // data that fails.
    Server.Exec(QStringLiteral("DROP TABLE DISCHARGE_CATEGORY"));
    // Forgets the switches made so far, so that first and last below speak of the failing run
    // alone.
    IdleTimer.clear();
    // Whether the error leaves Run or is handled inside it is left open; what counts is the state
    // of the timer and the dialog afterwards.
    try {
        form->Run(2);
    } catch (...) {
    }
    // The failure is intended, so whatever message it showed is dropped.
    Res->Shown.clear();
    ASSERT_FALSE(IdleTimer.isEmpty());
    EXPECT_FALSE(IdleTimer.first());
    EXPECT_TRUE(IdleTimer.last());
    EXPECT_TRUE(Modes.isEmpty()) << "nothing to preview";
    EXPECT_TRUE(form->actCancel->isEnabled());
}

TEST_F(ClassicReports, TheStatisticsHandlersApplyEveryFilterAndRefuseUnknownParameters)
{
    // The names pair with the values by position: {-1, 2, 2} means no client status filter,
    // division 2 and location 2.
    const QStringList names{QStringLiteral("ClientStatusID"), QStringLiteral("DivisionID"),
                            QStringLiteral("LocationID")};
    // Counts the rows of one server query. The caller owns the dataset, so it is freed here, and a
    // missing dataset gives -1 to keep it apart from an empty result of 0.
    auto count = [&](const QString &AFunc, const QVariantList &AValues) {
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), AFunc, names, AValues));
        return ds ? ds->RecordCount() : -1;
    };
    const int all = count(QStringLiteral("TreatmentStatistics"), {-1, -1, -1});
    // Client status 0 selects the discharged incidents, which the count taken straight from the
    // table below confirms.
    const int discharged = count(QStringLiteral("TreatmentStatistics"), {0, -1, -1});
    const int secondOffice = count(QStringLiteral("TreatmentStatistics"), {-1, -1, 2});
    // The expected number comes from the tables themselves. COALESCE makes a null discharge date
    // count as not discharged and a null deleted flag as not deleted.
    EXPECT_EQ(discharged, Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE COALESCE(DISCHARGE_DATE, '') "
                                                       "<> '' AND COALESCE(DELETED, 'N') <> 'Y'"))
                              .toInt());
    EXPECT_GE(discharged, 2) << "305 and 309 are among the demo's discharged incidents";
    EXPECT_GT(all, discharged);
    EXPECT_GT(secondOffice, 0);
    EXPECT_LT(secondOffice, all);
    // Two filters at once must narrow together: only incidents with both this division and this
    // location count.
    EXPECT_EQ(count(QStringLiteral("TreatmentStatistics"), {-1, 2, 2}),
              Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE DIVISION_ID = 2 AND "
                                           "SERVICELOCATION_ID = 2 AND COALESCE(DELETED, 'N') <> 'Y'"))
                  .toInt());
    // The summaries count the same incidents.
    std::unique_ptr<TDataSet> visits(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"),
                                                    QStringLiteral("TreatmentStatisticsSumByVisit"), names, {-1, -1, -1}));
    ASSERT_TRUE(visits);
    int patients = 0;
    // The summary has one row for each visit count group. Its patients add up to the full number
    // only if no incident is missing from the groups or counted twice.
    for (visits->First(); !visits->Eof(); visits->Next())
        patients += visits->FieldByName(QStringLiteral("PATIENT_COUNT"))->AsInteger();
    EXPECT_EQ(patients, all);
    // A display option the summary does not read is a mistake.
    EXPECT_ANY_THROW(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("TreatmentStatisticsSumByDiagnosis"),
                                    {QStringLiteral("ShowIncidentPhysician")}, {QStringLiteral("Y")}));
    Res->Shown.clear();
    // The lookup answers with text=value entries, the form the option lists take, so an equals
    // sign shows that at least one entry came back.
    EXPECT_TRUE(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("DischargeCategory"), {})
                    .toString()
                    .contains(u'='));
    EXPECT_TRUE(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Description"), {QStringLiteral("ZONE")})
                    .toString()
                    .contains(QStringLiteral("Zone")));
}

TEST_F(ClassicReports, TreatmentStatisticsGoesByMailAsAPdf)
{
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    Choose(form->cbxClientStatus, QStringLiteral("Both"));
    form->UpdatePrintStyle();
    QTemporaryDir dir;
    // The file name is handed to the form, which writes the PDF there for sending and must have
    // removed it when the e-mail is done.
    const QString pdf = dir.filePath(QStringLiteral("TreatmentStatistics.pdf"));
    form->SetEmailInfo(QStringLiteral("Dr. Ames"), QStringLiteral("Ames Clinic"), QStringLiteral("ames@doc.test"),
                       QString(), QStringLiteral("front@clinic.test"), QStringLiteral("Front Desk"),
                       QStringLiteral("Treatment Statistics"), QString(), QString(), pdf);
    // The message is expected in the catcher as soon as this returns; the test does not wait for
    // it.
    form->EmailAction();
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    const TTestMail &m = Smtp.Messages[0];
    EXPECT_EQ(m.EnvelopeTo, QStringList{QStringLiteral("ames@doc.test")});
    ASSERT_EQ(m.Attachments().size(), 1u);
    // A PDF file begins with these characters, so the attachment is a real document and not an
    // empty or foreign file.
    EXPECT_TRUE(m.Attachments()[0].Data.startsWith("%PDF"));
    EXPECT_FALSE(QFile::exists(pdf));
    // Mode 4 is an e-mail in the access log. The row is written only when the global setting asks
    // for it, so the expected number follows that setting.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_LOG WHERE ACCESS_MODE = 4")).toInt(),
              Res->GlobalSettings()->RecordViewLog() ? 1 : 0);
}

TEST_F(ClassicReports, AFaxGoesToTheGatewayCoverFirstAndIsLogged)
{
    // The stamp is year, month, day, hour, minute, second and three digits of milliseconds,
    // zero-padded: 01:02:03 and 45 ms give 010203045. Fixing the clock makes the file names and
    // the job ID predictable.
    const QDateTime stamp(QDate(2026, 12, 13), QTime(1, 2, 3, 45));
    const TSeamOverride clock(KalmoraReportSeams::Clock, std::function([stamp] { return stamp; }));
    const QString s = QStringLiteral("20261213010203045");
    AnswerFax(QStringLiteral("9055550142"));
    // Forces the access log on, whatever the global setting says, so the row with mode 5 can be
    // demanded below.
    const TSeamOverride logged(KalmoraReportSeams::RecordViewLog, std::function([] { return true; }));
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    Choose(form->cbxClientStatus, QStringLiteral("Both"));
    // The fax entry is found by its data, not by its caption, so the wording of the list can
    // change freely.
    form->cbxPrinters->setCurrentIndex(form->cbxPrinters->findData(QStringLiteral("@QVFAX")));
    form->UpdatePrintStyle();
    ASSERT_TRUE(form->IsFaxing());
    ASSERT_EQ(form->PrintStyle(), psFax);
    // Triggering a disabled action does nothing, so without this check a blocked print would only
    // show up as a missing message.
    ASSERT_TRUE(form->actPrint->isEnabled());
    form->actPrint->trigger();

    ASSERT_EQ(Smtp.Messages.size(), 1u);
    const TTestMail &m = Smtp.Messages[0];
    EXPECT_EQ(m.EnvelopeTo, QStringList{QStringLiteral("19055550142@faxes.test")});
    // The part after the # is the job ID, TS and the stamp, under which the fax is found in
    // FAX_LOG below.
    EXPECT_EQ(m.Header("Subject"), QStringLiteral("Treatment Statistics #TS") + s);
    const auto files = m.Attachments();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].FileName, QStringLiteral("FaxCover") + s + QStringLiteral(".pdf"));
    EXPECT_EQ(files[1].FileName, QStringLiteral("Detail_TreatmentStatistics") + s + QStringLiteral(".pdf"));
    EXPECT_TRUE(Modes.isEmpty()) << "a fax prints nothing";
    EXPECT_EQ(form->property("ModalResult").toInt(), 1);
    // Logged with the comment's stand-in; no file stays without archiving.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENTS FROM FAX_LOG WHERE JOB_ID = ?"), {QStringLiteral("TS") + s})
                  .toString(),
              QStringLiteral("<N/A>"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RECIPIENT_FAX FROM FAX_LOG")).toString(), QStringLiteral("19055550142"));
    // The pattern with the stamp matches the cover as well as the detail file, so a leftover of
    // either one fails the test.
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("*") + s + QStringLiteral(".pdf")}).isEmpty());
    // The access log keeps a fax as mode 5.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ACCESS_MODE) FROM REPORT_LOG WHERE REPORT_ID = 30160"))
                  .toString(),
              QStringLiteral("5"));
}

TEST_F(ClassicReports, TwoBatchesFaxNumberedDetailFilesAndAPagelessCoverSendsNothing)
{
    // Another stamp than in the test before, 01:02:04 and 5 ms, so leftovers of one test cannot be
    // taken for files of the other.
    const QDateTime stamp(QDate(2026, 12, 13), QTime(1, 2, 4, 5));
    const TSeamOverride clock(KalmoraReportSeams::Clock, std::function([stamp] { return stamp; }));
    const QString s = QStringLiteral("20261213010204005");
    AnswerFax(QStringLiteral("9055550142"));
    {
        // Built directly and not through the manager, hence the call to DialogShow. The block ends
        // its life before the second form is opened.
        ClassicReportsEndToEndTestLocal::TTwoBatchStatistics form;
        form.DialogShow();
        Choose(form.cbxClientStatus, QStringLiteral("Both"));
        form.cbxPrinters->setCurrentIndex(form.cbxPrinters->findData(QStringLiteral("@QVFAX")));
        form.UpdatePrintStyle();
        form.actPrint->trigger();
        ASSERT_EQ(Smtp.Messages.size(), 1u);
        const auto files = Smtp.Messages[0].Attachments();
        // One cover and one detail file for each of the two batches.
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[1].FileName, QStringLiteral("Detail000_TreatmentStatistics") + s + QStringLiteral(".pdf"));
        EXPECT_EQ(files[2].FileName, QStringLiteral("Detail001_TreatmentStatistics") + s + QStringLiteral(".pdf"));
    }
    // A cover template that prints no page: ten tries, then nothing is sent or logged.
    QByteArray xml("<report version=\"1\" name=\"FaxCover\"><page><data name=\"D\" dataset=\"LocationInfoData\" "
                   "height=\"10\" filter=\"1 = 2\"><text left=\"0\" top=\"0\" width=\"50\" height=\"8\">x</text>"
                   "</data></page></report>");
    // The filter 1 = 2 holds for no row, so the only band of the page prints nothing. The template
    // is swapped after the first fax, which still needed the normal cover.
    Server.Exec(QStringLiteral("UPDATE REPORT_TEMPLATES SET TEMPLATE = ? WHERE NAME = 'FaxCover'"), {xml});
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    Choose(form->cbxClientStatus, QStringLiteral("Both"));
    form->cbxPrinters->setCurrentIndex(form->cbxPrinters->findData(QStringLiteral("@QVFAX")));
    form->UpdatePrintStyle();
    form->actPrint->trigger();
    // Still the one message of the first fax; the second run has added none.
    EXPECT_EQ(Smtp.Messages.size(), 1u);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown[0].trimmed(), QStringLiteral("Failed to create a valid fax cover page after trying 10 times!|"
                                                      "No fax will be sent."));
    Res->Shown.clear();
    // The single row belongs to the first fax, so the abandoned one left no trace in the log.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_LOG")).toInt(), 1);
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("*") + s + QStringLiteral(".pdf")}).isEmpty());
    EXPECT_TRUE(form->actCancel->isEnabled());
}

// With no printer installed the fax entry is offered but never chosen by
// itself: the main button keeps its print caption.
TEST_F(ClassicReports, WithNoPrinterInstalledTheFaxIsOfferedButNotChosen)
{
    // Must be in place before the form opens, because it replaces the fixture's list with its one
    // printer.
    const TSeamOverride none(KalmoraReportSeams::PrinterNames, std::function([] { return QStringList(); }));
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    ASSERT_GE(form->cbxPrinters->findData(QStringLiteral("@QVFAX")), 0);
    // An index of -1 means nothing is selected, although the fax entry is in the list.
    EXPECT_EQ(form->cbxPrinters->currentIndex(), -1);
    EXPECT_FALSE(form->IsFaxing());
    EXPECT_EQ(form->actPrint->text(), QStringLiteral("Print"));
}

TEST_F(ClassicReports, PrintRemindersOpensTheReminderReportOverTheWholeDay)
{
    // Half a second before midnight, and addressed to the signed-in user. An end of day taken as
    // 23:59:59 would lose this reminder, and an end taken as the start of the day would too.
    Server.Exec(QStringLiteral("INSERT INTO USER_REMINDERS (REMIND_TIME, NOTES, RECURRENCE, REMIND_TO, TRIGGER_TIME, "
                               "ENTERED_BY, COMPLETED) VALUES (?, 'Late one', '1', ?, ?, 'admin', 'N')"),
                {QStringLiteral("2026-03-10T23:59:59.500"), Res->User()->ID(), QStringLiteral("2026-03-10T23:59:59.500")});
    Manager->ShowModule(QStringLiteral("M_A_8"));
    TKCustomModule *list = Manager->ActiveModule();
    ASSERT_TRUE(list);
    list->Update();
    auto *reminders = qobject_cast<TKalmoraReminderListModuleForm *>(list->Form());
    ASSERT_TRUE(reminders);
    // Refreshes the action by hand, so that Enabled speaks of the list as it is now.
    reminders->actPrint->Update();
    ASSERT_TRUE(reminders->actPrint->Enabled());
    reminders->actPrint->Execute();
    // Executing the print action has made the report the active module, so it is fetched anew
    // instead of using the list's module.
    auto *form = qobject_cast<TKalmoraReminderListReportForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    EXPECT_EQ(form->edtStartDate->text(), QDate::currentDate().toString(QStringLiteral("M/d/yyyy")));
    // The start after the end cannot print.
    form->edtStartDate->setText(QStringLiteral("3/11/2026"));
    form->edtEndDate->setText(QStringLiteral("3/10/2026"));
    EXPECT_FALSE(form->actPrint->isEnabled());
    // Start and end are now both 3/10/2026, so the end date has to cover its whole day for the
    // late reminder to appear.
    form->edtStartDate->setText(QStringLiteral("3/10/2026"));
    ASSERT_TRUE(form->Run(2));
    TDataSet *rows = form->DataSetByName(QStringLiteral("Reminder"));
    ASSERT_TRUE(rows);
    if (!rows->Active())
        rows->Open();
    EXPECT_EQ(rows->RecordCount(), 1) << "the last second of the day is in";
    ASSERT_EQ(Modes, QList<int>{2});
    EXPECT_GT(Pages.value(0), 0);
}

TEST_F(ClassicReports, EveryClassicReportScreenOpensByNameAndPreviews)
{
    for (const char *name :
         {"ContactLogRecap", "Districts", "Satisfactions", "Tasks", "Offices", "M_414", "ApptNotification", "PhoneCalls",
          "ApptSearchResult", "M_427", "M_429"}) {
        // Without this the second screen would find {2, 2} in Modes and fail the comparison below.
        Modes.clear();
        Pages.clear();
        auto *form = Open<TKalmoraReportDialog>(QString::fromLatin1(name));
        ASSERT_TRUE(form) << name;
        // The weekday reports print nothing until a day is ticked.
        if (auto *w = qobject_cast<TKalmoraWaitingListReportForm *>(form))
            w->SelectAllDays();
        if (auto *g = qobject_cast<TKalmoraGroupCodesReportForm *>(form))
            g->miSelectAllClick();
        form->UpdatePrintStyle();
        ASSERT_TRUE(form->actPreview->isEnabled()) << name;
        EXPECT_TRUE(form->Run(2)) << name << ": its template is on the server";
        EXPECT_EQ(Modes, QList<int>{2}) << name;
        Manager->ActiveModule()->Close();
    }
}

// Every classic screen through its own print run: a printer that refuses
// the job is said and leaves the options open, nothing saved as printed; the
// same screen printed again on a printer that takes it closes with OK.
TEST_F(ClassicReports, EveryClassicReportScreenStaysOpenAfterAFailedPrint)
{
    // Captured by reference in the override below, so one printer can refuse a job and then take
    // the next one on the same form.
    bool refuse = true;
    // Replaces the fixture's output seam for this test; it records the mode but no pages.
    const TSeamOverride printer(KalmoraReportSeams::Output, std::function([&](TKalmoraReportDialog *ADialog, int AMode) {
                                    Modes << AMode;
                                    if (AMode == 1 && refuse)
                                        ADialog->OutputFailed(QStringLiteral("Print"), QStringLiteral("The report could not be printed."),
                                                              QStringLiteral("Check the printer and try again."));
                                }));
    int screens = 0;
    for (const char *name :
         {"ContactLogRecap", "Districts", "Satisfactions", "Tasks", "Offices", "M_414", "ApptNotification", "PhoneCalls",
          "ApptSearchResult", "M_427", "M_429"}) {
        // Adds the screen's name to the failures reported in this pass of the loop.
        SCOPED_TRACE(name);
        Modes.clear();
        Res->Shown.clear();
        auto *form = Open<TKalmoraReportDialog>(QString::fromLatin1(name));
        ASSERT_TRUE(form);
        if (auto *w = qobject_cast<TKalmoraWaitingListReportForm *>(form))
            w->SelectAllDays();
        if (auto *g = qobject_cast<TKalmoraGroupCodesReportForm *>(form))
            g->miSelectAllClick();
        form->UpdatePrintStyle();
        ASSERT_TRUE(form->actPrint->isEnabled());
        // Clears what earlier screens saved, so that a count of 0 after the refused print proves
        // that this one saved nothing.
        Server.Exec(QStringLiteral("DELETE FROM REPORT_OPTIONS"));
        refuse = true;
        // Run returns true even when the printer refuses. The refusal shows in the message, the
        // unset ModalResult and the options that are not saved.
        EXPECT_TRUE(form->Run(1));
        EXPECT_EQ(Modes, QList<int>{1});
        // A dynamic property that was never set gives an invalid variant, which is how an open
        // dialog is told from a closed one.
        EXPECT_FALSE(form->property("ModalResult").isValid()) << "a refused print keeps the options open";
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_OPTIONS")).toInt(), 0) << "nothing saved as printed";
        ASSERT_EQ(Res->Shown.size(), 1);
        EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("The report could not be printed."))) << Res->Shown[0].toStdString();
        Res->Shown.clear();
        refuse = false;
        // The same form runs again without being reopened, so the failed print must have left its
        // actions and options usable.
        EXPECT_TRUE(form->Run(1)) << "Print is there for another try";
        EXPECT_EQ(form->property("ModalResult").toInt(), 1);
        ++screens;
        Manager->ActiveModule()->Close();
    }
    std::cout << "EveryClassicReportScreenStaysOpenAfterAFailedPrint: " << screens << " screens" << std::endl;
}

TEST_F(ClassicReports, ThePreviewWindowShowsThePagesAndExportsThroughTheExportDialogs)
{
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // The real preview window.
    const TSeamOverride realPreview(KalmoraReportSeams::Output, std::function<void(TKalmoraReportDialog *, int)>());
    QTemporaryDir dir;
    QList<int> asked;
    const TSeamOverride chooser(KalmoraReportSeams::ExportFileChooser,
                                std::function([&](int AKind, QString &AFile, bool &AOpen, bool &ANew) {
                                    // Answers the export dialog. The name arrives without folder
                                    // and extension, so TreatmentStatistics with kind 0 becomes
                                    // TreatmentStatistics.pdf in the temporary folder and any
                                    // other kind gets .xlsx. Returning true accepts the export.
                                    asked << AKind;
                                    AFile = dir.filePath(AFile + (AKind == 0 ? QStringLiteral(".pdf")
                                                                             : QStringLiteral(".xlsx")));
                                    AOpen = false;
                                    ANew = true;
                                    return true;
                                }));
    auto *form = Open<TKalmoraTreatmentStatisticsReportForm>(QStringLiteral("M_414"));
    ASSERT_TRUE(form);
    Choose(form->cbxClientStatus, QStringLiteral("Both"));
    form->UpdatePrintStyle();
    // Pictures are taken only when the folder is given; the checks are the same either way.
    if (!shots.isEmpty()) {
        form->pgcOptions->setCurrentIndex(0);
        form->grab().save(QDir(shots).filePath(QStringLiteral("treatment-statistics-general.png")));
        form->pgcOptions->setCurrentWidget(form->tshPrinter);
        form->grab().save(QDir(shots).filePath(QStringLiteral("treatment-statistics-printer.png")));
    }
    ASSERT_TRUE(form->Run(2));
    TKReportPreview *preview = form->PreviewWindow();
    ASSERT_TRUE(preview);
    EXPECT_GE(preview->PageCount(), 1);
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a preview keeps the options open";
    if (!shots.isEmpty()) {
        preview->resize(1000, 760);
        preview->grab().save(QDir(shots).filePath(QStringLiteral("treatment-statistics-preview.png")));
    }
    preview->ExportPDF();
    preview->ExportXLSX();
    // The inner parentheses keep the comma in the braces from splitting the macro's arguments. The
    // order of the kinds follows the two calls above.
    EXPECT_EQ(asked, (QList<int>{0, 1}));
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("TreatmentStatistics.pdf"))).size(), 0);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("TreatmentStatistics.xlsx"))).size(), 0);
    Manager->ActiveModule()->Close();

    auto *reminders = Open<TKalmoraReminderListReportForm>(QStringLiteral("ReminderList"));
    ASSERT_TRUE(reminders);
    // A range of eleven years, so that the demo's reminders fall inside it whatever the day of the
    // run.
    reminders->edtStartDate->setText(QStringLiteral("1/1/2020"));
    reminders->edtEndDate->setText(QStringLiteral("12/31/2030"));
    ASSERT_TRUE(reminders->Run(2));
    ASSERT_TRUE(reminders->PreviewWindow());
    EXPECT_GE(reminders->PreviewWindow()->PageCount(), 1) << "the demo's pending reminders";
    if (!shots.isEmpty()) {
        reminders->grab().save(QDir(shots).filePath(QStringLiteral("reminder-options.png")));
        reminders->PreviewWindow()->resize(900, 700);
        reminders->PreviewWindow()->grab().save(QDir(shots).filePath(QStringLiteral("reminder-preview.png")));
    }
}
