/*
 * Lets the user change three follow-up dates of one incident and hands them back; it saves nothing
 * itself. Execute reads the incident, fills the title and the date edits the constructor made,
 * runs the dialog and copies the dates out after OK. Storing them is left to the caller.
 */
#include "KalmoraIncidentStatusDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "DB.h"
#include "FieldValue.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TKalmoraIncidentStatusDialogForm::TKalmoraIncidentStatusDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraIncidentStatusDialogForm"));
    setWindowTitle(QStringLiteral("Incident Status"));
    auto *main = NewDialogStripColumn(this, &lblTitle);
    auto *form = new QFormLayout;
    // The label and the edit share one form row; the edit is returned so that the caller can keep
    // it in its field.
    auto edit = [this, form](const char *AName, const QString &ACaption) {
        auto *e = new TKCalendarEdit(this);
        e->setObjectName(QString::fromLatin1(AName));
        form->addRow(ACaption, e);
        return e;
    };
    edtNextDoctorVisit = edit("edtNextDoctorVisit", QStringLiteral(" Next Doctor Visit"));
    edtEvalDueDate = edit("edtEvalDueDate", QStringLiteral(" Next Eval Due Date"));
    edtAssessmentDate = edit("edtAssessmentDate", QStringLiteral(" Assessment Date"));
    main->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// The three date parameters are output only: their incoming values are not shown, and they stay
// untouched when the result is false, be it for a missing incident or a cancelled dialog.
bool TKalmoraIncidentStatusDialogForm::Execute(int IncidentID, const QString &ClientName, QDate &NextDoctorVisit,
                                               QDate &EValDueDate, QDate &AssessmentDate)
{
    {
        // The query result lives only in this block, so it is released before the dialog waits for
        // the user.
        std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("INCIDENT_DETAIL"),
                                               {QStringLiteral("IncidentID")}, {IncidentID}));
        if (!ds || ds->IsEmpty())
            return false;
        // Both texts go in with one call, so a "%2" inside the incident's description is not
        // replaced by the client's name.
        lblTitle->setText(QStringLiteral("Update Incident (%1) for %2")
                              .arg(ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), ClientName));
        const auto show = [&](TKCalendarEdit *AEdit, const char *AField) {
            AEdit->SetAsDate(FieldValue::Date(ds.get(), AField));
        };
        show(edtNextDoctorVisit, "NEXT_DOCTOR_VISIT");
        show(edtEvalDueDate, "NEXT_EVALUATION_DUEDATE");
        show(edtAssessmentDate, "ASSESSMENT_DATE");
    }
    const auto modal = Seams::Find(KalmoraScheduleSeams::IncidentStatusDialogModal);
    const TModalResult result = modal ? TModalResult(modal(*this)) : ShowModal();
    if (result != mrOk)
        return false;
    NextDoctorVisit = edtNextDoctorVisit->AsDate();
    EValDueDate = edtEvalDueDate->AsDate();
    AssessmentDate = edtAssessmentDate->AsDate();
    return true;
}
