// The client record's "Tx Plan" incident page: the payors' authorizations of
// the incident with their approved and used visits and units. Plans are
// stored at once by the server ("AuthorizeTreatmentPlan", "DeleteTreatmentPlans");
// the page keeps no pending changes of its own, only the frequency fields of
// the incident row.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraServerOrder.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "Records/KalmoraNewTreatmentPlanAndScheduleDialog.h"
#include "FormControls/OrbelLabel.h"
#include "StringList.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleTreatmentPlans {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
// Column order of the grid.
enum { ColSelection, ColAuthDate, ColAuthNo, ColAuthFrom, ColExpiryDate, ColPayor, ColComments, ColFeeCode, ColVisits,
       ColUsedVisits, ColUnits, ColUsedUnits, ColContractStart, ColContractEnd, ColCount };
// The colours are written blue first: 0x6A61BF is blue 0x6A (106), green 0x61 (97), red 0xBF
// (191). Over and Within also serve as marks, since the grid's colouring handler compares with
// them, so they must stay different from Background.
constexpr TColor Over = 0x6A61BF;       // RGB(191, 97, 106)
constexpr TColor Within = 0x8CBEA3;     // RGB(163, 190, 140)
constexpr TColor Background = 0xF0E9E5; // RGB(229, 233, 240)
constexpr TColor White = 0xFFFFFF;

// A count of 0 becomes an empty cell, so a plan without approved or used numbers shows blanks; 12
// becomes "12".
QString Count(int AValue)
{
    return AValue != 0 ? QString::number(AValue) : QString();
}

} // namespace KalmoraClientDetailModuleTreatmentPlans

// The steps depend on one another: the flag list is there before the handlers that read it, and
// the actions before the toolbar that shows them. The action conditions reach the grid through
// this when they run, not when they are made, so the grid can be built after them.
void TKalmoraClientDetailModuleForm::BuildTreatmentPlansPage()
{
    // The flagged plans are held here as ID texts, apart from the grid's rows. The handlers use
    // the list without testing the pointer, so it has to exist before any of them can run.
    FTreatmentPlanSelection = std::make_unique<TStringList>();
    FTreatmentPlanSelection->SetSorted(true);
    auto *column = new QVBoxLayout(tshTreatmentPlans);
    column->setContentsMargins(0, 0, 0, 0);
    BuildTreatmentPlanActions();
    // Seven picture indexes for the seven actions of BuildTreatmentPlanActions, in the order they
    // are added there; a new action needs its entry at the same place.
    const int pictures[] = {0, 1, 2, 3, 4, 5, 7};
    auto *toolbar = KalmoraRecordsParts::PictureToolBar(tshTreatmentPlans, "tbrTreatmentPlans", actTreatmentPlans, pictures);
    column->addWidget(toolbar);
    BuildJoinGroupsAction(toolbar);
    column->addWidget(BuildTreatmentPlanGrid(), 1);
    column->addWidget(BuildFrequencyGroup());
}

void TKalmoraClientDetailModuleForm::BuildTreatmentPlanActions()
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    const auto editable = [this] { return Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1); };
    // The four flag actions share this condition: without a saved incident or without rows there
    // is nothing to flag.
    const auto listed = [this] { return GetIncidentID() > 0 && grdTreatmentPlan->RowCount() > 0; };
    actTreatmentPlans = new TCustomActionList(this);
    AddActionRows(
        actTreatmentPlans,
        {
            {&actNewTreatmentPlan, "actNewTreatmentPlan", "New incident treatment plan", nullptr, -1,
             [this] { return GetIncidentID() >= 1 && Offers(KalmoraScreenActions::ClientNewTreatmentPlan); },
             [this] { NewTreatmentPlan(); }},
            {&actEditTreatmentPlan, "actEditTreatmentPlan", "Edit current treatment plan/schedule", nullptr, -1,
             [=, this] {
                 // The current row is resolved to its plan at each check, because a reload or a
                 // sort can put another plan there. A plan whose contact type is "GP" cannot be
                 // edited; EditTreatmentPlan makes the same test again before it opens the dialog.
                 TKalmoraTreatmentPlan *plan = TreatmentPlanAt(grdTreatmentPlan->CurrentRow());
                 return GetIncidentID() >= 0 && grdTreatmentPlan->RowCount() > 0 && editable() && plan
                        && plan->ContactType != QLatin1String("GP");
             },
             [this] { EditTreatmentPlan(); }},
            {&actSelectTreatmentPlan, "actSelectTreatmentPlan", "Flag current treatment plan", nullptr, -1, listed,
             [this] { FlagTreatmentPlans(true, false); }},
            {&actDeselectTreatmentPlan, "actDeselectTreatmentPlan", "Unflag current treatment plan", nullptr, -1,
             listed, [this] { FlagTreatmentPlans(false, false); }},
            {&actSelectAllTreatmentPlans, "actSelectAllTreatmentPlans", "Flag all treatment plans", nullptr, -1, listed,
             [this] { FlagTreatmentPlans(true, true); }},
            {&actDeselectAllTreatmentPlans, "actDeselectAllTreatmentPlans", "Unflag all treatment plans", nullptr, -1,
             listed, [this] { FlagTreatmentPlans(false, true); }},
            {&actDeleteTreatmentPlan, KalmoraScreenActions::ClientDeleteTreatmentPlans.Action,
             "Delete selected treatment plan(s)", nullptr, -1,
             [this] {
                 // Deleting works on the flagged plans, not on the current row, so the action
                 // stays off until something is flagged, even when a row is current.
                 return GetIncidentID() >= 1 && FTreatmentPlanSelection->Count() > 0
                        && Offers(KalmoraScreenActions::ClientDeleteTreatmentPlans, IncidentOffice());
             },
             [this] { DeleteTreatmentPlans(); }},
        });
}

// The plans with their flag column; over and within the approved counts coloured.
QWidget *TKalmoraClientDetailModuleForm::BuildTreatmentPlanGrid()
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    grdTreatmentPlan = new TKGrid(tshTreatmentPlans);
    grdTreatmentPlan->setObjectName(QStringLiteral("grdTreatmentPlan"));
    grdTreatmentPlan->SetOptions({kgoHeader, kgoMultiSelect, kgoSelectRow, kgoGrid});
    grdTreatmentPlan->SetHeaderSize(38);
    grdTreatmentPlan->ReadOnly = true;
    // These fourteen entries follow the column enum at the top, and so do the cells that
    // LoadTreatmentPlans adds. The handlers tell columns by their enum number, so a column moved
    // or inserted in one of the three places must be moved in the others too.
    const struct
    {
        const char *Name, *Caption;
        int Width;
    } columns[] = {{"colSelection", "", 24},
                   {"colAuthDate", "Authorization\nDate", 80},
                   {"colAuthNo", "Authorization\nRef.#", 90},
                   {"colAuthFrom", "Authorization\nStart Date", 80},
                   {"colExpiryDate", "Authorization\nEnd Date", 80},
                   {"colPayor", "Funding Source", 150},
                   {"colComments", "Comments", 160},
                   {"colFeeCode", "Fee Code", 80},
                   {"colVisits", "Visits\nAppd.", 50},
                   {"colUsedVisits", "Visits\nUsed", 50},
                   {"colUnits", "Units\nAppd.", 50},
                   {"colUsedUnits", "Units\nUsed", 50},
                   {"colContractStart", "Contract\nStart Date", 80},
                   {"colContractEnd", "Contract\nEnd Date", 80}};
    for (const auto &c : columns) {
        TKCustomColumn *col = nullptr;
        if (QLatin1String(c.Name) == QLatin1String("colSelection")) {
            auto *flag = grdTreatmentPlan->AddColumn<TKImageColumn>();
            if (KalmoraGlobalResources)
                flag->SetImages(KalmoraGlobalResources->imgToolBars);
            // The flag is not stored in the row: the picture is looked up from
            // FTreatmentPlanSelection at each drawing, so changing the list and repainting is
            // enough to show it.
            flag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                       int &AIndex, bool &) {
                AIndex = TreatmentPlanFlagged(ARow) ? 2 : -1;
            };
            col = flag;
        } else {
            col = grdTreatmentPlan->AddColumn<TKTextColumn>();
        }
        col->setObjectName(QString::fromLatin1(c.Name));
        col->Header()->SetCaption(QString::fromLatin1(c.Caption));
        col->SetWidth(c.Width);
    }
    // The server sorts (SortTreatmentPlans).
    KeepServerOrder(grdTreatmentPlan);
    grdTreatmentPlan->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &AText, TColor &ATextColor, QFont &,
                                                TKCellState) {
        if (ACol == ColSelection) {
            // An image column draws the picture its cell text names.
            AText = TreatmentPlanFlagged(ARow) ? QStringLiteral("2") : QStringLiteral("-1");
        }
        // TreatmentPlanCellColors works out both colours, but this handler can pass on just the
        // text colour. The background goes into a local that is dropped, and is worked out again
        // in OnCellColoring.
        TColor background = clNone;
        TreatmentPlanCellColors(ACol, ARow, background, ATextColor);
    };
    grdTreatmentPlan->OnCellColoring = [this](QObject *, int ACol, int ARow, TColor &ACellColor, TColor &,
                                              TKCellState AState) {
        // The "Used" colours show on every row, selected or highlighted; a
        // highlighted cell keeps the grid's highlight otherwise.
        using namespace KalmoraClientDetailModuleTreatmentPlans;
        // The background starts as the grid's own colour, so that a row without a plan, for which
        // TreatmentPlanCellColors writes nothing, keeps what the grid chose.
        TColor background = ACellColor, text = clNone;
        TreatmentPlanCellColors(ACol, ARow, background, text);
        // On a highlighted row with 10 visits approved and 5 used, the used visits cell turns
        // Within while its neighbours, which came back as Background, keep the highlight.
        if (background == Over || background == Within || !AState.Contains(kcsHighlighted))
            ACellColor = background;
    };
    grdTreatmentPlan->OnCellClick = [this](QObject *, int ACol, int ARow) {
        // Clicks outside the flag column or above the rows do not flag. While several rows are
        // being selected the binding below writes the flags, and a toggle here could turn them
        // back.
        if (ACol != ColSelection || ARow < 0 || grdTreatmentPlan->MultiSelecting())
            return;
        FlagTreatmentPlan(ARow, !TreatmentPlanFlagged(ARow));
        grdTreatmentPlan->update();
    };
    grdTreatmentPlan->OnHeaderClick = [this](QObject *, int ACol) { SortTreatmentPlans(ACol); };
    // Selection and flags are one state: the grid asks the first function whether a row is
    // selected and reports a changed selection to the second, so both end up in
    // FTreatmentPlanSelection.
    BindSelectionToFlags(grdTreatmentPlan, [this](int ARow) { return TreatmentPlanFlagged(ARow); },
                         [this](int ARow, bool AFlag) { FlagTreatmentPlan(ARow, AFlag); });
    return grdTreatmentPlan;
}

// The incident's visit frequency, stored with the incident row.
QWidget *TKalmoraClientDetailModuleForm::BuildFrequencyGroup()
{
    auto *frequency = new QGroupBox(QStringLiteral("Frequency"), tshTreatmentPlans);
    frequency->setObjectName(QStringLiteral("grpFrequency"));
    auto *g = new QGridLayout(frequency);
    // Makes an edit for whole numbers without a minus sign, bound to a field of the incident row.
    // It is a child of the group box, which therefore owns it.
    const auto number = [this, frequency](const char *AName, const char *AField) {
        auto *e = new TKNumericEdit(frequency);
        e->setObjectName(QString::fromLatin1(AName));
        e->SetPrecision(0);
        e->SetAllowNegative(false);
        e->SetDataSource(dsIncident);
        e->SetFieldName(QString::fromLatin1(AField));
        return e;
    };
    const auto labelled = [g](int ARow, int ACol, const QString &ACaption, QWidget *AControl) {
        // The helper takes the grid column last. Captions in columns 0 and 2 leave room beside
        // them for their controls, which gives two pairs to a row.
        KalmoraRecordsParts::Labelled(g, ARow, ACaption, AControl, ACol);
    };
    edtFreqEndDate = new TKCalendarEdit(frequency);
    edtFreqEndDate->setObjectName(QStringLiteral("edtFreqEndDate"));
    edtFreqEndDate->SetDataSource(dsIncident);
    edtFreqEndDate->SetFieldName(QStringLiteral("FREQ_END_DATE"));
    labelled(0, 0, QStringLiteral(" Proposed End Date"), edtFreqEndDate);
    labelled(0, 2, QStringLiteral(" Total Visits Allowed"),
             edtFreqTotalVisitsAllowed = number("edtFreqTotalVisitsAllowed", "FREQ_TOTAL_VISITS_ALLOWED"));
    labelled(1, 0, QStringLiteral(" Visits Allowed"), edtFreqVisitsAllowed = number("edtFreqVisitsAllowed", "FREQ_VISITS_ALLOWED"));
    labelled(1, 2, QStringLiteral(" In this many days"),
             edtFreqInThisManyDays = number("edtFreqInThisManyDays", "FREQ_INTHISMANYDAYS"));
    return frequency;
}

// A row names its plan by ID (the row's tag), so that an action on a row acts
// on the plan it shows whatever order the rows are in.
TKalmoraTreatmentPlan *TKalmoraClientDetailModuleForm::TreatmentPlanAt(int ARow) const
{
    // The current row may be -1 or past the end of an emptied grid, so the range is tested here
    // and the callers need only handle a null plan.
    const TKRow *row = ARow >= 0 && ARow < grdTreatmentPlan->RowCount() ? grdTreatmentPlan->GetRows(ARow) : nullptr;
    if (!row)
        return nullptr;
    // The plan stays owned by FTreatmentPlans. The pointer returned is good until the next
    // LoadTreatmentPlans, which destroys the plans, so it must not be kept across a reload.
    for (const auto &plan : FTreatmentPlans)
        if (plan->ID == row->Tag)
            return plan.get();
    return nullptr;
}

// Both colours are in and out: a row without a plan leaves them untouched, other cells get
// Background, and the two "used" columns may get a status colour and white text on top.
void TKalmoraClientDetailModuleForm::TreatmentPlanCellColors(int ACol, int ARow, TColor &ABackground, TColor &AText) const
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    TKalmoraTreatmentPlan *plan = TreatmentPlanAt(ARow);
    if (!plan)
        return;
    ABackground = Background;
    if (ACol != ColUsedVisits && ACol != ColUsedUnits)
        return;
    const int approved = ACol == ColUsedVisits ? plan->Visits : plan->Units;
    const int used = ACol == ColUsedVisits ? plan->UsedVisits : plan->UsedUnits;
    // With 10 approved, 12 used gives Over, while 10 used still gives Within. Without an approved
    // count there is nothing to measure against and the cell keeps Background.
    if (approved != 0 && used > 0)
        ABackground = used > approved ? Over : Within;
    if (approved != 0 && used != 0)
        AText = White;
}

// Rebuilds the plan objects and the grid rows together from a fresh query. The flags are dropped,
// and plan pointers taken before the call are dead after it.
void TKalmoraClientDetailModuleForm::LoadTreatmentPlans(int AIncidentID)
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    ClearAllSelections();
    // ClearAllSelections does not know this list, so it is emptied here; otherwise flags of the
    // incident shown before would still count for the delete action.
    FTreatmentPlanSelection->Clear();
    if (QPushButton *b = IncidentPageButton(3))
        b->setChecked(true);
    FTreatmentPlans.clear();
    // Read before the rows are cleared. It is a row number and not a plan, so after a sort the
    // same position may show a different plan.
    const int keep = grdTreatmentPlan->CurrentRow();
    // The named key is the incident; the value behind it is the sort code set by
    // SortTreatmentPlans, so a reload for another reason keeps the chosen order.
    std::unique_ptr<TDataSet> rows(OpenQuery(Contact, QStringLiteral("IncidentTreatmentPlans"),
                                             {QStringLiteral("IncidentID")}, {AIncidentID, FTreatmentPlanSortBy}));
    if (!rows)
        return;
    grdTreatmentPlan->BeginUpdate();
    grdTreatmentPlan->ClearRows(true);
    // A missing field and a null both give an invalid QDate, which AuthorizeValues later turns
    // back into a null for the server.
    const auto date = [&](const char *AName) {
        TField *f = rows->FindField(QString::fromLatin1(AName));
        return f && !f->IsNull() ? f->AsDate() : QDate();
    };
    const auto integer = [&](const char *AName) {
        TField *f = rows->FindField(QString::fromLatin1(AName));
        return f ? f->AsInteger() : 0;
    };
    const auto text = [&](const char *AName) {
        TField *f = rows->FindField(QString::fromLatin1(AName));
        return f ? f->AsString() : QString();
    };
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // Rows with a STYLE other than 0 are left out, so the grid can hold fewer rows than the
        // query returned. A result without that field counts as 0 and is shown whole.
        if (integer("STYLE") != 0)
            continue;
        auto plan = std::make_unique<TKalmoraTreatmentPlan>();
        plan->ID = integer("ID");
        plan->IncidentID = integer("INCIDENT_ID");
        plan->ClientID = integer("CLIENT_ID");
        plan->ContactType = text("CONTACT_TYPE");
        plan->PayorID = integer("PAYOR_ID");
        plan->PayorName = text("PAYOR_NAME");
        plan->StartDate = date("START_DATE");
        plan->ExpiryDate = date("EXPIRY_DATE");
        plan->EffectiveDate = date("EFFECTIVE_DATE");
        plan->FeeID = integer("FEE_ID");
        plan->FeeCode = text("FEE_DESCRIPTION");
        plan->ReferenceNo = text("REF_NO");
        plan->Comments = text("COMMENTS");
        plan->ContractStartDate = date("CONTRACT_START");
        plan->ContractEndDate = date("CONTRACT_END");
        plan->Visits = integer("VISITS");
        plan->UsedVisits = integer("USED_VISITS");
        plan->Units = integer("UNITS");
        plan->UsedUnits = integer("USED_UNITS");
        plan->LocationID = integer("LOCATION_ID");
        using FieldFormat::DisplayDate;
        // The cells stand in the order of the column enum. The first is empty because the flag
        // column gets its content from the formatting and drawing handlers.
        grdTreatmentPlan->AddCells({QString(), DisplayDate(plan->EffectiveDate), plan->ReferenceNo,
                                    DisplayDate(plan->StartDate), DisplayDate(plan->ExpiryDate), plan->PayorName,
                                    plan->Comments, plan->FeeCode, Count(plan->Visits), Count(plan->UsedVisits),
                                    Count(plan->Units), Count(plan->UsedUnits), DisplayDate(plan->ContractStartDate),
                                    DisplayDate(plan->ContractEndDate)});
        // The tag is what TreatmentPlanAt searches by; a row without it would show a plan but
        // could not be flagged or edited.
        if (TKRow *row = grdTreatmentPlan->GetRows(grdTreatmentPlan->RowCount() - 1))
            row->Tag = plan->ID;
        // Moving the pointer empties the local one, so this stays behind the lines that read the
        // plan for the cells and the tag.
        FTreatmentPlans.push_back(std::move(plan));
    }
    grdTreatmentPlan->EndUpdate();
    // If the last of five rows was current (row 4) and one plan has gone, the rows end at 3 and
    // the old position is not restored.
    if (keep >= 0 && keep < grdTreatmentPlan->RowCount()) {
        grdTreatmentPlan->SetCurrentRow(keep);
        grdTreatmentPlan->ScrollToRow(keep);
    }
}

// The server knows six sort codes here: 1 and 2 for the authorization date, 3 and 4 for the end
// date, 5 and 6 for the payor, the odd one ascending. A click on another header gives 0 and does
// nothing.
void TKalmoraClientDetailModuleForm::SortTreatmentPlans(int ACol)
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    int ascending = 0;
    if (ACol == ColAuthDate)
        ascending = 1;
    else if (ACol == ColExpiryDate)
        ascending = 3;
    else if (ACol == ColPayor)
        ascending = 5;
    if (ascending == 0)
        return;
    TKCustomColumn *column = grdTreatmentPlan->Columns()->GetItem(ACol);
    // Read before the column's marks are changed below: a first click sorts ascending, a second
    // one on the same column descending, a third ascending again.
    const bool wasAscending = column->Sorted() && column->SortKind() == kskAscending;
    for (int c : {int(ColAuthDate), int(ColExpiryDate), int(ColPayor)})
        if (c != ACol)
            grdTreatmentPlan->Columns()->GetItem(c)->SetSorted(false);
    // A second click on the payor column finds it ascending and sends 5 + 1 = 6.
    FTreatmentPlanSortBy = wasAscending ? ascending + 1 : ascending;
    column->SetSortKind(wasAscending ? kskDescending : kskAscending);
    column->SetSorted(true);
    LoadTreatmentPlans(GetIncidentID());
}

void TKalmoraClientDetailModuleForm::FlagTreatmentPlans(bool AFlag, bool AAll)
{
    // Unflagging the whole page empties the list at once. The other three cases go row by row;
    // with no current row (-1) the single cases match no row and change nothing.
    if (AAll && !AFlag) {
        FTreatmentPlanSelection->Clear();
    } else {
        for (int row = 0; row < grdTreatmentPlan->RowCount(); ++row)
            if (AAll || row == grdTreatmentPlan->CurrentRow())
                FlagTreatmentPlan(row, AFlag);
    }
    // The grid does not watch the flag list, so it has to be told to draw its rows again.
    grdTreatmentPlan->update();
}

bool TKalmoraClientDetailModuleForm::TreatmentPlanFlagged(int ARow) const
{
    const TKalmoraTreatmentPlan *plan = TreatmentPlanAt(ARow);
    return plan && FTreatmentPlanSelection->IndexOf(QString::number(plan->ID)) >= 0;
}

void TKalmoraClientDetailModuleForm::FlagTreatmentPlan(int ARow, bool AFlag)
{
    const TKalmoraTreatmentPlan *plan = TreatmentPlanAt(ARow);
    if (!plan)
        return;
    // Does not repaint, so that flagging many rows in a loop costs one repaint at the end, made by
    // the caller.
    SetIDFlag(FTreatmentPlanSelection.get(), QString::number(plan->ID), AFlag);
}

namespace KalmoraClientDetailModuleTreatmentPlans {

// The thirteen values go to "AuthorizeTreatmentPlan" by position, for a new plan as for an edited
// one, so their order is part of the call. The client and location of the plan are not among them.
QVariantList AuthorizeValues(const TKalmoraTreatmentPlan &APlan)
{
    const auto date = [](const QDate &ADate) { return ADate.isValid() ? QVariant(ADate) : QVariant(); };
    return {APlan.ID,           APlan.IncidentID,        APlan.FeeID,
            APlan.Visits,       APlan.Units,             APlan.PayorID,
            APlan.ReferenceNo,  APlan.Comments,          date(APlan.EffectiveDate),
            date(APlan.StartDate), date(APlan.ExpiryDate), date(APlan.ContractStartDate),
            date(APlan.ContractEndDate)};
}

} // namespace KalmoraClientDetailModuleTreatmentPlans

void TKalmoraClientDetailModuleForm::NewTreatmentPlan()
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    if (GetIncidentID() <= 0)
        return;
    TKalmoraTreatmentPlan plan;
    plan.IncidentID = GetIncidentID();
    plan.ClientID = GetClientID();
    // A context without a location (below 1) falls back to the location the user logged in at.
    plan.LocationID = Context("LocationID");
    if (plan.LocationID < 1 && LoginUser())
        plan.LocationID = LoginUser()->LoginLocationID();
    bool ok = false;
    // A handler set here stands in for the dialog; its second argument tells a new plan (true)
    // from an edited one. Either way the plan is filled in place and false means nothing is sent.
    if (OnTreatmentPlanDialog) {
        ok = OnTreatmentPlanDialog(&plan, true);
    } else {
        TKalmoraNewTreatmentPlanAndScheduleDialogForm dialog(this, this);
        ok = dialog.NewTreatmentPlan(&plan);
    }
    if (!ok)
        return;
    // The answer is the ID of the stored plan. Zero or less means nothing was stored, so the page
    // stays as it is.
    const int id =
        VarToInt(CallAction(KalmoraScreenActions::ClientNewTreatmentPlan, Contact,
                            QLatin1String(KalmoraFunctionNames::AuthorizeTreatmentPlan), AuthorizeValues(plan)));
    if (id <= 0)
        return;
    LoadTreatmentPlans(GetIncidentID());
    // The server's sort decides where the new plan lands, so its row is found by ID after the
    // reload and made current in place of the one restored there.
    for (int row = 0; row < grdTreatmentPlan->RowCount(); ++row)
        if (const TKalmoraTreatmentPlan *plan = TreatmentPlanAt(row); plan && plan->ID == id) {
            grdTreatmentPlan->SetCurrentRow(row);
            grdTreatmentPlan->ScrollToRow(row);
        }
    ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
}

void TKalmoraClientDetailModuleForm::EditTreatmentPlan()
{
    using namespace KalmoraClientDetailModuleTreatmentPlans;
    // The dialog works directly on the listed plan, not on a copy. After the reload below the
    // pointer no longer refers to a live plan, so nothing may use it from there on.
    TKalmoraTreatmentPlan *plan = TreatmentPlanAt(grdTreatmentPlan->CurrentRow());
    if (GetIncidentID() < 0 || !plan || plan->ContactType == QLatin1String("GP"))
        return;
    bool ok = false;
    if (OnTreatmentPlanDialog) {
        ok = OnTreatmentPlanDialog(plan, false);
    } else {
        TKalmoraNewTreatmentPlanAndScheduleDialogForm dialog(this, this);
        ok = dialog.EditTreatmentPlan(plan);
    }
    if (!ok)
        return;
    if (VarToInt(CallFunc(Contact, QStringLiteral("AuthorizeTreatmentPlan"), AuthorizeValues(*plan))) <= 0)
        return;
    LoadTreatmentPlans(GetIncidentID());
    ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
}

void TKalmoraClientDetailModuleForm::DeleteTreatmentPlans()
{
    // Pending changes are sent before anything is deleted; if they cannot be sent, the plans stay
    // and no question is asked.
    if (!Module() || !SendChanges())
        return;
    // A handler set for the question answers in place of the message box. With neither handler nor
    // message resources the answer is no, so nothing is deleted unasked.
    const bool yes = OnDeleteTreatmentPlansQuestion
                         ? OnDeleteTreatmentPlansQuestion()
                         : KalmoraCustomResources
                               && KalmoraCustomResources->ShowConfirmation(
                                   QStringLiteral("Are you sure you want to delete selected treatment plan(s)/schedule(s)?"));
    if (!yes)
        return;
    // The flagged IDs travel as one text, such as "12,15,31", after the client's number.
    if (FTreatmentPlanSelection->Count() > 0)
        CallAction(KalmoraScreenActions::ClientDeleteTreatmentPlans, QLatin1String(KalmoraServiceNames::Contact),
                   QLatin1String(KalmoraFunctionNames::DeleteTreatmentPlans),
                   {GetClientID(), FTreatmentPlanSelection->ToQStringList().join(QLatin1Char(','))});
    FTreatmentPlanSelection->Clear();
    ClearAllSelections();
    LoadTreatmentPlans(GetIncidentID());
}
