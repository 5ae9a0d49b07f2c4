// A right ends with what grants it: a role its users hold is not deleted, a
// deleted role grants nothing, a user deleted, locked or given a new password
// is signed out at his next call, and a reminder for "All users at" an office
// reaches the users who hold a right there. A right on one kind of contact
// changes that kind only.
#include "../ServerFixture.h"

#include "Exceptions.h"
#include "SOADataStream.h"
#include "Variants.h"

#include <QDateTime>
#include <functional>

namespace RightsEndServerTestLocal {

class RightsEnd : public TDemoSignedInTest
{
protected:
    // The front desk (role 101) is the user the rules are about; the biller
    // (role 103) is the control who must go on; the administrator deletes.
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")},
                {QStringLiteral("maria"), QStringLiteral("Maria#2026")},
                {QStringLiteral("jpatel"), QStringLiteral("Jay#2026")}};
    }

    TSOAReply Call(const QString &AUser, const char *AService, const char *AFunc, const QVariantList &AArgs)
    {
        TSOARequest r;
        r.Service = QString::fromLatin1(AService);
        r.Func = QString::fromLatin1(AFunc);
        r.Token = Tokens.value(AUser);
        r.Args = AArgs;
        return Pool.Call(r);
    }

    // A call only a signed-in user with the client list's right makes.
    TSOAReply Work(const QString &AUser)
    {
        return Call(AUser, "SERVICE_CONTACT", "SearchClient", {1, QStringLiteral("A"), 0, Office});
    }

    int UserID(const char *AName)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = ?"), {QLatin1String(AName)}).toInt();
    }

    int PermissionRows(const QString &AUser)
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("UserPermissions");
        r.Token = Tokens.value(AUser);
        const TSOAReply reply = Pool.Call(r);
        EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        if (reply.ResultStream.isEmpty())
            return 0;
        TSOADataStreamReader rows(reply.ResultStream);
        QVariantList values(rows.Fields().size());
        int n = 0;
        while (rows.NextRow(values.data()))
            ++n;
        return n;
    }
};

} // namespace RightsEndServerTestLocal

using RightsEndServerTestLocal::RightsEnd;

TEST_F(RightsEnd, ARoleItsUsersHoldIsNotDeletedAndADeletedRoleGrantsNothing)
{
    ASSERT_TRUE(Work(QStringLiteral("maria")).Ok) << Work(QStringLiteral("maria")).ErrorText.toStdString();
    const TSOAReply refused =
        Call(QStringLiteral("admin"), "SERVICE_HOUSEKEEPING", "ArchiveRecord", {QStringLiteral("TBL_ROLES"), QStringLiteral("101")});
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.ErrorText.contains(QLatin1String("maria"))) << refused.ErrorText.toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM KALMORA_ROLES WHERE ID = 101")).toString(),
              QStringLiteral("N"));

    // A role deleted while a user still names it (a database of before, a
    // user restored from the archive): its rows count nowhere.
    Server.Exec(QStringLiteral("UPDATE KALMORA_ROLES SET DELETED = 'Y' WHERE ID = 101"));
    EXPECT_FALSE(Work(QStringLiteral("maria")).Ok);
    EXPECT_EQ(PermissionRows(QStringLiteral("maria")), 0);
    TKalmoraServerSession maria;
    maria.UserID = UserID("maria");
    maria.LocationID = Office;
    EXPECT_FALSE(Server.HasRight(maria, {10010}, 0x8000, 0));
    EXPECT_TRUE(Server.ClientLimits(maria).Offices.isEmpty());
    // The user list shows her without it, as the role list leaves it out.
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("KALMORA_USERS");
        r.Token = Tokens.value(QStringLiteral("admin"));
        const TSOAReply users = Pool.Call(r);
        ASSERT_TRUE(users.Ok) << users.ErrorText.toStdString();
        TSOADataStreamReader rows(users.ResultStream);
        qsizetype name = -1, role = -1;
        for (qsizetype i = 0; i < rows.Fields().size(); ++i) {
            if (rows.Fields()[i].Name == QLatin1String("USER_NAME"))
                name = i;
            if (rows.Fields()[i].Name == QLatin1String("ROLE"))
                role = i;
        }
        ASSERT_GE(role, 0);
        QVariantList values(rows.Fields().size());
        QString shown = QStringLiteral("<none>");
        while (rows.NextRow(values.data()))
            if (values.value(name).toString() == QLatin1String("maria"))
                shown = values.value(role).toString();
        EXPECT_EQ(shown, QString());
    }
    // The biller's role stands.
    EXPECT_TRUE(Work(QStringLiteral("jpatel")).Ok);
    EXPECT_GT(PermissionRows(QStringLiteral("jpatel")), 0);

    // A role nobody holds any more is deleted.
    Server.Exec(QStringLiteral("UPDATE KALMORA_ROLES SET DELETED = 'N' WHERE ID = 101"));
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = 103 WHERE ROLE_ID = 101"));
    const TSOAReply deleted =
        Call(QStringLiteral("admin"), "SERVICE_HOUSEKEEPING", "ArchiveRecord", {QStringLiteral("TBL_ROLES"), QStringLiteral("101")});
    EXPECT_TRUE(deleted.Ok) << deleted.ErrorText.toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM KALMORA_ROLES WHERE ID = 101")).toString(), QStringLiteral("Y"));
}

TEST_F(RightsEnd, AUserDeletedLockedOrGivenANewPasswordIsSignedOutAtHisNextCall)
{
    const int maria = UserID("maria");
    const struct
    {
        const char *What;
        std::function<void()> Do;
    } cases[] = {
        {"deleted",
         [&] {
             ASSERT_TRUE(Call(QStringLiteral("admin"), "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                              {QStringLiteral("TBL_USERS"), QString::number(maria)})
                             .Ok);
         }},
        {"locked", [&] { Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET LOCKED = 'Y' WHERE ID = ?"), {maria}); }},
        {"given a new password",
         [&] {
             const TSOAReply r = Call(QStringLiteral("admin"), "SERVICE_SECURITY", "SetUserPassword",
                                      {maria, QStringLiteral("Other#2026x")});
             ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
         }},
    };
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET DELETED = 'N', LOCKED = 'N' WHERE ID = ?"), {maria});
        Server.SetPassword(maria, QStringLiteral("Maria#2026"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("maria"), QStringLiteral("Maria#2026")));
        ASSERT_TRUE(Work(QStringLiteral("maria")).Ok) << c.What;
        c.Do();
        const TSOAReply after = Work(QStringLiteral("maria"));
        EXPECT_FALSE(after.Ok) << c.What;
        EXPECT_EQ(after.ErrorCode, ESOAError::SessionGoneCode) << c.What << ": " << after.ErrorText.toStdString();
        EXPECT_TRUE(Work(QStringLiteral("jpatel")).Ok) << c.What;
        EXPECT_TRUE(Work(QStringLiteral("admin")).Ok) << c.What;
    }
}

TEST_F(RightsEnd, ChangingOnesOwnPasswordEndsOnlyOnesOtherSessions)
{
    const QString first = Tokens.value(QStringLiteral("jpatel"));
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("jpatel"), QStringLiteral("Jay#2026")));
    const QString second = Tokens.value(QStringLiteral("jpatel"));
    const TSOAReply changed = Call(QStringLiteral("jpatel"), "SERVICE_SECURITY", "ChangePassword",
                                   {QStringLiteral("jpatel"), QStringLiteral("Jay#2026"), QStringLiteral("Jay#2027x")});
    ASSERT_TRUE(changed.Ok) << changed.ErrorText.toStdString();
    EXPECT_TRUE(Work(QStringLiteral("jpatel")).Ok);
    Tokens.insert(QStringLiteral("jpatel"), first);
    EXPECT_EQ(Work(QStringLiteral("jpatel")).ErrorCode, ESOAError::SessionGoneCode);
    Tokens.insert(QStringLiteral("jpatel"), second);
}

TEST_F(RightsEnd, AReminderForAllUsersAtAnOfficeReachesEveryoneWhoHoldsARightThere)
{
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
    ASSERT_NE(other, Office);
    // Someone of the other office who left: archived, he is reminded of nothing.
    const int gone = Server.AddUser(QStringLiteral("gone"), QStringLiteral("Gone#2026"), QString(), other);
    Server.SetPrivilege(gone, other, 10060, 0x8000);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET DELETED = 'Y' WHERE ID = ?"), {gone});
    const QDateTime at = QDateTime::currentDateTime().addSecs(3600);
    auto send = [&](int AID, int ALocation, int AUser, const QString &AText) {
        QVariantList args{AID, ALocation, AUser, at, AText, QStringLiteral("1")};
        for (int i = 0; i < 7; ++i)
            args << QStringLiteral("N");
        args << 0 << 0 << at << QVariant() << QDateTime::currentDateTime();
        return Call(QStringLiteral("maria"), "SERVICE_OPERATION", "CreateUpdateReminder", args);
    };
    auto reached = [&](const QString &AText) {
        QStringList names;
        for (const int id : [&] {
                 QList<int> ids;
                 Server.Run([&](QSqlDatabase &db) {
                     QSqlQuery q(db);
                     q.prepare(QStringLiteral("SELECT REMIND_TO FROM USER_REMINDERS WHERE NOTES = ? ORDER BY REMIND_TO"));
                     q.addBindValue(AText);
                     q.exec();
                     while (q.next())
                         ids << q.value(0).toInt();
                 });
                 return ids;
             }())
            names << Server.Scalar(QStringLiteral("SELECT NAME FROM KALMORA_USERS WHERE ID = ?"), {id}).toString();
        names.sort();
        return names;
    };
    // Every demo user holds a right at the second office but the biller of
    // the first office (lchen); the administrator holds his everywhere.
    const QStringList atOther{"admin", "cadams", "dprice", "jpatel", "maria"};

    ASSERT_TRUE(send(-1, other, -1, QStringLiteral("new")).Ok);
    EXPECT_EQ(reached(QStringLiteral("new")), atOther);

    // One of her own, edited to go to all users at the office: hers stays
    // hers, under its number, and the others get theirs.
    ASSERT_TRUE(send(-1, -1, UserID("maria"), QStringLiteral("mine")).Ok);
    const int mine = Server.Scalar(QStringLiteral("SELECT ID FROM USER_REMINDERS WHERE NOTES = 'mine'")).toInt();
    ASSERT_TRUE(send(mine, other, -1, QStringLiteral("edited")).Ok);
    EXPECT_EQ(reached(QStringLiteral("edited")), atOther);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REMIND_TO FROM USER_REMINDERS WHERE ID = ?"), {mine}).toInt(),
              UserID("maria"));

    // An office where nobody holds a right: refused, nothing stored.
    const int empty = Server.AddLocation(QStringLiteral("Empty Annex"), QStringLiteral("EA"));
    EXPECT_FALSE(send(-1, empty, -1, QStringLiteral("nobody")).Ok);
    EXPECT_TRUE(reached(QStringLiteral("nobody")).isEmpty());
}

TEST_F(RightsEnd, AContactChangesOnlyWithTheRightOfItsOwnKind)
{
    const auto phoneOf = [&](int AID) { return VarToStr(Server.Scalar(QStringLiteral("SELECT WORK_PHONE FROM CONTACT WHERE ID = ?"), {AID})); };
    const auto change = [&](const char *AUser, int AID, const char *AField, const QString &AValue) {
        const QVariant before = Server.Scalar(QStringLiteral("SELECT %1 FROM CONTACT WHERE ID = ?").arg(QLatin1String(AField)), {AID});
        return Pool.Call(SaveChange(Tokens.value(QLatin1String(AUser)), "SERVICE_CONTACT", "CONTACT_DETAIL", "CONTACT", "ID",
                                    {{"ID", AID, AID}, {AField, before, AValue}}));
    };
    const int payor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA'")).toInt();
    const int client = 101;
    const int other = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'XX'")).toInt();
    ASSERT_GT(payor, 0);
    ASSERT_GT(other, 0);
    // The front desk holds the payor list's view only; the biller edits payors.
    const QString phone = phoneOf(payor);
    EXPECT_FALSE(change("maria", payor, "WORK_PHONE", QStringLiteral("555-0142")).Ok);
    EXPECT_EQ(phoneOf(payor), phone);
    EXPECT_TRUE(change("jpatel", payor, "WORK_PHONE", QStringLiteral("555-0143")).Ok);
    EXPECT_EQ(phoneOf(payor), QStringLiteral("555-0143"));
    EXPECT_TRUE(change("maria", client, "WORK_PHONE", QStringLiteral("555-0144")).Ok);
    // Without the client record's edit right, at either office, the other
    // contacts' right renames no client; it still changes other contacts.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET EDIT_PRIVILEGE = 'N' WHERE USER_ID = 101 AND ACTION_ID = 10011"));
    const QString name = VarToStr(Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = ?"), {client}));
    EXPECT_FALSE(change("maria", client, "LAST_NAME", QStringLiteral("Renamed")).Ok);
    EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = ?"), {client})), name);
    EXPECT_TRUE(change("maria", other, "WORK_PHONE", QStringLiteral("555-0145")).Ok);
    EXPECT_EQ(phoneOf(other), QStringLiteral("555-0145"));
}
