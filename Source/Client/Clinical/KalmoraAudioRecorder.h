// Microphone capture for dictation: a small recorder interface, the program's
// own PCM .wav writer and the private folder recordings live in. The real
// recorder reads the microphone through Qt Multimedia where it is installed;
// tests put a recorder of their own behind the seam.
#pragma once

#include "Seams.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

// The one recording format: PCM, mono, 16 bit, 8000 Hz.
namespace KalmoraWave {
constexpr int SampleRate = 8000;
constexpr int Channels = 1;
constexpr int BitsPerSample = 16;
constexpr int BytesPerSecond = SampleRate * Channels * BitsPerSample / 8;

// The 44-byte RIFF header of a file holding ADataBytes of samples.
QByteArray Header(quint32 ADataBytes);
// Milliseconds of sound in ADataBytes of samples.
qint64 Milliseconds(qint64 ADataBytes);
} // namespace KalmoraWave

// Writes samples after a placeholder header and puts the real sizes into the
// header when closed, so a file is never left claiming more than it holds.
class TKalmoraWaveWriter
{
public:
    bool Open(const QString &AFileName);
    bool Write(const char *AData, qint64 ASize);
    bool Close();
    bool IsOpen() const { return FFile.isOpen(); }
    qint64 DataBytes() const { return FDataBytes; }

private:
    QFile FFile;
    qint64 FDataBytes = 0;
};

// "s.hh" below a minute, "m:ss.hh" below an hour, else "h:mm:ss.hh", with the
// program's decimal separator.
QString KalmoraRecordedTime(qint64 AMilliseconds);

class TKalmoraAudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts recording into the file (a .wav of the format above); false, with
    // Error emitted, when the microphone or the file cannot be opened.
    virtual bool Start(const QString &AFileName) = 0;
    virtual void SetPaused(bool APaused) = 0;
    // Ends the recording and completes the file.
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    virtual bool Paused() const = 0;

signals:
    // The input level (0..100) and the length recorded so far.
    void LevelReported(int ALevel, qint64 AMilliseconds);
    void ActiveChanged(bool AActive);
    void ErrorOccurred(const QString &AText);
};

namespace KalmoraDictation {
// The recorder a recording dialog uses; tests replace it.
constexpr TSeam<std::unique_ptr<TKalmoraAudioRecorder>()> NewRecorder{"Clinical.Dictation.NewRecorder"};
std::unique_ptr<TKalmoraAudioRecorder> CreateRecorder();

// This user's owner-only folder of recordings ("" when it cannot be made
// safely). Recordings a crashed dictation left behind are removed when
// ARemoveLeftovers is set.
QString RecordingFolder(bool ARemoveLeftovers);
} // namespace KalmoraDictation
