// Result sets of "SERVICE_OPERATION": transactions and charges, account views, payments, invoices, remittances and queues.
#include "Service.Operation.h"
#include "Service.ColumnGroups.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

// Each table below fixes the columns of one kind of result row: name, type and, for text, a
// length. OperationFieldSets gives every table a name, OperationFunctions ties server functions to
// those names, and the constructor passes both arrays to Declare. Nothing is queried or calculated
// here; the code is a description of data. This first layout puts two key columns in front of the
// shared TeleplanFormAnswers group. Because it is constexpr, the join is done at compile time, and
// a change to the shared group reaches this layout without an edit here.
constexpr auto BCTELEPLAN_FORM_Fields = KalmoraColumnGroups::Joined(
    {
        {"ID", ftInteger},
        {"INCIDENT_ID", ftInteger},
    },
    KalmoraColumnGroups::TeleplanFormAnswers);

// A row sets one fee code against another, and both have the same 16-character width, so neither
// is cut when they are compared. CCI_MODIFIER has the width of the MODIFIER_CODE columns in
// SERVICE_CHARGE, so a value taken from here fits there.
const TSOAFieldDecl CCI_CHECKING_Fields[] = {
    {"FEE_CODE", ftString, 16},
    {"CCI_FEECODE", ftString, 16},
    {"CCI_FEEDESCRIPTION", ftString, 128},
    {"CCI_OPTION", ftString, 1},
    {"CCI_MODIFIER", ftString, 16},
};

// DELETED and ON_HOLD are one-character strings, as flags are throughout these tables, so calling
// code compares text and does not read a bool. They are separate columns: a record may carry
// either mark, both or neither. The two e-mail columns keep the 64-character width used for them
// in the other sets.
const TSOAFieldDecl CLIENT_ACTIVEINCIDENT_Fields[] = {
    {"DISPLAY_NAME", ftString, 128},
    {"DISPLAY_FULLNAME", ftString, 128},
    {"DELETED", ftString, 1},
    {"ON_HOLD", ftString, 1},
    {"LAST_INCIDENTID", ftInteger},
    {"BILLING_PROVIDERID", ftInteger},
    {"PRIMARY_PROVIDERID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"TREATMENTLOCATION_ID", ftInteger},
    {"DIVISION_ID", ftInteger},
    {"CONTACT_TYPE", ftString, 2},
    {"FEE_ID", ftInteger},
    {"GENDER", ftString, 1},
    {"WC_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
};

// NOTE is the longest text column spelled out in these tables: 8092 characters, against 1024 for
// the NOTES and COMMENTS strings elsewhere. Check the length before copying a value from here into
// one of those.
const TSOAFieldDecl CONTACT_NOTE_Fields[] = {
    {"DISPLAY_NAME", ftString, 128},
    {"NOTE", ftString, 8092},
};

// PAYMENTHEADER_ID ties the row to its header, while PAYMENTMETHOD_ID, DESCRIPTION and READ_ONLY
// are repeated with the same types as in PAYMENT_HEADER. Keep the two layouts in step when one of
// those three columns changes.
const TSOAFieldDecl PAYMENT_Fields[] = {
    {"CLIENT_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"PARTY_ID", ftInteger},
    {"DISPLAY_NAME", ftString, 128},
    {"AMOUNT", ftCurrency},
    {"PAYMENTHEADER_ID", ftInteger},
    {"PAYMENTMETHOD_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"READ_ONLY", ftString, 1},
};

// This is the part of PAYMENT that does not depend on a client, incident or party. It has no
// header ID of its own, so the caller has to remember which header it asked for.
const TSOAFieldDecl PAYMENT_HEADER_Fields[] = {
    {"PAYMENTMETHOD_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"READ_ONLY", ftString, 1},
};

// The row holds rates but no incident or fee ID, so it makes sense only together with the request
// that produced it. RATE, RATE_4, RATE_UNITS and HOURLY_RATE are independent columns; nothing here
// derives one from another.
const TSOAFieldDecl INCIDENT_RATE_Fields[] = {
    {"RATE", ftCurrency},
    {"RATE_4", ftCurrency},
    {"RATE_UNITS", ftCurrency},
    {"SPECIAL", ftString, 1},
    {"HOURLY_RATE", ftCurrency},
    {"EXTENSIONTYPE_ID", ftInteger},
};

// Weekdays are seven separate flags, not a bit mask or a list, so a reminder for Monday and
// Thursday is one row with two flags set. REMIND_MONTH and REMIND_DAY are plain integers beside
// them, and RECURRENCE is a one-character code that has to be read along with these columns.
const TSOAFieldDecl REMINDER_DETAIL_Fields[] = {
    {"ID", ftInteger},
    {"REMIND_TIME", ftDateTime},
    {"NOTES", ftString, 1024},
    {"REMIND_TO", ftInteger},
    {"RECURRENCE", ftString, 1},
    {"MONDAY", ftString, 1},
    {"TUESDAY", ftString, 1},
    {"WEDNESDAY", ftString, 1},
    {"THURSDAY", ftString, 1},
    {"FRIDAY", ftString, 1},
    {"SATURDAY", ftString, 1},
    {"SUNDAY", ftString, 1},
    {"REMIND_MONTH", ftInteger},
    {"REMIND_DAY", ftInteger},
    {"EXPIRY_DATE", ftDateTime},
};

// Tax, paid and transferred amounts stand beside AMOUNT in columns of their own, and there is no
// balance column, so any balance has to be worked out by the caller. The row does not carry the ID
// of the transaction it describes either.
const TSOAFieldDecl TRANSACTION_DETAIL_Fields[] = {
    {"CLIENT_ID", ftInteger},
    {"PARTY_ID", ftInteger},
    {"FEE_ID", ftInteger},
    {"INVOICESTYLE_ID", ftInteger},
    {"SERVICE_DATE", ftDate},
    {"AMOUNT", ftCurrency},
    {"TAX_AMOUNT", ftCurrency},
    {"PAID_AMOUNT", ftCurrency},
    {"TRANSFER_AMOUNT", ftCurrency},
    {"INVOICEHEADER_ID", ftInteger},
    {"SUBMISSION_CODE", ftString, 1},
    {"NOTES", ftString, 1024},
    {"REMITTANCE_CODE", ftString, 16},
    {"REMITTANCE_EXPLANATORY_CODE", ftString, 16},
    {"REFERENCE_NO", ftString, 32},
};

// These three columns also appear in BILLING_RULES with the same names, types and widths, so code
// that handles a party can read it from either result.
const TSOAFieldDecl BILLINGRULE_PARTY_Fields[] = {
    {"PARTY_ID", ftInteger},
    {"PARTY_NAME", ftString, 128},
    {"TAX_EXEMPT", ftString, 1},
};

// The RULE_ columns hold the terms and the TOTAL_ columns the running figures, side by side in one
// row. There is no column for what remains: with RULE_AMOUNTPERDAY or RULE_TOTALAMOUNT the caller
// does its own subtraction. ftCurrency is not a sign of money here, since RULE_PERCENTAGE and
// RULE_UNITS use it too, so do not choose a display format from the type. BILLING_RULES_TIMESHEET
// returns this same layout, so a column added for one function is declared for both.
const TSOAFieldDecl BILLING_RULES_Fields[] = {
    {"CLIENT_ID", ftInteger},
    {"PARTY_ID", ftInteger},
    {"PARTY_NAME", ftString, 128},
    {"INVOICESTYLE_ID", ftInteger},
    {"RULE_PERCENTAGE", ftCurrency},
    {"RULE_TOTALAMOUNT", ftCurrency},
    {"RULE_AMOUNTPERDAY", ftCurrency},
    {"RULE_UNITPERDAY", ftCurrency},
    {"RULE_VISITS", ftInteger},
    {"RULE_UNITS", ftCurrency},
    {"RULE_COVERAGEFROM", ftDate},
    {"RULE_COVERAGETO", ftDate},
    {"RULE_DEDUCTIBLE", ftCurrency},
    {"RULE_COPAY", ftCurrency},
    {"RULE_ACTION", ftString, 2},
    {"WARNING", ftString, 1},
    {"ALWAYS_CHARGE", ftString, 1},
    {"DIAGNOSIS_REQUIRED", ftString, 1},
    {"BODYPART_REQUIRED", ftString, 1},
    {"INJURY_REQUIRED", ftString, 1},
    {"SERVICELOCATION_REQUIRED", ftString, 1},
    {"CHARGE_TO_CLIENT_ONLY", ftString, 1},
    {"TOTAL_USED_AMOUNT", ftCurrency},
    {"TOTAL_USED_VISITS", ftCurrency},
    {"TOTAL_USED_UNITS", ftCurrency},
    {"TOTAL_USED_DEDUCTIBLE", ftCurrency},
    {"TOTAL_USED_TODATE", ftCurrency},
    {"TOTAL_UNIT_TODATE", ftCurrency},
    {"TOTAL_COPAY_TODATE", ftCurrency},
    {"TAX_EXEMPT", ftString, 1},
    {"ENABLE_CCI_CHECKING", ftString, 1},
    {"PREDICTIVE_AMOUNT", ftCurrency},
    {"PREDICTIVE_AMOUNT_4", ftCurrency},
    {"USE_PREDICTIVEAMOUNT", ftString, 1},
    {"MAX_DEDUCTIBLE", ftCurrency},
};

// TRANS_COUNT is ftCurrency, so it can hold a fraction such as 1.5, and COUNT_TYPE travels with
// it; show the two together. CHARGED_TO is 1024 characters wide here but 128 in PENDING_PAYMENT,
// so a value from this set may not fit in that one.
const TSOAFieldDecl CURRENT_TRANSACTIONS_Fields[] = {
    {"ID", ftInteger},
    {"SERVICE_DATE", ftDate},
    {"CHARGED_TO", ftString, 1024},
    {"TRANS_COUNT", ftCurrency},
    {"COUNT_TYPE", ftString, 1},
    {"FEE_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"PROVIDER", ftString, 128},
    {"AMOUNT", ftCurrency},
    {"VISITS", ftInteger},
};

// PARTY_ID is the one key in the row, so amounts, visits and units are given per party and the
// caller must already know the transaction. AMOUNT and AMOUNT_4 are separate columns, as are the
// two predictive amounts; code that changes one of a pair has to deal with the other itself.
const TSOAFieldDecl TRANSACTION_FEE_Fields[] = {
    {"PARTY_ID", ftInteger},
    {"AMOUNT", ftCurrency},
    {"AMOUNT_4", ftCurrency},
    {"VISITS", ftInteger},
    {"UNITS", ftCurrency},
    {"CLIENT_DEDUCTIBLE", ftCurrency},
    {"CLIENT_COPAY", ftCurrency},
    {"TAX_EXEMPT", ftString, 1},
    {"PREDICTIVE_AMOUNT", ftCurrency},
    {"PREDICTIVE_AMOUNT_4", ftCurrency},
};

// Shared by VALIDATE_TRANSACTION, VALIDATE_TRANSACTIONS and VALIDATE_INVOICE, so a screen can show
// the results of all three with the same code. TRANSACTION_ID and TRANSACTION_NO are both
// integers, and the compiler will not notice if they are swapped.
const TSOAFieldDecl VALIDATE_TRANSACTION_Fields[] = {
    {"TRANSACTION_ID", ftInteger},
    {"GROUPINDEX", ftInteger},
    {"TRANSACTION_NO", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"TRANSACTION_DATE", ftDate},
    {"AMOUNT", ftCurrency},
};

// Diagnosis, body part and injury each have a code column, but there is a single DESCRIPTION for
// the row. SELECTED, DELETED and DELISTED are independent flags, so test each one rather than
// taking one to imply another.
const TSOAFieldDecl TRANSACTION_STATISTICS_Fields[] = {
    {"ID", ftInteger},
    {"SELECTED", ftString, 1},
    {"DIAGNOSIS", ftString, 16},
    {"DESCRIPTION", ftString, 128},
    {"LETTER_7TH", ftString, 1},
    {"BODYPART", ftString, 16},
    {"INJURY", ftString, 16},
    {"DELETED", ftString, 1},
    {"DELISTED", ftString, 1},
};

// Each row belongs to one TAX_ID, and the layout has neither a total nor an incident ID. A caller
// that needs the sum adds up TAX_AMOUNT over the rows.
const TSOAFieldDecl INCIDENT_TAXES_Fields[] = {
    {"TAX_ID", ftInteger},
    {"TAX_CODE", ftString, 16},
    {"TAX_AMOUNT", ftCurrency},
};

// Four functions return this layout: IncidentTransactions, GetTransactionDetails, IncidentInvoices
// and INCIDENT_PAYMENTS. TRANSACTION_TYPE is what lets charges, invoices and payments share one
// list. The two AccountTransaction groups are shared with PayorTransactions, so a column needed in
// both views belongs in a group, and a column for incidents alone belongs in the lists written
// here. GROUPINDEX and COLOR_INDEX are examples of the latter.
constexpr auto IncidentTransactions_Fields = KalmoraColumnGroups::Joined(
    {
        {"ID", ftInteger},
        {"TRANSACTION_TYPE", ftInteger},
        {"TRANSACTION_DATE", ftDate},
        {"GROUPINDEX", ftInteger},
    },
    KalmoraColumnGroups::AccountTransaction,
    {
        {"DELETED", ftString, 1},
        {"PREDICTIVE_AMOUNT", ftCurrency},
        {"NUMBER", ftInteger},
        {"COLOR_INDEX", ftInteger},
    },
    KalmoraColumnGroups::AccountTransactionWork,
    {
        {"INVOICE_COUNT", ftInteger},
        {"PAYMENT_COUNT", ftInteger},
        {"LOCATION_ID", ftInteger},
        {"CONTACT_TYPE", ftString, 2},
    });

// TOTAL_AMOUNT_4 sits between two shared groups, so moving it to the end would shift every column
// of ServiceTransactionContext for code that reads by position. The ORIGINAL_ amounts are kept
// beside the current ones, which lets a caller see that a charge was changed without a second
// request. A name already used in one of the groups must not be repeated in the lists here.
constexpr auto TRANSACTION_Fields = KalmoraColumnGroups::Joined(
    KalmoraColumnGroups::ServiceTransaction,
    {
        {"TOTAL_AMOUNT_4", ftCurrency},
    },
    KalmoraColumnGroups::ServiceTransactionContext,
    {
        {"ORIGINAL_AMOUNT", ftCurrency},
        {"ORIGINAL_AMOUNT_4", ftCurrency},
        {"HOURLY_RATE", ftCurrency},
        {"EXTENSIONTYPE_ID", ftInteger},
        {"LOCATION_ID", ftInteger},
        {"BILLINGPROVIDER_ID", ftInteger},
        {"ENTRY_DATE", ftDate},
        {"USER_NAME", ftString, 32},
        {"CLIENT_ONLY", ftString, 1},
    });

// One row joins a payment to the service it is meant for: payment date and amount on one side,
// service date, fee and charged amount on the other. APPLIED is an amount here, while the column
// of the same name in REMITTANCE_HISTORY is a one-character flag. QUANTITY is text in this set and
// an integer in SERVICE_CHARGE, so it cannot be summed without conversion.
const TSOAFieldDecl PENDING_PAYMENT_Fields[] = {
    {"INCIDENT_ID", ftInteger},
    {"PARTY_ID", ftInteger},
    {"APPLIED", ftCurrency},
    {"PAYMENTMETHOD_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"PAYMENT_DATE", ftDate},
    {"PAYMENT_AMOUNT", ftCurrency},
    {"SERVICE_DATE", ftDate},
    {"FEE_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"CHARGED_TO", ftString, 128},
    {"CHARGED", ftCurrency},
    {"PAID", ftCurrency},
    {"TAX", ftCurrency},
    {"TRANSFER", ftCurrency},
    {"QUANTITY", ftString, 128},
};

// The payor's counterpart of IncidentTransactions, built on the same two groups. It has
// CLIENT_NAME where the other has GROUPINDEX, adds GENDER and PAYOR_COUNT, and has no COLOR_INDEX,
// so code written for one view must not assume the other's columns. CLIENT_NAME is 4096 characters
// wide, far more than a single name needs. Six functions use this layout, among them
// INVOICE_DETAIL, PAYOR_PAYMENTS and PAYMENT_DETAILS.
constexpr auto PayorTransactions_Fields = KalmoraColumnGroups::Joined(
    {
        {"ID", ftInteger},
        {"TRANSACTION_TYPE", ftInteger},
        {"TRANSACTION_DATE", ftDate},
        {"CLIENT_NAME", ftString, 4096},
    },
    KalmoraColumnGroups::AccountTransaction,
    {
        {"GENDER", ftString, 1},
        {"DELETED", ftString, 1},
        {"PREDICTIVE_AMOUNT", ftCurrency},
        {"NUMBER", ftInteger},
    },
    KalmoraColumnGroups::AccountTransactionWork,
    {
        {"PAYOR_COUNT", ftInteger},
        {"INVOICE_COUNT", ftInteger},
        {"PAYMENT_COUNT", ftInteger},
        {"LOCATION_ID", ftInteger},
        {"CONTACT_TYPE", ftString, 2},
    });

// Also returned by DOCUMENT_INCIDENTSTATISTICS, so progress notes and documents can be handled by
// the same code. The row holds IDs without codes or descriptions; any text to be shown must come
// from another result.
const TSOAFieldDecl PROGRESSNOTE_INCIDENTSTATISTICS_Fields[] = {
    {"ID", ftInteger},
    {"FEE_ID", ftInteger},
    {"DIAGNOSIS_ID", ftInteger},
    {"BODYPART_ID", ftInteger},
    {"INJURY_ID", ftInteger},
};

// PAYEE_NUMBER, PRACTITIONER_NUMBER and CLAIM_NUMBER are strings although they are called numbers,
// which keeps leading zeros and letters. SUBMISSION_STAMP has a time of day, unlike the plain
// dates in most of these layouts.
const TSOAFieldDecl SUBMISSION_Fields[] = {
    {"REFERENCE_NO", ftString, 32},
    {"AMOUNT", ftCurrency},
    {"SUBMISSION_STAMP", ftDateTime},
    {"PAYEE_NUMBER", ftString, 16},
    {"PRACTITIONER_NUMBER", ftString, 32},
    {"CLAIM_NUMBER", ftString, 64},
};

// From here some tables fill all five values of a column, the last repeating the column's name.
// That happens in the sets whose function also names a table and a key. A worked case for
// PROVIDER_ADJUSTMENT: if the service lines pay 500.00 and the adjustment is 20.00, the payment is
// 480.00; an adjustment of -20.00 raises it to 520.00. The sign therefore matters, and the lines
// alone need not add up to the payment. LINE_COUNT gives a figure to check the number of stored
// lines against.
const TSOAFieldDecl REMITTANCE_GROUP_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"BATCH_ID", ftInteger, 0, "", "BATCH_ID"},
    {"PAYMENTMETHOD_ID", ftInteger, 0, "", "PAYMENTMETHOD_ID"},
    {"PAYMENT_DATE", ftDateTime, 0, "", "PAYMENT_DATE"},
    {"CHECK_NO", ftString, 32, "", "CHECK_NO"},
    {"REFERENCE_NO", ftString, 32, "", "REFERENCE_NO"},
    {"DESCRIPTION", ftString, 128, "", "DESCRIPTION"},
    {"AMOUNT", ftCurrency, 0, "", "AMOUNT"},
    {"ERA_ID", ftInteger, 0, "", "ERA_ID"},
    {"REMITTANCE_STAMP", ftDateTime, 0, "", "REMITTANCE_STAMP"},
    {"LINE_NO", ftInteger, 0, "", "LINE_NO"},
    // How the payer names the payment: TRN03, N1*PR and the BPR16 date.
    {"PAYER_ID", ftString, 32, "", "PAYER_ID"},
    {"PAYER_NAME", ftString, 128, "", "PAYER_NAME"},
    {"CHECK_DATE", ftDateTime, 0, "", "CHECK_DATE"},
    // The PLB amounts (the payment is what the lines pay less these) and the
    // number of service lines the file gives the payment.
    {"PROVIDER_ADJUSTMENT", ftCurrency, 0, "", "PROVIDER_ADJUSTMENT"},
    {"LINE_COUNT", ftInteger, 0, "", "LINE_COUNT"},
};

// GROUP_ID refers to a row of REMITTANCE_GROUP. CLAIM_PAID belongs to the whole claim and AMOUNT
// to this row, so they may differ and should not be used for one another. SERVICE_DATE is
// ftDateTime here but ftDate in TRANSACTION_DETAIL; compare the date parts when matching the two.
// GROUP_INDEX is text, whereas GROUPINDEX in the transaction lists is an integer. CLAIM_STATUS is
// a string, so a reversal is found by comparing with "22", not with the number.
const TSOAFieldDecl REMITTANCE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"BATCH_ID", ftInteger, 0, "", "BATCH_ID"},
    {"GROUP_ID", ftInteger, 0, "", "GROUP_ID"},
    {"REFERENCE_NO", ftString, 32, "", "REFERENCE_NO"},
    {"GROUP_INDEX", ftString, 128, "", "GROUP_INDEX"},
    {"CODE", ftString, 16, "", "CODE"},
    {"EXPLANATORY_CODE", ftString, 16, "", "EXPLANATORY_CODE"},
    {"AMOUNT", ftCurrency, 0, "", "AMOUNT"},
    {"APPLIED_AMOUNT", ftCurrency, 0, "", "APPLIED_AMOUNT"},
    {"PAYMENT_DATE", ftDateTime, 0, "", "PAYMENT_DATE"},
    {"NOTES", ftString, 1024, "", "NOTES"},
    {"INVOICESTYLE_ID", ftInteger, 0, "", "INVOICESTYLE_ID"},
    {"SERVICE_DATE", ftDateTime, 0, "", "SERVICE_DATE"},
    {"FEE_CODE", ftString, 16, "", "FEE_CODE"},
    {"INVOICE_NUMBER", ftInteger, 0, "", "INVOICE_NUMBER"},
    {"CLIENT_RESPONSIBILITY", ftCurrency, 0, "", "CLIENT_RESPONSIBILITY"},
    {"WRITE_OFF", ftCurrency, 0, "", "WRITE_OFF"},
    {"PAYOR_ID", ftInteger, 0, "", "PAYOR_ID"},
    {"UNAPPLIED_AMOUNT", ftCurrency, 0, "", "UNAPPLIED_AMOUNT"},
    {"LAST_NAME", ftString, 32, "", "LAST_NAME"},
    {"FIRST_NAME", ftString, 32, "", "FIRST_NAME"},
    {"CLAIM_NUMBER", ftString, 32, "", "CLAIM_NUMBER"},
    {"SERVICETRANSACTION_ID", ftInteger, 0, "", "SERVICETRANSACTION_ID"},
    {"MODIFIER1", ftString, 16, "", "MODIFIER1"},
    {"MODIFIER2", ftString, 16, "", "MODIFIER2"},
    {"MODIFIER3", ftString, 16, "", "MODIFIER3"},
    {"MODIFIER4", ftString, 16, "", "MODIFIER4"},
    {"FILE_NUMBER", ftString, 32, "", "FILE_NUMBER"},
    {"BILLED_AMOUNT", ftCurrency, 0, "", "BILLED_AMOUNT"},
    {"LINE_NO", ftInteger, 0, "", "LINE_NO"},
    // The claim's status (CLP02; "22" a reversal) and what it pays (CLP04).
    {"CLAIM_STATUS", ftString, 16, "", "CLAIM_STATUS"},
    {"CLAIM_PAID", ftCurrency, 0, "", "CLAIM_PAID"},
};

// REMITTANCE_ID points to the remittance row that the adjustment belongs to, so one line may have
// several adjustments. REASON_CODE and ERA_LINE keep what the payer sent as text, while
// PAYMENTMETHOD_ID ties the amount to a method on this side.
const TSOAFieldDecl REMITTANCE_ADJUSTMENT_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"REMITTANCE_ID", ftInteger, 0, "", "REMITTANCE_ID"},
    {"PAYMENTMETHOD_ID", ftInteger, 0, "", "PAYMENTMETHOD_ID"},
    {"DESCRIPTION", ftString, 128, "", "DESCRIPTION"},
    {"AMOUNT", ftCurrency, 0, "", "AMOUNT"},
    {"ERA_LINE", ftString, 64, "", "ERA_LINE"},
    {"REASON_CODE", ftString, 16, "", "REASON_CODE"},
    {"LINE_NO", ftInteger, 0, "", "LINE_NO"},
};

// Unlike the three remittance sets above, its function names no table or key, and its columns stop
// at the length. APPLIED is a flag here and not an amount, so it says whether and not how much.
const TSOAFieldDecl REMITTANCE_HISTORY_Fields[] = {
    {"REFERENCE_NO", ftString, 32},
    {"CODE", ftString, 16},
    {"REMITTANCE_STAMP", ftDateTime},
    {"EXPLANATORY_CODE", ftString, 16},
    {"AMOUNT", ftCurrency},
    {"APPLIED", ftString, 1},
    {"PAYMENT_DATE", ftDateTime},
};

// This is the one table that gives captions, such as "Client Name" for CLIENT_ID. Columns down to
// USER_ID also repeat their name in the last value and go with the WAITING_LIST table named by the
// function; those from LOCATION on have neither and come along for display. Put a new column on
// the right side of that divide. COMMENTS is ftMemo with length 0, unlike the COMMENTS strings in
// other sets, so there is no declared limit to check a text against.
const TSOAFieldDecl WAITLISTING_DETAIL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CLIENT_ID", ftInteger, 0, "Client Name", "CLIENT_ID"},
    {"INCIDENT_ID", ftInteger, 0, "Incident", "INCIDENT_ID"},
    {"REQUEST_DATE", ftDate, 0, "Request Date", "REQUEST_DATE"},
    {"EXPIRY_DATE", ftDate, 0, "Expiry Date", "EXPIRY_DATE"},
    {"SERVICELOCATION_ID", ftInteger, 0, "Service Location", "SERVICELOCATION_ID"},
    {"DURATION", ftInteger, 0, "Duration", "DURATION"},
    {"PROVIDER_ID", ftInteger, 0, "Provider", "PROVIDER_ID"},
    {"WAITINGLISTTYPE_ID", ftInteger, 0, "Type", "WAITINGLISTTYPE_ID"},
    {"COMMENTS", ftMemo, 0, "Comment", "COMMENTS"},
    {"USER_ID", ftInteger, 0, "", "USER_ID"},
    {"LOCATION", ftString, 128},
    {"PROVIDER", ftString, 128},
    {"SCHEDULED", ftString, 1},
    {"WC_ID", ftInteger},
    {"DISPLAY_NAME", ftString, 64},
    {"DESCRIPTION", ftString, 128},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
};

// WAITINGLIST_ID leads back to the waiting-list entry, and each row is one day with a start and an
// end, so an entry open on two days needs two rows. The times are integers and not date-times; do
// not pass them to code that expects ftDateTime.
const TSOAFieldDecl WAITINGLIST_SCHEDULE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"WAITINGLIST_ID", ftInteger, 0, "", "WAITINGLIST_ID"},
    {"DAY_OF_WEEK", ftInteger, 0, "", "DAY_OF_WEEK"},
    {"START_TIME", ftInteger, 0, "", "START_TIME"},
    {"END_TIME", ftInteger, 0, "", "END_TIME"},
    {"PREFERRED_TYPE", ftString, 1, "", "PREFERRED_TYPE"},
};

// CommitInvoices uses this set too, so a batch answers in the same shape as a single invoice. The
// result gives the invoice's number, not its ID, and the style needed to present it.
const TSOAFieldDecl CommitInvoice_Fields[] = {
    {"INVOICE_NO", ftInteger},
    {"INVOICESTYLE_ID", ftInteger},
};

// Returned by both TransferAmount and TransferBalance. PARTY_ID stands next to ID, so the caller
// can tell which party each returned record belongs to.
const TSOAFieldDecl TransferBalance_Fields[] = {
    {"ID", ftInteger},
    {"PARTY_ID", ftInteger},
};

// Shared by the three commit functions for transactions and by ApplyInterests. What comes back is
// a location and not the ID of a new transaction, so callers must not treat the value as one.
const TSOAFieldDecl CommitTransaction_Fields[] = {
    {"INCIDENT_LOCATIONID", ftInteger},
};

// The name fits only part of its use: besides the three invoice searches, CreateAdminFee,
// CreateTransactionFee and CreateTransactionStatistics answer with it. What the ID identifies
// therefore depends on the function called, and adding an invoice column here would declare it for
// the create functions as well.
const TSOAFieldDecl SearchInvoiceByClientName_Fields[] = {
    {"ID", ftInteger},
};

// The value comes back as TRANSACTIONFEE_ID and not as ID, so this cannot be merged with the set
// above without changing the column name that callers read.
const TSOAFieldDecl CreateRemittance_Fields[] = {
    {"TRANSACTIONFEE_ID", ftInteger},
};

// The common answer of functions that return a single integer, and the set with the most users:
// deletes, transfers, overpayments, checks and more. The meaning of RESULT is set by each
// function. GetUnbilledServiceCountByParty puts a count there, for instance, so a test written for
// one function cannot be carried over to another unread. Renaming the column or changing its type
// touches all of them at once.
const TSOAFieldDecl RemoveInvoice_Fields[] = {
    {"RESULT", ftInteger},
};

// Two integers come back together, the queue's ID and a count, so the one-column RESULT set would
// not do. Keep QUEUE_ID, since it is what identifies the queue afterwards.
const TSOAFieldDecl BeginQueue_Fields[] = {
    {"QUEUE_ID", ftInteger},
    {"ID_COUNT", ftInteger},
};

// Totals come first and the aged balances after them. The ages are fixed columns, not rows, so
// another age band means a new column here and a change in the code that shows it. There is no
// incident ID in the row.
const TSOAFieldDecl INCIDENT_ACCOUNTSUMMARY_Fields[] = {
    {"CONTACT_TYPE", ftString, 2},
    {"TOTAL_CHARGED", ftCurrency},
    {"TOTAL_BILLED", ftCurrency},
    {"TOTAL_UNBILLED", ftCurrency},
    {"TOTAL_PAID", ftCurrency},
    {"TOTAL_ADJUSTMENTS", ftCurrency},
    {"TOTAL_OVERPAYMENTS", ftCurrency},
    {"BALANCE", ftCurrency},
    {"AR_CURRENT", ftCurrency},
    {"AR_30DAYS", ftCurrency},
    {"AR_60DAYS", ftCurrency},
    {"AR_90DAYS", ftCurrency},
    {"AR_120DAYS", ftCurrency},
};

// Dates of visits and counts of appointments for one incident, in a single row. Cancellations by
// the client, cancellations by the therapist and no-shows are counted apart; a caller that wants
// all missed appointments has to add the three.
const TSOAFieldDecl INCIDENT_APPOINTMENTSUMMARY_Fields[] = {
    {"FIRST_VISIT_DATE", ftDate},
    {"LAST_VISIT_DATE", ftDate},
    {"NEXT_VISIT_DATE", ftDate},
    {"FUTURE_APPOINTMENTS", ftInteger},
    {"ATTEND_APPOINTMENTS", ftInteger},
    {"CLIENT_CANCEL_APPOINTMENTS", ftInteger},
    {"THERAPIST_CANCEL_APPOINTMENTS", ftInteger},
    {"NOSHOW_APPOINTMENTS", ftInteger},
};

// TOTAL_UNITS and TOTAL_DURATIONS are ftCurrency so they can carry fractions, while visits and
// quantity are whole numbers. Neither of the first two is money, so a currency format would show
// them wrongly.
const TSOAFieldDecl INCIDENT_CHARGESUMMARY_Fields[] = {
    {"TOTAL_VISITS", ftInteger},
    {"TOTAL_UNITS", ftCurrency},
    {"TOTAL_DURATIONS", ftCurrency},
    {"TOTAL_QUANTITY", ftInteger},
};

// The row brings together the fee, its package and the rules for charging it, such as
// PROGRESSNOTE_REQUIRED and SPLITINFO_REQUIRED, so a charge can be checked before it is entered.
// UNITS may be fractional, but DURATION and UNIT_DURATION are integers; dividing them as integers
// would drop the remainder, so 50 over 15 would give 3.
const TSOAFieldDecl SERVICE_CHARGE_Fields[] = {
    {"FEE_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"FEEPACKAGE_ID", ftInteger},
    {"PACKAGE_ID", ftInteger},
    {"PACKAGE_DESCRIPTION", ftString, 128},
    {"CAN_MODIFY_DESCRIPTION", ftString, 1},
    {"DURATION", ftInteger},
    {"VISITS", ftInteger},
    {"QUANTITY", ftInteger},
    {"UNITS", ftCurrency},
    {"UNIT_DURATION", ftInteger},
    {"EXTENSIONTYPE_ID", ftInteger},
    {"PROGRESSNOTE_REQUIRED", ftString, 1},
    {"SPLITINFO_REQUIRED", ftString, 1},
    {"ALLOW_COMPENSATION", ftString, 1},
    {"MODIFIER_CODE1", ftString, 16},
    {"MODIFIER_CODE2", ftString, 16},
    {"MODIFIER_CODE3", ftString, 16},
    {"MODIFIER_CODE4", ftString, 16},
    {"TIMED_FEECODE", ftString, 1},
    {"CLIENT_ONLY", ftString, 1},
    {"CLIENT_ID", ftInteger},
    {"CLIENT_NAME", ftString, 64},
    {"INCIDENT_LOCATIONID", ftInteger},
    {"MEASURE_COUNT", ftInteger},
};

// Only one letter separates this name from RECURRINGCHARGE below, but the two differ in kind. This
// one goes with the RECURRING_CHARGE table and its ID key, and columns down to DESCRIPTION repeat
// their name in the last value. LAST_CHARGED_DATE and the columns after it do not, so they are
// extras beside the stored record. A new stored column belongs above them.
const TSOAFieldDecl RECURRINGCHARGES_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"INCIDENT_ID", ftInteger, 0, "", "INCIDENT_ID"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"PROVIDER_ID", ftInteger, 0, "", "PROVIDER_ID"},
    {"RATE", ftCurrency, 0, "", "RATE"},
    {"DAY_OF_MONTH", ftInteger, 0, "", "DAY_OF_MONTH"},
    {"PERIOD_IN_MONTH", ftInteger, 0, "", "PERIOD_IN_MONTH"},
    {"HOLD", ftString, 1, "", "HOLD"},
    {"PAYMENTMETHOD_ID", ftInteger, 0, "", "PAYMENTMETHOD_ID"},
    {"DESCRIPTION", ftString, 128, "", "DESCRIPTION"},
    {"LAST_CHARGED_DATE", ftDate},
    {"INCIDENT_DESCRIPTION", ftString, 128},
    {"CLIENT_ID", ftInteger},
    {"PROCESSED", ftString, 1},
    {"CONTACT_TYPE", ftString, 2},
};

// This is the charge to be made and not the stored schedule: it has a service date, locations and
// quantities, but no ID, and its function names no table. ChargeQuantities is shared with
// APPOINTMENT_CHARGE, so both kinds of charge describe their quantities alike and change together.
constexpr auto RECURRINGCHARGE_Fields = KalmoraColumnGroups::Joined(
    {
        {"SERVICE_DATE", ftDate},
        {"INCIDENT_ID", ftInteger},
        {"PACKAGE_ID", ftInteger},
        {"FEEPACKAGE_ID", ftInteger},
        {"FEE_ID", ftInteger},
        {"FEE_DESCRIPTION", ftString, 128},
        {"RATE", ftCurrency},
        {"PROVIDER_ID", ftInteger},
        {"SERVICELOCATION_ID", ftInteger},
    },
    KalmoraColumnGroups::ChargeQuantities,
    {
        {"TREATMENTLOCATION_ID", ftInteger},
        {"AT_HOME", ftString, 1},
    });

// PartyUnpaidServices returns the same two IDs, so whether the rows are unbilled or unpaid is
// known only from the function that was called. Nothing in the row tells them apart.
const TSOAFieldDecl PartyUnbilledServices_Fields[] = {
    {"INCIDENT_ID", ftInteger},
    {"TRANSACTIONFEE_ID", ftInteger},
};

// Used well beyond the function it is named after: creating, committing, reversing and validating
// payments, MSPRemittance and ApplyWebPendingPayment all answer with a PAYMENTHEADER_ID. A column
// added for one payer's remittance would be declared for every one of these.
const TSOAFieldDecl OHIPRemittance_Fields[] = {
    {"PAYMENTHEADER_ID", ftInteger},
};

const TSOAFieldDecl SERVICE_SPLITINFO_Fields[] = {
    {"PROVIDER_ID", ftCurrency},
    {"AMOUNT", ftCurrency},
    {"AMOUNT_4", ftCurrency},
    {"DELETED", ftString, 1},
};

// Four report functions share this layout: by service date, by entry date, and a summary of each.
// SERVICE_DATE and ENTRY_DATE are both present, so the rows look the same whichever date was used
// for selection. Aged amounts come as billed and unbilled pairs for the current, 30, 60, 90 and
// 120-day bands, ten columns in all; a new band needs both halves of its pair. AGED_DAYS is a
// single integer beside them.
const TSOAFieldDecl TRANSACTION_BYSERVICEDATE_Fields[] = {
    {"ID", ftInteger},
    {"SERVICE_LOCATION", ftString, 128},
    {"REGION", ftString, 16},
    {"SERVICE_DATE", ftDate},
    {"ENTRY_DATE", ftDate},
    {"CLIENT_NAME", ftString, 128},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"POSTAL_CODE", ftString, 16},
    {"BIRTH_DATE", ftDate},
    {"GENDER", ftString, 1},
    {"REFERRAL_SOURCE", ftString, 128},
    {"INCIDENT_DOCTOR", ftString, 128},
    {"DIVISION", ftString, 16},
    {"FEE_CODE", ftString, 16},
    {"GL_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"DURATION", ftInteger},
    {"VISITS", ftInteger},
    {"QUANTITY", ftInteger},
    {"AMOUNT", ftCurrency},
    {"TAX", ftCurrency},
    {"INCIDENT", ftString, 128},
    {"INJURY_DATE", ftDate},
    {"CONTACT_DATE", ftDate},
    {"ASSESSMENT_DATE", ftDate},
    {"DISCHARGE_DATE", ftDate},
    {"DISCHARGE_CODE", ftString, 16},
    {"PROVIDER_NAME", ftString, 128},
    {"PROVIDER_JOBTITLE", ftString, 128},
    {"USER_NAME", ftString, 128},
    {"FEE_TYPE", ftString, 128},
    {"BILLED", ftCurrency},
    {"CURRENT_BILLED", ftCurrency},
    {"CURRENT_UNBILLED", ftCurrency},
    {"DAY30_BILLED", ftCurrency},
    {"DAY30_UNBILLED", ftCurrency},
    {"DAY60_BILLED", ftCurrency},
    {"DAY60_UNBILLED", ftCurrency},
    {"DAY90_BILLED", ftCurrency},
    {"DAY90_UNBILLED", ftCurrency},
    {"DAY120_BILLED", ftCurrency},
    {"DAY120_UNBILLED", ftCurrency},
    {"AGED_DAYS", ftInteger},
    {"PAID", ftCurrency},
    {"HOME_PHONE", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"OTHER_PHONE", ftString, 32},
    {"CAUSE_OF_INJURY", ftString, 128},
    {"COLLECTION_STATUS", ftString, 128},
    {"GL_SUFFIX_CODE", ftString, 32},
};

// Clinic, client and managing provider are given as text with no IDs, so a row can be printed or
// exported as it stands but cannot be used to open the client's record.
const TSOAFieldDecl PATIENT_FALLOFF_Fields[] = {
    {"CLINIC_NAME", ftString, 128},
    {"CLINIC_REGION", ftString, 16},
    {"CLIENT_NAME", ftString, 128},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"DIVISION_NAME", ftString, 16},
    {"MANAGING_PROVIDER", ftString, 128},
    {"LAST_ATTENDED", ftDate},
};

// ADJUSTMENT_METHOD is an integer code while CATEGORY is already text, so only the first has to be
// translated for display. The item is named by FEE_CODE; the row has no fee ID.
const TSOAFieldDecl INVENTORY_ADJUSTMENT_Fields[] = {
    {"ID", ftInteger},
    {"FEE_CODE", ftString, 16},
    {"ADJUSTMENT_DATE", ftDate},
    {"ADJUSTMENT_METHOD", ftInteger},
    {"CATEGORY", ftString, 128},
    {"QUANTITY", ftInteger},
    {"COMMENTS", ftString, 1024},
    {"USER_NAME", ftString, 32},
    {"LOCATION", ftString, 128},
};

// The new record's key is called INVENTORYADJUSTMENT_ID here but ID in INVENTORY_ADJUSTMENT, so
// code that finds the record in that list has to match two different names.
const TSOAFieldDecl AdjustInventory_Fields[] = {
    {"INVENTORYADJUSTMENT_ID", ftInteger},
};

const TSOAFieldDecl INCIDENT_TRANSACTIONFEES_Fields[] = {
    {"ID", ftInteger},
};

// Reads from the same INCIDENT_MEASURE table as UPDATE_INCIDENTMEASURES, but without the deletion
// columns. A caller that has to mark a measure as deleted needs the other set.
const TSOAFieldDecl INCIDENT_MEASURE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"INCIDENT_ID", ftInteger, 0, "", "INCIDENT_ID"},
    {"MEASURE_GROUPID", ftInteger, 0, "", "MEASURE_GROUPID"},
};

// RESULT and WARNING are separate integers, so a check can give a warning alongside its result and
// both have to be looked at. The remaining columns supply date, providers, location and four
// modifiers for a charge. The FUNC_ prefix keeps these modifiers distinct from the MODIFIER_CODE
// columns of SERVICE_CHARGE.
const TSOAFieldDecl CheckIncidentPQRSFunc_Fields[] = {
    {"RESULT", ftInteger},
    {"WARNING", ftInteger},
    {"SERVICE_DATE", ftDate},
    {"PROVIDER_ID", ftInteger},
    {"BILLINGPROVIDER_ID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"FUNC_MODIFIER_CODE1", ftString, 16},
    {"FUNC_MODIFIER_CODE2", ftString, 16},
    {"FUNC_MODIFIER_CODE3", ftString, 16},
    {"FUNC_MODIFIER_CODE4", ftString, 16},
};

// Its function names INCIDENT_MEASURE as the table and ID as the key, so this is a second view of
// the same rows. The extra columns record that a measure was deleted, when and by whom; fill all
// three together so that the mark can be traced.
const TSOAFieldDecl UPDATE_INCIDENTMEASURES_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"INCIDENT_ID", ftInteger, 0, "", "INCIDENT_ID"},
    {"MEASURE_GROUPID", ftInteger, 0, "", "MEASURE_GROUPID"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

const TSOAFieldDecl DetectXCharge_Fields[] = {
    {"XC_EXECUTABLE", ftString, 1024},
    {"XC_USERNAME", ftString, 32},
    {"XC_PASSWORD", ftString, 32},
    {"XC_TYPE", ftString, 32},
    {"XC_RESULTFOLDER", ftString, 1024},
};

// Party and payment method come with the amount, so one request may give several rows. Do not read
// the first AMOUNT as the whole sum.
const TSOAFieldDecl PaymentAmount_Fields[] = {
    {"AMOUNT", ftCurrency},
    {"PARTY_ID", ftInteger},
    {"PAYMENTMETHOD_ID", ftInteger},
};

// IS_DEFAULT is a flag on each account row, and nothing in this layout prevents none or several
// from being set. Code that picks an account has to cope with both cases.
const TSOAFieldDecl PARTY_XCACCOUNTS_Fields[] = {
    {"XC_ACCOUNT", ftString, 32},
    {"XC_ACCOUNTID", ftString, 16},
    {"IS_DEFAULT", ftString, 1},
};

// Returns the header, as OHIPRemittance does, but with PAYMENT_BALANCE added, which is why it has
// a set of its own. The caller can see from one answer what is left after the payment was applied.
const TSOAFieldDecl ApplyIncidentPayment_Fields[] = {
    {"PAYMENTHEADER_ID", ftInteger},
    {"PAYMENT_BALANCE", ftCurrency},
};

const TSOAFieldDecl GetIncidentClientOverpayment_Fields[] = {
    {"OVERPAYMENT_AMOUNT", ftCurrency},
};

// Date and time are split: APPOINTMENT_DATE is a date-time and START_TIME an integer, so a reader
// needs both columns to place the appointment. EMAILED is a flag for the row, although there are
// two e-mail addresses, so it does not say which was used.
const TSOAFieldDecl ApptNotification_Fields[] = {
    {"APPOINTMENT_DATE", ftDateTime},
    {"START_TIME", ftInteger},
    {"RESOURCE_NAME", ftString, 128},
    {"CLIENT_NAME", ftString, 128},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"EMAILED", ftString, 1},
};

// Invoice, payment, addressee and next visit are flattened into one row so that a receipt can be
// printed from a single result. The address uses the same widths as the party, client and guardian
// addresses of PaymentReceipt; change them together. NEXTVISIT_TIME is an integer beside its date.
const TSOAFieldDecl GenericReceipt_Fields[] = {
    {"INVOICE_NUMBER", ftInteger},
    {"INVOICEHEADER_ID", ftInteger},
    {"INVOICE_DATE", ftDate},
    {"INVOICE_AMOUNT", ftCurrency},
    {"PAYMENT_DATE", ftDate},
    {"PAYMENT_DESCRIPTION", ftString, 256},
    {"PAYMENT_AMOUNT", ftCurrency},
    {"FOR_NAME", ftString, 128},
    {"FOR_STREET", ftString, 128},
    {"FOR_CITY", ftString, 32},
    {"FOR_REGIONCODE", ftString, 8},
    {"FOR_POSTALCODE", ftString, 16},
    {"FOR_COUNTRYID", ftInteger},
    {"NEXTVISIT_DATE", ftDate},
    {"NEXTVISIT_TIME", ftInteger},
    {"NEXTVISIT_PROVIDER", ftString, 128},
};

const TSOAFieldDecl HCAIAuditTrail_Fields[] = {
    {"INVOICE_NUMBER", ftInteger},
    {"INVOICE_DATE", ftDate},
    {"LAST_NAME", ftString, 32},
    {"FIRST_NAME", ftString, 32},
    {"STATUS", ftString, 32},
};

// REMITTANCE_CODE and EXPLANATORY_CODE come with the payer's figures, and the ACTUAL_ columns hold
// a second set of billed, paid and applied amounts for comparison. KIND is the integer to test in
// code and KIND_DESCRIPTION the text to show. Column names are not the same as in the OHIP report:
// the invoice is INVOICE_NO here and INVOICE_NUMBER there, so one report template cannot serve
// both unchanged.
const TSOAFieldDecl MSPRemittanceReport_Fields[] = {
    {"SEQUENCE_NO", ftString, 32},
    {"INVOICE_NO", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"CLIENT_FIRSTNAME", ftString, 32},
    {"CLIENT_LASTNAME", ftString, 32},
    {"PAYOR_NAME", ftString, 128},
    {"SERVICE_DATE", ftDate},
    {"FEE_CODE", ftString, 16},
    {"AMOUNT", ftCurrency},
    {"APPLIED_AMOUNT", ftCurrency},
    {"REMITTANCE_CODE", ftString, 16},
    {"EXPLANATORY_CODE", ftString, 128},
    {"PHN", ftString, 32},
    {"CLAIM_NUMBER", ftString, 16},
    {"PAYEE_NUMBER", ftString, 16},
    {"PRACTITIONER_NUMBER", ftString, 16},
    {"BILLED_AMOUNT", ftCurrency},
    {"NOTES", ftString, 1024},
    {"KIND", ftInteger},
    {"PAYMENT_DATE", ftDate},
    {"KIND_DESCRIPTION", ftString, 128},
    {"CODE_DESCRIPTION", ftString, 128},
    {"ACTUAL_BILLED", ftCurrency},
    {"ACTUAL_PAID", ftCurrency},
    {"ACTUAL_APPLIED", ftCurrency},
};

// Also the layout of EDI835RemittanceReport, so changes made for one payer's report show up in the
// other. WRITE_OFF and CLIENT_RESPONSIBILITY are amounts, while WRITEOFF_PROCESSED and
// TRANSFER_PROCESSED are integers that track the follow-up. Unlike most flags in these tables,
// those two are not one-character strings.
const TSOAFieldDecl OHIPRemittanceReport_Fields[] = {
    {"REFERENCE_NO", ftString, 32},
    {"INVOICE_NUMBER", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"PAYOR_NAME", ftString, 128},
    {"SERVICE_DATE", ftDate},
    {"FEE_CODE", ftString, 16},
    {"AMOUNT", ftCurrency},
    {"APPLIED_AMOUNT", ftCurrency},
    {"REMITTANCE_CODE", ftString, 16},
    {"EXPLANATORY_CODE", ftString, 256},
    {"PHN", ftString, 32},
    {"BILLED_AMOUNT", ftCurrency},
    {"NOTES", ftString, 1024},
    {"KIND", ftInteger},
    {"PAYMENT_DATE", ftDate},
    {"KIND_DESCRIPTION", ftString, 128},
    {"ACTUAL_BILLED", ftCurrency},
    {"ACTUAL_PAID", ftCurrency},
    {"ACTUAL_APPLIED", ftCurrency},
    {"WRITE_OFF", ftCurrency},
    {"CLIENT_RESPONSIBILITY", ftCurrency},
    {"WRITEOFF_PROCESSED", ftInteger},
    {"TRANSFER_PROCESSED", ftInteger},
};

// A flat list of rejected claims, with the identifying numbers held as text so that leading zeros
// survive. EXPLAN_CODE and ERROR_CODE are different columns, and only the former has a description
// beside it.
const TSOAFieldDecl OHIPRejection_Fields[] = {
    {"INVOICE_NUMBER", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"HEALTH_NUMBER", ftString, 32},
    {"BIRTH_DATE", ftDate},
    {"PROVIDER_NUMBER", ftString, 32},
    {"FACILITY_NUMBER", ftString, 32},
    {"FEE_CODE", ftString, 16},
    {"AMOUNT", ftCurrency},
    {"SERVICE_DATE", ftDate},
    {"DIAGNOSIS_CODE", ftString, 16},
    {"EXPLAN_CODE", ftString, 8},
    {"EXPLAN_DESCRIPTION", ftString, 64},
    {"ERROR_CODE", ftString, 32},
};

// Party, client and guardian each have a full address, because the one who pays, the one treated
// and the one addressed need not be the same. Service columns such as SERVICE_DATE and AMOUNT
// share the row with the payment, so with several services every row has its own copy of the
// payment columns. Adding up PAYMENT_AMOUNT over the rows can then count one payment several
// times: two services on a payment of 100.00 would give 200.00.
const TSOAFieldDecl PaymentReceipt_Fields[] = {
    {"ADJUSTER_INFO", ftString, 128},
    {"PAYOR_NUMBER", ftString, 32},
    {"PARTY_ID", ftInteger},
    {"PARTY_NAME", ftString, 128},
    {"PARTY_STREET", ftString, 128},
    {"PARTY_CITY", ftString, 32},
    {"PARTY_REGIONCODE", ftString, 8},
    {"PARTY_POSTALCODE", ftString, 16},
    {"PARTY_COUNTRYID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"CLIENT_STREET", ftString, 128},
    {"CLIENT_CITY", ftString, 32},
    {"CLIENT_REGIONCODE", ftString, 8},
    {"CLIENT_POSTALCODE", ftString, 16},
    {"CLIENT_COUNTRYID", ftInteger},
    {"GUARDIAN_NAME", ftString, 128},
    {"GUARDIAN_STREET", ftString, 128},
    {"GUARDIAN_CITY", ftString, 32},
    {"GUARDIAN_REGIONCODE", ftString, 8},
    {"GUARDIAN_POSTALCODE", ftString, 16},
    {"GUARDIAN_COUNTRYID", ftInteger},
    {"FILE_NUMBER", ftString, 32},
    {"PAYMENT_DATE", ftDate},
    {"PAYMENT_DESCRIPTION", ftString, 256},
    {"PAYMENT_AMOUNT", ftCurrency},
    {"NEXTVISIT_DATE", ftDate},
    {"NEXTVISIT_TIME", ftInteger},
    {"NEXTVISIT_PROVIDER", ftString, 128},
    {"SERVICE_DATE", ftDate},
    {"INVOICE_NUMBER", ftInteger},
    {"FEE_DESCRIPTION", ftString, 128},
    {"PROVIDER_INFO", ftString, 256},
    {"AMOUNT", ftCurrency},
    {"ROW_ID", ftInteger},
    {"INCIDENT_DESCRIPTION", ftString, 128},
    {"XC_RESULT", ftString, 2048},
};

// Close to ApptNotification, but with a phone number and comments in place of the e-mail columns.
// There is no ID, so a row cannot be traced back to its appointment by key.
const TSOAFieldDecl PhoneCalls_Fields[] = {
    {"APPOINTMENT_DATE", ftDateTime},
    {"START_TIME", ftInteger},
    {"RESOURCE_NAME", ftString, 128},
    {"CLIENT_NAME", ftString, 128},
    {"CLIENT_PHONE", ftString, 32},
    {"COMMENTS", ftString, 1024},
};

// Submitted, eligible, deductible and paid amounts are numbers, but PAYABLE_RATE is text and must
// be converted before it is used in a calculation. REQUEST_ID identifies the request and not the
// line, so several lines can carry the same value.
const TSOAFieldDecl TELUS_REQUEST_LIST_Fields[] = {
    {"REQUEST_ID", ftInteger},
    {"REQUEST_TYPE", ftInteger},
    {"SERVICE_DATE", ftDate},
    {"FEE_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"SUBMITTED_AMOUNT", ftCurrency},
    {"ELIGIBLE_AMOUNT", ftCurrency},
    {"DEDUCTIBLE_AMOUNT", ftCurrency},
    {"PAYABLE_RATE", ftString, 16},
    {"PAID_AMOUNT", ftCurrency},
    {"LINE_NOTES", ftString, 16},
    {"NULLIFIED_DATE", ftDate},
    {"INVOICE_NUMBER", ftInteger},
    {"FORM_STYLE", ftString, 16},
};

// The row names the incident, fee, party and invoice style together, so it describes a charge that
// is ready to be made and not one already stored; there is no transaction ID. TOTAL_CHARGE and
// TOTAL_CHARGE_4 are both supplied, and nothing here derives one from the other.
const TSOAFieldDecl ADMINFEE_CHARGE_VELMARA_Fields[] = {
    {"INCIDENT_ID", ftInteger},
    {"FEE_ID", ftInteger},
    {"FEE_DESCRIPTION", ftString, 128},
    {"PARTY_ID", ftInteger},
    {"TOTAL_CHARGE", ftCurrency},
    {"TOTAL_CHARGE_4", ftCurrency},
    {"SERVICE_DATE", ftDate},
    {"INVOICESTYLE_ID", ftInteger},
    {"DURATION", ftInteger},
};

// DOCUMENT_CHARGE, PROGRESSNOTE_CHARGE and SPECIAL_CHARGE return this layout as well, so a charge
// can be handled in one way wherever it started. APPOINTMENT_ID, PROGRESSNOTESERVICE_ID and
// DOCUMENTSERVICE_ID are separate columns for those origins; do not assume that all of them are
// filled. The three _SELECTED flags say something about diagnosis, body part and injury without
// carrying the choices themselves.
constexpr auto APPOINTMENT_CHARGE_Fields = KalmoraColumnGroups::Joined(
    {
        {"INCIDENT_ID", ftInteger},
        {"SERVICE_DATE", ftDate},
        {"FEEPACKAGE_ID", ftInteger},
        {"PACKAGE_ID", ftInteger},
        {"FEE_ID", ftInteger},
        {"FEE_DESCRIPTION", ftString, 128},
        {"PROVIDER_ID", ftInteger},
        {"BILLINGPROVIDER_ID", ftInteger},
        {"SERVICELOCATION_ID", ftInteger},
        {"RATE", ftCurrency},
    },
    KalmoraColumnGroups::ChargeQuantities,
    {
        {"LOCATION_ID", ftInteger},
        {"TREATMENTLOCATION_ID", ftInteger},
        {"AT_HOME", ftString, 1},
        {"BATCH_ID", ftInteger},
        {"START_TIME", ftInteger},
        {"DIAGNOSIS_SELECTED", ftString, 1},
        {"BODYPART_SELECTED", ftString, 1},
        {"INJURY_SELECTED", ftString, 1},
        {"APPOINTMENT_ID", ftInteger},
        {"PROGRESSNOTESERVICE_ID", ftInteger},
        {"DOCUMENTSERVICE_ID", ftInteger},
        {"COMMENTS", ftString, 1024},
    });

// This is the list of special charges, whereas the singular SPECIAL_CHARGE function uses the
// APPOINTMENT_CHARGE layout. The names differ by one letter, but the columns do not match: the fee
// is CODE here and there is no RATE, so the two results are not interchangeable.
const TSOAFieldDecl SPECIAL_CHARGES_Fields[] = {
    {"ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"CLIENT", ftString, 64},
    {"SERVICE_DATE", ftDate},
    {"FEE_ID", ftInteger},
    {"CODE", ftString, 16},
    {"DURATION", ftInteger},
    {"QUANTITY", ftInteger},
    {"VISITS", ftInteger},
    {"UNITS", ftInteger},
    {"START_TIME", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"LOCATION_CODE", ftString, 128},
    {"TREATMENTLOCATION_ID", ftInteger},
    {"TREATMENT_LOCATION", ftString, 128},
    {"AT_HOME", ftString, 1},
    {"COMMENTS", ftString, 1024},
    {"MIDDLE_NAME", ftString, 32},
    {"FEE_EXTENSIONTYPEID", ftInteger},
};

// CreateUpdateReminder answers with this set too, so receiving a REMINDER_ID does not mean that
// something was deleted.
const TSOAFieldDecl DeleteReminders_Fields[] = {
    {"REMINDER_ID", ftInteger},
};

// The attachment hangs on a TRANSACTIONFEE_ID, so it belongs to one fee of a transaction.
// FILE_NAME allows 64 characters, so a longer name has to be shortened before it is stored. The
// deletion columns are part of the normal layout, and a caller should check DELETED before using a
// row.
const TSOAFieldDecl EDI837_ATTACHMENTS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"TRANSACTIONFEE_ID", ftInteger, 0, "", "TRANSACTIONFEE_ID"},
    {"DELIVERYMETHOD_ID", ftInteger, 0, "", "DELIVERYMETHOD_ID"},
    {"FILE_NAME", ftString, 64, "", "FILE_NAME"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// CREATE_STAMP and POST_STAMP are kept apart because a payment can be made before it is posted.
// APPROVAL_CODE is 16 characters wide here and 32 in CC_TRANSACTION, so check the length when
// copying from that set.
const TSOAFieldDecl WEB_PAYMENT_Fields[] = {
    {"ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"DISPLAY_NAME", ftString, 128},
    {"CREATE_STAMP", ftDateTime},
    {"APPROVED_AMOUNT", ftCurrency},
    {"POST_STAMP", ftDateTime},
    {"USER_NAME", ftString, 32},
    {"SALE_ID", ftString, 16},
    {"APPROVAL_CODE", ftString, 16},
    {"LOCATION", ftString, 128},
};

// LAST_NAME and FIRST_NAME have the widths they have in REMITTANCE, and GROUP_ID is named as it is
// there, so a client picked from this list can be matched to remittance lines. There is no client
// ID; the names are all there is to match on.
const TSOAFieldDecl EDI835_REMITTANCE_CLIENTS_Fields[] = {
    {"GROUP_ID", ftInteger},
    {"LAST_NAME", ftString, 32},
    {"FIRST_NAME", ftString, 32},
};

// FEE_CODE goes with the result so that a message can name the fee concerned, which the one-column
// RESULT set could not do.
const TSOAFieldDecl SPECIALCHARGE_CHECKDUPLICATES_Fields[] = {
    {"RESULT", ftInteger},
    {"FEE_CODE", ftString, 16},
};

// Apart from TRN_DATETIME and APPROVED_AMOUNT, everything is text, including EXPMONTH and
// TRN_COUNT. Codes therefore keep their leading zeros: a month sent as "03" stays "03". Convert a
// copy if a number is needed, and leave the stored text as it was received.
const TSOAFieldDecl CC_TRANSACTION_Fields[] = {
    {"ACCOUNT_TYPE", ftString, 32},
    {"ACCOUNT_TYPE_SHORT", ftString, 16},
    {"ACCOUNT", ftString, 32},
    {"CARD_NUMBER", ftString, 32},
    {"ACCOUNT_NAME", ftString, 64},
    {"EXPMONTH", ftString, 16},
    {"TRN_ID", ftString, 32},
    {"TRN_TYPE", ftString, 32},
    {"TRN_DATETIME", ftDateTime},
    {"TRN_COUNT", ftString, 8},
    {"TRN_REF", ftString, 32},
    {"TRN_CURRENCY", ftString, 8},
    {"APPROVAL_CODE", ftString, 32},
    {"ALIAS", ftString, 32},
    {"APPROVED_AMOUNT", ftCurrency},
    {"AID", ftString, 32},
    {"AIDNAME", ftString, 64},
    {"AC", ftString, 32},
    {"PAYMENT_TYPE", ftString, 32},
    {"ENTRY_LEGEND", ftString, 16},
    {"ENTRY_MODE", ftString, 16},
    {"SIGNATURE_TEXT", ftString, 64},
    {"TVR", ftString, 16},
    {"RSP_CODE", ftString, 8},
    {"ORDER_ID", ftString, 64},
    {"CLERK", ftString, 32},
};

// Holds the same three columns as PaymentAmount plus details of the original card payment, so a
// refund can be directed to the party and method it came from.
const TSOAFieldDecl REFUND_PARAMETERS_Fields[] = {
    {"PARTY_ID", ftInteger},
    {"PAYMENTMETHOD_ID", ftInteger},
    {"XC_RECEIPTID", ftInteger},
    {"XC", ftString, 32},
    {"AMOUNT", ftCurrency},
};

// OperationFunctions refers to these names by string, so a misspelt or renamed set still compiles;
// change both places together. A table missing from this list cannot be reached by any function.
// INCIDENT_BODYMAP points straight at a shared group since it adds no columns of its own. One set
// may serve many functions, but a function names one set. To add a result, write the table, list
// it here, then add the function, with table and key fields if it has them.
const TSOAFieldSetDecl OperationFieldSets[] = {
    {"BCTELEPLAN_FORM", BCTELEPLAN_FORM_Fields},
    {"CCI_CHECKING", CCI_CHECKING_Fields},
    {"CLIENT_ACTIVEINCIDENT", CLIENT_ACTIVEINCIDENT_Fields},
    {"CONTACT_NOTE", CONTACT_NOTE_Fields},
    {"PAYMENT", PAYMENT_Fields},
    {"PAYMENT_HEADER", PAYMENT_HEADER_Fields},
    {"INCIDENT_RATE", INCIDENT_RATE_Fields},
    {"REMINDER_DETAIL", REMINDER_DETAIL_Fields},
    {"TRANSACTION_DETAIL", TRANSACTION_DETAIL_Fields},
    {"BILLINGRULE_PARTY", BILLINGRULE_PARTY_Fields},
    {"BILLING_RULES", BILLING_RULES_Fields},
    {"CURRENT_TRANSACTIONS", CURRENT_TRANSACTIONS_Fields},
    {"TRANSACTION_FEE", TRANSACTION_FEE_Fields},
    {"VALIDATE_TRANSACTION", VALIDATE_TRANSACTION_Fields},
    {"TRANSACTION_STATISTICS", TRANSACTION_STATISTICS_Fields},
    {"INCIDENT_TAXES", INCIDENT_TAXES_Fields},
    {"IncidentTransactions", IncidentTransactions_Fields},
    {"TRANSACTION", TRANSACTION_Fields},
    {"PENDING_PAYMENT", PENDING_PAYMENT_Fields},
    {"PayorTransactions", PayorTransactions_Fields},
    {"PROGRESSNOTE_INCIDENTSTATISTICS", PROGRESSNOTE_INCIDENTSTATISTICS_Fields},
    {"SUBMISSION", SUBMISSION_Fields},
    {"REMITTANCE_GROUP", REMITTANCE_GROUP_Fields},
    {"REMITTANCE", REMITTANCE_Fields},
    {"REMITTANCE_ADJUSTMENT", REMITTANCE_ADJUSTMENT_Fields},
    {"REMITTANCE_HISTORY", REMITTANCE_HISTORY_Fields},
    {"WAITLISTING_DETAIL", WAITLISTING_DETAIL_Fields},
    {"WAITINGLIST_SCHEDULE", WAITINGLIST_SCHEDULE_Fields},
    {"CommitInvoice", CommitInvoice_Fields},
    {"TransferBalance", TransferBalance_Fields},
    {"CommitTransaction", CommitTransaction_Fields},
    {"SearchInvoiceByClientName", SearchInvoiceByClientName_Fields},
    {"CreateRemittance", CreateRemittance_Fields},
    {"RemoveInvoice", RemoveInvoice_Fields},
    {"BeginQueue", BeginQueue_Fields},
    {"INCIDENT_ACCOUNTSUMMARY", INCIDENT_ACCOUNTSUMMARY_Fields},
    {"INCIDENT_APPOINTMENTSUMMARY", INCIDENT_APPOINTMENTSUMMARY_Fields},
    {"INCIDENT_CHARGESUMMARY", INCIDENT_CHARGESUMMARY_Fields},
    {"SERVICE_CHARGE", SERVICE_CHARGE_Fields},
    {"RECURRINGCHARGES", RECURRINGCHARGES_Fields},
    {"RECURRINGCHARGE", RECURRINGCHARGE_Fields},
    {"PartyUnbilledServices", PartyUnbilledServices_Fields},
    {"OHIPRemittance", OHIPRemittance_Fields},
    {"SERVICE_SPLITINFO", SERVICE_SPLITINFO_Fields},
    {"INCIDENT_BODYMAP", KalmoraColumnGroups::BodyMapMark},
    {"TRANSACTION_BYSERVICEDATE", TRANSACTION_BYSERVICEDATE_Fields},
    {"PATIENT_FALLOFF", PATIENT_FALLOFF_Fields},
    {"INVENTORY_ADJUSTMENT", INVENTORY_ADJUSTMENT_Fields},
    {"AdjustInventory", AdjustInventory_Fields},
    {"INCIDENT_TRANSACTIONFEES", INCIDENT_TRANSACTIONFEES_Fields},
    {"INCIDENT_MEASURE", INCIDENT_MEASURE_Fields},
    {"CheckIncidentPQRSFunc", CheckIncidentPQRSFunc_Fields},
    {"UPDATE_INCIDENTMEASURES", UPDATE_INCIDENTMEASURES_Fields},
    {"DetectXCharge", DetectXCharge_Fields},
    {"PaymentAmount", PaymentAmount_Fields},
    {"PARTY_XCACCOUNTS", PARTY_XCACCOUNTS_Fields},
    {"ApplyIncidentPayment", ApplyIncidentPayment_Fields},
    {"GetIncidentClientOverpayment", GetIncidentClientOverpayment_Fields},
    {"ApptNotification", ApptNotification_Fields},
    {"GenericReceipt", GenericReceipt_Fields},
    {"HCAIAuditTrail", HCAIAuditTrail_Fields},
    {"MSPRemittanceReport", MSPRemittanceReport_Fields},
    {"OHIPRemittanceReport", OHIPRemittanceReport_Fields},
    {"OHIPRejection", OHIPRejection_Fields},
    {"PaymentReceipt", PaymentReceipt_Fields},
    {"PhoneCalls", PhoneCalls_Fields},
    {"TELUS_REQUEST_LIST", TELUS_REQUEST_LIST_Fields},
    {"ADMINFEE_CHARGE_VELMARA", ADMINFEE_CHARGE_VELMARA_Fields},
    {"APPOINTMENT_CHARGE", APPOINTMENT_CHARGE_Fields},
    {"SPECIAL_CHARGES", SPECIAL_CHARGES_Fields},
    {"DeleteReminders", DeleteReminders_Fields},
    {"EDI837_ATTACHMENTS", EDI837_ATTACHMENTS_Fields},
    {"WEB_PAYMENT", WEB_PAYMENT_Fields},
    {"EDI835_REMITTANCE_CLIENTS", EDI835_REMITTANCE_CLIENTS_Fields},
    {"SPECIALCHARGE_CHECKDUPLICATES", SPECIALCHARGE_CHECKDUPLICATES_Fields},
    {"CC_TRANSACTION", CC_TRANSACTION_Fields},
    {"REFUND_PARAMETERS", REFUND_PARAMETERS_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl OperationFunctions[] = {
    {"BCTELEPLAN_FORM", "BCTELEPLAN_FORM"},
    {"CCI_CHECKING", "CCI_CHECKING"},
    {"CLIENT_ACTIVEINCIDENT", "CLIENT_ACTIVEINCIDENT"},
    {"CONTACT_NOTE", "CONTACT_NOTE"},
    {"PAYMENT", "PAYMENT"},
    {"PAYMENT_HEADER", "PAYMENT_HEADER"},
    {"INCIDENT_RATE", "INCIDENT_RATE"},
    {"REMINDER_DETAIL", "REMINDER_DETAIL"},
    {"TRANSACTION_DETAIL", "TRANSACTION_DETAIL"},
    {"BILLINGRULE_PARTY", "BILLINGRULE_PARTY"},
    {"BILLING_RULES", "BILLING_RULES"},
    {"BILLING_RULES_TIMESHEET", "BILLING_RULES"},
    {"CURRENT_TRANSACTIONS", "CURRENT_TRANSACTIONS"},
    {"TRANSACTION_FEE", "TRANSACTION_FEE"},
    {"VALIDATE_TRANSACTION", "VALIDATE_TRANSACTION"},
    {"VALIDATE_TRANSACTIONS", "VALIDATE_TRANSACTION"},
    {"VALIDATE_INVOICE", "VALIDATE_TRANSACTION"},
    {"TRANSACTION_STATISTICS", "TRANSACTION_STATISTICS"},
    {"INCIDENT_TAXES", "INCIDENT_TAXES"},
    {"IncidentTransactions", "IncidentTransactions"},
    {"GetTransactionDetails", "IncidentTransactions"},
    {"IncidentInvoices", "IncidentTransactions"},
    {"INCIDENT_PAYMENTS", "IncidentTransactions"},
    {"TRANSACTION", "TRANSACTION"},
    {"PENDING_PAYMENT", "PENDING_PAYMENT"},
    {"PayorTransactions", "PayorTransactions"},
    {"PAYOR_INCIDENTTRANSACTIONS", "PayorTransactions"},
    {"PayorInvoices", "PayorTransactions"},
    {"INVOICE_DETAIL", "PayorTransactions"},
    {"PAYOR_PAYMENTS", "PayorTransactions"},
    {"PAYMENT_DETAILS", "PayorTransactions"},
    {"PROGRESSNOTE_INCIDENTSTATISTICS", "PROGRESSNOTE_INCIDENTSTATISTICS"},
    {"DOCUMENT_INCIDENTSTATISTICS", "PROGRESSNOTE_INCIDENTSTATISTICS"},
    {"SUBMISSION", "SUBMISSION"},
    {"REMITTANCE_GROUP", "REMITTANCE_GROUP", "REMITTANCE_GROUP", "ID"},
    {"REMITTANCE", "REMITTANCE", "REMITTANCE", "ID"},
    {"REMITTANCE_ADJUSTMENT", "REMITTANCE_ADJUSTMENT", "REMITTANCE_ADJUSTMENT", "ID"},
    {"REMITTANCE_HISTORY", "REMITTANCE_HISTORY"},
    {"WAITLISTING_DETAIL", "WAITLISTING_DETAIL", "WAITING_LIST", "ID"},
    {"WAITINGLIST_SCHEDULE", "WAITINGLIST_SCHEDULE", "WAITINGLIST_SCHEDULE", "ID"},
    {"CommitInvoice", "CommitInvoice"},
    {"CommitInvoices", "CommitInvoice"},
    {"TransferAmount", "TransferBalance"},
    {"TransferBalance", "TransferBalance"},
    {"ApplyInterests", "CommitTransaction"},
    {"CommitTransaction", "CommitTransaction"},
    {"CommitTransactions", "CommitTransaction"},
    {"CommitPQRSFuncTransactions", "CommitTransaction"},
    {"CreateAdminFee", "SearchInvoiceByClientName"},
    {"SearchInvoiceByClientName", "SearchInvoiceByClientName"},
    {"SearchInvoiceByClaimNumber", "SearchInvoiceByClientName"},
    {"SearchInvoiceBySIN", "SearchInvoiceByClientName"},
    {"CreateTransactionFee", "SearchInvoiceByClientName"},
    {"CreateTransactionStatistics", "SearchInvoiceByClientName"},
    {"CreateTransactionStatistics", "SearchInvoiceByClientName"},
    {"CreateRemittance", "CreateRemittance"},
    {"ApplyIncidentOverpayment", "RemoveInvoice"},
    {"ApplyDailyOverpayment", "RemoveInvoice"},
    {"ApplyPayorOverpayment", "RemoveInvoice"},
    {"ApplyServiceOverpayment", "RemoveInvoice"},
    {"ApplyEntryOverpayment", "RemoveInvoice"},
    {"BCTeleplanElectronicForm", "RemoveInvoice"},
    {"CheckTransaction", "RemoveInvoice"},
    {"CommitRecurringCharge", "RemoveInvoice"},
    {"CopyCompensation", "RemoveInvoice"},
    {"CopyPolicyClaimToInvoices", "RemoveInvoice"},
    {"CreateInvoiceBatch", "RemoveInvoice"},
    {"RollbackPaymentHeader", "RemoveInvoice"},
    {"UpdateDocumentStatistics", "RemoveInvoice"},
    {"RemoveInvoice", "RemoveInvoice"},
    {"RemoveInvoices", "RemoveInvoice"},
    {"TransferProgressNote", "RemoveInvoice"},
    {"TransferService", "RemoveInvoice"},
    {"GetUnbilledServiceCountByParty", "RemoveInvoice"},
    {"GetUnbilledServiceCountByIncident", "RemoveInvoice"},
    {"ChangeInvoiceStyle", "RemoveInvoice"},
    {"ChangePaymentMethod", "RemoveInvoice"},
    {"PendingProcess", "RemoveInvoice"},
    {"SetRemittanceDirectory", "RemoveInvoice"},
    {"UpdateTransactionStatistic", "RemoveInvoice"},
    {"UpdateProgressNoteStatistics", "RemoveInvoice"},
    {"SetIncidentBodyMap", "RemoveInvoice"},
    {"DeleteTransfers", "RemoveInvoice"},
    {"DeleteInvoices", "RemoveInvoice"},
    {"UnapplyPayments", "RemoveInvoice"},
    {"UnapplyPaymentHeader", "RemoveInvoice"},
    {"UnapplyPaymentHeaders", "RemoveInvoice"},
    {"EDI835_RemittanceByClient", "RemoveInvoice"},
    {"DeleteServiceInvoice", "RemoveInvoice"},
    {"DeleteTransaction", "RemoveInvoice"},
    {"DeleteTransactions", "RemoveInvoice"},
    {"RollbackTransactions", "RemoveInvoice"},
    {"UpdateTransaction", "RemoveInvoice"},
    {"CheckOwnerShip", "RemoveInvoice"},
    {"TransferPayment", "RemoveInvoice"},
    {"TransferPayments", "RemoveInvoice"},
    {"BeginQueue", "BeginQueue"},
    {"INCIDENT_ACCOUNTSUMMARY", "INCIDENT_ACCOUNTSUMMARY"},
    {"INCIDENT_APPOINTMENTSUMMARY", "INCIDENT_APPOINTMENTSUMMARY"},
    {"INCIDENT_CHARGESUMMARY", "INCIDENT_CHARGESUMMARY"},
    {"SERVICE_CHARGE", "SERVICE_CHARGE"},
    {"RECURRINGCHARGES", "RECURRINGCHARGES", "RECURRING_CHARGE", "ID"},
    {"RECURRINGCHARGE", "RECURRINGCHARGE"},
    {"PartyUnpaidServices", "PartyUnbilledServices"},
    {"PartyUnbilledServices", "PartyUnbilledServices"},
    {"OHIPRemittance", "OHIPRemittance"},
    {"CreatePaymentHeader", "OHIPRemittance"},
    {"ApplyWebPendingPayment", "OHIPRemittance"},
    {"CommitPayment", "OHIPRemittance"},
    {"MSPRemittance", "OHIPRemittance"},
    {"ReversePayment", "OHIPRemittance"},
    {"ReversePayments", "OHIPRemittance"},
    {"ValidatePayment", "OHIPRemittance"},
    {"ValidatePayments", "OHIPRemittance"},
    {"SERVICE_SPLITINFO", "SERVICE_SPLITINFO"},
    {"INCIDENT_BODYMAP", "INCIDENT_BODYMAP"},
    {"TRANSACTION_BYENTRYDATE", "TRANSACTION_BYSERVICEDATE"},
    {"TRANSACTION_BYSERVICEDATE", "TRANSACTION_BYSERVICEDATE"},
    {"TRANSACTION_BYENTRYDATE_SUMMARY", "TRANSACTION_BYSERVICEDATE"},
    {"TRANSACTION_BYSERVICEDATE_SUMMARY", "TRANSACTION_BYSERVICEDATE"},
    {"PATIENT_FALLOFF", "PATIENT_FALLOFF"},
    {"INVENTORY_ADJUSTMENT", "INVENTORY_ADJUSTMENT"},
    {"AdjustInventory", "AdjustInventory"},
    {"INCIDENT_TRANSACTIONFEES", "INCIDENT_TRANSACTIONFEES"},
    {"INCIDENT_MEASURE", "INCIDENT_MEASURE", "INCIDENT_MEASURE", "ID"},
    {"CheckIncidentPQRSFunc", "CheckIncidentPQRSFunc"},
    {"UPDATE_INCIDENTMEASURES", "UPDATE_INCIDENTMEASURES", "INCIDENT_MEASURE", "ID"},
    {"DetectXCharge", "DetectXCharge"},
    {"PaymentAmount", "PaymentAmount"},
    {"PARTY_XCACCOUNTS", "PARTY_XCACCOUNTS"},
    {"ApplyIncidentPayment", "ApplyIncidentPayment"},
    {"GetIncidentClientOverpayment", "GetIncidentClientOverpayment"},
    {"ApptNotification", "ApptNotification"},
    {"GenericReceipt", "GenericReceipt"},
    {"HCAIAuditTrail", "HCAIAuditTrail"},
    {"MSPRemittanceReport", "MSPRemittanceReport"},
    {"OHIPRemittanceReport", "OHIPRemittanceReport"},
    {"EDI835RemittanceReport", "OHIPRemittanceReport"},
    {"OHIPRejection", "OHIPRejection"},
    {"PaymentReceipt", "PaymentReceipt"},
    {"PhoneCalls", "PhoneCalls"},
    {"TELUS_REQUEST_LIST", "TELUS_REQUEST_LIST"},
    {"ADMINFEE_CHARGE_VELMARA", "ADMINFEE_CHARGE_VELMARA"},
    {"APPOINTMENT_CHARGE", "APPOINTMENT_CHARGE"},
    {"DOCUMENT_CHARGE", "APPOINTMENT_CHARGE"},
    {"PROGRESSNOTE_CHARGE", "APPOINTMENT_CHARGE"},
    {"SPECIAL_CHARGE", "APPOINTMENT_CHARGE"},
    {"SPECIAL_CHARGES", "SPECIAL_CHARGES"},
    {"CreateUpdateReminder", "DeleteReminders"},
    {"DeleteReminders", "DeleteReminders"},
    {"EDI837_ATTACHMENTS", "EDI837_ATTACHMENTS", "EDI837_ATTACHMENTS", "ID"},
    {"WEB_PAYMENT", "WEB_PAYMENT"},
    {"EDI835_REMITTANCE_CLIENTS", "EDI835_REMITTANCE_CLIENTS"},
    {"SPECIALCHARGE_CHECKDUPLICATES", "SPECIALCHARGE_CHECKDUPLICATES"},
    {"CC_TRANSACTION", "CC_TRANSACTION"},
    {"REFUND_PARAMETERS", "REFUND_PARAMETERS"},
};

} // namespace

// The base class is given its service name before this object's own part exists, so
// PrefServiceName must not depend on instance data. It reads a constant, which meets that rule.
TKalmoraOperationService::TKalmoraOperationService()
    : TKalmoraClientService(PrefServiceName())
{
    // Both arrays go in together because the functions are meaningful only with the sets they
    // name. They have static storage, so they outlive any service object, and each new instance
    // declares the same contents.
    Declare(OperationFieldSets, OperationFunctions);
}

// The one place where this class gets its name, used by the constructor and open to other code
// that must refer to the service. Going through it avoids a second spelling of the name.
QString TKalmoraOperationService::PrefServiceName()
{
    // Builds a new QString from the shared constant, reading each byte as one Latin-1 character.
    // Keep the constant to plain ASCII, since a multi-byte UTF-8 character would turn into several
    // wrong ones and the name would no longer match.
    return QLatin1String(KalmoraServiceNames::Operation);
}
