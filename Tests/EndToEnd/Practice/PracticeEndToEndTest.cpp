// Practice set-up against the development server: a body part typed into
// the list is saved under a key of its sequence, found by its code, deleted
// and restored from the deleted items; a payor's contact log comes in the
// order asked for; tasks change places on the server; a contact log
// reminder is a real reminder of its author.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "DateUtils.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "Practice/KalmoraWastebasketListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"
#include "DataSource/OrbelDBVersionControl.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace PracticeEndToEndLocal {

// The tests here start without demo rows and insert what they check, so expected counts and orders
// can be read straight from the inserts.
class PracticeEndToEnd : public TClientEndToEnd
{
protected:
    int Office = 0;
    int Admin = 0;

    // The order matters: the user is created in the office, the privileges need both IDs, and the
    // sign-in uses the finished account.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), Office);
        // Each of these privileges gets the combined mask 0x8007, while 20120 below gets 0x8000
        // alone.
        for (int id : {11010, 10070, 10018, 10019, 11260})
            Server.SetPrivilege(Admin, Office, id, 0x8000 | 1 | 2 | 4);
        Server.SetPrivilege(Admin, Office, 20120, 0x8000);
        // No IDs are given, so the database assigns them. Tests look rows up by code, except the
        // deleted items test, which builds dates from the IDs.
        Server.Exec(QStringLiteral("INSERT INTO BODYPART (CODE, DESCRIPTION) VALUES ('KN', 'Knee'), ('SH', 'Shoulder'), "
                                   "('SHL', 'Shoulder, left'), ('LB', 'Lower back')"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), Office, true));
    }
    // Shows a module and returns its form as TForm. The result is null when no module is active or
    // the form is of another class, so callers assert it before use.
    template <class TForm>
    TForm *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // Reads one field from the grid row by row, top to bottom, so comparing the list checks the
    // order shown as well as the content.
    static QStringList Column(TKalmoraListModuleForm *AForm, const QString &AField)
    {
        QStringList out;
        for (int r = 0; r < AForm->grdList->RowCount(); ++r)
            out << AForm->grdList->FieldByName(AField, r);
        return out;
    }
};

} // namespace PracticeEndToEndLocal

using PracticeEndToEnd = PracticeEndToEndLocal::PracticeEndToEnd;

// One row is followed through its whole life. The counts run 4 at the start, 5 after the insert, 3
// after two deletes and 5 again after the restore.
TEST_F(PracticeEndToEnd, BodyPartIsSavedSearchedDeletedAndRestored)
{
    auto *list = Open<TKalmoraBodyPartListModuleForm>(QStringLiteral("M_1_1"));
    ASSERT_TRUE(list);
    // This is the order of insertion; sorted by code, LB would come before SH.
    EXPECT_EQ(Column(list, QStringLiteral("CODE")), (QStringList{"KN", "SH", "SHL", "LB"}));

    // A new row takes its key from the sequence and is saved with the module.
    list->actNewRecord->Execute();
    const int row = list->grdList->CurrentRow();
    // The key is read from the unsaved row and kept, since every later check of the new row goes
    // by it.
    const int id = list->grdList->FieldByName(QStringLiteral("ID"), row).toInt();
    EXPECT_GE(id, 1000);
    list->grdList->SetCell(list->ColumnIndexOf(QStringLiteral("CODE")), row, QStringLiteral("HP"));
    list->grdList->SetCell(list->ColumnIndexOf(QStringLiteral("DESCRIPTION")), row, QStringLiteral("Hip"));
    ASSERT_TRUE(list->ApplyChanges());
    // Asks the database itself, because the grid would show "Hip" even if nothing had been saved.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM BODYPART WHERE ID = ?"), {id}).toString(), "Hip");
    Manager->ActiveModule()->Update();
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 5);

    // "sh" finds both shoulders; nothing is filtered out.
    EXPECT_TRUE(list->SearchByCode(QStringLiteral("sh")));
    // The search is in lower case and the codes in upper case, so a match must ignore case. SH and
    // SHL match; KN, LB and HP do not.
    EXPECT_EQ(list->SearchResults()->Count(), 2);
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 5);

    // Deleting archives the flagged rows and the list no longer shows them.
    const int knee = Server.Scalar(QStringLiteral("SELECT ID FROM BODYPART WHERE CODE = 'KN'")).toInt();
    // Locate moves the data set's cursor and the grid's current row follows it, so the flag set
    // next lands on the row found. The same pair of steps flags the new row.
    ASSERT_TRUE(list->dsGrid->DataSet()->Locate(QStringLiteral("ID"), knee));
    list->grdList->SetSelected(list->grdList->CurrentRow(), true);
    ASSERT_TRUE(list->dsGrid->DataSet()->Locate(QStringLiteral("ID"), id));
    list->grdList->SetSelected(list->grdList->CurrentRow(), true);
    list->actDeleteRecords->Execute();
    // A delete leaves the rows in the table and marks them 'Y', which is what makes the restore
    // possible. No separate apply is needed for the mark to reach the server.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART WHERE DELETED = 'Y'")).toInt(), 2);
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 3);

    // The deleted items show both; restoring sends them back to their list.
    auto *bin = Open<TKalmoraWastebasketListModuleForm>(QStringLiteral("M_A_9"));
    ASSERT_TRUE(bin);
    // Both deleted rows name the table they came from, one entry for each row.
    EXPECT_EQ(Column(bin, QStringLiteral("BASKET")), (QStringList{"TBL_BODYPART", "TBL_BODYPART"}));
    bin->actSelectAll->Execute();
    EXPECT_EQ(bin->FlaggedCount(), 2);
    // Update works out afresh whether the action is enabled, now that rows are flagged; isEnabled
    // only reads the result.
    bin->actDeleteRecords->Update();
    ASSERT_TRUE(bin->actDeleteRecords->isEnabled());
    EXPECT_TRUE(bin->RecoverRecords());
    // Restoring takes the marks off in the original table, and the rows leave the deleted items.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART WHERE DELETED = 'Y'")).toInt(), 0);
    EXPECT_TRUE(bin->grdList->IsEmpty());

    // The deleted items became the active module, so the list is opened again and its form fetched
    // anew before counting.
    list = Open<TKalmoraBodyPartListModuleForm>(QStringLiteral("M_1_1"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 5);
}

// Deletes the rows directly in the database with known stamps, so that filter and sort have a
// fixed result.
TEST_F(PracticeEndToEnd, DeletedItemsFilterAndSortOnTheServer)
{
    // The ID becomes the last digit of the day: ID 1 gives 2026-01-01T10:00:00 and ID 4 gives
    // 2026-01-04T10:00:00. This holds only for one-digit IDs; a 10 would give the malformed day
    // "010".
    Server.Exec(QStringLiteral("UPDATE BODYPART SET DELETED = 'Y', DELETE_STAMP = '2026-01-0' || ID || 'T10:00:00', "
                               "DELETED_BY = ?"),
                {Admin});
    auto *bin = Open<TKalmoraWastebasketListModuleForm>(QStringLiteral("M_A_9"));
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->dsGrid->DataSet()->RecordCount(), 4);
    // The table holds the user's ID, while the list shows the login name. With an empty column,
    // value(0) gives an empty string instead of reading out of range.
    EXPECT_EQ(Column(bin, QStringLiteral("DELETED_BY")).value(0), "admin");
    bin->ApplyFilter(QStringLiteral("shoulder"));
    // The lower-case filter text finds descriptions with a capital S, so case does not count here
    // either.
    EXPECT_EQ(Column(bin, QStringLiteral("DESCRIPTION")), (QStringList{"Shoulder", "Shoulder, left"}));
    // Takes the filter off again; otherwise the sort below would see two rows instead of four.
    bin->ShowAll();
    // HeaderClicked wants a position but the form offers the column object, so the position is
    // searched for by comparing pointers.
    int deletedOn = -1;
    for (int i = 0; i < bin->grdList->Columns()->Count(); ++i)
        if (bin->grdList->Columns()->GetItem(i) == bin->colDeletedOn)
            deletedOn = i;
    bin->HeaderClicked(deletedOn);
    // One click gives the latest deletion first. Stamps rise with the ID, so the result is the
    // insertion order reversed, from Lower back (4th) to Knee (1st).
    EXPECT_EQ(Column(bin, QStringLiteral("DESCRIPTION")), (QStringList{"Lower back", "Shoulder, left", "Shoulder", "Knee"}));
}

// Follows a payor's log through its default order, a click each way on the date header, a tick in
// the grid and a reminder set twice.
TEST_F(PracticeEndToEnd, PayorContactLogInTheOrderAskedFor)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, DISPLAY_NAME, COMPANY_NAME) VALUES ('PA', 'Blue Valley "
                               "Insurance', 'Blue Valley Insurance')"));
    // The payor was the last contact inserted, so the highest ID is his.
    const int payor = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    // Six placeholders take contact and user in turn, three times. The dates are deliberately
    // neither rising nor falling in the order of insertion (February, March, January), so a list
    // left unsorted would fail both order checks.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, CONTACT_DATE, COMMENT, USER_ID, COMPLETED) VALUES "
                               "(?, '2026-02-01', 'first', ?, 'N'), (?, '2026-03-01', 'second', ?, 'N'), (?, "
                               "'2026-01-01', 'oldest', ?, 'Y')"),
                {payor, Admin, payor, Admin, payor, Admin});
    auto *log = Open<TKalmoraContactLogListModuleForm>(QStringLiteral("M_0_X"), {QStringLiteral("ContactID")}, {payor});
    ASSERT_TRUE(log);
    // Only the ID was passed in; the type and the name have to be looked up from the contact.
    EXPECT_EQ(log->ContactType(), "PA");
    EXPECT_EQ(log->ContactName(), "Blue Valley Insurance");
    // Without a click the newest entry comes first: March, February, January.
    EXPECT_EQ(Column(log, QStringLiteral("COMMENT")), (QStringList{"second", "first", "oldest"}));
    int dateColumn = -1, completedColumn = -1;
    for (int i = 0; i < log->grdList->Columns()->Count(); ++i) {
        if (log->grdList->Columns()->GetItem(i) == log->colContactDate)
            dateColumn = i;
        if (log->grdList->Columns()->GetItem(i) == log->colCompleted)
            completedColumn = i;
    }
    // The list already stands newest first, so the first click on the date turns it to oldest
    // first and the second turns it back.
    log->HeaderClicked(dateColumn);
    EXPECT_EQ(Column(log, QStringLiteral("COMMENT")), (QStringList{"oldest", "first", "second"}));
    log->HeaderClicked(dateColumn);
    EXPECT_EQ(Column(log, QStringLiteral("COMMENT")), (QStringList{"second", "first", "oldest"}));

    // Ticking Completed in the grid is saved with the next apply.
    log->grdList->SetCell(completedColumn, 0, QStringLiteral("Y"));
    // The edit is still only pending here, listed under the name of its data set, and the apply
    // below sends it.
    EXPECT_TRUE(log->ChangedDataSetNames().contains(QStringLiteral("List.ContactLogs")));
    ASSERT_TRUE(log->ApplyChanges());
    // Row 0 was "second" after the last sort. Asking by the comment text shows that the tick
    // reached that entry and no other row was meant.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMPLETED FROM CONTACT_LOG WHERE COMMENT = 'second'")).toString(), "Y");

    // The reminder is a real reminder of the entry's author, renewed in place.
    const int entry = Server.Scalar(QStringLiteral("SELECT ID FROM CONTACT_LOG WHERE COMMENT = 'first'")).toInt();
    log->CreateReminder(entry, QDate(2026, 4, 1));
    log->CreateReminder(entry, QDate(2026, 4, 2));
    // Two calls for the same entry leave one row, so the second call has replaced the first, and
    // the date checked below is that of 2 April.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS WHERE REMIND_TO = ?"), {Admin}).toInt(), 1);
    // The reminder goes off at the next five-minute mark of the day, which
    // is the day after when the test runs in the last minutes before midnight.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT substr(REMIND_TIME, 1, 10) FROM USER_REMINDERS")).toString(),
              IsoDateText(NextFiveMinuteMark(QDate(2026, 4, 2), QDateTime::currentDateTime()).date()));
    // Reads the entry again through the service, which must now report that a reminder exists.
    std::unique_ptr<TDataSet> detail(Res->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACTLOG_DETAIL"),
                                                    {QStringLiteral("LogID")}, {entry}));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("REMINDED"))->AsString(), "Y");
}

// Swaps two neighbours by one server call and reads the list back through the service.
TEST_F(PracticeEndToEnd, TasksChangePlacesInOneTransaction)
{
    Server.Exec(QStringLiteral("INSERT INTO TASK (DESCRIPTION, ORDINAL) VALUES ('Call', 1), ('Write', 2), ('Book', 3)"));
    const int call = Server.Scalar(QStringLiteral("SELECT ID FROM TASK WHERE DESCRIPTION = 'Call'")).toInt();
    const int write = Server.Scalar(QStringLiteral("SELECT ID FROM TASK WHERE DESCRIPTION = 'Write'")).toInt();
    // The two IDs travel as strings. Write had ordinal 2 and Call 1; after the swap Write comes
    // first, and the function answers 1.
    EXPECT_EQ(VarToInt(Res->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ChangeTaskOrder"),
                                     {QString::number(write), QString::number(call)})),
              1);
    std::unique_ptr<TDataSet> tasks(Res->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("TASK"), {}, {}));
    ASSERT_TRUE(tasks);
    QStringList order;
    for (tasks->First(); !tasks->Eof(); tasks->Next())
        order << tasks->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    // Insertion order would give Call, Write, Book, so this result shows that the query sorts by
    // the ordinal. Book keeps its third place.
    EXPECT_EQ(order, (QStringList{"Write", "Call", "Book"}));
}

// A scripted answer stands in for the entry dialog, so the whole path from the New action to the
// saved row runs without a window.
TEST_F(PracticeEndToEnd, NewContactLogEntryIsSavedUnderItsSequenceWithItsReminder)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, DISPLAY_NAME) VALUES ('PT', 'Anderson, Paul')"));
    const int client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
    auto *log = Open<TKalmoraContactLogListModuleForm>(QStringLiteral("M_0_X"), {QStringLiteral("ContactID")}, {client});
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->grdList->IsEmpty());
    // The override has to be in place before the New action runs, and it is kept in a named
    // variable so that it lives to the end of the test.
    const TSeamOverride entry(KalmoraContactLogSeams::EntryDialog,
                              std::function<bool(TKDataSource *, bool &)>([](TKDataSource *ASource, bool &AReminder) {
                                  ASource->SetChange(QStringLiteral("COMMENT"), QStringLiteral("Called about the next visit."), true);
                                  // The date is given as text with the month first: 5/4/2026 is 4
                                  // May, as the reminder check below expects.
                                  ASource->SetChange(QStringLiteral("FOLLOWUP_DATE"), QStringLiteral("5/4/2026"), true);
                                  // AReminder is a reference, so this tells the caller to create a
                                  // reminder too; returning true accepts the entry.
                                  AReminder = true;
                                  return true;
                              }));
    log->actNewRecord->Execute();
    // The action has saved the entry by itself, with no apply in between. The log was empty
    // before, so the highest ID is the new entry's.
    const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT_LOG")).toInt();
    EXPECT_GE(id, 1000);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENT FROM CONTACT_LOG WHERE ID = ?"), {id}).toString(),
              "Called about the next visit.");
    // The script set neither the contact nor the user: the first must come from the module's
    // parameter, the second from the signed-in user.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_ID FROM CONTACT_LOG WHERE ID = ?"), {id}).toInt(), client);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT USER_ID FROM CONTACT_LOG WHERE ID = ?"), {id}).toInt(), Admin);
    // The reminder goes off at the next five-minute mark of the day, which
    // is the day after when the test runs in the last minutes before midnight.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT substr(REMIND_TIME, 1, 10) FROM USER_REMINDERS")).toString(),
              IsoDateText(NextFiveMinuteMark(QDate(2026, 5, 4), QDateTime::currentDateTime()).date()));
    EXPECT_EQ(log->dsGrid->DataSet()->RecordCount(), 1);
    EXPECT_EQ(log->dsGrid->DataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), id);
}
