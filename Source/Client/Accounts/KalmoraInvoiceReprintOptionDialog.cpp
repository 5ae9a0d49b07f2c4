/*
 * Asks which invoices to reprint, by invoice date or by invoice number, and hands the choice back
 * through reference parameters. The constructor builds the controls and hooks both ranges to
 * change handlers, which keep them exclusive and switch the OK button. Execute then fills the two
 * combos from lookup calls, presets the dates, runs the dialog modally and turns the controls into
 * results. FUpdating is shared by the handlers and Execute: while it is set, changes made by code
 * are not taken for user input.
 */
#include "Accounts/KalmoraInvoiceReprintOptionDialog.h"

#include "Shell/KalmoraFormText.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>


TKalmoraInvoiceReprintOptionDialogForm::TKalmoraInvoiceReprintOptionDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraInvoiceReprintOptionDialogForm"));
    setWindowTitle(QStringLiteral("Invoice Reprint Option"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    AddDialogTitleStrip(this, root, QStringLiteral("Invoice Reprint Options"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    root->addLayout(body);

    // Lays out one captioned "From ... to ..." box; the calls below add the boxes to the body in
    // the order they should appear.
    const auto range = [&](const QString &ACaption, QWidget *AFrom, QWidget *ATo) {
        auto *box = new QGroupBox(ACaption, this);
        auto *row = new QHBoxLayout(box);
        row->addWidget(new QLabel(QStringLiteral("From"), box));
        row->addWidget(AFrom);
        row->addWidget(new QLabel(QStringLiteral("to"), box));
        row->addWidget(ATo);
        body->addWidget(box);
    };
    edtStartDate = new TKCalendarEdit(this);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    edtEndDate = new TKCalendarEdit(this);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    range(QStringLiteral("Invoice Date Range"), edtStartDate, edtEndDate);
    // Invoice numbers are whole and not negative, so both edits take no decimals and no minus
    // sign.
    const auto number = [this](const char *AName) {
        auto *e = new TKNumericEdit(this);
        e->setObjectName(QString::fromLatin1(AName));
        e->SetPrecision(0);
        e->SetAllowNegative(false);
        e->SetDisplayFormat(QStringLiteral("%0.0f"));
        return e;
    };
    edtFromInvoice = number("edtFromInvoice");
    edtToInvoice = number("edtToInvoice");
    range(QStringLiteral("Invoice Number Range"), edtFromInvoice, edtToInvoice);

    auto *where = new QGroupBox(QStringLiteral("Invoice Location/Division"), this);
    auto *grid = new QGridLayout(where);
    cbxDivisions = new TKComboBox(where);
    cbxDivisions->setObjectName(QStringLiteral("cbxDivisions"));
    cbxLocations = new TKComboBox(where);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    grid->addWidget(new QLabel(QStringLiteral("Division"), where), 0, 0);
    grid->addWidget(cbxDivisions, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Location"), where), 1, 0);
    grid->addWidget(cbxLocations, 1, 1);
    body->addWidget(where);

    rbxOrderByInvoiceNumber = new QRadioButton(QStringLiteral(" Sort by Invoice#"), this);
    rbxOrderByInvoiceNumber->setObjectName(QStringLiteral("rbxOrderByInvoiceNumber"));
    rbxOrderByName = new QRadioButton(QStringLiteral(" Sort by Name, Invoice#"), this);
    rbxOrderByName->setObjectName(QStringLiteral("rbxOrderByName"));
    rbxOrderByInvoiceNumber->setChecked(true);
    body->addWidget(rbxOrderByInvoiceNumber);
    body->addWidget(rbxOrderByName);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    CloseOnOK(this, btnOK);
    // Hooked after btnOK is assigned, because both handlers switch that button.
    edtFromInvoice->OnChange = [this](QObject *) { InvoiceNumberChange(edtFromInvoice); };
    edtToInvoice->OnChange = [this](QObject *) { InvoiceNumberChange(edtToInvoice); };
    edtStartDate->OnChange = [this](QObject *) { DateChange(edtStartDate); };
    edtEndDate->OnChange = [this](QObject *) { DateChange(edtEndDate); };
    resize(420, 360);
}

bool TKalmoraInvoiceReprintOptionDialogForm::HasNumbers() const
{
    // One filled end is enough, so an open range such as "from 100" counts as numbers.
    return !edtFromInvoice->AsValue().isEmpty() || !edtToInvoice->AsValue().isEmpty();
}

bool TKalmoraInvoiceReprintOptionDialogForm::HasDates() const
{
    return edtStartDate->AsDate().isValid() || edtEndDate->AsDate().isValid();
}

void TKalmoraInvoiceReprintOptionDialogForm::InvoiceNumberChange(TKNumericEdit *AEdit)
{
    // Skips changes made by DateChange or Execute, which set FUpdating around their own writes.
    if (FUpdating)
        return;
    // Only a filled number empties the dates. Clearing a number leaves the other range alone, so
    // deleting text does not cost the user anything else.
    if (!AEdit->AsValue().isEmpty()) {
        FUpdating = true;
        edtStartDate->SetAsValue(QString());
        edtEndDate->SetAsValue(QString());
        FUpdating = false;
    }
    // Emptying the last filled field turns OK off, so the dialog cannot be confirmed without a
    // range.
    btnOK->setEnabled(HasNumbers() || HasDates());
}

void TKalmoraInvoiceReprintOptionDialogForm::DateChange(TKCalendarEdit *AEdit)
{
    if (FUpdating)
        return;
    // Mirror of InvoiceNumberChange: a date that is filled in empties both numbers, with the flag
    // held so that this does not call back into the other handler.
    if (!AEdit->AsValue().isEmpty()) {
        FUpdating = true;
        edtFromInvoice->SetAsValue(QString());
        edtToInvoice->SetAsValue(QString());
        FUpdating = false;
    }
    btnOK->setEnabled(HasNumbers() || HasDates());
}

bool TKalmoraInvoiceReprintOptionDialogForm::Execute(int &SearchMode, QDate &StartDate, QDate &EndDate,
                                                     int &FromInvoice, int &ToInvoice, int &DivisionID,
                                                     int &LocationID, bool &OrderByInvoiceNumber)
{
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    QStringList locations = KalmoraLookupLines(CallFunc(lookup, QStringLiteral("UserLocations"), {KalmoraActionRights::ReproduceInvoices}));
    // The "all" line is offered only when there is a choice; a single location stands alone.
    if (locations.size() > 1)
        locations.prepend(QStringLiteral("All Locations=-1"));
    cbxLocations->SetItems(locations);
    QStringList divisions = KalmoraLookupLines(CallFunc(lookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}));
    const bool allDivisions = divisions.size() > 1;
    if (allDivisions)
        divisions.prepend(QStringLiteral("All Divisions=-1"));
    cbxDivisions->SetItems(divisions);
    if (allDivisions)
        cbxDivisions->SetItemIndex(0);
    bool located = false;
    // Looks for the line whose value part equals the wanted id: with LocationID 7, a line "Main=7"
    // is selected. The comparison is on text, and the loop ends at the first match.
    if (LocationID > 0)
        for (int i = 0; i < cbxLocations->Items()->Count() && !located; ++i)
            if (TKCustomComboBox::ValuePart(cbxLocations->Items()->Strings(i)).trimmed() == QString::number(LocationID)) {
                cbxLocations->SetItemIndex(i);
                located = true;
            }
    // Falls back to the first line when no id was given or the user's locations do not include it.
    // That line is "All Locations" if there are several, otherwise the only location.
    if (!located && cbxLocations->Items()->Count() > 0)
        cbxLocations->SetItemIndex(0);
    // Presets today as both ends of the date range. The flag keeps the handlers out, so OK has to
    // be enabled by hand afterwards.
    FUpdating = true;
    edtStartDate->SetAsDate(QDate::currentDate());
    edtEndDate->SetAsDate(QDate::currentDate());
    edtFromInvoice->SetAsValue(QString());
    edtToInvoice->SetAsValue(QString());
    FUpdating = false;
    btnOK->setEnabled(true);
    // Deferred until events are processed again, by which time ShowModal has been entered and the
    // edit can take the focus.
    QTimer::singleShot(0, edtStartDate, [this] { edtStartDate->setFocus(); });

    const bool ok = ShowModal() == mrOk;
    // The results are reset before the answer is looked at, so a cancelled dialog leaves no old
    // range with the caller. On OK just one range is filled below and the other keeps these empty
    // values.
    StartDate = QDate();
    EndDate = QDate();
    FromInvoice = 0;
    ToInvoice = 0;
    SearchMode = -1;
    OrderByInvoiceNumber = true;
    if (!ok)
        return false;
    OrderByInvoiceNumber = rbxOrderByInvoiceNumber->isChecked();
    // Dates are tested first, though the handlers let only one range be filled. One valid date is
    // enough; the other may come back as an invalid QDate.
    if (HasDates()) {
        SearchMode = 0;
        StartDate = edtStartDate->AsDate();
        EndDate = edtEndDate->AsDate();
    } else if (HasNumbers()) {
        SearchMode = 1;
        // An empty end stays 0: from 100 with nothing in "to" returns 100 and 0.
        if (!edtFromInvoice->AsValue().isEmpty())
            FromInvoice = edtFromInvoice->AsInteger();
        if (!edtToInvoice->AsValue().isEmpty())
            ToInvoice = edtToInvoice->AsInteger();
    }
    // Both "all" lines carry the value -1, which is also what KalmoraComboValue gives without a
    // selection, so the caller sees the same number for either.
    DivisionID = KalmoraComboValue(cbxDivisions);
    LocationID = KalmoraComboValue(cbxLocations);
    return true;
}
