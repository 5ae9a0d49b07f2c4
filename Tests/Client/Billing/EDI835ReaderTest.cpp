// Reading 835 remittance files into remittance rows. Every file is a sound
// interchange as an independent X12 reader sees it, with only the fault a
// case means in it.
#include "Billing/KalmoraEDI835Reader.h"
#include "KalmoraX12.h"
#include "X12ThirdPartyReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace EDI835ReaderTestLocal {

// A fixed day in place of the clock. No case expects it as a service or payment date, so a reader
// that fell back on it would fail.
const QDate Today(2025, 1, 9);

// An 835 interchange around ABody (the segments between ST and SE).
QString Interchange(const QStringList &ABody, QChar AElement = QLatin1Char('*'), const QString &AComponent = ":")
{
    TKalmoraX12Writer out;
    // ISA fields have fixed widths, hence the ten blanks and the identifiers padded to 15.
    // AComponent goes into the last element, ISA16, and is merely declared here: the body has to
    // use the same character itself.
    out.Add({"ISA", "00", QString(10, ' '), "00", QString(10, ' '), "ZZ", TKalmoraX12Writer::Fixed("PAYER", 15), "ZZ",
             TKalmoraX12Writer::Fixed("CLINIC", 15), "250109", "0805", "^", "00501", "000000777", "0", "P", AComponent});
    out.Add({"GS", "HP", "PAYER", "CLINIC", "20250109", "0805", "1", "X", "005010X221A1"});
    out.Add({"ST", "835", "0001"});
    for (const QString &segment : ABody)
        out.AddSegments(segment + QLatin1Char('~'));
    // SE counts the segments from ST to itself. ST has index 2 after ISA and GS, and the added 1
    // is for SE, which is not in the writer yet. With the ten segments of a plain PaidClaim the
    // count is 12.
    out.Add({"SE", QString::number(out.SegmentsSince(2) + 1), "0001"});
    out.Add({"GE", "1", "1"});
    out.Add({"IEA", "1", "000000777"});
    QString text = out.Text();
    // The element separator is swapped in the finished text, so the header and every segment
    // change together.
    if (AElement != QLatin1Char('*'))
        text.replace(QLatin1Char('*'), AElement);
    return text;
}

// A paid group of one claim of "Lee, Ann" with ALine's segments after its SVC.
QStringList PaidClaim(const QStringList &ALine, const QString &ASvc = "SVC*HC:97110:GP*60.00*35.00")
{
    // Other tests rely on these positions. After ISA, GS and ST the BPR is segment 4, the SVC is
    // segment 13 and the first entry of ALine is segment 14. An entry added or removed here shifts
    // the expected segment numbers. The run of asterisks in BPR puts the date into BPR16.
    QStringList body{"BPR*I*35.00*C*CHK************20250107",
                     "TRN*1*CHK123*1999999999",
                     "N1*PR*HARBOR HEALTH",
                     "N3*1 HARBOR WAY",
                     "N4*ALBANY*NY*12207",
                     "N1*PE*RIVERSIDE THERAPY*XX*1234567893",
                     "LX*1",
                     "CLP*1000*1*60.00*35.00**12*CLAIM1",
                     "NM1*QC*1*Lee*Ann****MI*M123",
                     ASvc};
    return body + ALine;
}

// Each payment type has its own number, so an expected value tells which setting the reader took:
// 11 for a check, 12 for a write-off.
TKalmoraEDI835Settings Settings()
{
    TKalmoraEDI835Settings s;
    s.CheckPaymentTypeID = 11;
    s.WriteOffTypeID = 12;
    s.DirectDepositPaymentTypeID = 13;
    s.OtherPaymentTypeID = 14;
    s.WriteOffRef = QStringLiteral("Contractual write-off");
    s.Today = Today;
    return s;
}

// Runs the reader on construction and records what it asked its two callbacks. The callbacks
// capture this, so a TRun has to stay where it was built and must not be copied or moved.
struct TRun
{
    TKalmoraEDI835Reader Reader;
    QStringList Drawn;
    QStringList Asked;
    bool Ok = false;
    // One counter serves every sequence, so the IDs within a run are all different. A line that
    // carried the wrong kind of ID would not match by chance.
    int Next = 100;

    // AMatched is the answer given to every payor question. The default -1 stands for a payor the
    // user ignored.
    explicit TRun(const QString &AText, TKalmoraEDI835Settings ASettings = Settings(), int AMatched = -1)
        : Reader(std::move(ASettings))
    {
        Reader.NextID = [this](const QString &ASequence) {
            Drawn << ASequence;
            return Next++;
        };
        Reader.MatchPayor = [this, AMatched](const QString &AName, const QString &AStreet, const QString &ACity) {
            Asked << AName + '|' + AStreet + '|' + ACity;
            return AMatched;
        };
        // Reading comes last because the reader draws IDs and asks for payors while it reads.
        Ok = Reader.Read(AText);
    }
};

// Fixtures must be files another reader accepts, so a fault found is ours.
void ExpectSound(const QString &AText)
{
    // The ASSERTs in this helper return from the helper alone. The calling test records the
    // failure and carries on.
    const TX12ReadInterchange read = ReadX12ThirdParty(AText);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Groups.size(), 1u);
    ASSERT_EQ(read.Groups[0].Sets.size(), 1u);
    EXPECT_EQ(read.Groups[0].Sets[0].ST.Element(1), QLatin1String("835"));
}

TEST(EDI835Reader, ReadsGroupLineAndAdjustmentsOfAPaidClaim)
{
    // The added segments are numbers 14 to 17: service date, two CAS and the line's reference. The
    // first CAS holds two adjustments, with an empty quantity between them.
    const QString text = Interchange(PaidClaim({"DTM*472*20240304", "CAS*CO*45*10.00**253*2.00",
                                                "CAS*PR*1*25.00", "REF*6R*V120P7S3456"}));
    ExpectSound(text);
    TRun run(text);
    ASSERT_TRUE(run.Ok) << run.Reader.Error.toStdString();
    const TKalmoraEDI835Reader &r = run.Reader;
    EXPECT_EQ(r.InterchangeNumber, QLatin1String("000000777"));
    ASSERT_EQ(r.Groups.size(), 1u);
    const TKalmoraRemittanceGroup &g = r.Groups[0];
    // CHK in BPR04 selects the check payment type, 11 in Settings().
    EXPECT_EQ(g.PaymentMethodID, 11);
    EXPECT_EQ(g.Amount, Currency(35));
    EXPECT_EQ(g.PaymentDate, QDate(2025, 1, 7));
    EXPECT_EQ(g.CheckNo, QLatin1String("CHK123"));
    EXPECT_EQ(g.Description, QLatin1String("CHK123"));
    EXPECT_EQ(g.ReferenceNo, QLatin1String("000000777"));
    EXPECT_EQ(g.LineNo, 4); // ISA, GS, ST, BPR
    ASSERT_EQ(r.Lines.size(), 1u);
    const TKalmoraRemittanceLine &l = r.Lines[0];
    EXPECT_EQ(l.GroupID, g.ID);
    ASSERT_EQ(r.Procedures.size(), 1u);
    // A line refers to its procedure and its claim by index into the reader's lists, hence the
    // casts to size_t.
    EXPECT_EQ(r.Procedures[size_t(l.Procedure)].FeeCode, QLatin1String("97110"));
    EXPECT_EQ(r.Procedures[size_t(l.Procedure)].Modifiers[0], QLatin1String("GP"));
    EXPECT_EQ(l.BilledAmount, Currency(60));
    EXPECT_EQ(l.Amount, Currency(35));
    // How the payer names the payment and the claim, whatever the interchange.
    EXPECT_EQ(g.PayerID, QLatin1String("1999999999"));
    EXPECT_EQ(g.PayerName, QLatin1String("HARBOR HEALTH"));
    EXPECT_EQ(g.CheckDate, QDate(2025, 1, 7));
    ASSERT_EQ(r.Claims.size(), 1u);
    const TKalmoraRemittanceClaim &c = r.Claims[size_t(l.Claim)];
    EXPECT_EQ(c.ClaimStatus, QLatin1String("1"));
    EXPECT_EQ(c.ClaimPaid, Currency(35));
    EXPECT_EQ(l.ServiceDate, QDate(2024, 3, 4));
    // The claim number is the member identifier from NM1*QC, not the "CLAIM1" of the CLP segment.
    // The file number is CLP01.
    EXPECT_EQ(c.ClaimNumber, QLatin1String("M123"));
    EXPECT_EQ(c.FileNumber, QLatin1String("1000"));
    // The REF*6R value is kept whole and also taken apart: V120 is the invoice, P7 the payor and
    // S3456 the service transaction.
    EXPECT_EQ(l.ReferenceNo, QLatin1String("V120P7S3456"));
    EXPECT_EQ(l.InvoiceNumber, 120);
    EXPECT_EQ(l.PayorID, 7);
    EXPECT_EQ(l.ServiceTransactionID, 3456);
    // The key is built from last name, first name, service date and fee code, with the name in
    // capitals: LEE, ANN, 20240304, 97110.
    EXPECT_EQ(l.GroupIndex, QLatin1String("LEEANN2024030497110"));
    // Both CO amounts go to the write-off, 10.00 + 2.00 = 12. The PR amount of 25.00 is what the
    // client owes.
    EXPECT_EQ(l.WriteOff, Currency(12));
    EXPECT_EQ(l.ClientResponsibility, Currency(25));
    ASSERT_EQ(r.Adjustments.size(), 3u);
    // Each adjustment gets a segment text of its own, cut down to its reason and amount, though
    // the file had two of them in one CAS.
    EXPECT_EQ(r.Adjustments[0].EraLine, QLatin1String("CAS*CO*45*10.00~"));
    EXPECT_EQ(r.Adjustments[1].ReasonCode, QLatin1String("253"));
    EXPECT_EQ(r.Adjustments[1].PaymentMethodID, 12);
    EXPECT_EQ(r.Adjustments[1].Description, QLatin1String("Contractual write-off"));
    // Payment type 0 leaves the amount with the client, so nothing is written off for it.
    EXPECT_EQ(r.Adjustments[2].PaymentMethodID, 0);
    EXPECT_EQ(r.Adjustments[2].Description, QLatin1String("Deductible"));
    EXPECT_EQ(r.Adjustments[2].RemittanceID, l.ID);
    // LineNo is the segment's position in the file. The line has that of its SVC, 13, and the
    // second CAS is segment 16.
    EXPECT_EQ(r.Adjustments[2].LineNo, l.LineNo + 3);
    // One ID is drawn for the group, then one for the line, then one for each adjustment, in the
    // order of the file. The sequence names must match letter for letter.
    EXPECT_EQ(run.Drawn, (QStringList{"SEQ_REITTANCEGROUP", "SEQ_REMITTANCE", "SEQ_REMITTANCEADJUSTMENT",
                                      "SEQ_REMITTANCEADJUSTMENT", "SEQ_REMITTANCEADJUSTMENT"}));
}

// The reference is kept up to a hyphen, so "ABC-12" gives "ABC". The V part may be missing, which
// leaves invoice 0 while payor and service are still read. A payor of 0 voids all three numbers,
// as in "V120P0S3456", and letters without digits yield none.
TEST(EDI835Reader, LineControlNumbers)
{
    struct TCase
    {
        const char *Text, *Reference;
        int Invoice, Payor, Service;
    } const cases[] = {
        {"V120P7S3456", "V120P7S3456", 120, 7, 3456},
        {"P7S3456", "P7S3456", 0, 7, 3456},
        {"ABC-12", "ABC", 0, 0, 0},
        {"V120P0S3456", "V120P0S3456", 0, 0, 0},
        {"VXS", "VXS", 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const auto control = TKalmoraEDI835Reader::ReadLineControl(QString::fromLatin1(c.Text));
        EXPECT_EQ(control.Reference, QLatin1String(c.Reference));
        EXPECT_EQ(control.InvoiceNumber, c.Invoice);
        EXPECT_EQ(control.PayorID, c.Payor);
        EXPECT_EQ(control.ServiceTransactionID, c.Service);
    }
}

// The reader looks for the exact "group*reason" row first, then for the row with the group alone,
// and then falls back on its defaults: PR goes to the client, CO to the write-off type. Letter
// case does not matter, as "co" shows.
TEST(EDI835Reader, AdjustmentPaymentTypes)
{
    struct TCase
    {
        const char *Name;
        // A positive value is the payment type itself. Of the others, 0 means the write-off type
        // (12 here), -1 means do not pay, and -2 leaves the amount to the client, which the reader
        // answers as 0.
        QMap<QString, int> Codes;
        // -1 marks a group that is not paid. The answer is then -1 before any default for PR can
        // apply.
        int GroupType;
        const char *GroupCode, *Reason;
        int Expected;
    } const cases[] = {
        {"PR without rows is the client's", {}, 11, "PR", "1", 0},
        {"CO without rows is written off", {}, 11, "CO", "45", 12},
        {"exact row wins", {{"CO*45", 20}, {"CO*", -2}}, 11, "co", "45", 20},
        {"group row covers every reason", {{"CO*", -2}}, 11, "CO", "253", 0},
        {"row 0 is the write-off type", {{"OA*23", 0}}, 11, "OA", "23", 12},
        {"do not pay", {{"OA*23", -1}}, 11, "OA", "23", -1},
        {"unpaid group posts nothing", {}, -1, "PR", "1", -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKalmoraEDI835Settings s = Settings();
        s.ClaimCodes = c.Codes;
        // The question needs the settings alone, so no file is read.
        const TKalmoraEDI835Reader reader(s);
        EXPECT_EQ(reader.AdjustmentPaymentType(c.GroupType, QLatin1String(c.GroupCode), QLatin1String(c.Reason)),
                  c.Expected);
    }
}

// A statement or service period dates the line when it comes down to a single day. Two different
// days leave the line without a date instead of picking one of them.
TEST(EDI835Reader, DatesAndSeparators)
{
    struct TCase
    {
        const char *Name;
        QStringList Claim;
        QChar Element;
        const char *Component;
        // Null when Claim holds its own SVC segment. That lets a row place a DTM before the SVC,
        // where it belongs to the claim, or after it, where it belongs to the line.
        const char *Svc;
        // An empty QDate as service date means that the line must stay undated. For the payment, a
        // DTM*405 outranks the date in BPR: January 8 instead of January 7.
        QDate ServiceDate, PaymentDate;
        // The four modifier slots joined by slashes. "GP/59//" has two filled and two empty, and
        // in "A/B/C/D>E" the fourth keeps everything left over. An empty text skips the check.
        QString Modifiers;
    } const cases[] = {
        {"one-day statement dates the line", {"DTM*232*20240304", "SVC*HC:97110*60*35"}, '*', ":", nullptr,
         QDate(2024, 3, 4), QDate(2025, 1, 7), ""},
        {"statement of two days does not", {"DTM*232*20240304", "DTM*233*20240305", "SVC*HC:97110*60*35"}, '*', ":",
         nullptr, QDate(), QDate(2025, 1, 7), ""},
        {"equal period dates the line", {"SVC*HC:97110*60*35", "DTM*150*20240304", "DTM*151*20240304"}, '*', ":",
         nullptr, QDate(2024, 3, 4), QDate(2025, 1, 7), ""},
        {"period of two days does not", {"SVC*HC:97110*60*35", "DTM*150*20240304", "DTM*151*20240306"}, '*', ":",
         nullptr, QDate(), QDate(2025, 1, 7), ""},
        {"production date", {"DTM*405*20250108", "SVC*HC:97110*60*35"}, '*', ":", nullptr, QDate(),
         QDate(2025, 1, 8), ""},
        {"bar-separated file, empty component separator", {}, '|', " ", "SVC*HC:97110:GP:59*60*35", QDate(),
         QDate(2025, 1, 7), "GP/59//"},
        {"fourth modifier keeps the rest", {}, '*', ">", "SVC*HC>97110>A>B>C>D>E*60*35", QDate(), QDate(2025, 1, 7),
         "A/B/C/D>E"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList body = PaidClaim(c.Claim, c.Svc ? QString::fromLatin1(c.Svc) : QString());
        // Without an SVC of its own the row made PaidClaim insert an empty segment, which has to
        // go before the file is built.
        body.removeAll(QString());
        const QString text = Interchange(body, c.Element, QString::fromLatin1(c.Component));
        // The other reader is handed the asterisk form. The replacement works on a copy, so the
        // reader under test still gets the row's own separator.
        ExpectSound(QString(text).replace(c.Element, QLatin1Char('*')));
        TRun run(text);
        ASSERT_TRUE(run.Ok) << run.Reader.Error.toStdString();
        ASSERT_EQ(run.Reader.Lines.size(), 1u);
        const TKalmoraRemittanceLine &l = run.Reader.Lines[0];
        const TKalmoraRemittanceProcedure &p = run.Reader.Procedures[size_t(l.Procedure)];
        EXPECT_EQ(p.FeeCode, QLatin1String("97110"));
        EXPECT_EQ(l.ServiceDate, c.ServiceDate);
        EXPECT_EQ(l.PaymentDate, c.PaymentDate);
        if (!c.Modifiers.isEmpty()) {
            EXPECT_EQ(QStringList(std::begin(p.Modifiers), std::end(p.Modifiers)).join('/'), c.Modifiers);
        }
    }
}

TEST(EDI835Reader, EnteredPaymentDateWins)
{
    TKalmoraEDI835Settings s = Settings();
    // The file offers two other dates, January 7 in BPR and January 8 in DTM*405. A date entered
    // by the user beats both, for the group and for its lines.
    s.EnteredPaymentDate = QDate(2025, 2, 1);
    TRun run(Interchange(PaidClaim({"DTM*405*20250108"})), s);
    ASSERT_TRUE(run.Ok);
    EXPECT_EQ(run.Reader.Groups[0].PaymentDate, s.EnteredPaymentDate);
    EXPECT_EQ(run.Reader.Lines[0].PaymentDate, s.EnteredPaymentDate);
}

TEST(EDI835Reader, LinesOutsideAPaidGroupAreNotRecorded)
{
    QStringList shortBpr = PaidClaim({});
    // Cut off after BPR03, so neither payment method nor date is given. The line that follows is
    // dropped, but the reading still succeeds.
    shortBpr[0] = QStringLiteral("BPR*I*35.00*C");
    // SVC01 without a qualifier and component separator names no procedure the reader can take,
    // and its line is skipped in the same way.
    QStringList noComponent = PaidClaim({}, QStringLiteral("SVC*97110*60*35"));
    for (const QStringList &body : {shortBpr, noComponent}) {
        const QString text = Interchange(body);
        ExpectSound(text);
        TRun run(text);
        ASSERT_TRUE(run.Ok) << run.Reader.Error.toStdString();
        EXPECT_TRUE(run.Reader.Lines.empty());
    }
}

TEST(EDI835Reader, PayorMatching)
{
    // Known in any case: no question.
    {
        // The constructor's reading of an empty text serves to obtain a reader whose payor list
        // can be filled. The reading under test is the second one.
        TRun run(QString(), Settings());
        run.Reader.EDI835Payors.insert(QStringLiteral("HARBOR HEALTH"), 5);
        ASSERT_TRUE(run.Reader.Read(Interchange(PaidClaim({}))));
        EXPECT_TRUE(run.Asked.isEmpty());
        EXPECT_EQ(run.Reader.Groups[0].EraID, 5);
    }
    // Ignored: no ERA payor, and the next group of that payor asks again.
    const QStringList twice = PaidClaim({}) + PaidClaim({});
    {
        TRun run(Interchange(twice));
        // The question carries the street from N3, and city, state and postal code from N4 joined
        // by blanks.
        EXPECT_EQ(run.Asked, (QStringList{"HARBOR HEALTH|1 HARBOR WAY|ALBANY NY 12207",
                                          "HARBOR HEALTH|1 HARBOR WAY|ALBANY NY 12207"}));
        EXPECT_EQ(run.Reader.Groups[0].EraID, -1);
    }
    // Matched once: the second group links without asking.
    {
        TRun run(Interchange(twice), Settings(), 9);
        EXPECT_EQ(run.Asked.size(), 1);
        EXPECT_EQ(run.Reader.Groups[1].EraID, 9);
        // The reader adds the answer to its own list under the payor's name, which is how the
        // second group finds it.
        EXPECT_EQ(run.Reader.EDI835Payors.value(QStringLiteral("HARBOR HEALTH")), 9);
    }
}

// The server weighs each payment against its lines: the file's provider
// adjustments (PLB, every pair of reason and amount) and its lines' count go
// with the payment.
TEST(EDI835Reader, APaymentCarriesItsProviderAdjustmentsAndItsLineCount)
{
    // The second service line is paid nothing, yet it has to count as a line of the payment.
    const QString text = Interchange(PaidClaim({"SVC*HC:97112*40.00*0", "PLB*1234567893*20251231*WO:CHK99*5.00*L6:INT*-1.50"}));
    ExpectSound(text);
    TRun run(text);
    ASSERT_TRUE(run.Ok) << run.Reader.Error.toStdString();
    ASSERT_EQ(run.Reader.Groups.size(), 1u);
    // The amounts are added with their signs as the file gives them: 5.00 - 1.50 = 3.50.
    EXPECT_EQ(run.Reader.Groups[0].ProviderAdjustment, Currency::Parse(QStringLiteral("3.50")));
    EXPECT_EQ(run.Reader.Groups[0].LineCount, 2);
}

// Any fault makes Read return false and leaves the text in Error and the position in ErrorSegment.
TEST(EDI835Reader, FaultsEndTheRunNamingTheSegment)
{
    struct TCase
    {
        const char *Name;
        QString Text;
        const char *Error;
        // Counted from 1 with ISA as the first segment, and 0 when the file has none. SVC is 13,
        // and a segment added after it is 14.
        int Segment;
    } const cases[] = {
        {"not an 835", Interchange(PaidClaim({})).replace("ST*835", "ST*837"), "Invalid EDI835 File.", 3},
        {"month 13", Interchange(PaidClaim({"DTM*472*20241304"})), "Invalid EDI835 File.", 14},
        {"short NM1", Interchange(PaidClaim({"NM1*QC"})), "Invalid EDI835 File.", 14},
        {"short SVC", Interchange(PaidClaim({}, "SVC*HC:97110*60")), "Invalid EDI835 File.", 13},
        {"short N1", Interchange(PaidClaim({"N1"})), "Invalid EDI835 File.", 14},
        {"no interchange number", Interchange(PaidClaim({})).replace("*000000777*0*P", "*         *0*P"),
         "Interchange Control Number is missing in the file.", 1},
        {"empty", "\r\n", "The file is empty.", 0},
        // Amounts the ledger cannot take: below a cent, or beyond its range once summed.
        {"four decimals", Interchange(PaidClaim({}, "SVC*HC:97110:GP*60.00*35.0001")),
         "Invalid EDI835 File. The amount \"35.0001\" in SVC03 cannot be read exactly.", 13},
        {"900,000,000,000,000", Interchange(PaidClaim({"CAS*CO*45*900000000000000"})),
         "Invalid EDI835 File. The amount \"900000000000000\" in CAS03 cannot be read exactly.", 14},
        // Beyond what an amount holds at all: read as $0 it posted a write-off with nothing paid.
        {"9,000,000,000,000,000", Interchange(PaidClaim({}, "SVC*HC:97110:GP*60.00*9000000000000000.00")),
         "Invalid EDI835 File. The amount \"9000000000000000.00\" in SVC03 cannot be read exactly.", 13},
        {"paid beyond range, written off", Interchange(PaidClaim({"CAS*CO*45*40.00"}, "SVC*HC:97110:GP*60.00*9000000000000000.00"))
                                               .replace("BPR*I*35.00", "BPR*I*9000000000000000.00"),
         "Invalid EDI835 File. The amount \"9000000000000000.00\" in BPR02 cannot be read exactly.", 4},
        {"no number", Interchange(PaidClaim({"CAS*CO*45*4O.00"})),
         "Invalid EDI835 File. The amount \"4O.00\" in CAS03 cannot be read exactly.", 14},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(c.Text);
        EXPECT_FALSE(run.Ok);
        EXPECT_EQ(run.Reader.Error, QLatin1String(c.Error));
        EXPECT_EQ(run.Reader.ErrorSegment, c.Segment);
    }
}

} // namespace EDI835ReaderTestLocal
