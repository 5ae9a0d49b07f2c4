// Card payments through the card-payment web service, answered by a local
// HTTPS peer.
#include "../Billing/FakeResources.h"
#include "Encoding.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "KalmoraXCharge.h"
#include "MemTable.h"
#include "TestHttpsServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Adds a record of the wait boxes to the faked resources, so a test can check both the prompt
// shown and that a box was closed again on success and on failure.
class TWaitResources : public TFakeResources
{
public:
    QStringList Waits;
    // Boxes opened less boxes closed. Zero after a charge means the calls were paired.
    int Open = 0;
    void BeginWait(const QString &Prompt, int, int, bool, bool) override
    {
        Waits << Prompt;
        ++Open;
    }
    void EndWait(bool) override { --Open; }
};

// A reply of the service: the outer envelope around the processor's JSON text.
QByteArray Envelope(bool ok, const QJsonObject &rcm, const QString &description = QString())
{
    QJsonObject o{{"IsSuccessful", ok}, {"Description", description}};
    // The processor's reply travels as JSON text inside a JSON string, not as a nested object, so
    // a reader must parse twice. With an empty object the member is left out, which gives the case
    // of an envelope without content.
    if (!rcm.isEmpty())
        o.insert("RcmResponse", QString::fromUtf8(QJsonDocument(rcm).toJson(QJsonDocument::Compact)));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An approval as the processor words it. The amount has no sign even for a refund, month and year
// come apart and are joined to "1228", and the currency stands in front of the total in
// "USD25.00".
QJsonObject Approved(const QString &amount)
{
    return {{"RESPONSE",
             QJsonObject{{"RESULT", "0"},
                         {"CARDBRAND", "Visa"},
                         {"CARDBRANDSHORT", "VI"},
                         {"ACCOUNT", "************4242"},
                         {"CARDHOLDERNAME", QString::fromUtf8("JOS\u00c9 CLIENT")},
                         {"EXPMONTH", "12"},
                         {"EXPYEAR", "28"},
                         {"ALIAS", "AL-77"},
                         {"APPROVEDAMOUNT", amount},
                         {"TRANSACTIONID", "T1"},
                         {"RECEIPT_TRANSACTIONDATETIME", "2026-03-04T10:11:12"},
                         {"RECEIPT_TOTALAMOUNT", "USD25.00"},
                         {"APPROVALCODE", "OK1"},
                         {"CARDTYPE", "Credit"}}}};
}

// Sends real requests over TLS to a local server. The payment class gets the web client as its
// second argument, and the tests then look at the request the server kept and at what became of
// the payment.
class CardWebService : public ::testing::Test
{
protected:
    // Runs once before the first fixture is built. The certificate must exist by then, because the
    // Server member is constructed from it for each test.
    static void SetUpTestSuite() { Cert = MakeTestCertificate(); }
    static inline TTestCertificate Cert;
    TTestHttpsServer Server{Cert};
    TWaitResources Res;
    TKalmoraZariruDarired Web;
    // Body of the next reply. The handler reads it when a request arrives, so set it before the
    // call.
    QByteArray Answer;

    void SetUp() override
    {
        // The test certificate comes from no known authority. Unless the client is told to accept
        // it, the TLS handshake fails and no request gets through.
        Web.AddCACertificates({Cert.Certificate});
        Web.SetTimeout(10);
        Web.Url = Server.Url(QStringLiteral("/pay/"));
        // The key and the web ID contain characters with a meaning in XML, so the request can be
        // checked for escaping: K<1> must arrive as K&lt;1&gt;.
        Web.AuthKey = QStringLiteral("K<1>");
        Web.WebID = QStringLiteral("W&1");
        Web.TerminalID = QStringLiteral("T7");
        Server.Handler = [this](const QString &, const QString &, const QByteArray &) {
            TTestHttpsReply r;
            r.ContentType = "application/json";
            r.Body = Answer;
            return r;
        };
        Res.User()->SetID(3);
        Res.User()->SetName(QStringLiteral("jane"));
        // The row supplies the card type, while its program and folder point to /nowhere, so a
        // charge sent to the terminal program instead of the service would not succeed.
        Res.Queries["DetectXCharge"] = [](const QStringList &, const QVariantList &) -> TDataSet * {
            return PendingTable({{"XC_EXECUTABLE", ftString},
                                 {"XC_USERNAME", ftString},
                                 {"XC_PASSWORD", ftString},
                                 {"XC_TYPE", ftString},
                                 {"XC_RESULTFOLDER", ftString}},
                                {{"/nowhere/xcharge", "u", "p", "XCDebitCard", "/nowhere"}});
        };
        Res.Values["GetValue"] = [](const QVariantList &) { return QVariant(501); };
        // The name is in upper case here and the row says XCDebitCard. Method 9 is still found, as
        // the names are compared without regard to case.
        Res.Values["XChargeMappings"] = [](const QVariantList &) { return QVariant(QStringLiteral("XCDEBITCARD=9")); };
    }

    // The <REQUEST> the peer got, and the path it was sent to.
    QString Request(QString *path = nullptr) const
    {
        const QUrl url(Server.LastTarget);
        if (path)
            *path = url.path();
        // The query is split while still percent-encoded, because the XML itself contains
        // ampersands that would otherwise end the parameter early. The value is decoded only after
        // the split.
        return QUrlQuery(url.query(QUrl::FullyEncoded)).queryItemValue("xl2Parameters", QUrl::FullyDecoded);
    }
};

// Comparing the full text fixes the order of the elements as well as the escaping. Without an
// alias a credit sale asks for a new one, with an alias it sends that one, and a debit sale does
// neither.
TEST_F(CardWebService, RequestCarriesEscapedValuesAndTheSale)
{
    EXPECT_TRUE(Web.IsAvailable());
    Web.ReceiptID = QStringLiteral("77");
    Web.ClerkName = QStringLiteral("Ann & Bob");
    // An empty object is enough, since Purchase hands back the reply as text and leaves judging it
    // to others.
    Answer = "{}";
    EXPECT_EQ(Web.Purchase(false, QString(), Currency::Parse("12.50")), "{}");
    QString path;
    EXPECT_EQ(Request(&path),
              "<REQUEST><XWEBID>W&amp;1</XWEBID><XWEBTERMINALID>T7</XWEBTERMINALID><XWEBAUTHKEY>K&lt;1&gt;</XWEBAUTHKEY>"
              "<ALLOWDUPLICATES>True</ALLOWDUPLICATES><SUPPRESSUI>True</SUPPRESSUI>"
              "<RECEIPTFORMAT>TEXT_AND_XML</RECEIPTFORMAT><ORDERID>77</ORDERID><CLERK>Ann &amp; Bob</CLERK>"
              "<TRANSACTIONTYPE>CREDITSALE</TRANSACTIONTYPE><CREATEALIAS>True</CREATEALIAS><AMOUNT>12.5</AMOUNT>"
              "</REQUEST>");
    EXPECT_EQ(path, "/pay/rcmservice.svc/Initialize");
    EXPECT_EQ(Server.LastMethod, "GET");

    Web.Purchase(false, QStringLiteral("AL-1"), Currency(3));
    EXPECT_TRUE(Request().endsWith("<TRANSACTIONTYPE>CREDITSALE</TRANSACTIONTYPE><ALIAS>AL-1</ALIAS><AMOUNT>3</AMOUNT></REQUEST>"));
    Web.Purchase(true, QStringLiteral("AL-1"), Currency(3));
    EXPECT_TRUE(Request().endsWith("<TRANSACTIONTYPE>DEBITSALE</TRANSACTIONTYPE><AMOUNT>3</AMOUNT></REQUEST>"));

    // One missing value and nothing is sent.
    const int sent = Server.RequestCount;
    Web.TerminalID.clear();
    EXPECT_FALSE(Web.IsAvailable());
    EXPECT_EQ(Web.Purchase(false, QString(), Currency(1)), "");
    EXPECT_EQ(Server.RequestCount, sent);
}

// The configured type is a debit card, yet the service is asked for a CREDITRETURN. The old alias
// is neither sent nor kept, the amount goes out as 25, and the payment stays at -25.
TEST_F(CardWebService, RefundIsACreditReturnAndKeepsTheSign)
{
    Answer = Envelope(true, Approved("25.00"));
    TKalmoraPayment p;
    p.TypeID = 2;
    p.Amount = Currency::Parse("-25.00");
    p.XCAccountID = QStringLiteral("AL-OLD");
    ASSERT_TRUE(TKalmoraCardPayments(&Res, &Web).XChargeReturn(p));
    EXPECT_TRUE(Request().endsWith("<ORDERID>501</ORDERID><CLERK>jane</CLERK>"
                                   "<TRANSACTIONTYPE>CREDITRETURN</TRANSACTIONTYPE><AMOUNT>25</AMOUNT></REQUEST>"))
        << Request().toStdString();
    EXPECT_EQ(p.Amount, Currency(-25));
    EXPECT_EQ(p.TypeID, 9);
    EXPECT_TRUE(p.XCAccountID.isEmpty());
    EXPECT_EQ(p.Account, "************4242");
    EXPECT_EQ(p.Expiration, "1228");
    EXPECT_EQ(p.AccountName, QString::fromUtf8("JOS\u00c9 CLIENT")) << "the reply's UTF-8 is read as UTF-8";
    EXPECT_EQ(p.ReceiptID, 501);
    // The raw reply is kept with its bytes read in the ANSI encoding, while the holder's name is
    // decoded as UTF-8. The accented letter arrives as the two bytes C3 89, so the two fields hold
    // it differently.
    EXPECT_EQ(p.XCResult, TEncoding::ANSI()->GetString(Answer)) << "kept as it arrived";
    EXPECT_EQ(Res.Waits, QStringList{"Please wait while processing refund..."});
    EXPECT_EQ(Res.Open, 0);
    EXPECT_TRUE(Res.Messages.empty());
}

TEST_F(CardWebService, RefusalsAndBrokenRepliesAreShown)
{
    // The cases go from the outside in: a refusal by the envelope, an envelope without a processor
    // reply, one that is not JSON, then the processor's own answers. A refusal under RESPONSE is
    // shown with its code, as in "Error(12): Declined", one under XLinkEMVResult by its text
    // alone. The last two cannot be read as an envelope at all.
    struct
    {
        QByteArray Reply;
        const char *Content;
    } cases[] = {
        {Envelope(false, {}, "Card declined"), "Oops! Something went wrong: Card declined"},
        {Envelope(true, {}), "Oops! Nothing we can get from RCM Response."},
        {R"({"IsSuccessful":true,"RcmResponse":"not json"})", "Invalid RCM Response Format."},
        {Envelope(true, {{"XLinkEMVResult", QJsonObject{{"RESULT", 5}, {"RESULTMSG", "Terminal busy"}}}}),
         "Terminal busy"},
        {Envelope(true, {{"OTHER", 1}}), "Opps, Nothing in RCM Response"},
        {Envelope(true, {{"RESPONSE", QJsonObject{{"RESULT", "12"}, {"RESULTMSG", "Declined"}}}}),
         "Error(12): Declined"},
        {"", "The card-payment service sent a reply that cannot be read."},
        {"<html>", "The card-payment service sent a reply that cannot be read."},
    };
    for (const auto &c : cases) {
        Res.Messages.clear();
        Answer = c.Reply;
        TKalmoraPayment p;
        p.Amount = Currency(40);
        EXPECT_FALSE(TKalmoraCardPayments(&Res, &Web).XChargePurchase(p)) << c.Content;
        ASSERT_EQ(Res.Messages.size(), 1u) << c.Content;
        EXPECT_EQ(Res.Messages[0].Title, "Kalmora Debit/Credit Card Purchase");
        EXPECT_EQ(Res.Messages[0].Instruction, "Transaction not completed");
        EXPECT_EQ(Res.Messages[0].Content, QLatin1String(c.Content));
        EXPECT_EQ(p.Amount, Currency(40));
        EXPECT_EQ(Res.Open, 0);
    }
    // A transport failure is shown the same way, and the wait box closes.
    Res.Messages.clear();
    Server.ReplyStatus = 500;
    Server.Handler = nullptr;
    TKalmoraPayment p;
    p.Amount = Currency(40);
    EXPECT_FALSE(TKalmoraCardPayments(&Res, &Web).XChargePurchase(p));
    ASSERT_EQ(Res.Messages.size(), 1u);
    EXPECT_EQ(Res.Messages[0].Instruction, "Transaction not completed");
    // The box must be closed on the failure path too, or the user would be left with a wait prompt
    // after the error message.
    EXPECT_EQ(Res.Open, 0);
    EXPECT_EQ(Res.Waits.last(), "Please wait while transaction in progress...");
}

// Parse returns the error text, or an empty string on success, and adds a row just for an
// approval.
TEST_F(CardWebService, ParseAddsTheReceiptRow)
{
    TMemTable ds;
    for (const char *name : {"ACCOUNT_TYPE", "ACCOUNT_TYPE_SHORT", "ACCOUNT", "CARD_NUMBER", "ACCOUNT_NAME", "EXPMONTH",
                             "TRN_ID", "TRN_TYPE", "TRN_COUNT", "TRN_REF", "TRN_CURRENCY", "APPROVAL_CODE", "ALIAS",
                             "AID", "AIDNAME", "AC", "PAYMENT_TYPE", "ENTRY_LEGEND", "ENTRY_MODE", "SIGNATURE_TEXT",
                             "TVR", "RSP_CODE", "ORDER_ID", "CLERK"})
        ds.FieldDefs().Add(QLatin1String(name), ftString, 64);
    // The date and the amount get typed columns, so the test covers their conversion from text
    // too.
    ds.FieldDefs().Add("TRN_DATETIME", ftDateTime, 0);
    ds.FieldDefs().Add("APPROVED_AMOUNT", ftCurrency, 0);
    ds.CreateDataSet();

    EXPECT_EQ(Web.Parse(QString::fromLatin1(Envelope(false, {}, "No")), &ds), "Oops! Something went wrong: No");
    EXPECT_FALSE(Web.Parse("garbage", &ds).isEmpty()) << "an unreadable reply is no success";
    // Checked after a refusal and an unreadable text, so the single row counted below must come
    // from the approval.
    EXPECT_EQ(ds.RecordCount(), 0);

    EXPECT_EQ(Web.Parse(QString::fromLatin1(Envelope(true, Approved("25.00"))), &ds), "");
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ACCOUNT_TYPE")->AsString(), "Visa");
    EXPECT_EQ(ds.FieldByName("ACCOUNT_TYPE_SHORT")->AsString(), "VI");
    // Despite its name the column holds month and year together: "12" and "28" give "1228".
    EXPECT_EQ(ds.FieldByName("EXPMONTH")->AsString(), "1228");
    // The reply names the currency just as the prefix of the receipt total, "USD25.00".
    EXPECT_EQ(ds.FieldByName("TRN_CURRENCY")->AsString(), "USD");
    EXPECT_EQ(ds.FieldByName("APPROVED_AMOUNT")->AsCurrency(), Currency(25));
    EXPECT_EQ(ds.FieldByName("TRN_DATETIME")->AsDateTime(), QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)));
    EXPECT_EQ(ds.FieldByName("PAYMENT_TYPE")->AsString(), "Credit");
}

} // namespace
