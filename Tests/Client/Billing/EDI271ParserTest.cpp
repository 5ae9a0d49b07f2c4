// Reading the clearing house's reply: the subscribers and readable benefit
// texts of a 271, and the judgement of replies that are no 271.
#include "Billing/EDI.EDI271Parser.h"

#include "Currency.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"

#include <gtest/gtest.h>

namespace EDI271ParserTestLocal {

// A one-subscriber reply; AE and AR stand for the element and repetition separators.
QString Reply(const QString &ABenefits, QChar AE = QLatin1Char('*'), QChar AR = QLatin1Char('^'))
{
    // The template is written with * and ^ throughout, and the ISA segment carries its padded
    // fields because X12 gives that segment a fixed length. ISA11 holds the repetition separator.
    QString text = QStringLiteral(
        "ISA*00*          *00*          *ZZ*HOUSE          *ZZ*CLINIC01       *240305*1407*^*00501*000000041*0*T*:~"
        "GS*HB*HOUSE*CLINIC01*20240305*1407*42*X*005010X279A1~ST*271*0043~BHT*0022*11*43*20240305*1407~"
        "HL*1**20*1~NM1*PR*2*HARBOR HEALTH*****PI*HH001~HL*2*1*21*1~NM1*1P*1*MOSS*ADA****XX*1234567893~"
        "HL*3*2*22*0~TRN*2*93175-012547*9877281234~NM1*IL*1*ONEIL*KATE****MI*M123~AAA*N**51*C~");
    text += ABenefits + QStringLiteral("SE*20*0043~GE*1*42~IEA*1*000000041~");
    // The swaps run over the whole text, ABenefits included, so callers write their segments with
    // * and ^ whatever separators they ask for. They also reach the header, where the reply
    // declares its separators, so header and body stay in agreement.
    text.replace(QLatin1Char('^'), AR);
    text.replace(QLatin1Char('*'), AE);
    return text;
}

// Each row puts one or more segments into the reply and compares one text of the first benefit.
// The texts are built from "label: value" lines joined by CR LF, with no line break at the end.
TEST(EDI271Parser, BenefitTexts)
{
    struct TCase
    {
        const char *Segments;
        // A pointer to member, so a row can pick which text it checks. The benefit's other texts
        // go unchecked in that row.
        QString TEDIBenefitInformation::*Text;
        QString Expected;
    };
    // The expected amounts and dates come from the same formatters the program has, so the rows
    // hold under any regional setting of the machine.
    const QString money = LocaleFormat::FormatMoney(Currency(500), 2);
    // An empty EB02 still reads as Individual, and repeated service types are joined with "; ". A
    // code without a known text keeps its own letters and gains a question mark, as in "ZX?" or
    // "per wk?". A negative amount is shown as sent, "-5?", while the fraction 0.2 becomes 20
    // percent. A quantity of 999 means unlimited, and 20 with VS gives "20 Visits". Of two REF
    // segments with qualifier 18 the later one stays.
    const TCase cases[] = {
        {"EB*1*IND*30*MA~", &TEDIBenefitInformation::DetailPLan,
         "Eligibility/Benefit: Active Coverage\r\nCoverage: Individual\r\nService Type: Plan Coverage and General "
         "Benefits\r\nInsurance Type: Medicare Part A/Medicaid"},
        {"EB*1**30^AE~", &TEDIBenefitInformation::DetailPLan,
         "Eligibility/Benefit: Active Coverage\r\nCoverage: Individual\r\nService Type: Plan Coverage and General "
         "Benefits; Physical Medicine"},
        {"EB*C*IND*30***23*500~DTP*291*RD8*20240101-20241231~", &TEDIBenefitInformation::DetailPLan,
         "Eligibility/Benefit: Deductible\r\nCoverage: Individual\r\nService Type: Plan Coverage and General "
         "Benefits\r\nPlan Date: From "
             + FieldFormat::DisplayDate(QDate(2024, 1, 1)) + " to " + FieldFormat::DisplayDate(QDate(2024, 12, 31))},
        {"EB*C*IND*30***23*500~", &TEDIBenefitInformation::DetailCoverage,
         "Time Period: Calendar Year (Explicit)\r\nBenefit Amount: " + money},
        {"EB*A*IND*30****-5*0.2~", &TEDIBenefitInformation::DetailCoverage,
         "Benefit Amount: -5?\r\nBenefit Percent: " + LocaleFormat::FormatFixed(20, 2) + "%"},
        {"EB*F*IND*30*******999~", &TEDIBenefitInformation::DetailCoverage,
         "Benefit Limit: Unlimited (verify with payer)"},
        {"EB*F*IND*30******VS*20~HSD*VS*1*DY~", &TEDIBenefitInformation::DetailCoverage,
         "Benefit Limit: 20 Visits\r\nService Delivery Limits: 1 visit per day"},
        {"EB*F*IND*30~HSD*VS*2*WK~", &TEDIBenefitInformation::DetailCoverage, "Service Delivery Limits: 2 visits per wk?"},
        {"EB*1*IND*30********Y*N~", &TEDIBenefitInformation::DetailMisc,
         "Authorization or Certification Indicator: Prior authorization required\r\nIn-Network Indicator: "
         "Out-of-network allowed"},
        {"EB*1~REF*18*OLD~REF*18*NEW~REF*ZX*7~", &TEDIBenefitInformation::DetailReference,
         "Authorization & Claims/Patient Account Number: NEW\r\nZX?/ZX?: 7"},
        {"EB*1~III*ZZ*50*note~", &TEDIBenefitInformation::DetailIII, "Info: Subscriber Not Found: note"},
    };
    for (const TCase &c : cases)
        for (const QChar separator : {QLatin1Char('*'), QLatin1Char('|')}) {
            SCOPED_TRACE(std::string(c.Segments) + " with " + QString(separator).toStdString());
            TEDI271Parser parser;
            // The bar run also changes the repetition separator, so a parser that took ^ for
            // granted would fail on the row "30^AE".
            const QChar repetition = separator == QLatin1Char('|') ? QLatin1Char('}') : QLatin1Char('^');
            parser.ParseText(Reply(QString::fromLatin1(c.Segments), separator, repetition));
            // The ASSERTs keep the next lines from indexing an empty list. A failure here ends the
            // whole test, so later rows are not tried.
            ASSERT_EQ(parser.Subscribers().size(), 1u);
            ASSERT_FALSE(parser.Subscribers()[0]->Benefits.empty());
            EXPECT_EQ((*parser.Subscribers()[0]->Benefits[0]).*c.Text, c.Expected);
        }
}

// One parser reads the same reply twice. The second reading replaces the subscriber instead of
// adding another, but the subscriber's number continues.
TEST(EDI271Parser, SubscriberCarriesPayorReceiverAndNotes)
{
    TEDI271Parser parser;
    parser.ParseText(Reply(QStringLiteral("EB*1~EB*6~")));
    parser.ParseText(Reply(QStringLiteral("EB*1~EB*6~")));
    ASSERT_EQ(parser.Subscribers().size(), 1u);
    const TEDISubscriber &s = *parser.Subscribers()[0];
    // Numbers go on from the first reading.
    EXPECT_EQ(s.ID, 2);
    EXPECT_EQ(s.Benefits.size(), 2u);
    // Benefit numbers do not continue as the subscriber's does. Four EB segments have been read in
    // all, yet the second benefit of the current subscriber is number 2.
    EXPECT_EQ(s.Benefits[1]->ID, 2);
    // The payor's fields come from NM1*PR, the provider's from NM1*1P and the member's from
    // NM1*IL. ProviderEntity is the bare "1" of NM102, not a readable text.
    EXPECT_EQ(QStringList({s.MemberID, s.LastName, s.FirstName, s.PayorName, s.PayorIdentifier, s.ProviderEntity,
                           s.ProviderLastName, s.ProviderFirstName, s.ProviderNPI}),
              QStringList({"M123", "ONEIL", "KATE", "HARBOR HEALTH", "HH001", "1", "MOSS", "ADA", "1234567893"}));
    // AAA*N**51*C supplies the validation line, one part per element: the empty AAA02 appears as
    // N/A. TRN supplies the trace line.
    EXPECT_EQ(s.Notes.toStdString(), QStringLiteral("<b>Request Validation:</b>\r\nSubscriber: \r\n    Invalid Request: "
                                      "N/A/Other general errors (non-specific)/Please Correct and Resubmit\r\n\r\n"
                                      "<b>Trace Info:</b>\r\nSubscriber: \r\n    Referenced Transaction Trace "
                                      "Number/Originating Company: 93175-012547/9877281234")
                                    .toStdString());
}

TEST(EDI271Parser, IsValidResponseExplainsOtherReplies)
{
    // The opening of a 999 reply, left unfinished so that each case can add its own result
    // segments and trailer.
    const QString ack = QStringLiteral("ISA*00*          *00*          *ZZ*ZIRMED         *ZZ*CLINIC01       *240305*"
                                       "1407*^*00501*000000041*0*T*:~GS*FA*ZIRMED*CLINIC01*20240305*1407*9*X*005010X231A1~"
                                       "ST*999*0001~AK1*HS*42~AK2*270*0043~");
    // A 271 counts as valid here with a filled EB segment. Without EB it fails silently, and with
    // a bare "EB*1" the message quotes that segment and lists the MSG texts as bullets. In a 999
    // the three AK9 counts are read as included, received and accepted, so AK9*P*3*3*2 reports two
    // accepted out of three.
    const struct
    {
        const char *Name;
        QString Text;
        bool Valid;
        QString Message;
    } cases[] = {
        {"271", Reply(QStringLiteral("EB*1*IND*30~")), true, QString()},
        {"271 without benefits", Reply(QString()), false, QString()},
        {"271 with a bare EB and messages", Reply(QStringLiteral("EB*1~MSG*First~MSG*Second~")), false,
         "Invalid EB segment: \"EB*1\"\r\n\r\n* First\r\n* Second"},
        {"999 rejected", ack + "IK5*R~AK5*R~AK9*R*1*1*0~SE*5*0001~", false,
         "Rejected (syntax errors)\r\n\r\nRejected Details:\r\n    Transaction Sets Included: 1\r\n"
         "    Received Transaction Sets: 1\r\n    Accepted Transaction Sets: 0"},
        {"999 partly accepted", ack + "AK9*P*3*3*2~SE*5*0001~", false,
         "Partially Accepted Details:\r\n    Transaction Sets Included: 3\r\n    Received Transaction Sets: 3\r\n"
         "    Accepted Transaction Sets: 2"},
        {"TA1", QStringLiteral("ISA*00*x~TA1*000000041*240305*1407*R*007~IEA*0*000000041~"), false,
         "Interchange Details:\r\nControl #: 000000041\r\nAcknowledgment: Rejected\r\nNote: Invalid test/production "
         "indicator (ISA15)"},
        {"no marker", QStringLiteral("Service unavailable"), false, QString()},
        {"messages of the clearing house", QStringLiteral("GS*HB*ZIRMED*-1*x~MSG*Bad login~MSG*Try again~"), false,
         "Bad login\r\nTry again"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The text put in beforehand shows whether the call clears the message. A valid reply must
        // leave it empty, not untouched.
        QString message = QStringLiteral("left over");
        EXPECT_EQ(TEDI271Parser::IsValidResponse(c.Text, message), c.Valid);
        EXPECT_EQ(message, c.Message);
    }
}

TEST(EDI271Parser, Lookup)
{
    // The code table can be asked before any reply has been parsed. A blank code gives N/A, an
    // unknown one comes back with a question mark.
    TEDI271Parser parser;
    EXPECT_EQ(parser.Lookup("EB01", " "), "N/A");
    EXPECT_EQ(parser.Lookup("EB01", "8"), QString::fromUtf8("Inactive – Pending Investigation"));
    EXPECT_EQ(parser.Lookup("EB03", "ZZ"), "ZZ?");
    EXPECT_EQ(parser.Lookup("HSD", "DY", "03"), "Day");
    // The trailing blank belongs to the table's text, and the comparison is exact.
    EXPECT_EQ(parser.Lookup("REF", "EA"), "Provider Tax ID ");
    // Guards against rows lost or added by accident. A deliberate change to the table has to
    // change this number as well.
    EXPECT_EQ(EDI271CodeTable().size(), 588u);
}

} // namespace EDI271ParserTestLocal
