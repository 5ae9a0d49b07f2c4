// Claims leaving the clinic through the invoice screen against the demo
// server, on a workstation without a printer: "Prepare & Send" of the demo's
// 5010 claim writes one file per run that an independent reader takes, with
// control numbers no other run had, and never goes near the fax or the mail;
// a claim whose client has no state is held back with its reason; the red
// form prints the claim's insured, diagnosis, NPIs and totals; every field of
// every demo claim a biller sends, in the 5010 and the 4010 file (claim
// number and total, insured, patient, payer, billing office, the providers
// and their NPIs, diagnoses with their 7th letter, modifiers, units, amounts
// and days), is the stored value, read back by an independent reader.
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
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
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

// Without any printer the run's own printing step: the claim file is the
// output, said once; no print failure follows, and the screen closes, so no
// second "Prepare & Send" can run on what was already filed.
TEST_F(ClaimsOutEndToEnd, ARunWithoutAPrinterEndsWithItsFileMessageAndClosesTheScreen)
{
    const TSeamOverride printing(KalmoraReportSeams::Output, std::function<void(TKalmoraReportDialog *, int)>());
    QPointer<TKalmoraInvoiceStyleReportDialog> form = Produce();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->actPrint->text(), QStringLiteral("Prepare && Send"));
    ASSERT_TRUE(form->Run(1));
    ASSERT_EQ(Res->Shown.size(), 1) << Res->Shown.join(u'\n').toStdString();
    EXPECT_TRUE(
        Res->Shown.first().startsWith(QStringLiteral("1 EDI837P5010A1 invoice has been prepared but not sent!")))
        << Res->Shown.first().toStdString();
    Res->Shown.clear();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible()) << "the run is done: the screen closed";
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(Files.size(), 1);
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
                                           THeldBackCase{"ThePolicyNamesNoMember",
                                                         "UPDATE INCIDENT_POLICYCLAIM SET ID_NUMBER = '', POLICY_NUMBER = '' "
                                                         "WHERE INCIDENT_ID = 360 AND PAYOR_ID = 275",
                                                         "UPDATE INCIDENT_POLICYCLAIM SET ID_NUMBER = 'SRH5521907' WHERE "
                                                         "INCIDENT_ID = 360 AND PAYOR_ID = 275", {275}, {276}},
                                           THeldBackCase{"ALineAnotherProviderWithoutAnNpiRendered",
                                                         "UPDATE SERVICE_TRANSACTION SET PROVIDER_ID = 70801 WHERE ID = 91002",
                                                         "UPDATE SERVICE_TRANSACTION SET PROVIDER_ID = 222 WHERE ID = 91002",
                                                         {275}, {276}},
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

// Every claim the demo's data makes, in each claim file format: a biller
// holding only the claim screens' rights runs each demo payor's invoices in
// the format; what the independent reader reads of each claim (claim number
// and total, subscriber, patient, payer, billing office, the rendering and
// referring providers, the diagnoses with their 7th letter, and each line's
// procedure with its modifiers, charge, units, day and provider) is what is
// stored. A claim the file leaves out is named with its reasons.
struct TClaimFormat
{
    const char *Name;
    int Style;
    bool Icd10; // the older file qualifies every code as ICD-9
};

class ClaimsOfTheDemo : public ClaimsOutEndToEnd, public ::testing::WithParamInterface<TClaimFormat>
{
protected:
    // What the file says of one claim: "segment[qualifier] element" fields,
    // the HI composites and one "field=value" list per service line.
    struct TSentClaim
    {
        QMap<QString, QString> Fields;
        QStringList Diagnoses;
        QList<QMap<QString, QString>> Lines;
    };

    static TSentClaim ReadClaim(const std::vector<TX12ReadSegment> &ASegments)
    {
        TSentClaim claim;
        QString entity;
        QMap<QString, QString> *at = &claim.Fields;
        for (const TX12ReadSegment &s : ASegments) {
            const auto put = [&](const QString &AName, int AElement) { (*at)[AName] = s.Element(AElement); };
            if (s.Tag == QLatin1String("LX")) {
                claim.Lines.append(QMap<QString, QString>());
                at = &claim.Lines.last();
                entity.clear();
            } else if (s.Tag == QLatin1String("HI"))
                claim.Diagnoses = s.Elements;
            else if (s.Tag == QLatin1String("SV1")) {
                put(QStringLiteral("procedure"), 1);
                (*at)[QStringLiteral("charge")] = VarToCurrency(s.Element(2)).ToString();
                put(QStringLiteral("units"), 4);
            } else if (s.Tag == QLatin1String("DTP") && s.Element(1) == QLatin1String("472"))
                (*at)[QStringLiteral("day")] = s.Element(3).section(u'-', 0, 0);
            else if (s.Tag == QLatin1String("REF") && s.Element(1) == QLatin1String("6R"))
                put(QStringLiteral("control number"), 2);
            else if (s.Tag == QLatin1String("REF") && entity == QLatin1String("85") &&
                     (s.Element(1) == QLatin1String("EI") || s.Element(1) == QLatin1String("SY")))
                put(QStringLiteral("REF[85] tax ID"), 2);
            else if (s.Tag == QLatin1String("CLM")) {
                put(QStringLiteral("CLM claim number"), 1);
                (*at)[QStringLiteral("CLM total")] = VarToCurrency(s.Element(2)).ToString();
            } else if (s.Tag == QLatin1String("SBR") && !claim.Fields.contains(QStringLiteral("SBR group number")))
                put(QStringLiteral("SBR group number"), 3);
            else if (s.Tag == QLatin1String("PAT"))
                put(QStringLiteral("PAT relationship"), 1);
            else if (s.Tag == QLatin1String("DMG") && (entity == QLatin1String("IL") || entity == QLatin1String("QC"))) {
                // The patient's: the subscriber's when he is the patient.
                put(QStringLiteral("DMG[patient] birth date"), 2);
                put(QStringLiteral("DMG[patient] gender"), 3);
            } else if (s.Tag == QLatin1String("NM1")) {
                entity = s.Element(1);
                const QString name = QStringLiteral("NM1[%1] ").arg(entity);
                if (entity == QLatin1String("41") || entity == QLatin1String("40") || entity == QLatin1String("87"))
                    continue;
                if (at == &claim.Fields && claim.Fields.contains(name + QStringLiteral("last name")))
                    continue; // the other payer's subscriber and payer
                put(name + QStringLiteral("last name"), 3);
                if (entity != QLatin1String("PR") && entity != QLatin1String("85"))
                    put(name + QStringLiteral("first name"), 4);
                if (entity != QLatin1String("QC"))
                    put(name + QStringLiteral("ID"), 9);
            }
        }
        return claim;
    }

    // A stored text as the file carries it: upper case; a number without
    // its hyphens and spaces.
    static QString Plain(const QVariant &AValue) { return AValue.toString().trimmed().toUpper(); }
    static QString Number(const QVariant &AValue) { return Plain(AValue).remove(u'-').remove(u' '); }
    // A claim field's value compared as its kind: the group number as it is.
    static QString Normal(const QString &AField, const QVariant &AValue)
    {
        return (AField.endsWith(QLatin1String(" ID")) || AField.endsWith(QLatin1String(" number"))) &&
                       AField != QLatin1String("SBR group number")
                   ? Number(AValue)
                   : Plain(AValue);
    }
    static QString Day(const QVariant &AValue) { return AValue.toString().left(10).remove(u'-'); }

    // The stored values of claim AInvoice, each as the file names it.
    QMap<QString, QString> StoredClaim(int AInvoice)
    {
        const auto value = [&](const QString &AExpression, const QString &AJoins = QString()) {
            return Server.Scalar(QStringLiteral("SELECT %1 FROM INVOICE V JOIN CONTACT C ON C.ID = V.CLIENT_ID LEFT JOIN INCIDENT I "
                                                "ON I.ID = V.INCIDENT_ID LEFT JOIN INCIDENT_POLICYCLAIM IP ON IP.INCIDENT_ID = "
                                                "V.INCIDENT_ID AND IP.PAYOR_ID = V.PARTY_ID %2 WHERE V.INVOICE_NO = ?")
                                     .arg(AExpression, AJoins),
                                 {AInvoice});
        };
        QMap<QString, QString> stored;
        const auto set = [&](const char *AField, const QVariant &AValue) {
            stored[QLatin1String(AField)] = Normal(QLatin1String(AField), AValue);
        };
        set("CLM claim number", value(QStringLiteral("COALESCE(NULLIF(C.FILE_NUMBER, ''), C.ID)")));
        stored[QStringLiteral("CLM total")] =
            Currency::Parse(Server.Scalar(QStringLiteral("SELECT SUM(L.AMOUNT) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
                                                         "L.INVOICE_ID WHERE V.INVOICE_NO = ?"),
                                          {AInvoice})
                                .toString())
                .ToString();
        set("SBR group number", value(QStringLiteral("IP.GROUP_NUMBER")));
        // The subscriber: the policy's holder, the client where it names none.
        const QString holder = QStringLiteral("LEFT JOIN CONTACT H ON H.ID = COALESCE(NULLIF(IP.POLICYHOLDER_CONTACTID, 0), "
                                              "V.CLIENT_ID)");
        set("NM1[IL] last name", value(QStringLiteral("H.LAST_NAME"), holder));
        set("NM1[IL] first name", value(QStringLiteral("H.FIRST_NAME"), holder));
        set("NM1[IL] ID", value(QStringLiteral("COALESCE(NULLIF(IP.ID_NUMBER, ''), IP.POLICY_NUMBER)")));
        // The patient, named apart where someone else holds the policy.
        if (value(QStringLiteral("COALESCE(NULLIF(IP.POLICYHOLDER_CONTACTID, 0), V.CLIENT_ID) <> V.CLIENT_ID")).toBool()) {
            set("NM1[QC] last name", value(QStringLiteral("C.LAST_NAME")));
            set("NM1[QC] first name", value(QStringLiteral("C.FIRST_NAME")));
            set("PAT relationship", value(QStringLiteral("CASE IP.POLICYHOLDER_RELATIONSHIP WHEN 'S' THEN '01' WHEN 'P' THEN '19' "
                                                         "WHEN 'D' THEN '53' WHEN 'X' THEN 'G8' END")));
        }
        stored[QStringLiteral("DMG[patient] birth date")] = Day(value(QStringLiteral("C.BIRTH_DATE")));
        set("DMG[patient] gender", value(QStringLiteral("C.GENDER")));
        // The payer by its name and the number the claim files name it by.
        set("NM1[PR] last name", value(QStringLiteral("COALESCE(NULLIF(P.COMPANY_NAME, ''), P.DISPLAY_NAME)"),
                                       QStringLiteral("JOIN CONTACT P ON P.ID = V.PARTY_ID")));
        set("NM1[PR] ID", value(QStringLiteral("COALESCE(NULLIF(X.EXTERNAL_CODE, ''), V.PARTY_ID)"),
                                QStringLiteral("LEFT JOIN PAYOR_XCODE X ON X.PAYOR_ID = V.PARTY_ID AND X.INVOICESETTING_ID = 8")));
        // The billing office with its NPI and tax number.
        const QString office = QStringLiteral("LEFT JOIN LOCATIONS O ON O.ID = V.BILLINGLOCATION_ID LEFT JOIN LOCATION OD ON "
                                              "OD.ID = V.BILLINGLOCATION_ID");
        set("NM1[85] last name", value(QStringLiteral("O.COMPANY_NAME"), office));
        set("NM1[85] ID", value(QStringLiteral("OD.PAYOR_NO"), office));
        set("REF[85] tax ID", value(QStringLiteral("OD.BUSINESS_NUMBER"), office));
        // The incident's physician, who referred the client.
        if (value(QStringLiteral("COALESCE(I.INCIDENT_DOCTORID, 0)")).toInt() > 0) {
            const QString doctor = QStringLiteral("JOIN CONTACT D ON D.ID = I.INCIDENT_DOCTORID LEFT JOIN DOCTOR R ON R.ID = D.ID");
            set("NM1[DN] last name", value(QStringLiteral("D.LAST_NAME"), doctor));
            set("NM1[DN] first name", value(QStringLiteral("D.FIRST_NAME"), doctor));
            set("NM1[DN] ID", value(QStringLiteral("COALESCE(NULLIF(TRIM(R.LICENSE), ''), D.LICENSE)"), doctor));
        }
        return stored;
    }

    // Lines as text, a line a row of "field=value" pairs.
    static std::string LinesText(const QList<QMap<QString, QString>> &ALines)
    {
        QStringList rows;
        for (const auto &line : ALines) {
            QStringList pairs;
            for (const auto &[field, value] : line.asKeyValueRange())
                pairs << field + u'=' + value;
            rows << pairs.join(QStringLiteral(" | "));
        }
        return rows.join(u'\n').toStdString();
    }

    // The provider a service is billed under and his NPI.
    static QString BilledProvider()
    {
        return QStringLiteral("(CASE WHEN PY.BILLED_UNDER_MANAGINGPROVIDER = 'Y' AND I.PRIMARY_PROVIDERID > 0 THEN "
                              "I.PRIMARY_PROVIDERID ELSE T.PROVIDER_ID END)");
    }

    // The stored service lines of claim AInvoice in the file's order.
    QList<QMap<QString, QString>> StoredLines(int AInvoice)
    {
        const QString npi = QStringLiteral("COALESCE((SELECT NULLIF(TRIM(PV.LICENSE), '') FROM PROVIDER PV WHERE PV.ID = %1), "
                                           "(SELECT PX.EXTERNAL_CODE FROM PROVIDER_XCODE PX WHERE PX.PROVIDER_ID = %1 AND "
                                           "PX.INVOICESETTING_ID = 8))")
                                .arg(BilledProvider());
        QList<QMap<QString, QString>> lines;
        Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // The code the payor's first live rate for the fee shows, else the
        // fee's claim-file code, else its own.
        q.prepare(QStringLiteral("SELECT COALESCE((SELECT NULLIF(PRT.SHOW_FEECODE, '') FROM PAYOR_RATE PRT WHERE PRT.PAYOR_ID = "
                                 "V.PARTY_ID AND PRT.FEE_ID = T.FEE_ID AND COALESCE(PRT.DELETED, 'N') <> 'Y' ORDER BY PRT.ID "
                                 "LIMIT 1), NULLIF(FX.EXTERNAL_CODE, ''), F.CODE), T.MODIFIER1, T.MODIFIER2, T.MODIFIER3, "
                                 "T.MODIFIER4, L.AMOUNT, T.UNITS, L.SERVICE_DATE, V.PARTY_ID, L.TRANSACTION_ID, PC.LAST_NAME, "
                                 "PC.FIRST_NAME, %1 FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID JOIN "
                                 "SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID "
                                 "LEFT JOIN PAYOR PY ON PY.ID = V.PARTY_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN "
                                 "FEE_XCODE FX ON FX.FEE_ID = F.ID AND FX.INVOICESETTING_ID = 8 LEFT JOIN CONTACT PC ON "
                                 "PC.ID = %2 WHERE V.INVOICE_NO = ? ORDER BY L.SERVICE_DATE, L.ID")
                      .arg(npi, BilledProvider()));
        q.addBindValue(AInvoice);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next()) {
            QString procedure = QStringLiteral("HC:") + q.value(0).toString();
            for (int m = 1; m <= 4; ++m)
                if (!q.value(m).toString().trimmed().isEmpty())
                    procedure += u':' + q.value(m).toString().trimmed();
            const double units = q.value(6).toDouble();
            lines.append({{QStringLiteral("procedure"), procedure},
                          {QStringLiteral("charge"), Currency::Parse(q.value(5).toString()).ToString()},
                          {QStringLiteral("units"), units > 0 ? QString::number(units) : QStringLiteral("1")},
                          {QStringLiteral("day"), Day(q.value(7))},
                          {QStringLiteral("control number"),
                           QStringLiteral("V%1P%2S%3").arg(AInvoice).arg(q.value(8).toInt()).arg(q.value(9).toInt())},
                          // named where he has an NPI; else the billing provider renders
                          {QStringLiteral("provider"), q.value(12).toString().trimmed().isEmpty()
                                                           ? QString()
                                                           : Plain(q.value(10)) + u'/' + Plain(q.value(11)) + u'/' +
                                                                 Number(q.value(12))}});
        }
        });
        return lines;
    }

    // The incident's diagnoses in their order, each with its 7th letter in
    // its place (a shorter code filled with "X" up to it).
    QStringList StoredDiagnoses(int AInvoice, bool AIcd10)
    {
        const QStringList rows =
            Server
                .Scalar(QStringLiteral("SELECT GROUP_CONCAT(C, ';') FROM (SELECT REPLACE(COALESCE(NULLIF(DX.EXTERNAL_CODE, ''), "
                                       "D.CODE), '.', '') || '|' || COALESCE(R.LETTER_7TH, '') AS C FROM INCIDENT_DIAGNOSIS X "
                                       "JOIN DIAGNOSIS D ON D.ID = X.DIAGNOSIS_ID LEFT JOIN DIAGNOSIS_XCODE DX ON DX.DIAGNOSIS_ID "
                                       "= D.ID AND DX.INVOICESETTING_ID = 8 LEFT JOIN DIAGNOSIS_RECURRENCE R ON R.ID = "
                                       "X.DIAGNOSISRECURRENCE_ID WHERE X.INCIDENT_ID = (SELECT INCIDENT_ID FROM INVOICE WHERE "
                                       "INVOICE_NO = ?) AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY COALESCE(X.ORDINAL, X.ID), "
                                       "X.ID)"),
                        {AInvoice})
                .toString()
                .split(u';', Qt::SkipEmptyParts);
        QStringList codes;
        for (const QString &row : rows) {
            QString code = row.section(u'|', 0, 0).toUpper();
            const QString letter = row.section(u'|', 1).toUpper();
            if (!letter.isEmpty())
                code = code.leftJustified(6, u'X') + letter;
            codes << (codes.isEmpty() ? (AIcd10 ? QStringLiteral("ABK:") : QStringLiteral("BK:"))
                                      : (AIcd10 ? QStringLiteral("ABF:") : QStringLiteral("BF:"))) +
                         code;
        }
        return codes.mid(0, 12);
    }

    // The payors with services still to bill.
    QList<int> PayorsToBill()
    {
        QList<int> payors;
        for (const QString &payor :
             Server
                 .Scalar(QStringLiteral("SELECT GROUP_CONCAT(PARTY_ID) FROM (SELECT DISTINCT F.PARTY_ID FROM TRANSACTION_FEE F "
                                        "JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = "
                                        "T.INCIDENT_ID JOIN CONTACT P ON P.ID = F.PARTY_ID WHERE F.PARTY_ID <> I.CLIENT_ID AND "
                                        "P.CONTACT_TYPE = 'PA' AND NOT EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE "
                                        "L.TRANSACTIONFEE_ID = F.ID) ORDER BY F.PARTY_ID)"))
                 .toString()
                 .split(u',', Qt::SkipEmptyParts))
            payors << payor.toInt();
        return payors;
    }

    // The claims posted so far: invoices in a claim file's style.
    QStringList PostedClaims()
    {
        return Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(INVOICE_NO) FROM (SELECT INVOICE_NO FROM INVOICE WHERE "
                                   "COALESCE(INVOICESTYLE_ID, (SELECT PRIMARY_INVOICESTYLEID FROM PAYOR WHERE ID = PARTY_ID)) "
                                   "IN (9, 17) AND POSTED = 'Y' AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY INVOICE_NO)"))
            .toString()
            .split(u',', Qt::SkipEmptyParts);
    }

    // One pass as the biller: each payor's run in the format, then the
    // claims posted before sent again; what the runs said, unbroken.
    QString RunClaims(const QList<int> &APayors, const QStringList &AAgain, int AStyle)
    {
        QStringList shown;
        for (const int payor : APayors) {
            Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {105, 1});
            auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
            if (!record) {
                ADD_FAILURE() << "no client record";
                break;
            }
            EXPECT_TRUE(record->ProducePayorInvoice(payor, AStyle)) << payor;
            if (TKalmoraInvoiceStyleReportDialog *form = Opened())
                form->Run(1);
            else
                ADD_FAILURE() << payor << ": no invoice screen";
            shown += Res->Shown;
            Res->Shown.clear();
        }
        QStringList again;
        for (const QString &invoice : AAgain)
            again << invoice + u'=' + QString::number(AStyle);
        if (!again.isEmpty()) {
            if (TKalmoraInvoiceStyleReportDialog *form = Reprint(again.join(QStringLiteral("\r\n"))))
                form->Run(1);
            else
                ADD_FAILURE() << "no reprint screen";
            shown += Res->Shown;
            Res->Shown.clear();
        }
        return shown.join(u'\n').remove(u'\r');
    }

    struct TCompared
    {
        int Claims = 0, Lines = 0, Fields = 0;
        QList<int> Invoices;
    };

    // Every claim of the files from AFirst on, as the independent reader
    // reads it, against the stored rows.
    TCompared CompareFiles(qsizetype AFirst, const TClaimFormat &AFormat)
    {
        TCompared c;
        for (qsizetype f = AFirst; f < Files.size(); ++f) {
            const TX12ReadInterchange read = ReadX12ThirdParty(Read(Files.at(f)));
            EXPECT_TRUE(read.Error.isEmpty()) << Files.at(f).toStdString() << ": " << read.Error.toStdString();
            if (read.Groups.size() != 1) {
                ADD_FAILURE() << Files.at(f).toStdString() << ": " << read.Groups.size() << " groups";
                continue;
            }
            EXPECT_EQ(read.Groups.front().GS.Element(8), QLatin1String(AFormat.Style == 17 ? "005010X222A1" : "004010X098A1"));
            for (const auto &set : read.Groups.front().Sets) {
                if (set.Segments.empty()) {
                    ADD_FAILURE() << "an empty claim";
                    continue;
                }
                const int invoice = set.Segments.front().Element(3).toInt(); // BHT03
                c.Invoices << invoice;
                SCOPED_TRACE(QStringLiteral("%1 claim %2").arg(QLatin1String(AFormat.Name)).arg(invoice).toStdString());
                const TSentClaim sent = ReadClaim(set.Segments);
                const QMap<QString, QString> stored = StoredClaim(invoice);
                for (const auto &[field, value] : stored.asKeyValueRange()) {
                    EXPECT_EQ(Normal(field, sent.Fields.value(field)).toStdString(), value.toStdString()) << field.toStdString();
                    ++c.Fields;
                }
                const QStringList diagnoses = StoredDiagnoses(invoice, AFormat.Icd10);
                EXPECT_EQ(sent.Diagnoses.join(u' ').toStdString(), diagnoses.join(u' ').toStdString());
                c.Fields += int(diagnoses.size());
                // Each line with the provider it names: its own where it
                // has one, else the claim's rendering provider.
                const auto named = [](const QMap<QString, QString> &AAt) {
                    return AAt.contains(QStringLiteral("NM1[82] last name"))
                               ? AAt.value(QStringLiteral("NM1[82] last name")) + u'/' +
                                     AAt.value(QStringLiteral("NM1[82] first name")) + u'/' +
                                     Number(AAt.value(QStringLiteral("NM1[82] ID")))
                               : QString();
                };
                QList<QMap<QString, QString>> sentLines;
                for (QMap<QString, QString> line : sent.Lines) {
                    const QString own = named(line);
                    line[QStringLiteral("provider")] = own.isEmpty() ? named(sent.Fields) : own;
                    for (const char *provider : {"NM1[82] last name", "NM1[82] first name", "NM1[82] ID"})
                        line.remove(QLatin1String(provider));
                    sentLines << line;
                }
                const QList<QMap<QString, QString>> storedLines = StoredLines(invoice);
                EXPECT_EQ(LinesText(sentLines), LinesText(storedLines));
                ++c.Claims;
                c.Lines += int(storedLines.size());
                for (const auto &line : storedLines)
                    c.Fields += int(line.size());
            }
        }
        return c;
    }

    // The claims a run's message names as held back, one line each.
    static QStringList HeldBack(const QString &AShown)
    {
        QStringList held;
        for (const QString &line : AShown.split(u'\n'))
            if (line.startsWith(QStringLiteral("Invoice ")) || line.contains(QStringLiteral("(not posted): ")))
                held << line;
        return held;
    }
};

TEST_P(ClaimsOfTheDemo, EveryClaimCarriesWhatIsStored)
{
    const TClaimFormat &format = GetParam();
    // Harold's 4010 share is billed too; his first diagnosis is a knee
    // injury coded with its 7th letter, his services carry two modifiers.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE SELECT * FROM KEPT_FEE"));
    Server.Exec(QStringLiteral("INSERT INTO DIAGNOSIS (ID, CODE, DESCRIPTION, DELETED) VALUES (99831, 'S83.511', 'Sprain "
                               "of anterior cruciate ligament of right knee', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO DIAGNOSIS_RECURRENCE (ID, DIAGNOSIS_CODE, LETTER_7TH, DESCRIPTION, DELETED) "
                               "VALUES (99832, 'S83.511', 'A', 'initial encounter', 'N')"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT_DIAGNOSIS SET DIAGNOSIS_ID = 99831, DIAGNOSISRECURRENCE_ID = 99832 WHERE ID = "
                               "(SELECT ID FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = 360 AND COALESCE(DELETED, 'N') <> 'Y' "
                               "ORDER BY COALESCE(ORDINAL, ID), ID LIMIT 1)"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET MODIFIER1 = 'GP', MODIFIER2 = '59' WHERE INCIDENT_ID = 360"));
    // A biller holding the claim screens at every office (the client record,
    // the invoice runs, the reprint) and no other right.
    const int biller = Server.AddUser(QStringLiteral("claims"), QStringLiteral("Cla1ms#2026"), QStringLiteral("Cal Claims"), 1);
    for (const int office : {1, 2, 3})
        for (const int module : {10011, 20020, 20021, 20060})
            Server.SetPrivilege(biller, office, module, 0x8000 | 1 | 2 | 4);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("claims"), QStringLiteral("Cla1ms#2026"), 1), 0);
    // Each payor's run in the format, over every office and date; the
    // invoice day follows every demo service.
    KalmoraBillingDialogs().ProducePayorInvoice = [&format](QObject *, int, const QString &, int &AStyle, int &, int &ABilling,
                                                            int &AService, int &, int &ADateOption, QDateTime &, QDateTime &,
                                                            QDateTime &AInvoiceDate, QString &, int &) {
        AStyle = format.Style;
        ABilling = AService = -1;
        ADateOption = 0;
        AInvoiceDate = QDate(2027, 1, 4).startOfDay();
        return true;
    };

    // The demo as it stands: every payor with services to bill, and the
    // claims it has posted already sent again.
    const QList<int> payors = PayorsToBill();
    ASSERT_GE(payors.size(), 4) << "the demo bills several payors";
    const QStringList posted = PostedClaims();
    const QString shown = RunClaims(payors, posted, format.Style);
    const TCompared asItStands = CompareFiles(0, format);
    const QStringList held = HeldBack(shown);
    // Harold's two claims, the 5010 payor's and the 4010 payor's, go out
    // (the first diagnosis with its 7th letter); every claim posted is in
    // a file or named as held back with its reasons.
    EXPECT_EQ(asItStands.Claims, 2) << shown.toStdString();
    for (const QString &invoice : PostedClaims())
        if (!asItStands.Invoices.contains(invoice.toInt()))
            EXPECT_TRUE(shown.contains(QStringLiteral("Invoice %1 (").arg(invoice))) << invoice.toStdString()
                                                                                     << " is neither sent nor held back";
    EXPECT_TRUE(Read(Files.value(0)).contains(format.Icd10 ? QStringLiteral("HI*ABK:S83511A") : QStringLiteral("HI*BK:S83511A")))
        << Read(Files.value(0)).toStdString();

    // The gaps that held claims back, filled as a clinic would fill them,
    // with more of what a claim can carry: a policy held by a spouse, a
    // second diagnosis with its 7th letter, four modifiers, two units and
    // a service another provider rendered.
    Server.Exec(QStringLiteral("UPDATE LOCATION SET PAYOR_NO = CASE ID WHEN 2 THEN '1456789019' ELSE '1765432103' END, "
                               "BUSINESS_NUMBER = '12-3456789' WHERE COALESCE(PAYOR_NO, '') = ''"));
    Server.Exec(QStringLiteral("UPDATE CONTACT SET STREET = '7 Willow Way', REGION_ID = (SELECT MIN(ID) FROM REGIONS WHERE CODE "
                               "= 'IL'), POSTAL_CODE = '62701' WHERE CONTACT_TYPE = 'PT' AND COALESCE(STREET, '') = ''"));
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, STREET, CITY, REGION_ID, "
                               "COUNTRY_ID, POSTAL_CODE, BIRTH_DATE, GENDER, DELETED) SELECT 99841, 'OT', 'Moreau', 'Paul', "
                               "STREET, CITY, REGION_ID, COUNTRY_ID, POSTAL_CODE, '1977-03-09', 'M', 'N' FROM CONTACT WHERE ID "
                               "= 3501"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, GROUP_NUMBER, ID_NUMBER) "
                               "SELECT DISTINCT V.INCIDENT_ID, V.PARTY_ID, 'POL-' || V.INCIDENT_ID, 'GRP-' || V.PARTY_ID, 'M' || "
                               "V.INCIDENT_ID || 'P' || V.PARTY_ID FROM (SELECT T.INCIDENT_ID, F.PARTY_ID FROM TRANSACTION_FEE F "
                               "JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID UNION SELECT INCIDENT_ID, PARTY_ID FROM "
                               "INVOICE) V JOIN CONTACT P ON P.ID = V.PARTY_ID AND P.CONTACT_TYPE = 'PA' WHERE NOT EXISTS "
                               "(SELECT 1 FROM INCIDENT_POLICYCLAIM IP WHERE IP.INCIDENT_ID = V.INCIDENT_ID AND IP.PAYOR_ID = "
                               "V.PARTY_ID)"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT_POLICYCLAIM SET POLICYHOLDER_CONTACTTYPE = 'OT', POLICYHOLDER_CONTACTID = 99841, "
                               "POLICYHOLDER_RELATIONSHIP = 'S' WHERE INCIDENT_ID = 3511"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, ORDINAL, DELETED) SELECT I.ID, 703, 1, "
                               "'N' FROM INCIDENT I WHERE NOT EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS X WHERE X.INCIDENT_ID = "
                               "I.ID AND COALESCE(X.DELETED, 'N') <> 'Y')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, DIAGNOSISRECURRENCE_ID, ORDINAL, "
                               "DELETED) VALUES (3511, 99831, 99832, 2, 'N')"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = 3 WHERE FEE_ID IS NULL"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET MODIFIER1 = 'GP', MODIFIER2 = '59', MODIFIER3 = 'KX', MODIFIER4 "
                               "= 'GO', UNITS = 2 WHERE ID = 3541"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET PROVIDER_ID = 222 WHERE ID = 3544"));
    // The payor of the four-modifier service shows its fee under a code of
    // his own; a payor billing another fee keeps an empty code on his rate,
    // so his claims carry the fee's code.
    const QString shares = QStringLiteral("FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN "
                                          "INCIDENT I ON I.ID = T.INCIDENT_ID WHERE F.PARTY_ID <> I.CLIENT_ID AND ");
    const QString ownCode = QStringLiteral("T.ID = 3541");
    Server.Exec(QStringLiteral("UPDATE PAYOR_RATE SET SHOW_FEECODE = 'PS97110' WHERE EXISTS (SELECT 1 %1 %2 AND F.PARTY_ID = "
                               "PAYOR_RATE.PAYOR_ID AND T.FEE_ID = PAYOR_RATE.FEE_ID)")
                    .arg(shares, ownCode));
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, SHOW_FEECODE, DELETED) SELECT T.FEE_ID, F.PARTY_ID, "
                               "'PS97110', 'N' %1 %2 AND NOT EXISTS (SELECT 1 FROM PAYOR_RATE R WHERE R.FEE_ID = T.FEE_ID AND "
                               "R.PAYOR_ID = F.PARTY_ID) ORDER BY F.ID LIMIT 1")
                    .arg(shares, ownCode));
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, SHOW_FEECODE, DELETED) SELECT T.FEE_ID, F.PARTY_ID, '', "
                               "'N' %1 T.FEE_ID <> (SELECT FEE_ID FROM SERVICE_TRANSACTION WHERE ID = 3541) AND NOT EXISTS "
                               "(SELECT 1 FROM PAYOR_RATE R WHERE R.FEE_ID = T.FEE_ID AND R.PAYOR_ID = F.PARTY_ID) ORDER BY F.ID "
                               "LIMIT 1")
                    .arg(shares));
    const qsizetype firstMended = Files.size();
    const QString mendedShown = RunClaims(PayorsToBill(), PostedClaims(), format.Style);
    const TCompared mended = CompareFiles(firstMended, format);
    EXPECT_TRUE(HeldBack(mendedShown).isEmpty()) << mendedShown.toStdString();
    // Every claim posted now goes out, each once.
    QList<int> all;
    for (const QString &invoice : PostedClaims())
        all << invoice.toInt();
    QList<int> sent = mended.Invoices;
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, all);
    EXPECT_GE(mended.Claims, 9);
    bool showsPayorCode = false;
    for (qsizetype f = firstMended; f < Files.size(); ++f)
        showsPayorCode = showsPayorCode || Read(Files.value(f)).contains(QStringLiteral("SV1*HC:PS97110:GP:59:KX:GO*"));
    EXPECT_TRUE(showsPayorCode) << "the payor's own code for the fee goes out";

    std::cout << "[ claims   ] " << format.Name << ", the demo as it stands: " << payors.size() << " payors' runs and "
              << posted.size() << " posted claims sent again; " << asItStands.Claims << " claims, " << asItStands.Lines
              << " service lines, " << asItStands.Fields << " fields compared with the stored values; " << held.size()
              << " claims held back with their reasons:\n";
    for (const QString &line : held)
        std::cout << "             " << line.toStdString() << '\n';
    std::cout << "[ claims   ] " << format.Name << ", their gaps filled: " << mended.Claims << " claims, " << mended.Lines
              << " service lines, " << mended.Fields << " fields compared with the stored values\n";
    Res->Shown.clear();
}

INSTANTIATE_TEST_SUITE_P(Formats, ClaimsOfTheDemo,
                         ::testing::Values(TClaimFormat{"EDI837P5010A1", 17, true}, TClaimFormat{"EDI837P4010A1", 9, false}),
                         [](const ::testing::TestParamInfo<TClaimFormat> &AInfo) {
                             return std::string(AInfo.param.Name);
                         });
