// The screens against the declaration of their actions. Each demo role opens
// every screen the program registers and every action it finds enabled is
// looked up among the declared ones: the walk prints how many it saw and
// how many are declared, lists the undeclared, and fails for an undeclared
// one on a screen whose actions are all to be declared, or a declared one
// its screen does not have. Then each declared action, as each demo role, a
// user holding exactly its right and one holding it at another office only:
// the screen offers it exactly when the server takes it, the offered one run
// through its own widget, the other sent as the screen would send it.
#include "../../Server/ServerFixture.h"
#include "ClientEndToEnd.h"
#include "EventLoopWait.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "KalmoraClasses.User.h"
#include "Records/KalmoraClientDetailModule.h"
#include "SOATransportClient.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>

namespace ScreenActionDeclarationsEndToEndTest {

using namespace KalmoraScreenActions;

// The demo's roles, one user each, and the password every added user takes.
const std::pair<const char *, const char *> DemoRoles[] = {
    {"maria", "Maria#2026"}, {"cadams", "Claire#2026"}, {"jpatel", "Jay#2026"}, {"lchen", "Lena#2026"}};
const QString Password = QStringLiteral("Secret#2026");

// Closes every window a screen opens on its own while it lives.
class TWindowsClosed
{
public:
    TWindowsClosed()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

// The record screens opened on a demo record: the context and the record.
struct TOpening
{
    const char *Module;
    const char *Context;
    const char *Sql;
};
const TOpening Openings[] = {
    {KalmoraScreenNames::ClientRecord, "ClientID", "SELECT 104"},
    {"M_0_B", "PayorID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_C", "ProviderID", "SELECT MIN(ID) FROM PROVIDER"},
    {"M_0_5", "DoctorID", "SELECT MIN(ID) FROM DOCTOR"},
    {"M_0_A", "ContactID", "SELECT MIN(ID) FROM OTHER"},
};

// How a declared action of the client record is brought to its offer: the
// page that lists its rows and the action flagging all of them.
struct TListed
{
    const char *Table;
    std::function<void(TKalmoraClientDetailModuleForm *)> Load;
    std::function<TCustomAction *(TKalmoraClientDetailModuleForm *)> FlagAll;
    // The request its run sends for a row.
    std::function<TSOARequest(int AClient, int ARow)> Request;
};

TSOARequest Archive(const char *ATag, int ARow)
{
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Housekeeping);
    r.Func = QLatin1String(KalmoraFunctionNames::ArchiveRecord);
    r.Args = {QLatin1String(ATag), QString::number(ARow)};
    return r;
}

const std::map<const TKalmoraScreenAction *, TListed> &Listed()
{
    using F = TKalmoraClientDetailModuleForm;
    using namespace KalmoraTableNames;
    static const std::map<const TKalmoraScreenAction *, TListed> listed = {
        {&ClientDeleteContacts,
         {ClientContact, [](F *f) { f->LoadClientContacts(); }, [](F *f) { return f->actFlagAllContacts; },
          [](int, int ARow) { return Archive(KalmoraRecordTags::ClientContact, ARow); }}},
        {&ClientDeleteDiagnoses,
         {IncidentDiagnosis, [](F *f) { f->LoadIncidentStatistics(); }, [](F *f) { return f->actSelectAllDiagnosis; },
          [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentDiagnosis, ARow); }}},
        {&ClientDeleteMeasures,
         {IncidentMeasure, [](F *f) { f->LoadIncidentStatistics(); }, [](F *f) { return f->actSelectAllMeasures; },
          [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentMeasure, ARow); }}},
        {&ClientDeleteProviders,
         {IncidentProvider, [](F *f) { f->LoadIncidentProviders(); }, [](F *f) { return f->actSelectAllProviders; },
          [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentProvider, ARow); }}},
        {&ClientDeleteTreatmentPlans,
         {IncidentTreatmentPlan, [](F *f) { f->LoadTreatmentPlans(f->GetIncidentID()); },
          [](F *f) { return f->actSelectAllTreatmentPlans; },
          [](int AClient, int ARow) {
              TSOARequest r;
              r.Service = QLatin1String(KalmoraServiceNames::Contact);
              r.Func = QLatin1String(KalmoraFunctionNames::DeleteTreatmentPlans);
              r.Args = {AClient, QString::number(ARow)};
              return r;
          }}},
    };
    return listed;
}

class ScreenActionDeclarations : public TClientEndToEnd
{
protected:
    int Office = 0, Other = 0;
    static constexpr int Client = 104;
    static constexpr int Row = 99741;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        // The demo client and his incidents are the first office's.
        Server.Exec(QStringLiteral("UPDATE CONTACT SET LOCATION_ID = ? WHERE ID = ?"), {Office, Client});
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE CLIENT_ID = ?"), {Office, Client});
        // Exactly the client record's edit right at the record's office; and
        // the same at the other office only, the record open to him at both.
        for (const auto &[name, office] : {std::pair{"holder", Office}, std::pair{"elsewhere", Other}}) {
            const int user = Server.AddUser(QLatin1String(name), Password, QString(), office);
            Server.SetPrivilege(user, Office, KalmoraScreens::ClientRecord,
                                KALMORA_PERMISSION_ACCESS | (office == Office ? KALMORA_PERMISSION_EDIT : 0));
            if (office != Office)
                Server.SetPrivilege(user, office, KalmoraScreens::ClientRecord,
                                    KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_EDIT);
        }
    }

    void TearDown() override
    {
        CloseScreens();
        TClientEndToEnd::TearDown();
    }

    void SignInAs(const QString &AUser, const QString &APassword, int AOffice)
    {
        CloseScreens();
        ASSERT_NO_FATAL_FAILURE(SignIn(AUser, APassword, AOffice, true));
        Res->LoadSettings();
        Manager->OnAuthenticateModule = [this](TKModuleManager *, TKCustomModuleClass AClass, bool &AAllow) {
            AAllow = AClass
                     && (AClass->ID() < 1 || TKalmoraModuleMenus::IsAlwaysAllowedModule(AClass->ID())
                         || Res->User()->Granted(AClass->ID(), KALMORA_PERMISSION_ACCESS, -1));
        };
    }

    void CloseScreens()
    {
        if (!Manager)
            return;
        for (int i = 0; i < 20 && Manager->ActiveModule(); ++i)
            Manager->Close();
        QCoreApplication::processEvents();
        if (Res)
            Res->Shown.clear();
    }

    QWidget *Open(TKCustomModuleClass AClass)
    {
        QStringList params;
        QVariantList args;
        for (const TOpening &o : Openings)
            if (AClass->ModuleName() == QLatin1String(o.Module)) {
                params << QLatin1String(o.Context);
                args << Server.Scalar(QLatin1String(o.Sql)).toInt();
            }
        TWindowsClosed closed;
        try {
            Manager->ShowModule(AClass->ModuleName(), params, args);
        } catch (const std::exception &) {
            return nullptr;
        }
        TKCustomModule *m = Manager->ActiveModule();
        QWidget *form = m ? m->Form() : nullptr;
        if (!form || m->metaObject() != AClass->MetaObject())
            return nullptr;
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    // A live row of ATable for the incident the record shows (or its client).
    void Prepare(const QString &ATable, int AIncident)
    {
        Server.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(ATable), {Row});
        const bool own = ATable == QLatin1String(KalmoraTableNames::ClientContact);
        Server.Exec(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (?, ?)").arg(ATable, own ? QStringLiteral("CLIENT_ID")
                                                                                            : QStringLiteral("INCIDENT_ID")),
                    {Row, own ? Client : AIncident});
    }

    bool Deleted(const QString &ATable)
    {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM %1 WHERE ID = ?").arg(ATable), {Row})
                   .toString()
               == QLatin1String("Y");
    }
};

bool Untried(const TCustomAction *AAction)
{
    const QString text = AAction->objectName() + u' ' + AAction->text();
    for (const char *word : {"close", "exit", "logout", "log off", "sign out", "help"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}


TEST_F(ScreenActionDeclarations, EveryEnabledActionOfAConvertedScreenIsDeclared)
{
    QStringList failures;
    QMap<QString, QSet<QString>> undeclared;
    QSet<QString> screens, walked, declared, missing;
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions())
        missing << action->Name();
    for (const auto &[user, password] : DemoRoles) {
        SCOPED_TRACE(user);
        ASSERT_NO_FATAL_FAILURE(SignInAs(QLatin1String(user), QLatin1String(password), Office));
        for (TKCustomModuleClass c : RegisteredModuleClasses()) {
            if (!c->FormClass())
                continue;
            CloseScreens();
            QWidget *form = Open(c);
            if (!form)
                continue;
            const QString screen = c->ModuleName();
            screens << screen;
            for (TCustomAction *a : form->findChildren<TCustomAction *>()) {
                const QString name = a->objectName();
                if (name.isEmpty())
                    continue;
                missing.remove(screen + u'.' + name);
                if (!a->OnExecute || Untried(a))
                    continue;
                a->Update();
                if (!a->Enabled())
                    continue;
                walked << screen + u'.' + name;
                if (KalmoraFindScreenAction(screen, name))
                    declared << screen + u'.' + name;
                else if (KalmoraScreenFullyDeclared(screen))
                    failures << QStringLiteral("%1.%2 enabled for %3 without a declaration")
                                    .arg(screen, name, QLatin1String(user));
                else
                    undeclared[screen] << name;
            }
        }
    }
    CloseScreens();
    for (const QString &name : std::as_const(missing))
        failures << QStringLiteral("%1 is declared but its screen has no such action").arg(name);
    std::cout << "screen actions walked as the demo roles: " << walked.size() << " enabled actions of "
              << screens.size() << " screens, " << declared.size() << " of them declared; "
              << KalmoraDeclaredActions().size() << " actions declared\n";
    for (auto it = undeclared.cbegin(); it != undeclared.cend(); ++it) {
        QStringList names = it.value().values();
        names.sort();
        std::cout << "undeclared, " << it.key().toStdString() << ": " << names.join(QStringLiteral(", ")).toStdString()
                  << '\n';
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

TEST_F(ScreenActionDeclarations, EachDeclaredActionIsOfferedExactlyWhereTheServerTakesIt)
{
    QList<std::tuple<QString, QString, int>> users;
    for (const auto &[user, password] : DemoRoles)
        users.append({QLatin1String(user), QLatin1String(password), Office});
    users.append({QStringLiteral("holder"), Password, Office});
    users.append({QStringLiteral("elsewhere"), Password, Other});
    QStringList failures, unreached;
    int offered = 0, refused = 0;
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions()) {
        SCOPED_TRACE(action->Name().toStdString());
        const auto listed = Listed().find(action);
        ASSERT_NE(listed, Listed().end()) << "no way to the declared action's rows";
        const QString table = QLatin1String(listed->second.Table);
        for (const auto &[user, password, office] : std::as_const(users)) {
            SCOPED_TRACE(user.toStdString());
            ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
            auto *form = ShowScreen<TKalmoraClientDetailModuleForm>(
                QLatin1String(KalmoraScreenNames::ClientRecord), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                {Client, Office});
            if (!form) {
                failures << QStringLiteral("%1: %2 cannot open the client record").arg(action->Name(), user);
                continue;
            }
            // The incidents page, as the user opens it, shows the current incident.
            form->pgcDetails->SetActivePage(form->tshIncidents);
            WaitFor([form] { return form->GetIncidentID() > 0; }, 3000);
            // A user the record shows no incident to is offered none of its
            // rows: the server must refuse them to him as well.
            const int incident = form->GetIncidentID() > 0
                                     ? form->GetIncidentID()
                                     : Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = ?"),
                                                     {Client})
                                           .toInt();
            Prepare(table, incident);
            listed->second.Load(form);
            if (TCustomAction *flag = listed->second.FlagAll(form)) {
                flag->Update();
                if (flag->Enabled())
                    flag->Execute();
            }
            auto *run = form->findChild<TCustomAction *>(QLatin1String(action->Action));
            ASSERT_TRUE(run);
            run->Update();
            const bool enabled = run->Enabled();
            // Held at the record's office but not offered: the screen shows
            // the user no row to offer it on, so there is nothing to compare.
            if (!enabled && Res->User()->Granted(action->Module, action->Bits, Office)) {
                unreached << action->Name() + QStringLiteral(" as ") + user;
                CloseScreens();
                continue;
            }
            bool accepted = false;
            if (enabled) {
                ++offered;
                run->Execute();
                QCoreApplication::processEvents();
                accepted = Deleted(table);
            } else {
                ++refused;
                TSOAActionScope scope(action->Name());
                const TSOARequest r = listed->second.Request(Client, Row);
                try {
                    Res->CallFunc(r.Service, r.Func, r.Args);
                } catch (const std::exception &) {
                }
                accepted = Deleted(table);
            }
            if (enabled != accepted)
                failures << QStringLiteral("%1 as %2: %3 but the server %4 it")
                                .arg(action->Name(), user, enabled ? QStringLiteral("offered") : QStringLiteral("not offered"),
                                     accepted ? QStringLiteral("takes") : QStringLiteral("refuses"));
            Res->Shown.clear();
            CloseScreens();
        }
    }
    std::cout << "declared actions: offered and taken " << offered << " times, not offered and refused " << refused
              << " times; no row shown to offer it on: " << unreached.join(QStringLiteral(", ")).toStdString() << '\n';
    EXPECT_GT(offered, 0);
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace ScreenActionDeclarationsEndToEndTest
