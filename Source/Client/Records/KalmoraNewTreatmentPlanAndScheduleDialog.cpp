/*
 * Lets the user fill in or change a treatment plan held in the caller's object. The new and edit
 * entry points differ only in the caption and share Execute, which fills the two lists, copies the
 * plan into the controls, runs the dialog and copies the controls back after "OK". The "OK" button
 * closes the form only when CheckAndAccept finds an authorization date. Cancelling leaves the plan
 * untouched, and nothing here sends it to a service, so keeping an accepted plan is up to the
 * caller.
 */
#include "Records/KalmoraNewTreatmentPlanAndScheduleDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace KalmoraNewTreatmentPlanAndScheduleDialogLocal {

} // namespace KalmoraNewTreatmentPlanAndScheduleDialogLocal

TKalmoraNewTreatmentPlanAndScheduleDialogForm::TKalmoraNewTreatmentPlanAndScheduleDialogForm(QObject *AOwner,
                                                                                             QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewTreatmentPlanAndScheduleDialogForm"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QString());
    pgcPages = new QStackedWidget(this);
    tshTreatmentPlan = new QWidget(pgcPages);
    tshTreatmentPlan->setObjectName(QStringLiteral("tshTreatmentPlan"));
    tshTreatmentPlanSchedule = new QWidget(pgcPages);
    tshTreatmentPlanSchedule->setObjectName(QStringLiteral("tshTreatmentPlanSchedule"));
    pgcPages->addWidget(tshTreatmentPlan);
    pgcPages->addWidget(tshTreatmentPlanSchedule);
    root->addWidget(pgcPages, 1);
    auto *grid = new QGridLayout(tshTreatmentPlan);
    grid->setContentsMargins(16, 8, 16, 0);
    int row = 0;
    // Lays a caption in ACol and its control in the next column. The default 0 fills columns 0 and
    // 1, and passing 2 puts a second pair in columns 2 and 3 of the same row. The row counter is
    // captured by reference, so each ++row below moves the pairs that follow.
    const auto add = [&](const QString &ACaption, QWidget *AControl, int ACol = 0) {
        auto *l = new TKControlLabel(tshTreatmentPlan);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        grid->addWidget(l, row, ACol);
        grid->addWidget(AControl, row, ACol + 1);
    };
    // The list style limits the user to the listed items, so the value read back is one of the IDs
    // offered and not typed text.
    const auto combo = [this](const char *AName) {
        auto *c = new TKComboBox(tshTreatmentPlan);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetStyle(kbsDropdownList);
        c->SetDropdownCount(20);
        return c;
    };
    // Visits and units are whole counts, hence no decimals and no minus sign.
    const auto number = [this](const char *AName) {
        auto *e = new TKNumericEdit(tshTreatmentPlan);
        e->setObjectName(QString::fromLatin1(AName));
        e->SetPrecision(0);
        e->SetAllowNegative(false);
        return e;
    };
    // The member is assigned inside the argument, so the control is both kept and laid out by one
    // call; the rows below use the same pattern.
    add(QStringLiteral(" Fee Code"), cbxFeeCode = combo("cbxFeeCode"));
    ++row;
    add(QStringLiteral(" Funding Source"), cbxFundingSource = combo("cbxFundingSource"));
    ++row;
    add(QStringLiteral(" # of Visits"), edtVisits = number("edtVisits"));
    add(QStringLiteral(" # of Units"), edtUnits = number("edtUnits"), 2);
    ++row;
    add(QStringLiteral(" Auth date"), edtAuthDate = Named(new TKCalendarEdit(tshTreatmentPlan), "edtAuthDate"));
    edtAuthNo = new TKTextEdit(tshTreatmentPlan);
    edtAuthNo->setObjectName(QStringLiteral("edtAuthNo"));
    edtAuthNo->SetMaxLength(60);
    add(QStringLiteral(" Authorization #"), edtAuthNo, 2);
    ++row;
    add(QStringLiteral(" Auth from"), edtAuthFrom = Named(new TKCalendarEdit(tshTreatmentPlan), "edtAuthFrom"));
    add(QStringLiteral(" Auth to"), edtAuthTo = Named(new TKCalendarEdit(tshTreatmentPlan), "edtAuthTo"), 2);
    ++row;
    add(QStringLiteral(" Contract Start"),
        edtContractStart = Named(new TKCalendarEdit(tshTreatmentPlan), "edtContractStart"));
    add(QStringLiteral(" Contract End"),
        edtContractEnd = Named(new TKCalendarEdit(tshTreatmentPlan), "edtContractEnd"), 2);
    ++row;
    edtComments = new TKMemo(tshTreatmentPlan);
    edtComments->setObjectName(QStringLiteral("edtComments"));
    edtComments->SetMaxLength(1024);
    edtComments->setMinimumHeight(80);
    add(QStringLiteral(" Comments"), edtComments);
    // add has already put the memo in the single cell of column 1. Adding it again moves it to
    // span columns 1 to 3, as wide as the paired fields above.
    grid->addWidget(edtComments, row, 1, 1, 3);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {16, 0, 16, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // When the check fails no modal result is set, so the dialog stays open with the entries
    // intact.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckAndAccept())
            SetModalResult(mrOk);
    });
    resize(620, 380);
}

TKalmoraNewTreatmentPlanAndScheduleDialogForm::~TKalmoraNewTreatmentPlanAndScheduleDialogForm() = default;

// The authorization date is the only required field; the fee, funding source, counts and other
// dates may stay blank.
bool TKalmoraNewTreatmentPlanAndScheduleDialogForm::CheckAndAccept()
{
    if (edtAuthDate->AsDate().isValid())
        return true;
    // A set OnHint takes the message in place of the on-screen hint. With neither OnHint nor the
    // global resources there is no message, but the date is still refused.
    if (OnHint)
        OnHint(edtAuthDate, QStringLiteral("Authorization date is missing."));
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, edtAuthDate, nullptr, QString(),
                                           QStringLiteral("Authorization date is missing."));
    return false;
}

bool TKalmoraNewTreatmentPlanAndScheduleDialogForm::NewTreatmentPlan(TKalmoraTreatmentPlan *APlan)
{
    return Execute(APlan, QStringLiteral("New Treatment Plan"));
}

bool TKalmoraNewTreatmentPlanAndScheduleDialogForm::EditTreatmentPlan(TKalmoraTreatmentPlan *APlan)
{
    return Execute(APlan, QStringLiteral("Edit Treatment Plan"));
}

// The plan is read before the dialog runs and written only after mrOk. A null plan returns false
// without showing anything.
bool TKalmoraNewTreatmentPlanAndScheduleDialogForm::Execute(TKalmoraTreatmentPlan *APlan, const QString &ACaption)
{
    using namespace KalmoraNewTreatmentPlanAndScheduleDialogLocal;
    if (!APlan)
        return false;
    pgcPages->setCurrentWidget(tshTreatmentPlan);
    setWindowTitle(ACaption);
    lblTitle->setText(ACaption);
    // Both lists are filled before the values are set below, so that a stored ID has an item to
    // match. The fees are those of the plan's location, which this dialog does not change.
    cbxFeeCode->SetItems(VarToLines(LookUpFees(APlan->LocationID, true)));
    cbxFundingSource->SetItems(VarToLines(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientPayors"), {-1}))));
    cbxFeeCode->SetAsInteger(APlan->FeeID);
    cbxFundingSource->SetAsInteger(APlan->PayorID);
    // A count of 0 or less shows as an empty box: 12 visits appear as "12", 0 visits as a blank.
    edtVisits->SetAsValue(APlan->Visits > 0 ? QString::number(APlan->Visits) : QString());
    edtUnits->SetAsValue(APlan->Units > 0 ? QString::number(APlan->Units) : QString());
    // An invalid QDate means that no date is set, so the box is emptied explicitly. This also
    // clears what an earlier run of the same form left in it.
    const auto show = [](TKCalendarEdit *AEdit, const QDate &ADate) {
        if (ADate.isValid())
            AEdit->SetAsDate(ADate);
        else
            AEdit->SetAsValue(QString());
    };
    // The plan's names differ from the captions: "Auth date" is EffectiveDate, "Auth from" is
    // StartDate and "Auth to" is ExpiryDate. The copy back below must use the same pairs.
    show(edtAuthDate, APlan->EffectiveDate);
    show(edtAuthFrom, APlan->StartDate);
    show(edtAuthTo, APlan->ExpiryDate);
    show(edtContractStart, APlan->ContractStartDate);
    show(edtContractEnd, APlan->ContractEndDate);
    edtAuthNo->SetAsValue(APlan->ReferenceNo);
    edtComments->SetAsValue(APlan->Comments);
    // Live spelling on the comments while the dialog is shown.
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->AttachEdit(edtComments);
    // A set OnShowModal answers in place of the modal run. The date check hangs on the button, so
    // it runs then only if the replacement presses "OK" or calls the check itself.
    const int result = OnShowModal ? OnShowModal(this) : int(ShowModal());
    if (result != mrOk)
        return false;
    // This mirrors the loading above, field for field. A field added to only one side would either
    // be lost on "OK" or overwrite the plan with whatever its control held.
    APlan->FeeID = cbxFeeCode->AsInteger();
    APlan->PayorID = cbxFundingSource->AsInteger();
    APlan->EffectiveDate = edtAuthDate->AsDate();
    // A date box left blank comes back as an invalid QDate, which the next run shows as blank
    // again.
    APlan->StartDate = edtAuthFrom->AsDate();
    APlan->ExpiryDate = edtAuthTo->AsDate();
    APlan->ContractStartDate = edtContractStart->AsDate();
    APlan->ContractEndDate = edtContractEnd->AsDate();
    APlan->Visits = edtVisits->AsInteger();
    APlan->Units = edtUnits->AsInteger();
    APlan->ReferenceNo = edtAuthNo->AsValue();
    APlan->Comments = edtComments->AsValue();
    return true;
}
