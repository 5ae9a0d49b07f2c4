/*
 * Collects the criteria of the revenue report M_412. The constructor builds the groups and
 * connects the handlers last, and the view initialiser fills the lists with FUpdating set. From
 * then on most changes end in UpdateControls, which works out from the report type, the date basis
 * and the lists which controls are enabled. That state matters beyond appearance, because
 * CheckOptions exempts some disabled lists and ApplyOptions replaces a disabled duration type with
 * -1. The referral source list also draws its own headings, from positions recorded when the list
 * is filled.
 */
#include "Modules/Operations/Report.UI.Revenue.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.Revenue.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace ReportUIRevenueLocal {


// The module is registered by this object's constructor during static initialisation, so it must
// stay although nothing uses its name.
const TKalmoraModuleRegistrar<TKalmoraRevenueReportModule> Registrar;

using namespace KalmoraReportControls;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The four images of the referral source lines, one per category section.
QList<QImage> ReferralImages()
{
    QList<QImage> images;
    // The order is the image index: ReferralSourceImageIndex returns 0 for the first section and 3
    // for the last, so moving a colour recolours its section.
    for (const QColor colour : {QColor(0x2e, 0x7d, 0x32), QColor(0x15, 0x65, 0xc0), QColor(0xef, 0x6c, 0x00),
                                QColor(0x6a, 0x1b, 0x9a)}) {
        // A new QImage has undefined pixels until it is filled, so the fill that follows is
        // required.
        QImage image(12, 12, QImage::Format_ARGB32);
        image.fill(colour);
        images << image;
    }
    return images;
}

} // namespace ReportUIRevenueLocal

using KalmoraReportControls::ShownOnItsPage;
using KalmoraReportControls::Ticked;

TKalmoraRevenueReportModuleForm::TKalmoraRevenueReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleFormW(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_412").OptionsCaption));
    // The groups in a braced list are built left to right, but C++ does not fix which of the two
    // lists comes first. Anything that needs controls from both columns therefore waits until
    // after this call.
    KalmoraReportControls::AddColumns(tshGeneral,
                                      {BuildDateGroup(), BuildTypeGroup(), BuildBasisGroups(), BuildDetailsGroup()},
                                      {BuildShowGroup()});
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    chkActualDuration->setEnabled(settings && settings->TimeSheetEnabled());
    // Index 0 is the <None> entry, which BuildShowGroup has already put in the list.
    cbxDurationType->SetItemIndex(0);
    // Only the Velmara edition's queue uses these; the screen never offers them.
    for (QCheckBox *box : {chkRespectMaxDurations, chkHideEntryDate, chkHideCountInfo})
        box->setVisible(false);
    // Connected last, so the defaults set while building do not call handlers that read controls
    // not yet made.
    ConnectHandlers();
}

TKalmoraReportClass TKalmoraRevenueReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraRevenueReport>;
}

QWidget *TKalmoraRevenueReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIRevenueLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(group);
    // Radio buttons with the same parent exclude one another, so ticking one date basis clears the
    // other.
    AddButtons<QRadioButton>(rows, {{&rbxByServiceDate, "rbxByServiceDate", " Show everything taking place this period"},
                                    {&rbxByEntryDate, "rbxByEntryDate", " Show everything entered this period"}});
    rbxByServiceDate->setChecked(true);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    edtStartFrom = Named(new TKCalendarEdit(group), "edtStartFrom");
    edtEndTo = Named(new TKCalendarEdit(group), "edtEndTo");
    rows->addLayout(SpanLine(edtStartDate, QStringLiteral("  Calculate revenues from"), edtEndDate, QStringLiteral("to")));
    // This second span is enabled by UpdateControls only for the entry date basis, where it
    // narrows the entries by the date of the service.
    rows->addLayout(SpanLine(edtStartFrom, QStringLiteral("  For services that occurred between"), edtEndTo,
                             QStringLiteral("  and")));
    return group;
}

QWidget *TKalmoraRevenueReportModuleForm::BuildTypeGroup()
{
    using namespace ReportUIRevenueLocal;
    // "&&" shows the ampersand rather than marking a shortcut.
    QGroupBox *group = ListGroup(QStringLiteral("Report Type && Display Order "),
                                 {{&cbxReportType, "cbxReportType", "  Report Type"},
                                  {&cbxDisplayOrder, "cbxDisplayOrder", "  Show details by"}});
    // The value after the equals sign is what the code compares: UpdateControls looks for "C"
    // before it offers one page per client.
    cbxDisplayOrder->SetItems({QStringLiteral("Client Name=C"), QStringLiteral("Entry Timestamp=T")});
    cbxDisplayOrder->SetAsValue(QStringLiteral("C"));
    return group;
}

QWidget *TKalmoraRevenueReportModuleForm::BuildBasisGroups()
{
    using namespace ReportUIRevenueLocal;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    // The wrapper exists only to set two groups side by side, and without its margins they line up
    // with the groups above and below.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(ButtonGroup<QRadioButton>(
        QStringLiteral("Provider "), {{&rbxTreatingProvider, "rbxTreatingProvider", " Base on Treating Provider"},
                                      {&rbxBillingProvider, "rbxBillingProvider", " Base on Billing Provider"}}));
    // A group box of its own gives these buttons a parent of their own, so choosing a location
    // basis does not clear the provider basis.
    row->addWidget(ButtonGroup<QRadioButton>(
        QStringLiteral("Client Location "),
        {{&rbxServiceLocation, "rbxServiceLocation", " Base on Service Location"},
         {&rbxTreatmentLocation, "rbxTreatmentLocation", " Base on Treatment Location"}}));
    rbxTreatingProvider->setChecked(true);
    rbxServiceLocation->setChecked(true);
    return box;
}

QWidget *TKalmoraRevenueReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIRevenueLocal;
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkShowDeletedItems, "chkShowDeletedItems", " Show deleted items"},
         {&chkShowDiagnosisInfo, "chkShowDiagnosisInfo", " Show injury-related info"},
         {&chkShowFinancials, "chkShowFinancials", " Show financial data"},
         {&chkExcludeDischargedIncidents, "chkExcludeDischargedIncidents", " Exclude discharged incidents"},
         {&chkIncludeSalesTaxes, "chkIncludeSalesTaxes", " Include taxes"},
         {&chkActualDuration, "chkActualDuration", " Use actual durations"},
         {&chkSplitFeeInfo, "chkSplitFeeInfo", " Split fee info"},
         {&chkIncludeNoChargeItemsOnly, "chkIncludeNoChargeItemsOnly", " Include no charge items only"},
         {&chkUsePredictiveValues, "chkUsePredictiveValues", " Use predictive values"},
         {&chkShowBillingProvider, "chkShowBillingProvider", " Show Billing Provider"},
         {&chkShowUser, "chkShowUser", " Show user/entry info"},
         {&chkRespectMaxDurations, "chkRespectMaxDurations", " Respect maximum durations"},
         {&chkHideEntryDate, "chkHideEntryDate", " Hide Entry Date"},
         {&chkHideCountInfo, "chkHideCountInfo", " Hide Count info"},
         {&chkIncludeComments, "chkIncludeComments", " Include charge comments"},
         {&chkUseActualFeeCode, "chkUseActualFeeCode", " Use actual fee code"}});
    // Two of these three boxes are hidden by the constructor although they are ticked here.
    // ApplyOptions also asks ShownOnItsPage about them, so the tick alone does not set the
    // report's field.
    for (QCheckBox *box : {chkShowFinancials, chkHideEntryDate, chkHideCountInfo})
        box->setChecked(true);
    return group;
}

QWidget *TKalmoraRevenueReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIRevenueLocal;
    // The boxes must exist before the group, because each list row takes its box by pointer.
    chkProviderIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkProviderIndividually");
    chkPayorIndividually = Named(new QCheckBox(QStringLiteral(" Individually")), "chkPayorIndividually");
    chkOnePagePerClient = Named(new QCheckBox(QStringLiteral(" Individually")), "chkOnePagePerClient");
    chkIncludeProducts = Named(new QCheckBox(QStringLiteral(" Include products")), "chkIncludeProducts");
    chkIncludeProducts->setChecked(true);
    // A box that splits the run by a list (or widens it) takes the row under it.
    using enum TOptionList;
    QGroupBox *group = OptionListGroup(
        {{Provider, chkProviderIndividually}, {Payor, chkPayorIndividually}, {Client, chkOnePagePerClient},
         OwnList(&cbxService, "cbxService", "  Service", chkIncludeProducts),
         {Division}, {Location}, {User}, {FeeType}, {LedgerAccount},
         OwnList(&cbxServiceLocation, "cbxServiceLocation", "  Service Location"),
         OwnList(&cbxReferralSource, "cbxReferralSource", "  Referral Source"),
         OwnList(&cbxProviderType, "cbxProviderType", "  Provider Type"),
         OwnList(&cbxTreatmentLocation, "cbxTreatmentLocation", "  Treatment Location"),
         OwnList(&cbxDiagnosticCode, "cbxDiagnosticCode", "  Diagnostic Code"),
         {Zone},
         OwnList(&cbxBodyPart, "cbxBodyPart", "  Body Part"),
         {Network},
         OwnList(&cbxDurationType, "cbxDurationType", "  Checked-in Duration"),
         OwnList(&cbxPackage, "cbxPackage", "  Fee Package"),
         OwnList(&cbxBillingStatus, "cbxBillingStatus", "  Billing Status")});
    // <None> has the value 0, which differs from the -1 that ApplyOptions sends when the list is
    // disabled.
    cbxDurationType->SetItems(
        {QStringLiteral("<None>=0"), QStringLiteral("Based on Scheduler=1"), QStringLiteral("Based on Daily Note=2")});
    cbxReferralSource->SetImages(ReferralImages());
    // AImageIndex and AHandled are references and carry the answer back to the list. The rectangle
    // is passed on as const, so the drawing code cannot move the line.
    cbxReferralSource->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect,
                                               int &AImageIndex, bool &AHandled) {
        DrawReferralSource(ACanvas, AIndex, ASelected, ARect, AImageIndex, AHandled);
    };
    return group;
}

void TKalmoraRevenueReportModuleForm::ConnectHandlers()
{
    // Captures only the form, so the same small handler can be copied into every control below.
    const auto update = [this](QObject *) { UpdateControls(); };
    for (TKCalendarEdit *edit : {edtStartDate, edtEndDate, edtStartFrom, edtEndTo})
        edit->OnChange = update;
    for (TKComboBox *list : {cbxReportType, cbxDisplayOrder, cbxProvider, cbxPayor, cbxClient, cbxLedgerAccount,
                             cbxProviderType})
        list->OnChange = update;
    // Switching from one button to the other toggles both, so the update runs twice; it only
    // recomputes states, and the second run changes nothing.
    for (QRadioButton *button : {rbxTreatingProvider, rbxBillingProvider})
        connect(button, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    for (QRadioButton *button : {rbxByServiceDate, rbxByEntryDate})
        connect(button, &QRadioButton::toggled, this, [this](bool AOn) {
            // Acts only for the button being turned on. Without the test each switch would run the
            // handler twice.
            if (AOn)
                rbxByEntryDateClick();
        });
    // Service and package share a handler because each affects what the other allows.
    cbxService->OnChange = [this](QObject *) { cbxServiceChange(); };
    cbxPackage->OnChange = [this](QObject *) { cbxServiceChange(); };
    cbxFeeType->OnChange = [this](QObject *) { cbxFeeTypeChange(); };
    connect(chkProviderIndividually, &QCheckBox::toggled, this, [this] { chkProviderIndividuallyClick(); });
    connect(chkPayorIndividually, &QCheckBox::toggled, this, [this] { chkPayorIndividuallyClick(); });
}

void TKalmoraRevenueReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleFormW::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        // Keeps UpdateControls from reading half-filled lists while the values below are being
        // set.
        FUpdating = true;
        // The guard clears the flag however the block is left. The block must close before the
        // final UpdateControls, which would otherwise see the flag and return at once.
        const auto done = qScopeGuard([this] { FUpdating = false; });
        const QDate today = QDate::currentDate();
        SetPeriodToToday(edtStartDate, edtEndDate);
        // The service span starts as wide as possible, from the far-back date to today, so
        // choosing the entry date basis does not cut off older services by default.
        edtStartFrom->SetAsDate(TKalmoraCustomReportResources::GetFarBackDate());
        edtEndTo->SetAsDate(today);
        // UpdateControls and the report work with these numbers, so a caption may change but its
        // number may not.
        cbxReportType->SetItems({QStringLiteral("Details and Summary=1"), QStringLiteral("Summary Only=2"),
                                 QStringLiteral("Provider Summary Only=3"), QStringLiteral("Client Summary Only=4"),
                                 QStringLiteral("General Ledger Summary Only=5")});
        // Selects type 1, details and summary, which is the type that enables the most controls.
        cbxReportType->SetItemIndex(0);
        FillLists();
    }
    UpdateControls();
}

void TKalmoraRevenueReportModuleForm::FillLists()
{
    using namespace ReportUIRevenueLocal;
    const TKalmoraGlobalResources *global = GlobalResources();
    // Falls back to country 0 when there are no global resources, so the lookups below still get a
    // number.
    const int country = global ? global->CountryID() : 0;
    cbxProviderType->SetItems(ListLines(Lookup, QStringLiteral("ProviderTypes")));
    FillOptionLists({cbxUser, cbxProvider, cbxPayor, cbxClient, cbxLedgerAccount});
    cbxPackage->SetItems(ListLines(Lookup, QStringLiteral("FeePackages"), {country}));
    cbxService->SetItems(VarToLines(LookUpFees(-1, true)));
    FillOptionLists({cbxFeeType});
    cbxReferralSource->SetItems(ListLines(Lookup, QStringLiteral("RevenueReferralCategories")));
    // Selects the first line only if the lookup returned one; an empty list stays unselected and
    // CheckOptions then reports the referral source as missing.
    if (cbxReferralSource->Items()->Count() > 0)
        cbxReferralSource->SetItemIndex(0);
    // Records line positions, so it must follow the filling of the referral list and be repeated
    // if that list is ever filled again.
    MapReferralCategories();
    cbxDiagnosticCode->SetItems(ListLines(Lookup, QStringLiteral("DiagnosisByCode"), {country}));
    cbxBodyPart->SetItems(ListLines(Lookup, QStringLiteral("BodyParts")));
    FillOptionLists({cbxDivision, cbxLocation});
    FillDivisionList(cbxServiceLocation, {QStringLiteral("SERVICE_LOCATION"), -1}, false);
    cbxTreatmentLocation->SetItems(ListLines(Lookup, QStringLiteral("TreatmentLocations")));
    FillOptionLists({cbxNetwork, cbxZone});
    // This list brings its own entry for all charges, with the value -1, and so is not in the
    // table below.
    cbxBillingStatus->SetItems({QStringLiteral("Show ALL charges=-1"), QStringLiteral("Show only billed charges=1"),
                                QStringLiteral("Show only unbilled charges=2")});
    cbxBillingStatus->SetItemIndex(0);
    // The entries for all are added after the lists are filled, because setting the items
    // afterwards would replace them.
    const std::pair<TKComboBox *, const char *> alls[] = {
        {cbxProviderType, "All Provider Types"},     {cbxPackage, "All Fee Packages"},
        {cbxService, "All Services"},                {cbxBodyPart, "All Body Parts"},
        {cbxDiagnosticCode, "All Diagnostic Codes"}, {cbxServiceLocation, "All Service Locations"},
        {cbxTreatmentLocation, "All Treatment Locations"}};
    for (const auto &[combo, caption] : alls)
        AddItemAllToOptionList(combo, QLatin1String(caption), true);
}

// Recomputes every dependent enabled state from the current choices, so it can be called at any
// time and as often as needed. It does nothing while FUpdating is set.
void TKalmoraRevenueReportModuleForm::UpdateControls()
{
    if (FUpdating)
        return;
    // Without a valid selection the type is -1, which matches none of the report types and so
    // turns the detail controls off.
    const int type = cbxReportType->ValueExists() ? cbxReportType->AsInteger() : -1;
    const bool details = type == 1;
    // The conditions are all evaluated before any control is changed, so a row cannot see the
    // effect of another row. With type 4, all clients and order "C", the display order is
    // disabled, yet its value still counts and the one-page-per-client box is enabled. With order
    // "T" that box stays disabled.
    const std::pair<QWidget *, bool> rows[] = {
        {edtStartFrom, rbxByEntryDate->isChecked()},
        {edtEndTo, rbxByEntryDate->isChecked()},
        {cbxDisplayOrder, details},
        {chkProviderIndividually, cbxProvider->isEnabled() && cbxProvider->AsInteger() == -1},
        {chkPayorIndividually, cbxPayor->AsInteger() == -1},
        {chkOnePagePerClient, cbxClient->AsInteger() == -1 && cbxDisplayOrder->AsValue() == QLatin1String("C") &&
                                  (type == 1 || type == 4)},
        {chkShowUser, details},
        {cbxDurationType, details},
        {chkIncludeComments, details},
        {chkShowDiagnosisInfo, type == 1 || type == 4},
        {chkShowDeletedItems, rbxByServiceDate->isChecked() && details},
        {chkSplitFeeInfo, type == 1 || type == 2 || type == 4},
        {chkShowBillingProvider, details && rbxBillingProvider->isChecked()},
        {chkActualDuration, type != 3},
        {chkHideEntryDate, ShownOnItsPage(chkHideEntryDate) && details},
        {chkHideCountInfo, ShownOnItsPage(chkHideCountInfo) && !details},
    };
    for (const auto &[control, enabled] : rows)
        control->setEnabled(enabled);
    // Must follow the loop, since the export rule depends on the two individual boxes that may
    // just have changed state.
    actlstReportUpdate();
}

void TKalmoraRevenueReportModuleForm::actlstReportUpdate()
{
    // A run split by payor or by provider cannot be exported, so either tick turns the action off.
    actExport->setEnabled(!Ticked(chkPayorIndividually) && !Ticked(chkProviderIndividually));
}

void TKalmoraRevenueReportModuleForm::EndReport()
{
    TKalmoraReportOptionDialogModuleForm::EndReport();
    // Comes after the base so that this rule has the last word on the export action when a report
    // ends.
    actlstReportUpdate();
}

void TKalmoraRevenueReportModuleForm::rbxByEntryDateClick()
{
    // The update enables the service span first; a disabled edit could not take the focus below.
    UpdateControls();
    // Under the service date basis the edit is disabled and the focus stays where it is. The
    // visibility test covers changes made before the form is on screen.
    if (edtStartFrom->isEnabled() && edtStartFrom->isVisible())
        edtStartFrom->setFocus();
}

void TKalmoraRevenueReportModuleForm::chkProviderIndividuallyClick()
{
    // A run can be split by provider or by payor, not both. Unticking the other box fires its own
    // handler, but that one finds its box unticked and only updates the controls, so the two do
    // not call each other in a loop.
    if (Ticked(chkProviderIndividually))
        chkPayorIndividually->setChecked(false);
    UpdateControls();
}

void TKalmoraRevenueReportModuleForm::chkPayorIndividuallyClick()
{
    // The mirror of the provider handler: the last box ticked wins.
    if (Ticked(chkPayorIndividually))
        chkProviderIndividually->setChecked(false);
    UpdateControls();
}

void TKalmoraRevenueReportModuleForm::cbxServiceChange()
{
    // An unknown package counts as -1, the same as all packages.
    const int package = cbxPackage->ValueExists() ? cbxPackage->AsInteger() : -1;
    // A chosen package takes the place of a single service. Package 7 disables the service list
    // and allows the products box; all packages with service 12 leave the list enabled and disable
    // the box.
    cbxService->setEnabled(package == -1);
    chkIncludeProducts->setEnabled(package > 0 || cbxService->AsInteger() == -1);
}

void TKalmoraRevenueReportModuleForm::cbxFeeTypeChange()
{
    LoadServicesByFeeType();
}

// Replaces the service list with the services of the chosen fee type. The entry for all services
// has to be added again each time, since the new items do not include it, and the controls are
// updated last.
void TKalmoraRevenueReportModuleForm::LoadServicesByFeeType()
{
    using namespace ReportUIRevenueLocal;
    const TKalmoraGlobalResources *global = GlobalResources();
    cbxService->SetItems(ListLines(Lookup, QStringLiteral("FeesByType"),
                                   {global ? global->CountryID() : 0, -1, cbxFeeType->AsInteger()}));
    AddItemAllToOptionList(cbxService, QStringLiteral("All Services"), true);
    UpdateControls();
}

void TKalmoraRevenueReportModuleForm::MapReferralCategories()
{
    // Stores, for each category heading, the line it stands on. ReferralSourceImageIndex later
    // compares line numbers with these positions.
    for (int i = 0; i < cbxReferralSource->Items()->Count(); ++i) {
        // Lines below -5 are not headings the list has an image for.
        const int value = cbxReferralSource->Items()->ValueFromIndex(i).toInt();
        // Headings carry the values -1 to -5 and map to slots 0 to 4: -1 gives slot 0 and -5 gives
        // slot 4. The array therefore needs five slots. If a value occurs twice, the later line
        // wins.
        if (value >= -5 && value <= -1)
            FCategoryImageID[size_t(-value - 1)] = i;
    }
}

// Finds the section a line belongs to by walking the heading positions until one lies below the
// line. This relies on the positions rising from slot 0 to slot 4.
int TKalmoraRevenueReportModuleForm::ReferralSourceImageIndex(int APosition) const
{
    int answer = -1;
    for (int k = 0; k <= 4 && APosition >= FCategoryImageID[size_t(k)]; ++k)
        answer = k - 1;
    // An index beyond the loaded images becomes -1, so a shorter image list leaves lines without
    // an image instead of reading past its end.
    return answer >= int(cbxReferralSource->Images().size()) ? -1 : answer;
}

void TKalmoraRevenueReportModuleForm::DrawReferralSource(QPainter &ACanvas, int AIndex, bool ASelected,
                                                         const QRect &ARect, int &AImageIndex, bool &AHandled)
{
    const TKEditStrings *items = cbxReferralSource->Items();
    // The range tests come first, so the value is read only for a line that exists. Ordinary
    // lines, with values of 0 or more, just receive an image index, and AHandled is left as it
    // came.
    if (AIndex < 0 || AIndex >= items->Count() || items->ValueFromIndex(AIndex).toInt() >= 0) {
        AImageIndex = ReferralSourceImageIndex(AIndex);
        return;
    }
    // A heading: a rule across the line, its name in bold over it; still selectable.
    ACanvas.save();
    // The background is painted before the rule and the text, since it covers the whole line.
    ACanvas.fillRect(ARect, ASelected ? palette().color(QPalette::Highlight) : QColor(Qt::white));
    ACanvas.setPen(ASelected ? QColor(Qt::white) : QColor(Qt::black));
    ACanvas.drawLine(ARect.left(), ARect.center().y(), ARect.right(), ARect.center().y());
    // The bold font must be set before the text is measured; widths taken from the normal font
    // could be too small and cut the name off.
    QFont bold = ACanvas.font();
    bold.setBold(true);
    ACanvas.setFont(bold);
    // The spaces on both sides leave a gap between the name and the rule.
    const QString text = u' ' + items->Names(AIndex) + u' ';
    const QRect textRect = ACanvas.fontMetrics().boundingRect(text).adjusted(0, 0, 2, 0);
    const QRect at(ARect.left() + 4, ARect.top(), textRect.width(), ARect.height());
    // Blanks the part of the rule behind the name, in the same colour as the background, so the
    // line does not run through the letters.
    ACanvas.fillRect(at, ASelected ? palette().color(QPalette::Highlight) : QColor(Qt::white));
    ACanvas.drawText(at, Qt::AlignVCenter | Qt::TextSingleLine, text);
    // Gives back the pen and font found on entry, so the lines drawn next do not turn bold.
    ACanvas.restore();
    AHandled = true;
}

// Goes through the choices in a fixed order and stops at the first group that fails. The location
// rights are tested between two lists of checks, so the later lists are looked at only once access
// to the location is settled.
bool TKalmoraRevenueReportModuleForm::CheckOptions()
{
    const auto missing = [](TKCalendarEdit *AEdit) { return !AEdit->AsDate().isValid(); };
    const auto none = [](const TKComboBox *AList) { return AList->AsValue().isEmpty(); };
    // Used for lists that may be disabled: a blank in a list the user cannot reach must not block
    // the report.
    const auto noneEnabled = [none](const TKComboBox *AList) { return AList->isEnabled() && none(AList); };
    // The service span is tested only for the entry date basis, as its edits are disabled
    // otherwise.
    const bool entered = rbxByEntryDate->isChecked();
    const char *order = "The ending date cannot be earlier than starting date.";
    // The braced conditions are evaluated together before the call, so the comparisons also run on
    // missing dates. Each missing check stands before its order check to give the more exact
    // message. The comparison is strict, so a span of a single day passes.
    return PassesChecks({
               {missing(edtStartDate), "Start date is missing.", edtStartDate},
               {missing(edtEndDate), "End date is missing.", edtEndDate},
               {edtStartDate->AsDate() > edtEndDate->AsDate(), order, edtEndDate},
               {entered && missing(edtStartFrom), "Start date is missing.", edtStartFrom},
               {entered && missing(edtEndTo), "End date is missing.", edtEndTo},
               {entered && edtStartFrom->AsDate() > edtEndTo->AsDate(), order, edtEndTo},
               {none(cbxReportType), "Report type is missing.", cbxReportType},
               {noneEnabled(cbxDisplayOrder), "Display order is missing.", cbxDisplayOrder},
               {none(cbxProviderType), "Provider type is missing.", cbxProviderType},
               {noneEnabled(cbxProvider), "Provider is missing.", cbxProvider},
               {none(cbxLedgerAccount), "Ledger account must NOT be blank!", cbxLedgerAccount},
               {none(cbxPayor), "Payor is missing.", cbxPayor},
               {none(cbxReferralSource), "Referral source is missing.", cbxReferralSource},
               {none(cbxClient), "Client is missing.", cbxClient},
               {none(cbxPackage), "Package is missing.", cbxPackage},
               {none(cbxService), "Service is missing.", cbxService},
               {none(cbxFeeType), "Service type is missing.", cbxFeeType},
               {none(cbxBodyPart), "Body part is missing.", cbxBodyPart},
               {noneEnabled(cbxDurationType), "Duration type part is missing.", cbxDurationType},
               {none(cbxDivision), "Division is missing.", cbxDivision},
               {noneEnabled(cbxDiagnosticCode), "Diagnostic code is missing.", cbxDiagnosticCode},
               {none(cbxNetwork), "Network is missing.", cbxNetwork},
               {none(cbxServiceLocation), "Service location is missing.", cbxServiceLocation},
           }) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Revenue report at this location.")) &&
           PassesChecks({
               {none(cbxTreatmentLocation), "Treatment location is missing", cbxTreatmentLocation},
               {none(cbxZone), "Zone is missing.", cbxZone},
               {noneEnabled(cbxBillingStatus), "Billing status is missing.", cbxBillingStatus},
               {noneEnabled(cbxUser), "User is missing", cbxUser},
           });
}

bool TKalmoraRevenueReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Nothing is written to the report until every check has passed.
    if (!CheckOptions())
        return false;
    // Null for a report of another class; the fields are then left alone and the base is still
    // called.
    if (auto *report = ReportOfClass<TKalmoraRevenueReport>(AReport)) {
        report->StartDate = edtStartDate->AsDate();
        report->EndDate = edtEndDate->AsDate();
        report->StartFrom = edtStartFrom->AsDate();
        report->EndTo = edtEndTo->AsDate();
        // 1 stands for the service date and 2 for the entry date. The service span above is copied
        // in both cases, so this field tells whether it was offered to the user.
        report->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
        report->ReportType = cbxReportType->AsInteger();
        report->DisplayOrder = cbxDisplayOrder->AsValue();
        report->ProviderKind = rbxTreatingProvider->isChecked() ? QStringLiteral("T") : QStringLiteral("B");
        // "T" means treatment location here but treating provider in the field above, so the two
        // codes must not be mixed up.
        report->LocationKind = rbxServiceLocation->isChecked() ? QStringLiteral("S") : QStringLiteral("T");
        // Reading the enabled state keeps a duration chosen for a detailed report from carrying
        // over to a summary, where the list is disabled and -1 is sent.
        report->DurationType = cbxDurationType->isEnabled() ? cbxDurationType->AsInteger() : -1;
        // Pairs the address of each report field with its box, so a new switch of this kind needs
        // one more entry and no extra code.
        const std::pair<bool *, QCheckBox *> ticked[] = {
            {&report->ShowDiagnosisInfo, chkShowDiagnosisInfo}, {&report->ShowDeletedItems, chkShowDeletedItems},
            {&report->SplitFee, chkSplitFeeInfo},               {&report->ActualDuration, chkActualDuration},
            {&report->IncludeComments, chkIncludeComments},     {&report->ShowUser, chkShowUser},
            {&report->ProviderIndividually, chkProviderIndividually},
            {&report->PayorIndividually, chkPayorIndividually}, {&report->OnePagePerClient, chkOnePagePerClient},
            {&report->UseActualFeeCode, chkUseActualFeeCode}};
        for (const auto &[field, box] : ticked)
            *field = Ticked(box);
        // This box and the next three are not among the controls UpdateControls switches, so their
        // plain tick is enough.
        report->ShowFinancials = chkShowFinancials->isChecked();
        report->ExcludeDischargedIncidents = chkExcludeDischargedIncidents->isChecked();
        report->IncludeSalesTaxes = chkIncludeSalesTaxes->isChecked();
        report->OnlyNoChargeItems = chkIncludeNoChargeItemsOnly->isChecked();
        report->RespectMaxDurations = ShownOnItsPage(chkRespectMaxDurations) && chkRespectMaxDurations->isChecked();
        report->UsePredictiveValues = ShownOnItsPage(chkUsePredictiveValues) && Ticked(chkUsePredictiveValues);
        report->HideEntryDate = ShownOnItsPage(chkHideEntryDate) && Ticked(chkHideEntryDate);
        report->HideCountInfo = ShownOnItsPage(chkHideCountInfo) && Ticked(chkHideCountInfo);
        // Under the treating provider basis this is true whatever the box says; under the billing
        // provider basis the box decides.
        report->ShowBillingProvider = rbxTreatingProvider->isChecked() || Ticked(chkShowBillingProvider);
        // Any one service counts for products, the first one too.
        report->IncludeProducts = cbxService->AsInteger() > 0 || Ticked(chkIncludeProducts);
        // Passes -1 for all charges, 1 for billed and 2 for unbilled.
        report->BillingStatusID = cbxBillingStatus->AsInteger();
        // Each entry supplies a field for the number and one for the name, so the report has the
        // chosen text without looking it up again.
        CopyShownChoices({{cbxProviderType, &report->ProviderTypeID, &report->ProviderTypeName},
                          {cbxProvider, &report->ProviderID, &report->ProviderName},
                          {cbxPayor, &report->PayorID, &report->PayorName},
                          {cbxClient, &report->ClientID, &report->ClientName},
                          {cbxLedgerAccount, &report->LedgerAccountID, &report->LedgerAccountName},
                          {cbxFeeType, &report->FeeTypeID, &report->FeeTypeName},
                          {cbxPackage, &report->PackageID, &report->PackageName},
                          {cbxService, &report->ServiceID, &report->ServiceName},
                          {cbxReferralSource, &report->ReferralSourceID, &report->ReferralSourceName},
                          {cbxBodyPart, &report->BodyPartID, &report->BodyPartName},
                          {cbxDiagnosticCode, &report->DiagnosticCodeID, &report->DiagnosticCodeName},
                          {cbxDivision, &report->DivisionID, &report->DivisionName},
                          {cbxNetwork, &report->NetworkID, &report->NetworkName},
                          {cbxServiceLocation, &report->ServiceLocationID, &report->ServiceLocationName},
                          {cbxTreatmentLocation, &report->TreatmentLocationID, &report->TreatmentLocationName},
                          {cbxZone, &report->ZoneID, &report->ZoneName},
                          {cbxUser, &report->UserID, &report->UserName}});
        CopyEnabledChoices({{cbxLocation, &report->LocationID, &report->LocationName}});
    }
    // The base runs last, when the report already holds the choices, and its answer is the result.
    return TKalmoraReportOptionDialogModuleFormW::ApplyOptions(AReport, AState);
}
