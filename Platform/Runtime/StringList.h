// String lists with the behaviour the client relies on: name=value lines,
// sorted lists with duplicate handling, delimited and comma text, loading and
// saving with an encoding. Each line may carry an object: an untyped pointer
// (the client also stores small integers there, cast to a pointer); the list
// never owns it.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QIODevice;
class TEncoding;
class TStrings;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

using TStringsNotifyEvent = std::function<void(TStrings *sender)>;
// Negative, 0 or positive for the lines at index1 and index2.
using TStringListSortCompare = std::function<int(TStringList &list, int index1, int index2)>;

class TStrings
{
public:
    TStrings();
    virtual ~TStrings();
    TStrings(const TStrings &) = delete;
    TStrings &operator=(const TStrings &) = delete;

    // The storage a concrete list provides.
    virtual int Count() const = 0;
    virtual QString Strings(int index) const = 0;
    virtual void SetStrings(int index, const QString &s);
    virtual void *Objects(int index) const;
    virtual void SetObjects(int index, void *object);
    virtual void InsertObject(int index, const QString &s, void *object) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Capacity() const { return Count(); }
    virtual void SetCapacity(int) {}

    QString operator[](int index) const { return Strings(index); }

    virtual int Add(const QString &s);
    virtual int AddObject(const QString &s, void *object);
    void Append(const QString &s) { Add(s); }
    void AddStrings(const TStrings &strings);
    void AddStrings(const QStringList &strings);
    // Replaces the lines (and objects) with those of `source`.
    virtual void Assign(const TStrings &source);
    void Insert(int index, const QString &s) { InsertObject(index, s, nullptr); }
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);

    virtual int IndexOf(const QString &s) const;
    int IndexOfName(const QString &name) const;
    int IndexOfObject(const void *object) const;

    // Name and value of a name=value line; a line without the separator has
    // an empty name and an empty value.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString &value);
    QString Values(const QString &name) const;
    // Replaces the value of the first line with that name, or appends a line;
    // an empty value removes the line.
    void SetValues(const QString &name, const QString &value);

    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }
    // The break written between lines by Text (CR LF unless changed).
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString &s) { FLineBreak = s; }
    // Whether Text ends the last line with a break too (on by default).
    bool TrailingLineBreak() const { return FTrailingLineBreak; }
    void SetTrailingLineBreak(bool v) { FTrailingLineBreak = v; }

    // Every line followed by LineBreak (see TrailingLineBreak).
    QString Text() const;
    // Splits on CR LF, LF or CR; a final break adds no empty line.
    virtual void SetText(const QString &text);
    // DelimitedText with ',' and '"', blanks separating.
    QString CommaText() const;
    void SetCommaText(const QString &text);
    // A line holding a blank, a control character, the delimiter or the quote
    // character is quoted, inner quotes doubled (with StrictDelimiter only the
    // delimiter and the quote character cause quoting). Reading is the
    // inverse; unquoted blanks also separate unless StrictDelimiter.
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);

    // Encoding: the one the last load used (null before any load);
    // DefaultEncoding: used when neither a load nor the caller names one
    // (UTF-8). WriteBOM: write the encoding's preamble on save (off).
    const TEncoding *Encoding() const { return FEncoding; }
    void SetEncoding(const TEncoding *e) { FEncoding = e; }
    const TEncoding *DefaultEncoding() const { return FDefaultEncoding; }
    void SetDefaultEncoding(const TEncoding *e);
    bool WriteBOM() const { return FWriteBOM; }
    void SetWriteBOM(bool v) { FWriteBOM = v; }

    // Loading replaces the lines; a byte-order mark selects the encoding when
    // none is given. Files: EFOpenError / EFCreateError when they cannot be
    // opened.
    // Saving without an encoding keeps the one of the last load; a null
    // encoding passed explicitly means DefaultEncoding. A class overriding
    // the two-argument forms brings the others back with `using`.
    void LoadFromFile(const QString &fileName) { LoadFromFile(fileName, nullptr); }
    void LoadFromFile(const QString &fileName, const TEncoding *encoding);
    void SaveToFile(const QString &fileName) { SaveToFile(fileName, FEncoding); }
    void SaveToFile(const QString &fileName, const TEncoding *encoding);
    void LoadFromStream(QIODevice &stream) { LoadFromStream(stream, nullptr); }
    void SaveToStream(QIODevice &stream) { SaveToStream(stream, FEncoding); }
    virtual void LoadFromStream(QIODevice &stream, const TEncoding *encoding);
    virtual void SaveToStream(QIODevice &stream, const TEncoding *encoding);

    // Nested; OnChange fires once at the last EndUpdate when anything changed.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    QStringList ToQStringList() const;
    bool Equals(const TStrings &other) const;

protected:
    virtual void SetUpdateState(bool updating) {}
    // The comparison the list uses for IndexOf, names and sorting.
    virtual int CompareStrings(const QString &s1, const QString &s2) const;
    static void RaiseIndexError(int index);

private:
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FStrictDelimiter = false;
    bool FTrailingLineBreak = true;
    bool FWriteBOM = false;
    QString FLineBreak = QStringLiteral("\r\n");
    const TEncoding *FEncoding = nullptr;
    const TEncoding *FDefaultEncoding;
    int FUpdateCount = 0;
};

class TStringList : public TStrings
{
public:
    TStringList();
    explicit TStringList(const QStringList &lines);
    ~TStringList() override;

    int Count() const override { return static_cast<int>(FItems.size()); }
    QString Strings(int index) const override;
    void SetStrings(int index, const QString &s) override;
    void *Objects(int index) const override;
    void SetObjects(int index, void *object) override;
    void InsertObject(int index, const QString &s, void *object) override;
    void Delete(int index) override;
    void Clear() override;
    int Capacity() const override { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int capacity) override;
    void Exchange(int index1, int index2) override;
    // Refused on a sorted list before anything moves.
    void Move(int curIndex, int newIndex) override;

    // Sorted lists insert at the sorted place and honour Duplicates:
    // dupIgnore answers the existing index, dupError raises EListError.
    int AddObject(const QString &s, void *object) override;
    int IndexOf(const QString &s) const override;
    // Binary search of a sorted list: true when found; `index` is the first
    // match or the place the string would go.
    bool Find(const QString &s, int &index) const;
    // Does nothing on a Sorted list (it is sorted already).
    virtual void Sort();
    // Stable; the compare function sees the list as it was before sorting.
    virtual void CustomSort(const TStringListSortCompare &compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    // Case-insensitive by default; changing it re-sorts a sorted list.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);

    TStringsNotifyEvent OnChange;
    TStringsNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(const QString &s1, const QString &s2) const override;
    virtual void Changing();
    virtual void Changed();

private:
    struct Item
    {
        QString Str;
        void *Obj = nullptr;
    };
    void CheckIndex(int index) const;
    void CheckNotSorted() const;
    void InsertItem(int index, const QString &s, void *object);

    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FChangedWhileUpdating = false;
};
