/*
 * Counts the pages of a PDF held in memory, first with qpdf and, when that gives nothing positive,
 * with a small scanner. The scanner moves one cursor, FPos, over the bytes, so callers save a
 * dictionary's start and return to it between look-ups. A linearized file states its count near
 * the front; otherwise the way runs from startxref through the object table in FTable to the root,
 * its /Pages object and that object's /Count. Failed steps throw TScanFailed, which Count turns
 * into -1.
 */
#include "Kit/KalmoraPdfPageCount.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

// qpdf's shared pointers are plain std::shared_ptr here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#undef POINTERHOLDER_TRANSITION

#include <zlib.h>

#include <set>
#include <vector>

namespace KalmoraPdfPageCountLocal {

// Decoded streams larger than this are not page-count material.
constexpr qsizetype MaxInflated = 256 * 1024 * 1024;

// InFile decides which fields count: when true, Offset is the byte position of the object; when
// false, the object lies packed at StreamIndex inside object stream StreamNumber.
struct TObjectEntry
{
    qint64 Number = 0;
    qint64 Offset = 0;
    bool InFile = false;
    qint64 StreamNumber = 0;
    qint64 StreamIndex = 0;
};

// A failed step anywhere in the scan; caught at the top, never leaves it.
struct TScanFailed
{
};

class TPdfScanner
{
public:
    explicit TPdfScanner(const QByteArray &AData) : FData(AData) {}

    // The linearized count is tried first since it needs no table. The second catch covers other
    // exceptions, such as a failed allocation, so they give -1 too.
    int Count()
    {
        try {
            int n = 0;
            if (Linearized(n))
                return n;
            return CountFromXref();
        } catch (const TScanFailed &) {
            return -1;
        } catch (...) {
            return -1;
        }
    }

    // Reads the count of an object's text cut out of an object stream.
    static qint64 CountInText(const QByteArray &AText)
    {
        TPdfScanner s(AText);
        s.Need(s.FindName("/Count"));
        return s.ReadInt();
    }

private:
    const QByteArray FData;
    qsizetype FPos = 0;
    std::vector<TObjectEntry> FTable; // newest section first

    static void Need(bool Ok)
    {
        if (!Ok)
            throw TScanFailed();
    }
    bool AtEnd() const { return FPos >= FData.size(); }
    // Answers 0 outside the data, so a look-ahead at the end needs no check. That 0 also passes
    // for white space, which is why the skipping loops test AtEnd as well.
    uchar Byte(qsizetype At) const { return At >= 0 && At < FData.size() ? uchar(FData[At]) : 0; }

    void SkipWhite()
    {
        while (!AtEnd() && Byte(FPos) <= 32)
            ++FPos;
    }

    // Reads unsigned digits after white space; a sign gives false. The limit is tested before each
    // multiplication, which keeps Value far below the range of qint64. The cursor may have moved
    // even on failure, so a caller that only tries must restore it.
    bool TryReadInt(qint64 &Value)
    {
        while (!AtEnd() && Byte(FPos) < 33)
            ++FPos;
        qsizetype start = FPos;
        Value = 0;
        while (!AtEnd() && Byte(FPos) >= '0' && Byte(FPos) <= '9') {
            if (Value > (qint64(1) << 40))
                return false; // no real offset or count is that large
            Value = Value * 10 + (Byte(FPos) - '0');
            ++FPos;
        }
        return FPos > start;
    }

    qint64 ReadInt()
    {
        qint64 v = 0;
        Need(TryReadInt(v));
        return v;
    }

    bool MatchText(const char *AText)
    {
        const qsizetype n = qsizetype(qstrlen(AText));
        if (FPos < 0 || FPos + n > FData.size() || memcmp(FData.constData() + FPos, AText, size_t(n)) != 0)
            return false;
        FPos += n;
        return true;
    }

    // Regular characters of a name; a name ends at white space or a delimiter,
    // so "/Length" never matches "/Length1".
    bool NameEndsAt(qsizetype At) const
    {
        if (At >= FData.size())
            return true;
        const uchar c = Byte(At);
        return c <= 32 || QByteArray("()<>[]{}/%").contains(char(c));
    }

    // A name at the top level of the dictionary the cursor is in or is about to enter.
    // The dictionary entry AName, whose value must start with AValue.
    void NeedEntry(const char *AName, const char *AValue)
    {
        Need(FindName(AName));
        SkipWhite();
        Need(MatchText(AValue));
    }

    // Begun before the opening <<, the search sees the dictionary's own keys at depth 1 and passes
    // over those of nested dictionaries at depth 2: in << /A << /N 3 >> /N 7 >> a search for /N
    // stops at the one with 7. The closing >> ends it, so it cannot run on into the next object.
    bool FindName(const char *AName)
    {
        const qsizetype n = qsizetype(qstrlen(AName));
        // A name passed with a trailing blank, like "/N ", brings its own end; the digit after the
        // blank would fail NameEndsAt.
        const bool endsWithBlank = n > 0 && AName[n - 1] == ' ';
        int depth = 0;
        while (!AtEnd()) {
            const char c = FData[FPos];
            if (c == '<' && Byte(FPos + 1) == '<') {
                ++depth;
                FPos += 2;
            } else if (c == '>' && Byte(FPos + 1) == '>') {
                --depth;
                FPos += 2;
                if (depth <= 0)
                    return false;
            } else if (c == AName[0] && depth < 2 && FPos + n <= FData.size()
                       && memcmp(FData.constData() + FPos, AName, size_t(n)) == 0
                       && (endsWithBlank || NameEndsAt(FPos + n))) {
                FPos += n;
                return true;
            } else
                ++FPos;
        }
        return false;
    }

    // Starts at depth 1, so the cursor must already be inside the dictionary, as it is after
    // /Length has been read.
    void SkipDictionary()
    {
        int depth = 1;
        while (!AtEnd()) {
            if (Byte(FPos) == '<' && Byte(FPos + 1) == '<') {
                ++depth;
                FPos += 2;
            } else if (Byte(FPos) == '>' && Byte(FPos + 1) == '>') {
                FPos += 2;
                if (--depth == 0)
                    return;
            } else
                ++FPos;
        }
        throw TScanFailed();
    }

    // The first hit wins, and with the newest section first that is an object's latest entry.
    const TObjectEntry *Find(qint64 Number) const
    {
        for (const auto &e : FTable)
            if (e.Number == Number)
                return &e;
        return nullptr;
    }

    // Only entries with their own place in the file qualify. The number found there must be the
    // one asked for, which catches a wrong offset; the cursor then stands before the generation,
    // so for 7 0 obj the next ReadInt gives 0.
    void GoToObject(qint64 Number)
    {
        for (const auto &e : FTable)
            if (e.Number == Number && e.InFile) {
                Need(e.Offset >= 0 && e.Offset < FData.size());
                FPos = qsizetype(e.Offset);
                Need(ReadInt() == Number);
                return;
            }
        throw TScanFailed();
    }

    // A miss returns false instead of throwing, so Count can go on with the cross-reference data.
    // The first o in the opening 32 bytes must begin obj, as in 12 0 obj.
    bool Linearized(int &Pages)
    {
        const qsizetype o = FData.left(32).indexOf('o');
        if (o < 0)
            return false;
        FPos = o;
        if (!MatchText("obj"))
            return false;
        const qsizetype dict = FPos;
        if (!FindName("/Linearized"))
            return false;
        FPos = dict;
        qint64 n = 0;
        if (!FindName("/N ") || !TryReadInt(n) || n > INT_MAX)
            return false;
        Pages = int(n);
        return true;
    }

    int CountFromXref()
    {
        // Searching backwards finds the last startxref, which belongs to the latest update
        // appended to the file.
        qsizetype p = FData.size() - 5;
        const QByteArray key("startxref");
        while (p >= 0 && FData.mid(p, key.size()) != key)
            --p;
        Need(p >= 0);
        FPos = p + key.size();
        const qint64 xref = ReadInt();
        Need(xref < FData.size());
        FPos = qsizetype(xref);
        if (MatchText("xref"))
            return ClassicTable();
        return XrefStream();
    }

    // Walks the sections from the newest back along /Prev and looks up objects only afterwards,
    // since an unchanged object may be listed in an older section alone.
    int ClassicTable()
    {
        qint64 root = -1;
        std::set<qsizetype> seen; // a /Prev chain that loops would never end
        for (;;) {
            // Both ways in, the keyword match and the jump to prev + 4, put the cursor just past
            // xref, so a section visited twice shows the same position.
            Need(seen.insert(FPos).second);
            // Each round reads one subsection: a header of 5 2 numbers its two rows 5 and 6. A
            // digit after the rows starts another one.
            do {
                const qint64 first = ReadInt();
                const qint64 count = ReadInt();
                Need(count >= 0 && count <= FData.size());
                SkipWhite();
                for (qint64 k = 0; k < count; ++k) {
                    TObjectEntry e;
                    e.Number = first + k;
                    e.Offset = ReadInt();
                    e.InFile = true;
                    FTable.push_back(e);
                    while (!AtEnd() && Byte(FPos) != '\r' && Byte(FPos) != '\n')
                        ++FPos;
                    while (!AtEnd() && (Byte(FPos) == '\r' || Byte(FPos) == '\n'))
                        ++FPos;
                }
            } while (!AtEnd() && Byte(FPos) >= '0' && Byte(FPos) <= '9');
            Need(MatchText("trailer"));
            const qsizetype trailer = FPos;
            if (root < 0) {
                Need(FindName("/Root"));
                root = ReadInt();
            }
            FPos = trailer;
            if (!FindName("/Prev"))
                break;
            const qint64 prev = ReadInt();
            Need(prev + 4 <= FData.size());
            FPos = qsizetype(prev + 4);
        }
        GoToObject(root);
        Need(FindName("/Pages"));
        GoToObject(ReadInt());
        Need(FindName("/Count"));
        qint64 count = ReadInt();
        const qsizetype after = FPos;
        qint64 gen = 0;
        // In /Count 12 0 R a second number and R follow, so 12 is an object number and the count
        // is read from that object. In /Count 12 /Kids the try fails and the cursor returns to
        // just after 12.
        if (TryReadInt(gen) && MatchText(" R")) {
            GoToObject(count);
            ReadInt();
            Need(MatchText(" obj"));
            count = ReadInt();
        } else
            FPos = after;
        Need(count <= INT_MAX);
        return int(count);
    }

    struct TFilterParms
    {
        qint64 Columns = 0;
        qint64 Predictor = 0;
    };

    TFilterParms ReadDecodeParms(qsizetype Dict)
    {
        TFilterParms r;
        FPos = Dict;
        if (FindName("/DecodeParms") && FindName("/Columns")) {
            r.Columns = ReadInt();
            if (r.Columns > 0) {
                SkipWhite();
                if (MatchText("/Predictor"))
                    r.Predictor = ReadInt();
            }
        }
        return r;
    }

    QByteArray Inflate(qsizetype From, qint64 Length) const
    {
        Need(Length >= 0 && From >= 0 && From + Length <= FData.size());
        z_stream z{};
        Need(inflateInit(&z) == Z_OK);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(FData.constData() + From));
        z.avail_in = uInt(Length);
        QByteArray out;
        char buf[16384];
        int rc = Z_OK;
        // Runs until zlib reports the stream's end. Input that runs out earlier with room left in
        // the buffer also ends the loop, and what was decoded so far is returned.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&z);
                throw TScanFailed();
            }
            out.append(buf, qsizetype(sizeof buf - z.avail_out));
            if (out.size() > MaxInflated) {
                inflateEnd(&z);
                throw TScanFailed();
            }
        } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
        inflateEnd(&z);
        return out;
    }

    // A row is one type byte, dropped from the result, and Columns data bytes. Left comes from the
    // row being restored, up from the restored row before. With type 2, previous row 1 0 16 and
    // stored bytes 0 0 20 give 1 0 36. Sums wrap at 256.
    static QByteArray UndoPngRows(const QByteArray &AData, qint64 Columns)
    {
        const qsizetype width = qsizetype(Columns);
        QByteArray out;
        QByteArray prev(width, '\0');
        for (qsizetype at = 0; at < AData.size(); at += width + 1) {
            const uchar type = uchar(AData[at]);
            QByteArray row = AData.mid(at + 1, width);
            const bool first = at == 0;
            for (qsizetype i = 0; i < row.size(); ++i) {
                const int left = i > 0 ? uchar(row[i - 1]) : 0;
                const int up = uchar(prev[i]);
                const int upLeft = i > 0 ? uchar(prev[i - 1]) : 0;
                int add = 0;
                switch (type) {
                case 1: add = left; break;
                case 2: add = first ? 0 : up; break;
                case 3: add = (left + up) / 2; break;
                // The neighbour closest to left + up - upLeft is added, ties going to left, then
                // up. For left 10, up 20, upLeft 12 the estimate is 18, the distances are 8, 2 and
                // 6, and up is taken.
                case 4: {
                    const int p = left + up - upLeft;
                    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                    add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                    break;
                }
                default: break;
                }
                row[i] = char(uchar(row[i]) + add);
            }
            out += row;
            prev = row;
            prev.resize(width, '\0');
        }
        return out;
    }

    QByteArray ReadStreamData(qint64 Length, const TFilterParms &AParms)
    {
        SkipDictionary();
        for (;;) {
            while (!AtEnd() && Byte(FPos) != 's')
                ++FPos;
            Need(!AtEnd());
            if (MatchText("stream"))
                break;
            ++FPos;
        }
        // Steps over the line break after the keyword. Zlib data commonly begins with byte 0x78,
        // which is above 32 and stops the skipping.
        SkipWhite();
        QByteArray data = Inflate(FPos, Length);
        if (AParms.Columns > 0 && AParms.Predictor >= 10) {
            Need(AParms.Columns <= 1 << 20);
            data = UndoPngRows(data, AParms.Columns);
        }
        return data;
    }

    // Most significant byte first: 01 2C with width 2 gives 300. A width of 0 gives 0, for a
    // column the rows do not carry.
    static quint64 Field(const uchar *p, qint64 Width)
    {
        if (Width <= 0 || Width > 4)
            return 0;
        quint64 v = 0;
        for (qint64 i = 0; i < Width; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    int XrefStream()
    {
        ReadInt();
        ReadInt();
        const qsizetype dict = FPos;
        NeedEntry("/Type", "/XRef");
        FPos = dict;
        Need(FindName("/Root"));
        const qint64 root = ReadInt();
        FPos = dict;
        NeedEntry("/Filter", "/FlateDecode");
        const TFilterParms parms = ReadDecodeParms(dict);
        FPos = dict;
        NeedEntry("/W", "[");
        const qint64 w1 = ReadInt(), w2 = ReadInt(), w3 = ReadInt();
        // With w1 fixed at 1 a row is at least one byte wide, so the division by rowWidth below
        // cannot be by zero.
        Need(w1 == 1 && w2 <= 8 && w3 <= 8);
        const qint64 rowWidth = w1 + w2 + w3;
        std::vector<std::pair<qint64, qint64>> index;
        FPos = dict;
        bool hasIndex = FindName("/Index");
        if (hasIndex) {
            SkipWhite();
            Need(MatchText("["));
            // Pairs of first number and count: [0 3 10 2] numbers five rows 0, 1, 2, 10 and 11.
            // Without /Index the rows count from 0.
            for (;;) {
                SkipWhite();
                if (MatchText("]"))
                    break;
                const qint64 first = ReadInt();
                index.push_back({first, ReadInt()});
            }
        }
        FPos = dict;
        Need(FindName("/Length"));
        const qint64 length = ReadInt();
        const QByteArray data = ReadStreamData(length, parms);
        Need(data.size() % rowWidth == 0);
        if (!hasIndex)
            index.push_back({0, data.size() / rowWidth});
        qsizetype row = 0;
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
        for (const auto &[first, count] : index)
            for (qint64 j = 0; j < count; ++j, ++row) {
                Need((row + 1) * rowWidth <= data.size());
                const uchar *p = bytes + row * rowWidth;
                const quint64 type = Field(p, w1);
                TObjectEntry e;
                e.Number = first + j;
                // Type 1 gives a byte offset, type 2 an object stream and the place in it; rows of
                // other types are not entered, so looking up their numbers fails.
                if (type == 1) {
                    e.Offset = qint64(Field(p + w1, w2));
                    e.InFile = true;
                    FTable.push_back(e);
                } else if (type == 2) {
                    e.StreamNumber = qint64(Field(p + w1, w2));
                    e.StreamIndex = qint64(Field(p + w1 + w2, w3));
                    FTable.push_back(e);
                }
            }
        GoToObject(root);
        Need(FindName("/Pages"));
        const qint64 pages = ReadInt();
        const TObjectEntry *entry = Find(pages);
        Need(entry != nullptr);
        qint64 count = 0;
        if (entry->InFile) {
            GoToObject(pages);
            Need(FindName("/Count"));
            count = ReadInt();
        } else
            count = CountInText(ExtractObject(pages, entry->StreamNumber, entry->StreamIndex));
        Need(count <= INT_MAX);
        return int(count);
    }

    // The unpacked stream begins with n pairs of object number and offset, the offsets counting
    // from /First. With /First 20 and pairs 11 0 12 35, index 0 yields bytes 20 up to 55; the last
    // object runs to the end of the data.
    QByteArray ExtractObject(qint64 Number, qint64 Stream, qint64 Index)
    {
        GoToObject(Stream);
        const qsizetype dict = FPos;
        NeedEntry("/Type", "/ObjStm");
        FPos = dict;
        NeedEntry("/Filter", "/FlateDecode");
        const TFilterParms parms = ReadDecodeParms(dict);
        FPos = dict;
        Need(FindName("/N"));
        const qint64 n = ReadInt();
        Need(Index < n);
        FPos = dict;
        Need(FindName("/First"));
        const qint64 first = ReadInt();
        FPos = dict;
        Need(FindName("/Length"));
        qint64 length = ReadInt();
        const qsizetype afterLength = FPos;
        qint64 gen = 0;
        // /Length may be a reference. Its object lies elsewhere, so the cursor is brought back
        // into this dictionary, which ReadStreamData still has to leave.
        if (TryReadInt(gen) && MatchText(" R")) {
            const qsizetype resume = FPos;
            GoToObject(length);
            ReadInt();
            SkipWhite();
            Need(MatchText("obj"));
            length = ReadInt();
            FPos = resume;
        } else
            FPos = afterLength;
        const QByteArray data = ReadStreamData(length, parms);
        TPdfScanner s(data);
        for (qint64 k = 0; k < Index; ++k) {
            s.ReadInt();
            s.ReadInt();
        }
        Need(s.ReadInt() == Number);
        const qint64 offset = s.ReadInt();
        qint64 end = data.size() - first;
        if (Index < n - 1) {
            s.ReadInt();
            end = s.ReadInt();
        }
        Need(first >= 0 && offset >= 0 && first + offset <= data.size() && end >= offset
             && first + end <= data.size());
        const QByteArray text = data.mid(qsizetype(first + offset), qsizetype(end - offset));
        Need(!text.isEmpty());
        return text;
    }
};

} // namespace KalmoraPdfPageCountLocal

bool PdfLibraryAvailable()
{
    return true;
}

int CountPdfPagesByScan(const QByteArray &AData)
{
    return KalmoraPdfPageCountLocal::TPdfScanner(AData).Count();
}

// A closed device is opened and stays open; an open one is read from its start, wherever it stood.
int CountPdfPagesByScan(QIODevice &AStream)
{
    if (!AStream.isOpen() && !AStream.open(QIODevice::ReadOnly))
        return -1;
    AStream.seek(0);
    return CountPdfPagesByScan(AStream.readAll());
}

int GetPdfPageCount(const QString &AFileName)
{
    if (!QFileInfo(AFileName).isFile())
        return -999;
    int count = 0;
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Declared outside the try because qpdf reads from this buffer without copying it, and the
    // scan needs the same bytes after a failure.
    const QByteArray data = f.readAll();
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(false); // a damaged file goes to the scan, not to a guess
        pdf.processMemoryFile(AFileName.toLocal8Bit().constData(), data.constData(), size_t(data.size()));
        count = int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (...) {
        count = 0; // the library could not read it: the scan decides
    }
    // A count of 0 from the library is handled like a failure.
    if (count <= 0)
        count = CountPdfPagesByScan(data);
    return count;
}
