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

#include <functional>
#include <map>

namespace ScreenActionDeclarationsServerTestLocal {

using namespace KalmoraScreenActions;

// What the action does to its rows: archives the row, or moves it behind
// the next one in the waiting order.
enum class TChange
{
    Archived,
    Reordered
};

// A demo row of the action's table, made afresh for each attempt, and the
// request the screen sends for it.
struct TSample
{
    const char *Table;
    std::function<TSOARequest(int AClient, int ARow)> Request;
    TChange Change = TChange::Archived;
};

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
        {&WaitingListMoveUp, {WaitingList, [](int, int ARow) { return Reorder(ARow + 1, ARow); }, TChange::Reordered}},
        {&WaitingListMoveDown,
         {WaitingList, [](int, int ARow) { return Reorder(ARow, ARow + 1); }, TChange::Reordered}},
        {&WaitingListDelete,
         {WaitingList, [](int, int ARow) { return Archive(KalmoraRecordTags::WaitingList, ARow); }}},
        {&WaitingEntryDelete,
         {WaitingList, [](int, int ARow) { return Archive(KalmoraRecordTags::WaitingList, ARow); }}},
        {&WaitingEntryDeleteSchedules,
         {WaitingListSchedule, [](int, int ARow) { return Archive(KalmoraRecordTags::WaitingListSchedule, ARow); }}},
    };
    return samples;
}

class ScreenActionDeclarations : public TDemoSignedInTest
{
protected:
    int Other = 0, Client = 0, Incident = 0;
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
        for (const auto &[name, office] :
             {std::pair{"holder", Office}, std::pair{"opener", Office}, std::pair{"elsewhere", Other}}) {
            UserIDs.insert(QLatin1String(name),
                           Server.AddUser(QLatin1String(name), QStringLiteral("Secret#2026"), QString(), office));
            SignInAt(QLatin1String(name), office);
        }
    }

    // Exactly the action's right at the office it is held at (the
    // record's, where the holder signed in); the screen's access alone; the
    // right at one office only, not the one it is held at: the other office
    // for the record's, the record's for the one he signed in at (the
    // other), the record open to him at both. A right changed takes effect
    // at once.
    void Grant(const TKalmoraScreenAction &AAction)
    {
        const int holds = KALMORA_PERMISSION_ACCESS | AAction.Bits;
        const bool record = AAction.Office == TKalmoraActionOffice::Record;
        Server.SetPrivilege(UserIDs.value(QStringLiteral("holder")), Office, AAction.Module, holds);
        Server.SetPrivilege(UserIDs.value(QStringLiteral("opener")), Office, AAction.Module, KALMORA_PERMISSION_ACCESS);
        Server.SetPrivilege(UserIDs.value(QStringLiteral("elsewhere")), Other, AAction.Module,
                            record ? holds : KALMORA_PERMISSION_ACCESS);
        Server.SetPrivilege(UserIDs.value(QStringLiteral("elsewhere")), Office, AAction.Module,
                            record ? KALMORA_PERMISSION_ACCESS : holds);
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

    // A live row of ATable for the demo incident (or its client); two
    // entries in a row of the record's office's waiting list, the first
    // with a preferred time. The entries wait for an incident the other
    // office serves: an entry is held at its own office.
    void Prepare(const QString &ATable)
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
        Server.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(ATable), {Row});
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

    bool Changed(const TSample &ASample)
    {
        if (ASample.Change == TChange::Reordered)
            return Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {Row}).toInt() == 2;
        return Deleted(QLatin1String(ASample.Table));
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
        // An action that only opens a screen or moves the view sends no write.
        if (!action->Functions[0])
            continue;
        SCOPED_TRACE(action->Name().toStdString());
        Grant(*action);
        const auto sample = Samples().find(action);
        ASSERT_NE(sample, Samples().end()) << "no sample request for the declared action";
        const QString table = QLatin1String(sample->second.Table);
        ASSERT_TRUE(action->Writes(table));
        const TSOARequest request = sample->second.Request(Client, Row);
        for (const char *user : {"opener", "elsewhere"}) {
            SCOPED_TRACE(user);
            Prepare(table);
            const QByteArray before = DatabaseHash(Server);
            EXPECT_FALSE(Send(request, QLatin1String(user), action->Name()).Ok);
            EXPECT_EQ(DatabaseHash(Server), before);
        }
        for (const char *user : {"holder", "admin"}) {
            SCOPED_TRACE(user);
            Prepare(table);
            const TSOAReply reply = Send(request, QLatin1String(user), action->Name());
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            EXPECT_TRUE(Changed(sample->second));
        }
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
