#include "Shell/KalmoraClientHeader.h"

#include "DB.h"
#include "Shell/KalmoraModule.h"

#include <memory>

bool TKalmoraClientHeader::Read(TKalmoraModuleForm &AForm, int AClientID)
{
    std::unique_ptr<TDataSet> client(AForm.OpenQuery(QStringLiteral("SERVICE_OPERATION"),
                                                     QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                     {QStringLiteral("ClientID")}, {AClientID}));
    if (!client)
        return false;
    Found = !client->IsEmpty();
    if (Found) {
        Name = client->FieldByName(QStringLiteral("DISPLAY_FULLNAME"))->AsString();
        ContactType = client->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString();
        LastIncidentID = client->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
        LocationID = client->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger();
    }
    return true;
}

void TKalmoraClientHeader::Assign(QString &AName, QString &AContactType) const
{
    AName = Name;
    if (Found)
        AContactType = ContactType;
}

bool TKalmoraClientAccountStart::Read(TKalmoraModuleForm &AForm, int AClientID, int AIncidentID)
{
    if (!Client.Read(AForm, AClientID))
        return false;
    IncidentID = AIncidentID;
    TookLast = Client.Found && AIncidentID <= 0;
    if (TookLast) {
        IncidentID = Client.LastIncidentID;
        LocationID = Client.LocationID;
    }
    if (LocationID > 0)
        return true;
    std::unique_ptr<TDataSet> details(AForm.OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentDetails"),
                                                      {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!details)
        return false;
    if (!details->IsEmpty())
        LocationID = details->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger();
    return true;
}
