/*
 * Searches the free times of providers, rooms or equipment over a range of dates and lists them to
 * be checked and booked. Setup fills the criteria with defaults and may replace them from a
 * treatment plan's schedule or a waiting list entry, which then start the search themselves;
 * otherwise the Search button checks the criteria and starts it. SearchAvailableTimes queries the
 * server, joins the slots of the answer into start times in FAvailableSchedules and fills the
 * grid, whose row numbers are the indexes of that container. Checked rows also stand in
 * FScheduleSelection, a sorted list of pointers to those times. FUpdating mutes the handlers of
 * the controls while code changes them.
 */
#include "KalmoraAvailableTimesPage.h"

#include "DB.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "FieldValue.h"
#include "Finally.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "KalmoraUtils.h"
#include "StringList.h"
#include "Variants.h"
#include "Calendar/OrbelCalendars.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraAvailableTimesPageLocal {

// Schedule answers the resources, opening hours, free times and treatment plan schedules;
// Operation answers the two waiting list queries.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int FinderModuleID = KalmoraActionRights::FindAppointments;
const QColor CheckedColor(0xE5, 0xE9, 0xF0);

// These are the grid's column numbers. FillFoundTimes counts its four texts up from
// colAvailableDate and SetRowChecked colours up to colLocation, so a new column has to be added
// there as well.
enum TTimeColumn { colCheck, colAvailableDate, colAvailableTime, colAvailableResource, colLocation };
enum TDayColumn { colDayOfWeek, colStartTime, colEndTime };

// Null for a cell without a combo. After BuildDayOfWeekGrid both time columns have one in each of
// the seven rows.
QComboBox *DayCombo(QTableWidget *AGrid, int ARow, int AColumn)
{
    return qobject_cast<QComboBox *>(AGrid->cellWidget(ARow, AColumn));
}

void SetComboMinute(QComboBox *ACombo, int AMinute)
{
    if (!ACombo)
        return;
    // Zero or less means no time and selects the empty entry, which has to stay at index 0.
    if (AMinute <= 0) {
        ACombo->setCurrentIndex(0);
        return;
    }
    int index = ACombo->findData(AMinute);
    if (index < 0) {
        // A time off the slot list is kept, in its place among the others.
        index = 1;
        // The search starts at 1 to leave the empty entry first. With slots 480, 495 and 510,
        // minute 500 passes the first two and is inserted at index 3, before 510. A combo that
        // holds just the empty entry gets it at index 1.
        while (index < ACombo->count() && ACombo->itemData(index).toInt() < AMinute)
            ++index;
        ACombo->insertItem(index, FieldFormat::DisplayMinuteOfDay(AMinute), AMinute);
    }
    ACombo->setCurrentIndex(index);
}

} // namespace KalmoraAvailableTimesPageLocal

TKalmoraAvailableTimesPage::TKalmoraAvailableTimesPage(QWidget *AParent)
    : QWidget(AParent)
    , FScheduleSelection(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("tsAvailableTimes"));
    // The list sorts by the text of SortKey, which is what puts the bookings in order of location,
    // ordinal, day and time.
    FScheduleSelection->SetSorted(true);
    // Two resources can give the same key for the same moment. Without this setting the second one
    // would be left out of the selection although its row is checked.
    FScheduleSelection->SetDuplicates(dupAccept);
    FScheduleSelection->SetCaseSensitive(true);
    BuildControls();
}

TKalmoraAvailableTimesPage::~TKalmoraAvailableTimesPage() = default;

// Looked up at each use: the finder may place the page after setting it up.
TKalmoraModuleForm *TKalmoraAvailableTimesPage::Form()
{
    // The form given to Setup wins, then the nearest module form among the parents. The answer
    // from the parents is not stored, so a page moved later finds its new form.
    if (FForm)
        return FForm;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TKalmoraModuleForm *>(w))
            return form;
    // With no form around, the page makes one, once, and owns it. It gives way as soon as a parent
    // form is found.
    if (!FOwnForm)
        FOwnForm = std::make_unique<TKalmoraModuleForm>();
    return FOwnForm.get();
}

void TKalmoraAvailableTimesPage::BuildControls()
{
    using namespace KalmoraAvailableTimesPageLocal;
    auto *root = new QHBoxLayout(this);

    // Left: what to search.
    auto *criteria = new QGridLayout;
    root->addLayout(criteria, 0);
    // The builders take this row by reference and move it on, so the order of the calls is the
    // order on screen.
    int row = 0;
    BuildResourceCriteria(criteria, row);
    BuildDateCriteria(criteria, row);
    // Has to run before the next line, which places the grid it creates.
    BuildDayOfWeekGrid();
    criteria->addWidget(grdDayOfWeek, row++, 0, 1, 4);
    chkShowAllAvailableOnly = Named(new QCheckBox(QStringLiteral("Only show when all appointments are available")),
                                    "chkShowAllAvailableOnly");
    // This box also decides the kind of search: checked gives weekly times, booked as series;
    // unchecked gives times on single dates.
    chkShowAllAvailableOnly->setChecked(true);
    criteria->addWidget(chkShowAllAvailableOnly, row++, 0, 1, 4);
    btnSearchTimes = Named(new QPushButton(QStringLiteral("Search")), "btnSearchTimes");
    criteria->addWidget(btnSearchTimes, row++, 3);
    criteria->setRowStretch(row, 1);

    // Right: what was found.
    auto *results = new QVBoxLayout;
    root->addLayout(results, 1);
    BuildResults(results);
    // Needs the grid and both actions built. With no rows yet it disables the two arrows.
    UpdateDateActions();
    // Connected last: FUpdating is not set during the building, so earlier connections would run
    // handlers while controls are still missing.
    ConnectControls();
}

void TKalmoraAvailableTimesPage::BuildResourceCriteria(QGridLayout *ACriteria, int &ARow)
{
    using namespace KalmoraAvailableTimesPageLocal;
    ACriteria->addWidget(new QLabel(QStringLiteral("  Location(s) to book")), ARow++, 0, 1, 4);
    lstLocations = Named(new QListWidget, "lstLocations");
    lstLocations->setMaximumHeight(90);
    ACriteria->addWidget(lstLocations, ARow++, 0, 1, 4);
    cbxResourceType = Named(new QComboBox, "cbxResourceType");
    // The letters go to the server as ResType and are compared in the code; the captions are free
    // to change. Providers has to stay first, because FillDefaults and UseOneLocation select index
    // 0 and then load type "P".
    cbxResourceType->addItem(QStringLiteral("Providers"), QStringLiteral("P"));
    cbxResourceType->addItem(QStringLiteral("Rooms"), QStringLiteral("R"));
    cbxResourceType->addItem(QStringLiteral("Equipments"), QStringLiteral("E"));
    ACriteria->addWidget(cbxResourceType, ARow, 0, 1, 2);
    cbxResourceAndOr = Named(new QComboBox, "cbxResourceAndOr");
    // The value 1 becomes "Y" in the AllAvailable parameter of the search, 0 becomes "N".
    cbxResourceAndOr->addItem(QStringLiteral("Either resource is available"), 0);
    cbxResourceAndOr->addItem(QStringLiteral("ALL resources are available"), 1);
    ACriteria->addWidget(cbxResourceAndOr, ARow++, 2, 1, 2);
    lstResources = Named(new QListWidget, "lstResources");
    lstResources->setMaximumHeight(110);
    ACriteria->addWidget(lstResources, ARow++, 0, 1, 4);
}

void TKalmoraAvailableTimesPage::BuildDateCriteria(QGridLayout *ACriteria, int &ARow)
{
    using namespace KalmoraAvailableTimesPageLocal;
    edtDuration = Named(new QSpinBox, "edtDuration");
    // A quarter of an hour up to a whole day. LoadLocationResources replaces the lower limit and
    // the step with the location's own interval.
    edtDuration->setRange(15, 1440);
    edtDuration->setSingleStep(15);
    KalmoraAddCaptionedRow(ACriteria, ARow, 0, QStringLiteral("with a duration of at least"), edtDuration);
    ACriteria->addWidget(new QLabel(QStringLiteral("minutes, for")), ARow, 2);
    cbxFeeCodes = Named(new QComboBox, "cbxFeeCodes");
    // A long fee name widens its drop-down, not the search side: the found
    // times keep the room they need.
    cbxFeeCodes->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxFeeCodes->setMinimumContentsLength(24);
    KalmoraAddCaptionedRow(ACriteria, ++ARow, 0, QStringLiteral("fee"), cbxFeeCodes, 3);
    ++ARow;
    edtAvailableStarting = Named(new QDateEdit, "edtAvailableStarting");
    KalmoraAddCaptionedRow(ACriteria, ARow++, 0, QStringLiteral("starting on"), edtAvailableStarting, 2);
    rbxAvailableWithIn = Named(new QRadioButton(QStringLiteral("within")), "rbxAvailableWithIn");
    edtAvailableWithIn = Named(new QLineEdit, "edtAvailableWithIn");
    cbxAvailableWithIn = Named(new QComboBox, "cbxAvailableWithIn");
    // The letters are the units AskedRangeEnd tells apart; FillDefaults looks up "W" among them.
    for (const auto &[caption, value] : {std::pair{"days", "D"}, {"weeks", "W"}, {"months", "M"}, {"years", "Y"}})
        cbxAvailableWithIn->addItem(QLatin1String(caption), QLatin1String(value));
    ACriteria->addWidget(rbxAvailableWithIn, ARow, 0);
    ACriteria->addWidget(edtAvailableWithIn, ARow, 1);
    ACriteria->addWidget(cbxAvailableWithIn, ARow++, 2);
    rbxAvailableEnding = Named(new QRadioButton(QStringLiteral("ending on")), "rbxAvailableEnding");
    edtAvailableEnding = Named(new QDateEdit, "edtAvailableEnding");
    ACriteria->addWidget(rbxAvailableEnding, ARow, 0);
    ACriteria->addWidget(edtAvailableEnding, ARow++, 1, 1, 2);
    for (QDateEdit *e : {edtAvailableStarting, edtAvailableEnding}) {
        // The lowest date reads as "no date": the field shows empty.
        e->setCalendarPopup(true);
        e->setMinimumDate(QDate(1900, 1, 1));
        e->setSpecialValueText(QStringLiteral(" "));
        e->setDisplayFormat(DateEditDisplayFormat());
    }
}

void TKalmoraAvailableTimesPage::BuildDayOfWeekGrid()
{
    using namespace KalmoraAvailableTimesPageLocal;
    grdDayOfWeek = Named(new QTableWidget(7, 3), "grdDayOfWeek");
    grdDayOfWeek->setHorizontalHeaderLabels({QStringLiteral("Day of the Week"), QStringLiteral("Start Time"),
                                             QStringLiteral("End Time")});
    grdDayOfWeek->verticalHeader()->hide();
    grdDayOfWeek->horizontalHeader()->setStretchLastSection(true);
    // The day names and their caption are never cut.
    grdDayOfWeek->horizontalHeader()->setSectionResizeMode(colDayOfWeek, QHeaderView::ResizeToContents);
    // Row 0 is Monday and row 6 Sunday. The day names in LoadLocationResources and
    // QueryAvailableTimes follow the same order, and day numbers 1 to 7 from the server map to row
    // day - 1.
    static const char *const days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int r = 0; r < 7; ++r) {
        auto *day = new QTableWidgetItem(QLatin1String(days[r]));
        day->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        day->setData(Qt::UserRole, QStringLiteral("N")); // the hidden "available" cell
        grdDayOfWeek->setItem(r, colDayOfWeek, day);
        for (int c : {colStartTime, colEndTime}) {
            auto *combo = new QComboBox;
            // The empty entry worth 0 minutes stands for no time. SetComboMinute selects it by its
            // index 0.
            combo->addItem(QString(), 0);
            grdDayOfWeek->setCellWidget(r, c, combo);
        }
    }
    grdDayOfWeek->setMinimumHeight(230);
}

void TKalmoraAvailableTimesPage::BuildResults(QVBoxLayout *AResults)
{
    using namespace KalmoraAvailableTimesPageLocal;
    tbrAvailableTimes = new QToolBar;
    tbrAvailableTimes->setObjectName(QStringLiteral("tbrAvailableTimes"));
    actPreviousDate = tbrAvailableTimes->addAction(QStringLiteral("<"));
    actPreviousDate->setObjectName(QStringLiteral("actPreviousDate"));
    actPreviousDate->setToolTip(QStringLiteral("Previous Date"));
    actNextDate = tbrAvailableTimes->addAction(QStringLiteral(">"));
    actNextDate->setObjectName(QStringLiteral("actNextDate"));
    actNextDate->setToolTip(QStringLiteral("Next Date"));
    AResults->addWidget(tbrAvailableTimes);
    grdAvailableTimes = Named(new QTableWidget(0, 5), "grdAvailableTimes");
    grdAvailableTimes->setHorizontalHeaderLabels({QString(), QStringLiteral("Date"), QStringLiteral("Time"),
                                                  QStringLiteral("Resource(s)"), QStringLiteral("Location")});
    grdAvailableTimes->verticalHeader()->hide();
    grdAvailableTimes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAvailableTimes->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops typing into the cells; the check boxes of the first column still answer a click.
    grdAvailableTimes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAvailableTimes->setColumnWidth(colCheck, 24);
    grdAvailableTimes->horizontalHeader()->setStretchLastSection(true);
    // A time reads whole ("10:00 AM"), whatever the time format.
    grdAvailableTimes->horizontalHeader()->setSectionResizeMode(colAvailableTime, QHeaderView::ResizeToContents);
    AResults->addWidget(grdAvailableTimes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSchedule = Named(new QPushButton(QStringLiteral("Schedule...")), "btnSchedule");
    btnBlock = Named(new QPushButton(QStringLiteral("Block...")), "btnBlock");
    btnAvailableClose = Named(new QPushButton(QStringLiteral("Close")), "btnAvailableClose");
    for (QPushButton *b : {btnSchedule, btnBlock, btnAvailableClose})
        buttons->addWidget(b);
    AResults->addLayout(buttons);
    // Nothing can be booked before a search has found rows; SetSearchButtons then decides.
    btnSchedule->setEnabled(false);
    btnBlock->setEnabled(false);
}

void TKalmoraAvailableTimesPage::ConnectControls()
{
    using namespace KalmoraAvailableTimesPageLocal;
    connect(btnSearchTimes, &QPushButton::clicked, this, [this] { btnSearchTimesClick(); });
    connect(btnSchedule, &QPushButton::clicked, this, [this] { btnScheduleClick(); });
    connect(btnBlock, &QPushButton::clicked, this, [this] { btnBlockClick(); });
    connect(btnAvailableClose, &QPushButton::clicked, this, &TKalmoraAvailableTimesPage::CloseRequested);
    connect(actPreviousDate, &QAction::triggered, this, [this] { actPreviousDateExecute(); });
    connect(actNextDate, &QAction::triggered, this, [this] { actNextDateExecute(); });
    // itemChanged also fires when code ticks a line, so the handler runs just outside FUpdating.
    // lstLocationsClickCheck unticks other lines itself and would otherwise call itself again.
    connect(lstLocations, &QListWidget::itemChanged, this, [this](QListWidgetItem *AItem) {
        if (!FUpdating) {
            // Ticking a box need not select its line, but lstLocationsClickCheck recognises the
            // location to keep by its being both selected and ticked.
            lstLocations->setCurrentItem(AItem);
            lstLocationsClickCheck();
        }
    });
    connect(cbxResourceType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            LoadLocationResources(cbxResourceType->currentData().toString(), -1);
    });
    // The other columns also fire this when their text or background is set. SetRowChecked writes
    // the check state back under FUpdating, so the signal does not return here.
    connect(grdAvailableTimes, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *AItem) {
        if (!FUpdating && AItem->column() == colCheck) {
            HideHint();
            SetRowChecked(AItem->row(), AItem->checkState() == Qt::Checked);
        }
    });
    connect(grdAvailableTimes, &QTableWidget::currentCellChanged, this,
            [this](int ARow, int, int, int) { CurrentRowChanged(ARow); });
    // A range typed or chosen picks its kind.
    connect(edtAvailableWithIn, &QLineEdit::textEdited, this, [this] {
        rbxAvailableWithIn->setChecked(true);
        HideHint();
    });
    connect(cbxAvailableWithIn, &QComboBox::activated, this, [this] {
        rbxAvailableWithIn->setChecked(true);
        HideHint();
    });
    // dateChanged also fires when code sets the date, unlike textEdited and activated above.
    // Without the test, FillDefaults and SetEnding would have the choice of range changed by their
    // own setDate.
    connect(edtAvailableEnding, &QDateEdit::dateChanged, this, [this] {
        if (!FUpdating)
            rbxAvailableEnding->setChecked(true);
        HideHint();
    });
}

void TKalmoraAvailableTimesPage::Setup(const TKalmoraAvailableTimesContext &AContext)
{
    using namespace KalmoraAvailableTimesPageLocal;
    FContext = AContext;
    // A context without a form keeps the one of an earlier Setup.
    if (AContext.Form)
        FForm = AContext.Form;
    TKalmoraModuleForm *form = Form();
    // The defaults come first, as the two loaders replace just the criteria their record knows.
    // With both IDs set, the treatment plan's schedule is used and the waiting list entry is not
    // read.
    FillDefaults(form);
    if (FContext.TreatmentPlanScheduleID > 0)
        LoadTreatmentPlanSchedule(FContext.TreatmentPlanScheduleID);
    else if (FContext.WaitingListID > 0)
        LoadWaitingList(FContext.WaitingListID);
}

void TKalmoraAvailableTimesPage::FillDefaults(TKalmoraModuleForm *form)
{
    using namespace KalmoraAvailableTimesPageLocal;
    FUpdating = true;
    // Resets the flag on each way out, an exception included; left set, it would mute the page's
    // handlers for good.
    TFinally done{[this] { FUpdating = false; }};
    const QDate tomorrow = QDate::currentDate().addDays(1);
    edtAvailableStarting->setDate(tomorrow);
    edtAvailableEnding->setDate(tomorrow);
    rbxAvailableWithIn->setChecked(true);
    edtAvailableWithIn->setText(QStringLiteral("1"));
    cbxAvailableWithIn->setCurrentIndex(cbxAvailableWithIn->findData(QStringLiteral("W")));
    cbxResourceType->setCurrentIndex(0);
    cbxFeeCodes->clear();
    cbxFeeCodes->addItem(QStringLiteral("Any"), -1);
    // Each line reads "name=ID" and is cut at its last "=", so a name may contain one: "A=B=12"
    // gives the name "A=B" and the ID 12. The locations and the time slots are cut the same way.
    for (const QString &line : VarToLines(form->LookUpFees(-1, true)))
        cbxFeeCodes->addItem(line.section(QLatin1Char('='), 0, -2), line.section(QLatin1Char('='), -1).toInt());
    cbxFeeCodes->setCurrentIndex(0);
    if (TKalmoraUser *user = form->LoginUser(); user && user->Settings())
        FDefaultToAllOperatingHours = user->Settings()->ScheduleDefaultToAllOperatingHours();

    // The caller's location is ticked, or else the one the user is logged in at. If neither is in
    // the list, no line is ticked and the resources stay empty until the user ticks one.
    int location = FContext.LocationID;
    if (location < 1 && form->LoginUser())
        location = form->LoginUser()->LoginLocationID();
    lstLocations->clear();
    for (const QString &line : VarToLines(VarToStr(form->CallFunc(QLatin1String(KalmoraServiceNames::Lookup),
                                                             QStringLiteral("UserLocations"), {FinderModuleID})))) {
        auto *item = new QListWidgetItem(line.section(QLatin1Char('='), 0, -2), lstLocations);
        const int id = line.section(QLatin1Char('='), -1).toInt();
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(id == location ? Qt::Checked : Qt::Unchecked);
        if (id == location)
            lstLocations->setCurrentItem(item);
    }
    // Called directly, because the handlers that would load the resources are muted here. It reads
    // the ticks, so the location list has to be filled first.
    LoadLocationResources(QStringLiteral("P"), -1);
}

// ---------------------------------------------------------------------------
// Locations, resources and the weekday hours

// The IDs of a list's ticked lines, comma-separated.
QString TKalmoraAvailableTimesPage::CheckedIDs(const QListWidget *AList)
{
    QStringList ids;
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->checkState() == Qt::Checked)
            ids << QString::number(AList->item(i)->data(Qt::UserRole).toInt());
    // No ticks give an empty text. LoadLocationResources counts the commas to learn how many
    // locations there are, so the separator may not change.
    return ids.join(QLatin1Char(','));
}

QString TKalmoraAvailableTimesPage::CheckedLocationIDs() const
{
    return CheckedIDs(lstLocations);
}

QString TKalmoraAvailableTimesPage::CheckedResourceIDs() const
{
    return CheckedIDs(lstResources);
}

int TKalmoraAvailableTimesPage::DayStartTime(int ARow) const
{
    QComboBox *c = KalmoraAvailableTimesPageLocal::DayCombo(grdDayOfWeek, ARow, KalmoraAvailableTimesPageLocal::colStartTime);
    return c ? c->currentData().toInt() : 0;
}

int TKalmoraAvailableTimesPage::DayEndTime(int ARow) const
{
    QComboBox *c = KalmoraAvailableTimesPageLocal::DayCombo(grdDayOfWeek, ARow, KalmoraAvailableTimesPageLocal::colEndTime);
    return c ? c->currentData().toInt() : 0;
}

// Sets the hours without opening or closing the day; SetDayRow does that. Zeros empty the cells.
void TKalmoraAvailableTimesPage::SetDayTimes(int ARow, int AStart, int AEnd)
{
    using namespace KalmoraAvailableTimesPageLocal;
    SetComboMinute(DayCombo(grdDayOfWeek, ARow, colStartTime), AStart);
    SetComboMinute(DayCombo(grdDayOfWeek, ARow, colEndTime), AEnd);
}

// The answer is kept as "Y" or "N" in the user data of the day's name cell, written by SetDayRow.
// The search sends hours just for days that answer true.
bool TKalmoraAvailableTimesPage::DayAvailable(int ARow) const
{
    QTableWidgetItem *item = grdDayOfWeek->item(ARow, KalmoraAvailableTimesPageLocal::colDayOfWeek);
    return item && YNToBool(item->data(Qt::UserRole).toString());
}

// Only an open day's hours can be changed; closed days read grey.
void TKalmoraAvailableTimesPage::SetDayRow(int ARow, bool AAvailable)
{
    using namespace KalmoraAvailableTimesPageLocal;
    QTableWidgetItem *item = grdDayOfWeek->item(ARow, colDayOfWeek);
    item->setData(Qt::UserRole, BoolToYN(AAvailable));
    item->setForeground(AAvailable ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
    for (int c : {colStartTime, colEndTime})
        if (QComboBox *combo = DayCombo(grdDayOfWeek, ARow, c))
            combo->setEnabled(AAvailable);
}

void TKalmoraAvailableTimesPage::SetTimeItems(const QString &ALines)
{
    using namespace KalmoraAvailableTimesPageLocal;
    FTimeItems = VarToLines(ALines);
    for (int r = 0; r < 7; ++r)
        for (int c : {colStartTime, colEndTime}) {
            QComboBox *combo = DayCombo(grdDayOfWeek, r, c);
            // The chosen time survives the new slot list: if the list lacks it, SetComboMinute
            // inserts it again. A start of 550 therefore stays when the new slots are 540 and 555.
            const int keep = combo->currentData().toInt();
            combo->clear();
            combo->addItem(QString(), 0);
            for (const QString &line : FTimeItems)
                combo->addItem(line.section(QLatin1Char('='), 0, -2), line.section(QLatin1Char('='), -1).toInt());
            SetComboMinute(combo, keep);
        }
}

// Reloads what depends on the ticked locations: the list of resources, then the opening hours, the
// time slots and the duration's step. Callers that want their own duration or hours have to set
// them afterwards. Resources come back unticked unless ResourceID names one.
void TKalmoraAvailableTimesPage::LoadLocationResources(const QString &ResType, int ResourceID)
{
    using namespace KalmoraAvailableTimesPageLocal;
    TKalmoraModuleForm *form = Form();
    // Cleared before the query, so that a failed one leaves an empty list, which the search
    // refuses, and not the resources of other locations.
    lstResources->clear();
    const QString ids = CheckedLocationIDs();
    // One more than the commas: "3,7,9" has two and means three locations.
    const int checkedLocations = ids.isEmpty() ? 0 : int(ids.count(QLatin1Char(',')) + 1);
    std::unique_ptr<TDataSet> ds(form->OpenQuery(Schedule, QStringLiteral("LOCATION_RESOURCES"),
                                                 {QStringLiteral("Locations"), QStringLiteral("ResType")}, {ids, ResType}));
    if (!ds)
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QString text = FieldValue::Text(ds.get(), "DESCRIPTION");
        const QString location = FieldValue::Text(ds.get(), "LOCATION_NAME");
        // With a single location its name would repeat on each line, so it is added just when
        // several are ticked, to tell resources of the same name apart.
        if (!location.isEmpty() && checkedLocations > 1)
            text += QStringLiteral(" (") + location + QLatin1Char(')');
        auto *item = new QListWidgetItem(text, lstResources);
        const int id = FieldValue::Integer(ds.get(), "ID");
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ResourceID > 0 && id == ResourceID ? Qt::Checked : Qt::Unchecked);
    }
    // All days start closed; the days found open are opened at the end. The early returns below
    // thus leave a closed week.
    for (int r = 0; r < 7; ++r)
        SetDayRow(r, false);
    const auto emptyCells = [this] {
        for (int r = 0; r < 7; ++r)
            SetDayTimes(r, 0, 0);
    };
    if (checkedLocations == 0) {
        emptyCells();
        return;
    }
    std::unique_ptr<TDataSet> hours(form->OpenQuery(Schedule, QStringLiteral("LocationSchedules"), {ids}));
    if (!hours)
        return;
    // Used when the query has no row: quarter hours from minute 480, 8:00 AM. The end of 0 is
    // replaced further down.
    int interval = 15, start = 480, end = 0;
    bool open[7] = {};
    hours->First();
    // Hours, interval and open days come from the first row alone, also when several locations are
    // ticked.
    if (!hours->Eof()) {
        // An interval below 1 becomes 15 here, because the calculation of the end below divides by
        // it.
        interval = FieldValue::Integer(hours.get(), "APPOINTMENT_LABEL_INTERVAL");
        if (interval < 1)
            interval = 15;
        start = FieldValue::Integer(hours.get(), "START_TIME");
        end = FieldValue::Integer(hours.get(), "END_TIME");
        static const char *const days[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
        for (int d = 0; d < 7; ++d)
            open[d] = FieldValue::Text(hours.get(), days[d]) == QLatin1String("Y");
    }
    // A missing end, or one not after the start, becomes the last whole interval of the day: 1440
    // for an interval of 15, and 1400 for one of 50, since 28 intervals fit.
    if (end < 1 || end <= start)
        end = (1440 / interval) * interval;
    // Without resources there is nothing to search, so the hours are emptied and the days stay
    // closed.
    if (lstResources->count() == 0) {
        emptyCells();
        return;
    }
    SetTimeItems(BuildTimeSlotList(start, end, interval));
    // The minimum has to come before the value, or an interval below the old minimum would be
    // raised to it.
    edtDuration->setMinimum(interval);
    edtDuration->setSingleStep(interval);
    edtDuration->setValue(interval);
    for (int r = 0; r < 7; ++r) {
        SetDayRow(r, open[r]);
        // A closed day loses the hours it had before; an open one keeps them, as SetTimeItems
        // carried them over.
        if (!open[r]) {
            SetDayTimes(r, 0, 0);
            continue;
        }
        // With this setting an open day gets the full opening hours where it has none and is cut
        // to them where it exceeds them. For 480 to 1020 at 15 minutes an empty day becomes 480 to
        // 1005, the start of the last slot. Without the setting empty cells stay empty.
        if (FDefaultToAllOperatingHours) {
            int from = DayStartTime(r), to = DayEndTime(r);
            if (from < start)
                from = start;
            if (to == 0 || to > end)
                to = end - interval;
            SetDayTimes(r, from, to);
        }
    }
}

void TKalmoraAvailableTimesPage::lstLocationsClickCheck()
{
    const TKalmoraGlobalSettings *settings = KalmoraCustomResources ? KalmoraCustomResources->GlobalSettings() : nullptr;
    FUpdating = true;
    TFinally done{[this] { FUpdating = false; }};
    // Without the setting, or without settings at all, one location can be ticked at a time.
    if (!settings || !settings->ScheduleAllowAllLocations()) {
        QListWidgetItem *keep = nullptr;
        // Looks for the line just ticked, which the handler has made current. When the user has
        // unticked it there is no such line, and the other ticks stay as they are.
        for (int i = 0; i < lstLocations->count() && !keep; ++i)
            if (lstLocations->item(i)->isSelected() && lstLocations->item(i)->checkState() == Qt::Checked)
                keep = lstLocations->item(i);
        if (keep)
            for (int i = 0; i < lstLocations->count(); ++i)
                if (lstLocations->item(i) != keep)
                    lstLocations->item(i)->setCheckState(Qt::Unchecked);
    }
    if (cbxResourceType->currentIndex() < 0)
        cbxResourceType->setCurrentIndex(0);
    // Loaded once at the end, after the ticks are final, because the muted handlers do not do it
    // for each line that changes.
    LoadLocationResources(cbxResourceType->currentData().toString(), -1);
}

// ---------------------------------------------------------------------------
// Search

void TKalmoraAvailableTimesPage::ShowHint(QWidget *AControl, const QString &AMessage)
{
    // Message and control are kept even when no hint can be shown because the global resources are
    // missing.
    FLastHint = AMessage;
    FLastHintControl = AControl;
    if (AControl)
        AControl->setFocus();
    if (KalmoraGlobalResources && AControl)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}

void TKalmoraAvailableTimesPage::HideHint()
{
    FLastHint.clear();
    FLastHintControl = nullptr;
}

// The end of the range asked for, cut to a year after its start: the server
// walks no further, and a weekly series booked from the search must end where
// its times were found free.
QDate TKalmoraAvailableTimesPage::RangeEnd(const QDate &AStart) const
{
    // A start of 1 March with "2 years" gives 1 March of the next year, not of the one after. An
    // invalid start cannot be compared, and the asked end is returned as it is.
    const QDate end = AskedRangeEnd(AStart);
    return AStart.isValid() && end > AStart.addYears(1) ? AStart.addYears(1) : end;
}

QDate TKalmoraAvailableTimesPage::AskedRangeEnd(const QDate &AStart) const
{
    if (rbxAvailableWithIn->isChecked()) {
        bool ok = false;
        // Text that is not a number counts as 1. The Search button refuses an empty field, but
        // other text gets this far.
        int n = edtAvailableWithIn->text().trimmed().toInt(&ok);
        if (!ok)
            n = 1;
        const QString unit = cbxAvailableWithIn->currentData().toString();
        // The number is scaled by the unit: 2 with "W" adds 14 days, and 2 with "Y" adds 24
        // months. Days are the fallback, also when no unit is chosen.
        if (unit == QLatin1String("W"))
            return AStart.addDays(7 * n);
        if (unit == QLatin1String("M"))
            return AStart.addMonths(n);
        if (unit == QLatin1String("Y"))
            return AStart.addMonths(12 * n);
        return AStart.addDays(n);
    }
    if (rbxAvailableEnding->isChecked()) {
        const QDate end = edtAvailableEnding->date();
        return end > edtAvailableEnding->minimumDate() ? end : QDate::currentDate();
    }
    // With neither range chosen the search covers the start day alone.
    return AStart;
}

void TKalmoraAvailableTimesPage::SetSearchButtons(bool ASearching)
{
    const bool rows = grdAvailableTimes->rowCount() > 0;
    btnSearchTimes->setEnabled(!ASearching);
    btnSchedule->setEnabled(!ASearching && rows);
    // Blocking is kept out while the page works for a treatment plan's schedule or a waiting list
    // entry, where an appointment is to be booked.
    btnBlock->setEnabled(!ASearching && rows && FContext.TreatmentPlanScheduleID <= 0 && FContext.WaitingListID <= 0);
}

// The checks run from the top and stop at the first gap, with the focus put on the control to be
// filled. None of them changes the results, so the last search stays on screen until the criteria
// are complete.
void TKalmoraAvailableTimesPage::btnSearchTimesClick()
{
    HideHint();
    if (cbxResourceType->currentData().toString().isEmpty())
        return ShowHint(cbxResourceType, QStringLiteral("Resource type is missing."));
    const QString locations = CheckedLocationIDs();
    if (locations.isEmpty())
        return ShowHint(lstLocations, QStringLiteral("Location is missing."));
    if (lstResources->count() == 0)
        return ShowHint(lstResources, QStringLiteral("Resource is missing."));
    if (edtDuration->cleanText().trimmed().isEmpty())
        return ShowHint(edtDuration, QStringLiteral("Duration is missing."));
    if (cbxFeeCodes->currentIndex() < 0)
        return ShowHint(cbxFeeCodes, QStringLiteral("Fee code is missing."));
    if (edtAvailableStarting->date() <= edtAvailableStarting->minimumDate())
        return ShowHint(edtAvailableStarting, QStringLiteral("Start date is missing."));
    if (rbxAvailableWithIn->isChecked() && edtAvailableWithIn->text().trimmed().isEmpty())
        return ShowHint(edtAvailableWithIn, QStringLiteral("Within range is missing."));
    if (rbxAvailableWithIn->isChecked() && cbxAvailableWithIn->currentIndex() < 0)
        return ShowHint(cbxAvailableWithIn, QStringLiteral("Within range option is required."));
    if (rbxAvailableEnding->isChecked() && edtAvailableEnding->date() <= edtAvailableEnding->minimumDate())
        return ShowHint(edtAvailableEnding, QStringLiteral("End date is missing."));

    const QDate start = edtAvailableStarting->date();
    const QDate end = RangeEnd(start);
    const int duration = edtDuration->value();
    // The buttons are locked during the search, and the TFinally unlocks them on each way out. It
    // counts the rows after the search, so the booking buttons follow the new results.
    SetSearchButtons(true);
    TFinally restore{[this] {
        SetSearchButtons(false);
        if (grdAvailableTimes->rowCount() > 0)
            grdAvailableTimes->setFocus();
    }};
    // The end date goes before the start date in this call. Both are QDate, so the compiler would
    // not notice them swapped.
    SearchAvailableTimes(locations, CheckedResourceIDs(), cbxFeeCodes->currentData().toInt(), end, start,
                         duration > 0 ? duration : 15, cbxResourceType->currentData().toString());
}

void TKalmoraAvailableTimesPage::SearchAvailableTimes(const QString &Locations, const QString &Resources, int FeeID,
                                                      const QDate &EndDate, const QDate &StartDate, int Duration,
                                                      const QString &ResType)
{
    using namespace KalmoraAvailableTimesPageLocal;
    const bool providers = ResType == QLatin1String("P");
    // A provider's time is booked at the locations ticked on the left and not at its own, so the
    // column would mislead; room and equipment times are booked where they were found.
    grdAvailableTimes->setColumnHidden(colLocation, providers);
    if (providers)
        grdAvailableTimes->horizontalHeader()->setSectionResizeMode(colAvailableDate, QHeaderView::ResizeToContents);
    else {
        grdAvailableTimes->horizontalHeader()->setSectionResizeMode(colAvailableDate, QHeaderView::Interactive);
        grdAvailableTimes->setColumnWidth(colAvailableDate, 168);
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    FUpdating = true;
    grdAvailableTimes->setUpdatesEnabled(false);
    // Each override cursor has to be taken off once, so this runs for the early return and for
    // exceptions too. It sets FUpdating to false whatever it was before, which is why the two
    // loaders end their own muted block before they search.
    TFinally release{[this] {
        grdAvailableTimes->setUpdatesEnabled(true);
        FUpdating = false;
        QApplication::restoreOverrideCursor();
        UpdateDateActions();
    }};
    // The selection holds plain pointers to the found times, so it is emptied before the times are
    // deleted by the next line.
    FScheduleSelection->Clear();
    FAvailableSchedules.clear();
    FScheduleUniqueDates.clear();
    FScheduleUniqueDateIndex = -1;
    grdAvailableTimes->setRowCount(0);
    const bool weekly = chkShowAllAvailableOnly->isChecked();
    // Set before the query, which reads FSearchedWeekly. Booking and the date groups use these
    // fields instead of the controls, so that changing the criteria afterwards does not change the
    // meaning of the times in the grid.
    FSearchedWeekly = weekly;
    FSearchedResType = ResType;
    FSearchedStart = StartDate;
    FSearchedEnd = EndDate;

    std::unique_ptr<TDataSet> ds(
        QueryAvailableTimes(Locations, Resources, FeeID, EndDate, StartDate, Duration, ResType));
    // The old results are gone by now, so a query without an answer leaves an empty grid.
    if (!ds)
        return;
    if (weekly) {
        grdAvailableTimes->horizontalHeaderItem(colAvailableDate)
            ->setText(QStringLiteral("Date (%1 - %2)").arg(FieldFormat::DisplayDate(StartDate), FieldFormat::DisplayDate(EndDate)));
        CollectWeeklyTimes(ds.get(), ResType);
    } else {
        grdAvailableTimes->horizontalHeaderItem(colAvailableDate)->setText(QStringLiteral("Date"));
        CollectDatedTimes(ds.get(), ResType);
    }

    FillFoundTimes(weekly);
    // The first group is current after a search, which lets the "next" arrow lead to the second.
    // With no groups the index stays -1.
    if (!FScheduleUniqueDates.isEmpty())
        FScheduleUniqueDateIndex = 0;
}

// The server's free times of the resources: the weekday hours of the grid,
// the duration and the fee.
TDataSet *TKalmoraAvailableTimesPage::QueryAvailableTimes(const QString &Locations, const QString &Resources, int FeeID,
                                                          const QDate &EndDate, const QDate &StartDate, int Duration,
                                                          const QString &ResType)
{
    using namespace KalmoraAvailableTimesPageLocal;
    const bool weekly = FSearchedWeekly;
    QStringList params{QStringLiteral("Locations"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                       QStringLiteral("ResType"), QStringLiteral("Resources")};
    // Names and values are two parallel lists, so a parameter added to one needs its value at the
    // same place in the other.
    QVariantList args{Locations, StartDate.startOfDay(), EndDate.startOfDay(), ResType, Resources};
    static const char *const days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int d = 0; d < 7; ++d) {
        // Makes names such as "MondayStartTime" and "MondayEndTime", two for each day, matched by
        // the two values appended below.
        params << QLatin1String(days[d]) + QStringLiteral("StartTime") << QLatin1String(days[d]) + QStringLiteral("EndTime");
        // The cells as they are: 0 for a day not worked and for an empty
        // cell, which leaves the server the resource's own hours that day.
        const bool wanted = DayAvailable(d);
        args << (wanted ? std::max(DayStartTime(d), 0) : 0) << (wanted ? std::max(DayEndTime(d), 0) : 0);
    }
    // Two separate questions: ShowOnlyAllAvailable asks for weekly times, AllAvailable whether all
    // the resources must be free together or any one is enough.
    params << QStringLiteral("Duration") << QStringLiteral("FeeID") << QStringLiteral("ShowOnlyAllAvailable")
           << QStringLiteral("AllAvailable");
    args << Duration << FeeID << BoolToYN(weekly) << BoolToYN(cbxResourceAndOr->currentData().toInt() > 0);
    // The caller takes over the data set; SearchAvailableTimes holds it in a unique_ptr.
    return Form()->OpenQuery(Schedule, QStringLiteral("RESOURCE_ALLOCATION"), params, args);
}

// One row a found time; the first time of each date (or weekday) heads its
// group and, for a treatment plan's schedule, is checked.
void TKalmoraAvailableTimesPage::FillFoundTimes(bool AWeekly)
{
    using namespace KalmoraAvailableTimesPageLocal;
    // Row n shows FAvailableSchedules[n], and SetRowChecked and CurrentRowChanged rely on that.
    // Sorting the grid or removing a row by itself would check and book the wrong times.
    grdAvailableTimes->setRowCount(int(FAvailableSchedules.size()));
    for (int row = 0; row < int(FAvailableSchedules.size()); ++row) {
        TKalmoraAvailableSchedule *s = FAvailableSchedules[size_t(row)].get();
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Unchecked);
        grdAvailableTimes->setItem(row, colCheck, check);
        const QStringList cells{DayText(*s, QStringLiteral("dddd, mmmm d, yyyy")),
                                FieldFormat::DisplayMinuteOfDay(s->AvailableTime),
                                s->ResourceName, s->LocationName};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grdAvailableTimes->setItem(row, colAvailableDate + c, item);
        }
        // CurrentRowChanged builds the same key to find a row's group, so both places have to
        // change together.
        const QString key = AWeekly ? QString::number(s->DayOfWeek)
                                   : QString::number(qint64(DateToDayNumber(s->AvailableDate)));
        // A group begins wherever the key differs from the last one: keys 1, 1, 3 give groups at
        // rows 0 and 2. A key that returns after another opens a second group.
        if (FScheduleUniqueDates.isEmpty() || FScheduleUniqueDates.last().first != key) {
            FScheduleUniqueDates << qMakePair(key, row);
            // Comes after the row's cells are set, because SetRowChecked colours the cells it
            // finds.
            if (FContext.TreatmentPlanScheduleID > 0) {
                check->setCheckState(Qt::Checked);
                SetRowChecked(row, true);
            }
        }
    }
}

QString TKalmoraAvailableTimesPage::DayText(const TKalmoraAvailableSchedule &ASchedule, const QString &ADateFormat)
{
    static const char *const every[6] = {"Every Monday", "Every Tuesday", "Every Wednesday",
                                         "Every Thursday", "Every Friday", "Every Saturday"};
    // 1 to 6 are Monday to Saturday, a negative number means a dated time, and what is left, 0 or
    // 7, is Sunday. BookTime reads the number the same way when it sets the day flags.
    if (ASchedule.DayOfWeek >= 1 && ASchedule.DayOfWeek <= 6)
        return QLatin1String(every[ASchedule.DayOfWeek - 1]);
    if (ASchedule.DayOfWeek < 0)
        return FieldFormat::FormatDateTime(ADateFormat, ASchedule.AvailableDate.startOfDay());
    return QStringLiteral("Every Sunday");
}

// ---------------------------------------------------------------------------
// Answer rows into start times

void TKalmoraAvailableTimesPage::AddAvailableTime(int LocationID, int ResourceID, int DayOfWeek, const QString &ResType,
                                                  const QString &ResourceName, const QString &LocationName, int Ordinal,
                                                  int Duration, int AvailableTime, const QDate &AvailableDate,
                                                  const QDate &EndDate, const QDate &StartDate)
{
    auto s = std::make_unique<TKalmoraAvailableSchedule>();
    s->LocationID = LocationID;
    s->ResourceID = ResourceID;
    s->DayOfWeek = DayOfWeek;
    s->ResourceType = ResType;
    s->ResourceName = ResourceName;
    s->LocationName = LocationName;
    s->Ordinal = Ordinal;
    s->Duration = Duration;
    s->AvailableTime = AvailableTime;
    s->AvailableDate = AvailableDate;
    s->EndDate = EndDate;
    s->StartDate = StartDate;
    // The container holds pointers, so a time keeps its address while the container grows, and the
    // selection can point to it.
    FAvailableSchedules.push_back(std::move(s));
}

void TKalmoraAvailableTimesPage::CollectDatedTimes(TDataSet *ADataSet, const QString &ResType)
{
    CollectTimes(ADataSet, ResType, false);
}

void TKalmoraAvailableTimesPage::CollectWeeklyTimes(TDataSet *ADataSet, const QString &ResType)
{
    CollectTimes(ADataSet, ResType, true);
}

// A run is a sequence of free slots of one resource at one location on one
// date (weekday) at the run's interval; a run of N slots gives a start time
// at each of its first N - B + 1 slots, B being the slots the duration needs.
void TKalmoraAvailableTimesPage::CollectTimes(TDataSet *ADataSet, const QString &ResType, bool AWeekly)
{
    using namespace KalmoraAvailableTimesPageLocal;
    if (!ADataSet)
        return;
    ADataSet->First();
    if (ADataSet->Eof())
        return;
    // Taken from the first row and used for the whole answer, both to join slots and as the
    // duration of the times.
    const int d = FieldValue::Integer(ADataSet, "DURATION");
    // The run being gathered. Start is the next start time to give out, Last the slot added most
    // recently and Needed the slots one appointment takes.
    struct TRun
    {
        int Location = 0, Resource = 0, Start = 0, Count = 0, Interval = 0, Needed = 1, Last = 0, Ordinal = 0;
        QDate Date;
        int Weekday = 0;
        QString ResourceName, LocationName;
        QDate StartDate, EndDate;
    } run;
    // Gives out the run's start times. With a duration of 60 and slots of 15, four are needed; six
    // free slots from 540 give 540, 555 and 570, and the three slots then left are too few.
    const auto close = [&] {
        // Needed is 1 before the first run and after a slot as long as the duration, whose time
        // has been added already, so there is nothing to give out.
        if (run.Needed < 2)
            return;
        while (run.Count >= run.Needed) {
            AddAvailableTime(run.Location, run.Resource, AWeekly ? run.Weekday : -1, ResType, run.ResourceName,
                             run.LocationName, run.Ordinal, d, run.Start, AWeekly ? QDate() : run.Date, run.EndDate,
                             run.StartDate);
            run.Start += run.Interval;
            --run.Count;
        }
        run.Count = 0;
    };
    for (; !ADataSet->Eof(); ADataSet->Next()) {
        const int interval = FieldValue::Integer(ADataSet, "INTERVAL");
        const int location = FieldValue::Integer(ADataSet, "LOCATION_ID");
        const int resource = FieldValue::Integer(ADataSet, "RESOURCE_ID");
        const int time = FieldValue::Integer(ADataSet, "APPT_TIME");
        const QDate date = FieldValue::Date(ADataSet, "APPT_DATE");
        const int weekday = FieldValue::Integer(ADataSet, "DAY_OF_WEEK");
        if (interval == d) {
            // A slot as long as the duration is a time by itself; the run in
            // progress is closed first so that its times are not lost.
            close();
            AddAvailableTime(location, resource, AWeekly ? weekday : -1, ResType, FieldValue::Text(ADataSet, "RESOURCE_NAME"),
                             FieldValue::Text(ADataSet, "LOCATION_NAME"), FieldValue::Integer(ADataSet, "ORDINAL"), d, time,
                             AWeekly ? QDate() : date, FieldValue::Date(ADataSet, "END_DATE"), FieldValue::Date(ADataSet, "START_DATE"));
            // Interval 0 matches no slot, so the next shorter one starts a new run, and Needed 1
            // makes close do nothing before that.
            run.Interval = 0;
            run.Count = 0;
            run.Needed = 1;
            run.Resource = resource;
            continue;
        }
        // A slot longer than the duration is passed over and leaves the run in progress as it is.
        // An interval of 0 must not get further, because the new run below divides by it.
        if (interval > d || interval <= 0)
            continue;
        // Weekly rows are compared by weekday and dated ones by date. A slot joins the run when it
        // also starts exactly one interval after the last: after 540 and 555, a slot at 585 opens
        // a new run. This relies on the rows of a resource's day arriving in order of time.
        const bool sameDay = AWeekly ? weekday == run.Weekday : date == run.Date;
        // A slot of another interval starts a run of its own: rows of mixed
        // intervals lose no start time.
        if (location == run.Location && resource == run.Resource && sameDay && interval == run.Interval &&
            time - run.Last == run.Interval) {
            ++run.Count;
            run.Last = time;
            continue;
        }
        // Must come before the assignments, since close reads the location, names and dates of the
        // old run.
        close();
        run.Location = location;
        run.Resource = resource;
        run.Ordinal = FieldValue::Integer(ADataSet, "ORDINAL");
        run.Date = date;
        run.Weekday = weekday;
        run.ResourceName = FieldValue::Text(ADataSet, "RESOURCE_NAME");
        run.LocationName = FieldValue::Text(ADataSet, "LOCATION_NAME");
        run.StartDate = FieldValue::Date(ADataSet, "START_DATE");
        run.EndDate = FieldValue::Date(ADataSet, "END_DATE");
        run.Interval = interval;
        run.Needed = d / interval;
        run.Start = time;
        run.Count = 1;
        run.Last = time;
    }
    // The last run has no row after it to close it; without this call its times would be lost.
    close();
}

// ---------------------------------------------------------------------------
// Checked times and date groups

QString TKalmoraAvailableTimesPage::SortKey(const TKalmoraAvailableSchedule &ASchedule, bool AByWeekday)
{
    // A weekly time has no date: its weekday takes the date's place. The
    // year leads, so that a range across the new year books in date order.
    const bool weekday = AByWeekday || ASchedule.DayOfWeek >= 0;
    // Each part is padded to a fixed width, so that comparing the texts compares location,
    // ordinal, day and time in turn: ordinal 2 becomes "000000002" and sorts before "000000010".
    // The time is in 24 hours, so "09:30" comes before "13:00".
    return PadRight(ASchedule.LocationName, QLatin1Char(' '), 256) +
           PadLeft(QString::number(ASchedule.Ordinal), QLatin1Char('0'), 9) +
           (weekday ? PadLeft(QString::number(ASchedule.DayOfWeek), QLatin1Char('0'), 9)
                    : ASchedule.AvailableDate.toString(QStringLiteral("yyyy/MM/dd"))) +
           TimeFromMinutes(ASchedule.AvailableTime).toString(QStringLiteral("hh:mm"));
}

bool TKalmoraAvailableTimesPage::RowChecked(int ARow) const
{
    QTableWidgetItem *item = grdAvailableTimes->item(ARow, KalmoraAvailableTimesPageLocal::colCheck);
    return item && item->checkState() == Qt::Checked;
}

void TKalmoraAvailableTimesPage::SetRowChecked(int ARow, bool AChecked)
{
    using namespace KalmoraAvailableTimesPageLocal;
    if (ARow < 0 || ARow >= int(FAvailableSchedules.size()))
        return;
    TKalmoraAvailableSchedule *s = FAvailableSchedules[size_t(ARow)].get();
    // The former value is put back instead of false, because FillFoundTimes calls this with the
    // flag set and goes on filling rows. Without the flag, setting the check state would call this
    // method again.
    const bool updating = FUpdating;
    FUpdating = true;
    if (QTableWidgetItem *check = grdAvailableTimes->item(ARow, colCheck))
        check->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    FUpdating = updating;
    // Looked up by the object and not by the key, which two times may share. The tests below keep
    // a time from being added twice or removed when it is not there.
    const int at = FScheduleSelection->IndexOfObject(s);
    if (AChecked && at < 0)
        FScheduleSelection->AddObject(SortKey(*s), s);
    else if (!AChecked && at >= 0)
        FScheduleSelection->Delete(at);
    // The empty brush gives an unchecked row its normal background back.
    for (int c = colCheck; c <= colLocation; ++c)
        if (QTableWidgetItem *item = grdAvailableTimes->item(ARow, c))
            item->setBackground(AChecked ? QBrush(CheckedColor) : QBrush());
}

void TKalmoraAvailableTimesPage::UpdateDateActions()
{
    const bool rows = grdAvailableTimes->rowCount() > 0;
    actPreviousDate->setEnabled(PreviousDateEnabled());
    actNextDate->setEnabled(rows && NextDateEnabled());
}

bool TKalmoraAvailableTimesPage::PreviousDateEnabled() const
{
    return grdAvailableTimes->rowCount() > 0 && FScheduleUniqueDateIndex > 0;
}

bool TKalmoraAvailableTimesPage::NextDateEnabled() const
{
    // With three groups the arrow works at index 0 and 1. With none both sides are -1 and the
    // answer is false.
    return grdAvailableTimes->rowCount() > 0 && FScheduleUniqueDateIndex < FScheduleUniqueDates.size() - 1;
}

void TKalmoraAvailableTimesPage::FocusGroup(int AIndex)
{
    if (AIndex < 0 || AIndex >= FScheduleUniqueDates.size())
        return;
    FScheduleUniqueDateIndex = AIndex;
    const int row = FScheduleUniqueDates[AIndex].second;
    // This fires CurrentRowChanged, which looks for the first group with the row's key.
    grdAvailableTimes->setCurrentCell(row, KalmoraAvailableTimesPageLocal::colAvailableDate);
    grdAvailableTimes->scrollToItem(grdAvailableTimes->item(row, KalmoraAvailableTimesPageLocal::colAvailableDate),
                                    QAbstractItemView::PositionAtTop);
    // Set again because CurrentRowChanged may have chosen an earlier group with the same key. The
    // arrows would then count from there, and "next" would lead back to the same group.
    FScheduleUniqueDateIndex = AIndex;
    UpdateDateActions();
}

void TKalmoraAvailableTimesPage::actPreviousDateExecute()
{
    if (PreviousDateEnabled())
        FocusGroup(FScheduleUniqueDateIndex - 1);
}

void TKalmoraAvailableTimesPage::actNextDateExecute()
{
    if (NextDateEnabled())
        FocusGroup(FScheduleUniqueDateIndex + 1);
}

// The group of the current row becomes the current group; weekly times
// follow their weekday, as their groups are keyed.
void TKalmoraAvailableTimesPage::CurrentRowChanged(int ARow)
{
    // While the grid is cleared or filled, rows and times do not match yet. The row is -1 when no
    // cell is current.
    if (FUpdating || ARow < 0 || ARow >= int(FAvailableSchedules.size()))
        return;
    const TKalmoraAvailableSchedule &s = *FAvailableSchedules[size_t(ARow)];
    // Follows the kind of the last search and not the check box, which may have changed since the
    // groups were made.
    const QString key = FSearchedWeekly ? QString::number(s.DayOfWeek)
                                        : QString::number(qint64(DateToDayNumber(s.AvailableDate)));
    for (int i = 0; i < FScheduleUniqueDates.size(); ++i)
        if (FScheduleUniqueDates[i].first == key) {
            FScheduleUniqueDateIndex = i;
            break;
        }
    UpdateDateActions();
}

// ---------------------------------------------------------------------------
// Pre-filled searches

void TKalmoraAvailableTimesPage::SetEnding(const QDate &AExpiry)
{
    // Both loaders call this inside their own muted block, so the former value is put back and not
    // simply false.
    const bool updating = FUpdating;
    FUpdating = true;
    // The other kind of range is emptied, so that the page shows one range: the one ending on this
    // date.
    edtAvailableWithIn->clear();
    cbxAvailableWithIn->setCurrentIndex(-1);
    rbxAvailableEnding->setChecked(true);
    edtAvailableEnding->setDate(AExpiry);
    FUpdating = updating;
}

// Replaces the location list with a single ticked line and loads its providers. FUpdating has to
// be set by the caller; otherwise the changes below would load the resources additional times
// through the handlers.
void TKalmoraAvailableTimesPage::UseOneLocation(int ALocationID, const QString &AName)
{
    lstLocations->clear();
    auto *item = new QListWidgetItem(AName, lstLocations);
    item->setData(Qt::UserRole, ALocationID);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    lstLocations->setCurrentItem(item);
    cbxResourceType->setCurrentIndex(0);
    // Also resets the weekday hours and the duration, so the loaders put in their own values after
    // this call.
    LoadLocationResources(QStringLiteral("P"), -1);
}

void TKalmoraAvailableTimesPage::LoadTreatmentPlanSchedule(int TreatmentPlanScheduleID)
{
    using namespace KalmoraAvailableTimesPageLocal;
    btnBlock->setEnabled(false);
    TKalmoraModuleForm *form = Form();
    std::unique_ptr<TDataSet> ds(form->OpenQuery(Schedule, QStringLiteral("TREATMENTPLANSCHEDULE_DETAIL"),
                                                 {QStringLiteral("TreatmentPlanScheduleID")}, {TreatmentPlanScheduleID}));
    // Without the schedule there is nothing to search for, so the Search button is disabled too.
    if (!ds) {
        btnSearchTimes->setEnabled(false);
        return;
    }
    int location = 0, day = 0, start = 0, end = 0, duration = 0;
    QString locationName;
    QDate expiry;
    QList<QPair<QString, int>> providers;
    QStringList providerIDs;
    // Each row can add a provider; location, day, time, duration and expiry are overwritten each
    // time, so the last row's values count.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        location = FieldValue::Integer(ds.get(), "SERVICELOCATION_ID");
        locationName = FieldValue::Text(ds.get(), "LOCATION");
        if (const int provider = FieldValue::Integer(ds.get(), "PROVIDER_ID"); provider > 0) {
            providers << qMakePair(FieldValue::Text(ds.get(), "PROVIDER"), provider);
            providerIDs << QString::number(provider);
        }
        day = FieldValue::Integer(ds.get(), "DAY_OF_WEEK");
        start = FieldValue::Integer(ds.get(), "DAY_TIME");
        // The search looks at one hour from the planned time: a DAY_TIME of 600 gives 600 to 660.
        end = start + 60;
        duration = FieldValue::Integer(ds.get(), "DURATION");
        expiry = FieldValue::Date(ds.get(), "EXPIRY_DATE");
    }
    // No rows or no location: the page keeps the defaults of FillDefaults and does not search.
    if (location <= 0)
        return;
    {
    // Set for this block alone. SearchAvailableTimes below sets and clears the flag itself and
    // needs the handlers unmuted when it ends.
    FUpdating = true;
    TFinally done{[this] { FUpdating = false; }};
    UseOneLocation(location, locationName);
    // The plan's providers replace the location's and come ticked. If the plan names none, the
    // location's own list stays, unticked.
    if (!providers.isEmpty()) {
        lstResources->clear();
        for (const auto &[name, id] : providers) {
            auto *p = new QListWidgetItem(name, lstResources);
            p->setData(Qt::UserRole, id);
            p->setFlags(p->flags() | Qt::ItemIsUserCheckable);
            p->setCheckState(Qt::Checked);
        }
    }
    // Clears the hours that loading the location filled in, so that the planned day is the one day
    // searched.
    for (int r = 0; r < 7; ++r) {
        SetDayRow(r, false);
        SetDayTimes(r, 0, 0);
    }
    // Day 1 is row 0, Monday, and day 7 row 6, Sunday. Another number leaves the whole week
    // closed.
    if (day >= 1 && day <= 7) {
        SetDayTimes(day - 1, start, end);
        SetDayRow(day - 1, true);
        grdDayOfWeek->setCurrentCell(day - 1, colDayOfWeek);
    }
    if (duration > 0)
        edtDuration->setValue(duration);
    if (expiry.isValid())
        SetEnding(expiry);
    }
    // Searches any fee from tomorrow to the expiry, or to the end of the range on the page when
    // there is none.
    SearchAvailableTimes(QString::number(location), providerIDs.join(QLatin1Char(',')), -1,
                         expiry.isValid() ? expiry : RangeEnd(QDate::currentDate().addDays(1)),
                         QDate::currentDate().addDays(1), duration > 0 ? duration : 15, QStringLiteral("P"));
    // Location and type are fixed by the plan. The resources can be changed just when it names no
    // provider.
    lstLocations->setEnabled(false);
    cbxResourceType->setEnabled(false);
    lstResources->setEnabled(providers.isEmpty());
}

void TKalmoraAvailableTimesPage::LoadWaitingList(int WaitingListID)
{
    using namespace KalmoraAvailableTimesPageLocal;
    btnBlock->setEnabled(false);
    TKalmoraModuleForm *form = Form();
    const QDate tomorrow = QDate::currentDate().addDays(1);
    int location = 0, provider = 0, duration = 15;
    QString locationName, providerName;
    // Used when the entry has no expiry date: a year from tomorrow.
    QDate expiry = tomorrow.addMonths(12);
    {
        std::unique_ptr<TDataSet> ds(form->OpenQuery(Operation, QStringLiteral("WAITLISTING_DETAIL"),
                                                     {QStringLiteral("WaitingListID")}, {WaitingListID}));
        if (ds) {
            ds->First();
            if (!ds->Eof()) {
                location = FieldValue::Integer(ds.get(), "SERVICELOCATION_ID");
                locationName = FieldValue::Text(ds.get(), "LOCATION");
                provider = FieldValue::Integer(ds.get(), "PROVIDER_ID");
                providerName = FieldValue::Text(ds.get(), "PROVIDER");
                duration = FieldValue::Integer(ds.get(), "DURATION");
                if (duration < 1)
                    duration = 15;
                const QDate e = FieldValue::Date(ds.get(), "EXPIRY_DATE");
                // An empty date can also arrive as day number 0 or less; it then keeps the default
                // of a year.
                if (e.isValid() && DateToDayNumber(e) > 0)
                    expiry = e;
            }
        }
    }
    // The search itself does not touch the booking buttons, so this sets btnSchedule by the rows
    // found, on each way out of the method.
    TFinally enableSchedule{[this] { btnSchedule->setEnabled(grdAvailableTimes->rowCount() > 0); }};
    if (location <= 0)
        return;
    {
    FUpdating = true;
    TFinally done{[this] { FUpdating = false; }};
    UseOneLocation(location, locationName);
    // The entry's provider replaces the location's list, ticked. Without one the list stays as
    // loaded and the search below names no resource.
    if (provider > 0) {
        lstResources->clear();
        auto *p = new QListWidgetItem(providerName, lstResources);
        p->setData(Qt::UserRole, provider);
        p->setFlags(p->flags() | Qt::ItemIsUserCheckable);
        p->setCheckState(Qt::Checked);
    }
    for (int r = 0; r < 7; ++r)
        SetDayRow(r, false);
    std::unique_ptr<TDataSet> times(form->OpenQuery(Operation, QStringLiteral("WAITINGLIST_SCHEDULE"),
                                                    {QStringLiteral("WaitingListID")}, {WaitingListID}));
    if (times)
        times->First();
    // An entry without wanted times is not searched: the user sees location and provider filled in
    // and the days closed, and can still change them all.
    if (!times || times->Eof())
        return;
    for (; !times->Eof(); times->Next()) {
        const int day = FieldValue::Integer(times.get(), "DAY_OF_WEEK");
        const int start = FieldValue::Integer(times.get(), "START_TIME");
        const int end = FieldValue::Integer(times.get(), "END_TIME");
        for (int r = 0; r < 7; ++r) {
            // A day below 1 means any day and fills all seven rows; day 3 fills row 2, Wednesday,
            // and no other.
            if (day >= 1 && day != r + 1)
                continue;
            // A missing start or end leaves the cell as it is, which may hold the opening hours
            // put there when the location was loaded.
            if (start > 0)
                SetComboMinute(DayCombo(grdDayOfWeek, r, colStartTime), start);
            if (end > 0)
                SetComboMinute(DayCombo(grdDayOfWeek, r, colEndTime), end);
            SetDayRow(r, true);
            grdDayOfWeek->setCurrentCell(r, colDayOfWeek);
        }
    }
    if (duration > 0)
        edtDuration->setValue(duration);
    SetEnding(expiry);
    // An entry of the waiting list is searched by single dates, not as a weekly series.
    // SearchAvailableTimes reads the box, so it has to be set before the call.
    chkShowAllAvailableOnly->setChecked(false);
    }
    SearchAvailableTimes(QString::number(location), provider > 0 ? QString::number(provider) : QString(), -1, expiry,
                         tomorrow, duration, QStringLiteral("P"));
    // Locked after a search has been made; the earlier returns leave the lists open. Resources
    // stay open when the entry names no provider.
    lstLocations->setEnabled(false);
    cbxResourceType->setEnabled(false);
    lstResources->setEnabled(provider <= 0);
}
