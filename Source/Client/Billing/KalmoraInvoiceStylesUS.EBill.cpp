/*
 * Writes HCFA claims as a plain text file laid out like the printed form, in a legacy and a 2014
 * layout. Process reads the user's settings and claim rows, passes the datasets and parameters on
 * through its two arguments and, when printing, has BuildLines turn the rows into pages that
 * WriteFile saves. BuildLines decides where pages start and end, while PageHeader, ServiceLine and
 * PageFooter of the two layout classes supply the text. Most values are placed by tables of cells
 * that Fill walks through; values needing a decision are put on the same lines by helper
 * functions. Rows of one invoice have to arrive next to each other, because a change of invoice
 * number starts a new page and a new claim.
 */
#include "Billing/KalmoraInvoiceStylesUS.h"

#include "DB.h"
#include "DateUtils.h"
#include "Encoding.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Graphics/OrbelUtils.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QRegularExpression>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <set>

namespace KalmoraInvoiceStylesUSEBillLocal {
// With 41 header lines, six pairs of service lines and 10 footer lines a page has 41 + 12 + 10 =
// 63 lines. PageHeader writes to fixed indexes below this number, and a cell's Line in the header
// tables may not exceed it.
constexpr int PageHeaderLines = 41;
// Counts pairs, not text lines: ServiceLine returns two lines per row, so a full page holds 12.
// BuildLines uses it both to break pages and to fill up a short one.
constexpr int ServiceLinesPerPage = 6;

// The kinds ending in Cut limit the text without filling it up, which suits the last value on a
// line. Most others pad to the cell's width, so that blanks overwrite whatever the line held
// there. CellText holds the rule for each kind.
enum class TCellKind { Text, Cut, ShortDate, LongDate, SlashedText, Joined, JoinedCut, Zip, OfficeZip, Phone, PhoneCut, Mark };

// One value of a page: where it goes and how it is written. A mark cell puts
// an "X" at the column its value names ("value=column|...|*=column").
struct TCell
{
    // Counted from 1 within the part being built (header, service-line pair or footer), not within
    // the page; Fill subtracts 1 to get the list index.
    int Line;
    // Counted from 1. Mark cells carry 0 here and take their column from Marks.
    int Column;
    // Zero means no limit for a Cut cell, as for ORIGINAL_REFNO; a padded kind with width zero
    // would come out empty.
    int Width;
    const char *Field;
    TCellKind Kind;
    // Read for Mark cells alone, so the other table rows can leave it out.
    const char *Marks = nullptr;
};

using K = TCellKind;

// The legacy form's header, lines 1 to 41 (payor block, signatures and box
// 19 are built apart).
const TCell LegacyHeader[] = {
    {7, 0, 0, "PAYOR_CATEGORY", K::Mark, "MEDICARE=1|MEDICAID=8|CHAMPUS=15|CHAMPVA=24|GROUP HEALTH PLAN=31|FECA=39|*=45"},
    {7, 51, 28, "POLICY_ID", K::Cut},
    {9, 1, 30, "CLIENT_NAME", K::Text},
    {9, 31, 8, "CLIENT_BIRTHDAY", K::ShortDate},
    {9, 0, 0, "CLIENT_GENDER", K::Mark, "M=42|F=47"},
    {9, 51, 28, "POLICYHOLDER_NAME", K::Cut},
    {11, 1, 28, "CLIENT_STREET", K::Joined},
    {11, 0, 0, "POLICYHOLDER_RELATION", K::Mark, "F=33|S=38|C=42|*=47"},
    {11, 51, 28, "POLICYHOLDER_STREET", K::JoinedCut},
    {13, 1, 24, "CLIENT_CITY", K::Text},
    {13, 26, 5, "CLIENT_REGIONCODE", K::Text},
    {13, 0, 0, "CLIENT_MARITALSTATUS", K::Mark, "S=35|M=41|*=47"},
    {13, 51, 22, "POLICYHOLDER_CITY", K::Joined},
    {13, 74, 5, "POLICYHOLDER_REGIONCODE", K::Cut},
    {15, 1, 14, "CLIENT_POSTALCODE", K::Zip},
    {15, 15, 16, "CLIENT_PHONE", K::Phone},
    {15, 0, 0, "CLIENT_EMPLOYMENTSTATUS", K::Mark, "4=35|5=35|6=35|7=35|2=41|3=47"},
    {15, 51, 14, "POLICYHOLDER_POSTALCODE", K::Zip},
    {15, 65, 14, "POLICYHOLDER_PHONE", K::PhoneCut},
    {17, 1, 28, "OTHERPOLICYHOLDER_NAME", K::Text},
    {17, 51, 28, "POLICY_NUMBER", K::Cut},
    {19, 1, 28, "OTHERPOLICYHOLDER_GROUPNUMBER", K::Text},
    {19, 0, 0, "CAUSE_OF_INJURY", K::Mark, "W=35|*=41"},
    {19, 53, 8, "POLICYHOLDER_BIRTHDAY", K::ShortDate},
    {19, 0, 0, "POLICYHOLDER_GENDER", K::Mark, "M=68|F=75"},
    {21, 2, 8, "OTHERPOLICYHOLDER_BIRTHDAY", K::ShortDate},
    {21, 0, 0, "OTHERPOLICYHOLDER_GENDER", K::Mark, "M=18|F=24"},
    {21, 0, 0, "CAUSE_OF_INJURY", K::Mark, "A=35|*=41"},
    {21, 45, 2, "INJURY_PLACE", K::Text},
    {21, 51, 28, "POLICYHOLDER_EMPLOYER", K::Cut},
    {23, 1, 28, "OTHERPOLICYHOLDER_EMPLOYER", K::Text},
    {23, 0, 0, "CAUSE_OF_INJURY", K::Mark, "X=35|*=41"},
    {23, 51, 28, "PAYOR_GROUPNUMBER", K::Cut},
    {25, 1, 28, "OTHERPOLICYHOLDER_POLICYNUMBER", K::Text},
    {25, 31, 20, "PAYOR_IDENTIFIER", K::Text},
    {25, 0, 0, "ANOTHERPAYOR_ONFILE", K::Mark, "Y=52|*=57"},
    {29, 37, 20, "CLIENT_SIGNATURE_DATE", K::SlashedText},
    {31, 2, 8, "INJURY_DATE", K::ShortDate},
    {32, 27, 2, "PHYSICIAN_BILLING_QUALIFIER", K::Text},
    {32, 30, 19, "PHYSICIAN_BILLINGNO", K::Cut},
    {33, 1, 26, "PHYSICIAN", K::Text},
    {33, 33, 16, "PHYSICIAN_NPI", K::Cut},
    {37, 3, 27, "DIAG_CODE_1", K::Text},
    {37, 30, 21, "DIAG_CODE_3", K::Text},
    {37, 51, 10, "RESUBMISSION_CODE", K::Text},
    {37, 62, 0, "ORIGINAL_REFNO", K::Cut},
    {39, 3, 27, "DIAG_CODE_2", K::Text},
    {39, 30, 21, "DIAG_CODE_4", K::Text},
    {39, 51, 28, "PAYOR_CLAIMNUMBER", K::Cut},
};

// The 2014 form's lines that differ from the legacy form's.
const std::set<int> Header2014Lines{9, 13, 15, 19, 21, 23, 25, 31, 33, 36, 37, 38, 39};
const TCell Header2014[] = {
    {9, 1, 30, "CLIENT_NAME", K::Text},
    {9, 31, 10, "CLIENT_BIRTHDAY", K::LongDate},
    {9, 0, 0, "CLIENT_GENDER", K::Mark, "M=42|F=47"},
    {9, 51, 28, "POLICYHOLDER_NAME", K::Cut},
    {13, 1, 24, "CLIENT_CITY", K::Text},
    {13, 26, 5, "CLIENT_REGIONCODE", K::Text},
    {13, 51, 22, "POLICYHOLDER_CITY", K::Joined},
    {13, 74, 5, "POLICYHOLDER_REGIONCODE", K::Cut},
    {15, 1, 14, "CLIENT_POSTALCODE", K::Text},
    {15, 15, 16, "CLIENT_PHONE", K::Phone},
    {15, 51, 14, "POLICYHOLDER_POSTALCODE", K::Text},
    {15, 65, 14, "POLICYHOLDER_PHONE", K::PhoneCut},
    {19, 1, 28, "OTHERPOLICYHOLDER_GROUPNUMBER", K::Text},
    {19, 0, 0, "CAUSE_OF_INJURY", K::Mark, "W=35|*=41"},
    {19, 53, 10, "POLICYHOLDER_BIRTHDAY", K::LongDate},
    {19, 0, 0, "POLICYHOLDER_GENDER", K::Mark, "M=70|F=77"},
    {21, 0, 0, "CAUSE_OF_INJURY", K::Mark, "A=35|*=41"},
    {21, 45, 2, "INJURY_PLACE", K::Text},
    {23, 0, 0, "CAUSE_OF_INJURY", K::Mark, "X=35|*=41"},
    {23, 51, 28, "PAYOR_GROUPNUMBER", K::Cut},
    {25, 1, 28, "OTHERPOLICYHOLDER_POLICYNUMBER", K::Text},
    {33, 30, 16, "PHYSICIAN_NPI", K::Cut},
    {36, 39, 1, "DIAG_ICD", K::Text},
    {37, 3, 12, "DIAG_CODE_1", K::Text},
    {37, 15, 12, "DIAG_CODE_2", K::Text},
    {37, 27, 12, "DIAG_CODE_3", K::Text},
    {37, 39, 12, "DIAG_CODE_4", K::Text},
    {37, 51, 10, "RESUBMISSION_CODE", K::Text},
    {37, 62, 0, "ORIGINAL_REFNO", K::Cut},
    {38, 3, 12, "DIAG_CODE_5", K::Text},
    {38, 15, 12, "DIAG_CODE_6", K::Text},
    {38, 27, 12, "DIAG_CODE_7", K::Text},
    {38, 39, 12, "DIAG_CODE_8", K::Text},
    {39, 3, 12, "DIAG_CODE_9", K::Text},
    {39, 15, 12, "DIAG_CODE_10", K::Text},
    {39, 27, 12, "DIAG_CODE_11", K::Text},
    {39, 39, 12, "DIAG_CODE_12", K::Text},
    {39, 51, 28, "PAYOR_CLAIMNUMBER", K::Cut},
};

// The second line of a service-line pair (line 2); the legacy form's
// pointers are a bit set, built apart.
const TCell ServiceLineCells[] = {
    {2, 1, 8, "SERVICE_DATE", K::ShortDate},
    {2, 10, 8, "SERVICE_DATE", K::ShortDate},
    {2, 19, 2, "HCFA_SERVICECODEPLACE", K::Text},
    {2, 26, 6, "HCFA_FEECODE", K::Text},
    {2, 33, 2, "HCFA_MODIFIER1", K::Text},
    {2, 36, 2, "HCFA_MODIFIER2", K::Text},
    {2, 39, 2, "HCFA_MODIFIER3", K::Text},
    {2, 42, 2, "HCFA_MODIFIER4", K::Text},
    {2, 59, 4, "UNITS_OR_VISITS", K::Text},
};

// The footer, lines 54 to 63 as 1 to 10 (totals and office blocks apart).
const TCell FooterCells[] = {
    {2, 1, 16, "BILLINGLOCATION_TAXID", K::Text},
    {2, 0, 0, "SSN", K::Mark, "Y=17|*=19"},
    {2, 24, 14, "CLIENT_FILENUMBER", K::Text},
    {2, 0, 0, "ACCEPT_ASSIGNMENT", K::Mark, "Y=38|*=43"},
    {3, 66, 16, "BILLINGOFFICE_PHONE", K::PhoneCut},
    {6, 1, 22, "PRIMARY_PROVIDER", K::Text},
    {7, 24, 10, "SERVICEOFFICE_PAYORNO", K::Text},
    {7, 35, 15, "SERVICEOFFICE_BILLINGNUMBER", K::Text},
    {7, 51, 10, "BILLINGOFFICE_PAYORNO", K::Text},
    {7, 62, 17, "BILLINGOFFICE_BILLINGNUMBER", K::Cut},
};

// AName has to be a column of ARow, as the field found is used at once. The text comes back
// untrimmed.
QString Field(TDataSet *ARow, const char *AName)
{
    return ARow->FieldByName(QLatin1String(AName))->AsString();
}

// Writes AText at a 1-based column, padding the line with blanks.
void Put(QString &ALine, int AColumn, const QString &AText)
{
    // Grows the line just far enough to hold the text, then overwrites in place, so cells may be
    // put in an order other than left to right. "ABC" at column 42 of an empty line pads it to 44
    // characters and replaces indexes 41 to 43.
    if (ALine.size() < AColumn - 1 + AText.size())
        ALine = ALine.leftJustified(AColumn - 1 + AText.size(), u' ');
    ALine.replace(AColumn - 1, AText.size(), AText);
}

// Gives exactly AWidth characters: longer text loses its end, shorter text is filled with blanks
// on the right.
QString Padded(const QString &AText, int AWidth)
{
    return AText.left(AWidth).leftJustified(AWidth, u' ');
}

// ZeroDate stands for an empty date field, so a valid date that is not later than it counts as no
// date.
bool HasDate(const QDate &ADate)
{
    return ADate.isValid() && ADate > ZeroDate();
}

// ABlankWidth is the number of blanks returned when there is no date. Callers pass the width of
// the formatted date to keep the columns taken, or 0 to get an empty text.
QString DateText(TDataSet *ARow, const char *AName, const QString &AFormat, int ABlankWidth)
{
    const QDate day = ARow->FieldByName(QLatin1String(AName))->AsDateTime().date();
    return HasDate(day) ? FieldFormat::FormatDateTime(AFormat, QDateTime(day, QTime())) : QString(ABlankWidth, u' ');
}

QString JoinedLines(const QString &AText)
{
    // The pair "\r\n" has to come first in the pattern; otherwise it would match as two breaks and
    // leave an empty line, seen as a double blank after joining.
    QStringList lines = AText.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char(' '));
}

// The phone as the program writes it (keypad letters become digits), then its
// digits only with ")" as one blank: '(555) 123-4567' gives '555 1234567'.
// FormatPhone reads what follows the first blank as the extension, so the
// number goes in without its blanks and only an "Ext" part stays behind it.
QString PhoneText(const QString &APhone)
{
    // The search ignores case and gives -1 without an extension; the whole phone is then treated
    // as the number.
    const int ext = APhone.indexOf(QLatin1String("ext"), 0, Qt::CaseInsensitive);
    QString number = ext < 0 ? APhone : APhone.left(ext);
    number.remove(QLatin1Char(' '));
    if (ext >= 0)
        number += QLatin1Char(' ') + APhone.mid(ext);
    QString out;
    for (QChar c : FormatPhone(number))
        if (c.isDigit())
            out += c;
        else if (c == u')')
            out += u' ';
    return out;
}

// Returns the column for the "X", or 0 for no mark. A matching key wins at once, while "*" is just
// remembered until the rules run out. With "M=42|F=47" the value "f" gives 47 and an empty value
// gives 0; with "W=35|*=41" both "A" and an empty value give 41.
int MarkColumn(const QString &AValue, const char *AMarks)
{
    int fallback = 0;
    for (const QString &rule : QString::fromLatin1(AMarks).split(QLatin1Char('|'))) {
        const QString key = rule.section(QLatin1Char('='), 0, 0);
        const int column = rule.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("*"))
            fallback = column;
        else if (key.compare(AValue.trimmed(), Qt::CaseInsensitive) == 0)
            return column;
    }
    return fallback;
}

// Turns a cell's field into the text to put on the line. The date kinds go back to the field
// through DateText instead of using the string value, since they need the date itself.
QString CellText(TDataSet *ARow, const TCell &ACell)
{
    const QString value = Field(ARow, ACell.Field);
    switch (ACell.Kind) {
    case K::Text: return Padded(value, ACell.Width);
    case K::Cut: return ACell.Width > 0 ? value.left(ACell.Width) : value;
    case K::ShortDate: return DateText(ARow, ACell.Field, QStringLiteral("mm dd yy"), 8);
    case K::LongDate: return DateText(ARow, ACell.Field, QStringLiteral("mm dd yyyy"), 10);
    case K::SlashedText: return Padded(DateText(ARow, ACell.Field, QStringLiteral("mm/dd/yy"), 0), ACell.Width);
    case K::Joined: return Padded(JoinedLines(value), ACell.Width);
    case K::JoinedCut: return JoinedLines(value).left(ACell.Width);
    case K::Zip: return Padded(TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(value, false), ACell.Width);
    case K::OfficeZip: return Padded(TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(value, true), ACell.Width);
    case K::Phone: return Padded(PhoneText(value), ACell.Width);
    case K::PhoneCut: return PhoneText(value).left(ACell.Width);
    // Fill places the "X" itself, because a mark needs a column rather than a text.
    case K::Mark: return QString();
    }
    return QString();
}

// A template so that the tables can be passed as plain arrays with their size known to the loop.
// ALines must already hold as many lines as the highest Line among the cells not skipped. Cells
// are written in table order, so where two overlap the later one stays.
template <class Cells>
void Fill(QStringList &ALines, TDataSet *ARow, const Cells &ACells, const std::set<int> &ASkip = {})
{
    for (const TCell &cell : ACells) {
        if (ASkip.count(cell.Line))
            continue;
        QString &line = ALines[cell.Line - 1];
        if (cell.Kind == K::Mark) {
            // Column 0 means that no rule matched and there is no "*" rule; the line then stays as
            // it is.
            if (const int column = MarkColumn(Field(ARow, cell.Field), cell.Marks))
                Put(line, column, QStringLiteral("X"));
        } else {
            Put(line, cell.Column, CellText(ARow, cell));
        }
    }
}

// "0.00", "125.50", "12.00": the amount with at least two decimals.
QString AmountText(const Currency &AValue)
{
    // Handled first so that a zero amount reads "0.00" however the currency type writes it.
    if (AValue.IsZero())
        return QStringLiteral("0.00");
    QString text = AValue.ToString();
    // The distance from the dot to the end tells how many decimals there are: in "125.5" the size
    // is 5 and the dot is at 3, the difference of 2 means one decimal, and a "0" is added. Without
    // a dot ".00" is added, and further decimals are kept.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        text += QStringLiteral(".00");
    else if (text.size() - dot == 2)
        text += QLatin1Char('0');
    return text;
}

// Returns exactly AWidth characters, so that the decimals of the amounts line up: "125.50" in 9
// columns gets three leading blanks. A longer text keeps its last AWidth characters.
QString RightAmount(const Currency &AValue, int AWidth)
{
    const QString text = AmountText(AValue);
    return text.size() > AWidth ? text.right(AWidth) : text.rightJustified(AWidth, u' ');
}

// The identifier follows the name in brackets, as in "NAME (123)", and is left out together with
// the brackets when blank.
QString PayorName(TDataSet *ARow)
{
    QString name = Field(ARow, "PAYOR_NAME");
    const QString id = Field(ARow, "PAYOR_IDENTIFIER").trimmed();
    if (!id.isEmpty())
        name += QStringLiteral(" (%1)").arg(id);
    return name.trimmed();
}

QStringList StreetLines(const QString &AStreet)
{
    const QString street = AStreet.trimmed();
    // Splitting an empty text would give one empty line, which the callers would count as a street
    // line; hence the empty list.
    return street.isEmpty() ? QStringList() : street.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// Lines 1 to 5 of the legacy form: name, street lines and the city line.
void LegacyPayorBlock(QStringList &ALines, TDataSet *ARow)
{
    if (Field(ARow, "NO_PAYORINFO") == QLatin1String("Y"))
        return;
    // The block has room for five lines, so the name and at most four street lines are kept.
    QStringList block = QStringList{PayorName(ARow)} + StreetLines(Field(ARow, "PAYOR_STREET"));
    block = block.mid(0, 5);
    QString city = Field(ARow, "PAYOR_CITY");
    // The separators depend on what is already there, so a missing city does not leave a leading
    // comma or blank before the region or the postal code.
    if (const QString region = Field(ARow, "PAYOR_REGIONCODE"); !region.isEmpty())
        city += (city.isEmpty() ? QString() : QStringLiteral(", ")) + region;
    if (const QString zip = Field(ARow, "PAYOR_POSTALCODE"); !zip.isEmpty())
        city += (city.isEmpty() ? QString() : QStringLiteral(" ")) + TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(zip, false);
    city = city.trimmed();
    if (block.size() == 5)
        block[4] += QLatin1Char(' ') + city;
    else
        block << city;
    for (int i = 0; i < block.size(); ++i)
        Put(ALines[i], 42, block.at(i));
}

// Box 19: the tracking number, or the prefix and the last doctor visit.
QString Box19(TDataSet *ARow)
{
    // A tracking number replaces the whole box; the prefix and the date are used just when it is
    // blank.
    const QString tracking = Field(ARow, "MEDICARE_TRACKING_NUMBER").trimmed().left(48);
    if (!tracking.isEmpty())
        return tracking;
    const QString format = Field(ARow, "DATEFORMAT_IN_BOX19").trimmed();
    const QDate visit = ARow->FieldByName(QStringLiteral("LAST_DOCTOR_VISIT"))->AsDateTime().date();
    QString date;
    // An empty format falls back to mm/dd/yy, while "NA" means no date at all. The prefix is then
    // printed alone.
    if (HasDate(visit) && format != QLatin1String("NA"))
        date = FieldFormat::FormatDateTime(format.isEmpty() ? QStringLiteral("mm/dd/yy") : format, QDateTime(visit, QTime()));
    // No blank is added between the two parts, so one that is wanted has to be part of the prefix
    // text.
    return Field(ARow, "PREFIX_TEXT").left(38) + date;
}

void Signatures(QStringList &ALines, TDataSet *ARow)
{
    const QString signature = QStringLiteral("SIGNATURE ON FILE");
    Put(ALines[28], 7, Padded(signature, 30));
    // The second signature is written for an exact "N"; an empty value leaves it out.
    if (Field(ARow, "PAYMENT_TO_CLIENT") == QLatin1String("N"))
        Put(ALines[28], 57, signature);
}

// Name, street and city lines of an office, in AWidth columns.
QStringList LegacyOfficeBlock(TDataSet *ARow, const QString &APrefix, int AWidth)
{
    auto field = [&](const char *AName) { return ARow->FieldByName(APrefix + QLatin1String(AName))->AsString(); };
    QStringList lines = StreetLines(field("_STREET"));
    // From the second street line on, the text is joined into one line, leaving at most two street
    // lines.
    if (lines.size() >= 3)
        lines = QStringList{lines.at(0), lines.mid(1).join(QLatin1Char(' '))};
    if (const QString name = field("_NAME"); !name.isEmpty())
        lines.prepend(name);
    const QString city = QStringLiteral("%1, %2 %3").arg(field("_CITY"), field("_REGIONCODE"),
                                                          TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(field("_POSTALCODE"), true));
    // Three entries here mean a name and two street lines, so the city has to share the last one.
    // The street gives way: in 26 columns "Austin, TX 78701" takes 16, and 26 - 16 - 1 leaves 9
    // characters of the street before the blank and the city.
    if (lines.size() == 3)
        lines[2] = lines.at(2).left(std::max(0, AWidth - int(city.size()) - 1)).trimmed() + QLatin1Char(' ') + city;
    else
        lines << city;
    while (lines.size() < 3)
        lines << QString();
    return lines.mid(0, 3);
}

void PutOffices(QStringList &AFooter, const QStringList &AService, const QStringList &ABilling)
{
    for (int i = 0; i < 3; ++i) {
        Put(AFooter[3 + i], 24, Padded(AService.at(i), 26));
        Put(AFooter[3 + i], 51, ABilling.at(i).left(28));
    }
}

void PutTotals(QStringList &AFooter, const TKalmoraEHCFAInvoiceBaseStyle::TPageTotals &ATotals, bool ABalance)
{
    Put(AFooter[1], 51, RightAmount(ATotals.Charges, 9));
    Put(AFooter[1], 60, RightAmount(ATotals.Payments, 10));
    if (ABalance)
        Put(AFooter[1], 70, RightAmount(ATotals.Balance, 9));
}

void SigningDate(QStringList &AFooter, TDataSet *ARow)
{
    if (Field(ARow, "INCLUDE_SIGNED_DATE") == QLatin1String("Y"))
        Put(AFooter[6], 14, DateText(ARow, "INVOICE_DATE", QStringLiteral("mm/dd/yy"), 0));
}

// Bit 1, 2, 4, 8 of the pointer set as the digits 1 to 4.
QString PointerDigits(int APointers)
{
    QString digits;
    // Bits above the fourth are ignored. The value 5 is 1 + 4, so bits 0 and 2 are set and the
    // result is "13".
    for (int bit = 0; bit < 4; ++bit)
        if (APointers & (1 << bit))
            digits += QChar(u'1' + bit);
    return digits;
}
} // namespace KalmoraInvoiceStylesUSEBillLocal

// --------------------------------------------------------------- the file

bool TKalmoraEHCFAInvoiceBaseStyle::Prepared() const
{
    std::unique_ptr<TDataSet> setting(KalmoraCustomResources->OpenQuery(
        QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("USER_INVOICESETTING"),
        {QStringLiteral("UserID"), QStringLiteral("SettingID")},
        {KalmoraCustomResources->User() ? KalmoraCustomResources->User()->ID() : 0, InvoiceSetting()}));
    if (!setting)
        return false;
    setting->First();
    const QString suppress = setting->FieldByName(QStringLiteral("SUPPRESS_SUBMISSION_EREPORT"))->AsString().trimmed().toUpper();
    return !(suppress == QLatin1String("Y") || suppress == QLatin1String("T"));
}

// Walks through the rows once and returns the pages one after another. AClaims receives the number
// of invoices, not of pages: an invoice with 13 rows gives three pages of 6, 6 and 1 rows and
// counts once.
QStringList TKalmoraEHCFAInvoiceBaseStyle::BuildLines(TDataSet *ARows, int &AClaims) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    QStringList lines;
    AClaims = 0;
    // Zero means that no page is open yet; it keeps the first row from closing a page and an empty
    // dataset from getting a footer.
    int invoice = 0;
    int placed = 0;
    TPageTotals totals;
    auto closePage = [&](TDataSet *ARow) {
        for (int i = placed % ServiceLinesPerPage == 0 ? ServiceLinesPerPage : placed % ServiceLinesPerPage;
             i < ServiceLinesPerPage; ++i)
            lines << QString() << QString();
        lines << PageFooter(ARow, totals);
    };
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        const int number = ARows->FieldByName(QStringLiteral("INVOICE_NUMBER"))->AsInteger();
        // A new page starts with a new invoice or once six rows are on the page. On the first row
        // placed is 0, so the header is written there too.
        if (number != invoice || placed % ServiceLinesPerPage == 0) {
            if (invoice > 0) {
                // The footer of the open page comes from its last row.
                ARows->Prior();
                closePage(ARows);
                // Returns to the row that starts the new page, undoing the step back made for the
                // footer.
                ARows->Next();
            }
            if (number != invoice) {
                placed = 0;
                ++AClaims;
            }
            // Totals belong to one page, so they start again on a continuation page of the same
            // invoice as well.
            totals = TPageTotals();
            lines << PageHeader(ARows);
            invoice = number;
        }
        lines << ServiceLine(ARows);
        ++placed;
        totals.Charges += ARows->FieldByName(QStringLiteral("SERVICE_CHARGE"))->AsCurrency();
        totals.Payments += ARows->FieldByName(QStringLiteral("PAID_AMOUNT"))->AsCurrency();
        totals.Balance += ARows->FieldByName(QStringLiteral("BALANCE_DUE"))->AsCurrency();
    }
    if (invoice > 0) {
        // The loop has run past the end, so the cursor goes back to the last row to give the final
        // footer its values.
        ARows->Last();
        closePage(ARows);
    }
    return lines;
}

// Saves the lines and returns the full path. A blank folder setting falls back to
// GetInvoiceFolder, and a failure is raised as an exception rather than returned.
QString TKalmoraEHCFAInvoiceBaseStyle::WriteFile(const QString &AFolder, const QStringList &ALines) const
{
    QString folder = AFolder.trimmed().isEmpty() ? GetInvoiceFolder() : AFolder.trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // mkpath also succeeds when the folder already exists, so a failure here means it could not be
    // made.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // The time down to the second is part of the name, which keeps the files of separate runs
    // apart.
    const QString path = folder + FilePrefix() +
                         FieldFormat::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), QDateTime::currentDateTime()) +
                         QStringLiteral(".TXT");
    QString text;
    for (const QString &line : ALines) {
        QString trimmed = line;
        // Removes the blanks that padded cells leave at the end of a line. Leading and inner
        // blanks stay, as they hold the columns.
        while (!trimmed.isEmpty() && trimmed.back() == u' ')
            trimmed.chop(1);
        text += trimmed + QStringLiteral("\r\n");
    }
    QFile file(path);
    // QFile buffers what is written, so a full disk may show up no earlier than the flush; that is
    // why its result is checked too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(TEncoding::ANSI()->GetBytes(text)) < 0 || !file.flush())
        throw Exception(QStringLiteral("Cannot create the file \"%1\".").arg(path));
    return path;
}

// Fills ADataSets and AParameters for the report and, when printing, writes the file as well. The
// result is an empty string on each path that returns; trouble with the claims or the file is
// raised as an exception.
QString TKalmoraEHCFAInvoiceBaseStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    const QString invoice = QLatin1String(KalmoraServiceNames::Invoice);
    TKalmoraInvoiceStyle::Process(ADataSets, AParameters);
    std::unique_ptr<TDataSet> settings(OpenQuery(lookup, QStringLiteral("HCFASettings"), {QStringLiteral("UserID")},
                                                 {KalmoraCustomResources->User() ? KalmoraCustomResources->User()->ID() : 0}));
    // Without settings it stops here, with nothing added beyond what the inherited Process did.
    if (!settings)
        return QString();
    settings->First();
    AddOffsets(settings.get(), AParameters);
    const QString folder = settings->FieldByName(QStringLiteral("SAVE_LOCATION"))->AsString();
    const QString suppress = settings->FieldByName(QStringLiteral("SUPPRESS_SUBMISSION_EREPORT"))->AsString();
    const QString preview = settings->FieldByName(QStringLiteral("EPREVIEW_TYPE"))->AsString();
    // The values needed later have been copied into strings, so the settings query can be released
    // before the claims are read.
    settings.reset();
    const bool printing = OperationMode() == TKalmoraOperationMode::imPrinting;
    AParameters->AddStrings(QStringList{QStringLiteral("Preview_Type=") + preview, QStringLiteral("IsEBill=Y"),
                                        QStringLiteral("IsOnPaper=N"),
                                        QStringLiteral("IsPrinting=") + BoolToYN(printing)});
    // The submission rows depend on the mode: printing asks for them when the suppress setting is
    // exactly "N", other modes when the preview type is "D".
    AddSubmission(ADataSets, SubmissionRows(), printing ? suppress == QLatin1String("N") : preview == QLatin1String("D"));

    const QStringList rowParams{QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")};
    const QVariantList rowValues{InvoiceQueueID(), UsingInvoiceStyleID()};
    // Claim rows are needed for printing and designing, and for a preview of type "F". The 2014
    // layout previews them just for a real queue entry, with an ID above 0.
    const bool forms = printing || OperationMode() == TKalmoraOperationMode::imDesigning ||
                       (preview == QLatin1String("F") && (!Edition2014() || InvoiceQueueID() > 0));
    TDataSet *rows = nullptr;
    if (forms && Edition2014()) {
        // The 2014 file is written from the rows as the red form shows them.
        rows = OpenQuery(invoice, ClaimRows(), rowParams, rowValues);
        // Changes each row between Edit and Post, and leaves the cursor past the end; BuildLines
        // starts with First and so does not depend on it. The conditions on rows cover a query
        // that gave no dataset.
        for (rows ? rows->First() : void(); rows && !rows->Eof(); rows->Next()) {
            rows->Edit();
            RewriteClaimRow(rows, true);
            rows->Post();
        }
    } else if (forms) {
        rows = CreateQuery(invoice, ClaimRows(), rowParams, rowValues);
    }
    // An "Invoice" dataset is added in each case: without rows an empty table with the same
    // definition takes its place.
    ADataSets->AddObject(QStringLiteral("Invoice"), rows ? rows : CreateTable(invoice, ClaimRows()));
    AParameters->Add(QStringLiteral("FileName="));
    if (!printing)
        return QString();

    std::unique_ptr<TDataSet> fileRows;
    // Points to the dataset the file is written from without owning it. The 2014 layout shares the
    // rows handed over in ADataSets, while the legacy layout opens its own query, which fileRows
    // releases at the end.
    TDataSet *source = rows;
    if (!Edition2014()) {
        fileRows.reset(OpenQuery(invoice, ClaimRows(), rowParams, rowValues));
        source = fileRows.get();
    }
    // Without the claims there is nothing to write: an empty file reported as
    // created would be taken for a run that was sent.
    if (!source)
        throw Exception(
            QStringLiteral("The claims could not be read from the server, so no HCFA eBill file was created."));
    int claims = 0;
    const QStringList lines = BuildLines(source, claims);
    // BuildLines leaves the cursor at the end, so the rows are rewound; on the 2014 layout the
    // report uses this same dataset.
    source->First();
    const QString path = WriteFile(folder, lines);
    AParameters->Add(QStringLiteral("FileName=") + path);
    KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("HCFA eBill"),
                                        claims == 1 ? QStringLiteral("HCFA eBill has been created successfully!")
                                                    : QStringLiteral("HCFA eBills have been created successfully!"),
                                        QStringLiteral("Please see the file: \"%1\"").arg(path));
    return QString();
}

// ------------------------------------------------------------ legacy layout

QStringList TKalmoraEHCFAInvoiceStyle::PageHeader(TDataSet *ARow) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    // Creates the 41 empty lines up front, since Fill and Put write into existing lines and do not
    // add any.
    QStringList lines(PageHeaderLines);
    LegacyPayorBlock(lines, ARow);
    Fill(lines, ARow, LegacyHeader);
    Signatures(lines, ARow);
    Put(lines[34], 1, Box19(ARow));
    return lines;
}

QStringList TKalmoraEHCFAInvoiceStyle::ServiceLine(TDataSet *ARow) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    QStringList lines(2);
    // The upper line holds the note in columns 1 to 64, the qualifier in 65 and 66, and the
    // provider number from 68. The provider columns differ by one from the 2014 layout.
    Put(lines[0], 1, Padded(ServiceLineNote(ARow, 0), 64));
    Put(lines[0], 65, Padded(Field(ARow, "ID_QUALIFIER_24I"), 2));
    Put(lines[0], 68, Field(ARow, "PROVIDER_ID_NO_24J").left(12));
    Fill(lines, ARow, ServiceLineCells);
    // The field is read as a number here and its bits become digits; the 2014 layout prints the
    // same field as text.
    Put(lines[1], 45, Padded(PointerDigits(ARow->FieldByName(QStringLiteral("DIAGNOSIS_POINTERS"))->AsInteger()), 5));
    // Fits between the pointers, which end at column 49, and the units, which the table puts at
    // 59.
    Put(lines[1], 50, RightAmount(ARow->FieldByName(QStringLiteral("SERVICE_CHARGE"))->AsCurrency(), 8));
    Put(lines[1], 63, Padded(Field(ARow, "EPSDT_24H"), 5));
    Put(lines[1], 68, Field(ARow, "PROVIDER_NPI").left(11));
    return lines;
}

QStringList TKalmoraEHCFAInvoiceStyle::PageFooter(TDataSet *ARow, const TPageTotals &ATotals) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    // The footer has ten lines; BuildLines counts on that for the page length. The widths of 26
    // and 28 passed below match the ones PutOffices cuts to.
    QStringList lines(10);
    Fill(lines, ARow, FooterCells);
    PutTotals(lines, ATotals, true);
    PutOffices(lines, LegacyOfficeBlock(ARow, QStringLiteral("SERVICEOFFICE"), 26),
               LegacyOfficeBlock(ARow, QStringLiteral("BILLINGOFFICE"), 28));
    SigningDate(lines, ARow);
    return lines;
}

// -------------------------------------------------------------- 2014 layout

QStringList TKalmoraEHCFA2InvoiceStyle::PageHeader(TDataSet *ARow) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    QStringList lines(PageHeaderLines);
    // The payor's block, as on the legacy layout, stays empty for a payor
    // that wants no payor information on its forms.
    if (Field(ARow, "NO_PAYORINFO") != QLatin1String("Y")) {
        const QStringList street = StreetLines(Field(ARow, "PAYOR_STREET"));
        Put(lines[0], 42, PayorName(ARow));
        if (!street.isEmpty()) {
            Put(lines[1], 42, street.at(0).trimmed());
            Put(lines[2], 42, JoinedLines(street.mid(1).join(QLatin1Char('\n'))));
        }
        QStringList city;
        // Empty parts are skipped, so no double blanks appear between the others.
        for (const char *part : {"PAYOR_CITY", "PAYOR_REGIONCODE", "PAYOR_POSTALCODE"})
            if (const QString text = Field(ARow, part); !text.isEmpty())
                city << text;
        Put(lines[3], 42, city.join(QLatin1Char(' ')).trimmed());
    }
    // The legacy table goes first without the lines that differ, then the 2014 cells fill those
    // lines.
    Fill(lines, ARow, LegacyHeader, Header2014Lines);
    Fill(lines, ARow, Header2014);
    Signatures(lines, ARow);
    Put(lines[32], 1, Padded(Field(ARow, "PHYSICIAN_PREFIX") + QLatin1Char(' ') + Field(ARow, "PHYSICIAN_DISPLAYNAME").trimmed(), 23));
    Put(lines[34], 1, Box19(ARow));

    // Boxes 14 and 15.
    QString boxes;
    const QDate injury = ARow->FieldByName(QStringLiteral("INJURY_DATE"))->AsDateTime().date();
    // The injury date is shown when its flag is "Y" or when no cause of injury is given. The text
    // is 20 characters long: the date in columns 2 to 9 and "431" in 18 to 20.
    if (HasDate(injury) && (Field(ARow, "BOX14_INJURYDATE") == QLatin1String("Y") || Field(ARow, "CAUSE_OF_INJURY").isEmpty()))
        boxes = QLatin1Char(' ') + DateText(ARow, "INJURY_DATE", QStringLiteral("mm dd yy"), 8) + QString(8, u' ') +
                QStringLiteral("431");
    // Padding to 31 first keeps this part in place whether or not the injury date was written: the
    // qualifier takes columns 32 to 36 and its date starts at 37. A qualifier of 0 leaves the part
    // out.
    if (const int qualifier = ARow->FieldByName(QStringLiteral("BOX15_OTHER_DATE_QUAL"))->AsInteger(); qualifier > 0)
        boxes = Padded(boxes, 31) + Padded(QString::number(qualifier), 5) +
                DateText(ARow, "BOX15_OTHER_DATE", QStringLiteral("mm dd yy"), 8);
    lines[30] = boxes;
    return lines;
}

QStringList TKalmoraEHCFA2InvoiceStyle::ServiceLine(TDataSet *ARow) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    // Chooses the place of EPSDT_24H: with "Y" it goes on the upper line in columns 63 and 64,
    // otherwise on the lower line in 63 to 67. The other place is filled with blanks.
    const bool epsdt = Field(ARow, "IS_EPSDT") == QLatin1String("Y");
    QStringList lines(2);
    Put(lines[0], 1, Padded(Field(ARow, "FEE_DESCRIPTION"), 62));
    Put(lines[0], 63, epsdt ? Padded(Field(ARow, "EPSDT_24H"), 2) : QStringLiteral("  "));
    Put(lines[0], 66, Padded(Field(ARow, "ID_QUALIFIER_24I"), 2));
    Put(lines[0], 69, Field(ARow, "PROVIDER_ID_NO_24J").left(12));
    Fill(lines, ARow, ServiceLineCells);
    Put(lines[1], 45, Padded(Field(ARow, "DIAGNOSIS_POINTERS"), 5));
    Put(lines[1], 50, RightAmount(ARow->FieldByName(QStringLiteral("SERVICE_CHARGE"))->AsCurrency(), 8));
    Put(lines[1], 63, epsdt ? QString(5, u' ') : Padded(Field(ARow, "EPSDT_24H"), 5));
    Put(lines[1], 69, Field(ARow, "PROVIDER_NPI").left(11));
    return lines;
}

QStringList TKalmoraEHCFA2InvoiceStyle::PageFooter(TDataSet *ARow, const TPageTotals &ATotals) const
{
    using namespace KalmoraInvoiceStylesUSEBillLocal;
    QStringList lines(10);
    Fill(lines, ARow, FooterCells);
    // The balance is printed just when its setting is "Y"; charges and payments are printed
    // regardless.
    PutTotals(lines, ATotals, Field(ARow, "HCFA_ENABLE_BOX30") == QLatin1String("Y"));
    // Builds the three lines PutOffices expects, each with a fixed role. An empty name leaves its
    // line blank, where the legacy block would move the street up.
    auto office = [ARow](const QString &APrefix) {
        auto field = [&](const char *AName) { return ARow->FieldByName(APrefix + QLatin1String(AName))->AsString(); };
        return QStringList{field("_NAME"), FormatAddressLines(field("_STREET"), 1),
                           QStringLiteral("%1 %2 %3").arg(field("_CITY"), field("_REGIONCODE"), field("_POSTALCODE"))};
    };
    PutOffices(lines, office(QStringLiteral("SERVICEOFFICE")), office(QStringLiteral("BILLINGOFFICE")));
    SigningDate(lines, ARow);
    return lines;
}
