// The client profile the account summary report prints ("ClientProfile"):
// the incident's people and office always, its intake answers and its
// discharge only when asked for.
#include "DemoServerTest.h"
#include "KalmoraAppTransportClient.h"
#include "DB.h"
#include "Variants.h"

#include <QDate>

#include <memory>

namespace ClientProfileServerTestLocal {

// Runs the report query through the test client and checks the single row that comes back. The
// fixture's query helper hands each test an owned dataset, and its text helper reads one field of
// the current row. The first test reads the demo data as it stands with both options off. The
// second writes intake answers into an incident first, then repeats the query for the four on/off
// pairs.
class ClientProfileServer : public TDemoServerTest
{
protected:
    // AIntake and ADischarge are the "Y" or "N" sent as the include flags. Names and values pair
    // by position, so a new parameter needs its value at the same place in both lists. The caller
    // owns the result.
    std::unique_ptr<TDataSet> Profile(int AClient, int AIncident, const char *AIntake, const char *ADischarge)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("ClientProfile"),
            {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("IncludeIntakeInfo"),
             QStringLiteral("IncludeDischarge"), QStringLiteral("IsVelmara")},
            {AClient, AIncident, QLatin1String(AIntake), QLatin1String(ADischarge), QStringLiteral("N")}));
    }
    static QString Text(TDataSet *AData, const char *AField)
    {
        return AData->FieldByName(QString::fromLatin1(AField))->AsString();
    }
};

TEST_F(ClientProfileServer, TheIncidentsPhysicianReferralProviderDivisionAndOfficeAreAnswered)
{
    std::unique_ptr<TDataSet> p = Profile(101, 301, "N", "N");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->RecordCount(), 1);
    const struct
    {
        const char *Field, *Expected;
    } cases[] = {{"PHYSICIAN_NAME", "Patel, Ravi"}, {"REFERRAL_SOURCE", "Patel, Ravi"},
                 {"PROVIDER_NAME", "Adams, Claire"}, {"DIVISION_NAME", "Orthopaedics"}};
    for (const auto &c : cases)
        EXPECT_EQ(Text(p.get(), c.Field), QLatin1String(c.Expected)) << c.Field;
    // Only a filled name is required here, so renaming the demo office does not break the test.
    EXPECT_FALSE(Text(p.get(), "SERVICELOCATION_NAME").isEmpty());
}

TEST_F(ClientProfileServer, IntakeAndDischargeOnlyWhenAskedFor)
{
    // The answers must be stored before the runs: a blank PERCEPTION under "N" then shows that the
    // flag held it back, not that there was nothing to print.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET INTAKE_PERCEPTION = 'Sharp pain when lifting', "
                               "INTAKE_XRAY_DATE = '2026-09-01' WHERE ID = 360"));
    const struct
    {
        const char *Intake, *Discharge;
    } cases[] = {{"N", "N"}, {"Y", "N"}, {"N", "Y"}, {"Y", "Y"}};
    for (const auto &c : cases) {
        // Names the failing pair in the output, "YN" for intake without discharge.
        SCOPED_TRACE(std::string(c.Intake) + c.Discharge);
        std::unique_ptr<TDataSet> p = Profile(105, 360, c.Intake, c.Discharge);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->RecordCount(), 1);
        const bool intake = *c.Intake == 'Y', discharge = *c.Discharge == 'Y';
        // QString compares a null string equal to an empty one, so this cannot tell the two apart;
        // the date below is tested with IsNull.
        EXPECT_EQ(Text(p.get(), "PERCEPTION"), intake ? QStringLiteral("Sharp pain when lifting") : QString());
        EXPECT_EQ(p->FieldByName(QStringLiteral("XRAY_DATE"))->IsNull(), !intake);
        if (intake) {
            EXPECT_EQ(p->FieldByName(QStringLiteral("XRAY_DATE"))->AsDateTime().date(), QDate(2026, 9, 1));
        }
        EXPECT_EQ(Text(p.get(), "DISCHARGE_STATUS"), discharge ? QStringLiteral("Goals met") : QString());
        EXPECT_EQ(p->FieldByName(QStringLiteral("DISCHARGE_DATE"))->IsNull(), !discharge);
    }
}

} // namespace ClientProfileServerTestLocal
