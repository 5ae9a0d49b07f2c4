// The client attendance queries over the demo data: clients by their last,
// initial or any visit from services or from the appointment book, the
// appointments booked in the demo week, the bounds on their number,
// discharged clients, the provider and office filters, the export's counts
// per status; an office without the access right and an unknown parameter
// are refused.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ClientAttendanceServerTestLocal {

// Runs the attendance report and its export with varied filters and compares the rows as text. A
// TAttendanceFilter holds what a case changes, Open turns it into the full parameter list, and
// Clients flattens the export's rows into lines. The first tests read the demo data, while the
// last two insert a client of their own with ids that the rows are then picked by. Names and
// values are paired by position throughout, so the name list and the values in Open must keep the
// same order.
const QString AttendanceService = QStringLiteral("SERVICE_REPORT");

// The 14 parameters that both queries take, in the order in which Open lists its values. Further
// names may be added at the end only.
const QStringList AttendanceExportNames{"StartDate",  "EndDate",    "DateType",   "ReportType", "FutureStartDate",
                              "FutureEndDate", "IncludeDischargeClients", "FutureApptFrom", "FutureApptTo",
                              "ProviderID", "DivisionID", "LocationID", "ActionID",   "UserID"};

// A default filter takes clients by their last service up to the end of November 2026, without the
// discharged ones. Cases override single fields by name and leave the rest at these values.
struct TAttendanceFilter
{
    QDate Start{1998, 1, 1}, End{2026, 11, 30};
    // DateType picks the last visit (1), the initial one (2) or any (3). Type takes visits from
    // services (1) or from the appointment book (2).
    int DateType = 1, Type = 1;
    bool Discharged = false;
    // -1 leaves the filter off. From and To bound the number of appointments booked in the demo
    // week.
    int From = -1, To = -1, Provider = -1, Location = -1;
};

class ClientAttendanceServer : public TDemoServerTest
{
protected:
    // AValues are added behind the 14 fixed values, so ANames has to be the standard list followed
    // by one name for each extra value. The caller owns the dataset.
    std::unique_ptr<TDataSet> Open(const QString &AFunc, const TAttendanceFilter &F, QStringList ANames = AttendanceExportNames,
                                   QVariantList AValues = {})
    {
        // The future appointments are counted from the demo Monday to the Sunday after it,
        // whatever period the filter sets.
        const QVariantList values{F.Start, F.End, F.DateType, F.Type, DemoMonday(), DemoMonday().addDays(6),
                                  F.Discharged ? "Y" : "N", F.From, F.To, F.Provider, -1, F.Location, 30270, 1};
        return std::unique_ptr<TDataSet>(Client->OpenQuery(AttendanceService, AFunc, ANames, values + AValues));
    }
    // The export's rows as "Last, First" names, each with the fields' texts.
    QStringList Clients(const TAttendanceFilter &F, const QStringList &AFields = {})
    {
        const std::unique_ptr<TDataSet> ds = Open(QStringLiteral("ClientAttendanceExp"), F);
        QStringList out;
        for (ds->First(); ds && !ds->Eof(); ds->Next()) {
            QString line = ds->FieldByName(QStringLiteral("CLIENT_LASTNAME"))->AsString() + QStringLiteral(", ") +
                           ds->FieldByName(QStringLiteral("CLIENT_FIRSTNAME"))->AsString();
            // The texts follow the name in the order asked for, separated by single spaces, and an
            // empty field still adds its space.
            for (const QString &field : AFields)
                line += u' ' + ds->FieldByName(field)->AsString();
            out << line;
        }
        return out;
    }
};

} // namespace ClientAttendanceServerTestLocal

using namespace ClientAttendanceServerTestLocal;

TEST_F(ClientAttendanceServer, ClientsByTheirVisitsAndEachFilter)
{
    PinOkaforsServices();
    // Each case names just the fields it changes. The expected clients stand in the order of the
    // rows, as the joined texts are compared whole.
    struct
    {
        const char *Case;
        TAttendanceFilter Filter;
        QStringList Expected;
    } cases[] = {
        {"last service in the period", {}, {"Castillo, Diego", "Dawson, Emily", "Hoffman, Greta", "Ibrahim, Yusuf", "Okafor, Ines"}},
        {"with discharged clients",
         {.Discharged = true},
         {"Castillo, Diego", "Dawson, Emily", "Evans, Harold", "Hoffman, Greta", "Ibrahim, Yusuf", "Jensen, Karin",
          "Okafor, Ines"}},
        {"initial service in November",
         {.Start = {2026, 11, 1}, .DateType = 2},
         {"Castillo, Diego", "Hoffman, Greta", "Ibrahim, Yusuf"}},
        {"any service in November",
         {.Start = {2026, 11, 1}, .DateType = 3},
         {"Castillo, Diego", "Dawson, Emily", "Hoffman, Greta", "Ibrahim, Yusuf"}},
        {"between 3 and 4 booked", {.From = 3, .To = 4}, {"Castillo, Diego", "Dawson, Emily"}},
        {"managing provider Adams", {.Provider = 221}, {"Castillo, Diego", "Dawson, Emily", "Ibrahim, Yusuf"}},
        {"second office", {.Location = 2}, {"Hoffman, Greta", "Ibrahim, Yusuf"}},
        {"attended appointments before the demo week",
         {.End = DemoMonday().addDays(-1), .Type = 2},
         {"Gallagher, Sean", "Hoffman, Greta"}},
    };
    // The case's text is printed on failure, since the loop goes on and the line number would be
    // the same for all of them.
    for (const auto &c : cases)
        EXPECT_EQ(Clients(c.Filter).join(u'|').toStdString(), c.Expected.join(u'|').toStdString()) << c.Case;
}

TEST_F(ClientAttendanceServer, TheExportCountsTheDemoWeeksAppointmentsPerStatus)
{
    // Visit days, booked, attended, client and therapist cancelled, no show, rebooked, on hold.
    const TAttendanceFilter week{.Start = DemoMonday(), .End = DemoMonday().addDays(6), .DateType = 3, .Type = 2};
    // The numbers follow the order of the fields. Castillo's "1 3 1 1 0 0 0 0" reads as one visit
    // day, three booked, one attended and one cancelled by the client.
    EXPECT_EQ(Clients(week, {"VISITS_TO_DATE", "FUTURE_APPOINTMENTS", "ATTENDED_COUNT", "CLIENT_CANCELLED_COUNT",
                             "THERAPIST_CANCELLED_COUNT", "NOSHOW_COUNT", "REBOOK_COUNT", "HOLD_COUNT"})
                  .join(u'|')
                  .toStdString(),
              "Anderson, Paul 1 4 2 0 0 0 1 0|Baker, Susan 1 4 1 0 0 0 0 0|Castillo, Diego 1 3 1 1 0 0 0 0|"
              "Fischer, Nora 1 3 1 0 0 0 0 0");
}

TEST_F(ClientAttendanceServer, AnOfficeWithoutTheRightAndAnUnknownParameterAreRefused)
{
    EXPECT_ANY_THROW(Open(QStringLiteral("ClientAttendanceExp"), {.Location = 99}));
    // The extra name comes with a value, so the lists have equal length and the refusal is due to
    // the name itself.
    EXPECT_ANY_THROW(Open(QStringLiteral("ClientAttendanceExp"), {}, AttendanceExportNames + QStringList{"ShowClientNotes"},
                          {QStringLiteral("Y")}));
    // The report itself takes the detail switches.
    const QStringList details{"IncludeClientAddress", "ShowClientNotes", "ShowBillingRuleNotes", "ShowEmails"};
    // The same name that the export refused is accepted here, along with the other three switches.
    const std::unique_ptr<TDataSet> ds =
        Open(QStringLiteral("ClientAttendance"), {.Provider = 221}, AttendanceExportNames + details, {"Y", "Y", "N", "Y"});
    ASSERT_TRUE(ds);
    QStringList rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() + u' ' +
                    ds->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString() + u' ' +
                    ds->FieldByName(QStringLiteral("INCIDENT_DESC"))->AsString();
    // These are the three clients that the export gave for provider 221 in the first test, now
    // with provider and incident.
    EXPECT_EQ(rows.join(u'|').toStdString(), "Castillo, Diego Adams, Claire Left ACL reconstruction|Dawson, Emily "
                                             "Adams, Claire Ankle sprain|Ibrahim, Yusuf Adams, Claire Tennis elbow");
}

// A client of this test's own: one November service of $100.00, $40.00 the
// client's and $60.00 a fund's whose rule allows 10 visits and $500.00; her
// address, e-mail and a note. Each detail switch fills its own columns and
// leaves them empty when off.
TEST_F(ClientAttendanceServer, EachDetailSwitchFillsItsColumnsOnly)
{
    // The second contact is the fund, which has a last name only. It is the party of the second
    // fee and of the billing rule below.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, STREET, CITY, HOME_EMAIL) VALUES "
                               "(99871, 'PT', 'Vera', 'Zorn', '4 Elm Row', 'Salem', 'vera@example.org'), (99873, 'IN', NULL, "
                               "'Zorn Fund', NULL, NULL, NULL)"));
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE_DATE, NOTE) VALUES (99871, '2026-11-02', "
                               "'Prefers mornings')"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (99871, 1)"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION) VALUES (99871, 99871, 'Hip')"));
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, AMOUNT, "
                               "CHARGED, VISITS) VALUES (99871, 99871, '2026-11-10', 'Assessment', '100.00', '100.00', 1)"));
    // The two shares add up to the 100.00 charged: 40.00 for the client and 60.00 for the fund.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (99871, 99871, "
                               "99871, '40.00'), (99872, 99871, 99873, '60.00')"));
    // Its party is the fund's contact, so the fund's 60.00 and the one visit count against these
    // limits.
    Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE (ID, INCIDENT_ID, ORDINAL, PARTY_ID, PARTY_NAME, RULE_VISITS, "
                               "RULE_TOTALAMOUNT) VALUES (99871, 99871, 1, 99873, 'Zorn Fund', 10, '500.00')"));
    const QStringList details{"IncludeClientAddress", "ShowClientNotes", "ShowBillingRuleNotes", "ShowEmails"};
    // ASwitches follow the order of details: address, client notes, billing rule notes, e-mails.
    // The query also returns demo clients, so rows are picked by id. A second row for her would
    // add seven more fields and fail the comparison.
    const auto zorn = [&](const QVariantList &ASwitches) {
        const std::unique_ptr<TDataSet> ds =
            Open(QStringLiteral("ClientAttendance"), {.Start = {2026, 11, 1}}, AttendanceExportNames + details, ASwitches);
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger() == 99871)
                for (const char *field : {"CLIENT_STREET", "CLIENT_CITY", "CONTACT_NOTES", "BALANCE_DESCRIPTION",
                                          "PATIENT_RESPONSIBILITY", "FUNDING_DESCRIPTION", "HOME_EMAIL"})
                    out << ds->FieldByName(QLatin1String(field))->AsString();
        return out.join(u'|').toStdString();
    };
    // Seven empty fields joined by six bars.
    EXPECT_EQ(zorn({"N", "N", "N", "N"}), "||||||");
    EXPECT_EQ(zorn({"Y", "N", "N", "N"}), "4 Elm Row|Salem|||||");
    EXPECT_EQ(zorn({"N", "Y", "N", "N"}), "||Prefers mornings||||");
    // Nothing has been paid, so the balance is the whole charge. The fund's line sets its own
    // share of 60.00, not the 100.00, against the 500.00 allowed.
    EXPECT_EQ(zorn({"N", "N", "Y", "N"}),
              "|||Balance: $100.00|Client owes: $40.00|Zorn Fund: 1 of 10 visits, $60.00 of $500.00|");
    EXPECT_EQ(zorn({"N", "N", "N", "Y"}), "||||||vera@example.org");
}

// A client of this test's own with a posted service on 10 November and one
// still in an uncommitted batch on 12 November, and a newer incident that
// was deleted: the visits count the posted service alone, and the row shows
// the incident that stands.
TEST_F(ClientAttendanceServer, VisitsCountPostedServicesAndTheIncidentShownStands)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES (99881, 'PT', 'Ada', "
                               "'Zell')"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (99881, 1)"));
    // The deleted incident has the higher id, so a query that took the newest without looking at
    // DELETED would show it.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DELETED) VALUES (99881, 99881, 'Knee', "
                               "'N'), (99882, 99881, 'Entered in error', 'Y')"));
    // The first service belongs to no batch and counts as posted. The second has a batch marked
    // 'N' and a later date, so counting it would change both the number of visits and the last
    // visit day.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, AMOUNT, CHARGED, "
                               "VISITS, BATCH_ID, BATCH_COMMITTED) VALUES (99881, 99881, '2026-11-10', 'Assessment', "
                               "'100.00', '100.00', 1, NULL, NULL), (99882, 99881, '2026-11-12', 'Exercise', '50.00', "
                               "'50.00', 1, 99881, 'N')"));
    const std::unique_ptr<TDataSet> ds = Open(QStringLiteral("ClientAttendance"), {.Start = {2026, 11, 1}});
    // Moves the cursor to her row, which the checks below read. If she is not found they would
    // read another client's, so the test stops.
    ASSERT_TRUE(ds->Locate(QStringLiteral("CLIENT_ID"), 99881, {}));
    // Counting the uncommitted service as well would give 2 here and 12 November below.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("VISITS_TO_DATE"))->AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("LAST_VISIT_DATE"))->AsDateTime().date(), QDate(2026, 11, 10));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("INCIDENT_DESC"))->AsString(), QStringLiteral("Knee"));
}
