/*
 * Holds the base form for note reports and the progress note screen built on it. A derived
 * constructor passes its check boxes to BuildPage, which creates the shared controls around them.
 * The form then works in one of two ways: with notes named in the module's ProgressNotes context
 * the filters are hidden and left unfilled, otherwise the lists are filled and must be answered.
 * ApplyOptions copies the shared options first and then lets the derived screen add its own.
 * FUpdating holds back UpdateControlStates during bulk changes, so each such block is followed by
 * one call to it.
 */
#include "Modules/Clinical/Report.UI.ProgressNote.h"

#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.ProgressNote.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDomDocument>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ReportUIProgressNoteLocal {

const TKalmoraModuleRegistrar<TKalmoraProgressNoteReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIProgressNoteLocal

// ---------------------------------------------------------------------------
// What both note screens share

TKalmoraNoteReportModuleForm::TKalmoraNoteReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    actExport->setVisible(false);
}

// Called from the derived constructor, because ADetails points at check box fields of that class
// as well. CopySharedOptions reads most of the shared boxes without a null test, so a screen has
// to list them here; only those read through Checked, such as chkNoMetGoals, may be left out.
void TKalmoraNoteReportModuleForm::BuildPage(std::initializer_list<TDetailBox> ADetails, QWidget *AExtra)
{
    using namespace ReportUIProgressNoteLocal;
    grpDateRange = Named(new QGroupBox(QStringLiteral("Report Date Range ")), "grpDateRange");
    edtStartDate = Named(new TKCalendarEdit(grpDateRange), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(grpDateRange), "edtEndDate");
    (new QVBoxLayout(grpDateRange))
        ->addLayout(SpanLine(edtStartDate, QStringLiteral("  Notes service date from"), edtEndDate, QStringLiteral("to")));
    auto *details = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(details);
    // Field is the address of the form's pointer, so creating the box here also sets the member
    // that the rest of the form uses.
    for (const TDetailBox &d : ADetails) {
        *d.Field = Named(new QCheckBox(QLatin1String(d.Caption)), d.Name);
        (*d.Field)->setChecked(d.Checked);
        rows->addWidget(*d.Field);
    }
    QGroupBox *order = ButtonGroup<QRadioButton>(
        QStringLiteral("Display Order "),
        {{&rbxFromNewestToOldest, "rbxFromNewestToOldest", " Show notes by service date from newest to oldest"},
         {&rbxFromOldestToNewest, "rbxFromOldestToNewest", " Show notes by service date from oldest to newest"}});
    rbxFromNewestToOldest->setChecked(true);
    QList<QWidget *> right{order, BuildShowGroup()};
    if (AExtra)
        right << AExtra;
    // Only the left column is handed over. The right one, with the order, the filter lists and the
    // optional extra group, is added by hand below, depending on the layout the page came back
    // with.
    tshGeneral = AddGeneralPage(pgcOptions, {grpDateRange, details});
    auto *columns = qobject_cast<QHBoxLayout *>(tshGeneral->layout());
    auto *column = new QVBoxLayout;
    for (QWidget *w : right)
        column->addWidget(w);
    // The stretch takes up the spare height, so the groups stay together at the top of the column.
    column->addStretch(1);
    // A horizontal layout takes the new column beside the first one. A vertical one gets it before
    // its last item: with three items it goes in at index 2, and the former last item stays at the
    // end.
    if (columns)
        columns->addLayout(column, 1);
    else if (auto *single = qobject_cast<QVBoxLayout *>(tshGeneral->layout()))
        single->insertLayout(single->count() - 1, column);
}

QWidget *TKalmoraNoteReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIProgressNoteLocal;
    using enum TOptionList;
    QGroupBox *group = OptionListGroup({{Provider}, {Payor},
                                        OwnList(&cbxBillingLocation, "cbxBillingLocation", "  Billing Location"),
                                        {Division},
                                        OwnList(&cbxStatus, "cbxStatus", "  Status"),
                                        OwnList(&cbxServiceType, "cbxServiceType", "  Include Services")});
    // Note mode hides the captions marked -1 with their lists.
    for (QLabel *label : group->findChildren<QLabel *>())
        if (label->buddy() != cbxServiceType)
            label->setProperty("Tag", -1);
    // The letters are what ServiceTypeValue returns and what the progress note screen compares
    // when it decides on the location code box.
    cbxServiceType->SetItems({QStringLiteral("Don't include services=N"), QStringLiteral("Include all services=Y"),
                              QStringLiteral("Include services only from this provider=P"),
                              QStringLiteral("Include services related to this note only=D")});
    // Nothing is selected yet, which ServiceTypeValue reads as N. LoadSharedOptions selects the
    // first entry if the saved options bring no choice either.
    cbxServiceType->SetItemIndex(-1);
    // Set after the entries and the index, so filling the list here does not call
    // UpdateControlStates on a page that is still being built.
    cbxServiceType->OnChange = [this](QObject *) { UpdateControlStates(); };
    return group;
}

bool TKalmoraNoteReportModuleForm::NoteMode() const
{
    // Without a module there is no context to read, and the form behaves as the ordinary filter
    // screen.
    return Module() && !Module()->GetContexts(QStringLiteral("ProgressNotes")).toString().isEmpty();
}

void TKalmoraNoteReportModuleForm::HideFilters()
{
    grpDateRange->hide();
    // Labels without the property read as 0 and are left alone. The service type caption was not
    // marked, so that list stays visible and usable when printing chosen notes.
    for (QLabel *label : findChildren<QLabel *>())
        if (label->property("Tag").toInt() == -1) {
            label->hide();
            // The buddy is the list that belongs to the caption, so both disappear together.
            if (label->buddy())
                label->buddy()->hide();
        }
}

void TKalmoraNoteReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        // Filling the lists may fire change handlers while others are still empty. The guard
        // clears the flag at the closing brace, also if an exception is thrown, and it must be
        // cleared before the call below, which would otherwise return at once.
        FUpdating = true;
        const auto done = qScopeGuard([this] { FUpdating = false; });
        if (NoteMode())
            HideFilters();
        else
            FillLists();
    }
    UpdateControlStates();
}

void TKalmoraNoteReportModuleForm::FillLists()
{
    // Runs only outside note mode. In note mode the lists stay empty, which is why CheckPeriod is
    // skipped there and CopySharedOptions does not read them.
    SetPeriodToToday(edtStartDate, edtEndDate);
    cbxStatus->SetItems({QStringLiteral("Complete Signed=C"), QStringLiteral("Incomplete=X"),
                         QStringLiteral("Complete Unsigned=U"), QStringLiteral("NOT Completed/Signed=N")});
    FillOptionLists({cbxProvider, cbxPayor, cbxDivision});
    FillLocationList(cbxBillingLocation, {ReportModuleID()});
    // The notes of every site can be printed: the list does not follow the site switch.
    cbxBillingLocation->setEnabled(true);
    // CopySharedOptions treats index 0 of this list as all statuses, so this entry has to be the
    // first one.
    AddItemAllToOptionList(cbxStatus, QStringLiteral("All Status"), true);
}

bool TKalmoraNoteReportModuleForm::Checked(const QCheckBox *ABox) const
{
    // A disabled box counts as off although it keeps its mark: with chkNoMetGoals ticked and then
    // goal printing switched off, the report gets false. The null test serves screens that lack
    // the box.
    return ABox && ABox->isEnabled() && ABox->isChecked();
}

QString TKalmoraNoteReportModuleForm::ServiceTypeValue() const
{
    const QString value = cbxServiceType->AsValue();
    // The report always gets a letter, even when no entry is selected.
    return value.isEmpty() ? QStringLiteral("N") : value;
}

bool TKalmoraNoteReportModuleForm::CheckPeriod()
{
    if (!CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("Ending date is invalid")))
        return false;
    // The order of this table is the order in which missing choices are reported; the first one
    // ends the check.
    const std::pair<TKComboBox *, const char *> lists[] = {
        {cbxStatus, "Status is missing"},     {cbxProvider, "Provider is missing."},
        {cbxPayor, "Payor is missing."},      {cbxDivision, "Division is missing."},
        {cbxBillingLocation, "Billing location is missing"}};
    for (const auto &[combo, message] : lists)
        if (!CheckRequired(combo, combo->AsValue(), QLatin1String(message)))
            return false;
    return true;
}

void TKalmoraNoteReportModuleForm::CopySharedOptions(TKalmoraCustomNoteReport *r)
{
    if (Module()) {
        r->ProgressNotes = KalmoraReportControls::ContextIDs(Module()->GetContexts(QStringLiteral("ProgressNotes")).toString());
        r->IncidentID = Module()->GetContexts(QStringLiteral("IncidentID")).toInt();
    }
    // The sign gives the direction: 1 from newest to oldest, -1 from oldest to newest.
    r->DisplayOrder = rbxFromNewestToOldest->isChecked() ? 1 : -1;
    // In note mode the lists are empty: no status, every ID -1 and no dates.
    const bool note = NoteMode();
    // Index 0 is the entry for all statuses and is sent as an asterisk; any other entry sends its
    // own letter, for example X for incomplete.
    r->StatusCode = note ? QString() : cbxStatus->ItemIndex() == 0 ? QStringLiteral("*") : cbxStatus->AsValue();
    r->StartDate = note ? QDateTime() : edtStartDate->AsDate().startOfDay();
    // The end carries the first moment of the last day, not its last one: a period ending on 3
    // March is passed as the start of 3 March.
    r->EndDate = note ? QDateTime() : edtEndDate->AsDate().startOfDay();
    r->ProviderID = note ? -1 : cbxProvider->AsInteger();
    r->PayorID = note ? -1 : cbxPayor->AsInteger();
    r->DivisionID = note ? -1 : cbxDivision->AsInteger();
    r->BillingLocationID = note ? -1 : cbxBillingLocation->AsInteger();
    r->ServiceType = ServiceTypeValue();
    // Read through Checked because this box can be disabled or absent, as can the two others that
    // are read this way here.
    r->NoMetGoals = Checked(chkNoMetGoals);
    r->TodayGoalsOnly = Checked(chkTodayGoalsOnly);
    r->IncludePayorID = chkIncludePayorID->isChecked();
    r->IncludeDoctorSignature = chkIncludePhysicianSign->isChecked();
    r->IncludeLocationCode = Checked(chkIncludeLocationCode);
    r->IncludeInOutDuration = chkIncludeInOutDuration->isChecked();
    r->IncludeVisitCount = chkIncludeVisitCount->isChecked();
    r->IncludeRefAssessmentDates = chkIncludeRefAssessmentDates->isChecked();
    r->IncludeESignature = chkIncludeESignature->isChecked();
    r->NoBlankSections = chkNoBlankSections->isChecked();
    r->NoIncidentInfo = chkNoIncidentInfo->isChecked();
    r->IncludeClientSignature = chkIncludeClientSignature->isChecked();
}

bool TKalmoraNoteReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Chosen notes need no period and no filters, and with the lists unfilled the check could not
    // pass.
    if (!NoteMode() && !CheckPeriod())
        return false;
    // Being a note report is not enough: IsScreenReport also has to accept it as this screen's own
    // class, because CopyOwnOptions casts without a further test.
    if (auto *r = dynamic_cast<TKalmoraCustomNoteReport *>(AReport); r && IsScreenReport(AReport)) {
        CopySharedOptions(r);
        CopyOwnOptions(AReport);
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

int TKalmoraNoteReportModuleForm::GetFaxRecipients(TStrings *AList)
{
    // Called first in every case, since its count is the answer whenever nothing more specific is
    // found below.
    const int inherited = TKalmoraReportOptionDialogModuleForm::GetFaxRecipients(AList);
    if (!Resources() || !Module())
        return inherited;
    const int incident = Module()->GetContexts(QStringLiteral("IncidentID")).toInt();
    const int client = Module()->GetContexts(QStringLiteral("ClientID")).toInt();
    const QStringList notes =
        KalmoraReportControls::ContextIDs(Module()->GetContexts(QStringLiteral("ProgressNotes")).toString());
    // The most specific source wins, and its count replaces the inherited one. With incident 12
    // and client 5 in the context only the incident is asked. The second argument goes with the
    // kind of ID: 1 incident, 2 client, 8 note.
    if (incident > 0)
        return Resources()->GetFaxRecipients(incident, 1, AList);
    if (client > 0)
        return Resources()->GetFaxRecipients(client, 2, AList);
    // Several notes may belong to different clients, so only a single one is used to find
    // recipients; two or more fall back to the inherited result.
    if (notes.size() == 1)
        return Resources()->GetFaxRecipients(notes.first().toInt(), 8, AList);
    return inherited;
}

void TKalmoraNoteReportModuleForm::LoadSharedOptions(const QDomDocument &AXml)
{
    // The names are the keys of the stored options and have to stay as they are, or saved settings
    // would no longer find their controls.
    LoadOptionValues(AXml, {
        {"includeinoutduration", chkIncludeInOutDuration},
        {"includerefassessmentdate", chkIncludeRefAssessmentDates},
        {"includesignature", chkIncludeESignature},
        {"includevisitcount", chkIncludeVisitCount},
        {"includepayorid", chkIncludePayorID},
        {"nometgoals", chkNoMetGoals},
        {"physiciansign", chkIncludePhysicianSign},
        {"locationcode", chkIncludeLocationCode},
        {"noblanksections", chkNoBlankSections},
        {"todaygoalsonly", chkTodayGoalsOnly},
        {"includeclientsignature", chkIncludeClientSignature},
        {"noincidentinfo", chkNoIncidentInfo},
        {"showservicesperformed", cbxServiceType}});
    // If no stored value selected an entry, the list falls back to the first one, which leaves
    // services out.
    if (cbxServiceType->ItemIndex() < 0)
        cbxServiceType->SetItemIndex(0);
}

// ---------------------------------------------------------------------------
// The progress note screen

TKalmoraProgressNoteReportModuleForm::TKalmoraProgressNoteReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraNoteReportModuleForm(AOwner, AParent)
{
    using namespace ReportUIProgressNoteLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"ProgressNote").OptionsCaption));
    QGroupBox *type = ButtonGroup<QCheckBox>(
        QStringLiteral("Report Type "), {{&chkShowCompactVersion, "chkShowCompactVersion", " Show compact progress note"},
                                         {&chkUseStream, "chkUseStream", " Use stream conversion"}});
    // The last value of each row is the state the box starts in, which stored options may replace
    // later. A doubled ampersand in a caption shows as one, since Qt takes a single one as a
    // shortcut mark.
    BuildPage({{&chkPrintGoals, "chkPrintGoals", " Print goals on daily notes", false},
               {&chkRemoveSpaceLines, "chkRemoveSpaceLines", " Remove extra line spaces and formatting", false},
               {&chkIncludeESignature, "chkIncludeESignature", " Include date/time of electronic signature", true},
               {&chkPrintBodyChart, "chkPrintBodyChart", " Print body chart", false},
               {&chkIncludeVisitCount, "chkIncludeVisitCount", " Include visit count", true},
               {&chkIncludeInOutDuration, "chkIncludeInOutDuration", " Include check-in, check-out and duration", true},
               {&chkIncludeRefAssessmentDates, "chkIncludeRefAssessmentDates", " Include referral && assessment dates", true},
               {&chkIncludePayorID, "chkIncludePayorID", " Include payor ID info", false},
               {&chkNoMetGoals, "chkNoMetGoals", " Exclude previously met goals", false},
               {&chkIncludePhysicianSign, "chkIncludePhysicianSign", " Include physician signature line", false},
               {&chkIncludeLocationCode, "chkIncludeLocationCode", " Include location code", false},
               {&chkIncludeTestResults, "chkIncludeTestResults", " Include test results", false},
               {&chkNoBlankSections, "chkNoBlankSections", " Don't print blank sections", true},
               {&chkObjectiveGoals, "chkObjectiveGoals", " Show goals in Objective section", false},
               {&chkTodayGoalsOnly, "chkTodayGoalsOnly", " Only show goals worked on today", false},
               {&chkIncludeClientSignature, "chkIncludeClientSignature", " Include client/authorized Signature", false},
               {&chkNoIncidentInfo, "chkNoIncidentInfo", " Do not include incident info", false},
               {&chkIncludeProviderNameInFooter, "chkIncludeProviderNameInFooter", " Include Provider Name in footer",
                false}},
              type);
    // These two boxes switch others on and off. The service type list does the same through its
    // OnChange handler, so the remaining boxes need no connection.
    for (QCheckBox *box : {chkPrintGoals, chkShowCompactVersion})
        connect(box, &QAbstractButton::clicked, this, [this] { UpdateControlStates(); });
    // The stream switch belongs to the template designer.
    chkUseStream->setVisible(btnDesigner && !btnDesigner->isHidden());
    UpdateControlStates();
}

bool TKalmoraProgressNoteReportModuleForm::IsScreenReport(TKalmoraCustomReport *AReport) const
{
    // ReportOfClass gives null for another class, and this answer is what makes the static_cast in
    // CopyOwnOptions valid.
    return ReportOfClass<TKalmoraProgressNoteReport>(AReport) != nullptr;
}

TKalmoraReportClass TKalmoraProgressNoteReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraProgressNoteReport>;
}

void TKalmoraProgressNoteReportModuleForm::UpdateControlStates()
{
    // Whoever sets the flag calls this method again after clearing it, so no change is lost.
    if (FUpdating)
        return;
    // These three only refine how goals are printed, so they are usable only while goals are
    // printed at all.
    for (QCheckBox *goal : {chkNoMetGoals, chkObjectiveGoals, chkTodayGoalsOnly})
        goal->setEnabled(chkPrintGoals->isChecked());
    const QString service = cbxServiceType->AsValue();
    // The location code needs service lines from Y or P. With N, D or no selection the box is off,
    // and Checked then passes false.
    chkIncludeLocationCode->setEnabled(service == QLatin1String("Y") || service == QLatin1String("P"));
    // The compact version does not offer these four. They keep their marks and become usable again
    // when it is switched off.
    for (QCheckBox *box : {chkRemoveSpaceLines, chkPrintBodyChart, chkIncludeClientSignature, chkIncludeProviderNameInFooter})
        box->setEnabled(!chkShowCompactVersion->isChecked());
}

void TKalmoraProgressNoteReportModuleForm::CopyOwnOptions(TKalmoraCustomReport *AReport)
{
    auto *r = static_cast<TKalmoraProgressNoteReport *>(AReport);
    r->CompactVersion = chkShowCompactVersion->isChecked();
    // Goes through Checked because UpdateControlStates can disable this box; the compact, goals
    // and test results boxes are not disabled there and are read directly.
    r->ObjectiveGoals = Checked(chkObjectiveGoals);
    r->PrintBodyChart = Checked(chkPrintBodyChart);
    r->PrintGoals = chkPrintGoals->isChecked();
    r->IncludeTestResults = chkIncludeTestResults->isChecked();
    // The compact layout has no blank lines of its own to keep.
    r->RemoveSpaceLines = chkShowCompactVersion->isChecked() || Checked(chkRemoveSpaceLines);
    r->IncludeProviderNameInFooter = Checked(chkIncludeProviderNameInFooter);
}

void TKalmoraProgressNoteReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraNoteReportModuleForm::LoadOptions(AXml);
    {
        // Loaded values arrive one by one and can trigger handlers halfway through. The flag holds
        // these back until the shared and the own options are both in place.
        FUpdating = true;
        const auto done = qScopeGuard([this] { FUpdating = false; });
        LoadSharedOptions(AXml);
        // The stored key reporttype sets the compact version box; the other keys follow their
        // boxes more closely.
        LoadOptionValues(AXml, {{"reporttype", chkShowCompactVersion},
                                                            {"removespacelines", chkRemoveSpaceLines},
                                                            {"printgoals", chkPrintGoals},
                                                            {"printbodychart", chkPrintBodyChart},
                                                            {"testresults", chkIncludeTestResults},
                                                            {"objectivegoals", chkObjectiveGoals},
                                                            {"includeprovidernameinfooter", chkIncludeProviderNameInFooter}});
    }
    // Stands outside the block so that the flag is already cleared, and brings the enabled states
    // in line with the loaded values.
    UpdateControlStates();
}
