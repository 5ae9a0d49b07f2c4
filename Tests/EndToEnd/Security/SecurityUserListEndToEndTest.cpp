// The users list of security administration against the development server,
// as a user who may only look at it.
#include "ClientEndToEnd.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraSecurityLists.h"
#include "Variants.h"

#include <gtest/gtest.h>

namespace {

class SecurityUserListEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int viewer = Server.AddUser(QStringLiteral("sue"), QStringLiteral("sue-pw1!"), QStringLiteral("Sue"), 1);
        Server.SetPrivilege(viewer, 1, TKalmoraSecurityUserListModule::ID(), 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("sue"), QStringLiteral("sue-pw1!"), 1, true));
    }

    // What the Provider column shows on the row of AUser.
    static QString ProviderShown(TKalmoraSecurityUserListModuleForm *AList, const QString &AUser)
    {
        for (int r = 0; r < AList->grdList->RowCount(); ++r)
            if (AList->grdList->Cells(AList->colUserName->Index(), r) == AUser)
                return AList->grdList->Cells(AList->colProvider->Index(), r);
        ADD_FAILURE() << "no row of " << AUser.toStdString();
        return QString();
    }
};

TEST_F(SecurityUserListEndToEnd, TheProviderColumnNamesTheProviderAUserIs)
{
    // A provider of the practice, named as the provider lists name her.
    const int provider = VarToInt(Server.Scalar(QStringLiteral(
        "SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PR' AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1")));
    ASSERT_GT(provider, 0);
    const QString name = Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {provider}).toString();
    ASSERT_FALSE(name.isEmpty());
    const int clinician = Server.AddUser(QStringLiteral("cara"), QStringLiteral("cara-pw1!"), QStringLiteral("Cara"), 1);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {provider, clinician});

    auto *list = ShowScreen<TKalmoraSecurityUserListModuleForm>(TKalmoraSecurityUserListModule::ModuleName());
    ASSERT_TRUE(list);
    EXPECT_EQ(ProviderShown(list, QStringLiteral("cara")), name);
    EXPECT_EQ(ProviderShown(list, QStringLiteral("sue")), QString()) << "a user who is no provider shows none";
}

} // namespace
