// SQL of what several client reports print beside a client or an incident:
// the contact's notes, the incident's diagnosis rows, a referral source's
// category. Each report that prints them asks here, so they read the same
// everywhere.
#pragma once

#include <QString>

namespace KalmoraReportColumns {

// A referral source's category (contact AAlias): the doctor and other-contact
// screens keep it on their own rows; other contacts on the contact row.
inline QString ContactCategory(const QString &AAlias)
{
    return QStringLiteral("COALESCE((SELECT CD.CATEGORY_ID FROM DOCTOR CD WHERE CD.ID = %1.ID), (SELECT CO.CATEGORY_ID "
                          "FROM OTHER CO WHERE CO.ID = %1.ID), %1.CONTACTCATEGORY_ID)")
        .arg(AAlias);
}

// The notes of the contacts AContacts (an SQL list of IDs: a column or a
// subquery), newest first, joined by "; "; NULL when there are none.
inline QString ContactNotesSql(const QString &AContacts)
{
    return QStringLiteral("(SELECT GROUP_CONCAT(NOTE, '; ') FROM (SELECT N.NOTE FROM CONTACT_NOTES N WHERE N.CONTACT_ID IN "
                          "(%1) AND COALESCE(N.DELETED, 'N') <> 'Y' AND TRIM(COALESCE(N.NOTE, '')) <> '' ORDER BY "
                          "N.NOTE_DATE DESC, N.ID DESC))")
        .arg(AContacts);
}

// What a diagnosis row of an incident lists: its diagnosis code, its body
// part's description or its injury's code.
enum class TDiagnosisItem
{
    DiagnosisCode,
    BodyPart,
    InjuryCode
};

// The items of the incident AIncident's live diagnosis rows in the
// incident's order, joined by ", "; empty when there are none.
inline QString IncidentDiagnosisSql(const QString &AIncident, TDiagnosisItem AItem)
{
    const char *item = AItem == TDiagnosisItem::BodyPart ? "T.DESCRIPTION" : "T.CODE";
    const char *table = AItem == TDiagnosisItem::DiagnosisCode ? "DIAGNOSIS"
                        : AItem == TDiagnosisItem::BodyPart    ? "BODYPART"
                                                               : "INJURY";
    const char *key = AItem == TDiagnosisItem::DiagnosisCode ? "DIAGNOSIS_ID"
                      : AItem == TDiagnosisItem::BodyPart    ? "BODYPART_ID"
                                                             : "INJURY_ID";
    return QStringLiteral("COALESCE((SELECT GROUP_CONCAT(Z.ITEM, ', ') FROM (SELECT %1 AS ITEM FROM INCIDENT_DIAGNOSIS X "
                          "JOIN %2 T ON T.ID = X.%3 WHERE X.INCIDENT_ID = %4 AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY "
                          "X.ORDINAL, X.ID) Z), '')")
        .arg(QLatin1String(item), QLatin1String(table), QLatin1String(key), AIncident);
}

} // namespace KalmoraReportColumns
