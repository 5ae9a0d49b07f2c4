/*
 * Asks for the options of invoicing one payor, or all selected payors when the payor ID is 0 or
 * less. Execute fills the inherited combo boxes, locks the incident and party ones to a single
 * line, shows the dialog and reads the choices back after OK. Lists are filled from "text=value"
 * lines, and the value behind the selected line is what the caller receives. An "all" choice is
 * therefore an ordinary line with its own value, such as -1.
 */
#include "Accounts/KalmoraProducePayorInvoiceDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QLabel>
#include <memory>

TKalmoraProducePayorInvoiceDialogForm::TKalmoraProducePayorInvoiceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraProduceInvoiceDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraProducePayorInvoiceDialogForm"));
    setWindowTitle(QStringLiteral("Produce Payor Invoices"));
    // The inherited location box serves as the billing location here, and the service location
    // gets a box of its own beside it.
    lblLocations->setText(QStringLiteral(" Invoice from billing location"));
    lblServiceLocations->show();
    cbxServiceLocations->show();
}

bool TKalmoraProducePayorInvoiceDialogForm::Execute(int PayorID, const QString &TransactionFees, int &InvoiceStyleID,
                                                    int &DivisionID, int &BillingLocationID, int &ServiceLocationID,
                                                    int &ProviderID, int &DateOption, QDateTime &StartDate,
                                                    QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote,
                                                    int &FeeTypeID)
{
    FTransactionFees = TransactionFees;
    // Written before the dialog is shown, so the caller's DateOption is reset even on cancel.
    DateOption = 0;
    TStringList styles;
    GetInvoiceStyleList(&styles);
    QStringList styleLines;
    for (int i = 0; i < styles.Count(); ++i)
        styleLines << styles.Strings(i);
    // The "all" line is offered when there is a real choice: three styles bring it along, while a
    // single style stands alone.
    FillCombo(cbxInvoiceStyles, styleLines, styleLines.size() > 1 ? QStringLiteral("<All Invoice Styles>=-1") : QString());
    SelectValue(cbxInvoiceStyles, InvoiceStyleID);
    lblInvoiceStyles->show();
    cbxInvoiceStyles->show();

    // Invoicing by payor isn't narrowed to an incident, so this box holds one fixed line and is
    // disabled.
    FillCombo(cbxIncidents, {QStringLiteral("<All Incidents>=-1")});
    cbxIncidents->SetItemIndex(0);
    cbxIncidents->setEnabled(false);
    cbxParties->setEnabled(false);
    FUpdating = true;
    if (PayorID <= 0) {
        FillCombo(cbxParties, {QStringLiteral("<All Selected Payors>=0")});
        cbxParties->SetItemIndex(0);
        lblTitle->setText(QStringLiteral("Produce Invoices"));
    } else {
        std::unique_ptr<TDataSet> payor(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                  {QStringLiteral("ContactID")}, {PayorID}));
        // A failed query ends the call before the dialog is shown, whereas an empty result goes on
        // with a blank name and the given payor ID.
        if (!payor) {
            FUpdating = false;
            return false;
        }
        const QString name = payor->IsEmpty() ? QString() : payor->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
        // A payor 12 with the display name Smith becomes the line "Smith=12", so the selected
        // value is the ID.
        FillCombo(cbxParties, {name + QLatin1Char('=') + QString::number(PayorID)});
        cbxParties->SetItemIndex(0);
        lblTitle->setText(QStringLiteral("Produce Invoices for %1").arg(name));
    }
    SetDateCaptions();
    ApplyPartyInvoiceStyle(PayorID, false);

    // Without global settings the client counts as single-site. The location boxes are then
    // disabled, but they are still filled and their values still returned.
    const bool multipleSites = GlobalSettings() && GlobalSettings()->AllowMultipleSites();
    cbxLocations->setEnabled(multipleSites);
    cbxServiceLocations->setEnabled(multipleSites);
    const QStringList locations = LookupLines(QStringLiteral("UserLocations"), {KalmoraActionRights::PayorInvoicing});
    const QString all = locations.size() > 1 ? QStringLiteral("All Locations=-1") : QString();
    FillCombo(cbxLocations, locations, all);
    FillCombo(cbxServiceLocations, locations, all);
    const int login = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    const int billing = BillingLocationID > 0 ? BillingLocationID : login;
    if (billing <= 0 || !SelectValue(cbxLocations, billing))
        if (cbxLocations->Items()->Count() > 0)
            cbxLocations->SetItemIndex(0);
    // The service location starts at the "All Locations" value, which is in the list when the user
    // has more than one location.
    SelectValue(cbxServiceLocations, -1);
    FillCombo(cbxDivisions, LookupLines(QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}),
              QStringLiteral("All Divisions=-1"));
    cbxDivisions->SetItemIndex(0);
    FillProvidersAndFeeTypes();
    FUpdating = false;

    if (ShowModal() != mrOk)
        return false;
    // These three are specific to payor invoicing; ReadResult collects the rest.
    InvoiceStyleID = SelectedValue(cbxInvoiceStyles);
    BillingLocationID = SelectedValue(cbxLocations);
    ServiceLocationID = SelectedValue(cbxServiceLocations);
    ReadResult(DivisionID, ProviderID, FeeTypeID, DateOption, StartDate, EndDate, InvoiceDate, InvoiceNote);
    return true;
}
