/*
 * Runs the options dialog for billing sheets and feeds its report batch by batch. Showing the
 * dialog fills the office, resource and client lists, then lays the saved options over the
 * defaults, and each later change passes through UpdatePrintStyle, which decides whether Print is
 * enabled. When a run starts, DisableControls queries the batch lines into FAppointments (one
 * sheet per appointment) or FResources (one grid per resource). BatchCount gives the length of the
 * list in use, and PrepareData turns the current line into a TBatch, from which the parameters and
 * data sets are built. The lists must therefore be loaded before the batches are counted or
 * prepared.
 */
#include "Classic/KalmoraBillingSheetsReport.h"

#include "DB.h"
#include "DateUtils.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Modules/Scheduling/Report.UI.ResourceReportBase.h"
#include "SOAGlobals.h"
#include "Modules/Scheduling/Report.UI.ResourceReportBase.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraBillingSheetsReportLocal {

// Report queries go to the first service; office lists, client names and office title blocks come
// from the second.
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
// The right UpdatePrintStyle demands for this report at the chosen office before it enables Print.
constexpr int RunRight = 0x8000;

// "Y" only for a box that is enabled on its page and ticked. The run itself
// disables the option pages while it reads them, so the box's own state
// counts, not whether its window is enabled right now.
QString Flag(const QCheckBox *ABox)
{
    // A ticked box that the grid style has disabled gives "N", so a tick left over from another
    // style does not reach the queries.
    return BoolToYN(KalmoraClassicOptions::EnabledOnPage(ABox) && ABox->isChecked());
}

// Headings of the resource list (negative values) drawn across the entry.
class THeadingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints one row of the resource list. The sign of the value under Qt::UserRole decides: -5
    // would be a heading, 17 a resource.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        // A row without a value reads as 0 and so is painted as a normal entry, like the "All
        // Resources" row.
        if (AIndex.data(Qt::UserRole).toInt() >= 0) {
            QStyledItemDelegate::paint(APainter, AOption, AIndex);
            return;
        }
        // The view paints its rows with one shared painter, so pen, font or brush changes made for
        // a heading must be undone before the next row.
        APainter->save();
        DrawResourceHeading(*APainter, AOption.rect, AIndex.data(Qt::DisplayRole).toString(),
                            AOption.state.testFlag(QStyle::State_Selected));
        APainter->restore();
    }
};

// The elements of the saved options in the order they are first written.
enum class TOptionKind { ReportType, Flag, DisplayOrder, ShowWith, Text };
// One saved element and how it maps to the dialog. LoadOptions and WriteOptions both walk this
// table, so an option added here is read and written alike.
struct TOptionRow
{
    // The element's name in the saved options. Renaming one makes LoadOptions pass over values
    // already saved under the old name.
    const char *Element;
    TOptionKind Kind;
    QCheckBox *TKalmoraBillingSheetsReportForm::*Box;
};
// Box must be set for every row of kind Flag, because both walks dereference it unchecked; the
// other kinds leave it null and name their controls in the switch.
constexpr TOptionRow OptionRows[] = {
    {"reporttype", TOptionKind::ReportType, nullptr},
    {"showpatientsignature", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowPatientSignature},
    {"showincidentphysician", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowIncidentPhysician},
    {"showprovidersignature", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowTherapistSignature},
    {"showclientnotes", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowClientNotes},
    {"showbillingrulenotes", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowBillingRuleNotes},
    {"showpayornotes", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowPayorNotes},
    {"showschedulenotes", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowScheduleNotes},
    {"showappointmentnotes", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowAppointmentNotes},
    {"showinjury", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkShowInjuryInfo},
    {"displayorder", TOptionKind::DisplayOrder, nullptr},
    {"showwith", TOptionKind::ShowWith, nullptr},
    {"futureappointments", TOptionKind::Text, nullptr},
    {"includeemails", TOptionKind::Flag, &TKalmoraBillingSheetsReportForm::chkIncludeEmails},
};

} // namespace KalmoraBillingSheetsReportLocal

// Builds the groups first, since the hiding and the connections below use the controls they
// create. The lists stay empty until DialogShow.
TKalmoraBillingSheetsReportForm::TKalmoraBillingSheetsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraBillingSheetsReportForm"));
    setWindowTitle(QStringLiteral("Billing Sheets Options"));
    SetModuleID(ReportID);
    BuildDateGroup();
    BuildStyleGroup();
    BuildDetailGroup();
    BuildShowGroup();
    GeneralLayout->addStretch();
    TKalmoraGlobalSettings *global = GlobalSettings();
    // With a single site there is no office to choose. The hidden state of cbxLocation is then the
    // mark by which LocationValue, UpdatePrintStyle and AddBatchParams know it.
    if (!global || !global->AllowMultipleSites()) {
        lblLocation->hide();
        cbxLocation->hide();
    }
    // Only controls that affect what is enabled are connected; the detail boxes and the display
    // order change nothing there.
    const auto update = [this] { UpdatePrintStyle(); };
    for (QLineEdit *e : {edtProduceFrom, edtProduceTo, edtAppts})
        connect(e, &QLineEdit::textChanged, this, update);
    for (QComboBox *c : {cbxClient, cbxShowWith, cbxResource})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, update);
    for (QRadioButton *r : {rbxSeparatedStyle, rbxGridStyle, rbxSeparatedCoulmnarStyle})
        connect(r, &QRadioButton::toggled, this, update);
    // The resources depend on the office, so they are reloaded first. LoadResourceList blocks the
    // signals of cbxResource, hence the explicit update afterwards.
    connect(cbxLocation, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        LoadResourceList(OptionValue(cbxLocation));
        UpdatePrintStyle();
    });
}

void TKalmoraBillingSheetsReportForm::BuildDateGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *grid = new QGridLayout(group);
    KalmoraClassicOptions::AddDateRange(grid, QStringLiteral("  Produce for"), edtProduceFrom, "edtProduceFrom",
                                        edtProduceTo, "edtProduceTo");
    GeneralLayout->addWidget(group);
}

// Offers three layouts, two separated and one grid, with the separated one as default. The choice
// decides which batch list a run fills and which detail options apply.
void TKalmoraBillingSheetsReportForm::BuildStyleGroup()
{
    using namespace KalmoraClassicOptions;
    auto *group = new QGroupBox(QStringLiteral("Report Style "), tabGeneral);
    auto *grid = new QGridLayout(group);
    rbxSeparatedStyle = AddRadio(grid, QStringLiteral(" One page per client/resource"), "rbxSeparatedStyle");
    rbxGridStyle = AddRadio(grid, QStringLiteral(" Grid style - One page per resource"), "rbxGridStyle");
    rbxSeparatedCoulmnarStyle =
        AddRadio(grid, QStringLiteral(" One page per client/resource columnar"), "rbxSeparatedCoulmnarStyle");
    rbxSeparatedStyle->setChecked(true);
    // The display order is a choice of its own, apart from the layout.
    auto *order = new QWidget(group);
    // Radio buttons exclude one another among siblings of one parent. Without a widget of their
    // own, choosing an order would clear the chosen layout.
    auto *orderGrid = new QGridLayout(order);
    orderGrid->setContentsMargins(0, 0, 0, 0);
    rbxShowByClientName = AddRadio(orderGrid, QStringLiteral(" Show details order by client name"), "rbxShowByClientName");
    rbxShowByAppointmentTime =
        AddRadio(orderGrid, QStringLiteral(" Show details order by appointment time"), "rbxShowByAppointmentTime");
    rbxShowByClientName->setChecked(true);
    AddWide(grid, order);
    GeneralLayout->addWidget(group);
}

// These options belong to the separated layouts; UpdatePrintStyle disables them for the grid. The
// last argument of AddCheck is the initial tick, which a saved option may replace in LoadOptions.
void TKalmoraBillingSheetsReportForm::BuildDetailGroup()
{
    using namespace KalmoraClassicOptions;
    auto *group = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *grid = new QGridLayout(group);
    chkShowPatientSignature = AddCheck(grid, QStringLiteral(" Show patient's signature"), "chkShowPatientSignature", false);
    chkShowTherapistSignature =
        AddCheck(grid, QStringLiteral(" Show therapist's signature"), "chkShowTherapistSignature", false);
    chkShowIncidentPhysician = AddCheck(grid, QStringLiteral(" Show incident physician"), "chkShowIncidentPhysician", true);
    chkShowClientNotes = AddCheck(grid, QStringLiteral(" Show client notes"), "chkShowClientNotes", true);
    chkShowBillingRuleNotes = AddCheck(grid, QStringLiteral(" Show billing rule notes"), "chkShowBillingRuleNotes", true);
    chkShowPayorNotes = AddCheck(grid, QStringLiteral(" Show payor notes"), "chkShowPayorNotes", true);
    chkShowScheduleNotes = AddCheck(grid, QStringLiteral(" Show schedule notes"), "chkShowScheduleNotes", true);
    chkShowAppointmentNotes = AddCheck(grid, QStringLiteral(" Show appointment notes"), "chkShowAppointmentNotes", true);
    chkIncludeEmails = AddCheck(grid, QStringLiteral(" Include client Email addresses"), "chkIncludeEmails", false);
    chkShowInjuryInfo = AddCheck(grid, QStringLiteral(" Show injury information"), "chkShowInjuryInfo", true);
    cbxShowWith = AddCombo(grid, QStringLiteral("  Show with"), "cbxShowWith");
    // Each entry is "text=value", and the value, not the position, is what gets saved and sent:
    // "Show Future Appointments" is the second entry but has value 2, and "Leave Blank" is last
    // with value 0.
    FillOptionList(cbxShowWith, QStringList{QStringLiteral("Show Billing Information=1"),
                                            QStringLiteral("Show Future Appointments=2"),
                                            QStringLiteral("Show JPEG File=3"), QStringLiteral("Leave Blank=0")});
    edtAppts = new QLineEdit(QStringLiteral("7"), group);
    edtAppts->setObjectName(QStringLiteral("edtAppts"));
    auto *caption = new QLabel(QStringLiteral("  # of future appointments to be shown"), group);
    caption->setBuddy(edtAppts);
    // Takes the row after those the helpers have filled, so the edit and its caption land below
    // the combo box.
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(edtAppts, row, 1);
    GeneralLayout->addWidget(group);
}

void TKalmoraBillingSheetsReportForm::BuildShowGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *grid = new QGridLayout(group);
    cbxClient = KalmoraClassicOptions::AddCombo(grid, QStringLiteral("  Client"), "cbxClient");
    cbxLocation = KalmoraClassicOptions::AddCombo(grid, QStringLiteral("  Location"), "cbxLocation");
    // AddCombo leaves its caption in column 0 of the row it has just added. It must be picked up
    // here, before the next AddCombo makes another row the last one. The constructor hides it
    // together with the combo box.
    lblLocation = qobject_cast<QLabel *>(grid->itemAtPosition(grid->rowCount() - 1, 0)->widget());
    cbxResource = KalmoraClassicOptions::AddCombo(grid, QStringLiteral("  Resource"), "cbxResource");
    // The combo box is also the delegate's parent and so deletes it; setItemDelegate itself takes
    // no ownership.
    cbxResource->setItemDelegate(new KalmoraBillingSheetsReportLocal::THeadingDelegate(cbxResource));
    GeneralLayout->addWidget(group);
}

// Reads a number the caller put in the module's context. Without a module the answer is 0, which
// the users of this method that test it take as "not given".
int TKalmoraBillingSheetsReportForm::ContextInt(const char *AName) const
{
    TKCustomModule *module = Module();
    return module ? VarToInt(module->GetContexts(QLatin1String(AName))) : 0;
}

// Resets the dialog each time it is shown. The order matters: the resources need the chosen
// office, and the saved options must come after the defaults they replace.
void TKalmoraBillingSheetsReportForm::DialogShow()
{
    using namespace KalmoraClassicOptions;
    // Without these blocks every text and list set below would run the slots on a half-filled
    // dialog, and choosing the office would load the resources an extra time.
    const QSignalBlocker quietFrom(edtProduceFrom), quietTo(edtProduceTo), quietLocation(cbxLocation),
        quietClient(cbxClient), quietResource(cbxResource);
    TKCustomModule *module = Module();
    // The caller may pass the day to produce for. A missing, invalid or zero date falls back to
    // today, and both ends of the range start on that one day.
    const QDate produce = module ? VarToDateTime(module->GetContexts(QStringLiteral("ProduceDate"))).date() : QDate();
    const QDate day = produce.isValid() && produce > ZeroDate() ? produce : QDate::currentDate();
    edtProduceFrom->setText(DateText(day));
    edtProduceTo->setText(DateText(day));
    edtAppts->setText(QStringLiteral("7"));
    cbxShowWith->setCurrentIndex(0);
    FillLocations();
    // The office's own slot is blocked here, so the resources have to be loaded by hand.
    LoadResourceList(OptionValue(cbxLocation));
    FillClients();
    LoadOptions();
    // Makes up for the blocked signals by evaluating the finished dialog once.
    UpdatePrintStyle();
}

// Lists the offices the user may choose for this report and selects one: the office from the
// context, else the one he signed in to, else the first in the list.
void TKalmoraBillingSheetsReportForm::FillLocations()
{
    TKalmoraUser *user = LoginUser();
    FillOptionList(cbxLocation, CallFunc(KalmoraBillingSheetsReportLocal::ServiceLookup, QStringLiteral("UserLocations"),
                                         {ModuleID(), user ? user->ID() : 0}));
    // Nothing can be selected, so the index stays at -1 and, where the office box is shown, Print
    // stays disabled.
    if (cbxLocation->count() == 0)
        return;
    const int context = ContextInt("LocationID");
    const int wanted = context > 0 ? context : (user ? user->LoginLocationID() : 0);
    const int at = cbxLocation->findData(wanted);
    cbxLocation->setCurrentIndex(at >= 0 ? at : 0);
}

// A dialog opened for one client is fixed to that client; otherwise the whole client list is
// offered with an "All Clients" item.
void TKalmoraBillingSheetsReportForm::FillClients()
{
    const int client = ContextInt("ClientID");
    if (client > 0) {
        QString name = VarToStr(CallFunc(KalmoraBillingSheetsReportLocal::ServiceLookup, QStringLiteral("DisplayName"), {client}));
        if (name.isEmpty())
            name = QStringLiteral("N/A");
        // Builds a list of one entry, for example "N/A=42" when client 42 has no display name. The
        // ID still reaches the queries, whatever the caption says.
        FillOptionList(cbxClient, QStringList{QStringLiteral("%1=%2").arg(name).arg(client)});
        cbxClient->setCurrentIndex(0);
        cbxClient->setEnabled(false);
        return;
    }
    cbxClient->setEnabled(true);
    // The items are kept in a member that is filled anew on each showing, so it has to be emptied
    // first.
    FClientItems.clear();
    SetClientList(cbxClient, FClientItems);
    AddItemAllToOptionList(cbxClient, QStringLiteral("All Clients"), true);
    cbxClient->setEnabled(true);
}

// Refills the resources for an office and keeps the former choice where the new list still has it.
// Signals are blocked throughout, so the caller must run UpdatePrintStyle afterwards.
void TKalmoraBillingSheetsReportForm::LoadResourceList(int ALocationID)
{
    using namespace KalmoraBillingSheetsReportLocal;
    const QSignalBlocker quiet(cbxResource);
    // Has to be read before the list is cleared, which would lose it.
    const QVariant chosen = cbxResource->currentData();
    cbxResource->clear();
    // Without an office the list stays empty, its index is -1, and UpdatePrintStyle keeps Print
    // disabled.
    if (ALocationID == -1)
        return;
    TKalmoraUser *user = LoginUser();
    // An answer that is not a JSON array becomes an empty one, which leaves at most the "All
    // Resources" row.
    const QJsonArray answer = ParseJSONValue(VarToStr(CallFunc(ServiceReport, QStringLiteral("ReportResources"),
                                                               {ALocationID, QString(), QStringLiteral("N"),
                                                                user ? user->ID() : 0})))
                                  .toArray();
    // The value goes in Qt::UserRole, where THeadingDelegate and OptionValue look for it; the
    // resource type goes in the role after it.
    const auto add = [&](const QString &AText, int AValue, int AType) {
        const QImage picture = ResourceKindPictures().value(AType);
        cbxResource->addItem(QIcon(QPixmap::fromImage(picture)), AText, AValue);
        cbxResource->setItemData(cbxResource->count() - 1, AType, Qt::UserRole + 1);
    };
    // The "all" row, value 0, is withheld only from a user with SelfReports whose view type is not
    // "A" and who is tied to a provider. A user with provider 12 and no SelfReports still gets it.
    if (!user || user->ViewType() == QLatin1String("A") || !user->SelfReports() || user->ProviderID() <= 0)
        add(QStringLiteral("<%1>").arg(QStringLiteral("All Resources")), 0, 3);
    // Type 3 is the type given to the "all" row above, so rows of that type are skipped; the list
    // would otherwise offer it twice, or offer it to a user from whom it was withheld.
    for (const QJsonValue &element : answer) {
        const int type = element[QStringLiteral("resourcetype")].toInt();
        if (element.isObject() && type != 3)
            add(element[QStringLiteral("description")].toString(), element[QStringLiteral("id")].toInt(), type);
    }
    // Falls back to the first row when the former choice is gone, and to -1 when the list is
    // empty.
    const int at = chosen.isValid() ? cbxResource->findData(chosen) : -1;
    cbxResource->setCurrentIndex(at >= 0 ? at : (cbxResource->count() ? 0 : -1));
    // A user tied to a provider who does not see every book keeps the list as
    // it comes, whichever office he picks.
    const bool readOnly = user && user->ViewType() != QLatin1String("A") && user->ProviderID() > 0;
    cbxResource->setEnabled(cbxResource->count() > 1 && !readOnly);
}

// True for both layouts that print one page per client and resource. Those batches come from
// FAppointments, and only they use the detail options.
bool TKalmoraBillingSheetsReportForm::Separated() const
{
    return rbxSeparatedStyle->isChecked() || rbxSeparatedCoulmnarStyle->isChecked();
}

int TKalmoraBillingSheetsReportForm::LocationValue() const
{
    // Tests isHidden, not isVisible: a control on a tab page that is not in front is invisible
    // too, though its value still counts. A hidden box means a single site, so the sign-in office
    // is used, or 0 without a user.
    if (!cbxLocation->isHidden())
        return OptionValue(cbxLocation);
    const TKalmoraUser *user = LoginUser();
    return user ? user->LoginLocationID() : 0;
}

// Brings the controls into line with the layout and decides whether Print is enabled. It needs a
// valid date range, a selection in each list shown, and a signed-in user with the right at the
// office.
void TKalmoraBillingSheetsReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    const bool separated = Separated();
    for (QWidget *w : std::initializer_list<QWidget *>{chkShowPatientSignature, chkShowTherapistSignature,
                                                       chkShowIncidentPhysician, chkShowClientNotes, chkShowBillingRuleNotes,
                                                       chkShowPayorNotes, chkShowScheduleNotes, chkShowAppointmentNotes,
                                                       chkShowInjuryInfo, chkIncludeEmails, cbxShowWith})
        w->setEnabled(separated);
    // The number matters only for value 2, "Show Future Appointments"; PrepareData sends 0 for the
    // others.
    edtAppts->setEnabled(separated && OptionValue(cbxShowWith) == 2);
    bool enabled = RangeValid(edtProduceFrom, edtProduceTo);
    if (!cbxLocation->isHidden())
        enabled = enabled && cbxLocation->currentIndex() >= 0;
    enabled = enabled && cbxResource->currentIndex() >= 0 && cbxClient->currentIndex() >= 0;
    TKalmoraUser *user = LoginUser();
    enabled = enabled && user && KalmoraGrantedForReport(user, ReportID, KalmoraBillingSheetsReportLocal::RunRight, OptionValue(cbxLocation));
    // The base class method runs after the decision has been handed over, so this order should be
    // kept.
    SetPrintEnabled(enabled);
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Must pick its list by the same rule as DisableControls and PrepareData, or the batch index would
// run over the wrong one.
int TKalmoraBillingSheetsReportForm::BatchCount()
{
    return int(Separated() ? FAppointments.size() : FResources.size());
}

// Besides disabling the pages, loads the batch lines for this run. Only the list of the chosen
// layout is replaced; the other keeps its former lines, which BatchCount does not look at.
void TKalmoraBillingSheetsReportForm::DisableControls()
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraBillingSheetsReportLocal;
    TKalmoraReportDialog::DisableControls();
    TKalmoraUser *user = LoginUser();
    const QVariant from = DateOf(edtProduceFrom), to = DateOf(edtProduceTo);
    // The values match the names in tailNames by position and close both queries, so a change to
    // one list needs the same change in the other.
    const QVariantList tail{LocationValue(), ReportID, user ? user->ID() : 0};
    const QStringList tailNames{QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")};
    const int client = OptionValue(cbxClient), resource = OptionValue(cbxResource);
    std::unique_ptr<TDataSet> rows;
    if (GridStyle()) {
        const int country = GlobalResources() ? GlobalResources()->CountryID() : 0;
        rows.reset(OpenQuery(ServiceReport, QStringLiteral("GridResources"),
                             QStringList{QStringLiteral("ProduceFrom"), QStringLiteral("ProduceTo"), QStringLiteral("ClientID"),
                                         QStringLiteral("ResourceID"), QStringLiteral("CountryID")} + tailNames,
                             QVariantList{from, to, client, resource, country} + tail));
    } else {
        // ShowOrder is 1 for client name and 2 for appointment time. It fixes the order of the
        // lines and so the order in which the sheets are printed.
        rows.reset(OpenQuery(ServiceReport, QStringLiteral("BillingSheetsAppts"),
                             QStringList{QStringLiteral("ProduceFrom"), QStringLiteral("ProduceTo"), QStringLiteral("ClientID"),
                                         QStringLiteral("ResourceID"), QStringLiteral("ShowOrder")} + tailNames,
                             QVariantList{from, to, client, resource, rbxShowByClientName->isChecked() ? 1 : 2} + tail));
    }
    // A call that brings no rows back keeps the list of the run before.
    if (!rows || !rows->Active())
        return;
    QStringList &list = GridStyle() ? FResources : FAppointments;
    const QString name = GridStyle() ? QStringLiteral("RESOURCE_NAME") : QStringLiteral("APPOINTMENT_ID");
    list.clear();
    // Stores "key=resource": appointment 512 with resource 17 becomes "512=17", while a grid line
    // starts with the resource's name. PrepareData takes the line apart again.
    for (rows->First(); !rows->Eof(); rows->Next())
        list << rows->FieldByName(name)->AsString() + u'=' + rows->FieldByName(QStringLiteral("RESOURCE_ID"))->AsString();
}

// Prepares one batch from its line. All values that depend on the layout are settled here in
// TBatch, so the two methods called below work from the same set.
bool TKalmoraBillingSheetsReportForm::PrepareData(int AMode)
{
    TBatch batch;
    batch.Grid = GridStyle();
    // An index beyond the list gives an empty string, and the batch is refused rather than run
    // with zero IDs.
    const QString line = (batch.Grid ? FResources : FAppointments).value(CurrentBatchIndex());
    if (line.isEmpty())
        return false;
    // Takes the part after the last "=", because a resource name may itself contain one: "A=B=17"
    // still gives 17.
    batch.Resource = line.section(u'=', -1).toInt();
    // The text before the first "=" is the appointment, so "512=17" gives 512. A grid line holds a
    // name there, hence the 0.
    batch.Appointment = batch.Grid ? 0 : line.section(u'=', 0, 0).toInt();
    batch.ShowWith = batch.Grid ? 0 : OptionValue(cbxShowWith);
    // Text that is not a number becomes 0 as well. With show-with 2 and "7" in the box the batch
    // asks for 7 appointments.
    batch.FutureAppts = batch.Grid || batch.ShowWith != 2 ? 0 : edtAppts->text().trimmed().toInt();
    batch.Location = LocationValue();
    const TKalmoraUser *user = LoginUser();
    // The title block is queried only for an office other than the one the user signed in to.
    if (batch.Location > 0 && (!user || batch.Location != user->LoginLocationID()))
        AddDataSet(QStringLiteral("LocationInfoData"),
                   CreateQuery(KalmoraBillingSheetsReportLocal::ServiceLookup, QStringLiteral("ReportTitleInfo"),
                               {QStringLiteral("LocationID")}, {batch.Location}));
    AddBatchParams(batch);
    AddBatchDataSets(batch);
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Hands the report its headings and switches. The dates are formatted here and passed as finished
// text.
void TKalmoraBillingSheetsReportForm::AddBatchParams(const TBatch &ABatch)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraBillingSheetsReportLocal;
    const QString dayFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    // G is the grid, S the separated and C the columnar layout. These letters differ from the
    // digits WriteOptions saves for the same choice.
    const QString style = ABatch.Grid                        ? QStringLiteral("G")
                          : rbxSeparatedStyle->isChecked() ? QStringLiteral("S")
                                                           : QStringLiteral("C");
    // Only the grid covers several clients on a page and names the selection in its heading; the
    // separated layouts get an empty text. The value -1 stands for all clients.
    const QString client = !ABatch.Grid                      ? QString()
                           : OptionValue(cbxClient) == -1 ? QStringLiteral("All Clients")
                                                          : QStringLiteral("Client: ") + cbxClient->currentText();
    AddParam(QStringLiteral("ReportStyle"), rptString, style);
    AddParam(QStringLiteral("ProduceDateDesc"), rptString,
             QStringLiteral("From %1 to %2")
                 .arg(DateOf(edtProduceFrom).toString(dayFormat), DateOf(edtProduceTo).toString(dayFormat)));
    AddParam(QStringLiteral("ClientDesc"), rptString, client);
    // Left empty when the office box is hidden, since with a single site the office needs no
    // naming.
    AddParam(QStringLiteral("LocationDesc"), rptString,
             cbxLocation->isHidden() ? QString() : QStringLiteral("Location: ") + cbxLocation->currentText());
    AddParam(QStringLiteral("AppointmentIndex"), rptInteger, CurrentBatchIndex());
    AddParam(QStringLiteral("AppointmentCount"), rptInteger, int(FAppointments.size()));
    AddParam(QStringLiteral("ShowPatientSignature"), rptBoolean, chkShowPatientSignature->isChecked());
    AddParam(QStringLiteral("ShowTherapistSignature"), rptBoolean, chkShowTherapistSignature->isChecked());
    // These go as "Y" or "N" strings through Flag, so in the grid style, where the boxes are
    // disabled, each one is "N".
    for (const auto &[name, box] : {std::pair{"ShowIncidentPhysician", chkShowIncidentPhysician},
                                    std::pair{"ShowClientNotes", chkShowClientNotes},
                                    std::pair{"ShowBillingRuleNotes", chkShowBillingRuleNotes},
                                    std::pair{"ShowPayorNotes", chkShowPayorNotes},
                                    std::pair{"ShowScheduleNotes", chkShowScheduleNotes},
                                    std::pair{"ShowAppointmentNotes", chkShowAppointmentNotes},
                                    std::pair{"ShowInjuryInfo", chkShowInjuryInfo}})
        AddParam(QLatin1String(name), rptString, Flag(box));
    AddParam(QStringLiteral("ShowWith"), rptInteger, ABatch.ShowWith);
}

// Adds the data sets under the same names for every layout. The part that does not apply uses
// CreateTable in place of the parameterised query, so the report finds each name in both cases.
void TKalmoraBillingSheetsReportForm::AddBatchDataSets(const TBatch &ABatch)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraBillingSheetsReportLocal;
    const TKalmoraUser *user = LoginUser();
    const int country = GlobalResources() ? GlobalResources()->CountryID() : 0;
    const QVariantList tail{ABatch.Location, ReportID, user ? user->ID() : 0};
    const QStringList tailNames{QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")};
    const int appointment = ABatch.Appointment, resource = ABatch.Resource, showWith = ABatch.ShowWith;
    AddDataSet(QStringLiteral("GridBillingSheets"),
               !ABatch.Grid ? CreateTable(ServiceReport, QStringLiteral("GridBillingSheets"))
                            : CreateQuery(ServiceReport, QStringLiteral("GridBillingSheets"),
                                          QStringList{QStringLiteral("ProduceFrom"), QStringLiteral("ProduceTo"),
                                                      QStringLiteral("ShowOrder"), QStringLiteral("ClientID"),
                                                      QStringLiteral("ResourceID"), QStringLiteral("CountryID")} +
                                              tailNames,
                                          QVariantList{DateOf(edtProduceFrom), DateOf(edtProduceTo),
                                                       rbxShowByClientName->isChecked() ? 1 : 2, OptionValue(cbxClient),
                                                       resource, country} +
                                              tail));
    // Names and values grow in step in the loop below and are matched by position: 2 here, 7 flags
    // and the 3 of the tail make 12 on each side.
    QStringList sheetNames{QStringLiteral("AppointmentID"), QStringLiteral("ResourceID")};
    QVariantList sheetValues{appointment, resource};
    for (const auto &[name, box] : {std::pair{"ShowIncidentPhysician", chkShowIncidentPhysician},
                                    std::pair{"IncludeEmails", chkIncludeEmails}, std::pair{"ShowClientNotes", chkShowClientNotes},
                                    std::pair{"ShowBillingRuleNotes", chkShowBillingRuleNotes},
                                    std::pair{"ShowPayorNotes", chkShowPayorNotes},
                                    std::pair{"ShowScheduleNotes", chkShowScheduleNotes},
                                    std::pair{"ShowAppointmentNotes", chkShowAppointmentNotes}}) {
        sheetNames << QLatin1String(name);
        sheetValues << Flag(box);
    }
    AddDataSet(QStringLiteral("ScheduleResource"),
               ABatch.Grid ? CreateTable(ServiceReport, QStringLiteral("BillingSheets"))
                           : CreateQuery(ServiceReport, QStringLiteral("BillingSheets"), sheetNames + tailNames,
                                         sheetValues + tail));
    // Without injury information no diagnosis is asked for.
    AddDataSet(QStringLiteral("Diagnosis"),
               Flag(chkShowInjuryInfo) == QLatin1String("Y")
                   ? CreateQuery(ServiceReport, QStringLiteral("BillingSheetsDiagnosis"), {QStringLiteral("AppointmentID")},
                                 {appointment})
                   : CreateTable(ServiceReport, QStringLiteral("BillingSheetsDiagnosis")));
    // This query and the two after it run for the grid as well, but with appointment 0 and
    // show-with 0 from PrepareData.
    AddDataSet(QStringLiteral("Fee"),
               CreateQuery(ServiceReport, QStringLiteral("BillingSheetsFeeCode"),
                           {QStringLiteral("AppointmentID"), QStringLiteral("CountryID"), QStringLiteral("ShowWith")},
                           {appointment, country, showWith}));
    AddDataSet(QStringLiteral("JPEGFile"),
               CreateQuery(ServiceReport, QStringLiteral("BillingSheetsJPEG"),
                           {QStringLiteral("AppointmentID"), QStringLiteral("ShowWith")}, {appointment, showWith}));
    AddDataSet(QStringLiteral("PendingAppt"),
               CreateQuery(ServiceReport, QStringLiteral("PendingAppt"),
                           QStringList{QStringLiteral("AppointmentID"), QStringLiteral("ResourceID"),
                                       QStringLiteral("ShowWith"), QStringLiteral("FutureAppts")} +
                               tailNames,
                           QVariantList{appointment, resource, showWith, ABatch.FutureAppts} + tail));
}

// Uses the client the dialog was opened for, not the one chosen in the list; opened without a
// client, it passes 0.
QString TKalmoraBillingSheetsReportForm::GetFaxRecipientList()
{
    return GetFaxRecipients(ContextInt("ClientID"), 2);
}

// Lays the saved options over the current controls. The base class goes first, and elements that
// are absent leave their control as it is.
void TKalmoraBillingSheetsReportForm::LoadOptions()
{
    using namespace KalmoraBillingSheetsReportLocal;
    TKalmoraReportDialog::LoadOptions();
    const QDomElement root = OptionsRoot();
    if (root.isNull())
        return;
    for (const TOptionRow &row : OptionRows) {
        const QDomElement node = root.firstChildElement(QLatin1String(row.Element));
        if (node.isNull())
            continue;
        const QString text = node.text();
        switch (row.Kind) {
        case TOptionKind::ReportType: {
            // An unknown value selects nothing and keeps the present layout. Checking a button
            // fires its toggled signal, so the detail options are enabled or disabled at once.
            QRadioButton *radio = text == u"1" ? rbxGridStyle : text == u"2" ? rbxSeparatedCoulmnarStyle
                                               : text == u"0"                ? rbxSeparatedStyle
                                                                             : nullptr;
            if (radio)
                radio->setChecked(true);
            break;
        }
        case TOptionKind::Flag:
            LoadOptionValue(QLatin1String(row.Element), this->*row.Box);
            break;
        case TOptionKind::DisplayOrder:
            (text == u"1" ? rbxShowByAppointmentTime : rbxShowByClientName)->setChecked(true);
            break;
        case TOptionKind::ShowWith:
            // Looks the entry up by value, so "2" selects the second entry. Text that is not a
            // number reads as 0 and selects "Leave Blank"; a value not in the list changes
            // nothing.
            if (const int at = cbxShowWith->findData(text.toInt()); at >= 0)
                cbxShowWith->setCurrentIndex(at);
            break;
        case TOptionKind::Text:
            LoadOptionValue(QLatin1String(row.Element), edtAppts);
            break;
        }
    }
}

// Writes the controls back in the form LoadOptions reads, so the codes in the two switches have to
// agree.
void TKalmoraBillingSheetsReportForm::WriteOptions(QDomElement ARoot)
{
    using namespace KalmoraBillingSheetsReportLocal;
    for (const TOptionRow &row : OptionRows) {
        const QString name = QLatin1String(row.Element);
        switch (row.Kind) {
        case TOptionKind::ReportType:
            WriteOptionText(ARoot, name,
                            rbxGridStyle->isChecked() ? QStringLiteral("1")
                            : rbxSeparatedCoulmnarStyle->isChecked() ? QStringLiteral("2")
                                                                     : QStringLiteral("0"));
            break;
        case TOptionKind::Flag:
            // Saves the bare tick, not Flag: with the grid style chosen, Flag would give "N" and
            // the user's ticks for the other layouts would be lost.
            WriteOptionFlag(ARoot, name, (this->*row.Box)->isChecked());
            break;
        case TOptionKind::DisplayOrder:
            // Saved as 0 for client name and 1 for appointment time, while the queries use 1 and 2
            // for the same choice.
            WriteOptionText(ARoot, name, rbxShowByClientName->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
            break;
        case TOptionKind::ShowWith:
            WriteOptionText(ARoot, name, QString::number(OptionValue(cbxShowWith)));
            break;
        case TOptionKind::Text:
            WriteOptionText(ARoot, name, edtAppts->text());
            break;
        }
    }
}

// Without an options document nothing is saved, and the base class is not called either.
void TKalmoraBillingSheetsReportForm::SaveOptions()
{
    QDomDocument *options = Options();
    if (!options)
        return;
    // A QDomElement is a handle to a shared node, so what WriteOptions adds through its copy ends
    // up in the document.
    QDomElement root = OptionsRoot();
    if (root.isNull() || root.tagName() != QLatin1String("report")) {
        root = options->createElement(QStringLiteral("report"));
        root.setAttribute(QStringLiteral("name"), QStringLiteral("BillingSheets"));
        options->appendChild(root);
    }
    WriteOptions(root);
    // Comes last, so that the base class finds the options already written.
    TKalmoraReportDialog::SaveOptions();
}

namespace KalmoraBillingSheetsReportLocal {
// A namespace-scope object is constructed as the program starts, which is how the module is
// registered without a call from elsewhere in this code.
const TKalmoraModuleRegistrar<TKalmoraBillingSheetsReportModule> Registrar;
} // namespace KalmoraBillingSheetsReportLocal
