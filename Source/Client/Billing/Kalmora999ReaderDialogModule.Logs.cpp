// The logs of the three acknowledgements: the interchange answer (TA1), the
// implementation answer per claim (999) and the payer's claim statuses (277CA).
#include "Billing/Kalmora999ReaderDialogModule.h"

#include "Currency.h"
#include "LocaleFormat.h"

#include <QPlainTextEdit>

#include <algorithm>

using Kalmora999ReaderCodes::TList;

namespace Kalmora999ReaderDialogModuleLogs {

// Turns the segments of a loaded acknowledgement, held in FAckSegments, into readable log lines.
// LogTA1, Log999 and Log277 each walk that list from front to back and pick segments by name;
// names they do not handle leave no line. The 999 and 277 walks pass a running invoice number by
// reference to their per-segment methods, and the 277 walk also passes the entity of the latest
// NM1, which decides how a following STC is worded. The result therefore depends on the segments
// staying in file order. Codes are mostly explained through Kalmora999ReaderCodes::Lookup.
QString UsageText(const QString &ACode)
{
    if (ACode == QLatin1String("P"))
        return QStringLiteral("Production Data");
    if (ACode == QLatin1String("T"))
        return QStringLiteral("Test Data");
    // The raw code is kept in quotes, so that even an empty one shows up in the log as "".
    return QStringLiteral("Unknown Data: \"%1\"").arg(ACode);
}

// Unlike Lookup, this compares with regard to case, so a lower-case "a" is reported as unknown.
QString InterchangeAckText(const QString &ACode)
{
    if (ACode == QLatin1String("A"))
        return QStringLiteral("Accepted");
    if (ACode == QLatin1String("E"))
        return QStringLiteral(
            "Received and Accepted But Errors Are Noted. This Means the Sender Must Not Resend This Data");
    if (ACode == QLatin1String("R"))
        return QStringLiteral("Rejected Because of Errors");
    return QStringLiteral("Unknown Code: \"%1\"").arg(ACode);
}

// Lookup returns an empty text for a code without a row; the raw code is shown in its place, so
// the log line never ends in nothing. "000" does have a row and comes out as "No error".
QString InterchangeNoteText(const QString &ACode)
{
    const QString text = Kalmora999ReaderCodes::Lookup(TList::InterchangeNote, ACode);
    return text.isEmpty() ? QStringLiteral("Unknown Code: \"%1\"").arg(ACode) : text;
}

} // namespace Kalmora999ReaderDialogModuleLogs

// Collects the descriptions of a segment in one of three ways: without a loop from the whole
// table, with a listed loop from that loop alone, and otherwise from the loops whose names begin
// with the given text. "2010B" is not listed, so "N3" there gives "Subscriber address(Insured
// address); Payer address(Payor address)" from 2010BA and 2010BB. The result is empty when no row
// fits.
QString TKalmora999ReaderDialogModuleForm::LoopSegmentText(const QString &ALoop, const QString &ASegment)
{
    const auto rows = Kalmora999ReaderCodes::LoopSegments();
    const auto loopOf = [](const Kalmora999ReaderCodes::TLoopSegment &ARow) { return QLatin1String(ARow.Loop); };
    // Settled over the whole table before any row is picked, because a single row cannot tell
    // whether the loop is listed further down. A listed loop is then never widened to longer names
    // that begin the same way.
    const bool exact = !ALoop.isEmpty() && std::any_of(rows.begin(), rows.end(), [&](const auto &ARow) {
                           return loopOf(ARow) == ALoop;
                       });
    QStringList texts;
    for (const auto &row : rows) {
        // An empty loop lets every row through, the envelope rows included, so only the segment
        // name narrows the result.
        const bool inLoop = ALoop.isEmpty() || (exact ? loopOf(row) == ALoop : loopOf(row).startsWith(ALoop));
        // The list is written with "*" whatever separator the file uses.
        const QStringList parts = QString::fromUtf8(row.Description).split(QLatin1Char('*'));
        // Qualifiers between the name and the text are not compared. "CAS" in loop 2320 therefore
        // returns all three adjustment texts, not just the one that applies to the segment in
        // error.
        if (inLoop && parts.first() == ASegment)
            texts << parts.last();
    }
    return texts.join(QStringLiteral("; "));
}

// Only ISA and TA1 are read: the first tells whose interchange it was and when it was sent, the
// second how it was answered. Index 0 is the segment name, so the index of an element equals its
// X12 number and ISA06 is element 6.
void TKalmora999ReaderDialogModuleForm::LogTA1()
{
    using namespace Kalmora999ReaderDialogModuleLogs;
    LogRule();
    for (const QString &segment : FAckSegments) {
        const QString name = GetElement(segment, 0);
        const auto element = [&](int AIndex) { return GetElement(segment, AIndex); };
        if (name == QLatin1String("ISA")) {
            // All six values go into a single arg call, which fills the places in one pass. With
            // chained calls, a "%" and digit inside a sender or receiver ID could be taken for a
            // place still to be filled.
            Log(QStringLiteral("Interchange Sender ID(ISA06): \"%1\"\n"
                               "Interchange Receiver ID(ISA08): \"%2\"\n"
                               "Interchange Date(ISA09-YYMMDD): \"%3\"\n"
                               "Interchange Time(ISA10-HHMM): \"%4\"\n"
                               "Interchange Control Number(ISA13): \"%5\"\n"
                               "Usage Indicator(ISA15): \"%6\"")
                    .arg(element(6), element(8), element(9), element(10), element(13), UsageText(element(15))),
                TLogStyle::Indented);
        } else if (name == QLatin1String("TA1")) {
            Log(QStringLiteral("Interchange Acknowledgment Code(TA104): \"%1\"-%2\n"
                               "Interchange Note Code(TA105): \"%3\"-%4")
                    .arg(element(4), InterchangeAckText(element(4)), element(5), InterchangeNoteText(element(5))),
                TLogStyle::Indented);
        }
    }
}

// The counter is local, so the numbering starts again at 1 each time the log is written.
void TKalmora999ReaderDialogModuleForm::Log999()
{
    LogRule();
    int invoice = 0;
    for (const QString &segment : FAckSegments)
        Log999Segment(segment, invoice);
}

// Relies on the order of a 999: AK2 opens an invoice, IK3, CTX and IK4 describe its errors, IK5
// gives its result and AK9 closes the group. The error lines do not repeat the invoice, so they
// belong to it only by standing below its heading.
void TKalmora999ReaderDialogModuleForm::Log999Segment(const QString &ASegment, int &AInvoice)
{
    const QString name = GetElement(ASegment, 0);
    if (name == QLatin1String("AK2")) {
        // Raised before it is printed, so the first invoice is 1. The width of 3 pads the number
        // on the left and keeps the headings aligned up to 999.
        ++AInvoice;
        Log(QStringLiteral("%1: Invoice \"%2\"").arg(AInvoice, 3).arg(GetElement(ASegment, 2)), TLogStyle::Spaced);
    } else if (name == QLatin1String("IK3")) {
        LogSegmentError(ASegment);
    } else if (name == QLatin1String("CTX")) {
        // The text has to match in full; any other first element is printed as the identifier of a
        // business unit.
        if (GetElement(ASegment, 1) == QLatin1String("SITUATIONAL TRIGGER"))
            Log(QStringLiteral("The error was triggered by a situational requirement of the implementation guide and "
                               "the error occurs at the segment level"),
                TLogStyle::Indented);
        else
            Log(QStringLiteral("Business Unit Identifier: %1\nThe error is within a business unit and the business "
                               "unit identifier is known by the submitter of the 999")
                    .arg(GetElement(ASegment, 1)),
                TLogStyle::Indented);
    } else if (name == QLatin1String("IK4")) {
        LogElementError(ASegment);
    } else if (name == QLatin1String("IK5")) {
        LogTransactionResult(ASegment);
    } else if (name == QLatin1String("AK9")) {
        LogRule();
        Log(QStringLiteral("Result: %1").arg(Kalmora999ReaderCodes::Lookup(TList::FunctionalGroupAcknowledge, GetElement(ASegment, 1))),
            TLogStyle::Plain);
        // AK9 counts transaction sets, which this log calls invoices, as it does for AK2.
        Log(QStringLiteral("Total invoices: %1; Received invoices: %2; Accepted Invoices: %3")
                .arg(GetElement(ASegment, 2), GetElement(ASegment, 3), GetElement(ASegment, 4)),
            TLogStyle::Plain);
        // Only the first group error code is read. When it is absent or not listed the text is
        // empty and the line is left out.
        const QString batch = Kalmora999ReaderCodes::Lookup(TList::FunctionalGroupSyntaxError, GetElement(ASegment, 5));
        if (!batch.isEmpty())
            Log(QStringLiteral("Batch Error: ") + batch, TLogStyle::Plain);
    }
}

// Takes one of two routes. If the loop table describes the segment, that description is logged
// alone; otherwise the line is put together from the raw parts of the IK3, and only then do the
// position and the error code appear.
void TKalmora999ReaderDialogModuleForm::LogSegmentError(const QString &ASegment)
{
    const QString segment = GetElement(ASegment, 1);
    const QString position = GetElement(ASegment, 2);
    QString loop = GetElement(ASegment, 3);
    // This value is treated as no loop at all. Left in place, it would be searched for as the
    // beginning of a loop name and match nothing; once cleared, the segment is looked up in all
    // loops.
    if (loop == QLatin1String("_ZZ_"))
        loop.clear();
    const QString code = GetElement(ASegment, 4);
    // For segment "N3" in loop "2010AA" this gives "Error: 2010AA/N3: Billing provider
    // address(Billing office address)".
    const QString descriptions = LoopSegmentText(loop, segment);
    if (!descriptions.isEmpty()) {
        Log(QStringLiteral("Error: %1/%2: %3").arg(loop, segment, descriptions), TLogStyle::Indented);
        return;
    }
    // Only parts that have a value are added. Segment "XX" at position 7 with error 1 and no loop
    // becomes "Segment: XX; Position: 7; Error: Unrecognized segment ID".
    QString line = QStringLiteral("Segment: ") + segment;
    if (!position.isEmpty())
        line += QStringLiteral("; Position: ") + position;
    if (!loop.isEmpty())
        line += QStringLiteral("; Loop: ") + loop;
    if (!code.isEmpty())
        line += QStringLiteral("; Error: ") + Kalmora999ReaderCodes::Lookup(TList::SegmentSyntaxError, code);
    Log(line, TLogStyle::Indented);
}

// The position, the reference number and the error are independent of each other: each gets its
// own line, and only when its element is filled.
void TKalmora999ReaderDialogModuleForm::LogElementError(const QString &ASegment)
{
    const QString position = GetElement(ASegment, 1);
    if (!position.isEmpty()) {
        // The order must follow the components of the position, as the index serves both.
        // Components 3 and 2 give "Element Position: 3; Component Position: 2", and the empty
        // third one is skipped.
        const QStringList labels = {QStringLiteral("Element Position: "), QStringLiteral("Component Position: "),
                                    QStringLiteral("Repeating Data Element Position: ")};
        QStringList parts;
        for (int i = 0; i < labels.size(); ++i)
            if (!GetComponent(position, i).isEmpty())
                parts << labels.at(i) + GetComponent(position, i);
        Log(parts.join(QStringLiteral("; ")), TLogStyle::Indented);
    }
    if (!GetElement(ASegment, 2).isEmpty())
        Log(QStringLiteral("Data Element Reference #: ") + GetElement(ASegment, 2), TLogStyle::Indented);
    if (!GetElement(ASegment, 3).isEmpty())
        Log(QStringLiteral("Data Element Error: ") + Kalmora999ReaderCodes::Lookup(TList::DataElementSyntaxError, GetElement(ASegment, 3)),
            TLogStyle::Indented);
}

void TKalmora999ReaderDialogModuleForm::LogTransactionResult(const QString &ASegment)
{
    const QString code = GetElement(ASegment, 1);
    Log(QStringLiteral("Invoice Result: %1").arg(Kalmora999ReaderCodes::Lookup(TList::TransactionSetAcknowledgment, code)),
        TLogStyle::Indented);
    // An accepted invoice has no errors to list. "E" is accepted too but does not stop here, so
    // its errors are still shown.
    if (code == QLatin1String("A"))
        return;
    QStringList errors;
    // Reads at most five error codes and stops at the first empty element, so a code behind a gap
    // is not reported. Codes 5 and 7 give "One or More Segments in Error; Missing or Invalid
    // Transaction Set Control Number".
    for (int i = 2; i <= 6 && !GetElement(ASegment, i).isEmpty(); ++i)
        errors << Kalmora999ReaderCodes::Lookup(TList::TransactionSetSyntaxError, GetElement(ASegment, i));
    Log(QStringLiteral("Invoice Error: ") + errors.join(QStringLiteral("; ")), TLogStyle::Indented);
}

// Passes the index and not the segment itself, because an ST has to look ahead in the list for its
// client. The entity starts out empty and is kept for the whole walk, not reset at each invoice.
void TKalmora999ReaderDialogModuleForm::Log277()
{
    LogRule();
    QString entity;
    int invoice = 0;
    for (int i = 0; i < FAckSegments.size(); ++i)
        Log277Segment(i, entity, invoice);
}

void TKalmora999ReaderDialogModuleForm::Log277Segment(int AIndex, QString &AEntity, int &AInvoice)
{
    const QString &segment = FAckSegments.at(AIndex);
    const QString name = GetElement(segment, 0);
    const auto element = [&](int AElement) { return GetElement(segment, AElement); };
    if (name == QLatin1String("ST")) {
        ++AInvoice;
        Log(QStringLiteral("%1: Invoice \"%2\"").arg(AInvoice, 3).arg(element(2)), TLogStyle::Spaced);
        // The NM1 with the client comes after the ST, so it is fetched ahead of time to stand
        // directly under the invoice heading.
        Log277Client(AIndex);
    } else if (name == QLatin1String("NM1")) {
        // Stored for every NM1, whether or not parts of the name are missing, since the STC
        // segments that follow have no entity of their own to read and are worded by this one.
        AEntity = element(1);
        const QString missing = MissingNameParts(segment);
        if (!missing.isEmpty())
            Log(missing, TLogStyle::Indented);
    } else if (name == QLatin1String("DTP")) {
        const QString qualifier = element(1);
        const QString label = qualifier == QLatin1String("050")   ? QStringLiteral("Received date: ")
                              : qualifier == QLatin1String("009") ? QStringLiteral("Process date: ")
                              : qualifier == QLatin1String("472") ? QStringLiteral("Service date: ")
                                                                  : QString();
        // An empty label marks a qualifier that is not handled. Its date is still shown if there
        // is one, so nothing in the segment is lost without a trace.
        if (!label.isEmpty())
            Log(label + element(3), TLogStyle::Indented);
        else
            Log(element(3).isEmpty() ? QStringLiteral("Invalid date type and value")
                                     : QStringLiteral("Unkown date: ") + element(3),
                TLogStyle::Indented);
    } else if (name == QLatin1String("STC")) {
        Log(StatusLevelLine(segment, AEntity) + QLatin1Char('\n') + StatusCodeLine(segment), TLogStyle::Indented);
    } else if (name == QLatin1String("QTY")) {
        const QString q = element(1);
        Log(q == QLatin1String("90") || q == QLatin1String("QA")   ? QStringLiteral("Total Accepted Quantity: ") + element(2)
            : q == QLatin1String("AA") || q == QLatin1String("QC") ? QStringLiteral("Total Rejected Quantity: ") + element(2)
                                                                   : QStringLiteral("Unknown Quantity"),
            TLogStyle::Indented);
    } else if (name == QLatin1String("AMT")) {
        const QString q = element(1);
        const QString label = q == QLatin1String("YU")   ? QStringLiteral("Total Accepted Amount: ")
                              : q == QLatin1String("YY") ? QStringLiteral("Total Rejected Amount: ")
                                                         : QStringLiteral("Unknown Amount: ");
        Log(label + MoneyText(element(2)), TLogStyle::Indented);
    } else if (name == QLatin1String("REF")) {
        // An empty line means there is nothing to report for this REF.
        const QString line = RefLine(segment);
        if (!line.isEmpty())
            Log(line, TLogStyle::Indented);
    } else if (name == QLatin1String("SVC")) {
        // The labels name elements of the claim's SV1 segment, while the values are elements 1, 2
        // and 7 of the SVC segment.
        Log(QStringLiteral("Procedure: %1; Service charge(SV102): %2; Units(SV104): %3")
                .arg(element(1), element(2), element(7)),
            TLogStyle::Indented);
    }
}

// Searches forward from the ST for the first NM1 with entity "QC" and logs its name as last name,
// first name and, if present, the fifth element in quotes. It leaves the walk of Log277 untouched,
// so the same NM1 is handled again when its turn comes.
void TKalmora999ReaderDialogModuleForm::Log277Client(int AIndex)
{
    for (qsizetype i = AIndex + 1; i < FAckSegments.size(); ++i) {
        const QString &segment = FAckSegments.at(i);
        const QString name = GetElement(segment, 0);
        // The SE ends the current invoice. Searching past it would show the client of the next
        // invoice under this one.
        if (name == QLatin1String("SE"))
            break;
        if (name != QLatin1String("NM1") || GetElement(segment, 1) != QLatin1String("QC"))
            continue;
        QString line = QStringLiteral("Client name: ") + GetElement(segment, 3) + QStringLiteral(", ") +
                       GetElement(segment, 4);
        if (!GetElement(segment, 5).isEmpty())
            line += QStringLiteral(" \"%1\"").arg(GetElement(segment, 5));
        Log(line, TLogStyle::Indented);
        return;
    }
    // Reached at the SE as well as at the end of the list, so an invoice without a client still
    // gets a line saying so.
    Log(QStringLiteral("Failed to locate the client info for current invoice"), TLogStyle::Indented);
}

// Names only what is absent. The result is empty when all expected parts are there, and also for
// an entity not handled below, so the caller logs nothing in both cases.
QString TKalmora999ReaderDialogModuleForm::MissingNameParts(const QString &ASegment) const
{
    const QString entity = GetElement(ASegment, 1);
    const auto missing = [&](int AElement) { return GetElement(ASegment, AElement).isEmpty(); };
    QStringList parts;
    const auto add = [&](bool AMissing, const QString &APart) {
        if (AMissing)
            parts << APart;
    };
    if (entity == QLatin1String("PR")) {
        add(missing(3), QStringLiteral("Payor name"));
        add(missing(9), QStringLiteral("Payor identifier"));
    } else if (entity == QLatin1String("41")) {
        add(missing(3), QStringLiteral("Service office name"));
        add(missing(9), QStringLiteral("Submitter Identifier"));
    } else if (entity == QLatin1String("85")) {
        // Only a person is expected to have a first name; for an office, an empty element 4 is not
        // reported.
        const bool person = GetElement(ASegment, 2) == QLatin1String("1");
        add(missing(3), person ? QStringLiteral("Billing provider last name") : QStringLiteral("Billing office name"));
        // Depends on the last name having been checked just before: if it is already listed, the
        // short form is enough, as in "Billing provider last name/first name".
        add(person && missing(4),
            parts.isEmpty() ? QStringLiteral("Billing provider first name") : QStringLiteral("first name"));
        add(missing(9), QStringLiteral("Billing office NPI"));
    } else if (entity == QLatin1String("QC") || entity == QLatin1String("IL")) {
        add(missing(3), QStringLiteral("last name"));
        add(missing(4), QStringLiteral("first name"));
        add(missing(9), QStringLiteral("ID number"));
        // The subject goes before the first missing part only and stands for the rest: a patient
        // without last name and ID gives "Patient last name/ID number".
        if (!parts.isEmpty())
            parts.first().prepend((entity == QLatin1String("QC") ? QStringLiteral("Patient")
                                                                 : QStringLiteral("Insured or Subscriber")) +
                                  QLatin1Char(' '));
    }
    return parts.join(QLatin1Char('/'));
}

// Builds the first line of an STC from the entity of the latest NM1. "41", "85" and "QC" have
// levels of their own; any other entity, an empty one included, is worded as a service line. The
// amount is left out when the segment has none.
QString TKalmora999ReaderDialogModuleForm::StatusLevelLine(const QString &ASegment, const QString &AEntity) const
{
    const bool office = AEntity == QLatin1String("41") || AEntity == QLatin1String("85");
    const QString level = AEntity == QLatin1String("41")   ? QStringLiteral("2200B: Receiver(Service office)")
                          : AEntity == QLatin1String("85") ? QStringLiteral("2200C: Billing provider")
                          : AEntity == QLatin1String("QC") ? QStringLiteral("2200D: Claim level(Patient)")
                                                           : QStringLiteral("2220D: Service line level");
    const QString amount = GetElement(ASegment, 4);
    QString amountText;
    if (!amount.isEmpty())
        amountText = (office                             ? QStringLiteral("total submitted charges for unit work: ")
                      : AEntity == QLatin1String("QC") ? QStringLiteral("total claim charge amount: ")
                                                       : QStringLiteral("line item charge amount: ")) +
                     MoneyText(amount);
    const QString action = GetElement(ASegment, 3);
    const QString actionText = action == QLatin1String("U")    ? QStringLiteral("REJECT")
                               : action == QLatin1String("WQ") ? QStringLiteral("ACCEPT")
                                                               : QStringLiteral("UNKNOWN");
    return level + QLatin1Char(' ') + amountText + QStringLiteral(" - ") + actionText;
}

// Puts the raw status first and its explanation after it. With ":" between the components,
// "A2:20:PR" becomes "A2:20:PR: Acknowledgement/Acceptance into adjudication system/Status:
// Accepted for processing/Entity identifier: PR".
QString TKalmora999ReaderDialogModuleForm::StatusCodeLine(const QString &ASegment) const
{
    const QString status = GetElement(ASegment, 1);
    const QString category = Kalmora999ReaderCodes::Lookup(TList::ClaimStatusCategory, GetComponent(status, 0));
    const QString code = Kalmora999ReaderCodes::Lookup(TList::ClaimStatusCode, GetComponent(status, 1));
    QString line = status + QStringLiteral(": ") + (category.isEmpty() ? QStringLiteral("Unknown") : category) +
                   QStringLiteral("/Status: ") + (code.isEmpty() ? QStringLiteral("Unknown") : code);
    if (!GetComponent(status, 2).isEmpty())
        line += QStringLiteral("/Entity identifier: ") + GetComponent(status, 2);
    return line;
}

QString TKalmora999ReaderDialogModuleForm::RefLine(const QString &ASegment) const
{
    const QString q = GetElement(ASegment, 1);
    const QString text = q == QLatin1String("G2")                              ? QStringLiteral("2010BB REF02: Billing provider secondary/ref ID")
                         : q == QLatin1String("1K") || q == QLatin1String("D9") ? QStringLiteral("Payer's Claim Number")
                         : q == QLatin1String("BLT")                            ? QStringLiteral("Billing Type")
                         : q == QLatin1String("FJ")                             ? QStringLiteral("Line Item Control Number")
                         : q == QLatin1String("XZ")                             ? QStringLiteral("Pharmacy Prescription Number")
                                                                                : QString();
    if (text.isEmpty())
        return QStringLiteral("Unknown REF");
    // A known reference with a value gives an empty line and is not logged; its label is returned
    // only when the value is missing. An unknown qualifier has already been reported above, with
    // or without a value.
    return GetElement(ASegment, 2).isEmpty() ? text : QString();
}

QString TKalmora999ReaderDialogModuleForm::MoneyText(const QString &AValue)
{
    Currency amount;
    // Text that does not parse as an amount is returned as it came, so the log shows what the file
    // contains instead of a zero or a gap.
    return Currency::TryParse(AValue, amount) ? LocaleFormat::FormatMoney(amount, 2) : AValue;
}
