// "HCFA/eHCFA Invoice Settings..." against the demo server: opened from the
// Settings menu, the user's claim-form settings and the code tables of
// setting 7 saved by OK, the tabs opened when first shown, resubmission codes
// added and deleted softly, and a user without the edit right who can only
// cancel.
#include "Billing/KalmoraHCFAInvoiceSettings.h"
#include "ClientEndToEnd.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace HCFAInvoiceSettingsEndToEndTestLocal {

// Opens the claim-form dialog as an administrator on a new in-memory server for each test, edits
// through the data sets behind its tabs, presses OK and compares the stored rows of setting 7. The
// tabs open their data sets when first shown, so a test has to activate a page before it asks for
// that page's data set.
class HCFAInvoiceSettingsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    TKalmoraHCFAInvoiceSettingModuleForm *Open()
    {
        return OpenFromMenu<TKalmoraHCFAInvoiceSettingModuleForm>("M_Z_I", "SETTINGS", nullptr,
                                                                  "HCFA/eHCFA Invoice Settings...");
    }
    // Answers 0 without a signed-in user, so the queries can bind it in any case.
    int UserID() { return Res->User() ? Res->User()->ID() : 0; }
    // The first row of a grid's dataset gets AValue in EXTERNAL_CODE; answers the row's key value.
    static QVariant SetFirstCode(TDataSet *ADataSet, const char *AKey, const QString &AValue)
    {
        // Moves to the first row itself, so the result does not depend on where the grid left the
        // cursor. The data set must have a row, which the caller checks beforehand.
        ADataSet->First();
        ADataSet->Edit();
        ADataSet->FieldByName(QStringLiteral("EXTERNAL_CODE"))->SetAsString(AValue);
        ADataSet->Post();
        // The key is handed back as a variant, so the caller can bind it in SQL unchanged. It is
        // read after Post and relies on the cursor still being on the edited row.
        return ADataSet->FieldByName(QString::fromLatin1(AKey))->AsVariant();
    }
};

// Signed in as a user who may open the dialog but not edit it.
class HCFAInvoiceSettingsViewer : public HCFAInvoiceSettingsEndToEnd
{
protected:
    // Replaces the base SetUp instead of extending it; the base would sign in the administrator,
    // for whom nothing is refused.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int user =
            Server.AddUser(QStringLiteral("viewer"), QStringLiteral("viewer-pw1!"), QStringLiteral("Vic Viewer"), 1);
        // Granted before the sign-in below, so the session starts with exactly this right on the
        // dialog.
        Server.SetPrivilege(user, 1, TKalmoraHCFAInvoiceSettingModule::ID(), 0x8000 | 1);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("viewer"), QStringLiteral("viewer-pw1!"), 1, true));
    }
};

} // namespace HCFAInvoiceSettingsEndToEndTestLocal

using HCFAInvoiceSettingsEndToEndTestLocal::HCFAInvoiceSettingsEndToEnd;
using HCFAInvoiceSettingsEndToEndTestLocal::HCFAInvoiceSettingsViewer;

// Walks through five code tabs, changes the first row of each and saves everything with one OK. A
// tab whose changes were left out of the save would show up under its table name.
TEST_F(HCFAInvoiceSettingsEndToEnd, SettingsAndCodesOfEveryTabAreSavedForSettingSeven)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("HCFA-1500 Settings"));
    EXPECT_EQ(form->lblTitle->text(), QStringLiteral("HCFA-1500 Invoice Settings"));
    SaveShot(form, "hcfa-invoice-settings");
    // An empty save location becomes the invoice folder, and that is a change to save.
    EXPECT_EQ(form->edtSaveLocation->AsValue(), GetInvoiceFolder());
    EXPECT_TRUE(form->IsModified(QStringLiteral("Settings.Invoice")));
    // A negative fraction checks that both sign and decimals survive the way to the table. The
    // value -0.25 is exact in binary, so the comparison as a double loses nothing.
    form->edtHorzOffset->ChangeValue(QStringLiteral("-0.25"));

    // Each entry ties a page index to its data set, its table, the key column and the code to
    // store. Both loops below run over this list, so another tab needs just another entry.
    const struct
    {
        int Tab;
        const char *DataSet, *Table, *Key, *Code;
    } tabs[] = {{1, "XCode.Fees", "FEE_XCODE", "FEE_ID", "97110X"},
                {2, "XCode.Diagnosis", "DIAGNOSIS_XCODE", "DIAGNOSIS_ID", "M545"},
                {3, "XCode.Provider", "PROVIDER_XCODE", "PROVIDER_ID", "NPI77"},
                {4, "XCode.Location", "LOCATION_XCODE", "LOCATION_ID", "11"},
                {5, "XCode.Payors", "PAYOR_XCODE", "PAYOR_ID", "PAYER-ID-1"}};
    QList<QVariant> keys;
    for (const auto &t : tabs) {
        // Must come before the page is activated, because showing the page is what opens the data
        // set.
        EXPECT_EQ(form->DataSetByName(QString::fromLatin1(t.DataSet)), nullptr) << t.DataSet << " opened before its tab";
        form->pgcPages->SetActivePageIndex(t.Tab);
        TDataSet *ds = form->DataSetByName(QString::fromLatin1(t.DataSet));
        ASSERT_NE(ds, nullptr) << t.DataSet;
        // SetFirstCode edits a row, so an empty data set ends the test here.
        ASSERT_GT(ds->RecordCount(), 0) << t.DataSet;
        // Appended in the order of the tabs, so keys[i] belongs to tabs[i] in the checking loop. A
        // failed assertion leaves the test, so the two lists cannot drift apart.
        keys << SetFirstCode(ds, t.Key, QString::fromLatin1(t.Code));
    }
    form->btnOK->click();
    ASSERT_TRUE(form->LastError().isEmpty()) << form->LastError().toStdString();

    // The column name is put into the text because SQL cannot bind a name; the user is bound as a
    // value.
    const auto setting = [&](const char *AColumn) {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM USER_INVOICESETTING WHERE USER_ID = ? AND INVOICESETTING_ID = 7")
                                 .arg(QLatin1String(AColumn)),
                             {UserID()});
    };
    EXPECT_EQ(setting("SAVE_LOCATION").toString(), GetInvoiceFolder());
    EXPECT_DOUBLE_EQ(setting("HORZ_OFFSET").toDouble(), -0.25);
    // Table and key column come from the same entry as the code. For the first entry the query
    // reads FEE_XCODE by FEE_ID and expects "97110X".
    for (int i = 0; i < int(std::size(tabs)); ++i)
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT EXTERNAL_CODE FROM %1 WHERE INVOICESETTING_ID = 7 AND %2 = ?")
                                    .arg(QLatin1String(tabs[i].Table), QLatin1String(tabs[i].Key)),
                                {keys[i]})
                      .toString(),
                  QString::fromLatin1(tabs[i].Code))
            << tabs[i].Table;
}

// Deletes both demo codes and adds a new one before a single OK, so that one save has to carry
// deletions and an insertion together.
TEST_F(HCFAInvoiceSettingsEndToEnd, NewCodeTakesDefaultsAndFlaggedCodesAreDeletedSoftly)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    form->pgcPages->SetActivePage(form->tshCodes);
    TDataSet *codes = form->DataSetByName(QStringLiteral("HCFA.ResubmissionCodes"));
    ASSERT_NE(codes, nullptr);
    // The exact number matters, because flagging all codes and the final count of deleted rows
    // both expect two.
    ASSERT_EQ(codes->RecordCount(), 2);
    EXPECT_FALSE(form->actDeleteCodes->Execute()) << "nothing flagged";
    ASSERT_TRUE(form->actFlagAllCodes->Execute());
    ASSERT_EQ(form->FCodeSelections.size(), 2);
    ASSERT_TRUE(form->actDeleteCodes->Execute());
    EXPECT_TRUE(form->FCodeSelections.isEmpty());

    ASSERT_TRUE(form->actNewCode->Execute());
    // Applied before the cursor moves to the last row, which is taken to be the new code.
    form->grdCodes->ApplyChanges();
    codes->Last();
    codes->Edit();
    codes->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("8"));
    codes->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Void of prior claim"));
    codes->Post();
    form->btnOK->click();
    ASSERT_TRUE(form->LastError().isEmpty()) << form->LastError().toStdString();

    // Expects "1/2/" and the user's ID: one stamp shared by two rows. Grouping by stamp is thus
    // possible later, as both deletions carry the same one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT DELETE_STAMP) || '/' || COUNT(*) || '/' || MIN(DELETED_BY) "
                                           "FROM SUBMISSION_REASON_CODE WHERE INVOICESETTING_ID = 7 AND DELETED = 'Y'"))
                  .toString(),
              QStringLiteral("1/2/%1").arg(UserID()));
    // The comparison ID >= 1000 yields 1 when true. "7NN1" therefore means setting 7, no note
    // required, not deleted, and an ID of at least 1000; the test typed none of these, so they are
    // the defaults of a new row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INVOICESETTING_ID || NOTE_REQUIRED || DELETED || (ID >= 1000) FROM "
                                           "SUBMISSION_REASON_CODE WHERE CODE = '8' AND DESCRIPTION = 'Void of prior claim'"))
                  .toString(),
              QStringLiteral("7NN1"));
    // Other settings' codes are left alone.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SUBMISSION_REASON_CODE WHERE INVOICESETTING_ID <> 7 AND "
                                           "DELETED = 'Y'"))
                  .toInt(),
              0);
}

// The same dialog for a user who may look but not change: adding, deleting and OK are refused, and
// Cancel closes it with nothing deleted.
TEST_F(HCFAInvoiceSettingsViewer, WithoutTheEditRightOnlyCancelWorks)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    form->pgcPages->SetActivePage(form->tshCodes);
    ASSERT_NE(form->DataSetByName(QStringLiteral("HCFA.ResubmissionCodes")), nullptr);
    EXPECT_FALSE(form->actNewCode->Execute());
    // The result is left unasserted, since what counts is that the delete on the next line is
    // refused whatever this did.
    form->actFlagAllCodes->Execute();
    EXPECT_FALSE(form->actDeleteCodes->Execute());
    EXPECT_FALSE(form->btnOK->isEnabled());
    EXPECT_TRUE(form->btnCancel->isEnabled());
    form->btnCancel->click();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrCancel));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SUBMISSION_REASON_CODE WHERE DELETED = 'Y'")).toInt(), 0);
}
