// Filling the appointment book: the rows of the location's day, one column
// per resource and day, and the appointments entered into every cell they
// cover, a second appointment of an occupied slot on a sub-row of its own.
// The appointment rows are walked once, in step with the columns, so the
// server's order (date, resource, start time) is relied on.
#include "Schedule/KalmoraScheduleModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QSet>
#include <QStyle>

namespace KalmoraScheduleGridLocal {

const QString ScheduleService = QLatin1String(KalmoraServiceNames::Schedule);
constexpr int ScheduleModuleID = KalmoraScreens::Schedule;
// Narrowest resource column that still shows a start time and a short name.
constexpr int ReadableColumnWidth = 96;

// Indexed by the WEEK value of a resource row, with 0 as Sunday. AddResourceColumn bounds the
// value to 0..6 before it reads here.
const char *const DayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// An invalid date becomes 0, which EdgeColumnOfDay reads as "no day given", so real days must stay
// above 0.
int DayOf(const QDate &ADate)
{
    return ADate.isValid() ? int(DateToDayNumber(ADate)) : 0;
}

// The fields of an appointment row the walk reads for every row.
struct TWalkFields
{
    // Looked up by name once and then read for each row: the pointers follow the dataset's cursor,
    // so after Next() they give the new row's values. They must not be used after the dataset is
    // gone.
    TField *ResourceID, *GroupID, *Date, *StartTime, *LocationID;
    explicit TWalkFields(TDataSet *ds)
        : ResourceID(ds->FieldByName(QStringLiteral("RESOURCE_ID"))),
          GroupID(ds->FieldByName(QStringLiteral("GROUP_ID"))),
          Date(ds->FieldByName(QStringLiteral("APPOINTMENT_DATE"))),
          StartTime(ds->FieldByName(QStringLiteral("START_TIME"))),
          LocationID(ds->FieldByName(QStringLiteral("LOCATION_ID")))
    {
    }
};

// The fields of a scheduled resource row (one column of the book).
struct TResourceFields
{
    TField *Resource, *Provider, *Date, *Week, *Description, *Start, *End, *Location, *LocationName, *TimeSheet,
        *NoteID, *Note, *ProviderType, *GroupName, *GroupID, *WC, *Token, *Link, *First, *Last;
    explicit TResourceFields(TDataSet *ds);
    // Builds a schedule from the row the dataset stands on. The result is the caller's and keeps
    // no tie to the dataset, which LoadSchedule frees before it fetches the appointments.
    std::unique_ptr<TKalmoraResourceSchedule> Read() const;
};

TResourceFields::TResourceFields(TDataSet *ds)
    : Resource(ds->FieldByName(QStringLiteral("RESOURCE_ID"))),
      Provider(ds->FieldByName(QStringLiteral("PROVIDER_ID"))),
      Date(ds->FieldByName(QStringLiteral("RESOURCE_DATE"))),
      Week(ds->FieldByName(QStringLiteral("WEEK"))),
      Description(ds->FieldByName(QStringLiteral("DESCRIPTION"))),
      Start(ds->FieldByName(QStringLiteral("START_TIME"))),
      End(ds->FieldByName(QStringLiteral("END_TIME"))),
      Location(ds->FieldByName(QStringLiteral("LOCATION_ID"))),
      LocationName(ds->FieldByName(QStringLiteral("LOCATION_NAME"))),
      TimeSheet(ds->FieldByName(QStringLiteral("TIMESHEET_ID"))),
      NoteID(ds->FieldByName(QStringLiteral("SCHEDULINGNOTE_ID"))),
      Note(ds->FieldByName(QStringLiteral("SCHEDULINGNOTE"))),
      ProviderType(ds->FieldByName(QStringLiteral("PROVIDER_TYPE"))),
      GroupName(ds->FieldByName(QStringLiteral("GROUP_NAME"))),
      GroupID(ds->FieldByName(QStringLiteral("GROUP_ID"))),
      WC(ds->FieldByName(QStringLiteral("WC_ID"))),
      Token(ds->FieldByName(QStringLiteral("INSIG_APITOKEN"))),
      Link(ds->FieldByName(QStringLiteral("PROVIDER_VIRTUAL_LINK"))),
      First(ds->FieldByName(QStringLiteral("FIRST_NAME"))),
      Last(ds->FieldByName(QStringLiteral("LAST_NAME")))
{
}

std::unique_ptr<TKalmoraResourceSchedule> TResourceFields::Read() const
{
    auto rs = std::make_unique<TKalmoraResourceSchedule>();
    rs->LocationID = Location->AsInteger();
    rs->ResourceID = Resource->AsInteger();
    rs->ResourceName = Description->AsString();
    rs->ProviderID = Provider->AsInteger();
    rs->ScheduleDate = Date->AsDate();
    rs->StartTime = Start->AsInteger();
    rs->EndTime = End->AsInteger();
    // Times are minutes of the day, and an end of 0 means midnight at the close of the day, so it
    // becomes 1440. Left at 0 it would lie before the start. AddResourceColumns then cuts it to
    // the end of the displayed day.
    if (rs->EndTime == 0)
        rs->EndTime = 1440;
    rs->TimeSheetID = TimeSheet->AsInteger();
    rs->SchedulingNoteID = NoteID->AsInteger();
    rs->SchedulingNote = Note->AsString();
    rs->Group = GroupName->AsString();
    rs->GroupID = GroupID->AsInteger();
    rs->WiredClientStaffID = WC->AsInteger();
    rs->InsigApiToken = Token->AsString();
    rs->VirtualLink = Link->AsString();
    rs->FirstName = First->AsString();
    rs->LastName = Last->AsString();
    return rs;
}

} // namespace KalmoraScheduleGridLocal


// ---------------------------------------------------------------------------
// Cells, rows and columns

TKalmoraTimeSlot *TKalmoraScheduleModuleForm::SlotOf(int ARow) const
{
    // A row's Tag is its index in FTimeSlots, not its row number. Sub-rows carry their parent's
    // Tag, so both give the same slot although the row numbers below them have moved. A missing
    // row or a Tag out of range gives nullptr.
    TKRow *row = grdSchedules->GetRows(ARow);
    if (!row || row->Tag < 0 || row->Tag >= int(FTimeSlots.size()))
        return nullptr;
    return FTimeSlots[size_t(row->Tag)].get();
}

TKalmoraResourceSchedule *TKalmoraScheduleModuleForm::ScheduleOf(int ACol) const
{
    // Column 0 holds the times, so column c belongs to schedule c - 1. This holds as long as each
    // schedule is stored together with exactly one column, in the same order.
    if (ACol < 1 || ACol > int(FResourceSchedules.size()))
        return nullptr;
    return FResourceSchedules[size_t(ACol - 1)].get();
}

TKalmoraAppointment *TKalmoraScheduleModuleForm::AppointmentAt(int ACol, int ARow) const
{
    if (ACol < 1 || ACol >= grdSchedules->Columns()->Count() || !grdSchedules->RowExists(ARow))
        return nullptr;
    // A cell's Tag holds the ID of the appointment covering it, 0 when the cell is free. The cell
    // stores no pointer, so an ID that is no longer loaded simply gives nullptr.
    const int id = grdSchedules->CellStore()->GetCell(ACol, ARow)->Tag;
    return id ? LocateAppointment(id) : nullptr;
}

bool TKalmoraScheduleModuleForm::IsSubRow(int ARow) const
{
    TKRow *row = grdSchedules->GetRows(ARow);
    return row && row->Level() > 0;
}

bool TKalmoraScheduleModuleForm::IsScheduleCell(int ACol, int ARow) const
{
    // The time column passes the range test but is turned down by ScheduleOf, so a true result
    // means that both a resource and a slot exist for the cell.
    return ACol >= 0 && ACol < grdSchedules->Columns()->Count() && grdSchedules->RowExists(ARow) && ScheduleOf(ACol) &&
           SlotOf(ARow);
}

TKalmoraAppointment *TKalmoraScheduleModuleForm::LocateAppointment(int AApptID) const
{
    // The map keeps ownership. The pointer ends with ClearAppointments, or when an appointment
    // with the same ID is loaded again and replaces the object.
    const auto it = FAppointments.find(AApptID);
    return it == FAppointments.end() ? nullptr : it->second.get();
}

void TKalmoraScheduleModuleForm::ClearAppointments()
{
    // The lanes are derived from cell tags and appointments, so they are dropped with them and the
    // flag makes the next ColumnLanes call work them out anew. The cell tags are not touched here;
    // ClearBook removes the rows beforehand.
    FLanes.clear();
    FLanesBuilt = false;
    FTimeSlots.clear();
    FResourceSchedules.clear();
    FAppointments.clear();
}

int TKalmoraScheduleModuleForm::FirstColumnOfDay(int ADay, int ACol) const
{
    return EdgeColumnOfDay(ADay, ACol, -1);
}

int TKalmoraScheduleModuleForm::LastColumnOfDay(int ADay, int ACol) const
{
    return EdgeColumnOfDay(ADay, ACol, 1);
}

// The day's column furthest from ACol towards AStep (-1 left, 1 right);
// without a column, the day's first column seen from the other side.
int TKalmoraScheduleModuleForm::EdgeColumnOfDay(int ADay, int ACol, int AStep) const
{
    // Works from the day, from the column, or from both. With neither there is nothing to search
    // from, and the result is -1.
    const int count = grdSchedules->Columns()->Count();
    if (ADay <= 0 && ACol <= 0)
        return -1;
    auto groupOf = [&](int c) { return grdSchedules->Columns()->GetItem(c)->GroupID(); };
    const auto inside = [count](int c) { return c >= 1 && c < count; };
    // The scan runs against AStep, so its first hit is the edge wanted: for -1 it starts at column
    // 1 and goes right, for 1 it starts at the last column and goes left. A day without columns
    // gives -1.
    if (ACol <= 0) {
        for (int c = AStep < 0 ? 1 : count - 1; inside(c); c -= AStep)
            if (groupOf(c) == ADay)
                return c;
        return -1;
    }
    if (ACol >= count)
        return -1;
    // With a column but no day, the day is the column's own. A column without a group counts as a
    // run of one and is returned as it is.
    if (ADay <= 0)
        ADay = groupOf(ACol);
    if (ADay <= 0)
        return ACol;
    int c = ACol;
    // Stops at the first neighbour of another day, so the columns of one day have to stand next to
    // each other.
    while (inside(c + AStep) && groupOf(c + AStep) == ADay)
        c += AStep;
    return c;
}

void TKalmoraScheduleModuleForm::GetAppointmentRect(int ACol, int ARow, QRect &ARect, int &ALastRow,
                                                    int &AUnbrokenRow, int &AFirstRow, int &AColumn) const
{
    // The results are set before any test, so a cell outside the grid leaves an empty rectangle
    // and -1 in each number. A free cell gives its own rectangle and row.
    ARect = QRect();
    ALastRow = AUnbrokenRow = AFirstRow = AColumn = -1;
    if (ACol < 0 || ACol >= grdSchedules->Columns()->Count() || !grdSchedules->RowExists(ARow))
        return;
    AColumn = ACol;
    AFirstRow = AUnbrokenRow = ALastRow = ARow;
    ARect = grdSchedules->GetCellRect(ACol, ARow);
    TKCells *cells = grdSchedules->CellStore();
    const int id = cells->GetCell(ACol, ARow)->Tag;
    TKalmoraAppointment *appt = id ? LocateAppointment(id) : nullptr;
    if (!appt)
        return;
    // Walks up from ARow to find two starts: AFirstRow is the topmost row with this ID,
    // AUnbrokenRow the top of the run that reaches ARow without another appointment between. With
    // tags 5, 5, 7, 5 in rows 0 to 3 and ARow 3, AFirstRow is 0 and AUnbrokenRow is 3.
    bool otherMet = false;
    for (int r = ARow - 1; r >= 0; --r) {
        const int other = cells->GetCell(ACol, r)->Tag;
        // A free cell ends the search, because the rows an appointment covers have no free cell
        // between them; at most another appointment has been entered over some of them.
        if (!other)
            break;
        if (other == id)
            AFirstRow = r;
        else if (!otherMet) {
            otherMet = true;
            AUnbrokenRow = AFirstRow;
        }
    }
    if (!otherMet)
        AUnbrokenRow = AFirstRow;
    // The last row comes from the end time and not from the tags, since a later appointment may
    // have written its own ID over the lower cells of this one.
    ALastRow = AppointmentLastRow(AFirstRow, *appt);
    // The lane narrows the box to this appointment's share of the column. Without a lane the box
    // spans the full column width from first to last row.
    if (const TKalmoraApptLane *lane = LaneOf(ACol, id))
        ARect = LaneRect(ACol, *lane);
    else
        ARect = grdSchedules->GetCellRect(ACol, AFirstRow).united(grdSchedules->GetCellRect(ACol, ALastRow));
}

int TKalmoraScheduleModuleForm::AppointmentLastRow(int AFirstRow, const TKalmoraAppointment &Appt) const
{
    const int rows = grdSchedules->RowCount();
    // The grid's last row stands when no later slot reaches the end time, as for an appointment
    // that runs past the day.
    int last = rows - 1;
    // Up to the slot the appointment ends in, as its cells were entered: an
    // end between two slot times (9:07 to 9:37) or at the start of the day's
    // first slot matches no slot time and would run the box to the day's end.
    for (int r = AFirstRow + 1; r < rows; ++r) {
        const TKalmoraTimeSlot *slot = SlotOf(r);
        // Sub-rows repeat their parent's time, so they must not end the search; otherwise a
        // zero-length appointment would stop at its own slot's sub-row. With rows at 540, 555 and
        // 570, an appointment from 540 to 570 stops at 570 and its last row is the one of 555.
        if (slot && slot->Time >= Appt.EndTime && !IsSubRow(r)) {
            last = r - 1;
            break;
        }
    }
    if (last < AFirstRow)
        last = AFirstRow;
    // An appointment ending inside a slot with sub-rows covers them too.
    if (grdSchedules->HasChildren(last)) {
        int r = last + 1;
        while (r < rows && IsSubRow(r))
            ++r;
        last = r - 1;
    }
    return last;
}

// ---------------------------------------------------------------------------
// Lanes: overlapping appointments side by side

void TKalmoraScheduleModuleForm::BuildLanes() const
{
    // Fills FLanes in two passes per column: first the rows each appointment occupies, then its
    // place among those it overlaps. The list is indexed by grid column, and entry 0 stays empty
    // for the time column.
    FLanesBuilt = true;
    const int columns = grdSchedules->Columns()->Count();
    const int rows = grdSchedules->RowCount();
    FLanes.assign(size_t(qMax(columns, 0)), {});
    TKCells *cells = grdSchedules->CellStore();
    // For each lane of the current cluster, the last row taken so far.
    std::vector<int> laneEnds;
    for (int c = 1; c < columns; ++c) {
        std::vector<TKalmoraApptLane> &lanes = FLanes[size_t(c)];
        QSet<int> seen;
        for (int r = 0; r < rows; ++r) {
            const int id = cells->GetCell(c, r)->Tag;
            // An appointment is recorded at the first row that carries its ID; the cells below
            // with the same ID add nothing. The rows are read top down, so the lanes come out
            // ordered by top row, which the clustering below depends on.
            if (!id || seen.contains(id))
                continue;
            const TKalmoraAppointment *appt = LocateAppointment(id);
            if (!appt)
                continue;
            seen.insert(id);
            TKalmoraApptLane lane;
            lane.ID = id;
            lane.FirstRow = r;
            lane.TopRow = r;
            // An appointment on a sub-row is drawn from its slot's main row. Two bookings of one
            // slot thus share rows, overlap, and end up side by side and not one below the other.
            while (lane.TopRow > 0 && IsSubRow(lane.TopRow))
                --lane.TopRow;
            lane.LastRow = AppointmentLastRow(r, *appt);
            lanes.push_back(lane);
        }
        // Appointments whose rows overlap form a cluster; each takes the
        // first lane free at its top row, and the cluster shares the width
        // among as many lanes as it needed.
        size_t begin = 0;
        // With -1 the first appointment always opens a cluster, as its top row is at least 0; the
        // close before it then has nothing to do.
        int clusterEnd = -1;
        laneEnds.clear();
        // The lane count is known only when the cluster is complete, so it is written back to the
        // members then. This has to happen before laneEnds is cleared for the next cluster.
        auto close = [&](size_t AEnd) {
            for (size_t k = begin; k < AEnd; ++k)
                lanes[k].Lanes = int(laneEnds.size());
        };
        for (size_t i = 0; i < lanes.size(); ++i) {
            TKalmoraApptLane &lane = lanes[i];
            // The appointment begins below everything placed so far, so it overlaps none of it and
            // need not share its width.
            if (lane.TopRow > clusterEnd) {
                close(i);
                begin = i;
                laneEnds.clear();
            }
            size_t k = 0;
            // A lane is free when its last row lies above this top row. Take A on rows 0-3, B on
            // 1-2 and C on 3-5: A gets lane 0, B lane 1, and C finds lane 0 taken up to row 3 but
            // lane 1 free since row 2. All three belong to one cluster of two lanes.
            while (k < laneEnds.size() && laneEnds[k] >= lane.TopRow)
                ++k;
            if (k == laneEnds.size())
                laneEnds.push_back(lane.LastRow);
            else
                laneEnds[k] = lane.LastRow;
            lane.Lane = int(k);
            // The maximum is needed because a short appointment may follow a long one: after A on
            // rows 0-3 and B on 1-2 the cluster still reaches to row 3.
            clusterEnd = qMax(clusterEnd, lane.LastRow);
        }
        // The last cluster has no successor to close it.
        close(lanes.size());
    }
}

const std::vector<TKalmoraApptLane> &TKalmoraScheduleModuleForm::ColumnLanes(int ACol) const
{
    static const std::vector<TKalmoraApptLane> none;
    // The lanes are built on first use after a change. The reference returned here, and the
    // pointer LaneOf takes from it, hold until the lanes are cleared or built again.
    if (!FLanesBuilt)
        BuildLanes();
    return ACol >= 1 && ACol < int(FLanes.size()) ? FLanes[size_t(ACol)] : none;
}

const TKalmoraApptLane *TKalmoraScheduleModuleForm::LaneOf(int ACol, int AApptID) const
{
    // A linear search by ID. It gives nullptr when the appointment has no cell in this column, and
    // GetAppointmentRect then falls back to whole cells.
    for (const TKalmoraApptLane &lane : ColumnLanes(ACol))
        if (lane.ID == AApptID)
            return &lane;
    return nullptr;
}

QRect TKalmoraScheduleModuleForm::LaneRect(int ACol, const TKalmoraApptLane &ALane) const
{
    QRect r = grdSchedules->GetCellRect(ACol, ALane.TopRow).united(grdSchedules->GetCellRect(ACol, ALane.LastRow));
    if (ALane.Lanes > 1) {
        // Both values are saved first, since setLeft changes the width. Multiplying before
        // dividing spreads the rounding so that lanes meet without a gap: a width of 100 in three
        // lanes gives 0-32, 33-65 and 66-99. The -1 is there because QRect's right edge is
        // inclusive.
        const int left = r.left(), width = r.width();
        r.setLeft(left + width * ALane.Lane / ALane.Lanes);
        r.setRight(left + width * (ALane.Lane + 1) / ALane.Lanes - 1);
    }
    return r;
}

int TKalmoraScheduleModuleForm::AppointmentRowAt(int ACol, int ARow, int X) const
{
    if (!grdSchedules->RowExists(ARow))
        return -1;
    // The row alone can't tell overlapping appointments apart, so X picks the lane. The result is
    // -1 when the point lies beside or outside all of them.
    for (const TKalmoraApptLane &lane : ColumnLanes(ACol)) {
        if (ARow < lane.TopRow || ARow > lane.LastRow)
            continue;
        const QRect r = LaneRect(ACol, lane);
        if (X < r.left() || X > r.right())
            continue;
        // The nearest row whose cell holds it, so the view does not scroll.
        TKCells *cells = grdSchedules->CellStore();
        // Searches outward from ARow, the upper row first at equal distance. The row pointed at
        // may lie in the box and still carry another ID, because tags get written over, and the
        // caller needs a row whose cell leads back to this appointment.
        for (int d = 0; d <= lane.LastRow - lane.TopRow; ++d) {
            if (ARow - d >= lane.FirstRow && cells->GetCell(ACol, ARow - d)->Tag == lane.ID)
                return ARow - d;
            if (ARow + d <= lane.LastRow && ARow + d >= lane.FirstRow && cells->GetCell(ACol, ARow + d)->Tag == lane.ID)
                return ARow + d;
        }
        // No row carries the ID any longer, so the row where the lane was recorded stands in.
        return lane.FirstRow;
    }
    return -1;
}

QRect TKalmoraScheduleModuleForm::AppointmentTextRect(const QRect &R) const
{
    QRect t = R.adjusted(4, 4, -4, -4);
    // The height is fixed by the grid's scale and not by R, so a tall box still yields a single
    // strip at its top.
    t.setHeight(qRound(23 * grdSchedules->ScaleFactor()));
    return t;
}

void TKalmoraScheduleModuleForm::AutoZoom(bool ARepaint)
{
    if (!UserSettings())
        return;
    // The resource columns always share the window, so a whole week shows
    // at once; the grid scrolls sideways only when they would fall below a
    // readable width. The user setting fits the row heights as well.
    const bool zoomRows = UserSettings()->ScheduleAutoZoom();
    const int columns = grdSchedules->Columns()->Count();
    const int rows = grdSchedules->RowCount();
    // Neither direction has anything to fit: no resource column, and fewer than two rows.
    if (columns <= 1 && rows < 2)
        return;
    const float scale = grdSchedules->ScaleFactor();
    auto S = [scale](int v) { return qRound(v * scale); };
    if (ARepaint)
        grdSchedules->BeginUpdate();
    // Ends the update only if this call began it. LoadSchedule passes false because its own update
    // already encloses the call.
    TFinally end{[grid = grdSchedules, ARepaint] {
        if (ARepaint)
            grid->EndUpdate();
    }};
    const QRect client = grdSchedules->contentsRect();
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (columns > 1) {
        // The scroll bar's width is set aside whether or not it shows, so its appearance does not
        // force another fit. At scale 1, a client width of 1000 less 80 for the times, 4 spare and
        // a bar of 16 leaves 900, or 180 for each of five resource columns.
        int width = (client.width() - colTimeSlot->Width() - S(4) - bar) / (columns - 1);
        width = qBound(S(KalmoraScheduleGridLocal::ReadableColumnWidth), width, S(360));
        // Kept for the next load, where AddResourceColumn gives new columns this width.
        FColumnWidth = width;
        for (int c = 1; c < columns; ++c)
            grdSchedules->Columns()->GetItem(c)->SetWidth(width);
    }
    if (zoomRows && rows > 1) {
        int height = (client.height() - grdSchedules->HeaderSize() - S(4) - bar) / rows;
        height = qMax(S(23), height);
        // FRowHeight keeps the fitted height, before the treatment location setting raises the
        // rows to at least two lines of 23 units.
        FRowHeight = height;
        if (UserSettings()->ScheduleShowTreatmentLocation())
            height = qMax(height, 2 * S(23));
        grdSchedules->SetRowHeight(height);
    }
}

// ---------------------------------------------------------------------------
// Loading

void TKalmoraScheduleModuleForm::LoadSchedule()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    ++FLoadCount;
    BalloonHint->CancelHint();
    const bool allLocations = LocationValue() == -1;
    // -1 stands for "not found". The steps below fill these by reference, and the restore guard
    // captures them by reference too, so it sees the values as they are when the function ends.
    int currentRow = -1, currentCol = -1, slotRow = -1;
    FCurrentAppointment.reset();

    // RestoreView ends both updates. The guard is created straight after they begin, so each early
    // return below still ends them and puts the view back.
    BeginUpdate();
    grdSchedules->BeginUpdate();
    TFinally restore{[&] { RestoreView(currentRow, currentCol, slotRow); }};

    // The book goes back to its top left corner only for a shift or when an appointment is to be
    // focused; otherwise the scroll position is left alone here.
    ClearBook(m && (m->FShift || m->FFocusAppt));
    if (!m)
        return;

    const int location = LocationValue();
    const int resource = ResourceValue();
    const QString type = m->FResourceType;
    QDate start, end;
    LoadedDays(start, end);

    std::unique_ptr<TDataSet> resources(
        OpenQuery(KalmoraScheduleGridLocal::ScheduleService, QStringLiteral("GetScheduledResources"),
                  QVariantList{location, resource, start.startOfDay(), end.startOfDay(), type}));
    if (!resources)
        return;
    AddResourceColumns(resources.get(), allLocations, location, resource);
    // The schedules hold copies of all the fields they need, so this dataset can go before the
    // next query is opened.
    resources.reset();

    // The rows are added even when no resource was found, so that an empty book still shows its
    // times.
    AddTimeSlotRows(slotRow);
    if (FResourceSchedules.empty())
        return;
    // Has to follow the columns and rows, as it divides the window by their number, and comes
    // before the appointments, so sub-rows added later do not shrink the fitted row height.
    AutoZoom(false);
    std::unique_ptr<TDataSet> appointments(
        OpenQuery(KalmoraScheduleGridLocal::ScheduleService, QStringLiteral("GetAppointments"),
                  QVariantList{location, resource, type, start.startOfDay(), end.startOfDay(),
                               NowMinutes ? NowMinutes() : 0}));
    if (!appointments)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    if (appointments->IsEmpty())
        return;
    PlaceAppointments(appointments.get(), allLocations, currentRow, currentCol);
}

void TKalmoraScheduleModuleForm::ClearBook(bool AScrollHome)
{
    grdSchedules->ClearRows(true);
    // Deleted from the right so that the remaining indexes stay valid. Column 0, the times, is
    // kept.
    for (int c = grdSchedules->Columns()->Count() - 1; c >= 1; --c)
        grdSchedules->Columns()->Delete(c);
    if (AScrollHome) {
        grdSchedules->HorzScrollBar()->SetPosition(0);
        grdSchedules->VertScrollBar()->SetPosition(0);
    }
    // Comes after the rows are gone, so no cell is left with the ID of an appointment that no
    // longer exists.
    ClearAppointments();
}

void TKalmoraScheduleModuleForm::LoadedDays(QDate &AStart, QDate &AEnd) const
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (DayMode()) {
        // Day mode loads a single day, so both ends are equal; without a valid selection it is the
        // module's current day. The module must exist, which LoadSchedule has checked.
        AStart = AEnd = edtDayCalendar->SelectedDate().isValid() ? edtDayCalendar->SelectedDate() : m->FCurrentDate;
    } else {
        AStart = edtWeekCalendar->FirstDateOfWeek();
        AEnd = edtWeekCalendar->LastDateOfWeek();
        // Without a valid week the load falls back to one day, the module's current one.
        if (!AStart.isValid()) {
            AStart = AEnd = m->FCurrentDate;
        }
    }
}

void TKalmoraScheduleModuleForm::AddResourceColumns(TDataSet *AResources, bool AAllLocations, int ALocation, int AResource)
{
    const float scale = grdSchedules->ScaleFactor();
    // The taller header makes room for the second caption line, which names the location when no
    // single one is chosen.
    grdSchedules->SetHeaderSize(ALocation < 1 ? qRound(64 * scale) : qRound(48 * scale));
    colTimeSlot->SetWidth(qRound(80 * scale));
    const KalmoraScheduleGridLocal::TResourceFields f(AResources);
    QHash<int, bool> opened; // location -> the user may open it here
    for (AResources->First(); !AResources->Eof(); AResources->Next()) {
        const int rowLocation = f.Location->AsInteger();
        // Granted is asked once per location and the answer kept, as many resource rows share one.
        // A row refused here adds neither column nor schedule, so the two lists stay in step for
        // ScheduleOf.
        if (AAllLocations) {
            auto it = opened.find(rowLocation);
            if (it == opened.end())
                it = opened.insert(rowLocation, Granted(KalmoraScheduleGridLocal::ScheduleModuleID, 0x8000, rowLocation));
            if (!it.value())
                continue;
        }
        std::unique_ptr<TKalmoraResourceSchedule> rs = f.Read();
        // A schedule may run past the displayed day, for one when an end of 0 was read as 1440.
        if (rs->EndTime > FEndTime)
            rs->EndTime = FEndTime;
        // The column is built before the schedule is moved into the list, because rs is empty
        // afterwards.
        AddResourceColumn(*rs, f, ALocation, AResource);
        FResourceSchedules.push_back(std::move(rs));
    }
}

void TKalmoraScheduleModuleForm::AddResourceColumn(const TKalmoraResourceSchedule &ASchedule,
                                                   const KalmoraScheduleGridLocal::TResourceFields &AFields,
                                                   int ALocation, int AResource)
{
    TKCustomColumn *col = grdSchedules->AddColumn<TKTextColumn>();
    col->SetAlignment(taCenter);
    col->Header()->SetAlignment(taCenter);
    col->Header()->SetColor(0xE9DED8);
    col->SetOptions({kcoCanClick});
    col->SetWidth(FColumnWidth);
    col->Header()->SetHint(ASchedule.SchedulingNote);
    // The schedule is looked up by the column's present index when the hint is due, and not
    // captured, since ClearBook frees the schedules on every load. Outside the note's rectangle
    // the hint is emptied.
    col->OnHint = [this](TKCustomColumn *Sender, int X, int Y, QRect &, QString &AHint) {
        const int c = grdSchedules->Columns()->IndexOf(Sender);
        TKalmoraResourceSchedule *s = ScheduleOf(c);
        AHint = s && s->SchedulingNoteRect.contains(X, Y) ? s->SchedulingNote : QString();
    };
    // Keeps the index inside DayNames: a negative value reads as Sunday, one above 6 as Saturday.
    const int week = qBound(0, AFields.Week->AsInteger(), 6);
    col->Header()->SetGroupTitle(QString::fromLatin1(KalmoraScheduleGridLocal::DayNames[week]) + QLatin1Char('[') +
                                 QLocale::c().toString(ASchedule.ScheduleDate, QStringLiteral("MMM d, yyyy")) +
                                 QLatin1Char(']'));
    // The day number is what EdgeColumnOfDay compares to find the columns of one day.
    col->SetGroupID(KalmoraScheduleGridLocal::DayOf(ASchedule.ScheduleDate));
    QString caption = ASchedule.ResourceName;
    const QString providerType = AFields.ProviderType->AsString();
    if (!providerType.isEmpty())
        caption += QStringLiteral(" (") + providerType + QLatin1Char(')');
    const QString groupName = ASchedule.Group;
    // Without a single location the second line names the location, preceded by the group when
    // AResource is below -3: "Room 1 (X)" is followed by "(Group A, North)". With one location
    // chosen, the second line appears for the group alone.
    if (ALocation < 1) {
        caption += QStringLiteral("\r\n(");
        if (!groupName.isEmpty() && AResource < -3)
            caption += groupName + QStringLiteral(", ");
        caption += AFields.LocationName->AsString() + QLatin1Char(')');
    } else if (!groupName.isEmpty() && AResource < -3) {
        // The header was sized for one line in this case, so it is raised when a caption gets a
        // second.
        grdSchedules->SetHeaderSize(qRound(64 * grdSchedules->ScaleFactor()));
        caption += QStringLiteral("\r\n(") + groupName + QLatin1Char(')');
    }
    col->Header()->SetCaption(caption);
}

// The rows of the day.
void TKalmoraScheduleModuleForm::AddTimeSlotRows(int &ASlotRow)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    // A missing interval becomes 15, as the row count divides by it. PlaceAppointments uses the
    // same fallback; if the two differed, starts would be rounded to times no row has.
    const int interval = FAppointmentLabelInterval > 0 ? FAppointmentLabelInterval : 15;
    // The day's length divided by the interval, rounded up, plus one closing row. From 480 to 1020
    // in steps of 15 this is 554 / 15 = 36, plus 1, so 37 rows, the last at 1020.
    const int rowCount = (FEndTime + interval - FStartTime - 1) / interval + 1;
    if (rowCount <= 0)
        return;
    grdSchedules->ReserveRows(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        auto slot = std::make_unique<TKalmoraTimeSlot>();
        slot->Time = FStartTime + i * interval;
        slot->Color = i % 2 == 0 ? 0xAC815E : 0xC1A181;
        slot->ApptColor = i % 2 == 0 ? 0xF4EFEC : 0xF0E9E5;
        // Equals the index at which the slot is stored below, which is what SlotOf relies on.
        grdSchedules->GetRows(i)->Tag = i;
        // The closing row gets no label: it marks the end of the day.
        if (i < rowCount - 1)
            grdSchedules->SetCells(0, i, FieldFormat::DisplayMinuteOfDay(slot->Time));
        // Remembers the row of the time the module last stood on. RestoreView uses it when there
        // is no current appointment.
        if (slot->Time == m->FTimeSlot)
            ASlotRow = i;
        FTimeSlots.push_back(std::move(slot));
    }
}

void TKalmoraScheduleModuleForm::PlaceAppointments(TDataSet *ds, bool AAllLocations, int &CurrentRow, int &CurrentCol)
{
    // The lanes follow the cells written here.
    TFinally relane{[this] { FLanesBuilt = false; }};
    const KalmoraScheduleGridLocal::TWalkFields f(ds);
    const int interval = FAppointmentLabelInterval > 0 ? FAppointmentLabelInterval : 15;
    const int columns = grdSchedules->Columns()->Count();
    QHash<int, bool> opened;
    // Asks for the right once per location, since this runs for row after row of the walk.
    auto mayOpen = [&](int ALocation) {
        auto it = opened.find(ALocation);
        if (it == opened.end())
            it = opened.insert(ALocation, Granted(KalmoraScheduleGridLocal::ScheduleModuleID, 0x8000, ALocation));
        return it.value();
    };
    TKalmoraAppointmentFields apptFields(ds);
    ds->First();
    bool done = ds->Eof();
    // The dataset only moves forward. Each column takes its own stretch of rows and leaves the
    // cursor at the first row that is not its own, so columns and rows have to follow the same
    // order.
    for (int col = 1; col < columns && !done; ++col) {
        TKalmoraResourceSchedule *rs = ScheduleOf(col);
        if (!rs)
            continue;
        // 1. rows of earlier days
        while (!ds->Eof() && f.Date->AsDate() < rs->ScheduleDate)
            ds->Next();
        // 2. rows of locations the user may not open
        while (AAllLocations && !ds->Eof() && !mayOpen(f.LocationID->AsInteger()))
            ds->Next();
        // The fields have no row to read past the end, so this test must precede the slot loop.
        if (ds->Eof())
            break;
        // 3. the rows of the day, top down; the grid grows with sub-rows
        for (int r = 0; r < grdSchedules->RowCount() && !done; ++r) {
            // Sub-rows are visited too, but by then the bookings of their slot have been taken at
            // the main row.
            const TKalmoraTimeSlot *slot = SlotOf(r);
            if (!slot)
                continue;
            int rid = f.ResourceID->AsInteger();
            int gid = f.GroupID->AsInteger();
            QDate date = f.Date->AsDate();
            // Worked out anew for each grid row, because the result depends on the slot under
            // test. An appointment that does not match waits here, without Next(), until its row
            // comes.
            int start = SlotStart(f.StartTime->AsInteger(), r, interval);
            // Takes all bookings of this slot before moving down. The group is compared as well as
            // the resource, since a resource may have a column per group.
            while (date == rs->ScheduleDate && rid == rs->ResourceID && gid == rs->GroupID && slot->Time == start) {
                // 4. an occupied cell: a free sub-row of the slot, else a new one
                const int row = FreeRowOfSlot(col, r, CurrentRow);
                // 5. the appointment itself, 6. made current, 7. every cell it covers
                CoverCells(col, row, *KeepAppointment(apptFields, col, row, CurrentRow, CurrentCol));
                ds->Next();
                // Leaves before the fields are read again, and sets done so that the outer loops
                // end too.
                if (ds->Eof()) {
                    done = true;
                    break;
                }
                rid = f.ResourceID->AsInteger();
                gid = f.GroupID->AsInteger();
                date = f.Date->AsDate();
                // Normalised as well: a second booking at the same off-grid
                // minute belongs to this slot too and would else be lost.
                start = SlotStart(f.StartTime->AsInteger(), r, interval);
            }
        }
        // Rows starting after the last slot matched nothing and are still under the cursor. Unless
        // the step below passes them, the next column would find a foreign row first and stay
        // empty.
        if (done)
            break;
        // 8. rows of this column that start outside the day's rows
        while (!ds->Eof() && f.Date->AsDate() == rs->ScheduleDate && f.ResourceID->AsInteger() == rs->ResourceID &&
               f.GroupID->AsInteger() == rs->GroupID)
            ds->Next();
        if (ds->Eof())
            break;
    }
}

// The start as the rows know it: raised to the first row, an off-grid minute
// taken back to its slot.
int TKalmoraScheduleModuleForm::SlotStart(int AStart, int ARow, int AInterval) const
{
    // Must not be null: the caller skips rows without a slot before it asks.
    const TKalmoraTimeSlot *slot = SlotOf(ARow);
    const int firstTime = FTimeSlots.empty() ? 0 : FTimeSlots.front()->Time;
    // An appointment that begins before the displayed day is shown from the first row: 450 becomes
    // 480 when the day starts at 480.
    if (AStart < firstTime)
        AStart = firstTime;
    if (AStart % AInterval != 0) {
        // A day may itself begin off the grid, with slots at 485, 500 and 515 for an interval of
        // 15. A start of 500 is then no multiple of 15 but has a row of its own and must stay.
        // Without such a row it is rounded down, as 547 to 540. Rows above ARow are already past,
        // so the search starts there.
        bool exact = false;
        for (int k = ARow; k < grdSchedules->RowCount() && !exact; ++k) {
            const TKalmoraTimeSlot *s = SlotOf(k);
            exact = s && s->Time == AStart;
        }
        if (!exact)
            AStart = (AStart / AInterval) * AInterval;
    }
    // Catches a start that is a multiple of the interval but lies between such shifted slots. With
    // slots at 485, 500 and 515, a start of 510 is 10 minutes past 500 and is taken back to it;
    // seen from 485 the gap is 25, so it does not match there.
    if ((AStart - slot->Time) % AInterval != 0 && AStart - slot->Time < AInterval && AStart - slot->Time > 0)
        AStart = slot->Time;
    return AStart;
}

// ARow when its cell of ACol is free; else the first free sub-row of its slot,
// or a new sub-row (CurrentRow moves down with the rows below it).
int TKalmoraScheduleModuleForm::FreeRowOfSlot(int ACol, int ARow, int &CurrentRow)
{
    TKCells *cells = grdSchedules->CellStore();
    if (cells->GetCell(ACol, ARow)->Tag == 0)
        return ARow;
    // Sub-rows are added to the slot's main row, so the search goes up to that first.
    int parent = ARow;
    while (parent > 0 && IsSubRow(parent))
        --parent;
    const int lastChild = parent + grdSchedules->GetChildCount(parent, true);
    for (int k = parent + 1; k <= lastChild; ++k) {
        // A sub-row repeating the tag above it only continues that appointment and can be given
        // away. Say column 1 made a sub-row, and in column 2 booking 7 covers both rows: a second
        // booking 8 of that slot finds 7 below 7 and takes the sub-row, so no further row is
        // added.
        const int here = cells->GetCell(ACol, k)->Tag;
        if (here == 0 || here == cells->GetCell(ACol, k - 1)->Tag)
            return k;
    }
    grdSchedules->AddChildRow(parent, kcrLast, nullptr);
    const int found = grdSchedules->LastAddedRow();
    TKRow *added = grdSchedules->GetRows(found);
    // Gives the sub-row its parent's slot, so SlotOf returns the same time for both.
    added->Tag = grdSchedules->GetRows(parent)->Tag;
    if (!grdSchedules->GetExpanded(parent))
        grdSchedules->SetExpanded(parent, true);
    const int columns = grdSchedules->Columns()->Count();
    // The new row cuts through every column, so each cell takes the tag of the one above.
    // Appointments running across it stay unbroken, and free cells stay free.
    for (int c = 1; c < columns; ++c)
        cells->GetCell(c, found)->Tag = cells->GetCell(c, found - 1)->Tag;
    // The current appointment lies at or below the insertion, so it has moved down by one. The
    // module's row has to follow, as RestoreView starts from it.
    if (CurrentRow >= found) {
        ++CurrentRow;
        ScheduleModule()->FRow = CurrentRow;
    }
    return found;
}

// Keeps the appointment of the current row; the one the module asked for
// becomes the current cell.
TKalmoraAppointment *TKalmoraScheduleModuleForm::KeepAppointment(TKalmoraAppointmentFields &AFields, int ACol,
                                                                 int ARow, int &CurrentRow, int &CurrentCol)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    auto appt = std::make_unique<TKalmoraAppointment>();
    appt->Load(AFields);
    const int id = appt->ID;
    // An ID loaded twice replaces the earlier object, so pointers to that one end here.
    FAppointments[id] = std::move(appt);
    TKalmoraAppointment *placed = LocateAppointment(id);
    // Both ID and client must match the module's request. The tests of CurrentRow and CurrentCol
    // let the first match win, should the appointment appear in more than one column.
    if (id == m->FApptID && placed->ClientID == m->FClientID && id > 0 && CurrentRow < 0 && CurrentCol < 1) {
        CurrentRow = ARow;
        CurrentCol = ACol;
        m->FRow = ARow;
        m->FCol = ACol;
        // A copy of its own, so it does not depend on the map, which the next load empties.
        FCurrentAppointment = std::make_unique<TKalmoraAppointment>();
        FCurrentAppointment->Assign(placed);
        // LoadSchedule freed the previous current appointment at its start, so a drag in progress
        // is pointed at the new copy.
        if (FDragAppointment)
            FDragAppointment = FCurrentAppointment.get();
    }
    return placed;
}

// Tags every cell of ACol the appointment covers from ARow down.
void TKalmoraScheduleModuleForm::CoverCells(int ACol, int ARow, const TKalmoraAppointment &AAppointment)
{
    TKCells *cells = grdSchedules->CellStore();
    const int startRowTime = SlotOf(ARow)->Time;
    // An appointment that ends at its slot's time covers no later row by time. It still takes the
    // sub-rows directly below, so that its slot stays filled to the bottom.
    const bool zeroLength = AAppointment.EndTime == startRowTime;
    bool subRowsOnly = true;
    for (int k = ARow; k < grdSchedules->RowCount(); ++k) {
        const TKalmoraTimeSlot *s = SlotOf(k);
        // The first row is tagged without a test, so even an appointment without length keeps a
        // cell. From 540 to 570 the rows of 540 and 555 are tagged, and the row of 570 ends the
        // loop because the end does not count.
        if (k != ARow) {
            subRowsOnly = subRowsOnly && IsSubRow(k);
            const bool covers = s && s->Time < AAppointment.EndTime;
            if (!covers && !(zeroLength && subRowsOnly))
                break;
        }
        // Overwrites the tag of a longer appointment that began higher up. That one keeps its
        // upper cells, and its extent is later worked out from its end time.
        cells->GetCell(ACol, k)->Tag = AAppointment.ID;
    }
}

void TKalmoraScheduleModuleForm::RestoreView(int CurrentRow, int CurrentCol, int SlotRow)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    grdSchedules->EndUpdate();
    FDataChanged = false;
    if (!m) {
        // LoadSchedule has begun the form's update even when there is no module, so it must be
        // ended on this path as well.
        TKalmoraEmbeddedModuleForm::EndUpdate();
        return;
    }
    int row = m->FRow;
    // May also move the module's current date, so it is called once and its result reused.
    const int col = RestoredColumn();
    const int columns = grdSchedules->Columns()->Count();
    if (columns > 1) {
        grdSchedules->SetCurrentColumn(col);
        if (col >= 1 && col < columns)
            grdSchedules->ScrollToColumn(grdSchedules->Columns()->GetItem(col));
    }
    // The slot's row, unless the kept row (a sub-row of it) already lies in it.
    if (!FCurrentAppointment && SlotRow >= 0) {
        const TKalmoraTimeSlot *kept = row >= 0 && row < grdSchedules->RowCount() ? SlotOf(row) : nullptr;
        if (!kept || kept->Time != m->FTimeSlot)
            row = SlotRow;
    }
    if (grdSchedules->RowCount() > 0) {
        // A row that was never set becomes 0, and one beyond the new end becomes the last row.
        // Scrolling below happens only if the kept row itself still exists.
        grdSchedules->SetCurrentRow(row < 0 ? 0 : qMin(row, grdSchedules->RowCount() - 1));
        if (row >= 0 && row < grdSchedules->RowCount())
            grdSchedules->ScrollToRow(row);
    }
    EndUpdate();
    // Depends on the current cell set above. It applies when the load did not come across the
    // appointment the module asked for, or when none was asked for.
    if (!FCurrentAppointment && col >= 1 && col < columns && grdSchedules->RowExists(grdSchedules->CurrentRow()))
        AdoptCurrentCellAppointment(CurrentRow, CurrentCol);
    if (FCurrentAppointment)
        PlaceCurrentAppointmentRect(CurrentRow, CurrentCol);
    RestoreScrollOffsets();
    if (m->FFocusAppt) {
        // A request to focus counts for one load. It is answered after the scroll offsets are
        // restored, as these could move the appointment out of view again.
        m->FFocusAppt = false;
        if (FCurrentAppointment && CurrentRow >= 0) {
            grdSchedules->SetCurrentRow(CurrentRow);
            grdSchedules->ScrollToRow(CurrentRow);
            grdSchedules->SetCurrentColumn(CurrentCol);
            if (CurrentCol >= 1 && CurrentCol < columns)
                grdSchedules->ScrollToColumn(grdSchedules->Columns()->GetItem(CurrentCol));
        }
    }
}

// The kept column; out of range, the first column of the current day (in a
// week, of the nearest earlier day shown), else the first.
int TKalmoraScheduleModuleForm::RestoredColumn()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    int col = m->FCol;
    const int columns = grdSchedules->Columns()->Count();
    // With no resource column the kept value is returned as it is, so the caller has to test the
    // range again.
    if (columns > 1 && (col < 1 || col >= columns)) {
        QDate day = m->FCurrentDate;
        col = FirstColumnOfDay(KalmoraScheduleGridLocal::DayOf(day), 0);
        if (!DayMode()) {
            const QDate first = edtWeekCalendar->FirstDateOfWeek();
            // Goes back one day at a time, no further than the first day of the week. With Friday
            // as the current day and columns for Monday to Wednesday, Friday and Thursday give -1
            // and Wednesday gives its first column.
            while (col < 0 && first.isValid() && day > first) {
                day = day.addDays(-1);
                col = FirstColumnOfDay(KalmoraScheduleGridLocal::DayOf(day), 0);
            }
            // The module's date follows the day really shown; when the search found none it stays
            // as it was.
            if (col > 0)
                m->FCurrentDate = day;
        }
        if (col < 0)
            col = 1;
    }
    return col;
}

// The appointment under the current cell becomes the current one when the
// module asked for none or for it.
void TKalmoraScheduleModuleForm::AdoptCurrentCellAppointment(int &CurrentRow, int &CurrentCol)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    TKalmoraAppointment *here = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
    // If the module asked for a different appointment, the one under the cell is left alone, so
    // the request is not replaced by whatever happens to lie there.
    if (here && (m->FApptID <= 0 || m->FApptID == here->ID)) {
        m->FApptID = here->ID;
        m->FRow = grdSchedules->CurrentRow();
        m->FCol = grdSchedules->CurrentColumn();
        // Handed back so that RestoreView can work out the rectangle and focus the same cell.
        CurrentRow = m->FRow;
        CurrentCol = m->FCol;
        FCurrentAppointment = std::make_unique<TKalmoraAppointment>();
        FCurrentAppointment->Assign(here);
    }
}

// The current appointment's rectangle; its first row and lane become the
// current cell.
void TKalmoraScheduleModuleForm::PlaceCurrentAppointmentRect(int &CurrentRow, int &CurrentCol)
{
    int firstRow = -1;
    QRect r;
    int last, unbroken, column;
    // The indexes still point at the cell where the appointment was found, which may be in the
    // middle of it. The call gives its top row, and these replace the indexes.
    GetAppointmentRect(CurrentCol, CurrentRow, r, last, unbroken, firstRow, column);
    FCurrentAppointment->ClientRect = r;
    if (firstRow >= 0) {
        CurrentRow = firstRow;
        CurrentCol = column;
    }
}

// Kept offsets are the user's; a scroll worked out here before the book is
// shown is done again at its size.
void TKalmoraScheduleModuleForm::RestoreScrollOffsets()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    // Has to be decided before the offsets are overwritten below: negative offsets mean that none
    // were kept, and afterwards they hold the bars' positions.
    FScrollWhenSized = !grdSchedules->isVisible() && m->FHorzOffset < 0 && m->FVertOffset < 0;
    if (m->FHorzOffset >= 0 && grdSchedules->HorzScrollBar()->Visible())
        grdSchedules->HorzScrollBar()->SetPosition(m->FHorzOffset);
    // Reads back where the bar really stands, which may differ from the offset asked for, or is
    // its present position if none was kept.
    m->FHorzOffset = grdSchedules->HorzScrollBar()->Position();
    if (m->FVertOffset >= 0 && grdSchedules->VertScrollBar()->Visible())
        grdSchedules->VertScrollBar()->SetPosition(m->FVertOffset);
    m->FVertOffset = grdSchedules->VertScrollBar()->Position();
    grdSchedules->unsetCursor();
}
