/*
 * Runs the modal dialog that gathers the settings for an invoice run, either for one client or,
 * when the client ID is not positive, for all selected clients. Execute fills the combos from
 * queries and lookups, preselects entries from the client's record or the caller's values, and
 * shows the dialog. After OK it copies the choices back through its reference parameters. Choosing
 * another incident moves the division and location to that incident's own. FUpdating is raised
 * while code, not the user, sets the combos.
 */
#include "Accounts/KalmoraProduceClientInvoiceDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QLabel>
#include <QLocale>
#include <memory>

TKalmoraProduceClientInvoiceDialogForm::TKalmoraProduceClientInvoiceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraProduceInvoiceDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraProduceClientInvoiceDialogForm"));
    setWindowTitle(QStringLiteral("Produce Client Invoices"));
}

// Returns true only after OK. The reference parameters double as working variables, so DivisionID,
// DateOption and, for a single client, IncidentID and LocationID may have changed even when the
// result is false; callers should use them only on true.
bool TKalmoraProduceClientInvoiceDialogForm::Execute(int ClientID, int &DivisionID, int &IncidentID, int &LocationID,
                                                     int &ProviderID, int &DateOption, QDateTime &StartDate,
                                                     QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote,
                                                     int &FeeTypeID)
{
    cbxParties->setEnabled(false);
    cbxIncidents->setEnabled(ClientID > 0);
    cbxLocations->setEnabled(ClientID <= 0);
    cbxDivisions->setEnabled(ClientID <= 0);
    DivisionID = -1;
    DateOption = 0;
    FUpdating = true;
    if (ClientID > 0) {
        std::unique_ptr<TDataSet> client(OpenQuery(QLatin1String(KalmoraServiceNames::Operation),
                                                   QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {ClientID}));
        if (!client) {
            FUpdating = false;
            return false;
        }
        // An empty answer is not a failure: the numbers become -1, the name and type stay empty,
        // and the dialog continues. Only a null dataset ends it here.
        const bool found = !client->IsEmpty();
        const auto integer = [&](const char *AField) {
            return found ? client->FieldByName(QString::fromLatin1(AField))->AsInteger() : -1;
        };
        // An incident given by the caller wins. With 12 passed in, 12 stays; with 0 passed in and
        // LAST_INCIDENTID 57, 57 is used. The location and division below are taken from the
        // record regardless.
        if (IncidentID <= 0)
            IncidentID = integer("LAST_INCIDENTID");
        LocationID = integer("SERVICELOCATION_ID");
        DivisionID = integer("DIVISION_ID");
        const QString name = found ? client->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() : QString();
        const QString type = found ? client->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString() : QString();
        lblTitle->setText(QStringLiteral("Produce Invoices for %1").arg(name));
        if (!LoadClientIncidents(ClientID, IncidentID))
            return false;
        // A client pays for himself; a group account's services go to its billing parties.
        if (type == QLatin1String("PT"))
            FillCombo(cbxParties, {name + QLatin1Char('=') + QString::number(ClientID)});
        else
            FillCombo(cbxParties,
                      LookupLines(QStringLiteral("IncidentBillingParty"), {IncidentID, QStringLiteral("N"), QStringLiteral("N")}));
        if (cbxParties->Items()->Count() > 0)
            cbxParties->SetItemIndex(0);
    } else {
        lblTitle->setText(QStringLiteral("Produce Invoices"));
        // Combo entries are written as caption=value, so this single entry yields -1 as the
        // selected incident.
        FillCombo(cbxIncidents, {QStringLiteral("<All Incidents>=-1")});
        cbxIncidents->SetItemIndex(0);
        FillCombo(cbxParties, {QStringLiteral("<All Selected Clients>=-1")});
        cbxParties->SetItemIndex(0);
    }
    SetDateCaptions();

    const bool multipleSites = GlobalSettings() && GlobalSettings()->AllowMultipleSites();
    // A known incident fixes the location, so the choice is open only without one and with
    // multiple sites allowed; missing global settings count as not allowed.
    cbxLocations->setEnabled(IncidentID <= 0 && multipleSites);
    const QStringList locations = LookupLines(QStringLiteral("UserLocations"), {KalmoraActionRights::ClientInvoicing});
    // The entry for all locations is offered only when there are at least two. With a single
    // location, that one becomes the fallback selection below.
    FillCombo(cbxLocations, locations, locations.size() > 1 ? QStringLiteral("All Locations=-1") : QString());
    if (LocationID <= 0 || !SelectValue(cbxLocations, LocationID))
        if (cbxLocations->Items()->Count() > 0)
            cbxLocations->SetItemIndex(0);
    FillCombo(cbxDivisions, LookupLines(QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}),
              QStringLiteral("All Divisions=-1"));
    // Zero and negative divisions both map to -1, the value of the "All Divisions" entry.
    SelectValue(cbxDivisions, DivisionID > 0 ? DivisionID : -1);
    FillProvidersAndFeeTypes();
    FUpdating = false;

    if (ShowModal() != mrOk)
        return false;
    IncidentID = SelectedValue(cbxIncidents);
    LocationID = SelectedValue(cbxLocations);
    ReadResult(DivisionID, ProviderID, FeeTypeID, DateOption, StartDate, EndDate, InvoiceDate, InvoiceNote);
    return true;
}

void TKalmoraProduceClientInvoiceDialogForm::cbxIncidentsChange()
{
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_CLIENT"),
                                                 {QStringLiteral("IncidentID")}, {SelectedValue(cbxIncidents)}));
    // Without a matching incident the division and location keep their current selection.
    if (!incident || incident->IsEmpty())
        return;
    FUpdating = true;
    SelectValue(cbxDivisions, incident->FieldByName(QStringLiteral("DIVISION_ID"))->AsInteger());
    SelectValue(cbxLocations, incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
    FUpdating = false;
}
