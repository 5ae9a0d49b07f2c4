/*
 * Answers name and fee lookups from lists held on the client, after bringing them up to date with
 * the server. A lookup sends the revision it holds, merges the rows that come back into its cache,
 * and builds its text from the cache, so an answer with no news costs no rebuild. Name lists are
 * text lines found by key and are used under a lock held for the whole lookup; the fee listing is
 * one in-memory table whose cursor the refresh and the lookup both move. The revision is stored
 * after the rows, so that an interrupted update is asked for again.
 */
#include "KalmoraCaches.h"

#include "FieldFormat.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "LocaleFormat.h"
#include "MemTable.h"
#include "SOAClasses.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

namespace {
// Stands in for an empty contact type. It is also the cache key, so an empty argument and this
// text share one list and one revision.
const QString NamesSelector = QStringLiteral("CG");
constexpr int RatePrivilege = KalmoraActionRights::SeeAmounts;

// The first line equal to s without regard to case; -1 when none.
int IndexOfNoCase(const TStringList &AList, const QString &s)
{
    int index;
    // Find is a binary search and needs a sorted list; between BeginUpdate and EndUpdate the
    // slower walk below does the work. Find follows the list's own case setting, which the cache's
    // constructor turns off.
    if (AList.Sorted())
        return AList.Find(s, index) ? index : -1;
    for (int i = 0; i < AList.Count(); ++i)
        if (AList.Strings(i).compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

bool CacheFlag(const TField *AField)
{
    const QString s = AField->AsString();
    // Just the first character counts: "True" and "yes" are set, while "F", "1" and an empty text
    // are not.
    return !s.isEmpty() && (s[0] == QLatin1Char('T') || s[0] == QLatin1Char('t') || s[0] == QLatin1Char('Y')
                            || s[0] == QLatin1Char('y'));
}

// ------------------------------------------------------- string-list cache

TKalmoraStringlistCache::TKalmoraStringlistCache() : FStrings(std::make_unique<TStringList>())
{
    // Set while the list is still empty, so that sorting, searching and the test for equal lines
    // all ignore case from the first line on. With dupIgnore a sorted list drops an equal line
    // without an error.
    FStrings->SetCaseSensitive(false);
    FStrings->SetDuplicates(dupIgnore);
    FStrings->SetSorted(true);
}

TKalmoraStringlistCache::~TKalmoraStringlistCache() = default;

void TKalmoraStringlistCache::Add(const QString &Key, const QString &Value, bool Exclusive)
{
    if (Exclusive)
        Delete(Key);
    // Tested before either container changes, so a refused key leaves the map and the list as they
    // were.
    if (FCache.contains(Key))
        throw EListError(QStringLiteral("Duplicate key in cache: %1").arg(Key));
    FCache.insert(Key, Value);
    FStrings->Add(Value);
}

void TKalmoraStringlistCache::Delete(const QString &Key)
{
    const auto it = FCache.find(Key);
    if (it == FCache.end())
        return;
    // Copied because erase invalidates the iterator. This is the text stored at Add time, so the
    // old line is found even when the name has changed since.
    const QString line = it.value();
    FCache.erase(it);
    const int i = IndexOfNoCase(*FStrings, line);
    if (i >= 0)
        FStrings->Delete(i);
}

void TKalmoraStringlistCache::Clear()
{
    // With -1 the next lookup asks the server for the whole list again.
    Rev = -1;
    FStrings->Clear();
    FCache.clear();
}

void TKalmoraStringlistCache::BeginUpdate()
{
    FStrings->SetSorted(false);
}

void TKalmoraStringlistCache::EndUpdate()
{
    FStrings->SetSorted(true);
}

QString TKalmoraStringlistCache::Text() const
{
    QString s;
    for (int i = 0; i < FStrings->Count(); ++i)
        s += FStrings->Strings(i) + QStringLiteral("\r\n");
    return s;
}

// ---------------------------------------------------------- dataset cache

TKalmoraDataSetCache::TKalmoraDataSetCache() = default;
TKalmoraDataSetCache::~TKalmoraDataSetCache() = default;

void TKalmoraDataSetCache::Clear()
{
    Rev = -1;
    FDataset.reset();
}

void TKalmoraDataSetCache::SetDataset(TDataSet *ADataset)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the dataset and keep a
    // dangling pointer.
    if (FDataset.get() != ADataset)
        FDataset.reset(ADataset);
}

void TKalmoraDataSetCache::AdoptAnswer(TDataSet *AAnswer)
{
    // Frees the answer also when the copy below raises. The held dataset is replaced last, so a
    // failed copy leaves the old one in place.
    const std::unique_ptr<TDataSet> g(AAnswer);
    auto copy = std::make_unique<TMemTable>();
    copy->LoadFromDataSet(AAnswer, true);
    copy->SetLogChanges(false);
    copy->First();
    SetDataset(copy.release());
}

bool TKalmoraDataSetCache::CopyRow(TDataSet *ds, bool AInsert)
{
    if (!FDataset || !ds)
        return false;
    try {
        if (AInsert)
            FDataset->Append();
        else
            FDataset->Edit();
        // Goes by the source's columns: one that the cached table lacks raises and fails the copy,
        // while a cached column that the source lacks keeps the value it has in the row.
        for (TField *source : ds->Fields())
            FDataset->FieldByName(source->FieldName())->SetValue(source->Value());
        FDataset->Post();
        return true;
    } catch (const std::exception &) {
        // Cancel may raise too; that error is swallowed so that the caller still gets a plain
        // false.
        try {
            FDataset->Cancel();
        } catch (const std::exception &) {
        }
        return false;
    }
}

bool TKalmoraDataSetCache::AddRecord(TDataSet *ds)
{
    return CopyRow(ds, true);
}

bool TKalmoraDataSetCache::UpdateRecord(TDataSet *ds)
{
    return CopyRow(ds, false);
}

void TKalmoraDataSetCache::DeleteRecord()
{
    // Acts on the current row, so call Locate first and go on only when it answers true.
    if (FDataset)
        FDataset->Delete();
}

bool TKalmoraDataSetCache::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options)
{
    // Moves the cursor on success; UpdateRecord, DeleteRecord and FieldByName then work on the row
    // found.
    return FDataset && FDataset->Locate(KeyFields, KeyValues, Options);
}

TField *TKalmoraDataSetCache::FieldByName(const QString &AFieldName) const
{
    if (!FDataset)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(AFieldName));
    return FDataset->FieldByName(AFieldName);
}

void TKalmoraDataSetCache::SortBy(const QString &FieldNames)
{
    // A dataset of another class stays unsorted. AdoptAnswer makes a TMemTable, so an adopted
    // listing can be sorted.
    if (auto *t = qobject_cast<TMemTable *>(FDataset.get()))
        t->SetIndexFieldNames(FieldNames);
}

void TKalmoraDataSetCache::DisableControls()
{
    if (FDataset)
        FDataset->DisableControls();
}

void TKalmoraDataSetCache::EnableControls()
{
    if (FDataset)
        FDataset->EnableControls();
}

// ------------------------------------------------------------ keyed caches

TKalmoraKeyStringlistCache::TKalmoraKeyStringlistCache() = default;

TKalmoraKeyStringlistCache::~TKalmoraKeyStringlistCache()
{
    // Waits for a thread that is still between Lock and Unlock before its cache is freed.
    QMutexLocker g(&FLock);
    FCaches.clear();
}

TKalmoraStringlistCache *TKalmoraKeyStringlistCache::Lock(const QString &AKey)
{
    // Taken before the map is touched, because the lookup below may insert. The returned pointer
    // holds until Unlock; the lock is re-entrant, so a Clear by the same thread in between would
    // free the cache under it.
    FLock.lock();
    std::unique_ptr<TKalmoraStringlistCache> &slot = FCaches[AKey];
    if (!slot)
        slot = std::make_unique<TKalmoraStringlistCache>();
    return slot.get();
}

void TKalmoraKeyStringlistCache::Unlock()
{
    FLock.unlock();
}

void TKalmoraKeyStringlistCache::Clear(const QString &AKey)
{
    QMutexLocker g(&FLock);
    // Erasing frees the cache with its revision, so the next Lock of that key starts from an empty
    // one at -1.
    if (AKey.isEmpty())
        FCaches.clear();
    else
        FCaches.erase(AKey);
}

TKalmoraKeyDataSetCache::TKalmoraKeyDataSetCache() = default;

TKalmoraKeyDataSetCache::~TKalmoraKeyDataSetCache()
{
    QMutexLocker g(&FLock);
    FCaches.clear();
}

TKalmoraDataSetCache *TKalmoraKeyDataSetCache::Lock(const QString &AKey, bool CreateNew)
{
    FLock.lock();
    // Uses find because the index operator would insert an empty slot for a key that is only being
    // asked about.
    const auto it = FCaches.find(AKey);
    if (it != FCaches.end() && it->second)
        return it->second.get();
    if (!CreateNew)
        return nullptr;
    std::unique_ptr<TKalmoraDataSetCache> &slot = FCaches[AKey];
    slot = std::make_unique<TKalmoraDataSetCache>();
    return slot.get();
}

void TKalmoraKeyDataSetCache::Unlock()
{
    FLock.unlock();
}

void TKalmoraKeyDataSetCache::Clear(const QString &AKey)
{
    QMutexLocker g(&FLock);
    if (AKey.isEmpty())
        FCaches.clear();
    else
        FCaches.erase(AKey);
}

// ------------------------------------------------------------ local caches

TKalmoraLocalCaches::TKalmoraLocalCaches(TKalmoraCustomResources *AOwner)
    : FOwner(AOwner)
    , FClientGroupNames(std::make_unique<TKalmoraKeyStringlistCache>())
    , FClientlisting(std::make_unique<TKalmoraKeyDataSetCache>())
    , FReminders(std::make_unique<TSOAThreadStringList>())
    , FFeeListing(std::make_unique<TKalmoraDataSetCache>())
{
}

TKalmoraLocalCaches::~TKalmoraLocalCaches() = default;

void TKalmoraLocalCaches::Clear()
{
    FClientGroupNames->Clear();
    FClientlisting->Clear();
    FReminders->Clear();
    FFeeListing->Clear();
}

QString TKalmoraLocalCaches::NameLine(TDataSet *ds)
{
    QString line = ds->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString().trimmed();
    const TField *birth = ds->FieldByName(QStringLiteral("BIRTH_DATE"));
    const QDate date = birth->AsDate();
    // 30 December 1899 is day zero of Delphi date values, so a zero date counts as no birth date,
    // as does anything earlier.
    if (!birth->IsNull() && date.isValid() && date > QDate(1899, 12, 30))
        line += QLatin1Char('|') + FieldFormat::DisplayDate(date);
    // Keeps the part before "=" from being empty: without a name and a birth date, ID 42 gives "
    // =42".
    if (line.isEmpty())
        line = QStringLiteral(" ");
    return line + QLatin1Char('=') + ds->FieldByName(QStringLiteral("ID"))->AsString();
}

void TKalmoraLocalCaches::ApplyNameRows(TKalmoraStringlistCache *ACache, TDataSet *ds, int ANewRev, bool ARebuild)
{
    const int oldRev = ACache->Rev;
    if (ARebuild) {
        ACache->BeginUpdate();
        ACache->Clear();
    }
    try {
        TField *id = ds->FieldByName(QStringLiteral("ID"));
        TField *deleted = ds->FieldByName(QStringLiteral("DELETED"));
        for (; !ds->Eof(); ds->Next()) {
            const QString key = id->AsString();
            // A changed row first loses its old line, then gets the new one unless it is flagged
            // deleted. For ID 7 with DELETED "T" only the removal happens. A rebuild starts empty
            // and skips this, so an ID that comes twice raises in Add.
            if (!ARebuild)
                ACache->Delete(key);
            if (!CacheFlag(deleted))
                ACache->Add(key, NameLine(ds));
        }
    } catch (...) {
        // Rows not applied must come again: an interrupted change keeps the
        // old revision, an interrupted rebuild asks for everything next time.
        ACache->Rev = ARebuild ? -1 : oldRev;
        // The list must be sorted again before the error leaves, since the cache stays in use.
        if (ARebuild)
            ACache->EndUpdate();
        throw;
    }
    if (ARebuild)
        ACache->EndUpdate();
    ACache->Rev = ANewRev;
}

QString TKalmoraLocalCaches::LookupClientGroupNames(const QString &ContactType)
{
    const QString selector = ContactType.isEmpty() ? NamesSelector : ContactType;
    TKalmoraStringlistCache *cache = FClientGroupNames->Lock(selector);
    // Releases the lock however the lookup ends. It is declared before the dataset's guard and so
    // runs after it: the text is built and the answer freed while the lock is still held.
    TFinally unlock{[c = FClientGroupNames.get()] { c->Unlock(); }};

    const int oldRev = cache->Rev;
    TDataSet *ds = nullptr;
    const QVariant value =
        FOwner->OpenQuery(KalmoraService::Lookup, QStringLiteral("ClientGroupNames"), QVariantList{selector, oldRev}, ds);
    const std::unique_ptr<TDataSet> g(ds);
    const int newRev = VarToInt(value);
    // With nothing held, any rows are taken as the full list. Holding 12, an answer of 12 is
    // ignored and one of 15 is merged. An empty answer leaves the revision as it was.
    if (ds && !ds->IsEmpty() && (oldRev < 0 || newRev > oldRev)) {
        ds->First();
        ApplyNameRows(cache, ds, newRev, oldRev < 0);
    }
    return cache->Text();
}

QString TKalmoraLocalCaches::LookupClientGroupNames(int LocationID, const QString &ContactType)
{
    const QString selector = ContactType.isEmpty() ? NamesSelector : ContactType;
    // Gives each office its own list and revision beside the general one, for example "CG.5" next
    // to "CG".
    const QString key = selector + QLatin1Char('.') + QString::number(LocationID);
    TKalmoraStringlistCache *cache = FClientGroupNames->Lock(key);
    TFinally unlock{[c = FClientGroupNames.get()] { c->Unlock(); }};

    const int oldRev = cache->Rev;
    TDataSet *ds = FOwner->OpenQuery(KalmoraService::Lookup, QStringLiteral("ScheduleClientGroupNames"),
                                     QVariantList{LocationID, selector, oldRev});
    const std::unique_ptr<TDataSet> g(ds);
    if (ds && !ds->IsEmpty()) {
        // The first row carries the revision and, in DELETED, a rebuild order.
        ds->First();
        const int newRev = ds->FieldByName(QStringLiteral("REVISION"))->AsInteger();
        const bool rebuild = oldRev < 0 || CacheFlag(ds->FieldByName(QStringLiteral("DELETED")));
        // A rebuild order is followed whatever the revision says; without one, only a higher
        // revision is merged.
        if (rebuild || newRev > oldRev) {
            // Steps past the leading row, which is not a name. If no row follows, the revision
            // still moves, and a rebuild leaves the list empty.
            ds->Next();
            ApplyNameRows(cache, ds, newRev, rebuild);
        }
    }
    return cache->Text();
}

void TKalmoraLocalCaches::RefreshFeeListing()
{
    const int oldRev = FFeeListing->Rev;
    TDataSet *ds = nullptr;
    const QVariant value = FOwner->OpenQuery(KalmoraService::Lookup, QStringLiteral("FeesByRev"),
                                             QVariantList{FOwner->CountryID(), oldRev}, ds);
    const int newRev = VarToInt(value);
    if (!ds)
        return;
    // The answer belongs to this method until it is handed on, so it is freed by hand here; below,
    // either AdoptAnswer or the guard frees it.
    if (ds->IsEmpty() || (oldRev >= 0 && newRev <= oldRev)) {
        delete ds;
        return;
    }
    // With no table to merge into, the answer becomes the whole listing.
    if (oldRev < 0 || !FFeeListing->Dataset()) {
        FFeeListing->AdoptAnswer(ds);
        FFeeListing->Rev = newRev;
        return;
    }
    const std::unique_ptr<TDataSet> g(ds);
    bool resort = false;
    TField *id = ds->FieldByName(QStringLiteral("ID"));
    TField *deleted = ds->FieldByName(QStringLiteral("DELETED"));
    TField *code = ds->FieldByName(QStringLiteral("CODE"));
    TField *description = ds->FieldByName(QStringLiteral("DESCRIPTION"));
    // A failure here leaves through the lookup with the old revision, so the
    // same rows come again next time.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const bool gone = CacheFlag(deleted);
        if (FFeeListing->Locate(QStringLiteral("ID"), id->Value())) {
            if (gone) {
                FFeeListing->DeleteRecord();
                continue;
            }
            // Read before UpdateRecord overwrites the row, to tell whether its place in the order
            // changes.
            const QString oldCode = FFeeListing->FieldByName(QStringLiteral("CODE"))->AsString();
            const QString oldDescription = FFeeListing->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
            if (FFeeListing->UpdateRecord(ds) && !resort) {
                if (code->AsString().compare(oldCode, Qt::CaseInsensitive) != 0)
                    resort = true;
                else if (description->AsString().compare(oldDescription, Qt::CaseInsensitive) != 0)
                    resort = true;
            }
        } else if (!gone) {
            // A new row is appended at the end, so it calls for a sort. A row flagged deleted that
            // was not held is ignored.
            if (FFeeListing->AddRecord(ds))
                resort = true;
        }
    }
    // One sort after the loop serves all rows. A change of rate alone, or of letter case in the
    // code or description, does not ask for it.
    if (resort)
        FFeeListing->SortBy(QStringLiteral("CODE;DESCRIPTION"));
    FFeeListing->Rev = newRev;
}

QString TKalmoraLocalCaches::LookupFeeCodes(const QString &AKeyName, int LocationID, bool IncludePackage,
                                            int FeeTypeID)
{
    RefreshFeeListing();
    TDataSet *fees = FFeeListing->Dataset();
    if (!fees)
        return QString();
    const TKalmoraUser *user = FOwner->User();
    // Without a signed-in user, or without the right for this office, the lines are built with no
    // amounts.
    const bool showRates = user && user->Granted(RatePrivilege, 0x8000, LocationID);
    TStringList list;
    TField *code = fees->FieldByName(QStringLiteral("CODE"));
    TField *description = fees->FieldByName(QStringLiteral("DESCRIPTION"));
    TField *rate = fees->FieldByName(QStringLiteral("RATE"));
    TField *location = fees->FieldByName(QStringLiteral("LOCATION"));
    TField *locationID = fees->FieldByName(QStringLiteral("LOCATION_ID"));
    TField *isPackage = fees->FieldByName(QStringLiteral("IS_PACKAGE"));
    TField *feeType = fees->FieldByName(QStringLiteral("FEE_TYPEID"));
    TField *keyField = fees->FieldByName(AKeyName);
    // The walk moves the cursor of the shared table, so the place is noted here and restored
    // afterwards.
    const TBookmark at = fees->GetBookmark();
    {
        // The table's controls come back however the walk ends.
        fees->DisableControls();
        TFinally enable{[fees] { fees->EnableControls(); }};
        for (fees->First(); !fees->Eof(); fees->Next()) {
            if (!IncludePackage && CacheFlag(isPackage))
                continue;
            // Zero or a negative type lets all fee types through.
            if (FeeTypeID > 0 && feeType->AsInteger() != FeeTypeID)
                continue;
            // The result is split into lines by CR LF, so a break inside a description would cut
            // its entry in two.
            QString entry = code->AsString() + QLatin1Char('|')
                            + description->AsString().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            // A fee of the office itself takes the place of the plain entry
            // with the same code and description.
            int slot = -1;
            if (LocationID > 0 && locationID->AsInteger() == LocationID)
                slot = list.IndexOfName(entry);
            const Currency amount = rate->AsCurrency();
            // A zero rate is left out even for a user who may see amounts.
            if (amount != Currency() && showRates)
                entry += QStringLiteral(" - ") + LocaleFormat::FormatMoney(amount, 2);
            if (!location->AsString().isEmpty())
                entry += QStringLiteral(" (") + location->AsString() + QLatin1Char(')');
            // Code "A1", description "Visit", location "North" and key 9 give "A1|Visit
            // (North)=9"; a visible rate goes in after "Visit".
            entry += QLatin1Char('=') + keyField->AsString();
            if (slot >= 0)
                list.SetStrings(slot, entry);
            else
                list.Add(entry);
        }
        if (fees->BookmarkValid(at))
            fees->GotoBookmark(at);
    }
    // Sorting waits until the end because the loop replaces lines by position, which a sorted list
    // does not keep stable.
    list.SetCaseSensitive(false);
    list.SetSorted(true);
    QString s;
    for (int i = 0; i < list.Count(); ++i)
        s += list.Strings(i) + QStringLiteral("\r\n");
    return s;
}
