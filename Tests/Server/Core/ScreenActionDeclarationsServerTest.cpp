// Every declared screen action that writes, sent as its screen sends it: a
// user holding exactly its right at the office it is held at (the record's,
// or the one he signed in at) is taken and the rows change; one without the
// right, or holding it only at another office, is refused with nothing
// changed; the administrator is taken too. A
// request naming an action is held to the functions and tables its entry
// names, and an action nobody declared is refused.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <map>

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

const std::map<const TKalmoraScreenAction *, TSample> &Samples()
{
    using namespace KalmoraTableNames;
    static const std::map<const TKalmoraScreenAction *, TSample> samples = {
        {&ClientDeleteContacts,
         {ClientContact, [](int, int ARow) { return Archive(KalmoraRecordTags::ClientContact, ARow); }}},
        {&ClientDeleteDiagnoses,
         {IncidentDiagnosis, [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentDiagnosis, ARow); }}},
        {&ClientDeleteMeasures,
         {IncidentMeasure, [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentMeasure, ARow); }}},
        {&ClientDeleteProviders,
         {IncidentProvider, [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentProvider, ARow); }}},
        {&ClientDeleteTreatmentPlans,
         {IncidentTreatmentPlan,
          [](int AClient, int ARow) {
              TSOARequest r;
              r.Service = QLatin1String(KalmoraServiceNames::Contact);
              r.Func = QLatin1String(KalmoraFunctionNames::DeleteTreatmentPlans);
              r.Args = {AClient, QString::number(ARow)};
              return r;
          }}},
        // The row moved down is the first, or the second moved up.
        {&WaitingListMoveUp, {WaitingList, [](int, int ARow) { return Reorder(ARow + 1, ARow); }, TEffect::Reorders}},
        {&WaitingListMoveDown, {WaitingList, [](int, int ARow) { return Reorder(ARow, ARow + 1); }, TEffect::Reorders}},
        {&WaitingListDelete,
         {WaitingList, [](int, int ARow) { return Archive(KalmoraRecordTags::WaitingList, ARow); }}},
        {&WaitingEntryDelete,
         {WaitingList, [](int, int ARow) { return Archive(KalmoraRecordTags::WaitingList, ARow); }}},
        {&WaitingEntryDeleteSchedules,
         {WaitingListSchedule, [](int, int ARow) { return Archive(KalmoraRecordTags::WaitingListSchedule, ARow); }}},
        {&ContactLogNew,
         {ContactLog, [](int AClient, int ARow) { return ContactLogSave(AClient, ARow, true); }, TEffect::Adds}},
        {&ContactLogEdit,
         {ContactLog, [](int AClient, int ARow) { return ContactLogSave(AClient, ARow, false); }, TEffect::Edits}},
        {&ContactLogDelete, {ContactLog, [](int, int ARow) { return Archive(KalmoraRecordTags::ContactLog, ARow); }}},
        {&OtherContactDelete, {Other, [](int, int ARow) { return Archive(KalmoraRecordTags::Other, ARow); }}},
        {&RemindersNew, {UserReminders, [](int, int) { return NewReminder(); }, TEffect::Adds}},
        {&RemindersDelete,
         {UserReminders,
          [](int, int ARow) {
              TSOARequest r;
              r.Service = QLatin1String(KalmoraServiceNames::Operation);
              r.Func = QLatin1String(KalmoraFunctionNames::DeleteReminders);
              r.Args = {QString::number(ARow)};
              return r;
          },
          TEffect::Removes}},
        {&EDI835MatchPayors,
         {EDI835Payor,
          [](int, int ARow) {
              TSOARequest r;
              r.Service = QLatin1String(KalmoraServiceNames::Operation);
              r.Func = QLatin1String(KalmoraFunctionNames::CreateEDI835Payor);
              r.Args = {ARow, QStringLiteral("CHANGED"), QString(), QString(), QString(), -1};
              return r;
          },
          TEffect::Edits}},
        {&NotesListDelete,
         {ProgressNote, [](int, int ARow) { return Archive(KalmoraRecordTags::ProgressNote, ARow); }}},
        // A note of the incident's own provider, asked for without the day's check.
        {&NotesListNew,
         {ProgressNote,
          [](int, int) {
              return Called(KalmoraServiceNames::Documentation, KalmoraFunctionNames::CreateProgressNote,
                            {0, -1, -1, QDate::currentDate().startOfDay(), QStringLiteral("N"), 0, -1});
          },
          TEffect::Creates}},
        {&DocumentsListDelete, {Document, DeleteDocument}},
        // Each built-in form of the new-document menu; a discharge summary is
        // made again on the same incident, the others once.
        {&DocumentsListNewGeneralEvaluation, {Document, NewForm, TEffect::Creates}},
        {&DocumentsListNewCervicalEvaluation, {Document, NewForm, TEffect::Creates}},
        {&DocumentsListNewLumbarEvaluation, {Document, NewForm, TEffect::Creates}},
        {&DocumentsListNewReEvaluation, {Document, NewForm, TEffect::Creates}},
        {&DocumentsListNewDischargeSummary, {Document, NewForm, TEffect::Creates}},
    };
    return samples;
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
        return {{"holder", Office}, {"opener", Office}, {"elsewhere", Other}, {"away", Office}};
    }

    // Exactly the action's right at the record's (and the sign-in) office;
    // the screen's access alone; the right at the other office only, where
    // "elsewhere" signed in and "away" did not. ATake false takes it back.
    void Grant(const TKalmoraScreenAction &AAction, bool ATake = true)
    {
        const int access = KALMORA_PERMISSION_ACCESS, full = access | (ATake ? AAction.Bits : 0);
        const QList<std::tuple<const char *, int, int>> grants = {
            {"holder", full, access}, {"opener", access, access}, {"elsewhere", access, full}, {"away", access, full}};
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
    for (const TKalmoraScreenAction *action : KalmoraDeclaredActions()) {
        SCOPED_TRACE(action->Name().toStdString());
        const auto sample = Samples().find(action);
        // An action that only opens another screen sends nothing under its name.
        if (!action->Functions[0] && !action->Tables[0]) {
            EXPECT_EQ(sample, Samples().end());
            continue;
        }
        ASSERT_NE(sample, Samples().end()) << "no sample request for the declared action";
        const QString table = QLatin1String(sample->second.Table);
        const TEffect effect = sample->second.Effect;
        ASSERT_TRUE(action->Writes(table));
        TSOARequest request = sample->second.Request(Client, Row);
        // A new record is made on the demo incident.
        if (effect == TEffect::Creates)
            request.Args[0] = Incident;
        Grant(*action);
        const char *elsewhere = action->Office == TKalmoraActionOffice::Login ? "away" : "elsewhere";
        for (const char *user : {"opener", elsewhere}) {
            SCOPED_TRACE(user);
            Prepare(table, effect);
            const QByteArray before = DatabaseHash(Server);
            EXPECT_FALSE(Send(request, QLatin1String(user), action->Name()).Ok);
            EXPECT_EQ(DatabaseHash(Server), before);
        }
        for (const char *user : {"holder", "admin"}) {
            SCOPED_TRACE(user);
            Prepare(table, effect);
            const TSOAReply reply = Send(request, QLatin1String(user), action->Name());
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            EXPECT_TRUE(Done(table, effect));
        }
        Grant(*action, false);
    }
}

TEST_F(ScreenActionDeclarations, ARequestOfAnActionReachesOnlyWhatItsEntryNames)
{
    // The administrator may archive measures; not as the diagnoses' delete.
    const QString measures = QLatin1String(KalmoraTableNames::IncidentMeasure);
    const TSOARequest request = Archive(KalmoraRecordTags::IncidentMeasure, Row);
    struct
    {
        const char *What;
        QString Action;
    } const refused[] = {
        {"another table", ClientDeleteDiagnoses.Name()},
        {"another function", ClientDeleteTreatmentPlans.Name()},
        {"an action nobody declared", QLatin1String(KalmoraScreenNames::ClientRecord) + QStringLiteral(".actDeleteEverything")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.What);
        Prepare(measures);
        const QByteArray before = DatabaseHash(Server);
        EXPECT_FALSE(Send(request, QStringLiteral("admin"), c.Action).Ok);
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    Prepare(measures);
    const TSOAReply reply = Send(request, QStringLiteral("admin"), ClientDeleteMeasures.Name());
    EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
    EXPECT_TRUE(Deleted(measures));
}

TEST_F(ScreenActionDeclarations, ASaveNamingAnActionWritesOnlyTheTablesItsEntryNames)
{
    Grant(ClientDeleteMeasures);
    const QString measures = QLatin1String(KalmoraTableNames::IncidentMeasure);
    const auto save = [&] {
        return SaveChange(QString(), "SERVICE_OPERATION", "INCIDENT_MEASURE", "INCIDENT_MEASURE", "ID",
                          {{"ID", QVariant(), Row}, {"INCIDENT_ID", QVariant(), Incident}}, usInserted);
    };
    const auto stored = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(measures), {Row}).toInt() == 1;
    };
    Server.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(measures), {Row});
    const QByteArray before = DatabaseHash(Server);
    EXPECT_FALSE(Send(save(), QStringLiteral("admin"), ClientDeleteDiagnoses.Name()).Ok);
    EXPECT_EQ(DatabaseHash(Server), before);
    Grant(ClientDeleteMeasures);
    const TSOAReply reply = Send(save(), QStringLiteral("holder"), ClientDeleteMeasures.Name());
    EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
    EXPECT_TRUE(stored());
}

TEST_F(ScreenActionDeclarations, AnEntryIsMovedUnderTheRightAtItsOfficeWhereverItsUserSignedIn)
{
    // The list shows the record's office to a user signed in at the other,
    // who holds the entries' edit right at the record's office only.
    const int visitor = Server.AddUser(QStringLiteral("visitor"), QStringLiteral("Secret#2026"), QString(), Other);
    Server.SetPrivilege(visitor, Office, KalmoraRightModules::WaitingListEntry,
                        KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_EDIT);
    Server.SetPrivilege(visitor, Other, KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_ACCESS);
    SignInAt(QStringLiteral("visitor"), Other);
    Prepare(QLatin1String(KalmoraTableNames::WaitingList));
    const TSOAReply reply = Send(Reorder(Row, Row + 1), QStringLiteral("visitor"), WaitingListMoveDown.Name());
    EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {Row}).toInt(), 2);
}

} // namespace ScreenActionDeclarationsServerTestLocal
