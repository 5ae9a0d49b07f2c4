// The role detail screen against the development server: a new role is
// saved under an ID of the user sequence, its privileges are ticked and
// stored, copied to the other offices and into another role, and the role
// is archived.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSecurityRoleDetail.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "Core/KalmoraServer.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class RoleDetailEndToEnd : public TClientEndToEnd
{
protected:
    int OfficeA = 0, OfficeB = 0, OfficeC = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        OfficeA = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        OfficeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        OfficeC = Server.AddLocation(QStringLiteral("Clinic C"), QStringLiteral("C"));
        // A and B share a zone; C is elsewhere.
        Server.Exec(QStringLiteral("UPDATE LOCATIONS SET REGION = ? WHERE ID IN (?, ?)"), {QStringLiteral("N"), OfficeA, OfficeB});
        Server.Exec(QStringLiteral("UPDATE LOCATIONS SET REGION = ? WHERE ID = ?"), {QStringLiteral("S"), OfficeC});
        const int admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), OfficeA);
        for (int office : {OfficeA, OfficeB, OfficeC})
            for (int id : {11200, 11201})
                Server.SetPrivilege(admin, office, id, 0x8000 | 1 | 2 | 4);

        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), OfficeA, true));
    }

    TKalmoraSecurityRoleDetailModuleForm *Open(int ARoleID)
    {
        Manager->ShowModule(QStringLiteral("M_0_V"), {QStringLiteral("RoleID")}, {ARoleID});
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        auto *form = qobject_cast<TKalmoraSecurityRoleDetailModuleForm *>(module->Form());
        // Pages report a change only on a shown, active form.
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }

    QString Privilege(int AOwner, int ALocation, int AAction, const char *AField)
    {
        return Server
            .Scalar(QStringLiteral("SELECT %1 FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND LOCATION_ID = ? AND "
                                   "ACTION_ID = ?")
                        .arg(QString::fromLatin1(AField)),
                    {AOwner, ALocation, AAction})
            .toString();
    }
};

} // namespace

TEST_F(RoleDetailEndToEnd, NewRoleIsSavedTickedCopiedAndArchived)
{
    auto *form = Open(-1);
    ASSERT_TRUE(form);
    form->edtRoleName->ChangeValue(QStringLiteral("Front desk"));

    // Showing the data tab saves the role first; its grid is then editable.
    form->pgcDetails->SetActivePageIndex(1);
    const int roleID = form->RoleID();
    ASSERT_GT(roleID, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM KALMORA_ROLES WHERE ID = ?"), {roleID}).toString(),
              QStringLiteral("Front desk"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT VIEW_TYPE FROM KALMORA_ROLES WHERE ID = ?"), {roleID}).toString(),
              QStringLiteral("A"));
    TKalmoraPrivilegeTab *tab = form->tabData;
    EXPECT_EQ(tab->LocationID(), OfficeA);
    EXPECT_FALSE(tab->GridReadOnly());
    EXPECT_TRUE(tab->cbxLocations->isEnabled());

    // Tick "View/Allow" of the client screen and "Select All" on nothing else.
    TDataSet *rows = form->DataSetByName(QStringLiteral("Role.Data"));
    ASSERT_TRUE(rows);
    bool found = false;
    for (rows->First(); !rows->Eof(); rows->Next())
        if (rows->FieldByName(QStringLiteral("ACTION_ID"))->AsInteger() == 10011) {
            found = true;
            break;
        }
    ASSERT_TRUE(found);
    rows->Edit();
    rows->FieldByName(QStringLiteral("ACCESS_PRIVILEGE"))->SetAsString(QStringLiteral("Y"));
    rows->Post();
    ASSERT_TRUE(form->IsModified(QStringLiteral("Role.Data")));

    // Copying to the same zone saves the tick and reaches office B only.
    tab->btnCopyPrivilegesByZone->click();
    EXPECT_EQ(Privilege(roleID, OfficeA, 10011, "ACCESS_PRIVILEGE"), QStringLiteral("Y"));
    EXPECT_EQ(Privilege(roleID, OfficeB, 10011, "ACCESS_PRIVILEGE"), QStringLiteral("Y"));
    EXPECT_NE(Privilege(roleID, OfficeC, 10011, "ACCESS_PRIVILEGE"), QStringLiteral("Y"));
    tab->btnCopyPrivileges->click();
    EXPECT_EQ(Privilege(roleID, OfficeC, 10011, "ACCESS_PRIVILEGE"), QStringLiteral("Y"));

    // Another office's grid: its own rows.
    tab->cbxLocations->SetAsValue(QString::number(OfficeC));
    tab->LocationChange();
    rows = form->DataSetByName(QStringLiteral("Role.Data"));
    ASSERT_TRUE(rows);
    rows->First();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger(), OfficeC);
    tab->SelectAll(true);
    form->ApplyChanges();
    EXPECT_EQ(Privilege(roleID, OfficeC, 10021, "DELETE_PRIVILEGE"), QStringLiteral("Y"));
    EXPECT_NE(Privilege(roleID, OfficeA, 10021, "DELETE_PRIVILEGE"), QStringLiteral("Y"));

    // A second role takes all privileges of the first.
    const int second = VarToInt(Res->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                              {QStringLiteral("SEQ_USER"), 1}));
    Server.Exec(QStringLiteral("INSERT INTO KALMORA_ROLES (ID, DESCRIPTION, VIEW_TYPE) VALUES (?, ?, ?)"),
                {second, QStringLiteral("Billing"), QStringLiteral("A")});
    const QString others = VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Roles"), {second}));
    EXPECT_EQ(others, QStringLiteral("Front desk=%1").arg(roleID));
    Res->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("CopyRole"), {roleID, second});
    EXPECT_EQ(Privilege(second, OfficeB, 10011, "ACCESS_PRIVILEGE"), QStringLiteral("Y"));
    EXPECT_EQ(Privilege(second, OfficeB, 10011, "PRIVILEGE_TYPE"), QStringLiteral("R"));

    // The role list row and the archive.
    std::unique_ptr<TDataSet> list(Res->OpenQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("KALMORA_ROLES"),
                                                  QStringList(), {}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->RecordCount(), 2);
    form->actDeleteRole->Update();
    ASSERT_TRUE(form->actDeleteRole->Enabled());
    form->actDeleteRoleExecute();
    list.reset(Res->OpenQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("KALMORA_ROLES"), QStringList(), {}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->RecordCount(), 1);
}

TEST_F(RoleDetailEndToEnd, SavedRoleReopensWithItsUsersAndViewType)
{
    const int roleID = 500;
    Server.Exec(QStringLiteral("INSERT INTO KALMORA_ROLES (ID, DESCRIPTION, VIEW_TYPE, VIEW_SELF_CLIENTS) VALUES (?, ?, ?, ?)"),
                {roleID, QStringLiteral("Clinicians"), QStringLiteral("S"), QStringLiteral("Y")});
    const int user = Server.AddUser(QStringLiteral("casey"), QStringLiteral("c4sey-pw"), QString(), OfficeA);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = ? WHERE ID = ?"), {roleID, user});

    auto *form = Open(roleID);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtRoleName->AsValue(), QStringLiteral("Clinicians"));
    EXPECT_EQ(form->cbxViewTypes->AsValue(), QStringLiteral("S"));
    EXPECT_TRUE(form->ViewSelfBoxes()[2]->isEnabled());
    TDataSet *users = form->DataSetByName(QStringLiteral("Role.Users"));
    ASSERT_TRUE(users);
    ASSERT_EQ(users->RecordCount(), 1);
    EXPECT_EQ(users->FieldByName(QStringLiteral("USER_NAME"))->AsString(), QStringLiteral("casey"));

    // Renaming is saved by the caption bar's first question.
    form->edtRoleName->ChangeValue(QStringLiteral("Clinical staff"));
    QString option;
    int image = 0;
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, QStringLiteral("Clinical staff=%1").arg(roleID));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM KALMORA_ROLES WHERE ID = ?"), {roleID}).toString(),
              QStringLiteral("Clinical staff"));
}
