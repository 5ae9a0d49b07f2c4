/*
 * Builds time slot lists, pads text, resolves colours, draws list items, halves JPEG pictures,
 * formats postal codes and works out the program's folders. The functions work on their arguments,
 * apart from three process-wide values, the postal code mask and two folder overrides, which are
 * to be set while no other thread reads them. StripItemMarkers leaves a flag in a line's object
 * that DrawMarkedListItem reads. A JPEG passes from Decode through Halved to Encode, and
 * HalveJPEGStream raises their failures. Folder texts end in a slash so that names can simply be
 * appended.
 */
#include "KalmoraUtils.h"

#include "DateUtils.h"
#include "EditMask.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "StringList.h"
#include "FieldFormat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QTime>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

// ------------------------------------------------------------ invoice styles

static const char *const InvoiceStyleNames[InvoiceStyleCount] = {
    "No Invoice/Receipt",
    "Generic Receipt",
    "Generic Invoice",
    "AISI Invoice",
    "WSIB Invoice (Ontario)",
    "WCB Invoice (Alberta)",
    "WCB Invoice (Saskatchewan)",
    "HCFA 1500 Red Form (Legacy)",
    "HCFA eBill (Legacy)",
    "EDI837P (4010A1) Invoice",
    "EDI837I Invoice",
    "List Only",
    "BC Teleplan",
    "HCAI Invoice",
    "OHIP Invoice",
    "Generic Invoice (Multiple Clients)",
    "AIM Validation Slip",
    "EDI837P (5010A1) Invoice",
    "Generic Invoice (Multiple Clients, Flat rate)",
    "HCFA 1500 Red Form (2014)",
    "HCFA eBill (2014)",
    "TELUS Health Invoice",
};

// The index is the position in InvoiceStyleNames, so the table's order is the numbering: 13 gives
// "HCAI Invoice". Moving or inserting an entry renames the styles after it.
QString GetInvoiceStyleName(int Index)
{
    if (Index < 0 || Index >= InvoiceStyleCount)
        return QString();
    return QString::fromLatin1(InvoiceStyleNames[Index]);
}

// --------------------------------------------------------------- time slots

QString TimeSlotCaption(const QTime &ATime, const QLocale &ALocale)
{
    // The short format with its seconds field (and the separator before it,
    // and any fraction after it) taken out; quoted text stays as it is.
    const QString format = ALocale.timeFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // A doubled quote flips the state twice and so leaves it as it was.
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && (c == u's' || c == u'z')) {
            // The separator was copied before the seconds were seen, so it is taken back here:
            // "h:mm:ss AP" has "h:mm:" in out at the first s, which becomes "h:mm", and ends as
            // "h:mm AP".
            while (!out.isEmpty() && (out.back() == u':' || out.back() == u'.' || out.back() == u','))
                out.chop(1);
            // Skips the rest of the field in one go, so "ss.zzz" goes as a whole and leaves no
            // lone point behind.
            while (i + 1 < format.size() && (format.at(i + 1) == u's' || format.at(i + 1) == u'z' ||
                                             format.at(i + 1) == u'.' || format.at(i + 1) == u','))
                ++i;
            continue;
        }
        out += c;
    }
    // The trim removes a blank left at an end when the seconds stood first or last in the format.
    return ALocale.toString(ATime, out.trimmed());
}

QString TimeSlotCaption(const QTime &ATime)
{
    return FieldFormat::DisplayTime(ATime);
}

static QString TimeSlotLine(int Minute)
{
    // One day is taken off once, which brings minutes up to 2879 back into the day. Both the
    // caption and the number after the equals sign use the result: 1470 is listed as half past
    // midnight with 30.
    if (Minute >= 1440)
        Minute -= 1440;
    const QTime t = TimeFromMinutes(Minute);
    return TimeSlotCaption(t) + QLatin1Char('=') + QString::number(Minute) + QStringLiteral("\r\n");
}

static QTime ReadTime(const QString &Text)
{
    const QString s = Text.trimmed();
    QTime t;
    // A refused parse may have left something in t; clearing it makes sure the formats below are
    // tried.
    if (!FieldFormat::ParseTime(s, t))
        t = QTime();
    // The first format that fits wins, and a time already read by ParseTime skips them. Text that
    // fits none ends in EConvertError, which also leaves BuildTimeSlotList without a list.
    for (const char *f : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP", "h:mm ap"}) {
        if (t.isValid())
            break;
        t = QTime::fromString(s, QLatin1String(f));
    }
    if (!t.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(Text));
    return t;
}

QString BuildTimeSlotList(const QString &StartTime, int Hours, int Step)
{
    if (Step <= 0)
        return QString();
    const double day = TimeToDayNumber(ReadTime(StartTime));
    // The day number is a fraction of a day, so 08:30 comes as about 0.354167 and gives 510.
    // Rounding matters: a product a hair under 510 would be cut to 509 by the cast alone.
    int minute = static_cast<int>(std::nearbyint(day * 1440.0)); // halves to even
    // Whole division gives the lines to an hour: 2 hours in steps of 15 make 2 * 4 = 8 lines. A
    // step above 60 makes none, and the list is empty.
    const int lines = Hours * (60 / Step);
    QString result;
    for (int i = 0; i < lines; ++i) {
        result += TimeSlotLine(minute);
        minute += Step;
    }
    return result;
}

QString BuildTimeSlotList(int First, int Last, int Step)
{
    if (Step <= 0)
        return QString();
    QString result;
    // Last itself is not listed: 480 to 540 in steps of 30 gives 480 and 510. Last may lie past
    // midnight, as TimeSlotLine wraps the minutes, and a Last at or before First gives an empty
    // list.
    for (int minute = First; minute < Last; minute += Step)
        result += TimeSlotLine(minute);
    return result;
}

// ------------------------------------------------------------------- padding

QString PadRight(const QString &S, QChar Ch, int Count)
{
    if (Count < 0)
        Count = 0;
    // The result is a fixed width, so longer text loses its end: "abcdef" at 4 gives "abcd", while
    // "ab" filled with "*" gives "ab**". A null fill character asks for the cut alone and leaves
    // short text short.
    if (S.size() >= Count)
        return S.left(Count);
    if (Ch.isNull())
        return S;
    return S + QString(Count - S.size(), Ch);
}

QString PadLeft(const QString &S, QChar Ch, int Count)
{
    if (Count < 0)
        Count = 0;
    // Longer text loses its start here, not its end: "abcdef" at 4 gives "cdef", and "7" filled
    // with "0" to 3 gives "007".
    if (S.size() >= Count)
        return S.right(Count);
    return QString(Count - S.size(), Ch) + S;
}

bool IsValidPhoneNumber(const QString &S)
{
    // Characters are counted, not digits, and an empty number is accepted: "5551234" passes with
    // 7, "555-1234" fails with 8.
    const auto n = S.size();
    return n == 0 || n == 7 || n >= 10;
}

// ---------------------------------------------------------- colours and lists

static quint32 QColorToRef(const QColor &c)
{
    // Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB: red 255,
    // green 128, blue 0 gives 0x000080FF.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

quint32 ResolveColorRef(quint32 Color)
{
    // A top byte of FF marks a system colour whose index is in the low byte; anything else is a
    // plain colour and just loses its top byte. 0xFF00000D is index 13, the highlight.
    if ((Color & 0xFF000000u) != 0xFF000000u)
        return Color & 0x00FFFFFFu;
    // The palette is read on each call, so a changed theme shows at the next drawing.
    const QPalette pal = QGuiApplication::palette();
    QPalette::ColorRole role;
    switch (Color & 0xFFu) {
    case 5: role = QPalette::Base; break;            // window
    case 6: role = QPalette::Shadow; break;          // window frame
    case 8: role = QPalette::Text; break;            // window text
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 16: role = QPalette::Mid; break;            // button shadow
    case 17: role = QPalette::PlaceholderText; break; // grey text
    case 18: role = QPalette::ButtonText; break;
    case 20: role = QPalette::Light; break;          // button highlight
    case 21: role = QPalette::Dark; break;           // 3D dark shadow
    case 23: role = QPalette::ToolTipText; break;
    case 24: role = QPalette::ToolTipBase; break;
    default: role = QPalette::Button; break;         // button face and the rest
    }
    return QColorToRef(pal.color(role));
}

// True when the colour is dark. The weights add up to 1, so the brightness runs from 0 to 255: red
// 94, green 129, blue 172 gives about 123 and answers true, yellow gives about 226 and answers
// false.
bool ContrastTextColor(quint32 Color)
{
    const quint32 rgb = ResolveColorRef(Color);
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return 0.299 * r + 0.587 * g + 0.114 * b <= 128.0;
}

static const QString ItemOpen = QStringLiteral("{*");
static const QString ItemClose = QStringLiteral("*}");

// Turns "{*Name*}=5" into "Name=5" and sets the line's object to 1 as its mark. Only the part
// before the first equals sign is looked at, and lines without markers keep their object. A second
// run changes nothing more.
void StripItemMarkers(TStrings &Strings)
{
    for (int i = 0; i < Strings.Count(); ++i) {
        const QString line = Strings.Strings(i);
        const auto eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (!name.startsWith(ItemOpen))
            continue;
        // The first closing marker must end the name.
        if (name.indexOf(ItemClose, 2) != name.size() - 2 || name.size() < 4)
            continue;
        const QString bare = name.mid(2, name.size() - 4);
        Strings.SetStrings(i, eq < 0 ? bare : bare + line.mid(eq));
        Strings.SetObjects(i, reinterpret_cast<void *>(quintptr(1)));
    }
}

void DrawMarkedListItem(TStrings &Strings, QPainter &Canvas, const QRect &Rect, bool Selected, int Index)
{
    if (Index < 0 || Index >= Strings.Count())
        return;
    const QPalette pal = QGuiApplication::palette();
    // The text colour is the caller's pen, read before anything changes it; selection and then the
    // mark may replace it.
    QColor text = Canvas.pen().color();
    if (Selected) {
        Canvas.fillRect(Rect, QColor(94, 129, 172));
        text = Qt::white;
    } else {
        Canvas.fillRect(Rect, Canvas.brush().style() == Qt::NoBrush ? pal.color(QPalette::Base) : Canvas.brush().color());
    }
    // This stands after the selection's white on purpose of order: a marked line keeps the
    // palette's Mid colour even while selected.
    if (Strings.Objects(Index) == reinterpret_cast<void *>(quintptr(1)))
        text = pal.color(QPalette::Mid);
    // The caller gets its pen and brush back at the restore, so one painter can serve a whole
    // list.
    Canvas.save();
    Canvas.setPen(text);
    const QFontMetrics fm(Canvas.font());
    // drawText takes the baseline, hence the ascent added to the top. "Name=5" shows "Name", a
    // line without an equals sign shows whole, and "=5" shows nothing.
    Canvas.drawText(Rect.left() + 1, Rect.top() + 1 + fm.ascent(), Strings.Names(Index).isEmpty() && Strings.Strings(Index).indexOf(QLatin1Char('=')) < 0
                                                                     ? Strings.Strings(Index)
                                                                     : Strings.Names(Index));
    if (Selected) {
        QPen dots(Qt::white, 1, Qt::DotLine);
        Canvas.setPen(dots);
        Canvas.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height; the -1
        // keeps it inside the item.
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    Canvas.restore();
}

// ------------------------------------------------------------------ files

static QString WithDelimiter(const QString &Folder)
{
    // An empty folder stays empty: a slash added to it would name the root of the file system.
    if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')))
        return Folder;
    return Folder + QLatin1Char('/');
}

void ListFiles(const QString &Folder, const QString &Ext, bool WithPath, TStrings &List)
{
    if (Folder.isEmpty())
        return;
    // Names are added behind what List already holds, in the order the file system gives them; a
    // caller who needs a fresh or sorted list sees to that itself.
    const QString folder = WithDelimiter(Folder);
    QString ext = Ext;
    // The dot is part of the comparison: "txt" becomes ".txt", which fits "notes.TXT" but not
    // "mytxt". An empty extension lists files of any kind.
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        if (fi.isHidden())
            continue;
        const QString name = fi.fileName();
        if (!ext.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive))
            continue;
        List.Add(WithPath ? folder + name : name);
    }
}

// JPEG through libjpeg: errors unwind to the caller instead of ending the program.
// libjpeg reports an error by longjmp, so the frames that call setjmp keep all
// they change in their caller's objects, which a jump cannot clobber.
namespace KalmoraUtilsJpeg {
struct TJpegError
{
    // Must stay the first member: libjpeg knows only this part, and JpegErrorExit casts its
    // address back to the whole TJpegError.
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<TJpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    // libjpeg expects error_exit not to return. The jump lands in the setjmp of the Decode or
    // Encode that is running, which then answers false.
    std::longjmp(err->Jump, 1);
}

// Replaces libjpeg's own output, which would write its messages to the standard error stream.
void JpegNoOutput(j_common_ptr) {}

[[noreturn]] void RaiseJpegError(const TJpegError &AError)
{
    throw EStreamError(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(AError.Message)));
}

// Rows follow one another without padding: component c of pixel (x, y) is at (y * Width + x) *
// Components + c. Decode, Halved and Encode rely on this layout.
struct TJpegPixels
{
    int Width = 0;
    int Height = 0;
    int Components = 0;
    J_COLOR_SPACE Space = JCS_RGB;
    std::vector<unsigned char> Data;
};

// False (with the message in AError) when libjpeg cannot read AStream.
bool Decode(const QByteArray &AStream, TJpegPixels &APicture, TJpegError &AError)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&AError.Mgr);
    AError.Mgr.error_exit = JpegErrorExit;
    AError.Mgr.output_message = JpegNoOutput;
    // Passed twice when reading fails: first with 0 to go on, then with 1 from JpegErrorExit. It
    // has to be set before the first libjpeg call that can report an error.
    if (setjmp(AError.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(AStream.constData()),
                 static_cast<unsigned long>(AStream.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Grey pictures keep their single component, others are asked for as RGB. The choice belongs
    // between reading the header, which sets the defaults, and the start, which fixes the output's
    // size and components.
    APicture.Space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.out_color_space = APicture.Space;
    jpeg_start_decompress(&cinfo);
    APicture.Width = static_cast<int>(cinfo.output_width);
    APicture.Height = static_cast<int>(cinfo.output_height);
    APicture.Components = cinfo.output_components;
    APicture.Data.resize(size_t(APicture.Width) * APicture.Height * APicture.Components);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines moves output_scanline on, so the row's address is worked out anew in
        // each round.
        JSAMPROW row = APicture.Data.data() + size_t(cinfo.output_scanline) * APicture.Width * APicture.Components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Each new pixel averages the 2x2 block it stands for.
TJpegPixels Halved(const TJpegPixels &APicture)
{
    TJpegPixels small;
    // An odd side drops its last row or column: 5 wide gives 2, from columns 0 to 3. A side of 1
    // stays 1, as a picture needs at least one pixel.
    small.Width = std::max(1, APicture.Width / 2);
    small.Height = std::max(1, APicture.Height / 2);
    small.Components = APicture.Components;
    small.Space = APicture.Space;
    small.Data.resize(size_t(small.Width) * small.Height * small.Components);
    const int comps = APicture.Components;
    for (int y = 0; y < small.Height; ++y)
        for (int x = 0; x < small.Width; ++x)
            for (int c = 0; c < comps; ++c) {
                int sum = 0, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // The limit takes effect only where a side is 1: the second sample then
                        // reads the same pixel again instead of one beyond the data.
                        const int sx = std::min(APicture.Width - 1, 2 * x + dx);
                        const int sy = std::min(APicture.Height - 1, 2 * y + dy);
                        sum += APicture.Data[(size_t(sy) * APicture.Width + sx) * comps + c];
                        ++n;
                    }
                // Adding half of n rounds to the nearest value: 10, 10, 11, 11 add up to 42, and
                // (42 + 2) / 4 gives 11 where plain division would give 10.
                small.Data[(size_t(y) * small.Width + x) * comps + c] = static_cast<unsigned char>((sum + n / 2) / n);
            }
    return small;
}

// Writes APicture at quality 90 into AOut (malloc'ed by libjpeg, freed by the
// caller also on failure); false with the message in AError.
bool Encode(const TJpegPixels &APicture, unsigned char *&AOut, unsigned long &ASize, TJpegError &AError)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&AError.Mgr);
    AError.Mgr.error_exit = JpegErrorExit;
    AError.Mgr.output_message = JpegNoOutput;
    // Sets the jump anew: HalveJPEGStream passes the same TJpegError it gave to Decode, whose
    // frame has ended and must not be jumped into.
    if (setjmp(AError.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &AOut, &ASize);
    cinfo.image_width = static_cast<JDIMENSION>(APicture.Width);
    cinfo.image_height = static_cast<JDIMENSION>(APicture.Height);
    cinfo.input_components = APicture.Components;
    cinfo.in_color_space = APicture.Space;
    // Needs in_color_space set before it, and must come before the quality, as it puts its own
    // quality tables in place.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto *row = const_cast<JSAMPROW>(APicture.Data.data() +
                                         size_t(cinfo.next_scanline) * APicture.Width * APicture.Components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes what is still buffered; AOut and ASize describe the whole picture only after this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}
} // namespace KalmoraUtilsJpeg

void HalveJPEGStream(QByteArray &Stream)
{
    using namespace KalmoraUtilsJpeg;
    TJpegError err;
    TJpegPixels picture;
    // The exception is thrown here, after Decode has returned, so it never has to pass through
    // libjpeg's C frames.
    if (!Decode(Stream, picture, err))
        RaiseJpegError(err);
    const TJpegPixels small = Halved(picture);
    // Null and zero make jpeg_mem_dest allocate a buffer of its own; it would write into any
    // buffer given here.
    unsigned char *outBuf = nullptr;
    unsigned long outSize = 0;
    const bool written = Encode(small, outBuf, outSize, err);
    // The stream ends right after the new picture: no older bytes stay behind it.
    if (written)
        Stream = QByteArray(reinterpret_cast<const char *>(outBuf), static_cast<qsizetype>(outSize));
    // Freed before the error is raised, or a failed Encode would leak the buffer. Stream still
    // holds the old picture in that case.
    free(outBuf);
    if (!written)
        RaiseJpegError(err);
}

// -------------------------------------------------------------- postal codes

static QString &PostalCodeFormatValue()
{
    // A static inside a function is created at its first use, so setting the value during program
    // start does not depend on the order of initialization across files. The folder overrides
    // below work the same way.
    static QString value;
    return value;
}

void SetPostalCodeFormat(const QString &Mask) { PostalCodeFormatValue() = Mask; }
QString PostalCodeFormat() { return PostalCodeFormatValue(); }

QString FormatPostalCode(const QString &Value, const QString &Mask)
{
    // A mask given by the caller goes before the one from SetPostalCodeFormat; with neither, the
    // value is returned as it is.
    const QString mask = Mask.isEmpty() ? PostalCodeFormatValue() : Mask;
    if (mask.isEmpty())
        return Value;
    bool valid = false;
    const QString result = ApplyEditMask(mask, Value, valid, QLatin1Char('*'));
    // A value that does not fit the mask comes back as typed, so nothing the user entered is lost.
    return valid && !result.isEmpty() ? result : Value;
}

QString StreamToBase64(QIODevice *Stream)
{
    if (!Stream)
        return QString();
    try {
        // Reading starts at the beginning wherever the stream stood, and leaves it at its end. A
        // stream that is closed or cannot seek gives the same empty text as one without data, so a
        // caller cannot tell these apart.
        if (!Stream->isOpen() || !Stream->seek(0))
            return QString();
        const QByteArray bytes = Stream->readAll();
        if (bytes.isEmpty())
            return QString();
        return QString::fromLatin1(bytes.toBase64());
    } catch (...) {
        return QString();
    }
}

// -------------------------------------------------------------- folders

static QString &ProgramFolderOverride()
{
    static QString value;
    return value;
}

static QString &TempFolderOverride()
{
    static QString value;
    return value;
}

// An empty folder stays empty in WithDelimiter and so takes the override back.
void SetProgramFolderOverride(const QString &Folder) { ProgramFolderOverride() = WithDelimiter(Folder); }
// Kept as given; GetTempFolder checks it and adds the slash at each call.
void SetTempFolderOverride(const QString &Folder) { TempFolderOverride() = Folder; }

QString GetSpecialFolder(TSpecialFolder Id)
{
    QString path;
    switch (Id) {
    case TSpecialFolder::CommonDocuments:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case TSpecialFolder::LocalAppData:
        // The generic location leaves out the application's name, which the callers' own folder
        // names replace. Qt only names these places, so the folder may not exist yet.
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case TSpecialFolder::ProgramFiles:
        path = QStringLiteral("/opt");
        break;
    }
    return WithDelimiter(path);
}

QString GetCommonDocumentsFolder() { return GetSpecialFolder(TSpecialFolder::CommonDocuments); }
QString GetLocalAppDataFolder() { return GetSpecialFolder(TSpecialFolder::LocalAppData); }
QString GetProgramFilesFolder() { return GetSpecialFolder(TSpecialFolder::ProgramFiles); }
QString GetVendorFolderName() { return QStringLiteral("Quorvane/"); }
QString GetDefaultInstallFolder() { return GetProgramFilesFolder() + QStringLiteral("Kalmora3/"); }

// There is no machine-wide uninstall registry here: no earlier installation is
// ever found, so both answer the empty text.
QString GetInstalledVersion() { return QString(); }
QString GetUninstallFolder() { return QString(); }

QString MigrateInstallFolder(const QString &DefaultFolder, const QString &OldFolder)
{
    if (OldFolder.isEmpty())
        return DefaultFolder;
    const QString programFiles = QStringLiteral("C:\\Program Files");
    // An old folder under the protected program folders is given up for the default. The
    // comparison is by prefix, so "C:\Program Files (x86)\" counts as well.
    if (OldFolder.startsWith(programFiles, Qt::CaseInsensitive) ||
        OldFolder.startsWith(GetProgramFilesFolder(), Qt::CaseInsensitive))
        return DefaultFolder;
    QString result = OldFolder;
    // The delimiter belongs to the text searched for, so a folder such as "Kalmora2000\" is not
    // touched. "D:\Apps\Kalmora2\" becomes "D:\Apps\Kalmora3\".
    for (const QChar delim : {QLatin1Char('\\'), QLatin1Char('/')}) {
        const QString from = QStringLiteral("Kalmora2") + delim, to = QStringLiteral("Kalmora3") + delim;
        result.replace(from, to, Qt::CaseInsensitive);
    }
    // Nothing was replaced, so the new folder gets a 3 before its closing delimiter to differ from
    // the old: "D:\Clinic\" becomes "D:\Clinic3\".
    if (result == OldFolder && (result.endsWith(QLatin1Char('\\')) || result.endsWith(QLatin1Char('/'))))
        result.insert(result.size() - 1, QLatin1Char('3'));
    return result;
}

QString GetInstallFolder()
{
    if (!ProgramFolderOverride().isEmpty())
        return ProgramFolderOverride();
    // The workstation's writable root: settings, documents, logs and templates.
    return GetLocalAppDataFolder() + QStringLiteral("Kalmora3/");
}

// The folders built on this one follow SetProgramFolderOverride. They are texts only; nothing here
// creates them.
QString GetProgramFolder() { return GetInstallFolder(); }
QString GetDictionariesFolder() { return GetProgramFolder() + QStringLiteral("Dictionaries/"); }
QString GetDocumentsFolder() { return GetProgramFolder() + QStringLiteral("Documents/"); }
QString GetTemplatesFolder() { return GetDocumentsFolder() + QStringLiteral("Templates/"); }
QString GetInvoiceFolder() { return GetProgramFolder() + QStringLiteral("Invoice/"); }
QString GetLogsFolder() { return GetProgramFolder() + QStringLiteral("Logs/"); }
QString GetXChargeFolder() { return GetProgramFolder() + QStringLiteral("XCharge/"); }
QString GetUserSettingsFolder(int AUserID)
{
    return GetProgramFolder() + QStringLiteral("Users/") + QString::number(AUserID) + QLatin1Char('/');
}
// Built on the documents folder, so the program folder's override does not move it.
QString GetFaxFolder() { return GetCommonDocumentsFolder() + GetVendorFolderName() + QStringLiteral("Fax/"); }

QString GetTempFolder()
{
    // An override that is not an existing folder gives the empty text and does not fall back to
    // the system's folder. Callers have to expect an empty result, as DeleteTempFiles does.
    if (!TempFolderOverride().isEmpty())
        return QFileInfo(TempFolderOverride()).isDir() ? WithDelimiter(TempFolderOverride()) : QString();
    const QString sys = QDir::tempPath();
    if (!sys.isEmpty() && QFileInfo(sys).isDir()) // follows symbolic links
        return WithDelimiter(sys);
    const QString local = GetLocalAppDataFolder();
    if (!local.isEmpty() && QFileInfo(local + QStringLiteral("Temp")).isDir())
        return local + QStringLiteral("Temp/");
    return QString();
}

QString GetClientConfigFileName() { return QStringLiteral("KalmoraClient3.config"); }
QString GetAppConfigFileName() { return QStringLiteral("Kalmora3.config"); }

bool IsSFTPLibraryAvailable()
{
    // SFTP is built in through libssh, so it is always at hand.
    return true;
}

void DeleteTempFiles()
{
    const QString temp = GetTempFolder();
    if (temp.isEmpty())
        return; // never sweep the current folder by accident
    // Subfolders are swept too. The pattern needs a point in the name: "_km12.tmp" goes, "_km12"
    // stays.
    QDirIterator it(temp, {QStringLiteral("_km*.*")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}
