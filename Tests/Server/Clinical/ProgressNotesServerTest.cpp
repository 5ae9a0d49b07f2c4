// The progress note area of the development server: the overall status a
// signature answers, the check of a note's service minutes, the goals check
// and the note lookups.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraGlobals.h"
#include "Variants.h"

#include <QDateTime>

#include <memory>

namespace ProgressNotesServerTestLocal {

// Drives the progress note functions through the client's transport and compares their answers
// with the rows in the demo database. Most tests first change a practice setting, a user setting
// or a demo row with direct SQL, then call the service and read the result back. Small lambdas
// turn datasets into string lists, so that content and order are compared at once. Within a test
// the steps often depend on the ones before, because notes created, signed or moved stay that way
// until the test changes them.
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");

class ProgressNotesServer : public TDemoServerTest
{
protected:
    // Sends the status letter for one side or both, with -1 standing for a side that is not
    // signing, and gives back the service's answer as text. The duration matters only where the
    // practice compares it with the service minutes.
    QString Sign(int ANote, int AProvider, int ACoProvider, const char *ALetter, int ADuration = 45)
    {
        return VarToStr(Client->CallFunc(Documentation, QStringLiteral("SignProgressNote"),
                                         {ANote, AProvider, ACoProvider, -1, QString::fromLatin1(ALetter), ADuration,
                                          QDateTime::currentDateTime()}));
    }
};

// The letters rank X below U below C, and the answer is the lower of the two sides once a
// co-provider has signed or saved.
TEST_F(ProgressNotesServer, TheOverallStatusIsTheLessCompleteSide)
{
    // reopening a signed note needs a practice that lets completed notes change
    Server.Exec(QStringLiteral("UPDATE KALMORA SET PROGRESSNOTE_READONLY_COMPLETED = 'N' WHERE ID = 1"));
    // The steps run on one note and build on each other, so their order matters. After the fourth
    // the provider stands at C and the co-provider at X, which gives X; the fifth lifts the
    // co-provider to U, giving U; the sixth gives C on both sides, and the last drops the provider
    // to X again.
    const struct
    {
        const char *What;
        int Provider, CoProvider;
        const char *Letter, *Expected;
    } steps[] = {
        {"provider signs alone", 221, -1, "C", "C"},
        {"provider reopens", 221, -1, "U", "U"},
        {"co-provider added, incomplete", -1, 222, "X", "X"},
        {"provider signs, the co-provider not yet", 221, -1, "C", "X"},
        {"co-provider completes unsigned", -1, 222, "U", "U"},
        {"co-provider signs", -1, 222, "C", "C"},
        {"provider reopens", 221, -1, "X", "X"},
    };
    for (const auto &s : steps)
        EXPECT_EQ(Sign(902, s.Provider, s.CoProvider, s.Letter), QString::fromLatin1(s.Expected)) << s.What;
    // The overall status is also stored on the note, so it must equal the answer of the last step.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NOTE_STATUS FROM PROGRESS_NOTE WHERE ID = 902")).toString(),
              QStringLiteral("X"));
    // A letter outside the three used above is an error, not an answer.
    EXPECT_THROW(Sign(902, 221, -1, "Q"), std::exception);
}

TEST_F(ProgressNotesServer, AForcedDurationMatchRefusesASignatureOfOtherServiceMinutes)
{
    Server.Exec(QStringLiteral("UPDATE KALMORA SET FORCE_DURATION_MATCH = 'Y' WHERE ID = 1"));
    // The note now has 30 service minutes, against which the durations below are measured.
    Server.Exec(QStringLiteral("INSERT INTO PROGRESSNOTE_SERVICE (PROGRESSNOTE_ID, DURATION) VALUES (902, 30)"));
    // 45 against 30 minutes does not match. The refusal comes back as the value "!" and not as an
    // exception, so a caller has to look at the answer.
    EXPECT_EQ(Sign(902, 221, -1, "C", 45), QStringLiteral("!"));
    // The refused signature must leave the provider's status where it was.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM PROGRESS_NOTE WHERE ID = 902")).toString(),
              QStringLiteral("U"));
    EXPECT_EQ(Sign(902, 221, -1, "U", 45), QStringLiteral("U")) << "only a signature is held to it";
    // The same signature passes once its duration equals the 30 minutes, which shows that the
    // mismatch alone was the reason for the refusal.
    EXPECT_EQ(Sign(902, 221, -1, "C", 30), QStringLiteral("C"));
}

TEST_F(ProgressNotesServer, TheGoalsCheckAndTheNoteLookups)
{
    const QDate week = QDate::currentDate().addDays(-7);
    // The sign of the answer carries the result: positive for the day seven days back, negative
    // for the day after it, so a neighbouring day does not count.
    EXPECT_GT(VarToInt(Client->CallFunc(Documentation, QStringLiteral("CheckTodayGoals"), {301, week})), 0);
    EXPECT_LT(VarToInt(Client->CallFunc(Documentation, QStringLiteral("CheckTodayGoals"), {301, week.addDays(1)})), 0);
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    EXPECT_TRUE(VarToBool(Client->CallFunc(lookup, QStringLiteral("ProgressNoteExists"), {902})));
    EXPECT_FALSE(VarToBool(Client->CallFunc(lookup, QStringLiteral("ProgressNoteExists"), {99999})));
    // With no further note to go to, the answer is -1 and not an error.
    EXPECT_EQ(VarToInt(Client->CallFunc(lookup, QStringLiteral("NextProgressNote"), {901, -1})), -1);
}

TEST_F(ProgressNotesServer, TheDictationHistoryAndTheAssistantsKey)
{
    // Note 901 covers the case without a dictation, where the text must come out empty.
    const struct
    {
        int Note;
        const char *Expected;
    } cases[] = {{902, "Pain down to four out of ten, sleeping better. Progress to bridging."}, {901, ""}};
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Documentation, QStringLiteral("PROGRESSNOTE_TRANSCRIPTS"),
                                                       {QStringLiteral("ProgressNoteID")}, {c.Note}));
        ASSERT_TRUE(ds);
        // toLatin1 turns each character back into one byte, as the packed data needs.
        // DecompressStream then works on this same buffer, and only its result is read as UTF-8.
        QByteArray history = ds->IsEmpty() ? QByteArray() : ds->FieldByName(QStringLiteral("TRANSCRIPTS"))->AsString().toLatin1();
        DecompressStream(history);
        EXPECT_EQ(QString::fromUtf8(history), QString::fromLatin1(c.Expected)) << c.Note;
    }
    std::unique_ptr<TDataSet> web(
        Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("WEB_SETTINGS"), QStringList(), QVariantList()));
    ASSERT_TRUE(web && !web->IsEmpty());
    // Only the presence of a value is checked, so the test does not depend on what it is.
    EXPECT_FALSE(web->FieldByName(QStringLiteral("APIKey"))->AsString().isEmpty());
}

TEST_F(ProgressNotesServer, ANewNoteKeepsItsProvidersKindAndAppointmentAndASecondOneThatDayIsRefused)
{
    const QDate today = QDate::currentDate();
    // The test needs some existing appointment, no matter which. An empty table would give NULL
    // and so 0, which the next line stops.
    const int appointment = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT")).toInt();
    ASSERT_GT(appointment, 0);
    // ACheck "Y" asks the service to look for a note of the same day first, "N" skips that; AKind
    // 1 makes an annotation and 0 an ordinary note.
    const auto create = [this, today, appointment](const char *ACheck, int AKind) {
        return VarToInt(Client->CallFunc(Documentation, QStringLiteral("CreateProgressNote"),
                                         {301, 221, 222, today, QString::fromLatin1(ACheck), AKind, appointment}));
    };
    const int note = create("Y", 1);
    // New IDs must come after the demo's notes, of which 905 is one, or the note could be taken
    // for an existing one.
    ASSERT_GT(note, 905);
    // One joined string checks five columns at once. Kind 1 has become ANNOTATION 'Y', and a note
    // nobody has signed starts at status X.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID || '/' || CO_PROVIDERID || '/' || ANNOTATION || '/' || "
                                           "APPOINTMENT_ID || '/' || NOTE_STATUS FROM PROGRESS_NOTE WHERE ID = ?"),
                            {note})
                  .toString(),
              QStringLiteral("221/222/Y/%1/X").arg(appointment));
    // The refusal is the negative value -2, so a caller must test the result before using it as a
    // note ID.
    EXPECT_EQ(create("Y", 0), -2) << "the provider has a note of the incident today";
    EXPECT_GT(create("N", 0), note) << "unless nobody asks";
    // Marks the whole day's notes of the incident as deleted, including the two made above, so
    // that the check has nothing left to find.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET DELETED = 'Y' WHERE INCIDENT_ID = 301 AND SERVICE_DATE = ?"),
                {today.toString(Qt::ISODate)});
    EXPECT_GT(create("Y", 0), note) << "deleted notes do not count";
}

// The clinician starts a note from two appointments of one client on one
// day: while the practice enables several daily notes the second makes its
// own, else she is given the day's note she already has. Her annotation is
// no daily note; outside the book a note is always new.
TEST_F(ProgressNotesServer, TheBookGivesTheDaysNoteUnlessThePracticeEnablesSeveralADay)
{
    // A fatal failure inside a helper ends only the helper. The wrapper makes it end this test as
    // well, so that nothing below runs without her session.
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    const QDate day = QDate::currentDate().addDays(3);
    // Two of Paul Anderson's appointments stand for the day's two visits.
    const QString client = QStringLiteral("(SELECT CLIENT_ID FROM INCIDENT WHERE ID = 301)");
    // The lowest and highest ID give two different appointments if the client has at least two;
    // with a single one they would be equal, and the ASSERT_NE below stops the test.
    const QVariantList appointments = {
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT WHERE CLIENT_ID = %1").arg(client)),
        Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT WHERE CLIENT_ID = %1").arg(client))};
    ASSERT_GT(appointments[0].toInt(), 0);
    ASSERT_NE(appointments[0], appointments[1]);
    const auto create = [&](int AKind, const QVariant &AAppointment) {
        return VarToInt(Client->CallFunc(Documentation, QStringLiteral("CreateProgressNote"),
                                         {301, 221, -1, day, QStringLiteral("N"), AKind, AAppointment}));
    };
    // Deleted notes are counted as well, so the test compares the number before and after a call
    // and does not expect a fixed total.
    const auto notes = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE SERVICE_DATE = ?"),
                             {day.toString(Qt::ISODate)})
            .toInt();
    };
    // A null Setting stores SQL NULL in the column, and a practice that never chose must behave
    // like one that chose "N".
    const struct
    {
        const char *Setting;
        bool Several;
    } cases[] = {{"Y", true}, {"N", false}, {nullptr, false}};
    for (const auto &c : cases) {
        const char *what = c.Setting ? c.Setting : "unset";
        // Clears the day before each case; otherwise a note from the previous case could be handed
        // back as the day's existing one.
        Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET DELETED = 'Y' WHERE SERVICE_DATE = ?"), {day.toString(Qt::ISODate)});
        Server.Exec(QStringLiteral("UPDATE KALMORA SET PROGRESSNOTE_APPOINTMENTBASED = ?"),
                    {c.Setting ? QVariant(QLatin1String(c.Setting)) : QVariant()});
        // The annotation is made first and on the same appointment. The ordinary note after it
        // must get a higher ID, which shows that the annotation was not handed back in its place.
        const int annotation = create(1, appointments[0]);
        ASSERT_GT(annotation, 0) << what;
        const int first = create(0, appointments[0]);
        ASSERT_GT(first, annotation) << what;
        const int before = notes();
        const int second = create(0, appointments[1]);
        ASSERT_GT(second, 0) << what;
        // With "Y" the second call gives a new ID and one more row; with "N" or no setting it
        // gives the first note's ID and the row count stays the same.
        EXPECT_EQ(second != first, c.Several) << what;
        EXPECT_EQ(notes(), before + (c.Several ? 1 : 0)) << what;
        // Appointment -1 means no appointment. The larger ID is taken because second may be the
        // same note as first, and the new one must lie above both.
        EXPECT_GT(create(0, -1), std::max(first, second)) << what << ": a note made outside the book";
    }
}

TEST_F(ProgressNotesServer, ANewNoteBringsForwardTheSectionsItsUserAsksFromTheIncidentsLastVisit)
{
    // Paul Anderson's last visit note with sections written is 903; a later
    // annotation is no visit's note, and the notes made here leave theirs empty.
    Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, SUBJECTIVE, "
                               "SUBJECTIVE_TEXT, ANNOTATION, DELETED) VALUES (990, 301, ?, 221, '{\\rtf1 Annotated}', "
                               "'Annotated', 'Y', 'N')"),
                {QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
    // Read before the cases run, as the text that a new note is expected to carry over from note
    // 903.
    const QVariant last = Server.Scalar(QStringLiteral("SELECT SUBJECTIVE FROM PROGRESS_NOTE WHERE ID = 903"));
    // An empty source would make a note that carried over nothing look right.
    ASSERT_FALSE(last.toString().isEmpty());
    // The clinician writes her own notes; her settings say what she brings forward.
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    const int user = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    // Makes sure that she has a settings row, because the UPDATE in the loop would otherwise
    // change nothing. A row already there is kept.
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {user});
    const struct
    {
        const char *What, *Subjective, *Objective;
        int Kind;
        bool Expected;
    } cases[] = {
        {"nothing brought forward", "N", "N", 0, false},
        {"the subjective brought forward, the empty objective not", "Y", "Y", 0, true},
        {"an annotation starts empty", "Y", "N", 1, false},
    };
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET BRINGFORWARD_SUBJECTIVE = ?, BRINGFORWARD_OBJECTIVE = ? WHERE "
                                   "USERID = ?"),
                    {QLatin1String(c.Subjective), QLatin1String(c.Objective), user});
        const int note = VarToInt(Client->CallFunc(Documentation, QStringLiteral("CreateProgressNote"),
                                                   {301, 221, -1, QDate::currentDate(), QStringLiteral("N"), c.Kind, -1}));
        ASSERT_GT(note, 0) << c.What;
        const QVariant subjective = Server.Scalar(QStringLiteral("SELECT SUBJECTIVE FROM PROGRESS_NOTE WHERE ID = ?"), {note});
        // Compared with the exact text of 903, so a copy of the newer annotation, whose text
        // differs, would fail here.
        EXPECT_EQ(subjective.toString(), c.Expected ? last.toString() : QString()) << c.What;
        EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT COALESCE(PLAN_NOTE, OBJECTIVE) FROM PROGRESS_NOTE WHERE ID = ?"),
                                  {note})
                        .toString()
                        .isEmpty())
            << c.What << ": only the sections asked for";
    }
}

TEST_F(ProgressNotesServer, TransferMovesNotesOnlyBetweenTheClientsOwnIncidents)
{
    const QString operation = QStringLiteral("SERVICE_OPERATION");
    // The answer is the number of notes moved, here 2 for the two IDs in the list.
    EXPECT_EQ(VarToInt(Client->CallFunc(operation, QStringLiteral("TransferProgressNote"), {300, QStringLiteral("901,902")})), 2);
    // GROUP_CONCAT has no fixed order here, but both notes should show 300, so the order makes no
    // difference.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(INCIDENT_ID) FROM PROGRESS_NOTE WHERE ID IN (901, 902)"))
                  .toString(),
              QStringLiteral("300,300"));
    // A well-formed request that may not move the note answers 0, while the malformed list in the
    // next call throws.
    EXPECT_EQ(VarToInt(Client->CallFunc(operation, QStringLiteral("TransferProgressNote"), {302, QStringLiteral("903")})), 0)
        << "another client's incident";
    EXPECT_THROW(Client->CallFunc(operation, QStringLiteral("TransferProgressNote"), {300, QStringLiteral("903;DROP")}),
                 std::exception);
}

// Moving notes asks the transfer right alone: a provider holding it moves a
// colleague's signed note, which he may not edit; without it nothing moves.
TEST_F(ProgressNotesServer, TheTransferRightMovesAColleaguesSignedNote)
{
    const QString operation = QStringLiteral("SERVICE_OPERATION");
    // Fixes what the test relies on: the note belongs to provider 221, is signed and lies in
    // incident 301. Otherwise the move below would prove nothing about a colleague's signed note.
    ASSERT_EQ(Server
                  .Scalar(QStringLiteral("SELECT PROVIDER_ID || '/' || STATUS_PRIMARY || '/' || INCIDENT_ID FROM "
                                         "PROGRESS_NOTE WHERE ID = 901"))
                  .toString(),
              QStringLiteral("221/C/301"));
    const auto move = [&] {
        return VarToInt(
            Client->CallFunc(operation, QStringLiteral("TransferProgressNote"), {300, QStringLiteral("901")}));
    };
    // Both users hold 10015 and only the second holds 21200, so the difference in outcome comes
    // from that one right. The user without it goes first, while the note is still in its old
    // incident.
    for (const auto &[name, rights] : {std::pair{"lister", std::initializer_list<int>{10015}},
                                       std::pair{"mover", std::initializer_list<int>{10015, 21200}}}) {
        const int user = SignInHolding(QString::fromLatin1(name), rights);
        // Ties the signed-in user to provider 225, so the note of provider 221 is a colleague's in
        // both cases.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 225 WHERE ID = ?"), {user});
        if (QLatin1String(name) == QLatin1String("lister"))
            EXPECT_THROW(move(), std::exception);
        else
            EXPECT_EQ(move(), 1);
    }
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM PROGRESS_NOTE WHERE ID = 901")).toInt(), 300);
}

TEST_F(ProgressNotesServer, ANotesBodyMapMarksAreAddedChangedAndRemoved)
{
    // An ID of 0 adds a mark and an existing ID changes that mark; the answer is the mark's ID.
    // Only the X ratio and the pain level vary here, while Y stays at 0.5.
    const auto set = [this](int AID, double AX, int APain) {
        return VarToInt(Client->CallFunc(Documentation, QStringLiteral("SetProgressNoteBodyMap"),
                                         {AID, 902, AX, 0.5, APain, QStringLiteral("Y"), QStringLiteral("N"),
                                          QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                                          QStringLiteral("Y"), 2, QStringLiteral("Tingling in the calf")}));
    };
    // Gives each mark as "x/pain/tingling", so the one added below reads "0.25/3/Y".
    const auto marks = [this](int ANote) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Documentation, QStringLiteral("PROGRESSNOTE_BODYMAP"),
                                                       {QStringLiteral("ProgressNoteID")}, {ANote}));
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName(QStringLiteral("COORD_X"))->AsString() + QLatin1Char('/')
                        + ds->FieldByName(QStringLiteral("PAIN_LEVEL"))->AsString() + QLatin1Char('/')
                        + ds->FieldByName(QStringLiteral("SYMPTOM_TINGLING"))->AsString();
        return rows;
    };
    EXPECT_EQ(marks(901).size(), 1) << "the demo's mark";
    const int id = set(0, 0.25, 3);
    ASSERT_GT(id, 0);
    EXPECT_EQ(marks(902), QStringList{QStringLiteral("0.25/3/Y")});
    // A change must answer the same ID and, as the next line shows, must replace the mark instead
    // of adding a second one.
    EXPECT_EQ(set(id, 0.5, 7), id);
    EXPECT_EQ(marks(902), QStringList{QStringLiteral("0.5/7/Y")});
    // Only X is -1 in this call and Y is still 0.5, which is enough to remove the mark. The answer
    // is then 0 and no longer an ID.
    EXPECT_EQ(set(id, -1, 7), 0) << "ratios of -1 remove the mark";
    EXPECT_TRUE(marks(902).isEmpty());
    EXPECT_EQ(marks(901).size(), 1) << "another note's marks stay";
}

TEST_F(ProgressNotesServer, TheLastNotesAreOneSectionOfTheIncidentsOtherNotesNewestFirst)
{
    // Gives each row as "ID|plain text|flag", where the flag is 1 if the formatted text starts as
    // RTF and 0 if not. "903||1" is thus a note with formatted text but no plain text.
    const auto last = [this](const char *ASection, int ACurrent) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Documentation, QStringLiteral("LAST_NOTES"),
            {QStringLiteral("IncidentID"), QStringLiteral("SOAP"), QStringLiteral("CurrentNoteID"), QStringLiteral("UserID")},
            {301, QString::fromLatin1(ASection), ACurrent, 1}));
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName(QStringLiteral("PROGRESSNOTE_ID"))->AsString() + QLatin1Char('|')
                        + ds->FieldByName(QStringLiteral("SOAP_TEXT"))->AsString() + QLatin1Char('|')
                        + QString::number(ds->FieldByName(QStringLiteral("SOAP_NOTE"))->AsString().startsWith(
                            QStringLiteral("{\\rtf")));
        return rows;
    };
    // 903 keeps no plain text; 905 is deleted.
    EXPECT_EQ(last("S", 903), (QStringList{QStringLiteral("902|Pain down to 4/10, sleeping better.|1"),
                                           QStringLiteral("901|Lower back pain 6/10 after lifting boxes.|1")}));
    // The section letter is accepted in lower case too, and with 901 current the list starts at
    // 903.
    EXPECT_EQ(last("p", 901), (QStringList{QStringLiteral("903||1"), QStringLiteral("902|Progress to bridging.|1")}));
    // Notes without this section are still listed, with an empty text and flag 0.
    EXPECT_EQ(last("O", 901), (QStringList{QStringLiteral("903||0"), QStringLiteral("902||0")}));
    // The setting belongs to user 1, the UserID that the lambda passes. It cuts the same list from
    // two rows to one.
    Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET SHOW_LASTPROGRESSNOTE_NUMBER = 1 WHERE USERID = 1"));
    EXPECT_EQ(last("S", 903).size(), 1) << "as many as the user's setting asks";
    EXPECT_THROW(last("X", 901), std::exception);
}

TEST_F(ProgressNotesServer, ThePrintedNotesOfAPayorAreThoseOfTheIncidentsItCovers)
{
    // Asks for the last 30 days without a particular queue and with "*" as the status, so the
    // payor is the only condition that varies between the calls.
    const auto notes = [this](int APayor) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("ProgressNoteID"),
            {QStringLiteral("NotesQueueID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
             QStringLiteral("StatusCode"), QStringLiteral("PayorID")},
            {-1, QDate::currentDate().addDays(-30), QDate::currentDate(), QStringLiteral("*"), APayor}));
        QStringList ids;
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ds->FieldByName(QStringLiteral("NOTE_ID"))->AsString();
        return ids;
    };
    // The whole list is compared, so the order of the notes counts as well.
    EXPECT_EQ(notes(251), (QStringList{QStringLiteral("901"), QStringLiteral("902"), QStringLiteral("903")}));
    EXPECT_TRUE(notes(253).isEmpty());
    // Payor -1 stands for no choice of payor: note 904, which is not in the list of payor 251, now
    // appears.
    EXPECT_TRUE(notes(-1).contains(QStringLiteral("904")));
}

// A portal PDF and a document's file are both kept in DOC_STORAGE, a document's
// under the document's own ID: whichever comes first, the second gets an ID
// no kept file has.
TEST_F(ProgressNotesServer, PortalFilesAndDocumentsNeverShareAStorageID)
{
    const auto next = [this](const char *ASequence) {
        return VarToInt(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                         {QString::fromLatin1(ASequence), 1}));
    };
    // Taking a number from a sequence stores nothing, so the test adds the row itself to make the
    // ID one that a kept file has.
    const auto store = [this](int AID) {
        Server.Exec(QStringLiteral("INSERT INTO DOC_STORAGE (ID, DOC_DATE) VALUES (?, DATE('now'))"), {AID});
    };
    // A practice of a thousand documents and no portal file yet (the demo's
    // published note withdrawn).
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STORAGE_ID = NULL WHERE STORAGE_ID = 9041"));
    Server.Exec(QStringLiteral("DELETE FROM DOC_STORAGE WHERE ID = 9041"));
    Server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 1000 WHERE NAME = 'SEQ_DOCUMENT'"));
    // The portal file takes its ID first, and it is stored before the document asks for one.
    const int portal = next("SEQ_STORAGE");
    store(portal);
    const int document = next("SEQ_DOCUMENT");
    EXPECT_NE(document, portal);
    // Looked up in the table too, so the document's ID must be free of any kept file and not only
    // differ from the portal's.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {document}).toInt(), 0);
    store(document);
    // Now the document's ID is the one in use, and the storage sequence has to go past it.
    const int second = next("SEQ_STORAGE");
    EXPECT_GT(second, document) << "and the other way round";
}

TEST_F(ProgressNotesServer, APrintedNoteGetsTheGoalsAndScoresOfItsDaysSheetsAndItsBodyChart)
{
    // Returns one field of the report's rows in their order, so each part of the printed note can
    // be compared as a simple list.
    const auto rows = [this](const char *AFunction, const QStringList &ANames, const QVariantList &AValues,
                             const char *AField) {
        std::unique_ptr<TDataSet> ds(
            Client->OpenQuery(QStringLiteral("SERVICE_REPORT"), QString::fromLatin1(AFunction), ANames, AValues));
        QStringList values;
        for (ds->First(); !ds->Eof(); ds->Next())
            values << ds->FieldByName(QString::fromLatin1(AField))->AsString();
        return values;
    };
    const QStringList goalParams{QStringLiteral("NoteIDs"), QStringLiteral("NoMetGoals"), QStringLiteral("TodayGoalsOnly")};
    // Note 902 was written on the day of the demo goal sheet.
    const QStringList goals = rows("ProgressNoteGoals", goalParams, {QStringLiteral("901,902"), QStringLiteral("N"),
                                                                     QStringLiteral("N")}, "GOAL_DESCRIPTION");
    // The expected number is worked out from the tables, by the same incident and service date as
    // note 902 and without deleted goals, so the test does not depend on how many goals the demo
    // has.
    const int sheet = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL G JOIN INCIDENT_GOAL_HEADER H ON "
                                                   "H.ID = G.INCIDENTGOALHEADER_ID JOIN PROGRESS_NOTE N ON N.ID = 902 AND "
                                                   "H.INCIDENT_ID = N.INCIDENT_ID AND H.SERVICE_DATE = N.SERVICE_DATE WHERE "
                                                   "COALESCE(G.DELETED, 'N') <> 'Y'"))
                          .toInt();
    // Without any goal the comparisons below would hold for an empty report, and sheet - 1 would
    // be negative.
    ASSERT_GT(sheet, 0);
    EXPECT_EQ(goals.size(), sheet);
    EXPECT_TRUE(rows("ProgressNoteGoals", goalParams, {QStringLiteral("0"), QStringLiteral("N"), QStringLiteral("N")},
                     "GOAL_DESCRIPTION")
                    .isEmpty())
        << "goals not asked for";
    // Marks the goal with the lowest ID as met. The check that follows expects exactly one goal
    // fewer, say 2 of 3, so none of the sheet's goals may have been met before.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET MET = 'Y' WHERE ID = (SELECT MIN(G.ID) FROM INCIDENT_GOAL G "
                               "JOIN INCIDENT_GOAL_HEADER H ON H.ID = G.INCIDENTGOALHEADER_ID JOIN PROGRESS_NOTE N ON "
                               "N.ID = 902 AND H.INCIDENT_ID = N.INCIDENT_ID AND H.SERVICE_DATE = N.SERVICE_DATE)"));
    EXPECT_EQ(rows("ProgressNoteGoals", goalParams, {QStringLiteral("902"), QStringLiteral("Y"), QStringLiteral("N")},
                   "GOAL_DESCRIPTION")
                  .size(),
              sheet - 1)
        << "without the goals met";
    // The report for a single note includes met goals when NoMetGoals is "N". It must therefore
    // equal the list read before the goal was met, in the same order.
    EXPECT_EQ(rows("TreatmentNoteGoals", {QStringLiteral("NoteID"), QStringLiteral("NoMetGoals"),
                                          QStringLiteral("TodayGoalsOnly")},
                   {902, QStringLiteral("N"), QStringLiteral("N")}, "GOAL_DESCRIPTION"),
              goals);

    // A test sheet on the day of note 903.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TEST_HEADER (ID, INCIDENT_ID, SERVICE_DATE, DELETED) SELECT 9931, "
                               "INCIDENT_ID, SERVICE_DATE, 'N' FROM PROGRESS_NOTE WHERE ID = 903"));
    // Which functional test is used does not matter, so the lowest ID is taken; the score 42 is
    // what the report must show.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TEST (INCIDENTTESTHEADER_ID, FUNCTIONALTEST_ID, SCORE, DELETED) "
                               "SELECT 9931, MIN(ID), 42, 'N' FROM FUNCTIONAL_TEST"));
    EXPECT_EQ(rows("ProgressNoteTestResults", {QStringLiteral("NoteIDs")}, {QStringLiteral("903")}, "SCORE"),
              QStringList{QStringLiteral("42")});
    // As with the goals, the list "0" names no note and must bring no scores.
    EXPECT_TRUE(rows("ProgressNoteTestResults", {QStringLiteral("NoteIDs")}, {QStringLiteral("0")}, "SCORE").isEmpty());
    EXPECT_EQ(rows("ProgressNoteBodyChart", {QStringLiteral("NoteID")}, {901}, "SYMPTOM_DESCRIPTION"),
              QStringList{QStringLiteral("Sharp pain when bending forward")});
}

} // namespace ProgressNotesServerTestLocal
