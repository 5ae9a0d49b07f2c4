/*
 * Lets the user pick a service date and an incident in a small modal form and hands the choice
 * back by reference. Execute loads the caller's values into the controls, runs the form and writes
 * the answers out only after OK, so a cancel leaves the arguments as they were. btnOKClick stands
 * between the two: it ends the form with mrOk once there is a date and an incident with a positive
 * ID, and otherwise warns at the control concerned.
 */
#include "Records/KalmoraNewGoalsDialog.h"
#include "Calendar/OrbelCalendars.h"

#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraNewGoalsDialogForm::TKalmoraNewGoalsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewGoalsDialogForm"));
    setWindowTitle(QStringLiteral("New Incident Goals/Tests"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Please select a date and incident for the new goal(s)/test(s)."));
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 8, 12, 4);
    // The minimum date stands for "no date": QDateEdit shows its special value text, here a blank,
    // while it holds the minimum. Execute sets that date for an invalid ServiceDate, and
    // btnOKClick refuses it.
    auto dateEdit = [this] {
        auto *e = new QDateEdit(this);
        e->setCalendarPopup(true);
        e->setDisplayFormat(DateEditDisplayFormat());
        e->setSpecialValueText(QStringLiteral(" "));
        e->setMinimumDate(QDate(1899, 12, 30));
        return e;
    };
    edtServiceDate = dateEdit();
    edtServiceDate->setObjectName(QStringLiteral("edtServiceDate"));
    cbxIncident = new QComboBox(this);
    cbxIncident->setObjectName(QStringLiteral("cbxIncident"));
    cbxIncident->setMinimumWidth(320);
    edtIEPExpiryDate = dateEdit();
    edtTriannualDueDate = dateEdit();
    form->addRow(QStringLiteral(" Service Date"), edtServiceDate);
    form->addRow(QStringLiteral(" Incident"), cbxIncident);
    form->addRow(QStringLiteral(" IEP Expiry Date"), edtIEPExpiryDate);
    form->addRow(QStringLiteral(" Triennial Due Date"), edtTriannualDueDate);
    root->addLayout(form);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(12, 6, 12, 10));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, &TKalmoraNewGoalsDialogForm::btnOKClick);
}

bool TKalmoraNewGoalsDialogForm::Execute(const TStringList &Incidents, int &IncidentID, QDateTime &ServiceDate,
                                         QDateTime &IEPExpiryDate, QDateTime &TriannualDueDate)
{
    edtServiceDate->setDate(ServiceDate.isValid() ? ServiceDate.date() : edtServiceDate->minimumDate());
    TStringList items;
    // StripItemMarkers works on a copy, as Incidents belongs to the caller.
    items.Assign(Incidents);
    StripItemMarkers(items);
    cbxIncident->clear();
    for (int i = 0; i < items.Count(); ++i)
        cbxIncident->addItem(items.Names(i), items.ValueFromIndex(i).toInt());
    // An ID that is not in the list gives index -1, so nothing is chosen and btnOKClick asks for
    // an incident.
    cbxIncident->setCurrentIndex(cbxIncident->findData(IncidentID));
    // This build keeps neither extra date.
    for (QDateEdit *e : {edtIEPExpiryDate, edtTriannualDueDate}) {
        e->hide();
        // The caption is a widget of its own in the form layout and would stay behind if only the
        // field were hidden.
        if (auto *form = findChild<QFormLayout *>())
            if (QWidget *label = form->labelForField(e))
                label->hide();
    }
    if (ShowModal() != mrOk)
        return false;
    IncidentID = cbxIncident->currentData().toInt();
    ServiceDate = edtServiceDate->date().startOfDay();
    IEPExpiryDate = QDateTime();
    TriannualDueDate = QDateTime();
    return true;
}

void TKalmoraNewGoalsDialogForm::Warn(QWidget *AControl, const QString &AText)
{
    // Stored before the visibility test, so the text can be read even when no hint is shown.
    LastWarning = AText;
    if (KalmoraGlobalResources && isVisible())
        KalmoraGlobalResources->ShowHint(mtWarning, AControl, nullptr, AText, QString());
}

void TKalmoraNewGoalsDialogForm::btnOKClick()
{
    if (edtServiceDate->date() <= edtServiceDate->minimumDate()) {
        Warn(edtServiceDate, QStringLiteral("Service date is missing."));
        return;
    }
    // A list line whose value is not a number was added with ID 0, so the ID is tested as well as
    // the index.
    if (cbxIncident->currentIndex() < 0 || cbxIncident->currentData().toInt() <= 0) {
        Warn(cbxIncident, QStringLiteral("Incident is missing."));
        return;
    }
    SetModalResult(mrOk);
}
