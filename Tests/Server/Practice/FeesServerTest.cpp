// The fees area of the development server: the rate of a service (a payor's
// rule before the fee's, priced by its type), the fee list, the rows a
// recurring charge owes, stock moved by adjustments, the charge taxes and the
// commit of a batch.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "TransportSignIn.h"
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "KalmoraGlobals.Errors.h"
#include "LocaleFormat.h"
#include "Variants.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace FeesServerTestLocal {

// Drives the fee services through a signed-in client and checks the outcome with SQL run directly
// on the server, which needs no rights and so works whoever is signed in. Each test starts its own
// in-memory server as admin; tests about rights then add users, grant privileges and sign in
// again, which replaces the client. Three flows recur: pricing a service, saving a set with
// ApplyChange, and posting a service under a batch number that is later committed or deleted. For
// recurring charges a further call moves the charge's last charged date.
const QString Housekeeping = QStringLiteral("SERVICE_HOUSEKEEPING");
const QString Operation = QStringLiteral("SERVICE_OPERATION");

class FeesServer : public ::testing::Test
{
protected:
    // Declared before Client and therefore destroyed after it, so the client goes while its server
    // still exists.
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    // The service registry is installed before the server starts. GoogleTest builds a new fixture
    // for each test, so stock, taxes and batches changed by one test do not reach another.
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        SignIn(QStringLiteral("admin"), QStringLiteral("admin"));
    }

    // Replaces Client. A dataset opened through the former client has to be released before this
    // is called, as the tests below do with reset.
    void SignIn(const QString &AUser, const QString &APassword)
    {
        SignInTransport(Client, Server.Port(), AUser, APassword, 1);
    }

    // Looks the ID up by code, so no test depends on a fixed number. An unknown code gives 0 and
    // does not fail here.
    int FeeID(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }

    // The names and the values are matched by position: the payor is the second parameter here but
    // the last value sent. Incident 301 and package -1 are the same for all callers. The returned
    // set belongs to the caller.
    std::unique_ptr<TDataSet> Rate(int AFee, int APayor, const QVariant &ARate, int ADuration, int AVisits,
                                   int AQuantity, int AUnits)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(
            Operation, QStringLiteral("INCIDENT_RATE"),
            {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Rate"),
             QStringLiteral("Duration"), QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units"),
             QStringLiteral("PayorID")},
            {301, -1, AFee, ARate, ADuration, AVisits, AQuantity, AUnits, APayor}));
    }
};

} // namespace FeesServerTestLocal

using namespace FeesServerTestLocal;

TEST_F(FeesServer, ARatePricesTheCountsByItsTypeAndAPayorsRuleComesFirst)
{
    // Each row fills the count its type is priced by and leaves the others at 0; type 6 uses none
    // of them. For example 97112 takes 3 units to 96, so 32 a unit, while payor 251 pays 60 for 2,
    // so 30 a unit. GRP-VISIT makes 50 of 2 visits at 25. In the second row the rate of 50 given
    // by the caller stands in place of the fee's 97.35.
    const struct
    {
        const char *Code;
        int Payor;
        QVariant Given;
        int Duration, Visits, Quantity, Units;
        Currency Expected;
        int Type;
    } cases[] = {
        {"BRACE-RENT", -1, QVariant(), 0, 0, 0, 0, Currency::Parse(QStringLiteral("97.35")), 6},
        {"BRACE-RENT", 251, QStringLiteral("50"), 0, 0, 0, 0, Currency(50), 6},
        {"97035", -1, QVariant(), 40, 0, 0, 0, Currency::Parse(QStringLiteral("49.33")), 9}, // 18.50 x 40 / 15
        {"97112", -1, QVariant(), 0, 0, 0, 3, Currency(96), 10},
        {"GRP-VISIT", -1, QVariant(), 0, 2, 0, 0, Currency(50), 8},
        {"E0730", -1, QVariant(), 0, 0, 2, 0, Currency::Parse(QStringLiteral("119.98")), 7},
        {"97112", 251, QVariant(), 0, 0, 0, 2, Currency(60), 10}, // the payor's own rate
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        const auto ds = Rate(FeeID(c.Code), c.Payor, c.Given, c.Duration, c.Visits, c.Quantity, c.Units);
        // Stops the test before the field reads below, which need a row.
        ASSERT_TRUE(ds && !ds->IsEmpty());
        EXPECT_EQ(ds->FieldByName(QStringLiteral("RATE"))->AsCurrency(), c.Expected);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("EXTENSIONTYPE_ID"))->AsInteger(), c.Type);
    }
    // The answer also tells how many units were priced, here the 3 passed in.
    const auto units = Rate(FeeID("97112"), -1, QVariant(), 0, 0, 0, 3);
    EXPECT_EQ(units->FieldByName(QStringLiteral("RATE_UNITS"))->AsCurrency(), Currency(3));

    // A payor that does not allow the fee refuses it with the kind the screens know.
    Server.Exec(QStringLiteral("UPDATE PAYOR_RATE SET FEE_ALLOWED = 'N' WHERE PAYOR_ID = 251"));
    // Caught by hand because the type of the exception is not enough: the kind is carried in its
    // text and has to be taken out with ParseServerError.
    try {
        Rate(FeeID("97112"), 251, QVariant(), 0, 0, 0, 1);
        FAIL() << "a disallowed fee was priced";
    } catch (const std::exception &E) {
        QString message, kind;
        ParseServerError(ExceptionMessage(E), message, kind);
        EXPECT_EQ(kind, QLatin1String(KalmoraErrorKind::FeeIsNotAvailable));
        // The placeholder must reach the client unfilled.
        EXPECT_TRUE(message.contains(QLatin1String("%s"))) << message.toStdString();
    }
}

TEST_F(FeesServer, TheFeeListShowsFeesWithTheirRuleAndPayorRatesButNoPackages)
{
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Housekeeping, QStringLiteral("FEE"),
                                                   {QStringLiteral("CountryID"), QStringLiteral("LocationID")}, {2, 0}));
    ASSERT_TRUE(ds);
    QStringList codes;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString code = ds->FieldByName(QStringLiteral("CODE"))->AsString();
        codes << code;
        // The payor rate on 97112 shows as a flag in the list, not as an amount.
        if (code == QLatin1String("97112")) {
            EXPECT_EQ(ds->FieldByName(QStringLiteral("PAYORRATE"))->AsString(), QStringLiteral("Y"));
        }
        if (code == QLatin1String("97035")) {
            // The list words the rule itself: the same 18.50 for 15 minutes that the pricing test
            // multiplies out to 49.33 for 40 minutes.
            EXPECT_EQ(ds->FieldByName(QStringLiteral("RATE_STRING"))->AsString(), QStringLiteral("$18.50 per 15 minutes"));
        }
    }
    EXPECT_TRUE(codes.contains(QStringLiteral("BRACE-RENT")));
    EXPECT_FALSE(codes.contains(QStringLiteral("PKG-NM")));
    // The start of a code is enough for the search, and the answer is the fee's ID as text.
    EXPECT_EQ(VarToStr(Client->CallFunc(Housekeeping, QStringLiteral("SearchFeeByCode"), {QStringLiteral("E07"), 2, 0})),
              QString::number(FeeID("E0730")));
    // A name the list does not know filters nothing: refused.
    EXPECT_ANY_THROW(std::unique_ptr<TDataSet>(Client->OpenQuery(Housekeeping, QStringLiteral("FEE"),
                                                                 {QStringLiteral("Country")}, {2})));
}

TEST_F(FeesServer, FeesOnlyListsTheFeesOfCountryAndOfficeWithRatesForThoseWhoMaySeeThem)
{
    // Each fee differs in one respect: open to all, tied to country 2, tied to country 3, tied to
    // office 999, or a package. A 0 for country or office means no restriction. Which of them come
    // back therefore shows which filter worked.
    const struct
    {
        const char *Code;
        int Country, Location;
        const char *Package;
    } fees[] = {{"ZZ-ANY", 0, 0, "N"}, {"ZZ-HERE", 2, 0, "N"}, {"ZZ-ABROAD", 3, 0, "N"},
                {"ZZ-OFFICE", 0, 999, "N"}, {"ZZ-PKG", 0, 0, "Y"}};
    for (const auto &f : fees)
        Server.Exec(QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, COUNTRY_ID, LOCATION_ID, IS_PACKAGE, "
                                   "DELETED) VALUES (?, 'Test fee', '60.00', ?, ?, ?, 'N')"),
                    {QString::fromLatin1(f.Code), f.Country, f.Location, QString::fromLatin1(f.Package)});
    // The demo fees come back in the same answer, so lines without the ZZ- prefix are dropped. The
    // part from the equals sign on is cut off, because it holds an ID the test cannot know.
    const auto lines = [this](int ACountry, int ALocation, bool AAmounts) {
        const QStringList all = VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("FeesOnly"),
                                                          {ACountry, ALocation, AAmounts}))
                                    .split(QStringLiteral("\r\n"));
        QStringList ours;
        for (const QString &line : all)
            if (line.startsWith(QLatin1String("ZZ-")))
                ours << line.section(QLatin1Char('='), 0, 0);
        return ours;
    };
    // Built with the same formatter and two decimals, so the expected text follows the money
    // format in force and does not fix a currency sign.
    const QString rate = QStringLiteral(" - ") + LocaleFormat::FormatMoney(Currency(60), 2);
    // Office -1 does not filter by office, so the fee of office 999 is listed too; the fee of
    // country 3 and the package are not.
    EXPECT_EQ(lines(2, -1, true), (QStringList{QStringLiteral("ZZ-ANY - Test fee") + rate,
                                               QStringLiteral("ZZ-HERE - Test fee") + rate,
                                               QStringLiteral("ZZ-OFFICE - Test fee") + rate}));
    // For office 1 the fee of office 999 drops out, and with the last argument false no rate is
    // added.
    EXPECT_EQ(lines(2, 1, false), (QStringList{QStringLiteral("ZZ-ANY - Test fee"), QStringLiteral("ZZ-HERE - Test fee")}));
    // The lines come sorted by code, not in the order of insertion: ZZ-ABROAD was inserted after
    // ZZ-ANY but is expected before it.
    EXPECT_EQ(lines(3, 999, false), (QStringList{QStringLiteral("ZZ-ABROAD - Test fee"), QStringLiteral("ZZ-ANY - Test fee"),
                                                 QStringLiteral("ZZ-OFFICE - Test fee")}));
}

TEST_F(FeesServer, ARecurringChargeMovesOnlyOverThePeriodsItsBatchPosted)
{
    const int charge = Server.Scalar(QStringLiteral("SELECT ID FROM RECURRING_CHARGE WHERE INCIDENT_ID = 301")).toInt();
    // Lists the service date of each period the charge still owes, one row a period. It asks the
    // server anew each time, so it shows the effect of the posts and commits between two calls.
    const auto due = [&] {
        QList<QDate> dates;
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Operation, QStringLiteral("RECURRINGCHARGE"),
                                                       {QStringLiteral("RecurringChargeID"), QStringLiteral("CheckModifiers")},
                                                       {charge, QStringLiteral("Y")}));
        if (!ds)
            return dates;
        for (ds->First(); !ds->Eof(); ds->Next())
            dates << ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate();
        return dates;
    };
    // Posts one brace rental for incident 301 and returns the new service's ID. The values are
    // positional: the date is the third, and the batch is the one right after the 6. Only those
    // two vary between the calls.
    const auto post = [&](const QDate &ADate, int ABatch) {
        return VarToInt(Client->CallFunc(
            Operation, QStringLiteral("CreateTransaction"),
            {-1, 301, ADate, FeeID("BRACE-RENT"), QStringLiteral("Brace"), 221, 1, 0, 0, 0, 1, 10, 10, QString(),
             QString(), QString(), QString(), QStringLiteral("Y"), QStringLiteral("N"), -1, -1, 0, 10, 10, 0, -1,
             QStringLiteral("N"), 10, 10, 0, 6, ABatch, -1, -1, -1, QString()}));
    };
    const auto lastCharged = [&] {
        return Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {charge});
    };
    ASSERT_EQ(due().size(), 1);
    // A batch that posted nothing (every row skipped) keeps the date: the period is offered again.
    const QVariant before = lastCharged();
    // Nothing was posted under batch 7, so this commit has no period to move the date to.
    Client->CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {charge, 7});
    EXPECT_EQ(lastCharged(), before);
    EXPECT_EQ(due().size(), 1);

    // Three months behind, two of three periods posted: the date moves to the
    // last posted one and the third stays due.
    const QDate today = QDate::currentDate();
    // Counting from the first of the month makes the outcome independent of the day the test runs:
    // on 15 May the date becomes 1 February. Starting from the 31st, addMonths would have to
    // shorten the day in some months.
    Server.Exec(QStringLiteral("UPDATE RECURRING_CHARGE SET LAST_CHARGED_DATE = ? WHERE ID = ?"),
                {QDate(today.year(), today.month(), 1).addMonths(-3), charge});
    // Kept as a copy, because the later checks name periods that due() no longer returns.
    const QList<QDate> owed = due();
    ASSERT_EQ(owed.size(), 3);
    EXPECT_GT(post(owed.at(0), 8), 0);
    EXPECT_GT(post(owed.at(1), 8), 0);
    // Batch 8 holds the first two periods, so the date goes to the second of them and not to the
    // last one owed.
    Client->CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {charge, 8});
    EXPECT_EQ(lastCharged().toDate(), owed.at(1));
    // The period left out of batch 8 is offered again, alone.
    EXPECT_EQ(due(), QList<QDate>{owed.at(2)});
    EXPECT_GT(post(owed.at(2), 9), 0);
    // A later batch picks up the rest; with the third period charged the list is empty.
    Client->CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {charge, 9});
    EXPECT_EQ(lastCharged().toDate(), owed.at(2));
    EXPECT_TRUE(due().isEmpty());

    // On hold: nothing is due.
    Server.Exec(QStringLiteral("UPDATE RECURRING_CHARGE SET LAST_CHARGED_DATE = ?, HOLD = 'Y' WHERE ID = ?"),
                {QDate(today.year(), today.month(), 1).addMonths(-3), charge});
    EXPECT_TRUE(due().isEmpty());
}

// An adjustment of no quantity (or a negative one: the direction is the
// stock's) is refused by its answer and records and moves nothing.
TEST_F(FeesServer, AnAdjustmentOfNoQuantityAnswersZeroAndMovesNothing)
{
    const int product = FeeID("E0730");
    // Packs the number of adjustment records and the stock of office 1 into one text, such as 4|9,
    // so one comparison covers both. COALESCE matters: joining with a NULL would make the whole
    // text NULL, and two empty texts would match even if a record had been added.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM INVENTORY_ADJUSTMENT) || '|' || COALESCE((SELECT "
                                            "QTY_ONHAND FROM FEE_INVENTORY WHERE FEE_ID = ? AND LOCATION_ID = 1), '')"),
                             {product})
            .toString();
    };
    const QString before = rows();
    // The same direction is sent with both quantities, so the minus sign of -2 cannot be meant as
    // a removal.
    for (int quantity : {0, -2}) {
        SCOPED_TRACE(quantity);
        QVariant answer;
        EXPECT_NO_THROW(answer = Client->CallFunc(Operation, QStringLiteral("AdjustInventory"),
                                                  {product, 1, QDate(2026, 12, 10), 1, -1, quantity, QString()}));
        // The refusal is a plain 0 in the place where a recorded adjustment returns its ID, so
        // callers have to look at the answer.
        EXPECT_EQ(VarToInt(answer), 0);
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(FeesServer, AdjustmentsMoveTheStockOfOneOfficeAndTaxesFollowTheTicks)
{
    const int product = FeeID("E0730");
    // The first -1 is the direction, so the 3 is sent as a positive number; the three sold leave 9
    // on hand in office 1, as checked below.
    const int id = VarToInt(Client->CallFunc(Operation, QStringLiteral("AdjustInventory"),
                                             {product, 1, QDate(2026, 12, 10), -1, -1, 3, QStringLiteral("sold")}));
    EXPECT_GT(id, 0);
    std::unique_ptr<TDataSet> stock(
        Client->OpenQuery(Housekeeping, QStringLiteral("FEE_INVENTORY"), {QStringLiteral("FeeID")}, {product}));
    ASSERT_TRUE(stock);
    // The list has one row per office, including offices that have no stock of this product
    // recorded.
    EXPECT_EQ(stock->RecordCount(), Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT QTY_ONHAND FROM FEE_INVENTORY WHERE FEE_ID = ? AND LOCATION_ID = 1"),
                            {product})
                  .toInt(),
              9);
    stock.reset(); // the client that answered it goes with the next sign-in

    const int fee = FeeID("97035");
    const auto taxes = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE_TAX WHERE FEE_ID = ?"), {fee}).toInt();
    };
    Client->CallFunc(Housekeeping, QStringLiteral("UpdateFeeTax"), {fee, 1, 1, QStringLiteral("Y")});
    // Ticking the same tax twice must not add a second row.
    Client->CallFunc(Housekeeping, QStringLiteral("UpdateFeeTax"), {fee, 1, 1, QStringLiteral("Y")});
    EXPECT_EQ(taxes(), 1);
    // An empty value means the cell was not set and leaves the tick alone. It takes an N, as sent
    // below, to remove the row.
    Client->CallFunc(Housekeeping, QStringLiteral("UpdateFeeTax"), {fee, 1, 1, QString()});
    EXPECT_EQ(taxes(), 1);
    Client->CallFunc(Housekeeping, QStringLiteral("UpdateFeeTax"), {fee, 1, 1, QStringLiteral("N")});
    EXPECT_EQ(taxes(), 0);

    // Without the fee screen's rights nothing is written.
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk"), QString(), 1);
    // The clerk does get a privilege, so the sign-in has something to stand on, but not under
    // 11061, the number other tests here grant for the fees.
    Server.SetPrivilege(clerk, 1, 10011, 0x8000);
    SignIn(QStringLiteral("clerk"), QStringLiteral("clerk"));
    EXPECT_ANY_THROW(Client->CallFunc(Housekeeping, QStringLiteral("UpdateFeeTax"), {fee, 1, 1, QStringLiteral("Y")}));
    EXPECT_ANY_THROW(Client->CallFunc(Operation, QStringLiteral("AdjustInventory"),
                                      {product, 1, QDate(2026, 12, 10), 1, -1, 3, QString()}));
    // A refusal alone would not prove that nothing was written, so the table is counted as well.
    EXPECT_EQ(taxes(), 0);
}

TEST_F(FeesServer, ACommittedBatchStaysAndAFailedOneIsTakenBack)
{
    // Posts the same service under the given batch; the batch number is what the commit and the
    // deletes below go by.
    const auto post = [&](int ABatch) {
        return VarToInt(Client->CallFunc(
            Operation, QStringLiteral("CreateTransaction"),
            {-1, 301, QDate(2026, 12, 1), FeeID("BRACE-RENT"), QStringLiteral("Brace"), 221, 1, 0, 0, 0, 1, 10, 10,
             QString(), QString(), QString(), QString(), QStringLiteral("Y"), QStringLiteral("N"), -1, -1, 0, 10, 10, 0,
             -1, QStringLiteral("N"), 10, 10, 0, 6, ABatch, -1, -1, -1, QString()}));
    };
    // Two batches that differ only in their number, so what becomes of each depends on the commit
    // alone.
    EXPECT_GT(post(901), 0);
    EXPECT_GT(post(902), 0);
    // A service that cannot be posted is refused with 0, not an error.
    const auto refused = [&](int AIncident, int AProvider) {
        return VarToInt(Client->CallFunc(
            Operation, QStringLiteral("CreateTransaction"),
            {-1, AIncident, QDate(2026, 12, 1), FeeID("BRACE-RENT"), QStringLiteral("Brace"), AProvider, 1, 0, 0, 0, 1,
             10, 10, QString(), QString(), QString(), QString(), QStringLiteral("Y"), QStringLiteral("N"), -1, -1, 0,
             10, 10, 0, -1, QStringLiteral("N"), 10, 10, 0, 6, 903, -1, -1, -1, QString()}));
    };
    // Provider 221 is the one the accepted posts use, so the refusal comes from the incident, -1
    // or 0.
    for (const auto &[incident, provider] : {std::pair{-1, 221}, std::pair{0, 221}})
        EXPECT_EQ(refused(incident, provider), 0) << incident << " " << provider;
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE BATCH_ID = 903")).toInt(), 0);
    // The commit has to come before the deletes. Batch 901 is then final and its delete removes
    // nothing, while 902 was not committed and disappears.
    Client->CallFunc(Operation, QStringLiteral("CommitTransactions"), {901, QStringLiteral("Y"), 0});
    Client->CallFunc(Operation, QStringLiteral("DeleteBatchTransaction"), {902});
    Client->CallFunc(Operation, QStringLiteral("DeleteBatchTransaction"), {901});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE BATCH_ID = 901")).toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE BATCH_ID = 902")).toInt(), 0);
}

TEST_F(FeesServer, FeesByTypeListsTheFeesOfOneTypeForABookingWithoutPackages)
{
    // Splits the answer into its lines and drops empty ones, so a closing line break does not add
    // an empty entry to the exact comparison below.
    const auto lines = [&](int ALocation, int AType) {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("FeesByType"), {2, ALocation, AType}))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    // Type -1 asks for the fees of all types.
    const QStringList all = lines(1, -1);
    // An entry reads as code, description, then an equals sign and the fee's ID; the whole list is
    // printed if the entry is missing.
    EXPECT_TRUE(all.contains(QStringLiteral("97035 - Ultrasound=%1").arg(FeeID("97035")))) << all.join(u'|').toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("BRACE-RENT - Knee brace rental (monthly)=%1").arg(FeeID("BRACE-RENT"))));
    EXPECT_FALSE(all.join(u'|').contains(QStringLiteral("PKG-NM")));
    // Type 4 holds a single fee, so the list is compared as a whole: any other fee that slipped in
    // would fail it.
    const QStringList equipment = lines(1, 4);
    EXPECT_EQ(equipment, QStringList{QStringLiteral("BRACE-RENT - Knee brace rental (monthly)=%1").arg(FeeID("BRACE-RENT"))});
}

// The fee screen's own tabs cannot move stock around its adjustments, nor give
// a payor a second rate for one fee, whatever a client sends.
TEST_F(FeesServer, AFeeSaveKeepsTheStockOnHandAndOneRatePerPayor)
{
    const int editor = Server.AddUser(QStringLiteral("feeeditor"), QStringLiteral("feeeditor"), QString(), 1);
    // The editor may add, edit and delete fees, so the refusals below come from the rules on stock
    // and rates and not from a missing right.
    Server.SetPrivilege(editor, 1, 11061, 0x8000 | 1 | 2 | 4);
    SignIn(QStringLiteral("feeeditor"), QStringLiteral("feeeditor"));
    const int product = FeeID("E0730");
    // Joins quantity and minimum of each office's row in ID order, for example 9:0,4:2. The inner
    // query fixes the order, so equal stock gives equal text. A row with a NULL in either column
    // is left out, because GROUP_CONCAT skips NULL.
    const auto stock = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(QTY_ONHAND || ':' || QTY_MINIMUM) FROM (SELECT * FROM "
                                            "FEE_INVENTORY WHERE FEE_ID = ? ORDER BY ID)"),
                             {product})
            .toString();
    };
    // Changes one column in the first row and sends the set as a save would, so the two columns
    // can be tried under otherwise equal conditions.
    const auto saveStock = [&](const char *AColumn, int AValue) {
        std::unique_ptr<TDataSet> rows(
            Client->OpenQuery(Housekeeping, QStringLiteral("FEE_INVENTORY"), {QStringLiteral("FeeID")}, {product}));
        rows->First();
        rows->Edit();
        rows->FieldByName(QString::fromLatin1(AColumn))->SetAsInteger(AValue);
        rows->Post();
        Client->ApplyChange(Housekeeping + QStringLiteral(".FEE_INVENTORY"), rows.get());
    };
    saveStock("QTY_MINIMUM", 0); // the rows exist before the stock is compared
    const QString before = stock();
    // The quantity on hand is refused, while the same save of the minimum goes through below.
    EXPECT_ANY_THROW(saveStock("QTY_ONHAND", 500));
    EXPECT_EQ(stock(), before);
    EXPECT_NO_THROW(saveStock("QTY_MINIMUM", 4));
    EXPECT_NE(stock(), before);

    const int fee = FeeID("97112");
    // Lists the payors with a live rate for the fee; a row without a DELETED value counts as live.
    const auto rates = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(PAYOR_ID) FROM PAYOR_RATE WHERE FEE_ID = ? AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"),
                             {fee})
            .toString();
    };
    // Appends a complete new rate with its own ID, so a clash with an existing rate can come from
    // the payor alone.
    const auto addRate = [&](int APayor) {
        std::unique_ptr<TDataSet> rows(
            Client->OpenQuery(Housekeeping, QStringLiteral("PAYOR_RATE"), {QStringLiteral("FeeID")}, {fee}));
        rows->Append();
        rows->FieldByName(QStringLiteral("ID"))
            ->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                        {QStringLiteral("SEQ_PAYORRATE"), 1}));
        rows->FieldByName(QStringLiteral("FEE_ID"))->SetAsInteger(fee);
        rows->FieldByName(QStringLiteral("PAYOR_ID"))->SetAsInteger(APayor);
        rows->FieldByName(QStringLiteral("RATE"))->SetValue(QStringLiteral("12"));
        rows->Post();
        Client->ApplyChange(Housekeeping + QStringLiteral(".PAYOR_RATE"), rows.get());
    };
    const QString ratesBefore = rates();
    ASSERT_EQ(ratesBefore, QStringLiteral("251"));
    // Payor 251 already has a live rate for this fee, as the check above established.
    EXPECT_ANY_THROW(addRate(251));
    EXPECT_EQ(rates(), ratesBefore);
    // The same save for another payor must succeed, which shows that the refusal was about the
    // duplicate and not about adding rates.
    const int other = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR WHERE ID <> 251")).toInt();
    ASSERT_GT(other, 0);
    EXPECT_NO_THROW(addRate(other));
    EXPECT_EQ(rates(), ratesBefore + u',' + QString::number(other));
}

// Bringing an archived rate back goes through the same rule, by either path
// that restores records.
TEST_F(FeesServer, ARestoredRateMayNotGiveItsPayorASecondRate)
{
    const int fee = FeeID("97112");
    // Counts live rates of payor 251 for the fee. The rule allows 1; a restore that got through
    // would make it 2.
    const auto live = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYOR_RATE WHERE FEE_ID = ? AND PAYOR_ID = 251 AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"),
                             {fee})
            .toInt();
    };
    // Read before the second rate is inserted, while the payor has one row and the query is
    // unambiguous.
    const QString old = Server.Scalar(QStringLiteral("SELECT ID FROM PAYOR_RATE WHERE FEE_ID = ? AND PAYOR_ID = 251"), {fee})
                            .toString();
    // Frees the payor's place, so that another live rate can take it.
    Client->CallFunc(Housekeeping, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_PAYORRATE"), old});
    // Inserted by SQL, directly into the table. It is now the payor's live rate and stands in the
    // way of the archived one.
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, RATE, EXTENSIONTYPE_ID, DELETED) VALUES (?, 251, "
                               "28, 6, 'N')"),
                {fee});
    ASSERT_EQ(live(), 1);
    // Two services offer a restore under different names. The second pass needs the first to have
    // changed nothing, which the count at its end confirms.
    for (const auto &[service, func] : {std::pair{"SERVICE_HOUSEKEEPING", "RestoreRecord"},
                                        std::pair{"SERVICE_CONTACT", "RecoverRecord"}}) {
        EXPECT_ANY_THROW(Client->CallFunc(QString::fromLatin1(service), QString::fromLatin1(func),
                                          {QStringLiteral("TBL_PAYORRATE"), old}))
            << func;
        EXPECT_EQ(live(), 1) << func;
    }
}

// A fee's payor rates and provider types are parts of the fee: its edit
// right adds and deletes them, the add and delete rights alone do not.
TEST_F(FeesServer, PayorRatesProviderTypesAndPackageItemsAreAddedAndDeletedUnderTheFeesEditRight)
{
    const int fee = FeeID("97112");
    // A payor other than 251, so the added rate does not run into the rule of one rate per payor.
    const int payor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR WHERE ID <> 251")).toInt();
    const int type = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER_TYPE")).toInt();
    ASSERT_GT(payor, 0);
    ASSERT_GT(type, 0);
    const int package = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE IS_PACKAGE = 'Y'")).toInt();
    ASSERT_GT(package, 0);
    // A fee that is not a package and is not yet in this one, archived rows included, so its part
    // of the text below starts empty.
    const int item = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y' AND ID NOT "
                                                  "IN (SELECT FEE_ID FROM FEE_PACKAGE WHERE PACKAGE_ID = ?)"),
                                   {package})
                         .toInt();
    ASSERT_GT(item, 0);
    // One text for three tables, parted by bars: payor rates, provider types and the package item,
    // each with its deleted flag. Before any change it reads 251:N||. The later parts are wrapped
    // in COALESCE because an empty table part would otherwise turn the whole text into NULL.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT (SELECT GROUP_CONCAT(PAYOR_ID || ':' || COALESCE(DELETED, 'N')) FROM "
                                            "PAYOR_RATE WHERE FEE_ID = ?) || '|' || COALESCE((SELECT "
                                            "GROUP_CONCAT(PROVIDERTYPE_ID || ':' || COALESCE(DELETED, 'N')) FROM "
                                            "FEE_PROVIDERTYPE WHERE FEE_ID = ?), '') || '|' || COALESCE((SELECT "
                                            "GROUP_CONCAT('item:' || COALESCE(DELETED, 'N')) FROM FEE_PACKAGE WHERE "
                                            "PACKAGE_ID = ? AND FEE_ID = ?), '')"),
                             {fee, fee, package, item})
            .toString();
    };
    // A package's new item, as its screen saves it.
    const auto addItem = [&] {
        // PACKATE_ITEMS is the name the set goes by on the server; opening and saving must spell
        // it the same way.
        std::unique_ptr<TDataSet> set(Client->OpenQuery(Housekeeping, QStringLiteral("PACKATE_ITEMS"),
                                                        {QStringLiteral("CountryID"), QStringLiteral("PackageID")},
                                                        {0, package}));
        set->Append();
        set->FieldByName(QStringLiteral("ID"))
            ->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                        {QStringLiteral("SEQ_FEEPACKAGE"), 1}));
        set->FieldByName(QStringLiteral("PACKAGE_ID"))->SetAsInteger(package);
        set->FieldByName(QStringLiteral("FEE_ID"))->SetAsInteger(item);
        set->Post();
        Client->ApplyChange(Housekeeping + QStringLiteral(".PACKATE_ITEMS"), set.get());
    };
    // Archives by the IDs found in the table, looked up at the moment of the call because the
    // item's ID came from the sequence.
    const auto archiveItem = [&] {
        const QString ids = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM FEE_PACKAGE WHERE PACKAGE_ID = ? "
                                                         "AND FEE_ID = ?"),
                                          {package, item})
                                .toString();
        Client->CallFunc(Housekeeping, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_FEEPACKAGE"), ids});
    };
    // Saves one new part of the fee. The set, its sequence and the field that names the payor or
    // provider type are passed in, so both kinds of part take the same path.
    const auto add = [&](const char *ASet, const char *ASequence, const char *AField, int AValue) {
        std::unique_ptr<TDataSet> set(
            Client->OpenQuery(Housekeeping, QString::fromLatin1(ASet), {QStringLiteral("FeeID")}, {fee}));
        set->Append();
        set->FieldByName(QStringLiteral("ID"))
            ->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                        {QString::fromLatin1(ASequence), 1}));
        set->FieldByName(QStringLiteral("FEE_ID"))->SetAsInteger(fee);
        set->FieldByName(QString::fromLatin1(AField))->SetAsInteger(AValue);
        set->Post();
        Client->ApplyChange(Housekeeping + u'.' + QString::fromLatin1(ASet), set.get());
    };
    // Archives all of the fee's rows in one table by a comma-separated list of IDs. The table name
    // is put in with arg because a bound parameter cannot stand for a name in SQL.
    const auto archive = [&](const char *ATag, const char *ATable) {
        const QString ids = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM %1 WHERE FEE_ID = ?")
                                              .arg(QString::fromLatin1(ATable)),
                                          {fee})
                                .toString();
        Client->CallFunc(Housekeeping, QStringLiteral("ArchiveRecord"), {QString::fromLatin1(ATag), ids});
    };
    // The bits are 1 for add, 2 for edit and 4 for delete, each combined with 0x8000. The refused
    // case comes first, so the allowed one still starts from unchanged rows.
    const struct
    {
        const char *Case;
        int Right;
        bool Allowed;
    } cases[] = {{"add and delete without edit", 0x8000 | 1 | 4, false}, {"edit alone", 0x8000 | 2, true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const QString user = QStringLiteral("feeuser%1").arg(++n);
        // A new user per case, so no right carries over from the case before. The privilege is set
        // before the sign-in.
        const int id = Server.AddUser(user, QStringLiteral("fee-pw-%1").arg(n), QString(), 1);
        Server.SetPrivilege(id, 1, 11061, c.Right);
        SignIn(user, QStringLiteral("fee-pw-%1").arg(n));
        const QString before = rows();
        if (!c.Allowed) {
            EXPECT_ANY_THROW(add("PAYOR_RATE", "SEQ_PAYORRATE", "PAYOR_ID", payor));
            EXPECT_ANY_THROW(add("FEE_PROVIDERTYPE", "SEQ_FEEPROVIDERTYPE", "PROVIDERTYPE_ID", type));
            EXPECT_ANY_THROW(archive("TBL_PAYORRATE", "PAYOR_RATE"));
            EXPECT_ANY_THROW(addItem());
            // One comparison after all four refusals shows that none of them left a row behind.
            EXPECT_EQ(rows(), before);
            continue;
        }
        EXPECT_NO_THROW(add("PAYOR_RATE", "SEQ_PAYORRATE", "PAYOR_ID", payor));
        EXPECT_NO_THROW(add("FEE_PROVIDERTYPE", "SEQ_FEEPROVIDERTYPE", "PROVIDERTYPE_ID", type));
        EXPECT_NO_THROW(addItem());
        // The rate of payor 251 was there before; the other three entries are new and live. The
        // earlier text is printed if they differ.
        EXPECT_EQ(rows(), QStringLiteral("251:N,%1:N|%2:N|item:N").arg(payor).arg(type)) << before.toStdString();
        EXPECT_NO_THROW(archive("TBL_PAYORRATE", "PAYOR_RATE"));
        EXPECT_NO_THROW(archive("TBL_FEEPROVIDERTYPE", "FEE_PROVIDERTYPE"));
        EXPECT_NO_THROW(archiveItem());
        // Archiving keeps the rows and turns their flags to Y. Payor 251 is included, since the
        // call archives all the fee's rates.
        EXPECT_EQ(rows(), QStringLiteral("251:Y,%1:Y|%2:Y|item:Y").arg(payor).arg(type));
    }
}

// The fee screen saves a new fee, then every tax cell of it: a user who may
// add fees but not edit them gets his new fee's ticks saved, the cells he
// never set ask nothing, and another fee's taxes stay his editors' to change.
TEST_F(FeesServer, ANewFeesTaxesAreSavedUnderTheRightThatAddedIt)
{
    const int user = Server.AddUser(QStringLiteral("feeadder"), QStringLiteral("fee-adder-pw"), QString(), 1);
    // Add alone, without the edit bit 2: enough for a fee of his own, but not for changing
    // another's.
    Server.SetPrivilege(user, 1, 11061, 0x8000 | 1);
    SignIn(QStringLiteral("feeadder"), QStringLiteral("fee-adder-pw"));
    // FeeID -1 names no existing fee; the set is opened for its columns, so that a new row can be
    // appended.
    std::unique_ptr<TDataSet> set(
        Client->OpenQuery(Housekeeping, QStringLiteral("FEE_DETAIL"), {QStringLiteral("FeeID")}, {-1}));
    ASSERT_TRUE(set);
    // The ID is drawn before the fee is saved, because the tax calls afterwards have to name the
    // same fee.
    const int fee = VarToInt(
        Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {QStringLiteral("SEQ_FEECODE"), 1}));
    set->Append();
    set->FieldByName(QStringLiteral("ID"))->SetAsInteger(fee);
    set->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("NEW-1"));
    set->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Splint fitting"));
    set->FieldByName(QStringLiteral("IS_PACKAGE"))->SetAsString(QStringLiteral("N"));
    set->Post();
    Client->ApplyChange(Housekeeping + QStringLiteral(".FEE_DETAIL"), set.get());
    // The tax checks below mean something only if the fee was really stored under the add right.
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE WHERE ID = ?"), {fee}).toInt(), 1);

    // Lists the IDs of the ticked taxes; a fee with none gives an empty text.
    const auto taxes = [&](int AFee) {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(TAX_ID) FROM FEE_TAX WHERE FEE_ID = ?"), {AFee}).toString();
    };
    const auto tax = [&](int AFee, int ATax, const char *AValue) {
        Client->CallFunc(Housekeeping, QStringLiteral("UpdateFeeTax"), {AFee, 1, ATax, QString::fromLatin1(AValue)});
    };
    EXPECT_NO_THROW(tax(fee, 1, "Y"));
    EXPECT_NO_THROW(tax(fee, 2, ""));
    // Tax 1 was ticked; tax 2 was sent empty and must not have made a row.
    EXPECT_EQ(taxes(fee), QStringLiteral("1"));

    const int other = FeeID("97035");
    const QString before = taxes(other);
    EXPECT_NO_THROW(tax(other, 1, "")) << "a cell never set changes nothing";
    // The same user and the same call as for his own fee; what differs is the fee, which he did
    // not add.
    EXPECT_ANY_THROW(tax(other, 1, "Y"));
    EXPECT_EQ(taxes(other), before);
}

// A run that posted and committed a period of a recurring charge but never
// marked it (its mark refused or lost) has charged that period all the same:
// the next run neither owes it again nor leaves the charge behind it.
TEST_F(FeesServer, ARecurringPeriodIsNeverPostedTwiceThoughItsChargeWasNotMarked)
{
    const int charge = Server.Scalar(QStringLiteral("SELECT ID FROM RECURRING_CHARGE WHERE INCIDENT_ID = 301")).toInt();
    const QDate today = QDate::currentDate();
    // Two months back from the first of this month leaves two periods owed: one to post and one to
    // stay open.
    Server.Exec(QStringLiteral("UPDATE RECURRING_CHARGE SET LAST_CHARGED_DATE = ? WHERE ID = ?"),
                {QDate(today.year(), today.month(), 1).addMonths(-2), charge});
    const auto due = [&] {
        QList<QDate> dates;
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Operation, QStringLiteral("RECURRINGCHARGE"),
                                                       {QStringLiteral("RecurringChargeID"), QStringLiteral("CheckModifiers")},
                                                       {charge, QStringLiteral("Y")}));
        for (ds->First(); !ds->Eof(); ds->Next())
            dates << ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate();
        return dates;
    };
    const QList<QDate> owed = due();
    ASSERT_EQ(owed.size(), 2);
    // Posts the first owed period under batch 31. The commit that follows makes the service final,
    // but the charge itself is deliberately not marked, so its last charged date stays behind.
    const int service = VarToInt(Client->CallFunc(
        Operation, QStringLiteral("CreateTransaction"),
        {-1, 301, owed.at(0), FeeID("BRACE-RENT"), QStringLiteral("Brace"), 221, 1, 0, 0, 0, 1, 10, 10, QString(), QString(),
         QString(), QString(), QStringLiteral("Y"), QStringLiteral("N"), -1, -1, 0, 10, 10, 0, -1, QStringLiteral("N"), 10, 10,
         0, 6, 31, -1, -1, -1, QString()}));
    ASSERT_GT(service, 0);
    Client->CallFunc(Operation, QStringLiteral("CommitTransactions"), {31, QStringLiteral("Y"), 0});

    // The charge still carries the old date, so the first period can be missing here only because
    // its service was found.
    EXPECT_EQ(due(), QList<QDate>{owed.at(1)});
    // Nothing was posted under batch 32, yet the date moves to the first period, because its
    // service was committed earlier. Compare batch 7 above, where no service existed and the date
    // stayed.
    Client->CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {charge, 32});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {charge}).toDate(),
              owed.at(0));
}

// Processing the recurring charges is the list's own action: a user who may
// open the list and run it posts a charge's service, commits its batch and
// marks the charge; one who may only open the list marks nothing.
TEST_F(FeesServer, ProcessingRecurringChargesTakesTheListAndItsProcessRightAlone)
{
    const int charge = Server.Scalar(QStringLiteral("SELECT ID FROM RECURRING_CHARGE WHERE INCIDENT_ID = 301")).toInt();
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Operation, QStringLiteral("RECURRINGCHARGE"),
                                                   {QStringLiteral("RecurringChargeID"), QStringLiteral("CheckModifiers")},
                                                   {charge, QStringLiteral("Y")}));
    // One period has to be due, or there would be no date to post.
    ASSERT_TRUE(ds && !ds->Eof());
    const QDate date = ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate();
    // The set has to go before the sign-ins below, which replace the client that opened it.
    ds.reset();
    // The runner is the charge's provider: another provider's services ask a right of their own.
    const int runner = Server.AddUser(QStringLiteral("runner"), QStringLiteral("runner-pw"), QString(), 1);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {runner});
    // The runner gets both the list, 10200, and the processing, 21300; the viewer below gets the
    // list alone. The one privilege between them is what the test is about.
    Server.SetPrivilege(runner, 1, 10200, 0x8000);
    Server.SetPrivilege(runner, 1, 21300, 0x8000);
    const int viewer = Server.AddUser(QStringLiteral("viewer"), QStringLiteral("viewer-pw"), QString(), 1);
    Server.SetPrivilege(viewer, 1, 10200, 0x8000);
    const auto lastCharged = [&] {
        return Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {charge});
    };
    // Taken before anything is posted, so that it also shows that posting and committing the
    // service leave the charge's date alone.
    const QVariant before = lastCharged();

    SignIn(QStringLiteral("runner"), QStringLiteral("runner-pw"));
    const int service = VarToInt(Client->CallFunc(
        Operation, QStringLiteral("CreateTransaction"),
        {-1, 301, date, FeeID("BRACE-RENT"), QStringLiteral("Brace"), 221, 1, 0, 0, 0, 1, 10, 10, QString(), QString(),
         QString(), QString(), QStringLiteral("Y"), QStringLiteral("N"), -1, -1, 0, 10, 10, 0, -1, QStringLiteral("N"), 10, 10,
         0, 6, 41, -1, -1, -1, QString()}));
    ASSERT_GT(service, 0);
    // The runner has no further privilege, so committing the batch has to be covered by the same
    // two.
    EXPECT_NO_THROW(Client->CallFunc(Operation, QStringLiteral("CommitTransactions"), {41, QStringLiteral("Y"), 0}));

    SignIn(QStringLiteral("viewer"), QStringLiteral("viewer-pw"));
    // Batch 41 is posted and committed by now, so there is something to mark and the refusal comes
    // from the viewer's rights.
    EXPECT_ANY_THROW(Client->CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {charge, 41}));
    EXPECT_EQ(lastCharged(), before);

    SignIn(QStringLiteral("runner"), QStringLiteral("runner-pw"));
    // The same call with the same values succeeds for the runner, and the date moves to the period
    // that was posted.
    EXPECT_NO_THROW(Client->CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {charge, 41}));
    EXPECT_EQ(lastCharged().toDate(), date);
}
