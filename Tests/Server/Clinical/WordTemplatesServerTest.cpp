// What Word templates are filled from on the development server: the
// incident's row with its people, offices and chosen payors, and its
// diagnoses, body parts and current goals in their order.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <memory>

namespace WordTemplatesServerTestLocal {

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");

// The tests below go through two helpers: Open runs a named query through the client, and Column
// reduces a result to one field's values. Rows that the demo data lacks are written with
// Server.Exec before the queries are opened.
class WordTemplatesServer : public TDemoServerTest
{
protected:
    // The names and values are matched by position, so both lists need the same length and order.
    // The returned pointer owns the dataset, which is freed when it goes out of scope or, as in
    // the first test, is assigned again.
    std::unique_ptr<TDataSet> Open(const char *AFunc, const QStringList &ANames, const QVariantList &AValues)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(Documentation, QLatin1String(AFunc), ANames, AValues));
    }
    // Reads the field row by row in the order the server returned them, so comparing the result
    // with a list checks content, order and number of rows at once.
    QStringList Column(const char *AFunc, int AIncident, const char *AField)
    {
        QStringList out;
        const auto ds = Open(AFunc, {QStringLiteral("IncidentID")}, {AIncident});
        // A marker entry instead of an empty list: otherwise a query that failed to open would
        // pass the isEmpty check made for an unknown incident.
        if (!ds)
            return {QStringLiteral("<no dataset>")};
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QLatin1String(AField))->AsString();
        return out;
    }
};

TEST_F(WordTemplatesServer, IncidentRowNamesThePeopleOfficesAndChosenPayor)
{
    // Each WORD_INCIDENT call below gives its values in this order: incident, first payor, second
    // payor. With -1 for both payors the row is still expected, with empty insurer and policy
    // fields.
    const QStringList params{QStringLiteral("IncidentID"), QStringLiteral("PayorID"), QStringLiteral("Payor2ID")};
    // Emily Dawson's ankle: her guardian, school, family doctor and provider.
    auto ds = Open("WORD_INCIDENT", params, {304, -1, -1});
    // Fatal, because the lines after it dereference ds and read its row; the null test comes first
    // so that RecordCount is not called on a null pointer.
    ASSERT_TRUE(ds && ds->RecordCount() == 1);
    const std::pair<const char *, QString> fields[] = {
        {"DISPLAY_NAME", QStringLiteral("Dawson, Emily")},
        {"GENDER_FEMALE", QStringLiteral("X")},
        {"GENDER_MALE", QString()},
        {"GUARDIAN_DISPLAYNAME", QStringLiteral("Dawson, Rachel")},
        {"EMPLOYER_NAME", QStringLiteral("Springfield School District")},
        {"FAMILYDOCTOR_DISPLAYNAME", QStringLiteral("Lindqvist, Erik")},
        {"PROVIDER_DISPLAYNAME", QStringLiteral("Adams, Claire")},
        {"BILLINGOFFICE_BUSINESSNUMBER", QStringLiteral("987654321")},
        {"PRIMARY_INSURER_NAME", QString()},
        {"POLICY_NUMBER", QString()},
    };
    for (const auto &[field, value] : fields)
        EXPECT_EQ(ds->FieldByName(QLatin1String(field))->AsString(), value) << field;
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BIRTH_DATE"))->AsDate(), QDate(2011, 4, 17));

    // Paul Anderson's incident billed to Blue Prairie Health.
    ds = Open("WORD_INCIDENT", params, {301, 251, -1});
    // Payor 251 now fills the primary insurer fields, while -1 for the second payor must leave the
    // second insurer's name empty.
    ASSERT_TRUE(ds && ds->RecordCount() == 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRIMARY_INSURER_NAME"))->AsString(), QStringLiteral("Blue Prairie Health"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("POLICY_NUMBER"))->AsString(), QStringLiteral("BPH-448120"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRIMARY_POLICYHOLDER_NAME"))->AsString(), QStringLiteral("Anderson, Paul"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("SECONDRY_INSURER_NAME"))->AsString(), QString());

    // An unknown incident must give an open dataset with no rows, not a null one.
    ds = Open("WORD_INCIDENT", params, {999999, -1, -1});
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 0);
}

TEST_F(WordTemplatesServer, ListsFollowTheIncidentsOrderAndSkipDeletedRows)
{
    // The code comes first because the incident's diagnosis row 60700 below refers to it by ID.
    Server.Exec(QStringLiteral("INSERT INTO DIAGNOSIS (ID, CODE, DESCRIPTION) VALUES (60700, 'M25.571', 'Pain in right ankle')"));
    // The live row has ordinal 2 and must follow the demo's S93.401; the row with ordinal 3 is
    // marked deleted and must not appear.
    Server.Exec(QStringLiteral(
        "INSERT INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, ORDINAL, DELETED) VALUES "
        "(60700, 304, 60700, 724, 2, 'N'), (60701, 304, 705, NULL, 3, 'Y')"));
    EXPECT_EQ(Column("WORD_INCIDENTDIAGNOSIS", 304, "CODE"), QStringList({QStringLiteral("S93.401"), QStringLiteral("M25.571")}));
    EXPECT_EQ(Column("WORD_INCIDENTBODYPART", 304, "DESCRIPTION"), QStringList({QStringLiteral("Ankle")}));

    // The existing headers lose their flag first, which leaves the new header 60700 as the
    // incident's one most recent sheet.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL_HEADER SET MOST_RECENT = 'N' WHERE INCIDENT_ID = 304"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL_HEADER (ID, INCIDENT_ID, SERVICE_DATE, MOST_RECENT, DELETED) VALUES "
                               "(60700, 304, '2026-01-01', 'Y', 'N')"));
    // IDs and ordinals run in opposite directions: by ID, "Hop" (60700) would lead, by ordinal
    // "Walk" (1) comes before "Hop" (2). The deleted goal has ordinal 0, so it would show up at
    // the head of the list if it were not left out.
    Server.Exec(QStringLiteral(
        "INSERT INTO INCIDENT_GOAL (ID, INCIDENTGOALHEADER_ID, DESCRIPTION, MET, GOAL_TERM, ORDINAL, DELETED) VALUES "
        "(60700, 60700, 'Hop on the right foot', 'N', 'L', 2, 'N'), (60701, 60700, 'Walk without a limp', 'Y', 'S', 1, "
        "'N'), (60702, 60700, 'Withdrawn goal', 'N', 'S', 0, 'Y')"));
    EXPECT_EQ(Column("WORD_INCIDENTGOALS", 304, "DESCRIPTION"),
              QStringList({QStringLiteral("Walk without a limp"), QStringLiteral("Hop on the right foot")}));
    // MET follows the same row order: Y belongs to "Walk", N to "Hop".
    EXPECT_EQ(Column("WORD_INCIDENTGOALS", 304, "MET"), QStringList({QStringLiteral("Y"), QStringLiteral("N")}));
    EXPECT_TRUE(Column("WORD_INCIDENTGOALS", 999999, "DESCRIPTION").isEmpty());
}

} // namespace WordTemplatesServerTestLocal
