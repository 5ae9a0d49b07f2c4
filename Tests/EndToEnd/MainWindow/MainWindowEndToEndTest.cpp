// The main window's notes strip, key information and note editor against
// the development server in-process, signed in through the real transport.
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraNoteDialog.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Global resources that run without a user: whatever would wait for a click or for time to pass is
// replaced in the constructor.
class TMainResources : public TKalmoraGlobalResources
{
public:
    TMainResources()
        : TKalmoraGlobalResources({QStringLiteral("-nover")})
    {
        // Answers each task dialog with OK at once; a modal one would stop the test.
        TaskDialogRunner = [](TKTaskDialog &) { return mrOk; };
        Pause = [](int) {};
    }
};

// Starts a server holding one patient for each test. SignIn is left to the test, because the
// resources object it fills belongs there.
class MainWindowEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    int Client = 0;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The birth date is counted back from today, so the age stays 30 years and 2 months
        // whenever the test runs: on 2024-05-15 it is 1994-03-15.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, DISPLAY_NAME, BIRTH_DATE, GENDER, FILE_NUMBER, "
                                   "HOME_PHONE) VALUES ('PT', 'Doe, Jane', ?, 'F', 'F-100', '4165551234')"),
                    {QDate::currentDate().addYears(-30).addMonths(-2).toString(Qt::ISODate)});
        // Nothing else has been inserted since, so the highest ID is the new patient's.
        Client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    }
    void SignIn(TMainResources &r)
    {
        // Set before Start, so a fixed address is in place before the client first connects.
        r.Client()->PublicIPAddress = [] { return QStringLiteral("203.0.113.9"); };
        ASSERT_EQ(r.Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), Server.Port()), 1);
        const int user = Server.AddUser(QStringLiteral("ann"), QStringLiteral("Secret-1"), QStringLiteral("Ann"), 1);
        // The rights are granted before SignIn, since signing in loads them, and for office 1, the
        // one signed in at below.
        for (int module : {10011, 10080})
            Server.SetPrivilege(user, 1, module, 0x8000 | 7);
        ASSERT_GT(r.SignIn(QStringLiteral("ann"), QStringLiteral("Secret-1"), 1), 0);
    }
};

} // namespace

TEST_F(MainWindowEndToEnd, NotesAndKeyInformationFromTheServer)
{
    TMainResources r;
    SignIn(r);
    // The answer is the new note's ID, which the editor and DeleteNote use further down.
    const int first = r.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetContactNote"),
                                 {Client, -1, QStringLiteral("Prefers\r\nmornings")})
                          .toInt();
    ASSERT_GT(first, 0);
    EXPECT_GT(r.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetContactNote"),
                         {Client, -1, QStringLiteral("Owes 100%s")})
                  .toInt(),
              0);
    EXPECT_EQ(r.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetContactNote"),
                         {Client, -1, QStringLiteral("  ")})
                  .toInt(),
              0)
        << "an empty note is not written";

    TKalmoraMainForm w;
    EXPECT_EQ(w.SignedInCaption(), w.BaseCaption() + QStringLiteral(", Server: Test, Current User: ann"));
    w.ShowNotes({Client, QStringLiteral("PT")});
    // Three notes were sent but the blank one was not written. The assertion stops the test before
    // item() is asked for a missing row.
    ASSERT_EQ(w.grdNotes->rowCount(), 2);
    QStringList texts;
    for (int i = 0; i < 2; ++i)
        texts << w.grdNotes->item(i, 1)->text();
    // Day and month carry no leading zero: 5 March 2024 reads 3/5/2024.
    const QString today = QDate::currentDate().toString(QStringLiteral("M/d/yyyy"));
    // The line break inside the note has become a single space. Looking the text up in the list
    // leaves the order of the rows open.
    EXPECT_TRUE(texts.contains(today + QStringLiteral(", (ann) Prefers mornings"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(today + QStringLiteral(", (ann) Owes 100%s"))) << "a type-0 note keeps its text";

    w.ShowKeyInformation({Client});
    EXPECT_FALSE(w.pnlKeyInfo->isHidden());
    EXPECT_EQ(w.lblKeyInformation->text(), QStringLiteral("Key Patient Information"));
    EXPECT_EQ(w.lblFileNumber->text(), QStringLiteral("F-100"));
    // The date before the age changes with the day of the run, so only the ending, years:months,
    // is compared.
    EXPECT_TRUE(w.lblDOB->text().endsWith(QStringLiteral(", 30:2"))) << w.lblDOB->text().toStdString();
    EXPECT_FALSE(w.imgFemale->isHidden());

    // Editing through the note editor, then deleting.
    TKalmoraNotesDialogForm dialog;
    // Runs in place of the modal loop, with the note already loaded into the dialog; returning
    // true accepts the edit.
    dialog.RunModal = [](TKalmoraNotesDialogForm &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Note"));
        // QPlainTextEdit hands line breaks back as a lone \n, so the expected text is converted
        // before comparing.
        EXPECT_EQ(d.memNotes->toPlainText(), QStringLiteral("Prefers\r\nmornings").replace("\r\n", "\n"));
        d.memNotes->setPlainText(QStringLiteral("Prefers afternoons"));
        return true;
    };
    EXPECT_TRUE(dialog.Execute(first, Client, -1));
    EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("Edit Note for Doe, Jane"));
    // Called without arguments, ShowNotes reads the notes of the client shown before again.
    w.ShowNotes({});
    texts.clear();
    for (int i = 0; i < w.grdNotes->rowCount(); ++i)
        texts << w.grdNotes->item(i, 1)->text();
    EXPECT_TRUE(texts.contains(today + QStringLiteral(", (ann) Prefers afternoons")));

    EXPECT_EQ(r.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("DeleteNote"), {first}).toInt(), 1);
    w.ShowNotes({});
    EXPECT_EQ(w.grdNotes->rowCount(), 1);

    // The allergy note: its text carries the place of its date.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE_TYPE, NOTE, NOTE_DATE) VALUES (?, 11, ?, "
                               "'2020-01-02')"),
                {Client, QStringLiteral("Latex since %s, 50% of %d")});
    // Only the allergy note is listed now. Its %s takes the note's date, 1/2/2020, while "50% of
    // %d" must come through untouched.
    w.ShowAllergiesNote({Client});
    ASSERT_EQ(w.grdNotes->rowCount(), 1);
    EXPECT_EQ(w.grdNotes->item(0, 1)->text(), QStringLiteral("Latex since 1/2/2020, 50% of %d"));
    EXPECT_EQ(w.grdNotes->item(0, 0)->text(), QStringLiteral("7"));
    r.SignOut();
}
