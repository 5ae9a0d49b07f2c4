// Dictation in the progress note editor against the development server and a
// note assistant on loopback: recording through a stand-in microphone, the
// transcription request, the review dialog, section dictation, the note
// target and the transcript history.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "../../Support/ModalSteps.h"
#include "../../Support/TestHttpsServer.h"

#include "Clinical/KalmoraAudioRecorder.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Clinical/KalmoraSoundRecordDialog.h"
#include "Clinical/KalmoraTranscriptsDialog.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "Variants.h"
#include "EditorEndToEnd.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTimer>
#include <QTextEdit>
#include <QtEndian>

namespace DictationEndToEndTest {

// Note 901 is the one whose dictation actions come up disabled; 902 is the note the other tests
// dictate into. Both are opened under client 101.
constexpr int SignedNote = 901;
constexpr int UnsignedNote = 902;
// Expected in the "apikey" field of both kinds of request. No test here stores it, so it has to
// match the key the started server already holds.
const QString DemoKey = QStringLiteral("demo-4f7a9c21e5b8");

// A microphone that hears 75.5 seconds of sound the moment it starts.
class TStandInRecorder : public TKalmoraAudioRecorder
{
public:
    // Writes the whole file before reporting itself active, so a click on Done right after Record
    // finds a finished, closed recording. If the file cannot be written it returns false, stays
    // inactive and emits nothing.
    bool Start(const QString &AFileName) override
    {
        TKalmoraWaveWriter wave;
        // Multiplying before dividing keeps the integer arithmetic exact: 8000 samples a second of
        // 2 bytes are 16000 bytes, times 755 is 12080000, over 10 is 1208000 bytes, or 75.5
        // seconds.
        const QByteArray samples(KalmoraWave::BytesPerSecond * 755 / 10, '\x01');
        if (!wave.Open(AFileName) || !wave.Write(samples.constData(), samples.size()) || !wave.Close())
            return false;
        // Set before the signal goes out, so that a slot asking Active() already gets true.
        FActive = true;
        emit ActiveChanged(true);
        // The duration is worked out from the bytes written, 75500 milliseconds, and is what the
        // dialog's elapsed label can show without any real time passing.
        emit LevelReported(40, KalmoraWave::Milliseconds(samples.size()));
        return true;
    }
    // Only keeps the flag: unlike Start and Stop it emits no signal, and the samples are already
    // written by then.
    void SetPaused(bool APaused) override { FPaused = APaused; }
    void Stop() override
    {
        // A second Stop, or one without a Start, must not announce a change that did not happen.
        if (!FActive)
            return;
        FActive = false;
        emit ActiveChanged(false);
    }
    bool Active() const override { return FActive; }
    bool Paused() const override { return FPaused; }

private:
    bool FActive = false;
    bool FPaused = false;
};

// While it lives, answers the recording and review dialogs as a speaking
// user would (record, done; amend), and tells whether any showed.
class TSpeaker
{
public:
    // The timer keeps firing inside the event loop a modal dialog runs, so a dialog is answered
    // even while the test is blocked in Execute.
    TSpeaker()
    {
        FTimer.setInterval(10);
        // The lambda captures this without a context object; that holds because the timer is a
        // member, and the connection ends when it is destroyed with the speaker.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The list of top-level widgets includes hidden ones, such as a dialog that has
                // been closed but not yet deleted.
                if (!w->isVisible())
                    continue;
                if (auto *recording = qobject_cast<TKalmoraSoundRecordingDialogForm *>(w)) {
                    // Set before the clicks, as Done may close the dialog. Only the recording
                    // dialog sets it; a review dialog is merely answered.
                    Spoke = true;
                    recording->btnRecord->click();
                    recording->btnDone->click();
                } else if (auto *review = qobject_cast<TKalmoraAudioTranscriptsDialogForm *>(w)) {
                    review->findChild<QPushButton *>(QStringLiteral("btnAmend"))->click();
                }
            }
        });
        FTimer.start();
    }
    bool Spoke = false;

private:
    QTimer FTimer;
};

class DictationEndToEnd : public TClientEndToEnd
{
protected:
    // Runs once, before the first SetUp. It extends the default TLS configuration rather than
    // replacing it, so the usual authorities stay and connections made later also accept the
    // loopback peer's certificate.
    static void SetUpTestSuite()
    {
        Cert = MakeTestCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void SetUp() override
    {
        // The database lives in memory, so what one test changes does not reach the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Peer = std::make_unique<TTestHttpsServer>(Cert);
        // Keeps each request's target and JSON body in order of arrival; a body that is not a JSON
        // object is kept as an empty one. TranscribeAnswer is read at each request, so a test can
        // change it between two dictations. Other targets get an empty object.
        Peer->Handler = [this](const QString &, const QString &ATarget, const QByteArray &ABody) {
            Requests << qMakePair(ATarget, QJsonDocument::fromJson(ABody).object());
            TTestHttpsReply r;
            r.ContentType = "application/json; charset=utf-8";
            r.Body = ATarget.endsWith(QLatin1String("transcribeAudio.json")) ? TranscribeAnswer : QByteArray("{}");
            return r;
        };
        // The peer has to exist by now, because its address is what goes into the setting.
        Server.Exec(QStringLiteral("INSERT INTO CONNECTOR_SETTINGS (NAME, VALUE) VALUES ('SCRIVO_URL', ?)"),
                    {Peer->Url(QString())});
        const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        // Makes sure the user has a settings row; without one the UPDATE that follows would match
        // nothing and raise no error.
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {admin});
        Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET AI_ENABLED = 'Y' WHERE USERID = ?"), {admin});
        // A fatal assertion inside SignIn only returns from SignIn, so SetUp needs this wrapper to
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // The settings as the main window loads them after signing in.
        Res->LoadSettings();
        ASSERT_TRUE(Res->User()->Settings()->AIEnabled());
        // Answers Yes to every task dialog and keeps its text as "Title|Instruction|Content", the
        // form in which the tests compare it.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return int(mrYes);
        };
    }

    TKalmoraProgressNoteModuleForm *OpenNote(int ANote)
    {
        // The values pair up with the parameter names in order: the note, then client 101. The
        // predicate accepts the editor only once it holds the requested note, and callers check
        // the result for null.
        return OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
            *Manager, QStringLiteral("M_0_J"), {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID")},
            {ANote, 101}, [&](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == ANote; });
    }

    // Records with the stand-in microphone, then answers the review with AButton.
    void RecordAndReview(const char *AButton, QString *AElapsed = nullptr, QString *AReviewed = nullptr)
    {
        // Both answers are arranged before the caller executes the dictation, since the dialogs
        // come and go inside that Execute. The strings behind AElapsed and AReviewed therefore
        // have to outlive it.
        WhenShown<TKalmoraSoundRecordingDialogForm>([AElapsed](TKalmoraSoundRecordingDialogForm *d) {
            d->btnRecord->click();
            if (AElapsed)
                *AElapsed = d->lblElapsed->text();
            d->btnDone->click();
        });
        WhenShown<TKalmoraAudioTranscriptsDialogForm>([AButton, AReviewed](TKalmoraAudioTranscriptsDialogForm *d) {
            if (AReviewed)
                *AReviewed = d->memTranscripts->toPlainText();
            // AButton is the object name of a button in the review dialog, such as "btnAmend"; the
            // lookup goes by that name and not by the caption.
            d->findChild<QPushButton *>(QString::fromLatin1(AButton))->click();
        });
    }

    static QStringList Recordings()
    {
        // Gives the names of the recordings still on disk. A folder that does not exist yields an
        // empty list too, the same as a folder that was cleaned up.
        return QDir(KalmoraDictation::RecordingFolder(false)).entryList({QStringLiteral("Audio*.wav")}, QDir::Files);
    }

    static inline TTestCertificate Cert;
    std::unique_ptr<TTestHttpsServer> Peer;
    QList<QPair<QString, QJsonObject>> Requests;
    QByteArray TranscribeAnswer = QByteArray("{\"transcript\":\"  M\xc3\xbcller called about the exercises.  \"}");
    QStringList Asked;
    // Being a member, it is in place before SetUp runs and lasts for the whole test.
    TSeamOverride Microphone{KalmoraDictation::NewRecorder, std::function<std::unique_ptr<TKalmoraAudioRecorder>()>(
                                                                [] { return std::make_unique<TStandInRecorder>(); })};
};

TEST_F(DictationEndToEnd, ASectionDictationSendsTheRecordingAndAmendsTheSection)
{
    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    TKalmoraProgressNoteModuleForm::TSection &subjective = note->Sections[0];
    const QString before = subjective.Soap->toPlainText();
    QString elapsed, reviewed;
    RecordAndReview("btnAmend", &elapsed, &reviewed);
    ASSERT_TRUE(subjective.Dictate->Execute());

    EXPECT_EQ(elapsed, QStringLiteral("1:15.50"));
    EXPECT_EQ(reviewed, QStringLiteral("M\u00fcller called about the exercises.")) << "UTF-8 answer, trimmed";
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_EQ(Requests[0].first, QStringLiteral("/scrivo/transcribeAudio.json"));
    EXPECT_EQ(Requests[0].second.value(QStringLiteral("apikey")).toString(), DemoKey);
    // The recording travels as base64 inside the JSON body, so it has to be decoded before its
    // header can be read.
    const QByteArray wave = QByteArray::fromBase64(Requests[0].second.value(QStringLiteral("data")).toString().toLatin1());
    // The header takes the first 44 bytes with its fields at fixed offsets in little-endian order.
    // The check also keeps the reads below inside the array.
    ASSERT_GT(wave.size(), 44);
    EXPECT_EQ(wave.left(4), QByteArray("RIFF"));
    EXPECT_EQ(wave.mid(8, 4), QByteArray("WAVE"));
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 20), 1) << "PCM";
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 22), 1) << "channels";
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 24), 8000u) << "sample rate";
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 34), 16) << "bits";
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 40), quint32(wave.size() - 44)) << "data size";
    EXPECT_TRUE(Recordings().isEmpty()) << "the recording goes when the dictation ends";

    // Amending keeps the old text and puts the trimmed transcript on a new line after it.
    const QString amended = before + QLatin1Char('\n') + QStringLiteral("M\u00fcller called about the exercises.");
    EXPECT_EQ(subjective.Soap->toPlainText(), amended);
    // The section is shown in two edits, Soap and Single, and dictation has to leave both with the
    // same text.
    EXPECT_EQ(subjective.Single->toPlainText(), amended);
    EXPECT_TRUE(note->IsModified());
    // Saving and reading the column back shows that the text reaches the record and not just the
    // edits.
    note->SaveNote();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?"), {UnsignedNote})
                  .toString(),
              amended);
}

TEST_F(DictationEndToEnd, OverwriteAsksFirstAndReplacesTheSection)
{
    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    RecordAndReview("btnOverwrite");
    ASSERT_TRUE(note->Sections[3].Dictate->Execute());
    // The fixture answers Yes, so the replacement goes ahead. The question is looked for in
    // everything asked, not at a fixed place.
    EXPECT_TRUE(Asked.join(QLatin1Char('\n')).contains(
        QStringLiteral("Are you sure you want to proceed with replacing existing text?")))
        << Asked.join(QLatin1Char('\n')).toStdString();
    // The whole text is compared, so any remainder of the old one would fail the test.
    EXPECT_EQ(note->Sections[3].Soap->toPlainText(), QStringLiteral("M\u00fcller called about the exercises."));
}

TEST_F(DictationEndToEnd, AnswersThatGiveNoTranscriptChangeNothing)
{
    const struct
    {
        const char *What;
        QByteArray Answer;
        const char *Message; // "" for none
    } cases[] = {
        {"not JSON", "<html>busy</html>", "Scrivo Error|Invalid Scrivo AI Response."},
        {"refused", "{\"error\":\"Key expired\"}", "Scrivo Error|Key expired"},
        {"empty transcript", "{\"transcript\":\"  \"}", ""},
    };
    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    const QString before = note->Sections[1].Soap->toPlainText();
    for (const auto &c : cases) {
        Asked.clear();
        TranscribeAnswer = c.Answer;
        // Armed anew for each case, and for the recording dialog alone: an answer without a
        // transcript leaves nothing to review.
        WhenShown<TKalmoraSoundRecordingDialogForm>([](TKalmoraSoundRecordingDialogForm *d) {
            d->btnRecord->click();
            d->btnDone->click();
        });
        note->Sections[1].Dictate->Execute();
        // Compares the title and instruction of the first dialog and drops its content. "Scrivo
        // Error|Key expired|" is cut to "Scrivo Error|Key expired"; no dialog at all gives an
        // empty string, which matches the case without a message.
        EXPECT_EQ(Asked.isEmpty() ? QString() : Asked.first().section(QLatin1Char('|'), 0, 1),
                  QString::fromLatin1(c.Message))
            << c.What;
        EXPECT_EQ(note->Sections[1].Soap->toPlainText(), before) << c.What;
        EXPECT_TRUE(Recordings().isEmpty()) << c.What;
    }
    // Checked after all three cases, so none of them may have marked the note as changed.
    EXPECT_FALSE(note->IsModified());
}

TEST_F(DictationEndToEnd, WithoutAnAPIKeyNothingIsRecorded)
{
    Server.Exec(QStringLiteral("UPDATE KALMORA_WEB SET APIKEY = NULL"));
    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    int recorders = 0;
    // Takes the place of the fixture's microphone for this test and counts how many are made. Zero
    // shows that the missing key stops the dictation before a recorder even exists.
    TSeamOverride counting{KalmoraDictation::NewRecorder, std::function<std::unique_ptr<TKalmoraAudioRecorder>()>([&] {
                               ++recorders;
                               return std::make_unique<TStandInRecorder>();
                           })};
    note->Sections[0].Dictate->Execute();
    EXPECT_EQ(recorders, 0);
    EXPECT_TRUE(Requests.isEmpty());
}

TEST_F(DictationEndToEnd, TheNoteTargetSendsTheReviewedTextForTheAssistantToWrite)
{
    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    RecordAndReview("btnAmend");
    ASSERT_TRUE(note->actScrivoMic->Execute());
    // The first request is the transcription, the second carries the reviewed text to the
    // assistant.
    ASSERT_EQ(Requests.size(), 2);
    EXPECT_EQ(Requests[1].first, QStringLiteral("/scrivo/progressnoteText.json"));
    const QJsonObject &body = Requests[1].second;
    EXPECT_EQ(body.value(QStringLiteral("id")).toInt(), UnsignedNote);
    EXPECT_EQ(body.value(QStringLiteral("sid")).toString(), Res->Token());
    // Without this, the comparison with the token would also pass if both were empty.
    EXPECT_FALSE(body.value(QStringLiteral("sid")).toString().isEmpty());
    EXPECT_EQ(body.value(QStringLiteral("apikey")).toString(), DemoKey);
    EXPECT_EQ(body.value(QStringLiteral("transcript")).toString(), QStringLiteral("M\u00fcller called about the exercises."));
    EXPECT_TRUE(body.value(QStringLiteral("append")).toBool());
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DictationEndToEnd, ASignedNoteOffersOnlyTheTranscriptHistory)
{
    auto *signedNote = OpenNote(SignedNote);
    ASSERT_TRUE(signedNote);
    // The enabled state is worked out by Update, so it is called by hand before the state is read.
    signedNote->actScrivoMic->Update();
    signedNote->actTranscripts->Update();
    EXPECT_FALSE(signedNote->actScrivoMic->isEnabled());
    for (auto &s : signedNote->Sections) {
        s.Dictate->Update();
        EXPECT_FALSE(s.Dictate->isEnabled()) << s.Caption.toStdString();
    }
    EXPECT_TRUE(signedNote->actTranscripts->isEnabled());

    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    QString shown, closeCaption;
    // Both start at the opposite of what is expected, so the test fails if the dialog never shows.
    bool readOnly = false, findVisible = true;
    WhenShown<TKalmoraAudioTranscriptsDialogForm>([&](TKalmoraAudioTranscriptsDialogForm *d) {
        shown = d->memTranscripts->toPlainText();
        readOnly = d->memTranscripts->isReadOnly();
        findVisible = d->grpFindReplace->isVisible();
        closeCaption = d->btnCancel->text();
        d->btnCancel->click();
    });
    ASSERT_TRUE(note->actTranscripts->Execute());
    EXPECT_EQ(shown, QStringLiteral("Pain down to four out of ten, sleeping better. Progress to bridging."));
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(findVisible);
    EXPECT_EQ(closeCaption, QStringLiteral("Close"));
}

// A note another user holds is only read here: neither a section's dictation
// nor the assistant starts, and leaving it sends nothing.
TEST_F(DictationEndToEnd, DictationIntoANoteAnotherUserHoldsChangesNothing)
{
    TOtherClinician bea(Server, QStringLiteral("bea"));
    // The lock has to be taken before the note is opened, so that the editor finds it held.
    ASSERT_TRUE(bea.Holds(UnsignedNote));
    const QString before = RowImage(Server, QStringLiteral("PROGRESS_NOTE"), UnsignedNote);
    auto *note = OpenNote(UnsignedNote);
    ASSERT_TRUE(note);
    ASSERT_EQ(note->LockedBy(), QStringLiteral("bea"));
    const QString text = note->Sections[0].Soap->toPlainText();
    // Should a dialog open after all, the speaker answers it, and the test fails on Spoke instead
    // of waiting for a user.
    TSpeaker speaker;
    EXPECT_FALSE(note->Sections[0].Dictate->Execute());
    EXPECT_FALSE(note->actScrivoMic->Execute());
    EXPECT_FALSE(speaker.Spoke);
    EXPECT_TRUE(Requests.isEmpty());
    EXPECT_EQ(note->Sections[0].Soap->toPlainText(), text);
    EXPECT_FALSE(note->IsModified());
    // Moving to another module leaves the note, the moment at which a pending change could still
    // be sent; the row is compared only after that.
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {101, 1});
    EXPECT_EQ(RowImage(Server, QStringLiteral("PROGRESS_NOTE"), UnsignedNote), before);
}

TEST(DictationParts, ReplaceAllIgnoresCaseAndEmptiesBothEdits)
{
    TKalmoraAudioTranscriptsDialogForm d;
    // Three spellings of the word: each is found by the lower-case search, and each is replaced by
    // the text exactly as typed.
    d.memTranscripts->setPlainText(QStringLiteral("Knee flexion; KNEE extension; knee."));
    d.edtFind->setText(QStringLiteral("knee"));
    d.edtReplace->setText(QStringLiteral("hip"));
    d.btnReplaceAll->click();
    EXPECT_EQ(d.memTranscripts->toPlainText(), QStringLiteral("hip flexion; hip extension; hip."));
    EXPECT_TRUE(d.edtFind->text().isEmpty());
    EXPECT_TRUE(d.edtReplace->text().isEmpty());
}

TEST(DictationParts, TheRecordedTimeReadsInHundredths)
{
    // Hours and minutes appear only when there are any, and the parts after the first are padded
    // to two digits: 3725010 milliseconds are 1 hour, 2 minutes, 5 seconds and 1 hundredth,
    // "1:02:05.01".
    const struct
    {
        qint64 Milliseconds;
        const char *Expected;
    } cases[] = {{0, "0.00"}, {5250, "5.25"}, {75500, "1:15.50"}, {3725010, "1:02:05.01"}};
    for (const auto &c : cases)
        EXPECT_EQ(KalmoraRecordedTime(c.Milliseconds), QString::fromLatin1(c.Expected)) << c.Milliseconds;
}

} // namespace DictationEndToEndTest
