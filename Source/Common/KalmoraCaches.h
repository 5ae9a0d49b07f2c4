// Client-side lookup caches refreshed by revision: every lookup still asks
// the server, passing the revision held (-1 for nothing), and the server
// sends only what changed since. Nothing but sign-out clears them.
#pragma once

#include "DB.h"

#include <QHash>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <map>
#include <memory>

class TKalmoraCustomResources;
class TSOAThreadStringList;
class TStringList;

// Display lines kept by key, sorted without regard to case.
class TKalmoraStringlistCache
{
public:
    TKalmoraStringlistCache();
    virtual ~TKalmoraStringlistCache();
    TKalmoraStringlistCache(const TKalmoraStringlistCache &) = delete;
    TKalmoraStringlistCache &operator=(const TKalmoraStringlistCache &) = delete;

    // Exclusive drops the key's old line first; a key still present raises.
    void Add(const QString &Key, const QString &Value, bool Exclusive = false);
    void Delete(const QString &Key);
    void Clear();
    // Unsorted appends between these two, one sort at the end.
    void BeginUpdate();
    void EndUpdate();

    int Rev = -1;
    const TStringList &Strings() const { return *FStrings; }
    // Every line followed by CR LF.
    QString Text() const;

private:
    QHash<QString, QString> FCache;
    std::unique_ptr<TStringList> FStrings;
};

// An in-memory table kept with a revision; owns its dataset.
class TKalmoraDataSetCache
{
public:
    TKalmoraDataSetCache();
    virtual ~TKalmoraDataSetCache();
    TKalmoraDataSetCache(const TKalmoraDataSetCache &) = delete;
    TKalmoraDataSetCache &operator=(const TKalmoraDataSetCache &) = delete;

    void Clear();
    // Copies every field of ds's current row by name into a new row (or the
    // current one); false, with the edit cancelled, when a copy fails.
    bool AddRecord(TDataSet *ds);
    bool UpdateRecord(TDataSet *ds);
    void DeleteRecord();
    bool Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options = {});
    // Raises "Field '%s' not found" without a dataset.
    TField *FieldByName(const QString &AFieldName) const;
    // Sorts an in-memory table on ";"-separated fields.
    void SortBy(const QString &FieldNames);
    void DisableControls();
    void EnableControls();

    // Takes ownership; the previous dataset is freed.
    void SetDataset(TDataSet *ADataset);
    // Keeps a private copy of an answer and frees the answer: result sets
    // of the transport client may be freed by it when it stops.
    void AdoptAnswer(TDataSet *AAnswer);
    TDataSet *Dataset() const { return FDataset.get(); }

    int Rev = -1;

private:
    bool CopyRow(TDataSet *ds, bool AInsert);
    std::unique_ptr<TDataSet> FDataset;
};

// Caches by key behind one re-entrant lock: Lock returns the cache and keeps
// the lock until Unlock, which must follow exactly once, also on failure.
class TKalmoraKeyStringlistCache
{
public:
    TKalmoraKeyStringlistCache();
    ~TKalmoraKeyStringlistCache();
    TKalmoraStringlistCache *Lock(const QString &AKey);
    void Unlock();
    // One key, or every key when empty.
    void Clear(const QString &AKey = QString());

private:
    QRecursiveMutex FLock;
    std::map<QString, std::unique_ptr<TKalmoraStringlistCache>> FCaches;
};

class TKalmoraKeyDataSetCache
{
public:
    TKalmoraKeyDataSetCache();
    ~TKalmoraKeyDataSetCache();
    // Without CreateNew a missing key answers nullptr (the lock is held all
    // the same).
    TKalmoraDataSetCache *Lock(const QString &AKey, bool CreateNew);
    void Unlock();
    void Clear(const QString &AKey = QString());

private:
    QRecursiveMutex FLock;
    std::map<QString, std::unique_ptr<TKalmoraDataSetCache>> FCaches;
};

class TKalmoraLocalCaches : public QObject
{
public:
    // The resources module whose request API and user the lookups use.
    explicit TKalmoraLocalCaches(TKalmoraCustomResources *AOwner);
    ~TKalmoraLocalCaches() override;

    // Empties every cache: the next lookups start again from revision -1.
    void Clear();

    // Name=ID lines of clients and groups ("CG"), or of one contact type.
    QString LookupClientGroupNames(const QString &ContactType);
    // The same for the scheduling of one office.
    QString LookupClientGroupNames(int LocationID, const QString &ContactType);
    // "CODE|DESCRIPTION[ - rate][ (LOCATION)]=<AKeyName>" lines, sorted.
    QString LookupFeeCodes(const QString &AKeyName, int LocationID, bool IncludePackage, int FeeTypeID);

    TKalmoraKeyDataSetCache *Clientlisting() const { return FClientlisting.get(); }
    TSOAThreadStringList *Reminders() const { return FReminders.get(); }
    TKalmoraDataSetCache *FeeListing() const { return FFeeListing.get(); }

    // One line of a name list: "DISPLAY_NAME[|birth date]=ID".
    static QString NameLine(TDataSet *ds);

private:
    void RefreshFeeListing();
    // Applies name rows from the cursor on; the revision moves only when
    // every row went in.
    void ApplyNameRows(TKalmoraStringlistCache *ACache, TDataSet *ds, int ANewRev, bool ARebuild);

    TKalmoraCustomResources *FOwner;
    std::unique_ptr<TKalmoraKeyStringlistCache> FClientGroupNames;
    std::unique_ptr<TKalmoraKeyDataSetCache> FClientlisting;
    std::unique_ptr<TSOAThreadStringList> FReminders;
    std::unique_ptr<TKalmoraDataSetCache> FFeeListing;
};

// One-letter flags of the cached rows: "T", "t", "Y" or "y" at the start.
bool CacheFlag(const TField *AField);
