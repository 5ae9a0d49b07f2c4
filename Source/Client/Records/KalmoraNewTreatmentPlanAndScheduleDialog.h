// Creates or edits one treatment plan of an incident: the authorized fee
// code and funding source, visits and units, the authorization's number and
// dates, the contract dates and comments. The authorization date is required.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;
class TKalmoraTreatmentPlan;
class TKCalendarEdit;
class TKComboBox;
class TKMemo;
class TKNumericEdit;
class TKTextEdit;

class TKalmoraNewTreatmentPlanAndScheduleDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewTreatmentPlanAndScheduleDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewTreatmentPlanAndScheduleDialogForm() override;

    // True on OK; the plan then holds the entered values.
    bool NewTreatmentPlan(TKalmoraTreatmentPlan *APlan);
    bool EditTreatmentPlan(TKalmoraTreatmentPlan *APlan);
    // OK's check: false (and the hint shown) without an authorization date.
    bool CheckAndAccept();

    QLabel *lblTitle = nullptr;
    QStackedWidget *pgcPages = nullptr;
    QWidget *tshTreatmentPlan = nullptr;
    QWidget *tshTreatmentPlanSchedule = nullptr;
    TKComboBox *cbxFeeCode = nullptr;
    TKComboBox *cbxFundingSource = nullptr;
    TKNumericEdit *edtVisits = nullptr;
    TKNumericEdit *edtUnits = nullptr;
    TKCalendarEdit *edtAuthDate = nullptr;
    TKTextEdit *edtAuthNo = nullptr;
    TKCalendarEdit *edtAuthFrom = nullptr;
    TKCalendarEdit *edtAuthTo = nullptr;
    TKCalendarEdit *edtContractStart = nullptr;
    TKCalendarEdit *edtContractEnd = nullptr;
    TKMemo *edtComments = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // Replaces the modal run (tests): answers the modal result.
    std::function<int(TKalmoraNewTreatmentPlanAndScheduleDialogForm *)> OnShowModal;
    // Replaces the warning hint (tests).
    std::function<void(QWidget *AControl, const QString &AMessage)> OnHint;

private:
    bool Execute(TKalmoraTreatmentPlan *APlan, const QString &ACaption);
};
