// The eligibility row on the demo server: a client's policy data (names,
// birth dates, member ID) goes only to a user of the client record; reading
// it writes nothing, and the control number it offers is used up when the
// request is posted.
#include "DemoServerTest.h"
#include "../ServerFixture.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace EligibilityServerTestLocal {

class EligibilityServer : public TDemoServerTest
{
protected:
    int Incident = 0, Payor = 0;

    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Incident = Server.Scalar(QStringLiteral("SELECT MIN(INCIDENT_ID) FROM INCIDENT_BILLINGRULE WHERE PARTY_ID = 251 AND "
                                                "COALESCE(DELETED, 'N') <> 'Y'"))
                       .toInt();
        Payor = 251;
    }
    std::unique_ptr<TDataSet> Row(TKalmoraAppTransportClient &AClient)
    {
        return std::unique_ptr<TDataSet>(AClient.OpenQuery(Report, QStringLiteral("InsuranceEligibility"),
                                                           {QStringLiteral("IncidentID"), QStringLiteral("PayorID")},
                                                           {Incident, Payor}));
    }
    int ControlNumber()
    {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(MAX(VALUE), 0) FROM SEQUENCES WHERE NAME = 'SEQ_EDI270'")).toInt();
    }
};

} // namespace EligibilityServerTestLocal

using EligibilityServerTestLocal::EligibilityServer;

TEST_F(EligibilityServer, OnlyAUserOfTheClientRecordReadsAClientsPolicyData)
{
    ASSERT_GT(Incident, 0) << "a demo incident billed to the insurer";
    const int desk = Server.AddUser(QStringLiteral("desk"), QStringLiteral("desk-pw1"), QStringLiteral("Dee Desk"), 1);
    // A scheduler: the appointment book, not the client record.
    Server.SetPrivilege(desk, 1, 10030, 0x8000);
    std::unique_ptr<TKalmoraAppTransportClient> scheduler;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(scheduler, Server.Port(), QStringLiteral("desk"), QStringLiteral("desk-pw1"), 1));
    const int before = ControlNumber();
    EXPECT_ANY_THROW(Row(*scheduler));
    EXPECT_EQ(ControlNumber(), before) << "a refused read draws no number";

    Server.SetPrivilege(desk, 1, 10011, 0x8000);
    std::unique_ptr<TDataSet> row = Row(*scheduler);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_FALSE(row->FieldByName(QStringLiteral("CLIENT_LASTNAME"))->AsString().isEmpty());
    EXPECT_EQ(row->FieldByName(QStringLiteral("INTERCHANGE_CONTROLNUMBER"))->AsInteger(), before + 1);
}

// Reading the row again and again changes no row: the same next number each
// time. Posting the request made with it uses the number up (the post fails
// here, the house's address leading nowhere, but the interchange went out
// under its number), so the next read offers the one after it.
TEST_F(EligibilityServer, ReadingTheRequestRowWritesNothingAndPostingUsesItsNumber)
{
    ASSERT_GT(Incident, 0);
    const QByteArray before = DatabaseHash(Server);
    const int next = ControlNumber() + 1;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TDataSet> row = Row(*Client);
        ASSERT_TRUE(row && row->RecordCount() == 1);
        EXPECT_EQ(row->FieldByName(QStringLiteral("INTERCHANGE_CONTROLNUMBER"))->AsInteger(), next);
    }
    EXPECT_EQ(DatabaseHash(Server), before);
    Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE SET WEB_API_ADDRESS = 'https://127.0.0.1:1/realtime'"));
    const QString isa = QStringLiteral("ISA*00*          *00*          *ZZ*KALMORADEMO    *ZZ*PRAIRIECX      *261216*0700*^*"
                                       "00501*%1*0*T*:~GS*HS*KALMORADEMO*PRAIRIECX~")
                            .arg(next, 9, 10, QLatin1Char('0'));
    try {
        Client->CallFunc(Report, QStringLiteral("PostEligibility"), {VarToInt(Server.Scalar(QStringLiteral(
                                                                         "SELECT MIN(ID) FROM CLEARING_HOUSE"))),
                                                                     isa, QString()});
    } catch (const std::exception &) {
    }
    EXPECT_EQ(ControlNumber(), next);
    std::unique_ptr<TDataSet> row = Row(*Client);
    ASSERT_TRUE(row && row->RecordCount() == 1);
    EXPECT_EQ(row->FieldByName(QStringLiteral("INTERCHANGE_CONTROLNUMBER"))->AsInteger(), next + 1);
}

// Two users who read the row at once get the same number; the first post uses
// it, the second is refused before anything goes out, so no two interchanges
// reach the clearing house under one number. The next read offers a fresh one.
TEST_F(EligibilityServer, ASecondPostUnderAControlNumberAlreadyUsedIsRefused)
{
    ASSERT_GT(Incident, 0);
    const int next = ControlNumber() + 1;
    Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE SET WEB_API_ADDRESS = 'https://127.0.0.1:1/realtime'"));
    const QVariant house = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CLEARING_HOUSE"));
    const QString isa = QStringLiteral("ISA*00*          *00*          *ZZ*KALMORADEMO    *ZZ*PRAIRIECX      *261216*0700*^*"
                                       "00501*%1*0*T*:~GS*HS*KALMORADEMO*PRAIRIECX~")
                            .arg(next, 9, 10, QLatin1Char('0'));
    const auto post = [&]() -> QString {
        try {
            Client->CallFunc(Report, QStringLiteral("PostEligibility"), {house, isa, QString()});
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_FALSE(post().contains(QLatin1String("was used already")));
    EXPECT_EQ(ControlNumber(), next);
    EXPECT_TRUE(post().contains(QLatin1String("was used already")));
    EXPECT_EQ(ControlNumber(), next);
    std::unique_ptr<TDataSet> row = Row(*Client);
    ASSERT_TRUE(row && row->RecordCount() == 1);
    EXPECT_EQ(row->FieldByName(QStringLiteral("INTERCHANGE_CONTROLNUMBER"))->AsInteger(), next + 1);
}
