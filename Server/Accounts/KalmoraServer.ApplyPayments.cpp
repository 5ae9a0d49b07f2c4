// What the apply-payments dialog asks of the server beyond the payment
// dialog's lookups: where the balance of a service may be transferred.
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"


namespace KalmoraServerApplyPaymentsArea {

using TCall = TKalmoraServer::TCall;

const QString PartyName = QStringLiteral(
    "COALESCE(NULLIF(C.DISPLAY_NAME, ''), NULLIF(C.COMPANY_NAME, ''), TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
    "COALESCE(C.FIRST_NAME, ''), ', '))");

// "IncidentTransferParty" (incident): the transfer targets of the incident's
// services, "name=ID": the paying parties of its active billing rules in rule
// order, then the client under -1 (the transfer to the client is the one that
// may become an overpayment to apply, so it travels under its own value).
TSOAReply IncidentTransferParty(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    if (incident <= 0)
        return KalmoraServerAreaHelpers::Value(QString());
    using KalmoraServerAreaHelpers::NameValueLines;
    QStringList lines;
    lines << NameValueLines(server,
                            QStringLiteral("SELECT %1, C.ID FROM INCIDENT_BILLINGRULE R JOIN CONTACT C ON C.ID = "
                                           "R.PARTY_ID JOIN INCIDENT I ON I.ID = R.INCIDENT_ID WHERE R.INCIDENT_ID = ? "
                                           "AND C.ID <> I.CLIENT_ID AND C.CONTACT_TYPE <> 'PT' AND "
                                           "COALESCE(R.DELETED, 'N') <> 'Y' GROUP BY C.ID ORDER BY "
                                           "MIN(COALESCE(R.ORDINAL, R.ID)), MIN(R.ID)")
                                .arg(PartyName),
                            {incident});
    lines << NameValueLines(server,
                            QStringLiteral("SELECT %1, -1 FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE "
                                           "I.ID = ?")
                                .arg(PartyName),
                            {incident});
    lines.removeAll(QString());
    return KalmoraServerAreaHelpers::Value(lines.join(QStringLiteral("\r\n")));
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Lookup), "IncidentTransferParty", IncidentTransferParty,
         ReadRight(KalmoraScreens::AccountViews())},
    });
}

const TKalmoraServerAreaRegistrar ApplyPaymentsArea({"ApplyPayments", nullptr, Register, nullptr});

} // namespace KalmoraServerApplyPaymentsArea
