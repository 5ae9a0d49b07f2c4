/*
 * Asks for the options of invoicing one incident and hands the choices back through the caller's
 * references. Execute loads the incident's client, division and location, then the parties that
 * can be invoiced for the given transaction fees, and gives up before showing anything if there
 * are none. While the dialog is open, cbxIncidentsChange repeats part of that load for the
 * incident picked, using the fees that Execute kept in FTransactionFees. Both raise FUpdating
 * while they fill the combo boxes.
 */
#include "Accounts/KalmoraProduceIncidentInvoiceDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "DB.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QLocale>
#include <QPushButton>
#include <memory>

TKalmoraProduceIncidentInvoiceDialogForm::TKalmoraProduceIncidentInvoiceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraProduceInvoiceDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraProduceIncidentInvoiceDialogForm"));
    setWindowTitle(QStringLiteral("Produce Incident Invoices"));
}

bool TKalmoraProduceIncidentInvoiceDialogForm::Execute(const QString &TransactionFees, int &IncidentID, int &DivisionID,
                                                       int &PartyID, int &LocationID, int &ProviderID,
                                                       int &DateOption, QDateTime &StartDate, QDateTime &EndDate,
                                                       QDateTime &InvoiceDate, QString &InvoiceNote, int &FeeTypeID)
{
    FTransactionFees = TransactionFees;
    FUpdating = true;
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_CLIENT"),
                                                 {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!incident) {
        FUpdating = false;
        return false;
    }
    // From here on the caller's references serve as working variables, so DateOption, DivisionID,
    // LocationID and PartyID can be changed even when the dialog is cancelled.
    DateOption = 0;
    const bool found = !incident->IsEmpty();
    DivisionID = found ? incident->FieldByName(QStringLiteral("DIVISION_ID"))->AsInteger() : -1;
    LocationID = found ? incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger() : -1;
    const int client = found ? incident->FieldByName(QStringLiteral("ID"))->AsInteger() : -1;

    // The party list decides whether there is anything to invoice, so it is read before the other
    // lists and an empty one ends with a message.
    const QStringList parties = LookupLines(QStringLiteral("InvoicingPayors"), {IncidentID, FTransactionFees});
    if (parties.isEmpty()) {
        FUpdating = false;
        ShowNothingToInvoice(QStringLiteral("Invoices"));
        return false;
    }
    if (!LoadClientIncidents(client, IncidentID))
        return false;
    FillCombo(cbxParties, parties);
    cbxParties->SetItemIndex(0);
    PartyID = SelectedValue(cbxParties);
    // A party value of 0 or less has no invoice style to look up, so the style step is skipped for
    // it.
    if (PartyID > 0)
        ApplyPartyInvoiceStyle(PartyID, true);
    SetPartyTitle();
    SetDateCaptions();

    // Division and location follow the incident and can't be edited; cbxIncidentsChange moves them
    // when another incident is picked.
    cbxDivisions->setEnabled(false);
    cbxLocations->setEnabled(false);
    FillCombo(cbxLocations, LookupLines(QStringLiteral("UserLocations"), {KalmoraActionRights::PayorInvoicing}));
    SelectValue(cbxLocations, LocationID);
    FillCombo(cbxDivisions, LookupLines(QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}),
              QStringLiteral("All Divisions=0"));
    SelectValue(cbxDivisions, DivisionID);
    FillProvidersAndFeeTypes();
    btnOK->setEnabled(true);
    FUpdating = false;

    if (ShowModal() != mrOk)
        return false;
    // The incident is read back because the user may have picked another one of the same client;
    // division, location and party then belong to that one.
    IncidentID = SelectedValue(cbxIncidents);
    PartyID = SelectedValue(cbxParties);
    LocationID = SelectedValue(cbxLocations);
    ReadResult(DivisionID, ProviderID, FeeTypeID, DateOption, StartDate, EndDate, InvoiceDate, InvoiceNote);
    return true;
}

void TKalmoraProduceIncidentInvoiceDialogForm::cbxIncidentsChange()
{
    const int incidentID = SelectedValue(cbxIncidents);
    FUpdating = true;
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_CLIENT"),
                                                 {QStringLiteral("IncidentID")}, {incidentID}));
    // If the incident can't be read or has no row, division and location stay as they were, while
    // the party list is still refilled.
    if (incident && !incident->IsEmpty()) {
        SelectValue(cbxDivisions, incident->FieldByName(QStringLiteral("DIVISION_ID"))->AsInteger());
        SelectValue(cbxLocations, incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
    }
    FillCombo(cbxParties, LookupLines(QStringLiteral("InvoicingPayors"), {incidentID, FTransactionFees}));
    if (cbxParties->Items()->Count() > 0)
        cbxParties->SetItemIndex(0);
    SetPartyTitle();
    // An incident without an invoicing party can be picked but not confirmed: its party list is
    // empty, so OK stays disabled until another incident brings a party.
    btnOK->setEnabled(cbxParties->ValueExists());
    FUpdating = false;
}
