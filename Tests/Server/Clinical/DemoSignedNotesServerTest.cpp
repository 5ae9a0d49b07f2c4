// The demo practice as shipped keeps a completed and signed progress note as
// it was signed: its own clinician cannot turn it back to incomplete, through
// the status call or a save of the note's row, and the row stays as signed.
#include "../ServerFixture.h"

#include "Variants.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace DemoSignedNotesServerTestLocal {

// Signs in the demo clinician against the demo database and tries to undo a signed note by two
// routes, each of which must leave the row unchanged. Call sends a documentation function under
// her token, while Row reads the status columns straight from the database, so the outcome does
// not rest on the service's own answer. The test first makes sure that a completed note of hers
// exists, takes its row as the reference, and then compares that reference after each refused
// attempt.
class DemoSignedNotes : public TDemoSignedInTest
{
protected:
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("cadams"), QStringLiteral("Claire#2026")}};
    }

    TSOAReply Call(const char *AFunc, const QVariantList &AArgs)
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_DOCUMENTATION");
        r.Func = QLatin1String(AFunc);
        r.Token = Tokens.value(QStringLiteral("cadams"));
        r.Args = AArgs;
        return Pool.Call(r);
    }
    QString Row(int ANote)
    {
        // In SQL, joining NULL to text gives NULL, so without the COALESCE calls one unset column
        // would blank the whole reference string.
        return VarToStr(Server.Scalar(QStringLiteral("SELECT COALESCE(STATUS_PRIMARY, '') || '|' || COALESCE(NOTE_STATUS, "
                                                     "'') || '|' || COALESCE(COMMENTS, '') FROM PROGRESS_NOTE WHERE ID = ?"),
                                      {ANote}));
    }
};

} // namespace DemoSignedNotesServerTestLocal

using namespace DemoSignedNotesServerTestLocal;

TEST_F(DemoSignedNotes, TheDemoKeepsASignedNoteSignedEvenForItsOwnClinician)
{
    EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT PROGRESSNOTE_READONLY_COMPLETED FROM KALMORA WHERE ID = 1"))),
              QStringLiteral("Y"));
    const int provider =
        Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    ASSERT_GT(provider, 0);
    const QString hers = QStringLiteral("SELECT MIN(ID) FROM PROGRESS_NOTE WHERE PROVIDER_ID = ? AND COALESCE(DELETED, "
                                        "'N') <> 'Y'%1");
    // MIN over no rows is NULL, which toInt turns into 0, so zero means she has no completed note
    // yet. The %1 takes the extra status condition, or nothing in the fallback.
    int note = Server.Scalar(hers.arg(QStringLiteral(" AND STATUS_PRIMARY = 'C'")), {provider}).toInt();
    if (note <= 0) {
        // She signs one of her own notes first.
        note = Server.Scalar(hers.arg(QString()), {provider}).toInt();
        ASSERT_GT(note, 0);
        const TSOAReply sign = Call("SignProgressNote", {note, provider, -1, -1, QStringLiteral("C"), 45,
                                                         QDateTime::currentDateTime()});
        ASSERT_TRUE(sign.Ok) << sign.ErrorText.toStdString();
    }
    ASSERT_TRUE(Row(note).startsWith(QLatin1String("C|"))) << Row(note).toStdString();
    // Taken before the first attempt, since both later comparisons need the untouched row.
    const QString signedRow = Row(note);

    const TSOAReply unsign = Call("SignProgressNote", {note, provider, -1, -1, QStringLiteral("X"), 45,
                                                       QDateTime::currentDateTime()});
    EXPECT_FALSE(unsign.Ok && VarToStr(unsign.Value) == QLatin1String("X")) << VarToStr(unsign.Value).toStdString();
    // The wording is checked too, so that a failure for some unrelated reason does not pass as the
    // refusal.
    EXPECT_TRUE(unsign.ErrorText.contains(QLatin1String("read-only"))) << unsign.ErrorText.toStdString();
    EXPECT_EQ(Row(note), signedRow);

    // The ID is given the same value twice, while the status goes from C to X: the same reopening,
    // this time as a row change.
    const TSOAReply save = Pool.Call(SaveChange(Tokens.value(QStringLiteral("cadams")), "SERVICE_DOCUMENTATION",
                                                "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE", "ID",
                                                {{"ID", note, note}, {"STATUS_PRIMARY", QStringLiteral("C"), QStringLiteral("X")}},
                                                usModified));
    EXPECT_FALSE(save.Ok);
    EXPECT_EQ(Row(note), signedRow);
}
