// The privilege grids of the role and user records, driven as a security
// administrator does: boxes ticked and cleared by click and Space at one
// office of two, saved by the screen's own steps, and then enforced by the
// server for the user they were given to, at a fresh sign-in. The
// administrator holds only the edit right on the record screen.
#include "../../Server/ServerFixture.h"
#include "ClientEndToEnd.h"
#include "GridClicks.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraSecurityRoleDetail.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "Shell/KalmoraSecurityUserDetailModule.h"
#include "Variants.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace PrivilegeGridsEndToEndTest {

// Ticks and clears privilege boxes on the role and user record screens, then checks the stored
// rows and the server's answers to the user who received the rights. The whole test runs once for
// each entry in Editors, and Owner() decides whether the role or the user is the record being
// edited. An administrator works through the client's screens, while the grantee's requests go
// through a separate pool with tokens of their own. Changes are made at office B only, so office A
// serves as the counter-check, and the grantee signs in after the boxes have been saved.
constexpr int RoleRecord = 11201, UserRecord = 11191;
constexpr int UserDetailScreen = 11191, UnlockAccounts = 23000, ClientListing = 30030, OtherSettings = 40140;

// One of the two record screens that edit privileges.
struct TEditor
{
    const char *Name;
    const char *Module;
    const char *IDContext;
    // The module on whose ID the administrator receives the edit right; without it the grids would
    // stay read-only.
    int RecordModule;
    bool Role; // the rights go to a role the user holds, else to the user himself
};

// IDContext is the context name through which the screen learns which record to open, so it has to
// fit the module beside it.
const TEditor Editors[] = {
    {"RoleRecord", "M_0_V", "RoleID", RoleRecord, true},
    {"UserRecord", "M_0_U", "UserID", UserRecord, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TEditor.
// Without it, failure messages would print the struct as raw bytes.
void PrintTo(const TEditor &AEditor, std::ostream *AOut)
{
    *AOut << AEditor.Name;
}

class PrivilegeGridsEndToEnd : public TClientEndToEnd, public ::testing::WithParamInterface<TEditor>
{
protected:
    int OfficeA = 0, OfficeB = 0, Grantee = 0, Role = 0;
    // Carries requests under whatever token they are given, apart from the client's own session,
    // so the grantee can act while the administrator stays signed in.
    TSOAConnectionPool Pool;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Uses the location that already exists after Start, whatever its ID is; only office B is
        // added here.
        OfficeA = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        OfficeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        const int admin = Server.AddUser(QStringLiteral("sec"), QStringLiteral("Sec#2026pw"), QString(), OfficeA);
        // The right is needed at both offices: the administrator signs in at A but edits the
        // rights for B.
        for (int office : {OfficeA, OfficeB})
            Server.SetPrivilege(admin, office, GetParam().RecordModule, 0x8000 | 2);
        Grantee = Server.AddUser(QStringLiteral("gina"), QStringLiteral("Gina#2026pw"), QString(), OfficeA);
        Role = 9001;
        Server.Exec(QStringLiteral("INSERT INTO KALMORA_ROLES (ID, DESCRIPTION, VIEW_TYPE) VALUES (?, 'Desk', 'A')"),
                    {Role});
        // The user holds the role in both runs. In the role run this link is the path by which the
        // ticked rights reach the user; in the user run the role receives no ticks.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = ? WHERE ID = ?"), {Role, Grantee});
        ActivateLocalPool(Pool, Server.Port());
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("sec"), QStringLiteral("Sec#2026pw"), OfficeA));
    }

    // Serves both as the record the screen opens and as the USER_ID looked up in
    // KALMORA_PRIVILEGES, where a role's rows are therefore found under the role's ID, here 9001.
    int Owner() const { return GetParam().Role ? Role : Grantee; }

    // The column name is put into the text with arg() because SQL placeholders can stand for
    // values but not for names. AField therefore has to be a fixed column name from the test,
    // while the three keys are bound.
    QString Stored(int ALocation, int AAction, const char *AField)
    {
        return Server
            .Scalar(QStringLiteral("SELECT %1 FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND LOCATION_ID = ? AND "
                                   "ACTION_ID = ?")
                        .arg(QString::fromLatin1(AField)),
                    {Owner(), ALocation, AAction})
            .toString();
    }

    TKalmoraDetailModuleForm *Open()
    {
        Manager->ShowModule(QString::fromLatin1(GetParam().Module), {QString::fromLatin1(GetParam().IDContext)},
                            {Owner()});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraDetailModuleForm *>(module->Form()) : nullptr;
        if (form) {
            // The size, the visible window and the event round have to come before any input:
            // clicks are aimed at laid-out cells, and key presses depend on an active window with
            // focus.
            form->resize(1100, 800);
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }

    // The two forms are tried in turn because each declares its own PrivilegeTab(). Any other form
    // gives null.
    static TKalmoraPrivilegeTab *Tab(TKalmoraDetailModuleForm *AForm, int APage)
    {
        if (auto *role = qobject_cast<TKalmoraSecurityRoleDetailModuleForm *>(AForm))
            return role->PrivilegeTab(APage);
        if (auto *user = qobject_cast<TKalmoraSecurityUserDetailModuleForm *>(AForm))
            return user->PrivilegeTab(APage);
        return nullptr;
    }

    // The tab shown as a click on it does, at office B.
    TKalmoraPrivilegeTab *ShowTab(TKalmoraDetailModuleForm *AForm, int APage)
    {
        AForm->pgcDetails->SetActivePageIndex(APage);
        QCoreApplication::processEvents();
        TKalmoraPrivilegeTab *tab = Tab(AForm, APage);
        // The office is picked only when the tab is not at B already, so the list is not operated
        // without need. A null tab is passed back for the caller to assert.
        if (tab && tab->LocationID() != OfficeB)
            PickFromList(tab->cbxLocations, QString::number(OfficeB));
        return tab;
    }

    // Finds the row by its action number, so the tests do not depend on how the grid sorts its
    // rows. Gives -1 when the action is not on this tab.
    static int RowOf(TKalmoraPrivilegeTab *ATab, int AAction)
    {
        for (int r = 0; r < ATab->grdPrivileges->RowCount(); ++r)
            if (ATab->grdPrivileges->FieldByName(QStringLiteral("ACTION_ID"), r).toInt() == AAction)
                return r;
        return -1;
    }

    static int ColumnOf(TKalmoraPrivilegeTab *ATab, const char *AField)
    {
        for (TKDBCheckBoxColumn *c : ATab->CheckColumns)
            if (c->FieldName() == QLatin1String(AField))
                return c->Index();
        return -1;
    }

    // A click on the box, or Space on its cell.
    static void Toggle(TKalmoraPrivilegeTab *ATab, int AAction, const char *AField, bool AByKey)
    {
        // Looked up afresh on each call, since the rows belong to whichever tab is shown. A -1
        // stops the helper before any input is sent; GoogleTest's fatal assertions need a void
        // function, which is why this returns nothing.
        const int row = RowOf(ATab, AAction), col = ColumnOf(ATab, AField);
        ASSERT_GE(row, 0) << AAction;
        ASSERT_GE(col, 0) << AField;
        TKDBGrid *grid = ATab->grdPrivileges;
        if (AByKey) {
            // Space acts on the current cell of the focused grid, so focus, row and column must
            // all be set before the key is sent. A click carries its own position and needs none
            // of this.
            grid->setFocus();
            grid->SetCurrentRow(row);
            grid->SetCurrentColumn(col);
            QTest::keyClick(grid, Qt::Key_Space);
        } else {
            ClickGridCell(grid, col, row);
        }
        QCoreApplication::processEvents();
    }

    // A fresh sign-in of the user at the office: its session's token.
    QString SignInAs(const QString &AUser, const QString &APassword, int AOffice)
    {
        TSOARequest login;
        login.Service = QStringLiteral("SERVICE_SECURITY");
        login.Func = QStringLiteral("Login");
        login.Args = {AUser, APassword, QStringLiteral("127.0.0.1"), AOffice, QDateTime::currentDateTime(), 2};
        const QString token = Pool.Call(login).NewToken;
        // Only an EXPECT is possible, as fatal assertions cannot be used in a function that
        // returns a value. After a failed login the empty token is still returned.
        EXPECT_FALSE(token.isEmpty());
        return token;
    }

    // Takes the request by value, so the token is written into a copy and the same request can be
    // sent again under another session.
    TSOAReply Send(const QString &AToken, TSOARequest ARequest)
    {
        ARequest.Token = AToken;
        return Pool.Call(ARequest);
    }

    static TSOARequest Call(const char *AService, const char *AFunc, const QVariantList &AArgs)
    {
        TSOARequest r;
        r.Service = QString::fromLatin1(AService);
        r.Func = QString::fromLatin1(AFunc);
        r.Args = AArgs;
        return r;
    }

    // A query names its statement as "@" followed by the function, for example "@USER_DETAIL".
    // Call() leaves Kind at its default and passes plain arguments instead of named, typed
    // parameters.
    static TSOARequest Query(const char *AService, const char *AFunc, const QList<TSOAParam> &AParams)
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = QString::fromLatin1(AService);
        r.Func = QString::fromLatin1(AFunc);
        r.Statement = QLatin1Char('@') + r.Func;
        r.Params = AParams;
        return r;
    }
};

// A failed reply alone is not enough: the text must also speak of a missing right. A request that
// fails for some other reason, such as a bad argument, therefore does not pass as a refusal.
bool Refused(const TSOAReply &AReply)
{
    return !AReply.Ok
           && (AReply.ErrorText.contains(QLatin1String("not allowed"), Qt::CaseInsensitive)
               || AReply.ErrorText.contains(QLatin1String("no right"), Qt::CaseInsensitive)
               || AReply.ErrorText.contains(QLatin1String("Access denied"), Qt::CaseInsensitive));
}

TEST_P(PrivilegeGridsEndToEnd, BoxesTickedByClickAndKeyAreStoredPerOfficeAndEnforcedAtTheNextSignIn)
{
    TKalmoraDetailModuleForm *form = Open();
    ASSERT_TRUE(form);

    // Every tab at office B: one box by click, one by Space; on the data tab
    // "Edit" is ticked and cleared again.
    const struct
    {
        int Page, Action;
        const char *Field;
        bool ByKey;
    } steps[] = {
        {1, UserDetailScreen, "ACCESS_PRIVILEGE", false}, {1, UserDetailScreen, "EDIT_PRIVILEGE", true},
        {1, UserDetailScreen, "EDIT_PRIVILEGE", false},   {2, UnlockAccounts, "ACCESS_PRIVILEGE", true},
        {3, ClientListing, "ACCESS_PRIVILEGE", false},    {3, ClientListing, "ADD_PRIVILEGE", true},
        {4, OtherSettings, "ACCESS_PRIVILEGE", false},    {4, OtherSettings, "EDIT_PRIVILEGE", true},
    };
    // No page has the number -1, so the first step always opens its tab. The steps are grouped by
    // page, giving four tab changes for eight toggles; moving on to the next page also saves the
    // previous one.
    int shown = -1;
    TKalmoraPrivilegeTab *tab = nullptr;
    for (const auto &s : steps) {
        if (s.Page != shown) {
            tab = ShowTab(form, s.Page);
            shown = s.Page;
            ASSERT_TRUE(tab);
            ASSERT_EQ(tab->LocationID(), OfficeB);
            ASSERT_FALSE(tab->GridReadOnly()) << "the edit right at office B opens the grid";
        }
        ASSERT_NO_FATAL_FAILURE(Toggle(tab, s.Action, s.Field, s.ByKey));
    }
    // Leaving the last tab saves it, as every tab change saved the one before.
    form->pgcDetails->SetActivePageIndex(0);
    // Lets events queued by the page change run before the database is read.
    QCoreApplication::processEvents();

    // The Edit box of the user screen was ticked by Space and then cleared by a click, so "N" is
    // expected there. The other six boxes were toggled once and end as "Y".
    const struct
    {
        int Action;
        const char *Field;
        const char *Stored;
    } stored[] = {
        {UserDetailScreen, "ACCESS_PRIVILEGE", "Y"}, {UserDetailScreen, "EDIT_PRIVILEGE", "N"},
        {UnlockAccounts, "ACCESS_PRIVILEGE", "Y"},   {ClientListing, "ACCESS_PRIVILEGE", "Y"},
        {ClientListing, "ADD_PRIVILEGE", "Y"},       {OtherSettings, "ACCESS_PRIVILEGE", "Y"},
        {OtherSettings, "EDIT_PRIVILEGE", "Y"},
    };
    for (const auto &s : stored) {
        EXPECT_EQ(Stored(OfficeB, s.Action, s.Field), QString::fromLatin1(s.Stored)) << s.Action << ' ' << s.Field;
        // Compared with "Y" rather than "N", so that it holds whether office A has a row with
        // another value or none at all.
        EXPECT_NE(Stored(OfficeA, s.Action, s.Field), QStringLiteral("Y")) << "office A: " << s.Action << ' ' << s.Field;
    }

    // The user they were given to, signed in afresh: accepted at office B
    // where they were ticked, refused at office A, and the cleared "Edit"
    // refused at B, its rows unchanged.
    const QString name = QStringLiteral("gina"), password = QStringLiteral("Gina#2026pw");
    // The grantee asks for his own record, but the right to view it still has to come from the
    // ticked Access box.
    const QList<TSOAParam> user = {{QStringLiteral("UserID"), ftInteger, Grantee}};
    const struct
    {
        const char *What;
        TSOARequest Request;
    } granted[] = {
        {"the user record it may view", Query("SERVICE_SECURITY", "USER_DETAIL", user)},
        {"unlocking an account", Call("SERVICE_SECURITY", "UnlockUser", {Grantee})},
        {"the settings screen's office grid", Query("SERVICE_LOOKUP", "PHYSIOTEC", {})},
    };
    // Both sign-ins happen after the boxes were saved. The user and password are the same, so the
    // office is the only difference between the two sessions.
    const QString atB = SignInAs(name, password, OfficeB), atA = SignInAs(name, password, OfficeA);
    for (const auto &g : granted) {
        const TSOAReply there = Send(atB, g.Request);
        EXPECT_TRUE(there.Ok) << g.What << ": " << there.ErrorText.toStdString();
        // The identical request goes out under the office A token, so a refusal here can only be
        // due to the office and not to the arguments.
        const TSOAReply elsewhere = Send(atA, g.Request);
        EXPECT_TRUE(Refused(elsewhere)) << g.What << " at office A: " << elsewhere.ErrorText.toStdString();
    }
    // Taken just before the forbidden call and compared with the same hash after it, so a refusal
    // that had nevertheless altered the covered data would be noticed.
    const QByteArray before = DatabaseHash(Server, {QStringLiteral("KALMORA_SESSIONS")});
    const TSOAReply edit =
        Send(atB, Call("SERVICE_SECURITY", "SetUserPassword", {Grantee, QStringLiteral("New#2026pw")}));
    EXPECT_TRUE(Refused(edit)) << "the cleared Edit box: " << edit.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server, {QStringLiteral("KALMORA_SESSIONS")}), before);
}

// The name function makes the runs end in RoleRecord and UserRecord instead of 0 and 1. GoogleTest
// requires such names to be unique and free of spaces and punctuation, which applies to any entry
// added to Editors.
INSTANTIATE_TEST_SUITE_P(BothRecords, PrivilegeGridsEndToEnd, ::testing::ValuesIn(Editors),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace PrivilegeGridsEndToEndTest
