// The options of the scheduling and listing reports, each run on the demo
// data off and on: the appointment finder's "don't have" status, the billing
// sheets' resource, future appointments, billing-rule notes and country, the
// account's activities by the screen's filter, the missing-fields dates, the
// funding export's limits and the statement mail's incident and header office.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ReportOptionsServerTestLocal {

using TParams = TDemoReportParams;

class ReportOptionsServer : public TDemoServerTest
{
};

// The Monday of the demo's appointment week (as the fixture's DemoMonday).
QDate Monday()
{
    const QDate today = QDate::currentDate();
    return today.addDays(1 - today.dayOfWeek());
}

TParams Finder(const char *AStatusOption, const char *AStatus, const char *ASignature)
{
    return {{"LocationID", -1},
            {"ResourceID", -1},
            {"ClientID", -1},
            {"IncidentID", -1},
            {"DivisionID", -1},
            {"StatusOption", QLatin1String(AStatusOption)},
            {"Status", QLatin1String(AStatus)},
            {"ColorID", 0},
            {"StartDate", Monday()},
            {"EndDate", Monday().addDays(6)},
            {"NewAppointments", "N"},
            {"IncludeDeletedAppointments", "N"},
            {"IncludeDeletedResources", "N"},
            {"UserID", -1},
            {"WebApptOnly", "N"},
            {"ShowSignature", QLatin1String(ASignature)},
            {"SummaryByReasons", "N"}};
}

TParams Sheet(int AAppointment, int AResource, const char *ABillingRuleNotes)
{
    return {{"AppointmentID", AAppointment},
            {"ResourceID", AResource},
            {"ShowIncidentPhysician", "N"},
            {"IncludeEmails", "N"},
            {"ShowClientNotes", "N"},
            {"ShowBillingRuleNotes", QLatin1String(ABillingRuleNotes)},
            {"ShowPayorNotes", "N"},
            {"ShowScheduleNotes", "N"},
            {"ShowAppointmentNotes", "N"},
            {"LocationID", 1},
            {"ActionID", 30200},
            {"UserID", 1}};
}

TParams Pending(int AAppointment, int AResource, int AShowWith, int AFuture)
{
    return {{"AppointmentID", AAppointment}, {"ResourceID", AResource}, {"ShowWith", AShowWith},
            {"FutureAppts", AFuture},        {"LocationID", 1},         {"ActionID", 30200},
            {"UserID", 1}};
}

TParams Grid(int ACountry)
{
    return {{"ProduceFrom", Monday()},
            {"ProduceTo", Monday().addDays(6)},
            {"ClientID", -1},
            {"ResourceID", 0},
            {"CountryID", ACountry},
            {"LocationID", -1},
            {"ActionID", 30200},
            {"UserID", 1}};
}

} // namespace ReportOptionsServerTestLocal

using namespace ReportOptionsServerTestLocal;

// "don't have" a status lists every other appointment of the week; "have" only those.
TEST_F(ReportOptionsServer, TheFinderStatusOptionKeepsOrLeavesOutTheStatus)
{
    for (const auto &[function, signature] : {std::pair{"ApptSearchResult", "N"}, std::pair{"PendingAppointments", "X"}}) {
        SCOPED_TRACE(function);
        const QStringList have = Rows(function, Finder("0", "P", signature), {"STATUS"});
        const QStringList dontHave = Rows(function, Finder("1", "P", signature), {"STATUS"});
        const QStringList any = Rows(function, Finder("1", "-1", signature), {"STATUS"});
        ASSERT_FALSE(have.isEmpty());
        EXPECT_EQ(have.count(QStringLiteral("P")), have.size());
        ASSERT_FALSE(dontHave.isEmpty());
        EXPECT_FALSE(dontHave.contains(QStringLiteral("P")));
        EXPECT_EQ(have.size() + dontHave.size(), any.size());
        EXPECT_TRUE(Refusal(function, Finder("2", "P", signature)).contains(QLatin1String("StatusOption")));
    }
}

// The sheet of the gym names the gym; a resource the appointment does not use
// has no sheet and no next appointments; the billing rules' notes (what the
// client owes) only where asked.
TEST_F(ReportOptionsServer, TheBillingSheetFollowsItsResourceAndNotes)
{
    const QStringList fields{"RESOURCE_DESCRIPTION"};
    EXPECT_EQ(Rows("BillingSheets", Sheet(23, 8, "N"), fields), QStringList{"Gym"});
    EXPECT_EQ(Rows("BillingSheets", Sheet(23, 7, "N"), fields), QStringList{"Dana Price, PT"});
    EXPECT_EQ(Rows("BillingSheets", Sheet(23, 0, "N"), fields), QStringList{"Dana Price, PT"});
    EXPECT_TRUE(Rows("BillingSheets", Sheet(23, 1, "N"), fields).isEmpty());

    // Diego Castillo owes on his incident.
    const QStringList owed{"BALANCE_DESCRIPTION"};
    EXPECT_EQ(Rows("BillingSheets", Sheet(3, 1, "N"), owed), QStringList{QString()});
    const QStringList withNotes = Rows("BillingSheets", Sheet(3, 1, "Y"), owed);
    ASSERT_EQ(withNotes.size(), 1);
    EXPECT_FALSE(withNotes[0].isEmpty());

    // The next appointments of Monday's first client of Dr. Adams's book.
    const QStringList when{"SCHEDULE_DATE"};
    EXPECT_EQ(Rows("PendingAppt", Pending(2, 1, 2, 1), when).size(), 1);
    EXPECT_EQ(Rows("PendingAppt", Pending(2, 1, 2, 3), when).size(), 3);
    EXPECT_TRUE(Rows("PendingAppt", Pending(2, 1, 1, 3), when).isEmpty());
    EXPECT_TRUE(Rows("PendingAppt", Pending(2, 8, 2, 3), when).isEmpty());
    EXPECT_TRUE(Refusal("PendingAppt", Pending(2, 1, 2, -1)).contains(QLatin1String("FutureAppts")));
}

// A fee of another country's schedule is neither ticked on the sheet nor
// makes its appointments part of the grid; fees of every country stay.
TEST_F(ReportOptionsServer, TheBillingSheetCountryPicksTheFeeSchedule)
{
    Server.Exec(QStringLiteral("UPDATE FEE SET COUNTRY_ID = 1 WHERE CODE = '97035'"));
    Server.Exec(QStringLiteral("UPDATE FEE SET COUNTRY_ID = NULL WHERE CODE = '97140'"));
    const TParams us{{"AppointmentID", 1}, {"CountryID", 2}, {"ShowWith", 1}};
    const TParams canada{{"AppointmentID", 1}, {"CountryID", 1}, {"ShowWith", 1}};
    const TParams every{{"AppointmentID", 1}, {"CountryID", -1}, {"ShowWith", 1}};
    const QStringList usCodes = Rows("BillingSheetsFeeCode", us, {"CODE"});
    const QStringList canadaCodes = Rows("BillingSheetsFeeCode", canada, {"CODE"});
    EXPECT_FALSE(usCodes.contains(QStringLiteral("97035")));
    EXPECT_TRUE(usCodes.contains(QStringLiteral("97161")));
    EXPECT_TRUE(usCodes.contains(QStringLiteral("97140")));
    EXPECT_EQ(canadaCodes, (QStringList{"97035", "97140"}));
    EXPECT_EQ(Rows("BillingSheetsFeeCode", every, {"CODE"}).size(), usCodes.size() + 1);

    // Dana Price's appointments are booked with 97035.
    const QString dana = Server.Scalar(QStringLiteral("SELECT MIN(F.CODE) FROM APPOINTMENT A JOIN FEE F ON F.ID = "
                                                      "A.FEE_ID WHERE A.RESOURCE_ID = 7")).toString();
    ASSERT_EQ(dana, QStringLiteral("97035"));
    EXPECT_FALSE(Rows("GridResources", Grid(2), {"RESOURCE_NAME"}).contains(QStringLiteral("Dana Price, PT")));
    EXPECT_TRUE(Rows("GridResources", Grid(1), {"RESOURCE_NAME"}).contains(QStringLiteral("Dana Price, PT")));
    EXPECT_TRUE(Rows("GridResources", Grid(-1), {"RESOURCE_NAME"}).contains(QStringLiteral("Dana Price, PT")));
    TParams sheets = Grid(2);
    sheets.insert(2, {"ShowOrder", 1});
    EXPECT_FALSE(Rows("GridBillingSheets", sheets, {"RESOURCE_NAME"}).contains(QStringLiteral("Dana Price, PT")));
}

// The screen's filter: "Y" what is unpaid or not yet invoiced, "N" what is
// paid and invoiced, "X" all of the services chosen.
TEST_F(ReportOptionsServer, ClientActivitiesFollowTheScreensFilter)
{
    const auto chosen = [this](const char *AFilter) {
        return Rows("ClientActivitiesByService",
                    {{"IncidentID", 304}, {"Actived", QLatin1String(AFilter)}, {"UserID", 1}, {"IDs", "5401,5402,5403"}},
                    {"TRANSACTION_ID"});
    };
    EXPECT_EQ(chosen("X"), (QStringList{"5401", "5402", "5403"}));
    EXPECT_EQ(chosen("Y"), (QStringList{"5402", "5403"}));
    EXPECT_EQ(chosen("N"), QStringList{"5401"});
    EXPECT_TRUE(Refusal("ClientActivitiesByService",
                        {{"IncidentID", 304}, {"Actived", "Q"}, {"UserID", 1}, {"IDs", "5401"}})
                    .contains(QLatin1String("Actived")));
}

// The dates count only where DateFields says so; a counted one must be there.
TEST_F(ReportOptionsServer, MissingFieldsDatesCountOnlyWhenAsked)
{
    const auto run = [this](int AFields, const QVariant &AStart) {
        return Rows("ClientMissingFields",
                    {{"StartDate", AStart}, {"EndDate", QDate(2099, 1, 1)}, {"DateType", 2}, {"DateFields", AFields},
                     {"ProviderID", -1}, {"DivisionID", -1}, {"LocationID", -1}, {"UserID", -1}, {"ActionID", 30380},
                     {"SecurityUserID", 1}},
                    {"INCIDENT_ID"});
    };
    // Every incident with a contact date passes a start in 1900 and an end in 2099.
    const QStringList dated = run(-1, QDate(1900, 1, 1));
    ASSERT_FALSE(dated.isEmpty());
    EXPECT_TRUE(run(-1, QDate(2098, 1, 1)).isEmpty());
    EXPECT_EQ(run(-2, QDate(2098, 1, 1)), dated) << "a start DateFields does not count is not read as a limit";
    EXPECT_GE(run(-999, QDate(2098, 1, 1)).size(), dated.size());
    EXPECT_TRUE(Refusal("ClientMissingFields",
                        {{"StartDate", QVariant()}, {"EndDate", QDate(2099, 1, 1)}, {"DateType", 2}, {"DateFields", 1},
                         {"ProviderID", -1}, {"DivisionID", -1}, {"LocationID", -1}, {"UserID", -1},
                         {"ActionID", 30380}, {"SecurityUserID", 1}})
                    .contains(QLatin1String("StartDate is missing")));
}

// The funding export: the client whose ten visits are four used shows under
// "fewer than seven remaining" and not under "fewer than five"; his
// appointment days and his deductible likewise.
TEST_F(ReportOptionsServer, TheFundingExportAppliesItsLimits)
{
    const auto run = [this](const TParams &AChanges) {
        TParams p{{"AsOfDate", QDate::currentDate()}, {"ApprovalStatusCode", "**"}, {"PayorID", -1},
                  {"ShowFundingAmount", "N"}, {"FundingFromAmount", 0}, {"FundingToAmount", 0},
                  {"ShowRemainingVisits", "N"}, {"RemainingVisits", 0}, {"ShowRemainingUnits", "N"},
                  {"RemainingUnits", 0}, {"ShowEndingDate", "N"}, {"EndingDateFrom", QVariant()},
                  {"EndingDateTo", QVariant()}, {"ShowRenewingDate", "N"}, {"RenewingDateFrom", QVariant()},
                  {"RenewingDateTo", QVariant()}, {"ApplyApptDates", "N"}, {"ApptDateFrom", QVariant()},
                  {"ApptDateTo", QVariant()}, {"ShowDeductibleAmount", "N"}, {"DeductibleAmount", 0},
                  {"ShowFinancials", "Y"}, {"ProviderID", -1}, {"DivisionID", -1}, {"LocationID", -1},
                  {"ActionID", 30130}, {"UserID", 1}};
        for (const auto &[name, value] : AChanges)
            for (auto &entry : p)
                if (qstrcmp(entry.first, name) == 0)
                    entry.second = value;
        return Rows("FundingExp", p, {"CLIENT_ID"});
    };
    const QStringList all = run({});
    ASSERT_EQ(all, QStringList{"3501"});
    EXPECT_EQ(run({{"ShowRemainingVisits", "Y"}, {"RemainingVisits", 7}}), all);
    EXPECT_TRUE(run({{"ShowRemainingVisits", "Y"}, {"RemainingVisits", 5}}).isEmpty());
    EXPECT_EQ(run({{"RemainingVisits", 5}}), all);
    EXPECT_TRUE(run({{"ShowRemainingUnits", "Y"}, {"RemainingUnits", 100}}).isEmpty());
    EXPECT_EQ(run({{"ShowDeductibleAmount", "Y"}, {"DeductibleAmount", 50}}), all);
    EXPECT_TRUE(run({{"ShowDeductibleAmount", "Y"}, {"DeductibleAmount", 0}}).isEmpty());
    EXPECT_TRUE(run({{"ApplyApptDates", "Y"}, {"ApptDateFrom", QDate(2099, 1, 1)}, {"ApptDateTo", QDate(2099, 2, 1)}})
                    .isEmpty());
    EXPECT_EQ(run({{"ApptDateFrom", QDate(2099, 1, 1)}, {"ApptDateTo", QDate(2099, 2, 1)}}), all);
}

// The referral summary has no address or physician lines: its detail
// options travel with it and are checked, and change none of its counts.
TEST_F(ReportOptionsServer, TheReferralSummaryChecksTheDetailOptions)
{
    const auto params = [](const char *AAddress, int AInfo) {
        return TParams{{"StartDate", QDate(2020, 1, 1)}, {"EndDate", QDate(2099, 1, 1)}, {"DateType", 1},
                       {"DateFields", 3}, {"DataType", 1}, {"ShowAddress", QLatin1String(AAddress)},
                       {"AdditionalInfo", AInfo}, {"ShowFinancials", "Y"}, {"CategoryType", "-1"},
                       {"PhysicianTypeID", -1}, {"ReferralID", -1}, {"ClientKind", -1}, {"DivisionID", -1},
                       {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30100}, {"UserID", 1}};
    };
    const QStringList fields{"REFERRAL_SOURCE", "CLIENT_COUNT", "AMOUNT"};
    const QStringList plain = Rows("ReferralSummary", params("N", 0), fields);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(Rows("ReferralSummary", params("Y", 3), fields), plain);
    EXPECT_TRUE(Refusal("ReferralSummary", params("Q", 0)).contains(QLatin1String("ShowAddress")));
    EXPECT_TRUE(Refusal("ReferralSummary", params("N", 4)).contains(QLatin1String("AdditionalInfo")));
}

// Without a practice sender the statement's mail comes from the office its
// header names: the client's own ("B") or that of the first service ("S");
// an incident of another client has no mail.
TEST_F(ReportOptionsServer, TheStatementMailFollowsTheHeaderOfficeAndIncident)
{
    Server.Exec(QStringLiteral("UPDATE STATEMENT_SETTINGS SET FROM_ADDRESS = NULL, FROM_FULLNAME = ''"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICELOCATION_ID = 2 WHERE INCIDENT_ID = 303"));
    const auto mail = [this](int AIncident, const char *AType) {
        return Rows("StatementEmailInfo",
                    {{"PartyID", 103}, {"ClientID", 103}, {"IncidentID", AIncident}, {"LocationType", QLatin1String(AType)}},
                    {"TO_ADDRESS", "FROM_FULLNAME", "FROM_ADDRESS"});
    };
    EXPECT_EQ(mail(-1, "B"),
              QStringList{"diego.c@example.com|Kalmora Demo Clinic|front.desk@kalmora-demo.example"});
    EXPECT_EQ(mail(-1, ""), mail(-1, "B"));
    EXPECT_EQ(mail(303, "S"), QStringList{"diego.c@example.com|Kalmora North Clinic|"});
    EXPECT_TRUE(mail(304, "B").isEmpty());
    EXPECT_TRUE(Refusal("StatementEmailInfo", {{"PartyID", 103}, {"ClientID", 103}, {"IncidentID", -1},
                                                {"LocationType", "Z"}})
                    .contains(QLatin1String("LocationType")));
}


// The finder's printout lists what its grid lists: without a client or an
// incident ("All Active Incidents") neither shows appointments of a discharged
// incident; asked for the client, both show them. Run as a user who holds only
// the finder.
TEST_F(ReportOptionsServer, TheFinderPrintoutLeavesOutDischargedIncidentsAsItsGridDoes)
{
    const QVariant incident = Server.Scalar(
        QStringLiteral("SELECT MIN(INCIDENT_ID) FROM APPOINTMENT WHERE INCIDENT_ID > 0 AND CLIENT_ID > 0 AND "
                       "COALESCE(DELETED, 'N') <> 'Y' AND APPOINTMENT_DATE BETWEEN ? AND ?"),
        {Monday().toString(Qt::ISODate), Monday().addDays(6).toString(Qt::ISODate)});
    ASSERT_GT(incident.toInt(), 0);
    const int client =
        Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = ? WHERE ID = ?"),
                {Monday().addDays(-30).toString(Qt::ISODate), incident});
    const QStringList ofIncident =
        Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM APPOINTMENT WHERE INCIDENT_ID = ? AND "
                                     "COALESCE(DELETED, 'N') <> 'Y' AND APPOINTMENT_DATE BETWEEN ? AND ?"),
                      {incident, Monday().toString(Qt::ISODate), Monday().addDays(6).toString(Qt::ISODate)})
            .toString()
            .split(u',');
    SignInHolding(QStringLiteral("finder"), {21070});

    const auto withClient = [&](int AClient) {
        TParams params = Finder("0", "0", "N");
        for (auto &[name, value] : params)
            if (qstrcmp(name, "ClientID") == 0)
                value = AClient;
        return params;
    };
    const auto grid = [&](const TParams &AParams) {
        QStringList names;
        QVariantList values;
        for (const auto &[name, value] : AParams)
            if (qstrcmp(name, "ShowSignature") != 0 && qstrcmp(name, "SummaryByReasons") != 0) {
                names << QLatin1String(name);
                values << value;
            }
        std::unique_ptr<TDataSet> ds(
            Client->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_APPOINTMENT_ASC"), names, values));
        QStringList ids;
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ds->FieldByName(QStringLiteral("ID"))->AsString();
        return ids;
    };
    for (const int asked : {-1, client}) {
        SCOPED_TRACE(asked);
        const TParams params = withClient(asked);
        QStringList printed = Rows("ApptSearchResult", params, {"ID"});
        QStringList listed = grid(params);
        printed.sort();
        listed.sort();
        EXPECT_EQ(printed, listed);
        for (const QString &id : ofIncident)
            EXPECT_EQ(printed.contains(id), asked == client) << id.toStdString();
    }
}

// "Added By" of the finder's printout is who booked the appointment, also
// after another user wrote its note.
TEST_F(ReportOptionsServer, TheFinderPrintoutNamesWhoBookedNotWhoWroteTheNote)
{
    SignInHolding(QStringLiteral("finder"), {21070});
    const QStringList listed = Rows("ApptSearchResult", Finder("0", "0", "N"), {"ID"});
    ASSERT_FALSE(listed.isEmpty());
    const int appointment = listed.first().toInt();
    // As the booking recorded its user.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET USER_NAME = 'frontdesk' WHERE ID = ?"), {appointment});
    SignInHolding(QStringLiteral("scheduler"), {10030, 21011});
    ASSERT_EQ(Client->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeAppointmentNotes"),
                               {appointment, QStringLiteral("Bring the referral"), QStringLiteral("N")})
                  .toInt(),
              1);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("finder"), QStringLiteral("finder#2026!"), 1));
    const QStringList rows = Rows("ApptSearchResult", Finder("0", "0", "N"), {"ID", "USER_NAME"});
    EXPECT_TRUE(rows.contains(QStringLiteral("%1|frontdesk").arg(appointment))) << rows.join(u',').toStdString();
}
