// Claims leaving the clinic through the invoice screen against the demo
// server, on a workstation without a printer: "Prepare & Send" of the demo's
// 5010 claim writes one file per run that an independent reader takes, with
// control numbers no other run had, and never goes near the fax or the mail;
// a claim whose client has no state is held back with its reason; the red
// form prints the claim's insured, diagnosis, NPIs and totals; every field of
// the claim a biller sends (claim number and total, insured, patient, payer,
// the providers' NPIs, diagnoses with their 7th letter, modifiers, units,
// amounts and days) is the stored value, read back by an independent reader.
#include "Billing/KalmoraInvoiceStylesUS.h"
#include "ClientEndToEnd.h"
#include "Classic/KalmoraInvoiceStyleReport.h"
#include "Kit/KalmoraFaxSettingDialog.h"
#include "Records/KalmoraClientDetailModule.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "X12ThirdPartyReader.h"
#include "Currency.h"
#include "Variants.h"

#include <iostream>
#include <QAction>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ClaimsOutEndToEndTestLocal {

class ClaimsOutEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Folder;
    QStringList Files;   // one entry each time a claim file was named
    int FaxDialogs = 0;  // fax recipients asked for
    int MailErrors = 0;  // report e-mails (and faxes, which go by mail) that failed
    QString PrintedText; // the text of what was printed
    // Where each printed text's first line begins on its page, in mm.
    QList<QPair<QString, QPointF>> PrintedAt;
    TSeamOverride NoPrinter{KalmoraReportSeams::PrinterNames, std::function([] { return QStringList(); })};
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             if (AMode != 1)
                                 return;
                             for (const TKPreparedPage &page : ADialog->PreparedPages().Pages)
                                 for (const TKPreparedObject &o : page.Objects)
                                     if (!o.Lines.empty() && !o.Lines.front().Runs.empty())
                                         PrintedAt.append({o.Lines.front().Runs.front().Text, o.Rect.topLeft()});
                             const QString file = Folder.filePath(QStringLiteral("printed.pdf"));
                             ExportReportPDF(ADialog->PreparedPages(), file, TKPdfExportOptions());
                             QProcess p;
                             p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
                             p.waitForFinished(60000);
                             PrintedText += QString::fromUtf8(p.readAllStandardOutput());
                         })};
    TSeamOverride SaveAs{KalmoraClaimFileSeams::SaveFileName,
                         std::function<QString(const QString &, const QString &, const QString &)>(
                             [this](const QString &, const QString &, const QString &) {
                                 Files << Folder.filePath(QStringLiteral("run%1.TXT").arg(Files.size() + 1));
                                 return Files.last();
                             })};
    // A fax recipients' dialog is counted and left with Cancel.
    TSeamOverride FaxModal{KalmoraReportSeams::FaxSettingModal,
                           std::function([this](TKalmoraFaxSettingDialogModuleForm *) { ++FaxDialogs; })};
    TSeamOverride Mail{KalmoraReportSeams::EmailErrorShown,
                       std::function([this](const QString &, const QString &, const QString &) { ++MailErrors; })};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // The demo 5010 payor's clearing house, where nobody answers: the
        // upload fails at once and the file stays.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int closed = probe.serverPort();
        probe.close();
        Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE SET SFTP_PORT = ? WHERE DESCRIPTION = 'Summit Claims Relay'"), {closed});
        // Harold Evans's claim to the 5010 payor alone: the 4010 payor's
        // share waits for another run (kept aside for the tests of both).
        Server.Exec(QStringLiteral("CREATE TABLE KEPT_FEE AS SELECT * FROM TRANSACTION_FEE WHERE PARTY_ID = 276 AND "
                                   "TRANSACTION_ID = 91003"));
        Server.Exec(QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE PARTY_ID = 276 AND TRANSACTION_ID = 91003"));
    }
    void TearDown() override
    {
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientEndToEnd::TearDown();
    }

    TKalmoraInvoiceStyleReportDialog *Opened()
    {
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form());
    }

    // Produces Harold Evans's claims from his record, as the produce-invoice
    // dialog's OK does, and answers the invoice screen that opens.
    TKalmoraInvoiceStyleReportDialog *Produce()
    {
        KalmoraBillingDialogs().ProduceIncidentInvoice =
            [](QObject *, const QString &, int &, int &, int &, int &, int &, int &, QDateTime &, QDateTime &,
               QDateTime &AInvoiceDate, QString &, int &) {
                AInvoiceDate = QDate::currentDate().startOfDay();
                return true;
            };
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {105, 1});
        auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
        if (!record)
            return nullptr;
        int incident = 360;
        record->ProduceIncidentInvoice(incident, QString());
        return Opened();
    }

    // The invoice screen reprinting posted invoices ("number=style" lines).
    TKalmoraInvoiceStyleReportDialog *Reprint(const QString &AInvoices)
    {
        Manager->ShowModule(QStringLiteral("Invoice"),
                            {QStringLiteral("Invoices"), QStringLiteral("BatchID"), QStringLiteral("LocationID"),
                             QStringLiteral("IsReproducing")},
                            {AInvoices, 0, 1, true});
        return Opened();
    }

    QString HaroldsInvoice()
    {
        return Server
            .Scalar(QStringLiteral("SELECT MAX(INVOICE_NO) FROM INVOICE WHERE INCIDENT_ID = 360 AND PARTY_ID = 275"))
            .toString();
    }

    static QString Read(const QString &APath)
    {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace ClaimsOutEndToEndTestLocal

using ClaimsOutEndToEndTestLocal::ClaimsOutEndToEnd;

TEST_F(ClaimsOutEndToEnd, PrepareAndSendWritesOneFilePerRunWithNumbersOfItsOwnAndNeverFaxes)
{
    TKalmoraInvoiceStyleReportDialog *form = Produce();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->actPrint->text(), QStringLiteral("Prepare && Send"));
    ASSERT_TRUE(form->Run(1));
    const QString invoice = HaroldsInvoice();
    ASSERT_GT(invoice.toInt(), 0);
    // The same claim sent again twice, as a biller resends it.
    for (int run = 0; run < 2; ++run) {
        form = Reprint(invoice + QStringLiteral("=17"));
        ASSERT_TRUE(form);
        ASSERT_EQ(form->actPrint->text(), QStringLiteral("Prepare && Send"));
        ASSERT_TRUE(form->Run(1));
    }
    EXPECT_EQ(FaxDialogs, 0) << "no fax recipient is asked for";
    EXPECT_EQ(MailErrors, 0) << "nothing goes by mail";
    ASSERT_EQ(Files.size(), 3) << "one file a run, named once";
    QStringList interchanges, groups;
    for (const QString &file : Files) {
        const TX12ReadInterchange read = ReadX12ThirdParty(Read(file));
        ASSERT_TRUE(read.Error.isEmpty()) << file.toStdString() << ": " << read.Error.toStdString();
        ASSERT_EQ(read.Groups.size(), 1u);
        ASSERT_EQ(read.Groups.front().Sets.size(), 1u);
        QStringList lines;
        for (const TX12ReadSegment &s : read.Groups.front().Sets.front().Segments)
            if (s.Tag == QLatin1String("LX"))
                lines << s.Element(1);
        EXPECT_EQ(lines, QStringList({"1", "2"})) << file.toStdString();
        interchanges << read.ISA.Element(13);
        groups << read.Groups.front().GS.Element(6);
    }
    EXPECT_EQ(QSet<QString>(interchanges.begin(), interchanges.end()).size(), 3) << interchanges.join(u',').toStdString();
    EXPECT_EQ(QSet<QString>(groups.begin(), groups.end()).size(), 3) << groups.join(u',').toStdString();
    // Each run says what became of its file: written, the send failed.
    ASSERT_EQ(Res->Shown.size(), 3) << Res->Shown.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Res->Shown.at(i).startsWith(QStringLiteral("1 EDI837P5010A1 invoice has been prepared but not sent!|"
                                                               "Failed to send file \"%1\" to Summit Claims Relay.")
                                                    .arg(Files.at(i))))
            << Res->Shown.at(i).toStdString();
    Res->Shown.clear();
}

TEST_F(ClaimsOutEndToEnd, AClientWithoutAStateIsHeldBackWithItsReason)
{
    Server.Exec(QStringLiteral("UPDATE CONTACT SET REGION_ID = NULL WHERE ID = 105"));
    TKalmoraInvoiceStyleReportDialog *form = Produce();
    ASSERT_TRUE(form);
    form->Run(1);
    EXPECT_TRUE(Files.isEmpty()) << "no file without a claim";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INCIDENT_ID = 360 AND PARTY_ID = 275 AND "
                                           "CREATE_STAMP >= DATE('now')"))
                  .toInt(),
              0)
        << "the claim held back is not posted";
    // The message box shows the lines; how it breaks them is its own.
    EXPECT_EQ(Res->Shown.join(u'\n').remove(u'\r').trimmed(),
              QStringLiteral("No EDI837P5010A1 invoice has been prepared!|1 invoice was held back and is not in the file:\n"
                             "Evans, Harold (not posted): Patient's State is missing.\n"
                             "What was not posted stays to be invoiced: it comes again in the next run."));
    Res->Shown.clear();

    // With his state back his claim goes in the next run, and a reprint names
    // the other it holds back: the demo's remittance claim of a client without an address.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET REGION_ID = (SELECT MIN(ID) FROM REGIONS WHERE CODE = 'IL') WHERE ID = 105"));
    form = Produce();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    const QString invoice = HaroldsInvoice();
    ASSERT_GT(invoice.toInt(), 0);
    ASSERT_EQ(Files.size(), 1);
    Res->Shown.clear();
    form = Reprint(invoice + QStringLiteral("=17\r\n3000=17"));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    ASSERT_EQ(Files.size(), 2);
    const TX12ReadInterchange read = ReadX12ThirdParty(Read(Files.last()));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Groups.front().Sets.size(), 1u);
    EXPECT_EQ(read.Groups.front().Sets.front().ST.Element(2).toInt(), invoice.toInt());
    ASSERT_EQ(Res->Shown.size(), 1);
    const QString shown = QString(Res->Shown.first()).remove(u'\r');
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1 EDI837P5010A1 invoice has been prepared but not sent, 1 held back!|")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n\n1 invoice was held back and is not in the file:\n"
                                              "Invoice 3000 (Sutton, Grace): ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Subscriber's State is missing."))) << shown.toStdString();
    Res->Shown.clear();
}

// One run of Harold Evans's two claims (the 5010 payor's, whose subscriber
// is his wife, and the 4010 payor's, his own): what is held back is not
// posted and its services stay to be invoiced, what goes is posted and in
// its file; the next run, once mended, offers the held claims again.
struct THeldBackCase
{
    const char *What;
    const char *Break, *Mend; // what keeps claims back, and what mends it
    QList<int> Held, Sent;    // payors
};

class ClaimsHeldBack : public ClaimsOutEndToEnd, public ::testing::WithParamInterface<THeldBackCase>
{
protected:
    // The payors of the incident's invoices after AInvoice, posted, in order.
    QString PostedPayors(int AInvoice)
    {
        return Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(PARTY_ID) FROM (SELECT PARTY_ID FROM INVOICE WHERE INCIDENT_ID = 360 "
                                   "AND POSTED = 'Y' AND ID > ? ORDER BY PARTY_ID)"),
                    {AInvoice})
            .toString();
    }
    int LastInvoice() { return Server.Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM INVOICE")).toInt(); }
    static QString Joined(const QList<int> &AParties)
    {
        QStringList parts;
        for (int p : AParties)
            parts << QString::number(p);
        return parts.join(QLatin1Char(','));
    }
};

TEST_P(ClaimsHeldBack, ARunPostsOnlyTheClaimsItSendsAndTheNextOffersTheHeldOnesAgain)
{
    const THeldBackCase &c = GetParam();
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE SELECT * FROM KEPT_FEE"));
    if (*c.Break)
        Server.Exec(QString::fromLatin1(c.Break));
    const int before = LastInvoice();
    TKalmoraInvoiceStyleReportDialog *form = Produce();
    ASSERT_TRUE(form);
    form->Run(1);
    EXPECT_EQ(PostedPayors(before), Joined(c.Sent));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE ID > ? AND COALESCE(POSTED, 'N') <> 'Y'"), {before})
                  .toInt(),
              0)
        << "nothing is left unposted";
    for (int payor : c.Held)
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN TRANSACTION_FEE F ON F.ID = "
                                               "L.TRANSACTIONFEE_ID WHERE F.PARTY_ID = ? AND L.INVOICE_ID > ?"),
                                {payor, before})
                      .toInt(),
                  0)
            << payor << ": its services stay to be invoiced";
    // The files hold the claims posted, as the independent reader reads them.
    QStringList inFiles;
    for (const QString &file : Files) {
        const TX12ReadInterchange read = ReadX12ThirdParty(Read(file));
        ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
        for (const auto &set : read.Groups.front().Sets)
            inFiles << QString::number(set.ST.Element(2).toInt());
    }
    inFiles.sort();
    EXPECT_EQ(inFiles.join(QLatin1Char(',')),
              Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(INVOICE_NO) FROM (SELECT CAST(INVOICE_NO AS TEXT) AS INVOICE_NO "
                                           "FROM INVOICE WHERE ID > ? AND POSTED = 'Y' ORDER BY 1)"),
                            {before})
                  .toString());
    EXPECT_EQ(Res->Shown.join(u'\n').contains(QStringLiteral("held back")), !c.Held.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    // Mended, the next run offers what was held back, and only that.
    if (c.Held.isEmpty())
        return;
    Server.Exec(QString::fromLatin1(c.Mend));
    const int first = LastInvoice();
    form = Produce();
    ASSERT_TRUE(form);
    form->Run(1);
    EXPECT_EQ(PostedPayors(first), Joined(c.Held));
    Res->Shown.clear();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClaimsHeldBack,
                         ::testing::Values(THeldBackCase{"NothingWrong", "", "", {}, {275, 276}},
                                           THeldBackCase{"TheWifeSubscriberOfOnePolicyHasNoFirstName",
                                                         "UPDATE CONTACT SET FIRST_NAME = '' WHERE ID = 292",
                                                         "UPDATE CONTACT SET FIRST_NAME = 'Margaret' WHERE ID = 292", {275}, {276}},
                                           THeldBackCase{"TheClientHasNoState", "UPDATE CONTACT SET REGION_ID = NULL WHERE ID = 105",
                                                         "UPDATE CONTACT SET REGION_ID = 1 WHERE ID = 105", {275, 276}, {}}),
                         [](const ::testing::TestParamInfo<THeldBackCase> &AInfo) { return std::string(AInfo.param.What); });

// The demo claim printed on the red form of 2014: the insured (his wife, who
// holds the policy) with her ID, the diagnosis, the provider's and the
// office's NPIs and the form's total.
TEST_F(ClaimsOutEndToEnd, TheRedFormPrintsTheClaimsInsuredDiagnosisNpisAndTotals)
{
    const TSeamOverride printer(KalmoraReportSeams::PrinterNames,
                                std::function([] { return QStringList{QStringLiteral("Front Desk")}; }));
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = 19 WHERE PARTY_ID = 275 AND TRANSACTION_ID IN "
                               "(91001, 91002)"));
    TKalmoraInvoiceStyleReportDialog *form = Produce();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->actPrint->text(), QStringLiteral("Post && Print"));
    ASSERT_TRUE(form->Run(1));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    for (const char *box : {"SRH5521907", "M545", "1992753883", "1669420386", "97161", "110.00", "SIGNATURE ON FILE"})
        EXPECT_TRUE(PrintedText.contains(QLatin1String(box))) << box << "\n" << PrintedText.toStdString();
    // Box 2 and 3, the patient, share a line with box 4, the insured; box 28
    // totals the form's lines beside box 29, nothing paid.
    for (const char *line : {"Evans, Harold +06 30 1945 +X +Evans, Margaret", "155\\.00 +0\\.00"})
        EXPECT_TRUE(PrintedText.contains(QRegularExpression(QLatin1String(line)))) << line << "\n" << PrintedText.toStdString();
}

// The user's payor address margin moves the payor's name and address on
// the red form, and nothing else: 0.25 in lower, the patient's box where
// it was.
class ClaimsOutRedFormMargin : public ClaimsOutEndToEnd, public ::testing::WithParamInterface<int>
{
};

TEST_P(ClaimsOutRedFormMargin, ThePayorsAddressPrintsLowerByTheUsersMargin)
{
    const TSeamOverride printer(KalmoraReportSeams::PrinterNames,
                                std::function([] { return QStringList{QStringLiteral("Front Desk")}; }));
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = ? WHERE PARTY_ID = 275 AND TRANSACTION_ID IN "
                               "(91001, 91002)"),
                {GetParam()});
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_INVOICESETTING (USER_ID, INVOICESETTING_ID, HORZ_OFFSET, VERT_OFFSET, "
                               "PAYOR_ADDRESS_MARGIN, SUPPRESS_SUBMISSION_REPORT, SUPPRESS_SUBMISSION_EREPORT, PREVIEW_TYPE, "
                               "EPREVIEW_TYPE) SELECT ID, 7, 0, 0, 0, 'Y', 'N', 'F', 'F' FROM KALMORA_USERS"));
    Server.Exec(QStringLiteral("UPDATE USER_INVOICESETTING SET PAYOR_ADDRESS_MARGIN = 0.25 WHERE INVOICESETTING_ID = 7"));
    TKalmoraInvoiceStyleReportDialog *form = Produce();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    const auto at = [this](const QString &AStart) {
        for (const auto &[text, where] : PrintedAt)
            if (text.startsWith(AStart, Qt::CaseInsensitive))
                return where;
        ADD_FAILURE() << AStart.toStdString() << " was not printed";
        return QPointF();
    };
    const QPointF payor = at(QStringLiteral("Summit Ridge")), patient = at(QStringLiteral("Evans, Harold"));
    // Without a margin the payor's name is 1.3333 in above the patient's.
    EXPECT_NEAR(patient.y() - payor.y(), (1.3333 - 0.25) * 25.4, 0.05);
    EXPECT_NEAR(payor.x() - patient.x(), 4.1 * 25.4, 0.05);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, ClaimsOutRedFormMargin, ::testing::Values(7, 19));

// What the claim file says of each line and diagnosis, read back by the
// independent reader, is what is stored: the diagnoses in their order with
// the 7th letter the diagnosis grid keeps, each line's procedure code with
// its modifiers, charge, units and date.
TEST_F(ClaimsOutEndToEnd, TheClaimFileCarriesWhatIsStored)
{
    // Harold's first diagnosis is a knee injury coded with its 7th letter.
    Server.Exec(QStringLiteral("INSERT INTO DIAGNOSIS (ID, CODE, DESCRIPTION, DELETED) VALUES (99831, 'S83.511', 'Sprain "
                               "of anterior cruciate ligament of right knee', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO DIAGNOSIS_RECURRENCE (ID, DIAGNOSIS_CODE, LETTER_7TH, DESCRIPTION, DELETED) "
                               "VALUES (99832, 'S83.511', 'A', 'initial encounter', 'N')"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT_DIAGNOSIS SET DIAGNOSIS_ID = 99831, DIAGNOSISRECURRENCE_ID = 99832 WHERE ID = "
                               "(SELECT ID FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = 360 AND COALESCE(DELETED, 'N') <> 'Y' "
                               "ORDER BY COALESCE(ORDINAL, ID), ID LIMIT 1)"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET MODIFIER1 = 'GP', MODIFIER2 = '59' WHERE INCIDENT_ID = 360"));
    // A biller holding the client record, where claims are produced, and the
    // invoice runs, and no other right, sends it (the administrator only set up).
    const int biller = Server.AddUser(QStringLiteral("claims"), QStringLiteral("Cla1ms#2026"), QStringLiteral("Cal Claims"), 1);
    for (const int module : {10011, 20020, 20021})
        Server.SetPrivilege(biller, 1, module, 0x8000 | 1 | 2 | 4);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("claims"), QStringLiteral("Cla1ms#2026"), 1), 0);
    TKalmoraInvoiceStyleReportDialog *form = Produce();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    ASSERT_FALSE(Files.isEmpty());
    const TX12ReadInterchange read = ReadX12ThirdParty(Read(Files.last()));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Groups.size(), 1u);
    ASSERT_EQ(read.Groups.front().Sets.size(), 1u);
    // What the file says, field by field: "segment[qualifier] element".
    QMap<QString, QString> sent;
    QStringList hi, lines;
    QString entity;
    for (const TX12ReadSegment &s : read.Groups.front().Sets.front().Segments) {
        const auto put = [&](const QString &AName, int AElement) { sent[AName] = s.Element(AElement); };
        if (s.Tag == QLatin1String("HI"))
            hi = s.Elements;
        else if (s.Tag == QLatin1String("SV1"))
            lines << s.Element(1) + u'|' + VarToCurrency(s.Element(2)).ToString() + u'|' + s.Element(4);
        else if (s.Tag == QLatin1String("DTP") && s.Element(1) == QLatin1String("472"))
            lines.last() += u'|' + s.Element(3);
        else if (s.Tag == QLatin1String("CLM")) {
            put(QStringLiteral("CLM claim number"), 1);
            sent[QStringLiteral("CLM total")] = VarToCurrency(s.Element(2)).ToString();
        } else if (s.Tag == QLatin1String("SBR"))
            put(QStringLiteral("SBR group number"), 3);
        else if (s.Tag == QLatin1String("DMG") && entity == QLatin1String("QC")) {
            put(QStringLiteral("DMG[QC] birth date"), 2);
            put(QStringLiteral("DMG[QC] gender"), 3);
        } else if (s.Tag == QLatin1String("NM1")) {
            entity = s.Element(1);
            const QString at = QStringLiteral("NM1[%1] ").arg(entity);
            if (entity != QLatin1String("85") && entity != QLatin1String("PR") && entity != QLatin1String("41")
                && entity != QLatin1String("40") && entity != QLatin1String("87")) {
                put(at + QStringLiteral("last name"), 3);
                put(at + QStringLiteral("first name"), 4);
            }
            if (entity != QLatin1String("QC") && entity != QLatin1String("41") && entity != QLatin1String("40")
                && entity != QLatin1String("87"))
                put(at + QStringLiteral("ID"), 9);
        }
    }
    // The stored values of the claim: Harold (105), his incident 360, its
    // payor 275 and the invoice the run made.
    const QString invoice = HaroldsInvoice();
    const auto stored = [&](const char *ASql) {
        return Server.Scalar(QLatin1String(ASql), {invoice}).toString().toUpper().remove(u'-').remove(u' ');
    };
    const QString policy = "FROM INVOICE V JOIN INCIDENT_POLICYCLAIM IP ON IP.INCIDENT_ID = V.INCIDENT_ID AND IP.PAYOR_ID = "
                           "V.PARTY_ID ";
    QMap<QString, QString> expected{
        {QStringLiteral("CLM claim number"),
         stored("SELECT COALESCE(NULLIF(C.FILE_NUMBER, ''), C.ID) FROM INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID "
                "WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("CLM total"),
         Currency::Parse(Server.Scalar(QStringLiteral("SELECT SUM(L.AMOUNT) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                                      "L.INVOICE_ID WHERE V.INVOICE_NO = ?"),
                                       {invoice})
                             .toString())
             .ToString()},
        {QStringLiteral("SBR group number"),
         Server.Scalar(QString(QStringLiteral("SELECT IP.GROUP_NUMBER ") + policy + QStringLiteral("WHERE V.INVOICE_NO = ?")),
                       {invoice})
             .toString()},
        {QStringLiteral("DMG[QC] birth date"),
         stored("SELECT REPLACE(SUBSTR(C.BIRTH_DATE, 1, 10), '-', '') FROM INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID "
                "WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("DMG[QC] gender"),
         stored("SELECT C.GENDER FROM INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[QC] last name"),
         stored("SELECT C.LAST_NAME FROM INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[QC] first name"),
         stored("SELECT C.FIRST_NAME FROM INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID WHERE V.INVOICE_NO = ?")},
        // The insured: the policy's holder and member number.
        {QStringLiteral("NM1[IL] last name"),
         Server.Scalar(QString(QStringLiteral("SELECT UPPER(H.LAST_NAME) ") + policy +
                               QStringLiteral("JOIN CONTACT H ON H.ID = IP.POLICYHOLDER_CONTACTID WHERE V.INVOICE_NO = ?")),
                       {invoice})
             .toString()},
        {QStringLiteral("NM1[IL] first name"),
         Server.Scalar(QString(QStringLiteral("SELECT UPPER(H.FIRST_NAME) ") + policy +
                               QStringLiteral("JOIN CONTACT H ON H.ID = IP.POLICYHOLDER_CONTACTID WHERE V.INVOICE_NO = ?")),
                       {invoice})
             .toString()},
        {QStringLiteral("NM1[IL] ID"),
         Server.Scalar(QString(QStringLiteral("SELECT COALESCE(NULLIF(IP.ID_NUMBER, ''), IP.POLICY_NUMBER) ") + policy +
                               QStringLiteral("WHERE V.INVOICE_NO = ?")),
                       {invoice})
             .toString()
             .toUpper()
             .remove(u'-')
             .remove(u' ')},
        // The payer by the number the claim files name it by.
        {QStringLiteral("NM1[PR] ID"),
         stored("SELECT X.EXTERNAL_CODE FROM INVOICE V JOIN PAYOR_XCODE X ON X.PAYOR_ID = V.PARTY_ID AND X.INVOICESETTING_ID "
                "= 8 WHERE V.INVOICE_NO = ?")},
        // The billing office's NPI, and the treating and referring providers'.
        {QStringLiteral("NM1[85] ID"),
         stored("SELECT L.PAYOR_NO FROM INVOICE V JOIN LOCATION L ON L.ID = V.BILLINGLOCATION_ID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[82] last name"),
         stored("SELECT MIN(C.LAST_NAME) FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID = V.ID JOIN SERVICE_TRANSACTION "
                "T ON T.ID = L.TRANSACTION_ID JOIN CONTACT C ON C.ID = T.PROVIDER_ID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[82] first name"),
         stored("SELECT MIN(C.FIRST_NAME) FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID = V.ID JOIN SERVICE_TRANSACTION "
                "T ON T.ID = L.TRANSACTION_ID JOIN CONTACT C ON C.ID = T.PROVIDER_ID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[82] ID"),
         // his "NPI #", else the number the claim files name him by
         stored("SELECT MIN(COALESCE(NULLIF(TRIM(P.LICENSE), ''), X.EXTERNAL_CODE)) FROM INVOICE V JOIN INVOICE_LINE L ON "
                "L.INVOICE_ID = V.ID JOIN SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID LEFT JOIN PROVIDER P ON P.ID = "
                "T.PROVIDER_ID LEFT JOIN PROVIDER_XCODE X ON X.PROVIDER_ID = T.PROVIDER_ID AND X.INVOICESETTING_ID = 8 WHERE "
                "V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[DN] last name"),
         stored("SELECT D.LAST_NAME FROM INVOICE V JOIN INCIDENT I ON I.ID = V.INCIDENT_ID JOIN CONTACT D ON D.ID = "
                "I.INCIDENT_DOCTORID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[DN] first name"),
         stored("SELECT D.FIRST_NAME FROM INVOICE V JOIN INCIDENT I ON I.ID = V.INCIDENT_ID JOIN CONTACT D ON D.ID = "
                "I.INCIDENT_DOCTORID WHERE V.INVOICE_NO = ?")},
        {QStringLiteral("NM1[DN] ID"),
         stored("SELECT COALESCE(NULLIF(TRIM(R.LICENSE), ''), D.LICENSE) FROM INVOICE V JOIN INCIDENT I ON I.ID = "
                "V.INCIDENT_ID JOIN CONTACT D ON D.ID = I.INCIDENT_DOCTORID LEFT JOIN DOCTOR R ON R.ID = D.ID WHERE "
                "V.INVOICE_NO = ?")},
    };
    for (const auto &[field, value] : expected.asKeyValueRange())
        EXPECT_FALSE(value.isEmpty()) << field.toStdString() << " is stored empty: the demo claim shows nothing of it";
    // Numbers go out without their hyphens; the group number as stored.
    for (const auto &[field, value] : expected.asKeyValueRange())
        EXPECT_EQ(sent.value(field).remove(field.endsWith(QLatin1String("group number")) ? QString() : QStringLiteral("-")),
                  value)
            << field.toStdString();
    // The diagnoses in the file's order, each with its 7th letter.
    QStringList diagnoses;
    for (const QString &row :
         Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(C, ';') FROM (SELECT REPLACE(D.CODE, '.', '') || COALESCE(R.LETTER_7TH, "
                                      "'') AS C FROM INCIDENT_DIAGNOSIS X JOIN DIAGNOSIS D ON D.ID = X.DIAGNOSIS_ID LEFT JOIN "
                                      "DIAGNOSIS_RECURRENCE R ON R.ID = X.DIAGNOSISRECURRENCE_ID WHERE X.INCIDENT_ID = 360 AND "
                                      "COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY COALESCE(X.ORDINAL, X.ID), X.ID)"))
             .toString()
             .split(u';', Qt::SkipEmptyParts))
        diagnoses << (diagnoses.isEmpty() ? QStringLiteral("ABK:") : QStringLiteral("ABF:")) + row;
    EXPECT_EQ(hi, diagnoses);
    EXPECT_EQ(hi.value(0), QStringLiteral("ABK:S83511A"));
    // Each service line: code with modifiers, amount, units and day.
    const QString storedLines =
        Server
            .Scalar(QStringLiteral(
                        "SELECT GROUP_CONCAT(X, ';') FROM (SELECT 'HC:' || F.CODE || COALESCE(':' || NULLIF(T.MODIFIER1, ''), "
                        "'') || COALESCE(':' || NULLIF(T.MODIFIER2, ''), '') || '|' || L.AMOUNT || '|' || "
                        "CAST(COALESCE(T.UNITS, 0) AS INTEGER) || '|' || REPLACE(substr(L.SERVICE_DATE, 1, 10), '-', '') AS X "
                        "FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID JOIN SERVICE_TRANSACTION T ON T.ID = "
                        "L.TRANSACTION_ID JOIN FEE F ON F.ID = T.FEE_ID WHERE V.INVOICE_NO = ? ORDER BY L.SERVICE_DATE, L.ID)"),
                    {invoice})
            .toString();
    QStringList expectedLines;
    for (const QString &line : storedLines.split(u';', Qt::SkipEmptyParts))
        expectedLines << line.section(u'|', 0, 0) + u'|' + Currency::Parse(line.section(u'|', 1, 1)).ToString() + u'|' +
                             line.section(u'|', 2);
    EXPECT_EQ(lines, expectedLines);
    std::cout << "[ claim    ] " << expected.size() << " claim and party fields, " << diagnoses.size() << " diagnoses and "
              << expectedLines.size() << " service lines of 4 fields each compared with the stored values: "
              << expected.size() + diagnoses.size() + 4 * expectedLines.size() << " fields\n";
    Res->Shown.clear();
}
