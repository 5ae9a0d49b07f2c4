// The demo's staff at their work against the development server: each
// role's key calls pass the server's rights check, the calls of the others'
// work are refused without a row written, and each clinician is a provider
// whose notes are his own.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"
#include "SOADataStream.h"

#include <QDate>
#include <utility>

namespace DemoRolesServerTestLocal {

class DemoRoles : public TDemoSignedInTest
{
protected:
    TServerFunctionValues Values;

    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("maria"), QStringLiteral("Maria#2026")},
                {QStringLiteral("cadams"), QStringLiteral("Claire#2026")},
                {QStringLiteral("dprice"), QStringLiteral("Dana#2026")},
                {QStringLiteral("jpatel"), QStringLiteral("Jay#2026")},
                {QStringLiteral("nobody"), QStringLiteral("Nobody#2026")}};
    }

    void SetUp() override
    {
        TDemoSignedInTest::SetUp();
        Values = DemoFunctionValues(Server);
    }

    // The function ("SERVICE.FUNC") called as the user, with a row of demo IDs.
    TSOAReply Call(const QString &AUser, const QString &AKey)
    {
        return SendFunction(Pool, AKey, Tokens.value(AUser), FunctionArguments(AKey, Values), TSOARequest::rkCall);
    }

    qlonglong Changes() { return Server.Scalar(QStringLiteral("SELECT total_changes()")).toLongLong(); }

    // A new diagnosis of the incident, sent as the diagnosis dialogs send
    // their rows.
    TSOAReply AddDiagnosis(const QString &AUser, int AID, int AIncident, int ADiagnosis)
    {
        TSOAChangeSet set;
        set.TableName = QStringLiteral("INCIDENT_DIAGNOSIS");
        set.KeyFields = QStringLiteral("ID");
        TSOAChange c;
        c.Kind = usInserted;
        for (const auto &[name, value] : {std::pair{"ID", AID}, std::pair{"INCIDENT_ID", AIncident},
                                          std::pair{"DIAGNOSIS_ID", ADiagnosis}}) {
            set.Fields.append({QString::fromLatin1(name), ftInteger, 0,
                               QStringLiteral("INCIDENT_DIAGNOSIS.") + QLatin1String(name), QLatin1String(name) == "ID"});
            c.Values << value;
            c.OriginalValues << QVariant();
        }
        set.Fields.append({QStringLiteral("DELETED"), ftString, 1, QStringLiteral("INCIDENT_DIAGNOSIS.DELETED")});
        c.Values << QStringLiteral("N");
        c.OriginalValues << QVariant();
        set.Changes.push_back(c);
        TSOARequest r;
        r.Kind = TSOARequest::rkResolve;
        r.Service = QStringLiteral("SERVICE_CONTACT");
        r.Func = QStringLiteral("INCIDENT_DIAGNOSIS");
        r.Token = Tokens.value(AUser);
        r.Changes = SOAEncodeChanges(set);
        return Pool.Call(r);
    }
};

} // namespace DemoRolesServerTestLocal

using DemoRolesServerTestLocal::DemoRoles;

TEST_F(DemoRoles, EachRoleMakesItsJobsCallsAndIsRefusedTheOthers)
{
    const QStringList clients{"SERVICE_CONTACT.SearchClient"};
    const QStringList booking{"SERVICE_SCHEDULE.AddAppointment"};
    const QStringList notes{"SERVICE_DOCUMENTATION.PENDING_TASKS", "SERVICE_DOCUMENTATION.CreateProgressNote",
                            "SERVICE_DOCUMENTATION.SignProgressNote", "SERVICE_DOCUMENTATION.CreateDocument"};
    const QStringList desk{"SERVICE_OPERATION.ApplyPayments"};
    const QStringList billing{"SERVICE_INVOICE.ProcessIncidentInvoice", "SERVICE_OPERATION.CommitInvoices",
                              "SERVICE_INVOICE.I837P5010", "SERVICE_OPERATION.EDI835_RemittanceByClient"};
    // New Treatment posts the charges the biller enters.
    const QStringList charges{"SERVICE_OPERATION.CreateTransaction", "SERVICE_OPERATION.CommitTransaction"};
    const QStringList writingNotes{"SERVICE_DOCUMENTATION.CreateProgressNote", "SERVICE_DOCUMENTATION.SignProgressNote"};
    const struct
    {
        const char *User;
        QStringList Job, Others;
    } staff[] = {
        {"maria", clients + booking + desk, writingNotes + billing},
        {"cadams", clients + booking + notes, desk + billing},
        {"dprice", clients + booking + notes, desk + billing},
        {"jpatel", clients + desk + billing + charges, writingNotes + booking},
    };
    for (const auto &s : staff) {
        const QString user = QString::fromLatin1(s.User);
        for (const QString &key : s.Job) {
            const TSOAReply reply = Call(user, key);
            EXPECT_FALSE(RightsRefusal(reply)) << s.User << " " << key.toStdString() << ": " << reply.ErrorText.toStdString();
        }
        for (const QString &key : s.Others) {
            const qlonglong before = Changes();
            const TSOAReply reply = Call(user, key);
            EXPECT_TRUE(RightsRefusal(reply)) << s.User << " " << key.toStdString() << ": " << reply.ErrorText.toStdString();
            EXPECT_EQ(Changes(), before) << s.User << " " << key.toStdString();
        }
    }
}

TEST_F(DemoRoles, EachClinicianIsHisProviderAndWritesOnlyHisOwnNotes)
{
    const int cadamssProvider = Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    const int dpricesProvider =
        Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'dprice'")).toInt();
    ASSERT_GT(cadamssProvider, 0);
    ASSERT_GT(dpricesProvider, 0);
    EXPECT_NE(cadamssProvider, dpricesProvider);
    // Each has a column in the book, so the visits he gives are his.
    for (int provider : {cadamssProvider, dpricesProvider})
        EXPECT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE WHERE PROVIDER_ID = ?"), {provider}).toInt(), 0)
            << provider;
    const int incident =
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE PRIMARY_PROVIDERID = ?"), {cadamssProvider}).toInt();
    ASSERT_GT(incident, 0);
    const auto create = [&](const char *AUser) {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_DOCUMENTATION");
        r.Func = QStringLiteral("CreateProgressNote");
        r.Token = Tokens.value(QString::fromLatin1(AUser));
        r.Args = {incident, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1};
        const TSOAReply reply = Pool.Call(r);
        EXPECT_TRUE(reply.Ok) << AUser << ": " << reply.ErrorText.toStdString();
        return reply.Value.toInt();
    };
    const int note = create("cadams");
    EXPECT_GT(note, 0) << "his own client's note";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM PROGRESS_NOTE WHERE ID = ?"), {note}).toInt(), cadamssProvider);
    EXPECT_EQ(create("dprice"), -3) << "another provider's client";
}

// A note of another provider's client is started under the rule the note
// editor's statuses follow: only with the right to other providers' notes,
// for a clinician and for a user who is no provider alike. A refusal (-3)
// writes nothing.
TEST_F(DemoRoles, ANoteForAnotherProvidersClientNeedsTheRightToOtherProvidersNotes)
{
    // Every client in her view: what her view leaves out is not written at all (ClientScopeServerTest).
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_CLIENTS = 'N' WHERE NAME = 'dprice'"));
    const int cadamssProvider = Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    const int incident =
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE PRIMARY_PROVIDERID = ?"), {cadamssProvider}).toInt();
    ASSERT_GT(incident, 0);
    const auto userID = [&](const char *AName) {
        return Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = ?"), {QString::fromLatin1(AName)}).toInt();
    };
    // The front desk's Maria is no provider; she gets the note editor's add right.
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(PROVIDER_ID, 0) FROM KALMORA_USERS WHERE NAME = 'maria'")).toInt(), 0);
    Server.SetPrivilege(userID("maria"), Office, 10016, 0x8000 | 1);
    const struct
    {
        const char *User;
        bool OthersNotes;
    } cases[] = {{"dprice", false}, {"dprice", true}, {"maria", false}, {"maria", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.User) + (c.OthersNotes ? " with" : " without") + " the right");
        Server.SetPrivilege(userID(c.User), Office, 21502, c.OthersNotes ? 0x8000 : 0);
        const QByteArray before = DatabaseHash(Server);
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_DOCUMENTATION");
        r.Func = QStringLiteral("CreateProgressNote");
        r.Token = Tokens.value(QString::fromLatin1(c.User));
        r.Args = {incident, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1};
        const TSOAReply reply = Pool.Call(r);
        ASSERT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        if (!c.OthersNotes) {
            EXPECT_EQ(reply.Value.toInt(), -3);
            EXPECT_EQ(DatabaseHash(Server), before);
            continue;
        }
        ASSERT_GT(reply.Value.toInt(), 0);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM PROGRESS_NOTE WHERE ID = ?"), {reply.Value}).toInt(),
                  cadamssProvider);
    }
}

// An incident's diagnosis is part of the client's record: whoever may edit
// client records adds one, from the record's statistics page or from New
// Treatment's diagnosis dialog (the biller entering a charge among them); a
// user who may only look at client records is refused and no row changes.
TEST_F(DemoRoles, StaffWhoEditClientRecordsAddAnIncidentsDiagnosisAndAViewerIsRefused)
{
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT")).toInt();
    const int diagnosis = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM DIAGNOSIS")).toInt();
    ASSERT_GT(incident, 0);
    ASSERT_GT(diagnosis, 0);
    const int nobody = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'nobody'")).toInt();
    Server.SetPrivilege(nobody, Office, 10011, 0x8000);
    const auto added = [&](int AID) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS WHERE ID = ? AND INCIDENT_ID = ? AND "
                                            "DIAGNOSIS_ID = ?"),
                             {AID, incident, diagnosis})
            .toInt();
    };
    int id = 2100000000;
    for (const char *user : {"maria", "cadams", "jpatel"}) {
        const TSOAReply reply = AddDiagnosis(QString::fromLatin1(user), ++id, incident, diagnosis);
        EXPECT_TRUE(reply.Ok) << user << ": " << reply.ErrorText.toStdString();
        EXPECT_EQ(added(id), 1) << user;
    }
    const QByteArray before = DatabaseHash(Server);
    const TSOAReply refused = AddDiagnosis(QStringLiteral("nobody"), ++id, incident, diagnosis);
    EXPECT_TRUE(RightsRefusal(refused)) << refused.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
}

// The biller runs the reports of Reports > Finances and Reports > Operations
// at both offices; the biller of the main office only there, and for "All
// Locations" she sees her office's rows. The role editor offers every report
// a role can be given.
TEST_F(DemoRoles, TheBillersRunTheFinancialAndOperationsReportsWhereTheirRoleHoldsThem)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("lchen"), QStringLiteral("Lena#2026")));
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    const int north = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
    ASSERT_NE(north, Office);
    const char *const reports[] = {"ARBatches",      "UnpaidServices",   "InvoiceJournal", "PaymentJournal",
                                   "PaymentApplication", "UnbilledServicesBatches", "RevenueByClient",
                                   "AgingSummary", "CompensationReport", "Funding"};
    for (const char *func : reports) {
        const QString key = QStringLiteral("SERVICE_REPORT.") + QLatin1String(func);
        for (const QString &user : {QStringLiteral("jpatel"), QStringLiteral("lchen")})
            for (int office : {Office, north, -1}) {
                TServerFunctionArguments args = FunctionArguments(key, Values);
                bool named = false;
                for (TSOAParam &p : args.Params) {
                    if (p.Name.compare(QLatin1String("LocationID"), Qt::CaseInsensitive) == 0) {
                        p.Value = office;
                        named = true;
                    }
                    if (p.Name.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0
                        || p.Name.compare(QLatin1String("SecurityUserID"), Qt::CaseInsensitive) == 0)
                        p.Value = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = ?"), {user});
                }
                if (!named)
                    args.Params << TSOAParam{QStringLiteral("LocationID"), 0, office};
                const TSOAReply reply = SendFunction(Pool, key, Tokens.value(user), args, TSOARequest::rkQuery);
                const bool refused = user == QLatin1String("lchen") && office == north;
                EXPECT_EQ(RightsRefusal(reply), refused)
                    << func << " as " << user.toStdString() << " at " << office << ": " << reply.ErrorText.toStdString();
            }
    }

    // Every report screen's right is a row of the role editor's report list.
    TServerFunctionArguments billing{{}, {TSOAParam{QStringLiteral("UserID"), 0, 103}, TSOAParam{QStringLiteral("LocationID"), 0, Office},
                                          TSOAParam{QStringLiteral("PrivilegeType"), 0, QStringLiteral("R")}}};
    const TSOAReply listed =
        SendFunction(Pool, QStringLiteral("SERVICE_SECURITY.REPORT_PERMISSIONS"), Tokens.value(QStringLiteral("admin")),
                     billing, TSOARequest::rkQuery);
    ASSERT_TRUE(listed.Ok) << listed.ErrorText.toStdString();
    TSOADataStreamReader rows(listed.ResultStream);
    int action = -1, description = -1;
    for (qsizetype i = 0; i < rows.Fields().size(); ++i) {
        if (rows.Fields()[i].Name == QLatin1String("ACTION_ID"))
            action = int(i);
        if (rows.Fields()[i].Name == QLatin1String("DESCRIPTION"))
            description = int(i);
    }
    ASSERT_GE(action, 0);
    ASSERT_GE(description, 0);
    QHash<int, QString> offered;
    QVariantList values(rows.Fields().size());
    while (rows.NextRow(values.data()))
        offered.insert(values[action].toInt(), values[description].toString());
    for (int report : KalmoraScreens::ReportViews())
        EXPECT_FALSE(offered.value(report).isEmpty()) << report << " is not offered to roles";
}
