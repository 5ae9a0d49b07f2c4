// The eligibility inquiry: the checks before it is sent, and the interchange
// it writes as an independent X12 reader sees it.
#include "Billing/EDI.EDI270.h"
#include "X12ThirdPartyReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace EDI270TestLocal {

// Fixed time fed to the clock seam, so dates in the output can be compared as text: it shows up as
// 240305*1407 in the ISA segment and 20240305*1407 in BHT.
const QDateTime Now(QDate(2024, 3, 5), QTime(14, 7));

// The defaults describe a complete inquiry in which the subscriber is the patient. Each case
// starts from a fresh copy and changes only what it is about, so altering a default here shifts
// the expected text of many cases.
struct TValues
{
    // The three control numbers differ so that a swap between interchange, group and transaction
    // fails the reader's comparisons.
    int Interchange = 41, Group = 42, Transaction = 43, ClearingHouse = 1;
    QString SenderCode = QStringLiteral("clinic01"), SenderQualifier = QStringLiteral("ZZ");
    QString Submitter = QStringLiteral("CLINIC01"), Receiver = QStringLiteral("HOUSE");
    QString PayorName = QStringLiteral("Harbor Health"), PayorID = QStringLiteral("HH001");
    QString Entity = QStringLiteral("1"), ProviderLast = QStringLiteral("Moss"), ProviderFirst = QStringLiteral("Ada");
    QString NPI = QStringLiteral("1234567893");
    // Lower case on purpose: the expected segment holds O'NEIL, which shows that names are put
    // into upper case. The member ID m123 does the same.
    QString InsuredLast = QStringLiteral("o'neil"), InsuredFirst = QStringLiteral("Kate"), InsuredMiddle;
    QDate InsuredBirth = QDate(1980, 2, 3);
    // Relation 18 makes the subscriber the patient and gives three HL loops; the cases that set 19
    // get a fourth loop for the dependent.
    QString InsuredGender = QStringLiteral("F"), MemberID = QStringLiteral("m123"), Relation = QStringLiteral("18");
    QString DateType = QStringLiteral("291");
    // A valid date with a null QTime becomes midnight, so both ends are valid. A default QDateTime
    // is invalid, which is how a case leaves out the end date.
    QDateTime From = QDateTime(QDate(2024, 1, 1), QTime()), To = QDateTime(QDate(2024, 12, 31), QTime());
    QString PatientLast = QStringLiteral("Neil"), PatientFirst = QStringLiteral("Tom"), PatientMiddle;
    QDate PatientBirth = QDate(2010, 6, 7);
    QString PatientGender = QStringLiteral("M");
};

// Passes one set of values through all the setters. Arguments go by position and many are plain
// strings, so keep their order in step with the setters.
void Fill(TEDI270Submitter &S, const TValues &V)
{
    // The last argument is a null date, yet the expected ISA and BHT dates are those of the clock
    // override.
    S.SetHeader(V.Interchange, V.Group, V.Transaction, V.ClearingHouse, QStringLiteral("t"), QStringLiteral("00"),
                QString(), V.SenderCode, V.SenderQualifier, QStringLiteral("DUNS1"), QStringLiteral("RECV"),
                QStringLiteral("ZZ"), QStringLiteral("DUNS2"), V.Submitter, V.Receiver, QDateTime());
    S.SetPayor(V.PayorName, V.PayorID);
    S.SetProvider(V.Entity, V.ProviderLast, V.ProviderFirst, V.NPI);
    S.SetInsured(V.InsuredLast, V.InsuredFirst, V.InsuredMiddle, V.InsuredBirth, V.InsuredGender, V.MemberID,
                 V.Relation);
    S.SetCoverageDates(V.DateType, V.From, V.To);
    S.SetPatient(V.PatientLast, V.PatientFirst, V.PatientMiddle, V.PatientBirth, V.PatientGender);
}

struct TCase
{
    const char *Name;
    std::function<void(TValues &)> Change;
    // Segment count from ST to SE, both included. The default has ST, BHT, three HL, three NM1,
    // DMG, DTP, EQ and SE, which makes 12. A dependent adds one HL and one NM1 and drops DTP,
    // giving 13.
    int SE01;
    QStringList Loops; // HL01/HL02/HL03/HL04 as the reader sees them
    // Matched against the single-line output, so an entry may be a fragment of a segment or run
    // across several.
    QStringList Contains;
    QStringList Lacks;
};

TEST(EDI270, WritesTheInterchangeAnotherReaderAccepts)
{
    const TSeamOverride clock(EDI270Seams::Clock, std::function<QDateTime()>([] { return Now; }));
    // The first loop has no parent, hence the two slashes in a row. The last field is 1 when a
    // child loop follows, so the subscriber's 0 turns into 1 once a dependent hangs below it.
    const QStringList patientLoops{"1//20/1", "2/1/21/1", "3/2/22/0"};
    const QStringList dependentLoops{"1//20/1", "2/1/21/1", "3/2/22/1", "4/3/23/0"};
    const TCase cases[] = {
        {"subscriber is the patient", [](TValues &) {}, 12, patientLoops,
         {"DTP*291*RD8*20240101-20241231~", "NM1*IL*1*O'NEIL*KATE****MI*M123~", "DMG*D8*19800203*F~",
          "NM1*1P*1*MOSS*ADA****XX*1234567893~", "NM1*PR*2*HARBOR HEALTH*****PI*HH001~", "EQ*30~"},
         {}},
        {"no to date", [](TValues &V) { V.To = QDateTime(); }, 12, patientLoops, {"DTP*291*D8*20240101~"}, {}},
        {"no date type", [](TValues &V) { V.DateType.clear(); }, 11, patientLoops, {}, {"DTP*"}},
        {"dependent", [](TValues &V) { V.Relation = QStringLiteral("19"); }, 13, dependentLoops,
         {"HL*4*3*23*0~", "NM1*03*1*NEIL*TOM~", "NM1*IL*1******MI*M123~", "DMG*D8*20100607*M~"},
         {"DTP*", "DMG*D8*19800203"}},
        {"organisation receiver",
         [](TValues &V) {
             // An organisation has no first name, so five separators stand between MOSS and XX.
             V.Entity = QStringLiteral("2");
             V.ProviderFirst.clear();
         },
         12, patientLoops, {"NM1*1P*2*MOSS*****XX*1234567893~"}, {}},
        {"control numbers", [](TValues &V) { V.Transaction = 7; V.Interchange = 123; }, 12, patientLoops,
         {"ST*270*0007~", "BHT*0022*13*7*20240305*1407~", "SE*12*0007~", "*00501*000000123*0*T*:~",
          "IEA*1*000000123~"},
         {}},
        {"accented names",
         [](TValues &V) {
             V.InsuredLast = QStringLiteral("pe\u00f1a");
             V.InsuredFirst = QStringLiteral("\u00e9lodie");
         },
         12, patientLoops, {QStringLiteral("NM1*IL*1*PE\u00d1A*\u00c9LODIE****MI*M123~")}, {}},
        {"separators in a name", [](TValues &V) { V.InsuredLast = QStringLiteral("Smith*Jones~"); }, 12, patientLoops,
         {"NM1*IL*1*SMITH JONES *KATE****MI*M123~"}, {}},
        {"long numbers", [](TValues &V) { V.Transaction = 123456; V.Interchange = 1234567890; }, 12, patientLoops,
         {"ST*270*123456~", "*00501*234567890*0*T*:~"}, {}},
        {"envelope widths",
         [](TValues &V) {
             // The ISA fields have fixed widths: the 17 letters are cut to 15, ending at O, and
             // the one-character qualifier is padded with a space to two.
             V.SenderCode = QStringLiteral("ABCDEFGHIJKLMNOPQ");
             V.SenderQualifier = QStringLiteral("1");
         },
         12, patientLoops, {"ISA*00*          *00*          *1 *ABCDEFGHIJKLMNO*ZZ*RECV           *240305*1407*^*"},
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TValues values;
        c.Change(values);
        TEDI270Submitter s;
        Fill(s, values);
        QString details;
        // A failed ASSERT leaves the whole test, so later cases don't run; the EXPECT checks below
        // let the loop carry on.
        ASSERT_TRUE(s.CheckDataAvailability(details)) << details.toStdString();
        // Data ends its last segment with a line break, while DataLine must hold none; the text
        // checks and the reader use the latter.
        const QString data = s.Data(), line = s.DataLine();
        EXPECT_TRUE(data.endsWith(QLatin1String("IEA*1*") + TKalmoraX12Writer::InterchangeNumber(values.Interchange)
                                  + QLatin1String("~\r\n")));
        EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')));
        for (const QString &text : c.Contains)
            EXPECT_TRUE(line.contains(text)) << text.toStdString() << "\n" << line.toStdString();
        for (const QString &text : c.Lacks)
            EXPECT_FALSE(line.contains(text)) << text.toStdString();
        const TX12ReadInterchange read = ReadX12ThirdParty(line);
        ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
        // The sizes are asserted before element 0 is used, since indexing an empty list would be
        // undefined.
        ASSERT_EQ(read.Groups.size(), 1u);
        ASSERT_EQ(read.Groups[0].Sets.size(), 1u);
        const auto &set = read.Groups[0].Sets[0];
        // ISA13 holds nine digits, so only the last nine of a longer number survive: 1234567890 is
        // written as 234567890.
        EXPECT_EQ(read.ISA.Element(13).toInt(), values.Interchange % 1000000000);
        EXPECT_EQ(read.Groups[0].GS.Element(6).toInt(), values.Group);
        // Compared as a number because the text is padded to at least four digits: 7 is written as
        // 0007, while 123456 stays whole.
        EXPECT_EQ(set.ST.Element(2).toInt(), values.Transaction);
        EXPECT_EQ(set.SE.Element(1).toInt(), c.SE01);
        QStringList loops;
        for (const TX12ReadSegment &seg : set.Segments)
            if (seg.Tag == QLatin1String("HL"))
                loops << QStringList{seg.Element(1), seg.Element(2), seg.Element(3), seg.Element(4)}.join('/');
        // List equality also checks the order of the loops, not just their presence.
        EXPECT_EQ(loops, c.Loops);
    }
}

struct TCheckCase
{
    const char *Name;
    std::function<void(TValues &)> Change;
    // Empty means the check must succeed; otherwise this is the exact text, with messages parted
    // by CRLF and none after the last.
    QString Details;
};

TEST(EDI270, CheckDataAvailabilityListsWhatIsMissing)
{
    const TCheckCase cases[] = {
        {"complete", [](TValues &) {}, QString()},
        {"no clearing house and no payor identifier",
         [](TValues &V) {
             // The submitter is cleared too, but the expected text doesn't mention it: without a
             // clearing house, that message isn't reported.
             V.ClearingHouse = 0;
             V.PayorID.clear();
             V.Submitter.clear();
         },
         "Payor \"Harbor Health\" doesn't have a Clearing House assigned.\r\n"
         "Payor \"Harbor Health\" requires a valid Identifier."},
        {"no submitter", [](TValues &V) { V.Receiver.clear(); }, "SenderID and ReceiverID must be set"},
        {"clinic without a name",
         [](TValues &V) {
             V.Entity = QStringLiteral("2");
             V.ProviderLast.clear();
         },
         "Clinic is missing."},
        {"no receiver", [](TValues &V) { V.Entity = QStringLiteral("0"); }, "Clinic/Provider is missing."},
        {"provider without NPI", [](TValues &V) { V.NPI.clear(); }, "Provider NPI is missing."},
        {"subscriber", [](TValues &V) { V.InsuredBirth = QDate(); V.MemberID.clear(); },
         "Policy ID Number is missing.\r\nSubscriber's Birthdate is missing."},
        {"dependent checked only for a dependent", [](TValues &V) { V.PatientGender.clear(); }, QString()},
        {"dependent",
         [](TValues &V) {
             // Gender is cleared before the first name, yet the first name is reported first: the
             // order of messages belongs to the check, not to the changes.
             V.Relation = QStringLiteral("19");
             V.PatientGender.clear();
             V.PatientFirst.clear();
         },
         "Dependent's First Name is missing.\r\nDependent's Gender is missing."},
    };
    for (const TCheckCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TValues values;
        c.Change(values);
        TEDI270Submitter s;
        Fill(s, values);
        // Starts non-empty to prove that the check replaces the caller's text, even on success,
        // where an empty string is expected.
        QString details = QStringLiteral("left over");
        EXPECT_EQ(s.CheckDataAvailability(details), c.Details.isEmpty());
        EXPECT_EQ(details, c.Details);
    }
}

} // namespace EDI270TestLocal
