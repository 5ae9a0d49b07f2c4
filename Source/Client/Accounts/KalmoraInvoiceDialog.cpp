/*
 * Collects the choices for producing client invoices: incident and party, which activities to
 * include, the invoice date, the sources of the services and a note. The constructor builds the
 * groups and then hooks the handlers, which keep radio buttons and date fields in step. FUpdating
 * is raised while code fills the controls, so the handlers don't take those writes for user input.
 * Choosing a party can load its invoice style, and the resulting FInvoiceGroup decides which date
 * options are open. OK closes the dialog once CheckInput passes; after that ReadResult or
 * ReadDates hands the choices to the caller.
 */
#include "Accounts/KalmoraInvoiceDialog.h"

#include "Shell/KalmoraFormText.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraInvoiceDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

} // namespace KalmoraInvoiceDialogLocal

// FToday is taken once, so the captions and the dates returned later agree even if the dialog
// stays open past midnight. The groups must be built before HookChangeHandlers, which dereferences
// their controls.
TKalmoraProduceInvoiceDialogForm::TKalmoraProduceInvoiceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FToday(QDate::currentDate())
{
    setObjectName(QStringLiteral("KalmoraProduceInvoiceDialogForm"));
    setWindowTitle(QStringLiteral("Produce Client Invoices"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Produce Invoices For"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    root->addLayout(body);
    body->addWidget(BuildInvoiceToGroup());
    body->addWidget(BuildActivityDatesGroup());
    body->addWidget(BuildInvoiceDateGroup());
    body->addWidget(BuildSourcesGroup());
    body->addWidget(BuildNoteGroup());
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    resize(560, 640);
    HookChangeHandlers();
}

QGroupBox *TKalmoraProduceInvoiceDialogForm::BuildInvoiceToGroup()
{
    using namespace KalmoraInvoiceDialogLocal;
    auto *invoiceTo = new QGroupBox(QStringLiteral("Invoice to"), this);
    auto *toGrid = new QGridLayout(invoiceTo);
    lblIncidents = new QLabel(QStringLiteral(" Incidents"), invoiceTo);
    // The boxes are created with the form as parent, but adding them to the grid layout moves them
    // into the group box, which then owns them.
    cbxIncidents = Named(new TKComboBox(this), "cbxIncidents");
    lblParties = new QLabel(QStringLiteral(" Invoice to"), invoiceTo);
    cbxParties = Named(new TKComboBox(this), "cbxParties");
    lblInvoiceStyles = new QLabel(QStringLiteral("Invoice style:"), invoiceTo);
    cbxInvoiceStyles = Named(new TKComboBox(this), "cbxInvoiceStyles");
    toGrid->addWidget(lblIncidents, 0, 0);
    toGrid->addWidget(cbxIncidents, 0, 1);
    toGrid->addWidget(lblParties, 1, 0);
    toGrid->addWidget(cbxParties, 1, 1);
    toGrid->addWidget(lblInvoiceStyles, 2, 0);
    toGrid->addWidget(cbxInvoiceStyles, 2, 1);
    // The style row starts hidden; code that wants it has to show the label and the box together.
    lblInvoiceStyles->hide();
    cbxInvoiceStyles->hide();
    // The list items are painted here by DrawMarkedListItem, and Handled tells the box not to
    // paint them itself.
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        DrawMarkedListItem(*cbxIncidents->Items(), ACanvas, ARect, Selected, Index);
        Handled = true;
    };
    return invoiceTo;
}

QGroupBox *TKalmoraProduceInvoiceDialogForm::BuildActivityDatesGroup()
{
    using namespace KalmoraInvoiceDialogLocal;
    auto *activity = new QGroupBox(QStringLiteral("Activity Dates"), this);
    auto *actGrid = new QGridLayout(activity);
    // These four radio buttons share one parent, so Qt makes them exclude each other. The invoice
    // date buttons sit in another group box and form a separate choice.
    rbxAllActivityDates =
        Named(new QRadioButton(QStringLiteral("Produce invoices for all/selected activities that are not yet invoiced"),
                               activity),
              "rbxAllActivityDates");
    rbxActivityDateEndOfLastMonth =
        Named(new QRadioButton(LastMonthCaption(FToday), activity), "rbxActivityDateEndOfLastMonth");
    rbxOccurringBetween =
        Named(new QRadioButton(QStringLiteral("Only produce invoices for activities occurring between"), activity),
              "rbxOccurringBetween");
    edtOccurringStartDate = Named(new TKCalendarEdit(this), "edtOccurringStartDate");
    edtOccurringEndDate = Named(new TKCalendarEdit(this), "edtOccurringEndDate");
    rbxEnteredBetween =
        Named(new QRadioButton(QStringLiteral("Only produce invoices for activities entered between"), activity),
              "rbxEnteredBetween");
    edtEnteredStartDate = Named(new TKCalendarEdit(this), "edtEnteredStartDate");
    edtEnteredEndDate = Named(new TKCalendarEdit(this), "edtEnteredEndDate");
    actGrid->addWidget(rbxAllActivityDates, 0, 0, 1, 4);
    actGrid->addWidget(rbxActivityDateEndOfLastMonth, 1, 0, 1, 4);
    actGrid->addWidget(rbxOccurringBetween, 2, 0);
    actGrid->addWidget(edtOccurringStartDate, 2, 1);
    actGrid->addWidget(new QLabel(QStringLiteral("and"), activity), 2, 2);
    actGrid->addWidget(edtOccurringEndDate, 2, 3);
    actGrid->addWidget(rbxEnteredBetween, 3, 0);
    actGrid->addWidget(edtEnteredStartDate, 3, 1);
    actGrid->addWidget(new QLabel(QStringLiteral("and"), activity), 3, 2);
    actGrid->addWidget(edtEnteredEndDate, 3, 3);
    // This is the starting choice, and ReadDates reports it as option 0. The handlers aren't
    // hooked yet, so nothing reacts to it.
    rbxAllActivityDates->setChecked(true);
    return activity;
}

QGroupBox *TKalmoraProduceInvoiceDialogForm::BuildInvoiceDateGroup()
{
    using namespace KalmoraInvoiceDialogLocal;
    auto *invoiceDate = new QGroupBox(QStringLiteral("Invoice Date"), this);
    auto *dateGrid = new QGridLayout(invoiceDate);
    // The caption carries the date held in FToday, the same one ReadDates returns for this choice.
    rbxInvoiceDateToday = Named(new QRadioButton(TodayCaption(FToday), invoiceDate), "rbxInvoiceDateToday");
    rbxInvoiceDate = Named(new QRadioButton(QStringLiteral("Produce invoice as of"), invoiceDate), "rbxInvoiceDate");
    edtInvoiceDate = Named(new TKCalendarEdit(this), "edtInvoiceDate");
    dateGrid->addWidget(rbxInvoiceDateToday, 0, 0, 1, 2);
    dateGrid->addWidget(rbxInvoiceDate, 1, 0);
    dateGrid->addWidget(edtInvoiceDate, 1, 1);
    rbxInvoiceDateToday->setChecked(true);
    return invoiceDate;

}

// Where the services come from.
QGroupBox *TKalmoraProduceInvoiceDialogForm::BuildSourcesGroup()
{
    using namespace KalmoraInvoiceDialogLocal;
    auto *sources = new QGroupBox(QStringLiteral("Treating Providers/Divisions/Locations/Fee Types"), this);
    auto *srcGrid = new QGridLayout(sources);
    cbxProviders = Named(new TKComboBox(this), "cbxProviders");
    cbxDivisions = Named(new TKComboBox(this), "cbxDivisions");
    cbxLocations = Named(new TKComboBox(this), "cbxLocations");
    cbxServiceLocations = Named(new TKComboBox(this), "cbxServiceLocations");
    cbxFeeTypes = Named(new TKComboBox(this), "cbxFeeTypes");
    lblLocations = new QLabel(QStringLiteral(" Invoice services from location"), sources);
    lblServiceLocations = new QLabel(QStringLiteral(" Invoice from service location"), sources);
    srcGrid->addWidget(new QLabel(QStringLiteral(" Treating Provider"), sources), 0, 0);
    srcGrid->addWidget(cbxProviders, 0, 1);
    srcGrid->addWidget(new QLabel(QStringLiteral(" Invoice services from division"), sources), 1, 0);
    srcGrid->addWidget(cbxDivisions, 1, 1);
    srcGrid->addWidget(lblLocations, 2, 0);
    srcGrid->addWidget(cbxLocations, 2, 1);
    srcGrid->addWidget(lblServiceLocations, 3, 0);
    srcGrid->addWidget(cbxServiceLocations, 3, 1);
    srcGrid->addWidget(new QLabel(QStringLiteral(" Fee type"), sources), 4, 0);
    srcGrid->addWidget(cbxFeeTypes, 4, 1);
    // The service location row is hidden at first, like the invoice style row; its label and box
    // belong together.
    lblServiceLocations->hide();
    cbxServiceLocations->hide();
    return sources;

}

QGroupBox *TKalmoraProduceInvoiceDialogForm::BuildNoteGroup()
{
    auto *note = new QGroupBox(QStringLiteral("Invoice Note"), this);
    auto *noteBox = new QVBoxLayout(note);
    memNote = new QPlainTextEdit(note);
    memNote->setObjectName(QStringLiteral("memNote"));
    memNote->setFixedHeight(60);
    noteBox->addWidget(memNote);
    return note;

}

// Change handlers: none acts while the dialog fills itself.
void TKalmoraProduceInvoiceDialogForm::HookChangeHandlers()
{
    // Shared by the two choices that need no typed dates: both ranges are emptied so no leftover
    // dates stay beside an unused option.
    const auto clearAll = [this] {
        if (FUpdating)
            return;
        HideHint();
        ClearRangeDates(true, true);
    };
    connect(rbxAllActivityDates, &QRadioButton::clicked, this, clearAll);
    connect(rbxActivityDateEndOfLastMonth, &QRadioButton::clicked, this, clearAll);
    // Reacts to clicked, which setChecked does not emit, so selecting the button from code leaves
    // the focus alone.
    connect(rbxOccurringBetween, &QRadioButton::clicked, this, [this] {
        if (FUpdating)
            return;
        HideHint();
        // The fields must be enabled before the focus is set below, because a disabled widget
        // can't take it.
        edtOccurringStartDate->setEnabled(rbxOccurringBetween->isChecked());
        edtOccurringEndDate->setEnabled(rbxOccurringBetween->isChecked());
        ClearRangeDates(false, true);
        edtOccurringStartDate->setFocus();
    });
    connect(rbxEnteredBetween, &QRadioButton::clicked, this, [this] {
        if (FUpdating)
            return;
        HideHint();
        edtEnteredStartDate->setEnabled(rbxEnteredBetween->isChecked());
        edtEnteredEndDate->setEnabled(rbxEnteredBetween->isChecked());
        // The arguments are the mirror of the handler above: here the occurring range is emptied
        // and the entered range kept.
        ClearRangeDates(true, false);
        edtEnteredStartDate->setFocus();
    });
    // Start and end share one handler, since a change in either means the user wants that range.
    edtOccurringStartDate->OnChange = [this](QObject *) { OccurringDateChange(); };
    edtOccurringEndDate->OnChange = [this](QObject *) { OccurringDateChange(); };
    edtEnteredStartDate->OnChange = [this](QObject *) { EnteredDateChange(); };
    edtEnteredEndDate->OnChange = [this](QObject *) { EnteredDateChange(); };
    edtInvoiceDate->OnChange = [this](QObject *) {
        if (FUpdating)
            return;
        HideHint();
        // Typing a date implies the "as of" choice, so the user needn't click the button first.
        // ReadDates would otherwise ignore the typed date in favour of today's.
        rbxInvoiceDate->setChecked(true);
    };
    connect(rbxInvoiceDate, &QRadioButton::clicked, this, [this] {
        if (FUpdating)
            return;
        HideHint();
        edtInvoiceDate->setFocus();
    });
    connect(rbxInvoiceDateToday, &QRadioButton::clicked, this, [this] {
        if (!FUpdating)
            HideHint();
    });
    // In these boxes a change has no follow-up; it just takes down a warning that may no longer
    // apply.
    for (TKComboBox *b : {cbxProviders, cbxDivisions, cbxLocations, cbxServiceLocations, cbxFeeTypes, cbxInvoiceStyles})
        b->OnChange = [this](QObject *) {
            if (!FUpdating)
                HideHint();
        };
    // The flag is tested here and not left to cbxIncidentsChange, so filling the box from code
    // doesn't set off the follow-up work.
    cbxIncidents->OnChange = [this](QObject *) {
        if (FUpdating)
            return;
        HideHint();
        cbxIncidentsChange();
    };
    cbxParties->OnChange = [this](QObject *) {
        if (FUpdating)
            return;
        HideHint();
        cbxPartiesChange();
    };
}

TKalmoraProduceInvoiceDialogForm::~TKalmoraProduceInvoiceDialogForm() = default;

QString TKalmoraProduceInvoiceDialogForm::LastMonthCaption(const QDate &AToday)
{
    // The first of this month minus one day gives the last day of the previous month, whatever its
    // length: 15 March 2024 gives 29 February 2024, and a date in January gives 31 December of the
    // year before. The C locale keeps the month name in English on every system.
    const QDate last = QDate(AToday.year(), AToday.month(), 1).addDays(-1);
    return QStringLiteral("Produce invoices for all activities up to the end of last month (%1)")
        .arg(QLocale::c().toString(last, QStringLiteral("MMMM dd,yyyy")));
}

QString TKalmoraProduceInvoiceDialogForm::TodayCaption(const QDate &AToday)
{
    return QStringLiteral("Produce invoice as of today's date (%1)")
        .arg(QLocale::c().toString(AToday, QStringLiteral("MMMM dd, yyyy")));
}

QDateTime TKalmoraProduceInvoiceDialogForm::EndOfLastMonth(const QDate &AToday)
{
    // The time is the last millisecond of the day, so activities during that final day fall inside
    // the limit. Dates typed by the user come back with midnight instead.
    return QDateTime(QDate(AToday.year(), AToday.month(), 1).addDays(-1), QTime(23, 59, 59, 999));
}

// The captions hold the date as text, so code that changes FToday must call this to keep them
// true.
void TKalmoraProduceInvoiceDialogForm::SetDateCaptions()
{
    rbxActivityDateEndOfLastMonth->setText(LastMonthCaption(FToday));
    rbxInvoiceDateToday->setText(TodayCaption(FToday));
}

void TKalmoraProduceInvoiceDialogForm::SetPartyTitle()
{
    // With no party chosen the title falls back to the bare "Produce Invoices" and does not end in
    // an empty name.
    const QString party = cbxParties->AsText();
    lblTitle->setText(party.isEmpty() ? QStringLiteral("Produce Invoices")
                                      : QStringLiteral("Produce Invoices for %1").arg(party));
}

void TKalmoraProduceInvoiceDialogForm::ShowNothingToInvoice(const QString &ATitle)
{
    // The message is shown through the custom resources; without them the call returns quietly,
    // and callers must rely on their own return value.
    if (!KalmoraCustomResources)
        return;
    KalmoraCustomResources->ShowMessage(
        mtWarning, ATitle, QStringLiteral("Nothing to invoice!"),
        QStringLiteral("Possible Reason(s):\r\n\r\n"
                       "1) No incident(s) for selected client(s), or\r\n"
                       "2) No service(s) for client incident(s), or\r\n"
                       "3) All services have already been invoiced, or\r\n"
                       "4) Incident(s) can not be invoiced, or\r\n"
                       "5) Service(s) can not be invoiced from client screen, or\r\n"
                       "6) You don't have the permission to invoice the service(s), or\r\n"
                       "7) Services have incompleted daily note(s).\r\n"
                       "8) Invoice Date must be equal to or greater than the Service Date(s)."));
}

// Fills the incident box for one client and tries to select the given incident. False means the
// client has no incidents and the user has been told so. True promises a filled list, not a
// selection: if AIncidentID isn't in it, the box is left empty and CheckInput will ask for an
// incident.
bool TKalmoraProduceInvoiceDialogForm::LoadClientIncidents(int AClientID, int AIncidentID)
{
    TStringList incidents;
    incidents.AddStrings(LookupLines(QStringLiteral("ClientIncidents"),
                                     {AClientID, -1, -1, FormatSettings().ShortDateFormat}));
    StripItemMarkers(incidents);
    if (incidents.Count() == 0) {
        // The flag is dropped before the message goes up, so the handlers act again from here on.
        // On the successful path it stays as the caller had it.
        FUpdating = false;
        ShowNothingToInvoice(QStringLiteral("Validating..."));
        return false;
    }
    cbxIncidents->ClearValue();
    cbxIncidents->SetItems(incidents);
    SelectValue(cbxIncidents, AIncidentID);
    return true;
}

QStringList TKalmoraProduceInvoiceDialogForm::LookupLines(const QString &AFunc, const QVariantList &Args)
{
    return KalmoraLookupLines(CallFunc(KalmoraInvoiceDialogLocal::Lookup, AFunc, Args));
}

// Replaces the items of a box and leaves it with no selection, so callers select a value
// afterwards. An optional first line stands for "all" and has the form caption=value.
void TKalmoraProduceInvoiceDialogForm::FillCombo(TKComboBox *ABox, const QStringList &ALines, const QString &AAllLine)
{
    QStringList items = ALines;
    if (!AAllLine.isEmpty())
        items.prepend(AAllLine);
    // The old value is cleared before the list changes, so it can't linger over items it doesn't
    // belong to.
    ABox->ClearValue();
    ABox->SetItems(items);
}

int TKalmoraProduceInvoiceDialogForm::SelectedValue(const TKComboBox *ABox)
{
    return KalmoraComboValue(ABox);
}

// Selects the item whose value part equals AValue. The comparison is between texts after trimming:
// for -1 the line "All Providers=-1" matches through its "-1", while a value written "07" would
// not match 7. The first match wins; without one the box is cleared and false is returned.
bool TKalmoraProduceInvoiceDialogForm::SelectValue(TKComboBox *ABox, int AValue)
{
    for (int i = 0; i < ABox->Items()->Count(); ++i)
        if (TKCustomComboBox::ValuePart(ABox->Items()->Strings(i)).trimmed() == QString::number(AValue)) {
            ABox->SetItemIndex(i);
            return true;
        }
    ABox->ClearValue();
    return false;
}

void TKalmoraProduceInvoiceDialogForm::FillProvidersAndFeeTypes()
{
    // The lookup is given the logged-in user's ID, or -1 when there is none.
    FillCombo(cbxProviders, LookupLines(QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1}),
              QStringLiteral("All Providers=-1"));
    // FillCombo has just cleared the box, so the added "all" line is selected by its value -1, and
    // that is the starting choice. The fee types below are treated the same way.
    SelectValue(cbxProviders, -1);
    FillCombo(cbxFeeTypes, LookupLines(QStringLiteral("FeeType"), {}), QStringLiteral("All Fee Types=-1"));
    SelectValue(cbxFeeTypes, -1);
}

QString TKalmoraProduceInvoiceDialogForm::NoteText() const
{
    return memNote->toPlainText();
}

// Sets the date options to suit the party's invoice style. Group 1 forces the occurring range; any
// other group makes all activities the choice and may close the other options. ARestrictToServices
// says whether the fees in FTransactionFees count for that.
void TKalmoraProduceInvoiceDialogForm::ApplyPartyInvoiceStyle(int APartyID, bool ARestrictToServices)
{
    // Starts from group 0, which also stands when the party has no style, the style is unknown or
    // its class has no Group function. A party ID of 0 or less skips the query and gets the
    // ordinary options.
    FInvoiceGroup = 0;
    if (APartyID > 0) {
        std::unique_ptr<TDataSet> style(OpenQuery(KalmoraInvoiceDialogLocal::Lookup, QStringLiteral("PARTY_INVOICESTYLE"),
                                                  {QStringLiteral("PartyID")}, {APartyID}));
        // If the query fails, the radio buttons and dates stay as they were, though the group has
        // already gone back to 0.
        if (!style)
            return;
        if (!style->IsEmpty())
            if (const TKalmoraInvoiceStyleClass *c =
                    FindInvoiceStyleClass(style->FieldByName(QStringLiteral("INVOICESTYLE_ID"))->AsInteger()))
                FInvoiceGroup = c->Group ? c->Group() : 0;
    }
    // The writes below must not count as user input: a date change seen by the handlers would
    // select its own range and undo the choice made here.
    TFlagScope updating(FUpdating);
    if (FInvoiceGroup == 1) {
        // These styles bill by service dates: a range is required.
        rbxAllActivityDates->setEnabled(false);
        // With the other three disabled, the occurring range is the one option left, and
        // CheckInput insists on both its dates.
        rbxActivityDateEndOfLastMonth->setEnabled(false);
        rbxOccurringBetween->setEnabled(true);
        rbxOccurringBetween->setChecked(true);
        rbxEnteredBetween->setEnabled(false);
    } else {
        // When the restriction applies and certain fees were picked, the invoice covers just
        // those, so the date limits are closed and "all/selected" remains. With no fees picked, or
        // no restriction, all four options are open.
        const bool ranges = !ARestrictToServices || FTransactionFees.isEmpty();
        rbxAllActivityDates->setEnabled(true);
        rbxAllActivityDates->setChecked(true);
        rbxActivityDateEndOfLastMonth->setEnabled(ranges);
        rbxOccurringBetween->setEnabled(ranges);
        rbxEnteredBetween->setEnabled(ranges);
    }
    // Old dates go whatever the group. The enabling comes after the radio buttons are set, because
    // SetRangeEnabled reads their state.
    ClearRangeDates(true, true);
    SetRangeEnabled();
}

void TKalmoraProduceInvoiceDialogForm::ClearRangeDates(bool AOccurring, bool AEntered)
{
    // The method raises the flag itself because the click handlers call it without one. Otherwise
    // emptying the entered dates could run EnteredDateChange, which would select that option and
    // wipe the occurring dates.
    TFlagScope updating(FUpdating);
    if (AOccurring) {
        edtOccurringStartDate->SetAsValue(QString());
        edtOccurringEndDate->SetAsValue(QString());
    }
    if (AEntered) {
        edtEnteredStartDate->SetAsValue(QString());
        edtEnteredEndDate->SetAsValue(QString());
    }
}

// Makes the date fields follow the radio buttons. It must be called after code checks a button,
// since setChecked doesn't emit the clicked signal that the handlers use.
void TKalmoraProduceInvoiceDialogForm::SetRangeEnabled()
{
    edtOccurringStartDate->setEnabled(rbxOccurringBetween->isChecked());
    edtOccurringEndDate->setEnabled(rbxOccurringBetween->isChecked());
    edtEnteredStartDate->setEnabled(rbxEnteredBetween->isChecked());
    edtEnteredEndDate->setEnabled(rbxEnteredBetween->isChecked());
}

// A date typed into either occurring field selects that option and empties the entered range, so a
// single range holds dates at a time. Because setChecked emits no clicked signal, the focus stays
// in the field being edited and doesn't jump to the start date.
void TKalmoraProduceInvoiceDialogForm::OccurringDateChange()
{
    if (FUpdating)
        return;
    HideHint();
    // The early return above has to come before this scope, or the method would see its own flag
    // and do nothing.
    TFlagScope updating(FUpdating);
    rbxOccurringBetween->setChecked(true);
    ClearRangeDates(false, true);
}

void TKalmoraProduceInvoiceDialogForm::EnteredDateChange()
{
    if (FUpdating)
        return;
    HideHint();
    // The same steps as for the occurring dates, with the two ranges swapped.
    TFlagScope updating(FUpdating);
    rbxEnteredBetween->setChecked(true);
    ClearRangeDates(true, false);
}

// Updates the title and the date options for the newly chosen party. Without a value nothing
// changes, and an ID of 0 or less changes the title but keeps the present style and date options.
void TKalmoraProduceInvoiceDialogForm::cbxPartiesChange()
{
    if (!cbxParties->ValueExists())
        return;
    TFlagScope updating(FUpdating);
    SetPartyTitle();
    const int party = SelectedValue(cbxParties);
    // Passing true lets fees already picked in FTransactionFees close the date limits.
    if (party > 0)
        ApplyPartyInvoiceStyle(party, true);
}

void TKalmoraProduceInvoiceDialogForm::ShowWarningAt(QWidget *AControl, const QString &AMessage)
{
    // The control and text are remembered even when no hint can be shown; HideHint uses them to
    // tell whether a warning is pending.
    FHintControl = AControl;
    FHintText = AMessage;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
    else if (AControl && AControl->isVisible())
        AControl->setFocus();
}

// Takes down the last warning. The handlers call this on nearly every change, so it returns at
// once when nothing was recorded, and the shared message isn't hidden for no reason.
void TKalmoraProduceInvoiceDialogForm::HideHint()
{
    if (!FHintControl && FHintText.isEmpty())
        return;
    FHintControl = nullptr;
    FHintText.clear();
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

// Checks the input in a fixed order and stops at the first gap, so the user sees one warning at a
// time, placed at the control to fill in.
bool TKalmoraProduceInvoiceDialogForm::CheckInput()
{
    // A disabled incident box means no incident has to be chosen here. When it is enabled, a party
    // is required as well, even if the party box itself is disabled.
    if (cbxIncidents->isEnabled()) {
        if (!cbxIncidents->ValueExists()) {
            ShowWarningAt(cbxIncidents, QStringLiteral("Incident is missing."));
            return false;
        }
        if (!cbxParties->ValueExists()) {
            ShowWarningAt(cbxParties, QStringLiteral("Invoice party is missing."));
            return false;
        }
    }
    // Covers the case where the incident box is disabled but a party can still be chosen.
    if (cbxParties->isEnabled() && !cbxParties->ValueExists()) {
        ShowWarningAt(cbxParties, QStringLiteral("Invoice party is missing."));
        return false;
    }
    if (rbxInvoiceDate->isChecked() && !edtInvoiceDate->AsDate().isValid()) {
        ShowWarningAt(edtInvoiceDate, QStringLiteral("Invoice date is missing."));
        return false;
    }
    // Start is looked at before end, so if both are empty the warning lands on the start date. An
    // empty field shows up as an invalid date.
    const auto range = [this](TKCalendarEdit *AStart, TKCalendarEdit *AEnd) {
        if (!AStart->AsDate().isValid()) {
            ShowWarningAt(AStart, QStringLiteral("Start date is missing."));
            return false;
        }
        if (!AEnd->AsDate().isValid()) {
            ShowWarningAt(AEnd, QStringLiteral("End date is missing."));
            return false;
        }
        return true;
    };
    // Group 1 needs the range whichever button is checked, in line with the option
    // ApplyPartyInvoiceStyle forces.
    if ((FInvoiceGroup == 1 || rbxOccurringBetween->isChecked())
        && !range(edtOccurringStartDate, edtOccurringEndDate))
        return false;
    if (rbxEnteredBetween->isChecked() && !range(edtEnteredStartDate, edtEnteredEndDate))
        return false;
    return true;
}

// The result is set after CheckInput passes; otherwise the dialog stays open with the warning
// showing.
void TKalmoraProduceInvoiceDialogForm::btnOKClick()
{
    if (btnOK->isEnabled() && CheckInput())
        SetModalResult(mrOk);
}

// Copies the choices into the caller's variables. It checks nothing, so it is meant to be read
// after the dialog closed with OK. For provider and fee type, -1 is the "all" line that
// FillProvidersAndFeeTypes adds.
void TKalmoraProduceInvoiceDialogForm::ReadResult(int &DivisionID, int &ProviderID, int &FeeTypeID, int &DateOption,
                                                  QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate,
                                                  QString &InvoiceNote) const
{
    DivisionID = SelectedValue(cbxDivisions);
    ProviderID = SelectedValue(cbxProviders);
    FeeTypeID = SelectedValue(cbxFeeTypes);
    ReadDates(DateOption, StartDate, EndDate, InvoiceDate);
    InvoiceNote = NoteText();
}

// Turns the radio buttons into an option number: 0 for all, 1 up to the end of last month, 2 for
// the occurring range, 3 for the entered range. With FToday at 15 March 2024, option 1 gives no
// start date and an end of 29 February 2024, 23:59:59.999.
void TKalmoraProduceInvoiceDialogForm::ReadDates(int &DateOption, QDateTime &StartDate, QDateTime &EndDate,
                                                 QDateTime &InvoiceDate) const
{
    // Typed dates become midnight at the start of that day, and an empty field becomes a null
    // QDateTime, which the caller can test with isValid.
    const auto at = [](TKCalendarEdit *AEdit) {
        const QDate d = AEdit->AsDate();
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    };
    // The outputs are reset first, so values left in the caller's variables don't survive for
    // options that set no start or end.
    DateOption = 0;
    StartDate = QDateTime();
    EndDate = QDateTime();
    if (rbxActivityDateEndOfLastMonth->isChecked()) {
        DateOption = 1;
        EndDate = EndOfLastMonth(FToday);
    } else if (rbxOccurringBetween->isChecked()) {
        DateOption = 2;
        StartDate = at(edtOccurringStartDate);
        EndDate = at(edtOccurringEndDate);
    } else if (rbxEnteredBetween->isChecked()) {
        DateOption = 3;
        StartDate = at(edtEnteredStartDate);
        EndDate = at(edtEnteredEndDate);
    }
    // Today's choice uses the stored FToday and not the clock, so the result matches the date
    // shown in the caption.
    InvoiceDate = rbxInvoiceDateToday->isChecked() ? QDateTime(FToday, QTime(0, 0)) : at(edtInvoiceDate);
}
