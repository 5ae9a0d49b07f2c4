// Middleware support classes shared by the transport, the central data
// module and the caches: a string list behind a lock, a string list that
// writes text back in the encoding and line-break style it was read with,
// and the session record of the signed-in user.
#pragma once

#include "Encoding.h"
#include "StringList.h"

#include <QByteArray>
#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>
#include <functional>

// True when the first byte at 0x80 or above in bytes[start, start+count)
// (count < 0: to the end) starts a well-formed UTF-8 sequence; the rest is
// not examined. Plain ASCII answers false.
bool IsValidUTF8(const QByteArray &bytes, qsizetype start = 0, qsizetype count = -1);
// Whether the text fits the system ANSI code page (Windows-1252) unchanged.
bool CanEncodeAnsi(const QString &s);

// A string list behind a re-entrant lock. Every operation takes the lock;
// several operations in one step go between LockList and UnlockList.
class TSOAThreadStringList
{
public:
    TSOAThreadStringList();
    virtual ~TSOAThreadStringList();
    TSOAThreadStringList(const TSOAThreadStringList &) = delete;
    TSOAThreadStringList &operator=(const TSOAThreadStringList &) = delete;

    TStringList *LockList();
    void UnlockList();

    int Add(const QString &s);
    int AddObject(const QString &s, void *object);
    void AddStrings(const TStrings &strings);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    bool Find(const QString &s, int &index);
    void Insert(int index, const QString &s);
    int IndexOf(const QString &s);
    int IndexOfName(const QString &name);
    void Sort();
    // A copy of the whole text.
    QString GetText();
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(QIODevice &stream);
    void SaveToFile(const QString &fileName);
    void SaveToStream(QIODevice &stream);

    QString Names(int index);
    QString Values(const QString &name);
    void SetValues(const QString &name, const QString &value);
    void *Objects(int index);
    void SetObjects(int index, void *object);
    QString Strings(int index);
    void SetStrings(int index, const QString &s);

    TDuplicates Duplicates();
    void SetDuplicates(TDuplicates value);
    int Capacity();
    void SetCapacity(int value);
    QString CommaText();
    void SetCommaText(const QString &value);
    int Count();
    QChar Delimiter();
    void SetDelimiter(QChar value);
    QString DelimitedText();
    void SetDelimitedText(const QString &value);
    QString Text();
    void SetText(const QString &value);
    bool Sorted();
    void SetSorted(bool value);

private:
    template <class F>
    auto Locked(F &&f);

    QRecursiveMutex FLock;
    TStringList *FStringList;
};

// The line-break style written back: CR LF, LF, CR or U+2028.
enum TSOAStringsFileFormat { sffDos, sffUnix, sffMac, sffUnicode };

// Called before text is written in the ANSI code page that cannot hold all
// of it: set `cancel` to write nothing, or change `encoding` to write in
// another one.
using TSOAInfoLossEvent = std::function<void(const TEncoding *&encoding, bool &cancel)>;

// A string list that finds the encoding and the line-break style of the text
// it loads and writes the text back the same way, byte for byte. Without a
// byte-order mark the text is read in the ANSI code page unless it is
// well-formed UTF-8.
class TSOAStringList : public TStringList
{
public:
    TSOAStringList();

    using TStrings::LoadFromStream;
    using TStrings::SaveToStream;
    void LoadFromStream(QIODevice &stream, const TEncoding *encoding) override;
    void SaveToStream(QIODevice &stream, const TEncoding *encoding) override;

    TSOAStringsFileFormat FileFormat() const { return FFileFormat; }
    void SetFileFormat(TSOAStringsFileFormat value) { FFileFormat = value; }
    bool DetectUTF8() const { return FDetectUTF8; }
    void SetDetectUTF8(bool value) { FDetectUTF8 = value; }

    TSOAInfoLossEvent OnInfoLoss;

private:
    void SplitLines(const QString &text);

    TSOAStringsFileFormat FFileFormat;
    bool FDetectUTF8 = true;
};

// The signed-in session as the client keeps it; reset, never freed, at
// sign-out.
class TSOASession
{
public:
    int ID = -1;     // the server's session id; -1 when no one is signed in
    QString Token;
    int UserID = -1; // -1 when no one is signed in
    QDateTime LastHeartBeat;
    int Group = 0;
};
