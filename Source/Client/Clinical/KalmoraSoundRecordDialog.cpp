/*
 * Runs a modal window over an audio recorder that it owns. Button clicks pass orders to the
 * recorder, and the recorder's signals come back to set which buttons are enabled, the level bar
 * and the elapsed time. Execute stores the target file name, puts the controls into their starting
 * state and shows the window. Done and Cancel both leave through Finish, which ends a running
 * recording before the result is set.
 */
#include "Clinical/KalmoraSoundRecordDialog.h"

#include "Clinical/KalmoraAudioRecorder.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraSoundRecordingDialogForm::TKalmoraSoundRecordingDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent), FRecorder(KalmoraDictation::CreateRecorder())
{
    setObjectName(QStringLiteral("KalmoraSoundRecordingDialogForm"));
    setWindowTitle(QStringLiteral("Scrivo AI Recording"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    root->addLayout(body);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](QPushButton *&AButton, const char *AName, const char *ACaption) {
        AButton = new QPushButton(QString::fromLatin1(ACaption), this);
        AButton->setObjectName(QString::fromLatin1(AName));
        // Keeps Enter from pressing one of these as a dialog's automatic default button.
        AButton->setAutoDefault(false);
        buttons->addWidget(AButton);
    };
    button(btnRecord, "btnRecord", "Record");
    button(btnPause, "btnPause", "Pause");
    button(btnStop, "btnStop", "Stop");
    body->addLayout(buttons);
    pbLevel = new QProgressBar(this);
    pbLevel->setObjectName(QStringLiteral("pbLevel"));
    pbLevel->setRange(0, 100);
    pbLevel->setTextVisible(false);
    pbLevel->setAccessibleName(QStringLiteral("Level"));
    body->addWidget(pbLevel);
    auto *time = new QHBoxLayout;
    lblElapsed = new QLabel(QStringLiteral("0.00"), this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    auto *caption = new QLabel(QStringLiteral("Record time:"), this);
    caption->setBuddy(lblElapsed);
    time->addWidget(caption);
    time->addWidget(lblElapsed);
    time->addWidget(new QLabel(QStringLiteral("sec(s)"), this));
    time->addStretch();
    body->addLayout(time);
    cbxFormat = new QComboBox(this);
    cbxFormat->setObjectName(QStringLiteral("cbxFormat"));
    // Hidden, yet still in use: UpdateButtons enables Record only while an entry is selected here.
    cbxFormat->setVisible(false);
    root->addStretch();
    const TKalmoraDialogButtons row = AddDialogButtonRow(this, root, QMargins(16, 0, 16, 0), QStringLiteral("Done"));
    btnDone = row.OK;
    btnCancel = row.Cancel;
    btnDone->setObjectName(QStringLiteral("btnDone"));
    resize(420, 220);

    connect(btnRecord, &QPushButton::clicked, this, [this] {
        // The name is empty until Execute has set it, so a click before that starts nothing.
        if (!FFileName.isEmpty())
            FRecorder->Start(FFileName);
    });
    connect(btnPause, &QPushButton::clicked, this, [this] {
        // The caption is taken from the recorder's state after the call, not from the click, so it
        // follows what the recorder really did.
        FRecorder->SetPaused(!FRecorder->Paused());
        btnPause->setText(FRecorder->Paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    });
    connect(btnStop, &QPushButton::clicked, this, [this] { FRecorder->Stop(); });
    connect(btnDone, &QPushButton::clicked, this, [this] { Finish(mrOk); });
    // Removes any connection already made from Cancel to this form, so that a click goes through
    // Finish and not past it.
    disconnect(btnCancel, nullptr, this, nullptr);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Finish(mrCancel); });
    connect(FRecorder.get(), &TKalmoraAudioRecorder::ActiveChanged, this, [this](bool AActive) { UpdateButtons(AActive); });
    connect(FRecorder.get(), &TKalmoraAudioRecorder::LevelReported, this, [this](int ALevel, qint64 AMilliseconds) {
        // Levels outside the bar's range are pinned to its ends: 130 shows as 100, -5 as 0.
        pbLevel->setValue(qBound(0, ALevel, 100));
        lblElapsed->setText(KalmoraRecordedTime(AMilliseconds));
    });
    connect(FRecorder.get(), &TKalmoraAudioRecorder::ErrorOccurred, this, [](const QString &AText) {
        if (!AText.isEmpty() && KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Microphone"), AText, QString());
    });
}

// Stops the recorder while the labels and buttons its signals write to still exist; Qt deletes the
// child widgets later, in the base destructor.
TKalmoraSoundRecordingDialogForm::~TKalmoraSoundRecordingDialogForm()
{
    if (FRecorder)
        FRecorder->Stop();
}

void TKalmoraSoundRecordingDialogForm::UpdateButtons(bool AActive)
{
    cbxFormat->setEnabled(!AActive);
    btnRecord->setEnabled(!AActive && cbxFormat->currentIndex() >= 0);
    btnPause->setEnabled(AActive);
    btnStop->setEnabled(AActive);
    // Resets the caption on both changes of state, since a recording stopped while paused would
    // otherwise leave "Resume" for the next one.
    btnPause->setText(QStringLiteral("Pause"));
    if (!AActive) {
        lblElapsed->setText(QStringLiteral("0.00"));
        pbLevel->setValue(0);
    }
}

void TKalmoraSoundRecordingDialogForm::Finish(TModalResult AResult)
{
    // Stopping comes first, so the recorder has been told to stop before ShowModal can return to
    // the caller. Cancel takes the same path, and the file is not removed here.
    if (FRecorder->Active())
        FRecorder->Stop();
    SetModalResult(AResult);
}

bool TKalmoraSoundRecordingDialogForm::Execute(const QString &ATitle, int AImageIndex, const QString &AFileName)
{
    if (AFileName.isEmpty())
        return false;
    FFileName = AFileName;
    // The form can be executed again; without clearing, the list would gain a second copy of the
    // entry.
    cbxFormat->clear();
    cbxFormat->addItem(QStringLiteral("PCM 8.000 kHz, 16 Bit, Mono"));
    cbxFormat->setCurrentIndex(0);
    lblTitle->setText(ATitle);
    setProperty("ImageIndex", AImageIndex);
    // The recorder reports changes, so the state before the first one has to be set by hand.
    UpdateButtons(FRecorder->Active());
    return ShowModal() == mrOk;
}
