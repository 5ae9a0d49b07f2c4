// The acknowledgement reader's log of TA1, 999 and 277CA files.
#include "Billing/Kalmora999ReaderDialogModule.h"

#include "Currency.h"
#include "Editors/OrbelButtonEdit.h"
#include "LocaleFormat.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <span>

namespace Kalmora999ReaderTestLocal {

// Drives the acknowledgement reader's form with small X12 files and compares the lines it writes
// to its log. A test wraps a few segments in a 999 or 277CA envelope, writes the text to a
// temporary file, enters the path in the form and clicks Process; the log is then split into
// lines. The table-driven tests hand their cases to ExpectLines together with the function that
// builds the envelope. The ISA elements here keep their fixed widths, padding included, because
// the segment is defined by position.
const QString Envelope = QStringLiteral("ISA*00*          *00*          *ZZ*HOUSE          *ZZ*CLINIC01       "
                                        "*240305*1407*^*00501*000000041*0*P*:~");

// The control numbers agree at both ends: 41 in GS and GE, 0001 in ST and SE, 000000041 in ISA and
// IEA. The count in SE is a constant 9 whatever ABody holds, so bodies can differ in length
// without touching the trailer.
QString Ack999(const QString &ABody)
{
    return Envelope + QStringLiteral("GS*FA*HOUSE*CLINIC01*20240305*1407*41*X*005010X231A1~ST*999*0001*005010X231A1~"
                                     "AK1*HC*17*005010X222A1~") +
           ABody + QStringLiteral("SE*9*0001~GE*1*41~IEA*1*000000041~");
}

// The payer's HL and NM1 already stand ahead of ABody, so a body can start directly with its own
// detail segments. The ST control number 1021 matters to the tests: the log shows it as the
// invoice number.
QString Ack277(const QString &ABody)
{
    return Envelope + QStringLiteral("GS*HN*HOUSE*CLINIC01*20240305*1407*42*X*005010X214~ST*277*1021*005010X214~"
                                     "BHT*0085*08*1*20240305*1407*TH~HL*1**20*1~NM1*PR*2*HARBOR HEALTH*****PI*HH001~") +
           ABody + QStringLiteral("SE*12*1021~GE*1*42~IEA*1*000000041~");
}

// Expected needs at least one line, because ExpectLines uses the first one to find the place in
// the log.
struct TCase
{
    QString Body;         // segments within the envelope
    QStringList Expected; // consecutive lines of the log
};

// GoogleTest builds a new fixture for each TEST_F, so a test starts with an empty folder and a
// fresh form. Several Process calls within one test share both.
class Reader : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TKalmora999ReaderDialogModuleForm Form;

    // Returns the full path, ready for Process. The local QFile is flushed and closed when it goes
    // out of scope, so the text is on disk before the reader opens it. WriteOnly truncates, which
    // lets ProcessText reuse the name ack.txt for case after case.
    QString Write(const QString &AName, const QString &AText)
    {
        const QString name = Dir.filePath(AName);
        QFile file(name);
        // EXPECT and not ASSERT, since a fatal assertion compiles only in a function that returns
        // void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText.toUtf8());
        return name;
    }
    QStringList Process(const QStringList &AFiles)
    {
        Form.edt999File->ChangeValue(AFiles.join(QLatin1Char(',')));
        // A click on a disabled button does nothing, so this check tells a form that did not take
        // the file name from a reader that logged nothing.
        EXPECT_TRUE(Form.btnProcess->isEnabled());
        Form.btnProcess->click();
        return Form.memAcknowledgementLog->toPlainText().split(QLatin1Char('\n'));
    }
    QStringList ProcessText(const QString &AText) { return Process({Write(QStringLiteral("ack.txt"), AText)}); }
    // Each case's lines stand together in the log of its body in AFile's envelope.
    void ExpectLines(std::span<const TCase> ACases, QString (*AFile)(const QString &))
    {
        for (const TCase &c : ACases) {
            const QStringList log = ProcessText(AFile(c.Body));
            // The last match is taken, so if an opening line such as the 168 dashes occurs more
            // than once, the comparison starts at the final one.
            const qsizetype at = log.lastIndexOf(c.Expected.first());
            ASSERT_GE(at, 0) << c.Body.toStdString() << "\n" << log.join('\n').toStdString();
            // mid() stops at the end of the log, so a log that is too short shows up as a text
            // difference and not as an access out of range.
            EXPECT_EQ(log.mid(at, c.Expected.size()).join('\n').toStdString(),
                      c.Expected.join('\n').toStdString());
        }
    }
};

TEST_F(Reader, ImplementationAcknowledgementLines)
{
    // In IK3*NM1*12*2010BA*8 the loop and segment have a description, so the log names the field
    // group and leaves out position 12. XYZ and ABC have none and are logged by position. The loop
    // _ZZ_ is not printed, and a missing error code drops the Error part.
    const TCase cases[] = {
        {"AK2*837*1001~IK5*A~AK2*837*1002~IK5*A~",
         {QString(168, QLatin1Char('-')), "", "  1: Invoice \"1001\"", "     Invoice Result: Accepted", "", "  2: Invoice \"1002\""}},
        {"AK2*837*7~IK3*NM1*12*2010BA*8~",
         {"     Error: 2010BA/NM1: Subscriber name(Insured last name/first name/ID)"}},
        {"AK2*837*7~IK3*XYZ*5*_ZZ_*2~", {"     Segment: XYZ; Position: 5; Error: Unexpected segment"}},
        {"AK2*837*7~IK3*ABC*5*2300~", {"     Segment: ABC; Position: 5; Loop: 2300"}},
        {"AK2*837*7~IK3*IEA**_ZZ_*3~", {"     Error: /IEA: Interchange control trailer(Interchange control #)"}},
        {"AK2*837*7~IK5*R*5*I5~",
         {"     Invoice Result: Rejected",
          "     Invoice Error: One or More Segments in Error; Implemenation One or More Segments in Error"}},
        {"AK2*837*7~IK4*3:1*66*7~",
         {"     Element Position: 3; Component Position: 1", "     Data Element Reference #: 66",
          "     Data Element Error: Invalid Code Value"}},
        {"AK2*837*7~IK3*CLM*9*2300*8~CTX*SITUATIONAL TRIGGER*CLM*9~",
         {"     The error was triggered by a situational requirement of the implementation guide and the error "
          "occurs at the segment level"}},
        {"AK9*P*2*2*1*5~",
         {QString(168, QLatin1Char('-')), "Result: Partially Accepted, At Least One Transaction Set Was Rejected",
          "Total invoices: 2; Received invoices: 2; Accepted Invoices: 1",
          "Batch Error: Number of Included Transaction Sets Does Not Match Actual Count"}},
    };
    ExpectLines(cases, &Ack999);
}

TEST_F(Reader, OneLineAndLineBySegmentFilesGiveTheSameLog)
{
    const QString oneLine = Ack999("AK2*837*1001~IK3*NM1*12*2010BA*8~IK5*R*5~AK9*R*1*1*0~");
    QString perLine = oneLine;
    // Adds a line break and a blank line after every segment, so the reader has to skip white
    // space between segments.
    perLine.replace(QLatin1String("~"), QLatin1String("~\r\n\r\n"));
    QString unterminated = oneLine;
    // Without its last "~" the IEA segment is ended by the end of the file alone.
    unterminated.chop(1);
    // The first three lines of the log are left out of the comparison; the second of them, with
    // the separators, is checked by itself below.
    const auto body = [this](const QString &AText) { return ProcessText(AText).mid(3); };
    EXPECT_EQ(body(perLine), body(oneLine));
    EXPECT_EQ(body(unterminated), body(oneLine));
    EXPECT_EQ(ProcessText(unterminated).value(1),
              "Element separator: \"*\"; Component separator: \":\"; Segment separator: \"~\"");
}

TEST_F(Reader, UnsupportedFilesAreNamedAndTheOthersRead)
{
    // The text has no ISA segment, so there are no separators or file type to read. Standing
    // first, it also shows that such a file does not keep the later ones from being read.
    const QString bad = Write(QStringLiteral("bad.txt"), QStringLiteral("HELLO"));
    const QString ta1 = Write(QStringLiteral("ta1.txt"),
                              Envelope + QStringLiteral("TA1*000000041*240305*1407*R*006~IEA*0*000000041~"));
    // The envelope is well formed up to ST, whose first element supplies the "835" in the message.
    const QString other = Write(QStringLiteral("835.txt"), Envelope + QStringLiteral("GS*HP*A*B~ST*835*1~"));
    const QStringList log = Process({bad, ta1, other});
    EXPECT_EQ(log.value(0), QStringLiteral("Unsupport file: \"%1\"").arg(bad));
    // Three empty lines stand between the message on the bad file and the heading of the next one.
    EXPECT_EQ(log.mid(1, 4), QStringList({"", "", "", QStringLiteral("TA1: \"%1\"").arg(ta1)}));
    // The sender ID is logged with its padding: HOUSE and ten spaces make the 15 characters of
    // ISA06.
    EXPECT_TRUE(log.contains("     Interchange Sender ID(ISA06): \"HOUSE          \""));
    EXPECT_TRUE(log.contains("     Usage Indicator(ISA15): \"Production Data\""));
    EXPECT_TRUE(log.contains("     Interchange Acknowledgment Code(TA104): \"R\"-Rejected Because of Errors"));
    EXPECT_TRUE(log.contains("     Interchange Note Code(TA105): \"006\"-Invalid Interchange Sender ID"));
    EXPECT_EQ(log.last(), QStringLiteral("     The file type \"835\" of \"%1\" is not supported!").arg(other));
    EXPECT_TRUE(Form.btnPrint->isEnabled());
}

// The missing file stands between two mentions of the same TA1 file. One heading in the log means
// that the first was read and the third entry was not reached, unlike an unsupported file, which
// is passed over.
TEST_F(Reader, AFileThatCannotBeOpenedStopsTheReading)
{
    const QString ta1 =
        Write(QStringLiteral("ta1.txt"), Envelope + QStringLiteral("TA1*000000041*240305*1407*A*000~IEA*0*000000041~"));
    const QStringList log = Process({ta1, Dir.filePath(QStringLiteral("gone.txt")), ta1});
    EXPECT_EQ(log.filter(QStringLiteral("TA1: ")).size(), 1);
    EXPECT_TRUE(log.contains("     Interchange Acknowledgment Code(TA104): \"A\"-Accepted"))
        << "the files before it stay in the log";
}

TEST_F(Reader, ClaimAcknowledgementLines)
{
    // Formatted by the same function as the expected service line amount, so the test does not
    // depend on the locale's money format.
    const QString money = LocaleFormat::FormatMoney(Currency(150), 2);
    // The segment before STC decides the level: NM1*QC gives 2200D, NM1*85 gives 2200C and SVC
    // gives 2220D. WQ reads as ACCEPT, U as REJECT and another code as UNKNOWN. An NM1 with gaps
    // lists what is missing: NM1*QC*1*ONEIL lacks the first name and ID, so just those two are
    // named. In the REF case the filled REF*1K*X adds no line, since the two expected lines are
    // consecutive.
    const TCase cases[] = {
        {"NM1*QC*1*ONEIL*KATE*M***MI*M123~STC*A1:20:PR*20240305*WQ*150~",
         {"     2200D: Claim level(Patient) total claim charge amount: " + money + " - ACCEPT",
          "     A1:20:PR: Acknowledgment/Receipt/Status: Accepted for processing/Entity identifier: PR"}},
        {"NM1*QC*1*ONEIL~", {"     Patient first name/ID number"}},
        {"NM1*QC*1~", {"     Patient last name/first name/ID number"}},
        {"NM1*85*1*MOSS*****XX*1234567893~", {"     Billing provider first name"}},
        {"NM1*85*2~", {"     Billing office name/Billing office NPI"}},
        {"NM1*85*2*CLINIC~STC*A3:21*20240305*U~",
         {"     2200C: Billing provider  - REJECT",
          "     A3:21: Acknowledgment/Returned as unprocessable claim/Status: Missing or invalid information. At "
          "least one other status code is required to identify the missing or invalid information"}},
        {"SVC*HC:97110*65*****1~STC*ZZ:999*20240305*X*65~",
         {"     Procedure: HC:97110; Service charge(SV102): 65; Units(SV104): 1",
          "     2220D: Service line level line item charge amount: " + LocaleFormat::FormatMoney(Currency(65), 2) +
              " - UNKNOWN",
          "     ZZ:999: Unknown/Status: Unknown"}},
        {"DTP*050*D8*20240305~DTP*999*D8~", {"     Received date: 20240305", "     Invalid date type and value"}},
        {"QTY*90*1~AMT*YY*abc~", {"     Total Accepted Quantity: 1", "     Total Rejected Amount: abc"}},
        {"REF*1K~REF*1K*X~REF*ZZ*Y~", {"     Payer's Claim Number", "     Unknown REF"}},
        {"NM1*41*2*CLINIC~", {"     Failed to locate the client info for current invoice", "     Submitter Identifier"}},
    };
    ExpectLines(cases, &Ack277);
}

TEST_F(Reader, ClaimAcknowledgementNamesTheClientOfEachInvoice)
{
    const QStringList log = ProcessText(Ack277("NM1*QC*1*ONEIL*KATE*M***MI*M123~"));
    const qsizetype at = log.indexOf("  1: Invoice \"1021\"");
    // At least 1, because the line before the heading is read next.
    ASSERT_GE(at, 1);
    EXPECT_EQ(log.value(at - 1), "");
    EXPECT_EQ(log.value(at + 1), "     Client name: ONEIL, KATE \"M\"");
}

TEST(ReaderLoopSegments, DescriptionsByLoopAndSegment)
{
    struct TCase
    {
        const char *Loop, *Segment, *Expected;
    };
    // The shortened loop 2010B collects the descriptions of more than one loop, joined by "; ",
    // while 2010BA gives a single one. A segment that does not belong to the loop and an unknown
    // loop both give an empty text.
    const TCase cases[] = {
        {"2010BA", "NM1", "Subscriber name(Insured last name/first name/ID)"},
        {"2010B", "NM1", "Subscriber name(Insured last name/first name/ID); Payer name(Payor name/payor ID)"},
        {"2400", "REF", "Line item control #"},
        {"", "ST", "Transaction set header"},
        {"2400", "NM1", ""},
        {"9999", "NM1", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TKalmora999ReaderDialogModuleForm::LoopSegmentText(c.Loop, c.Segment), c.Expected) << c.Loop;
}

} // namespace Kalmora999ReaderTestLocal
