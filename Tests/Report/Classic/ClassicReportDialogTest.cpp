// The classic report dialog base: print styles and the fax entry, batch runs
// on the report engine (templates from a fake store, output recorded),
// parameters per batch, cancel between batches, saved options and the
// access log.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Classic/KalmoraReportDialog.h"
#include "ReportDesigner.h"
#include "MemTable.h"
#include "ReportEngine.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "TestSmtpServer.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/KalmoraReportOptions.h"
#include "Practice/KalmoraContactDocuments.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

namespace ClassicReportDialogTestLocal {

// The Detail band is bound to the dataset called Rows and prints one line for each record, so both
// that name and the field NAME must match what PrepareData registers. One record therefore makes
// one page, which is what the page counts further down rely on.
const QByteArray RowsTemplate = R"(<report version="1" name="Rows">
  <page paper="Letter"><data name="Detail" dataset="Rows" height="8"><text name="Name" left="0" top="0" width="60" height="6">[Rows.NAME]</text></data></page>
</report>)";

// A dialog over a row table; batches named by the test ("" skips one).
class TRowsDialog : public TKalmoraReportDialog
{
public:
    using TKalmoraReportDialog::TKalmoraReportDialog;
    // Each entry is the template name of one batch, and the length of the list is the batch count,
    // so a test changes both at once by assigning this list.
    QStringList Batches{QStringLiteral("Rows")};
    // Batches count from 0, so -1 lets a run go through without cancelling.
    int CancelAtBatch = -1;
    int Prepared = 0;
    // The template's variables as each batch saw them.
    QList<QStringList> Seen;

    // A negative index asks for the name of the whole report, which is also the name the options
    // are stored under. From 0 up it gives the batch's template name, and an index past the end
    // gives an empty name because value() does not assert.
    QString ReportName(int ABatchIndex) override
    {
        return ABatchIndex < 0 ? QStringLiteral("Row Listing") : Batches.value(std::max(ABatchIndex, 0));
    }
    int BatchCount() override { return int(Batches.size()); }
    bool EmailAllowed() override { return true; }
    // Registers the batch's own parameters and its one-row table before handing over to the base.
    // The parameter name carries the batch index, so a value left over from the batch before would
    // show up, and the apostrophe in D'Arcy shows how text is quoted on its way to the engine.
    bool PrepareData(int AMode) override
    {
        // Cancelling does not return early: the batch that cancels still counts in Prepared and
        // finishes its data. With CancelAtBatch = 2 the count therefore ends at 3, for batches 0,
        // 1 and 2.
        if (CurrentBatchIndex() == CancelAtBatch)
            CancelAction();
        ++Prepared;
        AddParam(QStringLiteral("Batch%1").arg(CurrentBatchIndex()), rptInteger, CurrentBatchIndex());
        AddParam(QStringLiteral("title"), rptString, QStringLiteral("D'Arcy"));
        // The table is created here, filled, and handed to AddDataSet; nothing in this class frees
        // it.
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        t->CreateDataSet();
        t->AppendRecord({QStringLiteral("Ann")});
        AddDataSet(QStringLiteral("Rows"), t);
        return TKalmoraReportDialog::PrepareData(AMode);
    }
    // The snapshot comes before the base call, so it holds the variables the batch is about to be
    // prepared with and not what is left afterwards. PreviewBatch keeps the same order.
    void PrintBatch(int ACopyIndex) override
    {
        Snapshot();
        TKalmoraReportDialog::PrintBatch(ACopyIndex);
    }
    void PreviewBatch(int ACopyIndex) override
    {
        Snapshot();
        TKalmoraReportDialog::PreviewBatch(ACopyIndex);
    }
    // Writes each engine variable as Category|Name=Value in the engine's own order, so that a
    // plain list comparison also checks the sorting.
    void Snapshot()
    {
        QStringList vars;
        for (const TKReportVariable &v : Report()->Variables())
            vars << v.Category + QLatin1Char('|') + v.Name + QLatin1Char('=') + v.Value.toString();
        Seen << vars;
    }
};

// Signs a user in and replaces the dialog's outside contacts through seams: the printer list, the
// template store and the final output. Runs then go through the real batch logic, while Loaded and
// Outputs keep what was asked for and what would have come out.
class ClassicReportDialogTest : public ::testing::Test
{
protected:
    // The number 30160 is the same one the tests pass to SetModuleID, so the signed-in user holds
    // a right on the module the dialogs report under.
    void SetUp() override { Host.Resources.SignInWith({{30160, 0x8000}}); }
    // UpdateActions has to come first because it puts the fax entry into the list. Without the
    // entry findData gives -1, and setCurrentIndex(-1) would clear the choice instead of choosing
    // the fax. The last call then derives the print style from the new choice.
    void ChooseFax(TKalmoraReportDialog &ADialog)
    {
        ADialog.UpdateActions();
        ADialog.cbxPrinters->setCurrentIndex(ADialog.cbxPrinters->findData(QStringLiteral("@QVFAX")));
        ADialog.UpdatePrintStyle();
    }
    // Members are destroyed in reverse order, so the host and the two recording lists outlive the
    // overrides below, whose functions write into those lists through this.
    TScreenHost Host;
    QStringList Loaded;
    QList<int> Outputs;
    // Two fixed names keep the tests independent of the printers installed on the machine. With
    // the fax entry the list has three items.
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{"Laser", "Plotter"}; })};
    // Records each name asked for, found or not. Only Rows has a template; another name gets empty
    // bytes, which the dialog treats as a batch to leave out.
    TSeamOverride Templates{KalmoraReportSeams::TemplateSource, std::function([this](const QString &AName) {
                                Loaded << AName;
                                return AName == QLatin1String("Rows") ? RowsTemplate : QByteArray();
                            })};
    // Stands in for the printer and the preview window and keeps only the mode: 1 for a print, 2
    // for a preview. One entry means one joined output, however many batches went into it.
    TSeamOverride Output{KalmoraReportSeams::Output,
                         std::function([this](TKalmoraReportDialog *, int AMode) { Outputs << AMode; })};
};

// The save dialog answers a file in a temporary folder; nothing is opened.
class TChosenWriter : public TKalmoraExportFileWriter
{
public:
    // The path the save dialog pretends the user picked. It is returned whatever name was
    // proposed.
    QString Chosen;
    // Optional and not owned: the list belongs to the test and must outlive the writer. When null,
    // the proposed names are not recorded.
    QStringList *Proposed = nullptr;

protected:
    QString ChooseFile(const QString &, const QString &AName, int, const QString &) override
    {
        if (Proposed)
            *Proposed << AName;
        return Chosen;
    }
    // Overwriting is accepted and retrying refused, so a write that fails ends there instead of
    // being offered again without a user to stop it.
    bool AskOverwrite(const QString &) override { return true; }
    void ShowError(const QString &) override {}
    bool AskRetry(const QString &) override { return false; }
    void OpenFile(const QString &) override {}
};

// Adds an export of one heading and one row to the row dialog. The export rows come from
// GetExportList and not from the report table, so they can be checked without a template.
class TExportDialog : public TRowsDialog
{
public:
    // Export has to be allowed explicitly; ticking the export box then leads to the export style.
    TExportDialog()
    {
        setWindowTitle(QStringLiteral("Row Listing Options"));
        SetAllowExport(true);
    }
    // Builds a new list on each call and keeps no pointer to it. The quotes are part of the lines,
    // as they are to stand in the CSV file.
    QStringList *GetExportList() override { return new QStringList{"\"NAME\"", "\"Ann\""}; }
};

} // namespace ClassicReportDialogTestLocal

using ClassicReportDialogTest = ClassicReportDialogTestLocal::ClassicReportDialogTest;
using TRowsDialog = ClassicReportDialogTestLocal::TRowsDialog;

TEST(PrintStyleCaptionTest, CaptionsOfEveryStyleAndUnknown)
{
    // The position in this list is the numeric value of the style, so a new style in the middle
    // would shift the captions after it. The doubled ampersand is Qt's way to show a single one on
    // a button instead of marking a shortcut.
    const QStringList expected{"Print", "Post && Print", "Email",           "Post && Email", "Fax",
                               "Post && Fax", "Prepare File", "Prepare && Send", "Export", "Send"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(PrintStyleCaption(i), expected[i]) << i;
    // The values just outside the range 0 to 9 give a placeholder instead of reading past the
    // captions.
    EXPECT_EQ(PrintStyleCaption(-1), "???");
    EXPECT_EQ(PrintStyleCaption(10), "???");
}

TEST_F(ClassicReportDialogTest, FaxEntryNeedsAPlausibleSenderAndFewerThanAHundredBatches)
{
    TRowsDialog implausible;
    // The key has no @ sign, so it cannot be a sender address and the fax entry is not offered at
    // all.
    implausible.SetFaxKey("fax-at-nowhere");
    implausible.UpdateActions();
    EXPECT_EQ(implausible.cbxPrinters->findData(QStringLiteral("@QVFAX")), -1);

    TRowsDialog dialog;
    // The blanks around the address do not count against it: the entry is still offered and can be
    // chosen.
    dialog.SetFaxKey(" fax@clinic.example ");
    ChooseFax(dialog);
    ASSERT_TRUE(dialog.IsFaxing());
    EXPECT_EQ(dialog.PrintStyle(), psFax);
    EXPECT_EQ(dialog.btnPrint->text(), "Fax");
    // Once the recipient entity is verified, the caption gains dots; the change shows only after
    // the next UpdateActions.
    dialog.FaxEntity().Verified = true;
    dialog.UpdateActions();
    EXPECT_EQ(dialog.btnPrint->text(), "Fax...");

    // Both sides of the limit: 99 batches can still be faxed, and one more makes 100, which
    // disables Print and Preview together.
    dialog.Batches = QStringList(99, QStringLiteral("Rows"));
    dialog.UpdateActions();
    EXPECT_TRUE(dialog.actPrint->isEnabled());
    dialog.Batches << QStringLiteral("Rows");
    dialog.UpdateActions();
    EXPECT_FALSE(dialog.actPrint->isEnabled());
    EXPECT_FALSE(dialog.actPreview->isEnabled());

    // A file style without Preview drops the entry and chooses a real printer.
    dialog.SetExportWithoutPrint(true);
    dialog.UpdatePrintStyle();
    EXPECT_EQ(dialog.PrintStyle(), psExportFile);
    EXPECT_EQ(dialog.cbxPrinters->findData(QStringLiteral("@QVFAX")), -1);
    EXPECT_FALSE(dialog.IsFaxing());
    EXPECT_EQ(dialog.btnPrint->text(), "Export");
}

// The user's own choice in the printer list, with nothing else run after it.
TEST_F(ClassicReportDialogTest, ChoosingThePrinterAloneTurnsPrintIntoFaxAndBack)
{
    TRowsDialog dialog;
    dialog.SetFaxKey(QStringLiteral("fax@clinic.example"));
    // A hundred batches is over the limit for a fax but not for paper, so Print is enabled with a
    // printer chosen and must go off and on again as the choice changes.
    dialog.Batches = QStringList(100, QStringLiteral("Rows"));
    dialog.UpdatePrintStyle();
    ASSERT_TRUE(dialog.actPrint->isEnabled());
    // No update call follows on purpose: the combo's own change signal has to bring the style, the
    // caption and the enabled state up to date.
    dialog.cbxPrinters->setCurrentIndex(dialog.cbxPrinters->findData(QStringLiteral("@QVFAX")));
    EXPECT_EQ(dialog.PrintStyle(), psFax);
    EXPECT_EQ(dialog.btnPrint->text(), "Fax");
    EXPECT_FALSE(dialog.actPrint->isEnabled()) << "a hundred batches are never faxed";
    dialog.cbxPrinters->setCurrentIndex(dialog.cbxPrinters->findData(QStringLiteral("Plotter")));
    EXPECT_EQ(dialog.PrintStyle(), psPrint);
    EXPECT_EQ(dialog.btnPrint->text(), "Print");
    EXPECT_TRUE(dialog.actPrint->isEnabled());
    // Laser, Plotter and the fax entry make 3. A higher count would mean that the updates in
    // between had added the entry again.
    EXPECT_EQ(dialog.cbxPrinters->count(), 3) << "the fax entry stays offered once";
}

// Where no printer is installed the fax entry is the only entry of the list:
// a style that writes files never offers it, so a claim file is never faxed,
// also with Preview on.
TEST_F(ClassicReportDialogTest, FileStylesNeverOfferTheFaxEntryEvenWithoutAPrinter)
{
    // Replaces the fixture's two printers with an empty list and is set before the dialog is
    // created, so the dialog meets no printer from the start.
    const TSeamOverride none(KalmoraReportSeams::PrinterNames, std::function([] { return QStringList(); }));
    TRowsDialog dialog;
    dialog.SetFaxKey(QStringLiteral("fax@clinic.example"));
    dialog.UpdateActions();
    // A printing style offers the entry, the only one, without choosing it.
    ASSERT_GE(dialog.cbxPrinters->findData(QStringLiteral("@QVFAX")), 0);
    EXPECT_FALSE(dialog.IsFaxing());
    // Preview is checked as enabled in each pass, so the missing fax entry comes from the file
    // style itself and not from a disabled preview. The same dialog is used throughout, so the
    // first pass also shows that an entry already offered is taken out again.
    for (const TPrintStyle style : {psPrepareFile, psPrepareAndSend, psSend}) {
        dialog.SetPrintStyle(style);
        dialog.UpdateActions();
        EXPECT_TRUE(dialog.actPreview->isEnabled()) << style;
        EXPECT_EQ(dialog.cbxPrinters->findData(QStringLiteral("@QVFAX")), -1) << style;
        EXPECT_FALSE(dialog.IsFaxing()) << style;
        EXPECT_EQ(dialog.btnPrint->text(), PrintStyleCaption(style)) << style;
    }
}

TEST_F(ClassicReportDialogTest, ExportBoxAndDisabledOptionsChooseTheStyle)
{
    TRowsDialog dialog;
    dialog.SetAllowExport(true);
    // Ticking the box decides the style only when UpdatePrintStyle runs. Export turns Preview off
    // but leaves Print on, because Print is the button that starts the export.
    dialog.chkExport->setChecked(true);
    dialog.UpdatePrintStyle();
    EXPECT_EQ(dialog.PrintStyle(), psExportFile);
    EXPECT_TRUE(dialog.actPrint->isEnabled());
    EXPECT_FALSE(dialog.actPreview->isEnabled());
    dialog.chkExport->setChecked(false);
    dialog.UpdatePrintStyle();
    EXPECT_EQ(dialog.PrintStyle(), psPrint);
    // Disabling printing takes the export box and both buttons with it. Run refuses as well when
    // called directly, and the empty Loaded list shows that it stops before a template is fetched.
    dialog.SetPrintEnabled(false);
    dialog.UpdatePrintStyle();
    EXPECT_FALSE(dialog.chkExport->isEnabled());
    EXPECT_FALSE(dialog.btnPrint->isEnabled());
    EXPECT_FALSE(dialog.btnPreview->isEnabled());
    EXPECT_FALSE(dialog.Run(1));
    EXPECT_TRUE(Loaded.isEmpty());
}

TEST_F(ClassicReportDialogTest, BatchesJoinIntoOneOutputAndSkipThoseWithoutTemplate)
{
    TRowsDialog one;
    EXPECT_TRUE(one.Run(2));
    EXPECT_EQ(Outputs, QList<int>{2});
    EXPECT_EQ(one.PreparedPages().Count(), 1);
    // A finished run puts the state and the batch index back to their idle values, so the same
    // dialog can be run again.
    EXPECT_EQ(one.ReportState(), irsNone);
    EXPECT_EQ(one.CurrentBatchIndex(), -1);

    Outputs.clear();
    Loaded.clear();
    // Four batches previewed behind one wait box counting them.
    TRowsDialog preview;
    preview.Batches = QStringList(4, QStringLiteral("Rows"));
    Host.Resources.Waits.clear();
    EXPECT_TRUE(preview.Run(2));
    // The box is opened with the range 0-4 for four batches, steps once for each of them and is
    // closed at the end: one begin, four steps, one end.
    EXPECT_EQ(Host.Resources.Waits, (QStringList{"begin Please wait while gathering the data... 0-4", "next", "next",
                                                 "next", "next", "end"}));
    EXPECT_EQ(Outputs, QList<int>{2});
    EXPECT_EQ(preview.PreparedPages().Count(), 4);

    Outputs.clear();
    Loaded.clear();
    TRowsDialog four;
    // Five batches give four loads and three pages. The blank name is skipped without asking the
    // store, while Missing is asked for, has no template and adds no page.
    four.Batches = {"Rows", "Rows", "", "Rows", "Missing"};
    EXPECT_TRUE(four.Run(1));
    EXPECT_EQ(Outputs, QList<int>{1}); // one print job
    EXPECT_EQ(four.PreparedPages().Count(), 3);
    EXPECT_EQ(Loaded, (QStringList{"Rows", "Rows", "Rows", "Missing"}));
    // Here 1 means that the dialog closed with OK. It is read as a dynamic property, which stays
    // invalid until a result is set.
    EXPECT_EQ(four.property("ModalResult").toInt(), 1);
    EXPECT_TRUE(four.actCancel->isEnabled());
}

// Preview pressed again after the options changed so that nothing is found:
// no preview opens with the pages of the run before.
TEST_F(ClassicReportDialogTest, APreviewThatPreparesNothingShowsNoEarlierPages)
{
    TRowsDialog dialog;
    dialog.UpdateActions();
    dialog.actPreview->trigger();
    EXPECT_EQ(Outputs, QList<int>{2});
    Outputs.clear();
    // One batch with a blank name, not an empty list: the run still has a batch to go through, but
    // it prepares no page. Outputs was cleared before, so an entry now could only come from the
    // second preview.
    dialog.Batches = QStringList{QString()};
    dialog.actPreview->trigger();
    EXPECT_TRUE(Outputs.isEmpty());
}

TEST_F(ClassicReportDialogTest, EachBatchSeesStandardAndOwnParametersSortedAndNothingOfTheLast)
{
    TRowsDialog dialog;
    dialog.Batches = {"Rows", "Rows"};
    ASSERT_TRUE(dialog.Run(2));
    ASSERT_EQ(dialog.Seen.size(), 2);
    const QStringList first = dialog.Seen[0];
    // The standard parameters and the dialog's own are merged into one list sorted by name. Text
    // is stored as a quoted expression with its apostrophe doubled, so D'Arcy becomes 'D''Arcy',
    // while numbers and flags go in as they are.
    EXPECT_EQ(first, (QStringList{" Parameters|Batch0=0", " Parameters|IsDeveloppingMode=false",
                                  " Parameters|IsFaxing=false", " Parameters|IsUSEdition=true",
                                  " Parameters|IsVelmara=false", " Parameters|title='D''Arcy'",
                                  " Parameters|UseRVU=false"}));
    // The second batch has its own Batch1 and no Batch0, so the parameters are cleared between
    // batches and not just overwritten.
    EXPECT_TRUE(dialog.Seen[1].contains(" Parameters|Batch1=1"));
    EXPECT_FALSE(dialog.Seen[1].contains(" Parameters|Batch0=0"));
    // The lookup ignores case, and the parameters of the last batch can still be read after the
    // run.
    EXPECT_EQ(dialog.FindParam("ISUSEDITION")->Value, true);
}

TEST_F(ClassicReportDialogTest, CancelInTheThirdOfSixBatchesPreparesAndPrintsNothingMore)
{
    TRowsDialog dialog;
    dialog.Batches = QStringList(6, QStringLiteral("Rows"));
    // Index 2 is the third batch. Output is made once at the end for all batches together, so the
    // two batches finished before the cancel are not printed either. The result is 2 instead of
    // the 1 of a completed run.
    dialog.CancelAtBatch = 2;
    dialog.Run(1);
    EXPECT_EQ(dialog.Prepared, 3);
    EXPECT_TRUE(Outputs.isEmpty());
    EXPECT_TRUE(dialog.Terminated());
    EXPECT_EQ(dialog.property("ModalResult").toInt(), 2);
    EXPECT_EQ(dialog.ReportState(), irsNone);
}

TEST_F(ClassicReportDialogTest, OptionsAreStoredAfterAPreviewAndTheAccessLogFollowsTheSwitch)
{
    TRowsDialog dialog;
    dialog.SetModuleID(30160);
    // An empty answer stands for a user with nothing stored. LoadOptions still has to leave a root
    // element behind, because the next line writes a flag into it.
    Host.Resources.Answer("ReportOptions", QString());
    dialog.LoadOptions();
    TKalmoraReportDialog::WriteOptionFlag(dialog.OptionsRoot(), "showcost", true);
    const TSeamOverride logged(KalmoraReportSeams::RecordViewLog, std::function([] { return true; }));
    ASSERT_TRUE(dialog.Run(2));
    const TFakeCall *saved = Host.Resources.LastCall("UpdateReportOptions");
    ASSERT_TRUE(saved);
    // The arguments are the module, the name of the whole report and the options as XML. A ticked
    // flag is written as Y in an element of its own name.
    EXPECT_EQ(saved->Args, (QVariantList{30160, "Row Listing", "<report name=\"Row Listing\"><showcost>Y</showcost></report>"}));
    const TFakeCall *log = Host.Resources.LastCall("LogReport");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Args.value(0), 30160);
    // The third argument is the kind of output: 0 for this preview, 3 for an export and 4 for an
    // e-mail in the tests below.
    EXPECT_EQ(log->Args.value(2), 0);

    // The stored text ticks the box again.
    Host.Resources.Answer("ReportOptions", saved->Args.value(2));
    dialog.LoadOptions();
    QCheckBox box;
    dialog.LoadOptionValue("showcost", &box);
    EXPECT_TRUE(box.isChecked());

    // This dialog has no module ID. The logging override is still in force, yet the count stays at
    // 1, so a report without a module is not logged.
    TRowsDialog anonymous;
    anonymous.Run(2);
    EXPECT_EQ(Host.Resources.CallCount("LogReport"), 1);
}

TEST_F(ClassicReportDialogTest, OptionsOfExactly4096CharactersAreStoredLongerAreNot)
{
    TRowsDialog dialog;
    dialog.SetModuleID(30160);
    Host.Resources.Answer("ReportOptions", QString());
    dialog.LoadOptions();
    // The XML around an empty value is 43 characters long, so 4053 letters bring the text to
    // exactly 4096 and 4054 to 4097. If the stored form changes, this string has to change with it
    // or the limit is no longer hit exactly.
    const QString bare = "<report name=\"Row Listing\"><n></n></report>";
    TKalmoraReportDialog::WriteOptionText(dialog.OptionsRoot(), "n", QString(4096 - bare.size(), 'x'));
    dialog.SaveOptions();
    EXPECT_EQ(Host.Resources.CallCount("UpdateReportOptions"), 1);
    TKalmoraReportDialog::WriteOptionText(dialog.OptionsRoot(), "n", QString(4097 - bare.size(), 'x'));
    dialog.SaveOptions();
    // Still 1, the count of the first save: the longer text is not sent at all, neither cut nor in
    // part.
    EXPECT_EQ(Host.Resources.CallCount("UpdateReportOptions"), 1);
}

TEST_F(ClassicReportDialogTest, OptionListAllItemAndFaxRecipients)
{
    QComboBox combo;
    // The caption is put in angle brackets and carries -1 as its data, which sets it apart from
    // the IDs of real entries. With nothing else in the list the box ends up disabled.
    // GetItemAllDescription takes the brackets off again.
    TKalmoraReportDialog::AddItemAllToOptionList(&combo, "All Offices", true);
    EXPECT_EQ(combo.currentText(), "<All Offices>");
    EXPECT_EQ(combo.currentData(), -1);
    EXPECT_FALSE(combo.isEnabled());
    TRowsDialog dialog;
    EXPECT_EQ(dialog.GetItemAllDescription(combo.currentText()), "All Offices");
    EXPECT_EQ(TKalmoraReportDialog::GetFarBackDate(), QDate(1900, 1, 1));

    auto *rows = new TMemTable;
    rows->FieldDefs().Add(QStringLiteral("RECIPIENT_NAME"), ftString, 40);
    rows->FieldDefs().Add(QStringLiteral("FAX"), ftString, 20);
    rows->FieldDefs().Add(QStringLiteral("CONTACT_ID"), ftInteger);
    rows->CreateDataSet();
    rows->AppendRecord({QStringLiteral("Dr. Ames"), QStringLiteral("9055550142"), 4});
    rows->AppendRecord({QStringLiteral("Dr. Berg"), QStringLiteral("9055550143"), 7});
    Host.Resources.Answer("FaxRecipientList", QVariant(), rows);
    // The rows become Name=Number lines joined by CR LF, with none after the last. ContactID is
    // left at the last row read, 7 and not 4.
    EXPECT_EQ(dialog.GetFaxRecipients(12, 1), "Dr. Ames=9055550142\r\nDr. Berg=9055550143");
    EXPECT_EQ(dialog.FaxEntity().ContactID, 7);
    // A zero as the first argument returns nothing without asking the server, which is why the
    // call count below is still 1.
    EXPECT_TRUE(dialog.GetFaxRecipients(0, 1).isEmpty());
    EXPECT_EQ(Host.Resources.CallCount("FaxRecipientList"), 1);
}

TEST_F(ClassicReportDialogTest, EmailSendsEachBatchAsPdfAndSaysWhenThereIsNoRecipient)
{
    TTestSmtpServer server;
    // Points the mail client to the certificate file of the local server. The path is copied into
    // the function, so it does not depend on a temporary.
    const TSeamOverride certificates(KalmoraReportSeams::SMTPCAFile,
                                     std::function([file = server.CAFile()] { return file; }));
    // Builds a new table on each call, because the settings are answered twice and each answer is
    // handed a table of its own. The port is taken from the running server, as it is not a fixed
    // number.
    auto settings = [&server] {
        auto *t = new TMemTable;
        for (const char *f : {"SMTP_HOST", "SMTP_PORT", "SMTP_SSL_TYPE", "SMTP_USERNAME", "SMTP_PASSWORD"})
            t->FieldDefs().Add(QString::fromLatin1(f), ftString, 40);
        t->CreateDataSet();
        t->AppendRecord({QStringLiteral("localhost"), server.Port(), QStringLiteral("N"), QString(), QString()});
        return t;
    };
    QList<QStringList> errors;
    const TSeamOverride shown(KalmoraReportSeams::EmailErrorShown,
                              std::function([&errors](const QString &A, const QString &B, const QString &C) {
                                  errors << QStringList{A, B, C};
                              }));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("Rows.pdf");

    Host.Resources.Answer("GlobalSettings", QVariant(), settings());
    TRowsDialog dialog;
    dialog.SetModuleID(30160);
    dialog.SetEmailInfo("Dr. Ames", "Ames Clinic", QString(), "ames@doc.test", "front@clinic.test", "Front Desk",
                        "Row Listing", "Header", "Footer", pdf);
    dialog.UpdatePrintStyle();
    ASSERT_TRUE(dialog.actEmail->isEnabled());
    {
        // The braces end the logging override right after this e-mail, so the second dialog
        // further down runs without it.
        const TSeamOverride logged(KalmoraReportSeams::RecordViewLog, std::function([] { return true; }));
        dialog.actEmail->trigger();
    }
    const TFakeCall *log = Host.Resources.LastCall("LogReport");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Args.value(2), 4) << "an e-mail is logged as mode 4";
    ASSERT_EQ(server.Messages.size(), 1u);
    const TTestMail &m = server.Messages[0];
    EXPECT_EQ(m.EnvelopeTo, QStringList{"ames@doc.test"}); // CC alone becomes To
    EXPECT_TRUE(m.Text().startsWith("Dear Dr. Ames,"));
    ASSERT_EQ(m.Attachments().size(), 1u);
    EXPECT_EQ(m.Attachments()[0].FileName, "Rows.pdf");
    // The PDF is only a working file for the attachment and is gone once the mail has been sent.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(dialog.property("ModalResult").toInt(), 1);

    Host.Resources.Answer("GlobalSettings", QVariant(), settings());
    TRowsDialog nobody;
    nobody.SetEmailInfo("", "Ames Clinic", "", "", "front@clinic.test", "Front Desk", "Row Listing", "", "", pdf);
    nobody.EmailAction();
    // The count is still 1, so nothing reached the server for the dialog without addresses. The
    // failure is reported once, with the addressee's name added to the message.
    EXPECT_EQ(server.Messages.size(), 1u);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], (QStringList{"Email Invoice Notification",
                                      "Code #-9002: Failed to email invoice notification(s)! to Ames Clinic",
                                      "The email has no recipient."}));

    // No mail server: the account is incomplete.
    int code = 0;
    QString message;
    // The account is read from the entity passed in, so the complete settings answered earlier do
    // not help an empty one. The failure comes back through code and message and not through the
    // error seam.
    nobody.SendEmail(TEmailEntity{}, code, message);
    EXPECT_EQ(code, -9000);
    EXPECT_EQ(message, "The Email Account settings are incomplete!");
}

TEST_F(ClassicReportDialogTest, AFailedSendIsATaskDialogMessage)
{
    auto *settings = new TMemTable;
    for (const char *f : {"SMTP_HOST", "SMTP_PORT", "SMTP_SSL_TYPE", "SMTP_USERNAME", "SMTP_PASSWORD"})
        settings->FieldDefs().Add(QString::fromLatin1(f), ftString, 40);
    settings->CreateDataSet();
    // No server is needed here: the missing recipient is found before a connection to this port
    // would matter.
    settings->AppendRecord({QStringLiteral("localhost"), QStringLiteral("25"), QStringLiteral("N"), QString(), QString()});
    Host.Resources.Answer("GlobalSettings", QVariant(), settings);
    TRowsDialog nobody;
    nobody.SetEmailInfo("", "Ames Clinic", "", "", "front@clinic.test", "Front Desk", "Row Listing", "", "", "");
    nobody.EmailAction();
    // With no override for the error display, the failure goes to the host's task dialog, recorded
    // as title, main text and detail separated by bars.
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{"Email Invoice Notification|Code #-9002: Failed to email invoice notification(s)! to Ames "
                          "Clinic|The email has no recipient."});
}

TEST_F(ClassicReportDialogTest, FaxFilesNotKeptGoToTheUsersPrivateFolder)
{
    auto *settings = new TMemTable;
    for (const char *f : {"FAX_DESTINATION_DOMAIN", "FROM_ADDRESS", "ARCHIVE_FAXES", "FAX_DIRECTORY"})
        settings->FieldDefs().Add(QString::fromLatin1(f), ftString, 64);
    settings->CreateDataSet();
    // Archiving is off and the directory is blank, so the folder cannot come from the settings and
    // has to be the fallback.
    settings->AppendRecord({QStringLiteral("faxes.test"), QStringLiteral("fax@clinic.test"), QStringLiteral("N"), QString()});
    Host.Resources.Answer("FaxSettings", QVariant(), settings);
    TRowsDialog dialog;
    dialog.LoadFaxSettings();
    const QString folder = dialog.FaxEntity().ArchivePath;
    EXPECT_EQ(folder, ViewedDocumentsFolder());
    EXPECT_NE(QDir(folder).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    // The three bits together must be off: others may neither read nor write the folder, and the
    // group may not read it, as faxes hold patient documents.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
}

TEST_F(ClassicReportDialogTest, TheCoverPageWaitKeepsTheWindowResponsive)
{
    QTemporaryDir dir;
    TRowsDialog dialog;
    dialog.FaxEntity().CoverFile = dir.filePath("FaxCover.pdf");
    // Written by an event of the window while the dialog waits: a blocked
    // window would only see it after the wait.
    QTimer::singleShot(20, &dialog, [&] {
        // The painter is declared after the writer and so destroyed first, which finishes the PDF
        // before the writer goes. By the time the waiting loop looks again, the file is complete.
        QPdfWriter writer(dialog.FaxEntity().CoverFile);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Cover"));
    });
    EXPECT_EQ(dialog.WaitForCoverPage(10000), 1);
    EXPECT_EQ(dialog.WaitForCoverPage(0), 1) << "an existing cover needs no wait";
}

TEST_F(ClassicReportDialogTest, ExportWritesTheRowsClosesWithOkAndLogsModeThree)
{
    QTemporaryDir dir;
    QStringList proposed;
    const QString file = dir.filePath("ROWS.CSV");
    // The factory's function refers to file and proposed by reference, so both are declared before
    // the override. The writer it creates is passed on to the dialog and not deleted here.
    const TSeamOverride writers(KalmoraReportSeams::ExportWriterFactory,
                                std::function([&]() -> TKalmoraExportFileWriter * {
                                    auto *w = new ClassicReportDialogTestLocal::TChosenWriter;
                                    w->Chosen = file;
                                    w->Proposed = &proposed;
                                    return w;
                                }));
    const TSeamOverride logged(KalmoraReportSeams::RecordViewLog, std::function([] { return true; }));
    ClassicReportDialogTestLocal::TExportDialog dialog;
    dialog.SetModuleID(30160);
    // The box has to be ticked before UpdatePrintStyle, otherwise the style stays at Print and the
    // same button would start a report run instead of the export.
    dialog.chkExport->setChecked(true);
    dialog.UpdatePrintStyle();
    ASSERT_EQ(dialog.PrintStyle(), psExportFile);
    dialog.actPrint->trigger();
    // The proposal is built from the batch's report name, Rows, and not from the window title, Row
    // Listing Options.
    EXPECT_EQ(proposed, QStringList{"Rows.CSV"});
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains("\"Ann\""));
    EXPECT_TRUE(Loaded.isEmpty()); // no template for an export
    EXPECT_EQ(dialog.property("ModalResult").toInt(), 1);
    const TFakeCall *log = Host.Resources.LastCall("LogReport");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->Args.value(2), 3);
}

TEST_F(ClassicReportDialogTest, DesignerOnlyInTheDebugStateSavesTheTemplateAndKeepsTheDialogOpen)
{
    TRowsDialog plain;
    plain.UpdatePrintStyle();
    EXPECT_FALSE(plain.actDesigner->isEnabled());

    // Set only after the first dialog has been checked, so the same steps give a disabled designer
    // before it and an enabled one after.
    const TSeamOverride debug(KalmoraReportSeams::DebugState, std::function([] { return true; }));
    TRowsDialog dialog;
    QList<TReportState> states;
    // Runs in place of the designer window, while the dialog is still in its designing state, so
    // the state and the save are seen from inside the call.
    const TSeamOverride designerWindow(KalmoraReportSeams::Designer, std::function([&](TKalmoraReportDialog *ADialog) {
        states << ADialog->ReportState();
        // The designer it opens adds on A4, portrait, in Arial, and offers every kind.
        std::unique_ptr<TKReportDesigner> designer(ADialog->CreateDesigner(nullptr));
        EXPECT_EQ(designer->Defaults().Paper, QStringLiteral("A4"));
        EXPECT_FALSE(designer->Defaults().Landscape);
        EXPECT_EQ(designer->Defaults().FontName, QStringLiteral("Arial"));
        for (TKDesignerObject kind : {TKDesignerObject::Check, TKDesignerObject::Rich, TKDesignerObject::CrossTab,
                                      TKDesignerObject::DBCrossTab, TKDesignerObject::PdfPage})
            EXPECT_TRUE(designer->ObjectAvailable(kind)) << TKReportDesigner::ObjectCaption(kind).toStdString();
        EXPECT_TRUE(designer->ObjectText(TKDesignerObject::Text).contains(QLatin1String("font=\"Arial\"")));
        ADialog->ReportDesignerSaveReport("<report version=\"1\"/>");
    }));
    dialog.UpdatePrintStyle();
    ASSERT_TRUE(dialog.actDesigner->isEnabled());
    dialog.actDesigner->trigger();
    EXPECT_EQ(states, QList<TReportState>{irsDesigning});
    // Seen fills only when a batch is printed or previewed, so an empty list shows that designing
    // goes through neither.
    EXPECT_TRUE(dialog.Seen.isEmpty());
    EXPECT_EQ(dialog.FindParam("IsDeveloppingMode")->Value, true);
    const TFakeCall *saved = Host.Resources.LastCall("SaveReport");
    ASSERT_TRUE(saved);
    // The edited template is saved as bytes under the batch's own name, Rows, and not under the
    // name of the whole report.
    EXPECT_EQ(saved->Args, (QVariantList{"Rows", QByteArray("<report version=\"1\"/>")}));
    EXPECT_EQ(dialog.ReportState(), irsNone);
    EXPECT_TRUE(dialog.actPrint->isEnabled());
    // An invalid property means that no result was ever set, so the dialog is still open, with
    // Print enabled again.
    EXPECT_FALSE(dialog.property("ModalResult").isValid());
}

// Each way a run's output can fail (the printer refuses the job, a mail has
// no recipient, the fax is never sent) is told and leaves the dialog open:
// nothing saved or logged as done, and the buttons as they were for another
// try. A run whose output went closes with OK.
TEST_F(ClassicReportDialogTest, AFailedPrintMailOrFaxIsToldAndKeepsTheDialogOpen)
{
    QTemporaryDir dir;
    const TSeamOverride logged(KalmoraReportSeams::RecordViewLog, std::function([] { return true; }));
    // Takes the pause out of the ten tries for the cover page, so the fax case fails at once
    // instead of waiting between them.
    const TSeamOverride cover(KalmoraReportSeams::FaxCoverDelay, std::function([] { return 0; }));
    const struct
    {
        const char *Name;
        // True where the failure has to come from the dialog's own output code, which the
        // fixture's recording function would otherwise replace.
        bool RealOutput;
        std::function<void(TRowsDialog &)> Run;
        const char *Told;
    } cases[] = {
        {"a page range past the last page", true,
         [](TRowsDialog &d) {
             d.rbxPageNumber->setChecked(true);
             // The report has a single page, so a range of 99 leaves nothing to print and the job
             // fails without needing a real printer.
             d.edtPageNumbers->setText(QStringLiteral("99"));
             d.UpdatePrintStyle();
             d.actPrint->trigger();
         },
         "Print|The report could not be printed.|Check the printer and try again."},
        {"a mail without a recipient", false,
         [](TRowsDialog &d) {
             d.SetEmailInfo("", "Ames Clinic", "", "", "front@clinic.test", "Front Desk", "Row Listing", "", "", "");
             d.UpdatePrintStyle();
             d.EmailAction();
         },
         "Email Invoice Notification|Code #-9002: Failed to email invoice notification(s)! to Ames Clinic|The email "
         "has no recipient."},
        {"a fax without its cover page", false,
         [&dir](TRowsDialog &d) {
             d.SetFaxKey(QStringLiteral("fax@clinic.example"));
             d.FaxEntity().ArchivePath = dir.path() + QLatin1Char('/');
             // This file is never written, so each try to find a valid cover page fails and the
             // fax is given up.
             d.FaxEntity().CoverFile = dir.filePath(QStringLiteral("FaxCover.pdf"));
             d.UpdateActions();
             d.cbxPrinters->setCurrentIndex(d.cbxPrinters->findData(QStringLiteral("@QVFAX")));
             d.UpdatePrintStyle();
             d.FaxEntity().Verified = true;
             d.actPrint->trigger();
         },
         "Fax Cover Page|Failed to create a valid fax cover page after trying 10 times!|No fax will be sent."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *settings = new TMemTable;
        for (const char *f : {"SMTP_HOST", "SMTP_PORT", "SMTP_SSL_TYPE", "SMTP_USERNAME", "SMTP_PASSWORD"})
            settings->FieldDefs().Add(QString::fromLatin1(f), ftString, 40);
        settings->CreateDataSet();
        settings->AppendRecord({QStringLiteral("localhost"), QStringLiteral("25"), QStringLiteral("N"), QString(), QString()});
        Host.Resources.Answer("GlobalSettings", QVariant(), settings);
        Host.Resources.Messages.clear();
        // The host is shared by the three cases and its counts add up, so each case compares with
        // the counts from just before its own run.
        const int saved = Host.Resources.CallCount("UpdateReportOptions"), logs = Host.Resources.CallCount("LogReport");
        // Held by a pointer outside the if so that the override lasts to the end of this pass; a
        // plain local inside the braces would end before the dialog runs. The empty function it
        // sets leaves the output to the dialog itself.
        std::unique_ptr<TSeamOverride> realOutput;
        if (c.RealOutput)
            realOutput = std::make_unique<TSeamOverride>(KalmoraReportSeams::Output,
                                                         std::function<void(TKalmoraReportDialog *, int)>());
        TRowsDialog dialog;
        dialog.SetModuleID(30160);
        c.Run(dialog);
        EXPECT_EQ(Host.Resources.Messages.join(u'\n').toStdString(), c.Told);
        EXPECT_FALSE(dialog.property("ModalResult").isValid()) << "the dialog stays open";
        EXPECT_EQ(Host.Resources.CallCount("UpdateReportOptions"), saved) << "nothing saved as done";
        EXPECT_EQ(Host.Resources.CallCount("LogReport"), logs) << "nothing logged as output";
        // The buttons are worked out anew before the check, so Print must be enabled by the state
        // the failed run left behind.
        dialog.UpdateActions();
        EXPECT_TRUE(dialog.actPrint->isEnabled()) << "Print is there for another try";
    }

    // The control: a print that went closes the dialog.
    TRowsDialog dialog;
    dialog.SetModuleID(30160);
    dialog.UpdatePrintStyle();
    dialog.actPrint->trigger();
    // Outputs is not cleared after the loop, so a single entry also shows that none of the failed
    // runs reached the recorded output.
    EXPECT_EQ(Outputs, QList<int>{1});
    EXPECT_EQ(dialog.property("ModalResult").toInt(), 1);
}
