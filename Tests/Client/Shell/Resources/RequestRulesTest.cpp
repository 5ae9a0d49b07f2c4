// Error kinds of server texts, the scheduling-conflict text, and the retry
// rules of the request API driven through a scripted call.
#include "ResourcesTestSupport.h"
#include "SOASocket.h"

#include "Exceptions.h"
#include "DisplayFormatCases.h"

#include <QLocale>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// One row of the parse table: Text goes in, and Kind and Message are what ParseServerError must
// leave in its two output strings. An empty Kind means that no kind was recognized, and the
// message is then the text as it came.
struct TParseCase
{
    const char *Text;
    const char *Kind;
    const char *Message;
};

// The first line decides. If it begins with "exception" in either case, the second line, trimmed
// and in capitals, is the kind and the third the message. If it is exactly "deadlock" or the
// concurrent-update text, the kind is "deadlock" in small letters and the next line is the
// message. So "deadlock here" has no kind, and a DEADLOCK read from a second line stays distinct
// from the retried "deadlock".
TEST(ParseServerError, SortsTextsByFirstLine)
{
    // The rows mix \n, \r\n and a lone \r because each of them ends a line. When the message line
    // is absent, the whole text takes its place, so the user is not left with an empty message.
    const TParseCase cases[] = {
        {"Exception\nEXCEPTION_MIN_DURATION\nToo short", "EXCEPTION_MIN_DURATION", "Too short"},
        {"exception: server\r\n  exception_room  \r\n  Room busy  \r\nmore", "EXCEPTION_ROOM", "Room busy"},
        {"Exception\nEXCEPTION_MIN_DURATION", "EXCEPTION_MIN_DURATION", "Exception\nEXCEPTION_MIN_DURATION"},
        {"Exception\n   \nwhatever", "", "Exception\n   \nwhatever"},
        {"Exception", "", "Exception"},
        {"DEADLOCK\r\n lock conflict on no wait transaction \r\n", "deadlock", "lock conflict on no wait transaction"},
        {"update conflicts with concurrent update\rtry again", "deadlock", "try again"},
        {"EXCEPTION\ndeadlock\nbusy", "DEADLOCK", "busy"},
        {"deadlock here", "", "deadlock here"},
        {"", "", ""},
    };
    for (const TParseCase &c : cases) {
        // Both strings are new for each row, so a result can't be left over from the row before.
        QString message, kind;
        ParseServerError(QString::fromUtf8(c.Text), message, kind);
        EXPECT_EQ(kind, QString::fromUtf8(c.Kind)) << c.Text;
        EXPECT_EQ(message, QString::fromUtf8(c.Message)) << c.Text;
    }
}

TEST(ScheduleConflictMessage, NamesTheSlotForAvailabilityKinds)
{
    // Times are given as minutes from midnight and a length: 600 is 10:00 AM and 600 + 45 = 645 is
    // 10:45 AM. The leading blank joins the slot to the message.
    const QString slot = QStringLiteral(" from 10:00 AM to 10:45 AM");
    EXPECT_EQ(ScheduleConflictMessage(EKalmoraException(QStringLiteral("Exception\nEXCEPTION_ROOMNOTAVAILABLE\nRoom 2 is busy")),
                                      600, 45),
              QStringLiteral("Room 2 is busy") + slot);
    EXPECT_TRUE(ScheduleConflictMessage(
                    EKalmoraException(QStringLiteral("Exception\nEXCEPTION_PROVIDERNOTAVAILABLE\nOff")), 600, 45)
                    .endsWith(slot));
    // A kind that has nothing to do with availability gives its message line alone, without the
    // slot.
    EXPECT_EQ(ScheduleConflictMessage(EKalmoraException(QStringLiteral("Exception\nEXCEPTION_MIN_DURATION\nToo short")),
                                      600, 45),
              QStringLiteral("Too short"));
    // This kind also ends in NOTAVAILABLE, yet the text comes back whole with all three lines. A
    // match on the ending alone would break this case.
    const QString other = QStringLiteral("Exception\nEXCEPTION_FEEISNOTAVAILABLE\nNo fee");
    EXPECT_EQ(ScheduleConflictMessage(EKalmoraException(other), 600, 45), other);
    // In the program's time format, wrapping at midnight.
    DisplayFormatCases::TDisplaySettingsScope scope(DisplayFormatCases::DayFirst24Hour());
    // 1410 is 23 * 60 + 30, so the slot starts at 23:30. Its end, 1410 + 45 = 1455, passes 1440 by
    // 15 minutes and reads 00:15.
    EXPECT_EQ(ScheduleConflictMessage(EKalmoraException(QStringLiteral("Exception\nEXCEPTION_ROOMNOTAVAILABLE\nBusy")),
                                      1410, 45),
              QStringLiteral("Busy from 23:30 to 00:15"));
}

// Runs scripted calls through CallWithRetry. Calls counts the attempts, while R keeps the dialogs
// and pauses between them, so a test can check how often the request was sent and what happened in
// between.
class RetryTest : public ::testing::Test
{
protected:
    TTestResources R;
    int Calls = 0;

    // A call that fails with the texts given, one per attempt, then succeeds:
    // as the connection fails, or with a code as the server answers.
    std::function<void()> Failing(QStringList texts, int code = 0)
    {
        return [this, texts, code] {
            ++Calls;
            // Calls is raised first, so attempt 1 takes text 0; with two texts the third attempt
            // succeeds. The position comes from the shared counter, so a test that scripts a
            // second call must set Calls back to 0.
            if (Calls <= texts.size()) {
                // The exception type matters as much as the text: a transport error without a kind
                // leads to the Retry question, while the same text as an ESOAError is treated as
                // the server's refusal.
                if (code == 0)
                    throw ESOATransportError(texts.at(Calls - 1));
                throw ESOAError(texts.at(Calls - 1), code);
            }
        };
    }
    // The service and function names given here come back in the title of the question, as
    // "(SERVICE_SCHEDULE.BookAppointment)".
    void Run(const std::function<void()> &call)
    {
        R.CallWithRetry(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("BookAppointment"), {1, 2}, call);
    }
};

TEST_F(RetryTest, DeadlockIsTriedFiveTimesWithFourPausesThenAsked)
{
    R.SetVersion(QStringLiteral("3.0.0.1"));
    R.Answers = {mrCancel};
    // Six failures for five tries: a sixth attempt would fail too, so the count of five shows that
    // the limit ended the loop and not a success.
    const QStringList fails(6, QStringLiteral("deadlock\r\nlock conflict"));
    EXPECT_THROW(Run(Failing(fails)), EAbort);
    EXPECT_EQ(Calls, 5);
    // Pauses lie between attempts only, in milliseconds. None follows the fifth failure, because
    // the question comes at once.
    EXPECT_EQ(R.Pauses, (std::vector<int>{1000, 1000, 1000, 1000}));
    ASSERT_EQ(R.Shown.size(), 1u); // Abort leaves no further message
    const TShownDialog &d = R.Shown[0];
    EXPECT_EQ(d.Title, QStringLiteral("Kalmora V3.0.0.1 (SERVICE_SCHEDULE.BookAppointment)"));
    EXPECT_EQ(d.Instruction, QStringLiteral("System Error"));
    // The "deadlock" line serves as the kind and is dropped; only the message after it is shown,
    // with a line break added.
    EXPECT_EQ(d.Content, QStringLiteral("lock conflict\r\n"));
    EXPECT_EQ(d.CustomButtons, (QStringList{QStringLiteral("&Retry"), QStringLiteral("Abort")}));
    EXPECT_TRUE(d.CommonButtons.IsEmpty());
    EXPECT_EQ(d.Icon, tiError);
    EXPECT_EQ(d.DefaultButton, 1);
    EXPECT_EQ(d.MinFormWidth, 530);
}

TEST_F(RetryTest, RetryAfterDeadlockPausesAndAsksAgainAtOnce)
{
    // 100 is the answer of the Retry button. Retry does not start a new round of five silent
    // attempts: it buys one attempt, and the next failure asks again.
    R.Answers = {100, 100};
    // Five silent attempts, the question; the sixth fails and asks at once;
    // the seventh succeeds. Each Retry pauses before the next attempt.
    Run(Failing(QStringList(6, QStringLiteral("deadlock"))));
    EXPECT_EQ(Calls, 7);
    EXPECT_EQ(R.Shown.size(), 2u);
    // Four pauses between the five silent attempts, and one after each of the two Retry answers.
    EXPECT_EQ(R.Pauses.size(), 4u + 2u);
}

// A count of zero or less falls back to five attempts. The interval is in seconds and is turned
// into milliseconds, so 0.25 pauses 250; zero or less falls back to 1000. The 0.0005 row is above
// zero, so it keeps its own value and comes out as a pause of 0, not as the default.
TEST_F(RetryTest, DeadlockSettingsChangeAttemptsAndPause)
{
    struct TCase
    {
        int Count;
        double Interval;
        int ExpectedCalls;
        int ExpectedPause;
    };
    // A negative interval (stored by hand) pauses as none set, never practically for ever.
    for (const TCase &c : {TCase{1, 0.25, 1, 250}, TCase{0, 0, 5, 1000}, TCase{-3, 2.5, 5, 2500},
                           TCase{3, 0.0005, 3, 0}, TCase{2, -0.5, 2, 1000}}) {
        // Each row has its own module, so its pauses and dialogs start empty.
        TTestResources r;
        r.RetryCount = c.Count;
        r.RetryInterval = c.Interval;
        r.Answers = {mrCancel};
        int calls = 0;
        EXPECT_THROW(r.CallWithRetry(QStringLiteral("S"), QStringLiteral("F"), {},
                                     [&] {
                                         ++calls;
                                         throw ESOAError(QStringLiteral("Deadlock"));
                                     }),
                     EAbort);
        EXPECT_EQ(calls, c.ExpectedCalls) << c.Count;
        // There is one pause fewer than attempts. With a count of 1 the list is empty and the
        // first deadlock leads straight to the question.
        EXPECT_EQ(r.Pauses, std::vector<int>(size_t(c.ExpectedCalls - 1), c.ExpectedPause)) << c.Count;
        EXPECT_EQ(r.Shown.size(), 1u);
    }
}

// A kind other than deadlock is a business rule's answer, which the calling screen handles itself:
// one attempt, no question and no pause. The exception keeps the kind line because
// ScheduleConflictMessage, for one, parses the text again to choose its wording.
TEST_F(RetryTest, KindedErrorRaisesBusinessErrorWithWholeText)
{
    const QString text = QStringLiteral("Exception\nEXCEPTION_MIN_DURATION\nToo short");
    try {
        Run(Failing({text}));
        FAIL() << "no error";
    } catch (const EKalmoraException &e) {
        EXPECT_EQ(e.Message(), text);
    }
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(R.Shown.empty());
    EXPECT_TRUE(R.Pauses.empty());
}

// "deadlock here" only contains the word, so it has no kind and gets no silent attempts. Both
// failures ask at once, and unlike after a real deadlock the Retry answer is followed by no pause.
TEST_F(RetryTest, ErrorWithoutKindAsksAtOnceAndRetriesWithoutPause)
{
    R.Answers = {100, 100};
    Run(Failing({QStringLiteral("Connection lost"), QStringLiteral("deadlock here")}));
    EXPECT_EQ(Calls, 3);
    EXPECT_TRUE(R.Pauses.empty());
    ASSERT_EQ(R.Shown.size(), 2u);
    EXPECT_EQ(R.Shown[0].Content, QStringLiteral("Connection lost\r\n"));
    EXPECT_EQ(R.Shown[1].Content, QStringLiteral("deadlock here\r\n"));
}

// Sending again what the server refused brings the refusal back: the user
// reads it with OK alone and the call stops silently. Only a busy server is
// asked again.
TEST_F(RetryTest, ServerRefusalIsToldWithOKAloneUnlessTheServerWasBusy)
{
    R.SetVersion(QStringLiteral("3.0.0.1"));
    const QString refusal = QStringLiteral("You have no right to delete records of \"Payors\".");
    // Thrown here and not through Failing, which with code 0 would raise a transport error and so
    // bring the Retry question.
    EXPECT_THROW(Run([&] {
                     ++Calls;
                     throw ESOAError(refusal);
                 }),
                 EAbort);
    EXPECT_EQ(Calls, 1);
    ASSERT_EQ(R.Shown.size(), 1u);
    EXPECT_EQ(R.Shown[0].Title, QStringLiteral("Kalmora V3.0.0.1 (SERVICE_SCHEDULE.BookAppointment)"));
    EXPECT_EQ(R.Shown[0].Instruction, QStringLiteral("The request could not be completed."));
    EXPECT_EQ(R.Shown[0].Content, refusal + QStringLiteral("\r\n"));
    EXPECT_TRUE(R.Shown[0].CustomButtons.isEmpty());
    EXPECT_TRUE(R.Shown[0].CommonButtons.Contains(tcbOk));
    // The second half starts from an empty record and a zero count, so its numbers are its own.
    R.Shown.clear();
    Calls = 0;
    R.Answers = {100};
    Run([&] {
        if (++Calls == 1)
            throw ESOAError(QStringLiteral("Server busy"));
    });
    EXPECT_EQ(Calls, 2);
    ASSERT_EQ(R.Shown.size(), 1u);
    EXPECT_EQ(R.Shown[0].CustomButtons, (QStringList{QStringLiteral("&Retry"), QStringLiteral("Abort")}));
    // A refusal that reaches the report of unhandled errors reads the same way.
    R.RaiseException(EKalmoraException(refusal));
    // The earlier question is still in the record, so the report is read from its end.
    EXPECT_EQ(R.Shown.back().Instruction, QStringLiteral("The request could not be completed."));
    EXPECT_EQ(R.Shown.back().Content, refusal + QStringLiteral("\r\n"));
    EXPECT_TRUE(R.Shown.back().CustomButtons.isEmpty());
}

TEST_F(RetryTest, SessionGoneAndSilentAbortPassUnchanged)
{
    try {
        // The text alone would start the silent attempts; the session code is looked at first, so
        // the error passes through with its code and text kept.
        Run(Failing({QStringLiteral("deadlock")}, ESOAError::SessionGoneCode));
        FAIL() << "no error";
    } catch (const ESOAError &e) {
        EXPECT_EQ(e.ErrorCode(), -1);
        EXPECT_EQ(e.Message(), QStringLiteral("deadlock"));
    }
    EXPECT_THROW(Run([] { throw EAbort(QStringLiteral("stop")); }), EAbort);
    // Covers both calls above: neither the lost session nor the silent abort shows a dialog.
    EXPECT_TRUE(R.Shown.empty());
}

// Two waits are open when the call fails and the question closes one, leaving 1. Another wait
// makes it 2, and the error report then brings it down to 0 and removes the progress dialog.
TEST_F(RetryTest, QuestionClosesOneWaitLevelAndReportClosesAll)
{
    R.BeginWait(QStringLiteral("Saving..."));
    R.BeginWait(QStringLiteral("Inner"));
    R.Answers = {100};
    Run(Failing({QStringLiteral("timeout")}));
    EXPECT_EQ(R.WaitCount(), 1);
    R.BeginWait(QStringLiteral("Again"));
    R.SetVersion(QStringLiteral("3.0.0.1"));
    R.RaiseException(Exception(QStringLiteral("Boom")));
    EXPECT_EQ(R.WaitCount(), 0);
    EXPECT_EQ(R.ProgressDialog(), nullptr);
    const TShownDialog &d = R.Shown.back();
    EXPECT_EQ(d.Title, QStringLiteral("Kalmora V3.0.0.1"));
    EXPECT_EQ(d.Instruction, QStringLiteral("System Error"));
    EXPECT_EQ(d.Content, QStringLiteral("Boom\r\n"));
    EXPECT_TRUE(d.CommonButtons.Contains(tcbOk));
}

TEST_F(RetryTest, FailedResolveQuestionAnswersWithoutAborting)
{
    R.SetVersion(QStringLiteral("3.0.0.1"));
    R.Answers = {100, 101};
    // Retry gives the answer back as a result, 100 as true and 101 as false, where CallWithRetry
    // would raise EAbort. The caller decides what to do with the failed data.
    EXPECT_TRUE(R.Retry(Exception(QStringLiteral("Key violation")), QStringLiteral("SERVICE_CONTACT"), nullptr));
    EXPECT_FALSE(R.Retry(Exception(QStringLiteral("Key violation")), QStringLiteral("SERVICE_CONTACT"), nullptr));
    EXPECT_EQ(R.Shown[0].Title, QStringLiteral("Kalmora V3.0.0.1 (SERVICE_CONTACT)"));
    EXPECT_EQ(R.Shown[0].Instruction, QStringLiteral("System Error when resolving data."));
    EXPECT_EQ(R.Shown[0].Content, QStringLiteral("Key violation"));

    // Starts as true, so false afterwards can only have been written by the handler.
    bool retry = true;
    R.DataResolveQueryError(nullptr, QStringLiteral("worker failed"), retry);
    EXPECT_FALSE(retry);
    // This title leaves out the version even though one is set.
    EXPECT_EQ(R.Shown.back().Title, QStringLiteral("Kalmora"));
    EXPECT_EQ(R.Shown.back().Instruction, QStringLiteral("The request could not be completed."));
    EXPECT_EQ(R.Shown.back().Content, QStringLiteral("worker failed\r\n"));
}

TEST(RequestAPI, WithoutConnectionCallsAnswerNothing)
{
    // A module that was never started has its client but no connection: the
    // call fails without kind and the user is asked.
    TTestResources r;
    r.Answers = {mrCancel};
    EXPECT_THROW(r.CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Fees"), {}), EAbort);
    ASSERT_EQ(r.Shown.size(), 1u);
    // No version was set, so nothing follows the V.
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Kalmora V (SERVICE_LOOKUP.Fees)"));
    // The wording comes from the layer below, so only its presence is checked.
    EXPECT_FALSE(r.Shown[0].Content.trimmed().isEmpty());
}

}
