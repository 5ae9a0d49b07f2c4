// The clients area of the development server: the listing by revision over
// contact, client and incident rows, the guardian by its own ID, and the
// guardian that stays while it holds a policy; the providers offered by the
// lookup.
#include "KalmoraAppTransportClient.h"
#include "DemoServerTest.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "Variants.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ClientsServer : public TDemoServerTest
{
protected:

    // The listing's rows by ID, each as "DISPLAY_NAME|DELETED|HOME_PHONE"; the revision in ARev.
    QMap<int, QString> Listing(int AOption, int ALocation, int &ARev)
    {
        TSOAClientQuery *rows = nullptr;
        const QVariant rev = Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("ClientListingByRev"),
                                               {AOption, ALocation, ARev}, rows);
        std::unique_ptr<TDataSet> keep(rows);
        QMap<int, QString> out;
        EXPECT_TRUE(rows);
        if (!rows)
            return out;
        EXPECT_EQ(rows->FieldCount(), 26);
        for (rows->First(); !rows->Eof(); rows->Next())
            out.insert(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                       rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() + QLatin1Char('|')
                           + rows->FieldByName(QStringLiteral("DELETED"))->AsString() + QLatin1Char('|')
                           + rows->FieldByName(QStringLiteral("HOME_PHONE"))->AsString());
        ARev = VarToInt(rev);
        return out;
    }
};

} // namespace

TEST_F(ClientsServer, ListingByRevisionSendsOnlyWhatChanged)
{
    int rev = -1;
    QMap<int, QString> rows = Listing(1, 1, rev);
    EXPECT_TRUE(rows.contains(101));
    EXPECT_FALSE(rows.contains(105)) << "discharged";
    EXPECT_FALSE(rows.contains(108)) << "the other office";
    EXPECT_GT(rev, 0);
    const int first = rev;

    // Nothing changed: nothing comes.
    EXPECT_TRUE(Listing(1, 1, rev).isEmpty());
    EXPECT_EQ(rev, first);

    // A phone, a birth date and an incident: each stamps its client.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET HOME_PHONE = '2175559999' WHERE ID = 102"));
    Server.Exec(QStringLiteral("UPDATE CLIENT SET BIRTH_DATE = '1979-09-24' WHERE ID = 103"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DESCRIPTION = 'Knee pain' WHERE ID = 306"));
    rows = Listing(1, 1, rev);
    EXPECT_EQ(rows.keys(), (QList<int>{102, 103, 107}));
    EXPECT_EQ(rows.value(102), QStringLiteral("Baker, Susan|N|2175559999"));
    EXPECT_GT(rev, first);

    // An archived client leaves the listing as a deleted row; a renamed one keeps its place.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET DELETED = 'Y' WHERE ID = 104"));
    Server.Exec(QStringLiteral("UPDATE CONTACT SET FIRST_NAME = 'Sue' WHERE ID = 102"));
    rows = Listing(1, 1, rev);
    EXPECT_EQ(rows.value(104).section(QLatin1Char('|'), 1, 1), QStringLiteral("Y"));
    EXPECT_EQ(rows.value(102).section(QLatin1Char('|'), 0, 0), QStringLiteral("Baker, Sue"));

    // All offices, every option: the other office's clients too.
    int all = -1;
    rows = Listing(0, -1, all);
    EXPECT_TRUE(rows.contains(108));
    EXPECT_TRUE(rows.contains(105));
    EXPECT_FALSE(rows.contains(104));
}

// Clients send their short date format in the program's own words
// ("m/d/yyyy"); the month must not come out as the letter or as minutes.
TEST_F(ClientsServer, IncidentListsDateTheirIncidentsInTheClientsFormat)
{
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET CONTACT_DATE = '2026-05-20' WHERE ID = 303"));
    const struct
    {
        const char *Format;
        const char *Date;
    } cases[] = {{"m/d/yyyy", "5/20/2026"}, {"M/d/yyyy", "5/20/2026"}, {"dd.MM.yyyy", "20.05.2026"}, {"", "5/20/2026"}};
    for (const auto &c : cases) {
        const QString lines = VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ClientIncidents"),
                                                        {103, -1, -1, QString::fromLatin1(c.Format)}));
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.Date) + QStringLiteral("  "))) << c.Format << ": "
                                                                                          << lines.toStdString();
    }
}

TEST_F(ClientsServer, GuardianByItsIDAndKeptWhileItHoldsAPolicy)
{
    std::unique_ptr<TDataSet> guardian(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_GUARDIAN"),
                                                         {QStringLiteral("GuardianID")}, {151}));
    ASSERT_TRUE(guardian);
    ASSERT_EQ(guardian->RecordCount(), 1);
    EXPECT_EQ(guardian->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger(), 104);
    std::unique_ptr<TDataSet> detail(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"),
                                                       {QStringLiteral("ClientID")}, {104}));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->AsInteger(), 151);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("FAMILYDOCTOR"))->AsString(), QStringLiteral("Lindqvist, Erik"));
    EXPECT_THROW(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"),
                                   {QStringLiteral("PatientID")}, {104}),
                 std::exception);

    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICYHOLDER_CONTACTID) "
                               "VALUES (304, 1, 151)"));
    EXPECT_EQ(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("DeleteClientGuardian"), {151})), 0);
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_POLICYCLAIM"));
    EXPECT_EQ(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("DeleteClientGuardian"), {151})), 1);
    detail.reset(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"),
                                   {QStringLiteral("ClientID")}, {104}));
    EXPECT_EQ(detail->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->AsInteger(), 0);
}

TEST_F(ClientsServer, ProvidersAreThePracticesProviderContactsUntilAProviderTableHasRows)
{
    const auto providers = [this] {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Providers"), {-1}));
    };
    // The providers area's demo providers come along; these two are the clients area's.
    EXPECT_TRUE(providers().contains(QStringLiteral("Adams, Claire=221\nBrooks, Martin=222")));
    Server.Exec(QStringLiteral("UPDATE CONTACT SET DELETED = 'Y' WHERE ID = 222"));
    EXPECT_TRUE(providers().contains(QStringLiteral("Adams, Claire=221")));
    EXPECT_FALSE(providers().contains(QStringLiteral("=222")));
}

TEST_F(ClientsServer, AUserWhoSeesOnlyHisOwnRecordsGetsHisOwnProvider)
{
    const int dkim = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'dkim'")).toInt();
    const int admin = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    ASSERT_GT(dkim, 0);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', PROVIDER_ID = 221 WHERE ID = ?"), {dkim});
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'A', PROVIDER_ID = 221 WHERE ID = ?"), {admin});
    const auto providers = [this](int AUser) {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Providers"), {AUser}));
    };
    EXPECT_EQ(providers(dkim), QStringLiteral("Adams, Claire=221"));
    EXPECT_EQ(providers(admin), providers(-1)) << "a user who sees all records sees every provider";
    EXPECT_TRUE(providers(-1).contains(QStringLiteral("Brooks, Martin=222")));
}
