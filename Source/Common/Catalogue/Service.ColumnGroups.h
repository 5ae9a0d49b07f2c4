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

} // namespace KalmoraColumnGroups
