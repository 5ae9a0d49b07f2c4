/*
 * Lets the user move a new progress note to another date or provider when the chosen pair is
 * already taken. The constructor builds the form and ties OK to a check of both fields. Execute
 * fills the controls from its arguments, runs the dialog modally and writes the arguments back
 * only after OK. The dialog closes as accepted only through that check, so Execute can read both
 * controls without testing them again.
 */
#include "Clinical/KalmoraProgressNoteDateDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraProgressNoteDateDialogForm::TKalmoraProgressNoteDateDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraProgressNoteDateDialogForm"));
    setWindowTitle(QStringLiteral("New Progress Note"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root,
                                   QStringLiteral("There is a progress note already on the same date\nwith the same "
                                                  "provider. Please select another date\nfor the new progress note."));
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 8, 12, 4);
    edtServiceDate = new TKCalendarEdit(this);
    edtServiceDate->setObjectName(QStringLiteral("edtServiceDate"));
    cbxProviders = new QComboBox(this);
    cbxProviders->setObjectName(QStringLiteral("cbxProviders"));
    cbxProviders->setMinimumWidth(240);
    form->addRow(QStringLiteral(" New Progress Note Date"), edtServiceDate);
    form->addRow(QStringLiteral(" Providers"), cbxProviders);
    root->addLayout(form);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(12, 6, 12, 10));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, &TKalmoraProgressNoteDateDialogForm::btnOKClick);
}

bool TKalmoraProgressNoteDateDialogForm::Execute(const TStringList &Providers, QDateTime &ServiceDate, int &ProviderID)
{
    edtServiceDate->SetAsDate(ServiceDate.isValid() ? ServiceDate.date() : QDate::currentDate());
    cbxProviders->clear();
    // The ID travels as the item's data, so a line "Smith=12" shows Smith and later yields 12.
    for (int i = 0; i < Providers.Count(); ++i)
        cbxProviders->addItem(Providers.Names(i), Providers.ValueFromIndex(i).toInt());
    // A provider that is not in the list leaves the box with nothing selected, and OK then refuses
    // until one is picked.
    cbxProviders->setCurrentIndex(cbxProviders->findData(ProviderID));
    if (ShowModal() != mrOk)
        return false;
    // The time of day is dropped: the caller gets the start of the chosen day.
    ServiceDate = edtServiceDate->AsDate().startOfDay();
    ProviderID = cbxProviders->currentData().toInt();
    return true;
}

void TKalmoraProgressNoteDateDialogForm::Warn(QWidget *AControl, const QString &AText)
{
    // The text is kept even when no hint can be shown, as when the form is not visible.
    LastWarning = AText;
    if (KalmoraGlobalResources && isVisible())
        KalmoraGlobalResources->ShowHint(mtWarning, AControl, nullptr, AText, QString());
}

void TKalmoraProgressNoteDateDialogForm::btnOKClick()
{
    if (!edtServiceDate->AsDate().isValid()) {
        Warn(edtServiceDate, QStringLiteral("Service date is missing."));
        return;
    }
    // An entry whose ID did not convert to a number counts as 0 and is refused like an empty
    // choice.
    if (cbxProviders->currentIndex() < 0 || cbxProviders->currentData().toInt() <= 0) {
        Warn(cbxProviders, QStringLiteral("Provider is missing."));
        return;
    }
    SetModalResult(mrOk);
}
