// The key-information panel and the notes strip, answered by fake resources.
#include "Containers/OrbelCollection.h"
#include "Containers/OrbelWinXPBar.h"
#include "Shell/KalmoraMain.h"
#include "MainWindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Column name and type for Rows. The name is only pointed to, so it has to be a string literal or
// something that lives as long.
struct TCol
{
    const char *Name;
    TFieldType Type;
};

// A result set with one row per entry of ARows.
TMemTable *Rows(std::initializer_list<TCol> ACols, std::initializer_list<QVariantList> ARows)
{
    auto *t = new TMemTable;
    // Only string fields are given a length; the other types pass 0.
    for (const TCol &c : ACols)
        t->FieldDefs().Add(QString::fromLatin1(c.Name), c.Type, c.Type == ftString ? 1024 : 0);
    t->CreateDataSet();
    for (const QVariantList &row : ARows) {
        // Each row is appended, filled by position and posted. A row shorter than the column list
        // is allowed: value() gives an invalid QVariant past its end.
        t->Append();
        int i = 0;
        for (const TCol &c : ACols)
            t->FieldByName(QString::fromLatin1(c.Name))->SetValue(row.value(i++));
        t->Post();
    }
    // Appending leaves the cursor on the last row, so it is put back for readers that start at the
    // current one.
    t->First();
    return t;
}

// One full contact row whose type decides which rows and heading the panel shows. AUTOCALL_PHONE
// is "H", which marks the home phone rather than the work phone.
TMemTable *Contact(const QString &AType, const QString &AHome = "4165551234", const QString &AFax = "4165559999")
{
    return Rows({{"CONTACT_TYPE", ftString},
                 {"BIRTH_DATE", ftDate},
                 {"AGE", ftInteger},
                 {"MONTHS", ftInteger},
                 {"FILE_NUMBER", ftString},
                 {"HOME_PHONE", ftString},
                 {"WORK_PHONE", ftString},
                 {"FAX", ftString},
                 {"AUTOCALL_PHONE", ftString},
                 {"FUTURE_VISITS", ftInteger},
                 {"NEXT_APPOINTMENT", ftDate},
                 {"GENDER", ftString},
                 {"PROVIDER", ftString}},
                {{AType, QDate(2012, 1, 2), 12, 0, "F-77", AHome, "4165550000", AFax, "H", 2, QDate(2030, 5, 6), "F",
                  "Dr. Who"}});
}

// Rows give their values in this column order: note ID, type, ordinal, text, date, user name.
TMemTable *Notes(std::initializer_list<QVariantList> ARows)
{
    return Rows({{"NOTE_ID", ftInteger},
                 {"NOTE_TYPE", ftInteger},
                 {"NOTE_ORDINAL", ftInteger},
                 {"NOTE", ftString},
                 {"NOTE_DATE", ftDate},
                 {"USER_NAME", ftString}},
                ARows);
}

class KeyInformation : public ::testing::Test
{
protected:
    // Declared before the window, so it is constructed first and outlives it.
    TFakeMainResources Res;
    std::unique_ptr<TKalmoraMainForm> W;
    void SetUp() override
    {
        W = std::make_unique<TKalmoraMainForm>();
        W->show();
    }
    void TearDown() override { W.reset(); }
    // isHidden looks at the label's own flag, so a label not hidden itself counts as shown even
    // inside a hidden panel.
    bool Shown(QLabel *ALabel) const { return !ALabel->isHidden(); }
};

} // namespace

// An empty argument list hides both panels and blanks the text without asking the server: the call
// count stays at the one request made for contact 5.
TEST_F(KeyInformation, WithoutArgumentsOnlyClears)
{
    Res.SignInWith({{10011, 0x8000}});
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), Contact("PT"));
    W->ShowKeyInformation({5});
    EXPECT_FALSE(W->pnlKeyInfo->isHidden());
    W->ShowKeyInformation({});
    EXPECT_TRUE(W->pnlKeyInfo->isHidden());
    EXPECT_TRUE(W->pnlPhotos->isHidden());
    EXPECT_EQ(W->lblDOB->text(), "");
    EXPECT_EQ(Res.Calls.size(), 1u);
}

TEST_F(KeyInformation, ClientRows)
{
    Res.SignInWith({{10011, 0x8000}});
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), Contact("PT"));
    W->ShowKeyInformation({5});
    const TMainCall *call = Res.LastCall("CONTACTKEYINFORMATION");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Params, QStringList({"ContactID", "IncidentID", "UserID"}));
    // Only the contact ID was passed in; the incident defaults to -1, and 7 goes out as the user
    // ID.
    EXPECT_EQ(call->Args, QVariantList({5, -1, 7}));
    EXPECT_EQ(W->lblKeyInformation->text(), "Key Patient Information");
    EXPECT_FALSE(W->pnlPhotos->isHidden());
    EXPECT_FALSE(W->imgFemale->isHidden());
    EXPECT_TRUE(W->imgMale->isHidden());
    // Age 12 with 0 months shows as "12": the months part is left out when it is zero.
    EXPECT_EQ(W->lblDOB->text(), "1/2/2012, 12");
    EXPECT_EQ(W->lblFileNumber->text(), "F-77");
    EXPECT_TRUE(W->lblHome->text().startsWith("<u>")) << "the autocall phone is underlined";
    EXPECT_FALSE(W->lblWork->text().startsWith("<u>"));
    // The third row changes its meaning with the contact type. For this type it holds the number
    // of future visits and the next appointment, for a payor the fax number.
    EXPECT_EQ(W->ttlThird->text(), "Future");
    EXPECT_EQ(W->lblThird->text(), "2, 5/6/2030");
    EXPECT_EQ(W->lblProvider->toolTip(), "Provider: Dr. Who");
    EXPECT_TRUE(Shown(W->lblDOB));
    // Icons and the photo are pictures, not words: the neutral person when
    // the record has no photo.
    EXPECT_TRUE(W->imgFemale->text().isEmpty());
    ASSERT_FALSE(W->imgFemale->pixmap().isNull());
    // Guards against both labels carrying the same icon, which the null check alone would not
    // notice.
    EXPECT_NE(W->imgFemale->pixmap().toImage(), W->imgMale->pixmap().toImage());
    EXPECT_EQ(W->imgFemale->toolTip(), "Female");
    EXPECT_TRUE(W->imgPhoto->isHidden());
    EXPECT_FALSE(W->imgDefault->isHidden());
    EXPECT_TRUE(W->imgDefault->text().isEmpty());
    EXPECT_EQ(W->imgDefault->pixmap().size(), QSize(96, 96));
}

// The photo is fitted into 96 by 96 without stretching. 200 by 100 is scaled by 96/200, which
// gives 96 by 48.
TEST_F(KeyInformation, PhotoKeepsItsProportions)
{
    Res.SignInWith({{10011, 0x8000}});
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray bytes;
    // Saving through the buffer fills bytes with an encoded PNG, the form in which the PHOTO field
    // carries the picture.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    // The row has only these two columns, so filling the panel must also cope with the others
    // being absent.
    TMemTable *t = Rows({{"CONTACT_TYPE", ftString}, {"PHOTO", ftBlob}}, {{"PT", bytes}});
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), t);
    W->ShowKeyInformation({5});
    EXPECT_FALSE(W->imgPhoto->isHidden());
    EXPECT_TRUE(W->imgDefault->isHidden());
    EXPECT_EQ(W->imgPhoto->pixmap().size(), QSize(96, 48));
}

// The row carries a birth date, file number and provider as well, so the hidden labels show that
// the contact type decides what appears, not whether data is there.
TEST_F(KeyInformation, PayorShowsOnlyItsPhones)
{
    Res.SignInWith({{10021, 0x8000}, {10011, 0x8000}});
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), Contact("PA"));
    W->ShowKeyInformation({9, 3});
    EXPECT_EQ(W->lblKeyInformation->text(), "Key Payor Information");
    EXPECT_FALSE(W->pnlKeyInfo->isHidden());
    EXPECT_TRUE(W->pnlPhotos->isHidden());
    EXPECT_EQ(W->ttlThird->text(), "Fax");
    for (QLabel *l : {W->lblWork, W->lblThird, W->lblOther})
        EXPECT_TRUE(Shown(l));
    for (QLabel *l : {W->lblDOB, W->lblFileNumber, W->lblHome, W->lblProvider, W->lblEvalDue})
        EXPECT_FALSE(Shown(l));
}

TEST_F(KeyInformation, PhotoAndDetailsLeaveTheShortcutsWhole)
{
    Res.SignInWith({{10011, 0x8000}});
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), Contact("PT"));
    W->resize(1366, 768);
    // Groups the 25 additions into one update of the bar.
    W->QuickAccessBar->BeginUpdate();
    for (int i = 0; i < 25; ++i)
        W->QuickAccessBar->Items().Add()->SetCaption(QStringLiteral("Shortcut %1").arg(i));
    W->QuickAccessBar->EndUpdate();
    W->ShowKeyInformation({5});
    ASSERT_FALSE(W->pnlPhotos->isHidden());
    // Handles the pending layout requests; activating the side bar's layout afterwards makes sure
    // the rectangles compared below are up to date.
    QApplication::processEvents();
    W->SideBar->layout()->activate();

    // The side bar's child that holds the shortcuts clips them: it must stay clear of the panels below.
    QWidget *holder = W->QuickAccessBar;
    // Rectangles are relative to the parent widget, so the climb stops at the side bar's direct
    // child. The bar has to lie somewhere inside the side bar for the loop to end.
    while (holder->parentWidget() != W->SideBar)
        holder = holder->parentWidget();
    for (QWidget *panel : {W->pnlPhotos, W->pnlKeyInfo})
        EXPECT_FALSE(holder->geometry().intersects(panel->geometry()))
            << panel->objectName().toStdString() << " over the shortcuts";
    const int count = W->QuickAccessBar->VisibleCount();
    // An ASSERT, because the check below uses the index of the last visible item.
    ASSERT_EQ(count, 25);
    EXPECT_GE(W->QuickAccessBar->height(), W->QuickAccessBar->GetItemRect(count - 1).bottom())
        << "the last shortcut is cut";
}

// The signed-in user holds the right used for patients only. A doctor's row therefore keeps the
// panel hidden, while the type "ZZ" is shown under the neutral heading.
TEST_F(KeyInformation, RightsDecideTheHeadingPanel)
{
    Res.SignInWith({{10011, 0x8000}});
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), Contact("DR"));
    W->ShowKeyInformation({9});
    EXPECT_TRUE(W->pnlKeyInfo->isHidden()) << "no right on doctors";
    Res.Answer("CONTACTKEYINFORMATION", QVariant(), Contact("ZZ"));
    W->ShowKeyInformation({9});
    EXPECT_FALSE(W->pnlKeyInfo->isHidden());
    EXPECT_EQ(W->lblKeyInformation->text(), "Key Information");
}

// Follows one strip through loading, reloading and losing the right. ShowNotes keeps the contact
// it was given, and a later call without arguments uses it again.
TEST_F(KeyInformation, NotesStrip)
{
    Res.SignInWith({{10080, 0x8000 | 7}});
    Res.Answer("NOTES", QVariant(),
               Notes({{1, 0, 0, "Call\r\nback", QDate(2024, 3, 5), "ann"},
                      {2, 10, 1, "Balance due", QVariant(), ""},
                      {3, 11, 2, "Allergic since %s to 50% of %d", QDate(2020, 1, 1), ""}}));
    W->ShowNotes({12, "PT"});
    const TMainCall *call = Res.LastCall("NOTES");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Args, QVariantList({12, -1, 7, "Y", "Y"}));
    ASSERT_EQ(W->grdNotes->rowCount(), 3);
    // An ordinary note gets date and user in front, and its line break becomes one blank so that
    // it fits a single line.
    EXPECT_EQ(W->grdNotes->item(0, 1)->text(), "3/5/2024, (ann) Call back");
    EXPECT_EQ(W->grdNotes->item(1, 0)->text(), "0");
    // The first column holds the picture number: type 11 gives 7, and type 10 in the row above
    // gives 0.
    EXPECT_EQ(W->grdNotes->item(2, 0)->text(), "7");
    // Just the %s takes the date. The bare percent sign and the %d are part of the user's text and
    // must come through unchanged, so the note can't be used as a format string.
    EXPECT_EQ(W->grdNotes->item(2, 1)->text(), "Allergic since 1/1/2020 to 50% of %d");
    // The note's ID travels with the cell in column 0, not in the visible text.
    EXPECT_EQ(W->grdNotes->item(1, 0)->data(Qt::UserRole).toInt(), 2);
    EXPECT_TRUE(W->grdNotes->property("HasPopup").toBool());
    EXPECT_EQ(W->FNotes.ContactType, "PT");

    // Reload with the stored context, then a contact the user may not see.
    Res.Answer("NOTES", QVariant(), Notes({{4, 0, 0, "Only", QVariant(), ""}}));
    W->ShowNotes({});
    EXPECT_EQ(W->grdNotes->rowCount(), 1);
    EXPECT_EQ(Res.LastCall("NOTES")->Args.value(0), QVariant(12));
    Res.SignInWith({});
    // Without rights ShowNotes must empty the strip and send nothing, so the number of calls is
    // noted before and compared after.
    const size_t calls = Res.Calls.size();
    W->ShowNotes({12, "PT", 4});
    EXPECT_EQ(W->grdNotes->rowCount(), 0);
    EXPECT_EQ(Res.Calls.size(), calls);
    EXPECT_FALSE(W->grdNotes->property("HasPopup").toBool());
}

// The answer has two rows and the strip shows one. The call also stores client 21 as type "PT"
// with incident -1, which the reload below depends on.
TEST_F(KeyInformation, AllergiesNoteShowsTheFirstRowOnly)
{
    Res.SignInWith({{10080, 0x8000}});
    Res.Answer("ALLEGIES_NOTE", QVariant(),
               Notes({{5, 11, 0, "Penicillin", QVariant(), ""}, {6, 11, 0, "Latex", QVariant(), ""}}));
    W->ShowAllergiesNote({21});
    EXPECT_EQ(Res.LastCall("ALLEGIES_NOTE")->Params, QStringList({"ClientID"}));
    ASSERT_EQ(W->grdNotes->rowCount(), 1);
    EXPECT_EQ(W->grdNotes->item(0, 1)->text(), "Penicillin");
    EXPECT_EQ(W->FNotes.ContactType, "PT");
    EXPECT_EQ(W->FNotes.IncidentID, -1);

    // A note saved from the strip reloads the client's notes, all of them.
    Res.Answer("NOTES", QVariant(), Notes({{7, 0, 0, "New", QVariant(), ""}, {5, 11, 0, "Penicillin", QVariant(), ""}}));
    W->ShowNotes({});
    EXPECT_EQ(Res.LastCall("NOTES")->Args.value(0), QVariant(21));
    EXPECT_EQ(W->grdNotes->rowCount(), 2);
}

// The right's value contains 1 and 4 but not 2: New and Delete are enabled and Edit is not.
// Locking the window then disables New although the rights are unchanged.
TEST_F(KeyInformation, NoteActionsFollowRights)
{
    Res.SignInWith({{10080, 0x8000 | 1 | 4}});
    // Set by hand because the test doesn't go through the window's own sign-in.
    W->FActived = true;
    Res.Answer("NOTES", QVariant(), Notes({{8, 0, 0, "A note", QVariant(), ""}}));
    W->ShowNotes({12, "XX"});
    // Makes row 0 current, so Delete refers to note 8.
    W->grdNotes->setCurrentCell(0, 1);
    W->UpdateNotesActions();
    EXPECT_TRUE(W->actNewNotes->isEnabled());
    EXPECT_FALSE(W->actEditNotes->isEnabled()) << "no edit right";
    EXPECT_TRUE(W->actDeleteNotes->isEnabled());
    EXPECT_FALSE(W->actTreatmentPlan->isEnabled());

    std::vector<int> edited;
    // Takes the place of the note dialog, records which note was asked for and returns false. A
    // new note is requested with ID -1.
    W->RunNoteDialog = [&](int NoteID, int, int) {
        edited.push_back(NoteID);
        return false;
    };
    W->NewNote();
    EXPECT_EQ(edited, std::vector<int>({-1}));

    Res.ConfirmAnswer = true;
    // Prepared before the deletion, because deleting reloads the strip and this empty answer is
    // what it then shows.
    Res.Answer("NOTES", QVariant(), Notes({}));
    W->DeleteNote();
    ASSERT_NE(Res.LastCall("DeleteNote"), nullptr);
    EXPECT_EQ(Res.LastCall("DeleteNote")->Args, QVariantList{8});
    EXPECT_EQ(W->grdNotes->rowCount(), 0);

    W->FLocked = true;
    W->UpdateNotesActions();
    EXPECT_FALSE(W->actNewNotes->isEnabled());
}

// ---------------------------------------------------------------------------
// The note editor.

#include "Shell/KalmoraNoteDialog.h"

#include <QPlainTextEdit>

// Execute returns true only when OK was pressed, the text isn't empty and the server answered with
// a nonzero ID. In the second case the request is sent but answered with 0, so it counts as not
// saved.
TEST(NoteDialog, NewNoteIsSavedOnlyWithTextAndOK)
{
    TFakeMainResources res;
    res.SignInWith({});
    // Builds a new table for each case. The name contains "100%" and "%1", so the title check also
    // shows that a name is not treated as a pattern.
    const auto detail = [] {
        return Rows({{"DISPLAY_NAME", ftString}}, {{"100% Kids %1 Clinic"}});
    };
    struct
    {
        bool OK;
        QString Text;
        QVariant Answer;
        bool Saved;
    } cases[] = {
        {true, "Call the school", 31, true},
        {true, "Call the school", 0, false}, // refused by the server
        {false, "Call the school", 31, false},
        {true, "", 31, false},
    };
    for (const auto &c : cases) {
        // Otherwise LastCall could find the save request of an earlier case and hide that this one
        // sent none.
        res.Calls.clear();
        res.Answer("CONTACT_DETAIL", QVariant(), detail());
        res.Answer("SetContactNote", c.Answer);
        TKalmoraNotesDialogForm dialog;
        // Plays the user: the text goes into the editor and the returned flag stands for OK or
        // Cancel.
        dialog.RunModal = [&](TKalmoraNotesDialogForm &d) {
            EXPECT_EQ(d.windowTitle(), "New Note");
            EXPECT_EQ(d.memNotes->toPlainText(), "");
            d.memNotes->setPlainText(c.Text);
            return c.OK;
        };
        EXPECT_EQ(dialog.Execute(-1, 12, 4), c.Saved) << c.Answer.toInt() << c.OK;
        EXPECT_EQ(dialog.lblTitle->text(), "New Note For 100% Kids %1 Clinic");
        EXPECT_EQ(res.LastCall("CONTACT_DETAIL")->Args, QVariantList{12});
        const TMainCall *save = res.LastCall("SetContactNote");
        if (c.OK && !c.Text.isEmpty()) {
            ASSERT_NE(save, nullptr);
            // -1 marks a new note. The third argument of Execute, 4 here, isn't part of the
            // request.
            EXPECT_EQ(save->Args, QVariantList({12, -1, c.Text}));
        } else {
            EXPECT_EQ(save, nullptr);
        }
        // Takes the prepared answer away, so each case starts with just its own.
        res.Answers.remove("SetContactNote");
    }

    // Without the contact's row the dialog does not open.
    TKalmoraNotesDialogForm dialog;
    bool shown = false;
    // The assignment both records that the dialog opened and returns true, so a dialog opened by
    // mistake would count as confirmed.
    dialog.RunModal = [&](TKalmoraNotesDialogForm &) { return shown = true; };
    EXPECT_FALSE(dialog.Execute(-1, 99, -1));
    EXPECT_FALSE(shown);
}
