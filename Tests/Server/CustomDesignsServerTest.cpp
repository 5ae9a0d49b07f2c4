// Customized document designs on the development server: the design tables,
// the demo design, the designer's queries and lookups, and the table layout
// calls.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <memory>

namespace CustomDesignsServerTestLocal {

// Checks the demo design, document name 60300, from two sides. One test counts the design's rows
// with SQL run straight on the server; the other asks the sequence service, through the signed-in
// client, for new numbers and expects them above the IDs the design already holds. Server and
// client both come from the demo fixture, so a row changed by SQL is seen by the next client call.
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
const QString Sequence = QStringLiteral("SERVICE_SEQUENCE");

class CustomDesignsServer : public TDemoServerTest
{
protected:
    // A NULL or non-numeric answer becomes 0 through toInt, so a query that finds nothing shows up
    // as a wrong count.
    int Count(const QString &ASql, const QVariantList &ABinds = {})
    {
        return Server.Scalar(ASql, ABinds).toInt();
    }
};

TEST_F(CustomDesignsServer, TheDemoDesignHoldsEveryInputKindRecordCodesAndBothTableKinds)
{
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM DOCUMENT_NAMES WHERE ID = 60300")).toString(),
              QStringLiteral("Knee Assessment"));
    // The fields the design's sections hold, by type.
    const QString inDesign = QStringLiteral(
        "SELECT COUNT(DISTINCT F.FIELD_TYPE) FROM FIELDS F JOIN SECTION_FIELDS SF ON SF.FIELD_ID = F.ID JOIN "
        "DOCUMENT_SECTIONS DS ON DS.SECTION_ID = SF.SECTION_ID WHERE DS.DOCUMENTNAME_ID = 60300 AND F.FIELD_TYPE IN (%1)");
    // DISTINCT counts kinds, not fields: seven letters are listed, so 7 demands at least one field
    // of each.
    EXPECT_EQ(Count(inDesign.arg(QStringLiteral("'D','S','L','A','X','M','T'"))), 7);
    // Six codes are listed and five suffice, so one of them may be missing from the design.
    EXPECT_GE(Count(inDesign.arg(QStringLiteral("'CF','CL','B','J','P1','R4'"))), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TABLES T JOIN SECTION_FIELDS SF ON SF.TABLE_ID = T.ID WHERE "
                                   "T.TABLE_TYPE IN ('X', 'G') AND SF.SECTION_ID BETWEEN 60301 AND 60304")),
              2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TABLE_ROW WHERE TABLE_ID = 60330")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TABLE_FIELD WHERE TABLE_ID = 60330 AND VISIBLE = 'Y'")), 3);
}

TEST_F(CustomDesignsServer, NewIDsAndOrdinalsStepOverTheDesignsRows)
{
    const struct
    {
        const char *Sequence;
        int Above;
    } cases[] = {
        {"SEQ_DOCUMENTNAME", 60300}, {"SEQ_SECTION", 60304},         {"SEQ_FIELD", 60326},   {"SEQ_TABLE", 60331},
        {"SEQ_DOCUMENT_SECTION", 60353}, {"SEQ_SECTION_FIELD", 60375}, {"SEQ_TABLEROW", 60342},
    };
    for (const auto &c : cases)
        EXPECT_GT(VarToInt(Client->CallFunc(Sequence, QStringLiteral("GetValue"), {QLatin1String(c.Sequence), 1})),
                  c.Above)
            << c.Sequence;
    // The ordinal is raised behind the sequence service's back, so the answer passes only if
    // SEQ_ORDINAL takes stored ordinals into account: 70001 or more.
    Server.Exec(QStringLiteral("UPDATE SECTION_FIELDS SET ORDINAL = 70000 WHERE ID = 60375"));
    EXPECT_GT(VarToInt(Client->CallFunc(Sequence, QStringLiteral("GetValue"), {QStringLiteral("SEQ_ORDINAL"), 1})),
              70000);
}

} // namespace CustomDesignsServerTestLocal
