/*
 * An abstract string list builds its searching, name=value editing, delimited text, loading and
 * saving on a handful of virtual storage calls, and a vector-backed list supplies that storage and
 * adds sorting, duplicate handling and change events. Loaded bytes are decoded, split by SetText
 * and handed line by line to Add, which ends in AddObject; saving joins the lines with Text and
 * encodes them. Bulk edits run between BeginUpdate and EndUpdate, and the shared update count
 * decides whether a change is reported at once or once for the batch. A sorted list must stay in
 * CompareStrings order, because Find searches it by halves.
 */
#include "StringList.h"
#include "Encoding.h"
#include "Exceptions.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <numeric>

namespace {

const QString SortedListError = QStringLiteral("Operation not allowed on sorted list");
const QString DuplicateString = QStringLiteral("String list does not allow duplicates");

// Space and the control characters 1 to 31 are blank. NUL is not, so GetDelimited tests for it
// separately.
bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

QString QuotedStr(const QString &s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (QChar c : s) {
        if (c == quote)
            r += quote;
        r += c;
    }
    r += quote;
    return r;
}

// Joins the lines and quotes just those that would not read back whole. With comma and double
// quote, the lines a b and c give "a b",c when not strict and a b,c when strict, since blanks
// separate only in the first case. An empty line among others is written as nothing between two
// delimiters.
QString GetDelimited(const TStrings &list, QChar delimiter, QChar quote, bool strict)
{
    const int count = list.Count();
    // A single empty line must not read back as no line at all.
    if (count == 1 && list.Strings(0).isEmpty())
        return QString(2, quote);
    QString result;
    for (int i = 0; i < count; ++i) {
        const QString s = list.Strings(i);
        const bool quoteIt = std::any_of(s.begin(), s.end(), [&](QChar c) {
            return c.unicode() == 0 || c == quote || c == delimiter || (!strict && IsBlank(c));
        });
        result += quoteIt ? QuotedStr(s, quote) : s;
        if (i < count - 1)
            result += delimiter;
    }
    return result;
}

// Replaces the lines with the pieces of the text. When not strict, blanks around pieces are
// skipped and a blank alone also separates: "a,b", c gives a,b and c, and x y gives x and y. A
// quoted piece that is never closed runs to the end of the text.
void SetDelimited(TStrings &list, const QString &text, QChar delimiter, QChar quote, bool strict)
{
    list.BeginUpdate();
    try {
        list.Clear();
        const qsizetype n = text.size();
        qsizetype p = 0;
        auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };
        if (!strict)
            while (p < n && IsBlank(text[p]))
                ++p;
        while (p < n) {
            QString s;
            if (text[p] == quote) {
                ++p;
                while (p < n) {
                    if (text[p] == quote) {
                        // Two quotes in a row stand for one quote in the line; a single one closes
                        // the piece. The helper at answers a null character past the end, so a
                        // closing quote in last position can be tested without reading beyond the
                        // text.
                        if (at(p + 1) == quote) {
                            s += quote;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += text[p++];
                }
            } else {
                const qsizetype start = p;
                while (p < n && (strict || text[p].unicode() > u' ') && text[p] != delimiter)
                    ++p;
                s = text.mid(start, p - start);
            }
            list.Add(s);
            if (!strict)
                while (p < n && IsBlank(text[p]))
                    ++p;
            if (p < n && text[p] == delimiter) {
                if (p + 1 == n)
                    list.Add(QString()); // a trailing delimiter ends with an empty line
                // Steps over one delimiter only, so a second one directly after it makes the next
                // pass add an empty line: a,,b gives a, an empty line and b.
                do
                    ++p;
                while (!strict && p < n && IsBlank(text[p]));
            }
        }
    } catch (...) {
        // The count must come back down on a throw as well. Left above zero, it would keep every
        // later change from being reported.
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

} // namespace

// ---------------------------------------------------------------- TStrings

TStrings::TStrings() : FDefaultEncoding(TEncoding::UTF8()) {}

TStrings::~TStrings() = default;

// Replaces a line by deleting and inserting it, for lists without a write in place. The object is
// read first because Delete drops it together with the line.
void TStrings::SetStrings(int index, const QString &s)
{
    void *obj = Objects(index);
    BeginUpdate();
    try {
        Delete(index);
        InsertObject(index, s, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// A list that keeps no objects answers null here and ignores SetObjects, so code that copies line
// and object pairs works on it unchanged.
void *TStrings::Objects(int) const
{
    return nullptr;
}

void TStrings::SetObjects(int, void *) {}

// Goes through the virtual AddObject, so sorted placement and duplicate handling apply to plain
// Add too. Use the returned index: in a sorted list the line need not be the last one.
int TStrings::Add(const QString &s)
{
    return AddObject(s, nullptr);
}

int TStrings::AddObject(const QString &s, void *object)
{
    const int index = Count();
    InsertObject(index, s, object);
    return index;
}

void TStrings::AddStrings(const TStrings &strings)
{
    // Copy first: the source may be this very list.
    std::vector<std::pair<QString, void *>> lines;
    lines.reserve(strings.Count());
    for (int i = 0; i < strings.Count(); ++i)
        lines.emplace_back(strings.Strings(i), strings.Objects(i));
    BeginUpdate();
    try {
        for (const auto &[s, o] : lines)
            AddObject(s, o);
    } catch (...) {
        // Lines added before the throw stay in the list; only the update count is restored.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(const QStringList &strings)
{
    BeginUpdate();
    try {
        for (const QString &s : strings)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Copies the lines, objects and text settings held in TStrings. Sorted, Duplicates and
// CaseSensitive belong to TStringList and stay as they are in the target, so a sorted target puts
// the incoming lines in its own order.
void TStrings::Assign(const TStrings &source)
{
    // Without this test, assigning a list to itself would clear the lines before they were copied.
    if (&source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        FNameValueSeparator = source.FNameValueSeparator;
        FDelimiter = source.FDelimiter;
        FQuoteChar = source.FQuoteChar;
        FStrictDelimiter = source.FStrictDelimiter;
        FLineBreak = source.FLineBreak;
        FTrailingLineBreak = source.FTrailingLineBreak;
        FWriteBOM = source.FWriteBOM;
        FEncoding = source.FEncoding;
        FDefaultEncoding = source.FDefaultEncoding;
        AddStrings(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Exchange(int index1, int index2)
{
    BeginUpdate();
    try {
        // Line and object at index1 are kept aside, because the next two writes overwrite them.
        const QString s = Strings(index1);
        void *o = Objects(index1);
        SetStrings(index1, Strings(index2));
        SetObjects(index1, Objects(index2));
        SetStrings(index2, s);
        SetObjects(index2, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    // The target is checked before Delete, so a bad index leaves the list whole. It names the
    // final position: moving 0 to 2 in a, b, c first leaves b, c and then gives b, c, a.
    if (newIndex < 0 || newIndex >= Count())
        RaiseIndexError(newIndex);
    BeginUpdate();
    try {
        const QString s = Strings(curIndex);
        void *o = Objects(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(const QString &s) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Strings(i), s) == 0)
            return i;
    return -1;
}

// The name ends at the first separator, so a=b=c has the name a and the value b=c. A line without
// a separator never matches, not even an empty name. The comparison follows CompareStrings, so it
// ignores case unless the list says otherwise.
int TStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Strings(i);
        const qsizetype p = s.indexOf(FNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const void *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (Objects(i) == object)
            return i;
    return -1;
}

QString TStrings::Names(int index) const
{
    const QString s = Strings(index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStrings::ValueFromIndex(int index) const
{
    // A negative index, such as the -1 of a failed search, answers an empty string instead of
    // raising an index error.
    if (index < 0)
        return QString();
    const QString s = Strings(index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

// Keeps the name and changes the value: k=1 set to 2 becomes k=2. An empty value deletes the line,
// which shifts the indexes after it, and a negative index with a value appends a new line.
void TStrings::SetValueFromIndex(int index, const QString &value)
{
    if (!value.isEmpty()) {
        if (index < 0)
            index = Add(QString());
        SetStrings(index, Names(index) + FNameValueSeparator + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

// A missing name and a name with an empty value both answer an empty string; IndexOfName tells
// them apart.
QString TStrings::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStrings::SetValues(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    // The line is rebuilt with the caller's spelling of the name, so a match that differs only in
    // case also changes how the name is written.
    const QString line = name + FNameValueSeparator + value;
    if (i < 0) {
        Add(line);
        return;
    }
    const auto *sorted = dynamic_cast<const TStringList *>(this);
    if (sorted && sorted->Sorted()) {
        // A sorted list cannot change a line in place; the new line may
        // belong somewhere else.
        BeginUpdate();
        try {
            // Delete drops the object with the line, so it is read first and passed on to the line
            // added again.
            void *o = Objects(i);
            Delete(i);
            AddObject(line, o);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    } else {
        SetStrings(i, line);
    }
}

QString TStrings::Text() const
{
    QString result;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        result += Strings(i);
        if (FTrailingLineBreak || i < count - 1)
            result += FLineBreak;
    }
    return result;
}

void TStrings::SetText(const QString &text)
{
    BeginUpdate();
    try {
        Clear();
        // With any of the three usual breaks set, the text splits at all three, even when they are
        // mixed. Another break splits only at its own text. An empty break must take the first
        // path, as searching for it would match at p each time and never advance.
        const bool standard = FLineBreak == u"\r\n" || FLineBreak == u"\n" || FLineBreak == u"\r";
        const qsizetype n = text.size();
        qsizetype p = 0;
        if (standard || FLineBreak.isEmpty()) {
            while (p < n) {
                const qsizetype start = p;
                while (p < n && text[p] != u'\r' && text[p] != u'\n')
                    ++p;
                Add(text.mid(start, p - start));
                // CR followed by LF is taken as one break: a CR LF CR LF b gives a, an empty line
                // and b. LF followed by CR counts as two breaks.
                if (p < n && text[p] == u'\r')
                    ++p;
                if (p < n && text[p] == u'\n')
                    ++p;
            }
        } else {
            while (p < n) {
                qsizetype e = text.indexOf(FLineBreak, p);
                if (e < 0)
                    e = n;
                Add(text.mid(p, e - p));
                // After the last piece e equals n, so this puts p past the end and stops the loop.
                p = e + FLineBreak.size();
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::CommaText() const
{
    return GetDelimited(*this, u',', u'"', false);
}

void TStrings::SetCommaText(const QString &text)
{
    SetDelimited(*this, text, u',', u'"', false);
}

QString TStrings::DelimitedText() const
{
    return GetDelimited(*this, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(const QString &text)
{
    SetDelimited(*this, text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

// Null selects UTF-8 rather than clearing the field, because SaveToStream calls through it without
// a null check.
void TStrings::SetDefaultEncoding(const TEncoding *e)
{
    FDefaultEncoding = e ? e : TEncoding::UTF8();
}

void TStrings::LoadFromFile(const QString &fileName, const TEncoding *encoding)
{
    QFile f(fileName);
    // The open is tested before the list is touched, so a file that cannot be opened leaves the
    // old lines in place.
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f, encoding);
}

void TStrings::SaveToFile(const QString &fileName, const TEncoding *encoding)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    SaveToStream(f, encoding);
    // QFile buffers what is written, so a failure such as a full disk may show up only when the
    // buffer is flushed.
    if (!f.flush())
        throw EStreamError(QStringLiteral("Error writing file \"%1\". %2").arg(fileName, f.errorString()));
}

void TStrings::LoadFromStream(QIODevice &stream, const TEncoding *encoding)
{
    const QByteArray bytes = stream.readAll();
    // The call settles which encoding applies when the caller gave none, and answers how many
    // leading bytes are the byte-order mark, which must not be decoded as text.
    const int preamble = TEncoding::GetBufferEncoding(bytes, encoding, FDefaultEncoding);
    // Remembered so that saving without naming an encoding writes the same one back.
    FEncoding = encoding;
    SetText(encoding->GetString(bytes.mid(preamble)));
}

void TStrings::SaveToStream(QIODevice &stream, const TEncoding *encoding)
{
    if (!encoding)
        encoding = FDefaultEncoding;
    QByteArray bytes = FWriteBOM ? encoding->GetPreamble() : QByteArray();
    bytes += encoding->GetBytes(Text());
    // Covers both a failed write, which answers -1, and one that took only part of the bytes.
    if (stream.write(bytes) != bytes.size())
        throw EStreamError(QStringLiteral("Stream write error. %1").arg(stream.errorString()));
}

void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

// The count is already 0 when SetUpdateState runs, so an edit made inside an OnChange handler is
// reported like any other. A call without a matching BeginUpdate does nothing.
void TStrings::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

QStringList TStrings::ToQStringList() const
{
    QStringList r;
    r.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        r << Strings(i);
    return r;
}

// Compares exactly, case included, whatever CompareStrings does, and ignores objects and settings.
bool TStrings::Equals(const TStrings &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Strings(i) != other.Strings(i))
            return false;
    return true;
}

int TStrings::CompareStrings(const QString &s1, const QString &s2) const
{
    return QString::compare(s1, s2, Qt::CaseInsensitive);
}

void TStrings::RaiseIndexError(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// ------------------------------------------------------------- TStringList

TStringList::TStringList() = default;

TStringList::TStringList(const QStringList &lines)
{
    AddStrings(lines);
}

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexError(index);
}

void TStringList::CheckNotSorted() const
{
    if (FSorted)
        throw EListError(SortedListError);
}

QString TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].Str;
}

void TStringList::SetStrings(int index, const QString &s)
{
    CheckNotSorted();
    CheckIndex(index);
    Changing();
    FItems[size_t(index)].Str = s;
    Changed();
}

void *TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].Obj;
}

// Allowed on a sorted list, since objects play no part in the order.
void TStringList::SetObjects(int index, void *object)
{
    CheckIndex(index);
    Changing();
    FItems[size_t(index)].Obj = object;
    Changed();
}

// Checks nothing itself: the caller must pass an index from 0 to Count and, on a sorted list, the
// place that keeps the order.
void TStringList::InsertItem(int index, const QString &s, void *object)
{
    Changing();
    FItems.insert(FItems.begin() + index, Item{s, object});
    Changed();
}

void TStringList::InsertObject(int index, const QString &s, void *object)
{
    CheckNotSorted();
    if (index < 0 || index > Count())
        RaiseIndexError(index);
    InsertItem(index, s, object);
}

int TStringList::AddObject(const QString &s, void *object)
{
    int index = Count();
    if (FSorted) {
        // Find sets index even when it answers false, so a new line goes straight to its sorted
        // place. Duplicates matters only here, on sorted lists. With dupIgnore the existing line
        // keeps its own object and the new one is dropped.
        if (Find(s, index)) {
            switch (FDuplicates) {
            case dupIgnore:
                return index;
            case dupError:
                throw EListError(DuplicateString);
            case dupAccept:
                // After the equal lines, so equal lines keep their order.
                while (index < Count() && CompareStrings(FItems[size_t(index)].Str, s) == 0)
                    ++index;
                break;
            }
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list is no change, so no event fires.
    if (FItems.empty())
        return;
    Changing();
    FItems.clear();
    Changed();
}

void TStringList::SetCapacity(int capacity)
{
    if (capacity > 0)
        FItems.reserve(size_t(capacity));
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FItems[size_t(index1)], FItems[size_t(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
    CheckNotSorted();
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    if (curIndex == newIndex)
        return;
    Changing();
    const auto from = FItems.begin() + curIndex, to = FItems.begin() + newIndex;
    // Rotating shifts the lines in between by one place. Moving 0 to 2 in a, b, c rotates all
    // three to b, c, a; moving 2 to 0 takes the other branch and gives c, a, b.
    if (curIndex < newIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    Changed();
}

int TStringList::IndexOf(const QString &s) const
{
    if (!FSorted)
        return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

// Narrows down to the first line not less than s. In b, b, d a search for b ends at index 0 and
// answers true; a search for c ends at index 2 and answers false, which is where c belongs. The
// result means something only when the lines are in CompareStrings order.
bool TStringList::Find(const QString &s, int &index) const
{
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(FItems[size_t(mid)].Str, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && CompareStrings(FItems[size_t(lo)].Str, s) == 0;
}

void TStringList::Sort()
{
    if (!FSorted)
        CustomSort([](TStringList &list, int a, int b) {
            return list.CompareStrings(list.FItems[size_t(a)].Str, list.FItems[size_t(b)].Str);
        });
}

// Sorts a vector of indexes and swaps the finished copy in at the end, so a compare function that
// throws leaves the list unchanged and no event is sent. The function must order lines
// consistently, as std::stable_sort requires.
void TStringList::CustomSort(const TStringListSortCompare &compare)
{
    if (FSorted || Count() < 2)
        return;
    std::vector<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FItems.size());
    for (int i : order)
        sorted.push_back(FItems[size_t(i)]);
    Changing();
    FItems.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    // Must come before the flag is set, because Sort does nothing on a list already marked sorted.
    // Switching the flag off leaves the lines in their present order.
    if (value)
        Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    if (FSorted) {
        // The flag is lowered for the same reason as in SetSorted, and FCaseSensitive is already
        // changed, so Sort compares by the new rule.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

int TStringList::CompareStrings(const QString &s1, const QString &s2) const
{
    return QString::compare(s1, s2, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Silent during a batch, because SetUpdateState has already called OnChanging at its start.
void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0) {
        if (OnChange)
            OnChange(this);
    } else {
        FChangedWhileUpdating = true;
    }
}

// OnChanging fires at the start of a batch even if nothing changes afterwards; OnChange fires at
// its end only when Changed was called meanwhile. The mark is cleared before the handler runs, so
// a batch begun inside the handler starts afresh.
void TStringList::SetUpdateState(bool updating)
{
    if (updating) {
        FChangedWhileUpdating = false;
        if (OnChanging)
            OnChanging(this);
    } else if (FChangedWhileUpdating) {
        FChangedWhileUpdating = false;
        if (OnChange)
            OnChange(this);
    }
}
