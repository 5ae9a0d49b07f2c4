// "EDI837 Invoice Settings..." against the demo server: opened from the
// Settings menu, the clinic-wide claim settings, discharge status codes,
// payor submitter IDs and clearing houses of setting 8 saved by OK; flagged
// clearing houses deleted softly; a user without the edit right who can only
// cancel.
#include "Billing/KalmoraEDI837InvoiceSettings.h"
#include "ClientEndToEnd.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraDialog.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace EDI837InvoiceSettingsEndToEndTestLocal {

// Drives the dialog through its controls and data sets as a signed-in administrator, then reads
// the tables by SQL on the server, so a check sees what was stored and not what the form still
// holds. Google Test builds a new fixture for each test, and SetUp starts another in-memory
// server, so rows added or deleted by one test cannot change the counts in the next.
class EDI837InvoiceSettingsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside SignIn would return from SignIn alone; the wrapper makes it end
        // SetUp too, and Google Test then skips the test body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    TKalmora837InvoiceSettingModuleForm *Open()
    {
        // Goes by way of the Settings menu entry, so the menu wiring is tested along with the
        // form. The tests assert the pointer before they use the form.
        return OpenFromMenu<TKalmora837InvoiceSettingModuleForm>("M_Z_J", "SETTINGS", nullptr, "EDI837 Invoice Settings...");
    }
    // Answers 0 when nobody is signed in, so a query is bound to a plain number instead of a null
    // user being read.
    int UserID() { return Res->User() ? Res->User()->ID() : 0; }
    // The clearing houses of setting 8 still in use.
    int LiveClearingHouses()
    {
        // COALESCE makes a row whose DELETED is NULL count as live. A bare DELETED <> 'Y' would
        // give NULL for it, and the WHERE would drop the row.
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLEARING_HOUSE WHERE INVOICESETTING_ID = 8 AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"))
            .toInt();
    }
    // Changes the row the cursor is on, so the caller moves there first with First or Last. Post
    // ends the edit in the data set; the tests look for the value in the tables after OK.
    static void SetField(TDataSet *ADataSet, const char *AField, const QString &AValue)
    {
        ADataSet->Edit();
        ADataSet->FieldByName(QString::fromLatin1(AField))->SetAsString(AValue);
        ADataSet->Post();
    }
};

// Keeps the helpers of the base fixture but replaces its SetUp without calling it, because that
// one would sign in the administrator.
class EDI837InvoiceSettingsViewer : public EDI837InvoiceSettingsEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int user =
            Server.AddUser(QStringLiteral("viewer"), QStringLiteral("viewer-pw1!"), QStringLiteral("Vic Viewer"), 1);
        // The right is granted before SignIn, so it is already in place when the session starts.
        Server.SetPrivilege(user, 1, TKalmora837InvoiceSettingModule::ID(), 0x8000 | 1);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("viewer"), QStringLiteral("viewer-pw1!"), 1, true));
    }
};

} // namespace EDI837InvoiceSettingsEndToEndTestLocal

using EDI837InvoiceSettingsEndToEndTestLocal::EDI837InvoiceSettingsEndToEnd;
using EDI837InvoiceSettingsEndToEndTestLocal::EDI837InvoiceSettingsViewer;

// Edits four tabs and saves them with a single OK. The keys of the edited rows are kept on the
// way, so that each saved value can be found by its own row and by setting 8 afterwards.
TEST_F(EDI837InvoiceSettingsEndToEnd, GlobalSettingsCodesAndANewClearingHouseAreSavedForSettingEight)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    form->pgcPages->SetActivePage(form->tshGeneral);
    // At the size the dialog opens with: its tabs ask for more than 860 pixels.
    SaveShot(form, "edi837-invoice-settings", TKalmoraDialogForm::FittedSize(form).expandedTo(QSize(860, 720)));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("EDI837P/I Invoice Settings"));
    EXPECT_EQ(form->InvoiceSettingID(), 8);
    // An empty save location becomes the invoice folder, and that is a change to save.
    EXPECT_EQ(form->edtSaveLocation->AsValue(), GetInvoiceFolder());
    EXPECT_TRUE(form->IsModified(QStringLiteral("Settings.Invoice")));
    TDataSet *global = form->DataSetByName(QStringLiteral("Settings.Global"));
    ASSERT_NE(global, nullptr);
    EXPECT_GT(form->cbxCheckType->Items()->Count(), 0);
    form->edtPayToName->ChangeValue(QStringLiteral("Lakeside Billing"));
    form->chkAutoAssign->SetChecked(true);

    form->pgcPages->SetActivePage(form->tshDischarge);
    TDataSet *discharge = form->DataSetByName(QStringLiteral("XCode.DischargeStatus"));
    ASSERT_NE(discharge, nullptr);
    ASSERT_EQ(discharge->RecordCount(), 3) << "the demo's discharge categories";
    discharge->First();
    // The key is remembered here because the check after OK looks up the code by
    // DISCHARGESTATUS_ID and not by position.
    const int status = discharge->FieldByName(QStringLiteral("DISCHARGESTATUS_ID"))->AsInteger();
    // The leading zero matters: if the code went through a number on its way to the table it would
    // come back as "1", and the comparison with "01" would fail.
    SetField(discharge, "EXTERNAL_CODE", QStringLiteral("01"));

    form->pgcPages->SetActivePage(form->tshPayors);
    TDataSet *payors = form->DataSetByName(QStringLiteral("XCode.Payors"));
    ASSERT_NE(payors, nullptr);
    payors->First();
    const int payor = payors->FieldByName(QStringLiteral("PAYOR_ID"))->AsInteger();
    // Each row names its payor, so an identifier that goes into claims is typed on the right row.
    const QString payorName =
        Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {payor}).toString();
    // With an empty name the next comparisons could pass on two blanks, so the test stops here
    // instead.
    ASSERT_FALSE(payorName.isEmpty());
    EXPECT_EQ(payors->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(), payorName);
    // Reads the name through the first column's own field, so the check covers what the grid shows
    // in row 0 and not just what the data set holds. The cast gives null if that column is of
    // another type.
    auto *nameColumn = qobject_cast<TKDBCustomColumn *>(form->grdPayors->Columns()->Items(0));
    ASSERT_NE(nameColumn, nullptr);
    EXPECT_EQ(form->grdPayors->FieldByName(nameColumn->FieldName(), 0), payorName);
    SetField(payors, "SUBMITTER_ID", QStringLiteral("SUB77"));

    form->pgcPages->SetActivePage(form->tshClearingHouses);
    TDataSet *houses = form->DataSetByName(QStringLiteral("XCode.ClearingHouses"));
    ASSERT_NE(houses, nullptr);
    SaveShot(form, "edi837-clearing-houses");
    // Nineteen columns overflow the dialog below a wide screen: the grid
    // scrolls sideways and the houses' names (every cell) show whole.
    form->show();
    form->pgcPages->SetActivePage(form->tshClearingHouses); // its showing opens the first page
    ASSERT_NO_FATAL_FAILURE(ExpectWholeCells(form, TKalmoraDialogForm::FittedSize(form), form->grdClearingHouses));
    // Counted before the new row is added, since the last check expects exactly one house more
    // than this.
    const int demoHouses = houses->RecordCount();
    EXPECT_GE(demoHouses, 1) << "the demo clearing houses are listed";
    ASSERT_TRUE(form->actNewClearingHouse->Execute());
    // The grid's changes are applied before the cursor moves. Last is then taken to be the new
    // row, so the description below depends on new rows being put at the end.
    form->grdClearingHouses->ApplyChanges();
    houses->Last();
    SetField(houses, "DESCRIPTION", QStringLiteral("Harbor Claims Hub"));
    form->btnOK->click();
    // A click returns no result, so a failed save shows up here. Stopping now keeps the queries
    // below from reporting the same failure many times over.
    ASSERT_TRUE(form->LastError().isEmpty()) << form->LastError().toStdString();

    // Joins two columns into one value, Y for the ticked box and the typed name. In SQL a NULL on
    // either side makes the whole text NULL, so a column left unsaved fails the check as well.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AUTO_ASSIGN_FILENAME || '/' || COMPANY_NAME FROM INVOICE_SETTING WHERE ID = 8"))
                  .toString(),
              QStringLiteral("Y/Lakeside Billing"));
    // The save folder belongs to a user and a setting together, while the values above sit in the
    // one INVOICE_SETTING row that the whole clinic shares.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SAVE_LOCATION FROM USER_INVOICESETTING WHERE USER_ID = ? AND "
                                           "INVOICESETTING_ID = 8"),
                            {UserID()})
                  .toString(),
              GetInvoiceFolder());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT EXTERNAL_CODE FROM DISCHARGESTATUS_XCODE WHERE INVOICESETTING_ID = 8 AND "
                                           "DISCHARGESTATUS_ID = ?"),
                            {status})
                  .toString(),
              QStringLiteral("01"));
    // Both parts of the key are in the condition, so a submitter ID stored for another setting or
    // another payor would not satisfy the check.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUBMITTER_ID FROM PAYOR_XCODE WHERE INVOICESETTING_ID = 8 AND PAYOR_ID = ?"),
                            {payor})
                  .toString(),
              QStringLiteral("SUB77"));
    // A new clearing house starts in test mode.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INVOICESETTING_ID || RUNNING_MODE || DELETED FROM CLEARING_HOUSE WHERE "
                                           "DESCRIPTION = 'Harbor Claims Hub'"))
                  .toString(),
              QStringLiteral("8TN"));
    EXPECT_EQ(LiveClearingHouses(), demoHouses + 1);
}

// Flags the first two rows, deletes them and saves. The rows must stay in the table with a mark, a
// stamp and a user, and they must stay in the open grid as well.
TEST_F(EDI837InvoiceSettingsEndToEnd, TwoFlaggedClearingHousesAreDeletedSoftlyAndStruckThrough)
{
    // Guarantees a further live house besides the demo's own, and goes in before the dialog opens
    // so that the dialog loads it.
    Server.Exec(QStringLiteral("INSERT INTO CLEARING_HOUSE (ID, INVOICESETTING_ID, DESCRIPTION, RUNNING_MODE, DELETED) "
                               "VALUES (9101, 8, 'Aardvark Exchange', 'P', 'N')"));
    const int before = LiveClearingHouses();
    // Rows 0 and 1 are clicked below, so at least two live houses have to exist.
    ASSERT_GE(before, 2);
    auto *form = Open();
    ASSERT_TRUE(form);
    form->pgcPages->SetActivePage(form->tshClearingHouses);
    TDataSet *houses = form->DataSetByName(QStringLiteral("XCode.ClearingHouses"));
    ASSERT_NE(houses, nullptr);
    EXPECT_FALSE(form->actDeleteClearingHouses->Execute()) << "nothing flagged";
    // Calls the grid's click handler directly; column 0 holds the flags, and the last argument is
    // the row.
    form->grdClearingHouses->OnCellClick(form->grdClearingHouses, 0, 0);
    form->grdClearingHouses->OnCellClick(form->grdClearingHouses, 0, 1);
    ASSERT_EQ(form->FSelections.size(), 2);
    EXPECT_TRUE(form->IsClearingHouseFlagged(0));
    ASSERT_TRUE(form->actDeleteClearingHouses->Execute());
    // The flags are cleared by the delete, so a second press would find nothing flagged.
    EXPECT_TRUE(form->FSelections.isEmpty());
    // Both rows stay listed, struck through in every column but the flags.
    ASSERT_EQ(houses->RecordCount(), before);
    for (int row : {0, 1}) {
        QString text;
        TColor color{};
        QFont font;
        // The font starts out plain, so a strike-out seen afterwards was put there by the handler.
        // Column 1 is the first column after the flags.
        form->grdClearingHouses->OnCellFormatting(form->grdClearingHouses, 1, row, text, color, font, TKCellState{});
        EXPECT_TRUE(font.strikeOut()) << row;
    }
    form->btnOK->click();
    ASSERT_TRUE(form->LastError().isEmpty()) << form->LastError().toStdString();

    // One distinct stamp over two rows shows that both were deleted in the same step. The smallest
    // and largest DELETED_BY being equal shows the same user on both; for user 1 the text is
    // "1/2/1/1", since arg fills both places marked %1.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT DELETE_STAMP) || '/' || COUNT(*) || '/' || MIN(DELETED_BY) "
                                           "|| '/' || MAX(DELETED_BY) FROM CLEARING_HOUSE WHERE DELETED = 'Y'"))
                  .toString(),
              QStringLiteral("1/2/%1/%1").arg(UserID()));
    EXPECT_EQ(LiveClearingHouses(), before - 2);
}

// Tries each action in turn and expects a refusal, then leaves by Cancel, which must still work.
TEST_F(EDI837InvoiceSettingsViewer, WithoutTheEditRightOnlyCancelWorks)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    form->pgcPages->SetActivePage(form->tshClearingHouses);
    ASSERT_NE(form->DataSetByName(QStringLiteral("XCode.ClearingHouses")), nullptr);
    EXPECT_FALSE(form->actNewClearingHouse->Execute());
    EXPECT_FALSE(form->actFlagAllClearingHouses->Execute());
    // The click must not flag the row. The selection stays empty, so the delete below has no rows
    // to work on either.
    form->grdClearingHouses->OnCellClick(form->grdClearingHouses, 0, 0);
    EXPECT_TRUE(form->FSelections.isEmpty());
    EXPECT_FALSE(form->actDeleteClearingHouses->Execute());
    EXPECT_FALSE(form->btnOK->isEnabled());
    EXPECT_TRUE(form->btnCancel->isEnabled());
    form->btnCancel->click();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrCancel));
    // Counts over all settings, so a deletion that reached any clearing house would be noticed.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLEARING_HOUSE WHERE DELETED = 'Y'")).toInt(), 0);
}
