// Column groups that more than one service answers with: the same columns
// for the same kind of row, declared once.
#pragma once

#include "SOAService.h"

namespace KalmoraColumnGroups {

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

// Whom a mailed invoice or receipt goes to, and how its message reads.
inline constexpr TSOAFieldDecl EmailInfo[] = {
    {"PARTY_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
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

// A schedule resource with its office and provider.
inline constexpr TSOAFieldDecl Resource[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"RESOURCE_TYPE", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"PROVIDER_ID", ftInteger},
};

} // namespace KalmoraColumnGroups
