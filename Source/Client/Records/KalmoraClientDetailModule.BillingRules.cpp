// The client record's "Billing Rules" incident page: the parties that pay for
// an incident in payment order, each with its share, limits, coverage dates
// and renewal. The grid and the detail controls share the one dataset
// "Client.Incident.BillingRules"; edits stay in it until the screen's next
// save. Also the loader that opens an incident page for the current incident.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleBillingRules {

// Contact runs the queries for the rules and for a chosen party, and Lookup supplies the list of
// parties that the grid's dropdown offers.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The one name under which the dataset is registered in LoadBillingRules and marked as changed by
// the edits. Both uses must agree, or a change would be noted against a dataset the form does not
// know.
const QString BillingRulesName = QStringLiteral("Client.Incident.BillingRules");
constexpr int BillingRulesRight = KalmoraScreens::ClientBillingRules;
// Index into the toolbar images given to the grid's flag column. BillingRuleFlagImage returns it
// for a flagged row and -1 for the rest.
constexpr int FlagImage = 2;

using KalmoraRecordsParts::Bound;
using KalmoraRecordsParts::Check;
using KalmoraRecordsParts::Labelled;

// Creates a numeric editor bound to one field of the current rule and refuses negative input. The
// percentage, the money limits and the visit and unit counts are built with it, so a sign rule
// changed here changes for them together.
TKNumericEdit *Amount(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *e = Bound<TKNumericEdit>(AParent, ASource, AName, AField);
    e->SetAllowNegative(false);
    return e;
}

// The styles whose parties are asked for the Medicare secondary type code.
bool MedicareStyle(int AStyle)
{
    // These are invoice style IDs. ShowBillingRule tests both the primary and the subsequent style
    // of a rule, and one match is enough. Zero is not among them, so a rule without a style does
    // not count as Medicare.
    return AStyle == 9 || AStyle == 10 || AStyle == 17;
}

// Builds the choices for monthly renewal in the "caption=value" form the combo box takes, so 3
// becomes "3rd=3" and the part after the equals sign is what RENEW_DAY receives. The list stops at
// 28 because every month has that day, February included.
QStringList RenewDayItems()
{
    QStringList items;
    for (int d = 1; d <= 28; ++d) {
        // Spelled as the practice has always seen them: "21th" to "23th".
        const char *suffix = d == 1 ? "st" : d == 2 ? "nd" : d == 3 ? "rd" : "th";
        items << QStringLiteral("%1%2=%1").arg(d).arg(QLatin1String(suffix));
    }
    return items;
}

// Builds "January=1" to "December=12". The names are forced to English to match the rest of the
// page, whatever the system locale, and the number is the value RENEW_MONTH holds.
QStringList RenewMonthItems()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QLocale(QLocale::English).monthName(m) + QLatin1Char('=') + QString::number(m);
    return items;
}

} // namespace KalmoraClientDetailModuleBillingRules

// ---- page loader --------------------------------------------------------------------

int TKalmoraClientDetailModuleForm::ShownIncidentPage() const
{
    // The position in this array plus one is the page number that LoadIncidentPage understands, so
    // the order must match its branches. The billing rules stand at index 3 and are therefore page
    // 4.
    QWidget *pages[] = {tshIncidentList, tshStatistics, tshTreatmentPlans, tshBillingRules, tshPolicyClaim,
                        tshDischarge,    tshTasks,      tshIntake,         tshAuthProviders, tshIncidentWeb};
    // The bound must follow the length of the array above. Without a page control, or with a
    // current page that is not listed, the result falls back to 1, the incident list.
    for (int p = 0; p < 10; ++p)
        if (pgcIncidents && pgcIncidents->currentWidget() == pages[p])
            return p + 1;
    return 1;
}

// Loads the data of one incident page by its number from ShownIncidentPage. Page 1 and numbers
// outside the list fall through without loading anything here. The branches are exclusive, so
// their order does not matter.
void TKalmoraClientDetailModuleForm::LoadIncidentPage(int APage)
{
    if (APage == 2) {
        LoadIncidentStatistics();
    } else if (APage == 3) {
        // Opening the page starts unsorted.
        FTreatmentPlanSortBy = 0;
        // The headers keep their own sort marks, so they are cleared along with the sort field.
        // Otherwise a column would still look sorted while the plans are loaded in their plain
        // order.
        for (int c = 0; c < grdTreatmentPlan->Columns()->Count(); ++c)
            grdTreatmentPlan->Columns()->GetItem(c)->SetSorted(false);
        LoadTreatmentPlans(GetIncidentID());
    } else if (APage == 4) {
        LoadBillingRules();
    } else if (APage == 6) {
        LoadIncidentSurveys();
    } else if (APage == 7) {
        LoadIncidentTasks();
    } else if (APage == 9) {
        LoadIncidentProviders();
    } else if (APage == 8) {
        ShowIncidentIntake();
    } else if (APage == 10) {
        ShowIncidentWeb();
    } else if (APage == 5) {
        // The list of parties is filled and the payor context is put back to -1 before the claim
        // is shown, so that the page does not open on a payor picked earlier.
        FillPolicyParties();
        SetContext("PayorID", -1);
        ShowPolicyClaim();
    }
}

// ---- layout ----------------------------------------------------------------------------

// The page: the rules' list with its toolbar beside the chosen rule's details.
void TKalmoraClientDetailModuleForm::BuildBillingRulesPage()
{
    QWidget *page = tshBillingRules;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;

    // Two sources serve the same dataset: dsBillingRules feeds the grid and dsBillingRule the
    // detail controls. Both must exist before the builders below run, because the detail builders
    // hand dsBillingRule to each control as they create it.
    dsBillingRules = new TDataSource(this);
    dsBillingRule = AddRecordSource("dsBillingRule");

    // The toolbar goes into the column before the row of list and details, which puts it on top.
    // This call also creates the actions that BuildBillingRuleActions fills in at the end.
    BuildBillingRulesToolbar(page, column);
    column->addLayout(row, 1);
    BuildBillingRulesGrid(page, row);

    // The rule's details.
    auto *details = new QWidget(page);
    details->setObjectName(QStringLiteral("pnlBillingRule"));
    row->addWidget(details, 1);
    // Two columns of groups, side by side while they fit beside the list and
    // one under the other when not, as the incident's details do.
    auto *columns = new TKalmoraFlowLayout(details, 12);
    columns->SetFillRows(true);
    columns->setContentsMargins(4, 0, 4, 0);
    // Makes one column as a panel of its own inside the flow layout and returns its inner layout.
    // The flow layout moves whole panels, so the groups of a column stay together when the columns
    // wrap.
    const auto newColumn = [details, columns](const char *AName) {
        auto *panel = new QWidget(details);
        panel->setObjectName(QString::fromLatin1(AName));
        columns->addWidget(panel);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    };
    QVBoxLayout *leftColumn = newColumn("pnlBillingRuleLeft");
    QVBoxLayout *rightColumn = newColumn("pnlBillingRuleRight");
    leftColumn->addWidget(BuildPayorPortionGroup(details));
    leftColumn->addWidget(BuildClientPortionGroup(details));
    leftColumn->addWidget(BuildCoverageDateGroup(details));
    leftColumn->addWidget(BuildRuleExceededGroup(details));
    leftColumn->addStretch();
    rightColumn->addWidget(BuildPartyInformationGroup(details));
    rightColumn->addWidget(BuildUnitedStatesGroup(details));
    rightColumn->addWidget(BuildCanadaGroup(details));
    rightColumn->addWidget(BuildRenewalGroup(details));
    rightColumn->addStretch();

    // The handlers are attached last because they reach for editors, labels and actions that the
    // builders above have just created.
    HookBillingRuleEvents();
    BuildBillingRuleActions();
}

// The rules' actions as picture buttons.
void TKalmoraClientDetailModuleForm::BuildBillingRulesToolbar(QWidget *APage, QVBoxLayout *AColumn)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // The list with its toolbar.
    actBillingRules = new TCustomActionList(this);
    // The order in which the actions are added is the order of the pictures below. Add a new
    // action and its picture at the same position in both.
    actNewBillingRule = actBillingRules->Add(QStringLiteral("actNewBillingRule"), QStringLiteral("New billing rule"));
    actSelectBillingRule =
        actBillingRules->Add(QStringLiteral("actSelectBillingRule"), QStringLiteral("Flag current billing rule"));
    actDeselectBillingRule =
        actBillingRules->Add(QStringLiteral("actDeselectBillingRule"), QStringLiteral("Unflag current billing rule"));
    actSelectAllBillingRules =
        actBillingRules->Add(QStringLiteral("actSelectAllBillingRules"), QStringLiteral("Flag all billing rules"));
    actDeselectAllBillingRules =
        actBillingRules->Add(QStringLiteral("actDeselectAllBillingRules"), QStringLiteral("Unflag all billing rules"));
    actMoveDown = actBillingRules->Add(QStringLiteral("actMoveDown"), QStringLiteral("Move current billing rule down"));
    actMoveUp = actBillingRules->Add(QStringLiteral("actMoveUp"), QStringLiteral("Move current billing rule up"));
    actDeleteBillingRule =
        actBillingRules->Add(QStringLiteral("actDeleteBillingRule"), QStringLiteral("Delete selected billing rule(s)"));
    // Picture buttons with the captions as hints, so the page never widens the window.
    const int pictures[] = {0, 2, 3, 4, 5, 11, 10, 7};
    auto *toolbar = KalmoraRecordsParts::PictureToolBar(APage, "tbrBillingRules", actBillingRules, pictures);
    AColumn->addWidget(toolbar);
}

void TKalmoraClientDetailModuleForm::BuildBillingRulesGrid(QWidget *APage, QHBoxLayout *ARow)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    grdBillingRules = new TKDBGrid(APage);
    grdBillingRules->setObjectName(QStringLiteral("grdBillingRules"));
    grdBillingRules->SetOptions({kgoMultiSelect, kgoSelectRow, kgoUseDefaultValues});
    // Moving past the last row must not create a rule. Rules are added through NewBillingRule
    // alone, which also marks the record as changed.
    grdBillingRules->AutoAppendAtEof = false;
    grdBillingRules->SetDBOptions({kdoBufferRecords});
    grdBillingRules->setMinimumWidth(240);
    grdBillingRules->setMaximumWidth(340);
    // The shared image table may not exist, in which case the flag column gets an empty list
    // instead of following a null pointer.
    const QList<QImage> toolImages = KalmoraGlobalResources ? KalmoraGlobalResources->imgToolBars : QList<QImage>();
    colBillingRuleFlag = grdBillingRules->AddColumn<TKDBImageColumn>();
    colBillingRuleFlag->setObjectName(QStringLiteral("colBillingRuleFlag"));
    // The flag is not stored in the dataset. The column is bound to ID merely to have a field, and
    // the two handlers below replace what is shown with the result of looking that ID up in
    // FSelection.
    colBillingRuleFlag->SetFieldName(QStringLiteral("ID"));
    colBillingRuleFlag->SetImages(toolImages);
    colBillingRuleFlag->SetWidth(24);
    colBillingRuleFlag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                             int &AIndex, bool &) { AIndex = BillingRuleFlagImage(ARow); };
    // The cell's text is replaced too, so that the formatted value agrees with the picture: "2"
    // for a flagged row and "-1" otherwise, in place of the rule's ID.
    colBillingRuleFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                                  TKCellState) { AText = QString::number(BillingRuleFlagImage(ARow)); };
    colParty = grdBillingRules->AddColumn<TKDBComboBoxColumn>();
    colParty->setObjectName(QStringLiteral("colParty"));
    colParty->SetFieldName(QStringLiteral("PARTY_ID"));
    // Together with the 24 pixels of the flag column this makes 234, which stays under the grid's
    // minimum width of 240. The dropdown is set much wider below so that long party captions can
    // be read.
    colParty->SetWidth(210);
    colParty->Style = TKDBComboStyle::kbsDropdownList;
    // The party is the one cell of the list typed or picked in place, and
    // a new rule opens with it in edit.
    colParty->SetOptions(colParty->Options() + kcoCanEdit);
    colParty->SetDefault(true);
    colParty->DropDownCount = 20;
    colParty->DropDownWidth = 550;
    // The edited value is the party's ID as text. Anything that is not a number is passed on as
    // -1. ChooseBillingParty then copies the party's address and default limits into the rule.
    colParty->OnAfterEdit = [this](TKCustomColumn *, int, const QString &AValue) {
        bool ok = false;
        const int id = AValue.trimmed().toInt(&ok);
        ChooseBillingParty(ok ? id : -1);
    };
    // Greys the row of an inactive rule. It reads the row being drawn and not the current one, so
    // each row shows its own state.
    grdBillingRules->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &AColor, QFont &,
                                               TKCellState) {
        if (grdBillingRules->FieldByName(QStringLiteral("INACTIVE"), ARow) == QLatin1String("Y"))
            AColor = clBtnShadow;
    };
    // Asked for one field at a time while a new row is being filled, which is why
    // BillingRuleDefault works by field name.
    grdBillingRules->OnDefaultValue = [this](QObject *, const QString &AFieldName, QString &AValue) {
        AValue = BillingRuleDefault(AFieldName);
    };
    // ID and ORDINAL keep their rows: a move changes the order of the parties only.
    grdBillingRules->OnSwappingRows = [](QObject *, int, int, const QString &AFieldName, QString &, bool &AAllow) {
        AAllow = AFieldName.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0
                 && AFieldName.compare(QLatin1String("ORDINAL"), Qt::CaseInsensitive) != 0;
    };
    // Column 0 is the flag column, as it was added first. A click there toggles the flag: the
    // wanted state is true just when the ID is not yet in FSelection. Clicks on a header, during a
    // load or while several rows are being selected are ignored.
    grdBillingRules->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol != 0 || ARow < 0 || IsUpdating() || grdBillingRules->MultiSelecting())
            return;
        const QString id = grdBillingRules->FieldByName(QStringLiteral("ID"), ARow);
        if (SetIDFlag(FSelection.get(), id, FSelection->IndexOf(id) < 0))
            grdBillingRules->update();
    };
    // Moving to another row refreshes the detail source, whose OnRefresh runs ShowBillingRule.
    // During a load this is held back, because the loader refreshes and shows the rule itself once
    // the data is complete.
    grdBillingRules->OnAfterChangeRow = [this](QObject *, int) {
        if (!IsUpdating())
            dsBillingRule->Refresh();
    };
    // Ties the grid's multiple selection to the same list of IDs that the flags use, with a
    // repaint as the callback so that the flag pictures follow.
    BindSelectionToIDFlags(grdBillingRules, FSelection.get(), [this] { grdBillingRules->update(); });
    auto *left = new QVBoxLayout;
    left->addWidget(grdBillingRules, 1);
    ARow->addLayout(left);
}

QWidget *TKalmoraClientDetailModuleForm::BuildPayorPortionGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // Taken once so that the editors of this group share the detail source. ShowBillingRule
    // retitles the group "Client Portion" when the paying party is the client, so the same fields
    // then describe the client's own share.
    TKDataSource *ds = dsBillingRule;
    grpPayorPortion = new QGroupBox(QStringLiteral("Payor Portion"), ADetails);
    grpPayorPortion->setObjectName(QStringLiteral("grpPayorPortion"));
    auto *g = new QGridLayout(grpPayorPortion);
    QWidget *p = grpPayorPortion;
    Labelled(g, 0, QStringLiteral(" Percentage"), edtPercentage = Amount(p, ds, "edtPercentage", "PERCENTAGE"));
    // The doubled percent sign prints a literal one, so 80 is shown as "80.00 %".
    edtPercentage->SetDisplayFormat(QStringLiteral("%2.2f %%"));
    Labelled(g, 1, QStringLiteral(" Total Amount"), edtTotalAmount = Amount(p, ds, "edtTotalAmount", "TOTAL_AMOUNT"));
    g->addWidget(chkTotalAmountIncludeTax =
                     Check(p, ds, "chkTotalAmountIncludeTax", "TOTALAMOUNT_INCLUDE_TAX", "Include Tax"),
                 1, 2);
    Labelled(g, 2, QStringLiteral(" Amount Per Day"),
             edtAmountPerDay = Amount(p, ds, "edtAmountPerDay", "AMOUNT_PERDAY"));
    g->addWidget(chkAmountPerDayIncludeTax =
                     Check(p, ds, "chkAmountPerDayIncludeTax", "AMOUNTPERDAY_INCLUDE_TAX", "Include Tax"),
                 2, 2);
    Labelled(g, 3, QStringLiteral(" Visits"), edtVisits = Amount(p, ds, "edtVisits", "VISITS"));
    // Visits are counted whole. The two unit editors get the same precision in LoadBillingRules,
    // each time the page is loaded.
    edtVisits->SetPrecision(0);
    Labelled(g, 4, QStringLiteral(" Total Units"), edtUnits = Amount(p, ds, "edtUnits", "UNITS"));
    Labelled(g, 5, QStringLiteral(" Units Per Day"), edtUnitsPerDay = Amount(p, ds, "edtUnitsPerDay", "UNIT_PERDAY"));
    return grpPayorPortion;
}

QWidget *TKalmoraClientDetailModuleForm::BuildClientPortionGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // The client's own part of a payor's rule. ShowBillingRule hides the whole group when the
    // party is the client, since there is then no second side to share with.
    TKDataSource *ds = dsBillingRule;
    grpClientPortion = new QGroupBox(QStringLiteral("Client Portion"), ADetails);
    grpClientPortion->setObjectName(QStringLiteral("grpClientPortion"));
    auto *g = new QGridLayout(grpClientPortion);
    QWidget *p = grpClientPortion;
    Labelled(g, 0, QStringLiteral(" Daily Co-Pay"), edtCoPay = Amount(p, ds, "edtCoPay", "CO_PAY"));
    // LoadBillingRules disables this box and its counterpart for the deductible when the global
    // settings force the choice. The initial value for a new rule comes from BillingRuleDefault.
    g->addWidget(chkCoPayShowOnly = Check(p, ds, "chkCoPayShowOnly", "COPAY_SHOWONLY", "Show only?"), 0, 2);
    Labelled(g, 1, QStringLiteral(" Deductible"), edtDeductible = Amount(p, ds, "edtDeductible", "DEDUCTIBLE"));
    g->addWidget(chkDeductibleShowOnly = Check(p, ds, "chkDeductibleShowOnly", "DEDUCTIBLE_SHOWONLY", "Show only?"),
                 1, 2);
    return grpClientPortion;
}

QWidget *TKalmoraClientDetailModuleForm::BuildCoverageDateGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    TKDataSource *ds = dsBillingRule;
    auto *coverage = new QGroupBox(QStringLiteral("Coverage Date"), ADetails);
    coverage->setObjectName(QStringLiteral("grpCoverageDate"));
    auto *g = new QGridLayout(coverage);
    Labelled(g, 0, QStringLiteral(" Start Date"),
             edtCoverageFrom = Bound<TKCalendarEdit>(coverage, ds, "edtCoverageFrom", "COVERAGE_FROM"));
    Labelled(g, 1, QStringLiteral(" End Date"),
             edtCoverageTo = Bound<TKCalendarEdit>(coverage, ds, "edtCoverageTo", "COVERAGE_TO"));
    // The end date's day count starts at the start date, else at the assessment.
    edtCoverageTo->OnCalcDate = [this](QObject *, int ADays, QDate &AResult) {
        QDate base = edtCoverageFrom->AsDate();
        if (!base.isValid())
            if (TDataSet *incidents = dsIncidents ? dsIncidents->DataSet() : nullptr)
                if (!incidents->IsEmpty())
                    base = incidents->FieldByName(QStringLiteral("ASSESSMENT_DATE"))->AsDate();
        if (!base.isValid())
            base = QDate::currentDate();
        AResult = base.addDays(ADays);
    };
    return coverage;
}

// What happens when the rule is exceeded, and the rule's flags.
QWidget *TKalmoraClientDetailModuleForm::BuildRuleExceededGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    TKDataSource *ds = dsBillingRule;
    auto *actions = new QWidget(ADetails);
    auto *g = new QGridLayout(actions);
    g->setContentsMargins(0, 0, 0, 0);
    // The long caption stands above its box, not beside it: beside, the two
    // made this column too wide to stand next to the other on a laptop screen.
    // A plain caption: a control label places itself beside its box, over
    // the box the layout put under it (one of the two was hidden).
    cbxTakeAction = Bound<TKComboBox>(actions, ds, "cbxTakeAction", "TAKE_ACTION");
    g->addWidget(KalmoraCaptionFor(cbxTakeAction, QStringLiteral(" Action to be taken when rule exceeded")), 0, 0);
    g->addWidget(cbxTakeAction, 1, 0);
    cbxTakeAction->SetStyle(kbsDropdownList);
    // R0, R2 and R1 are the stored codes. ShowBillingRule replaces this list with one worded for
    // the chosen party, so a code added here must be added to its three lists as well.
    cbxTakeAction->SetItems(QStringList{QStringLiteral("Charge next payor=R0"),
                                        QStringLiteral("Continue charging this payor/client=R2"),
                                        QStringLiteral("No further charges=R1")});
    g->addWidget(chkWarning = Check(actions, ds, "chkWarning", "WARNING", "Show warning"), 2, 0);
    g->addWidget(chkBenefitsAutoCoordinated = Check(actions, ds, "chkBenefitsAutoCoordinated",
                                                    "BENEFITS_AUTO_COORDINATED",
                                                    "Benefits are automatically co-ordinated"),
                 3, 0);
    // The value Y in this field is what the grid's formatting handler looks for when it greys the
    // row.
    g->addWidget(chkInactive = Check(actions, ds, "chkInactive", "INACTIVE", "Inactive"), 4, 0);
    g->addWidget(chkManualReviewRequired =
                     Check(actions, ds, "chkManualReviewRequired", "MANUAL_REVIEW_REQUIRED", "Manual Review Required"),
                 5, 0);
    return actions;
}

QWidget *TKalmoraClientDetailModuleForm::BuildPartyInformationGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    TKDataSource *ds = dsBillingRule;
    grpPartyInformation = new QGroupBox(QStringLiteral("Client/Payor Information"), ADetails);
    grpPartyInformation->setObjectName(QStringLiteral("grpPartyInformation"));
    auto *g = new QGridLayout(grpPartyInformation);
    QWidget *p = grpPartyInformation;
    Labelled(g, 0, QStringLiteral(" Street"), edtPartyStreet = Bound<TKTextEdit>(p, ds, "edtPartyStreet", "STREET"));
    Labelled(g, 1, QStringLiteral(" City"), edtPartyCity = Bound<TKTextEdit>(p, ds, "edtPartyCity", "CITY"));
    Labelled(g, 2, QStringLiteral(" Phone"), edtPartyPhone = Bound<TKTextEdit>(p, ds, "edtPartyPhone", "PHONE"));
    Labelled(g, 3, QStringLiteral(" Fax"), edtPartyFax = Bound<TKTextEdit>(p, ds, "edtPartyFax", "FAX"));
    // The address is shown for reference and cannot be typed over. ChooseBillingParty copies it
    // into the rule from the chosen party, so it changes with the party.
    for (QWidget *w : {static_cast<QWidget *>(edtPartyStreet), static_cast<QWidget *>(edtPartyCity),
                       static_cast<QWidget *>(edtPartyPhone), static_cast<QWidget *>(edtPartyFax)})
        w->setEnabled(false);
    return grpPartyInformation;
}

QWidget *TKalmoraClientDetailModuleForm::BuildUnitedStatesGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    TKDataSource *ds = dsBillingRule;
    // The group has no title of its own. ShowBillingRule hides it when the party is the client and
    // further hides the Medicare type and the Box 24H controls by the styles and settings of the
    // rule.
    grpUnitedStates = new QGroupBox(ADetails);
    grpUnitedStates->setObjectName(QStringLiteral("grpUnitedStates"));
    auto *g = new QGridLayout(grpUnitedStates);
    QWidget *p = grpUnitedStates;
    g->addWidget(chkAcceptAssignment = Check(p, ds, "chkAcceptAssignment", "ACCEPT_ASSIGNMENT", "Accept Assignment"),
                 0, 1);
    Labelled(g, 1, QStringLiteral(" Non Primary Medicare Type Code"),
             cbxMedicareType = Bound<TKComboBox>(p, ds, "cbxMedicareType", "NON_PRIMARY_MEDICARE_TYPE_CODE"));
    cbxMedicareType->SetStyle(kbsDropdownList);
    cbxMedicareType->SetDropdownWidth(560);
    // The number after the equals sign is the stored code. Some captions contain commas and one is
    // split over two literals that the compiler joins, so keep the code at the very end of the
    // joined text.
    cbxMedicareType->SetItems(QStringList{
        QStringLiteral("Medicare Secondary Working Aged Beneficiary or Spouse with Employer Group Health Plan=12"),
        QStringLiteral("Medicare Secondary End-Stage Renal Disease Beneficiary in the 12 month period with an "
                       "employer's group health plan=13"),
        QStringLiteral("Medicare Secondary, No-fault insurance including Auto is Primary=14"),
        QStringLiteral("Medicare Secondary Worker's Compensation=15"),
        QStringLiteral("Medicare Secondary Public Health Services (PHS) or Other Federal Agency=16"),
        QStringLiteral("Medicare Secondary Black Lung=17"),
        QStringLiteral("Medicare Secondary Veteran's Administration=42"),
        QStringLiteral("Medicare Secondary Disabled Beneficiary Under Age 65 with LGHP=43"),
        QStringLiteral("Medicare Secondary, Other Liability Insurance is Primary=47")});
    Labelled(g, 2, QStringLiteral(" Box 24H"), edtBox24H = Bound<TKTextEdit>(p, ds, "edtBox24H", "BOX_24H"));
    // The stored entry is held to two characters at input.
    edtBox24H->SetMaxLength(2);
    g->addWidget(chkEPSDT = Check(p, ds, "chkEPSDT", "IS_EPSDT", "Is this EPSDT?"), 3, 1);
    g->addWidget(chkReferralRequired = Check(p, ds, "chkReferralRequired", "REFERRAL_REQUIRED", "Referral required"),
                 4, 1);
    g->addWidget(chkPaymentToClient = Check(p, ds, "chkPaymentToClient", "PAYMENT_TO_CLIENT", "Payment to Client"),
                 5, 1);
    return grpUnitedStates;
}

QWidget *TKalmoraClientDetailModuleForm::BuildCanadaGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    TKDataSource *ds = dsBillingRule;
    // The Canadian rules' fields keep their defaults in this edition.
    grpCanada = new QGroupBox(ADetails);
    grpCanada->setObjectName(QStringLiteral("grpCanada"));
    auto *g = new QGridLayout(grpCanada);
    QWidget *p = grpCanada;
    Labelled(g, 0, QStringLiteral(" Payment to"), cbxPaymentTo = Bound<TKComboBox>(p, ds, "cbxPaymentTo", "PAYMENT_TO"));
    cbxPaymentTo->SetItems(QStringList{QStringLiteral("Provider=PROV"), QStringLiteral("Covered party=COVPTY"),
                                       QStringLiteral("Guarantor=GUAR"), QStringLiteral("Policy holder=POLHOLD"),
                                       QStringLiteral("Provider organization=PROVORG")});
    g->addWidget(chkProvincialPlanExhausted = Check(p, ds, "chkProvincialPlanExhausted", "TELUS_PROVPLAN_EXHAUSTED",
                                                    "Provincial Plan Exhausted"),
                 1, 1);
    g->addWidget(chkSignBenefitForm = Check(p, ds, "chkSignBenefitForm", "TELUS_SIGN_BENEFIT_FORM",
                                            "Signed benefit consent form"),
                 2, 1);
    g->addWidget(chkSignElectronicForm = Check(p, ds, "chkSignElectronicForm", "TELUS_SIGN_ELECTRONIC_FORM",
                                               "Signed electronic consent form"),
                 3, 1);
    grpCanada->hide();
    return grpCanada;
}

QWidget *TKalmoraClientDetailModuleForm::BuildRenewalGroup(QWidget *ADetails)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    TKDataSource *ds = dsBillingRule;
    auto *renewal = new QWidget(ADetails);
    auto *g = new QGridLayout(renewal);
    g->setContentsMargins(0, 0, 0, 0);
    // The position of a choice matters as much as its code: the methods below test ItemIndex,
    // where 0 is no renewal, 1 is yearly by month and day, and 2 is monthly by day. Reordering the
    // items would break those tests.
    rbxCoverageRenewal = KalmoraRecordsParts::BoundRadioGroup(renewal, ds, "rbxCoverageRenewal", "RENEW_TYPE",
                                                              QStringLiteral("Coverage Renewal"),
                                                              {"Never=N", "Every=Y", "Every=M"});
    rbxCoverageRenewal->setMinimumSize(150, 96);
    rbxCoverageRenewal->Loaded();
    g->addWidget(rbxCoverageRenewal, 0, 0, 3, 1);
    auto *yearly = new QHBoxLayout;
    cbxRenewMonth = Bound<TKComboBox>(renewal, ds, "cbxRenewMonth", "RENEW_MONTH");
    cbxRenewMonth->SetStyle(kbsDropdownList);
    cbxRenewMonth->SetItems(RenewMonthItems());
    cbxRenewMonth->setMaximumWidth(110);
    yearly->addWidget(cbxRenewMonth);
    yearly->addWidget(new QLabel(QStringLiteral("and day"), renewal));
    // This spin edit and the monthly combo box below are both built on RENEW_DAY, but
    // ShowBillingRule and CoverageRenewalChanged leave at most one of them bound. The other gets
    // an empty field name so that its blank value does not reach the shared field.
    edtRenewDay = Bound<TKSpinEdit>(renewal, ds, "edtRenewDay", "RENEW_DAY");
    edtRenewDay->SetMin(1);
    // The widest range, used until a month is known. RenewalMonthChanged narrows it to the length
    // of the chosen month.
    edtRenewDay->SetMax(31);
    edtRenewDay->SetStep(1);
    edtRenewDay->setMaximumWidth(60);
    yearly->addWidget(edtRenewDay);
    yearly->addWidget(new QLabel(QStringLiteral("per year"), renewal));
    lblYearlyRenewalRequired = new QLabel(QStringLiteral("(month and day are required)"), renewal);
    lblYearlyRenewalRequired->setObjectName(QStringLiteral("lblYearlyRenewalRequired"));
    lblYearlyRenewalRequired->setStyleSheet(QStringLiteral("color: red"));
    yearly->addWidget(lblYearlyRenewalRequired);
    yearly->addStretch();
    g->addLayout(yearly, 1, 1);
    auto *monthly = new QHBoxLayout;
    cbxRenewDay = Bound<TKComboBox>(renewal, ds, "cbxRenewDay", "RENEW_DAY");
    cbxRenewDay->SetStyle(kbsDropdownList);
    cbxRenewDay->SetItems(RenewDayItems());
    cbxRenewDay->setMaximumWidth(80);
    monthly->addWidget(cbxRenewDay);
    monthly->addWidget(new QLabel(QStringLiteral("day per month"), renewal));
    lblMonthlyRenewalRequired = new QLabel(QStringLiteral("(day is required)"), renewal);
    lblMonthlyRenewalRequired->setObjectName(QStringLiteral("lblMonthlyRenewalRequired"));
    lblMonthlyRenewalRequired->setStyleSheet(QStringLiteral("color: red"));
    monthly->addWidget(lblMonthlyRenewalRequired);
    monthly->addStretch();
    g->addLayout(monthly, 2, 1);
    return renewal;
}

void TKalmoraClientDetailModuleForm::HookBillingRuleEvents()
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // A refresh comes from a change of row or from a method that altered the dataset. While a load
    // is under way it does nothing, which is why LoadBillingRules and ChooseBillingParty call
    // ShowBillingRule themselves after their update scope has closed.
    dsBillingRule->OnRefresh = [this](QObject *) {
        if (!IsUpdating())
            ShowBillingRule();
    };
    // Runs when a control changes the rule. The first test drops changes that come from loading or
    // refilling the controls, so that merely showing a rule does not mark the record as changed.
    dsBillingRule->OnChange = [this](QObject *) {
        if (IsUpdating() || dsBillingRule->Updating())
            return;
        // Edits go straight into the row so that the grid follows.
        dsBillingRule->ApplyChanges();
        grdBillingRules->update();
        // A client without an ID yet has no stored record to update, so the change mark is taken
        // back instead of set.
        if (GetClientID() <= 0)
            ForgetChange(BillingRulesName);
        else
            MarkChanged(BillingRulesName);
        UpdateRenewalNotes();
    };
    // The guard tells a user's choice apart from the radio group being set while a rule is shown.
    // CoverageRenewalChanged writes new values, so running it on display would alter the rule.
    rbxCoverageRenewal->OnClick = [this](QObject *) {
        if (!IsUpdating() && !dsBillingRule->Updating())
            CoverageRenewalChanged();
    };
    cbxRenewMonth->OnChange = [this](QObject *) { RenewalMonthChanged(); };
    edtRenewDay->OnChange = [this](QObject *) { UpdateRenewalNotes(); };
    cbxRenewDay->OnChange = [this](QObject *) { UpdateRenewalNotes(); };
}

void TKalmoraClientDetailModuleForm::BuildBillingRuleActions()
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // Editing needs two rights at once, the one for the client module and the one for the billing
    // rules page. Deleting and moving share this test.
    const auto editable = [this] {
        return Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1) && Granted(BillingRulesRight, KALMORA_PERMISSION_EDIT, -1);
    };
    // Tests that a dataset is attached before asking whether it is empty, as the grid has none
    // until the first load.
    const auto notEmpty = [this] { return grdBillingRules->IsDataSetAvailable() && !grdBillingRules->IsEmpty(); };
    actNewBillingRule->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetIncidentID() >= 1 && Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1)
                      && Offers(KalmoraScreenActions::ClientNewBillingRule));
    };
    actNewBillingRule->OnExecute = [this](TCustomAction *) { NewBillingRule(); };
    // Deleting works on the flagged rules and not on the current row, so the action stays disabled
    // until at least one rule is flagged.
    actDeleteBillingRule->OnUpdate = [this, editable](TCustomAction *A) {
        A->SetEnabled(GetIncidentID() >= 1 && editable() && FSelection->Count() > 0);
    };
    actDeleteBillingRule->OnExecute = [this](TCustomAction *) { DeleteBillingRules(); };
    const auto flagUpdate = [this, notEmpty](TCustomAction *A) { A->SetEnabled(GetIncidentID() > 0 && notEmpty()); };
    for (TCustomAction *a : {actSelectBillingRule, actDeselectBillingRule, actSelectAllBillingRules,
                             actDeselectAllBillingRules})
        a->OnUpdate = flagUpdate;
    actSelectBillingRule->OnExecute = [this](TCustomAction *) { FlagBillingRules(true, false); };
    actDeselectBillingRule->OnExecute = [this](TCustomAction *) { FlagBillingRules(false, false); };
    actSelectAllBillingRules->OnExecute = [this](TCustomAction *) { FlagBillingRules(true, true); };
    actDeselectAllBillingRules->OnExecute = [this](TCustomAction *) { FlagBillingRules(false, true); };
    // Rows count from 0, so with three rules the action is enabled on rows 0 and 1 and disabled on
    // row 2. The grid must also have the focus, which is why MoveBillingRule gives it back after a
    // move.
    actMoveDown->OnUpdate = [this, editable, notEmpty](TCustomAction *A) {
        A->SetEnabled(notEmpty() && grdBillingRules->hasFocus()
                      && grdBillingRules->CurrentRow() < grdBillingRules->RowCount() - 1 && editable());
    };
    actMoveDown->OnExecute = [this](TCustomAction *) { MoveBillingRule(true); };
    actMoveUp->OnUpdate = [this, editable, notEmpty](TCustomAction *A) {
        A->SetEnabled(notEmpty() && grdBillingRules->CurrentRow() >= 1 && grdBillingRules->hasFocus() && editable());
    };
    actMoveUp->OnExecute = [this](TCustomAction *) { MoveBillingRule(false); };
}

// ---- loading and showing -------------------------------------------------------------

void TKalmoraClientDetailModuleForm::LoadBillingRules()
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // Flags belong to the rules of the incident that was shown before, so they are dropped before
    // the new rules arrive.
    ClearAllSelections();
    edtUnits->SetPrecision(0);
    edtUnits->SetDisplayFormat(QString());
    edtUnitsPerDay->SetPrecision(0);
    edtUnitsPerDay->SetDisplayFormat(QString());
    chkAcceptAssignment->show();
    chkPaymentToClient->show();
    cbxMedicareType->show();
    grpCanada->hide();
    chkManualReviewRequired->hide();
    TKalmoraGlobalSettings *settings = GlobalSettings();
    // A forced setting locks the box. Without global settings both boxes stay open to editing.
    chkDeductibleShowOnly->setEnabled(!(settings && settings->ForceClientDeductibleShowOnly()));
    chkCoPayShowOnly->setEnabled(!(settings && settings->ForceClientCopayShowOnly()));
    // Page 4 is the billing rules page in the numbering of ShownIncidentPage. The button is looked
    // up and may be absent.
    if (QPushButton *b = IncidentPageButton(4))
        b->setChecked(true);
    {
        // While this scope is open the refresh, change and click handlers return early, so filling
        // the controls does not count as an edit. It closes before ShowBillingRule below.
        TPageUpdating updating(this);
        if (!Module())
            return;
        // The party choices depend on the client and are loaded before the rules, so that the
        // party IDs in the rows can be shown by their captions.
        colParty->Items = VarToLines(CallFunc(Lookup, QStringLiteral("ClientPayors"), {GetClientID()}));
        if (TDataSet *rules = OpenQuery(Contact, QStringLiteral("INCIDENT_BILLINGRULE"), {QStringLiteral("IncidentID")},
                                        {GetIncidentID()})) {
            // The grid is detached while the dataset is exchanged and attached again once the new
            // one is in place, so it does not draw from a dataset that is being replaced. If the
            // query gives nothing, this block is skipped and the earlier sources stay.
            grdBillingRules->SetDataSource(nullptr);
            AddDataSource(BillingRulesName, dsBillingRule, rules);
            dsBillingRules->SetDataSet(rules);
            grdBillingRules->SetDataSource(dsBillingRules);
            rules->First();
            dsBillingRule->Refresh();
        }
    }
    // Needed because the refresh above happened inside the update scope, where OnRefresh does
    // nothing.
    ShowBillingRule();
}

// Gives the starting value of one field of a new rule. The name is compared in upper case. A field
// without a rule here gets an empty string, so a new Y/N field should be added to the list at the
// end.
QString TKalmoraClientDetailModuleForm::BillingRuleDefault(const QString &AFieldName)
{
    const QString f = AFieldName.toUpper();
    TKalmoraGlobalSettings *settings = GlobalSettings();
    // The ID is drawn from the sequence when the row is created and not at saving. Flags and
    // deletion can therefore identify a new rule at once. Every call takes a number, so this must
    // not be asked for just to look.
    if (f == QLatin1String("ID"))
        return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                 {QStringLiteral("SEQ_INCIDENT_BILLINGRULE"), 1}));
    // Left empty while the client has no ID of its own yet.
    if (f == QLatin1String("CLIENT_ID"))
        return GetClientID() > 0 ? QString::number(GetClientID()) : QString();
    if (f == QLatin1String("INCIDENT_ID"))
        return QString::number(GetIncidentID());
    // The ordinal is a fresh sequence number and not the row count, so deleting rules does not
    // lead to the same ordinal being given twice.
    if (f == QLatin1String("ORDINAL"))
        return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                 {QStringLiteral("SEQ_ORDINAL"), 1}));
    if (f == QLatin1String("RENEW_TYPE"))
        return QStringLiteral("N");
    if (f == QLatin1String("ACCEPT_ASSIGNMENT") || f == QLatin1String("TELUS_PROVPLAN_EXHAUSTED"))
        return QStringLiteral("Y");
    // With enforcement switched on, a new rule passes the charge to the next payor once exceeded.
    // Otherwise, or without settings, it goes on charging the same party.
    if (f == QLatin1String("TAKE_ACTION"))
        return settings && settings->EnforceBillingRule() ? QStringLiteral("R0") : QStringLiteral("R2");
    if (f == QLatin1String("COPAY_SHOWONLY"))
        return BoolToYN(settings && settings->ClientCopayShowOnly());
    if (f == QLatin1String("DEDUCTIBLE_SHOWONLY"))
        return BoolToYN(settings && settings->ClientDeductibleShowOnly());
    if (f == QLatin1String("PAYMENT_TO"))
        return QStringLiteral("PROVORG");
    static const QStringList no{"PAYMENT_TO_CLIENT",          "WARNING",
                                "IS_EPSDT",                   "BENEFITS_AUTO_COORDINATED",
                                "REFERRAL_REQUIRED",          "TELUS_SIGN_ELECTRONIC_FORM",
                                "TELUS_SIGN_BENEFIT_FORM",    "TOTALAMOUNT_INCLUDE_TAX",
                                "AMOUNTPERDAY_INCLUDE_TAX",   "INACTIVE",
                                "MANUAL_REVIEW_REQUIRED"};
    if (no.contains(f))
        return QStringLiteral("N");
    return QString();
}

void TKalmoraClientDetailModuleForm::ShowBillingRule()
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // Adapts the detail controls to the current rule: titles, captions, visible groups and the
    // renewal editors. It follows the dataset and changes no rule, so it can be called again after
    // each load, move or edit. Without a rule the party counts as 0.
    TDataSet *ds = dsBillingRules ? dsBillingRules->DataSet() : nullptr;
    const bool has = ds && ds->Active() && !ds->IsEmpty();
    const int party = has ? ds->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger() : 0;
    const int client = GetClientID();
    // A party whose ID equals the client's own is the client paying for themselves, and anything
    // else is treated as a payor. For client 25, party 25 hides the client portion and party 40
    // shows it.
    const bool payor = party != client;
    grpClientPortion->setVisible(payor);
    grpPayorPortion->setTitle(payor ? QStringLiteral("Payor Portion") : QStringLiteral("Client Portion"));
    // The co-ordination box follows the first group while the client group is hidden.
    QStringList take;
    if (party <= 0) {
        take << QStringLiteral("Charge next payor=R0") << QStringLiteral("Continue charging this payor/client=R2")
             << QStringLiteral("No further charges=R1");
        grpPartyInformation->setTitle(QStringLiteral("Payor/Client Information"));
    } else if (party == client) {
        take << QStringLiteral("Charge next payor=R0") << QStringLiteral("Continue charging this client=R2")
             << QStringLiteral("No further charges=R1");
        grpPartyInformation->setTitle(QStringLiteral("Client Information"));
    } else {
        take << QStringLiteral("Charge next payor=R0") << QStringLiteral("Continue charging this payor=R2")
             << QStringLiteral("No further charges=R1");
        grpPartyInformation->setTitle(QStringLiteral("Payor Information"));
    }
    {
        // Refilling the list can disturb the selected entry, so the value is kept and put back
        // afterwards. The codes are the same in the three lists, so the value still finds its
        // caption. The update state keeps this from being taken as a user's edit.
        const QString value = cbxTakeAction->AsValue();
        const bool wasUpdating = IsUpdating();
        BeginUpdate();
        cbxTakeAction->SetItems(take);
        cbxTakeAction->SetAsValue(value);
        if (!wasUpdating)
            EndUpdate();
    }
    grpUnitedStates->setVisible(party <= 0 || payor);
    // The secondary type applies to a payor that is not first in line, and RecNo counts from 1. A
    // rule with style 9 in second place shows the box, while the same rule in first place hides
    // it. After a move this has to be worked out again.
    const bool medicare = has
                          && (MedicareStyle(ds->FieldByName(QStringLiteral("PRIMARY_INVOICESTYLEID"))->AsInteger())
                              || MedicareStyle(ds->FieldByName(QStringLiteral("SUBSEQUENT_INVOICESTYLEID"))->AsInteger()))
                          && ds->RecNo() > 1;
    cbxMedicareType->setVisible(medicare);
    // The setting is copied into the rule from the party in ChooseBillingParty, and it governs
    // both the Box 24H editor and the EPSDT box.
    const bool box24 = has && TextReadsTrue(ds->FieldByName(QStringLiteral("ENABLE_BOX_24H"))->AsString());
    edtBox24H->setVisible(box24);
    chkEPSDT->setVisible(box24);
    grpCanada->hide();

    const int kind = rbxCoverageRenewal->ItemIndex();
    // The stored day is read before the editors are rebound below, so the value they are given
    // comes from the row and not from an editor that was just cleared.
    const QString day = has ? ds->FieldByName(QStringLiteral("RENEW_DAY"))->AsString() : QString();
    cbxRenewMonth->setEnabled(kind == 1);
    edtRenewDay->setEnabled(kind == 1);
    cbxRenewDay->setEnabled(kind == 2);
    {
        const bool wasUpdating = IsUpdating();
        BeginUpdate();
        // Only the editor that fits the renewal type is bound to RENEW_DAY. The field name is set
        // before the value, so the unused editor is already detached when it is blanked and cannot
        // wipe the day of the other.
        edtRenewDay->SetFieldName(kind == 1 ? QStringLiteral("RENEW_DAY") : QString());
        edtRenewDay->SetAsValue(kind == 1 ? day : QString());
        cbxRenewDay->SetFieldName(kind == 2 ? QStringLiteral("RENEW_DAY") : QString());
        cbxRenewDay->SetAsValue(kind == 2 ? day : QString());
        if (!wasUpdating)
            EndUpdate();
    }
    // Sets the upper limit of the day for the month just shown. It does not rely on the combo box
    // reporting a change.
    RenewalMonthChanged();
    UpdateRenewalNotes();
}

void TKalmoraClientDetailModuleForm::UpdateRenewalNotes()
{
    // Change handlers can call this, so it does nothing until the radio group exists.
    if (!rbxCoverageRenewal)
        return;
    const int kind = rbxCoverageRenewal->ItemIndex();
    // The yearly note shows while the month or the day is missing, and the monthly note while its
    // day is missing. The notes inform only, as nothing here blocks the entry.
    lblYearlyRenewalRequired->setVisible(kind == 1 && (cbxRenewMonth->AsInteger() < 1 || edtRenewDay->AsValue().isEmpty()));
    lblMonthlyRenewalRequired->setVisible(kind == 2 && cbxRenewDay->AsValue().isEmpty());
}

void TKalmoraClientDetailModuleForm::RenewalMonthChanged()
{
    // Limits the yearly renewal day to what the month has: 30 for April, 28 for February. Without
    // a month the value is below 1 and the limit stays at 31.
    const int month = cbxRenewMonth->AsInteger();
    int days = 31;
    if (month == 2)
        days = 28; // also in a leap year: the renewal must come every year
    else if (month >= 1 && month <= 12)
        days = QDate(QDate::currentDate().year(), month, 1).daysInMonth();
    edtRenewDay->SetMax(days);
    UpdateRenewalNotes();
}

void TKalmoraClientDetailModuleForm::CoverageRenewalChanged()
{
    // Runs when the user picks another renewal type. Unlike ShowBillingRule, which only displays,
    // it uses ChangeValue to give the newly needed fields a starting value and to empty the month
    // when the type is not yearly.
    const int kind = rbxCoverageRenewal->ItemIndex();
    cbxRenewMonth->setEnabled(kind == 1);
    edtRenewDay->setEnabled(kind == 1);
    cbxRenewDay->setEnabled(kind == 2);
    // Yearly renewal needs a month, so an empty one starts at January. A month that is already
    // there is kept. For the other types it is cleared, and an empty one is left alone so that no
    // needless change is raised.
    if (kind == 1) {
        if (cbxRenewMonth->AsValue().isEmpty())
            cbxRenewMonth->ChangeValue(QStringLiteral("1"));
    } else if (!cbxRenewMonth->AsValue().isEmpty()) {
        cbxRenewMonth->ChangeValue(QString());
    }
    TDataSet *ds = dsBillingRules->DataSet();
    // Read before the editors are rebound. Both calls of the helper below start from this same
    // stored value, whichever of them runs first.
    const QString stored = ds && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("RENEW_DAY"))->AsString() : QString();
    // Binds the editor in use to RENEW_DAY and starts it at day 1, or detaches the other and
    // blanks it. The detaching comes before the blanking, so the empty value does not land in the
    // shared field.
    const auto day = [&](TKCustomEdit *AEdit, bool AEnabled) {
        if (AEnabled) {
            AEdit->SetFieldName(QStringLiteral("RENEW_DAY"));
            AEdit->SetAsValue(stored);
            AEdit->ChangeValue(QStringLiteral("1"));
        } else {
            AEdit->SetFieldName(QString());
            AEdit->SetAsValue(QString());
        }
    };
    day(edtRenewDay, kind == 1);
    day(cbxRenewDay, kind == 2);
    RenewalMonthChanged();
    UpdateRenewalNotes();
}

QDate TKalmoraClientDetailModuleForm::CoverageEnd(int ADuration, const QString &APeriod, const QDate &AStart,
                                                  const QDate &AAssessment, const QDate &AToday)
{
    // Works out the end of a coverage period from a number of periods and a unit. The dates are
    // passed in, today included, so the result depends on the arguments alone. The unit is read
    // without regard to case or surrounding blanks.
    const QString period = APeriod.trimmed().toUpper();
    // Periods are fixed numbers of days and not calendar months or years: 6 with "M" gives 180
    // days and 2 with "W" gives 14. A unit that is not Y, W or M counts as single days.
    const int per = period == QLatin1String("Y") ? 365 : period == QLatin1String("W") ? 7
                                                     : period == QLatin1String("M") ? 30
                                                                                    : 1;
    const QDate base = AStart.isValid() ? AStart : AAssessment.isValid() ? AAssessment : AToday;
    // The product is formed in 64 bits, so a large duration multiplied by 365 does not overflow an
    // int.
    return base.addDays(qint64(ADuration) * per);
}

void TKalmoraClientDetailModuleForm::ChooseBillingParty(int APartyID)
{
    using namespace KalmoraClientDetailModuleBillingRules;
    // Applies a chosen party to the current rule by copying its address, its default limits and
    // its invoice settings into the row. The rule then holds its own copies, which can be edited
    // without touching the party.
    TDataSet *rules = dsBillingRules->DataSet();
    if (!rules || rules->IsEmpty())
        return;
    {
        TPageUpdating updating(this);
        // The party's dataset is needed just for the copying and is owned here, so it is released
        // on leaving the block, also on the early return when the query gives nothing.
        std::unique_ptr<TDataSet> party(
            OpenQuery(Contact, QStringLiteral("INCIDENT_PARTY"), {QStringLiteral("PartyID")}, {APartyID}));
        if (!party)
            return;
        const auto value = [&](const char *AName) { return party->FieldByName(QString::fromLatin1(AName)); };
        // A new rule is already in insert state and must stay so. Edit is called only when the row
        // is being browsed.
        if (rules->State() != dsEdit && rules->State() != dsInsert)
            rules->Edit();
        // The address is copied even where it is blank, so that nothing of the previously chosen
        // party's address remains.
        for (const char *f : {"STREET", "CITY", "PHONE", "FAX"})
            rules->FieldByName(QString::fromLatin1(f))->SetValue(value(f)->Value());
        static const struct
        {
            const char *From, *To;
        } copies[] = {{"BILLINGRULE_PERCENTAGE", "PERCENTAGE"},     {"BILLINGRULE_TOTALAMOUNT", "TOTAL_AMOUNT"},
                      {"BILLINGRULE_DEDUCTIBLE", "DEDUCTIBLE"},     {"BILLINGRULE_COPAY", "CO_PAY"},
                      {"BILLINGRULE_VISITS", "VISITS"},             {"BILLINGRULE_UNITS", "UNITS"},
                      {"BILLINGRULE_AMOUNTPERDAY", "AMOUNT_PERDAY"}, {"BILLINGRULE_UNITPERDAY", "UNIT_PERDAY"},
                      {"BILLINGRULE_TAKEACTION", "TAKE_ACTION"},     {"BILLINGRULE_WARNING", "WARNING"}};
        // A default is taken over only where the party has one. If the party gives a percentage of
        // 80 and no deductible, PERCENTAGE becomes 80 and DEDUCTIBLE keeps what the rule had.
        for (const auto &c : copies)
            if (!value(c.From)->AsString().isEmpty())
                rules->FieldByName(QString::fromLatin1(c.To))->SetValue(value(c.From)->Value());
        const int duration = value("BILLINGRULE_DURATION")->AsInteger();
        const QString period = value("BILLINGRULE_DURATIONPERIOD")->AsString();
        // Needs a positive duration and a unit; otherwise the end date is left as it is. The start
        // date is read from the editor on the page and the assessment date from the current
        // incident, with today as the last resort in CoverageEnd.
        if (duration > 0 && !period.isEmpty()) {
            QDate assessment;
            if (TDataSet *incidents = dsIncidents ? dsIncidents->DataSet() : nullptr)
                if (!incidents->IsEmpty())
                    assessment = incidents->FieldByName(QStringLiteral("ASSESSMENT_DATE"))->AsDate();
            rules->FieldByName(QStringLiteral("COVERAGE_TO"))
                ->SetValue(CoverageEnd(duration, period, edtCoverageFrom->AsDate(), assessment, QDate::currentDate()));
        }
        // Type, month and day are taken together, decided by the type alone, so that a day from
        // the old renewal is not combined with the type of the new one.
        if (!value("BILLINGRULE_RENEWTYPE")->AsString().isEmpty()) {
            rules->FieldByName(QStringLiteral("RENEW_TYPE"))->SetValue(value("BILLINGRULE_RENEWTYPE")->Value());
            rules->FieldByName(QStringLiteral("RENEW_MONTH"))->SetValue(value("BILLINGRULE_RENEWMONTH")->Value());
            rules->FieldByName(QStringLiteral("RENEW_DAY"))->SetValue(value("BILLINGRULE_RENEWDAY")->Value());
        }
        if (!value("BILLINGRULE_ACCEPTASSIGNMENT")->AsString().isEmpty())
            rules->FieldByName(QStringLiteral("ACCEPT_ASSIGNMENT"))->SetValue(value("BILLINGRULE_ACCEPTASSIGNMENT")->Value());
        if (!value("PAYMENT_TO_CLIENT")->AsString().isEmpty())
            rules->FieldByName(QStringLiteral("PAYMENT_TO_CLIENT"))->SetValue(value("PAYMENT_TO_CLIENT")->Value());
        // These two styles and the Box 24H setting are copied without a test for blanks.
        // ShowBillingRule reads them from the rule to decide which controls to show, so values of
        // an earlier party must not survive.
        rules->FieldByName(QStringLiteral("PRIMARY_INVOICESTYLEID"))
            ->SetAsInteger(value("PRIMARY_INVOICESTYLEID")->AsInteger());
        rules->FieldByName(QStringLiteral("SUBSEQUENT_INVOICESTYLEID"))
            ->SetAsInteger(value("SUBSEQUENT_INVOICESTYLEID")->AsInteger());
        rules->FieldByName(QStringLiteral("ENABLE_BOX_24H"))->SetValue(value("ENABLE_BOX_24H")->Value());
        // The row is posted before the refresh so that the detail controls read the finished
        // values.
        rules->Post();
        dsBillingRule->Refresh();
    }
    // Called after the update scope has closed, as the refresh inside it did not reach this method
    // through OnRefresh.
    ShowBillingRule();
    if (GetIncidentID() > 0)
        MarkChanged(KalmoraClientDetailModuleBillingRules::BillingRulesName);
}

// ---- actions -------------------------------------------------------------------------

int TKalmoraClientDetailModuleForm::BillingRuleFlagImage(int ARow) const
{
    // An empty ID means there is no rule in that row, and it is not looked up in the flags.
    const QString id = grdBillingRules->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && FSelection->IndexOf(id) >= 0 ? KalmoraClientDetailModuleBillingRules::FlagImage : -1;
}

void TKalmoraClientDetailModuleForm::FlagBillingRules(bool AFlag, bool AAll)
{
    // Pending input is written to the row first, because flagging all the rules moves through the
    // dataset and would leave the row being edited.
    dsBillingRule->ApplyChanges();
    TDataSet *ds = dsBillingRules->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    // Brings one rule to the wanted state. An ID already flagged is not added again and one not
    // flagged is not removed, so flagging all keeps the list free of duplicates.
    const auto flag = [&](const QString &AID) {
        const int at = FSelection->IndexOf(AID);
        if (AFlag && at < 0 && !AID.isEmpty())
            FSelection->Add(AID);
        else if (!AFlag && at >= 0)
            FSelection->Delete(at);
    };
    if (AAll) {
        // The loop moves the dataset's current record, so its number is kept and restored. Without
        // that the details would end up on the last rule.
        const int keep = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next())
            flag(ds->FieldByName(QStringLiteral("ID"))->AsString());
        ds->SetRecNo(keep);
    } else {
        flag(ds->FieldByName(QStringLiteral("ID"))->AsString());
    }
    grdBillingRules->update();
}

void TKalmoraClientDetailModuleForm::NewBillingRule()
{
    // Input for the rule shown so far is written to its row before the current row changes to the
    // new one.
    dsBillingRule->ApplyChanges();
    if (!grdBillingRules->IsDataSetAvailable())
        return;
    grdBillingRules->AddRow(1, nullptr, true);
    // The details are moved to the new row at once, so that the next input does not meet controls
    // still showing the old rule.
    dsBillingRule->Refresh();
    ShowBillingRule();
    if (GetClientID() > 0)
        MarkChanged(KalmoraClientDetailModuleBillingRules::BillingRulesName);
}

void TKalmoraClientDetailModuleForm::MoveBillingRule(bool ADown)
{
    TDataSet *ds = dsBillingRules->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    // RecNo counts from 1 and the grid's rows from 0. With three rules, the last has RecNo 3 and
    // row 2, so moving it down stops below, as does moving row 0 up.
    const int row = ds->RecNo() - 1;
    if (ADown ? row >= ds->RecordCount() - 1 : row <= 0)
        return;
    // Both the detail controls and the grid may hold input not yet in the row. It is written first
    // so that the swap moves the values the user sees.
    dsBillingRule->ApplyChanges();
    grdBillingRules->ApplyChanges();
    const int to = ADown ? row + 1 : row - 1;
    // The swap exchanges the contents but leaves ID and ORDINAL in place, through OnSwappingRows.
    // If ordinals 10 and 11 hold parties A and B, they hold B and A afterwards. Flags are kept by
    // ID and so stay with the position.
    grdBillingRules->SwapRows(row, to);
    // Follows the moved party to its new row, turned back into a record number. Pressing the
    // button again then moves the same party further.
    ds->SetRecNo(to + 1);
    // The move actions are enabled only while the grid has the focus, so it is returned here to
    // allow repeated moves.
    grdBillingRules->setFocus();
    MarkChanged(KalmoraClientDetailModuleBillingRules::BillingRulesName);
    // The position decides whether the Medicare type is shown, so the details are worked out again
    // although the party is the same.
    dsBillingRule->Refresh();
    ShowBillingRule();
}

void TKalmoraClientDetailModuleForm::DeleteBillingRules()
{
    dsBillingRule->ApplyChanges();
    // The reload below reads the rules anew: an edit of another rule not
    // yet sent would be thrown away, so it goes first, and nothing is
    // archived while it cannot.
    if (!SendChanges())
        return;
    // The IDs go out in one call as a list parted by commas: flags on 12 and 15 send "12,15". The
    // rules are archived by the service, and the rows here are not deleted one by one.
    if (FSelection->Count() > 0)
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_INCIDENTBILLINGRULE"), FSelection->ToQStringList().join(QLatin1Char(','))});
    // The flagged IDs no longer belong on the page, so they are dropped before the reload brings
    // the remaining rules.
    FSelection->Clear();
    LoadBillingRules();
}
