// Customized document designs on the development server: the design tables,
// the demo design, the designer's queries and lookups, and the table layout
// calls.
#include "../ServerFixture.h"
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <memory>

namespace CustomDesignsServerTestLocal {

// These two names are sent as text with the calls below, so a change of spelling would surface
// when a test runs, not when it is compiled.
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
const QString Sequence = QStringLiteral("SERVICE_SEQUENCE");

class CustomDesignsServer : public TDemoServerTest
{
protected:
    // The first column of the first row is converted with toInt(), which turns a null or
    // non-numeric result into 0. The callers here compare with numbers above zero, so a query that
    // yields nothing fails them.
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
    // COUNT(DISTINCT) over a list of seven types can reach 7 only when every one of them occurs in
    // the design's sections. The next check lists six codes and asks for five, so one of those may
    // be absent.
    EXPECT_EQ(Count(inDesign.arg(QStringLiteral("'D','S','L','A','X','M','T'"))), 7);
    EXPECT_GE(Count(inDesign.arg(QStringLiteral("'CF','CL','B','J','P1','R4'"))), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TABLES T JOIN SECTION_FIELDS SF ON SF.TABLE_ID = T.ID WHERE "
                                   "T.TABLE_TYPE IN ('X', 'G') AND SF.SECTION_ID BETWEEN 60301 AND 60304")),
              2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TABLE_ROW WHERE TABLE_ID = 60330")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TABLE_FIELD WHERE TABLE_ID = 60330 AND VISIBLE = 'Y'")), 3);
}

TEST_F(CustomDesignsServer, NewIDsAndOrdinalsStepOverTheDesignsRows)
{
    // Above is an ID from the demo design that the new number must exceed. For SEQ_FIELD, 60326
    // would fail and 60327 would pass; anything lower could run into the design's own rows.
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
    // Raising one stored ordinal to 70000 first shows that the next ordinal takes the rows now in
    // the table into account: a counter that ignored them could answer a number below 70000.
    Server.Exec(QStringLiteral("UPDATE SECTION_FIELDS SET ORDINAL = 70000 WHERE ID = 60375"));
    EXPECT_GT(VarToInt(Client->CallFunc(Sequence, QStringLiteral("GetValue"), {QStringLiteral("SEQ_ORDINAL"), 1})),
              70000);
}

// Column VALUE of each row of a design query, joined by "|".
QString Column(TKalmoraAppTransportClient &AClient, const QString &AFunction, const QStringList &ANames,
               const QVariantList &AValues, const QString &AColumn)
{
    // The caller owns the dataset that OpenQuery returns, hence the unique_ptr. A null dataset and
    // one without rows both end as an empty string. Rows keep the query's order, so comparing the
    // joined text checks order, number and values at once.
    std::unique_ptr<TDataSet> ds(AClient.OpenQuery(Documentation, AFunction, ANames, AValues));
    QStringList out;
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(AColumn)->AsString();
    return out.join(QLatin1Char('|'));
}

TEST_F(CustomDesignsServer, TheDesignQueriesListTheirRows)
{
    // Both rows are marked before the queries run. Link 60353 must still be listed, with DELETED
    // reading Y in the last place, and field 60326 must still show in its section although the
    // FIELDS list further down leaves it out.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT_SECTIONS SET DELETED = 'Y' WHERE ID = 60353"));
    Server.Exec(QStringLiteral("UPDATE FIELDS SET DELETED = 'Y' WHERE ID = 60326"));
    // Each case opens one query with a single named parameter and compares one column of the
    // result. In SECTION_FIELDS the FLD_ID column carries a table's ID when the row stands for a
    // table: 60331 belongs to "Knee goals (Table)", 60326 and 60322 to fields.
    const struct
    {
        const char *Function, *Param;
        int Value;
        const char *Column, *Expected;
    } cases[] = {
        // marked links stay in the designer's list, in ORDINAL order
        {"DOCUMENT_SECTIONS", "DocumentNameID", 60300, "SECTION",
         "Knee: client|Knee: history|Knee: examination|Knee: plan and sign-off"},
        {"DOCUMENT_SECTIONS", "DocumentNameID", 60300, "DELETED", "N|N|N|Y"},
        {"SECTION_FIELDS", "SectionID", 60304, "FIELD_NAME", "Knee goals (Table)|Knee: plan|Knee: signature"},
        {"SECTION_FIELDS", "SectionID", 60304, "FLD_ID", "60331|60326|60322"},
        {"TALBE_FIELDS", "TableID", 60330, "CAPTION", "Degrees|End feel|Painful"},
        {"TALBE_FIELDS", "TableID", 60330, "LABEL_WIDTH", "120|120|120"},
        {"FIELD_DETAIL", "FieldID", 60324, "DROPDOWN_TEXT", "Firm, Soft, Empty, Hard"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Column(*Client, QLatin1String(c.Function), {QLatin1String(c.Param)}, {c.Value},
                         QLatin1String(c.Column)),
                  QLatin1String(c.Expected))
            << c.Function << " " << c.Column;
    // A marked field leaves the field list; the list follows its order value.
    std::unique_ptr<TDataSet> byID(Client->OpenQuery(Documentation, QStringLiteral("FIELDS"), {}, {1}));
    ASSERT_TRUE(byID);
    // Starting from 0 and asking for a strictly greater ID on each row proves ascending order and
    // rules out duplicates in the same pass.
    int last = 0, knee = 0;
    for (byID->First(); !byID->Eof(); byID->Next()) {
        const int id = byID->FieldByName(QStringLiteral("ID"))->AsInteger();
        EXPECT_GT(id, last);
        EXPECT_NE(id, 60326);
        // Counts the design's own fields in the list. The range 60310 to 60326 spans 17 IDs, and
        // the marked 60326 is left out, which gives the 16 expected after the loop.
        knee += id >= 60310 && id <= 60326 ? 1 : 0;
        last = id;
    }
    EXPECT_EQ(knee, 16);
    // A parameter name the query does not know must raise an Exception; an empty result would hide
    // the mistake from the caller.
    EXPECT_THROW(Client->OpenQuery(Documentation, QStringLiteral("DOCUMENT_SECTIONS"), {QStringLiteral("SectionID")},
                                   {60301}),
                 Exception);
}

TEST_F(CustomDesignsServer, LookupsOfferWhatIsNotLinkedYetAndSearchesAnswerIDsInOrder)
{
    // The lookups answer one text of name=ID entries, so the checks search it for pieces such as
    // "=60326", where the equal sign ties the number to the start of the ID part.
    const auto call = [this](const char *AService, const char *AFunction, const QVariantList &AArgs) {
        return VarToStr(Client->CallFunc(QLatin1String(AService), QLatin1String(AFunction), AArgs));
    };
    // Marking link 60375 as deleted makes signature field 60322 count as not linked, so section
    // 60304 is offered it again. Field 60326 keeps its link and stays out of the offer.
    Server.Exec(QStringLiteral("UPDATE SECTION_FIELDS SET DELETED = 'Y' WHERE ID = 60375"));
    const QString fields = call("SERVICE_LOOKUP", "SectionFields", {60304});
    EXPECT_TRUE(fields.contains(QStringLiteral("Knee: signature=60322"))) << fields.toStdString();
    EXPECT_FALSE(fields.contains(QStringLiteral("=60326"))) << fields.toStdString();
    // The same rule for tables: 60331 already sits in section 60304 and is not offered there,
    // while 60330 is offered to section 60301.
    EXPECT_FALSE(call("SERVICE_LOOKUP", "SectionTables", {60304}).contains(QStringLiteral("=60331")));
    EXPECT_TRUE(call("SERVICE_LOOKUP", "SectionTables", {60301}).contains(QStringLiteral("Knee ROM=60330")));
    EXPECT_FALSE(call("SERVICE_LOOKUP", "DocumentSections", {60300}).contains(QStringLiteral("Knee:")));
    EXPECT_TRUE(call("SERVICE_LOOKUP", "DocumentNames", {}).contains(QStringLiteral("Knee Assessment=60300")));
    EXPECT_FALSE(call("SERVICE_LOOKUP", "TableFields", {}).contains(QStringLiteral("=60316")));
    // Part of an ID is enough to search by: "6032" finds 60320 to 60326 in ascending order,
    // separated by CR LF with no break after the last.
    EXPECT_EQ(call("SERVICE_HOUSEKEEPING", "SearchFieldsByID", {QStringLiteral("6032"), 1}),
              QStringLiteral("60320\r\n60321\r\n60322\r\n60323\r\n60324\r\n60325\r\n60326"));
    // The search ignores case, since "KNEE: S" finds "Knee: signature" (60322). The answer does
    // not follow the ID here: 60322 comes before 60320.
    EXPECT_EQ(call("SERVICE_HOUSEKEEPING", "SearchFieldsByDescription", {QStringLiteral("KNEE: S"), 0}),
              QStringLiteral("60319\r\n60322\r\n60320"));
    EXPECT_EQ(call("SERVICE_HOUSEKEEPING", "SearchFieldsByDescription", {QStringLiteral("NO SUCH%"), 0}), QString());
}

TEST_F(CustomDesignsServer, TableRowsTravelWithTheirEqualSignsAndColumnsAreStored)
{
    // Asks the server anew at each use, so the second comparison sees what the SetTableRow calls
    // stored.
    const auto rows = [this] {
        return VarToStr(Client->CallFunc(Documentation, QStringLiteral("TableRows"), {60330}));
    };
    EXPECT_EQ(rows(), QStringLiteral("Flexion=60340\r\nExtension=60341\r\nHyperextension=60342"));
    // The equal sign separates description and ID in the TableRows text, so one inside a
    // description comes back as "~~". Row 60341 exists and is renamed; 61000 in the next call does
    // not exist yet and is added.
    Client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60330, 60341, QStringLiteral("Flexion = 90\u00b0")});
    Client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60330, 61000, QStringLiteral("Rotation")});
    EXPECT_EQ(rows(), QStringLiteral("Flexion=60340\r\nFlexion ~~ 90\u00b0=60341\r\nHyperextension=60342\r\n"
                                     "Rotation=61000"));
    // A row of another table, or a table the server fills, is refused.
    Server.Exec(QStringLiteral("INSERT INTO TABLE_ROW (ID, TABLE_ID, DESCRIPTION) VALUES (61100, 60399, 'Other')"));
    EXPECT_THROW(Client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60330, 61100, QStringLiteral("x")}),
                 Exception);
    EXPECT_THROW(Client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60331, 61001, QStringLiteral("x")}),
                 Exception);
    // A description longer than its column is refused, not stored cut.
    EXPECT_THROW(Client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60330, 60342, QString(129, u'y')}),
                 Exception);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM TABLE_ROW WHERE ID = 60342")).toString(),
              QStringLiteral("Hyperextension"));
    // Field 60324 is stored with "N" and drops out of the column list. Field 60317, which the
    // table did not have, is added and appears between 60323 and 60325.
    Client->CallFunc(Documentation, QStringLiteral("SetupTableField"), {60330, 60324, 1, QStringLiteral("N"), 90});
    Client->CallFunc(Documentation, QStringLiteral("SetupTableField"), {60330, 60317, 3, QStringLiteral("Y"), 100});
    EXPECT_EQ(Column(*Client, QStringLiteral("TALBE_FIELDS"), {QStringLiteral("TableID")}, {60330},
                     QStringLiteral("FIELD_ID")),
              QStringLiteral("60323|60317|60325"));
    EXPECT_THROW(Client->CallFunc(Documentation, QStringLiteral("SetupTableField"), {60330, 99999, 1, QStringLiteral("Y"), 10}),
                 Exception);
}

// A designer who holds only the design screen's rights names a table's row:
// a description one character beyond its column is refused with a message
// that names it, and the row keeps what it had; one that fits is stored whole.
TEST_F(CustomDesignsServer, ADesignersRowDescriptionBeyondItsColumnIsRefusedNotStoredCut)
{
    // The call has to run under the designer's own rights, so this test signs in a second client
    // instead of using the fixture's Client.
    const int designer = Server.AddUser(QStringLiteral("designer"), QStringLiteral("Design#2026"), QStringLiteral("Dee Signer"), 1);
    Server.SetPrivilege(designer, 1, 10032, 0x8000 | 1 | 2);
    std::unique_ptr<TKalmoraAppTransportClient> client;
    // A fatal assertion inside a helper ends only the helper. The wrapper ends the test as well,
    // so it cannot go on with a client that was not signed in.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(client, Server.Port(), QStringLiteral("designer"), QStringLiteral("Design#2026"), 1));
    // Reads the width from the declared type: for VARCHAR(40) the text after the bracket is "40)",
    // which SQLite casts to 40. A type without a bracket, or a missing column, gives 0 and stops
    // at the assertion below.
    const int width = Server.Scalar(QStringLiteral("SELECT CAST(SUBSTR(type, INSTR(type, '(') + 1) AS INTEGER) FROM "
                                                   "pragma_table_info('TABLE_ROW') WHERE name = 'DESCRIPTION'"))
                          .toInt();
    ASSERT_GT(width, 0);
    // Comparing a hash taken before the refused call with one taken after it covers more than the
    // one row: a partial write elsewhere would show too.
    const QByteArray before = DatabaseHash(Server);
    // A plain try block is used because the message itself is examined: it must name the
    // DESCRIPTION column.
    try {
        client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60330, 60342, QString(width + 1, u'y')});
        ADD_FAILURE() << "a description beyond its column was stored";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("DESCRIPTION"))) << e.what();
    }
    EXPECT_EQ(DatabaseHash(Server), before);
    // Exactly the column's width is the longest text that must be accepted, so together with width
    // + 1 above both sides of the limit are covered.
    const QString fits(width, u'z');
    client->CallFunc(Documentation, QStringLiteral("SetTableRow"), {60330, 60342, fits});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM TABLE_ROW WHERE ID = 60342")).toString(), fits);
}

} // namespace CustomDesignsServerTestLocal
