// The client record's items that write at once, on the screen: as each demo
// role, a user holding exactly an item's right where he signed in (at the
// record's office or another), one holding it at another office only and one
// who may only open the record, the item is offered exactly when the server
// takes the request it sends.
#include "../../Server/Core/ScreenActionsRecordsWrites.h"
#include "../../Server/ServerFixture.h"
#include "ClientEndToEnd.h"
#include "ScreenUsersEndToEnd.h"
#include "EventLoopWait.h"

#include "Catalogue/KalmoraModules.h"
#include "KalmoraClasses.User.h"
#include "Records/KalmoraClientDetailModule.h"
#include "SOATransportClient.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <iostream>

namespace ScreenActionsRecordsEndToEndTest {

using namespace ScreenActionsRecordsWrites;

class ScreenActionsRecords : public TScreenUsersEndToEnd
{
protected:
    int Office = 0, Other = 0, Incident = 0, Group = 0;
    static constexpr int Client = 104;
    const QString Password = QStringLiteral("Secret#2026");

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        Server.Exec(QStringLiteral("UPDATE CONTACT SET LOCATION_ID = ? WHERE ID = ?"), {Office, Client});
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE CLIENT_ID = ?"), {Office, Client});
        Incident = Server
                       .Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = ? AND "
                                              "COALESCE(DELETED, 'N') <> 'Y'"),
                               {Client})
                       .toInt();
        Group = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'GP'")).toInt();
        ASSERT_GT(Incident, 0);
        ASSERT_GT(Group, 0);
    }

    // Whether the record, open at the client's office, offers the item: its
    // action after an update, or its button.
    bool Offered(TKalmoraClientDetailModuleForm *AForm, const TKalmoraScreenAction &AAction)
    {
        const QString name = QLatin1String(AAction.Action);
        if (auto *action = AForm->findChild<TCustomAction *>(name)) {
            action->Update();
            return action->Enabled();
        }
        auto *button = AForm->findChild<QPushButton *>(name);
        EXPECT_TRUE(button) << name.toStdString();
        return button && button->isEnabled();
    }
};

TEST_F(ScreenActionsRecords, EachWritingItemIsOfferedExactlyWhereTheServerTakesIt)
{
    const std::pair<const char *, const char *> roles[] = {
        {"maria", "Maria#2026"}, {"cadams", "Claire#2026"}, {"jpatel", "Jay#2026"}, {"lchen", "Lena#2026"}};
    QStringList failures;
    int offered = 0, refused = 0;
    for (const TWrite &w : Writes) {
        if (QLatin1String(w.Action->Screen) != QLatin1String(KalmoraScreenNames::ClientRecord))
            continue;
        SCOPED_TRACE(w.Action->Name().toStdString());
        const TKalmoraScreenAction &item = *w.Action;
        // Exactly the item's right where each added user signed in, at the
        // other office only, or none; the record open to all at both offices.
        const int full = KALMORA_PERMISSION_ACCESS | item.Bits;
        const int none = item.Module == KalmoraScreens::ClientRecord ? KALMORA_PERMISSION_ACCESS : 0;
        QList<std::tuple<QString, QString, int>> users;
        for (const auto &[user, password] : roles)
            users.append({QLatin1String(user), QLatin1String(password), Office});
        const QString suffix = QString::number(&w - Writes);
        for (const auto &[name, office, here, there] :
             {std::tuple{"holder", Office, full, none}, std::tuple{"elsewhere", Other, none, full},
              std::tuple{"away", Office, none, full}, std::tuple{"opener", Office, none, none}}) {
            const QString login = QLatin1String(name) + suffix;
            const int user = Server.AddUser(login, Password, QString(), office);
            for (const int at : {Office, Other}) {
                Server.SetPrivilege(user, at, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS);
                Server.SetPrivilege(user, at, item.Module, at == Office ? here : there);
            }
            users.append({login, Password, office});
        }
        for (const auto &[user, password, office] : std::as_const(users)) {
            SCOPED_TRACE(user.toStdString());
            ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
            auto *form = ShowScreen<TKalmoraClientDetailModuleForm>(
                QLatin1String(KalmoraScreenNames::ClientRecord),
                {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Client, Office});
            ASSERT_TRUE(form);
            // The incidents page shows the incident the items act on.
            form->pgcDetails->SetActivePage(form->tshIncidents);
            WaitFor([form] { return form->GetIncidentID() > 0; }, 3000);
            const bool offers = Offered(form, item);
            Prepare(Server, w, Client);
            const TSOARequest r = Request(w, Client, Incident, Group);
            bool taken = true;
            try {
                TSOAActionScope scope(r.Action);
                Res->CallFunc(r.Service, r.Func, r.Args);
            } catch (const std::exception &) {
                taken = false;
            }
            offers ? ++offered : ++refused;
            if (offers != taken)
                failures << QStringLiteral("%1 as %2: %3 but the server %4 it")
                                .arg(r.Action, user, offers ? QStringLiteral("offered") : QStringLiteral("not offered"),
                                     taken ? QStringLiteral("takes") : QStringLiteral("refuses"));
            Res->Shown.clear();
            CloseScreens();
        }
    }
    std::cout << "client record writes: offered and taken " << offered << " times, not offered and refused " << refused
              << " times\n";
    EXPECT_GT(offered, 0);
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace ScreenActionsRecordsEndToEndTest
