// What Word templates are filled from: one row of the incident's client,
// guardian, employer, doctors, provider, adjuster, offices, payors and their
// policies, appointment counts and first and last progress notes; the
// incident's diagnoses, body parts and current goals.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <map>

namespace KalmoraServerWordTemplatesArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// The same service name is used to look up fields in the catalogue and to register the handlers
// below, so both sides agree as long as they go through this constant.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// A NULL flag counts as live: without COALESCE, NULL <> 'Y' yields NULL and the row would drop
// out. The text is bound to the alias N, so a statement using it must call PROGRESS_NOTE N. The
// same test is written out for other tables under their own aliases.
const char *const LiveNote = "COALESCE(N.DELETED, 'N') <> 'Y'";

// A person or company of the CONTACT table under an alias: the columns a
// field name's rest (after its group's prefix) reads.
QString ContactColumn(const QString &A, const QString &ARest)
{
    // Keys are matched exactly, in upper case and without underscores. %1 stands for the table
    // alias and may occur more than once, as in NAME, where a blank company name gives way to the
    // display name. The subselects for REGION and COUNTRY use the inner aliases R and K, so no
    // contact alias handed in may be one of these, or the inner table would hide the outer one.
    static const std::map<QString, QString> columns{
        {QStringLiteral("SALUTATION"), QStringLiteral("%1.SALUTATION")},
        {QStringLiteral("DISPLAYNAME"), QStringLiteral("%1.DISPLAY_NAME")},
        {QStringLiteral("NAME"), QStringLiteral("COALESCE(NULLIF(%1.COMPANY_NAME, ''), %1.DISPLAY_NAME)")},
        {QStringLiteral("COMPANYNAME"), QStringLiteral("%1.COMPANY_NAME")},
        {QStringLiteral("LASTNAME"), QStringLiteral("%1.LAST_NAME")},
        {QStringLiteral("FIRSTNAME"), QStringLiteral("%1.FIRST_NAME")},
        {QStringLiteral("STREET"), QStringLiteral("%1.STREET")},
        {QStringLiteral("CITY"), QStringLiteral("%1.CITY")},
        {QStringLiteral("REGION"), QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = %1.REGION_ID)")},
        {QStringLiteral("POSTALCODE"), QStringLiteral("%1.POSTAL_CODE")},
        {QStringLiteral("POSTCODE"), QStringLiteral("%1.POSTAL_CODE")},
        {QStringLiteral("COUNTRY"), QStringLiteral("(SELECT K.DESCRIPTION FROM CLIENTS_COUNTRY K WHERE K.ID = %1.COUNTRY_ID)")},
        {QStringLiteral("HOMEPHONE"), QStringLiteral("%1.HOME_PHONE")},
        {QStringLiteral("WORKPHONE"), QStringLiteral("%1.WORK_PHONE")},
        {QStringLiteral("OTHERPHONE"), QStringLiteral("%1.OTHER_PHONE")},
        {QStringLiteral("PHONE"), QStringLiteral("COALESCE(NULLIF(%1.WORK_PHONE, ''), %1.HOME_PHONE)")},
        {QStringLiteral("FAX"), QStringLiteral("%1.FAX")},
        {QStringLiteral("HOMEEMAIL"), QStringLiteral("%1.HOME_EMAIL")},
        {QStringLiteral("WORKEMAIL"), QStringLiteral("%1.WORK_EMAIL")},
        {QStringLiteral("EMAIL"), QStringLiteral("COALESCE(NULLIF(%1.WORK_EMAIL, ''), %1.HOME_EMAIL)")},
        {QStringLiteral("CREDENTIALS"), QStringLiteral("%1.CREDENTIALS")},
        {QStringLiteral("JOBTITLE"), QStringLiteral("%1.JOB_TITLE")},
        {QStringLiteral("LICENSE"), QStringLiteral("%1.LICENSE")},
        {QStringLiteral("BIRTHDATE"), QStringLiteral("%1.BIRTH_DATE")},
    };
    const auto found = columns.find(ARest);
    // An empty string means the name is unknown here, which lets IncidentColumn go on to its next
    // source. Otherwise arg puts the alias in at each %1: alias E with NAME gives
    // COALESCE(NULLIF(E.COMPANY_NAME, ''), E.DISPLAY_NAME).
    return found == columns.end() ? QString() : found->second.arg(A);
}

// Columns of the groups that are not plain contacts, or differ from one.
// A pure data table (field, column): it stays whole, one row a field.
const std::map<QString, QString> &OwnColumns()
{
    // IncidentColumn looks here first, so an entry overrides the contact groups: PROVIDER_LICENSE
    // reads PV.LICENSE, not PC.LICENSE. AGE subtracts the years, then 1 more if this year's
    // birthday is still to come: born 1990-06-15 and read on 2024-03-01, 2024 - 1990 - 1 = 33; no
    // birth date gives NULL. In the appointment entries %1 stands for the condition that
    // IncidentColumn supplies. With no matching appointments the counts give 0, while the MIN and
    // MAX dates give NULL.
    static const std::map<QString, QString> columns{
        {QStringLiteral("DISPLAY_NAME"), QStringLiteral("C.DISPLAY_NAME")},
        {QStringLiteral("LAST_NAME"), QStringLiteral("C.LAST_NAME")},
        {QStringLiteral("FIRST_NAME"), QStringLiteral("C.FIRST_NAME")},
        {QStringLiteral("POSTAL_CODE"), QStringLiteral("C.POSTAL_CODE")},
        {QStringLiteral("BIRTH_DATE"), QStringLiteral("COALESCE(CL.BIRTH_DATE, C.BIRTH_DATE)")},
        {QStringLiteral("AGE"),
         QStringLiteral("CAST(CAST(strftime('%Y', 'now') AS INTEGER) - CAST(strftime('%Y', COALESCE(CL.BIRTH_DATE, "
                        "C.BIRTH_DATE)) AS INTEGER) - (strftime('%m-%d', 'now') < strftime('%m-%d', COALESCE(CL.BIRTH_DATE, "
                        "C.BIRTH_DATE))) AS TEXT)")},
        {QStringLiteral("HEALTH_NUMBER"), QStringLiteral("CL.HEALTH_NUMBER")},
        {QStringLiteral("SSN"), QStringLiteral("CL.SSN")},
        {QStringLiteral("FILE_NUMBER"), QStringLiteral("COALESCE(CL.FILE_NUMBER, C.FILE_NUMBER)")},
        {QStringLiteral("GENDER"), QStringLiteral("COALESCE(CL.GENDER, C.GENDER)")},
        {QStringLiteral("GENDER_MALE"), QStringLiteral("CASE WHEN COALESCE(CL.GENDER, C.GENDER) = 'M' THEN 'X' ELSE '' END")},
        {QStringLiteral("GENDER_FEMALE"), QStringLiteral("CASE WHEN COALESCE(CL.GENDER, C.GENDER) = 'F' THEN 'X' ELSE '' END")},
        {QStringLiteral("SUPERVISOR"), QStringLiteral("CL.SUPERVISOR")},
        {QStringLiteral("HOME_PHONE"), QStringLiteral("C.HOME_PHONE")},
        {QStringLiteral("WORK_PHONE"), QStringLiteral("C.WORK_PHONE")},
        {QStringLiteral("OTHER_PHONE"), QStringLiteral("C.OTHER_PHONE")},
        {QStringLiteral("HOME_EMAIL"), QStringLiteral("C.HOME_EMAIL")},
        {QStringLiteral("WORK_EMAIL"), QStringLiteral("C.WORK_EMAIL")},
        {QStringLiteral("JOB_TITLE"), QStringLiteral("C.JOB_TITLE")},
        {QStringLiteral("OCCUPATION"), QStringLiteral("CL.OCCUPATION")},
        {QStringLiteral("MARITAL_STATUS"), QStringLiteral("CL.MARITAL_STATUS")},
        {QStringLiteral("LANGUAGE"), QStringLiteral("CL.PREFER_LANGUAGE")},
        {QStringLiteral("EMERGENCY_CONTACT_FIRSTNAME"), QStringLiteral("CL.EMERGENCY_CONTACT_FIRSTNAME")},
        {QStringLiteral("EMERGENCY_CONTACT_LASTNAME"), QStringLiteral("CL.EMERGENCY_CONTACT_LASTNAME")},
        {QStringLiteral("EMERGENCY_PHONE"), QStringLiteral("CL.EMERGENCY_PHONE")},
        {QStringLiteral("EMERGENCY_RELATIONSHIP"), QStringLiteral("CL.EMERGENCY_RELATIONSHIP")},
        {QStringLiteral("GUARDIAN_SSN"), QStringLiteral("GD.SSN")},
        {QStringLiteral("GUARDIAN_BIRTHDATE"), QStringLiteral("COALESCE(GD.BIRTH_DATE, G.BIRTH_DATE)")},
        {QStringLiteral("PROVIDER_LICENSE"), QStringLiteral("PV.LICENSE")},
        {QStringLiteral("PROVIDER_SECONDARYLICENSE"), QStringLiteral("PV.SECONDARY_LICENSE")},
        {QStringLiteral("REFERRAL_DATE"), QStringLiteral("I.REFERRAL_DATE")},
        {QStringLiteral("INJURY_DATE"), QStringLiteral("I.INJURY_DATE")},
        {QStringLiteral("DISCHARGE_DATE"), QStringLiteral("I.DISCHARGE_DATE")},
        {QStringLiteral("CONTACT_DATE"), QStringLiteral("I.CONTACT_DATE")},
        {QStringLiteral("ASSESSMENT_DATE"), QStringLiteral("I.ASSESSMENT_DATE")},
        {QStringLiteral("TEACHER"), QStringLiteral("I.TEACHER")},
        {QStringLiteral("GRADE"), QStringLiteral("I.GRADE")},
        {QStringLiteral("INCIDENT_NUMBER"), QStringLiteral("I.INCIDENT_NUMBER")},
        {QStringLiteral("DESCRIPTION"), QStringLiteral("I.DESCRIPTION")},
        {QStringLiteral("DIVISION"), QStringLiteral("(SELECT D.DESCRIPTION FROM DIVISION D WHERE D.ID = I.DIVISION_ID)")},
        {QStringLiteral("POLICY_NUMBER"), QStringLiteral("P1.POLICY_NUMBER")},
        {QStringLiteral("ID_NUMBER"), QStringLiteral("P1.ID_NUMBER")},
        {QStringLiteral("GROUP_NUMBER"), QStringLiteral("P1.GROUP_NUMBER")},
        {QStringLiteral("CLAIM_NUMBER"), QStringLiteral("P1.CLAIM_NUMBER")},
        {QStringLiteral("PRIMARY_POLICYHOLDER_BIRTHDATE"), QStringLiteral("COALESCE(P1.POLICYHOLDER_BIRTHDATE, H1.BIRTH_DATE)")},
        {QStringLiteral("SECONDRY_POLICY_NUMBER"), QStringLiteral("P2.POLICY_NUMBER")},
        {QStringLiteral("SECONDRY_ID_NUMBER"), QStringLiteral("P2.ID_NUMBER")},
        {QStringLiteral("SECONDRY_GROUP_NUMBER"), QStringLiteral("P2.GROUP_NUMBER")},
        {QStringLiteral("SECONDRY_CLAIM_NUMBER"), QStringLiteral("P2.CLAIM_NUMBER")},
        {QStringLiteral("SECONDRY_POLICYHOLDER_BIRTHDATE"), QStringLiteral("COALESCE(P2.POLICYHOLDER_BIRTHDATE, H2.BIRTH_DATE)")},
        {QStringLiteral("BILLINGOFFICE_ADMINCONTACT"), QStringLiteral("BO.ADMIN_CONTACT")},
        {QStringLiteral("BILLINGOFFICE_BUSINESSNUMBER"), QStringLiteral("BO.BUSINESS_NUMBER")},
        {QStringLiteral("BILLINGOFFICE_PAYORNUMBER"), QStringLiteral("BO.PAYOR_NO")},
        {QStringLiteral("SERVICEOFFICE_ADMINCONTACT"), QStringLiteral("SO.ADMIN_CONTACT")},
        {QStringLiteral("SERVICEOFFICE_BUSINESSNUMBER"), QStringLiteral("SO.BUSINESS_NUMBER")},
        {QStringLiteral("SERVICEOFFICE_PAYORNUMBER"), QStringLiteral("SO.PAYOR_NO")},
        {QStringLiteral("FIRST_APPOINTMENT_DATE"),
         QStringLiteral("(SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE %1 AND A.STATUS IN ('A', 'C', 'L'))")},
        {QStringLiteral("LAST_APPOINTMENT_DATE"),
         QStringLiteral("(SELECT MAX(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE %1 AND A.STATUS IN ('A', 'C', 'L'))")},
        {QStringLiteral("LAST_SERVICE_DATE"),
         QStringLiteral("(SELECT MAX(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE %1 AND A.STATUS IN ('A', 'C', 'L'))")},
        {QStringLiteral("NEXT_APPOINTMENT_DATE"),
         QStringLiteral("(SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE %1 AND A.STATUS = 'P' AND "
                        "A.APPOINTMENT_DATE >= date('now', 'localtime'))")},
        {QStringLiteral("ATTEND_APPOINTMENTS"),
         QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A WHERE %1 AND A.STATUS IN ('A', 'C', 'L'))")},
        {QStringLiteral("CANCEL_APPOINTMENTS"), QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A WHERE %1 AND A.STATUS IN ('X', 'T'))")},
        {QStringLiteral("NOSHOW_APPOINTMENTS"), QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A WHERE %1 AND A.STATUS = 'N')")},
        {QStringLiteral("FUTURE_APPOINTMENTS"),
         QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A WHERE %1 AND A.STATUS = 'P' AND A.APPOINTMENT_DATE >= "
                        "date('now', 'localtime'))")},
    };
    // The map is built on the first call and handed out by reference, so iterators from separate
    // calls belong to the same container and may be compared.
    return columns;
}

// The groups whose fields are a contact's columns: prefix and alias.
const std::pair<const char *, const char *> ContactGroups[] = {
    {"GUARDIAN_", "G"},           {"EMPLOYER_", "E"},        {"FAMILYDOCTOR_", "FD"},
    {"INCIDENTDOCTOR_", "ND"},    {"PROVIDER_", "PC"},       {"ADJUSTER_", "AJ"},
    {"BILLINGOFFICE_", "BC"},     {"SERVICEOFFICE_", "SC"},  {"PRIMARY_INSURER_", "I1"},
    {"PRIMARY_POLICYHOLDER_", "H1"}, {"SECONDRY_INSURER_", "I2"}, {"SECONDRY_POLICYHOLDER_", "H2"},
};

// The first or last live note's section (rich text).
QString NoteColumn(const QString &AField)
{
    // The keys are what follows FIRST_ or LAST_ in a field name, the values are PROGRESS_NOTE
    // columns. The two differ for PLANNOTE, which reads PLAN_NOTE.
    static const std::map<QString, const char *> sections{{QStringLiteral("SUBJECTIVE"), "SUBJECTIVE"},
                                                          {QStringLiteral("OBJECTIVE"), "OBJECTIVE"},
                                                          {QStringLiteral("ASSESSMENT"), "ASSESSMENT"},
                                                          {QStringLiteral("PLANNOTE"), "PLAN_NOTE"}};
    const bool first = AField.startsWith(QLatin1String("FIRST_"));
    // Past this test a field that is not FIRST_ must be LAST_, so the single flag is enough to
    // choose both the prefix length and the sort direction below.
    if (!first && !AField.startsWith(QLatin1String("LAST_")))
        return QString();
    // FIRST_ is 6 characters long and LAST_ is 5: LAST_PLANNOTE leaves PLANNOTE. A name such as
    // FIRST_NAME leaves NAME, which is no section, and comes back empty.
    const auto section = sections.find(AField.mid(first ? 6 : 5));
    if (section == sections.end())
        return QString();
    // The direction %3 applies to both the date and the ID, so among notes of the same day the
    // lowest ID is the first and the highest is the last. The note is chosen before its section is
    // looked at: if that section is blank, the result is blank and no other note is tried. I.ID
    // refers to the INCIDENT row of the outer statement, so this text works only inside a query
    // that has that alias.
    return QStringLiteral("(SELECT N.%1 FROM PROGRESS_NOTE N WHERE N.INCIDENT_ID = I.ID AND %2 ORDER BY N.SERVICE_DATE %3, "
                          "N.ID %3 LIMIT 1)")
        .arg(QLatin1String(section->second), QLatin1String(LiveNote), first ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

// The column a declared field reads; NULL for what the server keeps nowhere.
QString IncidentColumn(const QString &AField)
{
    // The sources are tried from the most specific to the most general: own columns, note
    // sections, contact groups, then the client's contact. The order matters where a name fits
    // more than one of them, as GUARDIAN_BIRTHDATE does: here it gets the guardian record's date
    // with the contact's as fallback, while the group would give only the contact's.
    const auto own = OwnColumns().find(AField);
    // Only the appointment entries hold %1, and they receive the link to the outer incident and
    // the live test. The others are returned as they are, since arg on a text without a marker
    // logs a warning.
    if (own != OwnColumns().end())
        return own->second.contains(QLatin1String("%1"))
                   ? own->second.arg(QStringLiteral("A.INCIDENT_ID = I.ID AND COALESCE(A.DELETED, 'N') <> 'Y'"))
                   : own->second;
    if (const QString note = NoteColumn(AField); !note.isEmpty())
        return note;
    // No prefix in the table begins with another one, so the order of the groups does not matter.
    // EMPLOYER_FAX becomes alias E with FAX, thus E.FAX. The rest keeps its underscores and must
    // match a contact key as it stands: EMPLOYER_LASTNAME is found, EMPLOYER_LAST_NAME is not. An
    // unknown rest does not end the search, it falls through to the lines below.
    for (const auto &[prefix, alias] : ContactGroups)
        if (AField.startsWith(QLatin1String(prefix)))
            if (const QString c = ContactColumn(QLatin1String(alias), AField.mid(qsizetype(qstrlen(prefix))));
                !c.isEmpty())
                return c;
    // A name without a group belongs to the client. Contact keys have no underscores, so they are
    // taken out of a copy first: COMPANY_NAME becomes COMPANYNAME and reads C.COMPANY_NAME.
    if (const QString c = ContactColumn(QStringLiteral("C"), QString(AField).remove(QLatin1Char('_'))); !c.isEmpty())
        return c;
    // An unknown field still takes its place in the select list, so the list keeps one expression
    // for each declared field, in the declared order.
    return QStringLiteral("NULL");
}

// The aliases here are the ones the column tables above refer to, so renaming one means changing
// both. The client's contact is an inner join: without it there is no row. The rest are left
// joins, so a missing doctor, office or policy only leaves NULLs. Taking the lowest live guardian
// ID keeps several guardians from multiplying the row. Policyholders hang on their policy, and the
// adjuster on the first payor's policy. The > 0 tests keep a payor of 0 or -1 from matching any
// contact.
const char *const IncidentJoins =
    " FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = I.CLIENT_ID"
    " LEFT JOIN CLIENT_GUARDIAN GD ON GD.ID = (SELECT MIN(X.ID) FROM CLIENT_GUARDIAN X WHERE X.CLIENT_ID = I.CLIENT_ID"
    " AND COALESCE(X.DELETED, 'N') <> 'Y') LEFT JOIN CONTACT G ON G.ID = GD.ID"
    " LEFT JOIN CONTACT E ON E.ID = CL.EMPLOYERSCHOOL_CONTACTID LEFT JOIN CONTACT FD ON FD.ID = CL.FAMILY_DOCTORID"
    " LEFT JOIN CONTACT ND ON ND.ID = I.INCIDENT_DOCTORID"
    " LEFT JOIN CONTACT PC ON PC.ID = I.PRIMARY_PROVIDERID LEFT JOIN PROVIDER PV ON PV.ID = I.PRIMARY_PROVIDERID"
    " LEFT JOIN CONTACT BC ON BC.ID = I.BILLINGLOCATION_ID LEFT JOIN LOCATION BO ON BO.ID = I.BILLINGLOCATION_ID"
    " LEFT JOIN CONTACT SC ON SC.ID = I.SERVICELOCATION_ID LEFT JOIN LOCATION SO ON SO.ID = I.SERVICELOCATION_ID"
    " LEFT JOIN INCIDENT_POLICYCLAIM P1 ON P1.INCIDENT_ID = I.ID AND P1.PAYOR_ID = :payor1"
    " LEFT JOIN CONTACT I1 ON I1.ID = :payor1 AND :payor1 > 0 LEFT JOIN CONTACT H1 ON H1.ID = P1.POLICYHOLDER_CONTACTID"
    " LEFT JOIN CONTACT AJ ON AJ.ID = P1.ADJUSTER_ID"
    " LEFT JOIN INCIDENT_POLICYCLAIM P2 ON P2.INCIDENT_ID = I.ID AND P2.PAYOR_ID = :payor2"
    " LEFT JOIN CONTACT I2 ON I2.ID = :payor2 AND :payor2 > 0 LEFT JOIN CONTACT H2 ON H2.ID = P2.POLICYHOLDER_CONTACTID"
    " WHERE I.ID = :incident";

// "WORD_INCIDENT" (IncidentID, PayorID, Payor2ID): one row, none for an
// unknown incident; a payor of 0 or -1 leaves its fields empty.
TSOAReply WordIncident(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("PayorID"), QStringLiteral("Payor2ID")});
    // The catalogue decides which columns are read. The same list builds the select list and goes
    // to FieldRows, which keeps the two in step.
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, QStringLiteral("WORD_INCIDENT"));
    QStringList columns;
    // The lookup tables compare case-sensitively and hold upper-case keys, hence toUpper. A field
    // name only selects among fixed SQL fragments; its own text never enters the statement.
    for (const TSOAFieldInfo &f : fields)
        columns << IncidentColumn(f.Name.toUpper());
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QLatin1String(IncidentJoins);
    const int payor1 = VarToInt(call.Param(QStringLiteral("PayorID"))), payor2 = VarToInt(call.Param(QStringLiteral("Payor2ID")));
    // Each payor marker occurs three times in the joins and is replaced by the number itself,
    // which leaves a single placeholder for the one value bound below. Both payors are ints by
    // now, so only digits and perhaps a minus sign go in. With PayorID 0 the insurer join reads
    // I1.ID = 0 AND 0 > 0, which no row meets.
    sql.replace(QLatin1String(":payor1"), QString::number(payor1))
        .replace(QLatin1String(":payor2"), QString::number(payor2))
        .replace(QLatin1String(":incident"), QStringLiteral("?"));
    return FieldRows(server, call, fields, sql, {VarToInt(call.Param(QStringLiteral("IncidentID")))});
}

// One of the incident's lists: the statement takes the incident once.
TSOAReply IncidentList(TKalmoraServer &server, TCall &call, const char *AFunc, const QString &ASql)
{
    // Supplies the service and the parameter name shared by the list functions, so a handler gives
    // only its function name and statement. AFunc must be the name the handler is registered
    // under.
    return CatalogueRowsOfID(server, call, Documentation, QLatin1String(AFunc), QStringLiteral("IncidentID"), ASql);
}

// "WORD_INCIDENTDIAGNOSIS" (IncidentID): the live diagnoses in their order.
TSOAReply WordIncidentDiagnosis(TKalmoraServer &server, TCall &call)
{
    // A missing ordinal counts as 0 and equal ordinals follow the link's ID, so the order is the
    // same on each call. A diagnosis linked twice is listed twice.
    return IncidentList(server, call, "WORD_INCIDENTDIAGNOSIS",
                        QStringLiteral("SELECT D.CODE, D.DESCRIPTION FROM INCIDENT_DIAGNOSIS X JOIN DIAGNOSIS D ON D.ID = "
                                       "X.DIAGNOSIS_ID WHERE X.INCIDENT_ID = ? AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY "
                                       "COALESCE(X.ORDINAL, 0), X.ID"));
}

// "WORD_INCIDENTBODYPART" (IncidentID): the body parts the diagnoses name,
// each once, in the diagnoses' order.
TSOAReply WordIncidentBodyPart(TKalmoraServer &server, TCall &call)
{
    // Each live link gets the key ordinal * 1000000 + ID, and a body part is placed by its
    // smallest key. With links of ordinal 1, ID 57 and ordinal 2, ID 12 the keys are 1000057 and
    // 2000012, so the part sorts at 1000057. The ordinal decides first as long as IDs stay below
    // 1000000. Links without a body part form a group of their own, which the join then drops.
    return IncidentList(server, call, "WORD_INCIDENTBODYPART",
                        QStringLiteral("SELECT B.CODE, B.DESCRIPTION FROM BODYPART B JOIN (SELECT X.BODYPART_ID, "
                                       "MIN(COALESCE(X.ORDINAL, 0) * 1000000 + X.ID) AS O FROM INCIDENT_DIAGNOSIS X WHERE "
                                       "X.INCIDENT_ID = ? AND COALESCE(X.DELETED, 'N') <> 'Y' GROUP BY X.BODYPART_ID) U ON "
                                       "U.BODYPART_ID = B.ID ORDER BY U.O"));
}

// "WORD_INCIDENTGOALS" (IncidentID): the goals of the incident's current
// goal sheet (the one marked most recent, else the latest).
TSOAReply WordIncidentGoals(TKalmoraServer &server, TCall &call)
{
    // The comparison with 'Y' yields 1 or 0, so sorting it descending puts a marked sheet first,
    // even before a newer unmarked one; date and then ID settle the rest. If the incident has no
    // live sheet, the subselect is NULL, the comparison matches nothing and the list is empty.
    // Goals already met are listed along with the open ones.
    return IncidentList(server, call, "WORD_INCIDENTGOALS",
                        QStringLiteral("SELECT G.DESCRIPTION, G.MET, G.MET_DATE, G.GOAL_TERM FROM INCIDENT_GOAL G WHERE "
                                       "G.INCIDENTGOALHEADER_ID = (SELECT H.ID FROM INCIDENT_GOAL_HEADER H WHERE "
                                       "H.INCIDENT_ID = ? AND COALESCE(H.DELETED, 'N') <> 'Y' ORDER BY "
                                       "COALESCE(H.MOST_RECENT, 'N') = 'Y' DESC, H.SERVICE_DATE DESC, H.ID DESC LIMIT 1) "
                                       "AND COALESCE(G.DELETED, 'N') <> 'Y' ORDER BY COALESCE(G.ORDINAL, 0), G.ID"));
}

void Register(TKalmoraServer &server)
{
    // The names must be the same as those the handlers pass to the catalogue. All four entries
    // carry the same rights, as the calls supply parts of the same templates; a change to one
    // normally belongs in all of them.
    RegisterHandlers(server, {
        {Documentation, "WORD_INCIDENT", WordIncident,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::WordIntegration, KalmoraActionRights::ImportWordTemplate}))},
        {Documentation, "WORD_INCIDENTDIAGNOSIS", WordIncidentDiagnosis,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::WordIntegration, KalmoraActionRights::ImportWordTemplate}))},
        {Documentation, "WORD_INCIDENTBODYPART", WordIncidentBodyPart,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::WordIntegration, KalmoraActionRights::ImportWordTemplate}))},
        {Documentation, "WORD_INCIDENTGOALS", WordIncidentGoals,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::WordIntegration, KalmoraActionRights::ImportWordTemplate}))},
    });
}

// This object is built during static initialisation and carries the pointer to Register, which
// nothing else here calls. Objects in one source file are initialised in the order they are
// defined, so Documentation, which Register uses, has to stay above it.
const TKalmoraServerAreaRegistrar Registrar({"WordTemplates", nullptr, Register, nullptr});

} // namespace KalmoraServerWordTemplatesArea
