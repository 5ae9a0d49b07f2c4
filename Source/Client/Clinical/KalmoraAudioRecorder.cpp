#include "Clinical/KalmoraAudioRecorder.h"

#include "KalmoraUtils.h"
#include "LocaleFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <unistd.h>

#if KALMORA_HAVE_MULTIMEDIA
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#endif

namespace KalmoraWave {

// Builds the canonical 44-byte header for uncompressed sound; Open and Close both rely on that
// exact length.
QByteArray Header(quint32 ADataBytes)
{
    QByteArray h(44, '\0');
    char *p = h.data();
    // WAV numbers are little-endian, so they are converted explicitly and come out the same on any
    // processor.
    const auto put32 = [](char *AAt, quint32 AValue) { qToLittleEndian<quint32>(AValue, AAt); };
    const auto put16 = [](char *AAt, quint16 AValue) { qToLittleEndian<quint16>(AValue, AAt); };
    memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the samples, so 16000 data
    // bytes give 16036.
    put32(p + 4, 36 + ADataBytes);
    memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);    // size of the format chunk
    put16(p + 20, 1);     // PCM
    put16(p + 22, Channels);
    put32(p + 24, SampleRate);
    put32(p + 28, BytesPerSecond);
    // Bytes per sample frame: for 16-bit mono 1 * 16 / 8 = 2.
    put16(p + 32, Channels * BitsPerSample / 8);
    put16(p + 34, BitsPerSample);
    memcpy(p + 36, "data", 4);
    put32(p + 40, ADataBytes);
    return h;
}

qint64 Milliseconds(qint64 ADataBytes)
{
    // Multiplied before dividing to keep the fraction of a second: at 16000 bytes per second, 4000
    // bytes give 250 ms, where dividing first would give 0.
    return ADataBytes * 1000 / BytesPerSecond;
}

} // namespace KalmoraWave

bool TKalmoraWaveWriter::Open(const QString &AFileName)
{
    FDataBytes = 0;
    FFile.setFileName(AFileName);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The sizes are not known yet, so a header for zero bytes holds the place and the samples
    // start at byte 44.
    return FFile.write(KalmoraWave::Header(0)) == 44;
}

bool TKalmoraWaveWriter::Write(const char *AData, qint64 ASize)
{
    if (!FFile.isOpen() || FFile.write(AData, ASize) != ASize)
        return false;
    // Counts only blocks written in full, because Close puts this total into the header and the
    // elapsed time is derived from it.
    FDataBytes += ASize;
    return true;
}

bool TKalmoraWaveWriter::Close()
{
    if (!FFile.isOpen())
        return false;
    // Goes back to the start and overwrites the provisional header with one of equal length,
    // leaving the samples untouched. The file is closed even if this fails.
    const bool ok = FFile.seek(0) && FFile.write(KalmoraWave::Header(quint32(FDataBytes))) == 44;
    FFile.close();
    return ok;
}

QString KalmoraRecordedTime(qint64 AMilliseconds)
{
    // Cuts to hundredths without rounding and treats negative times as zero. 83456 ms become 8345
    // hundredths, shown as 1:23.45 with a point as separator; 3723450 ms show as 1:02:03.45, and
    // 5000 ms as 5.00.
    const qint64 hundredths = qMax<qint64>(0, AMilliseconds) / 10;
    const qint64 seconds = hundredths / 100, minutes = seconds / 60, hours = minutes / 60;
    const QString fraction = FormatSettings().DecimalSeparator + QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    const auto two = [](qint64 AValue) { return QStringLiteral("%1").arg(AValue, 2, 10, QLatin1Char('0')); };
    if (minutes == 0)
        return QString::number(seconds) + fraction;
    if (hours == 0)
        return QString::number(minutes) + QLatin1Char(':') + two(seconds % 60) + fraction;
    return QString::number(hours) + QLatin1Char(':') + two(minutes % 60) + QLatin1Char(':') + two(seconds % 60) + fraction;
}

namespace KalmoraAudioRecorderLocal {

#if KALMORA_HAVE_MULTIMEDIA
// The microphone through Qt Multimedia, samples pulled as they arrive.
class TMicrophoneRecorder : public TKalmoraAudioRecorder
{
public:
    bool Start(const QString &AFileName) override
    {
        QAudioFormat format;
        format.setSampleRate(KalmoraWave::SampleRate);
        format.setChannelCount(KalmoraWave::Channels);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        // Checked before the file is opened, so a missing microphone neither creates a file nor
        // truncates an existing one.
        if (device.isNull() || !device.isFormatSupported(format))
            return Fail(QStringLiteral("No microphone that records 8000 Hz mono sound was found."));
        if (!FWriter.Open(AFileName))
            return Fail(QStringLiteral("The recording file cannot be written."));
        FSource = std::make_unique<QAudioSource>(device, format);
        FSource->setBufferSize(KalmoraWave::BytesPerSecond / 10); // 100 ms
        QIODevice *input = FSource->start();
        if (!input) {
            // Undoes the steps taken so far; with FSource empty again, Active tells that nothing
            // is recording.
            FWriter.Close();
            FSource.reset();
            return Fail(QStringLiteral("The microphone cannot be opened."));
        }
        connect(input, &QIODevice::readyRead, this, [this, input] { Read(input); });
        FPaused = false;
        emit ActiveChanged(true);
        return true;
    }
    void SetPaused(bool APaused) override
    {
        // Ignored when nothing records or the state would not change, so suspend and resume
        // strictly alternate.
        if (!FSource || APaused == FPaused)
            return;
        FPaused = APaused;
        APaused ? FSource->suspend() : FSource->resume();
    }
    void Stop() override
    {
        if (!FSource)
            return;
        // The source stops before the writer closes, so no samples can arrive for a closed file.
        // ActiveChanged comes last, when the file has its final header.
        FSource->stop();
        FSource.reset();
        FWriter.Close();
        FPaused = false;
        emit ActiveChanged(false);
    }
    bool Active() const override { return FSource != nullptr; }
    bool Paused() const override { return FPaused; }

private:
    bool Fail(const QString &AText)
    {
        emit ErrorOccurred(AText);
        return false;
    }
    void Read(QIODevice *AInput)
    {
        const QByteArray data = AInput->readAll();
        if (!FWriter.Write(data.constData(), data.size())) {
            Stop();
            emit ErrorOccurred(QStringLiteral("The recording file cannot be written."));
            return;
        }
        int peak = 0;
        // Walks the 16-bit samples two bytes at a time and skips an odd last byte. Widening to int
        // comes before qAbs because -32768 has no positive counterpart in 16 bits.
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(data.constData() + i))));
        // The level is a percentage of full scale: a peak of 16384 gives 50, and 32768 gives 100.
        // The time comes from the bytes written and not from a clock, so pauses do not count.
        emit LevelReported(peak * 100 / 32768, KalmoraWave::Milliseconds(FWriter.DataBytes()));
    }

    std::unique_ptr<QAudioSource> FSource;
    TKalmoraWaveWriter FWriter;
    bool FPaused = false;
};
#else
// Built without Qt Multimedia: every start says so.
class TMicrophoneRecorder : public TKalmoraAudioRecorder
{
public:
    bool Start(const QString &) override
    {
        emit ErrorOccurred(QStringLiteral("This program was built without microphone recording."));
        return false;
    }
    void SetPaused(bool) override {}
    void Stop() override {}
    bool Active() const override { return false; }
    bool Paused() const override { return false; }
};
#endif

} // namespace KalmoraAudioRecorderLocal

namespace KalmoraDictation {

std::unique_ptr<TKalmoraAudioRecorder> CreateRecorder()
{
    return Seams::Call(NewRecorder, [] () -> std::unique_ptr<TKalmoraAudioRecorder> {
        return std::make_unique<KalmoraAudioRecorderLocal::TMicrophoneRecorder>();
    });
}

// Returns the folder with a trailing slash, ready for a file name, or an empty string when it
// cannot be had; callers must check for that before building a path.
QString RecordingFolder(bool ARemoveLeftovers)
{
    const QString base = GetTempFolder().isEmpty() ? QDir::tempPath() + QLatin1Char('/') : GetTempFolder();
    // The user ID in the name keeps users who share one temporary folder apart.
    const QString path = base + QStringLiteral("KalmoraDictation-%1").arg(uint(getuid()));
    // Recordings are clinical records: only a folder of this user's own,
    // never a link or another user's folder of the same name, holds them.
    QFileInfo info(path);
    if (!info.exists() && !QDir().mkdir(path))
        return QString();
    // QFileInfo caches what it read, so without this a folder just created would still look absent
    // to the test below.
    info.refresh();
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uint(getuid()))
        return QString();
    // Leaves access to the owner alone, also for a folder that existed before with wider
    // permissions.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    if (ARemoveLeftovers) {
        QDir dir(path);
        // Deletes every matching file, including one still being recorded, so ask for this only
        // while no recording is in use.
        for (const QString &name : dir.entryList({QStringLiteral("Audio*.wav")}, QDir::Files))
            dir.remove(name);
    }
    return path + QLatin1Char('/');
}

} // namespace KalmoraDictation
