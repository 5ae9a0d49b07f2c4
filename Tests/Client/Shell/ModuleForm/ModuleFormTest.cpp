// The screen base: named datasets and their change marks, saving in name
// order with its hooks and failures, the read-only switch, selection lists,
// request routing through the module, the process-lock calls and what the
// user's settings say.
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Exceptions.h"
#include "FormControls/OrbelCheckBox.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "MemTable.h"
#include "StringList.h"

#include "ServerlessResources.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A resources object that records the server calls and answers from a script.
class TFakeResources : public TServerlessResources
{
public:
    // Gives the same Answer to every call until the test changes it; until one is set, that is an
    // invalid variant. LastArgs is overwritten by each call, so arguments must be checked before
    // the next request.
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        Calls << S + QLatin1Char('.') + F;
        LastArgs = Args;
        return Answer;
    }

    QStringList Calls;
    QVariantList LastArgs;
    QVariant Answer;
};

// A screen that sends its datasets itself and logs every hook.
class TLoggingForm : public TKalmoraModuleForm
{
public:
    using TKalmoraModuleForm::TKalmoraModuleForm;

    // An empty name asks about the save as a whole, any other name about that one dataset. The
    // hook only ever turns AAllow off, so without a refusal the caller's value stands. Names in
    // Refused must match in case.
    void BeforeApply(const QString &AName, bool &AAllow) override
    {
        Log << QStringLiteral("before:") + AName;
        if (AName.isEmpty() ? RefuseSave : Refused.contains(AName))
            AAllow = false;
    }
    // Fails the first Failures attempts at the dataset FailOn and then lets it through. The throw
    // comes before Sent and AHandled are touched, so Sent lists only what was really stored.
    void ApplyDataSet(const QString &AName, TDataSet *, bool &AHandled) override
    {
        if (AName == FailOn && Failures > 0) {
            --Failures;
            throw Exception(QStringLiteral("Exception\nEXCEPTION_SAVE\nThe server refused ") + AName);
        }
        Sent << AName;
        AHandled = true;
    }
    void AfterApply(const QString &AName, bool AAllowed) override
    {
        TKalmoraModuleForm::AfterApply(AName, AAllowed);
        Log << QStringLiteral("after:%1:%2").arg(AName, AAllowed ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    // Logs index, row, selected and key, with the flag as 1 or 0: key 7 added at index 0 for row 3
    // gives 0:3:1:7.
    void SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey) override
    {
        Selections << QStringLiteral("%1:%2:%3:%4").arg(AIndex).arg(ARow).arg(ASelected).arg(AKey);
    }

    QStringList Log, Sent, Selections;
    bool RefuseSave = false;
    QStringList Refused;
    QString FailOn;
    int Failures = 0;
};

// Returns an open, empty table that belongs to nobody yet; the form it is registered with takes it
// over and frees it.
TMemTable *NewTable()
{
    auto *t = new TMemTable;
    t->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 32);
    t->CreateDataSet();
    return t;
}

class ModuleForm : public ::testing::Test
{
protected:
    // Declared before Form, so the resources exist while the form is built and until it is
    // destroyed.
    TFakeResources Res;
    TLoggingForm Form;

    void Register(const QStringList &names)
    {
        for (const QString &n : names)
            Form.AddDataSet(n, NewTable());
    }
};

TEST_F(ModuleForm, SavesMarkedDataSetsInNameOrderWhateverTheOrderOfChanges)
{
    Register({QStringLiteral("Client.Incident"), QStringLiteral("Client.Detail"), QStringLiteral("Client.Contacts"),
              QStringLiteral("client.contact"), QStringLiteral("List.Fee")});
    // The marks come out of order, one in another case and one with an empty name. CLIENT.CONTACT
    // must find client.contact and not Client.Contacts, and the empty name must add nothing.
    Form.MarkChanged(QStringList{QStringLiteral("Client.Incident"), QStringLiteral("Client.Detail"),
                                 QStringLiteral("Client.Contacts"), QStringLiteral("CLIENT.CONTACT"), QString()});
    Form.Refused << QStringLiteral("Client.Contacts");

    EXPECT_TRUE(Form.ApplyChanges());
    // Sorting ignores case: by character code the lower-case client.contact would come last. Names
    // go out as they were registered, and List.Fee, which was never marked, is not sent.
    EXPECT_EQ(Form.Sent, (QStringList{QStringLiteral("client.contact"), QStringLiteral("Client.Detail"),
                                      QStringLiteral("Client.Incident")}));
    EXPECT_EQ(Form.Log.first(), QStringLiteral("before:"));
    EXPECT_EQ(Form.Log.last(), QStringLiteral("after::Y"));
    EXPECT_TRUE(Form.Log.contains(QStringLiteral("after:Client.Contacts:N")));
    // A refused dataset is not sent, and a completed save drops its mark too.
    EXPECT_FALSE(Form.IsModified());
    EXPECT_FALSE(Form.IsApplying());
}

TEST_F(ModuleForm, RefusedSaveSendsNothingAndKeepsEveryMark)
{
    Register({QStringLiteral("Client.Incident"), QStringLiteral("Client.Detail")});
    Form.MarkChanged(QStringLiteral("Client.Incident"));
    Form.MarkChanged(QStringLiteral("Client.Detail"));
    Form.RefuseSave = true;

    EXPECT_FALSE(Form.ApplyChanges());
    EXPECT_TRUE(Form.Sent.isEmpty());
    // Once the whole save is refused, no dataset is asked about on its own: just the two hooks
    // with the empty name run, the second reporting N.
    EXPECT_EQ(Form.Log, (QStringList{QStringLiteral("before:"), QStringLiteral("after::N")}));
    EXPECT_EQ(Form.ChangedDataSetNames(), (QStringList{QStringLiteral("Client.Detail"), QStringLiteral("Client.Incident")}));
}

TEST_F(ModuleForm, FailedSaveKeepsTheMarksOfWhatWasNotStoredAndTheNextSaveSendsThem)
{
    Register({QStringLiteral("A.One"), QStringLiteral("B.Two"), QStringLiteral("C.Three")});
    Form.MarkChanged(QStringList{QStringLiteral("C.Three"), QStringLiteral("B.Two"), QStringLiteral("A.One")});
    // B.Two is the middle one in name order, so the failure falls after one dataset is stored and
    // before another is reached.
    Form.FailOn = QStringLiteral("B.Two");
    Form.Failures = 1;

    EXPECT_THROW(Form.ApplyChanges(), Exception);
    EXPECT_EQ(Form.Sent, QStringList{QStringLiteral("A.One")});
    // The after hooks run even when the sending throws, and still say Y: the flag tells that the
    // save was allowed, not that it succeeded. C.Three has no entry because the exception ended
    // the loop before it.
    EXPECT_EQ(Form.Log, (QStringList{QStringLiteral("before:"), QStringLiteral("before:A.One"),
                                     QStringLiteral("after:A.One:Y"), QStringLiteral("before:B.Two"),
                                     QStringLiteral("after:B.Two:Y"), QStringLiteral("after::Y")}));
    EXPECT_EQ(Form.ChangedDataSetNames(), (QStringList{QStringLiteral("B.Two"), QStringLiteral("C.Three")}));
    // The applying state has to end on the way out of an exception too.
    EXPECT_FALSE(Form.IsApplying());

    // Failures has counted down to 0, so B.Two now goes through. Emptying Sent shows that A.One,
    // already stored, is not sent a second time.
    Form.Sent.clear();
    EXPECT_TRUE(Form.ApplyChanges());
    EXPECT_EQ(Form.Sent, (QStringList{QStringLiteral("B.Two"), QStringLiteral("C.Three")}));
    EXPECT_FALSE(Form.IsModified());
}

TEST_F(ModuleForm, SavingOneDataSetRunsTheSameHooks)
{
    Register({QStringLiteral("A.One"), QStringLiteral("B.Two")});
    Form.MarkChanged(QStringLiteral("B.Two"));
    EXPECT_FALSE(Form.ApplyDataSetChanges(QStringLiteral("A.One"))); // not pending
    Form.FailOn = QStringLiteral("B.Two");
    Form.Failures = 1;
    EXPECT_THROW(Form.ApplyDataSetChanges(QStringLiteral("B.Two")), Exception);
    EXPECT_TRUE(Form.IsModified(QStringLiteral("B.Two")));
    EXPECT_TRUE(Form.ApplyDataSetChanges(QStringLiteral("B.Two")));
    EXPECT_FALSE(Form.IsModified());
    // The log also holds the failed attempt, so only its end is compared. It ends with the
    // dataset's own hook, so no hook for a whole save follows.
    EXPECT_EQ(Form.Log.mid(Form.Log.size() - 2),
              (QStringList{QStringLiteral("before:B.Two"), QStringLiteral("after:B.Two:Y")}));
}

TEST_F(ModuleForm, PostsMarkTheirDataSetExceptWhileUpdating)
{
    TMemTable *t = NewTable();
    Form.AddDataSet(QStringLiteral("List.Fee"), t);

    Form.BeginUpdate();
    Form.BeginUpdate();
    // Stands for loading: a record posted between BeginUpdate and EndUpdate is not a user's
    // change.
    t->AppendRecord({1, QStringLiteral("loaded")});
    EXPECT_FALSE(Form.IsModified());
    Form.EndUpdate(); // one EndUpdate ends both

    t->AppendRecord({2, QStringLiteral("typed")});
    EXPECT_TRUE(Form.IsModified(QStringLiteral("list.fee")));
    // Drops the mark of the append, so that the mark found below can come only from the delete.
    Form.ClearChanges();
    t->First();
    t->Delete();
    EXPECT_TRUE(Form.IsModified(QStringLiteral("List.Fee")));

    // A name that was never registered gives null and leaves no mark behind.
    EXPECT_EQ(Form.MarkChanged(QStringLiteral("List.Unknown")), nullptr);
    EXPECT_FALSE(Form.IsModified(QStringLiteral("List.Unknown")));
}

TEST_F(ModuleForm, UndoingEveryEditOfASourceWithoutAutoCommitDropsItsMark)
{
    auto *source = new TKDataSource(&Form);
    TMemTable *t = NewTable();
    // Posted before the table is registered, so the row counts as loaded data and the form starts
    // without a mark.
    t->AppendRecord({1, QStringLiteral("Ann")});
    Form.AddDataSource(QStringLiteral("Client.Detail"), source, t);
    EXPECT_EQ(source->DataSetName(), QStringLiteral("Client.Detail"));
    EXPECT_EQ(Form.DataSetByName(QStringLiteral("Client.Detail")), t);

    source->SetChange(QStringLiteral("NAME"), QStringLiteral("Anne"), true);
    EXPECT_TRUE(Form.IsModified(QStringLiteral("Client.Detail")));
    // This was the source's only pending change, so nothing is left to save and the mark goes with
    // it.
    source->RemoveChange(QStringLiteral("NAME"));
    EXPECT_FALSE(Form.IsModified(QStringLiteral("Client.Detail")));

    // With AutoCommit any report of the source counts as a change.
    source->SetAutoCommit(true);
    source->SetChange(QStringLiteral("NAME"), QStringLiteral("Anne"), true);
    source->RemoveChange(QStringLiteral("NAME"));
    EXPECT_TRUE(Form.IsModified(QStringLiteral("Client.Detail")));
}

TEST_F(ModuleForm, RegisteringANameAgainFreesWhatItHeldButNeverTheSameDataSet)
{
    // A QPointer turns null when its object is destroyed, so the test can see the freeing without
    // touching freed memory.
    QPointer<TDataSet> first = NewTable();
    TMemTable *second = NewTable();
    Form.AddDataSet(QStringLiteral("List.Fee"), first);
    // The same table under the same name must not be taken for a replacement, or the form would
    // free the table it is about to keep.
    Form.AddDataSet(QStringLiteral("List.Fee"), first);
    EXPECT_FALSE(first.isNull());
    Form.MarkChanged(QStringLiteral("List.Fee"));

    // Names are matched without regard to case, so this replaces the entry List.Fee instead of
    // adding a second one.
    Form.AddDataSet(QStringLiteral("LIST.FEE"), second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Form.DataSetByName(QStringLiteral("List.Fee")), second);
    EXPECT_EQ(Form.DataSetNames().size(), 1);
    // The mark stays with the name and now stands for the new dataset.
    EXPECT_TRUE(Form.ApplyChanges());
    // The name sent is still List.Fee, not the spelling used in the second registration.
    EXPECT_EQ(Form.Sent, QStringList{QStringLiteral("List.Fee")});
}

TEST_F(ModuleForm, DestroyingTheFormFreesItsDataSets)
{
    QPointer<TDataSet> plain = NewTable();
    QPointer<TDataSet> bound = NewTable();
    {
        TKalmoraModuleForm form;
        form.AddDataSet(QStringLiteral("A.Plain"), plain);
        form.AddDataSource(QStringLiteral("B.Bound"), new TKDataSource(&form), bound);
        // A pending mark must not keep the dataset alive; leaving the block destroys the form
        // without saving.
        form.MarkChanged(QStringLiteral("A.Plain"));
    }
    EXPECT_TRUE(plain.isNull());
    EXPECT_TRUE(bound.isNull());
}

TEST_F(ModuleForm, ReadOnlySwitchCoversEditsButtonsAndChecks)
{
    auto *edit = new TKButtonEdit(&Form);
    auto *check = new TKCheckBox(&Form);
    auto *ok = new QPushButton(&Form);
    // The controls are found as children of the form and had to exist before this call. A push
    // button has no read-only state, so it is disabled instead.
    Form.SetReadOnly(true);
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_FALSE(edit->ButtonEnabled());
    EXPECT_TRUE(check->ReadOnly());
    EXPECT_FALSE(ok->isEnabled());
    Form.SetReadOnly(false);
    EXPECT_FALSE(edit->ReadOnly());
    EXPECT_TRUE(edit->ButtonEnabled());
    EXPECT_FALSE(check->ReadOnly());
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(ModuleForm, SelectionListsTellEveryChange)
{
    TStringList flags;
    // Sorting decides the reported positions: 7 goes in at index 0, then 5 also goes in at 0 and
    // pushes 7 to index 1, where it is later removed.
    flags.SetSorted(true);
    EXPECT_FALSE(Form.SetSelection(&flags, QString(), nullptr, true, 3));
    EXPECT_FALSE(Form.SetSelection(nullptr, QStringLiteral("7"), nullptr, true, 3));
    EXPECT_TRUE(Form.SetSelection(&flags, QStringLiteral("7"), nullptr, true, 3));
    EXPECT_TRUE(Form.SetSelection(&flags, QStringLiteral("5"), nullptr, true, 1));
    // True means that the list now stands as asked, not that it changed. This call and the one for
    // the absent 9 return true but report nothing, which leaves three entries for five accepted
    // calls.
    EXPECT_TRUE(Form.SetSelection(&flags, QStringLiteral("5"), nullptr, true, 1)); // already there
    EXPECT_TRUE(Form.SetSelection(&flags, QStringLiteral("7"), nullptr, false, 3));
    EXPECT_TRUE(Form.SetSelection(&flags, QStringLiteral("9"), nullptr, false, 4)); // absent
    EXPECT_EQ(Form.Selections, (QStringList{QStringLiteral("0:3:1:7"), QStringLiteral("0:1:1:5"),
                                            QStringLiteral("1:3:0:7")}));
    EXPECT_EQ(flags.ToQStringList(), QStringList{QStringLiteral("5")});
}

TEST_F(ModuleForm, RequestsWithoutAModuleGoToTheServerAndHostFunctionsReachNothing)
{
    Res.Answer = QStringLiteral("Bea Billing");
    EXPECT_EQ(Form.LockProcess(10016, 42), QStringLiteral("Bea Billing"));
    EXPECT_EQ(Res.Calls, QStringList{QStringLiteral("SERVICE_SECURITY.LockProcess")});
    ASSERT_EQ(Res.LastArgs.size(), 3);
    EXPECT_EQ(Res.LastArgs[0].toInt(), 10016);
    EXPECT_EQ(Res.LastArgs[1].toInt(), 42);
    // The third argument is the current time, taken during the call, so a few seconds of
    // difference are allowed.
    EXPECT_LE(qAbs(Res.LastArgs[2].toDateTime().secsTo(QDateTime::currentDateTime())), 5);

    Form.UnlockProcess(10016, 42);
    // Unlocking sends just the two numbers, without the third argument that locking and taking
    // over have.
    EXPECT_EQ(Res.LastArgs, (QVariantList{10016, 42}));
    Form.TakeoverProcess(10016, 42);
    EXPECT_EQ(Res.Calls.last(), QStringLiteral("SERVICE_SECURITY.TakeoverProcess"));
    EXPECT_EQ(Res.LastArgs.size(), 3);

    Res.Calls.clear();
    Form.SuspendAutoLogout();
    // An empty service name means a function of the host program. Without a module there is no way
    // to the host, so the result is invalid and the server must not be asked instead.
    EXPECT_FALSE(Form.CallFunc(QString(), QStringLiteral("ShowHotKeys"), {}).isValid());
    EXPECT_TRUE(Res.Calls.isEmpty());
}

TEST_F(ModuleForm, RequestsOfAModuleGoThroughItsManagerToTheHost)
{
    TKModuleManager manager;
    QStringList routed;
    // Takes the place of the host and receives both kinds of request: those with an empty service
    // name get true, those for the server an empty text, which LockProcess passes on as its
    // result.
    manager.OnModuleCallFunc = [&](TKModuleManager *, TKCustomModule *, const QString &S, const QString &F,
                                   const QVariantList &Args, QVariant &Result) {
        routed << S + QLatin1Char('.') + F + QLatin1Char('=') + Args.value(0).toString();
        Result = S.isEmpty() ? QVariant(true) : QVariant(QString());
    };
    auto *module = new TKalmoraModule(&manager);
    auto *form = new TLoggingForm(module);
    form->ResumeAutoLogout();
    EXPECT_EQ(form->LockProcess(11, 12), QString());
    EXPECT_EQ(routed, (QStringList{QStringLiteral(".AutoLogout=true"), QStringLiteral("SERVICE_SECURITY.LockProcess=11")}));
    // With a module, the manager's handler is the only way out; the resources object must not see
    // the request as well.
    EXPECT_TRUE(Res.Calls.isEmpty());

    module->SetContexts(QStringLiteral("LockedBy"), QStringLiteral("Bea Billing"));
    EXPECT_EQ(module->LockedBy(), QStringLiteral("Bea Billing"));
    // The form goes before its module, and both before the locals: the handler refers to routed,
    // which is destroyed ahead of manager.
    delete form;
    delete module;
}

TEST_F(ModuleForm, ChargesAndNotesAreExclusiveOnlyWhileTheUsersSettingsSaySo)
{
    TKalmoraUser *user = Res.User();
    EXPECT_FALSE(Form.ChargesAndNotesExclusive()); // nobody signed in: no settings
    user->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}});
    // Signing in alone is not enough: the setting starts out false and has to be turned on.
    EXPECT_FALSE(Form.ChargesAndNotesExclusive());
    user->Settings()->SetScheduleChargesAndDailyNotesExclusive(true);
    EXPECT_TRUE(Form.ChargesAndNotesExclusive());
    // The answer follows the signed-in user at each call, so it falls back to false as soon as the
    // settings are gone.
    user->Signout();
    EXPECT_FALSE(Form.ChargesAndNotesExclusive());
}

TEST_F(ModuleForm, RtfBecomesPlainText)
{
    // The paragraph mark becomes a carriage return and line feed. The blank after a control word
    // only ends that word, so neither line starts with one.
    EXPECT_EQ(Form.RtfToText(QStringLiteral("{\\rtf1\\ansi Hello\\par World}"), 300), QStringLiteral("Hello\r\nWorld"));
    EXPECT_EQ(Form.RtfToText(QString(), 300), QString());
}

} // namespace
