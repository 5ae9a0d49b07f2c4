// The client progress notes list against the development server and Paul
// Anderson's demo notes (incident 301: 901 signed, 902 unsigned, 903
// incomplete, 905 deleted; Susan Baker's 904 is published): filters, new
// notes with their answers, opening, delete and restore, transfer and the
// Portal cell.
#include "../../Support/ClientEndToEnd.h"

#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "Clinical/KalmoraProgressNoteDateDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "StringList.h"
#include "Variants.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the progress note list as a signed-in user and checks each step twice over: in what the
// grid and the boxes show, and in what the server's tables hold. SetUp starts an in-memory server
// and signs in, after which a test opens the list for client 101, acts through the form's boxes
// and actions, and reads the rows back. The grid's dataset has one cursor that the helpers move
// too, so a test must locate its row again before reading a field. Questions and dialogs are
// answered by flags and callbacks set before the action that raises them. The clinician's variant
// replaces the sign-in to run one case with and without a right.
class ProgressNoteListEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        FAdmin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        // A fatal failure inside SignIn returns from SignIn alone; the macro makes SetUp stop as
        // well, before a test goes on without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }

    // Names and values are paired by position. Zero is the ID behind "All Incidents" and "All
    // Providers", yet with incident 0 the form chooses one itself, as the first test shows with
    // 301.
    TKalmoraClientActivityByProgressNoteModuleForm *OpenList(int AIncident = 0, int AProvider = 0)
    {
        return ShowScreen<TKalmoraClientActivityByProgressNoteModuleForm>(
            QStringLiteral("M_0_I"),
            {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"), QStringLiteral("Status")},
            {101, AIncident, AProvider, QStringLiteral("*")});
    }

    // Keeps the dataset's order, so comparing with {903, 902, 901} checks the sorting too. The
    // walk leaves the cursor past the last row.
    static QList<int> ListedIDs(TKalmoraClientActivityByProgressNoteModuleForm *AForm)
    {
        QList<int> ids;
        TDataSet *ds = AForm->dsGrid->DataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }

    QString Hint() const { return Res->BalloonHint()->Hint(); }
    // Asks the server directly, past the form's dataset, so it tells what was really saved and not
    // what the grid shows.
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }

    int FAdmin = 0;
};

} // namespace

TEST_F(ProgressNoteListEndToEnd, OpensOnTheLastIncidentWithItsNotesAndFollowsTheFilters)
{
    auto *form = OpenList();
    ASSERT_TRUE(form);
    QString caption;
    int image = -1;
    // Option 0 fills the caption as "name=client ID"; option 3, further down, takes a choice of
    // that form and switches the client.
    form->ModuleOptions(0, caption, image);
    EXPECT_EQ(caption, QStringLiteral("Anderson, Paul=101"));
    // "All Incidents" plus at least the two incidents used below, 300 and 301.
    ASSERT_GE(form->cbxIncident->count(), 3);
    EXPECT_EQ(form->cbxIncident->itemText(0), QStringLiteral("All Incidents"));
    EXPECT_EQ(form->cbxIncident->itemData(0).toInt(), 0);
    EXPECT_EQ(form->cbxIncident->currentData().toInt(), 301);
    EXPECT_EQ(form->cbxProvider->itemText(0), QStringLiteral("All Providers"));
    EXPECT_EQ(ListedIDs(form), (QList<int>{903, 902, 901}));
    SaveShot(form, "client-progress-notes", QSize(1100, 420));
    EXPECT_EQ(TKalmoraClientActivityByProgressNoteModuleForm::StatusWord(QStringLiteral("U")),
              QStringLiteral("Complete Unsigned"));

    // Status letters and the deleted notes.
    const struct
    {
        const char *Status;
        QList<int> IDs;
        const char *Delete;
    } filters[] = {{"C", {901}, "Delete progress note(s)"},
                   {"X", {903}, "Delete progress note(s)"},
                   {"#", {905}, "Restore progress note(s)"},
                   {"*", {903, 902, 901}, "Delete progress note(s)"}};
    // The "*" row comes last because the steps after the loop start from the full list. It also
    // shows that "*" leaves out the deleted 905, which "#" alone brings up.
    for (const auto &f : filters) {
        Choose(form->cbxStatus, QString::fromLatin1(f.Status));
        EXPECT_EQ(ListedIDs(form), f.IDs) << f.Status;
        EXPECT_EQ(form->actDeleteRecords->Caption(), QString::fromLatin1(f.Delete)) << f.Status;
        // The enabled state is worked out anew by hand here, so that the check sees the status
        // just chosen and not the one of the round before.
        form->actNewNote->Update();
        EXPECT_EQ(form->actNewNote->Enabled(), QLatin1String(f.Status) != QLatin1String("#")) << f.Status;
    }

    // With no provider chosen, another incident brings its primary provider;
    // a chosen provider stays.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = 222 WHERE ID = 300"));
    Choose(form->cbxIncident, 300);
    EXPECT_EQ(form->cbxProvider->currentData().toInt(), 222);
    // Incident 300 has no note of provider 222, so the provider brought along has narrowed the
    // list as well as changed the box.
    EXPECT_TRUE(ListedIDs(form).isEmpty());
    Choose(form->cbxProvider, 221);
    Choose(form->cbxIncident, 0);
    EXPECT_EQ(form->cbxProvider->currentData().toInt(), 221);
    EXPECT_EQ(ListedIDs(form), (QList<int>{903, 902, 901}));

    // Another client chosen on the caption bar: Susan Baker's one incident
    // has no "All Incidents"; her note is on the portal.
    Choose(form->cbxProvider, 0);
    // The provider was cleared first, so that 221, left from Paul's list, cannot narrow Susan's.
    QString choice = QStringLiteral("Susan Baker=102");
    form->ModuleOptions(3, choice, image);
    EXPECT_EQ(form->cbxIncident->count(), 1);
    EXPECT_EQ(ListedIDs(form), QList<int>{904});
    EXPECT_EQ(form->dsGrid->DataSet()->FieldByName(QStringLiteral("CLIENT_PORTAL"))->AsString(), QStringLiteral("Y"));
}

TEST_F(ProgressNoteListEndToEnd, DeletesAndRestoresAfterTheirQuestions)
{
    auto *form = OpenList();
    ASSERT_TRUE(form);
    // False answers the coming question with no. Execute still returns true then: it tells that
    // the action ran, not that a note was deleted.
    Res->AnswerQuestions = false;
    form->Selections()->Add(QStringLiteral("903"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("Are you sure you want to delete the activities and goals?")));
    // Emptied so that the next count of shown messages does not include this question.
    Res->Shown.clear();
    // A note never deleted may hold NULL here, which counts as "N".
    EXPECT_EQ(Stored(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM PROGRESS_NOTE WHERE ID = 903")).toString(), QStringLiteral("N"));

    Res->AnswerQuestions = true;
    form->Selections()->Add(QStringLiteral("903"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM PROGRESS_NOTE WHERE ID = 903")).toString(), QStringLiteral("Y"));
    EXPECT_FALSE(ListedIDs(form).contains(903));

    Choose(form->cbxStatus, QStringLiteral("#"));
    EXPECT_EQ(ListedIDs(form), (QList<int>{905, 903}));
    Res->AnswerQuestions = false;
    form->Selections()->Add(QStringLiteral("905"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("Are you sure you want to restore the progress note(s)?")));
    Res->Shown.clear();
    Res->AnswerQuestions = true;
    // 905 is not flagged again after the refusal, yet it is the one restored, while 903 on the
    // same list stays deleted.
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    EXPECT_EQ(Stored(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM PROGRESS_NOTE WHERE ID = 905")).toString(), QStringLiteral("N"));
    EXPECT_EQ(ListedIDs(form), (QList<int>{903}));
    // A flag left behind would let the next delete or restore reach a note no longer on the list.
    EXPECT_EQ(form->Selections()->Count(), 0);
}

TEST_F(ProgressNoteListEndToEnd, NewNoteAnswersAndTheDateDialog)
{
    Res->GlobalSettings()->SetRecordViewLog(true);
    auto *form = OpenList(301, 221);
    ASSERT_TRUE(form);
    // Holds form by reference because the test opens the list anew and reassigns it; a copy would
    // keep pointing at the first form. The assertion inside ends only the lambda, not the test.
    const auto newNote = [&form] {
        form->actNewNote->Update();
        ASSERT_TRUE(form->actNewNote->Enabled());
        form->actNewNote->OnExecute(form->actNewNote);
    };
    // Counts the notes of incident 301 and provider 221 on one day, leaving out deleted ones; NULL
    // counts as not deleted.
    const auto notesOf = [this](const QDate &ADay) {
        return Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE INCIDENT_ID = 301 AND PROVIDER_ID = 221 AND "
                                     "SERVICE_DATE = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                      {ADay.toString(Qt::ISODate)})
            .toInt();
    };
    const QDate today = QDate::currentDate();

    // The first note of the day is made and opened, the log says "added".
    newNote();
    ASSERT_EQ(notesOf(today), 1);
    // The highest ID is taken for the note just made, as nothing else adds notes in between.
    const int first = Stored(QStringLiteral("SELECT MAX(ID) FROM PROGRESS_NOTE")).toInt();
    EXPECT_TRUE(Manager->ActiveModule()->Form()->inherits("TKalmoraProgressNoteModuleForm"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT ACTION FROM DOCUMENT_VIEW_LOG WHERE PROGRESSNOTE_ID = ?"), {first}).toInt(), 1);

    // A second one the same day asks for another date and provider; OK refuses what is missing.
    form = OpenList(301, 221);
    ASSERT_TRUE(form);
    QStringList warnings, offered;
    // Stands in for running the dialog: the providers come as "name=ID", the answer goes back
    // through ADate and AProvider, and true means OK. It writes to warnings and offered by
    // reference, so it must not outlive this test.
    form->RunDateDialog = [&](TKalmoraProgressNoteDateDialogForm &D, const TStringList &AProviders, QDateTime &ADate,
                              int &AProvider) {
        for (int i = 0; i < AProviders.Count(); ++i)
            offered << AProviders.Names(i);
        D.cbxProviders->clear();
        for (int i = 0; i < AProviders.Count(); ++i)
            D.cbxProviders->addItem(AProviders.Names(i), AProviders.ValueFromIndex(i).toInt());
        // Each press of OK lacks just one thing, first the date with provider 221 chosen, then the
        // provider with a date set, so each warning has a single cause.
        D.edtServiceDate->SetAsValue(QString());
        D.cbxProviders->setCurrentIndex(D.cbxProviders->findData(221));
        D.btnOKClick();
        warnings << D.LastWarning;
        D.edtServiceDate->SetAsDate(today.addDays(-1));
        D.cbxProviders->setCurrentIndex(-1);
        D.btnOKClick();
        warnings << D.LastWarning;
        // The answer is given here directly and not taken from the boxes, where the provider is
        // still unchosen.
        ADate = today.addDays(-1).startOfDay();
        AProvider = 221;
        return true;
    };
    newNote();
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Service date is missing."), QStringLiteral("Provider is missing.")}));
    // That entry is a filter of the list, with ID 0, and no provider a note could belong to.
    EXPECT_FALSE(offered.contains(QStringLiteral("All Providers")));
    // Today keeps its one note and the second lands on yesterday, so the day chosen in the dialog
    // was used.
    EXPECT_EQ(notesOf(today), 1);
    EXPECT_EQ(notesOf(today.addDays(-1)), 1);

    // Cancelled: nothing more.
    form = OpenList(301, 221);
    ASSERT_TRUE(form);
    form->RunDateDialog = [](TKalmoraProgressNoteDateDialogForm &, const TStringList &, QDateTime &, int &) { return false; };
    newNote();
    EXPECT_EQ(notesOf(today), 1);
    EXPECT_EQ(Manager->ActiveModule()->Form(), form);
}

TEST_F(ProgressNoteListEndToEnd, NewNoteRefusalsAreHintsAtTheirBoxes)
{
    auto *form = OpenList();
    ASSERT_TRUE(form);
    // Compared again at the end, to show that none of the three refusals added a row.
    const int before = Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE")).toInt();
    Choose(form->cbxIncident, 0);
    form->NewProgressNote();
    EXPECT_EQ(Hint(), QStringLiteral("Incident is missing."));

    // With a primary provider, choosing incident 300 would fill the empty provider box and the
    // refusal would not be reached.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = NULL WHERE ID = 300"));
    Choose(form->cbxProvider, 0);
    Choose(form->cbxIncident, 300);
    form->NewProgressNote();
    EXPECT_EQ(Hint(), QStringLiteral("Progress note provider is missing."));

    // Another provider's note, without the right to other providers' notes.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 222 WHERE ID = ?"), {FAdmin});
    // No user is named, so the right is taken from every user and role that has a row for it,
    // whichever of them admin draws it from.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 21502"));
    Choose(form->cbxIncident, 301);
    Choose(form->cbxProvider, 221);
    form->NewProgressNote();
    EXPECT_EQ(Hint(), QStringLiteral("You are not allow to create/modify daily notes for other providers."));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE")).toInt(), before);
}

TEST_F(ProgressNoteListEndToEnd, OpeningANoteLogsItAsViewed)
{
    Res->GlobalSettings()->SetRecordViewLog(true);
    auto *form = OpenList();
    ASSERT_TRUE(form);
    TDataSet *ds = form->dsGrid->DataSet();
    // Nothing is flagged here; the note to open is the dataset's current row.
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 902));
    form->grdList->setFocus();
    form->actEditNote->Update();
    ASSERT_TRUE(form->actEditNote->Enabled());
    form->actEditNote->OnExecute(form->actEditNote);
    EXPECT_TRUE(Manager->ActiveModule()->Form()->inherits("TKalmoraProgressNoteModuleForm"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT ACTION FROM DOCUMENT_VIEW_LOG WHERE PROGRESSNOTE_ID = 902")).toInt(), 0);
}

// The demo clinician whose notes Paul Anderson's are, with or without the
// right on the note editor (the parameter).
class DeletedNotesAsClinician : public ProgressNoteListEndToEnd, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The fixture's own SetUp is not called, as it would sign in as admin. The right is
        // changed before SignIn, so the session starts with it, and on the role's ID, since the
        // clinician's rights are kept under her role.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.Exec(
            QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = ? WHERE ACTION_ID = 10016 AND USER_ID = "
                           "(SELECT ROLE_ID FROM KALMORA_USERS WHERE NAME = 'cadams')"),
            {GetParam() ? QStringLiteral("Y") : QStringLiteral("N")});
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1, true));
    }
};

// On the list of deleted notes a double click opens the note, as on every
// other status: the clinician sees what it holds before restoring it.
// Without the right on the note editor it opens nothing.
TEST_P(DeletedNotesAsClinician, ADoubleClickOpensADeletedNoteWithTheEditorsRight)
{
    auto *form = OpenList();
    ASSERT_TRUE(form);
    Choose(form->cbxStatus, QStringLiteral("#"));
    ASSERT_EQ(ListedIDs(form), QList<int>{905});
    // 905 is the only row, so row 0 is the deleted note. The point is sent to the viewport, the
    // widget that receives a scroll area's mouse events.
    const QPoint at = form->grdList->GetCellRect(form->colDate->Index(), 0).center();
    QTest::mouseDClick(form->grdList->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    TKCustomModule *active = Manager->ActiveModule();
    ASSERT_TRUE(active);
    // Comparing with the parameter checks both runs: with the right the note's screen must be
    // active, without it any other must be.
    EXPECT_EQ(active->ClassType()->ModuleName() == QLatin1String("M_0_J"), GetParam());
    if (GetParam())
        EXPECT_EQ(VarToInt(active->GetContexts(QStringLiteral("ProgressNoteID"))), 905);
}

INSTANTIATE_TEST_SUITE_P(EditorsRight, DeletedNotesAsClinician, ::testing::Bool());

TEST_F(ProgressNoteListEndToEnd, TransferMovesFlaggedNotesAndThePortalCellOnlyFollowsTheDialog)
{
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID) VALUES "
                               "(391, 101, 'Hip pain', ?, 221)"),
                {QDate::currentDate().toString(Qt::ISODate)});
    // Incident 301 is asked for by ID, so the test does not depend on which incident the form
    // would pick now that 391, dated today, exists.
    auto *form = OpenList(301, 0);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->TransferProgressNoteOrDocuments({-1}).toBool()) << "nothing flagged";
    form->Selections()->Add(QStringLiteral("902"));
    EXPECT_TRUE(form->TransferProgressNoteOrDocuments({-1}).toBool());
    // The transfer offers one action per incident, with the incident's ID as its data; 391 is
    // looked up by that and not by its caption.
    TCustomActionList *actions = form->ModuleActions(90001, nullptr);
    ASSERT_TRUE(actions);
    TCustomAction *hip = nullptr;
    for (TCustomAction *a : actions->List())
        if (a->data().toInt() == 391)
            hip = a;
    ASSERT_TRUE(hip);
    ASSERT_TRUE(hip->Execute());
    EXPECT_EQ(Stored(QStringLiteral("SELECT INCIDENT_ID FROM PROGRESS_NOTE WHERE ID = 902")).toInt(), 391);
    // 902 drops out because the list is still filtered to 301.
    EXPECT_EQ(ListedIDs(form), (QList<int>{903, 901}));

    // The Portal cell flips only when the dialog says the server changed, and sends nothing itself.
    QList<int> toggled;
    // Captured by reference, so the same callback first reports no change and then, once this is
    // set, a change.
    bool answer = false;
    form->RunPortalToggle = [&](int ANote, int) {
        toggled << ANote;
        return answer;
    };
    TDataSet *ds = form->dsGrid->DataSet();
    const auto portalOf = [ds](int ANote) {
        ds->Locate(QStringLiteral("ID"), ANote);
        return ds->FieldByName(QStringLiteral("CLIENT_PORTAL"))->AsString();
    };
    // The position in the listed order serves as the grid row: with {903, 901} listed, 901 is row
    // 1.
    const int row901 = ListedIDs(form).indexOf(901);
    form->ToggleClientPortal(row901);
    EXPECT_EQ(portalOf(901), QStringLiteral("N"));
    answer = true;
    form->ToggleClientPortal(row901);
    EXPECT_EQ(portalOf(901), QStringLiteral("Y"));
    // The dialog was asked both times, even though only the second answer changed the cell.
    EXPECT_EQ(toggled, (QList<int>{901, 901}));
    // The flipped cell must not count as an edit to save. The callback changed nothing on the
    // server, so "N" there proves that the form did not send the "Y" it shows.
    form->ApplyChanges();
    EXPECT_FALSE(form->IsModified());
    EXPECT_EQ(Stored(QStringLiteral("SELECT COALESCE(CLIENT_PORTAL, 'N') FROM PROGRESS_NOTE WHERE ID = 901")).toString(),
              QStringLiteral("N"));
}
