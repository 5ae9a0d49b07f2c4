/*
 * Edits the goals and functional tests of an incident for one service date, in two grids whose
 * rows each belong to a header record. Add, Edit and View meet in OpenSheet, which fetches headers
 * and rows and owns them while ShowSheet binds them and runs the dialog. Field changes by the user
 * stamp the header, and some arm a rule that runs after the post; FInternal marks the code's own
 * writes so that the handlers ignore them. SaveSheet sends the changes, and once the dialog has
 * closed OpenSheet has the service validate the sheet.
 */
#include "Records/KalmoraIncidentGoalsDialog.h"

#include "FieldValue.h"
#include "Finally.h"
#include "Records/KalmoraRecordsParts.h"
#include "Records/KalmoraSheetRows.h"

#include "Colors.h"
#include "DB.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPen>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraIncidentGoalsDialogLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int GoalSheetModule = KalmoraScreens::GoalSheets;
constexpr TColor CurrentVisitColor = 11305310;
// Columns with the same group number share a title in the header. The current visit's group also
// decides which columns the frame drawn in eventFilter surrounds.
constexpr int CurrentVisitGroup = 1;
constexpr int GoalEndGroup = 2;

// Makes a row writable whatever state it is in: a record already being edited or inserted keeps
// that state and its pending values.
void EditRow(TDataSet *ADataSet)
{
    if (ADataSet->State() != dsEdit && ADataSet->State() != dsInsert)
        ADataSet->Edit();
}

// The fields whose change is no edit of the goal itself.
bool Bookkeeping(const QString &AName)
{
    // Fields named here get no change handler, in the goals or in the tests. Numbering a row or
    // marking it as deleted therefore leaves the header's LAST_MODIFIED alone unless the calling
    // code stamps the header itself.
    static const QStringList names{QStringLiteral("UPDATED"),      QStringLiteral("DELETED"),
                                   QStringLiteral("DELETE_STAMP"), QStringLiteral("DELETED_BY"),
                                   QStringLiteral("NEW"),          QStringLiteral("LAST_PERCENTAGE"),
                                   QStringLiteral("CODE"),         QStringLiteral("ID"),
                                   QStringLiteral("ORDINAL"),      QStringLiteral("INCIDENTGOALHEADER_ID"),
                                   QStringLiteral("INCIDENTTESTHEADER_ID")};
    return names.contains(AName, Qt::CaseInsensitive);
}

// A grid under its toolbar, with the flag column first.
TKDBGrid *FlaggedGrid(QWidget *AForm, QVBoxLayout *ARoot, const char *AName, QToolBar *&ABar, TDataSource *&ASource,
                      TKDBImageColumn *&AFlags)
{
    ABar = new QToolBar(AForm);
    ARoot->addWidget(ABar);
    ASource = new TDataSource(AForm);
    auto *grid = new TKDBGrid(AForm);
    grid->setObjectName(QString::fromLatin1(AName));
    grid->SetOptions({kgoGrid, kgoHeader, kgoNavigateCell, kgoColumnResizing, kgoUseDefaultValues});
    // The yes/no fields hold the letters Y and N, and the rules further down compare with exactly
    // these.
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    grid->SetDataSource(ASource);
    ARoot->addWidget(grid, 1);
    // Added before the callers add their own columns, which is what makes it the first one.
    AFlags = grid->AddColumn<TKDBImageColumn>();
    AFlags->SetWidth(24);
    AFlags->SetOptions({kcoCanClick});
    AFlags->ScaleImages = false;
    if (KalmoraGlobalResources)
        AFlags->SetImages(KalmoraGlobalResources->imgToolBars);
    return grid;
}

template <class T>
T *Column(TKDBGrid *AGrid, const char *AField, const char *ACaption)
{
    auto *c = AGrid->AddColumn<T>();
    c->SetFieldName(QString::fromLatin1(AField));
    c->Header()->SetCaption(QString::fromLatin1(ACaption));
    return c;
}

TKDBNumberColumn *NumberColumn(TKDBGrid *AGrid, const char *AField, const char *ACaption, int APrecision,
                               const char *AAfter)
{
    auto *c = Column<TKDBNumberColumn>(AGrid, AField, ACaption);
    c->Precision = APrecision;
    // The mask knows two cases, matching the precisions 2 and 0 used in this file: with 2, a value
    // of 12.5 followed by the percent sign reads 12.50%.
    c->FormatMask = APrecision > 0 ? QStringLiteral("0.00") : QStringLiteral("0");
    c->TextAfter = QString::fromLatin1(AAfter);
    return c;
}

// Deleted rows are drawn struck through, the flag column aside.
void StrikeDeletedRows(TKDBGrid *AGrid, TKCustomColumn *AFlags)
{
    // Only columns that exist at this moment get the handler, so this must run after a grid has
    // been filled with its columns.
    for (int i = 0; i < AGrid->Columns()->Count(); ++i) {
        TKCustomColumn *c = AGrid->Columns()->GetItem(i);
        if (!c || c == AFlags)
            continue;
        // The handler already in place is copied into the new one and called first, so the
        // strike-out is added to its formatting and does not replace it.
        auto previous = c->OnCellFormatting;
        c->OnCellFormatting = [AGrid, previous](TKCustomColumn *S, int ARow, QString &AText, TColor &AColor,
                                                QFont &AFont, TKCellState AState) {
            if (previous)
                previous(S, ARow, AText, AColor, AFont, AState);
            // A filled DELETE_STAMP is what counts as deleted here. The availability check comes
            // first because the grid may paint while no dataset is bound.
            if (AGrid->IsDataSetAvailable() && !AGrid->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
                AFont.setStrikeOut(true);
        };
    }
}

} // namespace KalmoraIncidentGoalsDialogLocal

TKalmoraIncidentGoalsDialogForm::TKalmoraIncidentGoalsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FGoalSelections(std::make_unique<TStringList>())
    , FTestSelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraIncidentGoalsDialogForm"));
    setWindowTitle(QStringLiteral("Incident Goals & Tests"));
    resize(1100, 700);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Incident Goals && Tests"));
    lblTitle->setTextFormat(Qt::PlainText);
    // A label without a buddy prints an ampersand as it stands, so the text is set again with a
    // single one in place of the doubled one above.
    lblTitle->setText(QStringLiteral("Incident Goals & Tests"));

    // The IEP and triennial dates travel with the header; this build shows neither.
    auto *dates = new QHBoxLayout;
    lblIEPExpiryDate = new QLabel(QStringLiteral("IEP Expiry Date"), this);
    lblTriannualDueDate = new QLabel(QStringLiteral("Triennial Due Date"), this);
    edtIEPExpiryDate = new QWidget(this);
    edtTriannualDueDate = new QWidget(this);
    // The labels are cast because the braces need elements of one type for the loop to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(lblIEPExpiryDate), edtIEPExpiryDate,
                       static_cast<QWidget *>(lblTriannualDueDate), edtTriannualDueDate}) {
        dates->addWidget(w);
        w->hide();
    }
    root->addLayout(dates);

    TKDBImageColumn *goalFlags = BuildGoalsGrid(root);
    TKDBImageColumn *testFlags = BuildTestsGrid(root);
    namespace L = KalmoraIncidentGoalsDialogLocal;
    // Each flag column works on its own selection list, the same list that the flag and delete
    // actions of that grid use.
    KalmoraRecordsParts::HookFlagColumn(goalFlags, FGoalSelections.get(), grdGoals);
    KalmoraRecordsParts::HookFlagColumn(testFlags, FTestSelections.get(), grdTests);
    L::StrikeDeletedRows(grdGoals, goalFlags);
    L::StrikeDeletedRows(grdTests, testFlags);
    // The two grid builders create the actions that get their handlers here, so they have to run
    // first.
    BuildSheetActions();
    BuildButtons(root);
}

// The goals' toolbar and grid, with the current visit's and the goal end's column groups.
TKDBImageColumn *TKalmoraIncidentGoalsDialogForm::BuildGoalsGrid(QVBoxLayout *ARoot)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    QToolBar *goalBar = nullptr;
    TKDBImageColumn *goalFlags = nullptr;
    grdGoals = L::FlaggedGrid(this, ARoot, "grdGoals", goalBar, dsGoals, goalFlags);
    actNewGoal = AddToolBarAction(this, goalBar, QStringLiteral("New incident goal"));
    goalBar->addSeparator();
    actFlagGoal = AddToolBarAction(this, goalBar, QStringLiteral("Flag current incident goal"));
    actUnflagGoal = AddToolBarAction(this, goalBar, QStringLiteral("Unflag current incident goal"));
    actFlagAllGoals = AddToolBarAction(this, goalBar, QStringLiteral("Flag all incident goals"));
    actUnflagAllGoals = AddToolBarAction(this, goalBar, QStringLiteral("Unflag all incident goals"));
    goalBar->addSeparator();
    actMoveGoalDown = AddToolBarAction(this, goalBar, QStringLiteral("Move current goal down"));
    actMoveGoalUp = AddToolBarAction(this, goalBar, QStringLiteral("Move current goal up"));
    goalBar->addSeparator();
    actDeleteGoals = AddToolBarAction(this, goalBar, QStringLiteral("Delete selected incident goal(s)"));

    // Puts a column under a shared header title. Columns of the current visit are also remembered
    // in FCurrentVisitColumns, from which eventFilter works out where the frame goes.
    auto group = [this](TKCustomColumn *AColumn, int AGroup, const char *ATitle, bool AColored) {
        AColumn->Header()->SetGroupID(AGroup);
        AColumn->Header()->SetGroupTitle(QString::fromLatin1(ATitle));
        if (AColored)
            AColumn->Header()->SetColor(L::CurrentVisitColor);
        if (AGroup == L::CurrentVisitGroup)
            FCurrentVisitColumns << AColumn;
    };
    colGoalCode = grdGoals->AddColumn<TKDBComboBoxColumn>();
    colGoalCode->SetFieldName(QStringLiteral("GOAL_ID"));
    colGoalCode->Header()->SetCaption(QStringLiteral("Code"));
    colGoalCode->DropDownCount = 20;
    colGoalCode->DropDownWidth = 400;
    colDescription = grdGoals->AddColumn<TKDBButtonColumn>();
    colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colDescription->Header()->SetCaption(QStringLiteral("Description"));
    // The same limit as EditDescription hands to the text dialog; change both together, or text
    // accepted in one place would not fit the other.
    colDescription->SetMaxLength(2048);
    colDescription->OnButtonClick = [this](QObject *, const QString &) { EditDescription(false); };
    colShowGoal = L::Column<TKDBCheckBoxColumn>(grdGoals, "SHOW_GOAL", "Show");
    // Hidden from the user, though BindGoalEvents still sets the field to Y for each new goal.
    colShowGoal->SetVisible(false);
    L::NumberColumn(grdGoals, "TARGET_PERCENTAGE", "Target\r\n%", 2, "%");
    colGoalTerm = grdGoals->AddColumn<TKDBComboBoxColumn>();
    colGoalTerm->SetFieldName(QStringLiteral("GOAL_TERM"));
    colGoalTerm->Header()->SetCaption(QStringLiteral("Goal\r\nTerm"));
    // Each item is shown text, an equals sign and the stored value: the user sees Short Term while
    // the field holds S. The long-term rule compares with these letters.
    colGoalTerm->Items = {QStringLiteral("Short Term=S"), QStringLiteral("Long Term=L")};
    L::Column<TKDBDateColumn>(grdGoals, "START_DATE", "Goal Began");
    auto *last = L::NumberColumn(grdGoals, "LAST_PERCENTAGE", "Last\r\n%", 2, "%");
    // The earlier percentage is there for reference only, so the column is disabled.
    last->SetEnabled(false);
    group(L::NumberColumn(grdGoals, "MET_PERCENTAGE", "%", 2, "%"), L::CurrentVisitGroup, "Current Visit", true);
    colComments = grdGoals->AddColumn<TKDBButtonColumn>();
    colComments->SetFieldName(QStringLiteral("COMMENTS"));
    colComments->Header()->SetCaption(QStringLiteral("Therapeutic Interventions"));
    colComments->OnButtonClick = [this](QObject *, const QString &) { EditDescription(true); };
    group(colComments, L::CurrentVisitGroup, "Current Visit", true);
    colToday = L::Column<TKDBCheckBoxColumn>(grdGoals, "TODAY", "Today");
    group(colToday, L::CurrentVisitGroup, "Current Visit", true);
    group(L::NumberColumn(grdGoals, "DURATION", "Mins", 0, ""), L::CurrentVisitGroup, "Current Visit", true);
    colMet = L::Column<TKDBCheckBoxColumn>(grdGoals, "MET", "Met");
    group(colMet, L::GoalEndGroup, "Goal End", false);
    group(L::Column<TKDBDateColumn>(grdGoals, "MET_DATE", "Goal Met Date"), L::GoalEndGroup, "Goal End", false);
    group(L::Column<TKDBDateColumn>(grdGoals, "END_DATE", "Goal End Date"), L::GoalEndGroup, "Goal End", false);

    return goalFlags;
}

// Follows the pattern of BuildGoalsGrid without column groups or move actions. The flag column is
// returned because the constructor still has to hook it to its selections and leave it out of the
// strike-through.
TKDBImageColumn *TKalmoraIncidentGoalsDialogForm::BuildTestsGrid(QVBoxLayout *ARoot)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    QToolBar *testBar = nullptr;
    TKDBImageColumn *testFlags = nullptr;
    grdTests = L::FlaggedGrid(this, ARoot, "grdTests", testBar, dsTests, testFlags);
    actNewTest = AddToolBarAction(this, testBar, QStringLiteral("New incident test"));
    testBar->addSeparator();
    actFlagTest = AddToolBarAction(this, testBar, QStringLiteral("Flag current incident test"));
    actUnflagTest = AddToolBarAction(this, testBar, QStringLiteral("Unflag current incident test"));
    actFlagAllTests = AddToolBarAction(this, testBar, QStringLiteral("Flag all incident tests"));
    actUnflagAllTests = AddToolBarAction(this, testBar, QStringLiteral("Unflag all incident tests"));
    testBar->addSeparator();
    actDeleteTests = AddToolBarAction(this, testBar, QStringLiteral("Delete selected incident test(s)"));
    colTestDescription = grdTests->AddColumn<TKDBComboBoxColumn>();
    colTestDescription->SetFieldName(QStringLiteral("FUNCTIONALTEST_ID"));
    colTestDescription->Header()->SetCaption(QStringLiteral("Description"));
    auto *score = L::NumberColumn(grdTests, "SCORE", "Score", 2, "");
    // Unlike the percentages and minutes of the goals, a test score may be below zero.
    score->AllowNegative = true;
    return testFlags;
}

void TKalmoraIncidentGoalsDialogForm::BuildSheetActions()
{
    // Append leads to the OnNewRecord handler set in BindGoalEvents, which gives the row its key
    // and its defaults.
    actNewGoal->OnExecute = [this](TCustomAction *) {
        if (FGoals && !FReadOnly)
            FGoals->Append();
    };
    actNewTest->OnExecute = [this](TCustomAction *) {
        if (FTests && !FReadOnly)
            FTests->Append();
    };
    actFlagGoal->OnExecute = [this](TCustomAction *) { SetGoalFlag(true, false); };
    actUnflagGoal->OnExecute = [this](TCustomAction *) { SetGoalFlag(false, false); };
    actFlagAllGoals->OnExecute = [this](TCustomAction *) { SetGoalFlag(true, true); };
    actUnflagAllGoals->OnExecute = [this](TCustomAction *) { SetGoalFlag(false, true); };
    actFlagTest->OnExecute = [this](TCustomAction *) { SetTestFlag(true, false); };
    actUnflagTest->OnExecute = [this](TCustomAction *) { SetTestFlag(false, false); };
    actFlagAllTests->OnExecute = [this](TCustomAction *) { SetTestFlag(true, true); };
    actUnflagAllTests->OnExecute = [this](TCustomAction *) { SetTestFlag(false, true); };
    // The argument is an offset in rows: -1 exchanges the goal with the one above it, 1 with the
    // one below.
    actMoveGoalUp->OnExecute = [this](TCustomAction *) { MoveGoal(-1); };
    actMoveGoalDown->OnExecute = [this](TCustomAction *) { MoveGoal(1); };
    actDeleteGoals->OnExecute = [this](TCustomAction *) { DeleteFlaggedGoals(); };
    actDeleteTests->OnExecute = [this](TCustomAction *) { DeleteFlaggedTests(); };
    // Accepts null, since FGoals and FTests are null whenever no sheet is open. The handlers below
    // read these members at each update and not once here, so they follow the sheet as it opens
    // and closes.
    auto notEmpty = [](TDataSet *ADataSet) { return ADataSet && ADataSet->Active() && !ADataSet->IsEmpty(); };
    for (TCustomAction *a : {actNewGoal, actNewTest})
        a->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(!FReadOnly); };
    // Flagging does not depend on FReadOnly: it stays possible on a sheet that may only be viewed,
    // while adding, moving and deleting do not.
    for (TCustomAction *a : {actFlagGoal, actUnflagGoal, actFlagAllGoals, actUnflagAllGoals})
        a->OnUpdate = [this, notEmpty](TCustomAction *A) { A->SetEnabled(FIncidentID > 0 && notEmpty(FGoals)); };
    for (TCustomAction *a : {actFlagTest, actUnflagTest, actFlagAllTests, actUnflagAllTests})
        a->OnUpdate = [this, notEmpty](TCustomAction *A) { A->SetEnabled(FIncidentID > 0 && notEmpty(FTests)); };
    for (TCustomAction *a : {actMoveGoalUp, actMoveGoalDown})
        a->OnUpdate = [this, notEmpty](TCustomAction *A) { A->SetEnabled(!FReadOnly && notEmpty(FGoals)); };
    actDeleteGoals->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanDelete(FGoalSelections.get())); };
    actDeleteTests->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanDelete(FTestSelections.get())); };
}

void TKalmoraIncidentGoalsDialogForm::BuildButtons(QVBoxLayout *ARoot)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    ARoot->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        grdGoals->setUpdatesEnabled(false);
        grdTests->setUpdatesEnabled(false);
        // Painting is switched back on when the scope ends, also when SaveSheet throws; otherwise
        // both grids would stay frozen after a failed save.
        TFinally repaint{[this] {
            grdGoals->setUpdatesEnabled(true);
            grdTests->setUpdatesEnabled(true);
        }};
        SaveSheet();
    });
    // The save comes before the modal result, so an exception from it leaves the dialog open with
    // the user's entries still there.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!FReadOnly)
            SaveSheet();
        SetModalResult(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // The form watches the grid's events so that it can draw the frame over the finished painting
    // in eventFilter.
    grdGoals->installEventFilter(this);
    // Scrolling repaints the whole grid so the frame follows.
    grdGoals->OnAfterScroll = [this](QObject *, TKScrollBarKind) { grdGoals->update(); };
}

// Draws the frame round the current visit's columns. The grid's event method is called directly,
// because sending the event through the application would bring it back to this filter without
// end. The cast to QObject is needed since QWidget declares that method protected.
bool TKalmoraIncidentGoalsDialogForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched != grdGoals || AEvent->type() != QEvent::Paint)
        return TKalmoraDialogForm::eventFilter(AWatched, AEvent);
    // The grid paints first; the frame of the "Current Visit" group goes over it.
    static_cast<QObject *>(grdGoals)->event(AEvent);
    // The value -1 means that no visible column of the group has been met. Columns reaching from
    // 300 to 359 and from 360 to 459 give 300 and 459, so the side lines are drawn at 299 and 459.
    int left = -1, right = -1;
    for (int i = 0; i < grdGoals->Columns()->Count(); ++i) {
        TKCustomColumn *c = grdGoals->Columns()->GetItem(i);
        if (!c || !c->Visible() || !FCurrentVisitColumns.contains(c))
            continue;
        // Only the horizontal extent of this cell is used; the side lines run over the whole
        // height of the grid.
        const QRect r = grdGoals->GetCellRect(i, 0);
        left = left < 0 ? r.left() : std::min(left, r.left());
        right = std::max(right, r.right());
    }
    if (left >= 0 && right > left) {
        QPainter painter(grdGoals);
        QPen pen(ColorToQColor(KalmoraIncidentGoalsDialogLocal::CurrentVisitColor));
        pen.setWidth(2);
        painter.setPen(pen);
        const int bottom = grdGoals->height() - 1;
        painter.drawLine(left - 1, 0, left - 1, bottom);
        painter.drawLine(right, 0, right, bottom);
        painter.drawLine(left - 1, bottom, right, bottom);
    }
    // The grid has already painted, so the event ends here. Returning false would have it paint a
    // second time, over the frame.
    return true;
}

// Defined here, where the string list type held by the unique_ptr members is complete.
TKalmoraIncidentGoalsDialogForm::~TKalmoraIncidentGoalsDialogForm() = default;

int TKalmoraIncidentGoalsDialogForm::NextValue(const char *ASequence)
{
    return VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                             {QString::fromLatin1(ASequence), 1}));
}

// ---- entry points ------------------------------------------------------------------

bool TKalmoraIncidentGoalsDialogForm::Add(int IncidentID, const QDateTime &ServiceDate, const QDateTime &IEPExpiryDate,
                                          const QDateTime &TriannualDueDate)
{
    // A date that is not valid goes to the service as an empty variant.
    const auto date = [](const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    return OpenSheet(IncidentID, ServiceDate, true, false, QVariant(), {date(IEPExpiryDate), date(TriannualDueDate)});
}

bool TKalmoraIncidentGoalsDialogForm::Edit(int IncidentID, const QDateTime &ServiceDate)
{
    // No dates are passed on, so the header query gets empty variants for both. The result is true
    // once a save has gone through, even if the user then leaves with Cancel.
    return OpenSheet(IncidentID, ServiceDate, false, false, QVariant(), {QVariant(), QVariant()});
}

void TKalmoraIncidentGoalsDialogForm::View(int IncidentID, const QDateTime &ServiceDate)
{
    // The result is dropped because a read-only sheet hides the buttons that save.
    OpenSheet(IncidentID, ServiceDate, false, true, QVariant(), {QVariant(), QVariant()});
}

// Fetches everything the sheet needs before the dialog appears and gives up with false as soon as
// a part is missing. The local unique_ptrs own the four datasets; the members, the sources and the
// grids only borrow them, so each way out must unbind them first.
bool TKalmoraIncidentGoalsDialogForm::OpenSheet(int AIncidentID, const QDateTime &AServiceDate, bool ACreateNew,
                                                bool AReadOnly, const QVariant &, const QVariantList &AExtra)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    std::unique_ptr<TDataSet> goalHeader(OpenQuery(
        L::Documentation, QStringLiteral("INCIDENT_GOAL_HEADER"),
        {QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"), QStringLiteral("IEPExpiryDate"),
         QStringLiteral("TriannualDueDate")},
        {AIncidentID, AServiceDate, AExtra.value(0), AExtra.value(1)}));
    // The rows are looked up by the header's ID, so a header without a positive one cannot carry a
    // sheet. The test header below has to pass the same check.
    if (!goalHeader || goalHeader->IsEmpty() || goalHeader->FieldByName(QStringLiteral("ID"))->AsInteger() <= 0)
        return false;
    FIncidentGoalHeaderID = goalHeader->FieldByName(QStringLiteral("ID"))->AsInteger();
    std::unique_ptr<TDataSet> testHeader(OpenQuery(L::Documentation, QStringLiteral("INCIDENT_TEST_HEADER"),
                                                   {QStringLiteral("IncidentID"), QStringLiteral("ServiceDate")},
                                                   {AIncidentID, AServiceDate}));
    if (!testHeader || testHeader->IsEmpty() || testHeader->FieldByName(QStringLiteral("ID"))->AsInteger() <= 0)
        return false;
    FIncidentTestHeaderID = testHeader->FieldByName(QStringLiteral("ID"))->AsInteger();
    // With nobody logged in the query gets user 0.
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    std::unique_ptr<TDataSet> goals(
        OpenQuery(L::Documentation,
                  ACreateNew ? QStringLiteral("INCIDENTGOALS_CREATENEW") : QStringLiteral("INCIDENT_GOALS"),
                  {QStringLiteral("IncidentGoalHeaderID"), QStringLiteral("UserID")}, {FIncidentGoalHeaderID, userID}));
    if (!goals)
        return false;
    // The goals proposed for a new sheet are not stored yet (IDs below 1):
    // the save inserts those the user keeps.
    if (ACreateNew)
        KalmoraTakeOfferedRows(goals.get(), [](TDataSet *ARow) {
            return ARow->FieldByName(QStringLiteral("ID"))->AsInteger() < 1;
        });
    std::unique_ptr<TDataSet> tests(OpenQuery(L::Documentation, QStringLiteral("INCIDENT_TESTS"),
                                              {QStringLiteral("IncidentTestHeaderID")}, {FIncidentTestHeaderID}));
    if (!tests)
        return false;
    // Borrowed pointers for Touch and SaveSheet, valid only until this method returns.
    FIncidentGoalHeader = goalHeader.get();
    FIncidentTestHeader = testHeader.get();
    bool result = false;
    // When the dialog throws, unwinding destroys the datasets, so sources and members must let go
    // of them before the exception travels on.
    try {
        result = ShowSheet(AIncidentID, ACreateNew, tests.get(), goals.get(), AReadOnly, AServiceDate);
    } catch (...) {
        dsGoals->SetDataSet(nullptr);
        dsTests->SetDataSet(nullptr);
        FGoals = FTests = FIncidentGoalHeader = FIncidentTestHeader = nullptr;
        throw;
    }
    dsTests->SetDataSet(nullptr);
    FTests = nullptr;
    tests.reset();
    // NEW_GOAL is read only for a new sheet that has been saved. A new sheet left with Cancel
    // before any save sends N, and so does any sheet opened through Edit or View.
    const QString flag =
        ACreateNew && FChanged ? FieldValue::Text(goalHeader.get(), "NEW_GOAL") : QStringLiteral("N");
    // Runs however the dialog was closed, so the service also gets to see a sheet that was opened
    // and then cancelled. The goal header must still be alive for the flag above.
    CallFunc(L::Documentation, QStringLiteral("ValidateIncidentGoalTests"),
             {FIncidentGoalHeaderID, flag, FIncidentTestHeaderID});
    dsGoals->SetDataSet(nullptr);
    FGoals = FIncidentGoalHeader = FIncidentTestHeader = nullptr;
    return result;
}

bool TKalmoraIncidentGoalsDialogForm::ShowSheet(int AIncidentID, bool ACreateNew, TDataSet *ATests, TDataSet *AGoals,
                                                bool AReadOnly, const QDateTime &AServiceDate)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    FCreateNew = ACreateNew;
    bool readOnly = AReadOnly;
    // The status is asked for only when the caller wants to edit. An answer of C turns the sheet
    // read-only even though it was opened through Add or Edit.
    if (!readOnly)
        readOnly = VarToStr(CallFunc(L::Lookup, QStringLiteral("IncidentGoalStatus"), {AIncidentID, AServiceDate}))
                   == QLatin1String("C");
    FReadOnly = readOnly;
    FIncidentID = AIncidentID;
    FServiceDate = AServiceDate;
    // Without a usable date the title is left as it stands.
    if (AServiceDate.isValid() && DateTimeToDayNumber(AServiceDate) > 0)
        lblTitle->setText(QStringLiteral("Goals & Tests for %1")
                              .arg(FieldFormat::DisplayDate(AServiceDate.date())));
    // Both pick lists are filled before the datasets are bound, so the grids have the texts for
    // the stored IDs when the rows appear.
    colGoalCode->Items = VarToLines(CallFunc(L::Lookup, QStringLiteral("GoalList"), {AIncidentID}));
    colTestDescription->Items =
        VarToLines(CallFunc(L::Lookup, QStringLiteral("FunctionalTests"), {}));
    // The members are set before the events are bound, because the handlers reach the goals
    // through FGoals and not through their argument.
    FGoals = AGoals;
    FTests = ATests;
    BindGoalEvents(AGoals);
    BindTestEvents(ATests);
    dsGoals->SetDataSet(AGoals);
    dsTests->SetDataSet(ATests);
    grdGoals->ReadOnly = readOnly;
    grdTests->ReadOnly = readOnly;
    // With Save and OK hidden, Cancel is the one button left on a read-only sheet.
    btnSave->setVisible(!readOnly);
    btnOK->setVisible(!readOnly);
    // When ModalRun is set it takes the place of the modal loop and gets the fully bound form.
    if (ModalRun)
        ModalRun(*this);
    else
        ShowModal();
    return FChanged;
}

void TKalmoraIncidentGoalsDialogForm::SaveSheet()
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    // An open record is posted first so that its values are part of what is sent. For goals the
    // post can also run the long-term rule through AfterPost, and that change then goes out with
    // the same save.
    for (TDataSet *ds : {FGoals, FTests})
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Post();
    // Both headers are sent ahead of the rows that refer to them by ID.
    ApplyChange(L::Documentation, QStringLiteral("INCIDENT_GOAL_HEADER"), FIncidentGoalHeader);
    ApplyChange(L::Documentation, QStringLiteral("INCIDENT_TEST_HEADER"), FIncidentTestHeader);
    if (FCreateNew) {
        const bool internal = FInternal;
        // Keeps AfterPost from starting the long-term rule in the middle of this loop, which would
        // move the dataset's position. The earlier value is put back afterwards, so a surrounding
        // internal step stays internal.
        FInternal = true;
        // Proposed goals carry IDs below 1 until they are saved. A row with -3 gets its real
        // number here, while a goal the user added already has one from OnNewRecord and is passed
        // over. A second save therefore finds nothing left to number.
        for (FGoals->First(); !FGoals->Eof(); FGoals->Next())
            if (FGoals->FieldByName(QStringLiteral("ID"))->AsInteger() < 1) {
                FGoals->Edit();
                FGoals->FieldByName(QStringLiteral("ID"))->SetAsInteger(NextValue("SEQ_INCIDENT_GOAL"));
                FGoals->Post();
            }
        FGoals->First();
        FInternal = internal;
        // The changes go back under the name the rows were opened with in OpenSheet, so the two
        // choices must stay in step.
        ApplyChange(L::Documentation, QStringLiteral("INCIDENTGOALS_CREATENEW"), FGoals);
    } else {
        ApplyChange(L::Documentation, QStringLiteral("INCIDENT_GOALS"), FGoals);
    }
    ApplyChange(L::Documentation, QStringLiteral("INCIDENT_TESTS"), FTests);
    // Reached only when none of the calls above has thrown. It decides the result of the entry
    // points and whether OpenSheet reads NEW_GOAL.
    FChanged = true;
}

// ---- editing rules ----------------------------------------------------------------

void TKalmoraIncidentGoalsDialogForm::Touch(TDataSet *AHeader)
{
    // A missing or empty header is skipped, so callers need not check for one.
    if (!AHeader || AHeader->IsEmpty())
        return;
    KalmoraIncidentGoalsDialogLocal::EditRow(AHeader);
    FieldValue::Set(AHeader, "LAST_MODIFIED", QDateTime::currentDateTime());
    // Posted at once, so the header does not stay in edit state between two changes.
    AHeader->Post();
}

void TKalmoraIncidentGoalsDialogForm::BindGoalEvents(TDataSet *AGoals)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    AGoals->OnNewRecord = [this](TDataSet &D) {
        // MET, TODAY and SHOW_GOAL have change handlers, so without FInternal the defaults would
        // count as edits by the user and stamp the header while the row is still being set up.
        const bool internal = FInternal;
        FInternal = true;
        FieldValue::Set(&D, "ID", NextValue("SEQ_INCIDENT_GOAL"));
        FieldValue::Set(&D, "INCIDENTGOALHEADER_ID", FIncidentGoalHeaderID);
        FieldValue::Set(&D, "MET", QStringLiteral("N"));
        FieldValue::Set(&D, "TODAY", QStringLiteral("N"));
        FieldValue::Set(&D, "ORDINAL", NextValue("SEQ_ORDINAL"));
        FieldValue::Set(&D, "DELETED", QStringLiteral("N"));
        FieldValue::Set(&D, "UPDATED", QStringLiteral("Y"));
        FieldValue::Set(&D, "NEW", QStringLiteral("Y"));
        FieldValue::Set(&D, "SHOW_GOAL", QStringLiteral("Y"));
        FInternal = internal;
    };
    AGoals->AfterPost = [this](TDataSet &) {
        // The rule moves to other rows and posts them, which cannot be done while the user's row
        // is still being edited. The change handler therefore only sets the flag, and the work
        // waits for the post. Clearing the flag first makes sure it runs once.
        if (FLongTermPending && !FInternal) {
            FLongTermPending = false;
            ApplyLongTermRule();
        }
    };
    // The handlers sit on the fields, so each edit is caught whether it comes from a grid cell or
    // from EditDescription.
    for (int i = 0; i < AGoals->FieldCount(); ++i) {
        TField *f = AGoals->Fields().Fields(i);
        const QString name = f->FieldName();
        if (L::Bookkeeping(name))
            continue;
        f->OnChange = [this, name](TField &AField) {
            if (FInternal)
                return;
            // DESCRIPTION carries this same handler, so filling it below would enter the handler
            // again without this mark.
            FInternal = true;
            FieldValue::Set(FGoals, "UPDATED", QStringLiteral("Y"));
            // Picking a goal code replaces the description with the code's text; clearing the code
            // leaves the description alone.
            if (name == QLatin1String("GOAL_ID") && !AField.AsString().isEmpty())
                FieldValue::Set(FGoals, "DESCRIPTION",
                       VarToStr(CallFunc(L::Lookup, QStringLiteral("DescriptionByID"),
                                         {QStringLiteral("GOAL"), AField.AsInteger()})));
            FInternal = false;
            // Both fields are watched and both values are needed, so the order of entry does not
            // matter: a goal set to S and then to TODAY Y arms the rule just as one set to Y first
            // and S second.
            if ((name == QLatin1String("GOAL_TERM") || name == QLatin1String("TODAY")) && GlobalSettings()
                && GlobalSettings()->RequireLongTermGoal() && FieldValue::Text(FGoals, "GOAL_TERM") == QLatin1String("S")
                && FieldValue::Text(FGoals, "TODAY") == QLatin1String("Y"))
                FLongTermPending = true;
            Touch(FIncidentGoalHeader);
        };
    }
}

// Tests have no UPDATED mark and no rule that runs after the post: a change by the user only
// stamps their header.
void TKalmoraIncidentGoalsDialogForm::BindTestEvents(TDataSet *ATests)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    ATests->OnNewRecord = [this](TDataSet &D) {
        const bool internal = FInternal;
        FInternal = true;
        FieldValue::Set(&D, "ID", NextValue("SEQ_INCIDENT_TEST"));
        FieldValue::Set(&D, "INCIDENTTESTHEADER_ID", FIncidentTestHeaderID);
        FieldValue::Set(&D, "DELETED", QStringLiteral("N"));
        FInternal = internal;
    };
    for (int i = 0; i < ATests->FieldCount(); ++i) {
        TField *f = ATests->Fields().Fields(i);
        if (L::Bookkeeping(f->FieldName()))
            continue;
        f->OnChange = [this](TField &) {
            if (!FInternal)
                Touch(FIncidentTestHeader);
        };
    }
}

void TKalmoraIncidentGoalsDialogForm::ApplyLongTermRule()
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    // The nearest long-term goal above this short-term one is worked today too.
    const int here = FGoals->RecNo();
    // The post below comes back to AfterPost and the change of TODAY to its field handler; both
    // stand aside while this is set.
    FInternal = true;
    // Walks upwards and stops at the first long-term goal. With terms L, L, S in rows 1 to 3 and
    // row 3 just posted, row 2 is looked at and row 1 is never reached. If there is no L above, or
    // the posted goal is row 1, nothing changes.
    for (int row = here - 1; row >= 1; --row) {
        FGoals->SetRecNo(row);
        if (FieldValue::Text(FGoals, "GOAL_TERM") != QLatin1String("L"))
            continue;
        // Only a plain N is turned into Y; a goal already marked for today is neither edited nor
        // posted again.
        if (FieldValue::Text(FGoals, "TODAY") == QLatin1String("N")) {
            FGoals->Edit();
            FieldValue::Set(FGoals, "TODAY", QStringLiteral("Y"));
            FGoals->Post();
        }
        break;
    }
    // Brings the position back to the goal just posted, so the user does not see the selection
    // jump.
    FGoals->SetRecNo(here);
    FInternal = false;
}

// Serves both button columns, the flag choosing between interventions and description. Text is
// edited in a copy and reaches the row only after an OK.
void TKalmoraIncidentGoalsDialogForm::EditDescription(bool AComments)
{
    namespace L = KalmoraIncidentGoalsDialogLocal;
    if (!FGoals || FGoals->IsEmpty())
        return;
    const char *field = AComments ? "COMMENTS" : "DESCRIPTION";
    QString text = FieldValue::Text(FGoals, field);
    const QString title = AComments ? QStringLiteral("Therapeutic Interventions") : QStringLiteral("Incident goal description");
    // The description gets the limit of its column; the interventions pass 0, and their column
    // sets no limit either.
    const int maxLen = AComments ? 0 : 2048;
    bool ok = false;
    if (EditText) {
        ok = EditText(title, maxLen, FReadOnly, text);
    } else {
        TKalmoraCommentDialogForm dialog(this);
        bool attachment = false;
        ok = dialog.Execute(title, false, text, attachment, maxLen, FReadOnly);
    }
    // On a read-only sheet the dialog still opens so that long text can be read, but its result is
    // not stored.
    if (ok && !FReadOnly) {
        // The row may already be in edit state from typing in the grid, hence EditRow and not a
        // plain Edit.
        L::EditRow(FGoals);
        FieldValue::Set(FGoals, field, text);
        FGoals->Post();
    }
}

// ---- moves, flags, deletes -----------------------------------------------------------

void TKalmoraIncidentGoalsDialogForm::MoveGoal(int ADelta)
{
    if (FReadOnly || !FGoals)
        return;
    // The writes of the swap are not edits of the goals themselves, so the handlers are held back
    // and the header is stamped once below, and only if rows really changed places.
    FInternal = true;
    const bool moved = KalmoraSwapRows(FGoals, ADelta);
    FInternal = false;
    if (moved)
        Touch(FIncidentGoalHeader);
    // Gives the keyboard back to the grid after a click on the toolbar.
    grdGoals->setFocus();
}

void TKalmoraIncidentGoalsDialogForm::SetGoalFlag(bool AFlagged, bool AAll)
{
    KalmoraSetRowFlags(FGoals, FGoalSelections.get(), AFlagged, AAll);
    // The flags are kept in the selection list beside the dataset, so the grid is asked to repaint
    // to show them.
    grdGoals->update();
}

void TKalmoraIncidentGoalsDialogForm::SetTestFlag(bool AFlagged, bool AAll)
{
    KalmoraSetRowFlags(FTests, FTestSelections.get(), AFlagged, AAll);
    grdTests->update();
}

// Deleting needs at least one flagged row, an editable sheet and the delete permission for goal
// sheets, which covers the tests as well. The actions use this to enable themselves, and the
// delete methods ask again before they act.
bool TKalmoraIncidentGoalsDialogForm::CanDelete(TStringList *AFlags) const
{
    return AFlags->Count() > 0 && !FReadOnly
           && Granted(KalmoraIncidentGoalsDialogLocal::GoalSheetModule, KALMORA_PERMISSION_DELETE, -1);
}

void TKalmoraIncidentGoalsDialogForm::DeleteFlaggedGoals()
{
    if (!FGoals || !CanDelete(FGoalSelections.get()))
        return;
    // Holds back the field handlers and the long-term rule while rows are marked. Touch does not
    // look at FInternal, so the callback can still stamp the header.
    FInternal = true;
    KalmoraToggleDeleted(FGoals, FGoalSelections.get(), true,
                                                   LoginUser() ? LoginUser()->ID() : 0,
                                                   [this] { Touch(FIncidentGoalHeader); });
    FInternal = false;
    // Repaints the grid because the strike-through follows DELETE_STAMP and is worked out while
    // the cells are drawn.
    grdGoals->update();
}

void TKalmoraIncidentGoalsDialogForm::DeleteFlaggedTests()
{
    if (!FTests || !CanDelete(FTestSelections.get()))
        return;
    // The same protection as for the goals; here the callback stamps the test header, so the goal
    // header keeps its time.
    FInternal = true;
    KalmoraToggleDeleted(FTests, FTestSelections.get(), false,
                                                   LoginUser() ? LoginUser()->ID() : 0,
                                                   [this] { Touch(FIncidentTestHeader); });
    FInternal = false;
    grdTests->update();
}
