/*
 * Builds and runs the option dialog of the contact log follow-up report. The constructor creates
 * the controls and stores them in the form's pointers, the initialise handler fills the lists and
 * sets the starting values, and ApplyOptions checks the input and copies it into the report before
 * the base class takes over. The login user's restriction has to follow the filling of the lists,
 * because it selects one of their entries. Several report fields receive small code numbers
 * instead of plain flags, so the mapping in ApplyOptions has to keep in step with whatever reads
 * them.
 */
#include "Modules/Clinical/Report.UI.ContactLogFollowUp.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.ContactLogFollowUp.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIContactLogFollowUpLocal {

const TKalmoraModuleRegistrar<TKalmoraContactLogFollowUpReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIContactLogFollowUpLocal

TKalmoraContactLogFollowUpReportModuleForm::TKalmoraContactLogFollowUpReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIContactLogFollowUpLocal;
    // The key M_428 is also the template argument of the module class in the header, so the two
    // have to change together.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_428").OptionsCaption));
    QGroupBox *order = ButtonGroup<QRadioButton>(
        QStringLiteral("Display Order "), {{&rbxShowByNoteDate, "rbxShowByNoteDate", " Show result by noted dates"},
                                           {&rbxShowByFollowupDate, "rbxShowByFollowupDate", " Show result by follow-up dates"}});
    rbxShowByNoteDate->setChecked(true);
    using enum TOptionList;
    // The location box is a shared list whose pointer is inherited; the other four belong to this
    // form, which is why they pass the address of their own pointer.
    QGroupBox *show = OptionListGroup({OwnList(&cbxCategory, "cbxCategory", "  Category"),
                                       {Location},
                                       OwnList(&cbxContactTypes, "cbxContactTypes", "  Contact Type"),
                                       OwnList(&cbxAssignedBy, "cbxAssignedBy", "  Assigned by"),
                                       OwnList(&cbxResponsibleParty, "cbxResponsibleParty", "  Responsible Party")});
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildDetailsGroup()}, {order, show});
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraContactLogFollowUpReportModuleForm::KalmoraReportClass() const
{
    // ApplyOptions asks for this same report class. If the two differed, its lookup would give
    // null and none of the options would reach the report.
    return &KalmoraReportClassOf<TKalmoraContactLogFollowUpReport>;
}

QWidget *TKalmoraContactLogFollowUpReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIContactLogFollowUpLocal;
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  Show contact log from"),
                                      {{&rbxByNoteDate, "rbxByNoteDate", " Show all log entries with a noted date during this period"},
                                       {&rbxByFollowupDate, "rbxByFollowupDate", " Show all log entries with a follow-up date during this period"}});
    rbxByFollowupDate->setChecked(true);
    // Qt emits clicked for a user's click but not for setChecked, so the default set above runs no
    // handler; the initialise handler therefore calls it once itself.
    for (QRadioButton *button : {rbxByNoteDate, rbxByFollowupDate})
        connect(button, &QAbstractButton::clicked, this, [this] { rbxByFollowupDateClick(); });
    return group;
}

QWidget *TKalmoraContactLogFollowUpReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIContactLogFollowUpLocal;
    return ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkIncludeCompletedItems, "chkIncludeCompletedItems", " Include completed items"},
         {&chkIncludeNoFollowUpDate, "chkIncludeNoFollowUpDate", " Include items without follow-up date"},
         {&chkIncludePhoneNumber, "chkIncludePhoneNumber", " Include contact phone#"},
         {&chkIncludeResponsibleParty, "chkIncludeResponsibleParty", " Include responsible party"}});
}

void TKalmoraContactLogFollowUpReportModuleForm::rbxByFollowupDateClick()
{
    // Reads the button's state and not the sender, so one handler serves both radio buttons and
    // the set-up call.
    chkIncludeNoFollowUpDate->setEnabled(rbxByFollowupDate->isChecked());
}

void TKalmoraContactLogFollowUpReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    // The period opens on 1 January nineteen years back: on any day in 2024 it starts on 1 January
    // 2005.
    edtStartDate->SetAsDate(QDate(today.year() - 19, 1, 1));
    edtEndDate->SetAsDate(today);
    cbxCategory->SetItems(
        ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"), {QStringLiteral("COMMENT_CATEGORY")}));
    FillOptionLists({cbxLocation});
    AddItemAllToOptionList(cbxCategory, QStringLiteral("All Categories"), true);
    // Each item is the shown text, an equals sign and the value. This list brings its own all
    // entry with the value **, so it needs no AddItemAllToOptionList call.
    cbxContactTypes->SetItems({QStringLiteral("<All Contacts>=**"), QStringLiteral("Patients=PT"),
                               QStringLiteral("Payors=PA"), QStringLiteral("Physicians=DR"),
                               QStringLiteral("Providers=PR"), QStringLiteral("Others=XX")});
    cbxContactTypes->SetItemIndex(0);
    // One lookup serves both user lists; they differ only in the label of their all entry.
    const QStringList users = ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Users"));
    cbxAssignedBy->SetItems(users);
    cbxResponsibleParty->SetItems(users);
    AddItemAllToOptionList(cbxAssignedBy, QStringLiteral("All Users"), true);
    AddItemAllToOptionList(cbxResponsibleParty, QStringLiteral("All Responsible Parties"), true);
    // A staff member who is no provider sees only what he assigned.
    const TKalmoraUser *user = LoginUser();
    if (user && user->ViewType() == QLatin1String("S") && user->ProviderID() <= 0) {
        // Comes after the list is filled and its all entry added, so that the user's ID has an
        // entry to select and nothing later moves the selection.
        cbxAssignedBy->SetAsValue(QString::number(user->ID()));
        cbxAssignedBy->setEnabled(false);
    }
    rbxByFollowupDateClick();
}

bool TKalmoraContactLogFollowUpReportModuleForm::CheckOptions()
{
    // CheckRequired judges a text, so a valid date is passed as "1" and a missing or invalid one
    // as an empty string.
    const auto given = [](const TKCalendarEdit *AEdit) { return AEdit->AsDate().isValid() ? QStringLiteral("1") : QString(); };
    // The chain stops at the first failed check, so the user gets one message at a time.
    return CheckRequired(edtStartDate, given(edtStartDate), QStringLiteral("Start date is missing.")) &&
           CheckRequired(edtEndDate, given(edtEndDate), QStringLiteral("End date is missing.")) &&
           CheckLocationRights(cbxLocation, QStringLiteral("You are not allowed to access Contact Log Follow-Up report "
                                                           "at this location."));
}

bool TKalmoraContactLogFollowUpReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using namespace ReportUIContactLogFollowUpLocal;
    // Checked before the report is touched: a refused dialog leaves the report's fields as they
    // were.
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraContactLogFollowUpReport>(AReport)) {
        // The period reads the noted date for -1 and the follow-up date for 3.
        r->DateType = rbxByNoteDate->isChecked() ? -1 : 3;
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        r->DisplayOrder = rbxShowByNoteDate->isChecked() ? 1 : -1;
        // ContactID carries the completed-items switch here, not a contact: -2 includes completed
        // items, -1 leaves them out.
        r->ContactID = chkIncludeCompletedItems->isChecked() ? -2 : -1;
        // The box keeps its tick while the noted-date period disables it; the
        // server reads it only for the follow-up period.
        r->IncludeNoFollowUpDate = chkIncludeNoFollowUpDate->isChecked();
        r->IncludePhoneNumber = chkIncludePhoneNumber->isChecked();
        r->IncludeResponsibleParty = chkIncludeResponsibleParty->isChecked();
        r->ContactType = cbxContactTypes->AsValue().isEmpty() ? QStringLiteral("**") : cbxContactTypes->AsValue();
        r->ContactTypeName = cbxContactTypes->AsText();
        // Assigned-by has to reach the report even when it is disabled and fixed to the login
        // user, so it goes with the shown choices and not with the enabled ones.
        CopyShownChoices({{cbxCategory, &r->CategoryID, &r->CategoryName},
                          {cbxAssignedBy, &r->AssignedBy, &r->AssignedByName},
                          {cbxResponsibleParty, &r->PartyID, &r->PartyName}});
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
