/*
 * Converts text to and from bytes in five encodings, and recognises an encoding by the preamble at
 * the start of a buffer. Each encoding is one shared constant object whose kind selects the branch
 * in every conversion. The two single-byte encodings go through EncodeNarrow and the table here,
 * the UTF ones through Qt's converters. GetBytes adds no preamble, so a writer that wants one puts
 * GetPreamble in front, and a reader skips the count returned by GetBufferEncoding.
 */
#include "Encoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same number, so every byte survives
// a round trip.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte for one UTF-16 unit, or -1 if the code page has none. ASCII and 0xA0..0xFF keep
// their number; the rest is searched in the table, where the index gives the byte: U+20AC is at
// index 0, so 0x80. U+0080 itself is not in the table and gives -1.
int Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Writes one byte per character and '?' for what does not fit, so the output is complete even when
// lossless turns false. A null lossless means the caller does not need to know.
QByteArray EncodeNarrow(const QString &text, bool ansi, bool *lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b = ansi ? Cp1252Byte(c) : (c < 0x80 ? int(c) : -1);
        if (b < 0) {
            ok = false;
            b = '?';
            // A character outside the BMP takes two UTF-16 units, and without this skip it would
            // leave two question marks. An unpaired surrogate still gives one.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i; // one '?' for the whole character
        }
        out.append(char(b));
    }
    if (lossless)
        *lossless = ok;
    return out;
}

QByteArray EncodeUtf(const QString &text, QStringConverter::Encoding e, bool *lossless)
{
    // Stateless makes the text count as complete in itself, so a high surrogate at the very end is
    // an error instead of being held back for a next call.
    QStringEncoder enc(e, QStringConverter::Flag::Stateless);
    // The conversion runs when the result of encode becomes a QByteArray, so hasError is
    // meaningful only after this line.
    QByteArray out = enc.encode(text);
    if (lossless)
        *lossless = !enc.hasError();
    return out;
}

} // namespace

// The static is built on the first call and lives until the program ends; callers share the
// pointer and must not delete it. The four accessors below work the same way.
const TEncoding *TEncoding::ANSI()
{
    static const TEncoding e(Kind::Ansi);
    return &e;
}

const TEncoding *TEncoding::UTF8()
{
    static const TEncoding e(Kind::UTF8);
    return &e;
}

const TEncoding *TEncoding::Unicode()
{
    static const TEncoding e(Kind::Unicode);
    return &e;
}

const TEncoding *TEncoding::BigEndianUnicode()
{
    static const TEncoding e(Kind::BigEndianUnicode);
    return &e;
}

const TEncoding *TEncoding::ASCII()
{
    static const TEncoding e(Kind::ASCII);
    return &e;
}

QString TEncoding::EncodingName() const
{
    switch (FKind) {
    case Kind::Ansi: return QStringLiteral("windows-1252");
    case Kind::UTF8: return QStringLiteral("UTF-8");
    case Kind::Unicode: return QStringLiteral("UTF-16LE");
    case Kind::BigEndianUnicode: return QStringLiteral("UTF-16BE");
    case Kind::ASCII: return QStringLiteral("US-ASCII");
    }
    return QString();
}

// The single-byte encodings have no preamble and give an empty array, which GetBufferEncoding must
// not take for a match.
QByteArray TEncoding::GetPreamble() const
{
    switch (FKind) {
    case Kind::UTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case Kind::Unicode: return QByteArray("\xFF\xFE", 2);
    case Kind::BigEndianUnicode: return QByteArray("\xFE\xFF", 2);
    default: return QByteArray();
    }
}

QByteArray TEncoding::GetBytes(const QString &text) const
{
    switch (FKind) {
    case Kind::Ansi: return EncodeNarrow(text, true, nullptr);
    case Kind::ASCII: return EncodeNarrow(text, false, nullptr);
    case Kind::UTF8: return EncodeUtf(text, QStringConverter::Utf8, nullptr);
    case Kind::Unicode: return EncodeUtf(text, QStringConverter::Utf16LE, nullptr);
    case Kind::BigEndianUnicode: return EncodeUtf(text, QStringConverter::Utf16BE, nullptr);
    }
    return QByteArray();
}

// Does the full encoding and discards the bytes, so it costs as much as GetBytes. Empty text can
// be encoded in every kind.
bool TEncoding::CanEncode(const QString &text) const
{
    bool ok = true;
    switch (FKind) {
    case Kind::Ansi: EncodeNarrow(text, true, &ok); break;
    case Kind::ASCII: EncodeNarrow(text, false, &ok); break;
    case Kind::UTF8: EncodeUtf(text, QStringConverter::Utf8, &ok); break;
    case Kind::Unicode: EncodeUtf(text, QStringConverter::Utf16LE, &ok); break;
    case Kind::BigEndianUnicode: EncodeUtf(text, QStringConverter::Utf16BE, &ok); break;
    }
    return ok;
}

QString TEncoding::GetString(const QByteArray &bytes) const
{
    switch (FKind) {
    case Kind::Ansi: {
        QString s(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = uchar(bytes[i]);
            // Only 0x80..0x9F needs the table; other bytes equal their code point. 0x80 becomes
            // U+20AC, and 0xE9 stays U+00E9.
            s[i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
        }
        return s;
    }
    case Kind::ASCII: {
        QString s(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            s[i] = uchar(bytes[i]) < 0x80 ? QChar(uchar(bytes[i])) : QChar(u'?');
        return s;
    }
    case Kind::UTF8: return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless).decode(bytes);
    case Kind::Unicode: return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless).decode(bytes);
    case Kind::BigEndianUnicode: return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless).decode(bytes);
    }
    return QString();
}

// Returns how many bytes to skip before the text. A null encoding asks for detection and is set to
// the result; one already set is kept, and only its own preamble is looked for. A buffer starting
// EF BB BF with a null encoding gives UTF8 and 3.
int TEncoding::GetBufferEncoding(const QByteArray &buffer, const TEncoding *&encoding,
                                 const TEncoding *defaultEncoding)
{
    auto hasPreamble = [&](const TEncoding *e) {
        const QByteArray p = e->GetPreamble();
        // Every array starts with an empty one, so without the first test an encoding that has no
        // preamble would seem to be found.
        return !p.isEmpty() && buffer.startsWith(p);
    };
    if (!encoding) {
        for (const TEncoding *e : {Unicode(), BigEndianUnicode(), UTF8()})
            if (hasPreamble(e)) {
                encoding = e;
                return int(e->GetPreamble().size());
            }
        // Reached when no preamble was found, so the last line then returns 0.
        encoding = defaultEncoding ? defaultEncoding : UTF8();
    }
    return hasPreamble(encoding) ? int(encoding->GetPreamble().size()) : 0;
}

// toJson produces UTF-8, so the bytes are decoded as such; Compact leaves out line breaks and
// indentation.
QString CompactJson(const QJsonObject &AObject)
{
    return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact));
}
