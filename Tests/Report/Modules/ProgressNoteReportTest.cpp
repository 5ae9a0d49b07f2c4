// The daily note reports against a scripted server: how given notes and
// criteria become batches (and the work queue is always released), the
// queries and flags of one batch, and the saved options.
#include "../ReportJobSupport.h"

#include "Exceptions.h"
#include "Modules/Clinical/Report.ProgressNote.h"

#include <gtest/gtest.h>

namespace ProgressNoteReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Batch rows as the server answers them.
std::function<TDataSet *()> Batches(const QList<QStringList> &ARows)
{
    // The rows are captured by value, because the returned function runs later, when the list
    // passed in may be gone. It builds a new table each time it is called.
    return [ARows] { return TScriptedResources::Table({QStringLiteral("NOTE_ID"), QStringLiteral("NOTE_IDS")}, ARows); };
}

// Keeps the order of the calls, so comparing the list proves that the queue is opened before the
// note query and closed after it.
QStringList CallNames(const TScriptedResources &R)
{
    QStringList names;
    for (const auto &c : R.Calls)
        names << c.Func;
    return names;
}

// Finds a parameter by name in the last call of a function and returns the argument at the same
// position as text, so 55 is compared as "55". The two marker texts replace a null pointer or a
// bad index and tell in the failure message which of them was missing.
QString Arg(const TScriptedResources &R, const char *AFunc, const char *AParam)
{
    const auto *call = R.Last(QLatin1String(AFunc));
    if (!call)
        return QStringLiteral("<no call>");
    const qsizetype i = call->Params.indexOf(QLatin1String(AParam));
    return i < 0 ? QStringLiteral("<no param>") : call->Args.value(i).toString();
}

} // namespace ProgressNoteReportTestLocal

using namespace ProgressNoteReportTestLocal;

TEST(ProgressNoteReport, GivenNotesAndCriteriaBecomeBatches)
{
    struct
    {
        // Each case gives the notes, then the batches and server calls expected. An empty Calls
        // list means that no server call is allowed, and the three ID texts after it are then
        // unused.
        const char *What;
        QStringList Given;
        bool Compact, Fails;
        QStringList Expected, Calls;
        const char *QueueID, *ActionID, *UserID;
    } cases[] = {
        {"one note", {"901"}, false, false, {"901"}, {}, "", "", ""},
        {"two notes", {"901", "902"}, false, false, {"902", "901"}, {"BeginQueue", "ProgressNoteID", "EndQueue"}, "55", "-1", "-1"},
        {"failing query", {"901", "902"}, false, true, {}, {"BeginQueue", "ProgressNoteID", "EndQueue"}, "55", "-1", "-1"},
        {"compact", {"901", "902"}, true, false, {"901,902", "903"}, {"BeginQueue", "ProgressNoteID", "EndQueue"}, "55", "-1", "-1"},
        {"criteria", {}, false, false, {"902", "901"}, {"ProgressNoteID"}, "-1", "30181", "7"},
    };
    // Resources and report are new for each case, so the call list starts empty and holds only
    // what this BeforePrepare asked.
    for (const auto &c : cases) {
        TScriptedResources R;
        R.Session().UserID = 7;
        // The queue ID answered here must come back twice: as NotesQueueID in the query and as the
        // argument of EndQueue.
        R.Answers.insert(QStringLiteral("BeginQueue"), 55);
        // One answer serves both forms. The normal form takes NOTE_ID and gets 902 and 901, the
        // server's order and not the given one; the compact form takes NOTE_IDS and gets "901,902"
        // and "903". The failing case throws while the queue is open.
        R.DataSets.insert(QStringLiteral("ProgressNoteID"),
                          c.Fails ? std::function<TDataSet *()>([]() -> TDataSet * { throw Exception(QStringLiteral("lost")); })
                                  : Batches({{"902", "901,902"}, {"901", "903"}}));
        TKalmoraProgressNoteReport report;
        report.SetResources(&R);
        report.ProgressNotes = c.Given;
        report.CompactVersion = c.Compact;
        // A failed query does not make BeforePrepare return false: the expected outcome is true
        // with no batches, and EndQueue is still called.
        EXPECT_TRUE(report.BeforePrepare()) << c.What;
        // ProgressNotes is both input and output: the given notes are replaced by one entry per
        // batch, which PrepareDatasets later picks by index.
        EXPECT_EQ(report.ProgressNotes, c.Expected) << c.What;
        EXPECT_EQ(report.BatchCount(), c.Expected.size()) << c.What;
        EXPECT_EQ(CallNames(R), c.Calls) << c.What;
        // A single given note is already its own batch and needs no query, so there are no
        // parameters to look at.
        if (c.Calls.isEmpty())
            continue;
        EXPECT_EQ(Arg(R, "ProgressNoteID", "NotesQueueID"), QLatin1String(c.QueueID)) << c.What;
        // Notes and criteria exclude each other in the query. With given notes the queue ID is 55
        // and action and user are -1; with criteria the queue is -1 and they are 30181 and the
        // session's user 7.
        EXPECT_EQ(Arg(R, "ProgressNoteID", "ActionID"), QLatin1String(c.ActionID)) << c.What;
        EXPECT_EQ(Arg(R, "ProgressNoteID", "UserID"), QLatin1String(c.UserID)) << c.What;
        EXPECT_EQ(Arg(R, "ProgressNoteID", "IsCompact"), c.Compact ? QStringLiteral("Y") : QStringLiteral("N")) << c.What;
        EXPECT_EQ(Arg(R, "ProgressNoteID", "IsVelmara"), QStringLiteral("N")) << c.What;
        // The criteria case opens no queue, so there is nothing to release and this check applies
        // only where EndQueue was called.
        if (const auto *end = R.Last(QStringLiteral("EndQueue"))) {
            EXPECT_EQ(end->Args, QVariantList{55}) << c.What;
        }
    }
    // The treatment note groups by provider when asked and never compacts.
    TScriptedResources R;
    R.DataSets.insert(QStringLiteral("ProgressNoteID"), Batches({{"901", ""}}));
    // Edition 1 turns the IsVelmara parameter to "Y"; the cases above leave the edition alone and
    // expect "N".
    R.GlobalSettings()->SetEdition(1);
    TKalmoraTreatmentNoteReport treatment;
    treatment.SetResources(&R);
    treatment.GroupNotesByProvider = true;
    EXPECT_TRUE(treatment.BeforePrepare());
    EXPECT_EQ(Arg(R, "ProgressNoteID", "IsVelmara"), QStringLiteral("Y")) << "the special edition";
    EXPECT_EQ(Arg(R, "ProgressNoteID", "GroupNotesByProvider"), QStringLiteral("Y"));
    EXPECT_EQ(Arg(R, "ProgressNoteID", "IsCompact"), QStringLiteral("N"));
    EXPECT_EQ(Arg(R, "ProgressNoteID", "DisplayOrder"), QStringLiteral("1"));
}

TEST(ProgressNoteReport, OneBatchsQueriesAndFlags)
{
    // The service type decides both the query value and the visible section: an empty type is sent
    // as "N", and only Y, P and D show the services.
    const struct
    {
        const char *Service;
        bool Shown;
    } services[] = {{"", false}, {"N", false}, {"Y", true}, {"P", true}, {"D", true}};
    for (const auto &s : services) {
        TScriptedResources R;
        TKalmoraProgressNoteReport report;
        report.SetResources(&R);
        // Batch entries are texts, so one that is no number must still give a usable ID: "abc"
        // goes to the ProgressNote query as 0.
        report.ProgressNotes = {QStringLiteral("abc")};
        report.ServiceType = QLatin1String(s.Service);
        ASSERT_TRUE(report.PrepareDatasets(0));
        EXPECT_EQ(report.FindParam(QStringLiteral("ShowServicesPerformed"))->Value.toBool(), s.Shown) << s.Service;
        EXPECT_EQ(Arg(R, "ProgressNoteServices", "ServiceType"), *s.Service ? QLatin1String(s.Service) : QLatin1String("N"));
        EXPECT_EQ(Arg(R, "ProgressNote", "NoteID"), QStringLiteral("0")) << "a batch that is no number";
    }

    // Normal form without goals asks for "0"; its title is the note's.
    TScriptedResources R;
    TKalmoraProgressNoteReport report;
    report.SetResources(&R);
    report.ProgressNotes = {QStringLiteral("901")};
    // Set once and left on for the compact run further down, so the "N" expected there comes from
    // the compact form and not from a cleared switch.
    report.PrintBodyChart = true;
    ASSERT_TRUE(report.PrepareDatasets(0));
    EXPECT_EQ(Arg(R, "ProgressNoteGoals", "NoteIDs"), QStringLiteral("0"));
    EXPECT_EQ(Arg(R, "NoteReportTitleInfo", "NoteID"), QStringLiteral("901"));
    EXPECT_EQ(Arg(R, "ProgressNote", "ShowBodyChart"), QStringLiteral("Y"));
    EXPECT_EQ(Arg(R, "ProgressNoteBodyChart", "NoteID"), QStringLiteral("901"));
    EXPECT_FALSE(report.FindParam(QStringLiteral("RemoveSpaceLines"))->Value.toBool());

    // Compact: the batch's notes everywhere, no body chart, the location's title.
    R.Calls.clear();
    // The same report changes its form here. The recorded calls were cleared first, since Arg and
    // CountOf would otherwise find those of the normal form.
    report.CompactVersion = true;
    // One list entry is one batch, even when it holds several notes, so index 0 covers both 901
    // and 902.
    report.ProgressNotes = {QStringLiteral("901,902")};
    ASSERT_TRUE(report.PrepareDatasets(0));
    EXPECT_EQ(Arg(R, "ProgressNoteGoals", "NoteIDs"), QStringLiteral("901,902"));
    EXPECT_EQ(Arg(R, "CompactProgressNote", "NoteIDs"), QStringLiteral("901,902"));
    EXPECT_EQ(Arg(R, "ProgressNote", "ShowBodyChart"), QStringLiteral("N"));
    EXPECT_TRUE(report.FindParam(QStringLiteral("RemoveSpaceLines"))->Value.toBool());
    // The compact form may cover several notes, so it asks for no title by note; the count is zero
    // only because the calls were cleared.
    EXPECT_EQ(R.CountOf(QStringLiteral("NoteReportTitleInfo")), 0);
    EXPECT_GE(R.CountOf(QStringLiteral("ReportTitleInfo")), 2) << "the base's and the compact form's own";

    // The treatment note never shows the body chart.
    R.Calls.clear();
    TKalmoraTreatmentNoteReport treatment;
    treatment.SetResources(&R);
    treatment.ProgressNotes = {QStringLiteral("901")};
    ASSERT_TRUE(treatment.PrepareDatasets(0));
    EXPECT_EQ(Arg(R, "ProgressNote", "ShowBodyChart"), QStringLiteral("N"));
    // The treatment note has its own goals query, which takes the single NoteID instead of the
    // NoteIDs list.
    EXPECT_EQ(Arg(R, "TreatmentNoteGoals", "NoteID"), QStringLiteral("901"));
    EXPECT_EQ(Arg(R, "ProgressNoteCaption", "IsCompactVersion"), QStringLiteral("N"));
}

TEST(ProgressNoteReport, SavedOptionsInTheirOrder)
{
    TScriptedResources R;
    TKalmoraProgressNoteReport progress;
    progress.SetResources(&R);
    // Options are saved from reports that were never prepared, so the texts depend on the default
    // values and on the report type alone.
    progress.SaveOptions();
    TKalmoraTreatmentNoteReport treatment;
    treatment.SetResources(&R);
    treatment.SaveOptions();
    // Stops the test before the two entries are indexed, which would be out of range if a save had
    // been lost.
    ASSERT_EQ(R.SavedOptions.size(), 2);
    const QString first = R.SavedOptions[0], second = R.SavedOptions[1];
    // The saved text begins with the action number 30181, the one the criteria query sends, and
    // the report name, each closed by a bar.
    EXPECT_TRUE(first.startsWith(QStringLiteral("30181|ProgressNote|"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("name=\"ProgressNote\"><reporttype"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("groupnotesbyprovider")));
    // The order of the elements matters, not just their presence: groupnotesbyprovider must follow
    // noincidentinfo directly. Each report leaves out the element that belongs to the other, as
    // the negative checks show.
    EXPECT_TRUE(second.contains(QStringLiteral("</noincidentinfo><groupnotesbyprovider"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("reporttype")));
}
