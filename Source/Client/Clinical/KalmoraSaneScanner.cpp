/*
 * Scans pages through SANE. Sources() lists the devices and keeps their names in FDevices; the
 * other methods take an index into that list, so they have nothing to work on until it has run.
 * Scan() opens the device by name, collects one frame's raw bytes and has FrameImage() turn them
 * into a picture. Listing and scanning each hold a TSaneSession of their own, so no SANE handle or
 * device pointer outlives a call.
 */
#include "Clinical/KalmoraSaneScanner.h"

#include "Exceptions.h"
#include "Finally.h"

#include <QSettings>
#include <sane/sane.h>

#include <cstring>

namespace KalmoraSaneScannerLocal {

QString StatusText(SANE_Status AStatus)
{
    return QString::fromLocal8Bit(sane_strstatus(AStatus));
}

// SANE for the length of one call.
class TSaneSession
{
public:
    TSaneSession()
    {
        SANE_Int version = 0;
        // The status is kept rather than thrown, because the callers report it differently:
        // Sources() raises an exception, Scan() fills AError.
        FStatus = sane_init(&version, nullptr);
    }
    ~TSaneSession()
    {
        // Only a successful sane_init is paired with sane_exit.
        if (FStatus == SANE_STATUS_GOOD)
            sane_exit();
    }
    SANE_Status Status() const { return FStatus; }

private:
    SANE_Status FStatus;
};

// The devices' names and what the user reads for them.
void ListDevices(QStringList &ANames, QStringList &ACaptions)
{
    const SANE_Device **devices = nullptr;
    // SANE_TRUE asks for local devices only, which leaves out scanners reached over the network.
    // The list belongs to SANE and ends with a null pointer, so the strings are copied while the
    // session is still open.
    const SANE_Status status = sane_get_devices(&devices, SANE_TRUE);
    if (status != SANE_STATUS_GOOD)
        throw Exception(StatusText(status));
    for (int i = 0; devices && devices[i]; ++i) {
        ANames << QString::fromLocal8Bit(devices[i]->name);
        // Trimming drops the stray space when the vendor or the model is empty.
        ACaptions << (QString::fromLocal8Bit(devices[i]->vendor) + QLatin1Char(' ')
                      + QString::fromLocal8Bit(devices[i]->model))
                         .trimmed();
    }
}

QSettings ScannerSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Kalmora"), QStringLiteral("Scanner"));
}

// One frame's bytes as a picture: grey or colour, 1, 8 or 16 bits a sample.
QImage FrameImage(const QByteArray &AData, const SANE_Parameters &AParams, int ALines)
{
    const int width = AParams.pixels_per_line;
    const bool colour = AParams.format == SANE_FRAME_RGB;
    // A null picture is the sign of failure here. It also covers scanners that send red, green and
    // blue as separate frames.
    if (width <= 0 || ALines <= 0 || (!colour && AParams.format != SANE_FRAME_GRAY))
        return QImage();
    QImage image(width, ALines, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int samples = colour ? 3 : 1;
    for (int y = 0; y < ALines; ++y) {
        // Rows are located by bytes_per_line, not by width, since the scanner may pad them. QImage
        // pads its rows as well: 10 RGB pixels take 30 bytes but occupy 32, hence scanLine for the
        // output.
        const uchar *line = reinterpret_cast<const uchar *>(AData.constData()) + qsizetype(y) * AParams.bytes_per_line;
        uchar *out = image.scanLine(y);
        // x counts samples, not pixels, so a colour row of 10 pixels runs to 30.
        for (int x = 0; x < width * samples; ++x) {
            switch (AParams.depth) {
            case 1: // a set bit is black
                // The leftmost pixel is the highest bit. For grey x = 10 this tests byte 1 with
                // mask 0x80 >> 2 = 0x20.
                out[x] = (line[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
                break;
            // Keeps the high byte of each sample, which SANE delivers in the machine's byte order.
            // 0xABCD lies in memory as CD AB on a little-endian machine, so the second byte, AB,
            // is taken.
            case 16: out[x] = line[x * 2 + (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 1 : 0)]; break;
            default: out[x] = line[x]; break;
            }
        }
    }
    return image;
}

} // namespace KalmoraSaneScannerLocal

QStringList TKalmoraSaneScanner::Sources()
{
    using namespace KalmoraSaneScannerLocal;
    TSaneSession session;
    if (session.Status() != SANE_STATUS_GOOD)
        throw Exception(StatusText(session.Status()));
    QStringList names, captions;
    ListDevices(names, captions);
    // Stored only once the listing has succeeded; an exception leaves the previous list in place.
    FDevices = names;
    return captions;
}

int TKalmoraSaneScanner::DefaultSource()
{
    if (FDevices.isEmpty())
        return -1;
    // The default is remembered by device name, so it survives a change in the listing order. A
    // name that is no longer listed gives -1 and falls back to the first device.
    const int remembered = FDevices.indexOf(KalmoraSaneScannerLocal::ScannerSettings().value(QStringLiteral("DefaultDevice")).toString());
    return remembered >= 0 ? remembered : 0;
}

void TKalmoraSaneScanner::SetDefaultSource(int AIndex)
{
    if (AIndex >= 0 && AIndex < FDevices.size())
        KalmoraSaneScannerLocal::ScannerSettings().setValue(QStringLiteral("DefaultDevice"), FDevices.at(AIndex));
}

TKalmoraScanner::TScanResult TKalmoraSaneScanner::Scan(int ASource, QImage &AImage, QString &AError,
                                                       const std::function<bool()> &AKeepGoing)
{
    using namespace KalmoraSaneScannerLocal;
    if (ASource < 0 || ASource >= FDevices.size()) {
        AError = QStringLiteral("No such scanner.");
        return TScanResult::Failed;
    }
    TSaneSession session;
    if (session.Status() != SANE_STATUS_GOOD) {
        AError = StatusText(session.Status());
        return TScanResult::Failed;
    }
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(FDevices.at(ASource).toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        AError = StatusText(status);
        return TScanResult::Failed;
    }
    // Declared after the session and so destroyed before it: the handle is closed before sane_exit
    // on every return below. sane_cancel is also due after a complete page, to end the
    // acquisition.
    TFinally close([handle] {
        sane_cancel(handle);
        sane_close(handle);
    });
    status = sane_start(handle);
    SANE_Parameters params{};
    // Asked after sane_start, because before it SANE gives only an estimate of the frame's size.
    if (status == SANE_STATUS_GOOD)
        status = sane_get_parameters(handle, &params);
    QByteArray data;
    // lines is -1 when the scanner does not know the page length in advance; the buffer then
    // simply grows.
    if (status == SANE_STATUS_GOOD && params.lines > 0)
        data.reserve(qsizetype(params.lines) * params.bytes_per_line);
    bool cancelled = false;
    SANE_Byte buffer[65536];
    // A finished page leaves this loop with SANE_STATUS_EOF, so EOF is the success case below.
    while (status == SANE_STATUS_GOOD) {
        SANE_Int length = 0;
        status = sane_read(handle, buffer, sizeof buffer, &length);
        if (status == SANE_STATUS_GOOD)
            data.append(reinterpret_cast<const char *>(buffer), length);
        // After sane_cancel the loop keeps reading until SANE reports something other than GOOD.
        // The flag keeps AKeepGoing from being asked, and the scan from being cancelled, a second
        // time.
        if (status == SANE_STATUS_GOOD && !cancelled && AKeepGoing && !AKeepGoing()) {
            cancelled = true;
            sane_cancel(handle);
        }
    }
    // Tested before EOF, so a page that still completes after the cancel counts as cancelled.
    if (cancelled || status == SANE_STATUS_CANCELLED)
        return TScanResult::Cancelled;
    if (status != SANE_STATUS_EOF) {
        AError = StatusText(status);
        return TScanResult::Failed;
    }
    // Only complete rows that have arrived are used. With 1000 bytes a line and 250000 bytes
    // received there are 250 rows: an announced 300 is cut to 250, an announced -1 gives 250, an
    // announced 200 stays 200. No complete row gives a null picture and so a failure.
    const int lines = params.bytes_per_line > 0 ? int(data.size() / params.bytes_per_line) : 0;
    AImage = FrameImage(data, params, params.lines > 0 ? qMin(params.lines, lines) : lines);
    if (AImage.isNull()) {
        AError = QStringLiteral("The scanner sent a page this program cannot read.");
        return TScanResult::Failed;
    }
    return TScanResult::Acquired;
}

std::shared_ptr<TKalmoraScanner> CreateKalmoraScanner()
{
    // Unless the seam supplies one, each call makes a new scanner, whose device list is empty
    // until Sources() is called.
    return Seams::Call(KalmoraScannerSeam, [] { return std::shared_ptr<TKalmoraScanner>(std::make_shared<TKalmoraSaneScanner>()); });
}
