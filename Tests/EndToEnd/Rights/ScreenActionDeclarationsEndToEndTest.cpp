// The screens against the declaration of their actions. Each demo role opens
// every screen the program registers (a record screen on a demo record) and
// every action, button and grid row add it finds enabled is looked up among
// the declared ones: the walk prints how many it saw and how many are
// declared, lists the undeclared, and fails for an undeclared one on a
// screen whose actions are all to be declared, or a declared one its screen
// does not have. Then each declared action, as each demo role, a
// user holding exactly its right and one holding it at another office only:
// the screen offers it exactly when the server takes it, the offered one run
// through its own widget, the other sent as the screen would send it.
#include "../../Server/Core/ScreenActionsRecordsWrites.h"
#include "../../Server/ServerFixture.h"
#include "../RecordScreens/RecordScreenCases.h"
#include "ClientEndToEnd.h"
#include "EventLoopWait.h"

#include "FormControls/OrbelButtons.h"
#include "Grid/OrbelDBGrid.h"
#include "Pages/OrbelPageControl.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "KalmoraClasses.User.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "Practice/KalmoraOtherContactDetailModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Schedule/KalmoraWaitingListModule.h"
#include "Shell/KalmoraUserReminders.h"
#include "SOATransportClient.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QToolButton>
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

// A screen opened on a demo record: the context and the record.
struct TOpening
{
    const char *Module;
    const char *Context;
    const char *Sql;
};
// What the runs of offered-versus-taken found: each run where the screen's
// offer and the server's answer differ, and how many of each were seen.
struct TOfferTally
{
    QStringList Failures;
    int Offered = 0, Refused = 0;

    void Note(const QString &AWhat, bool AOffered, bool ATaken)
    {
        AOffered ? ++Offered : ++Refused;
        if (AOffered != ATaken)
            Failures << QStringLiteral("%1: %2 but the server %3 it")
                            .arg(AWhat, AOffered ? QStringLiteral("offered") : QStringLiteral("not offered"),
                                 ATaken ? QStringLiteral("takes") : QStringLiteral("refuses"));
    }
    void Expect(const char *AWhat, const QString &AMore = QString()) const
    {
        std::cout << AWhat << ": offered and taken " << Offered << " times, not offered and refused " << Refused
                  << " times" << AMore.toStdString() << '\n';
        EXPECT_GT(Offered, 0);
        EXPECT_GT(Refused, 0);
        EXPECT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
    }
};

// The screens opened on a demo record besides the record screens: the
// clinical lists and editors, on the demo client and his first note or
// document of each kind.
const TOpening Openings[] = {
    {KalmoraScreenNames::ContactLogs, "ContactID", "SELECT 104"},
    {"M_0_I", "ClientID", "SELECT 104"},
    {"M_0_O", "ClientID", "SELECT 104"},
    {"M_0_J", "ProgressNoteID", "SELECT MIN(ID) FROM PROGRESS_NOTE WHERE COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_P", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -1"},
    {"M_0_Q", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -2"},
    {"M_0_R", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -3"},
    {"M_0_S", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -4"},
    {"M_0_T", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -5"},
    {"M_X_E", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID > 0"},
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
        // The last user's resources go first: the screens find the signed-in
        // user through the one the program holds, which a second would not become.
        Manager.reset();
        Res.reset();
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
        const auto opening = [&](const char *AModule, const char *AContext, const char *ASql) {
            if (AClass->ModuleName() == QLatin1String(AModule)) {
                params << QLatin1String(AContext);
                args << Server.Scalar(QLatin1String(ASql)).toInt();
            }
        };
        for (const RecordScreenCases::TRecordCase &c : RecordScreenCases::Cases)
            opening(c.Module, c.IDContext, c.OpenSql);
        for (const TOpening &o : Openings)
            opening(o.Module, o.Context, o.Sql);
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

bool Untried(const QString &AText)
{
    for (const char *word : {"close", "exit", "logout", "log off", "sign out", "help"})
        if (AText.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Whether a handler is connected to a signal of the object (the count is
// protected; reading it through a derived class is the usual way in).
class TSignalProbe : public QObject
{
public:
    static bool Connected(const QObject *AObject, const char *ASignal)
    {
        return (AObject->*(&TSignalProbe::receivers))(ASignal) > 0;
    }
};

// A widget the user can reach on the screen: enabled, and shown once its
// page of a page control is chosen (a part hidden on purpose hides it).
bool Reachable(QWidget *AWidget, const QWidget *AForm)
{
    if (!AWidget->isEnabled())
        return false;
    for (QWidget *w = AWidget; w && w != AForm; w = w->parentWidget())
        if (const auto *page = qobject_cast<TKCustomPage *>(w); w->isHidden() && !(page && page->TabVisible()))
            return false;
    return true;
}

// The screen's buttons that run a handler of their own, enabled: push and
// tool buttons (those showing an action are walked as the action), speed,
// glass and image buttons. A dialog's OK and Cancel, and the check and radio
// boxes that only set a value the screen saves, are not actions.
QStringList EnabledButtons(QWidget *AForm)
{
    QStringList names;
    const auto offered = [&](QWidget *AButton, const QString &ACaption, bool AHandled) {
        const QString name = AButton->objectName();
        const QString caption = QString(ACaption).remove(u'&').trimmed();
        if (!AHandled || name.isEmpty() || name.startsWith(QLatin1String("qt_")) || Untried(name + u' ' + caption)
            || caption.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0
            || caption.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0 || !Reachable(AButton, AForm))
            return;
        names << name;
    };
    for (QAbstractButton *b : AForm->findChildren<QAbstractButton *>()) {
        const auto *tool = qobject_cast<QToolButton *>(b);
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || (tool && tool->defaultAction())
            || qobject_cast<QDialogButtonBox *>(b->parentWidget()))
            continue;
        offered(b, b->text(),
                TSignalProbe::Connected(b, SIGNAL(clicked(bool))) || TSignalProbe::Connected(b, SIGNAL(pressed()))
                    || TSignalProbe::Connected(b, SIGNAL(released())));
    }
    for (TKSpeedButton *b : AForm->findChildren<TKSpeedButton *>())
        offered(b, b->Caption(), bool(b->OnClick));
    for (TKGlassButton *b : AForm->findChildren<TKGlassButton *>())
        offered(b, b->Caption(), bool(b->OnClick));
    for (TKCustomImageButton *b : AForm->findChildren<TKCustomImageButton *>())
        offered(b, QString(), bool(b->OnClick));
    return names;
}

// The screen's grids a user adds a row to (Down past the last row of an
// editable grid appends one the screen saves), each named "<grid>.AddRow".
// A grid deletes a stored row only through the screen's actions.
QStringList EnabledRowAdds(QWidget *AForm)
{
    QStringList names;
    for (TKDBGrid *g : AForm->findChildren<TKDBGrid *>()) {
        if (g->objectName().isEmpty() || g->ReadOnly || !g->AutoAppendAtEof || !g->IsDataSetAvailable()
            || !g->DataSource()->DataSet()->CanModify() || !Reachable(g, AForm))
            continue;
        bool allow = true;
        int count = 1;
        QObject *data = nullptr;
        if (g->OnBeforeAddRow)
            g->OnBeforeAddRow(g, count, data, allow);
        if (allow)
            names << g->objectName() + QStringLiteral(".AddRow");
    }
    return names;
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
            // A declared action, button or grid whose screen has it.
            for (const TKalmoraScreenAction *action : KalmoraDeclaredActions())
                if (screen == QLatin1String(action->Screen)
                    && form->findChild<QObject *>(QString::fromLatin1(action->Action).section(u'.', 0, 0)))
                    missing.remove(action->Name());
            const auto look = [&, user = user](const QString &AName) {
                walked << screen + u'.' + AName;
                if (KalmoraFindScreenAction(screen, AName))
                    declared << screen + u'.' + AName;
                else if (KalmoraScreenFullyDeclared(screen))
                    failures << QStringLiteral("%1.%2 enabled for %3 without a declaration")
                                    .arg(screen, AName, QLatin1String(user));
                else
                    undeclared[screen] << AName;
            };
            // What the screen offers on each of its pages, each page shown in turn.
            QStringList found;
            const auto gather = [&] {
                for (TCustomAction *a : form->findChildren<TCustomAction *>()) {
                    const QString name = a->objectName();
                    if (name.isEmpty() || !a->OnExecute || Untried(name + u' ' + a->text()))
                        continue;
                    a->Update();
                    if (a->Enabled())
                        found << name;
                }
                found << EnabledButtons(form) << EnabledRowAdds(form);
            };
            gather();
            for (TKCustomPageControl *pages : form->findChildren<TKCustomPageControl *>())
                for (int i = 0; i < pages->PageCount(); ++i)
                    if (TKCustomPage *page = pages->Pages(i); page && page->TabVisible() && page->isEnabled()) {
                        TWindowsClosed closed;
                        pages->SetActivePage(page);
                        QCoreApplication::processEvents();
                        gather();
                    }
            found.removeDuplicates();
            for (const QString &name : std::as_const(found))
                look(name);
        }
    }
    CloseScreens();
    for (const QString &name : std::as_const(missing))
        failures << QStringLiteral("%1 is declared but its screen has no such action").arg(name);
    int left = 0;
    for (const QSet<QString> &names : std::as_const(undeclared))
        left += names.size();
    std::cout << "screen actions walked as the demo roles: " << walked.size()
              << " enabled actions, buttons and grid row adds of " << screens.size() << " screens, " << declared.size()
              << " of them declared, " << left << " undeclared; " << KalmoraDeclaredActions().size()
              << " actions declared\n";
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
    TOfferTally tally;
    QStringList unreached;
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions()) {
        // The other screens' writes, and the record's that write at once,
        // have tests of their own; an action that only opens a screen or
        // moves the view sends no write.
        if (QLatin1String(action->Screen) != QLatin1String(KalmoraScreenNames::ClientRecord) || !action->Functions[0]
            || ScreenActionsRecordsWrites::TestedApart(action))
            continue;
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
                tally.Failures << QStringLiteral("%1: %2 cannot open the client record").arg(action->Name(), user);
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
                run->Execute();
                QCoreApplication::processEvents();
                accepted = Deleted(table);
            } else {
                TSOAActionScope scope(action->Name());
                const TSOARequest r = listed->second.Request(Client, Row);
                try {
                    Res->CallFunc(r.Service, r.Func, r.Args);
                } catch (const std::exception &) {
                }
                accepted = Deleted(table);
            }
            tally.Note(action->Name() + QStringLiteral(" as ") + user, enabled, accepted);
            Res->Shown.clear();
            CloseScreens();
        }
    }
    tally.Expect("declared actions",
                 QStringLiteral("; no row shown to offer it on: ") + unreached.join(QStringLiteral(", ")));
}

// The waiting list's writes, each run on two entries of the record's office
// (the first with a preferred time) as the screen offers it, else sent as
// the screen would send it: the list's row the action works on, the action
// flagging it first, the request and what the server's taking changes.
enum class TWaitingListChange
{
    Reordered,
    EntryArchived,
    ScheduleArchived
};

struct TWaitingListWrite
{
    const TKalmoraScreenAction *Action;
    int Current; // the list's row: 0 the first entry, 1 the second
    const char *FlagAction;
    std::function<TSOARequest(int ARow)> Request;
    TWaitingListChange Change;
};

TSOARequest WaitingListOrder(int AMoved, int AOther)
{
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Schedule);
    r.Func = QLatin1String(KalmoraFunctionNames::ChangeWaitingListOrder);
    r.Args = {AMoved, AOther};
    return r;
}

TEST_F(ScreenActionDeclarations, TheWaitingListScreensOfferTheirWritesExactlyWhereTheServerTakesThem)
{
    using enum TWaitingListChange;
    const TWaitingListWrite writes[] = {
        {&WaitingListMoveDown, 0, nullptr, [](int ARow) { return WaitingListOrder(ARow, ARow + 1); }, Reordered},
        {&WaitingListMoveUp, 1, nullptr, [](int ARow) { return WaitingListOrder(ARow + 1, ARow); }, Reordered},
        {&WaitingListDelete, 0, "actSelectCurrent",
         [](int ARow) { return Archive(KalmoraRecordTags::WaitingList, ARow); }, EntryArchived},
        {&WaitingEntryDelete, 0, nullptr, [](int ARow) { return Archive(KalmoraRecordTags::WaitingList, ARow); },
         EntryArchived},
        {&WaitingEntryDeleteSchedules, 0, "actSelectSchedule",
         [](int ARow) { return Archive(KalmoraRecordTags::WaitingListSchedule, ARow); }, ScheduleArchived},
    };
    const int incident =
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = ?"), {Client}).toInt();
    // Exactly the action's right at the office it is held at: the list's
    // (where the holder signed in), or the one signed in at; the same at
    // one office only, not that one, the list open to him at both.
    const int holder = Server.AddUser(QStringLiteral("listholder"), Password, QString(), Office);
    const int elsewhere = Server.AddUser(QStringLiteral("listelsewhere"), Password, QString(), Other);
    for (const auto &[user, office] :
         {std::pair{holder, Office}, std::pair{elsewhere, Office}, std::pair{elsewhere, Other}})
        Server.SetPrivilege(user, office, KalmoraRightModules::WaitingList, KALMORA_PERMISSION_ACCESS);
    QList<std::tuple<QString, QString, int>> users;
    for (const auto &[user, password] : DemoRoles)
        users.append({QLatin1String(user), QLatin1String(password), Office});
    users.append({QStringLiteral("listholder"), Password, Office});
    users.append({QStringLiteral("listelsewhere"), Password, Other});
    TOfferTally tally;
    for (const TWaitingListWrite &w : writes) {
        SCOPED_TRACE(w.Action->Name().toStdString());
        const int holds = KALMORA_PERMISSION_ACCESS | w.Action->Bits;
        const bool record = w.Action->Office == TKalmoraActionOffice::Record;
        Server.SetPrivilege(holder, Office, w.Action->Module, holds);
        Server.SetPrivilege(elsewhere, Other, w.Action->Module, record ? holds : KALMORA_PERMISSION_ACCESS);
        Server.SetPrivilege(elsewhere, Office, w.Action->Module, record ? KALMORA_PERMISSION_ACCESS : holds);
        for (const auto &[user, password, office] : std::as_const(users)) {
            SCOPED_TRACE(user.toStdString());
            Server.Exec(QStringLiteral("DELETE FROM WAITING_LIST WHERE ID IN (?, ?)"), {Row, Row + 1});
            for (int ordinal : {1, 2})
                Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (ID, CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, "
                                           "ORDINAL, SCHEDULED) VALUES (?, ?, ?, ?, ?, 'N')"),
                            {Row + ordinal - 1, Client, incident, Office, ordinal});
            Server.Exec(QStringLiteral("DELETE FROM WAITINGLIST_SCHEDULE WHERE ID = ?"), {Row});
            Server.Exec(QStringLiteral("INSERT INTO WAITINGLIST_SCHEDULE (ID, WAITINGLIST_ID) VALUES (?, ?)"),
                        {Row, Row});
            ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
            Res->AnswerQuestions = true;
            const bool list = QLatin1String(w.Action->Screen) == QLatin1String(KalmoraScreenNames::WaitingList);
            // A user the screen is not open to is offered nothing on it.
            QWidget *form = nullptr;
            try {
                form = list ? static_cast<QWidget *>(ShowScreen<TKalmoraWaitingListModuleForm>(
                           QLatin1String(w.Action->Screen), {QStringLiteral("LocationID")}, {Office}))
                            : ShowScreen<QWidget>(QLatin1String(w.Action->Screen),
                                                  {QStringLiteral("WaitingListID"), QStringLiteral("LocationID")},
                                                  {Row, Office});
            } catch (const std::exception &) {
            }
            bool enabled = false;
            if (form) {
                if (auto *listForm = qobject_cast<TKalmoraWaitingListModuleForm *>(form))
                    for (int i = 0; i < listForm->grdList->RowCount(); ++i)
                        if (listForm->grdList->FieldByName(QStringLiteral("ID"), i).toInt() == Row + w.Current)
                            listForm->grdList->SetCurrentRow(i);
                if (auto *flag =
                        w.FlagAction ? form->findChild<TCustomAction *>(QLatin1String(w.FlagAction)) : nullptr) {
                    flag->Update();
                    if (flag->Enabled())
                        flag->Execute();
                }
                auto *run = form->findChild<TCustomAction *>(QLatin1String(w.Action->Action));
                ASSERT_TRUE(run);
                run->Update();
                enabled = run->Enabled();
                if (enabled) {
                    try {
                        run->Execute();
                    } catch (const std::exception &) {
                    }
                    QCoreApplication::processEvents();
                }
            }
            if (!enabled) {
                TSOAActionScope scope(w.Action->Name());
                const TSOARequest r = w.Request(Row);
                try {
                    Res->CallFunc(r.Service, r.Func, r.Args);
                } catch (const std::exception &) {
                }
            }
            const auto archived = [&](const char *ATable) {
                return Server
                           .Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM %1 WHERE ID = ?")
                                       .arg(QLatin1String(ATable)),
                                   {Row})
                           .toString()
                       == QLatin1String("Y");
            };
            const bool accepted =
                w.Change == Reordered
                    ? Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {Row}).toInt() == 2
                    : archived(w.Change == EntryArchived ? KalmoraTableNames::WaitingList
                                                         : KalmoraTableNames::WaitingListSchedule);
            tally.Note(w.Action->Name() + QStringLiteral(" as ") + user, enabled, accepted);
            Res->AnswerQuestions = false;
            Res->Shown.clear();
            CloseScreens();
        }
    }
    tally.Expect("waiting list writes");
}

// The contact log's entries as each demo role, a user holding its entry
// rights where he signed in (at the client's office or another), one holding
// them at another office only and one who may only read the log: each writing action is offered exactly when the
// server takes it, the offered one run through its widget, the other through
// the screen's own step for it.
TEST_F(ScreenActionDeclarations, EachContactLogActionIsOfferedExactlyWhereTheServerTakesIt)
{
    using namespace KalmoraRightModules;
    const int all =
        KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT | KALMORA_PERMISSION_DELETE;
    const QList<std::tuple<const char *, int, int, int>> added = {{"logger", Office, all, 0},
                                                                  {"visitor", Other, 0, all},
                                                                  {"away", Office, 0, all},
                                                                  {"reader", Office, KALMORA_PERMISSION_ACCESS, 0}};
    QList<std::tuple<QString, QString, int>> users;
    for (const auto &[user, password] : DemoRoles)
        users.append({QLatin1String(user), QLatin1String(password), Office});
    for (const auto &[name, office, here, there] : added) {
        const int user = Server.AddUser(QLatin1String(name), Password, QString(), office);
        for (const int at : {Office, Other}) {
            Server.SetPrivilege(user, at, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS);
            Server.SetPrivilege(user, at, ContactLogs, KALMORA_PERMISSION_ACCESS);
            Server.SetPrivilege(user, at, ContactLogEntries, at == Office ? here : there);
        }
        users.append({QLatin1String(name), Password, office});
    }
    const QString table = QLatin1String(KalmoraTableNames::ContactLog);
    const auto prepare = [&] {
        Server.Exec(QStringLiteral("DELETE FROM CONTACT_LOG WHERE ID = ? OR COMMENT = 'Changed'"), {Row});
        Server.Exec(
            QStringLiteral("INSERT INTO CONTACT_LOG (ID, CONTACT_ID, COMMENT, COMPLETED) VALUES (?, ?, 'Before', 'N')"),
            {Row, Client});
    };
    const auto changed = [&](const TKalmoraScreenAction *AAction) {
        if (AAction == &ContactLogDelete)
            return Deleted(table);
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_LOG WHERE COMMENT = 'Changed'")).toInt() > 0;
    };
    // The entry dialog: the user types a comment, a follow-up date with its
    // reminder, and presses OK.
    TSeamOverride dialog(KalmoraContactLogSeams::EntryDialog,
                         std::function<bool(TKDataSource *, bool &)>([](TKDataSource *ASource, bool &AReminder) {
                             ASource->SetChange(QStringLiteral("COMMENT"), QStringLiteral("Changed"), true);
                             ASource->SetChange(QStringLiteral("FOLLOWUP_DATE"), QStringLiteral("5/4/2026"), true);
                             AReminder = true;
                             return true;
                         }));
    TOfferTally tally;
    for (const TKalmoraScreenAction *action : {&ContactLogNew, &ContactLogEdit, &ContactLogDelete}) {
        SCOPED_TRACE(action->Name().toStdString());
        for (const auto &[user, password, office] : std::as_const(users)) {
            SCOPED_TRACE(user.toStdString());
            ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
            if (!Res->User()->Granted(ContactLogs, KALMORA_PERMISSION_ACCESS, -1))
                continue;
            prepare();
            auto *form = ShowScreen<TKalmoraContactLogListModuleForm>(QLatin1String(KalmoraScreenNames::ContactLogs),
                                                                      {QStringLiteral("ContactID")}, {Client});
            if (!form) {
                tally.Failures << QStringLiteral("%1: %2 cannot open the contact log").arg(action->Name(), user);
                continue;
            }
            WaitFor([form] { return form->dsGrid->DataSet() && form->dsGrid->DataSet()->RecordCount() > 0; }, 3000);
            form->actSelectAll->Execute();
            auto *run = form->findChild<TCustomAction *>(QLatin1String(action->Action));
            ASSERT_TRUE(run);
            run->Update();
            const bool enabled = run->Enabled();
            try {
                if (enabled)
                    run->Execute();
                else
                    run->OnExecute(run);
            } catch (const std::exception &) {
            }
            QCoreApplication::processEvents();
            const bool accepted = changed(action);
            tally.Note(action->Name() + QStringLiteral(" as ") + user, enabled, accepted);
            Res->Shown.clear();
            CloseScreens();
        }
    }
    tally.Expect("contact log entries");
}

// An other contact deleted from its record as each demo role, a user holding
// the delete right where he signed in, one holding it at another office only
// and one who may only open the record: offered exactly when the server takes it.
TEST_F(ScreenActionDeclarations, DeletingAnOtherContactIsOfferedExactlyWhereTheServerTakesIt)
{
    using namespace KalmoraRightModules;
    const int deletes = KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_DELETE;
    const QList<std::tuple<const char *, int, int>> added = {
        {"keeper", deletes, KALMORA_PERMISSION_ACCESS},
        {"away", KALMORA_PERMISSION_ACCESS, deletes},
        {"viewer", KALMORA_PERMISSION_ACCESS, KALMORA_PERMISSION_ACCESS}};
    QList<std::tuple<QString, QString, int>> users;
    for (const auto &[user, password] : DemoRoles)
        users.append({QLatin1String(user), QLatin1String(password), Office});
    for (const auto &[name, here, there] : added) {
        const int user = Server.AddUser(QLatin1String(name), Password, QString(), Office);
        Server.SetPrivilege(user, Office, OtherContact, here);
        Server.SetPrivilege(user, Other, OtherContact, there);
        users.append({QLatin1String(name), Password, Office});
    }
    const QString deleted = QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM OTHER WHERE ID = ?");
    TOfferTally tally;
    for (const auto &[user, password, office] : std::as_const(users)) {
        SCOPED_TRACE(user.toStdString());
        ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
        if (!Res->User()->Granted(OtherContact, KALMORA_PERMISSION_ACCESS, -1))
            continue;
        Server.Exec(QStringLiteral("DELETE FROM OTHER WHERE ID = ?"), {Row});
        Server.Exec(QStringLiteral("DELETE FROM CONTACT WHERE ID = ?"), {Row});
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME) VALUES (?, 'XX', 'Tester')"),
                    {Row});
        Server.Exec(QStringLiteral("INSERT INTO OTHER (ID) VALUES (?)"), {Row});
        auto *form = ShowScreen<TKalmoraOtherContactDetailModuleForm>(QLatin1String(KalmoraScreenNames::OtherContact),
                                                                      {QStringLiteral("ContactID")}, {Row});
        if (!form) {
            tally.Failures << QStringLiteral("%1 cannot open the other contact").arg(user);
            continue;
        }
        TCustomAction *run = form->actDeleteContact;
        run->Update();
        const bool enabled = run->Enabled();
        try {
            if (enabled)
                run->Execute();
            else
                run->OnExecute(run);
        } catch (const std::exception &) {
        }
        QCoreApplication::processEvents();
        const bool accepted = Server.Scalar(deleted, {Row}).toString() == QLatin1String("Y");
        tally.Note(user, enabled, accepted);
        Res->Shown.clear();
        CloseScreens();
    }
    tally.Expect("other contact deleted");
}

// A user's own reminder deleted from the reminders list as each demo role, a
// user holding the delete right where he signed in, one holding it at another
// office only and one who may only read the list: offered exactly when the
// server takes it, though the reminder is his own.
TEST_F(ScreenActionDeclarations, DeletingOnesReminderIsOfferedExactlyWhereTheServerTakesIt)
{
    using namespace KalmoraRightModules;
    const int deletes = KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_DELETE;
    const QList<std::tuple<const char *, int, int>> added = {
        {"planner", deletes, KALMORA_PERMISSION_ACCESS},
        {"away", KALMORA_PERMISSION_ACCESS, deletes},
        {"viewer", KALMORA_PERMISSION_ACCESS, KALMORA_PERMISSION_ACCESS}};
    QList<std::tuple<QString, QString, int>> users;
    for (const auto &[user, password] : DemoRoles)
        users.append({QLatin1String(user), QLatin1String(password), Office});
    for (const auto &[name, here, there] : added) {
        const int user = Server.AddUser(QLatin1String(name), Password, QString(), Office);
        Server.SetPrivilege(user, Office, Reminders, here);
        Server.SetPrivilege(user, Other, Reminders, there);
        users.append({QLatin1String(name), Password, Office});
    }
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS WHERE ID = ?");
    TOfferTally tally;
    for (const auto &[user, password, office] : std::as_const(users)) {
        SCOPED_TRACE(user.toStdString());
        ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
        if (!Res->User()->Granted(Reminders, KALMORA_PERMISSION_ACCESS, -1))
            continue;
        const QString when = QDateTime::currentDateTime().addDays(1).toString(Qt::ISODate);
        Server.Exec(QStringLiteral("DELETE FROM USER_REMINDERS WHERE ID = ?"), {Row});
        Server.Exec(QStringLiteral("INSERT INTO USER_REMINDERS (ID, REMIND_TIME, NOTES, RECURRENCE, REMIND_TO, "
                                   "TRIGGER_TIME, ENTERED_BY) VALUES (?, ?, 'Before', '1', ?, ?, ?)"),
                    {Row, when, Res->User()->ID(), when, user});
        auto *form = ShowScreen<TKalmoraReminderListModuleForm>(QLatin1String(KalmoraScreenNames::Reminders));
        if (!form) {
            tally.Failures << QStringLiteral("%1 cannot open the reminders").arg(user);
            continue;
        }
        WaitFor([form] { return form->dsGrid->DataSet() && form->dsGrid->DataSet()->RecordCount() > 0; }, 3000);
        form->actSelectAll->Execute();
        TCustomAction *run = form->actDeleteRecords;
        run->Update();
        const bool enabled = run->Enabled();
        try {
            if (enabled)
                run->Execute();
            else if (!form->DeleteRecords(QString::number(Row)))
                tally.Failures << QStringLiteral("%1: the list did not send the deletion").arg(user);
        } catch (const std::exception &) {
        }
        QCoreApplication::processEvents();
        const bool accepted = Server.Scalar(stored, {Row}).toInt() == 0;
        tally.Note(user, enabled, accepted);
        Res->Shown.clear();
        CloseScreens();
    }
    tally.Expect("own reminder deleted");
}

} // namespace ScreenActionDeclarationsEndToEndTest
