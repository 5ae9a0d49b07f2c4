// The policy page's eligibility request against the development server and
// a loopback clearing house: the post's fields in their order with each value
// encoded and the 270 another X12 reader accepts, naming the demo provider by
// her NPI; the warning for a payor without a clearing house, a 999 answer
// refused, a valid 271 shown in the eligibility report with its ten contexts
// and printed; and reproducing invoices when none is in range.
#include "ClientRecordEndToEnd.h"
#include "../Report/ReportEndToEndSupport.h"
#include "Modules/Finances/Report.UI.InsuranceEligibility.h"
#include "../../Support/TestHttpsServer.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Shell/KalmoraDetailModule.h"
#include "KalmoraHTTPS.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Billing/EDI.EDI270.h"
#include "Billing/EDI.EDI271Parser.h"
#include "Records/KalmoraEligibility.h"
#include "../../Support/X12ThirdPartyReader.h"
#include "StringList.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <optional>
#include <gtest/gtest.h>

namespace EligibilityEndToEndTestLocal {

// Clicks the eligibility button of a client's record and follows the request to a local HTTPS peer
// and back. PrepareServer points the payor's clearing house at Peer, so the client's own code
// builds the 270, posts it and judges what comes back. A test sets Answer before a click, then
// reads Peer's last request and the messages collected in Res->Shown, which it empties between
// steps so that each size check counts new messages alone. A refused answer leaves the record
// active, and an accepted one opens the report module. The second test uses the same record but
// replaces the invoice reprint dialog instead.
class EligibilityEndToEnd : public TClientRecordEndToEnd
{
protected:
    std::unique_ptr<TTestHttpsServer> Peer;
    QTemporaryDir Dir;
    // The peer's handler reads this at the moment of a request, so a test changes the reply
    // between clicks without touching the handler.
    QString Answer;
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    // The order matters: the CA file must be on disk before it is named to the client, and Peer
    // must exist before its Url can go into the clearing house row.
    void PrepareServer() override
    {
        const TTestCertificate cert = MakeTestCertificate();
        const QString ca = Dir.filePath(QStringLiteral("ca.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cert.Certificate.toPem());
        f.close();
        // The peer presents this same certificate, so naming it as the deployment's CA lets the
        // client's TLS check accept a server that no public authority vouches for.
        ASSERT_TRUE(TKalmoraHTTPSClient::SetDeploymentCAFile(ca));
        Peer = std::make_unique<TTestHttpsServer>(cert);
        Peer->Handler = [this](const QString &, const QString &, const QByteArray &) {
            TTestHttpsReply r;
            r.Body = Answer.toUtf8();
            return r;
        };
        // The login values hold a space, an ampersand and an equals sign, which would break a form
        // body if sent raw. The sender code is stored in lower case, while the test expects SND in
        // the GS segment.
        Server.Exec(QStringLiteral("INSERT INTO CLEARING_HOUSE (ID, INVOICESETTING_ID, DESCRIPTION, SENDER_CODE, "
                                   "RECEIVER_CODE, WEB_API_ADDRESS, WEB_API_USERNAME, WEB_API_PASSWORD, DELETED) VALUES "
                                   "(77, 8, 'Loopback House', 'snd', 'RCV', ?, 'clinic 7', 'a&b=c', 'N')"),
                    {Peer->Url(QStringLiteral("/realtime"))});
        Server.Exec(QStringLiteral("UPDATE PAYOR SET CLEARINGHOUSE_ID = 77, IDENTIFIER = 'BPH01' WHERE ID = 251"));
        // The real classes plug themselves in when their units are linked.
        ASSERT_TRUE(Seams::IsSet(TKalmoraEligibilityX12::New270) && &TEDI271Parser::IsValidResponse);
    }
    void TearDown() override
    {
        TClientRecordEndToEnd::TearDown();
        // Peer is the first member declared and would be destroyed last, after the Answer its
        // handler reads. Resetting it here ends it while Answer still exists.
        Peer.reset();
    }
};

} // namespace EligibilityEndToEndTestLocal

using namespace EligibilityEndToEndTestLocal;

TEST_F(EligibilityEndToEnd, AValid271OpensTheReportAndThePostKeepsItsFieldsWithEncodedValues)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(5);
    // The updates below address payor 251 by its ID, so they mean nothing unless the opened
    // incident has that payor.
    ASSERT_EQ(record->GetPayorID(), 251);

    // A payor without a clearing house: the builder's list, nothing posted.
    Server.Exec(QStringLiteral("UPDATE PAYOR SET CLEARINGHOUSE_ID = NULL WHERE ID = 251"));
    QTest::mouseClick(record->btnInsuranceEligibility, Qt::LeftButton);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(
        QLatin1String("Payor \"Blue Prairie Health\" doesn't have a Clearing House assigned.|")))
        << Res->Shown.first().toStdString();
    Res->Shown.clear();
    // No request at all shows that the missing clearing house is noticed before anything is
    // posted.
    EXPECT_EQ(Peer->RequestCount, 0);
    Server.Exec(QStringLiteral("UPDATE PAYOR SET CLEARINGHOUSE_ID = 77 WHERE ID = 251"));

    // A 999 answer: the clearing house's explanation and no report.
    Answer = QStringLiteral("ISA*00*          *00*          *ZZ*ZIRMED         *ZZ*SND            *240305*1407*^*"
                            "00501*000000001*0*T*:~GS*FA*ZIRMED*SND*20240305*1407*1*X*005010X231A1~ST*999*0001~"
                            "AK1*HS*1~AK2*270*0001~IK5*R*5~AK5*R~AK9*R*1*1*0~SE*6*0001~GE*1*1~IEA*1*000000001~");
    QTest::mouseClick(record->btnInsuranceEligibility, Qt::LeftButton);
    ASSERT_EQ(Res->Shown.size(), 1);
    // The code R in IK5, AK5 and AK9 is the rejection, and the message has to open with it in
    // words.
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Rejected (syntax errors)"))) << Res->Shown.first().toStdString();
    Res->Shown.clear();
    EXPECT_EQ(Manager->ActiveModule()->ClassType()->ModuleName(), QStringLiteral("M_0_1"));

    // This interchange is abbreviated, with a two-element ISA and no GE, and still has to pass as
    // a 271. SE counts five segments: ST, HL, NM1, EB and itself.
    Answer = QStringLiteral("ISA*00*~GS*HB*RCV*SND~ST*271*0001~HL*3*2*22*0~NM1*IL*1*ANDERSON*PAUL~EB*1*IND*30~SE*5*0001~"
                            "IEA*1~");
    QTest::mouseClick(record->btnInsuranceEligibility, Qt::LeftButton);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    // Splitting the raw body works as a check because an unencoded ampersand in the password would
    // give six parts instead of five.
    const QList<QByteArray> fields = Peer->LastBody.split('&');
    ASSERT_EQ(fields.size(), 5) << Peer->LastBody.toStdString();
    EXPECT_EQ(fields[0], QByteArray("UserID=clinic%207"));
    EXPECT_EQ(fields[1], QByteArray("Password=a%26b%3Dc"));
    EXPECT_EQ(fields[2], QByteArray("ResponseType=271"));
    EXPECT_EQ(fields[3], QByteArray("DataFormat=X12"));
    EXPECT_TRUE(fields[4].startsWith("Data=ISA%2A00%2A"));
    const QString sent = QUrlQuery(QString::fromLatin1(Peer->LastBody)).queryItemValue(QStringLiteral("Data"), QUrl::FullyDecoded);
    // D8 announces a date written as yyyyMMdd, so 5 March 2026 would be sent as 20260305.
    EXPECT_TRUE(sent.contains(QLatin1String("DTP*291*D8*") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // A reader independent of the application's own EDI code catches a mistake that its builder
    // and parser might share.
    const TX12ReadInterchange read = ReadX12ThirdParty(sent);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString() << "\n" << sent.toStdString();
    ASSERT_EQ(read.Groups.size(), 1u);
    ASSERT_EQ(read.Groups[0].Sets.size(), 1u);
    EXPECT_EQ(read.Groups[0].GS.Element(2), QStringLiteral("SND"));
    QStringList levels;
    // HL03 holds the level code: 20 is the information source, 21 the receiver and 22 the
    // subscriber. Comparing the whole list also fixes their order and rules out a dependent level.
    for (const TX12ReadSegment &seg : read.Groups[0].Sets[0].Segments)
        if (seg.Tag == QLatin1String("HL"))
            levels << seg.Element(3);
    EXPECT_EQ(levels, QStringList({"20", "21", "22"}));
    // The demo's treating provider by the NPI her records keep.
    QStringList receivers;
    // NM1 with 1P names the provider; element 3 is the last name, 8 the qualifier (XX for an NPI)
    // and 9 the number. A second such segment would fail the list comparison.
    for (const TX12ReadSegment &seg : read.Groups[0].Sets[0].Segments)
        if (seg.Tag == QLatin1String("NM1") && seg.Element(1) == QLatin1String("1P"))
            receivers << seg.Element(3) + u'*' + seg.Element(8) + u'*' + seg.Element(9);
    EXPECT_EQ(receivers, QStringList{QStringLiteral("ADAMS*XX*1234567893")});
    // Header names ignore case, so the head is lowered before the search.
    EXPECT_TRUE(Peer->LastHead.toLower().contains("content-type: application/x-www-form-urlencoded"));
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(Peer->LastBody)).queryItemValue(QStringLiteral("Password"), QUrl::FullyDecoded),
              QStringLiteral("a&b=c"));

    TKCustomModule *report = Manager->ActiveModule();
    ASSERT_TRUE(report);
    ASSERT_EQ(report->ClassType()->ModuleName(), QStringLiteral("InsuranceEligibility"));
    EXPECT_GT(report->GetContexts(QStringLiteral("InterchangeControlNumber")).toInt(), 0);
    EXPECT_EQ(report->GetContexts(QStringLiteral("PayerName")).toString(), QStringLiteral("Blue Prairie Health"));
    EXPECT_EQ(report->GetContexts(QStringLiteral("ProviderLastName")).toString(), QStringLiteral("Adams"));
    // The report gets the reply's text unchanged, not a rebuilt form of it.
    EXPECT_EQ(report->GetContexts(QStringLiteral("EDI271Response")).toString(), Answer);

    // The print of the answer: the payor, the subscriber and the benefit.
    auto *print = qobject_cast<TKalmoraInsuranceEligibilityReportModuleForm *>(report->Form());
    ASSERT_TRUE(print);
    print->actPreview->trigger();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(print->MainReport() && print->MainReport()->PreviewForm());
    const QString pdf = Dir.filePath(QStringLiteral("eligibility.pdf"));
    ASSERT_TRUE(print->MainReport()->ExportPDFFile(pdf, false));
    const QString text = ReportPdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Payor: Blue Prairie Health"))) << text.toStdString();
    // The capitals and the order come from NM1*IL in the reply: ANDERSON, then PAUL.
    EXPECT_TRUE(text.contains(QStringLiteral("ANDERSON, PAUL"))) << text.toStdString();
}

TEST_F(EligibilityEndToEnd, NoInvoiceInRangeCannotBeReproduced)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    // An implication written as an or: the call must answer true unless the user lacks the right
    // 20060.
    EXPECT_TRUE(record->ReproduceInvoices({-1}).toBool() || !record->Granted(20060, 0x8000, -1));
    auto &reprint = KalmoraBillingDialogs().InvoiceReprint;
    const auto keep = reprint;
    reprint = [](QObject *, int &AMode, QDate &AFrom, QDate &ATo, QString &, QString &, int &, int &, bool &) {
        AMode = 0;
        AFrom = QDate(2026, 1, 1);
        ATo = QDate(2026, 12, 31);
        return true;
    };
    EXPECT_FALSE(record->ReproduceInvoices({0}).toBool());
    // Restored ahead of the ASSERT that follows, which could leave the test early.
    reprint = keep;
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().toStdString(), "Failed to reproduce Invoice(s)!|Can not find any invoice.\r\n");
    Res->Shown.clear();
}

