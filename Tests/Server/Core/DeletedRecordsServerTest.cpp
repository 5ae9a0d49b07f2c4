// Deleted means deleted everywhere and restored means back everywhere: each
// kind of record the deleted items list names, deleted through its own
// screen's function by a user holding that screen's rights, has every row it
// keeps marked (so every read, which filters the mark of what it reads,
// leaves it out), shows once in the deleted items list with its kind, and
// comes back whole from a recovery. Beside it the instances met: an office
// deleted leaves the pickers and the sign-in, a deleted note leaves the
// client portal, a deleted incident's goals leave the goal analysis.
#include "DemoServerTest.h"

#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Variants.h"

#include <cstdio>

namespace DeletedRecordsServerTestLocal {

const QString ContactCalls = QStringLiteral("SERVICE_CONTACT");
const QString HousekeepingCalls = QStringLiteral("SERVICE_HOUSEKEEPING");
constexpr int DeletedItems = 10070, RestoreRight = 20120;

// How a kind's screen deletes its records: the call (the IDs as "%1"), the
// screens whose rights the user holds.
struct TScreenDelete
{
    const char *Table;
    const char *Type; // the kind's type, nullptr: every row
    const char *Service;
    const char *Func;
    const char *Tag;  // a record operation's tag, sent first; nullptr: none
    bool TrailingN;   // the resources' delete sends "N" after the IDs
    QList<int> Rights;
};

QList<TScreenDelete> ScreenDeletes()
{
    const auto typeRights = [](const char *AType) { return KalmoraContactTypeModules(QString::fromLatin1(AType)); };
    return {
        {"CONTACT", "PT", "SERVICE_CONTACT", "ArchivePartyRecord", nullptr, false, {10011}},
        {"CONTACT", "GP", "SERVICE_CONTACT", "ArchivePartyRecord", nullptr, false, {10101}},
        {"CONTACT", "PA", "SERVICE_CONTACT", "ArchivePartyRecord", nullptr, false, {10020, 10021}},
        {"CONTACT", "AJ", "SERVICE_HOUSEKEEPING", "ArchiveRecord", "TBL_CONTACT", false, typeRights("AJ")},
        {"CONTACT", "LO", "SERVICE_CONTACT", "DeleteLocation", nullptr, false, {11140, 11141}},
        {"CONTACT", "TL", "SERVICE_CONTACT", "DeleteLocation", nullptr, false, {12300, 12301}},
        {"CONTACT", "DR", "SERVICE_HOUSEKEEPING", "ArchiveRecord", "TBL_DOCTOR", false, typeRights("DR")},
        {"CONTACT", "XX", "SERVICE_HOUSEKEEPING", "ArchiveRecord", "TBL_OTHER", false, typeRights("XX")},
        {"CONTACT", "PR", "SERVICE_HOUSEKEEPING", "ArchiveRecord", "TBL_PROVIDER", false, typeRights("PR")},
        {"CONTACT", "GU", "SERVICE_CONTACT", "DeleteClientGuardian", nullptr, false, {10011}},
        {"INCIDENT", nullptr, "SERVICE_CONTACT", "DeleteIncidents", nullptr, false,
         QList<int>{22300} + KalmoraTableModules(QStringLiteral("INCIDENT"))},
        {"RESOURCE", "R", "SERVICE_HOUSEKEEPING", "ArchiveResources", nullptr, true, KalmoraTableModules(QStringLiteral("RESOURCE"))},
        {"RESOURCE", "E", "SERVICE_HOUSEKEEPING", "ArchiveResources", nullptr, true, KalmoraTableModules(QStringLiteral("RESOURCE"))},
        {"RESOURCE", "P", "SERVICE_HOUSEKEEPING", "ArchiveResources", nullptr, true, KalmoraTableModules(QStringLiteral("RESOURCE"))},
    };
}

const TScreenDelete *DeleteOf(const QList<TScreenDelete> &ADeletes, const KalmoraDeletedRecords::TKind &AKind)
{
    for (const TScreenDelete &d : ADeletes)
        if (qstrcmp(d.Table, AKind.Table) == 0 && qstrcmp(d.Type ? d.Type : "", AKind.Type ? AKind.Type : "") == 0)
            return &d;
    return nullptr;
}

} // namespace DeletedRecordsServerTestLocal

using namespace DeletedRecordsServerTestLocal;

class DeletedRecordsServer : public TDemoServerTest
{
protected:
    // Every demo office serves clients: one more, without any, that its
    // screen may delete (the location row makes its sign-in office).
    static constexpr int NewOffice = 7001, NewRoom = 7101;
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME) VALUES (?, 'LO', "
                                   "'East Office', 'East Office')"),
                    {NewOffice});
        Server.Exec(QStringLiteral("INSERT INTO LOCATION (ID, CODE) VALUES (?, 'EAST')"), {NewOffice});
        // Every demo room is booked ahead: one more that is not.
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, DESCRIPTION, LOCATION_ID) VALUES (?, 'R', "
                                   "'Spare Room', 1)"),
                    {NewRoom});
    }

    // The rows of the deleted items list, "ID|KIND_INDEX|BASKET" each.
    QStringList Bin(const QVariant &ACountry = 0)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(HousekeepingCalls, QStringLiteral("RecycleBin"),
                                                       {QStringLiteral("SearchContext"), QStringLiteral("CountryID"),
                                                        QStringLiteral("SortBy")},
                                                       {QString(), ACountry, 0}));
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << QStringLiteral("%1|%2|%3").arg(ds->FieldByName(QStringLiteral("ID"))->AsString(),
                                                  ds->FieldByName(QStringLiteral("KIND_INDEX"))->AsString(),
                                                  ds->FieldByName(QStringLiteral("BASKET"))->AsString());
        return rows;
    }

    // How many of the record's rows carry the deleted mark, of how many.
    std::pair<int, int> MarkedRows(const QString &ATable, int AID)
    {
        int marked = 0, rows = 0;
        Server.Run([&](QSqlDatabase &db) {
            for (const QString &table : KalmoraDeletedRecords::RecordTables(db, ATable, AID)) {
                if (!TKalmoraServer::TableColumns(db, table).contains(QLatin1String("DELETED")))
                    continue;
                rows += SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE ID = ?").arg(table), {AID}).toInt();
                marked += SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE ID = ? AND DELETED = 'Y'").arg(table),
                                    {AID})
                              .toInt();
            }
        });
        return {marked, rows};
    }

    QList<int> Live(const KalmoraDeletedRecords::TKind &AKind)
    {
        QString sql = QStringLiteral("SELECT ID FROM %1 WHERE COALESCE(DELETED, 'N') <> 'Y'").arg(QLatin1String(AKind.Table));
        QVariantList binds;
        if (AKind.TypeColumn) {
            sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(AKind.TypeColumn));
            binds << QString::fromLatin1(AKind.Type);
        }
        QList<int> ids;
        for (const QString &id : Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (%1 AND ID <> 1 ORDER BY ID DESC)").arg(sql),
                                               binds)
                                     .toString()
                                     .split(u',', Qt::SkipEmptyParts))
            ids << id.toInt();
        return ids;
    }
};

// Every kind of the catalogue of deleted records, deleted by its screen's
// user: all its rows marked, once in the list with its kind, and whole again
// after the deleted items screen's user recovers it.
TEST_F(DeletedRecordsServer, EachKindDeletedByItsScreenIsListedOnceWithItsKindAndComesBackWhole)
{
    const QList<TScreenDelete> deletes = ScreenDeletes();
    // The deleted items screen's user lists and recovers.
    SignInHolding(QStringLiteral("binkeeper"), {DeletedItems, RestoreRight});
    QStringList findings, walked;
    int user = 0;
    for (const KalmoraDeletedRecords::TKind &kind : KalmoraDeletedRecords::Kinds()) {
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kind.Table), QLatin1String(kind.Type ? kind.Type : ""));
        const TScreenDelete *del = DeleteOf(deletes, kind);
        if (!del) {
            findings << name + QStringLiteral(": no screen's delete known to this test");
            continue;
        }
        // The screen's user: its rights and nothing else.
        const QString login = QStringLiteral("deleter%1").arg(++user);
        const QString password = login + QStringLiteral("#2026!");
        const int id = Server.AddUser(login, password, login, 1);
        // A resource is deleted under the rights at its own office.
        for (const QString &office :
             Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u',', Qt::SkipEmptyParts))
            for (int right : del->Rights)
                Server.SetPrivilege(id, office.toInt(), right, 0x8000 | 7);
        std::unique_ptr<TKalmoraAppTransportClient> deleter;
        ASSERT_NO_FATAL_FAILURE(SignInTransport(deleter, Server.Port(), login, password, 1));
        int record = 0;
        QString refusal;
        for (int candidate : Live(kind)) {
            QVariantList args;
            if (del->Tag)
                args << QString::fromLatin1(del->Tag);
            args << QString::number(candidate);
            if (del->TrailingN)
                args << QStringLiteral("N");
            try {
                if (VarToInt(deleter->CallFunc(QLatin1String(del->Service), QLatin1String(del->Func), args)) > 0) {
                    record = candidate;
                    break;
                }
            } catch (const std::exception &e) {
                refusal = QString::fromUtf8(e.what());
            }
        }
        if (record <= 0) {
            findings << name + QStringLiteral(": no record deleted by its screen's user ") + refusal;
            continue;
        }
        walked << name;
        const auto [marked, rows] = MarkedRows(QLatin1String(kind.Table), record);
        if (rows < 1 || marked != rows)
            findings << QStringLiteral("%1 %2: %3 of its %4 rows marked").arg(name).arg(record).arg(marked).arg(rows);
        const QStringList listed = Bin().filter(QRegularExpression(QStringLiteral("^%1\\|").arg(record)));
        const QString expected = QStringLiteral("%1|%2|%3").arg(record).arg(kind.Index).arg(QLatin1String(kind.Basket));
        if (listed != QStringList{expected})
            findings << QStringLiteral("%1 %2 listed as [%3], not once as %4").arg(name).arg(record).arg(listed.join(u' '), expected);
        Client->CallFunc(ContactCalls, QStringLiteral("RecoverRecord"), {QLatin1String(kind.Basket), QString::number(record)});
        if (const auto [still, of] = MarkedRows(QLatin1String(kind.Table), record); still != 0)
            findings << QStringLiteral("%1 %2: %3 of its %4 rows still marked after the recovery").arg(name).arg(record).arg(still).arg(of);
    }
    std::printf("[ kinds ] %lld kinds deleted by their screens' users and recovered: %s\n", qlonglong(walked.size()),
                qPrintable(walked.join(QStringLiteral(", "))));
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}

namespace DeletedRecordsServerTestLocal {

// A transport client of a new user holding ARights (with AMask) at every office.
std::unique_ptr<TKalmoraAppTransportClient> UserHolding(TKalmoraServer &AServer, const QString &AName,
                                                        const QList<int> &ARights, int AMask = 0x8000 | 7)
{
    const QString password = AName + QStringLiteral("#2026!");
    const int user = AServer.AddUser(AName, password, AName, 1);
    for (const QString &office :
         AServer.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u',', Qt::SkipEmptyParts))
        for (const int right : ARights)
            AServer.SetPrivilege(user, office.toInt(), right, AMask);
    std::unique_ptr<TKalmoraAppTransportClient> client;
    SignInTransport(client, AServer.Port(), AName, password, 1);
    return client;
}

QStringList Column(TDataSet *ADataSet, const QString &AField)
{
    std::unique_ptr<TDataSet> ds(ADataSet);
    QStringList values;
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            values << ds->FieldByName(AField)->AsString();
    return values;
}

// Whether "name=ID" lines name the ID.
bool Names(const QVariant &ALines, int AID)
{
    for (const QString &line : VarToStr(ALines).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (line.section(u'=', -1).trimmed().toInt() == AID)
            return true;
    return false;
}

} // namespace DeletedRecordsServerTestLocal

// An office deleted on its screen leaves every list of offices: the office
// pickers, the payors' "Payor Numbers" tab, the count of offices and the
// sign-in; recovered, it is back in each.
TEST_F(DeletedRecordsServer, ADeletedOfficeLeavesThePickersThePayorNumbersTheCountAndTheSignIn)
{
    auto offices = UserHolding(Server, QStringLiteral("officekeeper"), {11140, 11141, 11160, 11161});
    auto payors = UserHolding(Server, QStringLiteral("payorkeeper"), {10020, 10021}, 0x8000);
    const int payor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR")).toInt();
    ASSERT_GT(payor, 0);
    const auto count = [&] { return VarToInt(offices->CallFunc(ContactCalls, QStringLiteral("CheckLocations"), {})); };
    const auto numbers = [&] {
        return Column(payors->OpenQuery(ContactCalls, QStringLiteral("PAYOR_GROUPNUMBER"), {QStringLiteral("PayorID")}, {payor}),
                      QStringLiteral("LOCATION_ID"));
    };
    const auto signsIn = [&](int AOffice) {
        auto client = std::make_unique<TKalmoraAppTransportClient>();
        client->Start(QStringLiteral("localhost"), Server.Port());
        try {
            client->Login(QStringLiteral("officekeeper"), QStringLiteral("officekeeper#2026!"), AOffice, 2);
        } catch (const std::exception &) {
            return false;
        }
        return !client->Session().isEmpty();
    };
    const int before = count();
    int office = 0;
    for (const QString &id : Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM CONTACT WHERE "
                                                          "CONTACT_TYPE = 'LO' AND ID <> 1 ORDER BY ID DESC)"))
                                 .toString()
                                 .split(u',', Qt::SkipEmptyParts))
        if (VarToInt(offices->CallFunc(ContactCalls, QStringLiteral("DeleteLocation"), {id})) > 0) {
            office = id.toInt();
            break;
        }
    ASSERT_GT(office, 0) << "no demo office could be deleted";
    EXPECT_FALSE(Names(offices->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Locations"), {}), office));
    EXPECT_FALSE(Names(offices->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("UserLocations"), {0}), office));
    EXPECT_FALSE(numbers().contains(QString::number(office)));
    EXPECT_EQ(count(), before - 1);
    EXPECT_FALSE(signsIn(office));

    auto keeper = UserHolding(Server, QStringLiteral("officebin"), {DeletedItems, RestoreRight}, 0x8000);
    keeper->CallFunc(ContactCalls, QStringLiteral("RecoverRecord"), {QStringLiteral("TBL_CONTACT"), QString::number(office)});
    EXPECT_TRUE(Names(offices->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Locations"), {}), office));
    EXPECT_TRUE(numbers().contains(QString::number(office)));
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(signsIn(office));
}

// A published progress note deleted by its provider leaves the client
// portal: its portal mark and its published copy go, as a deleted
// document's do.
TEST_F(DeletedRecordsServer, ADeletedPublishedNoteLeavesTheClientPortal)
{
    constexpr int Note = 904, Copy = 9041, Provider = 222;
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT STORAGE_ID FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).toInt(), Copy);
    ASSERT_FALSE(Server.Scalar(QStringLiteral("SELECT CLIENTPORTAL_DATE FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).isNull());
    const QString name = QStringLiteral("noteprovider");
    const int user = Server.AddUser(name, name + QStringLiteral("#2026!"), name, 1);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {Provider, user});
    Server.SetPrivilege(user, 1, 10015, 0x8000);
    Server.SetPrivilege(user, 1, 10016, 0x8000 | 1 | 2 | 4);
    std::unique_ptr<TKalmoraAppTransportClient> provider;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(provider, Server.Port(), name, name + QStringLiteral("#2026!"), 1));
    provider->CallFunc(HousekeepingCalls, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_PROGRESSNOTE"), QString::number(Note)});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).toString(), QStringLiteral("Y"));
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT STORAGE_ID FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).isNull());
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT CLIENTPORTAL_DATE FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).isNull());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {Copy}).toInt(), 0);
}

// The goal analysis counts the goals of live incidents only.
TEST_F(DeletedRecordsServer, TheGoalAnalysisLeavesOutADeletedIncidentsGoals)
{
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(H.INCIDENT_ID) FROM INCIDENT_GOAL_HEADER H JOIN "
                                                      "INCIDENT_GOAL G ON G.INCIDENTGOALHEADER_ID = H.ID WHERE "
                                                      "COALESCE(H.DELETED, 'N') <> 'Y' AND COALESCE(G.DELETED, 'N') <> 'Y'"))
                             .toInt();
    ASSERT_GT(incident, 0);
    SignInHolding(QStringLiteral("goalreporter"), {30700});
    const QDate from = QDate::currentDate().addDays(-400);
    TParams params;
    static const char *const Starts[] = {"StartDate1", "StartDate2", "StartDate3", "StartDate4", "StartDate5",
                                         "StartDate6", "StartDate7"};
    for (int i = 0; i < 7; ++i)
        params.append({Starts[i], from.addMonths(2 * i)});
    params.append({"EndDate", QDate::currentDate().addDays(30)});
    params.append({"ClientStatusID", -1});
    const auto incidents = [&] { return Rows("GoalAnalysis", params, {QStringLiteral("INCIDENT_ID")}); };
    ASSERT_TRUE(incidents().contains(QString::number(incident)));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DELETED = 'Y' WHERE ID = ?"), {incident});
    EXPECT_FALSE(incidents().contains(QString::number(incident)));
}

// The deleted items list shows the codes of the practice's country only.
TEST_F(DeletedRecordsServer, TheDeletedItemsListShowsTheCodesOfItsCountryOnly)
{
    const int fee = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE COALESCE(DELETED, 'N') <> 'Y'")).toInt();
    ASSERT_GT(fee, 0);
    Server.Exec(QStringLiteral("UPDATE FEE SET COUNTRY_ID = 1, DELETED = 'Y' WHERE ID = ?"), {fee});
    SignInHolding(QStringLiteral("binviewer"), {DeletedItems});
    const QString row = QStringLiteral("%1|3|TBL_FEE").arg(fee);
    EXPECT_TRUE(Bin(1).contains(row));
    EXPECT_FALSE(Bin(2).contains(row));
}
