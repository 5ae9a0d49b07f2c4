/*
 * Turns speech into text for a document or progress note and shows the transcripts kept with it.
 * DictateInto runs the whole path: RecordAndTranscribe records to a temporary file, Transcribe
 * sends it off and lets the user review the text, and a second request has the service write that
 * text into the record. An empty Text in the returned dictation means stop, whatever the cause.
 * Both requests go through Post, which handles the wait display and transport errors, while errors
 * inside an answer are left to its callers.
 */
#include "Clinical/KalmoraNoteAssistant.h"

#include "Clinical/KalmoraAudioRecorder.h"
#include "Clinical/KalmoraSoundRecordDialog.h"
#include "Clinical/KalmoraTranscriptsDialog.h"
#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "Kalmora3rdPartyClients.h"
#include "KalmoraGlobals.h"
#include "KalmoraHTTPS.h"
#include "KalmoraUtils.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

#include <memory>

namespace KalmoraNoteAssistantLocal {

const QString JsonType = QStringLiteral("application/json");
const QString ErrorTitle = QStringLiteral("Scrivo Error");
constexpr int RecordingImage = 19;
constexpr int DocumentRecordingImage = 20;

// Removes the recording whatever way the step ends.
struct TRecordingFile
{
    QString Name;
    ~TRecordingFile()
    {
        // Removing a file that was never written just fails quietly, so a cancelled recording
        // needs no special case.
        if (!Name.isEmpty())
            QFile::remove(Name);
    }
};

} // namespace KalmoraNoteAssistantLocal

// Only a reference is kept, so the resources object must outlive the assistant.
TKalmoraNoteAssistant::TKalmoraNoteAssistant(TKalmoraCustomResources &AResources) : FResources(AResources) {}

QString TKalmoraNoteAssistant::APIKey()
{
    std::unique_ptr<TDataSet> settings(FResources.OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("WEB_SETTINGS"),
                                                            QStringList(), QVariantList()));
    // No result, a closed or empty one, or a missing field all give an empty key, which
    // RecordAndTranscribe takes as a reason to stop before recording.
    if (!settings || !settings->Active() || settings->IsEmpty())
        return QString();
    TField *key = settings->FindField(QStringLiteral("APIKey"));
    return key ? key->AsString().trimmed() : QString();
}

QString TKalmoraNoteAssistant::BaseUrl()
{
    const QVariant text = FResources.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ConnectorSettings"), {});
    return TKalmoraConnectorSettings::FromText(VarToStr(text)).ScrivoUrl;
}

void TKalmoraNoteAssistant::ShowError(const QString &AText)
{
    FResources.ShowMessage(mtError, KalmoraNoteAssistantLocal::ErrorTitle, AText, QString());
}

bool TKalmoraNoteAssistant::Post(const QString &APath, const QJsonObject &ABody, const QString &AWaitText,
                                 QString &AAnswer)
{
    // Read afresh for each request, and before BeginWait, so a failure in the settings call does
    // not leave the wait display on.
    const QString base = BaseUrl();
    FResources.BeginWait(AWaitText);
    try {
        // Thrown inside the try so that a missing address takes the same way out as a failed
        // request: wait ended, message shown, false returned.
        if (base.isEmpty())
            throw Exception(QStringLiteral("The note assistant's address is not set up."));
        TKalmoraHTTPSClient http;
        http.SetTimeout(900);
        QString url = base;
        // APath begins with a slash, so the slashes at the end of the base are dropped; "host//"
        // and "host" both give "host/scrivo/...".
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        http.Post(url + APath, KalmoraNoteAssistantLocal::JsonType,
                  QString::fromUtf8(QJsonDocument(ABody).toJson(QJsonDocument::Compact)));
        // The client reads answers through the ANSI code page; the assistant
        // answers in UTF-8.
        AAnswer = QString::fromUtf8(http.ResponseBytes());
    } catch (const Exception &e) {
        // The wait ends before the message appears, so the user does not face an error box under a
        // wait display. AAnswer is not set on this path.
        FResources.EndWait();
        ShowError(e.Message());
        return false;
    }
    FResources.EndWait();
    return true;
}

TKalmoraDictation TKalmoraNoteAssistant::RecordAndTranscribe(const QString &ATitle, int AImageIndex)
{
    using namespace KalmoraNoteAssistantLocal;
    // The key and the folder are checked before the recorder opens, so nobody dictates a text that
    // could not be sent.
    const QString key = APIKey();
    if (key.isEmpty())
        return {};
    const QString folder = KalmoraDictation::RecordingFolder(true);
    if (folder.isEmpty())
        return {};
    // Milliseconds in the name keep recordings made within the same second apart. The object lives
    // until this method returns, so the file is still there while Transcribe reads it and is
    // removed afterwards.
    TRecordingFile file{folder + QStringLiteral("Audio")
                        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                        + QStringLiteral(".wav")};
    {
        // The inner block destroys the recording dialog before the upload starts. An accepted
        // dialog is not enough: the file must also exist.
        TKalmoraSoundRecordingDialogForm dialog;
        if (!dialog.Execute(ATitle, AImageIndex, file.Name) || !QFile::exists(file.Name))
            return {};
    }
    return Transcribe(file.Name, key);
}

TKalmoraDictation TKalmoraNoteAssistant::Transcribe(const QString &AFileName, const QString &AKey)
{
    QFile wave(AFileName);
    if (!wave.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject request{{QStringLiteral("apikey"), AKey}, {QStringLiteral("data"), StreamToBase64(&wave)}};
    wave.close();
    QString answer;
    if (!Post(QStringLiteral("/scrivo/transcribeAudio.json"), request,
              QStringLiteral("Please wait while processing the audio..."), answer)
        || answer.isEmpty())
        return {};
    const QJsonDocument json = QJsonDocument::fromJson(answer.toUtf8());
    // An answer that is not a JSON object is an error here, since there would be no transcript to
    // take from it. DictateInto treats the same case as success.
    if (!json.isObject()) {
        ShowError(QStringLiteral("Invalid Scrivo AI Response."));
        return {};
    }
    const QString error = json.object().value(QStringLiteral("error")).toString();
    if (!error.isEmpty()) {
        ShowError(error);
        return {};
    }
    QString transcript = json.object().value(QStringLiteral("transcript")).toString().trimmed();
    if (transcript.isEmpty())
        return {};
    TKalmoraAudioTranscriptsDialogForm review;
    // A negative option drops the dictation. Option 1 sets Append, and the remaining options leave
    // it false.
    const int option = review.Execute(transcript, false);
    if (option < 0)
        return {};
    // The text is trimmed again after the dialog; if nothing is left, DictateInto sees an empty
    // Text and stops. The key travels along so that the second request need not look it up.
    return {transcript.trimmed(), AKey, option == 1};
}

bool TKalmoraNoteAssistant::DictateInto(TTarget ATarget, int AID)
{
    using namespace KalmoraNoteAssistantLocal;
    const bool document = ATarget == Document;
    const TKalmoraDictation dictation =
        RecordAndTranscribe(document ? QStringLiteral("Scrivo AI Document Recording")
                                     : QStringLiteral("Scrivo AI Progress Note Recording"),
                            document ? DocumentRecordingImage : RecordingImage);
    if (dictation.Text.isEmpty())
        return false;
    // The service is given the record's id and the session token along with the text, because it
    // does the writing itself; nothing is stored from here. True therefore tells the caller that
    // the record has changed behind its back.
    const QJsonObject request{{QStringLiteral("id"), AID},
                              {QStringLiteral("sid"), FResources.Token()},
                              {QStringLiteral("apikey"), dictation.APIKey},
                              {QStringLiteral("transcript"), dictation.Text},
                              {QStringLiteral("append"), dictation.Append}};
    QString answer;
    if (!Post(document ? QStringLiteral("/scrivo/documentText.json") : QStringLiteral("/scrivo/progressnoteText.json"),
              request, QStringLiteral("Please wait while processing the transcript..."), answer)
        || answer.isEmpty())
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(answer.toUtf8());
    const QString error = json.isObject() ? json.object().value(QStringLiteral("error")).toString() : QString();
    if (!error.isEmpty()) {
        ShowError(error);
        return false;
    }
    // Whatever else came back, the assistant wrote into the record.
    return true;
}

bool TKalmoraNoteAssistant::ShowTranscripts(TTarget ATarget, int AID)
{
    const bool document = ATarget == Document;
    std::unique_ptr<TDataSet> ds(FResources.OpenQuery(
        QLatin1String(KalmoraServiceNames::Documentation),
        document ? QStringLiteral("DOCUMENT_TRANSCRIPTS") : QStringLiteral("PROGRESSNOTE_TRANSCRIPTS"),
        {document ? QStringLiteral("DocumentID") : QStringLiteral("ProgressNoteID")}, {AID}));
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    // The field carries compressed bytes as characters, one per byte, and toLatin1 restores them
    // one for one. With toUtf8 a character such as 0x9C would become two bytes and the data could
    // not be unpacked.
    QByteArray history = ds->FieldByName(QStringLiteral("TRANSCRIPTS"))->AsString().toLatin1();
    try {
        DecompressStream(history);
    } catch (const std::exception &) {
        return false; // not a history the assistant wrote: nothing to show
    }
    // Only after unpacking are the bytes text, in UTF-8. The dialog opens even for an empty text,
    // but the result is then false.
    QString text = QString::fromUtf8(history);
    TKalmoraAudioTranscriptsDialogForm dialog;
    dialog.Execute(text, true);
    return !text.isEmpty();
}
