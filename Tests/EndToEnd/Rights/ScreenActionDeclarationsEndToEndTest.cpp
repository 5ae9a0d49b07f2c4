// The screens against the declaration of their actions: each declared
// action, as each demo role, a user holding exactly its right and one
// holding it at another office only: the screen offers it exactly when the
// server takes it, the offered one run through its own widget, the other
// sent as the screen would send it. (The walk of every screen for actions
// without a declaration is test_EndToEnd_ActionWalk.)
#include "../../Server/Core/ScreenActionsRecordsWrites.h"
#include "ScreenActionScreens.h"

#include <functional>
#include <iostream>
#include <map>

namespace ScreenActionDeclarationsEndToEndTest {

using namespace KalmoraScreenActions;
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

// How the client record lists the rows of a table its declared actions
// write: the page that lists them and the action flagging all of them.
struct TListed
{
    const char *Table;
    std::function<void(TKalmoraClientDetailModuleForm *)> Load;
    std::function<TCustomAction *(TKalmoraClientDetailModuleForm *)> FlagAll;
};

TSOARequest Archive(const char *ATag, int ARow)
{
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Housekeeping);
    r.Func = QLatin1String(KalmoraFunctionNames::ArchiveRecord);
    r.Args = {QLatin1String(ATag), QString::number(ARow)};
    return r;
}

const TListed *ListedRows(const QString &ATable)
{
    using F = TKalmoraClientDetailModuleForm;
    using namespace KalmoraTableNames;
    static const TListed listed[] = {
        {ClientContact, [](F *f) { f->LoadClientContacts(); }, [](F *f) { return f->actFlagAllContacts; }},
        {IncidentDiagnosis, [](F *f) { f->LoadIncidentStatistics(); }, [](F *f) { return f->actSelectAllDiagnosis; }},
        {IncidentMeasure, [](F *f) { f->LoadIncidentStatistics(); }, [](F *f) { return f->actSelectAllMeasures; }},
        {IncidentProvider, [](F *f) { f->LoadIncidentProviders(); }, [](F *f) { return f->actSelectAllProviders; }},
        {IncidentTreatmentPlan, [](F *f) { f->LoadTreatmentPlans(f->GetIncidentID()); },
         [](F *f) { return f->actSelectAllTreatmentPlans; }},
    };
    for (const TListed &l : listed)
        if (ATable == QLatin1String(l.Table))
            return &l;
    return nullptr;
}

// The record operations' names of the tables the declared actions archive.
const char *RecordTag(const QString &ATable)
{
#define KALMORA_TAGGED(NAME)                                                                                           \
    {                                                                                                                  \
        KalmoraTableNames::NAME, KalmoraRecordTags::NAME                                                               \
    }
    static const std::pair<const char *, const char *> tags[] = {
        KALMORA_TAGGED(ClientContact),   KALMORA_TAGGED(IncidentDiagnosis),
        KALMORA_TAGGED(IncidentMeasure), KALMORA_TAGGED(IncidentProvider),
        KALMORA_TAGGED(WaitingList),     KALMORA_TAGGED(WaitingListSchedule),
        KALMORA_TAGGED(ContactLog),      KALMORA_TAGGED(Other)};
#undef KALMORA_TAGGED
    for (const auto &[table, tag] : tags)
        if (ATable == QLatin1String(table))
            return tag;
    return nullptr;
}

// The request a declared action's run sends for a row of its first table, as
// its entry says: the record operation it archives by, else its own function.
std::function<TSOARequest(int AClient, int ARow)> DeclaredRequest(const TKalmoraScreenAction &AAction)
{
    const QString table = QLatin1String(AAction.Tables[0]);
    if (AAction.Reaches(QLatin1String(KalmoraFunctionNames::ArchiveRecord)) && RecordTag(table))
        return [tag = RecordTag(table)](int, int ARow) { return Archive(tag, ARow); };
    if (AAction.Reaches(QLatin1String(KalmoraFunctionNames::DeleteTreatmentPlans)))
        return [](int AClient, int ARow) {
            TSOARequest r;
            r.Service = QLatin1String(KalmoraServiceNames::Contact);
            r.Func = QLatin1String(KalmoraFunctionNames::DeleteTreatmentPlans);
            r.Args = {AClient, QString::number(ARow)};
            return r;
        };
    if (AAction.Reaches(QLatin1String(KalmoraFunctionNames::ChangeWaitingListOrder)))
        return [](int, int ARow) {
            TSOARequest r;
            r.Service = QLatin1String(KalmoraServiceNames::Schedule);
            r.Func = QLatin1String(KalmoraFunctionNames::ChangeWaitingListOrder);
            r.Args = {ARow, ARow + 1};
            return r;
        };
    return nullptr;
}

// The declared actions of a screen that send a write under their names.
QList<const TKalmoraScreenAction *> WritingActions(std::initializer_list<const char *> AScreens)
{
    QList<const TKalmoraScreenAction *> actions;
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions())
        for (const char *screen : AScreens)
            if (QLatin1String(action->Screen) == QLatin1String(screen) && action->Functions[0] && action->Tables[0])
                actions << action;
    return actions;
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
    // Every write the registry declares for the record; an action that only
    // opens a screen or moves the view sends none, and the record's items
    // that write at once have a test of their own.
    for (const TKalmoraScreenAction *action : WritingActions({KalmoraScreenNames::ClientRecord})) {
        if (ScreenActionsRecordsWrites::TestedApart(action))
            continue;
        SCOPED_TRACE(action->Name().toStdString());
        const QString table = QLatin1String(action->Tables[0]);
        const TListed *listed = ListedRows(table);
        const auto request = DeclaredRequest(*action);
        ASSERT_TRUE(listed && request) << "no way to the declared action's rows: teach ListedRows its table";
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
            listed->Load(form);
            if (TCustomAction *flag = listed->FlagAll(form)) {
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
                const TSOARequest r = request(Client, Row);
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

// The waiting list's writes, each run on three entries of the record's office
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
    int Current; // the list's row: 0 the first entry, 1 the second of three
    const char *FlagAction;
    std::function<TSOARequest(int ARow)> Request;
    TWaitingListChange Change;
};

TEST_F(ScreenActionDeclarations, TheWaitingListScreensOfferTheirWritesExactlyWhereTheServerTakesThem)
{
    using enum TWaitingListChange;
    // Every write the registry declares for the two screens: a move of the
    // list's order on the row that offers it, else a deletion of what the
    // screen flags (the list's entries, the entry's preferred times) or of
    // the entry shown. The middle one of three entries moves either way.
    std::vector<TWaitingListWrite> writes;
    for (const TKalmoraScreenAction *action :
         WritingActions({KalmoraScreenNames::WaitingList, KalmoraScreenNames::WaitingListEntry})) {
        const QString table = QLatin1String(action->Tables[0]);
        const bool list = QLatin1String(action->Screen) == QLatin1String(KalmoraScreenNames::WaitingList);
        const bool moves = action->Reaches(QLatin1String(KalmoraFunctionNames::ChangeWaitingListOrder));
        const bool entries = table == QLatin1String(KalmoraTableNames::WaitingList);
        const auto request = DeclaredRequest(*action);
        ASSERT_TRUE(request) << action->Name().toStdString();
        writes.push_back({action, moves ? 1 : 0,
                          moves             ? nullptr
                          : list && entries ? "actSelectCurrent"
                          : entries         ? nullptr
                                            : "actSelectSchedule",
                          [request, moves](int ARow) { return request(Client, moves ? ARow + 1 : ARow); },
                          moves     ? Reordered
                          : entries ? EntryArchived
                                    : ScheduleArchived});
    }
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
    constexpr int Ordinal = 9001;
    for (const TWaitingListWrite &w : writes) {
        SCOPED_TRACE(w.Action->Name().toStdString());
        const int holds = KALMORA_PERMISSION_ACCESS | w.Action->Bits;
        const bool record = w.Action->Office == TKalmoraActionOffice::Record;
        Server.SetPrivilege(holder, Office, w.Action->Module, holds);
        Server.SetPrivilege(elsewhere, Other, w.Action->Module, record ? holds : KALMORA_PERMISSION_ACCESS);
        Server.SetPrivilege(elsewhere, Office, w.Action->Module, record ? KALMORA_PERMISSION_ACCESS : holds);
        for (const auto &[user, password, office] : std::as_const(users)) {
            SCOPED_TRACE(user.toStdString());
            Server.Exec(QStringLiteral("DELETE FROM WAITING_LIST WHERE ID IN (?, ?, ?)"), {Row, Row + 1, Row + 2});
            // Last in the list, behind the demo's entries, each in a place of its own.
            for (int place : {0, 1, 2})
                Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (ID, CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, "
                                           "ORDINAL, SCHEDULED) VALUES (?, ?, ?, ?, ?, 'N')"),
                            {Row + place, Client, incident, Office, Ordinal + place});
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
                auto *run = form->findChild<TCustomAction *>(QLatin1String(w.Action->Action));
                ASSERT_TRUE(run);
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
                    ? Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {Row + 1}).toInt()
                          != Ordinal + 1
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
        if (AAction->Bits & KALMORA_PERMISSION_DELETE)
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
    for (const TKalmoraScreenAction *action : WritingActions({KalmoraScreenNames::ContactLogs})) {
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
