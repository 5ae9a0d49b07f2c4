// Records one dictation from the microphone into a .wav file: record, pause,
// stop, the input level and the time recorded so far.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TKalmoraAudioRecorder;

class TKalmoraSoundRecordingDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSoundRecordingDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraSoundRecordingDialogForm() override;

    QLabel *lblTitle = nullptr;
    QPushButton *btnRecord = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnDone = nullptr;
    QPushButton *btnCancel = nullptr;
    QProgressBar *pbLevel = nullptr;
    QLabel *lblElapsed = nullptr;
    // The recording format; there is one, so the chooser stays hidden.
    QComboBox *cbxFormat = nullptr;
    TKalmoraAudioRecorder *Recorder() const { return FRecorder.get(); }

    // Records into AFileName; true when closed with "Done". An empty file
    // name answers false without showing anything.
    bool Execute(const QString &ATitle, int AImageIndex, const QString &AFileName);

private:
    void UpdateButtons(bool AActive);
    void Finish(TModalResult AResult);

    std::unique_ptr<TKalmoraAudioRecorder> FRecorder;
    QString FFileName;
};
