// Publishing daily notes to the client portal against the demo server: Paul
// Anderson's signed note 901 is published (its PDF stored, then the note
// marked), Susan Baker's published 904 is withdrawn, unsigned notes and
// cancelled dialogs change nothing, and the notes list's Portal cell runs
// the real dialog.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"

#include "Portal/ClientPortal.ProgressNote.h"
#include "Portal/ClientPortal.TreatmentNote.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "DB.h"
#include "KalmoraGlobals.h"
#include "Variants.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The dialog with its modal run replaced: the test looks at it, may change
// it, and answers.
template <class TDialog>
class TScriptedPortalDialog : public TDialog
{
public:
    // Plays the user: it gets the dialog as its concrete type, may read or change its controls,
    // and its return value becomes the modal result.
    std::function<TModalResult(TDialog &)> OnShow;
    // Counts the modal runs, so a test can tell a refusal that came before the dialog from a
    // dialog that was cancelled.
    int Shown = 0;

    // Opens no window and so never waits for input. With no OnShow set it answers mrCancel, which
    // is how the publishing test gets its cancelled run.
    TModalResult ShowModal() override
    {
        ++Shown;
        return OnShow ? OnShow(*this) : mrCancel;
    }
};

// Starts a server per test and signs in as admin. A test may sign in again as somebody else
// against the same server, so what one user stored is still there for the next one to meet.
class ClientPortalEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    // One "title|instruction" entry for each question or warning, in the order they came. Entries
    // pile up until a test clears them, so a check needs either a cleared list or last().
    QStringList Titles;
    // The runner reads this when a question comes up, not when it is installed, so a test can flip
    // the answer between two calls.
    bool Yes = true;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal assertion inside a helper ends only that helper; the wrapper makes SetUp stop as
        // well instead of going on without a session.
        ASSERT_NO_FATAL_FAILURE(SignInAs(QStringLiteral("admin"), QStringLiteral("admin")));
    }

    void SignInAs(const QString &AUser, const QString &APassword)
    {
        // The old session is signed out before its object goes. Res is then empty until SignIn
        // fills it again, so the task dialog runner below has to be set anew for every sign-in.
        if (Res) {
            Res->SignOut();
            Res.reset();
        }
        ASSERT_NO_FATAL_FAILURE(SignIn(AUser, APassword, 1));
        // Questions and warnings: kept with their titles; questions answered Yes.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Titles << d.Title() + QLatin1Char('|') + d.Instruction();
            return int(Yes ? mrYes : mrNo);
        };
    }

    // A user holding only these rights' access box, at the demo's office.
    void AddUserHolding(const QString &AName, std::initializer_list<int> ARights)
    {
        // The password is the user name plus a fixed ending, which the tests repeat when they sign
        // in as this user.
        const int user = Server.AddUser(AName, AName + QStringLiteral("#2026!"), AName, 1);
        for (const int right : ARights)
            Server.SetPrivilege(user, 1, right, 0x8000);
    }

    // Asks the server object and not the signed-in client, so the checks work the same when the
    // current user has hardly any rights.
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
    QString Mark(int ANote)
    {
        // The mark reads "date/storage ID". COALESCE turns a null column into empty text, because
        // one null would make the whole concatenation null; a note that is not published therefore
        // reads as a bare "/".
        return Stored(QStringLiteral("SELECT COALESCE(CLIENTPORTAL_DATE, '') || '/' || COALESCE(STORAGE_ID, '') FROM "
                                     "PROGRESS_NOTE WHERE ID = ?"),
                      {ANote})
            .toString();
    }
    // Counts the whole table, the demo's own files included, so tests compare it with a count
    // taken earlier and not with a fixed number.
    int StorageRows() { return Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt(); }

    // The text of the PDF a storage row holds, unpacked.
    QString StoredPdfText(int AStorageID)
    {
        QByteArray bytes = Stored(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {AStorageID})
                               .toByteArray();
        // The content is stored compressed and is unpacked in place; the check for the PDF header
        // works only after this.
        DecompressStream(bytes);
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        const QString file = Dir.filePath(QStringLiteral("stored.pdf"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing flushes the bytes to disk before the PDF is read back through its file name.
        out.close();
        return ReportPdfText(file);
    }
};

} // namespace

TEST_F(ClientPortalEndToEnd, OnlySignedNotesArePublished)
{
    // Style 1 goes to the treatment note dialog, the other value to the progress note dialog. Both
    // are tried on the same unsigned note, 902, and their warnings differ only in the kind of note
    // they name.
    const struct
    {
        int Style;
        const char *Warning;
    } cases[] = {
        {0, "Client Portal|Only completed and signed progress notes can be uploaded to client portal."},
        {1, "Client Portal|Only completed and signed treatment notes can be uploaded to client portal."},
    };
    for (const auto &c : cases) {
        // Emptied each round, since the comparison below expects exactly one warning.
        Titles.clear();
        TScriptedPortalDialog<TKalmoraClientPortalProgressNoteDialogForm> progress;
        TScriptedPortalDialog<TKalmoraClientPortalTreatmentNoteDialogForm> treatment;
        const bool changed = c.Style == 1 ? treatment.Toggle(902) : progress.Toggle(902);
        EXPECT_FALSE(changed) << c.Style;
        EXPECT_EQ(Titles, QStringList{QString::fromLatin1(c.Warning)});
        EXPECT_EQ(progress.Shown + treatment.Shown, 0) << "no dialog for an unsigned note";
    }
    EXPECT_EQ(Mark(902), QStringLiteral("/"));
}

TEST_F(ClientPortalEndToEnd, PublishingStoresThePdfAndMarksTheNote)
{
    const int storedBefore = StorageRows();
    TScriptedPortalDialog<TKalmoraClientPortalProgressNoteDialogForm> dialog;
    // Cancel changes nothing.
    dialog.cbxServiceType->setCurrentIndex(1);
    // OnShow is still empty here, so the dialog is shown once and answers mrCancel.
    EXPECT_FALSE(dialog.Toggle(901));
    EXPECT_EQ(dialog.Shown, 1);
    EXPECT_EQ(Mark(901), QStringLiteral("/"));
    EXPECT_EQ(StorageRows(), storedBefore);

    QString seen;
    // Builds a trace of the dialog's state: "N" as it opens with the location code disabled,
    // ",P+loc" once index 2 enables that box, and ",compact" when ticking the compact version
    // disables the body chart. Compact is unticked again before OK, so the export runs without it.
    dialog.OnShow = [&](TKalmoraClientPortalProgressNoteDialogForm &d) {
        seen = d.ServiceType() + (d.chkIncludeLocationCode->isEnabled() ? QStringLiteral("+loc") : QString());
        d.cbxServiceType->setCurrentIndex(2);
        seen += d.chkIncludeLocationCode->isEnabled() ? QStringLiteral(",P+loc") : QStringLiteral(",P");
        d.chkCompactVersion->setChecked(true);
        seen += d.chkPrintBodyChart->isEnabled() ? QString() : QStringLiteral(",compact");
        d.chkCompactVersion->setChecked(false);
        return mrOk;
    };
    // Index 1 is chosen beforehand on purpose: the trace still has to begin with "N", which shows
    // that a choice left in the dialog does not carry over into Toggle.
    dialog.cbxServiceType->setCurrentIndex(1);
    EXPECT_TRUE(dialog.Toggle(901));
    EXPECT_EQ(seen, QStringLiteral("N,P+loc,compact")) << "the dialog always starts on N";
    EXPECT_EQ(dialog.IncidentID(), 301);
    EXPECT_TRUE(dialog.lblTitle->text().startsWith(QStringLiteral("Export Progress Note (")));

    const int storage = Stored(QStringLiteral("SELECT STORAGE_ID FROM PROGRESS_NOTE WHERE ID = 901")).toInt();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // 9041 is the file that note 904 already has, so a higher number means a new row and not a
    // reused one.
    EXPECT_GT(storage, 9041) << "a new storage ID past the kept files";
    EXPECT_EQ(Mark(901), today + QLatin1Char('/') + QString::number(storage));
    // An ISO date is ten characters long, so left(10) drops any time of day stored behind it.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DOC_DATE FROM DOC_STORAGE WHERE ID = ?"), {storage}).toString().left(10), today);
    const QString text = StoredPdfText(storage);
    EXPECT_TRUE(text.contains(QStringLiteral("Lower back pain 6/10"))) << text.toStdString();
}

TEST_F(ClientPortalEndToEnd, WithdrawingClearsTheMarkThenDeletesTheFile)
{
    TScriptedPortalDialog<TKalmoraClientPortalTreatmentNoteDialogForm> dialog;
    // The first pass answers No, and the mark must keep its file number. The second pass answers
    // Yes and must clear both the mark and the stored file.
    Yes = false;
    EXPECT_FALSE(dialog.Toggle(904));
    EXPECT_EQ(Titles, QStringList{QStringLiteral("Client Portal|Are you sure you want to remove this treatment note "
                                                 "from client portal?")});
    EXPECT_TRUE(Mark(904).endsWith(QStringLiteral("/9041")));

    Yes = true;
    TScriptedPortalDialog<TKalmoraClientPortalProgressNoteDialogForm> progress;
    // Note 904 is withdrawn here through the other dialog class. Whether Toggle publishes or
    // withdraws follows from the note's mark, while the wording of the question follows from the
    // class.
    EXPECT_TRUE(progress.Toggle(904));
    EXPECT_EQ(Titles.last(), QStringLiteral("Client Portal|Are you sure you want to remove this progress note from "
                                            "client portal?"));
    EXPECT_EQ(progress.Shown + dialog.Shown, 0);
    EXPECT_EQ(Mark(904), QStringLiteral("/"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = 9041")).toInt(), 0);
}

// A user who may store files (a document editor's) but neither change notes
// nor publish them: the note's mark is refused, so the file stored for it goes
// again and the note stays as it was.
TEST_F(ClientPortalEndToEnd, AMarkRefusedLeavesNoFileBehind)
{
    const int storedBefore = StorageRows();
    // The rights go after admin has signed in, so the session itself stays open. The scripted
    // dialog answers OK, so the exception expected below cannot be mistaken for a cancel.
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE ACTION_ID IN (10080, 10016, 22012)"));
    TScriptedPortalDialog<TKalmoraClientPortalProgressNoteDialogForm> dialog;
    dialog.OnShow = [](TKalmoraClientPortalProgressNoteDialogForm &) { return mrOk; };
    EXPECT_ANY_THROW(dialog.Toggle(901));
    EXPECT_EQ(Mark(901), QStringLiteral("/"));
    EXPECT_EQ(StorageRows(), storedBefore);
}

TEST_F(ClientPortalEndToEnd, ThePortalCellOfTheNotesListRunsTheDialog)
{
    // The two lists are parallel: each name takes the value at the same position, so ClientID is
    // 101 and IncidentID 301.
    Manager->ShowModule(QStringLiteral("M_0_I"),
                        {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"),
                         QStringLiteral("Status")},
                        {101, 301, 0, QStringLiteral("*")});
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraClientActivityByProgressNoteModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    form->show();
    TDataSet *ds = form->dsGrid->DataSet();
    // ToggleClientPortal takes a row number and not a note ID, so the rows passed on the way to
    // note 901 are counted.
    int row = 0;
    for (ds->First(); !ds->Eof() && ds->FieldByName(QStringLiteral("ID"))->AsInteger() != 901; ds->Next())
        ++row;
    ASSERT_FALSE(ds->Eof());
    // The user presses Export in the dialog the cell opens.
    QTimer::singleShot(0, [] {
        // This runs only when an event loop turns, which happens inside the modal dialog. The
        // timer must be queued before ToggleClientPortal, as that call does not return until the
        // dialog is answered.
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Progress Note Options"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    form->ToggleClientPortal(row);
    // The note is looked up again, so the check does not depend on where the dataset stands after
    // the toggle.
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 901));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CLIENT_PORTAL"))->AsString(), QStringLiteral("Y"));
    EXPECT_GT(Stored(QStringLiteral("SELECT STORAGE_ID FROM PROGRESS_NOTE WHERE ID = 901")).toInt(), 0);
}

// The notes list's user with the portal right alone publishes a signed note
// whole (its file stored, the note marked) and withdraws it whole (the mark
// cleared, the file gone); the same user without the portal right is refused
// both and nothing changes.
TEST_F(ClientPortalEndToEnd, ThePortalRightAlonePublishesAndWithdrawsANoteWhole)
{
    // Both users hold 10015, so 22012 is the only difference between the one who is refused and
    // the one who may publish.
    AddUserHolding(QStringLiteral("portal"), {10015, 22012});
    AddUserHolding(QStringLiteral("lister"), {10015});
    const int storedBefore = StorageRows();
    const auto exportOK = [](TKalmoraClientPortalProgressNoteDialogForm &) { return mrOk; };

    ASSERT_NO_FATAL_FAILURE(SignInAs(QStringLiteral("lister"), QStringLiteral("lister#2026!")));
    {
        // The inner block destroys this dialog before the next SignInAs replaces the session it
        // was used with.
        TScriptedPortalDialog<TKalmoraClientPortalProgressNoteDialogForm> dialog;
        dialog.OnShow = exportOK;
        EXPECT_ANY_THROW(dialog.Toggle(901));
        EXPECT_ANY_THROW(dialog.Toggle(904));
    }
    EXPECT_EQ(Mark(901), QStringLiteral("/"));
    EXPECT_TRUE(Mark(904).endsWith(QStringLiteral("/9041")));
    EXPECT_EQ(StorageRows(), storedBefore);

    ASSERT_NO_FATAL_FAILURE(SignInAs(QStringLiteral("portal"), QStringLiteral("portal#2026!")));
    TScriptedPortalDialog<TKalmoraClientPortalProgressNoteDialogForm> dialog;
    dialog.OnShow = exportOK;
    ASSERT_TRUE(dialog.Toggle(901));
    // Read while the note is still marked: withdrawing clears the column, and the number is needed
    // afterwards to show that the file is gone.
    const int storage = Stored(QStringLiteral("SELECT STORAGE_ID FROM PROGRESS_NOTE WHERE ID = 901")).toInt();
    ASSERT_GT(storage, 0);
    EXPECT_TRUE(StoredPdfText(storage).contains(QStringLiteral("Lower back pain 6/10")));

    // The same call on the note just published now withdraws it; the question is answered Yes by
    // default.
    ASSERT_TRUE(dialog.Toggle(901));
    EXPECT_EQ(Mark(901), QStringLiteral("/"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {storage}).toInt(), 0);
    EXPECT_TRUE(dialog.Toggle(904));
    EXPECT_EQ(Mark(904), QStringLiteral("/"));
    // Note 901 added one file and lost it again, and note 904 lost the one it had, which leaves
    // one row fewer than at the start.
    EXPECT_EQ(StorageRows(), storedBefore - 1);
}
