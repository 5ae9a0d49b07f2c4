// The policy page's eligibility request against the development server and
// a loopback clearing house: the post's fields in their order with each value
// encoded, the warning for incomplete data, a 999 answer refused, a valid 271
// shown in the eligibility report with its ten contexts; and reproducing
// invoices when none is in range.
#include "ClientRecordEndToEnd.h"
#include "../../Support/TestHttpsServer.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Shell/KalmoraDetailModule.h"
#include "KalmoraHTTPS.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraEligibility.h"
#include "StringList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <optional>
#include <gtest/gtest.h>

namespace EligibilityEndToEndTestLocal {

// The eligibility report's stand-in: it keeps the contexts it was opened with.
class TEligibilityReportStandIn : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int InterchangeControlNumber MEMBER F1)
    Q_PROPERTY(int GroupControlNumber MEMBER F2)
    Q_PROPERTY(int TransactionControlNumber MEMBER F3)
    Q_PROPERTY(QString PayerID MEMBER F4)
    Q_PROPERTY(QString PayerName MEMBER F5)
    Q_PROPERTY(QString ProviderFirstName MEMBER F6)
    Q_PROPERTY(QString ProviderLastName MEMBER F7)
    Q_PROPERTY(QString ProviderEntity MEMBER F8)
    Q_PROPERTY(QString ProviderNPI MEMBER F9)
    Q_PROPERTY(QString EDI271Response MEMBER F10)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static QString ModuleName() { return QStringLiteral("InsuranceEligibility"); }
    static int ID() { return 99134; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDetailModuleForm>(); }
    int F1 = 0, F2 = 0, F3 = 0;
    QString F4, F5, F6, F7, F8, F9, F10;
};
TKalmoraModuleRegistrar<TEligibilityReportStandIn> EligibilityReportStandInRegistrar;

// A 270 builder that keeps what it was given.
class TFake270 : public TKalmoraEligibility270
{
public:
    static inline QString Missing;
    void SetHeader(int, int, int, int, const QString &, const QString &, const QString &, const QString &,
                   const QString &, const QString &, const QString &, const QString &, const QString &,
                   const QString &, const QString &, const QDateTime &) override {}
    void SetPayor(const QString &AName, const QString &AIdentifier) override { Payor = AName + '/' + AIdentifier; }
    void SetProvider(const QString &, const QString &, const QString &, const QString &) override {}
    void SetInsured(const QString &ALast, const QString &AFirst, const QString &, const QDate &, const QString &,
                    const QString &, const QString &) override
    {
        Insured = AFirst + ' ' + ALast;
    }
    void SetCoverageDates(const QString &, const QDateTime &, const QDateTime &) override {}
    void SetPatient(const QString &, const QString &, const QString &, const QDate &, const QString &) override {}
    bool CheckDataAvailability(QString &ADetails) override
    {
        ADetails = Missing;
        return Missing.isEmpty();
    }
    QString GetDataLine() override { return QStringLiteral("ISA*00*~ST*270*0001~NM1*IL*1*") + Insured + "~IEA*1~"; }
    QString Payor, Insured;
};

class EligibilityEndToEnd : public TClientRecordEndToEnd
{
protected:
    std::unique_ptr<TTestHttpsServer> Peer;
    std::optional<TSeamOverride> New270Guard;
    std::optional<TSeamOverride> IsValid271Guard;
    QTemporaryDir Dir;
    QString Answer;

    void PrepareServer() override
    {
        const TTestCertificate cert = MakeTestCertificate();
        const QString ca = Dir.filePath(QStringLiteral("ca.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cert.Certificate.toPem());
        f.close();
        ASSERT_TRUE(TKalmoraHTTPSClient::SetDeploymentCAFile(ca));
        Peer = std::make_unique<TTestHttpsServer>(cert);
        Peer->Handler = [this](const QString &, const QString &, const QByteArray &) {
            TTestHttpsReply r;
            r.Body = Answer.toUtf8();
            return r;
        };
        Server.Exec(QStringLiteral("INSERT INTO ELIGIBILITY_CLEARINGHOUSE (ID, URL, USERNAME, PASSWORD, SENDER_CODE, "
                                   "RECEIVER_CODE) VALUES (1, ?, 'clinic 7', 'a&b=c', 'SND', 'RCV')"),
                    {Peer->Url(QStringLiteral("/realtime"))});
        New270Guard.emplace(TKalmoraEligibilityX12::New270,
                            std::function<std::unique_ptr<TKalmoraEligibility270>()>(
                                [] { return std::make_unique<TFake270>(); }));
        IsValid271Guard.emplace(TKalmoraEligibilityX12::IsValid271,
                                std::function<bool(const QString &, QString &)>(
                                    [](const QString &AText, QString &AMessage) {
                                        if (AText.contains(QLatin1String("ST*271")))
                                            return true;
                                        AMessage = QStringLiteral("999: the request was rejected.");
                                        return false;
                                    }));
    }
    void TearDown() override
    {
        IsValid271Guard.reset();
        New270Guard.reset();
        TFake270::Missing.clear();
        TClientRecordEndToEnd::TearDown();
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
    ASSERT_EQ(record->GetPayorID(), 251);

    // Incomplete data: the builder's list, nothing posted.
    TFake270::Missing = QStringLiteral("Policy ID Number is missing.");
    record->InsuranceEligibility();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Policy ID Number is missing.|")));
    Res->Shown.clear();
    EXPECT_EQ(Peer->RequestCount, 0);
    TFake270::Missing.clear();

    // A 999 answer: an error and no report.
    Answer = QStringLiteral("ISA*00*~ST*999*0001~IEA*1~");
    record->InsuranceEligibility();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("999: the request was rejected.|")));
    Res->Shown.clear();
    EXPECT_EQ(Manager->ActiveModule()->ClassType()->ModuleName(), QStringLiteral("M_0_1"));

    Answer = QStringLiteral("ISA*00*~ST*271*0001~EB*1~IEA*1~");
    record->InsuranceEligibility();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    const QList<QByteArray> fields = Peer->LastBody.split('&');
    ASSERT_EQ(fields.size(), 5) << Peer->LastBody.toStdString();
    EXPECT_EQ(fields[0], QByteArray("UserID=clinic%207"));
    EXPECT_EQ(fields[1], QByteArray("Password=a%26b%3Dc"));
    EXPECT_EQ(fields[2], QByteArray("ResponseType=271"));
    EXPECT_EQ(fields[3], QByteArray("DataFormat=X12"));
    EXPECT_TRUE(fields[4].startsWith("Data=ISA%2A00%2A"));
    EXPECT_TRUE(Peer->LastHead.toLower().contains("content-type: application/x-www-form-urlencoded"));
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(Peer->LastBody)).queryItemValue(QStringLiteral("Password"), QUrl::FullyDecoded),
              QStringLiteral("a&b=c"));

    TKCustomModule *report = Manager->ActiveModule();
    ASSERT_TRUE(report);
    ASSERT_EQ(report->ClassType()->ModuleName(), QStringLiteral("InsuranceEligibility"));
    EXPECT_GT(report->GetContexts(QStringLiteral("InterchangeControlNumber")).toInt(), 0);
    EXPECT_EQ(report->GetContexts(QStringLiteral("PayerName")).toString(), QStringLiteral("Blue Prairie Health"));
    EXPECT_EQ(report->GetContexts(QStringLiteral("ProviderLastName")).toString(), QStringLiteral("Adams"));
    EXPECT_EQ(report->GetContexts(QStringLiteral("EDI271Response")).toString(), Answer);
}

TEST_F(EligibilityEndToEnd, NoInvoiceInRangeCannotBeReproduced)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101, false);
    ASSERT_TRUE(record);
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
    reprint = keep;
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().toStdString(), "Failed to reproduce Invoice(s)!|Can not find any invoice.\r\n");
    Res->Shown.clear();
}

#include "EligibilityEndToEndTest.moc"
