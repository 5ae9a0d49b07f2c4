/*
 * Cuts the text of an 835 remittance at "~" into segments and hands them to the handler of their
 * tag. The handlers share one TState per run, so the order of segments matters: BPR opens a
 * payment group, CLP and NM1 set what a claim's lines share, and SVC opens a line. The DTM, CAS
 * and REF that follow add to that line until ClearLine lets go of it. Rows refer to each other by
 * index or ID, since the vectors may move as they grow. Fail throws TStop to leave a handler, and
 * Read then returns false.
 */
#include "Billing/KalmoraEDI835Reader.h"

#include "KalmoraRemittance.h"

#include <QHash>
#include <QVarLengthArray>

namespace KalmoraEDI835ReaderLocal {

// Ends the run; Read turns it into Error.
struct TStop
{
};

const QString InvalidFile = QStringLiteral("Invalid EDI835 File.");


// The texts that repeat from line to line (procedure codes, modifiers,
// reason codes, adjustment lines) are kept once and shared by the rows;
// past this many different ones a file's texts are not worth the table.
constexpr qsizetype MostSharedTexts = 4096;
// Longer texts are returned as strings of their own and take no place in the table.
constexpr qsizetype LongestSharedText = 64;

// Reads the digits right after the first ALetter: in "V12P34S56" the letter S gives 56 and leaves
// "V12P34" in ABefore. The result is 0 when the letter is missing, no digit follows it or the
// number is too large for an int. ABefore stays as it was when the letter is missing.
int NumberAfter(const QString &AText, QChar ALetter, QString *ABefore)
{
    const qsizetype at = AText.indexOf(ALetter);
    if (at < 0)
        return 0;
    qsizetype end = at + 1;
    while (end < AText.size() && AText.at(end).isDigit())
        ++end;
    // The number must be taken before ABefore is written, because that write may change AText.
    const int number = AText.mid(at + 1, end - at - 1).toInt();
    if (ABefore)
        *ABefore = AText.left(at); // may be AText itself
    return number;
}

// Puts the three common patient reasons into words; other codes are shown as they are, so the
// description is empty only if the code is.
QString PatientLabel(const QString &AReason)
{
    if (AReason == QLatin1String("1"))
        return QStringLiteral("Deductible");
    if (AReason == QLatin1String("2"))
        return QStringLiteral("Coinsurance");
    if (AReason == QLatin1String("3"))
        return QStringLiteral("Co-payment");
    return AReason;
}

} // namespace KalmoraEDI835ReaderLocal

// A segment's elements, views into the file's text.
struct TKalmoraEDI835Reader::TElements : QVarLengthArray<QStringView, 24>
{
};

namespace KalmoraEDI835ReaderLocal {

// A template, because TElements is a private type of the reader that a free function cannot name.
// An index past the end gives an empty view, so an optional element left off the end reads like
// one left empty.
template <typename TElements>
QStringView Part(const TElements &AParts, int AIndex)
{
    return AIndex < AParts.size() ? AParts.at(AIndex) : QStringView();
}

} // namespace KalmoraEDI835ReaderLocal

// Reading state of one run; indexes into the row vectors, -1 when none.
struct TKalmoraEDI835Reader::TState
{
    // Holds until an ISA names its own separator.
    QChar Component = QLatin1Char(':');
    int Segment = 0;
    QStringView SegmentText;
    // The keys view the texts they map to, which the table keeps alive.
    QHash<QStringView, QString> Shared;
    // A service's composite (SVC01 after its qualifier, a view into the
    // file) -> its entry of Procedures.
    QHash<QStringView, int> Procedures;
    // An amount's text, converted in place; a text put together.
    QString Amount, Scratch;
    // The patient's names in capitals, the start of the lines' group index.
    QString NameKey;
    // Claims counts the CLP segments of the run and is not an index, unlike Claim below. N1Count
    // starts again at each BPR and tells the payor's address from those of later parties.
    int Group = -1, Line = -1, PaymentType = -1, N1Count = 0, Claims = 0;
    QDate Bpr16, PaymentDate, PeriodStart, PeriodEnd, ServiceDate, StatementStart, StatementEnd;
    QString Trace, CheckNo, PayorName, PayorStreet, PayorCityStateZip;
    int EraID = -1;
    QString FileNumber, LastName, FirstName, MemberID, FeeCode, ClaimStatus;
    Currency ClaimPaid;
    // The entry of Claims the next lines share; -1 once what they would
    // share changed.
    int Claim = -1;

    // AText as a string, shared with the rows that hold the same.
    QString Share(QStringView AText)
    {
        using namespace KalmoraEDI835ReaderLocal;
        if (AText.isEmpty() || AText.size() > LongestSharedText)
            return AText.toString();
        if (const auto found = Shared.constFind(AText); found != Shared.constEnd())
            return *found;
        QString text = AText.toString();
        // A full table still serves the texts it holds; new ones are simply no longer added.
        if (Shared.size() < MostSharedTexts)
            Shared.insert(QStringView(text), text);
        return text;
    }
    // Must follow every change of the names or the member ID. Resetting Claim makes the next SVC
    // open a new entry of Claims, so lines already read keep the names they were read with.
    void ClaimChanged()
    {
        NameKey = LastName.toUpper() + FirstName.toUpper();
        Claim = -1;
    }
};

// Tags not in this table are passed over without an error. A new segment type needs its handler
// and an entry here.
const TKalmoraEDI835Reader::TSegmentHandler TKalmoraEDI835Reader::SegmentHandlers[] = {
    {"ISA", &TKalmoraEDI835Reader::OnISA}, {"ST", &TKalmoraEDI835Reader::OnST},
    {"BPR", &TKalmoraEDI835Reader::OnBPR}, {"TRN", &TKalmoraEDI835Reader::OnTRN},
    {"DTM", &TKalmoraEDI835Reader::OnDTM}, {"N1", &TKalmoraEDI835Reader::OnN1},
    {"N3", &TKalmoraEDI835Reader::OnN3},   {"N4", &TKalmoraEDI835Reader::OnN4},
    {"CLP", &TKalmoraEDI835Reader::OnCLP}, {"NM1", &TKalmoraEDI835Reader::OnNM1},
    {"SVC", &TKalmoraEDI835Reader::OnSVC}, {"CAS", &TKalmoraEDI835Reader::OnCAS},
    {"REF", &TKalmoraEDI835Reader::OnREF}, {"PLB", &TKalmoraEDI835Reader::OnPLB},
};

// Today is filled in only when the caller gave none, so a caller can fix the date and get the same
// rows on any day.
TKalmoraEDI835Reader::TKalmoraEDI835Reader(TKalmoraEDI835Settings ASettings) : FSettings(std::move(ASettings))
{
    if (!FSettings.Today.isValid())
        FSettings.Today = QDate::currentDate();
}

bool TKalmoraEDI835Reader::Read(const QString &AText)
{
    using namespace KalmoraEDI835ReaderLocal;
    // One reader can read several files: the rows of the last run go first. EDI835Payors is left
    // alone, so a payor matched in one file is known in the next.
    Error.clear();
    ErrorSegment = 0;
    InterchangeNumber.clear();
    Groups.clear();
    Claims.clear();
    Procedures.clear();
    Lines.clear();
    Adjustments.clear();
    QString text = AText;
    // Line breaks go before the text is cut, so a segment wrapped over two lines is joined again.
    // The state and the elements hold views into this string, so it must not change after this
    // point.
    text.remove(QStringLiteral("\r\n"));
    const QStringView all(text);
    if (all.trimmed().isEmpty()) {
        Error = QStringLiteral("The file is empty.");
        return false;
    }
    const QChar separator = all.startsWith(QLatin1String("ISA|")) ? QLatin1Char('|') : QLatin1Char('*');
    // Room for a line per SVC and an adjustment per CAS at once: a large
    // file's rows are not moved to a larger place again and again.
    Lines.reserve(size_t(all.count(QStringLiteral("SVC") + separator, Qt::CaseInsensitive)));
    // This is a starting size and no limit: a single CAS can carry several adjustments, and the
    // vector then grows as usual.
    Adjustments.reserve(size_t(all.count(QStringLiteral("CAS") + separator, Qt::CaseInsensitive)));
    TState state;
    TElements parts;
    try {
        // Segment by segment through the text, its elements read in place:
        // only what the rows keep becomes a string of its own.
        for (qsizetype from = 0; from <= all.size();) {
            // The last segment may lack its "~"; it then runs to the end of the text. A text that
            // does end in "~" gives one more, empty piece, which is skipped below.
            qsizetype end = all.indexOf(QLatin1Char('~'), from);
            if (end < 0)
                end = all.size();
            // Files with bare line feeds between segments read like CR LF ones.
            const QStringView segment = all.mid(from, end - from).trimmed();
            from = end + 1;
            // Empty pieces are counted too, so the number stays the position between the "~"
            // marks. It also becomes LineNo of the rows.
            ++state.Segment;
            if (segment.isEmpty())
                continue;
            state.SegmentText = segment;
            if (OnSegment)
                OnSegment(state.Segment, segment.toString());
            parts.clear();
            // Empty elements are kept, so an index is the element's number in the segment, with
            // the tag at 0: "CAS*CO*45*20" has the amount at 3. The last element takes the rest of
            // the segment.
            for (qsizetype at = 0;;) {
                const qsizetype next = segment.indexOf(separator, at);
                parts.append(segment.mid(at, next < 0 ? -1 : next - at));
                if (next < 0)
                    break;
                at = next + 1;
            }
            for (const TSegmentHandler &h : SegmentHandlers)
                if (parts.first().compare(QLatin1String(h.Tag), Qt::CaseInsensitive) == 0)
                    (this->*h.Handler)(state, parts);
        }
    } catch (const TStop &) {
        return false;
    }
    // Success means that no segment was refused; Groups can still be empty if the text held no
    // payment.
    return true;
}

// Does not return: callers go on as if the checked condition held. Call it only below Read, which
// catches the TStop.
void TKalmoraEDI835Reader::Fail(TState &AState, const QString &AError)
{
    Error = AError;
    ErrorSegment = AState.Segment;
    ErrorSegmentText = AState.SegmentText.toString();
    throw KalmoraEDI835ReaderLocal::TStop();
}

// Elements read without a count check end the run as an invalid file instead
// of reading past the segment's end.
void TKalmoraEDI835Reader::RequireElements(TState &AState, const TElements &AParts, int ACount)
{
    if (AParts.size() <= ACount)
        Fail(AState, KalmoraEDI835ReaderLocal::InvalidFile);
}

// The pointer is good only until Lines grows, so handlers fetch it anew instead of keeping it in
// the state.
TKalmoraRemittanceLine *TKalmoraEDI835Reader::CurrentLine(TState &AState)
{
    return AState.Line >= 0 ? &Lines[size_t(AState.Line)] : nullptr;
}

TKalmoraRemittanceGroup *TKalmoraEDI835Reader::CurrentGroup(TState &AState)
{
    return AState.Group >= 0 ? &Groups[size_t(AState.Group)] : nullptr;
}

// "20240105" gives 5 January 2024. "2024" has no month, so it gives no date but still counts as
// valid, while "20240230" sets AValid to false. Characters after the eighth are not looked at.
QDate TKalmoraEDI835Reader::ReadDate(QStringView AText, bool *AValid)
{
    const int year = AText.mid(0, 4).toInt(), month = AText.mid(4, 2).toInt(), day = AText.mid(6, 2).toInt();
    if (AValid)
        *AValid = true;
    if (year == 0 || month == 0 || day == 0)
        return {};
    const QDate date(year, month, day);
    if (AValid)
        *AValid = date.isValid();
    return date;
}

// An empty or incomplete date comes back as no date, which the caller must check for; an
// impossible one ends the run.
QDate TKalmoraEDI835Reader::DateElement(TState &AState, QStringView AText)
{
    bool valid = true;
    const QDate date = ReadDate(AText, &valid);
    if (!valid)
        Fail(AState, KalmoraEDI835ReaderLocal::InvalidFile);
    return date;
}

Currency TKalmoraEDI835Reader::AmountElement(TState &AState, const TElements &AParts, int AIndex)
{
    // A missing element reads as an empty one, so both give an amount of 0.
    const QStringView text = KalmoraEDI835ReaderLocal::Part(AParts, AIndex).trimmed();
    if (text.isEmpty())
        return Currency();
    Currency value;
    AState.Amount.setUnicode(text.data(), text.size());
    // An amount read as anything but what the file says would post money
    // nobody paid: the whole file is refused, naming the element.
    if (!Currency::TryParse(AState.Amount, value) || !KalmoraRemittance::IsPostableAmount(value))
        Fail(AState, QStringLiteral("%1 The amount \"%2\" in %3%4 cannot be read exactly.")
                         .arg(KalmoraEDI835ReaderLocal::InvalidFile, AState.Amount, AParts.first().toString().toUpper())
                         .arg(AIndex, 2, 10, QLatin1Char('0')));
    return value;
}

// Called by the segments that begin something new, so that a later DTM, CAS or REF cannot change
// the line before. The service and period dates go with it, or the next line would inherit them.
void TKalmoraEDI835Reader::ClearLine(TState &AState)
{
    AState.Line = -1;
    AState.PeriodStart = AState.PeriodEnd = AState.ServiceDate = QDate();
    AState.FeeCode.clear();
}

void TKalmoraEDI835Reader::OnISA(TState &AState, const TElements &AParts)
{
    // The component separator is the last element of ISA, and SVC uses it to split its codes.
    const QStringView last = AParts.last().trimmed();
    AState.Component = last.isEmpty() ? QLatin1Char(':') : last.at(0);
    // Another interchange may part its codes by another separator.
    AState.Procedures.clear();
    // ISA13 becomes the reference of the groups that follow, so an interchange without it is
    // refused.
    InterchangeNumber = AParts.size() >= 14 ? AParts.at(13).trimmed().toString() : QString();
    if (InterchangeNumber.isEmpty())
        Fail(AState, QStringLiteral("Interchange Control Number is missing in the file."));
}

void TKalmoraEDI835Reader::OnST(TState &AState, const TElements &AParts)
{
    if (AParts.size() < 2 || AParts.at(1) != QLatin1String("835"))
        Fail(AState, KalmoraEDI835ReaderLocal::InvalidFile);
}

// Starts a new payment, so whatever was known of the last payment's payor, patient and claim is
// reset first. Otherwise the new lines could carry the old names.
void TKalmoraEDI835Reader::OnBPR(TState &AState, const TElements &AParts)
{
    using KalmoraEDI835ReaderLocal::Part;
    ClearLine(AState);
    AState.StatementStart = AState.StatementEnd = AState.Bpr16 = AState.PaymentDate = QDate();
    AState.Trace.clear();
    AState.CheckNo.clear();
    AState.PaymentType = -1;
    AState.LastName.clear();
    AState.FirstName.clear();
    AState.MemberID.clear();
    AState.ClaimChanged();
    AState.FileNumber.clear();
    AState.ClaimStatus.clear();
    AState.ClaimPaid = Currency();
    AState.Group = -1;
    AState.N1Count = 0;
    AState.EraID = -1;
    AState.PayorName.clear();
    // Without BPR04 there is no payment method and no group is opened; OnSVC then makes no lines
    // until a later BPR opens one.
    if (AParts.size() < 5)
        return;
    TKalmoraRemittanceGroup group;
    group.ID = NextID(QLatin1String(GroupSequence));
    const QStringView method = Part(AParts, 4);
    // A payment type of -1 or 0 also decides the adjustments: AdjustmentPaymentType then gives -1
    // for each of them.
    if (Part(AParts, 1) == QLatin1String("H") && method == QLatin1String("NON"))
        AState.PaymentType = FSettings.NonPaymentTypeID >= 1 ? FSettings.NonPaymentTypeID : -1;
    else if (method == QLatin1String("CHK"))
        AState.PaymentType = FSettings.CheckPaymentTypeID;
    else if (method == QLatin1String("ACH") || method == QLatin1String("FWT"))
        AState.PaymentType = FSettings.DirectDepositPaymentTypeID;
    else
        AState.PaymentType = FSettings.OtherPaymentTypeID;
    // Read without the strict check: an unusable date here does not end the run, and the payment
    // date falls back to the next choice.
    AState.Bpr16 = ReadDate(AParts.last());
    AState.PaymentDate = FSettings.EnteredPaymentDate.isValid() ? FSettings.EnteredPaymentDate
                         : AState.Bpr16.isValid()               ? AState.Bpr16
                                                                : FSettings.Today;
    group.PaymentMethodID = AState.PaymentType;
    group.PaymentDate = AState.PaymentDate;
    group.ReferenceNo = InterchangeNumber;
    group.Amount = AmountElement(AState, AParts, 2);
    group.CheckDate = AState.Bpr16;
    group.LineNo = AState.Segment;
    Groups.push_back(std::move(group));
    AState.Group = int(Groups.size()) - 1;
}

void TKalmoraEDI835Reader::OnTRN(TState &AState, const TElements &AParts)
{
    // Only a trace of type 1 names this payment.
    if (AParts.size() < 3 || AParts.at(1) != QLatin1String("1"))
        return;
    AState.Trace = AParts.at(2).toString();
    // Depends on the payment type set by BPR: for a check the trace number is also the check
    // number, for other types CheckNo stays empty.
    if (AState.PaymentType == FSettings.CheckPaymentTypeID)
        AState.CheckNo = AState.Trace;
    if (TKalmoraRemittanceGroup *group = CurrentGroup(AState)) {
        group->Description = AState.Trace;
        group->CheckNo = AState.CheckNo;
        group->PayerID = KalmoraEDI835ReaderLocal::Part(AParts, 3).toString();
    }
}

void TKalmoraEDI835Reader::OnDTM(TState &AState, const TElements &AParts)
{
    if (AParts.size() < 3)
        return;
    const QDate date = DateElement(AState, AParts.at(2));
    // A date with a missing part is passed over and leaves earlier dates as they are.
    if (!date.isValid())
        return;
    const QStringView qualifier = AParts.at(1);
    TKalmoraRemittanceLine *line = CurrentLine(AState);
    if (qualifier == QLatin1String("150")) {
        AState.PeriodStart = date;
        // A start without an end counts as a single day until 151 gives the real end; the
        // statement dates 232 and 233 work the same way.
        if (!AState.PeriodEnd.isValid())
            AState.PeriodEnd = date;
    } else if (qualifier == QLatin1String("151")) {
        AState.PeriodEnd = date;
        if (line && !AState.ServiceDate.isValid() && AState.PeriodStart == date)
            AState.ServiceDate = line->ServiceDate = date;
    } else if (qualifier == QLatin1String("232")) {
        AState.StatementStart = date;
        if (!AState.StatementEnd.isValid())
            AState.StatementEnd = date;
    } else if (qualifier == QLatin1String("233")) {
        AState.StatementEnd = date;
    } else if (qualifier == QLatin1String("405")) {
        // The lines copy this date when their SVC is read, so a 405 reaches only the lines after
        // it.
        AState.PaymentDate = FSettings.EnteredPaymentDate.isValid() ? FSettings.EnteredPaymentDate : date;
        if (TKalmoraRemittanceGroup *group = CurrentGroup(AState))
            group->PaymentDate = AState.PaymentDate;
    } else if (qualifier == QLatin1String("472")) {
        AState.ServiceDate = date;
        if (line)
            line->ServiceDate = date;
    }
}

void TKalmoraEDI835Reader::OnN1(TState &AState, const TElements &AParts)
{
    RequireElements(AState, AParts, 1);
    // Only the first N1 after BPR can name the payor. The count goes up for other parties too,
    // which makes N3 and N4 pass over their addresses.
    if (++AState.N1Count != 1 || AParts.at(1) != QLatin1String("PR"))
        return;
    AState.PayorName = KalmoraEDI835ReaderLocal::Part(AParts, 2).toString();
    if (TKalmoraRemittanceGroup *group = CurrentGroup(AState))
        group->PayerName = AState.PayorName;
    AState.EraID = -1;
    ClearLine(AState);
}

void TKalmoraEDI835Reader::OnN3(TState &AState, const TElements &AParts)
{
    if (AState.N1Count > 1)
        return;
    AState.PayorStreet = KalmoraEDI835ReaderLocal::Part(AParts, 1).toString();
    ClearLine(AState);
}

void TKalmoraEDI835Reader::OnN4(TState &AState, const TElements &AParts)
{
    if (AState.N1Count > 1)
        return;
    QString text = KalmoraEDI835ReaderLocal::Part(AParts, 1).toString();
    // City, state and postal code are joined by blanks; parts missing at the end are left out.
    for (int i = 2; i <= 3 && i < AParts.size(); ++i)
    {
        text += QLatin1Char(' ');
        text += AParts.at(i);
    }
    AState.PayorCityStateZip = text.trimmed();
    ClearLine(AState);
    // The match waits for N4 because MatchPayor is given the name, street and city together.
    MatchEraPayor(AState);
}

// Looks the payor up by its upper-case name first and asks through MatchPayor only when it is
// unknown. An accepted ID is stored, so the next payment of the same payor in the run needs no
// question. Without a match, the group keeps EraID -1.
void TKalmoraEDI835Reader::MatchEraPayor(TState &AState)
{
    const QString key = AState.PayorName.toUpper();
    if (EDI835Payors.contains(key)) {
        AState.EraID = EDI835Payors.value(key);
    } else if (!AState.PayorName.isEmpty() && MatchPayor) {
        const int id = MatchPayor(AState.PayorName, AState.PayorStreet, AState.PayorCityStateZip);
        if (id > 0) {
            AState.EraID = id;
            EDI835Payors.insert(key, id);
        }
    }
    TKalmoraRemittanceGroup *group = CurrentGroup(AState);
    if (AState.EraID > 0 && group)
        group->EraID = AState.EraID;
}

// Opens a claim: the names are emptied so that the NM1 segments that follow fill them afresh. The
// statement dates go too, as they would date the lines of the next claim.
void TKalmoraEDI835Reader::OnCLP(TState &AState, const TElements &AParts)
{
    AState.LastName.clear();
    AState.FirstName.clear();
    AState.MemberID.clear();
    AState.ClaimChanged();
    ClearLine(AState);
    ++AState.Claims;
    AState.StatementStart = AState.StatementEnd = QDate();
    AState.FileNumber = KalmoraEDI835ReaderLocal::Part(AParts, 1).toString();
    AState.ClaimStatus = AState.Share(KalmoraEDI835ReaderLocal::Part(AParts, 2));
    AState.ClaimPaid = AmountElement(AState, AParts, 4);
}

void TKalmoraEDI835Reader::OnNM1(TState &AState, const TElements &AParts)
{
    RequireElements(AState, AParts, 2);
    ClearLine(AState);
    const bool patient = AParts.at(1) == QLatin1String("QC") && AParts.at(2) == QLatin1String("1");
    const bool corrected = AParts.at(1) == QLatin1String("74") && AParts.at(2) == QLatin1String("1");
    if (!patient && !corrected)
        return;
    // The corrected name fills only what the patient's own NM1 left empty.
    const auto take = [&AParts, patient](QString &AField, int AIndex) {
        if (AIndex < AParts.size() && (patient || AField.isEmpty()))
            AField = AParts.at(AIndex).toString();
    };
    take(AState.LastName, 3);
    take(AState.FirstName, 4);
    take(AState.MemberID, 9);
    AState.ClaimChanged();
}

void TKalmoraEDI835Reader::OnSVC(TState &AState, const TElements &AParts)
{
    ClearLine(AState);
    if (AState.Group < 0)
        return;
    RequireElements(AState, AParts, 1);
    // Without a separator there is no code after the qualifier, so no line is made and the CAS and
    // REF that follow find none.
    const qsizetype at = AParts.at(1).indexOf(AState.Component);
    if (at < 0)
        return;
    RequireElements(AState, AParts, 3);
    TKalmoraRemittanceLine line;
    // The procedure code and up to four modifiers, the last one taking the
    // rest of the element; read once for all the lines that bill the same.
    const QStringView composite = AParts.at(1).mid(at + 1);
    if (const auto known = AState.Procedures.constFind(composite); known != AState.Procedures.constEnd()) {
        line.Procedure = *known;
    } else {
        TKalmoraRemittanceProcedure procedure;
        qsizetype from = 0;
        // Index -1 is the procedure code and 0 to 3 are the modifiers. "99213:25:59" gives the
        // code 99213 and the modifiers 25 and 59; the other two stay empty.
        for (int i = -1; i < 4 && from <= composite.size(); ++i) {
            const qsizetype end = i < 3 ? composite.indexOf(AState.Component, from) : -1;
            const QString code = AState.Share(composite.mid(from, end < 0 ? -1 : end - from));
            if (i < 0)
                procedure.FeeCode = code;
            else
                procedure.Modifiers[i] = code;
            if (end < 0)
                break;
            from = end + 1;
        }
        Procedures.push_back(std::move(procedure));
        line.Procedure = int(Procedures.size()) - 1;
        AState.Procedures.insert(composite, line.Procedure);
    }
    AState.FeeCode = Procedures[size_t(line.Procedure)].FeeCode;
    line.BilledAmount = AmountElement(AState, AParts, 2);
    line.Amount = AmountElement(AState, AParts, 3);
    if (FSettings.EnteredPaymentDate.isValid())
        AState.PaymentDate = FSettings.EnteredPaymentDate;
    else if (!AState.PaymentDate.isValid())
        AState.PaymentDate = AState.Bpr16.isValid() ? AState.Bpr16 : FSettings.Today;
    // The ID is taken after the amounts are read, so a refused amount uses up no number of the
    // line sequence. It also serves as the reference until a REF*6R brings a better one.
    line.ID = NextID(QLatin1String(LineSequence));
    line.ReferenceNo = QString::number(line.ID);
    line.GroupID = Groups[size_t(AState.Group)].ID;
    ++Groups[size_t(AState.Group)].LineCount;
    line.PaymentDate = AState.PaymentDate;
    // The first line after a change adds the entry and later lines reuse its index. The values go
    // in by position: the member ID fills ClaimNumber and CLP01 fills FileNumber.
    if (AState.Claim < 0) {
        Claims.push_back({AState.LastName, AState.FirstName, AState.MemberID, AState.FileNumber, AState.ClaimStatus,
                          AState.ClaimPaid});
        AState.Claim = int(Claims.size()) - 1;
    }
    line.Claim = AState.Claim;
    // Statement dates that name one single day date the line for now; a service date in a later
    // DTM replaces it.
    if (AState.StatementStart.isValid() && AState.StatementStart == AState.StatementEnd)
        line.ServiceDate = AState.StatementStart;
    // A first index from the names and the claim count, such as DOEJANE2 for the second claim of
    // the run. It stays unless a REF*6R sets another through SetGroupIndex.
    AState.Scratch = AState.NameKey;
    AState.Scratch += QString::number(AState.Claims);
    line.GroupIndex = AState.Share(AState.Scratch);
    line.LineNo = AState.Segment;
    Lines.push_back(std::move(line));
    AState.Line = int(Lines.size()) - 1;
}

// Takes the number apart from its end: "V12P34S56" gives service 56, then payor 34 from "V12P34",
// then invoice 12 from "V12". Without the V part the invoice stays 0.
TKalmoraEDI835Reader::TLineControl TKalmoraEDI835Reader::ReadLineControl(const QString &AReference)
{
    using KalmoraEDI835ReaderLocal::NumberAfter;
    TLineControl control;
    control.Reference = AReference;
    if (AReference.startsWith(QLatin1Char('V')) || AReference.startsWith(QLatin1Char('P'))) {
        QString kept = AReference;
        control.ServiceTransactionID = NumberAfter(kept, QLatin1Char('S'), &kept);
        if (control.ServiceTransactionID > 0)
            control.PayorID = NumberAfter(kept, QLatin1Char('P'), &kept);
        if (control.PayorID > 0)
            control.InvoiceNumber = NumberAfter(kept, QLatin1Char('V'), nullptr);
    }
    // Service and payor are needed together, so half a match is dropped whole and the text is
    // treated as a foreign number: "ABC-12" becomes "ABC".
    if (control.ServiceTransactionID <= 0 || control.PayorID <= 0) {
        control = TLineControl();
        control.Reference = AReference.contains(QLatin1Char('-'))
                                ? AReference.left(AReference.indexOf(QLatin1Char('-'))).trimmed()
                                : AReference;
    }
    return control;
}

void TKalmoraEDI835Reader::OnREF(TState &AState, const TElements &AParts)
{
    if (AParts.size() < 3 || AParts.at(1) != QLatin1String("6R") || AParts.at(2).isEmpty())
        return;
    TKalmoraRemittanceLine *line = CurrentLine(AState);
    if (!line)
        return;
    const TLineControl control = ReadLineControl(AParts.at(2).toString());
    line->ReferenceNo = control.Reference;
    if (control.ServiceTransactionID > 0)
        line->ServiceTransactionID = control.ServiceTransactionID;
    if (control.PayorID > 0)
        line->PayorID = control.PayorID;
    if (control.InvoiceNumber > 0)
        line->InvoiceNumber = control.InvoiceNumber;
    // Comes last because the index uses the line's service date; a DTM read after this REF does
    // not change it.
    SetGroupIndex(AState, *line, control.Reference);
}

// Provider-level adjustments (interest, withholdings, earlier overpayments
// taken back): pairs of reason and amount from PLB03. They are not posted, but
// the payment of the group is what its lines pay less them.
void TKalmoraEDI835Reader::OnPLB(TState &AState, const TElements &AParts)
{
    TKalmoraRemittanceGroup *group = CurrentGroup(AState);
    if (!group)
        return;
    // The reason stands at index 3 and its amount at 4, the next pair at 5 and 6, so the step of
    // two meets the amounts alone.
    for (int i = 4; i < AParts.size(); i += 2)
        group->ProviderAdjustment += AmountElement(AState, AParts, i);
}

void TKalmoraEDI835Reader::SetGroupIndex(TState &AState, TKalmoraRemittanceLine &ALine, const QString &AControl)
{
    // The same patient, date and code, or claim, for many lines: the text is shared.
    QString &index = AState.Scratch;
    // With a date and a code the index is, for example, DOEJANE, 20240105 and 99213 run together,
    // so lines for the same service fall together whatever their control numbers. Otherwise the
    // control number stands in for both.
    index = AState.NameKey;
    if (const QString &fee = Procedures[size_t(ALine.Procedure)].FeeCode; ALine.ServiceDate.isValid() && !fee.isEmpty()) {
        index += ALine.ServiceDate.toString(QStringLiteral("yyyyMMdd"));
        index += fee.toUpper();
    } else {
        index += AControl;
    }
    ALine.GroupIndex = AState.Share(index);
}

// Gives 0 for an amount the patient or next payor owes, a positive payment type for one to post,
// and -1 for one not to post.
int TKalmoraEDI835Reader::AdjustmentPaymentType(int AGroupPaymentType, const QString &AGroupCode,
                                                const QString &AReason) const
{
    if (AGroupPaymentType <= 0)
        return -1;
    const QString group = AGroupCode.toUpper() + QLatin1Char('*');
    // The exact key, such as "CO*45", goes before "CO*", which covers the whole group code. With
    // neither in the map, PR goes to the patient and the rest to the write-off type.
    auto found = FSettings.ClaimCodes.constFind(group + AReason.toUpper());
    if (found == FSettings.ClaimCodes.constEnd())
        found = FSettings.ClaimCodes.constFind(group);
    if (found == FSettings.ClaimCodes.constEnd())
        return AGroupCode.toUpper() == QLatin1String("PR") ? 0 : FSettings.WriteOffTypeID;
    if (*found == TKalmoraEDI835Settings::TransferToNextPayor)
        return 0;
    // A code mapped to 0 means the standard write-off type; DoNotPay passes through as -1.
    return *found == 0 ? FSettings.WriteOffTypeID : *found;
}

void TKalmoraEDI835Reader::OnCAS(TState &AState, const TElements &AParts)
{
    TKalmoraRemittanceLine *line = CurrentLine(AState);
    if (!line || AParts.size() < 2)
        return;
    const QString groupCode = AState.Share(AParts.at(1));
    Currency writeOff, client;
    // Reason, amount and quantity come in threes, and the quantity is not read.
    // "CAS*CO*45*20**253*5" gives 20 for reason 45 and 5 for reason 253. A reason without an
    // amount element after it is left out.
    for (int i = 2; i + 1 < AParts.size(); i += 3) {
        TKalmoraRemittanceAdjustment adjustment;
        adjustment.ReasonCode = AState.Share(AParts.at(i));
        adjustment.Amount = AmountElement(AState, AParts, i + 1);
        QString &era = AState.Scratch;
        // Each adjustment gets a segment text of its own, written with "*" whatever separator the
        // file uses, and with the amount as the file spells it.
        era = QLatin1String("CAS*");
        era += groupCode;
        era += QLatin1Char('*');
        era += adjustment.ReasonCode;
        era += QLatin1Char('*');
        era += AParts.at(i + 1);
        era += QLatin1Char('~');
        adjustment.EraLine = AState.Share(era);
        adjustment.PaymentMethodID = AdjustmentPaymentType(AState.PaymentType, groupCode, adjustment.ReasonCode);
        if (adjustment.PaymentMethodID == 0) {
            adjustment.Description = KalmoraEDI835ReaderLocal::PatientLabel(adjustment.ReasonCode);
            client += adjustment.Amount;
        } else {
            if (adjustment.PaymentMethodID > 0)
                adjustment.Description = FSettings.WriteOffRef;
            else
                adjustment.PaymentMethodID = -1;
            // Amounts that are not to be posted count as write-off here too, so the line's two
            // sums together cover all its adjustments.
            writeOff += adjustment.Amount;
        }
        adjustment.ID = NextID(QLatin1String(AdjustmentSequence));
        adjustment.RemittanceID = line->ID;
        adjustment.LineNo = AState.Segment;
        Adjustments.push_back(std::move(adjustment));
        line = CurrentLine(AState);
    }
    // Added and not assigned, because a line can have several CAS segments, one for each group
    // code.
    line->WriteOff += writeOff;
    line->ClientResponsibility += client;
}
