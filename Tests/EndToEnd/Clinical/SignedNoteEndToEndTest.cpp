// The demo's clinician signs a progress note and goes on working on the open
// screen: the signed status cannot be blanked by a key (nothing waits to be
// saved that the server would refuse). And an edit the server refuses never
// holds him on a screen: leaving it (closing, signing out, closing the
// window) asks whether to drop the edit, "No" stays with it, "Yes" drops it
// and leaves, nothing stored.
#include "ClientEndToEnd.h"
#include "EditorEndToEnd.h"

#include "Clinical/KalmoraProgressNoteModule.h"
#include "Editors/OrbelEdits.h"
#include "Records/KalmoraClientDetailModule.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <gtest/gtest.h>

namespace SignedNoteEndToEndTestLocal {

class SignedNoteEndToEnd : public TClientEndToEnd
{
protected:
    QStringList Asked;
    // The answer to "discard the changes?".
    bool Discard = false;

    void SetUp() override
    {
        (void)ModuleClassOf<TKalmoraProgressNoteModule>();
        (void)ModuleClassOf<TKalmoraClientDetailModule>();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
        // As the main window: a screen is left (closed, signed out, the
        // window closed) only when it lets go.
        Manager->OnChanging = [](TKModuleManager *, TKCustomModule *ASource, TKCustomModule *ATarget, bool &AAllow) {
            if (auto *form = ASource ? qobject_cast<TKalmoraEmbeddedModuleForm *>(ASource->Form()) : nullptr)
                AAllow = form->Changing(ASource, ATarget);
        };
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Content().trimmed();
            if (d.Content().contains(QLatin1String("certify")))
                return int(mrYes);
            if (d.Content().contains(QLatin1String("could not be saved")))
                return int(Discard ? mrYes : mrNo);
            Res->Shown << d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return int(mrCancel);
        };
    }
};

} // namespace SignedNoteEndToEndTestLocal

using namespace SignedNoteEndToEndTestLocal;

TEST_F(SignedNoteEndToEnd, ASignedStatusTakesNoKeyAndARefusedSaveLetsTheClinicianDiscardAndLeave)
{
    const int note = Server.Scalar(QStringLiteral("SELECT MIN(N.ID) FROM PROGRESS_NOTE N WHERE N.PROVIDER_ID = 221 AND "
                                                  "COALESCE(N.STATUS_PRIMARY, '') <> 'C' AND COALESCE(N.DELETED, 'N') <> 'Y'"))
                         .toInt();
    ASSERT_GT(note, 0) << "an unsigned note of the demo's clinician";
    const int client = Server.Scalar(QStringLiteral("SELECT I.CLIENT_ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = "
                                                    "N.INCIDENT_ID WHERE N.ID = ?"),
                                     {note})
                           .toInt();
    // The note is opened from the client list, which the screen goes back to.
    Manager->ShowModule(QStringLiteral("M_A_1"));
    ASSERT_TRUE(Manager->ActiveModule());
    auto *form = OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
        *Manager, QStringLiteral("M_0_J"), {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID")}, {note, client},
        [note](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == note; });
    ASSERT_TRUE(form);
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    const QString signedRow = RowImage(Server, QStringLiteral("PROGRESS_NOTE"), note);
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM PROGRESS_NOTE WHERE ID = ?"), {note}).toString(),
              QStringLiteral("C"));

    // Delete on the status box, as the mouse left the focus there.
    form->cbxPrimaryStatus->setFocus();
    QTest::keyClick(form->cbxPrimaryStatus, Qt::Key_Home);
    QTest::keyClick(form->cbxPrimaryStatus, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(form->cbxPrimaryStatus, Qt::Key_Delete);
    EXPECT_EQ(form->cbxPrimaryStatus->Text(), QStringLiteral("Complete Signed"));
    EXPECT_FALSE(form->IsModified()) << form->ChangedDataSetNames().join(u',').toStdString();
    EXPECT_TRUE(form->SendChanges());
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();

    // An edit the server refuses (his client's record, held by another
    // workstation), waiting on the screen he leaves next.
    Server.Exec(QStringLiteral("CREATE TRIGGER REFUSE_CONTACT BEFORE UPDATE ON CONTACT BEGIN SELECT RAISE(ABORT, "
                               "'The record is locked by another user.'); END"));
    const QString city = Server.Scalar(QStringLiteral("SELECT COALESCE(CITY, '') FROM CONTACT WHERE ID = ?"), {client}).toString();
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {client, 1});
    TKCustomModule *module = Manager->ActiveModule();
    auto *record = module ? qobject_cast<TKalmoraClientDetailModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(record);
    record->edtCity->ChangeValue(QStringLiteral("Quillton"));
    Asked.clear();
    module->Close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Asked.contains(QStringLiteral("The changes could not be saved. Do you want to discard them?")))
        << Asked.join(u'\n').toStdString();
    EXPECT_EQ(Manager->ActiveModule(), module) << "\"No\" stays on the screen";
    EXPECT_TRUE(record->IsModified()) << "with the edit";
    Res->Shown.clear();

    Discard = true;
    module->Close();
    QCoreApplication::processEvents();
    EXPECT_NE(Manager->ActiveModule(), module) << "\"Yes\" leaves the screen";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(CITY, '') FROM CONTACT WHERE ID = ?"), {client}).toString(), city);
    EXPECT_EQ(RowImage(Server, QStringLiteral("PROGRESS_NOTE"), note), signedRow);
    Server.Exec(QStringLiteral("DROP TRIGGER REFUSE_CONTACT"));
    Res->Shown.clear();
}

// Right after signing, every input of the open note takes no key: Delete,
// Backspace and typing in each leave nothing to save, Save goes through with
// nothing said and the screen closes; the stored note is the note signed.
TEST_F(SignedNoteEndToEnd, ASignedNoteTakesNoKeyInAnyFieldAndClosesFreely)
{
    const int note =
        Server
            .Scalar(QStringLiteral("SELECT MIN(N.ID) FROM PROGRESS_NOTE N WHERE N.PROVIDER_ID = 221 AND "
                                   "COALESCE(N.STATUS_PRIMARY, '') <> 'C' AND COALESCE(N.DELETED, 'N') <> 'Y'"))
            .toInt();
    ASSERT_GT(note, 0) << "an unsigned note of the demo's clinician";
    const int client = Server
                           .Scalar(QStringLiteral("SELECT I.CLIENT_ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = "
                                                  "N.INCIDENT_ID WHERE N.ID = ?"),
                                   {note})
                           .toInt();
    auto *form = OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
        *Manager, QStringLiteral("M_0_J"), {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID")},
        {note, client}, [note](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == note; });
    ASSERT_TRUE(form);
    int tried = 0;
    // The control: before the sign the keys reach the note.
    EXPECT_FALSE(InputsTakingKeys(form, tried).isEmpty()) << "the unsigned note takes the keys";
    PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
    const QString signedRow = RowImage(Server, QStringLiteral("PROGRESS_NOTE"), note);
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM PROGRESS_NOTE WHERE ID = ?"), {note}).toString(),
              QStringLiteral("C"));
    const QStringList taken = InputsTakingKeys(form, tried);
    std::printf("inputs of the signed note tried: %d\n", tried);
    EXPECT_TRUE(taken.isEmpty()) << "inputs that took a key: " << taken.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(form->SendChanges());
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Close();
    QCoreApplication::processEvents();
    EXPECT_NE(Manager->ActiveModule(), module) << "the screen closes";
    EXPECT_EQ(RowImage(Server, QStringLiteral("PROGRESS_NOTE"), note), signedRow);
}

// A note another clinician holds open is locked to this one: every input
// takes no key, the server refuses his save of it, and Save then Close
// leave him free; the stored note is the note the other holds.
TEST_F(SignedNoteEndToEnd, ANoteAnotherUserHoldsTakesNoKeyInAnyFieldAndClosesFreely)
{
    const int note =
        Server
            .Scalar(QStringLiteral("SELECT MIN(N.ID) FROM PROGRESS_NOTE N WHERE N.PROVIDER_ID = 221 AND "
                                   "COALESCE(N.STATUS_PRIMARY, '') <> 'C' AND COALESCE(N.DELETED, 'N') <> 'Y'"))
            .toInt();
    ASSERT_GT(note, 0) << "an unsigned note of the demo's clinician";
    const int client = Server
                           .Scalar(QStringLiteral("SELECT I.CLIENT_ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = "
                                                  "N.INCIDENT_ID WHERE N.ID = ?"),
                                   {note})
                           .toInt();
    TOtherClinician bea(Server, QStringLiteral("bea"));
    ASSERT_TRUE(bea.Holds(note));
    const QString held = RowImage(Server, QStringLiteral("PROGRESS_NOTE"), note);
    auto *form = OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
        *Manager, QStringLiteral("M_0_J"), {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID")},
        {note, client}, [note](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == note; });
    ASSERT_TRUE(form);
    EXPECT_EQ(form->LockedBy(), QStringLiteral("bea"));
    int tried = 0;
    const QStringList taken = InputsTakingKeys(form, tried);
    std::printf("inputs of the note another user holds tried: %d\n", tried);
    EXPECT_GT(tried, 0);
    EXPECT_TRUE(taken.isEmpty()) << "inputs that took a key: " << taken.join(QStringLiteral(", ")).toStdString();
    // The server holds the lock whatever a screen sends.
    std::unique_ptr<TDataSet> own(Res->Client()->OpenQuery(QStringLiteral("SERVICE_DOCUMENTATION"),
                                                           QStringLiteral("PROGRESSNOTE_DETAIL"),
                                                           {QStringLiteral("ID")}, {note}));
    ASSERT_TRUE(own && !own->IsEmpty());
    own->Edit();
    own->FieldByName(QStringLiteral("COMMENTS"))->SetAsString(QStringLiteral("Typed over a held note"));
    own->Post();
    EXPECT_ANY_THROW(Res->Client()->ApplyChange(QStringLiteral("PROGRESSNOTE"), own.get()));
    EXPECT_TRUE(Res->Shown.join(u'\n').contains(QStringLiteral("The record is locked by bea")))
        << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    EXPECT_TRUE(form->SendChanges());
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Close();
    QCoreApplication::processEvents();
    EXPECT_NE(Manager->ActiveModule(), module) << "the screen closes";
    EXPECT_EQ(RowImage(Server, QStringLiteral("PROGRESS_NOTE"), note), held);
    Res->Shown.clear();
}
