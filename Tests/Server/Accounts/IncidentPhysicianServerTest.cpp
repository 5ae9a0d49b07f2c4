// A payor that requires the incident's physician: the server refuses its
// charge line of an incident that names no physician, whoever posts it and
// from whichever screen, and changes nothing; the client's own line, a payor
// that does not ask and an incident with its physician are taken.
#include "../ServerFixture.h"
#include "DemoServerTest.h"

#include "Accounts/KalmoraServer.PostingRights.h"
#include "Variants.h"

#include <QDate>

namespace IncidentPhysicianServerTestLocal {

const QString PostingOp = QStringLiteral("SERVICE_OPERATION");

class IncidentPhysicianServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        // Diego Castillo's insured incident (client 103, payor 241): a visit not yet charged.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, FEE_ID, SERVICE_DATE, AMOUNT) VALUES "
                                   "(9831, 303, (SELECT MIN(ID) FROM FEE), '2026-11-20', '70.00')"));
        Doctor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'DR'")).toInt();
    }
    int Doctor = 0;
    static constexpr int NewTreatment = 20010;

    // A "CreateTransactionFee" line of the visit for AParty.
    static QVariantList Line(int AParty)
    {
        QVariantList values{9831, AParty, QStringLiteral("70.00"), QStringLiteral("70.00"), 1, 1};
        while (values.size() < 14)
            values << QVariant();
        return values;
    }
};

} // namespace IncidentPhysicianServerTestLocal

using namespace IncidentPhysicianServerTestLocal;

TEST_F(IncidentPhysicianServer, APayorThatRequiresThePhysicianIsChargedOnlyForAnIncidentThatNamesOne)
{
    ASSERT_GT(Doctor, 0);
    // Posted by a clerk holding only the new-treatment screen's right.
    SignInHolding(QStringLiteral("poster"), {NewTreatment});
    const struct
    {
        const char *Name, *Required;
        bool Physician;
        int Party;
        bool Refused;
    } cases[] = {
        {"required, no physician", "Y", false, 241, true},
        {"required, the physician named", "Y", true, 241, false},
        {"not required", "N", false, 241, false},
        {"unset, as the demo's payors", nullptr, false, 241, false},
        {"the client's own share", "Y", false, 103, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Exec(QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID = 9831"));
        Server.Exec(QStringLiteral("UPDATE PAYOR SET INCIDENT_PHYSICIAN_REQUIRED = ? WHERE ID = 241"),
                    {c.Required ? QVariant(QString::fromLatin1(c.Required)) : QVariant()});
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = ? WHERE ID = 303"),
                    {c.Physician ? QVariant(Doctor) : QVariant()});
        const QByteArray before = DatabaseHash(Server);
        if (c.Refused) {
            try {
                Client->CallFunc(PostingOp, QStringLiteral("CreateTransactionFee"), Line(c.Party));
                ADD_FAILURE() << "taken";
            } catch (const std::exception &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(KalmoraServicePosting::IncidentPhysicianRequiredText()))
                    << e.what();
            }
            EXPECT_EQ(DatabaseHash(Server), before);
        } else {
            EXPECT_GT(VarToInt(Client->CallFunc(PostingOp, QStringLiteral("CreateTransactionFee"), Line(c.Party))), 0);
        }
    }
}
