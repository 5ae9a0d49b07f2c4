// The actions the screens offer, each declared once for the client and the
// server alike: the screen and the action, the right that offers it (module
// and bit), the office that right is held at, and the server functions and
// tables the action's requests may reach. A screen enables the action from
// its entry and names it on every request the action sends; the server
// checks the entry's right at the entry's office and refuses a request of
// the action that reaches a function or table the entry does not name. That
// right decides a write of the action in place of the function's own rule
// and the tables' owners, which decide a request that names no action.
//
// Screens, functions and tables are named by the constants below, so a
// misspelt name fails to compile instead of failing to match.
#pragma once

#include "KalmoraClasses.User.h"
#include "Catalogue/KalmoraModules.h"
#include "KalmoraServiceNames.h"

#include <QString>

#include <span>

// The screens (their module names) whose actions are declared.
namespace KalmoraScreenNames {
inline constexpr char ClientRecord[] = "M_0_1";
} // namespace KalmoraScreenNames

namespace KalmoraFunctionNames {
inline constexpr char ArchiveRecord[] = "ArchiveRecord";
inline constexpr char DeleteTreatmentPlans[] = "DeleteTreatmentPlans";
} // namespace KalmoraFunctionNames

// Stored tables, as the server names them.
namespace KalmoraTableNames {
inline constexpr char ClientContact[] = "CLIENT_CONTACT";
inline constexpr char IncidentDiagnosis[] = "INCIDENT_DIAGNOSIS";
inline constexpr char IncidentMeasure[] = "INCIDENT_MEASURE";
inline constexpr char IncidentProvider[] = "INCIDENT_PROVIDER";
inline constexpr char IncidentTreatmentPlan[] = "INCIDENT_TREATMENTPLAN";
} // namespace KalmoraTableNames

// The names the record operations ("ArchiveRecord" and its kin) take for
// the tables they write.
namespace KalmoraRecordTags {
inline constexpr char ClientContact[] = "TBL_CLIENTCONTACT";
inline constexpr char IncidentDiagnosis[] = "TBL_INCIDENTDIAGNOSIS";
inline constexpr char IncidentMeasure[] = "TBL_INCIDENTMEASURE";
inline constexpr char IncidentProvider[] = "TBL_INCIDENTPROVIDER";
} // namespace KalmoraRecordTags

// Where an action's right is held.
enum class TKalmoraActionOffice : unsigned char
{
    // The office the user signed in at.
    Login,
    // The office of the record the action works on: on the screen, the
    // office the record was opened at; at the server, the office of each
    // client whose rows the request names.
    Record,
};

struct TKalmoraScreenAction
{
    const char *Screen;
    const char *Action;
    int Module;
    int Bits; // KALMORA_PERMISSION_*
    TKalmoraActionOffice Office;
    // What its requests may reach ("SERVICE.Function" is not needed: a
    // function name is unique among the services a screen calls).
    const char *Functions[4];
    const char *Tables[4];
    // A second module whose right (the same bits) offers the action as well.
    int OrModule = 0;

    // "<screen>.<action>", the name a request carries.
    QString Name() const;
    bool Reaches(const QString &AFunction) const;
    bool Writes(const QString &ATable) const;
};

// The declared actions, each by its own constant.
namespace KalmoraScreenActions {

// The client record: deleting (archiving) the flagged rows of a client's
// contacts and of an incident's diagnoses, measures, authorized providers
// and treatment plans is offered under the record's edit right at the
// record's office.
inline constexpr TKalmoraScreenAction ClientDeleteContacts{
    KalmoraScreenNames::ClientRecord, "actDeleteContacts", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::ClientContact}};
inline constexpr TKalmoraScreenAction ClientDeleteDiagnoses{
    KalmoraScreenNames::ClientRecord, "actDeleteIncidentDiagnosis", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::IncidentDiagnosis}};
inline constexpr TKalmoraScreenAction ClientDeleteMeasures{
    KalmoraScreenNames::ClientRecord, "actDeleteMeasures", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::IncidentMeasure}};
inline constexpr TKalmoraScreenAction ClientDeleteProviders{
    KalmoraScreenNames::ClientRecord, "actDeleteProviders", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::IncidentProvider}};
inline constexpr TKalmoraScreenAction ClientDeleteTreatmentPlans{
    KalmoraScreenNames::ClientRecord, "actDeleteTreatmentPlan", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::DeleteTreatmentPlans}, {KalmoraTableNames::IncidentTreatmentPlan}};
} // namespace KalmoraScreenActions

// Every declared action.
std::span<const TKalmoraScreenAction *const> KalmoraDeclaredActions();
// The action a request names ("<screen>.<action>"); null when none is declared so.
const TKalmoraScreenAction *KalmoraFindScreenAction(const QString &AName);
// The action of a screen by its action's name; null when it has none declared.
const TKalmoraScreenAction *KalmoraFindScreenAction(const QString &AScreen, const QString &AAction);
// The screens each of whose actions must have an entry (the screens
// converted so far: the completeness walk fails on an undeclared action of
// these and lists those of the others).
bool KalmoraScreenFullyDeclared(const QString &AScreen);

#include "KalmoraScreenActions.Records.h"
#include "KalmoraScreenActions.Schedule.h"
#include "KalmoraScreenActions.Clinical.h"
