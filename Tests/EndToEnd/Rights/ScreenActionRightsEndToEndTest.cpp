// Every action of every screen the program registers, run once by the demo
// administrator on the demo records (dialogs answered OK as they open, then
// Cancel), its requests kept as the client's transport sent them, then sent
// again to a twin server of the same demo as the users the screen's own code
// names: the rights its enabling asks (the right and bit, at the office
// asked), those its run asks and the screen's access. That user is accepted
// and changes the rows the administrator's run changed; the same user less
// the action's right is refused and changes no row. The rights come from the
// user's own checks, so a new screen or action is covered without a line here.
#include "../../Server/ServerFixture.h"
#include "ClientEndToEnd.h"

#include "KalmoraClasses.User.h"
#include "SOAClientConnection.h"
#include "SOAPool.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Variants.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <mutex>
#include <tuple>

namespace ScreenActionRightsEndToEndTest {

constexpr int AllBits = KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT
                        | KALMORA_PERMISSION_DELETE;

// Rights by "office.module", each with its bits.
using TRights = std::map<std::pair<int, int>, int>;

QString RightsText(const TRights &ARights)
{
    QStringList out;
    for (const auto &[key, bits] : ARights)
        out << QStringLiteral("%1@%2:%3").arg(key.second).arg(key.first).arg(bits, 0, 16);
    return out.join(u' ');
}

// The rights the user's checks ask while it lives.
class TRightsAsked
{
public:
    TRightsAsked()
        : FGuard(RightAskedSeam, std::function<void(int, int, int)>([this](int AModule, int APermission, int ALocation) {
                     Rights[{ALocation, AModule}] |= APermission ? APermission : AllBits;
                 }))
    {
    }
    TRights Rights;

private:
    TSeamOverride FGuard;
};

// The requests the client sends while it lives, with the replies.
class TRequestsSent
{
public:
    TRequestsSent()
        : FGuard(SOARequestSentSeam,
                 std::function<void(const TSOARequest &, const TSOAReply &)>([this](const TSOARequest &ARequest,
                                                                                    const TSOAReply &AReply) {
                     // Loads a screen runs on worker threads may end while
                     // the next step runs: only the requests steps send.
                     if (QThread::currentThread() != QCoreApplication::instance()->thread())
                         return;
                     std::lock_guard g(FLock);
                     Sent.append({ARequest, AReply.Ok});
                 }))
    {
    }
    QList<QPair<TSOARequest, bool>> Taken()
    {
        std::lock_guard g(FLock);
        return std::exchange(Sent, {});
    }

private:
    std::mutex FLock;
    QList<QPair<TSOARequest, bool>> Sent;
    TSeamOverride FGuard;
};

// Answers every modal window an action opens from inside its own event
// loop: OK once, as it opened (what the administrator would send with the
// dialog's own values), then Cancel when it stays; pop-ups are closed.
class TModalAnswers
{
public:
    TModalAnswers()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (!FAnswered.contains(modal)) {
                FAnswered << modal;
                for (QPushButton *b : modal->findChildren<QPushButton *>())
                    if (b->window() == modal && b->isVisible() && b->isEnabled()
                        && b->text().remove(u'&').compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
                        b->click();
                        return;
                    }
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
    QList<QPointer<QWidget>> FAnswered;
};

// Each table's rows by row ID, hashed (ATable: that table's alone).
using TRows = QHash<QString, QHash<qint64, size_t>>;

TRows Rows(TKalmoraServer &AServer, const QString &ATable = QString())
{
    TRows out;
    AServer.Run([&](QSqlDatabase &db) {
        QStringList tables{ATable};
        if (ATable.isEmpty()) {
            tables.clear();
            QSqlQuery names(db);
            names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                      "AND name <> 'KALMORA_SESSIONS'"));
            while (names.next())
                tables << names.value(0).toString();
        }
        for (const QString &table : std::as_const(tables)) {
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            if (!rows.exec(QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(table)))
                continue;
            QHash<qint64, size_t> &kept = out[table];
            while (rows.next()) {
                QByteArray bytes;
                for (int i = 1; i < rows.record().count(); ++i) {
                    const QVariant v = rows.value(i);
                    bytes += v.isNull() ? QByteArrayLiteral("\x01") : v.toByteArray() + '\x00';
                }
                kept.insert(rows.value(0).toLongLong(), qHash(bytes));
            }
        }
    });
    return out;
}

// Rows the server's connection has written so far: unchanged, nothing was.
qint64 Writes(TKalmoraServer &AServer)
{
    qint64 n = 0;
    AServer.Run([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT total_changes()")) && q.next())
            n = q.value(0).toLongLong();
    });
    return n;
}

// A server's rows, taken again only once something was written.
struct TPicture
{
    TKalmoraServer &Server;
    TRows Taken;
    qint64 At = -1;

    const TRows &Now()
    {
        if (Writes(Server) != At) {
            Taken = Rows(Server);
            At = Writes(Server);
        }
        return Taken;
    }
};

// Numbers handed out to a session (record IDs, counters) and the locks it
// holds on the records it shows: bookkeeping of whoever asks, not a record
// the action changes.
const QStringList Bookkeeping = {QStringLiteral("SEQUENCES"), QStringLiteral("ID_QUEUES"),
                                 QStringLiteral("LOOKUP_COUNTERS"), QStringLiteral("PROCESS_LOCKS")};

// The rows made, changed or removed between two pictures: "TABLE#rowid".
QStringList Changed(const TRows &ABefore, const TRows &AAfter)
{
    QStringList out;
    for (auto t = AAfter.cbegin(); t != AAfter.cend(); ++t) {
        if (Bookkeeping.contains(t.key(), Qt::CaseInsensitive))
            continue;
        const QHash<qint64, size_t> before = ABefore.value(t.key());
        for (auto r = t.value().cbegin(); r != t.value().cend(); ++r)
            if (!before.contains(r.key()) || before.value(r.key()) != r.value())
                out << QStringLiteral("%1#%2").arg(t.key()).arg(r.key());
        for (auto r = before.cbegin(); r != before.cend(); ++r)
            if (!t.value().contains(r.key()))
                out << QStringLiteral("%1#%2").arg(t.key()).arg(r.key());
    }
    out.sort();
    return out;
}

// A record screen opened on a demo record: the context it takes and the
// record, the first ID the statement answers.
struct TOpening
{
    const char *Module;
    const char *Context;
    const char *Sql;
};

const TOpening Openings[] = {
    {"M_0_1", "ClientID", "SELECT 104"},
    {"M_0_B", "PayorID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_C", "ProviderID", "SELECT MIN(ID) FROM PROVIDER"},
    {"M_0_5", "DoctorID", "SELECT MIN(ID) FROM DOCTOR"},
    {"M_0_A", "ContactID", "SELECT MIN(ID) FROM OTHER"},
    {"M_0_9", "LocationID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'LO' AND COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_7", "FeeID", "SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'"},
    {"M_0_8", "FeeID", "SELECT MIN(ID) FROM FEE WHERE IS_PACKAGE = 'Y'"},
    {"M_0_G", "ResourceID", "SELECT MIN(ID) FROM RESOURCE"},
    {"M_X_3", "WaitingListID", "SELECT MIN(ID) FROM WAITING_LIST"},
    {"M_0_U", "UserID", "SELECT MIN(ID) FROM KALMORA_USERS"},
    {"M_0_V", "RoleID", "SELECT MIN(ID) FROM KALMORA_ROLES"},
};

// Actions left alone, by a word of their name or caption: they leave the
// program or the screen, or hand work to the desktop or another machine.
const QStringList Untried = {QStringLiteral("close"), QStringLiteral("exit"),  QStringLiteral("logout"),
                             QStringLiteral("log off"), QStringLiteral("sign out"), QStringLiteral("help")};

// One action as the administrator ran it.
struct TRecordedAction
{
    QString Name;
    // Its minimal user; the same less the action's own right (empty when
    // the action has none beyond the screen's access).
    TRights Minimal, Less;
    QList<QPair<TSOARequest, bool>> Sent;
    QStringList Functions;
    // The rows the administrator's run changed.
    QStringList Changed;
    // The screen's opening, as the user of the rights the opening asks.
    bool Opening = false;
    // Sent again only to keep the twin in step, by a user holding every
    // right: closing screens, and dialogs opened alone that take their
    // rights from the screens that open them.
    bool InStep = false;
};

struct TRecording
{
    QList<TRecordedAction> Actions;
    QMap<QString, QStringList> LeftOut;
    int Screens = 0, Seen = 0;
    // Every right the screens' code asked, opening them and enabling or
    // running their actions, with the bits asked.
    TRights Asked;
};

void Add(TRights &ATo, const TRights &AFrom)
{
    for (const auto &[key, bits] : AFrom)
        ATo[key] |= bits;
}

bool UntriedAction(const TCustomAction *AAction)
{
    const QString text = AAction->objectName() + u' ' + AAction->text();
    for (const QString &word : Untried)
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

// Actions that leave the screen on another record (a new one, none): run
// after the others, each on the screen opened afresh.
bool MovesRecord(const QString &AName)
{
    for (const char *word : {"actNew", "Delete", "Archive", "Discharge", "Merge", "Remove", "Cancel"})
        if (AName.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Requests that belong to the session, not to the action.
bool SessionRequest(const TSOARequest &ARequest)
{
    return ARequest.Service == QLatin1String("SERVICE_SECURITY")
           && (ARequest.Func == QLatin1String("Heartbeat") || ARequest.Func == QLatin1String("Login")
               || ARequest.Func == QLatin1String("Logout"));
}

// The requests to send again: those the server accepted, but the session's own.
void Kept(QList<QPair<TSOARequest, bool>> &ASent)
{
    ASent.erase(std::remove_if(ASent.begin(), ASent.end(),
                               [](const auto &p) { return SessionRequest(p.first) || !p.second; }),
                ASent.end());
}

// The minimal user of an action, and the same less the bits its enabling
// asked (the screen's access stays).
void Users(const TRights &AScreen, const TRights &AEnabling, const TRights &ARunning, TRecordedAction &AAction)
{
    TRights minimal = AScreen, less = AScreen;
    for (const auto &[key, bits] : AEnabling)
        minimal[key] |= bits;
    for (const auto &[key, bits] : ARunning)
        minimal[key] |= bits;
    for (const auto &[key, bits] : minimal) {
        int kept = bits;
        if (AEnabling.count(key))
            kept &= ~AEnabling.at(key);
        if (AScreen.count(key))
            kept |= AScreen.at(key);
        if (kept)
            less[key] = kept;
        else
            less.erase(key);
    }
    AAction.Minimal = minimal;
    if (minimal != less)
        AAction.Less = less;
}

// Recorded once per program: the administrator's run takes minutes.
TRecording *Recorded = nullptr;

class ScreenActionRights : public TClientEndToEnd
{
protected:
    std::unique_ptr<TKalmoraServer> Twin;
    std::unique_ptr<TPicture> TwinRows;
    TSOAConnectionPool Pool;
    QString TwinToken, KeeperToken;
    int Admin = 0;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The minimal users hold their rights at the first office of three.
        Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Admin = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
        ASSERT_GT(Admin, 0);
        if (!Recorded) {
            Own(Server);
            ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
            Res->LoadSettings();
            // Screens open for those who hold their access, as the main window lets them.
            Manager->OnAuthenticateModule = [this](TKModuleManager *, TKCustomModuleClass AClass, bool &AAllow) {
                AAllow = AClass
                         && (AClass->ID() < 1 || TKalmoraModuleMenus::IsAlwaysAllowedModule(AClass->ID())
                             || Res->User()->Granted(AClass->ID(), KALMORA_PERMISSION_ACCESS, -1));
            };
            auto recording = std::make_unique<TRecording>();
            Record(*recording);
            Recorded = recording.release();
            // The messages the actions showed are no finding here.
            Res->Shown.clear();
        }
        // A twin of the demo as it was before the administrator's run.
        Twin = std::make_unique<TKalmoraServer>();
        Twin->LastVisitStoreSeconds = 1 << 30;
        Twin->Start(QStringLiteral(":memory:"), 0, true);
        Twin->AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        TwinRows = std::make_unique<TPicture>(TPicture{*Twin, {}, -1});
        Own(*Twin);
        // A keeper holds what the administrator held, for the steps that only keep the twin in step.
        const int keeper = Twin->AddUser(QStringLiteral("keeper"), QStringLiteral("Keeper#2026"), QStringLiteral("Kay Keeper"), 1);
        Twin->Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = (SELECT ROLE_ID FROM KALMORA_USERS WHERE ID = ?), "
                                  "PROVIDER_ID = 221 WHERE ID = ?"),
                   {Admin, keeper});
        Twin->Exec(QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                                  "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) SELECT ?, LOCATION_ID, "
                                  "ACTION_ID, ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, "
                                  "PRIVILEGE_TYPE FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND COALESCE(PRIVILEGE_TYPE, '') <> 'R'"),
                   {keeper, Admin});
        // There the administrator holds what each replay gives him.
        Twin->Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = NULL WHERE ID = ?"), {Admin});
        ActivateLocalPool(Pool, Twin->Port());
        for (const auto &[user, password, token] :
             {std::tuple{"admin", "admin", &TwinToken}, std::tuple{"keeper", "Keeper#2026", &KeeperToken}}) {
            TSOARequest r;
            r.Service = QStringLiteral("SERVICE_SECURITY");
            r.Func = QStringLiteral("Login");
            r.Args = {QString::fromLatin1(user), QString::fromLatin1(password), QStringLiteral("127.0.0.1"), 1,
                      QDateTime::currentDateTime(), 2};
            *token = Pool.Call(r).NewToken;
            ASSERT_FALSE(token->isEmpty()) << user;
        }
    }

    // The administrator is the provider of the demo client's incidents, so
    // that the notes the screens make for them are his own: another
    // provider's note asks a right (21502) of the server's own rules, which
    // no screen asks before.
    void Own(TKalmoraServer &AServer)
    {
        AServer.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {Admin});
        AServer.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = 221 WHERE CLIENT_ID = 104"));
    }

    void TearDown() override
    {
        TClientEndToEnd::TearDown();
        Pool.Deactivate();
        if (Twin)
            Twin->Stop();
    }

    // Opens the screen of the class on its demo record, its requests kept as
    // an opening of ARecording: null when it does not open alone.
    QWidget *Open(TKCustomModuleClass AClass, TRecording &ARecording, TPicture &ARows)
    {
        {
            TRecordedAction closing;
            closing.Name = QStringLiteral("(closed)");
            closing.InStep = true;
            TRequestsSent requests;
            CloseScreens();
            closing.Sent = requests.Taken();
            Kept(closing.Sent);
            if (!closing.Sent.isEmpty())
                ARecording.Actions << closing;
        }
        const TRows before = ARows.Now();
        TRecordedAction opening;
        opening.Name = AClass->ModuleName() + QStringLiteral(".(opened)");
        opening.Opening = true;
        opening.InStep = AClass->ID() < 1;
        TRights asked;
        QWidget *form = nullptr;
        {
            TRequestsSent requests;
            TRightsAsked rights;
            form = Show(AClass);
            asked = rights.Rights;
            opening.Sent = requests.Taken();
        }
        Add(ARecording.Asked, asked);
        Res->Shown.clear();
        Kept(opening.Sent);
        if (opening.Sent.isEmpty())
            return form;
        opening.Changed = Changed(before, ARows.Now());
        Users({{{1, AClass->ID()}, KALMORA_PERMISSION_ACCESS}}, {}, asked, opening);
        opening.Less.clear();
        ARecording.Actions << opening;
        return form;
    }

    QWidget *Show(TKCustomModuleClass AClass)
    {
        const QString module = AClass->ModuleName();
        QStringList params;
        QVariantList args;
        for (const TOpening &o : Openings)
            if (module == QLatin1String(o.Module)) {
                params << QString::fromLatin1(o.Context);
                args << Server.Scalar(QString::fromLatin1(o.Sql)).toInt();
            }
        TModalAnswers answers;
        try {
            Manager->ShowModule(module, params, args);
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

    void CloseScreens()
    {
        for (int i = 0; i < 20 && Manager->ActiveModule(); ++i)
            Manager->Close();
        QCoreApplication::processEvents();
        Res->Shown.clear();
    }

    // Every screen's every action as the administrator runs it.
    void Record(TRecording &ARecording)
    {
        TPicture rows{Server, {}, -1};
        for (TKCustomModuleClass c : RegisteredModuleClasses()) {
            if (!c->FormClass())
                continue;
            const QString module = c->ModuleName();
            QWidget *form = Open(c, ARecording, rows);
            if (!form) {
                ARecording.LeftOut[QStringLiteral("the screen does not open alone")] << module;
                continue;
            }
            ++ARecording.Screens;
            QStringList names, last;
            for (TCustomAction *a : form->findChildren<TCustomAction *>())
                if (!a->objectName().isEmpty() && a->OnExecute && !names.contains(a->objectName())
                    && !last.contains(a->objectName()))
                    (MovesRecord(a->objectName()) ? last : names) << a->objectName();
            const TRights screen{{{1, c->ID()}, KALMORA_PERMISSION_ACCESS}};
            for (const QString &actionName : names + last) {
                if (last.contains(actionName) || !Manager->ActiveModule() || Manager->ActiveModule()->Form() != form)
                    form = Open(c, ARecording, rows);
                auto *action = form ? form->findChild<TCustomAction *>(actionName) : nullptr;
                if (!action)
                    continue;
                ++ARecording.Seen;
                RecordAction(ARecording, rows, screen, module + u'.' + actionName, action);
            }
        }
        CloseScreens();
    }

    void RecordAction(TRecording &ARecording, TPicture &ARows, const TRights &AScreen, const QString &AName,
                      TCustomAction *AAction)
    {
        if (UntriedAction(AAction)) {
            ARecording.LeftOut[QStringLiteral("leaves the screen or the program")] << AName;
            return;
        }
        TRights enabling, running;
        {
            TRightsAsked asked;
            AAction->Update();
            enabling = asked.Rights;
        }
        Add(ARecording.Asked, enabling);
        if (!AAction->Enabled()) {
            ARecording.LeftOut[QStringLiteral("not enabled on the demo record")] << AName;
            return;
        }
        const TRows before = ARows.Now();
        TRecordedAction recorded;
        recorded.Name = AName;
        {
            TRequestsSent requests;
            TRightsAsked asked;
            TModalAnswers answers;
            try {
                AAction->Execute();
            } catch (const std::exception &) {
            }
            QCoreApplication::processEvents();
            running = asked.Rights;
            recorded.Sent = requests.Taken();
        }
        Add(ARecording.Asked, running);
        Res->Shown.clear();
        Kept(recorded.Sent);
        recorded.Changed = Changed(before, ARows.Now());
        if (recorded.Sent.isEmpty()) {
            ARecording.LeftOut[QStringLiteral("sends nothing the server accepts")] << AName;
            return;
        }
        for (const auto &p : std::as_const(recorded.Sent))
            recorded.Functions << p.first.Func;
        recorded.Functions.removeDuplicates();
        Users(AScreen, enabling, running, recorded);
        ARecording.Actions << recorded;
    }

    // The twin's administrator holds exactly these rights.
    void Grant(const TRights &ARights)
    {
        const bool fresh = Writes(*Twin) == TwinRows->At;
        Twin->Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {Admin});
        for (const auto &[key, bits] : ARights)
            Twin->SetPrivilege(Admin, key.first, key.second, bits);
        if (fresh) {
            TwinRows->Taken[QStringLiteral("KALMORA_PRIVILEGES")] =
                Rows(*Twin, QStringLiteral("KALMORA_PRIVILEGES")).value(QStringLiteral("KALMORA_PRIVILEGES"));
            TwinRows->At = Writes(*Twin);
        }
    }

    // The action's requests sent again to the twin as the user of ARights:
    // the requests refused ("function(arguments): error"), the rows changed.
    QStringList Replay(const TRecordedAction &AAction, const TRights &ARights, QStringList &AChanged)
    {
        if (!AAction.InStep)
            Grant(ARights);
        const TRows before = AAction.InStep ? TRows() : TwinRows->Now();
        QStringList refused;
        for (const auto &[request, ok] : AAction.Sent) {
            TSOARequest r = request;
            r.Token = AAction.InStep ? KeeperToken : TwinToken;
            r.Options &= ~TSOARequest::roParts;
            const TSOAReply reply = Pool.Call(r);
            if (reply.Ok)
                continue;
            QStringList args;
            for (const QVariant &v : r.Args.mid(0, 6))
                args << VarToStr(v).left(20);
            refused << r.Func + u'(' + args.join(u',') + QStringLiteral("): ") + reply.ErrorText.left(160);
        }
        if (!AAction.InStep)
            AChanged = Changed(before, TwinRows->Now());
        return refused;
    }

    void PrintLeftOut(const QMap<QString, QStringList> &ALeftOut)
    {
        for (auto it = ALeftOut.cbegin(); it != ALeftOut.cend(); ++it)
            std::cout << "left out, " << it.key().toStdString() << " (" << it.value().size()
                      << "): " << it.value().join(QStringLiteral(", ")).toStdString() << '\n';
    }
};

// Screens whose actions the recording reached.
int ScreensOf(const QList<const TRecordedAction *> &AActions)
{
    QSet<QString> screens;
    for (const TRecordedAction *a : AActions)
        screens << a->Name.section(u'.', 0, 0);
    return int(screens.size());
}

TEST_F(ScreenActionRights, EveryScreenActionIsAcceptedForItsMinimalUserAndChangesTheAdministratorsRows)
{
    ASSERT_TRUE(Recorded);
    QStringList failures;
    QList<const TRecordedAction *> covered;
    int writing = 0, openings = 0;
    for (const TRecordedAction &a : std::as_const(Recorded->Actions)) {
        QStringList changed;
        const QStringList refused = Replay(a, a.Minimal, changed);
        if (a.InStep)
            continue;
        if (!refused.isEmpty())
            failures << QStringLiteral("%1 as %2: refused %3").arg(a.Name, RightsText(a.Minimal), refused.join(QStringLiteral("; ")));
        else if (changed != a.Changed)
            failures << QStringLiteral("%1 as %2: changed %3 where the administrator changed %4 [%5]")
                            .arg(a.Name, RightsText(a.Minimal), changed.join(u','), a.Changed.join(u','),
                                 a.Functions.join(u','));
        else if (a.Opening)
            ++openings;
        else
            covered << &a;
        if (!a.Changed.isEmpty() && !a.Opening)
            ++writing;
    }
    std::cout << "screen actions accepted for their minimal users: " << covered.size() << " actions of "
              << ScreensOf(covered) << " screens (" << writing << " of them writing rows), and " << openings
              << " openings of screens; " << Recorded->Seen << " actions seen on " << Recorded->Screens
              << " screens opened\n";
    PrintLeftOut(Recorded->LeftOut);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

TEST_F(ScreenActionRights, EveryScreenActionIsRefusedWithoutItsRightAndChangesNoRow)
{
    ASSERT_TRUE(Recorded);
    QStringList failures;
    QList<const TRecordedAction *> covered;
    QMap<QString, QStringList> leftOut = Recorded->LeftOut;
    for (const TRecordedAction &a : std::as_const(Recorded->Actions)) {
        if (a.Changed.isEmpty() && !a.Opening && !a.InStep) {
            leftOut[QStringLiteral("writes no row")] << a.Name;
            continue;
        }
        if (a.Opening || a.InStep) {
        } else if (a.Less.empty()) {
            leftOut[QStringLiteral("enabled on the screen's access alone")] << a.Name;
        } else {
            QStringList changed;
            const QStringList refused = Replay(a, a.Less, changed);
            if (refused.isEmpty() || !changed.isEmpty())
                failures << QStringLiteral("%1 as %2 (less its right): %3 refused, changed %4 [%5]")
                                .arg(a.Name, RightsText(a.Less))
                                .arg(refused.size())
                                .arg(changed.join(u','), a.Functions.join(u','));
            else
                covered << &a;
        }
        // The twin goes on in step with the administrator's run.
        QStringList changed;
        Replay(a, a.Minimal, changed);
    }
    std::cout << "screen actions refused less their right, rows unchanged: " << covered.size() << " actions of "
              << ScreensOf(covered) << " screens; " << Recorded->Seen << " actions seen on " << Recorded->Screens
              << " screens opened\n";
    PrintLeftOut(leftOut);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// Every right a screen's code asked while the administrator ran the screens
// can be granted: the role and user editors list it (the rights' table their
// grids read) with a box for each bit asked.
TEST_F(ScreenActionRights, EveryRightTheScreensAskIsOfferedByTheRoleAndUserEditors)
{
    ASSERT_TRUE(Recorded);
    std::map<int, int> asked;
    for (const auto &[key, bits] : Recorded->Asked)
        if (key.second > 0)
            asked[key.second] |= bits;
    // The editors' boxes: 8 access, 1 add, 2 edit, 4 delete.
    std::map<int, int> offered;
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT ID, VISIBILITY FROM SECURITY_ACTIONS"));
        while (q.next())
            offered[q.value(0).toInt()] |= q.value(1).toInt();
    });
    QStringList missing;
    for (const auto &[module, bits] : asked) {
        // A screen that read the whole mask asked no box in particular.
        const int boxes = bits == AllBits ? 8 : (bits & KALMORA_PERMISSION_ACCESS ? 8 : 0) | (bits & 7);
        const auto it = offered.find(module);
        if (it == offered.end() || (it->second & boxes) != boxes) {
            TKCustomModuleClass screen = nullptr;
            for (TKCustomModuleClass c : RegisteredModuleClasses())
                if (c->ID() == module && !screen)
                    screen = c;
            missing << QStringLiteral("%1 (boxes %2%3)")
                           .arg(module)
                           .arg(boxes)
                           .arg(screen ? QStringLiteral(", screen ") + screen->ModuleName() + QStringLiteral(" \"")
                                             + screen->Caption() + u'"'
                                       : QString());
        }
    }
    std::cout << "rights the screens ask: " << asked.size()
              << ", offered by the editors: " << asked.size() - missing.size() << "\n";
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " not grantable:\n" << missing.join(u'\n').toStdString();
}

} // namespace ScreenActionRightsEndToEndTest
