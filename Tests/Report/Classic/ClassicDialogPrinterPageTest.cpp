// The classic report dialogs' printer page, template functions, export retry
// box, fax file names and payor list, with printers and resources of the test.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "DB.h"
#include "Classic/KalmoraReportDialog.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/KalmoraReportOptions.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "ReportEngine.h"
#include "ReportFunctions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QFocusEvent>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace ClassicDialogPrinterPageTestLocal {

// The band's dataset and the field expression both use the name List, so it must match the name
// under which PrepareData adds its table.
const QByteArray ListTemplate = R"(<report version="1" name="List">
  <page paper="Letter"><data name="Detail" dataset="List" height="8"><text name="Name" left="0" top="0" width="60" height="6">[List.NAME]</text></data></page>
</report>)";

// A small concrete dialog: it supplies the names, the number of batches and a table of two
// records, and leaves everything else to the base class.
class TListDialog : public TKalmoraReportDialog
{
public:
    using TKalmoraReportDialog::TKalmoraReportDialog;
    // Open to the tests, which raise it to see how several batches change the fax file names.
    int Batches = 1;
    QString ReportName(int ABatchIndex) override
    {
        // A negative index asks for the title of the report as a whole; batch indexes get the name
        // that the template source and the fax files use.
        return ABatchIndex < 0 ? QStringLiteral("List Report") : QStringLiteral("List");
    }
    int BatchCount() override { return Batches; }
    // Adds the table before calling the base class, so the data is in place when the base does its
    // own preparation. The fields must be defined before CreateDataSet, and records can be
    // appended only after it.
    bool PrepareData(int AMode) override
    {
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        t->CreateDataSet();
        t->AppendRecord({QStringLiteral("Ann")});
        t->AppendRecord({QStringLiteral("Bo")});
        AddDataSet(QStringLiteral("List"), t);
        return TKalmoraReportDialog::PrepareData(AMode);
    }
};

// Builds a printer description for the scripted list. Port and current bin are derived from the
// arguments, so the tests can predict both.
TKalmoraPrinterInfo Printer(const char *AName, const QStringList &APapers, const QList<QPair<QString, int>> &ABins,
                            bool ADefault = false)
{
    TKalmoraPrinterInfo p;
    p.Name = QString::fromLatin1(AName);
    p.Port = QStringLiteral("ipp://printers.test/") + p.Name;
    p.Papers = APapers;
    p.Bins = ABins;
    // The last bin counts as the current one, so a dialog that simply took the first would be
    // caught: trays 1 and 2 give 2. A printer without bins gets -1.
    p.CurrentBin = ABins.isEmpty() ? -1 : ABins.last().second;
    p.IsDefault = ADefault;
    return p;
}

// Replaces printers, templates and output for the life of each test, so no result depends on the
// machine's own printers. Dialogs are created inside the tests, after these replacements are in
// place.
class ClassicDialogPrinterPageTest : public ::testing::Test
{
protected:
    void SetUp() override { Host.Resources.SignInWith({{30160, 0x8000}}); }
    // Picks an entry by its visible text. A missing text fails the test, but ASSERT_GE leaves just
    // this helper, so the test itself runs on with the old choice.
    static void Choose(QComboBox *ACombo, const QString &AText)
    {
        const int at = ACombo->findText(AText);
        ASSERT_GE(at, 0) << AText.toStdString();
        ACombo->setCurrentIndex(at);
    }
    TScreenHost Host;
    // Holds a copy of the options for every printout in mode 1; other modes leave it untouched.
    QList<TKPrintOptions> Printed;
    // The three differ on purpose: Plotter has no bins, Laser is the default without being first,
    // and Wide lacks A4 but shares Legal with Laser.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               return QList<TKalmoraPrinterInfo>{
                                   Printer("Plotter", {QStringLiteral("Letter"), QStringLiteral("A4")}, {}),
                                   Printer("Laser",
                                           {QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4")},
                                           {{QStringLiteral("Tray 1"), 1}, {QStringLiteral("Tray 2"), 2}}, true),
                                   Printer("Wide", {QStringLiteral("Legal"), QStringLiteral("A3")},
                                           {{QStringLiteral("Manual"), 4}}),
                               };
                           })};
    // Only the name List has a template; another name gets empty bytes.
    TSeamOverride Templates{KalmoraReportSeams::TemplateSource, std::function([](const QString &AName) {
                                return AName == QLatin1String("List") ? ListTemplate : QByteArray();
                            })};
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             if (AMode == 1)
                                 Printed << ADialog->PrintOptions();
                         })};
};

// The save dialog answers the test's file; writing fails when it names a
// missing folder, and the retry box is answered Cancel.
class TRefusedWriter : public TKalmoraExportFileWriter
{
public:
    QString Chosen;
    // Points to a list owned by the test, because the writer is made by a factory and the test
    // keeps no hold on it. Both this and Retries must be set before use, as they are dereferenced
    // unchecked.
    QList<int> *Filters = nullptr;
    QStringList *Retries = nullptr;

protected:
    // Records which filter the save dialog would open on and answers with the prepared path,
    // showing no window.
    QString ChooseFile(const QString &, const QString &, int AFilterIndex, const QString &) override
    {
        *Filters << AFilterIndex;
        return Chosen;
    }
    bool AskOverwrite(const QString &) override { return true; }
    void ShowError(const QString &) override {}
    // Keeps the question for the test and answers no, so a failed write leads to a single question
    // and not to another attempt.
    bool AskRetry(const QString &AText) override
    {
        *Retries << AText;
        return false;
    }
    void OpenFile(const QString &) override {}
};

// The list dialog turned into one that can export without printing, with a single comma-separated
// line as its content.
class TExportingDialog : public TListDialog
{
public:
    TExportingDialog()
    {
        setWindowTitle(QStringLiteral("General Ledger Summary Options"));
        SetExportWithoutPrint(true);
    }
    // Makes a new list on every call and keeps no pointer to it.
    QStringList *GetExportList() override { return new QStringList{QStringLiteral("\"A\",\"1\"")}; }
};

} // namespace ClassicDialogPrinterPageTestLocal

using ClassicDialogPrinterPageTest = ClassicDialogPrinterPageTestLocal::ClassicDialogPrinterPageTest;
using TListDialog = ClassicDialogPrinterPageTestLocal::TListDialog;

TEST_F(ClassicDialogPrinterPageTest, CopiesCollationPagesAndOrderReachThePrintout)
{
    TListDialog dialog;
    // Laser is second in the list, so it is chosen for being the default printer and not for its
    // position.
    EXPECT_EQ(dialog.cbxPrinters->currentText(), QStringLiteral("Laser"));
    EXPECT_EQ(dialog.lblPort->text(), QStringLiteral("ipp://printers.test/Laser"));
    EXPECT_TRUE(dialog.chkCollate->isChecked());
    EXPECT_FALSE(dialog.chkCollate->isEnabled()) << "one copy";
    EXPECT_FALSE(dialog.rbxCurrentPage->isEnabled());
    // A spin edit of whole copies: typing a sign or a letter changes nothing.
    struct
    {
        const char *Typed;
        int Copies;
        bool Collate;
    } cases[] = {{"abc", 1, false}, {"-", 1, false}, {"0", 1, false}, {"1", 1, false}, {"2", 2, true}, {"3", 3, true}};
    // Typed letters and a lone sign are refused, and 0 lies below the minimum of 1, so those cases
    // stay at one copy. Collating needs at least two copies, which is why the box opens at 2.
    for (const auto &c : cases) {
        // Every case starts from 1 with the text selected, so the typed keys replace the number
        // and do not extend the previous one.
        dialog.edtCopies->setValue(1);
        dialog.edtCopies->selectAll();
        QTest::keyClicks(dialog.edtCopies, QString::fromLatin1(c.Typed));
        dialog.ApplyPrintOptions();
        EXPECT_EQ(dialog.PrintOptions().Copies, c.Copies) << c.Typed;
        EXPECT_EQ(dialog.chkCollate->isEnabled(), c.Collate) << c.Typed;
    }
    EXPECT_EQ(dialog.edtCopies->minimum(), 1);

    dialog.edtCopies->setValue(1);
    // Entering the page edit chooses "Pages:"; clicking "All" afterwards keeps "All".
    EXPECT_TRUE(dialog.rbxAllPages->isChecked());
    // The dialog is never shown and cannot take real focus, so the event is sent straight to the
    // edit.
    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog.edtPageNumbers, &enter);
    EXPECT_TRUE(dialog.rbxPageNumber->isChecked());
    dialog.rbxAllPages->setChecked(true);
    dialog.ApplyPrintOptions();
    // Choosing all pages is expressed as an empty page list.
    EXPECT_TRUE(dialog.PrintOptions().PageNumbers.isEmpty());
    QCoreApplication::sendEvent(dialog.edtPageNumbers, &enter);
    dialog.edtPageNumbers->setText(QStringLiteral("2-3"));
    Choose(dialog.cbxOrder, QStringLiteral("Back to Front"));
    Choose(dialog.cbxDuplex, QStringLiteral("Simplex"));
    ASSERT_TRUE(dialog.Run(1));
    ASSERT_EQ(Printed.size(), 1);
    // The bin was not chosen in this test: tray 2 is the printer's current bin, taken over by the
    // dialog.
    const TKPrintOptions &o = Printed[0];
    EXPECT_EQ(o.PrinterName, QStringLiteral("Laser"));
    EXPECT_EQ(o.Duplex, 3);
    EXPECT_EQ(o.Bin, 2);
    EXPECT_EQ(o.BinName, QStringLiteral("Tray 2"));
    // From 5 pages the range 2-3 is kept and reversed. The sequence counts from 0, so pages 3 and
    // 2 appear as 2 and 1.
    EXPECT_EQ(ReportPrintSequence(5, o), (std::vector<int>{2, 1})) << "pages 3 then 2";
}

TEST_F(ClassicDialogPrinterPageTest, PapersFollowThePrinterAndThePrintMode)
{
    TListDialog dialog;
    EXPECT_EQ(dialog.cbxPageSize->currentText(), QStringLiteral("Default"));
    EXPECT_FALSE(dialog.cbxPageSize->isEnabled());
    // isHidden is asked because the dialog is never shown; isVisible would be false for every
    // control in it.
    EXPECT_FALSE(dialog.gbxTraySelection->isHidden());
    EXPECT_EQ(dialog.cbxPaperSources->currentText(), QStringLiteral("Tray 2")) << "the printer's current bin";

    // Any mode but Default offers the papers, starting on A4.
    Choose(dialog.cbxPrintMode, QStringLiteral("Join small pages"));
    // Setting the index in code does not emit the combo box's activated signal, so the click
    // handler is called by hand.
    dialog.cbxPrintModeClick();
    EXPECT_TRUE(dialog.cbxPageSize->isEnabled());
    EXPECT_EQ(dialog.cbxPageSize->currentText(), QStringLiteral("A4"));
    // Legal is offered by Laser and Wide but not by Plotter, so the two printer changes below meet
    // both outcomes.
    Choose(dialog.cbxPageSize, QStringLiteral("Legal"));

    // A printer with Legal keeps it; one without goes back to Default and,
    // without bins, hides the paper source.
    Choose(dialog.cbxPrinters, QStringLiteral("Wide"));
    EXPECT_EQ(dialog.cbxPageSize->currentText(), QStringLiteral("Legal"));
    EXPECT_EQ(dialog.cbxPaperSources->currentText(), QStringLiteral("Manual"));
    Choose(dialog.cbxPrinters, QStringLiteral("Plotter"));
    EXPECT_EQ(dialog.cbxPageSize->currentText(), QStringLiteral("Default"));
    EXPECT_TRUE(dialog.gbxTraySelection->isHidden());

    Choose(dialog.cbxPrintMode, QStringLiteral("Default"));
    dialog.cbxPrintModeClick();
    EXPECT_FALSE(dialog.cbxPageSize->isEnabled());

    // What the printer's own dialog set for duplex shows in the list.
    const TSeamOverride properties(KalmoraReportSeams::PrinterPropertiesDialog,
                                   std::function([](QPrinter &, int &ADuplex) {
                                       // Answers for the printer's own dialog: the setting goes
                                       // back through the reference, and true reports that the
                                       // dialog was accepted. Short-side duplex is listed as
                                       // "Horizontal".
                                       ADuplex = QPrinter::DuplexShortSide;
                                       return true;
                                   }));
    dialog.UpdateActions();
    dialog.actConfigExecute();
    EXPECT_EQ(dialog.cbxDuplex->currentText(), QStringLiteral("Horizontal"));
}

TEST_F(ClassicDialogPrinterPageTest, TemplateFunctionsAnswerThroughTheReportHelpers)
{
    const TSeamOverride resources(KalmoraReportSeams::ResourcesFactory,
                                  std::function([]() -> TKalmoraCustomReportResources * {
                                      return new ReportJobSupport::TScriptedResources;
                                  }));
    TListDialog dialog;
    const auto &functions = dialog.Report()->Functions().Items();
    EXPECT_EQ(functions.size(), 18u);
    // Looked up in lower case here and called in upper and mixed case below, so function names
    // must match regardless of case.
    ASSERT_TRUE(dialog.Report()->Functions().Find(QStringLiteral("richtexttoplaintext")));

    // The blank line in the street must vanish from the results and leave no empty line or doubled
    // comma.
    const QString street = QStringLiteral("Suite 4\n12 Main Street\n\nBuilding B");
    // Two street lines are allowed, so the first stays alone and the remaining ones are joined by
    // a comma; city and state follow on a line of their own.
    const QString two = dialog.CallTemplateFunction(QStringLiteral("GetAddress"),
                                                    {street, QStringLiteral("Springfield"), QStringLiteral("IL"),
                                                     QString(), 2, 2})
                            .toString();
    EXPECT_EQ(two, QStringLiteral("Suite 4\r\n12 Main Street, Building B\r\nSpringfield, IL"));
    // The same address with 0 as the last argument comes out as a single line, with commas where
    // the line breaks were.
    const QString one = dialog.GetAddress(street, QStringLiteral("Springfield"), QStringLiteral("IL"), QString(), 2, 0);
    EXPECT_FALSE(one.contains(u'\n')) << one.toStdString();
    EXPECT_TRUE(one.startsWith(QStringLiteral("Suite 4, 12 Main Street, Building B, Springfield")));
    // Medium grey already counts as too dark, while white does not.
    EXPECT_TRUE(dialog.CallTemplateFunction(QStringLiteral("COLORTOODARK"), {0x808080}).toBool());
    EXPECT_FALSE(dialog.CallTemplateFunction(QStringLiteral("ColorTooDark"), {0xFFFFFF}).toBool());
    EXPECT_EQ(dialog.CallTemplateFunction(QStringLiteral("RichTextToPlainText"),
                                          {QStringLiteral("{\\rtf1\\ansi Hello \\b world\\b0}")})
                  .toString()
                  .trimmed(),
              QStringLiteral("Hello world"));

    // DataField reads the dialog's own datasets, by name in any case.
    auto *list = new TMemTable;
    list->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    list->CreateDataSet();
    list->AppendRecord({QStringLiteral("Ann")});
    list->AppendRecord({QStringLiteral("Bo")});
    dialog.AddDataSet(QStringLiteral("List"), list);
    // Record numbers start at 1, so 2 reads "Bo". The dataset is found as "list" although it was
    // added as "List".
    EXPECT_EQ(dialog.CallTemplateFunction(QStringLiteral("DataField"), {QStringLiteral("list"), 2, QStringLiteral("NAME")})
                  .toString(),
              QStringLiteral("Bo"));
    // The four misses are record 0, record 3 of a table of two, an unknown dataset and an unknown
    // field. Each must give an invalid variant and not an error.
    for (const QVariantList &args : {QVariantList{QStringLiteral("List"), 0, QStringLiteral("NAME")},
                                     QVariantList{QStringLiteral("List"), 3, QStringLiteral("NAME")},
                                     QVariantList{QStringLiteral("Nope"), 1, QStringLiteral("NAME")},
                                     QVariantList{QStringLiteral("List"), 1, QStringLiteral("NOPE")}})
        EXPECT_FALSE(dialog.CallTemplateFunction(QStringLiteral("DataField"), args).isValid()) << args.value(1).toInt();
}

TEST_F(ClassicDialogPrinterPageTest, AnExportThatCannotBeWrittenAsksAgainAndLeavesPrintAndCancelWorking)
{
    QTemporaryDir dir;
    // The folder "missing" is never created, so opening this file for writing fails on any
    // machine.
    const QString chosen = dir.filePath(QStringLiteral("missing/KMGLSUM.TXT"));
    QList<int> filters;
    QStringList retries;
    const TSeamOverride writers(KalmoraReportSeams::ExportWriterFactory,
                                std::function([&]() -> TKalmoraExportFileWriter * {
                                    // The factory wires a new writer to the test's own path and
                                    // lists, which are declared before the dialog and so outlive
                                    // it.
                                    auto *writer = new ClassicDialogPrinterPageTestLocal::TRefusedWriter;
                                    writer->Chosen = chosen;
                                    writer->Filters = &filters;
                                    writer->Retries = &retries;
                                    return writer;
                                }));
    {
        ClassicDialogPrinterPageTestLocal::TExportingDialog dialog;
        dialog.SetExportFileName(QStringLiteral("KMGLSUM.TXT"));
        // The print style is worked out again once the export file name is set; the check below
        // makes sure that the print action will export.
        dialog.UpdatePrintStyle();
        ASSERT_EQ(dialog.PrintStyle(), psExportFile);
        dialog.actPrint->trigger();
        EXPECT_EQ(filters, QList<int>{2}) << "a text file opens on the text filter";
        // Asserted before the element is read, since an empty list would make the next line index
        // out of range.
        ASSERT_EQ(retries.size(), 1);
        EXPECT_EQ(retries[0], QStringLiteral("File \"%1\" is opened. \rPlease close it and try again later. ").arg(chosen));
        // No ModalResult has been set, so the refused export has not closed the dialog, and both
        // actions must still be usable.
        EXPECT_FALSE(dialog.property("ModalResult").isValid()) << "the dialog stays open";
        EXPECT_TRUE(dialog.actPrint->isEnabled());
        EXPECT_TRUE(dialog.actCancel->isEnabled());
    }
}

TEST_F(ClassicDialogPrinterPageTest, FaxFilesAreNumberedOnlyForSeveralBatchesAndPayorsComeOnDemand)
{
    // A fixed clock makes the file names predictable: 13 December 2026 at 01:02:03.004 becomes
    // 20261213010203004.
    const TSeamOverride clock(KalmoraReportSeams::Clock,
                              std::function([] { return QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3, 4)); }));
    TListDialog dialog;
    EXPECT_TRUE(dialog.GetFaxDetailFileName().endsWith(QStringLiteral("/Detail_List20261213010203004.pdf")));
    // With a second batch the name gains a three-digit number, which starts at 000.
    dialog.Batches = 2;
    EXPECT_TRUE(dialog.GetFaxDetailFileName().endsWith(QStringLiteral("/Detail000_List20261213010203004.pdf")));
    EXPECT_EQ(dialog.CountAttachmentPages(), -1) << "nothing attached";

    Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Acme Insurance=41\r\nBlue Shield=42"));
    QComboBox payors;
    QStringList items{QStringLiteral("<All Payors>=-1")};
    // The combo box starts with the "all" entry alone, and SetPayorList then adds the contacts to
    // the box and to the string list together.
    TKalmoraReportDialog::FillOptionList(&payors, items);
    dialog.SetPayorList(&payors, items);
    EXPECT_EQ(items, (QStringList{QStringLiteral("<All Payors>=-1"), QStringLiteral("Acme Insurance=41"),
                                  QStringLiteral("Blue Shield=42")}));
    EXPECT_EQ(payors.count(), 3);
    EXPECT_EQ(payors.currentData().toInt(), -1) << "the choice stays";
    // The contacts are requested with the single argument "PA".
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("Contact"))->Args, QVariantList{QStringLiteral("PA")});
    // Filled once: a list with more than one line is left alone.
    dialog.SetPayorList(&payors, items);
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("Contact")), 1);
}
