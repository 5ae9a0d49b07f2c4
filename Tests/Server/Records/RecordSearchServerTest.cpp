// The client searches of the development server within the listing option and
// office, and the body-map marks: what a mark's ID and ratios mean, and the
// rights the writes check.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "TransportSignIn.h"
#include "Catalogue/KalmoraServices.h"
#include "Variants.h"

#include <gtest/gtest.h>

#include <memory>

namespace RecordSearchServerTestLocal {

class RecordSearchServer : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        SignIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }

    void SignIn(const QString &AUser, const QString &APassword)
    {
        SignInTransport(Client, Server.Port(), AUser, APassword, 1);
    }

    QString Search(int AMode, const QString &AText, int AOption = 0, int ALocation = -1)
    {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClient"),
                                         {AMode, AText, AOption, ALocation}))
            .replace(QStringLiteral("\r\n"), QStringLiteral(","));
    }

    QVariant Mark(const QVariantList &AArgs)
    {
        return Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetIncidentBodyMap"), AArgs);
    }
};

} // namespace RecordSearchServerTestLocal

using namespace RecordSearchServerTestLocal;

TEST_F(RecordSearchServer, EachModeFindsItsClientsWithinTheListing)
{
    const struct
    {
        int Mode;
        const char *Text;
        int Option, Location;
        const char *Found;
    } cases[] = {
        {1, "ander", 0, -1, "101"},
        {1, "ANDER", 0, 2, ""},                 // Paul Anderson is a client of the first office
        {1, "sen", 1, -1, "112"},               // Karin Jensen was discharged: in "all", not in "active"
        {1, "sen", 0, -1, "110,112"},
        {2, "2003", 0, -1, "103"},
        {3, "(217) 555-1002", 0, -1, "102"},
        {5, "12a", 0, -1, ""},
        {6, "hn44120871", 0, -1, "102"},
        {8, "DIEGO.C@", 0, -1, "103"},
        {9, "dawson, rach", 0, -1, "104"},
        {10, "123-45-6789", 0, -1, "101"},
        {1, "100%", 0, -1, ""},                  // wildcards are taken as typed
    };
    for (const auto &c : cases)
        EXPECT_EQ(Search(c.Mode, QString::fromLatin1(c.Text), c.Option, c.Location), QString::fromLatin1(c.Found))
            << c.Mode << " " << c.Text;
    EXPECT_THROW(Search(11, QStringLiteral("x")), std::exception);
    EXPECT_EQ(VarToStr(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClientByBirthDate"),
                                        {QDate(1968, 2, 11), 1, 1})),
              QStringLiteral("101"));
}

TEST_F(RecordSearchServer, MarksAreAddedChangedAndRemovedByIDAndRatios)
{
    const auto count = [this] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_BODYMAP WHERE INCIDENT_ID = 303")).toInt();
    };
    const QVariantList symptoms{QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("N"),
                                QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("Y")};
    // Added and deleted in one session: nothing stored.
    EXPECT_EQ(VarToInt(Mark(QVariantList{0, 303, -1.0, -1.0, -1} + symptoms + QVariantList{0, QString()})), 0);
    EXPECT_EQ(count(), 0);
    const int id = VarToInt(Mark(QVariantList{0, 303, 0.5, 0.25, -1} + symptoms + QVariantList{0, QStringLiteral("Knee")}));
    ASSERT_GT(id, 0);
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT PAIN_LEVEL FROM INCIDENT_BODYMAP WHERE ID = ?"), {id}).isNull())
        << "no pain level chosen";
    EXPECT_EQ(VarToInt(Mark(QVariantList{id, 303, 0.5, 0.3, 6} + symptoms + QVariantList{3, QStringLiteral("Knee")})), id);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PAIN_LEVEL || '/' || HOW_OFTEN FROM INCIDENT_BODYMAP WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("6/3"));

    // A user with only the edit right changes marks but neither adds nor removes them.
    const int editor = Server.AddUser(QStringLiteral("eddie"), QStringLiteral("eddie-pw1!"), QString(), 1);
    Server.SetPrivilege(editor, 1, 10028, 0x8000 | 2);
    SignIn(QStringLiteral("eddie"), QStringLiteral("eddie-pw1!"));
    EXPECT_NO_THROW(Mark(QVariantList{id, 303, 0.5, 0.3, 7} + symptoms + QVariantList{3, QStringLiteral("Knee")}));
    EXPECT_THROW(Mark(QVariantList{0, 303, 0.1, 0.1, 1} + symptoms + QVariantList{1, QString()}), std::exception);
    EXPECT_THROW(Mark(QVariantList{id, 303, -1.0, -1.0, 7} + symptoms + QVariantList{3, QString()}), std::exception);
    EXPECT_EQ(count(), 1);

    // A user with only the add right saves the chart with its stored mark
    // sent back as it is, and his new one; he changes no stored mark.
    const int adder = Server.AddUser(QStringLiteral("addie"), QStringLiteral("addie-pw1!"), QString(), 1);
    Server.SetPrivilege(adder, 1, 10028, 0x8000 | 1);
    SignIn(QStringLiteral("addie"), QStringLiteral("addie-pw1!"));
    EXPECT_EQ(VarToInt(Mark(QVariantList{id, 303, 0.5, 0.3, 7} + symptoms + QVariantList{3, QStringLiteral("Knee")})), id);
    EXPECT_GT(VarToInt(Mark(QVariantList{0, 303, 0.2, 0.2, 2} + symptoms + QVariantList{1, QString()})), 0);
    EXPECT_THROW(Mark(QVariantList{id, 303, 0.5, 0.3, 9} + symptoms + QVariantList{3, QStringLiteral("Knee")}),
                 std::exception);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PAIN_LEVEL FROM INCIDENT_BODYMAP WHERE ID = ?"), {id}).toInt(), 7);

    SignIn(QStringLiteral("admin"), QStringLiteral("admin"));
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_BODYMAP WHERE ID <> ?"), {id});
    Mark(QVariantList{id, 303, -1.0, -1.0, 7} + symptoms + QVariantList{3, QString()});
    EXPECT_EQ(count(), 0);
}
