/*
 * Turns a report call's Y/N parameters into print flags, and those flags into SQL text for the
 * payors' ID lines. The caller declares its parameters first, then sets the returned text as a
 * column of its own SELECT.
 */
#include "Reports/KalmoraServer.DocumentPrint.h"

#include "Core/KalmoraServerArea.h"
#include "Exceptions.h"
#include "Variants.h"

namespace KalmoraDocumentPrint {

TOptions ReadOptions(const TKalmoraServer::TCall &call)
{
    const auto flag = [&call](const char *AName) {
        const QString name = QLatin1String(AName);
        // Names are looked up in upper case; a flag the function does not declare, as FormReport
        // leaves out IncludePhysicianSign, stays false without reaching YesNoParam.
        if (!call.Declared.contains(name.toUpper()))
            return false;
        return KalmoraServerAreaHelpers::YesNoParam(call, name) == QLatin1String("Y");
    };
    TOptions o;
    o.PayorID = flag("IncludePayorID");
    o.USEdition = flag("IsUSEdition");
    o.PhysicianSign = flag("IncludePhysicianSign");
    o.ClientSignature = flag("IncludeClientSignature");
    return o;
}

QString PayorIDInfoSql(const TOptions &AOptions, const QString &AIncident)
{
    if (!AOptions.PayorID)
        return QStringLiteral("NULL");
    // Each identifier only when the claim keeps it; a payor without any is named alone.
    const QString part = QStringLiteral("COALESCE('  %1: ' || NULLIF(TRIM(%2), ''), '')");
    // A null or blank value turns its whole part to NULL, label included: policy 123 with a blank
    // claim adds only "  Policy #: 123".
    const QString ids = AOptions.USEdition
                            ? part.arg(QStringLiteral("Member ID"), QStringLiteral("COALESCE(NULLIF(PC.ID_NUMBER, ''), PC.POLICY_NUMBER)")) +
                                  QStringLiteral(" || ") + part.arg(QStringLiteral("Group #"), QStringLiteral("PC.GROUP_NUMBER"))
                            : part.arg(QStringLiteral("Policy #"), QStringLiteral("PC.POLICY_NUMBER")) + QStringLiteral(" || ") +
                                  part.arg(QStringLiteral("Claim #"), QStringLiteral("PC.CLAIM_NUMBER"));
    // AIncident is pasted in, not bound, so it must be valid in the outer query, like
    // D.INCIDENT_ID. The LEFT JOIN keeps payors without a policy claim.
    return QStringLiteral(
               "(SELECT GROUP_CONCAT(LINE, char(13) || char(10)) FROM (SELECT COALESCE(NULLIF(PY.COMPANY_NAME, ''), "
               "NULLIF(PY.DISPLAY_NAME, ''), TRIM(COALESCE(PY.FIRST_NAME, '') || ' ' || COALESCE(PY.LAST_NAME, ''))) || %2 "
               "AS LINE FROM INCIDENT_BILLINGRULE B JOIN CONTACT PY ON PY.ID = B.PARTY_ID LEFT JOIN INCIDENT_POLICYCLAIM PC "
               "ON PC.INCIDENT_ID = B.INCIDENT_ID AND PC.PAYOR_ID = B.PARTY_ID WHERE B.INCIDENT_ID = %1 AND B.PARTY_ID <> "
               "B.CLIENT_ID AND COALESCE(B.DELETED, 'N') <> 'Y' ORDER BY B.ORDINAL, B.ID))")
        .arg(AIncident, ids);
}

} // namespace KalmoraDocumentPrint
