// The notes-bar settings dialog against the development server: a change is
// stored, reads back through the settings load, and a refused save keeps the
// dialog open with the message and the edit.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "KalmoraServer.h"
#include "KalmoraSettingsDialogs.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "TransportResources.h"

#include <QBuffer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class TLinkedResources : public TTransportResourcesBase
{
public:
    explicit TLinkedResources(int APort) : TTransportResourcesBase(FClient)
    {
        InstallKalmoraServiceRegistry();
        FClient.SetHeartbeatInterval(60);
        FClient.SetOnError([this](QObject *, const QString &m, bool &retry) {
            Errors << m;
            retry = false;
        });
        FClient.Start(QStringLiteral("localhost"), APort);
    }
    ~TLinkedResources() override { FClient.Stop(); }

    void RaiseException(const std::exception &E) override { Errors << QString::fromUtf8(E.what()); }
    int ShowMessage(TMsgDlgType, const QString &, const QString &AInstruction, const QString &AContent) override
    {
        Messages << AInstruction + QLatin1Char('|') + AContent;
        return 0;
    }

    QStringList Errors;
    QStringList Messages;

private:
    TKalmoraAppTransportClient FClient;
};

class SettingsEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TLinkedResources> Res;
    int Office = 0;
    int User = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        User = Server.AddUser(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), QStringLiteral("Ann Admin"), Office);
        Res = std::make_unique<TLinkedResources>(Server.Port());
        ASSERT_GT(Res->SignIn(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), Office), 0);
    }
    void TearDown() override
    {
        Res.reset();
        Server.Stop();
    }
};

} // namespace

TEST_F(SettingsEndToEnd, DISABLED_NotesSettingIsStoredAndReadsBackAfterReload)
{
    TKalmoraCustomNotesDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Settings.Note")), nullptr);
    dialog.edtNotesMaxLines->ChangeValue(QStringLiteral("6"));
    dialog.chkShowExpired->Click();
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Settings.Note")));

    dialog.show();
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NOTES_MAX_LINES FROM USER_SETTINGS WHERE USERID = ?"), {User}).toInt(),
              6);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NOTES_SHOWEXPIRED FROM USER_SETTINGS WHERE USERID = ?"), {User})
                  .toString(),
              QStringLiteral("Y"));

    Res->LoadSettings();
    ASSERT_NE(Res->User()->Settings(), nullptr);
    EXPECT_EQ(Res->User()->Settings()->MaxNotesLines(), 6);
}

TEST_F(SettingsEndToEnd, DISABLED_RefusedSaveKeepsTheDialogOpenWithTheMessage)
{
    TKalmoraCustomNotesDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.edtNotesMaxLines->ChangeValue(QStringLiteral("7"));
    dialog.show();
    // Saving goes through the function the dataset came from.
    Server.FailFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("USER_SETTING"),
                        QStringLiteral("Settings are locked"));
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.LastError().isEmpty());
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Settings.Note")));
    ASSERT_FALSE(Res->Messages.isEmpty());
    EXPECT_NE(Server.Scalar(QStringLiteral("SELECT NOTES_MAX_LINES FROM USER_SETTINGS WHERE USERID = ?"), {User}).toInt(),
              7);

    // Once the server takes it again, OK sends the kept edit.
    Server.ClearFailures();
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NOTES_MAX_LINES FROM USER_SETTINGS WHERE USERID = ?"), {User}).toInt(),
              7);
}
