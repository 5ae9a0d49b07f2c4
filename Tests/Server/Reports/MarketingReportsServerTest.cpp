// The funding queries over the demo data: Lucie Moreau's insurer rule of the
// West Clinic with what it authorised and used, each filter letting her
// through or not, the detail columns that come with their switches, the
// credit cards by expiry month, and the refusals (unknown parameter, no
// access right).
#include "DemoServerTest.h"
#include "../ServerFixture.h"

#include "DB.h"
#include "Currency.h"

#include <QDate>

namespace MarketingReportsServerTestLocal {


// The values are matched to these names by position, so Values() has to list its 27 entries in
// exactly this order. Other tests also count on it: UserID must stay last, and ShowFinancials at
// index 21.
const QStringList FundingExpNames{
    "AsOfDate",         "ApprovalStatusCode", "PayorID",          "ShowFundingAmount", "FundingFromAmount",
    "FundingToAmount",  "ShowRemainingVisits", "RemainingVisits", "ShowRemainingUnits", "RemainingUnits",
    "ShowEndingDate",   "EndingDateFrom",     "EndingDateTo",     "ShowRenewingDate",  "RenewingDateFrom",
    "RenewingDateTo",   "ApplyApptDates",     "ApptDateFrom",     "ApptDateTo",        "ShowDeductibleAmount",
    "DeductibleAmount", "ShowFinancials",     "ProviderID",       "DivisionID",        "LocationID",
    "ActionID",         "UserID"};

// The export's options, each off unless a case sets it.
struct TFunding
{
    // "**" lets every approval status through as far as the cases show: the rule is listed with
    // it, and drops out when "OK" is asked for.
    QString Approval = QStringLiteral("**");
    int Payor = -1;
    bool Amount = false;
    // Amounts are kept as text so that a case can state cents exactly, such as "562.49". Values()
    // runs them through Currency::Parse before they are sent.
    const char *From = "0", *To = "0";
    bool Visits = false;
    int VisitsBelow = 0;
    bool Ending = false, Renewing = false, Appts = false;
    // One range serves the ending, renewing and appointment filters, so a case that switches on
    // two of them gives both the same dates.
    QDate RangeFrom = {}, RangeTo = {};
    bool Deductible = false;
    const char *DeductibleBelow = "0";
    // Division 3500 is the one the expected clients' incidents belong to; -1 leaves the location
    // open. Most cases rely on this division default rather than naming it.
    int Division = 3500, Location = -1;
};

// The demo rule renews monthly on day 15, and this gives the next such day, today included: June
// 10 gives June 15, June 15 gives itself, June 20 gives July 15, December 16 gives January 15.
QDate NextFifteenth(const QDate &AToday)
{
    const QDate here(AToday.year(), AToday.month(), 15);
    // Every month has a 15th, so addMonths never has to shorten the day, and it rolls the year
    // over after December.
    return here >= AToday ? here : here.addMonths(1);
}

// GoogleTest builds a new fixture object for each test, so a change to User in one test does not
// reach the next. OpenListing is defined further down because its body needs the listing options,
// which are declared there.
class MarketingReportsServer : public TDemoServerTest
{
protected:
    // A listing function called with the listing's default options less
    // those it does not take (ADropped), and AExtra's.
    std::unique_ptr<TDataSet> OpenListing(const char *AFunc, const QStringList &ADropped, const QVariantMap &AExtra = {});

    // Values() reads this at the time of the call. A test that signs in as somebody else has to
    // set it before building values, or the server refuses the call for naming another user and
    // not for the reason under test.
    int User = 1; // the signed-in user, whom the report's "UserID" names
    // Builds the argument list for FundingExpNames, entry by entry. Switches for remaining units,
    // financial data and provider are fixed here ("N", "Y", -1), so a test that varies one of them
    // changes the returned list instead.
    QVariantList Values(const TFunding &F) const
    {
        const auto yn = [](bool AOn) { return AOn ? QStringLiteral("Y") : QStringLiteral("N"); };
        // A filter that is off sends a null date in place of its range. Both branches are wrapped
        // in QVariant so that the conditional has one type.
        const auto day = [](bool AOn, const QDate &ADay) { return AOn ? QVariant(ADay) : QVariant(QDate()); };
        // The appointment dates differ from the ending and renewing ones: they are sent even when
        // their switch is off, with today standing in for an unset date. The 30130 near the end is
        // the report's action, the same number the rights tests grant.
        return {QDate::currentDate(), F.Approval, F.Payor, yn(F.Amount), Currency::Parse(QLatin1String(F.From)).ToString(),
                Currency::Parse(QLatin1String(F.To)).ToString(), yn(F.Visits), F.VisitsBelow, "N", 0, yn(F.Ending),
                day(F.Ending, F.RangeFrom), day(F.Ending, F.RangeTo), yn(F.Renewing), day(F.Renewing, F.RangeFrom),
                day(F.Renewing, F.RangeTo), yn(F.Appts), F.RangeFrom.isValid() ? F.RangeFrom : QDate::currentDate(),
                F.RangeTo.isValid() ? F.RangeTo : QDate::currentDate(), yn(F.Deductible),
                Currency::Parse(QLatin1String(F.DeductibleBelow)).ToString(), "Y", -1, F.Division, F.Location, 30130, User};
    }
    // The export's rows as "Last, First" names.
    QStringList Clients(const TFunding &F)
    {
        // OpenQuery hands back a raw pointer that the caller owns, hence the unique_ptr. A refusal
        // arrives as an exception and passes straight through, which is what lets tests wrap
        // Clients() in EXPECT_ANY_THROW.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FundingExp"), FundingExpNames, Values(F)));
        QStringList out;
        // Names are collected in result order with duplicates kept, so comparing lists also
        // catches a client who is listed twice.
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("LAST_NAME"))->AsString() + QStringLiteral(", ") +
                       ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
        return out;
    }
};

} // namespace MarketingReportsServerTestLocal

using namespace MarketingReportsServerTestLocal;

// Pins the figures that the filter cases further down are computed from. If the demo rule's
// amounts, visits or dates change, those cases have to change with it.
TEST_F(MarketingReportsServer, FundingShowsWhatTheRuleAuthorisedAndUsed)
{
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FundingExp"), FundingExpNames, Values({})));
    ASSERT_TRUE(ds);
    // Fatal on purpose: the field checks below read the current row and mean nothing unless there
    // is exactly one.
    ASSERT_EQ(ds->RecordCount(), 1) << "Tran's incidents have no funded rule";
    const auto field = [&](const char *AName) { return ds->FieldByName(QLatin1String(AName)); };
    EXPECT_EQ(field("LAST_NAME")->AsString(), QStringLiteral("Moreau"));
    EXPECT_EQ(field("PAYOR_NAME")->AsString(), QStringLiteral("Orchard Benefit Trust"));
    EXPECT_EQ(field("INCIDENT_DESC")->AsString(), QStringLiteral("Ankle sprain"));
    // 900 authorised less the 337.50 used below leaves 562.50, the remaining amount that the range
    // cases test against.
    EXPECT_EQ(field("TOTAL_AMOUNT")->AsCurrency(), Currency(900));
    EXPECT_EQ(field("COST_AMOUNT")->AsCurrency(), Currency::Parse(QStringLiteral("337.50")));
    // 10 visits authorised and 4 distinct service dates used leave 6, which the "fewer than 7" and
    // "fewer than 6" cases rely on.
    EXPECT_EQ(field("VISITS")->AsInteger(), 10);
    EXPECT_EQ(field("UNIQUE_DATES")->AsInteger(), 4);
    // Twenty days ahead is also the last day of the "ending within range" case, so that case
    // proves the upper bound is inclusive.
    EXPECT_EQ(field("UNTIL_DATE")->AsDateTime().date(), QDate::currentDate().addDays(20));
    EXPECT_EQ(field("SERVICE_DATE")->AsDateTime().date(), QDate::currentDate().addDays(-13));
    EXPECT_EQ(field("RENEW_TYPE")->AsString(), QStringLiteral("M"));
    EXPECT_EQ(field("RENEW_DAY")->AsInteger(), 15);
}

// A user who reports on himself sees his own provider's rows whatever user the
// call names: the restriction is the signed-in user's, not a parameter's.
TEST_F(MarketingReportsServer, SelfReportingUsersCannotNameAnotherUser)
{
    // The account is tied to a provider that none of the expected clients has, so the row the
    // previous test found must disappear although the call's arguments are unchanged.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 99999 WHERE NAME = 'admin'"));
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FundingExp"), FundingExpNames, Values({})));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 0) << "only his own provider's clients";
    // UserID is the last parameter, so replacing the last value names another user and leaves the
    // rest of the call valid.
    QVariantList another = Values({});
    another.last() = 999;
    // The delete frees the dataset should the call succeed after all; when OpenQuery throws, it is
    // not reached.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("FundingExp"), FundingExpNames, another));
}

// Each case switches on one filter and keeps the rest at their defaults, so a wrong result points
// at that filter. The pairs sit on either side of a limit to show whether the limit itself counts.
TEST_F(MarketingReportsServer, EachFundingFilterLetsTheRuleThroughOrNot)
{
    // Both dates are worked out from the current day, since the demo rule's dates move with it
    // too.
    const QDate today = QDate::currentDate(), renews = NextFifteenth(today);
    const QStringList moreau{QStringLiteral("Moreau, Lucie")};
    // The limits follow from 562.50 and 6 visits left. An upper amount of 562.49 misses by one
    // cent, 6 is below 7 but not below 6, and a range starting 21 days ahead begins the day after
    // the rule ends.
    struct
    {
        const char *Case;
        TFunding Filter;
        bool Listed;
    } cases[] = {
        {"nothing switched on", {}, true},
        {"another division", {.Division = 41}, false},
        {"its payor", {.Payor = 3520}, true},
        {"another payor", {.Payor = 251}, false},
        {"an approval it lacks", {.Approval = QStringLiteral("OK")}, false},
        {"562.50 remaining within range", {.Amount = true, .From = "500", .To = "600"}, true},
        {"562.50 remaining above range", {.Amount = true, .From = "0", .To = "562.49"}, false},
        {"6 visits left, fewer than 7", {.Visits = true, .VisitsBelow = 7}, true},
        {"6 visits left, not fewer than 6", {.Visits = true, .VisitsBelow = 6}, false},
        {"ending within range", {.Ending = true, .RangeFrom = today, .RangeTo = today.addDays(20)}, true},
        {"ending before range", {.Ending = true, .RangeFrom = today.addDays(21), .RangeTo = today.addDays(40)}, false},
        {"renewing on the day", {.Renewing = true, .RangeFrom = renews, .RangeTo = renews}, true},
        {"renewing after the range", {.Renewing = true, .RangeFrom = renews.addDays(1), .RangeTo = renews.addDays(20)},
         false},
        {"no appointment in range", {.Appts = true, .RangeFrom = today, .RangeTo = today.addDays(30)}, false},
        {"no deductible below 10", {.Deductible = true, .DeductibleBelow = "10"}, true},
        {"its office", {.Location = 1}, true},
        {"another office", {.Location = 2}, false},
    };
    // An unlisted case expects an empty list, not an exception: a filter that matches nothing is
    // still a valid query.
    for (const auto &c : cases)
        EXPECT_EQ(Clients(c.Filter), c.Listed ? moreau : QStringList()) << c.Case;
}

// The "Funding" query takes three switches more than the export, so this test widens the export's
// names and values instead of keeping a second list.
TEST_F(MarketingReportsServer, DetailColumnsComeWithTheirSwitchesAndCardsByExpiry)
{
    QStringList names = FundingExpNames;
    // The insertions run from front to back, and each index counts the ones before it. After this
    // one ShowFinancials moves from 21 to 22 and ProviderID to 23, so the next two land between
    // them.
    names.insert(3, QStringLiteral("ShowAdjusterInfo"));
    names.insert(23, QStringLiteral("ShowIncidentPhysician"));
    names.insert(24, QStringLiteral("ShowDiagnosisInfo"));
    for (const bool financial : {true, false}) {
        QVariantList values = Values({});
        // Index 21 is ShowFinancials only while the list still has the export's layout, so this
        // must come before the insertions.
        values[21] = financial ? "Y" : "N";
        // The same three positions, in the same order, as the names above; a different order would
        // pair values with the wrong parameters.
        values.insert(3, "N");
        values.insert(23, "N");
        values.insert(24, "N");
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("Funding"), names, values));
        ASSERT_TRUE(ds);
        ASSERT_EQ(ds->RecordCount(), 1);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString(), QStringLiteral("Moreau, Lucie"));
        // The column stays in the result either way. With the switch off it is null, so the check
        // is that null and the switch are opposites.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("COST_AMOUNT"))->IsNull(), !financial);
    }

    // Tran gets two cards, one of them with a single-digit month. Simply joining year and month as
    // text would give "20253", which would not compare properly with six-digit bounds.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET CARD1_ACCOUNTNO = '4111', CARD1_MONTH = '11', CARD1_YEAR = '2024', "
                               "CARD2_ACCOUNTNO = '5500', CARD2_MONTH = '3', CARD2_YEAR = '2025' WHERE ID = 3502"));
    // The bounds are year times 100 plus month, so November 2024 is 202411 and March 2025 is
    // 202503.
    const auto cards = [&](int AFrom, int ATo) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FeeListingCreditCard"),
                                                       {QStringLiteral("ExpireFrom"), QStringLiteral("ExpireTo")},
                                                       {AFrom, ATo}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() + u'=' +
                       ds->FieldByName(QStringLiteral("CARD_ACCOUNTNO"))->AsString();
        return out;
    };
    // The first card falls on the lower bound and is included; the second expires one month after
    // the upper one.
    EXPECT_EQ(cards(202411, 202502), QStringList{QStringLiteral("Tran, Bao=4111")});
    // Raising the upper bound to 202503 lets the second card in, so both bounds are inclusive and
    // a client has one row for each matching card.
    EXPECT_EQ(cards(202411, 202503), (QStringList{QStringLiteral("Tran, Bao=4111"), QStringLiteral("Tran, Bao=5500")}));
    // This range lies between the two expiry months. A client with one card before it and one
    // after it must not be listed.
    EXPECT_EQ(cards(202412, 202502), QStringList());
}

TEST_F(MarketingReportsServer, UnknownParametersAndSessionsWithoutTheRightAreRefused)
{
    // A value is added along with the extra name, so the two lists still have equal length and the
    // unknown name is the only thing wrong with the call.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("FundingExp"),
                                              FundingExpNames + QStringList{QStringLiteral("ClientID")},
                                              Values({}) + QVariantList{3501}));
    EXPECT_ANY_THROW(Clients({.Location = 99})) << "no access right at that office";
    // The clerk first gets a right at office 1 for a different action, so the refusal below
    // concerns this report's right and not the lack of any right at all.
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 10011, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("clerk"), QStringLiteral("clerk"), 1));
    // This has to follow the sign-in. With the old number still in User, the next call would be
    // refused for naming another user and would prove nothing about the right.
    User = clerk;
    EXPECT_ANY_THROW(Clients({})) << "the report's right is missing";
    // Run for every office by a user whose right holds at one office of
    // several, the report shows that office's clients alone.
    Server.SetPrivilege(clerk, 1, 30130, 0x8000);
    // With a single office, "one office of several" would be the same as all offices and the
    // comparison below would be empty.
    ASSERT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt(), 1);
    // The run that names no office must give the same rows as the run for office 1: the missing
    // rights narrow the result instead of causing a refusal.
    EXPECT_EQ(Clients({}), Clients({.Location = 1})) << "the right at one office of several";
    // Naming an office directly is stricter than leaving it open: the clerk has no right at this
    // one, so the call throws instead of returning fewer rows.
    EXPECT_ANY_THROW(Clients({.Location = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt()}));
    // GROUP_CONCAT returns the ids as one comma-separated text, which is split so that the right
    // can be granted office by office.
    for (const QString &office : Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u','))
        Server.SetPrivilege(clerk, office.toInt(), 30130, 0x8000);
    EXPECT_EQ(Clients({}), QStringList{QStringLiteral("Moreau, Lucie")});
}

namespace MarketingReportsServerTestLocal {

// The referral queries' options, each as wide as it goes unless a case narrows it.
struct TReferral
{
    // The defaults pick rows by referral date. The case that looks for contact dates sets DateType
    // to 2 and DateFields to 0 together.
    int DateType = 1, DateFields = 3;
    // A category is sent as text because it mixes forms: "-1" for no restriction, "DR" for
    // doctors, and "C" followed by a contact category's id, as in "C3540".
    QString Category = QStringLiteral("-1");
    // -1 leaves a filter open. Referral also takes -2, which asks for the rows that have no
    // referral source.
    int Physician = -1, Referral = -1, Kind = -1, Division = 3500;
};

// Must stay in step with ReferralNames called with the same flag. The user is fixed at 1 here, so
// unlike Values() this suits tests that keep the fixture's own sign-in.
QVariantList ReferralValues(const TReferral &F, bool AExport)
{
    const QDate today = QDate::currentDate();
    // The range runs from the first of the current month to today, so on the first of a month it
    // is a single day.
    QVariantList values{QDate(today.year(), today.month(), 1), today, F.DateType, F.DateFields, 1};
    // The export does not take the address and additional information switches. They sit in the
    // middle of the list, so they have to be added before the common tail.
    if (!AExport)
        values << "N" << 0;
    return values + QVariantList{"Y", F.Category, F.Physician, F.Referral, F.Kind, F.Division, -1, -1, 30100, 1};
}

// Gives 15 names for the export and 17 for the other referral queries, in the order ReferralValues
// fills them.
QStringList ReferralNames(bool AExport)
{
    QStringList names{"StartDate", "EndDate", "DateType", "DateFields", "DataType"};
    if (!AExport)
        names << "ShowAddress" << "AdditionalInfo";
    return names + QStringList{"ShowFinancials", "CategoryType", "PhysicianTypeID", "ReferralID", "ClientKind",
                               "DivisionID", "LocationID", "ZoneID", "ActionID", "UserID"};
}

} // namespace MarketingReportsServerTestLocal

TEST_F(MarketingReportsServer, ReferralsBySourceAndEachFilter)
{
    // Returns "source=value" for each row, with the value column chosen by the caller, because the
    // three queries name the client in different columns or give a count instead.
    const auto rows = [&](const char *AFunc, const TReferral &F, const char *AField) {
        const bool exp = QLatin1String(AFunc) == QLatin1String("ReferralExp");
        std::unique_ptr<TDataSet> ds(
            Client->OpenQuery(Report, QLatin1String(AFunc), ReferralNames(exp), ReferralValues(F, exp)));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("REFERRAL_SOURCE"))->AsString() + u'=' +
                       ds->FieldByName(QLatin1String(AField))->AsString();
        return out;
    };
    const QStringList club{QStringLiteral("Riverside Rowing Club=Tran, Bao")};
    const QString sports = QStringLiteral("C3540");
    // The last case expects Moreau twice: the query returns a row for each of her matching
    // incidents, not one for each person, and puts a placeholder where the source is missing.
    struct
    {
        const char *Case;
        TReferral Filter;
        QStringList Expected;
    } cases[] = {
        {"this month by referral date", {}, club},
        {"its category", {.Category = sports}, club},
        {"its contact", {.Category = sports, .Referral = 3560}, club},
        {"another contact", {.Referral = 201}, {}},
        {"doctors only", {.Category = QStringLiteral("DR"), .Physician = 1}, {}},
        {"contacts that are no doctors", {.Physician = 2}, club},
        {"new clients", {.Kind = 1}, club},
        {"returned clients", {.Kind = 2}, {}},
        {"another division", {.Division = 41}, {}},
        {"without referral source, by contact date",
         {.DateType = 2, .DateFields = 0, .Referral = -2},
         {"<No referral source>=Moreau, Lucie", "<No referral source>=Moreau, Lucie"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows("Referral", c.Filter, "CLIENT_NAME"), c.Expected) << c.Case;
    // The summary's number is a count of clients read as text, so "=1" here means one client and
    // not a name.
    EXPECT_EQ(rows("ReferralSummary", {}, "CLIENT_COUNT"), QStringList{QStringLiteral("Riverside Rowing Club=1")});
    EXPECT_EQ(rows("ReferralExp", {}, "CLIENT_LASTNAME"), QStringList{QStringLiteral("Riverside Rowing Club=Tran")});
    // Opened once more because the lambda returns one column at a time, and these two columns of
    // the detail query have not been checked yet.
    std::unique_ptr<TDataSet> detail(Client->OpenQuery(Report, QStringLiteral("Referral"), ReferralNames(false),
                                                       ReferralValues({}, false)));
    ASSERT_TRUE(detail && !detail->Eof());
    EXPECT_EQ(detail->FieldByName(QStringLiteral("REFERRAL_CATEGORY"))->AsString(), QStringLiteral("Sports Clubs"));
    EXPECT_EQ(detail->FieldByName(QStringLiteral("INCIDENT_DESCRIPTION"))->AsString(), QStringLiteral("Tennis elbow"));
}

// A category chosen on the other-contact screen, saved as that screen saves
// it, is the one the referral reports filter by: the club's referral moves
// from its old category to the new one.
TEST_F(MarketingReportsServer, ACategorySavedOnTheContactScreenIsTheOneTheReferralReportsFilterBy)
{
    // Any category but the club's present one will do. If there is none, the query gives null,
    // which toInt turns into 0, and the next line stops the test.
    const int moved = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT_CATEGORY WHERE ID <> 3540")).toInt();
    ASSERT_GT(moved, 0);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, Server.Port());
    // Each column is given as name, old value and new value. The key stays 3560 on both sides,
    // while the category goes from 3540 to the new id.
    const TSOAReply saved = pool.Call(SaveChange(Client->Session(), "SERVICE_CONTACT", "OTHER_DETAIL", "OTHER", "ID",
                                                 {{"ID", 3560, 3560}, {"CATEGORY_ID", 3540, moved}}));
    // The save reports failure in its reply, so it is checked before the reports are read;
    // otherwise a rejected save would look like a fault in the filter.
    ASSERT_TRUE(saved.Ok) << saved.ErrorText.toStdString();
    const auto clients = [&](const QString &ACategory) {
        TReferral filter;
        filter.Category = ACategory;
        std::unique_ptr<TDataSet> ds(
            Client->OpenQuery(Report, QStringLiteral("Referral"), ReferralNames(false), ReferralValues(filter, false)));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString();
        return out;
    };
    EXPECT_EQ(clients(QStringLiteral("C%1").arg(moved)), QStringList{QStringLiteral("Tran, Bao")});
    // The old category must come back empty as well: a report that ignored the category would pass
    // the check above but not this one.
    EXPECT_EQ(clients(QStringLiteral("C3540")), QStringList());
}

// Bao Tran's incident gets a posted service four days ago and one still in
// an uncommitted batch five days ago: the referral counts the posted one as
// its visit and first visit.
TEST_F(MarketingReportsServer, AReferralsVisitsArePostedServices)
{
    // The uncommitted service is deliberately the earlier of the two. Counting it by mistake would
    // give 2 visits and also move the first visit back to five days ago, so both checks below
    // would notice.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, AMOUNT, CHARGED, "
                               "VISITS, BATCH_ID, BATCH_COMMITTED) VALUES (99891, 3513, date('now', '-4 days'), 'Exercise', "
                               "'50.00', '50.00', 1, NULL, NULL), (99892, 3513, date('now', '-5 days'), 'Assessment', "
                               "'90.00', '90.00', 1, 99891, 'N')"));
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("Referral"), ReferralNames(false),
                                                   ReferralValues({}, false)));
    // Locate moves to Tran's row, and the VISITS check reads from there. The null test comes first
    // so that a missing dataset ends the test without being used.
    ASSERT_TRUE(ds && ds->Locate(QStringLiteral("INCIDENT_DESCRIPTION"), QStringLiteral("Tennis elbow"), {}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("VISITS"))->AsInteger(), 1);
    std::unique_ptr<TDataSet> exp(Client->OpenQuery(Report, QStringLiteral("ReferralExp"), ReferralNames(true),
                                                    ReferralValues({}, true)));
    ASSERT_TRUE(exp && exp->Locate(QStringLiteral("CLIENT_LASTNAME"), QStringLiteral("Tran"), {}));
    EXPECT_EQ(exp->FieldByName(QStringLiteral("FIRST_VISIT_DATE"))->AsDateTime().date(), QDate::currentDate().addDays(-4));
}

// The lookups supply the codes that the referral filters take: the text before "=" is what is
// shown and the text after it is what is sent, such as C3540 for a category or 3560 for a contact.
TEST_F(MarketingReportsServer, ReferralSourceLookups)
{
    const QString types = Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReferralCategories"), {})
                              .toString();
    // The two fixed entries must come first and in this order, while other categories may follow
    // freely, hence a prefix check here and a plain search below.
    EXPECT_TRUE(types.startsWith(QStringLiteral("Doctors=DR\r\nOther Contacts=~DR\r\n"))) << types.toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("Sports Clubs=C3540"))) << types.toStdString();
    // Compared in full, so the club has to be the only contact in its category; the doctors' list
    // is just searched for one entry.
    EXPECT_EQ(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReferralByCategory"), {"C3540"})
                  .toString(),
              QStringLiteral("Riverside Rowing Club=3560"));
    const QString doctors =
        Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReferralByCategory"), {"DR"}).toString();
    EXPECT_TRUE(doctors.contains(QStringLiteral("Patel, Ravi=201"))) << doctors.toStdString();
}

namespace MarketingReportsServerTestLocal {

// This list sets the order of the arguments. The values are held by name, so a new option has to
// be added here and in ListingValues; a name without a value would go out as an invalid QVariant
// without any complaint.
const QStringList ListingNames{
    "ClientsRange",  "DateFrom",        "DateTo",         "IncludeDiag",       "IncludePayor",
    "IncludeAppt",   "IncludePhysician", "IncludeEmp",    "ClientWithoutTRPlan", "IncludeAllIncidents",
    "IncludeReferralSource", "PostalDigits", "BirthMonthFrom", "BirthMonthTo", "BirthDayFrom",
    "BirthDayTo",    "AgeFrom",         "AgeTo",          "AssessStartDate",   "AssessEndDate",
    "AssessDateFlag", "ContactType",    "ContactID",      "ApptRange",         "ApptCountFrom",
    "ApptCountTo",   "PayorID",         "ProviderID",     "DivisionID",        "LocationID",
    "ActionID",      "UserID"};

// The listing's options, each as wide as it goes unless a case narrows it.
struct TListing
{
    // The cases use 1 for active clients, 2 for discharged ones and 5 for a range of contact
    // dates. The dates below fall back to today when a case leaves them unset.
    int Range = 1;
    QDate From = {}, To = {};
    bool AllIncidents = true;
    int MonthFrom = -1, MonthTo = -1, DayFrom = -1, DayTo = -1, AgeFrom = -1, AgeTo = -1;
    int AssessFlag = 0;
    // A two-letter code followed by the digit of the contact's place in the options, such as
    // "XX4"; the code without its digit is refused.
    QString ContactType = {};
    // For Provider, -1 means any, while -2 asks for clients without a managing provider. Appt has
    // to be 1 for the visit counts to matter, since 0 to 0 is itself a valid range.
    int Contact = 0, Appt = 0, ApptFrom = 0, ApptTo = 0, Payor = -1, Provider = -1, Division = 3500, Location = -1;
};

// Returns a map rather than a list so that OpenListing can replace or leave out options by name
// without counting positions.
QVariantMap ListingValues(const TListing &F)
{
    const QDate today = QDate::currentDate();
    return {{"ClientsRange", F.Range}, {"DateFrom", F.From.isValid() ? F.From : today},
            {"DateTo", F.To.isValid() ? F.To : today}, {"IncludeDiag", "Y"}, {"IncludePayor", "Y"},
            {"IncludeAppt", "Y"}, {"IncludePhysician", "Y"}, {"IncludeEmp", "Y"}, {"ClientWithoutTRPlan", "N"},
            {"IncludeAllIncidents", F.AllIncidents ? "Y" : "N"}, {"IncludeReferralSource", "Y"}, {"PostalDigits", -1},
            {"BirthMonthFrom", F.MonthFrom}, {"BirthMonthTo", F.MonthTo}, {"BirthDayFrom", F.DayFrom},
            {"BirthDayTo", F.DayTo}, {"AgeFrom", F.AgeFrom}, {"AgeTo", F.AgeTo}, {"AssessStartDate", today.addDays(-60)},
            {"AssessEndDate", today.addDays(-30)}, {"AssessDateFlag", F.AssessFlag}, {"ContactType", F.ContactType},
            {"ContactID", F.Contact}, {"ApptRange", F.Appt}, {"ApptCountFrom", F.ApptFrom}, {"ApptCountTo", F.ApptTo},
            {"PayorID", F.Payor}, {"ProviderID", F.Provider}, {"DivisionID", F.Division}, {"LocationID", F.Location},
            {"ActionID", 30030}, {"UserID", 1}};
}

// The listing's values in the order of ListingNames.
QVariantList ListingArgs(const TListing &F)
{
    const QVariantMap values = ListingValues(F);
    QVariantList ordered;
    for (const QString &name : ListingNames)
        ordered << values.value(name);
    return ordered;
}

// Starts from the default options and lets AExtra replace or add to them. A name in ADropped is
// left out even if AExtra supplies it, and the parameters go out in listing order with the new
// ones at the end.
std::unique_ptr<TDataSet> MarketingReportsServer::OpenListing(const char *AFunc, const QStringList &ADropped,
                                                              const QVariantMap &AExtra)
{
    QVariantMap values = ListingValues({});
    values.insert(AExtra);
    QStringList names;
    QVariantList ordered;
    // An option that AExtra overrides appears in both lists; checking the names already taken
    // keeps it from being sent twice.
    for (const QString &name : ListingNames + AExtra.keys())
        if (!ADropped.contains(name) && !names.contains(name)) {
            // Name and value are added together, which keeps the two lists the same length and in
            // step.
            names << name;
            ordered << values.value(name);
        }
    return std::unique_ptr<TDataSet>(Client->OpenQuery(Report, QLatin1String(AFunc), names, ordered));
}

} // namespace MarketingReportsServerTestLocal

TEST_F(MarketingReportsServer, ClientListingRowsAndEachFilter)
{
    // Writes a row as client, client flag, incident flag and incident, for example "Moreau,
    // Lucie/1/1 Neck strain", so that one comparison covers all four columns and the row order.
    const auto rows = [&](const TListing &F) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ClientListing"), ListingNames, ListingArgs(F)));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << QStringLiteral("%1/%2/%3 %4")
                       .arg(ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString())
                       .arg(ds->FieldByName(QStringLiteral("CLIENT_FLAG"))->AsInteger())
                       .arg(ds->FieldByName(QStringLiteral("INCIDENT_FLAG"))->AsInteger())
                       .arg(ds->FieldByName(QStringLiteral("INCIDENT_DESCRIPTION"))->AsString());
        return out;
    };
    // The client flag is 1 on a client's first row and 0 on later ones, so adding it up counts
    // people. Moreau's second incident therefore has 0 here.
    const QString neck = "Moreau, Lucie/1/1 Neck strain", ankle = "Moreau, Lucie/0/1 Ankle sprain",
                  elbow = "Tran, Bao/1/1 Tennis elbow";
    const QDate today = QDate::currentDate();
    // In the insurer case the ankle sprain carries client flag 1, not 0: the neck strain is
    // filtered out, and the flag goes to the first row that is left.
    struct
    {
        const char *Case;
        TListing Filter;
        QStringList Expected;
    } cases[] = {
        {"active, all incidents", {}, {neck, ankle, elbow}},
        {"latest incident only", {.AllIncidents = false}, {neck, elbow}},
        {"contact date this week", {.Range = 5, .From = today.addDays(-7), .To = today}, {neck, elbow}},
        {"discharged this week", {.Range = 2, .From = today.addDays(-7), .To = today}, {}},
        {"born in February", {.MonthFrom = 2, .MonthTo = 2, .DayFrom = 1, .DayTo = 29}, {elbow}},
        {"born June 22 or later", {.MonthFrom = 6, .MonthTo = 12, .DayFrom = 22, .DayTo = 31}, {}},
        {"aged 40 or more", {.AgeFrom = 40}, {neck, ankle}},
        {"aged up to 40", {.AgeTo = 40}, {elbow}},
        {"assessed in a window none was", {.AssessFlag = 3}, {}},
        {"referred by the rowing club", {.ContactType = "XX4", .Contact = 3560}, {elbow}},
        {"four attended visits or more", {.Appt = 1, .ApptFrom = 4, .ApptTo = 9}, {}},
        {"no attended visit", {.Appt = 1, .ApptFrom = 0, .ApptTo = 0}, {neck, ankle, elbow}},
        {"Moreau's insurer", {.Payor = 3520}, {"Moreau, Lucie/1/1 Ankle sprain"}},
        {"without a managing provider", {.Provider = -2}, {neck, ankle, elbow}},
        {"a managing provider they lack", {.Provider = 221}, {}},
        {"a division with none of them", {.Division = 9999}, {}},
        {"their office", {.Location = 1}, {neck, ankle, elbow}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows(c.Filter), c.Expected) << c.Case;
}

// A therapy group keeps a client record and an incident of its own in the
// West Clinic; the listing counts people, so the group is none of its rows.
TEST_F(MarketingReportsServer, ATherapyGroupIsNoClientOfTheListing)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, DISPLAY_NAME, COUNTRY_ID, LOCATION_ID, DELETED) "
                               "VALUES (3590, 'GP', 'Back Care Group', 'Back Care Group', 2, 1, 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (3590, 1)"));
    // The incident has the division, office and a recent contact date like the others, so the kind
    // of contact is what should keep it out of the rows.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DIVISION_ID, "
                               "SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (3591, 3590, 'Group sessions', date('now', "
                               "'-4 days'), 3500, 1, 1)"));
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ClientListing"), ListingNames, ListingArgs({})));
    QStringList incidents;
    for (ds->First(); !ds->Eof(); ds->Next())
        incidents << ds->FieldByName(QStringLiteral("INCIDENT_DESCRIPTION"))->AsString();
    // The whole list is compared, so the test fails both if the group appears and if leaving it
    // out drops a real client.
    EXPECT_EQ(incidents, (QStringList{"Neck strain", "Ankle sprain", "Tennis elbow"}));
}

// "Only show contact": the type's code and its place in the options list
// say how the contact is linked; family and incident physician share "DR",
// employer and other contact "XX". Dr. Patel is Moreau's family physician
// and Tran's incident physician; Prairie Logistics employs Moreau and
// referred Tran.
TEST_F(MarketingReportsServer, EachContactTypeOfTheListingFollowsItsOwnLink)
{
    // Doctor 201 and company 211 are each linked to both clients, but through different columns. A
    // query that looked at the id and ignored the kind of link would return the wrong client.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET FAMILY_DOCTORID = 201, EMPLOYERSCHOOL_CONTACTID = 211 WHERE ID = 3501"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = 201, REFERRALSOURCE_ID = 211 WHERE ID = 3513"));
    const auto clients = [&](const char *AType, int AContact) {
        TListing filter;
        filter.ContactType = QLatin1String(AType);
        filter.Contact = AContact;
        std::unique_ptr<TDataSet> ds(
            Client->OpenQuery(Report, QStringLiteral("ClientListing"), ListingNames, ListingArgs(filter)));
        QStringList out;
        // A client with several incidents has several rows, so repeated names are skipped and each
        // case can simply state who is found.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (!out.contains(ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString()))
                out << ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString();
        return out;
    };
    const QString moreau = QStringLiteral("Moreau, Lucie"), tran = QStringLiteral("Tran, Bao");
    // "DR0" and "DR1" differ in the digit alone and find different clients, as do "XX2" and "XX4".
    // The lower-case "dr1" must work like "DR1".
    const struct
    {
        const char *Type;
        int Contact;
        QStringList Expected;
    } cases[] = {{"DR0", 201, {moreau}}, {"DR1", 201, {tran}}, {"XX2", 211, {moreau}},
                 {"XX4", 211, {tran}},   {"AJ3", 211, {}},     {"dr1", 201, {tran}}};
    for (const auto &c : cases)
        EXPECT_EQ(clients(c.Type, c.Contact), c.Expected) << c.Type;
    EXPECT_ANY_THROW(clients("DR", 201)) << "a code without its place names no link";
}

TEST_F(MarketingReportsServer, ClientListingSummariesAndExport)
{
    const auto open = [&](const char *AFunc, const QStringList &ADropped, const QVariantMap &AExtra) {
        return OpenListing(AFunc, ADropped, AExtra);
    };
    // Neither the summaries nor the export accept these five switches, so each call drops them
    // along with the further options its own query lacks.
    const QStringList includes{"IncludeDiag", "IncludePayor", "IncludeAppt", "IncludePhysician", "IncludeEmp"};
    auto gender = open("ClientListingSummaryByGender", includes + QStringList{"IncludeReferralSource"},
                       {{"ShowGenderAgeAnalysis", "Y"}});
    QStringList genders;
    for (gender->First(); !gender->Eof(); gender->Next()) {
        int clients = 0;
        // Adding up the eight age bands gives the clients of that gender whatever band they are
        // in, so the result does not change as the demo clients get older.
        for (int band = 0; band < 8; ++band)
            clients += gender->FieldByName(QStringLiteral("AGE%1").arg(band))->AsInteger();
        genders << gender->FieldByName(QStringLiteral("GENDER"))->AsString() + u'=' + QString::number(clients);
    }
    EXPECT_EQ(genders, (QStringList{"F=1", "M=1"}));
    // With the analysis switched off the query still succeeds and returns no rows, which is
    // different from being refused.
    EXPECT_EQ(open("ClientListingSummaryByGender", includes + QStringList{"IncludeReferralSource"},
                   {{"ShowGenderAgeAnalysis", "N"}})
                  ->RecordCount(),
              0);
    auto postal = open("ClientListingSummaryByPostal", includes + QStringList{"IncludeReferralSource"}, {});
    ASSERT_EQ(postal->RecordCount(), 1);
    EXPECT_EQ(postal->FieldByName(QStringLiteral("TOTAL_CLIENTS"))->AsInteger(), 2);
    auto exp = open("ClientListingExp", includes + QStringList{"PostalDigits"}, {});
    QStringList names;
    for (exp->First(); !exp->Eof(); exp->Next())
        names << exp->FieldByName(QStringLiteral("LAST_NAME"))->AsString() + u'/' +
                     exp->FieldByName(QStringLiteral("PAYOR_NAME1"))->AsString();
    // One row for each incident, not for each client: Moreau's neck strain has no payor and her
    // ankle sprain has the insurer, so the text after the slash tells them apart.
    EXPECT_EQ(names, (QStringList{"Moreau/", "Moreau/Orchard Benefit Trust", "Tran/"}));
    // Here the five include switches are left in the call, and the export refuses parameters it
    // does not declare.
    EXPECT_ANY_THROW(open("ClientListingExp", {"PostalDigits"}, {})) << "the export takes no payor switch";
}

// The export has no switches: every column it declares comes filled from
// the client's record and latest incident (Moreau's ankle sprain, her
// insurer first and a second payor after it).
TEST_F(MarketingReportsServer, TheClientListingExportFillsEveryColumnOfTheRecord)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, COUNTRY_ID, DELETED) VALUES "
                               "(3595, 'PA', 'Second Mutual', 'Second Mutual', 2, 'N'), (3596, 'XX', 'Prairie Logistics', "
                               "'Prairie Logistics', 2, 'N'), (3597, 'TL', 'Riverside Pool', 'Riverside Pool', 2, 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME, COUNTRY_ID, "
                               "DELETED) VALUES (3598, 'GU', 'Anne', 'Moreau', 'Moreau, Anne', 2, 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT_GUARDIAN (ID, CLIENT_ID) VALUES (3598, 3501)"));
    Server.Exec(QStringLiteral("UPDATE CLIENT SET EMPLOYERSCHOOL_CONTACTID = 3596 WHERE ID = 3501"));
    // Ordinal 9 places this payor behind the insurer already on the incident, which is why the
    // checks expect it in the columns ending in 2.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE, "
                               "DELETED) VALUES (3599, 3511, 3501, 3595, 9, 100, 'N')"));
    // Each payor has its own set of numbers, P1 to C1 and P2 to C2, so a claim matched to the
    // wrong payor shows up in the checks.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, GROUP_NUMBER, "
                               "ID_NUMBER, CLAIM_NUMBER) VALUES (3511, 3520, 'P1', 'G1', 'I1', 'C1'), (3511, 3595, 'P2', "
                               "'G2', 'I2', 'C2')"));
    Server.Exec(QStringLiteral("INSERT INTO INJURY (ID, CODE, DESCRIPTION) VALUES (3591, 'S93', 'Sprain')"));
    Server.Exec(QStringLiteral("INSERT INTO BODYPART (ID, CODE, DESCRIPTION) VALUES (3592, 'ANK', 'Ankle')"));
    // The incident's diagnosis refers to the injury and the body part by id, so the export has to
    // follow both links to reach the codes S93 and ANK.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, INJURY_ID, BODYPART_ID, ORDINAL, DELETED) "
                               "VALUES (3593, 3511, 3591, 3592, 1, 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO DISCHARGE_CATEGORY (ID, DESCRIPTION) VALUES (3594, 'Goals met')"));
    Server.Exec(QStringLiteral("INSERT INTO FUNCTIONALITY_LEVEL (ID, DESCRIPTION) VALUES (3590, 'Independent')"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_CATEGORYID = 3594, TREATMENTLOCATION_ID = 3597, "
                               "FUNCTIONALITYLEVEL_ID = 3590 WHERE ID = 3511"));
    const std::unique_ptr<TDataSet> exp = OpenListing(
        "ClientListingExp", {"IncludeDiag", "IncludePayor", "IncludeAppt", "IncludePhysician", "IncludeEmp", "PostalDigits"});
    bool found = false;
    for (exp->First(); !exp->Eof() && !found; exp->Next()) {
        // Moreau also has a row for the incident without a payor; the records inserted above
        // belong to incident 3511, whose row is recognised by its first payor.
        if (exp->FieldByName(QStringLiteral("PAYOR_NAME1"))->AsString() != QLatin1String("Orchard Benefit Trust"))
            continue;
        found = true;
        const std::pair<const char *, const char *> expected[] = {
            {"EMPLOYER_NAME", "Prairie Logistics"}, {"POLICY_NUMBER1", "P1"}, {"GROUP_NUMBER1", "G1"},
            {"ID_NUMBER1", "I1"}, {"CLAIM_NUMBER1", "C1"}, {"PAYOR_NAME2", "Second Mutual"}, {"POLICY_NUMBER2", "P2"},
            {"GROUP_NUMBER2", "G2"}, {"ID_NUMBER2", "I2"}, {"CLAIM_NUMBER2", "C2"}, {"GUARDIAN_FIRSTNAME", "Anne"},
            {"GUARDIAN_LASTNAME", "Moreau"}, {"INJURY_CODE", "S93"}, {"BODYPART_CODE", "ANK"},
            {"DISCHARGE_STATUS", "Goals met"}, {"TREATMENT_LOCATION", "Riverside Pool"}, {"FUNC_LEVEL", "Independent"}};
        for (const auto &[field, value] : expected)
            EXPECT_EQ(exp->FieldByName(QLatin1String(field))->AsString(), QLatin1String(value)) << field;
    }
    // Without this the test would pass when no row matched, because the checks inside the loop
    // would never run.
    EXPECT_TRUE(found) << "Moreau's row with her insurer";
}

// The export's remaining amount needs the used amount whether the financial
// data is shown or not; run by a user holding the funding report's right alone.
TEST_F(MarketingReportsServer, TheFundingExportAnswersTheUsedAmountWithoutTheFinancialData)
{
    // Setting User inside the sign-in keeps the UserID in Values() equal to the user who is signed
    // in, and 30130 is the action those values name.
    ASSERT_NO_FATAL_FAILURE(User = SignInHolding(QStringLiteral("funding"), {30130}));
    for (const char *financials : {"Y", "N"}) {
        QVariantList values = Values({});
        // The position is looked up by name, so this keeps working if the export's parameters are
        // reordered.
        values[FundingExpNames.indexOf(QStringLiteral("ShowFinancials"))] = QLatin1String(financials);
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("FundingExp"), FundingExpNames, values));
        ASSERT_TRUE(ds);
        ASSERT_EQ(ds->RecordCount(), 1) << financials;
        EXPECT_EQ(ds->FieldByName(QStringLiteral("TOTAL_AMOUNT"))->AsCurrency(), Currency(900)) << financials;
        // The export differs here from the "Funding" query, where the used amount is null with the
        // switch off. It must be 337.50 in both passes, or 900 less the used amount could not be
        // worked out.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("COST_AMOUNT"))->AsCurrency(), Currency::Parse(QStringLiteral("337.50")))
            << financials;
    }
}
