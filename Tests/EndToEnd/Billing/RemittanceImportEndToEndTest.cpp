// The 835 remittance import from the Actions menu against the demo: the
// insurer pays two of Harold Evans's three claimed services by their line
// control numbers; the payment, the write-offs and the patient's part land on
// the charge lines they name.
#include "Billing/KalmoraEDI835RemittanceDialogModule.h"
#include "Billing/KalmoraEDI835SelectPayorDialog.h"
#include "../Report/ReportEndToEndSupport.h"
#include "ClientEndToEnd.h"
#include "DemoPayorRemittance.h"
#include "Classic/KalmoraEDI835RemittanceReport.h"
#include "Classic/KalmoraReportDialog.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "KalmoraX12.h"
#include "ModalSteps.h"
#include "Variants.h"
#include "X12ThirdPartyReader.h"

#include "Calendar/OrbelCalendars.h"
#include "Shell/KalmoraProgressWaitDialog.h"
#include "Editors/OrbelButtonEdit.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace RemittanceImportEndToEndLocal {

// The demo claim's charge lines (Summit Ridge Health 275 twice, Heritage
// Senior Plan 276 once).
constexpr int Evaluation = 910010, Exercise = 910020, Manual = 910030;

// The body holds the segments between the envelope segments, which DemoPayorRemittance supplies.
// Tests below alter the finished text by literal search, for "ST*835*" and for the interchange
// number 000004711. QString::replace does nothing when the literal is absent, so a change to the
// helper's envelope would quietly turn those variants back into the plain file.
QString Remittance(const QStringList &ABody) { return DemoPayorRemittance(ABody); }

// Fixture for the imports: a server on an in-memory database for each test, a signed-in client,
// and helpers that write a file for the form and read back what the posting did to a charge line.
// GoogleTest builds a new fixture per test, so the expected totals start from the same demo rows
// and no test sees another's postings.
class RemittanceImport : public TClientEndToEnd
{
protected:
    // Holds the written remittance files and the exported PDFs; Qt removes the folder with the
    // fixture. Its path is also what the first test expects the client to remember as the last
    // used folder.
    QTemporaryDir Dir;

    // The server must be up before the client signs in to it. ASSERT_NO_FATAL_FAILURE is needed
    // because a fatal assertion inside SignIn leaves only SignIn; with it SetUp stops too, and
    // GoogleTest then skips the test body instead of running it against a client that is not
    // signed in.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Copies the built-in demo file to disk, since the form is given a path. It goes through
    // WriteFile and so lands under the same name, era.835, which the report tests look for.
    QString DemoFile()
    {
        QFile demo(QStringLiteral(":/kalmora/demo/remittance/DemoERA835.txt"));
        EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
        return WriteFile(QString::fromUtf8(demo.readAll()));
    }

    // Returns the path of the written text. The name is fixed and the file truncated, so a second
    // call replaces the first file: import one before writing the next, or write under another
    // name as the reprint test does. The QFile closes at the end of the scope, so the text is on
    // disk when the caller uses the path.
    QString WriteFile(const QString &AText)
    {
        const QString name = Dir.filePath(QStringLiteral("era.835"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AText.toUtf8());
        return name;
    }

    // Payments (AWriteOffs false) or write-offs of live headers on a charge line.
    Currency Applied(int AFee, bool AWriteOffs)
    {
        Currency sum;
        // The amounts come back as one text and are added up as Currency, which keeps the sum out
        // of floating point. Payments of 30 and 10 on a line arrive as two parts and give 40. With
        // no matching payment GROUP_CONCAT is NULL, the text is empty, SkipEmptyParts leaves no
        // parts and the sum stays zero.
        const QStringList amounts =
            Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(P.AMOUNT, '|') FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                         "P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID = ? AND H.WRITE_OFF = ?"),
                          {AFee, AWriteOffs ? QStringLiteral("Y") : QStringLiteral("N")})
                .toString()
                .split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString &a : amounts)
            sum += Currency::Parse(a);
        return sum;
    }
    // What was handed to a party stands as a charge line of its own, whose SOURCE_ID is the line
    // it came from. This reads one amount and does not add up several, so it suits tests with a
    // single transfer to the party. No such line gives zero.
    Currency Transferred(int AFee, int AParty)
    {
        const QString amount =
            Server.Scalar(QStringLiteral("SELECT AMOUNT FROM TRANSACTION_FEE WHERE SOURCE_ID = ? AND PARTY_ID = ?"), {AFee, AParty})
                .toString();
        return amount.isEmpty() ? Currency() : Currency::Parse(amount);
    }
};

} // namespace RemittanceImportEndToEndLocal

using RemittanceImportEndToEnd = RemittanceImportEndToEndLocal::RemittanceImport;
using namespace RemittanceImportEndToEndLocal;

// Runs the whole path through the screen: choose the file, process it, then compare the ledger,
// the saved remittance rows and the dialog's result with the figures in the text.
TEST_F(RemittanceImportEndToEnd, TheInsurersPaymentWriteOffsAndPatientPartLandOnTheNamedServices)
{
    // The figures have to agree with each other. The payment of 110.00 is 80.00 plus 30.00. The
    // evaluation's 110.00 is 80.00 paid, 20.00 written off (CO) and 10.00 for the patient (PR).
    // The exercise's 45.00 has 30.00 paid and 5.00 written off, with no PR segment, so 10.00 stays
    // open and nothing is handed over. The REF*6R segments carry the line control numbers that
    // name the charge lines.
    const QString text = Remittance({"BPR*I*110.00*C*CHK************20260701",
                                     "TRN*1*CHK555*1999999999",
                                     "N1*PR*Summit Ridge Health",
                                     "N3*800 HARBOR DRIVE",
                                     "N4*SPRINGFIELD*IL*62702",
                                     "N1*PE*KALMORA DEMO CLINIC*XX*1669420386",
                                     "LX*1",
                                     "CLP*360*2*155.00*110.00*10.00*12*SRH4711",
                                     "NM1*QC*1*EVANS*HAROLD****MI*SRH5521907",
                                     "SVC*HC:97161:GP*110.00*80.00",
                                     "DTM*472*20260603",
                                     "CAS*CO*45*20.00",
                                     "CAS*PR*2*10.00",
                                     "REF*6R*P275S91001",
                                     "SVC*HC:97110:GP*45.00*30.00",
                                     "DTM*472*20260617",
                                     "CAS*CO*45*5.00",
                                     "REF*6R*P275S91002"});
    // A reader independent of the import checks the text first, so a slip in the hand-written
    // segments fails here and is not mistaken for a fault of the import.
    const TX12ReadInterchange read = ReadX12ThirdParty(text);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    const QString file = WriteFile(text);

    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    // Without a file there is nothing to process; the button comes on once the field names one.
    EXPECT_FALSE(form->btnProcess->isEnabled());
    // Stands in for the file chooser, which would otherwise wait for a user. The lambda holds its
    // own copy of the path.
    const TSeamOverride choose(TKalmoraEDI835RemittanceDialogModuleForm::ChooseFile,
                               std::function([file](QWidget *, const QString &, const QString &) { return file; }));
    form->edtRemittanceFileButtonClick();
    EXPECT_EQ(form->edtRemittanceFile->AsValue(), file);
    // The folder is offered again next time.
    EXPECT_EQ(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("LastRemittanceDirectory"), {8, 1}).toString(),
              Dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(form->btnProcess->isEnabled());
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    // Shown collects the messages the client would have put on screen, so an empty list means that
    // the import ran without a word. The joined texts are printed on failure to tell what it
    // complained about.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    // Fatal, because the queries further down bind this batch number and would say nothing useful
    // without one.
    ASSERT_GT(form->BatchID(), 0);
    EXPECT_TRUE(form->memRemittanceLog->toPlainText().contains(QLatin1String("REF*6R*P275S91002")));
    EXPECT_TRUE(form->btnPrint->isEnabled());
    // After a posting the button is off again, so a second click cannot send the same file. Tests
    // that import more than once through one form first set the file field anew.
    EXPECT_FALSE(form->btnProcess->isEnabled());

    // Paid, written off and the patient's part handed to Harold Evans (105).
    EXPECT_EQ(Applied(Evaluation, false), Currency(80));
    EXPECT_EQ(Applied(Evaluation, true), Currency(20));
    EXPECT_EQ(Transferred(Evaluation, 105), Currency(10));
    EXPECT_EQ(Applied(Exercise, false), Currency(30));
    EXPECT_EQ(Applied(Exercise, true), Currency(5));
    // The exercise has no patient part in the file, so no transferred line exists and the helper
    // yields zero.
    EXPECT_EQ(Transferred(Exercise, 105), Currency());
    // The other insurer's service is untouched.
    EXPECT_EQ(Applied(Manual, false) + Applied(Manual, true), Currency());
    // The check number from TRN becomes the header's description and the BPR date its payment
    // date. LIKE with a trailing % accepts the date with or without a time behind it. WRITE_OFF =
    // 'N' leaves the write-offs out, so exactly one payment header is expected for the insurer.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE PARTY_ID = 275 AND WRITE_OFF = 'N' AND "
                                           "DESCRIPTION = 'CHK555' AND PAYMENT_DATE LIKE '2026-07-01%'"))
                  .toInt(),
              1);
    // One row per service line in the file: both found their charge line and are marked as
    // applied.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID = ? AND APPLIED = 'Y'"),
                            {form->BatchID()})
                  .toInt(),
              2);
    // The batch, its group, lines and adjustments lie above the demo's
    // remittance rows (3000), whose IDs are fixed.
    EXPECT_GT(form->BatchID(), 3000);
    // Testing the lowest ID covers the whole set: if MIN is above 3000, so is the rest. A table
    // without rows for the batch gives NULL, which toInt turns into 0, so missing rows fail here
    // as well.
    for (const char *query : {"SELECT MIN(ID) FROM REMITTANCE_GROUP WHERE BATCH_ID = ?",
                              "SELECT MIN(ID) FROM REMITTANCE WHERE BATCH_ID = ?",
                              "SELECT MIN(A.ID) FROM REMITTANCE_ADJUSTMENT A JOIN REMITTANCE R ON R.ID = A.REMITTANCE_ID "
                              "WHERE R.BATCH_ID = ?"})
        EXPECT_GT(Server.Scalar(QLatin1String(query), {form->BatchID()}).toInt(), 3000) << query;

    // Done now tells the opening screens that payments were posted.
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    // The opener learns of the posting through the modal result, so closing after an import has to
    // give mrOk.
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
}

TEST_F(RemittanceImportEndToEnd, AFileForAnotherTransactionSetPostsNothing)
{
    // Only the transaction set's code is changed from 835 to 837; the envelope stays as it was.
    // The refusal therefore rests on the kind of transaction and not on a broken file.
    const QString file = WriteFile(Remittance({"BPR*I*80.00*C*CHK************20260701", "TRN*1*CHK556*1999999999"})
                                       .replace(QStringLiteral("ST*835*"), QStringLiteral("ST*837*")));
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    // Counted beforehand because the demo data already holds remittance groups; the test is about
    // the difference, not about an empty table.
    const int groups = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_GROUP")).toInt();
    form->edtRemittanceFile->ChangeValue(file);
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    // Fatal, since front() on an empty list is undefined.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.front().contains(QLatin1String("Failed to import remittance file."))) << Res->Shown.front().toStdString();
    // endsWith proves that no further text follows the reason, which contains alone would let
    // through.
    EXPECT_TRUE(Res->Shown.front().trimmed().endsWith(QLatin1String("Possible Reason(s):\n\nInvalid EDI835 File.")))
        << "the reason alone: " << Res->Shown.front().toStdString();
    Res->Shown.clear();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_GROUP")).toInt(), groups);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE DESCRIPTION = 'CHK556'")).toInt(), 0);
}

TEST_F(RemittanceImportEndToEnd, AnUnknownInsurerIsLinkedToTheCheckedPayorsOnce)
{
    // Two payments from one insurer, written once in mixed case and once in capitals, at the same
    // address. Both pay 0 and have no service lines, so the payor question is the one thing that
    // can happen. Asking a second time would mean that the spelling with other case was not
    // recognised.
    const QString file = WriteFile(Remittance({"BPR*I*0*C*CHK************20260701", "TRN*1*CHK557*1999999999",
                                               "N1*PR*Prairie Mutual", "N3*4 MILL ROAD", "N4*PEORIA*IL*61602",
                                               "BPR*I*0*C*CHK************20260701", "TRN*1*CHK558*1999999999",
                                               "N1*PR*PRAIRIE MUTUAL", "N3*4 MILL ROAD", "N4*PEORIA*IL*61602"}));
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    form->edtRemittanceFile->ChangeValue(file);
    int asked = 0;
    QStringList shown;
    // Has to be set up before Process is clicked, because the dialog comes up during that click
    // and the lambda answers it there. It records what the dialog shows and counts how often it
    // appears; both are checked after the click has returned.
    WhenShown<TKalmoraEDI835SelectPayorDialogForm>([&](TKalmoraEDI835SelectPayorDialogForm *d) {
        ++asked;
        shown << d->edtPayorName->text() << d->edtPayorStreet->text() << d->edtPayorCityStateZip->text();
        // OK with nothing checked stays open with its warning.
        d->btnOK->click();
        // The warning stands in the dialog itself and not among the client's messages, which is
        // why Shown can still be empty at the end.
        shown << d->LastWarning;
        // The payor is found by the start of its text, name and street together, so its position
        // in the list does not matter.
        for (int i = 0; i < d->clbPayors->count(); ++i)
            if (d->clbPayors->item(i)->text().startsWith(QLatin1String("Summit Ridge Health (800 Harbor Drive")))
                d->clbPayors->item(i)->setCheckState(Qt::Checked);
        // Ticking a payor has to take the warning away before OK is pressed again. Had the loop
        // found no matching item, the warning would still stand and this check would fail.
        EXPECT_TRUE(d->LastWarning.isEmpty());
        d->btnOK->click();
    });
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    EXPECT_EQ(asked, 1) << "the second group knows the payor by then";
    // The name keeps the case of the first group, and city, state and ZIP code are joined with
    // blanks, without the file's separators. The warning comes last because it appears after the
    // first OK.
    EXPECT_EQ(shown, (QStringList{"Prairie Mutual", "4 MILL ROAD", "PEORIA IL 61602", "Please select at least one payor."}));
    // The remembered payor is looked up by its name in capitals, though the first group spelled it
    // in mixed case.
    const int era = Server.Scalar(QStringLiteral("SELECT ID FROM EDI835_PAYOR WHERE PAYOR_NAME = 'PRAIRIE MUTUAL'")).toInt();
    ASSERT_GT(era, 0);
    // The link is kept with the payor: 275, the one ticked, now points to the remembered
    // remittance payor. The next query then shows that both groups of the batch carry the same
    // one, the second without having asked.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ERA_ID FROM PAYOR_ERAGROUP WHERE ID = 275")).toInt(), era);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_GROUP WHERE BATCH_ID = ? AND ERA_ID = ?"),
                            {form->BatchID(), era})
                  .toInt(),
              2);
}

TEST_F(RemittanceImportEndToEnd, TheDemoRemittanceFileIsSoundAndPaysTheDemoClaim)
{
    QFile demo(QStringLiteral(":/kalmora/demo/remittance/DemoERA835.txt"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(demo.readAll());
    // The demo file gets the same independent check as the hand-written ones before anything is
    // made of its posting.
    const TX12ReadInterchange read = ReadX12ThirdParty(text);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    // Harold Evans paid 6.00 ahead; with the box ticked it pays his part.
    const int cash = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
    // Books 6.00 from the patient through the server's own operation. The empty payments list
    // names no charge line, so the money lies unapplied and is there for the import to use. The
    // payment type is looked up by its code because the operation takes the ID.
    ASSERT_GT(VarToInt(Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ApplyPayments"),
                                     {QStringLiteral("{\"clientid\":105,\"incidentid\":360,\"partyid\":105,\"locationid\":1,"
                                                     "\"type\":%1,\"amount\":\"6.00\",\"payments\":[]}")
                                          .arg(cash)})),
              0);
    // Must be ticked before Process. It makes the import use the patient's money on the part
    // handed to him: 10.00 is handed over and 6.00 is at hand, so 6.00 is expected on his line.
    form->chkApplyOverpayment->setChecked(true);
    form->edtRemittanceFile->ChangeValue(WriteFile(text));
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    EXPECT_EQ(Applied(Evaluation, false) + Applied(Exercise, false), Currency(110));
    EXPECT_EQ(Transferred(Evaluation, 105), Currency(10));
    // The patient's part is a charge line of its own, so its ID has to be found first. The 6.00 is
    // expected on that line and not on the evaluation it came from.
    const int clientLine =
        Server.Scalar(QStringLiteral("SELECT ID FROM TRANSACTION_FEE WHERE SOURCE_ID = ? AND PARTY_ID = 105"), {Evaluation}).toInt();
    EXPECT_EQ(Applied(clientLine, false), Currency(6));
    form->resize(900, 600);
    form->show();
    // Lets Qt lay out and paint the form before the picture is taken.
    QCoreApplication::processEvents();
    SaveShot(form, "remittance-import");
}

TEST_F(RemittanceImportEndToEnd, AFileWithoutPaymentsStillAsksForThePosting)
{
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    // An empty list leaves the envelope alone, with no payment in it. The import still makes a
    // batch and offers its report, and does not treat the file as an error.
    form->edtRemittanceFile->ChangeValue(WriteFile(Remittance({})));
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    EXPECT_GT(form->BatchID(), 0);
    EXPECT_TRUE(form->btnPrint->isEnabled());
}

TEST_F(RemittanceImportEndToEnd, TheImportPrintsTheRemittanceReportOfItsBatch)
{
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    form->edtRemittanceFile->ChangeValue(DemoFile());
    // The report opens by itself once the file is posted; it runs while its
    // options dialog is up, as the main window shows it modally.
    int shown = 0;
    // Both start as the opposite of what is expected below, so a report that never opens cannot
    // pass by its starting values.
    bool generalPage = true, printEnabled = false;
    QString pdfText;
    // Takes the place of the modal showing, so the test can work the report while the import is
    // still inside the click. A failed ASSERT in here leaves just the lambda; the checks after the
    // click still run, with shown already counted. Closing the module is the last step because the
    // form is read until then.
    Manager->OnShowModule = [&](TKModuleManager *, TKCustomModule *AModule, TModalResult &) {
        auto *report = qobject_cast<TKalmoraEDI835RemittanceReportForm *>(AModule->Form());
        ASSERT_TRUE(report);
        ++shown;
        report->show();
        QCoreApplication::processEvents();
        // indexOf gives -1 for a page that is not in the tab control, so false means that the page
        // was taken out.
        generalPage = report->pgcOptions->indexOf(report->tabGeneral) >= 0;
        printEnabled = report->PrintEnabled();
        ASSERT_TRUE(report->Run(2));
        const QString pdf = Dir.filePath(QStringLiteral("remittance.pdf"));
        // The prepared pages are exported and read back as text, so the checks see what would
        // stand on paper and not the data behind it.
        ASSERT_TRUE(ExportReportPDF(report->PreparedPages(), pdf, TKPdfExportOptions()));
        pdfText = ReportPdfText(pdf);
        AModule->Close();
    };
    // An empty function takes the report's output, so Run prepares the pages without sending them
    // to a printer.
    TSeamOverride output(KalmoraReportSeams::Output, std::function([](TKalmoraReportDialog *, int) {}));
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    // The hook refers to local variables of this test, while the manager outlives them. It is
    // taken out before they go, as in the other tests that set it.
    Manager->OnShowModule = nullptr;
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(generalPage) << "with its batch the printer page comes first";
    EXPECT_TRUE(printEnabled);
    // Looks for the title, the file's name, the patient, the insurer, one procedure code and the
    // amounts: 80.00 and 30.00 paid, 20.00 written off, 10.00 as the patient's part and 110.00 in
    // total.
    for (const char *text : {"EDI835 Remittance Report", "era.835", "Evans, Harold", "Summit Ridge Health", "97161", "80.00",
                             "30.00", "20.00", "10.00", "110.00", "Patient Responsibility"})
        EXPECT_TRUE(pdfText.contains(QString::fromLatin1(text))) << text << "\n" << pdfText.toStdString();
}

// Posts two files under one interchange number, gives the batches fixed times, then takes the
// reprint screen through its three answers: a file never posted, one with two postings, and one
// that it refuses.
TEST_F(RemittanceImportEndToEnd, TheReprintListsEachTimeTheFileWasPosted)
{
    const QString file = DemoFile();
    // A file under the same interchange number that pays nothing: another
    // remittance, posted as a batch of its own.
    const QString nothing = Dir.filePath(QStringLiteral("nothing.835"));
    {
        // The inner scope closes the file, so its text is on disk before the import reads it.
        QFile f(nothing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Remittance({}).toUtf8());
    }
    QList<int> batches;
    auto *import = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                          "Import EDI835 Remittance...");
    ASSERT_TRUE(import);
    // The report each import opens is closed unprinted.
    Manager->OnShowModule = [](TKModuleManager *, TKCustomModule *AModule, TModalResult &) { AModule->Close(); };
    // The demo file goes first, so batches holds the paying batch at 0 and the empty one at 1. The
    // stamps set below and the expected order of the list rely on this.
    for (const QString &posted : {file, nothing}) {
        import->edtRemittanceFile->ChangeValue(QString());
        import->edtRemittanceFile->ChangeValue(posted);
        // Setting the field anew has switched Process on again after the previous posting switched
        // it off.
        ASSERT_TRUE(import->btnProcess->isEnabled());
        QTest::mouseClick(import->btnProcess, Qt::LeftButton);
        ASSERT_GT(import->BatchID(), 0);
        batches << import->BatchID();
    }
    Manager->OnShowModule = nullptr;
    import->Module()->Close();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    // Both batches were just posted and bear the time of the test run. Fixed stamps make the
    // list's text predictable, one before noon and one after, so that both halves of the 12-hour
    // clock are seen: 14:30 has to read 02:30 PM.
    Server.Exec(QStringLiteral("UPDATE REMITTANCE_BATCH SET BATCH_STAMP = ? WHERE BATCH_ID = ?"),
                {QStringLiteral("2025-01-09T08:05:00"), batches.at(0)});
    Server.Exec(QStringLiteral("UPDATE REMITTANCE_BATCH SET BATCH_STAMP = ? WHERE BATCH_ID = ?"),
                {QStringLiteral("2025-01-10T14:30:00"), batches.at(1)});
    // A sound file of another interchange, and one whose header is in lower case.
    const QString never = Dir.filePath(QStringLiteral("never.835")), lowerCase = Dir.filePath(QStringLiteral("lower.835"));
    // The first variant changes the interchange number wherever it occurs, so header and trailer
    // still agree and the file is sound but unknown. The second replaces the first four
    // characters, the segment name and its separator, and leaves the rest alone.
    for (const auto &[name, text] : {std::pair{never, Remittance({}).replace(QStringLiteral("000004711"), QStringLiteral("000009999"))},
                                     std::pair{lowerCase, Remittance({}).replace(0, 4, QStringLiteral("isa*"))}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    auto *report = OpenFromMenu<TKalmoraEDI835RemittanceReportForm>("M_B_T", "ACTIONS", nullptr,
                                                                     "Reprint EDI835 Remittance Report...");
    ASSERT_TRUE(report);
    // Shown first because Qt reports isVisible as false for a widget whose window is not shown,
    // which would make the visibility checks below meaningless.
    report->show();
    QCoreApplication::processEvents();
    // Opened from the menu the report has no batch yet: the general page is there for choosing a
    // file, and printing is off until a posting is found. After an import it is the other way
    // round.
    EXPECT_GE(report->pgcOptions->indexOf(report->tabGeneral), 0);
    EXPECT_FALSE(report->PrintEnabled());
    QString chosen;
    // The lambda refers to chosen instead of copying it, so each step below just sets the variable
    // and calls the button's handler again.
    const TSeamOverride choose(TKalmoraEDI835RemittanceReportForm::ChooseFile,
                               std::function([&chosen](QWidget *, const QString &, const QString &) { return chosen; }));

    // A sound file never posted: the red notice, nothing to print.
    chosen = never;
    report->edtRemittanceFileButtonClick();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    EXPECT_TRUE(report->lblBatches->isVisible());
    // The notice takes the place of the list: one of the two is visible, depending on whether the
    // file has a posting. It is no message, so Shown stays empty.
    EXPECT_EQ(report->lblBatches->text(), QStringLiteral(" THE REMITTANCE FILE HAS NOT BEEN PROCESSED YET "));
    EXPECT_FALSE(report->lbxBatches->isVisible());
    EXPECT_FALSE(report->PrintEnabled());

    // The interchange posted twice: both times, the first chosen.
    chosen = file;
    report->edtRemittanceFileButtonClick();
    // Fatal because item(0) and item(1) are null in a shorter list. Both batches appear although
    // just one came from this very file, since they share its interchange number.
    ASSERT_EQ(report->lbxBatches->count(), 2);
    EXPECT_EQ(report->lbxBatches->item(0)->text(), QStringLiteral("January 09, 2025 08:05 AM"));
    EXPECT_EQ(report->lbxBatches->item(1)->text(), QStringLiteral("January 10, 2025 02:30 PM"));
    EXPECT_EQ(report->lbxBatches->currentRow(), 0);
    EXPECT_FALSE(report->lblBatches->isVisible());
    EXPECT_TRUE(report->PrintEnabled());
    // The chosen row sets the batch that the report will print. Moving to the second row has to
    // change the context too, or the reprint would show the wrong posting.
    EXPECT_EQ(report->Module()->GetContexts(QStringLiteral("BatchID")).toInt(), batches.at(0));
    EXPECT_EQ(report->Module()->GetContexts(QStringLiteral("FileName")).toString(), QStringLiteral("era.835"));
    report->lbxBatches->setCurrentRow(1);
    EXPECT_EQ(report->Module()->GetContexts(QStringLiteral("BatchID")).toInt(), batches.at(1));
    SaveShot(report, "remittance-report-reprint");

    // The interchange header must be in upper case here.
    chosen = lowerCase;
    report->edtRemittanceFileButtonClick();
    // A file that cannot be read is an error message, unlike a sound one that was never posted.
    // The earlier result must also go: the list is emptied and printing is off, so the two batches
    // found before cannot be printed under the new file.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.front().contains(QLatin1String("Invalid EDI835 File."))) << Res->Shown.front().toStdString();
    Res->Shown.clear();
    EXPECT_EQ(report->lbxBatches->count(), 0);
    EXPECT_FALSE(report->PrintEnabled());
}

// A posting call sent again for its batch pays nothing twice, and the same
// file imported again is refused before it runs, with the time it was
// posted: it keeps its one batch, at the server too, and Print shows that
// posting's report, whose invoice is the one that billed the charge line.
TEST_F(RemittanceImportEndToEnd, AResentPostingPaysNothingTwiceAndTheSameFileAgainIsRefusedKeepingOneBatch)
{
    // The evaluation was billed on invoice 5555; the file names no invoice.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, INCIDENT_ID, PARTY_ID, POSTED, DELETED) VALUES (95555, 5555, "
                               "360, 275, 'Y', 'N')"));
    // The invoice line ties invoice 95555, numbered 5555, to the evaluation's charge line. That is
    // the one way from the charge line to an invoice number here, and the last check of the test
    // relies on it. 91001 is also the number at the end of the evaluation's line control number,
    // P275S91001.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES "
                               "(95555, 91001, ?, 110)"),
                {Evaluation});
    const QString file = DemoFile();
    auto *import = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                          "Import EDI835 Remittance...");
    ASSERT_TRUE(import);
    Manager->OnShowModule = [](TKModuleManager *, TKCustomModule *AModule, TModalResult &) { AModule->Close(); };
    // The path is the same both times, so the field is emptied first: naming the file again is
    // then a real change. The result is the batch the form holds afterwards, whether it was posted
    // now or found as posted before.
    const auto process = [&] {
        import->edtRemittanceFile->ChangeValue(QString());
        import->edtRemittanceFile->ChangeValue(file);
        QTest::mouseClick(import->btnProcess, Qt::LeftButton);
        return import->BatchID();
    };
    // A snapshot to compare as a whole. Besides the amounts on the two services it holds the
    // number and sum of the payment headers, so a stray header shows even when it touches neither
    // service.
    const auto ledger = [this] {
        return QStringList{Applied(Evaluation, false).ToString(), Applied(Evaluation, true).ToString(),
                           Applied(Exercise, false).ToString(), Applied(Exercise, true).ToString(),
                           Transferred(Evaluation, 105).ToString(),
                           Server.Scalar(QStringLiteral("SELECT COUNT(*) || '/' || TOTAL(AMOUNT) FROM PAYMENT_HEADER"))
                               .toString()};
    };
    // The table's name is put into the text because SQL cannot bind a name as a parameter; the
    // callers pass literals.
    const auto rows = [this](const char *ATable) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(ATable))).toInt();
    };
    const int first = process();
    ASSERT_GT(first, 0);
    const QStringList posted = ledger();
    EXPECT_EQ(Applied(Evaluation, false) + Applied(Exercise, false), Currency(110));

    const QString interchange =
        Server.Scalar(QStringLiteral("SELECT REFERENCE_NO FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {first}).toString();
    // Kept for comparison: a resent call must not stamp the batch with a new time, as the time of
    // posting is what the user is later told.
    const QString stamp =
        Server.Scalar(QStringLiteral("SELECT BATCH_STAMP FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {first}).toString();
    ASSERT_FALSE(interchange.isEmpty());
    // Sends the posting straight to the server with the same batch and interchange, past the form
    // and its own check. What keeps the ledger unchanged is therefore the server.
    Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EDI835_RemittanceByClient"),
                  {first, interchange, QStringLiteral("N"), 1});
    EXPECT_EQ(ledger(), posted) << "the call sent again";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BATCH_STAMP FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {first}).toString(),
              stamp);

    // The file again: told before anything is sent, nothing saved or posted.
    const int lines = rows("REMITTANCE"), groups = rows("REMITTANCE_GROUP");
    // The form refuses the file but takes over the earlier batch, so Print has something to show.
    // That is why the number equals the first one and is not zero.
    EXPECT_EQ(process(), first) << "Print shows the posting's report";
    ASSERT_EQ(Res->Shown.size(), 1) << Res->Shown.join('\n').toStdString();
    // Compared by its start, because the time of the posting follows and differs from run to run.
    EXPECT_TRUE(Res->Shown.front().startsWith(QStringLiteral("The remittance has been posted before.|It was posted on ")))
        << Res->Shown.front().toStdString();
    Res->Shown.clear();
    EXPECT_TRUE(import->btnPrint->isEnabled());
    EXPECT_EQ(ledger(), posted) << "the file imported again";
    EXPECT_EQ(rows("REMITTANCE"), lines);
    EXPECT_EQ(rows("REMITTANCE_GROUP"), groups);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE REFERENCE_NO = ?"), {interchange}).toInt(), 1);

    // A client that sends the rows all the same is refused by the server,
    // which lets the rows go: one batch still.
    const int copy = first + 1000000;
    // Imitates the saved rows of a second import. IDs and batch are shifted by 1000000 to keep
    // clear of the originals: an ID of 3001 becomes 1003001.
    Server.Exec(QStringLiteral("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENT_DATE, REFERENCE_NO, PAYMENTMETHOD_ID, AMOUNT, "
                               "CHECK_NO, PAYER_ID, LINE_COUNT) SELECT ID + 1000000, ?, PAYMENT_DATE, REFERENCE_NO, "
                               "PAYMENTMETHOD_ID, AMOUNT, CHECK_NO, PAYER_ID, LINE_COUNT FROM REMITTANCE_GROUP WHERE BATCH_ID = ?"),
                {copy, first});
    // GROUP_ID is shifted by the same amount as the groups above, so each copied line belongs to
    // the copied group and not to the original one.
    Server.Exec(QStringLiteral("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, REFERENCE_NO, AMOUNT, BILLED_AMOUNT, LINE_NO) "
                               "SELECT ID + 1000000, ?, GROUP_ID + 1000000, REFERENCE_NO, AMOUNT, BILLED_AMOUNT, LINE_NO FROM "
                               "REMITTANCE WHERE BATCH_ID = ?"),
                {copy, first});
    // The copy has a new batch number but the interchange of the first posting, and so it is
    // refused. The row counts below have to match those taken before the copy, which shows that
    // the server also removed the copied rows.
    EXPECT_THROW(Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EDI835_RemittanceByClient"),
                               {copy, interchange, QStringLiteral("N"), 1}),
                 std::exception);
    Res->Shown.clear();
    EXPECT_EQ(ledger(), posted);
    EXPECT_EQ(rows("REMITTANCE"), lines);
    EXPECT_EQ(rows("REMITTANCE_GROUP"), groups);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE REFERENCE_NO = ?"), {interchange}).toInt(), 1);

    // The report of the posting names the evaluation's invoice.
    std::unique_ptr<TDataSet> report(Res->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EDI835RemittanceReport"),
                                                    {QStringLiteral("BatchID")}, {first}));
    ASSERT_TRUE(report);
    QStringList invoices;
    // Walks the report's rows and pairs procedure code with invoice number. The evaluation's pair
    // is searched for among them because the other service has no invoice here.
    for (report->First(); !report->Eof(); report->Next())
        invoices << report->FieldByName(QStringLiteral("FEE_CODE"))->AsString() + QLatin1Char('=') +
                        report->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsString();
    EXPECT_TRUE(invoices.contains(QStringLiteral("97161=5555"))) << invoices.join(u' ').toStdString();
}

// Each payment type of setting 8 the import books with must be set: the
// first one missing, in order, names itself and nothing is posted.
TEST_F(RemittanceImportEndToEnd, AMissingPaymentTypeOfTheSettingStopsTheImportNamingIt)
{
    const QString file = DemoFile();
    // Each case names the columns to clear and the reason expected. Where several are cleared, the
    // reason belongs to the first in the order check, write-off, direct deposit, other: with the
    // second and third empty, the write-off type is named.
    const struct
    {
        const char *Cleared, *Reason;
    } cases[] = {
        {"PAYMENTMETHOD_ID = NULL, PAYMENTMETHOD_ID2 = NULL, PAYMENTMETHOD_ID3 = NULL, PAYMENTMETHOD_ID4 = NULL",
         "Default check payment type is not defined."},
        {"PAYMENTMETHOD_ID2 = NULL, PAYMENTMETHOD_ID3 = NULL", "Default write off payment type is not defined."},
        {"PAYMENTMETHOD_ID3 = NULL, PAYMENTMETHOD_ID4 = NULL", "Default direct deposit payment type is not defined."},
        {"PAYMENTMETHOD_ID4 = NULL", "Default other payment type is not defined."},
    };
    // Puts the four types back before each case. What a case clears stays NULL in the database, so
    // without this the first case would make the later ones fail on the check type.
    const QString kept = QStringLiteral("PAYMENTMETHOD_ID = %1, PAYMENTMETHOD_ID2 = %2, PAYMENTMETHOD_ID3 = %3, PAYMENTMETHOD_ID4 = %4");
    QStringList types;
    // Read once before anything is cleared. The values go into the SQL text as they are, so the
    // demo has to define all four; an empty one would leave a gap in the UPDATE.
    for (const char *column : {"PAYMENTMETHOD_ID", "PAYMENTMETHOD_ID2", "PAYMENTMETHOD_ID3", "PAYMENTMETHOD_ID4"})
        types << Server.Scalar(QStringLiteral("SELECT %1 FROM INVOICE_SETTING WHERE ID = 8").arg(QLatin1String(column))).toString();
    for (const auto &c : cases) {
        // Adds the expected reason to a failure's output, as the cases share the same checks.
        SCOPED_TRACE(c.Reason);
        Server.Exec(QStringLiteral("UPDATE INVOICE_SETTING SET %1 WHERE ID = 8").arg(kept.arg(types[0], types[1], types[2], types[3])));
        Server.Exec(QStringLiteral("UPDATE INVOICE_SETTING SET %1 WHERE ID = 8").arg(QLatin1String(c.Cleared)));
        auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                            "Import EDI835 Remittance...");
        ASSERT_TRUE(form);
        form->edtRemittanceFile->ChangeValue(file);
        QTest::mouseClick(form->btnProcess, Qt::LeftButton);
        ASSERT_EQ(Res->Shown.size(), 1);
        EXPECT_TRUE(Res->Shown.front().contains(QLatin1String("Failed to import remittance file."))) << Res->Shown.front().toStdString();
        EXPECT_TRUE(Res->Shown.front().contains(QStringLiteral("Possible Reason(s):\n\n") + QLatin1String(c.Reason)))
            << Res->Shown.front().toStdString();
        Res->Shown.clear();
        // No batch number means that the import stopped before the posting.
        EXPECT_LE(form->BatchID(), 0);
        // Closed so that the next case opens the form anew, under the setting as changed for it.
        form->Module()->Close();
    }
    // Batch 3000 comes with the demo data and is left out, so the count is of batches made by
    // these attempts.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE BATCH_ID <> 3000")).toInt(), 0)
        << "only the demo's batch";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID <> 3000")).toInt(), 0);
}

// A payment date that is no date stops the import: posting on the default
// date instead would date every payment wrong.
TEST_F(RemittanceImportEndToEnd, APaymentDateThatIsNoDateStopsTheImport)
{
    const QString file = DemoFile();
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    const int headers = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt();
    form->edtRemittanceFile->ChangeValue(file);
    // February has no 30th, so the text has the shape of a date but names no day. A check of the
    // format alone would let it through.
    form->edtPaymentDate->SetText(QStringLiteral("02/30/2026"));
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.front().contains(QLatin1String("\"02/30/2026\" is not a valid date."))) << Res->Shown.front().toStdString();
    Res->Shown.clear();
    EXPECT_LE(form->BatchID(), 0);
    // Compared with the count taken before the import, as the demo brings payment headers of its
    // own.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER")).toInt(), headers) << "nothing posted";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID <> 3000")).toInt(), 0);
    form->Module()->Close();
}

// ---------------------------------------------------------------- the table of files

namespace RemittanceImportEndToEndLocal {

// The demo's payment (check CHK555 of Summit Ridge Health): claim 360 of
// Harold Evans, the evaluation paid 80.00 with 20.00 written off and 10.00
// his part, the exercise paid 30.00 with 5.00 written off. AControl false
// leaves out the line control numbers; AExtra is put at the claim's end.
QStringList DemoPayment(const QString &AAmount = QStringLiteral("110.00"), const QString &AExercisePaid = QStringLiteral("30.00"),
                        bool AControl = true, const QStringList &AExtra = {})
{
    // The two placeholders are independent of each other. A caller who changes one amount without
    // the other gets a payment that its lines do not add up to: 120.00 against 80.00 plus 30.00.
    // Some cases of the table want just that.
    QStringList body{QStringLiteral("BPR*I*%1*C*CHK************20260701").arg(AAmount),
                     "TRN*1*CHK555*1999999999",
                     "N1*PR*SUMMIT RIDGE HEALTH",
                     "N3*800 HARBOR DRIVE",
                     "N4*SPRINGFIELD*IL*62702",
                     "N1*PE*KALMORA DEMO CLINIC*XX*1669420386",
                     "LX*1",
                     "CLP*360*2*155.00*110.00*10.00*12*SRH4711",
                     "NM1*QC*1*EVANS*HAROLD****MI*SRH5521907",
                     "SVC*HC:97161:GP*110.00*80.00",
                     "DTM*472*20260603",
                     "CAS*CO*45*20.00",
                     "CAS*PR*2*10.00",
                     "REF*6R*P275S91001",
                     QStringLiteral("SVC*HC:97110:GP*45.00*%1").arg(AExercisePaid),
                     "DTM*472*20260617",
                     "CAS*CO*45*5.00",
                     "REF*6R*P275S91002"};
    // Without REF*6R the service lines no longer name their charge lines, and the import has to
    // match them in another way.
    if (!AControl)
        body.removeIf([](const QString &ASegment) { return ASegment.startsWith(QLatin1String("REF*6R")); });
    // Extra segments follow the exercise's, so a further SVC there still belongs to claim 360.
    return body + AExtra;
}

// A later check (CHK556) that reverses the demo's payment of claim 360 and
// pays it again: the evaluation 90.00 with 10.00 written off and 10.00 his part.
QStringList ReversalAndNewPayment()
{
    // The first claim takes back 110.00 and the second pays 120.00, which leaves the check's
    // 10.00. On the evaluation 80.00 - 80.00 + 90.00 gives 90.00 paid, 20.00 - 20.00 + 10.00 gives
    // 10.00 written off, and the patient's part ends at 10.00 again. The exercise is reversed and
    // paid alike, so it stays at 30.00 and 5.00.
    return {"BPR*I*10.00*C*CHK************20260715",
            "TRN*1*CHK556*1999999999",
            "N1*PR*SUMMIT RIDGE HEALTH",
            "N3*800 HARBOR DRIVE",
            "N4*SPRINGFIELD*IL*62702",
            "LX*1",
            "CLP*360*22*-155.00*-110.00*-10.00*12*SRH4711",
            "NM1*QC*1*EVANS*HAROLD****MI*SRH5521907",
            "SVC*HC:97161:GP*-110.00*-80.00",
            "DTM*472*20260603",
            "CAS*CO*45*-20.00",
            "CAS*PR*2*-10.00",
            "REF*6R*P275S91001",
            "SVC*HC:97110:GP*-45.00*-30.00",
            "DTM*472*20260617",
            "CAS*CO*45*-5.00",
            "REF*6R*P275S91002",
            "CLP*360*1*155.00*120.00*10.00*12*SRH4711",
            "NM1*QC*1*EVANS*HAROLD****MI*SRH5521907",
            "SVC*HC:97161:GP*110.00*90.00",
            "DTM*472*20260603",
            "CAS*CO*45*10.00",
            "CAS*PR*2*10.00",
            "REF*6R*P275S91001",
            "SVC*HC:97110:GP*45.00*30.00",
            "DTM*472*20260617",
            "CAS*CO*45*5.00",
            "REF*6R*P275S91002"};
}

// The demo's own file, which makes the same payment as DemoPayment.
QString DemoFileText()
{
    // Returns the text and not a path, so that a case can alter it, for example its interchange
    // number, before it is written.
    QFile demo(QStringLiteral(":/kalmora/demo/remittance/DemoERA835.txt"));
    EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
    return QString::fromUtf8(demo.readAll());
}

// One row of the table: the files to import, how questions are answered, and the ledger and
// message expected at the end.
struct TFileCase
{
    const char *Name;
    // A function and not a list, because the table is built before main runs. The files are then
    // made inside the test, where the Qt resource is read and a failed EXPECT belongs to a test.
    std::function<QStringList()> Files; // imported in order
    // Handed to SignIn by the fixture, so one answer holds for the whole case.
    bool Accept;                        // questions answered yes
    // Expected: evaluation paid / written off / handed to Harold, exercise
    // paid / written off, money of Summit Ridge Health left unapplied.
    const char *Ledger;
    // Empty is an expectation too: no message may appear.
    const char *Says; // part of the one message shown, or empty
};

// The ledger text reads paid, written off and handed over for the evaluation, paid and written off
// for the exercise, then the insurer's unapplied money. A refused file leaves zeros throughout; a
// repeated payment leaves the figures of the first.
const TFileCase FileCases[] = {
    {"TheDemoFile", [] { return QStringList{DemoFileText()}; }, false, "80|20|10|30|5|0", ""},
    // Refused before it runs: a remittance is posted once.
    {"TheSameFileAgain", [] { return QStringList{DemoFileText(), DemoFileText()}; }, false, "80|20|10|30|5|0",
     "The remittance has been posted before."},
    {"TheSameWithAnotherInterchange",
     [] {
         // Another interchange number gets the file past the check for a remittance posted before.
         // That nothing is paid twice then depends on the single lines being recognised.
         return QStringList{DemoFileText(), DemoFileText().replace(QStringLiteral("000004711"), QStringLiteral("000004712"))};
     },
     false, "80|20|10|30|5|0", ""},
    // Twice, the second time in another interchange (the same one again is
    // refused whole): each line is known as posted before without its number.
    {"LinesWithoutControlNumbersTwice",
     [] {
         // Both files lack the control numbers, so the second cannot be recognised by them. The
         // copy is made before the replacement because replace changes the string it is called on.
         const QString file = Remittance(DemoPayment(QStringLiteral("110.00"), QStringLiteral("30.00"), false));
         return QStringList{file, QString(file).replace(QStringLiteral("000004711"), QStringLiteral("000004713"))};
     },
     false, "80|20|10|30|5|0", ""},
    {"OneLinePaidTwice",
     [] {
         // The total of 140.00 is 80.00 plus twice 30.00, so the file passes the check of the sum.
         // The third line repeats the exercise's control number and posts nothing, neither on the
         // service nor as unapplied money.
         return QStringList{Remittance(DemoPayment(QStringLiteral("140.00"), QStringLiteral("30.00"), true,
                                                   {"SVC*HC:97110:GP*45.00*30.00", "DTM*472*20260617", "REF*6R*P275S91002"}))};
     },
     false, "80|20|10|30|5|0", ""},
    // Two lines of one payment pay the exercise alike, each under its own
    // control number: both post, what the exercise no longer owes unapplied.
    {"OneLinePaidTwiceUnderTwoControlNumbers",
     [] {
         // Differs from the case before in the last control number alone. Of the exercise's 45.00,
         // 5.00 is written off and 30.00 paid, so 10.00 is still owed. The second 30.00 pays that,
         // which makes 40.00, and 20.00 is left unapplied.
         return QStringList{Remittance(DemoPayment(QStringLiteral("140.00"), QStringLiteral("30.00"), true,
                                                   {"SVC*HC:97110:GP*45.00*30.00", "DTM*472*20260617", "REF*6R*P275S91003"}))};
     },
     false, "80|20|10|40|5|20", ""},
    {"AReversalOfTheEarlierPayment", [] { return QStringList{Remittance(DemoPayment()), Remittance(ReversalAndNewPayment())}; },
     false, "90|10|10|30|5|0", ""},
    // The payer keeps back 5.00 of an earlier overpayment (PLB): the payment
    // is what the lines pay less that, and nothing is asked.
    {"APaymentLessTheProviderAdjustment",
     [] {
         // The lines pay 110.00 and the PLB segment keeps back 5.00, which gives the 105.00 of the
         // payment. A check that compared the lines alone would ask about the difference.
         return QStringList{Remittance(DemoPayment(QStringLiteral("105.00"), QStringLiteral("30.00"), true,
                                                   {"PLB*1669420386*20261231*WO:CHK555*5.00"}))};
     },
     false, "80|20|10|30|5|0", ""},
    {"APaymentItsLinesDoNotAddUpTo", [] { return QStringList{Remittance(DemoPayment(QStringLiteral("120.00")))}; }, false,
     "0|0|0|0|0|0", "The service lines do not add up to the payment of the remittance."},
    {"APaymentItsLinesDoNotAddUpToAccepted", [] { return QStringList{Remittance(DemoPayment(QStringLiteral("120.00")))}; },
     true, "80|20|10|30|5|0", ""},
    {"AnAmountOf900000000000000",
     [] { return QStringList{Remittance(DemoPayment(QStringLiteral("900000000000080.00"), QStringLiteral("900000000000000.00")))}; },
     false, "0|0|0|0|0|0", "Invalid EDI835 File."},
    // Read as $0 it passed the total check and posted the write-off alone.
    {"AnAmountNoAmountHolds",
     [] {
         // The lines come to 80.00 more than the payment, so the sum is wrong as well. The message
         // expected is the one about reading the amount, which means that this check has to come
         // before the one of the sum.
         return QStringList{Remittance(DemoPayment(QStringLiteral("9000000000000000.00"), QStringLiteral("9000000000000000.00")))};
     },
     false, "0|0|0|0|0|0", "The amount \"9000000000000000.00\" in BPR02 cannot be read exactly."},
    {"AnAmountWithFourDecimals",
     [] { return QStringList{Remittance(DemoPayment(QStringLiteral("110.0001"), QStringLiteral("30.0001")))}; }, false,
     "0|0|0|0|0|0", "Invalid EDI835 File."},
};

// The fixture for the table: the same client and helpers, with a case as parameter and the ledger
// read as one text.
class RemittanceFileTable : public RemittanceImport, public ::testing::WithParamInterface<TFileCase>
{
protected:
    // Replaces the base SetUp and does not call it, or the server would be started twice. The
    // difference is the last argument to SignIn, the case's answer to questions; a change to the
    // base SetUp has to be made here too.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, GetParam().Accept));
    }

    // Turns a sum from the database into the text form that Currency gives, so it can stand beside
    // the values from Applied. An empty result counts as 0.
    QString Money(const QString &ASql, const QVariantList &ABinds)
    {
        return Currency::Parse(Server.Scalar(ASql, ABinds).toString().isEmpty() ? QStringLiteral("0")
                                                                                 : Server.Scalar(ASql, ABinds).toString())
            .ToString();
    }

    // The table's columns as the database holds them.
    QString Ledger()
    {
        // Adds up the transfers, unlike Transferred, which reads one charge line. A reversal can
        // leave several transfers, and their sum is what counts. COALESCE takes a missing DELETED
        // mark as not deleted, and TOTAL gives 0 instead of NULL when there are no rows.
        const QString handed = QStringLiteral("SELECT TOTAL(AMOUNT) FROM BALANCE_TRANSFER WHERE TRANSACTIONFEE_ID = ? AND "
                                              "PARTY_ID = 105 AND COALESCE(DELETED, 'N') <> 'Y'");
        // Money without a charge line under a header of insurer 275: paid in but not used for a
        // service.
        const QString unapplied = QStringLiteral("SELECT TOTAL(P.AMOUNT) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                 "P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID IS NULL AND H.PARTY_ID = 275 AND "
                                                 "COALESCE(P.DELETED, 'N') <> 'Y'");
        // The order has to be that of TFileCase::Ledger, as the two are compared as plain text.
        return QStringList{Applied(Evaluation, false).ToString(), Applied(Evaluation, true).ToString(),
                           Money(handed, {Evaluation}),           Applied(Exercise, false).ToString(),
                           Applied(Exercise, true).ToString(),    Money(unapplied, {})}
            .join(QLatin1Char('|'));
    }
    // Headers and their sum: what the ledger's totals read.
    QString Totals()
    {
        // The count stands beside the sum because two headers that cancel each other would leave
        // the sum as it was.
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) || '/' || TOTAL(AMOUNT) FROM PAYMENT_HEADER")).toString();
    }
};

} // namespace RemittanceImportEndToEndLocal

using RemittanceImportFileTable = RemittanceImportEndToEndLocal::RemittanceFileTable;

// Each file of the table is read by the third-party reader, imported through
// the screen in order, and leaves the ledger as the table says; a file
// imported again moves no total.
TEST_P(RemittanceImportFileTable, LeavesTheLedgerTheTableExpects)
{
    const TFileCase &c = GetParam();
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    // A successful import opens its report by itself; it is closed at once so that the loop can go
    // on to the next file.
    Manager->OnShowModule = [](TKModuleManager *, TKCustomModule *AModule, TModalResult &) { AModule->Close(); };
    const QStringList files = c.Files();
    const auto saved = [&] { return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE")).toInt(); };
    const int savedBefore = saved();
    QString totals;
    // The files go through one form, one after another. WriteFile reuses its name, so each is
    // imported before the next is written.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TX12ReadInterchange read = ReadX12ThirdParty(files.at(i));
        EXPECT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
        form->edtRemittanceFile->ChangeValue(QString());
        form->edtRemittanceFile->ChangeValue(WriteFile(files.at(i)));
        QTest::mouseClick(form->btnProcess, Qt::LeftButton);
        // A second file in the table repeats the first payment, except in the reversal case, where
        // it is meant to move the totals. At this point totals still holds the state after the
        // first file, since it is renewed below.
        if (i == 1 && !QString::fromLatin1(c.Name).contains(QLatin1String("Reversal"))) {
            EXPECT_EQ(Totals(), totals) << "imported again";
        }
        totals = Totals();
    }
    Manager->OnShowModule = nullptr;
    EXPECT_EQ(Ledger(), QString::fromLatin1(c.Ledger));
    // Picked by the wording of the message: an amount that cannot be read has to stop the import
    // before a remittance line is saved.
    if (QString::fromLatin1(c.Says).contains(QLatin1String("cannot be read"))) {
        EXPECT_EQ(saved(), savedBefore) << "a refused file saves nothing";
    }
    // Tests the first character, which is the terminating zero when no message is expected.
    if (*c.Says) {
        ASSERT_EQ(Res->Shown.size(), 1) << Res->Shown.join('\n').toStdString();
        EXPECT_TRUE(Res->Shown.front().contains(QLatin1String(c.Says))) << Res->Shown.front().toStdString();
        Res->Shown.clear();
    } else {
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    }
}

// The case's name becomes part of the test's name, so GoogleTest requires it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, RemittanceImportFileTable, ::testing::ValuesIn(RemittanceImportEndToEndLocal::FileCases),
                         [](const ::testing::TestParamInfo<RemittanceImportEndToEndLocal::TFileCase> &AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// The save stops at the adjustments (the server refuses them): the payment
// groups and lines it had saved go again, and nothing posts.
TEST_F(RemittanceImportEndToEnd, AnImportStoppedHalfWayLeavesNoRowsBehind)
{
    // The SQLite trigger makes the first insert of an adjustment fail. Groups and lines are saved
    // before that, so there is something to clean up, and DemoPayment contains the CAS segments
    // that lead to adjustments.
    Server.Exec(QStringLiteral("CREATE TRIGGER STOP_ADJUSTMENTS BEFORE INSERT ON REMITTANCE_ADJUSTMENT BEGIN SELECT "
                               "RAISE(ABORT, 'the disk is full'); END"));
    // The three counts in one text, so that one comparison covers groups, lines and adjustments.
    const auto rows = [this] {
        return Server.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM REMITTANCE_GROUP) || '/' || (SELECT COUNT(*) FROM "
                                            "REMITTANCE) || '/' || (SELECT COUNT(*) FROM REMITTANCE_ADJUSTMENT)"))
            .toString();
    };
    const QString before = rows();
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    form->edtRemittanceFile->ChangeValue(WriteFile(Remittance(DemoPayment())));
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.front().contains(QLatin1String("the disk is full"))) << Res->Shown.front().toStdString();
    Res->Shown.clear();
    // Compared with the counts from before, not with zero, as the demo has remittance rows of its
    // own.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENT_HEADER WHERE DESCRIPTION = 'CHK555'")).toInt(), 0);
}

// The posting shows the wait box with its text and counts the lines posted.
TEST_F(RemittanceImportEndToEnd, ThePostingShowsTheWaitBoxCountingTheLinesPosted)
{
    // The test answers this itself, so the result does not depend on whether the client has the
    // focus on the machine it runs on.
    Res->ApplicationActive = [] { return true; };
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    Manager->OnShowModule = [](TKModuleManager *, TKCustomModule *AModule, TModalResult &) { AModule->Close(); };
    form->edtRemittanceFile->ChangeValue(WriteFile(Remittance(DemoPayment())));
    QStringList seen;
    QTimer watch;
    // Notes text and count whenever the timer fires while the box exists; before and after the
    // posting there is none. The list is declared before the timer and so outlives it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TKalmoraProgressWaitDialogForm *wait = Res->ProgressDialog())
            seen << wait->ProgressLabel()->text() + QLatin1Char('|') + wait->Progress()->text();
    });
    // An interval of 0 fires whenever events are processed. The click does not return until the
    // posting is done, so samples come from the events handled meanwhile.
    watch.start(0);
    QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    watch.stop();
    Manager->OnShowModule = nullptr;
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    // Fatal, because last() needs an entry. An empty list would mean that the box was never seen.
    ASSERT_FALSE(seen.isEmpty());
    // The last sample has to show the full count: the payment has two service lines, so it ends at
    // 2 of 2 and not one short.
    EXPECT_EQ(seen.last(), QStringLiteral("Please wait while processing payments...|2 of 2"));
    EXPECT_FALSE(Res->ProgressDialog()) << "closed once posted";
}

// The same payment again under another interchange posts nothing: its report
// lists what the file says, and its posted total is nothing where the first
// report's is the payment.
TEST_F(RemittanceImportEndToEnd, TheReportTotalsWhatWasPostedBesideWhatTheFileSays)
{
    auto *form = OpenFromMenu<TKalmoraEDI835RemittanceDialogModuleForm>("M_B_S", "ACTIONS", nullptr,
                                                                        "Import EDI835 Remittance...");
    ASSERT_TRUE(form);
    QStringList texts;
    // Called once for each import, so texts holds the first report at 0 and the second at 1. Both
    // PDFs use the same path; the text is read before the next one overwrites it.
    Manager->OnShowModule = [&](TKModuleManager *, TKCustomModule *AModule, TModalResult &) {
        auto *report = qobject_cast<TKalmoraEDI835RemittanceReportForm *>(AModule->Form());
        ASSERT_TRUE(report);
        report->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(report->Run(2));
        const QString pdf = Dir.filePath(QStringLiteral("remittance.pdf"));
        ASSERT_TRUE(ExportReportPDF(report->PreparedPages(), pdf, TKPdfExportOptions()));
        texts << ReportPdfText(pdf);
        AModule->Close();
    };
    TSeamOverride output(KalmoraReportSeams::Output, std::function([](TKalmoraReportDialog *, int) {}));
    const QString first = Remittance(DemoPayment());
    // The second file differs in its interchange number alone, so it is not refused as a whole and
    // gets a batch and a report of its own. The copy keeps first unchanged.
    for (const QString &file : {first, QString(first).replace(QStringLiteral("000004711"), QStringLiteral("000004714"))}) {
        form->edtRemittanceFile->ChangeValue(QString());
        form->edtRemittanceFile->ChangeValue(WriteFile(file));
        QTest::mouseClick(form->btnProcess, Qt::LeftButton);
    }
    Manager->OnShowModule = nullptr;
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    ASSERT_EQ(texts.size(), 2);
    // Gives the first line of the text with the caption, its runs of blanks reduced to one, or an
    // empty text if the caption is missing.
    const auto total = [](const QString &AText, const char *ACaption) {
        for (const QString &line : AText.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(ACaption)))
                return line.simplified();
        return QString();
    };
    // (The PDF's text joins "fi" into one letter.)
    EXPECT_TRUE(total(texts.at(0), "Total in the").contains(QLatin1String("$110.00"))) << texts.at(0).toStdString();
    EXPECT_TRUE(total(texts.at(0), "Total posted").contains(QLatin1String("$110.00"))) << texts.at(0).toStdString();
    // The second report still shows the file's 110.00, although none of it was posted: this total
    // comes from the file and the other from the ledger.
    EXPECT_TRUE(total(texts.at(1), "Total in the").contains(QLatin1String("$110.00"))) << texts.at(1).toStdString();
    const QString posted = total(texts.at(1), "Total posted");
    EXPECT_FALSE(posted.contains(QLatin1String("$110.00"))) << posted.toStdString();
    // Needed beside the check above, which an empty text would pass as well: the line has to be
    // there and to say nothing was posted.
    EXPECT_TRUE(posted.contains(QLatin1String("$0.00"))) << posted.toStdString();
    EXPECT_TRUE(texts.at(1).contains(QLatin1String("Not posted: posted before"))) << texts.at(1).toStdString();
}
