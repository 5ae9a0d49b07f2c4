/*
 * Settles which client, incident and service location a client view works with, using the module's
 * contexts as the shared state. Open reads the client and may write its last incident back to the
 * context; ClientViewChooserOption resets the contexts on a new choice, so that an Open run
 * afterwards starts from that client's own incident. ShowClientViewPanels reads the same contexts
 * for the side panels.
 */
#include "Shell/KalmoraClientHeader.h"

#include "DB.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QWidget>
#include <memory>

bool TKalmoraClientHeader::Read(TKalmoraModuleForm &AForm, int AClientID)
{
    std::unique_ptr<TDataSet> client(AForm.OpenQuery(QLatin1String(KalmoraServiceNames::Operation),
                                                     QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                     {QStringLiteral("ClientID")}, {AClientID}));
    if (!client)
        return false;
    Found = !client->IsEmpty();
    // For a client not found the fields keep what they held: on a fresh header the "Unknown" name
    // and location -1.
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

bool TKalmoraClientAccountStart::Open(TKalmoraModuleForm &AForm, QString &AName, QString &AContactType)
{
    TKCustomModule *module = AForm.Module();
    if (!module)
        return false;
    const bool read = Client.Read(AForm, VarToInt(module->GetContexts(QStringLiteral("ClientID"))));
    // Runs before the failure check, so the caller's name is set even when the request failed.
    Client.Assign(AName, AContactType);
    if (!read)
        return false;
    IncidentID = VarToInt(module->GetContexts(QStringLiteral("IncidentID")));
    // With context 0, last incident 812 and location 3, the context becomes 812 and no second
    // query is needed. With context 640 a fresh location stays -1, as the header's belongs to the
    // last incident, and is looked up below.
    if (Client.Found && IncidentID <= 0) {
        IncidentID = Client.LastIncidentID;
        LocationID = Client.LocationID;
        module->SetContexts(QStringLiteral("IncidentID"), IncidentID);
    }
    if (LocationID > 0)
        return true;
    std::unique_ptr<TDataSet> details(AForm.OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("IncidentDetails"),
                                                      {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!details)
        return false;
    // An incident without details is no failure: the location stays unknown and the result is
    // still true.
    if (!details->IsEmpty())
        LocationID = details->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger();
    return true;
}

void ClientViewChooserOption(TKalmoraEmbeddedModuleForm &AForm, int AOptionID, QString &AOption,
                             const QString &AClientName, const QString &AContactType,
                             const std::function<void()> &AChosen)
{
    TKCustomModule *module = AForm.Module();
    const int client = module ? VarToInt(module->GetContexts(QStringLiteral("ClientID"))) : 0;
    if (const int id = AForm.ClientChooserOption(AOptionID, AOption, AClientName, client, AContactType);
        id > 0 && module) {
        // Both contexts are set before AChosen runs, so that a reload in it finds the new client
        // and not the previous client's incident.
        module->SetContexts(QStringLiteral("ClientID"), id);
        module->SetContexts(QStringLiteral("IncidentID"), -1);
        AChosen();
    }
}

void ShowClientViewPanels(TKalmoraEmbeddedModuleForm &AForm, QWidget *AFocus)
{
    if (TKCustomModule *module = AForm.Module()) {
        const int client = VarToInt(module->GetContexts(QStringLiteral("ClientID")));
        const int incident = VarToInt(module->GetContexts(QStringLiteral("IncidentID")));
        AForm.ShowNotes(client, QStringLiteral("PT"), incident);
        AForm.ShowKeyInformation(client, incident);
    }
    // Needs no module: without one the panels are left alone and the focus still moves.
    if (AFocus && AFocus->isVisible() && AFocus->isEnabled())
        AFocus->setFocus();
}
