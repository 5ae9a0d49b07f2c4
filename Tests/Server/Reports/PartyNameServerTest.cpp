// The names reports print for a party or person: last name first, and a name
// with one part as that part alone (no stray comma), as the server's SQL
// works them out.
#include "../ServerFixture.h"

#include "Core/KalmoraServerArea.h"

namespace PartyNameServerTestLocal {

using KalmoraServerAreaHelpers::PartyNameSql;
using KalmoraServerAreaHelpers::PersonNameSql;

class PartyNameServer : public ServerTest
{
protected:
    // The name the expression gives for a contact with these name parts and
    // no display or company name (the server fills a display name as it
    // saves a contact; rows stored before, or by an import, have none).
    QString NameOf(QString (*AExpression)(const QString &), const QVariant &ALast, const QVariant &AFirst)
    {
        return Server
            .Scalar(QStringLiteral("SELECT %1 FROM (SELECT ? AS LAST_NAME, ? AS FIRST_NAME, NULL AS DISPLAY_NAME, NULL "
                                   "AS COMPANY_NAME) P")
                        .arg(AExpression(QStringLiteral("P"))),
                    {ALast, AFirst})
            .toString();
    }
};

const QVariant NoPart;

} // namespace PartyNameServerTestLocal

using namespace PartyNameServerTestLocal;

TEST_F(PartyNameServer, ANameWithOnePartPrintsThatPartAlone)
{
    const struct
    {
        const char *Case;
        QVariant Last, First;
        const char *Expected;
    } cases[] = {{"both", "Smith", "Anna", "Smith, Anna"},
                 {"last only", "Smith", NoPart, "Smith"},
                 {"last only, empty first", "Smith", "", "Smith"},
                 {"first only", NoPart, "Anna", "Anna"},
                 {"first only, empty last", "", "Anna", "Anna"},
                 {"none", NoPart, NoPart, ""},
                 {"both empty", "", "", ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(NameOf(PartyNameSql, c.Last, c.First), QLatin1String(c.Expected)) << "party, " << c.Case;
        EXPECT_EQ(NameOf(PersonNameSql, c.Last, c.First), QLatin1String(c.Expected)) << "person, " << c.Case;
    }
}
