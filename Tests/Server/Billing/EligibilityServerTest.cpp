// The eligibility row on the demo server: a client's policy data (names,
// birth dates, member ID) goes only to a user of the client record, and a
// refused read draws no control number.
#include "DemoServerTest.h"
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
    EXPECT_EQ(ControlNumber(), before + 1);
}
