/*
 * Turns the text of an X12 271 eligibility answer into subscribers, each owning its benefits and
 * the display texts built from them. ParseText splits the text into segments and feeds them to
 * HandleSegment in order. That method remembers the current loop, subscriber and benefit, so the
 * meaning of a segment depends on those before it. BuildTexts runs after the last segment and
 * looks codes up in the table loaded by the constructor. IsValidResponse is a separate path that
 * keeps no parser state: it decides whether a reply carries usable benefits and, for the refusals
 * and acknowledgements it recognises, extracts a message. The installer at the end registers it
 * with the eligibility seam.
 */
#include "Billing/EDI.EDI271Parser.h"
#include "Records/KalmoraEligibility.h"

#include "Currency.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"

#include <QRegularExpression>

namespace EDI271ParserLocal {

// The clearing house that answers with its own acknowledgements names itself
// in their GS segments.
const QString ClearingHouseMarker = QStringLiteral("ZIRMED");

const QString CRLF = QStringLiteral("\r\n");

// Trimmed, "~" ending a segment as a line break does, split into lines; an
// element separator other than "*" becomes "*".
QStringList Lines(const QString &AText, QString *ASeparator = nullptr, QString *ATypeCodeSeparator = nullptr)
{
    // CR LF comes first in the alternation so that a pair counts as one break; with "\r" first it
    // would yield an extra empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString text = AText.trimmed();
    // A file that has "~" followed by its own line break now holds two breaks in a row, so the
    // result can contain empty lines. ParseText skips them, and the other readers look for a
    // marker at the start of a line.
    text.replace(QLatin1Char('~'), CRLF);
    QStringList lines = text.split(breaks);
    // Both separators are read from the first line, which has to be the ISA segment for anything
    // but the defaults to be found. This happens before the replacement below, after which the
    // original element separator can no longer be seen.
    if (ATypeCodeSeparator && !lines.isEmpty())
        *ATypeCodeSeparator = TEDI271Parser::GetTypeCodeSeparator(lines.first());
    const QString separator = lines.isEmpty() ? QStringLiteral("*") : TEDI271Parser::GetSeparator(lines.first());
    if (separator != QLatin1String("*")) {
        // From here on the callers can split and search with "*" alone. For "ISA|00|" the
        // separator is "|", the text becomes "ISA*00*" and has to be split again, because the
        // first list still holds the old character.
        text.replace(separator, QStringLiteral("*"));
        lines = text.split(breaks);
    }
    // Reports the separator the sender used, not the "*" now in the lines.
    if (ASeparator)
        *ASeparator = separator;
    return lines;
}

// Starts with a line break so that calls can be appended to one another. A text that begins with
// such a label therefore has a leading break, which the callers trim away. A blank value is shown
// as N/A.
QString Labelled(const QString &ALabel, const QString &AValue)
{
    const QString value = AValue.trimmed();
    return CRLF + ALabel + QLatin1String(": ") + (value.isEmpty() ? QStringLiteral("N/A") : value);
}

// Expects CCYYMMDD: "20240315" is cut into 2024, 03 and 15. Any other length, or digits that make
// no real date, returns the input unchanged, so the user still sees what was sent. Letters convert
// to 0 and fail the same validity check.
QString X12Date(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.size() != 8)
        return AText;
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    return date.isValid() ? FieldFormat::DisplayDate(date) : AText;
}

QString AK5Text(const QString &ACode)
{
    if (ACode == QLatin1String("A"))
        return QStringLiteral("Accepted");
    if (ACode == QLatin1String("E"))
        return QStringLiteral("Accepted with Errors (business-level issues)");
    if (ACode == QLatin1String("R"))
        return QStringLiteral("Rejected (syntax errors)");
    return QStringLiteral("Unknown AK5 error code \"%1\".").arg(ACode);
}

// Also used for the acknowledgement code in a TA1 segment, whose letters A, E and R have the same
// meaning.
QString AK9Text(const QString &ACode)
{
    static const QHash<QString, QString> texts{{QStringLiteral("A"), QStringLiteral("Accepted")},
                                               {QStringLiteral("E"), QStringLiteral("Accepted with Errors")},
                                               {QStringLiteral("R"), QStringLiteral("Rejected")},
                                               {QStringLiteral("P"), QStringLiteral("Partially Accepted")}};
    return texts.value(ACode, QStringLiteral("Unknown AK9 error code \"%1\".").arg(ACode));
}

QString TA1NoteText(const QString &ACode)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("000"), QStringLiteral("No error")},
        {QStringLiteral("001"), QStringLiteral("Interchange Control Number mismatch (ISA13 vs. IEA02)")},
        {QStringLiteral("002"), QStringLiteral("Invalid control standards (e.g., ISA11 incorrect)")},
        {QStringLiteral("003"), QStringLiteral("Invalid version/release (e.g., ISA12 <> 00501)")},
        {QStringLiteral("004"), QStringLiteral("Invalid sender/receiver ID qualifier (ISA05/ISA07)")},
        {QStringLiteral("005"), QStringLiteral("Invalid sender/receiver ID (ISA06/ISA08)")},
        {QStringLiteral("006"), QStringLiteral("Invalid authentication (ISA02/ISA04 missing)")},
        {QStringLiteral("007"), QStringLiteral("Invalid test/production indicator (ISA15)")},
        {QStringLiteral("101"), QStringLiteral("Functional Group missing (no GS-GE)")},
        {QStringLiteral("102"), QStringLiteral("Invalid functional group version (GS08)")},
        {QStringLiteral("103"), QStringLiteral("Functional Group Control Number mismatch (GS06 vs. GE02)")},
        {QStringLiteral("201"), QStringLiteral("Transaction Set missing (no ST-SE)")},
        {QStringLiteral("202"), QStringLiteral("Transaction Set Control Number mismatch (ST02 vs. SE02)")},
        {QStringLiteral("203"), QStringLiteral("Invalid transaction set ID (ST01 <> 271 for EDI 271)")},
        {QString(), QStringLiteral("<Empty cocde>")}};
    return texts.value(ACode, QStringLiteral("Unknown Interchange Note Code: ") + ACode);
}

// Indexed by the TSegmentLoop value minus 1, and by the loop counter in LoopNotes. The order must
// match the enumerators and the labels there. Each name is five characters, which the describing
// methods rely on when they cut off the prefix.
const QStringList &LoopNames()
{
    static const QStringList names{QStringLiteral("2000A"), QStringLiteral("2000B"), QStringLiteral("2000C"),
                                   QStringLiteral("2000D")};
    return names;
}

// Groups a REF qualifier under a heading for display. A qualifier in none of the lists comes back
// with a question mark, such as "ZZ?", the same sign Lookup uses for unknown codes.
QString RefCategory(const QString &AQualifier)
{
    static const QList<QPair<QString, QStringList>> categories{
        {QStringLiteral("Authorization & Claims"), {"1L", "9F", "F8", "17", "18", "23"}},
        {QStringLiteral("Plan Identification"), {"IG", "6P", "CE", "F6"}},
        {QStringLiteral("Provider References"), {"G1", "EA", "TJ"}},
        {QStringLiteral("Specialty Tracking"), {"X4", "9A", "P4"}},
        {QStringLiteral("Others"), {"N6", "EJ", "SY"}}};
    for (const auto &c : categories)
        if (c.second.contains(AQualifier))
            return c.first;
    return AQualifier + QLatin1Char('?');
}

bool StartsLine(const QString &ALine, const char *AMarker)
{
    return ALine.trimmed().startsWith(QLatin1String(AMarker));
}

} // namespace EDI271ParserLocal

TEDISegment::TEDISegment(const QString &AText, const QString &ASeparator)
    : FSegmentText(AText)
{
    // Splitting an empty string would give one empty element, so it is skipped and the list stays
    // empty. The segment name is element 0, which makes the other indexes agree with X12
    // numbering: in "EB*1**30" GetElement(3) is EB03, and Count is 3 because the name is not
    // counted.
    if (!AText.isEmpty())
        FElements = AText.split(ASeparator);
    FCount = FElements.isEmpty() ? 0 : int(FElements.size()) - 1;
    FSegmentName = FElements.isEmpty() ? QString() : FElements.first();
}

// An index outside the segment gives an empty string. X12 lets a sender leave off trailing empty
// elements, so callers ask for fixed positions without checking the length first.
QString TEDISegment::GetElement(int AIndex) const
{
    return AIndex >= 0 && AIndex < FElements.size() ? FElements.at(AIndex) : QString();
}

TEDI271Parser::TEDI271Parser()
{
    for (const auto &[key, text] : EDI271CodeTable())
        FDict271.insert(QString::fromUtf8(key), QString::fromUtf8(text));
}

// The character right after "ISA" defines the element separator of the whole interchange. Text
// that does not start with ISA, or is too short, is taken to use "*".
QString TEDI271Parser::GetSeparator(const QString &AText)
{
    return AText.startsWith(QLatin1String("ISA")) && AText.size() > 4 ? AText.mid(3, 1) : QStringLiteral("*");
}

// Finds the repetition separator, ISA11, as the character just before the version element. In
// "*^*00501*" the search hits the second "*", and the character before it is "^". An interchange
// with another version, or without ISA, falls back to "^".
QString TEDI271Parser::GetTypeCodeSeparator(const QString &AText)
{
    if (!AText.startsWith(QLatin1String("ISA")))
        return QStringLiteral("^");
    const QString s = GetSeparator(AText);
    const qsizetype at = AText.indexOf(s + QLatin1String("00501") + s);
    return at > 1 ? AText.mid(at - 1, 1) : QStringLiteral("^");
}

// The key is table name, code and optional suffix run together: table "EB01" with code "1" looks
// up "EB011". A blank code gives N/A and an unknown one the code with a question mark, so the
// result is fit for display in every case.
QString TEDI271Parser::Lookup(const QString &ATable, const QString &ACode, const QString &ASuffix) const
{
    if (ACode.trimmed().isEmpty())
        return QStringLiteral("N/A");
    // The suffix separates codes of different elements that share one table name. HSDText passes
    // "03" for the period, so code 27 there is looked up as "HSD2703" and not as "HSD27".
    QString key = ATable.trimmed() + ACode.trimmed();
    if (!ASuffix.isEmpty())
        key += ASuffix.trimmed();
    const auto found = FDict271.constFind(key.trimmed());
    return found != FDict271.cend() ? *found : ACode + QLatin1Char('?');
}

void TEDI271Parser::ParseText(const QString &AText)
{
    FSegments.clear();
    FSubscribers.clear();
    // Both pointers refer to objects owned through FSubscribers, which has just been emptied. Left
    // as they were, the next EB or DTP would write into freed memory.
    FCurrentSubscriber = nullptr;
    FCurrentBenefit = nullptr;
    FPayorName.clear();
    FPayorIdentifier.clear();
    FProviderEntity.clear();
    FProviderLastName.clear();
    FProviderFirstName.clear();
    FProviderNPI.clear();
    for (const QString &line : EDI271ParserLocal::Lines(AText, &FSeparator, &FTypeCodeSeparator)) {
        if (line.trimmed().isEmpty())
            continue;
        // Splitting at "*" is right for any sender, because Lines has already converted the
        // separator. FSeparator keeps the original for HSDText.
        FSegments.push_back(std::make_unique<TEDISegment>(line, QStringLiteral("*")));
        HandleSegment(*FSegments.back());
    }
    // Texts are built after the last segment because the AAA and TRN entries reach a subscriber at
    // SE, and DTP, HSD, REF and III follow the EB they belong to.
    BuildTexts();
}

void TEDI271Parser::HandleSegment(const TEDISegment &ASegment)
{
    const QString &name = ASegment.SegmentName();
    if (name == QLatin1String("ST")) {
        // The lists collect entries for one transaction set. Clearing them at ST keeps rejections
        // and traces of an earlier set out of the next subscriber's notes.
        FAAAs.clear();
        FTRNs.clear();
        FLoopID = TSegmentLoop::LoopNone;
    } else if (name == QLatin1String("HL")) {
        static const QHash<QString, TSegmentLoop> loops{{QStringLiteral("1"), TSegmentLoop::Loop2000A},
                                                        {QStringLiteral("2"), TSegmentLoop::Loop2000B},
                                                        {QStringLiteral("3"), TSegmentLoop::Loop2000C},
                                                        {QStringLiteral("4"), TSegmentLoop::Loop2000D}};
        FLoopID = loops.value(ASegment.GetElement(1), TSegmentLoop::LoopNone);
    } else if (name == QLatin1String("NM1"))
        HandleName(ASegment);
    else if (name == QLatin1String("EB")) {
        // A benefit needs a subscriber to own it, so an EB before the first NM1*IL is dropped.
        if (!FCurrentSubscriber)
            return;
        auto benefit = std::make_unique<TEDIBenefitInformation>();
        benefit->ID = ++FCurrentSubscriber->FBenefitID;
        QString *eb[] = {&benefit->EB01, &benefit->EB02, &benefit->EB03, &benefit->EB04, &benefit->EB05, &benefit->EB06,
                         &benefit->EB07, &benefit->EB08, &benefit->EB09, &benefit->EB10, &benefit->EB11, &benefit->EB12};
        // Reads all twelve elements whatever the length of the segment; those left off at the end
        // become empty strings, which the text builders treat as absent.
        for (int i = 0; i < 12; ++i)
            *eb[i] = ASegment.GetElement(i + 1);
        // The raw pointer is taken before the move empties the unique_ptr. It stays valid
        // afterwards, since the benefit object itself does not move, even when the list grows.
        FCurrentBenefit = benefit.get();
        FCurrentSubscriber->Benefits.push_back(std::move(benefit));
    } else if (name == QLatin1String("AAA") || name == QLatin1String("TRN")) {
        // An entry is stored as loop name, "=" and the segment text, for example
        // "2000A=AAA*N**42*Y", so that LoopNotes can sort by loop later. Entries met before the
        // first HL have no loop and are dropped.
        if (FLoopID != TSegmentLoop::LoopNone)
            (name == QLatin1String("AAA") ? FAAAs : FTRNs)
                << EDI271ParserLocal::LoopNames().at(int(FLoopID) - 1) + QLatin1Char('=') + ASegment.SegmentText();
    } else if (name == QLatin1String("SE")) {
        // Entries are handed over at the end of the set because those of the payor and provider
        // loops arrive before the subscriber exists. A set without SE leaves its subscriber
        // without them.
        if (FCurrentSubscriber) {
            FCurrentSubscriber->AAAs = FAAAs;
            FCurrentSubscriber->TRNs = FTRNs;
        }
    } else
        HandleBenefitDetail(ASegment);
}

void TEDI271Parser::HandleName(const TEDISegment &ASegment)
{
    const QString code = ASegment.GetElement(1);
    if (code == QLatin1String("IL")) {
        auto subscriber = std::make_unique<TEDISubscriber>();
        subscriber->ID = ++FSubscriberID;
        subscriber->MemberID = ASegment.GetElement(9);
        subscriber->LastName = ASegment.GetElement(3);
        subscriber->FirstName = ASegment.GetElement(4);
        // The payor and receiver loops stand before the subscriber's.
        subscriber->PayorName = FPayorName;
        subscriber->PayorIdentifier = FPayorIdentifier;
        subscriber->ProviderEntity = FProviderEntity;
        subscriber->ProviderLastName = FProviderLastName;
        subscriber->ProviderFirstName = FProviderFirstName;
        subscriber->ProviderNPI = FProviderNPI;
        FCurrentSubscriber = subscriber.get();
        // DTP or REF segments that follow the name but precede the first EB describe the
        // subscriber. With no current benefit, HandleBenefitDetail ignores them and does not add
        // them to the previous subscriber's last benefit.
        FCurrentBenefit = nullptr;
        FSubscribers.push_back(std::move(subscriber));
    } else if (code == QLatin1String("03")) {
        // A dependent gets no record of its own. Its name fills in the last or first name the
        // subscriber segment left blank; a name already present is kept.
        if (!FCurrentSubscriber)
            return;
        if (FCurrentSubscriber->LastName.trimmed().isEmpty())
            FCurrentSubscriber->LastName = ASegment.GetElement(3);
        if (FCurrentSubscriber->FirstName.trimmed().isEmpty())
            FCurrentSubscriber->FirstName = ASegment.GetElement(4);
    } else if (code == QLatin1String("PR")) {
        // Kept in the parser, not in a subscriber, because none exists yet at this point; the next
        // NM1*IL copies the values.
        FPayorName = ASegment.GetElement(3);
        FPayorIdentifier = ASegment.GetElement(9);
    } else if (code == QLatin1String("1P")) {
        FProviderEntity = ASegment.GetElement(2);
        FProviderNPI = ASegment.GetElement(9);
        FProviderLastName = ASegment.GetElement(3);
        // Entity type "1" is a person. For an organisation the whole name is in the last name
        // element, so the first name is cleared and no earlier provider's first name remains.
        FProviderFirstName = FProviderEntity == QLatin1String("1") ? ASegment.GetElement(4) : QString();
    }
}

// Attaches a segment to the EB most recently read. DTP and HSD hold one value each, so a later one
// replaces an earlier one, while III entries accumulate. Other segment names fall through without
// effect.
void TEDI271Parser::HandleBenefitDetail(const TEDISegment &ASegment)
{
    if (!FCurrentBenefit)
        return;
    const QString &name = ASegment.SegmentName();
    if (name == QLatin1String("DTP"))
        FCurrentBenefit->DTP = ASegment.SegmentText();
    else if (name == QLatin1String("HSD"))
        FCurrentBenefit->HSD = ASegment.SegmentText();
    else if (name == QLatin1String("REF"))
        FCurrentBenefit->REFs.insert(ASegment.GetElement(1), ASegment.GetElement(2));
    else if (name == QLatin1String("III"))
        FCurrentBenefit->IIIs << Lookup(QStringLiteral("III"), ASegment.GetElement(2)) + QLatin1String(": ")
                                     + ASegment.GetElement(3);
}

// Takes an entry as HandleSegment stored it. "2000C=AAA*N**72*C" gives "Invalid Request: N/A/"
// followed by the texts for 72 and C, separated by a slash. An empty AAA01 gives an empty string.
QString TEDI271Parser::DescribeAAA(const QString &AEntry) const
{
    // Six characters are cut: the five of the loop name and the "=".
    const TEDISegment segment(AEntry.mid(6), QStringLiteral("*"));
    const QString valid = segment.GetElement(1);
    if (valid.isEmpty())
        return QString();
    // AAA01 says whether the request was valid, AAA03 why it was rejected and
    // AAA04 what to do next.
    const QString head = valid == QLatin1String("Y")   ? QStringLiteral("Valid Request")
                         : valid == QLatin1String("N") ? QStringLiteral("Invalid Request")
                                                       : valid + QLatin1Char('?');
    QStringList parts;
    for (int i = 2; i <= segment.Count(); ++i) {
        const QString e = segment.GetElement(i);
        // The table prefixes do not follow the element numbers: the texts for AAA03 are stored
        // under "AAA01" and those for AAA04 under "AAA02". Changing the names here to match the
        // elements would make the lookups fail.
        parts << (i == 3   ? Lookup(QStringLiteral("AAA01"), e)
                  : i == 4 ? Lookup(QStringLiteral("AAA02"), e)
                           : (e.trimmed().isEmpty() ? QStringLiteral("N/A") : e));
    }
    return head + QLatin1String(": ") + parts.join(QLatin1Char('/'));
}

// The heading names the parts that are present and the values follow in the same order.
// "TRN*2*98175*9877281234*RAD" gives the text for code 2, then "/Originating Company/Reference#:
// 98175/9877281234/RAD".
QString TEDI271Parser::DescribeTRN(const QString &AEntry) const
{
    const TEDISegment segment(AEntry.mid(6), QStringLiteral("*"));
    if (segment.GetElement(1).isEmpty())
        return QString();
    QString text = Lookup(QStringLiteral("TRN"), segment.GetElement(1));
    if (!segment.GetElement(3).isEmpty())
        text += QLatin1String("/Originating Company");
    if (!segment.GetElement(4).isEmpty())
        text += QLatin1String("/Reference#");
    return text + QLatin1String(": ") + segment.Elements().mid(2).join(QLatin1Char('/'));
}

// Groups the entries by loop, in the order payor, provider, subscriber, dependent, whatever order
// they came in. AAAA chooses between the AAA and the TRN description. Loops without entries get no
// heading.
QString TEDI271Parser::LoopNotes(const TEDISubscriber &ASubscriber, const QStringList &AEntries, bool AAAA) const
{
    const QStringList labels{QStringLiteral("Payor"),
                             ASubscriber.ProviderEntity == QLatin1String("1") ? QStringLiteral("Provider")
                                                                              : QStringLiteral("Clinic"),
                             QStringLiteral("Subscriber"), QStringLiteral("Dependent")};
    QString collected;
    for (int loop = 0; loop < 4; ++loop) {
        QString lines;
        for (const QString &entry : AEntries)
            if (entry.startsWith(EDI271ParserLocal::LoopNames().at(loop)))
                lines += EDI271ParserLocal::CRLF + QLatin1String("    ") + (AAAA ? DescribeAAA(entry) : DescribeTRN(entry));
        if (!lines.isEmpty())
            collected += EDI271ParserLocal::CRLF + labels.at(loop) + QLatin1String(": ") + lines;
    }
    return collected.trimmed();
}

void TEDI271Parser::BuildTexts()
{
    // Notes is assigned afresh while the validation part is optional, so it is cleared first; the
    // trace part tests it to decide whether a blank line is needed between the two. The headings
    // carry bold markup, so the notes are meant for a display that understands it.
    for (const auto &subscriber : FSubscribers) {
        subscriber->Notes.clear();
        if (!subscriber->AAAs.isEmpty())
            subscriber->Notes = QLatin1String("<b>Request Validation:</b>") + EDI271ParserLocal::CRLF
                                + LoopNotes(*subscriber, subscriber->AAAs, true);
        if (!subscriber->TRNs.isEmpty()) {
            if (!subscriber->Notes.isEmpty())
                subscriber->Notes += EDI271ParserLocal::CRLF + EDI271ParserLocal::CRLF;
            subscriber->Notes += QLatin1String("<b>Trace Info:</b>") + EDI271ParserLocal::CRLF
                                 + LoopNotes(*subscriber, subscriber->TRNs, false);
        }
        for (const auto &benefit : subscriber->Benefits)
            BuildBenefit(*benefit);
    }
}

// The format qualifier in DTP02 decides how DTP03 is cut. RD8 "20240101-20241231" is read from
// positions 0 and 9, stepping over the hyphen; DT "202403151430" gives the date and then 14:30.
// Another qualifier gives an empty string, which Labelled turns into N/A.
QString TEDI271Parser::DTPText(const QString &ADTP) const
{
    using EDI271ParserLocal::X12Date;
    const TEDISegment dtp(ADTP, QStringLiteral("*"));
    const QString kind = dtp.GetElement(2), value = dtp.GetElement(3);
    if (kind == QLatin1String("D8"))
        return X12Date(value);
    if (kind == QLatin1String("RD8"))
        return QLatin1String("From ") + X12Date(value.mid(0, 8)) + QLatin1String(" to ") + X12Date(value.mid(9, 8));
    if (kind == QLatin1String("DT"))
        return X12Date(value.mid(0, 8)) + QLatin1Char(' ') + value.mid(8, 2) + QLatin1Char(':') + value.mid(10, 2);
    return QString();
}

QString TEDI271Parser::PlanText(const TEDIBenefitInformation &B) const
{
    using EDI271ParserLocal::Labelled;
    QString text = QLatin1String("Eligibility/Benefit: ") + Lookup(QStringLiteral("EB01"), B.EB01);
    // An empty EB02 is looked up as IND, so the coverage line shows the text for that code and not
    // N/A.
    text += Labelled(QStringLiteral("Coverage"),
                     Lookup(QStringLiteral("EB02"), B.EB02.isEmpty() ? QStringLiteral("IND") : B.EB02));
    QString services;
    if (B.EB03.trimmed().isEmpty())
        services = QStringLiteral("N/A");
    else {
        QStringList names;
        // EB03 can carry several service types in one element. With "^" as the separator, "30^35"
        // becomes two lookups joined by "; ". The separator comes from this interchange's ISA, so
        // ParseText must have run first.
        for (const QString &code : B.EB03.split(FTypeCodeSeparator))
            names << Lookup(QStringLiteral("EB03"), code);
        services = names.join(QLatin1String("; "));
        if (services.isEmpty())
            services = B.EB03 + QLatin1Char('?');
    }
    text += Labelled(QStringLiteral("Service Type"), services);
    if (!B.EB04.isEmpty())
        text += Labelled(QStringLiteral("Insurance Type"), Lookup(QStringLiteral("EB04"), B.EB04));
    if (!B.EB05.isEmpty())
        text += Labelled(QStringLiteral("Plan Coverage Description"), B.EB05);
    if (!B.DTP.isEmpty())
        text += Labelled(Lookup(QStringLiteral("DTP01"), TEDISegment(B.DTP, QStringLiteral("*")).GetElement(1)),
                         DTPText(B.DTP));
    return text;
}

QString TEDI271Parser::HSDText(const QString &AHSD) const
{
    if (AHSD.isEmpty())
        return QStringLiteral("N/A");
    const TEDISegment hsd(AHSD, QStringLiteral("*"));
    // Without a quantity there is no phrase to build, so the first four elements are shown raw,
    // joined with the separator the sender used.
    if (hsd.GetElement(2).isEmpty())
        return QStringList{hsd.GetElement(1), hsd.GetElement(2), hsd.GetElement(3), hsd.GetElement(4)}.join(FSeparator);
    QString unit = Lookup(QStringLiteral("HSD"), hsd.GetElement(1)).toLower();
    bool isInt = false;
    // toInt must run before isInt is read, and the left operand guarantees that. A quantity of 1
    // drops the last letter of the unit, so "visits" becomes "visit".
    if (hsd.GetElement(2).trimmed().toInt(&isInt) == 1 && isInt)
        unit.chop(1);
    // The three values go into one arg call, which fills all places in a single pass. Chained
    // calls would treat a "%" and digit inside an inserted value as another place marker.
    return QStringLiteral("%1 %2 per %3")
        .arg(hsd.GetElement(2), unit, Lookup(QStringLiteral("HSD"), hsd.GetElement(3), QStringLiteral("03")).toLower());
}

QString TEDI271Parser::CoverageText(const TEDIBenefitInformation &B) const
{
    using EDI271ParserLocal::Labelled;
    QString text;
    if (!B.EB06.isEmpty())
        text = QLatin1String("Time Period: ") + Lookup(QStringLiteral("EB06"), B.EB06);
    // X12 numbers always use a point, whatever the user's settings.
    Currency amount;
    // TryParse fills amount before the comparison reads it. Text that is no number, and a negative
    // amount, is shown as received with a question mark.
    if (!B.EB07.isEmpty())
        text += Labelled(QStringLiteral("Benefit Amount"), Currency::TryParse(B.EB07, amount) && amount >= Currency(0)
                                                               ? LocaleFormat::FormatMoney(amount, 2)
                                                               : B.EB07 + QLatin1Char('?'));
    // EB08 is a fraction, so it is multiplied by 100 for display: "0.2" becomes 20 with two
    // decimals and a percent sign.
    if (!B.EB08.isEmpty())
        text += Labelled(QStringLiteral("Benefit Percent"),
                         Currency::TryParse(B.EB08, amount) && amount >= Currency(0)
                             ? LocaleFormat::FormatFixed((amount * Currency(100)).ToDouble(), 2) + QLatin1Char('%')
                             : B.EB08 + QLatin1Char('?'));
    // The limit line appears when either the quantity or its qualifier is present. Quantities 0
    // and 999 are matched as exact text and replaced by words; others are shown with the text for
    // EB09, so "20" is followed by its unit.
    if (!B.EB09.isEmpty() || !B.EB10.isEmpty())
        text += Labelled(QStringLiteral("Benefit Limit"),
                         B.EB10 == QLatin1String("0")     ? QStringLiteral("No coverage")
                         : B.EB10 == QLatin1String("999") ? QStringLiteral("Unlimited (verify with payer)")
                                                          : B.EB10 + QLatin1Char(' ') + Lookup(QStringLiteral("EB09"), B.EB09));
    if (!B.HSD.isEmpty())
        text += Labelled(QStringLiteral("Service Delivery Limits"), HSDText(B.HSD));
    // If EB06 is empty the first label leaves a line break at the front, which is removed here.
    return text.trimmed();
}

void TEDI271Parser::BuildBenefit(TEDIBenefitInformation &B) const
{
    using EDI271ParserLocal::Labelled;
    B.DetailPLan = PlanText(B);
    B.DetailCoverage = CoverageText(B);
    QString misc;
    // The last argument may be null, meaning W has no text for that element. EB12 is called that
    // way, so W there appears as "W?", as any unknown code does.
    const auto indicator = [](const QString &ACode, const char *AYes, const char *ANo, const char *AW) {
        if (ACode == QLatin1String("Y"))
            return QString::fromUtf8(AYes);
        if (ACode == QLatin1String("N"))
            return QString::fromUtf8(ANo);
        if (AW && ACode == QLatin1String("W"))
            return QString::fromUtf8(AW);
        return ACode + QLatin1Char('?');
    };
    if (!B.EB11.isEmpty())
        misc += Labelled(QStringLiteral("Authorization or Certification Indicator"),
                         indicator(B.EB11, "Prior authorization required", "No authorization needed", "Waiver on file"));
    if (!B.EB12.isEmpty())
        misc += Labelled(QStringLiteral("In-Network Indicator"),
                         indicator(B.EB12, "In-network only", "Out-of-network allowed", nullptr));
    B.DetailMisc = misc.trimmed();
    QStringList refs;
    for (auto it = B.REFs.cbegin(); it != B.REFs.cend(); ++it)
        refs << EDI271ParserLocal::RefCategory(it.key()) + QLatin1Char('/') + Lookup(QStringLiteral("REF"), it.key())
                    + QLatin1String(": ") + it.value();
    B.DetailReference = refs.join(EDI271ParserLocal::CRLF);
    QStringList infos;
    for (const QString &iii : B.IIIs)
        infos << QLatin1String("Info: ") + iii;
    B.DetailIII = infos.join(EDI271ParserLocal::CRLF);
}

// The checks run from the most to the least specific and the first match decides. True comes
// solely from a 271 that passes ValidBenefits; acknowledgements return false even when they say
// Accepted, since they carry no benefits. A false result with an empty message means nothing in
// the reply explained the refusal.
bool TEDI271Parser::IsValidResponse(const QString &AText, QString &AErrorMessage)
{
    using EDI271ParserLocal::StartsLine;
    AErrorMessage.clear();
    const QStringList lines = EDI271ParserLocal::Lines(AText);
    // The lines are joined again so that the searches below run on text whose element separator is
    // already "*"; the raw input might use another one.
    const QString text = lines.join(EDI271ParserLocal::CRLF);
    const QString &marker = EDI271ParserLocal::ClearingHouseMarker;
    if (text.contains(QLatin1String("ST*271*")))
        return ValidBenefits(lines, text, AErrorMessage);
    if (text.contains(QLatin1String("GS*HB*") + marker + QLatin1String("*-1*")) && text.contains(QLatin1String("MSG*"))) {
        QStringList messages;
        for (const QString &line : lines)
            if (StartsLine(line, "MSG*"))
                messages << line.trimmed().mid(4);
        AErrorMessage = messages.join(EDI271ParserLocal::CRLF);
        return false;
    }
    if (text.contains(QLatin1String("GS*FA*") + marker + QLatin1Char('*'))
        && (text.contains(QLatin1String("ST*997")) || text.contains(QLatin1String("ST*999")))) {
        AErrorMessage = AcknowledgementText(lines, text);
        return false;
    }
    if (text.contains(QLatin1String("TA1*"))) {
        for (const QString &line : lines)
            if (StartsLine(line, "TA1*")) {
                const TEDISegment ta1(line.trimmed(), QStringLiteral("*"));
                // TA101 is the control number, TA104 the acknowledgement code and TA105 the note
                // code. The first TA1 line is the one reported.
                AErrorMessage = QStringLiteral("Interchange Details:\r\nControl #: %1\r\nAcknowledgment: %2\r\nNote: %3")
                                    .arg(ta1.GetElement(1), EDI271ParserLocal::AK9Text(ta1.GetElement(4)),
                                         EDI271ParserLocal::TA1NoteText(ta1.GetElement(5)));
                break;
            }
        return false;
    }
    return false;
}

// Refuses a 271 without an EB segment, leaving the message empty, and one whose single EB is a
// stub explained by MSG segments. With two or more EB segments the answer is accepted, even if one
// of them is a stub.
bool TEDI271Parser::ValidBenefits(const QStringList &ALines, const QString &AText, QString &AErrorMessage)
{
    using EDI271ParserLocal::StartsLine;
    if (!AText.contains(QLatin1String("EB*")))
        return false;
    int benefits = 0, bad = 0, badAt = -1;
    for (int i = 0; i < ALines.size(); ++i)
        if (StartsLine(ALines.at(i), "EB*")) {
            ++benefits;
            // Count leaves out the segment name, so "EB*V" has 1 and is a stub, while "EB*1*IND"
            // has 2. A stub counts as bad when the reply has an MSG to explain it.
            if (TEDISegment(ALines.at(i).trimmed(), QStringLiteral("*")).Count() < 2 && AText.contains(QLatin1String("MSG*"))) {
                ++bad;
                badAt = i;
            }
        }
    if (benefits != 1 || bad != 1)
        return true;
    AErrorMessage = QStringLiteral("Invalid EB segment: \"%1\"").arg(ALines.at(badAt).trimmed()) + EDI271ParserLocal::CRLF;
    // Collects the MSG lines that belong to the bad segment and stops at the first segment that
    // opens another benefit, name or transaction, or closes this one.
    for (int i = badAt + 1; i < ALines.size(); ++i) {
        const QString &line = ALines.at(i);
        if (StartsLine(line, "MSG*"))
            AErrorMessage += EDI271ParserLocal::CRLF + QLatin1String("* ") + line.trimmed().mid(4);
        if (StartsLine(line, "EB*") || StartsLine(line, "SE*") || StartsLine(line, "ST*") || StartsLine(line, "NM1*"))
            break;
    }
    return false;
}

// Combines the first AK5 verdict, for a transaction set, with the first AK9 summary, for the
// functional group. Either may be missing; if both are, the message is empty.
QString TEDI271Parser::AcknowledgementText(const QStringList &ALines, const QString &AText)
{
    using EDI271ParserLocal::StartsLine;
    QString message;
    for (const QString &line : ALines)
        if (StartsLine(line, "AK5*") && line.trimmed().size() > 4) {
            // Takes the single character after "AK5*", so in "AK5*R*5" the verdict is R and the
            // error codes behind it are not reported.
            message = EDI271ParserLocal::AK5Text(line.trimmed().mid(4, 1));
            break;
        }
    if (!AText.contains(QLatin1String("AK9*")))
        return message;
    for (const QString &line : ALines)
        if (StartsLine(line, "AK9*") && line.trimmed().size() > 4) {
            if (!message.isEmpty())
                message += EDI271ParserLocal::CRLF + EDI271ParserLocal::CRLF;
            const TEDISegment ak9(line.trimmed(), QStringLiteral("*"));
            message += EDI271ParserLocal::AK9Text(ak9.GetElement(1)) + QLatin1String(" Details:")
                       + QStringLiteral("\r\n    Transaction Sets Included: %1\r\n    Received Transaction Sets: %2"
                                        "\r\n    Accepted Transaction Sets: %3")
                             .arg(ak9.GetElement(2).trimmed(), ak9.GetElement(3).trimmed(), ak9.GetElement(4).trimmed());
            break;
        }
    return message;
}

namespace EDI271ParserLocal {

// The work is done in the constructor: creating the one instance below during static
// initialisation registers the check, so code that uses the seam need not include this parser.
struct TInstaller
{
    TInstaller()
    {
        Seams::Set(TKalmoraEligibilityX12::IsValid271,
                   std::function<bool(const QString &, QString &)>(&TEDI271Parser::IsValidResponse));
    }
};
const TInstaller Installer;

} // namespace EDI271ParserLocal
