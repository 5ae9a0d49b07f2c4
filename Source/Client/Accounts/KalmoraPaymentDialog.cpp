/*
 * Takes a payment or refund from a client or another party, or reverses payments already made, and
 * runs the card step that goes with it. Each flow loads the controls with FUpdating set, shows the
 * form modally and fills the caller's payment after OK. While the form is open, a new incident or
 * party reloads the amount due and the stored cards, a new method the cards. Both PurchaseOrRefund
 * flows end with ProcessCard, whose result is their own. Refund can first give card payments back
 * one by one through ReturnCardPayments and leave the remaining amount for the caller to reverse.
 */
#include "Accounts/KalmoraPaymentDialog.h"

#include "Shell/KalmoraFormText.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "KalmoraXCharge.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>


namespace KalmoraPaymentDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Title = QStringLiteral("New Payment For %1");


// The value of the first "name=value" line as a number, 0 when it is none.
int FirstLineValue(const QStringList &ALines)
{
    // The callers read 0 as no payer found and fall back to another party.
    return ALines.isEmpty() ? 0 : KalmoraLineValue(ALines.first(), 0);
}

// Selects the line whose value is AValue; false when there is none.
bool SelectValue(TKComboBox *ABox, int AValue)
{
    // Compares the value part as text, so "Name=42" is found for 42. Without a match the present
    // choice is left alone.
    for (int i = 0; i < ABox->Items()->Count(); ++i)
        if (TKCustomComboBox::ValuePart(ABox->Items()->Strings(i)).trimmed() == QString::number(AValue)) {
            ABox->SetItemIndex(i);
            return true;
        }
    return false;
}

// The stored cards: "<New Card>" has an empty value, which a plain combo
// never shows as chosen.
class TCardAccountCombo : public TKComboBox
{
public:
    using TKComboBox::TKComboBox;
    void SelectLine(int AIndex)
    {
        if (AIndex > 0 || !TKCustomComboBox::ValuePart(Items()->Strings(AIndex)).isEmpty())
            SetItemIndex(AIndex);
        else
            SelectItem(AIndex);
    }
};
} // namespace KalmoraPaymentDialogLocal

TKalmoraPaymentDialogForm::TKalmoraPaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FPartyName(QStringLiteral("Unknown"))
{
    setObjectName(QStringLiteral("KalmoraPaymentDialogForm"));
    setWindowTitle(QStringLiteral("New Payment"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("New Payment"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid);
    const auto combo = [this](const char *AName) {
        auto *b = new TKComboBox(this);
        b->setObjectName(QString::fromLatin1(AName));
        b->SetStyle(TKComboBoxStyle::kbsDropdownList);
        return b;
    };

    lblIncident = new QLabel(QStringLiteral(" Incident"), this);
    cbxIncidents = combo("cbxIncidents");
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        // Setting Handled tells the combo that the line has been drawn.
        DrawMarkedListItem(*cbxIncidents->Items(), ACanvas, ARect, Selected, Index);
        Handled = true;
    };
    cbxParties = combo("cbxParties");
    cbxMethods = combo("cbxMethods");
    // LoadCardAccounts casts cbxAccounts to this class without a check, so the type has to stay.
    cbxAccounts = new KalmoraPaymentDialogLocal::TCardAccountCombo(this);
    cbxAccounts->setObjectName(QStringLiteral("cbxAccounts"));
    cbxAccounts->SetStyle(TKComboBoxStyle::kbsDropdownList);
    // Being hidden has a meaning here: the flows read a hidden cbxAccounts as no stored card
    // chosen.
    cbxAccounts->hide();
    edtPaymentDate = new TKCalendarEdit(this);
    edtPaymentDate->setObjectName(QStringLiteral("edtPaymentDate"));
    edtAmount = new TKNumericEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    // A negative amount is how the PurchaseOrRefund flows are told to refund.
    edtAmount->SetAllowNegative(true);
    edtDescription = new TKTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->SetMaxLength(128);
    edtDescription->setMinimumWidth(320);
    grid->addWidget(lblIncident, 0, 0);
    lblIncident->setBuddy(cbxIncidents);
    grid->addWidget(cbxIncidents, 0, 1, 1, 2);
    KalmoraAddCaptionedRow(grid, 1, 0, QStringLiteral(" Who"), cbxParties, 2);
    KalmoraAddCaptionedRow(grid, 2, 0, QStringLiteral(" Method"), cbxMethods);
    grid->addWidget(cbxAccounts, 2, 2);
    KalmoraAddCaptionedRow(grid, 3, 0, QStringLiteral(" Date"), edtPaymentDate);
    KalmoraAddCaptionedRow(grid, 4, 0, QStringLiteral(" Amount"), edtAmount);
    KalmoraAddCaptionedRow(grid, 5, 0, QStringLiteral(" Description"), edtDescription, 2);
    chkUnappliedPayment = Named(new QCheckBox(QStringLiteral("Do not apply payment"), this), "chkUnappliedPayment");
    chkProduceReceipt = Named(new QCheckBox(QStringLiteral("Produce simple receipt"), this), "chkProduceReceipt");
    chkProduceReceipt->setChecked(true);
    chkProduceInvoiceReceipt =
        Named(new QCheckBox(QStringLiteral("Produce Invoice/Receipt"), this), "chkProduceInvoiceReceipt");
    chkProduceReceiptDetails =
        Named(new QCheckBox(QStringLiteral("Produce Receipt with Details"), this), "chkProduceReceiptDetails");
    grid->addWidget(chkUnappliedPayment, 6, 1, 1, 2);
    grid->addWidget(chkProduceReceipt, 7, 1, 1, 2);
    grid->addWidget(chkProduceInvoiceReceipt, 8, 1, 1, 2);
    grid->addWidget(chkProduceReceiptDetails, 9, 1, 1, 2);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Each flow sets the state of OK itself once its amount is loaded; after that the amount's
    // OnChange keeps it in step with the field.
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    cbxIncidents->OnChange = [this](QObject *) { cbxIncidentsChange(); };
    cbxParties->OnChange = [this](QObject *) { cbxPartiesListItemChange(); };
    cbxMethods->OnChange = [this](QObject *) { cbxMethodsChange(); };
    edtAmount->OnChange = [this](QObject *) { btnOK->setEnabled(!edtAmount->AsValue().isEmpty()); };
}

// ---- flows -----------------------------------------------------------------

bool TKalmoraPaymentDialogForm::PurchaseOrRefund(const QString &TransactionFees, bool DefaultToClient,
                                                 int &IncidentID, int &PartyID, TKalmoraPayment &APayment)
{
    using namespace KalmoraPaymentDialogLocal;
    // Kept in a member because the change handlers need the fees again for the payer and the
    // amount due.
    FTransactionFees = TransactionFees;
    FContactType = QStringLiteral("PT");
    if (IncidentID < 1 && PartyID < 1)
        throw Exception(QStringLiteral("IncidentID and PartyID are both undefined."));
    // Has to run before IncidentID is filled in from the client below; otherwise the incident
    // could not be changed even though the caller gave none.
    cbxIncidents->setEnabled(IncidentID < 1);
    // A given party is taken as the client, and its last incident serves when the caller has none.
    // Without a party the client is looked up from the incident.
    if (PartyID > 0) {
        std::unique_ptr<TDataSet> client(OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {PartyID}));
        if (!client || client->IsEmpty())
            return false;
        if (IncidentID < 1)
            IncidentID = client->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
        FPartyID = PartyID;
        FPartyName = client->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
    } else {
        std::unique_ptr<TDataSet> client(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_CLIENT"),
                                                   {QStringLiteral("IncidentID")}, {IncidentID}));
        if (!client || client->IsEmpty())
            return false;
        FPartyID = client->FieldByName(QStringLiteral("ID"))->AsInteger();
        FPartyName = client->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
    }
    // A client without a last incident has nothing to pay on, so the dialog is not shown.
    if (IncidentID < 1)
        return false;

    {
        // While the flag is set, the handlers of the incident, party and method boxes load
        // nothing, so filling the lists does not start lookups for half-loaded values. The scope
        // ends before ShowModal, as the user's own changes must be handled.
        TFlagScope updating(FUpdating);
        chkUnappliedPayment->setChecked(APayment.UnapplyPayment);
        chkProduceReceipt->setChecked(APayment.ProduceSimpleReceipt);
        chkProduceReceiptDetails->setChecked(APayment.ProduceReceiptDetails);
        chkProduceInvoiceReceipt->setChecked(APayment.ProduceInvoiceReceipt);
        LoadMethods(QString());
        if (APayment.TypeID > 0)
            SelectValue(cbxMethods, APayment.TypeID);
        TStringList incidents;
        incidents.AddStrings(LookupLines(QStringLiteral("ClientIncidents"), {FPartyID, -1, -1, ShortDateFormat()}));
        StripItemMarkers(incidents);
        cbxIncidents->SetItems(incidents);
        SelectValue(cbxIncidents, IncidentID);

        cbxParties->SetItems(LookupLines(QStringLiteral("IncidentBillingParty"),
                                         {IncidentID, QStringLiteral("Y"), QStringLiteral("Y")}));
        // The client is the payer unless the fees name another one. With client 12 and the answer
        // "Name=40", party 40 is looked for in the list; if it has no line there, the first line
        // is chosen. With DefaultToClient set, 12 stays.
        PartyID = FPartyID;
        if (!DefaultToClient) {
            const QStringList payer =
                LookupLines(QStringLiteral("IncidentTransactionParty"), {IncidentID, FTransactionFees});
            if (!payer.isEmpty())
                PartyID = FirstLineValue(payer);
        }
        if (PartyID <= 0 || !SelectValue(cbxParties, PartyID))
            if (cbxParties->Items()->Count() > 0)
                cbxParties->SetItemIndex(0);
        // Read back from the combo, since the choice may have fallen to the first line. The title,
        // the amount and the cards must fit the party shown, not the one looked for.
        const int payer = KalmoraComboAsValue(cbxParties);
        chkProduceInvoiceReceipt->setVisible(payer == FPartyID);
        SetTitle(cbxParties->AsText());

        APayment.Amount = AmountDue(IncidentID, payer);
        edtPaymentDate->SetAsDate(APayment.Date.isValid() ? APayment.Date : QDate::currentDate());
        edtAmount->SetAsCurrency(APayment.Amount);
        LoadCardAccounts();
    }
    // OK can be pressed here even when nothing is due, unlike in the flow for a party alone.
    btnOK->setEnabled(true);
    if (ShowModal() != mrOk)
        return false;

    // The user may have chosen another incident or party, so both go back to the caller as the
    // combos now show them.
    IncidentID = KalmoraComboAsValue(cbxIncidents);
    PartyID = KalmoraComboAsValue(cbxParties);
    APayment.PartyID = PartyID;
    FillPayment(APayment);
    // cbxIncidentsChange hides the box without clearing it, so a tick counts only while the box is
    // not hidden. isHidden is asked and not isVisible, because the children of a closed dialog are
    // not visible either.
    APayment.ProduceInvoiceReceipt = !chkProduceInvoiceReceipt->isHidden() && chkProduceInvoiceReceipt->isChecked();
    // The sign chooses the card step: 20.00 is charged, -20.00 is returned.
    return ProcessCard(APayment, APayment.Amount < Currency());
}

bool TKalmoraPaymentDialogForm::PurchaseOrRefund(const QString &TransactionFees, int PartyID, int &IncidentID,
                                                 TKalmoraPayment &APayment)
{
    using namespace KalmoraPaymentDialogLocal;
    // The flow for a party without a chosen incident. The party is fixed, and the incident is
    // worked out from the fees after OK.
    FTransactionFees = TransactionFees;
    if (PartyID < 1)
        throw Exception(QStringLiteral("PartyID is undefined."));
    IncidentID = -1;
    FPartyID = PartyID;
    cbxParties->setEnabled(false);
    chkProduceInvoiceReceipt->hide();
    {
        std::unique_ptr<TDataSet> party(
            OpenQuery(Lookup, QStringLiteral("DisplayName"), {QStringLiteral("ContactID")}, {PartyID}));
        if (!party || party->IsEmpty())
            return false;
        // The name and contact type are kept for the title, the party line and the handlers.
        FContactType = party->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString();
        FPartyName = party->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
    }
    SetTitle(FPartyName);
    {
        TFlagScope updating(FUpdating);
        chkUnappliedPayment->setChecked(APayment.UnapplyPayment);
        chkProduceReceipt->setChecked(APayment.ProduceSimpleReceipt);
        chkProduceReceiptDetails->setChecked(APayment.ProduceReceiptDetails);
        LoadMethods(QString());
        if (APayment.TypeID > 0)
            SelectValue(cbxMethods, APayment.TypeID);
        cbxIncidents->hide();
        lblIncident->hide();
        // Written as "name=ID" like the looked-up lines, so that LoadCardAccounts can read the
        // party from the combo.
        cbxParties->SetItems(QStringList{FPartyName + QLatin1Char('=') + QString::number(PartyID)});
        cbxParties->SetItemIndex(0);

        // No incident is chosen in this flow, so -1 stands in its place.
        APayment.Amount = AmountDue(-1, PartyID);
        edtPaymentDate->SetAsDate(APayment.Date.isValid() ? APayment.Date : QDate::currentDate());
        // A negative amount is shown as well; just zero leaves the field empty.
        if (APayment.Amount != Currency())
            edtAmount->SetAsCurrency(APayment.Amount);
        else
            edtAmount->SetAsValue(QString());
        LoadCardAccounts();
    }
    // Nothing due: OK waits for an amount to be typed.
    btnOK->setEnabled(!edtAmount->AsValue().isEmpty());
    if (ShowModal() != mrOk)
        return false;

    const QStringList incidents = LookupLines(QStringLiteral("PartyIncidents"),
                                              {FTransactionFees, PartyID, QStringLiteral("Y"), QStringLiteral("N"),
                                               ShortDateFormat()});
    // The caller gets an incident when the fees lead to exactly one. None, or two and more, give
    // -1.
    if (incidents.size() == 1) {
        IncidentID = KalmoraLineValue(incidents.first());
    } else {
        IncidentID = -1;
    }
    // FillPayment sets neither PartyID nor ProduceInvoiceReceipt. The party is set here; the
    // invoice box is hidden in this flow, so the caller's value stays.
    APayment.PartyID = FPartyID;
    FillPayment(APayment);
    return ProcessCard(APayment, APayment.Amount < Currency());
}

bool TKalmoraPaymentDialogForm::Refund(const QString &Payments, TKalmoraPayment &APayment)
{
    using namespace KalmoraPaymentDialogLocal;
    // A reversal takes back what was paid: amount and party are shown but locked, and the method,
    // date, description and card are left to choose.
    lblIncident->hide();
    cbxIncidents->hide();
    for (QCheckBox *c : {chkUnappliedPayment, chkProduceReceipt, chkProduceInvoiceReceipt, chkProduceReceiptDetails})
        c->hide();
    cbxParties->setEnabled(false);
    edtAmount->setEnabled(false);
    edtAmount->SetAllowNegative(true);
    setWindowTitle(QStringLiteral("Reverse Payment"));
    lblTitle->setText(QStringLiteral("Reverse Payment"));

    Currency amount;
    int party = 0, method = 0;
    {
        // Asks for the whole list of payments at once. A party of 0 or less in the answer is
        // handled below as payments of several parties.
        std::unique_ptr<TDataSet> paid(
            OpenQuery(Operation, QStringLiteral("PaymentAmount"), {QStringLiteral("Payments")}, {Payments}));
        if (!paid || paid->IsEmpty())
            return false;
        amount = VarToCurrency(paid->FieldByName(QStringLiteral("AMOUNT"))->Value());
        party = paid->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger();
        method = paid->FieldByName(QStringLiteral("PAYMENTMETHOD_ID"))->AsInteger();
    }
    {
        TFlagScope updating(FUpdating);
        if (party <= 0) {
            // Payments of several parties keep their own parties and methods.
            cbxMethods->SetItems(QStringList{QStringLiteral("<Original Methods>=0")});
            cbxMethods->setEnabled(false);
            cbxParties->SetItems(QStringList{QStringLiteral("<Original Parties>=0")});
        } else {
            // The line with value 0 lets the user keep the methods of the payments. It is also the
            // one SelectValue finds when the answer has method 0.
            LoadMethods(QStringLiteral("<Original Method>=0"));
            std::unique_ptr<TDataSet> payer(
                OpenQuery(Lookup, QStringLiteral("DisplayName"), {QStringLiteral("ContactID")}, {party}));
            if (!payer || payer->IsEmpty())
                return false;
            FPartyName = payer->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
            FContactType = payer->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString();
            FPartyID = party;
            cbxParties->SetItems(QStringList{FPartyName + QLatin1Char('=') + QString::number(party)});
        }
        // Several parties' payments keep their own methods, also when they share
        // one: the only entry, "<Original Methods>", stays chosen.
        SelectValue(cbxMethods, party <= 0 ? 0 : method);
        SelectValue(cbxParties, party);
        edtPaymentDate->SetAsDate(QDate::currentDate());
        // Shown with the sign turned: a payment of 50.00 appears as -50.00. APayment.Amount stays
        // 50.00 below, as ProcessCard is told of the return by its flag and not by the sign.
        edtAmount->SetAsCurrency(Currency() - amount);
        // With "<Original Method>" or several parties the value is 0, which leaves the card box
        // hidden.
        LoadCardAccounts();
    }
    btnOK->setEnabled(true);
    if (ShowModal() != mrOk)
        return false;

    // FillPayment is not used here: it would take the negative amount from the field and the
    // states of the hidden boxes.
    APayment.PartyID = party;
    const QDate date = edtPaymentDate->AsDate();
    APayment.Date = date.isValid() ? date : QDate::currentDate();
    APayment.TypeID = KalmoraComboAsValue(cbxMethods);
    APayment.Description = edtDescription->Text();
    APayment.Amount = amount;
    // "<Original Method(s)>" refunds by the methods the payments were made
    // with: every card payment goes back to its card, whatever the others'.
    if (APayment.TypeID <= 0) {
        bool whole = false;
        Currency left;
        // False ends the reversal, but card payments handled before the failing one may already be
        // given back and recorded.
        if (!ReturnCardPayments(Payments, APayment, whole, left))
            return false;
        // The caller's reversal records what no card gave back.
        if (!whole) {
            APayment.Amount = left;
            return true;
        }
        // Nothing has been given back yet when whole is set: the list is one payer's payments by
        // one card method. The payment gets that method in place of 0 and goes through the card
        // step below like a chosen method.
        APayment.TypeID = method;
    }
    APayment.XCAccountID = cbxAccounts->isHidden() ? QString() : cbxAccounts->AsValue();
    if (!ProcessCard(APayment, true))
        return false;
    // ProcessCard may have changed Amount to what the card gave back. If 80.00 is reversed and the
    // card returns 50.00, the difference is reported and the caller gets false.
    if (APayment.ReceiptID > 0 && APayment.Amount != amount) {
        // The reversal takes back the whole payment: a card that gave back
        // another amount must not be recorded as having given back all of it.
        ReportUnrecordedCardRefund(APayment,
                                   QStringLiteral("The card gave back %1 of the %2 reversed; the payment stays as it was.")
                                       .arg(LocaleFormat::FormatMoney(APayment.Amount, 2),
                                            LocaleFormat::FormatMoney(amount, 2)));
        return false;
    }
    return true;
}

bool TKalmoraPaymentDialogForm::ReturnCardPayments(const QString &Payments, const TKalmoraPayment &AReversal,
                                                   bool &AWhole, Currency &ALeft)
{
    using namespace KalmoraPaymentDialogLocal;
    // These answers hold when no card can be handled: the full amount is left for the caller to
    // reverse.
    AWhole = false;
    ALeft = AReversal.Amount;
    if (!KalmoraCustomResources)
        return true;
    // The lines by payer and method, in the order chosen.
    struct TPart
    {
        // Amount in Payment adds up over the lines of the part; the payer and the method are the
        // same for all of them.
        TKalmoraPayment Payment;
        QStringList Lines;
        // Decided once, when the part is added. A method of 0 or less does not count as a card.
        bool Card = false;
    };
    QList<TPart> parts;
    TKalmoraCardPayments cards(KalmoraCustomResources);
    // Empty pieces are skipped and the IDs trimmed, so "12, 13,,15" gives 12, 13 and 15.
    for (const QString &id : Payments.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::unique_ptr<TDataSet> paid(
            OpenQuery(Operation, QStringLiteral("PaymentAmount"), {QStringLiteral("Payments")}, {id.trimmed()}));
        if (!paid || paid->IsEmpty())
            continue;
        const int party = paid->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger();
        const int method = paid->FieldByName(QStringLiteral("PAYMENTMETHOD_ID"))->AsInteger();
        auto part = std::find_if(parts.begin(), parts.end(), [&](const TPart &P) {
            return P.Payment.PartyID == party && P.Payment.TypeID == method;
        });
        if (part == parts.end()) {
            TPart added;
            added.Payment.PartyID = party;
            added.Payment.TypeID = method;
            added.Card = method > 0 && cards.TakesCard(added.Payment);
            parts << added;
            // Adding to the list makes the iterator from the search invalid, so it is taken anew.
            part = parts.end() - 1;
        }
        part->Payment.Amount += VarToCurrency(paid->FieldByName(QStringLiteral("AMOUNT"))->Value());
        part->Lines << id.trimmed();
    }
    // From here the amount left counts the parts without a card. With parts of 50.00 by card and
    // 10.00 in cash, 10.00 stays for the caller.
    ALeft = Currency();
    for (const TPart &part : parts)
        if (!part.Card)
            ALeft += part.Payment.Amount;
    // One payer's payments by one card: the caller records the reversal
    // with the card's answer, as for a method chosen.
    if (parts.size() == 1 && parts.first().Card && AReversal.PartyID > 0) {
        // Returns before any card step. Refund runs it, and would give the money back twice if the
        // loop below had done so already.
        AWhole = true;
        return true;
    }
    // Each card payment is given back and recorded on its own before the
    // next: a card refunded is never left without its reversal, and the
    // server never records a card refund that did not run. The caller's
    // reversal then takes what is left (lines reversed here are skipped).
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    for (TPart &part : parts) {
        if (!part.Card)
            continue;
        TKalmoraPayment &card = part.Payment;
        // Kept apart because the card step can overwrite card.Amount with what was given back.
        const Currency reversed = card.Amount;
        card.Date = AReversal.Date;
        card.Description = AReversal.Description;
        // A stored card chosen in the dialog belongs to the payer of the reversal; parts of other
        // payers go without one.
        card.XCAccountID = part.Payment.PartyID == AReversal.PartyID && !cbxAccounts->isHidden() ? cbxAccounts->AsValue()
                                                                                                 : QString();
        // Stops at the first failure. The parts before it are given back and recorded, those after
        // it are untouched.
        if (!ProcessCard(card, true))
            return false;
        // The part is recorded as a whole or not at all, so a different amount is reported and its
        // lines stay unreversed.
        if (card.Amount != reversed) {
            ReportUnrecordedCardRefund(card, QStringLiteral("The card gave back %1 of the %2 reversed; the payment "
                                                            "stays as it was.")
                                                 .arg(LocaleFormat::FormatMoney(card.Amount, 2),
                                                      LocaleFormat::FormatMoney(reversed, 2)));
            return false;
        }
        int recorded = 0;
        try {
            // Covers all lines of the part with the receipt ID and result of the one card refund.
            recorded = VarToInt(CallFunc(Operation, QStringLiteral("ReversePayments"),
                                         {part.Lines.join(u','), card.Date, 0, card.Description, card.ReceiptID,
                                          card.XCResult, location}));
        } catch (const Exception &e) {
            // The card has already given the money back at this point, so the failure must be
            // reported and not just returned. An EAbort gets a fixed text, other exceptions show
            // their own message.
            ReportUnrecordedCardRefund(card, dynamic_cast<const EAbort *>(&e)
                                                 ? QStringLiteral("The server did not record the reversal.")
                                                 : e.Message());
            return false;
        }
        // The call can also fail without an exception; an answer of 0 or less counts as not
        // recorded.
        if (recorded <= 0) {
            ReportUnrecordedCardRefund(card, QStringLiteral("The server did not record the reversal."));
            return false;
        }
    }
    return true;
}

// ---- card step ---------------------------------------------------------------

bool TKalmoraPaymentDialogForm::XChargePurchase(TKalmoraPayment &APayment)
{
    // The application's shared resources handle the card when they exist. Otherwise a
    // TKalmoraCardPayments made for this call does, and without either the answer is false, as for
    // a refused card.
    if (KalmoraGlobalResources)
        return KalmoraGlobalResources->XChargePurchase(APayment);
    return KalmoraCustomResources && TKalmoraCardPayments(KalmoraCustomResources).XChargePurchase(APayment);
}

bool TKalmoraPaymentDialogForm::XChargeReturn(TKalmoraPayment &APayment)
{
    // Chooses in the same order as XChargePurchase.
    if (KalmoraGlobalResources)
        return KalmoraGlobalResources->XChargeReturn(APayment);
    return KalmoraCustomResources && TKalmoraCardPayments(KalmoraCustomResources).XChargeReturn(APayment);
}

bool TKalmoraPaymentDialogForm::ProcessCard(TKalmoraPayment &APayment, bool AReturn)
{
    // Turns a failed card step into false, so that the flows need no handling of their own. EAbort
    // ends it without a message and has to be caught first, because the handler for std::exception
    // would take it too.
    try {
        return AReturn ? XChargeReturn(APayment) : XChargePurchase(APayment);
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        // An Exception carries its text in Message(); for other exceptions what() is read as
        // UTF-8.
        const QString text = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).Message()
                                                                 : QString::fromUtf8(e.what());
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Payment Process"),
                                                QStringLiteral("Failed to process payment."), text);
        return false;
    }
}

void TKalmoraPaymentDialogForm::ReportUnpostedCardPayment(const TKalmoraPayment &APayment, const QString &AReason)
{
    KalmoraReportUnpostedCardPayment(KalmoraCustomResources, APayment, AReason);
}

void TKalmoraPaymentDialogForm::ReportUnrecordedCardRefund(const TKalmoraPayment &APayment, const QString &AReason)
{
    // For money a card gave back while the reversal was not recorded: the user has to learn of it,
    // since the payment still stands.
    KalmoraReportUnrecordedCardRefund(KalmoraCustomResources, APayment, AReason);
}

// ---- controls ------------------------------------------------------------------

void TKalmoraPaymentDialogForm::showEvent(QShowEvent *Event)
{
    TKalmoraDialogForm::showEvent(Event);
    // The method box is disabled when payments of several parties are reversed; the focus is then
    // left where it is.
    if (cbxMethods->isEnabled())
        cbxMethods->setFocus();
}

void TKalmoraPaymentDialogForm::LoadMethods(const QString &AFirstLine)
{
    // The lookup gets the user, the login location and the country; -1 stands for whichever is not
    // known.
    QStringList methods = LookupLines(
        QStringLiteral("PaymentTypes"),
        {QString(), LoginUser() ? LoginUser()->ID() : -1, LoginUser() ? LoginUser()->LoginLocationID() : -1,
         KalmoraCustomResources ? KalmoraCustomResources->CountryID() : -1});
    if (!AFirstLine.isEmpty())
        methods.prepend(AFirstLine);
    // Drops the earlier choice before the new lines come in. The flows select a method afterwards.
    cbxMethods->ClearValue();
    cbxMethods->SetItems(methods);
}

QStringList TKalmoraPaymentDialogForm::CardAccountLines(TKalmoraDialogForm *AForm, int APayer, int AMethod,
                                                       int &APreferred)
{
    // An index into the returned list, where 0 is "<New Card>". It stays 0 when no card is marked
    // as default.
    APreferred = 0;
    // Also covers the "<Original ...>" lines, whose value is 0.
    if (APayer < 1 || AMethod < 1)
        return {};
    std::unique_ptr<TDataSet> cards(AForm->OpenQuery(KalmoraPaymentDialogLocal::Operation,
                                                     QStringLiteral("PARTY_XCACCOUNTS"),
                                                     {QStringLiteral("PartyID"), QStringLiteral("PaymentMethodID")},
                                                     {APayer, AMethod}));
    if (!cards)
        return {};
    QStringList items;
    for (cards->First(); !cards->Eof(); cards->Next()) {
        // A card without an alias could not be told from "<New Card>", whose value is empty, so it
        // is left out.
        const QString alias = cards->FieldByName(QStringLiteral("XC_ACCOUNTID"))->AsString().trimmed();
        if (alias.isEmpty())
            continue;
        items << cards->FieldByName(QStringLiteral("XC_ACCOUNT"))->AsString() + QLatin1Char('=') + alias;
        // The size after adding is the card's index once "<New Card>" is put in front. If the
        // second card is the default, the size is 2, and it does end up at index 2. Of several
        // defaults the last one counts.
        if (VarToBool(cards->FieldByName(QStringLiteral("IS_DEFAULT"))->Value()))
            APreferred = int(items.size());
    }
    // Without stored cards the list stays empty, and LoadCardAccounts then keeps the box hidden.
    if (!items.isEmpty())
        items.prepend(QStringLiteral("<New Card>="));
    return items;
}

void TKalmoraPaymentDialogForm::LoadCardAccounts()
{
    // Hidden and emptied first, so that a card of the former party or method cannot stay chosen
    // when the new one has none.
    cbxAccounts->hide();
    cbxAccounts->Clear();
    int selected = 0;
    const QStringList items = CardAccountLines(this, KalmoraComboAsValue(cbxParties),
                                               KalmoraComboAsValue(cbxMethods), selected);
    if (items.isEmpty())
        return;
    cbxAccounts->SetItems(items);
    // Selected after the items are set, as SelectLine reads them.
    static_cast<KalmoraPaymentDialogLocal::TCardAccountCombo *>(cbxAccounts)->SelectLine(selected);
    cbxAccounts->show();
}

void TKalmoraPaymentDialogForm::cbxIncidentsChange()
{
    using namespace KalmoraPaymentDialogLocal;
    if (FUpdating || cbxIncidents->AsValue().isEmpty())
        return;
    // Filling cbxParties would otherwise run cbxPartiesListItemChange and load everything a second
    // time.
    TFlagScope updating(FUpdating);
    const int incident = KalmoraComboAsValue(cbxIncidents);
    cbxParties->Clear();
    QStringList parties;
    int payer = 0;
    // Other billing parties and the payer of the fees are looked up for a client alone; any other
    // contact is its own single line.
    if (FContactType == QLatin1String("PT")) {
        parties = LookupLines(QStringLiteral("IncidentBillingParty"), {incident, QStringLiteral("N"), QStringLiteral("Y")});
        payer = FirstLineValue(LookupLines(QStringLiteral("IncidentTransactionParty"), {incident, FTransactionFees}));
    }
    // Falls back to the party the dialog was opened for.
    if (payer <= 0)
        payer = FPartyID;
    // Put in by hand, so the fallback payer has a line to select.
    parties.prepend(FPartyName + QLatin1Char('=') + QString::number(FPartyID));
    cbxParties->SetItems(parties);
    SelectValue(cbxParties, payer);
    chkProduceInvoiceReceipt->setVisible(KalmoraComboAsValue(cbxParties) == FPartyID);
    SetTitle(cbxParties->AsText());
    // Replaces the amount in the field, also one the user has typed.
    edtAmount->SetAsCurrency(AmountDue(incident, payer));
    btnOK->setEnabled(!edtAmount->AsValue().isEmpty());
    LoadCardAccounts();
    HideHint();
}

void TKalmoraPaymentDialogForm::cbxPartiesListItemChange()
{
    if (FUpdating)
        return;
    const int incident = KalmoraComboAsValue(cbxIncidents);
    const int payer = KalmoraComboAsValue(cbxParties);
    // Without an incident or a payer there is no amount to ask for.
    if (incident <= 0 || payer <= 0)
        return;
    TFlagScope updating(FUpdating);
    std::unique_ptr<TDataSet> party(OpenQuery(KalmoraPaymentDialogLocal::Lookup, QStringLiteral("DisplayName"),
                                              {QStringLiteral("ContactID")}, {payer}));
    if (party && !party->IsEmpty()) {
        SetTitle(party->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString());
        // Decided by the contact type of the chosen party, while cbxIncidentsChange compares its
        // ID with FPartyID.
        const bool client = party->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString() == QLatin1String("PT");
        chkProduceInvoiceReceipt->setVisible(client);
        if (!client)
            chkProduceInvoiceReceipt->setChecked(false);
    }
    // An amount typed for the former payer is replaced by what the new one owes.
    edtAmount->SetAsCurrency(AmountDue(incident, payer));
    btnOK->setEnabled(!edtAmount->AsValue().isEmpty());
    LoadCardAccounts();
    HideHint();
}

void TKalmoraPaymentDialogForm::cbxMethodsChange()
{
    // The hint goes even while the lists are being filled; the cards are then loaded by the flow
    // itself.
    HideHint();
    if (!FUpdating)
        LoadCardAccounts();
}

void TKalmoraPaymentDialogForm::btnOKClick()
{
    // The checks run in a fixed order, and the first that fails shows its hint at the control and
    // leaves the dialog open.
    if (cbxParties->AsValue().isEmpty()) {
        FHint.Show(cbxParties, QStringLiteral("Payee is missing."));
        return;
    }
    if (edtPaymentDate->AsValue().trimmed().isEmpty()) {
        FHint.Show(edtPaymentDate, QStringLiteral("Payment date is missing."));
        return;
    }
    // Text that matches no line of the list is refused like an empty choice.
    if (!cbxMethods->ValueExists() || cbxMethods->AsValue().isEmpty()) {
        FHint.Show(cbxMethods, QStringLiteral("Payment method is missing."));
        return;
    }
    const int method = KalmoraComboAsValue(cbxMethods);
    // "<Original Method>" (0) keeps the reversed payments' own methods.
    if (method > 0) {
        std::unique_ptr<TDataSet> ledger(OpenQuery(KalmoraPaymentDialogLocal::Housekeeping,
                                                   QStringLiteral("PAYMENT_METHOD"),
                                                   {QStringLiteral("PaymentMethodID")}, {method}));
        // No answer at all differs from an empty one: the dialog stays open, but nothing is said
        // about the ledger account.
        if (!ledger)
            return;
        // A payment needs an account to be booked to, so a method without a row or with an account
        // ID of 0 or less is refused.
        if (ledger->IsEmpty() || ledger->FieldByName(QStringLiteral("LEDGERACCOUNT_ID"))->AsInteger() <= 0) {
            FHint.Show(cbxMethods, QStringLiteral("Payment Ledger Account is not defined."));
            return;
        }
    }
    if (edtAmount->AsValue().isEmpty()) {
        FHint.Show(edtAmount, QStringLiteral("Payment amount is missing."));
        return;
    }
    // The flows go on to the card step on mrOk alone, so the checks above come before any card is
    // charged.
    SetModalResult(mrOk);
}

// ---- helpers -------------------------------------------------------------------

void TKalmoraPaymentDialogForm::FillPayment(TKalmoraPayment &APayment)
{
    const QDate date = edtPaymentDate->AsDate();
    // A date that cannot be read becomes today's.
    APayment.Date = date.isValid() ? date : QDate::currentDate();
    APayment.TypeID = KalmoraComboAsValue(cbxMethods);
    // The typed amount replaces the amount due and keeps its sign, which then chooses between
    // charge and return.
    APayment.Amount = edtAmount->AsCurrency();
    APayment.Description = edtDescription->Text();
    APayment.UnapplyPayment = chkUnappliedPayment->isChecked();
    APayment.ProduceSimpleReceipt = chkProduceReceipt->isChecked();
    APayment.ProduceReceiptDetails = chkProduceReceiptDetails->isChecked();
    // An empty account stands for both no stored card and "<New Card>".
    APayment.XCAccountID = cbxAccounts->isHidden() ? QString() : cbxAccounts->AsValue();
}

Currency TKalmoraPaymentDialogForm::AmountDue(int AIncidentID, int APartyID)
{
    // The server works out the amount for the fees kept in FTransactionFees, so those must be set
    // before the first call.
    return VarToCurrency(CallFunc(KalmoraPaymentDialogLocal::Operation, QStringLiteral("PartyIncidentAmountDue"),
                                  {AIncidentID, FTransactionFees, APartyID}));
}

void TKalmoraPaymentDialogForm::SetTitle(const QString &AName)
{
    lblTitle->setText(KalmoraPaymentDialogLocal::Title.arg(AName));
}

QString TKalmoraPaymentDialogForm::ShortDateFormat() const
{
    return FormatSettings().ShortDateFormat;
}

void TKalmoraPaymentDialogForm::HideHint()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

QStringList TKalmoraPaymentDialogForm::LookupLines(const QString &AFunc, const QVariantList &Args)
{
    return KalmoraLookupLines(CallFunc(KalmoraPaymentDialogLocal::Lookup, AFunc, Args));
}
