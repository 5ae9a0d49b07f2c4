// A division's required fields on the development server: who may change
// them, called as the user and checked against the stored row.
#include "KalmoraAppTransportClient.h"
#include "DemoServerTest.h"
#include "Variants.h"

#include <gtest/gtest.h>

#include <memory>

namespace DivisionsServerTestLocal {

class DivisionsServer : public TDemoServerTest
{
protected:
    int Division()
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM DIVISION")).toInt();
    }
    QString Stored(int ADivision)
    {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(FIRST_NAME, '') || COALESCE(CITY, '') FROM "
                                            "DIVISION_REQUIREDFIELDS WHERE ID = ?"),
                             {ADivision})
            .toString();
    }
    // Ticks first name and city in the division's row, as the dialog's OK sends it.
    void Require(int ADivision)
    {
        std::unique_ptr<TDataSet> row(Client->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                        QStringLiteral("DIVISION_REQUIREDFIELDS"),
                                                        {QStringLiteral("DivisionID")}, {ADivision}));
        ASSERT_TRUE(row);
        ASSERT_FALSE(row->IsEmpty());
        row->Edit();
        row->FieldByName(QStringLiteral("FIRST_NAME"))->SetAsString(QStringLiteral("Y"));
        row->FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Y"));
        row->Post();
        Client->ApplyChange(QStringLiteral("SERVICE_HOUSEKEEPING.DIVISION_REQUIREDFIELDS"), row.get());
    }
};

} // namespace DivisionsServerTestLocal

using DivisionsServer = DivisionsServerTestLocal::DivisionsServer;

// The division list opens the required fields to a user who may add or edit
// divisions; the server takes the change from either right and from no other.
TEST_F(DivisionsServer, RequiredFieldsAreChangedWithTheAddOrTheEditRight)
{
    const int division = Division();
    ASSERT_GT(division, 0);
    const struct
    {
        const char *Case;
        int Right;
        bool Saved;
    } cases[] = {{"delete alone", 0x8000 | 4, false}, {"add alone", 0x8000 | 1, true}, {"edit alone", 0x8000 | 2, true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // A division without a row: its first opening of the dialog lists
        // one requiring nothing, stored by the first save alone.
        Server.Exec(QStringLiteral("DELETE FROM DIVISION_REQUIREDFIELDS WHERE ID = ?"), {division});
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
        std::unique_ptr<TDataSet>(Client->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                    QStringLiteral("DIVISION_REQUIREDFIELDS"),
                                                    {QStringLiteral("DivisionID")}, {division}));
        ASSERT_EQ(Stored(division), QString()) << "the read stored a row";
        const QString user = QStringLiteral("divclerk%1").arg(++n);
        const int id = Server.AddUser(user, user + QStringLiteral("-pw"), QString(), 1);
        Server.SetPrivilege(id, 1, 11130, c.Right);
        ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), user, user + QStringLiteral("-pw"), 1));
        if (c.Saved)
            EXPECT_NO_THROW(Require(division));
        else
            EXPECT_ANY_THROW(Require(division));
        EXPECT_EQ(Stored(division), c.Saved ? QStringLiteral("YY") : QString());
    }
}
