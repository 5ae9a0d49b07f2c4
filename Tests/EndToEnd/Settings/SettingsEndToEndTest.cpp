// The settings dialogs against the development server: a change is stored
// where the settings load reads it, a refused save keeps the dialog open with
// the message and the edit, the two names of the global settings share one
// row, and the per-office and per-fee grids save what they edit.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraSettingsDialogs.h"
#include "Shell/KalmoraSettingsPreferences.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "TransportResources.h"

#include <QBuffer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The transport's resources that keep the messages shown.
class TLinkedResources : public TLinkedTransportResources
{
public:
    using TLinkedTransportResources::TLinkedTransportResources;

    // Records the text and returns at once without opening a box, so a failing btnOK->click()
    // comes back to the test. Instruction and content are kept as one entry, joined by a bar.
    int ShowMessage(TMsgDlgType, const QString &, const QString &AInstruction, const QString &AContent) override
    {
        Messages << AInstruction + QLatin1Char('|') + AContent;
        return 0;
    }
    QStringList Messages;
};

class SettingsEndToEnd : public ::testing::Test
{
protected:
    // Declared before Res, so that even plain member destruction would drop the client first and
    // the server after it.
    TKalmoraServer Server;
    std::unique_ptr<TLinkedResources> Res;
    int Office = 0;
    int User = 0;

    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, and the database lives in memory, so rows
        // and settings changed by one test are not there for the next. The server has to be
        // running before Server.Port() is read for the client.
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        User = Server.AddUser(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), QStringLiteral("Ann Admin"), Office);
        // The practice's settings are saved with the settings dialogs' rights.
        for (int module : {40040, 40140, 40170})
            Server.SetPrivilege(User, Office, module, 0x8000 | 1 | 2 | 4);
        Res = std::make_unique<TLinkedResources>(Server.Port());
        // Signing in comes last because it needs the office, the user and the rights set up above.
        // A fatal failure here keeps the test body from running, though TearDown still does.
        ASSERT_GT(Res->SignIn(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), Office), 0);
    }
    void TearDown() override
    {
        // The client goes while its server is still up.
        Res.reset();
        Server.Stop();
    }
    // The signed-in user's stored setting in AColumn.
    QVariant UserSetting(const char *AColumn)
    {
        // A placeholder can stand for a value but not for a column name, so AColumn is pasted into
        // the SQL text and must be a plain column name written in the test; the user's ID is
        // bound. The query asks the server directly, so it shows what was stored and not what the
        // client holds.
        return Server.Scalar(QStringLiteral("SELECT %1 FROM USER_SETTINGS WHERE USERID = ?").arg(QLatin1String(AColumn)),
                             {User});
    }
};

} // namespace

TEST_F(SettingsEndToEnd, NotesSettingIsStoredAndReadsBackAfterReload)
{
    TKalmoraCustomNotesDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Settings.Note")), nullptr);
    dialog.edtNotesMaxLines->ChangeValue(QStringLiteral("6"));
    // Click flips the box, so the 'Y' expected below also relies on it starting unchecked for a
    // new user.
    dialog.chkShowExpired->Click();
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Settings.Note")));

    // The dialog has to be shown first: one that was never shown is not visible either, and the
    // check after OK would prove nothing.
    dialog.show();
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(UserSetting("NOTES_MAX_LINES").toInt(), 6);
    EXPECT_EQ(UserSetting("NOTES_SHOWEXPIRED").toString(), QStringLiteral("Y"));

    // The settings are fetched again because the sign-in in SetUp came before the change; the 6
    // below must therefore have come back from the server.
    Res->LoadSettings();
    ASSERT_NE(Res->User()->Settings(), nullptr);
    EXPECT_EQ(Res->User()->Settings()->MaxNotesLines(), 6);
}

TEST_F(SettingsEndToEnd, RefusedSaveKeepsTheDialogOpenWithTheMessage)
{
    TKalmoraCustomNotesDialogModuleForm dialog;
    // The dialog loads before the failure is set up below. Loading uses the same server function
    // as saving, so the other order would refuse the load as well.
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.edtNotesMaxLines->ChangeValue(QStringLiteral("7"));
    dialog.show();
    // Saving goes through the function the dataset came from.
    Server.FailFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("USER_SETTING"),
                        QStringLiteral("Settings are locked"));
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.LastError().isEmpty());
    // The edit must still count as modified, or the second OK would have nothing to send.
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Settings.Note")));
    // The transport tells the server's refusal; no second box follows it.
    EXPECT_TRUE(Res->Errors.join(QLatin1Char('\n')).contains(QStringLiteral("Settings are locked")));
    EXPECT_TRUE(Res->Messages.isEmpty()) << Res->Messages.join(QStringLiteral(" / ")).toStdString();
    // A missing or null value converts to 0, so this holds whether or not the user has a stored
    // row yet.
    EXPECT_NE(UserSetting("NOTES_MAX_LINES").toInt(), 7);

    // Once the server takes it again, OK sends the kept edit.
    Server.ClearFailures();
    // Nothing is typed again: the 7 stored now is the edit left in the dialog by the refused save.
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(UserSetting("NOTES_MAX_LINES").toInt(), 7);
}

TEST_F(SettingsEndToEnd, GlobalSettingSavedByThePreferencesReadsBackThroughTheSignInList)
{
    TKalmoraCustomPreferenceDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Settings.Global")), nullptr);
    dialog.edtPwMinLength->ChangeValue(QStringLiteral("9"));
    dialog.chkAutoFileNumber->Click();
    dialog.show();
    dialog.btnOK->click();
    ASSERT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_FALSE(dialog.isVisible());

    Res->LoadSettings();
    EXPECT_TRUE(Res->GlobalSettings()->AutoFileNumber());
    // The test owns the returned dataset. It is asked for by another name than the dialog's
    // Settings.Global, so finding the 9 here shows that both names lead to the same stored value.
    std::unique_ptr<TDataSet> list(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"),
                                                  QStringList(), QVariantList()));
    ASSERT_TRUE(list && !list->IsEmpty());
    EXPECT_EQ(list->FieldByName(QStringLiteral("PW_MIN_LENGTH"))->AsInteger(), 9);

    // And the other way: what the sign-in list shows, the dialog shows.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SHOW_CLIENT_INTAKE = 'Y'"));
    // A second dialog is needed, since the first one loaded its values before the UPDATE.
    TKalmoraCustomPreferenceDialogModuleForm again;
    again.OnViewInitialize(&again, nullptr);
    EXPECT_TRUE(again.chkShowClientIntake->Checked());
    Res->LoadSettings();
    EXPECT_TRUE(Res->GlobalSettings()->ShowClientIntake());
}

TEST_F(SettingsEndToEnd, PreferencesSavePersonalWebAndOfficeSettingsWhereTheyAreRead)
{
    TKalmoraCustomPreferenceDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.show();
    dialog.edtXCUserName->ChangeValue(QStringLiteral("terminal-1"));
    dialog.edtAPIKey->ChangeValue(QStringLiteral("web-key"));
    dialog.pgcPages->SetActivePage(dialog.tshFOTO);
    TDataSet *foto = dialog.DataSetByName(QStringLiteral("Settings.Foto"));
    ASSERT_NE(foto, nullptr);
    // SetUp adds a single office, so the grid has one row, and row 0 edited below is Clinic A.
    ASSERT_EQ(foto->RecordCount(), 1);
    EXPECT_EQ(foto->FieldByName(QStringLiteral("LOCATION"))->AsString(), QStringLiteral("Clinic A"));
    // A cell still being edited when OK is pressed is saved too.
    dialog.grdFoto->SetCurrentColumn(1);
    dialog.grdFoto->EditCell(1, 0, true);
    ASSERT_NE(dialog.grdFoto->InplaceEdit(), nullptr);
    // The text is only in the cell's editor and is not posted here; OK itself has to move it into
    // the dataset before saving.
    dialog.grdFoto->InplaceEdit()->SetAsValue(QStringLiteral("foto-key"));

    // The Wibbi grid carries a column that never leaves the server.
    dialog.pgcPages->SetActivePage(dialog.tshWibbi);
    TDataSet *wibbi = dialog.DataSetByName(QStringLiteral("Settings.Physiotec"));
    ASSERT_NE(wibbi, nullptr);
    wibbi->Edit();
    wibbi->FieldByName(QStringLiteral("FACILITY_NUMBER"))->SetAsString(QStringLiteral("F-77"));
    // Post only puts the row into the dataset; the server gets it when OK is pressed.
    wibbi->Post();

    dialog.btnOK->click();
    ASSERT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FACILITY_NUMBER FROM PHYSIOTEC WHERE LOCATION_ID = ?"), {Office})
                  .toString(),
              QStringLiteral("F-77"));
    EXPECT_EQ(UserSetting("XC_USERNAME").toString(), QStringLiteral("terminal-1"));
    // Both tables have a column of this name. The value belongs in USER_SETTINGS, and the user's
    // own row must stay null.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT XC_USERNAME FROM KALMORA_USERS WHERE ID = ?"), {User}).isNull());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT APIKEY FROM KALMORA_WEB")).toString(), QStringLiteral("web-key"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FOTO_API_KEY FROM LOCATION WHERE ID = ?"), {Office}).toString(),
              QStringLiteral("foto-key"));
}

// The user's launch programs: each row the preferences save with both a name
// and a program reaches the settings the main window builds its launch
// actions from, in row order; a name without a program is left out.
TEST_F(SettingsEndToEnd, LaunchProgramsSavedByThePreferencesReachTheUsersSettings)
{
    TKalmoraCustomPreferenceDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.show();
    dialog.pgcPages->SetActivePage(dialog.tshIntegration);
    // These checks stop the test before index 7 could run past the end of a shorter list.
    ASSERT_EQ(dialog.edtIntegrationNames.size(), 8);
    ASSERT_EQ(dialog.edtIntegrationPrograms.size(), 8);
    dialog.edtIntegrationNames[0]->ChangeValue(QStringLiteral("Exercises"));
    dialog.edtIntegrationPrograms[0]->ChangeValue(QStringLiteral("/opt/exercises ?--client 5"));
    dialog.edtIntegrationNames[2]->ChangeValue(QStringLiteral("Unfinished"));
    dialog.edtIntegrationNames[7]->ChangeValue(QStringLiteral("Notes"));
    dialog.edtIntegrationPrograms[7]->ChangeValue(QStringLiteral("/usr/bin/notes"));
    dialog.btnOK->click();
    ASSERT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    // The lists count from 0 and the columns from 1, so index 7 is stored in INTEGRATION_PROGRAM8.
    EXPECT_EQ(UserSetting("INTEGRATION_PROGRAM8").toString(), QStringLiteral("/usr/bin/notes"));

    Res->LoadSettings();
    ASSERT_NE(Res->User()->Settings(), nullptr);
    // Rows 0, 2 and 7 were filled, but row 2 has no program, so two entries remain with no blanks
    // for the gaps. Each is name=program, with the spaces and arguments of the program kept as
    // typed.
    EXPECT_EQ(Res->User()->Settings()->Integrations().ToQStringList(),
              (QStringList{QStringLiteral("Exercises=/opt/exercises ?--client 5"), QStringLiteral("Notes=/usr/bin/notes")}));
}

TEST_F(SettingsEndToEnd, InvoiceSettingsEditShortFormsOfEveryFee)
{
    const int country = Res->CountryID();
    // Fees 1 and 2 get the practice's country and fee 3 the next number, so the dialog must list
    // two of the three.
    Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, RATE, COUNTRY_ID) VALUES (1, '97110', 85.5, ?), "
                               "(2, '97140', 60, ?), (3, 'OTHER', 10, ?)"),
                {country, country, country + 1});
    TKalmoraGenericMultipleClientInvoiceSettingModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    TDataSet *fees = dialog.DataSetByName(QStringLiteral("XCode.Fees"));
    ASSERT_NE(fees, nullptr);
    ASSERT_EQ(fees->RecordCount(), 2);
    EXPECT_EQ(fees->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("97110"));
    // The rate went in as 85.5 and reads as text with two decimals.
    EXPECT_EQ(fees->FieldByName(QStringLiteral("RATE"))->AsString(), QStringLiteral("85.50"));
    // The dataset still stands on its first row, 97110, so the edit belongs to fee 1.
    fees->Edit();
    fees->FieldByName(QStringLiteral("EXTERNAL_CODE"))->SetAsString(QStringLiteral("TE"));
    fees->FieldByName(QStringLiteral("EXTERNAL_TAG_1"))->SetAsString(QStringLiteral("Y"));
    fees->Post();
    dialog.show();
    dialog.btnOK->click();
    ASSERT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    // Joining the columns checks both at once: 'TE' and 'Y' give 'TEY', while a null in either
    // would make the whole result null.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT EXTERNAL_CODE || EXTERNAL_TAG_1 FROM FEE_XCODE WHERE "
                                           "INVOICESETTING_ID = 12 AND FEE_ID = 1"))
                  .toString(),
              QStringLiteral("TEY"));
    // Saving must not create a row for the fee of the other country.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE_XCODE WHERE FEE_ID = 3")).toInt(), 0);

    TKalmoraGenericMultipleClientInvoiceSettingModuleForm again;
    again.OnViewInitialize(&again, nullptr);
    TDataSet *reread = again.DataSetByName(QStringLiteral("XCode.Fees"));
    ASSERT_NE(reread, nullptr);
    // The new dialog also starts on its first row, which is again fee 97110.
    EXPECT_EQ(reread->FieldByName(QStringLiteral("EXTERNAL_CODE"))->AsString(), QStringLiteral("TE"));
}
