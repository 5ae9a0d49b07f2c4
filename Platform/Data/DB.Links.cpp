// Data sources and data links: how the data-aware controls hear about their
// dataset.
#include "DB.h"

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

// The links are detached before anything else. Each has its FDataSource nulled before UpdateState,
// so it goes inactive without reaching back into the source being destroyed. The loop runs on a
// copy because ActiveChanged and EditingChanged may lead to changes in FLinks.
TDataSource::~TDataSource()
{
    const auto links = FLinks;
    for (TDataLink *link : links) {
        link->FDataSource = nullptr;
        link->UpdateState();
    }
    FLinks.clear();
    if (FDataSet)
        FDataSet->RemoveLink(this);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (FDataSet == dataSet)
        return;
    if (FDataSet) {
        // The controls let go of the old dataset, while its fields still
        // exist, before they take up the new one: also when both are open and
        // the state alone would tell them nothing changed.
        FDataSet->RemoveLink(this);
        FDataSet = nullptr;
        UpdateState();
    }
    FDataSet = dataSet;
    if (dataSet)
        dataSet->AddLink(this);
    UpdateState();
    // The count comes after UpdateState, when the links have settled whether they are active,
    // since UpdateBufferCount skips inactive ones.
    if (dataSet)
        dataSet->UpdateBufferCount();
}

// A disabled source reports dsInactive to its links even while the dataset is open, because
// UpdateState looks at FEnabled first.
void TDataSource::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    UpdateState();
}

bool TDataSource::IsLinkedTo(TDataSet *dataSet) const
{
    return dataSet && FDataSet == dataSet;
}

// Does nothing unless FAutoEdit is on and the dataset is browsing, so a link that asks for an edit
// has to check afterwards whether it got one.
void TDataSource::Edit()
{
    if (FAutoEdit && FState == dsBrowse && FDataSet)
        FDataSet->Edit();
}

void TDataSource::AddDataLink(TDataLink *link)
{
    if (!FLinks.contains(link))
        FLinks.append(link);
}

void TDataSource::RemoveDataLink(TDataLink *link)
{
    FLinks.removeAll(link);
}

void TDataSource::NotifyLinks(TDataEvent event, qintptr info)
{
    // One link's handler may remove another link. The copy keeps the iteration valid, and the
    // contains test skips a link that has gone since the copy was taken.
    const auto links = FLinks;
    for (TDataLink *link : links)
        if (FLinks.contains(link))
            link->DataEvent(event, info);
}

void TDataSource::UpdateState()
{
    TDataSetState state = dsInactive;
    if (FEnabled && FDataSet && FDataSet->Active())
        state = FDataSet->State();
    // Internal states (filtering, calculating) are not shown to controls.
    if (state == dsCalcFields || state == dsFilter || state == dsOpening)
        state = dsBrowse;
    if (state == FState)
        return;
    // Stored before the links are told, as they read State() while handling the event.
    FState = state;
    NotifyLinks(deUpdateState, 0);
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, qintptr info)
{
    // State changes pass even while the source is inactive; otherwise it could not become active
    // again. Other events are dropped until then.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive)
        return;
    // The links refresh first, so OnDataChange and OnUpdateData run after the controls have
    // handled the event.
    NotifyLinks(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (OnDataChange)
            OnDataChange(*this, reinterpret_cast<TField *>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (FDataSource) {
        // The link leaves the source's list before the buffer count is taken again, so its own
        // FBufferCount no longer holds the window open.
        TDataSource *source = FDataSource;
        source->RemoveDataLink(this);
        FDataSource = nullptr;
        if (source->DataSet())
            source->DataSet()->UpdateBufferCount();
    }
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (FDataSource == source)
        return;
    if (FDataSource) {
        TDataSource *old = FDataSource;
        old->RemoveDataLink(this);
        FDataSource = nullptr;
        if (old->DataSet())
            old->DataSet()->UpdateBufferCount();
    }
    FDataSource = source;
    if (source)
        source->AddDataLink(this);
    // With both the old and the new source active, FActive does not change and ActiveChanged is
    // not called.
    UpdateState();
}

TDataSet *TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool value)
{
    if (FReadOnly == value)
        return;
    FReadOnly = value;
    UpdateState();
}

void TDataLink::UpdateState()
{
    const bool active = FDataSource && FDataSource->State() != dsInactive;
    if (active != FActive) {
        // FActive is set and the window resized before ActiveChanged, so a control reading
        // RecordCount there gets figures that already include this link.
        FActive = active;
        if (TDataSet *ds = DataSet())
            ds->UpdateBufferCount();
        ActiveChanged();
    }
    // Read again here, since ActiveChanged may have altered the source or its state.
    const TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
    const bool editing = active && !FReadOnly && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

int TDataLink::ActiveRecord() const
{
    TDataSet *ds = DataSet();
    return ds && FActive ? qMax(0, ds->ActiveRecord()) : 0;
}

void TDataLink::SetActiveRecord(int value)
{
    TDataSet *ds = DataSet();
    if (!ds || !FActive)
        return;
    // Re-points the record the fields read, without moving the cursor's
    // events: painting a grid row does this for every row.
    const int pos = ds->FFirstBuf + value;
    // With FFirstBuf 3, value 2 means position 5. If TotalCount is 5, that lies past the last
    // position, 4, and the call is ignored.
    if (pos < 0 || pos >= ds->TotalCount())
        return;
    ds->SetPosition(pos);
}

void TDataLink::SetBufferCount(int value)
{
    value = qMax(1, value);
    if (FBufferCount == value)
        return;
    FBufferCount = value;
    if (TDataSet *ds = DataSet())
        ds->UpdateBufferCount();
}

int TDataLink::RecordCount() const
{
    TDataSet *ds = DataSet();
    if (!ds || !FActive)
        return 0;
    return qMin(FBufferCount, ds->BufferRecordCount());
}

bool TDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    // FEditing is brought up to date by the state notification during the call above, so this
    // tells whether editing really began.
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    // While the control hands over its value, the resulting field changes must not come back as
    // RecordChanged and overwrite what it is still writing. The guard object clears the flag even
    // when UpdateData throws.
    FUpdating = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FUpdating};
    UpdateData();
}

int TDataLink::MoveBy(int distance)
{
    TDataSet *ds = DataSet();
    return ds ? ds->MoveBy(distance) : 0;
}

void TDataLink::DataEvent(TDataEvent event, qintptr info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating)
            RecordChanged(reinterpret_cast<TField *>(info));
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(int(info));
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField **>(info));
        break;
    default:
        break;
    }
}
