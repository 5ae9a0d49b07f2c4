// The billing-rule engine: one table of splits, each row a set of parties, a
// charge and what every party must end up with.
#include "BillingFixture.h"
#include "KalmoraBillingRules.h"
#include "StringList.h"

#include <gtest/gtest.h>

namespace {

// Checks how a charge is divided between a client and the payors. The tests build a rule table,
// let CreateBillingRules read it for a country, call Apply for a date and compare what the entries
// hold afterwards. Entries are charged in row order, each taking its percentage of what the
// earlier ones left. Modify divides the charge again around one amount set by hand, so that amount
// must be written to the entry first. Further tests cover flags, limits, rounding and the choice
// of the active rule. Coverage dates are set around this fixed day, so results do not depend on
// the clock.
const QDate Day(2025, 3, 10);

// One entry's results as "Charge|Charge4|Visits|Units|Deductible|CoPay".
QString Shares(const TKalmoraBillingRuleEntry &e)
{
    // Amounts print without trailing zeros, so expected strings need the short form, "73.6" and
    // not "73.60". For example, "72|72|1|1|10|0" is a charge of 72 in both precisions, one visit,
    // one unit, a deductible of 10 and no co-pay.
    return QStringList{e.Charge.ToString(), e.Charge4.ToString(), QString::number(e.Visits), e.Units.ToString(),
                       e.ClientDeductible.ToString(), e.ClientCoPay.ToString()}
        .join(QLatin1Char('|'));
}

// The strings follow the order of the entries, so comparing the lists also checks how many entries
// there are and where each one stands. An empty set gives an empty list.
QStringList AllShares(const TKalmoraBillingRules &rules)
{
    QStringList out;
    for (int i = 0; i < rules.RuleCount(); ++i)
        out << Shares(*rules.GetRules(i));
    return out;
}

// Copied into a QStringList so that one comparison covers the text, order and number of the
// warnings.
QStringList Lines(const TStringList &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l[i];
    return out;
}

// SplitCases fills these fields by position, so their order is part of the table's format. A case
// that stops after Shares expects no warnings and runs under country 2, the United States.
struct TSplitCase
{
    const char *Name;
    std::vector<TRuleRow> Rows;
    // The charge in cents and with four decimals, divided separately. At 50 percent 0.13 gives
    // 0.065, which rounds to 0.06 and leaves 0.07 for the client, while 0.1250 splits evenly into
    // 0.0625 and 0.0625.
    Currency Charge, Charge4;
    int Visits = 1;
    Currency Units = Currency(1);
    // The value Apply must return. False is expected when R1 halts the split at a total limit with
    // an entry still to come, and for an empty set with nothing to charge.
    bool Result = true;
    QStringList Shares;
    QStringList Warnings = {};
    int Country = 2;
};

// Two payors show how a deductible and a co-pay differ. With a deductible of 20 the first payor
// takes 80 percent of 80, which is 64, and the second, at 100 percent, takes all of the remaining
// 36. With a co-pay of 10 the first takes 72 and the second 18, while the 10 stays with the
// client.
std::vector<TSplitCase> SplitCases()
{
    // At 100 percent and without limits this row takes whatever is left, which is why it stands
    // last.
    const TRuleRow client;
    const Currency hundred(100);
    // In the plain case the payor takes 80 and the client all of the remaining 20. The visit and
    // the unit go to the payor alone, so that they are not counted twice.
    return {
        {"payor 80 and client", {Payor(), client}, hundred, hundred, 1, Currency(1), true,
         {"80|80|1|1|0|0", "20|20|0|0|0|0"}},
        {"deductible goes to the client entry",
         {With(Payor(), [](TRuleRow &r) { r.Deductible = Currency(20); }), client}, hundred, hundred, 1, Currency(1),
         true, {"64|64|1|1|20|0", "36|36|0|0|0|0"}},
        {"deductible partly used", {With(Payor(), [](TRuleRow &r) {
                                         // Of the 50, 40 is already used, so 10 is taken. It comes
                                         // off before the percentage: 80 percent of 90 is 72, and
                                         // the client's 28 includes the 10.
                                         r.Deductible = Currency(50);
                                         r.UsedDeductible = Currency(40);
                                     }),
                                     client},
         hundred, hundred, 1, Currency(1), true, {"72|72|1|1|10|0", "28|28|0|0|0|0"}},
        {"deductible capped by max deductible", {With(Payor(), [](TRuleRow &r) {
                                                     // The cap of 5 wins over the deductible of 20: 80
                                                     // percent of 95 is 76, leaving 24.
                                                     r.Deductible = Currency(20);
                                                     r.MaxDeductible = Currency(5);
                                                 }),
                                                 client},
         hundred, hundred, 1, Currency(1), true, {"76|76|1|1|5|0", "24|24|0|0|0|0"}},
        {"deductible limited by the client's own total", {With(Payor(), [](TRuleRow &r) { r.Deductible = Currency(20); }),
                                                          With(client, [](TRuleRow &r) {
                                                              // The client's own total has 300 - 292 = 8 left, so
                                                              // only 8 of the deductible of 20 is taken. The payor
                                                              // pays 80 percent of 92, which is 73.6, and the
                                                              // client still receives the remaining 26.4, with a
                                                              // warning.
                                                              r.Total = Currency(300);
                                                              r.UsedAmount = Currency(292);
                                                          })},
         hundred, hundred, 1, Currency(1), true, {"73.6|73.6|1|1|8|0", "26.4|26.4|0|0|0|0"},
         {"The Client coverage total amount ($300.00) has been exceeded."}},
        {"max deductible 0 takes none and the co-pay applies", {With(Payor(), [](TRuleRow &r) {
                                                                   // The zero cap removes the deductible, and because
                                                                   // none is taken the co-pay of 10 comes into play: 80
                                                                   // percent of 90 is 72.
                                                                   r.Deductible = Currency(20);
                                                                   r.Copay = Currency(10);
                                                                   r.MaxDeductible = Currency(0);
                                                               }),
                                                               client},
         hundred, hundred, 1, Currency(1), true, {"72|72|1|1|0|10", "28|28|0|0|0|0"}},
        {"deductible before co-pay", {With(Payor(), [](TRuleRow &r) {
                                          // Once a deductible has been taken, no co-pay is added
                                          // for the same charge: the payor takes 80 percent of 80
                                          // and its co-pay stays 0.
                                          r.Deductible = Currency(20);
                                          r.Copay = Currency(10);
                                      }),
                                      client},
         hundred, hundred, 1, Currency(1), true, {"64|64|1|1|20|0", "36|36|0|0|0|0"}},
        {"co-pay already taken today", {With(Payor(), [](TRuleRow &r) {
                                            // The co-pay is owed once a day. The 10 taken earlier
                                            // covers it, so the plain 80 and 20 come out.
                                            r.Copay = Currency(10);
                                            r.CopayToDate = Currency(10);
                                        }),
                                        client},
         hundred, hundred, 1, Currency(1), true, {"80|80|1|1|0|0", "20|20|0|0|0|0"}},
        {"co-pay with a payor paying all", {With(Payor(10, Currency(100)), [](TRuleRow &r) { r.Copay = Currency(15); }),
                                            client},
         hundred, hundred, 1, Currency(1), true, {"85|85|1|1|0|15", "15|15|0|0|0|0"}},
        {"two payors and a deductible bill it once", {With(Payor(), [](TRuleRow &r) { r.Deductible = Currency(20); }),
                                                      Payor(11, hundred), client},
         hundred, hundred, 1, Currency(1), true, {"64|64|1|1|20|0", "36|36|0|0|0|0", "0|0|0|0|0|0"}},
        {"two payors and a co-pay", {With(Payor(), [](TRuleRow &r) { r.Copay = Currency(10); }), Payor(11, hundred), client},
         hundred, hundred, 1, Currency(1), true, {"72|72|1|1|0|10", "18|18|0|0|0|0", "10|10|0|0|0|0"}},
        {"cents half to even, four decimals kept (0.125)", {Payor(10, C("12.5")), client}, Currency(1), Currency(1), 1,
         Currency(1), true, {"0.12|0.125|1|1|0|0", "0.88|0.875|0|0|0|0"}},
        {"cents half to even, four decimals kept (0.375)", {Payor(10, C("37.5")), client}, Currency(1), Currency(1), 1,
         Currency(1), true, {"0.38|0.375|1|1|0|0", "0.62|0.625|0|0|0|0"}},
        {"four-decimal charge", {Payor(10, Currency(50)), client}, C("0.13"), C("0.1250"), 1, Currency(1), true,
         {"0.06|0.0625|1|1|0|0", "0.07|0.0625|0|0|0|0"}},
        {"not effective yet under R2 still charges", {With(Payor(), [](TRuleRow &r) {
                                                         // Coverage starts three weeks after the test's day,
                                                         // yet R2 charges the payor as usual, and the warning
                                                         // is the only effect.
                                                         r.From = QDate(2025, 4, 1);
                                                         r.Action = QStringLiteral("R2");
                                                     }),
                                                     client},
         hundred, hundred, 1, Currency(1), true, {"80|80|1|1|0|0", "20|20|0|0|0|0"},
         {"The Payor10 coverage is not effective yet (4/1/2025)"}},
        {"not effective yet under R0: the next entry takes all", {With(Payor(), [](TRuleRow &r) { r.From = QDate(2025, 4, 1); }),
                                                                  client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"},
         {"The Payor10 coverage is not effective yet (4/1/2025)"}},
        {"expired without warning", {With(Payor(), [](TRuleRow &r) {
                                         // Coverage ended the day before the test's day. With the
                                         // warning flag off the payor is passed over silently, and
                                         // the client takes the charge together with the visit and
                                         // the unit.
                                         r.To = QDate(2025, 3, 9);
                                         r.Warning = QStringLiteral("N");
                                     }),
                                     client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"}},
        {"total amount R0: 50 and the rest to the next", {With(Payor(), [](TRuleRow &r) {
                                                             // The total has 500 - 450 = 50 left, less than the
                                                             // 80 its percentage would give. R0 lets the payor
                                                             // take the 50 and passes the other 50 on.
                                                             r.Total = Currency(500);
                                                             r.UsedAmount = Currency(450);
                                                         }),
                                                         client},
         hundred, hundred, 1, Currency(1), true, {"50|50|1|1|0|0", "50|50|0|0|0|0"},
         {"The Payor10 coverage total amount ($500.00) has been exceeded."}},
        {"total amount R1: 50 and no further charges", {With(Payor(), [](TRuleRow &r) {
                                                           // The payor takes the same 50 as under R0, but R1
                                                           // ends the split there. The client stays at 0, half
                                                           // of the charge is assigned to nobody, and Apply
                                                           // returns false.
                                                           r.Total = Currency(500);
                                                           r.UsedAmount = Currency(450);
                                                           r.Action = QStringLiteral("R1");
                                                       }),
                                                       client},
         hundred, hundred, 1, Currency(1), false, {"50|50|1|1|0|0", "0|0|0|0|0|0"},
         {"The Payor10 coverage total amount ($500.00) has been exceeded.", "Payor10: No further charges."}},
        {"total amount R2: charged regardless", {With(Payor(), [](TRuleRow &r) {
                                                    // R2 does not hold the payor to the 50 left; it
                                                    // takes its full 80 and only the warning tells of
                                                    // the limit.
                                                    r.Total = Currency(500);
                                                    r.UsedAmount = Currency(450);
                                                    r.Action = QStringLiteral("R2");
                                                }),
                                                client},
         hundred, hundred, 1, Currency(1), true, {"80|80|1|1|0|0", "20|20|0|0|0|0"},
         {"The Payor10 coverage total amount ($500.00) has been exceeded."}},
        {"total amount used up under R1 stops", {With(Payor(), [](TRuleRow &r) {
                                                    // With nothing left, R1 stops at the first entry.
                                                    // Switching the row's warnings off drops the
                                                    // coverage message, but the notice about no further
                                                    // charges is still given.
                                                    r.Total = Currency(500);
                                                    r.UsedAmount = Currency(500);
                                                    r.Action = QStringLiteral("R1");
                                                    r.Warning = QStringLiteral("N");
                                                }),
                                                client},
         hundred, hundred, 1, Currency(1), false, {"0|0|0|0|0|0", "0|0|0|0|0|0"}, {"Payor10: No further charges."}},
        {"client alone, used up under R1: nothing, no refusal", {With(client, [](TRuleRow &r) {
                                                                    // No other entry follows the client here, so R1 has
                                                                    // nothing to halt and Apply succeeds although
                                                                    // nothing is charged.
                                                                    r.Total = Currency(500);
                                                                    r.UsedAmount = Currency(500);
                                                                    r.Action = QStringLiteral("R1");
                                                                    r.Warning = QStringLiteral("N");
                                                                })},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0"}},
        {"client alone with 50 left under R1", {With(client, [](TRuleRow &r) {
                                                   // Only 50 of the 100 fits under the total and there
                                                   // is no other party to take the rest. Cases like
                                                   // this are why the sum check in the test leaves out
                                                   // sets with a single entry.
                                                   r.Total = Currency(500);
                                                   r.UsedAmount = Currency(450);
                                                   r.Action = QStringLiteral("R1");
                                                })},
         hundred, hundred, 1, Currency(1), true, {"50|50|1|1|0|0"},
         {"The Client coverage total amount ($500.00) has been exceeded."}},
        {"daily limit R0", {With(Payor(), [](TRuleRow &r) {
                               // The day has 100 - 40 = 60 left, less than the payor's 80, so the
                               // client's share grows from 20 to 40.
                               r.PerDay = Currency(100);
                               r.UsedToDate = Currency(40);
                           }),
                           client},
         hundred, hundred, 1, Currency(1), true, {"60|60|1|1|0|0", "40|40|0|0|0|0"},
         {"A new charge for Payor10, once saved, will exceed the daily limit of $100.00."}},
        {"visits used up under R1 do not stop", {With(Payor(), [](TRuleRow &r) {
                                                    // R1 halts the split for a total amount, but not for
                                                    // visits. The payor is passed over and the client
                                                    // takes the charge and the visit.
                                                    r.Visits = 10;
                                                    r.UsedVisits = 10;
                                                    r.Action = QStringLiteral("R1");
                                                }),
                                                client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"},
         {"The Payor10 coverage total visits (10) has been exceeded."}},
        {"units limit, United States prints whole units", {With(Payor(), [](TRuleRow &r) {
                                                              // Half a unit is left and one is needed. The payor
                                                              // is passed over as a whole instead of taking a
                                                              // part, and under country 2 the limit of 2.5 is
                                                              // printed as "2".
                                                              r.Units = C("2.5");
                                                              r.UsedUnits = Currency(2);
                                                          }),
                                                          client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"},
         {"The Payor10 coverage total units (2) has been exceeded."}},
        {"units limit, Canada prints two decimals", {With(Payor(), [](TRuleRow &r) {
                                                        // The same limits and shares under country 1, the
                                                        // last value of the case, where the limit is printed
                                                        // as 2.50.
                                                        r.Units = C("2.5");
                                                        r.UsedUnits = Currency(2);
                                                    }),
                                                    client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"},
         {"The Payor10 coverage total units (2.50) has been exceeded."}, 1},
        {"units per day trims the units, the rest to the client", {With(Payor(), [](TRuleRow &r) {
                                                                      // Unlike the limit on total units, the daily one
                                                                      // trims: 3 - 2 leaves one of the two units for the
                                                                      // payor. Its charge is not reduced, so it keeps 80,
                                                                      // and the client's 20 comes with the other unit but
                                                                      // no visit.
                                                                      r.UnitPerDay = Currency(3);
                                                                      r.UnitsToDate = Currency(2);
                                                                  }),
                                                                  client},
         hundred, hundred, 1, Currency(2), true, {"80|80|1|1|0|0", "20|20|0|1|0|0"},
         {"The Payor10 coverage units per day (3) has been exceeded."}},
        {"units per day used up", {With(Payor(), [](TRuleRow &r) {
                                      // No daily units remain, so there is nothing to trim to and
                                      // the payor is passed over like one with its total units
                                      // used up.
                                      r.UnitPerDay = C("2.5");
                                      r.UnitsToDate = C("2.5");
                                  }),
                                  client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"},
         {"The Payor10 coverage units per day (2.50) has been exceeded."}, 1},
        {"predictive amount sets the client's part", {With(Payor(), [](TRuleRow &r) {
                                                         // The client's part is worked out from the
                                                         // predictive amount: the 20 percent not covered,
                                                         // taken of 50, is 10. The payor takes the rest of
                                                         // the real charge, 90 instead of 80.
                                                         r.UsePredictive = QStringLiteral("Y");
                                                         r.Predictive = Currency(50);
                                                         r.Predictive4 = Currency(50);
                                                     }),
                                                     client},
         hundred, hundred, 1, Currency(1), true, {"90|90|1|1|0|0", "10|10|0|0|0|0"}},
        {"client-only payor takes nothing", {With(Payor(), [](TRuleRow &r) { r.ClientOnly = QStringLiteral("Y"); }), client},
         hundred, hundred, 1, Currency(1), true, {"0|0|0|0|0|0", "100|100|1|1|0|0"}},
        {"no client entry: the leftover goes to the first", {Payor(10, Currency(50)), Payor(11, Currency(20))}, hundred,
         hundred, 1, Currency(1), true, {"90|90|1|1|0|0", "10|10|0|0|0|0"}},
        {"deductible larger than the charge takes the whole charge",
         {With(Payor(), [](TRuleRow &r) { r.Deductible = Currency(150); }), client}, hundred, hundred, 1, Currency(1),
         true, {"0|0|1|1|100|0", "100|100|0|0|0|0"}},
        {"deductible: only what is left of it", {With(Payor(), [](TRuleRow &r) {
                                                           // Of the deductible 500 - 420 = 80 is left. The
                                                           // payor takes 80 percent of the other 20, which is
                                                           // 16, and the client gets 84. A deductible above the
                                                           // charge is cut to it, as in the case before, where
                                                           // 150 becomes 100.
                                                           r.Deductible = Currency(500);
                                                           r.UsedDeductible = Currency(420);
                                                       }),
                                                       client},
         hundred, hundred, 1, Currency(1), true, {"16|16|1|1|80|0", "84|84|0|0|0|0"}},
        {"co-pay larger than the charge", {With(Payor(), [](TRuleRow &r) {
                                              // After the 5 taken today 25 is left, more than the
                                              // charge of 20, so the co-pay is recorded as 20. The
                                              // payor's share falls to 0 but it keeps the visit
                                              // and the unit.
                                              r.Copay = Currency(30);
                                              r.CopayToDate = Currency(5);
                                          }),
                                          client},
         Currency(20), Currency(20), 1, Currency(1), true, {"0|0|1|1|0|20", "20|20|0|0|0|0"}},
        {"co-pay larger than what the deductible left", {With(Payor(), [](TRuleRow &r) {
                                                            // The deductible is used up, so it takes nothing and
                                                            // leaves the whole 100 to the co-pay, which is cut
                                                            // from 150 to 100.
                                                            r.Deductible = Currency(500);
                                                            r.UsedDeductible = Currency(500);
                                                            r.Copay = Currency(150);
                                                        }),
                                                        client},
         hundred, hundred, 1, Currency(1), true, {"0|0|1|1|0|100", "100|100|0|0|0|0"}},
        {"zero charge", {With(Payor(), [](TRuleRow &r) {
                            // Without a charge there is nothing to take a deductible or co-pay
                            // from, so both stay 0. The first entry still receives the visit and
                            // the unit.
                            r.Deductible = Currency(20);
                            r.Copay = Currency(10);
                        }),
                        client},
         Currency(), Currency(), 1, Currency(1), true, {"0|0|1|1|0|0", "0|0|0|0|0|0"}},
        {"empty set, non-zero charge", {}, hundred, hundred, 1, Currency(1), true, {}},
        {"empty set, nothing at all", {}, Currency(), Currency(), 0, Currency(), false, {}},
    };
}

class BillingSplit : public ::testing::TestWithParam<TSplitCase>
{
};

TEST_P(BillingSplit, Apply)
{
    const TSplitCase &k = GetParam();
    auto rows = RuleRows(k.Rows);
    auto rules = CreateBillingRules(k.Country, rows.get());
    ASSERT_TRUE(rules);
    TStringList warnings;
    // Apply has to empty the list it is given; if it only appended, this line would turn up in the
    // comparison below.
    warnings.Add(QStringLiteral("stale"));
    EXPECT_EQ(rules->Apply(Day, k.Charge, k.Charge4, k.Visits, k.Units, &warnings), k.Result);
    EXPECT_EQ(AllShares(*rules), k.Shares);
    EXPECT_EQ(Lines(warnings), k.Warnings);
    // Whenever the split succeeds, the chargeable shares make up the charge.
    if (k.Result && rules->RuleCount() > 1) {
        // Both precisions are summed, since each is rounded on its own and must still add up: 0.12
        // + 0.88 and 0.125 + 0.875 both give 1.
        Currency sum, sum4;
        for (int i = 0; i < rules->RuleCount(); ++i)
            if (rules->GetRules(i)->IsChargeable(k.Charge)) {
                sum += rules->GetRules(i)->Charge;
                sum4 += rules->GetRules(i)->Charge4;
            }
        EXPECT_EQ(sum, k.Charge);
        EXPECT_EQ(sum4, k.Charge4);
    }
    // A second split starts from scratch and gives the same.
    rules->Apply(Day, k.Charge, k.Charge4, k.Visits, k.Units, nullptr);
    // Deductibles, visits or units carried over from the first run would show here. The second run
    // also proves that the warnings list may be null.
    EXPECT_EQ(AllShares(*rules), k.Shares);
}

INSTANTIATE_TEST_SUITE_P(Engine, BillingSplit, ::testing::ValuesIn(SplitCases()),
                         [](const ::testing::TestParamInfo<TSplitCase> &i) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and needs them to be unique, so two cases must not differ in
                             // punctuation alone. "(0.125)" becomes "_0_125_".
                             QString n = QString::fromLatin1(i.param.Name);
                             for (QChar &c : n)
                                 if (!c.isLetterOrNumber())
                                     c = QLatin1Char('_');
                             return n.toStdString();
                         });

TEST(BillingRules, FactoryByCountryAndRowOrder)
{
    auto rows = RuleRows({Payor(10), Payor(11), TRuleRow{}});
    // A country without rules gives null instead of throwing, and the table stays readable: the
    // next call uses the same one.
    EXPECT_EQ(CreateBillingRules(3, rows.get()), nullptr);
    auto ca = CreateBillingRules(1, rows.get());
    ASSERT_TRUE(ca);
    EXPECT_FALSE(rows->Active()); // closed once read
    EXPECT_EQ(ca->CountryID(), 1);
    EXPECT_NE(dynamic_cast<TKalmoraCanadianBillingRuleEntry *>(ca->GetRules(0)), nullptr);

    // Reading closed the first table, so the second country needs a new one.
    rows = RuleRows({Payor(10), Payor(11), TRuleRow{}});
    auto us = CreateBillingRules(2, rows.get());
    ASSERT_TRUE(us);
    EXPECT_EQ(us->CountryID(), 2);
    EXPECT_NE(dynamic_cast<TKalmoraUSABillingRuleEntry *>(us->GetRules(0)), nullptr);
    // An ASSERT, because the lines below dereference entries and would crash on a shorter set.
    ASSERT_EQ(us->RuleCount(), 3);
    EXPECT_EQ(us->GetRules(1)->PartyID, 11);
    EXPECT_EQ(us->GetRules(1)->Order(), 1);
    // An index past either end gives null, so callers can probe without checking the count first.
    EXPECT_EQ(us->GetRules(3), nullptr);
    EXPECT_EQ(us->GetRules(-1), nullptr);
    // The third row is the one whose party id equals its client id, both being 1.
    EXPECT_EQ(us->PatientRuleEntry(), us->GetRules(2));
    EXPECT_EQ(us->Order(nullptr), -1);
    EXPECT_DOUBLE_EQ(us->GetRules(0)->Rule().Percentage.ToDouble(), 80.0);
    EXPECT_EQ(us->GetRules(0)->MaxDeductible, Currency(-1));
}

TEST(BillingRules, FlagsReadYOrTInEitherCase)
{
    // All six rows share one party id and still give six entries, so equal ids are not merged.
    // "yes" is longer than its one-character column and still counts as true, while an empty or
    // unknown text counts as false.
    std::vector<TRuleRow> rows;
    for (const char *flag : {"Y", "t", "yes", "N", "", "x"})
        rows.push_back(With(TRuleRow{}, [flag](TRuleRow &r) { r.Always = QString::fromLatin1(flag); }));
    auto t = RuleRows(rows);
    auto rules = CreateBillingRules(2, t.get());
    std::vector<bool> got;
    for (int i = 0; i < rules->RuleCount(); ++i)
        got.push_back(rules->GetRules(i)->AlwaysCharge);
    EXPECT_EQ(got, (std::vector<bool>{true, true, true, false, false, false}));
}

TEST(BillingRules, MissingColumnMakesNoSet)
{
    // Only the two id columns exist, and the single record makes sure that there is a row to read.
    // Creation must throw instead of filling in defaults; the type of the exception is left open.
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("CLIENT_ID", ftInteger);
    t->FieldDefs().Add("PARTY_ID", ftInteger);
    t->CreateDataSet();
    t->AppendRecord({1, 1});
    EXPECT_ANY_THROW(CreateBillingRules(2, t.get()));
}

TEST(BillingRules, ZeroChargeChargesFirstEntryAndAlwaysChargeDuringApplyOnly)
{
    const TRuleRow client;
    // The four rows tell the reasons apart: the first counts because of its place, the second
    // because of its flag, and the last two have neither.
    auto t = RuleRows({Payor(10), With(Payor(11), [](TRuleRow &r) { r.Always = QStringLiteral("Y"); }), Payor(12),
                       client});
    auto rules = CreateBillingRules(2, t.get());
    EXPECT_TRUE(rules->Apply(Day, Currency(), Currency(), 0, Currency(), nullptr));
    std::vector<bool> chargeable;
    for (int i = 0; i < rules->RuleCount(); ++i)
        chargeable.push_back(rules->GetRules(i)->IsChargeable(Currency()));
    EXPECT_EQ(chargeable, (std::vector<bool>{true, true, false, false}));

    // During a hand edit the always-charge flag no longer counts.
    rules->GetRules(0)->Charge = Currency();
    // The first argument is the id of the party whose charge was edited, not its index. After this
    // call the flagged entry drops out, while the first one still counts for a zero charge.
    rules->Modify(10, Day, Currency(), Currency(), 0, Currency(), nullptr);
    EXPECT_FALSE(rules->GetRules(1)->IsChargeable(Currency()));
    EXPECT_TRUE(rules->GetRules(0)->IsChargeable(Currency()));
}

TEST(BillingRules, ModifyResplitsTheOthers)
{
    const TRuleRow client;
    auto t = RuleRows({With(Payor(10), [](TRuleRow &r) { r.Deductible = Currency(20); }), client});
    auto rules = CreateBillingRules(2, t.get());
    // The starting point is 64 for the payor and 36 for the client, with a deductible of 20.
    ASSERT_TRUE(rules->Apply(Day, Currency(100), Currency(100), 1, Currency(1), nullptr));
    TKalmoraBillingRuleEntry *payor = rules->GetRules(0);
    // Both precisions are set by hand before the call, because Modify keeps the edited party's
    // amounts as it finds them and gives the others what is left.
    payor->Charge = Currency(90);
    payor->Charge4 = Currency(90);
    TStringList warnings;
    // A charge of 100 less the 90 set by hand leaves 10. The deductible shrinks from 20 to 10 and
    // the client gets those 10, while the visit and the unit stay with the payor.
    EXPECT_TRUE(rules->Modify(10, Day, Currency(100), Currency(100), 1, Currency(1), &warnings));
    // The client's deductible cannot exceed what is left of the charge.
    EXPECT_EQ(AllShares(*rules), (QStringList{"90|90|1|1|10|0", "10|10|0|0|0|0"}));
    EXPECT_EQ(warnings.Count(), 0);

    // A party cleared by hand gives up its visits and units.
    payor->Charge = Currency();
    payor->Charge4 = Currency();
    // With the payor at 0 the client takes the whole 100 and inherits the visit and the unit, and
    // the deductible disappears with the payor's share.
    EXPECT_TRUE(rules->Modify(10, Day, Currency(100), Currency(100), 1, Currency(1), nullptr));
    EXPECT_EQ(AllShares(*rules), (QStringList{"0|0|0|0|0|0", "100|100|1|1|0|0"}));
}

TEST(BillingRules, ModifyOfAnR1PartyEndsWithoutResplit)
{
    const TRuleRow client;
    // The R1 party stands in the middle, so that there is one entry before it and one after it to
    // compare.
    auto t = RuleRows({Payor(10), With(Payor(11), [](TRuleRow &r) { r.Action = QStringLiteral("R1"); }), client});
    auto rules = CreateBillingRules(2, t.get());
    rules->Apply(Day, Currency(100), Currency(100), 1, Currency(1), nullptr);
    rules->GetRules(2)->Charge = Currency(7); // stale, must stay untouched
    rules->GetRules(1)->Charge = Currency(30);
    // True does not mean that the shares add up to the charge here: they end as 0, 30 and 7.
    EXPECT_TRUE(rules->Modify(11, Day, Currency(100), Currency(100), 1, Currency(1), nullptr));
    EXPECT_EQ(rules->GetRules(0)->Charge, Currency()); // met before: cleared
    // Clearing would give 0, so a surviving 7 shows that the entries after the edited party were
    // neither cleared nor recalculated.
    EXPECT_EQ(rules->GetRules(2)->Charge, Currency(7));
}

TEST(BillingRules, NegativePercentageStaysZero)
{
    // The flag keeps the entry chargeable although its share is 0, which separates being charged
    // from having an amount.
    auto t = RuleRows({With(Payor(10, Currency(-5)), [](TRuleRow &r) { r.Always = QStringLiteral("Y"); }), TRuleRow{}});
    auto rules = CreateBillingRules(2, t.get());
    EXPECT_TRUE(rules->Apply(Day, Currency(100), Currency(100), 1, Currency(1), nullptr));
    // The -5 is already read as zero, so it cannot produce a negative share that would push the
    // client above the full charge.
    EXPECT_EQ(rules->GetRules(0)->Rule().Percentage, Currency());
    EXPECT_EQ(rules->GetRules(0)->Charge, Currency());
    EXPECT_TRUE(rules->GetRules(0)->IsChargeable(Currency(100))); // always charge, takes the visit
    // The client, at 100 percent, takes the whole amount because the entry before it took none.
    EXPECT_EQ(rules->GetRules(1)->Charge, Currency(100));
}

TEST(BillingRules, ActiveRule)
{
    struct Case
    {
        const char *Name;
        std::vector<TRuleRow> Rows;
        int Expected; // index, -1 none
    };
    const TRuleRow client;
    const std::vector<Case> cases = {
        {"first with a percentage", {Payor(10), client}, 0},
        {"zero percentage without limits is skipped", {Payor(10, Currency()), client}, 1},
        {"out of dates skipped", {With(Payor(10), [](TRuleRow &r) { r.To = QDate(2025, 1, 1); }), client}, 1},
        {"out of dates but R2", {With(Payor(10), [](TRuleRow &r) {
                                     // R2 overrides the coverage dates here just as it does in
                                     // Apply; the case before has the same end date without R2 and
                                     // goes to the client.
                                     r.To = QDate(2025, 1, 1);
                                     r.Action = QStringLiteral("R2");
                                 }),
                                 client},
         0},
        {"limit with room", {With(Payor(10), [](TRuleRow &r) {
                                 // One of five visits is left, and that is enough for the payor to
                                 // stay the active one.
                                 r.Visits = 5;
                                 r.UsedVisits = 4;
                             }),
                             client},
         0},
        {"limits used up", {With(Payor(10), [](TRuleRow &r) {
                                // Visits and total are both exhausted, and there is no client row
                                // to fall back on, so no rule is active.
                                r.Visits = 5;
                                r.UsedVisits = 5;
                                r.Total = Currency(100);
                                r.UsedAmount = Currency(100);
                            })},
         -1},
    };
    for (const Case &k : cases) {
        // Each case needs its own table, since creating the rules closes it.
        auto t = RuleRows(k.Rows);
        auto rules = CreateBillingRules(2, t.get());
        TKalmoraBillingRuleEntry *active = rules->ActiveRule(Day);
        // The result may be null, so it is tested before its position is read; null is reported as
        // -1.
        EXPECT_EQ(active ? active->Order() : -1, k.Expected) << k.Name;
    }
}

TEST(BillingRules, EffectiveAndLimitAmount)
{
    auto t = RuleRows({With(TRuleRow{}, [](TRuleRow &r) {
        // The numbers give two different rooms: 100 - 70 = 30 under the total and 50 - 25 = 25 for
        // the day.
        r.From = QDate(2025, 3, 1);
        r.To = QDate(2025, 3, 31);
        r.Total = Currency(100);
        r.UsedAmount = Currency(70);
        r.PerDay = Currency(50);
        r.UsedToDate = Currency(25);
    })});
    auto rules = CreateBillingRules(2, t.get());
    const TKalmoraBillingRuleEntry &e = *rules->GetRules(0);
    // Both ends of the coverage count as covered, and the day before and the day after do not.
    EXPECT_TRUE(e.IsEffective(QDate(2025, 3, 1)));
    EXPECT_TRUE(e.IsEffective(QDate(2025, 3, 31)));
    EXPECT_FALSE(e.IsEffective(QDate(2025, 2, 28)));
    EXPECT_FALSE(e.IsEffective(QDate(2025, 4, 1)));
    EXPECT_EQ(e.LimitAmount(Currency(40)), Currency(25)); // the daily room is the smaller
    // An amount below both rooms comes back unchanged.
    EXPECT_EQ(e.LimitAmount(Currency(10)), Currency(10));
    // A negative amount passes through as it is and is not raised to zero.
    EXPECT_EQ(e.LimitAmount(Currency(-3)), Currency(-3));
}

TEST(BillingRules, PercentOfRoundsHalfToEven)
{
    struct Case
    {
        const char *Amount, *Pct;
        int Decimals;
        const char *Expected;
    };
    // Ties go to the even last digit: 0.125 becomes 0.12 and 0.375 becomes 0.38, while at four
    // decimals 0.00005 becomes 0 and 0.00015 becomes 0.0002. A negative amount mirrors the
    // positive one. The last amount, counted in ten-thousandths, is 9223372036854775, above 2 to
    // the 53rd, so working it out in a double could lose the final digit.
    for (const Case &k : {Case{"1", "12.5", 2, "0.12"}, Case{"1", "37.5", 2, "0.38"}, Case{"1", "12.5", 4, "0.125"},
                          Case{"0.0001", "50", 4, "0"}, Case{"0.0003", "50", 4, "0.0002"},
                          Case{"-1", "12.5", 2, "-0.12"}, Case{"922337203685.4775", "100", 4, "922337203685.4775"}})
        EXPECT_EQ(PercentOf(C(k.Amount), C(k.Pct), k.Decimals).ToString(), QString::fromLatin1(k.Expected))
            << k.Amount << " " << k.Pct;
}

TEST(BillingRules, WarningDatesUseTheWorkstationShortDate)
{
    // The workstation shows dates month/day/year without leading zeros.
    struct
    {
        // Each case sets one of the two dates and leaves the other open, so just one kind of
        // message can arise.
        QDate From, To;
        QString Warning;
    } cases[] = {
        {QDate(2025, 4, 1), QDate(), "The Payor10 coverage is not effective yet (4/1/2025)"},
        {QDate(2025, 12, 31), QDate(), "The Payor10 coverage is not effective yet (12/31/2025)"},
        {QDate(), QDate(2025, 3, 9), "The Payor10 coverage was expired (3/9/2025)"},
        {QDate(), QDate(2024, 11, 5), "The Payor10 coverage was expired (11/5/2024)"},
    };
    for (const auto &c : cases) {
        TRuleRow payor = Payor();
        if (c.From.isValid())
            payor.From = c.From;
        if (c.To.isValid())
            payor.To = c.To;
        // The payor keeps the default action R0 and has its warnings on, so it is passed over with
        // a message and the client row takes the charge.
        auto rows = RuleRows({payor, TRuleRow()});
        auto rules = CreateBillingRules(2, rows.get());
        ASSERT_TRUE(rules);
        TStringList warnings;
        rules->Apply(Day, Currency(100), Currency(100), 1, Currency(1), &warnings);
        // The whole list is compared, so an additional message would fail the test as well.
        EXPECT_EQ(Lines(warnings), QStringList{c.Warning}) << c.Warning.toStdString();
    }
}

} // namespace
