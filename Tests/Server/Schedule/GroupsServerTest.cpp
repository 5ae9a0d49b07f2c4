// The therapy groups area of the development server: the group's incident
// made and updated through "SetGroupIncident", the group list and its code
// search by option, the refused archive of a group with booked appointments,
// and the group codes listing by weekday.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "DemoServerTest.h"
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Variants.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>

namespace GroupsServerTestLocal {

// Fixture for the group tests, which work along two routes. Client sends requests through the
// service layer, which is the behaviour under test, while Server runs SQL straight on the database
// to prepare rows or to read what a call stored. Both are inherited from TDemoServerTest, whose
// demo rows the list, search, archive and listing tests count on.
class GroupsServer : public TDemoServerTest
{
protected:
    const QString Contact = QStringLiteral("SERVICE_CONTACT");
    // Collects one column as text, in the order the service returns the rows. A null dataset and a
    // dataset without rows both give an empty list, so an empty result does not tell the two
    // apart.
    QStringList Column(const QString &AService, const QString &AFunc, const QStringList &AParams,
                       const QVariantList &AArgs, const QString &AColumn)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(AService, AFunc, AParams, AArgs));
        QStringList out;
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldByName(AColumn)->AsString();
        return out;
    }

    // A new group row pair as the group record saves it.
    int NewGroup(const QString &AName, const QString &ACode)
    {
        // The id is drawn through the service's own SEQ_CONTACT sequence rather than picked by
        // hand, which keeps it apart from the fixed demo ids such as 9001.
        const int id = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                                 {QStringLiteral("SEQ_CONTACT"), 1}));
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME) VALUES (?, 'GP', ?)"),
                    {id, AName});
        // The CLIENT row reuses the contact's id; that shared id ties the two halves together and
        // is what the tests later pass as GroupID. No incident is inserted here, so making one is
        // left to SetIncident.
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, CODE, LOCATION_ID) VALUES (?, ?, 1)"), {id, ACode});
        return id;
    }

    // Saves a group with sixteen parameters, paired with their values by position, so a name added
    // or moved needs the same change in the value list. Description and discharge date vary; the
    // rest are fixed, and the assertions rely on them: location 1, fee type 4, duration "W", Null
    // for expiry and frequency. The caller owns the returned dataset, which carries INCIDENT_ID
    // and TREATMENTPLAN_ID.
    std::unique_ptr<TDataSet> SetIncident(int AGroup, const QString &ADescription, const QVariant &ADischarge)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            Contact, QStringLiteral("SetGroupIncident"),
            {QStringLiteral("GroupID"), QStringLiteral("Description"), QStringLiteral("LocationID"),
             QStringLiteral("FeeTypeID"), QStringLiteral("FeeID"), QStringLiteral("FunctionLevelID"),
             QStringLiteral("ColorID"), QStringLiteral("PayorID"), QStringLiteral("ExpiryDate"), QStringLiteral("Freq"),
             QStringLiteral("Duration"), QStringLiteral("DischargeDate"), QStringLiteral("DischargeCategoryID"),
             QStringLiteral("DischargeProviderID"), QStringLiteral("DischargeComment"),
             QStringLiteral("TreatmentLocationID")},
            {AGroup, ADescription, 1, 4, -1, -1, -1, -1, QVariant(), QVariant(), QStringLiteral("W"), ADischarge, -1,
             -1, QString(), -1}));
    }
};

} // namespace GroupsServerTestLocal

using GroupsServerTestLocal::GroupsServer;

TEST_F(GroupsServer, SetGroupIncidentMakesOneIncidentAndPlanThenUpdatesThem)
{
    const int group = NewGroup(QStringLiteral("Pilates"), QStringLiteral("PIL1"));
    // The fresh group starts without an incident, which shows that the one found below was made by
    // SetGroupIncident and not by NewGroup.
    EXPECT_TRUE(Column(Contact, QStringLiteral("GROUP_INCIDENT"), {QStringLiteral("GroupID")}, {group},
                       QStringLiteral("INCIDENT_ID"))
                    .isEmpty());
    auto first = SetIncident(group, QStringLiteral("  Core work "), QVariant());
    ASSERT_TRUE(first && !first->IsEmpty());
    const int incident = first->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    const int plan = first->FieldByName(QStringLiteral("TREATMENTPLAN_ID"))->AsInteger();
    EXPECT_GT(incident, 0);
    EXPECT_GT(plan, 0);
    // The second save names the same group but changes the description and sets a discharge date.
    // Getting the same two ids back means the existing incident and plan were reused.
    auto again = SetIncident(group, QStringLiteral("Core"), QDate(2026, 12, 1));
    ASSERT_TRUE(again && !again->IsEmpty());
    EXPECT_EQ(again->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), incident);
    EXPECT_EQ(again->FieldByName(QStringLiteral("TREATMENTPLAN_ID"))->AsInteger(), plan);

    std::unique_ptr<TDataSet> row(Client->OpenQuery(Contact, QStringLiteral("GROUP_INCIDENT"),
                                                    {QStringLiteral("GroupID")}, {group}));
    // Exactly one row after two saves rules out a duplicate incident that the id comparison alone
    // would miss.
    ASSERT_TRUE(row && row->RecordCount() == 1);
    EXPECT_EQ(row->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Core"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger(), 1);
    EXPECT_EQ(row->FieldByName(QStringLiteral("FEE_TYPEID"))->AsInteger(), 4);
    // The -1 sent as FeeID is stored as Null, so -1 means "none" to the service and must not reach
    // the column as a number.
    EXPECT_TRUE(row->FieldByName(QStringLiteral("FEE_ID"))->IsNull());
    EXPECT_EQ(row->FieldByName(QStringLiteral("DURATION_PERIOD"))->AsString(), QStringLiteral("W"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("DISCHARGE_DATE"))->AsDateTime().date(), QDate(2026, 12, 1));
    // The fee type is kept in a second place, on the group's CLIENT row, so a save has to write it
    // there as well as on the incident.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_FEETYPEID FROM CLIENT WHERE ID = ?"), {group}).toInt(), 4);

    // A misspelt parameter is refused, not ignored.
    EXPECT_ANY_THROW(Client->OpenQuery(Contact, QStringLiteral("SetGroupIncident"), {QStringLiteral("GroupId"),
                                                                                    QStringLiteral("Descr")},
                                       {group, QStringLiteral("x")}));
}

// The record sends the plan's expiry and frequency as Null: a save keeps
// what the plan holds, which the group list shows.
TEST_F(GroupsServer, SavingTheGroupKeepsItsPlansExpiryAndFrequency)
{
    const int group = NewGroup(QStringLiteral("Yoga"), QStringLiteral("YOG1"));
    auto first = SetIncident(group, QStringLiteral("Yoga"), QVariant());
    ASSERT_TRUE(first && !first->IsEmpty());
    const int plan = first->FieldByName(QStringLiteral("TREATMENTPLAN_ID"))->AsInteger();
    // Expiry and frequency are written directly to the plan because SetIncident has no way to send
    // them: it passes Null for both.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_TREATMENTPLAN SET EXPIRY_DATE = '2027-03-31', FREQ = 2 WHERE ID = ?"),
                {plan});
    ASSERT_TRUE(SetIncident(group, QStringLiteral("Yoga for backs"), QVariant()));
    // Both values are joined into one string, with date() dropping a time part if there is one. In
    // SQL a Null operand makes the whole concatenation Null, so clearing either column would yield
    // an empty string and fail the comparison.
    EXPECT_EQ(Server
                  .Scalar(QStringLiteral("SELECT date(EXPIRY_DATE) || '/' || FREQ FROM INCIDENT_TREATMENTPLAN WHERE "
                                         "ID = ?"),
                          {plan})
                  .toString(),
              QStringLiteral("2027-03-31/2"));
}

TEST_F(GroupsServer, TheListAndTheCodeSearchFollowTheOption)
{
    // The demo: two active groups and a discharged one.
    const auto names = [&](int AOptions) {
        // Option 1 lists the active groups, 2 the discharged ones and 0 both, so the expected
        // counts are 2, 1 and 2 + 1 = 3.
        return Column(Contact, QStringLiteral("GROUP"), {QStringLiteral("Options")}, {AOptions},
                      QStringLiteral("DISPLAY_NAME"));
    };
    EXPECT_EQ(names(1), (QStringList{QStringLiteral("Back School"), QStringLiteral("Balance Class")}));
    EXPECT_EQ(names(2), QStringList{QStringLiteral("Social Circle")});
    EXPECT_EQ(names(0).size(), 3);
    // Each demo group has its providers, schedule days and both kinds of members.
    for (const char *table : {"GROUP_PROVIDER", "GROUP_MEMBER"})
        EXPECT_GE(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GROUP_ID = 9001").arg(QLatin1String(table)))
                      .toInt(),
                  2)
            << table;
    // Just the number of rows matters here: group 9002 must list two clients, whatever INACTIVED
    // holds for each.
    EXPECT_EQ(Column(Contact, QStringLiteral("GROUP_CLIENT"), {QStringLiteral("GroupID")}, {9002},
                     QStringLiteral("INACTIVED"))
                  .size(),
              2);
    // The search answers with a single string of group ids separated by CR LF, not a dataset. It
    // takes the same option values 0 and 1 as the list.
    const auto search = [&](const char *ACode, int AOptions) {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("SearchGroupByCode"),
                                         {QString::fromLatin1(ACode), AOptions}));
    };
    // "BA" begins both BACK1 and BAL2, so two ids come back, in ascending order.
    EXPECT_EQ(search("BA", 1), QStringLiteral("9001\r\n9002"));
    // The discharged group 9003 is hidden under option 1 and found under option 0, which shows
    // that the empty answer comes from the option and not from the code.
    EXPECT_EQ(search("SOC", 1), QString());
    EXPECT_EQ(search("SOC", 0), QStringLiteral("9003"));
    // An underscore is the single-character wildcard of SQL LIKE. The empty answer shows it is
    // matched literally; as a wildcard it would have found the demo groups.
    EXPECT_EQ(search("_", 0), QString());
}

TEST_F(GroupsServer, AGroupWithBookedAppointmentsIsNotArchived)
{
    // The appointment is booked for group 9001 itself, three days from today, so it lies in the
    // future whenever the test runs.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (99001, 1, 1, 9001, ?, 600, 60)"),
                {QDate::currentDate().addDays(3).toString(Qt::ISODate)});
    // Both ids travel in one comma-separated string. The refusal of 9001 must not hold back 9002,
    // which the two checks below confirm row by row.
    EXPECT_EQ(VarToInt(Client->CallFunc(Contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("9001,9002")})),
              1);
    // COALESCE reads a Null flag as "N", since a record that was never archived may hold either.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM CONTACT WHERE ID = 9001")).toString(),
              QStringLiteral("N"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM CLIENT WHERE ID = 9002")).toString(), QStringLiteral("Y"));
}

TEST_F(GroupsServer, TheCodesListingKeepsGroupsMeetingOnTheTickedDays)
{
    // Flattens each row to "code|schedule|members". The schedule text has one line per entry and
    // section() keeps the part before the first CR LF, so a group meeting on two days is compared
    // by its first line. The -1 values leave group code, provider and location unfiltered.
    const auto codes = [&](int ADays, const char *AMembers) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("GroupCodesListing"),
            {QStringLiteral("DayOfWeeks"), QStringLiteral("ShowGroupClients"), QStringLiteral("GroupCodeID"),
             QStringLiteral("ProviderID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
             QStringLiteral("UserID")},
            {ADays, QString::fromLatin1(AMembers), -1, -1, -1, 32290, 1}));
        QStringList out;
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldByName(QStringLiteral("GROUP_CODE"))->AsString() + QLatin1Char('|') +
                           ds->FieldByName(QStringLiteral("SCHEDULE_INFO"))->AsString().section(QStringLiteral("\r\n"), 0, 0) +
                           QLatin1Char('|') + ds->FieldByName(QStringLiteral("NONCLIENT_MEMBERS"))->AsString();
        return out;
    };
    // Back School meets on Tuesdays and Thursdays, Balance on Mondays; the
    // discharged Social Circle never shows.
    EXPECT_EQ(codes(2, "Y"), QStringList{QStringLiteral("BAL2|Monday 2:00 PM (60 min)|Volunteer, Vera")});
    // The days are a bit mask: Monday is 2, Tuesday 4 and Thursday 16, so 4 | 16 = 20 ticks both
    // Back School days and the group still appears once. With "N" the members part stays empty and
    // the text ends at the bar.
    EXPECT_EQ(codes(4 | 16, "N"), QStringList{QStringLiteral("BACK1|Tuesday 10:00 AM (60 min)|")});
    // Bits 1 and 64 are the two ends of the week, Sunday and Saturday, when no active demo group
    // meets.
    EXPECT_TRUE(codes(1 | 64, "Y").isEmpty());
}

TEST_F(GroupsServer, TheCodesListingForAllLocationsShowsOnlyTheOfficesOfTheRight)
{
    // Balance meets at a third office.
    const int third = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
    // The group is moved through its incident's service location, the column SetGroupIncident
    // fills from LocationID.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE CLIENT_ID IN (SELECT ID FROM CLIENT "
                               "WHERE CODE = 'BAL2')"),
                {third});
    // The mask 127 is 1 + 2 + 4 + 8 + 16 + 32 + 64, all seven days, and LocationID -1 asks for all
    // locations. With those filters open, a difference between two calls comes from the user.
    const auto codes = [&](int AUser) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("GroupCodesListing"),
            {QStringLiteral("DayOfWeeks"), QStringLiteral("ShowGroupClients"), QStringLiteral("GroupCodeID"),
             QStringLiteral("ProviderID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
             QStringLiteral("UserID")},
            {127, QStringLiteral("Y"), -1, -1, -1, 32290, AUser}));
        QStringList out;
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldByName(QStringLiteral("GROUP_CODE"))->AsString();
        return out;
    };
    // The control holds the report's right at every office.
    const int all = SignInHolding(QStringLiteral("everyoffice"), {32290});
    // BAL2 still appears here after its move, so its absence further down is due to the missing
    // right and not to the changed office.
    EXPECT_EQ(codes(all), (QStringList{QStringLiteral("BACK1"), QStringLiteral("BAL2")}));
    // The user of the first two offices, for "All Locations": none of the third's groups.
    const int user = Server.AddUser(QStringLiteral("twooffices"), QStringLiteral("Two#2026!"), QString(), 1);
    // Picks the lowest office id other than 1 and the new one. Without leaving out the new office,
    // the user could be granted the right there and the test would lose its point.
    const int second = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS WHERE ID NOT IN (1, ?)"), {third}).toInt();
    for (const int office : {1, second})
        Server.SetPrivilege(user, office, 32290, 0x8000);
    // Client is signed in again as the limited user before the listing, so the session matches the
    // UserID passed. The wrapper is needed because a fatal assertion inside a helper returns from
    // that helper alone; here it ends the test.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("twooffices"),
                                            QStringLiteral("Two#2026!"), 1));
    EXPECT_EQ(codes(user), QStringList{QStringLiteral("BACK1")});
}
