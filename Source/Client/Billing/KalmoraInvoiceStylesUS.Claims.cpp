// The 837P claim files: value rules, the row walk shared by both versions,
// the 5010 segments, and how the file is named, written and delivered.
#include "Billing/KalmoraInvoiceStylesUS.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "KalmoraOutsideCall.h"
#include "KalmoraUtils.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <unordered_map>

namespace KalmoraInvoiceStylesUSClaimsLocal {
using W = TKalmoraX12Writer;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);

// The clock is read through a seam, with the computer's time as the ordinary answer, so a test can
// fix the moment. The envelope segments and the automatic file name take their time from here.
QDateTime Now()
{
    return Seams::Call(KalmoraClaimFileSeams::Clock, [] { return QDateTime::currentDateTime(); });
}

// The patterns follow the FieldFormat notation, where "nn" is minutes and "mm" is the month:
// "hhnn" gives 1425 for 14:25, and "hhmm" would put the month there.
QString Stamp(const char *AFormat, const QDateTime &AWhen)
{
    return FieldFormat::FormatDateTime(QString::fromLatin1(AFormat), AWhen);
}

// With nobody logged on the settings are asked for user 0.
int UserID()
{
    return KalmoraCustomResources->User() ? KalmoraCustomResources->User()->ID() : 0;
}

// One claim row read by field name. Texts are made safe as elements; the
// server's ready-made segment texts are read with Raw.
class TClaimRow
{
public:
    // The rows' fields are looked up once per name, not once per value.
    using TFields = std::unordered_map<const char *, TField *>;
    // The row holds no values; it reads through the dataset's cursor, so it is valid only while
    // the dataset stands on that row. The field map is shared by the rows of one walk and belongs
    // to one dataset, because it keeps that dataset's field pointers. Each walk therefore declares
    // its own map.
    TClaimRow(TDataSet *ARow, TFields &AFields) : FRow(ARow), FFields(&AFields) {}
    // Whether the rows have the field (the 4010 rows lack the 5010 ones).
    bool Has(const char *AField) const { return FRow->FindField(QLatin1String(AField)) != nullptr; }
    // Raw keeps separators intact, so it is used for comparing codes, for lists that are split
    // here and for ready-made segments. A text that goes into a single element has to be read with
    // S, T or Cut instead.
    QString Raw(const char *AField) const { return Field(AField)->AsString(); }
    QString S(const char *AField) const { return W::Value(Raw(AField)); }
    QString T(const char *AField) const { return S(AField).trimmed(); }
    QString Cut(const char *AField, int ALength) const { return TKalmora837PInvoiceStyle::TrimCut(S(AField), ALength); }
    bool Y(const char *AField) const { return YNToBool(Raw(AField)); }
    // The typed readers test for null first and give a neutral value, an invalid date, false, 0 or
    // a zero amount, so the segment code can decide by value and needs no null checks of its own.
    QDateTime When(const char *AField) const { return Field(AField)->IsNull() ? QDateTime() : Field(AField)->AsDateTime(); }
    bool B(const char *AField) const { return !Field(AField)->IsNull() && Field(AField)->AsBoolean(); }
    int I(const char *AField) const { return Field(AField)->IsNull() ? 0 : Field(AField)->AsInteger(); }
    Currency C(const char *AField) const { return Field(AField)->IsNull() ? Currency() : Field(AField)->AsCurrency(); }
    QString Amount(const char *AField, bool ADropLeadingZero = false) const
    {
        return TKalmora837PInvoiceStyle::FormatAmount(ADropLeadingZero, C(AField));
    }
    // A null date gives an empty text, and so does a zero date through FormatDate; the segment
    // code tests for that text to leave a date segment out.
    QString Date(const char *AField) const
    {
        return Field(AField)->IsNull() ? QString() : TKalmora837PInvoiceStyle::FormatDate(Field(AField)->AsDate());
    }
    QStringList Street(const char *AField) const { return TKalmora837PInvoiceStyle::FormatStreet(S(AField)); }
    QStringList CityStateZip(const char *ACity, const char *AState, const char *APostal) const
    {
        return TKalmora837PInvoiceStyle::FormatCityStateZip(S(ACity), S(AState), S(APostal));
    }

private:
    // The map is keyed by the address of the name, not by its letters. That is quick and works
    // because the names are string literals that live as long as the program; the same name at
    // another address just adds a second entry for the same field. Names built at run time must
    // not be passed.
    TField *Field(const char *AName) const
    {
        auto found = FFields->find(AName);
        if (found == FFields->end())
            found = FFields->emplace(AName, FRow->FieldByName(QLatin1String(AName))).first;
        return found->second;
    }
    TDataSet *FRow;
    TFields *FFields;
};

// Trimmed after the cut, since position 55 may fall right behind a space.
QString Line(const QString &AStreetLine)
{
    return AStreetLine.left(55).trimmed();
}

// A street cut at its first separator into the two N3 elements.
QStringList SplitStreet(const QString &AText, QChar ASeparator)
{
    // Callers have checked that the separator occurs, so the position is not -1. "12 Main St,
    // Suite 4" gives "12 Main St" and "Suite 4". The 55 characters of the second part are counted
    // before trimming, so a space after the comma uses one of them.
    const qsizetype at = AText.indexOf(ASeparator);
    return {AText.left(qMin<qsizetype>(at, 55)).trimmed(), AText.mid(at + 1, 55).trimmed()};
}

// The file text: every segment upper-cased (ASCII letters only).
QString FileText(const W &AWriter)
{
    // Upper-casing happens once on the finished text, so the segment code can pass names in
    // whatever case the server sends them.
    return W::AsciiUpper(AWriter.CompactText());
}

QString Count(qsizetype ANumber)
{
    return QString::number(ANumber);
}
} // namespace KalmoraInvoiceStylesUSClaimsLocal

// ------------------------------------------------------------- value rules

QString TKalmora837PInvoiceStyle::TrimCut(const QString &AText, int ALength)
{
    // A negative length means no limit. The second trim removes a space left at the cut: " Ann Lee
    // " cut to 4 is first "Ann " and then "Ann".
    const QString text = AText.trimmed();
    return ALength >= 0 ? text.left(ALength).trimmed() : text;
}

// Keeps ASCII digits alone, so digits of other scripts are dropped as well. A maximum of 0 means
// no limit: "12-3456789" gives "123456789", and with a maximum of 5 it gives "12345".
QString TKalmora837PInvoiceStyle::DigitsOnly(const QString &AText, int AMax)
{
    QString digits;
    for (QChar c : AText)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return AMax > 0 ? digits.left(AMax) : digits;
}

// Diagnosis codes go out without their point: "ABK:M54.5" becomes "ABK:M545". Separators between
// the codes are left alone, so the text can still be split afterwards.
QString TKalmora837PInvoiceStyle::RemovePeriods(const QString &AText)
{
    return AText.trimmed().remove(QLatin1Char('.'));
}

// 30 December 1899 is day zero of the date type the datasets use, so a date up to then stands for
// no date. The empty answer is what callers test to leave a segment out or to report a missing
// date.
QString TKalmora837PInvoiceStyle::FormatDate(const QDate &ADate)
{
    if (!ADate.isValid() || ADate <= QDate(1899, 12, 30))
        return QString();
    return FieldFormat::FormatDateTime(QStringLiteral("yyyymmdd"), QDateTime(ADate, QTime()));
}

QString TKalmora837PInvoiceStyle::FormatAmount(bool ADropLeadingZero, Currency AAmount)
{
    QString text = AAmount.ToString();
    // The range test protects larger amounts: 10.5 contains "0." too and would turn into "1.5".
    // Within the range 0.5 becomes ".5" and -0.5 becomes "-.5", while a plain "0" has no point and
    // stays.
    if (ADropLeadingZero && AAmount < Currency(1) && AAmount > Currency(-1))
        text.replace(QStringLiteral("0."), QStringLiteral("."));
    return text;
}

// X12 lets empty elements at the end of a segment be left out: "CAS*CO*45*10**" becomes
// "CAS*CO*45*10". A segment terminator at the end would hide the separators, so it has to be taken
// off before the call.
QString TKalmora837PInvoiceStyle::TrimTrailingSeparators(const QString &ASegment)
{
    QString text = ASegment;
    while (text.endsWith(TKalmoraX12Writer::ElementSeparator))
        text.chop(1);
    return text;
}

// Makes one or two N3 elements of at most 55 characters from a street memo. A break between lines
// or the first comma decides where the second element starts. An empty street gives an empty list,
// which N3 turns into a segment with one empty element.
QStringList TKalmora837PInvoiceStyle::FormatStreet(const QString &AStreet)
{
    using namespace KalmoraInvoiceStylesUSClaimsLocal;
    const QString street = AStreet.trimmed();
    if (street.isEmpty())
        return {};
    // CR LF stands first in the pattern so that a pair counts as one break; otherwise an empty
    // line would appear between the two parts.
    const QStringList lines = street.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const QString first = lines.first();
    QStringList parts;
    if (lines.size() > 1) {
        // N3 has room for two elements, so the third and later lines are joined to the second with
        // spaces.
        QString second = lines.mid(1).join(QLatin1Char(' '));
        const qsizetype comma = second.indexOf(QLatin1Char(','));
        // A comma in the later lines moves the dividing point there. "12 Main St" over "Building
        // B, Suite 4" becomes "12 Main St Building B*Suite 4" and is split into "12 Main St
        // Building B" and "Suite 4". Without the comma each line is an element of its own.
        if (comma >= 0)
            second = second.left(comma) + W::ElementSeparator + second.mid(comma + 1).trimmed();
        parts = second.contains(W::ElementSeparator) ? SplitStreet(first + QLatin1Char(' ') + second, W::ElementSeparator)
                                                     : QStringList{Line(first), Line(second)};
    } else if (first.contains(QLatin1Char(','))) {
        parts = SplitStreet(first, QLatin1Char(','));
    } else {
        // Cut like every other N301 so the element stays within its size.
        parts = {Line(first)};
    }
    // "12 Main St," leaves nothing behind the comma; the empty second element is removed so that
    // the segment does not end in a separator.
    if (parts.size() > 1 && parts.constLast().isEmpty())
        parts.removeLast();
    return parts;
}

// Every modifier brings its separator in front, so the text can be appended directly to the
// procedure code. Blank ones are skipped and the rest close up: "25", "", "59" give ":25:59".
QString TKalmora837PInvoiceStyle::FormatModifiers(const QString &AM1, const QString &AM2, const QString &AM3,
                                                  const QString &AM4, bool APad)
{
    QString text;
    int count = 0;
    for (const QString &m : {AM1, AM2, AM3, AM4})
        if (!m.trimmed().isEmpty()) {
            text += TKalmoraX12Writer::ComponentSeparator + TrimCut(m, 2);
            ++count;
        }
    // Padding keeps the places of four modifiers, so that a description added after them is the
    // seventh component. ":25:59" becomes ":25:59::".
    for (; APad && count < 4; ++count)
        text += TKalmoraX12Writer::ComponentSeparator;
    return text;
}

// The parts are positional. When there is a zip the state is sent even if empty, because the zip
// must stay the third element; without a zip the empty parts at the end are left off.
QStringList TKalmora837PInvoiceStyle::FormatCityStateZip(const QString &ACity, const QString &AState,
                                                         const QString &APostal)
{
    const QString city = TrimCut(ACity, 30);
    const QString state = AState.trimmed().left(2);
    const QString zip = PostalDigits(APostal);
    if (!zip.isEmpty())
        return {city, state, zip};
    return state.isEmpty() ? QStringList{city} : QStringList{city, state};
}

// ------------------------------------------------------------- claim check

bool TKalmora837PInvoiceStyle::IsValidNPI(const QString &ANPI)
{
    // Exactly ten characters are required, so callers pass a trimmed text. This test also keeps
    // the access to the tenth digit below within bounds.
    if (ANPI.size() != 10)
        return false;
    for (QChar c : ANPI)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // The check digit of the card issuer's prefix 80840 and the first nine.
    const QString payload = QStringLiteral("80840") + ANPI.left(9);
    int sum = 0;
    // Every second digit is doubled, starting with the one next to the check digit, and a doubled
    // value above 9 loses 9, which equals adding its two digits. For 1234567893 the nine digits
    // add 43 and the prefix 80840 adds 24, giving 67.
    for (qsizetype i = payload.size() - 1, doubled = 1; i >= 0; --i, doubled ^= 1) {
        int digit = payload.at(i).digitValue() * (doubled ? 2 : 1);
        sum += digit > 9 ? digit - 9 : digit;
    }
    // The sum 67 leaves 7, so the check digit is 3. The outer remainder covers a sum that ends in
    // 0, where 10 - 0 has to count as 0.
    return (10 - sum % 10) % 10 == ANPI.at(9).digitValue();
}

namespace KalmoraInvoiceStylesUSClaimsLocal {

// What one claim lacks, each in a sentence the way the eligibility request
// names what it misses.
class TClaimCheck
{
public:
    // One checker serves one claim: the reasons and the diagnosis count add up and are not reset,
    // so CheckClaims makes a new one for each invoice. Claim has to run before Line, which
    // compares its pointers with the diagnoses counted there.
    explicit TClaimCheck(bool A5010) : F5010(A5010) {}
    QStringList Reasons;
    void Claim(const TClaimRow &ARow);
    void Line(const TClaimRow &ARow, int ANumber);

private:
    void Missing(const QString &AValue, const QString &AWhat)
    {
        if (AValue.trimmed().isEmpty())
            Reasons << AWhat + QStringLiteral(" is missing.");
    }
    void Address(const TClaimRow &ARow, const QString &AWho, const char *AStreet, const char *ACity, const char *AState,
                 const char *APostal);
    // ARequired decides just about an empty number; a number that is filled in but fails the check
    // digit is reported in either case.
    void NPI(const QString &AWho, const QString &ANPI, bool ARequired);
    void Parties(const TClaimRow &ARow);
    bool F5010;
    // The number of diagnoses with a code behind their qualifier, set by Claim and used by Line as
    // the highest pointer allowed.
    int FDiagnoses = 0;
};

// Reports every fault of the address instead of stopping at the first, so the user can correct
// them in one go. State and zip give one reason each: missing, or else malformed with the text
// quoted.
void TClaimCheck::Address(const TClaimRow &ARow, const QString &AWho, const char *AStreet, const char *ACity,
                          const char *AState, const char *APostal)
{
    const QString who = AWho + QStringLiteral("'s ");
    Missing(ARow.T(AStreet), who + QStringLiteral("Street"));
    Missing(ARow.T(ACity), who + QStringLiteral("City"));
    const QString state = ARow.T(AState);
    // The state is tested by its form, two letters, and not against a list, so "QQ" passes.
    if (state.isEmpty())
        Reasons << who + QStringLiteral("State is missing.");
    else if (state.size() != 2 || !state.at(0).isLetter() || !state.at(1).isLetter())
        Reasons << who + QStringLiteral("State \"%1\" is not a state's code.").arg(state);
    // The digits are counted after PostalDigits, the same function that writes the zip, so the
    // check judges what would go into the file; the message quotes the text as it was entered.
    const qsizetype digits = TKalmora837PInvoiceStyle::PostalDigits(ARow.S(APostal)).size();
    if (digits == 0)
        Reasons << who + QStringLiteral("Zip Code is missing.");
    else if (digits != 5 && digits != 9)
        Reasons << who + QStringLiteral("Zip Code \"%1\" must have 5 or 9 digits.").arg(ARow.T(APostal));
}

void TClaimCheck::NPI(const QString &AWho, const QString &ANPI, bool ARequired)
{
    if (ANPI.isEmpty()) {
        if (ARequired)
            Reasons << AWho + QStringLiteral(" NPI is missing.");
    } else if (!TKalmora837PInvoiceStyle::IsValidNPI(ANPI)) {
        Reasons << AWho + QStringLiteral(" NPI \"%1\" is not a valid NPI.").arg(ANPI);
    }
}

// The subscriber, and the patient when that is someone else.
void TClaimCheck::Parties(const TClaimRow &ARow)
{
    Missing(ARow.T("INSURED_LASTNAME"), QStringLiteral("Subscriber's Last Name"));
    Missing(ARow.T("INSURED_FIRSTNAME"), QStringLiteral("Subscriber's First Name"));
    Missing(ARow.T("INSURED_IDNUMBER"), QStringLiteral("Policy ID Number"));
    // Relation code 18 says that the subscriber is the patient. The same test in the file writers
    // decides whether a patient level is written, so it has to read the same there and here.
    const bool self = ARow.Raw("INSURED_RELATIONCODE") == QLatin1String("18");
    const QString who = self ? QStringLiteral("Subscriber") : QStringLiteral("Patient");
    if (!self) {
        Missing(ARow.T("CLIENT_LASTNAME"), QStringLiteral("Patient's Last Name"));
        Missing(ARow.T("CLIENT_FIRSTNAME"), QStringLiteral("Patient's First Name"));
    }
    // Address, birthdate and gender are asked of the patient alone. When the subscriber is someone
    // else the writers send just his name and policy number, and a gap in his address does not
    // hold the claim back.
    if (self)
        Address(ARow, who, "INSURED_STREET", "INSURED_CITY", "INSURED_REGIONCODE", "INSURED_POSTALCODE");
    else
        Address(ARow, who, "CLIENT_STREET", "CLIENT_CITY", "CLIENT_REGIONCODE", "CLIENT_POSTALCODE");
    if (ARow.Date(self ? "INSURED_BIRTHDAY" : "CLIENT_BIRTHDAY").isEmpty())
        Reasons << who + QStringLiteral("'s Birthdate is missing.");
    Missing(ARow.T(self ? "INSURED_GENDER" : "CLIENT_GENDER"), who + QStringLiteral("'s Gender"));
}

// Runs on the first row of an invoice, whose claim-level fields stand for the whole claim. Its
// conditions mirror those of the segment writers: what a version does not write is not demanded. A
// changed condition in ClaimProviders or BillingProvider needs the same change here.
void TClaimCheck::Claim(const TClaimRow &ARow)
{
    if (ARow.T("SUBMITTER_ID").isEmpty() || ARow.T("RECEIVER_ID").isEmpty())
        Reasons << QStringLiteral("SenderID and ReceiverID must be set.");
    Missing(ARow.T("PAYOR_NAME"), QStringLiteral("Payor's Name"));
    if (ARow.T("PAYOR_IDENTIFIER").isEmpty())
        Reasons << QStringLiteral("Payor \"%1\" requires a valid Identifier.").arg(ARow.T("PAYOR_NAME"));
    Missing(ARow.T("BILLINGPROVIDER_LASTNAME"), QStringLiteral("Billing Provider's Name"));
    NPI(QStringLiteral("Billing Provider"), ARow.T("BILLINGOFFICE_NPI"), true);
    Address(ARow, QStringLiteral("Billing Provider"), "BILLINGOFFICE_STREET", "BILLINGOFFICE_CITY",
            "BILLINGOFFICE_REGIONCODE", "BILLINGOFFICE_POSTALCODE");
    // The tax ID is judged by its digits, so "12-3456789" counts as nine and passes.
    const QString tax = TKalmora837PInvoiceStyle::DigitsOnly(ARow.S("BILLINGLOCATION_TAXID"), 0);
    if (tax.isEmpty())
        Reasons << QStringLiteral("Billing Provider's Tax ID is missing.");
    else if (tax.size() != 9)
        Reasons << QStringLiteral("Billing Provider's Tax ID \"%1\" must have 9 digits.").arg(ARow.T("BILLINGLOCATION_TAXID"));
    // Only the 5010 file has a pay-to address. As in BillingProvider, a name or a street alone is
    // enough for the loop to be written, and then the whole address is needed.
    if (F5010 && (!ARow.T("PAYTO_NAME").isEmpty() || !ARow.T("PAYTO_STREET").isEmpty()))
        Address(ARow, QStringLiteral("Pay-to Provider"), "PAYTO_STREET", "PAYTO_CITY", "PAYTO_REGIONCODE", "PAYTO_POSTALCODE");
    Parties(ARow);
    Missing(ARow.T("CLIENT_FILENUMBER"), QStringLiteral("Patient Account Number"));
    Missing(ARow.T("SERVICE_PLACE"), QStringLiteral("Place of Service"));
    // The codes come as "qualifier:code" pairs parted by the element separator.
    // "ABK:M54.5*ABF:M54.2" counts 2, a pair without a code counts 0, and an empty text splits
    // into one empty piece that counts 0 as well.
    for (const QString &code : TKalmora837PInvoiceStyle::RemovePeriods(ARow.Raw("HEALTHCARE_CODES")).split(W::ElementSeparator))
        FDiagnoses += code.section(W::ComponentSeparator, 1).trimmed().isEmpty() ? 0 : 1;
    if (FDiagnoses == 0)
        Reasons << QStringLiteral("Diagnosis Code is missing.");
    // The referring provider's number is optional because ClaimProviders can send his billing
    // number in its place; one that is present must still be valid.
    if (ARow.I("PHYSICIAN_ID") > 0)
        NPI(QStringLiteral("Referring Provider"), ARow.T("PHYSICIAN_NPI"), false);
    if (ARow.Y("SHOW_LOOP2310B"))
        NPI(QStringLiteral("Rendering Provider"), ARow.T("RENDERINGPROVIDER_NPI"), false);
    // The facility is written where it is not the billing office (never for
    // a home visit in the older file, nor for a payor that wants it never).
    if (ARow.I("SERVICEOFFICE_ID") != ARow.I("BILLINGOFFICE_ID") && !ARow.Y("EXCLUDE_LOOP2310C") &&
        (F5010 || ARow.Raw("SERVICE_PLACE") != QLatin1String("12"))) {
        // These fields are the ones the NM1*77 loop writes, so an incomplete facility is found
        // before the loop goes into the file.
        Address(ARow, QStringLiteral("Service Facility"), "SERVICEOFFICE_STREET", "SERVICEOFFICE_CITY",
                "SERVICEOFFICE_REGIONCODE", "SERVICEOFFICE_POSTALCODE");
        NPI(QStringLiteral("Service Facility"), ARow.T("SERVICEOFFICE_NPI"), false);
    }
}

// ANumber counts the rows of the claim from 1, like the LX segments of the file, and is put in
// front of each reason so the user can find the line.
void TClaimCheck::Line(const TClaimRow &ARow, int ANumber)
{
    const QString line = QStringLiteral("Line %1: ").arg(ANumber);
    Missing(ARow.T("FEE_CODE"), line + QStringLiteral("Procedure Code"));
    if (ARow.Date("SERVICE_DATE").isEmpty())
        Reasons << line + QStringLiteral("Service Date is missing.");
    if (ARow.I("UNITS_OR_VISITS") <= 0)
        Reasons << line + QStringLiteral("Units must be more than 0.");
    // Each pointer names one of the claim's diagnoses, counted from 1.
    const QString pointers = ARow.Raw("DIAGNOSIS_POINTER").trimmed();
    if (pointers.isEmpty())
        Reasons << line + QStringLiteral("Diagnosis Pointer is missing.");
    for (const QString &pointer : pointers.split(W::ComponentSeparator, Qt::SkipEmptyParts)) {
        bool number = false;
        const int at = pointer.trimmed().toInt(&number);
        // With three diagnoses "1:3" is accepted, while "1:4", "0" and "A" are reported. The break
        // gives one reason per line however many pointers are wrong, as the message quotes the
        // whole pointer text.
        if (!number || at < 1 || at > FDiagnoses) {
            Reasons << line + QStringLiteral("Diagnosis Pointer \"%1\" names no diagnosis of the claim.").arg(pointers);
            break;
        }
    }
    // A line's own rendering provider is named by his NPI, or the line
    // would go out under the claim's.
    if (ARow.Y("SHOW_LOOP2420A"))
        NPI(line + QStringLiteral("Rendering Provider"), ARow.T("PROVIDER_NPI"), true);
    // A treatment location of the line is written only by the 5010 file, so the older version does
    // not ask for its address.
    if (F5010 && ARow.I("TREATMENTLOCATION_ID") > 0)
        Address(ARow, line + QStringLiteral("Service Facility"), "TREATMENTLOCATION_STREET", "TREATMENTLOCATION_CITY",
                "TREATMENTLOCATION_REGIONCODE", "TREATMENTLOCATION_POSTALCODE");
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

// Walks the rows once and groups them by invoice number. The rows of an invoice must follow each
// other, because a change of number is what ends a claim. The answer holds just the claims with at
// least one reason, in row order.
QList<TKalmoraHeldBackClaim> TKalmora837PInvoiceStyle::CheckClaims(TDataSet *ARows) const
{
    using namespace KalmoraInvoiceStylesUSClaimsLocal;
    QList<TKalmoraHeldBackClaim> held;
    TClaimRow::TFields fields;
    // Stays empty until the first row, which tells that row apart from a change of invoice without
    // reserving a special invoice number.
    std::optional<TClaimCheck> check;
    TKalmoraHeldBackClaim claim;
    int line = 0;
    // Files the claim that has just ended. It runs before a new claim starts and once more after
    // the loop, since the last claim has no following row to end it.
    const auto close = [&] {
        if (check && !check->Reasons.isEmpty()) {
            claim.Reasons = check->Reasons;
            held << claim;
        }
    };
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        const TClaimRow row(ARows, fields);
        const qint64 invoice = row.I("INVOICE_NUMBER");
        if (!check || invoice != claim.Invoice) {
            close();
            // The style number decides which version's rules apply, so both styles share this
            // walk.
            check.emplace(StyleNumber() == TKalmora837P5010InvoiceStyle::InvoiceStyle());
            claim = TKalmoraHeldBackClaim();
            claim.Invoice = invoice;
            claim.Client = row.T("CLIENT_LASTNAME") + QStringLiteral(", ") + row.T("CLIENT_FIRSTNAME");
            line = 0;
            check->Claim(row);
        }
        // Runs for the claim's first row too, because each row is a service line and the first
        // also carries the claim's own data.
        check->Line(row, ++line);
    }
    close();
    return held;
}

// Gives the user a sentence per claim under a counting headline. An empty list gives an empty
// text, which the Deliver methods use to decide whether anything is appended to their message.
QString TKalmora837PInvoiceStyle::HeldBackText(const QList<TKalmoraHeldBackClaim> &AClaims)
{
    if (AClaims.isEmpty())
        return QString();
    QStringList lines{AClaims.size() == 1 ? QStringLiteral("1 invoice was held back and is not in the file:")
                                          : QStringLiteral("%1 invoices were held back and are not in the file:").arg(AClaims.size())};
    bool unposted = false;
    for (const TKalmoraHeldBackClaim &claim : AClaims) {
        // An invoice held back before posting has no number of its own yet.
        unposted = unposted || claim.Invoice < 0;
        // Client and reasons are passed to one arg call, which fills both places at once. In
        // separate calls a "%1" inside a name or a quoted field would be taken for a place to
        // fill.
        lines << (claim.Invoice < 0 ? QStringLiteral("%1 (not posted): %2").arg(claim.Client, claim.Reasons.join(QLatin1Char(' ')))
                                    : QStringLiteral("Invoice %1 (%2): %3").arg(claim.Invoice).arg(claim.Client, claim.Reasons.join(QLatin1Char(' '))));
    }
    if (unposted)
        lines << QStringLiteral("What was not posted stays to be invoiced: it comes again in the next run.");
    return lines.join(QStringLiteral("\r\n"));
}

// Builds the first line of the closing message. Success needs both no claim held back and no
// failed upload; otherwise the counts are stated and the word "successfully" is left out.
QString TKalmora837PInvoiceStyle::RunHeadline(const QString &AFile, int ASets, int AHeld, bool ASent, bool AFailed)
{
    const QString done = ASent ? QStringLiteral(" and sent") : AFailed ? QStringLiteral(" but not sent") : QString();
    // Two sets sent give "EDI837P5010A1 invoices have been prepared and sent successfully!"; one
    // set not uploaded gives "EDI837P4010A1 invoice has been prepared successfully!".
    if (AHeld == 0 && !AFailed)
        return QStringLiteral("%1 invoice%2 been prepared%3 successfully!")
            .arg(AFile, ASets >= 2 ? QStringLiteral("s have") : QStringLiteral(" has"), done);
    // Three sets with one claim held back give "3 EDI837P5010A1 invoices have been prepared, 1
    // held back!"; if the upload failed, " but not sent" stands after "prepared".
    QString text = QStringLiteral("%1 %2 invoice%3 been prepared%4")
                       .arg(QString::number(ASets), AFile, ASets == 1 ? QStringLiteral(" has") : QStringLiteral("s have"), done);
    if (AHeld > 0)
        text += QStringLiteral(", %1 held back").arg(AHeld);
    return text + QLatin1Char('!');
}

// Applies the same check to the same row function as Process, without writing a file, so the
// answer matches what Process would leave out of these rows. Queue and batch numbers must be set
// first; when no dataset comes back the list is empty.
QList<TKalmoraHeldBackClaim> TKalmora837PInvoiceStyle::UnsendableClaims()
{
    std::unique_ptr<TDataSet> rows(OpenQuery(QLatin1String(KalmoraServiceNames::Invoice), ClaimRows(),
                                             {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                             {InvoiceQueueID(), BatchID()}));
    return rows ? CheckClaims(rows.get()) : QList<TKalmoraHeldBackClaim>();
}

// ------------------------------------------------------------- row walk

namespace KalmoraInvoiceStylesUSClaimsLocal {

// The versions' segments around the walk both share: envelope values from
// the first and last rows, one transaction set per invoice.
class TClaimFile
{
public:
    // The version's ISA11 and ISA12 and its GS08.
    TClaimFile(const QString &ARepetition, const QString &AIsaVersion, const char *AGuide)
        : FRepetition(ARepetition), FIsaVersion(AIsaVersion), FGuide(AGuide)
    {
    }
    // Build owns the order of the envelope and of the claims, and the derived classes add the
    // segments of their version through the five hooks. They all write to FOut, so the order of
    // the calls is the order of the file.
    virtual ~TClaimFile() = default;
    // ASets receives the number of transaction sets written; 0 goes with an empty text and means
    // that no file should be made.
    QString Build(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut);

protected:
    virtual void SetHeader(const TClaimRow &ARow) = 0;
    virtual void ClaimInfo(const TClaimRow &ARow) = 0;
    virtual void ClaimProviders(const TClaimRow &ARow) = 0;
    virtual void OtherPayer(const TClaimRow &ARow) = 0;
    virtual void ServiceLine(const TClaimRow &ARow) = 0;
    void N3(const QStringList &AStreet);
    void N4(const QStringList &AElements) { FOut.Add(QStringList{QStringLiteral("N4")} + AElements); }
    // LX: the claim's service lines count from 1, whatever their rows' IDs.
    void LineNumber() { FOut.Add({QStringLiteral("LX"), Count(++FLine)}); }
    // Shared by Build and the hooks of the derived class. The segment count of a set is taken from
    // it, so segments must not be collected elsewhere.
    W FOut;

private:
    void Isa(const TClaimRow &ARow);
    void Gs(const TClaimRow &ARow);
    // Claim information, providers and then the other payer's loop, which is written only for a
    // second payer on file. The order is fixed by the claim format; Build adds the service lines
    // after it.
    void Claim(const TClaimRow &ARow)
    {
        ClaimInfo(ARow);
        ClaimProviders(ARow);
        if (ARow.Y("ANOTHERPAYOR_ONFILE"))
            OtherPayer(ARow);
    }
    void CloseSet();
    QString FRepetition, FIsaVersion;
    // Keeps the pointer and not a copy, so the constructor has to be given a string literal.
    const char *FGuide;
    // The number of segments before the current ST, from which CloseSet works out how many the set
    // has.
    qsizetype FSetStart = 0;
    qint64 FOpenInvoice = 0;
    int FLine = 0;
};

// Goes through the rows once. The first kept row opens the envelope, a new invoice number closes
// one set and opens the next, and each kept row adds a service line. The rows of an invoice must
// stand together, or it would get two sets with the same control number.
QString TClaimFile::Build(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut)
{
    ASets = 0;
    FOut.Clear();
    TClaimRow::TFields fields;
    bool open = false;
    QString group;
    qint64 interchange = 0;
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        const TClaimRow row(ARows, fields);
        const qint64 invoice = row.I("INVOICE_NUMBER");
        // Skipped before anything is opened, so a file whose claims are all left out has no
        // envelope and the answer is empty. It also keeps the left-out claims from supplying the
        // envelope's values.
        if (ALeftOut.contains(invoice))
            continue;
        if (!open) {
            Isa(row);
            Gs(row);
        }
        if (!open || invoice != FOpenInvoice) {
            if (open)
                CloseSet();
            ++ASets;
            // Taken before SetHeader adds the ST segment, so that ST is counted.
            FSetStart = FOut.Count();
            FOpenInvoice = invoice;
            // LX numbers start again at 1 in each claim.
            FLine = 0;
            open = true;
            SetHeader(row);
            Claim(row);
        }
        ServiceLine(row);
        // The trailer repeats the control numbers of the header. The header takes them from the
        // first kept row and the trailer from the last, so the rows of a file must carry the same
        // numbers.
        group = row.T("GROUP_CONTROLNUMBER");
        interchange = row.I("INTERCHANGE_CONTROLNUMBER");
    }
    if (!open)
        return QString();
    CloseSet();
    // GE holds the number of sets, and IEA always says 1 because one functional group is written
    // per file.
    FOut.Add({QStringLiteral("GE"), Count(ASets), group});
    FOut.Add({QStringLiteral("IEA"), QStringLiteral("1"), W::InterchangeNumber(interchange)});
    return FileText(FOut);
}

void TClaimFile::CloseSet()
{
    // The count covers ST to SE, and SE itself is not yet added, hence the 1: with 30 segments
    // since the start it writes 31. The control number is formatted like the one in ST, as the two
    // must be equal.
    FOut.Add({QStringLiteral("SE"), Count(FOut.SegmentsSince(FSetStart) + 1),
              TKalmora837PInvoiceStyle::FormatControlNumber(FOpenInvoice)});
}

void TClaimFile::Isa(const TClaimRow &ARow)
{
    // Read once, so that date and time belong to the same moment even at midnight.
    const QDateTime now = Now();
    // ISA is the one segment with fixed widths, because a reader finds the separators by their
    // position. The values are therefore fitted with Fixed and blanks are kept. Its date has six
    // digits, the one in GS eight.
    FOut.Add({QStringLiteral("ISA"), QStringLiteral("00"), QString(10, QLatin1Char(' ')),
              W::Fixed(ARow.S("SECURITY_INFO_QUALIFIER"), 2), W::Fixed(ARow.S("SECURITY_INFO"), 10),
              W::Fixed(ARow.S("SENDER_QUALIFIER"), 2), W::Fixed(ARow.S("SENDER_CODE"), 15),
              W::Fixed(ARow.S("RECEIVER_QUALIFIER"), 2), W::Fixed(ARow.S("RECEIVER_CODE"), 15), Stamp("yymmdd", now),
              Stamp("hhnn", now), FRepetition, FIsaVersion, W::InterchangeNumber(ARow.I("INTERCHANGE_CONTROLNUMBER")),
              QStringLiteral("1"), ARow.S("RUNNING_MODE"), QString(W::ComponentSeparator)});
}

void TClaimFile::Gs(const TClaimRow &ARow)
{
    // The group control number is the text that GE repeats at the end. The last element names the
    // version's guide, the value given to the constructor.
    const QDateTime now = Now();
    FOut.Add({QStringLiteral("GS"), QStringLiteral("HC"), ARow.S("SENDER_DUNS"), ARow.S("RECEIVER_DUNS"),
              Stamp("yyyymmdd", now), Stamp("hhnn", now), ARow.T("GROUP_CONTROLNUMBER"), QStringLiteral("X"),
              QString::fromLatin1(FGuide)});
}

void TClaimFile::N3(const QStringList &AStreet)
{
    // An empty street still gives an N3 segment with one empty element, so the segment keeps its
    // place in the loop.
    FOut.Add(QStringList{QStringLiteral("N3")} + (AStreet.isEmpty() ? QStringList{QString()} : AStreet));
}

// The procedure composite of SV1 and SVD.
QString Procedure(const TClaimRow &ARow, bool APad, bool ADescription)
{
    // Without padding, code 99213 with modifier 25 gives "HC:99213:25", which is the form the
    // older file uses.
    QString text = QStringLiteral("HC:") + ARow.T("FEE_CODE") +
                   TKalmora837PInvoiceStyle::FormatModifiers(ARow.S("MODIFIER_1"), ARow.S("MODIFIER_2"),
                                                             ARow.S("MODIFIER_3"), ARow.S("MODIFIER_4"), APad);
    if (!APad)
        return text;
    // With the four modifier places filled, this separator opens the seventh component, the
    // description: "HC:99213:25::::text".
    text += W::ComponentSeparator;
    if (ADescription && ARow.B("INCLUDE_DESCRIPTION"))
        text += ARow.Cut("FEE_DESCRIPTION", 80);
    // Without a description the places kept open are of no use; they are chopped off and
    // "HC:99213:25" remains.
    while (text.endsWith(W::ComponentSeparator))
        text.chop(1);
    return text;
}

// CLM's tail: CLM10 empty, the related causes with the accident state as the
// fourth component, the special program; none when all are empty.
QStringList ClaimTail(const TClaimRow &ARow, const QString &AProgram)
{
    // Cause "AA" with state "NY" gives "AA:::NY"; the two empty components between them keep the
    // state in fourth place. A state without a cause gives ":::NY".
    QString related = ARow.S("CAUSE_OF_INJURY");
    if (!ARow.T("CLIENT_STATE").isEmpty())
        related += QStringLiteral(":::") + ARow.S("CLIENT_STATE");
    if (related.isEmpty() && AProgram.isEmpty())
        return {};
    // The related causes are added even when empty, because the program must stay the third item
    // of the tail.
    QStringList tail{QString(), related};
    if (!AProgram.isEmpty())
        tail << AProgram;
    return tail;
}

// SV107: the line's diagnosis pointers, a composite when there are several.
QString DiagnosisPointers(const TClaimRow &ARow)
{
    // Split before W::Value is applied, so that the separators between the pointers survive as
    // component separators; each pointer is then treated by itself. "1: 2" becomes "1:2".
    QStringList pointers = ARow.Raw("DIAGNOSIS_POINTER").split(W::ComponentSeparator);
    for (QString &pointer : pointers)
        pointer = W::Value(pointer).trimmed();
    return pointers.join(W::ComponentSeparator);
}

// Both versions use this segment and differ in the procedure text and in whether .5 or 0.5 is
// written. The two empty elements after the units keep the diagnosis pointers in SV107.
QStringList Sv1(const TClaimRow &ARow, const QString &AProcedure, bool ADropLeadingZero)
{
    QStringList e{QStringLiteral("SV1"), AProcedure, ARow.Amount("SERVICE_CHARGE", ADropLeadingZero),
                  ARow.S("MEASUREMENT_CODE"), Count(ARow.I("UNITS_OR_VISITS")), QString(), QString(),
                  DiagnosisPointers(ARow)};
    // Three spellings of yes are accepted, in upper or lower case. The elements added then run on
    // to SV111, where the final "Y" belongs; for other claims the segment ends with the pointers.
    const QString epsdt = ARow.Raw("IS_EPSDT").trimmed().toUpper();
    if (epsdt == QLatin1String("Y") || epsdt == QLatin1String("T") || epsdt == QLatin1String("TRUE"))
        e << QString() << QStringLiteral("N") << QString() << QStringLiteral("Y");
    return e;
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

// ------------------------------------------------------------- 5010

namespace KalmoraInvoiceStylesUSClaimsLocal {

// The 5010 file has names of up to 60 characters, a pay-to address, adjustment texts from the
// server, and treatment locations and ordering providers at the line.
class T5010File : public TClaimFile
{
public:
    // This version puts the repetition separator into ISA11, where the older one has "U".
    T5010File() : TClaimFile(QString(W::RepetitionSeparator), QStringLiteral("00501"), "005010X222A1") {}

protected:
    void SetHeader(const TClaimRow &ARow) override;
    void ClaimInfo(const TClaimRow &ARow) override;
    void ClaimProviders(const TClaimRow &ARow) override;
    void OtherPayer(const TClaimRow &ARow) override;
    void ServiceLine(const TClaimRow &ARow) override;

private:
    void Submitter(const TClaimRow &ARow);
    void BillingProvider(const TClaimRow &ARow);
    void Subscriber(const TClaimRow &ARow);
    void Patient(const TClaimRow &ARow);
    void LineProviders(const TClaimRow &ARow);
    void LineAdjudication(const TClaimRow &ARow);
    void Referring(const TClaimRow &ARow, const QString &AEntity);
    void Adjustments(const QString &AText);
    void Ref(const QString &AQualifier, const QString &AID) { FOut.Add({QStringLiteral("REF"), AQualifier, AID}); }
};

// Writes everything from ST to the end of the patient level. The hierarchy numbers are fixed at 1,
// 2 and 3, which holds because each set carries one claim.
void T5010File::SetHeader(const TClaimRow &ARow)
{
    const QDateTime stamp = ARow.When("INVOICE_STAMP");
    // The guide is named in ST itself; the older version names it in a REF segment after BHT.
    FOut.Add({QStringLiteral("ST"), QStringLiteral("837"),
              TKalmora837PInvoiceStyle::FormatControlNumber(ARow.I("INVOICE_NUMBER")), QStringLiteral("005010X222A1")});
    // Without a valid stamp, date and time go out as empty elements, so that the type code behind
    // them keeps its place.
    FOut.Add({QStringLiteral("BHT"), QStringLiteral("0019"), QStringLiteral("00"), ARow.T("INVOICE_NUMBER"),
              stamp.isValid() ? Stamp("yyyymmdd", stamp) : QString(), stamp.isValid() ? Stamp("hhnn", stamp) : QString(),
              QStringLiteral("CH")});
    Submitter(ARow);
    BillingProvider(ARow);
    Subscriber(ARow);
    if (ARow.Raw("INSURED_RELATIONCODE") != QLatin1String("18"))
        Patient(ARow);
}

// Besides submitter and receiver this opens the first hierarchy level, so BillingProvider has to
// follow directly: its segments belong under HL 1.
void T5010File::Submitter(const TClaimRow &ARow)
{
    const QString none;
    // The empty elements stand for the name parts an organization does not have and bring the ID
    // qualifier to NM108.
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("41"), QStringLiteral("2"), ARow.Cut("SERVICEOFFICE_NAME", 60), none,
              none, none, none, QStringLiteral("46"), ARow.S("SUBMITTER_ID")});
    FOut.Add({QStringLiteral("PER"), QStringLiteral("IC"), ARow.Cut("BILLINGOFFICE_ADMIN_CONTACT", 60),
              QStringLiteral("TE"), TKalmora837PInvoiceStyle::PhoneDigits(ARow.S("BILLINGOFFICE_PHONE"))});
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("40"), QStringLiteral("2"), ARow.Cut("PAYOR_NAME", 60), none, none,
              none, none, QStringLiteral("46"), ARow.S("RECEIVER_ID")});
    FOut.Add({QStringLiteral("HL"), QStringLiteral("1"), none, QStringLiteral("20"), QStringLiteral("1")});
    if (ARow.Y("SHOW_LOOP2000A"))
        FOut.Add({QStringLiteral("PRV"), QStringLiteral("BI"), QStringLiteral("PXC"), ARow.T("RENDERINGPROVIDER_GROUPNO")});
}

// Writes the billing provider and, when there is one, the pay-to address, both within HL 1. NM1,
// N3, N4 and REF follow each other in the order the loop demands.
void T5010File::BillingProvider(const TClaimRow &ARow)
{
    const QString none;
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("85"), ARow.S("BILLINGOFFICE_ENTITYTYPE"),
              ARow.Cut("BILLINGPROVIDER_LASTNAME", 60), ARow.T("BILLINGPROVIDER_FIRSTNAME"), none, none, none,
              QStringLiteral("XX"), ARow.T("BILLINGOFFICE_NPI")});
    N3(ARow.Street("BILLINGOFFICE_STREET"));
    N4(ARow.CityStateZip("BILLINGOFFICE_CITY", "BILLINGOFFICE_REGIONCODE", "BILLINGOFFICE_POSTALCODE"));
    Ref(ARow.T("SSN_EIN"), TKalmora837PInvoiceStyle::DigitsOnly(ARow.S("BILLINGLOCATION_TAXID"), 50));
    // Only qualifiers 0B and 1G belong to this loop. G2 and LU are written under the payer in
    // Subscriber, which sends any other qualifier as well when BILLINGPROVIDER_REFFORCESEND is
    // set.
    const QString qualifier = ARow.T("BILLINGPROVIDER_REFQUALIFIER");
    if ((qualifier == QLatin1String("0B") || qualifier == QLatin1String("1G")) && !ARow.T("BILLINGPROVIDER_REFID").isEmpty())
        Ref(qualifier, ARow.T("BILLINGPROVIDER_REFID"));
    // A contact that equals the one already given in the submitter's PER is not repeated; a
    // difference in name or phone is enough to write it.
    if (!(ARow.Raw("RENDERINGPROVIDER_NAME") == ARow.Raw("BILLINGOFFICE_ADMIN_CONTACT") &&
          ARow.Raw("RENDERINGPROVIDER_PHONE") == ARow.Raw("BILLINGOFFICE_PHONE")))
        FOut.Add({QStringLiteral("PER"), QStringLiteral("IC"), ARow.Cut("RENDERINGPROVIDER_NAME", 60), QStringLiteral("TE"),
                  TKalmora837PInvoiceStyle::PhoneDigits(ARow.S("BILLINGOFFICE_PHONE"))});
    // A name or a street makes the loop appear. TClaimCheck::Claim uses the same condition to ask
    // for a full address.
    if (ARow.T("PAYTO_NAME").isEmpty() && ARow.T("PAYTO_STREET").isEmpty())
        return;
    QStringList payTo{QStringLiteral("NM1"), QStringLiteral("87"), ARow.T("PAYTO_ENTITYTYPE")};
    // The name is the last element, so it is added only when filled and the segment does not end
    // in a separator.
    if (!ARow.T("PAYTO_NAME").isEmpty())
        payTo << ARow.Cut("PAYTO_NAME", 60);
    FOut.Add(payTo);
    N3(ARow.Street("PAYTO_STREET"));
    N4(ARow.CityStateZip("PAYTO_CITY", "PAYTO_REGIONCODE", "PAYTO_POSTALCODE"));
}

// Writes HL 2 with the subscriber and the payer. When the subscriber is the patient, his address,
// birthdate and gender follow here; otherwise they are left to Patient.
void T5010File::Subscriber(const TClaimRow &ARow)
{
    const QString none;
    const bool self = ARow.Raw("INSURED_RELATIONCODE") == QLatin1String("18");
    // The last element tells whether a lower level follows. It must agree with SetHeader, which
    // calls Patient for the same relation codes that give "1" here.
    FOut.Add({QStringLiteral("HL"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("22"),
              self ? QStringLiteral("0") : QStringLiteral("1")});
    FOut.AddTrimmed({QStringLiteral("SBR"), ARow.S("PAYOR_SEQUENCECODE"), self ? QStringLiteral("18") : none,
                     ARow.T("PAYOR_GROUPNUMBER"), ARow.T("POLICY_NUMBER"), ARow.S("INSURED_INSTYPECODE"), none, none,
                     none, ARow.S("INSURED_CLAIMCODE")});
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("IL"), QStringLiteral("1"), ARow.T("INSURED_LASTNAME"),
              ARow.T("INSURED_FIRSTNAME"), ARow.Cut("INSURED_MIDDLENAME", 25), none, none, QStringLiteral("MI"),
              ARow.T("INSURED_IDNUMBER")});
    if (self) {
        N3(ARow.Street("INSURED_STREET"));
        N4(ARow.CityStateZip("INSURED_CITY", "INSURED_REGIONCODE", "INSURED_POSTALCODE"));
        FOut.Add({QStringLiteral("DMG"), QStringLiteral("D8"), ARow.Date("INSURED_BIRTHDAY"), ARow.S("INSURED_GENDER")});
        // The payer's claim number has one of two places. With EDI_INCLUDE_CLAIMNUMBER it is a Y4
        // reference of the patient, here or in Patient; without it ClaimInfo writes it as G1.
        if (ARow.Y("EDI_INCLUDE_CLAIMNUMBER"))
            Ref(QStringLiteral("Y4"), ARow.T("PAYOR_CLAIMNUMBER"));
    }
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("PR"), QStringLiteral("2"), ARow.Cut("PAYOR_NAME", 60), none, none,
              none, none, QStringLiteral("PI"), ARow.T("PAYOR_IDENTIFIER")});
    // The payer's address is optional: the street alone decides, and without one both N3 and N4
    // are left out.
    if (!ARow.T("PAYOR_STREET").isEmpty()) {
        N3(ARow.Street("PAYOR_STREET"));
        N4(ARow.CityStateZip("PAYOR_CITY", "PAYOR_REGIONCODE", "PAYOR_POSTALCODE"));
    }
    const QString qualifier = ARow.T("BILLINGPROVIDER_REFQUALIFIER");
    // The counterpart of the test in BillingProvider: G2 and LU identify the provider to this
    // payer and so stand in the payer's loop. The force flag sends whatever qualifier there is,
    // but an empty ID is not sent.
    if (!ARow.T("BILLINGPROVIDER_REFID").isEmpty() &&
        (ARow.Y("BILLINGPROVIDER_REFFORCESEND") || qualifier == QLatin1String("G2") || qualifier == QLatin1String("LU")))
        Ref(qualifier, ARow.T("BILLINGPROVIDER_REFID"));
}

// The level for a patient who is not the subscriber, below HL 2 and without a level of its own
// beneath. The relation code, which SBR leaves empty in this case, is given in PAT.
void T5010File::Patient(const TClaimRow &ARow)
{
    FOut.Add({QStringLiteral("HL"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("23"), QStringLiteral("0")});
    FOut.Add({QStringLiteral("PAT"), ARow.S("INSURED_RELATIONCODE")});
    FOut.AddTrimmed({QStringLiteral("NM1"), QStringLiteral("QC"), QStringLiteral("1"), ARow.T("CLIENT_LASTNAME"),
                     ARow.T("CLIENT_FIRSTNAME"), ARow.Cut("CLIENT_MIDDLENAME", 25)});
    N3(ARow.Street("CLIENT_STREET"));
    N4(ARow.CityStateZip("CLIENT_CITY", "CLIENT_REGIONCODE", "CLIENT_POSTALCODE"));
    FOut.Add({QStringLiteral("DMG"), QStringLiteral("D8"), ARow.Date("CLIENT_BIRTHDAY"), ARow.S("CLIENT_GENDER")});
    if (!ARow.T("CLIENT_SSN").isEmpty())
        Ref(QStringLiteral("SY"), ARow.T("CLIENT_SSN"));
    if (ARow.Y("EDI_INCLUDE_CLAIMNUMBER"))
        Ref(QStringLiteral("Y4"), ARow.T("PAYOR_CLAIMNUMBER"));
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

namespace KalmoraInvoiceStylesUSClaimsLocal {

void T5010File::ClaimInfo(const TClaimRow &ARow)
{
    const QString none;
    // "!!" is treated as no special program. It is cleared before ClaimTail is called, or it would
    // be written as the program and keep an empty tail from being left off.
    QString program = ARow.Cut("EPSDT_24H", 2);
    if (program == QLatin1String("!!"))
        program.clear();
    // The fifth element joins place of service and claim frequency: place 11 and frequency 1 give
    // "11:B:1". ClaimTail adds elements only when there is something to say.
    FOut.Add(QStringList{QStringLiteral("CLM"), ARow.T("CLIENT_FILENUMBER"), ARow.Amount("TOTAL_CHARGE"), none, none,
                         ARow.S("SERVICE_PLACE") + QStringLiteral(":B:") + ARow.S("CLAIMFREQUENCY_TYPECODE"),
                         QStringLiteral("Y"), ARow.S("ACCEPT_ASSIGNMENT"), ARow.S("INSURED_SIGNATURE"),
                         QStringLiteral("Y")} +
             ClaimTail(ARow, program));
    if (!ARow.Date("INJURY_DATE").isEmpty())
        FOut.Add({QStringLiteral("DTP"), QStringLiteral("439"), QStringLiteral("D8"), ARow.Date("INJURY_DATE")});
    // The field holds the date qualifier itself as a number, which is written as the first
    // element; 0 or null means there is no such date.
    if (ARow.I("BOX15_OTHER_DATE_QUAL") > 0)
        FOut.Add({QStringLiteral("DTP"), Count(ARow.I("BOX15_OTHER_DATE_QUAL")), QStringLiteral("D8"),
                  ARow.Date("BOX15_OTHER_DATE")});
    if (ARow.Y("CLIENTPAIDAMT_ONLOOP2300"))
        FOut.Add({QStringLiteral("AMT"), QStringLiteral("F5"), ARow.Amount("PATIENT_PAID_AMOUNT")});
    if (!ARow.T("REFERRAL_NUMBER").isEmpty())
        Ref(QStringLiteral("9F"), ARow.T("REFERRAL_NUMBER"));
    // Written only when the number has not already gone out as Y4 with the subscriber or the
    // patient.
    if (!ARow.Y("EDI_INCLUDE_CLAIMNUMBER") && !ARow.T("PAYOR_CLAIMNUMBER").isEmpty())
        Ref(QStringLiteral("G1"), ARow.T("PAYOR_CLAIMNUMBER"));
    const QString frequency = ARow.Raw("CLAIMFREQUENCY_TYPECODE");
    // Frequencies 7 and 8 replace or cancel an earlier claim, so the payer needs his own number of
    // that claim to find it.
    if (frequency == QLatin1String("7") || frequency == QLatin1String("8"))
        Ref(QStringLiteral("F8"), ARow.Cut("PAYERCLAIM_REFID", 50));
    if (!ARow.T("MEDICARE_TRACKING_NUMBER").isEmpty())
        FOut.Add({QStringLiteral("NTE"), QStringLiteral("ADD"), ARow.T("MEDICARE_TRACKING_NUMBER")});
    // The server hands the diagnosis composites over ready-made.
    FOut.AddRaw(QStringLiteral("HI*") + TKalmora837PInvoiceStyle::RemovePeriods(ARow.Raw("HEALTHCARE_CODES")) +
                W::SegmentTerminator);
}

// NM1 of a referring or ordering provider: the full name when the parts are
// missing, the NPI when there is one.
void T5010File::Referring(const TClaimRow &ARow, const QString &AEntity)
{
    // Both branches add exactly three name elements, so the two empty ones after them always bring
    // "XX" to NM108. AEntity is DN for the referring provider of the claim and DK for the ordering
    // provider of a line.
    QStringList e{QStringLiteral("NM1"), AEntity, QStringLiteral("1")};
    if (ARow.T("PHYSICIAN_LASTNAME").isEmpty() && ARow.T("PHYSICIAN_FIRSTNAME").isEmpty())
        e << ARow.Cut("PHYSICIAN_NAME", 60) << QString() << QString();
    else
        e << ARow.T("PHYSICIAN_LASTNAME") << ARow.T("PHYSICIAN_FIRSTNAME") << ARow.Cut("PHYSICIAN_MIDDLENAME", 25);
    if (!ARow.T("PHYSICIAN_NPI").isEmpty())
        e << QString() << QString() << QStringLiteral("XX") << ARow.T("PHYSICIAN_NPI");
    FOut.AddTrimmed(e);
}

// For rendering and supervising providers, whose middle name is not sent. The three empty elements
// bring "XX" to NM108; without an NPI the segment ends after the first name.
QStringList ProviderName(const char *AEntity, const QString &ALast, const QString &AFirst, const QString &ANPI)
{
    QStringList e{QStringLiteral("NM1"), QString::fromLatin1(AEntity), QStringLiteral("1"), ALast, AFirst};
    if (!ANPI.isEmpty())
        e << QString() << QString() << QString() << QStringLiteral("XX") << ANPI;
    return e;
}

void T5010File::ClaimProviders(const TClaimRow &ARow)
{
    if (ARow.I("PHYSICIAN_ID") > 0) {
        Referring(ARow, QStringLiteral("DN"));
        // A billing number is sent in place of the NPI, not beside it. It is enough that either
        // the qualifier or the number is filled.
        if (ARow.T("PHYSICIAN_NPI").isEmpty() &&
            !(ARow.S("PHYSICIAN_BILLING_QUALIFIER").isEmpty() && ARow.T("PHYSICIAN_BILLINGNO").isEmpty()))
            Ref(ARow.S("PHYSICIAN_BILLING_QUALIFIER"), ARow.T("PHYSICIAN_BILLINGNO"));
    }
    const QString npi = ARow.T("RENDERINGPROVIDER_NPI");
    if (ARow.Y("SHOW_LOOP2310B")) {
        FOut.AddTrimmed(ProviderName("82", ARow.T("RENDERINGPROVIDER_LASTNAME"), ARow.T("RENDERINGPROVIDER_FIRSTNAME"), npi));
        if (!ARow.T("RENDERINGPROVIDER_TAXONOMYCODE").isEmpty())
            FOut.Add({QStringLiteral("PRV"), QStringLiteral("PE"), QStringLiteral("PXC"),
                      ARow.Cut("RENDERINGPROVIDER_TAXONOMYCODE", 30)});
        // In this version the additional reference is sent only along with an NPI; the older file
        // does not ask for one.
        if (!npi.isEmpty() && !ARow.T("RENDERINGPROVIDER_REFQUALIFIER").isEmpty() &&
            !ARow.T("RENDERINGPROVIDER_REFID").isEmpty())
            Ref(ARow.T("RENDERINGPROVIDER_REFQUALIFIER"), ARow.T("RENDERINGPROVIDER_REFID"));
    }
    // The facility is named only where it differs from the billing office, and not for a payor
    // that excludes it. TClaimCheck::Claim repeats this condition, so both have to be changed
    // together.
    if (ARow.I("SERVICEOFFICE_ID") != ARow.I("BILLINGOFFICE_ID") && !ARow.Y("EXCLUDE_LOOP2310C")) {
        QStringList e{QStringLiteral("NM1"), QStringLiteral("77"), ARow.T("SERVICEOFFICE_ENTITYTYPE"),
                      ARow.Cut("SERVICEOFFICE_NAME", 60)};
        // Four empty elements follow the name, as an organization has no first name, and bring
        // "XX" to NM108.
        if (!ARow.T("SERVICEOFFICE_NPI").isEmpty())
            e << QString() << QString() << QString() << QString() << QStringLiteral("XX") << ARow.T("SERVICEOFFICE_NPI");
        FOut.Add(e);
        N3(ARow.Street("SERVICEOFFICE_STREET"));
        N4(ARow.CityStateZip("SERVICEOFFICE_CITY", "SERVICEOFFICE_REGIONCODE", "SERVICEOFFICE_POSTALCODE"));
        if (!ARow.S("SERVICEOFFICE_REFQUALIFIER").isEmpty())
            Ref(ARow.S("SERVICEOFFICE_REFQUALIFIER"), ARow.S("SERVICEOFFICE_REFID"));
    }
    // The supervising provider is a person of her own, not the rendering one.
    if (ARow.Y("SHOW_SUPERVISINGPROVIDER"))
        FOut.AddTrimmed(ProviderName("DQ", ARow.T("SUPERVISINGPROVIDER_LASTNAME"), ARow.T("SUPERVISINGPROVIDER_FIRSTNAME"),
                                     ARow.T("SUPERVISINGPROVIDER_NPI")));
}

// The server's texts may split one adjustment group over several segments, so they are normalized
// before they are added.
void T5010File::Adjustments(const QString &AText)
{
    FOut.AddSegments(TKalmora837P5010InvoiceStyle::NormalizeAdjustments(AText));
}

// Describes the other payer of the claim: his subscriber, what he paid and adjusted, and who he
// is. The amounts come before the names because the format places CAS and AMT directly after SBR.
void T5010File::OtherPayer(const TClaimRow &ARow)
{
    const QString none;
    const QString group = ARow.T("OTHERINSURED_GROUPNUMBER");
    // Group number and payer name exclude each other here: the name is sent only when there is no
    // group number.
    FOut.AddTrimmed({QStringLiteral("SBR"), ARow.S("OTHERPAYOR_SEQUENCECODE"), ARow.S("OTHERINSURED_RELATIONCODE"), group,
                     group.isEmpty() ? ARow.Cut("OTHERPAYOR_NAME", 60) : none, ARow.S("OTHERINSURED_INSTYPECODE"), none,
                     none, none, ARow.S("OTHERINSURED_CLAIMCODE")});
    if (ARow.Y("SHOW_ADJUDICATION")) {
        // The server's detailed adjustments come first. Without them the total goes out as a
        // single contractual adjustment, and a total of zero writes nothing.
        const QString adjustments = ARow.Raw("CLAIM_ADJSTRING").trimmed();
        if (!adjustments.isEmpty())
            Adjustments(adjustments);
        else if (!ARow.C("CLAIM_ADJUSTMENT").IsZero())
            FOut.Add({QStringLiteral("CAS"), QStringLiteral("CO"), QStringLiteral("45"), ARow.Amount("CLAIM_ADJUSTMENT")});
        if (!ARow.C("PATIENT_AMOUNT").IsZero())
            FOut.Add({QStringLiteral("CAS"), QStringLiteral("PR"), QStringLiteral("2"), ARow.Amount("PATIENT_AMOUNT")});
        // Unlike the adjustments, the paid amount is written even when it is 0, since a payer who
        // paid nothing is information too.
        FOut.Add({QStringLiteral("AMT"), QStringLiteral("D"), ARow.Amount("PRIMARYPAYOR_PAIDAMOUNT")});
    }
    if (!ARow.Date("OTHERINSURED_BIRTHDAY").isEmpty())
        FOut.AddTrimmed({QStringLiteral("DMG"), QStringLiteral("D8"), ARow.Date("OTHERINSURED_BIRTHDAY"),
                         ARow.T("OTHERINSURED_GENDER")});
    FOut.Add({QStringLiteral("OI"), none, none, QStringLiteral("Y"), none, none, QStringLiteral("Y")});
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("IL"), QStringLiteral("1"), ARow.T("OTHERINSURED_LASTNAME"),
              ARow.T("OTHERINSURED_FIRSTNAME"), ARow.Cut("OTHERINSURED_MIDDLENAME", 25), none, none, QStringLiteral("MI"),
              ARow.T("OTHERINSURED_IDNUMBER")});
    // Street and city together decide about the address. The subscriber's second number is written
    // only within this block, so without an address it is not sent either.
    if (!ARow.S("OTHERINSURED_STREET").isEmpty() && !ARow.S("OTHERINSURED_CITY").isEmpty()) {
        N3(ARow.Street("OTHERINSURED_STREET"));
        N4(ARow.CityStateZip("OTHERINSURED_CITY", "OTHERINSURED_REGIONCODE", "OTHERINSURED_POSTALCODE"));
        const QString qualifier = ARow.T("OTHERINSURED_2ND_QUALIFIER");
        QString id = ARow.T("OTHERINSURED_2ND_IDNUMBER");
        // SY marks a social security number, which goes out as digits alone: "123-45-6789" becomes
        // "123456789".
        if (qualifier == QLatin1String("SY"))
            id = TKalmora837PInvoiceStyle::DigitsOnly(id, 0);
        if (!qualifier.isEmpty() && !ARow.T("OTHERINSURED_2ND_IDNUMBER").isEmpty())
            Ref(qualifier, id);
    }
    FOut.Add({QStringLiteral("NM1"), QStringLiteral("PR"), QStringLiteral("2"), ARow.Cut("OTHERPAYOR_NAME", 60), none,
              none, none, none, QStringLiteral("PI"), ARow.T("OTHERPAYOR_IDENTIFIER")});
    if (!ARow.Date("PRIMARYPAYOR_PAIDDATE").isEmpty())
        FOut.Add({QStringLiteral("DTP"), QStringLiteral("573"), QStringLiteral("D8"), ARow.Date("PRIMARYPAYOR_PAIDDATE")});
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

namespace KalmoraInvoiceStylesUSClaimsLocal {

// One service row becomes one LX group. Providers and the other payer's adjudication come last,
// because they open loops of their own and the segments before them would otherwise be read as
// part of those loops.
void T5010File::ServiceLine(const TClaimRow &ARow)
{
    LineNumber();
    // Padding keeps the place for a description, and the leading zero is dropped from the charge,
    // so 0.5 is written as ".5".
    FOut.Add(Sv1(ARow, Procedure(ARow, true, true), true));
    // The attachment segments come ready-made from the server and are added as they are; the count
    // guards against an empty text.
    if (ARow.I("LINE_PWK_COUNT") > 0)
        FOut.AddSegments(ARow.Raw("LINE_PWK"));
    QString qualifier = ARow.T("LOOP2400_DTP02");
    if (qualifier.isEmpty())
        qualifier = QStringLiteral("D8");
    const QString day = ARow.Date("SERVICE_DATE");
    // RD8 announces a range, so the one service day is written twice: 20240301-20240301. D8, the
    // value used when the row names no qualifier, takes the single date.
    FOut.Add({QStringLiteral("DTP"), QStringLiteral("472"), qualifier,
              qualifier == QLatin1String("RD8") ? day + QLatin1Char('-') + day : day});
    Ref(QStringLiteral("6R"), ARow.Cut("LINE_CONTROLNUMBER", 50));
    if (!ARow.C("SERVICE_TAX").IsZero())
        FOut.Add({QStringLiteral("AMT"), QStringLiteral("T"), ARow.Amount("SERVICE_TAX")});
    // The function decides from the flag and the two times whether there is a span; an empty
    // answer leaves the note out.
    const QString span = FormatServiceTimeRange(ARow.Raw("INCLUDE_TIMEINOUT"), ARow.I("LINE_TIMEIN"), ARow.I("LINE_TIMEOUT"));
    if (!span.isEmpty())
        FOut.Add({QStringLiteral("NTE"), QStringLiteral("ADD"), span});
    LineProviders(ARow);
    if (ARow.Y("SHOW_ADJUDICATION"))
        LineAdjudication(ARow);
}

// Writes up to three loops of the line in their required order: rendering provider, service
// facility, ordering provider. Each has its own switch, and without them the claim's providers
// hold for the line.
void T5010File::LineProviders(const TClaimRow &ARow)
{
    if (ARow.Y("SHOW_LOOP2420A")) {
        const QString npi = ARow.T("PROVIDER_NPI");
        FOut.Add(ProviderName("82", ARow.T("PROVIDER_LASTNAME"), ARow.T("PROVIDER_FIRSTNAME"), npi));
        if (!ARow.T("PROVIDER_TAXONOMYCODE").isEmpty())
            FOut.Add({QStringLiteral("PRV"), QStringLiteral("PE"), QStringLiteral("PXC"), ARow.T("PROVIDER_TAXONOMYCODE")});
        if (!npi.isEmpty() && !ARow.T("PROVIDER_REFQUALIFIER").isEmpty() && !ARow.T("PROVIDER_REFID").isEmpty())
            Ref(ARow.T("PROVIDER_REFQUALIFIER"), ARow.T("PROVIDER_REFID"));
    }
    // An ID above 0 means that the line was treated at a place of its own. TClaimCheck::Line asks
    // for its address under the same condition.
    if (ARow.I("TREATMENTLOCATION_ID") > 0) {
        FOut.Add({QStringLiteral("NM1"), QStringLiteral("77"), ARow.T("TREATMENTLOCATION_ENTITYTYPE"),
                  ARow.S("TREATMENTLOCATION_NAME")});
        N3(ARow.Street("TREATMENTLOCATION_STREET"));
        N4(ARow.CityStateZip("TREATMENTLOCATION_CITY", "TREATMENTLOCATION_REGIONCODE", "TREATMENTLOCATION_POSTALCODE"));
    }
    if (ARow.Y("SHOW_LOOP2420E"))
        Referring(ARow, QStringLiteral("DK"));
}

void T5010File::LineAdjudication(const TClaimRow &ARow)
{
    // Tells what the other payer paid for this line. The procedure is built with the same
    // arguments as in SV1, so both segments name it identically.
    FOut.Add({QStringLiteral("SVD"), ARow.T("OTHERPAYOR_IDENTIFIER"), ARow.Amount("LINE_PAIDAMOUNT"),
              Procedure(ARow, true, true), QString(), Count(ARow.I("LINE_PAIDUNITS"))});
    // The amount decides whether adjustments are written at all, and the text only how: detailed
    // segments when there are any, otherwise the amount as one contractual adjustment.
    if (!ARow.C("LINE_ADJAMOUNT").IsZero()) {
        const QString adjustments = ARow.Raw("LINE_ADJSTRING").trimmed();
        if (!adjustments.isEmpty())
            Adjustments(adjustments);
        else
            FOut.Add({QStringLiteral("CAS"), QStringLiteral("CO"), QStringLiteral("45"), ARow.Amount("LINE_ADJAMOUNT")});
    }
    if (!ARow.C("LINE_PATIENTAMOUNT").IsZero()) {
        // Normalized before the test for empty, because a text of bare segment terminators leaves
        // nothing; the amount is then written as a single patient-responsibility segment.
        const QString transfers = TKalmora837P5010InvoiceStyle::NormalizeAdjustments(ARow.Raw("LINE_TRANSFERSTRING"));
        if (!transfers.isEmpty())
            FOut.AddSegments(transfers);
        else
            FOut.Add({QStringLiteral("CAS"), QStringLiteral("PR"), QStringLiteral("2"), ARow.Amount("LINE_PATIENTAMOUNT")});
    }
    if (!ARow.Date("LINE_ADJDATE").isEmpty())
        FOut.Add({QStringLiteral("DTP"), QStringLiteral("573"), QStringLiteral("D8"), ARow.Date("LINE_ADJDATE")});
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

// A new file object is made per call, so no segments or counters of an earlier batch remain.
QString TKalmora837P5010InvoiceStyle::BuildFile(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut) const
{
    KalmoraInvoiceStylesUSClaimsLocal::T5010File file;
    return file.Build(ARows, ASets, ALeftOut);
}

// Lines of "description=code" for a choice list. The codes belong to this version: the 4010 list
// uses letters and shares none of them, so a stored choice does not carry over between versions.
QStringList TKalmora837P5010InvoiceStyle::OtherSubscriberInsuranceTypeCodes()
{
    return {QStringLiteral("Working Aged Beneficiary or Spouse with Employer Group Health Plan=12"),
            QStringLiteral("End-Stage Renal Disease Beneficiary in the 12 month coordination period with an employer's "
                           "group health plan=13"),
            QStringLiteral("No-fault Insurance including Auto is Primary=14"),
            QStringLiteral("Worker's Compensation=15"),
            QStringLiteral("Public Health Service (PHS) or Other Federal Agency=16"),
            QStringLiteral("Black Lung=41"),
            QStringLiteral("Veteran's Administration=42"),
            QStringLiteral("Disabled Beneficiary Under Age 65 with Large Group Health Plan (LGHP)=43"),
            QStringLiteral("Other Liability Insurance is Primary=47")};
}

// ------------------------------------------------------------- adjustments

QString TKalmora837P5010InvoiceStyle::GetElement(const QString &ASegment, int AIndex)
{
    // Index 0 is the segment's tag. An index past the end gives an empty text, which
    // NormalizeAdjustments relies on to fill short segments.
    return ASegment.section(TKalmoraX12Writer::ElementSeparator, AIndex, AIndex);
}

// Adds up the amounts of equal reasons within one CAS segment. After tag and group the elements
// come in threes: reason, amount, quantity. "CAS*CO*45*10**45*5" becomes "CAS*CO*45*15".
QString TKalmora837P5010InvoiceStyle::MergeAdjustmentReasons(const QString &ASegment)
{
    QString body = ASegment;
    // Remembered because the terminator is taken off for splitting and is put back only if it was
    // there.
    const bool ended = body.endsWith(TKalmoraX12Writer::SegmentTerminator);
    while (body.endsWith(TKalmoraX12Writer::SegmentTerminator))
        body.chop(1);
    QStringList e = body.split(TKalmoraX12Writer::ElementSeparator);
    QString out;
    // Five elements are tag, group and one triple, so there is nothing to merge.
    if (e.size() <= 5) {
        out = body;
    } else {
        // Trailing empty elements may have been cut off. Seven elements leave five after tag and
        // group, so one is added to make two full triples, and the third item of each can then be
        // read.
        while ((e.size() - 2) % 3 != 0)
            e << QString();
        out = e.at(0) + TKalmoraX12Writer::ElementSeparator + e.at(1) + TKalmoraX12Writer::ElementSeparator;
        QList<QStringList> triples;
        for (qsizetype i = 2; i < e.size(); i += 3)
            triples << e.mid(i, 3);
        while (!triples.isEmpty()) {
            const QStringList first = triples.takeFirst();
            Currency sum;
            Currency::TryParse(first.at(1), sum);
            for (qsizetype i = 0; i < triples.size();) {
                Currency more;
                // The quantity has to be equal as well, since the merged triple keeps a single one
                // and differing quantities would be lost.
                if (triples.at(i).at(0) == first.at(0) && triples.at(i).at(2) == first.at(2)) {
                    if (Currency::TryParse(triples.at(i).at(1), more))
                        sum += more;
                    // The next triple moves into this place, so the index is not advanced here.
                    triples.removeAt(i);
                } else {
                    ++i;
                }
            }
            out += first.at(0) + TKalmoraX12Writer::ElementSeparator + FormatAmount(false, sum) +
                   TKalmoraX12Writer::ElementSeparator + first.at(2) + TKalmoraX12Writer::ElementSeparator;
        }
    }
    // Each triple was written with a separator behind it and may have an empty quantity; both are
    // removed before the terminator goes back on, because behind it they could not be found.
    out = TrimTrailingSeparators(out);
    if (ended && !out.endsWith(TKalmoraX12Writer::SegmentTerminator))
        out += TKalmoraX12Writer::SegmentTerminator;
    return out;
}

// Brings the server's adjustment text into the shortest form. Neighbouring segments with the same
// tag and group are joined into one, and then equal reasons in it are added up. Segments
// CAS*CO*45*10, CAS*CO*45*5 and CAS*PR*2*20 are joined to CAS*CO*45*10**45*5 and CAS*PR*2*20, and
// end as CAS*CO*45*15 and CAS*PR*2*20.
QString TKalmora837P5010InvoiceStyle::NormalizeAdjustments(const QString &AText)
{
    const QChar star = TKalmoraX12Writer::ElementSeparator;
    QStringList items = AText.trimmed().split(TKalmoraX12Writer::SegmentTerminator);
    // The text normally ends in a terminator, which leaves an empty piece at the end; if nothing
    // else is left the answer is empty.
    while (!items.isEmpty() && items.constLast().isEmpty())
        items.removeLast();
    QStringList rows;
    for (const QString &item : std::as_const(items)) {
        QStringList e;
        // Every segment is brought to exactly five elements, one adjustment each, so that the
        // triples line up when segments are joined.
        for (int i = 0; i <= 4; ++i)
            e << GetElement(item, i);
        rows << e.join(star);
    }
    QString result;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &item = rows.at(i);
        // Looks at the next segment alone, so equal groups are joined only when they stand next to
        // each other and the order of the groups is kept.
        const bool continues = i + 1 < rows.size() && GetElement(rows.at(i + 1), 0) == GetElement(item, 0) &&
                               GetElement(rows.at(i + 1), 1) == GetElement(item, 1);
        // The result ends in a terminator exactly when the segment before it was closed. A joined
        // one starts with a separator and its elements 2 to 4, without tag and group.
        const bool opens = i == 0 || result.endsWith(TKalmoraX12Writer::SegmentTerminator);
        QString piece = opens ? item : star + item.section(star, 2, 4);
        // A segment that will be continued keeps its empty quantity: trimming it here would move
        // the following reason into the quantity's place.
        if (continues) {
            result += piece;
            continue;
        }
        result += TrimTrailingSeparators(piece) + TKalmoraX12Writer::SegmentTerminator;
    }
    QString merged;
    for (const QString &segment : result.split(TKalmoraX12Writer::SegmentTerminator, Qt::SkipEmptyParts))
        merged += MergeAdjustmentReasons(segment) + TKalmoraX12Writer::SegmentTerminator;
    return merged;
}

// ------------------------------------------------------------- the batch

QString TKalmora837PInvoiceStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    using namespace KalmoraInvoiceStylesUSClaimsLocal;
    // The claim file is made only when printing. In the other modes Process stops after the
    // datasets and parameters, so a preview neither writes nor sends anything.
    const bool printing = OperationMode() == TKalmoraOperationMode::imPrinting;
    TKalmoraInvoiceStyle::Process(ADataSets, AParameters);
    const int location = KalmoraCustomResources->User() ? KalmoraCustomResources->User()->LoginLocationID() : -1;
    ADataSets->AddObject(QStringLiteral("LocationInfoData"),
                         CreateQuery(Lookup, QStringLiteral("ReportTitleInfo"),
                                     {QStringLiteral("LocationID"), QStringLiteral("UseForcedBillingLocation")},
                                     {location, BoolToYN(true)}));
    ADataSets->AddObject(QStringLiteral("Invoice"),
                         CreateQuery(Invoice, QStringLiteral("EDI837P"),
                                     {QStringLiteral("InvoiceQueueID"), QStringLiteral("InvoiceStyleID"), QStringLiteral("BatchID")},
                                     {InvoiceQueueID(), StyleNumber(), BatchID()}));
    AParameters->Add(QStringLiteral("PrintReport=") + BoolToYN(printing));
    AParameters->Add(QStringLiteral("Reprinting=") + BoolToYN(Reprinting()));
    AParameters->Add(QStringLiteral("ShowSubmissionReport=") + BoolToYN(InvoiceNumber().contains(QLatin1Char('-'))));
    AParameters->Add(QStringLiteral("InvoiceStyle=") + QString::number(StyleNumber()));
    AParameters->Add(QStringLiteral("FileName="));
    if (!printing)
        return QString();
    // Has to come before FinalFileName and Deliver, since the 5010 style loads the clearing house
    // there, and its file extension and upload depend on it.
    BeforeClaimRows();
    std::unique_ptr<TDataSet> rows(OpenQuery(Invoice, ClaimRows(), {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                             {InvoiceQueueID(), BatchID()}));
    if (!rows)
        return QString();
    // A claim a payer would refuse is kept out of the file and named, with
    // those held back before their invoices were posted.
    const QList<TKalmoraHeldBackClaim> found = CheckClaims(rows.get());
    // Build skips the invoices in this set. It is filled from the check of these same rows, so the
    // numbers match.
    QSet<qint64> leftOut;
    for (const TKalmoraHeldBackClaim &claim : found)
        leftOut << claim.Invoice;
    // Claims held back before posting are only reported; they are not in the set above, which
    // holds the numbers found in these rows.
    const QList<TKalmoraHeldBackClaim> held = FHeldBeforePosting + found;
    int sets = 0;
    const QString text = BuildFile(rows.get(), sets, leftOut);
    // With no claim left, no file is created; the empty path tells Deliver so, and it reports the
    // claims held back.
    if (sets == 0) {
        Deliver(QString(), 0, held);
        return QString();
    }
    // First the folder and name the user's settings or choice give, then the extension the
    // clearing house wants.
    const QString path = FinalFileName(GetEDIFileName());
    AParameters->Add(QStringLiteral("FileName=") + path);
    QFile file(path);
    // An existing file of that name is overwritten. The flush is part of the test because written
    // data is buffered, and a full disk may show only when the buffer goes out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush())
        throw Exception(QStringLiteral("Cannot create the file \"%1\".").arg(path));
    // Closed before Deliver, which opens the same path again to upload it.
    file.close();
    Deliver(path, sets, held);
    return QString();
}

// Works out the full path from the user's settings, creating the folder if needed. It may show a
// dialog, so it is called only once there is something to write.
QString TKalmora837PInvoiceStyle::GetEDIFileName() const
{
    using namespace KalmoraInvoiceStylesUSClaimsLocal;
    std::unique_ptr<TDataSet> settings(
        OpenQuery(Lookup, QStringLiteral("Invoice837IPSettings"), {QStringLiteral("UserID")}, {UserID()}));
    // Without settings the file goes beside the program under the program's own name, and a later
    // file made this way replaces it.
    if (!settings) {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".TXT");
    }
    settings->First();
    QString folder = settings->FieldByName(QStringLiteral("SAVE_LOCATION"))->AsString().trimmed();
    if (folder.isEmpty())
        folder = GetInvoiceFolder();
    // Both kinds of slash are accepted as an ending, as the folder is typed by users.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    // Creates missing parent folders as well and also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // Made on 1 March 2024 at 14:25:30 this gives 837P20240301142530.TXT. The seconds keep the
    // files of successive runs apart.
    const QString automatic = folder + QStringLiteral("837P") + Stamp("yyyymmddhhnnss", Now()) + QStringLiteral(".TXT");
    if (settings->FieldByName(QStringLiteral("AUTO_ASSIGN_FILENAME"))->AsString() == QLatin1String("Y"))
        return automatic;
    // The dialog is reached through a seam, so a test can answer without a window.
    const QString chosen = Seams::Call(
        KalmoraClaimFileSeams::SaveFileName,
        [](const QString &ATitle, const QString &AFolder, const QString &AFilter) {
            QFileDialog dialog(nullptr, ATitle, AFolder, AFilter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("TXT"));
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                         : QString();
        },
        QStringLiteral("Save EDI837P Invoice(s) As"), folder, QStringLiteral("Text Files (*.TXT);;All Files (*.*)"));
    // Cancelling the dialog does not cancel the file: the automatic name is used, since the claims
    // must still be written somewhere.
    return chosen.isEmpty() ? automatic : chosen;
}

// ------------------------------------------------------------- 5010 delivery

void TKalmora837P5010InvoiceStyle::BeforeClaimRows()
{
    using namespace KalmoraInvoiceStylesUSClaimsLocal;
    // Cleared first, so that a return below leaves no clearing house of an earlier batch behind,
    // to which this file would then be sent.
    FClearingHouseSetting = TClearingHouseSetting();
    if (!IsSFTPLibraryAvailable())
        return;
    std::unique_ptr<TDataSet> house(OpenQuery(Invoice, QStringLiteral("I837PClearingHouse"),
                                              {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                              {InvoiceQueueID(), BatchID()}));
    // One file goes to one receiver, so unless exactly one clearing house comes back the file
    // stays with the user for sending.
    if (!house || house->RecordCount() != 1)
        return;
    house->First();
    const auto text = [&house](const char *AField) { return house->FieldByName(QLatin1String(AField))->AsString(); };
    FClearingHouseSetting.ID = house->FieldByName(QStringLiteral("CLEARINGHOUSE_ID"))->AsInteger();
    // An ID of 0 or less means no clearing house; FinalFileName and Deliver test it the same way
    // and then neither rename nor upload.
    if (FClearingHouseSetting.ID <= 0)
        return;
    FClearingHouseSetting.Name = text("CLEARINGHOUSE_DESCRIPTION");
    FClearingHouseSetting.SFTP_Address = text("SFTP_ADDRESS");
    FClearingHouseSetting.SFTP_Port = house->FieldByName(QStringLiteral("SFTP_PORT"))->AsInteger();
    FClearingHouseSetting.SFTP_UserName = text("SFTP_USERNAME");
    FClearingHouseSetting.SFTP_UploadFolder = text("SFTP_UPLOADFOLDER");
    FClearingHouseSetting.SFTP_FileExt = text("SFTP_FILEEXT");
    FClearingHouseSetting.SFTP_DownloadFolder = text("SFTP_DOWNLOADFOLDER");
}

// Swaps the extension for the clearing house's. With "clm" the file 837P1.TXT becomes 837P1.clm;
// the point may be given or left out in the setting. With an empty setting the extension is
// removed.
QString TKalmora837P5010InvoiceStyle::FinalFileName(const QString &APath) const
{
    if (FClearingHouseSetting.ID <= 0)
        return APath;
    QString extension = FClearingHouseSetting.SFTP_FileExt.trimmed();
    if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    const QFileInfo info(APath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Compared without regard to case, so "txt" leaves a .TXT file under its name.
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return APath;
    return APath.left(APath.size() - suffix.size()) + extension;
}

// Reports through ACode and AMessage instead of throwing: 0 is success, and -8001, -8002 and -8003
// stand for connecting, changing the folder and uploading.
void TKalmora837P5010InvoiceStyle::UploadToClearingHouse(const QString &APath, int &ACode, QString &AMessage) const
{
    ACode = 0;
    AMessage.clear();
    const QString texts[] = {QStringLiteral("Failed to connect to SFTP host \"%1\": %2"),
                             QStringLiteral("Failed to switch folder to \"%1\": %2"),
                             QStringLiteral("Failed to upload file \"%1\": %2")};
    const QString subjects[] = {FClearingHouseSetting.SFTP_Address, FClearingHouseSetting.SFTP_UploadFolder, APath};
    const auto fail = [&](int ACodeOf, const QString &AReason) {
        ACode = ACodeOf;
        // The code selects text and subject: -8001 gives 0, -8002 gives 1 and -8003 gives 2. Other
        // codes are held within 0 to 2, so the arrays are not read past their ends.
        const int step = qBound(0, -8001 - ACodeOf, 2);
        AMessage = texts[step].arg(subjects[step], AReason);
    };
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(-8003, file.errorString());
    // Read back as UTF-8, the encoding Process wrote it in.
    const QString content = QString::fromUtf8(file.readAll());
    // The server uploads with the clearing house's account, which stays there.
    QString accepted;
    // Runs at most twice. A second round needs a key the user has just accepted, and once accepted
    // is filled the question is not asked again.
    for (;;) {
        TKalmoraClaimUploadResult result;
        try {
            result = TKalmoraClaimUploadResult::Decode(VarToStr(KalmoraCallActingOnce(
                *KalmoraCustomResources, QLatin1String(KalmoraServiceNames::Invoice), QStringLiteral("UploadClaimFile"),
                {FClearingHouseSetting.ID, QFileInfo(APath).fileName(), content, accepted})));
        } catch (const std::exception &E) {
            // A call that throws is reported like a failed connection, so that Deliver can still
            // tell the user where the file is.
            return fail(-8001, ExceptionMessage(E));
        }
        // A host seen for the first time is trusted only when the user says so.
        if (!result.UnknownKey.isEmpty() && accepted.isEmpty() &&
            KalmoraCustomResources->ShowConfirmation(
                QStringLiteral("Unknown SFTP Host"),
                QStringLiteral("The host \"%1\" (port %2) is not known yet. Its key fingerprint is:\r\n%3\r\n\r\n"
                               "Do you trust this host and want to send the file?")
                    .arg(FClearingHouseSetting.SFTP_Address)
                    .arg(FClearingHouseSetting.SFTP_Port > 0 ? FClearingHouseSetting.SFTP_Port : 22)
                    .arg(result.UnknownKey),
                QStringLiteral("Unknown SFTP Host"))) {
            // Sent along with the repeated call, so the server learns which key the user agreed
            // to.
            accepted = result.UnknownKey;
            continue;
        }
        // Also reached when the user refuses the host: the server's code of that attempt then
        // becomes the answer.
        if (result.Code != 0)
            fail(result.Code, result.Reason);
        return;
    }
}

// Uploads the file when a clearing house is set and reports everything in one message: where the
// file is or was sent, what failed, and which claims were held back. A failed upload does not
// remove the file, so it can be sent by hand.
void TKalmora837P5010InvoiceStyle::Deliver(const QString &APath, int ASets, const QList<TKalmoraHeldBackClaim> &AHeld)
{
    const QString heldBack = HeldBackText(AHeld);
    if (APath.isEmpty() && !AHeld.isEmpty()) {
        // Every claim held back: no file, nothing sent.
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("EDI837P5010A1"),
                                            QStringLiteral("No EDI837P5010A1 invoice has been prepared!"), heldBack);
        return;
    }
    QString content;
    bool sent = false, failed = false;
    if (APath.isEmpty()) {
        // No claim row: nothing written, nothing sent.
    } else if (FClearingHouseSetting.ID <= 0) {
        // Without a clearing house the user sends the file himself and is told where to find it.
        content = QStringLiteral("Please check the file: \"%1\".").arg(APath);
    } else {
        int code = 0;
        QString message;
        UploadToClearingHouse(APath, code, message);
        sent = code == 0;
        failed = !sent;
        content = sent ? QStringLiteral("The file \"%1\" has been sent to %2.").arg(APath, FClearingHouseSetting.Name)
                       : QStringLiteral("Failed to send file \"%1\" to %2.\r\n\r\nThe error (%3) is: %4.")
                             .arg(APath, FClearingHouseSetting.Name, QString::number(code), message);
    }
    // The claims held back follow in a paragraph of their own. The text before them is not empty,
    // because the case of claims held back without a file has returned above.
    if (!heldBack.isEmpty())
        content += QStringLiteral("\r\n\r\n") + heldBack;
    // A failed upload or a claim left out is no success.
    KalmoraCustomResources->ShowMessage(failed || !AHeld.isEmpty() ? mtWarning : mtInformation, QStringLiteral("EDI837P5010A1"),
                                        RunHeadline(QStringLiteral("EDI837P5010A1"), ASets, int(AHeld.size()), sent, failed),
                                        content);
}

// ------------------------------------------------------------- 4010

namespace KalmoraInvoiceStylesUSClaimsLocal {

// The older file: shorter names, a three-element N4 and no adjustment texts.
class T4010File : public TClaimFile
{
public:
    // "U" fills ISA11, which in this version does not hold a repetition separator.
    T4010File() : TClaimFile(QStringLiteral("U"), QStringLiteral("00401"), "004010X098A1") {}

protected:
    void SetHeader(const TClaimRow &ARow) override;
    void ClaimInfo(const TClaimRow &ARow) override;
    void ClaimProviders(const TClaimRow &ARow) override;
    void OtherPayer(const TClaimRow &ARow) override;
    void ServiceLine(const TClaimRow &ARow) override;

private:
    // N4 always has three elements here, even if state or zip is empty, where the 5010 file leaves
    // empty ones off the end.
    void Address(const TClaimRow &ARow, const char *AStreet, const char *ACity, const char *AState, const char *APostal)
    {
        N3(ARow.Street(AStreet));
        N4({ARow.Cut(ACity, 30), ARow.S(AState), TKalmora837PInvoiceStyle::PostalDigits(ARow.S(APostal))});
    }
    void Parties(const TClaimRow &ARow);
    // Always gives all nine elements, so the qualifier is written even when the ID behind it is
    // empty. Where this is not wanted, as for the referring provider, the segment is put together
    // by hand.
    QStringList Name(const char *AEntity, const QString &AType, const QString &ALast, const QString &AFirst,
                     const QString &AMiddle, const char *AQualifier, const QString &AID) const
    {
        const QString none;
        return {QStringLiteral("NM1"), QString::fromLatin1(AEntity), AType, ALast, AFirst, AMiddle, none, none,
                QString::fromLatin1(AQualifier), AID};
    }
};

// Follows the same order as the 5010 header, but names organizations with 35 characters, has no
// pay-to address and leaves the subscriber, payer and patient to Parties.
void T4010File::SetHeader(const TClaimRow &ARow)
{
    const QDateTime stamp = ARow.When("INVOICE_STAMP");
    FOut.Add({QStringLiteral("ST"), QStringLiteral("837"), TKalmora837PInvoiceStyle::FormatControlNumber(ARow.I("INVOICE_NUMBER"))});
    FOut.Add({QStringLiteral("BHT"), QStringLiteral("0019"), QStringLiteral("00"), ARow.T("INVOICE_NUMBER"),
              stamp.isValid() ? Stamp("yyyymmdd", stamp) : QString(), stamp.isValid() ? Stamp("hhnn", stamp) : QString(),
              QStringLiteral("CH")});
    // Stands in for the guide that the newer version gives as the third element of ST.
    FOut.Add({QStringLiteral("REF"), QStringLiteral("87"), QStringLiteral("004010X098A1")});
    FOut.Add(Name("41", QStringLiteral("2"), ARow.Cut("SERVICEOFFICE_NAME", 35), {}, {}, "46", ARow.S("SUBMITTER_ID")));
    FOut.Add({QStringLiteral("PER"), QStringLiteral("IC"), ARow.Cut("BILLINGOFFICE_ADMIN_CONTACT", 60),
              QStringLiteral("TE"), TKalmora837PInvoiceStyle::PhoneDigits(ARow.S("BILLINGOFFICE_PHONE"))});
    FOut.Add(Name("40", QStringLiteral("2"), ARow.Cut("PAYOR_NAME", 35), {}, {}, "46", ARow.S("RECEIVER_ID")));
    FOut.Add({QStringLiteral("HL"), QStringLiteral("1"), QString(), QStringLiteral("20"), QStringLiteral("1")});
    // "ZZ" is this version's qualifier for a provider's taxonomy code; the 5010 file uses "PXC".
    if (ARow.Y("SHOW_LOOP2000A"))
        FOut.Add({QStringLiteral("PRV"), QStringLiteral("BI"), QStringLiteral("ZZ"), ARow.Cut("RENDERINGPROVIDER_GROUPNO", 30)});
    FOut.Add(Name("85", ARow.S("BILLINGOFFICE_ENTITYTYPE"), ARow.Cut("BILLINGPROVIDER_LASTNAME", 35),
                  ARow.Cut("BILLINGPROVIDER_FIRSTNAME", 25), {}, "XX", ARow.Cut("BILLINGOFFICE_NPI", 80)));
    Address(ARow, "BILLINGOFFICE_STREET", "BILLINGOFFICE_CITY", "BILLINGOFFICE_REGIONCODE", "BILLINGOFFICE_POSTALCODE");
    FOut.Add({QStringLiteral("REF"), ARow.S("SSN_EIN"), TKalmora837PInvoiceStyle::DigitsOnly(ARow.S("BILLINGLOCATION_TAXID"), 30)});
    // The same rule as in the 5010 file: a contact already named in the submitter's PER is not
    // repeated.
    if (!(ARow.Raw("RENDERINGPROVIDER_NAME") == ARow.Raw("BILLINGOFFICE_ADMIN_CONTACT") &&
          ARow.Raw("RENDERINGPROVIDER_PHONE") == ARow.Raw("BILLINGOFFICE_PHONE")))
        FOut.Add({QStringLiteral("PER"), QStringLiteral("IC"), ARow.Cut("RENDERINGPROVIDER_NAME", 60), QStringLiteral("TE"),
                  TKalmora837PInvoiceStyle::PhoneDigits(ARow.S("BILLINGOFFICE_PHONE"))});
    Parties(ARow);
}

// Covers in one method what the newer file splits into Subscriber and Patient. The subscriber's
// own address and birthdate are written only when he is the patient.
void T4010File::Parties(const TClaimRow &ARow)
{
    const bool self = ARow.Raw("INSURED_RELATIONCODE") == QLatin1String("18");
    FOut.Add({QStringLiteral("HL"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("22"),
              self ? QStringLiteral("0") : QStringLiteral("1")});
    FOut.AddTrimmed({QStringLiteral("SBR"), ARow.S("PAYOR_SEQUENCECODE"), self ? QStringLiteral("18") : QString(),
                     ARow.Cut("PAYOR_GROUPNUMBER", 30), ARow.S("POLICY_NUMBER"), ARow.S("INSURED_INSTYPECODE"), QString(),
                     QString(), QString(), ARow.S("INSURED_CLAIMCODE")});
    FOut.Add(Name("IL", QStringLiteral("1"), ARow.T("INSURED_LASTNAME"), ARow.Cut("INSURED_FIRSTNAME", 25),
                  ARow.Cut("INSURED_MIDDLENAME", 25), "MI", ARow.T("INSURED_IDNUMBER")));
    if (self) {
        Address(ARow, "INSURED_STREET", "INSURED_CITY", "INSURED_REGIONCODE", "INSURED_POSTALCODE");
        FOut.Add({QStringLiteral("DMG"), QStringLiteral("D8"), ARow.Date("INSURED_BIRTHDAY"), ARow.S("INSURED_GENDER")});
    }
    FOut.Add(Name("PR", QStringLiteral("2"), ARow.Cut("PAYOR_NAME", 35), {}, {}, "PI", ARow.S("PAYOR_IDENTIFIER")));
    if (!ARow.T("PAYOR_STREET").isEmpty())
        Address(ARow, "PAYOR_STREET", "PAYOR_CITY", "PAYOR_REGIONCODE", "PAYOR_POSTALCODE");
    // The payer belongs to the subscriber's level and had to come first. What follows is the
    // patient's level, which the HL segment above announced with "1".
    if (self)
        return;
    FOut.Add({QStringLiteral("HL"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("23"), QStringLiteral("0")});
    FOut.Add({QStringLiteral("PAT"), ARow.S("INSURED_RELATIONCODE")});
    // Unlike in the 5010 file, the patient's name carries the subscriber's policy number.
    FOut.Add(Name("QC", QStringLiteral("1"), ARow.T("CLIENT_LASTNAME"), ARow.Cut("CLIENT_FIRSTNAME", 25),
                  ARow.Cut("CLIENT_MIDDLENAME", 25), "MI", ARow.T("INSURED_IDNUMBER")));
    Address(ARow, "CLIENT_STREET", "CLIENT_CITY", "CLIENT_REGIONCODE", "CLIENT_POSTALCODE");
    FOut.Add({QStringLiteral("DMG"), QStringLiteral("D8"), ARow.Date("CLIENT_BIRTHDAY"), ARow.S("CLIENT_GENDER")});
}

void T4010File::ClaimInfo(const TClaimRow &ARow)
{
    // Here CLM10 is always "C", so the empty first item of ClaimTail, which stands for CLM10, is
    // cut off with mid(1); for an empty tail that still gives nothing. The claim frequency is
    // fixed at 1 in this version.
    FOut.Add(QStringList{QStringLiteral("CLM"), ARow.T("CLIENT_FILENUMBER"), ARow.Amount("TOTAL_CHARGE"), QString(),
                         QString(), ARow.S("SERVICE_PLACE") + QStringLiteral("::1"), QStringLiteral("Y"),
                         ARow.S("ACCEPT_ASSIGNMENT"), ARow.S("INSURED_SIGNATURE"), QStringLiteral("Y"), QStringLiteral("C")} +
             ClaimTail(ARow, ARow.Cut("EPSDT_24H", 2)).mid(1));
    if (ARow.I("BOX15_OTHER_DATE_QUAL") > 0)
        FOut.Add({QStringLiteral("DTP"), Count(ARow.I("BOX15_OTHER_DATE_QUAL")), QStringLiteral("D8"),
                  ARow.Date("BOX15_OTHER_DATE")});
    if (!ARow.S("PAYOR_CLAIMNUMBER").isEmpty())
        FOut.Add({QStringLiteral("REF"), QStringLiteral("G1"), ARow.Cut("PAYOR_CLAIMNUMBER", 30)});
    if (!ARow.T("MEDICARE_TRACKING_NUMBER").isEmpty())
        FOut.Add({QStringLiteral("NTE"), QStringLiteral("ADD"), ARow.T("MEDICARE_TRACKING_NUMBER")});
    FOut.AddRaw(QStringLiteral("HI*") + TKalmora837PInvoiceStyle::RemovePeriods(ARow.Raw("HEALTHCARE_CODES")) +
                W::SegmentTerminator);
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

namespace KalmoraInvoiceStylesUSClaimsLocal {

// The same loops and order as in the newer file, with first names cut to 25 characters and
// references to 30.
void T4010File::ClaimProviders(const TClaimRow &ARow)
{
    if (ARow.I("PHYSICIAN_ID") > 0) {
        // The physician is a person named by his parts; only a name kept
        // whole goes out as one, as a non-person entity.
        const bool split = !ARow.T("PHYSICIAN_LASTNAME").isEmpty() || !ARow.T("PHYSICIAN_FIRSTNAME").isEmpty();
        QStringList e{QStringLiteral("NM1"), QStringLiteral("DN")};
        // Both branches add the entity type and three name elements, so the NPI added below lands
        // in the same place for either.
        if (split)
            e << QStringLiteral("1") << ARow.T("PHYSICIAN_LASTNAME") << ARow.Cut("PHYSICIAN_FIRSTNAME", 25)
              << ARow.Cut("PHYSICIAN_MIDDLENAME", 25);
        else
            e << QStringLiteral("2") << ARow.Cut("PHYSICIAN_NAME", 35) << QString() << QString();
        if (!ARow.T("PHYSICIAN_NPI").isEmpty())
            e << QString() << QString() << QStringLiteral("XX") << ARow.T("PHYSICIAN_NPI");
        FOut.AddTrimmed(e);
        if (ARow.T("PHYSICIAN_NPI").isEmpty() &&
            !(ARow.S("PHYSICIAN_BILLING_QUALIFIER").isEmpty() && ARow.S("PHYSICIAN_BILLINGNO").isEmpty()))
            FOut.Add({QStringLiteral("REF"), ARow.S("PHYSICIAN_BILLING_QUALIFIER"), ARow.Cut("PHYSICIAN_BILLINGNO", 30)});
    }
    if (ARow.Y("SHOW_LOOP2310B")) {
        FOut.Add(Name("82", QStringLiteral("1"), ARow.T("RENDERINGPROVIDER_LASTNAME"),
                      ARow.Cut("RENDERINGPROVIDER_FIRSTNAME", 25), {}, "XX", ARow.Cut("RENDERINGPROVIDER_NPI", 80)));
        if (!ARow.T("RENDERINGPROVIDER_TAXONOMYCODE").isEmpty())
            FOut.Add({QStringLiteral("PRV"), QStringLiteral("PE"), QStringLiteral("ZZ"), ARow.Cut("RENDERINGPROVIDER_TAXONOMYCODE", 30)});
        if (!ARow.T("RENDERINGPROVIDER_REFQUALIFIER").isEmpty() && !ARow.T("RENDERINGPROVIDER_REFID").isEmpty())
            FOut.Add({QStringLiteral("REF"), ARow.T("RENDERINGPROVIDER_REFQUALIFIER"), ARow.Cut("RENDERINGPROVIDER_REFID", 30)});
    }
    // Place of service 12 is the patient's home, for which this version names no facility; the
    // 5010 file does. TClaimCheck::Claim makes the same distinction.
    if (ARow.I("SERVICEOFFICE_ID") != ARow.I("BILLINGOFFICE_ID") && ARow.Raw("SERVICE_PLACE") != QLatin1String("12") &&
        !ARow.Y("EXCLUDE_LOOP2310C")) {
        QStringList e{QStringLiteral("NM1"), QStringLiteral("77"), QStringLiteral("2"), ARow.Cut("SERVICEOFFICE_NAME", 35)};
        if (!ARow.T("SERVICEOFFICE_NPI").isEmpty())
            e << QString() << QString() << QString() << QString() << QStringLiteral("XX") << ARow.T("SERVICEOFFICE_NPI");
        FOut.Add(e);
        Address(ARow, "SERVICEOFFICE_STREET", "SERVICEOFFICE_CITY", "SERVICEOFFICE_REGIONCODE", "SERVICEOFFICE_POSTALCODE");
    }
    if (ARow.Y("SHOW_SUPERVISINGPROVIDER")) {
        // Put together by hand instead of with Name, so that without an NPI the segment ends after
        // the name and carries no lone qualifier.
        QStringList e{QStringLiteral("NM1"), QStringLiteral("DQ"), QStringLiteral("1"), ARow.T("SUPERVISINGPROVIDER_LASTNAME"),
                      ARow.Cut("SUPERVISINGPROVIDER_FIRSTNAME", 25)};
        if (!ARow.T("SUPERVISINGPROVIDER_NPI").isEmpty())
            e << QString() << QString() << QString() << QStringLiteral("XX") << ARow.T("SUPERVISINGPROVIDER_NPI");
        FOut.AddTrimmed(e);
    }
}

// Differs from the newer file in using amounts only: the server's adjustment texts are not read,
// and group number and payer name are both sent.
void T4010File::OtherPayer(const TClaimRow &ARow)
{
    const QString none;
    QStringList sbr{QStringLiteral("SBR"), ARow.S("OTHERPAYOR_SEQUENCECODE"), ARow.S("OTHERINSURED_RELATIONCODE"),
                    ARow.Cut("OTHERINSURED_GROUPNUMBER", 30), ARow.Cut("OTHERPAYOR_NAME", 60), ARow.S("OTHERINSURED_INSTYPECODE")};
    // Three empty elements bring the code to SBR09; without a code the segment ends at the
    // insurance type.
    if (!ARow.S("OTHERINSURED_CLAIMCODE").isEmpty())
        sbr << none << none << none << ARow.S("OTHERINSURED_CLAIMCODE");
    FOut.Add(sbr);
    if (ARow.Y("SHOW_ADJUDICATION")) {
        // The contractual adjustment is worked out here, as the sum of the invoice amount and the
        // other adjustments.
        FOut.Add({QStringLiteral("CAS"), QStringLiteral("CO"), QStringLiteral("45"),
                  TKalmora837PInvoiceStyle::FormatAmount(false, ARow.C("INVOICE_AMOUNT") + ARow.C("OTHER_ADJUSTMENTAMOUNT"))});
        FOut.Add({QStringLiteral("CAS"), QStringLiteral("PR"), QStringLiteral("2"), ARow.Amount("PATIENT_AMOUNT")});
        FOut.Add({QStringLiteral("AMT"), QStringLiteral("D"), ARow.Amount("PRIMARYPAYOR_PAIDAMOUNT")});
    }
    if (!ARow.Date("OTHERINSURED_BIRTHDAY").isEmpty())
        FOut.AddTrimmed({QStringLiteral("DMG"), QStringLiteral("D8"), ARow.Date("OTHERINSURED_BIRTHDAY"), ARow.T("OTHERINSURED_GENDER")});
    FOut.Add({QStringLiteral("OI"), none, none, QStringLiteral("Y"), QStringLiteral("B"), none, QStringLiteral("Y")});
    FOut.Add(Name("IL", QStringLiteral("1"), ARow.T("OTHERINSURED_LASTNAME"), ARow.Cut("OTHERINSURED_FIRSTNAME", 25),
                  ARow.Cut("OTHERINSURED_MIDDLENAME", 25), "MI", ARow.T("OTHERINSURED_IDNUMBER")));
    // All four parts are required, since this version's N4 always writes city, state and zip. The
    // subscriber's second number depends on the address here too.
    if (!ARow.S("OTHERINSURED_STREET").isEmpty() && !ARow.S("OTHERINSURED_CITY").isEmpty() &&
        !ARow.S("OTHERINSURED_REGIONCODE").isEmpty() && !ARow.S("OTHERINSURED_POSTALCODE").isEmpty()) {
        Address(ARow, "OTHERINSURED_STREET", "OTHERINSURED_CITY", "OTHERINSURED_REGIONCODE", "OTHERINSURED_POSTALCODE");
        const QString qualifier = ARow.T("OTHERINSURED_2ND_QUALIFIER");
        const QString id = ARow.T("OTHERINSURED_2ND_IDNUMBER");
        if (!qualifier.isEmpty() && !id.isEmpty())
            FOut.Add({QStringLiteral("REF"), qualifier,
                      qualifier == QLatin1String("SY") ? TKalmora837PInvoiceStyle::DigitsOnly(id, 0) : id});
    }
    FOut.Add(Name("PR", QStringLiteral("2"), ARow.Cut("OTHERPAYOR_NAME", 35), {}, {}, "PI", ARow.S("OTHERPAYOR_IDENTIFIER")));
    if (!ARow.Date("PRIMARYPAYOR_PAIDDATE").isEmpty())
        FOut.Add({QStringLiteral("DTP"), QStringLiteral("573"), QStringLiteral("D8"), ARow.Date("PRIMARYPAYOR_PAIDDATE")});
}

void T4010File::ServiceLine(const TClaimRow &ARow)
{
    LineNumber();
    // Built once and used for both SV1 and SVD, so the two name the same procedure. There is no
    // padding, as no description is sent.
    const QString procedure = Procedure(ARow, false, false);
    FOut.Add(Sv1(ARow, procedure, false));
    FOut.Add({QStringLiteral("DTP"), QStringLiteral("472"), QStringLiteral("D8"), ARow.Date("SERVICE_DATE")});
    FOut.Add({QStringLiteral("REF"), QStringLiteral("6R"), ARow.Cut("LINE_CONTROLNUMBER", 30)});
    if (!ARow.C("SERVICE_TAX").IsZero())
        FOut.Add({QStringLiteral("AMT"), QStringLiteral("T"), ARow.Amount("SERVICE_TAX")});
    const QString span = FormatServiceTimeRange(ARow.Raw("INCLUDE_TIMEINOUT"), ARow.I("LINE_TIMEIN"), ARow.I("LINE_TIMEOUT"));
    if (!span.isEmpty())
        FOut.Add({QStringLiteral("NTE"), QStringLiteral("ADD"), span});
    if (ARow.Y("SHOW_LOOP2420A")) {
        FOut.Add(Name("82", QStringLiteral("1"), ARow.T("PROVIDER_LASTNAME"), ARow.Cut("PROVIDER_FIRSTNAME", 25), {}, "XX",
                      ARow.T("PROVIDER_NPI")));
        if (!ARow.T("PROVIDER_TAXONOMYCODE").isEmpty())
            FOut.Add({QStringLiteral("PRV"), QStringLiteral("PE"), QStringLiteral("ZZ"), ARow.Cut("PROVIDER_TAXONOMYCODE", 30)});
        if (!ARow.T("PROVIDER_REFQUALIFIER").isEmpty() && !ARow.T("PROVIDER_REFID").isEmpty())
            FOut.Add({QStringLiteral("REF"), ARow.T("PROVIDER_REFQUALIFIER"), ARow.Cut("PROVIDER_REFID", 30)});
    }
    // From here on only the other payer's decision about the line is written, so a claim without
    // adjudication is finished.
    if (!ARow.Y("SHOW_ADJUDICATION"))
        return;
    FOut.Add({QStringLiteral("SVD"), ARow.T("OTHERPAYOR_IDENTIFIER"), ARow.Amount("LINE_PAIDAMOUNT"), procedure, QString(),
              Count(ARow.I("LINE_PAIDUNITS"))});
    if (!ARow.C("LINE_ADJAMOUNT").IsZero())
        FOut.Add({QStringLiteral("CAS"), QStringLiteral("CO"), QStringLiteral("45"), ARow.Amount("LINE_ADJAMOUNT")});
    // Written even for an amount of 0, while the adjustment above is left out when it is zero.
    FOut.Add({QStringLiteral("CAS"), QStringLiteral("PR"), QStringLiteral("2"), ARow.Amount("LINE_PATIENTAMOUNT")});
    if (!ARow.Date("LINE_ADJDATE").isEmpty())
        FOut.Add({QStringLiteral("DTP"), QStringLiteral("573"), QStringLiteral("D8"), ARow.Date("LINE_ADJDATE")});
}

} // namespace KalmoraInvoiceStylesUSClaimsLocal

// As in the 5010 style, the file object lives for one call and carries nothing over to the next
// batch.
QString TKalmora837P4010InvoiceStyle::BuildFile(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut) const
{
    KalmoraInvoiceStylesUSClaimsLocal::T4010File file;
    return file.Build(ARows, ASets, ALeftOut);
}

// This version is never uploaded; the user is told where the file is. Without a file there is a
// warning when claims were held back, and no message when there were no claims at all.
void TKalmora837P4010InvoiceStyle::Deliver(const QString &APath, int ASets, const QList<TKalmoraHeldBackClaim> &AHeld)
{
    const QString title = QStringLiteral("EDI837P4010A1");
    const QString heldBack = HeldBackText(AHeld);
    if (APath.isEmpty()) {
        if (!AHeld.isEmpty())
            KalmoraCustomResources->ShowMessage(mtWarning, title, QStringLiteral("No EDI837P4010A1 invoice has been prepared!"),
                                                heldBack);
        return;
    }
    QString content = QStringLiteral("Please check the file \"%1\".").arg(APath);
    if (!heldBack.isEmpty())
        content += QStringLiteral("\r\n\r\n") + heldBack;
    // Both upload flags are false, so the headline speaks only of preparing: "2 EDI837P4010A1
    // invoices have been prepared, 1 held back!".
    KalmoraCustomResources->ShowMessage(AHeld.isEmpty() ? mtInformation : mtWarning, title,
                                        RunHeadline(title, ASets, int(AHeld.size()), false, false), content);
}

// The counterpart of the 5010 list in the same "description=code" form, with this version's letter
// codes.
QStringList TKalmora837P4010InvoiceStyle::OtherSubscriberInsuranceTypeCodes()
{
    return {QStringLiteral("Auto Insurance Policy=AP"), QStringLiteral("Commercial=C1"),
            QStringLiteral("Medicare Conditionally Primary=CP"), QStringLiteral("Group Policy=GP"),
            QStringLiteral("Health Maintenance Organization (HMO)=HM"), QStringLiteral("Individual Policy=IP"),
            QStringLiteral("Long Term Policy=LD"), QStringLiteral("Litigation=LT"), QStringLiteral("Medicare Part B=MB"),
            QStringLiteral("Medicaid=MC"), QStringLiteral("Medigap Part B=MI"), QStringLiteral("Medicare Primary=MP"),
            QStringLiteral("Other=OT"), QStringLiteral("Personal Payment (Cash - No Insurance)=PP"),
            QStringLiteral("Supplemental Policy=SP")};
}
