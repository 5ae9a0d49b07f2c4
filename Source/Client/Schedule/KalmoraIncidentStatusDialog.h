// The follow-up dates of an incident, edited from the appointment book.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Seams.h"

#include <QDate>

#include <functional>

class QLabel;
class QPushButton;
class TKCalendarEdit;

class TKalmoraIncidentStatusDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraIncidentStatusDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // False without showing anything when the incident has no detail row;
    // OK gives the three dates (null for an empty edit).
    bool Execute(int IncidentID, const QString &ClientName, QDate &NextDoctorVisit, QDate &EValDueDate,
                 QDate &AssessmentDate);

    QLabel *lblTitle = nullptr;
    TKCalendarEdit *edtNextDoctorVisit = nullptr;
    TKCalendarEdit *edtEvalDueDate = nullptr;
    TKCalendarEdit *edtAssessmentDate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

namespace KalmoraScheduleSeams {
// The incident status dialog's modal run (its modal result); tests answer it
// instead of a user.
constexpr TSeam<int(TKalmoraIncidentStatusDialogForm &)> IncidentStatusDialogModal{"Schedule.IncidentStatusDialog.Modal"};
} // namespace KalmoraScheduleSeams
