// Column groups that more than one service answers with: the same columns
// for the same kind of row, declared once.
#pragma once

#include "SOAService.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace KalmoraColumnGroups {

// A field list made of groups and a list's own columns, in the order given.
template <std::size_t... N>
constexpr auto Joined(const TSOAFieldDecl (&...AParts)[N])
{
    std::array<TSOAFieldDecl, (N + ...)> fields{};
    auto next = fields.begin();
    ((next = std::copy(std::begin(AParts), std::end(AParts), next)), ...);
    return fields;
}

// A mark on a body chart, an incident's or a progress note's.
inline constexpr TSOAFieldDecl BodyMapMark[] = {
    {"ID", ftInteger},
    {"COORD_X", ftFloat},
    {"COORD_Y", ftFloat},
    {"PAIN_LEVEL", ftInteger},
    {"HOW_OFTEN", ftInteger},
    {"SYMPTOM_SHARP", ftString, 1},
    {"SYMPTOM_DULLACHE", ftString, 1},
    {"SYMPTOM_NUMB", ftString, 1},
    {"SYMPTOM_SHOOTING", ftString, 1},
    {"SYMPTOM_BURNING", ftString, 1},
    {"SYMPTOM_TINGLING", ftString, 1},
    {"SYMPTOM_DESCRIPTION", ftMemo},
};

// How a mailed invoice, receipt or statement reads and whom it goes to.
inline constexpr TSOAFieldDecl MailMessage[] = {
    {"HELLO_NAME", ftString, 128},
    {"TO_FULLNAME", ftString, 128},
    {"TO_ADDRESS", ftString, 64},
    {"CC_ADDRESS", ftString, 64},
    {"FROM_ADDRESS", ftString, 64},
    {"FROM_FULLNAME", ftString, 1024},
    {"EMAIL_SUBJECT", ftString, 1024},
    {"EMAIL_HEADER", ftMemo},
    {"EMAIL_FOOTER", ftMemo},
};

// Whom a mailed invoice or receipt goes to, and how its message reads.
inline constexpr auto EmailInfo = Joined({{"PARTY_ID", ftInteger}, {"CLIENT_ID", ftInteger}}, MailMessage);

// A schedule resource with its office and provider.
inline constexpr TSOAFieldDecl Resource[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"RESOURCE_TYPE", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"PROVIDER_ID", ftInteger},
};

// The client's six newest notes, then their dates.
inline constexpr TSOAFieldDecl ClientNotes[] = {
    {"CLIENT_NOTES1", ftString, 2048},
    {"CLIENT_NOTES2", ftString, 2048},
    {"CLIENT_NOTES3", ftString, 2048},
    {"CLIENT_NOTES4", ftString, 2048},
    {"CLIENT_NOTES5", ftString, 2048},
    {"CLIENT_NOTES6", ftString, 2048},
    {"NOTE_DATE1", ftDate},
    {"NOTE_DATE2", ftDate},
    {"NOTE_DATE3", ftDate},
    {"NOTE_DATE4", ftDate},
    {"NOTE_DATE5", ftDate},
    {"NOTE_DATE6", ftDate},
};

// The client's ten newest contact log entries: comments, contact dates,
// follow-up dates, then who wrote them.
inline constexpr TSOAFieldDecl ContactLogEntries[] = {
    {"CONTACTLOG_COMMENT1", ftMemo},
    {"CONTACTLOG_COMMENT2", ftMemo},
    {"CONTACTLOG_COMMENT3", ftMemo},
    {"CONTACTLOG_COMMENT4", ftMemo},
    {"CONTACTLOG_COMMENT5", ftMemo},
    {"CONTACTLOG_COMMENT6", ftMemo},
    {"CONTACTLOG_COMMENT7", ftMemo},
    {"CONTACTLOG_COMMENT8", ftMemo},
    {"CONTACTLOG_COMMENT9", ftMemo},
    {"CONTACTLOG_COMMENT10", ftMemo},
    {"CONTACT_DATE1", ftDate},
    {"CONTACT_DATE2", ftDate},
    {"CONTACT_DATE3", ftDate},
    {"CONTACT_DATE4", ftDate},
    {"CONTACT_DATE5", ftDate},
    {"CONTACT_DATE6", ftDate},
    {"CONTACT_DATE7", ftDate},
    {"CONTACT_DATE8", ftDate},
    {"CONTACT_DATE9", ftDate},
    {"CONTACT_DATE10", ftDate},
    {"FOLLOWUP_DATE1", ftDate},
    {"FOLLOWUP_DATE2", ftDate},
    {"FOLLOWUP_DATE3", ftDate},
    {"FOLLOWUP_DATE4", ftDate},
    {"FOLLOWUP_DATE5", ftDate},
    {"FOLLOWUP_DATE6", ftDate},
    {"FOLLOWUP_DATE7", ftDate},
    {"FOLLOWUP_DATE8", ftDate},
    {"FOLLOWUP_DATE9", ftDate},
    {"FOLLOWUP_DATE10", ftDate},
    {"USER_NAME1", ftString, 32},
    {"USER_NAME2", ftString, 32},
    {"USER_NAME3", ftString, 32},
    {"USER_NAME4", ftString, 32},
    {"USER_NAME5", ftString, 32},
    {"USER_NAME6", ftString, 32},
    {"USER_NAME7", ftString, 32},
    {"USER_NAME8", ftString, 32},
    {"USER_NAME9", ftString, 32},
    {"USER_NAME10", ftString, 32},
};

// A statement line's practice, statement, party and client, the ageing and
// the service date.
inline constexpr TSOAFieldDecl StatementHeader[] = {
    {"COMPANY_NAME", ftString, 128},
    {"LOGO", ftGraphic},
    {"HAS_LOGO", ftString, 1},
    {"NAME_INCLUDED_IN_LOGO", ftString, 1},
    {"STATEMENT_ID", ftInteger},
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
    {"FILE_NUMBER", ftString, 32},
    {"AMOUNT0", ftCurrency},
    {"AMOUNT1", ftCurrency},
    {"AMOUNT2", ftCurrency},
    {"AMOUNT3", ftCurrency},
    {"SERVICE_DATE", ftDate},
};

// A spine evaluation's history and pain questions, the cervical and lumbar
// forms' alike.
inline constexpr TSOAFieldDecl SpineEvaluationHistory[] = {
    {"REFERRAL_SOURCE", ftString, 128},
    {"ONSET_DATE", ftDate},
    {"HISTORY_OF_DIAGNOSIS", ftMemo},
    {"CHIEF_COMPLAINT", ftMemo},
    {"PMH_PSH", ftMemo},
    {"COMPLICATIONS_PRECAUTIONS", ftMemo},
    {"MEDICATIONS", ftMemo},
    {"SYMPTOMS_LOCATION", ftMemo},
    {"HAS_IT_SPREAD", ftString, 1},
    {"HAS_IT_SPREAD_TEXT", ftMemo},
    {"NOW_LEVEL", ftInteger},
    {"BEST_LEVEL", ftInteger},
    {"WORST_LEVEL", ftInteger},
    {"PAIN_STYLE", ftString, 1},
    {"PAIN_TIME", ftString, 1},
    {"PAIN_WORSE_REASON", ftMemo},
    {"PAIN_BETTER_REASON", ftMemo},
    {"HAD_PAIN_BEFORE", ftString, 1},
    {"HAD_TREATMENT_BEFORE", ftString, 1},
    {"DISCIPLINE", ftMemo},
    {"WAS_IT_HELPFUL", ftString, 1},
    {"PAIN_AWAKEN_FROM_SLEEP", ftString, 1},
    {"PILLOWS", ftString, 1024},
    {"POSITIONS", ftString, 1024},
    {"JOB_REQUIPMENTS", ftMemo},
    {"LAST_WORK_DATE", ftDate},
    {"PRIOR_FUNCTIONAL_STATUS", ftMemo},
    {"ASSISTIVE_DEVICE", ftMemo},
    {"DEVIATION_DURING_MOVEMENT", ftMemo},
    {"REPEATED_CERVICAL_FLEXION", ftString, 1},
    {"REPEATED_CERVICAL_EXTENSION", ftString, 1},
};

// A spine evaluation's findings and plan.
inline constexpr TSOAFieldDecl EvaluationPlan[] = {
    {"PROBLEM_LIST", ftMemo},
    {"ASSESSMENT", ftMemo},
    {"RECOMMENDATION", ftMemo},
    {"TREATMENT_PLAN", ftMemo},
    {"FREQUENCY_VISITS", ftString, 128},
    {"FREQUENCY_WEEKS", ftInteger},
    {"RH_POTENTIAL", ftString, 16},
    {"DISCHARGE_PLAN", ftMemo},
};

// A service entry: client, fee or package, provider, quantities, modifiers
// and amount.
inline constexpr TSOAFieldDecl ServiceTransaction[] = {
    {"ID", ftInteger},
    {"SERVICE_DATE", ftDate},
    {"INCIDENT_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"FEEPACKAGE_ID", ftInteger},
    {"PACKAGE_ID", ftInteger},
    {"PACKAGE_DESCRIPTION", ftString, 128},
    {"FEE_ID", ftInteger},
    {"FEE_DESCRIPTION", ftString, 128},
    {"PROVIDER_ID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"DURATION", ftInteger},
    {"VISITS", ftInteger},
    {"QUANTITY", ftInteger},
    {"UNITS", ftCurrency},
    {"UNIT_DURATION", ftInteger},
    {"CAN_MODIFY_DESCRIPTION", ftString, 1},
    {"FEE_EXTENSIONTYPEID", ftInteger},
    {"MODIFIER_CODE1", ftString, 16},
    {"MODIFIER_CODE2", ftString, 16},
    {"MODIFIER_CODE3", ftString, 16},
    {"MODIFIER_CODE4", ftString, 16},
    {"TOTAL_AMOUNT", ftCurrency},
};

// What a service entry's fee asks of it, and where the service took place.
inline constexpr TSOAFieldDecl ServiceTransactionContext[] = {
    {"ALLOW_COMPENSATION", ftString, 1},
    {"PROGRESSNOTE_REQUIRED", ftString, 1},
    {"SPLITINFO_REQUIRED", ftString, 1},
    {"APPOINTMENT_ID", ftInteger},
    {"INCIDENT_LOCATIONID", ftInteger},
    {"TIMED_FEECODE", ftString, 1},
    {"TREATMENTLOCATION_ID", ftInteger},
    {"AT_HOME", ftString, 1},
};

// An account view's transaction row: whom it is charged to, what, by whom,
// the amounts and the links to its invoices and payments.
inline constexpr TSOAFieldDecl AccountTransaction[] = {
    {"CHARGED_TO", ftString, 1024},
    {"QUANTITY", ftString, 64},
    {"QUANTITY_UNIT", ftString, 16},
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 1024},
    {"PROVIDER", ftString, 128},
    {"CHARGED", ftCurrency},
    {"BILLED", ftCurrency},
    {"PAID", ftCurrency},
    {"ADJ", ftCurrency},
    {"OTHER_PAID", ftCurrency},
    {"DUE", ftCurrency},
    {"INVOICESTYLE_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"PARTY_ID", ftInteger},
    {"TAX", ftCurrency},
    {"TRANSFER_AMOUNT", ftCurrency},
    {"REMITTANCE_CODE", ftString, 16},
    {"LINKS", ftString, 4096},
    {"ORIGINAL_SERVICEDATE", ftDate},
};

// An account view's transaction row: its comments and the work it counts.
inline constexpr TSOAFieldDecl AccountTransactionWork[] = {
    {"COMMENTS", ftString, 1024},
    {"ATTACHMENT_INCLUDED", ftString, 1},
    {"DURATION", ftInteger},
    {"VISITS", ftInteger},
    {"ITEMS", ftInteger},
    {"UNITS", ftCurrency},
};

// A service on a progress note or document, after the row's own keys.
inline constexpr TSOAFieldDecl DocumentServiceLine[] = {
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"UNITS", ftInteger, 0, "", "UNITS"},
    {"DURATION", ftInteger, 0, "", "DURATION"},
    {"MODIFIER_CODE1", ftString, 16, "", "MODIFIER_CODE1"},
    {"MODIFIER_CODE2", ftString, 16, "", "MODIFIER_CODE2"},
    {"MODIFIER_CODE3", ftString, 16, "", "MODIFIER_CODE3"},
    {"MODIFIER_CODE4", ftString, 16, "", "MODIFIER_CODE4"},
    {"SERVICELOCATION_ID", ftInteger, 0, "", "SERVICELOCATION_ID"},
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 128},
    {"SERVICETRANSACTION_ID", ftInteger},
    {"TIMED_FEECODE", ftString, 1},
    {"DISPLAY_NAME", ftString, 128},
    {"INCIDENT", ftString, 128},
    {"INCIDENT_ID", ftInteger},
    {"SERVICE_LOCATION", ftString, 128},
    {"PRIMARY_PROVIDERID", ftInteger},
    {"BILLING_PROVIDERID", ftInteger},
    {"EXTENSIONTYPE_ID", ftInteger},
};

// A funding rule's limits and what of them is used, the funding report's and
// its export's alike.
inline constexpr TSOAFieldDecl FundingUse[] = {
    {"PERCENTAGE", ftCurrency},
    {"TOTAL_AMOUNT", ftCurrency},
    {"PER_ITEM", ftCurrency},
    {"PER_DAY", ftCurrency},
    {"VISITS", ftInteger},
    {"UNITS", ftCurrency},
    {"RENEW_TYPE", ftString, 1},
    {"RENEW_DAY", ftInteger},
    {"RENEW_MONTH", ftInteger},
    {"UNTIL_DATE", ftDate},
    {"SERVICE_DATE", ftDate},
    {"UNIQUE_DATES", ftInteger},
    {"COST_AMOUNT", ftCurrency},
    {"TOTAL_VISITS", ftInteger},
    {"TOTAL_UNITS", ftCurrency},
    {"ORIGINAL_DEDUCTIBLE", ftCurrency},
    {"REMAINING_DEDUCTIBLE", ftCurrency},
};

// An appointment and the mail that tells the client of it (a notification or
// a booked web request's confirmation).
inline constexpr TSOAFieldDecl AppointmentNotice[] = {
    {"ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"APPOINTMENT_DATE", ftDateTime},
    {"START_TIME", ftInteger},
    {"RESOURCE_NAME", ftString, 128},
    {"CLIENT_FIRSTNAME", ftString, 32},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"FROM_ADDRESS", ftString, 64},
    {"FROM_FULLNAME", ftString, 1024},
    {"EMAIL_SUBJECT", ftString, 1024},
    {"EMAIL_HEADER", ftMemo},
    {"EMAIL_FOOTER", ftMemo},
    {"DISPLAY_NAME", ftString, 128},
    {"VIRTUAL_LINK", ftString, 1024},
};

// The answers of a Teleplan form, as stored and as reported.
inline constexpr TSOAFieldDecl TeleplanFormAnswers[] = {
    {"CONCURRENT_TREATMENT", ftString, 1},
    {"DURATION", ftString, 1},
    {"FIRST_TREATMENT_PROVIDER", ftString, 32},
    {"DISABLED", ftString, 1},
    {"DISABILITY_DATE", ftDate},
    {"REHAB_TYPE", ftString, 1},
    {"SUBJECTIVE", ftString, 1024},
    {"PRIOR_PROBLEM", ftString, 1024},
    {"CURRENT_PROBLEM", ftString, 1024},
    {"FULL_DUTIES", ftString, 1},
    {"ESTIMATED_TIME", ftString, 1},
    {"RECOVERY_DATE", ftDate},
    {"CONSULT_WITH_WCB", ftString, 1},
    {"REHAB", ftString, 1},
    {"ADDITIONAL_INFO", ftString, 1},
};

// A trend row's amounts, one a month.
inline constexpr TSOAFieldDecl TrendMonths[] = {
    {"MONTH1", ftCurrency},
    {"MONTH2", ftCurrency},
    {"MONTH3", ftCurrency},
    {"MONTH4", ftCurrency},
    {"MONTH5", ftCurrency},
    {"MONTH6", ftCurrency},
    {"MONTH7", ftCurrency},
    {"MONTH8", ftCurrency},
    {"MONTH9", ftCurrency},
    {"MONTH10", ftCurrency},
    {"MONTH11", ftCurrency},
    {"MONTH12", ftCurrency},
};

// The answers of a communicator (IEP confirmation) form, printed or exported.
inline constexpr TSOAFieldDecl CommunicatorFormAnswers[] = {
    {"FORM_DATE", ftDate},
    {"PAYOR_NAME", ftString, 128},
    {"SERVICES_RECOMMENDED", ftString, 1},
    {"IEP_SIGNED", ftString, 1},
    {"EVALUATION_LOCATION", ftString, 1024},
    {"SERVICEDELIVERY_1", ftString, 1},
    {"SERVICEMODE_1", ftString, 1},
    {"DURATION_1", ftString, 1024},
    {"SITE_NAME_1", ftString, 1024},
    {"SERVICEDELIVERY_2", ftString, 1},
    {"SERVICEMODE_2", ftString, 1},
    {"DURATION_2", ftString, 1024},
    {"SITE_NAME_2", ftString, 1024},
};

// A charge to enter: its quantities, modifiers, what its fee asks and its group.
inline constexpr TSOAFieldDecl ChargeQuantities[] = {
    {"DURATION", ftInteger},
    {"QUANTITY", ftInteger},
    {"VISITS", ftInteger},
    {"UNITS", ftCurrency},
    {"MODIFIER_CODE1", ftString, 16},
    {"MODIFIER_CODE2", ftString, 16},
    {"MODIFIER_CODE3", ftString, 16},
    {"MODIFIER_CODE4", ftString, 16},
    {"PROGRESSNOTE_REQUIRED", ftString, 1},
    {"SPLITINFO_REQUIRED", ftString, 1},
    {"GROUP_INDEX", ftInteger},
};

} // namespace KalmoraColumnGroups
