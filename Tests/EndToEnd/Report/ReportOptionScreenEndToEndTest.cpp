// A report option screen as a user meets it, against the development server
// and a loopback mail catcher: stored options come back, the Printer page
// reaches the printer, the built-in fax and its panel, e-mail, fax, export
// and preview with its own export entries; the main window is locked while
// a run lasts. With KALMORA_REPORT_SCREENSHOTS set to a folder, the Printer
// page, the fax panel and the preview are saved there as pictures.
#include "../../Common/Catalogue/QStringPrinter.h"
#include "ClientEndToEnd.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraCustomReport.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "Kit/KalmoraFaxReport.h"
#include "Kit/KalmoraFaxSettingDialog.h"
#include "Kit/KalmoraPdfPageCount.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "ReportPreview.h"
#include "StringList.h"
#include "TestSmtpServer.h"
#include "PendingEditsSupport.h"
#include "Modules/OrbelCustomModule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <iostream>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace ReportOptionScreenEndToEndTestLocal {

// The report of the sample screen: the office's title block, two export
// lines, one stored option; printing is recorded instead of sent.
class TSampleReport : public TKalmoraCustomReport
{
public:
    using TKalmoraCustomReport::TKalmoraCustomReport;
    bool ShowNotes = false;
    bool Fail = false;
    bool PrinterRefuses = false;
    std::vector<TKPrintOptions> Printed;

    int ReportID() override { return 30029; }
    QString ReportName(int) override { return QStringLiteral("LocationTitle"); }
    bool PrepareDatasets(int ABatchIndex) override
    {
        if (Fail)
            throw Exception(QStringLiteral("The report data could not be read."));
        return TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    }
    bool WriteOptions(QDomElement &Node) override
    {
        WriteOption(&Node, QStringLiteral("ShowNotes"), ShowNotes);
        return true;
    }
    QString ExportData(TStrings &Dta) override
    {
        Dta.Add(QStringLiteral("Office,Visits"));
        Dta.Add(QStringLiteral("Main,12"));
        return QStringLiteral("visits");
    }

protected:
    bool PrintPreparedPages(const TKPrintOptions &AOptions) override
    {
        Printed.push_back(AOptions);
        return !PrinterRefuses;
    }
};

class TSampleReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TSampleReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
    {
        setWindowTitle(QStringLiteral("Sample Visits Options"));
        tshGeneral = pgcOptions->AddPage(false);
        tshGeneral->SetCaption(QStringLiteral("Options"));
        tshGeneral->SetPageIndex(0);
        chkShowNotes = new QCheckBox(QStringLiteral("Show client notes"), tshGeneral);
        chkShowNotes->setObjectName(QStringLiteral("chkShowNotes"));
        actExport->setVisible(true);
    }

    TKCustomPage *tshGeneral = nullptr;
    QCheckBox *chkShowNotes = nullptr;
    int Contact = 0;
    QString MailTo = QStringLiteral("front.desk@clinic.test");

    TKalmoraReportClass KalmoraReportClass() const override { return &KalmoraReportClassOf<TSampleReport>; }
    TSampleReport *Sample() { return static_cast<TSampleReport *>(MainReport()); }

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override
    {
        if (auto *report = dynamic_cast<TSampleReport *>(AReport))
            report->ShowNotes = chkShowNotes->isChecked();
        return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
    }
    void LoadOptions(const QDomDocument &AXml) override { LoadOptionValue(AXml, QStringLiteral("ShowNotes"), chkShowNotes); }
    int GetFaxRecipients(TStrings *AList) override
    {
        AList->Clear();
        AList->Add(QStringLiteral("Dr. Ada Park: Lakeside Orthopedics=(905) 555-0142"));
        AList->Add(QStringLiteral("Springfield Family Medicine=217-555-0187"));
        return Contact;
    }
    void SendEmail(int &ErrCode, QString &ErrMsg) override
    {
        EmailReport()->FromName = QStringLiteral("Front Desk");
        EmailReport()->FromAddress = QStringLiteral("reports@clinic.test");
        EmailReport()->ToAddress = MailTo;
        EmailReport()->Subject = QStringLiteral("Visits");
        TKalmoraReportOptionDialogModuleForm::SendEmail(ErrCode, ErrMsg);
    }
};

class TSampleReportModule : public TKalmoraCustomReportModule
{
    Q_OBJECT
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
public:
    using TKalmoraCustomReportModule::TKalmoraCustomReportModule;
    // An ID no real screen has: the screen manager opens modules by ID.
    static int ID() { return 30029; }
    static QString ModuleName() { return QStringLiteral("M_T_SAMPLE_REPORT"); }
    static QString Caption() { return QStringLiteral("Operations\\Sample Visits Report..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TSampleReportModuleForm>(); }
    int FIncidentID = 0;
};

TKalmoraModuleRegistrar<TSampleReportModule> SampleReportRegistrar;

// The export file writer answers as a user would.
class TAnsweredWriter : public TKalmoraExportFileWriter
{
public:
    static inline QString Chosen;
    static inline bool Overwrite = false;
    static inline QStringList Asked;

protected:
    QString ChooseFile(const QString &, const QString &, int, const QString &) override { return Chosen; }
    bool AskOverwrite(const QString &AText) override
    {
        Asked << AText;
        return Overwrite;
    }
    void OpenFile(const QString &) override {}
};

class ReportOptionScreen : public TClientEndToEnd
{
protected:
    TTestSmtpServer Smtp;
    QTemporaryDir Dir;
    QStringList HostCalls;
    TSeamOverride Certificates{KalmoraReportSeams::SMTPCAFile, std::function([this] { return Smtp.CAFile(); })};
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.Port = QStringLiteral("ipp://printers.clinic.test/front");
                               p.Papers = {QStringLiteral("Letter"), QStringLiteral("A4"), QStringLiteral("Legal")};
                               p.Bins = {{QStringLiteral("Tray 1"), 1}, {QStringLiteral("Tray 2"), 2}};
                               p.CurrentBin = 2;
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};
    TSeamOverride Writers{KalmoraReportSeams::ExportWriterFactory,
                          std::function([]() -> TKalmoraExportFileWriter * { return new TAnsweredWriter; })};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The demo administrator may run the sample report at the front desk.
        Server.SetPrivilege(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt(), 1,
                            TSampleReportModule::ID(), 0x8000);
        Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, "
                                   "FAX_DESTINATION_DOMAIN = 'faxes.test', FROM_ADDRESS = 'fax@clinic.test', "
                                   "SMTP_SSL_TYPE = 'N', ARCHIVE_FAXES = 'Y', FAX_DIRECTORY = ?"),
                    {Smtp.Port().toInt(), Dir.filePath(QStringLiteral("faxes"))});
        TAnsweredWriter::Asked.clear();
        OnHostCall = [this](const QString &AFunc, const QVariantList &) {
            if (AFunc == QLatin1String("Lock") || AFunc == QLatin1String("Unlock"))
                HostCalls << AFunc;
        };
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    TSampleReportModuleForm *Open()
    {
        Manager->ShowModule(TSampleReportModule::ModuleName(), {QStringLiteral("IncidentID")}, {0});
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TSampleReportModuleForm *>(module->Form());
    }
    static bool Closed(QWidget *AForm, int AResult)
    {
        return AForm->property("ModalResult").isValid() && AForm->property("ModalResult").toInt() == AResult;
    }
    // The messages shown since the last call, then forgotten.
    QStringList TakeShown()
    {
        const QStringList shown = Res->Shown;
        Res->Shown.clear();
        return shown;
    }
    void ChooseFax(TSampleReportModuleForm *AForm)
    {
        AForm->cbxPrinter->SetAsValue(KalmoraReportOptions::FaxPrinterValue);
        AForm->PrinterChanged();
    }
    int ExportLogs()
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_LOG WHERE ACCESS_MODE = 3")).toInt();
    }
};

TEST_F(ReportOptionScreen, OpensWithTheStoredOptionsAndPrintsToTheChosenPrinterAsSet)
{
    Server.Exec(QStringLiteral("INSERT INTO REPORT_OPTIONS (REPORT_ID, USER_ID, OPTIONS) VALUES (30029, ?, ?)"),
                {Res->User()->ID(), QStringLiteral("<report name=\"LocationTitle\"><ShowNotes>Y</ShowNotes></report>")});
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->chkShowNotes->isChecked());
    EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 0);
    EXPECT_EQ(form->tshPrinter->Caption(), QStringLiteral("Printer"));
    EXPECT_EQ(form->lblPort->text(), QStringLiteral("ipp://printers.clinic.test/front"));
    EXPECT_EQ(form->cbxTray->AsValue(), QStringLiteral("2"));
    EXPECT_FALSE(form->cbxPaper->isEnabled());
    // Another print mode than Default offers the papers and starts on A4.
    form->cbxPrintMode->SetItemIndex(3);
    form->PrintModeChanged();
    EXPECT_TRUE(form->cbxPaper->isEnabled());
    EXPECT_EQ(form->cbxPaper->AsText(), QStringLiteral("A4"));
    form->speCopies->setValue(2);
    form->chkCollate->setChecked(true);
    form->rbtPages->setChecked(true);
    form->edtPages->setText(QStringLiteral("1"));
    form->cbxOrder->SetItemIndex(1);
    form->cbxDuplex->SetItemIndex(3);
    form->chkShowNotes->setChecked(false);

    form->actPrint->trigger();
    ASSERT_EQ(form->Sample()->Printed.size(), 1u);
    const TKPrintOptions &o = form->Sample()->Printed[0];
    EXPECT_EQ(o.PrinterName, QStringLiteral("Front Desk"));
    EXPECT_EQ(o.Copies, 2);
    EXPECT_TRUE(o.Collate);
    EXPECT_EQ(o.PageNumbers, QStringLiteral("1"));
    EXPECT_TRUE(o.Reverse);
    EXPECT_EQ(o.Duplex, 3);
    EXPECT_EQ(o.PageSize, QStringLiteral("A4"));
    EXPECT_EQ(o.Mode, TKPrintMode::Scale);
    EXPECT_EQ(o.Bin, 2);
    EXPECT_TRUE(Closed(form, mrOk));
    EXPECT_EQ(HostCalls, (QStringList{QStringLiteral("Lock"), QStringLiteral("Unlock")}));
    EXPECT_EQ(form->State(), rsNone);
    // The changed option is what the next opening shows.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT OPTIONS FROM REPORT_OPTIONS WHERE REPORT_ID = 30029")).toString(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><report name=\"LocationTitle\"><ShowNotes>N"
                             "</ShowNotes></report>"));
}

TEST_F(ReportOptionScreen, APrintTheGatewayRefusesSaysSoAndKeepsTheScreenOpen)
{
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->Sample()->PrinterRefuses = true;
    form->actPrint->trigger();
    ASSERT_EQ(form->Sample()->Printed.size(), 1u);
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a failed print is no OK";
    EXPECT_EQ(TakeShown(), QStringList{QStringLiteral("The report could not be printed.|Check the printer and try again.\r\n")});
    EXPECT_EQ(form->State(), rsNone);

    // The same screen prints once the printer takes the job.
    form->Sample()->PrinterRefuses = false;
    form->actPrint->trigger();
    EXPECT_EQ(form->Sample()->Printed.size(), 2u);
    EXPECT_TRUE(Closed(form, mrOk));
    EXPECT_TRUE(TakeShown().isEmpty());
}

TEST_F(ReportOptionScreen, JobIDsAndTheFaxEntryThatOnlyAPlausibleFaxKeyBrings)
{
    {
        TSampleReportModuleForm form;
        const TSeamOverride clock(KalmoraReportSeams::Clock, std::function([] {
                                      return QDateTime(QDate(2024, 11, 30), QTime(23, 59, 58, 1));
                                  }));
        form.setWindowTitle(QStringLiteral("Daily Reconciliation Options"));
        EXPECT_EQ(form.GetJobID(), QStringLiteral("DAILYRECONCILIATION20241130235958001"));
        form.setWindowTitle(QString(70, u'x'));
        EXPECT_EQ(form.GetJobID(), (QString(47, u'X') + QStringLiteral("20241130235958001")));
    }
    struct
    {
        const char *Key;
        bool Fax;
    } keys[] = {{"a@b.c", true}, {"@b.cd", false}, {"ab.cd@", false}, {"ab.c@d", false}};
    for (const auto &k : keys) {
        Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET FROM_ADDRESS = ?"), {QString::fromLatin1(k.Key)});
        TSampleReportModuleForm form;
        EXPECT_EQ(form.cbxPrinter->ItemExists(KalmoraReportOptions::FaxPrinterValue), k.Fax) << k.Key;
        EXPECT_EQ(form.cbxPrinter->Items()->Count(), k.Fax ? 2 : 1) << k.Key;
        if (!k.Fax)
            continue;
        EXPECT_TRUE(form.pnlFax->isHidden());
        EXPECT_TRUE(form.btnFax->isHidden());
        ChooseFax(&form);
        EXPECT_EQ(form.cbxPrinter->AsText(), QStringLiteral("Kalmora Fax"));
        EXPECT_TRUE(form.btnPrint->isHidden());
        EXPECT_TRUE(form.btnPreview->isHidden());
        EXPECT_FALSE(form.btnFax->isHidden());
        EXPECT_FALSE(form.pnlFax->isHidden());
        ASSERT_TRUE(form.Sample()->PrepareDatasets(0));
        EXPECT_TRUE(form.Sample()->FindParam(QStringLiteral("IsFaxing"))->Value.toBool());
        // The panel offers the screen's recipients; a choice fills name and digits.
        ASSERT_EQ(form.pnlFax->RecipientCount(), 2);
        form.pnlFax->ChooseRecipient(0);
        EXPECT_EQ(form.pnlFax->edtRecipientName->text(), QStringLiteral("Lakeside Orthopedics"));
        EXPECT_EQ(form.pnlFax->edtFaxNumber->text(), QStringLiteral("9055550142"));
        EXPECT_TRUE(form.pnlFax->chkAddToContactLog->isHidden()) << "no contact, no contact log";
    }
}

TEST_F(ReportOptionScreen, TheFaxPanelIsCheckedInOrderAndEveryRunUnlocksTheMainWindow)
{
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->Contact = 5;
    ChooseFax(form);
    EXPECT_FALSE(form->pnlFax->chkAddToContactLog->isHidden());
    EXPECT_TRUE(form->pnlFax->chkAddToContactLog->isChecked());
    EXPECT_EQ(form->pnlFax->cbxCategory->Items()->Count(), 4) << "the demo's contact-log categories";
    EXPECT_EQ(form->pnlFax->ResponsiblePartyID(), Res->User()->ID()) << "the signed-in user by default";

    struct
    {
        const char *Name, *Fax;
        bool ClearParty;
        const char *Hint, *At;
    } faults[] = {{"", "9055550199", false, "Recipient name is missing", "edtRecipientName"},
                  {"Dr. One", "905-555-01", false, "Recipient fax number must be exactly 10 digits", "edtFaxNumber"},
                  {"Dr. One", "(905) 555-0199", true, "Resposible party is missing", "cbxResponsibleParty"}};
    for (const auto &f : faults) {
        HostCalls.clear();
        form->pnlFax->edtRecipientName->setText(QString::fromLatin1(f.Name));
        form->pnlFax->edtFaxNumber->setText(QString::fromLatin1(f.Fax));
        if (f.ClearParty)
            form->pnlFax->cbxResponsibleParty->ClearValue();
        form->actFax->trigger();
        EXPECT_EQ(form->LastHint(), QString::fromLatin1(f.Hint));
        ASSERT_TRUE(form->LastHintControl());
        EXPECT_EQ(form->LastHintControl()->objectName(), QString::fromLatin1(f.At));
        EXPECT_EQ(form->pgcOptions->ActivePage(), form->tshPrinter);
        EXPECT_EQ(HostCalls, (QStringList{QStringLiteral("Lock"), QStringLiteral("Unlock")}));
        EXPECT_FALSE(form->property("ModalResult").isValid()) << "the screen stays open";
        EXPECT_TRUE(form->actFax->isEnabled());
    }
    EXPECT_TRUE(Smtp.Messages.empty());

    // A report that fails still leaves the main window unlocked and says why.
    HostCalls.clear();
    form->cbxPrinter->SetItemIndex(0);
    form->PrinterChanged();
    form->Sample()->Fail = true;
    form->actPreview->trigger();
    EXPECT_EQ(HostCalls, (QStringList{QStringLiteral("Lock"), QStringLiteral("Unlock")}));
    EXPECT_EQ(form->State(), rsNone);
    EXPECT_EQ(TakeShown(), QStringList{QStringLiteral("System Error|The report data could not be read.\r\n")});
}

TEST_F(ReportOptionScreen, AFaxGoesToTheGatewayWithTheCoverAndIsLogged)
{
    struct
    {
        const char *Typed, *Address;
    } numbers[] = {{"(905) 555-0199", "19055550199@faxes.test"}, {"1905555019", "1905555019@faxes.test"}};
    for (const auto &n : numbers) {
        Smtp.Messages.clear();
        TSampleReportModuleForm *form = Open();
        ASSERT_TRUE(form);
        const TSeamOverride clock(KalmoraReportSeams::Clock,
                                  std::function([] { return QDateTime(QDate(2026, 3, 2), QTime(9, 30)); }));
        ChooseFax(form);
        form->pnlFax->edtRecipientName->setText(QStringLiteral("Dr. One"));
        form->pnlFax->edtFaxNumber->setText(QString::fromLatin1(n.Typed));
        form->actFax->trigger();
        EXPECT_EQ(TakeShown(), QStringList{QStringLiteral("Fax has been sent successfully!|")});
        ASSERT_EQ(Smtp.Messages.size(), 1u) << n.Typed;
        const TTestMail &mail = Smtp.Messages[0];
        EXPECT_EQ(mail.EnvelopeTo, QStringList{QString::fromLatin1(n.Address)});
        EXPECT_EQ(mail.EnvelopeFrom, QStringLiteral("fax@clinic.test"));
        EXPECT_EQ(mail.Header("From"), QStringLiteral("\"Quorvane\" <fax@clinic.test>"));
        EXPECT_EQ(mail.Header("Subject"), QStringLiteral("Fax Ref#: SAMPLEVISITS20260302093000000"));
        EXPECT_EQ(mail.Text().trimmed(), QStringLiteral("Fax email body is left BLANK!"));
        ASSERT_FALSE(mail.Attachments().empty());
        // Archiving keeps the sent PDFs in the archive folder.
        const QStringList kept = QDir(Dir.filePath(QStringLiteral("faxes"))).entryList({QStringLiteral("*.pdf")});
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_TRUE(Closed(form, mrOk));
        Manager->ActiveModule()->Close();
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_LOG WHERE JOB_ID = "
                                           "'SAMPLEVISITS20260302093000000' AND RECIPIENT_NAME = 'Dr. One'"))
                  .toInt(),
              2);
}

TEST_F(ReportOptionScreen, EmailResultsAndAMissingMailServerAreSaid)
{
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->actEmail->trigger();
    EXPECT_EQ(TakeShown(), QStringList{QStringLiteral("The email has been sent successfully!|")});
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    EXPECT_EQ(Smtp.Messages[0].EnvelopeTo, QStringList{QStringLiteral("front.desk@clinic.test")});
    ASSERT_EQ(Smtp.Messages[0].Attachments().size(), 1u);
    EXPECT_GE(CountPdfPagesByScan(Smtp.Messages[0].Attachments()[0].Data), 1);
    EXPECT_TRUE(Closed(form, mrOk));
    Manager->ActiveModule()->Close();

    form = Open();
    ASSERT_TRUE(form);
    form->MailTo.clear();
    form->actEmail->trigger();
    EXPECT_EQ(TakeShown(), QStringList{QStringLiteral("Failed to send email(s)|The email has no recipient.\r\n")});
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a failed mail leaves the screen open for another try";
    Manager->ActiveModule()->Close();

    Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET SMTP_HOST = ''"));
    form = Open();
    ASSERT_TRUE(form);
    ChooseFax(form);
    form->pnlFax->edtRecipientName->setText(QStringLiteral("Dr. One"));
    form->pnlFax->edtFaxNumber->setText(QStringLiteral("9055550199"));
    form->actFax->trigger();
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "a failed fax leaves the screen open for another try";
    form->actEmail->trigger();
    EXPECT_FALSE(form->property("ModalResult").isValid());
    EXPECT_EQ(TakeShown(), (QStringList{QStringLiteral("Failed to send fax!|Email Account was not setup properly\r\n"),
                                        QStringLiteral("Failed to send email(s)|Email Account was not setup properly\r\n")}));
    EXPECT_EQ(Smtp.Messages.size(), 1u);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_LOG")).toInt(), 0) << "a failed fax logs nothing";
}

TEST_F(ReportOptionScreen, ExportAsksBeforeOverwritingAndLogsOnlyWhatItWrote)
{
    const QString file = Dir.filePath(QStringLiteral("visits.csv"));
    TAnsweredWriter::Chosen = file;
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->btnExport->isHidden());
    form->actExport->trigger();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Office,Visits\r\nMain,12\r\n"));
    f.close();
    EXPECT_EQ(ExportLogs(), 1);
    EXPECT_TRUE(Closed(form, mrOk));
    Manager->ActiveModule()->Close();

    form = Open();
    ASSERT_TRUE(form);
    TAnsweredWriter::Overwrite = false;
    form->actExport->trigger();
    EXPECT_EQ(TAnsweredWriter::Asked,
              QStringList{QStringLiteral("File \"%1\" exists. \rDo you want to overwrite it?  ").arg(file)});
    EXPECT_EQ(ExportLogs(), 1) << "No writes and logs nothing";
    EXPECT_TRUE(Closed(form, mrOk));
    EXPECT_EQ(HostCalls.count(QStringLiteral("Lock")), 2);
    EXPECT_EQ(HostCalls.count(QStringLiteral("Unlock")), 2);
}

TEST_F(ReportOptionScreen, APreviewKeepsTheScreenOpenAndExportsThroughTheScreensDialogs)
{
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->resize(560, 560);
    if (!shots.isEmpty()) {
        form->pgcOptions->SetActivePage(form->tshPrinter);
        form->grab().save(QDir(shots).filePath(QStringLiteral("report-options-printer.png")));
        form->show();
        form->cbxPrintMode->DropDown();
        if (QWidget *list = form->cbxPrintMode->DropDownList())
            list->grab().save(QDir(shots).filePath(QStringLiteral("report-options-print-modes.png")));
        form->cbxPrintMode->CloseUp(true);
        form->hide();
    }
    form->actPreview->trigger();
    TKReportPreview *preview = form->Sample()->PreviewForm();
    ASSERT_TRUE(preview);
    EXPECT_GE(preview->PageCount(), 1);
    EXPECT_FALSE(form->property("ModalResult").isValid());
    EXPECT_EQ(form->State(), rsNone);
    if (!shots.isEmpty()) {
        preview->resize(900, 700);
        preview->grab().save(QDir(shots).filePath(QStringLiteral("report-options-preview.png")));
    }

    int asked = -1;
    bool askedNewStyle = false;
    // The Excel dialog asks in the style of the preview's command and keeps it.
    const TSeamOverride chooser(KalmoraReportSeams::ExportFileChooser,
                                std::function([&](int AKind, QString &AFile, bool &AOpen, bool &ANewStyle) {
                                    asked = AKind;
                                    askedNewStyle = ANewStyle;
                                    EXPECT_EQ(AFile, QStringLiteral("LocationTitle"));
                                    AFile = Dir.filePath(AKind == 0 ? QStringLiteral("preview.pdf")
                                                         : ANewStyle ? QStringLiteral("preview.xlsx")
                                                                     : QStringLiteral("preview.xls"));
                                    AOpen = false;
                                    return true;
                                }));
    preview->ExportPDF();
    EXPECT_EQ(asked, 0);
    EXPECT_GE(GetPdfPageCount(Dir.filePath(QStringLiteral("preview.pdf"))), 1);
    preview->ExportXLSX();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(askedNewStyle);
    EXPECT_GT(QFileInfo(Dir.filePath(QStringLiteral("preview.xlsx"))).size(), 0);
    preview->ExportXLS();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(askedNewStyle);
    EXPECT_GT(QFileInfo(Dir.filePath(QStringLiteral("preview.xls"))).size(), 0);

    if (!shots.isEmpty()) {
        form->Contact = 5;
        ChooseFax(form);
        form->pnlFax->ChooseRecipient(0);
        form->grab().save(QDir(shots).filePath(QStringLiteral("report-options-fax.png")));
    }
}

// Resources whose designer only notes the template it was opened on.
class TDesignerResources : public TKalmoraClientReportResources
{
public:
    static inline QStringList Designed;
    bool DesignReport(TKReport &AReport, const TKPrintOptions &) override
    {
        Designed << AReport.TemplateName();
        return true;
    }
};

TEST_F(ReportOptionScreen, TheDesignerEditsTheFaxCoverWhileTheFaxIsChosen)
{
    TDesignerResources::Designed.clear();
    TSampleReportModuleForm *form = nullptr;
    {
        const TSeamOverride resources(KalmoraReportSeams::ResourcesFactory,
                                      std::function([this]() -> TKalmoraCustomReportResources * {
                                          auto *r = new TDesignerResources;
                                          r->SetClient(Res->Client());
                                          r->Session().UserID = Res->User()->ID();
                                          r->SetTitleLocationID(1);
                                          r->LoadSettings();
                                          return r;
                                      }));
        form = Open();
    }
    ASSERT_TRUE(form);
    HostCalls.clear();
    form->actDesigner->trigger();
    ChooseFax(form);
    form->pnlFax->ChooseRecipient(1);
    form->actDesigner->trigger();
    EXPECT_EQ(TDesignerResources::Designed, (QStringList{QStringLiteral("LocationTitle"), QStringLiteral("FaxCover")}));
    EXPECT_TRUE(HostCalls.isEmpty()) << "the designer is no run: the main window stays as it is";
    EXPECT_FALSE(form->property("ModalResult").isValid());
}

TEST_F(ReportOptionScreen, CancelStopsTheReportUnlocksAndClosesWithCancel)
{
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->actPreview->trigger();
    ASSERT_TRUE(form->Sample()->PreviewForm());
    HostCalls.clear();
    form->actCancel->trigger();
    EXPECT_TRUE(form->Sample()->Terminated());
    EXPECT_FALSE(form->Sample()->PreviewForm()) << "the preview goes with the screen";
    EXPECT_EQ(HostCalls, QStringList{QStringLiteral("Unlock")});
    EXPECT_TRUE(Closed(form, mrCancel));
}

// The screen is shown as a window of its own, without a dialog's loop:
// Ctrl+Enter presses the default button (Print) from a field, Escape from a
// field closes the screen as Cancel does.
TEST_F(ReportOptionScreen, CtrlEnterPrintsAndEscapeCancelsFromAField)
{
    const auto showAndFocus = [](TSampleReportModuleForm *AForm) {
        AForm->show();
        QApplication::setActiveWindow(AForm);
        AForm->pgcOptions->SetActivePageIndex(AForm->pgcOptions->PageCount() - 1);
        AForm->speCopies->setFocus();
        return QTest::qWaitForWindowActive(AForm) && AForm->speCopies->hasFocus();
    };
    TSampleReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(showAndFocus(form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form->Sample()->Printed.size(), 1u) << "Ctrl+Enter prints";
    EXPECT_TRUE(Closed(form, mrOk));

    form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(showAndFocus(form));
    HostCalls.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(Closed(form, mrCancel)) << "Escape cancels";
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(form->Sample()->Printed.empty());
}

TEST(ReportOptionScreenBase, TheWideScreenStartsWithGeneralAndReportModulesShowTheReportPicture)
{
    TKalmoraReportOptionDialogModuleFormW form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Report Options"));
    ASSERT_EQ(form.pgcOptions->PageCount(), 2);
    EXPECT_EQ(form.pgcOptions->Pages(0)->Caption(), QStringLiteral("General"));
    EXPECT_EQ(form.pgcOptions->Pages(1)->Caption(), QStringLiteral("Printer"));
    EXPECT_EQ(form.width(), 794);
    EXPECT_FALSE(form.MainReport()) << "the base names no report";
    EXPECT_TRUE(form.btnExport->isHidden());
    EXPECT_TRUE(form.btnFax->isHidden());
    EXPECT_EQ(KalmoraModuleTraits(ModuleClassOf<TSampleReportModule>()).SmallImageIndex, 24);
    EXPECT_EQ(TSampleReportModule::Category(), QStringLiteral("REPORTS"));
}

TEST(ReportOptionScreenBase, TheAllEntryAndStoredValuesReachTheOptionControls)
{
    struct
    {
        QStringList Items;
        int Tag;
        bool Enabled;
    } cases[] = {{{QStringLiteral("Main=1"), QStringLiteral("North=2")}, 0, true},
                 {{}, 0, false},
                 {{}, 1, true}};
    for (const auto &c : cases) {
        TKComboBox combo;
        combo.SetItems(c.Items);
        combo.setProperty("Tag", c.Tag);
        TKalmoraReportOptionDialogModuleForm::AddItemAllToOptionList(&combo, QStringLiteral("All Locations"), true);
        EXPECT_EQ(combo.Items()->Strings(0), QStringLiteral("<All Locations>=-1"));
        EXPECT_EQ(combo.AsInteger(), -1);
        EXPECT_EQ(combo.isEnabled(), c.Enabled) << c.Items.size() << " " << c.Tag;
        EXPECT_EQ(combo.property("Tag").toInt(), c.Enabled ? c.Tag : 9999);
    }

    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(QStringLiteral("<report name=\"X\"><Flag>Y</Flag><Off>N</Off><Note>Call first</Note>"
                                              "<Days>30</Days></report>")));
    QCheckBox flag, off;
    off.setChecked(true);
    QPlainTextEdit note;
    QLineEdit days, untouched;
    untouched.setText(QStringLiteral("kept"));
    TKalmoraReportOptionDialogModuleForm::LoadOptionValue(xml, QStringLiteral("Flag"), &flag);
    TKalmoraReportOptionDialogModuleForm::LoadOptionValue(xml, QStringLiteral("Off"), &off);
    TKalmoraReportOptionDialogModuleForm::LoadOptionValue(xml, QStringLiteral("Note"), &note);
    TKalmoraReportOptionDialogModuleForm::LoadOptionValue(xml, QStringLiteral("Days"), &days);
    TKalmoraReportOptionDialogModuleForm::LoadOptionValue(xml, QStringLiteral("Missing"), &untouched);
    EXPECT_TRUE(flag.isChecked());
    EXPECT_FALSE(off.isChecked());
    EXPECT_EQ(note.toPlainText(), QStringLiteral("Call first"));
    EXPECT_EQ(days.text(), QStringLiteral("30"));
    EXPECT_EQ(untouched.text(), QStringLiteral("kept"));
    EXPECT_EQ(TKalmoraReportOptionDialogModuleForm::NormalizeFaxNumber(QStringLiteral("905-555-0199")),
              QStringLiteral("19055550199"));
    EXPECT_EQ(TKalmoraReportOptionDialogModuleForm::NormalizeFaxNumber(QStringLiteral("1905555019")),
              QStringLiteral("1905555019"));
}

// A recipient's stored number with its leading 1 shows as its ten digits; a
// longer one shows whole and holds OK back, never cut into another number.
TEST_F(ReportOptionScreen, AStoredFaxNumberIsNeverCutIntoAnotherNumber)
{
    const struct
    {
        const char *Stored, *Shown;
        bool Accepted;
    } cases[] = {{"1-905-555-0142", "9055550142", true}, {"+44 20 7946 0958 1", "4420794609581", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        const TSeamOverride answer(KalmoraReportSeams::FaxSettingModal, std::function([&](TKalmoraFaxSettingDialogModuleForm *d) {
                                       EXPECT_EQ(d->pnlFax->edtFaxNumber->text(), QLatin1String(c.Shown));
                                       EXPECT_EQ(d->btnOK->isEnabled(), c.Accepted);
                                   }));
        TKalmoraFaxSettingDialogModuleForm dialog;
        dialog.Execute({QStringLiteral("Lakeside Orthopedics=") + QLatin1String(c.Stored)}, 0, QString(), false, 0, 0, 0,
                       QDate(), false, false);
    }
}

TEST_F(ReportOptionScreen, TheFaxSettingsDialogAcceptsOnlyACompleteRecipient)
{
    {
        const TSeamOverride answer(KalmoraReportSeams::FaxSettingModal,
                                   std::function([](TKalmoraFaxSettingDialogModuleForm *d) {
                                       EXPECT_EQ(d->pnlFax->RecipientCount(), 1);
                                       EXPECT_EQ(d->pnlFax->cbxRecipient->itemText(0),
                                                 QStringLiteral("<Please specify a recipient>"));
                                       EXPECT_FALSE(d->pnlFax->cbxRecipient->isEnabled());
                                       EXPECT_TRUE(d->pnlFax->grpContactLog->isHidden());
                                       EXPECT_FALSE(d->btnOK->isEnabled());
                                       d->pnlFax->edtRecipientName->setText(QStringLiteral("Dr. One"));
                                       d->pnlFax->edtFaxNumber->setText(QStringLiteral("905555019"));
                                       EXPECT_FALSE(d->btnOK->isEnabled());
                                       d->pnlFax->edtFaxNumber->setText(QStringLiteral("9055550199"));
                                       EXPECT_TRUE(d->btnOK->isEnabled());
                                       d->btnOK->click();
                                   }));
        TKalmoraFaxSettingDialogModuleForm dialog;
        EXPECT_TRUE(dialog.Execute({}, -1, QString(), false, 0, 0, 0, QDate(), false, false));
        EXPECT_EQ(dialog.pnlFax->edtFaxNumber->text(), QStringLiteral("9055550199"));
    }
    const TSeamOverride answer(KalmoraReportSeams::FaxSettingModal,
                               std::function([](TKalmoraFaxSettingDialogModuleForm *d) {
                                   EXPECT_EQ(d->pnlFax->RecipientCount(), 2);
                                   EXPECT_EQ(d->pnlFax->cbxRecipient->itemText(1),
                                             QStringLiteral("<Please specify a different recipient>"));
                                   EXPECT_EQ(d->pnlFax->edtRecipientName->text(),
                                             QStringLiteral("Lakeside Orthopedics"));
                                   EXPECT_FALSE(d->pnlFax->grpContactLog->isHidden());
                                   EXPECT_EQ(d->ContactLogCategoryID(), 2);
                                   EXPECT_TRUE(d->btnOK->isEnabled());
                                   d->pnlFax->cbxResponsibleParty->ClearValue();
                                   d->pnlFax->memComment->setPlainText(QStringLiteral("x"));
                                   EXPECT_FALSE(d->btnOK->isEnabled()) << "the contact log needs a responsible party";
                                   d->btnCancel->click();
                               }));
    TKalmoraFaxSettingDialogModuleForm dialog;
    EXPECT_FALSE(dialog.Execute({QStringLiteral("Dr. Park: Lakeside Orthopedics=905-555-0142")}, 0, QString(), true, 7,
                                2, 0, QDate(2026, 3, 9), true, false));
}

// Every option screen of the registry, opened as its menu opens it and run
// on a printer that refuses the job: the screen says so and stays open, and
// nothing is logged as printed. A screen that prints no page as it opens (no
// demo rows, or a choice it asks for first) is named with its reason.
TEST_F(ReportOptionScreen, EveryOptionScreenSaysAFailedPrintAndStaysOpen)
{
    int jobs = 0;
    const TSeamOverride refusing(KalmoraReportSeams::PrintJob,
                                 std::function([&jobs](const TKPreparedPages &, const TKPrintOptions &) {
                                     ++jobs;
                                     return false;
                                 }));
    PendingEditsSupport::TCloseFrontWindows closer;
    QStringList faults, refused;
    QMap<QString, QStringList> leftOut;
    const auto printLogs = [this] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_LOG WHERE ACCESS_MODE = 1")).toInt();
    };
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc || !fc->MetaObject()->inherits(&TKalmoraReportOptionDialogModuleForm::staticMetaObject)
            || c->ModuleName() == TSampleReportModule::ModuleName())
            continue;
        const QString name = c->ModuleName();
        SCOPED_TRACE(name.toStdString());
        Res->Shown.clear();
        Manager->ShowModule(name);
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraReportOptionDialogModuleForm *>(module->Form()) : nullptr;
        if (!form) {
            leftOut[QStringLiteral("does not open for the demo administrator")] << name;
            continue;
        }
        module->Update();
        QCoreApplication::processEvents();
        if (!form->actPrint->isEnabled() || !form->actPrint->isVisible()) {
            leftOut[QStringLiteral("Print is off as it opens: the screen asks for a choice first")] << name;
        } else {
            const int before = jobs, logs = printLogs();
            Res->Shown.clear();
            form->actPrint->trigger();
            QCoreApplication::processEvents();
            if (jobs == before) {
                leftOut[QStringLiteral("no page to print as it opens (no demo rows, or a choice it asks for)")] << name;
            } else {
                refused << name;
                if (form->property("ModalResult").isValid())
                    faults << name + QStringLiteral(": closed after the printer refused the job");
                if (!Res->Shown.join(u'\n').contains(QLatin1String("could not be printed")))
                    faults << name + QStringLiteral(": the refusal is not said (") + Res->Shown.join(u'|') + u')';
                if (printLogs() != logs)
                    faults << name + QStringLiteral(": logged as printed");
            }
        }
        Res->Shown.clear();
        if (Manager->ActiveModule())
            Manager->ActiveModule()->Close();
        QCoreApplication::processEvents();
    }
    std::cout << "option screens with a refused print: " << refused.size() << " stayed open and said so" << std::endl;
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
        std::cout << "  left out, " << it.value().size() << " (" << it.key().toStdString()
                  << "): " << it.value().join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace ReportOptionScreenEndToEndTestLocal

#include "ReportOptionScreenEndToEndTest.moc"
