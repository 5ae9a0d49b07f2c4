// Dictation through the note assistant: record, transcribe, review, then put
// the text into a note section or have the assistant write it into a progress
// note or clinical document. The assistant's base address is the deployment's
// "SCRIVO_URL" connector setting; its API key comes with the web settings.
#pragma once

#include <QJsonObject>
#include <QString>

class TKalmoraCustomResources;

struct TKalmoraDictation
{
    QString Text; // the reviewed transcript, trimmed; empty: nothing to do
    QString APIKey;
    bool Append = false;
};

class TKalmoraNoteAssistant
{
public:
    enum TTarget { ProgressNote, Document };

    explicit TKalmoraNoteAssistant(TKalmoraCustomResources &AResources);

    // Records with the recording dialog (title and image), has the recording
    // transcribed and reviewed. The recording never outlives the step.
    TKalmoraDictation RecordAndTranscribe(const QString &ATitle, int AImageIndex);
    // The whole dictation into a note or document the assistant writes; true
    // when the record is to be reloaded.
    bool DictateInto(TTarget ATarget, int AID);
    // A record's transcript history, read-only; false when there is none to show.
    bool ShowTranscripts(TTarget ATarget, int AID);

private:
    QString APIKey();
    QString BaseUrl();
    // Posts ABody behind the wait box; false (with the message shown) on a
    // transport failure; AAnswer is the answer read as UTF-8.
    bool Post(const QString &APath, const QJsonObject &ABody, const QString &AWaitText, QString &AAnswer);
    void ShowError(const QString &AText);
    TKalmoraDictation Transcribe(const QString &AFileName, const QString &AKey);

    TKalmoraCustomResources &FResources;
};
