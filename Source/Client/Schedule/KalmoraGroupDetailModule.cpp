/*
 * Builds the editing form for one group and moves its data between the server, three record
 * sources (contact, client, incident) and four grids. The group's key lives in the module's GID
 * context, where -1 stands for a group not yet saved, and loading, change marking, saving and
 * captions all read it from there. Loading fills the look-up lists, binds the record rows and then
 * loads grids; edits reach the change handlers, which mark record sets by name. Saving comes back
 * through BeforeApply, which posts the grids, and ApplyDataSet, which creates the contact and
 * client rows for a new group before the incident is sent. Handlers do nothing while an update or
 * a save is running, so loading has to stay between BeginUpdate and EndUpdate.
 */
#include "KalmoraGroupDetailModule.h"

#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "DisplayScale.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Colors.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Finally.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraGroupDetailModuleLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// These three names tie a bound source to its pending change. AddDataSource, MarkChanged,
// ForgetChange and the comparisons in ApplyDataSet have to use the same text, or a marked change
// would not be recognised when it is saved.
const QString ContactSet = QStringLiteral("Group1.Contact");
const QString ClientSet = QStringLiteral("Group2.Client");
const QString IncidentSet = QStringLiteral("Group3.Incident");
constexpr int GroupModule = KalmoraScreens::GroupRecord;

double Scale()
{
    // Falls back to a factor of 1.0 when the global resources do not exist, so drawing and
    // measuring still work without them.
    return KalmoraGlobalResources ? KalmoraGlobalResources->ScaleFactor() : 1.0;
}

// A combo's value as a key; -1 when it holds none.
int ComboKey(const TKComboBox *ACombo)
{
    // The text "12" gives 12, while an empty or non-numeric value fails the conversion and gives
    // -1. A literal "0" converts well and comes back as 0, so a caller that needs a real key has
    // to test for values above zero.
    bool ok = false;
    const int value = ACombo->AsValue().toInt(&ok);
    return ok ? value : -1;
}

// A caption for the control in the grid's next row.
// A titled group box of the screen and the layout of its contents.
template <class TLayout>
TLayout *NewGroup(QGroupBox *&ABox, QWidget *AParent, const char *AName, const QString &ACaption)
{
    // ABox is set through the reference before the function returns, because callers create their
    // controls with the new box as parent. Constructing the layout on the box also installs it
    // there.
    ABox = new QGroupBox(ACaption, AParent);
    ABox->setObjectName(QLatin1String(AName));
    return new TLayout(ABox);
}

// The label takes the control's own parent, so the control must have been created inside the box
// first. ARow is passed by reference and moves on by one after the control is placed: starting at
// 0, the label and control both land in row 0 and the next call uses row 1.
QLabel *AddCaptionedRow(QGridLayout *AGrid, int &ARow, const char *ACaption, QWidget *AControl)
{
    auto *label = new QLabel(QString::fromLatin1(ACaption), AControl->parentWidget());
    label->setBuddy(AControl);
    AGrid->addWidget(label, ARow, 0);
    AGrid->addWidget(AControl, ARow++, 1);
    return label;
}

} // namespace KalmoraGroupDetailModuleLocal

// The order of the steps matters: the sources come first because the controls bind to them, the
// selection lists next because the grids' flag helpers take raw pointers to them, then the pages,
// and the page handlers last.
TKalmoraGroupDetailModuleForm::TKalmoraGroupDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGroupDetailModuleForm"));
    setWindowTitle(QStringLiteral("Group"));
    dsContact = AddRecordSource("dsContact");
    dsClient = AddRecordSource("dsClient");
    dsIncident = AddRecordSource("dsIncident");
    // Each source marks what it changed itself (see the handlers).
    dsContact->OnChange = [this](QObject *) { dsContactChange(); };
    dsClient->OnChange = [this](QObject *) { dsClientChange(); };
    dsIncident->OnChange = [this](QObject *) { dsIncidentChange(); };
    dsClient->OnRefresh = [this](QObject *) { dsClientRefresh(); };
    dsIncident->OnRefresh = [this](QObject *) { dsIncidentRefresh(); };
    // Unlike the three record sources, these get no change handler here. Their edits are gathered
    // by the grids themselves and posted through PostGridEdits.
    dsGroupProviders = Named(new TDataSource(this), "dsGroupProviders");
    dsGroupSchedules = Named(new TDataSource(this), "dsGroupSchedules");
    dsGroupClients = Named(new TDataSource(this), "dsGroupClients");
    dsGroupMembers = Named(new TDataSource(this), "dsGroupMembers");
    // These lists must exist before the pages are built and must outlive the flag helpers, which
    // hold the plain pointer returned by get().
    FProviderSelections = std::make_unique<TStringList>();
    FScheduleSelections = std::make_unique<TStringList>();
    FGroupClientSelections = std::make_unique<TStringList>();
    FGroupMemberSelections = std::make_unique<TStringList>();
    FClientItems = std::make_unique<TStringList>();

    BuildGeneralPage();
    BuildMembersPage();
    BuildDischargePage();
    BuildActions();

    // Attached once all the pages and grids exist, so a page change during building cannot reach
    // handlers that expect them.
    pgcDetails->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&) { pgcDetailsChanging(); };
    pgcDetails->OnChange = [this](QObject *Sender) {
        pgcDetailsChange(Sender);
        pgcDetailsChanged();
    };
}

TKalmoraGroupDetailModuleForm::~TKalmoraGroupDetailModuleForm()
{
    // The handlers capture this form. They are detached first because child objects and base
    // classes are taken down after this body, when the form's own members are already gone and a
    // late event would use them.
    pgcDetails->OnChange = nullptr;
    pgcDetails->OnChanging = nullptr;
    for (TKDataSource *s : {dsContact, dsClient, dsIncident}) {
        s->OnChange = nullptr;
        s->OnRefresh = nullptr;
    }
}

// ---- building -------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::BuildGeneralPage()
{
    // The two rows divide the width in opposite ways: the group box gets two parts to one for the
    // side groups, while the providers get one part to two for the wider schedule grid. Only the
    // row of grids has a vertical stretch, so it takes the spare height.
    auto *general = new QVBoxLayout(tshGeneral);
    general->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    top->addWidget(BuildGroupBox(), 2);
    top->addLayout(BuildSideGroups(), 1);
    general->addLayout(top);
    auto *grids = new QHBoxLayout;
    grids->addWidget(BuildProvidersGroup(), 1);
    grids->addWidget(BuildSchedulesGroup(), 2);
    general->addLayout(grids, 1);
}

// A text box and a drop-down list bound to a field; entering either posts the grids' edits.
TKTextEdit *TKalmoraGroupDetailModuleForm::BoundText(QWidget *AParent, const char *AName, TKDataSource *ASource,
                                                    const char *AField, int ALength)
{
    auto *e = new TKTextEdit(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    e->SetMaxLength(ALength);
    // No grid is passed as an exception, so entering the box posts pending edits in all four
    // grids, including one the user has just left halfway through a row.
    e->OnEnter = [this](QObject *) { PostGridEdits(); };
    return e;
}

// The source may be null, as it is for cbxPayors. The control then has a field name but nothing to
// read from or write to.
TKComboBox *TKalmoraGroupDetailModuleForm::BoundCombo(QWidget *AParent, const char *AName, TKDataSource *ASource,
                                                     const char *AField)
{
    auto *c = new TKComboBox(AParent);
    c->setObjectName(QString::fromLatin1(AName));
    c->SetDataSource(ASource);
    c->SetFieldName(QString::fromLatin1(AField));
    c->SetStyle(kbsDropdownList);
    c->OnEnter = [this](QObject *) { PostGridEdits(); };
    return c;
}

// The group's code, name, type, places, fees and colour.
QGroupBox *TKalmoraGroupDetailModuleForm::BuildGroupBox()
{
    using namespace KalmoraGroupDetailModuleLocal;
    // The fields look like one record but belong to three: the name is on the contact, the code,
    // type, fees and attendance on the client, and the description, locations and colour on the
    // incident. The source given to each control decides which change handler runs and so which
    // record set is marked.
    auto *fields = NewGroup<QGridLayout>(gbxGroup, tshGeneral, "gbxGroup", QStringLiteral("Group"));
    int row = 0;
    edtCode = BoundText(gbxGroup, "edtCode", dsClient, "CODE", 16);
    AddCaptionedRow(fields, row, " Code", edtCode);
    edtName = BoundText(gbxGroup, "edtName", dsContact, "COMPANY_NAME", 128);
    AddCaptionedRow(fields, row, " Name", edtName);
    cbxGroupTypes = BoundCombo(gbxGroup, "cbxGroupTypes", dsClient, "GROUPTYPE_ID");
    // Besides storing the type, a new choice renames the Description caption to the phrase kept
    // for that group type.
    cbxGroupTypes->OnListItemChange = [this](QObject *, const QString &) { cbxGroupTypesListItemChange(); };
    AddCaptionedRow(fields, row, " Group Type", cbxGroupTypes);
    edtDescription = BoundText(gbxGroup, "edtDescription", dsIncident, "DESCRIPTION", 128);
    lblDescription = AddCaptionedRow(fields, row, " Description", edtDescription);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    cbxServiceLocations = BoundCombo(gbxGroup, "cbxServiceLocations", dsIncident, "SERVICELOCATION_ID");
    cbxServiceLocations->OnListItemChange = [this](QObject *, const QString &) { cbxServiceLocationsListItemChange(); };
    AddCaptionedRow(fields, row, " Service Location", cbxServiceLocations);
    cbxTreatmentLocations = BoundCombo(gbxGroup, "cbxTreatmentLocations", dsIncident, "TREATMENTLOCATION_ID");
    AddCaptionedRow(fields, row, " Treatment Location", cbxTreatmentLocations);
    cbxFeeTypes = BoundCombo(gbxGroup, "cbxFeeTypes", dsClient, "GROUP_FEETYPEID");
    cbxFeeTypes->SetDropdownCount(20);
    cbxFeeTypes->OnListItemChange = [this](QObject *, const QString &) { cbxFeeTypesListItemChange(); };
    AddCaptionedRow(fields, row, " Fee Type", cbxFeeTypes);
    cbxFees = BoundCombo(gbxGroup, "cbxFees", dsClient, "GROUP_FEEID");
    cbxFees->SetDropdownCount(20);
    cbxFees->SetDropdownWidth(420);
    cbxFees->OnChangeValue = [this](QObject *, const QString &AOld, const QString &ANew) {
        cbxFeesChangeValue(AOld, ANew);
    };
    AddCaptionedRow(fields, row, " Usual Fee Code", cbxFees);
    cbxAppointmentColors = BoundCombo(gbxGroup, "cbxAppointmentColors", dsIncident, "APPOINTMENTCOLOR_ID");
    cbxAppointmentColors->OnListItemChange = [this](QObject *, const QString &) {
        cbxAppointmentColorsListItemChange();
    };
    // The colours are read from the objects stored beside the combo's items, which
    // LoadRecordSources fills. Setting Handled stops the control from drawing its plain item on
    // top.
    cbxAppointmentColors->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect,
                                                  int &, bool &Handled) {
        DrawColorListItem(*cbxAppointmentColors->Items(), Canvas, ARect, TColor(0xFFFFFF), float(KalmoraGroupDetailModuleLocal::Scale()),
                          Selected, Index);
        Handled = true;
    };
    // Takes the wider of the two measured widths and adds a scaled margin: 120 and 150 at a scale
    // of 1 give 166.
    cbxAppointmentColors->OnMeasureDropdownWidth = [](QObject *, int AWidth1, int AWidth2, int &AWidth) {
        AWidth = std::max(AWidth1, AWidth2) + ScaleByFactor(16, KalmoraGroupDetailModuleLocal::Scale());
    };
    lblAppointmentColors = AddCaptionedRow(fields, row, "Group Color", cbxAppointmentColors);
    // The captions above it begin with a blank: indented as far, it stands in their column.
    lblAppointmentColors->setIndent(lblAppointmentColors->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // The check box carries its own caption, so it goes straight into the second column without a
    // label or buddy.
    chkAttendanceRequired = new TKCheckBox(gbxGroup);
    chkAttendanceRequired->setObjectName(QStringLiteral("chkAttendanceRequired"));
    chkAttendanceRequired->SetCaption(QStringLiteral("Attendance Required"));
    chkAttendanceRequired->SetDataSource(dsClient);
    chkAttendanceRequired->SetFieldName(QStringLiteral("ATTENDANCE_REQUIRED"));
    chkAttendanceRequired->setMinimumSize(180, 22);
    fields->addWidget(chkAttendanceRequired, row++, 1);
    return gbxGroup;
}

// The criteria, funding and (hidden) treatment plan groups beside it.
QVBoxLayout *TKalmoraGroupDetailModuleForm::BuildSideGroups()
{
    using namespace KalmoraGroupDetailModuleLocal;
    auto *side = new QVBoxLayout;
    // Each of the side groups has its own grid and its own row counter, so rows added to one do
    // not shift another.
    auto *criteria = NewGroup<QGridLayout>(gbxCriteria, tshGeneral, "gbxCriteria", QStringLiteral("Criteria"));
    int crow = 0;
    cbxLevelOfFunctionality = BoundCombo(gbxCriteria, "cbxLevelOfFunctionality", dsIncident, "FUNCTIONALITYLEVEL_ID");
    AddCaptionedRow(criteria, crow, " Level of Functionality", cbxLevelOfFunctionality);
    side->addWidget(gbxCriteria);
    auto *funding = NewGroup<QGridLayout>(gbxFunding, tshGeneral, "gbxFunding", QStringLiteral("Funding"));
    int frow = 0;
    cbxFundingPayor = BoundCombo(gbxFunding, "cbxFundingPayor", dsIncident, "PAYOR_ID");
    AddCaptionedRow(funding, frow, " Payor", cbxFundingPayor);
    side->addWidget(gbxFunding);
    auto *plan = NewGroup<QGridLayout>(gbxTreatmentPlan, tshGeneral, "gbxTreatmentPlan", QStringLiteral("Treatment Plan"));
    int prow = 0;
    edtExpiryDate = new TKCalendarEdit(gbxTreatmentPlan);
    edtExpiryDate->setObjectName(QStringLiteral("edtExpiryDate"));
    AddCaptionedRow(plan, prow, " Expiry Date", edtExpiryDate);
    // Built without a source, so the incident's PAYOR_ID is edited through cbxFundingPayor alone.
    // Both combos are filled with the same list of payors.
    cbxPayors = BoundCombo(gbxTreatmentPlan, "cbxPayors", nullptr, "PAYOR_ID");
    cbxPayors->SetDataSource(nullptr);
    AddCaptionedRow(plan, prow, " Payor", cbxPayors);
    edtFreq = new TKSpinEdit(gbxTreatmentPlan);
    edtFreq->setObjectName(QStringLiteral("edtFreq"));
    AddCaptionedRow(plan, prow, " Freq", edtFreq);
    cbxDurationPeriod = BoundCombo(gbxTreatmentPlan, "cbxDurationPeriod", dsIncident, "DURATION_PERIOD");
    // Each item is a caption and a key joined by an equals sign: the user sees Monthly while the
    // field holds M. Changing a key here would no longer match the values already stored.
    cbxDurationPeriod->SetItems(
        QStringList{QStringLiteral("Weekly=W"), QStringLiteral("Monthly=M"), QStringLiteral("Yearly=Y")});
    AddCaptionedRow(plan, prow, " Period", cbxDurationPeriod);
    // The group is hidden but its controls must still be created: LoadRecordSources fills
    // cbxPayors, and ApplyDataSet sends the value of cbxDurationPeriod with each save of the
    // incident.
    gbxTreatmentPlan->setVisible(false);
    side->addWidget(gbxTreatmentPlan);
    side->addStretch();
    return side;
}

QGroupBox *TKalmoraGroupDetailModuleForm::BuildProvidersGroup()
{
    using namespace KalmoraGroupDetailModuleLocal;
    auto *providers = NewGroup<QVBoxLayout>(gbxProviders, tshGeneral, "gbxProviders", QStringLiteral("Providers"));
    // The false leaves out kgoHeader, so this grid shows no header row, unlike the other three.
    grdProviders = NewGrid(gbxProviders, "grdProviders", false, dsGroupProviders);
    // The flag column is added before the data columns and so takes index 0. It works on the
    // selection list owned by the form, the same list that ClearGridSelections is there to empty.
    ProviderFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdProviders, FProviderSelections.get());
    ProviderFlags->AddColumn("colProviderFlag")->Header()->SetCaption(QStringLiteral(" "));
    colProviders = grdProviders->AddColumn<TKDBComboBoxColumn>();
    colProviders->setObjectName(QStringLiteral("colProviders"));
    colProviders->SetFieldName(QStringLiteral("RESOURCE_ID"));
    colProviders->Header()->SetCaption(QStringLiteral("Provider"));
    colProviders->Style = TKDBComboStyle::kbsDropdownList;
    // Every column of the four grids but the scheduled mark is typed or picked in place.
    colProviders->SetOptions(colProviders->Options() + kcoAutoSize + kcoCanEdit);
    // The order is the positions' ORDINAL: a swap leaves ID and ORDINAL where they are.
    grdProviders->OnSwappingRows = [](QObject *, int, int, const QString &AFieldName, QString &, bool &Allow) {
        Allow = AFieldName.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 &&
                AFieldName.compare(QLatin1String("ORDINAL"), Qt::CaseInsensitive) != 0;
    };
    providers->addWidget(grdProviders);
    return gbxProviders;
}

QGroupBox *TKalmoraGroupDetailModuleForm::BuildSchedulesGroup()
{
    using namespace KalmoraGroupDetailModuleLocal;
    auto *schedules = NewGroup<QVBoxLayout>(gbxSchedules, tshGeneral, "gbxSchedules", QStringLiteral("Schedule Days"));
    grdSchedules = NewGrid(gbxSchedules, "grdSchedules", true, dsGroupSchedules);
    ScheduleFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdSchedules, FScheduleSelections.get());
    ScheduleFlags->AddColumn("colScheduleFlag")->Header()->SetCaption(QStringLiteral(" "));
    // The three drop-down columns differ only in name, field, caption and width; style and editing
    // are set here once so that they stay alike.
    const auto comboColumn = [this](const char *AName, const char *AField, const char *ACaption, int AWidth) {
        auto *c = grdSchedules->AddColumn<TKDBComboBoxColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->Style = TKDBComboStyle::kbsDropdownList;
        c->SetWidth(AWidth);
        c->SetOptions(c->Options() + kcoCanEdit);
        return c;
    };
    // This column's items are not set here: LoadRecordSources gives it the same fee list as
    // cbxFees, since both depend on location and fee type.
    colFee = comboColumn("colFee", "FEE_ID", "Fee", 200);
    colDayOfWeek = comboColumn("colDayOfWeek", "DAY_OF_WEEK", "Day of Week", 100);
    colDayTime = comboColumn("colDayTime", "DAY_TIME", "Time of Day", 90);
    colDuration = grdSchedules->AddColumn<TKDBNumberSpinColumn>();
    colDuration->setObjectName(QStringLiteral("colDuration"));
    colDuration->SetFieldName(QStringLiteral("DURATION"));
    colDuration->Header()->SetCaption(QStringLiteral("Duration"));
    // The limit is one day in minutes, 24 times 60, so an entry of 1500 is out of range.
    colDuration->Max = 1440;
    colDuration->TextAfter = QStringLiteral(" min(s)");
    colDuration->SetWidth(90);
    colDuration->SetOptions(colDuration->Options() + kcoCanEdit);
    colScheduled = grdSchedules->AddColumn<TKDBCheckBoxColumn>();
    colScheduled->setObjectName(QStringLiteral("colScheduled"));
    colScheduled->SetFieldName(QStringLiteral("SCHEDULED"));
    colScheduled->Header()->SetCaption(QStringLiteral("  "));
    // The mark shows a state the user cannot tick by hand, so the edit option is taken away rather
    // than added as for the other columns.
    colScheduled->SetOptions(colScheduled->Options() - kcoCanEdit);
    colScheduled->SetWidth(30);
    schedules->addWidget(grdSchedules);
    return gbxSchedules;
}

void TKalmoraGroupDetailModuleForm::BuildMembersPage()
{
    using namespace KalmoraGroupDetailModuleLocal;
    // The two boxes share the page width equally. Their grids are filled by LoadMembers, which
    // LoadRecordSources calls only when this page is the open one.
    tsMembers = AddDetailPage("tsMembers", QStringLiteral("Members"));
    auto *page = new QHBoxLayout(tsMembers);
    // The boxes on this page are reached only through local pointers, because NewGroup needs a
    // variable to set; the page owns them as its children.
    QGroupBox *clientsBox = nullptr;
    auto *clients = NewGroup<QVBoxLayout>(clientsBox, tsMembers, "gbxClients", QStringLiteral("Client Members"));
    grdClients = NewGrid(clientsBox, "grdClients", true, dsGroupClients);
    ClientFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdClients, FGroupClientSelections.get());
    ClientFlags->AddColumn("colClientFlag")->Header()->SetCaption(QStringLiteral(" "));
    colClients = grdClients->AddColumn<TKDBComboBoxColumn>();
    colClients->setObjectName(QStringLiteral("colClients"));
    colClients->SetFieldName(QStringLiteral("CLIENT_ID"));
    colClients->Header()->SetCaption(QStringLiteral("Client"));
    colClients->Style = TKDBComboStyle::kbsDropdownList;
    colClients->SetOptions(colClients->Options() + kcoAutoSize + kcoCanEdit);
    // Discharged clients are greyed in the drop-down.
    colClients->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                        bool &Handled) {
        // An index outside the list returns with Handled untouched, which leaves the drawing to
        // the control. FClientItems must therefore run parallel to the column's items, index for
        // index.
        if (Index < 0 || Index >= FClientItems->Count())
            return;
        DrawMarkedListItem(*FClientItems, ACanvas, ARect, Selected, Index);
        Handled = true;
    };
    auto *inactive = grdClients->AddColumn<TKDBCheckBoxColumn>();
    inactive->setObjectName(QStringLiteral("colClientInactive"));
    inactive->SetFieldName(QStringLiteral("INACTIVED"));
    inactive->Header()->SetCaption(QStringLiteral("Inactive"));
    inactive->SetWidth(60);
    inactive->SetOptions(inactive->Options() + kcoCanEdit);
    // A discharged client is struck out.
    grdClients->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &AText, TColor &, QFont &AFont,
                                          TKCellState) {
        // Column 0 is the flag column and is left alone, as are empty cells. DISCHARGE_DATE has no
        // column of its own, so the query behind this grid has to deliver the field for the
        // strike-out to appear.
        if (ACol > 0 && !AText.isEmpty() && !grdClients->FieldByName(QStringLiteral("DISCHARGE_DATE"), ARow).isEmpty())
            AFont.setStrikeOut(true);
    };
    clients->addWidget(grdClients);
    page->addWidget(clientsBox, 1);

    QGroupBox *othersBox = nullptr;
    auto *others = NewGroup<QVBoxLayout>(othersBox, tsMembers, "gbxMembers", QStringLiteral("Non-Client Members"));
    grdMembers = NewGrid(othersBox, "grdMembers", true, dsGroupMembers);
    MemberFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdMembers, FGroupMemberSelections.get());
    MemberFlags->AddColumn("colMemberFlag")->Header()->SetCaption(QStringLiteral(" "));
    // One pass per name field: LAST_NAME gives an object called colLAST_NAME with the caption Last
    // Name. The 32 characters apply to both.
    for (const auto &c : {std::pair<const char *, const char *>{"LAST_NAME", "Last Name"}, {"FIRST_NAME", "First Name"}}) {
        auto *name = grdMembers->AddColumn<TKDBTextColumn>();
        name->setObjectName(QStringLiteral("col") + QString::fromLatin1(c.first));
        name->SetFieldName(QString::fromLatin1(c.first));
        name->Header()->SetCaption(QString::fromLatin1(c.second));
        name->SetMaxLength(32);
        name->SetWidth(140);
        name->SetOptions(name->Options() + kcoCanEdit);
    }
    auto *memberInactive = grdMembers->AddColumn<TKDBCheckBoxColumn>();
    memberInactive->setObjectName(QStringLiteral("colMemberInactive"));
    memberInactive->SetFieldName(QStringLiteral("INACTIVED"));
    memberInactive->Header()->SetCaption(QStringLiteral("Inactive"));
    memberInactive->SetWidth(60);
    memberInactive->SetOptions(memberInactive->Options() + kcoCanEdit);
    others->addWidget(grdMembers);
    page->addWidget(othersBox, 1);
}

// All four controls here are bound to the incident, so a discharge is saved with SetGroupIncident
// and not with the contact or client row.
void TKalmoraGroupDetailModuleForm::BuildDischargePage()
{
    using namespace KalmoraGroupDetailModuleLocal;
    tsDischarge = AddDetailPage("tsDischarge", QStringLiteral("Discharge"));
    auto *page = new QVBoxLayout(tsDischarge);
    QGroupBox *box = nullptr;
    auto *g = NewGroup<QGridLayout>(box, tsDischarge, "gbxDischarge", QStringLiteral("Discharge Information"));
    int row = 0;
    // Captures by reference, so each call advances the row counter of this method. The caption is
    // aligned to the top to stay level with the first line of the tall comment box.
    const auto add = [&](const char *ACaption, QWidget *AControl) {
        auto *label = new QLabel(QString::fromLatin1(ACaption), box);
        label->setBuddy(AControl);
        g->addWidget(label, row, 0, Qt::AlignTop);
        g->addWidget(AControl, row++, 1);
    };
    edtDischargeDate = new TKCalendarEdit(box);
    edtDischargeDate->setObjectName(QStringLiteral("edtDischargeDate"));
    edtDischargeDate->SetDataSource(dsIncident);
    edtDischargeDate->SetFieldName(QStringLiteral("DISCHARGE_DATE"));
    add(" Discharge Date", edtDischargeDate);
    cbxDischargeStatus = new TKComboBox(box);
    cbxDischargeStatus->setObjectName(QStringLiteral("cbxDischargeStatus"));
    cbxDischargeStatus->SetStyle(kbsDropdownList);
    cbxDischargeStatus->SetDataSource(dsIncident);
    cbxDischargeStatus->SetFieldName(QStringLiteral("DISCHARGE_CATEGORYID"));
    add(" Discharge Status", cbxDischargeStatus);
    edtDischargeComment = new TKMemo(box);
    edtDischargeComment->setObjectName(QStringLiteral("edtDischargeComment"));
    edtDischargeComment->SetDataSource(dsIncident);
    edtDischargeComment->SetFieldName(QStringLiteral("DISCHARGE_COMMENT"));
    edtDischargeComment->SetMaxLength(4096);
    edtDischargeComment->setMinimumHeight(90);
    add(" Discharge Comment", edtDischargeComment);
    cbxDischargeProviders = new TKComboBox(box);
    cbxDischargeProviders->setObjectName(QStringLiteral("cbxDischargeProviders"));
    cbxDischargeProviders->SetStyle(kbsDropdownList);
    cbxDischargeProviders->SetDataSource(dsIncident);
    cbxDischargeProviders->SetFieldName(QStringLiteral("DISCHARGE_PROVIDERID"));
    add(" Discharge Provider", cbxDischargeProviders);
    g->setColumnStretch(1, 1);
    page->addWidget(box);
    page->addStretch();
}

// Gives the four grids one common behaviour and routes their events to the form together with the
// grid they came from. Columns are left to the caller, and a rule changed here changes for
// providers, schedules, clients and members alike.
TKDBGrid *TKalmoraGroupDetailModuleForm::NewGrid(QWidget *AParent, const char *AName, bool AHeader,
                                                 TDataSource *ASource)
{
    auto *grid = new TKDBGrid(AParent);
    grid->setObjectName(QString::fromLatin1(AName));
    TKGridOptions options{kgoGrid, kgoInput, kgoNavigateCell, kgoMultiSelect, kgoSelectRow, kgoUseDefaultValues};
    if (AHeader)
        options = options + kgoHeader;
    grid->SetOptions(options);
    // Moving past the last row does not start a new one; a row is added by request and then has to
    // pass GridBeforeAddRow.
    grid->AutoAppendAtEof = false;
    // The check box columns read and write these letters in fields such as INACTIVED and
    // SCHEDULED, so they must match what the tables hold.
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    grid->SetDataSource(ASource);
    grid->OnBeforeAddRow = [this, grid](QObject *, int &, QObject *&, bool &Allow) {
        // The existing value is tested first, so a refusal made earlier stands and
        // GridBeforeAddRow is not asked at all in that case.
        Allow = Allow && GridBeforeAddRow(grid);
    };
    grid->OnDefaultValue = [this, grid](QObject *, const QString &AFieldName, QString &AValue) {
        GridDefaultValue(grid, AFieldName, AValue);
    };
    grid->OnEditAccept = [this, grid](QObject *, int ACol, int, QString &, bool &Accept) {
        // Only an edit that is still accepted at this point is passed on, so a rejected value has
        // no follow-up effect on other cells.
        if (Accept)
            GridEditAccepted(grid, ACol);
    };
    grid->OnBeforeSelectRow = [grid](QObject *, int AIndex, bool, bool &Allow) {
        // A row gets into the selection by its ID. A new row that has none yet cannot be selected
        // until it has been saved.
        Allow = !grid->FieldByName(QStringLiteral("ID"), AIndex).isEmpty();
    };
    // Deleting a row from within the grid is refused in all cases; removal has to go through the
    // form's own actions.
    grid->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // The form sees the grid's events before the grid does, through its eventFilter.
    grid->installEventFilter(this);
    return grid;
}

// ---- contexts and names ---------------------------------------------------------------------

int TKalmoraGroupDetailModuleForm::GetGroupID() const
{
    // The key is read afresh on each call and not cached, so setting the GID context is enough to
    // switch the whole form to another group. Without a module the answer is -1, the same as for a
    // new group.
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("GID"))) : -1;
}

int TKalmoraGroupDetailModuleForm::IncidentID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("IncidentID"))) : -1;
}

int TKalmoraGroupDetailModuleForm::TreatmentPlanID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("TreatmentPlanID"))) : -1;
}

// For a saved group the name comes from the loaded contact row. A new group, or one whose contact
// row is absent, uses the typed text without outer blanks: "  Tuesday " gives "Tuesday", and an
// empty box gives "New Group".
QString TKalmoraGroupDetailModuleForm::GetGroupName(int AGroupID) const
{
    if (AGroupID > 0) {
        if (TDataSet *contact = dsContact->DataSet(); contact && !contact->IsEmpty())
            return contact->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString();
    }
    const QString typed = edtName->AsValue().trimmed();
    return typed.isEmpty() ? QStringLiteral("New Group") : typed;
}

// Looks for a usable location in three steps: the chosen one, the user's service location, then
// the location of the login. With a choice of -1, a service location of 0 and a login location of
// 4 the result is 4. Without a logged-in user it is -1, which callers pass on as it is.
int TKalmoraGroupDetailModuleForm::WorkingLocation(int AChosen) const
{
    if (AChosen > 0)
        return AChosen;
    TKalmoraUser *user = LoginUser();
    if (!user)
        return -1;
    return user->ServiceLocationID() > 0 ? user->ServiceLocationID() : user->LoginLocationID();
}

// Fetches the key from the server before any row is written, because the contact and client rows
// must share it. The caller has to check that the result is above zero.
int TKalmoraGroupDetailModuleForm::SequenceValue(const char *ASequence)
{
    return VarToInt(
        CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QString::fromLatin1(ASequence), 1}));
}

// ---- loading ----------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    // The selections belong to the rows of the group shown before, so they are emptied before
    // another group is loaded.
    ClearGridSelections();
    BeginUpdate();
    // EndUpdate runs when the method is left, even if a query throws. Otherwise the form would
    // stay in its updating state and the change handlers would ignore everything the user types.
    TFinally endUpdate{[this] { EndUpdate(); }};
    LoadRecordSources();
}

// Fills the look-up lists first and then binds incident, client and contact. The incident is
// opened before the client because its service location decides which fees are offered. A part
// that gets no answer is skipped, and the grids are then not loaded.
void TKalmoraGroupDetailModuleForm::LoadRecordSources()
{
    using namespace KalmoraGroupDetailModuleLocal;
    const int gid = GetGroupID();
    // The defaults of new rows: a group's contact type; binding the rows
    // (AddDataSource) adds the tables' own.
    dsContact->DefaultValues().Clear();
    dsContact->DefaultValues().Add(QStringLiteral("CONTACT_TYPE=GP"));
    dsClient->DefaultValues().Clear();
    cbxFeeTypes->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("FeeType"))));
    cbxGroupTypes->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("GroupTypes"))));
    cbxLevelOfFunctionality->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("LevelOfFunactionality"))));
    // Asked for once and given to both payor combos, which saves a second call to the server.
    const QStringList payors = VarToLines(CallFunc(Lookup, QStringLiteral("Contact"), {QStringLiteral("PA")}));
    cbxPayors->SetItems(payors);
    cbxFundingPayor->SetItems(payors);
    cbxServiceLocations->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations"), {GroupModule})));
    cbxTreatmentLocations->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("TreatmentLocations"))));
    cbxDischargeStatus->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("DISCHARGE_CATEGORY"), -1})));
    cbxDischargeProviders->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1})));

    // A look-up without an answer leaves its own part empty; the others
    // still load, and only the grids of the open page wait for a reload.
    bool complete = true;
    std::unique_ptr<TDataSet> colors(OpenQuery(Lookup, QStringLiteral("APPOINTMENT_COLOR"), {}, {}));
    // Emptied even when the query failed, so no colours from an earlier load remain. The list has
    // to be ready before the incident is bound, since dsIncidentRefresh finds the colour by the
    // position of the chosen item.
    cbxAppointmentColors->Items()->Clear();
    if (colors) {
        // Each item is stored as description=ID, for example "Crisis=7", with the colour number
        // packed into the object pointer. That pointer is not an address: it may be converted back
        // to a number, as ApplyColorOfCombo does, but never followed or freed.
        for (colors->First(); !colors->Eof(); colors->Next())
            cbxAppointmentColors->Items()->AddObject(
                colors->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=') +
                    colors->FieldByName(QStringLiteral("ID"))->AsString(),
                reinterpret_cast<void *>(qintptr(colors->FieldByName(QStringLiteral("COLOR"))->AsInteger())));
    } else
        complete = false;

    TDataSet *incident = OpenQuery(Contact, QStringLiteral("GROUP_INCIDENT"), {QStringLiteral("GroupID")}, {gid});
    // An answer without rows is normal for a new group and differs from no answer at all. It still
    // gets bound and sets both contexts to -1, while a failed query leaves the contexts as they
    // were.
    const bool hasIncident = incident && !incident->IsEmpty();
    const int location =
        WorkingLocation(hasIncident ? incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger() : -1);
    if (incident) {
        Module()->SetContexts(QStringLiteral("IncidentID"),
                              hasIncident ? incident->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger() : -1);
        Module()->SetContexts(QStringLiteral("TreatmentPlanID"),
                              hasIncident ? incident->FieldByName(QStringLiteral("TREATMENTPLAN_ID"))->AsInteger() : -1);
        AddDataSource(IncidentSet, dsIncident, incident);
    } else
        complete = false;

    if (TDataSet *client = OpenQuery(Contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {gid})) {
        // An absent client row is treated as having fee type -1, so the fee query can still be
        // made for a new group.
        const int feeType = client->IsEmpty() ? -1 : client->FieldByName(QStringLiteral("GROUP_FEETYPEID"))->AsInteger();
        const QStringList fees =
            VarToLines(CallFunc(Lookup, QStringLiteral("FeesByType"),
                                {KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 2, location, feeType}));
        // The usual fee and the fee column of the schedules share one list, so they have to be
        // replaced together whenever it is read again.
        cbxFees->SetItems(fees);
        colFee->Items = fees;
        AddDataSource(ClientSet, dsClient, client);
    } else
        complete = false;

    if (TDataSet *contact = OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {gid}))
        AddDataSource(ContactSet, dsContact, contact);
    else
        complete = false;
    // Runs even after a failed look-up, because it needs only the location, which WorkingLocation
    // can supply from the user.
    LoadLocationSettings(location);
    if (!complete)
        return;
    // Only the grids of the open page are loaded here. The Discharge page has none, so it takes
    // the second branch along with the General page.
    if (pgcDetails->ActivePage() == tsMembers) {
        LoadMembers();
    } else {
        LoadProviders();
        LoadSchedules();
    }
}

void TKalmoraGroupDetailModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowGroupNotes(-1);
}

void TKalmoraGroupDetailModuleForm::ShowGroupNotes(int AIncidentID)
{
    ShowNotes(GetGroupID(), QStringLiteral("GP"), AIncidentID);
}

// ---- change marking -------------------------------------------------------------------------------

bool TKalmoraGroupDetailModuleForm::MarkUnsavedGroup()
{
    using namespace KalmoraGroupDetailModuleLocal;
    // Returns true when the group is still new, which tells the caller that the marks are already
    // settled. If contact or client was modified, both are marked; if neither was, the marks of
    // all three sets are withdrawn, as the incident cannot be saved without the other two.
    if (GetGroupID() >= 1)
        return false;
    // A new group saves its contact and client rows together or not at all.
    if (dsContact->Modified() || dsClient->Modified())
        MarkChanged(QStringList{ContactSet, ClientSet});
    else
        ForgetChange(QStringList{ContactSet, ClientSet, IncidentSet});
    return true;
}

void TKalmoraGroupDetailModuleForm::dsContactChange()
{
    using namespace KalmoraGroupDetailModuleLocal;
    // Loading and saving also change the source. Without this test the form would take its own
    // work for the user's and mark a group as modified right after opening it.
    if (IsUpdating() || IsApplying())
        return;
    if (MarkUnsavedGroup())
        return;
    // Both sources are checked, not just the one that fired, so the two marks agree with the real
    // state after each change. Setting the name back to its stored value removes the contact's
    // mark again.
    const bool contact = dsContact->Modified(), client = dsClient->Modified();
    if (contact) {
        MarkChanged(ContactSet);
        if (client)
            MarkChanged(ClientSet);
        else
            ForgetChange(ClientSet);
    } else if (client) {
        MarkChanged(ClientSet);
        ForgetChange(ContactSet);
    } else {
        ForgetChange(QStringList{ContactSet, ClientSet});
    }
}

void TKalmoraGroupDetailModuleForm::dsClientChange()
{
    using namespace KalmoraGroupDetailModuleLocal;
    if (IsUpdating() || IsApplying())
        return;
    if (MarkUnsavedGroup())
        return;
    const bool contact = dsContact->Modified(), client = dsClient->Modified();
    // The incident's save carries the client's fee type and usual fee.
    if (client) {
        MarkChanged(QStringList{ClientSet, IncidentSet});
        if (contact)
            MarkChanged(ContactSet);
        else
            ForgetChange(ContactSet);
    } else if (contact) {
        MarkChanged(ContactSet);
        ForgetChange(QStringList{ClientSet, IncidentSet});
    } else {
        ForgetChange(QStringList{ContactSet, ClientSet});
    }
}

// For a new group an incident edit also marks contact and client, because the incident row needs
// the ID that CreateGroupRecords obtains for them. For a saved group the incident can go alone.
void TKalmoraGroupDetailModuleForm::dsIncidentChange()
{
    using namespace KalmoraGroupDetailModuleLocal;
    if (IsUpdating() || IsApplying())
        return;
    if (!dsIncident->Modified())
        ForgetChange(IncidentSet);
    else if (GetGroupID() < 1)
        MarkChanged(QStringList{ContactSet, ClientSet, IncidentSet});
    else
        MarkChanged(IncidentSet);
}

// ---- saving ---------------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    // The grids are posted for the call that names no record set; calls for a single named set
    // skip them, so the grids are not posted again for each one.
    if (ADataSetName.isEmpty())
        PostGridEdits();
}

void TKalmoraGroupDetailModuleForm::PostGridEdits(TKDBGrid *AExcept)
{
    // A grid whose data set is not available is passed over, as happens to the member grids while
    // their page has not been loaded. AExcept lets a caller leave out the grid it is working in.
    for (TKDBGrid *grid : {grdProviders, grdSchedules, grdClients, grdMembers})
        if (grid != AExcept && grid->IsDataSetAvailable())
            grid->ApplyChanges();
}

// Can be called for each of the three record sets, whichever is saved first. The first call
// creates the rows and sets GID, and later calls return at once because the group then has a key.
void TKalmoraGroupDetailModuleForm::CreateGroupRecords()
{
    if (GetGroupID() > 0 || !Module())
        return;
    const int id = SequenceValue("SEQ_CONTACT");
    // Thrown before anything is appended, so a failed request leaves neither a contact nor a
    // client row behind.
    if (id <= 0)
        throw Exception(QStringLiteral("The server gave no new ID for the group."));
    // Contact and client get the same ID: with a new key of 512, both rows and later the
    // incident's CLIENT_ID hold 512.
    dsContact->Append();
    dsContact->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    dsContact->Post();
    dsClient->Append();
    dsClient->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    dsClient->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(WorkingLocation(cbxServiceLocations->AsInteger()));
    dsClient->Post();
    // The group list the user came from shows the new group on return.
    TKCustomModule *previous = Module()->NextModule(-1);
    // There may be no previous module, or another kind of screen, and then nothing is passed on.
    // For the list, the old search is cleared along with setting the new key, as a leftover search
    // could hide the new group.
    if (previous && previous->ClassType() &&
        previous->ClassType()->ModuleName().compare(QLatin1String("M_A_5"), Qt::CaseInsensitive) == 0) {
        previous->SetContexts(QStringLiteral("SearchContext"), QString());
        previous->SetContexts(QStringLiteral("SearchBy"), 0);
        previous->SetContexts(QStringLiteral("ContextID"), id);
    }
    // Set last, when both rows have been posted. From here on GetGroupID is positive, and the
    // checks for an unsaved group no longer apply.
    Module()->SetContexts(QStringLiteral("GID"), id);
}

// Contact and client sets only need their rows to exist; AHandled then stays as the base left it.
// The incident is saved here by its own server call, which receives values from the controls and
// not only from the incident row.
void TKalmoraGroupDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    using namespace KalmoraGroupDetailModuleLocal;
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    if (!Module())
        return;
    if (ADataSetName == ContactSet || ADataSetName == ClientSet) {
        CreateGroupRecords();
        return;
    }
    if (ADataSetName != IncidentSet)
        return;
    CreateGroupRecords();
    // A group without an incident gets a row on its first save, linked by CLIENT_ID. This has to
    // follow CreateGroupRecords, as the group's ID would otherwise still be -1.
    if (dsIncident->DataSet() && dsIncident->IsEmpty()) {
        dsIncident->Append();
        dsIncident->FieldByName(QStringLiteral("CLIENT_ID"))->SetAsInteger(GetGroupID());
        dsIncident->Post();
    }
    // Reports the set as dealt with, because SetGroupIncident below does the saving in place of
    // the usual path.
    AHandled = true;
    dsIncident->ApplyChanges();
    const QDate discharge = edtDischargeDate->AsDate();
    // Names and values are two separate lists matched by position, sixteen in each, so an entry
    // added to one must go into the same place in the other. An empty combo is sent as -1, an
    // invalid discharge date as an empty value, and expiry date and frequency are sent empty each
    // time.
    std::unique_ptr<TDataSet> answer(OpenQuery(
        Contact, QStringLiteral("SetGroupIncident"),
        {QStringLiteral("GroupID"), QStringLiteral("Description"), QStringLiteral("LocationID"),
         QStringLiteral("FeeTypeID"), QStringLiteral("FeeID"), QStringLiteral("FunctionLevelID"),
         QStringLiteral("ColorID"), QStringLiteral("PayorID"), QStringLiteral("ExpiryDate"), QStringLiteral("Freq"),
         QStringLiteral("Duration"), QStringLiteral("DischargeDate"), QStringLiteral("DischargeCategoryID"),
         QStringLiteral("DischargeProviderID"), QStringLiteral("DischargeComment"),
         QStringLiteral("TreatmentLocationID")},
        {GetGroupID(), edtDescription->AsValue().trimmed(), WorkingLocation(ComboKey(cbxServiceLocations)),
         ComboKey(cbxFeeTypes), ComboKey(cbxFees), ComboKey(cbxLevelOfFunctionality), ComboKey(cbxAppointmentColors),
         ComboKey(cbxFundingPayor), QVariant(), QVariant(), cbxDurationPeriod->AsValue(),
         discharge.isValid() ? QVariant(discharge) : QVariant(), ComboKey(cbxDischargeStatus),
         ComboKey(cbxDischargeProviders), edtDischargeComment->AsValue(), ComboKey(cbxTreatmentLocations)}));
    // The server may have created the incident in this call, so its keys are taken from the
    // answer. Without a row in the answer the contexts keep their earlier values.
    if (answer && !answer->IsEmpty()) {
        Module()->SetContexts(QStringLiteral("IncidentID"),
                              answer->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger());
        Module()->SetContexts(QStringLiteral("TreatmentPlanID"),
                              answer->FieldByName(QStringLiteral("TREATMENTPLAN_ID"))->AsInteger());
    }
}

bool TKalmoraGroupDetailModuleForm::CheckDataIntegrity()
{
    if (!TKalmoraDetailModuleForm::CheckDataIntegrity())
        return false;
    // A new group that nobody has touched passes, so the user can leave it without being asked for
    // anything. Once it has pending changes, or has been saved, a missing location (-1 or 0) stops
    // the save.
    if ((GetGroupID() > 0 || Pending()) && KalmoraGroupDetailModuleLocal::ComboKey(cbxServiceLocations) <= 0) {
        // The page is changed first, because the hint points at a combo that is hidden while
        // another page is open.
        pgcDetails->SetActivePage(tshGeneral);
        ShowWarningAt(cbxServiceLocations, QStringLiteral("Service location is missing."));
        return false;
    }
    return true;
}

void TKalmoraGroupDetailModuleForm::ShowWarningAt(QWidget *AControl, const QString &AMessage)
{
    // The message and its control are recorded even when the form is not visible and no hint can
    // be shown.
    FLastHint = AMessage;
    FLastHintControl = AControl;
    if (KalmoraGlobalResources && isVisible())
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}

// ---- new and delete ----------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::actNewGroupExecute()
{
    using namespace KalmoraGroupDetailModuleLocal;
    // The tests run from left to right: invalid data stops before anything is sent, and a failed
    // save keeps the current group open with its edits. The contexts are reset only after both
    // have succeeded.
    if (!Module() || !CheckDataIntegrity() || !SendChanges())
        return;
    // Reset before the queries and grid loads below, which take the group from these contexts.
    Module()->SetContexts(QStringLiteral("GID"), -1);
    Module()->SetContexts(QStringLiteral("IncidentID"), -1);
    Module()->SetContexts(QStringLiteral("TreatmentPlanID"), -1);
    {
        BeginUpdate();
        TFinally endUpdate{[this] { EndUpdate(); }};
        for (TKDataSource *s : {dsContact, dsClient, dsIncident})
            s->Clear();
        // Asking for ID -1 is meant to bring back a set with columns but no rows, to which a new
        // record can be appended. If a query fails, its source simply stays cleared.
        const auto reopen = [this](const QString &AName, TKDataSource *ASource, const char *AFunc, const char *AParam) {
            if (TDataSet *empty = OpenQuery(Contact, QString::fromLatin1(AFunc), {QString::fromLatin1(AParam)}, {-1}))
                AddDataSource(AName, ASource, empty);
        };
        reopen(IncidentSet, dsIncident, "GROUP_INCIDENT", "GroupID");
        reopen(ClientSet, dsClient, "CLIENT_DETAIL", "ClientID");
        reopen(ContactSet, dsContact, "CONTACT_DETAIL", "ContactID");
    }
    // Follows the rebinding, so that any mark left from swapping the data sets does not make the
    // blank group look modified.
    ClearChanges();
    ShowCaption(GetGroupID(), QString(), -1);
    // All the grids are reloaded whichever page was open, since each may still show rows of the
    // former group.
    LoadProviders();
    LoadSchedules();
    LoadMembers();
    ClearGridSelections();
    // With no colour chosen the combo goes back to black on white; otherwise it would keep the
    // former group's colour.
    cbxAppointmentColors->SetEnabledColor(TColor(0xFFFFFF));
    cbxAppointmentColors->SetFocusColor(TColor(0xFFFFFF));
    TKFont font = cbxAppointmentColors->Font();
    font.Color = clBlack;
    cbxAppointmentColors->SetFont(font);
    pgcDetails->SetActivePage(tshGeneral);
    if (CanTakeFocus(edtCode))
        edtCode->setFocus();
}

void TKalmoraGroupDetailModuleForm::actDeleteGroupExecute()
{
    if (!Module())
        return;
    const int gid = GetGroupID();
    // A group that was never saved has nothing on the server, so it skips both the question and
    // the call and the form just closes.
    if (gid > 0) {
        if (!KalmoraCustomResources ||
            !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this group?")))
            return;
        // A result of zero or less means the server refused. The form then stays open with the
        // group and its edits unchanged.
        if (VarToInt(CallFunc(KalmoraGroupDetailModuleLocal::Contact, QStringLiteral("ArchivePartyRecord"), {gid})) <= 0) {
            KalmoraCustomResources->ShowMessage(
                mtWarning, QStringLiteral("Delete Group(s)"), QStringLiteral("Failed to Delete Group(s)!"),
                QStringLiteral("Possible Reason(s):\r\n\r\n1) Group(s) has unbilled service(s), or\r\n2) Group(s) has "
                               "unpaid invoice(s), or\r\n3) Group(s) has overpayments, or\r\n4) Group(s) has "
                               "appointment(s) booked."));
            return;
        }
    }
    // Drops pending edits before closing, so that nothing is left to save for a group that has
    // just been removed.
    if (IsModified())
        ClearChanges();
    Module()->SetContexts(QStringLiteral("GID"), -1);
    Module()->Close();
}

// ---- caption ---------------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int AImageIndex)
{
    // The name passed in is ignored in favour of GetGroupName, so the caption follows the loaded
    // or typed name.
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, GetGroupName(ACaptionID), AImageIndex);
}

bool TKalmoraGroupDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    // Builds the pair of name and key, such as "Evening Group=42", or "New Group=-1" for one not
    // saved. It is worked out when called, so after ApplyChanges it already carries the new key.
    const auto current = [this] { return GetGroupName(GetGroupID()) + QLatin1Char('=') + QString::number(GetGroupID()); };
    switch (OptionID) {
    case 0:
        ApplyChanges();
        AOption = current();
        break;
    case 1:
        // An existing list is kept while nothing has changed. Edits are saved first, so a group
        // just renamed appears in the list under its new name.
        if (AOption.isEmpty() || IsModified()) {
            ApplyChanges();
            AOption = VarToStr(CallFunc(KalmoraGroupDetailModuleLocal::Lookup, QStringLiteral("GroupNames")));
        }
        break;
    case 3: {
        if (!Module())
            break;
        if (!CheckDataIntegrity()) {
            // Handing back the current group makes the caller's choice return to what is still on
            // screen. The same is done when saving fails.
            AOption = current();
            break;
        }
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        // Choosing the group already open, or a text without a valid key, changes nothing and
        // causes no reload.
        if (id > 0 && id != GetGroupID()) {
            // Another group replaces this one only once what waits is saved.
            if (!SendChanges()) {
                AOption = current();
                break;
            }
            Module()->SetContexts(QStringLiteral("GID"), id);
            Module()->Update();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

// The menus are put together again on each call, because which actions are visible may have
// changed since the last one.
void TKalmoraGroupDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // Each grid's menu: its own actions, a separator, then the screen's.
    const std::pair<TKDBGrid *, TCustomActionList *> grids[] = {
        {grdProviders, actProviders}, {grdSchedules, actSchedules}, {grdClients, actClients}, {grdMembers, actMembers}};
    for (const auto &[grid, own] : grids) {
        // The old entries are taken off first, or they would pile up. The loop runs over the list
        // returned by actions(), which is a copy, so removing entries does not disturb it.
        for (QAction *a : grid->actions())
            grid->removeAction(a);
        for (TCustomAction *a : own->List())
            if (a->isVisible())
                grid->addAction(a);
        auto *separator = new QAction(grid);
        separator->setSeparator(true);
        grid->addAction(separator);
        for (TCustomAction *a : actPublics->List())
            if (a->isVisible())
                grid->addAction(a);
        grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // A new group has no stored record yet, so edit rights are checked only for one with a key.
    if (GetGroupID() > 0)
        CheckEditRights(-1);
}

// ---- record handlers ---------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::ShowDescriptionCaption(const QString &APhrase)
{
    // The leading blank keeps the text in line with the other captions: "Topic" is shown as "
    // Topic", and an empty phrase gives " Description".
    lblDescription->setText(QLatin1Char(' ') + (APhrase.isEmpty() ? QStringLiteral("Description") : APhrase));
}

void TKalmoraGroupDetailModuleForm::cbxGroupTypesListItemChange()
{
    // While rows are being loaded this is left to dsClientRefresh, which already has the phrase in
    // the client row and needs no query.
    if (IsUpdating() || cbxGroupTypes->AsValue().isEmpty())
        return;
    std::unique_ptr<TDataSet> phrase(OpenQuery(KalmoraGroupDetailModuleLocal::Lookup, QStringLiteral("DetailPhrase"),
                                               {QStringLiteral("GroupTypeID")}, {cbxGroupTypes->AsInteger()}));
    // Without an answer the caption stays as it is; an answer with no rows sets it back to the
    // default.
    if (!phrase)
        return;
    ShowDescriptionCaption(phrase->IsEmpty() ? QString()
                                             : phrase->FieldByName(QStringLiteral("DETAIL_PHRASE"))->AsString());
}

void TKalmoraGroupDetailModuleForm::dsClientRefresh()
{
    TDataSet *client = dsClient->DataSet();
    ShowDescriptionCaption(GetGroupID() > 0 && client && !client->IsEmpty()
                               ? client->FieldByName(QStringLiteral("DETAIL_PHRASE"))->AsString()
                               : QString());
}

// Shows the chosen colour as the combo's own background. No selection and a stored colour of 0
// both count as no colour and give white; other values are turned into plain RGB first, since the
// contrast test that picks white or black text works on the number.
void TKalmoraGroupDetailModuleForm::ApplyColorOfCombo()
{
    const int index = cbxAppointmentColors->ItemIndex();
    TColor color = TColor(0xFFFFFF);
    if (index >= 0 && index < cbxAppointmentColors->Items()->Count()) {
        const auto stored = TColor(qintptr(cbxAppointmentColors->Items()->Objects(index)));
        color = stored == 0 ? TColor(0xFFFFFF) : ColorToRGB(stored);
    }
    cbxAppointmentColors->SetEnabledColor(color);
    cbxAppointmentColors->SetFocusColor(color);
    TKFont font = cbxAppointmentColors->Font();
    font.Color = ContrastTextColor(quint32(color)) ? clWhite : clBlack;
    cbxAppointmentColors->SetFont(font);
}

void TKalmoraGroupDetailModuleForm::dsIncidentRefresh()
{
    // Needed because cbxAppointmentColorsListItemChange ignores changes during loading, so a
    // freshly loaded incident would otherwise keep the colour of the one before.
    ApplyColorOfCombo();
}

void TKalmoraGroupDetailModuleForm::cbxAppointmentColorsListItemChange()
{
    if (IsUpdating() || cbxAppointmentColors->AsValue().isEmpty())
        return;
    ApplyColorOfCombo();
}

namespace KalmoraGroupDetailModuleLocal {
// Constructed during static initialisation, so nothing in this code has to call it. It must remain
// an object at namespace level.
const TKalmoraModuleRegistrar<TKalmoraGroupDetailModule> Registrar;
} // namespace KalmoraGroupDetailModuleLocal
