// The code lists the acknowledgement reader explains codes with, and the
// segments of a claim file by loop (what an error in them concerns).
#include "Billing/Kalmora999ReaderDialogModule.h"

#include <iterator>

namespace Kalmora999ReaderDialogModuleCodes {

// Holds the fixed tables that turn acknowledgement codes into readable text, and the search over
// them. ListOf maps a TList value to its table as a span, and Lookup walks that span until a code
// matches, giving back an empty string when none does. LoopSegments hands out a separate table,
// which ties the loops and segments of a claim file to descriptions that the log code splits at
// "*". All the tables are compile-time constants, so nothing has to be loaded first and no call
// changes what a later one returns.
struct TCode
{
    // Compared whole, as Latin-1 text and without regard to case. Leading zeros and letter
    // prefixes are part of the code, so it has to be written just as the acknowledgement carries
    // it.
    const char *Code;
    // Decoded as UTF-8 and handed to the log unchanged. It must not be empty, because callers take
    // an empty lookup result to mean that the code is not listed.
    const char *Text;
};

// Explains the first element of IK5, the result for one transaction set. In LogTransactionResult
// only "A" ends the report there; the other codes, "E" included, go on to the list of errors.
constexpr TCode TransactionSetAcknowledgment[] = {
    {"A", "Accepted"},
    {"E", "Accepted But Errors Were Noted"},
    {"M", "Rejected, Message Authentication Code (MAC) Failed"},
    {"R", "Rejected"},
    {"W", "Rejected, Assurance Failed Validity Tests"},
    {"X", "Rejected, Content After Decryption Could Not Be Analyzed"},
};

// Explains elements 2 to 6 of IK5. The numbering has gaps (14 and 20 to 22 have no row), which
// does no harm because rows are found by their code and not by their position; a code from a gap
// simply yields an empty text.
constexpr TCode TransactionSetSyntaxError[] = {
    {"1", "Transaction Set Not Supported"},
    {"2", "Transaction Set Trailer Missing"},
    {"3", "Transaction Set Control Number in Header and Trailer Do Not Match"},
    {"4", "Number of Included Segments Does Not Match Actual Count"},
    {"5", "One or More Segments in Error"},
    {"6", "Missing or Invalid Transaction Set Identifier"},
    {"7", "Missing or Invalid Transaction Set Control Number"},
    {"8", "Authentication Key Name Unknown"},
    {"9", "Encryption Key Name Unknown"},
    {"10", "Requested Service (Authentication or Encrypted) Not Available"},
    {"11", "Unknown Security Recipient"},
    {"12", "Incorrect Message Length (Encryption Only)"},
    {"13", "Message Authentication Code Failed"},
    {"15", "Unknown Security Originator"},
    {"16", "Syntax Error in Decrypted Text"},
    {"17", "Security Not Supported"},
    {"18", "Transaction Set not in Functional Group"},
    {"19", "Invalid Transaction Set Implementation Convention Reference"},
    {"23", "Transaction Set Control Number Not Unique within the Functional Group"},
    {"24", "S3E Security End Segment Missing for S3S Security Start Segment"},
    {"25", "S3S Security Start Segment Missing for S3E Security End Segment"},
    {"26", "S4E Security End Segment Missing for S4S Security Start Segment"},
    {"27", "S4S Security Start Segment Missing for S4E Security End Segment"},
    {"I5", "Implemenation One or More Segments in Error"},
    {"I6", "Implementation Convention Not Supported"},
};

// Explains the first element of AK9, the result for the whole group. It differs from the
// transaction set list by "P": a group can be accepted in part, with some of its sets rejected,
// while a single set cannot.
constexpr TCode FunctionalGroupAcknowledge[] = {
    {"A", "Accepted"},
    {"E", "Accepted But Errors Were Noted"},
    {"M", "Rejected, Message Authentication Code (MAC) Failed"},
    {"P", "Partially Accepted, At Least One Transaction Set Was Rejected"},
    {"R", "Rejected"},
    {"W", "Rejected, Assurance Failed Validity Tests"},
    {"X", "Rejected, Content After Decryption Could Not Be Analyzed"},
};

// Explains element 5 of AK9. The numbers overlap with the transaction set errors but mean other
// things: "5" is a wrong count of transaction sets here and segments in error there. The two lists
// therefore have to stay apart, and the caller must pick the right one.
constexpr TCode FunctionalGroupSyntaxError[] = {
    {"1", "Functional Group Not Supported"},
    {"2", "Functional Group Version Not Supported"},
    {"3", "Functional Group Trailer Missing"},
    {"4", "Group Control Number in the Functional Group Header and Trailer Do Not Agree"},
    {"5", "Number of Included Transaction Sets Does Not Match Actual Count"},
    {"6", "Group Control Number Violates Syntax"},
    {"10", "Authentication Key Name Unknown"},
    {"11", "Encryption Key Name Unknown"},
    {"12", "Requested Service (Authentication or Encryption) Not Available)"},
    {"13", "Unknown Security Recipient"},
    {"14", "Unknown Security Originator"},
    {"15", "Syntax Error in Decrypted Text"},
    {"16", "Security Not Supported"},
    {"17", "Incorrect Message Length (Encryption Only)"},
    {"18", "Message Authentication Code Failed"},
    {"19", "Functional Group Control Number not Unique within Interchange"},
    {"23", "S3E Security End Segment Missing for S3S Security Start Segment"},
    {"24", "S3S Security Start Segment Missing for S3E End Segment"},
    {"25", "S4E Security End Segment Missing for S4S Security Start Segment"},
    {"26", "S4S Security Start Segment Missing for S4E Security End Segment"},
};

// Explains element 4 of IK3. LogSegmentError needs it only when the loop table has no description
// for the segment. "I6" is a missing dependent segment here, but an unsupported convention in the
// transaction set list and an unused code value in the data element list.
constexpr TCode SegmentSyntaxError[] = {
    {"1", "Unrecognized segment ID"},
    {"2", "Unexpected segment"},
    {"3", "Required Segment Missing"},
    {"4", "Loop Occurs Over Maximum Times"},
    {"5", "Segment Exceeds Maximum Use"},
    {"6", "Segment Not in Defined Transaction Set"},
    {"7", "Segment Not in Proper Sequence"},
    {"8", "Segment Has Data Element Errors"},
    {"I4", "Implementation \"Not Used\" Segment Present"},
    {"I6", "Implementation Dependent Segment Missing"},
    {"I7", "Implementation Loop Occurs Under Minimum Times"},
    {"I8", "Implementation Segment Below Minimum Use"},
    {"I9", "Implementation Dependent \"Not Used\" Segment Present"},
};

// Explains element 3 of IK4. The "I" prefix makes a different code: "10" is a violated exclusion
// condition, "I10" a data element that the implementation does not use. As codes are compared
// whole, neither can be taken for the other.
constexpr TCode DataElementSyntaxError[] = {
    {"1", "Required Data Element Missing"},
    {"2", "Conditional Required Data Element Missing"},
    {"3", "Too Many Data Elements"},
    {"4", "Data Element Too Short"},
    {"5", "Data Element Too Long"},
    {"6", "Invalid Character In Data Element"},
    {"7", "Invalid Code Value"},
    {"8", "Invalid Date"},
    {"9", "Invalid Time"},
    {"10", "Exclusion Condition Violated"},
    {"12", "Too Many Repetitions"},
    {"13", "Too Many Components"},
    {"I10", "Implementation \"Not Used\" Data Element Present"},
    {"I11", "Implementation Too Few Repetitions"},
    {"I12", "Implementation Pattern Match Failure"},
    {"I13", "Implementation Dependent \"Not Used\" Data Element Present"},
    {"I6", "Code Value Not Used in Implementation"},
    {"I9", "Implementation Dependent Data Element Missing"},
};

// Explains element 5 of TA1. These codes have three digits, so "001" is found while "1" is not.
// "000" has a row of its own so that an interchange without errors is logged as "No error" and not
// as an unknown code.
constexpr TCode InterchangeNote[] = {
    {"000", "No error"},
    {"001", "The Interchange Control Number in the Header and Trailer Do Not Match. The Value From the Header is "
            "Used in the Acknowledgment"},
    {"002", "This Standard as Noted in the Control Standards Identifier is Not Supported"},
    {"003", "This Version of the Controls is Not Supported"},
    {"004", "The Segment Terminator is Invalid"},
    {"005", "Invalid Interchange ID Qualifier for Sender"},
    {"006", "Invalid Interchange Sender ID"},
    {"007", "Invalid Interchange ID Qualifier for Receiver"},
    {"008", "Invalid Interchange Receiver ID"},
    {"009", "Unknown Interchange Receiver ID"},
    {"010", "Invalid Authorization Information Qualifier Value"},
    {"011", "Invalid Authorization Information Value"},
    {"012", "Invalid Security Information Qualifier Value"},
    {"013", "Invalid Security Information Value"},
    {"014", "Invalid Interchange Date Value"},
    {"015", "Invalid Interchange Time Value"},
    {"016", "Invalid Interchange Standards Identifier Value"},
    {"017", "Invalid Interchange Version ID Value"},
    {"018", "Invalid Interchange Control Number Value"},
    {"019", "Invalid Acknowledgment Requested Value"},
    {"020", "Invalid Test Indicator Value"},
    {"021", "Invalid Number of Included Groups Value"},
    {"022", "Invalid Control Structure"},
    {"023", "Improper (Premature) End-of-File (Transmission)"},
    {"024", "Invalid Interchange Content (e.g., Invalid GS Segment)"},
    {"025", "Duplicate Interchange Control Number"},
    {"026", "Invalid Data Element Separator"},
    {"027", "Invalid Component Element Separator"},
    {"028", "Invalid Delivery Date in Deferred Delivery Request"},
    {"029", "Invalid Delivery Time in Deferred Delivery Request"},
    {"030", "Invalid Delivery Time Code in Deferred Delivery Request"},
    {"031", "Invalid Grade of Service Code"},
};

// Explains the first component of the status in an STC segment. It holds a selection of
// categories: for one without a row, such as "A4", StatusCodeLine writes "Unknown" after the raw
// status, so the code itself can still be read in the log.
constexpr TCode ClaimStatusCategory[] = {
    {"A1", "Acknowledgment/Receipt"},
    {"A2", "Acknowledgement/Acceptance into adjudication system"},
    {"A3", "Acknowledgment/Returned as unprocessable claim"},
    {"A7", "Acknowledgment/Rejected for relational field in error"},
    {"E0", "Response not possible-error on submitted request data"},
};

// Explains the second component of the status in an STC segment. The rows are in no numeric order,
// and Lookup does not need one, since it scans from the top and stops at the first match. A new
// row can go anywhere, but a code that is already listed would never be reached a second time.
constexpr TCode ClaimStatusCode[] = {
    {"19", "Entity acknowledges receipt of claim/encounter"},
    {"20", "Accepted for processing"},
    {"24", "Entity not approved as an electronic submitter"},
    {"478", "Claim submitter's identifier"},
    {"496", "Submitter not approved for electronic claim submissions on behalf of this entity"},
    {"145", "Specialty/taxonomy code"},
    {"500", "Postal/Zip Code"},
    {"21", "Missing or invalid information. At least one other status code is required to identify the missing or "
           "invalid information"},
    {"116", "Claim submitted to incorrect payer"},
    {"460", "NUBC Condition Code(s)"},
    {"463", "NUBC Value Code(s) and/or Amount(s)"},
    {"461", "NUBC Occurrence Code(s) and Date(s)"},
    {"688", "Present on Admission Indicator for reported diagnosis code(s)"},
    {"228", "Type of bill for UB claim"},
    {"255", "Diagnosis code"},
    {"254", "Primary diagnosis code"},
    {"232", "Admitting diagnosis"},
    {"666", "Surgical Procedure Code"},
    {"234", "Patient discharge status"},
    {"229", "Hospital admission source"},
    {"231", "Hospital admission type"},
    {"535", "Claim Frequency Code"},
    {"454", "Procedure code for services rendered"},
    {"453", "Procedure Code Modifier(s) for Service(s) Rendered"},
    {"455", "Revenue code for services rendered"},
    {"249", "Place of service"},
    {"153", "ID number "},
    {"504", "Last name"},
};

// Loop, then segment, qualifiers and what the claim writer puts there.
constexpr Kalmora999ReaderCodes::TLoopSegment LoopSegmentRows[] = {
    {"", "ISA*Interchange control header"},
    {"", "GS*Functional group header(Application sender code/application receiver code)"},
    {"", "ST*Transaction set header"},
    {"", "BHT*Beginning of hierarchical transaction(Submission batch #/creation date/time)"},
    {"1000A", "NM1*41*Submitter name"},
    {"1000A", "PER*IC*Submitter contact(Contact name/phone #/email)"},
    {"1000B", "NM1*40*Receiver name(Clearing house name/receiver ID)"},
    {"2000A", "HL*Billing provider hierarchical level"},
    {"2000A", "PRV*BI*Billing provider specialty(Billing office taxonomy code)"},
    {"2010AA", "NM1*85*Billing provider name(Billing provider identifier/Billing office NPI #)"},
    {"2010AA", "N3*Billing provider address(Billing office address)"},
    {"2010AA", "N4*Billing provider city/state/zip(Billing office city/province/postal code)"},
    {"2010AA", "REF*Billing provider tax identification(Billing office tax ID #)"},
    {"2010AA", "PER*IC*Billing provider contact(Billing office contact name/phone #)"},
    {"2000B", "HL*Subscriber hierarchical level"},
    {"2000B", "SBR*Subscriber info(Individual relationship code(SBR02)/insured group or policy #(Empty if SBR02 <> "
              "18)/payor group #/policy #/insurance type code/claim filing indicator code(Insured claim code)"},
    {"2010BA", "NM1*IL*Subscriber name(Insured last name/first name/ID)"},
    {"2010BA", "N3*Subscriber address(Insured address)"},
    {"2010BA", "N4*Subscriber city/state/zip(Insured city/province/postal code)"},
    {"2010BA", "DMG*Subscriber demographic info(Insured birth date/gender)"},
    {"2010BB", "NM1*PR*Payer name(Payor name/payor ID)"},
    {"2010BB", "N3*Payer address(Payor address)"},
    {"2010BB", "N4*Payer city/state/zip(Payor city/province/postal code)"},
    {"2010BB", "REF*Billing provider secondary identification(Payor provider #)"},
    {"2000C", "HL*Patient hierarchical level"},
    {"2000C", "PAT*Patient info(Client relationship to insured)"},
    {"2010CA", "NM1*QC*Patient name(Client last name/first name/insured ID)"},
    {"2010CA", "N3*Patient address(Client address)"},
    {"2010CA", "N4*Patient city/state/zip(Client city/province/postal code)"},
    {"2010CA", "DMG*Patient demographic info(Client birth date/gender)"},
    {"2300", "CLM*Claim info(Client file #/service place/cause of injury)"},
    {"2300", "DTP*439*Accident date(Incident injury date)"},
    {"2300", "REF*G1*Prior authorization(Payor claim #)"},
    {"2300", "HI*BK*Health care diagnosis code(Incident diagnosis codes)"},
    {"2310A", "NM1*DN*Referring provider name(Physician last name/first name/NPI #)"},
    {"2310A", "REF*Referring provider secondary identification(Physician license #)"},
    {"2310B", "NM1*82*Rendering provider name(Provider last name/first name/NPI #)"},
    {"2310B", "PRV*PE*PXC*Rendering provider specialty(Provider taxonomy code)"},
    {"2310B", "REF*Rendering provider secondary identification(Provider license #)"},
    {"2310D", "NM1*77*Service facility location name(Location name/location NPI #)"},
    {"2310D", "N3*Service facility location address(Location address)"},
    {"2310D", "N4*Service facility location city/state/zip(Location city/province/postal code)"},
    {"2310E", "NM1*DQ*Supervising provider name(Supervisor last name/first name/NPI #)"},
    {"2320", "SBR*Other subscriber info(Other payor relationship code/policy #/claim filing indicator code)"},
    {"2320", "CAS*CO*45*Claim level adjustment(Other payor contractual obligation amount)"},
    {"2320", "CAS*OA*93*Claim level adjustment(Other payor other adjustment amount)"},
    {"2320", "CAS*PR*2*Claim level adjustment(Client coinsurance amount)"},
    {"2320", "AMT*D*Payer paid amount(Other payor paid amount)"},
    {"2320", "AMT*F2*Remaining patient liability(Client balance)"},
    {"2320", "OI*Other insurance coverage info(Benefits assignment/release of information)"},
    {"2330A", "NM1*IL*Other subscriber name(Other insured last name/first name/ID)"},
    {"2330A", "N3*Other subscriber address(Other insured address)"},
    {"2330A", "N4*Other subscriber city/state/zip(Other insured city/province/postal code)"},
    {"2330A", "REF*Other subscriber secondary identification(Other insured SSN)"},
    {"2330B", "NM1*PR*Other payer name(Other payor name/payor ID)"},
    {"2330B", "DTP*573*Claim check or remittance date(Other payor payment date)"},
    {"2400", "LX*Service line number(Invoice line #)"},
    {"2400", "SV1*Professional service(Fee code/modifier/measurement code/unit/service place/disgnosis pointer)"},
    {"2400", "DTP*472*Service date(Treatment date)"},
    {"2400", "REF*6R*Line item control #"},
    {"2400", "AMT*T*Sales tax amount(Service tax)"},
    {"2420A", "NM1*82*Rendering provider name(Provider last name/first name/NPI #)"},
    {"2420A", "PRV*PE*PXC*Rendering provider specialty(Provider taxonomy code)"},
    {"2420A", "REF*Rendering provider secondary identification(Provider license #)"},
    {"2430", "SVD*Line adjudication info(Other payor ID/paid amount/fee code/unit)"},
    {"2430", "CAS*CO*45*Line adjustment(Other payor contractual obligation amount)"},
    {"2430", "CAS*OA*93*Line adjustment(Other payor other adjustment amount)"},
    {"2430", "CAS*PR*2*Line adjustment(Client coinsurance amount)"},
    {"2430", "DTP*573*Line check or remittance date(Other payor payment date)"},
    {"", "SE*Transaction set trailer(Total invoice lines in the submission file)"},
    {"", "GE*Functional group trailer(Total invoices/group control numner)"},
    {"", "IEA*Interchange control trailer(Interchange control #)"},
};
// Stops the build when a row is added or dropped without changing this number. Each description
// must keep its form: the part before the first "*" is the segment name, the part after the last
// "*" is the text shown, and qualifiers may stand between them. A "*" inside the text would cut
// off its beginning.
static_assert(std::size(LoopSegmentRows) == 72);

// Returns a view of the chosen table without copying it. The tables differ in length, and the span
// carries the length along, so rows can be added to a table without touching this function. The
// view stays valid after the return because the arrays live as long as the program.
std::span<const TCode> ListOf(Kalmora999ReaderCodes::TList AList)
{
    using Kalmora999ReaderCodes::TList;
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when TList gains a value. A new list needs both its table and a case.
    switch (AList) {
    case TList::TransactionSetAcknowledgment: return TransactionSetAcknowledgment;
    case TList::TransactionSetSyntaxError: return TransactionSetSyntaxError;
    case TList::FunctionalGroupAcknowledge: return FunctionalGroupAcknowledge;
    case TList::FunctionalGroupSyntaxError: return FunctionalGroupSyntaxError;
    case TList::SegmentSyntaxError: return SegmentSyntaxError;
    case TList::DataElementSyntaxError: return DataElementSyntaxError;
    case TList::InterchangeNote: return InterchangeNote;
    case TList::ClaimStatusCategory: return ClaimStatusCategory;
    case TList::ClaimStatusCode: return ClaimStatusCode;
    }
    // Reached only for a value that has no case above. The empty span makes the loop in Lookup run
    // zero times, so such a list behaves like one in which no code is found.
    return {};
}

} // namespace Kalmora999ReaderDialogModuleCodes

// Finds the text by a plain scan from the first row, which is enough for tables of this size. An
// empty code matches nothing, as no table has a row for it. The result does not say why nothing
// was found, so each caller decides whether to print a substitute, leave the line out or go on
// with an empty text.
QString Kalmora999ReaderCodes::Lookup(TList AList, const QString &ACode)
{
    // The whole code has to match, only its case may differ: "i6" finds "I6", but "1" does not
    // find "10" and "01" does not find "1".
    for (const auto &row : Kalmora999ReaderDialogModuleCodes::ListOf(AList))
        if (ACode.compare(QLatin1String(row.Code), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(row.Text);
    // Empty stands for "not listed". The test is reliable because every row in the tables has a
    // text.
    return QString();
}

// Gives out the loop table in the order of its rows, which LoopSegmentText keeps when it joins
// several matches. Sorting or regrouping the rows would therefore change the wording of the log,
// for example the order of the three CAS texts of loop 2320.
std::span<const Kalmora999ReaderCodes::TLoopSegment> Kalmora999ReaderCodes::LoopSegments()
{
    // Rows with an empty loop describe the envelope and header segments, such as ISA or SE. A
    // search with a loop name passes them over, since an empty name neither equals nor starts with
    // it; only a search without a loop finds them.
    return Kalmora999ReaderDialogModuleCodes::LoopSegmentRows;
}
