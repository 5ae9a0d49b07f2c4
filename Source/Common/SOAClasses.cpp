/*
 * Shares one string list among several threads, and reads and writes text while keeping its
 * byte-order mark and line-break style. The thread-safe wrapper runs its operations under one
 * lock, which LockList and UnlockList lend to a caller that needs several steps in a row. Loading
 * picks the encoding, decodes the bytes and cuts them into lines; the mark flag and file format
 * noted on the way serve a later save. Saving asks a handler before ANSI would lose characters.
 */
#include "SOAClasses.h"

#include "Exceptions.h"

#include <QIODevice>
#include <algorithm>
#include <mutex>

// ---------------------------------------------------------------- UTF-8

bool IsValidUTF8(const QByteArray &bytes, qsizetype start, qsizetype count)
{
    const qsizetype size = bytes.size();
    if (start < 0)
        start = 0;
    const qsizetype end = count < 0 ? size : std::min(size, start + count);
    auto at = [&](qsizetype i) { return uchar(bytes[i]); };
    auto isCont = [](uchar b) { return b >= 0x80 && b <= 0xBF; };

    for (qsizetype i = start; i < end; ++i) {
        const uchar lead = at(i);
        if (lead < 0x80)
            continue;
        // The first byte at 0x80 or above decides.
        int need;
        uchar lo = 0x80, hi = 0xBF; // range of the second byte
        // 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 could start only overlong forms, and
        // 0xF5 upwards would lie beyond U+10FFFF.
        if (lead <= 0xC1 || lead >= 0xF5)
            return false;
        if (lead <= 0xDF) {
            need = 1;
        } else if (lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0)
                lo = 0xA0; // overlong forms
            else if (lead == 0xED)
                hi = 0x9F; // surrogates
        } else {
            need = 3;
            if (lead == 0xF0)
                lo = 0x90; // overlong forms
            else if (lead == 0xF4)
                hi = 0x8F; // beyond U+10FFFF
        }
        // A lead byte at the end of the range fails here, and so does much ANSI text: in
        // Windows-1252 "été" is E9 74 E9, and 74 is below 0x80.
        if (i + 1 >= end || at(i + 1) < lo || at(i + 1) > hi)
            return false;
        // The run of continuation bytes must have exactly the length the lead
        // byte asks for.
        int run = 0;
        // Counting stops at 4, one more than the largest need, which is enough to tell a run that
        // is too long. E2 82 AC has need 2 and run 2 and passes; one more 80 behind it makes run 3
        // and fails.
        for (qsizetype j = i + 1; j < end && run < 4 && isCont(at(j)); ++j)
            ++run;
        return run == need;
    }
    // Reached with pure ASCII or an empty range: nothing speaks for UTF-8, so LoadFromStream keeps
    // ANSI.
    return false;
}

bool CanEncodeAnsi(const QString &s)
{
    return TEncoding::ANSI()->CanEncode(s);
}

// ------------------------------------------------------ TSOAThreadStringList

TSOAThreadStringList::TSOAThreadStringList() : FStringList(new TStringList)
{
    FStringList->SetDuplicates(dupIgnore);
}

TSOAThreadStringList::~TSOAThreadStringList()
{
    // Wait for a thread still inside an operation before the list goes.
    std::lock_guard guard(FLock);
    // The guard unlocks at the end of this body, before the members are destroyed. It does not
    // cover operations started later; the owner must make sure there are none.
    delete FStringList;
    FStringList = nullptr;
}

// Returns with the lock held: the same thread must call UnlockList, also when its own work throws.
// Use the pointer only between the two calls; the list stays owned by this object.
TStringList *TSOAThreadStringList::LockList()
{
    FLock.lock();
    return FStringList;
}

void TSOAThreadStringList::UnlockList()
{
    FLock.unlock();
}

// The plain auto return type yields a value, not a reference, so a result is copied out before the
// guard unlocks. The template stands ahead of its users because auto must be deduced from this
// body first.
template <class F>
auto TSOAThreadStringList::Locked(F &&f)
{
    std::lock_guard guard(FLock); // released also when the operation throws
    return f(*FStringList);
}

int TSOAThreadStringList::Add(const QString &s) { return Locked([&](TStringList &l) { return l.Add(s); }); }
int TSOAThreadStringList::AddObject(const QString &s, void *object) { return Locked([&](TStringList &l) { return l.AddObject(s, object); }); }
void TSOAThreadStringList::AddStrings(const TStrings &strings) { Locked([&](TStringList &l) { l.AddStrings(strings); }); }
void TSOAThreadStringList::Delete(int index) { Locked([&](TStringList &l) { l.Delete(index); }); }
void TSOAThreadStringList::Clear() { Locked([&](TStringList &l) { l.Clear(); }); }
void TSOAThreadStringList::Exchange(int index1, int index2) { Locked([&](TStringList &l) { l.Exchange(index1, index2); }); }
// The index may be out of date as soon as the call returns, since another thread can move the
// line. To act on it, do both steps under LockList.
bool TSOAThreadStringList::Find(const QString &s, int &index) { return Locked([&](TStringList &l) { return l.Find(s, index); }); }
void TSOAThreadStringList::Insert(int index, const QString &s) { Locked([&](TStringList &l) { l.Insert(index, s); }); }
int TSOAThreadStringList::IndexOf(const QString &s) { return Locked([&](TStringList &l) { return l.IndexOf(s); }); }
int TSOAThreadStringList::IndexOfName(const QString &name) { return Locked([&](TStringList &l) { return l.IndexOfName(name); }); }
void TSOAThreadStringList::Sort() { Locked([&](TStringList &l) { l.Sort(); }); }
QString TSOAThreadStringList::GetText() { return Locked([&](TStringList &l) { return l.Text(); }); }
void TSOAThreadStringList::LoadFromFile(const QString &fileName) { Locked([&](TStringList &l) { l.LoadFromFile(fileName); }); }
void TSOAThreadStringList::LoadFromStream(QIODevice &stream) { Locked([&](TStringList &l) { l.LoadFromStream(stream); }); }
void TSOAThreadStringList::SaveToFile(const QString &fileName) { Locked([&](TStringList &l) { l.SaveToFile(fileName); }); }
void TSOAThreadStringList::SaveToStream(QIODevice &stream) { Locked([&](TStringList &l) { l.SaveToStream(stream); }); }
QString TSOAThreadStringList::Names(int index) { return Locked([&](TStringList &l) { return l.Names(index); }); }
QString TSOAThreadStringList::Values(const QString &name) { return Locked([&](TStringList &l) { return l.Values(name); }); }
void TSOAThreadStringList::SetValues(const QString &name, const QString &value) { Locked([&](TStringList &l) { l.SetValues(name, value); }); }
// The lock covers the list's entry, not the object behind the returned pointer.
void *TSOAThreadStringList::Objects(int index) { return Locked([&](TStringList &l) { return l.Objects(index); }); }
void TSOAThreadStringList::SetObjects(int index, void *object) { Locked([&](TStringList &l) { l.SetObjects(index, object); }); }
QString TSOAThreadStringList::Strings(int index) { return Locked([&](TStringList &l) { return l.Strings(index); }); }
void TSOAThreadStringList::SetStrings(int index, const QString &s) { Locked([&](TStringList &l) { l.SetStrings(index, s); }); }
TDuplicates TSOAThreadStringList::Duplicates() { return Locked([&](TStringList &l) { return l.Duplicates(); }); }
void TSOAThreadStringList::SetDuplicates(TDuplicates value) { Locked([&](TStringList &l) { l.SetDuplicates(value); }); }
int TSOAThreadStringList::Capacity() { return Locked([&](TStringList &l) { return l.Capacity(); }); }
void TSOAThreadStringList::SetCapacity(int value) { Locked([&](TStringList &l) { l.SetCapacity(value); }); }
QString TSOAThreadStringList::CommaText() { return Locked([&](TStringList &l) { return l.CommaText(); }); }
void TSOAThreadStringList::SetCommaText(const QString &value) { Locked([&](TStringList &l) { l.SetCommaText(value); }); }
int TSOAThreadStringList::Count() { return Locked([&](TStringList &l) { return l.Count(); }); }
QChar TSOAThreadStringList::Delimiter() { return Locked([&](TStringList &l) { return l.Delimiter(); }); }
void TSOAThreadStringList::SetDelimiter(QChar value) { Locked([&](TStringList &l) { l.SetDelimiter(value); }); }
QString TSOAThreadStringList::DelimitedText() { return Locked([&](TStringList &l) { return l.DelimitedText(); }); }
void TSOAThreadStringList::SetDelimitedText(const QString &value) { Locked([&](TStringList &l) { l.SetDelimitedText(value); }); }
QString TSOAThreadStringList::Text() { return Locked([&](TStringList &l) { return l.Text(); }); }
void TSOAThreadStringList::SetText(const QString &value) { Locked([&](TStringList &l) { l.SetText(value); }); }
bool TSOAThreadStringList::Sorted() { return Locked([&](TStringList &l) { return l.Sorted(); }); }
void TSOAThreadStringList::SetSorted(bool value) { Locked([&](TStringList &l) { l.SetSorted(value); }); }

// ------------------------------------------------------------ TSOAStringList

namespace {

constexpr char16_t LineSeparator = 0x2028;

QString BreakOf(TSOAStringsFileFormat format)
{
    switch (format) {
    case sffUnix: return QStringLiteral("\n");
    case sffMac: return QStringLiteral("\r");
    case sffUnicode: return QString(QChar(LineSeparator));
    case sffDos: break;
    }
    return QStringLiteral("\r\n");
}

} // namespace

TSOAStringList::TSOAStringList()
{
    SetWriteBOM(false);
    // SplitLines turns a final break into an empty last line. If Text added a break as well, each
    // load and save would make the file one break longer.
    SetTrailingLineBreak(false);
    // Text without a byte-order mark is ANSI unless it proves to be UTF-8.
    SetDefaultEncoding(TEncoding::ANSI());
    const QString lb = LineBreak();
    // Serves a list saved without having been loaded; SplitLines replaces it. A break other than
    // the three tested counts as DOS.
    FFileFormat = lb == u"\n" ? sffUnix : lb == u"\r" ? sffMac : lb == QString(QChar(LineSeparator)) ? sffUnicode : sffDos;
}

void TSOAStringList::LoadFromStream(QIODevice &stream, const TEncoding *encoding)
{
    const QByteArray bytes = stream.readAll();
    const int markLength = TEncoding::GetBufferEncoding(bytes, encoding, DefaultEncoding());
    SetWriteBOM(markLength > 0);
    // Replaces ANSI even when the caller asked for it, provided FDetectUTF8 is on. Without a mark,
    // 63 61 66 C3 A9 loads as UTF-8 "café", while 63 61 66 E9 fails the test and stays ANSI.
    if (encoding->IsAnsi() && FDetectUTF8 && IsValidUTF8(bytes, markLength, -1))
        encoding = TEncoding::UTF8();
    SetEncoding(encoding);
    SplitLines(encoding->GetString(bytes.mid(markLength)));
}

void TSOAStringList::SplitLines(const QString &text)
{
    BeginUpdate();
    try {
        Clear();
        // A NUL ends the text: what follows it is not text, and no line-break
        // step could move past it.
        qsizetype n = text.indexOf(QChar(0));
        if (n < 0)
            n = text.size();
        bool sawLS = false, sawCR = false, sawLF = false;
        qsizetype p = 0;
        // Each pass adds one line, then takes at most one LS, one CR and one LF in that order. CR
        // LF is thus one break, but LF CR is two with an empty line between.
        while (p < n) {
            const qsizetype start = p;
            while (p < n && text[p] != u'\n' && text[p] != u'\r' && text[p] != QChar(LineSeparator))
                ++p;
            Add(text.mid(start, p - start));
            if (p < n && text[p] == QChar(LineSeparator)) {
                sawLS = true;
                ++p;
            }
            if (p < n && text[p] == u'\r') {
                sawCR = true;
                ++p;
            }
            if (p < n && text[p] == u'\n') {
                sawLF = true;
                ++p;
            }
        }
        // The last line break survives the round trip as an empty last line
        // (the text is written without a trailing break).
        if (n > 0 && (text[n - 1] == u'\n' || text[n - 1] == u'\r' || text[n - 1] == QChar(LineSeparator)))
            Add(QString());
        // LS wins over the others. CR together with LF, or no break at all, gives DOS, so
        // "a\r\nb\n" becomes a, b and an empty line and is saved as "a\r\nb\r\n".
        FFileFormat = sawLS ? sffUnicode : (sawCR && !sawLF) ? sffMac : (sawLF && !sawCR) ? sffUnix : sffDos;
    } catch (...) {
        // Keeps BeginUpdate and EndUpdate balanced when Add throws. The old lines are already gone
        // by then.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TSOAStringList::SaveToStream(QIODevice &stream, const TEncoding *encoding)
{
    if (!encoding)
        encoding = DefaultEncoding();
    // Text joins with the list's LineBreak, so the file's break is set just for this call and the
    // list's own is put back.
    const QString ownBreak = LineBreak();
    SetLineBreak(BreakOf(FFileFormat));
    const QString text = Text();
    SetLineBreak(ownBreak);

    // Cancelling returns with nothing written and no exception. A handler that changes neither
    // argument lets the text be written as ANSI, with the loss.
    if (encoding->IsAnsi() && OnInfoLoss && !CanEncodeAnsi(text)) {
        bool cancel = false;
        const TEncoding *chosen = encoding;
        OnInfoLoss(chosen, cancel);
        if (cancel)
            return;
        if (chosen && chosen != encoding) {
            SetEncoding(chosen);
            encoding = chosen;
        }
    }
    // Built after the handler's choice, so that the mark belongs to the encoding finally used.
    QByteArray bytes = WriteBOM() ? encoding->GetPreamble() : QByteArray();
    bytes += encoding->GetBytes(text);
    // A short write and the -1 of a failed one both end here; part of the text may already be in
    // the stream.
    if (stream.write(bytes) != bytes.size())
        throw EStreamError(QStringLiteral("Stream write error. %1").arg(stream.errorString()));
}
