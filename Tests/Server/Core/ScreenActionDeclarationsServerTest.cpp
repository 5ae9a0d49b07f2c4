// Every declared screen action that writes, its request derived from its
// entry and sent as its screen sends it: a user holding exactly its right at
// the office it is held at (the record's, wherever he signed in, or the one
// he signed in at) is taken and the rows change; one without the right, or
// holding it only at another office, is refused with nothing changed; the
// administrator is taken too. The action's right decides in place of the
// table's own rule, which still decides the same request naming no action;
// a request naming an action is held to the functions and tables its entry
// names, and an action nobody declared is refused.
#include "../ServerFixture.h"
#include "ScreenActionsRecordsWrites.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <iostream>
#include <optional>

namespace ScreenActionDeclarationsServerTestLocal {

using namespace KalmoraScreenActions;

// What an action does to its row: archives a live row, adds a row not there
// before, changes a live row's comment, or removes a live row.
enum class TEffect
{
    Archives,
    Adds,
    Edits,
    Removes,
    // moves the row behind the next one in the waiting order
    Reorders,
    // makes a new row of the demo incident, under a key the server draws
    Creates,
};

// A demo row of the action's table, made afresh for each attempt, and the
// request the screen sends for it.
struct TSample
{
    const char *Table;
    std::function<TSOARequest(int AClient, int ARow)> Request;
    TEffect Effect = TEffect::Archives;
};

// The contact log entry's save as the entry dialog sends it: a new entry, or
// the comment of a stored one changed.
TSOARequest ContactLogSave(int AClient, int ARow, bool ANew)
{
    return SaveChange(QString(), KalmoraServiceNames::Contact, "CONTACTLOG_DETAIL", KalmoraTableNames::ContactLog, "ID",
                      {{"ID", ANew ? QVariant() : QVariant(ARow), ARow},
                       {"CONTACT_ID", ANew ? QVariant() : QVariant(AClient), AClient},
                       {"COMMENT", ANew ? QVariant() : QVariant(QStringLiteral("Before")), QStringLiteral("Changed")}},
                      ANew ? usInserted : usModified);
}

TSOARequest Reorder(int AMoved, int AOther)
{
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Schedule);
    r.Func = QLatin1String(KalmoraFunctionNames::ChangeWaitingListOrder);
    r.Args = {AMoved, AOther};
    return r;
}

TSOARequest Archive(const char *ATag, int ARow)
{
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Housekeeping);
    r.Func = QLatin1String(KalmoraFunctionNames::ArchiveRecord);
    r.Args = {QLatin1String(ATag), QString::number(ARow)};
    return r;
}

// A call of the service's function with the arguments given.
TSOARequest Called(const char *AService, const char *AFunc, const QVariantList &AArgs)
{
    TSOARequest r;
    r.Service = QLatin1String(AService);
    r.Func = QLatin1String(AFunc);
    r.Args = AArgs;
    return r;
}

// A document deleted from its list.
TSOARequest DeleteDocument(int, int ARow)
{
    return Called(KalmoraServiceNames::Documentation, KalmoraFunctionNames::DeleteDocuments, {QString::number(ARow)});
}

// A built-in form made on the incident (filled in by the fixture).
TSOARequest NewForm(int, int)
{
    return Called(KalmoraServiceNames::Documentation, KalmoraFunctionNames::CreateDischargeSummary, {0});
}

// A reminder for the administrator as the reminders list sends it.
TSOARequest NewReminder()
{
    const QDateTime at = QDateTime::currentDateTime().addSecs(3600);
    TSOARequest r;
    r.Service = QLatin1String(KalmoraServiceNames::Operation);
    r.Func = QLatin1String(KalmoraFunctionNames::CreateUpdateReminder);
    r.Args = {-1, -1, 1, at, QStringLiteral("Changed"), QStringLiteral("1")};
    for (int i = 0; i < 7; ++i)
        r.Args << QStringLiteral("N");
    r.Args << 0 << 0 << at << QVariant() << QDateTime::currentDateTime();
    return r;
}

// The record operations' names of the tables the declared actions archive.
struct TTagged
{
    const char *Table, *Tag;
};
#define KALMORA_TAGGED(NAME)                                                                                           \
    TTagged                                                                                                            \
    {                                                                                                                  \
        KalmoraTableNames::NAME, KalmoraRecordTags::NAME                                                               \
    }
constexpr TTagged Tagged[] = {KALMORA_TAGGED(ClientContact),   KALMORA_TAGGED(IncidentDiagnosis),
                              KALMORA_TAGGED(IncidentMeasure), KALMORA_TAGGED(IncidentProvider),
                              KALMORA_TAGGED(WaitingList),     KALMORA_TAGGED(WaitingListSchedule),
                              KALMORA_TAGGED(ContactLog),      KALMORA_TAGGED(Other),
                              KALMORA_TAGGED(ProgressNote)};
#undef KALMORA_TAGGED

// A function of its own an action writes by, and the request for a row.
struct TWriter
{
    const char *Function;
    std::function<TSOARequest(int AClient, int ARow)> Request;
    TEffect Effect;
};

const TWriter Writers[] = {
    {KalmoraFunctionNames::DeleteTreatmentPlans,
     [](int AClient, int ARow) {
         return Called(KalmoraServiceNames::Contact, KalmoraFunctionNames::DeleteTreatmentPlans,
                       {AClient, QString::number(ARow)});
     },
     TEffect::Archives},
    // Either way the row moved ends second.
    {KalmoraFunctionNames::ChangeWaitingListOrder, [](int, int ARow) { return Reorder(ARow, ARow + 1); },
     TEffect::Reorders},
    {KalmoraFunctionNames::CreateUpdateReminder, [](int, int) { return NewReminder(); }, TEffect::Adds},
    {KalmoraFunctionNames::DeleteReminders,
     [](int, int ARow) {
         return Called(KalmoraServiceNames::Operation, KalmoraFunctionNames::DeleteReminders, {QString::number(ARow)});
     },
     TEffect::Removes},
    {KalmoraFunctionNames::CreateEDI835Payor,
     [](int, int ARow) {
         return Called(KalmoraServiceNames::Operation, KalmoraFunctionNames::CreateEDI835Payor,
                       {ARow, QStringLiteral("CHANGED"), QString(), QString(), QString(), -1});
     },
     TEffect::Edits},
    // A note of the incident's own provider, asked for without the day's check.
    {KalmoraFunctionNames::CreateProgressNote,
     [](int, int) {
         return Called(KalmoraServiceNames::Documentation, KalmoraFunctionNames::CreateProgressNote,
                       {0, -1, -1, QDate::currentDate().startOfDay(), QStringLiteral("N"), 0, -1});
     },
     TEffect::Creates},
    {KalmoraFunctionNames::DeleteDocuments, DeleteDocument, TEffect::Archives},
    // Each built-in form of the new-document menu; a discharge summary is
    // made again on the same incident, the others once.
    {KalmoraFunctionNames::CreateDocument, NewForm, TEffect::Creates},
    {KalmoraFunctionNames::CreateDischargeSummary, NewForm, TEffect::Creates},
};

// The request a declared action's screen sends for a row of its first
// table, derived from the entry: the record operation it archives by, else
// the function of its own it writes by, else the screen's save of a new row
// (its add right) or of a changed one (its edit right). Null for an action
// that writes nothing, or one whose way this test does not know yet.
std::optional<TSample> SampleOf(const TKalmoraScreenAction &AAction)
{
    if (!AAction.Tables[0])
        return std::nullopt;
    const QString table = QLatin1String(AAction.Tables[0]);
    if (AAction.Reaches(QLatin1String(KalmoraFunctionNames::ArchiveRecord))) {
        for (const TTagged &t : Tagged)
            if (table == QLatin1String(t.Table))
                return TSample{t.Table, [tag = t.Tag](int, int ARow) { return Archive(tag, ARow); }};
        return std::nullopt;
    }
    for (const TWriter &w : Writers)
        if (AAction.Reaches(QLatin1String(w.Function)))
            return TSample{AAction.Tables[0], w.Request, w.Effect};
    if (table == QLatin1String(KalmoraTableNames::ContactLog)
        && (AAction.Bits & (KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT))) {
        const bool add = AAction.Bits & KALMORA_PERMISSION_ADD;
        return TSample{AAction.Tables[0], [add](int AClient, int ARow) { return ContactLogSave(AClient, ARow, add); },
                       add ? TEffect::Adds : TEffect::Edits};
    }
    return std::nullopt;
}

// Whether the action sends a write under its name.
bool Writes(const TKalmoraScreenAction &AAction)
{
    return AAction.Functions[0] || AAction.Tables[0];
}

class ScreenActionDeclarations : public TDemoSignedInTest
{
protected:
    int Other = 0, Client = 0, Incident = 0, Mark = 0;
    QMap<QString, int> UserIDs;
    static constexpr int Row = 99731;

    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")}};
    }

    void SetUp() override
    {
        TDemoSignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        // Offices one of three: the record's, and the one the other user signs in at.
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        Incident = Server.Scalar(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                                                "WHERE C.LOCATION_ID = ? AND COALESCE(I.DELETED, 'N') <> 'Y'"),
                                 {Office})
                       .toInt();
        ASSERT_GT(Incident, 0);
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE ID = ?"), {Office, Incident});
        Client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {Incident}).toInt();
        // The record open to each at both offices; each action's own right
        // is granted by Grant.
        for (const auto &[name, office] : SignedInAt()) {
            const int user = Server.AddUser(QLatin1String(name), QStringLiteral("Secret#2026"), QString(), office);
            UserIDs.insert(QLatin1String(name), user);
            for (const int at : {Office, Other})
                Server.SetPrivilege(user, at, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS);
            SignInAt(QLatin1String(name), office);
        }
    }

    // Who signs in where.
    QList<std::pair<const char *, int>> SignedInAt() const
    {
        return {{"holder", Office}, {"opener", Office}, {"elsewhere", Other}, {"away", Office}, {"visiting", Other}};
    }

    // Exactly the action's right at the record's (and the sign-in) office;
    // the screen's access alone; the right at the other office only, where
    // "elsewhere" signed in and "away" did not; the right at the record's
    // office only, "visiting" signed in at the other. ATake false takes it back.
    void Grant(const TKalmoraScreenAction &AAction, bool ATake = true)
    {
        const int access = KALMORA_PERMISSION_ACCESS, full = access | (ATake ? AAction.Bits : 0);
        const QList<std::tuple<const char *, int, int>> grants = {{"holder", full, access},
                                                                  {"opener", access, access},
                                                                  {"elsewhere", access, full},
                                                                  {"away", access, full},
                                                                  {"visiting", full, access}};
        for (const auto &[name, here, there] : grants) {
            Server.SetPrivilege(UserIDs.value(QLatin1String(name)), Office, AAction.Module, here);
            Server.SetPrivilege(UserIDs.value(QLatin1String(name)), Other, AAction.Module, there);
        }
    }

    void SignInAt(const QString &AUser, int AOffice)
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("Login");
        r.Args = {AUser, QStringLiteral("Secret#2026"), QStringLiteral("127.0.0.1"), AOffice, QDateTime::currentDateTime(), 2};
        Tokens.insert(AUser, Pool.Call(r).NewToken);
        ASSERT_FALSE(Tokens.value(AUser).isEmpty()) << AUser.toStdString();
    }

    // A live row of ATable for the demo incident (or its client), none for
    // an action that adds it.
    void Prepare(const QString &ATable, TEffect AEffect = TEffect::Archives)
    {
        if (ATable == QLatin1String(KalmoraTableNames::WaitingList)) {
            constexpr int served = Row + 10;
            Server.Exec(QStringLiteral("DELETE FROM INCIDENT WHERE ID = ?"), {served});
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, SERVICELOCATION_ID) VALUES (?, ?, ?)"),
                        {served, Client, Other});
            Server.Exec(QStringLiteral("DELETE FROM WAITING_LIST WHERE ID IN (?, ?)"), {Row, Row + 1});
            for (int ordinal : {1, 2})
                Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (ID, CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, "
                                           "ORDINAL) VALUES (?, ?, ?, ?, ?)"),
                            {Row + ordinal - 1, Client, served, Office, ordinal});
            return;
        }
        if (ATable == QLatin1String(KalmoraTableNames::WaitingListSchedule)) {
            Prepare(QLatin1String(KalmoraTableNames::WaitingList));
            Server.Exec(QStringLiteral("DELETE FROM WAITINGLIST_SCHEDULE WHERE ID = ?"), {Row});
            Server.Exec(QStringLiteral("INSERT INTO WAITINGLIST_SCHEDULE (ID, WAITINGLIST_ID) VALUES (?, ?)"),
                        {Row, Row});
            return;
        }
        if (AEffect == TEffect::Creates) {
            // The holder works as the incident's own provider.
            Mark = Server.Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(ATable)).toInt();
            Server.Exec(
                QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = (SELECT PRIMARY_PROVIDERID FROM INCIDENT "
                               "WHERE ID = ?) WHERE ID = ?"),
                {Incident, UserIDs.value(QStringLiteral("holder"))});
            return;
        }
        Server.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(ATable), {Row});
        const bool reminders = ATable == QLatin1String(KalmoraTableNames::UserReminders);
        if (reminders)
            Server.Exec(QStringLiteral("DELETE FROM USER_REMINDERS WHERE NOTES = 'Changed'"));
        if (AEffect == TEffect::Adds)
            return;
        if (reminders) {
            Server.Exec(QStringLiteral("INSERT INTO USER_REMINDERS (ID, REMIND_TO, NOTES) VALUES (?, 1, 'Before')"),
                        {Row});
            return;
        }
        if (ATable == QLatin1String(KalmoraTableNames::EDI835Payor)) {
            Server.Exec(QStringLiteral("INSERT INTO EDI835_PAYOR (ID, PAYOR_NAME) VALUES (?, 'BEFORE')"), {Row});
            return;
        }
        if (ATable == QLatin1String(KalmoraTableNames::Other)) {
            Server.Exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(ATable), {Row});
            return;
        }
        if (ATable == QLatin1String(KalmoraTableNames::ContactLog)) {
            Server.Exec(QStringLiteral("INSERT INTO %1 (ID, CONTACT_ID, COMMENT) VALUES (?, ?, 'Before')").arg(ATable),
                        {Row, Client});
            return;
        }
        const QString owner = ATable == QLatin1String(KalmoraTableNames::ClientContact) ? QStringLiteral("CLIENT_ID")
                                                                                      : QStringLiteral("INCIDENT_ID");
        Server.Exec(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (?, ?)").arg(ATable, owner),
                    {Row, owner == QLatin1String("CLIENT_ID") ? Client : Incident});
    }

    bool Deleted(const QString &ATable)
    {
        return Server.Scalar(QStringLiteral("SELECT DELETED FROM %1 WHERE ID = ?").arg(ATable), {Row}).toString()
               == QLatin1String("Y");
    }

    // Whether the action did to the row what it does.
    bool Done(const QString &ATable, TEffect AEffect)
    {
        switch (AEffect) {
        case TEffect::Adds:
            if (ATable == QLatin1String(KalmoraTableNames::UserReminders))
                return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS WHERE NOTES = 'Changed'"))
                           .toInt()
                       == 1;
            return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(ATable), {Row}).toInt()
                   == 1;
        case TEffect::Removes:
            return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(ATable), {Row}).toInt()
                   == 0;
        case TEffect::Edits:
            if (ATable == QLatin1String(KalmoraTableNames::EDI835Payor))
                return Server.Scalar(QStringLiteral("SELECT PAYOR_NAME FROM EDI835_PAYOR WHERE ID = ?"), {Row})
                           .toString()
                       == QLatin1String("CHANGED");
            return Server.Scalar(QStringLiteral("SELECT COMMENT FROM %1 WHERE ID = ?").arg(ATable), {Row}).toString()
                   == QLatin1String("Changed");
        case TEffect::Creates:
            return Server
                       .Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID > ? AND INCIDENT_ID = ?").arg(ATable),
                               {Mark, Incident})
                       .toInt()
                   == 1;
        case TEffect::Reorders:
            return Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {Row}).toInt() == 2;
        case TEffect::Archives: break;
        }
        return Deleted(ATable);
    }

    TSOAReply Send(TSOARequest ARequest, const QString &AUser, const QString &AAction)
    {
        ARequest.Token = Tokens.value(AUser);
        ARequest.Action = AAction;
        return Pool.Call(ARequest);
    }
};


TEST_F(ScreenActionDeclarations, EachDeclaredActionIsTakenWithItsRightAtTheRecordsOfficeAndRefusedOtherwise)
{
    int tried = 0;
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions()) {
        // The client record's items that write at once, and the appointment
        // book's and the note editor's writes, have tests of their own.
        if (ScreenActionsRecordsWrites::TestedApart(action)
            || QLatin1String(action->Screen) == QLatin1String(KalmoraScreenNames::AppointmentBook)
            || QLatin1String(action->Screen) == QLatin1String(KalmoraScreenNames::ProgressNoteEditor))
            continue;
        // An action that only opens another screen sends nothing under its name.
        if (!Writes(*action))
            continue;
        SCOPED_TRACE(action->Name().toStdString());
        const std::optional<TSample> sample = SampleOf(*action);
        ASSERT_TRUE(sample) << "no request derived for the declared action: teach SampleOf its function or table";
        const QString table = QLatin1String(sample->Table);
        const TEffect effect = sample->Effect;
        ASSERT_TRUE(action->Writes(table));
        TSOARequest request = sample->Request(Client, Row);
        // A new record is made on the demo incident.
        if (effect == TEffect::Creates)
            request.Args[0] = Incident;
        Grant(*action);
        // Held where the user signed in, or at the record's office wherever
        // he signed in.
        const bool atRecord = action->Office == TKalmoraActionOffice::Record;
        for (const char *user : {"opener", "away", atRecord ? "elsewhere" : "visiting"}) {
            SCOPED_TRACE(user);
            Prepare(table, effect);
            const QByteArray before = DatabaseHash(Server);
            EXPECT_FALSE(Send(request, QLatin1String(user), action->Name()).Ok);
            EXPECT_EQ(DatabaseHash(Server), before);
        }
        for (const char *user : {"holder", atRecord ? "visiting" : "elsewhere", "admin"}) {
            // A new record names no stored row: its action is held where the
            // user signed in, and the client's own view still decides whether
            // one whose rights hold at another office only reaches him.
            if (effect == TEffect::Creates && QLatin1String(user) == QLatin1String("elsewhere"))
                continue;
            SCOPED_TRACE(user);
            Prepare(table, effect);
            const TSOAReply reply = Send(request, QLatin1String(user), action->Name());
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            EXPECT_TRUE(Done(table, effect));
        }
        Grant(*action, false);
        ++tried;
    }
    std::cout << "declared writing actions sent: " << tried << '\n';
}

// An action declared under a right the table's own rule does not ask (a
// delete offered under the record's edit right) is that right's only when
// named: the same request naming no action asks the table's delete bit, and
// a user who holds just that bit is taken where the action's holder is not.
TEST_F(ScreenActionDeclarations, ARequestNamingNoActionKeepsTheTablesRule)
{
    const int deleter = Server.AddUser(QStringLiteral("deleter"), QStringLiteral("Secret#2026"), QString(), Office);
    for (const int at : {Office, Other})
        Server.SetPrivilege(deleter, at, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS);
    SignInAt(QStringLiteral("deleter"), Office);
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions()) {
        const std::optional<TSample> sample = Writes(*action) ? SampleOf(*action) : std::nullopt;
        if (!sample || (action->Bits & KALMORA_PERMISSION_DELETE)
            || (sample->Effect != TEffect::Archives && sample->Effect != TEffect::Removes))
            continue;
        SCOPED_TRACE(action->Name().toStdString());
        const QString table = QLatin1String(sample->Table);
        const QList<int> owners = Server.TableModules(table);
        ASSERT_FALSE(owners.isEmpty());
        const int deletes = KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_DELETE;
        Server.SetPrivilege(deleter, Office, owners.first(), deletes);
        Grant(*action);
        const TSOARequest request = sample->Request(Client, Row);
        Prepare(table, sample->Effect);
        const QByteArray before = DatabaseHash(Server);
        EXPECT_FALSE(Send(request, QStringLiteral("holder"), QString()).Ok);
        EXPECT_EQ(DatabaseHash(Server), before);
        EXPECT_FALSE(Send(request, QStringLiteral("deleter"), action->Name()).Ok) << "the action's own right decides";
        EXPECT_EQ(DatabaseHash(Server), before);
        const TSOAReply reply = Send(request, QStringLiteral("deleter"), QString());
        EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        EXPECT_TRUE(Done(table, sample->Effect));
        Server.SetPrivilege(deleter, Office, owners.first(), KALMORA_PERMISSION_ACCESS);
        Grant(*action, false);
    }
}

// A save of an action writes the kinds of rows its right names: the holder
// of one action's right sends, under its name, the save another action of
// the same table makes by a right his does not hold (a new entry under the
// edit right, a changed one under the add right), and is refused with
// nothing written.
TEST_F(ScreenActionDeclarations, ASaveOfAnActionWritesOnlyTheKindsOfRowsItsRightNames)
{
    const auto saved = [](const TKalmoraScreenAction &AAction) {
        const std::optional<TSample> sample = Writes(AAction) ? SampleOf(AAction) : std::nullopt;
        return sample && !sample->Request(0, 0).Changes.isEmpty() ? sample : std::nullopt;
    };
    for (const TKalmoraScreenAction *held : KalmoraDeclaredActions())
        for (const TKalmoraScreenAction *other : KalmoraDeclaredActions()) {
            const std::optional<TSample> sample = saved(*other);
            const int asks =
                sample && sample->Effect == TEffect::Adds ? KALMORA_PERMISSION_ADD : KALMORA_PERMISSION_EDIT;
            if (held == other || !sample || !held->Writes(QLatin1String(sample->Table)) || (held->Bits & asks)
                || !(held->Bits & (KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT | KALMORA_PERMISSION_DELETE)))
                continue;
            SCOPED_TRACE((held->Name() + QStringLiteral(" sending ") + other->Name()).toStdString());
            Grant(*held);
            Prepare(QLatin1String(sample->Table), sample->Effect);
            const QByteArray before = DatabaseHash(Server);
            EXPECT_FALSE(Send(sample->Request(Client, Row), QStringLiteral("holder"), held->Name()).Ok);
            EXPECT_EQ(DatabaseHash(Server), before);
            Grant(*held, false);
        }
}

// What an action reaches stays what its entry names for its holder too: a
// save or an archive of another table, a function it does not list, or an
// action nobody declared, is refused with nothing written, though he may
// write them all without naming an action.
TEST_F(ScreenActionDeclarations, TheHolderOfAnActionWritesNothingElseUnderIt)
{
    const int all =
        KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT | KALMORA_PERMISSION_DELETE;
    Server.SetPrivilege(UserIDs.value(QStringLiteral("holder")), Office, KalmoraScreens::ClientRecord, all);
    const TSOARequest save =
        SaveChange(QString(), KalmoraServiceNames::Operation, "INCIDENT_MEASURE", KalmoraTableNames::IncidentMeasure,
                   "ID", {{"ID", QVariant(), Row}, {"INCIDENT_ID", QVariant(), Incident}}, usInserted);
    struct
    {
        const char *What;
        TSOARequest Request;
        QString Action;
        const char *Table;
        TEffect Effect;
    } const cases[] = {
        {"a save of another table", save, ClientDeleteDiagnoses.Name(), KalmoraTableNames::IncidentMeasure,
         TEffect::Adds},
        {"an archive of another table", Archive(KalmoraRecordTags::IncidentMeasure, Row), ClientDeleteDiagnoses.Name(),
         KalmoraTableNames::IncidentMeasure, TEffect::Archives},
        {"a function the action does not list",
         Called(KalmoraServiceNames::Contact, KalmoraFunctionNames::DeleteTreatmentPlans,
                {Client, QString::number(Row)}),
         ClientDeleteMeasures.Name(), KalmoraTableNames::IncidentTreatmentPlan, TEffect::Archives},
        {"an action nobody declared", Archive(KalmoraRecordTags::IncidentMeasure, Row),
         QLatin1String(KalmoraScreenNames::ClientRecord) + QStringLiteral(".actDeleteEverything"),
         KalmoraTableNames::IncidentMeasure, TEffect::Archives},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString table = QLatin1String(c.Table);
        Prepare(table, c.Effect);
        const QByteArray before = DatabaseHash(Server);
        EXPECT_FALSE(Send(c.Request, QStringLiteral("holder"), c.Action).Ok);
        EXPECT_EQ(DatabaseHash(Server), before);
        Prepare(table, c.Effect);
        const TSOAReply reply = Send(c.Request, QStringLiteral("holder"), QString());
        EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        EXPECT_TRUE(Done(table, c.Effect));
    }
}

} // namespace ScreenActionDeclarationsServerTestLocal
