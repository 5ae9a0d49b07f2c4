// Every declared screen action, sent as its screen sends it: a user holding
// exactly its right at the record's office is taken and the row changes; one
// without the right, or holding it only at another office (where he signed
// in), is refused with nothing changed; the administrator is taken too. A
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

// A demo row of the action's table, made afresh for each attempt, and the
// request the screen sends for it.
struct TSample
{
    const char *Table;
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

const std::map<const TKalmoraScreenAction *, TSample> &Samples()
{
    using namespace KalmoraTableNames;
    static const std::map<const TKalmoraScreenAction *, TSample> samples = {
        {&ClientDeleteContacts, {ClientContact, [](int, int ARow) { return Archive(KalmoraRecordTags::ClientContact, ARow); }}},
        {&ClientDeleteDiagnoses,
         {IncidentDiagnosis, [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentDiagnosis, ARow); }}},
        {&ClientDeleteMeasures, {IncidentMeasure, [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentMeasure, ARow); }}},
        {&ClientDeleteProviders,
         {IncidentProvider, [](int, int ARow) { return Archive(KalmoraRecordTags::IncidentProvider, ARow); }}},
        {&ClientDeleteTreatmentPlans, {IncidentTreatmentPlan, [](int AClient, int ARow) {
                                           TSOARequest r;
                                           r.Service = QLatin1String(KalmoraServiceNames::Contact);
                                           r.Func = QLatin1String(KalmoraFunctionNames::DeleteTreatmentPlans);
                                           r.Args = {AClient, QString::number(ARow)};
                                           return r;
                                       }}},
    };
    return samples;
}

class ScreenActionDeclarations : public TDemoSignedInTest
{
protected:
    int Other = 0, Client = 0, Incident = 0;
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
        // Exactly the action's right at the record's office; the screen's
        // access alone; the right at the other office only, the record
        // open to him at both.
        const QList<std::tuple<const char *, int, int>> users = {
            {"holder", Office, KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_EDIT},
            {"opener", Office, KALMORA_PERMISSION_ACCESS},
            {"elsewhere", Other, KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_EDIT},
        };
        for (const auto &[name, office, bits] : users) {
            const int user = Server.AddUser(QLatin1String(name), QStringLiteral("Secret#2026"), QString(), office);
            Server.SetPrivilege(user, office, KalmoraScreens::ClientRecord, bits);
            Server.SetPrivilege(user, Office, KalmoraScreens::ClientRecord,
                                office == Office ? bits : KALMORA_PERMISSION_ACCESS);
            SignInAt(QLatin1String(name), office);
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

    // A live row of ATable for the demo incident (or its client).
    void Prepare(const QString &ATable)
    {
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
            EXPECT_TRUE(Deleted(table));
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

} // namespace ScreenActionDeclarationsServerTestLocal
