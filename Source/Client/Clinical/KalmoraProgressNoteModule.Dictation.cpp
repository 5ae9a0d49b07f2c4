// The progress note editor's dictation: the whole note written by the note
// assistant, one section filled here, and the note's transcript history.
#include "Clinical/KalmoraNoteAssistant.h"
#include "Clinical/KalmoraProgressNoteModule.h"

#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace KalmoraProgressNoteModuleDictation {

constexpr int MicImage = 114;
constexpr int TranscriptsImage = 113;
constexpr int RecordingImage = 19;

bool AIEnabled(const TKalmoraUserSettings *ASettings)
{
    return ASettings && ASettings->AIEnabled();
}

} // namespace KalmoraProgressNoteModuleDictation

void TKalmoraProgressNoteModuleForm::BuildDictationActions()
{
    using namespace KalmoraProgressNoteModuleDictation;
    actScrivoMic = actPublics->Add(QStringLiteral("actScrivoMic"), QStringLiteral("Scrivo AI Mic"));
    actScrivoMic->SetImageIndex(MicImage);
    actScrivoMic->OnUpdate = [this](TCustomAction *A) {
        A->SetVisible(AIEnabled(UserSettings()));
        A->SetEnabled(DictationAllowed());
    };
    actScrivoMic->OnExecute = [this](TCustomAction *) { DictateNote(); };
    actTranscripts = actPublics->Add(QStringLiteral("actTranscripts"), QStringLiteral("Transcripts"));
    actTranscripts->SetImageIndex(TranscriptsImage);
    actTranscripts->OnUpdate = [this](TCustomAction *A) {
        A->SetVisible(AIEnabled(UserSettings()));
        A->SetEnabled(AIEnabled(UserSettings()) && ProgressNoteID() > 0);
    };
    actTranscripts->OnExecute = [this](TCustomAction *) { ShowTranscripts(); };
    for (TSection &s : Sections) {
        TSection *section = &s;
        s.Dictate = actPublics->Add(QStringLiteral("actDictate") + s.Caption, s.Caption + QStringLiteral(" dictation"));
        s.Dictate->SetImageIndex(MicImage);
        s.Dictate->OnUpdate = [this](TCustomAction *A) {
            A->SetVisible(AIEnabled(UserSettings()));
            A->SetEnabled(DictationAllowed());
        };
        s.Dictate->OnExecute = [this, section](TCustomAction *) { DictateSection(*section); };
        s.DictateButton->setDefaultAction(s.Dictate);
        s.DictateButton->setToolTip(s.Caption + QStringLiteral(" dictation"));
    }
}

// Dictation writes into the note (here or through the assistant on the
// server): only where the user may edit it.
bool TKalmoraProgressNoteModuleForm::DictationAllowed() const
{
    return KalmoraProgressNoteModuleDictation::AIEnabled(UserSettings()) && ProgressNoteID() > 0 && Editable()
        && VarToStr(NoteValue(QStringLiteral("STATUS"))) != KalmoraNoteStatus::CompleteSigned;
}

// The assistant writes on the server and the note reloads what it wrote, so
// what the screen holds must have reached the server first.
void TKalmoraProgressNoteModuleForm::DictateNote()
{
    if (!DictationAllowed() || !SendChanges())
        return;
    const int id = ProgressNoteID();
    if (id <= 0 || !KalmoraCustomResources)
        return;
    TKalmoraNoteAssistant assistant(*KalmoraCustomResources);
    // The assistant wrote into the note on the server: show what it wrote.
    if (assistant.DictateInto(TKalmoraNoteAssistant::ProgressNote, id) && Module())
        Module()->Update();
}

void TKalmoraProgressNoteModuleForm::DictateSection(TSection &ASection)
{
    if (!DictationAllowed() || !SendChanges())
        return;
    if (ASection.Soap->isVisible() && ASection.Soap->isEnabled())
        ASection.Soap->setFocus();
    if (!KalmoraCustomResources)
        return;
    TKalmoraNoteAssistant assistant(*KalmoraCustomResources);
    const TKalmoraDictation dictation = assistant.RecordAndTranscribe(
        ASection.Caption + QStringLiteral(" Note Recording"), KalmoraProgressNoteModuleDictation::RecordingImage);
    if (!dictation.Text.isEmpty())
        PutDictation(ASection, dictation.Text, dictation.Append);
}

void TKalmoraProgressNoteModuleForm::PutDictation(TSection &ASection, const QString &AText, bool AAppend)
{
    // The note may have changed hands while the user spoke.
    if (!Editable())
        return;
    {
        BeginUpdate();
        const TFinally done{[this] { EndUpdate(); }};
        // What was typed on a single page goes under the dictation, not away.
        LevelViews();
        QTextEdit *editor = ASection.Soap;
        if (AAppend && !editor->document()->isEmpty()) {
            QTextCursor c(editor->document());
            c.movePosition(QTextCursor::End);
            c.insertBlock();
            c.insertText(AText);
        } else {
            editor->setPlainText(AText);
        }
        CopyViews(false);
    }
    ASection.Changed = true;
    UpdateChangeMark();
}

void TKalmoraProgressNoteModuleForm::ShowTranscripts()
{
    if (ProgressNoteID() <= 0 || !KalmoraCustomResources)
        return;
    TKalmoraNoteAssistant(*KalmoraCustomResources).ShowTranscripts(TKalmoraNoteAssistant::ProgressNote, ProgressNoteID());
}
