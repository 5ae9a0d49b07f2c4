/*
 * Builds the referral options screen, keeps its controls in step with each other, and copies the
 * choices into the report. The constructor creates the controls, and the view initialisation later
 * fills the lists, ending with the referral list that depends on the chosen source type. On apply,
 * the options are checked first, then copied, then handed to the base class. Two values steer most
 * of the branching: the date type worked out from the radio buttons, and the source type value,
 * which is either a negative number for a group heading or a text code for a category.
 */
#include "Modules/Marketing/Report.UI.Referral.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Marketing/Report.Referral.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Operations/Report.UI.SummaryOptions.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIReferralLocal {

// Nothing refers to this object by name; constructing it during static initialisation is its whole
// use, so it must stay even though it looks idle.
const TKalmoraModuleRegistrar<TKalmoraReferralReportModule> Registrar;

using namespace KalmoraReportControls;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// A source type value as a number; 0 when it is not one.
int Number(const QString &AValue)
{
    // A text code such as "DR" and an empty value both give 0, so callers that must tell them
    // apart also look at the text itself. "-2" gives -2.
    bool ok = false;
    const int n = AValue.toInt(&ok);
    return ok ? n : 0;
}

} // namespace ReportUIReferralLocal

TKalmoraReferralReportModuleForm::TKalmoraReferralReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_416").OptionsCaption));
    // The page must be built before the calls below, since they read controls that are null until
    // then.
    BuildGeneralPage();
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
    // The default ticks are set while the groups are being built, before any toggled signal is
    // connected, so the first enabled states have to be worked out by this direct call.
    UpdateControls();
}

TKalmoraReportClass TKalmoraReferralReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraReferralReport>;
}

void TKalmoraReferralReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIReferralLocal;
    QGroupBox *type = DetailsOrSummaryGroup(&rbxShowDetailsAndSummary, &rbxShowSummaryOnly);
    // The group builders run as arguments of this call, so every button named in the connections
    // below exists by the time they are made.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), type, BuildDetailsGroup()}, {BuildShowGroup()});
    // Every switch that changes what else applies updates the screen.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             rbxShowByReferralDate, rbxShowByContactDate, rbxShowByAssessmentDate, rbxShowDetailsAndSummary,
             rbxShowSummaryOnly, rbxShowDetailsByRevenue, rbxShowDetailsByCollections, chkShowFinancials,
             chkOnInitialContactDate})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    // While this is ticked the referral list is off. CheckOptions then does not ask for a
    // referral, and CopyOptions sends -2 in place of a chosen one.
    connect(chkNoReferralSource, &QCheckBox::toggled, this,
            [this](bool AOn) { cbxReferral->setEnabled(!AOn); });
}

QWidget *TKalmoraReferralReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIReferralLocal;
    QGroupBox *group = KalmoraSummaryOptions::ReferralDateRangeGroup(
        &edtStartDate, &edtEndDate, QStringLiteral("  Include referrals from"), &rbxShowByReferralDate,
        &rbxShowByContactDate, &rbxShowByAssessmentDate);
    // With this default DateType() answers 1 until the user picks another date.
    rbxShowByReferralDate->setChecked(true);
    return group;
}

QWidget *TKalmoraReferralReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIReferralLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    // Qt makes radio buttons with the same parent exclusive, so this pair forms its own choice
    // inside this group and does not disturb the date buttons in theirs.
    AddButtons<QRadioButton>(rows, {{&rbxShowDetailsByRevenue, "rbxShowDetailsByRevenue", " Show details by revenue"},
                                    {&rbxShowDetailsByCollections, "rbxShowDetailsByCollections",
                                     " Show details by collections"}});
    AddButtons<QCheckBox>(rows,
                          {{&chkShowFamilyPhysician, "chkShowFamilyPhysician", " Show family physician"},
                           {&chkShowIncidentPhysician, "chkShowIncidentPhysician", " Show incident physician"},
                           {&chkNoReferralSource, "chkNoReferralSource", " Only show clients without referral source"},
                           {&chkShowFinancials, "chkShowFinancials", " Show financial data"},
                           {&chkShowAddress, "chkShowAddress", " Show addresses and phone numbers"},
                           {&chkExcludeAdjustments, "chkExcludeAdjustments", " Exclude adjustments"},
                           {&chkOnInitialContactDate, "chkOnInitialContactDate", " Based on initial contact date only"}});
    rbxShowDetailsByRevenue->setChecked(true);
    chkShowFinancials->setChecked(true);
    return group;
}

QWidget *TKalmoraReferralReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIReferralLocal;
    gbxShowOptions = Named(new QGroupBox(QStringLiteral("Show Options ")), "gbxShowOptions");
    auto *grid = new QGridLayout(gbxShowOptions);
    int row = 0;
    // The row counter is captured by reference and moves on with each list. The three calls below
    // take rows 0 to 2, and AddOptionListRows then gets row 3 to continue from.
    const auto list = [&](TKComboBox *&AField, const char *AName, QLabel *ACaption) {
        AField = Named(new TKComboBox(gbxShowOptions), AName);
        ACaption->setBuddy(AField);
        grid->addWidget(ACaption, row, 0);
        grid->addWidget(AField, row++, 1);
    };
    list(cbxReferralSourceType, "cbxReferralSourceType", new QLabel(QStringLiteral("  Base On")));
    // This caption is kept in a field, unlike the others, because UpdateReferralList changes its
    // text with the source type.
    lblReferral = Named(new QLabel(QStringLiteral("  Contact")), "lblReferral");
    list(cbxReferral, "cbxReferral", lblReferral);
    list(cbxClientKind, "cbxClientKind", new QLabel(QStringLiteral("  Client Kind")));
    // The session's user, not the signed-in one, picks the locations here.
    AddOptionListRows(grid, row,
                      {{TOptionList::Division}, OwnList(&cbxLocation, "cbxLocation", "  Location"), {TOptionList::Zone}});
    grid->setColumnStretch(1, 1);
    cbxReferral->SetDropdownWidth(400);
    cbxReferralSourceType->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected,
                                                   QRect &ARect, int &, bool &AHandled) {
        cbxReferralSourceTypeDrawListItem(ACanvas, AIndex, ASelected, ARect, AHandled);
    };
    // Both events run the same reload, so closing the drop-down reloads the referral list even
    // when the choice stayed the same.
    cbxReferralSourceType->OnChange = [this](QObject *) { UpdateReferralList(); };
    cbxReferralSourceType->OnCloseUp = [this](QObject *, bool) { UpdateReferralList(); };
    return gbxShowOptions;
}

void TKalmoraReferralReportModuleForm::cbxReferralSourceTypeDrawListItem(QPainter &ACanvas, int AIndex, bool ASelected,
                                                                         const QRect &ARect, bool &AHandled)
{
    TKEditStrings *items = cbxReferralSourceType->Items();
    // Only the entries with negative values are drawn here. Text codes count as 0, so they leave
    // with AHandled untouched, as does an index outside the list.
    if (AIndex < 0 || AIndex >= items->Count() || ReportUIReferralLocal::Number(items->ValueFromIndex(AIndex)) >= 0)
        return;
    const QPalette palette = cbxReferralSourceType->palette();
    ACanvas.fillRect(ARect, ASelected ? palette.highlight() : QBrush(Qt::white));
    ACanvas.setPen(ASelected ? Qt::white : Qt::black);
    const int middle = ARect.center().y();
    // The line goes across the whole row first; the band filled further down then wipes out the
    // part behind the caption, leaving a rule on both sides of the text. Drawing the line later
    // would strike through the caption.
    ACanvas.drawLine(ARect.left(), middle, ARect.right(), middle);
    QFont bold = ACanvas.font();
    bold.setBold(true);
    ACanvas.setFont(bold);
    const QString caption = u' ' + items->Names(AIndex) + u' ';
    // The caption is measured after the bold font is set, as bold text is wider. Its rectangle is
    // moved 4 pixels in from the row's left edge, and the spaces around the name keep the rule
    // from touching the letters.
    const QRect text = ACanvas.fontMetrics().boundingRect(caption).translated(ARect.left() + 4, 0);
    const QRect band(text.left(), ARect.top(), text.width(), ARect.height());
    ACanvas.fillRect(band, ASelected ? palette.highlight() : QBrush(Qt::white));
    ACanvas.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    AHandled = true;
}

void TKalmoraReferralReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using ReportUIReferralLocal::Lookup;
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        // Signals are held back while the items are replaced and the first one is selected. The
        // UpdateReferralList call at the end loads the matching referrals once everything is
        // filled.
        const QSignalBlocker quiet(cbxReferralSourceType);
        QStringList types = ListLines(Lookup, QStringLiteral("ReferralCategories"));
        // The headings share the list with the categories and can be chosen themselves. The order
        // is -1, then the looked-up categories, then -2 and -3, so index 0 is the heading for all
        // categories.
        types.prepend(QStringLiteral("Referral Source Categories=-1"));
        types << QStringLiteral("Family Physicians=-2") << QStringLiteral("Incident Physicians=-3");
        cbxReferralSourceType->SetItems(types);
        cbxReferralSourceType->SetItemIndex(0);
    }
    cbxClientKind->SetItems(QStringList{QStringLiteral("New Clients=1"), QStringLiteral("Returned Clients=2")});
    FillOptionLists({cbxDivision});
    // The user falls back to 0 when there are no resources to ask for a session.
    FillLocationList(cbxLocation, {ReportModuleID(), Resources() ? Resources()->Session().UserID : 0});
    FillOptionLists({cbxZone});
    AddItemAllToOptionList(cbxClientKind, QStringLiteral("All Client Kinds"), true);
    // Must come after the source type list is filled, because it reads the chosen value from
    // there.
    UpdateReferralList();
}

QStringList TKalmoraReferralReportModuleForm::LoadReferralList(const QString &AValue)
{
    using ReportUIReferralLocal::Lookup;
    const auto contacts = [this](const char *AType) {
        return ListLines(Lookup, QStringLiteral("Contact"), {QLatin1String(AType)});
    };
    // Asked one after the other: the lists join in this order.
    const auto others = [&contacts] {
        QStringList lines = contacts("AJ");
        lines += contacts("XX");
        return lines;
    };
    // The value picks the query. "-1" joins the doctors with both contact lists, "~DR" gives the
    // contact lists alone, "-2" and "-3" give the doctors alone, and another text code is looked
    // up as a category. An empty value or a positive number gives no lines.
    const int n = ReportUIReferralLocal::Number(AValue);
    if (n == -1) {
        QStringList lines = ListLines(Lookup, QStringLiteral("Doctors"));
        lines += others();
        return lines;
    }
    // This test has to come before the next one: "~DR" also counts as 0 and would otherwise be
    // sent to the lookup as a category.
    if (AValue == QLatin1String("~DR"))
        return others();
    if (n == 0 && !AValue.isEmpty())
        return ListLines(Lookup, QStringLiteral("ReferralByCategory"), {AValue});
    if (n == -2 || n == -3)
        return ListLines(Lookup, QStringLiteral("Doctors"));
    return {};
}

void TKalmoraReferralReportModuleForm::UpdateReferralList()
{
    // Without a chosen entry the referral list and its caption stay as they are.
    if (!cbxReferralSourceType->ValueExists())
        return;
    const QString value = cbxReferralSourceType->AsValue();
    const int n = ReportUIReferralLocal::Number(value);
    // The heading -1 gets a fixed text; the others build it from the entry, so "Family Physicians"
    // becomes "All Family Physicians".
    const QString all = n == -1 ? QStringLiteral("All Referrals") : QStringLiteral("All ") + cbxReferralSourceType->AsText();
    // Each number occurs once, so at most one row applies, and 0 covers the text codes. A number
    // that is not in the table, such as 5, changes nothing on the screen.
    const struct
    {
        int N;
        const char *Caption;
    } rows[] = {{0, "  Contact"}, {-1, "  Contact"}, {-3, "  Incident Physician"}, {-2, "  Family Physician"}};
    for (const auto &row : rows) {
        if (row.N != n)
            continue;
        const QSignalBlocker quiet(cbxReferral);
        cbxReferral->SetItems(LoadReferralList(value));
        AddItemAllToOptionList(cbxReferral, all, true);
        // The reload must not switch the list back on while only clients without a referral source
        // are wanted.
        cbxReferral->setEnabled(!chkNoReferralSource->isChecked());
        lblReferral->setText(QLatin1String(row.Caption));
    }
}

int TKalmoraReferralReportModuleForm::DateType() const
{
    if (rbxShowByReferralDate->isChecked())
        return 1;
    // The initial contact tick counts only together with the contact date. A tick left over after
    // switching to the referral date is ignored and the answer is 1, not 4.
    if (rbxShowByContactDate->isChecked())
        return chkOnInitialContactDate->isChecked() ? 4 : 2;
    return 3;
}

void TKalmoraReferralReportModuleForm::UpdateControls()
{
    // Disabling the group disables every list inside it, but their choices are kept and come back
    // when another date type is picked.
    gbxShowOptions->setEnabled(DateType() != 4);
    chkOnInitialContactDate->setEnabled(rbxShowByContactDate->isChecked());
    for (QCheckBox *detail : {chkShowFamilyPhysician, chkShowIncidentPhysician, chkShowAddress})
        detail->setEnabled(rbxShowDetailsAndSummary->isChecked());
    // Excluding adjustments applies to financial data by collections only, so both switches must
    // be on.
    chkExcludeAdjustments->setEnabled(chkShowFinancials->isChecked() && rbxShowDetailsByCollections->isChecked());
}

bool TKalmoraReferralReportModuleForm::CheckOptions()
{
    // The initial contact date needs only a complete period. The show options are off in that
    // case, so this branch returns without checking them.
    if (DateType() == 4) {
        const QDate start = edtStartDate->AsDate(), end = edtEndDate->AsDate();
        // Missing dates are listed before the comparison, so an empty field is named as such. A
        // start equal to the end passes, giving a period of one day.
        return PassesChecks({{!start.isValid(), "Start date is missing.", edtStartDate},
                             {!end.isValid(), "End date is missing.", edtEndDate},
                             {start > end, "The ending date cannot be earlier than starting date.", edtEndDate}});
    }
    // The checks are chained with &&, so the first one that fails stops the rest. The referral is
    // asked for only while its list is enabled, which leaves it out when clients without a
    // referral source are wanted.
    return CheckRequired(cbxReferralSourceType, cbxReferralSourceType->AsValue(),
                         QStringLiteral("Referral source type is missing.")) &&
           (!cbxReferral->isEnabled() ||
            CheckRequired(cbxReferral, cbxReferral->AsValue(), QStringLiteral("Referral is missing."))) &&
           CheckRequired(cbxClientKind, cbxClientKind->AsValue(), QStringLiteral("Client kind is missing.")) &&
           CheckOptionLists({cbxDivision}) &&
           CheckLocationRights(cbxLocation, QStringLiteral("You are not allowed to access Referral/Association report "
                                                           "at this location.")) &&
           CheckOptionLists({cbxZone});
}

void TKalmoraReferralReportModuleForm::CopyOptions(TKalmoraReferralReport *AReport) const
{
    using namespace KalmoraReportControls;
    AReport->StartDate = edtStartDate->AsDate();
    AReport->EndDate = edtEndDate->AsDate();
    AReport->DateType = DateType();
    AReport->ShowDetailsAndSummary = rbxShowDetailsAndSummary->isChecked();
    // Tells which ends of the period were given: 0 neither, 1 the start only, 2 the end only, 3
    // both.
    AReport->DateFields = (edtStartDate->AsDate().isValid() ? 1 : 0) + (edtEndDate->AsDate().isValid() ? 2 : 0);
    // 1 is by revenue, 2 by collections without adjustments, 3 by collections with them.
    AReport->DataType = rbxShowDetailsByRevenue->isChecked() ? 1 : Ticked(chkExcludeAdjustments) ? 2 : 3;
    AReport->ShowAddress = Ticked(chkShowAddress);
    // The two ticks add up like flags: 1 family physician, 2 incident physician, 3 both.
    AReport->AdditionalInfo = (Ticked(chkShowFamilyPhysician) ? 1 : 0) + (Ticked(chkShowIncidentPhysician) ? 2 : 0);
    AReport->ShowFinancials = chkShowFinancials->isChecked();
    const QString type = cbxReferralSourceType->AsValue();
    // The source type travels in three forms. "-2" gives ID -2, type "-2" and physician type -1;
    // "DR" gives 0, "DR" and 1; "~DR" gives 0, "-1" and 2. The ID alone cannot tell the text codes
    // apart, since all of them give 0.
    AReport->CategoryTypeID = ReportUIReferralLocal::Number(type);
    AReport->CategoryType = type == QLatin1String("~DR") ? QStringLiteral("-1") : type;
    AReport->CategoryTypeName = cbxReferralSourceType->AsText();
    AReport->PhysicianTypeID = type == QLatin1String("~DR") ? 2 : type == QLatin1String("DR") ? 1 : -1;
    AReport->ReferralName = cbxReferral->AsText();
    // -2 stands for clients without a referral source and overrides whatever the disabled list
    // still holds.
    AReport->ReferralID = chkNoReferralSource->isChecked() ? -2 : cbxReferral->AsInteger();
    CopyShownChoices({{cbxClientKind, &AReport->ClientKind, &AReport->ClientKindName},
                      {cbxDivision, &AReport->DivisionID, &AReport->DivisionName},
                      {cbxZone, &AReport->ZoneID, &AReport->ZoneName}});
    // The location travels while the site switch allows it, even when the
    // group is off for the initial contact date.
    const bool location = cbxLocation->isEnabledTo(gbxShowOptions);
    // isEnabledTo leaves out the state of the group itself, so a group disabled for date type 4
    // does not count. A list that is switched off on its own sends -1 and an empty name.
    AReport->LocationID = location ? cbxLocation->AsInteger() : -1;
    AReport->LocationName = location ? cbxLocation->AsText() : QString();
}

bool TKalmoraReferralReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // A failed check returns before anything is written, so the report keeps its earlier options.
    if (!CheckOptions())
        return false;
    // A report of another class gets none of these options but still goes through the base class
    // below.
    if (auto *report = ReportOfClass<TKalmoraReferralReport>(AReport))
        CopyOptions(report);
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
